// Spectrum, power and relative-power descriptors:
// the table, in declaration order.

#include "NR5G_SpectrumPowerIDs.h"

#include "AlgorithmFormatters.h"
#include "NR5G_IDsCatalogue.h"
#include "ValueFormatters.h"

namespace AlgorithmIDs::NR5G {

// Three forms: {key, level} names a parameter by its key alone (display name
// = key, no unit, flag 1, no formatter, radix 10); {key, display name[, unit[,
// formatter]]} a result (level 0, flag 1, radix 10); all seven fields (key,
// display name, unit, level, flag, formatter, radix) where the flag carries an
// error code.

// ACLR (11)
const ParameterIDRecord NR5G_TxACLR{"NR5G_TxACLR", "Tx ACLR", "dB"};
// The antennas have records of their own instead of array elements, so a caller selects one by
// name and not by index. The record without a suffix is a third, separate result.
const ParameterIDRecord NR5G_TxACLR_Ant0{"NR5G_TxACLR_Ant0", "Tx ACLR Ant0", "dB"};
const ParameterIDRecord NR5G_TxACLR_Ant1{"NR5G_TxACLR_Ant1", "Tx ACLR Ant1", "dB"};
const ParameterIDRecord NR5G_UTRA_TxACLR{"NR5G_UTRA_TxACLR", "UTRA Tx ACLR", "dB"};
const ParameterIDRecord NR5G_UTRA_TxACLR_Ant0{"NR5G_UTRA_TxACLR_Ant0", "UTRA Tx ACLR Ant0", "dB"};
const ParameterIDRecord NR5G_UTRA_TxACLR_Ant1{"NR5G_UTRA_TxACLR_Ant1", "UTRA Tx ACLR Ant1", "dB"};
// The key is the same as that of NR5G_TxACLR, and only the label differs, "Tx_ACLR" against "Tx
// ACLR". Results of the two records can be told apart by display name but not by key.
const ParameterIDRecord NR5G_TxACLR_2{"NR5G_TxACLR", "Tx_ACLR", "dB"};
// The C++ name hides the real key, which is written with spaces: "NR5G TxACLR SelfTest". The
// record after it has the key with underscores, so the two look alike in code but are different
// keys, and a caller that types the identifier as a key gets the other record.
const ParameterIDRecord NR5G_TxACLR_SelfTest{"NR5G TxACLR SelfTest", "Tx ACLR SelfTest", "dB"};
const ParameterIDRecord NR5G_TxACLR_SelfTest_2{"NR5G_TxACLR_SelfTest", "_Tx_ACLR_SelfTest_", "dB"};
// The delta pair follows the self-test pair: the plain name has the key with a space and a
// readable label, and the _2 record has the key with an underscore and a label framed by
// underscores. The unit is dB in both, as a difference of two dB values is again in dB.
const ParameterIDRecord TxACLR_Delta{"TxACLR Delta", "Tx ACLR Delta", "dB"};
const ParameterIDRecord TxACLR_Delta_2{"TxACLR_Delta", "_Tx_ACLR_Delta_", "dB"};

// Error bitmask and error code of the self-test measurement (4)
const ParameterIDRecord Error_Bitmask_SelfTest{"Error Bitmask SelfTest", "Error Bitmask SelfTest"};
// Here the key does use underscores, unlike "Error Bitmask SelfTest" just above. The two records
// belong to the same measurement but follow no common key pattern, so each key has to be copied
// from its literal.
const ParameterIDRecord TxMeasure_Error_Code{"TxMeasure_Error_Code", "Tx Measure Error Code"};
// The key mixes both separators, an underscore after "NR5G" and spaces after that. Replacing
// either kind throughout would give a different key.
const ParameterIDRecord NR5G_Error_Bitmask_SelfTest{"NR5G_Error Bitmask SelfTest",
                                                    "_Error Bitmask SelfTest_"};
// Compared with TxMeasure_Error_Code, this key has a prefix and also a small "t" in "txMeasure".
// Putting "NR5G_" in front of the other key therefore does not produce this one when case counts.
const ParameterIDRecord NR5G_txMeasure_Error_Code{"NR5G_txMeasure_Error_Code", "_Tx Measure Error Code_"};

// VSWR, then the records of its placeholder rows (12)
const ParameterIDRecord NR5G_VSWR_Mag{"NR5G_VSWR_Mag", "VSWR Magnitude", "dB"};
const ParameterIDRecord NR5G_VSWR_Phase{"NR5G_VSWR_Phase", "VSWR Phase", "deg"};
// Return loss is a ratio and so in dB, while the incident and reflected powers below are levels in
// dBm. For instance, 20 dBm incident and 6 dBm reflected lie 14 dB apart.
const ParameterIDRecord NR5G_VSWR_Return_Loss{"NR5G_VSWR_Return_Loss", "VSWR ReturnLoss", "dB"};
const ParameterIDRecord NR5G_VSWR_Pwr_Inc{"NR5G_VSWR_Pwr_Inc", "VSWR IncidentPwr", "dBm"};
const ParameterIDRecord NR5G_VSWR_Pwr_Refl{"NR5G_VSWR_Pwr_Refl", "VSWR ReflectivePwr", "dBm"};
const ParameterIDRecord VSWR_FWD_LSE_SelfTest{"VSWR_FWD_LSE_SelfTest", "VSWR FWD LSE"};
// From here the six VSWR records come again for the placeholder rows, in the same order and with
// the same units. Their keys have spaces where the first six have underscores, and their labels
// have underscores where the first six have spaces. Both texts differ, so a placeholder does not
// share a key with a measured value. A change of unit or order in one half has to be repeated in
// the other.
const ParameterIDRecord NR5G_VSWR_Mag_2{"NR5G VSWR Mag", "VSWR_Magnitude", "dB"};
const ParameterIDRecord NR5G_VSWR_Phase_2{"NR5G VSWR Phase", "VSWR_Phase", "deg"};
const ParameterIDRecord NR5G_VSWR_Return_Loss_2{"NR5G VSWR Return Loss", "VSWR_ReturnLoss", "dB"};
const ParameterIDRecord NR5G_VSWR_Pwr_Inc_2{"NR5G VSWR Pwr Inc", "VSWR_IncidentPwr", "dBm"};
const ParameterIDRecord NR5G_VSWR_Pwr_Refl_2{"NR5G VSWR Pwr Refl", "VSWR_ReflectivePwr", "dBm"};
const ParameterIDRecord VSWR_FWD_LSE_SelfTest_2{"VSWR FWD LSE SelfTest", "VSWR_FWD_LSE"};

// Occupied bandwidth (8)
const ParameterIDRecord NR5G_OBW_Max{"NR5G_OBW_Max", 1000};
// The limit above and this result have different keys, so a lookup of "NR5G_OBW" that matched by
// prefix would also hit "NR5G_OBW_Max" and the self-test and delta keys.
const ParameterIDRecord NR5G_OBW{"NR5G_OBW", "OBW", "MHz"};
// The antenna keys have a space before "Ant0" and "Ant1", and the labels add another before the
// digit: key "NR5G_OBW Ant0", label "OBW Ant 0". The ACLR antenna keys use an underscore at that
// place, so the suffix cannot be formed the same way for both.
const ParameterIDRecord NR5G_OBW_Ant0{"NR5G_OBW Ant0", "OBW Ant 0", "MHz"};
const ParameterIDRecord NR5G_OBW_Ant1{"NR5G_OBW Ant1", "OBW Ant 1", "MHz"};
const ParameterIDRecord NR5G_OBW_SelfTest{"NR5G_OBW_SelfTest", "OBW_SelfTest", "MHz"};
// The suffix _2 has no fixed meaning across this unit. Here it marks the key with spaces and the
// readable label, whereas in the ACLR self-test pair it marks the key with underscores and the
// framed label. The literals have to be checked before one of a pair is chosen.
const ParameterIDRecord NR5G_OBW_SelfTest_2{"NR5G OBW SelfTest", "OBW SelfTest", "MHz"};
const ParameterIDRecord NR5G_OBW_Delta{"NR5G_OBW_Delta", "OBW_Delta", "MHz"};
const ParameterIDRecord NR5G_OBW_Delta_2{"NR5G OBW Delta", "OBW Delta", "MHz"};

// Absolute power (2)
const ParameterIDRecord NR5G_AbsPower_Max{"NR5G_AbsPower_Max", 1000};
// The result is in dBm and has a label of its own, while the limit above is known by its key alone
// and states no unit. NR5G_AggPower_Max and NR5G_AggPower further down are built the same way.
const ParameterIDRecord NR5G_AbsPower{"NR5G_AbsPower", "Absolute Power", "dBm"};

// Relative-power settings and limits (28)
const ParameterIDRecord NR5G_relPwr_up_exp{"NR5G_relPwr_up_exp", 1000};
// Three families of settings follow, with "up", "dn" and "alt" in the key. The first two each have
// an expected value, an error limit, an exception limit and a pair for the "rb_ch" step; "alt" has
// just the expected value and the error limit. Code that swaps the direction in a key works
// between "up" and "dn" for these five, but not for "alt".
const ParameterIDRecord NR5G_relPwr_up_errLim{"NR5G_relPwr_up_errLim", 1000};
const ParameterIDRecord NR5G_relPwr_up_errExcLim{"NR5G_relPwr_up_errExcLim", 1000};
const ParameterIDRecord NR5G_relPwr_up_rb_ch_exp{"NR5G_relPwr_up_rb_ch_exp", 1000};
// The RB settings exist for "up" and for "alternating", with no "dn" counterpart in this table.
// The second pair also spells the word out, while its expected value and limit below use "alt".
const ParameterIDRecord NR5G_relPwr_up_RB1{"NR5G_relPwr_up_RB1", 1000};
const ParameterIDRecord NR5G_relPwr_up_RB2{"NR5G_relPwr_up_RB2", 1000};
const ParameterIDRecord NR5G_relPwr_alternating_RB1{"NR5G_relPwr_alternating_RB1", 1000};
const ParameterIDRecord NR5G_relPwr_alternating_RB2{"NR5G_relPwr_alternating_RB2", 1000};
const ParameterIDRecord NR5G_relPwr_up_rb_ch_errLim{"NR5G_relPwr_up_rb_ch_errLim", 1000};
const ParameterIDRecord NR5G_relPwr_dn_exp{"NR5G_relPwr_dn_exp", 1000};
const ParameterIDRecord NR5G_relPwr_dn_errLim{"NR5G_relPwr_dn_errLim", 1000};
const ParameterIDRecord NR5G_relPwr_dn_errExcLim{"NR5G_relPwr_dn_errExcLim", 1000};
const ParameterIDRecord NR5G_relPwr_dn_rb_ch_exp{"NR5G_relPwr_dn_rb_ch_exp", 1000};
const ParameterIDRecord NR5G_relPwr_dn_rb_ch_errLim{"NR5G_relPwr_dn_rb_ch_errLim", 1000};
const ParameterIDRecord NR5G_relPwr_alt_exp{"NR5G_relPwr_alt_exp", 1000};
const ParameterIDRecord NR5G_relPwr_alt_errLim{"NR5G_relPwr_alt_errLim", 1000};
// The four range bounds use the label form, so they have readable names and level 0, while the
// surrounding settings have level 1000. The keys say "begin" where the labels say "Start".
const ParameterIDRecord NR5G_relPwr_exc_range1_begin{"NR5G_relPwr_exc_range1_begin", "Exc1_Range_Start"};
const ParameterIDRecord NR5G_relPwr_exc_range1_end{"NR5G_relPwr_exc_range1_end", "Exc1_Range_End"};
const ParameterIDRecord NR5G_relPwr_exc_range2_begin{"NR5G_relPwr_exc_range2_begin", "Exc2_Range_Start"};
const ParameterIDRecord NR5G_relPwr_exc_range2_end{"NR5G_relPwr_exc_range2_end", "Exc2_Range_End"};
// These four combine a range number with a direction, and the direction comes last: "range1_up",
// not "up_range1". The general limits put the direction first, as in "NR5G_relPwr_up_errLim", so
// the two orders must not be mixed when a key is built.
const ParameterIDRecord NR5G_relPwr_exc_range1_up{"NR5G_relPwr_exc_range1_up", 1000};
const ParameterIDRecord NR5G_relPwr_exc_range1_dn{"NR5G_relPwr_exc_range1_dn", 1000};
const ParameterIDRecord NR5G_relPwr_exc_range2_up{"NR5G_relPwr_exc_range2_up", 1000};
const ParameterIDRecord NR5G_relPwr_exc_range2_dn{"NR5G_relPwr_exc_range2_dn", 1000};
const ParameterIDRecord NR5G_relPwr_en_mask{"NR5G_relPwr_en_mask", 1000};
const ParameterIDRecord NR5G_relPwr_advanced_settings{"NR5G_relPwr_advanced_settings", 1000};
// Both subtest identifiers are in the label form, and the label is the key without its
// "NR5G_relPwr_" start. They have level 0, so a filter on level 1000 selects 22 of the 28 records
// in this section.
const ParameterIDRecord NR5G_relPwr_RampUpRampDown_SubtestID{"NR5G_relPwr_RampUpRampDown_SubtestID",
                                                             "RampUpRampDown_SubtestID"};
const ParameterIDRecord NR5G_relPwr_Alternating_SubtestID{"NR5G_relPwr_Alternating_SubtestID",
                                                          "Alternating_SubtestID"};

// Old cell of a handover (14)
const ParameterIDRecord NR5G_Handover_Old_Center_Channel_ARFCN{"NR5G_Handover_Old_Center_Channel_ARFCN",
                                                               "Old UL Center Channel ARFCN"};
// Only the label says that this is the value of the old cell; the key lacks the "Handover_Old"
// part that the other records of the section have. A filter on that part of the key returns 13 of
// the 14 records.
const ParameterIDRecord NR5G_PtA_ARFCN{"NR5G_PtA_ARFCN", "Old Point A ARFCN"};
const ParameterIDRecord NR5G_Handover_Old_Band{"NR5G_Handover_Old_Band", "Old NR Band", "", FormatBandValue};
// The key ends in a space, shown as a closing underscore in the C++ name. The record also sets a
// unit together with a formatter, while the other records with a formatter in this section leave
// the unit slot without a text.
const ParameterIDRecord NR5G_Handover_Old_SCS_{"NR5G_Handover_Old_SCS ", "Old SCS", "KHz", SCSToName};
const ParameterIDRecord NR5G_Handover_Old_UL_BWList{"NR5G_Handover_Old_UL_BWList",
                                                    "Old Uplink Bandwidth List", "KHz"};
const ParameterIDRecord NR5G_Handover_Old_SSB_ARFCN{"NR5G_Handover_Old_SSB_ARFCN", "Old SSB ARFCN"};
const ParameterIDRecord NR5G_Handover_Old_KSSB{"NR5G_Handover_Old_KSSB", "Old KSSB"};
const ParameterIDRecord NR5G_Handover_Old_NS_Value{"NR5G_Handover_Old_NS_Value", "Old NS Value"};
const ParameterIDRecord NR5G_Handover_Old_RF_OutputPort{"NR5G_Handover_Old_RF_OutputPort", "Old Output Port",
                                                        "", PortToName};
// The input port key ends in a space and the output port key does not, although the two records
// are otherwise built alike and share PortToName. Exchanging "Output" for "Input" in the first key
// therefore does not give the second.
const ParameterIDRecord NR5G_Handover_Old_RF_InputPort_{"NR5G_Handover_Old_RF_InputPort ", "Old Input Port",
                                                        "", PortToName};
const ParameterIDRecord NR5G_Handover_Old_BEAM_POLARIZATION{"NR5G_Handover_Old_BEAM_POLARIZATION",
                                                            "Old Beam Polarization"};
const ParameterIDRecord NR5G_Handover_Old_BWP_Start_PRB_Offset{"NR5G_Handover_Old_BWP_Start_PRB_Offset",
                                                               "Old BWP Start PRB Offset"};
const ParameterIDRecord NR5G_Handover_Old_UL_Waveform{"NR5G_Handover_Old_UL_Waveform", "Old UL Waveform", "",
                                                      WaveformTypeToName};
// This is the one record of the section in the key-and-level form. It shows its key as the display
// name and sits at level 1000, so a view limited to level 0 lists the old cell without it.
const ParameterIDRecord NR5G_Handover_Old_SubFrameSymbolConfig{"NR5G_Handover_Old_SubFrameSymbolConfig",
                                                               1000};

// Relative-power results (27)
const ParameterIDRecord NR5G_relPwr_A{"NR5G_relPwr_A", "RelPwrA", "dB"};
// The error keys have two underscores after "NR5G" and the value keys one: "NR5G_relPwr_A" goes
// with "NR5G__relPwr_AErr". Appending "Err" to a value key is not enough to reach its error. The
// same holds for each letter from A to F.
const ParameterIDRecord NR5G__relPwr_AErr{"NR5G__relPwr_AErr", "RelPwrErrA", "dB"};
const ParameterIDRecord NR5G_relPwr_B{"NR5G_relPwr_B", "RelPwrB", "dB"};
const ParameterIDRecord NR5G__relPwr_BErr{"NR5G__relPwr_BErr", "RelPwrErrB", "dB"};
const ParameterIDRecord NR5G_relPwr_C{"NR5G_relPwr_C", "RelPwrC", "dB"};
const ParameterIDRecord NR5G__relPwr_CErr{"NR5G__relPwr_CErr", "RelPwrErrC", "dB"};
const ParameterIDRecord NR5G_relPwr_D{"NR5G_relPwr_D", "RelPwrD", "dB"};
const ParameterIDRecord NR5G__relPwr_DErr{"NR5G__relPwr_DErr", "RelPwrErrD", "dB"};
const ParameterIDRecord NR5G_relPwr_E{"NR5G_relPwr_E", "RelPwrE", "dB"};
const ParameterIDRecord NR5G__relPwr_EErr{"NR5G__relPwr_EErr", "RelPwrErrE", "dB"};
const ParameterIDRecord NR5G_relPwr_F{"NR5G_relPwr_F", "RelPwrF", "dB"};
const ParameterIDRecord NR5G__relPwr_FErr{"NR5G__relPwr_FErr", "RelPwrErrF", "dB"};
// From here the keys change to a capital "R", as in "NR5G_RelPwrExc1", while "NR5G_relPwr2_RBCh"
// and "NR5G_relPwr2_Alt" keep the small letter. A comparison that respects case has to use the
// exact literal.
const ParameterIDRecord NR5G_RelPwrExc1{"NR5G_RelPwrExc1", "RelPwrExc1", "dB"};
const ParameterIDRecord NR5G_RelPwrExc2{"NR5G_RelPwrExc2", "RelPwrExc2", "dB"};
const ParameterIDRecord NR5G_RelPwr{"NR5G_RelPwr", "RelPwr", "dB"};
const ParameterIDRecord NR5G_relPwr2_RBCh{"NR5G_relPwr2_RBCh", "RelPwr_RB_Ch", "dB"};
// The slot records accompany the dB results above them and carry no unit, because they say where a
// value was found and not how large it is.
const ParameterIDRecord NR5G_RelPwrExc1_Slot{"NR5G_RelPwrExc1_Slot", "RelPwrExc1_Slot"};
const ParameterIDRecord NR5G_RelPwrExc2_Slot{"NR5G_RelPwrExc2_Slot", "RelPwrExc2_Slot"};
const ParameterIDRecord NR5G_RelPwr_Slot{"NR5G_RelPwr_Slot", "RelPwr_Slot"};
// Six records with the suffix _PH mirror the results above under keys of their own, with the label
// framed by underscores: "RelPwrExc1" becomes "_RelPwrExc1_". Their order is not that of the
// originals, as the two exception slots come before the RB/channel value. NR5G_RelPwr itself has
// no such partner, so code that appends "_PH" to a key finds nothing for it in this table.
const ParameterIDRecord NR5G_RelPwrExc1_PH{"NR5G_RelPwrExc1_PH", "_RelPwrExc1_", "dB"};
const ParameterIDRecord NR5G_RelPwrExc2_PH{"NR5G_RelPwrExc2_PH", "_RelPwrExc2_", "dB"};
const ParameterIDRecord NR5G_RelPwrExc1_Slot_PH{"NR5G_RelPwrExc1_Slot_PH", "_RelPwrExc1_Slot_"};
const ParameterIDRecord NR5G_RelPwrExc2_Slot_PH{"NR5G_RelPwrExc2_Slot_PH", "_RelPwrExc2_Slot_"};
const ParameterIDRecord NR5G_relPwr2_RBCh_PH{"NR5G_relPwr2_RBCh_PH", "_RelPwr_RB_Ch_", "dB"};
const ParameterIDRecord NR5G_RelPwr_Slot_PH{"NR5G_RelPwr_Slot_PH", "_RelPwr_Slot_"};
// This record and the next both name an alternating relative power in dB, but under unrelated keys
// and labels. They are separate results, and a value reported under one does not appear under the
// other.
const ParameterIDRecord NR5G_relPwr2_Alt{"NR5G_relPwr2_Alt", "RelPwr_Alt", "dB"};
const ParameterIDRecord NR5G_AltRelPower{"NR5G_AltRelPower", "Alt Relative Power", "dB"};

// Aggregate power (2)
const ParameterIDRecord NR5G_AggPower_Max{"NR5G_AggPower_Max", 1000};
const ParameterIDRecord NR5G_AggPower{"NR5G_AggPower", "Aggregate Power", "dBm"};

// Spectrum emission mask, with two measurement enables (22)
const ParameterIDRecord NR5G_SEM_Area{"NR5G_SEM_Area", "Mask Area"};
// The start and stop keys end in "_Log", which the labels leave out. Start, stop, measurement
// bandwidth and offset are all in MHz here, so no conversion is needed between them.
const ParameterIDRecord NR5G_SEM_OOBStartFreq_Log{"NR5G_SEM_OOBStartFreq_Log", "OOB Start Frequency", "MHz"};
const ParameterIDRecord NR5G_SEM_OOBStopFreq_Log{"NR5G_SEM_OOBStopFreq_Log", "OOB Stop Frequency", "MHz"};
const ParameterIDRecord NR5G_SEM_MeasBW{"NR5G_SEM_MeasBW", "MeasBW", "MHz"};
// The key says "Max", but the label reads just "OOB Power"; the average has the word in both
// places. Someone who reads the displayed name has to know that the plain label is the maximum.
const ParameterIDRecord NR5G_SEM_Max{"NR5G_SEM_Max", "OOB Power", "dBm"};
const ParameterIDRecord NR5G_SEM_Avg{"NR5G_SEM_Avg", "OOB Power Average", "dBm"};
// The antenna comes before the statistic in these four keys, "SEM_Ant0_Max", but after the
// quantity in the offset keys, "SEM_Offset_Ant0". The labels put the antenna last in both cases.
const ParameterIDRecord NR5G_SEM_Ant0_Max{"NR5G_SEM_Ant0_Max", "OOB Power Ant0", "dBm"};
const ParameterIDRecord NR5G_SEM_Ant0_Avg{"NR5G_SEM_Ant0_Avg", "OOB Power Average Ant0", "dBm"};
const ParameterIDRecord NR5G_SEM_Ant1_Max{"NR5G_SEM_Ant1_Max", "OOB Power Ant1", "dBm"};
const ParameterIDRecord NR5G_SEM_Ant1_Avg{"NR5G_SEM_Ant1_Avg", "OOB Power Average Ant1", "dBm"};
const ParameterIDRecord NR5G_SEM_Offset{"NR5G_SEM_Offset", "OOB Offset", "MHz"};
const ParameterIDRecord NR5G_SEM_Offset_Ant0{"NR5G_SEM_Offset_Ant0", "OOB Offset Ant0", "MHz"};
const ParameterIDRecord NR5G_SEM_Offset_Ant1{"NR5G_SEM_Offset_Ant1", "OOB Offset Ant1", "MHz"};
const ParameterIDRecord NR5G_SEM_Max_SelfTest{"NR5G_SEM_Max_SelfTest", "OOB Power SelfTest", "dBm"};
const ParameterIDRecord NR5G_SEM_Avg_SelfTest{"NR5G_SEM_Avg_SelfTest", "OOB Power Average SelfTest", "dBm"};
const ParameterIDRecord NR5G_SEM_Offset_SelfTest{"NR5G_SEM_Offset_SelfTest", "OOB Offset SelfTest", "MHz"};
const ParameterIDRecord NR5G_EnableSEM{"NR5G_EnableSEM", 1000};
// A delta between two dBm levels is in dB: -30 dBm against -32 dBm gives 2 dB. It must not be
// averaged or compared with the dBm records around it.
const ParameterIDRecord NR5G_SEM_Power_Delta{"NR5G_SEM_Power_Delta", "OOB Power Delta", "dB"};
const ParameterIDRecord NR5G_EnableLOFT{"NR5G_EnableLOFT", 1000};
// The key starts with an underscore and writes "Selftest" with a small "t", while the measured
// record has "NR5G_SEM_Max_SelfTest". Adding an underscore to that key does not yield this one,
// since the case differs too.
const ParameterIDRecord _NR5G_SEM_Max_Selftest{"_NR5G_SEM_Max_Selftest", "_OOB Power SelfTest_", "dBm"};
// Besides the leading underscore this key contains "FBRx", which "NR5G_SEM_Offset_SelfTest" does
// not have, although the labels differ only by their frame of underscores.
const ParameterIDRecord _NR5G_FBRx_SEM_Offset_Selftest{"_NR5G_FBRx_SEM_Offset_Selftest",
                                                       "_OOB Offset SelfTest_", "MHz"};
// Here the key gains "_Selftest" compared with "NR5G_SEM_Power_Delta", but the label does not
// mention the self-test.
const ParameterIDRecord _NR5G_SEM_Power_Delta_Selftest{"_NR5G_SEM_Power_Delta_Selftest", "_OOB Power Delta_",
                                                       "dB"};

// Debug and EVM enables, EVM limit, throughput samples and BLER (8)
const ParameterIDRecord NR5G_EnableDebug{"NR5G_EnableDebug", 1000};
const ParameterIDRecord NR5G_EVMMaxLim{"NR5G_EVMMaxLim", 1000};
const ParameterIDRecord NR5G_EnableEVM{"NR5G_EnableEVM", 1000};
const ParameterIDRecord NR5G_Tput_Meas_Samples{"NR5G_Tput_Meas_Samples", "Tput_Meas_Samples"};
// Both error rates are in percent. The receiver record NR5G_bler has another key and states no
// unit, so a value of 5 stands for 5 % here, whereas the other record leaves the scale open.
const ParameterIDRecord NR5G_UL_BLER{"NR5G_UL_BLER", "UL BLER", "%"};
const ParameterIDRecord NR5G_DL_BLER{"NR5G_DL_BLER", "DL BLER", "%"};
// This switch has a label and level 0, while NR5G_BLER_MeasDlOnly after it is known by its key at
// level 1000. The two BLER options can therefore land in different views when parameters are
// filtered by level.
const ParameterIDRecord NR5G_BLER_Use_UE_Logs{"NR5G_BLER_Use_UE_Logs", "BLER Use UE logs"};
const ParameterIDRecord NR5G_BLER_MeasDlOnly{"NR5G_BLER_MeasDlOnly", 1000};

}  // namespace AlgorithmIDs::NR5G

