// Value formatters of the shared vocabulary.
//
// Built twice: as kora::ids_formatters for the handset plug-in and the utility
// library, and with KORA_IDS_REDUCED_CALLBACK_FORMATTER as
// kora::ids_formatters_algorithm for the algorithm library, whose
// FormatCallbackEventValue knows only "ForgetAllCallbacks".

#include "ValueFormatters.h"

#include "ApplicationException.h"
#include "BandHelper.h"
#include "ErrorNames.h"
#include "ValueFormatters_tables.h"

namespace {

using namespace ValueFormatterTables;

// Where RxChainTypeToName says it failed.
constexpr char kFormatterUnit[] = "IDs\\XFunctional_IDs";

// Being noreturn, it lets callers use the looked-up name straight after their null test. The file
// and line given are those the caller passes on, not the position of this throw.
[[noreturn]] void ThrowUnsupported(const std::string& text, const std::string& file, std::int32_t line) {
    throw CApplicationException(ErrorNames::GENERAL_EXCEPTION, text, file, line, std::string());
}

// A two-state value is one byte: zero is false, anything else true.
void FormatTwoState(const std::int32_t* value, std::string* text, const TwoStateTexts& texts) {
    // Either pointer being null ends the call with the output text as it was; the other formatters
    // hold to the same rule.
    if (value == nullptr || text == nullptr) {
        return;
    }
    // Only the first byte is read, since the pointer may stand for a one-byte flag with nothing of
    // its own behind it. A full integer passed here is judged by that byte alone: 256 on a
    // little-endian machine has a first byte of 0 and gives the false text.
    const bool state = *reinterpret_cast<const unsigned char*>(value) != 0;
    *text = state ? texts.whenTrue : texts.whenFalse;
}

// Only for tables with a fallback text: Find's result is assigned unchecked, and a null pointer
// must not be assigned to a std::string. With kTriggerType, 1 gives "VIDEO" and 7 gives "UNK".
void FormatWithFallback(const std::int32_t* value, std::string* text, const ValueTextTable& table) {
    if (value == nullptr || text == nullptr) {
        return;
    }
    *text = table.Find(*value);
}

}  // namespace

void FormatOnOffValue(const std::int32_t* value, std::string* text) {
    FormatTwoState(value, text, kOnOff);
}

void FormatYesNoValue(const std::int32_t* value, std::string* text) {
    FormatTwoState(value, text, kYesNo);
}

void FormatSlopeValue(const std::int32_t* value, std::string* text) {
    FormatTwoState(value, text, kSlope);
}

void FormatPrintOutCheckValue(const std::int32_t* value, std::string* text) {
    FormatTwoState(value, text, kPrintOutCheck);
}

void FormatTriggerTypeValue(const std::int32_t* value, std::string* text) {
    FormatWithFallback(value, text, kTriggerType);
}

void FormatPhoneResetMethodValue(const std::int32_t* value, std::string* text) {
    FormatWithFallback(value, text, kPhoneResetMethod);
}

void FormatFreqDeterminationValue(const std::int32_t* value, std::string* text) {
    FormatWithFallback(value, text, kFreqDetermination);
}

void FormatBandValue(const std::int32_t* value, std::string* text) {
    if (value == nullptr || text == nullptr) {
        return;
    }
    *text = CBandHelper::BandToName(*value);
}

void FormatTechnologyValue(const std::int32_t* value, std::string* text) {
    if (value == nullptr || text == nullptr) {
        return;
    }
    *text = CBandHelper::TechnologyToName(*value);
}

