// Point A and channel arithmetic on the band helper's channel tables.
//
// NR-ARFCN N of a frequency f (3GPP TS 38.104): N = 200 f below 3000 MHz,
// N = 600000 + (f - 3000) / 0.015 from 3000 MHz, rounded to the nearest.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "BRIX_Exception.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "freq_test_support.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;
using freq_test::LogCapture;
using freq_test::ThrownBy;

struct Placed {
    double dlFrequency = -1;
    double ulFrequency = -1;
    std::uint32_t dlChannel = 1;
    std::uint32_t ulChannel = 1;
    std::uint32_t ulPointA = 1;
    std::uint32_t dlPointA = 1;
};

Placed Place(LogCapture& log, KORA_NR_Band_TYPE band, double offset, bool pointA, CHANNEL_RANGE_ENUM range,
             std::uint32_t channel) {
    Placed p;
    FM::KORA_UTIL_NR_PtAChannel_to_Freq(log.get(), band, offset, pointA, range, channel, &p.dlFrequency,
                                        &p.ulFrequency, &p.dlChannel, &p.ulChannel, &p.ulPointA, &p.dlPointA);
    return p;
}

const double kOffsetN78 = 49.14;  // 100 MHz at 30 kHz
const double kOffsetN1 = 9.54;    // 20 MHz at 15 kHz

TEST(FreqChannels, PointAGivesTheCentre) {
    // n78 (TDD, separation 0): point A 620000 is 3300 MHz; the centre
    // 3349.14 MHz is channel 623276 on both links. Given as point A or by a
    // range (which always means point A), or as the centre itself.
    ASSERT_NEAR(FM::KORA_UTIL_NR_PtA_to_Center_Offset_MHz(nullptr, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, 0),
                kOffsetN78, 1e-12);
    const struct {
        bool pointA;
        CHANNEL_RANGE_ENUM range;
        std::uint32_t channel;
    } n78[] = {
        {true, CHANNEL_RANGE_NONE, 620000},       {true, CHANNEL_RANGE_UNDEFINED, 620000},
        {false, CHANNEL_RANGE_LOW, 620000},       {false, CHANNEL_RANGE_MID, 620000},
        {false, CHANNEL_RANGE_HIGH, 620000},      {false, CHANNEL_RANGE_NONE, 623276},  // the centre
        {false, CHANNEL_RANGE_UNDEFINED, 623276},
    };
    for (const auto& c : n78) {
        LogCapture log;
        const Placed p = Place(log, KORA_NR_BAND_N78, kOffsetN78, c.pointA, c.range, c.channel);
        EXPECT_NEAR(p.dlFrequency, 3349.14, 1e-9);
        EXPECT_NEAR(p.ulFrequency, 3349.14, 1e-9);
        EXPECT_EQ(p.dlChannel, 623276u);
        EXPECT_EQ(p.ulChannel, 623276u);
        EXPECT_EQ(p.dlPointA, 620000u);
        EXPECT_EQ(p.ulPointA, 620000u);
        EXPECT_TRUE(log.Lines().empty());
    }

    // n1 (FDD, uplink 38000 channels below the downlink): the centre 424000
    // (2120 MHz) has its uplink 386000 (1930 MHz) and point A 2110.46 MHz.
    LogCapture log;
    const Placed p = Place(log, KORA_NR_BAND_N1, kOffsetN1, false, CHANNEL_RANGE_NONE, 424000);
    EXPECT_NEAR(p.dlFrequency, 2120.0, 1e-9);
    EXPECT_NEAR(p.ulFrequency, 1930.0, 1e-9);
    EXPECT_EQ(p.dlChannel, 424000u);
    EXPECT_EQ(p.ulChannel, 386000u);
    EXPECT_EQ(p.dlPointA, 422092u);
    EXPECT_EQ(p.ulPointA, 384092u);
    EXPECT_TRUE(log.Lines().empty());
}

