// The modulation test "NR5G_TxMod" through the report entries: its checks of
// EVM, frequency error, origin offset, spectral flatness and in-band emission,
// the VSWR check of the handset, the self-test items of the dual mode and the
// handset's own test in mode ON.

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>
#include <vector>

#include "report_step.h"

using namespace report_test;

namespace {

// Each test fills a simulated step with known measurements, sets the switches of the checks it
// wants, runs the report entry and compares what came out: the recorded result-logger calls, the
// error codes, the step's fail flag and the text log lines. The expected calls are built from
// string helpers, one for each stretch of the record, and joined in the order of writing: header,
// instrument summary, self-test summary, data set, verdict. Since whole lists are compared, an
// extra, missing or moved call fails a test. Helpers that fill the step write default passing
// values, so a test must make its own changes after them and before the report call.
const HeaderExpect kTxMod{"NR5G_TxMod", 10111, "NR5G_TxMod", "NR5G_TxMod"};

// The power is passed as finished text, not as a number, because the description shows one decimal
// only. A step at 10.01 dBm therefore expects "10.0" here although its limit follows the exact
// power.
std::string UlDesc(const std::string& power = "23.0") {
    return "n78_620000_20MHz_30KHz_25@12_" + power + "dBm_QPSK_DFT-s-OFDM";
}

// What the tester measured of the modulation in the default step.
void FillModulation(KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& eq) {
    // These two reappear in Summary: the count of 5 as an integer item and the reliability of 1 as
    // "OK". A test that changes them must change its expected summary too. The power of 22.5 dBm
    // expected there is not set here; it belongs to the step's own defaults.
    eq.m_TxQualityMeasCount = 5;
    eq.m_TxQualityReliability = 1;
    // Average and maximum differ for data and DMRS alike, so a report that swaps any two of the
    // four values is caught. Only the averages are judged; both lie well below the 17.5 % limit.
    eq.m_EvmData = 2.0;
    eq.m_EvmDataMax = 2.5;
    eq.m_EvmDmrs = 1.8;
    eq.m_EvmDmrsMax = 2.2;
    eq.m_FreqErrorAvg = 0.01;
    eq.m_FreqErrorWorst = 0.03;
    eq.m_OriginOffset = -35.0;
    // The four flatness values pass their limits of 4, 8, 5 and 7, in the order R1, R2, R12, R21.
    // FlatnessExpect repeats them as its defaults, so both places have to change together.
    eq.m_FlatnessR1 = 3.0;
    eq.m_FlatnessR2 = 5.0;
    eq.m_FlatnessR12 = 2.0;
    eq.m_FlatnessR21 = 1.5;
    eq.m_MinPeakR1 = -1.0;
    eq.m_MaxPeakR1 = 2.0;
    eq.m_MinPeakR2 = -3.0;
    eq.m_MaxPeakR2 = 2.0;
    // Margins pass at zero or above and powers pass at or below their own limit, so every in-band
    // emission value here passes. The values are distinct, which ties each expected item in
    // IbeItems to one field.
    eq.m_IbeWorstMargin = 5.0;
    eq.m_IbeWorstRB = 7;
    eq.m_IbeGeneralMargin = 4.0;
    eq.m_IbeGeneralPower = -30.0;
    eq.m_IbeGeneralRB = 3;
    eq.m_IbeIqImageMargin = 6.0;
    eq.m_IbeIqImagePower = -35.0;
    eq.m_IbeIqImageRB = 9;
    eq.m_IbeCarrierLeakagePower = -40.0;
    eq.m_IbeCarrierLeakageMargin = 8.0;
}

// The instrument's summary items of the test.
std::vector<std::string> Summary(const std::string& integrity = "OK") {
    // These three items open every record of the instrument, before any data set. Tests that look
    // at items by position count on exactly three entries here.
    return {"AddIntResult(Measurement Count,5,,0,10,true)",
            "AddTextResult(Integrity," + integrity + ",,0,10,true)",
            "AddDoubleResult(Tx Power,22.5,dBm,0,10,true)"};
}

// Leaves the data set open: the caller appends the items and then "EndDataSet(1)" itself.
// VswrItems does not use this helper, since its data set carries one parameter more and closes
// itself.
std::vector<std::string> Open(const std::string& dataSet, const std::string& ulDesc = UlDesc()) {
    return {"AddDataSet(" + dataSet + ")", "BeginDataSet()",
            "AddTextParameter(UL Desc," + ulDesc + ",,0,10)"};
}

// A judged double item: its value and limit, or "-" (not valid) with a "-"
// limit when it was not measured.
std::string ValueItem(const std::string& name, double value, const std::string& unit) {
    // The last field is the validity. A missing value turns the item from a double into a text "-"
    // and makes it invalid, while dashes for things never asked of the handset are expected
    // elsewhere with true.
    return NotMeasured(value) ? "AddTextResult(" + name + ",-," + unit + ",0,10,false)"
                              : "AddDoubleResult(" + name + "," + D(value) + "," + unit + ",0,10,true)";
}
std::string HighLimitItem(double value, const std::string& limit) {
    // The limit comes as text so that it matches the logged form exactly, for instance "17.5". It
    // has to follow its ValueItem directly, because the limit call applies to the item written
    // just before.
    return NotMeasured(value) ? "SetTextHighLimit(-)" : "SetHighLimit(" + limit + ")";
}

std::vector<std::string> EvmItems(double data, double dmrs, bool dataOk, bool dmrsOk) {
    // A missing average still gets its SetPassFail call, with false, so the number of calls is the
    // same in every case. The maxima are fixed at the 2.5 and 2.2 of FillModulation and carry
    // neither limit nor verdict.
    return {ValueItem("Tx Data EVM", data, "%"), HighLimitItem(data, "17.5"),
            "SetPassFail(" + B(dataOk) + ")",    "AddDoubleResult(Tx Data EVM Max,2.5,%,0,10,true)",
            ValueItem("Tx DMRS EVM", dmrs, "%"), HighLimitItem(dmrs, "17.5"),
            "SetPassFail(" + B(dmrsOk) + ")",    "AddDoubleResult(Tx DMRS EVM Max,2.2,%,0,10,true)"};
}

// The modulation test's last call: SetVerdict, or, when a value was not
// measured, SetVerdictWithValidity with valid false.
std::string TxModVerdict(bool ok, bool measured = true) {
    // Validity is separate from passing: a value of 17.51 % fails with a plain SetVerdict(false),
    // while a missing value fails with SetVerdictWithValidity(false,false).
    return measured ? "SetVerdict(" + B(ok) + ")" : "SetVerdictWithValidity(" + B(ok) + ",false)";
}

// A step with the modulation measurements named by the test switched on.
struct TxModStep : ReportStep {
    // Only values are filled in here, no measurement switch is set; each test turns on its own,
    // and otherwise no data set is expected. The flag goes to the base step and decides whether a
    // handset object stands before the instrument's.
    explicit TxModStep(bool handsetFirst = true) : ReportStep(handsetFirst) { FillModulation(Eq()); }
};

// ---- EVM -----------------------------------------------------------------------

TEST(ReportTxMod, EvmIsJudgedInclusivelyAndNeedsAReliableBlock) {
    // Both EVM averages are judged against the same 17.5 % limit, but each has its own code: 593
    // for data and 595 for DMRS. The cases change one value at a time, so a verdict leaking from
    // one to the other shows up.
    struct Case {
        double data, dmrs;
        int reliability;
        bool dataOk, dmrsOk;
        std::vector<int> codes;
    };
    // The row with reliability 4 keeps the passing values 2.0 and 1.8 and still expects both
    // codes, because an unreliable block fails everything taken from it. NaN and the not-measured
    // mark each fail only the value that holds them.
    const Case cases[] = {
        {2.0, 1.8, 1, true, true, {}},
        {17.5, 17.5, 1, true, true, {}},  // at the limit
        {17.51, 1.8, 1, false, true, {593}},
        {2.0, 17.51, 1, true, false, {595}},
        {2.0, 1.8, 4, false, false, {593, 595}},
        {kNaN, 1.8, 1, false, true, {593}},
        {2.0, kNotMeasured, 1, true, false, {595}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.data) + " " + D(c.dmrs) + " " + std::to_string(c.reliability));
        TxModStep step;
        step.In().m_MeasTxEvm = true;
        step.Eq().m_EvmData = c.data;
        step.Eq().m_EvmDmrs = c.dmrs;
        step.Eq().m_TxQualityReliability = c.reliability;
        step.Report();
        const bool ok = c.dataOk && c.dmrsOk;
        // The result log shortens the reliability name to "ERA", whereas the text log below spells
        // it "ERROR_ACQUISITION". Both come from the same number, so the test keeps two names.
        const std::string integrity = c.reliability == 1 ? "OK" : "ERA";
        // The full call list is compared here, header included. Many later tests go through Items
        // and start with the summary, so header errors surface in tests like this one.
        EXPECT_EQ(step.Calls(),
                  Join({Header(kTxMod),
                        Summary(integrity),
                        Open("EVM"),
                        EvmItems(c.data, c.dmrs, c.dataOk, c.dmrsOk),
                        {"EndDataSet(1)", TxModVerdict(ok, !NotMeasured(c.data) && !NotMeasured(c.dmrs))}}));
        EXPECT_EQ(step.Codes(), c.codes);
        EXPECT_EQ(step.FailFlag(), ok ? 0 : 1);
        const std::string name = c.reliability == 1 ? "OK" : "ERROR_ACQUISITION";
        // The text log prints the raw number even where the result log shows "-", and keeps the
        // 17.50 limit beside it. The missing lower limit appears as "---".
        EXPECT_EQ(step.LinesStartingWith("RFDAX NR5G Measure EQP: EVM"),
                  (std::vector<std::string>{
                      "RFDAX NR5G Measure EQP: EVM          = " + name + "," + Fixed(c.data) +
                          ",2.50 [---, 17.50, " + (c.dataOk ? "PASS" : "FAIL   <<<<<<") + "]",
                      "RFDAX NR5G Measure EQP: EVM(DMRS)    = " + name + "," + Fixed(c.dmrs) +
                          ",2.20 [---, 17.50, " + (c.dmrsOk ? "PASS" : "FAIL   <<<<<<") + "]"}));
    }
}

