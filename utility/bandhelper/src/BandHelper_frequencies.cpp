// The band helper's frequencies of channels: uplink and downlink frequency of
// a channel, the uplink channel of a downlink channel, the LTE, WCDMA and WLAN
// channel rules and the channel separation of a band type.

#include <cmath>

#include "BandHelper.h"
#include "BandHelper_detail.h"
#include "BandHelper_tables.h"

using namespace BandHelperTables;
using BandHelperDetail::Compose;
using BandHelperDetail::FindBand;
using BandHelperDetail::FindBandRange;
using BandHelperDetail::ThrowBandError;

namespace {

bool IsLteBand(std::int32_t bandType) {
    return BandHelperDetail::InBandRanges(kLteBandTypes, bandType);
}

// A null result doubles as the answer "not an NR band with a raster", and the callers branch on
// it.
const NrBandRaster* FindNrRaster(std::int32_t bandType) {
    return FindBandRange(kNrBandRasters, bandType);
}

// The LTE channel table row the channel-to-frequency direction reads.
const LteChannelRow* FindLteFrequencyRow(std::int32_t bandType) {
    // A row of the right band without toFrequency is passed over and the search goes on, which a
    // plain FindBand could not do.
    for (const LteChannelRow& row : kLteChannelTable) {
        if (row.bandType == bandType && row.toFrequency) {
            return &row;
        }
    }
    return nullptr;
}

// The value is the downlink channel minus its uplink channel. An unlisted band gets 0, so both
// directions then count from the same offset.
std::int32_t LteChannelSeparation(std::int32_t bandType) {
    const BandRangeValue* row = FindBandRange(kLteChannelSeparations, bandType);
    return row != nullptr ? row->value : 0;
}

std::int32_t NrChannelSeparation(std::int32_t bandType) {
    const double duplex = BandHelperDetail::BandValueOrZero(kNrDuplexSpacings, bandType);
    // The product is rounded rather than truncated, because a floating-point result just below a
    // whole number would otherwise lose one channel.
    return static_cast<std::int32_t>(std::lround(duplex * kNrChannelsPerDuplexMHz));
}

double Linear(double base, double step, std::int32_t channel, std::int32_t offset) {
    // Both numbers become doubles before the subtraction, so distant channels cannot overflow 32
    // bits. Base 100, step 0.2, channel 12 and offset 10 give 100.4.
    return base + step * (static_cast<double>(channel) - static_cast<double>(offset));
}

[[noreturn]] void ThrowInvalidBandOrChannel(std::int32_t bandType, std::int32_t channel) {
    ThrowBandError(Compose("CBandHelper::CalculateULFrequency Invalid frequency band \"",
                           CBandHelper::BandToName(bandType), " or channel \"", channel, "\""));
}

// The caller passes its own name for the text, and the band appears as its number, not its name.
[[noreturn]] void ThrowChannelNotSupported(const char* member, std::int32_t bandType, std::int32_t channel) {
    ThrowBandError(
        Compose("CBandHelper::", member, " \"", bandType, ": Channel\"", channel, "\" not yet supported."));
}

}  // namespace

// Band families are tried in a fixed order, and the first that claims the band decides. With
// noCheck only the table check is skipped; a channel that the chosen family cannot convert can
// still throw.
double CBandHelper::CalculateULFrequency(std::int32_t bandType, std::int32_t channel, bool noCheck) {
    if (!noCheck && !IsValidChannel(bandType, channel)) {
        return kInvalidFrequency;
    }
    if (FindBand(kWcdmaUplinkOffsets, bandType) != nullptr) {
        return WCDMAChannelToFrequency(bandType, channel);
    }
    if (kWlanFirstBand <= bandType && bandType <= kWlanLastBand) {
        const std::int32_t frequency = WLANChannelToFrequency(channel);
        if (frequency == -1) {
            ThrowInvalidBandOrChannel(bandType, channel);
        }
        return frequency;
    }
    if (const NrBandRaster* band = FindNrRaster(bandType)) {
        // The band's raster value is used directly as an index, so the order of kNrRasters must
        // match it.
        const NrRaster& raster = kNrRasters[static_cast<std::size_t>(band->raster)];
        return Linear(raster.base, raster.step, channel, raster.offset);
    }
    if (IsLteBand(bandType)) {
        return LTE_CalculateFrequency(bandType, channel, true);
    }
    // Separates two failures: a band that has rules but none for this channel throws, while a band
    // without any rule yields kInvalidFrequency.
    bool known = false;
    for (const LinearChannelRule& rule : kUplinkFrequencyRules) {
        if (bandType < rule.firstBand || bandType > rule.lastBand) {
            continue;
        }
        known = true;
        // A band may have several rules, each for its own stretch of channels, so a miss here
        // moves on to the next rule.
        if (rule.firstChannel <= channel && channel <= rule.lastChannel) {
            return Linear(rule.base, rule.step, channel, rule.offset);
        }
    }
    if (known) {
        ThrowInvalidBandOrChannel(bandType, channel);
    }
    return kInvalidFrequency;
}

