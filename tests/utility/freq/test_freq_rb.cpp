// Resource-block counts and allocations.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "freq_test_support.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;
using freq_test::LogCapture;
using freq_test::ThrownBy;

// Pins down how the frequency manager turns a carrier (bandwidth, subcarrier spacing, waveform)
// into resource-block numbers. The maximum count M comes first: it is looked up from bandwidth and
// spacing, and lowered to a DFT-friendly size for DFT-s-OFDM. Allocation start and count, the
// classification of an allocation and the Point A offset are then derived from M, so a carrier
// without a table entry makes them throw as well. The sensitivity allocation and the minimum power
// limit have fallback values for carriers they do not know and do not throw. The tests are tables
// of inputs and expected results run through static calls, with no state carried between them.
constexpr NR5G_UL_WAVEFORM CP = NR5G_UL_WAVEFORM_CP_OFDM;
constexpr NR5G_UL_WAVEFORM DFT = NR5G_UL_WAVEFORM_DFT_S_OFDM;

// The enumerators hold the bandwidth in kHz, so 20 becomes 20000. The cast also lets a test build
// a value that has no enumerator.
NR5G_Bandwidth Bw(int mhz) {
    return static_cast<NR5G_Bandwidth>(mhz * 1000);
}
// Takes 15, 30 or 60 only. Anything else falls through to 60 kHz, so 120 kHz or an invalid spacing
// has to be cast from its enum value instead, as the refusal and sensitivity tests do.
NR5G_SCS Scs(int khz) {
    return khz == 15 ? NR5G_SCS_15KHZ : khz == 30 ? NR5G_SCS_30KHZ : NR5G_SCS_60KHZ;
}

// 3GPP TS 38.101-1 Table 5.3.2-1, the whole table, with -1 for the
// combinations the standard does not allow.
TEST(FreqMaxRB, TableOfTheStandard) {
    const int mhz[] = {5, 10, 15, 20, 25, 30, 40, 50, 60, 80, 90, 100};
    const int expected[12][3] = {{25, 11, -1},  {52, 24, 11},   {79, 38, 18},   {106, 51, 24},
                                 {133, 65, 31}, {160, 78, 38},  {216, 106, 51}, {270, 133, 65},
                                 {-1, 162, 79}, {-1, 217, 107}, {-1, 245, 121}, {-1, 273, 135}};
    // Used for the failure text only. The column index itself is cast to the spacing, which works
    // because the enumerators 0, 1 and 2 stand for 15, 30 and 60 kHz in the order of the columns.
    const int khz[] = {15, 30, 60};
    for (int row = 0; row < 12; ++row) {
        for (int col = 0; col < 3; ++col) {
            const auto bandwidth = Bw(mhz[row]);
            const auto spacing = static_cast<NR5G_SCS>(col);
            // A -1 marks a pair that must throw rather than return a number, so it is never
            // compared with a result.
            if (expected[row][col] < 0) {
                EXPECT_TRUE(ThrownBy([&] { FM::KORA_UTIL_NR_FR1_GetMaxRBNumber(bandwidth, CP, spacing); }))
                    << mhz[row] << " MHz at " << khz[col] << " kHz";
            } else {
                EXPECT_EQ(FM::KORA_UTIL_NR_FR1_GetMaxRBNumber(bandwidth, CP, spacing), expected[row][col])
                    << mhz[row] << " MHz at " << khz[col] << " kHz";
            }
        }
    }
}