TEST(FreqChannels, InvalidChannelsAreLoggedNotThrown) {
    // Channel 0 is no n78 channel: both errors logged, every output written.
    LogCapture log;
    Placed p = Place(log, KORA_NR_BAND_N78, kOffsetN78, true, CHANNEL_RANGE_NONE, 0);
    EXPECT_EQ(log.Errors(),
              (std::vector<std::string>{
                  "********** Error: The input Channel [0] is not a valid channel for NR band [78].",
                  "********** Error: The requested Point A EARFCN Channel [0] is not a valid channel for NR "
                  "band [78]."}));
    EXPECT_EQ(log.ErrorCodes(), (std::vector<int>{0, 0}));
    EXPECT_NEAR(p.dlFrequency, kOffsetN78, 1e-9) << "0 + the offset";
    EXPECT_EQ(p.ulFrequency, 0.0);
    EXPECT_EQ(p.dlChannel, 4294967295u) << "-1: the frequency has no channel";
    EXPECT_EQ(p.ulChannel, 4294967295u);
    EXPECT_EQ(p.dlPointA, 0u);
    EXPECT_EQ(p.ulPointA, 0u);

    // A centre off the band.
    LogCapture centre;
    p = Place(centre, KORA_NR_BAND_N78, kOffsetN78, false, CHANNEL_RANGE_NONE, 700000);
    EXPECT_EQ(centre.Errors(),
              (std::vector<std::string>{
                  "********** Error: The input Channel [700000] is not a valid channel for NR band [78].",
                  "********** Error: The requested Center EARFCN Channel [700000] is not a valid channel for "
                  "NR band "
                  "[78]."}));
    EXPECT_EQ(p.dlFrequency, 0.0);
    EXPECT_EQ(p.ulFrequency, 0.0);
    EXPECT_EQ(p.dlChannel, 700000u);

    // Without a logger nothing is reported and the outputs are the same.
    Placed quiet;
    FM::KORA_UTIL_NR_PtAChannel_to_Freq(nullptr, KORA_NR_BAND_N78, kOffsetN78, true, CHANNEL_RANGE_NONE, 0,
                                        &quiet.dlFrequency, &quiet.ulFrequency, &quiet.dlChannel,
                                        &quiet.ulChannel, &quiet.ulPointA, &quiet.dlPointA);
    EXPECT_EQ(quiet.dlChannel, 4294967295u);
}

TEST(FreqChannels, BandsWithoutCodesThrowBeforeAnyOutput) {
    LogCapture log;
    // n50: no band type; n34: a band type but no RF mode.
    Placed p;
    auto thrown = ThrownBy([&] { p = Place(log, KORA_NR_BAND_N50, 0.0, true, CHANNEL_RANGE_NONE, 286400); });
    ASSERT_TRUE(thrown);
    EXPECT_NE(thrown->text.find("Unknown NR Band 50"), std::string::npos);
    thrown = ThrownBy([&] { p = Place(log, KORA_NR_BAND_N34, 0.0, true, CHANNEL_RANGE_NONE, 402000); });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->text, "********** Error: The requested Band [34] is not a valid band for NR.");
    EXPECT_EQ(p.dlChannel, 1u);
}

TEST(FreqChannels, ChannelOfARange) {
    const struct {
        KORA_NR_Band_TYPE band;
        CHANNEL_RANGE_ENUM range;
        NR5G_Bandwidth bandwidth;
        NR5G_SCS spacing;
        std::uint32_t pointA;
    } cases[] = {
        // n78 (3300 to 3800 MHz) at 30 kHz: the 30 kHz raster is the even
        // channels. LOW: 3350 MHz up to 623334 (3350.01 MHz); point A 49.14 MHz
        // below it is 620058.
        {KORA_NR_BAND_N78, CHANNEL_RANGE_LOW, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, 620058},
        // MID: 3550 MHz to the nearest, 636666 (3549.99); point A 633390.
        {KORA_NR_BAND_N78, CHANNEL_RANGE_MID, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, 633390},
        // HIGH: 3750 MHz is 650000, on the raster; point A 3700.86 MHz is 646724.
        {KORA_NR_BAND_N78, CHANNEL_RANGE_HIGH, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, 646724},
        // n41 at 30 kHz (multiples of 6): the LOW centre 2546 MHz (509200)
        // moves up to 509202 (2546.01); point A 2496.87 MHz is 499374.
        {KORA_NR_BAND_N41, CHANNEL_RANGE_LOW, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, 499374},
        // n1 (FDD): the uplink placement plus the separation 38000. LOW: centre
        // 1930 MHz, point A 1920.46 MHz = 384092 uplink, 422092 downlink.
        {KORA_NR_BAND_N1, CHANNEL_RANGE_LOW, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, 422092},
        {KORA_NR_BAND_N1, CHANNEL_RANGE_MID, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, 426092},
        {KORA_NR_BAND_N1, CHANNEL_RANGE_HIGH, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, 430092},
    };
    for (const auto& c : cases) {
        std::uint32_t channel = 0;
        FM::KORA_UTIL_NR_ChannelRange_to_Channel(c.band, c.range, c.bandwidth, c.spacing,
                                                 KORA_NR_SUB_BAND_FULL, true, 0, 0, &channel);
        EXPECT_EQ(channel, c.pointA) << "n" << c.band << " range " << c.range;
    }

    // The placed point A gives back the centre of the range.
    LogCapture log;
    std::uint32_t channel = 0;
    FM::KORA_UTIL_NR_ChannelRange_to_Channel(KORA_NR_BAND_N78, CHANNEL_RANGE_LOW, NR5G_BW_100MHZ,
                                             NR5G_SCS_30KHZ, KORA_NR_SUB_BAND_FULL, false, 0, 0, &channel);
    const Placed p = Place(log, KORA_NR_BAND_N78, kOffsetN78, false, CHANNEL_RANGE_LOW, channel);
    EXPECT_NEAR(p.dlFrequency, 3350.01, 1e-9);
    EXPECT_TRUE(log.Lines().empty());

    // Ranges 3 and 4: the channel was given as a number; nothing is written.
    for (CHANNEL_RANGE_ENUM range : {CHANNEL_RANGE_UNDEFINED, CHANNEL_RANGE_NONE}) {
        std::uint32_t untouched = 12345;
        FM::KORA_UTIL_NR_ChannelRange_to_Channel(KORA_NR_BAND_N78, range, NR5G_BW_100MHZ, NR5G_SCS_30KHZ,
                                                 KORA_NR_SUB_BAND_FULL, false, 0, 0, &untouched);
        EXPECT_EQ(untouched, 12345u);
    }
}