// The handset's self-test EVM beside the instrument's in mode DUAL.
void DualEvm(ReportStep& step, double selfTestEvm, double deltaLimit) {
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_DUAL;
    // Despite its name this is a power threshold, not an EVM limit: the self-test EVM is reported
    // once the expected power reaches it. With 10 against 23 dBm it is reached; tests that want it
    // out of reach set 30.
    step.Base().m_SelfTestEvmLimit = 10.0;  // at most the expected 23 dBm
    step.In().m_MeasTxEvm = true;
    step.In().m_SelfTestMeasEvm = true;
    step.In().m_SelfTestDeltaEvmLimit = deltaLimit;
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = step.SelfTest();
    st.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_EVM] = true;
    // All three handset verdicts are set, not just the one for EVM, because together they decide
    // how a nonzero error bitmask is shown. One false flag turns "N/A" into the hexadecimal text.
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_EVM] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_SPECTRAL_FLATNESS] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_VSWR] = true;
    st.m_SelfTestEvm = selfTestEvm;
    // Count 4 and power 22.8 differ on purpose from the instrument's 5 and 22.5, so a summary that
    // reads the wrong record does not match.
    st.m_SelfTestMeasCount = 4;
    st.m_SelfTestTxPower = 22.8;
}

std::vector<std::string> SelfTestSummary(const std::string& bitmask = "0x0",
                                         const std::string& code = "0x0") {
    // The handset's count is written as a double item, unlike the instrument's integer one. The
    // block follows Summary directly in mode DUAL and comes first in mode ON, where there is no
    // instrument summary.
    return {"AddDoubleResult(Measurement Count SelfTest,4,,0,10,true)",
            "AddTextResult(Error Bitmask SelfTest," + bitmask + ",,0,16,true)",
            "AddTextResult(Tx Measure Error Code," + code + ",,0,16,true)",
            "AddDoubleResult(Tx Power_SelfTest,22.8,dBm,0,10,true)"};
}

// Used when no self-test result applies. The dashes stay valid (true), since nothing was expected,
// and so they do not spoil the record. Only the power item changes its name to the form with
// underscores.
const std::vector<std::string> kSelfTestSummaryDashes = {
    "AddTextResult(Measurement Count SelfTest,-,,0,10,true)",
    "AddTextResult(Error Bitmask SelfTest,-,,0,16,true)", "AddTextResult(Tx Measure Error Code,-,,0,16,true)",
    "AddTextResult(_Tx Power_SelfTest_,-,dBm,0,10,true)"};

// The delta is instrument minus self-test and must lie within plus or minus the configured limit.
// With 2.0 - 1.5 = 0.5 a limit of 0.5 still passes and 0.4 fails; these values are exact in
// binary, so the equality case does not hang on rounding.
TEST(ReportTxMod, DualModeJudgesTheEvmDelta) {
    struct Case {
        double selfTestEvm, deltaLimit;
        bool deltaOk;
    };
    // Instrument 2.0 %, self-test 1.5 %: a delta of 0.5.
    const Case cases[] = {{1.5, 3.0, true}, {1.5, 0.5, true}, {1.5, 0.4, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.deltaLimit));
        TxModStep step;
        DualEvm(step, c.selfTestEvm, c.deltaLimit);
        step.Report();
        // A copy is changed because the shared header is constant. Only the device field differs
        // from an instrument-only record.
        HeaderExpect header = kTxMod;
        header.device = "Dual";
        // The self-test EVM is a double item with its own 17.5 % limit, while the delta and its
        // limits are written as texts of two decimals. With a limit of 0.4 the self-test EVM
        // itself still passes and only the delta's verdict is false.
        EXPECT_EQ(step.Calls(),
                  Join({Header(header),
                        Summary(),
                        SelfTestSummary(),
                        Open("EVM"),
                        EvmItems(2.0, 1.8, true, true),
                        {"AddDoubleResult(Tx Data EVM_SelfTest,1.5,%,0,10,true)", "SetHighLimit(17.5)",
                         "SetPassFail(true)", "AddTextResult(Tx Data EVM Delta,0.50,%,0,10,true)",
                         "SetTextLimits(" + Fixed(-c.deltaLimit) + "," + Fixed(c.deltaLimit) + ")",
                         "SetPassFail(" + B(c.deltaOk) + ")", "EndDataSet(1)",
                         "SetVerdict(" + B(c.deltaOk) + ")"}}));
        // A failed delta fails the test (and the step) but adds no code.
        EXPECT_TRUE(step.Codes().empty());
        // The step's fail flag is the only place outside the record and the cache where a failed
        // delta shows, as the code list stays empty. The flag must therefore not be derived from
        // the codes.
        EXPECT_EQ(step.FailFlag(), c.deltaOk ? 0 : 1);
        EXPECT_EQ(step.LinesStartingWith("RFDAX NR5G Measure SelfTest: EVM"),
                  std::vector<std::string>{
                      "RFDAX NR5G Measure SelfTest: EVM          = 0x0,1.50 [---, 17.50, PASS]"});
        // The delta counts in the stored self-test verdict.
        EXPECT_EQ(step.instrument->Cache().m_CheckVerdicts[KORA_CHECK_EVM_SELF_TEST], c.deltaOk ? 1 : 0);
    }
}

// Judging must not depend on writing. With the logger removed no call is recorded, yet the delta
// of 0.5 against 0.4 still has to fail the step. The logger must be taken away before Report runs.
TEST(ReportTxMod, WithoutALoggerTheDualDeltaFailsTheStepAlike) {
    TxModStep step;
    DualEvm(step, 1.5, 0.4);
    step.instrument->SetXML_Logger(nullptr);
    step.Report();
    EXPECT_TRUE(step.Calls().empty());
    EXPECT_EQ(step.FailFlag(), 1);
}

