#pragma once
// The frequency manager of the utility library: the NR enumerations every
// library of the system shares, and static conversions between them, numbers,
// texts and the handset library's own band codes; resource-block allocations;
// point A and channel arithmetic; emission-mask limit templates; a few text
// conversions and a standard deviation.
//
// Every enumeration is a plain enumeration over a signed 32-bit integer. The
// values are fixed: session records, attribute parsers and the plug-ins
// exchange them as numbers, and any other integer may arrive through a numeric
// attribute text (each operation says what it does with one it does not know).
//
// Failures: a refused value throws the host's KORA_Exception with code 0 and a
// message naming the value, after the operation has written its "invalid"
// marker to the output (so a caller that catches finds the marker). Checks that
// only warn log through KORA_LogServicesHelper::Error with code 0 and go on.
// Every message is formatted into a bounded buffer of the size noted beside the
// operation; a text argument too long for it is cut (on a UTF-8 character
// boundary) so that the rest of the message stays whole.
//
// Threads: every operation is a pure function of its arguments, except the
// emission-mask limit offset (see KORA_UTIL_NR_SEM_LIMITS_MAP), which is one
// value per library and process.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "kora_export.h"

class KORA_LogServicesHelper;

// ---------------------------------------------------------------------------
// Enumerations
// ---------------------------------------------------------------------------

// The NR operating band; the value is the band number n (n78 is 78).
enum KORA_NR_Band_TYPE : std::int32_t {
    KORA_NR_BAND_N1 = 1,
    KORA_NR_BAND_N2 = 2,
    KORA_NR_BAND_N3 = 3,
    KORA_NR_BAND_N5 = 5,
    KORA_NR_BAND_N7 = 7,
    KORA_NR_BAND_N8 = 8,
    KORA_NR_BAND_N12 = 12,
    KORA_NR_BAND_N20 = 20,
    KORA_NR_BAND_N25 = 25,
    KORA_NR_BAND_N28 = 28,
    KORA_NR_BAND_N34 = 34,
    KORA_NR_BAND_N38 = 38,
    KORA_NR_BAND_N39 = 39,
    KORA_NR_BAND_N40 = 40,
    KORA_NR_BAND_N41 = 41,
    KORA_NR_BAND_N48 = 48,
    KORA_NR_BAND_N50 = 50,
    KORA_NR_BAND_N51 = 51,
    KORA_NR_BAND_N66 = 66,
    KORA_NR_BAND_N70 = 70,
    KORA_NR_BAND_N71 = 71,
    KORA_NR_BAND_N74 = 74,
    KORA_NR_BAND_N75 = 75,
    KORA_NR_BAND_N76 = 76,
    KORA_NR_BAND_N77 = 77,
    KORA_NR_BAND_N78 = 78,
    KORA_NR_BAND_N79 = 79,
    KORA_NR_BAND_N80 = 80,
    KORA_NR_BAND_N81 = 81,
    KORA_NR_BAND_N82 = 82,
    KORA_NR_BAND_N83 = 83,
    KORA_NR_BAND_N84 = 84,
    KORA_NR_BAND_N86 = 86,
    KORA_NR_BAND_INVALID = 87,  // a label that named no band
};

// The channel bandwidth in kHz (there is no 70 MHz value).
enum NR5G_Bandwidth : std::int32_t {
    NR5G_BW_5MHZ = 5000,
    NR5G_BW_10MHZ = 10000,
    NR5G_BW_15MHZ = 15000,
    NR5G_BW_20MHZ = 20000,
    NR5G_BW_25MHZ = 25000,
    NR5G_BW_30MHZ = 30000,
    NR5G_BW_40MHZ = 40000,
    NR5G_BW_50MHZ = 50000,
    NR5G_BW_60MHZ = 60000,
    NR5G_BW_80MHZ = 80000,
    NR5G_BW_90MHZ = 90000,
    NR5G_BW_100MHZ = 100000,
};

// The subcarrier spacing as an index (not kHz).
enum NR5G_SCS : std::int32_t {
    NR5G_SCS_15KHZ = 0,
    NR5G_SCS_30KHZ = 1,
    NR5G_SCS_60KHZ = 2,
    NR5G_SCS_120KHZ = 3,
    NR5G_SCS_240KHZ = 4,
};

