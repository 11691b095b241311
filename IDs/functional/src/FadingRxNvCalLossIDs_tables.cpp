// Fading, receive-measurement, NV and calibration-loss identifiers: the table, in declaration order.

#include "FadingRxNvCalLossIDs.h"

#include "FunctionalIDsCatalogue.h"
#include "ValueFormatters.h"

namespace FunctionalIDs {

// Fields: key, display name, unit, level, flag, formatter, radix.

// Fading and signal source (5)
const ParameterIDRecord Fading_Scenario{"Fading Scenario", "Fading Scenario", "", 1000, 1, nullptr, 10};
// The key is "Local Oscillator Source" with spaces; the underscores exist only in the object name,
// since an identifier can't contain spaces. The display name is the short form "LO Src". A lookup
// with the object name or the display text as the key would therefore fail.
const ParameterIDRecord Local_Oscillator_Source{"Local Oscillator Source", "LO Src", "", 0, 1, nullptr, 10};
const ParameterIDRecord Is_Fading_on_Channel_1_Static{
    "Is Fading on Channel 1 Static", "Is Fading on Channel 1 Static", "", 1000, 1, nullptr, 10};
// The keys for the two channels differ in one digit only, and there is one record per channel. A
// further channel would need its own definition and its own entry in kGroup0.
const ParameterIDRecord Is_Fading_on_Channel_2_Static{
    "Is Fading on Channel 2 Static", "Is Fading on Channel 2 Static", "", 1000, 1, nullptr, 10};
const ParameterIDRecord Enable_AutoRange{"Enable AutoRange", "Enable AutoRange", "", 1000, 1, nullptr, 10};

// Utility identifier, receive power and averages (3)
const ParameterIDRecord utilityID{"utilityID", "utilityID", "", 0, 1, nullptr, 10};
// Values are labelled dBm, a logarithmic scale, so an average of powers has to be formed in linear
// units: 0 dBm and -10 dBm are 1 mW and 0.1 mW, with a mean of 0.55 mW or about -2.6 dBm, not -5
// dBm.
const ParameterIDRecord Rx_Power{"Rx Power", "Rx Power", "dBm", 0, 1, nullptr, 10};
const ParameterIDRecord MeasurementAverages{
    "MeasurementAverages", "MeasurementAverages", "", 0, 1, nullptr, 10};

// NV item (4)
const ParameterIDRecord NV_Item_ID{"NV Item ID", "NV Item ID", "", 0, 1, nullptr, 10};
// The NV item keys contain spaces where the object names have underscores. The four records
// describe separate aspects of an item, and nothing here binds a name to its identifier.
const ParameterIDRecord NV_Item_Name{"NV Item Name", "NV Item Name", "", 0, 1, nullptr, 10};
const ParameterIDRecord NV_Item_Compensation_Values{
    "NV Item Compensation Values", "NV Item Compensation Values", "", 0, 1, nullptr, 10};
const ParameterIDRecord NV_Item_Operation_Mode{
    "NV Item Operation Mode", "NV Item Operation Mode", "", 0, 1, nullptr, 10};

// Receive measurement and signalling (11)
const ParameterIDRecord Primary_PCC_Get_Rx_Measurements{
    "Primary/PCC Get_Rx_Measurements", "Primary/PCC Get_Rx_Measurements", "", 0, 1, nullptr, 10};
// Keys in this group can't be rebuilt from the object names by a simple rule. In "Primary/PCC
// Get_Rx_Measurements" one underscore of the name stands for a slash, another for a space, and two
// are real underscores. Use the record's key field instead of converting names.
const ParameterIDRecord Measure_Rx_Frequency_Error{
    "Measure Rx Frequency Error", "Measure Rx Frequency Error", "", 0, 1, nullptr, 10};
const ParameterIDRecord Apply_Tx_Freq_Correction{
    "Apply Tx Freq Correction", "Apply Tx Freq Correction", "", 0, 1, nullptr, 10};
const ParameterIDRecord SignalingMode{"SignalingMode", "SignalingMode", "", 0, 1, nullptr, 10};
const ParameterIDRecord TxAGCOverride{"TxAGCOverride", "TxAGCOverride", "", 0, 1, nullptr, 10};
// This key contains the whole of "SignalingMode", the key of a separate record two entries
// earlier, so only a comparison of full strings keeps them apart.
const ParameterIDRecord FinalizeBSE_SignalingMode{
    "FinalizeBSE SignalingMode", "FinalizeBSE SignalingMode", "", 0, 1, nullptr, 10};
const ParameterIDRecord RFMode{"RFMode", "RFMode", "", 0, 1, nullptr, 10};
const ParameterIDRecord LNA_State{"LNA State", "LNA State", "", 0, 1, nullptr, 10};
const ParameterIDRecord DLMode{"DLMode", "Downlink Mode", "", 0, 1, nullptr, 10};
const ParameterIDRecord FreqOffset{"FreqOffset", "CW Freq Offset", "", 0, 1, nullptr, 10};
// Here the key does keep its underscores, "GSM_Rx_Mode", and the display name has the spaces, the
// reverse of what the look of "LNA State" a few lines up might suggest.
const ParameterIDRecord GSM_Rx_Mode{"GSM_Rx_Mode", "GSM Rx Mode", "", 0, 1, nullptr, 10};

// Feedback-receiver capability keys (2)
const char IsFBRxSupported[] = "IsFBRxSupported";
// These two capabilities are bare character arrays and not records, so they have no display name,
// unit, level or formatter. Code that takes a ParameterIDRecord can't accept them, and they need
// the separate string list in the group table below.
const char IsFBRxVSWRSupported[] = "IsFBRxVSWRSupported";

// PRL upload, measurement personality and CW tone (6)
const ParameterIDRecord PRLFileFullFileName{
    "PRLFileFullFileName", "PRLFileFullFileName", "", 0, 1, nullptr, 10};
const ParameterIDRecord Upload_PhoneMode{"Upload_PhoneMode", "Upload_PhoneMode", "", 0, 1, nullptr, 10};
// The level is 0 here, while the fail actions for the NVK and XML uploads in the upload option
// table have 1000. The keys are different too, so this is an independent setting and not an alias.
const ParameterIDRecord Upload_FailAction{"Upload_FailAction", "Upload_FailAction", "", 0, 1, nullptr, 10};
const ParameterIDRecord InitMeasPersonality{
    "InitMeasPersonality", "InitMeasPersonality", "", 1000, 1, nullptr, 10};
// The wait time and the InitMeasPersonality option before it both have level 1000, while the other
// four records of this group have 0. Changing the level of one alone would separate the pair in a
// filter by level.
const ParameterIDRecord WaitTimeForInitMeasPersonality{
    "WaitTimeForInitMeasPersonality", "WaitTimeForInitMeasPersonality", "", 1000, 1, nullptr, 10};
const ParameterIDRecord Test_with_CW_tone_only{
    "Test with CW tone only", "Test with CW tone only", "", 0, 1, nullptr, 10};

// Upload file paths (3)
const ParameterIDRecord Nvk_Upld_FileNamePath{
    "Nvk_Upld_FileNamePath", "Nvk_Upld_FileNamePath", "", 0, 1, nullptr, 10};
// The three path keys differ only in their first part, Nvk, NVXML or NVDef, and the capitalisation
// of "Nvk" differs from the other two. A case-sensitive lookup needs that exact form.
const ParameterIDRecord NVXML_Upld_FileNamePath{
    "NVXML_Upld_FileNamePath", "NVXML_Upld_FileNamePath", "", 0, 1, nullptr, 10};
const ParameterIDRecord NVDef_Upld_FileNamePath{
    "NVDef_Upld_FileNamePath", "NVDef_Upld_FileNamePath", "", 0, 1, nullptr, 10};

// Calibration database and path-loss maps (14)
const ParameterIDRecord Backup_CalDB{"Backup_CalDB", "Backup_CalDB", "", 0, 1, FormatYesNoValue, 10};
// Only Backup_CalDB in this group passes a formatter. This record and the twelve after it pass
// nullptr.
const ParameterIDRecord Source_Calconfig{"Source_Calconfig", "Source_Calconfig", "", 0, 1, nullptr, 10};
const ParameterIDRecord Target_Calconfig{"Target_Calconfig", "Target_Calconfig", "", 0, 1, nullptr, 10};
const ParameterIDRecord CalPath{"CalPath", "CalPath", "", 0, 1, nullptr, 10};
const ParameterIDRecord Freq{"Freq", "Freq", "", 0, 1, nullptr, 10};
const ParameterIDRecord Original_Loss{"Original_Loss", "Original_Loss", "", 0, 1, nullptr, 10};
const ParameterIDRecord Conducted_Loss{"Conducted_Loss", "Conducted_Loss", "", 0, 1, nullptr, 10};
const ParameterIDRecord Radiated_Loss{"Radiated_Loss", "Radiated_Loss", "", 0, 1, nullptr, 10};
const ParameterIDRecord Delta{"Delta", "Delta", "", 0, 1, nullptr, 10};
const ParameterIDRecord Adjusted_Loss{"Adjusted_Loss", "Adjusted_Loss", "", 0, 1, nullptr, 10};
// The four maps cover both combinations of two choices, UL or DL and Conducted or Radiated, so 2 x
// 2 = 4 records. Code that picks a map has to decide both parts.
const ParameterIDRecord FreqLossULMap_Conducted{
    "FreqLossULMap_Conducted", "FreqLossULMap_Conducted", "", 0, 1, nullptr, 10};
const ParameterIDRecord FreqLossDLMap_Conducted{
    "FreqLossDLMap_Conducted", "FreqLossDLMap_Conducted", "", 0, 1, nullptr, 10};
const ParameterIDRecord FreqLossULMap_Radiated{
    "FreqLossULMap_Radiated", "FreqLossULMap_Radiated", "", 0, 1, nullptr, 10};
const ParameterIDRecord FreqLossDLMap_Radiated{
    "FreqLossDLMap_Radiated", "FreqLossDLMap_Radiated", "", 0, 1, nullptr, 10};

}  // namespace FunctionalIDs

