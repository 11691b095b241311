// The uplink-power report through the equipment entry: the maximum- and
// minimum-power tests, the calibration-verification test, their limits, log
// lines, error codes and the device's fail flag, for the instrument and the
// handset's self-test beside it.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "report_step.h"

using namespace report_test;

namespace {

// The instrument items of the maximum-power test of the default step
// (average 22.5, minimum 21, maximum 24 against [20, 26]).
std::vector<std::string> MaxPowerInstrumentItems(const std::string& valid = "true", bool avg = true,
                                                 bool min = true, bool max = true, double avgValue = 22.5,
                                                 double minValue = 21.0, double maxValue = 24.0,
                                                 const std::string& integrity = "OK", int count = 10) {
    // The expected calls are compared as text, so flags have to be spelled "true" and "false";
    // std::to_string on a bool would give "1" or "0" and match no recorded call.
    const auto b = [](bool v) { return std::string(v ? "true" : "false"); };
    // Twelve entries in the order the report writes them: the average stands at index 3, the
    // minimum at 6 and the maximum at 9, followed by their limit call and then their pass/fail
    // call. Other tests count on these positions, and the self-test items of dual mode start at
    // index 12. Only the three powers take the validity passed in; count and integrity stay "true"
    // whatever the level. The verdict is left out, because callers append it after whatever else
    // the test writes.
    return {
        "AddDoubleParameter(total MPR,0,dB,0,10)",
        "AddIntResult(Measurement Count," + std::to_string(count) + ",,0,10,true)",
        "AddTextResult(Integrity," + integrity + ",,0,10,true)",
        "AddDoubleResult(Tx Power," + D(avgValue) + ",dBm,0,10," + valid + ")",
        "SetLimits(20,26)",
        "SetPassFail(" + b(avg) + ")",
        "AddDoubleResult(Min Tx Power," + D(minValue) + ",dBm,0,10," + valid + ")",
        "SetLowLimit(20)",
        "SetPassFail(" + b(min) + ")",
        "AddDoubleResult(Max Tx Power," + D(maxValue) + ",dBm,0,10," + valid + ")",
        "SetHighLimit(26)",
        "SetPassFail(" + b(max) + ")",
    };
}

// Only the names and the test number are given here; the remaining fields keep the defaults of
// HeaderExpect. Tests that need another device copy the constant and change the copy.
const HeaderExpect kMaxPower{"NR5G_MaxPower", 7209, "NR5G_MaxPower", "NR5G_MaxPower"};
// The 23.0 is the target the calibration error is taken from, and the 2 is the handle: in a step
// that also runs a power test, the calibration record is the second one opened. A test where it is
// the only record has to set the handle to 1.
const HeaderExpect kCal{
    "NR5G_RFCalVerification", 7210, "NR5G_RFCalVerification", "NR5G_TxCalVerification", 23.0, "Equip", 2};

// The baseline the other tests vary. The measured average of 22.5 against the target of 23 gives a
// Tx Error of -0.5, inside [-3, 3], and the power itself is inside [20, 26], which is the same
// window around 23.
TEST(ReportULPower, MaximumPowerAndCalibrationTestsOfAPassingStep) {
    ReportStep step;
    step.In().m_MeasULPower = true;
    step.Report();

    // The whole call list is compared, so an additional, missing or reordered call fails the test.
    // The calibration record opens only after the verdict of the maximum-power record is written.
    EXPECT_EQ(step.Calls(),
              Join({Header(kMaxPower),
                    MaxPowerInstrumentItems(),
                    {"SetVerdictWithValidity(true,true)"},
                    Header(kCal),
                    {"AddIntResult(Measurement Count,10,,0,10,true)",
                     "AddTextResult(Integrity,OK,,0,10,true)", "AddDoubleResult(Tx Error,-0.5,dB,0,10,true)",
                     "SetLimits(-3,3)", "SetPassFail(true)", "AddDoubleResult(Tx Power,22.5,dBm,0,10,true)",
                     "SetLimits(20,26)", "SetPassFail(true)", "SetVerdictWithValidity(true,true)"}}));
    // Five lines for two tests: the calibration verification adds no log line of its own. Limits
    // that do not apply to a value are printed as "---", so the minimum shows only a lower limit
    // and the maximum only an upper one.
    EXPECT_EQ(step.Lines(), (std::vector<std::string>{
                                "RFDAX NR5G Measure EQP: TestName,Ref = NR5G_MaxPower, ",
                                "RFDAX NR5G Measure EQP: MPR          = 0.00",
                                "RFDAX NR5G Measure EQP: UL_Power(avg)= OK,22.50 [20.00, 26.00, PASS]",
                                "RFDAX NR5G Measure EQP: UL_Power(min)= OK,21.00 [20.00, ---, PASS]",
                                "RFDAX NR5G Measure EQP: UL_Power(max)= OK,24.00 [---, 26.00, PASS]",
                            }));
    EXPECT_TRUE(step.Codes().empty());
    EXPECT_EQ(step.FailFlag(), 0);
    EXPECT_EQ(step.instrument->ULModulationName(), "QPSK");
}

// Limits are inclusive: 20 and 26 pass, while a hundredth beyond them fails. Average, minimum and
// maximum are varied separately, so that a code or flag can be traced to the value that caused it.
TEST(ReportULPower, EachLimitPassesAtItsValueAndFailsBeyond) {
    struct Case {
        double avg, min, max;
        bool avgOk, minOk, maxOk;
        // Codes in the order they are added, which is not the order of the items: the minimum
        // (587) and maximum (588) come before the average (586), although the average is written
        // first. The second 586 belongs to the calibration error.
        std::vector<int> codes;
    };
    // The average and the calibration error cross their limits together, since both windows are 3
    // dB around 23: 19.99 - 23 = -3.01 is below -3, and 26.01 - 23 = 3.01 is above 3. That is why
    // a bad average gives 586 twice, while a bad minimum or maximum gives a single code.
    const Case cases[] = {
        {20.0, 20.0, 26.0, true, true, true, {}},  // every value on its limit
        {26.0, 20.0, 26.0, true, true, true, {}},
        {19.99, 20.0, 26.0, false, true, true, {586, 586}},  // average and its calibration error
        {26.01, 20.0, 26.0, false, true, true, {586, 586}},
        {22.5, 19.99, 24.0, true, false, true, {587}},
        {22.5, 21.0, 26.01, true, true, false, {588}},
        {19.0, 19.0, 27.0, false, false, false, {587, 588, 586, 586}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.avg) + " " + D(c.min) + " " + D(c.max));
        // A new step for each row, so the calls, codes and fail flag read below come from that row
        // alone.
        ReportStep step;
        step.In().m_MeasULPower = true;
        step.Eq().m_PowerAvg = c.avg;
        step.Eq().m_PowerMin = c.min;
        step.Eq().m_PowerMax = c.max;
        step.Report();
        // One result for all three powers, used for both records. With a minimum of 19.99 the
        // calibration error still passes its own check, yet the calibration verdict is false as
        // well.
        const bool passed = c.avgOk && c.minOk && c.maxOk;
        const std::string verdict = passed ? "true" : "false";
        EXPECT_EQ(Items(step.Calls(), "NR5G_MaxPower"),
                  Join({MaxPowerInstrumentItems("true", c.avgOk, c.minOk, c.maxOk, c.avg, c.min, c.max),
                        {"SetVerdictWithValidity(" + verdict + ",true)"}}));
        // Nine calibration items: count, integrity, Tx Error with its limits and pass/fail at 2 to
        // 4, Tx Power with the same at 5 to 7, and the verdict at 8. The size is asserted first
        // because the plain indexing below would otherwise read past the end.
        const std::vector<std::string> cal = Items(step.Calls(), "NR5G_RFCalVerification");
        ASSERT_EQ(cal.size(), 9u);
        EXPECT_EQ(cal[2], "AddDoubleResult(Tx Error," + D(c.avg - 23.0) + ",dB,0,10,true)");
        EXPECT_EQ(cal[4], std::string("SetPassFail(") + (c.avgOk ? "true" : "false") + ")");
        EXPECT_EQ(cal[8], "SetVerdictWithValidity(" + verdict + ",true)");
        EXPECT_EQ(step.Codes(), c.codes);
        EXPECT_EQ(step.FailFlag(), passed ? 0 : 1);
        // The log marks a failure with trailing arrows after the word, and the comparison includes
        // the spaces between them.
        const std::string text = c.avgOk ? "PASS" : "FAIL   <<<<<<";
        // Index 2 is the average, after the test name and the MPR line. The log prints two
        // decimals (22.50) where the record has the short form (22.5), hence Fixed here and D for
        // the items.
        EXPECT_EQ(step.Lines().at(2), "RFDAX NR5G Measure EQP: UL_Power(avg)= OK," + Fixed(c.avg) +
                                          " [20.00, 26.00, " + text + "]");
    }
}