// LOW, MID and HIGH against the 3GPP test channels (TS 38.508-1 clause
// 4.3.1 and its determination rule: the downlink centre is ceil((F_low +
// CBW/2) / raster) x raster for LOW, the middle of the band rounded to the
// raster for MID and floor((F_high - CBW/2) / raster) x raster for HIGH; the
// uplink is the same carrier less the duplex spacing), with the band edges of
// TS 38.101-1 Table 5.2-1 and its channel raster per band and spacing (Table
// 5.4.2.3-1: 100 kHz; 15 kHz for a 15 kHz carrier and 30 kHz otherwise in
// n41, n48 and n77 to n79). The n1 and n48 rows are those of TS 38.508-1's
// own tables; the others its rule worked by hand.
TEST(FreqChannels, LowMidHighAreThe3gppTestChannels) {
    struct Case {
        KORA_NR_Band_TYPE band;
        NR5G_Bandwidth bandwidth;
        NR5G_SCS spacing;
        CHANNEL_RANGE_ENUM range;
        std::uint32_t dlCentre;
        std::uint32_t ulCentre;  // TDD: the same channel
    };
    const Case cases[] = {
        // n1: 2110 to 2170 MHz down, 1920 to 1980 MHz up.
        {KORA_NR_BAND_N1, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW, 422500, 384500},
        {KORA_NR_BAND_N1, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_MID, 428000, 390000},
        {KORA_NR_BAND_N1, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH, 433500, 395500},
        {KORA_NR_BAND_N1, NR5G_BW_10MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW, 423000, 385000},
        {KORA_NR_BAND_N1, NR5G_BW_10MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH, 433000, 395000},
        // n3: 1805 to 1880 MHz down; 1815.0, 1842.5 and 1870.0 MHz.
        {KORA_NR_BAND_N3, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW, 363000, 344000},
        {KORA_NR_BAND_N3, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_MID, 368500, 349500},
        {KORA_NR_BAND_N3, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH, 374000, 355000},
        // n5: 869 to 894 MHz down; 874.0, 881.5 and 889.0 MHz.
        {KORA_NR_BAND_N5, NR5G_BW_10MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW, 174800, 165800},
        {KORA_NR_BAND_N5, NR5G_BW_10MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_MID, 176300, 167300},
        {KORA_NR_BAND_N5, NR5G_BW_10MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH, 177800, 168800},
        // n8: 925 to 960 MHz down; 927.5, 942.5 and 957.5 MHz.
        {KORA_NR_BAND_N8, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW, 185500, 176500},
        {KORA_NR_BAND_N8, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_MID, 188500, 179500},
        {KORA_NR_BAND_N8, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH, 191500, 182500},
        // n28: 758 to 803 MHz down; 765.5, 780.5 and 795.5 MHz at 15 MHz.
        {KORA_NR_BAND_N28, NR5G_BW_15MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW, 153100, 142100},
        {KORA_NR_BAND_N28, NR5G_BW_15MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_MID, 156100, 145100},
        {KORA_NR_BAND_N28, NR5G_BW_15MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH, 159100, 148100},
        {KORA_NR_BAND_N28, NR5G_BW_20MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_HIGH, 158600, 147600},
        // n41: 2496 to 2690 MHz; 2546.01, 2592.99 and 2640.00 MHz at 30 kHz,
        // 2506.005, 2593.005 and 2679.99 MHz at 15 kHz.
        {KORA_NR_BAND_N41, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_LOW, 509202, 509202},
        {KORA_NR_BAND_N41, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_MID, 518598, 518598},
        {KORA_NR_BAND_N41, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_HIGH, 528000, 528000},
        {KORA_NR_BAND_N41, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW, 501201, 501201},
        {KORA_NR_BAND_N41, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_MID, 518601, 518601},
        {KORA_NR_BAND_N41, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH, 535998, 535998},
        // n48: 3550 to 3700 MHz; 3552.51, 3625.005 and 3697.5 MHz.
        {static_cast<KORA_NR_Band_TYPE>(48), NR5G_BW_5MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW, 636834, 636834},
        {static_cast<KORA_NR_Band_TYPE>(48), NR5G_BW_5MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_MID, 641667, 641667},
        {static_cast<KORA_NR_Band_TYPE>(48), NR5G_BW_5MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH, 646500,
         646500},
        // n77: 3300 to 4200 MHz; 3350.01, 3750.00 and 4149.99 MHz.
        {KORA_NR_BAND_N77, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_LOW, 623334, 623334},
        {KORA_NR_BAND_N77, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_MID, 650000, 650000},
        {KORA_NR_BAND_N77, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_HIGH, 676666, 676666},
        // n78: 3300 to 3800 MHz; 3350.01, 3549.99 and 3750.00 MHz at 100 MHz,
        // 3325.02 and 3774.99 MHz at 50 MHz and 60 kHz, 3310.005, 3550.005
        // and 3789.99 MHz at 20 MHz and 15 kHz.
        {KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_LOW, 623334, 623334},
        {KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_MID, 636666, 636666},
        {KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_HIGH, 650000, 650000},
        {KORA_NR_BAND_N78, NR5G_BW_50MHZ, NR5G_SCS_60KHZ, CHANNEL_RANGE_LOW, 621668, 621668},
        {KORA_NR_BAND_N78, NR5G_BW_50MHZ, NR5G_SCS_60KHZ, CHANNEL_RANGE_HIGH, 651666, 651666},
        {KORA_NR_BAND_N78, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW, 620667, 620667},
        {KORA_NR_BAND_N78, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_MID, 636667, 636667},
        {KORA_NR_BAND_N78, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH, 652666, 652666},
        // n79: 4400 to 5000 MHz; 4440.00, 4700.01 and 4959.99 MHz at 80 MHz,
        // 4420.005, 4699.995 and 4980.00 MHz at 40 MHz and 15 kHz.
        {KORA_NR_BAND_N79, NR5G_BW_80MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_LOW, 696000, 696000},
        {KORA_NR_BAND_N79, NR5G_BW_80MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_MID, 713334, 713334},
        {KORA_NR_BAND_N79, NR5G_BW_80MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_HIGH, 730666, 730666},
        {KORA_NR_BAND_N79, NR5G_BW_40MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW, 694667, 694667},
        {KORA_NR_BAND_N79, NR5G_BW_40MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_MID, 713333, 713333},
        {KORA_NR_BAND_N79, NR5G_BW_40MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH, 732000, 732000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "n" << c.band << " " << c.bandwidth << " kHz SCS " << c.spacing
                                        << " range " << c.range);
        std::uint32_t pointA = 0;
        FM::KORA_UTIL_NR_ChannelRange_to_Channel(c.band, c.range, c.bandwidth, c.spacing,
                                                 KORA_NR_SUB_BAND_FULL, false, 0, 0, &pointA);
        LogCapture log;
        const double offset = FM::KORA_UTIL_NR_PtA_to_Center_Offset_MHz(log.get(), c.bandwidth, c.spacing, 0);
        const Placed p = Place(log, c.band, offset, false, c.range, pointA);
        EXPECT_EQ(p.dlChannel, c.dlCentre);
        EXPECT_EQ(p.ulChannel, c.ulCentre);
        EXPECT_TRUE(log.Lines().empty());
    }
}

