// Measure Configure of the CMW plug-in against the tester simulator in
// process: a list of 2000 segments on two ports (analyzer RF3C, generator
// RF1C), each at new DL and UL frequencies, so that every segment adds a
// path-loss point per port and the point scan grows with the list. Reported
// per segment for the first and the last hundred segments, and the writing of
// the tables from all the points.
#include <benchmark/benchmark.h>

#include <memory>

#include "list_station.h"

namespace {

using namespace cmw_t6290_test;

constexpr int kSegments = 2000;
constexpr int kTimed = 100;

std::unique_ptr<ListStation> MakeStation() {
    auto station = std::make_unique<ListStation>();
    station->Put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "1:RF3C:RF1C");
    station->tester.Model().KeepTranscript(false);
    KORA_Algorithm_Vantor_SUB6_Inputs& in = station->Inputs();
    in.m_MeasTxEvm = true;
    in.m_MeasAclr = true;
    return station;
}

// Segment k at its own frequencies.
void Configure(ListStation& station, int k) {
    KORA_SUB6_CC_Data& first = station.Inputs().m_CarrierData[0];
    first.m_DLFrequencyMHz = 2110.0 + 0.02 * k;
    first.m_ULFrequencyMHz = 1920.0 + 0.02 * k;
    benchmark::DoNotOptimize(station.measure->Configure());
}

void Segments(benchmark::State& state, int untimed) {
    for (auto _ : state) {
        state.PauseTiming();
        auto station = MakeStation();
        for (int k = 0; k < untimed; ++k)
            Configure(*station, k);
        station->log.Clear();
        state.ResumeTiming();
        for (int k = untimed; k < untimed + kTimed; ++k)
            Configure(*station, k);
        state.PauseTiming();
        station.reset();
        state.ResumeTiming();
    }
    state.counters["per_segment"] = benchmark::Counter(
        kTimed, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_MeasureConfigure_First100(benchmark::State& state) {
    Segments(state, 0);
}
void BM_MeasureConfigure_Last100Of2000(benchmark::State& state) {
    Segments(state, kSegments - kTimed);
}

// The tables of 2000 generator and 2000 analyzer points on the two ports
// (each table holds what one command takes; the rest is logged).
void BM_PathLoss_Table_Create(benchmark::State& state) {
    auto station = MakeStation();
    for (int k = 0; k < kSegments; ++k)
        Configure(*station, k);
    cmw_t6290::AlgorithmState& s = station->State();
    for (auto _ : state) {
        s.PathLoss_Table_Create(station->log.helper, &station->device);
        state.PauseTiming();
        station->log.Clear();
        state.ResumeTiming();
    }
}

BENCHMARK(BM_MeasureConfigure_First100)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_MeasureConfigure_Last100Of2000)->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PathLoss_Table_Create)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
