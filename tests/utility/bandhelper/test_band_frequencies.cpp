// The band helper's frequencies of channels: uplink and downlink frequency, the
// uplink channel of a downlink channel, LTE, WCDMA and WLAN rules, channel
// separations.

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <string>

#include "BandHelper.h"
#include "band_test_support.h"

namespace {

using band_test::ChannelGroup;
using band_test::ThrownText;

constexpr double kTolerance = 1e-9;

TEST(BandHelperFrequencies, GsmUplinkFrequencies) {
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(0, 1000, false), 885.2, kTolerance);  // EGSM extension
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(0, 0, false), 890.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(0, 124, false), 914.8, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(2, 512, false), 1710.2, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(3, 810, false), 1909.8, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(4, 128, false), 824.2, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(0, 1, false), 935.2, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(2, 512, false), 1805.2, kTolerance);

    // Channel 500 is no EGSM channel: -999 with the check, refused without it.
    EXPECT_EQ(CBandHelper::CalculateULFrequency(0, 500, false), -999.0);
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULFrequency(0, 500, true); }),
              "CBandHelper::CalculateULFrequency Invalid frequency band \"EGSM or channel \"500\"");
    // PGSM applies no range of its own.
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(1, 500, true), 990.0, kTolerance);
}

TEST(BandHelperFrequencies, CdmaFrequencies) {
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(200, 1023, false), 825.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(200, 1023, false), 870.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(200, 1024, false), 815.04, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(200, 1, false), 825.03, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(203, 1, false), 860.0125, kTolerance);  // JCDMA: 55 below
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(210, 719, false), 806.0 + 0.025 * 719 + 45.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(210, 720, false), 896.0 + 39.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(211, 539, false), 411.675, kTolerance);
    EXPECT_EQ(CBandHelper::CalculateULFrequency(207, 10, false), 0.0);
    // Between BC0's ranges, and beyond BC8's upper bound, without the check.
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULFrequency(200, 900, true); }),
              "CBandHelper::CalculateULFrequency Invalid frequency band \"CDMA 800 or channel \"900\"");
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULFrequency(208, 1500, true); }),
              "CBandHelper::CalculateULFrequency Invalid frequency band \"CDMA 1800 or channel \"1500\"");
    // No channel rows for 212: -999 however it is asked.
    EXPECT_EQ(CBandHelper::CalculateULFrequency(212, 1, true), -999.0);
}

TEST(BandHelperFrequencies, OtherTechnologies) {
    struct Case {
        std::int32_t bandType;
        std::int32_t channel;
        double uplink;
        double downlink;
    };
    const Case cases[] = {
        {300, 78, 2480.0, 2480.0},                 // Bluetooth
        {700, 5, 1575.42, 1575.42},                // GPS
        {1001, 10050, 2010.0, 2010.0},             // TD-SCDMA: channel / 5
        {1300, 88100, 88100.0, 88100.0},           // FM radio: the channel itself
        {1400, 2, 60.48, 60.48},                   // WiGig
        {1100, 6, 2437.0, 2437.0},                 // WLAN
        {400, 4740, 0.0, 470.0 + 0.05 * 4740},     // Mobivis US
        {400, 14140000, 0.0, 14140000 * 0.00005},  //
        {401, 7, 0.0, 6 * 7 + 149.143},            // Mobivis VHF
        {401, 8, 0.0, 6 * 8 + 147.143},            //
        {401, 3400000, 0.0, 3400000 * 0.00005},    //
        {403, 23, 0.0, 1451.248 + 1.712 * 23},     // Mobivis L-band
        {403, 19640, 0.0, 470.0 + 0.05 * 19640},   //
        {600, 21, 0.0, 474.0},                     // DVB-H BW8 N=0
        {602, 22, 0.0, 474.0 + 8.0 + 1.0 / 3.0},   // N=2
        {604, 28, 0.0, 529.5 + 1.0 / 6.0},         // BW7 N=1
        {606, 14, 0.0, 473.0},                     // BW6
        {611, 15, 0.0, 473.0 + 5.0 + 1.0 / 3.0},   // BW5 N=2
        {800, 7, 0.0, 42 + 149.143},               // ISDB-T Japan
        {800, 12, 0.0, 72 + 147.143},              //
        {800, 13, 0.0, 78 + 395.143},              //
        {801, 13, 0.0, 78 + 135.143},              // ISDB-T Brazil
        {801, 14, 0.0, 84 + 389.143},              //
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(CBandHelper::CalculateULFrequency(c.bandType, c.channel, true), c.uplink, kTolerance)
            << c.bandType << " " << c.channel;
        EXPECT_NEAR(CBandHelper::CalculateDLFrequency(c.bandType, c.channel, true), c.downlink, kTolerance)
            << c.bandType << " " << c.channel;
    }
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULFrequency(1101, 37, true); }),
              "CBandHelper::CalculateULFrequency Invalid frequency band \"5GHz or channel \"37\"");
}

