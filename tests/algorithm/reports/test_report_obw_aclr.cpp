// The occupied-bandwidth and ACLR reports through the equipment entry.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "report_step.h"

using namespace report_test;

namespace {

// ---- OBW ---------------------------------------------------------------------------

// An OBW that was not measured is "-" with a "-" limit and FAIL, and the
// verdicts carry valid false (SetVerdictWithValidity, the call that has it).
std::vector<std::string> ObwInstrumentItems(double obw, bool ok, const std::string& integrity = "OK") {
    // The value, its limit and the inner verdict all switch on this one flag. `ok` is written as
    // given, so a caller with an unmeasured OBW has to pass false itself.
    const bool measured = !NotMeasured(obw);
    // The order is that of the expected calls, and other tests index into it: items[6] is the Tx
    // Power entry. The SetVerdict here comes before EndDataSet and belongs to the instrument's
    // data set; the verdict of the whole test follows it and is appended by the caller.
    return {"AddIntResult(Measurement Count,3,,0,10,true)",
            "AddTextResult(Integrity," + integrity + ",,0,10,true)",
            measured ? "AddDoubleResult(OBW," + D(obw) + ",MHz,0,10,true)"
                     : "AddTextResult(OBW,-,MHz,0,10,false)",
            measured ? "SetHighLimit(20)" : "SetTextHighLimit(-)",
            "SetPassFail(" + B(ok) + ")",
            measured ? "SetVerdict(" + B(ok) + ")" : "SetVerdictWithValidity(false,false)",
            "AddDoubleResult(Tx Power,22.5,dBm,0,10,true)",
            "EndDataSet(1)"};
}

const HeaderExpect kObw{"NR5G_TxOBW", 10114, "NR5G_TxOBW", "OBW"};

TEST(ReportOBW, TheLimitIsTheChannelBandwidth) {
    struct Case {
        double obw;
        int reliability;
        bool ok;
    };
    // The limit is inclusive: 20.0 passes and 20.01 fails. 19.1 with reliability 2 fails although
    // the value is below the limit, and both forms of "not measured" fail even with reliability 1.
    const Case cases[] = {{19.1, 1, true},  {20.0, 1, true},  {20.01, 1, false},
                          {19.1, 2, false}, {kNaN, 1, false}, {kNotMeasured, 1, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.obw) + " " + std::to_string(c.reliability));
        // A fresh step for each case keeps the recorded calls, codes and fail flag of one case out
        // of the next.
        ReportStep step;
        step.In().m_MeasObw = true;
        // With this value as the limit, 19.1 would fail; its pass shows that the limit of 20 comes
        // from elsewhere.
        step.In().m_MeasObwUpperLimit = 1.0;  // not used
        step.Eq().m_Obw = c.obw;
        step.Eq().m_ObwReliability = c.reliability;
        step.Report();
        // Two verdicts are expected in a row of items: one inside the data set and one after it
        // closes. For 20.01 both are SetVerdict(false); for an unmeasured value both carry valid
        // false.
        EXPECT_EQ(step.Calls(), Join({Header(kObw),
                                      ObwInstrumentItems(c.obw, c.ok, c.reliability == 1 ? "OK" : "OVR"),
                                      {NotMeasured(c.obw) ? "SetVerdictWithValidity(false,false)"
                                                          : "SetVerdict(" + B(c.ok) + ")"}}));
        // Too wide, unreliable and not measured all lead to the same single code, 613.
        EXPECT_EQ(step.Codes(), c.ok ? std::vector<int>{} : std::vector<int>{613});
        EXPECT_EQ(step.FailFlag(), c.ok ? 0 : 1);
        // Calling back() on an empty vector is undefined, so the test stops here if nothing was
        // logged.
        ASSERT_FALSE(step.Lines().empty());
        // The log spells reliability 2 as OVERDRIVEN where the record has OVR. It also prints the
        // OBW through Fixed when it was not measured, where the record has a dash.
        EXPECT_EQ(step.Lines().back(), "RFDAX NR5G Measure EQP: OBW (MHz)    = " +
                                           std::string(c.reliability == 1 ? "OK" : "OVERDRIVEN") + "," +
                                           Fixed(c.obw) + " [---, 20.00, " +
                                           (c.ok ? "PASS" : "FAIL   <<<<<<") + "]");
    }
}