// LOW, MID and HIGH of every band, bandwidth and spacing the frequency manager
// allows, against the test-channel rule worked here from the operating bands:
//   LOW  = ceil((F_low + CBW/2) / raster) x raster
//   MID  = round((F_low + F_high) / 2 / raster) x raster
//   HIGH = floor((F_high - CBW/2) / raster) x raster
// on the downlink, the uplink being the same carrier less the duplex spacing
// (TDD: the same channel). The combinations tried are those the manager's own
// bandwidth check lets through; the expected channels come only from the band
// facts typed below.
//
// Asymmetric FDD bands (n66: 70 MHz up, 90 MHz down; n70: 15 up, 25 down):
// the carrier pair must fit in both links at the fixed duplex spacing, so the
// range is the downlink band cut to the uplink band moved by the spacing (the
// narrower side): n66 2110 to 2180 MHz down, n70 1995 to 2010 MHz down.
//
// Bands with a single link (downlink-only n75, n76; uplink-only n80 to n84,
// n86) and the others without a handset RF mode (n34, n39, n51, n70) or
// without a band type (n50, n74) have no bandwidth list: the manager refuses
// them for every range, naming the band, and leaves the channel untouched.
// For them LOW/MID/HIGH would be the carrier within the one range they have;
// the manager places none.
TEST(FreqChannels, LowMidHighOfEveryBandFollowTheTestChannelRule) {
    enum class Duplex { Fdd, Tdd, None };
    struct Band {
        KORA_NR_Band_TYPE band;
        Duplex duplex;
        std::int64_t ulLowMHz, ulHighMHz, dlLowMHz, dlHighMHz;  // TDD: the one range in dl
        std::int64_t duplexMHz;                                 // downlink minus uplink
        bool fineRaster;  // 15 kHz raster for 15 kHz carriers, 30 kHz for wider; else 100 kHz
    };
    const Band bands[] = {
        {KORA_NR_BAND_N1, Duplex::Fdd, 1920, 1980, 2110, 2170, 190, false},
        {KORA_NR_BAND_N2, Duplex::Fdd, 1850, 1910, 1930, 1990, 80, false},
        {KORA_NR_BAND_N3, Duplex::Fdd, 1710, 1785, 1805, 1880, 95, false},
        {KORA_NR_BAND_N5, Duplex::Fdd, 824, 849, 869, 894, 45, false},
        {KORA_NR_BAND_N7, Duplex::Fdd, 2500, 2570, 2620, 2690, 120, false},
        {KORA_NR_BAND_N8, Duplex::Fdd, 880, 915, 925, 960, 45, false},
        {KORA_NR_BAND_N12, Duplex::Fdd, 699, 716, 729, 746, 30, false},
        {KORA_NR_BAND_N20, Duplex::Fdd, 832, 862, 791, 821, -41, false},
        {KORA_NR_BAND_N25, Duplex::Fdd, 1850, 1915, 1930, 1995, 80, false},
        {KORA_NR_BAND_N28, Duplex::Fdd, 703, 748, 758, 803, 55, false},
        {KORA_NR_BAND_N34, Duplex::Tdd, 0, 0, 2010, 2025, 0, false},
        {KORA_NR_BAND_N38, Duplex::Tdd, 0, 0, 2570, 2620, 0, false},
        {KORA_NR_BAND_N39, Duplex::Tdd, 0, 0, 1880, 1920, 0, false},
        {KORA_NR_BAND_N40, Duplex::Tdd, 0, 0, 2300, 2400, 0, false},
        {KORA_NR_BAND_N41, Duplex::Tdd, 0, 0, 2496, 2690, 0, true},
        {KORA_NR_BAND_N48, Duplex::Tdd, 0, 0, 3550, 3700, 0, true},
        {KORA_NR_BAND_N50, Duplex::Tdd, 0, 0, 1432, 1517, 0, false},
        {KORA_NR_BAND_N51, Duplex::Tdd, 0, 0, 1427, 1432, 0, false},
        {KORA_NR_BAND_N66, Duplex::Fdd, 1710, 1780, 2110, 2200, 400, false},
        {KORA_NR_BAND_N70, Duplex::Fdd, 1695, 1710, 1995, 2020, 300, false},
        {KORA_NR_BAND_N71, Duplex::Fdd, 663, 698, 617, 652, -46, false},
        {KORA_NR_BAND_N74, Duplex::Fdd, 1427, 1470, 1475, 1518, 48, false},
        {KORA_NR_BAND_N75, Duplex::None, 0, 0, 1432, 1517, 0, false},
        {KORA_NR_BAND_N76, Duplex::None, 0, 0, 1427, 1432, 0, false},
        {KORA_NR_BAND_N77, Duplex::Tdd, 0, 0, 3300, 4200, 0, true},
        {KORA_NR_BAND_N78, Duplex::Tdd, 0, 0, 3300, 3800, 0, true},
        {KORA_NR_BAND_N79, Duplex::Tdd, 0, 0, 4400, 5000, 0, true},
        {KORA_NR_BAND_N80, Duplex::None, 1710, 1785, 0, 0, 0, false},
        {KORA_NR_BAND_N81, Duplex::None, 880, 915, 0, 0, 0, false},
        {KORA_NR_BAND_N82, Duplex::None, 832, 862, 0, 0, 0, false},
        {KORA_NR_BAND_N83, Duplex::None, 703, 748, 0, 0, 0, false},
        {KORA_NR_BAND_N84, Duplex::None, 1920, 1980, 0, 0, 0, false},
        {KORA_NR_BAND_N86, Duplex::None, 1710, 1780, 0, 0, 0, false},
    };
    const NR5G_Bandwidth bandwidths[] = {
        NR5G_BW_5MHZ,  NR5G_BW_10MHZ, NR5G_BW_15MHZ, NR5G_BW_20MHZ, NR5G_BW_25MHZ, NR5G_BW_30MHZ,
        NR5G_BW_40MHZ, NR5G_BW_50MHZ, NR5G_BW_60MHZ, NR5G_BW_80MHZ, NR5G_BW_90MHZ, NR5G_BW_100MHZ,
    };
    const struct {
        NR5G_SCS spacing;
        std::int64_t kHz;
    } spacings[] = {{NR5G_SCS_15KHZ, 15}, {NR5G_SCS_30KHZ, 30}, {NR5G_SCS_60KHZ, 60}};
    const CHANNEL_RANGE_ENUM ranges[] = {CHANNEL_RANGE_LOW, CHANNEL_RANGE_MID, CHANNEL_RANGE_HIGH};

    // NR-ARFCN arithmetic in whole Hz: F = 5 kHz x N below 3 GHz, and
    // F = 3000 MHz + 15 kHz x (N - 600000) up to 24.25 GHz. A frequency is kept
    // as the fraction num / den of NR-ARFCN units.
    struct Arfcn {
        std::int64_t num;
        std::int64_t den;
    };
    const auto arfcnOf = [](std::int64_t hz) {
        return hz < 3'000'000'000 ? Arfcn{hz, 5'000} : Arfcn{hz - 3'000'000'000 + 600'000LL * 15'000, 15'000};
    };
    const auto floorDiv = [](std::int64_t a, std::int64_t b) {
        return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
    };
    enum class Snap { Up, Nearest, Down };
    const auto onRaster = [&](std::int64_t hz, std::int64_t rasterHz, Snap snap) {
        const Arfcn a = arfcnOf(hz);
        const std::int64_t step = rasterHz / a.den;  // channels: 20, 3 or 6 below 3 GHz, 1 or 2 above
        const std::int64_t d = a.den * step;
        std::int64_t k = 0;
        switch (snap) {
            case Snap::Up:
                k = -floorDiv(-a.num, d);
                break;
            case Snap::Down:
                k = floorDiv(a.num, d);
                break;
            case Snap::Nearest:
                k = floorDiv(2 * a.num + d, 2 * d);
                break;
        }
        return static_cast<std::uint32_t>(k * step);
    };
    constexpr std::int64_t kMHz = 1'000'000;
    // The bands of the comment above that the manager places none of.
    const std::set<int> refused = {34, 39, 50, 51, 70, 74, 75, 76, 80, 81, 82, 83, 84, 86};

    for (const Band& b : bands) {
        int placed = 0;
        for (const auto& s : spacings) {
            for (const NR5G_Bandwidth bandwidth : bandwidths) {
                const bool allowed = !ThrownBy([&] {
                    FM::KORA_UTIL_NR_is_Valid_Bandwidth(b.band, bandwidth, s.spacing);
                }) && !ThrownBy([&] {
                    FM::KORA_UTIL_NR_FR1_GetMaxRBNumber(bandwidth, NR5G_UL_WAVEFORM_CP_OFDM, s.spacing);
                });
                for (const CHANNEL_RANGE_ENUM range : ranges) {
                    SCOPED_TRACE(testing::Message() << "n" << b.band << " " << bandwidth / 1000 << " MHz SCS "
                                                    << s.kHz << " kHz range " << range);
                    if (!allowed) {
                        continue;
                    }
                    ASSERT_NE(b.duplex, Duplex::None) << "a single-link band has a bandwidth list";
                    std::int64_t lowHz = b.dlLowMHz * kMHz;
                    std::int64_t highHz = b.dlHighMHz * kMHz;
                    if (b.duplex == Duplex::Fdd) {
                        lowHz = std::max(lowHz, (b.ulLowMHz + b.duplexMHz) * kMHz);
                        highHz = std::min(highHz, (b.ulHighMHz + b.duplexMHz) * kMHz);
                    }
                    const std::int64_t rasterHz = !b.fineRaster ? 100'000 : s.kHz == 15 ? 15'000 : 30'000;
                    const std::int64_t halfHz = static_cast<std::int64_t>(bandwidth) * 500;  // kHz / 2
                    std::uint32_t dl = 0;
                    switch (range) {
                        case CHANNEL_RANGE_LOW:
                            dl = onRaster(lowHz + halfHz, rasterHz, Snap::Up);
                            break;
                        case CHANNEL_RANGE_MID:
                            dl = onRaster((lowHz + highHz) / 2, rasterHz, Snap::Nearest);
                            break;
                        default:
                            dl = onRaster(highHz - halfHz, rasterHz, Snap::Down);
                            break;
                    }
                    const std::uint32_t ul =
                        dl -
                        static_cast<std::uint32_t>(b.duplexMHz * kMHz / 5'000);  // FDD bands lie below 3 GHz

                    std::uint32_t pointA = 0;
                    const auto thrown = ThrownBy([&] {
                        FM::KORA_UTIL_NR_ChannelRange_to_Channel(b.band, range, bandwidth, s.spacing,
                                                                 KORA_NR_SUB_BAND_FULL, false, 0, 0, &pointA);
                    });
                    ASSERT_FALSE(thrown) << thrown->text;
                    LogCapture log;
                    const double offset =
                        FM::KORA_UTIL_NR_PtA_to_Center_Offset_MHz(log.get(), bandwidth, s.spacing, 0);
                    const Placed p = Place(log, b.band, offset, false, range, pointA);
                    ++placed;
                    EXPECT_EQ(p.dlChannel, dl);
                    EXPECT_EQ(p.ulChannel, ul);
                    EXPECT_TRUE(log.Lines().empty());
                }
            }
        }
        // Refused bands: no bandwidth at any spacing, and a clear refusal.
        bool any = false;
        for (const auto& s : spacings) {
            for (const NR5G_Bandwidth bandwidth : bandwidths) {
                any = any ||
                      !ThrownBy([&] { FM::KORA_UTIL_NR_is_Valid_Bandwidth(b.band, bandwidth, s.spacing); });
            }
        }
        // Which bands are placed is the table's to say, not the manager's.
        EXPECT_EQ(!any, refused.count(static_cast<int>(b.band)) == 1) << "n" << b.band;
        EXPECT_EQ(placed == 0, !any) << "n" << b.band;
        if (!any) {
            SCOPED_TRACE(testing::Message() << "n" << b.band << " refused");
            std::uint32_t channel = 777;
            const auto thrown = ThrownBy([&] {
                FM::KORA_UTIL_NR_ChannelRange_to_Channel(b.band, CHANNEL_RANGE_MID, NR5G_BW_10MHZ,
                                                         NR5G_SCS_15KHZ, KORA_NR_SUB_BAND_FULL, false, 0, 0,
                                                         &channel);
            });
            ASSERT_TRUE(thrown);
            EXPECT_NE(thrown->text.find(std::to_string(static_cast<int>(b.band))), std::string::npos)
                << thrown->text;
            EXPECT_EQ(channel, 777u);
        }
    }
}

