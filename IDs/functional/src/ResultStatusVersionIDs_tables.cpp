// Result, status and version-check identifiers: the table, in declaration order.

#include "ResultStatusVersionIDs.h"

#include "FunctionalIDsCatalogue.h"
#include "ValueFormatters.h"

namespace FunctionalIDs {

// Fields: key, display name, unit, level, flag, formatter, radix.

// Actual angle per axis (4)
const ParameterIDRecord AngleActual{"AngleActual", "Angle Actual", "", 0, 1, nullptr, 10};
// Key and display name are equal for the three axes, but the record above shows "Angle Actual" for
// the key AngleActual. Search by key, as the displayed text may differ.
const ParameterIDRecord AngleActualAxis1{"AngleActualAxis1", "AngleActualAxis1", "", 0, 1, nullptr, 10};
const ParameterIDRecord AngleActualAxis2{"AngleActualAxis2", "AngleActualAxis2", "", 0, 1, nullptr, 10};
const ParameterIDRecord AngleActualAxis3{"AngleActualAxis3", "AngleActualAxis3", "", 0, 1, nullptr, 10};

// Checksum, COM port and version information (5)
const ParameterIDRecord CheckSumQueried{"CheckSumQueried", "CheckSumQueried", "", 0, 1, nullptr, 10};
const ParameterIDRecord comport{"comport", "comport", "", 0, 1, nullptr, 10};
const ParameterIDRecord comportToVersionVector{
    "comportToVersionVector", "comportToVersionVector", "", 0, 1, nullptr, 10};
const ParameterIDRecord mobileVerInfo{"mobileVerInfo", "mobileVerInfo", "", 0, 1, nullptr, 10};
const ParameterIDRecord NodeName{"NodeName", "NodeName", "", 0, 1, nullptr, 10};

// Measured values, NVK upload status and fading scenario (12)
const ParameterIDRecord PowerVersusTime{"PowerVersusTime", "PwrVsTime", "dBm", 0, 1, nullptr, 10};
const ParameterIDRecord NVKUploadStatus{"NVKUploadStatus", "NVK Upload Status", "bool", 0, 1, nullptr, 10};
const ParameterIDRecord SpurFrequency{"SpurFrequency", "Spur Freq", "MHz", 0, 1, nullptr, 10};
// The display name can use other words than the key: SpurLevel is shown as "Spur Power". Changing
// the label does not affect code that looks for the key.
const ParameterIDRecord SpurLevel{"SpurLevel", "Spur Power", "dBm", 0, 1, nullptr, 10};
// The unit is dB and not dBm because a margin is the difference of two levels: a spur at -40 dBm
// against a limit of -36 dBm is 4 dB away from it.
const ParameterIDRecord SpurMargin{"SpurMargin", "Spur Margin", "dB", 0, 1, nullptr, 10};
// Width has the same unit as the spur frequencies, so the values combine without conversion; a
// width of 200 kHz is 0.2 here.
const ParameterIDRecord SpurWidth{"SpurWidth", "Spur Width", "MHz", 0, 1, nullptr, 10};
const ParameterIDRecord SpurPeakFreq{"SpurPeakFreq", "Spur Peak Freq", "MHz", 0, 1, nullptr, 10};
const ParameterIDRecord SpurPeakPwr{"SpurPeakPwr", "Spur Peak Power ", "dBm", 0, 1, nullptr, 10};
// The suffix _2 is part of the variable name only, and the key remains "Fading Scenario".
const ParameterIDRecord Fading_Scenario_2{"Fading Scenario", "Fading Scnario", " ", 0, 1, nullptr, 10};
const ParameterIDRecord Downlink_Rx_Level{"Downlink Rx Level", "Rx Level", "dBm", 0, 1, nullptr, 10};
const ParameterIDRecord Downlink_Rssi{"Downlink Rssi", "RSSI", "", 0, 1, nullptr, 10};
const ParameterIDRecord RxAGC{"RxAGC", "Rx AGC", "", 0, 1, nullptr, 10};

// Utility application and status (5)
const ParameterIDRecord CPAppName{"CPAppName", "App Name", "", 0, 1, nullptr, 10};
const ParameterIDRecord CPAppRev{"CPAppRev", "App Rev", "", 0, 1, nullptr, 10};
const ParameterIDRecord utilityStatus{"utilityStatus", "Status", "", 0, 1, nullptr, 10};
const ParameterIDRecord utilityStatusDesc{"utilityStatusDesc", "Description", "", 0, 1, nullptr, 10};
const ParameterIDRecord generalSearchIterations{
    "generalSearchIterations", "Search Iterations", "", 0, 1, nullptr, 10};

// FTM carrier-to-noise (5)
const ParameterIDRecord FTMCtoN{"FTMCtoN", "FTM CtoN", "", 0, 1, nullptr, 10};
const ParameterIDRecord FTMCtoNWithRF{"FTMCtoNWithRF", "FTM CtoN With RF", "", 0, 1, nullptr, 10};
const ParameterIDRecord FTMCtoNWithNoRF{"FTMCtoNWithNoRF", "FTM CtoN With NoRF", "", 0, 1, nullptr, 10};
const ParameterIDRecord FTMCtoNMin{"FTMCtoNMin", "FTM CtoN Min", "", 0, 1, nullptr, 10};
const ParameterIDRecord FTMCtoNMax{"FTMCtoNMax", "FTM CtoN Max", "", 0, 1, nullptr, 10};

// NV compensation (1)
const ParameterIDRecord NV_Compensation{
    "NV_Compensation", "NV Compensation Pass/Fail Result", "", 0, 1, nullptr, 10};

// Key press and reset method (2)
const ParameterIDRecord Send_KeyPress_{"Send KeyPress ", "Send KeyPress ", "", 1000, 1, nullptr, 10};
// Level 20 occurs once in this table; the other records use 0 or 1000. The key has no spaces and
// no formatter is set, unlike "Phone Reset Method" in the phone-control table.
const ParameterIDRecord PhoneResetMethod{"PhoneResetMethod", "PhoneResetMethod", "", 20, 1, nullptr, 10};

// Software and hardware version check (7)
const ParameterIDRecord VerifySWVersionResult{
    "VerifySWVersionResult", "System SW Version on phone", "", 0, 1, nullptr, 10};
const ParameterIDRecord VerifyHWVersionResult{
    "VerifyHWVersionResult", "System HW Version on phone", "", 0, 1, nullptr, 10};
const ParameterIDRecord PassFailStatus{"PassFailStatus", "Pass/Fail status of test", "", 0, 1, nullptr, 10};
// "Action" is the display name of four records: this one, VerifyHWPrint, FWPrint and
// ForceClearDeviceResource. The label alone cannot tell them apart, so anything that stores or
// searches for them needs the key.
const ParameterIDRecord VerifySWPrint{"VerifySWPrint", "Action", "", 0, 1, FormatPrintOutCheckValue, 10};
const ParameterIDRecord SWVersion{"SWVersion", "Software version to check against", "", 0, 1, nullptr, 10};
const ParameterIDRecord VerifyHWPrint{"VerifyHWPrint", "Action", "", 0, 1, FormatPrintOutCheckValue, 10};
const ParameterIDRecord HWVersion{"HWVersion", "Hardware version to check against", "", 0, 1, nullptr, 10};

// Firmware version check and device resource (7)
const ParameterIDRecord VerifyFWVersionResult{
    "VerifyFWVersionResult", "Call Box FW Version", "", 0, 1, nullptr, 10};
// This record repeats the key, label and other fields of PassFailStatus in the previous section.
// They are still two objects with different addresses, so code comparing pointers sees two
// identifiers where code comparing keys sees one.
const ParameterIDRecord PassFailStatus_2{"PassFailStatus", "Pass/Fail status of test", "", 0, 1, nullptr, 10};
const ParameterIDRecord FWPrint{"FWPrint", "Action", "", 0, 1, FormatPrintOutCheckValue, 10};
const ParameterIDRecord ForceClearDeviceResource{"ForceClearDeviceResource", "Action", "", 0, 1,
                                                 FormatPrintOutCheckValue,   10};
const ParameterIDRecord ForceClearAPIVersion{"ForceClearAPIVersion",   "Version", "", 0, 1,
                                             FormatPrintOutCheckValue, 10};
const ParameterIDRecord FWVersion{"FWVersion", "Firmware version to check against", "", 0, 1, nullptr, 10};
// The key is the same as that of the first record in this section, but label and level differ:
// "VerifyFWVersionResult" and 1000 here against "Call Box FW Version" and 0 there. A map indexed
// by key can keep only one of them.
const ParameterIDRecord VerifyFWVersionResult_2{
    "VerifyFWVersionResult", "VerifyFWVersionResult", "", 1000, 1, nullptr, 10};

// IEEE resource clean-up (1)
const ParameterIDRecord CleanupIEEEResourceResult{
    "CleanupIEEEResourceResult", "Cleanup IEEE resource", "", 0, 1, nullptr, 10};

// Application path and start time-out keys (2)
const char UDASAppPathAndName[] = "UDASAppPathAndName";
// These two are bare character arrays with no label, unit or radix, so they cannot go into a list
// of record pointers. As arrays their size includes the terminating null: 18 bytes for the 17
// characters of this one.
const char UDASAppStartTOSec[] = "UDASAppStartTOSec";

}  // namespace FunctionalIDs