TEST(ReportOBW, AnInvalidLevelMarksOnlyThePowerItem) {
    ReportStep step;
    step.In().m_MeasObw = true;
    step.Eq().m_Obw = 20.5;
    // The level has to be invalidated before Report(), which reads the state of the step as it
    // stands.
    step.InvalidLevel();
    step.Report();
    std::vector<std::string> items = ObwInstrumentItems(20.5, false);
    // Index 6 is the Tx Power entry of ObwInstrumentItems; adding or moving an item there means
    // changing this index. Just the validity argument differs, the 22.5 dBm stays.
    items[6] = "AddDoubleResult(Tx Power,22.5,dBm,0,10,false)";
    // Items() gives the calls without the header, so the expectation starts at the measurement
    // count. 20.5 is above 20, so both verdicts are false.
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxOBW"), Join({items, {"SetVerdict(false)"}}));
    EXPECT_EQ(step.Codes(), std::vector<int>{613});
    EXPECT_EQ(step.FailFlag(), 1);  // an invalid level forgives no OBW failure
}

// Prepares a DUAL step in which the self-test OBW is the one free value. The instrument's OBW is
// left at the fixture's 19.1, so the expected delta is 19.1 minus `selfTestObw`. Call it before
// Report().
void DualObw(ReportStep& step, double selfTestObw) {
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_DUAL;
    step.In().m_MeasObw = true;
    step.In().m_SelfTestMeasObw = true;
    step.Base().m_SelfTestObwLimit = 20.0;  // at most the expected 23 dBm
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = step.SelfTest();
    // Both flags are set so that the outcome depends on the self-test value and its delta, not on
    // a missing result.
    st.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_OBW] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_OBW] = true;
    st.m_SelfTestObw = selfTestObw;
    // Differs from the instrument's count of 3, so a mix-up of the two counts would show in the
    // record.
    st.m_SelfTestMeasCount = 4;
}

TEST(ReportOBW, DualModeGivesTheTestTwoVerdicts) {
    struct Case {
        double selfTestObw;
        // The two checks are independent: 20.2 fails the limit while its delta of -1.1 is within
        // 3, and 15.0 passes the limit while its delta of 4.1 is not.
        bool stOk, deltaOk;
    };
    const Case cases[] = {
        {18.6, true, true},   // delta 0.5 within 3
        {20.0, true, true},   // on the limit
        {20.2, false, true},  // above the channel bandwidth
        {15.0, true, false},  // delta 4.1
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.selfTestObw));
        ReportStep step;
        DualObw(step, c.selfTestObw);
        step.Report();
        // A copy is changed, since kObw is shared by the tests; DUAL mode differs from it in the
        // device name.
        HeaderExpect header = kObw;
        header.device = "Dual";
        const bool passed = c.stOk && c.deltaOk;
        // The instrument's data set closes with its own verdict of true whatever the self-test
        // did; the last SetVerdict combines the self-test limit and the delta. The delta is
        // instrument minus self-test, so 20.2 gives -1.10, and it is written as text with two
        // decimals.
        EXPECT_EQ(step.Calls(),
                  Join({Header(header),
                        ObwInstrumentItems(19.1, true),
                        {"AddDoubleResult(Measurement Count SelfTest,4,,0,10,true)",
                         "AddTextResult(Error Bitmask SelfTest,0x0,,0,16,true)",
                         "AddTextResult(Tx Measure Error Code,0x0,,0,16,true)",
                         "AddDoubleResult(OBW_SelfTest," + D(c.selfTestObw) + ",MHz,0,10,true)",
                         "SetHighLimit(20)", "SetPassFail(" + B(c.stOk) + ")",
                         "AddTextResult(OBW_Delta," + Fixed(19.1 - c.selfTestObw) + ",MHz,0,10,true)",
                         "SetTextLimits(-3.00,3.00)", "SetPassFail(" + B(c.deltaOk) + ")",
                         "SetVerdict(" + B(passed) + ")"}}));
        // A failed delta fails the test but adds no code.
        EXPECT_EQ(step.Codes(), c.stOk ? std::vector<int>{} : std::vector<int>{613});
        // The flag and the codes can differ: 15.0 sets the flag to 1 with an empty code list.
        EXPECT_EQ(step.FailFlag(), passed ? 0 : 1);
        ASSERT_FALSE(step.Lines().empty());
        EXPECT_EQ(step.Lines().back(),
                  "RFDAX NR5G Measure SelfTest: EC = 0x0;   OBW (MHz) = " + Fixed(c.selfTestObw));
    }
}

