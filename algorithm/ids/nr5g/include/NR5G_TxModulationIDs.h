#pragma once
// Transmit modulation-quality descriptors of an NR uplink: EVM of the data, DMRS,
// PUCCH, PUSCH and preamble parts, frequency and symbol-clock error, IQ
// impairments, in-band emission (general, IQ-image and carrier-leakage parts)
// and EVM equaliser spectrum flatness in ranges 1 and 2 (TS 38.101-1), and a few
// further transmit quantities.
//
// Every record has level 0, flag 1, no formatter and radix 10. An array of two
// holds antenna 0 at index 0 and its antenna-1 counterpart at index 1; the
// reports read index 0 only.
//
// Read by the reports (display name and unit): Report_TxMod_EVM the DMRS and data
// EVM rows and their maxima; Report_Equipment_TxMod_FreqError NR5G_TxModFreqErr;
// Report_Equipment_TxMod_OrigOffset NR5G_TxModIQOffset_dB;
// Report_Equipment_TxMod_IBE element 0 of the ten in-band-emission arrays (the
// RB rows as integers); Report_TxMod_SpecFlatness element 0 of the ripple,
// extreme and peak arrays Ripple_Range_1, Ripple_Range_2, MaxR1minusMinR2,
// MaxR2minusMinR1, MinPeakR1, MaxPeakR1, MinPeakR2 and MaxPeakR2, for the valued
// row and for the "-" row alike. The underscore variants (second records of a
// key, display names such as "_Tx_Data_EVM_") and every other record are read
// by nothing.
//
// Names and lifetime: NR5G_IDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs::NR5G {

// EVM, frequency and clock error, IQ impairments (23)
extern const ParameterIDRecord NR5G_TxModMeasIntegrity;
extern const ParameterIDRecord NR5G_TxModTotalEVM_RMS;
extern const ParameterIDRecord NR5G_TxModDMRSEVM_Pct;
extern const ParameterIDRecord NR5G_TxModDMRSEVM_Pct_Max;
extern const ParameterIDRecord NR5G_TxModPUCCHEVM_Pct;
extern const ParameterIDRecord NR5G_TxModPUSCHEVM_Pct;
extern const ParameterIDRecord NR5G_TxModDataEVM_Percentage;
extern const ParameterIDRecord NR5G_TxModDataEVM_Percentage_Ant0;
extern const ParameterIDRecord NR5G_TxModDataEVM_Percentage_Ant1;
extern const ParameterIDRecord NR5G_TxModDataEVM_Percentage_Max;
extern const ParameterIDRecord NR5G_TxModDataEVM;
extern const ParameterIDRecord NR5G_TxModPreambleEVM;
extern const ParameterIDRecord NR5G_TxModFreqErrHz;
extern const ParameterIDRecord NR5G_TxModFreqErr;
extern const ParameterIDRecord NR5G_TxModFreqErr_Ant0;
extern const ParameterIDRecord NR5G_TxModFreqErr_Ant1;
extern const ParameterIDRecord NR5G_TxModClockErrPPM;
extern const ParameterIDRecord NR5G_TxModIQOffset_dB;
extern const ParameterIDRecord NR5G_TxModIQOffset_dB_Ant0;
extern const ParameterIDRecord NR5G_TxModIQOffset_dB_Ant1;
extern const ParameterIDRecord NR5G_TxModIQQuadErr_deg;
extern const ParameterIDRecord NR5G_TxModIQGainImbalance_dB;
extern const ParameterIDRecord TxModIQTimingSkew_s;

// In-band emission, antenna 0 and antenna 1 (10)
extern const ParameterIDRecord NR5G_TxMod_IBE_Worst[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_Worst_RB[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_General[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_General_Power[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_General_RB[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_IQImg[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_IQImg_Power[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_IQImg_RB[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_Carr_Lkg[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_Carr_Lkg_Power[2];

// Further transmit quantities (6)
extern const ParameterIDRecord NR5G_TxMod_OFDMSymbolPower_TM3_1;
extern const ParameterIDRecord NR5G_TxMod_OFDMSymbolPower_TM2;
extern const ParameterIDRecord TotalPowerDynamicRange;
extern const ParameterIDRecord Time_Offset_Layer_V;
extern const ParameterIDRecord Time_Offset_Layer_H;
extern const ParameterIDRecord Timing_Alignment_Error;

// Underscore variants of EVM, frequency error, IQ offset and in-band emission (17)
extern const ParameterIDRecord NR5G_TxModDataEVM_Percentage_2;
extern const ParameterIDRecord NR5G_TxModDMRSEVM_Pct_2;
extern const ParameterIDRecord NR5G_TxModFreqErr_2;
extern const ParameterIDRecord NR5G_TxModIQOffset_dB_2;
extern const ParameterIDRecord NR5G_TxMod_IBE_Worst_2[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_Worst_RB_2[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_General_2[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_General_Power_2[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_General_Max[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_General_RB_2[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_IQImg_2[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_IQImg_Power_2[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_IQImg_Power_Max[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_IQImg_RB_2[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_Carr_Lkg_2[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_Carr_Lkg_Power_2[2];
extern const ParameterIDRecord NR5G_TxMod_IBE_Carr_Lkg_Power_Max[2];

// Spectral flatness, antenna 0 and antenna 1 (16)
extern const ParameterIDRecord Ripple_Range_1[2];
extern const ParameterIDRecord Ripple_Range_2[2];
extern const ParameterIDRecord MaxR1minusMinR2[2];
extern const ParameterIDRecord MaxR2minusMinR1[2];
extern const ParameterIDRecord NR5G_TxMod_specFlat_R1PH[2];
extern const ParameterIDRecord NR5G_TxMod_specFlat_R2PH[2];
extern const ParameterIDRecord NR5G_TxMod_specFlat_R12PH[2];
extern const ParameterIDRecord NR5G_TxMod_specFlat_R21PH[2];
extern const ParameterIDRecord MinPeakR1[2];
extern const ParameterIDRecord MaxPeakR1[2];
extern const ParameterIDRecord MinPeakR2[2];
extern const ParameterIDRecord MaxPeakR2[2];
extern const ParameterIDRecord MinPeakIdxR1[2];
extern const ParameterIDRecord MaxPeakIdxR1[2];
extern const ParameterIDRecord MinPeakIdxR2[2];
extern const ParameterIDRecord MaxPeakIdxR2[2];

}  // namespace AlgorithmIDs::NR5G
