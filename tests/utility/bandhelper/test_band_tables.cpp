// The band helper's table groups and lookups: channel definitions, bandwidth
// lists, raster steps and the RF mode of a band type.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <set>
#include <thread>
#include <vector>

#include "BandHelper.h"
#include "band_test_support.h"

namespace {

using band_test::ChannelGroup;
using band_test::RasterGroup;
using Ranges = std::vector<std::pair<std::int32_t, std::int32_t>>;

// MHz of an rx_tx_bw_type code.
double CodeMHz(std::int32_t code) {
    static const double kMHz[] = {5,   10,  15,  20,  25,  30,   40,   50, 60, 80,
                                  100, 200, 400, 600, 800, 1200, 1400, 90, 70};
    return kMHz[code];
}

std::vector<std::int32_t> Bandwidths(std::int32_t rfMode, std::int32_t scs, bool* found = nullptr) {
    std::vector<std::int32_t> out{99, 98};  // stale values the lookup must clear
    const bool ok = CBandHelper::GetBandwidthList(rfMode, scs, &out);
    if (found != nullptr) {
        *found = ok;
    }
    return out;
}

TEST(BandHelperChannelTables, HoldTheRowCountsOfTheChannelTables) {
    const CBandHelper& g = ChannelGroup();
    EXPECT_TRUE(g.m_bChannelDefinitionsLoaded);
    EXPECT_EQ(g.m_ChannelRanges.size(), 168u);
    std::size_t ranges = 0;
    for (const auto& [band, list] : g.m_ChannelRanges) {
        ranges += list.size();
    }
    EXPECT_EQ(ranges, 283u);
    EXPECT_EQ(g.m_ULChannelDefinitions.size(), 165u);
    EXPECT_EQ(g.m_DLChannelDefinitions.size(), 160u);

    std::set<std::int32_t> bandTypes;
    for (const auto& [band, list] : g.m_ChannelRanges)
        bandTypes.insert(band);
    for (const auto& [band, def] : g.m_ULChannelDefinitions)
        bandTypes.insert(band);
    for (const auto& [band, def] : g.m_DLChannelDefinitions)
        bandTypes.insert(band);
    EXPECT_EQ(bandTypes.size(), 169u);

    // The channel group holds none of the other groups' rows.
    EXPECT_TRUE(g.m_BandwidthsSCS15.empty());
    EXPECT_TRUE(g.m_RasterSteps.empty());
}

TEST(BandHelperChannelTables, DefinitionsAreWellFormedAndInsideTheAllRangesRow) {
    const CBandHelper& g = ChannelGroup();
    // Band types whose definitions reach beyond their all-ranges row.
    const std::set<std::int32_t> wider = {211, 20044, 1549};
    for (const auto* map : {&g.m_ULChannelDefinitions, &g.m_DLChannelDefinitions}) {
        for (const auto& [band, def] : *map) {
            ASSERT_FALSE(def.m_Ranges.empty()) << band;
            for (const auto& [first, last] : def.m_Ranges) {
                EXPECT_LE(first, last) << band;
                if (!wider.count(band)) {
                    EXPECT_TRUE(CBandHelper::IsValidChannel(band, first) &&
                                CBandHelper::IsValidChannel(band, last))
                        << band << " " << first << "-" << last;
                }
            }
            for (const std::int32_t single : def.m_Channels) {
                EXPECT_TRUE(CBandHelper::IsValidChannel(band, single)) << band << " " << single;
            }
        }
    }
    for (const std::int32_t band : wider) {
        // ... yet each has a channel its definitions accept and IsValidChannel refuses.
        const CChannelDefinition& def = g.m_ULChannelDefinitions.at(band);
        const bool refusesOne = std::any_of(def.m_Ranges.begin(), def.m_Ranges.end(), [&](const auto& r) {
            return !CBandHelper::IsValidChannel(band, r.second);
        });
        EXPECT_TRUE(refusesOne) << band;
    }
}

TEST(BandHelperChannelTables, AllRangesRowsThatDifferFromTheDefinitions) {
    const CBandHelper& g = ChannelGroup();
    // WCDMA band 6 has band 5's all-ranges row, narrower definitions.
    EXPECT_EQ(g.m_ChannelRanges.at(105), g.m_ChannelRanges.at(104));
    EXPECT_EQ(g.m_ULChannelDefinitions.at(105).m_Ranges, (Ranges{{4162, 4188}}));
    // Downlink ranges first, then uplink (band I), the uplink first for n13.
    EXPECT_EQ(g.m_ChannelRanges.at(100), (Ranges{{10562, 10838}, {9612, 9888}}));
    EXPECT_EQ(g.m_ChannelRanges.at(1512), (Ranges{{155400, 157400}, {149200, 151200}}));
    // A band whose both definitions hold one range list keeps it once...
    EXPECT_EQ(g.m_ChannelRanges.at(1577), (Ranges{{620000, 653333}}));
    // ... and one whose downlink and uplink ranges are equal, twice.
    EXPECT_EQ(g.m_ChannelRanges.at(20028), (Ranges{{9660, 9769}, {9660, 9769}}));
    EXPECT_EQ(g.m_ChannelRanges.at(211), (Ranges{{1, 300}, {539, 871}, {1039, 1473}, {1792, 2016}}));
    EXPECT_EQ(g.m_ULChannelDefinitions.at(211).m_Ranges, (Ranges{{1, 400}, {539, 871}, {1536, 1715}}));
    EXPECT_EQ(g.m_ChannelRanges.at(403).back(), (std::pair<std::int32_t, std::int32_t>{1, 23}));
    EXPECT_EQ(g.m_DLChannelDefinitions.at(403).m_Ranges.back(),
              (std::pair<std::int32_t, std::int32_t>{3, 18}));
    // Single channels stay in their order.
    EXPECT_EQ(g.m_DLChannelDefinitions.at(101).m_Channels,
              (std::vector<std::int32_t>{412, 437, 462, 487, 512, 537, 562, 587, 612, 637, 662, 687}));
    EXPECT_EQ(g.m_ULChannelDefinitions.at(106).m_Channels.size(), 14u);
}

TEST(BandHelperChannelTables, SupplementaryBandsHaveOneDirectionOnly) {
    const CBandHelper& g = ChannelGroup();
    for (const std::int32_t sdl : {1528, 1574, 1575}) {  // n29, n75, n76
        EXPECT_EQ(g.m_ULChannelDefinitions.count(sdl), 0u) << sdl;
        EXPECT_EQ(g.m_DLChannelDefinitions.count(sdl), 1u) << sdl;
    }
    for (const std::int32_t sul :
         {1579, 1580, 1581, 1582, 1583, 1585, 1588, 1594}) {  // n80-n84, n86, n89, n95
        EXPECT_EQ(g.m_DLChannelDefinitions.count(sul), 0u) << sul;
        EXPECT_EQ(g.m_ULChannelDefinitions.count(sul), 1u) << sul;
    }
}

TEST(BandHelperLookups, IsValidChannelReadsTheAllRangesRow) {
    EXPECT_TRUE(CBandHelper::IsValidChannel(100, 9612));   // band I uplink, lower bound
    EXPECT_TRUE(CBandHelper::IsValidChannel(100, 10838));  // band I downlink, upper bound
    EXPECT_FALSE(CBandHelper::IsValidChannel(100, 9611));
    for (const std::int32_t channel : {INT_MIN, -1, 0, 1, 9612, 10838, INT_MAX}) {
        EXPECT_FALSE(CBandHelper::IsValidChannel(5, channel)) << channel;  // band type 5: no row
    }
    // GPS: every channel in the all-ranges row, no definitions.
    for (const std::int32_t channel : {0, 1, 1575, INT_MAX}) {
        EXPECT_TRUE(CBandHelper::IsValidChannel(700, channel)) << channel;
        EXPECT_FALSE(CBandHelper::IsValidULChannel(700, channel)) << channel;
        EXPECT_FALSE(CBandHelper::IsValidDLChannel(700, channel)) << channel;
    }
    EXPECT_FALSE(CBandHelper::IsValidChannel(700, -1));
}

TEST(BandHelperLookups, DefinitionsAcceptRangesAndSingleChannels) {
    // WCDMA band 2: single channels in the definitions, covering ranges in the
    // all-ranges row.
    EXPECT_TRUE(CBandHelper::IsValidDLChannel(101, 412));
    EXPECT_TRUE(CBandHelper::IsValidChannel(101, 412));
    EXPECT_FALSE(CBandHelper::IsValidDLChannel(101, 413));
    EXPECT_TRUE(CBandHelper::IsValidChannel(101, 413));
    EXPECT_TRUE(CBandHelper::IsValidULChannel(101, 12));
    EXPECT_FALSE(CBandHelper::IsValidULChannel(101, 412));  // a downlink single only
    // LTE band 29: equal downlink and uplink definitions, bounds included.
    for (const auto valid : {CBandHelper::IsValidDLChannel, CBandHelper::IsValidULChannel}) {
        EXPECT_TRUE(valid(20028, 9660));
        EXPECT_TRUE(valid(20028, 9769));
        EXPECT_FALSE(valid(20028, 9659));
        EXPECT_FALSE(valid(20028, 9770));
    }
    // n29 has no uplink definition, n80 no downlink one.
    for (const std::int32_t channel : {143400, 144000, 145600, 342000, 0}) {
        EXPECT_FALSE(CBandHelper::IsValidULChannel(1528, channel)) << channel;
        EXPECT_FALSE(CBandHelper::IsValidDLChannel(1579, channel)) << channel;
    }
    EXPECT_TRUE(CBandHelper::IsValidDLChannel(1528, 143400));
    EXPECT_TRUE(CBandHelper::IsValidULChannel(1579, 342000));
}

TEST(BandHelperLookups, NrUplinkChannelsMustLieOnTheRaster) {
    struct Case {
        std::int32_t bandType;
        std::int32_t channel;
        bool valid;
    };
    const Case cases[] = {
        {1500, 384000, true},       // n1, step 20 from 384000
        {1500, 384000 + 20, true},  //
        {1500, 384000 + 10, false}, {1500, 396000, true},     {1500, 396000 + 20, false},  // beyond the range
        {1540, 499200 + 3, true},                              // n41: steps 3 and 6, the smallest counts
        {1540, 499200 + 4, false},  {1547, 636667 + 1, true},  // n48: step 1
        {1577, 653333, true},                                  // n78: step 1
        {1533, 402000 + 20, true},                             // n34: RF mode 255, step 20
        {1533, 402000 + 30, false}, {1549, 286400, true},      // n50 shares n34's step through RF mode 255
        {1549, 286420, true},       {1549, 286410, false},    {1549, 303400, true},
        {1549, 303401, false},      {20000, 18001, true},  // LTE: no raster test
        {1756, 2054167, true},                             // NR FR2: no raster test either
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CBandHelper::IsValidULChannel(c.bandType, c.channel), c.valid)
            << c.bandType << " " << c.channel;
    }
    // n50 has definitions but no all-ranges row.
    EXPECT_FALSE(CBandHelper::IsValidChannel(1549, 286400));
    EXPECT_TRUE(CBandHelper::IsValidDLChannel(1549, 286410));
    // n94: the all-ranges row starts at 176000, the uplink definition at 176400.
    EXPECT_TRUE(CBandHelper::IsValidChannel(1593, 176000));
    EXPECT_FALSE(CBandHelper::IsValidULChannel(1593, 176000));
    EXPECT_TRUE(CBandHelper::IsValidULChannel(1593, 176400));
}