TEST(ReportOBW, DualModeWithoutASelfTestSourceWritesDashes) {
    ReportStep step(false);  // the instrument object first: nothing before its entry
    // The self-test values are filled in as usual, yet none of them may reach the record when the
    // step has no self-test source.
    DualObw(step, 18.6);
    step.Report();
    // The dashes are written with valid true and without a SetPassFail, so the final verdict is
    // that of the instrument's 19.1 alone. The labels here have a space where the measured ones
    // have an underscore, as in "OBW SelfTest" and "OBW_SelfTest".
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxOBW"),
              Join({ObwInstrumentItems(19.1, true),
                    {"AddTextResult(Measurement Count SelfTest,-,,0,10,true)",
                     "AddTextResult(Error Bitmask SelfTest,-,,0,16,true)",
                     "AddTextResult(Tx Measure Error Code,-,,0,16,true)",
                     "AddTextResult(OBW SelfTest,-,MHz,0,10,true)", "SetTextHighLimit(-)",
                     "AddTextResult(OBW Delta,-,MHz,0,10,true)", "SetTextLimits(-,-)", "SetVerdict(true)"}}));
    ASSERT_FALSE(step.Lines().empty());
    EXPECT_EQ(step.Lines().back(), "RFDAX NR5G OBW SelfTest not supported");
}

TEST(ReportOBW, WithoutALoggerTheDualVerdictIsTheSame) {
    // One passing self-test value and one that fails by its delta of 4.1, so both outcomes are
    // checked without a logger.
    for (double selfTestObw : {18.6, 15.0}) {
        ReportStep step;
        DualObw(step, selfTestObw);
        // The logger is removed before Report(), so no calls are recorded, while the fail flag
        // must still be worked out.
        step.instrument->SetXML_Logger(nullptr);
        step.Report();
        EXPECT_TRUE(step.Calls().empty());
        EXPECT_EQ(step.FailFlag(), selfTestObw == 15.0 ? 1 : 0);
    }
}

// ---- ACLR --------------------------------------------------------------------------------

const HeaderExpect kAclr{"NR5G_TxACLR", 10112, "NR5G_TxACLR", "NR5G_TxACLR"};
const std::string kUlDesc = "n78_620000_20MHz_30KHz_25@12_23.0dBm_QPSK_DFT-s-OFDM";
// Indexed together with kLabels: index 0 is offset -3 with 36 dB, index 2 is offset -1 with 30 dB.
// The limits are symmetric around the carrier.
const double kLimits[6] = {36, 33, 30, 30, 33, 36};
const char* const kLabels[6] = {"-3", "-2", "-1", "1", "2", "3"};

