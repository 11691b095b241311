// What each object is given before each operation: the completed delivery.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "kora/runner/Delivery.h"

using namespace kora::runner;

namespace {

using Pairs = std::vector<std::pair<std::string, std::string>>;

Pairs AsPairs(const std::vector<Attribute>& list) {
    Pairs out;
    for (const Attribute& a : list)
        out.emplace_back(a.name, a.value);
    return out;
}

std::vector<Attribute> List(const Pairs& pairs) {
    std::vector<Attribute> out;
    int line = 100;
    for (const auto& [name, value] : pairs)
        out.push_back(Attribute{name, value, line++});
    return out;
}

StepSpec Step(StepKind kind, const Pairs& attributes = {}) {
    StepSpec step;
    step.kind = kind;
    step.algorithm = AlgorithmName(kind);
    step.attributes = List(attributes);
    return step;
}

// The reset completions, less the names in `skip`.
Pairs Completions(const std::set<std::string>& skip = {}) {
    Pairs out;
    for (const ResetEntry& entry : ResetTable()) {
        if (!skip.count(entry.name))
            out.emplace_back(entry.name, entry.clearValue);
    }
    return out;
}

Pairs Concat(std::initializer_list<Pairs> parts) {
    Pairs out;
    for (const Pairs& part : parts)
        out.insert(out.end(), part.begin(), part.end());
    return out;
}

}  // namespace

// The table is the list of what the plug-ins' ResetActions clear, with the
// value that clears each entry through its parser.
TEST(RunnerDelivery, ResetTableHoldsWhatResetActionsClear) {
    const Pairs expected = {
        {"NR_MEAS_UL_POWER", "FALSE"},
        {"NR_MEAS_TX_FREQERROR", "FALSE"},
        {"NR_MEAS_TX_EVM", "FALSE"},
        {"NR_MEAS_TX_ORIGOFFSET", "FALSE"},
        {"NR_MEAS_TX_SPECFLATNESS", "FALSE"},
        {"NR_MEAS_TX_IBE", "FALSE"},
        {"NR_MEAS_SEM", "FALSE"},
        {"NR_MEAS_OBW", "FALSE"},
        {"NR_MEAS_ACLR", "FALSE"},
        {"NR_MEAS_RX_LEVEL", "FALSE"},
        {"NR_MEAS_EST_SEN", "FALSE"},
        {"NR_SELF_TEST_MEAS_UL_POWER", "FALSE"},
        {"NR_SELF_TEST_MEAS_ACLR", "FALSE"},
        {"NR_SELF_TEST_MEAS_EVM", "FALSE"},
        {"NR_SELF_TEST_MEAS_VSWR", "FALSE"},
        {"NR_SELF_TEST_MEAS_SPECFLAT", "FALSE"},
        {"NR_SELF_TEST_MEAS_SEM", "FALSE"},
        {"NR_SELF_TEST_MEAS_OBW", "FALSE"},
        {"NR_OVERRIDE_LNA_STATE", "0,0"},
        {"NR_DROP_RADIO", "FALSE"},
        {"NR_DUMMY_SEGMENT", "FALSE"},
        {"SUB6_SELECTIVE_SAMPLE_COUNT", "0"},
        {"_SUB6_SELECTIVE_SAMPLE_INDEX_", "0"},
        {"NR_HANDOFF", "0"},
        {"NR_ACTION_MEV_RETRIGGER", "FALSE"},
        {"NR_ACTION_RF_GEN_OFF", "FALSE"},
        {"NR_ACTION_CALL_RELEASE", "FALSE"},
    };
    Pairs table;
    for (const ResetEntry& entry : ResetTable())
        table.emplace_back(entry.name, entry.clearValue);
    EXPECT_EQ(table, expected);
}

TEST(RunnerDelivery, SequenceControlGetsTheSequenceModeExplicitly) {
    TestSpec test;
    test.base = List({{"BASE_COMMON_TRIGGER_TYPE", "Tx"}});
    test.steps = {Step(StepKind::SequenceControl), Step(StepKind::Start), Step(StepKind::Measure),
                  Step(StepKind::Stop)};
    // Not set anywhere: FALSE after the base list; no reset completions, no carrier.
    EXPECT_EQ(AsPairs(CompletedDelivery(test, 0)),
              (Pairs{{"BASE_COMMON_TRIGGER_TYPE", "Tx"}, {"ACTIVATE_SEQUENCE_MODE", "FALSE"}}));
    const std::vector<Attribute> added = CompletedDelivery(test, 0);
    EXPECT_EQ(added[0].line, 100);  // the base attribute keeps its line
    EXPECT_EQ(added[1].line, 0);    // the runner's own has none

    test.steps[0] = Step(StepKind::SequenceControl, {{"ACTIVATE_SEQUENCE_MODE", "TRUE"}});
    EXPECT_EQ(AsPairs(CompletedDelivery(test, 0)),
              (Pairs{{"BASE_COMMON_TRIGGER_TYPE", "Tx"}, {"ACTIVATE_SEQUENCE_MODE", "TRUE"}}));

    test.steps[0] = Step(StepKind::SequenceControl);
    test.base = List({{"ACTIVATE_SEQUENCE_MODE", "1"}});
    EXPECT_EQ(AsPairs(CompletedDelivery(test, 0)), (Pairs{{"ACTIVATE_SEQUENCE_MODE", "1"}}));
}

