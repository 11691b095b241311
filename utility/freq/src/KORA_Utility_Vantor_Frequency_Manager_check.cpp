// The check of one carrier's settings before anything is configured: what the
// handset and the tester would otherwise only log (a channel outside the band,
// 0 Hz sent on) or not notice at all (a carrier across the band edge, an
// allocation beyond the carrier's RBs) is refused with a message that names
// the setting.

#include <charconv>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "BRIX_Exception.h"
#include "BandHelper.h"
#include "KORA_Exception.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;

// Being noreturn, it lets the callers treat the code after a refusal as unreachable. The refusals
// raised here thus share one exception type and code 0, and differ in their text.
[[noreturn]] void Refuse(const std::string& message) {
    throw KORA_Exception(message, 0);
}

// A value in MHz or kHz to the kHz (or Hz), shortest form, in no locale:
// 695.5, 3349.995, 100.
std::string Number(double value) {
    // Rounding to three decimals removes binary noise that the shortest form would otherwise print
    // in full: 3349.9950000001 becomes 3349.995.
    const double rounded = std::round(value * 1000.0) / 1000.0;
    // The shortest form of a double needs at most 24 characters, so the buffer suffices; a failed
    // conversion would show as "?".
    char text[32];
    const auto end = std::to_chars(text, text + sizeof text, rounded);
    return end.ec == std::errc() ? std::string(text, end.ptr) : std::string("?");
}

std::string Band(KORA_NR_Band_TYPE band) {
    return "n" + std::to_string(static_cast<int>(band));
}

// MHz of the bandwidth codes the band helper's lists hold (70 MHz included).
double CodeMHz(std::int32_t code) {
    // The position is the code, so the order must not be sorted by size: code 17 gives 90 and code
    // 18 gives 70. Codes outside the table, such as -1 or 19, give 0.
    static constexpr double kMHz[] = {5,   10,  15,  20,  25,  30,   40,   50, 60, 80,
                                      100, 200, 400, 600, 800, 1200, 1400, 90, 70};
    return code >= 0 && code < static_cast<std::int32_t>(std::size(kMHz)) ? kMHz[code] : 0.0;
}

const char* AllocationName(NR5G_ULRB_ALLOCATION kind) {
    // The fallback matters because building a std::string from a null pointer is undefined.
    const char* name = NR5G_ULRB_AllocationName(kind);
    return name != nullptr ? name : "?";
}

// The band's type and RF mode; a band without them is refused.
void CheckBand(KORA_NR_Band_TYPE band, std::int32_t& bandType, std::int32_t& rfMode) {
    // Both conversions write to locals first, so the caller's values change only once both have
    // succeeded. The exception of either one is replaced by a message that names the setting.
    try {
        std::uint16_t type = 0;
        FM::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum(band, &type);
        std::uint32_t mode = 0;
        FM::KORA_UTIL_NR_Band_KORA_to_FTM(band, &mode);
        bandType = type;
        rfMode = static_cast<std::int32_t>(mode);
    } catch (const KORA_Exception&) {
        // The bands are listed as plain text and must be kept in step by hand with those the
        // conversions accept.
        Refuse(
            "NR_BAND " + Band(band) +
            " is no band the handset is configured on (n1, n2, n3, n5, n7, n8, n12, n20, n25, n28, n38, n40, "
            "n41, n48, n66, n71, n77, n78, n79)");
    }
}

void CheckBandwidth(const KORA_NR_Carrier_Settings& s, std::int32_t rfMode) {
    const double mhz = FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(s.bandwidth);
    // Checked before the spacing is used for the lookup and in the messages. The comparison relies
    // on the enumerators running in order from 15 to 60 kHz.
    if (s.spacing < NR5G_SCS_15KHZ || s.spacing > NR5G_SCS_60KHZ) {
        Refuse("NR_SUB_CARRIER_SPACING " + std::to_string(static_cast<int>(s.spacing)) +
               " is no FR1 subcarrier spacing (15, 30 or 60 kHz)");
    }
    const std::string spacing = Number(FM::KORA_UTIL_NR_SCS_Enum_to_KHz(s.spacing));
    std::vector<std::int32_t> codes;
    // The returned flag is not needed: if no codes are delivered, the empty list leads to the
    // refusal for the spacing below.
    CBandHelper::GetBandwidthList(rfMode, s.spacing, &codes);
    std::string allowed;
    for (const std::int32_t code : codes) {
        // The test against 0 keeps an unknown bandwidth from matching an unknown code, as both
        // convert to 0.
        if (mhz != 0.0 && CodeMHz(code) == mhz) {
            return;
        }
        // The text grows while the search runs, for example "5, 10, 15", and is complete whenever
        // the loop ends without a match.
        allowed += (allowed.empty() ? "" : ", ") + Number(CodeMHz(code));
    }
    if (allowed.empty()) {
        Refuse("NR_SUB_CARRIER_SPACING " + spacing + " kHz: band " + Band(s.band) +
               " has no carrier at this spacing");
    }
    Refuse("NR_CH_BANDWIDTH " + Number(mhz) + " MHz is not allowed in band " + Band(s.band) +
           " at NR_SUB_CARRIER_SPACING " + spacing + " kHz (allowed: " + allowed + " MHz)");
}