// The handset's EVM failure shares code 593 with the instrument's data EVM. It is raised by a
// value above the limit or by a nonzero error bitmask, even when the EVM of 1.5 % is good.
TEST(ReportTxMod, AFailedSelfTestEvmAddsTheEvmCode) {
    struct Case {
        double evm;
        std::uint32_t bitmask;
        bool passFlag;
        std::string bitmaskText;
    };
    const Case cases[] = {
        {17.6, 0, true, "0x0"},            // above the limit
        {1.5, 0x12, true, "N/A"},          // a bitmask, all three handset verdicts passed
        {1.5, 0x12, false, "0x00000012"},  // a bitmask and a failed handset verdict
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bitmaskText);
        TxModStep step;
        // The delta limit of 30 keeps the delta out of play: for 17.6 % the delta is 2.0 - 17.6 =
        // -15.6, still inside. What fails is then the self-test result alone.
        DualEvm(step, c.evm, 30.0);
        step.SelfTest().m_SelfTestErrorBitmask = c.bitmask;
        step.SelfTest().m_SelfTestPassed[KORA_SELF_TEST_PASSED_EVM] = c.passFlag;
        step.Report();
        // Items leaves out the header, so indexes 0 to 2 are the instrument summary and 3 and 4
        // are the handset's count and bitmask. The size check has to come first, because the
        // iterators would otherwise run past the end.
        const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxMod");
        ASSERT_GE(items.size(), 5u);
        EXPECT_EQ(std::vector<std::string>(items.begin() + 3, items.begin() + 5),
                  (std::vector<std::string>{
                      "AddDoubleResult(Measurement Count SelfTest,4,,0,10,true)",
                      "AddTextResult(Error Bitmask SelfTest," + c.bitmaskText + ",,0,16,true)"}));
        EXPECT_NE(std::find(items.begin(), items.end(), "SetPassFail(false)"), items.end());
        EXPECT_EQ(step.Codes(), std::vector<int>{593});
        EXPECT_EQ(step.FailFlag(), 1);
    }
}

// With all three power thresholds at 30 the handset is not consulted, but the columns stay:
// self-test EVM and delta are written as dashes with dash limits and no pass/fail call. The
// verdict then rests on the instrument's values alone.
TEST(ReportTxMod, DualModeBelowEveryThresholdWritesTheFourDashItems) {
    TxModStep step;
    DualEvm(step, 1.5, 3.0);
    // The flatness switch is set as well, to show that a switch without its threshold adds
    // nothing: the expected calls hold no flatness data set.
    step.In().m_SelfTestMeasSpecFlat = true;
    step.Base().m_SelfTestEvmLimit = 30.0;  // above the expected 23 dBm
    step.Base().m_SelfTestSpecFlatLimit = 30.0;
    step.Base().m_SelfTestVswrLimit = 30.0;
    step.Report();
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxMod"),
              Join({Summary(),
                    kSelfTestSummaryDashes,
                    Open("EVM"),
                    EvmItems(2.0, 1.8, true, true),
                    {"AddTextResult(_Tx Data EVM_SelfTest_,-,%,0,10,true)", "SetTextHighLimit(-)",
                     "AddTextResult(_Tx Data EVM Delta_,-,%,0,10,true)", "SetTextLimits(-,-)",
                     "EndDataSet(1)", "SetVerdict(true)"}}));
    EXPECT_EQ(step.FailFlag(), 0);
}

TEST(ReportTxMod, DualModeWithoutAHandsetObjectBeforeItWritesDashesAndReadsNoRecord) {
    TxModStep step(false);  // the instrument object first: no entry before its own
    // The self-test record is filled with good values on purpose. If the report read it in spite
    // of the missing entry, 1.5 and 22.8 would appear in place of the dashes.
    DualEvm(step, 1.5, 3.0);
    step.Report();
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxMod"),
              Join({Summary(),
                    kSelfTestSummaryDashes,
                    Open("EVM"),
                    EvmItems(2.0, 1.8, true, true),
                    {"AddTextResult(_Tx Data EVM_SelfTest_,-,%,0,10,true)", "SetTextHighLimit(-)",
                     "AddTextResult(_Tx Data EVM Delta_,-,%,0,10,true)", "SetTextLimits(-,-)",
                     "EndDataSet(1)", "SetVerdict(true)"}}));
    EXPECT_EQ(step.LinesStartingWith("NR5G EVM SelfTest"),
              std::vector<std::string>{"NR5G EVM SelfTest not supported"});
}

// ---- Frequency error --------------------------------------------------------------------

TEST(ReportTxMod, FrequencyErrorIsWrittenAsTextsOfFourDecimals) {
    struct Case {
        double average, worst;
        int reliability;
        bool averageOk, worstOk;
        std::vector<int> codes;
    };
    const Case cases[] = {
        {-0.1, 0.1, 1, true, true, {}},  // at either limit
        {-0.1001, 0.03, 1, false, true, {589}},
        {0.01, 0.1001, 1, true, false, {590}},
        {0.01, 0.03, 4, false, false, {589, 590}},
        {kNaN, 0.03, 1, false, true, {589}},
        {0.01, kNotMeasured, 1, true, false, {590}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.average) + " " + D(c.worst) + " " + std::to_string(c.reliability));
        TxModStep step;
        step.In().m_MeasTxFreqError = true;
        // The report divides by 1000 to get ppm, so -12345 is expected as "-12.3450". This earlier
        // error is for information only: it is far outside 0.1 ppm, yet has no limit or verdict in
        // the record.
        step.instrument->Internals().m_RxFreqError = -12345;  // ppb
        step.Eq().m_FreqErrorAvg = c.average;
        step.Eq().m_FreqErrorWorst = c.worst;
        step.Eq().m_TxQualityReliability = c.reliability;
        step.Report();
        const bool ok = c.averageOk && c.worstOk;
        char average[32];
        char worst[32];
        // The texts are formatted once and used for both the result items and the log lines. Four
        // decimals are needed to tell -0.1001, which fails, from the limit -0.1000.
        std::snprintf(average, sizeof average, "%0.4f", c.average);
        std::snprintf(worst, sizeof worst, "%0.4f", c.worst);
        // A value that was not measured is "-" (not valid) with "-" limits.
        const auto item = [](const std::string& name, double value, const char* text) {
            return NotMeasured(value) ? "AddTextResult(" + name + ",-,ppm,0,10,false)"
                                      : "AddTextResult(" + name + "," + text + ",ppm,0,10,true)";
        };
        // Both limits turn into dashes together with the value. The text log differs: it keeps
        // "[-0.1000, 0.1000" even for a value that was not measured.
        const auto limits = [](double value) {
            return NotMeasured(value) ? std::string("SetTextLimits(-,-)") : "SetTextLimits(-0.1000,0.1000)";
        };
        EXPECT_EQ(Items(step.Calls(), "NR5G_TxMod"),
                  Join({Summary(c.reliability == 1 ? "OK" : "ERA"),
                        Open("Freq Error"),
                        {"AddTextResult(Pre AvgFreqErr,-12.3450,ppm,0,10,true)",
                         item("Tx Frequency Error", c.average, average), limits(c.average),
                         "SetPassFail(" + B(c.averageOk) + ")", item("ExtremeFreqErr", c.worst, worst),
                         limits(c.worst), "SetPassFail(" + B(c.worstOk) + ")", "EndDataSet(1)",
                         TxModVerdict(ok, !NotMeasured(c.average) && !NotMeasured(c.worst))}}));
        EXPECT_EQ(step.Codes(), c.codes);
        EXPECT_EQ(step.FailFlag(), ok ? 0 : 1);
        const std::string name = c.reliability == 1 ? "OK" : "ERROR_ACQUISITION";
        EXPECT_EQ(step.LinesStartingWith("RFDAX NR5G Measure EQP: FreqErr"),
                  (std::vector<std::string>{
                      "RFDAX NR5G Measure EQP: FreqErr (ppm) average = " + name + "," + average +
                          " [-0.1000, 0.1000, " + (c.averageOk ? "PASS" : "FAIL   <<<<<<") + "]",
                      "RFDAX NR5G Measure EQP: FreqErr (ppm) worst   = " + name + "," + worst +
                          " [-0.1000, 0.1000, " + (c.worstOk ? "PASS" : "FAIL   <<<<<<") + "]"}));
    }
}

// ---- Origin offset ----------------------------------------------------------------------