// The expected content of one ACLR record. The default numbers must equal the fixture's default
// outputs, because a test that changes nothing compares against them directly. The ok flags are
// not derived from the values: a test that changes a value past its limit has to change the
// matching flag too.
struct AclrExpect {
    double aclr[6] = {40.0, 37.0, 35.0, 34.0, 38.0, 41.0};
    double worst[6] = {39.0, 36.0, 33.0, 32.5, 37.0, 40.0};
    bool ok[6] = {true, true, true, true, true, true};
    bool worstOk[6] = {true, true, true, true, true, true};
    // An input of its own, not recomputed from `worst`: a worst value lowered to 0.01 below its
    // limit still leaves 2.5 in the record.
    double margin = 2.5;
    bool marginOk = true;
    std::string integrity = "OK";
    // Self-test items after the instrument's (mode DUAL); empty for none.
    std::vector<std::string> selfTestHead;
    // Either empty or one entry for each of the six channels; AclrItems indexes it up to 5 as soon
    // as it is not empty.
    std::vector<std::vector<std::string>> selfTestPerChannel;
};

// Builds the expected calls in record order: the summary items, then the self-test head, then one
// data set for each channel. The final verdict is left to the caller because it depends on the
// level and on what was measured.
std::vector<std::string> AclrItems(const AclrExpect& e, bool instrument = true) {
    std::vector<std::string> items;
    if (instrument) {
        // These seven items fix the positions used elsewhere: index 2 is Tx Power, and the
        // self-test head starts at index 7.
        items = {"AddIntResult(Measurement Count,4,,0,10,true)",
                 "AddTextResult(Integrity," + e.integrity + ",,0,10,true)",
                 "AddDoubleResult(Tx Power,22.5,dBm,0,10,true)",
                 NotMeasured(e.margin) ? "AddTextResult(Worst ACLR Margin,-,,0,10,false)"
                                       : "AddDoubleResult(Worst ACLR Margin," + D(e.margin) + ",,0,10,true)",
                 NotMeasured(e.margin) ? "SetTextLowLimit(-)" : "SetTextLowLimit(0.0)",
                 "SetPassFail(" + B(e.marginOk) + ")",
                 "AddIntResult(Worst ACLR Offset,2,,0,10,true)"};
    }
    // The self-test head belongs to the summary, so it has to come before AddDataSet opens the
    // per-channel part.
    items.insert(items.end(), e.selfTestHead.begin(), e.selfTestHead.end());
    items.push_back("AddDataSet(Tx ACLR)");
    for (int i = 0; i < 6; ++i) {
        items.push_back("BeginDataSet()");
        items.push_back("AddTextParameter(UL Desc," + kUlDesc + ",,0,10)");
        items.push_back(std::string("AddTextParameter(Offset,") + kLabels[i] + ",,0,10)");
        // An unmeasured channel is written as failed whatever `ok` says. The worst value below has
        // no such branch and is written as a number.
        if (instrument && NotMeasured(e.aclr[i])) {
            items.push_back("AddTextResult(Tx ACLR,-,dB,0,10,false)");
            items.push_back("SetTextLowLimit(-)");
            items.push_back("SetPassFail(false)");
        } else if (instrument) {
            items.push_back("AddDoubleResult(Tx ACLR," + D(e.aclr[i]) + ",dB,0,10,true)");
            items.push_back("SetLowLimit(" + D(kLimits[i]) + ")");
            items.push_back("SetPassFail(" + B(e.ok[i]) + ")");
        }
        if (instrument) {
            items.push_back("AddDoubleResult(Tx ACLR worst," + D(e.worst[i]) + ",dB,0,10,true)");
            items.push_back("SetLowLimit(" + D(kLimits[i]) + ")");
            items.push_back("SetPassFail(" + B(e.worstOk[i]) + ")");
        }
        // The self-test items follow the instrument's within the same channel's data set, before
        // it is closed.
        if (!e.selfTestPerChannel.empty()) {
            items.insert(items.end(), e.selfTestPerChannel[i].begin(), e.selfTestPerChannel[i].end());
        }
        items.push_back("EndDataSet(1)");
    }
    return items;
}

