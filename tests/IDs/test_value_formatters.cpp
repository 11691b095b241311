/*
 * Runs the value formatters through tables of function pointer, input and expected text. They
 * share one signature: a pointer to a 32-bit value and a string to overwrite. For a value outside
 * the table, tolerant formatters write a fallback text while strict ones throw before touching the
 * string; a null argument leaves everything as it was. The two-state formatters differ in reading
 * just the first byte behind the pointer.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "ApplicationException.h"
#include "ValueFormatters.h"

namespace {

struct FormatCase {
    const char* formatter;
    ValueFormatter format;
    std::int32_t value;
    const char* text;
};

// Every case starts from a text the formatter must replace entirely.
TEST(IdsFormatters, IntegerFormattersWriteTheirTableOrTheirFallback) {
    // Fallbacks are not uniform: "UNK", "Unknown" and "UNKNOWN" are fixed texts, while technology
    // 19 becomes "UNK19" with the number appended. The same chain value can also read differently,
    // as 2 is "DIVERSITY" in one table and "DUAL" in the other.
    const FormatCase cases[] = {
        {"TriggerType", &FormatTriggerTypeValue, 0, "FREE"},
        {"TriggerType", &FormatTriggerTypeValue, 2, "GATE"},
        {"TriggerType", &FormatTriggerTypeValue, -1, "UNK"},
        {"PhoneResetMethod", &FormatPhoneResetMethodValue, 0, "Power On/Off"},
        {"PhoneResetMethod", &FormatPhoneResetMethodValue, 1, "Soft Reset"},
        {"PhoneResetMethod", &FormatPhoneResetMethodValue, 2, "Unknown"},
        {"FreqDetermination", &FormatFreqDeterminationValue, 2, "Use Downlink Freq"},
        {"FreqDetermination", &FormatFreqDeterminationValue, 3, "UNKNOWN"},
        {"Band", &FormatBandValue, 1576, "n77"},
        {"Band", &FormatBandValue, 20037, "38"},
        {"Band", &FormatBandValue, 111, "UNKNOWN"},
        {"Technology", &FormatTechnologyValue, 18, "NR5G SUB6"},
        {"Technology", &FormatTechnologyValue, 19, "UNK19"},
        {"CallbackEvent", &FormatCallbackEventValue, -1, "ForgetAllCallbacks"},
        {"CallbackEvent", &FormatCallbackEventValue, 7, "BeforeResetMobile"},
        {"CallbackEvent", &FormatCallbackEventValue, 8, "UnknownEvent"},
        {"RxChainType", &FormatRxChainTypeValue, 2, "DIVERSITY"},
        {"RxChainType", &FormatRxChainTypeValue, 5, "ENH_SEC"},
        {"RxChainTypeDual", &FormatRxChainTypeDualValue, 2, "DUAL"},
        {"RxChainTypeDual", &FormatRxChainTypeDualValue, 6, "SHDR"},
        {"RFPortType", &FormatRFPortTypeValue, 0, "RF In/Out"},
        {"RFPortType", &FormatRFPortTypeValue, 1, "RF Out"},
        {"RxSelectedChain", &ToString_Rx_Selected_Rx_Chain, -1, "No Action"},
        {"RxSelectedChain", &ToString_Rx_Selected_Rx_Chain, 4, "PRx+DRx "},
        {"RxSelectedChain", &ToString_Rx_Selected_Rx_Chain, 5, "Rx0+Rx1+Rx2+Rx3"},
    };
    for (const FormatCase& c : cases) {
        std::string text = "previous text";
        c.format(&c.value, &text);
        EXPECT_EQ(text, c.text) << c.formatter << " of " << c.value;
    }
    // The name lookup and the formatter differ on -1: the formatter gives "ForgetAllCallbacks"
    // above, so it cannot simply pass that value on to this function.
    EXPECT_EQ(CallbackEventToName(-1), "AllEvents");
}

TEST(IdsFormatters, TwoStateFormattersReadOneByte) {
    const struct {
        ValueFormatter format;
        const char* whenTrue;
        const char* whenFalse;
    } cases[] = {{&FormatOnOffValue, "On", "Off"},
                 {&FormatYesNoValue, "Yes", "No"},
                 {&FormatSlopeValue, "P", "N"},
                 {&FormatPrintOutCheckValue, "Print Out", "Check"}};
    for (const auto& c : cases) {
        std::string text = "x";
        // The value 2 rules out a comparison with 1, and the alignment suits the cast to a 32-bit
        // pointer.
        alignas(4) const unsigned char two[4] = {2, 0, 0, 0};  // every non-zero byte is true
        c.format(reinterpret_cast<const std::int32_t*>(two), &text);
        EXPECT_EQ(text, c.whenTrue);
        // A bool normally occupies one byte, so a formatter reading four would go past this
        // object.
        const bool flag = false;
        c.format(reinterpret_cast<const std::int32_t*>(&flag), &text);
        EXPECT_EQ(text, c.whenFalse);
    }
    // Only the first byte counts: 0x100 has a zero first byte.
    const std::int32_t highBitsOnly = 0x100;
    std::string text;
    // A test of the whole integer would see 256 as true and give "P".
    FormatSlopeValue(&highBitsOnly, &text);
    EXPECT_EQ(text, "N");
}

struct FailureCase {
    ValueFormatter format;
    std::int32_t value;
    const char* message;
    const char* file;
    bool hasLine;
};

TEST(IdsFormatters, ValuesOutsideTheStrictTablesThrowAndLeaveTheTextAlone) {
    // Value 6 fails for the plain chain formatter but is "SHDR" in the dual one, which is tried
    // with 7 instead. Both report the same function name, so the message alone does not tell them
    // apart.
    const FailureCase cases[] = {
        {&FormatRxChainTypeValue, 6, "RxChainTypeToName - RX_CHAIN_TYPE \"6\" Not supported.",
         "IDs\\XFunctional_IDs", true},
        {&FormatRxChainTypeValue, -1, "RxChainTypeToName - RX_CHAIN_TYPE \"-1\" Not supported.",
         "IDs\\XFunctional_IDs", true},
        {&FormatRxChainTypeDualValue, 7, "RxChainTypeToName - RX_CHAIN_TYPE \"7\" Not supported.",
         "IDs\\XFunctional_IDs", true},
        {&FormatRFPortTypeValue, 2, "RFPortTypeToName - RF_PORT_ENUM value of 2 not yet supported.", "",
         false},
        {&ToString_Rx_Selected_Rx_Chain, 6,
         "ToString_Rx_Selected_Rx_Chain Rx Selected Chain6 not yet supported.", "", false},
        {&ToString_Rx_Selected_Rx_Chain, -2,
         "ToString_Rx_Selected_Rx_Chain Rx Selected Chain-2 not yet supported.", "", false},
    };
    for (const FailureCase& c : cases) {
        std::string text = "untouched";
        try {
            c.format(&c.value, &text);
            ADD_FAILURE() << c.message << ": nothing thrown";
        } catch (const CApplicationException& e) {
            EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
            EXPECT_EQ(e.GetText(), c.message);
            EXPECT_EQ(e.GetFunctionInfo(), "");
            // Zero matches neither expected outcome, so the checks below also prove that GetFile
            // wrote the line: positive for the cases with a file name, -1 for the others.
            std::int32_t line = 0;
            EXPECT_EQ(e.GetFile(line), c.file);
            if (c.hasLine) {
                EXPECT_GT(line, 0);
            } else {
                EXPECT_EQ(line, -1);
            }
        }
        EXPECT_EQ(text, "untouched") << c.message;
    }
}

TEST(IdsFormatters, NullArgumentsChangeNothing) {
    std::string text = "kept";
    FormatBandValue(nullptr, &text);
    FormatRxChainTypeValue(nullptr, &text);
    FormatOnOffValue(nullptr, &text);
    EXPECT_EQ(text, "kept");
    // The chain formatter throws for 6 when it has a string, so the null text has to be noticed
    // before the value is rejected.
    const std::int32_t value = 6;
    FormatRxChainTypeValue(&value, nullptr);  // nothing to write into, nothing thrown
}

}  // namespace
