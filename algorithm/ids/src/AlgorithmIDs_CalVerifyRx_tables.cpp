// Calibration-verification, receive-measurement and SNR descriptors: the table, in the order the library
// builds it.

#include "AlgorithmIDs_CalVerifyRx.h"

#include "AlgorithmFormatters.h"
#include "AlgorithmIDsCatalogue.h"

namespace AlgorithmIDs {

// Fields: key, display name, unit, level (the scale), flag (the error code),
// formatter, radix. Three forms: {key, 1000} a parameter named by its key (display
// name = key, no unit, flag 1, no formatter, radix 10, level 1000); {key, display
// name[, unit[, formatter]]} a result (level 0, flag 1, radix 10); all seven
// fields where a record has level 1000 and a display name, unit or formatter of
// its own.

// Calibration verification, receive measurement, call and sensitivity (22)
const ParameterIDRecord NR5G_CalVerify_TxPowerList{"NR5G_CalVerify_TxPowerList", 1000};
const ParameterIDRecord NR5G_CalVerify_RxPowerList{"NR5G_CalVerify_RxPowerList", 1000};
const ParameterIDRecord NR5G_CalVerify_RxSweepDirections{"NR5G_CalVerify_RxSweepDirections", 1000};
// With two texts the record takes the result form, so its level is 0 although the neighbouring
// sweep settings have 1000.
const ParameterIDRecord NR5G_CalVerify_OverrideLNAGainState{"NR5G_CalVerify_OverrideLNAGainState",
                                                            "Rx Override LNA Gain State"};
const ParameterIDRecord NR5G_CalVerify_SweepType{"NR5G_CalVerify_SweepType", 1000};
// The formatter is the fourth argument, so the unit position has to be filled to reach it.
// RxMeasTypeToName turns 1 into "WBEE" and 2 into "FFTEE"; other values become "UNKNOWN".
const ParameterIDRecord NR5G_CalVerify_RxMeasType{"NR5G_CalVerify_RxMeasType", "Rx Meas Type", "",
                                                  RxMeasTypeToName};
// The unit stands both in the display name and in the unit field, so a change of unit has to be
// made in both.
const ParameterIDRecord NR5G_measDelay{"NR5G_measDelay", "Meas Delay (ms)", "ms"};
const ParameterIDRecord NR5G_Gain{"NR5G_Gain", "Gain"};
const ParameterIDRecord NR5G_txErrorLimit{"NR5G_txErrorLimit", 1000};
const ParameterIDRecord NR5G_rxErrorLimit{"NR5G_rxErrorLimit", 1000};
const ParameterIDRecord NR5G_rxRangeStart{"NR5G_rxRangeStart", 1000};
const ParameterIDRecord NR5G_rxRangeStop{"NR5G_rxRangeStop", 1000};
// The limits with suffix 1 and 2 are parameters with keys of their own beside NR5G_rxErrorLimit,
// not elements of an array.
const ParameterIDRecord NR5G_rxErrorLimit1{"NR5G_rxErrorLimit1", 1000};
const ParameterIDRecord NR5G_rxErrorLimit2{"NR5G_rxErrorLimit2", 1000};
// Key and display name use different words: what is displayed as "Call_Up" has the key
// "Start_Call", and "Call_Down" below has "End_Call".
const ParameterIDRecord Start_Call{"Start_Call", "Call_Up"};
const ParameterIDRecord End_Call{"End_Call", "Call_Down"};
// The key has spaces and the display name underscores, so the two texts are not interchangeable in
// a lookup.
const ParameterIDRecord Universal_Beam_Lock_Status{"Universal Beam Lock Status",
                                                   "Universal_Beam_Lock_Status"};
// Key and display name are the same text; it is repeated because the unit can only follow a
// display name.
const ParameterIDRecord IF_Used_By_UE{"IF_Used_By_UE", "IF_Used_By_UE", "GHz"};
const ParameterIDRecord NR5G_EstimatedSensivitivity_RxErrorLimit{"NR5G_EstimatedSensivitivity_RxErrorLimit",
                                                                 1000};
// Although it names a switch, this record and the two after it use the result form, with level 0
// and a display name instead of level 1000.
const ParameterIDRecord NR5G_EstimatedSensitivity_EnableTx{"NR5G_EstimatedSensitivity_EnableTx", "Tx Enable"};
const ParameterIDRecord NR5G_EstimatedSensitivity_FetchIQSamplesFlag{
    "NR5G_EstimatedSensitivity_FetchIQSamplesFlag", "Fetch IQ Samples Flag"};
const ParameterIDRecord NR5G_EstimatedSensitivity_CaptureType{"NR5G_EstimatedSensitivity_CaptureType",
                                                              "Capture Type"};

// SNR per receive chain (0 to 3) (32)
const ParameterIDRecord NR5G_FTL_SNR_SSB_Avg_Rx0[4] = {
    {"NR5G_FTL_SNR_SSB_Avg_Rx0", "SSB SNR Rx0 Avg", "dB"},  // [0]
    {"NR5G_FTL_SNR_SSB_Avg_Rx1", "SSB SNR Rx1 Avg", "dB"},  // [1]
    {"NR5G_FTL_SNR_SSB_Avg_Rx2", "SSB SNR Rx2 Avg", "dB"},  // [2]
    {"NR5G_FTL_SNR_SSB_Avg_Rx3", "SSB SNR Rx3 Avg", "dB"},  // [3]
};
// The array is named after its first element, but the index is the receive chain: [2] holds the
// record for Rx2. The order of the rows is therefore part of the meaning and must not change.
const ParameterIDRecord NR5G_FTL_SNR_SSB_Range_Rx0[4] = {
    {"NR5G_FTL_SNR_SSB_Range_Rx0", "SSB SNR Rx0 Range", "dB"},  // [0]
    {"NR5G_FTL_SNR_SSB_Range_Rx1", "SSB SNR Rx1 Range", "dB"},  // [1]
    {"NR5G_FTL_SNR_SSB_Range_Rx2", "SSB SNR Rx2 Range", "dB"},  // [2]
    {"NR5G_FTL_SNR_SSB_Range_Rx3", "SSB SNR Rx3 Range", "dB"},  // [3]
};
const ParameterIDRecord NR5G_FTL_SNR_TRS_Avg_Rx0[4] = {
    {"NR5G_FTL_SNR_TRS_Avg_Rx0", "TRS SNR Rx0 Avg", "dB"},  // [0]
    {"NR5G_FTL_SNR_TRS_Avg_Rx1", "TRS SNR Rx1 Avg", "dB"},  // [1]
    {"NR5G_FTL_SNR_TRS_Avg_Rx2", "TRS SNR Rx2 Avg", "dB"},  // [2]
    {"NR5G_FTL_SNR_TRS_Avg_Rx3", "TRS SNR Rx3 Avg", "dB"},  // [3]
};
// Average and range are separate arrays with the same indexing, so one chain number selects the
// matching record in each.
const ParameterIDRecord NR5G_FTL_SNR_TRS_Range_Rx0[4] = {
    {"NR5G_FTL_SNR_TRS_Range_Rx0", "TRS SNR Rx0 Range", "dB"},  // [0]
    {"NR5G_FTL_SNR_TRS_Range_Rx1", "TRS SNR Rx1 Range", "dB"},  // [1]
    {"NR5G_FTL_SNR_TRS_Range_Rx2", "TRS SNR Rx2 Range", "dB"},  // [2]
    {"NR5G_FTL_SNR_TRS_Range_Rx3", "TRS SNR Rx3 Range", "dB"},  // [3]
};
// The _Total suffix is part of the key, so these records do not share keys with
// NR5G_FTL_SNR_SSB_Avg_Rx0.
const ParameterIDRecord NR5G_FTL_SNR_SSB_Avg_Rx0_Total[4] = {
    {"NR5G_FTL_SNR_SSB_Avg_Rx0_Total", "SSB SNR Rx0 Avg Total", "dB"},  // [0]
    {"NR5G_FTL_SNR_SSB_Avg_Rx1_Total", "SSB SNR Rx1 Avg Total", "dB"},  // [1]
    {"NR5G_FTL_SNR_SSB_Avg_Rx2_Total", "SSB SNR Rx2 Avg Total", "dB"},  // [2]
    {"NR5G_FTL_SNR_SSB_Avg_Rx3_Total", "SSB SNR Rx3 Avg Total", "dB"},  // [3]
};
const ParameterIDRecord NR5G_FTL_SNR_TRS_Avg_Rx0_Total[4] = {
    {"NR5G_FTL_SNR_TRS_Avg_Rx0_Total", "TRS SNR Rx0 Avg Total", "dB"},  // [0]
    {"NR5G_FTL_SNR_TRS_Avg_Rx1_Total", "TRS SNR Rx1 Avg Total", "dB"},  // [1]
    {"NR5G_FTL_SNR_TRS_Avg_Rx2_Total", "TRS SNR Rx2 Avg Total", "dB"},  // [2]
    {"NR5G_FTL_SNR_TRS_Avg_Rx3_Total", "TRS SNR Rx3 Avg Total", "dB"},  // [3]
};
// Repeats the four keys of NR5G_FTL_SNR_SSB_Avg_Rx0_Total under display names wrapped in
// underscores. A lookup by key cannot separate the two arrays; the array name or display name is
// needed.
const ParameterIDRecord NR5G_FTL_SNR_SSB_Avg_Rx0_Total_2[4] = {
    {"NR5G_FTL_SNR_SSB_Avg_Rx0_Total", "_SSB SNR Rx0 Avg Total_", "dB"},  // [0]
    {"NR5G_FTL_SNR_SSB_Avg_Rx1_Total", "_SSB SNR Rx1 Avg Total_", "dB"},  // [1]
    {"NR5G_FTL_SNR_SSB_Avg_Rx2_Total", "_SSB SNR Rx2 Avg Total_", "dB"},  // [2]
    {"NR5G_FTL_SNR_SSB_Avg_Rx3_Total", "_SSB SNR Rx3 Avg Total_", "dB"},  // [3]
};
// Stands to NR5G_FTL_SNR_TRS_Avg_Rx0_Total as the SSB array above stands to its own: same keys and
// units, wrapped display names.
const ParameterIDRecord NR5G_FTL_SNR_TRS_Avg_Rx0_Total_2[4] = {
    {"NR5G_FTL_SNR_TRS_Avg_Rx0_Total", "_TRS SNR Rx0 Avg Total_", "dB"},  // [0]
    {"NR5G_FTL_SNR_TRS_Avg_Rx1_Total", "_TRS SNR Rx1 Avg Total_", "dB"},  // [1]
    {"NR5G_FTL_SNR_TRS_Avg_Rx2_Total", "_TRS SNR Rx2 Avg Total_", "dB"},  // [2]
    {"NR5G_FTL_SNR_TRS_Avg_Rx3_Total", "_TRS SNR Rx3 Avg Total_", "dB"},  // [3]
};

}  // namespace AlgorithmIDs

