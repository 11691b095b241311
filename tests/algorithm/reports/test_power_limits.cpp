// The maximum power reduction, the network-signalling rules and the reduction
// of the configured carrier. Expectations are the documented values of the
// power-class tables and rules, written out by hand, never taken from the code;
// frequencies that a rule names exactly are computed from channel numbers by
// the band helper, as a carrier's frequency is in a run.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "ApplicationException.h"
#include "BandHelper.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_Algorithm_Vantor_SUB6_PowerLimits.h"
#include "KORA_LogServices.h"

namespace {

// The rows below store waveform and modulation as std::int32_t, the type of the P members they are
// copied into, so these aliases carry the enumerators over into that type once instead of at each
// use.
constexpr std::int32_t CP = NR5G_UL_WAVEFORM_CP_OFDM;
constexpr std::int32_t DFT = NR5G_UL_WAVEFORM_DFT_S_OFDM;
// The numbers do not rise with the order of the modulation: pi/2 BPSK is 4, above 256QAM at 3.
// Code that compares or indexes by modulation must not expect the lowest order to come first. The
// tests use 5 and -1 as values that name no modulation.
constexpr std::int32_t BPSK = 4;
constexpr std::int32_t QPSK = 0;
constexpr std::int32_t QAM16 = 1;
constexpr std::int32_t QAM64 = 2;
constexpr std::int32_t QAM256 = 3;

// The stored value is the class number minus one, so power class 3 is passed as 2. Passing a plain
// 3 would select class 4, which has no reduction table and reads 0.0 instead of failing visibly.
constexpr std::int32_t kClass1 = 0;
constexpr std::int32_t kClass2 = 1;
constexpr std::int32_t kClass3 = 2;
constexpr std::int32_t kClass4 = 3;

// Allocation kinds standing for the three classes.
constexpr std::int32_t kEdge = NR5G_ULRB_EDGE_1RB_LEFT;
// Kinds 1 to 4 count as edge and 6 to 10 as inner. Outer takes the remaining kinds the tests try,
// so a test that is meant to show a fallback to outer should use another kind than this one.
constexpr std::int32_t kOuter = NR5G_ULRB_OUTER_FULL;
constexpr std::int32_t kInner = NR5G_ULRB_INNER_FULL;

// One carrier allocation with defaults that trigger no special rule: NS 1 has none, and 3500 MHz
// lies outside the L-band and 900 MHz windows tested further down. A test therefore sets just the
// fields its case depends on. At the default 15 kHz spacing one RB is 12 x 15 = 180 kHz wide, the
// 0.18 MHz behind the worked numbers in the cases.
struct P {
    std::int32_t waveform = CP;
    std::int32_t modulation = QPSK;
    std::int32_t bandwidthKHz = 20000;
    std::int32_t allocation = kOuter;
    std::int32_t powerClass = kClass3;
    std::int32_t ns = 1;
    std::int32_t scs = NR5G_SCS_15KHZ;
    std::int32_t start = 0;
    std::int32_t count = 10;
    double f = 3500.0;

