// Phone-control parameter identifiers: the table, in declaration order.

#include "PhoneControlIDs.h"

#include "FunctionalIDsCatalogue.h"
#include "ValueFormatters.h"

namespace FunctionalIDs {

// Fields: key, display name, unit, level, flag, formatter, radix.

// Call processor and phone index (3)
const ParameterIDRecord CallProcessorIndex{"CallProcessorIndex", "CallProcessorIndex", "", 0, 1, nullptr, 10};
// Every record in this table carries the same text as key and display name. To change only what is
// shown, edit the second string; editing the first changes the identifier itself, and code that
// compares keys stops matching.
const ParameterIDRecord SecondCallProcessorIndex{
    "SecondCallProcessorIndex", "SecondCallProcessorIndex", "", 0, 1, nullptr, 10};
// A const object at namespace scope has internal linkage unless an earlier declaration makes it
// extern. A new record that other source files should link against therefore needs an extern
// declaration visible above its definition.
const ParameterIDRecord ActivePhoneIndex{"ActivePhoneIndex", "ActivePhoneIndex", "", 0, 1, nullptr, 10};

// Phone RF hardware configuration (1)
const ParameterIDRecord PhoneRFHWConfigNV{"PhoneRFHWConfigNV", "PhoneRFHWConfigNV", "", 0, 1, nullptr, 10};

// Second phone (3)
const ParameterIDRecord Band_2nd_Phone{"Band 2nd Phone", "Band 2nd Phone", "", 0, 1, FormatBandValue, 10};
// The key has spaces where the C++ name has underscores. This is no general rule: SBI_Write_params
// and Common_DisallowResetMobile keep their underscores in the key, so take the string from the
// record instead of deriving it from the variable name.
const ParameterIDRecord Channel_2nd_Phone{"Channel 2nd Phone", "Channel 2nd Phone", "", 0, 1, nullptr, 10};
// The formatter slot holds a function here and for the band, while the channel between them holds
// nullptr. Nine of the 74 records in this table set a formatter, so code that calls through the
// field has to test it for null first.
const ParameterIDRecord Technology_2nd_Phone{
    "Technology 2nd Phone", "Technology 2nd Phone", "", 0, 1, FormatTechnologyValue, 10};

// Result flag (1)
const ParameterIDRecord Success{"Success", "Success", "", 0, 1, nullptr, 10};

// SBI register access (7)
const ParameterIDRecord logical_id{"logical_id", "logical_id", "", 0, 1, nullptr, 16};
// The radix is 16 for logical_id, reg_address, bank and reg_value, so the digits 10 stand for
// sixteen. In the other three records of this group the radix is 10 and the same digits stand for
// ten. A wrong radix compiles without complaint and only shows up as a wrong number.
const ParameterIDRecord reg_address{"reg_address", "reg_address", "", 0, 1, nullptr, 16};
// Level 1000 appears in six records of this table, this one and the next among them; the other 68
// use 0. Level and flag are neighbouring integers, so swapping them by mistake would still
// compile.
const ParameterIDRecord address_bits{"address_bits", "address_bits", "", 1000, 1, nullptr, 10};
const ParameterIDRecord banked_reg_reads{"banked_reg_reads", "banked_reg_reads", "", 1000, 1, nullptr, 10};
const ParameterIDRecord bank{"bank", "bank", "", 0, 1, nullptr, 16};
// This is a separate identifier from bank, not an alias. The underscores are part of the key, and
// the radix is 10 where bank has 16, so the digits 12 mean twelve here but eighteen there.
const ParameterIDRecord _bank_{"_bank_", "_bank_", "", 0, 1, nullptr, 10};
const ParameterIDRecord reg_value{"reg_value", "reg_value", "", 0, 1, nullptr, 16};

// SBI write (6)
const ParameterIDRecord SBI_Write_params{"SBI_Write_params", "SBI_Write_params", "", 1000, 1, nullptr, 10};
const ParameterIDRecord REG_DATA{"REG_DATA", "REG_DATA", "", 0, 1, nullptr, 16};
// In radix 16 a mask of the eight low bits is FF, where radix 10 would give 255. Each hexadecimal
// digit covers four bits, so mask digits line up with those of REG_DATA, which has the same radix.
const ParameterIDRecord DATA_MASK{"DATA_MASK", "DATA_MASK", "", 0, 1, nullptr, 16};
// This key differs from reg_address in the register access group only by letter case. Key
// comparison must stay case-sensitive, or the two records become indistinguishable.
const ParameterIDRecord REG_ADDRESS{"REG_ADDRESS", "REG_ADDRESS", "", 0, 1, nullptr, 16};
const ParameterIDRecord SLAVE_ID{"SLAVE_ID", "SLAVE_ID", "", 0, 1, nullptr, 16};
const ParameterIDRecord SBI_WRITE_API_Status{
    "SBI_WRITE_API_Status", "SBI_WRITE_API_Status", "", 0, 1, nullptr, 10};

// Generic DVT command (4)
const ParameterIDRecord DVT_Command_String{"DVT Command String", "DVT Command String", "", 0, 1, nullptr, 10};
const ParameterIDRecord Max_Num_Attempt{"Max Num Attempt", "Max Num Attempt", "", 0, 1, nullptr, 10};
// The unit is a label stored beside the identifier, and nothing in this table scales a value. A
// two-second delay therefore has to be supplied as 2000; a plain 2 would be labelled as 2 ms.
const ParameterIDRecord Settling_Delay{"Settling Delay", "Settling Delay", "ms", 0, 1, nullptr, 10};
const ParameterIDRecord Response{"Response", "Response", "", 0, 1, nullptr, 10};

// Generic diagnostic command (1)
const ParameterIDRecord Diag_Cmd_String{"Diag Cmd String", "Diag Cmd String", "", 0, 1, nullptr, 10};

// Global configuration (1)
const ParameterIDRecord SORVA_Global_Configuration_Has_Run{"SORVA Global Configuration Has Run",
                                                           "SORVA Global Configuration Has Run",
                                                           "",
                                                           0,
                                                           1,
                                                           FormatYesNoValue,
                                                           10};

// Phone communication, reset and key press (10)
const ParameterIDRecord Phone_Comport_Timeout{
    "Phone Comport Timeout", "Phone Comport Timeout", "ms", 0, 1, nullptr, 10};
const ParameterIDRecord Phone_Single_Node_Test_Timeout{
    "Phone Single Node Test Timeout", "Phone Single Node Test Timeout", "ms", 0, 1, nullptr, 10};
// The value has its own formatter, so it is one of a set of choices rather than a plain count. The
// result and status table has a similar identifier whose key is PhoneResetMethod, without spaces;
// the two keys do not compare equal.
const ParameterIDRecord Phone_Reset_Method{
    "Phone Reset Method", "Phone Reset Method", "", 0, 1, FormatPhoneResetMethodValue, 10};
const ParameterIDRecord Max_Number_of_Attempts_to_Communicate_with_Phone{
    "Max Number of Attempts to Communicate with Phone",
    "Max Number of Attempts to Communicate with Phone",
    "",
    0,
    1,
    nullptr,
    10};
const ParameterIDRecord Phone_Change_Boot_Mode{
    "Phone Change Boot Mode", "Phone Change Boot Mode", "", 0, 1, FormatYesNoValue, 10};
// FormatYesNoValue is shared by five records in this table: this one, the boot mode change, the
// global configuration flag, RegisterCallback and CallbackKeepPreviousInstances. A change to that
// function reaches all of them.
const ParameterIDRecord KeyPress_Required{
    "KeyPress Required", "KeyPress Required", "", 0, 1, FormatYesNoValue, 10};
const ParameterIDRecord KeyPress_ID{"KeyPress ID", "KeyPress ID", "", 0, 1, nullptr, 10};
const ParameterIDRecord KeyPress_Delay{"KeyPress Delay", "KeyPress Delay", "ms", 0, 1, nullptr, 10};
// The key extends the one before it: "KeyPress Delay" is a prefix of "KeyPress Delay After". Both
// are in ms and would look plausible if exchanged, so match the whole string.
const ParameterIDRecord KeyPress_Delay_After{
    "KeyPress Delay After", "KeyPress Delay After", "ms", 0, 1, nullptr, 10};
const ParameterIDRecord Num_of_Times_to_Send_the_Keypress{
    "Num of Times to Send the Keypress", "Num of Times to Send the Keypress", "", 0, 1, nullptr, 10};

// Power supply (5)
const ParameterIDRecord PowerSupplyToggleDelay_2{
    "PowerSupplyToggleDelay", "PowerSupplyToggleDelay", "ms", 0, 1, nullptr, 10};
// The suffix _2 belongs to the C++ variable only; the key is plain PowerSupplyPowerUpDelay, and
// the toggle delay above follows the same pattern. Adding the suffix to the string would create a
// different identifier for anything that stores or compares keys.
const ParameterIDRecord PowerSupplyPowerUpDelay_2{
    "PowerSupplyPowerUpDelay", "PowerSupplyPowerUpDelay", "ms", 0, 1, nullptr, 10};
const ParameterIDRecord PowerSupplyOffMethod{
    "PowerSupplyOffMethod", "PowerSupplyOffMethod", "", 0, 1, nullptr, 10};
const ParameterIDRecord PowerSupplyUseDifferentPowerUpVoltage{
    "PowerSupplyUseDifferentPowerUpVoltage", "PowerSupplyUseDifferentPowerUpVoltage", "", 0, 1, nullptr, 10};
const ParameterIDRecord PowerSupplyPowerUpVoltage{
    "PowerSupplyPowerUpVoltage", "PowerSupplyPowerUpVoltage", "", 0, 1, nullptr, 10};

// Multiple phones (5)
const ParameterIDRecord MultiPhoneCheckAllExpectedActivePhones{"MultiPhoneCheckAllExpectedActivePhones",
                                                               "MultiPhoneCheckAllExpectedActivePhones",
                                                               "",
                                                               0,
                                                               1,
                                                               nullptr,
                                                               10};
const ParameterIDRecord MultiPhoneModeOfOtherPhones{
    "MultiPhoneModeOfOtherPhones", "MultiPhoneModeOfOtherPhones", "", 0, 1, nullptr, 10};
const ParameterIDRecord MultiPhoneEnableAutoDetection{
    "MultiPhoneEnableAutoDetection", "MultiPhoneEnableAutoDetection", "", 0, 1, nullptr, 10};
// Level 1000 sets this record apart from the other four in its group, which use 0. Keep that
// difference when copying a neighbouring line as a template.
const ParameterIDRecord MultiPhoneOverrideCode{
    "MultiPhoneOverrideCode", "MultiPhoneOverrideCode", "", 1000, 1, nullptr, 10};
const ParameterIDRecord MultiPhoneRequireAllPhonesActive{
    "MultiPhoneRequireAllPhonesActive", "MultiPhoneRequireAllPhonesActive", "", 0, 1, nullptr, 10};

// Phone reset count limits (8)
const ParameterIDRecord PhoneResetCountMaxLimitGeneral{
    "PhoneResetCountMaxLimitGeneral", "PhoneResetCountMaxLimitGeneral", "", 0, 1, nullptr, 10};
const ParameterIDRecord PhoneResetCountMaxLimitLostDiag{
    "PhoneResetCountMaxLimitLostDiag", "PhoneResetCountMaxLimitLostDiag", "", 0, 1, nullptr, 10};
const ParameterIDRecord PhoneResetCountMaxLimitRefreshNV{
    "PhoneResetCountMaxLimitRefreshNV", "PhoneResetCountMaxLimitRefreshNV", "", 0, 1, nullptr, 10};
const ParameterIDRecord PhoneResetCountMaxLimitForceRegistration{"PhoneResetCountMaxLimitForceRegistration",
                                                                 "PhoneResetCountMaxLimitForceRegistration",
                                                                 "",
                                                                 0,
                                                                 1,
                                                                 nullptr,
                                                                 10};
const ParameterIDRecord PhoneResetCountMaxLimitCallFailure{
    "PhoneResetCountMaxLimitCallFailure", "PhoneResetCountMaxLimitCallFailure", "", 0, 1, nullptr, 10};
const ParameterIDRecord PhoneResetCountMaxLimitMeasurementFailure{"PhoneResetCountMaxLimitMeasurementFailure",
                                                                  "PhoneResetCountMaxLimitMeasurementFailure",
                                                                  "",
                                                                  0,
                                                                  1,
                                                                  nullptr,
                                                                  10};
const ParameterIDRecord PhoneResetCountMaxLimitRegistrationFailure{
    "PhoneResetCountMaxLimitRegistrationFailure",
    "PhoneResetCountMaxLimitRegistrationFailure",
    "",
    0,
    1,
    nullptr,
    10};
// Each reset cause has its own limit under its own key, and this one takes the place of a cause
// that is not known. A further cause needs both a record here and an entry in kGroup12, because
// the table reaches records only through the group arrays.
const ParameterIDRecord PhoneResetCountMaxLimitUnknown{
    "PhoneResetCountMaxLimitUnknown", "PhoneResetCountMaxLimitUnknown", "", 0, 1, nullptr, 10};

// Common phone control (5)
const ParameterIDRecord Common_UsePowerUpVoltageImmediately{
    "Common_UsePowerUpVoltageImmediately", "Common_UsePowerUpVoltageImmediately", "", 1000, 1, nullptr, 10};
const ParameterIDRecord Common_DisallowResetMobile{
    "Common_DisallowResetMobile", "Common_DisallowResetMobile", "", 0, 1, nullptr, 10};
const ParameterIDRecord Common_CMGetCallStateV2Supported{
    "Common_CMGetCallStateV2Supported", "Common_CMGetCallStateV2Supported", "", 0, 1, nullptr, 10};
const ParameterIDRecord RebootPhoneTimeStamp{
    "RebootPhoneTimeStamp", "RebootPhoneTimeStamp", "", 0, 1, nullptr, 10};
const ParameterIDRecord Prompt_UE_Voltage{"Prompt UE Voltage", "Prompt UE Voltage", "", 0, 1, nullptr, 10};

// Callbacks (5)
const ParameterIDRecord RegisterCallback{
    "RegisterCallback", "RegisterCallback", "", 0, 1, FormatYesNoValue, 10};
// The formatter affects how an event value is presented, while CallbackPriority below has none and
// is a plain decimal number. Keep the formatter in the sixth position, between flag and radix, as
// the initialisers are matched by position.
const ParameterIDRecord CallbackEvent{
    "CallbackEvent", "CallbackEvent", "", 0, 1, FormatCallbackEventValue, 10};
const ParameterIDRecord CallbackPriority{"CallbackPriority", "CallbackPriority", "", 0, 1, nullptr, 10};
const ParameterIDRecord CallbackKeepPreviousInstances{
    "CallbackKeepPreviousInstances", "CallbackKeepPreviousInstances", "", 0, 1, FormatYesNoValue, 10};
// Unlike the other callback records, this one has level 1000 and no formatter, although its name
// also reads like a yes/no state.
const ParameterIDRecord IsInCallBack{"IsInCallBack", "IsInCallBack", "", 1000, 1, nullptr, 10};

// Self-test gain state and statistics (2)
const ParameterIDRecord SELFTEST_GAIN_STATE{
    "SELFTEST_GAIN_STATE", "SELFTEST_GAIN_STATE", "", 0, 1, nullptr, 10};
const ParameterIDRecord Statistics_Duration{
    "Statistics Duration", "Statistics Duration", "", 0, 1, nullptr, 10};

// Call recovery and handset capability flags (7)
const ParameterIDRecord MaxGlobalCallRecovery_Attempts{
    "MaxGlobalCallRecovery_Attempts", "MaxGlobalCallRecovery_Attempts", "", 0, 1, nullptr, 10};
// The key of the limit above is a prefix of this one. A search that accepts partial matches could
// return the limit when the running counter is wanted, so compare complete keys.
const ParameterIDRecord MaxGlobalCallRecovery_Attempts_counter{"MaxGlobalCallRecovery_Attempts_counter",
                                                               "MaxGlobalCallRecovery_Attempts_counter",
                                                               "",
                                                               0,
                                                               1,
                                                               nullptr,
                                                               10};
const ParameterIDRecord PLL_ID_info{"PLL_ID_info", "PLL_ID_info", "", 0, 1, nullptr, 10};
const ParameterIDRecord SCS_KHz_Info{"SCS_KHz_Info", "SCS_KHz_Info", "", 0, 1, nullptr, 10};
const ParameterIDRecord NB_ID_Info{"NB_ID_Info", "NB_ID_Info", "", 0, 1, nullptr, 10};
const ParameterIDRecord NDRSTATE{"NDRSTATE", "NDRSTATE", "", 0, 1, nullptr, 10};
const ParameterIDRecord Adc_Dac_Rate_Info{"Adc_Dac_Rate_Info", "Adc_Dac_Rate_Info", "", 0, 1, nullptr, 10};

}  // namespace FunctionalIDs

