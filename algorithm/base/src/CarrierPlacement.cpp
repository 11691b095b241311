// Placing the carriers of a test in frequency, and the check of their
// settings that comes before anything is configured.

#include <algorithm>
#include <string>

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Exception.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "SessionRecords.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;

// The highest valid index, not a count: carriers run from 0 to 9.
constexpr std::uint32_t kLastCarrier = 9;

// Makes a session number usable as an index into m_CarrierData: -1 becomes 0 and 12 becomes 9.
std::uint32_t Clamped(std::int32_t index) {
    return static_cast<std::uint32_t>(std::clamp<std::int32_t>(index, 0, kLastCarrier));
}

// Index 0 is "PCC", index 2 is "SCC2"; the name prefixes the error text of a failed check.
std::string CarrierName(std::uint32_t index) {
    return index == 0 ? std::string("PCC") : "SCC" + std::to_string(index);
}

}  // namespace

double KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Place_Carrier(std::uint32_t index) {
    if (index > kLastCarrier) {
        return 0.0;
    }
    KORA_SUB6_CC_Data& c = m_pInputs->m_CarrierData[index];
    KORA_LogServicesHelper* log = &m_LogServicesHelper;
    c.m_DuplexMode = FM::KORA_UTIL_NR_Band_to_DuplexingMode(c.m_Band);
    // Must precede the frequency step, which reads m_PointAChannel.
    FM::KORA_UTIL_NR_ChannelRange_to_Channel(
        c.m_Band, c.m_ChannelRange, c.m_Bandwidth, c.m_SubCarrierSpacing, c.m_SubBandId,
        c.m_SubBandULChannelRangeSet, c.m_SubBandULChannelHigh, c.m_SubBandULChannelLow, &c.m_PointAChannel);
    // Needed twice: as input to the frequency calculation below and as the return value.
    const double offset = FM::KORA_UTIL_NR_PtA_to_Center_Offset_MHz(log, c.m_Bandwidth, c.m_SubCarrierSpacing,
                                                                    c.m_BandwidthPartOffset);
    FM::KORA_UTIL_NR_PtAChannel_to_Freq(log, c.m_Band, offset, m_pInputs->m_ApplyPointAChannel,
                                        c.m_ChannelRange, c.m_PointAChannel, &c.m_DLFrequencyMHz,
                                        &c.m_ULFrequencyMHz, &c.m_DLChannel, &c.m_ULChannel,
                                        &c.m_ULPointAChannel, &c.m_DLPointAChannel);
    // Tested only when the sub-band limits are set, and after the uplink channel is known. Both
    // limits are inclusive. A channel outside them is logged and the placement continues.
    if (c.m_SubBandULChannelRangeSet &&
        (c.m_ULChannel > c.m_SubBandULChannelHigh || c.m_ULChannel < c.m_SubBandULChannelLow)) {
        log->Error(0, "The expected channel(%d) is not within assigned channel range", c.m_ULChannel);
    }
    FM::KORA_UTIL_NR_FR1_GetUlRbAllocation(log, c.m_RBAllocation, c.m_Bandwidth, c.m_SubCarrierSpacing,
                                           c.m_OfdmType, &c.m_ULRBStart, &c.m_ULRBNumberOf);
    return offset;
}

// Works in two passes, first checking every carrier in use and then placing them, so a refused
// setting throws before any carrier has been placed.
void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Place_Carriers() {
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    // The active carrier's block as the next attribute would leave it: its
    // settings are the current fields.
    const std::uint32_t active = Clamped(in.m_ActiveCarrier);
    // Has to come before the checks, which read the carrier blocks and not the current fields.
    kora::algorithm::CopyCurrentToCarrier(in, in.m_CarrierData[active]);
    const std::uint32_t lastUplink = Clamped(in.m_ULCAType);
    // The CA types serve as the index of the last carrier in each direction. With downlink 3 and
    // uplink 1, carriers 0 to 3 are checked and placed, but only 0 and 1 can transmit.
    const std::uint32_t last = std::max(Clamped(in.m_DLCAType), lastUplink);
    for (std::uint32_t i = 0; i <= last; ++i) {
        const KORA_SUB6_CC_Data& c = in.m_CarrierData[i];
        KORA_NR_Carrier_Settings settings;
        settings.band = c.m_Band;
        settings.bandwidth = c.m_Bandwidth;
        settings.spacing = c.m_SubCarrierSpacing;
        settings.range = c.m_ChannelRange;
        // Taken before Place_Carrier runs in this call, so the channel, like the RB start and
        // count below, is the one the block holds now.
        settings.channel = c.m_PointAChannel;
        settings.channelIsPointA = in.m_ApplyPointAChannel;
        settings.bandwidthPartOffset = c.m_BandwidthPartOffset;
        settings.subBand = c.m_SubBandId;
        settings.useSubBandChannels = c.m_SubBandULChannelRangeSet;
        settings.subBandUpperChannel = c.m_SubBandULChannelHigh;
        settings.subBandLowerChannel = c.m_SubBandULChannelLow;
        // The uplink allocation matters where the handset transmits: on an
        // uplink carrier of a transmit test.
        settings.transmits = i <= lastUplink && m_pInputsBase->m_TriggerType == 0;
        settings.allocation = c.m_RBAllocation;
        settings.waveform = c.m_OfdmType;
        settings.startRB = c.m_ULRBStart;
        settings.numRB = c.m_ULRBNumberOf;
        try {
            FM::KORA_UTIL_NR_Check_Carrier(settings);
        } catch (const KORA_Exception& e) {
            // The host logs and reports what it catches.
            throw KORA_Exception(CarrierName(i) + ": " + e.get_ExceptionText(), 0);
        }
    }
    for (std::uint32_t i = 0; i <= last; ++i) {
        const double offset = Place_Carrier(i);
        // Only the first carrier's offset is kept in the internals; the others' are dropped.
        if (i == 0) {
            m_pInternals->m_CenterOffsetMHz = offset;
        }
    }
    // Comes after the loop so that the active carrier's block is handed on with its placed
    // channels and frequencies, when that carrier is among those in use.
    SetGenericCarrierData(m_pInputs, &in.m_CarrierData[active]);
}
