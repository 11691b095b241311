#pragma once
// Text tables of the value formatters (ValueFormatters_tables.cpp).

#include <cstdint>
#include <span>

namespace ValueFormatterTables {

struct ValueText {
    std::int32_t value;
    const char* text;
};

struct ValueTextTable {
    std::span<const ValueText> entries;
    // Text of every value the table does not list; null when such a value is
    // an error.
    const char* fallback;

    // The text of the value, else the fallback (null when there is none).
    const char* Find(std::int32_t value) const {
        for (const ValueText& entry : entries) {
            if (entry.value == value) {
                return entry.text;
            }
        }
        return fallback;
    }
};

struct TwoStateTexts {
    const char* whenTrue;
    const char* whenFalse;
};

extern const TwoStateTexts kOnOff;
extern const TwoStateTexts kYesNo;
extern const TwoStateTexts kSlope;
extern const TwoStateTexts kPrintOutCheck;

extern const ValueTextTable kTriggerType;
extern const ValueTextTable kPhoneResetMethod;
extern const ValueTextTable kFreqDetermination;
extern const ValueTextTable kCallbackEvent;
extern const ValueTextTable kRxChainType;
extern const ValueTextTable kRxChainTypeV2;
extern const ValueTextTable kRFPortType;
extern const ValueTextTable kRxSelectedChain;

// The text FormatCallbackEventValue writes for -1, ahead of the event names.
inline constexpr std::int32_t kForgetAllCallbacksValue = -1;
inline constexpr char kForgetAllCallbacksText[] = "ForgetAllCallbacks";

}  // namespace ValueFormatterTables