TEST(FreqChannels, ChannelOfASubBand) {
    // n1 uplink sub-band 384000 to 392000 (1920 to 1960 MHz), 20 MHz at 15 kHz.
    const struct {
        CHANNEL_RANGE_ENUM range;
        KORA_NR_SUB_BAND_IDENTIFIER subBand;
        bool useSubBand;
        std::uint32_t pointA;
    } cases[] = {
        {CHANNEL_RANGE_LOW, KORA_NR_SUB_BAND_A, true, 422092},    // centre 1930 MHz
        {CHANNEL_RANGE_MID, KORA_NR_SUB_BAND_B, true, 424092},    // centre 1940 MHz
        {CHANNEL_RANGE_HIGH, KORA_NR_SUB_BAND_A, true, 426092},   // centre 1950 MHz
        {CHANNEL_RANGE_HIGH, KORA_NR_SUB_BAND_A, false, 430092},  // the flag off: the whole band
        {CHANNEL_RANGE_HIGH, KORA_NR_SUB_BAND_FULL, true, 430092},
    };
    for (const auto& c : cases) {
        std::uint32_t channel = 0;
        FM::KORA_UTIL_NR_ChannelRange_to_Channel(KORA_NR_BAND_N1, c.range, NR5G_BW_20MHZ, NR5G_SCS_15KHZ,
                                                 c.subBand, c.useSubBand, 392000, 384000, &channel);
        EXPECT_EQ(channel, c.pointA) << "range " << c.range << " sub-band " << c.subBand;
    }

    // Channels 10 MHz apart cannot hold 20 MHz: lower channel first in the text.
    std::uint32_t channel = 777;
    const auto thrown = ThrownBy([&] {
        FM::KORA_UTIL_NR_ChannelRange_to_Channel(KORA_NR_BAND_N1, CHANNEL_RANGE_LOW, NR5G_BW_20MHZ,
                                                 NR5G_SCS_15KHZ, KORA_NR_SUB_BAND_A, true, 386000, 384000,
                                                 &channel);
    });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->text,
              "********** Error: The requested Range [384000,386000] is not a valid option for the requested "
              "Bandwidth[20].");
    EXPECT_EQ(thrown->code, 0);
    EXPECT_EQ(channel, 777u);
}