TEST(ReportTxMod, TheOriginOffsetLimitFollowsTheTargetPower) {
    // The limit is chosen by power, and the rows sit on the edges: 10 dBm still gets -25 while
    // 10.01 gets -28, and -30 still gets -20 while -30.01 gets -10. An edge turned from inclusive
    // to exclusive changes exactly one of these rows.
    struct Case {
        double power;
        std::string powerText;
        double limit;
    };
    // The expected power stays below the 23 dBm maximum: it is the target.
    const Case cases[] = {{10.0, "10.0", -25.0},
                          {10.01, "10.0", -28.0},
                          {0.0, "0.0", -25.0},
                          {-30.0, "-30.0", -20.0},
                          {-30.01, "-30.0", -10.0}};
    for (const Case& c : cases) {
        // Each power runs twice, once with the offset on the limit and once 0.01 above it. This
        // fixes the limit's value as well as its inclusive side.
        for (const double offset : {c.limit, c.limit + 0.01}) {
            SCOPED_TRACE(D(c.power) + " " + D(offset));
            TxModStep step;
            step.In().m_MeasTxOrigOffset = true;
            // If this setting were used after all, every offset would be above -99 and the passing
            // half of the cases would fail.
            step.In().m_MeasTxOrigOffsetUpperLimit = -99.0;  // not used
            step.In().m_ULPower = c.power;
            step.Eq().m_OriginOffset = offset;
            step.Report();
            // Comparing doubles exactly works here because the passing offset is a plain copy of
            // the limit, with no arithmetic in between.
            const bool ok = offset == c.limit;
            HeaderExpect header = kTxMod;
            // Without this the expected header would keep the default target power, while the step
            // runs at the power of the case.
            header.target = c.power;
            EXPECT_EQ(step.Calls(), Join({Header(header),
                                          Summary(),
                                          Open("Origin Offset", UlDesc(c.powerText)),
                                          {"AddDoubleResult(Tx IQ Offset," + D(offset) + ",dBc,0,10,true)",
                                           "SetHighLimit(" + D(c.limit) + ")", "SetPassFail(" + B(ok) + ")",
                                           "EndDataSet(1)", "SetVerdict(" + B(ok) + ")"}}));
            EXPECT_EQ(step.Codes(), ok ? std::vector<int>{} : std::vector<int>{597});
            char line[128];
            // The offset is shown with two decimals but the limit with four, so the limit -25
            // reads "-25.0000". The line has no lower limit and no "---" for it.
            std::snprintf(line, sizeof line,
                          "RFDAX NR5G Measure EQP: OriginOffset Average = OK,%0.2f [%0.4f, %s]", offset,
                          c.limit, ok ? "PASS" : "FAIL   <<<<<<");
            EXPECT_EQ(step.LinesStartingWith("RFDAX NR5G Measure EQP: OriginOffset"),
                      std::vector<std::string>{line});
        }
    }
}

// ---- Spectral flatness ------------------------------------------------------------------

struct FlatnessExpect {
    // The test writes these values into the step and also builds its expectation from them. The
    // Measured flags are not derived from the values, so a case that uses -999 has to clear its
    // flag too.
    double r1 = 3.0, r2 = 5.0, r12 = 2.0, r21 = 1.5;
    bool r1Measured = true, r2Measured = true;  // false: the -999 of a range not measured
    bool r1Ok = true, r2Ok = true, r12Ok = true, r21Ok = true;
};

std::vector<std::string> FlatnessInstrumentItems(const FlatnessExpect& e) {
    std::vector<std::string> items;
    // Neither range measured: both are judged as not measured and fail.
    const bool none = !e.r1Measured && !e.r2Measured;
    // Gives one of three forms. A range that counts but holds no number becomes an invalid dash, a
    // number becomes a double item, and a range that does not count becomes a dash that stays
    // valid.
    const auto value = [&](const std::string& name, double v, const char* unit, bool measured) {
        if (measured && NotMeasured(v)) {
            items.push_back("AddTextResult(" + name + ",-," + unit + ",0,10,false)");
        } else {
            items.push_back(measured ? "AddDoubleResult(" + name + "," + D(v) + "," + unit + ",0,10,true)"
                                     : "AddTextResult(" + name + ",-," + unit + ",0,10,true)");
        }
    };
    value("Ripple_Range_1", e.r1, "dB p-p", e.r1Measured || none);
    // The numeric limit stays in two cases: for a measured number, and for a range missing alone,
    // whose value is a dash but whose limit of 4 is still written. Only NaN, or both ranges
    // missing, gives a dash limit.
    items.push_back(e.r1Measured && !NotMeasured(e.r1) ? "SetHighLimit(4)"
                    : none || e.r1Measured             ? "SetTextHighLimit(-)"
                                                       : "SetHighLimit(4)");
    // A range missing alone gets no pass/fail call at all, since even SetPassFail(true) would
    // claim a judgement that was not made.
    if (e.r1Measured || none)
        items.push_back("SetPassFail(" + B(e.r1Ok) + ")");
    value("Ripple_Range_2", e.r2, "dB p-p", e.r2Measured || none);
    items.push_back(e.r2Measured && !NotMeasured(e.r2) ? "SetHighLimit(8)"
                    : none || e.r2Measured             ? "SetTextHighLimit(-)"
                                                       : "SetHighLimit(8)");
    if (e.r2Measured || none)
        items.push_back("SetPassFail(" + B(e.r2Ok) + ")");
    // The cross values compare one range with the other and need both. A NaN in R1 still counts as
    // measured, so R12 and R21 are written and judged then. A failure of either shows only in its
    // code and in the final verdict.
    if (e.r1Measured && e.r2Measured) {
        // R12 and R21 carry no limits in the result log.
        value("MaxR1minusMinR2", e.r12, "dB", true);
        value("MaxR2minusMinR1", e.r21, "dB", true);
    } else {
        // The zeros are placeholders that never reach the text, because the last argument selects
        // the dash form.
        value("MaxR1minusMinR2", 0, "dB", false);
        value("MaxR2minusMinR1", 0, "dB", false);
    }
    // The peaks depend on their own range only, without the special case for both missing. They
    // are then valid dashes, although the ripples above them are invalid ones. The numbers are
    // those of FillModulation.
    value("MinPeakR1", -1.0, "dB p-p", e.r1Measured);
    value("MaxPeakR1", 2.0, "dB p-p", e.r1Measured);
    value("MinPeakR2", -3.0, "dB p-p", e.r2Measured);
    value("MaxPeakR2", 2.0, "dB p-p", e.r2Measured);
    return items;
}

TEST(ReportTxMod, FlatnessRangesNotMeasuredAreDashesWithoutVerdict) {
    struct Case {
        FlatnessExpect e;
        std::vector<int> codes;
    };
    std::vector<Case> cases;
    cases.push_back({});  // all measured and passing
    {
        FlatnessExpect e;
        e.r1 = 4.0;  // at the limit
        e.r12 = 5.01;
        e.r12Ok = false;
        // R1 passes at exactly 4.0, so the only code is 601, from R12 at 5.01 against its limit of
        // 5.
        cases.push_back({e, {601}});
    }
    {
        FlatnessExpect e;  // range 2 not measured: R1 alone is judged
        e.r2 = -999.0;
        e.r2Measured = false;
        // With range 2 missing, a cross value of 99 would be far above its limit of 5. The empty
        // code list proves that it is ignored.
        e.r12 = 99.0;  // not judged
        cases.push_back({e, {}});
    }
    {
        FlatnessExpect e;
        e.r1 = kNaN;  // a number that is none is measured and fails
        e.r1Ok = false;
        e.r21 = 7.01;
        e.r21Ok = false;
        // Two failures in one step: 599 for the NaN in R1 and 602 for R21 at 7.01 against 7. The
        // codes are expected in the order of judging, R1 before R21.
        cases.push_back({e, {599, 602}});
    }
    {
        FlatnessExpect e;
        e.r2 = 8.01;
        e.r2Ok = false;
        cases.push_back({e, {600}});
    }
    {
        FlatnessExpect e;  // neither range measured: no flatness at all, both fail
        e.r1 = e.r2 = -999.0;
        e.r1Measured = e.r2Measured = false;
        e.r1Ok = e.r2Ok = false;
        // Only the ripples fail here. R12 and R21 have no code, as they are not judged without
        // both ranges.
        cases.push_back({e, {599, 600}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.e.r1) + " " + D(c.e.r2) + " " + D(c.e.r12) + " " + D(c.e.r21));
        TxModStep step;
        step.In().m_MeasTxSpecFlatness = true;
        step.Eq().m_FlatnessR1 = c.e.r1;
        step.Eq().m_FlatnessR2 = c.e.r2;
        step.Eq().m_FlatnessR12 = c.e.r12;
        step.Eq().m_FlatnessR21 = c.e.r21;
        step.Report();
        const bool ok = c.codes.empty();
        const bool none = !c.e.r1Measured && !c.e.r2Measured;
        // Validity is lost through a NaN or through both ranges missing, but not through a single
        // missing range. That one leaves a valid record with a plain SetVerdict.
        const bool measured = !std::isnan(c.e.r1) && !none;
        EXPECT_EQ(Items(step.Calls(), "NR5G_TxMod"), Join({Summary(),
                                                           Open("Spectrum Flatness"),
                                                           FlatnessInstrumentItems(c.e),
                                                           {"EndDataSet(1)", TxModVerdict(ok, measured)}}));
        EXPECT_EQ(step.Codes(), c.codes);
        EXPECT_EQ(step.FailFlag(), ok ? 0 : 1);
        const uint8_t* v = step.instrument->Cache().m_CheckVerdicts;
        // The cache keeps apart whether range 2 was judged and whether it passed, so that a
        // skipped range is not mistaken for a good one.
        EXPECT_EQ(v[KORA_CHECK_FLATNESS_R2_EVALUATED], c.e.r2Measured ? 1 : 0);
        const size_t lines = step.LinesStartingWith("RFDAX NR Measure EQP: Spectrum Flatness").size();
        // There is one line for each judged value: four with both ranges, one for R1 alone, and
        // two when neither was measured, since both ripples are then judged as failed.
        EXPECT_EQ(lines, c.e.r2Measured ? 4u : none ? 2u : 1u);
    }
}

