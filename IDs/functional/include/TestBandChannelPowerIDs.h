#pragma once
// Test, band, channel and power identifiers: the test being run and its node in
// the test tree, the band and channel of each radio technology and of the GSM
// co-existence carrier, WCDMA inner-loop power control, the selected receive
// chains, cell, target and transmit power and integrity of each technology, and
// the identity of test tree, unit under test and tester.
//
// Read at run time: the report-header writers of the algorithm library take
// Band.displayName ("Band") as the name of the band item. The other rows are
// vocabulary. Band rows print their values with FormatBandValue.
//
// Names and lifetime: FunctionalIDs.h.

#include "IDRecords.h"

namespace FunctionalIDs {

// Active test (2)
extern const ParameterIDRecord ActiveTestID;
extern const ParameterIDRecord ActiveTestID_TreeNodeName;

// Band and channel of each radio technology (18)
extern const ParameterIDRecord Band;
extern const ParameterIDRecord Band2;
extern const ParameterIDRecord Channel;
extern const ParameterIDRecord CDMA_Band;
extern const ParameterIDRecord CDMA_Channel;
extern const ParameterIDRecord HDR_Band;
extern const ParameterIDRecord HDR_Channel;
extern const ParameterIDRecord LTE_Band;
extern const ParameterIDRecord LTE_Channel;
extern const ParameterIDRecord Enable_CATM1;
extern const ParameterIDRecord NR5G_Band;
extern const ParameterIDRecord NR5G_Channel;
extern const ParameterIDRecord GSM_Band;
extern const ParameterIDRecord GSM_Channel;
extern const ParameterIDRecord WCDMA_Band;
extern const ParameterIDRecord WCDMA_Channel;
extern const ParameterIDRecord TDSCDMA_Band;
extern const ParameterIDRecord TDSCDMA_Channel;

// WCDMA inner-loop power control (4)
extern const ParameterIDRecord WCDMA_ILPC_exc_count;
extern const ParameterIDRecord WCDMA_ILPC_SubStep;
extern const ParameterIDRecord WCDMA_ILPC_exc_count_C1;
extern const ParameterIDRecord WCDMA_ILPC_SubStep_C1;

// Receive chain selection (1)
extern const ParameterIDRecord Rx_Selected_Chain;

// GSM co-existence carrier (4)
extern const ParameterIDRecord Co_ex_GSM_Band;
extern const ParameterIDRecord Co_ex_GSM_Channel;
extern const ParameterIDRecord Co_ex_GSM_Cell_Pwr;
extern const ParameterIDRecord Co_ex_GSM_Tx_Pwr;

// Cell power of each technology (7)
extern const ParameterIDRecord CDMA_Cell_Pwr;
extern const ParameterIDRecord HDR_Cell_Pwr;
extern const ParameterIDRecord LTE_Cell_Pwr;
extern const ParameterIDRecord NR5G_Cell_Pwr;
extern const ParameterIDRecord GSM_Cell_Pwr;
extern const ParameterIDRecord WCDMA_Cell_Pwr;
extern const ParameterIDRecord TDSCDMA_Cell_Pwr;

// Target power of each technology (7)
extern const ParameterIDRecord CDMA_Target_Pwr;
extern const ParameterIDRecord HDR_Target_Pwr;
extern const ParameterIDRecord LTE_Target_Pwr;
extern const ParameterIDRecord NR5G_Target_Pwr;
extern const ParameterIDRecord GSM_Target_Pwr;
extern const ParameterIDRecord WCDMA_Target_Pwr;
extern const ParameterIDRecord TDSCDMA_Target_Pwr;

// Transmit power of each technology (9)
extern const ParameterIDRecord CDMA_Tx_Pwr;
extern const ParameterIDRecord HDR_Tx_Pwr;
extern const ParameterIDRecord LTE_Tx_Pwr;
extern const ParameterIDRecord NR5G_Tx_Pwr;
extern const ParameterIDRecord LTE_Tx_Pwr_min_;
extern const ParameterIDRecord LTE_Tx_Pwr_max_;
extern const ParameterIDRecord GSM_Tx_Pwr;
extern const ParameterIDRecord WCDMA_Tx_Pwr;
extern const ParameterIDRecord TDSCDMA_Tx_Pwr;

// Integrity of each technology (7)
extern const ParameterIDRecord CDMA_Integrity;
extern const ParameterIDRecord HDR_Integrity;
extern const ParameterIDRecord LTE_Integrity;
extern const ParameterIDRecord NR5G_Integrity;
extern const ParameterIDRecord GSM_Integrity;
extern const ParameterIDRecord WCDMA_Integrity;
extern const ParameterIDRecord TDSCDMA_Integrity;

// Test tree, unit under test and tester (11)
extern const ParameterIDRecord TestTreeID;
extern const ParameterIDRecord TestTreeVersion;
extern const ParameterIDRecord UUTType;
extern const ParameterIDRecord UUTID;
extern const ParameterIDRecord Crash_Dump_path;
extern const ParameterIDRecord BasebandID;
extern const ParameterIDRecord UUT_SW_Build_Version;
extern const ParameterIDRecord UUT_Device_serial_Number;
extern const ParameterIDRecord TesterName;
extern const ParameterIDRecord TesterType;
extern const ParameterIDRecord TesterNumber;

}  // namespace FunctionalIDs