TEST(FreqChannels, ChannelOfARangeRefusals) {
    std::uint32_t channel = 777;
    const struct {
        KORA_NR_Band_TYPE band;
        NR5G_Bandwidth bandwidth;
        NR5G_SCS spacing;
        std::string text;
    } cases[] = {
        {KORA_NR_BAND_N78, NR5G_BW_60MHZ, NR5G_SCS_15KHZ, "Unmatched SCS(0) and bandwidth type (60000)"},
        {KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_15KHZ, "Unmatched SCS(0) and bandwidth type (100000)"},
        {KORA_NR_BAND_N50, NR5G_BW_20MHZ, NR5G_SCS_30KHZ,
         "\n\n********** Error: Unknown NR Band 50: Function,Line: "
         "KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum,1275\n"},
        {KORA_NR_BAND_N34, NR5G_BW_20MHZ, NR5G_SCS_30KHZ,
         "********** Error: The requested Band [34] is not a valid band for NR."},
        {KORA_NR_BAND_N78, NR5G_BW_5MHZ, NR5G_SCS_30KHZ,
         "********** Error: The requested BW [5.0] is not a valid type for the requested band[n78] and "
         "SCS[30.0]."},
    };
    for (const auto& c : cases) {
        const auto thrown = ThrownBy([&] {
            FM::KORA_UTIL_NR_ChannelRange_to_Channel(c.band, CHANNEL_RANGE_LOW, c.bandwidth, c.spacing,
                                                     KORA_NR_SUB_BAND_FULL, false, 0, 0, &channel);
        });
        ASSERT_TRUE(thrown) << c.text;
        EXPECT_EQ(thrown->text, c.text);
        EXPECT_EQ(thrown->code, 0);
    }
    // A range the band helper does not place is its exception.
    EXPECT_THROW(FM::KORA_UTIL_NR_ChannelRange_to_Channel(
                     KORA_NR_BAND_N78, static_cast<CHANNEL_RANGE_ENUM>(7), NR5G_BW_100MHZ, NR5G_SCS_30KHZ,
                     KORA_NR_SUB_BAND_FULL, false, 0, 0, &channel),
                 CBRIX_Exception);
    EXPECT_EQ(channel, 777u);
}

