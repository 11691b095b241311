// Idle CPU of a connection's threads: the receive thread polling a quiet port
// every millisecond (a live pty, and a device that went away) and the
// dispatcher waiting for events, as a percentage of one core.
#include <benchmark/benchmark.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

#include "XRalEventListener.h"
#include "XRalThreadInterface.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/handset_pty.h"

namespace {

// Nanoseconds a thread of this process has run (the first field of schedstat).
double ThreadCpuNs(DWORD tid) {
    std::ifstream in("/proc/self/task/" + std::to_string(tid) + "/schedstat");
    // Stays 0 if the file can't be opened, which IdleCpu takes as having no figures for that
    // thread.
    double ns = 0;
    in >> ns;
    return ns;
}

// Builds the receive and dispatcher threads without the API, lets them idle for the window given
// as the argument, and compares the CPU time each has gained with the wall time.
void IdleCpu(benchmark::State& state, bool hangUp) {
    kora::sim::HandsetModel model;
    kora::sim::PtyHandset handset(model, "COM61");
    // The queues are declared before the listener that holds pointers to them, and so outlive it.
    CXRalPacketQueue async(4096), responses(4096), records(4096, CXRalPacketQueue::SlotKind::EventRecord);
    CXRalEventListener listener(&async, &responses, &records);
    CXRalEvents events;
    events.AddListener(&listener);
    DataLogFileHandler log;
    CXRalThreadInterface transport;
    transport.SetEventSink(&events, &listener);
    transport.SetLog(&log);
    transport.Open(61, nullptr, 61, nullptr, nullptr, nullptr, true);
    if (!transport.IsConnected()) {
        state.SkipWithError("the port did not open");
        return;
    }
    // Done only once the port is open: the receive thread must already be running on the port for
    // the device to vanish under it.
    if (hangUp)
        handset.Hangup();
    const DWORD receive = transport.ReceiveThreadId();
    const DWORD dispatcher = events.DispatcherThreadId();
    // Checked before the loop, since a missing figure would otherwise read as a thread that uses
    // no CPU.
    if (ThreadCpuNs(receive) <= 0 || ThreadCpuNs(dispatcher) <= 0) {
        state.SkipWithError("no CPU figures for the threads");
        return;
    }
    const auto window = std::chrono::milliseconds(state.range(0));
    double receiveNs = 0, dispatcherNs = 0, wallNs = 0;
    for (auto _ : state) {
        const double r0 = ThreadCpuNs(receive), d0 = ThreadCpuNs(dispatcher);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(window);
        // Wall time is summed from the clock, not taken as the nominal window, because a sleep may
        // overrun.
        wallNs += std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
        receiveNs += ThreadCpuNs(receive) - r0;
        dispatcherNs += ThreadCpuNs(dispatcher) - d0;
    }
    // The transport stops first because it was given events as its sink; the dispatcher follows
    // when that source is quiet.
    transport.StopThread();
    events.Stop();
    // Both figures are in nanoseconds: 10 ms of CPU over a 1,000 ms window gives 1.0.
    state.counters["receive_cpu_pct"] = 100.0 * receiveNs / wallNs;
    state.counters["dispatcher_cpu_pct"] = 100.0 * dispatcherNs / wallNs;
}

void BM_IdleCpu_QuietPort(benchmark::State& state) {
    IdleCpu(state, false);
}
void BM_IdleCpu_VanishedDevice(benchmark::State& state) {
    IdleCpu(state, true);
}
// One iteration is one window of 1,000 ms, so the run takes about a second and the percentage
// comes from a single sample.
BENCHMARK(BM_IdleCpu_QuietPort)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdleCpu_VanishedDevice)->Arg(1000)->Iterations(1)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