// Every value the system's texts quote, as (bandwidth, spacing, waveform).
TEST(FreqMaxRB, EveryQuotedExample) {
    // A DFT row holds the table value lowered to the nearest size with no prime factor above 5. At
    // 100 MHz and 30 kHz, 273 becomes 270 = 2 x 27 x 5, and at 25 MHz and 15 kHz, 133 becomes 128.
    const struct {
        int mhz;
        int khz;
        NR5G_UL_WAVEFORM waveform;
        int count;
    } cases[] = {
        {100, 30, CP, 273},
        {20, 15, CP, 106},
        {10, 60, CP, 11},
        {20, 30, CP, 51},
        {100, 30, DFT, 270},
        {20, 15, DFT, 100},
        {20, 30, DFT, 50},
        {15, 60, DFT, 18},
        {20, 60, DFT, 24},  // 24 stays 24
        // The DFT-s-OFDM reductions of the table values.
        {5, 15, DFT, 25},
        {10, 15, DFT, 50},
        {15, 15, DFT, 75},
        {25, 15, DFT, 128},
        {60, 30, DFT, 162},
        {80, 30, DFT, 216},
        {90, 30, DFT, 243},
        // The tester tables of the instrument plug-ins.
        {10, 15, CP, 52},
        {40, 30, CP, 106},
        {40, 15, CP, 216},
        {50, 30, CP, 133},
        {50, 15, CP, 270},
        {60, 30, CP, 162},
        {80, 30, CP, 217},
        {90, 30, CP, 245},
        // Waveforms other than DFT-s-OFDM keep the table value.
        {20, 15, NR5G_UL_WAVEFORM_CW, 106},
        {20, 15, NR5G_UL_WAVEFORM_GNB_100MHZ_G_FR2_A1_3, 106},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FM::KORA_UTIL_NR_FR1_GetMaxRBNumber(Bw(c.mhz), c.waveform, Scs(c.khz)), c.count)
            << c.mhz << " MHz at " << c.khz << " kHz, waveform " << c.waveform;
    }
}

// Covers both ways to be refused: known values that do not go together (60000 with 0, 5000 with 2,
// 100000 with 0) and values outside the table altogether (70000, 0, spacing 3 or -1). The rows are
// raw integers because the message prints the enum values as numbers, so 60 MHz at 15 kHz reads
// "SCS(0)" and "(60000)".
TEST(FreqMaxRB, RefusedCombinationsThrowTheirMessage) {
    const struct {
        std::int32_t bandwidth;
        std::int32_t spacing;
    } cases[] = {{60000, 0}, {5000, 2}, {70000, 1}, {100000, 0}, {20000, 3}, {20000, -1}, {0, 1}};
    for (const auto& c : cases) {
        const auto thrown = ThrownBy([&] {
            FM::KORA_UTIL_NR_FR1_GetMaxRBNumber(static_cast<NR5G_Bandwidth>(c.bandwidth), DFT,
                                                static_cast<NR5G_SCS>(c.spacing));
        });
        // ASSERT ends the test here when nothing was thrown, which keeps the two lines below from
        // reading an empty result.
        ASSERT_TRUE(thrown) << c.bandwidth << "/" << c.spacing;
        EXPECT_EQ(thrown->text, "Unmatched SCS(" + std::to_string(c.spacing) + ") and bandwidth type (" +
                                    std::to_string(c.bandwidth) + ")");
        EXPECT_EQ(thrown->code, 0);
    }
}

// The argument is changed in place to the largest number not above it whose only prime factors are
// 2, 3 and 5. From 79 the search passes 78 (factor 13), 77 (factor 7) and 76 (factor 19) and stops
// at 75 = 3 x 5 x 5. Numbers that already qualify, such as 25 or 162, stay as they are.
TEST(FreqMaxRB, AdjustDft) {
    const struct {
        int in;
        int out;
    } cases[] = {{1, 1},
                 {2, 2},
                 {7, 6},
                 {24, 24},
                 {25, 25},
                 {51, 50},
                 {52, 50},
                 {79, 75},
                 {106, 100},
                 {133, 128},
                 {162, 162},
                 {217, 216},
                 {245, 243},
                 {273, 270},
                 // Below 1 there is no such size; the value is left as it is (and the call ends).
                 {0, 0},
                 {-5, -5}};
    for (const auto& c : cases) {
        int n = c.in;
        FM::KORA_UTIL_NR_FR1_AdjustDFT(n);
        EXPECT_EQ(n, c.out) << c.in;
    }
}

// One row of the allocation test: the carrier and the wanted kind, then the expected first block
// and number of blocks. Blocks count from 0, so the last one used is start + count - 1.
struct AllocationCase {
    NR5G_ULRB_ALLOCATION kind;
    int mhz;
    int khz;
    NR5G_UL_WAVEFORM waveform;
    int start;
    int count;
};