TEST(FreqChannels, AllowedBandwidths) {
    const struct {
        KORA_NR_Band_TYPE band;
        NR5G_Bandwidth bandwidth;
        NR5G_SCS spacing;
        bool allowed;
    } cases[] = {
        {KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, true},
        {KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_60KHZ, true},
        {KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_15KHZ, false},
        {KORA_NR_BAND_N78, NR5G_BW_50MHZ, NR5G_SCS_15KHZ, true},
        {KORA_NR_BAND_N78, NR5G_BW_5MHZ, NR5G_SCS_30KHZ, false},
        {KORA_NR_BAND_N41, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, false},  // n41 has no 5 MHz
        {KORA_NR_BAND_N41, NR5G_BW_90MHZ, NR5G_SCS_30KHZ, true},  // code 17
        {KORA_NR_BAND_N5, NR5G_BW_10MHZ, NR5G_SCS_60KHZ, false},  // no 60 kHz list
        {KORA_NR_BAND_N1, NR5G_BW_40MHZ, NR5G_SCS_60KHZ, true},
        {KORA_NR_BAND_N1, NR5G_BW_50MHZ, NR5G_SCS_15KHZ, false},
        // Spacings above 60 kHz read the 60 kHz list.
        {KORA_NR_BAND_N78, NR5G_BW_10MHZ, NR5G_SCS_120KHZ, true},
        {KORA_NR_BAND_N5, NR5G_BW_10MHZ, NR5G_SCS_240KHZ, false},
        // An unknown bandwidth is 0 MHz; the 70 MHz code of n78's 15 kHz list
        // also converts to 0, yet matches nothing.
        {KORA_NR_BAND_N78, static_cast<NR5G_Bandwidth>(70000), NR5G_SCS_15KHZ, false},
        {KORA_NR_BAND_N78, static_cast<NR5G_Bandwidth>(12345), NR5G_SCS_30KHZ, false},
    };
    for (const auto& c : cases) {
        const auto thrown =
            ThrownBy([&] { FM::KORA_UTIL_NR_is_Valid_Bandwidth(c.band, c.bandwidth, c.spacing); });
        EXPECT_EQ(!thrown, c.allowed) << "n" << c.band << " " << c.bandwidth << " scs " << c.spacing;
    }
    auto thrown = ThrownBy(
        [] { FM::KORA_UTIL_NR_is_Valid_Bandwidth(KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_15KHZ); });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(
        thrown->text,
        "********** Error: The requested BW [100.0] is not a valid type for the requested band[n78] and "
        "SCS[15.0].");
    EXPECT_EQ(thrown->code, 0);
    thrown = ThrownBy([] {
        FM::KORA_UTIL_NR_is_Valid_Bandwidth(KORA_NR_BAND_N78, static_cast<NR5G_Bandwidth>(70000),
                                            NR5G_SCS_15KHZ);
    });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->text,
              "********** Error: The requested BW [0.0] is not a valid type for the requested band[n78] and "
              "SCS[15.0].");
    // The band and the spacing are checked first, with their own messages.
    thrown = ThrownBy(
        [] { FM::KORA_UTIL_NR_is_Valid_Bandwidth(KORA_NR_BAND_N74, NR5G_BW_10MHZ, NR5G_SCS_15KHZ); });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->text, "********** Error: The requested Band [74] is not a valid band for NR.");
    thrown = ThrownBy([] {
        FM::KORA_UTIL_NR_is_Valid_Bandwidth(KORA_NR_BAND_N78, NR5G_BW_10MHZ, static_cast<NR5G_SCS>(5));
    });
    ASSERT_TRUE(thrown);
    EXPECT_EQ(thrown->text, "Invalid SCS type (5)");
}