    // Builds a fresh parameter record on each call, so a test can change one field of P and call
    // Make() again without anything left over from the last call. The bandwidth, RB start and RB
    // count members get a single entry each, as there is one carrier.
    MPR_5G_Params Make() const {
        MPR_5G_Params p;
        p.m_Waveform = waveform;
        p.m_Modulation = modulation;
        p.m_ChannelBandwidths = {bandwidthKHz};
        p.m_RBAllocation = allocation;
        p.m_PowerClass = powerClass;
        p.m_NSValue = ns;
        p.m_SubCarrierSpacing = scs;
        p.m_RBStarts = {start};
        p.m_RBCounts = {count};
        p.m_ULFrequencyMHz = f;
        // The divisor turns kHz into MHz and halves the width in one step: 20000 / 2000.0 = 10, so
        // 3500 MHz gives a lower edge of 3490 MHz. It has to stay a floating-point literal,
        // because integer division would make 5000 / 2000 into 2 instead of 2.5. The edge follows
        // f, so changing f alone keeps the two consistent.
        p.m_LowerChannelEdgeMHz = f - bandwidthKHz / 2000.0;
        return p;
    }
};

// The text of the CApplicationException that f throws, or "<nothing thrown>".
template <class F>
std::string Refusal(F&& f) {
    // Only CApplicationException is turned into text. An exception of another type leaves this
    // function and is reported by the test framework as a failure of the running test.
    try {
        f();
    } catch (const CApplicationException& e) {
        // A non-fatal check: with another error name the test is marked as failed, yet the text is
        // still returned and compared by the caller, so one run shows both differences.
        EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
        return e.GetText();
    }
    // Returned instead of an empty string so that a call that goes through shows up in the
    // caller's comparison as a readable mismatch.
    return "<nothing thrown>";
}

// The uplink frequency of an NR channel of a band, as the band helper
// computes it (band type 1499 + n).
double ULFrequency(int band, std::int32_t channel) {
    // Rules that apply at one exact frequency compare doubles, so the tests take the frequency
    // from the same computation as a run does. For n74 the band type is 1499 + 74 = 1573, and
    // channel 291080 at 5 kHz per number gives 1455.4 MHz.
    const double f = CBandHelper::ULChannelToFrequency(1499 + band, channel);
    // The value is returned even when this check fails, so the message with band and channel helps
    // to explain the rule mismatches that may follow from it.
    EXPECT_GT(f, 0.0) << "n" << band << " channel " << channel;
    return f;
}

// ---- MPR tables ------------------------------------------------------------------

TEST(PowerLimitsMpr, AllocationKindsFallIntoTheirClass) {
    // Outer is the class for whatever is neither edge nor inner: the list holds outer full (5) and
    // also 0, 20 and -1. A new allocation kind therefore needs its own entry in the classification
    // if it is to read the edge or inner column.
    const std::vector<std::pair<std::vector<int>, MPR_ALLOCATION_CLASS>> classes = {
        {{1, 2, 3, 4}, MPR_ALLOCATION_CLASS::EDGE},
        {{5, 0, 11, 12, 13, 14, 15, 16, 17, 18, 19, 51, 52, 53, 54, 20, -1}, MPR_ALLOCATION_CLASS::OUTER},
        {{6, 7, 8, 9, 10}, MPR_ALLOCATION_CLASS::INNER},
    };
    for (const auto& [kinds, expected] : classes) {
        for (int kind : kinds) {
            EXPECT_EQ(GetMPR_AllocationClass(static_cast<NR5G_ULRB_ALLOCATION>(kind)), expected) << kind;
        }
    }
}

// One line of a reduction table, in dB, with the columns in the order edge, outer, inner. The
// initialisers are positional, so swapping two members would silently swap the columns of both
// tables below.
struct MprRow {
    std::int32_t waveform;
    std::int32_t modulation;
    double edge, outer, inner;
};

// Power class 3 (value 2).
const std::vector<MprRow> kClass3Table = {
    {CP, QPSK, 3.0, 3.0, 1.5},   {CP, QAM16, 3.0, 3.0, 2.0},  {CP, QAM64, 3.5, 3.5, 3.5},
    {CP, QAM256, 6.5, 6.5, 6.5}, {DFT, BPSK, 0.5, 0.5, 0.0},  {DFT, QPSK, 1.0, 1.0, 0.0},
    {DFT, QAM16, 2.0, 2.0, 1.0}, {DFT, QAM64, 2.5, 2.5, 2.5}, {DFT, QAM256, 4.5, 4.5, 4.5},
};
// Power class 2 (value 1).
const std::vector<MprRow> kClass2Table = {
    {CP, QPSK, 3.5, 3.0, 1.5},   {CP, QAM16, 3.5, 3.0, 2.0},  {CP, QAM64, 3.5, 3.5, 3.5},
    {CP, QAM256, 6.5, 6.5, 6.5}, {DFT, BPSK, 3.5, 0.5, 0.0},  {DFT, QPSK, 3.5, 1.0, 0.0},
    {DFT, QAM16, 3.5, 2.0, 1.0}, {DFT, QAM64, 3.5, 2.5, 2.5}, {DFT, QAM256, 4.5, 4.5, 4.5},
};

// Nine waveform and modulation pairs, three columns and two classes make 54 lookups. The tables
// are written by hand here, so a change to a library table needs the same change in this file.
TEST(PowerLimitsMpr, EveryCellOfBothTables) {
    for (const auto& [powerClass, table] :
         {std::pair{kClass3, kClass3Table}, std::pair{kClass2, kClass2Table}}) {
        for (const MprRow& row : table) {
            const auto at = [&](MPR_ALLOCATION_CLASS c) {
                return GetMPR(powerClass, row.waveform, row.modulation, c);
            };
            SCOPED_TRACE("class value " + std::to_string(powerClass) + " waveform " +
                         std::to_string(row.waveform) + " modulation " + std::to_string(row.modulation));
            // Exact comparison of doubles is sound here because the entries are whole multiples of
            // 0.5 dB, which binary floating point holds without rounding.
            EXPECT_EQ(at(MPR_ALLOCATION_CLASS::EDGE), row.edge);
            EXPECT_EQ(at(MPR_ALLOCATION_CLASS::OUTER), row.outer);
            EXPECT_EQ(at(MPR_ALLOCATION_CLASS::INNER), row.inner);
        }
    }
}

// A lookup with no entry has to give 0.0 and must not throw, since callers add the result to other
// values or take the larger of two. NS 10, for instance, counts on it: CP-OFDM with pi/2 BPSK on
// 20 MHz gives 0 + 6 = 6.0.
TEST(PowerLimitsMpr, CombinationsWithoutAnEntryReadZero) {
    const MPR_ALLOCATION_CLASS all[] = {MPR_ALLOCATION_CLASS::EDGE, MPR_ALLOCATION_CLASS::OUTER,
                                        MPR_ALLOCATION_CLASS::INNER};
    for (MPR_ALLOCATION_CLASS c : all) {
        // The values 7 and -1 name no power class. They are included so that the lookup stays
        // within its tables for numbers outside 0 to 3.
        for (std::int32_t powerClass : {kClass1, kClass2, kClass3, kClass4, 7, -1}) {
            EXPECT_EQ(GetMPR(powerClass, CP, BPSK, c), 0.0);                   // CP-OFDM has no pi/2 BPSK
            EXPECT_EQ(GetMPR(powerClass, NR5G_UL_WAVEFORM_CW, QPSK, c), 0.0);  // CW has no entries
            EXPECT_EQ(GetMPR(powerClass, NR5G_UL_WAVEFORM_OFFSET_CW, QPSK, c), 0.0);
            EXPECT_EQ(GetMPR(powerClass, DFT, 5, c), 0.0);  // no such modulation
        }
        // Classes 1 and 4 are asked for the pairs that class 3 does have, so the 0.0 comes from
        // the missing class table and not from a missing row.
        for (std::int32_t powerClass : {kClass1, kClass4}) {
            for (const MprRow& row : kClass3Table) {
                EXPECT_EQ(GetMPR(powerClass, row.waveform, row.modulation, c), 0.0);
            }
        }
    }
}

TEST(PowerLimitsMpr, LookupThroughTheAllocationKind) {
    // Without a network-signalling rule the result is the MPR of the class.
    struct Case {
        std::int32_t powerClass, waveform, modulation, allocation;
        double expected;
    };
    // The last three rows use class 2 with DFT-s-OFDM pi/2 BPSK because its three columns all
    // differ (3.5, 0.5, 0.0), so 0.5 can only be the outer column. In class 3 edge and outer are
    // both 0.5 and would not tell them apart. The last row shows that the kind
    // NR5G_ULRB_CA_EDGE_1RB_LEFT reads the outer column in spite of its name.
    const Case cases[] = {
        {kClass3, DFT, QPSK, NR5G_ULRB_EDGE_1RB_LEFT, 1.0},
        {kClass2, DFT, QPSK, NR5G_ULRB_EDGE_1RB_LEFT, 3.5},
        {kClass3, CP, QAM16, NR5G_ULRB_INNER_FULL, 2.0},
        {kClass2, DFT, BPSK, NR5G_ULRB_MANUAL, 0.5},  // manual reads the outer column
        {kClass2, DFT, BPSK, NR5G_ULRB_OUTER_7RB_LEFT, 0.5},
        {kClass2, DFT, BPSK, NR5G_ULRB_CA_EDGE_1RB_LEFT, 0.5},
    };
    for (const Case& c : cases) {
        P p;
        p.powerClass = c.powerClass;
        p.waveform = c.waveform;
        p.modulation = c.modulation;
        p.allocation = c.allocation;
        EXPECT_EQ(GetMPR_From_5G_Params(p.Make()), c.expected) << c.allocation;
    }
}

// ---- GetMPR_From_5G_Params -----------------------------------------------------------

TEST(PowerLimitsNs, ValuesWithoutARuleGiveTheMpr) {
    // With the other defaults, 256QAM reads 6.5 from the class 3 table for CP-OFDM. A large value
    // is used so that a result of 0, or the 3.0 of the default QPSK, would be noticed.
    for (std::int32_t ns : {0, 1, 6, 8, 1008, 17, 35, 2, 999}) {
        P p;
        p.ns = ns;
        p.modulation = QAM256;
        EXPECT_EQ(GetMPR_From_5G_Params(p.Make()), 6.5) << ns;
    }
}

// The default carrier would have an MPR of 3.0, so a fallback to the table would return a number
// here. The refusal matters because that number would leave out the additional reduction these
// values call for, and a limit built on it would be too strict.
TEST(PowerLimitsNs, SixValuesAreRefusedEvenWhenTheMprAloneWouldDo) {
    for (std::int32_t ns : {18, 21, 24, 27, 46, 47}) {
        P p;
        p.ns = ns;
        EXPECT_EQ(Refusal([&] { GetMPR_From_5G_Params(p.Make()); }),
                  "NS_" + std::to_string(ns) + " MPR/AMPR not supported as of yet.");
    }
}

// The steps share one P and change it as they go, so each expectation depends on the lines before
// it. Moving or removing a step changes the inputs of the later ones.
TEST(PowerLimitsNs, TheLargerOfMprAndAmprIsTaken) {
    P p;
    p.ns = 3;
    p.modulation = QAM256;
    p.allocation = kOuter;
    EXPECT_EQ(GetMPR_From_5G_Params(p.Make()), 7.5);  // A-MPR 7.5 against an MPR of 6.5
    p.allocation = kInner;
    EXPECT_EQ(GetMPR_From_5G_Params(p.Make()), 6.5);  // no A-MPR for inner full: the MPR
    p.ns = 1003;
    p.waveform = DFT;
    p.modulation = BPSK;
    p.allocation = kOuter;
    // NS 1003 gives 2.0 for DFT-s-OFDM pi/2 BPSK on outer full, above the class 3 MPR of 0.5. NS 3
    // gives 1.5 for the same carrier, so the two calls also show that the two values are kept
    // apart.
    EXPECT_EQ(GetMPR_From_5G_Params(p.Make()), 2.0);
    p.ns = 3;
    EXPECT_EQ(GetMPR_From_5G_Params(p.Make()), 1.5);
    p.powerClass = kClass1;  // no MPR table: only the A-MPR
    EXPECT_EQ(GetMPR_From_5G_Params(p.Make()), 1.5);
}

// ---- NS 3, 1003, 100, 1043 -----------------------------------------------------------------

TEST(PowerLimitsNs, NS03AndNS100OuterFullTables) {
    // Three expected columns per waveform and modulation, for NS 3, NS 1003 and NS 100. The first
    // two differ in the pi/2 BPSK row of DFT-s-OFDM alone, 1.5 against 2.0, so that row is the one
    // that detects a mix-up of the two.
    struct Row {
        std::int32_t waveform, modulation;
        double ns3, ns1003, ns100;
    };
    const Row rows[] = {
        {DFT, BPSK, 1.5, 2.0, 2.0},  {DFT, QPSK, 2.0, 2.0, 2.0},   {DFT, QAM16, 3.0, 3.0, 2.5},
        {DFT, QAM64, 3.5, 3.5, 3.0}, {DFT, QAM256, 5.5, 5.5, 4.5}, {CP, BPSK, 0.0, 0.0, 0.0},
        {CP, QPSK, 4.0, 4.0, 4.0},   {CP, QAM16, 4.0, 4.0, 4.0},   {CP, QAM64, 4.5, 4.5, 4.0},
        {CP, QAM256, 7.5, 7.5, 6.5},
    };
    for (const Row& row : rows) {
        P p;
        p.waveform = row.waveform;
        p.modulation = row.modulation;
        for (std::int32_t allocation : {5, 0, 11, 19, 51}) {  // outer full and kinds outside 1 to 10
            p.allocation = allocation;
            // One function serves both values and reads the number from the record, so ns has to
            // be set before each Make(). The NS 100 function is called while ns is still 1003,
            // which shows that its result does not depend on the number in the record.
            p.ns = 3;
            EXPECT_EQ(GetAMPR_NS_03(p.Make()), row.ns3);
            p.ns = 1003;
            EXPECT_EQ(GetAMPR_NS_03(p.Make()), row.ns1003);
            EXPECT_EQ(GetAMPR_NS_100(p.Make()), row.ns100);
        }
        // Edge and inner kinds give no additional reduction. The loop leaves out 5, which is outer
        // full and belongs to the loop above.
        for (std::int32_t allocation : {1, 2, 3, 4, 6, 7, 8, 9, 10}) {
            p.allocation = allocation;
            EXPECT_EQ(GetAMPR_NS_03(p.Make()), 0.0);
            EXPECT_EQ(GetAMPR_NS_100(p.Make()), 0.0);
        }
    }
}

// The length L is count x 0.36 MHz at 30 kHz. In 5 and 10 MHz channels QPSK with L above 5.4 MHz
// gets a fixed 2.5, and everything else falls back to the NS 100 value. At 15 MHz the tested
// allocation gets 9.0, except on an edge, and at 20 MHz nothing applies.
TEST(PowerLimitsNs, NS1043) {
    P p;
    p.ns = 1043;
    p.waveform = DFT;
    p.modulation = QPSK;
    p.scs = NR5G_SCS_30KHZ;
    for (std::int32_t bandwidth : {5000, 10000}) {
        p.bandwidthKHz = bandwidth;
        p.count = 16;  // L = 5.76
        // Inner full is chosen because its NS 100 value is 0.0. Getting 2.5 shows that the length
        // rule is applied before the fallback and without regard to the allocation kind.
        p.allocation = kInner;
        EXPECT_EQ(GetAMPR_NS_1043(p.Make()), 2.5);
        p.count = 15;  // L = 5.4, not above it: the NS 100 value
        p.allocation = kOuter;
        EXPECT_EQ(GetAMPR_NS_1043(p.Make()), 2.0);
        for (std::int32_t allocation : {1, 2, 3, 4, 6, 7, 8, 9, 10}) {
            p.allocation = allocation;
            EXPECT_EQ(GetAMPR_NS_1043(p.Make()), 0.0);
        }
        p.count = 16;
        p.modulation = QAM64;  // not QPSK: the NS 100 value
        p.allocation = kOuter;
        EXPECT_EQ(GetAMPR_NS_1043(p.Make()), 3.0);
        // Restores QPSK for the second pass of the loop. Without it the 10 MHz pass would start
        // with 64QAM, take the NS 100 value for inner full and give 0.0 where 2.5 is expected.
        p.modulation = QPSK;
    }
    p.bandwidthKHz = 15000;
    for (auto [allocation, expected] :
         {std::pair{kOuter, 9.0}, std::pair{kInner, 9.0}, std::pair{kEdge, 0.0}}) {
        p.allocation = allocation;
        EXPECT_EQ(GetAMPR_NS_1043(p.Make()), expected);
    }
    // The NS 100 value for this carrier would be 2.0, so 0.0 shows that a bandwidth without an NS
    // 1043 rule does not use the fallback.
    p.bandwidthKHz = 20000;
    p.allocation = kOuter;
    EXPECT_EQ(GetAMPR_NS_1043(p.Make()), 0.0);
}

// ---- NS 4 ------------------------------------------------------------------------------

TEST(PowerLimitsNs, NS04Regions) {
    // 20 MHz at 30 kHz: w = 360 kHz. Region A: start <= 18.33 and count <= 11.1;
    // region B: start <= count / 2 + 4.44 and count <= 277.7.
    struct Case {
        std::int32_t start, count, powerClass, waveform, modulation;
        double expected;
    };
    // Ten RBs from RB 0 satisfy both regions: 10 is within A's count bound, and start 0 is below
    // 10 / 2 + 4.44 = 9.44. The expected 8.0 is A's value and not B's 6.5, so A has to be tested
    // first. Class 3 reads regions 2 and 1 for A and B, class 2 reads 4 and 3.
    const Case cases[] = {
        {0, 10, kClass3, CP, QAM256, 8.0},   // A, region 2
        {18, 11, kClass3, CP, QAM256, 8.0},  // A at both bounds
        {0, 51, kClass3, CP, QAM256, 6.5},   // B, region 1
        {0, 10, kClass2, CP, QAM256, 10.0},  // A, region 4
        {0, 51, kClass2, CP, QAM256, 7.5},   // B, region 3
        {18, 12, kClass3, CP, QAM256, 0.0},  // not A (count) and not B (start 18 > 10.44)
        {40, 20, kClass3, CP, QAM256, 0.0},  // neither
        {0, 10, kClass3, DFT, QPSK, 4.0},    // region 2
        {0, 51, kClass2, DFT, QPSK, 4.5},    // region 3
        {0, 10, kClass2, DFT, QAM64, 6.5},   // region 4
        {0, 10, kClass2, DFT, BPSK, 5.5},    // region 4
        {0, 51, kClass3, DFT, QAM16, 4.0},   // region 1
        {0, 10, kClass3, CP, BPSK, 0.0},     // no entry
        {0, 10, kClass3, CP, QPSK, 5.5},    {0, 51, kClass2, CP, QAM64, 6.5},
    };
    for (const Case& c : cases) {
        P p;
        p.ns = 4;
        // The bounds in the cases are counted in RBs of 360 kHz. At another spacing the same start
        // and count would fall into other regions.
        p.scs = NR5G_SCS_30KHZ;
        p.start = c.start;
        p.count = c.count;
        p.powerClass = c.powerClass;
        p.waveform = c.waveform;
        p.modulation = c.modulation;
        // The rule function is called directly, so the MPR is not mixed in. The rows in neither
        // region expect 0.0 although the class 3 MPR for 256QAM is 6.5.
        EXPECT_EQ(GetAMPR_NS_04(p.Make()), c.expected) << c.start << "/" << c.count;
    }
}

// The region is decided before the power class is looked at. Checking the class first would also
// refuse allocations that need no additional reduction, such as 20 RBs from RB 40, where start 40
// is above both 18.33 and 20 / 2 + 4.44 = 14.44.
TEST(PowerLimitsNs, NS04RefusesOtherPowerClassesOnlyInARegion) {
    P p;
    p.ns = 4;
    p.scs = NR5G_SCS_30KHZ;
    for (std::int32_t powerClass : {kClass1, kClass4}) {
        p.powerClass = powerClass;
        p.start = 0;
        p.count = 10;
        EXPECT_EQ(Refusal([&] { GetMPR_From_5G_Params(p.Make()); }), "Power Class not supported as of yet.");
        p.start = 40;
        p.count = 20;  // in neither region: 0, and the MPR (none for these classes) stands
        EXPECT_EQ(GetMPR_From_5G_Params(p.Make()), 0.0);
    }
}

// ---- NS 5 and 1005 ----------------------------------------------------------------------

TEST(PowerLimitsNs, NS05RegionsByBandwidthFrequencyAndAllocation) {
    // 15 kHz: one RB is 0.18 MHz. Region read through CP-OFDM QPSK outer, whose
    // table-1 values tell the regions apart: 1 -> 10, 2 -> 5, 3 -> 7.5,
    // 4 -> 3.5, 5 -> 3.5, 6 -> 3.5, 7 -> 6; modulation 64QAM inner separates
    // 4, 5 and 6 (0, 4, 0).
    struct Case {
        std::int32_t bandwidth;
        double f;
        std::int32_t start, count;
        double outerQpsk;
    };
    // S is start x 0.18 MHz and L is count x 0.18 MHz. Neighbouring rows change one input to cross
    // one bound: start 20 gives S 3.6 and is still in region 7, start 21 gives 3.78 and is out.
    // Some rows sit right on a bound, such as 14 x 0.18 = 2.52, so rearranging the arithmetic in
    // the rule may flip them through rounding.
    const Case cases[] = {
        {5000, 1925.0, 0, 15, 7.5},    // S 0 < 1.62, L 2.7 > 2.52: region 3
        {5000, 1922.5, 0, 15, 7.5},    // window ends included
        {5000, 1927.5, 0, 15, 7.5},    // the upper end too
        {5000, 1927.6, 0, 15, 0.0},    // beyond it
        {5000, 1925.0, 0, 14, 0.0},    // L 2.52 not above 2.52
        {5000, 1925.0, 9, 15, 0.0},    // S 1.62 not below 1.62
        {10000, 1930.0, 0, 10, 7.5},   // region 3
        {10000, 1925.0, 10, 31, 6.0},  // S 1.8, L 5.58: region 7
        {10000, 1925.0, 20, 31, 6.0},  // S 3.6 at the closed end, L 5.58: region 7
        {10000, 1925.0, 21, 31, 0.0},  // S 3.78
        {10000, 1934.9, 40, 6, 5.0},   // S 7.2, L 1.08: region 2
        {10000, 1935.0, 0, 10, 0.0},   // second window: L 1.8 not above 4.5
        {10000, 1935.0, 0, 26, 3.5},   // L 4.68: region 4
        {10000, 1945.0, 0, 26, 0.0},   // window end excluded
        {15000, 1930.0, 0, 10, 10.0},  // region 1
        {15000, 1930.0, 20, 46, 6.0},  // S 3.6, L 8.28: region 7
        {15000, 1930.0, 56, 6, 5.0},   // S 10.08, L 1.08: region 2
        {15000, 1935.0, 0, 10, 10.0},  // second window, region 1
        {15000, 1935.0, 68, 6, 5.0},   // S 12.24: region 2
        {15000, 1945.0, 0, 41, 3.5},   // L 7.38: region 5
        {20000, 1940.0, 0, 10, 10.0},  // region 1
        {20000, 1940.0, 30, 51, 6.0},  // S 5.4, L 9.18: region 7
        {20000, 1940.0, 76, 6, 5.0},   // S 13.68: region 2
        {20000, 1955.0, 0, 51, 3.5},   // region 6
        {20000, 1960.0, 0, 51, 0.0},  {25000, 1940.0, 0, 10, 0.0},  // no window for the bandwidth
    };
    for (const Case& c : cases) {
        P p;
        p.ns = 5;
        p.bandwidthKHz = c.bandwidth;
        p.f = c.f;
        p.start = c.start;
        p.count = c.count;
        p.allocation = kOuter;
        EXPECT_EQ(GetAMPR_NS_05(p.Make()), c.outerQpsk)
            << c.bandwidth << " " << c.f << " " << c.start << "/" << c.count;
        // The same carrier is tried again as an edge allocation, which takes no reduction in
        // whichever region it falls. The region alone is therefore not enough to choose a value.
        p.allocation = kEdge;
        EXPECT_EQ(GetAMPR_NS_05(p.Make()), 0.0);
    }
}

TEST(PowerLimitsNs, NS05ValueTables) {
    // (region, waveform, modulation): table 1 outer/inner, table 2 outer/inner.
    struct Row {
        // NS 5 reads table 1 and NS 1005 reads table 2. In the rows for regions 1 to 3 the two
        // tables agree. Rows for regions 4 to 7 hold the differences, for example CP-OFDM 256QAM
        // in region 7 with 6 against 6.5.
        std::int32_t region, waveform, modulation;
        double t1outer, t1inner, t2outer, t2inner;
    };
    const Row rows[] = {
        {1, DFT, BPSK, 10, 10, 10, 10}, {1, DFT, QAM64, 11, 11, 11, 11}, {1, CP, QAM256, 13, 13, 13, 13},
        {1, CP, BPSK, 0, 0, 0, 0},      {2, CP, QAM256, 0, 0, 0, 0},     {2, DFT, QAM256, 5, 5, 5, 5},
        {3, DFT, QPSK, 4.5, 0, 4.5, 0}, {3, CP, QPSK, 7.5, 2, 7.5, 2},   {3, CP, QAM256, 10, 0, 10, 0},
        {7, CP, QAM64, 6, 6, 6, 6},     {7, CP, QAM256, 6, 6, 6.5, 6.5}, {7, DFT, QAM256, 6, 6, 6, 6},
        {4, DFT, BPSK, 1, 0, 2, 0},     {4, DFT, QAM256, 0, 0, 4.5, 0},  {4, CP, QPSK, 3.5, 0, 4, 0},
        {4, CP, QAM256, 0, 0, 6.5, 0},  {5, DFT, QPSK, 1.5, 0, 2, 0},    {5, CP, QAM64, 0, 4, 4, 4},
        {6, CP, QAM64, 0, 0, 4, 0},     {6, DFT, QAM16, 0, 0, 2.5, 0},   {6, CP, QAM16, 3.5, 0, 4, 0},
    };
    // An allocation in each region (bandwidth, frequency, start, count at 15 kHz).
    const std::map<int, P> where = [] {
        // Maps each region number to a carrier that the region test above has already placed in
        // it, so a failure in this test alone points to the value tables and not to the region
        // bounds.
        std::map<int, P> m;
        auto at = [](std::int32_t bw, double f, std::int32_t start, std::int32_t count) {
            P p;
            p.bandwidthKHz = bw;
            p.f = f;
            p.start = start;
            p.count = count;
            return p;
        };
        m[1] = at(15000, 1930.0, 0, 10);
        m[2] = at(15000, 1930.0, 56, 6);
        m[3] = at(10000, 1930.0, 0, 10);
        m[4] = at(10000, 1935.0, 0, 26);
        m[5] = at(15000, 1945.0, 0, 41);
        m[6] = at(20000, 1955.0, 0, 51);
        m[7] = at(10000, 1925.0, 10, 31);
        return m;
    }();
    for (const Row& row : rows) {
        // Copies the carrier, since the map is const and the row changes its waveform and
        // modulation. at() throws std::out_of_range if a row names a region without a carrier in
        // the map, which fails the test.
        P p = where.at(row.region);
        p.waveform = row.waveform;
        p.modulation = row.modulation;
        SCOPED_TRACE("region " + std::to_string(row.region));
        // Both numbers go through the same function on the same carrier, and only ns chooses the
        // table.
        for (auto [ns, outer, inner] :
             {std::tuple{5, row.t1outer, row.t1inner}, std::tuple{1005, row.t2outer, row.t2inner}}) {
            p.ns = ns;
            p.allocation = kOuter;
            EXPECT_EQ(GetAMPR_NS_05(p.Make()), outer) << ns;
            p.allocation = kInner;
            EXPECT_EQ(GetAMPR_NS_05(p.Make()), inner) << ns;
        }
    }
}

// Ten RBs from RB 0 are S 0 and L 1.8 MHz, which is region 3 for a 10 MHz channel at 1930 MHz. One
// carrier then shows all three allocation classes side by side, as the rule gives them before the
// larger of MPR and A-MPR is taken.
TEST(PowerLimitsNs, NS05ExampleOfTheRegion3Rule) {
    P p;
    p.ns = 5;
    p.bandwidthKHz = 10000;
    p.f = 1930.0;
    p.start = 0;
    p.count = 10;
    p.waveform = CP;
    p.modulation = QPSK;
    for (auto [allocation, expected] :
         {std::pair{kOuter, 7.5}, std::pair{kInner, 2.0}, std::pair{kEdge, 0.0}}) {
        p.allocation = allocation;
        EXPECT_EQ(GetAMPR_NS_05(p.Make()), expected);
    }
}

// ---- NS 10 and the LTE base reduction -----------------------------------------------------

TEST(PowerLimitsNs, LteBaseReduction) {
    struct Case {
        std::int32_t modulation, bandwidth, count;
        double expected;
    };
    // The reduction rises by 1 dB once the count passes a limit set by the bandwidth: 8 RBs at 5
    // MHz, 12 at 10, 16 at 15 and 18 at 20. The lower step is 0 for QPSK, 1 for 16QAM and 2 for
    // 64QAM, so 17 RBs of 64QAM in 15 MHz give 3. For 256QAM it is 5 whatever the bandwidth and
    // count.
    const Case cases[] = {
        {QPSK, 5000, 8, 0},    {QPSK, 5000, 9, 1},      {QAM16, 10000, 12, 1},    {QAM16, 10000, 13, 2},
        {QAM64, 15000, 16, 2}, {QAM64, 15000, 17, 3},   {QPSK, 20000, 18, 0},     {QPSK, 20000, 19, 1},
        {QAM256, 5000, 1, 5},  {QAM256, 20000, 100, 5}, {QAM256, 100000, 273, 5}, {QAM256, 25000, 1, 5},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(GetMPR_LTE_Basic_From_5G_Params(c.modulation, c.bandwidth, c.count), c.expected)
            << c.modulation << " " << c.bandwidth << " " << c.count;
    }
    // 256QAM is left out because it never consults the bandwidth: the cases above expect 5 for it
    // at 25 and 100 MHz.
    for (std::int32_t modulation : {QPSK, QAM16, QAM64}) {
        for (std::int32_t bandwidth : {25000, 100000, 0}) {
            EXPECT_EQ(Refusal([&] { GetMPR_LTE_Basic_From_5G_Params(modulation, bandwidth, 1); }),
                      "GetMPR_LTE_Basic_From_5G_Params() Failure: Unsupported BW.");
        }
    }
    // At 25 MHz both the modulation and the bandwidth are unsupported, and the modulation message
    // is expected. The modulation check therefore has to come first.
    for (std::int32_t modulation : {BPSK, 5, -1}) {
        for (std::int32_t bandwidth : {5000, 25000}) {
            EXPECT_EQ(Refusal([&] { GetMPR_LTE_Basic_From_5G_Params(modulation, bandwidth, 1); }),
                      "GetMPR_LTE_Basic_From_5G_Params() Failure: Unsupported Mod_type.");
        }
    }
}

// One case of a rule: a carrier allocation and the value the rule gives it.
struct RuleCase {
    // The rows are positional, and several neighbouring members share a type, so a swapped start
    // and count would still compile. The order is bandwidth, frequency, spacing, start, count,
    // waveform, modulation, allocation, expected value.
    std::int32_t bandwidth;
    double f;
    std::int32_t scs, start, count, waveform, modulation, allocation;
    double expected;