double CBandHelper::CalculateDLFrequency(std::int32_t bandType, std::int32_t ulChannel, bool noCheck) {
    if (!noCheck && !IsValidChannel(bandType, ulChannel)) {
        return kInvalidFrequency;
    }
    // The check has already been made or waived, so it is not repeated. An exception from the
    // uplink calculation ends this call too, before any downlink rule is looked at.
    const double uplink = CalculateULFrequency(bandType, ulChannel, true);

    if (const BandValue* duplex = FindBand(kWcdmaDuplexSpacings, bandType)) {
        return uplink + duplex->value;
    }
    // Handled ahead of the general NR case, which would add the duplex spacing to every channel.
    if (bandType == kNrBandN66) {
        // n66's downlink is wider than its uplink: above the last paired uplink
        // channel the channel is a downlink channel of its own.
        if (ulChannel <= kNrBandN66LastPairedUplink) {
            return uplink + BandHelperDetail::BandValueOrZero(kNrDuplexSpacings, bandType);
        }
        if (IsValidDLChannel(bandType, ulChannel)) {
            // The raster formula makes no difference between directions, so the value computed as
            // uplink is already this channel's own frequency.
            return uplink;
        }
        ThrowChannelNotSupported("CalculateDLFrequency", bandType, ulChannel);
    }
    if (FindNrRaster(bandType) != nullptr) {
        return uplink + BandHelperDetail::BandValueOrZero(kNrDuplexSpacings, bandType);
    }
    if (bandType == kLteBand66) {
        // Band 66 likewise: a channel that is no uplink channel may be one of
        // the downlink's own channels.
        if (IsValidULChannel(bandType, ulChannel)) {
            return uplink + BandHelperDetail::BandValueOrZero(kLteDuplexSpacings, bandType);
        }
        if (IsValidDLChannel(bandType, ulChannel)) {
            // Computed afresh as a downlink channel, because the uplink direction gives a fixed
            // frequency for channels that only the downlink has.
            return LTE_CalculateFrequency(bandType, ulChannel, false);
        }
        ThrowChannelNotSupported("CalculateDLFrequency", bandType, ulChannel);
    }
    if (IsLteBand(bandType)) {
        return uplink + BandHelperDetail::BandValueOrZero(kLteDuplexSpacings, bandType);
    }
    for (const DownlinkFrequencyRule& rule : kDownlinkFrequencyRules) {
        if (bandType < rule.firstBand || bandType > rule.lastBand || ulChannel < rule.firstChannel ||
            ulChannel > rule.lastChannel) {
            continue;
        }
        // A rule either shifts the uplink frequency, its base being the distance (uplink 890.2
        // with base 45 gives 935.2), or describes a line of its own from the channel number.
        return rule.fromUplink ? uplink + rule.base : Linear(rule.base, rule.step, ulChannel, rule.offset);
    }
    // Reached when no rule matches both band and channel, so a channel outside the ranges of a
    // listed band ends here as well.
    ThrowBandError(Compose("Invalid/unsupported band enumeration: ", bandType));
}

std::int32_t CBandHelper::CalculateULChan(std::int32_t bandType, std::int32_t dlChannel) {
    if (bandType == kNrBandN66) {
        // The difference stays in 64 bits until it has been compared, so a wrapped value cannot
        // pass as a paired uplink channel.
        const std::int64_t uplink = static_cast<std::int64_t>(dlChannel) - ULDLChannelSeparation(bandType);
        return uplink <= kNrBandN66LastPairedUplink ? BandHelperDetail::WrapChannel(uplink) : dlChannel;
    }
    if (bandType == kLteBand66) {
        const std::int32_t uplink = BandHelperDetail::WrapChannel(static_cast<std::int64_t>(dlChannel) -
                                                                  ULDLChannelSeparation(bandType));
        // A downlink channel without an uplink partner is returned unchanged; CalculateDLFrequency
        // accepts such a channel as the downlink's own.
        return IsValidULChannel(bandType, uplink) ? uplink : dlChannel;
    }
    if (FindBand(kWcdmaDuplexSpacings, bandType) != nullptr || FindNrRaster(bandType) != nullptr ||
        IsLteBand(bandType)) {
        return BandHelperDetail::WrapChannel(static_cast<std::int64_t>(dlChannel) -
                                             ULDLChannelSeparation(bandType));
    }
    if (BandHelperDetail::InBandRanges(kSameChannelBandTypes, bandType)) {
        return dlChannel;
    }
    ThrowBandError(Compose("CBandHelper::CalculateULChan Band \"", bandType, "\" not yet supported."));
}

