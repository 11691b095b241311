// The exported operations of libKORA_Utility_Vantor_SUB6.so, from a program
// that links only that library and the host: everything called here must be
// exported, and the library's own copies of what it holds must not leak.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "KORA_Utility_Vantor_PathLossUtility_SUB6.h"
#include "kora_test/log_capture.h"
#include "kora_test/scoped_library.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;

TEST(UtilityLibraryExports, FrequencyManagerOperations) {
    EXPECT_DOUBLE_EQ(FM::KORA_UTIL_NR_SCS_Enum_to_KHz(NR5G_SCS_30KHZ), 30.0);
    EXPECT_EQ(FM::KORA_UTIL_NR_FR1_GetMaxRBNumber(NR5G_BW_100MHZ, NR5G_UL_WAVEFORM_CP_OFDM, NR5G_SCS_30KHZ),
              273);
    std::uint16_t start = 0;
    std::uint16_t count = 0;
    FM::KORA_UTIL_NR_FR1_GetUlRbAllocation(nullptr, NR5G_ULRB_INNER_FULL, NR5G_BW_20MHZ, NR5G_SCS_30KHZ,
                                           NR5G_UL_WAVEFORM_CP_OFDM, &start, &count);
    EXPECT_EQ(start, 12);
    EXPECT_EQ(count, 25);

    // A refusal crosses the library boundary as the host's exception.
    std::uint32_t rfMode = 0;
    try {
        FM::KORA_UTIL_NR_Band_KORA_to_FTM(KORA_NR_BAND_N74, &rfMode);
        ADD_FAILURE() << "n74 has no RF mode";
    } catch (const KORA_Exception& e) {
        EXPECT_STREQ(e.get_ExceptionText(),
                     "********** Error: The requested Band [74] is not a valid band for NR.");
        EXPECT_EQ(e.get_ExceptionCode(), 0);
    }
    EXPECT_EQ(rfMode, 255u);

    // The emission mask with the library's limit offset, and its logging.
    kora_test::LogCapture log;
    KORA_NR_SEM_limits_Map map;
    for (int key : {-4, -3, -2, -1, 1, 2, 4}) {
        map[key] = KORA_NR_SEM_limits_Information{0, 0, 0, 0};
    }
    FM::KORA_UTIL_NR_SEM_LIMITS_MAP(log.get(), &map, 1.5, KORA_NR_CA_DLPCC, NR5G_BW_20MHZ, NR5G_BW_20MHZ,
                                    KORA_NR_UL_CA_ULPCC, KORA_NR_CARRIER_PCC, NS_01, NR5G_SCS_30KHZ);
    EXPECT_DOUBLE_EQ(map.at(-4).m_Limit, -23.5);
    EXPECT_EQ(map.count(3), 0u);
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0].kind, KORA_LogKind::Error);

    char name[32];
    char shortText[8];
    FM::ReliabilityIndicator_ENUM_to_String(log.get(), KORA_EQUIP_MEAS_RELIABILITY_OK, name, sizeof(name),
                                            shortText, sizeof(shortText));
    EXPECT_STREQ(shortText, "OK");
    EXPECT_DOUBLE_EQ(FM::KORA_UTIL_Calculate_StdDev({2, 4, 4, 4, 5, 5, 7, 9}), 2.0);
}

TEST(UtilityLibraryExports, PathLossUtilityWithoutManager) {
    kora_test::LogCapture log;
    KORA_Algorithm_Vantor_SUB6_Inputs inputs;
    inputs.m_MeasULPower = true;
    inputs.m_CarrierData[0].m_DLPower = -50.0;
    double dlLevel = 0.0;
    double ulLevel = 0.0;
    EXPECT_TRUE(KORA_Utility_Vantor_PathLossUtility_SUB6::IsULDLValidLevels(nullptr, log.get(), &inputs));
    KORA_Utility_Vantor_PathLossUtility_SUB6::ULDL_Limit_Check(nullptr, log.get(), &inputs, dlLevel, ulLevel);
    EXPECT_DOUBLE_EQ(dlLevel, -50.0);
    EXPECT_EQ(log.Lines().size(), 2u);
}

// The tables and helpers the library holds stay hidden: only the two classes
// are exported.
TEST(UtilityLibraryExports, InternalsAreHidden) {
    const kora_test::ScopedLibrary self(nullptr, RTLD_NOW);
    ASSERT_TRUE(self.loaded()) << self.error();
    EXPECT_FALSE(self.Exports("_ZN4kora4freq11kMaxRBTableE"));
    EXPECT_FALSE(self.Exports("_ZN4kora4freq11kBandLabelsE"));
    EXPECT_TRUE(
        self.Exports("_ZN37KORA_Utility_Vantor_Frequency_Manager28KORA_UTIL_NR_SCS_Enum_to_KHzE8NR5G_SCS"));
}

}  // namespace