// LEFT edge kinds start at block 0 and RIGHT edge kinds at M - count, for example 273 - 2 = 271.
// The inner kinds keep a margin h of half their count, rounded down: 16 blocks give h = 8, so the
// left one starts at 8 and the right one at 273 - 8 - 16 = 249. INNER_FULL takes half of M rounded
// up and shrinks while fewer than h blocks remain on its right; with M = 51, 26 at 13 leaves 12,
// so it becomes 25 at 12, which leaves 14.
TEST(FreqAllocation, KindsOneToTen) {
    const AllocationCase cases[] = {
        // 100 MHz at 30 kHz, M = 273.
        {NR5G_ULRB_EDGE_FULL_LEFT, 100, 30, CP, 0, 2},
        {NR5G_ULRB_EDGE_FULL_RIGHT, 100, 30, CP, 271, 2},
        {NR5G_ULRB_EDGE_1RB_LEFT, 100, 30, CP, 0, 1},
        {NR5G_ULRB_EDGE_1RB_RIGHT, 100, 30, CP, 272, 1},
        {NR5G_ULRB_OUTER_FULL, 100, 30, CP, 0, 273},
        {NR5G_ULRB_INNER_FULL, 100, 30, CP, 68, 137},   // 273 - 68 - 137 = 68: the loop does not run
        {NR5G_ULRB_INNER_1RB_LEFT, 100, 30, CP, 1, 1},  // h = 0 is taken as 1
        {NR5G_ULRB_INNER_1RB_RIGHT, 100, 30, CP, 271, 1},
        {NR5G_ULRB_INNER_16RB_LEFT, 100, 30, CP, 8, 16},
        {NR5G_ULRB_INNER_16RB_RIGHT, 100, 30, CP, 249, 16},
        // 20 MHz at 30 kHz, M = 51: INNER_FULL starts as 26 at 13, the loop lowers it to 25 at 12.
        {NR5G_ULRB_INNER_FULL, 20, 30, CP, 12, 25},
        {NR5G_ULRB_EDGE_FULL_RIGHT, 20, 30, CP, 49, 2},
        // DFT-s-OFDM: M = 270 at 100 MHz and 30 kHz.
        {NR5G_ULRB_OUTER_FULL, 100, 30, DFT, 0, 270},
        {NR5G_ULRB_EDGE_1RB_RIGHT, 100, 30, DFT, 269, 1},
        {NR5G_ULRB_INNER_FULL, 100, 30, DFT, 67, 135},  // 135 at 67: 270 - 67 - 135 = 68
        // 20 MHz at 30 kHz with DFT-s-OFDM, M = 50: 25 at 12, 50 - 12 - 25 = 13.
        {NR5G_ULRB_INNER_FULL, 20, 30, DFT, 12, 25},
        // 5 MHz at 30 kHz, M = 11: 6 at 3 shrinks to 5 at 2.
        {NR5G_ULRB_INNER_FULL, 5, 30, CP, 2, 5},
    };
    for (const auto& c : cases) {
        LogCapture log;
        // 999 is not an expected value in any row, so an output that the call failed to write
        // shows up as a mismatch.
        std::uint16_t start = 999;
        std::uint16_t count = 999;
        FM::KORA_UTIL_NR_FR1_GetUlRbAllocation(log.get(), c.kind, Bw(c.mhz), Scs(c.khz), c.waveform, &start,
                                               &count);
        EXPECT_EQ(start, c.start) << "kind " << c.kind << ", " << c.mhz << " MHz, waveform " << c.waveform;
        EXPECT_EQ(count, c.count) << "kind " << c.kind << ", " << c.mhz << " MHz, waveform " << c.waveform;
        // The ten regular kinds must not log anything, not even an informational line.
        EXPECT_TRUE(log.Lines().empty());
        // Every allocation lies inside the carrier.
        EXPECT_LE(start + count, FM::KORA_UTIL_NR_FR1_GetMaxRBNumber(Bw(c.mhz), c.waveform, Scs(c.khz)));
    }
}

// With the manual kind the caller has already chosen start and count. They must come back exactly
// as passed in, with no log line.
TEST(FreqAllocation, ManualLeavesTheOutputsAlone) {
    LogCapture log;
    std::uint16_t start = 12;
    std::uint16_t count = 34;
    FM::KORA_UTIL_NR_FR1_GetUlRbAllocation(log.get(), NR5G_ULRB_MANUAL, Bw(20), Scs(30), CP, &start, &count);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(count, 34);
    EXPECT_TRUE(log.Lines().empty());
}

