// NR enumerations and their conversions.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "freq_test_support.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;
using freq_test::LogCapture;
using freq_test::ThrownBy;

// Pins the numbers behind the NR enumerations, then runs the FM conversions between band labels,
// band numbers, bandwidths, spacings and handset codes over tables of inputs and expected results.
// Some conversions return their result and others write it through a pointer; the pointer ones
// leave a marker in the output when they refuse an input. ThrownBy turns a refusal into a text and
// a code that can be compared, and LogCapture supplies the logger where a conversion takes one. A
// band label normally passes through two steps, label to band and band to RF mode, and the last
// test chains them. The tests share no state, so their order does not matter.
TEST(FreqEnums, ValuesThatCrossLibrariesAreFixed) {
    // Records, parsers and plug-ins exchange these as numbers.
    static_assert(sizeof(KORA_NR_Band_TYPE) == 4 && sizeof(NR5G_SCS) == 4 && sizeof(rx_tx_bw_type) == 4);
    // Spacings are numbered by position, so 240 kHz is 4, whereas the bandwidths below carry their
    // width in kHz, so 5 MHz is 5000. A number taken from one enumeration means nothing in the
    // other.
    EXPECT_EQ(NR5G_SCS_15KHZ, 0);
    EXPECT_EQ(NR5G_SCS_240KHZ, 4);
    EXPECT_EQ(NR5G_BW_5MHZ, 5000);
    EXPECT_EQ(NR5G_BW_100MHZ, 100000);
    EXPECT_EQ(NR5G_UL_WAVEFORM_CP_OFDM, 2);
    EXPECT_EQ(NR5G_UL_WAVEFORM_DFT_S_OFDM, 3);
    EXPECT_EQ(NR5G_UL_WAVEFORM_GNB_100MHZ_G_FR2_A1_2, 101);
    EXPECT_EQ(NR5G_ULRB_INNER_16RB_RIGHT, 10);
    EXPECT_EQ(NR5G_ULRB_50PCT_RB_AT_0, 19);
    EXPECT_EQ(NR5G_ULRB_CA_EDGE_PARTIAL_RB_RIGHT, 54);
    EXPECT_EQ(CHANNEL_RANGE_HIGH, 2);
    EXPECT_EQ(CHANNEL_RANGE_NONE, 4);
    EXPECT_EQ(KORA_NR_DUPLEX_SUL, 3);
    EXPECT_EQ(KORA_NR_CA_10DLCA, 9);
    EXPECT_EQ(KORA_NR_UL_CA_3ULCA, 2);
    EXPECT_EQ(KORA_NR_CARRIER_SCC9, 9);
    // The U values lie 1000 above their plain number, 3 + 1000 = 1003 here, which keeps them apart
    // from plain values such as NS_100.
    EXPECT_EQ(NS_03U, 1003);
    EXPECT_EQ(NS_08U, NS_08 + 1000);
    EXPECT_EQ(NS_100, 100);
    EXPECT_EQ(KORA_NR_SUB_BAND_FULL, 5);
    // The handset codes do not follow the width: 90 MHz is 17 and 70 MHz is 18. Comparing two
    // codes therefore does not tell which carrier is wider.
    EXPECT_EQ(RX_TX_BW_90MHZ, 17);
    EXPECT_EQ(RX_TX_BW_70MHZ, 18);
    // 87 is also what the label conversion leaves in its output after a refusal, so it has to stay
    // clear of the real band numbers, the highest of which in these tests is 86.
    EXPECT_EQ(KORA_NR_BAND_INVALID, 87);
    EXPECT_EQ(KORA_EQUIP_MEAS_RELIABILITY_BUFFER_OVERFLOW, 7);
}

