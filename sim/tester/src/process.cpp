/*
 * Runs a tester program as a child process and learns which TCP port it listens on. Start makes a
 * scratch folder, spawns the program with a port file in it and polls until the port appears; Stop
 * ends the child and clears the pid, port and folder. A failed Start and the destructor both go
 * through Stop.
 */
#include "kora_sim/tester/process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <thread>

extern char** environ;

namespace kora::sim::tester {

namespace {

// Follows the shell's convention: a child killed by SIGKILL (9) gives 137.
int ExitStatus(int status) {
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

}  // namespace

TesterProcess::~TesterProcess() {
    Stop();
}

bool TesterProcess::Start(const std::string& program, const std::vector<std::string>& arguments,
                          std::string* error, std::chrono::milliseconds timeout) {
    const auto fail = [&](const std::string& why) {
        if (error != nullptr)
            *error = why;
        Stop();
        return false;
    };
    Stop();
    std::string pattern = (std::filesystem::temp_directory_path() / "kora-sim-tester-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return fail(std::string("cannot make a scratch folder: ") + std::strerror(errno));
    // Set only after mkdtemp succeeded, since Stop deletes whatever folder this names.
    m_folder = pattern;
    const std::string portFile = m_folder + "/port";

    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    // Placed after the caller's arguments because the tester lets a later option replace an
    // earlier one.
    all.insert(all.end(), {"--port", "0", "--port-file", portFile});
    // The pointers refer into the strings of all, which must not change before the spawn.
    std::vector<char*> argv;
    for (std::string& argument : all)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t pid = -1;
    // posix_spawn returns its error number, hence strerror(rc) and not errno.
    const int rc = ::posix_spawn(&pid, program.c_str(), nullptr, nullptr, argv.data(), environ);
    if (rc != 0)
        return fail("cannot start " + program + ": " + std::strerror(rc));
    m_pid = pid;

    const auto deadline = std::chrono::steady_clock::now() + timeout;
    while (std::chrono::steady_clock::now() < deadline) {
        int status = 0;
        if (::waitpid(m_pid, &status, WNOHANG) == m_pid) {
            // The child is already reaped; Stop must not signal a pid that may belong to another
            // process.
            m_pid = -1;
            return fail(program + " ended with status " + std::to_string(ExitStatus(status)));
        }
        std::ifstream in(portFile);
        unsigned long port = 0;
        if (in >> port && port > 0 && port <= 65535) {
            m_port = static_cast<std::uint16_t>(port);
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return fail(program + " did not write its port in time");
}

// Returns the exit status, or -1 when no child was running.
int TesterProcess::Stop() {
    int result = -1;
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        int status = 0;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        pid_t done = 0;
        while ((done = ::waitpid(m_pid, &status, WNOHANG)) == 0 &&
               std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        // Zero means still running after ten seconds; the blocking wait then reaps the killed
        // child.
        if (done == 0) {
            ::kill(m_pid, SIGKILL);
            done = ::waitpid(m_pid, &status, 0);
        }
        result = done == m_pid ? ExitStatus(status) : -1;
        m_pid = -1;
    }
    m_port = 0;
    if (!m_folder.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        m_folder.clear();
    }
    return result;
}

}  // namespace kora::sim::tester
