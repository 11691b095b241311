#pragma once
// The handset's own transmit self-test results (data EVM, flatness ripples,
// extremes and peaks, transmit power and transmit error), the deltas between a
// self-test value and the instrument's value, and measurement-control
// parameters (enables, PRACH settings and limits, ACLR limits).
//
// Each self-test value and each delta has a record for the valued row and one
// for the row written as "-" when there is no value: the second has the
// display name in underscores ("_Tx Power_SelfTest_") or with blanks and
// underscores exchanged ("R12 Extreme SelfTest"). Records keyed by their name
// alone have level 1000; the others 0. Flag 1 throughout, except the six
// self-test values that carry the error code of their limit check: 586
// transmit power, 593 data EVM, 599 and 600 flatness ranges 1 and 2, 601 and
// 602 the range extremes. No formatter, radix 10.
//
// Read by the reports (display name and unit): Report_TxMod_EVM,
// Report_TxMod_SpecFlatness, Report_ULPower, Report_ACLR, Report_SEM,
// Report_TxMod and Report_VSWR (the transmit-power pair). Not read: the
// R12/R21 self-test records keyed NR5G_TxMod_Spec Flat R12_SelfTest and
// NR5G_TxMod_Spec Flat R21_SelfTest with their underscore variants, the PRACH
// records and the measurement-control parameters.
//
// Names and lifetime: NR5G_IDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs::NR5G {

// Self-test values and deltas of EVM and spectral flatness (32)
extern const ParameterIDRecord NR5G_TxMod_AvgEVM_SelfTest;
extern const ParameterIDRecord NR5G_TxMod_AvgEVM_SelfTest_2;
extern const ParameterIDRecord NR5G_TxMod_AvgEVM_Delta;
extern const ParameterIDRecord NR5G_TxMod_AvgEVM_Delta_2;
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R1_SelfTest;
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R1_SelfTest_2;
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R2_SelfTest;
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R2_SelfTest_2;
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R12_SelfTest;
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R12_SelfTest_2;
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R21_SelfTest;
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R21_SelfTest_2;
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R1_Delta;
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R2_Delta;
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R12_Delta;
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R21_Delta;
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R1_Delta_2;
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R2_Delta_2;
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R12_Delta_2;
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R21_Delta_2;
extern const ParameterIDRecord R12_Extreme_SelfTest;
extern const ParameterIDRecord R21_Extreme_SelfTest;
extern const ParameterIDRecord R12_Extreme_SelfTest_2;
extern const ParameterIDRecord R21_Extreme_SelfTest_2;
extern const ParameterIDRecord MaxR1minusMinR2_SelfTest;
extern const ParameterIDRecord MaxR2minusMinR1_SelfTest;
extern const ParameterIDRecord MaxR1minusMinR2_SelfTest_2;
extern const ParameterIDRecord MaxR2minusMinR1_SelfTest_2;
extern const ParameterIDRecord MaxPeakR1_SelfTest;
extern const ParameterIDRecord MaxPeakR2_SelfTest;
extern const ParameterIDRecord MaxPeakR1_SelfTest_2;
extern const ParameterIDRecord MaxPeakR2_SelfTest_2;

// Occupied-bandwidth enable, PRACH, handset transmit power and transmit error (14)
extern const ParameterIDRecord NR5G_EnableOBW;
extern const ParameterIDRecord NR5G_PRACH_EVMLim;
extern const ParameterIDRecord NR5G_PRACH_EVM_Enable;
extern const ParameterIDRecord NR5G_PRACH_EVM;
extern const ParameterIDRecord NR5G_PRACH_Preamble_Format;
extern const ParameterIDRecord NR5G_PRACH_Configuration_Index;
extern const ParameterIDRecord PRACH_Preamble_Received_Target_Power;
extern const ParameterIDRecord NR5G_PRACH_Test_Point;
extern const ParameterIDRecord NR5G_AvgTxPwr_SelfTest;
extern const ParameterIDRecord NR5G_AvgTxPwr_Delta;
extern const ParameterIDRecord NR5G_AvgTxPwr_SelfTest_2;
extern const ParameterIDRecord NR5G_AvgTxPower_Delta;
extern const ParameterIDRecord NR5G_TxError_SelfTest;
extern const ParameterIDRecord NR5G_TxError_SelfTest_2;

// Measurement enables and ACLR limits (6)
extern const ParameterIDRecord NR5G_TxmeasEnable;
extern const ParameterIDRecord NR5G_aclrmeas_enable;
extern const ParameterIDRecord NR5G_logNoiseFloorEnable;
extern const ParameterIDRecord NR5G_ACLR1Max;
extern const ParameterIDRecord NR5G_ACLR_UTRA1Max;
extern const ParameterIDRecord NR5G_ACLR_UTRA2Max;

}  // namespace AlgorithmIDs::NR5G
