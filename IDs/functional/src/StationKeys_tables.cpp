// Station and test-run keys: the table, in declaration order.

#include "StationKeys.h"

#include "FunctionalIDsCatalogue.h"

namespace FunctionalIDs::StationKeys {

// Test standard, parallel testing and interface versions (5)
const char ActiveStd[] = "ActiveStd";
// The keys are arrays, not pointers, so sizeof in this file gives the characters plus the closing
// zero: 21 + 1 = 22 for this one. A const object at namespace scope is private to its source file
// unless an earlier declaration marks it extern, so a new key needs such a declaration before
// another source file can link to it.
const char boolParallelPhoneTest[] = "boolParallelPhoneTest";
// The bool and int prefixes are part of the key text. The table holds names and no value types, so
// a reader has to know from elsewhere how to interpret the value. These two texts differ only in
// that prefix, which makes it the part to check when one is copied for the other.
const char intParallelPhoneTest[] = "intParallelPhoneTest";
const char UIManagerVersion[] = "UIManagerVersion";
const char CommonMeasurementManagerVersion[] = "CommonMeasurementManagerVersion";

// Message logging (4)
const char Message_String[] = "Message String";
// The four message keys have a space in the text where the identifier has an underscore. Other
// keys keep the underscore, as CfgID_ImgName does, so the text cannot be worked out from the
// identifier. Take it from the literal, or better, use the constant.
const char Messages_Delimiter[] = "Messages Delimiter";
const char Message_Mask[] = "Message Mask";
const char Message_SSID[] = "Message SSID";

// Baseband identity, phone ports and SHDR mode (5)
const char Ask_Baseband_ID[] = "Ask Baseband ID";
const char COMPort[] = "COMPort";
// This differs from COMPort in the case of its first three letters as well as in the final s, so a
// case-sensitive comparison sees two unrelated names. A substring search for COMPort finds
// BootLoaderCOMPort and COMPortWait_ms too, but not this key.
const char comPorts[] = "comPorts";
const char BootLoaderCOMPort[] = "BootLoaderCOMPort";
const char EnableSHDRMode[] = "EnableSHDRMode";

// UI outputs and unit-under-test identity (6)
const char disableDebugOut[] = "disableDebugOut";
const char disableLogOut[] = "disableLogOut";
const char disableErrorOut[] = "disableErrorOut";
const char disableTPLOut[] = "disableTPLOut";
const char suppressModalDlg[] = "suppressModalDlg";
const char forgetUutId[] = "forgetUutId";

// Software image and NV files (7)
const char CfgID_ImgName[] = "CfgID_ImgName";
const char CfgID_ImgVer[] = "CfgID_ImgVer";
const char CfgID_ImgPath[] = "CfgID_ImgPath";
const char CfgID_ImgUNCPath[] = "CfgID_ImgUNCPath";
// The prefix changes here from CfgID_ to cfgID_. A case-sensitive filter on CfgID_ finds four of
// the seven keys in this section and misses the three file keys. The case is part of the text, so
// making it uniform would rename the keys.
const char cfgID_staticNVK_file[] = "cfgID_staticNVK_file";
const char cfgID_NVXML_file[] = "cfgID_NVXML_file";
const char cfgID_NVDef_file[] = "cfgID_NVDef_file";

// Call processor index of each technology (10)
const char CallProcessorIndex_CDMA2000[] = "CallProcessorIndex_CDMA2000";
const char CallProcessorIndex_HDR[] = "CallProcessorIndex_HDR";
const char CallProcessorIndex_LTE[] = "CallProcessorIndex_LTE";
// LTE and TDSCDMA have a second index key, and LTE also has an active one. Joining
// CallProcessorIndex_ to a technology name therefore yields seven of these ten keys; the other
// three put Second or Active in front and have to be named outright.
const char SecondCallProcessorIndex_LTE[] = "SecondCallProcessorIndex_LTE";
const char ActiveCallProcessorIndex_LTE[] = "ActiveCallProcessorIndex_LTE";
const char CallProcessorIndex_GSM[] = "CallProcessorIndex_GSM";
const char CallProcessorIndex_WCDMA[] = "CallProcessorIndex_WCDMA";
const char CallProcessorIndex_TDSCDMA[] = "CallProcessorIndex_TDSCDMA";
const char SecondCallProcessorIndex_TDSCDMA[] = "SecondCallProcessorIndex_TDSCDMA";
const char CallProcessorIndex_NR[] = "CallProcessorIndex_NR";

// Global call processor overrides (7)
const char CallProcessorIndexGlobalOverride_CDMA2000[] = "CallProcessorIndexGlobalOverride_CDMA2000";
// An override text is the plain index text with GlobalOverride put in before the underscore:
// CallProcessorIndex_HDR becomes CallProcessorIndexGlobalOverride_HDR. Six technologies have such
// a key. NR has an index key above but no counterpart here, so code that pairs the two sets must
// allow for that gap.
const char CallProcessorIndexGlobalOverride_HDR[] = "CallProcessorIndexGlobalOverride_HDR";
const char CallProcessorIndexGlobalOverride_LTE[] = "CallProcessorIndexGlobalOverride_LTE";
const char CallProcessorIndexGlobalOverride_GSM[] = "CallProcessorIndexGlobalOverride_GSM";
const char CallProcessorIndexGlobalOverride_WCDMA[] = "CallProcessorIndexGlobalOverride_WCDMA";
const char CallProcessorIndexGlobalOverride_TDSCDMA[] = "CallProcessorIndexGlobalOverride_TDSCDMA";
// This key shares the group but not the GlobalOverride pattern. Code that walks the group and
// splits off the technology after the underscore would find no underscore in this text.
const char HDRMaxNumCallProcessors[] = "HDRMaxNumCallProcessors";

// Station settings, UE log packets and instrument addresses (5)
const char StationConfigDisableAuxOutputPort[] = "StationConfigDisableAuxOutputPort";
// The unit is written into the key text, here as _s, because the table has no field for it.
// Changing the unit of the stored value means changing the key as well, or the name and the number
// will disagree.
const char StationConfigGPIBTimeout_s[] = "StationConfigGPIBTimeout_s";
// This key and the next have spaces in their text, while the other three in the section do not.
// One section can mix both styles, so neither can be assumed from a neighbour.
const char Save_UE_log_packets_to_Text[] = "Save UE log packets to Text";
const char CMW100_ASN1_Coder_VISA_Address[] = "CMW100 ASN1 Coder VISA Address";
const char RV9100HWSlot[] = "RV9100HWSlot";

// Hardware identity, library name and port list (5)
const char HWID[] = "HWID";
const char BoardID[] = "BoardID";
const char PlatformID[] = "PlatformID";
const char dllName[] = "dllName";
// The port keys use several spellings: COMPort, comPorts, comport here and in cpinfo_comport, and
// Comports in NumComports. They match one another only if case is ignored, and even then the
// surrounding words differ.
const char comportInfoVector[] = "comportInfoVector";

// GNSS simulator (11)
const char GPS_RF_Nominal_Output_Power[] = "GPS RF Nominal Output Power";
const char GLO_RF_Nominal_Output_Power[] = "GLO RF Nominal Output Power";
const char BDS_RF_Nominal_Output_Power[] = "BDS RF Nominal Output Power";
const char GAL_RF_Nominal_Output_Power[] = "GAL RF Nominal Output Power";
// From here three keys add a signal name to the constellation. "GPS RF Nominal Output Power" and
// "GPS L5 RF Nominal Output Power" part after the first four characters, so a search by the
// leading "GPS " finds both. Compare the whole text to choose one.
const char GPS_L5_RF_Nominal_Output_Power[] = "GPS L5 RF Nominal Output Power";
const char GAL_E5a_RF_Nominal_Output_Power[] = "GAL E5a RF Nominal Output Power";
const char BDS_B2a_RF_Nominal_Output_Power[] = "BDS B2a RF Nominal Output Power";
const char NavIC_RF_Nominal_Output_Power[] = "NavIC RF Nominal Output Power";
const char PrimarySimulatorSignalGain[] = "PrimarySimulatorSignalGain";
// This text keeps its underscores although the power keys above and the jammer key below use
// spaces. The digits 1 and 0 are fixed parts of the name; this table has no sibling key for
// another emulator or output, so a further one would need its own entry.
const char GPS_Emulator1_Output_0_CalPathNumber[] = "GPS_Emulator1_Output_0_CalPathNumber";
const char GNSS_CW_Jammer_Index[] = "GNSS CW Jammer Index";

// Ports, stylesheets and test start time (6)
const char useAllComPorts[] = "useAllComPorts";
const char StylesheetDir[] = "StylesheetDir";
const char FinalizeDataLoggingTimeStamp[] = "FinalizeDataLoggingTimeStamp";
const char TestStarttime[] = "TestStarttime";
// TestStarttime is the beginning of this text and the end of UseTestStarttime. A substring or
// prefix test can therefore pick the wrong key, and comparison has to run over the full string.
// Note the lower-case t in the middle of Starttime, which belongs to the text of all three.
const char TestStarttimeUTC[] = "TestStarttimeUTC";
const char UseTestStarttime[] = "UseTestStarttime";

// Multiple units under test (6)
const char MultipleUUTIDString[] = "MultipleUUTIDString";
const char MultipleUUTPathString[] = "MultipleUUTPathString";
const char MultipleBasebandIDString[] = "MultipleBasebandIDString";
const char MultipleBasebandPathString[] = "MultipleBasebandPathString";
const char UUTIndexToString[] = "UUTIndexToString";
const char Multi_DUT_Index[] = "Multi_DUT_Index";

// Multiplexer and RF port configuration (8)
const char MM_DISABLE_RF_PORT_SELECTION_IN_NON_MM_NODE[] = "MM_DISABLE_RF_PORT_SELECTION_IN_NON_MM_NODE";
const char MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG[] = "MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG";
// This is the preceding key with _DUT added at the end. A comparison limited to the length of the
// shorter text would treat the two as equal, so it must include the closing zero.
const char MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT[] = "MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT";
const char MM_Ports_For_AntNumbers[] = "MM_Ports_For_AntNumbers";
const char MM_Paths_For_AntNumbers[] = "MM_Paths_For_AntNumbers";
const char MCI_VNT_SCPI_EQUIPMENT_DEVICE_RF_PORT_CONFIG[] = "MCI_VNT_SCPI_EQUIPMENT_DEVICE_RF_PORT_CONFIG";
const char MULTIPLEX_MANAGER_CONFIG_FILE[] = "MULTIPLEX_MANAGER_CONFIG_FILE";
const char MULTIPLEX_MANAGER_INTERFACE_DLL_PATH[] = "MULTIPLEX_MANAGER_INTERFACE_DLL_PATH";

// Supported applications, status window, data sets and tester timing (13)
const char SupportedAppsNames[] = "SupportedAppsNames";
const char SupportedAppsRevs[] = "SupportedAppsRevs";
const char awgnBackoffPX7391[] = "awgnBackoffPX7391";
const char Display_Status_Window[] = "Display Status Window";
const char Test_In_Progress_File_Name[] = "Test In Progress File Name";
const char dsLogID[] = "dsLogID";
const char globalDSRefs[] = "globalDSRefs";
// This name counts in seconds, while the two PX7391 delay keys further down end in DelayMS. Going
// by the names, a wait of 5 seconds is written as 5 here and as 5000 there, so values cannot be
// moved between them unchanged.
const char PX7391_App_Change_Timeout_In_Seconds[] = "PX7391 App Change Timeout In Seconds";
const char CDMA2000SupportedAppsInfo[] = "CDMA2000SupportedAppsInfo";
const char GSMSupportedAppsInfo[] = "GSMSupportedAppsInfo";
// WCDMA departs from the pattern of its neighbours: CDMA2000, GSM and TDSCDMA join the technology
// name to SupportedAppsInfo, while this text reads "WCDMA Supported Applications". A key built
// from the technology name would miss it.
const char WCDMA_Supported_Applications[] = "WCDMA Supported Applications";
const char TDSCDMASupportedAppsInfo[] = "TDSCDMASupportedAppsInfo";
const char SubSysID[] = "SubSysID";

// Domain, signal generator, common log path and fading (5)
const char DomainName[] = "DomainName";
// The unit is in the name: an offset of 1.25 MHz is 1250 in kHz. The next key names dBm, a
// logarithmic unit, so 3 more there is about twice the power.
const char SGOffsetKHz[] = "SGOffsetKHz";
const char SGSafeJammerPowerdBm[] = "SGSafeJammerPowerdBm";
const char CommonLogPath[] = "CommonLogPath";
const char Faded_Diversity[] = "Faded_Diversity";

// Instrument ports, delays and addresses (8)
const char CMUMainOutPort[] = "CMUMainOutPort";
const char CMUAuxOutPort[] = "CMUAuxOutPort";
const char R5410AuxOutPort[] = "R5410AuxOutPort";
const char OverrideAuxOutPort[] = "OverrideAuxOutPort";
const char EnablePX7391AnalogOutput_DelayMS[] = "EnablePX7391AnalogOutput_DelayMS";
const char PX7391PostIM2_DelayMS[] = "PX7391PostIM2_DelayMS";
const char R3310_RFCal_WCDMA_TxSweep_Use_TDomain[] = "R3310_RFCal_WCDMA_TxSweep_Use_TDomain";
const char IPaddr8470[] = "IPaddr8470";

// Profiling, handset-library debugging and phone detection (18)
const char EnableProfiling[] = "EnableProfiling";
const char ProfilerBitMask[] = "ProfilerBitMask";
const char BRIXDebugBitMask[] = "BRIXDebugBitMask";
const char BRIXWENKDebugLogLevel[] = "BRIXWENKDebugLogLevel";
// The BRIX keys come in two styles. Four have an underscore straight after the prefix, this one,
// the file name, the phone mask and the port; the other six do not. A filter on BRIX_ would return
// four of the ten.
const char BRIX_DebugFileFolderRoot[] = "BRIX_DebugFileFolderRoot";
const char BRIX_DebugFileName[] = "BRIX_DebugFileName";
const char BRIX_DebugPhoneIdMask[] = "BRIX_DebugPhoneIdMask";
const char BRIXLibraryMode[] = "BRIXLibraryMode";
const char BRIXUserDefinedTransportDLLPath[] = "BRIXUserDefinedTransportDLLPath";
const char BRIXUserDefinedResourceID[] = "BRIXUserDefinedResourceID";
const char BRIX_COM_PORT[] = "BRIX_COM_PORT";
const char SequenceWindowBitMask[] = "SequenceWindowBitMask";
const char ProfilerStylesheet[] = "ProfilerStylesheet";
const char EnableTPLLogging[] = "EnableTPLLogging";
const char InitialCheckTimeoutInMS[] = "InitialCheckTimeoutInMS";
const char BRIXTargetTypeHXA[] = "BRIXTargetTypeHXA";
const char UseGetOperationModeTodetectPhone[] = "UseGetOperationModeTodetectPhone";
// The key text is itself a file path. Each doubled backslash is one character at run time, giving
// C:\Windows\SysNative\drivers\vnusbser.sys. SysNative is an alias that 64-bit Windows offers to
// 32-bit processes so that they reach the real System32 directory instead of being redirected to
// SysWOW64; a 64-bit process does not see that directory. The identifier replaces each run of
// punctuation with one underscore.
const char C_Windows_SysNative_drivers_vnusbser_sys[] = "C:\\Windows\\SysNative\\drivers\\vnusbser.sys";

// Calibration personalities, auxiliary port, multiplexer and power-cycle key press (6)
const char useLTEPersonalityForCal[] = "useLTEPersonalityForCal";
const char TDSCDMA_CAL_TE_PERSONALITY[] = "TDSCDMA_CAL_TE_PERSONALITY";
const char Enable_Downlink_Aux_Port[] = "Enable_Downlink_Aux_Port";
const char MultiplePortsMultipleAntennas[] = "MultiplePortsMultipleAntennas";
const char MultiplexerType[] = "MultiplexerType";
const char keyPressRequiredOnPowerCycle[] = "keyPressRequiredOnPowerCycle";

// Paths, versions and log files (15)
const char ExecutablePath[] = "ExecutablePath";
const char DatabasesPath[] = "DatabasesPath";
const char DNV_RRH_version_4[] = "DNV_RRH_version_4";
const char DataSetVersion[] = "DataSetVersion";
const char LoggerVersion[] = "LoggerVersion";
const char LogFileName[] = "LogFileName";
// LogFileName is the beginning of this text and of LogFileName_band_info, and LogFileList stands
// in the same relation to the two keys that extend it. Match these on the full string, since a
// prefix match returns several keys.
const char LogFileNameNoExtension[] = "LogFileNameNoExtension";
const char LogFileName_band_info[] = "LogFileName_band_info";
const char CrashDumpspath[] = "CrashDumpspath";
const char NR5G_AsyncLogPcktCount[] = "NR5G_AsyncLogPcktCount";
const char LogDirectory[] = "LogDirectory";
const char LogFileList[] = "LogFileList";
const char LogFileListUserDefined[] = "LogFileListUserDefined";
const char LogFileListCgps[] = "LogFileListCgps";
const char UutidTimeStamp[] = "UutidTimeStamp";

// Connected-phone information (7)
const char cpinfo_numphones[] = "cpinfo_numphones";
// The seven cpinfo_ texts contain no phone number or index. If values for more than one phone are
// kept, the key text alone cannot tell them apart; the value or its container has to do so.
const char cpinfo_comport[] = "cpinfo_comport";
const char cpinfo_uutid[] = "cpinfo_uutid";
const char cpinfo_basebandID[] = "cpinfo_basebandID";
const char cpinfo_swRev[] = "cpinfo_swRev";
const char cpinfo_path[] = "cpinfo_path";
const char cpinfo_serno[] = "cpinfo_serno";

// Temperature chamber (3)
const char tempChamber_maxAirTemperature[] = "tempChamber_maxAirTemperature";
// The maximum is declared before the minimum, and the table repeats that order. Code that reads
// the group by position gets the maximum at index 0 and the minimum at index 1.
const char tempChamber_minAirTemperature[] = "tempChamber_minAirTemperature";
const char tempChamber_airFlowRate[] = "tempChamber_airFlowRate";

// Phone communication and test flow (12)
const char boolMultiPhoneTest[] = "boolMultiPhoneTest";
const char UseCPAsFullSG[] = "UseCPAsFullSG";
const char EstablishSerialCommRetriesCount[] = "EstablishSerialCommRetriesCount";
const char TestCaseMaxSerialCommFailCount[] = "TestCaseMaxSerialCommFailCount";
const char COMPortWait_ms[] = "COMPortWait_ms";
const char SingleNodeTestTotalTime_ms[] = "SingleNodeTestTotalTime_ms";
// The neighbouring key names milliseconds and this one names a tick. The two values should not be
// added or subtracted before it is known how long a tick is in whatever clock supplied it.
const char SingleNodeTestStartTimeTick[] = "SingleNodeTestStartTimeTick";
const char ClearTPL2[] = "ClearTPL2";
const char DiagFlushBufferSupported[] = "DiagFlushBufferSupported";
const char IsEfsSyncSupported[] = "IsEfsSyncSupported";
const char MultiPhoneMasterTechnology[] = "MultiPhoneMasterTechnology";
const char HybridModeGlobalOverride[] = "HybridModeGlobalOverride";

// FTM RF-test switches (5)
const char FTMRFTestSupported[] = "FTMRFTestSupported";
const char FTMRFTestOverrideRFPath[] = "FTMRFTestOverrideRFPath";
const char FTMRFTestSkipRRA[] = "FTMRFTestSkipRRA";
const char FTMRFTestClearResouceAllocations[] = "FTMRFTestClearResouceAllocations";
const char FTMRFTestPopulateRfPaths[] = "FTMRFTestPopulateRfPaths";

// Hardware identity, carrier aggregation, polling and data-log path (4)
const char HWID_2[] = "HWID";
const char IntraBandContinuousENDC[] = "IntraBandContinuousENDC";
// The mixed case of SYSTem is part of the key. Writing it as System or SYSTEM produces a different
// string under a case-sensitive comparison.
const char VANT_SYSTem_OPC_PollTimeoutMs[] = "VANT_SYSTem_OPC_PollTimeoutMs";
const char FinalizeDataLogging_PATH[] = "FinalizeDataLogging_PATH";

// Fading-simulator profiles (25)
const char SR5500_STATIC[] = "SR5500_STATIC";
// After the common prefix comes the technology, then the profile; SR5500_STATIC alone has no
// technology. By prefix there are 8 GSM, 5 CDMA, 8 WCDMA and 3 HSDPA keys, which with the static
// one make 25. Searching for CDMA_1 anywhere in the text also finds SR5500_WCDMA_1, so include the
// prefix.
const char SR5500_GSM_EQ[] = "SR5500_GSM_EQ";
const char SR5500_GSM_RA1[] = "SR5500_GSM_RA1";
const char SR5500_GSM_RA2[] = "SR5500_GSM_RA2";
const char SR5500_GSM_TU1[] = "SR5500_GSM_TU1";
const char SR5500_GSM_TU2[] = "SR5500_GSM_TU2";
// SR5500_GSM_TU1 is the beginning of this text, so a prefix match for the plain TU1 profile would
// select this one too.
const char SR5500_GSM_TU1_PRI_STAT_SEC[] = "SR5500_GSM_TU1_PRI_STAT_SEC";
const char SR5500_GSM_HT1[] = "SR5500_GSM_HT1";
const char SR5500_GSM_HT2[] = "SR5500_GSM_HT2";
const char SR5500_CDMA_1[] = "SR5500_CDMA_1";
const char SR5500_CDMA_2[] = "SR5500_CDMA_2";
const char SR5500_CDMA_3[] = "SR5500_CDMA_3";
const char SR5500_CDMA_4[] = "SR5500_CDMA_4";
const char SR5500_CDMA_5[] = "SR5500_CDMA_5";
const char SR5500_WCDMA_1[] = "SR5500_WCDMA_1";
const char SR5500_WCDMA_2[] = "SR5500_WCDMA_2";
const char SR5500_WCDMA_3[] = "SR5500_WCDMA_3";
const char SR5500_WCDMA_4[] = "SR5500_WCDMA_4";
const char SR5500_WCDMA_5[] = "SR5500_WCDMA_5";
const char SR5500_WCDMA_6[] = "SR5500_WCDMA_6";
const char SR5500_WCDMA_MOV_PROP[] = "SR5500_WCDMA_MOV_PROP";
const char SR5500_WCDMA_BIRTH_DEATH_PROP[] = "SR5500_WCDMA_BIRTH_DEATH_PROP";
const char SR5500_HSDPA_PA[] = "SR5500_HSDPA_PA";
const char SR5500_HSDPA_PB[] = "SR5500_HSDPA_PB";
const char SR5500_HSDPA_VA[] = "SR5500_HSDPA_VA";

// Ports, RF calibration, optimiser and path selection (10)
const char NumComports[] = "NumComports";
const char RFCALDiversityUseAuxOutPort[] = "RFCALDiversityUseAuxOutPort";
// The text is OLD_ followed by the whole of an earlier key. Both remain in the table, that one in
// kGroup12 and this one in kGroup25, and they are separate names: a value stored under one is not
// a value for the other.
const char OLD_MM_DISABLE_RF_PORT_SELECTION_IN_NON_MM_NODE[] =
    "OLD_MM_DISABLE_RF_PORT_SELECTION_IN_NON_MM_NODE";
// This text is the beginning of the four that follow. The Nelder-Mead method searches n inputs
// with a simplex of n + 1 points, so 2 inputs need 3 points; keep the two counts apart when
// working with the input and simplex keys.
const char NELDER_MEAD[] = "NELDER_MEAD";
const char NELDER_MEAD_NUM_INPUTS[] = "NELDER_MEAD_NUM_INPUTS";
const char NELDER_MEAD_TRIAL_NUM[] = "NELDER_MEAD_TRIAL_NUM";
const char NELDER_MEAD_SIMPLEX_INDEX[] = "NELDER_MEAD_SIMPLEX_INDEX";
const char NELDER_MEAD_FILENAME[] = "NELDER_MEAD_FILENAME";
const char SUB_BAND_NUM[] = "SUB_BAND_NUM";
const char PATH_TYPE_TO_TEST[] = "PATH_TYPE_TO_TEST";

}  // namespace FunctionalIDs::StationKeys

