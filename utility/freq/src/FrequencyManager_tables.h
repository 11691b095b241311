#pragma once
// The frequency manager's constant tables (defined in
// KORA_Utility_Vantor_Frequency_Manager_tables.cpp). Plain constant data with
// constant initialisation, so nothing depends on the order in which the
// library's objects are initialised.

#include <cstddef>
#include <cstdint>

#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace kora::freq {

// ---- NR enumerations and conversions --------------------------------------

// The 12 NR5G_Bandwidth values, in the row order of the maximum-RB table.
inline constexpr std::size_t kBandwidthCount = 12;
extern const NR5G_Bandwidth kBandwidths[kBandwidthCount];

// MHz of the rx_tx_bw_type codes 0 to 17 (18, 70 MHz, converts to 0).
inline constexpr std::size_t kRxTxBandwidthCount = 18;
extern const double kRxTxBandwidthMHz[kRxTxBandwidthCount];

// Subcarrier spacings in kHz by NR5G_SCS index.
inline constexpr std::size_t kSpacingCount = 5;
extern const double kSpacingKHz[kSpacingCount];

struct BandRange {
    std::int32_t first;
    std::int32_t last;
    KORA_NR_DuplexingMode_TYPE mode;
};
inline constexpr std::size_t kDuplexRangeCount = 4;
extern const BandRange kDuplexRanges[kDuplexRangeCount];  // bands not listed are FDD

inline constexpr std::size_t kSdlBandCount = 2;
extern const std::int32_t kSdlBands[kSdlBandCount];
inline constexpr std::size_t kSulBandCount = 6;
extern const std::int32_t kSulBands[kSulBandCount];

struct BandRfMode {
    std::int32_t band;
    std::uint32_t rfMode;
};
inline constexpr std::size_t kRfModeCount = 19;
extern const BandRfMode kRfModes[kRfModeCount];
inline constexpr std::uint32_t kNoRfMode = 255;

inline constexpr std::size_t kBandTypeBandCount = 31;
extern const std::int32_t kBandTypeBands[kBandTypeBandCount];
inline constexpr std::int32_t kBandTypeBase = 1499;  // band type of NR band n = 1499 + n
inline constexpr std::uint16_t kNoBandType = 1595;

struct BandLabel {
    const char* label;
    std::int32_t band;
};
inline constexpr std::size_t kBandLabelCount = 32;
extern const BandLabel kBandLabels[kBandLabelCount];

// ---- Resource-block allocation --------------------------------------------

// 3GPP TS 38.101-1 Table 5.3.2-1, by kBandwidths row and NR5G_SCS 0..2.
inline constexpr std::size_t kMaxRBSpacingCount = 3;
extern const std::int32_t kMaxRBTable[kBandwidthCount][kMaxRBSpacingCount];

// One entry of the sensitivity allocation table: band 0 stands for every band
// not named in an earlier entry of the same spacing and bandwidth.
struct SensitivityAllocation {
    NR5G_SCS spacing;
    NR5G_Bandwidth bandwidth;
    std::int32_t band;
    std::uint16_t numRB;
    std::uint16_t startRB;
};
extern const SensitivityAllocation kSensitivityAllocations[];
extern const std::size_t kSensitivityAllocationCount;
inline constexpr std::uint16_t kSensitivityDefaultStart = 0;
inline constexpr std::uint16_t kSensitivityDefaultCount = 51;

struct MinPowerLevel {
    NR5G_Bandwidth bandwidth;
    double dBm;
};
inline constexpr std::size_t kMinPowerLevelCount = 8;
extern const MinPowerLevel kMinPowerLevels[kMinPowerLevelCount];
inline constexpr double kMinPowerDefaultDBm = -40.0;
// Test tolerance added to the minimum output power.
inline constexpr double kMinPowerToleranceLowDB = 1.0;   // bandwidth <= 40 MHz and frequency <= 3000 MHz
inline constexpr double kMinPowerToleranceHighDB = 1.3;  // otherwise
inline constexpr std::int32_t kMinPowerLowBandwidthKHz = NR5G_BW_40MHZ;
inline constexpr double kMinPowerLowFrequencyMHz = 3000.0;

// ---- Emission-mask limit templates ----------------------------------------

// A segment edge as a linear form of the channel bandwidth B and the edge E
// (MHz): b x B + e x E + c.
struct SemEdge {
    double b;
    double e;
    double c;
};
// One segment of the single-carrier template: inner segments take the inner
// measurement bandwidth and limit; the others their fixed values.
struct SemSegmentShape {
    int key;
    SemEdge start;
    SemEdge stop;
    bool inner;
    double measurementBandwidth;
    double limit;
};
inline constexpr std::size_t kSemSegmentCount = 8;
extern const SemSegmentShape kSemSingleCarrier[kSemSegmentCount];

struct SemSegment {
    int key;
    double start;
    double stop;
    double measurementBandwidth;
    double limit;
};
extern const SemSegment kSemContiguousUlCa[kSemSegmentCount];

// Inner segments of the single-carrier template.
inline constexpr double kSemInnerLimitDBm = -13.0;
inline constexpr double kSemInnerLimitWideDBm = -24.0;  // bandwidth values of 50000 and more
inline constexpr double kSemInnerWideMeasurementBandwidthMHz = 0.03;
inline constexpr std::int32_t kSemWideBandwidthKHz = 50000;
inline constexpr double kSemInnerMeasurementBandwidthDivisor = 100.0;  // c = B / 100
inline constexpr double kSemEdge5MHz = 6.0;                            // E for 5 MHz (E = B otherwise)
// NS_04.
inline constexpr double kSemNs04InnerLimitDBm = -10.0;
inline constexpr double kSemNs04InnerMeasurementBandwidthFactor = 2.0;  // c = 2 x B / 100

struct SemNs04Edge {
    NR5G_Bandwidth bandwidth;
    double edgeMHz;
};
inline constexpr std::size_t kSemNs04Edges15Count = 5;
inline constexpr std::size_t kSemNs04Edges30Count = 9;
inline constexpr std::size_t kSemNs04Edges60Count = 9;
extern const SemNs04Edge kSemNs04Edges15[kSemNs04Edges15Count];
extern const SemNs04Edge kSemNs04Edges30[kSemNs04Edges30Count];
extern const SemNs04Edge kSemNs04Edges60[kSemNs04Edges60Count];

// ---- Text conversions ------------------------------------------------------

struct ReliabilityText {
    const char* name;
    const char* shortText;
    const char* explanation;  // null: nothing is logged
};
inline constexpr std::size_t kReliabilityCount = 8;
extern const ReliabilityText kReliabilityTexts[kReliabilityCount];
extern const ReliabilityText kReliabilityOther;

inline constexpr std::size_t kActionTypeCount = 3;
extern const char* const kActionTypeTexts[kActionTypeCount];
inline constexpr std::size_t kPathTypeCount = 3;
extern const char* const kPathTypeTexts[kPathTypeCount];
inline constexpr std::size_t kSigPathCapabilityBitCount = 16;
extern const char* const kSigPathCapabilityWords[kSigPathCapabilityBitCount];
inline constexpr std::size_t kErrorDescriptionCount = 8;
extern const char* const kErrorDescriptions[kErrorDescriptionCount];
extern const char* const kUnknownText;              // "UNK"
extern const char* const kUnknownErrorDescription;  // "Unknown Error"

}  // namespace kora::freq