// A power the instrument did not measure (the mark -999, or not a number)
// is written "-" with "-" limits, fails, makes its record invalid and adds
// its code; so does the calibration error computed from it. An invalid level
// changes none of that.
TEST(ReportULPower, AValueThatWasNotMeasuredIsADashThatFailsAndInvalidatesTheRecord) {
    // The calibration record repeats the average power, so a missing average turns up there as a
    // dash too, again with validity false.
    const std::string dash = "AddTextResult(Tx Power,-,dBm,0,10,false)";
    struct Case {
        const char* what;
        double avg, min, max;
        // The limit call follows at item + 1 and the pass/fail call at item + 2, which lets one
        // number describe all three changes to the expected list.
        int item;  // the index of the "-" item among the maximum-power items
        std::string limit;
        std::vector<int> codes;
    };
    // The limit call depends on the value: the average has two limits and gets SetTextLimits, the
    // minimum only a low one and the maximum only a high one. Both marks, -999 and NaN, are tried
    // on the average and must give the same result.
    const Case cases[] = {
        {"average -999", kNotMeasured, 21.0, 24.0, 3, "SetTextLimits(-,-)", {586, 586}},
        {"average NaN", kNaN, 21.0, 24.0, 3, "SetTextLimits(-,-)", {586, 586}},
        {"minimum -999", 22.5, kNotMeasured, 24.0, 6, "SetTextLowLimit(-)", {587}},
        {"maximum NaN", 22.5, 21.0, kNaN, 9, "SetTextHighLimit(-)", {588}},
    };
    // Indexed by the same positions as the item list, so only entries 3, 6 and 9 are filled; the
    // empty ones are never read by the cases above.
    const char* names[] = {"", "", "", "Tx Power", "", "", "Min Tx Power", "", "", "Max Tx Power"};
    for (bool levelValid : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (levelValid ? "" : ", invalid level"));
            ReportStep step;
            step.In().m_MeasULPower = true;
            step.Eq().m_PowerAvg = c.avg;
            step.Eq().m_PowerMin = c.min;
            step.Eq().m_PowerMax = c.max;
            if (!levelValid) {
                step.InvalidLevel();
            }
            step.Report();
            const std::string valid = levelValid ? "true" : "false";
            // The helper first builds a numeric entry even for the missing value; the two
            // assignments below replace it and its limit call. The false pass/fail two places
            // further on comes from the flags passed here and is kept.
            std::vector<std::string> expected =
                MaxPowerInstrumentItems(valid, c.item != 3, c.item != 6, c.item != 9, c.avg, c.min, c.max);
            expected[static_cast<std::size_t>(c.item)] =
                std::string("AddTextResult(") + names[c.item] + ",-,dBm,0,10,false)";
            expected[static_cast<std::size_t>(c.item) + 1] = c.limit;
            // Validity is false even with a valid level, because one power that was not measured
            // is enough to invalidate the whole record.
            expected.push_back("SetVerdictWithValidity(false,false)");
            EXPECT_EQ(Items(step.Calls(), "NR5G_MaxPower"), expected);
            const std::vector<std::string> cal = Items(step.Calls(), "NR5G_RFCalVerification");
            ASSERT_EQ(cal.size(), 9u);
            // Only the average feeds the calibration record. When the minimum or maximum is
            // missing, its items keep their numbers and it takes over just the failed verdict,
            // while its validity still follows the level alone.
            if (c.item == 3) {
                EXPECT_EQ(cal[2], "AddTextResult(Tx Error,-,dB,0,10,false)");
                EXPECT_EQ(cal[3], "SetTextLimits(-,-)");
                EXPECT_EQ(cal[4], "SetPassFail(false)");
                EXPECT_EQ(cal[5], dash);
                EXPECT_EQ(cal[8], "SetVerdictWithValidity(false,false)");
            } else {
                EXPECT_EQ(cal[8], "SetVerdictWithValidity(false," + valid + ")");
            }
            // The same codes as for a measured value beyond its limit: a reader of the codes
            // cannot tell the two apart, only the dash in the record can.
            EXPECT_EQ(step.Codes(), c.codes);
            EXPECT_EQ(step.FailFlag(), 1);
        }
    }
}

