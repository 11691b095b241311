// Transmit power result descriptors: the table, in the order the library builds it.

#include "AlgorithmIDs_TxPower.h"

#include "AlgorithmFormatters.h"
#include "AlgorithmIDsCatalogue.h"

namespace AlgorithmIDs {

// Fields: key, display name, unit, level (the scale), flag (the error code),
// formatter, radix. Three forms: {key, 1000} a parameter named by its key (display
// name = key, no unit, flag 1, no formatter, radix 10, level 1000); {key, display
// name[, unit[, formatter]]} a result (level 0, flag 1, radix 10); all seven
// fields where a record has level 1000 and a display name, unit or formatter of
// its own.

// Transmit power results (16)
const ParameterIDRecord NR5G_TxPowerdBm{"NR5G_TxPowerdBm", "Tx Power", "dBm"};
const ParameterIDRecord NR5G_TxPowerAnt0dBm{"NR5G_TxPowerAnt0dBm", "Tx Power Ant0", "dBm"};
const ParameterIDRecord NR5G_TxPowerAnt1dBm{"NR5G_TxPowerAnt1dBm", "Tx Power Ant1", "dBm"};
const ParameterIDRecord NR5G_TxPowerdBm_2{"NR5G_TxPowerdBm", "_Tx_Power_", "dBm"};
const ParameterIDRecord NR5G_TxPowerdBm_Min{"NR5G_TxPowerdBm_Min", "Min Tx Power", "dBm"};
const ParameterIDRecord NR5G_TxPowerdBm_Max{"NR5G_TxPowerdBm_Max", "Max Tx Power", "dBm"};
const ParameterIDRecord NR5G_TxPowerMP1dBm{"NR5G_TxPowerMP1dBm", "TxPwr_MP1", "dBm"};
const ParameterIDRecord NR5G_TxPowerMP2dBm{"NR5G_TxPowerMP2dBm", "TxPwr_MP2", "dBm"};
const ParameterIDRecord NR5G_TxPowerTotaldBm{"NR5G_TxPowerTotaldBm", "TxPwr_Total", "dBm"};
const ParameterIDRecord NR5G_TxPowerAggreagateddBm{"NR5G_TxPowerAggreagateddBm", "Aggregated Tx Power",
                                                   "dBm"};
const ParameterIDRecord NR5G_TxAGC{"NR5G_TxAGC", "Tx AGC", "dBm"};
const ParameterIDRecord NR5G_TxAGC_Ant0[2] = {
    {"NR5G_TxAGC_Ant0", "Tx AGC", "dBm"},   // [0]
    {"NR5G_TxAGC_Ant1", "Tx AGC1", "dBm"},  // [1]
};
const ParameterIDRecord NR5G_TotalBackoff{"NR5G_TotalBackoff", "Total Backoff", "dB"};
const ParameterIDRecord NR5G_TxError{"NR5G_TxError", "Tx Error", "dB"};
const ParameterIDRecord NR5G_Tx1Error{"NR5G_Tx1Error", "Tx1 Error", "dB"};

}  // namespace AlgorithmIDs

namespace AlgorithmIDs::Catalogue {
namespace {

constexpr Entry kGroup0[] = {
    {"NR5G_TxPowerdBm", {&NR5G_TxPowerdBm, 1}, false},
    {"NR5G_TxPowerAnt0dBm", {&NR5G_TxPowerAnt0dBm, 1}, false},
    {"NR5G_TxPowerAnt1dBm", {&NR5G_TxPowerAnt1dBm, 1}, false},
    {"NR5G_TxPowerdBm_2", {&NR5G_TxPowerdBm_2, 1}, false},
    {"NR5G_TxPowerdBm_Min", {&NR5G_TxPowerdBm_Min, 1}, false},
    {"NR5G_TxPowerdBm_Max", {&NR5G_TxPowerdBm_Max, 1}, false},
    {"NR5G_TxPowerMP1dBm", {&NR5G_TxPowerMP1dBm, 1}, false},
    {"NR5G_TxPowerMP2dBm", {&NR5G_TxPowerMP2dBm, 1}, false},
    {"NR5G_TxPowerTotaldBm", {&NR5G_TxPowerTotaldBm, 1}, false},
    {"NR5G_TxPowerAggreagateddBm", {&NR5G_TxPowerAggreagateddBm, 1}, false},
    {"NR5G_TxAGC", {&NR5G_TxAGC, 1}, false},
    {"NR5G_TxAGC_Ant0", NR5G_TxAGC_Ant0, true},
    {"NR5G_TotalBackoff", {&NR5G_TotalBackoff, 1}, false},
    {"NR5G_TxError", {&NR5G_TxError, 1}, false},
    {"NR5G_Tx1Error", {&NR5G_Tx1Error, 1}, false},
};

constexpr Group kGroups[] = {
    {"Transmit power results", kGroup0},
};

}  // namespace

constinit const Table TxPower{"Transmit power result descriptors", kGroups};

}  // namespace AlgorithmIDs::Catalogue
