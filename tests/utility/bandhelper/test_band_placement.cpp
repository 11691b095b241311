// The band helper's part of NR carrier placement: frequencies of valid
// channels, the channel of a frequency by RF mode, maximum RB counts and the
// uplink point-A channel of a LOW, MID or HIGH carrier.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>

#include "BandHelper.h"
#include "band_test_support.h"

namespace {

using band_test::ThrownText;

constexpr double kTolerance = 1e-9;

CHANNEL_RANGE_ENUM Range(std::int32_t value) {
    return static_cast<CHANNEL_RANGE_ENUM>(value);
}
rx_tx_bw_type Bandwidth(std::int32_t code) {
    return static_cast<rx_tx_bw_type>(code);
}

constexpr std::int32_t kLow = 0;
constexpr std::int32_t kMid = 1;
constexpr std::int32_t kHigh = 2;

TEST(BandHelperPlacement, FrequenciesOfValidChannelsOnly) {
    EXPECT_NEAR(CBandHelper::DLChannelToFrequency(1500, 422000), 2110.0, kTolerance);
    EXPECT_EQ(CBandHelper::DLChannelToFrequency(1500, 421999), 0.0);
    EXPECT_EQ(CBandHelper::DLChannelToFrequency(1579, 342000), 0.0);  // n80: no downlink
    EXPECT_NEAR(CBandHelper::ULChannelToFrequency(1500, 384000), 1920.0, kTolerance);
    EXPECT_EQ(CBandHelper::ULChannelToFrequency(1500, 384010), 0.0);  // off the raster
    EXPECT_NEAR(CBandHelper::DLChannelToFrequency(1577, 620000), 3300.0, kTolerance);
    EXPECT_NEAR(CBandHelper::ULChannelToFrequency(1577, 620000), 3300.0, kTolerance);
    EXPECT_NEAR(CBandHelper::DLChannelToFrequency(1590, 285400), 1427.0, kTolerance);  // n91: 595 MHz apart
    EXPECT_NEAR(CBandHelper::ULChannelToFrequency(1590, 166400), 832.0, kTolerance);
}

TEST(BandHelperPlacement, RFModeFrequencyToChannel) {
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(126, 2110.0, false), 422000);  // n1
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(126, 1920.0, true), 384000);
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(145, 3349.14, false), 623276);  // n78
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(145, 3349.14, true), 623276);
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(126, 5000.0, false), -1);  // outside the band
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(2, 2110.0, false), -1);    // no band type
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(98, 2595.0, false), -1);   // band type without technology
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(34, 2140.0, false), 300);  // LTE band 1
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(126, std::nan(""), false), -1);
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(126, std::numeric_limits<double>::infinity(), false), -1);
    EXPECT_EQ(CBandHelper::RFModeFrequencyToChannel(126, 1.0e300, false), -1);
    // The GSM conversion truncates; the frequency reaches it to the nearest Hz,
    // so every DCS channel's own frequency gives that channel.
    for (std::int32_t channel = 512; channel <= 885; ++channel) {
        const double megahertz = CBandHelper::CalculateULFrequency(2, channel, true);
        ASSERT_EQ(CBandHelper::RFModeFrequencyToChannel(11, megahertz, true), channel) << megahertz;
    }
}

