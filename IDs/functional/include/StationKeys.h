#pragma once
// Station and test-run keys: texts that name station settings, repository keys
// and run values of the framework's test cases.
//
// Read at run time: the GPIB transport of the utility library reads
// StationConfigGPIBTimeout_s (whole seconds) from the framework's global
// repository. Twenty texts here equal keys of the framework configuration
// constants or of the common identifiers (CommonIDs); a key is the same key
// whichever constant holds its text. "HWID" is declared twice (HWID, HWID_2).
// The texts are constant-initialised, so any unit may read them at any time.
//
// Names and lifetime: FunctionalIDs.h.

namespace FunctionalIDs::StationKeys {

// Test standard, parallel testing and interface versions (5)
extern const char ActiveStd[];
extern const char boolParallelPhoneTest[];
extern const char intParallelPhoneTest[];
extern const char UIManagerVersion[];
extern const char CommonMeasurementManagerVersion[];

// Message logging (4)
extern const char Message_String[];
extern const char Messages_Delimiter[];
extern const char Message_Mask[];
extern const char Message_SSID[];

// Baseband identity, phone ports and SHDR mode (5)
extern const char Ask_Baseband_ID[];
extern const char COMPort[];
extern const char comPorts[];
extern const char BootLoaderCOMPort[];
extern const char EnableSHDRMode[];

// UI outputs and unit-under-test identity (6)
extern const char disableDebugOut[];
extern const char disableLogOut[];
extern const char disableErrorOut[];
extern const char disableTPLOut[];
extern const char suppressModalDlg[];
extern const char forgetUutId[];

// Software image and NV files (7)
extern const char CfgID_ImgName[];
extern const char CfgID_ImgVer[];
extern const char CfgID_ImgPath[];
extern const char CfgID_ImgUNCPath[];
extern const char cfgID_staticNVK_file[];
extern const char cfgID_NVXML_file[];
extern const char cfgID_NVDef_file[];

// Call processor index of each technology (10)
extern const char CallProcessorIndex_CDMA2000[];
extern const char CallProcessorIndex_HDR[];
extern const char CallProcessorIndex_LTE[];
extern const char SecondCallProcessorIndex_LTE[];
extern const char ActiveCallProcessorIndex_LTE[];
extern const char CallProcessorIndex_GSM[];
extern const char CallProcessorIndex_WCDMA[];
extern const char CallProcessorIndex_TDSCDMA[];
extern const char SecondCallProcessorIndex_TDSCDMA[];
extern const char CallProcessorIndex_NR[];

// Global call processor overrides (7)
extern const char CallProcessorIndexGlobalOverride_CDMA2000[];
extern const char CallProcessorIndexGlobalOverride_HDR[];
extern const char CallProcessorIndexGlobalOverride_LTE[];
extern const char CallProcessorIndexGlobalOverride_GSM[];
extern const char CallProcessorIndexGlobalOverride_WCDMA[];
extern const char CallProcessorIndexGlobalOverride_TDSCDMA[];
extern const char HDRMaxNumCallProcessors[];

// Station settings, UE log packets and instrument addresses (5)
extern const char StationConfigDisableAuxOutputPort[];
extern const char StationConfigGPIBTimeout_s[];
extern const char Save_UE_log_packets_to_Text[];
extern const char CMW100_ASN1_Coder_VISA_Address[];
extern const char RV9100HWSlot[];

// Hardware identity, library name and port list (5)
extern const char HWID[];
extern const char BoardID[];
extern const char PlatformID[];
extern const char dllName[];
extern const char comportInfoVector[];

// GNSS simulator (11)
extern const char GPS_RF_Nominal_Output_Power[];
extern const char GLO_RF_Nominal_Output_Power[];
extern const char BDS_RF_Nominal_Output_Power[];
extern const char GAL_RF_Nominal_Output_Power[];
extern const char GPS_L5_RF_Nominal_Output_Power[];
extern const char GAL_E5a_RF_Nominal_Output_Power[];
extern const char BDS_B2a_RF_Nominal_Output_Power[];
extern const char NavIC_RF_Nominal_Output_Power[];
extern const char PrimarySimulatorSignalGain[];
extern const char GPS_Emulator1_Output_0_CalPathNumber[];
extern const char GNSS_CW_Jammer_Index[];

// Ports, stylesheets and test start time (6)
extern const char useAllComPorts[];
extern const char StylesheetDir[];
extern const char FinalizeDataLoggingTimeStamp[];
extern const char TestStarttime[];
extern const char TestStarttimeUTC[];
extern const char UseTestStarttime[];

// Multiple units under test (6)
extern const char MultipleUUTIDString[];
extern const char MultipleUUTPathString[];
extern const char MultipleBasebandIDString[];
extern const char MultipleBasebandPathString[];
extern const char UUTIndexToString[];
extern const char Multi_DUT_Index[];

// Multiplexer and RF port configuration (8)
extern const char MM_DISABLE_RF_PORT_SELECTION_IN_NON_MM_NODE[];
extern const char MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG[];
extern const char MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT[];
extern const char MM_Ports_For_AntNumbers[];
extern const char MM_Paths_For_AntNumbers[];
extern const char MCI_VNT_SCPI_EQUIPMENT_DEVICE_RF_PORT_CONFIG[];
extern const char MULTIPLEX_MANAGER_CONFIG_FILE[];
extern const char MULTIPLEX_MANAGER_INTERFACE_DLL_PATH[];

// Supported applications, status window, data sets and tester timing (13)
extern const char SupportedAppsNames[];
extern const char SupportedAppsRevs[];
extern const char awgnBackoffPX7391[];
extern const char Display_Status_Window[];
extern const char Test_In_Progress_File_Name[];
extern const char dsLogID[];
extern const char globalDSRefs[];
extern const char PX7391_App_Change_Timeout_In_Seconds[];
extern const char CDMA2000SupportedAppsInfo[];
extern const char GSMSupportedAppsInfo[];
extern const char WCDMA_Supported_Applications[];
extern const char TDSCDMASupportedAppsInfo[];
extern const char SubSysID[];

// Domain, signal generator, common log path and fading (5)
extern const char DomainName[];
extern const char SGOffsetKHz[];
extern const char SGSafeJammerPowerdBm[];
extern const char CommonLogPath[];
extern const char Faded_Diversity[];

// Instrument ports, delays and addresses (8)
extern const char CMUMainOutPort[];
extern const char CMUAuxOutPort[];
extern const char R5410AuxOutPort[];
extern const char OverrideAuxOutPort[];
extern const char EnablePX7391AnalogOutput_DelayMS[];
extern const char PX7391PostIM2_DelayMS[];
extern const char R3310_RFCal_WCDMA_TxSweep_Use_TDomain[];
extern const char IPaddr8470[];

// Profiling, handset-library debugging and phone detection (18)
extern const char EnableProfiling[];
extern const char ProfilerBitMask[];
extern const char BRIXDebugBitMask[];
extern const char BRIXWENKDebugLogLevel[];
extern const char BRIX_DebugFileFolderRoot[];
extern const char BRIX_DebugFileName[];
extern const char BRIX_DebugPhoneIdMask[];
extern const char BRIXLibraryMode[];
extern const char BRIXUserDefinedTransportDLLPath[];
extern const char BRIXUserDefinedResourceID[];
extern const char BRIX_COM_PORT[];
extern const char SequenceWindowBitMask[];
extern const char ProfilerStylesheet[];
extern const char EnableTPLLogging[];
extern const char InitialCheckTimeoutInMS[];
extern const char BRIXTargetTypeHXA[];
extern const char UseGetOperationModeTodetectPhone[];
extern const char C_Windows_SysNative_drivers_vnusbser_sys[];

// Calibration personalities, auxiliary port, multiplexer and power-cycle key press (6)
extern const char useLTEPersonalityForCal[];
extern const char TDSCDMA_CAL_TE_PERSONALITY[];
extern const char Enable_Downlink_Aux_Port[];
extern const char MultiplePortsMultipleAntennas[];
extern const char MultiplexerType[];
extern const char keyPressRequiredOnPowerCycle[];

// Paths, versions and log files (15)
extern const char ExecutablePath[];
extern const char DatabasesPath[];
extern const char DNV_RRH_version_4[];
extern const char DataSetVersion[];
extern const char LoggerVersion[];
extern const char LogFileName[];
extern const char LogFileNameNoExtension[];
extern const char LogFileName_band_info[];
extern const char CrashDumpspath[];
extern const char NR5G_AsyncLogPcktCount[];
extern const char LogDirectory[];
extern const char LogFileList[];
extern const char LogFileListUserDefined[];
extern const char LogFileListCgps[];
extern const char UutidTimeStamp[];

// Connected-phone information (7)
extern const char cpinfo_numphones[];
extern const char cpinfo_comport[];
extern const char cpinfo_uutid[];
extern const char cpinfo_basebandID[];
extern const char cpinfo_swRev[];
extern const char cpinfo_path[];
extern const char cpinfo_serno[];

// Temperature chamber (3)
extern const char tempChamber_maxAirTemperature[];
extern const char tempChamber_minAirTemperature[];
extern const char tempChamber_airFlowRate[];

// Phone communication and test flow (12)
extern const char boolMultiPhoneTest[];
extern const char UseCPAsFullSG[];
extern const char EstablishSerialCommRetriesCount[];
extern const char TestCaseMaxSerialCommFailCount[];
extern const char COMPortWait_ms[];
extern const char SingleNodeTestTotalTime_ms[];
extern const char SingleNodeTestStartTimeTick[];
extern const char ClearTPL2[];
extern const char DiagFlushBufferSupported[];
extern const char IsEfsSyncSupported[];
extern const char MultiPhoneMasterTechnology[];
extern const char HybridModeGlobalOverride[];

// FTM RF-test switches (5)
extern const char FTMRFTestSupported[];
extern const char FTMRFTestOverrideRFPath[];
extern const char FTMRFTestSkipRRA[];
extern const char FTMRFTestClearResouceAllocations[];
extern const char FTMRFTestPopulateRfPaths[];

// Hardware identity, carrier aggregation, polling and data-log path (4)
extern const char HWID_2[];
extern const char IntraBandContinuousENDC[];
extern const char VANT_SYSTem_OPC_PollTimeoutMs[];
extern const char FinalizeDataLogging_PATH[];

// Fading-simulator profiles (25)
extern const char SR5500_STATIC[];
extern const char SR5500_GSM_EQ[];
extern const char SR5500_GSM_RA1[];
extern const char SR5500_GSM_RA2[];
extern const char SR5500_GSM_TU1[];
extern const char SR5500_GSM_TU2[];
extern const char SR5500_GSM_TU1_PRI_STAT_SEC[];
extern const char SR5500_GSM_HT1[];
extern const char SR5500_GSM_HT2[];
extern const char SR5500_CDMA_1[];
extern const char SR5500_CDMA_2[];
extern const char SR5500_CDMA_3[];
extern const char SR5500_CDMA_4[];
extern const char SR5500_CDMA_5[];
extern const char SR5500_WCDMA_1[];
extern const char SR5500_WCDMA_2[];
extern const char SR5500_WCDMA_3[];
extern const char SR5500_WCDMA_4[];
extern const char SR5500_WCDMA_5[];
extern const char SR5500_WCDMA_6[];
extern const char SR5500_WCDMA_MOV_PROP[];
extern const char SR5500_WCDMA_BIRTH_DEATH_PROP[];
extern const char SR5500_HSDPA_PA[];
extern const char SR5500_HSDPA_PB[];
extern const char SR5500_HSDPA_VA[];

// Ports, RF calibration, optimiser and path selection (10)
extern const char NumComports[];
extern const char RFCALDiversityUseAuxOutPort[];
extern const char OLD_MM_DISABLE_RF_PORT_SELECTION_IN_NON_MM_NODE[];
extern const char NELDER_MEAD[];
extern const char NELDER_MEAD_NUM_INPUTS[];
extern const char NELDER_MEAD_TRIAL_NUM[];
extern const char NELDER_MEAD_SIMPLEX_INDEX[];
extern const char NELDER_MEAD_FILENAME[];
extern const char SUB_BAND_NUM[];
extern const char PATH_TYPE_TO_TEST[];

}  // namespace FunctionalIDs::StationKeys