// A power block the plug-in never wrote (a step whose tester did not
// measure) shows no zeros: its count, integrity and powers are "-", and the
// tests fail.
TEST(ReportULPower, APowerBlockNeverWrittenIsNotMeasured) {
    ReportStep step;
    step.In().m_MeasULPower = true;
    // Replaces the values ReportStep filled in with a freshly initialised block, the state of an
    // output that no measurement has written.
    step.Eq() = KORA_Algorithm_Vantor_SUB6_Outputs_Equipment{};
    step.Report();
    // Count and integrity turn into text results but keep validity "true"; the false validity of
    // the verdict goes with the three powers. Total MPR is still written as 0, so it does not
    // depend on this block.
    EXPECT_EQ(Items(step.Calls(), "NR5G_MaxPower"),
              (std::vector<std::string>{
                  "AddDoubleParameter(total MPR,0,dB,0,10)", "AddTextResult(Measurement Count,-,,0,10,true)",
                  "AddTextResult(Integrity,-,,0,10,true)", "AddTextResult(Tx Power,-,dBm,0,10,false)",
                  "SetTextLimits(-,-)", "SetPassFail(false)", "AddTextResult(Min Tx Power,-,dBm,0,10,false)",
                  "SetTextLowLimit(-)", "SetPassFail(false)", "AddTextResult(Max Tx Power,-,dBm,0,10,false)",
                  "SetTextHighLimit(-)", "SetPassFail(false)", "SetVerdictWithValidity(false,false)"}));
    EXPECT_EQ(step.FailFlag(), 1);
}