TEST(RunnerDelivery, StepsGetCarrierAndResetCompletions) {
    TestSpec test;
    test.base = List({{"BASE_COMMON_TRIGGER_TYPE", "Tx"}, {"NR_MEAS_SEM", "TRUE"}});
    test.steps = {Step(StepKind::SequenceControl), Step(StepKind::Start, {{"NR_BAND", "n78"}}),
                  Step(StepKind::Measure, {{"NR_MEAS_UL_POWER", "TRUE"}, {"NR_MEAS_ACLR", "1"}}),
                  Step(StepKind::Stop, {{"NR_ACTION_RF_GEN_OFF", "TRUE"}})};
    const Pairs base = {{"BASE_COMMON_TRIGGER_TYPE", "Tx"}, {"NR_MEAS_SEM", "TRUE"}};
    // No step names NR_CARRIER: no carrier completion. Names the base or the
    // step sets are not completed.
    EXPECT_EQ(AsPairs(CompletedDelivery(test, 1)),
              Concat({base, Completions({"NR_MEAS_SEM"}), {{"NR_BAND", "n78"}}}));
    EXPECT_EQ(AsPairs(CompletedDelivery(test, 2)),
              Concat({base,
                      Completions({"NR_MEAS_SEM", "NR_MEAS_UL_POWER", "NR_MEAS_ACLR"}),
                      {{"NR_MEAS_UL_POWER", "TRUE"}, {"NR_MEAS_ACLR", "1"}}}));

    // One step names NR_CARRIER: every step but the sequence control starts on
    // PCC, after the clears of the carrier it selects.
    test.steps[2].attributes.push_back(Attribute{"NR_CARRIER", "SCC1", 7});
    EXPECT_EQ(AsPairs(CompletedDelivery(test, 3)),
              Concat({base,
                      {{"NR_CARRIER", "SCC1"},
                       {"NR_MEAS_RX_LEVEL", "FALSE"},
                       {"NR_MEAS_EST_SEN", "FALSE"},
                       {"NR_OVERRIDE_LNA_STATE", "0,0"},
                       {"NR_CARRIER", "PCC"}},
                      Completions({"NR_MEAS_SEM", "NR_ACTION_RF_GEN_OFF"}),
                      {{"NR_ACTION_RF_GEN_OFF", "TRUE"}}}));
    EXPECT_EQ(AsPairs(CompletedDelivery(test, 0)).size(), 3u);  // base + sequence mode only
    EXPECT_TRUE(TestUsesCarriers(test));
}

// The receive-level, sensitivity and LNA-override switches live in every
// carrier block, and a clear given with PCC active reaches block 0 only. So
// every carrier that a step of the test selects gets its own clears first,
// then the delivery goes back to PCC.
TEST(RunnerDelivery, CarrierBlockSwitchesAreClearedOnEverySelectedCarrier) {
    TestSpec test;
    test.base = List({{"NR_MEAS_EST_SEN", "TRUE"}});
    test.steps = {Step(StepKind::SequenceControl),
                  Step(StepKind::Start),
                  Step(StepKind::Measure, {{"NR_CARRIER", "SCC1"}, {"NR_MEAS_RX_LEVEL", "TRUE"}}),
                  Step(StepKind::Measure, {{"NR_CARRIER", "2"}}),
                  Step(StepKind::Measure, {{"NR_CARRIER", "SCC1"}, {"NR_CARRIER", "PCC"}}),
                  Step(StepKind::Stop)};
    const Pairs base = {{"NR_MEAS_EST_SEN", "TRUE"}};

    // Neither base nor step sets the receive level or the LNA override: both
    // are cleared on SCC1 and on carrier 2, in the order the steps name them.
    EXPECT_EQ(AsPairs(CompletedDelivery(test, 5)), Concat({base,
                                                           {{"NR_CARRIER", "SCC1"},
                                                            {"NR_MEAS_RX_LEVEL", "FALSE"},
                                                            {"NR_OVERRIDE_LNA_STATE", "0,0"},
                                                            {"NR_CARRIER", "2"},
                                                            {"NR_MEAS_RX_LEVEL", "FALSE"},
                                                            {"NR_OVERRIDE_LNA_STATE", "0,0"},
                                                            {"NR_CARRIER", "PCC"}},
                                                           Completions({"NR_MEAS_EST_SEN"})}));
    // A name the step sets is not cleared, on any carrier.
    EXPECT_EQ(AsPairs(CompletedDelivery(test, 2)),
              Concat({base,
                      {{"NR_CARRIER", "SCC1"},
                       {"NR_OVERRIDE_LNA_STATE", "0,0"},
                       {"NR_CARRIER", "2"},
                       {"NR_OVERRIDE_LNA_STATE", "0,0"},
                       {"NR_CARRIER", "PCC"}},
                      Completions({"NR_MEAS_EST_SEN", "NR_MEAS_RX_LEVEL"}),
                      {{"NR_CARRIER", "SCC1"}, {"NR_MEAS_RX_LEVEL", "TRUE"}}}));
    // The sequence control gets none of it.
    EXPECT_EQ(AsPairs(CompletedDelivery(test, 0)), Concat({base, {{"ACTIVATE_SEQUENCE_MODE", "FALSE"}}}));
}

TEST(RunnerDelivery, ShutdownSwitchesTheSelfTestModeOff) {
    TestSpec test;
    test.base =
        List({{"TX_SELF_TEST_MODE", "ON"}, {"BASE_COMMON_TRIGGER_TYPE", "Rx"}, {"SELF_TEST_MODE", "DUAL"}});
    EXPECT_EQ(AsPairs(ShutdownDelivery(test)),
              (Pairs{{"BASE_COMMON_TRIGGER_TYPE", "Rx"}, {"TX_SELF_TEST_MODE", "OFF"}}));
    test.base.clear();
    EXPECT_EQ(AsPairs(ShutdownDelivery(test)), (Pairs{{"TX_SELF_TEST_MODE", "OFF"}}));
}
