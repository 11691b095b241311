// The Init, Start, Measure and Stop classes: what their Initialize sets, the
// segment count of Measure's Execute, and what the ResetActions clear.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tester_station.h"

namespace {

using namespace cmw_t6290_test;

// The members a phase class adds, open to the test.
template <class Phase>
class Probe : public Phase {
  public:
    using Phase::Phase;
    // The this-> is required: Phase is a template parameter, so the compiler does not search it
    // for an unqualified m_pState.
    cmw_t6290::AlgorithmState* StatePointer() const { return this->m_pState; }
    KORA_PathLossManager* PathLossManager() const { return this->m_pPathLossManager; }
    KORA_Algorithm_Vantor_SUB6_Inputs& Inputs() { return *this->m_pInputs; }
};

// The counters need no this-> here, because the base is the concrete Probe<cmw_t6290::Measure>.
// Counts returns modulation, spectrum and ACLR in that order, and the duty cycle test compares the
// whole vector against it.
class MeasureProbe : public Probe<cmw_t6290::Measure> {
  public:
    using Probe::Probe;
    std::vector<int> Counts() const { return {m_ModulationCount, m_SpectrumCount, m_AclrCount}; }
};

TEST(Phases, InitAndMeasureKeepThePathLossManagerAndClearTheSegmentCounters) {
    TesterStation station;
    Probe<cmw_t6290::Init> init(&station.session);
    MeasureProbe measure(&station.session);
    Probe<cmw_t6290::Stop> stop(&station.session);
    station.Bind(init);
    station.Bind(measure);
    station.Bind(stop);
    // The reference is taken before any Initialize call, so the pointer comparisons below show
    // that the phases reach this same object.
    cmw_t6290::AlgorithmState& state = *cmw_t6290::AlgorithmState::State_Get(&station.device);
    // The counters are set to 3 again for each phase. Init leaves them at 0 in the shared state,
    // so without this Measure would pass even if it cleared nothing.
    for (KORA_Algorithm* algorithm : std::vector<KORA_Algorithm*>{&init, &measure}) {
        state.m_SegmentNumber = 3;
        state.m_SegmentTotal = 3;
        ASSERT_TRUE(algorithm->Initialize());
        EXPECT_EQ(state.m_SegmentNumber, 0);
        EXPECT_EQ(state.m_SegmentTotal, 0);
    }
    EXPECT_EQ(init.StatePointer(), &state);
    EXPECT_EQ(measure.StatePointer(), &state);
    EXPECT_EQ(init.PathLossManager(), station.manager);
    EXPECT_EQ(measure.PathLossManager(), station.manager);

    // Stop is the contrast: it takes the state pointer too, but its path-loss manager stays null
    // and the running segment number survives.
    state.m_SegmentNumber = 3;
    ASSERT_TRUE(stop.Initialize());
    EXPECT_EQ(stop.StatePointer(), &state);
    EXPECT_EQ(stop.PathLossManager(), nullptr);
    EXPECT_EQ(state.m_SegmentNumber, 3);
    EXPECT_TRUE(station.tester.Messages().empty());
}

TEST(Phases, StartInitializeRestartsTheSegmentList) {
    TesterStation station;
    Probe<cmw_t6290::Start> start(&station.session);
    station.Bind(start);
    cmw_t6290::AlgorithmState& state = *cmw_t6290::AlgorithmState::State_Get(&station.device);
    // Indexing the map creates the RF1C entry, so there is something for Start to remove. Start
    // empties the map and zeroes both time totals, but keeps m_SegmentNumber at 2; Init and
    // Measure are the phases that reset it.
    state.m_PathLossPoints["RF1C"].m_GeneratorPointCount = 1;
    state.m_SegmentDurationTotalMs = 20;
    state.m_MeasurementTimeTotalMs = 10;
    state.m_SegmentNumber = 2;
    ASSERT_TRUE(start.Initialize());
    EXPECT_EQ(start.StatePointer(), &state);
    EXPECT_TRUE(state.m_PathLossPoints.empty());
    EXPECT_EQ(state.m_SegmentDurationTotalMs, 0);
    EXPECT_EQ(state.m_MeasurementTimeTotalMs, 0);
    EXPECT_EQ(state.m_SegmentNumber, 2);
}

TEST(Phases, MeasureCountsFollowTheDutyCycle) {
    // On the CMW a duty cycle of 50 or 25 lowers the modulation count from 3 to 1, while the other
    // model stays at 3. The nullptr row delivers no input and must behave like 100.
    const struct {
        const char* dutyCycle;
        int cmwModulation;
        int t6290Modulation;
    } cases[] = {{"100", 3, 3}, {"50", 1, 3}, {"25", 1, 3}, {nullptr, 3, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dutyCycle ? c.dutyCycle : "(default)");
        // A new station for every row keeps a delivered duty cycle from reaching the default row.
        TesterStation station;
        MeasureProbe measure(&station.session);
        station.Bind(measure);
        if (c.dutyCycle != nullptr) {
            ASSERT_TRUE(Deliver(measure, {{"NR_TX_DUTY_CYCLE", c.dutyCycle}}));
        }
        ASSERT_TRUE(measure.Initialize());
        EXPECT_EQ(measure.Counts(), (std::vector<int>{kCmw ? c.cmwModulation : c.t6290Modulation, 1, 1}));
    }
}

TEST(Phases, EachMeasureExecuteCountsOneSegment) {
    TesterStation station;
    MeasureProbe first(&station.session);
    MeasureProbe second(&station.session);
    station.Bind(first);
    station.Bind(second);
    ASSERT_TRUE(first.Initialize());
    ASSERT_TRUE(second.Initialize());
    cmw_t6290::AlgorithmState& state = *first.StatePointer();
    // The total is set after both Initialize calls because each of them zeroes it.
    state.m_SegmentTotal = 5;
    EXPECT_TRUE(first.Execute());
    EXPECT_TRUE(second.Execute());
    // Two separate Measure objects advance one shared counter, from 0 to 2, and leave the total
    // alone.
    EXPECT_EQ(state.m_SegmentNumber, 2);
    EXPECT_EQ(state.m_SegmentTotal, 5);
    EXPECT_TRUE(station.tester.Messages().empty());
}

TEST(Phases, ResetActionsClearTheOneShotSwitchesOfTheirPhase) {
    TesterStation station;
    MeasureProbe measure(&station.session);
    Probe<cmw_t6290::Stop> stop(&station.session);
    station.Bind(measure);
    station.Bind(stop);
    // Stop's reset is later observed through this reference as well, which works because both
    // phases are bound to one set of inputs.
    KORA_Algorithm_Vantor_SUB6_Inputs& inputs = measure.Inputs();
    bool* const measureClears[] = {&inputs.m_MeasULPower,
                                   &inputs.m_MeasTxFreqError,
                                   &inputs.m_MeasTxEvm,
                                   &inputs.m_MeasTxOrigOffset,
                                   &inputs.m_MeasTxSpecFlatness,
                                   &inputs.m_MeasTxIbe,
                                   &inputs.m_MeasSem,
                                   &inputs.m_MeasObw,
                                   &inputs.m_MeasAclr,
                                   &inputs.m_ActionMevRetrigger};
    // These must survive Measure's reset. m_ActionRFGenOff is in neither list because it is the
    // switch that Stop clears.
    bool* const kept[] = {&inputs.m_MeasRxLevel, &inputs.m_MeasEstSen, &inputs.m_MeasTxIbeDetails,
                          &inputs.m_ActionCallRelease, &inputs.m_RFGenEnableWaveform};
    auto setAll = [&] {
        for (bool* flag : measureClears)
            *flag = true;
        for (bool* flag : kept)
            *flag = true;
        inputs.m_ActionRFGenOff = true;
    };

    setAll();
    // A limit is a setting and no switch, so the reset must keep it. The value -12.5 is exact in
    // binary, which makes the plain equality check below valid.
    inputs.m_MeasULPowerLevelLimitMin = -12.5;
    ASSERT_TRUE(measure.ResetActions());
    for (bool* flag : measureClears)
        EXPECT_FALSE(*flag);
    for (bool* flag : kept)
        EXPECT_TRUE(*flag);
    EXPECT_TRUE(inputs.m_ActionRFGenOff);
    EXPECT_EQ(inputs.m_MeasULPowerLevelLimitMin, -12.5);

    // The switches are raised again because Measure has just cleared ten of them; otherwise the
    // check that Stop leaves them set would fail.
    setAll();
    ASSERT_TRUE(stop.ResetActions());
    EXPECT_FALSE(inputs.m_ActionRFGenOff);
    for (bool* flag : measureClears)
        EXPECT_TRUE(*flag);
}

}  // namespace
