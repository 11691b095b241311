// Thread handles, _beginthread and JoinedThread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <stdexcept>
#include <thread>

#include "kora/win32_sync.h"
#include "kora/win32_thread.h"

namespace {

using namespace std::chrono_literals;

// State shared between a test and the thread it starts. The flags are atomic because the test
// reads them while the thread may still run, and the record sits on the test's stack, so the
// thread must be finished before the test returns.
struct Record {
    std::atomic<bool> ran{false};
    std::atomic<DWORD> tid{0};
    // While this is null the thread body returns at once; with an event it stays alive until the
    // test signals it.
    HANDLE release = nullptr;
};

DWORD RecordingThread(LPVOID parameter) {
    auto* record = static_cast<Record*>(parameter);
    // The id is stored before the flag, so whoever sees ran as true also reads a valid tid.
    record->tid = GetCurrentThreadId();
    record->ran = true;
    if (record->release)
        WaitForSingleObject(record->release, INFINITE);
    // Must differ from STILL_ACTIVE (259), or a finished thread would look like a running one to
    // GetExitCodeThread.
    return 42;
}

template <class Predicate>
bool Eventually(Predicate predicate) {
    // 500 rounds of 2 ms give a condition at least one second to come true, while a quick one
    // returns early.
    for (int i = 0; i < 500; ++i) {
        if (predicate())
            return true;
        std::this_thread::sleep_for(2ms);
    }
    // One last look, since the condition may have come true during the final sleep.
    return predicate();
}

TEST(Win32Thread, HandleIsSignalledWhenTheThreadEnds) {
    Record record;
    // Manual reset and initially unsignalled, so the thread blocks until SetEvent and the timeout
    // checked below does not depend on how fast it runs.
    record.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    DWORD id = 0;
    HANDLE thread = CreateThread(nullptr, 4096, RecordingThread, &record, 0, &id);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 20), WAIT_TIMEOUT);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, STILL_ACTIVE);
    SetEvent(record.release);
    EXPECT_EQ(WaitForSingleObject(thread, 2000), WAIT_OBJECT_0);
    EXPECT_TRUE(GetExitCodeThread(thread, &code));
    EXPECT_EQ(code, 42u);
    EXPECT_EQ(id, record.tid.load());
    EXPECT_NE(id, GetCurrentThreadId());
    EXPECT_TRUE(CloseHandle(thread));
    CloseHandle(record.release);
}

TEST(Win32Thread, CreateSuspendedRunsOnlyAfterResume) {
    Record record;
    HANDLE thread = CreateThread(nullptr, 4096, RecordingThread, &record, CREATE_SUSPENDED, nullptr);
    ASSERT_NE(thread, nullptr);
    EXPECT_EQ(WaitForSingleObject(thread, 30), WAIT_TIMEOUT);
    EXPECT_FALSE(record.ran.load());
    // ResumeThread returns the suspend count from before the call: 1 for a thread created
    // suspended, and 0 below once it has ended.
    EXPECT_EQ(ResumeThread(thread), 1u);
    EXPECT_EQ(WaitForSingleObject(thread, 2000), WAIT_OBJECT_0);
    EXPECT_TRUE(record.ran.load());
    EXPECT_EQ(ResumeThread(thread), 0u);
    CloseHandle(thread);
}

TEST(Win32Thread, ClosingTheHandleOfARunningThreadStillJoinsIt) {
    Record record;
    record.release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE thread = CreateThread(nullptr, 0, RecordingThread, &record, 0, nullptr);
    // Waits until the thread is in its body, so the handle is closed on a thread that is running
    // and blocked on the event.
    ASSERT_TRUE(Eventually([&] { return record.ran.load(); }));
    EXPECT_TRUE(CloseHandle(thread));
    EXPECT_EQ(kora::win32::PendingDetachedThreads(), 1u);
    SetEvent(record.release);
    // The thread still uses the record and the event, so the pending count must drop to 0 before
    // either goes away.
    EXPECT_TRUE(Eventually([] { return kora::win32::PendingDetachedThreads() == 0; }));
    CloseHandle(record.release);
}

void BeginThreadBody(void* parameter) {
    static_cast<std::atomic<int>*>(parameter)->fetch_add(1);
}

TEST(Win32Thread, BeginThreadClosesItsOwnHandle) {
    const std::size_t before = kora::win32::OpenHandleCount();
    std::atomic<int> calls{0};
    const std::uintptr_t handle = _beginthread(BeginThreadBody, 0, &calls);
    ASSERT_NE(handle, static_cast<std::uintptr_t>(-1));
    // Both conditions are polled together because the body may have counted its call before the
    // handle is released.
    EXPECT_TRUE(Eventually([&] { return calls.load() == 1 && kora::win32::OpenHandleCount() == before; }));
    // Leaves no detached thread behind; the test that expects exactly one pending thread relies on
    // a count starting at 0.
    EXPECT_TRUE(Eventually([] { return kora::win32::PendingDetachedThreads() == 0; }));
}

TEST(Win32Thread, LastErrorIsPerThread) {
    SetLastError(ERROR_ACCESS_DENIED);
    // Starts at a value other than ERROR_SUCCESS (0), so the check also fails if the thread never
    // wrote it. Join comes before the read, which is why a plain DWORD is enough.
    DWORD seen = 1;
    kora::win32::JoinedThread([&] {
        seen = GetLastError();
        SetLastError(ERROR_FILE_NOT_FOUND);
    }).Join();
    EXPECT_EQ(seen, ERROR_SUCCESS);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
}

TEST(Win32JoinedThread, JoinRethrowsWhatEscapedTheThread) {
    kora::win32::JoinedThread thread([] { throw std::runtime_error("from the thread"); });
    EXPECT_NE(thread.Id(), 0u);
    // The exception is thrown inside the thread and surfaces only here, in the joining thread.
    // After that the object is no longer joinable, even though Join left by throwing.
    EXPECT_THROW(thread.Join(), std::runtime_error);
    EXPECT_FALSE(thread.Joinable());
    EXPECT_NO_THROW(thread.Join());  // reported once
}

TEST(Win32JoinedThread, MoveKeepsOneOwner) {
    std::atomic<int> runs{0};
    kora::win32::JoinedThread a([&] { ++runs; });
    kora::win32::JoinedThread b(std::move(a));
    // The moved-from object has given up the thread, so only b has to be joined before both are
    // destroyed.
    EXPECT_FALSE(a.Joinable());
    EXPECT_TRUE(b.Joinable());
    b.Join();
    EXPECT_EQ(runs.load(), 1);
}

TEST(Win32JoinedThreadDeathTest, DestroyingAnUnjoinedThreadIsCaught) {
    // What the destructor does with an unjoined thread is asked at run time: either the process
    // dies, checked in a death test, or it joins and reports on stderr.
    if (kora::win32::UnjoinedThreadAborts()) {
        EXPECT_DEATH({ kora::win32::JoinedThread thread([] { std::this_thread::sleep_for(10ms); }); },
                     "destroyed without Join");
    } else {
        std::atomic<bool> finished{false};
        testing::internal::CaptureStderr();
        {
            // The inner scope destroys the thread while it most likely still sleeps, so finished
            // can be true afterwards only if the destructor waited. The captured text is read
            // after that scope, once the message has been written.
            kora::win32::JoinedThread thread([&] {
                std::this_thread::sleep_for(30ms);
                finished = true;
            });
        }
        const std::string message = testing::internal::GetCapturedStderr();
        EXPECT_TRUE(finished.load()) << "the destructor joined";
        EXPECT_NE(message.find("destroyed without Join"), std::string::npos);
    }
}

}  // namespace