TEST(BandHelperFrequencies, UnhandledBandTypes) {
    // 1200 (NFC): no frequency rule; no downlink rule either.
    EXPECT_EQ(CBandHelper::CalculateULFrequency(1200, 1, true), -999.0);
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateDLFrequency(1200, 1, true); }),
              "Invalid/unsupported band enumeration: 1200");
    // With the check, a band without rows answers -999 before any refusal.
    EXPECT_EQ(CBandHelper::CalculateDLFrequency(1200, 1, false), -999.0);
    EXPECT_EQ(CBandHelper::CalculateULFrequency(5, 1, true), -999.0);
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateDLFrequency(111, 1, true); }),  // WCDMA XII
              "Invalid/unsupported band enumeration: 111");
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULChan(5, 10); }),
              "CBandHelper::CalculateULChan Band \"5\" not yet supported.");
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULChan(400, 4740); }),
              "CBandHelper::CalculateULChan Band \"400\" not yet supported.");
}

TEST(BandHelperFrequencies, LteFrequencies) {
    EXPECT_NEAR(CBandHelper::LTE_CalculateFrequency(20000, 300, false), 2140.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(20000, 18300, false), 1950.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(20000, 18300, false), 2140.0, kTolerance);
    EXPECT_EQ(CBandHelper::CalculateULChan(20000, 300), 18300);
    EXPECT_NEAR(CBandHelper::DLChannelToFrequency(20000, 300), 2140.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(20044, 46600, false), 1448.0, kTolerance);  // band 45
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(20023, 25700, false), 1626.5, kTolerance);  // band 24
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(20023, 25700, false), 1525.0, kTolerance);
    // Bands 125 and 127: blocks of five channels 20 MHz apart, both directions.
    for (const bool uplink : {false, true}) {
        EXPECT_NEAR(CBandHelper::LTE_CalculateFrequency(20124, 64847, uplink), 5200.0, kTolerance);
        EXPECT_NEAR(CBandHelper::LTE_CalculateFrequency(20124, 64835, uplink), 5159.8, kTolerance);
        EXPECT_NEAR(CBandHelper::LTE_CalculateFrequency(20126, 64979, uplink), 5745.2, kTolerance);
        EXPECT_NEAR(CBandHelper::LTE_CalculateFrequency(20126, 64980, uplink), 5764.8, kTolerance);
    }
    // Band 6 is read for frequencies, band 44 is not.
    EXPECT_NEAR(CBandHelper::LTE_CalculateFrequency(20005, 2650, false), 875.0, kTolerance);
    EXPECT_NEAR(CBandHelper::LTE_CalculateFrequency(20043, 45600, false), 4560.0,
                kTolerance);  // F = 0, N = 0
    // Band 511 counts uplink channels from the downlink offset here.
    EXPECT_NEAR(CBandHelper::LTE_CalculateFrequency(20510, 262309, true), 1626.5, kTolerance);
    // The second band type of band 38 is a TDD band like the first.
    EXPECT_EQ(CBandHelper::CalculateULChan(21037, 38000), 38000);
    EXPECT_NEAR(CBandHelper::DLChannelToFrequency(21037, 38000), 2595.0, kTolerance);
}