// The two conversions treat an unknown value differently. The MHz form returns 0, which a caller
// has to test for, while the kHz form throws.
TEST(FreqEnums, BandwidthConversions) {
    const std::int32_t known[] = {5000,  10000, 15000, 20000, 25000, 30000,
                                  40000, 50000, 60000, 80000, 90000, 100000};
    for (std::int32_t value : known) {
        const auto bandwidth = static_cast<NR5G_Bandwidth>(value);
        // The enumerator is the width in kHz, so 15000 gives 15.0 MHz here and 15000 unchanged on
        // the next line.
        EXPECT_DOUBLE_EQ(FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(bandwidth), value / 1000.0) << value;
        EXPECT_DOUBLE_EQ(FM::KORA_UTIL_NR_Bandwidth_Enum_to_KHz(bandwidth), value) << value;
    }
    // There is no 70 MHz value: 0 MHz, and the kHz conversion refuses it.
    for (std::int32_t value : {70000, 0, -5000, 20}) {
        // The last value, 20, is a width in MHz given where kHz is expected; it is refused and not
        // scaled.
        const auto bandwidth = static_cast<NR5G_Bandwidth>(value);
        EXPECT_EQ(FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(bandwidth), 0.0) << value;
        const auto thrown = ThrownBy([&] { FM::KORA_UTIL_NR_Bandwidth_Enum_to_KHz(bandwidth); });
        // ASSERT ends the test here if nothing was thrown, because the next lines read through the
        // result, which would then hold nothing.
        ASSERT_TRUE(thrown) << value;
        EXPECT_EQ(thrown->text, "Invalid BW type (" + std::to_string(value) + ")");
        EXPECT_EQ(thrown->code, 0);
    }
}

// An unknown code gives 0 and no exception, so a caller cannot tell code 18 from the unassigned 19
// or from -1 by the result.
TEST(FreqEnums, HandsetBandwidthCodes) {
    const struct {
        std::int32_t code;
        double mhz;
    } cases[] = {
        {0, 5},    {1, 10},    {2, 15},    {3, 20},   {4, 25},   {5, 30},   {6, 40},
        {7, 50},   {8, 60},    {9, 80},    {10, 100}, {11, 200}, {12, 400}, {13, 600},
        {14, 800}, {15, 1200}, {16, 1400}, {17, 90},  {18, 0},  // the code means 70 MHz, yet converts to 0
        {19, 0},   {-1, 0}};
    for (const auto& c : cases) {
        EXPECT_DOUBLE_EQ(FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(static_cast<rx_tx_bw_type>(c.code)), c.mhz)
            << c.code;
    }
}

TEST(FreqEnums, SpacingConversion) {
    // The position in this array is the enumerator's number, and each step doubles the spacing:
    // index 2 gives 60 kHz.
    const double kHz[] = {15, 30, 60, 120, 240};
    for (int i = 0; i < 5; ++i) {
        EXPECT_DOUBLE_EQ(FM::KORA_UTIL_NR_SCS_Enum_to_KHz(static_cast<NR5G_SCS>(i)), kHz[i]);
    }
    // 5 and -1 lie just outside the valid numbers 0 to 4. 30 is a spacing in kHz passed where the
    // enumerator, 1, belongs.
    for (int value : {5, -1, 30}) {
        const auto thrown = ThrownBy([&] { FM::KORA_UTIL_NR_SCS_Enum_to_KHz(static_cast<NR5G_SCS>(value)); });
        ASSERT_TRUE(thrown) << value;
        EXPECT_EQ(thrown->text, "Invalid SCS type (" + std::to_string(value) + ")");
        EXPECT_EQ(thrown->code, 0);
    }
}

// The bands are chosen in pairs on both sides of a change of mode: 33 and 34, 51 and 52, 74 and
// 75, 76 and 77, 79 and 80, 86 and 87. Numbers outside the ranges, such as 87 and -3, come out as
// FDD without an exception.
TEST(FreqEnums, DuplexingModeAndSupplementaryBands) {
    const struct {
        std::int32_t band;
        KORA_NR_DuplexingMode_TYPE mode;
        bool sdl;
        bool sul;
    } cases[] = {
        {1, KORA_NR_DUPLEX_FDD, false, false},
        {33, KORA_NR_DUPLEX_FDD, false, false},
        {34, KORA_NR_DUPLEX_TDD, false, false},
        {41, KORA_NR_DUPLEX_TDD, false, false},
        {51, KORA_NR_DUPLEX_TDD, false, false},
        {52, KORA_NR_DUPLEX_FDD, false, false},
        {74, KORA_NR_DUPLEX_FDD, false, false},
        {75, KORA_NR_DUPLEX_SDL, true, false},
        {76, KORA_NR_DUPLEX_SDL, true, false},
        {77, KORA_NR_DUPLEX_TDD, false, false},
        {79, KORA_NR_DUPLEX_TDD, false, false},
        {80, KORA_NR_DUPLEX_SUL, false, true},
        {84, KORA_NR_DUPLEX_SUL, false, true},
        {85, KORA_NR_DUPLEX_SUL, false, false},  // SUL by the duplex ranges, not by the SUL list
        {86, KORA_NR_DUPLEX_SUL, false, true},
        {87, KORA_NR_DUPLEX_FDD, false, false},
        {-3, KORA_NR_DUPLEX_FDD, false, false},
    };
    for (const auto& c : cases) {
        const auto band = static_cast<KORA_NR_Band_TYPE>(c.band);
        EXPECT_EQ(FM::KORA_UTIL_NR_Band_to_DuplexingMode(band), c.mode) << c.band;
        EXPECT_EQ(FM::KORA_UTIL_NR_is_SDL_Band(band), c.sdl) << c.band;
        // Band 85 is why this is checked apart from the mode: its mode is SUL, yet this query says
        // false. The two calls are not interchangeable.
        EXPECT_EQ(FM::KORA_UTIL_NR_is_SUL_Band(band), c.sul) << c.band;
    }
}

