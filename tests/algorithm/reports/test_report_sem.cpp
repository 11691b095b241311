// The emission-mask test "NR5G_TxSEM" through the report entries: the
// instrument's eight mask areas against the mask of a 20 MHz carrier at 30 kHz
// (NS_01), the handset's self-test pairs beside them in mode DUAL and alone in
// mode ON.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kora_test/decimal_comma_locale.h"
#include "report_step.h"

using namespace report_test;

namespace {

// Checks the sequence of report calls, the log lines, the error messages, the fail codes and the
// fail flag that the emission-mask report yields for given measurement values. A test builds a
// SemStep, whose constructor fills a passing instrument block, adds handset pairs with DualSem
// where it needs them, changes single values and then calls Report or ReportMobile before reading
// the outcome. The expected side is built apart from it: a SemExpect goes through SemItems, which
// writes the calls as text. Both sides share one index from 0 to 7 through kMask, kPower, kOffset
// and the self-test slots, in ascending frequency, so these tables must keep the same order.
const HeaderExpect kSem{"NR5G_TxSEM", 10115, "NR5G_TxSEM", "SEM"};
// Compared as text in each data set. The part 25@12 is the resource block count and then the start
// of the allocation that the step has active.
const std::string kUlDesc = "n78_620000_20MHz_30KHz_25@12_23.0dBm_QPSK_DFT-s-OFDM";

// The mask of the step, in the area order -4 ... 4: start, stop, measurement
// bandwidth, limit (the general NR mask of a 20 MHz channel).
struct MaskArea {
    const char* key;
    double start, stop, bandwidth, limit;
    // Not the position in kMask: the negative areas count outwards from 0 to 3 and the positive
    // ones from 6 to 9, so the areas -1 and 1 are not neighbours in m_SemAreas.
    int pair;  // the pair of m_SemAreas the instrument reports the area in
};
// Positions 0 to 7 stand for the areas -4 to 4 without a 0, so position 2 is area -2 and position
// 5 is area 2. The limits are the base values; m_MeasSemDeltaLimit is added to them in the report.
const MaskArea kMask[8] = {
    {"-4", -25, -20, 1, -25, 3}, {"-3", -20, -5, 1, -13, 2}, {"-2", -5, -1, 1, -10, 1},
    {"-1", -1, 0, 0.2, -13, 0},  {"1", 0, 1, 0.2, -13, 6},   {"2", 1, 5, 1, -10, 7},
    {"3", 5, 20, 1, -13, 8},     {"4", 20, 25, 1, -25, 9},
};

// The instrument's powers and offsets per area, in the same order.
const double kPower[8] = {-35, -25, -18, -20, -21, -19, -26, -36};
// Each offset lies inside its area (-22 between -25 and -20), and each power above is under its
// limit; the closest is area -1 with -20 dBm against -13. A test can therefore change one value
// and know that nothing else fails.
const double kOffset[8] = {-22, -12, -3, -0.5, 0.5, 3, 12, 22};

void FillSem(KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& eq) {
    // A count of 0 together with a reliability of 0 stands for a block that was not written, so
    // both must be non-zero here for the numbers to be shown.
    eq.m_SemMeasCount = 6;
    eq.m_SemReliability = 1;
    // The margin and its area are not derived from kPower, whose smallest distance to a limit is 7
    // dB. The report has to pass them on as given; a report that recomputed them would not show
    // 3.5 and 2.
    eq.m_SemWorstMargin = 3.5;
    eq.m_SemWorstArea = 2;
    for (KORA_SUB6_SEM_Area& area : eq.m_SemAreas) {
        area = {-99.0, -99.0};  // the areas -5, -6, +5, +6 are not reported
    }
    // Runs after the -99 fill, which would otherwise overwrite the eight measured areas.
    for (int k = 0; k < 8; ++k) {
        eq.m_SemAreas[kMask[k].pair] = {kPower[k], kOffset[k]};
    }
}

// A step whose instrument block passes as it stands. The argument goes on to ReportStep; with
// false, the handset object does not exist before the report, and the self-test items become
// dashes.
struct SemStep : ReportStep {
    explicit SemStep(bool handsetFirst = true) : ReportStep(handsetFirst) {
        In().m_MeasSem = true;
        FillSem(Eq());
    }
    // Takes the position in kMask, not the area number: SetPower(3, x) changes area -1. The offset
    // and the worst margin stay as FillSem set them, so the margin verdict does not follow the new
    // power.
    void SetPower(int k, double power) { Eq().m_SemAreas[kMask[k].pair].m_Power = power; }
};

// The self-test texts of one area: power and offset ("" for an empty slot),
// the slot's verdict and, in mode DUAL, the delta.
struct SlotExpect {
    // Held as text because the report writes these values with two decimals, as in "-37.00", and
    // because an unfilled slot is an empty text rather than a number.
    std::string power, offset;
    bool ok = true;
    std::string delta;  // empty: none
};

struct SemExpect {
    // Has no initializer here; the constructor copies kPower in, and a test then overwrites the
    // positions it changed in the step.
    double power[8];
    bool areaOk[8] = {true, true, true, true, true, true, true, true};
    double margin = 3.5;
    bool marginOk = true;
    std::string integrity = "OK";
    // False for mode ON: the summary of the instrument and its results in each area are then left
    // out, while the mask parameters remain.
    bool instrument = true;
    std::vector<std::string> selfTestSummary;
    std::vector<SlotExpect> slots;  // empty: no self-test items
    // Has an effect only while slots is empty, because SemItems looks at the slots first.
    bool placeholder = false;
    SemExpect() { std::copy(kPower, kPower + 8, power); }
};

// Lists the calls of one record between the header and the final verdict. The tests compare whole
// sequences, so the order matters as much as the texts: a limit and a pass flag follow the result
// they belong to. The caller appends SetVerdictWithValidity itself, since that depends on more
// than the items.
std::vector<std::string> SemItems(const SemExpect& e) {
    std::vector<std::string> items;
    if (e.instrument) {
        items = {"AddIntResult(Measurement Count,6,,0,10,true)",
                 "AddTextResult(Integrity," + e.integrity + ",,0,10,true)",
                 "AddDoubleResult(Tx Power,22.5,dBm,0,10,true)",
                 "AddDoubleResult(Worst SEM Margin," + D(e.margin) + ",,0,10,true)",
                 "SetTextLowLimit(0.0)",
                 "SetPassFail(" + B(e.marginOk) + ")",
                 "AddIntResult(Worst SEM Area,2,,0,10,true)"};
    }
    // The self-test summary stands between the instrument's summary and the data sets; with an
    // empty vector nothing is inserted.
    items.insert(items.end(), e.selfTestSummary.begin(), e.selfTestSummary.end());
    items.push_back("AddDataSet(SEM Detail)");
    for (int k = 0; k < 8; ++k) {
        const MaskArea& a = kMask[k];
        items.push_back("BeginDataSet()");
        items.push_back("AddTextParameter(UL Desc," + kUlDesc + ",,0,10)");
        items.push_back(std::string("AddTextParameter(Mask Area,") + a.key + ",,0,10)");
        items.push_back("AddDoubleParameter(OOB Start Frequency," + D(a.start) + ",MHz,0,10)");
        items.push_back("AddDoubleParameter(OOB Stop Frequency," + D(a.stop) + ",MHz,0,10)");
        items.push_back("AddDoubleParameter(MeasBW," + D(a.bandwidth) + ",MHz,0,10)");
        if (e.instrument && NotMeasured(e.power[k])) {
            // Not measured: "-", not valid, with a "-" limit, and FAIL.
            items.push_back("AddTextResult(OOB Power,-,dBm,0,10,false)");
            items.push_back("SetTextHighLimit(-)");
            items.push_back("SetPassFail(false)");
        } else if (e.instrument) {
            items.push_back("AddDoubleResult(OOB Power," + D(e.power[k]) + ",dBm,0,10,true)");
            items.push_back("SetHighLimit(" + D(a.limit) + ")");
            items.push_back("SetPassFail(" + B(e.areaOk[k]) + ")");
        }
        if (e.instrument) {
            // The offset stays a valid number even where the power is a dash, because SetPower
            // leaves the offset alone.
            items.push_back("AddDoubleResult(OOB Offset," + D(kOffset[k]) + ",MHz,0,10,true)");
            items.push_back("AddDoubleResult(Tx Power,22.5,dBm,0,10,true)");
        }
        if (!e.slots.empty()) {
            // A non-empty slots vector must have eight entries; a shorter one would be read past
            // its end.
            const SlotExpect& s = e.slots[k];
            items.push_back("AddTextResult(OOB Power SelfTest," + s.power + ",dBm,0,10,true)");
            // The self-test is held to the same limit as the instrument. It is judged on its own,
            // so one data set can hold a passing instrument power beside a failing handset power.
            items.push_back("SetHighLimit(" + D(a.limit) + ")");
            items.push_back("SetPassFail(" + B(s.ok) + ")");
            items.push_back("AddTextResult(OOB Offset SelfTest," + s.offset + ",MHz,0,10,true)");
            if (!s.delta.empty()) {
                items.push_back("AddDoubleResult(OOB Power Delta," + s.delta + ",dB,0,10,true)");
            }
        } else if (e.placeholder) {
            items.push_back("AddTextResult(OOB Power SelfTest,-,dBm,0,10,true)");
            items.push_back("SetTextHighLimit(-)");
            items.push_back("AddTextResult(OOB Offset SelfTest,-,MHz,0,10,true)");
            items.push_back("AddTextResult(OOB Power Delta,-,dB,0,10,true)");
        }
        items.push_back("EndDataSet(1)");
    }
    return items;
}

// ---- The instrument -------------------------------------------------------------

TEST(ReportSEM, EachAreaIsJudgedAgainstItsLimitAndTheWorstMarginAgainstZero) {
    struct Case {
        const char* what;
        int area;  // -1: none changed
        double power;
        double margin;
        int reliability;
    };
    // The values sit on both sides of each boundary. -10.0 equals the limit of area -2 and passes,
    // -24.99 is just above -25 and fails; a margin of 0 passes and -0.01 fails. Where area is -1
    // the power is not used.
    const Case cases[] = {
        {"all pass", -1, 0, 3.5, 1},
        {"power at the limit of area -2", 2, -10.0, 3.5, 1},
        {"power above the limit of area 4", 7, -24.99, 3.5, 1},
        {"power that is no number", 3, kNaN, 3.5, 1},
        {"power not measured", 5, kNotMeasured, 3.5, 1},
        {"worst margin 0", -1, 0, 0.0, 1},
        {"worst margin below 0", -1, 0, -0.01, 1},
        {"unreliable", -1, 0, 3.5, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new step for each case, so that calls, codes and the fail flag do not carry over from
        // the case before.
        SemStep step;
        if (c.area >= 0) {
            step.SetPower(c.area, c.power);
        }
        step.Eq().m_SemWorstMargin = c.margin;
        step.Eq().m_SemReliability = c.reliability;
        step.Report();
        SemExpect e;
        e.margin = c.margin;
        e.integrity = c.reliability == 1 ? "OK" : "OVR";
        if (c.area >= 0) {
            e.power[c.area] = c.power;
        }
        bool all = true;
        for (int k = 0; k < 8; ++k) {
            // The explicit test for kNotMeasured is needed because that value is far below any
            // limit and would pass the comparison. NaN needs no such test: a comparison with NaN
            // is false, so the area fails. An unreliable measurement fails all eight areas,
            // whatever their powers.
            e.areaOk[k] = c.reliability == 1 && e.power[k] != kNotMeasured && e.power[k] <= kMask[k].limit;
            all = all && e.areaOk[k];
        }
        // Judged separately from the areas, so a margin of -0.01 fails the record although the
        // eight areas pass.
        e.marginOk = c.reliability == 1 && c.margin >= 0.0;
        const bool ok = all && e.marginOk;
        // Validity is a second answer beside the verdict: a power above its limit gives
        // (false,true), a power that was not measured gives (false,false).
        const bool measured = c.area < 0 || !NotMeasured(c.power);
        EXPECT_EQ(
            step.Calls(),
            Join({Header(kSem), SemItems(e), {"SetVerdictWithValidity(" + B(ok) + "," + B(measured) + ")"}}));
        // However many areas fail, code 612 is expected once.
        EXPECT_EQ(step.Codes(), ok ? std::vector<int>{} : std::vector<int>{612});
        EXPECT_EQ(step.FailFlag(), ok ? 0 : 1);
        // The log line holds the integrity text and then the eight powers in area order.
        std::string line = "RFDAX NR5G Measure EQP: SEM (dB)     = " + e.integrity;
        for (double p : e.power) {
            line += "," + Fixed(p);
        }
        EXPECT_EQ(step.LinesStartingWith("RFDAX NR5G Measure EQP: SEM"), std::vector<std::string>{line});
    }
}

TEST(ReportSEM, AnInvalidLevelExcusesAFailedMask) {
    SemStep step;
    step.SetPower(0, -20.0);  // area -4 above its -25 dBm
    step.InvalidLevel();
    step.Report();
    SemExpect e;
    e.power[0] = -20.0;
    // The area itself is still shown as failed. The excuse acts on the record: its verdict becomes
    // true but not valid, and neither a code nor the fail flag is set.
    e.areaOk[0] = false;
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxSEM"), Join({SemItems(e), {"SetVerdictWithValidity(true,false)"}}));
    EXPECT_TRUE(step.Codes().empty());
    EXPECT_EQ(step.FailFlag(), 0);
}

// An invalid level excuses a measured area that failed, never one that was
// not measured, nor a block the plug-in never wrote.
TEST(ReportSEM, AnInvalidLevelDoesNotExcuseAnAreaThatWasNotMeasured) {
    for (bool unwritten : {false, true}) {
        SCOPED_TRACE(unwritten ? "block never written" : "area -4 not measured");
        SemStep step;
        if (unwritten) {
            // The powers from FillSem are still in the block here, so the eight dashes expected
            // below must follow from these two fields and not from the area values.
            step.Eq().m_SemMeasCount = 0;
            step.Eq().m_SemReliability = 0;
        } else {
            step.SetPower(0, kNotMeasured);
        }
        step.InvalidLevel();
        step.Report();
        const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxSEM");
        ASSERT_FALSE(items.empty());
        EXPECT_EQ(items.back(), "SetVerdictWithValidity(false,false)");
        EXPECT_EQ(std::count(items.begin(), items.end(), "AddTextResult(OOB Power,-,dBm,0,10,false)"),
                  unwritten ? 8 : 1);
        EXPECT_EQ(step.Codes(), std::vector<int>{612});
        EXPECT_EQ(step.FailFlag(), 1);
        if (unwritten) {
            // Nothing of the block is shown as a number.
            EXPECT_EQ(items.at(0), "AddTextResult(Measurement Count,-,,0,10,true)");
            EXPECT_EQ(items.at(1), "AddTextResult(Integrity,-,,0,10,true)");
            // Counted in the order of SemItems: position 2 is the Tx Power and 5 the pass flag of
            // the margin, which are not checked here.
            EXPECT_EQ(items.at(3), "AddTextResult(Worst SEM Margin,-,,0,10,false)");
            EXPECT_EQ(items.at(4), "SetTextLowLimit(-)");
            EXPECT_EQ(items.at(6), "AddTextResult(Worst SEM Area,-,,0,10,true)");
        }
    }
}

TEST(ReportSEM, TheLimitOffsetRaisesEveryLimit) {
    SemStep step;
    step.In().m_MeasSemDeltaLimit = 2.5;
    step.SetPower(0, -23.0);  // above -25, within -22.5
    step.Report();
    const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxSEM");
    // The offset is added to the limit, so 2.5 turns -25 into -22.5 for the areas -4 and 4, -13
    // into -10.5 for four areas and -10 into -7.5 for the areas -2 and 2. The counts 2, 4 and 2
    // account for all eight data sets.
    EXPECT_EQ(std::count(items.begin(), items.end(), "SetHighLimit(-22.5)"), 2);
    EXPECT_EQ(std::count(items.begin(), items.end(), "SetHighLimit(-10.5)"), 4);
    EXPECT_EQ(std::count(items.begin(), items.end(), "SetHighLimit(-7.5)"), 2);
    ASSERT_FALSE(items.empty());
    EXPECT_EQ(items.back(), "SetVerdictWithValidity(true,true)");
}

// ---- The handset's self-test -------------------------------------------------------

// Eight pairs of the handset in mode DUAL, stored out of order.
void DualSem(ReportStep& step) {
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_DUAL;
    // The self-test is reported while this threshold does not exceed the expected power; the mode
    // ON test below tries 23.0 and 23.01.
    step.Base().m_SelfTestSemLimit = 10.0;  // at most the expected 23 dBm
    step.In().m_SelfTestMeasSem = true;
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = step.SelfTest();
    st.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_SEM] = true;
    st.m_SelfTestPassed[KORA_SELF_TEST_PASSED_SEM] = true;
    st.m_SelfTestSemStatus = 1;
    st.m_SelfTestSemPairCount = 8;
    // Sorted by offset, the pairs come in the order 1, 7, 3, 5, 2, 6, 0, 4. Pair 5 therefore lands
    // in area -1 and pair 0 in area 3, which later tests rely on when they change a single pair.
    const double offsets[8] = {12.0, -22.0, 0.5, -3.0, 22.0, -0.5, 3.0, -12.0};
    const double powers[8] = {-27.0, -37.0, -22.0, -19.0, -38.0, -30.25, -20.0, -26.0};
    for (int i = 0; i < 8; ++i) {
        st.m_SelfTestSemFreqOffset[i] = offsets[i];
        st.m_SelfTestSemPower[i] = powers[i];
    }
    st.m_SelfTestMeasCount = 4;
    // Differs from the instrument's 22.5 dBm, so the two Tx powers cannot be mixed up unnoticed.
    st.m_SelfTestTxPower = 22.8;
}

const std::vector<std::string> kSelfTestSummary = {"AddDoubleResult(Measurement Count SelfTest,4,,0,10,true)",
                                                   "AddTextResult(Error Bitmask SelfTest,0x0,,0,16,true)",
                                                   "AddTextResult(Tx Measure Error Code,0x0,,0,16,true)",
                                                   "AddDoubleResult(Tx Power_SelfTest,22.8,dBm,0,10,true)"};

// The slots of the eight pairs above, in ascending offset; the deltas are the
// instrument's power less the self-test power (area -1: -20 - -30.25 = 10.25).
std::vector<SlotExpect> DualSlots() {
    // The powers have two decimals while the deltas are plain numbers: -35 less -37 is written as
    // 2, not 2.00.
    return {{"-37.00", "-22.00", true, "2"}, {"-26.00", "-12.00", true, "1"},
            {"-19.00", "-3.00", true, "1"},  {"-30.25", "-0.50", true, "10.25"},
            {"-22.00", "0.50", true, "1"},   {"-20.00", "3.00", true, "1"},
            {"-27.00", "12.00", true, "1"},  {"-38.00", "22.00", true, "2"}};
}

std::string SemSelfTestLine(const std::vector<SlotExpect>& slots) {
    // The host writes the line breaks of the message as blanks.
    std::string line = "RFDAX NR Measure Self-Test: SEM =  (MHz <=> dBm) ";
    for (size_t j = 0; j < slots.size(); ++j) {
        // A comma follows each pair but the last. With the slots of DualSlots the list starts with
        // "-22.00 <=> -37.00, -12.00 <=> -26.00".
        line += slots[j].offset + " <=> " + slots[j].power + (j + 1 < slots.size() ? ", " : "");
    }
    return line;
}

TEST(ReportSEM, EightPairsFillTheAreasFromTheLowestOffset) {
    SemStep step;
    DualSem(step);
    step.Report();
    SemExpect e;
    e.selfTestSummary = kSelfTestSummary;
    e.slots = DualSlots();
    HeaderExpect header = kSem;
    // Apart from the added self-test items, the device name is what tells a DUAL record from one
    // of the instrument alone.
    header.device = "Dual";
    EXPECT_EQ(step.Calls(), Join({Header(header), SemItems(e), {"SetVerdictWithValidity(true,true)"}}));
    EXPECT_TRUE(step.Codes().empty());
    EXPECT_EQ(step.FailFlag(), 0);
    EXPECT_EQ(step.LinesStartingWith("RFDAX NR Measure Self-Test: SEM"),
              std::vector<std::string>{SemSelfTestLine(e.slots)});
    // One freq and one power line per pair placed, in ascending offset.
    const std::vector<std::string> placed = step.LinesStartingWith("SEM ST: RFDAX NR: ");
    // Eight pairs give two lines each. The first line is the frequency of the lowest offset and
    // the last is the power of the highest.
    ASSERT_EQ(placed.size(), 16u);
    EXPECT_EQ(placed.front(), "SEM ST: RFDAX NR: freq: -22.00");
    EXPECT_EQ(placed.back(), "SEM ST: RFDAX NR: power: -38.00");
}

TEST(ReportSEM, TheDeltaIsTheInstrumentLessTheSelfTestPower) {
    SemStep step;
    DualSem(step);
    // -28.5 less -30.25 is 1.75. The result is positive when the instrument reads the higher
    // power; the reverse order would give -1.75.
    step.SetPower(3, -28.5);  // area -1 against the self-test's -30.25 dBm
    step.Report();
    const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxSEM");
    EXPECT_NE(std::find(items.begin(), items.end(), "AddDoubleResult(OOB Power Delta,1.75,dB,0,10,true)"),
              items.end());
}

TEST(ReportSEM, APairCountThatDoesNotMatchFailsTheSelfTest) {
    // Seven pairs returned, the eighth stored pair at offset 0 with power 0:
    // the map holds eight entries.
    SemStep step;
    DualSem(step);
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = step.SelfTest();
    st.m_SelfTestSemPairCount = 7;
    // Replaces the pair at -12, so the sorted offsets are -22, -3, -0.5, 0, 0.5, 3, 12 and 22:
    // eight distinct entries against a count of 7.
    st.m_SelfTestSemFreqOffset[7] = 0.0;
    st.m_SelfTestSemPower[7] = 0.0;
    step.Report();
    // Slot 0 stays empty (read as 0 dBm, which fails); seven pairs go into
    // slots 1 to 7 and the eighth (22 MHz) is dropped.
    SemExpect e;
    e.selfTestSummary = kSelfTestSummary;
    // The shift by one slot sets each self-test power against the mask area and instrument power
    // of its new slot. Slot 1 gives -25 less -37 = 12. The empty slot 0 counts as 0 dBm, so its
    // delta is -35 less 0. The pair with power 0 fails in slot 4, since 0 is above -13.
    e.slots = {{"", "", false, "-35"},         {"-37.00", "-22.00", true, "12"},
               {"-19.00", "-3.00", true, "1"}, {"-30.25", "-0.50", true, "10.25"},
               {"0.00", "0.00", false, "-21"}, {"-22.00", "0.50", true, "3"},
               {"-20.00", "3.00", true, "-6"}, {"-27.00", "12.00", true, "-9"}};
    // The self-test fails but the record stays valid: a wrong pair count is not a missing
    // measurement.
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxSEM"), Join({SemItems(e), {"SetVerdictWithValidity(false,true)"}}));
    EXPECT_EQ(step.Codes(), std::vector<int>{612});
    EXPECT_EQ(step.FailFlag(), 1);
    EXPECT_EQ(
        step.Errors(),
        std::vector<std::string>{
            "RFDAX NR Self-Test Error: Incorrect number of ST <freq offset:oob power> pairs returned."});
    EXPECT_EQ(step.LinesStartingWith("NR SEM SelfTest"), std::vector<std::string>{"NR SEM SelfTest failed"});
    // Seven and not eight, because the lines are written for placed pairs and the one at 22 MHz
    // found no slot.
    EXPECT_EQ(step.LinesStartingWith("SEM ST: RFDAX NR: freq").size(), 7u);
}

TEST(ReportSEM, AnEqualOffsetKeepsTheLaterPower) {
    SemStep step;
    DualSem(step);
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = step.SelfTest();
    // The eight stored pairs have seven distinct offsets, since 12.0 occurs twice, so this count
    // matches and no error is logged. The filling still starts at slot 1, which leaves slot 0
    // empty.
    st.m_SelfTestSemPairCount = 7;
    st.m_SelfTestSemFreqOffset[7] = 12.0;  // the same offset as pair 0
    st.m_SelfTestSemPower[7] = -28.0;
    step.Report();
    const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxSEM");
    EXPECT_NE(std::find(items.begin(), items.end(), "AddTextResult(OOB Power SelfTest,-28.00,dBm,0,10,true)"),
              items.end());
    EXPECT_EQ(std::find(items.begin(), items.end(), "AddTextResult(OOB Power SelfTest,-27.00,dBm,0,10,true)"),
              items.end());
    EXPECT_TRUE(step.Errors().empty());              // seven pairs, as counted
    EXPECT_EQ(step.Codes(), std::vector<int>{612});  // the empty first slot reads 0 dBm
}

TEST(ReportSEM, AFailedHandsetVerdictOrStatusFailsTheSelfTest) {
    struct Case {
        bool passFlag;
        int status;
        double offset;  // of pair 0
    };
    // Each case breaks one condition and keeps the other two. 12.0 is the offset that DualSem has
    // already stored for pair 0, so it changes nothing.
    const Case cases[] = {{false, 1, 12.0}, {true, 0, 12.0}, {true, 1, kNaN}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.passFlag) + " " + std::to_string(c.status) + " " + D(c.offset));
        SemStep step;
        DualSem(step);
        step.SelfTest().m_SelfTestPassed[KORA_SELF_TEST_PASSED_SEM] = c.passFlag;
        step.SelfTest().m_SelfTestSemStatus = c.status;
        step.SelfTest().m_SelfTestSemFreqOffset[0] = c.offset;
        step.Report();
        EXPECT_EQ(step.Codes(), std::vector<int>{612});
        EXPECT_EQ(step.FailFlag(), 1);
        const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxSEM");
        ASSERT_FALSE(items.empty());
        // An offset the handset did not measure is "-", and makes the record invalid.
        EXPECT_EQ(items.back(), "SetVerdictWithValidity(false," + B(!std::isnan(c.offset)) + ")");
    }
}

