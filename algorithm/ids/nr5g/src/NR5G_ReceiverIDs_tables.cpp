// Receiver, search and throughput descriptors:
// the table, in declaration order.

#include "NR5G_ReceiverIDs.h"

#include "AlgorithmFormatters.h"
#include "NR5G_IDsCatalogue.h"

namespace AlgorithmIDs::NR5G {

// Three forms: {key, level} names a parameter by its key alone (display name
// = key, no unit, flag 1, no formatter, radix 10); {key, display name[, unit[,
// formatter]]} a result (level 0, flag 1, radix 10); all seven fields (key,
// display name, unit, level, flag, formatter, radix) where the flag carries an
// error code.

// Receiver sensitivity search (16)
const ParameterIDRecord NR5G_search_step{"NR5G_search_step", 1000};
// The type of the second initialiser picks the form. The integer here is read as a level and the
// display name falls back to the key; a quoted text in its place would become the display name and
// leave the level at 0. Adding a readable label to such a record therefore also changes its level.
const ParameterIDRecord NR5G_search_tol{"NR5G_search_tol", 1000};
const ParameterIDRecord NR5G_max_search_range{"NR5G_max_search_range", 1000};
// A const object at namespace scope has internal linkage unless an earlier declaration says
// extern, so other units reach a record defined here only through such a declaration seen before
// this point, as in an included header. A new record needs that declaration, its definition in
// this block and a row in the matching kGroup array below. Nothing in this unit reports a missing
// row; the record would just be absent from the catalogue.
const ParameterIDRecord NR5G_Sensitivity_Max{"NR5G_Sensitivity_Max", 1000};
const ParameterIDRecord NR5G_throughput_pct_min{"NR5G_throughput_pct_min", 1000};
// Level 20 is the one exception among the key-and-level records of this unit, which otherwise
// carry 1000. Code that filters parameters by level can therefore treat this switch differently
// from NR5G_rxSearchEnable two rows further down.
const ParameterIDRecord NR5G_search_enable{"NR5G_search_enable", 20};
const ParameterIDRecord NR5G_earlyExit_enable{"NR5G_earlyExit_enable", "Early Exit"};
const ParameterIDRecord NR5G_rxSearchEnable{"NR5G_rxSearchEnable", 1000};
// The key ends in a space, and the underscore at the end of the C++ name stands in its place. The
// space also ends up in the display name, because this form takes the name from the key. A
// comparison of whole strings matches "NR5G_Rx_Test_Category " but not the trimmed text, so the
// space must survive any tidying of the literals.
const ParameterIDRecord NR5G_Rx_Test_Category_{"NR5G_Rx_Test_Category ", 1000};
// This record and the next two repeat the key and level of the records without the suffix, but
// they are separate objects. Code that compares addresses sees two descriptors where code that
// compares keys sees one parameter. The catalogue tells them apart by the C++ name, here
// "NR5G_search_step_2".
const ParameterIDRecord NR5G_search_step_2{"NR5G_search_step", 1000};
const ParameterIDRecord NR5G_search_tol_2{"NR5G_search_tol", 1000};
const ParameterIDRecord NR5G_max_search_range_2{"NR5G_max_search_range", 1000};
// The array is named after its first element, and the number in the key runs one ahead of the
// index: [0] is "NR5G_search_max_lim1" and [3] is "NR5G_search_max_lim4". Five of the ten elements
// are named; [5] to [9] come from empty initialisers and get no key here. An index up to 9 is in
// bounds, but code that walks the whole array must expect the unnamed tail.
const ParameterIDRecord NR5G_search_max_lim1[10] = {
    {"NR5G_search_max_lim1", 1000},
    {"NR5G_search_max_lim2", 1000},
    {"NR5G_search_max_lim3", 1000},
    {"NR5G_search_max_lim4", 1000},
    {"NR5G_search_max_lim5", 1000},
    {},
    {},
    {},
    {},
    {},
};
// Equal indexes here and in NR5G_search_max_lim1 belong together: [1] is "NR5G_search_min_lim2"
// beside "NR5G_search_max_lim2". Inserting or reordering elements in one of the arrays alone would
// pair limits of different numbers.
const ParameterIDRecord NR5G_search_min_lim1[10] = {
    {"NR5G_search_min_lim1", 1000},
    {"NR5G_search_min_lim2", 1000},
    {"NR5G_search_min_lim3", 1000},
    {"NR5G_search_min_lim4", 1000},
    {"NR5G_search_min_lim5", 1000},
    {},
    {},
    {},
    {},
    {},
};
// Unlike in the limit arrays, the first key has no number: [0] is "NR5G_search_item", [1] is
// "NR5G_search_item2" and [4] is "NR5G_search_item5". Code that builds a key from the index has to
// leave the suffix out at 0 and append index plus one from 1 to 4.
const ParameterIDRecord NR5G_search_item[10] = {
    {"NR5G_search_item", 1000},
    {"NR5G_search_item2", 1000},
    {"NR5G_search_item3", 1000},
    {"NR5G_search_item4", 1000},
    {"NR5G_search_item5", 1000},
    {},
    {},
    {},
    {},
    {},
};
// The keys are numbered like those of NR5G_search_item, so equal indexes in the two arrays carry
// the same suffix. The length of ten also matches the limit arrays, which lets one index address
// all four arrays under the same bound.
const ParameterIDRecord NR5G_search_resID[10] = {
    {"NR5G_search_resID", 1000},
    {"NR5G_search_resID2", 1000},
    {"NR5G_search_resID3", 1000},
    {"NR5G_search_resID4", 1000},
    {"NR5G_search_resID5", 1000},
    {},
    {},
    {},
    {},
    {},
};

// Receiver results (16)
const ParameterIDRecord NR5G_CC0_throughput[8] = {
    {"NR5G_CC0_throughput", "CC0_TPUT", "Mbps"}, {"NR5G_CC1_throughput", "CC1_TPUT", "Mbps"},
    {"NR5G_CC2_throughput", "CC2_TPUT", "Mbps"}, {"NR5G_CC3_throughput", "CC3_TPUT", "Mbps"},
    {"NR5G_CC4_throughput", "CC4_TPUT", "Mbps"}, {"NR5G_CC5_throughput", "CC5_TPUT", "Mbps"},
    {"NR5G_CC6_throughput", "CC6_TPUT", "Mbps"}, {"NR5G_CC7_throughput", "CC7_TPUT", "Mbps"},
};
// In the CC arrays the index equals the number in the key, with no offset: [0] is CC0 and [7] is
// CC7. One CC index thus selects matching records in the throughput, sensitivity, BLER, ACK, NACK
// and DTX arrays, as long as their order and length of eight stay the same.
const ParameterIDRecord NR5G_CC0_throughput_pct[8] = {
    {"NR5G_CC0_throughput_pct", "CC0_Throughput_Pct", "%"},
    {"NR5G_CC1_throughput_pct", "CC1_Throughput_Pct", "%"},
    {"NR5G_CC2_throughput_pct", "CC2_Throughput_Pct", "%"},
    {"NR5G_CC3_throughput_pct", "CC3_Throughput_Pct", "%"},
    {"NR5G_CC4_throughput_pct", "CC4_Throughput_Pct", "%"},
    {"NR5G_CC5_throughput_pct", "CC5_Throughput_Pct", "%"},
    {"NR5G_CC6_throughput_pct", "CC6_Throughput_Pct", "%"},
    {"NR5G_CC7_throughput_pct", "CC7_Throughput_Pct", "%"},
};
// The unit stands both in the display name, as in "CC0_Sensitivity_dBm", and in the unit field.
// The single record NR5G_sensitivity keeps it in the unit field alone, so the two kinds of label
// do not follow one pattern.
const ParameterIDRecord NR5G_CC0_sensitivity[8] = {
    {"NR5G_CC0_sensitivity", "CC0_Sensitivity_dBm", "dBm"},
    {"NR5G_CC1_sensitivity", "CC1_Sensitivity_dBm", "dBm"},
    {"NR5G_CC2_sensitivity", "CC2_Sensitivity_dBm", "dBm"},
    {"NR5G_CC3_sensitivity", "CC3_Sensitivity_dBm", "dBm"},
    {"NR5G_CC4_sensitivity", "CC4_Sensitivity_dBm", "dBm"},
    {"NR5G_CC5_sensitivity", "CC5_Sensitivity_dBm", "dBm"},
    {"NR5G_CC6_sensitivity", "CC6_Sensitivity_dBm", "dBm"},
    {"NR5G_CC7_sensitivity", "CC7_Sensitivity_dBm", "dBm"},
};
// This key is a prefix of "NR5G_throughput_pct" and of "NR5G_throughput_pct_min", so keys have to
// be compared as whole strings; a prefix match would return several parameters. No unit is set
// here, whereas the CC records of the throughput state Mbps.
const ParameterIDRecord NR5G_throughput{"NR5G_throughput", "Throughput"};
const ParameterIDRecord NR5G_throughput_pct{"NR5G_throughput_pct", "Throughput_Pct", "%"};
const ParameterIDRecord NR5G_bler{"NR5G_bler", "BLER"};
const ParameterIDRecord NR5G_CC0_BLER[8] = {
    {"NR5G_CC0_BLER", "CC0_BLER"}, {"NR5G_CC1_BLER", "CC1_BLER"}, {"NR5G_CC2_BLER", "CC2_BLER"},
    {"NR5G_CC3_BLER", "CC3_BLER"}, {"NR5G_CC4_BLER", "CC4_BLER"}, {"NR5G_CC5_BLER", "CC5_BLER"},
    {"NR5G_CC6_BLER", "CC6_BLER"}, {"NR5G_CC7_BLER", "CC7_BLER"},
};
// The ACK, NACK and DTX shares are three parallel arrays, so the parts that belong to one CC are
// read at the same index. For CC2 that is [2] in each, which gives "CC2_ACK_Pct", "CC2_NACK_Pct"
// and "CC2_DTX_Pct".
const ParameterIDRecord NR5G_CC0_ACK_pct[8] = {
    {"NR5G_CC0_ACK_pct", "CC0_ACK_Pct", "%"}, {"NR5G_CC1_ACK_pct", "CC1_ACK_Pct", "%"},
    {"NR5G_CC2_ACK_pct", "CC2_ACK_Pct", "%"}, {"NR5G_CC3_ACK_pct", "CC3_ACK_Pct", "%"},
    {"NR5G_CC4_ACK_pct", "CC4_ACK_Pct", "%"}, {"NR5G_CC5_ACK_pct", "CC5_ACK_Pct", "%"},
    {"NR5G_CC6_ACK_pct", "CC6_ACK_Pct", "%"}, {"NR5G_CC7_ACK_pct", "CC7_ACK_Pct", "%"},
};
const ParameterIDRecord NR5G_CC0_NACK_pct[8] = {
    {"NR5G_CC0_NACK_pct", "CC0_NACK_Pct", "%"}, {"NR5G_CC1_NACK_pct", "CC1_NACK_Pct", "%"},
    {"NR5G_CC2_NACK_pct", "CC2_NACK_Pct", "%"}, {"NR5G_CC3_NACK_pct", "CC3_NACK_Pct", "%"},
    {"NR5G_CC4_NACK_pct", "CC4_NACK_Pct", "%"}, {"NR5G_CC5_NACK_pct", "CC5_NACK_Pct", "%"},
    {"NR5G_CC6_NACK_pct", "CC6_NACK_Pct", "%"}, {"NR5G_CC7_NACK_pct", "CC7_NACK_Pct", "%"},
};
const ParameterIDRecord NR5G_CC0_DTX_pct[8] = {
    {"NR5G_CC0_DTX_pct", "CC0_DTX_Pct", "%"}, {"NR5G_CC1_DTX_pct", "CC1_DTX_Pct", "%"},
    {"NR5G_CC2_DTX_pct", "CC2_DTX_Pct", "%"}, {"NR5G_CC3_DTX_pct", "CC3_DTX_Pct", "%"},
    {"NR5G_CC4_DTX_pct", "CC4_DTX_Pct", "%"}, {"NR5G_CC5_DTX_pct", "CC5_DTX_Pct", "%"},
    {"NR5G_CC6_DTX_pct", "CC6_DTX_Pct", "%"}, {"NR5G_CC7_DTX_pct", "CC7_DTX_Pct", "%"},
};
// From here on the arrays have four elements, numbered 0 to 3, and their keys name no CC. A loop
// bound of eight borrowed from the CC arrays would run past the end at index 4, so the length has
// to come from the array or its catalogue row.
const ParameterIDRecord NR5G_Rx_AGC_0[4] = {
    {"NR5G_Rx_AGC_0", "RxAGC0", "dBm"},
    {"NR5G_Rx_AGC_1", "RxAGC1", "dBm"},
    {"NR5G_Rx_AGC_2", "RxAGC2", "dBm"},
    {"NR5G_Rx_AGC_3", "RxAGC3", "dBm"},
};
const ParameterIDRecord NR5G_Total_RSSI_0[4] = {
    {"NR5G_Total_RSSI_0", "TotalRSSI0"},
    {"NR5G_Total_RSSI_1", "TotalRSSI1"},
    {"NR5G_Total_RSSI_2", "TotalRSSI2"},
    {"NR5G_Total_RSSI_3", "TotalRSSI3"},
};
// Key and label use different words: "NR5G_LNA_State_2" is displayed as "GainState2". Searching
// stored results by one of the two texts does not find the other.
const ParameterIDRecord NR5G_LNA_State_0[4] = {
    {"NR5G_LNA_State_0", "GainState0"},
    {"NR5G_LNA_State_1", "GainState1"},
    {"NR5G_LNA_State_2", "GainState2"},
    {"NR5G_LNA_State_3", "GainState3"},
};
const ParameterIDRecord NR5G_FFTEE_0[4] = {
    {"NR5G_FFTEE_0", "FFTEE0"},
    {"NR5G_FFTEE_1", "FFTEE1"},
    {"NR5G_FFTEE_2", "FFTEE2"},
    {"NR5G_FFTEE_3", "FFTEE3"},
};
const ParameterIDRecord NR5G_WBEE_0[4] = {
    {"NR5G_WBEE_0", "WBEE0"},
    {"NR5G_WBEE_1", "WBEE1"},
    {"NR5G_WBEE_2", "WBEE2"},
    {"NR5G_WBEE_3", "WBEE3"},
};
const ParameterIDRecord NR5G_sensitivity{"NR5G_sensitivity", "Sensitivity", "dBm"};

// Interferer tests (18)
const ParameterIDRecord NR5G_TestRef{"NR5G_TestRef", "TestRef"};
const ParameterIDRecord NR5G_orgRef{"NR5G_orgRef", "OrgRef"};
const ParameterIDRecord NR5G_measEnable{"NR5G_measEnable", 1000};
const ParameterIDRecord NR5G_rxIntTestName{"NR5G_rxIntTestName", 1000};
// The frequency of each interferer has two records, one for an offset and one for an absolute
// value, and both are in MHz. The unit therefore gives no hint when the two are mixed up; only the
// key and the "Off" or "Abs" in the label do.
const ParameterIDRecord NR5G_rxInt1FreqOffset{"NR5G_rxInt1FreqOffset", "Int1_F_Off", "MHz"};
const ParameterIDRecord NR5G_rxInt2FreqOffset{"NR5G_rxInt2FreqOffset", "Int2_F_Off", "MHz"};
const ParameterIDRecord NR5G_rxInt1FreqAbs{"NR5G_rxInt1FreqAbs", "Int1_F_Abs", "MHz"};
const ParameterIDRecord NR5G_rxInt2FreqAbs{"NR5G_rxInt2FreqAbs", "Int2_F_Abs", "MHz"};
const ParameterIDRecord NR5G_rxInt1Pwr{"NR5G_rxInt1Pwr", "Int1_Pwr", "dBm"};
const ParameterIDRecord NR5G_rxInt2Pwr{"NR5G_rxInt2Pwr", "Int2_Pwr", "dBm"};
const ParameterIDRecord NR5G_rxIntRefCarrier{"NR5G_rxIntRefCarrier", "PCC"};
// The arguments are positional and the formatter comes fourth, so the unit slot has to be filled
// to reach it. Both interferers use the same formatter, and a change to the names it returns shows
// up in both results.
const ParameterIDRecord NR5G_rxInt1Mod{"NR5G_rxInt1Mod", "Int1_Mod", "", InterfererTypeToName};
const ParameterIDRecord NR5G_rxInt2Mod{"NR5G_rxInt2Mod", "Int2_Mod", "", InterfererTypeToName};
const ParameterIDRecord NR5G_rxIntAutoSweep{"NR5G_rxIntAutoSweep", 1000};
const ParameterIDRecord NR5G_rxInt1PwrFound{"NR5G_rxInt1PwrFound", "Max Jammer Level Found", "dBm"};
const ParameterIDRecord NR5G_rxInt2PwrFound{"NR5G_rxInt2PwrFound", "Max Jammer2 Level Found", "dBm"};
// The doubled prefix is part of the key text as well as of the C++ name, here and in
// NR5G_NR5G_ACS. Shortening it in the literal would change the key. The unit is dB because a
// margin is a difference between levels, while the levels found above are in dBm.
const ParameterIDRecord NR5G_NR5G_rxIntMargin{"NR5G_NR5G_rxIntMargin", "Jammer Margin", "dB"};
const ParameterIDRecord NR5G_NR5G_ACS{"NR5G_NR5G_ACS", "ACS"};

// Transmit on/off power and transmit error (17)
const ParameterIDRecord NR5G_txOffBefore{"NR5G_txOffBefore", "Off Power Before", "dBm"};
const ParameterIDRecord NR5G_txOffAfter{"NR5G_txOffAfter", "Off Power After", "dBm"};
const ParameterIDRecord NR5G_txOnPwr{"NR5G_txOnPwr", "Tx On Power", "dBm"};
const ParameterIDRecord NR5G_txOffPwr{"NR5G_txOffPwr", "Tx Off Power", "dBm"};
// This record and the next share key and display name with NR5G_txOnPwr and NR5G_txOffPwr and
// differ only in the unit, dBm/MHz instead of dBm. A key lookup cannot tell a total power from a
// power density, so the caller has to pick the object that fits the value it reports.
const ParameterIDRecord NR5G_txOnPwr_2{"NR5G_txOnPwr", "Tx On Power", "dBm/MHz"};
const ParameterIDRecord NR5G_txOffPwr_2{"NR5G_txOffPwr", "Tx Off Power", "dBm/MHz"};
const ParameterIDRecord NR5G_txOnToOffPeriod{"NR5G_txOnToOffPeriod", "Tx On to Off Period", "us"};
const ParameterIDRecord NR5G_txOfftoOnPeriod{"NR5G_txOfftoOnPeriod", "Tx Off to On Period", "us"};
const ParameterIDRecord NR5G_TxError{"NR5G_TxError", "TxError", "dB"};
// The four limits have keys without the "NR5G_" prefix that the measured values around them carry.
// Code that forms or filters keys by that prefix misses them.
const ParameterIDRecord txErrorLimitMin{"txErrorLimitMin", 1000};
const ParameterIDRecord txErrorLimitMax{"txErrorLimitMax", 1000};
const ParameterIDRecord txOffPwrLimit{"txOffPwrLimit", 1000};
const ParameterIDRecord txOnPwrLimit{"txOnPwrLimit", 1000};
// The symbols are four single records numbered from 1, not an array numbered from 0. A caller that
// loops over symbols has to map its counter to the right object itself.
const ParameterIDRecord NR5G_txOnPwrS1{"NR5G_txOnPwrS1", "Tx On Power Symbol 1", "dBm"};
const ParameterIDRecord NR5G_txOnPwrS2{"NR5G_txOnPwrS2", "Tx On Power Symbol 2", "dBm"};
const ParameterIDRecord NR5G_txOnPwrS3{"NR5G_txOnPwrS3", "Tx On Power Symbol 3", "dBm"};
const ParameterIDRecord NR5G_txOnPwrS4{"NR5G_txOnPwrS4", "Tx On Power Symbol 4", "dBm"};

// Handset transmit self-test and transmit intermodulation (14)
const ParameterIDRecord NR5G_SelfTest_ACLR_Module{"NR5G_SelfTest_ACLR_Module", "Module ID"};
const ParameterIDRecord NR5G_SelfTest_ACLR_Beam{"NR5G_SelfTest_ACLR_Beam", "Beam ID"};
const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA1_POS{"NR5G_SelfTest_ACLR_UTRA1_POS", "UTRA 1+"};
const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA1_NEG{"NR5G_SelfTest_ACLR_UTRA1_NEG", "UTRA 1-"};
const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA2_POS{"NR5G_SelfTest_ACLR_UTRA2_POS", "UTRA 2+"};
const ParameterIDRecord NR5G_SelfTest_ACLR_UTRA2_NEG{"NR5G_SelfTest_ACLR_UTRA2_NEG", "UTRA 2-"};
const ParameterIDRecord NR5G_SelfTest_ACLR_EUTRA1_POS{"NR5G_SelfTest_ACLR_EUTRA1_POS", "EUTRA 1+"};
const ParameterIDRecord NR5G_SelfTest_ACLR_EUTRA1_NEG{"NR5G_SelfTest_ACLR_EUTRA1_NEG", "EUTRA 1-"};
// The display name ends in a space, but the key does not. Code that matches on the label needs the
// space; code that matches on the key is unaffected.
const ParameterIDRecord NR5G_SelfTest_EVM_100{"NR5G_SelfTest_EVM_100", "EVM ", "%"};
const ParameterIDRecord NR5G_SelfTest_SEM_OFF{"NR5G_SelfTest_SEM_OFF", "Offset"};
const ParameterIDRecord NR5G_SelfTest_SEM_PASSFAIL{"NR5G_SelfTest_SEM_PASSFAIL", "Pass/Fail"};
// Both powers of this transmit test are relative to the carrier, in dBc, whereas the receiver
// interferer powers NR5G_rxInt1Pwr and NR5G_rxInt2Pwr are absolute levels in dBm. Values of the
// two kinds cannot be compared without the carrier power.
const ParameterIDRecord NR5G_txIntPwr{"NR5G_txIntPwr", "Int_Pwr", "dBc"};
const ParameterIDRecord NR5G_intermodProduct{"NR5G_intermodProduct", "Intermod Product", "dBc"};
const ParameterIDRecord NR5G_txIntFreqOffset{"NR5G_txIntFreqOffset", "Int_F_Off", "MHz"};

// LTE anchor cell of non-standalone tests (18)
const ParameterIDRecord NR5G_pcc_InactiveIor{"NR5G_pcc_InactiveIor", 1000};
const ParameterIDRecord NR5G_LTEBand{"NR5G_LTEBand", "LTE Band"};
const ParameterIDRecord NR5G_LTEDLChannel{"NR5G_LTEDLChannel", "LTE DL Channel"};
const ParameterIDRecord NR5G_LTEBW{"NR5G_LTEBW", "LTE BW"};
const ParameterIDRecord NR5G_LTEulNumRB{"NR5G_LTEulNumRB", "LTE UL numRB"};
const ParameterIDRecord NR5G_LTEulStartRB{"NR5G_LTEulStartRB", "LTE UL startRB"};
const ParameterIDRecord NR5G_LTEulMod{"NR5G_LTEulMod", "LTE UL Mod", "", LteModulationTypeToName};
const ParameterIDRecord NR5G_LTEdlNumRB{"NR5G_LTEdlNumRB", "LTE DL numRB"};
const ParameterIDRecord NR5G_LTEIor{"NR5G_LTEIor", "LTE Ior", "dBm"};
// The spelling "Pwer" belongs to the key, while the label reads "Pwr". Changing the key would
// break the match with data stored under the present text.
const ParameterIDRecord NR5G_LTETargetTxPwer{"NR5G_LTETargetTxPwer", "LTE Target Tx Pwr", "dBm"};
const ParameterIDRecord NR5G_LTEdlStartRB{"NR5G_LTEdlStartRB", "LTE DL startRB"};
const ParameterIDRecord NR5G_LTEdlMod{"NR5G_LTEdlMod", "LTE DL Mod", "", LteModulationTypeToName};
const ParameterIDRecord NR5G_LTEnumRxChain{"NR5G_LTEnumRxChain", "LTE Nbr of Rx Chain"};
const ParameterIDRecord NR5G_LTEpathIndex{"NR5G_LTEpathIndex", "LTE RF Path Index"};
// This record and the next three hold only the names of the authentication parameters, not their
// values. In this form the key text doubles as the display name.
const ParameterIDRecord NR5G_LTEAuthKey{"NR5G_LTEAuthKey", 1000};
const ParameterIDRecord NR5G_LTEAuthAlg{"NR5G_LTEAuthAlg", 1000};
const ParameterIDRecord NR5G_LTEAuthKeyOPc{"NR5G_LTEAuthKeyOPc", 1000};
const ParameterIDRecord NR5G_LTEAuthIntegrityProtection{"NR5G_LTEAuthIntegrityProtection", 1000};

// Test and station settings (16)
const ParameterIDRecord NR5G_MeasureAll_EnableTxPower{"NR5G_MeasureAll_EnableTxPower",
                                                      "Enable Tx Power Measurements during MeasureAll"};
const ParameterIDRecord NR5G_MeasureAll_EnableTxMod{"NR5G_MeasureAll_EnableTxMod",
                                                    "Enable Tx Mod Measurements during MeasureAll"};
const ParameterIDRecord NR5G_MeasureAll_EnableTxACLR{"NR5G_MeasureAll_EnableTxACLR",
                                                     "Enable Tx ACLR Measurements during MeasureAll"};
const ParameterIDRecord NR5G_Meas_Integ{"NR5G_Meas_Integ", "Integrity", "", MeasIntegrityToName};
const ParameterIDRecord NR5G_BeamLockType{"NR5G_BeamLockType", "Beam Lock Type", "", BeamLockTypeToName};
const ParameterIDRecord NR5G_UniversalBeamLockType{"NR5G_UniversalBeamLockType", "Universal Beam Lock Type",
                                                   "", BeamLockTypeToName};
const ParameterIDRecord RF_Out_Port{"RF_Out_Port", "RF_Out_Port"};
const ParameterIDRecord NR5G_MCC{"NR5G_MCC", "MCC"};
// The key stops at "MN" although the label reads "MNC", so the key cannot be derived from the
// label.
const ParameterIDRecord NR5G_MN{"NR5G_MN", "MNC"};
const ParameterIDRecord NR5G_MNCLength{"NR5G_MNCLength", "MNCLength"};
const ParameterIDRecord NR5G_MPESensor{"NR5G_MPESensor", "MPE Sensor"};
const ParameterIDRecord NR5G_MMWFactoryTest{"NR5G_MMWFactoryTest", "MMW Factory Test"};
const ParameterIDRecord NR5G_TxBurstMode{"NR5G_TxBurstMode", "NR5G Enable Tx Burst Mode"};
const ParameterIDRecord NR5G_TxDutyCycle{"NR5G_TxDutyCycle", "NR5G Tx Duty Cycle"};
// The key contains spaces where the C++ name has underscores, and the label joins the last two
// words. Three spellings are in use, and only the first literal is the key.
const ParameterIDRecord Override_Power_Class{"Override Power Class", "Override PowerClass"};
// The label repeats the key, yet the long form is needed: the key-and-level form has no place for
// a formatter. As a result the level is 0 here and not 1000.
const ParameterIDRecord NR5G_targetPowerClass{"NR5G_targetPowerClass", "NR5G_targetPowerClass", "",
                                              PowerClassToName};

}  // namespace AlgorithmIDs::NR5G