// An unknown kind does not throw: it logs and writes 65535 to both outputs, which is what -1
// becomes in an unsigned 16-bit integer. A caller therefore has to check for 65535 before using
// the numbers. Both waveforms are tried to show that the result does not depend on the DFT
// reduction.
TEST(FreqAllocation, KindsWithoutAnAllocationLogTwoErrorsAndWrite65535) {
    for (std::int32_t kind : {11, 12, 15, 19, 51, 54, 99, -1}) {
        for (NR5G_UL_WAVEFORM waveform : {CP, DFT}) {
            LogCapture log;
            std::uint16_t start = 0;
            std::uint16_t count = 0;
            FM::KORA_UTIL_NR_FR1_GetUlRbAllocation(log.get(), static_cast<NR5G_ULRB_ALLOCATION>(kind), Bw(20),
                                                   Scs(30), waveform, &start, &count);
            EXPECT_EQ(start, 65535) << kind;
            EXPECT_EQ(count, 65535) << kind;
            const std::string k = std::to_string(kind);
            // The vectors are compared element by element, so the order counts too: the block
            // count is reported before the start.
            EXPECT_EQ(log.Errors(),
                      (std::vector<std::string>{"Invalid NRB for RB allocation Type " + k,
                                                "Invalid StartRB for RB allocation Type " + k}));
            EXPECT_EQ(log.ErrorCodes(), (std::vector<int>{0, 0}));
        }
    }
    // Without a logger the outputs are the same.
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    // A null logger is allowed even on the path that would log two errors.
    FM::KORA_UTIL_NR_FR1_GetUlRbAllocation(nullptr, NR5G_ULRB_OUTER_7RB_LEFT, Bw(20), Scs(30), CP, &start,
                                           &count);
    EXPECT_EQ(start, 65535);
    EXPECT_EQ(count, 65535);
}

// M is looked up before the kind is considered, so 60 MHz at 15 kHz is refused for the manual kind
// too, although that kind needs no M.
TEST(FreqAllocation, RefusedCarrierThrowsEvenForManual) {
    std::uint16_t start = 1;
    std::uint16_t count = 2;
    for (NR5G_ULRB_ALLOCATION kind : {NR5G_ULRB_OUTER_FULL, NR5G_ULRB_MANUAL}) {
        const auto thrown = ThrownBy([&] {
            FM::KORA_UTIL_NR_FR1_GetUlRbAllocation(nullptr, kind, Bw(60), Scs(15), CP, &start, &count);
        });
        ASSERT_TRUE(thrown);
        EXPECT_EQ(thrown->text, "Unmatched SCS(0) and bandwidth type (60000)");
    }
    // Both outputs still hold their initial values after the two throws, so nothing is written
    // before the carrier has been accepted.
    EXPECT_EQ(start, 1);
    EXPECT_EQ(count, 2);
}

// The result is one of three classes, not the kind that produced the allocation. A count equal to
// M gives OUTER_FULL; a start of 0 or an end exactly at M gives EDGE_1RB_LEFT, as with 271 + 2 =
// 273; the rest gives INNER_1RB_LEFT. So 137 at 68, which INNER_FULL produces, comes back as
// INNER_1RB_LEFT. In the last row 5 + 273 runs past M = 51 without meeting it, and the answer is
// still the inner class.
TEST(FreqAllocation, KindOfAnAllocation) {
    const struct {
        int mhz;
        int khz;
        NR5G_UL_WAVEFORM waveform;
        int start;
        int count;
        NR5G_ULRB_ALLOCATION kind;
    } cases[] = {
        {100, 30, CP, 0, 273, NR5G_ULRB_OUTER_FULL},
        {100, 30, DFT, 0, 270, NR5G_ULRB_OUTER_FULL},
        {100, 30, CP, 0, 1, NR5G_ULRB_EDGE_1RB_LEFT},
        {100, 30, CP, 272, 1, NR5G_ULRB_EDGE_1RB_LEFT},  // right edge: 3, not 4
        {100, 30, CP, 271, 2, NR5G_ULRB_EDGE_1RB_LEFT},
        {100, 30, CP, 68, 137, NR5G_ULRB_INNER_1RB_LEFT},
        {100, 30, CP, 249, 16, NR5G_ULRB_INNER_1RB_LEFT},
        {20, 30, CP, 5, 273, NR5G_ULRB_INNER_1RB_LEFT},  // the count is compared with M only
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FM::KORA_UTIL_NR_FR1_GetUlRbAllocationType(nullptr, Bw(c.mhz), Scs(c.khz), c.waveform,
                                                             static_cast<std::uint16_t>(c.start),
                                                             static_cast<std::uint16_t>(c.count)),
                  c.kind)
            << c.start << "@" << c.count;
    }
    // The classification needs M as well, so 5 MHz at 60 kHz throws here too.
    EXPECT_TRUE(
        ThrownBy([] { FM::KORA_UTIL_NR_FR1_GetUlRbAllocationType(nullptr, Bw(5), Scs(60), CP, 0, 1); }));
}