namespace FunctionalIDs::Catalogue {
namespace {

// Each group array stores addresses, not copies, so a record reached through the table is the same
// object as the named variable. The array length is deduced from the initialiser: a new entry
// needs no count changed here, but a record that is defined and never listed is silently absent
// from the table.
constexpr const ParameterIDRecord* const kGroup0[] = {
    &CallProcessorIndex,
    &SecondCallProcessorIndex,
    &ActivePhoneIndex,
};
constexpr const ParameterIDRecord* const kGroup1[] = {
    &PhoneRFHWConfigNV,
};
// The records live in the enclosing namespace FunctionalIDs and are found from Catalogue by
// ordinary outward lookup. Declaring something with the same name inside Catalogue would hide the
// record and change what these entries refer to.
constexpr const ParameterIDRecord* const kGroup2[] = {
    &Band_2nd_Phone,
    &Channel_2nd_Phone,
    &Technology_2nd_Phone,
};
constexpr const ParameterIDRecord* const kGroup3[] = {
    &Success,
};
// The order repeats that of the definitions above. Nothing checks this, so when a record is moved,
// move its entry as well to keep the table in declaration order.
constexpr const ParameterIDRecord* const kGroup4[] = {
    &logical_id, &reg_address, &address_bits, &banked_reg_reads, &bank, &_bank_, &reg_value,
};
constexpr const ParameterIDRecord* const kGroup5[] = {
    &SBI_Write_params, &REG_DATA, &DATA_MASK, &REG_ADDRESS, &SLAVE_ID, &SBI_WRITE_API_Status,
};
constexpr const ParameterIDRecord* const kGroup6[] = {
    &DVT_Command_String,
    &Max_Num_Attempt,
    &Settling_Delay,
    &Response,
};
constexpr const ParameterIDRecord* const kGroup7[] = {
    &Diag_Cmd_String,
};
constexpr const ParameterIDRecord* const kGroup8[] = {
    &SORVA_Global_Configuration_Has_Run,
};
constexpr const ParameterIDRecord* const kGroup9[] = {
    &Phone_Comport_Timeout,
    &Phone_Single_Node_Test_Timeout,
    &Phone_Reset_Method,
    &Max_Number_of_Attempts_to_Communicate_with_Phone,
    &Phone_Change_Boot_Mode,
    &KeyPress_Required,
    &KeyPress_ID,
    &KeyPress_Delay,
    &KeyPress_Delay_After,
    &Num_of_Times_to_Send_the_Keypress,
};
// The first two entries name the suffixed variables, while the keys inside those records have no
// suffix.
constexpr const ParameterIDRecord* const kGroup10[] = {
    &PowerSupplyToggleDelay_2,  &PowerSupplyPowerUpDelay_2,
    &PowerSupplyOffMethod,      &PowerSupplyUseDifferentPowerUpVoltage,
    &PowerSupplyPowerUpVoltage,
};
constexpr const ParameterIDRecord* const kGroup11[] = {
    &MultiPhoneCheckAllExpectedActivePhones, &MultiPhoneModeOfOtherPhones,
    &MultiPhoneEnableAutoDetection,          &MultiPhoneOverrideCode,
    &MultiPhoneRequireAllPhonesActive,
};
constexpr const ParameterIDRecord* const kGroup12[] = {
    &PhoneResetCountMaxLimitGeneral,
    &PhoneResetCountMaxLimitLostDiag,
    &PhoneResetCountMaxLimitRefreshNV,
    &PhoneResetCountMaxLimitForceRegistration,
    &PhoneResetCountMaxLimitCallFailure,
    &PhoneResetCountMaxLimitMeasurementFailure,
    &PhoneResetCountMaxLimitRegistrationFailure,
    &PhoneResetCountMaxLimitUnknown,
};
constexpr const ParameterIDRecord* const kGroup13[] = {
    &Common_UsePowerUpVoltageImmediately,
    &Common_DisallowResetMobile,
    &Common_CMGetCallStateV2Supported,
    &RebootPhoneTimeStamp,
    &Prompt_UE_Voltage,
};
constexpr const ParameterIDRecord* const kGroup14[] = {
    &RegisterCallback, &CallbackEvent, &CallbackPriority, &CallbackKeepPreviousInstances, &IsInCallBack,
};
constexpr const ParameterIDRecord* const kGroup15[] = {
    &SELFTEST_GAIN_STATE,
    &Statistics_Duration,
};
// The sixteen groups before this one hold 67 records, so these seven take zero-based positions 67
// to 73 when the table is walked group by group. Appending here leaves earlier positions
// unchanged; inserting into an earlier group shifts all that follow.
constexpr const ParameterIDRecord* const kGroup16[] = {
    &MaxGlobalCallRecovery_Attempts,
    &MaxGlobalCallRecovery_Attempts_counter,
    &PLL_ID_info,
    &SCS_KHz_Info,
    &NB_ID_Info,
    &NDRSTATE,
    &Adc_Dac_Rate_Info,
};

// Each entry pairs a title with its array of records. The third member takes plain string keys and
// is empty throughout this table, since each identifier here is a full record. Nothing ties a
// title to the right array except its place in the line: giving "Callbacks" kGroup15 instead of
// kGroup14 would compile and mislabel both sets. The group arrays must be defined above this point
// because their names are used in the initialisers.
constexpr Group kGroups[] = {
    {"Call processor and phone index", kGroup0, {}},
    {"Phone RF hardware configuration", kGroup1, {}},
    {"Second phone", kGroup2, {}},
    {"Result flag", kGroup3, {}},
    {"SBI register access", kGroup4, {}},
    {"SBI write", kGroup5, {}},
    {"Generic DVT command", kGroup6, {}},
    {"Generic diagnostic command", kGroup7, {}},
    {"Global configuration", kGroup8, {}},
    {"Phone communication, reset and key press", kGroup9, {}},
    {"Power supply", kGroup10, {}},
    {"Multiple phones", kGroup11, {}},
    {"Phone reset count limits", kGroup12, {}},
    {"Common phone control", kGroup13, {}},
    {"Callbacks", kGroup14, {}},
    {"Self-test gain state and statistics", kGroup15, {}},
    {"Call recovery and handset capability flags", kGroup16, {}},
};

}  // namespace

// The constinit specifier makes compilation fail if the table would need run-time initialisation.
// It is therefore ready before any dynamic initialiser runs, including one in another source file
// that walks the catalogue at start-up. The guarantee covers the table itself and not the contents
// of the records it points to. The catalogue array takes this object's address under this exact
// name, so a rename has to be made there too.
constinit const Table PhoneControl{"Phone-control parameter identifiers", kGroups};

}  // namespace FunctionalIDs::Catalogue