namespace FunctionalIDs::Catalogue {
namespace {

// The entries are addresses, so users of the table see the same objects as code that names a
// record directly, and identity can be tested by comparing pointers.
constexpr const ParameterIDRecord* const kGroup0[] = {
    &Fading_Scenario,
    &Local_Oscillator_Source,
    &Is_Fading_on_Channel_1_Static,
    &Is_Fading_on_Channel_2_Static,
    &Enable_AutoRange,
};
constexpr const ParameterIDRecord* const kGroup1[] = {
    &utilityID,
    &Rx_Power,
    &MeasurementAverages,
};
constexpr const ParameterIDRecord* const kGroup2[] = {
    &NV_Item_ID,
    &NV_Item_Name,
    &NV_Item_Compensation_Values,
    &NV_Item_Operation_Mode,
};
// The order repeats the definitions and mixes keys with and without spaces. Readers should take
// the key from the record that each pointer refers to.
constexpr const ParameterIDRecord* const kGroup3[] = {
    &Primary_PCC_Get_Rx_Measurements,
    &Measure_Rx_Frequency_Error,
    &Apply_Tx_Freq_Correction,
    &SignalingMode,
    &TxAGCOverride,
    &FinalizeBSE_SignalingMode,
    &RFMode,
    &LNA_State,
    &DLMode,
    &FreqOffset,
    &GSM_Rx_Mode,
};
// The element type is a character pointer here, because the entries are plain key strings. The
// arrays decay to pointers to their first characters, and since they have static storage those
// addresses are valid in a constexpr initialiser. A pointer to a local array would be rejected.
constexpr const char* const kGroup4[] = {
    IsFBRxSupported,
    IsFBRxVSWRSupported,
};
constexpr const ParameterIDRecord* const kGroup5[] = {
    &PRLFileFullFileName,
    &Upload_PhoneMode,
    &Upload_FailAction,
    &InitMeasPersonality,
    &WaitTimeForInitMeasPersonality,
    &Test_with_CW_tone_only,
};
constexpr const ParameterIDRecord* const kGroup6[] = {
    &Nvk_Upld_FileNamePath,
    &NVXML_Upld_FileNamePath,
    &NVDef_Upld_FileNamePath,
};
// Names such as Freq and Delta are short and general, and they resolve to the records only because
// no inner namespace declares the same name. Adding a helper called Delta to the unnamed namespace
// above this point would hide the record.
constexpr const ParameterIDRecord* const kGroup7[] = {
    &Backup_CalDB,
    &Source_Calconfig,
    &Target_Calconfig,
    &CalPath,
    &Freq,
    &Original_Loss,
    &Conducted_Loss,
    &Radiated_Loss,
    &Delta,
    &Adjusted_Loss,
    &FreqLossULMap_Conducted,
    &FreqLossDLMap_Conducted,
    &FreqLossULMap_Radiated,
    &FreqLossDLMap_Radiated,
};

// The second slot takes records and the third takes bare strings. The feedback-receiver entry is
// the one that leaves the second slot empty and fills the third, because the element types differ
// and kGroup4 wouldn't fit as a record list. Code that walks the groups must read both slots: the
// record lists give 5+3+4+11+6+3+14 = 46 entries, and the string list adds 2 for a total of 48.
constexpr Group kGroups[] = {
    {"Fading and signal source", kGroup0, {}},
    {"Utility identifier, receive power and averages", kGroup1, {}},
    {"NV item", kGroup2, {}},
    {"Receive measurement and signalling", kGroup3, {}},
    {"Feedback-receiver capability keys", {}, kGroup4},
    {"PRL upload, measurement personality and CW tone", kGroup5, {}},
    {"Upload file paths", kGroup6, {}},
    {"Calibration database and path-loss maps", kGroup7, {}},
};

}  // namespace

// The table is built from constants alone, so it is ready before any code runs. A group with an
// empty record list is valid in it, so a reader must not take the first record of a group without
// checking that there is one.
constinit const Table FadingRxNvCalLoss{"Fading, receive-measurement, NV and calibration-loss identifiers",
                                        kGroups};

}  // namespace FunctionalIDs::Catalogue
