// Angle, command, power-supply and upload option identifiers: the table, in declaration order.

#include "AngleCommandSupplyUploadIDs.h"

#include "FunctionalIDsCatalogue.h"
#include "ValueFormatters.h"

namespace FunctionalIDs {

// Fields: key, display name, unit, level, flag, formatter, radix.

// Spurs-only indicator, desired angle, configuration counter and axis (7)
const ParameterIDRecord AmbientSpursOnlyIndicator{
    "AmbientSpursOnlyIndicator", "Ambient Spurs Only", "", 0, 1, FormatYesNoValue, 10};
// The values in braces fill the record by position, so they must follow the field list above. Key,
// display name and unit are three string literals in a row, and swapping two of them still gives
// the compiler what it expects. Here the key "AngleDesired" and the display text "Angle Desired"
// differ by a single space, so a match on identifiers has to use the first string and not the
// second.
const ParameterIDRecord AngleDesired{"AngleDesired", "Angle Desired", "", 0, 1, nullptr, 10};
// The three axis records extend the key of AngleDesired, which makes "AngleDesired" a prefix of
// theirs. Matching has to compare whole keys: a prefix test for the plain angle would accept four
// records instead of one.
const ParameterIDRecord AngleDesiredAxis1{"AngleDesiredAxis1", "AngleDesiredAxis1", "", 0, 1, nullptr, 10};
const ParameterIDRecord AngleDesiredAxis2{"AngleDesiredAxis2", "AngleDesiredAxis2", "", 0, 1, nullptr, 10};
const ParameterIDRecord AngleDesiredAxis3{"AngleDesiredAxis3", "AngleDesiredAxis3", "", 0, 1, nullptr, 10};
const ParameterIDRecord ARPCConfigParamsCounter{
    "ARPCConfigParamsCounter", "ARPCConfigParamsCounter", "", 0, 1, nullptr, 10};
const ParameterIDRecord Axis{"Axis", "Axis", "", 0, 1, nullptr, 10};

// Carrier frequency, checksums and command codes (6)
const ParameterIDRecord CarrFreqMHz{"CarrFreqMHz", "CarrFreqMHz", "", 1000, 1, nullptr, 10};
const ParameterIDRecord CheckSum{"CheckSum", "CheckSum", "", 0, 1, nullptr, 10};
const ParameterIDRecord CheckSumExpected{"CheckSumExpected", "CheckSumExpected", "", 0, 1, nullptr, 10};
const ParameterIDRecord execute{"execute", "execute", "", 0, 1, nullptr, 10};
const ParameterIDRecord SubsysCmdCode{"SubsysCmdCode", "SubsysCmdCode", "", 0, 1, nullptr, 10};
// Level is chosen per record, not per section: this one has 1000, while SubsysCmdCode just above
// has 0. Check the level when copying a neighbouring entry as a pattern.
const ParameterIDRecord FTMCmdCode{"FTMCmdCode", "FTMCmdCode", "", 1000, 1, nullptr, 10};

// Guard band, harmonic, level, logging, marker time and handset transmit power (7)
const ParameterIDRecord GuardBand{"GuardBand", "Guard Band Width", "MHz", 0, 1, nullptr, 10};
const ParameterIDRecord Harmonic{"Harmonic", "Harmonic", "", 0, 1, nullptr, 10};
const ParameterIDRecord Level{"Level", "Level", "", 0, 1, nullptr, 10};
const ParameterIDRecord LogLocal{"LogLocal", "LogLocal", "", 1000, 1, nullptr, 10};
const ParameterIDRecord LogLocalOverride{"LogLocalOverride", "LogLocalOverride", "", 1000, 1, nullptr, 10};
// The unit is free text and its spelling varies between tables: this record says "millisec", while
// SweepTimeMS in the current-measurement table says "ms". Code that compares unit strings has to
// treat the two as equal.
const ParameterIDRecord MarkerTime{"MarkerTime", "Marker Time", "millisec", 0, 1, nullptr, 10};
const ParameterIDRecord MobTxPwr{"MobTxPwr", "MobTxPwr", "", 1000, 1, nullptr, 10};

// Offsets per axis (4)
const ParameterIDRecord Offset{"Offset", "Offset", "", 0, 1, nullptr, 10};
const ParameterIDRecord OffsetAxis1{"OffsetAxis1", "OffsetAxis1", "", 0, 1, nullptr, 10};
const ParameterIDRecord OffsetAxis2{"OffsetAxis2", "OffsetAxis2", "", 0, 1, nullptr, 10};
const ParameterIDRecord OffsetAxis3{"OffsetAxis3", "OffsetAxis3", "", 0, 1, nullptr, 10};

// Power reporting and power supply (5)
const ParameterIDRecord PowerReportInteral{
    "PowerReportInteral", "Power Report Interval", "", 0, 1, nullptr, 10};
// The four PowerSupply records starting here carry level 1000, whereas PowerReportInteral in the
// same group carries 0.
const ParameterIDRecord PowerSupplyToggleDelay{
    "PowerSupplyToggleDelay", "PowerSupplyToggleDelay", "", 1000, 1, nullptr, 10};
const ParameterIDRecord PowerSupplyPowerUpDelay{
    "PowerSupplyPowerUpDelay", "PowerSupplyPowerUpDelay", "", 1000, 1, nullptr, 10};
const ParameterIDRecord PowerSupplyWaitForVoltagePwrDwn{
    "PowerSupplyWaitForVoltagePwrDwn", "PowerSupplyWaitForVoltagePwrDwn", "", 1000, 1, nullptr, 10};
const ParameterIDRecord PowerSupplyOffVoltageThresh{
    "PowerSupplyOffVoltageThresh", "PowerSupplyOffVoltageThresh", "", 1000, 1, nullptr, 10};

// NVK upload (6)
const ParameterIDRecord Nvk_Uplod_Util_NvkFilePathAndName{
    "Nvk_Uplod_Util_NvkFilePathAndName", "Nvk_Uplod_Util_NvkFilePathAndName", "", 0, 1, nullptr, 10};
// The XML group has a parallel set of options under separate keys. NVKUploadFailAction pairs with
// XMLUploadFailAction, both at level 1000, and NVK_Upload_PhoneMode pairs with XMLUploadPhoneMode,
// both at level 0. A change to the level on one side leaves the other side as it was.
const ParameterIDRecord NVKUploadFailAction{
    "NVKUploadFailAction", "NVKUploadFailAction", "", 1000, 1, nullptr, 10};
const ParameterIDRecord ResetPhoneAfterNvkUpld{
    "ResetPhoneAfterNvkUpld", "ResetPhoneAfterNvkUpld", "", 1000, 1, nullptr, 10};
const ParameterIDRecord LoadNVsFromNVK{"LoadNVsFromNVK", "LoadNVsFromNVK", "", 1000, 1, nullptr, 10};
const ParameterIDRecord ResetSettlingDelay{"ResetSettlingDelay", "ResetSettlingDelay", "", 0, 1, nullptr, 10};
const ParameterIDRecord NVK_Upload_PhoneMode{
    "NVK_Upload_PhoneMode", "NVK_Upload_PhoneMode", "", 0, 1, nullptr, 10};

// Crash dump (4)
const ParameterIDRecord CrashDumpStart_Timeout{
    "CrashDumpStart_Timeout", "CrashDumpStart_Timeout", "", 1000, 1, nullptr, 10};
const ParameterIDRecord CrashDumpDone_Timeout{
    "CrashDumpDone_Timeout", "CrashDumpDone_Timeout", "", 1000, 1, nullptr, 10};
const ParameterIDRecord PostCrashDump_Wait{
    "PostCrashDump_Wait", "PostCrashDump_Wait", "", 1000, 1, nullptr, 10};
const ParameterIDRecord PostCrashDump_Command{
    "PostCrashDump_Command", "PostCrashDump_Command", "", 1000, 1, nullptr, 10};

// XML upload and reset time-out (6)
const ParameterIDRecord XML_File_Name{"XML_File_Name", "XML_File_Name", "", 0, 1, nullptr, 10};
const ParameterIDRecord ResetPhoneAfterXMLUpload{
    "ResetPhoneAfterXMLUpload", "ResetPhoneAfterXMLUpload", "", 1000, 1, nullptr, 10};
const ParameterIDRecord XMLUploadPhoneMode{"XMLUploadPhoneMode", "XMLUploadPhoneMode", "", 0, 1, nullptr, 10};
const ParameterIDRecord XMLUploadFailAction{
    "XMLUploadFailAction", "XMLUploadFailAction", "", 1000, 1, nullptr, 10};
// This key ends with the complete text "XML_File_Name", which is itself the key of the first
// record in the group. A suffix or substring search for that key would hit both records.
const ParameterIDRecord Char_XML_File_Name{"Char_XML_File_Name", "", "", 0, 1, nullptr, 10};
const ParameterIDRecord ResetTimeOut{"ResetTimeOut", "ResetTimeOut", "", 0, 1, nullptr, 10};

}  // namespace FunctionalIDs

