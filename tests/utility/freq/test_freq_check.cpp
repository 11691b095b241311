// The check of a carrier's settings before anything is configured: what it
// accepts, and the message of each refusal (the setting to fix, its value and
// what the band allows).

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "freq_test_support.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;
using freq_test::ThrownBy;

KORA_NR_Carrier_Settings Carrier(KORA_NR_Band_TYPE band, NR5G_Bandwidth bandwidth, NR5G_SCS spacing,
                                 std::uint32_t channel) {
    KORA_NR_Carrier_Settings s;
    s.band = band;
    s.bandwidth = bandwidth;
    s.spacing = spacing;
    s.range = CHANNEL_RANGE_NONE;
    s.channel = channel;
    s.startRB = 0;
    s.numRB = 1;
    return s;
}

KORA_NR_Carrier_Settings Placed(KORA_NR_Band_TYPE band, NR5G_Bandwidth bandwidth, NR5G_SCS spacing,
                                CHANNEL_RANGE_ENUM range) {
    KORA_NR_Carrier_Settings s = Carrier(band, bandwidth, spacing, 0);
    s.range = range;
    return s;
}

std::string Refusal(const KORA_NR_Carrier_Settings& s) {
    const auto thrown = ThrownBy([&] { FM::KORA_UTIL_NR_Check_Carrier(s); });
    if (!thrown)
        return "";
    EXPECT_EQ(thrown->code, 0);
    return thrown->text;
}

TEST(FreqCarrierCheck, CarriersThatFitPass) {
    std::vector<KORA_NR_Carrier_Settings> fine = {
        // Every range of a few bands and bandwidths, at the band edges.
        Placed(KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_LOW),
        Placed(KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_HIGH),
        Placed(KORA_NR_BAND_N41, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_HIGH),
        Placed(KORA_NR_BAND_N79, NR5G_BW_40MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW),
        Placed(KORA_NR_BAND_N28, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_HIGH),
        Placed(KORA_NR_BAND_N5, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_MID),
        // n28 downlink 153100 (765.5 MHz) at 15 MHz: 758 to 773 MHz, the lower
        // edge on the band's.
        Carrier(KORA_NR_BAND_N28, NR5G_BW_15MHZ, NR5G_SCS_15KHZ, 153100),
        Carrier(KORA_NR_BAND_N1, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, 422500),
        // 3549.99 MHz, on the 30 kHz raster.
        Carrier(KORA_NR_BAND_N78, NR5G_BW_20MHZ, NR5G_SCS_30KHZ, 636666),
        // An odd channel is on the 15 kHz raster of a 15 kHz carrier.
        Carrier(KORA_NR_BAND_N78, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, 636667),
    };
    // Point A 620058 (3300.87 MHz) of a 100 MHz carrier: centre 3350.01 MHz.
    KORA_NR_Carrier_Settings pointA = Carrier(KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, 620058);
    pointA.channelIsPointA = true;
    fine.push_back(pointA);
    // All 25 RBs of a 5 MHz carrier at 15 kHz; an allocation kind the manager
    // places; an allocation of a carrier that does not transmit is not looked at.
    KORA_NR_Carrier_Settings full = Carrier(KORA_NR_BAND_N1, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, 422500);
    full.numRB = 25;
    fine.push_back(full);
    full.allocation = NR5G_ULRB_INNER_FULL;
    fine.push_back(full);
    KORA_NR_Carrier_Settings receiveOnly = full;
    receiveOnly.allocation = NR5G_ULRB_MANUAL;
    receiveOnly.numRB = 51;
    receiveOnly.transmits = false;
    fine.push_back(receiveOnly);
    for (const KORA_NR_Carrier_Settings& s : fine)
        EXPECT_EQ(Refusal(s), "") << "n" << s.band << " channel " << s.channel << " range " << s.range;
}

TEST(FreqCarrierCheck, BandsBandwidthsAndSpacings) {
    EXPECT_EQ(
        Refusal(Carrier(static_cast<KORA_NR_Band_TYPE>(99), NR5G_BW_20MHZ, NR5G_SCS_30KHZ, 636666)),
        "NR_BAND n99 is no band the handset is configured on (n1, n2, n3, n5, n7, n8, n12, n20, n25, n28, "
        "n38, n40, n41, n48, n66, n71, n77, n78, n79)");
    // n34 is a band of the tables, but the handset has no RF mode for it.
    EXPECT_EQ(Refusal(Carrier(KORA_NR_BAND_N34, NR5G_BW_10MHZ, NR5G_SCS_15KHZ, 403000))
                  .rfind("NR_BAND n34 is no", 0),
              0u);
    EXPECT_EQ(
        Refusal(Placed(KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW)),
        "NR_CH_BANDWIDTH 100 MHz is not allowed in band n78 at NR_SUB_CARRIER_SPACING 15 kHz (allowed: 10, "
        "15, 20, 25, 30, 40, 50, 70 MHz)");
    EXPECT_EQ(
        Refusal(Placed(KORA_NR_BAND_N78, NR5G_BW_5MHZ, NR5G_SCS_30KHZ, CHANNEL_RANGE_MID)),
        "NR_CH_BANDWIDTH 5 MHz is not allowed in band n78 at NR_SUB_CARRIER_SPACING 30 kHz (allowed: 10, 15, "
        "20, 25, 30, 40, 50, 60, 70, 80, 90, 100 MHz)");
    EXPECT_EQ(Refusal(Carrier(KORA_NR_BAND_N5, NR5G_BW_10MHZ, NR5G_SCS_60KHZ, 176300)),
              "NR_SUB_CARRIER_SPACING 60 kHz: band n5 has no carrier at this spacing");
    EXPECT_EQ(Refusal(Carrier(KORA_NR_BAND_N78, NR5G_BW_100MHZ, static_cast<NR5G_SCS>(3), 636666)),
              "NR_SUB_CARRIER_SPACING 3 is no FR1 subcarrier spacing (15, 30 or 60 kHz)");
}