// The uplink waveform; only DFT-s-OFDM changes resource-block arithmetic.
enum NR5G_UL_WAVEFORM : std::int32_t {
    NR5G_UL_WAVEFORM_CW = 0,
    NR5G_UL_WAVEFORM_OFFSET_CW = 1,
    NR5G_UL_WAVEFORM_CP_OFDM = 2,
    NR5G_UL_WAVEFORM_DFT_S_OFDM = 3,
    NR5G_UL_WAVEFORM_GNB_100MHZ_G_FR2_A1_3 = 100,
    NR5G_UL_WAVEFORM_GNB_100MHZ_G_FR2_A1_2 = 101,
};

// The kind of uplink resource-block allocation. Kinds 1 to 10 have a count and
// a start (KORA_UTIL_NR_FR1_GetUlRbAllocation); the others are only carried.
enum NR5G_ULRB_ALLOCATION : std::int32_t {
    NR5G_ULRB_MANUAL = 0,
    NR5G_ULRB_EDGE_FULL_LEFT = 1,
    NR5G_ULRB_EDGE_FULL_RIGHT = 2,
    NR5G_ULRB_EDGE_1RB_LEFT = 3,
    NR5G_ULRB_EDGE_1RB_RIGHT = 4,
    NR5G_ULRB_OUTER_FULL = 5,
    NR5G_ULRB_INNER_FULL = 6,
    NR5G_ULRB_INNER_1RB_LEFT = 7,
    NR5G_ULRB_INNER_1RB_RIGHT = 8,
    NR5G_ULRB_INNER_16RB_LEFT = 9,
    NR5G_ULRB_INNER_16RB_RIGHT = 10,
    NR5G_ULRB_OUTER_7RB_LEFT = 11,
    NR5G_ULRB_OUTER_7RB_RIGHT = 12,
    NR5G_ULRB_OUTER_8RB_LEFT = 13,
    NR5G_ULRB_OUTER_8RB_RIGHT = 14,
    NR5G_ULRB_INNER_1RB_CENTER = 15,
    NR5G_ULRB_INNER_12RB_CENTER = 16,
    NR5G_ULRB_25PCT_RB_CENTER = 17,  // "25%_RB_CENTER"
    NR5G_ULRB_25PCT_RB_AT_0 = 18,    // "25%_RB_AT_0"
    NR5G_ULRB_50PCT_RB_AT_0 = 19,    // "50%_RB_AT_0"
    NR5G_ULRB_CA_EDGE_1RB_LEFT = 51,
    NR5G_ULRB_CA_EDGE_1RB_RIGHT = 52,
    NR5G_ULRB_CA_EDGE_PARTIAL_RB_LEFT = 53,
    NR5G_ULRB_CA_EDGE_PARTIAL_RB_RIGHT = 54,
};

// The names the station and the reports give the allocation kinds.
struct NR5G_ULRB_AllocationText {
    NR5G_ULRB_ALLOCATION kind;
    const char* name;
};
inline constexpr NR5G_ULRB_AllocationText kNR5G_ULRB_AllocationNames[] = {
    {NR5G_ULRB_MANUAL, "MANUAL"},
    {NR5G_ULRB_EDGE_FULL_LEFT, "EDGE_FULL_LEFT"},
    {NR5G_ULRB_EDGE_FULL_RIGHT, "EDGE_FULL_RIGHT"},
    {NR5G_ULRB_EDGE_1RB_LEFT, "EDGE_1RB_LEFT"},
    {NR5G_ULRB_EDGE_1RB_RIGHT, "EDGE_1RB_RIGHT"},
    {NR5G_ULRB_OUTER_FULL, "OUTER_FULL"},
    {NR5G_ULRB_INNER_FULL, "INNER_FULL"},
    {NR5G_ULRB_INNER_1RB_LEFT, "INNER_1RB_LEFT"},
    {NR5G_ULRB_INNER_1RB_RIGHT, "INNER_1RB_RIGHT"},
    {NR5G_ULRB_INNER_16RB_LEFT, "INNER_16RB_LEFT"},
    {NR5G_ULRB_INNER_16RB_RIGHT, "INNER_16RB_RIGHT"},
    {NR5G_ULRB_OUTER_7RB_LEFT, "OUTER_7RB_LEFT"},
    {NR5G_ULRB_OUTER_7RB_RIGHT, "OUTER_7RB_RIGHT"},
    {NR5G_ULRB_OUTER_8RB_LEFT, "OUTER_8RB_LEFT"},
    {NR5G_ULRB_OUTER_8RB_RIGHT, "OUTER_8RB_RIGHT"},
    {NR5G_ULRB_INNER_1RB_CENTER, "INNER_1RB_CENTER"},
    {NR5G_ULRB_INNER_12RB_CENTER, "INNER_12RB_CENTER"},
    {NR5G_ULRB_25PCT_RB_CENTER, "25%_RB_CENTER"},
    {NR5G_ULRB_25PCT_RB_AT_0, "25%_RB_AT_0"},
    {NR5G_ULRB_50PCT_RB_AT_0, "50%_RB_AT_0"},
    {NR5G_ULRB_CA_EDGE_1RB_LEFT, "CA_EDGE_1RB_LEFT"},
    {NR5G_ULRB_CA_EDGE_1RB_RIGHT, "CA_EDGE_1RB_RIGHT"},
    {NR5G_ULRB_CA_EDGE_PARTIAL_RB_LEFT, "CA_EDGE_PARTIAL_RB_LEFT"},
    {NR5G_ULRB_CA_EDGE_PARTIAL_RB_RIGHT, "CA_EDGE_PARTIAL_RB_RIGHT"},
};
// The name of an allocation kind; null for a number that names none.
constexpr const char* NR5G_ULRB_AllocationName(std::int32_t kind) {
    for (const NR5G_ULRB_AllocationText& row : kNR5G_ULRB_AllocationNames) {
        if (row.kind == kind)
            return row.name;
    }
    return nullptr;
}