// A self-test power or offset the handset did not measure (-999) is "-"
// (not valid), its slot fails, and the delta beside it is "-" too.
TEST(ReportSEM, ASelfTestValueThatWasNotMeasuredIsADashThatFails) {
    SemStep step;
    DualSem(step);
    step.SelfTest().m_SelfTestSemPower[5] = kNotMeasured;  // area -1 (offset -0.5)
    step.Report();
    SemExpect e;
    e.selfTestSummary = kSelfTestSummary;
    e.slots = DualSlots();
    std::vector<std::string> expected = SemItems(e);
    // The expected list is edited in place, counted from this item: +1 is the limit, +2 the pass
    // flag, +3 the offset and +4 the delta. The offset at +3 is left as it is, because it was
    // measured and still places the pair in area -1.
    const auto at =
        std::find(expected.begin(), expected.end(), "AddTextResult(OOB Power SelfTest,-30.25,dBm,0,10,true)");
    ASSERT_NE(at, expected.end());
    *at = "AddTextResult(OOB Power SelfTest,-,dBm,0,10,false)";
    *(at + 1) = "SetTextHighLimit(-)";
    *(at + 2) = "SetPassFail(false)";
    *(at + 4) = "AddTextResult(OOB Power Delta,-,dB,0,10,false)";
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxSEM"), Join({expected, {"SetVerdictWithValidity(false,false)"}}));
    EXPECT_EQ(step.Codes(), std::vector<int>{612});
    EXPECT_EQ(step.FailFlag(), 1);
}