// The handset's flatness in mode DUAL: all four self-test ranges available.
void DualFlatness(ReportStep& step) {
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_DUAL;
    // As with the EVM helper, this is the power from which the handset's flatness counts, not a
    // flatness limit. The expected 23 dBm is above it.
    step.Base().m_SelfTestSpecFlatLimit = 10.0;
    step.In().m_MeasTxSpecFlatness = true;
    step.In().m_SelfTestMeasSpecFlat = true;
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = step.SelfTest();
    // Each row has its own availability flag. A test that clears one of them afterwards can
    // therefore show which other rows depend on it.
    for (int i : {KORA_SELF_TEST_AVAILABLE_FLATNESS_R1, KORA_SELF_TEST_AVAILABLE_FLATNESS_R2,
                  KORA_SELF_TEST_AVAILABLE_FLATNESS_R12, KORA_SELF_TEST_AVAILABLE_FLATNESS_R21}) {
        st.m_SelfTestAvailable[i] = true;
    }
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_EVM] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_SPECTRAL_FLATNESS] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_VSWR] = true;
    // The second four are the extremes, in the same order as the first four. All are multiples of
    // a quarter, so deltas such as 2.0 - 1.75 = 0.25 come out exact.
    const double values[8] = {2.5, 4.5, 1.75, 1.0, 2.75, 4.75, 2.0, 1.25};  // R1, R2, R12, R21, extremes
    std::copy(values, values + 8, st.m_SelfTestSpecFlatness);
    st.m_SelfTestMeasCount = 4;
    st.m_SelfTestTxPower = 22.8;
}

TEST(ReportTxMod, DualFlatnessWritesTheFourSelfTestRowsWithTheirDeltas) {
    TxModStep step;
    DualFlatness(step);
    // Only the instrument lacks range 2; the handset still has 4.5 for it. The self-test row is
    // therefore judged against its limit of 8, and just the delta becomes a dash.
    step.Eq().m_FlatnessR2 = -999.0;  // the instrument did not measure range 2
    step.Report();
    FlatnessExpect instrument;
    instrument.r2 = -999.0;
    instrument.r2Measured = false;
    // The self-test summary is expected twice: once after the instrument's summary and again
    // inside the data set, ahead of the rows. The missing R2 delta keeps its numeric limits of
    // plus or minus 1.00 and passes, so the record stays valid.
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxMod"),
              Join({Summary(),
                    SelfTestSummary(),
                    Open("Spectrum Flatness"),
                    FlatnessInstrumentItems(instrument),
                    {"AddDoubleResult(Measurement Count SelfTest,4,,0,10,true)",
                     "AddTextResult(Error Bitmask SelfTest,0x0,,0,16,true)",
                     "AddTextResult(Tx Measure Error Code,0x0,,0,16,true)",
                     // R1: 3.0 - 2.5
                     "AddDoubleResult(Ripple_Range_1_SelfTest,2.5,dB,0,10,true)", "SetHighLimit(4)",
                     "SetPassFail(true)", "AddTextResult(Ripple_Range_1 Delta,0.50,dB,0,10,true)",
                     "SetTextLimits(-1.00,1.00)", "SetPassFail(true)",
                     "AddDoubleResult(MaxPeakR1_SelfTest,2.75,dB p-p,0,10,true)",
                     // R2: the instrument's -999.0 gives no delta
                     "AddDoubleResult(Ripple_Range_2_SelfTest,4.5,dB,0,10,true)", "SetHighLimit(8)",
                     "SetPassFail(true)", "AddTextResult(Ripple_Range_2 Delta,-,dB,0,10,true)",
                     "SetTextLimits(-1.00,1.00)", "SetPassFail(true)",
                     "AddDoubleResult(MaxPeakR2_SelfTest,4.75,dB p-p,0,10,true)",
                     // R12: 2.0 - 1.75
                     "AddDoubleResult(MaxR1minusMinR2_SelfTest,1.75,dB,0,10,true)", "SetHighLimit(5)",
                     "SetPassFail(true)", "AddTextResult(MaxR1minusMinR2 Delta,0.25,dB,0,10,true)",
                     "SetTextLimits(-1.00,1.00)", "SetPassFail(true)",
                     "AddDoubleResult(R12_Extreme_SelfTest,2,dB,0,10,true)",
                     // R21: 1.5 - 1.0
                     "AddDoubleResult(MaxR2minusMinR1_SelfTest,1,dB,0,10,true)", "SetHighLimit(7)",
                     "SetPassFail(true)", "AddTextResult(MaxR2minusMinR1 Delta,0.50,dB,0,10,true)",
                     "SetTextLimits(-1.00,1.00)", "SetPassFail(true)",
                     "AddDoubleResult(R21_Extreme_SelfTest,1.25,dB,0,10,true)", "EndDataSet(1)",
                     "SetVerdict(true)"}}));
    EXPECT_TRUE(step.Codes().empty());
    EXPECT_EQ(step.FailFlag(), 0);
    // The prefix ending in "R1" also matches the R12 lines but not those of R2 or R21, which is
    // why four lines are expected. The extremes show the limit of their row without a verdict.
    EXPECT_EQ(step.LinesStartingWith("RFDAX NR Measure SelfTest: Spectrum Flatness R1"),
              (std::vector<std::string>{
                  "RFDAX NR Measure SelfTest: Spectrum Flatness R1  = 0x0,2.50 [4.0000, PASS]",
                  "RFDAX NR Measure SelfTest: Spectrum Flatness R1 Ext = 0x0,2.75 [4.0000]",
                  "RFDAX NR Measure SelfTest: Spectrum Flatness R12  = 0x0,1.75 [5.0000, PASS]",
                  "RFDAX NR Measure SelfTest: Spectrum Flatness R12 Ext = 0x0,2.00 [5.0000]"}));
}

TEST(ReportTxMod, SelfTestFlatnessRowsNotJudgedKeepTheirLimitCalls) {
    // Range 1 not available on the handset: R1, R12 and R21 are not judged.
    TxModStep step;
    DualFlatness(step);
    // R12 and R21 need range 1 as well, so clearing this one flag takes three rows out of
    // judgement even though their own flags stay set.
    step.SelfTest().m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_FLATNESS_R1] = false;
    // Fails twice: 8.5 is above the limit of 8, and the delta 5.0 - 8.5 = -3.50 is outside plus or
    // minus 1.00. Only one code is expected for both.
    step.SelfTest().m_SelfTestSpecFlatness[KORA_SELF_TEST_FLATNESS_R2] = 8.5;  // above its limit
    step.Report();
    const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxMod");
    // The rows that are not judged differ in shape. R1 gets a dash as its limit, whereas R12 and
    // R21 keep their numeric limits of 5 and 7. In all three the delta keeps its limits and
    // passes, but the value itself has no pass/fail call.
    const std::vector<std::string> selfTestRows = {
        "AddTextResult(_Ripple_Range_1_SelfTest_,-,dB,0,10,true)",
        "SetTextHighLimit(-)",
        "AddTextResult(_Ripple_Range_1 Delta_,-,dB,0,10,true)",
        "SetTextLimits(-1.00,1.00)",
        "SetPassFail(true)",
        "AddTextResult(MaxPeakR1 SelfTest,-,dB p-p,0,10,true)",
        "AddDoubleResult(Ripple_Range_2_SelfTest,8.5,dB,0,10,true)",
        "SetHighLimit(8)",
        "SetPassFail(false)",
        "AddTextResult(Ripple_Range_2 Delta,-3.50,dB,0,10,true)",
        "SetTextLimits(-1.00,1.00)",
        "SetPassFail(false)",
        "AddDoubleResult(MaxPeakR2_SelfTest,4.75,dB p-p,0,10,true)",
        "AddTextResult(MaxR1minusMinR2 SelfTest,-,dB,0,10,true)",
        "SetHighLimit(5)",
        "AddTextResult(_MaxR1minusMinR2 Delta_,-,dB,0,10,true)",
        "SetTextLimits(-1.00,1.00)",
        "SetPassFail(true)",
        "AddTextResult(R12 Extreme SelfTest,-,dB,0,10,true)",
        "AddTextResult(MaxR2minusMinR1 SelfTest,-,dB,0,10,true)",
        "SetHighLimit(7)",
        "AddTextResult(_MaxR2minusMinR1 Delta_,-,dB,0,10,true)",
        "SetTextLimits(-1.00,1.00)",
        "SetPassFail(true)",
        "AddTextResult(R21 Extreme SelfTest,-,dB,0,10,true)",
        "EndDataSet(1)",
        "SetVerdict(false)"};
    // Only the end of the record is compared, counted back from its last call, so the instrument's
    // part does not matter here. The check must stop the test when the list is too short, or the
    // iterator would point before the start.
    ASSERT_GE(items.size(), selfTestRows.size());
    EXPECT_EQ(std::vector<std::string>(items.end() - static_cast<long>(selfTestRows.size()), items.end()),
              selfTestRows);
    // Range 2 of the handset uses the same code 600 as range 2 of the instrument, so the code
    // alone does not tell which side failed.
    EXPECT_EQ(step.Codes(), std::vector<int>{600});
    EXPECT_EQ(step.FailFlag(), 1);
    EXPECT_EQ(step.LinesStartingWith("NR Spectrum Flatness"),
              std::vector<std::string>{"NR Spectrum Flatness R1 SelfTest not supported"});
}

