// The cost of one Measure step of a sequence-mode test as kora-run drives it:
// before each of the nine phases each of the step's two objects (handset and
// instrument) gets ClearData and its completed attribute delivery. The set-up
// is kora-run's: in-memory log services, a result logger that keeps no calls,
// a device group with the path-loss manager (keeping no calls either), and one
// test of sequence control, Start, one Measure and Stop, each step with a
// handset and an instrument object. The handset's Measure Report fills its record 0 as the handset's
// collect step would (receive levels and estimated sensitivity of two chains)
// and calls Report_Mobile; the instrument's fills its record 0 as a tester's
// collect step would (reliable, passing values) and calls Report_Equipment
// with the uplink-power, EVM, frequency-error, origin-offset, flatness,
// in-band-emission, OBW, emission-mask and ACLR reports enabled.
//
// Figures: ns per AddAttribute of a base attribute, of an NR attribute (the
// average over the step's own NR list) and of a name no layer knows; ns per
// completed delivery; ns per Measure step (the whole of it), with the result
// logger and without one (SetXML_Logger(nullptr) on both objects: the
// difference is the logger's share); the step's 18 deliveries alone; both
// report entries alone, with and without the logger; Report_Equipment and
// Report_Mobile alone with the logger.
//
// The result logger's tree and the log services' lines grow with every
// report, as they do over a run; both are renewed every kRenewEvery
// iterations with the timer stopped, so memory stays bounded.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Core_DLL.h"
#include "KORA_PathLossManager.h"
#include "kora/runner/Delivery.h"

namespace {

using kora::runner::Attribute;
using kora::runner::StepKind;
using kora::runner::StepSpec;
using kora::runner::TestSpec;

std::vector<Attribute> List(const std::vector<std::pair<const char*, const char*>>& pairs) {
    std::vector<Attribute> out;
    for (const auto& [name, value] : pairs) {
        out.push_back(Attribute{name, value, 0});
    }
    return out;
}

// The test-level base attributes of a typical test.
const std::vector<std::pair<const char*, const char*>> kBase = {
    {"BASE_COMMON_TRIGGER_TYPE", "Tx"},
    {"TX_SELF_TEST_MODE", "OFF"},
    {"RX_SELF_TEST_MODE", "OFF"},
    {"FTM_COMMAND_TIMING_PROFILE", "FALSE"},
    {"BASE_EQUIP_SEQ_TIMEOUT_MS", "25000"},
    {"BASE_EQUIP_STARTUP_RESET_INHIBIT", "TRUE"},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_AUTO", "TRUE"},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_START_MS", "5000"},
    {"BASE_MOBILE_FTM_SEQ_TIMEOUT_STOP_MS", "1000"},
    {"BASE_MOBILE_MSGS_F3", "FALSE"},
};