// Where in a band a channel lies. 3 and 4 name no range (4 is also what a
// caller stores when the channel was given as a number); the channel
// operations treat them alike.
enum CHANNEL_RANGE_ENUM : std::int32_t {
    CHANNEL_RANGE_LOW = 0,
    CHANNEL_RANGE_MID = 1,
    CHANNEL_RANGE_HIGH = 2,
    CHANNEL_RANGE_UNDEFINED = 3,
    CHANNEL_RANGE_NONE = 4,
};

enum KORA_NR_DuplexingMode_TYPE : std::int32_t {
    KORA_NR_DUPLEX_FDD = 0,
    KORA_NR_DUPLEX_TDD = 1,
    KORA_NR_DUPLEX_SDL = 2,  // supplementary downlink
    KORA_NR_DUPLEX_SUL = 3,  // supplementary uplink
};

// Downlink carrier aggregation: the number of downlink carriers minus 1
// ("DLPCC", "2DLCA" or "SCC", "3DLCA", ... "10DLCA").
enum KORA_NR_CA_TYPE : std::int32_t {
    KORA_NR_CA_DLPCC = 0,
    KORA_NR_CA_2DLCA = 1,
    KORA_NR_CA_3DLCA = 2,
    KORA_NR_CA_4DLCA = 3,
    KORA_NR_CA_5DLCA = 4,
    KORA_NR_CA_6DLCA = 5,
    KORA_NR_CA_7DLCA = 6,
    KORA_NR_CA_8DLCA = 7,
    KORA_NR_CA_9DLCA = 8,
    KORA_NR_CA_10DLCA = 9,
};

// Uplink carrier aggregation: the number of uplink carriers minus 1.
enum KORA_NR_UL_CA_TYPE : std::int32_t {
    KORA_NR_UL_CA_ULPCC = 0,
    KORA_NR_UL_CA_2ULCA = 1,
    KORA_NR_UL_CA_3ULCA = 2,
};

// The carrier a measurement step addresses: "PCC", "SCC1" ... "SCC9".
enum KORA_NR_CARRIER : std::int32_t {
    KORA_NR_CARRIER_PCC = 0,
    KORA_NR_CARRIER_SCC1 = 1,
    KORA_NR_CARRIER_SCC2 = 2,
    KORA_NR_CARRIER_SCC3 = 3,
    KORA_NR_CARRIER_SCC4 = 4,
    KORA_NR_CARRIER_SCC5 = 5,
    KORA_NR_CARRIER_SCC6 = 6,
    KORA_NR_CARRIER_SCC7 = 7,
    KORA_NR_CARRIER_SCC8 = 8,
    KORA_NR_CARRIER_SCC9 = 9,
};

