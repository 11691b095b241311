// The handset library in library mode 2 against the simulated service bus
// on loopback, the simulator answering from memory (raw requests echoed).
//
// BM_Mode2SendSyncRatio: a synchronous request through Diag_FTM::SendSync of
// a started mode-2 connection object (transport object, service object, the
// port's diag object and its bus lock, the generated client), timed in turn
// with the bare generated DiagServiceClient::sendRawRequest over its own
// connection to the same simulator and channel; counter "ratio" is mode 2's
// time over the bare call's (goal: at most 1.2).
//
// BM_DelayedResponseLatency: a delayed (0x80) request through SendSync:
// asynchronous send, the bus's onAsyncResponse, pump 0's getResponseAsync,
// the port's event queue and its dispatcher, the response queue polled every
// millisecond; counters p50_us and p99_us over the iterations (the floor is
// the 1-ms polling).
//
// BM_DataQueueDelivery: batches of 1,000 log packets of 256 bytes queued on
// the bus for a subscribed log code, until all reached the library's packet
// listener (onDataQueueUpdated, pump 1's getDataQueueItems, the callback,
// the event queue); items_per_second is the delivery rate.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "DiagService.h"
#include "Diag_FTM_WENK.h"
#include "ServiceBusProtocol.h"
#include "Wenk_Intf.h"
#include "Wenk_Logger.h"
#include "Wenk_Service.h"
#include "Wenk_Settings.h"
#include "kora_sim/servicebus_sim.h"

namespace {

constexpr std::uint16_t kPort = 3;
constexpr std::int64_t kDevice = 7;

// The simulator with one device listed as "diag (COM3)" and a started
// mode-2 connection object of its port.
class Mode2Bench {
  public:
    Mode2Bench() {
        CLogger::Instance().ResetForTesting();
        CLogger::Instance().SetEnabled(false);
        m_Sim.SetDevices({kora::sim::ServiceBusSim::MakeDevice(kDevice, "phone", 9, "diag (COM3)")});
        m_Sim.Start();
        Wenk::ConnectionSettings settings;
        settings.registrationPort = m_Sim.RegistrationPort();
        Wenk::SetConnectionSettingsForTesting(settings);
        m_Diag = std::make_unique<Diag_FTM_WENK_V2>(kPort);
        m_Started = m_Diag->StartDiagService();
        m_Diag->SetLogFlags(0);
    }
    ~Mode2Bench() {
        m_Diag.reset();
        Wenk::ReleaseService();
        m_Sim.Stop();
        Wenk::ClearConnectionSettingsForTesting();
    }

    bool started() const { return m_Started; }
    Diag_FTM_WENK_V2& diag() { return *m_Diag; }
    kora::sim::ServiceBusSim& sim() { return m_Sim; }

  private:
    kora::sim::ServiceBusSim m_Sim;
    std::unique_ptr<Diag_FTM_WENK_V2> m_Diag;
    bool m_Started = false;
};

void BM_Mode2SendSyncRatio(benchmark::State& state) {
    Mode2Bench bench;
    if (!bench.started()) {
        state.SkipWithError("the port did not start");
        return;
    }
    using apache::thrift::transport::TBufferedTransport;
    using apache::thrift::transport::TSocket;
    auto socket = std::make_shared<TSocket>("127.0.0.1", bench.sim().ApplicationPort());
    auto transport = std::make_shared<TBufferedTransport>(socket, 512, 512);
    transport->open();
    Rvo::DiagServiceClient bare(std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(
        ServiceBus::MakeBinaryProtocol(transport), "Diag Service#7"));
    Rvo::DiagReturns returns;
    returns.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);

