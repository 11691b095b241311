// The command-time test "NR5G_CommandExecutionTime" of the timed handset
// commands: one data set per command, the segment part of the first entry with
// the step's description and the time left of its segment, the command texts,
// and the fail flag of an overrun measurement segment.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "report_step.h"

using namespace report_test;

namespace {

// The Point A test spells out its own label, because there the second field reads PtAChan instead
// of DlCenterChan.
const std::string kLabel =
    "Description(Band_DlCenterChan_SCS_StartRB@NumRB_ModSch_RMC_TxPower_RxPower_Chain_OFDM)";
// Band, DL centre channel, spacing, RB count @ RB start, modulation, UL and DL
// power, chain, waveform of the default step.
const std::string kDescription = "n78_630000_30KHz_25@12_QPSK_PUSCH_23.0_-40.0_PRIM_DFT-s-OFDM";

// These three calls come once per report, ahead of the data sets. Tests that index into the calls
// rely on the count: the first data set starts at index 3 and its description sits at index 5.
std::vector<std::string> TestStart() {
    return {"BeginTest(NR5G_CommandExecutionTime,7107,0)", "SetTestDescription(NR5G Command Execution Time)",
            "AddDataSet(CommandTestTimes)"};
}

// The segment part of the first entry.
std::vector<std::string> FirstSegment(KORA_SEGMENT_TYPE segment, double total,
                                      const std::string& label = kLabel,
                                      const std::string& description = kDescription) {
    // The first entry alone carries the segment number and the description. The total passed in is
    // the sum over all entries of the report, whatever their segment. With a measurement segment
    // this part has nine calls, otherwise eight.
    std::vector<std::string> items = {"BeginDataSet()", "AddIntParameter(SegmentID,1,,0,10)",
                                      "AddTextParameterNoUnit(" + label + "," + description + ",0,10)"};
    if (segment == KORA_SEGMENT_MEASURE) {
        // The time left may be shown as zero or negative, but the pass needs it strictly above
        // zero: a total of 15 leaves 5 and passes, a total of 20 leaves 0 and fails.
        const double delta = 20.0 - total;
        items.push_back("AddIntParameter(SegmentDuration,20,ms,0,10)");
        items.push_back("AddDoubleResult(Total Execution Time," + D(total) + ",ms,0,10,true)");
        items.push_back("AddDoubleResult(Test Time Delta," + D(delta) + ",ms,0,10,true)");
        items.push_back("SetLowLimit(0)");
        items.push_back("SetPassFail(" + B(delta > 0) + ")");
        items.push_back("SetVerdictWithValidity(" + B(delta > 0) + ",true)");
    } else {
        // A segment that is none of the three named ones takes the last branch, so the helper can
        // also be called with values outside the names.
        const char* text = segment == KORA_SEGMENT_START_CALL       ? "Start_Call"
                           : segment == KORA_SEGMENT_TX_FREQ_ADJUST ? "Tx_Freq_Adjust"
                           : segment == KORA_SEGMENT_END_CALL       ? "End_Call"
                                                                    : "";
        items.push_back(std::string("AddTextParameter(SegmentDuration,") + text + ",ms,0,10)");
        items.push_back("AddDoubleResult(Total Execution Time," + D(total) + ",ms,0,10,true)");
        // Without a duration there is nothing to subtract from, so the delta is a text, and the
        // verdict is true however large the total is.
        items.push_back("AddTextResult(Test Time Delta,N/A,ms,0,10,true)");
        items.push_back("SetTextLowLimit(-)");
        items.push_back("SetVerdictWithValidity(true,true)");
    }
    return items;
}

// Entries after the first repeat the same columns with a dash as value, eight calls in all, and
// carry a verdict that is true whatever their time.
std::vector<std::string> LaterSegment(const std::string& label = kLabel) {
    return {"BeginDataSet()",
            "AddTextParameter(SegmentID,-,,0,10)",
            "AddTextParameterNoUnit(" + label + ",-,0,10)",
            "AddTextParameter(SegmentDuration,-,ms,0,10)",
            "AddTextResult(Total Execution Time,-,ms,0,10,true)",
            "AddTextResult(Test Time Delta,-,ms,0,10,true)",
            "SetTextLowLimit(-)",
            "SetVerdictWithValidity(true,true)"};
}

// These four calls follow FirstSegment or LaterSegment and close the data set that those opened,
// so the last four calls of a report always belong to its last command.
std::vector<std::string> Command(const std::string& command, const std::string& type, double ms) {
    return {"AddTextResult(Commands," + command + ",,0,10,true)",
            "AddTextResult(Type," + type + ",,0,10,true)",
            "AddDoubleResult(Execution Time," + D(ms) + ",ms,0,10,true)", "EndDataSet(1)"};
}

// The handset object records its commands in the active record.
struct TimingStep : ReportStep {
    // Clearing first means that Calls() and Lines() show this report alone. The recorded entries
    // are left in place, so Run can be repeated on the same step.
    bool Run() {
        log.Clear();
        results.ClearCalls();
        return handset->Report_Command_Execution_Time();
    }
    void Add(double ms, KORA_FTM_RFT_CMD_TYPE command, KORA_SEGMENT_TYPE segment) {
        handset->AddCmdExeTime(ms, command, segment);
    }
};

// The total of 15 ms is 7.5 + 2.5 + 5.0: the closing entry counts although it belongs to another
// segment than the first.
TEST(ReportCommandTime, ThreeEntriesMakeOneTestWithThreeDataSets) {
    TimingStep step;
    step.Add(7.5, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);
    step.Add(2.5, KORA_FTM_RFT_CMD_WAIT, KORA_SEGMENT_MEASURE);
    step.Add(5.0, KORA_FTM_RFT_CMD_TX_OFF, KORA_SEGMENT_END_CALL);
    EXPECT_TRUE(step.Run());
    EXPECT_EQ(step.Calls(),
              Join({TestStart(), FirstSegment(KORA_SEGMENT_MEASURE, 15.0),
                    Command("Tx_Control", "Tx_On", 7.5), LaterSegment(), Command("Wait", "Wait_Time", 2.5),
                    LaterSegment(), Command("Tx_Control", "Tx_Off", 5.0)}));
    EXPECT_EQ(step.Lines(), std::vector<std::string>{
                                "RFDAX NR5G Execution Time Segment ID = 1, Totol Test Time= 15.000 ms"});
    EXPECT_EQ(step.FailFlag(), 0);
    // Reporting keeps the entries: a second report writes them again.
    EXPECT_TRUE(step.Run());
    // Three opening calls, then 9 + 4 for the first entry and 8 + 4 for each of the other two, 40
    // in all.
    EXPECT_EQ(step.Calls().size(), 3u + 13u + 12u + 12u);
}

TEST(ReportCommandTime, TheFirstMeasurementSegmentMustLeaveTimeOfItsDuration) {
    struct Case {
        double first, second;
        bool ok;
    };
    // A 20 ms segment: a total of exactly 20 ms leaves nothing and fails.
    const Case cases[] = {{12.5, 7.49, true}, {12.5, 7.5, false}, {12.5, 9.0, false}};
    // 12.5 and 7.5 are exact in binary, so their sum is exactly 20 and the boundary case does not
    // hinge on rounding. The passing case leaves 0.01 ms.
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.first + c.second));
        TimingStep step;
        step.Add(c.first, KORA_FTM_RFT_CMD_RADIO_CONFIGURE, KORA_SEGMENT_MEASURE);
        step.Add(c.second, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);
        EXPECT_EQ(step.Run(), c.ok);
        EXPECT_EQ(step.FailFlag(), c.ok ? 0 : 1);
        const std::vector<std::string> calls = step.Calls();
        // Stops the test here if calls are missing, since the iterator range below would otherwise
        // run past the end.
        ASSERT_GE(calls.size(), 12u);
        // Skips the three opening calls and takes the nine calls of the measurement segment part.
        EXPECT_EQ(std::vector<std::string>(calls.begin() + 3, calls.begin() + 12),
                  FirstSegment(KORA_SEGMENT_MEASURE, c.first + c.second));
        // The result log's test takes the verdict of its first data set.
        const std::string xml = step.results.ToXml();
        const size_t test = xml.find("<Test name=\"NR5G_CommandExecutionTime\"");
        ASSERT_NE(test, std::string::npos);
        // Cuts out the opening tag only, up to its first closing bracket, so that a verdict on a
        // nested element cannot satisfy the check.
        const std::string element = xml.substr(test, xml.find('>', test) - test);
        EXPECT_NE(element.find(c.ok ? "verdict=\"PASS\"" : "verdict=\"FAIL\""), std::string::npos) << element;
    }
}

