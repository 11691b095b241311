// Current-measurement, key-press and software-download identifiers: the table, in declaration order.

#include "CurrentKeyPressDownloadIDs.h"

#include "FunctionalIDsCatalogue.h"
#include "ValueFormatters.h"

namespace FunctionalIDs {

// Fields: key, display name, unit, level, flag, formatter, radix.

// Current-measurement device settings (37)
const ParameterIDRecord InitCurrentMeasDeviceDataSet{
    "InitCurrentMeasDeviceDataSet", "InitCurrentMeasDeviceDataSet", "", 0, 1, nullptr, 10};
// Levels are mixed within this group: records at 0 and at 1000 alternate without a visible
// boundary, so the position in the list doesn't reveal the level.
const ParameterIDRecord ActiveChannels{"ActiveChannels", "ActiveChannels", "", 1000, 1, nullptr, 10};
const ParameterIDRecord BankList{"BankList", "BankList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord ChannelIndex{"ChannelIndex", "Channel Index", "", 0, 1, nullptr, 10};
// Several settings come as a single value and a list under separate keys, here "ChannelIndex" at
// level 0 and "ChannelIndexList" at level 1000. The single key is a prefix of the list key, so a
// lookup has to test the full string. The records whose names end in List in this group all carry
// level 1000.
const ParameterIDRecord ChannelIndexList{"ChannelIndexList", "ChannelIndexList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord ChannelName{"ChannelName", "Channel Name", "", 0, 1, nullptr, 10};
const ParameterIDRecord ChannelNameList{"ChannelNameList", "ChannelNameList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord CurrentMaxLimitList{
    "CurrentMaxLimitList", "CurrentMaxLimitList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord CurrentMeasStructure{
    "CurrentMeasStructure", "CurrentMeasStructure", "", 1000, 1, nullptr, 10};
const ParameterIDRecord CurrentMeasTestName{"CurrentMeasTestName", "Test Name", "", 0, 1, nullptr, 10};
// The trigger value has its own formatter, so what is displayed is the text from
// FormatTriggerTypeValue and not the stored value. The display name is shortened to "Trigger",
// which makes the key the only place that ties it to the current measurement.
const ParameterIDRecord CurrentMeasTriggerType{"CurrentMeasTriggerType", "Trigger", "", 0, 1,
                                               FormatTriggerTypeValue,   10};
const ParameterIDRecord CurrentMinLimitList{
    "CurrentMinLimitList", "CurrentMinLimitList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord GatingChannelName{"GatingChannelName", "Gating Channel Name", "", 0, 1, nullptr, 10};
const ParameterIDRecord GatingWaveChIDList{
    "GatingWaveChIDList", "GatingWaveChIDList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord GatingWaveTypeList{
    "GatingWaveTypeList", "GatingWaveTypeList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord MaxCurrentSetting{"MaxCurrentSetting", "MaxCurrentSetting", "", 1000, 1, nullptr, 10};
// Level 20 occurs in no other record of these tables; the rest use 0 or 1000. Code that tests for
// just those two values would miss this record, whereas a threshold comparison places it between
// them. Its list form, MeasDelayList, has 1000.
const ParameterIDRecord MeasDelay{"MeasDelay", "MeasDelay", "", 20, 1, nullptr, 10};
const ParameterIDRecord MeasDelayList{"MeasDelayList", "MeasDelayList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord MeasDurList{"MeasDurList", "MeasDurList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord MeasureCurrent{"MeasureCurrent", "MeasureCurrent", "", 1000, 1, nullptr, 10};
const ParameterIDRecord MeasureVolts{"MeasureVolts", "MeasureVolts", "", 1000, 1, nullptr, 10};
const ParameterIDRecord RefVoltageInputList{
    "RefVoltageInputList", "RefVoltageInputList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord SampleRate{"SampleRate", "Sample Rate", "", 0, 1, nullptr, 10};
const ParameterIDRecord SWActiveChannels{"SWActiveChannels", "SWActiveChannels", "", 1000, 1, nullptr, 10};
// The SW records repeat the channel settings under their own keys. "SWChannelIndex" contains
// "ChannelIndex", so a substring search for the plain setting would also return this one.
const ParameterIDRecord SWChannelIndex{"SWChannelIndex", "SW Channel Index", "", 0, 1, nullptr, 10};
const ParameterIDRecord SWChannelIndexList{
    "SWChannelIndexList", "SWChannelIndexList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord SWChannelName{"SWChannelName", "SW Channel Name", "", 0, 1, nullptr, 10};
const ParameterIDRecord SWChannelNameList{"SWChannelNameList", "SWChannelNameList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord SweepTimeMS{"SweepTimeMS", "SweepTime", "ms", 0, 1, nullptr, 10};
// This record has the same display name, "SweepTime", as the one before it, and only key and unit
// tell them apart. The stored numbers differ by a factor of 1000: a sweep of 0.5 sec here is 500
// ms under SweepTimeMS. Anything that looks up or labels by display name alone can't distinguish
// them.
const ParameterIDRecord SweepTimeSec{"SweepTimeSec", "SweepTime", "sec", 0, 1, nullptr, 10};
const ParameterIDRecord TracePoints{"TracePoints", "TracePoints", "", 0, 1, nullptr, 10};
const ParameterIDRecord TriggerGuardDelayList{
    "TriggerGuardDelayList", "TriggerGuardDelayList", "", 1000, 1, nullptr, 10};
// The display text is only "Slope", and FormatSlopeValue supplies the value text. It is the second
// of the two records in this group with a formatter; the other is the trigger type, and the two
// formatters aren't interchangeable, since each one is written for its own set of values.
const ParameterIDRecord TriggerSlope{"TriggerSlope", "Slope", "", 0, 1, FormatSlopeValue, 10};
const ParameterIDRecord TriggerThresh{"TriggerThresh", "Thresh", "", 0, 1, nullptr, 10};
const ParameterIDRecord TriggerThreshList{"TriggerThreshList", "TriggerThreshList", "", 1000, 1, nullptr, 10};
const ParameterIDRecord TriggerDelay{"TriggerDelay", "TriggerDelay", "", 0, 1, nullptr, 10};
const ParameterIDRecord TriggerOffset{"TriggerOffset", "TriggerOffset", "", 0, 1, nullptr, 10};

// Key press and COM-port wait (3)
const ParameterIDRecord KeyPress{"KeyPress", "KeyPress", "", 0, 1, nullptr, 10};
const ParameterIDRecord DelaySendKeyPress{"DelaySendKeyPress", "DelaySendKeyPress", "", 0, 1, nullptr, 10};
// This wait has level 1000, while the two key-press records it is grouped with have 0, so a filter
// on level can split this small group.
const ParameterIDRecord CommPortCommWait{"CommPortCommWait", "CommPortCommWait", "", 1000, 1, nullptr, 10};

// Software download (24)
const ParameterIDRecord HMSWLocation{"HMSWLocation", "HMSW", "", 0, 1, nullptr, 10};
// From here to the end of the download group the level is 1000. HMSWLocation, the first record, is
// the exception with 0.
const ParameterIDRecord PartitionFileName{"PartitionFileName", "PartitionFileName", "", 1000, 1, nullptr, 10};
const ParameterIDRecord PBL_FileName{"PBL_FileName", "PBL_FileName", "", 1000, 1, nullptr, 10};
const ParameterIDRecord VNSBL_FileName{"VNSBL_FileName", "VNSBL_FileName", "", 1000, 1, nullptr, 10};
// Images and their headers are separate records, with names ending in FileName and HeaderName. Not
// every image has a header record: PBL_FileName has none, so code can't derive a header key from a
// file key by swapping the ending.
const ParameterIDRecord VNSBL_HeaderName{"VNSBL_HeaderName", "VNSBL_HeaderName", "", 1000, 1, nullptr, 10};
const ParameterIDRecord OEMSBL_FileName{"OEMSBL_FileName", "OEMSBL_FileName", "", 1000, 1, nullptr, 10};
const ParameterIDRecord OEMSBL_HeaderName{"OEMSBL_HeaderName", "OEMSBL_HeaderName", "", 1000, 1, nullptr, 10};
const ParameterIDRecord ModemFileName{"ModemFileName", "ModemFileName", "", 1000, 1, nullptr, 10};
const ParameterIDRecord ModemHeaderName{"ModemHeaderName", "ModemHeaderName", "", 1000, 1, nullptr, 10};
const ParameterIDRecord AppsFileName{"AppsFileName", "AppsFileName", "", 1000, 1, nullptr, 10};
const ParameterIDRecord AppsHeaderName{"AppsHeaderName", "AppsHeaderName", "", 1000, 1, nullptr, 10};
const ParameterIDRecord AppsBlFileName{"AppsBlFileName", "AppsBlFileName", "", 1000, 1, nullptr, 10};
// The header key for this image ends in "HeaderFileName", unlike "AppsHeaderName" or
// "ModemHeaderName". A key assembled from a common pattern would miss it, so refer to the record
// itself.
const ParameterIDRecord AppsBlHeaderFileName{
    "AppsBlHeaderFileName", "AppsBlHeaderFileName", "", 1000, 1, nullptr, 10};
const ParameterIDRecord OverridePrtnTable{"OverridePrtnTable", "OverridePrtnTable", "", 1000, 1, nullptr, 10};
const ParameterIDRecord UseTrustedMode{"UseTrustedMode", "UseTrustedMode", "", 1000, 1, nullptr, 10};
const ParameterIDRecord SPC{"SPC", "SPC", "", 1000, 1, nullptr, 10};
const ParameterIDRecord ClearErrorLog{"ClearErrorLog", "ClearErrorLog", "", 1000, 1, nullptr, 10};
const ParameterIDRecord StorageFile{"StorageFile", "StorageFile", "", 1000, 1, nullptr, 10};
const ParameterIDRecord OverrideModelCheck{
    "OverrideModelCheck", "OverrideModelCheck", "", 1000, 1, nullptr, 10};
const ParameterIDRecord SkipReset{"SkipReset", "SkipReset", "", 1000, 1, nullptr, 10};
const ParameterIDRecord UseCustomArmprg{"UseCustomArmprg", "UseCustomArmprg", "", 1000, 1, nullptr, 10};
const ParameterIDRecord DloadArmprg{"DloadArmprg", "DloadArmprg", "", 1000, 1, nullptr, 10};
const ParameterIDRecord DownloadBitMask{"DownloadBitMask", "DownloadBitMask", "", 1000, 1, nullptr, 10};
const ParameterIDRecord hxkNvIDList{"hxkNvIDList", "hxkNvIDList", "", 1000, 1, nullptr, 10};

// Current and voltage statistics (8)
const ParameterIDRecord avgI{"avgI", "avg I", "mA", 0, 1, nullptr, 10};
// Currents are labelled mA and voltages V, so a power worked out from avgI and avgV needs scaling:
// 200 mA at 4 V gives 800 mW, or 0.8 W.
const ParameterIDRecord avgV{"avgV", "avg V", "V", 0, 1, nullptr, 10};
const ParameterIDRecord minI{"minI", "min I", "mA", 0, 1, nullptr, 10};
const ParameterIDRecord minV{"minV", "min V", "V", 0, 1, nullptr, 10};
const ParameterIDRecord maxI{"maxI", "max I", "mA", 0, 1, nullptr, 10};
const ParameterIDRecord maxV{"maxV", "max V", "V", 0, 1, nullptr, 10};
const ParameterIDRecord stdevI{"stdevI", "stdev I", "", 0, 1, nullptr, 10};
const ParameterIDRecord stdevV{"stdevV", "stdev V", "", 0, 1, nullptr, 10};

// PRL upload status (1)
const ParameterIDRecord PRLUploadStatus{"PRLUploadStatus", "PRLUploadStatus", "", 0, 1, nullptr, 10};

}  // namespace FunctionalIDs

namespace FunctionalIDs::Catalogue {
namespace {

// A single array spans device, channel, gating, sweep and trigger settings, 37 pointers in all.
// Keeping it in definition order makes a forgotten entry easier to find, because the two lists can
// be compared line by line.
constexpr const ParameterIDRecord* const kGroup0[] = {
    &InitCurrentMeasDeviceDataSet,
    &ActiveChannels,
    &BankList,
    &ChannelIndex,
    &ChannelIndexList,
    &ChannelName,
    &ChannelNameList,
    &CurrentMaxLimitList,
    &CurrentMeasStructure,
    &CurrentMeasTestName,
    &CurrentMeasTriggerType,
    &CurrentMinLimitList,
    &GatingChannelName,
    &GatingWaveChIDList,
    &GatingWaveTypeList,
    &MaxCurrentSetting,
    &MeasDelay,
    &MeasDelayList,
    &MeasDurList,
    &MeasureCurrent,
    &MeasureVolts,
    &RefVoltageInputList,
    &SampleRate,
    &SWActiveChannels,
    &SWChannelIndex,
    &SWChannelIndexList,
    &SWChannelName,
    &SWChannelNameList,
    &SweepTimeMS,
    &SweepTimeSec,
    &TracePoints,
    &TriggerGuardDelayList,
    &TriggerSlope,
    &TriggerThresh,
    &TriggerThreshList,
    &TriggerDelay,
    &TriggerOffset,
};
constexpr const ParameterIDRecord* const kGroup1[] = {
    &KeyPress,
    &DelaySendKeyPress,
    &CommPortCommWait,
};
// The rows of four are layout only; the array is flat and reads from left to right. PBL_FileName,
// third in the first row, is index 2, and VNSBL_HeaderName, first in the second row, is index 4.
constexpr const ParameterIDRecord* const kGroup2[] = {
    &HMSWLocation,         &PartitionFileName, &PBL_FileName,       &VNSBL_FileName,
    &VNSBL_HeaderName,     &OEMSBL_FileName,   &OEMSBL_HeaderName,  &ModemFileName,
    &ModemHeaderName,      &AppsFileName,      &AppsHeaderName,     &AppsBlFileName,
    &AppsBlHeaderFileName, &OverridePrtnTable, &UseTrustedMode,     &SPC,
    &ClearErrorLog,        &StorageFile,       &OverrideModelCheck, &SkipReset,
    &UseCustomArmprg,      &DloadArmprg,       &DownloadBitMask,    &hxkNvIDList,
};
// Average, minimum, maximum and deviation each give the current record first and then the voltage
// record, so current is at the even indices 0, 2, 4 and 6. An insertion in the middle would break
// that pairing for code that relies on position.
constexpr const ParameterIDRecord* const kGroup3[] = {
    &avgI, &avgV, &minI, &minV, &maxI, &maxV, &stdevI, &stdevV,
};
// A group of one still needs an array, because the group entry below takes a list and not a single
// record.
constexpr const ParameterIDRecord* const kGroup4[] = {
    &PRLUploadStatus,
};

// Titles are display text kept apart from the section headings above the definitions, so renaming
// a section means changing both. The five groups hold 37+3+24+8+1 = 73 records.
constexpr Group kGroups[] = {
    {"Current-measurement device settings", kGroup0, {}},
    {"Key press and COM-port wait", kGroup1, {}},
    {"Software download", kGroup2, {}},
    {"Current and voltage statistics", kGroup3, {}},
    {"PRL upload status", kGroup4, {}},
};

}  // namespace

// The second initialiser is the array kGroups as a whole, so a group added there becomes part of
// the table without a change to this line. A group array that is defined but not entered in
// kGroups stays outside the table, even though its records remain usable by name.
constinit const Table CurrentKeyPressDownload{
    "Current-measurement, key-press and software-download identifiers", kGroups};

}  // namespace FunctionalIDs::Catalogue