// The powers stay at 22.5, 21 and 24, all inside their limits, so the failures here come from the
// reliability value alone. The numbers are still shown and the record stays valid: unlike a
// missing power, an unreliable one fails without becoming a dash.
TEST(ReportULPower, AnUnreliableMeasurementFailsEveryCheck) {
    struct Case {
        int reliability;
        // Two spellings of one state: the short text goes into the Integrity item of the record,
        // the long name into the log lines in place of "OK".
        std::string name, shortText, explanation;
    };
    const Case cases[] = {
        {2, "OVERDRIVEN", "OVR", "ERROR: The input single level was too high."},
        {4, "ERROR_ACQUISITION", "ERA", "ERROR: The input single couldn't be properly decoded."},
    };
    for (const Case& c : cases) {
        ReportStep step;
        step.In().m_MeasULPower = true;
        step.Eq().m_PowerReliability = c.reliability;
        step.Report();
        EXPECT_EQ(Items(step.Calls(), "NR5G_MaxPower"),
                  Join({MaxPowerInstrumentItems("true", false, false, false, 22.5, 21.0, 24.0, c.shortText),
                        {"SetVerdictWithValidity(false,true)"}}));
        const std::vector<std::string> cal = Items(step.Calls(), "NR5G_RFCalVerification");
        // A Tx Error of -0.5 is well inside [-3, 3]; it fails only because the measurement it is
        // computed from is unreliable.
        EXPECT_EQ(cal.at(4), "SetPassFail(false)");  // Tx Error
        EXPECT_EQ(cal.at(8), "SetVerdictWithValidity(false,true)");
        // The same list and order as when all three powers are out of their limits: minimum,
        // maximum, average, then the calibration error.
        EXPECT_EQ(step.Codes(), (std::vector<int>{587, 588, 586, 586}));
        EXPECT_EQ(step.FailFlag(), 1);
        // The explanation is one more line between the test name and the MPR, so the power lines
        // move down by one compared with a reliable measurement.
        EXPECT_EQ(
            step.Lines(),
            (std::vector<std::string>{
                "RFDAX NR5G Measure EQP: TestName,Ref = NR5G_MaxPower, ",
                c.explanation,
                "RFDAX NR5G Measure EQP: MPR          = 0.00",
                "RFDAX NR5G Measure EQP: UL_Power(avg)= " + c.name + ",22.50 [20.00, 26.00, FAIL   <<<<<<]",
                "RFDAX NR5G Measure EQP: UL_Power(min)= " + c.name + ",21.00 [20.00, ---, FAIL   <<<<<<]",
                "RFDAX NR5G Measure EQP: UL_Power(max)= " + c.name + ",24.00 [---, 26.00, FAIL   <<<<<<]",
            }));
    }
}

// Validity and verdict are independent. With good powers an invalid level leaves the pass/fail
// calls true, adds no code and does not raise the fail flag; with a maximum of 27 against 26 the
// usual 588 and the flag appear, just as with a valid level.
TEST(ReportULPower, AnInvalidLevelMarksTheItemsAndTheTestsButLeavesTheVerdict) {
    for (bool failing : {false, true}) {
        ReportStep step;
        step.In().m_MeasULPower = true;
        if (failing) {
            step.Eq().m_PowerMax = 27.0;
        }
        step.InvalidLevel();
        step.Report();
        const std::string verdict = failing ? "false" : "true";
        EXPECT_EQ(
            Items(step.Calls(), "NR5G_MaxPower"),
            Join({MaxPowerInstrumentItems("false", true, true, !failing, 22.5, 21.0, failing ? 27.0 : 24.0),
                  {"SetVerdictWithValidity(" + verdict + ",false)"}}));
        // The level also reaches the calibration record: its error and power keep their numbers
        // but carry validity false, and so does its verdict.
        const std::vector<std::string> cal = Items(step.Calls(), "NR5G_RFCalVerification");
        EXPECT_EQ(cal.at(2), "AddDoubleResult(Tx Error,-0.5,dB,0,10,false)");
        EXPECT_EQ(cal.at(5), "AddDoubleResult(Tx Power,22.5,dBm,0,10,false)");
        EXPECT_EQ(cal.at(8), "SetVerdictWithValidity(" + verdict + ",false)");
        // The log has no separate validity field, so the mark is appended to the result word
        // inside the brackets.
        EXPECT_EQ(step.Lines().at(2),
                  "RFDAX NR5G Measure EQP: UL_Power(avg)= OK,22.50 [20.00, 26.00, PASS - Invalid Data]");
        EXPECT_EQ(step.FailFlag(), failing ? 1 : 0);
        EXPECT_EQ(step.Codes(), failing ? std::vector<int>{588} : std::vector<int>{});
    }
}

