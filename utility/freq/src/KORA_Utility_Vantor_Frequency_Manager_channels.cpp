// Point A and channel arithmetic of NR carriers, on the band helper's tables.
//
// Channels are NR-ARFCNs: unsigned 32-bit at the exported operations, signed
// 32-bit in the band helper. Differences are taken in 64 bits and wrapped back
// to 32 (a channel that does not exist, -1, is written as 4294967295).

#include <cstdio>
#include <vector>

#include "BandHelper.h"
#include "FrequencyManager_tables.h"
#include "FrequencyManager_text.h"
#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;

// Band types of the duplex kinds whose downlink channels are the FTM channels.
struct ChannelRange {
    std::int32_t first;
    std::int32_t last;
};
// Both ends are inclusive and are compared with the NR band number itself, so n41 and n78 fall
// inside while n28 and n71 do not.
constexpr ChannelRange kUnchangedFtmChannelBands[] = {{34, 51}, {77, 86}};

// Keeps the low 32 bits. The subtraction is done in 64 bits beforehand because overflow in signed
// 32-bit arithmetic would be undefined.
std::int32_t Wrap32(std::int64_t value) {
    return static_cast<std::int32_t>(value);
}
std::uint32_t WrapU32(std::int64_t value) {
    return static_cast<std::uint32_t>(value);
}

std::int32_t BandTypeOf(KORA_NR_Band_TYPE band) {
    std::uint16_t bandType = 0;
    FM::KORA_UTIL_NR_KORA_Enum_to_Xral_Enum(band, &bandType);
    return bandType;
}

std::int32_t RfModeOf(KORA_NR_Band_TYPE band) {
    std::uint32_t rfMode = 0;
    FM::KORA_UTIL_NR_Band_KORA_to_FTM(band, &rfMode);
    return static_cast<std::int32_t>(rfMode);
}

// A null output pointer is skipped, so a caller may ask for just the values it needs. T is deduced
// from both arguments, which must therefore agree exactly; a signed channel has to go through
// WrapU32 before it can be stored.
template <class T>
void Put(T* out, T value) {
    if (out != nullptr) {
        *out = value;
    }
}

}  // namespace

