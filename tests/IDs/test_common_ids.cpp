/*
 * Checks the shared key texts by position and the five station library lists by content. A string
 * joined from two units' constants while the program loads is compared later, inside a test, to
 * show that both were ready by then.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "Common_IDs.h"
#include "ErrorNames.h"

namespace {

// Built while the test program loads, from a table defined in another unit: the
// shared texts must be readable at load time.
const std::string kBuiltAtLoad = std::string(ErrorNames::FRAMEWORK_ERROR_NAMES[180]) + CommonIDs::DUT_INDEX;

// The order in which units run their start-up code is not fixed, so this holds dependably only if
// both constants need no such code. Entry 180 is the last error name, and "DUT_INDEX" follows it
// without a separator.
TEST(IdsCommon, TextsAreReadableAtLoadTime) {
    EXPECT_EQ(kBuiltAtLoad, "GENERAL_UE_SEQUENCE_MODE_TIMEOUTDUT_INDEX");
}

TEST(IdsCommon, TwentyEightKeysInOrderWithTheFirstRepeatedLast) {
    ASSERT_EQ(std::size(CommonIDs::KEYS), 28u);
    EXPECT_STREQ(CommonIDs::KEYS[0], "MULTIPLEX_MANAGER_CONFIG_FILE");
    EXPECT_STREQ(CommonIDs::KEYS[27], "MULTIPLEX_MANAGER_CONFIG_FILE");
    EXPECT_STREQ(CommonIDs::KEYS[2], "DUT_INDEX");
    EXPECT_STREQ(CommonIDs::KEYS[5], "SWITCH_BY_ANT_NUM");
    EXPECT_STREQ(CommonIDs::KEYS[8], "TRUE");
    EXPECT_STREQ(CommonIDs::KEYS[13], "MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT");
    EXPECT_STREQ(CommonIDs::KEYS[23], "BRIXLibraryMode");
    EXPECT_STREQ(CommonIDs::KEYS[26], "KORA_ResponsePayloadConfig");
    // The set compares contents, so 28 entries with the first repeated last leave 27.
    const std::set<std::string> distinct(std::begin(CommonIDs::KEYS), std::end(CommonIDs::KEYS));
    EXPECT_EQ(distinct.size(), 27u);

    // The key also works as a prefix to which a number is appended.
    EXPECT_EQ(std::string(CommonIDs::MCI_RX_CAL_PATH_NUMBERS_DUT) + "2", "MCI_RX_CAL_PATH_NUMBERS_DUT2");
}

TEST(IdsCommon, StationListsNameFiveLibrariesEndingWithTheirTester) {
    const CommonIDs::StationLibraryList* lists[] = {
        &CommonIDs::CMW_STATION_LIBRARIES, &CommonIDs::KELPA_STATION_LIBRARIES,
        &CommonIDs::FALVO_STATION_LIBRARIES, &CommonIDs::RV5410_STATION_LIBRARIES,
        &CommonIDs::T6290_STATION_LIBRARIES};
    const char* const instruments[] = {
        "KORA_Device_RohdeSchwarz_CMW_RFDAX_SUB6.dll", "KORA_Device_Danvik_Kelpa_RFDAX_SUB6.dll",
        "KORA_Device_Brenwick_Falvo_RFDAX_SUB6.dll", "KORA_Device_Morgal_RV5410_RFDAX_SUB6.dll",
        "KORA_Device_Welzek_T6290_RFDAX_SUB6.dll"};
    for (std::size_t i = 0; i < std::size(lists); ++i) {
        // A reference keeps the array type, so the length can be checked; a plain pointer would
        // lose it.
        const auto& list = *lists[i];
        ASSERT_EQ(std::size(list), 5u);
        EXPECT_STREQ(list[0], "KORA_PathLossManager.dll");
        EXPECT_STREQ(list[1], "KORA_Utility_Vantor_SUB6.dll");
        EXPECT_STREQ(list[2], "KORA_Algorithm_Vantor_RFDAX_SUB6.dll");
        EXPECT_STREQ(list[3], "KORA_Device_Vantor_Mobile_RFDAX_SUB6.dll");
        EXPECT_STREQ(list[4], instruments[i]);
    }
}

}  // namespace