// Two steps with the same inputs, one with its logger removed, are compared with each other
// instead of with fixed texts. Codes, log lines and the fail flag must not depend on whether an
// XML logger is attached.
TEST(ReportULPower, WithoutALoggerTheSameCodesFlagAndLinesButNoCalls) {
    for (bool failing : {false, true}) {
        ReportStep with;
        ReportStep without;
        for (ReportStep* step : {&with, &without}) {
            step->In().m_MeasULPower = true;
            if (failing) {
                step->Eq().m_PowerAvg = 19.5;
                step->Eq().m_PowerMin = 19.0;
            }
        }
        // Has to come before Report, which is where the calls are made; a null logger is a
        // supported state and means that nothing is recorded.
        without.instrument->SetXML_Logger(nullptr);
        with.Report();
        without.Report();
        EXPECT_TRUE(without.Calls().empty());
        // Guards the comparison: if the step with a logger recorded nothing either, the empty list
        // of the other one would prove nothing.
        EXPECT_FALSE(with.Calls().empty());
        EXPECT_EQ(without.Codes(), with.Codes());
        EXPECT_EQ(without.Lines(), with.Lines());
        EXPECT_EQ(without.FailFlag(), failing ? 1 : 0);
        EXPECT_EQ(with.FailFlag(), failing ? 1 : 0);
    }
}

TEST(ReportULPower, MinimumPowerTest) {
    // -45 dBm expected with a lower level limit of -40 dBm: the minimum-power
    // test at -40 dBm, limits [-70, upper limit of the 20 MHz channel at
    // 3450 MHz, -40 + 1.3], the calibration deltas [-10, upper + 40].
    ReportStep step;
    step.In().m_MeasULPower = true;
    // -45 is at or below the -40 limit, which selects the minimum-power test. From there on -40 is
    // the target, not -45: the Tx Error is -41 - (-40) = -1, where the requested power would have
    // given 4.
    step.In().m_ULPower = -45.0;
    step.In().m_MeasULPowerLevelLimitMin = -40.0;
    step.Eq().m_PowerAvg = -41.0;
    step.Eq().m_PowerMin = -70.0;  // on the fixed lower limit
    step.Eq().m_PowerMax = -38.7;  // on the upper limit
    step.Report();

    HeaderExpect minPower{"NR5G_MinPower", 7204, "NR5G_MinPower", "NR5G_MinPower", -40.0};
    // A copy, since kCal is shared and constant. The handle of 2 stays right because the
    // minimum-power record is opened before this one.
    HeaderExpect cal = kCal;
    cal.target = -40.0;
    // The upper delta limit is written as the sum -38.7 + 40.0 because in double arithmetic it is
    // not exactly 1.3; formatting the literal 1.3 would give a different text.
    EXPECT_EQ(
        step.Calls(),
        Join({Header(minPower),
              {"AddDoubleParameter(total MPR,0,dB,0,10)", "AddIntResult(Measurement Count,10,,0,10,true)",
               "AddTextResult(Integrity,OK,,0,10,true)", "AddDoubleResult(Tx Power,-41,dBm,0,10,true)",
               "SetLimits(-70,-38.7)", "SetPassFail(true)", "AddDoubleResult(Min Tx Power,-70,dBm,0,10,true)",
               "SetLowLimit(-70)", "SetPassFail(true)", "AddDoubleResult(Max Tx Power,-38.7,dBm,0,10,true)",
               "SetHighLimit(-38.7)", "SetPassFail(true)", "SetVerdictWithValidity(true,true)"},
              Header(cal),
              {"AddIntResult(Measurement Count,10,,0,10,true)", "AddTextResult(Integrity,OK,,0,10,true)",
               "AddDoubleResult(Tx Error,-1,dB,0,10,true)", "SetLimits(-10," + D(-38.7 + 40.0) + ")",
               "SetPassFail(true)", "AddDoubleResult(Tx Power,-41,dBm,0,10,true)", "SetLimits(-70,-38.7)",
               "SetPassFail(true)", "SetVerdictWithValidity(true,true)"}}));
    EXPECT_EQ(step.Lines().at(0), "RFDAX NR5G Measure EQP: TestName,Ref = NR5G_MinPower, ");
    EXPECT_EQ(step.FailFlag(), 0);
}