// ---- In-band emission -------------------------------------------------------------------

std::vector<std::string> IbeItems(bool details, const std::vector<bool>& ok, double generalPower = -30.0) {
    // The seven verdicts in ok run in writing order: worst margin, general margin and power, IQ
    // image margin and power, then carrier leakage power and margin. In the last pair the power
    // comes first. Without details only ok[0] is read.
    std::vector<std::string> items = {"AddDoubleResult(IBE Worst Margin,5,dB,0,10,true)", "SetLowLimit(0)",
                                      "SetPassFail(" + B(ok[0]) + ")",
                                      "AddIntResult(IBE Worst RB,7,,0,10,true)"};
    if (details) {
        // Margins have a low limit of 0 and powers a high limit of their own. The resource blocks
        // only tell where the worst value lies, so they have neither a limit nor a verdict.
        const std::vector<std::string> rest = {
            "AddDoubleResult(IBE General Margin,4,dB,0,10,true)",
            "SetLowLimit(0)",
            "SetPassFail(" + B(ok[1]) + ")",
            "AddDoubleResult(IBE General Power," + D(generalPower) + ",dB,0,10,true)",
            "SetHighLimit(-17.3)",
            "SetPassFail(" + B(ok[2]) + ")",
            "AddIntResult(IBE General RB,3,,0,10,true)",
            "AddDoubleResult(IBE IQImg Margin,6,dB,0,10,true)",
            "SetLowLimit(0)",
            "SetPassFail(" + B(ok[3]) + ")",
            "AddDoubleResult(IBE IQImg Power,-35,dB,0,10,true)",
            "SetHighLimit(999)",
            "SetPassFail(" + B(ok[4]) + ")",
            "AddIntResult(IBE IQImg RB,9,,0,10,true)",
            "AddDoubleResult(IBE Carr Lkg Power,-40,dBc,0,10,true)",
            "SetHighLimit(-24.2)",
            "SetPassFail(" + B(ok[5]) + ")",
            "AddDoubleResult(IBE Carr Lkg Margin,8,dB,0,10,true)",
            "SetLowLimit(0)",
            "SetPassFail(" + B(ok[6]) + ")"};
        items.insert(items.end(), rest.begin(), rest.end());
    }
    return items;
}

// The same failing general power is reported with and without details. Without them it must
// neither appear nor count: one log line, no code and a passing verdict. With them, code 604 fails
// the test.
TEST(ReportTxMod, InBandEmissionDetailsAreJudgedOnlyWhenAskedFor) {
    for (bool details : {false, true}) {
        SCOPED_TRACE(details);
        TxModStep step;
        step.In().m_MeasTxIbe = true;
        step.In().m_MeasTxIbeDetails = details;
        step.Eq().m_IbeGeneralPower = 99.0;  // fails only when the details are judged
        step.Report();
        const std::vector<bool> ok = {true, true, false, true, true, true, true};
        EXPECT_EQ(Items(step.Calls(), "NR5G_TxMod"),
                  Join({Summary(),
                        Open("Inband Emissions"),
                        IbeItems(details, ok, 99.0),
                        {"EndDataSet(1)", "SetVerdict(" + B(!details) + ")"}}));
        EXPECT_EQ(step.Codes(), details ? std::vector<int>{604} : std::vector<int>{});
        EXPECT_EQ(step.LinesStartingWith("RFDAX NR5G Measure EQP: IBE").size(), details ? 9u : 1u);
    }
}

TEST(ReportTxMod, EachInBandEmissionResultHasItsCode) {
    struct Case {
        const char* what;
        // A pointer to member lets each row name the one field it spoils, while all others keep
        // their passing values from FillModulation.
        double KORA_Algorithm_Vantor_SUB6_Outputs_Equipment::*field;
        double value;
        // The value -1 marks a row in which everything passes. The checks below use only whether
        // an item fails; the code and the count of exactly one failed item narrow down which.
        int verdict;  // index into the seven item verdicts
        std::vector<int> codes;
    };
    using Eq = KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;
    // Each failing value is just 0.01 past its limit, so the rows pin the limits down from outside
    // and the last two rows from the limit itself. The codes do not follow the item order: the IQ
    // image margin has 607 and its power 606.
    const Case cases[] = {
        {"worst margin", &Eq::m_IbeWorstMargin, -0.01, 0, {605}},
        {"general margin", &Eq::m_IbeGeneralMargin, -0.01, 1, {603}},
        {"general power", &Eq::m_IbeGeneralPower, -17.29, 2, {604}},
        {"IQ-image margin", &Eq::m_IbeIqImageMargin, -0.01, 3, {607}},
        {"IQ-image power", &Eq::m_IbeIqImagePower, 999.01, 4, {606}},
        {"carrier-leakage power", &Eq::m_IbeCarrierLeakagePower, -24.19, 5, {608}},
        {"carrier-leakage margin", &Eq::m_IbeCarrierLeakageMargin, -0.01, 6, {}},  // no code of its own
        {"margin at its limit", &Eq::m_IbeWorstMargin, 0.0, -1, {}},
        {"power at its limit", &Eq::m_IbeCarrierLeakagePower, -24.2, -1, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TxModStep step;
        step.In().m_MeasTxIbe = true;
        step.In().m_MeasTxIbeDetails = true;
        step.Eq().*c.field = c.value;
        step.Report();
        EXPECT_EQ(step.Codes(), c.codes);
        EXPECT_EQ(step.FailFlag(), c.verdict >= 0 ? 1 : 0);
        const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxMod");
        ASSERT_FALSE(items.empty());
        // The carrier leakage margin fails the verdict and the flag while its code list is empty,
        // so a pass must not be concluded from an empty list.
        EXPECT_EQ(items.back(), "SetVerdict(" + B(c.verdict < 0) + ")");
        EXPECT_EQ(std::count(items.begin(), items.end(), "SetPassFail(false)"), c.verdict >= 0 ? 1 : 0);
    }
}

// An in-band emission value the instrument did not measure is "-" with a "-"
// limit and fails with its code; a resource block holding the mark in its
// 16-bit form is "-" too. Either makes the record invalid.
TEST(ReportTxMod, AnInBandEmissionValueThatWasNotMeasuredIsADashThatFails) {
    TxModStep step;
    step.In().m_MeasTxIbe = true;
    step.In().m_MeasTxIbeDetails = true;
    step.Eq().m_IbeIqImagePower = kNotMeasured;
    // The field is an unsigned 16-bit number, so -999 wraps to 65536 - 999 = 64537. The report has
    // to recognise that number as the mark and not print it as a resource block.
    step.Eq().m_IbeGeneralRB = static_cast<std::uint16_t>(-999);
    step.Report();
    // The expectation starts as a fully passing record and is then patched in place, which keeps
    // the focus on the few calls that change. Replacing elements does not move the others, so the
    // iterators stay usable.
    std::vector<std::string> expected = IbeItems(true, {true, true, true, true, true, true, true});
    // The limit and the pass/fail call follow their value directly in IbeItems, which is why the
    // next two positions can be overwritten. The check before the patch stops the test if the
    // item's text was changed there.
    const auto power =
        std::find(expected.begin(), expected.end(), "AddDoubleResult(IBE IQImg Power,-35,dB,0,10,true)");
    ASSERT_NE(power, expected.end());
    *power = "AddTextResult(IBE IQImg Power,-,dB,0,10,false)";
    *(power + 1) = "SetTextHighLimit(-)";
    *(power + 2) = "SetPassFail(false)";
    const auto rb = std::find(expected.begin(), expected.end(), "AddIntResult(IBE General RB,3,,0,10,true)");
    ASSERT_NE(rb, expected.end());
    *rb = "AddTextResult(IBE General RB,-,,0,10,false)";
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxMod"),
              Join({Summary(),
                    Open("Inband Emissions"),
                    expected,
                    {"EndDataSet(1)", "SetVerdictWithValidity(false,false)"}}));
    // Only the missing power has a code. The missing resource block is not judged, so it makes the
    // record invalid but adds no failure of its own.
    EXPECT_EQ(step.Codes(), std::vector<int>{606});
    EXPECT_EQ(step.FailFlag(), 1);
}

