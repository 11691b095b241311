#pragma once
// Modulation, delta, VSWR and scheduling limit descriptors: the delta limits on
// transmit power, average EVM and spectral flatness, the feedback-receiver power
// limits, the modulation-quality limits and the switches that enable each
// modulation measurement, the demodulation set-up, the anchor-call power, the
// uplink and downlink scheduling parameters, and the VSWR limits and
// measurement mode.
//
// Every record is a parameter named by its key (display name = key, no unit,
// level 1000, flag 1, no formatter, radix 10), except NR5G_Custom_Demod_Setup_File
// ("Setup File Used for Demod") and NR5G_Enable_PUCCH_EVM ("PUCCH EVM Test ID"),
// which have level 0 and a display name of their own.
//
// No code reads these records, and the attribute parser does not use their
// keys; they are vocabulary. Keys are exact texts: "NR5G_SpecFlatnessDeltsMinLimit"
// ("Delts") and "NR5G_txqualmeas_enable" (lower case) are spelled so.
//
// Names and lifetime: AlgorithmIDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs {

// Delta and feedback-receiver power limits (8)
extern const ParameterIDRecord NR5G_TxPowerDeltaMinLimit;
extern const ParameterIDRecord NR5G_TxPowerDeltaMaxLimit;
extern const ParameterIDRecord NR5G_AVGEVMDeltaMinLimit;
extern const ParameterIDRecord NR5G_AVGEVMDeltaMaxLimit;
extern const ParameterIDRecord NR5G_SpecFlatnessDeltaMaxLimit;
extern const ParameterIDRecord NR5G_SpecFlatnessDeltsMinLimit;
extern const ParameterIDRecord NR5G_FBRx_TxPowerLimit;
extern const ParameterIDRecord NR5G_FBRx_SFL_TxPower_Limit;

// Modulation limits and enables (21)
extern const ParameterIDRecord NR5G_OtherPolPower;
extern const ParameterIDRecord NR5G_FreqErrLims;
extern const ParameterIDRecord NR5G_EVMLim;
extern const ParameterIDRecord NR5G_SymClkErrLim;
extern const ParameterIDRecord NR5G_txqualmeas_enable;
extern const ParameterIDRecord NR5G_EnableIBE;
extern const ParameterIDRecord NR5G_EnableSymbolClockError;
extern const ParameterIDRecord NR5G_EnableOriginOffset;
extern const ParameterIDRecord NR5G_EnableFrequencyError;
extern const ParameterIDRecord NR5G_EnableEVM;
extern const ParameterIDRecord NR5G_EnableVSWR;
extern const ParameterIDRecord NR5G_EnableSpecFlat;
extern const ParameterIDRecord NR5G_SpecFlat_R1_MaxLim;
extern const ParameterIDRecord NR5G_SpecFlat_R2_MaxLim;
extern const ParameterIDRecord NR5G_IBE_GenMargin_MinLim;
extern const ParameterIDRecord NR5G_IBE_ImgMargin_MinLim;
extern const ParameterIDRecord NR5G_IBE_LkgMargin_MinLim;
extern const ParameterIDRecord NR5G_EnableAutoDemod;
extern const ParameterIDRecord NR5G_Custom_Demod_Setup_File;
extern const ParameterIDRecord NR5G_4GAnchorCallUlPower;
extern const ParameterIDRecord NR5G_Enable_PUCCH_EVM;

// Scheduling (7)
extern const ParameterIDRecord NR5G_SetScheduling_UL_SMAP;
extern const ParameterIDRecord NR5G_SetScheduling_DL_SMAP;
extern const ParameterIDRecord NR5G_SetScheduling_PUSCH_Type;
extern const ParameterIDRecord NR5G_SetScheduling_Index;
extern const ParameterIDRecord NR5G_SetScheduling_PUSCH_Start;
extern const ParameterIDRecord NR5G_SetScheduling_PUSCH_Length;
extern const ParameterIDRecord NR5G_SetScheduling_PUSCH_K2;

// VSWR (17)
extern const ParameterIDRecord NR5G_FBRx_VSWR_TxPower_Limit;
extern const ParameterIDRecord NR5G_VSWR_ReflPower_MaxLim;
extern const ParameterIDRecord NR5G_VSWR_ReflPower_MinLim;
extern const ParameterIDRecord NR5G_VSWR_IncPower_MaxLim;
extern const ParameterIDRecord NR5G_VSWR_IncPower_MinLim;
extern const ParameterIDRecord NR5G_VSWR_Phase_MaxLim;
extern const ParameterIDRecord NR5G_VSWR_Phase_MinLim;
extern const ParameterIDRecord NR5G_VSWR_Mag_MaxLim;
extern const ParameterIDRecord NR5G_VSWR_Mag_MinLim;
extern const ParameterIDRecord NR5G_VSWR_RL_MaxLim;
extern const ParameterIDRecord NR5G_VSWR_RL_MinLim;
extern const ParameterIDRecord NR5G_VSWR_Legacy_MaxLim;
extern const ParameterIDRecord NR5G_VSWR_Legacy_MinLim;
extern const ParameterIDRecord NR5G_VSWR_Delta_from_Legacy_MaxLim;
extern const ParameterIDRecord NR5G_VSWR_Delta_from_Legacy_MinLim;
extern const ParameterIDRecord NR5G_VSWR_FWD_LSE_MaxLim;
extern const ParameterIDRecord NR5G_VSWR_Meas_Mode;

}  // namespace AlgorithmIDs
