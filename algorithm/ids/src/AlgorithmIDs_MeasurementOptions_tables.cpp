// Measurement-option, port and symbol-allocation descriptors: the table, in the order the library builds it.

#include "AlgorithmIDs_MeasurementOptions.h"

#include "AlgorithmFormatters.h"
#include "AlgorithmIDsCatalogue.h"

namespace AlgorithmIDs {

// Fields: key, display name, unit, level (the scale), flag (the error code),
// formatter, radix. Three forms: {key, 1000} a parameter named by its key (display
// name = key, no unit, flag 1, no formatter, radix 10, level 1000); {key, display
// name[, unit[, formatter]]} a result (level 0, flag 1, radix 10); all seven
// fields where a record has level 1000 and a display name, unit or formatter of
// its own.

// Measurement options, ports and symbol allocation (32)
const ParameterIDRecord CW_Freq_Offset_List{"CW_Freq_Offset_List", "CW_Freq_Offset_List"};
// The third argument is the unit slot, and here it holds a descriptive word and not a physical
// unit. Code that prints the unit after a value will print "Num_Rx_Chains" there.
const ParameterIDRecord NR5G_NumRxChainsList{"NR5G_NumRxChainsList", "NumRxChainsList", "Num_Rx_Chains"};
// In the parameter form the key with its spaces is also what the user sees. The underscores belong
// only to the C++ identifier and to the catalogue name.
const ParameterIDRecord Disable_DUT_Logging{"Disable DUT Logging", 1000};
// The key has a space and the display name an underscore, the reverse of what one might expect.
// Matching a stored key against the display name would fail on that one character.
const ParameterIDRecord Override_Path{"Override Path", "Override_Path"};
const ParameterIDRecord Enable_PDET_validation{"Enable PDET validation", 1000};
const ParameterIDRecord PDET_TxAGC_Delta_Lim{"PDET_TxAGC_Delta_Lim", 1000};
// The formatter turns the stored value into a measurement type name. It is a plain function name
// given in fourth place, so its signature has to fit the formatter type that the record expects.
const ParameterIDRecord NR5G_MeasMode{"NR5G_MeasMode", "NR5G_MeasMode", "", MeasurementTypeToName};
const ParameterIDRecord PerformFreqAdjustment{"PerformFreqAdjustment", "Freq. Adjust"};
const ParameterIDRecord SensiEstiMode{"SensiEstiMode", 1000};
const ParameterIDRecord NR5G_Droop_Compensation{"NR5G_Droop_Compensation", "Droop Compensation"};
const ParameterIDRecord NR5G_Average_Num{"NR5G_Average_Num", "Average Num"};
// The hyphen in the key cannot be part of a C++ identifier, where it would read as a minus sign,
// so only the identifier and the catalogue name use an underscore. The hyphen has to stay in the
// key.
const ParameterIDRecord p0_NominalPUSCH{"p0-NominalPUSCH", "p0-NominalPUSCH"};
const ParameterIDRecord ssPBCHBlockPower{"ssPBCHBlockPower", "ssPBCHBlockPower", "dBm"};
const ParameterIDRecord PUCCH_Format{"PUCCH Format", "PUCCH Format"};
const ParameterIDRecord KSSB{"KSSB", "KSSB"};
// DCI_Format has a name formatter while PUCCH_Format above has none, so the two format records
// differ in how a value can be shown even though their names suggest a pair.
const ParameterIDRecord DCI_Format{"DCI_Format", "DCI_Format", "", DCIFormatToName};
const ParameterIDRecord TDD_DLUL_Periodicity{"TDD_DLUL_Periodicity", "TDD_DLUL_Periodicity", "",
                                             TDDPeriodicityToName};
const ParameterIDRecord Override_ASN{"Override ASN", "Override ASN"};
// Output and input share PortToName, so a change to that function alters how both are shown. The
// direction is carried by the key and label alone.
const ParameterIDRecord NR5G_Output_Port{"NR5G_Output_Port", "Output Port", "", PortToName};
const ParameterIDRecord NR5G_Input_Port{"NR5G_Input_Port", "Input Port", "", PortToName};
const ParameterIDRecord Measurement_Count{"Measurement Count", "Measurement Count"};
// A separate record and not a variant of Measurement_Count. Its key begins with the whole of that
// record's key, so a search by prefix would find both and a lookup has to compare the full text.
const ParameterIDRecord Measurement_Count_SelfTest{"Measurement Count SelfTest",
                                                   "Measurement Count SelfTest"};
const ParameterIDRecord Transform_Precoding{"Transform Precoding", "Transform Precoding"};
const ParameterIDRecord NR5G_TimingAdvance{"NR5G_TimingAdvance", "Timing Advance", "ns"};
// Start symbols, stop symbols and powers are described by three unconnected records. Nothing here
// states or checks that the lists have equal length, so code that reads them side by side has to
// make sure of that itself.
const ParameterIDRecord NR5G_TX_Pwr_Blocks_Start_Sym_list{"NR5G_TX_Pwr_Blocks_Start_Sym_list",
                                                          "List of Start Sym"};
const ParameterIDRecord NR5G_TX_Pwr_Blocks_Stop_Sym_list{"NR5G_TX_Pwr_Blocks_Stop_Sym_list",
                                                         "List of Stop Sym"};
const ParameterIDRecord NR5G_TX_Pwr_Blocks_Tx_Power_list{"NR5G_TX_Pwr_Blocks_Tx_Power_list",
                                                         "List of Tx Power"};
const ParameterIDRecord NR5G_TX_Detailed_Config{"NR5G_TX_Detailed_Config", "TX DetailedConfig"};
const ParameterIDRecord NR5G_EXT_10Mhz_OSC_Config{"NR5G_EXT_10Mhz_OSC_Config", "NR5G Ext 10Mhz Osc config"};
// The key includes a colon and spaces, which the identifier drops or replaces. Giving the same
// text twice selects the result form with level 0; with 1000 in second place it would be a
// parameter under the same label.
const ParameterIDRecord Start_Symbol_Index_S_parameter_of_SLIV{"Start Symbol Index: S parameter of SLIV",
                                                               "Start Symbol Index: S parameter of SLIV"};
// Here a space stands before the colon, "Symbols : L", whereas the S parameter has "Index: S"
// without one. Keys are exact text, so evening out the spacing would make this a different key.
const ParameterIDRecord Number_of_Consecutive_Symbols_L_parameter_of_SLIV{
    "Number of Consecutive Symbols : L parameter of SLIV",
    "Number of Consecutive Symbols : L parameter of SLIV"};
const ParameterIDRecord SLIV_configuration_mode{"SLIV configuration mode", 1000};

}  // namespace AlgorithmIDs

