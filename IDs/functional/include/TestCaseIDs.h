#pragma once
// Test-case identifiers: the names, display names and numbers of the utility
// and set-up test cases of the shared framework. Vocabulary only. A test case
// without a number of its own has TestIDRecord::NO_TEST_NUMBER (0xFEFEFEFE);
// negative numbers are ordinary test numbers. "CheckSum", "FTMCtoN",
// "MeasureCurrent" and "NV_Compensation" are also parameter keys; the records
// here are separate constants in a namespace of their own.
//
// Names and lifetime: FunctionalIDs.h.

#include "IDRecords.h"

namespace FunctionalIDs::TestCases {

// Test cases (53)
extern const TestIDRecord AddRadiatedCalConfig;
extern const TestIDRecord VerifySWVersion;
extern const TestIDRecord GetFWVersion;
extern const TestIDRecord CleanupIEEEResource;
extern const TestIDRecord SBI_Write;
extern const TestIDRecord GenericDVTCmd;
extern const TestIDRecord GenericDVTCmdClearHistory;
extern const TestIDRecord Generic_Diag_Command;
extern const TestIDRecord ARPC;
extern const TestIDRecord ConfigTemperature;
extern const TestIDRecord CheckSum;
extern const TestIDRecord InitCurrentMeasDevice;
extern const TestIDRecord FadingInitEnvironment;
extern const TestIDRecord LogTest;
extern const TestIDRecord MeasureCurrent;
extern const TestIDRecord Utility;
extern const TestIDRecord SBI_Dump;
extern const TestIDRecord FTMCtoN;
extern const TestIDRecord TxPDMSweep;
extern const TestIDRecord UploadNVK;
extern const TestIDRecord DownloadNVK;
extern const TestIDRecord UploadXML;
extern const TestIDRecord Common_EFSGroupInfo;
extern const TestIDRecord Common_WriteFileToEFS;
extern const TestIDRecord Common_DeleteEFSItem;
extern const TestIDRecord Common_SynctoEFS;
extern const TestIDRecord Common_CopyFileV2;
extern const TestIDRecord WriteGlobalDSRef;
extern const TestIDRecord SendKeyPress;
extern const TestIDRecord NV_Compensation;
extern const TestIDRecord LoadPRLToPhone;
extern const TestIDRecord SORVA_Global_Configuration;
extern const TestIDRecord Phone_Reset_Count_Statistics;
extern const TestIDRecord NPT_Test_ID;
extern const TestIDRecord Sleep;
extern const TestIDRecord ExecuteCommand;
extern const TestIDRecord SetDIPSwitchMask;
extern const TestIDRecord Remove_History_for_CallBacks;
extern const TestIDRecord Crash_Logger_Initialization;
extern const TestIDRecord MessageLogger;
extern const TestIDRecord NDR_Info;
extern const TestIDRecord InitializeFactorySetup;
extern const TestIDRecord FinalizeFactorySetup;
extern const TestIDRecord PhoneBootupCheck;
extern const TestIDRecord AddActivePhone;
extern const TestIDRecord SelectActivePhone;
extern const TestIDRecord ClearActivePhone;
extern const TestIDRecord Generic_SpecAn_Measurement;
extern const TestIDRecord TestEquipScreenCapture;
extern const TestIDRecord IQ_Capture;
extern const TestIDRecord Generic_Sig_Gen_Setup;
extern const TestIDRecord PowerAccumulator;
extern const TestIDRecord PowerAccumulatorV2;

}  // namespace FunctionalIDs::TestCases