namespace FunctionalIDs::Catalogue {
namespace {

// Only the addresses of the records are needed here, and the address of a namespace-scope object
// is a constant expression, so the array can be constexpr whatever the records contain. The first
// const is required because the records are const themselves. Nothing ties a definition to its
// entry in this list: a record left out still compiles but can't be reached through the table.
constexpr const ParameterIDRecord* const kGroup0[] = {
    &AmbientSpursOnlyIndicator, &AngleDesired, &AngleDesiredAxis1, &AngleDesiredAxis2, &AngleDesiredAxis3,
    &ARPCConfigParamsCounter,   &Axis,
};
constexpr const ParameterIDRecord* const kGroup1[] = {
    &CarrFreqMHz, &CheckSum, &CheckSumExpected, &execute, &SubsysCmdCode, &FTMCmdCode,
};
// The unqualified names resolve because Catalogue is nested inside FunctionalIDs and lookup works
// outwards. A helper named Level or Harmonic declared in an inner namespace would hide the record
// of that name.
constexpr const ParameterIDRecord* const kGroup2[] = {
    &GuardBand, &Harmonic, &Level, &LogLocal, &LogLocalOverride, &MarkerTime, &MobTxPwr,
};
constexpr const ParameterIDRecord* const kGroup3[] = {
    &Offset,
    &OffsetAxis1,
    &OffsetAxis2,
    &OffsetAxis3,
};
// The array length comes from the initialiser, five here, so a new pointer needs no size edited.
// The count in the heading above the definitions is plain text and has to be updated by hand.
constexpr const ParameterIDRecord* const kGroup4[] = {
    &PowerReportInteral,          &PowerSupplyToggleDelay,
    &PowerSupplyPowerUpDelay,     &PowerSupplyWaitForVoltagePwrDwn,
    &PowerSupplyOffVoltageThresh,
};
constexpr const ParameterIDRecord* const kGroup5[] = {
    &Nvk_Uplod_Util_NvkFilePathAndName,
    &NVKUploadFailAction,
    &ResetPhoneAfterNvkUpld,
    &LoadNVsFromNVK,
    &ResetSettlingDelay,
    &NVK_Upload_PhoneMode,
};
constexpr const ParameterIDRecord* const kGroup6[] = {
    &CrashDumpStart_Timeout,
    &CrashDumpDone_Timeout,
    &PostCrashDump_Wait,
    &PostCrashDump_Command,
};
constexpr const ParameterIDRecord* const kGroup7[] = {
    &XML_File_Name,       &ResetPhoneAfterXMLUpload, &XMLUploadPhoneMode,
    &XMLUploadFailAction, &Char_XML_File_Name,       &ResetTimeOut,
};

// Each entry joins a title to its pointer array, with the last slot left empty because this table
// holds no bare key strings. The arrays have the same element type, so exchanging kGroup3 and
// kGroup4 would compile and list the offsets under the power-supply title. The eight groups hold
// 7+6+7+4+5+6+4+6 = 45 records.
constexpr Group kGroups[] = {
    {"Spurs-only indicator, desired angle, configuration counter and axis", kGroup0, {}},
    {"Carrier frequency, checksums and command codes", kGroup1, {}},
    {"Guard band, harmonic, level, logging, marker time and handset transmit power", kGroup2, {}},
    {"Offsets per axis", kGroup3, {}},
    {"Power reporting and power supply", kGroup4, {}},
    {"NVK upload", kGroup5, {}},
    {"Crash dump", kGroup6, {}},
    {"XML upload and reset time-out", kGroup7, {}},
};

}  // namespace

// constinit makes compilation fail if the table can't be initialised statically, so its pointers
// are in place before any dynamic initialiser runs in any source file. It doesn't imply const,
// which is why both words appear. A const object at namespace scope has internal linkage unless an
// earlier declaration makes it extern, so use from other source files depends on such a
// declaration.
constinit const Table AngleCommandSupplyUpload{"Angle, command, power-supply and upload option identifiers",
                                               kGroups};

}  // namespace FunctionalIDs::Catalogue
