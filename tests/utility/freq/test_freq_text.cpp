// Text conversions and the standard deviation.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "freq_test_support.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;
using freq_test::LogCapture;

// Checks the frequency manager's conversions from codes to text, and its standard deviation,
// against expected results. Most cases sit in tables that a loop walks, mixing known codes with
// values outside the known set, which must give a fallback text. Results come back either in
// caller-supplied character buffers with a size or in a string the call overwrites, so the tests
// fill these with old content first. Reliability texts can also write a log line, which a capture
// object collects.
TEST(FreqText, ReliabilityTexts) {
    const struct {
        std::int32_t value;
        const char* name;
        const char* shortText;
        const char* logged;  // null: nothing logged
    } cases[] = {
        {0, "UNKNOWN", "UNK", nullptr},
        {1, "OK", "OK", nullptr},
        {2, "OVERDRIVEN", "OVR", "ERROR: The input single level was too high."},
        {3, "UNDERDRIVEN", "UDR", "ERROR: The input single level was too low."},
        {4, "ERROR_ACQUISITION", "ERA", "ERROR: The input single couldn't be properly decoded."},
        {5, "ERROR_SYNC", "ERS", "ERROR: The call box could not synchronize to UE."},
        {6, "TIMEOUT_TRIGGER", "TO",
         "ERROR: The measurement wasn't started or continued because no trigger event was detected."},
        {7, "BUFFER_OVERFLOW", "BF_OVF",
         "ERROR: The measured length exceeds the available memory, please shorten the sequence."},
        {8, "OTHER_SEE_LOG", "OTR", nullptr},
        {-1, "OTHER_SEE_LOG", "OTR", nullptr},
        {1000, "OTHER_SEE_LOG", "OTR", nullptr},
    };
    for (const auto& c : cases) {
        // A fresh capture for each case keeps the line count below from including messages of
        // earlier cases.
        LogCapture log;
        char name[32];
        char shortText[8];
        // The fill leaves no terminator in either buffer, so the string comparisons hold only if
        // the call writes its own.
        std::memset(name, '#', sizeof(name));
        std::memset(shortText, '#', sizeof(shortText));
        FM::ReliabilityIndicator_ENUM_to_String(log.get(),
                                                static_cast<KORA_EQUIP_MEAS_RELIABILITY_TYPE>(c.value), name,
                                                sizeof(name), shortText, sizeof(shortText));
        EXPECT_STREQ(name, c.name) << c.value;
        EXPECT_STREQ(shortText, c.shortText) << c.value;
        const auto lines = log.Lines();
        if (c.logged == nullptr) {
            EXPECT_TRUE(lines.empty()) << c.value;
        } else {
            // This must stop the test on a mismatch, because lines[0] is read next.
            ASSERT_EQ(lines.size(), 1u) << c.value;
            EXPECT_EQ(lines[0].kind, KORA_LogKind::Log) << "an informational line, not an error";
            EXPECT_EQ(lines[0].text, c.logged);
        }
    }
}

// Buffers smaller than the callers' 32 and 8 bytes get a terminated, cut text.
TEST(FreqText, ReliabilityTextsStayInsideSmallBuffers) {
    // Six bytes hold five characters and the terminator, so BUFFER_OVERFLOW becomes BUFFE; three
    // bytes cut BF_OVF to BF.
    char name[6];
    char shortText[3];
    std::memset(name, '#', sizeof(name));
    std::memset(shortText, '#', sizeof(shortText));
    FM::ReliabilityIndicator_ENUM_to_String(nullptr, KORA_EQUIP_MEAS_RELIABILITY_BUFFER_OVERFLOW, name,
                                            sizeof(name), shortText, sizeof(shortText));
    EXPECT_STREQ(name, "BUFFE");
    EXPECT_STREQ(shortText, "BF");

    // Size 0 or a null buffer writes nothing.
    char untouched[4] = {'x', 'x', 'x', 'x'};
    // Covers both refusals in one call: a real buffer of size 0, and a null buffer with a nonzero
    // size.
    FM::ReliabilityIndicator_ENUM_to_String(nullptr, KORA_EQUIP_MEAS_RELIABILITY_OK, untouched, 0, nullptr,
                                            8);
    EXPECT_EQ(untouched[0], 'x');
}

