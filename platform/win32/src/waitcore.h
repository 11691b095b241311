#pragma once
// The machinery under every wait: one process-wide lock guarding the state of
// all waitable objects (so a wait on several objects can test and take them all
// at once), a condition variable per waiting thread, and deadlines that follow
// either the real clock or the installed test clock.

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "handles.h"

namespace kora::win32::detail {

std::mutex& WaitLock();

// One per thread; a waiter is entered in the lists of the objects it waits for.
struct Waiter {
    std::condition_variable cv;
};
Waiter& ThisWaiter();

// Waitable state. Every member function is called with WaitLock() held.
class Waitable {
  public:
    virtual ~Waitable() = default;
    // True when a wait by thread `tid` would be satisfied now.
    virtual bool IsSignalled(DWORD tid) const = 0;
    // Takes what the wait consumes (an auto-reset event's signal, a mutex's
    // ownership, a semaphore's count); true when a mutex was abandoned.
    virtual bool Acquire(DWORD tid) = 0;
    // A mutex that must also be taken across processes (named mutexes).
    virtual bool IsNamedMutex() const { return false; }

    void AddWaiter(Waiter* waiter) { waiters_.push_back(waiter); }
    void RemoveWaiter(Waiter* waiter);
    void NotifyWaiters() {
        for (Waiter* waiter : waiters_)
            waiter->cv.notify_one();
    }

  private:
    std::vector<Waiter*> waiters_;
};

struct Deadline {
    bool infinite = true;
    bool isVirtual = false;
    std::uint64_t virtualMs = 0;
    std::uint64_t clockEpoch = 0;
    std::chrono::steady_clock::time_point real{};
};

// A deadline `timeoutMs` from now on the clock in force (INFINITE: none).
Deadline MakeDeadline(DWORD timeoutMs);
// With WaitLock() held: true when the deadline has passed (or, for a deadline
// on the test clock, the test clock was removed meanwhile).
bool DeadlinePassed(const Deadline& deadline);
// With WaitLock() held in `lock`: blocks the calling thread on its waiter until
// it is notified or the deadline passes. Returns false when the deadline had
// passed, true after a notification (or a spurious wake-up).
bool BlockUntil(std::unique_lock<std::mutex>& lock, const Deadline& deadline);

// True while a ManualClock is installed.
bool VirtualClockInstalled();

// Current time in ms on the clock in force (test clock or monotonic clock).
std::uint64_t ClockNowMs();

}  // namespace kora::win32::detail
