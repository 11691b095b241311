#pragma once
// Angle, command, power-supply and upload option identifiers: spurs-only
// indicator, desired angle and offset per axis, carrier frequency, checksums,
// command codes, logging switches, power reporting, power-supply sequencing, the
// NVK and XML upload options and the crash-dump waits. Vocabulary only; nothing
// looks a row up.
//
// "PowerSupplyToggleDelay" and "PowerSupplyPowerUpDelay" exist again among the
// phone-control identifiers (PhoneControlIDs.h, with the unit "ms"), and
// "CheckSum" is also a test case; each is a constant of its own.
//
// Names and lifetime: FunctionalIDs.h.

#include "IDRecords.h"

namespace FunctionalIDs {

// Spurs-only indicator, desired angle, configuration counter and axis (7)
extern const ParameterIDRecord AmbientSpursOnlyIndicator;
extern const ParameterIDRecord AngleDesired;
extern const ParameterIDRecord AngleDesiredAxis1;
extern const ParameterIDRecord AngleDesiredAxis2;
extern const ParameterIDRecord AngleDesiredAxis3;
extern const ParameterIDRecord ARPCConfigParamsCounter;
extern const ParameterIDRecord Axis;

// Carrier frequency, checksums and command codes (6)
extern const ParameterIDRecord CarrFreqMHz;
extern const ParameterIDRecord CheckSum;
extern const ParameterIDRecord CheckSumExpected;
extern const ParameterIDRecord execute;
extern const ParameterIDRecord SubsysCmdCode;
extern const ParameterIDRecord FTMCmdCode;

// Guard band, harmonic, level, logging, marker time and handset transmit power (7)
extern const ParameterIDRecord GuardBand;
extern const ParameterIDRecord Harmonic;
extern const ParameterIDRecord Level;
extern const ParameterIDRecord LogLocal;
extern const ParameterIDRecord LogLocalOverride;
extern const ParameterIDRecord MarkerTime;
extern const ParameterIDRecord MobTxPwr;

// Offsets per axis (4)
extern const ParameterIDRecord Offset;
extern const ParameterIDRecord OffsetAxis1;
extern const ParameterIDRecord OffsetAxis2;
extern const ParameterIDRecord OffsetAxis3;

// Power reporting and power supply (5)
extern const ParameterIDRecord PowerReportInteral;
extern const ParameterIDRecord PowerSupplyToggleDelay;
extern const ParameterIDRecord PowerSupplyPowerUpDelay;
extern const ParameterIDRecord PowerSupplyWaitForVoltagePwrDwn;
extern const ParameterIDRecord PowerSupplyOffVoltageThresh;

// NVK upload (6)
extern const ParameterIDRecord Nvk_Uplod_Util_NvkFilePathAndName;
extern const ParameterIDRecord NVKUploadFailAction;
extern const ParameterIDRecord ResetPhoneAfterNvkUpld;
extern const ParameterIDRecord LoadNVsFromNVK;
extern const ParameterIDRecord ResetSettlingDelay;
extern const ParameterIDRecord NVK_Upload_PhoneMode;

// Crash dump (4)
extern const ParameterIDRecord CrashDumpStart_Timeout;
extern const ParameterIDRecord CrashDumpDone_Timeout;
extern const ParameterIDRecord PostCrashDump_Wait;
extern const ParameterIDRecord PostCrashDump_Command;

// XML upload and reset time-out (6)
extern const ParameterIDRecord XML_File_Name;
extern const ParameterIDRecord ResetPhoneAfterXMLUpload;
extern const ParameterIDRecord XMLUploadPhoneMode;
extern const ParameterIDRecord XMLUploadFailAction;
extern const ParameterIDRecord Char_XML_File_Name;
extern const ParameterIDRecord ResetTimeOut;

}  // namespace FunctionalIDs