// The minimum-power test is the step's when the expected power is at most
// the level limit: on the limit it is, just above it is not.
TEST(ReportULPower, TheMinimumPowerTestStartsAtTheLevelLimit) {
    // Two powers a hundredth apart, on and just above the limit. Only the first call is checked,
    // since it shows which record is opened first: at -39.99 there is no power test and the
    // calibration verification leads.
    for (double power : {-40.0, -39.99}) {
        SCOPED_TRACE(power);
        ReportStep step;
        step.In().m_MeasULPower = true;
        step.In().m_ULPower = power;
        step.In().m_MeasULPowerLevelLimitMin = -40.0;
        step.Eq().m_PowerAvg = -41.0;
        step.Report();
        const std::vector<std::string> calls = step.Calls();
        ASSERT_FALSE(calls.empty());
        // Comparing doubles with == is exact here, because the loop value comes from the same
        // literal and is not computed.
        EXPECT_EQ(calls.front(), power == -40.0 ? "BeginTest(NR5G_MinPower,7204,0)"
                                                : "BeginTest(NR5G_RFCalVerification,7210,0)");
    }
}

// A step at 10 dBm runs neither power test, but the calibration verification still takes place.
// Its windows follow the requested power: 10 plus or minus 3 gives [7, 13], and the average of 9
// gives an error of -1.
TEST(ReportULPower, NeitherMaximumNorMinimumPower) {
    ReportStep step;
    step.In().m_MeasULPower = true;
    step.In().m_ULPower = 10.0;
    step.Eq().m_PowerAvg = 9.0;
    step.Report();
    HeaderExpect cal = kCal;
    cal.target = 10.0;
    // With no power test before it, the calibration record is the first one opened.
    cal.handle = 1;
    const std::vector<std::string> calls = step.Calls();
    // If the calls belonging to this record are as many as all the calls, no other test was
    // written.
    EXPECT_EQ(TestCalls(calls, "NR5G_RFCalVerification").size(), calls.size());  // the only test
    EXPECT_EQ(Items(calls, "NR5G_RFCalVerification"),
              (std::vector<std::string>{
                  "AddIntResult(Measurement Count,10,,0,10,true)", "AddTextResult(Integrity,OK,,0,10,true)",
                  "AddDoubleResult(Tx Error,-1,dB,0,10,true)", "SetLimits(-3,3)", "SetPassFail(true)",
                  "AddDoubleResult(Tx Power,9,dBm,0,10,true)", "SetLimits(7,13)", "SetPassFail(true)",
                  "SetVerdictWithValidity(true,true)"}));
    // The log names no test.
    EXPECT_EQ(step.Lines().at(0), "RFDAX NR5G Measure EQP: MPR          = 0.00");
}

// ---- The handset's self-test beside the instrument (mode DUAL) ------------------------

void DualSelfTest(ReportStep& step, double power = 22.0) {
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_DUAL;
    step.In().m_MeasULPower = true;
    step.In().m_SelfTestMeasULPower = true;
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = step.SelfTest();
    st.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_POWER] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_POWER] = true;
    st.m_SelfTestTxPower = power;
    st.m_SelfTestMeasCount = 5;
}

// What the maximum-power record holds when there is no self-test to report. Unlike a self-test
// power marked as not measured, these dashes have validity "true" and no pass/fail call, so they
// leave the verdict alone. The underscores around the names are part of the expected text.
const std::vector<std::string> kNotAvailableA = {
    "AddTextResult(Measurement Count SelfTest,-,,0,10,true)",
    "AddTextResult(Error Bitmask SelfTest,-,,0,16,true)",
    "AddTextResult(Tx Measure Error Code,-,,0,16,true)",
    "AddTextResult(_Tx Power_SelfTest_,-,dBm,0,10,true)",
    "SetTextLimits(-,-)",
    "AddTextResult(_Tx Power Delta_,-,dB,0,10,true)",
    "SetTextLimits(-,-)",
};
// The calibration form of the same list, longer by the self-test's Tx error and its limits, which
// stand before the power.
const std::vector<std::string> kNotAvailableB = {
    "AddTextResult(Measurement Count SelfTest,-,,0,10,true)",
    "AddTextResult(Error Bitmask SelfTest,-,,0,16,true)",
    "AddTextResult(Tx Measure Error Code,-,,0,16,true)",
    "AddTextResult(Tx_Error_SelfTest,-,dB,0,10,true)",
    "SetTextLimits(-,-)",
    "AddTextResult(_Tx Power_SelfTest_,-,dBm,0,10,true)",
    "SetTextLimits(-,-)",
    "AddTextResult(_Tx Power Delta_,-,dB,0,10,true)",
    "SetTextLimits(-,-)",
};
// The calibration items of the default step without the verdict, because in dual mode the
// self-test items are written between the two.
const std::vector<std::string> kCalInstrument = {
    "AddIntResult(Measurement Count,10,,0,10,true)",
    "AddTextResult(Integrity,OK,,0,10,true)",
    "AddDoubleResult(Tx Error,-0.5,dB,0,10,true)",
    "SetLimits(-3,3)",
    "SetPassFail(true)",
    "AddDoubleResult(Tx Power,22.5,dBm,0,10,true)",
    "SetLimits(20,26)",
    "SetPassFail(true)",
};

