// One Measure step of the plug-in of this program's model (built once per
// model) against the tester simulator in process: Configure (the segment into
// the lists) and Collect (the fetches and parses of all nine measurements:
// power, frequency error, EVM, origin offset, flatness, in-band emission,
// emission mask, occupied bandwidth, ACLR). The run in between (arming, the
// list measured, the wait) and Report are left out of the timing. The figure
// includes the simulator's own work on each exchange, since it answers in
// the same thread.
#include <benchmark/benchmark.h>

#include "list_station.h"

namespace {

using namespace cmw_t6290_test;

void AllNineSwitches(KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    in.m_ULPower = 20.0;
    in.m_MeasULPowerLevelLimitMin = -40.0;
    in.m_MeasULPower = in.m_MeasTxFreqError = in.m_MeasTxEvm = in.m_MeasTxOrigOffset = true;
    in.m_MeasTxSpecFlatness = in.m_MeasTxIbe = in.m_MeasSem = in.m_MeasObw = in.m_MeasAclr = true;
}

void BM_MeasureStep(benchmark::State& bench) {
    ListStation station;
    station.tester.Model().KeepTranscript(false);
    KORA_Algorithm* stop = station.Create(cmw_t6290::kStopName);
    stop->Initialize();
    station.SetCarrier();
    station.start->Configure();
    bool ok = true;
    for (auto _ : bench) {
        bench.PauseTiming();
        station.start->Initialize();
        station.measure->Initialize();
        AllNineSwitches(station.Inputs());
        bench.ResumeTiming();

        ok = station.measure->Configure() && ok;

        bench.PauseTiming();
        ok = stop->Configure() && ok;
        station.control->Execute();
        station.measure->Execute();
        station.control->Collect();
        ok = station.start->Collect() && ok;
        station.Clear();
        bench.ResumeTiming();

        ok = station.measure->Collect() && ok;
    }
    if (!ok)
        bench.SkipWithError("a step failed");
}

BENCHMARK(BM_MeasureStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