double CBandHelper::LTE_CalculateFrequency(std::int32_t bandType, std::int32_t channel, bool uplink) {
    // Without a row the low edges and the offset are 0, and the calculation goes on without an
    // error.
    const LteChannelRow* row = FindLteFrequencyRow(bandType);
    const double downlinkLow = row != nullptr ? row->downlinkLow : 0.0;
    const std::int32_t downlinkOffset = row != nullptr ? row->downlinkOffset : 0;
    // A row without an uplink pair uses the downlink's low edge for both directions.
    const double uplinkLow = row == nullptr ? 0.0 : row->hasUplinkPair ? row->uplinkLow : row->downlinkLow;

    // This branch comes before the test of the direction, so uplink has no effect for these bands.
    // A distance of 7 is block 1, remainder 2: the low edge plus 20 MHz plus two channel spacings.
    if (BandHelperDetail::InBandRanges(kLteTwentyMHzBlockBands, bandType)) {
        // Channels in blocks of five, 20 MHz apart (floor of the block, the
        // remainder with the sign of the distance).
        const std::int64_t d = static_cast<std::int64_t>(channel) - downlinkOffset;
        const std::int64_t remainder = d % kLteChannelsPerBlock;
        const double block = std::floor(static_cast<double>(d) / static_cast<double>(kLteChannelsPerBlock));
        return downlinkLow + kLteBlockSpacingMHz * block +
               kLteChannelSpacingMHz * static_cast<double>(remainder);
    }
    if (!uplink) {
        return downlinkLow + kLteChannelSpacingMHz * (static_cast<double>(channel) - downlinkOffset);
    }
    // Must follow the downlink return above, since CalculateDLFrequency asks for the downlink of
    // channels that are no uplink channels. In the uplink direction all of those share one fixed
    // frequency.
    if (bandType == kLteBand66 && !IsValidULChannel(bandType, channel)) {
        if (IsValidDLChannel(bandType, channel)) {
            return kLteBand66UplinkTop;
        }
        ThrowChannelNotSupported("LTE_CalculateFrequency", bandType, channel);
    }
    // The uplink offset follows from the downlink's, with the same sign rule as CalculateULChan.
    // Offset 600 and separation -18000 give 18600, so channel 18610 lies ten spacings above
    // uplinkLow.
    const double uplinkOffset =
        static_cast<double>(downlinkOffset) - static_cast<double>(LteChannelSeparation(bandType));
    return uplinkLow + kLteChannelSpacingMHz * (static_cast<double>(channel) - uplinkOffset);
}

double CBandHelper::WCDMAChannelToFrequency(std::int32_t bandType, std::int32_t uarfcn) {
    const WcdmaUplinkOffset* row = FindBand(kWcdmaUplinkOffsets, bandType);
    double offset = 0.0;
    if (row != nullptr) {
        // Channels in the row's additional range have an offset of their own; the others use the
        // general one. A band without a row keeps offset 0.
        offset =
            row->additionalFirst <= uarfcn && uarfcn <= row->additionalLast ? row->additional : row->general;
    }
    return kWcdmaChannelSpacingMHz * static_cast<double>(uarfcn) + offset;
}

std::int32_t CBandHelper::WLANChannelToFrequency(std::int32_t channel) {
    for (const WlanChannelRule& rule : kWlanChannelRules) {
        // The range test comes first, so the remainder is taken of a distance that is not
        // negative. With first 36 and stride 4, channel 40 matches and 38 does not.
        if (rule.first <= channel && channel <= rule.last && (channel - rule.first) % rule.stride == 0) {
            // The spacing multiplies the channel number itself, not its distance from first: base
            // 5000, spacing 5 and channel 36 give 5180.
            return rule.base + rule.spacing * channel;
        }
    }
    // No frequency; CalculateULFrequency turns this value into an exception.
    return -1;
}

std::int32_t CBandHelper::ULDLChannelSeparation(std::int32_t bandType) {
    // Listed separations come first and so override the values worked out per family below.
    if (const BandRangeValue* row = FindBandRange(kChannelSeparations, bandType)) {
        return row->value;
    }
    if (BandHelperDetail::IsNrFr1(bandType)) {
        // NR separations are derived from the duplex spacing, so a change to that table also moves
        // the channels CalculateULChan returns.
        return NrChannelSeparation(bandType);
    }
    // LTE, with the second band type of band 38 (a TDD band like its first).
    if ((kLteFirstBand <= bandType && bandType <= kLteLastBand) || bandType == kLteBand38Second) {
        return LteChannelSeparation(bandType);
    }
    return kNoChannelSeparation;
}