// A typical Measure step: one carrier, power, modulation, ACLR, SEM and OBW.
const std::vector<std::pair<const char*, const char*>> kMeasure = {
    {"NR_BAND", "n78"},
    {"NR_CH_BANDWIDTH", "100"},
    {"NR_SUB_CARRIER_SPACING", "30"},
    {"NR_OPT_CHANNEL", "MID"},
    {"NR_UL_POWER", "23"},
    {"NR_DL_POWER", "-60"},
    {"NR_RB_ALLOCATION", "OUTER_FULL"},
    {"NR_OFDM_TYPE", "CP"},
    {"NR_UL_MODULATION_TYPE", "QPSK"},
    {"NR_TX_WAVEFORM_TYPE", "PUSCH"},
    {"NR_SEGMENT_DURATION_MS", "20"},
    {"NR_TX_DUTY_CYCLE", "100"},
    {"NR_NS_VALUE", "NS_01"},
    {"NR_PATH_LABEL", "5GNR_SUB6"},
    {"NR_PATH_NUM_FL", "4"},
    {"NR_PATH_NUM_RL", "5"},
    {"NR_MEAS_UL_POWER", "TRUE"},
    {"NR_MEAS_UL_POWER_LEVEL_LIMIT_MAX", "25"},
    {"NR_MEAS_UL_POWER_LEVEL_LIMIT_MIN", "-40"},
    {"NR_MEAS_UL_POWER_LOWER_DELTA", "3"},
    {"NR_MEAS_UL_POWER_UPPER_DELTA", "3"},
    {"NR_MEAS_TX_EVM", "TRUE"},
    {"NR_MEAS_TX_EVM_UPPER_LIMIT", "17.5"},
    {"NR_MEAS_TX_FREQERROR", "TRUE"},
    {"NR_MEAS_TX_FREQERROR_LOWER_LIMIT", "-0.1"},
    {"NR_MEAS_TX_FREQERROR_UPPER_LIMIT", "0.1"},
    {"NR_MEAS_TX_ORIGOFFSET", "TRUE"},
    {"NR_MEAS_TX_SPECFLATNESS", "TRUE"},
    {"NR_MEAS_TX_SPECFLATNESS_R1_UPPER_LIMIT", "4"},
    {"NR_MEAS_TX_SPECFLATNESS_R2_UPPER_LIMIT", "8"},
    {"NR_MEAS_TX_IBE", "TRUE"},
    {"NR_MEAS_ACLR", "TRUE"},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_NEG2_LOWER_LIMIT", "36"},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_NEG1_LOWER_LIMIT", "33"},
    {"NR_MEAS_TX_ACLR_NR_OFFSET_NEG_LOWER_LIMIT", "30"},
    {"NR_MEAS_TX_ACLR_NR_OFFSET_POS_LOWER_LIMIT", "30"},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_POS1_LOWER_LIMIT", "33"},
    {"NR_MEAS_TX_ACLR_UTRA_OFFSET_POS2_LOWER_LIMIT", "36"},
    {"NR_MEAS_SEM", "TRUE"},
    {"NR_MEAS_OBW", "TRUE"},
    {"NR_TUNE_RX_CHAIN_LIST", "0,1"},
    {"NR_SELECTED_RX_CHAIN_LIST", "0,1"},
    {"NR_MEAS_RX_LEVEL", "TRUE"},
    {"NR_MEAS_EST_SEN", "TRUE"},
};

// The handset side of the step: what the handset plug-in's Measure leaves in
// record 0 (receive levels within 3 dB of the -60 dBm downlink, sensitivities
// below the limit) before its Report calls the library's entry.
class Handset : public KORA_Algorithm_Vantor_RFDAX_SUB6_Measure {
  public:
    explicit Handset(void* session) : KORA_Algorithm_Vantor_RFDAX_SUB6_Measure(session) {}

    bool Report() override {
        KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& mob = m_OutputsMobile[0];
        for (int c = 0; c < 2; ++c) {
            mob.m_RxLevel[c] = -60.5 + c;
            mob.m_LnaGainState[c] = 2;
            mob.m_RxResults.m_EstSensitivity[c] = -96.0 + c;
            mob.m_RxResults.m_CarrierToNoise[c] = 12.0;
            mob.m_RxResults.m_PeakFrequency[c] = 50.0;
        }
        return Report_Mobile();
    }
};

// The instrument side of the step: what a tester plug-in's Measure leaves in
// record 0 before its Report calls the library's entry.
class Instrument : public KORA_Algorithm_Vantor_RFDAX_SUB6_Measure {
  public:
    explicit Instrument(void* session) : KORA_Algorithm_Vantor_RFDAX_SUB6_Measure(session) {}

