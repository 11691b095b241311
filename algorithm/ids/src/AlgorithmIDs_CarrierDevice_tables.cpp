// Test-setup, carrier, RF-device and beam descriptors: the table, in the order the library builds it.

#include "AlgorithmIDs_CarrierDevice.h"

#include "AlgorithmFormatters.h"
#include "AlgorithmIDsCatalogue.h"
#include "ValueFormatters.h"

namespace AlgorithmIDs {

// Fields: key, display name, unit, level (the scale), flag (the error code),
// formatter, radix. Three forms: {key, 1000} a parameter named by its key (display
// name = key, no unit, flag 1, no formatter, radix 10, level 1000); {key, display
// name[, unit[, formatter]]} a result (level 0, flag 1, radix 10); all seven
// fields where a record has level 1000 and a display name, unit or formatter of
// its own.

// Test-setup switches (9)
const ParameterIDRecord NR5G_Enable_CSIRS{"NR5G_Enable_CSIRS", "Enable CSI-RS"};
// The second argument's type picks the form. Here it is text, so this is a result with level 0,
// flag 1 and radix 10, although the identifier reads like a setting. The key stays the stable
// name, while the display name can be worded freely because the catalogue refers to the object and
// not to this text.
const ParameterIDRecord NR5G_Enable_ULMIMO{"NR5G_Enable_ULMIMO", "Enable UL-MIMO"};
// Arguments are positional, so the unit slot has to be filled before a formatter can be given in
// fourth place. RMCTypeToName is passed as a function and is not called here. The record only
// keeps the means of turning a value into a name.
const ParameterIDRecord RMC_Type{"RMC_Type", "RMC_Type", "", RMCTypeToName};
// A number in second place selects the parameter form: the key serves as display name too and 1000
// becomes the level. Putting quotes round the number would still fit the result form, giving a
// record displayed as "1000" with level 0.
const ParameterIDRecord NR5G_FBRx_MeasCount{"NR5G_FBRx_MeasCount", 1000};
const ParameterIDRecord NR5G_Enable_BandFilter{"NR5G_Enable_BandFilter", "Enable FreqBandListFilter"};
const ParameterIDRecord NR5G_Enable_L2NRMeas{"NR5G_Enable_L2NRMeas", "Enable L2NRMeas"};
const ParameterIDRecord Meas_Integrity{"Meas_Integrity", "Meas Integrity"};
// No formatter is attached, so the meaning of the values 1 and 2 is carried by the display text
// alone. If the codes change, this text has to change with them.
const ParameterIDRecord FTM_TestMode{"FTM_TestMode", "FTM Test Mode (1=Phone, 2=gNB)"};
const ParameterIDRecord ApplyNR5GFrequencyCorrection{"ApplyNR5GFrequencyCorrection", 1000};

// Secondary-carrier bands, by secondary-carrier number (8)
const ParameterIDRecord Not_An_SCC[8] = {
    {"Not_An_SCC", "Not_An_SCC"},                             // [0]
    {"NR_SCC1_Band", "NR5G SCC1 Band", "", FormatBandValue},  // [1]
    {"NR_SCC2_Band", "NR5G SCC2 Band", "", FormatBandValue},  // [2]
    {"NR_SCC3_Band", "NR5G SCC3 Band", "", FormatBandValue},  // [3]
    {"NR_SCC4_Band", "NR5G SCC4 Band", "", FormatBandValue},  // [4]
    {"NR_SCC5_Band", "NR5G SCC5 Band", "", FormatBandValue},  // [5]
    {"NR_SCC6_Band", "NR5G SCC6 Band", "", FormatBandValue},  // [6]
    {"NR_SCC7_Band", "NR5G SCC7 Band", "", FormatBandValue},  // [7]
};

// Channel bandwidths, by carrier (8)
const ParameterIDRecord Ch_BW[8] = {
    {"Ch_BW", "Ch_BW", "", ChannelBandwidthToName},            // [0]
    {"SCC1_Ch_BW", "SCC1_Ch_BW", "", ChannelBandwidthToName},  // [1]
    {"SCC2_Ch_BW", "SCC2_Ch_BW", "", ChannelBandwidthToName},  // [2]
    {"SCC3_Ch_BW", "SCC3_Ch_BW", "", ChannelBandwidthToName},  // [3]
    {"SCC4_Ch_BW", "SCC4_Ch_BW", "", ChannelBandwidthToName},  // [4]
    {"SCC5_Ch_BW", "SCC5_Ch_BW", "", ChannelBandwidthToName},  // [5]
    {"SCC6_Ch_BW", "SCC6_Ch_BW", "", ChannelBandwidthToName},  // [6]
    {"SCC7_Ch_BW", "SCC7_Ch_BW", "", ChannelBandwidthToName},  // [7]
};

// RF devices and paths, by chain (transmit, receive 0 to 3) (35)
const ParameterIDRecord NR5G_device0[5] = {
    {"NR5G_device0", "RFM_Device_Tx"},      // [0]
    {"NR5G_device_Rx0", "RFM_Device_Rx0"},  // [1]
    {"NR5G_device_Rx1", "RFM_Device_Rx1"},  // [2]
    {"NR5G_device_Rx2", "RFM_Device_Rx2"},  // [3]
    {"NR5G_device_Rx3", "RFM_Device_Rx3"},  // [4]
};
// Shares its index with the other chain arrays of this section: [0] is transmit and receive chain
// n sits at n + 1, so receive chain 2 is [3]. Reordering one array alone would pair, say, the
// device of one chain with the signal path of another.
const ParameterIDRecord NR5G_SigPath0[5] = {
    {"NR5G_SigPath0", "RFM_SigPath_Tx"},      // [0]
    {"NR5G_SigPath_Rx0", "RFM_SigPath_Rx0"},  // [1]
    {"NR5G_SigPath_Rx1", "RFM_SigPath_Rx1"},  // [2]
    {"NR5G_SigPath_Rx2", "RFM_SigPath_Rx2"},  // [3]
    {"NR5G_SigPath_Rx3", "RFM_SigPath_Rx3"},  // [4]
};
// The array takes its identifier from the key of element [0], so the name ends in Tx although four
// of the five elements describe receive chains. Indexing is what reaches those; they have no
// identifiers of their own.
const ParameterIDRecord NR5G_AntPath_Tx[5] = {
    {"NR5G_AntPath_Tx", "RFM_AntPath_Tx"},    // [0]
    {"NR5G_AntPath_Rx0", "RFM_AntPath_Rx0"},  // [1]
    {"NR5G_AntPath_Rx1", "RFM_AntPath_Rx1"},  // [2]
    {"NR5G_AntPath_Rx2", "RFM_AntPath_Rx2"},  // [3]
    {"NR5G_AntPath_Rx3", "RFM_AntPath_Rx3"},  // [4]
};
const ParameterIDRecord NR5G_AntNum_Tx[5] = {
    {"NR5G_AntNum_Tx", "RFM_AntNum_Tx"},    // [0]
    {"NR5G_AntNum_Rx0", "RFM_AntNum_Rx0"},  // [1]
    {"NR5G_AntNum_Rx1", "RFM_AntNum_Rx1"},  // [2]
    {"NR5G_AntNum_Rx2", "RFM_AntNum_Rx2"},  // [3]
    {"NR5G_AntNum_Rx3", "RFM_AntNum_Rx3"},  // [4]
};
// The bound 5 is written out, so a sixth initialiser does not compile. Another chain therefore
// means raising the bound here and in the sibling arrays, or their shared index stops lining up.
const ParameterIDRecord NR5G_PLLId_Tx[5] = {
    {"NR5G_PLLId_Tx", "RFM_PLLId_Tx"},    // [0]
    {"NR5G_PLLId_Rx0", "RFM_PLLId_Rx0"},  // [1]
    {"NR5G_PLLId_Rx1", "RFM_PLLId_Rx1"},  // [2]
    {"NR5G_PLLId_Rx2", "RFM_PLLId_Rx2"},  // [3]
    {"NR5G_PLLId_Rx3", "RFM_PLLId_Rx3"},  // [4]
};
const ParameterIDRecord NR5G_NBId_Tx[5] = {
    {"NR5G_NBId_Tx", "RFM_NBId_Tx"},    // [0]
    {"NR5G_NBId_Rx0", "RFM_NBId_Rx0"},  // [1]
    {"NR5G_NBId_Rx1", "RFM_NBId_Rx1"},  // [2]
    {"NR5G_NBId_Rx2", "RFM_NBId_Rx2"},  // [3]
    {"NR5G_NBId_Rx3", "RFM_NBId_Rx3"},  // [4]
};
// Last of the seven chain arrays; 7 arrays of 5 elements give the 35 records counted in the
// section heading. Keys start with NR5G_ and display names with RFM_, so the text shown to a user
// cannot be used as the key.
const ParameterIDRecord NR5G_LaneId_Tx[5] = {
    {"NR5G_LaneId_Tx", "RFM_LaneId_Tx"},    // [0]
    {"NR5G_LaneId_Rx0", "RFM_LaneId_Rx0"},  // [1]
    {"NR5G_LaneId_Rx1", "RFM_LaneId_Rx1"},  // [2]
    {"NR5G_LaneId_Rx2", "RFM_LaneId_Rx2"},  // [3]
    {"NR5G_LaneId_Rx3", "RFM_LaneId_Rx3"},  // [4]
};

// Converter rates, by carrier (ADC, DAC, ETDAC) (24)
const ParameterIDRecord Pcc_Adc_Rate_Nr[24] = {
    {"Pcc_Adc_Rate_Nr", "ADC Rate", "KHz"},       // [0]
    {"Scc1_Adc_Rate_Nr", "ADC Rate", "KHz"},      // [1]
    {"Scc2_Adc_Rate_Nr", "ADC Rate", "KHz"},      // [2]
    {"Scc3_Adc_Rate_Nr", "ADC Rate", "KHz"},      // [3]
    {"Scc4_Adc_Rate_Nr", "ADC Rate", "KHz"},      // [4]
    {"Scc5_Adc_Rate_Nr", "ADC Rate", "KHz"},      // [5]
    {"Scc6_Adc_Rate_Nr", "ADC Rate", "KHz"},      // [6]
    {"Scc7_Adc_Rate_Nr", "ADC Rate", "KHz"},      // [7]
    {"Pcc_DAC_Rate_Nr", "DAC Rate", "KHz"},       // [8]
    {"Scc1_DAC_Rate_Nr", "DAC Rate", "KHz"},      // [9]
    {"Scc2_DAC_Rate_Nr", "DAC Rate", "KHz"},      // [10]
    {"Scc3_DAC_Rate_Nr", "DAC Rate", "KHz"},      // [11]
    {"Scc4_DAC_Rate_Nr", "DAC Rate", "KHz"},      // [12]
    {"Scc5_DAC_Rate_Nr", "DAC Rate", "KHz"},      // [13]
    {"Scc6_DAC_Rate_Nr", "DAC Rate", "KHz"},      // [14]
    {"Scc7_DAC_Rate_Nr", "DAC Rate", "KHz"},      // [15]
    {"Pcc_ETDAC_Rate_Nr", "ETDAC Rate", "KHz"},   // [16]
    {"Scc1_ETDAC_Rate_Nr", "ETDAC Rate", "KHz"},  // [17]
    {"Scc2_ETDAC_Rate_Nr", "ETDAC Rate", "KHz"},  // [18]
    {"Scc3_ETDAC_Rate_Nr", "ETDAC Rate", "KHz"},  // [19]
    {"Scc4_ETDAC_Rate_Nr", "ETDAC Rate", "KHz"},  // [20]
    {"Scc5_ETDAC_Rate_Nr", "ETDAC Rate", "KHz"},  // [21]
    {"Scc6_ETDAC_Rate_Nr", "ETDAC Rate", "KHz"},  // [22]
    {"Scc7_ETDAC_Rate_Nr", "ETDAC Rate", "KHz"},  // [23]
};

// RF path, power-amplifier current and beams (13)
const ParameterIDRecord RF_Path_Index{"RF_Path_Index", "RF Path Index"};
// Has level 1000 as a parameter, while Current_Measured below is a result with level 0 and a unit.
// The two are separate records with separate keys, and nothing here links the switch to the
// reading.
const ParameterIDRecord Measure_PA_Current{"Measure_PA_Current", 1000};
const ParameterIDRecord Current_Measured{"Current_Measured", "Current Measured", "mA"};
// The key contains spaces, which a C++ identifier cannot, so the identifier uses underscores
// instead. Code that matches on the key needs "Beam Sweep Measurement Type" exactly; the
// underscored spelling is the one used as the catalogue name.
const ParameterIDRecord Beam_Sweep_Measurement_Type{"Beam Sweep Measurement Type", 1000};
const ParameterIDRecord Beam_Sweep_Method{"Beam Sweep Method", 1000};
const ParameterIDRecord Beam_Sweep_Enable_Dual_Tx{"Beam Sweep Enable Dual Tx", 1000};
// Key and display name are the same text, yet it is given twice on purpose of form: the second
// string makes this a level 0 result. Shortening it to the key and 1000 would keep the label but
// change the level.
const ParameterIDRecord Tx_Beam_ID{"Tx Beam ID", "Tx Beam ID"};
const ParameterIDRecord Rx_Beam_ID{"Rx Beam ID", "Rx Beam ID"};
const ParameterIDRecord Beam_List_Input_Method{"Beam List Input Method", 1000};
// Key and label differ in their last word, "Enablement" against "Enabled", so a search for one
// does not find the other. AntennaGroupToName is in fourth place, after the unit, as the result
// form requires.
const ParameterIDRecord Antenna_Group_Enablement{"Antenna Group Enablement", "Antenna Group Enabled", "",
                                                 AntennaGroupToName};
// The two antenna-group lists are separate objects and not a two-element array, so code names AG0
// or AG1 directly and cannot index by group number. The catalogue accordingly gives each its own
// entry.
const ParameterIDRecord AG0_Beam_ID_List{"AG0 Beam ID List", 1000};
const ParameterIDRecord AG1_Beam_ID_List{"AG1 Beam ID List", 1000};
const ParameterIDRecord Paired_Beam_ID{"Paired Beam ID", "Paired Beam ID"};

}  // namespace AlgorithmIDs

