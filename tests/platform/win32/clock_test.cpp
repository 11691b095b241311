// Tick counter, local time and the test clock.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <thread>

#include "kora/win32_sync.h"
#include "kora/win32_thread.h"
#include "kora/win32_time.h"

namespace {

using namespace std::chrono_literals;
using kora::win32::ManualClock;

// Tick differences are unsigned 32-bit subtractions, so they hold across the wrap: 0x00000100
// minus 0xFFFFFF00 is 0x200. Comparing the two values directly would put the later one first.
TEST(Win32Time, TickDifferencesSurviveTheWrap) {
    struct Case {
        DWORD earlier;
        DWORD later;
        DWORD diff;
    };
    const Case cases[] = {
        {100, 350, 250},
        {0xFFFFFF00u, 0x00000100u, 0x200},
        {0xFFFFFFFFu, 0, 1},
        {5, 5, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TickDiff(c.later, c.earlier), c.diff);
        // A deadline counts as reached on its very tick, and one tick further on it does not. The
        // deadline sum may wrap as well: 0xFFFFFF00 + 0x200 is 0x100.
        EXPECT_TRUE(TickReached(c.later, c.earlier + c.diff));
        EXPECT_FALSE(TickReached(c.later, c.earlier + c.diff + 1));
    }
}

TEST(Win32Time, RealClockMovesForward) {
    const DWORD before = GetTickCount();
    const ULONGLONG before64 = GetTickCount64();
    LARGE_INTEGER c0{}, c1{}, frequency{};
    QueryPerformanceCounter(&c0);
    Sleep(25);
    QueryPerformanceCounter(&c1);
    QueryPerformanceFrequency(&frequency);
    // Lower bounds only, since a real Sleep may last longer than asked.
    EXPECT_GE(TickDiff(GetTickCount(), before), 25u);
    EXPECT_GE(GetTickCount64() - before64, 25u);
    // One count is a nanosecond, so 25 ms is at least 25000000 counts.
    EXPECT_EQ(frequency.QuadPart, 1000000000LL);
    EXPECT_GE(c1.QuadPart - c0.QuadPart, 25000000LL);

    SYSTEMTIME now{};
    GetLocalTime(&now);
    EXPECT_GE(now.wYear, 2024);
    EXPECT_GE(now.wMonth, 1);
    EXPECT_LE(now.wMonth, 12);
    EXPECT_LT(now.wMilliseconds, 1000);
    EXPECT_LE(now.wDayOfWeek, 6);
}

TEST(Win32ManualClock, TicksSleepsAndTheWrap) {
    // Starts 16 ms before the 32-bit counter wraps. Sleeping 0x20 carries it to 0x100000010, which
    // GetTickCount cuts to 0x10 while GetTickCount64 keeps the whole value.
    ManualClock clock(0xFFFFFFF0ull);
    EXPECT_EQ(GetTickCount(), 0xFFFFFFF0u);
    const DWORD start = GetTickCount();
    Sleep(0x20);  // returns at once, time moved on
    EXPECT_EQ(GetTickCount(), 0x10u);
    EXPECT_EQ(GetTickCount64(), 0x100000010ull);
    EXPECT_EQ(TickDiff(GetTickCount(), start), 0x20u);
    LARGE_INTEGER count{};
    QueryPerformanceCounter(&count);
    // The performance counter follows the same virtual time, at 1000000 counts per millisecond.
    EXPECT_EQ(count.QuadPart, static_cast<LONGLONG>(0x100000010ull * 1000000));
    Sleep(1000);
    Sleep(20);
    // Holds the requested durations in call order, the sleep across the wrap included.
    EXPECT_EQ(clock.Sleeps(), (std::vector<DWORD>{0x20, 1000, 20}));
    clock.ClearSleeps();
    EXPECT_TRUE(clock.Sleeps().empty());
}

TEST(Win32ManualClock, PollingLoopReachesItsDeadlineWithoutRealWaiting) {
    // The shape of a fetch-status poll: a deadline from GetTickCount, Sleep(10).
    ManualClock clock;
    const auto realStart = std::chrono::steady_clock::now();
    const DWORD deadline = GetTickCount() + 90000;
    int polls = 0;
    while (!TickReached(GetTickCount(), deadline)) {
        ++polls;
        Sleep(10);
    }
    // Exact, because nothing but Sleep moves the time: 90000 ms in steps of 10.
    EXPECT_EQ(polls, 9000);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 5s);
}

TEST(Win32ManualClock, LongTimedWaitEndsWhenVirtualTimeReachesIt) {
    ManualClock clock;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // WAIT_FAILED marks "not returned yet"; the wait is expected to end with WAIT_TIMEOUT, so the
    // two cannot be confused.
    std::atomic<DWORD> result{WAIT_FAILED};
    kora::win32::JoinedThread waiter([&] { result = WaitForSingleObject(event, 90000); });
    // The waiter must be blocked before time moves. If it started its wait after the Advance, its
    // deadline would be counted from the later time and the last step would not reach it.
    ASSERT_TRUE(clock.WaitForBlockedThreads(1, 5s));
    clock.Advance(89999);
    // A real pause, so that a waiter woken too early has time to store its result and fail the
    // check.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(result.load(), WAIT_FAILED) << "still waiting 1 ms before its deadline";
    clock.Advance(1);
    // Joined before the result is read and the handle closed, since the waiter uses both.
    waiter.Join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Win32ManualClock, SleepOfAnotherThreadMovesTimeForTimedWaits) {
    ManualClock clock;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{WAIT_FAILED};
    kora::win32::JoinedThread waiter([&] { result = WaitForSingleObject(event, 2000); });
    ASSERT_TRUE(clock.WaitForBlockedThreads(1, 5s));
    // Returns at once on this thread and moves the shared virtual time, to 1 ms before the other
    // thread's deadline.
    Sleep(1999);
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(result.load(), WAIT_FAILED);
    Sleep(1);
    waiter.Join();
    EXPECT_EQ(result.load(), WAIT_TIMEOUT);
    CloseHandle(event);
}

