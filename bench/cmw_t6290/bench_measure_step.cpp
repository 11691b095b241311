// One Measure step of the plug-in of this program's model (built once per
// model) against the tester simulator in process: Configure (the segment into
// the lists) and Collect (the fetches and parses of all nine measurements:
// power, frequency error, EVM, origin offset, flatness, in-band emission,
// emission mask, occupied bandwidth, ACLR). The run in between (arming, the
// list measured, the wait) and Report are left out of the timing.
//
// The simulator answers in the same thread, so the step's time holds its work
// too: the counter "simulator_us" is the part of each timed step spent in the
// simulator's handling of the messages, and "instrument_us" the rest — the
// plug-in, the equipment layer, the VISA stand-in and the in-process link.
#include <benchmark/benchmark.h>

#include <chrono>
#include <memory>
#include <string>

#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "SessionKeys.h"
#include "kora/instrument_endpoints.h"
#include "kora_sim/tester.h"
#include "tester_station.h"

namespace {

using namespace cmw_t6290_test;
namespace sim = kora::sim::tester;
using Clock = std::chrono::steady_clock;

// Hands each message to the model, as the simulator's in-process front end
// does, and adds up the time the model takes while `timing` is set.
class TimedResponder final : public kora::instruments::InstrumentResponder {
  public:
    explicit TimedResponder(std::shared_ptr<sim::TesterModel> model) : m_Model(std::move(model)) {}

    void OnMessage(std::string_view message, kora::instruments::ReplyQueue& replies) override {
        const Clock::time_point begin = Clock::now();
        const sim::Response response = m_Model->Handle(message, 0);
        if (timing)
            spent += Clock::now() - begin;
        if (response.hasReply)
            replies.Push(response.terminated ? response.reply + "\n" : response.reply, response.terminated);
    }
    void OnDeviceClear() override {}

    bool timing = false;
    Clock::duration spent{};

  private:
    std::shared_ptr<sim::TesterModel> m_Model;
};

// The model's simulator under the tester's resource, the sequence control
// with the tester opened and checked, Start (configured) and Measure and Stop
// made and initialised; the first carrier a band-1 FDD carrier of 20 MHz.
struct StepStation : HostStation {
    StepStation()
        : HostStation(std::string("VISA=") + kTesterResource + "|RF_PORT_ID=" + (kCmw ? "RF1C" : "RA1")),
          model(std::make_shared<sim::TesterModel>(kCmw ? sim::CmwProfile() : sim::T6290Profile())),
          responder(std::make_shared<TimedResponder>(model)),
          registration(kora::instruments::RegisterEndpoint(kTesterResource, responder)) {
        model->KeepTranscript(false);
        control = Create(cmw_t6290::kSequenceControlName);
        start = Create(cmw_t6290::kStartName);
        measure = Create(cmw_t6290::kMeasureName);
        stop = Create(cmw_t6290::kStopName);
        control->Initialize();
        control->Configure();
        SetCarrier();
        start->Initialize();
        measure->Initialize();
        stop->Initialize();
        start->Configure();
    }
    ~StepStation() { control->Shutdown(); }

    void SetCarrier() {
        KORA_Algorithm_Vantor_SUB6_Inputs& in = Inputs();
        KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
        first.m_Band = static_cast<KORA_NR_Band_TYPE>(1);
        first.m_DLFrequencyMHz = 2140.0;
        first.m_ULFrequencyMHz = 1950.0;
        first.m_Bandwidth = static_cast<NR5G_Bandwidth>(20000);
        first.m_SubCarrierSpacing = static_cast<NR5G_SCS>(0);
        first.m_DLPower = -60.0;
        first.m_ULRBStart = 0;
        first.m_ULRBNumberOf = 106;
        first.m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(0);
        first.m_ULModulationType = 0;
        first.m_OfdmType = static_cast<NR5G_UL_WAVEFORM>(2);
        in.m_SegmentDurationMs = 10;
        in.m_Bandwidth = first.m_Bandwidth;
        in.m_SubCarrierSpacing = first.m_SubCarrierSpacing;
    }
    // Every measurement switch on, at 20 dBm (above the minimum-power case).
    void AllNineSwitches() {
        KORA_Algorithm_Vantor_SUB6_Inputs& in = Inputs();
        in.m_ULPower = 20.0;
        in.m_MeasULPowerLevelLimitMin = -40.0;
        in.m_MeasULPower = in.m_MeasTxFreqError = in.m_MeasTxEvm = in.m_MeasTxOrigOffset = true;
        in.m_MeasTxSpecFlatness = in.m_MeasTxIbe = in.m_MeasSem = in.m_MeasObw = in.m_MeasAclr = true;
    }
    KORA_Algorithm_Vantor_SUB6_Inputs& Inputs() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Inputs*>(session.GetObjectA(AlgorithmSessionKeys::Inputs_ID));
    }

    std::shared_ptr<sim::TesterModel> model;
    std::shared_ptr<TimedResponder> responder;
    kora::instruments::EndpointRegistration registration;
    KORA_Algorithm* control = nullptr;
    KORA_Algorithm* start = nullptr;
    KORA_Algorithm* measure = nullptr;
    KORA_Algorithm* stop = nullptr;
};

void BM_MeasureStep(benchmark::State& bench) {
    StepStation station;
    bool ok = true;
    Clock::duration total{};
    for (auto _ : bench) {
        bench.PauseTiming();
        station.start->Initialize();
        station.measure->Initialize();
        station.AllNineSwitches();
        station.log.Clear();
        station.responder->timing = true;
        Clock::time_point begin = Clock::now();
        bench.ResumeTiming();

        ok = station.measure->Configure() && ok;

        bench.PauseTiming();
        total += Clock::now() - begin;
        station.responder->timing = false;
        ok = station.stop->Configure() && ok;
        station.control->Execute();
        station.measure->Execute();
        station.control->Collect();
        ok = station.start->Collect() && ok;
        station.responder->timing = true;
        begin = Clock::now();
        bench.ResumeTiming();

        ok = station.measure->Collect() && ok;

        bench.PauseTiming();
        total += Clock::now() - begin;
        station.responder->timing = false;
        bench.ResumeTiming();
    }
    if (!ok)
        bench.SkipWithError("a step failed");
    const auto us = [](Clock::duration d) { return std::chrono::duration<double, std::micro>(d).count(); };
    const double simulator = us(station.responder->spent);
    bench.counters["step_us"] = benchmark::Counter(us(total), benchmark::Counter::kAvgIterations);
    bench.counters["simulator_us"] = benchmark::Counter(simulator, benchmark::Counter::kAvgIterations);
    bench.counters["instrument_us"] = benchmark::Counter(us(total) - simulator, benchmark::Counter::kAvgIterations);
}

BENCHMARK(BM_MeasureStep)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
