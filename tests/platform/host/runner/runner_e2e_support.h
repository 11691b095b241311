#pragma once
// Helpers of the end-to-end tests: a scratch folder per test, kora-run as a
// subprocess, and the record file of the test plug-ins.
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "kora_test/test_files.h"

namespace runner_e2e {

struct Result {
    int exitCode = -1;
    std::string out;
    std::string err;
};

// A fresh folder below $TMPDIR (or /tmp), removed by the destructor.
class Scratch : public kora_test::ScratchFolder {
  public:
    Scratch();
};

// Runs kora-run with the arguments (the test plug-in folder is added with -L)
// and extra environment entries NAME=value.
Result RunKora(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});

// kora-run started as RunKora does, without waiting for it. A process still
// running when the object goes is killed.
class RunningKora {
  public:
    explicit RunningKora(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv = {});
    ~RunningKora();
    RunningKora(const RunningKora&) = delete;
    RunningKora& operator=(const RunningKora&) = delete;

    void Signal(int signal) const;
    // True while the process has not ended (waits up to `milliseconds` for it to end).
    bool Running(int milliseconds = 0);
    // Waits for the end; the exit code is 128 + the signal for a process a signal ended.
    Result Wait();

  private:
    Scratch m_Io;
    int m_Pid = -1;
    bool m_Ended = false;
    int m_Status = 0;
};

// Runs a program (argv[0] a path) with the test's environment; its exit code.
int RunProgram(const std::vector<std::string>& argv);

// Waits until the record file has a line that starts with `prefix`; false
// when none came within `seconds`.
bool WaitForRecordLine(const std::filesystem::path& recordFile, const std::string& prefix, int seconds = 30);

using kora_test::ReadFileBytes;
std::vector<std::string> Lines(const std::string& text);
std::vector<std::string> Fields(const std::string& line);  // split at tabs
// A host log without the runner's own lines about failed steps, which repeat
// the step's first error line: what the plug-ins logged, for counting.
std::string PluginLines(const std::string& hostLog);

// The record lines of the run proper: those after the plug-ins' second session
// (the first is the check pass).
std::vector<std::vector<std::string>> RunRecord(const std::filesystem::path& recordFile);
// The record lines of the check pass only.
std::vector<std::vector<std::string>> CheckRecord(const std::filesystem::path& recordFile);

// A compact transcript of record lines: "create A1 MEASURE", "A1 ClearData 0",
// "A1 NAME=VALUE", "delete A", "destroy A1", "release A", "unload A"; other
// kinds are left out.
std::vector<std::string> Transcript(const std::vector<std::vector<std::string>>& record);

// The files of a folder (names only), sorted; empty when it does not exist.
std::vector<std::string> FolderFiles(const std::filesystem::path& folder);

// True when libxml2 parses the file as well-formed XML; fills `root` with the
// document element name.
bool WellFormedXml(const std::filesystem::path& path, std::string* root = nullptr);

}  // namespace runner_e2e