    bool Report() override {
        KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& eq = m_OutputsEquipment[0];
        eq.m_PowerMeasCount = 10;
        eq.m_PowerReliability = 1;
        eq.m_PowerAvg = 21.6;
        eq.m_PowerMin = 20.9;
        eq.m_PowerMax = 22.4;
        eq.m_TxQualityMeasCount = 10;
        eq.m_TxQualityReliability = 1;
        eq.m_EvmData = 2.1;
        eq.m_EvmDataMax = 2.6;
        eq.m_EvmDmrs = 1.9;
        eq.m_EvmDmrsMax = 2.3;
        eq.m_FreqErrorAvg = 0.01;
        eq.m_FreqErrorWorst = 0.03;
        eq.m_OriginOffset = -40.0;
        eq.m_FlatnessR1 = 2.5;
        eq.m_FlatnessR12 = 3.0;
        eq.m_FlatnessR21 = 2.0;
        eq.m_FlatnessR2 = 4.0;
        eq.m_IbeWorstMargin = 4.0;
        eq.m_IbeWorstRB = 12;
        eq.m_ObwMeasCount = 10;
        eq.m_ObwReliability = 1;
        eq.m_Obw = 95.2;
        eq.m_SemMeasCount = 10;
        eq.m_SemReliability = 1;
        eq.m_SemWorstMargin = 3.0;
        eq.m_SemWorstArea = 2;
        for (KORA_SUB6_SEM_Area& area : eq.m_SemAreas) {
            area = {-40.0, 0.0};
        }
        eq.m_AclrMeasCount = 10;
        eq.m_AclrReliability = 1;
        eq.m_AclrWorstMargin = 4.5;
        eq.m_AclrWorstOffset = 3;
        for (int i = 0; i < 6; ++i) {
            eq.m_Aclr[i] = 45.0 - i * 0.5;
            eq.m_AclrWorst[i] = 44.0 - i * 0.5;
        }
        Report_Equipment();
        return true;
    }
};

constexpr std::int64_t kRenewEvery = 256;

StepSpec Step(StepKind kind, const std::vector<std::pair<const char*, const char*>>& attributes = {}) {
    StepSpec step;
    step.kind = kind;
    step.algorithm = kora::runner::AlgorithmName(kind);
    step.attributes = List(attributes);
    return step;
}

// One session as kora-run sets it up, with the objects of one test.
struct Rig {
    Rig() {
        results->SetCallRecording(false);
        session.SetLogServices(logs);
        session.SetXML_Logger(results.get());
        KORA_PathLossManager* pathLoss = KORA_PathLossManager::ForSession(&session);
        pathLoss->SetCallRecording(false);
        group.AddResource(KORA_PathLossManager::RESOURCE_NAME, pathLoss);
        for (KORA_Device* device : {&handset, &tester}) {
            group.AddDevice(device);
        }
        test.base = List(kBase);
        test.steps = {Step(StepKind::SequenceControl, {{"ACTIVATE_SEQUENCE_MODE", "TRUE"}}),
                      Step(StepKind::Start, {{"NR_BAND", "n78"}}), Step(StepKind::Measure, kMeasure),
                      Step(StepKind::Stop, {{"NR_ACTION_RF_GEN_OFF", "TRUE"}})};
        // Created as kora-run creates them: step by step, handset first.
        for (KORA_Device* device : {&handset, &tester}) {
            Bind(control.emplace_back(
                     std::make_unique<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl>(&session)),
                 *device, 0);
        }
        for (KORA_Device* device : {&handset, &tester}) {
            Bind(start.emplace_back(std::make_unique<KORA_Algorithm_Vantor_RFDAX_SUB6_Start>(&session)),
                 *device, 0);
        }
        Bind(measure.emplace_back(std::make_unique<Handset>(&session)), handset, 1);
        Bind(measure.emplace_back(std::make_unique<Instrument>(&session)), tester, 1);
        for (KORA_Device* device : {&handset, &tester}) {
            Bind(stop.emplace_back(std::make_unique<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop>(&session)),
                 *device, 0);
        }
        delivery = kora::runner::CompletedDelivery(test, 2);
    }

    template <class A>
    void Bind(std::unique_ptr<A>& algorithm, KORA_Device& device, unsigned segment) {
        algorithm->SetDevice(&device);
        algorithm->SetDeviceGroup(&group);
        algorithm->SetLogServicesHelper(KORA_LogServicesHelper(logs));
        algorithm->SetXML_Logger(results.get());
        algorithm->SetAlgorithmSegmentID(segment);
        bound.push_back(algorithm.get());
    }

    // A fresh result logger (kora-run's: no calls kept) for every object that
    // reports to one, and no log lines; the timer stopped.
    void Renew(benchmark::State& state) {
        state.PauseTiming();
        Fresh();
        state.ResumeTiming();
    }
    void Fresh() {
        auto fresh = std::make_unique<KORA_XML_Logger>();
        fresh->SetCallRecording(false);
        for (KORA_Algorithm* algorithm : bound) {
            if (algorithm->GetXML_Logger() != nullptr) {
                algorithm->SetXML_Logger(fresh.get());
            }
        }
        session.SetXML_Logger(fresh.get());
        results = std::move(fresh);
        logs->ClearLines();
        tester.ClearTestFlags();
    }

