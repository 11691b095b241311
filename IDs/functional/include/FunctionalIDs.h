#pragma once
// The functional identifiers: the parameter, limit and result records, the
// station and test-run keys and the test-case records that the handset device
// plug-in, the utility library and the algorithm library each carry (the
// instrument plug-ins do not). Include this header for all of them, or the one
// header of the group you need.
//
// Where the constants live:
//   FunctionalIDs               ParameterIDRecord constants, the four plain texts
//                               among them (IsFBRxSupported, IsFBRxVSWRSupported,
//                               UDASAppPathAndName, UDASAppStartTOSec) and the
//                               converter-rate array ConverterRates
//   FunctionalIDs::StationKeys  station and test-run keys (texts)
//   FunctionalIDs::TestCases    TestIDRecord constants
//   FunctionalIDs::Catalogue    the same tables as data, for walking them
//
// Names in code. A constant is named after its key (a test case after its
// name): every run of characters other than ASCII letters, digits and '_'
// becomes one '_', and nothing else changes, case included:
//   "LTE Tx Pwr(min)" -> LTE_Tx_Pwr_min_      "Send KeyPress " -> Send_KeyPress_
//   "Co-ex GSM Band"  -> Co_ex_GSM_Band       "Segment Duration" -> Segment_Duration
//   "Primary/PCC Get_Rx_Measurements" -> Primary_PCC_Get_Rx_Measurements
//   "C:\Windows\SysNative\drivers\vnusbser.sys" -> C_Windows_SysNative_drivers_vnusbser_sys
// When an earlier constant of the same namespace already has the name, the
// later one gets the suffix _2 (a third would get _3), in declaration order:
//   PowerSupplyToggleDelay_2, PowerSupplyPowerUpDelay_2   phone-control rows ("ms")
//   RXChain_2                  the second "RXChain" (second-generation chain types)
//   Fading_Scenario_2          the result row "Fading Scenario"
//   PassFailStatus_2, VerifyFWVersionResult_2   the second rows of those keys
//   AptCharTblV3Present_2      the second, identical "AptCharTblV3Present"
//   StationKeys::HWID_2        the second "HWID"
// Test cases have a namespace of their own because four of their names are also
// parameter keys ("CheckSum", "FTMCtoN", "MeasureCurrent", "NV_Compensation").
// Code never derives a key from a name: keys are exact texts (case, blanks and
// punctuation belong to them), and records are looked up by their text only.
//
// Lifetime. Each library that compiles these units holds its own hidden copy.
// The texts are constant-initialised, so any code may read them at any time.
// The records hold std::string and are built while the library loads, from
// literals only, one after the other in declaration order within each group's
// unit, and destroyed in reverse order when it unloads. Read a record once
// loading is over (any function called after load may, from any thread); a
// load-time initialiser of another unit must not copy one, since the order of
// initialisation between units is not defined.

#include "AnalyserLinkTemperatureVoltageIDs.h"
#include "AngleCommandSupplyUploadIDs.h"
#include "CharacterizationLoadTunerIDs.h"
#include "CurrentKeyPressDownloadIDs.h"
#include "FadingRxNvCalLossIDs.h"
#include "PhoneControlIDs.h"
#include "RFPathConverterSegmentIDs.h"
#include "ResultStatusVersionIDs.h"
#include "StationKeys.h"
#include "TestBandChannelPowerIDs.h"
#include "TestCaseIDs.h"
