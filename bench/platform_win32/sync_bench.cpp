// Event signalling between two threads and uncontended critical sections and
// mutexes (in-process and named).
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>

#include "kora/win32_sync.h"
#include "kora/win32_thread.h"

namespace {

// One iteration: set an event another thread waits on, then wait for its
// answer on a second event (set -> wake -> set -> wake).
void BM_EventPingPong(benchmark::State& state) {
    HANDLE ping = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    HANDLE pong = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    std::atomic<bool> stop{false};
    kora::win32::JoinedThread partner([&] {
        while (WaitForSingleObject(ping, INFINITE) == WAIT_OBJECT_0 && !stop.load())
            SetEvent(pong);
    });
    for (auto _ : state) {
        SetEvent(ping);
        WaitForSingleObject(pong, INFINITE);
    }
    stop = true;
    SetEvent(ping);
    partner.Join();
    CloseHandle(ping);
    CloseHandle(pong);
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_EventPingPong)->UseRealTime();

void BM_CriticalSectionUncontended(benchmark::State& state) {
    CRITICAL_SECTION section;
    InitializeCriticalSection(&section);
    long counter = 0;
    for (auto _ : state) {
        EnterCriticalSection(&section);
        benchmark::DoNotOptimize(++counter);
        LeaveCriticalSection(&section);
    }
    DeleteCriticalSection(&section);
}
BENCHMARK(BM_CriticalSectionUncontended);

void BM_MutexUncontended(benchmark::State& state) {
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    for (auto _ : state) {
        WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
}
BENCHMARK(BM_MutexUncontended);

// A named mutex is shared with other processes, so each outermost
// acquire/release pair crosses to the file lock; recursive ones stay inside.
void BM_NamedMutexUncontended(benchmark::State& state) {
    const std::string name = "kora-bench-named-" + std::to_string(GetCurrentProcessId());
    HANDLE mutex = CreateMutexA(nullptr, FALSE, name.c_str());
    for (auto _ : state) {
        WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    }
    CloseHandle(mutex);
}
BENCHMARK(BM_NamedMutexUncontended);

void BM_NamedMutexRecursive(benchmark::State& state) {
    const std::string name = "kora-bench-recursive-" + std::to_string(GetCurrentProcessId());
    HANDLE mutex = CreateMutexA(nullptr, TRUE, name.c_str());
    for (auto _ : state) {
        WaitForSingleObject(mutex, INFINITE);
        ReleaseMutex(mutex);
    }
    ReleaseMutex(mutex);
    CloseHandle(mutex);
}
BENCHMARK(BM_NamedMutexRecursive);

}  // namespace

BENCHMARK_MAIN();