TEST(BandHelperLookups, GetULChannelRangeGivesTheFirstRangeOnly) {
    std::int32_t first = -7;
    std::int32_t last = -8;
    EXPECT_TRUE(CBandHelper::GetULChannelRange(101, &first, &last));
    EXPECT_EQ(first, 9262);  // the range, never a single channel
    EXPECT_EQ(last, 9538);
    EXPECT_TRUE(CBandHelper::GetULChannelRange(0, &first, &last));  // EGSM: the first of two ranges
    EXPECT_EQ(first, 0);
    EXPECT_EQ(last, 124);

    first = -7;
    last = -8;
    EXPECT_FALSE(CBandHelper::GetULChannelRange(5, &first, &last));
    EXPECT_FALSE(CBandHelper::GetULChannelRange(1528, &first, &last));  // n29: no uplink
    EXPECT_EQ(first, -7);
    EXPECT_EQ(last, -8);
    // A missing output is skipped, not written through.
    EXPECT_TRUE(CBandHelper::GetULChannelRange(1500, nullptr, &last));
    EXPECT_EQ(last, 396000);
}

TEST(BandHelperLookups, EveryLookupReadsItsOwnGroupWhateverAccessorRanLast) {
    CBandHelper::LoadRasterSteps();
    EXPECT_TRUE(CBandHelper::m_pInstance.load()->m_bRasterStepsLoaded);
    EXPECT_FALSE(CBandHelper::m_pInstance.load()->m_bChannelDefinitionsLoaded);
    EXPECT_TRUE(CBandHelper::IsValidChannel(100, 9612));
    CBandHelper::LoadBandwidthLists();
    EXPECT_TRUE(CBandHelper::IsValidULChannel(1500, 384020));
    EXPECT_TRUE(CBandHelper::m_pInstance.load()->m_bBandwidthListsLoaded);
    CBandHelper::LoadChannelDefinitions();
    EXPECT_EQ(Bandwidths(126, 0), (std::vector<std::int32_t>{0, 1, 2, 3, 5, 6}));
    // Each accessor leaves its own group's object behind, built once.
    const CBandHelper* channels = CBandHelper::m_pInstance.load();
    CBandHelper::LoadRasterSteps();
    const CBandHelper* raster = CBandHelper::m_pInstance.load();
    EXPECT_NE(channels, raster);
    CBandHelper::LoadChannelDefinitions();
    EXPECT_EQ(CBandHelper::m_pInstance.load(), channels);
}

