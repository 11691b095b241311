// Constant tables of the frequency manager.

#include "FrequencyManager_tables.h"

namespace kora::freq {

// ---- NR enumerations and conversions --------------------------------------

const NR5G_Bandwidth kBandwidths[kBandwidthCount] = {
    NR5G_BW_5MHZ,  NR5G_BW_10MHZ, NR5G_BW_15MHZ, NR5G_BW_20MHZ, NR5G_BW_25MHZ, NR5G_BW_30MHZ,
    NR5G_BW_40MHZ, NR5G_BW_50MHZ, NR5G_BW_60MHZ, NR5G_BW_80MHZ, NR5G_BW_90MHZ, NR5G_BW_100MHZ,
};

// The handset library's bandwidth codes 0 to 17. Code 18 (70 MHz) has no entry
// and converts to 0, as the handset library's own table does.
const double kRxTxBandwidthMHz[kRxTxBandwidthCount] = {
    5.0,  10.0,  15.0,  20.0,  25.0,  30.0,  40.0,   50.0,   60.0,  // codes 0 to 8
    80.0, 100.0, 200.0, 400.0, 600.0, 800.0, 1200.0, 1400.0,        // codes 9 to 16
    90.0,                                                           // code 17
};

const double kSpacingKHz[kSpacingCount] = {15.0, 30.0, 60.0, 120.0, 240.0};

const BandRange kDuplexRanges[kDuplexRangeCount] = {
    {34, 51, KORA_NR_DUPLEX_TDD},
    {77, 79, KORA_NR_DUPLEX_TDD},
    {75, 76, KORA_NR_DUPLEX_SDL},
    {80, 86, KORA_NR_DUPLEX_SUL},  // 85 included here, though not in kSulBands
};

const std::int32_t kSdlBands[kSdlBandCount] = {75, 76};
const std::int32_t kSulBands[kSulBandCount] = {80, 81, 82, 83, 84, 86};

// The handset library's FTM RF modes of the NR bands that have one.
const BandRfMode kRfModes[kRfModeCount] = {
    {1, 126},  {2, 127},  {3, 128},  {5, 129},  {7, 130},  {8, 131},  {12, 147},
    {20, 132}, {25, 148}, {28, 133}, {38, 149}, {40, 150}, {41, 135}, {48, 151},
    {66, 138}, {71, 140}, {77, 144}, {78, 145}, {79, 146},
};

// The NR bands that have a handset-library band type (1499 + n).
const std::int32_t kBandTypeBands[kBandTypeBandCount] = {
    1,  2,  3,  5,  7,  8,  12, 20, 25, 28, 34, 38, 39, 40, 41, 48,
    51, 66, 70, 71, 75, 76, 77, 78, 79, 80, 81, 82, 83, 84, 86,
};

// Band labels, compared in this order.
const BandLabel kBandLabels[kBandLabelCount] = {
    {"n1", 1},   {"n2", 2},   {"n3", 3},   {"n5", 5},   {"n7", 7},   {"n8", 8},   {"n12", 12}, {"n20", 20},
    {"n25", 25}, {"n28", 28}, {"n34", 34}, {"n38", 38}, {"n39", 39}, {"n40", 40}, {"n41", 41}, {"n50", 50},
    {"n51", 51}, {"n66", 66}, {"n70", 70}, {"n71", 71}, {"n74", 74}, {"n75", 75}, {"n76", 76}, {"n77", 77},
    {"n78", 78}, {"n79", 79}, {"n80", 80}, {"n81", 81}, {"n82", 82}, {"n83", 83}, {"n84", 84}, {"n86", 86},
};

// ---- Resource-block allocation --------------------------------------------

// 3GPP TS 38.101-1 Table 5.3.2-1: maximum transmission bandwidth configuration
// N_RB. -1 where the standard allows no configuration.
const std::int32_t kMaxRBTable[kBandwidthCount][kMaxRBSpacingCount] = {
    //  15 kHz  30 kHz  60 kHz
    {25, 11, -1},    // 5 MHz
    {52, 24, 11},    // 10 MHz
    {79, 38, 18},    // 15 MHz
    {106, 51, 24},   // 20 MHz
    {133, 65, 31},   // 25 MHz
    {160, 78, 38},   // 30 MHz
    {216, 106, 51},  // 40 MHz
    {270, 133, 65},  // 50 MHz
    {-1, 162, 79},   // 60 MHz
    {-1, 217, 107},  // 80 MHz
    {-1, 245, 121},  // 90 MHz
    {-1, 273, 135},  // 100 MHz
};

// Uplink allocation while receive sensitivity is measured (after the uplink
// configuration for reference sensitivity of 3GPP TS 38.101-1 Table 7.3.2-3).
// Per spacing and bandwidth, the bands named first; band 0 = every other band.
// Combinations without an entry keep start 0, count 51.
const SensitivityAllocation kSensitivityAllocations[] = {
    // 15 kHz
    {NR5G_SCS_15KHZ, NR5G_BW_5MHZ, 12, 20, 5},
    {NR5G_SCS_15KHZ, NR5G_BW_5MHZ, 0, 25, 0},

    {NR5G_SCS_15KHZ, NR5G_BW_10MHZ, 5, 25, 25},
    {NR5G_SCS_15KHZ, NR5G_BW_10MHZ, 8, 25, 25},
    {NR5G_SCS_15KHZ, NR5G_BW_10MHZ, 28, 25, 25},
    {NR5G_SCS_15KHZ, NR5G_BW_10MHZ, 74, 25, 25},
    {NR5G_SCS_15KHZ, NR5G_BW_10MHZ, 12, 20, 30},
    {NR5G_SCS_15KHZ, NR5G_BW_10MHZ, 20, 20, 0},
    {NR5G_SCS_15KHZ, NR5G_BW_10MHZ, 71, 25, 0},
    {NR5G_SCS_15KHZ, NR5G_BW_10MHZ, 0, 50, 0},

    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 2, 50, 25},
    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 3, 50, 25},
    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 25, 50, 25},
    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 5, 25, 50},
    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 8, 25, 50},
    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 28, 25, 50},
    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 74, 25, 50},
    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 12, 20, 55},
    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 20, 20, 11},
    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 71, 20, 0},
    {NR5G_SCS_15KHZ, NR5G_BW_15MHZ, 0, 75, 0},

    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 2, 50, 50},
    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 3, 50, 50},
    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 25, 50, 50},
    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 5, 25, 75},
    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 8, 25, 75},
    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 28, 25, 75},
    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 74, 25, 75},
    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 7, 75, 25},
    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 20, 20, 16},
    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 71, 20, 16},
    {NR5G_SCS_15KHZ, NR5G_BW_20MHZ, 0, 100, 0},

    {NR5G_SCS_15KHZ, NR5G_BW_25MHZ, 3, 50, 78},
    {NR5G_SCS_15KHZ, NR5G_BW_25MHZ, 0, 128, 0},

    {NR5G_SCS_15KHZ, NR5G_BW_30MHZ, 3, 50, 110},
    {NR5G_SCS_15KHZ, NR5G_BW_30MHZ, 0, 160, 0},

    {NR5G_SCS_15KHZ, NR5G_BW_40MHZ, 0, 216, 0},
    {NR5G_SCS_15KHZ, NR5G_BW_50MHZ, 0, 270, 0},

    // 30 kHz
    {NR5G_SCS_30KHZ, NR5G_BW_5MHZ, 0, 10, 0},

    {NR5G_SCS_30KHZ, NR5G_BW_10MHZ, 5, 10, 14},
    {NR5G_SCS_30KHZ, NR5G_BW_10MHZ, 8, 10, 14},
    {NR5G_SCS_30KHZ, NR5G_BW_10MHZ, 12, 10, 14},
    {NR5G_SCS_30KHZ, NR5G_BW_10MHZ, 28, 10, 14},
    {NR5G_SCS_30KHZ, NR5G_BW_10MHZ, 74, 10, 14},
    {NR5G_SCS_30KHZ, NR5G_BW_10MHZ, 20, 10, 0},
    {NR5G_SCS_30KHZ, NR5G_BW_10MHZ, 71, 12, 0},
    {NR5G_SCS_30KHZ, NR5G_BW_10MHZ, 0, 24, 0},

    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 2, 24, 12},
    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 3, 24, 12},
    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 25, 24, 12},
    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 5, 10, 26},
    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 8, 10, 26},
    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 12, 10, 26},
    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 28, 10, 26},
    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 74, 10, 26},
    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 20, 10, 6},
    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 71, 10, 0},
    {NR5G_SCS_30KHZ, NR5G_BW_15MHZ, 0, 36, 0},

    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 2, 24, 26},
    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 3, 24, 26},
    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 25, 24, 26},
    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 5, 10, 40},
    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 8, 10, 40},
    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 28, 10, 40},
    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 74, 10, 40},
    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 7, 36, 14},
    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 20, 10, 8},
    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 71, 10, 8},
    {NR5G_SCS_30KHZ, NR5G_BW_20MHZ, 0, 50, 0},

    {NR5G_SCS_30KHZ, NR5G_BW_25MHZ, 3, 24, 40},
    {NR5G_SCS_30KHZ, NR5G_BW_25MHZ, 0, 64, 0},

    {NR5G_SCS_30KHZ, NR5G_BW_30MHZ, 3, 24, 51},
    {NR5G_SCS_30KHZ, NR5G_BW_30MHZ, 0, 75, 0},

    {NR5G_SCS_30KHZ, NR5G_BW_40MHZ, 0, 100, 0},
    {NR5G_SCS_30KHZ, NR5G_BW_50MHZ, 0, 128, 0},
    {NR5G_SCS_30KHZ, NR5G_BW_60MHZ, 0, 162, 0},
    {NR5G_SCS_30KHZ, NR5G_BW_80MHZ, 0, 216, 0},
    {NR5G_SCS_30KHZ, NR5G_BW_90MHZ, 0, 243, 0},
    {NR5G_SCS_30KHZ, NR5G_BW_100MHZ, 0, 270, 0},

    // 60 kHz
    {NR5G_SCS_60KHZ, NR5G_BW_10MHZ, 74, 5, 5},
    {NR5G_SCS_60KHZ, NR5G_BW_10MHZ, 0, 10, 0},

    {NR5G_SCS_60KHZ, NR5G_BW_15MHZ, 2, 10, 8},
    {NR5G_SCS_60KHZ, NR5G_BW_15MHZ, 3, 10, 8},
    {NR5G_SCS_60KHZ, NR5G_BW_15MHZ, 25, 10, 8},
    {NR5G_SCS_60KHZ, NR5G_BW_15MHZ, 74, 5, 13},
    {NR5G_SCS_60KHZ, NR5G_BW_15MHZ, 0, 18, 0},

    {NR5G_SCS_60KHZ, NR5G_BW_20MHZ, 2, 10, 14},
    {NR5G_SCS_60KHZ, NR5G_BW_20MHZ, 3, 10, 14},
    {NR5G_SCS_60KHZ, NR5G_BW_20MHZ, 25, 10, 14},
    {NR5G_SCS_60KHZ, NR5G_BW_20MHZ, 7, 18, 8},
    {NR5G_SCS_60KHZ, NR5G_BW_20MHZ, 74, 5, 19},
    {NR5G_SCS_60KHZ, NR5G_BW_20MHZ, 0, 24, 0},

    {NR5G_SCS_60KHZ, NR5G_BW_25MHZ, 3, 10, 20},
    {NR5G_SCS_60KHZ, NR5G_BW_25MHZ, 0, 30, 0},

    {NR5G_SCS_60KHZ, NR5G_BW_30MHZ, 3, 10, 26},
    {NR5G_SCS_60KHZ, NR5G_BW_30MHZ, 0, 36, 0},

    {NR5G_SCS_60KHZ, NR5G_BW_40MHZ, 0, 50, 0},
    {NR5G_SCS_60KHZ, NR5G_BW_50MHZ, 0, 64, 0},
    {NR5G_SCS_60KHZ, NR5G_BW_60MHZ, 0, 75, 0},
    {NR5G_SCS_60KHZ, NR5G_BW_80MHZ, 0, 100, 0},
    {NR5G_SCS_60KHZ, NR5G_BW_90MHZ, 0, 120, 0},
    {NR5G_SCS_60KHZ, NR5G_BW_100MHZ, 0, 135, 0},
};
const std::size_t kSensitivityAllocationCount =
    sizeof(kSensitivityAllocations) / sizeof(kSensitivityAllocations[0]);