    const std::string request = "\x7B" + std::string(static_cast<std::size_t>(state.range(0)) - 1, '\x4B');
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(request.data());
    std::vector<std::uint8_t> response(Diag_FTM::kResponseRoom);
    Rvo::DiagPacket packet;
    std::chrono::nanoseconds mode2{0};
    std::chrono::nanoseconds direct{0};
    std::int64_t done = 0;
    for (auto _ : state) {
        std::uint16_t length = 0;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = bench.diag().SendSync(static_cast<std::uint16_t>(request.size()), bytes, length,
                                              response.data(), 0x7B, 5000, 0);
        const auto middle = std::chrono::steady_clock::now();
        bare.sendRawRequest(packet, request, returns, 5000);
        const auto end = std::chrono::steady_clock::now();
        if (!ok || length != request.size() || packet.binaryPayload != request) {
            state.SkipWithError("a reply does not carry the request");
            break;
        }
        mode2 += middle - start;
        direct += end - middle;
        if (++done % 4096 == 0)
            bench.sim().ClearTranscript();
    }
    transport->close();
    const auto iterations = static_cast<double>(std::max<std::int64_t>(done, 1));
    state.counters["mode2_us"] = static_cast<double>(mode2.count()) / iterations / 1000.0;
    state.counters["bare_us"] = static_cast<double>(direct.count()) / iterations / 1000.0;
    state.counters["ratio"] = direct.count() > 0 ? static_cast<double>(mode2.count()) / static_cast<double>(direct.count()) : 0.0;
}
BENCHMARK(BM_Mode2SendSyncRatio)->Arg(16)->Arg(256)->Arg(4096)->UseRealTime();

void BM_DelayedResponseLatency(benchmark::State& state) {
    Mode2Bench bench;
    if (!bench.started()) {
        state.SkipWithError("the port did not start");
        return;
    }
    const std::uint8_t request[] = {0x80, 0x0B, 0x01, 0x00};
    std::vector<std::uint8_t> response(Diag_FTM::kResponseRoom);
    std::vector<double> latencies;
    for (auto _ : state) {
        std::uint16_t length = 0;
        const auto start = std::chrono::steady_clock::now();
        const bool ok = bench.diag().SendSync(sizeof request, request, length, response.data(), 0x80, 5000, 0);
        const auto end = std::chrono::steady_clock::now();
        if (!ok || length != sizeof request) {
            state.SkipWithError("no delayed answer");
            break;
        }
        latencies.push_back(std::chrono::duration<double, std::micro>(end - start).count());
        if (latencies.size() % 4096 == 0)
            bench.sim().ClearTranscript();
    }
    if (latencies.empty())
        return;
    std::sort(latencies.begin(), latencies.end());
    const auto at = [&](double q) {
        return latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * static_cast<double>(latencies.size())))];
    };
    state.counters["p50_us"] = at(0.50);
    state.counters["p99_us"] = at(0.99);
    // Requests whose answer missed the first poll (one poll period late or more).
    const auto late = std::count_if(latencies.begin(), latencies.end(), [](double us) { return us > 1900.0; });
    state.counters["late_pct"] = 100.0 * static_cast<double>(late) / static_cast<double>(latencies.size());
}
// A fixed count: at ~1.2 ms a request the default time gives a p99 of a handful of samples.
BENCHMARK(BM_DelayedResponseLatency)->UseRealTime()->Iterations(5000);

void BM_DataQueueDelivery(benchmark::State& state) {
    Mode2Bench bench;
    if (!bench.started()) {
        state.SkipWithError("the port did not start");
        return;
    }
    // Log code 0x1375 subscribed (one data queue of the port).
    const std::uint16_t codes[] = {0x1375};
    Wenk::CService* service = Wenk::GetService();
    if (service->SetLogCodes(kPort, 0, 0, 0, 1, codes, 0) != 1) {
        state.SkipWithError("the log code was not subscribed");
        return;
    }
    bench.diag().GetPacketListener().SetPhoneLoggingState(1);
    CXRalPacketQueue& received = bench.diag().GetAsyncPacketQueue();
    std::string packet(256, '\0');
    packet[0] = 0x10;
    packet[6] = 0x75;
    packet[7] = 0x13;
    const int batch = static_cast<int>(state.range(0));
    for (auto _ : state) {
        for (int i = 0; i < batch; ++i)
            bench.sim().InjectPacket(kDevice, packet);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (received.GetCount() < batch && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        if (received.GetCount() < batch) {
            state.SkipWithError("packets were lost");
            break;
        }
        state.PauseTiming();
        received.Flush();
        bench.sim().ClearTranscript();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(static_cast<std::int64_t>(state.iterations()) * batch);
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * batch * 256);
}
BENCHMARK(BM_DataQueueDelivery)->Arg(1000)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