TEST(BandHelperFrequencies, LteBand66DownlinkOnlyChannels) {
    // Uplink 131972-132671, downlink 66436-67335: the top 200 downlink channels
    // have no uplink partner.
    EXPECT_NEAR(CBandHelper::LTE_CalculateFrequency(20065, 131972, true), 1710.0, kTolerance);
    EXPECT_EQ(CBandHelper::LTE_CalculateFrequency(20065, 67000, true), 1780.0);
    EXPECT_EQ(ThrownText([] { CBandHelper::LTE_CalculateFrequency(20065, 1, true); }),
              "CBandHelper::LTE_CalculateFrequency \"20065: Channel\"1\" not yet supported.");
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(20065, 131972, false), 2110.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(20065, 67136, true), 2180.0, kTolerance);
    // An invalid channel: the uplink frequency computed first refuses it.
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateDLFrequency(20065, 5, true); }),
              "CBandHelper::LTE_CalculateFrequency \"20065: Channel\"5\" not yet supported.");
    EXPECT_EQ(CBandHelper::CalculateULChan(20065, 66436), 131972);
    EXPECT_EQ(CBandHelper::CalculateULChan(20065, 67135), 132671);
    EXPECT_EQ(CBandHelper::CalculateULChan(20065, 67136), 67136);  // no uplink partner
    EXPECT_NEAR(CBandHelper::DLChannelToFrequency(20065, 67335), 2199.9, kTolerance);
}

TEST(BandHelperFrequencies, NrFrequencies) {
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(1500, 384000, false), 1920.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(1500, 384000, false), 2110.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(1577, 620000, false), 3300.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(1577, 620000, false), 3300.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(1547, 636667, false), 3550.005, kTolerance);      // n48
    EXPECT_NEAR(CBandHelper::CalculateULFrequency(1757, 2016667, false), 24250.08, kTolerance);     // n258
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(1512, 155400, false), 777.0 - 31.0, kTolerance);  // n13
    EXPECT_EQ(CBandHelper::CalculateULFrequency(1758, 2016667, true), -999.0);  // n259: not handled
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateULChan(1758, 1); }),
              "CBandHelper::CalculateULChan Band \"1758\" not yet supported.");
}

TEST(BandHelperFrequencies, Nr66DownlinkOnlyChannels) {
    // n66: uplink 342000-356000, downlink 422000-440000.
    EXPECT_EQ(CBandHelper::CalculateULChan(1565, 422000), 342000);
    EXPECT_EQ(CBandHelper::CalculateULChan(1565, 436000), 356000);
    EXPECT_EQ(CBandHelper::CalculateULChan(1565, 436001), 436001);  // 356001 is past the uplink
    EXPECT_EQ(CBandHelper::CalculateULChan(1565, 440000), 440000);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(1565, 356000, true), 1780.0 + 400.0, kTolerance);
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(1565, 436001, true), 2180.005, kTolerance);
    EXPECT_NEAR(CBandHelper::DLChannelToFrequency(1565, 440000), 2200.0, kTolerance);
    EXPECT_EQ(ThrownText([] { CBandHelper::CalculateDLFrequency(1565, 441000, true); }),
              "CBandHelper::CalculateDLFrequency \"1565: Channel\"441000\" not yet supported.");
}

TEST(BandHelperFrequencies, WcdmaFrequencies) {
    EXPECT_NEAR(CBandHelper::WCDMAChannelToFrequency(101, 12), 1852.5, kTolerance);  // additional channel
    EXPECT_NEAR(CBandHelper::WCDMAChannelToFrequency(101, 9262), 1852.4, kTolerance);
    EXPECT_NEAR(CBandHelper::WCDMAChannelToFrequency(103, 1599), 1450.0 + 319.8, kTolerance);
    EXPECT_NEAR(CBandHelper::WCDMAChannelToFrequency(103, 1600), 1380.1 + 320.0, kTolerance);
    EXPECT_NEAR(CBandHelper::WCDMAChannelToFrequency(109, 3163), 1135.0 + 632.6, kTolerance);
    EXPECT_NEAR(CBandHelper::WCDMAChannelToFrequency(109, 3164), 1075.1 + 632.8, kTolerance);
    EXPECT_NEAR(CBandHelper::WCDMAChannelToFrequency(118, 363), 770.0 + 72.6, kTolerance);
    EXPECT_NEAR(CBandHelper::WCDMAChannelToFrequency(118, 364), 755.1 + 72.8, kTolerance);
    EXPECT_NEAR(CBandHelper::WCDMAChannelToFrequency(112, 100), 20.0, kTolerance);  // no uplink rule: 0.2 n
    EXPECT_NEAR(CBandHelper::CalculateDLFrequency(100, 9612, false), 1922.4 + 190.0, kTolerance);
    EXPECT_EQ(CBandHelper::CalculateULChan(100, 10562), 9612);
    EXPECT_EQ(CBandHelper::CalculateULChan(108, 9237), 8762);
}

