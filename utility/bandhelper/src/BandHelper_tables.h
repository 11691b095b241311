#pragma once
// Constant tables of the band helper's channel part, one data file per group:
//   BandHelper_channel_tables.cpp     channel definitions of every band type
//   BandHelper_bandwidth_tables.cpp   NR bandwidth lists (not in the algorithm
//                                     library's build)
//   BandHelper_raster_tables.cpp      NR raster steps, RF mode of a band type
//   BandHelper_conversion_tables.cpp  channel <-> frequency rules, duplex
//                                     spacings, channel separations, maximum
//                                     RB counts
// The tables are plain constants; the group objects and the conversions read
// them. Nothing here is built at load time.

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <span>

namespace BandHelperTables {

inline constexpr std::int32_t kMinChannel = std::numeric_limits<std::int32_t>::min();
inline constexpr std::int32_t kMaxChannel = std::numeric_limits<std::int32_t>::max();

// Band-type groups the conversions switch on.
inline constexpr std::int32_t kNrFr1FirstBand = 1500;
inline constexpr std::int32_t kNrFr1LastBand = 1594;
inline constexpr std::int32_t kNrLastBand = 1760;  // NR FR1 and FR2: 1500 to 1760
inline constexpr std::int32_t kLteFirstBand = 20000;
inline constexpr std::int32_t kLteLastBand = 20510;
inline constexpr std::int32_t kLteBand38Second = 21037;  // a second band type for LTE band 38
inline constexpr std::int32_t kWlanFirstBand = 1100;
inline constexpr std::int32_t kWlanLastBand = 1101;

inline constexpr double kInvalidFrequency = -999.0;

// CHANNEL_RANGE_ENUM values the carrier placement knows.
inline constexpr std::int32_t kChannelRangeLow = 0;
inline constexpr std::int32_t kChannelRangeMid = 1;
inline constexpr std::int32_t kChannelRangeHigh = 2;

// NR5G_SCS values that select a bandwidth list (any other: 60 kHz).
inline constexpr std::int32_t kScs15kHz = 0;
inline constexpr std::int32_t kScs30kHz = 1;

// ---------------------------------------------------------------------------
// Channel definitions
// ---------------------------------------------------------------------------

struct ChannelRange {
    std::int32_t first;
    std::int32_t last;
};

// How a band type's all-ranges row is formed.
enum class AllRanges : std::uint8_t {
    kSame,            // the one range list both definitions hold
    kDownlinkUplink,  // the downlink ranges, then the uplink ranges
    kListed,          // the ranges of the row's own list
    kNone,            // no all-ranges row
};

// One band type: its downlink and uplink definitions (no ranges = no
// definition; every definition has at least one range) and its all-ranges row.
struct ChannelTableRow {
    std::int32_t bandType;
    std::initializer_list<ChannelRange> downlinkRanges;
    std::initializer_list<std::int32_t> downlinkSingles;
    std::initializer_list<ChannelRange> uplinkRanges;
    std::initializer_list<std::int32_t> uplinkSingles;
    AllRanges allRanges;
    std::initializer_list<ChannelRange> listedRanges;
};

extern const std::span<const ChannelTableRow> kChannelTable;

// ---------------------------------------------------------------------------
// NR bandwidth lists and raster steps (keyed by RF mode)
// ---------------------------------------------------------------------------

// The rx_tx_bw_type codes a band allows per subcarrier spacing; an empty list
// means the band has no row for that spacing.
struct BandwidthRow {
    std::int32_t rfMode;
    std::int32_t bandType;  // the band the row was written for
    std::initializer_list<std::int32_t> scs15;
    std::initializer_list<std::int32_t> scs30;
    std::initializer_list<std::int32_t> scs60;
};

struct RasterRow {
    std::int32_t rfMode;
    std::int32_t bandType;  // the band the row was written for
    std::initializer_list<std::uint16_t> steps;
};

struct BandTypeRFMode {
    std::int32_t bandType;
    std::int32_t rfMode;
};

struct BandwidthText {
    const char* text;
    std::int32_t code;
};

extern const std::span<const BandwidthRow> kBandwidthTable;
extern const std::span<const RasterRow> kRasterTable;
extern const std::span<const BandTypeRFMode> kBandTypeRFModes;  // sorted by band type
extern const std::span<const BandwidthText> kBandwidthTexts;
inline constexpr std::int32_t kNoRFMode = 255;
inline constexpr std::int32_t kNoBandwidthCode = 19;

// ---------------------------------------------------------------------------
// Channel to frequency and back
// ---------------------------------------------------------------------------

// A linear channel rule: for band types firstBand..lastBand and channels
// firstChannel..lastChannel, the frequency is base + step x (channel - offset)
// MHz. Rules of a band type are tried in order.
struct LinearChannelRule {
    std::int32_t firstBand;
    std::int32_t lastBand;
    std::int32_t firstChannel;
    std::int32_t lastChannel;
    double base;
    double step;
    std::int32_t offset;
};

// Uplink frequency rules (GSM, CDMA2000 reverse link, short-range, broadcast,
// TD-SCDMA, FM radio, WiGig). A band type listed here whose channel matches no
// rule is refused.
extern const std::span<const LinearChannelRule> kUplinkFrequencyRules;

// Downlink frequency of an uplink channel: either the uplink frequency plus
// base MHz (fromUplink), or a linear rule in the channel itself.
struct DownlinkFrequencyRule {
    std::int32_t firstBand;
    std::int32_t lastBand;
    std::int32_t firstChannel;
    std::int32_t lastChannel;
    bool fromUplink;
    double base;
    double step;
    std::int32_t offset;
};
extern const std::span<const DownlinkFrequencyRule> kDownlinkFrequencyRules;

// A value per band type (duplex spacing in MHz).
struct BandValue {
    std::int32_t bandType;
    double value;
};

// A value per range of band types (channel separations).
struct BandRangeValue {
    std::int32_t firstBand;
    std::int32_t lastBand;
    std::int32_t value;
};

struct BandTypeRange {
    std::int32_t firstBand;
    std::int32_t lastBand;
};

// LTE channel table (TS 36.101: F = F_low + 0.1 (N - N_offset)). Rows without
// an uplink pair use the downlink pair both ways. toFrequency/toChannel say
// which direction of conversion reads the row.
struct LteChannelRow {
    std::int32_t bandType;
    double downlinkLow;
    std::int32_t downlinkOffset;
    bool hasUplinkPair;
    double uplinkLow;
    std::int32_t uplinkOffset;  // the channel-of-frequency direction's offset
    bool toFrequency;
    bool toChannel;
};
extern const std::span<const LteChannelRow> kLteChannelTable;
extern const std::span<const BandRangeValue> kLteChannelSeparations;  // others 0
extern const std::span<const BandTypeRange> kLteBandTypes;            // handled LTE band types
extern const std::span<const BandTypeRange> kLteTwentyMHzBlockBands;  // 20124, 20126
inline constexpr std::int32_t kLteBand66 = 20065;
inline constexpr double kLteBand66UplinkTop = 1780.0;  // answer for a band 66 downlink-only channel
inline constexpr double kLteChannelSpacingMHz = 0.1;
inline constexpr double kLteChannelsPerMHz = 10.0;
inline constexpr std::int64_t kLteChannelsPerBlock = 5;  // bands 125 and 127
inline constexpr double kLteBlockSpacingMHz = 20.0;

extern const std::span<const BandValue> kLteDuplexSpacings;    // others 0
extern const std::span<const BandValue> kNrDuplexSpacings;     // others 0
extern const std::span<const BandValue> kWcdmaDuplexSpacings;  // 100 to 110, 118

// Channel separations that are not derived from a duplex spacing.
extern const std::span<const BandRangeValue> kChannelSeparations;
inline constexpr std::int32_t kNoChannelSeparation = 99999;

// Band types whose uplink channel number equals the downlink one.
extern const std::span<const BandTypeRange> kSameChannelBandTypes;

// The global frequency raster of TS 38.104: F = base + step x (N - offset).
struct NrRaster {
    double base;
    double step;
    std::int32_t offset;
};
struct NrBandRaster {
    std::int32_t firstBand;
    std::int32_t lastBand;
    std::int32_t raster;  // index into kNrRasters
};
extern const std::span<const NrRaster> kNrRasters;
extern const std::span<const NrBandRaster> kNrBandRasters;
inline constexpr std::int32_t kNrBandN66 = 1565;
inline constexpr std::int32_t kNrBandN66LastPairedUplink = 356000;
inline constexpr std::int32_t kNrChannelsPerDuplexMHz = 200;
inline constexpr double kNrSubcarriersPerRB = 12.0;

// WCDMA uplink UARFCN to frequency: 0.2 n + offset, the additional-channel
// offset for channels additionalFirst..additionalLast. The band types listed
// are the WCDMA bands the conversions handle.
struct WcdmaUplinkOffset {
    std::int32_t bandType;
    double general;
    double additional;
    std::int32_t additionalFirst;
    std::int32_t additionalLast;
};
extern const std::span<const WcdmaUplinkOffset> kWcdmaUplinkOffsets;
inline constexpr double kWcdmaChannelSpacingMHz = 0.2;
inline constexpr double kWcdmaChannelsPerMHz = 5.0;

// WCDMA frequency to UARFCN: additional channels are recognised only at their
// centre frequencies, given as a list or as first..last in steps of step MHz.
struct WcdmaDirectionOffsets {
    double general;
    double additional;
    double firstCentre;
    double lastCentre;
    double centreStep;  // 0: no stepped centres
    std::initializer_list<double> centres;
};
struct WcdmaChannelOffsets {
    std::int32_t bandType;
    WcdmaDirectionOffsets downlink;
    WcdmaDirectionOffsets uplink;
};
extern const std::span<const WcdmaChannelOffsets> kWcdmaChannelOffsets;

// CDMA2000 frequency to channel: within firstMHz..lastMHz (inclusive),
// N = (f - base) / step + add. Rows of a band type and direction are tried in
// order.
struct CdmaChannelRule {
    std::int32_t bandType;
    bool uplink;
    double firstMHz;
    double lastMHz;
    double base;
    double step;
    std::int32_t add;
};
extern const std::span<const CdmaChannelRule> kCdmaChannelRules;

// GSM frequency to ARFCN, in Hz: N = offset + (uplink Hz - base Hz) / 200 kHz,
// truncated; the downlink is duplexHz above the uplink.
struct GsmChannelRule {
    std::int32_t bandType;
    std::int64_t duplexHz;
    std::int64_t baseHz;
    std::int32_t offset;
};
extern const std::span<const GsmChannelRule> kGsmChannelRules;
inline constexpr std::int64_t kGsmChannelSpacingHz = 200000;
inline constexpr std::int32_t kGsmEgsmBand = 0;
inline constexpr std::int32_t kGsmEgsmLastLowChannel = 128;
inline constexpr std::int32_t kGsmEgsmWrap = 1024;

// TD-SCDMA: N = 5 x MHz, looked up in these band types in order.
extern const std::span<const std::int32_t> kTdscdmaChannelBands;
inline constexpr std::int64_t kTdscdmaHzPerChannel = 200000;  // N = 5 x MHz

// WLAN channels: every stride-th channel from first to last has the centre
// frequency base + spacing x channel MHz.
struct WlanChannelRule {
    std::int32_t first;
    std::int32_t last;
    std::int32_t stride;
    std::int32_t base;
    std::int32_t spacing;
};
extern const std::span<const WlanChannelRule> kWlanChannelRules;

// Maximum RB counts of TS 38.101-1 Table 5.3.2-1 (with its 70 MHz row) by
// rx_tx_bw_type code; -1 where no configuration is allowed. Columns: 15, 30,
// 60 kHz.
struct MaxRBRow {
    std::int32_t code;
    std::int32_t megahertz;
    std::int32_t rb[3];
};
extern const std::span<const MaxRBRow> kNrMaxRBTable;

}  // namespace BandHelperTables