// Run as its own process (as CTest runs every test), this is the groups' first
// use: threads that race to it all see the finished tables.
TEST(BandHelperLookups, FirstUseFromSeveralThreadsSeesWholeGroups) {
    std::vector<std::thread> threads;
    std::vector<int> failures(8, 0);
    for (std::size_t t = 0; t < failures.size(); ++t) {
        threads.emplace_back([&failures, t] {
            for (int i = 0; i < 200; ++i) {
                std::vector<std::int32_t> codes;
                failures[t] += !CBandHelper::IsValidULChannel(1540, 499203);
                failures[t] += CBandHelper::IsValidULChannel(1500, 384010);
                failures[t] += !CBandHelper::GetBandwidthList(145, 1, &codes) || codes.size() != 12;
                failures[t] += CBandHelper::RFModeFrequencyToChannel(126, 2110.0, false) != 422000;
                CBandHelper::LoadRasterSteps();
                CBandHelper::LoadChannelDefinitions();
            }
        });
    }
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(failures, std::vector<int>(8, 0));
}

TEST(BandHelperLookups, BandTypeToRFModeInvertsTheRFModeTable) {
    struct Case {
        std::int32_t bandType;
        std::int32_t rfMode;
    };
    const Case cases[] = {
        {101, 16},   {104, 22},   {105, 22},   {400, 30},   {401, 30},   {402, 30},   {403, 30},
        {20038, 74}, {0, 10},     {1500, 126}, {1577, 145}, {1756, 152}, {21037, 98}, {20510, 166},
        {1, 255},    {1533, 255}, {1549, 255}, {1758, 255}, {-1, 255},   {5, 255},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CBandHelper::BandTypeToRFMode(c.bandType), c.rfMode) << c.bandType;
    }
    // Every band type an RF mode reaches maps to an RF mode that gives it back.
    for (std::int32_t rfMode = -1; rfMode <= 300; ++rfMode) {
        const std::int32_t bandType = CBandHelper::RFModeToBandType(rfMode);
        if (bandType == -1) {
            continue;
        }
        EXPECT_EQ(CBandHelper::RFModeToBandType(CBandHelper::BandTypeToRFMode(bandType)), bandType) << rfMode;
    }
    // And only those, besides band type 105 and the Mobivis bands, which
    // borrow a neighbour's mode.
    const std::set<std::int32_t> borrowed = {105, 401, 402, 403};
    for (std::int32_t bandType = -5; bandType <= 22000; ++bandType) {
        const std::int32_t rfMode = CBandHelper::BandTypeToRFMode(bandType);
        if (rfMode != 255 && !borrowed.count(bandType)) {
            EXPECT_EQ(CBandHelper::RFModeToBandType(rfMode), bandType);
        }
    }
}