// The network-signalling value; the "U" variants are the base value plus 1000.
// Only NS_04 changes an emission-mask template.
enum NR5GNetworkSignallingType : std::int32_t {
    NS_01 = 1,
    NS_03 = 3,
    NS_03U = 1003,
    NS_04 = 4,
    NS_05 = 5,
    NS_05U = 1005,
    NS_06 = 6,
    NS_08 = 8,
    NS_08U = 1008,
    NS_10 = 10,
    NS_17 = 17,
    NS_18 = 18,
    NS_35 = 35,
    NS_37 = 37,
    NS_38 = 38,
    NS_39 = 39,
    NS_40 = 40,
    NS_41 = 41,
    NS_42 = 42,
    NS_100 = 100,
};

// The sub-band of a band in which a channel is placed.
enum KORA_NR_SUB_BAND_IDENTIFIER : std::int32_t {
    KORA_NR_SUB_BAND_A = 0,
    KORA_NR_SUB_BAND_B = 1,
    KORA_NR_SUB_BAND_C = 2,
    KORA_NR_SUB_BAND_D = 3,
    KORA_NR_SUB_BAND_E = 4,
    KORA_NR_SUB_BAND_FULL = 5,
};

// The handset library's channel-bandwidth code (its order is not by size: 17
// is 90 MHz and 18 is 70 MHz).
enum rx_tx_bw_type : std::int32_t {
    RX_TX_BW_5MHZ = 0,
    RX_TX_BW_10MHZ = 1,
    RX_TX_BW_15MHZ = 2,
    RX_TX_BW_20MHZ = 3,
    RX_TX_BW_25MHZ = 4,
    RX_TX_BW_30MHZ = 5,
    RX_TX_BW_40MHZ = 6,
    RX_TX_BW_50MHZ = 7,
    RX_TX_BW_60MHZ = 8,
    RX_TX_BW_80MHZ = 9,
    RX_TX_BW_100MHZ = 10,
    RX_TX_BW_200MHZ = 11,
    RX_TX_BW_400MHZ = 12,
    RX_TX_BW_600MHZ = 13,
    RX_TX_BW_800MHZ = 14,
    RX_TX_BW_1200MHZ = 15,
    RX_TX_BW_1400MHZ = 16,
    RX_TX_BW_90MHZ = 17,
    RX_TX_BW_70MHZ = 18,
};

// The reliability an instrument plug-in reports with a measurement (1 is OK).
enum KORA_EQUIP_MEAS_RELIABILITY_TYPE : std::int32_t {
    KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN = 0,
    KORA_EQUIP_MEAS_RELIABILITY_OK = 1,
    KORA_EQUIP_MEAS_RELIABILITY_OVERDRIVEN = 2,
    KORA_EQUIP_MEAS_RELIABILITY_UNDERDRIVEN = 3,
    KORA_EQUIP_MEAS_RELIABILITY_ERROR_ACQUISITION = 4,
    KORA_EQUIP_MEAS_RELIABILITY_ERROR_SYNC = 5,
    KORA_EQUIP_MEAS_RELIABILITY_TIMEOUT_TRIGGER = 6,
    KORA_EQUIP_MEAS_RELIABILITY_BUFFER_OVERFLOW = 7,
};

// ---------------------------------------------------------------------------
// Emission-mask limits
// ---------------------------------------------------------------------------

// One segment of an emission mask, four doubles in this order.
struct KORA_NR_SEM_limits_Information {
    double m_StartOffset;           // MHz from the channel edge; negative below the lower edge
    double m_StopOffset;            // MHz
    double m_MeasurementBandwidth;  // MHz
    double m_Limit;                 // dBm, the stored limit offset included
};

// Keyed by segment: -4, -3, -2, -1 below the channel (outermost first), 1, 2,
// 3, 4 above it (innermost first). Owned by the caller, who creates the eight
// keys; the template operations fill existing entries only.
using KORA_NR_SEM_limits_Map = std::map<int, KORA_NR_SEM_limits_Information>;

// ---------------------------------------------------------------------------
// The settings of one carrier, for the check before anything is configured
// ---------------------------------------------------------------------------

