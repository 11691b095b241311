#pragma once
// RF path, converter-rate and segment parameter identifiers: device, signal
// path, antenna path and number, PLL, NB and lane identifiers of the paths Rx0,
// Rx1, Tx, Tx1, Rx2 and Rx3 (declared in that order); the ADC, DAC and ETDAC
// rates of the primary and six secondary carriers, as one array; and three
// items of a sequence segment.
//
// Read at run time: the report-header writers take the display names of
// SegmentID, Device and Segment_Duration ("SegmentID", "Device", "Segment
// Duration") as item names.
//
// Names and lifetime: FunctionalIDs.h.

#include "IDRecords.h"

namespace FunctionalIDs {

// Receive path 0 (7)
extern const ParameterIDRecord Device_Rx0;
extern const ParameterIDRecord SigPath_Rx0;
extern const ParameterIDRecord AntPath_Rx0;
extern const ParameterIDRecord AntNum_Rx0;
extern const ParameterIDRecord PLLID_Rx0;
extern const ParameterIDRecord NBID_Rx0;
extern const ParameterIDRecord LaneID_Rx0;

// Receive path 1 (7)
extern const ParameterIDRecord Device_Rx1;
extern const ParameterIDRecord SigPath_Rx1;
extern const ParameterIDRecord AntPath_Rx1;
extern const ParameterIDRecord AntNum_Rx1;
extern const ParameterIDRecord PLLID_Rx1;
extern const ParameterIDRecord NBID_Rx1;
extern const ParameterIDRecord LaneID_Rx1;

// Transmit path (7)
extern const ParameterIDRecord Device_Tx;
extern const ParameterIDRecord SigPath_Tx;
extern const ParameterIDRecord AntPath_Tx;
extern const ParameterIDRecord AntNum_Tx;
extern const ParameterIDRecord PLLID_Tx;
extern const ParameterIDRecord NBID_Tx;
extern const ParameterIDRecord LaneID_Tx;

// Transmit path 1 (7)
extern const ParameterIDRecord Device_Tx1;
extern const ParameterIDRecord SigPath_Tx1;
extern const ParameterIDRecord AntPath_Tx1;
extern const ParameterIDRecord AntNum_Tx1;
extern const ParameterIDRecord PLLID_Tx1;
extern const ParameterIDRecord NBID_Tx1;
extern const ParameterIDRecord LaneID_Tx1;

// Receive path 2 (7)
extern const ParameterIDRecord Device_Rx2;
extern const ParameterIDRecord SigPath_Rx2;
extern const ParameterIDRecord AntPath_Rx2;
extern const ParameterIDRecord AntNum_Rx2;
extern const ParameterIDRecord PLLID_Rx2;
extern const ParameterIDRecord NBID_Rx2;
extern const ParameterIDRecord LaneID_Rx2;

// Receive path 3 (7)
extern const ParameterIDRecord Device_Rx3;
extern const ParameterIDRecord SigPath_Rx3;
extern const ParameterIDRecord AntPath_Rx3;
extern const ParameterIDRecord AntNum_Rx3;
extern const ParameterIDRecord PLLID_Rx3;
extern const ParameterIDRecord NBID_Rx3;
extern const ParameterIDRecord LaneID_Rx3;

// Converter rates (21)
// One array, built in one step, in this order; each element is also named.
extern const ParameterIDRecord ConverterRates[21];
inline constexpr const ParameterIDRecord& Pcc_Adc_Rate = ConverterRates[0];
inline constexpr const ParameterIDRecord& Scc1_Adc_Rate = ConverterRates[1];
inline constexpr const ParameterIDRecord& Scc2_Adc_Rate = ConverterRates[2];
inline constexpr const ParameterIDRecord& Scc3_Adc_Rate = ConverterRates[3];
inline constexpr const ParameterIDRecord& Scc4_Adc_Rate = ConverterRates[4];
inline constexpr const ParameterIDRecord& Scc5_Adc_Rate = ConverterRates[5];
inline constexpr const ParameterIDRecord& Scc6_Adc_Rate = ConverterRates[6];
inline constexpr const ParameterIDRecord& Pcc_DAC_Rate = ConverterRates[7];
inline constexpr const ParameterIDRecord& Scc1_DAC_Rate = ConverterRates[8];
inline constexpr const ParameterIDRecord& Scc2_DAC_Rate = ConverterRates[9];
inline constexpr const ParameterIDRecord& Scc3_DAC_Rate = ConverterRates[10];
inline constexpr const ParameterIDRecord& Scc4_DAC_Rate = ConverterRates[11];
inline constexpr const ParameterIDRecord& Scc5_DAC_Rate = ConverterRates[12];
inline constexpr const ParameterIDRecord& Scc6_DAC_Rate = ConverterRates[13];
inline constexpr const ParameterIDRecord& Pcc_ETDAC_Rate = ConverterRates[14];
inline constexpr const ParameterIDRecord& Scc1_ETDAC_Rate = ConverterRates[15];
inline constexpr const ParameterIDRecord& Scc2_ETDAC_Rate = ConverterRates[16];
inline constexpr const ParameterIDRecord& Scc3_ETDAC_Rate = ConverterRates[17];
inline constexpr const ParameterIDRecord& Scc4_ETDAC_Rate = ConverterRates[18];
inline constexpr const ParameterIDRecord& Scc5_ETDAC_Rate = ConverterRates[19];
inline constexpr const ParameterIDRecord& Scc6_ETDAC_Rate = ConverterRates[20];

// Segment items (3)
extern const ParameterIDRecord SegmentID;
extern const ParameterIDRecord Device;
extern const ParameterIDRecord Segment_Duration;

}  // namespace FunctionalIDs