// The channel of a range, as the handset places it (downlink point A).
std::uint32_t PlacedPointA(const KORA_NR_Carrier_Settings& s) {
    std::uint32_t pointA = 0;
    try {
        // Throws if the range cannot be placed. Both exception types caught below become a
        // KORA_Exception whose text starts with the setting's name.
        FM::KORA_UTIL_NR_ChannelRange_to_Channel(s.band, s.range, s.bandwidth, s.spacing, s.subBand,
                                                 s.useSubBandChannels, s.subBandUpperChannel,
                                                 s.subBandLowerChannel, &pointA);
    } catch (const CBRIX_Exception& e) {
        Refuse("NR_OPT_CHANNEL: " + e.GetText());
    } catch (const KORA_Exception& e) {
        Refuse(std::string("NR_OPT_CHANNEL: ") + e.get_ExceptionText());
    }
    return pointA;
}

void CheckGivenChannel(const KORA_NR_Carrier_Settings& s, std::int32_t bandType) {
    const auto channel = static_cast<std::int32_t>(s.channel);
    double lower = 0.0;
    double upper = 0.0;
    // The downlink edges serve the message alone; whether the channel is valid is decided by the
    // band helper.
    CBandHelper::GetNR5GBandEdges(bandType, false, &lower, &upper);
    const std::string given = "NR_OPT_CHANNEL " + std::to_string(s.channel);
    if (!CBandHelper::IsValidDLChannel(bandType, channel)) {
        std::string hint;
        // Where the links use different channels, an uplink number is a likely slip, so the
        // matching downlink number is offered: 390000 with a separation of 38000 suggests 428000.
        if (CBandHelper::ULDLChannelSeparation(bandType) != 0 &&
            CBandHelper::IsValidULChannel(bandType, channel)) {
            hint = "; it is an uplink channel, and channels are given by their downlink number (" +
                   std::to_string(channel + CBandHelper::ULDLChannelSeparation(bandType)) + ")";
        }
        Refuse(given + " is no downlink channel of band " + Band(s.band) + " (" + Number(lower) + " to " +
               Number(upper) + " MHz)" + hint);
    }
    if (s.channelIsPointA) {
        return;  // point A lies on the global raster, not on the carrier's
    }
    const double spacingKHz = FM::KORA_UTIL_NR_SCS_Enum_to_KHz(s.spacing);
    const std::int32_t step = CBandHelper::GetNR5GCarrierRasterStep(bandType, spacingKHz);
    // A step of 1 or less leaves nothing to check, and testing it first also avoids a division by
    // zero. With a step of 20, channel 428010 leaves 10, so 428000 and 428020 are offered.
    if (step > 1 && channel % step != 0) {
        const std::int32_t below = channel - channel % step;
        Refuse(given + " is off the channel raster of band " + Band(s.band) + " for a " + Number(spacingKHz) +
               " kHz carrier (the multiples of " + std::to_string(step) + ": " + std::to_string(below) +
               " or " + std::to_string(below + step) + ")");
    }
}

// The channel as the station gives it.
std::string ChannelText(const KORA_NR_Carrier_Settings& s) {
    switch (s.range) {
        case CHANNEL_RANGE_LOW:
            return "LOW";
        case CHANNEL_RANGE_MID:
            return "MID";
        case CHANNEL_RANGE_HIGH:
            return "HIGH";
        default:
            return std::to_string(s.channel);
    }
}

// The carrier around its centre lies in the band's edges.
void CheckInside(const KORA_NR_Carrier_Settings& s, std::int32_t bandType, bool uplink, double centreMHz,
                 std::uint32_t centreChannel) {
    double lower = 0.0;
    double upper = 0.0;
    // Without known edges for this link there is nothing to compare with, and the carrier is
    // accepted.
    if (!CBandHelper::GetNR5GBandEdges(bandType, uplink, &lower, &upper)) {
        return;
    }
    const double half = FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(s.bandwidth) / 2.0;
    // Comparing whole kHz lets a carrier that touches the edge pass despite rounding errors: 5 MHz
    // around 2112.5 MHz starts exactly at a lower edge of 2110 MHz.
    const auto kHz = [](double mhz) { return std::llround(mhz * 1000.0); };
    if (centreMHz > 0.0 && kHz(centreMHz - half) >= kHz(lower) && kHz(centreMHz + half) <= kHz(upper)) {
        return;
    }
    const char* link = uplink ? "uplink" : "downlink";
    const std::string setting = "NR_OPT_CHANNEL " + ChannelText(s);
    // The channel conversion reports an invalid channel as 0 MHz; without this case the message
    // below would print a meaningless span around 0.
    if (centreMHz <= 0.0) {
        Refuse(setting + " gives no " + link + " carrier centre in band " + Band(s.band));
    }
    Refuse("The " + Number(2.0 * half) + " MHz carrier of " + setting + " (" + link + " channel " +
           std::to_string(centreChannel) + ", " + Number(centreMHz - half) + " to " +
           Number(centreMHz + half) + " MHz) does not lie inside band " + Band(s.band) + " (" +
           Number(lower) + " to " + Number(upper) + " MHz " + link +
           "): change NR_OPT_CHANNEL or NR_CH_BANDWIDTH");
}

