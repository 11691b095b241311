// Value formatters of the algorithm library: one constant table per formatter,
// matched by equality, with the formatter's default text.

#include "AlgorithmFormatters.h"

#include <span>

#include "KORA_Utility_Vantor_Frequency_Manager.h"

namespace AlgorithmIDs {
namespace {

// One row of a lookup table: the number to match and the text to give for it.
struct ValueText {
    std::int32_t value;
    // Points to a string literal, which lives as long as the program, so no row owns or frees
    // anything.
    const char* text;
};

// Fallback shared by the formatters that have no default text of their own.
constexpr char kUnknown[] = "UNKNOWN";

// Looks the value up row by row and replaces the whole of *text with the row's text, or with
// fallback if no row matches. With kModulationType, 2 gives "64QAM" and 9 gives "UNKNOWN".
void Format(const std::int32_t* value, std::string* text, std::span<const ValueText> table,
            const char* fallback) {
    // With either pointer null nothing is written, so a caller's string keeps its earlier content
    // and does not receive the fallback.
    if (value == nullptr || text == nullptr) {
        return;
    }
    // The scan compares each value and never uses it as an index, so tables may have gaps,
    // negative values and any order.
    for (const ValueText& row : table) {
        if (row.value == *value) {
            *text = row.text;
            // Leaving at the first match keeps the fallback below from overwriting the text; if a
            // value stood in two rows, the earlier one would win.
            return;
        }
    }
    *text = fallback;
}

// Numbered differently from kLTEModulation: 1 is 16QAM here and QPSK there, so the two tables
// cannot stand in for each other.
constexpr ValueText kModulationType[] = {
    {0, "QPSK"}, {1, "16QAM"}, {2, "64QAM"}, {3, "256QAM"}, {4, "PI/2 BPSK"},
};

constexpr ValueText kWaveformType[] = {
    {NR5G_UL_WAVEFORM_CW, "CW"},
    {NR5G_UL_WAVEFORM_OFFSET_CW, "Offset-CW"},
    {NR5G_UL_WAVEFORM_CP_OFDM, "CP-OFDM"},
    {NR5G_UL_WAVEFORM_DFT_S_OFDM, "DFT-s-OFDM"},
    {NR5G_UL_WAVEFORM_GNB_100MHZ_G_FR2_A1_3, "GNB_100MHZ_G_FR2_A1_3"},
    {NR5G_UL_WAVEFORM_GNB_100MHZ_G_FR2_A1_2, "GNB_100MHZ_G_FR2_A1_2"},
};

// 7, 75, 200 and 400 MHz have texts although NR5G_Bandwidth has no such value.
constexpr ValueText kChannelBandwidth[] = {
    {NR5G_BW_5MHZ, "5"},   {7000, "7"},
    {NR5G_BW_10MHZ, "10"}, {NR5G_BW_15MHZ, "15"},
    {NR5G_BW_20MHZ, "20"}, {NR5G_BW_25MHZ, "25"},
    {NR5G_BW_30MHZ, "30"}, {NR5G_BW_40MHZ, "40"},
    {NR5G_BW_50MHZ, "50"}, {NR5G_BW_60MHZ, "60"},
    {75000, "75"},         {NR5G_BW_80MHZ, "80"},
    {NR5G_BW_90MHZ, "90"}, {NR5G_BW_100MHZ, "100"},
    {200000, "200"},       {400000, "400"},
};

constexpr ValueText kSubcarrierSpacing[] = {
    {NR5G_SCS_15KHZ, "15 KHz"},   {NR5G_SCS_30KHZ, "30 KHz"},   {NR5G_SCS_60KHZ, "60 KHz"},
    {NR5G_SCS_120KHZ, "120 KHz"}, {NR5G_SCS_240KHZ, "240 KHz"},
};

constexpr ValueText kPowerControlPattern[] = {
    {0, "MIN"},
    {1, "AUTO"},
    {2, "MANUAL"},
    {3, "MAX"},
};

// Starts at 1, so 0 gets the fallback. Value 3 has its own row for the combination, because
// matching is by equality and not by bits.
constexpr ValueText kMeasurementType[] = {
    {1, "EQUIPMENT_MEASUREMENT_TYPE"},
    {2, "FBRX_MEASUREMENT_TYPE"},
    {3, "EQUIPMENT_AND_FBRX_MEASUREMENT_TYPE"},
};

// 10 and 11 have no row and come out as "UNKNOWN". 0xDEAD is 57005, which fits a positive int32_t
// and so matches as an ordinary value.
constexpr ValueText kMeasurementIntegrity[] = {
    {0, "SUCCESS"},
    {1, "OVER RANGE"},
    {2, "UNDER RANGE"},
    {3, "ACQ ERROR"},
    {4, "SYNC ERROR"},
    {5, "INV CALL STATE"},
    {6, "TRIGGER FAIL"},
    {7, "COMMUNICATION FAILURE"},
    {8, "MEAS TIMEOUT"},
    {9, "SEARCH EXCEEDS"},
    {12, "Buf Overflow"},
    {13, "UnCal"},
    {14, "Rf Level Freq error"},
    {0xDEAD, "Unitialized"},
};

constexpr ValueText kCallMode[] = {{0, "Sig"}, {1, "FTM"}};
constexpr ValueText kAntennaGroup[] = {{0, "AG0"}, {1, "AG1"}, {2, "Both"}};
constexpr ValueText kStandaloneMode[] = {{0, "Non Standalone"}, {1, "Standalone"}};
constexpr ValueText kFrequencyMode[] = {{0, "RF"}, {1, "IF"}};
constexpr ValueText kDCIFormat[] = {{0, "0-0/1-0"}, {1, "0-1/1-1"}};

// The value is an index and not a duration: 3 means 1.25 ms, not 3 ms.
constexpr ValueText kTDDPeriodicity[] = {
    {0, "0.5ms"}, {1, "0.625ms"}, {2, "1ms"}, {3, "1.25ms"},
    {4, "2ms"},   {5, "2.5ms"},   {6, "5ms"}, {7, "10ms"},
};


constexpr ValueText kDLRBAllocation[] = {{0, "MANUAL"}, {1, "NR5G_DLRB_FULL_RB"}, {2, "NR5G_DLRB_ZERO_RB"}};

constexpr ValueText kFrameStructureType[] = {{0, "TDD"}, {1, "FDD"}};

// IF ports use their own number and RF ports their number plus 50, so 3 is "IF3" and 53 is "RF3";
// 6 to 50 match nothing.
constexpr ValueText kPort[] = {
    {1, "IF1"},  {2, "IF2"},  {3, "IF3"},  {4, "IF4"},  {5, "IF5"},
    {51, "RF1"}, {52, "RF2"}, {53, "RF3"}, {54, "RF4"}, {55, "RF5"},
};

constexpr ValueText kBeamLockType[] = {
    {0, "Deactivate"}, {1, "Tx"}, {2, "Rx"}, {3, "Tx+Rx"}, {99, "No action"}};

constexpr ValueText kRMCType[] = {{0, "PUSCH"}, {1, "PUCCH"}};
// Numbering starts at 1, so a value left at 0 is shown as "UNKNOWN".
constexpr ValueText kRxMeasType[] = {{1, "WBEE"}, {2, "FFTEE"}};

// BPSK takes 0, which puts QPSK to 256QAM one higher than in kModulationType.
constexpr ValueText kLTEModulation[] = {
    {0, "BPSK"}, {1, "QPSK"}, {2, "16QAM"}, {3, "64QAM"}, {4, "256QAM"},
};

// The value is one less than the class number: 2 gives "Power Class 3". -1 is a real row and does
// not reach the fallback.
constexpr ValueText kPowerClass[] = {
    {-1, "No Change"},    {0, "Power Class 1"}, {1, "Power Class 2"},
    {2, "Power Class 3"}, {3, "Power Class 4"}, {4, "Power Class 5"},
};

// The values are sparse, for example 38 is followed by 46, so the rows need explicit numbers and
// cannot become a plain array of texts.
constexpr ValueText kInterfererModulation[] = {
    {3, "CW"},
    {7, "GSM GMSK"},
    {33, "LTE_1.4MHz"},
    {34, "LTE_3MHz"},
    {35, "LTE_5MHz"},
    {36, "LTE_10MHz"},
    {37, "MBVS"},
    {38, "ATSC"},
    {46, "LTE_20MHz"},
    {63, "NR_5MHz_30KHz"},
    {64, "NR_10MHz_30KHz"},
    {65, "NR_20MHz_30KHz"},
    {66, "NR_25MHz_30KHz"},
    {67, "NR_30MHz_30KHz"},
    {68, "NR_40MHz_30KHz"},
    {69, "NR_50MHz_30KHz"},
    {70, "NR_60MHz_30KHz"},
    {71, "NR_80MHz_30KHz"},
    {72, "NR_90MHz_30KHz"},
    {73, "NR_100MHz_30KHz"},
    {74, "NR_50MHz_120KHz"},
    {75, "NR_100MHz_120KHz"},
    {76, "NR_200MHz_120KHz"},
    {77, "NR_400MHz_120KHz"},
};

}  // namespace

// All formatters here share this signature, so any of them can be given to a descriptor as its
// formatter, as RxMeasTypeToName is in the CalVerifyRx table.
void ModulationTypeToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kModulationType, kUnknown);
}

void WaveformTypeToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kWaveformType, kUnknown);
}

// The table works in kHz while the text is the bare number of MHz: 7000 gives "7", and a value of
// 7 gives "UNKNOWN".
void ChannelBandwidthToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kChannelBandwidth, kUnknown);
}

void SubcarrierSpacingToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kSubcarrierSpacing, kUnknown);
}

void PowerControlPatternToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kPowerControlPattern, kUnknown);
}

// Has its own default text, so code that looks for "UNKNOWN" as the whole string does not
// recognise an unmatched type here.
void MeasurementTypeToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kMeasurementType, "NR5G_FTM_TEST_UNKNOWN_MEASUREMENT_TYPE");
}

void MeasurementIntegrityToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kMeasurementIntegrity, kUnknown);
}

void CallModeToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kCallMode, kUnknown);
}

void AntennaGroupToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kAntennaGroup, kUnknown);
}

void StandaloneModeToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kStandaloneMode, kUnknown);
}

void FrequencyModeToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kFrequencyMode, kUnknown);
}

void DCIFormatToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kDCIFormat, kUnknown);
}

void TDDPeriodicityToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kTDDPeriodicity, kUnknown);
}

// The one formatter without a table: the name comes from NR5G_ULRB_AllocationName, so the null
// checks of Format have to be repeated.
void ULRBAllocationToName(const std::int32_t* value, std::string* text) {
    if (value == nullptr || text == nullptr) {
        return;
    }
    // The result may be null, and assigning a null pointer to a std::string is undefined
    // behaviour, so it is exchanged for kUnknown first.
    const char* name = NR5G_ULRB_AllocationName(*value);
    *text = name != nullptr ? name : kUnknown;
}

void DLRBAllocationToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kDLRBAllocation, kUnknown);
}

void FrameStructureTypeToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kFrameStructureType, kUnknown);
}

void PortToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kPort, kUnknown);
}

// An unmatched value reads "INVALID", distinct from the row for 99, "No action".
void BeamLockTypeToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kBeamLockType, "INVALID");
}

void RMCTypeToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kRMCType, kUnknown);
}

void RxMeasTypeToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kRxMeasType, kUnknown);
}

void LTEModulationToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kLTEModulation, kUnknown);
}

// An unmatched value such as 5 reads "Default", while -1 reads "No Change".
void PowerClassToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kPowerClass, "Default");
}

void InterfererModulationToName(const std::int32_t* value, std::string* text) {
    Format(value, text, kInterfererModulation, kUnknown);
}

}  // namespace AlgorithmIDs