    KORA_Algorithm& HandsetObject() { return *measure[0]; }
    KORA_Algorithm& InstrumentObject() { return *measure[1]; }

    // ClearData and the whole delivery: what an object gets before an operation.
    static void Deliver(KORA_Algorithm& algorithm, const std::vector<Attribute>& list) {
        algorithm.ClearData();
        for (const Attribute& attribute : list) {
            benchmark::DoNotOptimize(algorithm.AddAttribute(attribute.name.c_str(), attribute.value.c_str()));
        }
    }

    std::shared_ptr<KORA_LogServices> logs = std::make_shared<KORA_LogServices>();
    std::unique_ptr<KORA_XML_Logger> results = std::make_unique<KORA_XML_Logger>();
    std::vector<KORA_Algorithm*> bound;  // every object, in creation order
    KORA_Session session;
    KORA_Device handset{&session, "KORA_DEVICE_VANTOR_MOBILE", "", "SN1", "20260101_000000"};
    KORA_Device tester{&session, "KORA_DEVICE_TEST_TESTER", "", "SN1", "20260101_000000"};
    KORA_DeviceGroup group{&session};
    TestSpec test;
    std::vector<std::unique_ptr<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl>> control;
    std::vector<std::unique_ptr<KORA_Algorithm_Vantor_RFDAX_SUB6_Start>> start;
    std::vector<std::unique_ptr<KORA_Algorithm_Vantor_RFDAX_SUB6_Measure>> measure;
    std::vector<std::unique_ptr<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop>> stop;
    std::vector<Attribute> delivery;  // the Measure step's completed list
};

