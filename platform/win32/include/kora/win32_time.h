#pragma once
// Time: tick counter, sleeping, performance counter, local and UTC time, and the
// test clock.
//
// Kept from the real platform: GetTickCount is a 32-bit millisecond counter that
// wraps after about 49.7 days (use TickDiff / TickReached for differences and
// deadlines), Sleep(0) yields, SYSTEMTIME has its 16-byte layout, local time has
// milliseconds. The tick counts from an arbitrary origin (the monotonic clock),
// as Windows counts from boot.
//
// Left out: timer resolution (every call is as precise as Linux makes it),
// SleepEx alertable waits, time zones other than the process's own.
//
// Test clock: while a ManualClock object exists, these calls follow its virtual
// time instead of the real clocks:
//   GetTickCount, GetTickCount64, QueryPerformanceCounter, GetLocalTime,
//   GetSystemTime, _strdate, _strtime, Sleep, and the time-outs of WaitForSingleObject,
//   WaitForMultipleObjects, MsgWaitForMultipleObjects(Ex) (events, mutexes,
//   semaphores, threads) and of named-mutex waits (their polling sleeps).
// Serial-port time-outs (COMMTIMEOUTS) always use real time, because the far end
// of a port is a real device or a pseudo-terminal that real time drives.
// By default Sleep(ms) advances virtual time by ms at once and returns, so
// polling loops run at full speed and still see their deadlines pass; a timed
// wait blocks until something signals it or virtual time reaches its deadline
// (another thread sleeping, or the test calling Advance). SetWaitsAdvance(true)
// makes a timed wait that would block jump virtual time to its deadline and time
// out at once; SetSleepAdvances(false) makes Sleep block until Advance reaches
// its end; Sleep(INFINITE) blocks until the clock is removed. Only one
// ManualClock may exist at a time; destroy it only when no
// thread waits on it any more (a wait still blocked then ends as timed out).

#include <chrono>
#include <cstdint>
#include <vector>

#include "kora/win32_base.h"

namespace kora::win32 {

struct SYSTEMTIME {
    WORD wYear;
    WORD wMonth;
    WORD wDayOfWeek;
    WORD wDay;
    WORD wHour;
    WORD wMinute;
    WORD wSecond;
    WORD wMilliseconds;
};
using LPSYSTEMTIME = SYSTEMTIME*;
static_assert(sizeof(SYSTEMTIME) == 16);

union LARGE_INTEGER {
    struct {
        DWORD LowPart;
        LONG HighPart;
    } u;
    LONGLONG QuadPart;
};

KORA_EXPORT DWORD GetTickCount();
KORA_EXPORT ULONGLONG GetTickCount64();
KORA_EXPORT void Sleep(DWORD milliseconds);
// Nanosecond resolution: the frequency is 1,000,000,000 counts per second.
KORA_EXPORT BOOL QueryPerformanceCounter(LARGE_INTEGER* count);
KORA_EXPORT BOOL QueryPerformanceFrequency(LARGE_INTEGER* frequency);
KORA_EXPORT void GetLocalTime(LPSYSTEMTIME time);
KORA_EXPORT void GetSystemTime(LPSYSTEMTIME time);

// The C runtime's date and time texts of local time: "MM/DD/YY" and "HH:MM:SS"
// into a buffer of at least 9 bytes; both follow the test clock.
KORA_EXPORT char* _strdate(char* buffer);
KORA_EXPORT char* _strtime(char* buffer);

// Milliseconds from `earlier` to `later`, correct across one wrap of the counter.
constexpr DWORD TickDiff(DWORD later, DWORD earlier) {
    return later - earlier;
}
// True once `now` has reached `deadline` (both GetTickCount values less than
// 2^31 ms apart), across a wrap of the counter.
constexpr bool TickReached(DWORD now, DWORD deadline) {
    return static_cast<LONG>(now - deadline) >= 0;
}

// The test clock (see above). Installed by its constructor, removed by its
// destructor.
class KORA_EXPORT ManualClock {
  public:
    // Virtual time starts at `startMs` (GetTickCount then reads the low 32 bits,
    // so a start near 2^32 tests the wrap). Wall-clock calls read
    // `wallClockStartMs` (ms since 1970-01-01 UTC; default: the real time now)
    // plus the virtual time elapsed.
    explicit ManualClock(ULONGLONG startMs = 0);
    ManualClock(ULONGLONG startMs, std::int64_t wallClockStartMs);
    ~ManualClock();
    ManualClock(const ManualClock&) = delete;
    ManualClock& operator=(const ManualClock&) = delete;

    ULONGLONG NowMs() const;
    // Moves virtual time on and wakes every wait whose deadline it reaches.
    void Advance(ULONGLONG milliseconds);
    void SetSleepAdvances(bool advances);
    void SetWaitsAdvance(bool advance);
    // Every Sleep argument since the clock was installed (or last cleared).
    std::vector<DWORD> Sleeps() const;
    void ClearSleeps();
    // Waits in real time until at least `count` threads are blocked in waits or
    // sleeps of this layer; false when `realTimeout` passes first.
    bool WaitForBlockedThreads(std::size_t count, std::chrono::milliseconds realTimeout) const;
};

}  // namespace kora::win32