// The first entry is a call start, so the 31 ms total is reported with N/A as delta and the fail
// flag stays 0.
TEST(ReportCommandTime, OnlyTheFirstEntryCanFail) {
    TimingStep step;
    step.Add(1.0, KORA_FTM_RFT_CMD_RRA, KORA_SEGMENT_START_CALL);
    step.Add(30.0, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);  // longer than the segment, but not first
    EXPECT_TRUE(step.Run());
    EXPECT_EQ(step.Calls(),
              Join({TestStart(), FirstSegment(KORA_SEGMENT_START_CALL, 31.0), Command("RRA", "Query", 1.0),
                    LaterSegment(), Command("Tx_Control", "Tx_On", 30.0)}));
    EXPECT_EQ(step.FailFlag(), 0);
}

TEST(ReportCommandTime, EachSegmentOtherThanTheMeasurementIsNamed) {
    // The casts give the two bare numbers the enum type, which the braced list needs to deduce a
    // single element type.
    for (auto segment : {KORA_SEGMENT_START_CALL, KORA_SEGMENT_TX_FREQ_ADJUST, KORA_SEGMENT_END_CALL,
                         static_cast<KORA_SEGMENT_TYPE>(0), static_cast<KORA_SEGMENT_TYPE>(7)}) {
        SCOPED_TRACE(segment);
        TimingStep step;
        step.Add(4.0, KORA_FTM_RFT_CMD_WAIT, segment);
        EXPECT_TRUE(step.Run());
        EXPECT_EQ(step.Calls(),
                  Join({TestStart(), FirstSegment(segment, 4.0), Command("Wait", "Wait_Time", 4.0)}));
    }
}

