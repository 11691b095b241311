// The band helper's part of NR carrier placement for the frequency manager:
// frequencies of valid channels, the channel of a frequency in the band of an
// RF mode, the maximum RB count of a bandwidth, and the uplink point-A channel
// of a LOW, MID or HIGH carrier over a band or a sub-band.

#include <algorithm>
#include <cmath>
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

// The global raster of an NR band type (base MHz, step MHz, channel offset);
// null for a band type the conversions do not handle.
const NrRaster* GlobalRaster(std::int32_t bandType) {
    const NrBandRaster* band = BandHelperDetail::FindBandRange(kNrBandRasters, bandType);
    return band != nullptr ? &kNrRasters[static_cast<std::size_t>(band->raster)] : nullptr;
}

// A frequency on the 100 kHz grid that every NR band edge lies on.
double To100kHz(double megahertz) {
    return std::round(megahertz * 10.0) / 10.0;
}

// Which raster channel a placement takes.
enum class Snap { Up, Nearest, Down };

// The channel that is a whole multiple of step nearest to the frequency in the
// direction asked. The quotient is taken with a little slack, so that a
// frequency computed in floating point a hair off a raster point (1922.5 MHz
// as 384500.00000000006) counts as that point.
std::optional<std::int32_t> SnapToRaster(const NrRaster& raster, double megahertz, std::int32_t step,
                                         Snap snap) {
    constexpr double kSlack = 1e-6;
    const double quotient = (raster.offset + (megahertz - raster.base) / raster.step) / step;
    double whole = 0.0;
    switch (snap) {
        case Snap::Up:
            whole = std::ceil(quotient - kSlack);
            break;
        case Snap::Down:
            whole = std::floor(quotient + kSlack);
            break;
        case Snap::Nearest:
            whole = std::floor(quotient + 0.5);
            break;
    }
    return BandHelperDetail::RoundToChannel(whole * step);
}

}  // namespace

std::int32_t CBandHelper::GetNR5GCarrierRasterStep(std::int32_t bandType, double spacingKHz) {
    const NrRaster* global = GlobalRaster(bandType);
    const CBandHelper& raster = RasterGroup();
    const auto row = raster.m_RasterSteps.find(BandTypeToRFMode(bandType));
    if (global == nullptr || row == raster.m_RasterSteps.end() || row->second.empty()) {
        return 0;
    }
    const double globalKHz = global->step * 1000.0;
    std::uint16_t narrowest = row->second.front();
    std::uint16_t chosen = 0;
    for (const std::uint16_t step : row->second) {
        narrowest = std::min(narrowest, step);
        // Compared in whole Hz: 3 steps of 5 kHz are exactly 15 kHz.
        if (std::llround(step * globalKHz * 1000.0) <= std::llround(spacingKHz * 1000.0)) {
            chosen = std::max(chosen, step);
        }
    }
    return chosen != 0 ? chosen : narrowest;
}

bool CBandHelper::GetNR5GBandEdges(std::int32_t bandType, bool uplink, double* lowerMHz, double* upperMHz) {
    if (bandType < kNrFr1FirstBand || bandType > kNrLastBand) {
        return false;
    }
    const CBandHelper& group = ChannelGroup();
    const auto& definitions = uplink ? group.m_ULChannelDefinitions : group.m_DLChannelDefinitions;
    const auto it = definitions.find(bandType);
    if (it == definitions.end() || it->second.m_Ranges.empty()) {
        return false;
    }
    const auto [first, last] = it->second.m_Ranges.front();
    // The channel arithmetic of both directions is the same on NR's global
    // raster: the frequency of a channel number does not depend on the link.
    const double lower = CalculateULFrequency(bandType, first, true);
    const double upper = CalculateULFrequency(bandType, last, true);
    if (lowerMHz != nullptr) {
        *lowerMHz = To100kHz(lower);
    }
    if (upperMHz != nullptr) {
        *upperMHz = To100kHz(upper);
    }
    return true;
}

std::int32_t CBandHelper::PlaceULCarrier(std::int32_t bandType, CHANNEL_RANGE_ENUM range, bool subBand,
                                         std::int32_t upperChannel, std::int32_t lowerChannel,
                                         double spacingKHz, double bandwidthMHz) {
    char text[64];
    std::snprintf(text, sizeof text, "%.0f", bandwidthMHz);  // a cut text matches no bandwidth
    const std::int32_t code = BandwidthTextToType(text);
    const std::int32_t maxRB = GetNR5GMaxNumRB(static_cast<rx_tx_bw_type>(code), spacingKHz);

    std::int32_t channel = 0;
    const NrRaster* global = GlobalRaster(bandType);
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
        } else if (!GetNR5GBandEdges(bandType, true, &lowerEdge, &upperEdge) &&
                   !GetNR5GBandEdges(bandType, false, &lowerEdge, &upperEdge)) {
            // Without the band's edges the carrier would be placed around 0 MHz.
            ThrowBandError(Compose("CBandHelper::CalculateULChanBW_NR5G band type \"", bandType,
                                   "\" has no channel range to place a carrier in."));
        }
        // A downlink-only band has its one range on the downlink: the carrier
        // is placed there (its channel separation is 0).
        double centre = 0.0;
        Snap snap = Snap::Nearest;
        switch (static_cast<std::int32_t>(range)) {
            case kChannelRangeLow:
                // Up, so that the carrier's lower edge stays in the band.
                centre = lowerEdge + bandwidthMHz / 2.0;
                snap = Snap::Up;
                break;
            case kChannelRangeMid:
                centre = (lowerEdge + upperEdge) / 2.0;
                break;
            case kChannelRangeHigh:
                centre = upperEdge - bandwidthMHz / 2.0;
                snap = Snap::Down;
                break;
            default:
                ThrowBandError(Compose("CBandHelper::CalculateULChanBW_NR5G range \"",
                                       static_cast<std::int32_t>(range), "\" not yet supported."));
        }
        const std::int32_t step = GetNR5GCarrierRasterStep(bandType, spacingKHz);
        if (global != nullptr && step > 0) {
            channel = SnapToRaster(*global, centre, step, snap).value_or(0);
        } else {
            channel = NRFrequencyToChannel(centre, bandType);
        }
    } else {
        channel = NRFrequencyToChannel(0.0, bandType);
    }
    // An NR channel's frequency depends neither on the link nor on the band's
    // channel lists: the centre of a downlink-only band's carrier, or of a band
    // without an all-ranges row (n50), converts as well.
    const bool nr = kNrFr1FirstBand <= bandType && bandType <= kNrLastBand;
    const double pointA = CalculateULFrequency(bandType, channel, nr) -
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
