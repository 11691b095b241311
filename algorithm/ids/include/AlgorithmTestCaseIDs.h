#pragma once
// Test-case identifiers of the algorithm library: the name, display name and
// test number of each NR5G handset test and each base-station ("GNB_") test.
// A TestIDRecord's extra (the reserved field) is 0 in every record.
//
// Read by the reports (display name and test number): NR5G_TxMod, NR5G_TxOBW,
// NR5G_TxACLR and NR5G_TxSEM, the tests the modulation, OBW, ACLR and
// emission-mask reports open (the equipment header looks the given number up
// among those four, in the order TxMod, TxOBW, TxSEM, TxACLR). Every other
// record is vocabulary: the maximum-power, minimum-power and
// calibration-verification tests are opened with numbers of their own.
//
// Numbers are not all consecutive nor ascending in declaration order
// (GNB_TxOnOffPower 20124 comes before GNB_Handover 20123 and GNB_TxTPDR 20122).
// NR5G_TxPerSymbolPower has no number: TestIDRecord::NO_TEST_NUMBER
// (0xFEFEFEFE), an ordinary value that nothing compares with. Two names occur
// twice: NR5G_MaxPower_2 and NR5G_MinPower_2 are the self-test records of
// "NR5G_MaxPower" (110123, not 110121) and "NR5G_MinPower" (110122), with the
// display names "NR5G_MaxPower (self-test)" and "NR5G_MinPower (self-test)".
// "GNB_RxOOBlocking" is spelled with a single B.
//
// Test cases have a namespace of their own because their names repeat
// descriptor keys ("NR5G_TxACLR", "NR5G_BeamSweep"). Names and lifetime:
// AlgorithmIDs.h.

#include "IDRecords.h"

namespace AlgorithmIDs::TestCases {

// NR5G handset tests (49)
extern const TestIDRecord NR5G_InitBSE;
extern const TestIDRecord NR5G_RFCalVerification;
extern const TestIDRecord NR5G_AddCarrier;
extern const TestIDRecord NR5G_AddAggregatedCarrier;
extern const TestIDRecord NR5G_TxPower;
extern const TestIDRecord NR5G_TxPerSymbolPower;
extern const TestIDRecord NR5G_MeasureAll;
extern const TestIDRecord NR5G_TxMod;
extern const TestIDRecord NR5G_TxACLR;
extern const TestIDRecord NR5G_StartCall;
extern const TestIDRecord NR5G_TxOBW;
extern const TestIDRecord NR5G_TxSEM;
extern const TestIDRecord NR5G_EstimatedSensitivity;
extern const TestIDRecord NR5G_EndCall;
extern const TestIDRecord NR5G_SNR;
extern const TestIDRecord NR5G_BLER;
extern const TestIDRecord NR5G_Spurious_Emissions;
extern const TestIDRecord NR5G_MaxPower;
extern const TestIDRecord NR5G_MaxPower_2;
extern const TestIDRecord NR5G_MinPower;
extern const TestIDRecord NR5G_MinPower_2;
extern const TestIDRecord NR5G_Handover;
extern const TestIDRecord NR5G_BeamDataProcessing;
extern const TestIDRecord NR5G_Sensitivity_Search;
extern const TestIDRecord NR5G_BeamSweep;
extern const TestIDRecord NR5G_Sensitivity;
extern const TestIDRecord NR5G_GeneralOnOffMask;
extern const TestIDRecord NR5G_ACS;
extern const TestIDRecord NR5G_ACSSearch;
extern const TestIDRecord NR5G_InbandBlocking;
extern const TestIDRecord NR5G_InbandBlockingSearch;
extern const TestIDRecord NR5G_PRACHOnOffMask;
extern const TestIDRecord NR5G_AbsolutePower;
extern const TestIDRecord NR5G_PRACHQuality;
extern const TestIDRecord NR5G_AggregatePower;
extern const TestIDRecord NR5G_TxIntermod;
extern const TestIDRecord NR5G_RxIntermod;
extern const TestIDRecord NR5G_RxIntermodSearch;
extern const TestIDRecord NR5G_OOBBlocking;
extern const TestIDRecord NR5G_OOBBlockingSearch;
extern const TestIDRecord NR5G_Set4GAnchorCallUlPower;
extern const TestIDRecord NR5G_SetSchedulingProfile;
extern const TestIDRecord NR5G_SRSOnOffMask;
extern const TestIDRecord NR5G_RelativePower;
extern const TestIDRecord NR5G_UniversalBeamLock;
extern const TestIDRecord NR5G_Max_IP_Level;
extern const TestIDRecord NR5G_MPE_Sensor;
extern const TestIDRecord NR5G_MMW_FactoryTest;
extern const TestIDRecord NR5G_SelfTest;

// Base-station tests (26)
extern const TestIDRecord GNB_InitBS;
extern const TestIDRecord GNB_TxPower;
extern const TestIDRecord GNB_MeasureAll;
extern const TestIDRecord GNB_TxModulation;
extern const TestIDRecord GNB_TxACLR;
extern const TestIDRecord GNB_StartCall;
extern const TestIDRecord GNB_TxOBW;
extern const TestIDRecord GNB_TxOBUE;
extern const TestIDRecord GNB_EndCall;
extern const TestIDRecord GNB_Spurious_Emissions;
extern const TestIDRecord GNB_MaxPower;
extern const TestIDRecord GNB_TxOnOffPower;
extern const TestIDRecord GNB_Handover;
extern const TestIDRecord GNB_TxTPDR;
extern const TestIDRecord GNB_TxTAE;
extern const TestIDRecord GNB_TxTRP;
extern const TestIDRecord GNB_RxStart;
extern const TestIDRecord GNB_RxSensitivity;
extern const TestIDRecord GNB_RxACS;
extern const TestIDRecord GNB_RxEnd;
extern const TestIDRecord GNB_RxInbandBlocking;
extern const TestIDRecord GNB_RxOOBlocking;
extern const TestIDRecord GNB_RxIntermodulation;
extern const TestIDRecord GNB_RxInChannelSelectivity;
extern const TestIDRecord GNB_RxWbRSSI;
extern const TestIDRecord GNB_TempControl;

}  // namespace AlgorithmIDs::TestCases
