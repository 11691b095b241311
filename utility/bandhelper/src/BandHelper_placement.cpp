// The band helper's part of NR carrier placement for the frequency manager:
// frequencies of valid channels, the channel of a frequency in the band of an
// RF mode, the maximum RB count of a bandwidth, and the uplink point-A channel
// of a LOW, MID or HIGH carrier over a band or a sub-band.

#include <algorithm>
#include <cstdio>
#include <optional>

#include "BandHelper.h"
#include "BandHelper_detail.h"
#include "BandHelper_tables.h"

using namespace BandHelperTables;
using BandHelperDetail::Compose;
using BandHelperDetail::ThrowBandError;

double CBandHelper::DLChannelToFrequency(std::int32_t bandType, std::int32_t channel) {
    if (!IsValidDLChannel(bandType, channel)) {
        return 0.0;
    }
    return CalculateDLFrequency(bandType, CalculateULChan(bandType, channel), true);
}

double CBandHelper::ULChannelToFrequency(std::int32_t bandType, std::int32_t channel) {
    if (!IsValidULChannel(bandType, channel)) {
        return 0.0;
    }
    return CalculateULFrequency(bandType, channel, true);
}

std::int32_t CBandHelper::RFModeFrequencyToChannel(std::int32_t rfMode, double frequencyMHz, bool uplink) {
    const std::int32_t bandType = RFModeToBandType(rfMode);
    const std::int32_t technology = BandTypeToTechnology(bandType);
    // To the nearest Hz: a truncated product (3349.14 MHz as 3349139999 Hz)
    // would move GSM and TD-SCDMA channels, which truncate, one channel down.
    const std::optional<long long> hz = BandHelperDetail::MegahertzToHz(frequencyMHz);
    if (!hz) {
        return -1;
    }
    std::int32_t channel = -1;
    if (!CalculateChannel(&channel, technology, &*hz, bandType, uplink)) {
        return -1;
    }
    return channel;
}

std::int32_t CBandHelper::GetNR5GMaxNumRB(rx_tx_bw_type bandwidth, double spacingKHz) {
    const std::int32_t code = static_cast<std::int32_t>(bandwidth);
    const auto row = std::find_if(kNrMaxRBTable.begin(), kNrMaxRBTable.end(),
                                  [&](const MaxRBRow& r) { return r.code == code; });
    const std::size_t column = spacingKHz == 15.0 ? 0 : spacingKHz == 30.0 ? 1 : 2;
    if (row == kNrMaxRBTable.end() || row->rb[column] <= 0) {
        ThrowBandError(Compose("CBandHelper::GetNR5GMaxNumRB Unmatched SCS(", spacingKHz,
                               ") and bandwidth type (", code, ")\n"));
    }
    return row->rb[column];
}

namespace {

// The smallest raster step of the band's RF mode; empty when it has none.
std::optional<std::uint32_t> SmallestRasterStep(const CBandHelper& raster, std::int32_t rfMode) {
    const auto row = raster.m_RasterSteps.find(rfMode);
    if (row == raster.m_RasterSteps.end() || row->second.empty()) {
        return std::nullopt;
    }
    return *std::min_element(row->second.begin(), row->second.end());
}

}  // namespace

std::int32_t CBandHelper::PlaceULCarrier(std::int32_t bandType, CHANNEL_RANGE_ENUM range, bool subBand,
                                         std::int32_t upperChannel, std::int32_t lowerChannel,
                                         double spacingKHz, double bandwidthMHz) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", bandwidthMHz);  // a cut text matches no bandwidth
    const std::int32_t code = BandwidthTextToType(text);
    const std::int32_t maxRB = GetNR5GMaxNumRB(static_cast<rx_tx_bw_type>(code), spacingKHz);

    double centre = 0.0;
    std::int32_t base = 0;  // where the raster is counted from
    if (kNrFr1FirstBand <= bandType && bandType <= kNrLastBand) {
        double lowerEdge = 0.0;
        double upperEdge = 0.0;
        if (subBand) {
            lowerEdge = CalculateULFrequency(bandType, lowerChannel, false);
            upperEdge = CalculateULFrequency(bandType, upperChannel, false);
            if (bandwidthMHz > upperEdge - lowerEdge) {
                ThrowBandError(Compose("CBandHelper::CalculateULChanBW_NR5G range \"", upperChannel, ",",
                                       lowerChannel, "\" not a valid option for the requested Bandwidth",
                                       bandwidthMHz, "."));
            }
            base = lowerChannel;
        } else {
            std::int32_t first = 0;
            std::int32_t last = 0;
            if (GetULChannelRange(bandType, &first, &last)) {
                lowerEdge = CalculateULFrequency(bandType, first, false);
                upperEdge = CalculateULFrequency(bandType, last, false);
            }
            base = first;
        }
        switch (static_cast<std::int32_t>(range)) {
            case kChannelRangeLow:
                centre = lowerEdge + bandwidthMHz / 2.0;
                break;
            case kChannelRangeMid:
                centre = (lowerEdge + upperEdge) / 2.0;
                break;
            case kChannelRangeHigh:
                centre = upperEdge - bandwidthMHz / 2.0;
                break;
            default:
                ThrowBandError(Compose("CBandHelper::CalculateULChanBW_NR5G range \"",
                                       static_cast<std::int32_t>(range), "\" not yet supported."));
        }
    }

    std::int32_t channel = NRFrequencyToChannel(centre, bandType);
    if (!IsValidULChannel(bandType, channel)) {
        // Down onto the raster, counted from the base channel.
        const std::optional<std::uint32_t> step =
            SmallestRasterStep(RasterGroup(), BandTypeToRFMode(bandType));
        if (step && *step != 0) {
            const std::int64_t distance = static_cast<std::int64_t>(channel) - base;
            channel = BandHelperDetail::WrapChannel(base + static_cast<std::int64_t>(*step) *
                                                               (distance / static_cast<std::int64_t>(*step)));
        }
    }
    const double pointA = CalculateULFrequency(bandType, channel, false) -
                          spacingKHz * (maxRB * 0.5) * kNrSubcarriersPerRB / 1000.0;
    return NRFrequencyToChannel(pointA, bandType);
}

std::int32_t CBandHelper::CalculateULChanBW_NR5G(std::int32_t bandType, CHANNEL_RANGE_ENUM range,
                                                 double spacingKHz, double bandwidthMHz) {
    return PlaceULCarrier(bandType, range, false, 0, 0, spacingKHz, bandwidthMHz);
}

std::int32_t CBandHelper::CalculateULChanBW_NR5G(std::int32_t bandType, CHANNEL_RANGE_ENUM range,
                                                 std::int32_t upperChannel, std::int32_t lowerChannel,
                                                 double spacingKHz, double bandwidthMHz) {
    return PlaceULCarrier(bandType, range, true, upperChannel, lowerChannel, spacingKHz, bandwidthMHz);
}