TEST(ReportACLR, SixDataSetsOfAPassingStep) {
    ReportStep step;
    step.In().m_MeasAclr = true;
    step.Report();
    // The empty braces stand for a default AclrExpect, so this also checks that the defaults match
    // the fixture.
    EXPECT_EQ(step.Calls(), Join({Header(kAclr), AclrItems({}), {"SetVerdictWithValidity(true,true)"}}));
    EXPECT_EQ(step.Lines(),
              std::vector<std::string>{"RFDAX NR5G Measure EQP: ACLR (dB)    = OK,40.00,37.00"});
    EXPECT_TRUE(step.Codes().empty());
    EXPECT_EQ(step.FailFlag(), 0);
}

TEST(ReportACLR, EachChannelPassesAtItsLimitAndFailsBelow) {
    // Covers 6 channels, average and worst value, at the limit and 0.01 below it: 24 steps, each
    // with one changed value.
    for (int channel = 0; channel < 6; ++channel) {
        for (bool worst : {false, true}) {
            for (double below : {0.0, 0.01}) {
                ReportStep step;
                step.In().m_MeasAclr = true;
                AclrExpect e;
                // Selects the expected array that matches the output array changed below, so both
                // sides receive the same number.
                double* values = worst ? e.worst : e.aclr;
                // For channel 2 this gives 30 and passes, or 29.99 and fails.
                values[channel] = kLimits[channel] - below;
                (worst ? step.Eq().m_AclrWorst : step.Eq().m_Aclr)[channel] = values[channel];
                const bool ok = below == 0.0;
                (worst ? e.worstOk : e.ok)[channel] = ok;
                step.Report();
                SCOPED_TRACE(std::to_string(channel) + (worst ? " worst " : " ") + D(below));
                // One failed channel is enough to fail the test, but the record stays valid
                // because the value was measured.
                EXPECT_EQ(Items(step.Calls(), "NR5G_TxACLR"),
                          Join({AclrItems(e), {"SetVerdictWithValidity(" + B(ok) + ",true)"}}));
                EXPECT_EQ(step.Codes(), ok ? std::vector<int>{} : std::vector<int>{611});
                EXPECT_EQ(step.FailFlag(), ok ? 0 : 1);
            }
        }
    }
}

TEST(ReportACLR, WorstMarginAtZeroPassesAndBelowFails) {
    // A margin that was not measured is "-" with a "-" limit, fails and makes
    // the record invalid.
    for (double margin : {0.0, -0.01, kNaN, kNotMeasured}) {
        SCOPED_TRACE(D(margin));
        ReportStep step;
        step.In().m_MeasAclr = true;
        step.Eq().m_AclrWorstMargin = margin;
        step.Report();
        AclrExpect e;
        e.margin = margin;
        // NotMeasured is asked first, so the result does not rest on how kNotMeasured compares
        // with 0.
        e.marginOk = !NotMeasured(margin) && margin >= 0.0;
        // A measured margin of -0.01 gives (false,true), while an unmeasured one gives
        // (false,false).
        EXPECT_EQ(Items(step.Calls(), "NR5G_TxACLR"),
                  Join({AclrItems(e),
                        {"SetVerdictWithValidity(" + B(e.marginOk) + "," + B(!NotMeasured(margin)) + ")"}}));
        EXPECT_EQ(step.Codes(), e.marginOk ? std::vector<int>{} : std::vector<int>{611});
        EXPECT_EQ(step.FailFlag(), e.marginOk ? 0 : 1);
    }
}