// The kinds are plain numbers cast to the enum, which pins the numbering along with the texts and
// lets the table include 0 and 14, which must give unknown.
TEST(ReportCommandTime, CommandKindsHaveTheirTexts) {
    struct Case {
        int kind;
        std::string command, type;
        bool estSen = false;
        KORA_RX_SELF_TEST_MODE rx = KORA_RX_SELF_TEST_MODE_OFF;
        // Pointers to members let a row name the input flags to switch on. The row listing SEM
        // before EVM still expects "EVM,SEM", as the order of the text does not follow the order
        // of setting.
        std::vector<bool KORA_Algorithm_Vantor_SUB6_Inputs::*> selfTests = {};
    };
    using In = KORA_Algorithm_Vantor_SUB6_Inputs;
    const std::vector<Case> cases = {
        {1, "RRA", "Query"},
        {2, "Radio_Configure", "Configure"},
        {3, "unknown", "unknown"},
        {4, "unknown", "unknown"},
        {5, "Tx_Control", "Tx_On"},
        {6, "Tx_Control", "Tx_Off"},
        {7, "Rx_Measure", "Rx_Level"},
        {7, "Rx_Measure", "Est_Sen", true},
        {7, "Rx_Measure", "Est_Sen - No Tone", true, KORA_RX_SELF_TEST_MODE_ON},
        {8, "Rx_Measure", "Rx_Freq_Error"},
        {9, "Tx_Measure", ""},
        {9,
         "Tx_Measure",
         "EVM,SEM",
         false,
         KORA_RX_SELF_TEST_MODE_OFF,
         {&In::m_SelfTestMeasSem, &In::m_SelfTestMeasEvm}},
        {9,
         "Tx_Measure",
         "POWER,EVM,ACLR,VSWR,SPECTRAL_FLATNESS,OBW,SEM",
         false,
         KORA_RX_SELF_TEST_MODE_OFF,
         {&In::m_SelfTestMeasULPower, &In::m_SelfTestMeasEvm, &In::m_SelfTestMeasAclr,
          &In::m_SelfTestMeasVswr, &In::m_SelfTestMeasSpecFlat, &In::m_SelfTestMeasObw,
          &In::m_SelfTestMeasSem}},
        {10, "Wait", "Wait_Time"},
        {11, "Radio_Configure", "Drop_Radio"},
        {12, "Radio_Configure", "Start_Tech"},
        {13, "Radio_Configure", "Stop_Tech"},
        {0, "unknown", "unknown"},
        {14, "unknown", "unknown"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.kind) + " " + c.type);
        TimingStep step;
        step.Add(3.0, static_cast<KORA_FTM_RFT_CMD_TYPE>(c.kind), KORA_SEGMENT_START_CALL);
        // The inputs are set after the entry was added and before Run, so the expected type text
        // depends on their values at the time of the report.
        step.In().m_MeasEstSen = c.estSen;
        step.Base().m_RxSelfTestMode = c.rx;
        for (auto flag : c.selfTests) {
            step.In().*flag = true;
        }
        step.Run();
        const std::vector<std::string> calls = step.Calls();
        ASSERT_GE(calls.size(), 4u);
        // Only the command part is compared; the segment part before it does not matter here.
        EXPECT_EQ(std::vector<std::string>(calls.end() - 4, calls.end()), Command(c.command, c.type, 3.0));
    }
}

