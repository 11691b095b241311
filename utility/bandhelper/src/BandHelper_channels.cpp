// The band helper's channels of frequencies: the channel number of a frequency
// in a band, by technology, accepted only when the band's channel table knows
// it.
//
// Frequencies are compared with table bounds and centre frequencies in whole Hz
// (to the nearest Hz), so a frequency computed in floating point a rounding
// error away from a nominal value still matches it.

#include <cmath>

#include "BandHelper.h"
#include "BandHelper_detail.h"
#include "BandHelper_tables.h"

using namespace BandHelperTables;
using BandHelperDetail::Compose;
using BandHelperDetail::FindBand;
using BandHelperDetail::MegahertzToHz;
using BandHelperDetail::RoundToChannel;
using BandHelperDetail::TableHz;
using BandHelperDetail::ThrowBandError;

namespace {

// Both ends count as inside, because the tables put the first and last usable channel frequencies
// on the bounds themselves.
bool HoldsHz(long long hz, double firstMHz, double lastMHz) {
    return TableHz(firstMHz) <= hz && hz <= TableHz(lastMHz);
}

// Whether a WCDMA frequency is one of a direction's additional-channel centres.
bool IsAdditionalCentre(const WcdmaDirectionOffsets& offsets, long long hz) {
    for (const double centre : offsets.centres) {
        if (hz == TableHz(centre)) {
            return true;
        }
    }
    // A step of 0 marks a direction without an evenly spaced range; testing it first also keeps
    // the modulo below from dividing by zero.
    if (offsets.centreStep <= 0.0 || !HoldsHz(hz, offsets.firstCentre, offsets.lastCentre)) {
        return false;
    }
    // Band 101 downlink runs from 1932.5 MHz in steps of 5: 1937.5 leaves remainder 0 and matches,
    // while 1935.0 leaves 2,500,000 Hz and does not.
    return (hz - TableHz(offsets.firstCentre)) % TableHz(offsets.centreStep) == 0;
}

// Skips rows not meant for this direction, so band type 20005, which has a row only for
// channel-to-frequency, yields nullptr.
const LteChannelRow* FindLteChannelRow(std::int32_t bandType) {
    for (const LteChannelRow& row : kLteChannelTable) {
        if (row.bandType == bandType && row.toChannel) {
            return &row;
        }
    }
    return nullptr;
}

// The range is checked in 64 bits before narrowing, so a large value cannot wrap round into a
// plausible channel.
std::optional<std::int32_t> ToChannel(std::int64_t value) {
    if (value < kMinChannel || value > kMaxChannel) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

}  // namespace

// A false return does not mean *channel is untouched: most technologies store the converted number
// before it is validated. Null pointers, an unknown technology and a failed TD-SCDMA lookup leave
// it as it was. The CDMA conversion reports a bad band or frequency through ThrowBandError, and
// nothing here catches that.
bool CBandHelper::CalculateChannel(std::int32_t* channel, std::int32_t technology,
                                   const long long* frequencyHz, std::int32_t bandType, bool uplink) {
    if (channel == nullptr || frequencyHz == nullptr) {
        return false;
    }
    const double megahertz = static_cast<double>(*frequencyHz) / 1.0e6;
    std::int32_t result = 0;
    switch (technology) {
        case TECHNOLOGY_CDMA:
            result = CDMAFrequencyToChannel(megahertz, bandType, uplink);
            break;
        case TECHNOLOGY_WCDMA:
            result = WCDMAFrequencyToChannel(megahertz, bandType, uplink);
            *channel = result;
            // 0 is the conversion's "no channel" answer, never a channel found:
            // band II's all-ranges row starts at 0, which would pass it as valid.
            return result != 0 && IsValidChannel(bandType, result);
        case TECHNOLOGY_GSM:
            result = GSMFrequencyToChannel(megahertz, bandType, uplink);
            break;
        case TECHNOLOGY_LTE:
            result = LTEFrequencyToChannel(megahertz, bandType, uplink);
            break;
        case TECHNOLOGY_NR5G_MMW:
        case TECHNOLOGY_NR5G_SUB6:
            // No direction is passed, since the NR raster numbers a frequency the same way for
            // uplink and downlink.
            result = NRFrequencyToChannel(megahertz, bandType);
            break;
        case TECHNOLOGY_TDSCDMA: {
            // N = 5 x MHz truncated, looked up in the TD-SCDMA bands whatever
            // band type was given.
            const std::optional<std::int32_t> n = ToChannel(*frequencyHz / kTdscdmaHzPerChannel);
            // The division is done on integer Hz, so no floating-point error enters: 2,010,800,000
            // Hz gives 10054.
            if (!n) {
                return false;
            }
            for (const std::int32_t band : kTdscdmaChannelBands) {
                if (IsValidChannel(band, *n)) {
                    *channel = *n;
                    return true;
                }
            }
            return false;
        }
        default:
            return false;
    }
    *channel = result;
    return IsValidChannel(bandType, result);
}

std::int32_t CBandHelper::CDMAFrequencyToChannel(double frequencyMHz, std::int32_t bandType, bool uplink) {
    const std::optional<long long> hz = MegahertzToHz(frequencyMHz);
    bool hasRow = false;
    for (const CdmaChannelRule& rule : kCdmaChannelRules) {
        if (rule.bandType != bandType) {
            continue;
        }
        // Set before direction and range are tested, so the errors below can tell an unknown band
        // from a known band with an unusable frequency.
        hasRow = true;
        if (rule.uplink != uplink || !hz || !HoldsHz(*hz, rule.firstMHz, rule.lastMHz)) {
            continue;
        }
        // One band can need several rules. For band 200 downlink, 869.04 MHz falls in the second:
        // (869.04 - 870) / 0.03 + 1023 = 991.
        const double n = (frequencyMHz - rule.base) / rule.step + rule.add;
        if (const std::optional<std::int32_t> result = RoundToChannel(n)) {
            return *result;
        }
    }
    if (!hasRow) {
        ThrowBandError(
            Compose("CBandHelper::CDMAFrequencyToChannel Invalid band \"", BandToName(bandType), "\""));
    }
    // No return follows, so this call must not come back.
    ThrowBandError(Compose("CBandHelper::CDMAFrequencyToChannel Invalid band \"", BandToName(bandType),
                           " or Frequency \"", frequencyMHz, "\""));
}

std::int32_t CBandHelper::WCDMAFrequencyToChannel(double frequencyMHz, std::int32_t bandType, bool uplink) {
    double offset = 0.0;
    // A band without a row keeps offset 0.
    if (const WcdmaChannelOffsets* row = FindBand(kWcdmaChannelOffsets, bandType)) {
        const WcdmaDirectionOffsets& direction = uplink ? row->uplink : row->downlink;
        offset = direction.general;
        const std::optional<long long> hz = MegahertzToHz(frequencyMHz);
        // Additional centres lie off the general 200 kHz grid. Band 101 downlink at 1932.5 MHz
        // would give 9662.5 with the general offset 0; with 1850.1 it gives 5 x 82.4 = 412.
        if (hz && IsAdditionalCentre(direction, *hz)) {
            offset = direction.additional;
        }
    }
    // Rounded half away from zero; a value no channel can hold is no channel.
    const double n = std::round(kWcdmaChannelsPerMHz * (frequencyMHz - offset));
    const std::optional<std::int32_t> channel = std::isfinite(n) ? RoundToChannel(n) : std::nullopt;
    if (!channel || !IsValidChannel(bandType, *channel)) {
        return 0;
    }
    return *channel;
}

std::int32_t CBandHelper::GSMFrequencyToChannel(double frequencyMHz, std::int32_t bandType, bool uplink) {
    const GsmChannelRule* rule = FindBand(kGsmChannelRules, bandType);
    const std::optional<long long> hz = MegahertzToHz(frequencyMHz);
    if (rule == nullptr || !hz) {
        return -1;
    }
    // The rules are stored for the uplink only, so a downlink frequency is first moved down by the
    // duplex spacing: in band 2, 1805.2 MHz becomes 1710.2 MHz, channel 512.
    const std::int64_t uplinkHz = uplink ? *hz : *hz - rule->duplexHz;
    // Quotients truncate toward zero.
    std::int64_t n = rule->offset + (uplinkHz - rule->baseHz) / kGsmChannelSpacingHz;
    // EGSM's extension channels lie below the base frequency and come out negative: 880.2 MHz
    // uplink gives -49, which wraps to 975.
    if (bandType == kGsmEgsmBand && (n < 0 || n > kGsmEgsmLastLowChannel)) {
        n += kGsmEgsmWrap;
    }
    return ToChannel(n).value_or(-1);
}

std::int32_t CBandHelper::LTEFrequencyToChannel(double frequencyMHz, std::int32_t bandType, bool uplink) {
    const LteChannelRow* row = FindLteChannelRow(bandType);
    if (row == nullptr) {
        return 0;
    }
    // Rows without an uplink pair use the downlink figures in both directions. With a pair, band
    // type 20000 at 1950 MHz uplink gives 18000 + 10 x 30 = 18300.
    const bool uplinkPair = uplink && row->hasUplinkPair;
    const double low = uplinkPair ? row->uplinkLow : row->downlinkLow;
    const std::int32_t offset = uplinkPair ? row->uplinkOffset : row->downlinkOffset;
    return RoundToChannel(offset + kLteChannelsPerMHz * (frequencyMHz - low)).value_or(0);
}

std::int32_t CBandHelper::NRFrequencyToChannel(double frequencyMHz, std::int32_t bandType) {
    const NrBandRaster* band = BandHelperDetail::FindBandRange(kNrBandRasters, bandType);
    if (band == nullptr) {
        return 0;
    }
    // The band's raster value is a plain index, so the order of the kNrRasters rows must match it.
    // Band type 1577 uses raster 1, where 3600 MHz gives 600000 + 600 / 0.015 = 640000.
    const NrRaster& raster = kNrRasters[static_cast<std::size_t>(band->raster)];
    return RoundToChannel(raster.offset + (frequencyMHz - raster.base) / raster.step).value_or(0);
}