TEST(ReportACLR, AnInvalidLevelMakesAFailedInstrumentVerdictPass) {
    for (int reliability : {1, 2}) {
        ReportStep step;
        step.In().m_MeasAclr = true;
        // Offset -1 has a limit of 30, so 20.0 fails clearly.
        step.Eq().m_Aclr[2] = 20.0;
        step.Eq().m_AclrReliability = reliability;
        step.InvalidLevel();
        step.Report();
        AclrExpect e;
        e.aclr[2] = 20.0;
        for (int i = 0; i < 6; ++i) {
            // With reliability 1 just channel 2 fails, on its value. With reliability 2 all
            // channels, the worst values and the margin fail, whatever their numbers.
            e.ok[i] = reliability == 1 && i != 2;
            e.worstOk[i] = reliability == 1;
        }
        e.marginOk = reliability == 1;
        e.integrity = reliability == 1 ? "OK" : "OVR";
        // The failed items stay failed; the test passes, its data invalid.
        EXPECT_EQ(Items(step.Calls(), "NR5G_TxACLR"),
                  Join({AclrItems(e), {"SetVerdictWithValidity(true,false)"}}));
        EXPECT_TRUE(step.Codes().empty());
        EXPECT_EQ(step.FailFlag(), 0);
    }
}

// An invalid level excuses a measured ACLR that failed, never one the
// instrument did not measure: that channel is "-", fails, and so does the test.
TEST(ReportACLR, AnInvalidLevelDoesNotExcuseAValueThatWasNotMeasured) {
    for (bool levelValid : {true, false}) {
        SCOPED_TRACE(levelValid ? "valid level" : "invalid level");
        ReportStep step;
        step.In().m_MeasAclr = true;
        // Index 3 is offset 1. Its worst value stays at the default 32.5 and is still expected to
        // pass.
        step.Eq().m_Aclr[3] = kNotMeasured;
        if (!levelValid) {
            step.InvalidLevel();
        }
        step.Report();
        AclrExpect e;
        e.aclr[3] = kNotMeasured;
        e.ok[3] = false;
        // The same verdict, code and flag are expected for both level states, which is what sets
        // this case apart from a measured failure.
        EXPECT_EQ(Items(step.Calls(), "NR5G_TxACLR"),
                  Join({AclrItems(e), {"SetVerdictWithValidity(false,false)"}}));
        EXPECT_EQ(step.Codes(), std::vector<int>{611});
        EXPECT_EQ(step.FailFlag(), 1);
    }
}

// The power beside the ACLR result comes from the power block: when the step
// did not measure power (the block never written), it is "-", not 0 dBm, and
// changes nothing of the ACLR verdict or validity.
TEST(ReportACLR, ThePowerOfAStepThatDidNotMeasureItIsADash) {
    ReportStep step;
    step.In().m_MeasAclr = true;
    // Count, reliability and average are zeroed together to imitate a power block that was never
    // written.
    step.Eq().m_PowerMeasCount = 0;
    step.Eq().m_PowerReliability = 0;
    step.Eq().m_PowerAvg = 0.0;
    step.Report();
    std::vector<std::string> expected = Join({AclrItems({}), {"SetVerdictWithValidity(true,true)"}});
    // Index 2 is the Tx Power item of AclrItems. The dash is still written with valid true.
    expected[2] = "AddTextResult(Tx Power,-,dBm,0,10,true)";
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxACLR"), expected);
    EXPECT_EQ(step.FailFlag(), 0);
}

