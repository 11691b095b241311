// Test-case identifiers: the table, in declaration order.

#include "TestCaseIDs.h"

#include "FunctionalIDsCatalogue.h"

namespace FunctionalIDs::TestCases {

namespace {
// A short local name for the record type's own "no number" marker, which keeps the rows below
// narrow. Of the 53 records 28 pass it, so those can be told apart by name but not by number. A
// lookup by number has to leave this value out, or it would match all 28 at once.
constexpr std::int32_t kNone = TestIDRecord::NO_TEST_NUMBER;
}  // namespace

// Fields: name, display name, test number.
const TestIDRecord AddRadiatedCalConfig{"AddRadiatedCalConfig", "AddRadiatedCalConfig", kNone};
// A new test case takes two edits: the record here and a pointer to it in kTestCases below. A
// record without its pointer still compiles and can be used directly, but TestCaseList() does not
// return it. Both places keep the same order.
const TestIDRecord VerifySWVersion{"VerifySWVersion", "VerifySWVersion", kNone};
const TestIDRecord GetFWVersion{"GetFWVersion", "GetFWVersion", kNone};
const TestIDRecord CleanupIEEEResource{"CleanupIEEEResource", "CleanupIEEEResource", kNone};
const TestIDRecord SBI_Write{"SBI_Write", "SBI_Write", kNone};
// Numbers do not follow the declaration order: 3099 stands before 3098, and 3096 belongs to Sleep
// much further down. A search by number therefore has to scan the rows. The 25 numbers written out
// in this table are all different, and a new one should keep it so.
const TestIDRecord GenericDVTCmd{"GenericDVTCmd", "GenericDVTCmd", 3099};
const TestIDRecord GenericDVTCmdClearHistory{"GenericDVTCmdClearHistory", "GenericDVTCmdClearHistory", 3098};
// The name text has spaces where the C++ identifier has underscores. The reverse does not hold,
// since SBI_Write and NV_Compensation keep the underscore in their text, so a name cannot be
// worked out from its identifier.
const TestIDRecord Generic_Diag_Command{"Generic Diag Command", "Generic Diag Command", kNone};
// Negative numbers are ordinary values here: 20 records have one, from -5 down to -130. A test
// such as "number < 0" does not mean "no number"; compare with NO_TEST_NUMBER instead.
const TestIDRecord ARPC{"ARPC", "ARPC", -8};
const TestIDRecord ConfigTemperature{"ConfigTemperature", "ConfigTemperature", -6};
const TestIDRecord CheckSum{"CheckSum", "CheckSum", -10};
const TestIDRecord InitCurrentMeasDevice{"InitCurrentMeasDevice", "InitCurrentMeasDevice", -7};
// The first of six records whose display name differs from the name; the other five are the
// Common_ rows. For these the two texts cannot stand in for each other as a key.
const TestIDRecord FadingInitEnvironment{"FadingInitEnvironment", "Initialize Fading Environment", 5};
const TestIDRecord LogTest{"LogTest", "LogTest", -15};
const TestIDRecord MeasureCurrent{"MeasureCurrent", "MeasureCurrent", -5};
const TestIDRecord Utility{"Utility", "Utility", -100};
const TestIDRecord SBI_Dump{"SBI Dump", "SBI Dump", -20};
const TestIDRecord FTMCtoN{"FTMCtoN", "FTMCtoN", -120};
const TestIDRecord TxPDMSweep{"TxPDMSweep", "TxPDMSweep", -130};
// From here to Common_CopyFileV2 the numbers run without a gap from -61 to -68, so there is no
// free number inside the block.
const TestIDRecord UploadNVK{"UploadNVK", "UploadNVK", -61};
const TestIDRecord DownloadNVK{"DownloadNVK", "DownloadNVK", -62};
const TestIDRecord UploadXML{"UploadXML", "UploadXML", -63};
const TestIDRecord Common_EFSGroupInfo{"Common_EFSGroupInfo", "EFS Group Information", -64};
const TestIDRecord Common_WriteFileToEFS{"Common_WriteFileToEFS", "Write File to EFS", -65};
const TestIDRecord Common_DeleteEFSItem{"Common_DeleteEFSItem", "Delete EFS Item", -66};
const TestIDRecord Common_SynctoEFS{"Common_SynctoEFS", "Sync to EFS", -67};
const TestIDRecord Common_CopyFileV2{"Common_CopyFileV2", "Copy File V2", -68};
const TestIDRecord WriteGlobalDSRef{"WriteGlobalDSRef", "WriteGlobalDSRef", kNone};
const TestIDRecord SendKeyPress{"SendKeyPress", "SendKeyPress", kNone};
const TestIDRecord NV_Compensation{"NV_Compensation", "NV_Compensation", -86};
const TestIDRecord LoadPRLToPhone{"LoadPRLToPhone", "LoadPRLToPhone", kNone};
const TestIDRecord SORVA_Global_Configuration{"SORVA Global Configuration", "SORVA Global Configuration",
                                              -87};
const TestIDRecord Phone_Reset_Count_Statistics{"Phone Reset Count Statistics",
                                                "Phone Reset Count Statistics", kNone};
const TestIDRecord NPT_Test_ID{"NPT Test ID", "NPT Test ID", kNone};
const TestIDRecord Sleep{"Sleep", "Sleep", 3096};
const TestIDRecord ExecuteCommand{"ExecuteCommand", "ExecuteCommand", kNone};
const TestIDRecord SetDIPSwitchMask{"SetDIPSwitchMask", "SetDIPSwitchMask", kNone};
const TestIDRecord Remove_History_for_CallBacks{"Remove History for CallBacks",
                                                "Remove History for CallBacks", kNone};
const TestIDRecord Crash_Logger_Initialization{"Crash Logger Initialization", "Crash Logger Initialization",
                                               kNone};
const TestIDRecord MessageLogger{"MessageLogger", "MessageLogger", kNone};
const TestIDRecord NDR_Info{"NDR Info", "NDR Info", kNone};
const TestIDRecord InitializeFactorySetup{"InitializeFactorySetup", "InitializeFactorySetup", kNone};
const TestIDRecord FinalizeFactorySetup{"FinalizeFactorySetup", "FinalizeFactorySetup", kNone};
const TestIDRecord PhoneBootupCheck{"PhoneBootupCheck", "PhoneBootupCheck", kNone};
const TestIDRecord AddActivePhone{"AddActivePhone", "AddActivePhone", kNone};
const TestIDRecord SelectActivePhone{"SelectActivePhone", "SelectActivePhone", kNone};
const TestIDRecord ClearActivePhone{"ClearActivePhone", "ClearActivePhone", kNone};
const TestIDRecord Generic_SpecAn_Measurement{"Generic SpecAn Measurement", "Generic SpecAn Measurement",
                                              kNone};
const TestIDRecord TestEquipScreenCapture{"TestEquipScreenCapture", "TestEquipScreenCapture", kNone};
const TestIDRecord IQ_Capture{"IQ Capture", "IQ Capture", 287};
const TestIDRecord Generic_Sig_Gen_Setup{"Generic Sig Gen Setup", "Generic Sig Gen Setup", kNone};
const TestIDRecord PowerAccumulator{"PowerAccumulator", "PowerAccumulator", kNone};
const TestIDRecord PowerAccumulatorV2{"PowerAccumulatorV2", "PowerAccumulatorV2", kNone};

}  // namespace FunctionalIDs::TestCases

