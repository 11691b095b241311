// Set-up, call and configuration descriptors: the table, in the order the library builds it.

#include "AlgorithmIDs_Setup.h"

#include "AlgorithmFormatters.h"
#include "AlgorithmIDsCatalogue.h"

namespace AlgorithmIDs {

// Fields: key, display name, unit, level (the scale), flag (the error code),
// formatter, radix. Three forms: {key, 1000} a parameter named by its key (display
// name = key, no unit, flag 1, no formatter, radix 10, level 1000); {key, display
// name[, unit[, formatter]]} a result (level 0, flag 1, radix 10); all seven
// fields where a record has level 1000 and a display name, unit or formatter of
// its own.

// Set-up, call and configuration (62)
const ParameterIDRecord NR5G_LTEBand{"NR5G_LTEBand", "NR Band"};
// Takes dBm because it is an absolute power. NR5G_Tx_total_MPR below takes dB because it is a
// difference between powers, so the two units must not be made alike.
const ParameterIDRecord NR5G_targetTxPwr{"NR5G_targetTxPwr", "Target Tx Power", "dBm"};
const ParameterIDRecord NR5G_RxOnlyCall{"NR5G_RxOnlyCall", "Rx Only Call"};
// Uses all seven fields because it needs both level 1000 and a label that differs from the key.
// The two-argument parameter form would show the key, and the text form would set level 0. nullptr
// and 10 spell out what the short forms fill in themselves: no formatter and radix 10.
const ParameterIDRecord NR5G_maxCallRecoveryAttempts{
    "NR5G_maxCallRecoveryAttempts", "maxCallRecoveryAttempts", "", 1000, 1, nullptr, 10};
const ParameterIDRecord NR5G_BeamSweep{"NR5G_BeamSweep", "Enable Beam Sweep for Best Beam ID"};
const ParameterIDRecord NR5G_TestReference{"NR5G_TestReference", "TestReference"};
// The key ends in a space, and the identifier marks that place with a trailing underscore. The
// space is part of the text, so trimming it would leave a key that no longer equals the one used
// for matching. It also shows in the label, as a parameter is displayed by its key.
const ParameterIDRecord NR5G_SubFrameSymbolConfig_{"NR5G_SubFrameSymbolConfig ", 1000};
// The maximum and minimum are two separate parameters, and the form they use has no place for a
// unit. Unlike NR5G_targetTxPwr they therefore give a reader of the record no hint of the scale.
const ParameterIDRecord NR5G_TxPwr_Max{"NR5G_TxPwr_Max", 1000};
const ParameterIDRecord NR5G_TxPwr_Min{"NR5G_TxPwr_Min", 1000};
const ParameterIDRecord NR5G_Tx_total_MPR{"NR5G_Tx_total_MPR", "total MPR", "dB"};
// Upper and lower deltas are described apart, so a tolerance need not be the same on both sides.
// No sign convention is recorded here; the code that applies the values has to settle it.
const ParameterIDRecord NR5G_TxPwrSymbolUpperDelta{"NR5G_TxPwrSymbolUpperDelta", 1000};
const ParameterIDRecord NR5G_TxPwrSymbolLowerDelta{"NR5G_TxPwrSymbolLowerDelta", 1000};
// Another key with a trailing space, again mirrored by the underscore at the end of the
// identifier. Editors that strip spaces at line ends do not touch it, since it lies inside the
// quotes.
const ParameterIDRecord NR5G_TxxPwrOffSymbolLimit_{"NR5G_TxxPwrOffSymbolLimit ", 1000};
const ParameterIDRecord NR5G_Measure_Both_Pol{"NR5G_Measure_Both_Pol", "Measure Both Pol"};
const ParameterIDRecord NR5G_Test_Both_Link_Pol{"NR5G_Test_Both_Link_Pol", "Test Both Link Pol"};
// The second record here in the seven-field form, for the same reason as
// NR5G_maxCallRecoveryAttempts: level 1000 together with a label of its own. Dropping the last
// four arguments would still compile but turn it into a level 0 result.
const ParameterIDRecord NR5G_Log_Beam_Refinement_Metrics{
    "NR5G_Log_Beam_Refinement_Metrics", "Log Beam Refinement Metrics", "", 1000, 1, nullptr, 10};
// The label leaves out the "ID" of the key, and no formatter is given, so a value has no name
// lookup attached to it.
const ParameterIDRecord NR5G_Link_Pol_ID{"NR5G_Link_Pol_ID", "Link Pol"};
const ParameterIDRecord NR5G_MaxPwr_across_Link_Pols{"NR5G_MaxPwr_across_Link_Pols",
                                                     "MaxPwr across Link Pols", "dBm"};
const ParameterIDRecord NR5G_Ior{"NR5G_Ior", "Ior", "dBm"};
const ParameterIDRecord NR5G_BWP_Start_PRB_Offset{"NR5G_BWP_Start_PRB_Offset", "BWP Start PRB Offset"};
const ParameterIDRecord NR5G_PtA_ARFCN{"NR5G_PtA_ARFCN", "PtA ARFCN"};
const ParameterIDRecord NR5G_SSB_ARFCN{"NR5G_SSB_ARFCN", "SSB ARFCN"};
// The label says "UL" although the key does not, so the uplink meaning is visible only in the
// display name. NR5G_PtA_ARFCN and NR5G_SSB_ARFCN just above carry no direction in either text.
const ParameterIDRecord NR5G_CenterChannel_ARFCN{"NR5G_CenterChannel_ARFCN", "UL Center Channel ARFCN"};
const ParameterIDRecord NR5G_NS_Value{"NR5G_NS_Value", "NS Value"};
const ParameterIDRecord NR5G_BEAM_POLARIZATION{"NR5G_BEAM_POLARIZATION", "BEAM POLARIZATION"};
const ParameterIDRecord NR5G_Tech_Stop{"NR5G_Tech_Stop", "Tech stop in end call"};
// A separate record from NR5G_SSB_ARFCN, whose key is the start of this one. A comparison limited
// to the shorter length would confuse the single value with the list.
const ParameterIDRecord NR5G_SSB_ARFCN_List{"NR5G_SSB_ARFCN_List", "SSB ARFCN List"};
const ParameterIDRecord NR5G_UL_Desc{"NR5G_UL_Desc", "UL Desc"};
// This record and the two per-antenna ones below are three objects and not an array, so an antenna
// number cannot be used as an index. All three are in Hz.
const ParameterIDRecord NR5G_TX_Freq_Error{"NR5G_TX_Freq_Error", "Tx Frequency Error", "Hz"};
const ParameterIDRecord NR5G_TX_Freq_Error_Ant0{"NR5G_TX_Freq_Error_Ant0", "Tx Frequency Error Ant0", "Hz"};
const ParameterIDRecord NR5G_TX_Freq_Error_Ant1{"NR5G_TX_Freq_Error_Ant1", "Tx Frequency Error Ant1", "Hz"};
// Shares its display name with the ppm record that follows. The two are told apart by key and unit
// only, so output that shows the label without the unit would print two different quantities under
// one heading.
const ParameterIDRecord NR5G_Original_TX_Freq_Error_Hz{"NR5G_Original_TX_Freq_Error_Hz",
                                                       "Original Tx Frequency Error", "Hz"};
// The value needs its own record because a record holds one unit. Converting between the two needs
// the carrier frequency: 1 ppm at 3.5 GHz is 3500 Hz, so neither value can be obtained from the
// other by a fixed factor.
const ParameterIDRecord NR5G_Original_TX_Freq_Error_ppm{"NR5G_Original_TX_Freq_Error_ppm",
                                                        "Original Tx Frequency Error", "ppm"};
const ParameterIDRecord NR5G_DL_Desc{"NR5G_DL_Desc", "DL Desc"};
const ParameterIDRecord NR5G_UplinkBandwidthList{"NR5G_UplinkBandwidthList", "UplinkBandwidthList", "MHz"};
const ParameterIDRecord NR5G_DownlinkBandwidthList{"NR5G_DownlinkBandwidthList", "DownlinkBandwidthList",
                                                   "MHz"};
// Has both a unit and a formatter, unlike the other formatted records in this table. If the text
// from SubcarrierSpacingToName already includes a unit, printing KHz after it would repeat it, so
// check that function before combining the two.
const ParameterIDRecord NR5G_SCS{"NR5G_SCS", "SCS", "KHz", SubcarrierSpacingToName};
// Uplink and downlink waveforms share WaveformTypeToName, so both are shown with the same set of
// names. A waveform that applied to one direction only could not be told apart by the formatter.
const ParameterIDRecord UL_Waveform{"UL Waveform", "UL Waveform", "", WaveformTypeToName};
const ParameterIDRecord DL_Waveform{"DL Waveform", "DL Waveform", "", WaveformTypeToName};
const ParameterIDRecord Frame_Structure_Type{"Frame Structure Type", "Frame Structure Type", "",
                                             FrameStructureTypeToName};
const ParameterIDRecord DUPLEX_MODE{"DUPLEX_MODE", 1000};
// The unit slot holds the word "List_of_channels" for this and the next two channel lists. It
// describes the content and is not a measure, so code that scales or converts by unit has to let
// it through unchanged.
const ParameterIDRecord NR5G_UplinkChannelList{"NR5G_UplinkChannelList", "UplinkChannelList",
                                               "List_of_channels"};
const ParameterIDRecord NR5G_DownlinkChannelList{"NR5G_DownlinkChannelList", "DownlinkChannelList",
                                                 "List_of_channels"};
const ParameterIDRecord NR5G_UplinkCenterChannelList{"NR5G_UplinkCenterChannelList",
                                                     "UplinkCenterChannelList", "List_of_channels"};
const ParameterIDRecord NR5G_DL_StartRB{"NR5G_DL_StartRB", "DL StartRB"};
const ParameterIDRecord NR5G_DL_NumRB{"NR5G_DL_NumRB", "DL NumRB"};
// Downlink and uplink allocation modes use different formatters, DLRBAllocationToName here and
// ULRBAllocationToName further down. The two functions may share a signature, in which case the
// compiler would accept the wrong one and the value would be named from the other direction's set.
const ParameterIDRecord NR5G_DL_RBAllocMode{"NR5G_DL_RBAllocMode", "DL RB Allocation Mode", "",
                                            DLRBAllocationToName};
// In contrast to the allocation modes, modulation uses one formatter, ModulationTypeToName, for
// both directions. Changing a name there changes the downlink and the uplink output together.
const ParameterIDRecord DL_ModulationType{"DL_ModulationType", "DL_ModulationType", "", ModulationTypeToName};
const ParameterIDRecord NR5G_UL_StartRB{"NR5G_UL_StartRB", "UL StartRB"};
const ParameterIDRecord NR5G_UL_NumRB{"NR5G_UL_NumRB", "UL NumRB"};
// Describes the start of a second block of resource blocks, with its size in the record below. The
// first block keeps the plain names without a number, so there is no key ending in Cluster1 to
// look for.
const ParameterIDRecord NR5G_UL_StartRB_Cluster2{"NR5G_UL_StartRB_Cluster2", "UL StartRB (Cluster 2)"};
const ParameterIDRecord NR5G_UL_NumRB_Cluster2{"NR5G_UL_NumRB_Cluster2", "UL NumRB (Cluster 2)"};
const ParameterIDRecord NR5G_UL_RBAllocMode{"NR5G_UL_RBAllocMode", "UL RB Allocation Mode", "",
                                            ULRBAllocationToName};
const ParameterIDRecord UL_ModulationType{"UL_ModulationType", "UL_ModulationType", "", ModulationTypeToName};
const ParameterIDRecord UL_PwrCtrlPtrn{"UL_PwrCtrlPtrn", "UL_PwrCtrlPtrn", "", PowerControlPatternToName};
const ParameterIDRecord NR5G_CallType{"NR5G_CallType", 1000};
const ParameterIDRecord NR5G_CallInfo{"NR5G_CallInfo", 1000};
const ParameterIDRecord NR5G_ALG_NAME{"NR5G_ALG_NAME", 1000};
// The key is written with spaces even after the NR5G prefix, unlike the keys around it. Building
// it from the identifier would give "NR5G_Loop_Back_Mode", which is the catalogue name and not the
// key.
const ParameterIDRecord NR5G_Loop_Back_Mode{"NR5G Loop Back Mode", 1000};
const ParameterIDRecord Call_Mode{"Call_Mode", "Call_Mode", "", CallModeToName};
// The whole key of Call_Mode is the beginning of this one, so only a full comparison separates
// them. They also use different formatters, and passing this value to CallModeToName would look it
// up in the wrong set of names.
const ParameterIDRecord Call_Mode_NSA_or_SA{"Call_Mode NSA or SA", "Call_Mode NSA or SA", "",
                                            StandaloneModeToName};
const ParameterIDRecord Freq_Mode{"Freq_Mode", "Freq_Mode", "", FrequencyModeToName};

}  // namespace AlgorithmIDs

