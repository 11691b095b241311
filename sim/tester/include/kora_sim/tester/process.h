#pragma once
// kora-sim-tester as a child process, for end-to-end tests: started with
// "--port 0 --port-file" in a scratch folder of its own, its port read from
// that file, stopped by its process id (SIGTERM, then SIGKILL after a grace
// time) when the object goes.

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

namespace kora::sim::tester {

class TesterProcess {
  public:
    TesterProcess() = default;
    ~TesterProcess();
    TesterProcess(const TesterProcess&) = delete;
    TesterProcess& operator=(const TesterProcess&) = delete;

    // Starts `program` with `arguments` and waits (real time) until it
    // listens; false with `error` filled when it does not in time.
    bool Start(const std::string& program, const std::vector<std::string>& arguments,
               std::string* error = nullptr, std::chrono::milliseconds timeout = std::chrono::seconds(20));
    std::uint16_t Port() const { return m_port; }
    pid_t Pid() const { return m_pid; }
    bool Running() const { return m_pid > 0; }
    // Ends the process; its exit status (128 + signal for a signal), -1 when
    // none was running.
    int Stop();

  private:
    pid_t m_pid = -1;
    std::uint16_t m_port = 0;
    std::string m_folder;
};

}  // namespace kora::sim::tester
