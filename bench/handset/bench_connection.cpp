// Round trips of a connection against the handset simulator over a
// pseudo-terminal: XRAL_IsPhoneConnected (a loopback and a version request),
// one loopback exchange alone, and the 1-ms pace that bounds both from below
// (the receive thread reads the port every millisecond, and the synchronous
// send sleeps 1 ms after taking each packet from the response queue; the
// dispatcher waits on its queue and adds no polling). p50 and p99 in ms.
//
// Argument: the simulated line's baud rate (0: no line time).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <thread>
#include <vector>

#include "Diag_FTM.h"
#include "XRAL_Api.h"
#include "XRal_ResourceManager.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/handset_pty.h"

namespace {

using Clock = std::chrono::steady_clock;

class Latencies {
  public:
    Latencies() { m_Ms.reserve(1 << 16); }
    void Add(Clock::duration elapsed) {
        m_Ms.push_back(std::chrono::duration<double, std::milli>(elapsed).count());
    }
    void Report(benchmark::State& state) {
        std::sort(m_Ms.begin(), m_Ms.end());
        const auto percentile = [&](double p) {
            return m_Ms.empty() ? 0.0
                                : m_Ms[static_cast<std::size_t>(p * static_cast<double>(m_Ms.size() - 1))];
        };
        state.counters["p50_ms"] = percentile(0.50);
        state.counters["p99_ms"] = percentile(0.99);
    }

  private:
    std::vector<double> m_Ms;
};

// A simulator on a pty and a connection to it made through the API.
class Connection {
  public:
    explicit Connection(std::uint32_t baud) : m_Handset(m_Model, "COM91") {
        m_Handset.Wire().SetBaudRate(baud);
        m_Handle = XRAL_ConnectServerWithWait(91, 3000);
    }
    ~Connection() {
        XRAL_DisconnectServer(m_Handle);
        XRal_ResourceManager::ReleaseAllContexts();
    }
    XRAL_HANDLE Handle() const { return m_Handle; }

  private:
    kora::sim::HandsetModel m_Model;
    kora::sim::PtyHandset m_Handset;
    XRAL_HANDLE m_Handle = nullptr;
};

void BM_IsPhoneConnected(benchmark::State& state) {
    Connection connection(static_cast<std::uint32_t>(state.range(0)));
    if (connection.Handle() == nullptr) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    Latencies latencies;
    for (auto _ : state) {
        const auto start = Clock::now();
        if (XRAL_IsPhoneConnected(connection.Handle()) != 1) {
            state.SkipWithError("the phone did not answer");
            break;
        }
        latencies.Add(Clock::now() - start);
    }
    latencies.Report(state);
}
BENCHMARK(BM_IsPhoneConnected)->Arg(0)->Arg(115200)->UseRealTime()->Unit(benchmark::kMillisecond);

void BM_LoopbackExchange(benchmark::State& state) {
    Connection connection(static_cast<std::uint32_t>(state.range(0)));
    Diag_FTM* object = XRal_GetDiag_FTM(connection.Handle(), 1);
    if (object == nullptr) {
        state.SkipWithError("no connection to the simulator");
        return;
    }
    const std::uint8_t request[] = {0x7B, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9};
    std::vector<std::uint8_t> response(Diag_FTM::kResponseRoom);
    Latencies latencies;
    for (auto _ : state) {
        std::uint16_t size = 0;
        const auto start = Clock::now();
        if (!object->SendSync(sizeof request, request, size, response.data(), 0x7B, 1000, 0)) {
            state.SkipWithError("the loopback was not answered");
            break;
        }
        latencies.Add(Clock::now() - start);
    }
    latencies.Report(state);
}
BENCHMARK(BM_LoopbackExchange)->Arg(0)->UseRealTime()->Unit(benchmark::kMillisecond);

// The pace itself: how long a 1-ms sleep takes on this machine.
void BM_PollingPace(benchmark::State& state) {
    Latencies latencies;
    for (auto _ : state) {
        const auto start = Clock::now();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        latencies.Add(Clock::now() - start);
    }
    latencies.Report(state);
}
BENCHMARK(BM_PollingPace)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
