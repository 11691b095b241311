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
extern const ParameterIDRecord NR5G_TxMod_AvgEVM_SelfTest;           // "Tx Data EVM_SelfTest"
extern const ParameterIDRecord NR5G_TxMod_AvgEVM_SelfTest_2;         // "_Tx Data EVM_SelfTest_"
extern const ParameterIDRecord NR5G_TxMod_AvgEVM_Delta;              // "Tx Data EVM Delta"
extern const ParameterIDRecord NR5G_TxMod_AvgEVM_Delta_2;            // "_Tx Data EVM Delta_"
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R1_SelfTest;     // "Ripple_Range_1_SelfTest"
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R1_SelfTest_2;   // "_Ripple_Range_1_SelfTest_"
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R2_SelfTest;     // "Ripple_Range_2_SelfTest"
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R2_SelfTest_2;   // "_Ripple_Range_2_SelfTest_"
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R12_SelfTest;    // "MaxR1minusMinR2_SelfTest"
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R12_SelfTest_2;  // "_MaxR1minusMinR2_SelfTest_"
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R21_SelfTest;    // "MaxR2minusMinR1_SelfTest"
extern const ParameterIDRecord NR5G_TxMod_Spec_Flat_R21_SelfTest_2;  // "_MaxR2minusMinR1_SelfTest_"
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R1_Delta;            // "Ripple_Range_1 Delta"
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R2_Delta;            // "Ripple_Range_2 Delta"
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R12_Delta;           // "MaxR1minusMinR2 Delta"
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R21_Delta;           // "MaxR2minusMinR1 Delta"
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R1_Delta_2;          // "_Ripple_Range_1 Delta_"
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R2_Delta_2;          // "_Ripple_Range_2 Delta_"
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R12_Delta_2;         // "_MaxR1minusMinR2 Delta_"
extern const ParameterIDRecord NR5G_TxMod_AvgSF_R21_Delta_2;         // "_MaxR2minusMinR1 Delta_"
extern const ParameterIDRecord R12_Extreme_SelfTest;                 // "R12_Extreme_SelfTest"
extern const ParameterIDRecord R21_Extreme_SelfTest;                 // "R21_Extreme_SelfTest"
extern const ParameterIDRecord R12_Extreme_SelfTest_2;               // "R12 Extreme SelfTest"
extern const ParameterIDRecord R21_Extreme_SelfTest_2;               // "R21 Extreme SelfTest"
extern const ParameterIDRecord MaxR1minusMinR2_SelfTest;             // "MaxR1minusMinR2 SelfTest"
extern const ParameterIDRecord MaxR2minusMinR1_SelfTest;             // "MaxR2minusMinR1 SelfTest"
extern const ParameterIDRecord MaxR1minusMinR2_SelfTest_2;           // "MaxR1minusMinR2_SelfTest"
extern const ParameterIDRecord MaxR2minusMinR1_SelfTest_2;           // "MaxR2minusMinR1_SelfTest"
extern const ParameterIDRecord MaxPeakR1_SelfTest;                   // "MaxPeakR1_SelfTest"
extern const ParameterIDRecord MaxPeakR2_SelfTest;                   // "MaxPeakR2_SelfTest"
extern const ParameterIDRecord MaxPeakR1_SelfTest_2;                 // "MaxPeakR1 SelfTest"
extern const ParameterIDRecord MaxPeakR2_SelfTest_2;                 // "MaxPeakR2 SelfTest"

// Occupied-bandwidth enable, PRACH, handset transmit power and transmit error (14)
extern const ParameterIDRecord NR5G_EnableOBW;                  // "NR5G_EnableOBW"
extern const ParameterIDRecord NR5G_PRACH_EVMLim;               // "NR5G_PRACH_EVMLim"
extern const ParameterIDRecord NR5G_PRACH_EVM_Enable;           // "NR5G_PRACH_EVM_Enable"
extern const ParameterIDRecord NR5G_PRACH_EVM;                  // "PRACH EVM"
extern const ParameterIDRecord NR5G_PRACH_Preamble_Format;      // "NR5G_PRACH_Preamble_Format"
extern const ParameterIDRecord NR5G_PRACH_Configuration_Index;  // "NR5G_PRACH_Configuration_Index"
extern const ParameterIDRecord
    PRACH_Preamble_Received_Target_Power;                 // "PRACH_Preamble_Received_Target_Power"
extern const ParameterIDRecord NR5G_PRACH_Test_Point;     // "NR5G_PRACH_Test_Point"
extern const ParameterIDRecord NR5G_AvgTxPwr_SelfTest;    // "Tx Power_SelfTest"
extern const ParameterIDRecord NR5G_AvgTxPwr_Delta;       // "Tx Power Delta"
extern const ParameterIDRecord NR5G_AvgTxPwr_SelfTest_2;  // "_Tx Power_SelfTest_"
extern const ParameterIDRecord NR5G_AvgTxPower_Delta;     // "_Tx Power Delta_"
extern const ParameterIDRecord NR5G_TxError_SelfTest;     // "Tx Error SelfTest"
extern const ParameterIDRecord NR5G_TxError_SelfTest_2;   // "Tx_Error_SelfTest"

// Measurement enables and ACLR limits (6)
extern const ParameterIDRecord NR5G_TxmeasEnable;         // "NR5G_TxmeasEnable"
extern const ParameterIDRecord NR5G_aclrmeas_enable;      // "NR5G_aclrmeas_enable"
extern const ParameterIDRecord NR5G_logNoiseFloorEnable;  // "NR5G_logNoiseFloorEnable"
extern const ParameterIDRecord NR5G_ACLR1Max;             // "NR5G_ACLR1Max"
extern const ParameterIDRecord NR5G_ACLR_UTRA1Max;        // "NR5G_ACLR_UTRA1Max"
extern const ParameterIDRecord NR5G_ACLR_UTRA2Max;        // "NR5G_ACLR_UTRA2Max"

}  // namespace AlgorithmIDs::NR5G