namespace AlgorithmIDs::Catalogue {
namespace {

// Single records: each is wrapped by hand as an address with count 1, because a lone object does
// not convert to a view, and the last field is false. The rows keep the order of the definitions.
constexpr Entry kGroup0[] = {
    {"NR5G_CalVerify_TxPowerList", {&NR5G_CalVerify_TxPowerList, 1}, false},
    {"NR5G_CalVerify_RxPowerList", {&NR5G_CalVerify_RxPowerList, 1}, false},
    {"NR5G_CalVerify_RxSweepDirections", {&NR5G_CalVerify_RxSweepDirections, 1}, false},
    {"NR5G_CalVerify_OverrideLNAGainState", {&NR5G_CalVerify_OverrideLNAGainState, 1}, false},
    {"NR5G_CalVerify_SweepType", {&NR5G_CalVerify_SweepType, 1}, false},
    {"NR5G_CalVerify_RxMeasType", {&NR5G_CalVerify_RxMeasType, 1}, false},
    {"NR5G_measDelay", {&NR5G_measDelay, 1}, false},
    {"NR5G_Gain", {&NR5G_Gain, 1}, false},
    {"NR5G_txErrorLimit", {&NR5G_txErrorLimit, 1}, false},
    {"NR5G_rxErrorLimit", {&NR5G_rxErrorLimit, 1}, false},
    {"NR5G_rxRangeStart", {&NR5G_rxRangeStart, 1}, false},
    {"NR5G_rxRangeStop", {&NR5G_rxRangeStop, 1}, false},
    {"NR5G_rxErrorLimit1", {&NR5G_rxErrorLimit1, 1}, false},
    {"NR5G_rxErrorLimit2", {&NR5G_rxErrorLimit2, 1}, false},
    {"Start_Call", {&Start_Call, 1}, false},
    {"End_Call", {&End_Call, 1}, false},
    {"Universal_Beam_Lock_Status", {&Universal_Beam_Lock_Status, 1}, false},
    {"IF_Used_By_UE", {&IF_Used_By_UE, 1}, false},
    {"NR5G_EstimatedSensivitivity_RxErrorLimit", {&NR5G_EstimatedSensivitivity_RxErrorLimit, 1}, false},
    {"NR5G_EstimatedSensitivity_EnableTx", {&NR5G_EstimatedSensitivity_EnableTx, 1}, false},
    {"NR5G_EstimatedSensitivity_FetchIQSamplesFlag",
     {&NR5G_EstimatedSensitivity_FetchIQSamplesFlag, 1},
     false},
    {"NR5G_EstimatedSensitivity_CaptureType", {&NR5G_EstimatedSensitivity_CaptureType, 1}, false},
};

// The arrays are passed by name, so each view takes its length of 4 from the array type, and the
// last field is true. The 8 rows cover the 32 records counted in the heading above. The name in a
// row is that of the array: the key for Rx3 appears only in the record at [3], not in this list.
constexpr Entry kGroup1[] = {
    {"NR5G_FTL_SNR_SSB_Avg_Rx0", NR5G_FTL_SNR_SSB_Avg_Rx0, true},
    {"NR5G_FTL_SNR_SSB_Range_Rx0", NR5G_FTL_SNR_SSB_Range_Rx0, true},
    {"NR5G_FTL_SNR_TRS_Avg_Rx0", NR5G_FTL_SNR_TRS_Avg_Rx0, true},
    {"NR5G_FTL_SNR_TRS_Range_Rx0", NR5G_FTL_SNR_TRS_Range_Rx0, true},
    {"NR5G_FTL_SNR_SSB_Avg_Rx0_Total", NR5G_FTL_SNR_SSB_Avg_Rx0_Total, true},
    {"NR5G_FTL_SNR_TRS_Avg_Rx0_Total", NR5G_FTL_SNR_TRS_Avg_Rx0_Total, true},
    {"NR5G_FTL_SNR_SSB_Avg_Rx0_Total_2", NR5G_FTL_SNR_SSB_Avg_Rx0_Total_2, true},
    {"NR5G_FTL_SNR_TRS_Avg_Rx0_Total_2", NR5G_FTL_SNR_TRS_Avg_Rx0_Total_2, true},
};

// Single records and arrays are kept in separate groups, so the last field of the rows is the same
// throughout each group.
constexpr Group kGroups[] = {
    {"Calibration verification, receive measurement, call and sensitivity", kGroup0},
    {"SNR per receive chain (0 to 3)", kGroup1},
};

}  // namespace

// AlgorithmIDsCatalogue.cpp takes the address of this object for its fifth entry, so the object
// needs external linkage, which a const at namespace scope has only through an extern declaration.
// constinit ensures it is filled in before any dynamic initialiser could read it through Tables().
constinit const Table CalVerifyRx{"Calibration-verification, receive-measurement and SNR descriptors",
                                  kGroups};

}  // namespace AlgorithmIDs::Catalogue