TEST(FreqChannels, DownlinkToFtmAndUplinkChannels) {
    const struct {
        KORA_NR_Band_TYPE band;
        std::uint32_t channel;
        std::uint32_t ftm;
    } ftm[] = {
        {KORA_NR_BAND_N78, 620000, 620000},  // 77 to 86 unchanged
        {KORA_NR_BAND_N34, 402000, 402000},  // 34 to 51 unchanged
        {static_cast<KORA_NR_Band_TYPE>(85), 5, 5},
        {KORA_NR_BAND_N50, 286400, 286400},  // unchanged though it has no band type
        {KORA_NR_BAND_N1, 422000, 460000},   // plus the separation
    };
    for (const auto& c : ftm) {
        EXPECT_EQ(FM::KORA_UTIL_NR_Band_DLChannel_to_FTM_Channel(c.band, c.channel), c.ftm) << c.band;
    }
    EXPECT_TRUE(ThrownBy([] { FM::KORA_UTIL_NR_Band_DLChannel_to_FTM_Channel(KORA_NR_BAND_N74, 1); }));

    EXPECT_EQ(FM::KORA_UTIL_NR_UlChan_from_DlChan(KORA_NR_BAND_N1, 422000), 384000);
    EXPECT_EQ(FM::KORA_UTIL_NR_UlChan_from_DlChan(KORA_NR_BAND_N78, 620000), 620000);
    EXPECT_TRUE(ThrownBy([] { FM::KORA_UTIL_NR_UlChan_from_DlChan(KORA_NR_BAND_N50, 1); }));
}

}  // namespace
