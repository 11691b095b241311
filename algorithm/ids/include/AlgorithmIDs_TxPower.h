#pragma once
// Transmit power result descriptors of the handset's uplink: the measured power,
// its per-antenna values, the MP1 and MP2 powers and their total, the minimum
// and maximum, the aggregated power, the automatic-gain-control power, the total
// back-off and the transmit errors.
//
// Every record has level 0, flag 1, no formatter and radix 10.
//
// Read by the reports: NR5G_TxPowerdBm ("Tx Power", "dBm"; display name and unit
// in the uplink-power report, its display name as the power item beside the
// OBW, ACLR, modulation and emission-mask results); NR5G_TxPowerdBm_Min and
// NR5G_TxPowerdBm_Max (display name and unit, uplink-power report); NR5G_TxError
// (display name, uplink-power report). Every other record is vocabulary that no
// code reads.
//
// Two records carry the key "NR5G_TxPowerdBm": NR5G_TxPowerdBm ("Tx Power"),
// which the reports use, and NR5G_TxPowerdBm_2 ("_Tx_Power_"), which nothing
// reads. NR5G_TxAGC_Ant0 is the array of the two per-antenna AGC records, indexed
// by antenna; its element 0 shares the display name "Tx AGC" with NR5G_TxAGC.
// "NR5G_TxPowerAggreagateddBm" is spelled so.
//
// Names and lifetime: AlgorithmIDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs {

// Transmit power results (16)
extern const ParameterIDRecord NR5G_TxPowerdBm;
extern const ParameterIDRecord NR5G_TxPowerAnt0dBm;
extern const ParameterIDRecord NR5G_TxPowerAnt1dBm;
extern const ParameterIDRecord NR5G_TxPowerdBm_2;
extern const ParameterIDRecord NR5G_TxPowerdBm_Min;
extern const ParameterIDRecord NR5G_TxPowerdBm_Max;
extern const ParameterIDRecord NR5G_TxPowerMP1dBm;
extern const ParameterIDRecord NR5G_TxPowerMP2dBm;
extern const ParameterIDRecord NR5G_TxPowerTotaldBm;
extern const ParameterIDRecord NR5G_TxPowerAggreagateddBm;
extern const ParameterIDRecord NR5G_TxAGC;
extern const ParameterIDRecord NR5G_TxAGC_Ant0[2];
extern const ParameterIDRecord NR5G_TotalBackoff;
extern const ParameterIDRecord NR5G_TxError;
extern const ParameterIDRecord NR5G_Tx1Error;

}  // namespace AlgorithmIDs
