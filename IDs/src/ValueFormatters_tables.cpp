// Text tables of the value formatters, in the order their values are listed.

#include "ValueFormatters_tables.h"

namespace ValueFormatterTables {
namespace {

// Find scans from the front and compares values, so entries need be neither sorted nor contiguous,
// but the first of two equal values would hide the second.
constexpr ValueText kTriggerTypeEntries[] = {{0, "FREE"}, {1, "VIDEO"}, {2, "GATE"}};

constexpr ValueText kPhoneResetMethodEntries[] = {{0, "Power On/Off"}, {1, "Soft Reset"}};

constexpr ValueText kFreqDeterminationEntries[] = {
    {0, "Use Freq Param"}, {1, "Use Uplink Freq"}, {2, "Use Downlink Freq"}};

// The -1 entry is reached through CallbackEventToName only; FormatCallbackEventValue handles -1
// before it looks here.
constexpr ValueText kCallbackEventEntries[] = {
    {0, "AfterResetMobile"},    {1, "BeforeRecoverCallDrop"},    {2, "AfterRecoverCallDrop"},
    {3, "CDMA2000DebugOnFail"}, {4, "InternalEventCsmMmUpdate"}, {5, "RFSwitchPathUpdate"},
    {6, "PowerDown"},           {7, "BeforeResetMobile"},        {-1, "AllEvents"}};

constexpr ValueText kRxChainTypeEntries[] = {{0, "PRIM"}, {1, "SEC"},     {2, "DIVERSITY"},
                                             {3, "N/A"},  {4, "SEC-OFS"}, {5, "ENH_SEC"}};

// Differs from the first-generation table at 2 and by the added 6, so the two can't be swapped.
constexpr ValueText kRxChainTypeV2Entries[] = {{0, "PRIM"},    {1, "SEC"},     {2, "DUAL"}, {3, "N/A"},
                                               {4, "SEC-OFS"}, {5, "ENH_SEC"}, {6, "SHDR"}};

constexpr ValueText kRFPortTypeEntries[] = {{0, "RF In/Out"}, {1, "RF Out"}};

// "PRx+DRx " carries its trailing blank.
constexpr ValueText kRxSelectedChainEntries[] = {{-1, "No Action"},     {0, "PRx Only"}, {1, "DRx Only"},
                                                 {2, "Rx2 Only"},       {3, "Rx3 Only"}, {4, "PRx+DRx "},
                                                 {5, "Rx0+Rx1+Rx2+Rx3"}};

}  // namespace

// The text for a nonzero byte comes first, then the one for zero. constinit makes the compiler
// insist on static initialisation, so the texts are ready even for code that runs while a library
// loads.
constinit const TwoStateTexts kOnOff{"On", "Off"};
constinit const TwoStateTexts kYesNo{"Yes", "No"};
constinit const TwoStateTexts kSlope{"P", "N"};
constinit const TwoStateTexts kPrintOutCheck{"Print Out", "Check"};

// The span only refers to the entry array, which has static storage and so outlives it.
constinit const ValueTextTable kTriggerType{kTriggerTypeEntries, "UNK"};
constinit const ValueTextTable kPhoneResetMethod{kPhoneResetMethodEntries, "Unknown"};
constinit const ValueTextTable kFreqDetermination{kFreqDeterminationEntries, "UNKNOWN"};
constinit const ValueTextTable kCallbackEvent{kCallbackEventEntries, "UnknownEvent"};
// A null fallback marks unlisted values as errors, so callers must test Find's result before
// making a string of it.
constinit const ValueTextTable kRxChainType{kRxChainTypeEntries, nullptr};
constinit const ValueTextTable kRxChainTypeV2{kRxChainTypeV2Entries, nullptr};
constinit const ValueTextTable kRFPortType{kRFPortTypeEntries, nullptr};
constinit const ValueTextTable kRxSelectedChain{kRxSelectedChainEntries, nullptr};

}  // namespace ValueFormatterTables