TEST(FreqCarrierCheck, ChannelsOutsideTheBandOrOffTheRaster) {
    // An uplink number where the downlink one belongs.
    EXPECT_EQ(
        Refusal(Carrier(KORA_NR_BAND_N28, NR5G_BW_10MHZ, NR5G_SCS_15KHZ, 140600)),
        "NR_OPT_CHANNEL 140600 is no downlink channel of band n28 (758 to 803 MHz); it is an uplink channel, "
        "and channels are given by their downlink number (151600)");
    // n79 begins at 4400 MHz: 693333 (4399.995 MHz) is not in it.
    EXPECT_EQ(Refusal(Carrier(KORA_NR_BAND_N79, NR5G_BW_40MHZ, NR5G_SCS_30KHZ, 693333)),
              "NR_OPT_CHANNEL 693333 is no downlink channel of band n79 (4400 to 5000 MHz)");
    EXPECT_EQ(
        Refusal(Carrier(KORA_NR_BAND_N78, NR5G_BW_20MHZ, NR5G_SCS_30KHZ, 636667)),
        "NR_OPT_CHANNEL 636667 is off the channel raster of band n78 for a 30 kHz carrier (the multiples of "
        "2: 636666 or 636668)");
    EXPECT_EQ(
        Refusal(Carrier(KORA_NR_BAND_N1, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, 422510)),
        "NR_OPT_CHANNEL 422510 is off the channel raster of band n1 for a 15 kHz carrier (the multiples of "
        "20: 422500 or 422520)");
    // A centre inside the band whose carrier crosses its edge.
    EXPECT_EQ(Refusal(Carrier(KORA_NR_BAND_N28, NR5G_BW_15MHZ, NR5G_SCS_15KHZ, 151600)),
              "The 15 MHz carrier of NR_OPT_CHANNEL 151600 (uplink channel 140600, 695.5 to 710.5 MHz) "
              "does not lie inside band n28 (703 to 748 MHz uplink): change NR_OPT_CHANNEL or "
              "NR_CH_BANDWIDTH");
    EXPECT_EQ(
        Refusal(Carrier(KORA_NR_BAND_N78, NR5G_BW_100MHZ, NR5G_SCS_30KHZ, 653332)),
        "The 100 MHz carrier of NR_OPT_CHANNEL 653332 (uplink channel 653332, 3749.98 to 3849.98 MHz) does "
        "not lie inside band n78 (3300 to 3800 MHz uplink): change NR_OPT_CHANNEL or NR_CH_BANDWIDTH");
    // A sub-band too narrow for the bandwidth.
    KORA_NR_Carrier_Settings subBand =
        Placed(KORA_NR_BAND_N1, NR5G_BW_20MHZ, NR5G_SCS_15KHZ, CHANNEL_RANGE_LOW);
    subBand.subBand = KORA_NR_SUB_BAND_A;
    subBand.useSubBandChannels = true;
    subBand.subBandUpperChannel = 386000;
    subBand.subBandLowerChannel = 384000;
    EXPECT_EQ(
        Refusal(subBand),
        "NR_OPT_CHANNEL: ********** Error: The requested Range [384000,386000] is not a valid option for the "
        "requested Bandwidth[20].");
}

TEST(FreqCarrierCheck, AllocationsBeyondTheCarriersRbs) {
    // The record's default allocation, 51 RBs from 0, on a 5 MHz carrier at
    // 15 kHz (25 RBs).
    KORA_NR_Carrier_Settings s = Carrier(KORA_NR_BAND_N1, NR5G_BW_5MHZ, NR5G_SCS_15KHZ, 422500);
    s.numRB = 51;
    EXPECT_EQ(
        Refusal(s),
        "NR_UL_RB_START 0 and NR_UL_RB_NUMBER_OF 51 (NR_RB_ALLOCATION MANUAL) do not fit the 25 RBs of a 5 "
        "MHz carrier at 15 kHz (RBs 0 to 24)");
    s.startRB = 24;
    s.numRB = 2;
    EXPECT_NE(Refusal(s), "");
    s.numRB = 0;
    EXPECT_NE(Refusal(s), "");
    s.allocation = NR5G_ULRB_OUTER_7RB_LEFT;
    EXPECT_EQ(Refusal(s),
              "NR_RB_ALLOCATION OUTER_7RB_LEFT is no allocation this system places; give MANUAL with "
              "NR_UL_RB_START and NR_UL_RB_NUMBER_OF, or one of EDGE_FULL_LEFT to INNER_16RB_RIGHT");
}

}  // namespace
