#pragma once
// Measurement-option, port and symbol-allocation descriptors: continuous-wave
// frequency offsets, receive chains, logging and path overrides, power-detector
// validation, measurement mode, frequency adjustment, sensitivity estimation,
// droop compensation, averaging; the uplink call parameters (nominal PUSCH
// power, SS/PBCH block power, PUCCH format, k_SSB, DCI format, TDD period, ASN
// override, timing advance, transform precoding); the output and input ports;
// the measurement counts; the per-symbol power blocks; the detailed transmit
// configuration; the external 10 MHz reference; the SLIV start-and-length
// symbol allocation.
//
// Every record has flag 1 and radix 10; the level (the scale) is 0 or 1000.
//
// Read by the reports (display name): Measurement_Count ("Measurement Count",
// an integer item with an empty unit) and Measurement_Count_SelfTest
// ("Measurement Count SelfTest", a real item) in the uplink-power, OBW, ACLR,
// modulation and emission-mask reports (the second also in the spectral-flatness
// report). Every other record is vocabulary that no code reads.
//
// Keys are exact texts: "Override Path" shows as "Override_Path"; the two SLIV
// keys hold blanks and a colon ("Number of Consecutive Symbols : L parameter of
// SLIV" a blank before it) and are their own display names. NR5G_Output_Port and
// NR5G_Input_Port share PortToName.
//
// Names and lifetime: AlgorithmIDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs {

// Measurement options, ports and symbol allocation (32)
extern const ParameterIDRecord CW_Freq_Offset_List;
extern const ParameterIDRecord NR5G_NumRxChainsList;
extern const ParameterIDRecord Disable_DUT_Logging;
extern const ParameterIDRecord Override_Path;
extern const ParameterIDRecord Enable_PDET_validation;
extern const ParameterIDRecord PDET_TxAGC_Delta_Lim;
extern const ParameterIDRecord NR5G_MeasMode;
extern const ParameterIDRecord PerformFreqAdjustment;
extern const ParameterIDRecord SensiEstiMode;
extern const ParameterIDRecord NR5G_Droop_Compensation;
extern const ParameterIDRecord NR5G_Average_Num;
extern const ParameterIDRecord p0_NominalPUSCH;
extern const ParameterIDRecord ssPBCHBlockPower;
extern const ParameterIDRecord PUCCH_Format;
extern const ParameterIDRecord KSSB;
extern const ParameterIDRecord DCI_Format;
extern const ParameterIDRecord TDD_DLUL_Periodicity;
extern const ParameterIDRecord Override_ASN;
extern const ParameterIDRecord NR5G_Output_Port;
extern const ParameterIDRecord NR5G_Input_Port;
extern const ParameterIDRecord Measurement_Count;
extern const ParameterIDRecord Measurement_Count_SelfTest;
extern const ParameterIDRecord Transform_Precoding;
extern const ParameterIDRecord NR5G_TimingAdvance;
extern const ParameterIDRecord NR5G_TX_Pwr_Blocks_Start_Sym_list;
extern const ParameterIDRecord NR5G_TX_Pwr_Blocks_Stop_Sym_list;
extern const ParameterIDRecord NR5G_TX_Pwr_Blocks_Tx_Power_list;
extern const ParameterIDRecord NR5G_TX_Detailed_Config;
extern const ParameterIDRecord NR5G_EXT_10Mhz_OSC_Config;
extern const ParameterIDRecord Start_Symbol_Index_S_parameter_of_SLIV;
extern const ParameterIDRecord Number_of_Consecutive_Symbols_L_parameter_of_SLIV;
extern const ParameterIDRecord SLIV_configuration_mode;

}  // namespace AlgorithmIDs
