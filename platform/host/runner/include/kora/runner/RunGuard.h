#pragma once
// What ends a run early: a stop request by signal, and a plug-in that ends
// the process itself.

#include <atomic>
#include <functional>
#include <string>

namespace kora::runner {

// While it lives, SIGINT, SIGTERM and SIGHUP ask the run to stop: the first
// one is only noted (the runner finishes the operation it is in, skips the
// rest of the test and still shuts down); a second one ends the process at
// once with ExitCodeFor(its signal), after one line on standard error.
// Blocking calls of the plug-ins are restarted, not failed (SA_RESTART).
// The dispositions before it are restored when it goes.
class StopSignals {
  public:
    StopSignals();
    ~StopSignals();
    StopSignals(const StopSignals&) = delete;
    StopSignals& operator=(const StopSignals&) = delete;

    // The signal of the first request, 0 while there was none.
    static int Requested();
};

// The exit code of a run interrupted by `signal`: 128 + its number (130 for
// SIGINT, 143 for SIGTERM, 129 for SIGHUP), as shells report it.
int ExitCodeFor(int signal);
// "SIGINT", "SIGTERM", "SIGHUP" (or "signal N").
std::string SignalName(int signal);

// While it lives, a call of exit() (by a plug-in: the runner itself never
// calls it) does not end the process quietly: `report` gets a one-line
// message naming the plug-in and the call it was in (see GuardedCall), prints
// nothing itself and may write it to the logs; then the message goes to
// standard error and the process ends with exit code 3. One guard at a time.
class ExitGuard {
  public:
    // What is being called: the plug-in (its module name) and a description
    // of the call, made only when the message is needed.
    struct Site {
        const std::string* plugin;
        std::string (*describe)(const void* context);
        const void* context;
    };

    explicit ExitGuard(std::function<void(const std::string& message)> report);
    ~ExitGuard();
    ExitGuard(const ExitGuard&) = delete;
    ExitGuard& operator=(const ExitGuard&) = delete;

    // The site stays valid until Leave, which gets what Enter returned.
    const Site* Enter(const Site* site) { return m_Site.exchange(site); }
    void Leave(const Site* previous) { m_Site.store(previous); }

    // The message for an exit() now.
    std::string Message() const;

  private:
    static void AtExit();

    std::function<void(const std::string&)> m_Report;
    std::atomic<const Site*> m_Site{nullptr};
};

// Tells the guard (when there is one) what is being called while it lives;
// `describe()` gives the call's description ("Execute of test 2 ...").
template <class Describe>
class GuardedCall {
  public:
    GuardedCall(ExitGuard* guard, const std::string& plugin, const Describe& describe)
        : m_Guard(guard), m_Site{&plugin, &GuardedCall::Text, &describe} {
        if (m_Guard != nullptr)
            m_Previous = m_Guard->Enter(&m_Site);
    }
    ~GuardedCall() {
        if (m_Guard != nullptr)
            m_Guard->Leave(m_Previous);
    }
    GuardedCall(const GuardedCall&) = delete;
    GuardedCall& operator=(const GuardedCall&) = delete;

  private:
    static std::string Text(const void* context) { return (*static_cast<const Describe*>(context))(); }

    ExitGuard* m_Guard;
    ExitGuard::Site m_Site;
    const ExitGuard::Site* m_Previous = nullptr;
};

}  // namespace kora::runner
