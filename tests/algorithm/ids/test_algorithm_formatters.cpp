// The algorithm library's value formatters: every listed value of every table,
// the default texts (unlisted, negative and extreme values), the quirky texts,
// replacement of the whole output, and the second names.

#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "AlgorithmFormatters.h"

namespace {

using namespace AlgorithmIDs;

// Runs one formatter on one value and returns what it wrote. The string starts with other text, so
// a formatter that leaves its output alone or appends to it fails the comparison:
// FormatOf(CallModeToName, 1) must give exactly "FTM", with nothing of the old text in front.
std::string FormatOf(ValueFormatter formatter, std::int32_t value) {
    std::string text = "previous text that must go";
    formatter(&value, &text);
    return text;
}

// One row per formatter, which the looping tests below all walk. A row holds what is expected of
// its formatter in plain data, so a new value or a changed text is edited in the row and not in
// the tests.
struct FormatterCase {
    const char* name;
    ValueFormatter formatter;
    // Must hold at least one pair, because the replacement test reads the first one. The order of
    // the pairs does not matter otherwise.
    std::vector<std::pair<std::int32_t, const char*>> table;
    // The text expected for a value that has no entry. It is "UNKNOWN" in most rows, but
    // MeasurementTypeToName, BeamLockTypeToName and PowerClassToName each have their own.
    const char* fallback;
    std::vector<std::int32_t> unlisted;  // values just outside or inside the gaps of the table
};

// Gives every test the same table. It is built at the first call and lives until the program ends,
// so the returned reference and the loops over it stay valid. A new formatter needs a row here and
// a higher count in the next test.
const std::vector<FormatterCase>& Cases() {
    static const std::vector<FormatterCase> cases = {
        {"ModulationTypeToName",
         ModulationTypeToName,
         {{0, "QPSK"}, {1, "16QAM"}, {2, "64QAM"}, {3, "256QAM"}, {4, "PI/2 BPSK"}},
         "UNKNOWN",
         {-1, 5}},
        {"WaveformTypeToName",
         WaveformTypeToName,
         {{0, "CW"},
          {1, "Offset-CW"},
          {2, "CP-OFDM"},
          {3, "DFT-s-OFDM"},
          {100, "GNB_100MHZ_G_FR2_A1_3"},
          {101, "GNB_100MHZ_G_FR2_A1_2"}},
         "UNKNOWN",
         {-1, 4, 99, 102}},
        {"ChannelBandwidthToName",
         ChannelBandwidthToName,
         {{5000, "5"},
          {7000, "7"},
          {10000, "10"},
          {15000, "15"},
          {20000, "20"},
          {25000, "25"},
          {30000, "30"},
          {40000, "40"},
          {50000, "50"},
          {60000, "60"},
          {75000, "75"},
          {80000, "80"},
          {90000, "90"},
          {100000, "100"},
          {200000, "200"},
          {400000, "400"}},
         "UNKNOWN",
         {0, 5, 35000, 70000, 4999, 5001, 100001, 800000, -5000}},
        {"SubcarrierSpacingToName",
         SubcarrierSpacingToName,
         {{0, "15 KHz"}, {1, "30 KHz"}, {2, "60 KHz"}, {3, "120 KHz"}, {4, "240 KHz"}},
         "UNKNOWN",
         {-1, 5, 15, 30}},
        {"PowerControlPatternToName",
         PowerControlPatternToName,
         {{0, "MIN"}, {1, "AUTO"}, {2, "MANUAL"}, {3, "MAX"}},
         "UNKNOWN",
         {-1, 4}},
        {"MeasurementTypeToName",
         MeasurementTypeToName,
         {{1, "EQUIPMENT_MEASUREMENT_TYPE"},
          {2, "FBRX_MEASUREMENT_TYPE"},
          {3, "EQUIPMENT_AND_FBRX_MEASUREMENT_TYPE"}},
         "NR5G_FTM_TEST_UNKNOWN_MEASUREMENT_TYPE",
         {0, 4, -1}},
        {"MeasurementIntegrityToName",
         MeasurementIntegrityToName,
         {{0, "SUCCESS"},
          {1, "OVER RANGE"},
          {2, "UNDER RANGE"},
          {3, "ACQ ERROR"},
          {4, "SYNC ERROR"},
          {5, "INV CALL STATE"},
          {6, "TRIGGER FAIL"},
          {7, "COMMUNICATION FAILURE"},
          {8, "MEAS TIMEOUT"},
          {9, "SEARCH EXCEEDS"},
          {12, "Buf Overflow"},
          {13, "UnCal"},
          {14, "Rf Level Freq error"},
          {57005, "Unitialized"}},
         "UNKNOWN",
         {10, 11, 15, -1, 57004, 57006}},
        {"CallModeToName", CallModeToName, {{0, "Sig"}, {1, "FTM"}}, "UNKNOWN", {-1, 2}},
        {"AntennaGroupToName", AntennaGroupToName, {{0, "AG0"}, {1, "AG1"}, {2, "Both"}}, "UNKNOWN", {-1, 3}},
        {"StandaloneModeToName",
         StandaloneModeToName,
         {{0, "Non Standalone"}, {1, "Standalone"}},
         "UNKNOWN",
         {-1, 2}},
        {"FrequencyModeToName", FrequencyModeToName, {{0, "RF"}, {1, "IF"}}, "UNKNOWN", {-1, 2}},
        {"DCIFormatToName", DCIFormatToName, {{0, "0-0/1-0"}, {1, "0-1/1-1"}}, "UNKNOWN", {-1, 2}},
        {"TDDPeriodicityToName",
         TDDPeriodicityToName,
         {{0, "0.5ms"},
          {1, "0.625ms"},
          {2, "1ms"},
          {3, "1.25ms"},
          {4, "2ms"},
          {5, "2.5ms"},
          {6, "5ms"},
          {7, "10ms"}},
         "UNKNOWN",
         {-1, 8, 10}},
        {"ULRBAllocationToName",
         ULRBAllocationToName,
         {{0, "MANUAL"},
          {1, "EDGE_FULL_LEFT"},
          {2, "EDGE_FULL_RIGHT"},
          {3, "EDGE_1RB_LEFT"},
          {4, "EDGE_1RB_RIGHT"},
          {5, "OUTER_FULL"},
          {6, "INNER_FULL"},
          {7, "INNER_1RB_LEFT"},
          {8, "INNER_1RB_RIGHT"},
          {9, "INNER_16RB_LEFT"},
          {10, "INNER_16RB_RIGHT"},
          {11, "OUTER_7RB_LEFT"},
          {12, "OUTER_7RB_RIGHT"},
          {13, "OUTER_8RB_LEFT"},
          {14, "OUTER_8RB_RIGHT"},
          {15, "INNER_1RB_CENTER"},
          {16, "INNER_12RB_CENTER"},
          {17, "25%_RB_CENTER"},
          {18, "25%_RB_AT_0"},
          {19, "50%_RB_AT_0"},
          {51, "CA_EDGE_1RB_LEFT"},
          {52, "CA_EDGE_1RB_RIGHT"},
          {53, "CA_EDGE_PARTIAL_RB_LEFT"},
          {54, "CA_EDGE_PARTIAL_RB_RIGHT"}},
         "UNKNOWN",
         {-1, 20, 50, 55}},
        {"DLRBAllocationToName",
         DLRBAllocationToName,
         {{0, "MANUAL"}, {1, "NR5G_DLRB_FULL_RB"}, {2, "NR5G_DLRB_ZERO_RB"}},
         "UNKNOWN",
         {-1, 3}},
        {"FrameStructureTypeToName", FrameStructureTypeToName, {{0, "TDD"}, {1, "FDD"}}, "UNKNOWN", {-1, 2}},
        {"PortToName",
         PortToName,
         {{1, "IF1"},
          {2, "IF2"},
          {3, "IF3"},
          {4, "IF4"},
          {5, "IF5"},
          {51, "RF1"},
          {52, "RF2"},
          {53, "RF3"},
          {54, "RF4"},
          {55, "RF5"}},
         "UNKNOWN",
         {0, 6, 50, 56, -1}},
        {"BeamLockTypeToName",
         BeamLockTypeToName,
         {{0, "Deactivate"}, {1, "Tx"}, {2, "Rx"}, {3, "Tx+Rx"}, {99, "No action"}},
         "INVALID",
         {4, -1, 98, 100}},
        {"RMCTypeToName", RMCTypeToName, {{0, "PUSCH"}, {1, "PUCCH"}}, "UNKNOWN", {-1, 2}},
        {"RxMeasTypeToName", RxMeasTypeToName, {{1, "WBEE"}, {2, "FFTEE"}}, "UNKNOWN", {0, 3, -1}},
        {"LTEModulationToName",
         LTEModulationToName,
         {{0, "BPSK"}, {1, "QPSK"}, {2, "16QAM"}, {3, "64QAM"}, {4, "256QAM"}},
         "UNKNOWN",
         {-1, 5}},
        {"PowerClassToName",
         PowerClassToName,
         {{-1, "No Change"},
          {0, "Power Class 1"},
          {1, "Power Class 2"},
          {2, "Power Class 3"},
          {3, "Power Class 4"},
          {4, "Power Class 5"}},
         "Default",
         {5, -2}},
        {"InterfererModulationToName",
         InterfererModulationToName,
         {{3, "CW"},
          {7, "GSM GMSK"},
          {33, "LTE_1.4MHz"},
          {34, "LTE_3MHz"},
          {35, "LTE_5MHz"},
          {36, "LTE_10MHz"},
          {37, "MBVS"},
          {38, "ATSC"},
          {46, "LTE_20MHz"},
          {63, "NR_5MHz_30KHz"},
          {64, "NR_10MHz_30KHz"},
          {65, "NR_20MHz_30KHz"},
          {66, "NR_25MHz_30KHz"},
          {67, "NR_30MHz_30KHz"},
          {68, "NR_40MHz_30KHz"},
          {69, "NR_50MHz_30KHz"},
          {70, "NR_60MHz_30KHz"},
          {71, "NR_80MHz_30KHz"},
          {72, "NR_90MHz_30KHz"},
          {73, "NR_100MHz_30KHz"},
          {74, "NR_50MHz_120KHz"},
          {75, "NR_100MHz_120KHz"},
          {76, "NR_200MHz_120KHz"},
          {77, "NR_400MHz_120KHz"}},
         "UNKNOWN",
         {0, 2, 4, 32, 39, 45, 47, 62, 78, -1}},
    };
    return cases;
}

TEST(AlgorithmFormatters, TwentyThreeFormatters) {
    // Counts the rows, not the formatters the header declares. The loops below would pass without
    // a word if a row were dropped, and this is what notices it.
    EXPECT_EQ(Cases().size(), 23u);
}

TEST(AlgorithmFormatters, EveryListedValueGivesItsText) {
    for (const FormatterCase& c : Cases()) {
        // The checks in the loop share their source lines, so a failure is traced to its formatter
        // by this name.
        SCOPED_TRACE(c.name);
        for (const auto& [value, text] : c.table) {
            // FormatOf returns a std::string, so the characters are compared with the table's
            // literal and not the pointers.
            EXPECT_EQ(FormatOf(c.formatter, value), text) << "value " << value;
        }
    }
}

TEST(AlgorithmFormatters, UnlistedValuesGiveTheDefaultText) {
    for (const FormatterCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        for (std::int32_t value : c.unlisted) {
            // These values sit where a wrong rule would show. For ChannelBandwidthToName, 5 must
            // give "UNKNOWN" because the key for the text "5" is 5000, and 4999 and 5001 show that
            // nothing is rounded to the nearest key.
            EXPECT_EQ(FormatOf(c.formatter, value), c.fallback) << "value " << value;
        }
        // The two ends of the 32-bit range are in no table, so they are checked for every row here
        // instead of being repeated in each unlisted list. A lookup that used the value as an
        // index without a bounds check would go wrong here.
        EXPECT_EQ(FormatOf(c.formatter, INT32_MIN), c.fallback);
        EXPECT_EQ(FormatOf(c.formatter, INT32_MAX), c.fallback);
    }
}

TEST(AlgorithmFormatters, QuirkyTextsAreKeptAsTheLogsCarryThem) {
    // 0xDEAD is 57005, the last key of the table above, far from the run that ends at 14. The
    // spelling of the text is part of what is expected.
    EXPECT_EQ(FormatOf(MeasurementIntegrityToName, 0xDEAD), "Unitialized");
    EXPECT_EQ(FormatOf(ModulationTypeToName, 4), "PI/2 BPSK");
    EXPECT_EQ(FormatOf(LTEModulationToName, 0), "BPSK");
    // The LTE table sits one value above the NR one.
    EXPECT_EQ(FormatOf(LTEModulationToName, 1), FormatOf(ModulationTypeToName, 0));
    // The shift holds to the end of the LTE table: LTE 4 and NR 3 both give "256QAM". NR 4 has no
    // LTE partner, and LTE 0 gives "BPSK" while NR 4 gives "PI/2 BPSK", so the two formatters
    // cannot stand in for each other.
    EXPECT_EQ(FormatOf(LTEModulationToName, 4), FormatOf(ModulationTypeToName, 3));
    // Here -1 is a listed value with its own text, unlike in the other tables. From 0 on, the
    // number in the text is the value plus one, up to 4 for "Power Class 5"; the next value, 5,
    // falls to the default and not to a sixth class.
    EXPECT_EQ(FormatOf(PowerClassToName, -1), "No Change");
    EXPECT_EQ(FormatOf(PowerClassToName, 0), "Power Class 1");
    EXPECT_EQ(FormatOf(PowerClassToName, 5), "Default");
    // Never "UNKNOWN" where the default is another text.
    EXPECT_EQ(FormatOf(BeamLockTypeToName, 4), "INVALID");
    // This table starts at 1, so 0 is already unlisted.
    EXPECT_EQ(FormatOf(MeasurementTypeToName, 0), "NR5G_FTM_TEST_UNKNOWN_MEASUREMENT_TYPE");
    // The reverse of KORA_NR_DuplexingMode_TYPE, where 0 is FDD.
    EXPECT_EQ(FormatOf(FrameStructureTypeToName, 0), "TDD");
    // A table, not arithmetic.
    EXPECT_EQ(FormatOf(ChannelBandwidthToName, 35000), "UNKNOWN");
}

// Checks two starting states of the output that FormatOf does not cover: a text longer than any
// result, and an empty one.
TEST(AlgorithmFormatters, TheWholeOutputIsReplacedNeverAppended) {
    for (const FormatterCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        // The first pair of the row serves as a value known to be listed, so the expected text is
        // never the default one.
        const auto& [value, expected] = c.table.front();
        // 200 characters is more than the longest listed text, so a formatter that only wrote over
        // the beginning would leave a tail of x characters.
        std::string text(200, 'x');
        c.formatter(&value, &text);
        EXPECT_EQ(text, expected);
        text.clear();
        c.formatter(&value, &text);
        EXPECT_EQ(text, expected);
    }
}

// Either pointer may be null, and the call must then do nothing. A null value is not the same as
// an unlisted one: the output keeps its text and does not get the default.
TEST(AlgorithmFormatters, NullPointersLeaveEverythingAlone) {
    for (const FormatterCase& c : Cases()) {
        SCOPED_TRACE(c.name);
        std::string text = "kept";
        c.formatter(nullptr, &text);
        EXPECT_EQ(text, "kept");
        // Zero is listed in some tables, such as CallModeToName, and not in others, such as
        // PortToName, so the null output below is met with both kinds of value.
        const std::int32_t value = 0;
        // There is nothing to compare afterwards. The check is that the call returns, since
        // writing through the null output would normally end the test program.
        c.formatter(&value, nullptr);
    }
}

// Compares addresses and not results, so a second name has to refer to the very same function; a
// wrapper giving equal texts would fail. That is why the second names need no rows in the table.
TEST(AlgorithmFormatters, SecondNamesAreTheSameFormatters) {
    EXPECT_EQ(SCSToName, &SubcarrierSpacingToName);
    EXPECT_EQ(MeasIntegrityToName, &MeasurementIntegrityToName);
    EXPECT_EQ(LteModulationTypeToName, &LTEModulationToName);
    EXPECT_EQ(InterfererTypeToName, &InterfererModulationToName);
}

}  // namespace