    // The power class is not part of a case, so P's default of class 3 applies to every rule
    // checked through ExpectRule. A case for another class needs its own P.
    MPR_5G_Params Params(std::int32_t ns) const {
        P p;
        p.ns = ns;
        p.bandwidthKHz = bandwidth;
        p.f = f;
        p.scs = scs;
        p.start = start;
        p.count = count;
        p.waveform = waveform;
        p.modulation = modulation;
        p.allocation = allocation;
        return p.Make();
    }
};

// Rule is a template parameter so that a plain rule function and a lambda both fit. NS 10 and NS
// 40 need the lambda because their functions also take the MPR table of the power class.
template <class Rule>
void ExpectRule(std::int32_t ns, const std::vector<RuleCase>& cases, Rule rule) {
    for (const RuleCase& c : cases) {
        // A failed comparison does not stop the loop, so one run lists each row that differs, with
        // the full carrier to find it by.
        EXPECT_EQ(rule(c.Params(ns)), c.expected)
            << "NS " << ns << ": " << c.bandwidth << " kHz at " << c.f << " MHz, RBs " << c.start << "/"
            << c.count << ", waveform " << c.waveform << ", modulation " << c.modulation << ", allocation "
            << c.allocation;
    }
}

// Base B and addend P apply only while start is at most 15 and count at most 20: B 3 and P 2 at 15
// MHz, B 6 and P 5 at 20 MHz. For example, 20 QPSK RBs at 20 MHz exceed the LTE limit of 18, so V
// = 1 + 5 = 6, equal to B. With start 16 both drop to 0 and the LTE step of 1 remains.
TEST(PowerLimitsNs, NS10) {
    // (bandwidth, f, spacing, start, count, waveform, modulation, allocation, value)
    ExpectRule(
        10,
        {
            // DFT-s-OFDM: the larger of base B and LTE base + P.
            {15000, 3500.0, NR5G_SCS_15KHZ, 10, 20, DFT, QPSK, kOuter, 3.0},  // B 3; V = 1 + 2 = 3: B
            {15000, 3500.0, NR5G_SCS_15KHZ, 0, 16, DFT, QAM64, kOuter, 4.0},  // B 3; V = 2 + 2
            {20000, 3500.0, NR5G_SCS_15KHZ, 0, 10, DFT, QAM64, kOuter, 7.0},  // B 6; V = 2 + 5
            {20000, 3500.0, NR5G_SCS_15KHZ, 15, 20, DFT, QPSK, kOuter, 6.0},  // B 6; V = 1 + 5
            {20000, 3500.0, NR5G_SCS_15KHZ, 16, 20, DFT, QPSK, kOuter, 1.0},  // start beyond 15: B 0, V = 1
            {15000, 3500.0, NR5G_SCS_15KHZ, 0, 21, DFT, QPSK, kOuter, 1.0},   // count beyond 20
            {5000, 3500.0, NR5G_SCS_15KHZ, 0, 10, DFT, QAM256, kOuter, 5.0},
            // CP-OFDM: the MPR entry of the class plus B.
            {20000, 3500.0, NR5G_SCS_15KHZ, 0, 10, CP, QAM16, kEdge, 9.0},  // 3.0 + 6
            {15000, 3500.0, NR5G_SCS_15KHZ, 0, 10, CP, QPSK, kInner, 4.5},  // 1.5 + 3
            {20000, 3500.0, NR5G_SCS_15KHZ, 0, 10, CP, BPSK, kOuter, 6.0},  // no entry (0) + 6
            {10000, 3500.0, NR5G_SCS_15KHZ, 0, 10, CP, QPSK, kOuter, 3.0},  // 3.0 + 0
            {20000, 3500.0, NR5G_SCS_15KHZ, 0, 10, NR5G_UL_WAVEFORM_CW, QPSK, kOuter, 0.0},
        },
        [](const MPR_5G_Params& p) { return GetAMPR_NS_10(p, GetMPR_Table(kClass3)); });
    // The cases above call the rule directly. From here the general entry point is used, to show
    // that it lets the LTE reduction's exceptions through to the caller.
    P p;
    p.ns = 10;
    p.waveform = DFT;
    p.modulation = BPSK;
    EXPECT_EQ(Refusal([&] { GetMPR_From_5G_Params(p.Make()); }),
              "GetMPR_LTE_Basic_From_5G_Params() Failure: Unsupported Mod_type.");
    p.modulation = QPSK;
    p.bandwidthKHz = 25000;
    EXPECT_EQ(Refusal([&] { GetMPR_From_5G_Params(p.Make()); }),
              "GetMPR_LTE_Basic_From_5G_Params() Failure: Unsupported BW.");
    // The bandwidth is still 25 MHz, so the LTE reduction would refuse this carrier for its
    // modulation and for its bandwidth. The result is 0.0 because the pair has no MPR entry and no
    // base applies at 25 MHz.
    p.waveform = CP;
    p.modulation = BPSK;  // CP-OFDM never asks the LTE reduction
    EXPECT_EQ(GetMPR_From_5G_Params(p.Make()), 0.0);
}

// ---- NS 37 to 43 (L-band and 900 MHz windows) ------------------------------------------------

TEST(PowerLimitsNs, NS37) {
    // n74 uplink channels: 5 kHz per channel number.
    const double exact = ULFrequency(74, 291080);   // 1455.4 MHz
    // Twenty channel numbers further is 20 x 5 kHz = 0.1 MHz, enough to leave the rule, which
    // holds at a single frequency for 15 MHz channels.
    const double beside = ULFrequency(74, 291100);  // 1455.5 MHz
    // A 10 MHz channel has a frequency window instead of one exact value, closed at 1457.9 MHz and
    // open at 1452.9 MHz. Those ends also come from channel numbers, since a literal could differ
    // from the computed frequency in its last bit and land on the other side of the bound.
    ExpectRule(37,
               {
                   {15000, exact, NR5G_SCS_15KHZ, 0, 56, DFT, QPSK, kOuter, 1.5},  // L 10.08 > 9.9: case 1
                   {15000, exact, NR5G_SCS_15KHZ, 0, 56, DFT, QPSK, kInner, 0.0},
                   {15000, exact, NR5G_SCS_15KHZ, 0, 56, CP, QPSK, kOuter, 3.5},
                   {15000, exact, NR5G_SCS_15KHZ, 0, 56, DFT, QAM256, kOuter, 0.0},  // not listed
                   {15000, exact, NR5G_SCS_15KHZ, 0, 5, DFT, QPSK, kInner, 3.0},     // L 0.9, S 0: case 2
                   {15000, exact, NR5G_SCS_15KHZ, 0, 5, CP, QAM64, kOuter, 0.0},
                   {15000, exact, NR5G_SCS_15KHZ, 78, 5, DFT, QAM16, kOuter, 3.0},  // S 14.04 > 13.86
                   {15000, exact, NR5G_SCS_15KHZ, 3, 5, DFT, QAM16, kOuter, 0.0},   // S 0.54 in between
                   {15000, exact, NR5G_SCS_15KHZ, 0, 5, DFT, QPSK, kEdge, 0.0},
                   {15000, exact, NR5G_SCS_60KHZ, 0, 1, DFT, QPSK, kOuter, 0.0},    // 60 kHz: no case 2
                   {15000, beside, NR5G_SCS_15KHZ, 0, 56, DFT, QPSK, kOuter, 0.0},  // not exactly 1455.4
                   {10000, ULFrequency(74, 291580), NR5G_SCS_15KHZ, 0, 41, DFT, QAM64, kOuter,
                    3.0},  // 1457.9, L 7.38
                   {10000, ULFrequency(74, 290580), NR5G_SCS_15KHZ, 0, 41, DFT, QAM64, kOuter,
                    0.0},                                                           // 1452.9 excluded
                   {10000, exact, NR5G_SCS_15KHZ, 0, 40, DFT, QAM64, kOuter, 0.0},  // L 7.2 not above
                   {20000, exact, NR5G_SCS_15KHZ, 0, 56, DFT, QPSK, kOuter, 0.0},
               },
               GetAMPR_NS_37);
}

// S is the start, L the length and T the upper end of the allocation in MHz, so T = (start +
// count) x 0.18: start 10 with 20 RBs ends at 5.4, start 11 at 5.58. Each rule tries its first
// condition and takes the second only if that fails, so the order decides the value when both
// hold. Whether a window includes its lower end differs by bandwidth: NS 38 accepts 1435.0 for 10
// MHz but not 1437.5 for 15 MHz.
TEST(PowerLimitsNs, NS38To42Windows) {
    // 15 kHz: one RB is 0.18 MHz.
    // NS 38: centred (S <= L/2 - 1.8, L > 3.6), else T <= t.
    ExpectRule(
        38,
        {
            {10000, 1435.0, NR5G_SCS_15KHZ, 0, 25, CP, QPSK, kOuter,
             12.0},  // L 4.5, S 0; lower bound included
            {10000, 1442.0, NR5G_SCS_15KHZ, 0, 12, CP, QPSK, kOuter, 9.0},  // T 2.16 <= 2.16
            {10000, 1442.0, NR5G_SCS_15KHZ, 0, 13, CP, QPSK, kOuter, 0.0},  // T 2.34
            {10000, 1442.1, NR5G_SCS_15KHZ, 0, 25, CP, QPSK, kOuter, 0.0},
            {15000, 1437.5, NR5G_SCS_15KHZ, 0, 25, CP, QPSK, kOuter, 0.0},  // lower bound excluded
            {15000, 1447.5, NR5G_SCS_15KHZ, 0, 25, CP, QPSK, kOuter, 13.0},
            {20000, 1445.0, NR5G_SCS_15KHZ, 0, 30, CP, QPSK, kOuter, 13.0},  // L 5.4, S 0 <= 0.9: centred
            {20000, 1445.0, NR5G_SCS_15KHZ, 10, 20, CP, QPSK, kOuter,
             10.0},  // L 3.6 not centred; T 5.4 <= 5.4
            {20000, 1445.0, NR5G_SCS_15KHZ, 11, 20, CP, QPSK, kOuter, 0.0},  // T 5.58
            {5000, 1440.0, NR5G_SCS_15KHZ, 0, 25, CP, QPSK, kOuter, 0.0},
        },
        GetAMPR_NS_38);
    // NS 39: T above a bound.
    ExpectRule(39,
               {
                   {10000, 1463.0, NR5G_SCS_15KHZ, 0, 44, CP, QPSK, kOuter, 6.0},  // T 7.92 > 7.9
                   {10000, 1463.0, NR5G_SCS_15KHZ, 0, 43, CP, QPSK, kOuter, 0.0},
                   {10000, 1462.0, NR5G_SCS_15KHZ, 0, 44, CP, QPSK, kOuter, 0.0},  // lower bound excluded
                   {15000, 1462.5, NR5G_SCS_15KHZ, 0, 63, CP, QPSK, kOuter, 6.0},  // T 11.34
                   {20000, 1455.0, NR5G_SCS_15KHZ, 0, 81, CP, QPSK, kOuter, 6.0},  // T 14.58
                   {20000, 1460.1, NR5G_SCS_15KHZ, 0, 81, CP, QPSK, kOuter, 0.0},
               },
               GetAMPR_NS_39);
    // NS 41: S <= L - a and L > a, else T < b.
    ExpectRule(41,
               {
                   {10000, 1437.0, NR5G_SCS_15KHZ, 0, 50, CP, QPSK, kOuter, 0.0},  // lower bound excluded
                   {10000, 1440.0, NR5G_SCS_15KHZ, 0, 50, CP, QPSK, kOuter, 9.0},
                   {15000, 1440.0, NR5G_SCS_15KHZ, 0, 50, CP, QPSK, kOuter, 11.0},  // first test
                   {15000, 1440.0, NR5G_SCS_15KHZ, 0, 10, CP, QPSK, kOuter, 9.0},   // T 1.8 < 3.42
                   {15000, 1440.0, NR5G_SCS_15KHZ, 40, 10, CP, QPSK, kOuter, 0.0},  // neither
                   {20000, 1445.0, NR5G_SCS_15KHZ, 0, 50, CP, QPSK, kOuter, 12.0},
                   {30000, 1500.0, NR5G_SCS_15KHZ, 0, 50, CP, QPSK, kOuter, 13.5},
                   {60000, 1487.0, NR5G_SCS_15KHZ, 0, 10, CP, QPSK, kOuter, 13.5},  // T 1.8 < 18.72
               },
               GetAMPR_NS_41);
    // NS 42: T > h, else S < s.
    ExpectRule(42,
               {
                   {10000, 1497.0, NR5G_SCS_15KHZ, 0, 40, CP, QPSK, kOuter, 8.0},  // T 7.2 > 6.2
                   {10000, 1512.0, NR5G_SCS_15KHZ, 0, 40, CP, QPSK, kInner, 8.0},
                   {10000, 1505.0, NR5G_SCS_15KHZ, 0, 40, CP, QPSK, kEdge, 0.0},
                   {10000, 1505.0, NR5G_SCS_15KHZ, 0, 10, CP, QPSK, kOuter, 5.0},  // S 0 < 0.9, T 1.8
                   {10000, 1505.0, NR5G_SCS_15KHZ, 0, 10, CP, QPSK, kInner, 1.5},
                   {10000, 1505.0, NR5G_SCS_15KHZ, 0, 10, CP, QPSK, kEdge, 0.0},
                   {10000, 1505.0, NR5G_SCS_15KHZ, 10, 10, CP, QPSK, kOuter, 0.0},  // S 1.8
                   {10000, 1512.1, NR5G_SCS_15KHZ, 0, 40, CP, QPSK, kOuter, 0.0},
                   {5000, 1513.0, NR5G_SCS_15KHZ, 0, 20, CP, QPSK, kOuter, 7.0},  // T 3.6 > 3.1
                   {5000, 1513.0, NR5G_SCS_15KHZ, 0, 10, CP, QPSK, kOuter, 4.0},
                   {80000, 1480.0, NR5G_SCS_15KHZ, 0, 10, CP, QPSK, kOuter, 0.0},
               },
               GetAMPR_NS_42);
}

TEST(PowerLimitsNs, NS40) {
    // The result is the larger of V1, the MPR plus a value for the allocation class, and V2, the
    // LTE base plus a value for the RB position. Edge adds nothing to V1, so the edge rows bring
    // out V2: 7 RBs of 16QAM from RB 3 give V1 = 2.0 and V2 = 1 + 16 = 17. A new row needs both
    // sums worked out.
    ExpectRule(
        40,
        {
            {10000, 1430.0, NR5G_SCS_15KHZ, 0, 2, DFT, QPSK, kOuter, 0.0},  // only 5 MHz channels
            {5000, 1430.0, NR5G_SCS_15KHZ, 0, 2, DFT, QPSK, kOuter, 16.5},  // V1 = 1.0 + 15.5 > V2 = 0 + 12
            {5000, 1430.0, NR5G_SCS_15KHZ, 0, 2, DFT, QPSK, kEdge, 12.0},   // V1 = 1.0 + 0 < V2 = 12
            {5000, 1430.0, NR5G_SCS_15KHZ, 0, 2, DFT, QPSK, kInner, 12.0},  // V1 = 0 + 12 = V2
            {5000, 1430.0, NR5G_SCS_15KHZ, 0, 3, CP, QAM256, kInner,
             21.0},  // V2 = 5 + 16 against V1 = 6.5 + 5.5
            {5000, 1432.0, NR5G_SCS_15KHZ, 3, 5, CP, QAM64, kEdge, 15.0},  // V2 = 2 + 13
            {5000, 1429.5, NR5G_SCS_15KHZ, 3, 6, CP, QAM64, kEdge,
             3.5},  // 3/6 has no position value: V1 = 3.5 + 0, V2 = 2
            {5000, 1430.0, NR5G_SCS_15KHZ, 6, 9, DFT, QAM16, kEdge, 14.0},   // V2 = 2 (9 RBs > 8) + 12
            {5000, 1430.0, NR5G_SCS_15KHZ, 6, 11, DFT, QAM16, kEdge, 17.0},  // V2 = 2 + 15
            {5000, 1430.0, NR5G_SCS_15KHZ, 9, 12, DFT, QAM16, kEdge, 12.0},  // V2 = 2 + 10
            {5000, 1430.0, NR5G_SCS_15KHZ, 9, 15, DFT, QAM16, kEdge, 14.0},  // V2 = 2 + 12
            {5000, 1430.0, NR5G_SCS_15KHZ, 3, 7, DFT, QAM16, kEdge, 17.0},   // V2 = 1 (7 RBs <= 8) + 16
            {5000, 1433.0, NR5G_SCS_15KHZ, 0, 2, DFT, QPSK, kEdge, 1.0},     // outside the window: V2 = 0
        },
        [](const MPR_5G_Params& p) { return GetAMPR_NS_40(p, GetMPR_Table(kClass3)); });
    // Unlike NS 10, this rule asks for the LTE reduction with CP-OFDM too, so both waveforms are
    // refused. The frequency is the default 3500 MHz, outside the window, so the LTE reduction is
    // worked out even where no position value applies.
    for (std::int32_t waveform : {DFT, CP}) {
        P p;
        p.ns = 40;
        p.bandwidthKHz = 5000;
        p.waveform = waveform;
        p.modulation = BPSK;
        EXPECT_EQ(Refusal([&] { GetMPR_From_5G_Params(p.Make()); }),
                  "GetMPR_LTE_Basic_From_5G_Params() Failure: Unsupported Mod_type.");
    }
}

TEST(PowerLimitsNs, NS43) {
    // n8 uplink channels: 5 kHz per channel number.
    const double f910 = ULFrequency(8, 182000);
    // The 15 MHz cases use this centre and the 10 MHz cases use 910 MHz. Moving a 10 MHz carrier
    // by 20 channel numbers to 910.1 MHz already gives 0.0.
    const double f907 = ULFrequency(8, 181500);  // 907.5 MHz
    // For 10 MHz some cases go by RB count and others by length, so the spacing matters: 21 RBs at
    // 30 kHz are 7.56 MHz long and reach case 5, while 40 RBs at 15 kHz are 7.2 MHz and fall into
    // case 4. For 15 MHz the start decides first, and a start of 3.6 MHz also needs a length of at
    // least 7.2 MHz.
    ExpectRule(
        43,
        {
            {5000, ULFrequency(8, 180500), NR5G_SCS_15KHZ, 0, 16, CP, QPSK, kOuter,
             3.5},  // 902.5, > 15 RBs: case 1
            {5000, ULFrequency(8, 182500), NR5G_SCS_15KHZ, 0, 16, CP, QAM16, kOuter, 3.5},  // 912.5
            {5000, ULFrequency(8, 182500), NR5G_SCS_15KHZ, 0, 16, DFT, QPSK, kOuter, 2.0},
            {5000, ULFrequency(8, 182500), NR5G_SCS_15KHZ, 0, 16, DFT, QPSK, kInner, 0.0},  // outer only
            {5000, ULFrequency(8, 182500), NR5G_SCS_15KHZ, 0, 15, CP, QPSK, kOuter, 0.0},
            {5000, ULFrequency(8, 182520), NR5G_SCS_15KHZ, 0, 16, CP, QPSK, kOuter, 0.0},  // 912.6
            {10000, f910, NR5G_SCS_15KHZ, 0, 46, CP, QAM64, kOuter, 4.0},                  // case 3
            {10000, f910, NR5G_SCS_15KHZ, 0, 46, DFT, QAM64, kOuter, 2.5},
            {10000, f910, NR5G_SCS_15KHZ, 0, 45, DFT, BPSK, kOuter, 1.5},  // case 2
            {10000, f910, NR5G_SCS_15KHZ, 0, 41, DFT, BPSK, kOuter, 1.5},
            {10000, f910, NR5G_SCS_15KHZ, 0, 40, DFT, QPSK, kOuter, 2.5},   // L 7.2: case 4
            {10000, f910, NR5G_SCS_15KHZ, 0, 31, DFT, QPSK, kOuter, 2.5},   // L 5.58
            {10000, f910, NR5G_SCS_15KHZ, 0, 30, DFT, QPSK, kOuter, 0.0},   // L 5.4: none
            {10000, f910, NR5G_SCS_30KHZ, 0, 21, CP, QAM256, kInner, 9.0},  // L 7.56: case 5
            {10000, f910, NR5G_SCS_30KHZ, 0, 21, CP, QAM256, kEdge, 0.0},
            {10000, ULFrequency(8, 182020), NR5G_SCS_15KHZ, 0, 46, CP, QAM64, kOuter, 0.0},  // 910.1
            {15000, f907, NR5G_SCS_15KHZ, 0, 10, DFT, QPSK, kOuter, 9.0},  // S 0 < 1.8: case 6
            {15000, f907, NR5G_SCS_15KHZ, 69, 5, DFT, QPSK, kInner, 9.0},  // S 12.42 > 12.24
            {15000, f907, NR5G_SCS_15KHZ, 20, 40, CP, QPSK, kOuter, 9.0},  // S 3.6, L 7.2
            {15000, f907, NR5G_SCS_15KHZ, 20, 39, CP, QPSK, kOuter, 0.0},  // L 7.02
            {15000, f907, NR5G_SCS_15KHZ, 10, 40, CP, QPSK, kOuter, 0.0},  // S 1.8 in neither range
        },
        GetAMPR_NS_43);
}

// ---- The configured carrier ------------------------------------------------------------------

// An Inputs record whose first carrier is a 20 MHz n78 carrier at 30 kHz.
KORA_Algorithm_Vantor_SUB6_Inputs Carrier(NR5G_UL_WAVEFORM waveform, std::int32_t modulation,
                                          NR5G_ULRB_ALLOCATION allocation, std::uint16_t start,
                                          std::uint16_t count) {
    // Value-initialised, so members not set below do not hold indeterminate values. Only carrier 0
    // is filled, which is the one GetMPR_From_Inputs reads.
    KORA_Algorithm_Vantor_SUB6_Inputs in{};
    KORA_SUB6_CC_Data& b = in.m_CarrierData[0];
    b.m_Band = KORA_NR_BAND_N78;
    b.m_Bandwidth = NR5G_BW_20MHZ;
    b.m_SubCarrierSpacing = NR5G_SCS_30KHZ;
    b.m_OfdmType = waveform;
    b.m_ULModulationType = modulation;
    b.m_RBAllocation = allocation;
    b.m_ULRBStart = start;
    b.m_ULRBNumberOf = count;
    // -1 stands for no override, so the class comes from the query flag and the power limit. With
    // the flag off, as set below, that is class 3. 0 would not do as a neutral value, because it
    // selects class 1.
    b.m_ULPowerClassOverride = -1;
    b.m_ULFrequencyMHz = 3550.0;
    in.m_NSValue = NS_01;
    in.m_QueryUnifiedTxInfo = false;
    in.m_MeasULPowerLevelLimitMax = 23.0;
    return in;
}

TEST(PowerLimitsInputs, PowerClassFromOverrideFlagAndLimit) {
    // DFT-s-OFDM QPSK on an edge allocation: class 3 1.0 dB, class 2 3.5 dB.
    struct Case {
        // The word override is special only after a member function's declarator, so it is a legal
        // member name here.
        std::int32_t override;
        bool query;
        double limit;
        double expected;
    };
    // The result reveals the class that was used: 1.0 is class 3, 3.5 is class 2, and 0.0 is a
    // class without a table. The override is tested at limits that would lead to another class,
    // such as class 2 at 20 dBm without the query flag.
    const Case cases[] = {
        {-1, false, 27.0, 1.0},                         // class 3 without the query flag, whatever the limit
        {-1, true, 25.9, 1.0},  {-1, true, 26.0, 3.5},  // class 2 from 26 dBm on
        {1, false, 20.0, 3.5},                          // an override wins
        {2, true, 30.0, 1.0},   {0, true, 30.0, 0.0},   // class 1: no MPR table
        {3, false, 23.0, 0.0},
    };
    KORA_LogServicesHelper log;
    for (const Case& c : cases) {
        // A new record for each case, because GetMPR_From_Inputs may write the RB start and count
        // back into it.
        KORA_Algorithm_Vantor_SUB6_Inputs in =
            Carrier(NR5G_UL_WAVEFORM_DFT_S_OFDM, QPSK, NR5G_ULRB_EDGE_1RB_LEFT, 0, 1);
        in.m_CarrierData[0].m_ULPowerClassOverride = c.override;
        in.m_QueryUnifiedTxInfo = c.query;
        in.m_MeasULPowerLevelLimitMax = c.limit;
        EXPECT_EQ(GetMPR_From_Inputs(&log, &in), c.expected)
            << c.override << " " << c.query << " " << c.limit;
    }
}

TEST(PowerLimitsInputs, ManualAllocationsAreClassifiedAndLeftAsTheyAre) {
    // Class 2, DFT-s-OFDM QPSK: edge 3.5, outer 1.0, inner 0.0; 20 MHz at 30 kHz
    // with DFT-s-OFDM has 50 RBs.
    struct Case {
        std::uint16_t start, count;
        double expected;
    };
    // The RBs are numbered 0 to 49, so 10 RBs from RB 40 end on the last one and count as edge,
    // just as an allocation from RB 0 does. The full allocation touches both ends but is outer, so
    // it has to be recognised before the edge test.
    const Case cases[] = {
        {0, 50, 1.0},   // all RBs: outer full
        {0, 10, 3.5},   // left edge
        {40, 10, 3.5},  // ends at the last RB: edge
        {5, 10, 0.0},   // inner
    };
    KORA_LogServicesHelper log;
    for (const Case& c : cases) {
        KORA_Algorithm_Vantor_SUB6_Inputs in =
            Carrier(NR5G_UL_WAVEFORM_DFT_S_OFDM, QPSK, NR5G_ULRB_MANUAL, c.start, c.count);
        // Class 2 is needed to tell the kinds apart. In class 3 edge and outer are both 1.0 for
        // this waveform and modulation.
        in.m_CarrierData[0].m_ULPowerClassOverride = kClass2;
        EXPECT_EQ(GetMPR_From_Inputs(&log, &in), c.expected) << c.start << "/" << c.count;
        // A manual allocation is the user's own choice of RBs, so classifying it must leave the
        // record as it was.
        EXPECT_EQ(in.m_CarrierData[0].m_ULRBStart, c.start);
        EXPECT_EQ(in.m_CarrierData[0].m_ULRBNumberOf, c.count);
    }
}

TEST(PowerLimitsInputs, AnAllocationKindRewritesTheFirstCarriersRBs) {
    KORA_LogServicesHelper log;
    // Starts with all 51 RBs on purpose, so the later checks can see the change. The kind wins
    // over the stored RBs: classified by 0/51 the result would be the outer 3.0 and not the inner
    // 2.0.
    KORA_Algorithm_Vantor_SUB6_Inputs in =
        Carrier(NR5G_UL_WAVEFORM_CP_OFDM, QAM16, NR5G_ULRB_INNER_FULL, 0, 51);
    EXPECT_EQ(GetMPR_From_Inputs(&log, &in), 2.0);  // class 3, CP-OFDM 16QAM inner
    // These checks have to follow the call, which is what writes the RBs. Inner full on 51 RBs is
    // 25 RBs from RB 12, and code that reads the record after asking for the reduction sees these
    // values.
    EXPECT_EQ(in.m_CarrierData[0].m_ULRBStart, 12);
    EXPECT_EQ(in.m_CarrierData[0].m_ULRBNumberOf, 25);
}

TEST(PowerLimitsInputs, TheFirstCarrierIsUsedWhateverCarrierIsActive) {
    KORA_LogServicesHelper log;
    KORA_Algorithm_Vantor_SUB6_Inputs in =
        Carrier(NR5G_UL_WAVEFORM_CP_OFDM, QAM256, NR5G_ULRB_OUTER_FULL, 0, 51);
    in.m_ActiveCarrier = 1;
    // Carrier 1 starts as a full copy so that it is a usable carrier, and then differs only in
    // modulation and allocation. Reading it by mistake would give 1.5, the CP-OFDM QPSK inner
    // entry, instead of 6.5.
    in.m_CarrierData[1] = in.m_CarrierData[0];
    in.m_CarrierData[1].m_ULModulationType = QPSK;
    in.m_CarrierData[1].m_RBAllocation = NR5G_ULRB_INNER_FULL;
    // The current-carrier fields are set to other values as well. DFT-s-OFDM QPSK gives at most
    // 1.0 in class 3, so 6.5 can come from neither of them.
    in.m_ULModulationType = QPSK;
    in.m_OfdmType = NR5G_UL_WAVEFORM_DFT_S_OFDM;
    EXPECT_EQ(GetMPR_From_Inputs(&log, &in), 6.5);
    EXPECT_EQ(in.m_CarrierData[0].m_ULRBNumberOf, 51);
    // Carrier 1 is inner full, so a rewrite of its RBs would have turned 51 into 25.
    EXPECT_EQ(in.m_CarrierData[1].m_ULRBNumberOf, 51);  // untouched
}

TEST(PowerLimitsInputs, TheNetworkSignallingValueAndItsRefusalsPassThrough) {
    KORA_LogServicesHelper log;
    KORA_Algorithm_Vantor_SUB6_Inputs in =
        Carrier(NR5G_UL_WAVEFORM_CP_OFDM, QAM256, NR5G_ULRB_OUTER_FULL, 0, 51);
    in.m_NSValue = NS_03;
    // CP-OFDM 256QAM on outer full has an A-MPR of 7.5 under NS 3 against an MPR of 6.5, so the
    // result shows that the value in the record reaches the rules.
    EXPECT_EQ(GetMPR_From_Inputs(&log, &in), 7.5);
    in.m_NSValue = NS_18;
    EXPECT_EQ(Refusal([&] { GetMPR_From_Inputs(&log, &in); }), "NS_18 MPR/AMPR not supported as of yet.");
    // A null record gives 0.0 and is not refused, so a caller cannot tell a missing record from a
    // carrier that needs no reduction.
    EXPECT_EQ(GetMPR_From_Inputs(&log, nullptr), 0.0);
}

}  // namespace