// The outcome for values other than -1 depends on the build: the full one writes the event name or
// "UnknownEvent", the reduced one keeps whatever the caller had in the text.
void FormatCallbackEventValue(const std::int32_t* value, std::string* text) {
    if (value == nullptr || text == nullptr) {
        return;
    }
    // This test has to come before the table lookup, because kCallbackEvent lists -1 too, as
    // "AllEvents". The formatter therefore writes "ForgetAllCallbacks" for -1, while a direct
    // CallbackEventToName(-1) returns "AllEvents".
    if (*value == kForgetAllCallbacksValue) {
        *text = kForgetAllCallbacksText;
        return;
    }
#ifndef KORA_IDS_REDUCED_CALLBACK_FORMATTER
    *text = CallbackEventToName(*value);
#endif
}

// The enum has a fixed underlying type, so the cast is valid for every integer and an unlisted one
// reaches the lookup, which throws before the assignment happens.
void FormatRxChainTypeValue(const std::int32_t* value, std::string* text) {
    if (value == nullptr || text == nullptr) {
        return;
    }
    *text = RxChainTypeToName(static_cast<RX_CHAIN_TYPE>(*value));
}

// The cast selects the second-generation overload: 2 becomes "DUAL" here but "DIVERSITY" in
// FormatRxChainTypeValue, and 6 is "SHDR" here but throws there.
void FormatRxChainTypeDualValue(const std::int32_t* value, std::string* text) {
    if (value == nullptr || text == nullptr) {
        return;
    }
    *text = RxChainTypeToName(static_cast<RX_CHAIN_TYPE_V2>(*value));
}

void FormatRFPortTypeValue(const std::int32_t* value, std::string* text) {
    if (value == nullptr || text == nullptr) {
        return;
    }
    *text = RFPortTypeToName(static_cast<RF_PORT_ENUM>(*value));
}

void ToString_Rx_Selected_Rx_Chain(const std::int32_t* value, std::string* text) {
    if (value == nullptr || text == nullptr) {
        return;
    }
    const char* name = kRxSelectedChain.Find(*value);
    // The table has no fallback, so null means an unlisted value. Throwing before the assignment
    // keeps the old text; for 9 the message ends in "Rx Selected Chain9 not yet supported."
    if (name == nullptr) {
        ThrowUnsupported(std::string("ToString_Rx_Selected_Rx_Chain") + " Rx Selected Chain" +
                             std::to_string(*value) + " not yet supported.",
                         std::string(), -1);
    }
    *text = name;
}

// The table's fallback keeps the result from being null, so 8 returns "UnknownEvent" instead of
// throwing.
std::string CallbackEventToName(std::int32_t event) {
    return kCallbackEvent.Find(event);
}

std::string RxChainTypeToName(RX_CHAIN_TYPE type) {
    const std::int32_t value = static_cast<std::int32_t>(type);
    const char* name = kRxChainType.Find(value);
    if (name == nullptr) {
        // __LINE__ goes into the exception, so the reported number moves when lines are added
        // above.
        ThrowUnsupported("RxChainTypeToName - RX_CHAIN_TYPE \"" + std::to_string(value) + "\" Not supported.",
                         kFormatterUnit, __LINE__);
    }
    return name;
}

std::string RxChainTypeToName(RX_CHAIN_TYPE_V2 type) {
    const std::int32_t value = static_cast<std::int32_t>(type);
    const char* name = kRxChainTypeV2.Find(value);
    if (name == nullptr) {
        // The message is worded as in the first-generation overload; only the line number tells
        // the two apart.
        ThrowUnsupported("RxChainTypeToName - RX_CHAIN_TYPE \"" + std::to_string(value) + "\" Not supported.",
                         kFormatterUnit, __LINE__);
    }
    return name;
}

std::string RFPortTypeToName(RF_PORT_ENUM port) {
    const std::int32_t value = static_cast<std::int32_t>(port);
    const char* name = kRFPortType.Find(value);
    if (name == nullptr) {
        // An empty file and line -1 are passed here, so this exception carries no source position;
        // for port 2 the text names the value 2.
        ThrowUnsupported(std::string("RFPortTypeToName") + " - RF_PORT_ENUM value of " +
                             std::to_string(value) + " not yet supported.",
                         std::string(), -1);
    }
    return name;
}
