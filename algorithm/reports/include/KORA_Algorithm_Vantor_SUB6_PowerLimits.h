#pragma once
// How far the handset may lower its maximum uplink power in the configured
// allocation: the maximum power reduction (MPR) of its power class, waveform,
// modulation and resource-block position, and the additional reduction
// (A-MPR) that a network-signalling value may ask for.
//
// The MPR tables follow the layout of 3GPP TS 38.101-1 §6.2.2 (rows by waveform
// and modulation, columns for edge, outer and inner allocations), the A-MPR
// rules that of §6.2.3; the values are the library's own (*_tables.cpp).
//
// Codes used throughout:
//  * power class: 0 = class 1, 1 = class 2, 2 = class 3, 3 = class 4 (the coding of
//    NR_UL_POWER_CLASS_OVERRIDE). Tables exist for class 3 (2) and class 2 (1);
//    any other class reads 0 dB everywhere;
//  * waveform: NR5G_UL_WAVEFORM (2 CP-OFDM, 3 DFT-s-OFDM; the CW waveforms have
//    no entries);
//  * modulation: 0 QPSK, 1 16QAM, 2 64QAM, 3 256QAM, 4 pi/2 BPSK (the coding
//    ModulationTypeToName prints);
//  * bandwidths in kHz (NR5G_Bandwidth), frequencies in MHz.
//
// A combination that a table does not list reads 0 dB; a lookup never fails.
// The rules throw CApplicationException ("GENERAL_EXCEPTION", the message, no
// file, line -1, no function) for the configurations they do not support:
// NS 18, 21, 24, 27, 46 and 47 ("NS_<n> MPR/AMPR not supported as of yet."),
// NS 4 in a region with a power class other than 3 or 2 ("Power Class not
// supported as of yet."), and the LTE base reduction of NS 10 and NS 40 for a
// bandwidth or modulation it has no value for ("GetMPR_LTE_Basic_From_5G_Params()
// Failure: Unsupported BW." / "... Unsupported Mod_type.").
//
// Frequencies that a rule names as one exact value (NS 37 at 1455.4 MHz, NS 43
// at 910.0 and 907.5 MHz) match within 1 Hz, so that a frequency computed from a
// channel number is not missed for rounding.
//
// Everything here is a pure function of its arguments over constant tables, and
// may be called from any thread.

#include <cstdint>
#include <vector>

#include "KORA_Utility_Vantor_Frequency_Manager.h"

class KORA_LogServicesHelper;
struct KORA_Algorithm_Vantor_SUB6_Inputs;

// Where the allocated resource blocks lie in the channel.
enum class MPR_ALLOCATION_CLASS : std::int32_t {
    EDGE = 0,
    OUTER = 1,
    INNER = 2,
};

// The NR uplink modulations as the power tables code them.
enum MPR_MODULATION : std::int32_t {
    MPR_MODULATION_QPSK = 0,
    MPR_MODULATION_16QAM = 1,
    MPR_MODULATION_64QAM = 2,
    MPR_MODULATION_256QAM = 3,
    MPR_MODULATION_PI2_BPSK = 4,
};

// One row of an MPR table: the reduction in dB of a waveform and modulation for
// an edge, an outer and an inner allocation.
struct MPR_Table_Entry {
    NR5G_UL_WAVEFORM waveform;
    std::int32_t modulation;
    double edge;
    double outer;
    double inner;
};

// The MPR table of one power class (no rows for a class without one).
struct MPR_Table {
    const MPR_Table_Entry* entries;
    std::size_t count;
};

// EDGE for the edge allocations 1 to 4, INNER for 6 to 10, OUTER for 5 and
// every other value (MANUAL, 11 to 19, the aggregation kinds 51 to 54).
MPR_ALLOCATION_CLASS GetMPR_AllocationClass(NR5G_ULRB_ALLOCATION allocation);

// The table of a power class: 2 (class 3) and 1 (class 2) have one; any other
// value gives the empty table.
const MPR_Table& GetMPR_Table(std::int32_t powerClass);

