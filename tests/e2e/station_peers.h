#pragma once
// The handset's simulators an end-to-end run starts beside the tester:
// kora-sim-handset on a pseudo-terminal and kora-sim-servicebus with its
// simulated handset, each in a folder of its own and stopped by its process
// id (they write their transcripts then).

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kora_test/child_program.h"
#include "runner_e2e_support.h"

namespace e2e {

// kora-sim-handset (`program`) with `options`; its pty's slave path is
// Slave() once it runs, empty when it did not start.
class HandsetSimulator {
  public:
    HandsetSimulator(const std::string& program, const std::filesystem::path& folder,
                     const std::vector<std::string>& options)
        : m_Folder(folder) {
        std::vector<std::string> arguments = {"--slave-path-file", (folder / "slave.txt").string(),
                                              "--transcript", Transcript().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_Pid = kora_test::StartProgram(program, arguments, (folder / "handset.out").string(),
                                        kora_test::ErrorOutput::WithOutput);
        for (int i = 0; i < 2000 && m_Slave.empty(); ++i) {
            usleep(5000);
            m_Slave = runner_e2e::ReadFileBytes(folder / "slave.txt");
        }
        if (!m_Slave.empty() && m_Slave.back() == '\n')
            m_Slave.pop_back();
    }
    ~HandsetSimulator() { Stop(); }
    HandsetSimulator(const HandsetSimulator&) = delete;
    HandsetSimulator& operator=(const HandsetSimulator&) = delete;

    const std::string& Slave() const { return m_Slave; }
    std::filesystem::path Transcript() const { return m_Folder / "transcript.txt"; }
    void Stop() {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        kora_test::WaitProgram(m_Pid);
        m_Pid = -1;
    }

  private:
    std::filesystem::path m_Folder;
    pid_t m_Pid = -1;
    std::string m_Slave;
};

// kora-sim-servicebus (`program`) on a free registration port with a
// simulated handset behind its device and `options` (the handset's faults);
// Port() is 0 when it did not start.
class BusSimulator {
  public:
    BusSimulator(const std::string& program, const std::filesystem::path& folder,
                 const std::vector<std::string>& options = {})
        : m_Folder(folder) {
        std::vector<std::string> arguments = {"--port",           "0",
                                              "--ports-file",     (folder / "ports.txt").string(),
                                              "--handset",        "--handset-transcript",
                                              Handset().string(), "--transcript",
                                              Bus().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_Pid = kora_test::StartProgram(program, arguments, (folder / "bus.out").string(),
                                        kora_test::ErrorOutput::WithOutput);
        for (int i = 0; i < 2000 && m_Port == 0; ++i) {
            usleep(5000);
            const std::string ports = runner_e2e::ReadFileBytes(folder / "ports.txt");
            const std::size_t at = ports.find("registration ");
            if (at != std::string::npos && ports.find("application ") != std::string::npos)
                m_Port = std::atoi(ports.c_str() + at + std::strlen("registration "));
        }
    }
    ~BusSimulator() { Stop(); }
    BusSimulator(const BusSimulator&) = delete;
    BusSimulator& operator=(const BusSimulator&) = delete;

    int Port() const { return m_Port; }
    std::filesystem::path Handset() const { return m_Folder / "handset.txt"; }
    std::filesystem::path Bus() const { return m_Folder / "bus.txt"; }
    std::string Output() const { return runner_e2e::ReadFileBytes(m_Folder / "bus.out"); }
    void Stop() {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        kora_test::WaitProgram(m_Pid);
        m_Pid = -1;
    }

  private:
    std::filesystem::path m_Folder;
    pid_t m_Pid = -1;
    int m_Port = 0;
};

}  // namespace e2e