// A step that measured in-band emission only: the modulation and power
// blocks the plug-in never wrote show "-" for their count, integrity and
// power, not zeros, and the in-band emission is judged as measured.
TEST(ReportTxMod, TheSummaryOfBlocksNeverWrittenIsDashes) {
    TxModStep step;
    step.In().m_MeasTxIbe = true;
    // Count and reliability are both zero in both blocks, which is how a block that was never
    // written looks. The power of 0.0 has to be cleared too, since 0 dBm would otherwise be a
    // believable reading.
    step.Eq().m_TxQualityMeasCount = 0;
    step.Eq().m_TxQualityReliability = 0;
    step.Eq().m_PowerMeasCount = 0;
    step.Eq().m_PowerReliability = 0;
    step.Eq().m_PowerAvg = 0.0;
    step.Report();
    const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxMod");
    ASSERT_GE(items.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(items.begin(), items.begin() + 3),
              (std::vector<std::string>{"AddTextResult(Measurement Count,-,,0,10,true)",
                                        "AddTextResult(Integrity,-,,0,10,true)",
                                        "AddTextResult(Tx Power,-,dBm,0,10,true)"}));
    // Index 6 is the first item after three summary and three data set calls. The bounds check of
    // at() turns a shorter list into a test failure instead of a read past the end.
    EXPECT_EQ(items.at(6), "AddDoubleResult(IBE Worst Margin,5,dB,0,10,true)");
}

// ---- VSWR -------------------------------------------------------------------------------

// The handset's VSWR in mode DUAL (threshold reached).
void DualVswr(ReportStep& step, bool lse) {
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_DUAL;
    // Again a power threshold and not a VSWR limit. The VSWR check needs no instrument switch: it
    // lives entirely on the handset's record.
    step.Base().m_SelfTestVswrLimit = 10.0;
    step.In().m_SelfTestMeasVswr = true;
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = step.SelfTest();
    st.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_VSWR] = true;
    // LSE has its own flag because a handset may deliver VSWR without it. The value is filled in
    // either way, so a test can show that it is ignored when the flag is off.
    st.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_LSE] = lse;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_EVM] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_SPECTRAL_FLATNESS] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_VSWR] = true;
    // All judged values lie inside their limits: return loss between 10 and 40, magnitude between
    // -40 and -10, LSE at most 1000. Phase and the two powers are only reported.
    const double vswr[6] = {20.0, -25.0, 45.0, 20.5, 0.5, 300.0};  // RL, magnitude, phase, inc, refl, LSE
    std::copy(vswr, vswr + 6, st.m_SelfTestVswr);
    st.m_SelfTestMeasCount = 4;
    st.m_SelfTestTxPower = 22.8;
}

std::vector<std::string> VswrItems(double returnLoss, double magnitude, bool rlOk, bool magOk, bool lse,
                                   double lseValue = 300.0, bool lseOk = true) {
    // Return loss and magnitude have limits on both sides, so a missing value needs the two-sided
    // dash call instead of HighLimitItem. The handset's power is repeated inside this data set
    // although the self-test summary already holds it.
    std::vector<std::string> items = {"AddDataSet(VSWR)",
                                      "BeginDataSet()",
                                      "AddTextParameter(UL Desc," + UlDesc() + ",,0,10)",
                                      "AddIntParameter(Carrier Index,0,,0,10)",
                                      "AddDoubleResult(Tx Power_SelfTest,22.8,dBm,0,10,true)",
                                      ValueItem("VSWR ReturnLoss", returnLoss, "dB"),
                                      NotMeasured(returnLoss) ? "SetTextLimits(-,-)" : "SetLimits(10,40)",
                                      "SetPassFail(" + B(rlOk) + ")",
                                      ValueItem("VSWR Magnitude", magnitude, "dB"),
                                      NotMeasured(magnitude) ? "SetTextLimits(-,-)" : "SetLimits(-40,-10)",
                                      "SetPassFail(" + B(magOk) + ")",
                                      "AddDoubleResult(VSWR Phase,45,deg,0,10,true)",
                                      "AddDoubleResult(VSWR IncidentPwr,20.5,dBm,0,10,true)",
                                      "AddDoubleResult(VSWR ReflectivePwr,0.5,dBm,0,10,true)"};
    // A judged LSE has its limit of 1000 written as text. Without LSE the name changes to the form
    // with underscores, the dash stays valid and there is no pass/fail call. A missing LSE on a
    // handset that offers it is an invalid dash that fails.
    if (lse) {
        items.push_back(ValueItem("VSWR FWD LSE", lseValue, ""));
        items.push_back(NotMeasured(lseValue) ? "SetTextHighLimit(-)" : "SetTextHighLimit(1000)");
        items.push_back("SetPassFail(" + B(lseOk) + ")");
    } else {
        items.push_back("AddTextResult(VSWR_FWD_LSE,-,,0,10,true)");
        items.push_back("SetTextHighLimit(-)");
    }
    // The data set is closed here, unlike in EvmItems or IbeItems, so callers must add only the
    // verdict or the next data set.
    items.push_back("EndDataSet(1)");
    return items;
}

TEST(ReportTxMod, VswrLimitsAreInclusive) {
    struct Case {
        double returnLoss, magnitude, lse;
        bool lseAvailable;
        bool rlOk, magOk, lseOk;
    };
    // The second and third rows together touch both ends of the two ranges. An LSE of 5000 passes
    // when the handset does not offer it, while 1000.01 fails when it does.
    const Case cases[] = {
        {20.0, -25.0, 300.0, true, true, true, true},
        {10.0, -40.0, 1000.0, true, true, true, true},  // every value at a limit
        {40.0, -10.0, 300.0, true, true, true, true},
        {9.99, -25.0, 300.0, true, false, true, true},
        {20.0, -9.99, 300.0, true, true, false, true},
        {20.0, -25.0, 1000.01, true, true, true, false},
        {20.0, -25.0, 5000.0, false, true, true, true},  // no LSE: not judged
        {kNaN, -25.0, 300.0, true, false, true, true},
        {20.0, kNotMeasured, 300.0, true, true, false, true},
        {20.0, -25.0, kNotMeasured, true, true, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.returnLoss) + " " + D(c.magnitude) + " " + D(c.lse) + " " + B(c.lseAvailable));
        TxModStep step;
        DualVswr(step, c.lseAvailable);
        step.SelfTest().m_SelfTestVswr[KORA_SELF_TEST_VSWR_RETURN_LOSS] = c.returnLoss;
        step.SelfTest().m_SelfTestVswr[KORA_SELF_TEST_VSWR_MAGNITUDE] = c.magnitude;
        step.SelfTest().m_SelfTestVswr[KORA_SELF_TEST_VSWR_LSE] = c.lse;
        step.Report();
        const bool ok = c.rlOk && c.magOk && c.lseOk;
        HeaderExpect header = kTxMod;
        header.device = "Dual";
        // Header and both summaries come first, then the VSWR data set alone, since no instrument
        // measurement is switched on. A missing LSE makes the record invalid only if LSE was
        // available.
        EXPECT_EQ(step.Calls(),
                  Join({Header(header),
                        Summary(),
                        SelfTestSummary(),
                        VswrItems(c.returnLoss, c.magnitude, c.rlOk, c.magOk, c.lseAvailable, c.lse, c.lseOk),
                        {TxModVerdict(ok, !NotMeasured(c.returnLoss) && !NotMeasured(c.magnitude) &&
                                              !(c.lseAvailable && NotMeasured(c.lse)))}}));
        EXPECT_TRUE(step.Codes().empty());  // VSWR has no code
        EXPECT_EQ(step.FailFlag(), ok ? 0 : 1);
        // The text log writes magnitude before return loss, the reverse of the result log, so the
        // list must keep this order.
        std::vector<std::string> lines = {
            "RFDAX NR Measure SelfTest: VSWR Magnitude (dBm)    = 0x0," + Fixed(c.magnitude) +
                " [-40.00, -10.00, " + (c.magOk ? "PASS" : "FAIL   <<<<<<") + "]",
            "RFDAX NR Measure SelfTest: VSWR ReturnLoss (dB)    = 0x0," + Fixed(c.returnLoss) +
                " [10.00, 40.00, " + (c.rlOk ? "PASS" : "FAIL   <<<<<<") + "]"};
        if (c.lseAvailable) {
            char lse[128];
            // LSE is printed without decimals. The value 1000.01 therefore reads as 1000 beside a
            // limit of 1000.00 and a FAIL; the judgement uses the unrounded number.
            std::snprintf(lse, sizeof lse,
                          "RFDAX NR Measure SelfTest: VSWR LSE       = 0x0,%0.0f [---, 1000.00, %s]", c.lse,
                          c.lseOk ? "PASS" : "FAIL   <<<<<<");
            lines.push_back(lse);
        }
        EXPECT_EQ(step.LinesStartingWith("RFDAX NR Measure SelfTest: VSWR"), lines);
    }
}

