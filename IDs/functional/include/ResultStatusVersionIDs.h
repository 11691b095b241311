#pragma once
// Result, status and version-check identifiers: actual angle per axis, checksum,
// COM-port and version information, spur, receive-level and fading results, the
// utility application and status, FTM carrier-to-noise, NV compensation, key
// press and reset method, the software, hardware and firmware version checks and
// the IEEE resource clean-up. Vocabulary only.
//
// UDASAppPathAndName and UDASAppStartTOSec are plain texts, not records. Keys
// that occur twice: PassFailStatus/PassFailStatus_2 and
// VerifyFWVersionResult/VerifyFWVersionResult_2. Blanks at the end of "Send
// KeyPress " and of the display name "Spur Peak Power " belong to the texts.
//
// Names and lifetime: FunctionalIDs.h.

#include "IDRecords.h"

namespace FunctionalIDs {

// Actual angle per axis (4)
extern const ParameterIDRecord AngleActual;
extern const ParameterIDRecord AngleActualAxis1;
extern const ParameterIDRecord AngleActualAxis2;
extern const ParameterIDRecord AngleActualAxis3;

// Checksum, COM port and version information (5)
extern const ParameterIDRecord CheckSumQueried;
extern const ParameterIDRecord comport;
extern const ParameterIDRecord comportToVersionVector;
extern const ParameterIDRecord mobileVerInfo;
extern const ParameterIDRecord NodeName;

// Measured values, NVK upload status and fading scenario (12)
extern const ParameterIDRecord PowerVersusTime;
extern const ParameterIDRecord NVKUploadStatus;
extern const ParameterIDRecord SpurFrequency;
extern const ParameterIDRecord SpurLevel;
extern const ParameterIDRecord SpurMargin;
extern const ParameterIDRecord SpurWidth;
extern const ParameterIDRecord SpurPeakFreq;
extern const ParameterIDRecord SpurPeakPwr;
extern const ParameterIDRecord Fading_Scenario_2;
extern const ParameterIDRecord Downlink_Rx_Level;
extern const ParameterIDRecord Downlink_Rssi;
extern const ParameterIDRecord RxAGC;

// Utility application and status (5)
extern const ParameterIDRecord CPAppName;
extern const ParameterIDRecord CPAppRev;
extern const ParameterIDRecord utilityStatus;
extern const ParameterIDRecord utilityStatusDesc;
extern const ParameterIDRecord generalSearchIterations;

// FTM carrier-to-noise (5)
extern const ParameterIDRecord FTMCtoN;
extern const ParameterIDRecord FTMCtoNWithRF;
extern const ParameterIDRecord FTMCtoNWithNoRF;
extern const ParameterIDRecord FTMCtoNMin;
extern const ParameterIDRecord FTMCtoNMax;

// NV compensation (1)
extern const ParameterIDRecord NV_Compensation;

// Key press and reset method (2)
extern const ParameterIDRecord Send_KeyPress_;
extern const ParameterIDRecord PhoneResetMethod;

// Software and hardware version check (7)
extern const ParameterIDRecord VerifySWVersionResult;
extern const ParameterIDRecord VerifyHWVersionResult;
extern const ParameterIDRecord PassFailStatus;
extern const ParameterIDRecord VerifySWPrint;
extern const ParameterIDRecord SWVersion;
extern const ParameterIDRecord VerifyHWPrint;
extern const ParameterIDRecord HWVersion;

// Firmware version check and device resource (7)
extern const ParameterIDRecord VerifyFWVersionResult;
extern const ParameterIDRecord PassFailStatus_2;
extern const ParameterIDRecord FWPrint;
extern const ParameterIDRecord ForceClearDeviceResource;
extern const ParameterIDRecord ForceClearAPIVersion;
extern const ParameterIDRecord FWVersion;
extern const ParameterIDRecord VerifyFWVersionResult_2;

// IEEE resource clean-up (1)
extern const ParameterIDRecord CleanupIEEEResourceResult;

// Application path and start time-out keys (2)
extern const char UDASAppPathAndName[];
extern const char UDASAppStartTOSec[];

}  // namespace FunctionalIDs