TEST(FreqEnums, BandToRfModeBothForms) {
    const struct {
        std::int32_t band;
        std::uint32_t rfMode;
    } known[] = {{1, 126},  {2, 127},  {3, 128},  {5, 129},  {7, 130},  {8, 131},  {12, 147},
                 {20, 132}, {25, 148}, {28, 133}, {38, 149}, {40, 150}, {41, 135}, {48, 151},
                 {66, 138}, {71, 140}, {77, 144}, {78, 145}, {79, 146}};
    // One log serves every call in this test, accepted and refused alike, so the single check at
    // the end covers them all.
    LogCapture log;
    for (const auto& c : known) {
        // Each form gets its own output, starting from 0, so neither can pass on a value the other
        // wrote.
        std::uint32_t first = 0;
        std::uint32_t second = 0;
        FM::KORA_UTIL_NR_Band_KORA_to_FTM(static_cast<KORA_NR_Band_TYPE>(c.band), &first);
        FM::KORA_UTIL_NR_Band_KORA_to_FTM(log.get(), static_cast<KORA_NR_Band_TYPE>(c.band), &second);
        EXPECT_EQ(first, c.rfMode) << c.band;
        EXPECT_EQ(second, c.rfMode) << c.band;
    }
    // Bands with a label or a band type but no RF mode: 255 first, then the throw.
    for (std::int32_t band : {74, 50, 34, 39, 51, 70, 75, 76, 80, 86, 0, 87}) {
        // Both forms must refuse alike. A logger does not replace the exception here, unlike in
        // the label conversion, which logs and returns when it has one.
        for (bool withLog : {false, true}) {
            std::uint32_t rfMode = 0;
            // The lambda captures by reference, so what was written to rfMode before the throw can
            // still be read afterwards.
            const auto thrown = ThrownBy([&] {
                if (withLog) {
                    FM::KORA_UTIL_NR_Band_KORA_to_FTM(log.get(), static_cast<KORA_NR_Band_TYPE>(band),
                                                      &rfMode);
                } else {
                    FM::KORA_UTIL_NR_Band_KORA_to_FTM(static_cast<KORA_NR_Band_TYPE>(band), &rfMode);
                }
            });
            ASSERT_TRUE(thrown) << band;
            EXPECT_EQ(thrown->text, "********** Error: The requested Band [" + std::to_string(band) +
                                        "] is not a valid band for NR.");
            EXPECT_EQ(thrown->code, 0);
            // rfMode started at 0, so 255 shows that the output is overwritten even though the
            // call fails. A caller that catches the exception must not go on to use it as an RF
            // mode.
            EXPECT_EQ(rfMode, 255u) << band;
        }
    }
    EXPECT_TRUE(log.Lines().empty()) << "the conversion logs nothing";
}

TEST(FreqEnums, BandToHandsetBandType) {
    const std::int32_t known[] = {1,  2,  3,  5,  7,  8,  12, 20, 25, 28, 34, 38, 39, 40, 41, 48,
                                  51, 66, 70, 71, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 86};
    for (std::int32_t band : known) {
        std::uint16_t bandType = 0;
        FM::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum(static_cast<KORA_NR_Band_TYPE>(band), &bandType);
        // The band type is the band number plus 1499: n1 gives 1500 and n86 gives 1585.
        EXPECT_EQ(bandType, 1499 + band) << band;
    }
    std::uint16_t n78 = 0;
    FM::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum(KORA_NR_BAND_N78, &n78);
    // A literal result beside the formula above: 1499 + 78 = 1577.
    EXPECT_EQ(n78, 1577);

    // n50 and n74 have labels but no band type; 85 has neither.
    for (std::int32_t band : {50, 74, 85, 0, 87}) {
        std::uint16_t bandType = 0;
        const auto thrown = ThrownBy([&] {
            FM::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum(static_cast<KORA_NR_Band_TYPE>(band), &bandType);
        });
        ASSERT_TRUE(thrown) << band;
        // The text is compared whole, with its leading and trailing line breaks, the function name
        // and the number after it, so any change to the wording shows up here.
        EXPECT_EQ(thrown->text,
                  "\n\n********** Error: Unknown NR Band " + std::to_string(band) +
                      ": Function,Line: "
                      "KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum,1275\n");
        EXPECT_EQ(thrown->code, 0);
        // The marker left on refusal lies above 1585, the highest band type in the accepted list,
        // so it cannot be mistaken for one of those.
        EXPECT_EQ(bandType, 1595) << band;
    }
}