// With the handset's object listed first, its self-test is found and both records gain the
// self-test items. The instrument's items come first and are unchanged, then the self-test's, then
// the difference between the two, and a single verdict closes the record.
TEST(ReportULPower, DualModeWithTheHandsetObjectBeforeTheInstrument) {
    ReportStep step;
    DualSelfTest(step);
    step.Report();
    HeaderExpect maxPower = kMaxPower;
    maxPower.device = "Dual";
    HeaderExpect cal = kCal;
    cal.device = "Dual";
    const std::vector<std::string> selfTestCounts = {
        "AddDoubleResult(Measurement Count SelfTest,5,,0,10,true)",
        "AddTextResult(Error Bitmask SelfTest,0x0,,0,16,true)",
        "AddTextResult(Tx Measure Error Code,0x0,,0,16,true)"};
    const std::vector<std::string> selfTestPower = {"AddDoubleResult(Tx Power_SelfTest,22,dBm,0,10,true)",
                                                    "SetLimits(20,26)", "SetPassFail(true)"};
    // Instrument minus handset: 22.5 - 22 = 0.50, allowed up to 2 dB either way. It is written as
    // text with two decimals, unlike the powers, which are numeric results.
    const std::vector<std::string> delta = {"AddTextResult(Tx Power Delta,0.50,dB,0,10,true)",
                                            "SetTextLimits(-2.00,2.00)", "SetPassFail(true)"};
    EXPECT_EQ(
        step.Calls(),
        Join({Header(maxPower),
              MaxPowerInstrumentItems(),
              selfTestCounts,
              selfTestPower,
              delta,
              {"SetVerdictWithValidity(true,true)"},
              Header(cal),
              kCalInstrument,
              selfTestCounts,
              {"AddDoubleResult(Tx Error SelfTest,-1,dB,0,10,true)", "SetLimits(-3,3)", "SetPassFail(true)"},
              selfTestPower,
              delta,
              {"SetVerdictWithValidity(true,true)"}}));
    const std::vector<std::string> lines = step.Lines();
    // Five instrument lines as in a step without self-test, then two for the handset. The size is
    // asserted so that the indexing below stays in range.
    ASSERT_EQ(lines.size(), 7u);
    EXPECT_EQ(lines[5], "RFDAX NR5G Measure SelfTest: MPR          = 0.00");
    EXPECT_EQ(lines[6], "RFDAX NR5G Measure SelfTest: UL_Power(avg)= 0x0,22.00 [20.00, 26.00, PASS]");
    EXPECT_EQ(step.FailFlag(), 0);
}

// Two different reasons for having no self-test, with the same outcome: dashes in both records, a
// closing log line, and a step that still passes on the instrument's values.
TEST(ReportULPower, DualModeWithoutASelfTestSourceWritesDashes) {
    struct Case {
        const char* what;
        bool handsetFirst;
        double threshold;
    };
    // Each row isolates one reason. In the first the threshold of -20 is far below the power, so
    // the order of the list decides; in the second the order is right, but 30 is above the
    // handset's 22.
    const Case cases[] = {
        {"the instrument's entry is the first of the list", false, -20.0},
        {"the handset's power is below the self-test threshold", true, 30.0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportStep step(c.handsetFirst);
        DualSelfTest(step);
        step.Base().m_SelfTestTxPowerLimit = c.threshold;
        step.Report();
        EXPECT_EQ(Items(step.Calls(), "NR5G_MaxPower"),
                  Join({MaxPowerInstrumentItems(), kNotAvailableA, {"SetVerdictWithValidity(true,true)"}}));
        EXPECT_EQ(Items(step.Calls(), "NR5G_RFCalVerification"),
                  Join({kCalInstrument, kNotAvailableB, {"SetVerdictWithValidity(true,true)"}}));
        ASSERT_FALSE(step.Lines().empty());
        EXPECT_EQ(step.Lines().back(), "NR5G Tx Power SelfTest not supported");
        EXPECT_EQ(step.FailFlag(), 0);
    }
}

// When the instrument's entry is no longer in the session's list, the self-test is read from the
// last entry. The two candidates hold different powers, 100 and 21.5, so taking the wrong record
// shows up in the items.
TEST(ReportULPower, DualModeTakesTheLastEntryWhenTheOwnOneIsGone) {
    ReportStep step;
    DualSelfTest(step, 100.0);  // the handset object's record must not be taken
    // Another algorithm of the session dies (the list is emptied) and one is
    // created: the instrument's entry is no longer listed.
    { Measure gone(&step.session); }
    // Declared after the step, so it is destroyed before the session it points to, and it must
    // stay alive until Report has read its record.
    Measure latest(&step.session);
    step.SetUp();
    // Applied again after SetUp, so that the dual-mode inputs and the decoy power of 100 are in
    // place when Report runs.
    DualSelfTest(step, 100.0);
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = latest.Mobile()[0];
    st.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_POWER] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_POWER] = true;
    st.m_SelfTestTxPower = 21.5;
    st.m_SelfTestMeasCount = 2;
    step.Report();
    const std::vector<std::string> items = Items(step.Calls(), "NR5G_MaxPower");
    // Index 12 is the first item after the twelve of the instrument; the count, the bitmask and
    // the error code take 12 to 14, which puts the self-test power at 15.
    EXPECT_EQ(items.at(12), "AddDoubleResult(Measurement Count SelfTest,2,,0,10,true)");
    EXPECT_EQ(items.at(15), "AddDoubleResult(Tx Power_SelfTest,21.5,dBm,0,10,true)");
}

