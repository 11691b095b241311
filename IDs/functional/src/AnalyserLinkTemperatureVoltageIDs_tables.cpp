// Analyser, serial-link, temperature and voltage setting identifiers: the table, in declaration order.

#include "AnalyserLinkTemperatureVoltageIDs.h"

#include "FunctionalIDsCatalogue.h"
#include "ValueFormatters.h"

namespace FunctionalIDs {

// Fields: key, display name, unit, level, flag, formatter, radix.

// Resolution and measurement bandwidths (2)
const ParameterIDRecord ResolutionBandWidth{"ResolutionBandWidth", "RBW", "kHz", 0, 1, nullptr, 10};
// The fields are positional: here the key is "MeasBandWidth", the display name "Meas BW", the unit
// "kHz", the level 0, the flag 1, no formatter and radix 10. Key and display name are both plain
// strings, so swapping them still compiles.
const ParameterIDRecord MeasBandWidth{"MeasBandWidth", "Meas BW", "kHz", 0, 1, nullptr, 10};

// RF output port and antenna switching (3)
const ParameterIDRecord RFOutPort{"RFOutPort", "RF Out Port", "", 0, 1, FormatRFPortTypeValue, 10};
// This row names no formatter, unlike RFOutPort above it, which needs FormatRFPortTypeValue to
// print its value.
const ParameterIDRecord AntSwitching{"AntSwitching", "Enable Antennna Port Switching", "", 0, 1, nullptr, 10};
const ParameterIDRecord AntPortState{"AntPortState", "Antennna Port State", "", 0, 1, nullptr, 10};

// Receive chains (3)
const ParameterIDRecord RXChain{"RXChain", "RX Chain", "", 0, 1, FormatRxChainTypeValue, 10};
// This row has the same key and display name as RXChain and differs only in its formatter,
// FormatRxChainTypeDualValue. The key text "RXChain" therefore cannot tell the two apart; code
// that needs the dual form must use this constant.
const ParameterIDRecord RXChain_2{"RXChain", "RX Chain", "", 0, 1, FormatRxChainTypeDualValue, 10};
// Has a key of its own but shares the single-chain formatter with RXChain, not the dual one of
// RXChain_2.
const ParameterIDRecord RXChainPhoneLogs{
    "RXChainPhoneLogs", "RX Chain of Phone Logs", "", 0, 1, FormatRxChainTypeValue, 10};

// Sweep and attenuation (5)
const ParameterIDRecord BurstsPerSweep{"BurstsPerSweep", "Bursts Per Sweep", "", 0, 1, nullptr, 10};
const ParameterIDRecord SAPwrTarget{"SAPwrTarget", "Auto Attenuation Power Target", "", 0, 1, nullptr, 10};
const ParameterIDRecord SAAttn{"SAAttn", "Atten", "", 0, 1, nullptr, 10};
const ParameterIDRecord SAAttTotal{"SAAttTotal", "Total Atten", "", 0, 1, nullptr, 10};
// Printed through the yes/no formatter, whereas VideoAverageState further down uses the on/off
// one, so the two switches do not share a wording.
const ParameterIDRecord SAAttnAuto{"SAAttnAuto", "Auto Atten", "", 0, 1, FormatYesNoValue, 10};

// Serial communication (5)
const ParameterIDRecord SerialCommPresent{"SerialCommPresent", "Serial Comm Present", "", 0, 1, nullptr, 10};
const ParameterIDRecord SerialCommState{"SerialCommState", "Serial Comm State", "", 0, 1, nullptr, 10};
// From here to SerialCommDiscTO the level is 20 instead of the 0 of the two rows above, and the
// display name simply repeats the key.
const ParameterIDRecord SerialCommStatePost{
    "SerialCommStatePost", "SerialCommStatePost", "", 20, 1, nullptr, 10};
const ParameterIDRecord SerialCommConnTO{"SerialCommConnTO", "SerialCommConnTO", "", 20, 1, nullptr, 10};
const ParameterIDRecord SerialCommDiscTO{"SerialCommDiscTO", "SerialCommDiscTO", "", 20, 1, nullptr, 10};

// Soak time, span, spur levels, frequency range, detector, preamplifier and coupling (9)
const ParameterIDRecord SoakTime{"SoakTime", "SoakTime", "", 0, 1, nullptr, 10};
// The unit is MHz while the bandwidth rows use kHz, so the numbers are not directly comparable: a
// span of 1 equals a bandwidth of 1000.
const ParameterIDRecord Span{"Span", "Span", "MHz", 0, 1, nullptr, 10};
const ParameterIDRecord SpurDetectionLevel{"SpurDetectionLevel", "Spur Detect Lvl", "dBm", 0, 1, nullptr, 10};
// Level 1000 starts here and holds up to EnablePreamp. The unit is empty, unlike the dBm of
// SpurDetectionLevel, so the record alone does not tell a reader the unit of the value.
const ParameterIDRecord SpurMaxLevel{"SpurMaxLevel", "SpurMaxLevel", "", 1000, 1, nullptr, 10};
const ParameterIDRecord StartFrequency{"StartFrequency", "StartFrequency", "", 1000, 1, nullptr, 10};
const ParameterIDRecord StopFrequency{"StopFrequency", "StopFrequency", "", 1000, 1, nullptr, 10};
const ParameterIDRecord DetectorType{"DetectorType", "DetectorType", "", 1000, 1, nullptr, 10};
const ParameterIDRecord EnablePreamp{"EnablePreamp", "EnablePreamp", "", 1000, 1, nullptr, 10};
// Back to level 0, although the row stands in the same group as the level 1000 rows.
const ParameterIDRecord DCCoupled{"DCCoupled", "DCCoupled", "", 0, 1, nullptr, 10};

// Technology (1)
const ParameterIDRecord Technology{"Technology", "Technology", "", 0, 1, FormatTechnologyValue, 10};

// Temperature (8)
const ParameterIDRecord TemperatureConfigParamsCounter{
    "TemperatureConfigParamsCounter", "TemperatureConfigParamsCounter", "", 0, 1, nullptr, 10};
const ParameterIDRecord TemperatureDesired{"TemperatureDesired", "Temp", "C", 0, 1, nullptr, 10};
const ParameterIDRecord TemperatureMeasured{"TemperatureMeasured", "Temp Measured", "C", 0, 1, nullptr, 10};
// Shares the display name "Temp Measured" and the unit with TemperatureMeasured; only the key
// separates the value before the soak from the other one in output.
const ParameterIDRecord TemperatureMeasuredPreSoak{
    "TemperatureMeasuredPreSoak", "Temp Measured", "C", 0, 1, nullptr, 10};
const ParameterIDRecord TemperatureSettingTimeOut{
    "TemperatureSettingTimeOut", "TemperatureSettingTimeOut", "", 0, 1, nullptr, 10};
const ParameterIDRecord TemperatureTolerance{
    "TemperatureTolerance", "TemperatureTolerance", "", 0, 1, nullptr, 10};
const ParameterIDRecord TemperatureSyncronization{
    "TemperatureSyncronization", "TemperatureSyncronization", "", 0, 1, nullptr, 10};
const ParameterIDRecord MasterSynchronization{
    "MasterSynchronization", "MasterSynchronization", "", 0, 1, nullptr, 10};

// Tolerance per axis, station calibration and velocity per axis (9)
const ParameterIDRecord Tolerance{"Tolerance", "Tolerance", "", 0, 1, nullptr, 10};
const ParameterIDRecord ToleranceAxis1{"ToleranceAxis1", "ToleranceAxis1", "", 0, 1, nullptr, 10};
const ParameterIDRecord ToleranceAxis2{"ToleranceAxis2", "ToleranceAxis2", "", 0, 1, nullptr, 10};
const ParameterIDRecord ToleranceAxis3{"ToleranceAxis3", "ToleranceAxis3", "", 0, 1, nullptr, 10};
const ParameterIDRecord UseStationCal{"UseStationCal", "UseStationCal", "", 0, 1, nullptr, 10};
const ParameterIDRecord Velocity{"Velocity", "Velocity", "", 0, 1, nullptr, 10};
const ParameterIDRecord VelocityAxis1{"VelocityAxis1", "VelocityAxis1", "", 0, 1, nullptr, 10};
const ParameterIDRecord VelocityAxis2{"VelocityAxis2", "VelocityAxis2", "", 0, 1, nullptr, 10};
const ParameterIDRecord VelocityAxis3{"VelocityAxis3", "VelocityAxis3", "", 0, 1, nullptr, 10};

// Averaging and video bandwidth (4)
const ParameterIDRecord VideoAverages{"VideoAverages", "VideoAverages", "", 0, 1, nullptr, 10};
const ParameterIDRecord PwrAverages{"PwrAverages", "PwrAverages", "", 0, 1, nullptr, 10};
// The key differs from the display name "Video Averaging"; this is the state, while VideoAverages
// above is a separate record without a formatter.
const ParameterIDRecord VideoAverageState{
    "VideoAverageState", "Video Averaging", "", 0, 1, FormatOnOffValue, 10};
const ParameterIDRecord VideoBandWidth{"VideoBandWidth", "VBW", "kHz", 0, 1, nullptr, 10};

// Voltage (2)
const ParameterIDRecord VoltageSet{"VoltageSet", "Voltage", "V", 0, 1, nullptr, 10};
// Shows the same "Voltage" and "V" as VoltageSet, so the two can be told apart by key but not by
// display name.
const ParameterIDRecord CTEManagerVoltageSetting{
    "CTEManagerVoltageSetting", "Voltage", "V", 0, 1, nullptr, 10};

}  // namespace FunctionalIDs

