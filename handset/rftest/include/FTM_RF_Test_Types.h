#pragma once
// The records the RF-test commands and the calibration-path query exchange
// with their callers: packed, little-endian, laid out byte for byte as the
// handset plug-in reads them.

#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)

// One property of an RF-test request or response: a type and a 64-bit value.
struct FTM_RF_TEST_PROPERTY {
    std::uint32_t type;
    std::uint64_t value;
};

inline constexpr std::uint32_t FTM_RF_TEST_MAX_PROPERTIES = 512;

// A count and up to 512 properties (6,148 bytes).
struct FTM_RF_TEST_PROPERTY_LIST {
    std::uint32_t count;
    FTM_RF_TEST_PROPERTY properties[FTM_RF_TEST_MAX_PROPERTIES];
};

// --- the unified calibration-path information

inline constexpr std::size_t FTM_CAL_PATH_MAX_BANDS = 62;
inline constexpr std::size_t FTM_CAL_PATH_MAX_PATHS = 1000;
inline constexpr std::size_t FTM_CAL_PATH_MAX_ASSOCIATED = 8;
inline constexpr std::size_t FTM_CAL_PATH_MAX_NDR_STATES = 32;
inline constexpr std::size_t FTM_CAL_PATH_MAX_NDR_BYTES = 4;
inline constexpr std::size_t FTM_CAL_PATH_MAX_IDC_TYPES = 4;
inline constexpr std::size_t FTM_CAL_PATH_MAX_IDC_RECORDS = 1000;
inline constexpr std::size_t FTM_CAL_PATH_MAX_IDC_VALUES = 5;

// The 10-byte RFM path property: five 16-bit words.
struct FTM_RF_PATH_RFM_PROPERTY {
    std::uint16_t device;
    std::uint16_t signalPath;
    std::uint16_t antennaPath;
    std::uint16_t word3;
    std::uint16_t word4;
};

struct FTM_UNIFIED_NDR_STATE {
    std::uint16_t value16;
    std::uint8_t value8;
    std::uint8_t byteCount;  // at most 4
    std::uint8_t bytes[FTM_CAL_PATH_MAX_NDR_BYTES];
    std::uint32_t valueA;
    std::uint32_t valueB;
};

struct FTM_UNIFIED_CAL_PATH {
    std::uint16_t pathId;
    FTM_RF_PATH_RFM_PROPERTY rfmPathProperty;
    std::uint8_t associatedRxCount;
    std::uint16_t associatedRx[FTM_CAL_PATH_MAX_ASSOCIATED];
    std::uint8_t associatedTxCount;
    std::uint16_t associatedTx[FTM_CAL_PATH_MAX_ASSOCIATED];
    // The 2-byte property in reverse order: pathBytes[0] is the byte received
    // second (the antenna number), pathBytes[1] the byte received first.
    std::uint8_t pathBytes[2];
    std::uint8_t furtherPathByte;
    std::uint8_t pathByte;    // byte 0 of the 5-byte property
    std::uint32_t pathValue;  // its bytes 1 to 4
    std::uint8_t ndrLeadByte;
    FTM_UNIFIED_NDR_STATE ndrStates[FTM_CAL_PATH_MAX_NDR_STATES];
};

struct FTM_UNIFIED_IDC_RECORD {
    std::uint16_t valueA;
    std::uint16_t valueB;
    std::uint32_t valueC;
    std::uint8_t reserved[6];  // left zero
    std::uint8_t valueCount;   // at most 5
    std::uint32_t values[FTM_CAL_PATH_MAX_IDC_VALUES];
};

struct FTM_UNIFIED_IDC_TYPE {
    std::uint8_t idcType;
    std::uint16_t recordCount;
    FTM_UNIFIED_IDC_RECORD records[FTM_CAL_PATH_MAX_IDC_RECORDS];
};

struct FTM_UNIFIED_CAL_BAND {
    std::uint16_t band;
    std::uint8_t bandProperty;
    std::uint32_t bandValues[2];
    std::uint16_t pathCount;
    FTM_UNIFIED_CAL_PATH paths[FTM_CAL_PATH_MAX_PATHS];
    std::uint8_t idcTypeCount;
    FTM_UNIFIED_IDC_TYPE idcTypes[FTM_CAL_PATH_MAX_IDC_TYPES];
};

// The answer of XRAL_FTM_GET_UNIFIED_TX_RX_CAL_PATH_INFO (43,835,622 bytes;
// the caller allocates it).
struct FTM_UNIFIED_TX_RX_CAL_PATH_INFO {
    std::uint32_t headerWord;
    std::uint32_t version;
    std::uint16_t bandCount;
    FTM_UNIFIED_CAL_BAND bands[FTM_CAL_PATH_MAX_BANDS];
};

#pragma pack(pop)

static_assert(sizeof(FTM_RF_TEST_PROPERTY) == 12);
static_assert(sizeof(FTM_RF_TEST_PROPERTY_LIST) == 6148);
static_assert(sizeof(FTM_UNIFIED_NDR_STATE) == 16);
static_assert(sizeof(FTM_UNIFIED_CAL_PATH) == 567);
static_assert(sizeof(FTM_UNIFIED_IDC_RECORD) == 35);
static_assert(sizeof(FTM_UNIFIED_IDC_TYPE) == 35003);
static_assert(sizeof(FTM_UNIFIED_CAL_BAND) == 707026);
static_assert(sizeof(FTM_UNIFIED_TX_RX_CAL_PATH_INFO) == 43835622);
// Where the handset plug-in reads: the band count at 8, bands from 10 (a
// band's path count at band offset 11, its paths from 13), and in a path the
// RFM property from offset 2 and the antenna number at offset 46.
static_assert(offsetof(FTM_UNIFIED_TX_RX_CAL_PATH_INFO, bandCount) == 8);
static_assert(offsetof(FTM_UNIFIED_TX_RX_CAL_PATH_INFO, bands) == 10);
static_assert(offsetof(FTM_UNIFIED_CAL_BAND, pathCount) == 11);
static_assert(offsetof(FTM_UNIFIED_CAL_BAND, paths) == 13);
static_assert(offsetof(FTM_UNIFIED_CAL_PATH, rfmPathProperty) == 2);
static_assert(offsetof(FTM_UNIFIED_CAL_PATH, pathBytes) == 46);
static_assert(offsetof(FTM_UNIFIED_CAL_PATH, ndrStates) == 55);
