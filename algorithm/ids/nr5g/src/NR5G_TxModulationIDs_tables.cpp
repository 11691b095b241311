// Transmit modulation-quality descriptors:
// the table, in declaration order.

#include "NR5G_TxModulationIDs.h"

#include "NR5G_IDsCatalogue.h"

namespace AlgorithmIDs::NR5G {

// Three forms: {key, level} names a parameter by its key alone (display name
// = key, no unit, flag 1, no formatter, radix 10); {key, display name[, unit[,
// formatter]]} a result (level 0, flag 1, radix 10); all seven fields (key,
// display name, unit, level, flag, formatter, radix) where the flag carries an
// error code.

// EVM, frequency and clock error, IQ impairments (23)
const ParameterIDRecord NR5G_TxModMeasIntegrity{"NR5G_TxModMeasIntegrity", "Measurement Integrity"};
// Gives its unit in dB, while the channel-specific EVM records below use percent, so the two can't
// be compared without conversion: 1 % EVM is 20*log10(0.01) = -40 dB. A const object at namespace
// scope has internal linkage unless an earlier declaration makes it extern, so a new record also
// needs a declaration ahead of this point if other source files are to use it.
const ParameterIDRecord NR5G_TxModTotalEVM_RMS{"NR5G_TxModTotalEVM_RMS", "Tx Total RMS EVM", "dB"};
// This key is used a second time by NR5G_TxModDMRSEVM_Pct_2 further down, with a different display
// name. The key alone therefore doesn't identify one record; a change to the string here must be
// made there as well if the two are to keep naming the same quantity.
const ParameterIDRecord NR5G_TxModDMRSEVM_Pct{"NR5G_TxModDMRSEVM_Pct", "Tx DMRS EVM", "%"};
const ParameterIDRecord NR5G_TxModDMRSEVM_Pct_Max{"NR5G_TxModDMRSEVM_Pct_Max", "Tx DMRS EVM Max", "%"};
const ParameterIDRecord NR5G_TxModPUCCHEVM_Pct{"NR5G_TxModPUCCHEVM_Pct", "Tx PUCCH EVM", "%"};
const ParameterIDRecord NR5G_TxModPUSCHEVM_Pct{"NR5G_TxModPUSCHEVM_Pct", "Tx PUSCH EVM", "%"};
const ParameterIDRecord NR5G_TxModDataEVM_Percentage{"NR5G_TxModDataEVM_Percentage", "Tx Data EVM", "%"};
// In this section the antenna variants are separate scalar records, each with its own catalogue
// entry. The in-band emission and flatness sections hold them as two-element arrays instead, so
// code that indexes by antenna works there but not here.
const ParameterIDRecord NR5G_TxModDataEVM_Percentage_Ant0{"NR5G_TxModDataEVM_Percentage_Ant0",
                                                          "Tx Data EVM Ant0", "%"};
const ParameterIDRecord NR5G_TxModDataEVM_Percentage_Ant1{"NR5G_TxModDataEVM_Percentage_Ant1",
                                                          "Tx Data EVM Ant1", "%"};
const ParameterIDRecord NR5G_TxModDataEVM_Percentage_Max{"NR5G_TxModDataEVM_Percentage_Max",
                                                         "Tx Data EVM Max", "%"};
// The second argument decides which form is built: a string is a display name and makes this a
// result at level 0, whereas a number there would be a level and make it a parameter. Leaving out
// the third argument means the record has no unit, unlike the percentage records above.
const ParameterIDRecord NR5G_TxModDataEVM{"NR5G_TxModDataEVM", "Tx Data EVM"};
const ParameterIDRecord NR5G_TxModPreambleEVM{"NR5G_TxModPreambleEVM", "Tx Preamble EVM"};
// Absolute frequency error, kept beside the relative one in ppm that follows. They differ by the
// carrier frequency: 350 Hz on a 3.5 GHz carrier is 350 / 3500 = 0.1 ppm. Each has its own key, so
// a value must be stored under the one whose unit it is in.
const ParameterIDRecord NR5G_TxModFreqErrHz{"NR5G_TxModFreqErrHz", "Tx Frequency Error in Hz", "Hz"};
const ParameterIDRecord NR5G_TxModFreqErr{"NR5G_TxModFreqErr", "Tx Frequency Error", "ppm"};
const ParameterIDRecord NR5G_TxModFreqErr_Ant0{"NR5G_TxModFreqErr_Ant0", "Tx Frequency Error Ant0", "ppm"};
const ParameterIDRecord NR5G_TxModFreqErr_Ant1{"NR5G_TxModFreqErr_Ant1", "Tx Frequency Error Ant1", "ppm"};
const ParameterIDRecord NR5G_TxModClockErrPPM{"NR5G_TxModClockErrPPM", "Tx Symbol Clock Error", "ppm"};
// The dBc unit marks a level relative to the carrier, so a value is normally negative, with a
// lower one meaning less offset. The key is shared with NR5G_TxModIQOffset_dB_2; the Ant0 and Ant1
// records below have keys of their own and no underscore variant.
const ParameterIDRecord NR5G_TxModIQOffset_dB{"NR5G_TxModIQOffset_dB", "Tx IQ Offset", "dBc"};
const ParameterIDRecord NR5G_TxModIQOffset_dB_Ant0{"NR5G_TxModIQOffset_dB_Ant0", "Tx IQ Offset Ant0", "dBc"};
const ParameterIDRecord NR5G_TxModIQOffset_dB_Ant1{"NR5G_TxModIQOffset_dB_Ant1", "Tx IQ Offset Ant1", "dBc"};
const ParameterIDRecord NR5G_TxModIQQuadErr_deg{"NR5G_TxModIQQuadErr_deg", "Tx IQ Quad Err", "degree"};
const ParameterIDRecord NR5G_TxModIQGainImbalance_dB{"NR5G_TxModIQGainImbalance_dB", "Tx IQ Imbalance Gain",
                                                     "dB"};
// Neither the identifier nor the key has the NR5G_ prefix that the other records in this section
// have, so a search or filter on that prefix misses this one.
const ParameterIDRecord TxModIQTimingSkew_s{"TxModIQTimingSkew_s", "Tx IQ Timing Skew"};

// In-band emission, antenna 0 and antenna 1 (10)
const ParameterIDRecord NR5G_TxMod_IBE_Worst[2] = {
    {"NR5G_TxMod_IBE_Worst", "IBE Worst Margin", "dB"},
    {"NR5G_TxMod_IBE_Worst_Ant1", "IBE Worst Margin Ant1", "dB"},
};
// Index 0 is antenna 0, whose key has no antenna suffix, and index 1 is antenna 1, whose key ends
// in _Ant1. Swapping the initialisers would compile but attach antenna 0 results to the antenna 1
// key. The RB records carry no unit, because they name a position and not a level.
const ParameterIDRecord NR5G_TxMod_IBE_Worst_RB[2] = {
    {"NR5G_TxMod_IBE_Worst_RB", "IBE Worst RB"},
    {"NR5G_TxMod_IBE_Worst_RB_Ant1", "IBE Worst RB Ant1"},
};
const ParameterIDRecord NR5G_TxMod_IBE_General[2] = {
    {"NR5G_TxMod_IBE_General", "IBE General Margin", "dB"},
    {"NR5G_TxMod_IBE_General_Ant1", "IBE General Margin Ant1", "dB"},
};
// Power and margin are separate quantities with separate keys, although both are given in dB. The
// unit doesn't tell them apart; only the key and the display name do.
const ParameterIDRecord NR5G_TxMod_IBE_General_Power[2] = {
    {"NR5G_TxMod_IBE_General_Power", "IBE General Power", "dB"},
    {"NR5G_TxMod_IBE_General_Power_Ant1", "IBE General Power Ant1", "dB"},
};
const ParameterIDRecord NR5G_TxMod_IBE_General_RB[2] = {
    {"NR5G_TxMod_IBE_General_RB", "IBE General RB"},
    {"NR5G_TxMod_IBE_General_RB_Ant1", "IBE General RB Ant1"},
};
const ParameterIDRecord NR5G_TxMod_IBE_IQImg[2] = {
    {"NR5G_TxMod_IBE_IQImg", "IBE IQImg Margin", "dB"},
    {"NR5G_TxMod_IBE_IQImg_Ant1", "IBE IQImg Margin_Ant1", "dB"},
};
const ParameterIDRecord NR5G_TxMod_IBE_IQImg_Power[2] = {
    {"NR5G_TxMod_IBE_IQImg_Power", "IBE IQImg Power", "dB"},
    {"NR5G_TxMod_IBE_IQImg_Power_Ant1", "IBE IQImg Power Ant1", "dB"},
};
const ParameterIDRecord NR5G_TxMod_IBE_IQImg_RB[2] = {
    {"NR5G_TxMod_IBE_IQImg_RB", "IBE IQImg RB"},
    {"NR5G_TxMod_IBE_IQImg_RB_Ant1", "IBE IQImg RB_Ant1"},
};
const ParameterIDRecord NR5G_TxMod_IBE_Carr_Lkg[2] = {
    {"NR5G_TxMod_IBE_Carr_Lkg", "IBE Carr Lkg Margin", "dB"},
    {"NR5G_TxMod_IBE_Carr_Lkg_Ant1", "IBE Carr Lkg Margin Ant1", "dB"},
};
// The unit is dBc here, relative to the carrier, while the matching margin record just above is in
// plain dB.
const ParameterIDRecord NR5G_TxMod_IBE_Carr_Lkg_Power[2] = {
    {"NR5G_TxMod_IBE_Carr_Lkg_Power", "IBE Carr Lkg Power", "dBc"},
    {"NR5G_TxMod_IBE_Carr_Lkg_Power_Ant1", "IBE Carr Lkg Power Ant1", "dBc"},
};

// Further transmit quantities (6)
const ParameterIDRecord NR5G_TxMod_OFDMSymbolPower_TM3_1{"NR5G_TxMod_OFDMSymbolPower_TM3_1",
                                                         "OFDM Symbol Power at TM3.1", "dBm"};
const ParameterIDRecord NR5G_TxMod_OFDMSymbolPower_TM2{"NR5G_TxMod_OFDMSymbolPower_TM2",
                                                       "OFDM Symbol Power at TM2", "dBm"};
// A ratio and hence in dB, whereas the two symbol powers above are absolute levels in dBm.
// Subtracting two dBm levels gives dB: 40 dBm against 20 dBm is a range of 20 dB.
const ParameterIDRecord TotalPowerDynamicRange{"TotalPowerDynamicRange", "Total Power Dynamic Range", "dB"};
// The key is spelled with spaces, while the C++ identifier and the catalogue name use underscores.
// A lookup by key has to use "Time Offset Layer V"; the underscore spelling matches only the
// catalogue entry. The same holds for the two records that follow.
const ParameterIDRecord Time_Offset_Layer_V{"Time Offset Layer V", "Time Offset measured for Layer V beam",
                                            "ns"};
const ParameterIDRecord Time_Offset_Layer_H{"Time Offset Layer H", "Time Offset measured for Layer H beam",
                                            "ns"};
// Concerns the two layers together, so it is one record and not one for each layer. It shares the
// ns unit of the two offsets, which lets it be set directly against their difference: offsets of
// 12 ns and 5 ns lie 7 ns apart.
const ParameterIDRecord Timing_Alignment_Error{"Timing Alignment Error",
                                               "Timing Alignment Error between Layers H and V", "ns"};

// Underscore variants of EVM, frequency error, IQ offset and in-band emission (17)
const ParameterIDRecord NR5G_TxModDataEVM_Percentage_2{"NR5G_TxModDataEVM_Percentage", "_Tx_Data_EVM_", "%"};
// Repeats the key of the record without the _2 suffix and changes only the display name. The
// suffix exists in the C++ identifier and the catalogue name, where it prevents a clash; it is not
// part of the key.
const ParameterIDRecord NR5G_TxModDMRSEVM_Pct_2{"NR5G_TxModDMRSEVM_Pct", "_Tx_DMRS_EVM_", "%"};
const ParameterIDRecord NR5G_TxModFreqErr_2{"NR5G_TxModFreqErr", "_Tx_Frequency_Error_", "ppm"};
const ParameterIDRecord NR5G_TxModIQOffset_dB_2{"NR5G_TxModIQOffset_dB", "_Tx_IQ_Offset_", "dBc"};
// Both elements reuse the keys of NR5G_TxMod_IBE_Worst in the same antenna order, so an index
// means the same antenna in either array. Keep the two arrays aligned when editing one of them.
const ParameterIDRecord NR5G_TxMod_IBE_Worst_2[2] = {
    {"NR5G_TxMod_IBE_Worst", "_IBE_Worst_Margin_", "dB"},
    {"NR5G_TxMod_IBE_Worst_Ant1", "_IBE_Worst_Margin_Ant1_", "dB"},
};
const ParameterIDRecord NR5G_TxMod_IBE_Worst_RB_2[2] = {
    {"NR5G_TxMod_IBE_Worst_RB", "_IBE_Worst_RB_"},
    {"NR5G_TxMod_IBE_Worst_RB_Ant1", "_IBE_Worst_RB_Ant1_"},
};
const ParameterIDRecord NR5G_TxMod_IBE_General_2[2] = {
    {"NR5G_TxMod_IBE_General", "_IBE_General_Margin_", "dB"},
    {"NR5G_TxMod_IBE_General_Ant1", "_IBE_General_Margin_Ant1_", "dB"},
};
const ParameterIDRecord NR5G_TxMod_IBE_General_Power_2[2] = {
    {"NR5G_TxMod_IBE_General_Power", "_IBE_General_Power_", "dB"},
    {"NR5G_TxMod_IBE_General_Power_Ant1", "_IBE_General_Power_Ant1_", "dB"},
};
// Has no counterpart in the earlier in-band emission section, so its keys are not repeated and the
// identifier needs no _2 suffix. The same is true of the IQImg and Carr_Lkg maximum records below.
const ParameterIDRecord NR5G_TxMod_IBE_General_Max[2] = {
    {"NR5G_TxMod_IBE_General_Max", "_IBE_General_Power_Max_", "dB"},
    {"NR5G_TxMod_IBE_General_Max_Ant1", "_IBE_General_Power_Max_Ant1_", "dB"},
};
const ParameterIDRecord NR5G_TxMod_IBE_General_RB_2[2] = {
    {"NR5G_TxMod_IBE_General_RB", "_IBE_General_RB_"},
    {"NR5G_TxMod_IBE_General_RB_Ant1", "_IBE_General_RB_Ant1_"},
};
const ParameterIDRecord NR5G_TxMod_IBE_IQImg_2[2] = {
    {"NR5G_TxMod_IBE_IQImg", "_IBE_IQImg_Margin_", "dB"},
    {"NR5G_TxMod_IBE_IQImg_Ant1", "_IBE_IQImg_Margin_Ant1_", "dB"},
};
// The display name leaves out the word Power, so "_IBE_IQImg_" is the power and
// "_IBE_IQImg_Margin_" is the margin. The key still says Power; use it to tell the two apart.
// NR5G_TxMod_IBE_Carr_Lkg_Power_2 follows the same pattern.
const ParameterIDRecord NR5G_TxMod_IBE_IQImg_Power_2[2] = {
    {"NR5G_TxMod_IBE_IQImg_Power", "_IBE_IQImg_", "dB"},
    {"NR5G_TxMod_IBE_IQImg_Power_Ant1", "_IBE_IQImg_Ant1_", "dB"},
};
const ParameterIDRecord NR5G_TxMod_IBE_IQImg_Power_Max[2] = {
    {"NR5G_TxMod_IBE_IQImg_Power_Max", "_IBE_IQImg_Power_Max_", "dB"},
    {"NR5G_TxMod_IBE_IQImg_Power_Max_Ant1", "_IBE_IQImg_Power_Max_Ant1_", "dB"},
};
const ParameterIDRecord NR5G_TxMod_IBE_IQImg_RB_2[2] = {
    {"NR5G_TxMod_IBE_IQImg_RB", "_IBE_IQImg_RB_"},
    {"NR5G_TxMod_IBE_IQImg_RB_Ant1", "_IBE_IQImg_RB_Ant1_"},
};
const ParameterIDRecord NR5G_TxMod_IBE_Carr_Lkg_2[2] = {
    {"NR5G_TxMod_IBE_Carr_Lkg", "_IBE_Carr_Lkg_Margin_", "dB"},
    {"NR5G_TxMod_IBE_Carr_Lkg_Ant1", "_IBE_Carr_Lkg_Margin_Ant1_", "dB"},
};
const ParameterIDRecord NR5G_TxMod_IBE_Carr_Lkg_Power_2[2] = {
    {"NR5G_TxMod_IBE_Carr_Lkg_Power", "_IBE_Carr_Lkg_", "dB"},
    {"NR5G_TxMod_IBE_Carr_Lkg_Power_Ant1", "_IBE_Carr_Lkg_Ant1_", "dB"},
};
const ParameterIDRecord NR5G_TxMod_IBE_Carr_Lkg_Power_Max[2] = {
    {"NR5G_TxMod_IBE_Carr_Lkg_Power_Max", "_IBE_Carr_Lkg_Max_", "dB"},
    {"NR5G_TxMod_IBE_Carr_Lkg_Power_Max_Ant1", "_IBE_Carr_Lkg_Max_Ant1_", "dB"},
};

// Spectral flatness, antenna 0 and antenna 1 (16)
const ParameterIDRecord Ripple_Range_1[2] = {
    {"Ripple_Range_1", "Ripple_Range_1", "dB p-p"},
    {"Ripple_Range_1_Ant1", "Ripple_Range_1_Ant1", "dB p-p"},
};
// Key and display name are the same text, yet both are written out: the unit is the third field,
// and the short key-only form would leave it empty. The unit "dB p-p" is a peak-to-peak spread
// inside one range.
const ParameterIDRecord Ripple_Range_2[2] = {
    {"Ripple_Range_2", "Ripple_Range_2", "dB p-p"},
    {"Ripple_Range_2_Ant1", "Ripple_Range_2_Ant1", "dB p-p"},
};
// Compares two ranges, so the unit is plain dB and not peak-to-peak. Read as its key says, a
// maximum of 1.5 dB in R1 and a minimum of -2 dB in R2 give 3.5 dB. The next record takes the
// ranges the other way round and generally gives a different value.
const ParameterIDRecord MaxR1minusMinR2[2] = {
    {"MaxR1minusMinR2", "MaxR1minusMinR2", "dB"},
    {"MaxR1minusMinR2_Ant1", "MaxR1minusMinR2_Ant1", "dB"},
};
const ParameterIDRecord MaxR2minusMinR1[2] = {
    {"MaxR2minusMinR1", "MaxR2minusMinR1", "dB"},
    {"MaxR2minusMinR1_Ant1", "MaxR2minusMinR1_Ant1", "dB"},
};
// Unlike the _2 records, the specFlat records have keys of their own and don't reuse those of the
// ripple records above. A value stored under Ripple_Range_1 is therefore not found under this key.
const ParameterIDRecord NR5G_TxMod_specFlat_R1PH[2] = {
    {"NR5G_TxMod_specFlat_R1PH", "_Spec Flat R1_", "dB p-p"},
    {"NR5G_TxMod_specFlat_R1PH_Ant1", "_Spec Flat R1_Ant1_", "dB p-p"},
};
const ParameterIDRecord NR5G_TxMod_specFlat_R2PH[2] = {
    {"NR5G_TxMod_specFlat_R2PH", "_Spec Flat R2_", "dB p-p"},
    {"NR5G_TxMod_specFlat_R2PH_Ant1", "_Spec Flat R2_Ant1_", "dB p-p"},
};
const ParameterIDRecord NR5G_TxMod_specFlat_R12PH[2] = {
    {"NR5G_TxMod_specFlat_R12PH", "_Spec Flat R12_", "dB"},
    {"NR5G_TxMod_specFlat_R12PH_Ant1", "_Spec Flat R12_Ant1_", "dB"},
};
const ParameterIDRecord NR5G_TxMod_specFlat_R21PH[2] = {
    {"NR5G_TxMod_specFlat_R21PH", "_Spec Flat R21_", "dB"},
    {"NR5G_TxMod_specFlat_R21PH_Ant1", "_Spec Flat R21_Ant1_", "dB"},
};
const ParameterIDRecord MinPeakR1[2] = {
    {"MinPeakR1", "MinPeakR1", "dB p-p"},
    {"MinPeakR1_Ant1", "MinPeakR1_Ant1", "dB p-p"},
};
const ParameterIDRecord MaxPeakR1[2] = {
    {"MaxPeakR1", "MaxPeakR1", "dB p-p"},
    {"MaxPeakR1_Ant1", "MaxPeakR1_Ant1", "dB p-p"},
};
const ParameterIDRecord MinPeakR2[2] = {
    {"MinPeakR2", "MinPeakR2", "dB p-p"},
    {"MinPeakR2_Ant1", "MinPeakR2_Ant1", "dB p-p"},
};
const ParameterIDRecord MaxPeakR2[2] = {
    {"MaxPeakR2", "MaxPeakR2", "dB p-p"},
    {"MaxPeakR2_Ant1", "MaxPeakR2_Ant1", "dB p-p"},
};
const ParameterIDRecord MinPeakIdxR1[2] = {
    {"MinPeakIdxR1", "MinPeakIdxR1", "dB"},
    {"MinPeakIdxR1_Ant1", "MinPeakIdxR1_Ant1", "dB"},
};
const ParameterIDRecord MaxPeakIdxR1[2] = {
    {"MaxPeakIdxR1", "MaxPeakIdxR1", "dB"},
    {"MaxPeakIdxR1_Ant1", "MaxPeakIdxR1_Ant1", "dB"},
};
const ParameterIDRecord MinPeakIdxR2[2] = {
    {"MinPeakIdxR2", "MinPeakIdxR2", "dB"},
    {"MinPeakIdxR2_Ant1", "MinPeakIdxR2_Ant1", "dB"},
};
const ParameterIDRecord MaxPeakIdxR2[2] = {
    {"MaxPeakIdxR2", "MaxPeakIdxR2", "dB"},
    {"MaxPeakIdxR2_Ant1", "MaxPeakIdxR2_Ant1", "dB"},
};

}  // namespace AlgorithmIDs::NR5G

