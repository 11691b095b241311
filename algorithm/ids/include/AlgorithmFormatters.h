#pragma once
// Value formatters of the algorithm library: the report texts of enumerated
// NR5G settings. Each is a ValueFormatter (IDRecords.h): it reads the signed
// 32-bit value at *value and replaces the whole of *text with the value's text,
// or with the formatter's default text for a value its table does not list
// (negative values included). A value is matched by equality only: no ranges,
// no arithmetic, no composed texts (ChannelBandwidthToName gives "UNKNOWN" for
// 35000, not "35").
//
// The formatters never fail, log nothing, hold no state and touch nothing but
// the output text, so any thread may call them at any time, also while the
// library loads. A null value or text pointer leaves everything as it is.
//
// Some texts are kept exactly as the result logs have always carried them:
// "Unitialized" (57005, 0xDEAD, in MeasurementIntegrityToName), "PI/2 BPSK"
// (4 in ModulationTypeToName), "No Change" and "Default" in PowerClassToName,
// whose values run one below the class number (0 is "Power Class 1").
// FrameStructureTypeToName has 0 "TDD" and 1 "FDD", the reverse of
// KORA_NR_DuplexingMode_TYPE.
//
// The descriptors that name each formatter, by key, are listed beside it; the
// report headers also call ModulationTypeToName, WaveformTypeToName and
// PowerClassToName directly.
//
// Second names: SCSToName, MeasIntegrityToName, LteModulationTypeToName and
// InterfererTypeToName are constant pointers to the formatters of the same
// tables, so a descriptor made with either name holds the same formatter.

#include <cstdint>
#include <string>

#include "IDRecords.h"

namespace AlgorithmIDs {

// "DL_ModulationType", "UL_ModulationType": 0 "QPSK" ... 3 "256QAM",
// 4 "PI/2 BPSK"; default "UNKNOWN".
void ModulationTypeToName(const std::int32_t* value, std::string* text);

// "UL Waveform", "DL Waveform", "NR5G_Handover_Old_UL_Waveform": the
// NR5G_UL_WAVEFORM values; default "UNKNOWN".
void WaveformTypeToName(const std::int32_t* value, std::string* text);

// "Ch_BW", "SCC1_Ch_BW" ... "SCC7_Ch_BW": a bandwidth in kHz to its number of
// MHz without unit (25000 "25"); default "UNKNOWN".
void ChannelBandwidthToName(const std::int32_t* value, std::string* text);

// "NR5G_SCS", "NR5G_Handover_Old_SCS ": the NR5G_SCS values, 0 "15 KHz" ...
// 4 "240 KHz"; default "UNKNOWN".
void SubcarrierSpacingToName(const std::int32_t* value, std::string* text);

// "UL_PwrCtrlPtrn": 0 "MIN", 1 "AUTO", 2 "MANUAL", 3 "MAX"; default "UNKNOWN".
void PowerControlPatternToName(const std::int32_t* value, std::string* text);

// "NR5G_MeasMode": 1 to 3; default (0 too)
// "NR5G_FTM_TEST_UNKNOWN_MEASUREMENT_TYPE".
void MeasurementTypeToName(const std::int32_t* value, std::string* text);

// "NR5G_Meas_Integ": the instrument's reliability codes 0 to 9 and 12 to 14,
// 57005 "Unitialized"; default (10 and 11 too) "UNKNOWN".
void MeasurementIntegrityToName(const std::int32_t* value, std::string* text);

// "Call_Mode": 0 "Sig", 1 "FTM"; default "UNKNOWN".
void CallModeToName(const std::int32_t* value, std::string* text);

// "Antenna Group Enablement": 0 "AG0", 1 "AG1", 2 "Both"; default "UNKNOWN".
void AntennaGroupToName(const std::int32_t* value, std::string* text);

// "Call_Mode NSA or SA": 0 "Non Standalone", 1 "Standalone"; default "UNKNOWN".
void StandaloneModeToName(const std::int32_t* value, std::string* text);

// "Freq_Mode": 0 "RF", 1 "IF"; default "UNKNOWN".
void FrequencyModeToName(const std::int32_t* value, std::string* text);

// "DCI_Format": 0 "0-0/1-0", 1 "0-1/1-1"; default "UNKNOWN".
void DCIFormatToName(const std::int32_t* value, std::string* text);

// "TDD_DLUL_Periodicity": 0 "0.5ms" ... 7 "10ms"; default "UNKNOWN".
void TDDPeriodicityToName(const std::int32_t* value, std::string* text);

// "NR5G_UL_RBAllocMode": the NR5G_ULRB_ALLOCATION values 0 to 19 and 51 to 54;
// default "UNKNOWN".
void ULRBAllocationToName(const std::int32_t* value, std::string* text);

// "NR5G_DL_RBAllocMode": 0 "MANUAL", 1 "NR5G_DLRB_FULL_RB", 2 "NR5G_DLRB_ZERO_RB";
// default "UNKNOWN".
void DLRBAllocationToName(const std::int32_t* value, std::string* text);

// "Frame Structure Type": 0 "TDD", 1 "FDD"; default "UNKNOWN".
void FrameStructureTypeToName(const std::int32_t* value, std::string* text);

// "NR5G_Output_Port", "NR5G_Input_Port", "NR5G_Handover_Old_RF_OutputPort",
// "NR5G_Handover_Old_RF_InputPort ": 1 to 5 "IF1" to "IF5", 51 to 55 "RF1" to
// "RF5"; default (0 too) "UNKNOWN".
void PortToName(const std::int32_t* value, std::string* text);

// "NR5G_BeamLockType", "NR5G_UniversalBeamLockType": 0 "Deactivate", 1 "Tx",
// 2 "Rx", 3 "Tx+Rx", 99 "No action"; default "INVALID" (never "UNKNOWN").
void BeamLockTypeToName(const std::int32_t* value, std::string* text);

// "RMC_Type": 0 "PUSCH", 1 "PUCCH"; default "UNKNOWN".
void RMCTypeToName(const std::int32_t* value, std::string* text);

// "NR5G_CalVerify_RxMeasType": 1 "WBEE", 2 "FFTEE"; default (0 too) "UNKNOWN".
void RxMeasTypeToName(const std::int32_t* value, std::string* text);

// "NR5G_LTEulMod", "NR5G_LTEdlMod": 0 "BPSK", 1 "QPSK" ... 4 "256QAM" (one
// above ModulationTypeToName); default "UNKNOWN".
void LTEModulationToName(const std::int32_t* value, std::string* text);

// "NR5G_targetPowerClass": -1 "No Change", 0 "Power Class 1" ... 4 "Power
// Class 5"; default "Default".
void PowerClassToName(const std::int32_t* value, std::string* text);

// "NR5G_rxInt1Mod", "NR5G_rxInt2Mod": the signal of an interferer (3 "CW",
// 7 "GSM GMSK", LTE and NR carriers 33 to 77); default "UNKNOWN".
void InterfererModulationToName(const std::int32_t* value, std::string* text);

// Second names of four of the formatters above.
inline constexpr ValueFormatter SCSToName = &SubcarrierSpacingToName;
inline constexpr ValueFormatter MeasIntegrityToName = &MeasurementIntegrityToName;
inline constexpr ValueFormatter LteModulationTypeToName = &LTEModulationToName;
inline constexpr ValueFormatter InterfererTypeToName = &InterfererModulationToName;

}  // namespace AlgorithmIDs