namespace FunctionalIDs::Catalogue {
namespace {

constexpr const ParameterIDRecord* const kGroup0[] = {
    &AngleActual,
    &AngleActualAxis1,
    &AngleActualAxis2,
    &AngleActualAxis3,
};
constexpr const ParameterIDRecord* const kGroup1[] = {
    &CheckSumQueried, &comport, &comportToVersionVector, &mobileVerInfo, &NodeName,
};
// The twelve entries are in definition order, reading each row from left to right. The second row
// begins with SpurPeakFreq, the seventh entry.
constexpr const ParameterIDRecord* const kGroup2[] = {
    &PowerVersusTime, &NVKUploadStatus, &SpurFrequency,     &SpurLevel,         &SpurMargin,    &SpurWidth,
    &SpurPeakFreq,    &SpurPeakPwr,     &Fading_Scenario_2, &Downlink_Rx_Level, &Downlink_Rssi, &RxAGC,
};
constexpr const ParameterIDRecord* const kGroup3[] = {
    &CPAppName, &CPAppRev, &utilityStatus, &utilityStatusDesc, &generalSearchIterations,
};
constexpr const ParameterIDRecord* const kGroup4[] = {
    &FTMCtoN, &FTMCtoNWithRF, &FTMCtoNWithNoRF, &FTMCtoNMin, &FTMCtoNMax,
};
constexpr const ParameterIDRecord* const kGroup5[] = {
    &NV_Compensation,
};
constexpr const ParameterIDRecord* const kGroup6[] = {
    &Send_KeyPress_,
    &PhoneResetMethod,
};
// This group uses PassFailStatus and the next one PassFailStatus_2. Exchanging them would not show
// in the keys but would change which object each group refers to.
constexpr const ParameterIDRecord* const kGroup7[] = {
    &VerifySWVersionResult,
    &VerifyHWVersionResult,
    &PassFailStatus,
    &VerifySWPrint,
    &SWVersion,
    &VerifyHWPrint,
    &HWVersion,
};
// The first and last entries have equal keys. A forward search that stops at the first match
// returns the level 0 record and never reaches the level 1000 one; reordering the entries would
// reverse that.
constexpr const ParameterIDRecord* const kGroup8[] = {
    &VerifyFWVersionResult,    &PassFailStatus_2,     &FWPrint,
    &ForceClearDeviceResource, &ForceClearAPIVersion, &FWVersion,
    &VerifyFWVersionResult_2,
};
constexpr const ParameterIDRecord* const kGroup9[] = {
    &CleanupIEEEResourceResult,
};
// The element type is a pointer to characters, unlike the record pointers in the arrays above.
// Each entry points at the named array itself, which has static storage and so outlives any user
// of the table.
constexpr const char* const kGroup10[] = {
    UDASAppPathAndName,
    UDASAppStartTOSec,
};

// Each group fills either its record list or its key list. The last entry leaves the second member
// empty and puts kGroup10 in the third, because its elements are strings. Code that walks only the
// record lists finds 49 records and sees the last group as empty; it has to visit the third member
// too to reach the two keys.
constexpr Group kGroups[] = {
    {"Actual angle per axis", kGroup0, {}},
    {"Checksum, COM port and version information", kGroup1, {}},
    {"Measured values, NVK upload status and fading scenario", kGroup2, {}},
    {"Utility application and status", kGroup3, {}},
    {"FTM carrier-to-noise", kGroup4, {}},
    {"NV compensation", kGroup5, {}},
    {"Key press and reset method", kGroup6, {}},
    {"Software and hardware version check", kGroup7, {}},
    {"Firmware version check and device resource", kGroup8, {}},
    {"IEEE resource clean-up", kGroup9, {}},
    {"Application path and start time-out keys", {}, kGroup10},
};

}  // namespace

// Because of constinit, the build stops if an initialiser can no longer be evaluated at compile
// time, for example after a group is changed to be filled by a run-time call.
constinit const Table ResultStatusVersion{"Result, status and version-check identifiers", kGroups};

}  // namespace FunctionalIDs::Catalogue