namespace FunctionalIDs::Catalogue {
namespace {

// The group arrays hold addresses, not copies, so the table and the named constants are the same
// objects. Nothing links a definition to its array: a record added above but not listed here still
// compiles and is simply absent from the table.
constexpr const ParameterIDRecord* const kGroup0[] = {
    &ResolutionBandWidth,
    &MeasBandWidth,
};
constexpr const ParameterIDRecord* const kGroup1[] = {
    &RFOutPort,
    &AntSwitching,
    &AntPortState,
};
// Both records with the key "RXChain" are listed, so a walk through this group meets that key
// twice, RXChain first.
constexpr const ParameterIDRecord* const kGroup2[] = {
    &RXChain,
    &RXChain_2,
    &RXChainPhoneLogs,
};
constexpr const ParameterIDRecord* const kGroup3[] = {
    &BurstsPerSweep, &SAPwrTarget, &SAAttn, &SAAttTotal, &SAAttnAuto,
};
constexpr const ParameterIDRecord* const kGroup4[] = {
    &SerialCommPresent, &SerialCommState, &SerialCommStatePost, &SerialCommConnTO, &SerialCommDiscTO,
};
// Nine entries in definition order, read row by row; the column alignment carries no meaning.
constexpr const ParameterIDRecord* const kGroup5[] = {
    &SoakTime,      &Span,         &SpurDetectionLevel, &SpurMaxLevel, &StartFrequency,
    &StopFrequency, &DetectorType, &EnablePreamp,       &DCCoupled,
};
constexpr const ParameterIDRecord* const kGroup6[] = {
    &Technology,
};
constexpr const ParameterIDRecord* const kGroup7[] = {
    &TemperatureConfigParamsCounter, &TemperatureDesired,        &TemperatureMeasured,
    &TemperatureMeasuredPreSoak,     &TemperatureSettingTimeOut, &TemperatureTolerance,
    &TemperatureSyncronization,      &MasterSynchronization,
};
constexpr const ParameterIDRecord* const kGroup8[] = {
    &Tolerance, &ToleranceAxis1, &ToleranceAxis2, &ToleranceAxis3, &UseStationCal,
    &Velocity,  &VelocityAxis1,  &VelocityAxis2,  &VelocityAxis3,
};
constexpr const ParameterIDRecord* const kGroup9[] = {
    &VideoAverages,
    &PwrAverages,
    &VideoAverageState,
    &VideoBandWidth,
};
constexpr const ParameterIDRecord* const kGroup10[] = {
    &VoltageSet,
    &CTEManagerVoltageSetting,
};

// Each row pairs a heading with its pointer array, in the order of the definitions: 11 groups with
// 51 records in total. The third member is left empty throughout, as this table lists parameter
// records only. A new array needs a row here to be reached from the table.
constexpr Group kGroups[] = {
    {"Resolution and measurement bandwidths", kGroup0, {}},
    {"RF output port and antenna switching", kGroup1, {}},
    {"Receive chains", kGroup2, {}},
    {"Sweep and attenuation", kGroup3, {}},
    {"Serial communication", kGroup4, {}},
    {"Soak time, span, spur levels, frequency range, detector, preamplifier and coupling", kGroup5, {}},
    {"Technology", kGroup6, {}},
    {"Temperature", kGroup7, {}},
    {"Tolerance per axis, station calibration and velocity per axis", kGroup8, {}},
    {"Averaging and video bandwidth", kGroup9, {}},
    {"Voltage", kGroup10, {}},
};

}  // namespace

// constinit makes the build fail if this initialiser ever needs run-time code, so static
// initialisers in other units can read the table whatever their order. The arrays behind it have
// static storage and last as long as the program.
constinit const Table AnalyserLinkTemperatureVoltage{
    "Analyser, serial-link, temperature and voltage setting identifiers", kGroups};

}  // namespace FunctionalIDs::Catalogue