namespace AlgorithmIDs::Catalogue {
namespace {

// Each entry holds the identifier as text, a pointer with a count, and a flag that is false for a
// single record and true for an array. Taking addresses in a constexpr array works because the
// records are namespace-scope objects with static storage. The entries repeat the order of the
// definitions, and the two lists are kept in step by hand: a record defined above but left out
// here still compiles.
constexpr Entry kGroup0[] = {
    {"NR5G_Enable_CSIRS", {&NR5G_Enable_CSIRS, 1}, false},
    {"NR5G_Enable_ULMIMO", {&NR5G_Enable_ULMIMO, 1}, false},
    {"RMC_Type", {&RMC_Type, 1}, false},
    {"NR5G_FBRx_MeasCount", {&NR5G_FBRx_MeasCount, 1}, false},
    {"NR5G_Enable_BandFilter", {&NR5G_Enable_BandFilter, 1}, false},
    {"NR5G_Enable_L2NRMeas", {&NR5G_Enable_L2NRMeas, 1}, false},
    {"Meas_Integrity", {&Meas_Integrity, 1}, false},
    {"FTM_TestMode", {&FTM_TestMode, 1}, false},
    {"ApplyNR5GFrequencyCorrection", {&ApplyNR5GFrequencyCorrection, 1}, false},
};

// One entry covers all eight records, since the array converts to a range that brings its own
// length. Slot [0] is a filler that makes the index equal the secondary-carrier number: SCC3 is at
// [3], with no subtraction. Removing the filler would shift each band by one.
constexpr Entry kGroup1[] = {
    {"Not_An_SCC", Not_An_SCC, true},
};

// Uses the same numbering as the band array, so index 4 means SCC4 in both. The difference is slot
// [0], which here is the bandwidth record whose key has no SCC number.
constexpr Entry kGroup2[] = {
    {"Ch_BW", Ch_BW, true},
};

// The array flag is what separates these from the single records: a one-element array would also
// have count 1, so the count alone could not tell them apart. Names such as NR5G_device0 resolve
// to the enclosing AlgorithmIDs namespace; a like-named object declared in Catalogue would hide
// them.
constexpr Entry kGroup3[] = {
    {"NR5G_device0", NR5G_device0, true},       {"NR5G_SigPath0", NR5G_SigPath0, true},
    {"NR5G_AntPath_Tx", NR5G_AntPath_Tx, true}, {"NR5G_AntNum_Tx", NR5G_AntNum_Tx, true},
    {"NR5G_PLLId_Tx", NR5G_PLLId_Tx, true},     {"NR5G_NBId_Tx", NR5G_NBId_Tx, true},
    {"NR5G_LaneId_Tx", NR5G_LaneId_Tx, true},
};

// The 24 records form three blocks of eight, so the index is 8 * kind + carrier, with kind 0 for
// ADC, 1 for DAC and 2 for ETDAC, and carrier 0 for Pcc. The DAC rate of Scc3 is at 8 + 3 = 11 and
// the ETDAC rate of Scc5 at 16 + 5 = 21. Within a block the display name is the same for all
// carriers, so only the key or the index tells them apart.
constexpr Entry kGroup4[] = {
    {"Pcc_Adc_Rate_Nr", Pcc_Adc_Rate_Nr, true},
};

// For the beam records the name in the first field is the C++ identifier and not the key:
// "Tx_Beam_ID" here stands for the record whose key is "Tx Beam ID". A lookup has to use the
// spelling that belongs to the field it compares.
constexpr Entry kGroup5[] = {
    {"RF_Path_Index", {&RF_Path_Index, 1}, false},
    {"Measure_PA_Current", {&Measure_PA_Current, 1}, false},
    {"Current_Measured", {&Current_Measured, 1}, false},
    {"Beam_Sweep_Measurement_Type", {&Beam_Sweep_Measurement_Type, 1}, false},
    {"Beam_Sweep_Method", {&Beam_Sweep_Method, 1}, false},
    {"Beam_Sweep_Enable_Dual_Tx", {&Beam_Sweep_Enable_Dual_Tx, 1}, false},
    {"Tx_Beam_ID", {&Tx_Beam_ID, 1}, false},
    {"Rx_Beam_ID", {&Rx_Beam_ID, 1}, false},
    {"Beam_List_Input_Method", {&Beam_List_Input_Method, 1}, false},
    {"Antenna_Group_Enablement", {&Antenna_Group_Enablement, 1}, false},
    {"AG0_Beam_ID_List", {&AG0_Beam_ID_List, 1}, false},
    {"AG1_Beam_ID_List", {&AG1_Beam_ID_List, 1}, false},
    {"Paired_Beam_ID", {&Paired_Beam_ID, 1}, false},
};

// Each group takes its length from the array it is given, so adding an entry needs no count
// changed here. The six groups hold 9 + 1 + 1 + 7 + 1 + 13 = 32 entries, which stand for 9 + 8 + 8
// + 35 + 24 + 13 = 97 records, so counting entries does not count records.
constexpr Group kGroups[] = {
    {"Test-setup switches", kGroup0},
    {"Secondary-carrier bands, by secondary-carrier number", kGroup1},
    {"Channel bandwidths, by carrier", kGroup2},
    {"RF devices and paths, by chain (transmit, receive 0 to 3)", kGroup3},
    {"Converter rates, by carrier (ADC, DAC, ETDAC)", kGroup4},
    {"RF path, power-amplifier current and beams", kGroup5},
};

}  // namespace

// constinit makes the compiler reject the table unless it can be initialised at compile time, so
// start-up code in other source files can read the table before dynamic initialisation has run.
// That promise covers the table and its pointers; it says nothing by itself about when the records
// pointed to are initialised. The arrays behind it have static storage, so the pointers hold for
// the whole run.
constinit const Table CarrierDevice{"Test-setup, carrier, RF-device and beam descriptors", kGroups};

}  // namespace AlgorithmIDs::Catalogue