TEST(FreqEnums, ChannelRangeTexts) {
    const struct {
        const char* text;
        CHANNEL_RANGE_ENUM range;
    } accepted[] = {{"LOW", CHANNEL_RANGE_LOW},
                    {"MID", CHANNEL_RANGE_MID},
                    {"MIDDLE", CHANNEL_RANGE_MID},
                    {"HIGH", CHANNEL_RANGE_HIGH}};
    for (const auto& c : accepted) {
        CHANNEL_RANGE_ENUM range = CHANNEL_RANGE_UNDEFINED;
        FM::KORA_UTIL_ChannelRange_to_Enum(&range, c.text);
        EXPECT_EQ(range, c.range) << c.text;
    }
    // Exact and case-sensitive; 4 is written before the throw.
    for (const char* text : {"middle", "low", "High", "", " LOW", "LOW ", "MIDD"}) {
        // Starts from a valid range, so the check for CHANNEL_RANGE_NONE below proves that the
        // refusal wrote the output.
        CHANNEL_RANGE_ENUM range = CHANNEL_RANGE_LOW;
        const auto thrown = ThrownBy([&] { FM::KORA_UTIL_ChannelRange_to_Enum(&range, text); });
        ASSERT_TRUE(thrown) << text;
        EXPECT_EQ(thrown->text, std::string("Invalid Range (") + text + ")");
        EXPECT_EQ(thrown->code, 0);
        EXPECT_EQ(range, CHANNEL_RANGE_NONE) << text;
    }
    CHANNEL_RANGE_ENUM range = CHANNEL_RANGE_LOW;
    // A null text is refused in the same way as an unknown word, with (null) in its place in the
    // message.
    const auto thrown = ThrownBy([&] { FM::KORA_UTIL_ChannelRange_to_Enum(&range, nullptr); });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->text, "Invalid Range ((null))");
    EXPECT_EQ(range, CHANNEL_RANGE_NONE);
}

// The message buffers hold 50 bytes: a long text is cut, the closing
// parenthesis stays, and a multi-byte character is never split.
TEST(FreqEnums, LongTextsAreCutIntoTheirBuffers) {
    const std::string longText(200, 'x');
    CHANNEL_RANGE_ENUM range = CHANNEL_RANGE_LOW;
    auto thrown = ThrownBy([&] { FM::KORA_UTIL_ChannelRange_to_Enum(&range, longText.c_str()); });
    ASSERT_TRUE(thrown);
    // 50 bytes less the terminating zero leave 49. The opening "Invalid Range (" takes 15 and the
    // closing parenthesis 1, so 33 bytes of the text remain.
    EXPECT_EQ(thrown->text, "Invalid Range (" + std::string(49 - 16, 'x') + ")");
    EXPECT_EQ(thrown->text.size(), 49u);

    // "é" is two bytes; 33 bytes of room hold 16 whole characters, not 16 and a half.
    std::string accents;
    for (int i = 0; i < 40; ++i) {
        accents += "\xC3\xA9";
    }
    thrown = ThrownBy([&] { FM::KORA_UTIL_ChannelRange_to_Enum(&range, accents.c_str()); });
    ASSERT_TRUE(thrown);
    // 32 bytes of text and 16 of frame make 48, one byte short of the limit, because the odd byte
    // left over cannot hold a whole character.
    EXPECT_EQ(thrown->text, "Invalid Range (" + accents.substr(0, 32) + ")");

    KORA_NR_Band_TYPE band = KORA_NR_BAND_N1;
    thrown = ThrownBy([&] { FM::KORA_UTIL_NR_Band_Label_to_KORA_Enum(nullptr, &band, longText.c_str()); });
    ASSERT_TRUE(thrown);
    // The frame is one byte shorter than for a range, 14 + 1 = 15, so 34 bytes of the label fit.
    EXPECT_EQ(thrown->text, "Invalid Band (" + std::string(49 - 15, 'x') + ")");
    EXPECT_EQ(band, KORA_NR_BAND_INVALID);

    LogCapture log;
    FM::KORA_UTIL_NR_Band_Label_to_KORA_Enum(log.get(), &band, longText.c_str());
    ASSERT_EQ(log.Errors().size(), 1u);
    // The logged message is cut exactly as the thrown one is.
    EXPECT_EQ(log.Errors()[0], "Invalid Band (" + std::string(49 - 15, 'x') + ")");
}