TEST(BandHelperPlacement, MaxRBCountsOfTheStandardTable) {
    struct Case {
        std::int32_t code;
        double spacing;
        std::int32_t rb;  // 0: refused
    };
    const Case cases[] = {
        {0, 15, 25},  {0, 30, 11},      {0, 60, 0},    {1, 60, 11},   {3, 15, 106},  {3, 30, 51},
        {7, 15, 270}, {8, 15, 0},       {8, 30, 162},  {18, 30, 189}, {18, 60, 93},  {18, 15, 0},
        {9, 30, 217}, {17, 30, 245},    {17, 60, 121}, {10, 30, 273}, {10, 60, 135}, {10, 15, 0},
        {1, 45, 11},  {1, 15.0001, 11}, {1, 0, 11},    {11, 30, 0},   {16, 60, 0},   {19, 30, 0},
        {-1, 30, 0},  {100, 30, 0},
    };
    for (const Case& c : cases) {
        if (c.rb != 0) {
            EXPECT_EQ(CBandHelper::GetNR5GMaxNumRB(Bandwidth(c.code), c.spacing), c.rb)
                << c.code << " " << c.spacing;
        } else {
            EXPECT_NE(ThrownText([&] { CBandHelper::GetNR5GMaxNumRB(Bandwidth(c.code), c.spacing); }),
                      "<nothing thrown>")
                << c.code << " " << c.spacing;
        }
    }
    EXPECT_EQ(ThrownText([] { CBandHelper::GetNR5GMaxNumRB(Bandwidth(0), 60); }),
              "CBandHelper::GetNR5GMaxNumRB Unmatched SCS(60) and bandwidth type (0)\n");
    EXPECT_EQ(ThrownText([] { CBandHelper::GetNR5GMaxNumRB(Bandwidth(19), 30.25); }),
              "CBandHelper::GetNR5GMaxNumRB Unmatched SCS(30.25) and bandwidth type (19)\n");
}

TEST(BandHelperPlacement, CarrierOverTheWholeBand) {
    struct Case {
        std::int32_t bandType;
        std::int32_t range;
        double spacing;
        double bandwidth;
        std::int32_t pointA;
    };
    const Case cases[] = {
        // n78 LOW, 100 MHz at 30 kHz: 3350 MHz is channel 623333.3, up onto
        // the 30 kHz raster (even channels): 623334, 3350.01 MHz; point A
        // 49.14 MHz below it.
        {1577, kLow, 30, 100, 620058},
        // n41 LOW: 2546 MHz (509200) is off the 30 kHz raster (multiples of
        // 6), up to 509202 (2546.01 MHz); point A 49.14 MHz below.
        {1540, kLow, 30, 100, 499374},
        // n41 at 15 kHz takes the 15 kHz raster (multiples of 3): 2506 MHz
        // (501200) up to 501201; point A 106 RBs x 6 x 15 kHz = 9.54 MHz below.
        {1540, kLow, 15, 20, 499293},
        // n1 at 15 kHz, 20 MHz (point A 9.54 MHz below the centre).
        {1500, kLow, 15, 20, 384092},
        {1500, kMid, 15, 20, 388092},
        {1500, kHigh, 15, 20, 392092},
        // A band type outside NR: the centre is 0, and so is the result.
        {20000, kLow, 15, 20, 0},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CBandHelper::CalculateULChanBW_NR5G(c.bandType, Range(c.range), c.spacing, c.bandwidth),
                  c.pointA)
            << c.bandType << " range " << c.range;
    }
    const std::int32_t centre = CBandHelper::NRFrequencyToChannel(3350.0, 1577);
    EXPECT_TRUE(CBandHelper::IsValidULChannel(1577, centre));
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(1577, centre, false) -
                    CBandHelper::CalculateULFrequency(1577, 620057, false),
                49.14, 0.01);
}