TEST(ReportCommandTime, ThePointAChannelAndTheSensitivityAllocationChangeTheDescription) {
    TimingStep step;
    step.In().m_ApplyPointAChannel = true;
    step.Block().m_MeasEstSen = true;
    // 15 has the four lowest bits set, and the chain field is expected to read 4Rx instead of
    // PRIM.
    step.Block().m_SelectedRxChainMask = 15;
    // 21.25 lies exactly between two one-decimal values and is expected as 21.2, the even
    // neighbour.
    step.Block().m_ULPower = 21.25;
    step.Add(4.0, KORA_FTM_RFT_CMD_RX_MEASURE, KORA_SEGMENT_START_CALL);
    step.Run();
    const std::string label =
        "Description(Band_PtAChan_SCS_StartRB@NumRB_ModSch_RMC_TxPower_RxPower_Chain_OFDM)";
    const std::vector<std::string> calls = step.Calls();
    ASSERT_GE(calls.size(), 6u);
    // Against the default description the channel goes from 630000 to 620000 and the allocation
    // from 25@12 to 50@0.
    EXPECT_EQ(calls[5], "AddTextParameterNoUnit(" + label +
                            ",n78_620000_30KHz_50@0_QPSK_PUSCH_21.2_-40.0_4Rx_DFT-s-OFDM,0,10)");
    // The allocation of the block itself is not changed.
    EXPECT_EQ(step.Block().m_ULRBNumberOf, 25);
}

TEST(ReportCommandTime, TheDescriptionIsCutAt127Characters) {
    TimingStep step;
    // The fields before the power take 34 characters, so 93 digits of it fit and the fields after
    // it are lost.
    step.Block().m_ULPower = 1e300;  // some 300 digits
    step.Add(4.0, KORA_FTM_RFT_CMD_WAIT, KORA_SEGMENT_START_CALL);
    step.Run();
    const std::string prefix = "AddTextParameterNoUnit(" + kLabel + ",";
    const std::string call = step.Calls().at(5);
    // A search limited to position 0 is a starts-with test; the cut below relies on it.
    ASSERT_EQ(call.rfind(prefix, 0), 0u);
    const std::string description =
        call.substr(prefix.size(), call.size() - prefix.size() - std::string(",0,10)").size());
    EXPECT_EQ(description.size(), 127u);
    // Ten digits are enough to show that the start of the text is kept and the end is dropped.
    EXPECT_EQ(description.rfind("n78_630000_30KHz_25@12_QPSK_PUSCH_1000000000", 0), 0u);
}

TEST(ReportCommandTime, NothingIsWrittenWithoutEntriesTimeOrLogger) {
    {
        TimingStep step;
        step.Add(0.0, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);  // refused
        step.Add(-1.0, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);
        EXPECT_TRUE(step.Mob().m_CmdExeTimes.empty());
        // A report without entries counts as a success, not as a failure.
        EXPECT_TRUE(step.Run());
        EXPECT_TRUE(step.Calls().empty());
    }
    {
        // No logger: no test, and an overrun goes unjudged.
        TimingStep step;
        // 25 ms exceeds the 20 ms segment, so with a logger this same entry would return false and
        // set the fail flag.
        step.Add(25.0, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);
        step.handset->SetXML_Logger(nullptr);
        EXPECT_TRUE(step.Run());
        EXPECT_EQ(step.FailFlag(), 0);
    }
}

// This goes through ReportMobile instead of calling the time report directly. The overrun is
// recorded in both rounds, but only with the profile on does it reach the return value and the
// fail flag.
TEST(ReportCommandTime, TheHandsetEntryReturnsTheResultWhenTheTimingProfileIsOn) {
    for (bool profile : {false, true}) {
        SCOPED_TRACE(profile);
        ReportStep step;
        step.Base().m_CommandTimingProfile = profile;
        step.handset->AddCmdExeTime(25.0, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);
        EXPECT_EQ(step.ReportMobile(), !profile);
        EXPECT_EQ(step.FailFlag(), profile ? 1 : 0);
        // The calls are narrowed to this test's name, so other output of the entry point does not
        // disturb the check.
        EXPECT_EQ(TestCalls(step.Calls(), "NR5G_CommandExecutionTime").empty(), !profile);
    }
}

}  // namespace