// Minimum output power of 3GPP TS 38.101-1 Table 6.3.1-1 for the bandwidths
// above 20 MHz; every other bandwidth (5 to 20 MHz, and unknown values) has
// kMinPowerDefaultDBm.
const MinPowerLevel kMinPowerLevels[kMinPowerLevelCount] = {
    {NR5G_BW_25MHZ, -39.0}, {NR5G_BW_30MHZ, -38.2}, {NR5G_BW_40MHZ, -37.0}, {NR5G_BW_50MHZ, -36.0},
    {NR5G_BW_60MHZ, -35.2}, {NR5G_BW_80MHZ, -34.0}, {NR5G_BW_90MHZ, -33.5}, {NR5G_BW_100MHZ, -33.0},
};

// ---- Emission-mask limit templates ----------------------------------------

// General NR spectrum emission mask, 3GPP TS 38.101-1 Table 6.5.2.2-1, as
// segments relative to the channel edge (B = channel bandwidth, E = edge of
// the -13 dBm segment, MHz).
const SemSegmentShape kSemSingleCarrier[kSemSegmentCount] = {
    //  key  start (B, E, c)        stop (B, E, c)         inner  MBW   limit
    {-4, {-1.0, 0.0, -5.0}, {0.0, -1.0, 0.0}, false, 1.0, -25.0},
    {-3, {0.0, -1.0, 0.0}, {0.0, 0.0, -5.0}, false, 1.0, -13.0},
    {-2, {0.0, 0.0, -5.0}, {0.0, 0.0, -1.0}, false, 1.0, -10.0},
    {-1, {0.0, 0.0, -1.0}, {0.0, 0.0, 0.0}, true, 0.0, 0.0},
    {1, {0.0, 0.0, 0.0}, {0.0, 0.0, 1.0}, true, 0.0, 0.0},
    {2, {0.0, 0.0, 1.0}, {0.0, 0.0, 5.0}, false, 1.0, -10.0},
    {3, {0.0, 0.0, 5.0}, {0.0, 1.0, 0.0}, false, 1.0, -13.0},
    {4, {0.0, 1.0, 0.0}, {1.0, 0.0, 5.0}, false, 1.0, -25.0},
};