// Here the spacing is the enum value rather than kHz, and the count stands before the start, the
// reverse of the order of the output arguments. Many allocations are pushed up against the
// DFT-s-OFDM size of the carrier: n3 at 25 MHz and 15 kHz gets 50 blocks at 78, and 78 + 50 = 128.
// Pairs without an entry give 51 blocks at 0 instead of an exception, even 100 MHz at 15 kHz,
// which the maximum lookup refuses.
TEST(FreqAllocation, SensitivityAllocation) {
    const struct {
        std::int32_t band;
        int mhz;
        std::int32_t spacing;
        int count;
        int start;
    } cases[] = {
        {77, 100, 1, 270, 0}, {77, 100, 0, 51, 0},  // no entry at 15 kHz: 51 / 0
        {12, 20, 1, 50, 0},                         // n12 is not named at 20 MHz and 30 kHz
        {12, 5, 0, 20, 5},    {1, 5, 0, 25, 0},     {78, 5, 1, 10, 0},   {78, 5, 2, 51, 0},
        {5, 10, 0, 25, 25},   {74, 10, 0, 25, 25},  {12, 10, 0, 20, 30}, {20, 10, 0, 20, 0},
        {71, 10, 0, 25, 0},   {1, 10, 0, 50, 0},    {12, 10, 1, 10, 14}, {20, 10, 1, 10, 0},
        {71, 10, 1, 12, 0},   {1, 10, 1, 24, 0},    {74, 10, 2, 5, 5},   {1, 10, 2, 10, 0},
        {25, 15, 0, 50, 25},  {28, 15, 0, 25, 50},  {12, 15, 0, 20, 55}, {20, 15, 0, 20, 11},
        {71, 15, 0, 20, 0},   {7, 15, 0, 75, 0},    {2, 15, 1, 24, 12},  {12, 15, 1, 10, 26},
        {20, 15, 1, 10, 6},   {71, 15, 1, 10, 0},   {1, 15, 1, 36, 0},   {3, 15, 2, 10, 8},
        {74, 15, 2, 5, 13},   {1, 15, 2, 18, 0},    {2, 20, 0, 50, 50},  {8, 20, 0, 25, 75},
        {7, 20, 0, 75, 25},   {20, 20, 0, 20, 16},  {71, 20, 0, 20, 16}, {41, 20, 0, 100, 0},
        {3, 20, 1, 24, 26},   {74, 20, 1, 10, 40},  {7, 20, 1, 36, 14},  {71, 20, 1, 10, 8},
        {25, 20, 2, 10, 14},  {7, 20, 2, 18, 8},    {74, 20, 2, 5, 19},  {78, 20, 2, 24, 0},
        {3, 25, 0, 50, 78},   {1, 25, 0, 128, 0},   {3, 25, 1, 24, 40},  {1, 25, 1, 64, 0},
        {3, 25, 2, 10, 20},   {1, 25, 2, 30, 0},    {3, 30, 0, 50, 110}, {1, 30, 0, 160, 0},
        {3, 30, 1, 24, 51},   {1, 30, 1, 75, 0},    {3, 30, 2, 10, 26},  {1, 30, 2, 36, 0},
        {78, 40, 0, 216, 0},  {78, 40, 1, 100, 0},  {78, 40, 2, 50, 0},  {78, 50, 0, 270, 0},
        {78, 50, 1, 128, 0},  {78, 50, 2, 64, 0},   {78, 60, 0, 51, 0},  {78, 60, 1, 162, 0},
        {78, 60, 2, 75, 0},   {78, 80, 1, 216, 0},  {78, 80, 2, 100, 0}, {78, 90, 1, 243, 0},
        {78, 90, 2, 120, 0},  {78, 100, 2, 135, 0}, {78, 20, 3, 51, 0},  {78, 20, 4, 51, 0},
    };
    for (const auto& c : cases) {
        std::uint16_t start = 999;
        std::uint16_t count = 999;
        FM::KORA_UTIL_NR_RBConfig_for_Sensitivity(static_cast<KORA_NR_Band_TYPE>(c.band), Bw(c.mhz),
                                                  static_cast<NR5G_SCS>(c.spacing), &start, &count);
        EXPECT_EQ(count, c.count) << "n" << c.band << " " << c.mhz << " MHz scs " << c.spacing;
        EXPECT_EQ(start, c.start) << "n" << c.band << " " << c.mhz << " MHz scs " << c.spacing;
    }
}

