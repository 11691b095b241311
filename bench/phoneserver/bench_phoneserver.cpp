// The phone-server client's hot paths: a call's round trip through the COM
// worker (one and two callers), a diagnostic exchange through the client
// against a direct call of the fake tool's diagnostic interface, and the
// connection-event path from the tool's thread to a library listener
// (256-byte packets). Percentiles are reported as counters in microseconds.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "ComThreadManager.h"
#include "ZonrServer.h"
#include "kora/com_runtime.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/phone_server.h"

namespace {

using Clock = std::chrono::steady_clock;

// Takes its own copy so that sorting leaves the caller's order alone. The index is rounded down
// with no interpolation: for 200 values and p = 0.5 it is 99.5, so element 99 is returned. p must
// lie in 0 to 1, or the index leaves the vector; an empty vector gives 0.
double Percentile(std::vector<double> values, double p) {
    if (values.empty())
        return 0.0;
    std::sort(values.begin(), values.end());
    const auto index = static_cast<std::size_t>(p * static_cast<double>(values.size() - 1));
    return values[index];
}

double MicrosSince(Clock::time_point start) {
    return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

class Nothing : public FunctionDispatcherHelper<Nothing> {
  public:
    // Does next to nothing, so that the round trip measures the handover to the worker and back.
    void Run() { benchmark::DoNotOptimize(++calls); }
    std::atomic<long> calls{0};
};

ComThreadManager* g_Manager = nullptr;
Nothing g_Nothing;

void BM_ExecuteFunctionRoundTrip(benchmark::State& state) {
    // Only the first thread fetches the manager. The others may use the pointer because the
    // benchmark library holds all threads at the start of the loop until each has arrived.
    if (state.thread_index() == 0)
        g_Manager = getServerComThreadManager();
    std::vector<double> times;
    // The reserve avoids regrowth for the first 100,000 samples. Later growth stays out of the
    // percentiles, since the elapsed time is taken before push_back runs.
    times.reserve(100000);
    for (auto _ : state) {
        const auto start = Clock::now();
        g_Manager->executeFunction(&g_Nothing, Nothing::Of(&Nothing::Run), -1);
        times.push_back(MicrosSince(start));
    }
    // Each thread computes percentiles of its own samples; kAvgThreads averages them, where plain
    // counters would be summed over the threads.
    state.counters["p50_us"] = benchmark::Counter(Percentile(times, 0.50), benchmark::Counter::kAvgThreads);
    state.counters["p99_us"] = benchmark::Counter(Percentile(times, 0.99), benchmark::Counter::kAvgThreads);
    // The library also holds the threads at the end of the loop, so no caller is still inside
    // executeFunction when the manager is released.
    if (state.thread_index() == 0)
        releaseServerComThreadManager();
}
// Real time is used because a caller spends the round trip waiting, which its own CPU time would
// leave out.
BENCHMARK(BM_ExecuteFunctionRoundTrip)->Threads(1)->Threads(2)->UseRealTime();

// One fake tool with a simulated handset on COM5 for the exchanges.
struct Bench {
    // The port, its phone and its handset are in place before the tool starts.
    Bench() {
        tool.AddPort(5);
        tool.SetPhone(5, kora::sim::phoneserver::FakePhone{});
        tool.AttachHandset(5, handset);
        tool.Start();
    }
    // Declared before the tool, so it exists when the constructor body attaches it.
    std::shared_ptr<kora::sim::HandsetModel> handset = std::make_shared<kora::sim::HandsetModel>();
    kora::sim::phoneserver::FakePhoneServer tool;
};

// A loopback request: the handset echoes it.
const std::uint8_t kLoopback[16] = {0x7B, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15};

// Walks from the server object to the port list, the port on COM5 and its diagnostic interface,
// then times count exchanges on the calling thread. Setup and teardown stay out of the samples, so
// the median covers SendSync alone.
double DirectExchangeMedian(Bench& bench, int count) {
    kora::com::CoInitializeEx(nullptr, kora::com::COINIT_MULTITHREADED);
    kora::com::IUnknown* unknown = nullptr;
    kora::com::CoCreateInstance(zonr_tool::CLSID_MorvelServer, nullptr, kora::com::CLSCTX_LOCAL_SERVER,
                                kora::com::IID_IUnknown, reinterpret_cast<void**>(&unknown));
    MorvelServerLib::IMorvelServer* server = nullptr;
    unknown->QueryInterface(MorvelServerLib::IMorvelServer::kIID, reinterpret_cast<void**>(&server));
    MorvelSerialPortLib::IMorvelPortList* list = nullptr;
    server->GetPortList(&list);
    MorvelSerialPortLib::IMorvelPort* port = nullptr;
    list->GetPort(5, &port);
    MorvelSerialPortLib::IMorvelDiagnostic* diagnostic = nullptr;
    port->QueryInterface(MorvelSerialPortLib::IMorvelDiagnostic::kIID, reinterpret_cast<void**>(&diagnostic));
    std::vector<double> times;
    std::uint8_t response[64];
    for (int i = 0; i < count; ++i) {
        // The length is passed by address, so it is set back to the full buffer size before each
        // call.
        std::uint16_t length = sizeof response;
        const auto start = Clock::now();
        diagnostic->SendSync(sizeof kLoopback, kLoopback, 1, 0, 2000, &length, response);
        times.push_back(MicrosSince(start));
    }
    // Every interface obtained above holds its own reference, and all are released before COM is
    // uninitialised on this thread.
    diagnostic->Release();
    port->Release();
    list->Release();
    server->Release();
    unknown->Release();
    (void)bench;
    kora::com::CoUninitialize();
    return Percentile(times, 0.5);
}

void BM_SendSyncDirectToTheTool(benchmark::State& state) {
    Bench bench;
    // The p50 counter comes from these 200 exchanges. An iteration below also includes the COM
    // setup and teardown around its single exchange, so the reported iteration time is not
    // comparable with the counter.
    const double median = DirectExchangeMedian(bench, 200);
    for (auto _ : state)
        benchmark::DoNotOptimize(DirectExchangeMedian(bench, 1));
    state.counters["p50_us"] = median;
}
BENCHMARK(BM_SendSyncDirectToTheTool)->UseRealTime();

void BM_SendSyncThroughTheClient(benchmark::State& state) {
    Bench bench;
    // The direct figure is taken on the same tool before the client connects, as the base for the
    // ratio.
    const double direct = DirectExchangeMedian(bench, 500);
    ZonrServer server("XRAL");
    server.connect("COM5");
    std::vector<double> times;
    std::uint8_t response[64];
    for (auto _ : state) {
        std::uint16_t length = sizeof response;
        const auto start = Clock::now();
        server.sendSync(sizeof kLoopback, kLoopback, &length, response, 2000);
        times.push_back(MicrosSince(start));
    }
    const double median = Percentile(times, 0.5);
    state.counters["p50_us"] = median;
    state.counters["p99_us"] = Percentile(times, 0.99);
    state.counters["direct_p50_us"] = direct;
    // A direct median of 20 and a client median of 30 microseconds give 1.5; a zero base gives 0
    // instead of a division by zero.
    state.counters["ratio_to_direct"] = direct > 0 ? median / direct : 0;
}
BENCHMARK(BM_SendSyncThroughTheClient)->UseRealTime();

// Stamps each packet with its firing time and keeps the latencies.
class LatencyListener : public CXRalEvents_Listener {
  public:
    void HandleEvent(std::int32_t size, const void* payload, std::int32_t, std::int32_t, std::int32_t,
                     std::int32_t) override {
        // A packet too short to hold a stamp is dropped without being counted, so a loop waiting
        // on the count would not advance for it.
        if (size < static_cast<std::int32_t>(sizeof(std::int64_t)))
            return;
        std::int64_t sent = 0;
        // Copied bytewise because the payload need not be aligned for a 64-bit read.
        std::memcpy(&sent, payload, sizeof sent);
        const std::int64_t now = Clock::now().time_since_epoch().count();
        std::lock_guard<std::mutex> hold(lock);
        // Dividing by 1000 yields microseconds where the clock ticks in nanoseconds: 1500 ticks
        // become 1.5.
        latencies.push_back(static_cast<double>(now - sent) / 1000.0);
        // Raised after the latency is stored, so a thread that sees the count reach its target
        // knows the sample is in the vector.
        ++count;
    }
    std::mutex lock;
    std::vector<double> latencies;
    std::atomic<long> count{0};
};

void BM_ConnectionEventsToTheListener(benchmark::State& state) {
    Bench bench;
    ZonrServer server("XRAL");
    server.connect("COM5");
    LatencyListener listener;
    server.addEventListener(&listener, nullptr);
    // Events fired before the tool has a sink would not be counted, and the wait for the target
    // below would never end.
    while (bench.tool.ConnectionEventSinks() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    const long batch = 1000;
    std::vector<std::uint8_t> packet(256, 0x10);
    double seconds = 0;
    long delivered = 0;
    for (auto _ : state) {
        // The target is relative to the current count: 3000 events already seen give 4000. This
        // works because each iteration drains its batch before the next begins.
        const long target = listener.count.load() + batch;
        const auto start = Clock::now();
        for (long i = 0; i < batch; ++i) {
            const std::int64_t now = Clock::now().time_since_epoch().count();
            std::memcpy(packet.data(), &now, sizeof now);
            bench.tool.FireConnectionEvent(5, packet);
        }
        // Waiting inside the timed span makes the rate cover delivery to the listener and not just
        // the firing.
        while (listener.count.load() < target)
            std::this_thread::yield();
        seconds += std::chrono::duration<double>(Clock::now() - start).count();
        delivered += batch;
    }
    // The listener is declared after the server and so destroyed before it; it has to be removed
    // while it still exists.
    server.removeEventListener(&listener);
    state.counters["events_per_s"] = seconds > 0 ? static_cast<double>(delivered) / seconds : 0;
}
BENCHMARK(BM_ConnectionEventsToTheListener)->UseRealTime()->Unit(benchmark::kMillisecond);

// One event at a time: from the tool's firing to the listener.
void BM_ConnectionEventLatency(benchmark::State& state) {
    Bench bench;
    ZonrServer server("XRAL");
    server.connect("COM5");
    LatencyListener listener;
    server.addEventListener(&listener, nullptr);
    while (bench.tool.ConnectionEventSinks() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::vector<std::uint8_t> packet(256, 0x10);
    for (auto _ : state) {
        // Waiting for each event before firing the next keeps queueing behind earlier packets out
        // of the latency.
        const long target = listener.count.load() + 1;
        const std::int64_t now = Clock::now().time_since_epoch().count();
        std::memcpy(packet.data(), &now, sizeof now);
        bench.tool.FireConnectionEvent(5, packet);
        while (listener.count.load() < target)
            std::this_thread::yield();
    }
    server.removeEventListener(&listener);
    // The count rises while the handler still holds this lock, so taking it waits for the last
    // handler to finish with the vector.
    std::lock_guard<std::mutex> hold(listener.lock);
    state.counters["p50_us"] = Percentile(listener.latencies, 0.50);
    state.counters["p99_us"] = Percentile(listener.latencies, 0.99);
}
BENCHMARK(BM_ConnectionEventLatency)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