namespace FunctionalIDs::Catalogue {
namespace {

// Each element is the address of a key array defined above, so no text is copied. Those arrays
// have static storage, which makes their addresses valid in a constexpr initialiser. The pointer
// loses the array length, so a reader depends on the closing zero. A key that is declared but not
// added to a group still compiles and is simply absent from the table.
constexpr const char* const kGroup0[] = {
    StationKeys::ActiveStd,
    StationKeys::boolParallelPhoneTest,
    StationKeys::intParallelPhoneTest,
    StationKeys::UIManagerVersion,
    StationKeys::CommonMeasurementManagerVersion,
};
constexpr const char* const kGroup1[] = {
    StationKeys::Message_String,
    StationKeys::Messages_Delimiter,
    StationKeys::Message_Mask,
    StationKeys::Message_SSID,
};
// Where several entries share a line, the order runs across each row and then down: COMPort is
// index 1 and BootLoaderCOMPort is index 3. Insert a new key at the matching place in both the
// declarations and this list to keep the declaration order.
constexpr const char* const kGroup2[] = {
    StationKeys::Ask_Baseband_ID,   StationKeys::COMPort,        StationKeys::comPorts,
    StationKeys::BootLoaderCOMPort, StationKeys::EnableSHDRMode,
};
constexpr const char* const kGroup3[] = {
    StationKeys::disableDebugOut, StationKeys::disableLogOut,    StationKeys::disableErrorOut,
    StationKeys::disableTPLOut,   StationKeys::suppressModalDlg, StationKeys::forgetUutId,
};
constexpr const char* const kGroup4[] = {
    StationKeys::CfgID_ImgName,    StationKeys::CfgID_ImgVer,         StationKeys::CfgID_ImgPath,
    StationKeys::CfgID_ImgUNCPath, StationKeys::cfgID_staticNVK_file, StationKeys::cfgID_NVXML_file,
    StationKeys::cfgID_NVDef_file,
};
constexpr const char* const kGroup5[] = {
    StationKeys::CallProcessorIndex_CDMA2000,      StationKeys::CallProcessorIndex_HDR,
    StationKeys::CallProcessorIndex_LTE,           StationKeys::SecondCallProcessorIndex_LTE,
    StationKeys::ActiveCallProcessorIndex_LTE,     StationKeys::CallProcessorIndex_GSM,
    StationKeys::CallProcessorIndex_WCDMA,         StationKeys::CallProcessorIndex_TDSCDMA,
    StationKeys::SecondCallProcessorIndex_TDSCDMA, StationKeys::CallProcessorIndex_NR,
};
constexpr const char* const kGroup6[] = {
    StationKeys::CallProcessorIndexGlobalOverride_CDMA2000,
    StationKeys::CallProcessorIndexGlobalOverride_HDR,
    StationKeys::CallProcessorIndexGlobalOverride_LTE,
    StationKeys::CallProcessorIndexGlobalOverride_GSM,
    StationKeys::CallProcessorIndexGlobalOverride_WCDMA,
    StationKeys::CallProcessorIndexGlobalOverride_TDSCDMA,
    StationKeys::HDRMaxNumCallProcessors,
};
constexpr const char* const kGroup7[] = {
    StationKeys::StationConfigDisableAuxOutputPort,
    StationKeys::StationConfigGPIBTimeout_s,
    StationKeys::Save_UE_log_packets_to_Text,
    StationKeys::CMW100_ASN1_Coder_VISA_Address,
    StationKeys::RV9100HWSlot,
};
// The first entry has the same text as the first entry of kGroup23. A search by text that goes
// through the groups in order and stops at the first match ends here.
constexpr const char* const kGroup8[] = {
    StationKeys::HWID,    StationKeys::BoardID,           StationKeys::PlatformID,
    StationKeys::dllName, StationKeys::comportInfoVector,
};
constexpr const char* const kGroup9[] = {
    StationKeys::GPS_RF_Nominal_Output_Power,
    StationKeys::GLO_RF_Nominal_Output_Power,
    StationKeys::BDS_RF_Nominal_Output_Power,
    StationKeys::GAL_RF_Nominal_Output_Power,
    StationKeys::GPS_L5_RF_Nominal_Output_Power,
    StationKeys::GAL_E5a_RF_Nominal_Output_Power,
    StationKeys::BDS_B2a_RF_Nominal_Output_Power,
    StationKeys::NavIC_RF_Nominal_Output_Power,
    StationKeys::PrimarySimulatorSignalGain,
    StationKeys::GPS_Emulator1_Output_0_CalPathNumber,
    StationKeys::GNSS_CW_Jammer_Index,
};
constexpr const char* const kGroup10[] = {
    StationKeys::useAllComPorts, StationKeys::StylesheetDir,    StationKeys::FinalizeDataLoggingTimeStamp,
    StationKeys::TestStarttime,  StationKeys::TestStarttimeUTC, StationKeys::UseTestStarttime,
};
constexpr const char* const kGroup11[] = {
    StationKeys::MultipleUUTIDString,      StationKeys::MultipleUUTPathString,
    StationKeys::MultipleBasebandIDString, StationKeys::MultipleBasebandPathString,
    StationKeys::UUTIndexToString,         StationKeys::Multi_DUT_Index,
};
constexpr const char* const kGroup12[] = {
    StationKeys::MM_DISABLE_RF_PORT_SELECTION_IN_NON_MM_NODE,
    StationKeys::MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG,
    StationKeys::MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT,
    StationKeys::MM_Ports_For_AntNumbers,
    StationKeys::MM_Paths_For_AntNumbers,
    StationKeys::MCI_VNT_SCPI_EQUIPMENT_DEVICE_RF_PORT_CONFIG,
    StationKeys::MULTIPLEX_MANAGER_CONFIG_FILE,
    StationKeys::MULTIPLEX_MANAGER_INTERFACE_DLL_PATH,
};
constexpr const char* const kGroup13[] = {
    StationKeys::SupportedAppsNames,
    StationKeys::SupportedAppsRevs,
    StationKeys::awgnBackoffPX7391,
    StationKeys::Display_Status_Window,
    StationKeys::Test_In_Progress_File_Name,
    StationKeys::dsLogID,
    StationKeys::globalDSRefs,
    StationKeys::PX7391_App_Change_Timeout_In_Seconds,
    StationKeys::CDMA2000SupportedAppsInfo,
    StationKeys::GSMSupportedAppsInfo,
    StationKeys::WCDMA_Supported_Applications,
    StationKeys::TDSCDMASupportedAppsInfo,
    StationKeys::SubSysID,
};
constexpr const char* const kGroup14[] = {
    StationKeys::DomainName,    StationKeys::SGOffsetKHz,     StationKeys::SGSafeJammerPowerdBm,
    StationKeys::CommonLogPath, StationKeys::Faded_Diversity,
};
constexpr const char* const kGroup15[] = {
    StationKeys::CMUMainOutPort,
    StationKeys::CMUAuxOutPort,
    StationKeys::R5410AuxOutPort,
    StationKeys::OverrideAuxOutPort,
    StationKeys::EnablePX7391AnalogOutput_DelayMS,
    StationKeys::PX7391PostIM2_DelayMS,
    StationKeys::R3310_RFCal_WCDMA_TxSweep_Use_TDomain,
    StationKeys::IPaddr8470,
};
constexpr const char* const kGroup16[] = {
    StationKeys::EnableProfiling,
    StationKeys::ProfilerBitMask,
    StationKeys::BRIXDebugBitMask,
    StationKeys::BRIXWENKDebugLogLevel,
    StationKeys::BRIX_DebugFileFolderRoot,
    StationKeys::BRIX_DebugFileName,
    StationKeys::BRIX_DebugPhoneIdMask,
    StationKeys::BRIXLibraryMode,
    StationKeys::BRIXUserDefinedTransportDLLPath,
    StationKeys::BRIXUserDefinedResourceID,
    StationKeys::BRIX_COM_PORT,
    StationKeys::SequenceWindowBitMask,
    StationKeys::ProfilerStylesheet,
    StationKeys::EnableTPLLogging,
    StationKeys::InitialCheckTimeoutInMS,
    StationKeys::BRIXTargetTypeHXA,
    StationKeys::UseGetOperationModeTodetectPhone,
    StationKeys::C_Windows_SysNative_drivers_vnusbser_sys,
};
constexpr const char* const kGroup17[] = {
    StationKeys::useLTEPersonalityForCal,  StationKeys::TDSCDMA_CAL_TE_PERSONALITY,
    StationKeys::Enable_Downlink_Aux_Port, StationKeys::MultiplePortsMultipleAntennas,
    StationKeys::MultiplexerType,          StationKeys::keyPressRequiredOnPowerCycle,
};
constexpr const char* const kGroup18[] = {
    StationKeys::ExecutablePath,         StationKeys::DatabasesPath,         StationKeys::DNV_RRH_version_4,
    StationKeys::DataSetVersion,         StationKeys::LoggerVersion,         StationKeys::LogFileName,
    StationKeys::LogFileNameNoExtension, StationKeys::LogFileName_band_info, StationKeys::CrashDumpspath,
    StationKeys::NR5G_AsyncLogPcktCount, StationKeys::LogDirectory,          StationKeys::LogFileList,
    StationKeys::LogFileListUserDefined, StationKeys::LogFileListCgps,       StationKeys::UutidTimeStamp,
};
constexpr const char* const kGroup19[] = {
    StationKeys::cpinfo_numphones,  StationKeys::cpinfo_comport, StationKeys::cpinfo_uutid,
    StationKeys::cpinfo_basebandID, StationKeys::cpinfo_swRev,   StationKeys::cpinfo_path,
    StationKeys::cpinfo_serno,
};
constexpr const char* const kGroup20[] = {
    StationKeys::tempChamber_maxAirTemperature,
    StationKeys::tempChamber_minAirTemperature,
    StationKeys::tempChamber_airFlowRate,
};
constexpr const char* const kGroup21[] = {
    StationKeys::boolMultiPhoneTest,
    StationKeys::UseCPAsFullSG,
    StationKeys::EstablishSerialCommRetriesCount,
    StationKeys::TestCaseMaxSerialCommFailCount,
    StationKeys::COMPortWait_ms,
    StationKeys::SingleNodeTestTotalTime_ms,
    StationKeys::SingleNodeTestStartTimeTick,
    StationKeys::ClearTPL2,
    StationKeys::DiagFlushBufferSupported,
    StationKeys::IsEfsSyncSupported,
    StationKeys::MultiPhoneMasterTechnology,
    StationKeys::HybridModeGlobalOverride,
};
constexpr const char* const kGroup22[] = {
    StationKeys::FTMRFTestSupported,       StationKeys::FTMRFTestOverrideRFPath,
    StationKeys::FTMRFTestSkipRRA,         StationKeys::FTMRFTestClearResouceAllocations,
    StationKeys::FTMRFTestPopulateRfPaths,
};
// HWID_2 is a second array holding the text "HWID", so it equals StationKeys::HWID by content but
// not by address. The groups hold 216 pointers to 215 different texts. Code that uses the text as
// a unique index must expect this one to appear twice.
constexpr const char* const kGroup23[] = {
    StationKeys::HWID_2,
    StationKeys::IntraBandContinuousENDC,
    StationKeys::VANT_SYSTem_OPC_PollTimeoutMs,
    StationKeys::FinalizeDataLogging_PATH,
};
constexpr const char* const kGroup24[] = {
    StationKeys::SR5500_STATIC,
    StationKeys::SR5500_GSM_EQ,
    StationKeys::SR5500_GSM_RA1,
    StationKeys::SR5500_GSM_RA2,
    StationKeys::SR5500_GSM_TU1,
    StationKeys::SR5500_GSM_TU2,
    StationKeys::SR5500_GSM_TU1_PRI_STAT_SEC,
    StationKeys::SR5500_GSM_HT1,
    StationKeys::SR5500_GSM_HT2,
    StationKeys::SR5500_CDMA_1,
    StationKeys::SR5500_CDMA_2,
    StationKeys::SR5500_CDMA_3,
    StationKeys::SR5500_CDMA_4,
    StationKeys::SR5500_CDMA_5,
    StationKeys::SR5500_WCDMA_1,
    StationKeys::SR5500_WCDMA_2,
    StationKeys::SR5500_WCDMA_3,
    StationKeys::SR5500_WCDMA_4,
    StationKeys::SR5500_WCDMA_5,
    StationKeys::SR5500_WCDMA_6,
    StationKeys::SR5500_WCDMA_MOV_PROP,
    StationKeys::SR5500_WCDMA_BIRTH_DEATH_PROP,
    StationKeys::SR5500_HSDPA_PA,
    StationKeys::SR5500_HSDPA_PB,
    StationKeys::SR5500_HSDPA_VA,
};
// This array can name the OLD_ key and its earlier namesake's group can name the other without
// conflict, because the identifiers and the texts both differ.
constexpr const char* const kGroup25[] = {
    StationKeys::NumComports,
    StationKeys::RFCALDiversityUseAuxOutPort,
    StationKeys::OLD_MM_DISABLE_RF_PORT_SELECTION_IN_NON_MM_NODE,
    StationKeys::NELDER_MEAD,
    StationKeys::NELDER_MEAD_NUM_INPUTS,
    StationKeys::NELDER_MEAD_TRIAL_NUM,
    StationKeys::NELDER_MEAD_SIMPLEX_INDEX,
    StationKeys::NELDER_MEAD_FILENAME,
    StationKeys::SUB_BAND_NUM,
    StationKeys::PATH_TYPE_TO_TEST,
};

// Each row gives a title, a list of parameter records and a list of plain keys. This table has
// plain keys only, so the middle list is {}; swapping the two lists would offer strings where
// record pointers belong. The position of a row equals the number in its array name, from 0 to 25.
// A new group needs its key array and a row here, since an array without a row is not reachable
// from the table.
constexpr Group kGroups[] = {
    {"Test standard, parallel testing and interface versions", {}, kGroup0},
    {"Message logging", {}, kGroup1},
    {"Baseband identity, phone ports and SHDR mode", {}, kGroup2},
    {"UI outputs and unit-under-test identity", {}, kGroup3},
    {"Software image and NV files", {}, kGroup4},
    {"Call processor index of each technology", {}, kGroup5},
    {"Global call processor overrides", {}, kGroup6},
    {"Station settings, UE log packets and instrument addresses", {}, kGroup7},
    {"Hardware identity, library name and port list", {}, kGroup8},
    {"GNSS simulator", {}, kGroup9},
    {"Ports, stylesheets and test start time", {}, kGroup10},
    {"Multiple units under test", {}, kGroup11},
    {"Multiplexer and RF port configuration", {}, kGroup12},
    {"Supported applications, status window, data sets and tester timing", {}, kGroup13},
    {"Domain, signal generator, common log path and fading", {}, kGroup14},
    {"Instrument ports, delays and addresses", {}, kGroup15},
    {"Profiling, handset-library debugging and phone detection", {}, kGroup16},
    {"Calibration personalities, auxiliary port, multiplexer and power-cycle key press", {}, kGroup17},
    {"Paths, versions and log files", {}, kGroup18},
    {"Connected-phone information", {}, kGroup19},
    {"Temperature chamber", {}, kGroup20},
    {"Phone communication and test flow", {}, kGroup21},
    {"FTM RF-test switches", {}, kGroup22},
    {"Hardware identity, carrier aggregation, polling and data-log path", {}, kGroup23},
    {"Fading-simulator profiles", {}, kGroup24},
    {"Ports, RF calibration, optimiser and path selection", {}, kGroup25},
};

}  // namespace

// constinit makes the compiler reject this definition unless it can be initialised at compile
// time, so code that runs during the start-up of other source files finds the table already built.
// This requires kGroups to stay constexpr. The definition stands outside the unnamed namespace,
// because a name inside it could not be reached from another source file.
constinit const Table StationAndTestRunKeys{"Station and test-run keys", kGroups};

}  // namespace FunctionalIDs::Catalogue