// Turns one downlink channel into centre and point A of both links. If the channel is point A, the
// centre lies offsetMHz above it; otherwise point A lies offsetMHz below the given centre. The
// uplink side follows by subtracting the channel separation.
void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_PtAChannel_to_Freq(
    KORA_LogServicesHelper* log, KORA_NR_Band_TYPE band, double offsetMHz, bool channelIsPointA,
    CHANNEL_RANGE_ENUM range, std::uint32_t channel, double* dlFrequency, double* ulFrequency,
    std::uint32_t* dlChannel, std::uint32_t* ulChannel, std::uint32_t* ulPointAChannel,
    std::uint32_t* dlPointAChannel) {
    const std::int32_t bandType = BandTypeOf(band);
    const std::int32_t rfMode = RfModeOf(band);
    // Downlink minus uplink channel number: with a separation of 38000, downlink 428000 pairs with
    // uplink 390000.
    const std::int64_t separation = CBandHelper::ULDLChannelSeparation(bandType);
    const std::int32_t given = static_cast<std::int32_t>(channel);

    // A frequency of 0 marks an invalid channel. It is logged at most, and the outputs are still
    // written, so a caller that passes no log must test the frequencies itself.
    const double f = CBandHelper::DLChannelToFrequency(bandType, given);
    if (f == 0.0 && log != nullptr) {
        log->Error(0, "********** Error: The input Channel [%d] is not a valid channel for NR band [%d].",
                   static_cast<int>(given), static_cast<int>(band));
    }

    // A LOW, MID or HIGH channel comes from KORA_UTIL_NR_ChannelRange_to_Channel, which delivers
    // point A, so these ranges override a false channelIsPointA.
    const bool pointA = channelIsPointA || range == CHANNEL_RANGE_LOW || range == CHANNEL_RANGE_MID ||
                        range == CHANNEL_RANGE_HIGH;
    if (pointA) {
        const double dl = f + offsetMHz;
        // The centre channel is looked up by RF mode, not by band type. The downlink frequency
        // handed out is the sum dl itself, while the uplink frequency is read back from the uplink
        // channel.
        const std::int32_t dlCentre = CBandHelper::RFModeFrequencyToChannel(rfMode, dl, false);
        const std::int32_t ulCentre = Wrap32(dlCentre - separation);
        const double ul = CBandHelper::ULChannelToFrequency(bandType, ulCentre);
        if (ul == 0.0 && log != nullptr) {
            log->Error(
                0,
                "********** Error: The requested Point A EARFCN Channel [%d] is not a valid channel for NR "
                "band [%d].",
                static_cast<int>(given), static_cast<int>(band));
        }
        Put(dlFrequency, dl);
        Put(ulFrequency, ul);
        Put(dlChannel, WrapU32(dlCentre));
        Put(ulChannel, WrapU32(ulCentre));
        Put(dlPointAChannel, channel);
        // Point A moves by the same separation as the centre, which keeps their distance in
        // channels equal in both links.
        Put(ulPointAChannel, WrapU32(given - separation));
        return;
    }

    // The channel is the carrier centre.
    const std::int32_t ulCentre = Wrap32(given - separation);
    const double ul = CBandHelper::ULChannelToFrequency(bandType, ulCentre);
    if (ul == 0.0 && log != nullptr) {
        log->Error(
            0,
            "********** Error: The requested Center EARFCN Channel [%d] is not a valid channel for NR band "
            "[%d].",
            static_cast<int>(given), static_cast<int>(band));
    }
    // The reverse of the point A case. With a centre of 2140 MHz (428000) and an offset of 2.25
    // MHz, point A is 2137.75 MHz, channel 427550; a separation of 38000 puts the uplink point A
    // at 389550.
    const std::int32_t dlPointA = CBandHelper::RFModeFrequencyToChannel(rfMode, f - offsetMHz, false);
    Put(dlFrequency, f);
    Put(ulFrequency, ul);
    Put(dlChannel, channel);
    Put(ulChannel, WrapU32(ulCentre));
    Put(dlPointAChannel, WrapU32(dlPointA));
    Put(ulPointAChannel, WrapU32(dlPointA - separation));
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_ChannelRange_to_Channel(
    KORA_NR_Band_TYPE band, CHANNEL_RANGE_ENUM range, NR5G_Bandwidth bandwidth, NR5G_SCS spacing,
    KORA_NR_SUB_BAND_IDENTIFIER subBand, bool useSubBandChannels, std::uint32_t upperChannel,
    std::uint32_t lowerChannel, std::uint32_t* channel) {
    // The output is left untouched here, so the caller must already have put its channel number
    // there.
    if (range == CHANNEL_RANGE_UNDEFINED || range == CHANNEL_RANGE_NONE) {
        return;  // the channel was given as a number
    }
    // Each check throws its own exception.
    KORA_UTIL_NR_FR1_GetMaxRBNumber(bandwidth, NR5G_UL_WAVEFORM_CP_OFDM, spacing);
    const std::int32_t bandType = BandTypeOf(band);
    KORA_UTIL_NR_is_Valid_Bandwidth(band, bandwidth, spacing);
    const double spacingKHz = KORA_UTIL_NR_SCS_Enum_to_KHz(spacing);
    const double bandwidthMHz = KORA_UTIL_NR_Bandwidth_Enum_to_MHz(bandwidth);

    const std::int32_t upper = static_cast<std::int32_t>(upperChannel);
    const std::int32_t lower = static_cast<std::int32_t>(lowerChannel);
    std::int32_t ch = 0;
    // The upper and lower channels count only when both conditions hold; otherwise the carrier is
    // placed within the whole band.
    if (subBand != KORA_NR_SUB_BAND_FULL && useSubBandChannels) {
        const double span = CBandHelper::CalculateULFrequency(bandType, upper, false) -
                            CBandHelper::CalculateULFrequency(bandType, lower, false);
        // A carrier exactly as wide as the span passes: limits 20 MHz apart admit 20 MHz and
        // refuse 25 MHz.
        if (bandwidthMHz > span) {
            char message[kora::freq::kMessageSize];
            std::snprintf(
                message, sizeof(message),
                "********** Error: The requested Range [%d,%d] is not a valid option for the requested "
                "Bandwidth[%.0f].",
                static_cast<int>(lower), static_cast<int>(upper), bandwidthMHz);
            throw KORA_Exception(message, 0);
        }
        ch = CBandHelper::CalculateULChanBW_NR5G(bandType, range, upper, lower, spacingKHz, bandwidthMHz);
    } else {
        ch = CBandHelper::CalculateULChanBW_NR5G(bandType, range, spacingKHz, bandwidthMHz);
    }
    // The band helper's answer for a range it cannot place. The test must come before the
    // separation is added, since the sum would hide the mark.
    if (ch == 65535) {
        char message[kora::freq::kMessageSize];
        std::snprintf(
            message, sizeof(message),
            "********** Error: The requested Range [%d] is not a valid option for the requested Band[%d].",
            static_cast<int>(range), static_cast<int>(band));
        throw KORA_Exception(message, 0);
    }
    // The band helper places carriers in uplink channels; the result is the
    // downlink point A.
    Put(channel, WrapU32(static_cast<std::int64_t>(ch) + CBandHelper::ULDLChannelSeparation(bandType)));
}

void KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_is_Valid_Bandwidth(KORA_NR_Band_TYPE band,
                                                                            NR5G_Bandwidth bandwidth,
                                                                            NR5G_SCS spacing) {
    const std::int32_t rfMode = RfModeOf(band);
    const double requestedMHz = KORA_UTIL_NR_Bandwidth_Enum_to_MHz(bandwidth);
    const double spacingKHz = KORA_UTIL_NR_SCS_Enum_to_KHz(spacing);

    // A failed lookup and an empty list both fall through to the exception below; returning
    // normally is the sole sign of an allowed bandwidth.
    std::vector<std::int32_t> codes;
    if (CBandHelper::GetBandwidthList(rfMode, spacing, &codes)) {
        for (std::int32_t code : codes) {
            // The list holds rx_tx_bw_type codes and the request is an NR5G_Bandwidth, two
            // different numberings, so they are compared in MHz.
            const double mhz = KORA_UTIL_NR_Bandwidth_Enum_to_MHz(static_cast<rx_tx_bw_type>(code));
            // A code without a value (70 MHz converts to 0) matches nothing: an
            // unknown requested bandwidth, also 0 MHz, must not pass as allowed.
            if (mhz != 0.0 && mhz == requestedMHz) {
                return;
            }
        }
    }
    char message[kora::freq::kMessageSize];
    std::snprintf(
        message, sizeof(message),
        "********** Error: The requested BW [%0.1f] is not a valid type for the requested band[n%d] and "
        "SCS[%0.1f].",
        requestedMHz, static_cast<int>(band), spacingKHz);
    throw KORA_Exception(message, 0);
}

std::uint32_t KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_Band_DLChannel_to_FTM_Channel(
    KORA_NR_Band_TYPE band, std::uint32_t channel) {
    for (const ChannelRange& unchanged : kUnchangedFtmChannelBands) {
        if (band >= unchanged.first && band <= unchanged.last) {
            return channel;
        }
    }
    const std::int32_t bandType = BandTypeOf(band);
    // With a separation of 38000, 390000 becomes 428000. The sum is taken in 64 bits so that it
    // cannot overflow before it is wrapped.
    return WrapU32(static_cast<std::int64_t>(channel) + CBandHelper::ULDLChannelSeparation(bandType));
}

std::int32_t KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_UlChan_from_DlChan(KORA_NR_Band_TYPE band,
                                                                                    std::int32_t dlChannel) {
    // Nothing is checked or wrapped here: an invalid channel gives whatever the band helper
    // returns for it.
    return CBandHelper::CalculateULChan(BandTypeOf(band), dlChannel);
}