namespace FunctionalIDs::Catalogue {
namespace {

// Pointers, not copies, so an entry and the matching TestCases constant are the same object. The
// array is a compile-time constant, but that covers the addresses only, not the contents of the
// records.
constexpr const TestIDRecord* const kTestCases[] = {
    &TestCases::AddRadiatedCalConfig,
    &TestCases::VerifySWVersion,
    &TestCases::GetFWVersion,
    &TestCases::CleanupIEEEResource,
    &TestCases::SBI_Write,
    &TestCases::GenericDVTCmd,
    &TestCases::GenericDVTCmdClearHistory,
    &TestCases::Generic_Diag_Command,
    &TestCases::ARPC,
    &TestCases::ConfigTemperature,
    &TestCases::CheckSum,
    &TestCases::InitCurrentMeasDevice,
    &TestCases::FadingInitEnvironment,
    &TestCases::LogTest,
    &TestCases::MeasureCurrent,
    &TestCases::Utility,
    &TestCases::SBI_Dump,
    &TestCases::FTMCtoN,
    &TestCases::TxPDMSweep,
    &TestCases::UploadNVK,
    &TestCases::DownloadNVK,
    &TestCases::UploadXML,
    &TestCases::Common_EFSGroupInfo,
    &TestCases::Common_WriteFileToEFS,
    &TestCases::Common_DeleteEFSItem,
    &TestCases::Common_SynctoEFS,
    &TestCases::Common_CopyFileV2,
    &TestCases::WriteGlobalDSRef,
    &TestCases::SendKeyPress,
    &TestCases::NV_Compensation,
    &TestCases::LoadPRLToPhone,
    &TestCases::SORVA_Global_Configuration,
    &TestCases::Phone_Reset_Count_Statistics,
    &TestCases::NPT_Test_ID,
    &TestCases::Sleep,
    &TestCases::ExecuteCommand,
    &TestCases::SetDIPSwitchMask,
    &TestCases::Remove_History_for_CallBacks,
    &TestCases::Crash_Logger_Initialization,
    &TestCases::MessageLogger,
    &TestCases::NDR_Info,
    &TestCases::InitializeFactorySetup,
    &TestCases::FinalizeFactorySetup,
    &TestCases::PhoneBootupCheck,
    &TestCases::AddActivePhone,
    &TestCases::SelectActivePhone,
    &TestCases::ClearActivePhone,
    &TestCases::Generic_SpecAn_Measurement,
    &TestCases::TestEquipScreenCapture,
    &TestCases::IQ_Capture,
    &TestCases::Generic_Sig_Gen_Setup,
    &TestCases::PowerAccumulator,
    &TestCases::PowerAccumulatorV2,
};

}  // namespace

// The span is a view of the static array: nothing is copied and the caller frees nothing. Its
// length comes from the array type, so a new row needs no count to be updated. Entry 0 is
// AddRadiatedCalConfig and entry 52 is PowerAccumulatorV2.
std::span<const TestIDRecord* const> TestCaseList() {
    return kTestCases;
}

}  // namespace FunctionalIDs::Catalogue