void CheckAllocation(const KORA_NR_Carrier_Settings& s) {
    // The limit is the CP-OFDM maximum whatever the carrier's waveform; the waveform itself goes
    // into the allocation lookup.
    const int rbs = FM::KORA_UTIL_NR_FR1_GetMaxRBNumber(s.bandwidth, NR5G_UL_WAVEFORM_CP_OFDM, s.spacing);
    std::uint16_t start = s.startRB;
    std::uint16_t count = s.numRB;
    // A named allocation replaces startRB and numRB from the settings; MANUAL takes them as given.
    if (s.allocation != NR5G_ULRB_MANUAL) {
        FM::KORA_UTIL_NR_FR1_GetUlRbAllocation(nullptr, s.allocation, s.bandwidth, s.spacing, s.waveform,
                                               &start, &count);
    }
    // The last RB used is start + count - 1. With 106 RBs, start 100 and count 6 fit (RBs 100 to
    // 105), while start 101 does not.
    if (count >= 1 && static_cast<int>(start) + static_cast<int>(count) <= rbs) {
        return;
    }
    const std::string carrier = Number(FM::KORA_UTIL_NR_Bandwidth_Enum_to_MHz(s.bandwidth)) +
                                " MHz carrier at " + Number(FM::KORA_UTIL_NR_SCS_Enum_to_KHz(s.spacing)) +
                                " kHz";
    // 65535 marks an allocation that was not placed. It has already failed the test above, being
    // larger than a carrier's RB count; here it merely selects the clearer message.
    if (s.allocation != NR5G_ULRB_MANUAL && (start == 65535 || count == 65535)) {
        Refuse(
            "NR_RB_ALLOCATION " + std::string(AllocationName(s.allocation)) +
            " is no allocation this system places; give MANUAL with NR_UL_RB_START and NR_UL_RB_NUMBER_OF, "
            "or one of EDGE_FULL_LEFT to INNER_16RB_RIGHT");
    }
    Refuse("NR_UL_RB_START " + std::to_string(start) + " and NR_UL_RB_NUMBER_OF " + std::to_string(count) +
           " (NR_RB_ALLOCATION " + AllocationName(s.allocation) + ") do not fit the " + std::to_string(rbs) +
           " RBs of a " + carrier + " (RBs 0 to " + std::to_string(rbs - 1) + ")");
}

}  // namespace

// Returns normally if the carrier may be configured and throws at the first setting that fails.
// The order matters: CheckBand supplies the band type and RF mode for the later steps, and
// bandwidth and spacing are checked before a channel is placed with them.
void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Check_Carrier(const KORA_NR_Carrier_Settings& s) {
    std::int32_t bandType = 0;
    std::int32_t rfMode = 0;
    CheckBand(s.band, bandType, rfMode);
    CheckBandwidth(s, rfMode);

    // Relies on LOW, MID and HIGH being the lowest values of the enumeration. For them s.channel
    // is ignored and point A is computed.
    const bool placed = s.range <= CHANNEL_RANGE_HIGH;
    std::uint32_t channel = s.channel;
    if (placed) {
        channel = PlacedPointA(s);
    } else {
        CheckGivenChannel(s, bandType);
    }
    const double offset =
        KORA_UTIL_NR_PtA_to_Center_Offset_MHz(nullptr, s.bandwidth, s.spacing, s.bandwidthPartOffset);
    double dlFrequency = 0.0;
    double ulFrequency = 0.0;
    std::uint32_t dlChannel = 0;
    std::uint32_t ulChannel = 0;
    std::uint32_t ulPointA = 0;
    std::uint32_t dlPointA = 0;
    // No log is passed, so an invalid channel shows up only in the frequencies, which CheckInside
    // then tests.
    KORA_UTIL_NR_PtAChannel_to_Freq(nullptr, s.band, offset, s.channelIsPointA, s.range, channel,
                                    &dlFrequency, &ulFrequency, &dlChannel, &ulChannel, &ulPointA, &dlPointA);
    // The uplink goes first, so a carrier outside both links' edges is reported with its uplink
    // figures.
    CheckInside(s, bandType, true, ulFrequency, ulChannel);
    CheckInside(s, bandType, false, dlFrequency, dlChannel);

    // A carrier that does not transmit has no uplink allocation to check, so its RB settings may
    // hold anything.
    if (s.transmits) {
        CheckAllocation(s);
    }
}