struct KORA_NR_Carrier_Settings {
    KORA_NR_Band_TYPE band = KORA_NR_BAND_N78;
    NR5G_Bandwidth bandwidth = NR5G_BW_20MHZ;
    NR5G_SCS spacing = NR5G_SCS_30KHZ;
    // LOW, MID or HIGH places the carrier; 3 or 4: `channel` is given.
    CHANNEL_RANGE_ENUM range = CHANNEL_RANGE_NONE;
    // The downlink channel given: the carrier centre, or point A with
    // `channelIsPointA`.
    std::uint32_t channel = 0;
    bool channelIsPointA = false;
    std::uint32_t bandwidthPartOffset = 0;
    KORA_NR_SUB_BAND_IDENTIFIER subBand = KORA_NR_SUB_BAND_FULL;
    bool useSubBandChannels = false;
    std::uint32_t subBandUpperChannel = 0;  // uplink channels
    std::uint32_t subBandLowerChannel = 0;
    // The uplink allocation, checked only for a carrier that transmits.
    bool transmits = true;
    NR5G_ULRB_ALLOCATION allocation = NR5G_ULRB_MANUAL;
    NR5G_UL_WAVEFORM waveform = NR5G_UL_WAVEFORM_CP_OFDM;
    std::uint16_t startRB = 0;
    std::uint16_t numRB = 0;
};

// ---------------------------------------------------------------------------
// The frequency manager
// ---------------------------------------------------------------------------

class KORA_EXPORT KORA_Utility_Vantor_Frequency_Manager {
  public:
    // ---- NR enumerations and conversions ----------------------------------

    // The value / 1000 for the 12 bandwidths, 0 for any other value. Never throws.
    static double KORA_UTIL_NR_Bandwidth_Enum_to_MHz(NR5G_Bandwidth bandwidth);
    // The MHz of codes 0 to 17; 0 for any other code, 18 (70 MHz) included.
    static double KORA_UTIL_NR_Bandwidth_Enum_to_MHz(rx_tx_bw_type bandwidth);
    // The value itself for the 12 bandwidths; throws "Invalid BW type (%d)" (50).
    static double KORA_UTIL_NR_Bandwidth_Enum_to_KHz(NR5G_Bandwidth bandwidth);
    // 15, 30, 60, 120, 240 for 0 to 4; throws "Invalid SCS type (%d)" (50).
    static double KORA_UTIL_NR_SCS_Enum_to_KHz(NR5G_SCS spacing);

    // TDD for 34 to 51 and 77 to 79, SDL for 75 and 76, SUL for 80 to 86 (85
    // included), FDD for every other value.
    static KORA_NR_DuplexingMode_TYPE KORA_UTIL_NR_Band_to_DuplexingMode(KORA_NR_Band_TYPE band);
    static bool KORA_UTIL_NR_is_SDL_Band(KORA_NR_Band_TYPE band);  // 75, 76
    static bool KORA_UTIL_NR_is_SUL_Band(KORA_NR_Band_TYPE band);  // 80 to 84 and 86, not 85

    // The handset library's RF mode of the 19 bands that have one; any other
    // band writes 255 and throws "********** Error: The requested Band [%d] is
    // not a valid band for NR." (128). The logger of the second form is unused.
    static void KORA_UTIL_NR_Band_KORA_to_FTM(KORA_NR_Band_TYPE band, std::uint32_t* rfMode);
    static void KORA_UTIL_NR_Band_KORA_to_FTM(KORA_LogServicesHelper* log, KORA_NR_Band_TYPE band,
                                              std::uint32_t* rfMode);

    // The handset library's band type 1499 + band of the 31 bands that have
    // one; any other band writes 1595 and throws the unknown-band message (200).
    static void KORA_UTIL_NR_KORA_Enum_to_Xral_Enum(KORA_NR_Band_TYPE band, std::uint16_t* bandType);

    // "LOW" 0, "MID" or "MIDDLE" 1, "HIGH" 2, exactly and case-sensitively; any
    // other text (a null one included) writes 4 and throws "Invalid Range (%s)" (50).
    static void KORA_UTIL_ChannelRange_to_Enum(CHANNEL_RANGE_ENUM* range, const char* text);

    // A decimal integer label (the C rule: leading blanks and a sign, trailing
    // text ignored) is the band, whatever its value; else "n1" ... "n86" exactly;
    // else 87 and "Invalid Band (%s)" (50): thrown without a logger, logged
    // (Error, code 0) with one.
    static void KORA_UTIL_NR_Band_Label_to_KORA_Enum(KORA_LogServicesHelper* log, KORA_NR_Band_TYPE* band,
                                                     const char* label);