// A self-test power the handset marks not measured, beside a measured
// instrument power: the self-test item and its calibration error are "-" and
// fail (code 586 each), the delta computed from it keeps the mark ("-", no
// verdict of its own), and both records are invalid.
TEST(ReportULPower, DualModeASelfTestPowerThatWasNotMeasuredIsADashThatFails) {
    ReportStep step;
    DualSelfTest(step, kNotMeasured);
    step.Report();
    const std::vector<std::string> maxPower = Items(step.Calls(), "NR5G_MaxPower");
    // 22 = 12 instrument items, 3 self-test counts, 3 for the self-test power, 3 for the delta and
    // the verdict. The comparison below starts at 15 and so covers the last seven.
    ASSERT_EQ(maxPower.size(), 22u);
    EXPECT_EQ(std::vector<std::string>(maxPower.begin() + 15, maxPower.end()),
              (std::vector<std::string>{
                  "AddTextResult(Tx Power_SelfTest,-,dBm,0,10,false)", "SetTextLimits(-,-)",
                  "SetPassFail(false)", "AddTextResult(Tx Power Delta,-,dB,0,10,true)",
                  "SetTextLimits(-2.00,2.00)", "SetPassFail(true)", "SetVerdictWithValidity(false,false)"}));
    const std::vector<std::string> cal = Items(step.Calls(), "NR5G_RFCalVerification");
    // The self-test's error sits at 11, after eight instrument items and three counts, and its
    // limits and pass/fail reach up to index 13.
    ASSERT_GE(cal.size(), 14u);
    EXPECT_EQ(cal[11], "AddTextResult(Tx Error SelfTest,-,dB,0,10,false)");
    EXPECT_EQ(cal.back(), "SetVerdictWithValidity(false,false)");
    EXPECT_EQ(step.Codes(), (std::vector<int>{586, 586}));
    EXPECT_EQ(step.FailFlag(), 1);
}

// Failures that come from the handset's side only: the instrument's powers are the passing
// defaults throughout. Both records fail but remain valid, since nothing is missing.
TEST(ReportULPower, DualModeDeltaAndSelfTestFailures) {
    struct Case {
        const char* what;
        double power;
        std::uint32_t bitmask;
        bool passFlag;
        std::vector<int> codes;
        std::string bitmaskText;
    };
    // The bitmask rows keep the power at 22, within its limits, so the bitmask alone causes the
    // failure. Clearing the pass flag as well adds a second 586. A set bitmask is printed with
    // eight hexadecimal digits, whereas zero is the short "0x0".
    const Case cases[] = {
        // 22.5 - 20.4 = 2.1 beyond the delta limit of 2: both tests fail, no code.
        {"delta", 20.4, 0, true, {}, "0x0"},
        // A self-test bitmask fails the self-test power (and is "N/A" when the
        // handset passed it, its hexadecimal value when not).
        {"bitmask, passed", 22.0, 0x1A, true, {586}, "N/A"},
        {"bitmask, not passed", 22.0, 0x1A, false, {586, 586}, "0x0000001A"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportStep step;
        DualSelfTest(step, c.power);
        // Set after DualSelfTest, which would otherwise put the pass flag back to true.
        step.SelfTest().m_SelfTestErrorBitmask = c.bitmask;
        step.SelfTest().m_SelfTestPassed[KORA_SELF_TEST_PASSED_POWER] = c.passFlag;
        step.Report();
        EXPECT_EQ(step.Codes(), c.codes);
        EXPECT_EQ(step.FailFlag(), 1);
        const std::vector<std::string> maxPower = Items(step.Calls(), "NR5G_MaxPower");
        const std::vector<std::string> cal = Items(step.Calls(), "NR5G_RFCalVerification");
        ASSERT_FALSE(maxPower.empty());
        ASSERT_FALSE(cal.empty());
        EXPECT_EQ(maxPower.back(), "SetVerdictWithValidity(false,true)");
        EXPECT_EQ(cal.back(), "SetVerdictWithValidity(false,true)");
        // The bitmask follows the self-test count, which is item 12.
        EXPECT_EQ(maxPower.at(13), "AddTextResult(Error Bitmask SelfTest," + c.bitmaskText + ",,0,16,true)");
    }
}

}  // namespace