// Text that starts with a number is read as one and may have anything after it, so "78abc" is 78;
// a label must match in full, so "n78 " is refused. The number is not checked against the known
// bands, which means a successful call does not prove that the band exists.
TEST(FreqEnums, BandLabels) {
    const struct {
        const char* label;
        std::int32_t band;
    } cases[] = {
        // Numbers by the C rule, whatever their value.
        {"78", 78},
        {"78abc", 78},
        {"  -5", -5},
        {"+3", 3},
        {"0", 0},
        {"1234", 1234},
        {"2147483647", 2147483647},
        // Labels, exactly.
        {"n1", 1},
        {"n2", 2},
        {"n3", 3},
        {"n5", 5},
        {"n7", 7},
        {"n8", 8},
        {"n12", 12},
        {"n20", 20},
        {"n25", 25},
        {"n28", 28},
        {"n34", 34},
        {"n38", 38},
        {"n39", 39},
        {"n40", 40},
        {"n41", 41},
        {"n50", 50},
        {"n51", 51},
        {"n66", 66},
        {"n70", 70},
        {"n71", 71},
        {"n74", 74},
        {"n75", 75},
        {"n76", 76},
        {"n77", 77},
        {"n78", 78},
        {"n79", 79},
        {"n80", 80},
        {"n81", 81},
        {"n82", 82},
        {"n83", 83},
        {"n84", 84},
        {"n86", 86},
    };
    for (const auto& c : cases) {
        // Starts at 87, which no case in the table expects, so a call that wrote nothing would
        // fail the comparison.
        KORA_NR_Band_TYPE band = KORA_NR_BAND_INVALID;
        FM::KORA_UTIL_NR_Band_Label_to_KORA_Enum(nullptr, &band, c.label);
        EXPECT_EQ(band, c.band) << c.label;
    }

    // Refused: thrown without a logger, logged (code 0) with one; 87 either way.
    for (const char* label : {"N78", "n85", "n48", "", "abc", "n78 ", "2147483648", "-99999999999"}) {
        KORA_NR_Band_TYPE band = KORA_NR_BAND_N1;
        const auto thrown =
            ThrownBy([&] { FM::KORA_UTIL_NR_Band_Label_to_KORA_Enum(nullptr, &band, label); });
        ASSERT_TRUE(thrown) << label;
        EXPECT_EQ(thrown->text, std::string("Invalid Band (") + label + ")");
        EXPECT_EQ(thrown->code, 0);
        EXPECT_EQ(band, KORA_NR_BAND_INVALID) << label;

        LogCapture log;
        // The throwing call has just left 87 in band. Without this reset the check below would
        // pass even if the logging path wrote nothing.
        band = KORA_NR_BAND_N1;
        // With a logger the call returns normally, so the caller learns of the refusal only from
        // the value 87 or from the log.
        EXPECT_FALSE(ThrownBy([&] { FM::KORA_UTIL_NR_Band_Label_to_KORA_Enum(log.get(), &band, label); }));
        EXPECT_EQ(band, KORA_NR_BAND_INVALID) << label;
        // The log is new for each label, so the one entry belongs to this label.
        ASSERT_EQ(log.Errors().size(), 1u) << label;
        EXPECT_EQ(log.Errors()[0], std::string("Invalid Band (") + label + ")");
        EXPECT_EQ(log.ErrorCodes()[0], 0);
    }

    // n74 has a label but no RF mode: the next conversion refuses it.
    KORA_NR_Band_TYPE band = KORA_NR_BAND_N1;
    // This step succeeds and gives 74; the refusal comes only from the RF mode conversion, so a
    // label that was accepted can still fail later.
    FM::KORA_UTIL_NR_Band_Label_to_KORA_Enum(nullptr, &band, "n74");
    std::uint32_t rfMode = 0;
    EXPECT_TRUE(ThrownBy([&] { FM::KORA_UTIL_NR_Band_KORA_to_FTM(band, &rfMode); }));
    EXPECT_EQ(rfMode, 255u);
}

}  // namespace