namespace AlgorithmIDs::NR5G::Catalogue {
namespace {

// Each row of this unit describes a single object, so the count is 1 and the flag false
// throughout; there are no arrays here. A record turned into an array would need its row changed
// to the plain array name and the flag set to true.
constexpr Entry kGroup0[] = {
    {"NR5G_TxACLR", {&NR5G_TxACLR, 1}, false},
    {"NR5G_TxACLR_Ant0", {&NR5G_TxACLR_Ant0, 1}, false},
    {"NR5G_TxACLR_Ant1", {&NR5G_TxACLR_Ant1, 1}, false},
    {"NR5G_UTRA_TxACLR", {&NR5G_UTRA_TxACLR, 1}, false},
    {"NR5G_UTRA_TxACLR_Ant0", {&NR5G_UTRA_TxACLR_Ant0, 1}, false},
    {"NR5G_UTRA_TxACLR_Ant1", {&NR5G_UTRA_TxACLR_Ant1, 1}, false},
    {"NR5G_TxACLR_2", {&NR5G_TxACLR_2, 1}, false},
    {"NR5G_TxACLR_SelfTest", {&NR5G_TxACLR_SelfTest, 1}, false},
    {"NR5G_TxACLR_SelfTest_2", {&NR5G_TxACLR_SelfTest_2, 1}, false},
    {"TxACLR_Delta", {&TxACLR_Delta, 1}, false},
    {"TxACLR_Delta_2", {&TxACLR_Delta_2, 1}, false},
};

// The row text follows the C++ names and not the keys: "Error_Bitmask_SelfTest" in the first row
// stands for the key "Error Bitmask SelfTest". Code that needs the key has to read it from the
// record.
constexpr Entry kGroup1[] = {
    {"Error_Bitmask_SelfTest", {&Error_Bitmask_SelfTest, 1}, false},
    {"TxMeasure_Error_Code", {&TxMeasure_Error_Code, 1}, false},
    {"NR5G_Error_Bitmask_SelfTest", {&NR5G_Error_Bitmask_SelfTest, 1}, false},
    {"NR5G_txMeasure_Error_Code", {&NR5G_txMeasure_Error_Code, 1}, false},
};

constexpr Entry kGroup2[] = {
    {"NR5G_VSWR_Mag", {&NR5G_VSWR_Mag, 1}, false},
    {"NR5G_VSWR_Phase", {&NR5G_VSWR_Phase, 1}, false},
    {"NR5G_VSWR_Return_Loss", {&NR5G_VSWR_Return_Loss, 1}, false},
    {"NR5G_VSWR_Pwr_Inc", {&NR5G_VSWR_Pwr_Inc, 1}, false},
    {"NR5G_VSWR_Pwr_Refl", {&NR5G_VSWR_Pwr_Refl, 1}, false},
    {"VSWR_FWD_LSE_SelfTest", {&VSWR_FWD_LSE_SelfTest, 1}, false},
    {"NR5G_VSWR_Mag_2", {&NR5G_VSWR_Mag_2, 1}, false},
    {"NR5G_VSWR_Phase_2", {&NR5G_VSWR_Phase_2, 1}, false},
    {"NR5G_VSWR_Return_Loss_2", {&NR5G_VSWR_Return_Loss_2, 1}, false},
    {"NR5G_VSWR_Pwr_Inc_2", {&NR5G_VSWR_Pwr_Inc_2, 1}, false},
    {"NR5G_VSWR_Pwr_Refl_2", {&NR5G_VSWR_Pwr_Refl_2, 1}, false},
    {"VSWR_FWD_LSE_SelfTest_2", {&VSWR_FWD_LSE_SelfTest_2, 1}, false},
};

constexpr Entry kGroup3[] = {
    {"NR5G_OBW_Max", {&NR5G_OBW_Max, 1}, false},
    {"NR5G_OBW", {&NR5G_OBW, 1}, false},
    {"NR5G_OBW_Ant0", {&NR5G_OBW_Ant0, 1}, false},
    {"NR5G_OBW_Ant1", {&NR5G_OBW_Ant1, 1}, false},
    {"NR5G_OBW_SelfTest", {&NR5G_OBW_SelfTest, 1}, false},
    {"NR5G_OBW_SelfTest_2", {&NR5G_OBW_SelfTest_2, 1}, false},
    {"NR5G_OBW_Delta", {&NR5G_OBW_Delta, 1}, false},
    {"NR5G_OBW_Delta_2", {&NR5G_OBW_Delta_2, 1}, false},
};

constexpr Entry kGroup4[] = {
    {"NR5G_AbsPower_Max", {&NR5G_AbsPower_Max, 1}, false},
    {"NR5G_AbsPower", {&NR5G_AbsPower, 1}, false},
};

// The rows keep the order of the definitions, in which the RB settings stand between the expected
// value and the limit of the "rb_ch" step. A setting is best found by its name, since a position
// shifts as soon as a row is inserted.
constexpr Entry kGroup5[] = {
    {"NR5G_relPwr_up_exp", {&NR5G_relPwr_up_exp, 1}, false},
    {"NR5G_relPwr_up_errLim", {&NR5G_relPwr_up_errLim, 1}, false},
    {"NR5G_relPwr_up_errExcLim", {&NR5G_relPwr_up_errExcLim, 1}, false},
    {"NR5G_relPwr_up_rb_ch_exp", {&NR5G_relPwr_up_rb_ch_exp, 1}, false},
    {"NR5G_relPwr_up_RB1", {&NR5G_relPwr_up_RB1, 1}, false},
    {"NR5G_relPwr_up_RB2", {&NR5G_relPwr_up_RB2, 1}, false},
    {"NR5G_relPwr_alternating_RB1", {&NR5G_relPwr_alternating_RB1, 1}, false},
    {"NR5G_relPwr_alternating_RB2", {&NR5G_relPwr_alternating_RB2, 1}, false},
    {"NR5G_relPwr_up_rb_ch_errLim", {&NR5G_relPwr_up_rb_ch_errLim, 1}, false},
    {"NR5G_relPwr_dn_exp", {&NR5G_relPwr_dn_exp, 1}, false},
    {"NR5G_relPwr_dn_errLim", {&NR5G_relPwr_dn_errLim, 1}, false},
    {"NR5G_relPwr_dn_errExcLim", {&NR5G_relPwr_dn_errExcLim, 1}, false},
    {"NR5G_relPwr_dn_rb_ch_exp", {&NR5G_relPwr_dn_rb_ch_exp, 1}, false},
    {"NR5G_relPwr_dn_rb_ch_errLim", {&NR5G_relPwr_dn_rb_ch_errLim, 1}, false},
    {"NR5G_relPwr_alt_exp", {&NR5G_relPwr_alt_exp, 1}, false},
    {"NR5G_relPwr_alt_errLim", {&NR5G_relPwr_alt_errLim, 1}, false},
    {"NR5G_relPwr_exc_range1_begin", {&NR5G_relPwr_exc_range1_begin, 1}, false},
    {"NR5G_relPwr_exc_range1_end", {&NR5G_relPwr_exc_range1_end, 1}, false},
    {"NR5G_relPwr_exc_range2_begin", {&NR5G_relPwr_exc_range2_begin, 1}, false},
    {"NR5G_relPwr_exc_range2_end", {&NR5G_relPwr_exc_range2_end, 1}, false},
    {"NR5G_relPwr_exc_range1_up", {&NR5G_relPwr_exc_range1_up, 1}, false},
    {"NR5G_relPwr_exc_range1_dn", {&NR5G_relPwr_exc_range1_dn, 1}, false},
    {"NR5G_relPwr_exc_range2_up", {&NR5G_relPwr_exc_range2_up, 1}, false},
    {"NR5G_relPwr_exc_range2_dn", {&NR5G_relPwr_exc_range2_dn, 1}, false},
    {"NR5G_relPwr_en_mask", {&NR5G_relPwr_en_mask, 1}, false},
    {"NR5G_relPwr_advanced_settings", {&NR5G_relPwr_advanced_settings, 1}, false},
    {"NR5G_relPwr_RampUpRampDown_SubtestID", {&NR5G_relPwr_RampUpRampDown_SubtestID, 1}, false},
    {"NR5G_relPwr_Alternating_SubtestID", {&NR5G_relPwr_Alternating_SubtestID, 1}, false},
};

constexpr Entry kGroup6[] = {
    {"NR5G_Handover_Old_Center_Channel_ARFCN", {&NR5G_Handover_Old_Center_Channel_ARFCN, 1}, false},
    {"NR5G_PtA_ARFCN", {&NR5G_PtA_ARFCN, 1}, false},
    {"NR5G_Handover_Old_Band", {&NR5G_Handover_Old_Band, 1}, false},
    {"NR5G_Handover_Old_SCS_", {&NR5G_Handover_Old_SCS_, 1}, false},
    {"NR5G_Handover_Old_UL_BWList", {&NR5G_Handover_Old_UL_BWList, 1}, false},
    {"NR5G_Handover_Old_SSB_ARFCN", {&NR5G_Handover_Old_SSB_ARFCN, 1}, false},
    {"NR5G_Handover_Old_KSSB", {&NR5G_Handover_Old_KSSB, 1}, false},
    {"NR5G_Handover_Old_NS_Value", {&NR5G_Handover_Old_NS_Value, 1}, false},
    {"NR5G_Handover_Old_RF_OutputPort", {&NR5G_Handover_Old_RF_OutputPort, 1}, false},
    {"NR5G_Handover_Old_RF_InputPort_", {&NR5G_Handover_Old_RF_InputPort_, 1}, false},
    {"NR5G_Handover_Old_BEAM_POLARIZATION", {&NR5G_Handover_Old_BEAM_POLARIZATION, 1}, false},
    {"NR5G_Handover_Old_BWP_Start_PRB_Offset", {&NR5G_Handover_Old_BWP_Start_PRB_Offset, 1}, false},
    {"NR5G_Handover_Old_UL_Waveform", {&NR5G_Handover_Old_UL_Waveform, 1}, false},
    {"NR5G_Handover_Old_SubFrameSymbolConfig", {&NR5G_Handover_Old_SubFrameSymbolConfig, 1}, false},
};

// Results and their _PH partners share one group without a mark in the row that separates them;
// the suffix in the name is the only sign. Code that wants measured results alone has to test for
// it.
constexpr Entry kGroup7[] = {
    {"NR5G_relPwr_A", {&NR5G_relPwr_A, 1}, false},
    {"NR5G__relPwr_AErr", {&NR5G__relPwr_AErr, 1}, false},
    {"NR5G_relPwr_B", {&NR5G_relPwr_B, 1}, false},
    {"NR5G__relPwr_BErr", {&NR5G__relPwr_BErr, 1}, false},
    {"NR5G_relPwr_C", {&NR5G_relPwr_C, 1}, false},
    {"NR5G__relPwr_CErr", {&NR5G__relPwr_CErr, 1}, false},
    {"NR5G_relPwr_D", {&NR5G_relPwr_D, 1}, false},
    {"NR5G__relPwr_DErr", {&NR5G__relPwr_DErr, 1}, false},
    {"NR5G_relPwr_E", {&NR5G_relPwr_E, 1}, false},
    {"NR5G__relPwr_EErr", {&NR5G__relPwr_EErr, 1}, false},
    {"NR5G_relPwr_F", {&NR5G_relPwr_F, 1}, false},
    {"NR5G__relPwr_FErr", {&NR5G__relPwr_FErr, 1}, false},
    {"NR5G_RelPwrExc1", {&NR5G_RelPwrExc1, 1}, false},
    {"NR5G_RelPwrExc2", {&NR5G_RelPwrExc2, 1}, false},
    {"NR5G_RelPwr", {&NR5G_RelPwr, 1}, false},
    {"NR5G_relPwr2_RBCh", {&NR5G_relPwr2_RBCh, 1}, false},
    {"NR5G_RelPwrExc1_Slot", {&NR5G_RelPwrExc1_Slot, 1}, false},
    {"NR5G_RelPwrExc2_Slot", {&NR5G_RelPwrExc2_Slot, 1}, false},
    {"NR5G_RelPwr_Slot", {&NR5G_RelPwr_Slot, 1}, false},
    {"NR5G_RelPwrExc1_PH", {&NR5G_RelPwrExc1_PH, 1}, false},
    {"NR5G_RelPwrExc2_PH", {&NR5G_RelPwrExc2_PH, 1}, false},
    {"NR5G_RelPwrExc1_Slot_PH", {&NR5G_RelPwrExc1_Slot_PH, 1}, false},
    {"NR5G_RelPwrExc2_Slot_PH", {&NR5G_RelPwrExc2_Slot_PH, 1}, false},
    {"NR5G_relPwr2_RBCh_PH", {&NR5G_relPwr2_RBCh_PH, 1}, false},
    {"NR5G_RelPwr_Slot_PH", {&NR5G_RelPwr_Slot_PH, 1}, false},
    {"NR5G_relPwr2_Alt", {&NR5G_relPwr2_Alt, 1}, false},
    {"NR5G_AltRelPower", {&NR5G_AltRelPower, 1}, false},
};

constexpr Entry kGroup8[] = {
    {"NR5G_AggPower_Max", {&NR5G_AggPower_Max, 1}, false},
    {"NR5G_AggPower", {&NR5G_AggPower, 1}, false},
};

constexpr Entry kGroup9[] = {
    {"NR5G_SEM_Area", {&NR5G_SEM_Area, 1}, false},
    {"NR5G_SEM_OOBStartFreq_Log", {&NR5G_SEM_OOBStartFreq_Log, 1}, false},
    {"NR5G_SEM_OOBStopFreq_Log", {&NR5G_SEM_OOBStopFreq_Log, 1}, false},
    {"NR5G_SEM_MeasBW", {&NR5G_SEM_MeasBW, 1}, false},
    {"NR5G_SEM_Max", {&NR5G_SEM_Max, 1}, false},
    {"NR5G_SEM_Avg", {&NR5G_SEM_Avg, 1}, false},
    {"NR5G_SEM_Ant0_Max", {&NR5G_SEM_Ant0_Max, 1}, false},
    {"NR5G_SEM_Ant0_Avg", {&NR5G_SEM_Ant0_Avg, 1}, false},
    {"NR5G_SEM_Ant1_Max", {&NR5G_SEM_Ant1_Max, 1}, false},
    {"NR5G_SEM_Ant1_Avg", {&NR5G_SEM_Ant1_Avg, 1}, false},
    {"NR5G_SEM_Offset", {&NR5G_SEM_Offset, 1}, false},
    {"NR5G_SEM_Offset_Ant0", {&NR5G_SEM_Offset_Ant0, 1}, false},
    {"NR5G_SEM_Offset_Ant1", {&NR5G_SEM_Offset_Ant1, 1}, false},
    {"NR5G_SEM_Max_SelfTest", {&NR5G_SEM_Max_SelfTest, 1}, false},
    {"NR5G_SEM_Avg_SelfTest", {&NR5G_SEM_Avg_SelfTest, 1}, false},
    {"NR5G_SEM_Offset_SelfTest", {&NR5G_SEM_Offset_SelfTest, 1}, false},
    {"NR5G_EnableSEM", {&NR5G_EnableSEM, 1}, false},
    {"NR5G_SEM_Power_Delta", {&NR5G_SEM_Power_Delta, 1}, false},
    {"NR5G_EnableLOFT", {&NR5G_EnableLOFT, 1}, false},
    {"_NR5G_SEM_Max_Selftest", {&_NR5G_SEM_Max_Selftest, 1}, false},
    {"_NR5G_FBRx_SEM_Offset_Selftest", {&_NR5G_FBRx_SEM_Offset_Selftest, 1}, false},
    {"_NR5G_SEM_Power_Delta_Selftest", {&_NR5G_SEM_Power_Delta_Selftest, 1}, false},
};

constexpr Entry kGroup10[] = {
    {"NR5G_EnableDebug", {&NR5G_EnableDebug, 1}, false},
    {"NR5G_EVMMaxLim", {&NR5G_EVMMaxLim, 1}, false},
    {"NR5G_EnableEVM", {&NR5G_EnableEVM, 1}, false},
    {"NR5G_Tput_Meas_Samples", {&NR5G_Tput_Meas_Samples, 1}, false},
    {"NR5G_UL_BLER", {&NR5G_UL_BLER, 1}, false},
    {"NR5G_DL_BLER", {&NR5G_DL_BLER, 1}, false},
    {"NR5G_BLER_Use_UE_Logs", {&NR5G_BLER_Use_UE_Logs, 1}, false},
    {"NR5G_BLER_MeasDlOnly", {&NR5G_BLER_MeasDlOnly, 1}, false},
};

// Eleven groups hold 138 rows, and since each row covers one record, that is also the number of
// records. The order and titles follow the sections above, and a group left out here would keep
// its records usable but hide them from the catalogue.
constexpr Group kGroups[] = {
    {"ACLR", kGroup0},
    {"Error bitmask and error code of the self-test measurement", kGroup1},
    {"VSWR, then the records of its placeholder rows", kGroup2},
    {"Occupied bandwidth", kGroup3},
    {"Absolute power", kGroup4},
    {"Relative-power settings and limits", kGroup5},
    {"Old cell of a handover", kGroup6},
    {"Relative-power results", kGroup7},
    {"Aggregate power", kGroup8},
    {"Spectrum emission mask, with two measurement enables", kGroup9},
    {"Debug and EVM enables, EVM limit, throughput samples and BLER", kGroup10},
};

}  // namespace

// The names kGroup0 to kGroups also occur in the unit with the receiver table. Both sets live in
// unnamed namespaces, so they do not clash at link time, and this table refers to the arrays of
// its own unit. The arrays have static storage duration and stay valid as long as the table does.
constinit const Table SpectrumPower{"Spectrum, power and relative-power descriptors", kGroups};

}  // namespace AlgorithmIDs::NR5G::Catalogue