TEST(ReportACLR, AnUnreliableMeasurementFailsWithAValidLevel) {
    ReportStep step;
    step.In().m_MeasAclr = true;
    step.Eq().m_AclrReliability = 4;
    step.Report();
    AclrExpect e;
    // Every value is above its limit and is still written as a number; the reliability alone turns
    // the results to failed.
    for (int i = 0; i < 6; ++i) {
        e.ok[i] = false;
        e.worstOk[i] = false;
    }
    e.marginOk = false;
    e.integrity = "ERA";
    // The level is valid here, so the failure is not excused: the verdict is false, with valid
    // data.
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxACLR"),
              Join({AclrItems(e), {"SetVerdictWithValidity(false,true)"}}));
    EXPECT_EQ(step.Codes(), std::vector<int>{611});
    // The outer parentheses are needed because the preprocessor would otherwise split the macro's
    // arguments at the comma inside the braces. The error text is logged before the result line,
    // and the log writes ERROR_ACQUISITION where the record has ERA.
    EXPECT_EQ(step.Lines(), (std::vector<std::string>{
                                "ERROR: The input single couldn't be properly decoded.",
                                "RFDAX NR5G Measure EQP: ACLR (dB)    = ERROR_ACQUISITION,40.00,37.00"}));
}

// Prepares a DUAL step with one instrument value for all averages and worst values and one
// self-test value for all channels, so each channel has the same delta, `instrument` minus
// `selfTest`. This overwrites the fixture's ACLR defaults, so the expectation must be filled with
// the same values.
void DualAclr(ReportStep& step, double instrument, double selfTest) {
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_DUAL;
    step.In().m_MeasAclr = true;
    step.In().m_SelfTestMeasAclr = true;
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = step.SelfTest();
    st.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_ACLR] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_ACLR] = true;
    st.m_SelfTestTxPower = 22.0;
    st.m_SelfTestMeasCount = 2;
    for (int i = 0; i < 6; ++i) {
        step.Eq().m_Aclr[i] = instrument;
        step.Eq().m_AclrWorst[i] = instrument;
        st.m_SelfTestAclr[i] = selfTest;
    }
}

TEST(ReportACLR, DualModeDeltaLimitIs999AboveFortySevenDecibels) {
    struct Case {
        double instrument, selfTest;
        std::string delta, limit;
        bool deltaOk;
    };
    // The wide limit needs both values above 47 dB. 48 and 46 also differ by 2.00 but keep the
    // limit of 3.00, because 46 is not above it.
    const Case cases[] = {
        {50.0, 48.0, "2.00", "999.00", true},  // both above 47 dB
        {45.0, 50.0, "-5.00", "3.00", false},  // judged against NR_SELF_TEST_DELTA_ACLR_LIMIT
        {48.0, 46.0, "2.00", "3.00", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.instrument) + " " + D(c.selfTest));
        ReportStep step;
        DualAclr(step, c.instrument, c.selfTest);
        step.Report();
        AclrExpect e;
        for (int i = 0; i < 6; ++i) {
            e.aclr[i] = c.instrument;
            e.worst[i] = c.instrument;
            // The self-test value is judged against the same channel limit as the instrument's.
            // The lowest one used here, 46, is above the highest limit of 36, so the delta alone
            // decides the case.
            e.selfTestPerChannel.push_back(
                {"AddDoubleResult(Tx ACLR SelfTest," + D(c.selfTest) + ",dB,0,10,true)",
                 "SetLowLimit(" + D(kLimits[i]) + ")", "SetPassFail(true)",
                 "AddTextResult(Tx ACLR Delta," + c.delta + ",dB,0,10,true)",
                 "SetTextLimits(-" + c.limit + "," + c.limit + ")", "SetPassFail(" + B(c.deltaOk) + ")"});
        }
        e.selfTestHead = {"AddDoubleResult(Measurement Count SelfTest,2,,0,10,true)",
                          "AddTextResult(Error Bitmask SelfTest,0x0,,0,16,true)",
                          "AddTextResult(Tx Measure Error Code,0x0,,0,16,true)",
                          "AddDoubleResult(Tx Power_SelfTest,22,dBm,0,10,true)"};
        EXPECT_EQ(Items(step.Calls(), "NR5G_TxACLR"),
                  Join({AclrItems(e), {"SetVerdictWithValidity(" + B(c.deltaOk) + ",true)"}}));
        EXPECT_TRUE(step.Codes().empty());  // a failed delta adds no code
        EXPECT_EQ(step.FailFlag(), c.deltaOk ? 0 : 1);
        ASSERT_FALSE(step.Lines().empty());
        // The self-test line lists all six channels, whereas the instrument's line carries two
        // values.
        EXPECT_EQ(step.Lines().back(), "RFDAX NR Measure SelfTest: ACLR (dB)    = 0x0," + Fixed(c.selfTest) +
                                           "," + Fixed(c.selfTest) + "," + Fixed(c.selfTest) + "," +
                                           Fixed(c.selfTest) + "," + Fixed(c.selfTest) + "," +
                                           Fixed(c.selfTest));
    }
}