// The slot powers are read back as the C locale writes them, whatever the
// process locale: -13.50 passes a -13.25 dBm limit (read with a decimal
// comma it would be -13, and fail).
TEST(ReportSEM, SlotPowersAreReadBackInTheCLocale) {
    SemStep step;
    DualSem(step);
    step.In().m_MeasSemDeltaLimit = -0.25;          // every limit 0.25 dB lower
    step.SelfTest().m_SelfTestSemPower[5] = -13.5;  // area -1, limit -13.25
    {
        // Lives for the report call alone, so the checks below run after it has been destroyed.
        kora_test::DecimalCommaLocale locale;
        // Stops the test with a failure where no such locale exists; without it the test would
        // pass under a decimal point and prove nothing.
        ASSERT_NE(locale.name(), nullptr)
            << "no locale with a decimal comma installed (scripts/bootstrap makes one)";
        step.Report();
    }
    EXPECT_TRUE(step.Codes().empty());
    EXPECT_EQ(step.FailFlag(), 0);
    const std::vector<std::string> items = Items(step.Calls(), "NR5G_TxSEM");
    const auto at =
        std::find(items.begin(), items.end(), "AddTextResult(OOB Power SelfTest,-13.50,dBm,0,10,true)");
    ASSERT_NE(at, items.end());
    // Guards the access to the pass flag, which stands two items after the power.
    ASSERT_LT(at + 2, items.end());
    EXPECT_EQ(*(at + 2), "SetPassFail(true)");
}