// Emission mask for contiguous uplink carrier aggregation, fixed values.
const SemSegment kSemContiguousUlCa[kSemSegmentCount] = {
    // key  start  stop  MBW   limit
    {-4, -10.0, -6.0, 1.0, -13.0}, {-3, -6.0, -5.0, 1.0, -13.0}, {-2, -5.0, -1.0, 1.0, -10.0},
    {-1, -1.0, 0.0, 0.15, -21.0},  {1, 0.0, 1.0, 0.15, -21.0},   {2, 1.0, 5.0, 1.0, -10.0},
    {3, 5.0, 6.0, 1.0, -13.0},     {4, 6.0, 10.0, 1.0, -13.0},
};

// Edge E (MHz) of the NS_04 additional emission requirement (3GPP TS 38.101-1
// subclause 6.5.2.3) per spacing; a bandwidth missing from a row is unsupported.
const SemNs04Edge kSemNs04Edges15[kSemNs04Edges15Count] = {
    {NR5G_BW_10MHZ, 9.36},  {NR5G_BW_15MHZ, 14.22}, {NR5G_BW_20MHZ, 19.08},
    {NR5G_BW_40MHZ, 38.88}, {NR5G_BW_50MHZ, 48.6},
};
const SemNs04Edge kSemNs04Edges30[kSemNs04Edges30Count] = {
    {NR5G_BW_10MHZ, 8.64},   {NR5G_BW_15MHZ, 13.68}, {NR5G_BW_20MHZ, 18.36},
    {NR5G_BW_40MHZ, 38.16},  {NR5G_BW_50MHZ, 47.88}, {NR5G_BW_60MHZ, 58.32},
    {NR5G_BW_80MHZ, 78.12},  {NR5G_BW_90MHZ, 88.02},  // 88.02, not 88.2
    {NR5G_BW_100MHZ, 98.28},
};
const SemNs04Edge kSemNs04Edges60[kSemNs04Edges60Count] = {
    {NR5G_BW_10MHZ, 7.92},  {NR5G_BW_15MHZ, 12.96}, {NR5G_BW_20MHZ, 17.28},
    {NR5G_BW_40MHZ, 36.72}, {NR5G_BW_50MHZ, 46.8},  {NR5G_BW_60MHZ, 56.88},
    {NR5G_BW_80MHZ, 77.04}, {NR5G_BW_90MHZ, 87.12}, {NR5G_BW_100MHZ, 97.2},
};