TEST(ReportTxMod, VswrWithoutAHandsetRecordPassesAndReadsNothing) {
    // Mode OFF with the VSWR switch set and its threshold reached: the
    // instrument's test, whose VSWR part has no record to judge.
    TxModStep step;
    step.In().m_SelfTestMeasVswr = true;
    step.Base().m_SelfTestVswrLimit = 10.0;
    step.Report();
    // Nothing is opened or judged for VSWR: the record goes from the instrument summary straight
    // to its closing calls and passes.
    EXPECT_EQ(step.Calls(), Join({Header(kTxMod), Summary(), {"EndDataSet(1)", "SetVerdict(true)"}}));
    // A check with no record to judge is stored as passed, so later users of the cache do not see
    // it as a failure.
    EXPECT_EQ(step.instrument->Cache().m_CheckVerdicts[KORA_CHECK_VSWR], 1);
    EXPECT_EQ(step.LinesStartingWith("NR VSWR"), std::vector<std::string>{"NR VSWR SelfTest not supported"});
    EXPECT_EQ(step.FailFlag(), 0);
}

TEST(ReportTxMod, DualVswrWithoutTheHandsetResultWritesDashes) {
    TxModStep step;
    DualVswr(step, true);
    // Another available result keeps the handset's record in use, so the self-test summary shows
    // real numbers while the VSWR part is all dashes. This separates a missing result from a
    // missing handset.
    step.SelfTest().m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_VSWR] = false;
    step.SelfTest().m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_EVM] = true;  // handset data present
    step.Report();
    // Even the power inside the VSWR data set becomes a dash, although the summary shows 22.8. No
    // pass/fail call appears among the dashes and the verdict stays true.
    EXPECT_EQ(
        Items(step.Calls(), "NR5G_TxMod"),
        Join(
            {Summary(),
             SelfTestSummary(),
             {"AddDataSet(VSWR)", "BeginDataSet()", "AddTextParameter(UL Desc," + UlDesc() + ",,0,10)",
              "AddIntParameter(Carrier Index,0,,0,10)", "AddTextResult(_Tx Power_SelfTest_,-,dBm,0,10,true)",
              "AddTextResult(VSWR_ReturnLoss,-,dB,0,10,true)", "SetTextLimits(-,-)",
              "AddTextResult(VSWR_Magnitude,-,dB,0,10,true)", "SetTextLimits(-,-)",
              "AddTextResult(VSWR_Phase,-,deg,0,10,true)", "AddTextResult(VSWR_IncidentPwr,-,dBm,0,10,true)",
              "AddTextResult(VSWR_ReflectivePwr,-,dBm,0,10,true)", "AddTextResult(VSWR_FWD_LSE,-,,0,10,true)",
              "SetTextHighLimit(-)", "EndDataSet(1)", "SetVerdict(true)"}}));
}

// ---- The handset side (mode ON) ------------------------------------------------------------

TEST(ReportTxMod, TheHandsetReportsItsOwnModulationInModeOn) {
    // The plain step is enough here: the handset's report needs none of the instrument's
    // modulation values.
    ReportStep step;
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_ON;
    step.Base().m_TxSelfTestMeasurements = {"EVM", "VSWR"};
    step.In().m_MeasTxEvm = true;
    step.In().m_MeasTxFreqError = true;  // the instrument's: nothing in mode ON
    step.In().m_MeasULPower = true;      // needed for the VSWR switch
    DualEvm(step, 1.5, 3.0);
    // DualEvm has just set the mode to DUAL, so ON must be set again, and once more after
    // DualVswr. Without this the handset would leave the reporting to the instrument's side and
    // write nothing.
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_ON;
    // Cleared after the helper set it, so the EVM data set can only appear if the entry takes the
    // switch from the list of measurements. The VSWR switch is cleared below for the same reason.
    step.In().m_SelfTestMeasEvm = false;  // set by the entry from the list
    DualVswr(step, false);
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_ON;
    step.In().m_SelfTestMeasVswr = false;
    // Above the expected 23 dBm, so the handset's power test stays out of the way.
    step.Base().m_SelfTestTxPowerLimit = 99.0;  // no power report
    step.ReportMobile();
    HeaderExpect header = kTxMod;
    header.device = "SelfTest";
    std::vector<std::string> vswr = VswrItems(20.0, -25.0, true, true, false);
    // TestCalls keeps the header, unlike Items. The record starts with the self-test summary and
    // has no delta, since no instrument result stands beside it, and one verdict closes both data
    // sets.
    EXPECT_EQ(TestCalls(step.Calls(), "NR5G_TxMod"),
              Join({Header(header),
                    SelfTestSummary(),
                    Open("EVM"),
                    {"AddDoubleResult(Tx Data EVM_SelfTest,1.5,%,0,10,true)", "SetHighLimit(17.5)",
                     "SetPassFail(true)", "EndDataSet(1)"},
                    vswr,
                    {"SetVerdict(true)"}}));
    EXPECT_TRUE(step.Codes().empty());
    EXPECT_EQ(step.FailFlag(), 0);
}

// Silence has two separate causes here: in mode ON no threshold is reached, and in mode DUAL the
// mode itself keeps the handset's side quiet although the EVM threshold is reached.
TEST(ReportTxMod, TheHandsetWritesNothingBelowEveryThreshold) {
    for (KORA_TX_SELF_TEST_MODE mode : {KORA_TX_SELF_TEST_MODE_ON, KORA_TX_SELF_TEST_MODE_DUAL}) {
        SCOPED_TRACE(mode);
        ReportStep step;
        // 30 % is far above the 17.5 % limit. If the value were judged at all, a code and the fail
        // flag would give it away.
        DualEvm(step, 30.0, 3.0);  // a self-test EVM that would fail
        step.Base().m_TxSelfTestMode = mode;
        step.Base().m_TxSelfTestMeasurements = {"EVM"};
        step.Base().m_SelfTestEvmLimit = 30.0;
        step.Base().m_SelfTestSpecFlatLimit = 30.0;
        step.Base().m_SelfTestVswrLimit = 30.0;
        if (mode == KORA_TX_SELF_TEST_MODE_DUAL) {
            step.Base().m_SelfTestEvmLimit = 10.0;  // the handset side runs in mode ON only
        }
        // Having nothing to report counts as success for the entry, so true is expected along with
        // the empty record.
        EXPECT_TRUE(step.ReportMobile());
        EXPECT_TRUE(TestCalls(step.Calls(), "NR5G_TxMod").empty());
        EXPECT_TRUE(step.Codes().empty());
        EXPECT_EQ(step.FailFlag(), 0);
    }
}

}  // namespace