namespace AlgorithmIDs::Catalogue {
namespace {

// Of the 32 records, five are parameters at level 1000: Disable_DUT_Logging,
// Enable_PDET_validation, PDET_TxAGC_Delta_Lim, SensiEstiMode and SLIV_configuration_mode. The
// other 27 are results at level 0. The entries do not separate the two, so a reader that needs one
// kind has to test the record's level.
constexpr Entry kGroup0[] = {
    {"CW_Freq_Offset_List", {&CW_Freq_Offset_List, 1}, false},
    {"NR5G_NumRxChainsList", {&NR5G_NumRxChainsList, 1}, false},
    {"Disable_DUT_Logging", {&Disable_DUT_Logging, 1}, false},
    {"Override_Path", {&Override_Path, 1}, false},
    {"Enable_PDET_validation", {&Enable_PDET_validation, 1}, false},
    {"PDET_TxAGC_Delta_Lim", {&PDET_TxAGC_Delta_Lim, 1}, false},
    {"NR5G_MeasMode", {&NR5G_MeasMode, 1}, false},
    {"PerformFreqAdjustment", {&PerformFreqAdjustment, 1}, false},
    {"SensiEstiMode", {&SensiEstiMode, 1}, false},
    {"NR5G_Droop_Compensation", {&NR5G_Droop_Compensation, 1}, false},
    {"NR5G_Average_Num", {&NR5G_Average_Num, 1}, false},
    {"p0_NominalPUSCH", {&p0_NominalPUSCH, 1}, false},
    {"ssPBCHBlockPower", {&ssPBCHBlockPower, 1}, false},
    {"PUCCH_Format", {&PUCCH_Format, 1}, false},
    {"KSSB", {&KSSB, 1}, false},
    {"DCI_Format", {&DCI_Format, 1}, false},
    {"TDD_DLUL_Periodicity", {&TDD_DLUL_Periodicity, 1}, false},
    {"Override_ASN", {&Override_ASN, 1}, false},
    {"NR5G_Output_Port", {&NR5G_Output_Port, 1}, false},
    {"NR5G_Input_Port", {&NR5G_Input_Port, 1}, false},
    {"Measurement_Count", {&Measurement_Count, 1}, false},
    {"Measurement_Count_SelfTest", {&Measurement_Count_SelfTest, 1}, false},
    {"Transform_Precoding", {&Transform_Precoding, 1}, false},
    {"NR5G_TimingAdvance", {&NR5G_TimingAdvance, 1}, false},
    {"NR5G_TX_Pwr_Blocks_Start_Sym_list", {&NR5G_TX_Pwr_Blocks_Start_Sym_list, 1}, false},
    {"NR5G_TX_Pwr_Blocks_Stop_Sym_list", {&NR5G_TX_Pwr_Blocks_Stop_Sym_list, 1}, false},
    {"NR5G_TX_Pwr_Blocks_Tx_Power_list", {&NR5G_TX_Pwr_Blocks_Tx_Power_list, 1}, false},
    {"NR5G_TX_Detailed_Config", {&NR5G_TX_Detailed_Config, 1}, false},
    {"NR5G_EXT_10Mhz_OSC_Config", {&NR5G_EXT_10Mhz_OSC_Config, 1}, false},
    {"Start_Symbol_Index_S_parameter_of_SLIV", {&Start_Symbol_Index_S_parameter_of_SLIV, 1}, false},
    {"Number_of_Consecutive_Symbols_L_parameter_of_SLIV",
     {&Number_of_Consecutive_Symbols_L_parameter_of_SLIV, 1},
     false},
    {"SLIV_configuration_mode", {&SLIV_configuration_mode, 1}, false},
};

// A single group is still wrapped in an array, so the table has the same shape as those with
// several groups and the same walk over groups and entries works for it.
constexpr Group kGroups[] = {
    {"Measurement options, ports and symbol allocation", kGroup0},
};

}  // namespace

// The definition has to come after kGroups, which in turn needs the entries and the records above
// it. Each level points to the one before: table, group, entry, record.
constinit const Table MeasurementOptions{"Measurement-option, port and symbol-allocation descriptors",
                                         kGroups};

}  // namespace AlgorithmIDs::Catalogue
