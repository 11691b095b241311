#pragma once
// Calibration-verification, receive-measurement and SNR descriptors: the
// parameters and results of the calibration-verification sweeps, of the receive
// measurements and their error limits, of call set-up and release, of the
// universal beam-lock status and the intermediate frequency used by the
// handset, of the estimated-sensitivity test, and the signal-to-noise ratios
// per receive chain on the SSB and TRS reference signals.
//
// Every record has flag 1 and radix 10; the level (the scale) is 0 or 1000.
//
// The eight SNR arrays are indexed by receive chain (0 to 3), unit "dB". The
// keys of the two total arrays name two records each: NR5G_FTL_SNR_SSB_Avg_Rx0_Total
// and NR5G_FTL_SNR_TRS_Avg_Rx0_Total with the plain display names,
// NR5G_FTL_SNR_SSB_Avg_Rx0_Total_2 and NR5G_FTL_SNR_TRS_Avg_Rx0_Total_2 with the
// display names wrapped in underscores.
//
// No code reads these records; they are vocabulary. Keys are exact texts:
// "NR5G_EstimatedSensivitivity_RxErrorLimit" is spelled so; "Start_Call" and
// "End_Call" show as "Call_Up" and "Call_Down"; "Universal Beam Lock Status" has
// blanks and its display name underscores.
//
// Names and lifetime: AlgorithmIDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs {

// Calibration verification, receive measurement, call and sensitivity (22)
extern const ParameterIDRecord NR5G_CalVerify_TxPowerList;
extern const ParameterIDRecord NR5G_CalVerify_RxPowerList;
extern const ParameterIDRecord NR5G_CalVerify_RxSweepDirections;
extern const ParameterIDRecord NR5G_CalVerify_OverrideLNAGainState;
extern const ParameterIDRecord NR5G_CalVerify_SweepType;
extern const ParameterIDRecord NR5G_CalVerify_RxMeasType;
extern const ParameterIDRecord NR5G_measDelay;
extern const ParameterIDRecord NR5G_Gain;
extern const ParameterIDRecord NR5G_txErrorLimit;
extern const ParameterIDRecord NR5G_rxErrorLimit;
extern const ParameterIDRecord NR5G_rxRangeStart;
extern const ParameterIDRecord NR5G_rxRangeStop;
extern const ParameterIDRecord NR5G_rxErrorLimit1;
extern const ParameterIDRecord NR5G_rxErrorLimit2;
extern const ParameterIDRecord Start_Call;
extern const ParameterIDRecord End_Call;
extern const ParameterIDRecord Universal_Beam_Lock_Status;
extern const ParameterIDRecord IF_Used_By_UE;
extern const ParameterIDRecord NR5G_EstimatedSensivitivity_RxErrorLimit;
extern const ParameterIDRecord NR5G_EstimatedSensitivity_EnableTx;
extern const ParameterIDRecord NR5G_EstimatedSensitivity_FetchIQSamplesFlag;
extern const ParameterIDRecord NR5G_EstimatedSensitivity_CaptureType;

// SNR per receive chain (0 to 3) (32)
extern const ParameterIDRecord NR5G_FTL_SNR_SSB_Avg_Rx0[4];
extern const ParameterIDRecord NR5G_FTL_SNR_SSB_Range_Rx0[4];
extern const ParameterIDRecord NR5G_FTL_SNR_TRS_Avg_Rx0[4];
extern const ParameterIDRecord NR5G_FTL_SNR_TRS_Range_Rx0[4];
extern const ParameterIDRecord NR5G_FTL_SNR_SSB_Avg_Rx0_Total[4];
extern const ParameterIDRecord NR5G_FTL_SNR_TRS_Avg_Rx0_Total[4];
extern const ParameterIDRecord NR5G_FTL_SNR_SSB_Avg_Rx0_Total_2[4];
extern const ParameterIDRecord NR5G_FTL_SNR_TRS_Avg_Rx0_Total_2[4];

}  // namespace AlgorithmIDs