namespace AlgorithmIDs::NR5G::Catalogue {
namespace {

// Each entry pairs a catalogue name, equal to the C++ identifier, with a pointer and a length of
// 1, and the final false marks a single record. Only addresses are stored, and addresses of
// namespace-scope objects are constant expressions, so the array can be constexpr without reading
// any record's contents. The records are found unqualified because Catalogue is nested in their
// namespace.
constexpr Entry kGroup0[] = {
    {"NR5G_TxModMeasIntegrity", {&NR5G_TxModMeasIntegrity, 1}, false},
    {"NR5G_TxModTotalEVM_RMS", {&NR5G_TxModTotalEVM_RMS, 1}, false},
    {"NR5G_TxModDMRSEVM_Pct", {&NR5G_TxModDMRSEVM_Pct, 1}, false},
    {"NR5G_TxModDMRSEVM_Pct_Max", {&NR5G_TxModDMRSEVM_Pct_Max, 1}, false},
    {"NR5G_TxModPUCCHEVM_Pct", {&NR5G_TxModPUCCHEVM_Pct, 1}, false},
    {"NR5G_TxModPUSCHEVM_Pct", {&NR5G_TxModPUSCHEVM_Pct, 1}, false},
    {"NR5G_TxModDataEVM_Percentage", {&NR5G_TxModDataEVM_Percentage, 1}, false},
    {"NR5G_TxModDataEVM_Percentage_Ant0", {&NR5G_TxModDataEVM_Percentage_Ant0, 1}, false},
    {"NR5G_TxModDataEVM_Percentage_Ant1", {&NR5G_TxModDataEVM_Percentage_Ant1, 1}, false},
    {"NR5G_TxModDataEVM_Percentage_Max", {&NR5G_TxModDataEVM_Percentage_Max, 1}, false},
    {"NR5G_TxModDataEVM", {&NR5G_TxModDataEVM, 1}, false},
    {"NR5G_TxModPreambleEVM", {&NR5G_TxModPreambleEVM, 1}, false},
    {"NR5G_TxModFreqErrHz", {&NR5G_TxModFreqErrHz, 1}, false},
    {"NR5G_TxModFreqErr", {&NR5G_TxModFreqErr, 1}, false},
    {"NR5G_TxModFreqErr_Ant0", {&NR5G_TxModFreqErr_Ant0, 1}, false},
    {"NR5G_TxModFreqErr_Ant1", {&NR5G_TxModFreqErr_Ant1, 1}, false},
    {"NR5G_TxModClockErrPPM", {&NR5G_TxModClockErrPPM, 1}, false},
    {"NR5G_TxModIQOffset_dB", {&NR5G_TxModIQOffset_dB, 1}, false},
    {"NR5G_TxModIQOffset_dB_Ant0", {&NR5G_TxModIQOffset_dB_Ant0, 1}, false},
    {"NR5G_TxModIQOffset_dB_Ant1", {&NR5G_TxModIQOffset_dB_Ant1, 1}, false},
    {"NR5G_TxModIQQuadErr_deg", {&NR5G_TxModIQQuadErr_deg, 1}, false},
    {"NR5G_TxModIQGainImbalance_dB", {&NR5G_TxModIQGainImbalance_dB, 1}, false},
    {"TxModIQTimingSkew_s", {&TxModIQTimingSkew_s, 1}, false},
};

// An array is passed by name and its length of 2 is taken from its type, so no count has to be
// kept in step. The final true marks an array, which separates these entries from the single
// records with a length of 1.
constexpr Entry kGroup1[] = {
    {"NR5G_TxMod_IBE_Worst", NR5G_TxMod_IBE_Worst, true},
    {"NR5G_TxMod_IBE_Worst_RB", NR5G_TxMod_IBE_Worst_RB, true},
    {"NR5G_TxMod_IBE_General", NR5G_TxMod_IBE_General, true},
    {"NR5G_TxMod_IBE_General_Power", NR5G_TxMod_IBE_General_Power, true},
    {"NR5G_TxMod_IBE_General_RB", NR5G_TxMod_IBE_General_RB, true},
    {"NR5G_TxMod_IBE_IQImg", NR5G_TxMod_IBE_IQImg, true},
    {"NR5G_TxMod_IBE_IQImg_Power", NR5G_TxMod_IBE_IQImg_Power, true},
    {"NR5G_TxMod_IBE_IQImg_RB", NR5G_TxMod_IBE_IQImg_RB, true},
    {"NR5G_TxMod_IBE_Carr_Lkg", NR5G_TxMod_IBE_Carr_Lkg, true},
    {"NR5G_TxMod_IBE_Carr_Lkg_Power", NR5G_TxMod_IBE_Carr_Lkg_Power, true},
};

// Names here follow the identifiers, so "Time_Offset_Layer_V" leads to a record whose key is "Time
// Offset Layer V". Don't use the entry name in place of the record key.
constexpr Entry kGroup2[] = {
    {"NR5G_TxMod_OFDMSymbolPower_TM3_1", {&NR5G_TxMod_OFDMSymbolPower_TM3_1, 1}, false},
    {"NR5G_TxMod_OFDMSymbolPower_TM2", {&NR5G_TxMod_OFDMSymbolPower_TM2, 1}, false},
    {"TotalPowerDynamicRange", {&TotalPowerDynamicRange, 1}, false},
    {"Time_Offset_Layer_V", {&Time_Offset_Layer_V, 1}, false},
    {"Time_Offset_Layer_H", {&Time_Offset_Layer_H, 1}, false},
    {"Timing_Alignment_Error", {&Timing_Alignment_Error, 1}, false},
};

// The names stay distinct from those in kGroup0 and kGroup1 through the _2 suffix, though 14 of
// these 17 entries lead to keys already used there. The three maximum entries are the exceptions.
// Code that indexes the whole catalogue by record key must expect duplicates; the entry names
// don't repeat. Single and array entries are mixed here, so the flag has to match each record's
// declaration.
constexpr Entry kGroup3[] = {
    {"NR5G_TxModDataEVM_Percentage_2", {&NR5G_TxModDataEVM_Percentage_2, 1}, false},
    {"NR5G_TxModDMRSEVM_Pct_2", {&NR5G_TxModDMRSEVM_Pct_2, 1}, false},
    {"NR5G_TxModFreqErr_2", {&NR5G_TxModFreqErr_2, 1}, false},
    {"NR5G_TxModIQOffset_dB_2", {&NR5G_TxModIQOffset_dB_2, 1}, false},
    {"NR5G_TxMod_IBE_Worst_2", NR5G_TxMod_IBE_Worst_2, true},
    {"NR5G_TxMod_IBE_Worst_RB_2", NR5G_TxMod_IBE_Worst_RB_2, true},
    {"NR5G_TxMod_IBE_General_2", NR5G_TxMod_IBE_General_2, true},
    {"NR5G_TxMod_IBE_General_Power_2", NR5G_TxMod_IBE_General_Power_2, true},
    {"NR5G_TxMod_IBE_General_Max", NR5G_TxMod_IBE_General_Max, true},
    {"NR5G_TxMod_IBE_General_RB_2", NR5G_TxMod_IBE_General_RB_2, true},
    {"NR5G_TxMod_IBE_IQImg_2", NR5G_TxMod_IBE_IQImg_2, true},
    {"NR5G_TxMod_IBE_IQImg_Power_2", NR5G_TxMod_IBE_IQImg_Power_2, true},
    {"NR5G_TxMod_IBE_IQImg_Power_Max", NR5G_TxMod_IBE_IQImg_Power_Max, true},
    {"NR5G_TxMod_IBE_IQImg_RB_2", NR5G_TxMod_IBE_IQImg_RB_2, true},
    {"NR5G_TxMod_IBE_Carr_Lkg_2", NR5G_TxMod_IBE_Carr_Lkg_2, true},
    {"NR5G_TxMod_IBE_Carr_Lkg_Power_2", NR5G_TxMod_IBE_Carr_Lkg_Power_2, true},
    {"NR5G_TxMod_IBE_Carr_Lkg_Power_Max", NR5G_TxMod_IBE_Carr_Lkg_Power_Max, true},
};

// Every entry covers two records, so these 16 entries stand for 32 descriptors.
constexpr Entry kGroup4[] = {
    {"Ripple_Range_1", Ripple_Range_1, true},
    {"Ripple_Range_2", Ripple_Range_2, true},
    {"MaxR1minusMinR2", MaxR1minusMinR2, true},
    {"MaxR2minusMinR1", MaxR2minusMinR1, true},
    {"NR5G_TxMod_specFlat_R1PH", NR5G_TxMod_specFlat_R1PH, true},
    {"NR5G_TxMod_specFlat_R2PH", NR5G_TxMod_specFlat_R2PH, true},
    {"NR5G_TxMod_specFlat_R12PH", NR5G_TxMod_specFlat_R12PH, true},
    {"NR5G_TxMod_specFlat_R21PH", NR5G_TxMod_specFlat_R21PH, true},
    {"MinPeakR1", MinPeakR1, true},
    {"MaxPeakR1", MaxPeakR1, true},
    {"MinPeakR2", MinPeakR2, true},
    {"MaxPeakR2", MaxPeakR2, true},
    {"MinPeakIdxR1", MinPeakIdxR1, true},
    {"MaxPeakIdxR1", MaxPeakIdxR1, true},
    {"MinPeakIdxR2", MinPeakIdxR2, true},
    {"MaxPeakIdxR2", MaxPeakIdxR2, true},
};

// Binds each title to its entries; the group lengths come from the array types. An entry array
// that isn't listed here can't be reached through TxModulation. In total the groups hold 23 + 10 +
// 6 + 17 + 16 = 72 entries covering 111 records, since 39 of the entries are two-element arrays.
constexpr Group kGroups[] = {
    {"EVM, frequency and clock error, IQ impairments", kGroup0},
    {"In-band emission, antenna 0 and antenna 1", kGroup1},
    {"Further transmit quantities", kGroup2},
    {"Underscore variants of EVM, frequency error, IQ offset and in-band emission", kGroup3},
    {"Spectral flatness, antenna 0 and antenna 1", kGroup4},
};

}  // namespace

// The one object here that leads out of the unnamed namespace to the groups, which have static
// storage and so outlive any use of it. constinit makes the build fail if the table would need
// run-time initialisation, so static initialisers in other files can read the table itself in any
// order. That guarantee covers the table, not the contents of the records its entries point to.
constinit const Table TxModulation{"Transmit modulation-quality descriptors", kGroups};

}  // namespace AlgorithmIDs::NR5G::Catalogue