TEST(FreqText, EnumTexts) {
    // Shared by all the loops below and never cleared: a conversion that appended would give
    // "oldNO_CAL" at the first case.
    std::string text = "old";
    const struct {
        int value;
        const char* text;
    } actions[] = {{0, "NO_CAL"}, {1, "FULL_CAL"}, {2, "OFFSET_CAL"}, {3, "UNK"}, {-1, "UNK"}};
    for (const auto& c : actions) {
        FM::KORA_UTIL_ActionType_ToString(c.value, text);
        EXPECT_EQ(text, c.text) << c.value;
    }
    const struct {
        unsigned value;
        const char* text;
    } paths[] = {{0, "PRx"}, {1, "DRx"}, {2, "Tx"}, {3, "UNK"}, {0xFFFFFFFFu, "UNK"}};
    for (const auto& c : paths) {
        FM::KORA_UTIL_PathType_ToString(c.value, text);
        EXPECT_EQ(text, c.text) << c.value;
    }
    const char* errors[] = {"No Error",
                            "Invalid Technology",
                            "Invalid Band",
                            "Invalid Path Type",
                            "No RF Path Table Found.",
                            "Modem Memory Allocation Failed",
                            "NULL Pointer occurred",
                            "Max Packet Exceeded"};
    for (unsigned char i = 0; i < 8; ++i) {
        FM::KORA_UTIL_ErrorDescription_ToString(i, text);
        EXPECT_EQ(text, errors[i]);
    }
    // 8 is the first code past the table and 255 the largest an unsigned char holds.
    for (int value : {8, 255}) {
        FM::KORA_UTIL_ErrorDescription_ToString(static_cast<unsigned char>(value), text);
        EXPECT_EQ(text, "Unknown Error");
    }
}

TEST(FreqText, SignalPathCapability) {
    // Each set bit adds its text with a space on both sides, lowest bit first, so neighbours are
    // two spaces apart. 0x13 sets bits 0, 1 and 4.
    const struct {
        unsigned mask;
        std::string text;
    } cases[] = {
        {0x0, ""},
        {0x1, " Default "},
        {0x13, " Default  Alt Path  Sawless/Enhanced-TDD "},
        {0x1F, " Default  Alt Path  MIMO  LTE_D  Sawless/Enhanced-TDD "},
        {0x10020, " UNK "},  // bit 16 is ignored
        {0xFFFF0000u, ""},
        {0x8004, " MIMO  UNK "},
    };
    for (const auto& c : cases) {
        // Starts non-empty so that a mask without known bits must clear the string, not just leave
        // it alone.
        std::string text = "previous";
        FM::KORA_UTIL_SigPathCapability_ToString(c.mask, text);
        EXPECT_EQ(text, c.text) << std::hex << c.mask;
    }
    std::string all;
    FM::KORA_UTIL_SigPathCapability_ToString(0xFFFFFFFFu, all);
    std::string expected = " Default  Alt Path  MIMO  LTE_D  Sawless/Enhanced-TDD ";
    // Bits 5 to 15 have no name and add one UNK each, eleven in all; bits 16 to 31 add nothing.
    for (int bit = 5; bit < 16; ++bit) {
        expected += " UNK ";
    }
    EXPECT_EQ(all, expected);
}

TEST(FreqText, PopulationStandardDeviation) {
    // The mean is 5 and the squared deviations sum to 32; 32 / 8 = 4, whose root is 2.
    EXPECT_DOUBLE_EQ(FM::KORA_UTIL_Calculate_StdDev({2, 4, 4, 4, 5, 5, 7, 9}), 2.0);
    EXPECT_DOUBLE_EQ(FM::KORA_UTIL_Calculate_StdDev({1, 3}), 1.0);  // n, not n - 1
    EXPECT_DOUBLE_EQ(FM::KORA_UTIL_Calculate_StdDev({-40.0}), 0.0);
    // NaN never compares equal, even to itself, so an equality check could not pass here.
    EXPECT_TRUE(std::isnan(FM::KORA_UTIL_Calculate_StdDev({})));
}

}  // namespace
