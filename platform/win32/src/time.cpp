// Real and virtual time, and the blocking step of every wait.
#include <sched.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <stdexcept>

#include "kora/win32_time.h"
#include "waitcore.h"

namespace kora::win32 {
namespace detail {
namespace {

// State of the test clock; written with WaitLock() held, read lock-free where a
// torn read cannot matter (the flag and the time are atomics).
struct VirtualClock {
    // Read first without the lock to choose the clock; code that then needs the other fields takes
    // WaitLock() and tests it again.
    std::atomic<bool> installed{false};
    std::atomic<std::uint64_t> nowMs{0};
    std::uint64_t startMs = 0;
    std::int64_t wallStartMs = 0;
    bool sleepAdvances = true;
    bool waitsAdvance = false;
    std::uint64_t epoch = 0;  // changes whenever a clock is installed or removed
    std::vector<DWORD> sleeps;
    std::vector<Waiter*> timedWaiters;  // threads blocked on a virtual deadline
};

// Never deleted, so threads still waiting while the process exits keep a valid clock.
VirtualClock& Virtual() {
    static VirtualClock* clock = new VirtualClock;
    return *clock;
}

// Threads blocked in BlockUntil (any clock); watched by WaitForBlockedThreads.
std::size_t g_blocked = 0;
std::condition_variable& BlockedChanged() {
    static std::condition_variable* cv = new std::condition_variable;
    return *cv;
}

std::uint64_t MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
}

std::int64_t RealWallMs() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    return static_cast<std::int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

// With WaitLock() held.
void NotifyTimedWaiters() {
    // Wakes them all whether or not their deadline is reached; each thread tests its own again.
    // One notify per condition variable is enough because each belongs to a single thread.
    for (Waiter* waiter : Virtual().timedWaiters)
        waiter->cv.notify_one();
}

// With WaitLock() held.
void AdvanceLocked(std::uint64_t ms) {
    VirtualClock& clock = Virtual();
    // The new time must be stored before the notification, or a woken thread could test its
    // deadline against the old time.
    clock.nowMs.store(clock.nowMs.load() + ms);
    NotifyTimedWaiters();
}

void RemoveFrom(std::vector<Waiter*>& list, Waiter* waiter) {
    auto it = std::find(list.begin(), list.end(), waiter);
    if (it != list.end())
        list.erase(it);
}

// Takes WaitLock() itself while a test clock is installed, so the caller must not hold it. With
// startMs 1000, nowMs 1500 and wallStartMs 50000 the result is 50500.
std::int64_t WallNowMs() {
    VirtualClock& clock = Virtual();
    if (clock.installed.load()) {
        std::lock_guard<std::mutex> guard(WaitLock());
        // The clock may have been removed between the first test and getting the lock; then the
        // real time is used.
        if (clock.installed.load()) {
            return clock.wallStartMs + static_cast<std::int64_t>(clock.nowMs.load() - clock.startMs);
        }
    }
    return RealWallMs();
}

void FillSystemTime(const tm& parts, std::int64_t wallMs, LPSYSTEMTIME out) {
    out->wYear = static_cast<WORD>(parts.tm_year + 1900);
    out->wMonth = static_cast<WORD>(parts.tm_mon + 1);
    out->wDayOfWeek = static_cast<WORD>(parts.tm_wday);
    out->wDay = static_cast<WORD>(parts.tm_mday);
    out->wHour = static_cast<WORD>(parts.tm_hour);
    out->wMinute = static_cast<WORD>(parts.tm_min);
    out->wSecond = static_cast<WORD>(parts.tm_sec);
    // The remainder is negative before 1970, so it is shifted into 0 to 999: -1 gives 999.
    out->wMilliseconds = static_cast<WORD>(((wallMs % 1000) + 1000) % 1000);
}

void SystemTimeOf(bool local, LPSYSTEMTIME out) {
    if (out == nullptr)
        return;
    const std::int64_t wallMs = WallNowMs();
    std::int64_t seconds = wallMs / 1000;
    // Division truncates toward zero, so times before 1970 are rounded down here: -1 ms becomes
    // second -1 with 999 ms, while -1000 ms stays second -1 with 0 ms.
    if (wallMs % 1000 < 0)
        --seconds;
    const time_t t = static_cast<time_t>(seconds);
    tm parts{};
    if (local) {
        localtime_r(&t, &parts);
    } else {
        gmtime_r(&t, &parts);
    }
    FillSystemTime(parts, wallMs, out);
}

}  // namespace

std::mutex& WaitLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

// The lists hold this object's address, so a thread must be out of all of them before it ends.
Waiter& ThisWaiter() {
    thread_local Waiter waiter;
    return waiter;
}

void Waitable::RemoveWaiter(Waiter* waiter) {
    RemoveFrom(waiters_, waiter);
}

bool VirtualClockInstalled() {
    return Virtual().installed.load();
}

// Takes no lock, so it may be called with or without WaitLock() held.
std::uint64_t ClockNowMs() {
    VirtualClock& clock = Virtual();
    if (clock.installed.load())
        return clock.nowMs.load();
    return MonotonicMs();
}

// Locks WaitLock() itself, so call it before taking that lock. At virtual time 1000 a timeout of
// 250 gives 1250; a timeout of 0 gives a deadline that has already passed.
Deadline MakeDeadline(DWORD timeoutMs) {
    Deadline deadline;
    if (timeoutMs == INFINITE)
        return deadline;
    deadline.infinite = false;
    std::lock_guard<std::mutex> guard(WaitLock());
    VirtualClock& clock = Virtual();
    if (clock.installed.load()) {
        deadline.isVirtual = true;
        deadline.virtualMs = clock.nowMs.load() + timeoutMs;
        deadline.clockEpoch = clock.epoch;
    } else {
        deadline.real = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    }
    return deadline;
}

bool DeadlinePassed(const Deadline& deadline) {
    if (deadline.infinite)
        return false;
    if (deadline.isVirtual) {
        VirtualClock& clock = Virtual();
        // A different epoch means the clock was removed or replaced, so its times can no longer be
        // compared and the wait ends as timed out.
        return clock.epoch != deadline.clockEpoch || clock.nowMs.load() >= deadline.virtualMs;
    }
    return std::chrono::steady_clock::now() >= deadline.real;
}

// A true result says only that the thread woke, so callers test their condition and call again in
// a loop.
bool BlockUntil(std::unique_lock<std::mutex>& lock, const Deadline& deadline) {
    if (DeadlinePassed(deadline))
        return false;
    VirtualClock& clock = Virtual();
    Waiter& waiter = ThisWaiter();
    // Instead of blocking, the clock jumps to the deadline and the wait times out: at 1000 with a
    // deadline of 1500 it advances by 500. Infinite waits are not virtual and still block.
    if (deadline.isVirtual && clock.waitsAdvance) {
        if (clock.nowMs.load() < deadline.virtualMs)
            AdvanceLocked(deadline.virtualMs - clock.nowMs.load());
        return false;
    }
    // Counted under the lock, which is released only inside the wait; whoever sees the new count
    // therefore knows that the thread is really waiting.
    ++g_blocked;
    BlockedChanged().notify_all();
    if (deadline.infinite) {
        waiter.cv.wait(lock);
    } else if (deadline.isVirtual) {
        clock.timedWaiters.push_back(&waiter);
        // No real timeout is needed, since advancing or removing the clock notifies everything in
        // timedWaiters.
        waiter.cv.wait(lock);
        RemoveFrom(clock.timedWaiters, &waiter);
    } else {
        // A timeout here also leads to true; the next call finds the deadline passed and returns
        // false.
        waiter.cv.wait_until(lock, deadline.real);
    }
    --g_blocked;
    BlockedChanged().notify_all();
    return true;
}

}  // namespace detail