// The bands the frequency manager has no bandwidth list for, placed by the
// band helper itself at 15 kHz, against the test-channel rule: LOW = ceil((F_low
// + CBW/2) / 100 kHz), MID = the middle of the band to 100 kHz, HIGH =
// floor((F_high - CBW/2) / 100 kHz), then point A N_RB x 6 subcarriers below
// (25, 52 and 106 RBs for 5, 10 and 20 MHz). The range is the uplink band;
// for n70 (15 MHz up, 25 down, 300 MHz apart) the uplink is the narrower side
// and sets the range; uplink-only bands have only it; downlink-only bands
// (n75, n76) have only the downlink range, and the carrier is placed there.
TEST(BandHelperPlacement, CarriersOfBandsWithoutABandwidthList) {
    struct Band {
        std::int32_t bandType;
        const char* name;
        std::int64_t lowMHz;
        std::int64_t highMHz;
    };
    const Band bands[] = {
        {1533, "n34", 2010, 2025}, {1538, "n39", 1880, 1920}, {1549, "n50", 1432, 1517},
        {1550, "n51", 1427, 1432}, {1569, "n70", 1695, 1710}, {1573, "n74", 1427, 1470},
        {1574, "n75", 1432, 1517}, {1575, "n76", 1427, 1432}, {1579, "n80", 1710, 1785},
        {1580, "n81", 880, 915},   {1581, "n82", 832, 862},   {1582, "n83", 703, 748},
        {1583, "n84", 1920, 1980}, {1585, "n86", 1710, 1780},
    };
    const struct {
        std::int64_t mhz;
        std::int64_t rb;
    } widths[] = {{5, 25}, {10, 52}, {20, 106}};
    constexpr std::int64_t kRaster = 100'000;  // Hz; NR-ARFCN = Hz / 5000 below 3 GHz
    for (const Band& b : bands) {
        for (const auto& w : widths) {
            if (w.mhz > b.highMHz - b.lowMHz) {
                continue;
            }
            const std::int64_t low = b.lowMHz * 1'000'000;
            const std::int64_t high = b.highMHz * 1'000'000;
            const std::int64_t half = w.mhz * 500'000;
            const std::int64_t centres[] = {
                (low + half + kRaster - 1) / kRaster * kRaster,
                ((low + high) / 2 + kRaster / 2) / kRaster * kRaster,
                (high - half) / kRaster * kRaster,
            };
            for (std::int32_t range = kLow; range <= kHigh; ++range) {
                const std::int64_t pointAHz = centres[range] - w.rb * 6 * 15'000;
                EXPECT_EQ(CBandHelper::CalculateULChanBW_NR5G(b.bandType, Range(range), 15,
                                                              static_cast<double>(w.mhz)),
                          pointAHz / 5'000)
                    << b.name << " " << w.mhz << " MHz range " << range;
            }
        }
    }
    // An NR band type with no range on either link has no carrier to place.
    EXPECT_EQ(
        ThrownText([] { CBandHelper::CalculateULChanBW_NR5G(1503, Range(kMid), 15, 10); }),
        "CBandHelper::CalculateULChanBW_NR5G band type \"1503\" has no channel range to place a carrier "
        "in.");
}

TEST(BandHelperPlacement, CarrierInsideASubBand) {
    // n1 uplink 386000 (1930 MHz) to 390000 (1950 MHz): 20 MHz fits exactly.
    EXPECT_EQ(CBandHelper::CalculateULChanBW_NR5G(1500, Range(kLow), 390000, 386000, 15, 20), 386092);
    EXPECT_EQ(CBandHelper::CalculateULChanBW_NR5G(1500, Range(kHigh), 390000, 386000, 15, 20), 386092);
    EXPECT_EQ(CBandHelper::CalculateULChanBW_NR5G(1500, Range(kMid), 390000, 386000, 15, 10), 387064);
    // The raster is the band's, whatever the sub-band's lower channel: n41
    // from 499202 (2496.01 MHz), centre 2506.01 MHz up to 501204 (2506.02).
    EXPECT_EQ(CBandHelper::CalculateULChanBW_NR5G(1540, Range(kLow), 509200, 499202, 30, 20), 499368);

    EXPECT_EQ(
        ThrownText([] { CBandHelper::CalculateULChanBW_NR5G(1500, Range(kLow), 390000, 386000, 15, 30); }),
        "CBandHelper::CalculateULChanBW_NR5G range \"390000,386000\" not a valid option for the requested "
        "Bandwidth30.");
    // The bandwidth is checked before the range.
    EXPECT_EQ(
        ThrownText([] { CBandHelper::CalculateULChanBW_NR5G(1500, Range(3), 390000, 386000, 15, 30); }),
        "CBandHelper::CalculateULChanBW_NR5G range \"390000,386000\" not a valid option for the requested "
        "Bandwidth30.");
}

// The raster steps of TS 38.101-1 Table 5.4.2.3-1 per band and spacing, and
// the operating-band edges of Table 5.2-1.
TEST(BandHelperPlacement, CarrierRasterAndBandEdges) {
    struct Step {
        std::int32_t bandType;
        double spacing;
        std::int32_t step;
    };
    for (const Step& c : {Step{1540, 15, 3}, Step{1540, 30, 6}, Step{1540, 60, 6}, Step{1577, 15, 1},
                          Step{1577, 30, 2}, Step{1577, 60, 2}, Step{1578, 30, 2}, Step{1547, 15, 1},
                          Step{1500, 15, 20}, Step{1500, 60, 20}, Step{1527, 30, 20}, Step{20000, 15, 0}}) {
        EXPECT_EQ(CBandHelper::GetNR5GCarrierRasterStep(c.bandType, c.spacing), c.step)
            << c.bandType << " at " << c.spacing;
    }
    struct Edges {
        std::int32_t bandType;
        bool uplink;
        double lower, upper;
    };
    for (const Edges& c :
         {Edges{1577, true, 3300, 3800}, Edges{1578, false, 4400, 5000}, Edges{1540, true, 2496, 2690},
          Edges{1547, true, 3550, 3700}, Edges{1527, true, 703, 748}, Edges{1527, false, 758, 803},
          Edges{1500, false, 2110, 2170}, Edges{1552, true, 2483.5, 2495}}) {
        double lower = 0, upper = 0;
        ASSERT_TRUE(CBandHelper::GetNR5GBandEdges(c.bandType, c.uplink, &lower, &upper)) << c.bandType;
        EXPECT_DOUBLE_EQ(lower, c.lower) << c.bandType;
        EXPECT_DOUBLE_EQ(upper, c.upper) << c.bandType;
    }
    double untouched = -1;
    EXPECT_FALSE(CBandHelper::GetNR5GBandEdges(1574, true, &untouched, &untouched));  // n75: downlink only
    EXPECT_FALSE(CBandHelper::GetNR5GBandEdges(20000, true, &untouched, &untouched));
    EXPECT_EQ(untouched, -1);
    // n79 begins at 4400 MHz: its first channel is 693334 (4400.01 MHz).
    EXPECT_FALSE(CBandHelper::IsValidDLChannel(1578, 693333));
    EXPECT_TRUE(CBandHelper::IsValidDLChannel(1578, 693334));
}

TEST(BandHelperPlacement, CarrierRefusals) {
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULChanBW_NR5G(1500, Range(3), 15, 20); }),
              "CBandHelper::CalculateULChanBW_NR5G range \"3\" not yet supported.");
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULChanBW_NR5G(1500, Range(4), 390000, 386000, 15, 10); }),
              "CBandHelper::CalculateULChanBW_NR5G range \"4\" not yet supported.");
    // A bandwidth that is no whole number of a known width, or one the spacing
    // does not allow, fails on the maximum RB count first.
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULChanBW_NR5G(1500, Range(kLow), 30, 35); }),
              "CBandHelper::GetNR5GMaxNumRB Unmatched SCS(30) and bandwidth type (19)\n");
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULChanBW_NR5G(1577, Range(kLow), 15, 100); }),
              "CBandHelper::GetNR5GMaxNumRB Unmatched SCS(15) and bandwidth type (10)\n");
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULChanBW_NR5G(1500, Range(kLow), 30, 1.0e300); }),
              "CBandHelper::GetNR5GMaxNumRB Unmatched SCS(30) and bandwidth type (19)\n");
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULChanBW_NR5G(1500, Range(kLow), 30, std::nan("")); }),
              "CBandHelper::GetNR5GMaxNumRB Unmatched SCS(30) and bandwidth type (19)\n");
    // "%.0f" rounds: 19.6 MHz is placed as 20 MHz.
    EXPECT_EQ(CBandHelper::CalculateULChanBW_NR5G(1500, Range(kMid), 15, 19.6),
              CBandHelper::CalculateULChanBW_NR5G(1500, Range(kMid), 15, 20));
}

}  // namespace
