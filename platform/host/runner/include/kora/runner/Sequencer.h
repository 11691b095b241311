#pragma once
// The sequencer: loads the station's plug-ins, runs the check pass, drives the
// life cycle of every test in one session and writes the result log and the
// host log. See Delivery.h for what each object is given before each call.

#include <iosfwd>
#include <string>
#include <vector>

#include "kora/runner/Station.h"

namespace kora::runner {

struct RunSettings {
    std::string uut;        // checked with IsSafeUutId
    std::string startTime;  // checked with IsStartTimeText
    std::string outputDir;  // native, absolute
    std::vector<std::string> libraryPaths;
    bool checkOnly = false;
    bool verbose = false;  // echo the host log to `err`
    bool quiet = false;    // only the summary on `out`
};

// Exit codes. A run interrupted by SIGINT, SIGTERM or SIGHUP ends with
// ExitCodeFor(the signal) (RunGuard.h): 128 + its number.
inline constexpr int kExitPass = 0;
inline constexpr int kExitFail = 1;
inline constexpr int kExitBadInput = 2;
inline constexpr int kExitError = 3;

// Runs the station; returns the exit code. Bad input (including what the check
// pass finds in the file) is one line on `err` and kExitBadInput, with nothing
// written to the output folder; a plug-in fault of the check pass (ClearData
// throws) is one line and kExitError, nothing written either. The result log
// is published after every test (marked incomplete until the end); the host
// log when the run ends. While it runs, a stop signal ends the run after the
// operation under way (StopSignals) and a plug-in's exit() is reported
// (ExitGuard).
int RunStation(const Station& station, const RunSettings& settings, std::ostream& out, std::ostream& err);

// The names of the two files of a run in the output folder.
std::string ResultLogName(const std::string& uut, const std::string& startTime);
std::string HostLogName(const std::string& uut, const std::string& startTime);

}  // namespace kora::runner