namespace AlgorithmIDs::NR5G::Catalogue {
namespace {

// Each row gives a record's C++ name, a view of the record or array, and a flag that is true in
// the array rows. An array enters with its full length, so the unnamed tail elements are included:
// the 16 rows cover 12 single records and 4 times 10 array elements, 52 in all. Only addresses are
// taken, which is why the rows can be constexpr although the records are merely const.
constexpr Entry kGroup0[] = {
    {"NR5G_search_step", {&NR5G_search_step, 1}, false},
    {"NR5G_search_tol", {&NR5G_search_tol, 1}, false},
    {"NR5G_max_search_range", {&NR5G_max_search_range, 1}, false},
    {"NR5G_Sensitivity_Max", {&NR5G_Sensitivity_Max, 1}, false},
    {"NR5G_throughput_pct_min", {&NR5G_throughput_pct_min, 1}, false},
    {"NR5G_search_enable", {&NR5G_search_enable, 1}, false},
    {"NR5G_earlyExit_enable", {&NR5G_earlyExit_enable, 1}, false},
    {"NR5G_rxSearchEnable", {&NR5G_rxSearchEnable, 1}, false},
    {"NR5G_Rx_Test_Category_", {&NR5G_Rx_Test_Category_, 1}, false},
    {"NR5G_search_step_2", {&NR5G_search_step_2, 1}, false},
    {"NR5G_search_tol_2", {&NR5G_search_tol_2, 1}, false},
    {"NR5G_max_search_range_2", {&NR5G_max_search_range_2, 1}, false},
    {"NR5G_search_max_lim1", NR5G_search_max_lim1, true},
    {"NR5G_search_min_lim1", NR5G_search_min_lim1, true},
    {"NR5G_search_item", NR5G_search_item, true},
    {"NR5G_search_resID", NR5G_search_resID, true},
};

// Rows and records differ in number here as well: seven arrays of eight, five arrays of four and
// four single records make 80 records in 16 rows. Code that numbers results by row must not use
// the same number as a record index.
constexpr Entry kGroup1[] = {
    {"NR5G_CC0_throughput", NR5G_CC0_throughput, true},
    {"NR5G_CC0_throughput_pct", NR5G_CC0_throughput_pct, true},
    {"NR5G_CC0_sensitivity", NR5G_CC0_sensitivity, true},
    {"NR5G_throughput", {&NR5G_throughput, 1}, false},
    {"NR5G_throughput_pct", {&NR5G_throughput_pct, 1}, false},
    {"NR5G_bler", {&NR5G_bler, 1}, false},
    {"NR5G_CC0_BLER", NR5G_CC0_BLER, true},
    {"NR5G_CC0_ACK_pct", NR5G_CC0_ACK_pct, true},
    {"NR5G_CC0_NACK_pct", NR5G_CC0_NACK_pct, true},
    {"NR5G_CC0_DTX_pct", NR5G_CC0_DTX_pct, true},
    {"NR5G_Rx_AGC_0", NR5G_Rx_AGC_0, true},
    {"NR5G_Total_RSSI_0", NR5G_Total_RSSI_0, true},
    {"NR5G_LNA_State_0", NR5G_LNA_State_0, true},
    {"NR5G_FFTEE_0", NR5G_FFTEE_0, true},
    {"NR5G_WBEE_0", NR5G_WBEE_0, true},
    {"NR5G_sensitivity", {&NR5G_sensitivity, 1}, false},
};

// The text in each row repeats the identifier by hand, and the compiler does not check that the
// two agree. When a record is renamed, the text, the address and the definition have to change
// together.
constexpr Entry kGroup2[] = {
    {"NR5G_TestRef", {&NR5G_TestRef, 1}, false},
    {"NR5G_orgRef", {&NR5G_orgRef, 1}, false},
    {"NR5G_measEnable", {&NR5G_measEnable, 1}, false},
    {"NR5G_rxIntTestName", {&NR5G_rxIntTestName, 1}, false},
    {"NR5G_rxInt1FreqOffset", {&NR5G_rxInt1FreqOffset, 1}, false},
    {"NR5G_rxInt2FreqOffset", {&NR5G_rxInt2FreqOffset, 1}, false},
    {"NR5G_rxInt1FreqAbs", {&NR5G_rxInt1FreqAbs, 1}, false},
    {"NR5G_rxInt2FreqAbs", {&NR5G_rxInt2FreqAbs, 1}, false},
    {"NR5G_rxInt1Pwr", {&NR5G_rxInt1Pwr, 1}, false},
    {"NR5G_rxInt2Pwr", {&NR5G_rxInt2Pwr, 1}, false},
    {"NR5G_rxIntRefCarrier", {&NR5G_rxIntRefCarrier, 1}, false},
    {"NR5G_rxInt1Mod", {&NR5G_rxInt1Mod, 1}, false},
    {"NR5G_rxInt2Mod", {&NR5G_rxInt2Mod, 1}, false},
    {"NR5G_rxIntAutoSweep", {&NR5G_rxIntAutoSweep, 1}, false},
    {"NR5G_rxInt1PwrFound", {&NR5G_rxInt1PwrFound, 1}, false},
    {"NR5G_rxInt2PwrFound", {&NR5G_rxInt2PwrFound, 1}, false},
    {"NR5G_NR5G_rxIntMargin", {&NR5G_NR5G_rxIntMargin, 1}, false},
    {"NR5G_NR5G_ACS", {&NR5G_NR5G_ACS, 1}, false},
};

// The rows for NR5G_txOnPwr and NR5G_txOnPwr_2 show why the row text is the C++ name and not the
// key: both records have the key "NR5G_txOnPwr", and a list by key would contain it twice.
constexpr Entry kGroup3[] = {
    {"NR5G_txOffBefore", {&NR5G_txOffBefore, 1}, false},
    {"NR5G_txOffAfter", {&NR5G_txOffAfter, 1}, false},
    {"NR5G_txOnPwr", {&NR5G_txOnPwr, 1}, false},
    {"NR5G_txOffPwr", {&NR5G_txOffPwr, 1}, false},
    {"NR5G_txOnPwr_2", {&NR5G_txOnPwr_2, 1}, false},
    {"NR5G_txOffPwr_2", {&NR5G_txOffPwr_2, 1}, false},
    {"NR5G_txOnToOffPeriod", {&NR5G_txOnToOffPeriod, 1}, false},
    {"NR5G_txOfftoOnPeriod", {&NR5G_txOfftoOnPeriod, 1}, false},
    {"NR5G_TxError", {&NR5G_TxError, 1}, false},
    {"txErrorLimitMin", {&txErrorLimitMin, 1}, false},
    {"txErrorLimitMax", {&txErrorLimitMax, 1}, false},
    {"txOffPwrLimit", {&txOffPwrLimit, 1}, false},
    {"txOnPwrLimit", {&txOnPwrLimit, 1}, false},
    {"NR5G_txOnPwrS1", {&NR5G_txOnPwrS1, 1}, false},
    {"NR5G_txOnPwrS2", {&NR5G_txOnPwrS2, 1}, false},
    {"NR5G_txOnPwrS3", {&NR5G_txOnPwrS3, 1}, false},
    {"NR5G_txOnPwrS4", {&NR5G_txOnPwrS4, 1}, false},
};

constexpr Entry kGroup4[] = {
    {"NR5G_SelfTest_ACLR_Module", {&NR5G_SelfTest_ACLR_Module, 1}, false},
    {"NR5G_SelfTest_ACLR_Beam", {&NR5G_SelfTest_ACLR_Beam, 1}, false},
    {"NR5G_SelfTest_ACLR_UTRA1_POS", {&NR5G_SelfTest_ACLR_UTRA1_POS, 1}, false},
    {"NR5G_SelfTest_ACLR_UTRA1_NEG", {&NR5G_SelfTest_ACLR_UTRA1_NEG, 1}, false},
    {"NR5G_SelfTest_ACLR_UTRA2_POS", {&NR5G_SelfTest_ACLR_UTRA2_POS, 1}, false},
    {"NR5G_SelfTest_ACLR_UTRA2_NEG", {&NR5G_SelfTest_ACLR_UTRA2_NEG, 1}, false},
    {"NR5G_SelfTest_ACLR_EUTRA1_POS", {&NR5G_SelfTest_ACLR_EUTRA1_POS, 1}, false},
    {"NR5G_SelfTest_ACLR_EUTRA1_NEG", {&NR5G_SelfTest_ACLR_EUTRA1_NEG, 1}, false},
    {"NR5G_SelfTest_EVM_100", {&NR5G_SelfTest_EVM_100, 1}, false},
    {"NR5G_SelfTest_SEM_OFF", {&NR5G_SelfTest_SEM_OFF, 1}, false},
    {"NR5G_SelfTest_SEM_PASSFAIL", {&NR5G_SelfTest_SEM_PASSFAIL, 1}, false},
    {"NR5G_txIntPwr", {&NR5G_txIntPwr, 1}, false},
    {"NR5G_intermodProduct", {&NR5G_intermodProduct, 1}, false},
    {"NR5G_txIntFreqOffset", {&NR5G_txIntFreqOffset, 1}, false},
};

constexpr Entry kGroup5[] = {
    {"NR5G_pcc_InactiveIor", {&NR5G_pcc_InactiveIor, 1}, false},
    {"NR5G_LTEBand", {&NR5G_LTEBand, 1}, false},
    {"NR5G_LTEDLChannel", {&NR5G_LTEDLChannel, 1}, false},
    {"NR5G_LTEBW", {&NR5G_LTEBW, 1}, false},
    {"NR5G_LTEulNumRB", {&NR5G_LTEulNumRB, 1}, false},
    {"NR5G_LTEulStartRB", {&NR5G_LTEulStartRB, 1}, false},
    {"NR5G_LTEulMod", {&NR5G_LTEulMod, 1}, false},
    {"NR5G_LTEdlNumRB", {&NR5G_LTEdlNumRB, 1}, false},
    {"NR5G_LTEIor", {&NR5G_LTEIor, 1}, false},
    {"NR5G_LTETargetTxPwer", {&NR5G_LTETargetTxPwer, 1}, false},
    {"NR5G_LTEdlStartRB", {&NR5G_LTEdlStartRB, 1}, false},
    {"NR5G_LTEdlMod", {&NR5G_LTEdlMod, 1}, false},
    {"NR5G_LTEnumRxChain", {&NR5G_LTEnumRxChain, 1}, false},
    {"NR5G_LTEpathIndex", {&NR5G_LTEpathIndex, 1}, false},
    {"NR5G_LTEAuthKey", {&NR5G_LTEAuthKey, 1}, false},
    {"NR5G_LTEAuthAlg", {&NR5G_LTEAuthAlg, 1}, false},
    {"NR5G_LTEAuthKeyOPc", {&NR5G_LTEAuthKeyOPc, 1}, false},
    {"NR5G_LTEAuthIntegrityProtection", {&NR5G_LTEAuthIntegrityProtection, 1}, false},
};

constexpr Entry kGroup6[] = {
    {"NR5G_MeasureAll_EnableTxPower", {&NR5G_MeasureAll_EnableTxPower, 1}, false},
    {"NR5G_MeasureAll_EnableTxMod", {&NR5G_MeasureAll_EnableTxMod, 1}, false},
    {"NR5G_MeasureAll_EnableTxACLR", {&NR5G_MeasureAll_EnableTxACLR, 1}, false},
    {"NR5G_Meas_Integ", {&NR5G_Meas_Integ, 1}, false},
    {"NR5G_BeamLockType", {&NR5G_BeamLockType, 1}, false},
    {"NR5G_UniversalBeamLockType", {&NR5G_UniversalBeamLockType, 1}, false},
    {"RF_Out_Port", {&RF_Out_Port, 1}, false},
    {"NR5G_MCC", {&NR5G_MCC, 1}, false},
    {"NR5G_MN", {&NR5G_MN, 1}, false},
    {"NR5G_MNCLength", {&NR5G_MNCLength, 1}, false},
    {"NR5G_MPESensor", {&NR5G_MPESensor, 1}, false},
    {"NR5G_MMWFactoryTest", {&NR5G_MMWFactoryTest, 1}, false},
    {"NR5G_TxBurstMode", {&NR5G_TxBurstMode, 1}, false},
    {"NR5G_TxDutyCycle", {&NR5G_TxDutyCycle, 1}, false},
    {"Override_Power_Class", {&Override_Power_Class, 1}, false},
    {"NR5G_targetPowerClass", {&NR5G_targetPowerClass, 1}, false},
};

// The groups follow the order of the record sections above, and each title repeats its section
// heading without the count. No lengths are written here, so a row added to a group is picked up
// by itself, while a new group needs its own line.
constexpr Group kGroups[] = {
    {"Receiver sensitivity search", kGroup0},
    {"Receiver results", kGroup1},
    {"Interferer tests", kGroup2},
    {"Transmit on/off power and transmit error", kGroup3},
    {"Handset transmit self-test and transmit intermodulation", kGroup4},
    {"LTE anchor cell of non-standalone tests", kGroup5},
    {"Test and station settings", kGroup6},
};

}  // namespace

// With constinit the build fails if this table would need code at load time, so static
// initialisers in other units can read the table itself in any order. That guarantee does not
// extend to the records it points to: if their constructors run at load time, their fields must
// not be read before that has happened.
constinit const Table Receiver{"Receiver, search and throughput descriptors", kGroups};

}  // namespace AlgorithmIDs::NR5G::Catalogue
