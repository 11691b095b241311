/*
 * Keeps a run's ending under control when a stop signal arrives or something calls exit() midway.
 * The first signal is only recorded, for the sequencer to poll through Requested(); a further one
 * ends the process inside the handler. A live ExitGuard is reachable through a global pointer, so
 * the atexit handler treats a non-null pointer as a run cut short.
 */
#include "kora/runner/RunGuard.h"

#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "kora/runner/ConsoleText.h"
#include "kora/runner/Sequencer.h"

namespace kora::runner {

namespace {

constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};
constexpr size_t kStopSignalCount = sizeof(kStopSignals) / sizeof(kStopSignals[0]);

std::atomic<int> g_Requested{0};
struct sigaction g_Previous[kStopSignalCount];

// Only async-signal-safe calls here.
void OnStopSignal(int signal) {
    int none = 0;
    // Succeeds only from 0, so the first signal stays on record: after SIGINT then SIGTERM,
    // Requested() still gives SIGINT while the process exits with 143.
    if (g_Requested.compare_exchange_strong(none, signal))
        return;
    const char* text = signal == SIGINT    ? "kora-run: SIGINT again: stopping at once\n"
                       : signal == SIGTERM ? "kora-run: SIGTERM after a stop request: stopping at once\n"
                                           : "kora-run: SIGHUP after a stop request: stopping at once\n";
    ssize_t ignored = write(STDERR_FILENO, text, strlen(text));
    (void)ignored;
    _exit(ExitCodeFor(signal));
}

std::atomic<ExitGuard*> g_Guard{nullptr};

}  // namespace

StopSignals::StopSignals() {
    // Cleared before the handlers go in, so a signal arriving during installation is not lost.
    g_Requested.store(0);
    struct sigaction action {};
    action.sa_handler = &OnStopSignal;
    action.sa_flags = SA_RESTART;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < kStopSignalCount; ++i)
        sigaction(kStopSignals[i], &action, &g_Previous[i]);
}

StopSignals::~StopSignals() {
    for (size_t i = 0; i < kStopSignalCount; ++i)
        sigaction(kStopSignals[i], &g_Previous[i], nullptr);
}

int StopSignals::Requested() {
    return g_Requested.load();
}

int ExitCodeFor(int signal) {
    return 128 + signal;
}

std::string SignalName(int signal) {
    switch (signal) {
        case SIGINT:
            return "SIGINT";
        case SIGTERM:
            return "SIGTERM";
        case SIGHUP:
            return "SIGHUP";
        default:
            return "signal " + std::to_string(signal);
    }
}

ExitGuard::ExitGuard(std::function<void(const std::string& message)> report) : m_Report(std::move(report)) {
    static std::once_flag registered;
    // An atexit handler cannot be unregistered, so later guards share this one.
    std::call_once(registered, [] { std::atexit(&ExitGuard::AtExit); });
    g_Guard.store(this);
}

ExitGuard::~ExitGuard() {
    ExitGuard* self = this;
    // Leaves the pointer alone if a newer guard has replaced this one.
    g_Guard.compare_exchange_strong(self, nullptr);
}

std::string ExitGuard::Message() const {
    const Site* site = m_Site.load();
    if (site == nullptr)
        return "the process was ended by a call of exit() outside any plug-in operation; the run did not "
               "finish";
    return "plug-in " + *site->plugin + " called exit() in " + site->describe(site->context) +
           "; the run did not finish";
}

void ExitGuard::AtExit() {
    ExitGuard* guard = g_Guard.exchange(nullptr);
    if (guard == nullptr)
        return;  // the run was over: an ordinary end
    const std::string message = guard->Message();
    try {
        if (guard->m_Report)
            guard->m_Report(message);
    } catch (...) {
        // The message below still goes out.
    }
    std::fputs(("kora-run: " + ConsoleText(message) + "\n").c_str(), stderr);
    // _exit flushes no stdio buffers, so it is done here.
    std::fflush(nullptr);
    // Overrides the caller's status, so even exit(0) ends as kExitError; remaining atexit handlers
    // and static destructors are skipped.
    _exit(kExitError);
}

}  // namespace kora::runner