// ---- Text conversions ------------------------------------------------------

// The explanations are kept byte for byte ("single" for "signal" included):
// log readers match these lines.
const ReliabilityText kReliabilityTexts[kReliabilityCount] = {
    {"UNKNOWN", "UNK", nullptr},
    {"OK", "OK", nullptr},
    {"OVERDRIVEN", "OVR", "ERROR: The input single level was too high."},
    {"UNDERDRIVEN", "UDR", "ERROR: The input single level was too low."},
    {"ERROR_ACQUISITION", "ERA", "ERROR: The input single couldn't be properly decoded."},
    {"ERROR_SYNC", "ERS", "ERROR: The call box could not synchronize to UE."},
    {"TIMEOUT_TRIGGER", "TO",
     "ERROR: The measurement wasn't started or continued because no trigger event was detected."},
    {"BUFFER_OVERFLOW", "BF_OVF",
     "ERROR: The measured length exceeds the available memory, please shorten the sequence."},
};
const ReliabilityText kReliabilityOther = {"OTHER_SEE_LOG", "OTR", nullptr};

const char* const kActionTypeTexts[kActionTypeCount] = {"NO_CAL", "FULL_CAL", "OFFSET_CAL"};
const char* const kPathTypeTexts[kPathTypeCount] = {"PRx", "DRx", "Tx"};
const char* const kSigPathCapabilityWords[kSigPathCapabilityBitCount] = {
    " Default ", " Alt Path ", " MIMO ", " LTE_D ", " Sawless/Enhanced-TDD ",  // bits 0 to 4
    " UNK ",     " UNK ",      " UNK ",  " UNK ",   " UNK ",                   // bits 5 to 9
    " UNK ",     " UNK ",      " UNK ",  " UNK ",   " UNK ",
    " UNK ",  // bits 10 to 15
};
const char* const kErrorDescriptions[kErrorDescriptionCount] = {
    "No Error",
    "Invalid Technology",
    "Invalid Band",
    "Invalid Path Type",
    "No RF Path Table Found.",
    "Modem Memory Allocation Failed",
    "NULL Pointer occurred",
    "Max Packet Exceeded",
};
const char* const kUnknownText = "UNK";
const char* const kUnknownErrorDescription = "Unknown Error";

}  // namespace kora::freq