// The limit is a minimum power for the bandwidth plus a tolerance. At 40 MHz a frequency of
// exactly 3000 still has the smaller tolerance and 3000.001 adds 0.3, moving -36.0 to -35.7.
// Unknown bandwidths start from -40: 12345 gets -40 + 1.0 = -39.0, while 70000 at the same
// frequency gets -40 + 1.3 = -38.7.
TEST(FreqAllocation, MinimumPowerUpperLimit) {
    const struct {
        std::int32_t bandwidth;
        double frequency;
        double limit;
    } cases[] = {
        {20000, 3500, -38.7}, {40000, 3000, -36.0}, {50000, 700, -34.7},   {5000, 700, -39.0},
        {20000, 3000, -39.0}, {25000, 1000, -38.0}, {30000, 1000, -37.2},  {60000, 1000, -33.9},
        {80000, 3500, -32.7}, {90000, 3500, -32.2}, {100000, 3500, -31.7}, {40000, 3000.001, -35.7},
        {12345, 1000, -39.0}, {70000, 1000, -38.7},  // unknown: -40, tolerance by the value itself
    };
    for (const auto& c : cases) {
        // The limits are sums of decimal fractions that a double cannot hold exactly, hence a tiny
        // tolerance instead of equality.
        EXPECT_NEAR(FM::KORA_UTIL_NR_FR1_CheckMinPowerUpperlimit(
                        nullptr, static_cast<NR5G_Bandwidth>(c.bandwidth), c.frequency),
                    c.limit, 1e-12)
            << c.bandwidth << " at " << c.frequency;
    }
}

}  // namespace

namespace {

// The distance is spacing x (M / 2 + offset) x 12 subcarriers, divided by 1000 to turn kHz into
// MHz. M is the CP-OFDM count (273, not 270), and the halving must keep its fraction: 136 instead
// of 136.5 would give 48.96 rather than 49.14.
TEST(FreqPointAOffset, HalfTheCarrierPlusTheBandwidthPartOffset) {
    const struct {
        int mhz;
        NR5G_SCS spacing;
        std::uint32_t offsetRB;
        double offset;
    } cases[] = {
        {100, NR5G_SCS_30KHZ, 0, 49.14},   // 30 x 273 / 2 x 12 / 1000
        {20, NR5G_SCS_15KHZ, 0, 9.54},     // 15 x 106 / 2 x 12 / 1000
        {100, NR5G_SCS_30KHZ, 10, 52.74},  // 30 x (136.5 + 10) x 12 / 1000
        {10, NR5G_SCS_60KHZ, 0, 3.96},     // 60 x 11 / 2 x 12 / 1000
        {5, NR5G_SCS_15KHZ, 3, 2.79},      // 15 x (12.5 + 3) x 12 / 1000
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(FM::KORA_UTIL_NR_PtA_to_Center_Offset_MHz(nullptr, Bw(c.mhz), c.spacing, c.offsetRB),
                    c.offset, 1e-9)
            << c.mhz << " MHz, offset " << c.offsetRB;
    }
    // The text is that of the maximum lookup, so its exception reaches the caller unchanged.
    const auto thrown =
        ThrownBy([] { FM::KORA_UTIL_NR_PtA_to_Center_Offset_MHz(nullptr, Bw(60), NR5G_SCS_15KHZ, 0); });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->text, "Unmatched SCS(0) and bandwidth type (60000)");
}

}  // namespace