    // ---- Resource-block allocation -----------------------------------------

    // The maximum RB count of 3GPP TS 38.101-1 Table 5.3.2-1, reduced by
    // KORA_UTIL_NR_FR1_AdjustDFT for DFT-s-OFDM. A combination without a
    // positive table value throws "Unmatched SCS(<scs>) and bandwidth type (<bw>)".
    static int KORA_UTIL_NR_FR1_GetMaxRBNumber(NR5G_Bandwidth bandwidth, NR5G_UL_WAVEFORM waveform,
                                               NR5G_SCS spacing);
    // Lowers n to the largest value not above it whose only prime factors are
    // 2, 3 and 5 (1 stays 1). A value below 1 is left unchanged.
    static void KORA_UTIL_NR_FR1_AdjustDFT(int& n);
    // The start RB and count of allocation kinds 1 to 10; kind 0 leaves both
    // outputs alone; other kinds log two errors and write 65535 to both.
    static void KORA_UTIL_NR_FR1_GetUlRbAllocation(KORA_LogServicesHelper* log, NR5G_ULRB_ALLOCATION kind,
                                                   NR5G_Bandwidth bandwidth, NR5G_SCS spacing,
                                                   NR5G_UL_WAVEFORM waveform, std::uint16_t* startRB,
                                                   std::uint16_t* numRB);
    // OUTER_FULL, EDGE_1RB_LEFT (either edge) or INNER_1RB_LEFT.
    static NR5G_ULRB_ALLOCATION KORA_UTIL_NR_FR1_GetUlRbAllocationType(
        KORA_LogServicesHelper* log, NR5G_Bandwidth bandwidth, NR5G_SCS spacing, NR5G_UL_WAVEFORM waveform,
        std::uint16_t startRB, std::uint16_t numRB);
    // The uplink allocation while receive sensitivity is measured; 0 / 51 for
    // a combination without an entry.
    static void KORA_UTIL_NR_RBConfig_for_Sensitivity(KORA_NR_Band_TYPE band, NR5G_Bandwidth bandwidth,
                                                      NR5G_SCS spacing, std::uint16_t* startRB,
                                                      std::uint16_t* numRB);
    // The highest allowed minimum-output-power result in dBm. The logger is unused.
    static double KORA_UTIL_NR_FR1_CheckMinPowerUpperlimit(KORA_LogServicesHelper* log,
                                                           NR5G_Bandwidth bandwidth, double frequencyMHz);

    // ---- Point A and channel arithmetic ------------------------------------

    // spacing x (M / 2 + offsetRB) x 12 / 1000 MHz, M the CP-OFDM maximum RB count.
    static double KORA_UTIL_NR_PtA_to_Center_Offset_MHz(KORA_LogServicesHelper* log, NR5G_Bandwidth bandwidth,
                                                        NR5G_SCS spacing, std::uint32_t offsetRB);
    // Centre and point-A channels and frequencies of a carrier given by its
    // point-A or centre channel. Invalid channels are logged, not thrown; all
    // six outputs are always written.
    static void KORA_UTIL_NR_PtAChannel_to_Freq(KORA_LogServicesHelper* log, KORA_NR_Band_TYPE band,
                                                double offsetMHz, bool channelIsPointA,
                                                CHANNEL_RANGE_ENUM range, std::uint32_t channel,
                                                double* dlFrequency, double* ulFrequency,
                                                std::uint32_t* dlChannel, std::uint32_t* ulChannel,
                                                std::uint32_t* ulPointAChannel,
                                                std::uint32_t* dlPointAChannel);
    // The downlink point-A channel of a LOW, MID or HIGH carrier of the
    // bandwidth in the band or sub-band; ranges 3 and 4 leave the output alone.
    static void KORA_UTIL_NR_ChannelRange_to_Channel(KORA_NR_Band_TYPE band, CHANNEL_RANGE_ENUM range,
                                                     NR5G_Bandwidth bandwidth, NR5G_SCS spacing,
                                                     KORA_NR_SUB_BAND_IDENTIFIER subBand,
                                                     bool useSubBandChannels, std::uint32_t upperChannel,
                                                     std::uint32_t lowerChannel, std::uint32_t* channel);
    // Returns when the band allows the bandwidth at the spacing; throws otherwise.
    static void KORA_UTIL_NR_is_Valid_Bandwidth(KORA_NR_Band_TYPE band, NR5G_Bandwidth bandwidth,
                                                NR5G_SCS spacing);
    static std::uint32_t KORA_UTIL_NR_Band_DLChannel_to_FTM_Channel(KORA_NR_Band_TYPE band,
                                                                    std::uint32_t channel);
    static std::int32_t KORA_UTIL_NR_UlChan_from_DlChan(KORA_NR_Band_TYPE band, std::int32_t dlChannel);
    // Returns when the carrier can be configured as its settings stand: the
    // band is one the handset is configured on (it has an RF mode); the
    // bandwidth is allowed in the band at the spacing; a given channel is a
    // downlink channel of the band and, as a centre, on the carrier raster of
    // the spacing; the carrier, placed as the handset places it, lies wholly in
    // the band on the downlink and the uplink; a carrier that transmits has an
    // uplink allocation of at least one RB inside its RBs. Otherwise throws
    // KORA_Exception (code 0) with a message that names the setting to fix
    // (the attribute and its value, the band and what it allows).
    static void KORA_UTIL_NR_Check_Carrier(const KORA_NR_Carrier_Settings& settings);