TEST(ReportSEM, DualModeWithoutAHandsetObjectBeforeItWritesDashes) {
    // DualSem still fills the handset values of this step, yet the report is expected to show
    // dashes, since no handset object exists to supply them.
    SemStep step(false);
    DualSem(step);
    step.Report();
    SemExpect e;
    e.selfTestSummary = {"AddTextResult(Measurement Count SelfTest,-,,0,10,true)",
                         "AddTextResult(Error Bitmask SelfTest,-,,0,16,true)",
                         "AddTextResult(Tx Measure Error Code,-,,0,16,true)",
                         "AddTextResult(_Tx Power_SelfTest_,-,dBm,0,10,true)"};
    e.placeholder = true;
    // The missing self-test does not count against the record: with a passing instrument the
    // verdict is true and valid.
    EXPECT_EQ(Items(step.Calls(), "NR5G_TxSEM"), Join({SemItems(e), {"SetVerdictWithValidity(true,true)"}}));
    EXPECT_EQ(step.FailFlag(), 0);
}

TEST(ReportSEM, TheHandsetReportsItsPairsInModeOn) {
    // The expected power is 23 dBm. A threshold equal to it still reports the self-test, and 23.01
    // suppresses the whole test, header included.
    for (double threshold : {10.0, 23.0, 23.01}) {
        SCOPED_TRACE(D(threshold));
        SemStep step;
        DualSem(step);
        step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_ON;
        step.Base().m_TxSelfTestMeasurements = {"SEM"};
        step.In().m_SelfTestMeasSem = false;  // the entry sets it from the list
        step.Base().m_SelfTestSemLimit = threshold;
        // Goes through the handset's entry instead of Report, so no instrument results appear even
        // though the step still holds an instrument block.
        step.ReportMobile();
        const std::vector<std::string> calls = TestCalls(step.Calls(), "NR5G_TxSEM");
        if (threshold > 23.0) {
            EXPECT_TRUE(calls.empty());
            continue;
        }
        SemExpect e;
        e.instrument = false;
        e.selfTestSummary = kSelfTestSummary;
        e.slots = DualSlots();
        for (SlotExpect& slot : e.slots) {
            slot.delta.clear();  // no instrument to compare with
        }
        HeaderExpect header = kSem;
        header.device = "SelfTest";
        EXPECT_EQ(calls, Join({Header(header), SemItems(e), {"SetVerdictWithValidity(true,true)"}}));
        EXPECT_EQ(step.FailFlag(), 0);
    }
}

}  // namespace