TEST(BandHelperLookups, BandwidthTextToTypeMatchesWholeMegahertzTextsExactly) {
    struct Case {
        const char* text;
        std::int32_t code;
    };
    const Case cases[] = {
        {"5", 0},    {"10", 1},   {"15", 2},   {"20", 3},    {"25", 4},    {"30", 5},     {"40", 6},
        {"50", 7},   {"60", 8},   {"70", 18},  {"80", 9},    {"90", 17},   {"100", 10},   {"200", 11},
        {"400", 12}, {"600", 13}, {"800", 14}, {"1200", 15}, {"1400", 16}, {"100.0", 19}, {"", 19},
        {" 5", 19},  {"5 ", 19},  {"+5", 19},  {"-5", 19},   {"05", 19},   {"35", 19},    {"5MHz", 19},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CBandHelper::BandwidthTextToType(c.text), c.code) << '"' << c.text << '"';
    }
    EXPECT_EQ(CBandHelper::BandwidthTextToType(std::string("10\0", 3)), 19);
}

TEST(BandHelperBandwidthLists, HoldTheRowCountsAndAscendingLists) {
    CBandHelper::LoadBandwidthLists();
    const CBandHelper& g = *CBandHelper::m_pInstance.load();
    EXPECT_EQ(g.m_BandwidthsSCS15.size(), 28u);
    EXPECT_EQ(g.m_BandwidthsSCS30.size(), 28u);
    EXPECT_EQ(g.m_BandwidthsSCS60.size(), 16u);
    EXPECT_TRUE(g.m_ChannelRanges.empty());
    for (const auto* map : {&g.m_BandwidthsSCS15, &g.m_BandwidthsSCS30, &g.m_BandwidthsSCS60}) {
        for (const auto& [rfMode, codes] : *map) {
            ASSERT_FALSE(codes.empty()) << rfMode;
            for (std::size_t i = 1; i < codes.size(); ++i) {
                EXPECT_LT(CodeMHz(codes[i - 1]), CodeMHz(codes[i])) << rfMode;
            }
        }
    }
    // Every band with a 60 kHz list has a 30 kHz one, and every 30 kHz width
    // is a 60 kHz width too.
    for (const auto& [rfMode, codes] : g.m_BandwidthsSCS60) {
        EXPECT_EQ(g.m_BandwidthsSCS30.at(rfMode), codes) << rfMode;
    }
}