// The table's entry, 0.0 when it has none.
double GetMPR(const MPR_Table& table, std::int32_t waveform, std::int32_t modulation,
              MPR_ALLOCATION_CLASS allocationClass);
double GetMPR(std::int32_t powerClass, std::int32_t waveform, std::int32_t modulation,
              MPR_ALLOCATION_CLASS allocationClass);

// The power-reduction inputs of one evaluation. The lists hold one entry per
// uplink carrier; the rules read the first entry (0 when a list is empty).
struct MPR_5G_Params {
    std::int32_t m_Waveform = 0;                    // NR5G_UL_WAVEFORM
    std::int32_t m_Modulation = 0;                  // MPR_MODULATION
    std::vector<std::int32_t> m_ChannelBandwidths;  // kHz
    std::int32_t m_RBAllocation = 0;                // NR5G_ULRB_ALLOCATION
    std::int32_t m_PowerClass = 2;                  // 0 = class 1 ... 3 = class 4
    std::int32_t m_NSValue = 1;                     // NR5GNetworkSignallingType
    std::int32_t m_SubCarrierSpacing = 0;           // NR5G_SCS
    std::vector<std::int32_t> m_RBStarts;
    std::vector<std::int32_t> m_RBCounts;
    double m_ULFrequencyMHz = 0.0;       // uplink centre frequency
    double m_LowerChannelEdgeMHz = 0.0;  // centre frequency less half the bandwidth
};

// The reduction to subtract from the maximum power: the MPR of the power class,
// or the A-MPR of the network-signalling value when that is larger. Values
// without a rule (1, 6, 8, 17, 35, ...) give the MPR; 18, 21, 24, 27, 46 and
// 47 throw.
double GetMPR_From_5G_Params(const MPR_5G_Params& params);

// The LTE base reduction by modulation and RB count against the threshold of a
// 5, 10, 15 or 20 MHz channel; 256QAM gives 5 dB on every bandwidth. Throws for
// another bandwidth (QPSK, 16QAM, 64QAM) or another modulation.
double GetMPR_LTE_Basic_From_5G_Params(std::int32_t modulation, std::int32_t bandwidthKHz,
                                       std::int32_t rbCount);

// The A-MPR rules, one per network-signalling value (NS_03 also serves 1003,
// NS_05 also 1005). NS_10 and NS_40 add the MPR of the evaluation's table.
double GetAMPR_NS_03(const MPR_5G_Params& params);
double GetAMPR_NS_04(const MPR_5G_Params& params);
double GetAMPR_NS_05(const MPR_5G_Params& params);
double GetAMPR_NS_10(const MPR_5G_Params& params, const MPR_Table& table);
double GetAMPR_NS_37(const MPR_5G_Params& params);
double GetAMPR_NS_38(const MPR_5G_Params& params);
double GetAMPR_NS_39(const MPR_5G_Params& params);
double GetAMPR_NS_40(const MPR_5G_Params& params, const MPR_Table& table);
double GetAMPR_NS_41(const MPR_5G_Params& params);
double GetAMPR_NS_42(const MPR_5G_Params& params);
double GetAMPR_NS_43(const MPR_5G_Params& params);
double GetAMPR_NS_100(const MPR_5G_Params& params);
double GetAMPR_NS_1043(const MPR_5G_Params& params);

// The reduction of the configured first carrier (carrier block 0, whatever
// carrier is active): its waveform, modulation, bandwidth, subcarrier spacing,
// allocation and uplink frequency, the session's network-signalling value and
// the power class (the block's override when not -1; else class 2 when
// NR_QUERY_UNIFIED_TX_INFO is set and NR_MEAS_UL_POWER_LEVEL_LIMIT_MAX is at
// least 26 dBm; else class 3). A manual allocation is classified from the block's
// RB start and count; any other allocation kind first rewrites them in the block
// (the one change this makes to the record). The frequency manager's exceptions
// and those of GetMPR_From_5G_Params pass through. A null record gives 0.
double GetMPR_From_Inputs(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_SUB6_Inputs* inputs);