using detail::Virtual;
using detail::WaitLock;

DWORD GetTickCount() {
    // Keeps the low 32 bits, so the count wraps to 0 after 4294967296 ms, about 49.7 days.
    return static_cast<DWORD>(detail::ClockNowMs());
}

ULONGLONG GetTickCount64() {
    return detail::ClockNowMs();
}

void Sleep(DWORD milliseconds) {
    detail::VirtualClock& clock = Virtual();
    if (clock.installed.load()) {
        std::unique_lock<std::mutex> lock(WaitLock());
        if (clock.installed.load()) {
            // Recorded before anything else, so zero and INFINITE sleeps are listed too.
            clock.sleeps.push_back(milliseconds);
            // A zero sleep never blocks, even when sleeps do not advance the clock. The lock is
            // dropped before yielding so that the notified threads can take it.
            if ((clock.sleepAdvances && milliseconds != INFINITE) || milliseconds == 0) {
                detail::AdvanceLocked(milliseconds);
                lock.unlock();
                sched_yield();
                return;
            }
            // Built by hand because MakeDeadline would lock WaitLock() a second time.
            detail::Deadline deadline;
            deadline.infinite = milliseconds == INFINITE;
            deadline.isVirtual = true;
            deadline.virtualMs = clock.nowMs.load() + milliseconds;
            deadline.clockEpoch = clock.epoch;
            if (deadline.infinite) {
                // Sleep(INFINITE) on the test clock: until the clock goes.
                deadline.infinite = false;
                // Left infinite, the thread would not be entered in timedWaiters, and removing the
                // clock would not wake it.
                deadline.virtualMs = UINT64_MAX;
            }
            // Each advance wakes the sleeper, even one too short: a 500 ms sleep goes back to
            // waiting after an advance of 100.
            while (detail::BlockUntil(lock, deadline)) {
            }
            return;
        }
    }
    if (milliseconds == 0) {
        sched_yield();
        return;
    }
    if (milliseconds == INFINITE) {
        // pause() returns after each handled signal, hence the loop.
        for (;;)
            ::pause();
    }
    timespec request{static_cast<time_t>(milliseconds / 1000),
                     static_cast<long>(milliseconds % 1000) * 1000000L};
    timespec remaining{};
    // A signal cuts the sleep short; going on with the remaining time keeps the total length.
    while (nanosleep(&request, &remaining) != 0 && errno == EINTR)
        request = remaining;
}