TEST(BandHelperBandwidthLists, GetBandwidthListPicksTheSpacingsList) {
    struct Case {
        std::int32_t rfMode;
        std::int32_t scs;
        std::vector<std::int32_t> codes;  // empty: no row
    };
    const Case cases[] = {
        {126, 0, {0, 1, 2, 3, 5, 6}},                // n1, 15 kHz
        {126, 1, {1, 2, 3, 5, 6}},                   // 30 kHz
        {126, 2, {1, 2, 3, 5, 6}},                   // 60 kHz
        {135, 0, {1, 2, 3, 5, 6, 7}},                // n41: no 5 MHz
        {135, 1, {1, 2, 3, 5, 6, 7, 8, 9, 17, 10}},  // 90 MHz (17) between 80 and 100
        {145, 0, {1, 2, 3, 4, 5, 6, 7, 18}},         // n78: 70 MHz at 15 kHz
        {145, 1, {1, 2, 3, 4, 5, 6, 7, 8, 18, 9, 17, 10}},
        {255, 0, {0, 1, 2}},  // n34's row, shared through RF mode 255
        {255, 1, {1, 2}},
        {146, 0, {6, 7}},     // n79
        {129, 1, {1, 2, 3}},  // n5 has a 30 kHz list...
        {129, 2, {}},         // ... but no 60 kHz list
        {129, 4, {}},         // any other spacing reads the 60 kHz map
        {129, -1, {}},
        {150, 7, {1, 2, 3, 4, 5, 6, 7, 8, 9}},  // n40, 60 kHz map
        {152, 1, {}},                           // NR FR2: no rows
        {34, 0, {}},                            // an LTE RF mode
    };
    for (const Case& c : cases) {
        bool found = false;
        EXPECT_EQ(Bandwidths(c.rfMode, c.scs, &found), c.codes) << c.rfMode << " scs " << c.scs;
        EXPECT_EQ(found, !c.codes.empty()) << c.rfMode << " scs " << c.scs;
    }
    EXPECT_FALSE(CBandHelper::GetBandwidthList(126, 0, nullptr));
}

TEST(BandHelperRasterSteps, EveryNrFr1BandTypeReachesARasterRow) {
    const CBandHelper& g = RasterGroup();
    EXPECT_TRUE(g.m_bRasterStepsLoaded);
    EXPECT_EQ(g.m_RasterSteps.size(), 28u);
    for (std::int32_t bandType = 1500; bandType <= 1594; ++bandType) {
        EXPECT_EQ(g.m_RasterSteps.count(CBandHelper::BandTypeToRFMode(bandType)), 1u) << bandType;
    }
    for (const std::int32_t fr2 : {1756, 1757, 1759, 1760}) {  // NR FR2: own RF modes, no rows
        EXPECT_EQ(g.m_RasterSteps.count(CBandHelper::BandTypeToRFMode(fr2)), 0u) << fr2;
    }
    const auto smallest = [&](std::int32_t bandType) {
        const auto& steps = g.m_RasterSteps.at(CBandHelper::BandTypeToRFMode(bandType));
        return *std::min_element(steps.begin(), steps.end());
    };
    EXPECT_EQ(g.m_RasterSteps.at(135), (std::vector<std::uint16_t>{3, 6}));
    EXPECT_EQ(smallest(1540), 3);  // n41
    for (const std::int32_t step1 : {1547, 1576, 1577, 1578}) {
        EXPECT_EQ(smallest(step1), 1) << step1;
    }
    for (std::int32_t bandType = 1500; bandType <= 1594; ++bandType) {
        if (bandType != 1540 && bandType != 1547 && (bandType < 1576 || bandType > 1578)) {
            EXPECT_EQ(smallest(bandType), 20) << bandType;
        }
    }
}

}  // namespace
