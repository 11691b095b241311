// Events, mutexes, semaphores, critical sections and the waits on them.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "kora/win32_sync.h"
#include "kora/win32_thread.h"
#include "kora/win32_time.h"

namespace {

using namespace std::chrono_literals;

// Closes a handle at scope end.
struct Handle {
    // Public so that tests can compare it with null, which is what a failed creation returns.
    HANDLE h;
    // Takes over the handle: the caller must not close it as well.
    explicit Handle(HANDLE handle) : h(handle) {}
    ~Handle() {
        // A null handle is skipped, so a failed creation can leave the scope without a close call.
        if (h)
            CloseHandle(h);
    }
    // A copy would close the same handle a second time at its own scope end.
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
    // Lets the object stand directly in Win32 calls and HANDLE arrays. Such uses borrow the
    // handle, so they must end before this object does.
    operator HANDLE() const { return h; }
};

TEST(Win32Events, ResetModesAndInitialState) {
    struct Case {
        BOOL manual;
        BOOL initial;
        DWORD first;   // result of the first wait
        DWORD second;  // result of the second wait, without a SetEvent between
    };
    // Only the auto-reset event that starts set gives two different results: the first wait takes
    // the signal and the second finds none. A manual-reset event gives the same answer both times.
    const Case cases[] = {
        {TRUE, TRUE, WAIT_OBJECT_0, WAIT_OBJECT_0},
        {TRUE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
        {FALSE, TRUE, WAIT_OBJECT_0, WAIT_TIMEOUT},
        {FALSE, FALSE, WAIT_TIMEOUT, WAIT_TIMEOUT},
    };
    for (const Case& c : cases) {
        Handle event(CreateEventA(nullptr, c.manual, c.initial, nullptr));
        ASSERT_NE(event.h, nullptr);
        // A time-out of 0 polls the state and never blocks.
        EXPECT_EQ(WaitForSingleObject(event, 0), c.first)
            << "manual " << c.manual << " initial " << c.initial;
        EXPECT_EQ(WaitForSingleObject(event, 0), c.second)
            << "manual " << c.manual << " initial " << c.initial;
    }
}

TEST(Win32Events, SetAndResetAndCoalescing) {
    Handle manual(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    ASSERT_TRUE(SetEvent(manual));
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_OBJECT_0);
    ASSERT_TRUE(ResetEvent(manual));
    // The successful wait before left the event set; it took ResetEvent to clear it.
    EXPECT_EQ(WaitForSingleObject(manual, 0), WAIT_TIMEOUT);

    // Several SetEvent calls on an auto-reset event before a wait count as one.
    Handle automatic(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    SetEvent(automatic);
    SetEvent(automatic);
    SetEvent(automatic);
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_OBJECT_0);
    // The state is a flag and not a count, so three sets leave nothing for a second wait.
    EXPECT_EQ(WaitForSingleObject(automatic, 0), WAIT_TIMEOUT);
}

// On Windows the second creation would open the first event and report ERROR_ALREADY_EXISTS. Here
// a name does not connect two events, so code can't use one to reach an event created elsewhere.
TEST(Win32Events, NamedEventsAreSeparateObjects) {
    Handle a(CreateEventA(nullptr, TRUE, FALSE, "XRAL_THREAD_STOP_EVENT"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    Handle b(CreateEventA(nullptr, TRUE, FALSE, "XRAL_THREAD_STOP_EVENT"));
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    SetEvent(a);
    // Setting the first event leaves the second unset, which proves that they share no state.
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
}

TEST(Win32Events, SetFromAnotherThreadWakesAnInfiniteWait) {
    Handle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    // WAIT_FAILED stands for "has not returned yet" in this and later tests, as none of these
    // waits is expected to fail.
    std::atomic<DWORD> result{WAIT_FAILED};
    kora::win32::JoinedThread waiter([&] { result = WaitForSingleObject(event, INFINITE); });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(result.load(), WAIT_FAILED);
    SetEvent(event);
    waiter.Join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_TIMEOUT);  // consumed by the waiter
}

// The limit of 500 ms lets the thread that gets nothing finish and be counted. The signal stays
// set until a wait takes it, so the totals are 1 and 1 even if one thread starts late.
TEST(Win32Events, AutoResetReleasesExactlyOneOfTwoWaiters) {
    Handle event(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    std::atomic<int> woken{0};
    std::atomic<int> timedOut{0};
    auto wait = [&] {
        if (WaitForSingleObject(event, 500) == WAIT_OBJECT_0) {
            ++woken;
        } else {
            ++timedOut;
        }
    };
    kora::win32::JoinedThread a(wait);
    kora::win32::JoinedThread b(wait);
    std::this_thread::sleep_for(50ms);
    SetEvent(event);
    a.Join();
    b.Join();
    EXPECT_EQ(woken.load(), 1);
    EXPECT_EQ(timedOut.load(), 1);
}

TEST(Win32Events, ManualResetReleasesEveryWaiter) {
    Handle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    std::atomic<int> woken{0};
    std::vector<kora::win32::JoinedThread> waiters;
    for (int i = 0; i < 4; ++i) {
        waiters.emplace_back([&] {
            // The long limit turns a lost wake-up into a wrong count instead of a test that hangs.
            if (WaitForSingleObject(event, 5000) == WAIT_OBJECT_0)
                ++woken;
        });
    }
    // Lets the threads reach their waits first. A late one would still pass, because the event
    // stays set.
    std::this_thread::sleep_for(30ms);
    SetEvent(event);
    for (auto& waiter : waiters)
        waiter.Join();
    EXPECT_EQ(woken.load(), 4);
}

TEST(Win32Waits, TimedWaitTimesOutOnTheRealClock) {
    Handle event(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 60), WAIT_TIMEOUT);
    // Only the lower bound is checked, since a busy machine may return later than asked.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 60ms);
}

TEST(Win32Waits, WaitAnyReturnsTheLowestSignalledIndex) {
    Handle a(CreateEventA(nullptr, TRUE, FALSE, nullptr));
    Handle b(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    Handle c(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    const HANDLE handles[] = {a, b, c};
    // The second and third events are both set, and the lower index, 1, is reported. Being
    // manual-reset, they are still set for the next call.
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0 + 1);
    SetEvent(a);
    EXPECT_EQ(WaitForMultipleObjects(3, handles, FALSE, 0), WAIT_OBJECT_0);
}

TEST(Win32Waits, WaitAnyWakesOnTheStopEventOfAPump) {
    // The pump threads wait for {stop, notify} without a time-out.
    Handle stop(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    Handle notify(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    std::atomic<DWORD> result{WAIT_FAILED};
    kora::win32::JoinedThread pump([&] {
        // Order is priority: with both set, a wait-any reports index 0, so stop would be seen
        // before notify.
        const HANDLE handles[] = {stop, notify};
        result = WaitForMultipleObjects(2, handles, FALSE, INFINITE);
    });
    std::this_thread::sleep_for(20ms);
    SetEvent(notify);
    pump.Join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0 + 1);
}

TEST(Win32Waits, WaitAllTakesEverythingOrNothing) {
    Handle a(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    Handle b(CreateEventA(nullptr, FALSE, FALSE, nullptr));
    const HANDLE handles[] = {a, b};
    // Only the first event is set, so the wait runs its 20 ms and fails to complete.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 20), WAIT_TIMEOUT);
    // The timed-out wait-all consumed nothing: a is still signalled.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_OBJECT_0);
    // The poll above consumed the signal, so it is set again for the second half.
    SetEvent(a);

    std::atomic<DWORD> result{WAIT_FAILED};
    kora::win32::JoinedThread waiter([&] { result = WaitForMultipleObjects(2, handles, TRUE, 5000); });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(result.load(), WAIT_FAILED);
    // This completes the set. A successful wait-all gives WAIT_OBJECT_0, whichever event came
    // last.
    SetEvent(b);
    waiter.Join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    // Both auto-reset events were consumed together by the one wait.
    EXPECT_EQ(WaitForSingleObject(a, 0), WAIT_TIMEOUT);
    EXPECT_EQ(WaitForSingleObject(b, 0), WAIT_TIMEOUT);
}

TEST(Win32Waits, BadArgumentsFail) {
    Handle a(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    const HANDLE twice[] = {a, a};
    // The same handle twice is refused for a wait-all even though the event is set and each entry
    // alone would be satisfied.
    EXPECT_EQ(WaitForMultipleObjects(2, twice, TRUE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(WaitForMultipleObjects(2, twice, FALSE, 0), WAIT_OBJECT_0);  // duplicates are fine for wait-any
    EXPECT_EQ(WaitForMultipleObjects(0, twice, FALSE, 0), WAIT_FAILED);
    // One entry above the limit, filled with a valid handle that is already set, so only the count
    // can cause the failure.
    std::vector<HANDLE> many(MAXIMUM_WAIT_OBJECTS + 1, a.h);
    EXPECT_EQ(WaitForMultipleObjects(static_cast<DWORD>(many.size()), many.data(), FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);

    const HANDLE withBad[] = {a, reinterpret_cast<HANDLE>(std::uintptr_t{0x1234})};
    // The first handle is set and would satisfy a wait-any by itself, yet the call fails: one bad
    // handle spoils the whole array.
    EXPECT_EQ(WaitForMultipleObjects(2, withBad, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    EXPECT_EQ(WaitForSingleObject(nullptr, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

TEST(Win32Waits, MessageWaitsArePlainWaits) {
    Handle event(CreateEventA(nullptr, FALSE, TRUE, nullptr));
    const HANDLE handles[] = {event};
    // The event is set, so the infinite wait returns at once and consumes it.
    EXPECT_EQ(MsgWaitForMultipleObjects(1, handles, FALSE, INFINITE, QS_ALLINPUT), WAIT_OBJECT_0);
    // This variant has no wait-all argument, so the third one is the time-out. With the event
    // consumed and no message to wake it, the wait runs out after 10 ms.
    EXPECT_EQ(MsgWaitForMultipleObjectsEx(1, handles, 10, QS_ALLINPUT, MWMO_INPUTAVAILABLE), WAIT_TIMEOUT);
    MSG message{};
    EXPECT_FALSE(PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE));
}

TEST(Win32Mutex, IsRecursiveAndOwnerChecked) {
    Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    ASSERT_NE(mutex.h, nullptr);
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);
    // The owner gets in again without blocking; each success adds a level that needs its own
    // release.
    EXPECT_EQ(WaitForSingleObject(mutex, INFINITE), WAIT_OBJECT_0);

    std::atomic<DWORD> other{WAIT_FAILED};
    std::atomic<BOOL> otherRelease{TRUE};
    std::atomic<DWORD> otherError{0};
    // A second thread is needed because the owner would simply enter again. Joining the temporary
    // at once finishes its work before the results are read.
    kora::win32::JoinedThread([&] {
        other = WaitForSingleObject(mutex, 0);
        otherRelease = ReleaseMutex(mutex);
        // Read inside the thread, since the last error is kept per thread.
        otherError = GetLastError();
    }).Join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT);
    EXPECT_FALSE(otherRelease.load());
    EXPECT_EQ(otherError.load(), ERROR_NOT_OWNER);

    EXPECT_TRUE(ReleaseMutex(mutex));
    kora::win32::JoinedThread([&] { other = WaitForSingleObject(mutex, 0); }).Join();
    EXPECT_EQ(other.load(), WAIT_TIMEOUT) << "one release of two left it owned";
    EXPECT_TRUE(ReleaseMutex(mutex));
    // Two acquisitions were matched by two releases, so a third comes from a thread that no longer
    // owns the mutex.
    EXPECT_FALSE(ReleaseMutex(mutex));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);
}

TEST(Win32Mutex, InitialOwnerAndHandOver) {
    // The creating thread owns the mutex from the start, without a wait, so the other thread has
    // to block.
    Handle mutex(CreateMutexA(nullptr, TRUE, nullptr));
    std::atomic<DWORD> result{WAIT_FAILED};
    kora::win32::JoinedThread waiter([&] {
        result = WaitForSingleObject(mutex, 5000);
        // Released before the thread ends, as ending while it owns the mutex would abandon it.
        if (result == WAIT_OBJECT_0)
            ReleaseMutex(mutex);
    });
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(result.load(), WAIT_FAILED);
    ReleaseMutex(mutex);
    waiter.Join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
}

TEST(Win32Mutex, AThreadThatEndsOwningAMutexAbandonsIt) {
    Handle mutex(CreateMutexA(nullptr, FALSE, nullptr));
    Handle event(CreateEventA(nullptr, TRUE, TRUE, nullptr));
    // The thread ends without a release, and the join makes sure this has happened before the wait
    // below.
    kora::win32::JoinedThread([&] { WaitForSingleObject(mutex, INFINITE); }).Join();
    const HANDLE handles[] = {event, mutex};
    // Wait-all: both taken, the abandoned mutex reported by its index.
    EXPECT_EQ(WaitForMultipleObjects(2, handles, TRUE, 1000), WAIT_ABANDONED_0 + 1);
    EXPECT_TRUE(ReleaseMutex(mutex));                         // the waiter owns it now
    EXPECT_EQ(WaitForSingleObject(mutex, 0), WAIT_OBJECT_0);  // abandonment is reported once
    EXPECT_TRUE(ReleaseMutex(mutex));
}

TEST(Win32Semaphore, CountsAsOnWindows) {
    // Starts at 1 with a maximum of 2, so one wait succeeds and the next finds the count at 0.
    Handle semaphore(CreateSemaphoreA(nullptr, 1, 2, "XRAL_COMM_MGR"));
    ASSERT_NE(semaphore.h, nullptr);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_OBJECT_0);
    EXPECT_EQ(WaitForSingleObject(semaphore, 0), WAIT_TIMEOUT);
    LONG previous = -1;
    // Raises the count from 0 to 2 and hands back the value before the release.
    EXPECT_TRUE(ReleaseSemaphore(semaphore, 2, &previous));
    EXPECT_EQ(previous, 0);
    // A third unit would exceed the maximum of 2, so the release is refused.
    EXPECT_FALSE(ReleaseSemaphore(semaphore, 1, nullptr));
    EXPECT_EQ(GetLastError(), ERROR_TOO_MANY_POSTS);
    // An initial count above the maximum is refused, and the result is null.
    EXPECT_EQ(CreateSemaphoreA(nullptr, 2, 1, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
}

// Whether another thread gets the section (and leaves it again at once).
bool AnotherThreadEnters(CRITICAL_SECTION& section) {
    std::atomic<BOOL> got{TRUE};
    // The try has to come from a new thread, because the section lets its owner in again and would
    // report success.
    kora::win32::JoinedThread([&] {
        got = TryEnterCriticalSection(&section);
        // Left by the same thread that entered, so the caller finds the section as it was.
        if (got)
            LeaveCriticalSection(&section);
    }).Join();
    return got.load() != FALSE;
}

TEST(Win32CriticalSection, IsReentrantAndExclusive) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    EnterCriticalSection(&section);
    EnterCriticalSection(&section);  // a listener adding itself from within HandleEvent
    EXPECT_FALSE(AnotherThreadEnters(section));
    LeaveCriticalSection(&section);
    EXPECT_FALSE(AnotherThreadEnters(section)) << "entered twice, left once: still held";
    LeaveCriticalSection(&section);
    // The second leave matches the second enter, and only now can another thread get in.
    EXPECT_TRUE(AnotherThreadEnters(section));
    DeleteCriticalSection(&section);
}

TEST(Win32CriticalSection, SerialisesIncrements) {
    CRITICAL_SECTION section;
    InitializeCriticalSectionAndSpinCount(&section, 4000);
    // A plain long without atomics: the section is its only protection. Two threads inside at once
    // could lose an increment and end below 4 x 10000.
    long counter = 0;
    std::vector<kora::win32::JoinedThread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < 10000; ++i) {
                EnterCriticalSection(&section);
                ++counter;
                LeaveCriticalSection(&section);
            }
        });
    }
    // All threads must be done before the counter is read and the section deleted, since each of
    // them uses both by reference.
    for (auto& thread : threads)
        thread.Join();
    EXPECT_EQ(counter, 40000);
    DeleteCriticalSection(&section);
}

}  // namespace