TEST(BandHelperFrequencies, WlanChannels) {
    struct Case {
        std::int32_t channel;
        std::int32_t megahertz;
    };
    const Case cases[] = {
        {0, -1},     {1, 2412},   {13, 2472}, {14, 2484},    {15, -1},      {34, -1},    {36, 5180},
        {37, -1},    {64, 5320},  {66, -1},   {100, 5500},   {101, -1},     {140, 5700}, {142, -1},
        {148, -1},   {149, 5745}, {150, -1},  {165, 5825},   {167, -1},     {172, 5860}, {173, -1},
        {184, 5920}, {186, -1},   {-1, -1},   {INT_MIN, -1}, {INT_MAX, -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CBandHelper::WLANChannelToFrequency(c.channel), c.megahertz) << c.channel;
    }
}

TEST(BandHelperFrequencies, ChannelSeparations) {
    struct Case {
        std::int32_t bandType;
        std::int32_t separation;
    };
    const Case cases[] = {
        {100, 950},      {101, 400},      {118, 400},      {102, 225},      {107, 225},      {108, 475},
        {110, 225},      {111, 0},        {117, 0},        {200, 0},        {215, 0},        {1000, 0},
        {1756, 0},       {1758, 0},       {1500, 38000},   {1512, -6200},   {1565, 80000},   {1590, 119000},
        {1533, 0},       {1577, 0},       {1528, 0},       {1595, 99999},   {20000, -18000}, {20013, -18000},
        {20014, 0},      {20016, -18000}, {20027, -18000}, {20029, -17890}, {20065, -65536}, {20067, -65136},
        {20073, -64536}, {20085, -63636}, {20510, 0},      {21037, 0},      {0, 99999},      {6, 99999},
        {300, 99999},    {1100, 99999},   {-1, 99999},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CBandHelper::ULDLChannelSeparation(c.bandType), c.separation) << c.bandType;
    }
}

// The separation, the duplex spacing and the channel tables agree: the first
// downlink channel of a paired band lies one separation above its first uplink
// channel, and the downlink frequency of that uplink channel is the frequency
// of that downlink channel. TDD bands (equal definitions) have separation 0.
TEST(BandHelperFrequencies, SeparationsAndDuplexSpacingsMatchTheChannelTables) {
    const CBandHelper& g = ChannelGroup();
    int checked = 0;
    for (const auto& [band, uplink] : g.m_ULChannelDefinitions) {
        const auto downlink = g.m_DLChannelDefinitions.find(band);
        const std::int32_t technology = CBandHelper::BandTypeToTechnology(band);
        const bool paired =
            technology == CBandHelper::TECHNOLOGY_WCDMA || technology == CBandHelper::TECHNOLOGY_LTE ||
            technology == CBandHelper::TECHNOLOGY_NR5G_SUB6 || technology == CBandHelper::TECHNOLOGY_NR5G_MMW;
        // Band 511's channel numbers run on from downlink to uplink.
        if (downlink == g.m_DLChannelDefinitions.end() || !paired || band == 20510) {
            continue;
        }
        // n94's uplink definition starts 400 channels above the paired start
        // (176000) that its all-ranges row keeps.
        const std::int32_t ulFirst = band == 1593 ? 176000 : uplink.m_Ranges.front().first;
        const std::int32_t dlFirst = downlink->second.m_Ranges.front().first;
        EXPECT_EQ(dlFirst - ulFirst, CBandHelper::ULDLChannelSeparation(band)) << band;
        EXPECT_EQ(CBandHelper::CalculateULChan(band, dlFirst), ulFirst) << band;
        if (uplink.m_Ranges == downlink->second.m_Ranges) {
            EXPECT_EQ(CBandHelper::ULDLChannelSeparation(band), 0) << band;
        }
        // The downlink frequency by the downlink channel's own rule (LTE table,
        // NR raster); WCDMA is covered by the round trips of the channel tests.
        if (technology != CBandHelper::TECHNOLOGY_WCDMA) {
            const double dlFrequency = technology == CBandHelper::TECHNOLOGY_LTE
                                           ? CBandHelper::LTE_CalculateFrequency(band, dlFirst, false)
                                           : CBandHelper::CalculateULFrequency(band, dlFirst, true);
            EXPECT_NEAR(CBandHelper::CalculateDLFrequency(band, ulFirst, true), dlFrequency, 1e-6) << band;
        }
        ++checked;
    }
    EXPECT_GT(checked, 100);
}

}  // namespace