TEST(Win32ManualClock, SignalBeforeTheVirtualDeadlineWins) {
    ManualClock clock;
    HANDLE event = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<DWORD> result{WAIT_FAILED};
    kora::win32::JoinedThread waiter([&] { result = WaitForSingleObject(event, 1000); });
    ASSERT_TRUE(clock.WaitForBlockedThreads(1, 5s));
    // Halfway to the deadline, so the wait can end only through the event.
    clock.Advance(500);
    SetEvent(event);
    waiter.Join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0);
    CloseHandle(event);
}

TEST(Win32ManualClock, WaitsAdvanceMode) {
    ManualClock clock(1000);
    clock.SetWaitsAdvance(true);
    // Manual reset, so the event stays signalled once set.
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    const auto realStart = std::chrono::steady_clock::now();
    EXPECT_EQ(WaitForSingleObject(event, 90000), WAIT_TIMEOUT);
    // The unsignalled wait itself moved the clock over its full time-out, 1000 + 90000. The
    // signalled wait below returns without moving it.
    EXPECT_EQ(clock.NowMs(), 91000u);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 2s);
    SetEvent(event);
    EXPECT_EQ(WaitForSingleObject(event, 90000), WAIT_OBJECT_0);
    EXPECT_EQ(clock.NowMs(), 91000u);
    CloseHandle(event);
}

TEST(Win32ManualClock, BlockingSleepsWaitForAdvance) {
    ManualClock clock;
    // Sleep now blocks until another thread advances the clock, and a sleeper counts as a blocked
    // thread just as a timed wait does.
    clock.SetSleepAdvances(false);
    std::atomic<bool> woke{false};
    kora::win32::JoinedThread sleeper([&] {
        Sleep(1000);
        woke = true;
    });
    ASSERT_TRUE(clock.WaitForBlockedThreads(1, 5s));
    clock.Advance(999);
    std::this_thread::sleep_for(20ms);
    EXPECT_FALSE(woke.load());
    clock.Advance(1);
    sleeper.Join();
    EXPECT_TRUE(woke.load());
}

TEST(Win32ManualClock, WallClockFollowsVirtualTime) {
    // 2024-03-05 06:07:08.009 UTC, a Tuesday.
    ManualClock clock(0, 1709618828009LL);
    SYSTEMTIME utc{};
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wYear, 2024);
    EXPECT_EQ(utc.wMonth, 3);
    EXPECT_EQ(utc.wDay, 5);
    EXPECT_EQ(utc.wDayOfWeek, 2);
    EXPECT_EQ(utc.wHour, 6);
    EXPECT_EQ(utc.wMinute, 7);
    EXPECT_EQ(utc.wSecond, 8);
    EXPECT_EQ(utc.wMilliseconds, 9);
    // 8.009 s plus 1.995 s is 10.004 s, so the milliseconds must carry into the seconds.
    Sleep(1995);
    GetSystemTime(&utc);
    EXPECT_EQ(utc.wSecond, 10);
    EXPECT_EQ(utc.wMilliseconds, 4);
}

TEST(Win32ManualClock, DateAndTimeTexts) {
    // Local time: the texts must agree with GetLocalTime, whatever the zone.
    ManualClock clock(0, 1709618828009LL);
    SYSTEMTIME local{};
    GetLocalTime(&local);
    // Eight characters and the terminator, which is exactly what _strdate and _strtime write.
    char date[9] = {};
    char time[9] = {};
    EXPECT_EQ(_strdate(date), date);
    EXPECT_EQ(_strtime(time), time);
    char expectedDate[32];
    char expectedTime[32];
    std::snprintf(expectedDate, sizeof expectedDate, "%02d/%02d/%02d", local.wMonth, local.wDay,
                  local.wYear % 100);
    std::snprintf(expectedTime, sizeof expectedTime, "%02d:%02d:%02d", local.wHour, local.wMinute,
                  local.wSecond);
    EXPECT_STREQ(date, expectedDate);
    EXPECT_STREQ(time, expectedTime);
    // Characters from position 6 on are the two-digit year. A date in March gives 24 in any time
    // zone.
    EXPECT_EQ(std::string(date).substr(6), "24");
}

TEST(Win32ManualClock, OnlyOneAtATimeAndRemovalRestoresRealTime) {
    {
        ManualClock clock(5);
        // The refused second clock must leave the first in charge, still at 5.
        EXPECT_THROW(ManualClock second, std::logic_error);
        EXPECT_EQ(GetTickCount64(), 5u);
    }
    const ULONGLONG real = GetTickCount64();
    EXPECT_GT(real, 5u);  // the monotonic clock counts from boot
    // The block's end removed the first clock, so a new one can be installed without an error.
    ManualClock again(7);
    EXPECT_EQ(GetTickCount64(), 7u);
}

}  // namespace
