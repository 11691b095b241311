// The algorithm library's build of the band helper: the channel definitions,
// raster steps and conversions, without the NR bandwidth lists.
//
// This program links kora::bandhelper_algorithm only. The two bandwidth-list
// members are defined here as weak stand-ins: if that build held definitions
// of its own, the linker would take those and the stand-ins would never run.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "BandHelper.h"

namespace {
int g_standInCalls = 0;
}  // namespace

__attribute__((weak)) void CBandHelper::LoadBandwidthLists() {
    ++g_standInCalls;
}

__attribute__((weak)) bool CBandHelper::GetBandwidthList(std::int32_t, std::int32_t,
                                                         std::vector<std::int32_t>* out) {
    ++g_standInCalls;
    if (out != nullptr) {
        out->clear();
    }
    return false;
}

namespace {

TEST(BandHelperAlgorithmVariant, HasNoBandwidthLists) {
    g_standInCalls = 0;
    std::vector<std::int32_t> codes{1};
    EXPECT_FALSE(CBandHelper::GetBandwidthList(126, 0, &codes));
    CBandHelper::LoadBandwidthLists();
    EXPECT_EQ(g_standInCalls, 2);
}

TEST(BandHelperAlgorithmVariant, HoldsTheSameChannelDefinitionsAndRasterSteps) {
    CBandHelper::LoadChannelDefinitions();
    const CBandHelper& channels = *CBandHelper::m_pInstance.load();
    EXPECT_EQ(channels.m_ChannelRanges.size(), 168u);
    EXPECT_EQ(channels.m_ULChannelDefinitions.size(), 165u);
    EXPECT_EQ(channels.m_DLChannelDefinitions.size(), 160u);
    CBandHelper::LoadRasterSteps();
    EXPECT_EQ(CBandHelper::m_pInstance.load()->m_RasterSteps.size(), 28u);
    EXPECT_TRUE(CBandHelper::IsValidULChannel(1540, 499203));
    EXPECT_FALSE(CBandHelper::IsValidULChannel(1500, 384010));
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(20000, 18300, false), 2140.0, 1e-9);
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(145, 3349.14, false), 623276);
    EXPECT_EQ(CBandHelper::CalculateULChanBW_NR5G(1577, static_cast<CHANNEL_RANGE_ENUM>(0), 30, 100), 620058);
}

}  // namespace