namespace AlgorithmIDs::Catalogue {
namespace {

// Of the 62 records, 13 are at level 1000 and 49 are results at level 0. A name here need not
// resemble the label a user sees: NR5G_LTEBand is displayed as "NR Band". Where a key ends in a
// space, the name here ends in an underscore, as in NR5G_TxxPwrOffSymbolLimit_, because it repeats
// the C++ identifier. To add a record, define it above and put its entry at the matching place.
constexpr Entry kGroup0[] = {
    {"NR5G_LTEBand", {&NR5G_LTEBand, 1}, false},
    {"NR5G_targetTxPwr", {&NR5G_targetTxPwr, 1}, false},
    {"NR5G_RxOnlyCall", {&NR5G_RxOnlyCall, 1}, false},
    {"NR5G_maxCallRecoveryAttempts", {&NR5G_maxCallRecoveryAttempts, 1}, false},
    {"NR5G_BeamSweep", {&NR5G_BeamSweep, 1}, false},
    {"NR5G_TestReference", {&NR5G_TestReference, 1}, false},
    {"NR5G_SubFrameSymbolConfig_", {&NR5G_SubFrameSymbolConfig_, 1}, false},
    {"NR5G_TxPwr_Max", {&NR5G_TxPwr_Max, 1}, false},
    {"NR5G_TxPwr_Min", {&NR5G_TxPwr_Min, 1}, false},
    {"NR5G_Tx_total_MPR", {&NR5G_Tx_total_MPR, 1}, false},
    {"NR5G_TxPwrSymbolUpperDelta", {&NR5G_TxPwrSymbolUpperDelta, 1}, false},
    {"NR5G_TxPwrSymbolLowerDelta", {&NR5G_TxPwrSymbolLowerDelta, 1}, false},
    {"NR5G_TxxPwrOffSymbolLimit_", {&NR5G_TxxPwrOffSymbolLimit_, 1}, false},
    {"NR5G_Measure_Both_Pol", {&NR5G_Measure_Both_Pol, 1}, false},
    {"NR5G_Test_Both_Link_Pol", {&NR5G_Test_Both_Link_Pol, 1}, false},
    {"NR5G_Log_Beam_Refinement_Metrics", {&NR5G_Log_Beam_Refinement_Metrics, 1}, false},
    {"NR5G_Link_Pol_ID", {&NR5G_Link_Pol_ID, 1}, false},
    {"NR5G_MaxPwr_across_Link_Pols", {&NR5G_MaxPwr_across_Link_Pols, 1}, false},
    {"NR5G_Ior", {&NR5G_Ior, 1}, false},
    {"NR5G_BWP_Start_PRB_Offset", {&NR5G_BWP_Start_PRB_Offset, 1}, false},
    {"NR5G_PtA_ARFCN", {&NR5G_PtA_ARFCN, 1}, false},
    {"NR5G_SSB_ARFCN", {&NR5G_SSB_ARFCN, 1}, false},
    {"NR5G_CenterChannel_ARFCN", {&NR5G_CenterChannel_ARFCN, 1}, false},
    {"NR5G_NS_Value", {&NR5G_NS_Value, 1}, false},
    {"NR5G_BEAM_POLARIZATION", {&NR5G_BEAM_POLARIZATION, 1}, false},
    {"NR5G_Tech_Stop", {&NR5G_Tech_Stop, 1}, false},
    {"NR5G_SSB_ARFCN_List", {&NR5G_SSB_ARFCN_List, 1}, false},
    {"NR5G_UL_Desc", {&NR5G_UL_Desc, 1}, false},
    {"NR5G_TX_Freq_Error", {&NR5G_TX_Freq_Error, 1}, false},
    {"NR5G_TX_Freq_Error_Ant0", {&NR5G_TX_Freq_Error_Ant0, 1}, false},
    {"NR5G_TX_Freq_Error_Ant1", {&NR5G_TX_Freq_Error_Ant1, 1}, false},
    {"NR5G_Original_TX_Freq_Error_Hz", {&NR5G_Original_TX_Freq_Error_Hz, 1}, false},
    {"NR5G_Original_TX_Freq_Error_ppm", {&NR5G_Original_TX_Freq_Error_ppm, 1}, false},
    {"NR5G_DL_Desc", {&NR5G_DL_Desc, 1}, false},
    {"NR5G_UplinkBandwidthList", {&NR5G_UplinkBandwidthList, 1}, false},
    {"NR5G_DownlinkBandwidthList", {&NR5G_DownlinkBandwidthList, 1}, false},
    {"NR5G_SCS", {&NR5G_SCS, 1}, false},
    {"UL_Waveform", {&UL_Waveform, 1}, false},
    {"DL_Waveform", {&DL_Waveform, 1}, false},
    {"Frame_Structure_Type", {&Frame_Structure_Type, 1}, false},
    {"DUPLEX_MODE", {&DUPLEX_MODE, 1}, false},
    {"NR5G_UplinkChannelList", {&NR5G_UplinkChannelList, 1}, false},
    {"NR5G_DownlinkChannelList", {&NR5G_DownlinkChannelList, 1}, false},
    {"NR5G_UplinkCenterChannelList", {&NR5G_UplinkCenterChannelList, 1}, false},
    {"NR5G_DL_StartRB", {&NR5G_DL_StartRB, 1}, false},
    {"NR5G_DL_NumRB", {&NR5G_DL_NumRB, 1}, false},
    {"NR5G_DL_RBAllocMode", {&NR5G_DL_RBAllocMode, 1}, false},
    {"DL_ModulationType", {&DL_ModulationType, 1}, false},
    {"NR5G_UL_StartRB", {&NR5G_UL_StartRB, 1}, false},
    {"NR5G_UL_NumRB", {&NR5G_UL_NumRB, 1}, false},
    {"NR5G_UL_StartRB_Cluster2", {&NR5G_UL_StartRB_Cluster2, 1}, false},
    {"NR5G_UL_NumRB_Cluster2", {&NR5G_UL_NumRB_Cluster2, 1}, false},
    {"NR5G_UL_RBAllocMode", {&NR5G_UL_RBAllocMode, 1}, false},
    {"UL_ModulationType", {&UL_ModulationType, 1}, false},
    {"UL_PwrCtrlPtrn", {&UL_PwrCtrlPtrn, 1}, false},
    {"NR5G_CallType", {&NR5G_CallType, 1}, false},
    {"NR5G_CallInfo", {&NR5G_CallInfo, 1}, false},
    {"NR5G_ALG_NAME", {&NR5G_ALG_NAME, 1}, false},
    {"NR5G_Loop_Back_Mode", {&NR5G_Loop_Back_Mode, 1}, false},
    {"Call_Mode", {&Call_Mode, 1}, false},
    {"Call_Mode_NSA_or_SA", {&Call_Mode_NSA_or_SA, 1}, false},
    {"Freq_Mode", {&Freq_Mode, 1}, false},
};

// The group takes its title and the whole entry array, whose length of 62 comes from the array
// type. Splitting the set-up records into several groups would mean splitting kGroup0 and adding
// lines here; the table definition below could stay as it is.
constexpr Group kGroups[] = {
    {"Set-up, call and configuration", kGroup0},
};

}  // namespace

// This is the object meant for use outside the anonymous namespace, and the way from it to a
// record is table, group, entry, pointer. const makes it read-only after start-up, so several
// threads can walk the table and its arrays without a lock.
constinit const Table Setup{"Set-up, call and configuration descriptors", kGroups};

}  // namespace AlgorithmIDs::Catalogue