// Seconds per attribute, printed with its SI prefix ("n" for ns).
void PerAttribute(benchmark::State& state, std::size_t attributes) {
    state.counters["per_attribute"] =
        benchmark::Counter(static_cast<double>(attributes),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

// One attribute again and again: a base attribute, or a name no layer knows
// (the other device's attribute), which still passes the whole chain and the
// carrier copy.
void BM_AddAttribute(benchmark::State& state, const char* name, const char* value) {
    Rig rig;
    KORA_Algorithm& object = *rig.measure[0];
    for (auto _ : state) {
        benchmark::DoNotOptimize(object.AddAttribute(name, value));
    }
}
BENCHMARK_CAPTURE(BM_AddAttribute, Base, "BASE_EQUIP_SEQ_TIMEOUT_MS", "25000");
BENCHMARK_CAPTURE(BM_AddAttribute, UnknownName, "KORA_TESTER_SPECIFIC_OPTION", "1");

// The average over the step's own NR list (numbers, switches, limits and the
// enumerated texts of the own parsers).
void BM_AddAttribute_NR(benchmark::State& state) {
    Rig rig;
    KORA_Algorithm& object = *rig.measure[0];
    for (auto _ : state) {
        for (const auto& [name, value] : kMeasure) {
            benchmark::DoNotOptimize(object.AddAttribute(name, value));
        }
    }
    PerAttribute(state, kMeasure.size());
}
BENCHMARK(BM_AddAttribute_NR);

void BM_CompletedDelivery(benchmark::State& state) {
    Rig rig;
    KORA_Algorithm& object = *rig.measure[0];
    for (auto _ : state) {
        Rig::Deliver(object, rig.delivery);
    }
    state.counters["attributes"] = static_cast<double>(rig.delivery.size());
    PerAttribute(state, rig.delivery.size());
}
BENCHMARK(BM_CompletedDelivery);

// The nine phases of a Measure step.
bool (KORA_Algorithm::*const kPhases[])() = {
    &KORA_Algorithm::Initialize, &KORA_Algorithm::PreSequence,  &KORA_Algorithm::Configure,
    &KORA_Algorithm::Execute,    &KORA_Algorithm::Collect,      &KORA_Algorithm::Process,
    &KORA_Algorithm::Report,     &KORA_Algorithm::PostSequence, &KORA_Algorithm::ResetActions};

// The nine phases of the step, each object getting ClearData and the
// delivery before each operation.
void RunStep(Rig& rig) {
    for (auto phase : kPhases) {
        for (auto& object : rig.measure) {
            Rig::Deliver(*object, rig.delivery);
            benchmark::DoNotOptimize(((*object).*phase)());
        }
    }
}

// One Measure step: 9 phases x 2 objects, each ClearData and the delivery,
// then the operation itself (the handset's Report runs Report_Mobile, the
// instrument's Report_Equipment). withLogger false: neither object has a
// result logger.
void BM_MeasureStep(benchmark::State& state, bool withLogger) {
    Rig rig;
    if (!withLogger) {
        rig.HandsetObject().SetXML_Logger(nullptr);
        rig.InstrumentObject().SetXML_Logger(nullptr);
    } else {
        // The result-logger calls of one step, counted once with the calls kept.
        rig.results->SetCallRecording(true);
        RunStep(rig);
        state.counters["logger_calls"] = static_cast<double>(rig.results->GetCalls().size());
        rig.Fresh();
    }
    std::int64_t n = 0;
    for (auto _ : state) {
        RunStep(rig);
        if (++n % kRenewEvery == 0) {
            rig.Renew(state);
        }
    }
    state.counters["attributes"] = static_cast<double>(18 * rig.delivery.size());
}
BENCHMARK_CAPTURE(BM_MeasureStep, WithResultLogger, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_MeasureStep, WithoutResultLogger, false)->Unit(benchmark::kMicrosecond);

// The step's 18 deliveries without the operations: what the step costs
// before any report.
void BM_MeasureStepDeliveries(benchmark::State& state) {
    Rig rig;
    for (auto _ : state) {
        for (std::size_t phase = 0; phase < std::size(kPhases); ++phase) {
            for (auto& object : rig.measure) {
                Rig::Deliver(*object, rig.delivery);
            }
        }
    }
}
BENCHMARK(BM_MeasureStepDeliveries)->Unit(benchmark::kMicrosecond);

// Both report entries, after the Report phase's delivery (with the logger,
// the result-logger calls and log lines of one round are counted): the handset's
// (receive levels and sensitivity of two chains: four tests) and the
// instrument's (level check, power reduction, RBs and the uplink-power,
// modulation, OBW, emission-mask and ACLR reports: six tests).
void BM_ReportEntries(benchmark::State& state, bool withLogger) {
    Rig rig;
    KORA_Algorithm& handset = rig.HandsetObject();
    KORA_Algorithm& instrument = rig.InstrumentObject();
    if (!withLogger) {
        handset.SetXML_Logger(nullptr);
        instrument.SetXML_Logger(nullptr);
    }
    Rig::Deliver(handset, rig.delivery);
    if (withLogger) {
        // The result-logger calls of one round, counted once with the calls kept.
        rig.results->SetCallRecording(true);
        rig.logs->ClearLines();
        handset.Report();
        instrument.Report();
        state.counters["logger_calls"] = static_cast<double>(rig.results->GetCalls().size());
        state.counters["log_lines"] = static_cast<double>(rig.logs->GetLines().size());
        rig.Fresh();
    }
    std::int64_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(handset.Report());
        benchmark::DoNotOptimize(instrument.Report());
        if (++n % kRenewEvery == 0) {
            rig.Renew(state);
        }
    }
}
BENCHMARK_CAPTURE(BM_ReportEntries, WithResultLogger, true)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReportEntries, WithoutResultLogger, false)->Unit(benchmark::kMicrosecond);

// One entry alone, with the result logger.
void BM_ReportEntry(benchmark::State& state, bool handsetSide) {
    Rig rig;
    KORA_Algorithm& object = handsetSide ? rig.HandsetObject() : rig.InstrumentObject();
    Rig::Deliver(object, rig.delivery);
    std::int64_t n = 0;
    for (auto _ : state) {
        benchmark::DoNotOptimize(object.Report());
        if (++n % kRenewEvery == 0) {
            rig.Renew(state);
        }
    }
}
BENCHMARK_CAPTURE(BM_ReportEntry, Equipment, false)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_ReportEntry, Mobile, true)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