BOOL QueryPerformanceCounter(LARGE_INTEGER* count) {
    if (count == nullptr)
        return detail::Fail(ERROR_INVALID_PARAMETER);
    detail::VirtualClock& clock = Virtual();
    if (clock.installed.load()) {
        // One virtual millisecond is 1000000 counts, which agrees with the fixed frequency of
        // 1000000000 per second.
        count->QuadPart = static_cast<LONGLONG>(clock.nowMs.load() * 1000000u);
        return TRUE;
    }
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    count->QuadPart = static_cast<LONGLONG>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
    return TRUE;
}

BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency) {
    if (frequency == nullptr)
        return detail::Fail(ERROR_INVALID_PARAMETER);
    frequency->QuadPart = 1000000000LL;
    return TRUE;
}

void GetLocalTime(LPSYSTEMTIME time) {
    detail::SystemTimeOf(true, time);
}
void GetSystemTime(LPSYSTEMTIME time) {
    detail::SystemTimeOf(false, time);
}

char* _strdate(char* buffer) {
    if (buffer == nullptr)
        return nullptr;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    // Needs room for 9 characters: eight for MM/DD/YY and the terminator. The remainders keep
    // every field to two digits, so 2031 prints as 31.
    std::snprintf(buffer, 9, "%02u/%02u/%02u", unsigned{now.wMonth} % 100u, unsigned{now.wDay} % 100u,
                  unsigned{now.wYear} % 100u);
    return buffer;
}

char* _strtime(char* buffer) {
    if (buffer == nullptr)
        return nullptr;
    SYSTEMTIME now{};
    GetLocalTime(&now);
    std::snprintf(buffer, 9, "%02u:%02u:%02u", unsigned{now.wHour} % 100u, unsigned{now.wMinute} % 100u,
                  unsigned{now.wSecond} % 100u);
    return buffer;
}

ManualClock::ManualClock(ULONGLONG startMs) : ManualClock(startMs, detail::RealWallMs()) {}

ManualClock::ManualClock(ULONGLONG startMs, std::int64_t wallClockStartMs) {
    std::lock_guard<std::mutex> guard(WaitLock());
    detail::VirtualClock& clock = Virtual();
    // Throwing here changes nothing, and as the destructor of a failed object does not run, the
    // clock already installed stays in force.
    if (clock.installed.load())
        throw std::logic_error("a ManualClock is already installed");
    clock.nowMs.store(startMs);
    clock.startMs = startMs;
    clock.wallStartMs = wallClockStartMs;
    clock.sleepAdvances = true;
    clock.waitsAdvance = false;
    clock.sleeps.clear();
    ++clock.epoch;
    // Set last, because lock-free readers use nowMs as soon as they see the flag.
    clock.installed.store(true);
}

ManualClock::~ManualClock() {
    std::lock_guard<std::mutex> guard(WaitLock());
    detail::VirtualClock& clock = Virtual();
    clock.installed.store(false);
    // Changed before the notification, so woken waiters find their deadline's epoch outdated and
    // give up.
    ++clock.epoch;
    detail::NotifyTimedWaiters();
}

ULONGLONG ManualClock::NowMs() const {
    return Virtual().nowMs.load();
}

void ManualClock::Advance(ULONGLONG milliseconds) {
    std::lock_guard<std::mutex> guard(WaitLock());
    detail::AdvanceLocked(milliseconds);
}

void ManualClock::SetSleepAdvances(bool advances) {
    std::lock_guard<std::mutex> guard(WaitLock());
    // Applies to sleeps that start later; threads already blocked are not woken.
    Virtual().sleepAdvances = advances;
}

void ManualClock::SetWaitsAdvance(bool advance) {
    std::lock_guard<std::mutex> guard(WaitLock());
    Virtual().waitsAdvance = advance;
}

std::vector<DWORD> ManualClock::Sleeps() const {
    std::lock_guard<std::mutex> guard(WaitLock());
    return Virtual().sleeps;
}

void ManualClock::ClearSleeps() {
    std::lock_guard<std::mutex> guard(WaitLock());
    Virtual().sleeps.clear();
}

// Counts waits on either clock, infinite ones included. The timeout runs in real time, and false
// means that fewer than `count` threads were blocked when it ended.
bool ManualClock::WaitForBlockedThreads(std::size_t count, std::chrono::milliseconds realTimeout) const {
    std::unique_lock<std::mutex> lock(WaitLock());
    return detail::BlockedChanged().wait_for(lock, realTimeout, [&] { return detail::g_blocked >= count; });
}

}  // namespace kora::win32