    // ---- Emission-mask limit templates -------------------------------------

    // Stores limitOffset as the library's limit offset, then fills the map
    // with the template the aggregation case selects: the contiguous
    // uplink-aggregation template, or the single-carrier template of the
    // primary or (active carrier 1) the secondary bandwidth. An invalid active
    // carrier is logged and the primary bandwidth used. Nothing is thrown.
    static void KORA_UTIL_NR_SEM_LIMITS_MAP(KORA_LogServicesHelper* log, KORA_NR_SEM_limits_Map* limits,
                                            double limitOffset, KORA_NR_CA_TYPE caType,
                                            NR5G_Bandwidth primaryBandwidth,
                                            NR5G_Bandwidth secondaryBandwidth, KORA_NR_UL_CA_TYPE ulCaType,
                                            KORA_NR_CARRIER activeCarrier,
                                            NR5GNetworkSignallingType networkSignalling, NR5G_SCS spacing);
    // The general NR emission mask of 3GPP TS 38.101-1 Table 6.5.2.2-1, or its
    // NS_04 variant; limits include the stored limit offset.
    static void KORA_UTIL_NR_SEM_LIMITS_TEMPLATE(KORA_LogServicesHelper* log, KORA_NR_SEM_limits_Map* limits,
                                                 NR5G_Bandwidth bandwidth,
                                                 NR5GNetworkSignallingType networkSignalling,
                                                 NR5G_SCS spacing);
    // Fixed values whatever the bandwidths (which are not used).
    static void KORA_UTIL_NR_SEM_LIMITS_CONTINUOUS_TEMPLATE(KORA_LogServicesHelper* log,
                                                            KORA_NR_SEM_limits_Map* limits,
                                                            NR5G_Bandwidth primaryBandwidth,
                                                            NR5G_Bandwidth secondaryBandwidth);
    // Sets the existing entry of the key (limit = limit + stored offset); a
    // missing key (or a null map) is logged and nothing is created.
    static void KORA_UTIL_NR_SET_SEM_INFO(KORA_LogServicesHelper* log, KORA_NR_SEM_limits_Map* limits,
                                          int key, double startOffset, double stopOffset,
                                          double measurementBandwidth, double limit);

    // ---- Text conversions and statistics -----------------------------------

    // Writes the reliability's name and short text, each terminated within its
    // size (cut when the size is too small; nothing written for a size below 1),
    // and logs the explanation of the values 2 to 7 (Log).
    static void ReliabilityIndicator_ENUM_to_String(KORA_LogServicesHelper* log,
                                                    KORA_EQUIP_MEAS_RELIABILITY_TYPE value, char* name,
                                                    int nameSize, char* shortText, int shortTextSize);
    static void KORA_UTIL_ActionType_ToString(int actionType, std::string& text);
    static void KORA_UTIL_PathType_ToString(unsigned int pathType, std::string& text);
    static void KORA_UTIL_SigPathCapability_ToString(unsigned int mask, std::string& text);
    static void KORA_UTIL_ErrorDescription_ToString(unsigned char error, std::string& text);
    // The population standard deviation (divided by n); NaN for no values.
    static double KORA_UTIL_Calculate_StdDev(std::vector<double> values);
};
