// CXRalEvents: how long an event takes from QueueEvent on a producer thread to
// the listener on the dispatcher thread (p50 and p99 over the run).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <vector>

#include "XRalEvents.h"

namespace {

using Clock = std::chrono::steady_clock;

// HandleEvent runs on the dispatcher thread while the benchmark thread waits on delivered. The
// vector has no lock of its own: the counter is what hands each new entry over.
class LatencyListener : public CXRalEvents_Listener {
  public:
    void HandleEvent(std::int32_t size, const void* payload, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t) override {
        // The clock is read before anything else, so copying the payload and storing the sample
        // stay out of the latency.
        const auto now = Clock::now().time_since_epoch().count();
        std::int64_t sent = 0;
        if (size >= static_cast<std::int32_t>(sizeof sent))
            std::memcpy(&sent, payload, sizeof sent);
        latencies.push_back(now - sent);
        // Counted only after the push, with release order: a thread that sees the new count
        // through an acquire load also sees the entry.
        delivered.fetch_add(1, std::memory_order_release);
    }
    std::vector<std::int64_t> latencies;
    std::atomic<std::size_t> delivered{0};
};

void BM_EventQueueLatency(benchmark::State& state) {
    CXRalEvents events;
    LatencyListener listener;
    // Room for 1,048,576 samples up front, so that up to that count no push has to move the
    // vector.
    listener.latencies.reserve(1 << 20);
    events.AddListener(&listener);
    std::uint8_t packet[64] = {};  // a typical diagnostic answer
    std::size_t sent = 0;
    for (auto _ : state) {
        const std::int64_t now = Clock::now().time_since_epoch().count();
        std::memcpy(packet, &now, sizeof now);
        events.QueueEvent(sizeof packet, packet, 0, 0, 0, 0);
        ++sent;
        // Waiting for each delivery before the next send keeps a backlog from building up, so a
        // sample holds one event's hand-over and not the time spent behind others.
        while (listener.delivered.load(std::memory_order_acquire) < sent) {
        }
    }
    events.Stop();
    std::vector<std::int64_t> sorted = listener.latencies;
    std::sort(sorted.begin(), sorted.end());
    // The index is cut to a whole number: with 1,000 samples p99 reads entry 989 (0.99 * 999 =
    // 989.01). Dividing by 1000 gives microseconds when the clock ticks in nanoseconds.
    const auto percentile = [&](double p) {
        return sorted.empty()
                   ? 0.0
                   : static_cast<double>(
                         sorted[static_cast<std::size_t>(p * static_cast<double>(sorted.size() - 1))]) /
                         1000.0;
    };
    state.counters["p50_us"] = percentile(0.50);
    state.counters["p99_us"] = percentile(0.99);
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()));
}
BENCHMARK(BM_EventQueueLatency)->UseRealTime();

}  // namespace
BENCHMARK_MAIN();