TEST(ReportACLR, DualModeSelfTestWithoutItsPassFlagFailsEveryChannel) {
    ReportStep step;
    // 40 dB is above every limit and the delta is 0, so the missing pass flag is the one cause of
    // failure.
    DualAclr(step, 40.0, 40.0);
    step.SelfTest().m_SelfTestPassed[KORA_SELF_TEST_PASSED_ACLR] = false;
    step.SelfTest().m_SelfTestErrorBitmask = 0x1A;
    step.Report();
    const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxACLR");
    // Seven instrument items and the self-test count come first, which puts the bitmask at index
    // 8. A nonzero mask is written with eight hex digits, zero as 0x0.
    EXPECT_EQ(items.at(8), "AddTextResult(Error Bitmask SelfTest,0x0000001A,,0,16,true)");
    // Six channels with two failures each. The exact count also shows that the instrument's own
    // results still pass.
    EXPECT_EQ(std::count(items.begin(), items.end(), "SetPassFail(false)"), 12);  // self-test value and delta
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back(), "SetVerdictWithValidity(false,true)");
    // Unlike a failed delta, a failed self-test value does add the code.
    EXPECT_EQ(step.Codes(), std::vector<int>{611});
}

TEST(ReportACLR, DualModeWithoutASelfTestSourceWritesDashes) {
    ReportStep step(false);
    DualAclr(step, 40.0, 40.0);
    step.Report();
    AclrExpect e;
    for (int i = 0; i < 6; ++i) {
        e.aclr[i] = 40.0;
        e.worst[i] = 40.0;
        // The dashes come without a SetPassFail, so the missing self-test cannot fail a channel
        // and the instrument's 40 dB decides the verdict.
        e.selfTestPerChannel.push_back({"AddTextResult(_Tx_ACLR_SelfTest_,-,dB,0,10,true)",
                                        "SetTextLowLimit(-)", "AddTextResult(_Tx_ACLR_Delta_,-,dB,0,10,true)",
                                        "SetTextLimits(-,-)"});
    }
    e.selfTestHead = {"AddTextResult(Measurement Count SelfTest,-,,0,10,true)",
                      "AddTextResult(Error Bitmask SelfTest,-,,0,16,true)",
                      "AddTextResult(Tx Measure Error Code,-,,0,16,true)",
                      "AddTextResult(_Tx Power_SelfTest_,-,dBm,0,10,true)"};
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxACLR"),
              Join({AclrItems(e), {"SetVerdictWithValidity(true,true)"}}));
    ASSERT_FALSE(step.Lines().empty());
    EXPECT_EQ(step.Lines().back(), "NR ACLR SelfTest not supported");
}

TEST(ReportACLR, WithoutALoggerTheSameCodesAndFlag) {
    ReportStep step;
    DualAclr(step, 45.0, 50.0);  // a failed delta
    // The failed delta adds no code, so the single 611 expected below comes from this negative
    // margin.
    step.Eq().m_AclrWorstMargin = -1.0;
    step.instrument->SetXML_Logger(nullptr);
    step.Report();
    EXPECT_TRUE(step.Calls().empty());
    EXPECT_EQ(step.Codes(), std::vector<int>{611});
    EXPECT_EQ(step.FailFlag(), 1);
}

}  // namespace
