// The host's text rules, one table per rule.

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "KORA_Exception.h"
#include "KORA_StringHelper.h"
#include "kora_test/decimal_comma_locale.h"

namespace {

using SH = KORA_StringHelper;

TEST(HostStringHelper, StrCmpIsExactAndTreatsNullAsEmpty) {
    struct Case {
        const char* a;
        const char* b;
        bool equal;
    } cases[] = {
        {"True", "True", true}, {"True", "true", false},  {"abc", "abc ", false}, {"", "", true},
        {nullptr, "", true},    {nullptr, nullptr, true}, {"a", nullptr, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SH::StrCmp(c.a, c.b), c.equal)
            << (c.a ? c.a : "(null)") << " vs " << (c.b ? c.b : "(null)");
    }
    EXPECT_TRUE(SH::StrCmp(std::string("x"), std::string("x")));
    EXPECT_FALSE(SH::StrCmp(std::string("x"), std::string("X")));
}

TEST(HostStringHelper, BooleanRule) {
    const char* truths[] = {"TRUE",     "true", "True", "yes", "YeS",  "ON",  "on", " on ",
                            "\tTRUE\n", "1",    "2",    "-1",  "1abc", "0x1", "  7"};
    const char* falsehoods[] = {"",    nullptr, "FALSE", "false", "0",   "00",         "abc", "no",
                                "off", "0x0",   " ",     "tru",   "ON1", "yes please", "-0"};
    for (const char* t : truths) {
        EXPECT_TRUE(SH::AtoBoolean(t)) << t;
    }
    for (const char* f : falsehoods) {
        EXPECT_FALSE(SH::AtoBoolean(f)) << (f ? f : "(null)");
    }
}

TEST(HostStringHelper, LeadingIntegerRule) {
    struct Case {
        const char* text;
        int64_t value;
        bool digits;
    } cases[] = {
        {"42", 42, true},
        {"  42", 42, true},
        {"\t-7", -7, true},
        {"+5", 5, true},
        {"20abc", 20, true},
        {"1.9", 1, true},
        {"abc", 0, false},
        {"", 0, false},
        {nullptr, 0, false},
        {"-", 0, false},
        {"- 5", 0, false},  // no blank after the sign
        {"0", 0, true},
        {"0x1F", 31, true},
        {"0X1f", 31, true},
        {"-0x10", -16, true},
        {"+0xff", 255, true},
        {"0x", 0, true},  // the 0 of the prefix is a digit
        {"0xZ", 0, true},
        {"0x1G", 1, true},
        {"9223372036854775807", INT64_MAX, true},
        {"9223372036854775808", INT64_MAX, true},  // saturates
        {"99999999999999999999999", INT64_MAX, true},
        {"-9223372036854775808", INT64_MIN, true},
        {"-9223372036854775809", INT64_MIN, true},
        {"0xFFFFFFFFFFFFFFFF", INT64_MAX, true},
        {"0x7FFFFFFFFFFFFFFF", INT64_MAX, true},
    };
    for (const Case& c : cases) {
        bool digits = !c.digits;
        EXPECT_EQ(SH::LeadingInteger(c.text, &digits), c.value) << (c.text ? c.text : "(null)");
        EXPECT_EQ(digits, c.digits) << (c.text ? c.text : "(null)");
    }
    EXPECT_EQ(SH::LeadingInteger("12"), 12);  // the flag is optional
}

TEST(HostStringHelper, IntegerValueFunctionsConvertModuloTheirWidth) {
    struct Case {
        const char* text;
        int asInt;
        unsigned asUnsigned;
    } cases[] = {
        {"0", 0, 0u},
        {"-1", -1, 0xFFFFFFFFu},
        {"2147483647", 2147483647, 2147483647u},
        {"2147483648", INT32_MIN, 2147483648u},
        {"4294967295", -1, 0xFFFFFFFFu},
        {"4294967296", 0, 0u},
        {"0x1FFFFFFFF", -1, 0xFFFFFFFFu},
        {"99999999999999999999", -1, 0xFFFFFFFFu},  // saturated to INT64_MAX, then the low 32 bits
        {"-99999999999999999999", 0, 0u},           // INT64_MIN has zero low bits
        {" 12 volts", 12, 12u},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(SH::AtoI_int(c.text), c.asInt) << c.text;
        EXPECT_EQ(SH::AtoI_unsigned(c.text), c.asUnsigned) << c.text;
    }
}

TEST(HostStringHelper, DoubleRule) {
    struct Case {
        const char* text;
        double value;
    } cases[] = {
        {"1e3", 1000.0},    {"-2.5", -2.5},
        {" 3.25xyz", 3.25}, {"abc", 0.0},
        {"", 0.0},          {nullptr, 0.0},
        {"0x10", 0.0},      {"-0x10", -0.0},
        {"1,5", 1.0},       {".5", 0.5},
        {"+7", 7.0},        {"5.", 5.0},
        {"1e", 1.0},        {"\t-1.25e-2", -0.0125},
    };
    for (const Case& c : cases) {
        EXPECT_DOUBLE_EQ(SH::AtoF_double(c.text), c.value) << (c.text ? c.text : "(null)");
    }
    EXPECT_TRUE(std::isinf(SH::AtoF_double("inf")));
    EXPECT_LT(SH::AtoF_double("-inf"), 0.0);
    EXPECT_TRUE(std::isnan(SH::AtoF_double("nan")));
    EXPECT_TRUE(std::isinf(SH::AtoF_double("1e999")));
    EXPECT_EQ(SH::AtoF_double("NAV"), 0.0);
}

// The rule is strtod's in the C locale, whichever way a text is read:
// overflow, underflow, subnormal values, signs and not-a-number forms.
TEST(HostStringHelper, DoubleRuleMatchesStrtodInTheCLocale) {
    const char* texts[] = {"1e-320",     "1e-400",  "-1e999",   "+.5",       "+-1",   "-+1",      "NaN(12)",
                           "Infinity",   "-infx",   "0.1e+",    "123456789012345678901234567890", "4.9e-324",
                           "2.2250738585072014e-308", "1.7976931348623157e308", "1.8e308", " +17.25 dB",
                           "-0",         "00012.5", "1e0001",   ".",         "-.",    "e5"};
    for (const char* text : texts) {
        const double expected = std::strtod(text, nullptr);  // the tests run in the C locale
        const double value = SH::AtoF_double(text);
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(value)) << text;
        } else {
            EXPECT_EQ(value, expected) << text;
            EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
        }
    }
}

TEST(HostStringHelper, DoubleRuleIgnoresTheProcessLocale) {
    kora_test::DecimalCommaLocale locale;
    ASSERT_NE(locale.name(), nullptr)
        << "no locale with a decimal comma installed (scripts/bootstrap makes one)";
    const double value = SH::AtoF_double("2.5");
    int count = 2;
    double values[2] = {};
    SH::StringToArrayDouble("1.5,2.25", values, count);
    locale.Restore();
    EXPECT_DOUBLE_EQ(value, 2.5);
    EXPECT_DOUBLE_EQ(values[0], 1.5);
    EXPECT_DOUBLE_EQ(values[1], 2.25);
}

TEST(HostStringHelper, StrCpyStaysInsideTheSizeAndTerminates) {
    struct Case {
        const char* source;
        size_t size;
        const char* expected;  // null: nothing written
    } cases[] = {
        {"abcdefg", 5, "abcd"}, {"abcd", 5, "abcd"}, {"abc", 5, "abc"}, {"abc", 1, ""},
        {"abc", 0, nullptr},    {nullptr, 5, ""},    {"", 5, ""},
    };
    for (const Case& c : cases) {
        char buffer[8];
        memset(buffer, 'X', sizeof(buffer));
        SH::StrCpy(buffer, c.source, c.size);
        if (c.expected == nullptr) {
            EXPECT_EQ(buffer[0], 'X');
            continue;
        }
        EXPECT_STREQ(buffer, c.expected);
        for (size_t i = c.size; i < sizeof(buffer); ++i) {
            EXPECT_EQ(buffer[i], 'X') << "byte " << i << " written for size " << c.size;
        }
    }
    SH::StrCpy(nullptr, "abc", 4);  // no destination: nothing happens
}

TEST(HostStringHelper, StringToArrayDouble) {
    struct Case {
        const char* text;
        int capacity;
        std::vector<double> expected;
    } cases[] = {
        {"1.5,2,-3e2", 10, {1.5, 2.0, -300.0}},
        {"NAV,1,INV", 10, {-999.0, 1.0, -999.0}},
        {"1,,3", 10, {1.0, -999.0, 3.0}},
        {" 4 , 5 ", 10, {4.0, 5.0}},
        {"1,2\r\n", 10, {1.0, 2.0}},
        {"1,2,3,4", 2, {1.0, 2.0}},
        {"", 10, {-999.0}},
        {"7", 0, {}},
        {"7", -3, {}},
        {"9.91E+37,0", 10, {9.91e37, 0.0}},
        {"1.5dBm,x2", 10, {1.5, -999.0}},
    };
    for (const Case& c : cases) {
        double values[12];
        for (double& v : values) {
            v = 12345.0;
        }
        int count = c.capacity;
        EXPECT_TRUE(SH::StringToArrayDouble(c.text, values, count)) << c.text;
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.text;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(values[i], c.expected[i]) << c.text << " value " << i;
        }
        EXPECT_EQ(values[c.expected.size()], 12345.0) << c.text << ": written past the values";
    }

    double values[2] = {12345.0, 12345.0};
    int count = 2;
    EXPECT_FALSE(SH::StringToArrayDouble(nullptr, values, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values[0], 12345.0);
    count = 2;
    EXPECT_FALSE(SH::StringToArrayDouble("1,2", nullptr, count));
    EXPECT_EQ(count, 0);
}

TEST(HostStringHelper, StringToArrayDoubleReadsAHundredValueAnswer) {
    std::string answer;
    for (int i = 0; i < 100; ++i) {
        answer += (i ? "," : "") + std::to_string(i) + ".5";
    }
    std::vector<double> values(100);
    int count = 100;
    ASSERT_TRUE(SH::StringToArrayDouble(answer.c_str(), values.data(), count));
    ASSERT_EQ(count, 100);
    EXPECT_DOUBLE_EQ(values[0], 0.5);
    EXPECT_DOUBLE_EQ(values[99], 99.5);
}

// --- converters ---------------------------------------------------------------

template <typename T>
KORA_AttributeTarget TargetOf(T& field) {
    return KORA_AttributeTarget{&field, &field, sizeof(T), nullptr, 0};
}

TEST(HostStringHelperConverters, IntegerConvertersWriteExactlyTheirWidth) {
    struct Record {
        uint32_t u32;
        uint32_t guard1;
        uint16_t u16;
        uint16_t guard2;
        int16_t i16;
        uint16_t guard3;
        uint8_t u8;
        uint8_t guard4;
        int32_t i32;
    };
    struct Case {
        const char* text;
        uint32_t u32;
        uint16_t u16;
        int16_t i16;
        uint8_t u8;
        int32_t i32;
    } cases[] = {
        {"-1", 0xFFFFFFFFu, 65535, -1, 255, -1},
        {"65537", 65537u, 1, 1, 1, 65537},
        {"32768", 32768u, 32768, -32768, 0, 32768},
        {"-32769", 0xFFFF7FFFu, 32767, 32767, 255, -32769},
        {"300", 300u, 300, 300, 44, 300},
        {"0x1234", 0x1234u, 0x1234, 0x1234, 0x34, 0x1234},
        {"abc", 0u, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        Record r;
        memset(&r, 0xA5, sizeof(r));
        SH::AtoI_ulong(c.text, TargetOf(r.u32));
        SH::AtoI_ushort(c.text, TargetOf(r.u16));
        SH::AtoI_short(c.text, TargetOf(r.i16));
        SH::AtoI_uchar(c.text, TargetOf(r.u8));
        SH::AtoI_int(c.text, TargetOf(r.i32));
        EXPECT_EQ(r.u32, c.u32) << c.text;
        EXPECT_EQ(r.u16, c.u16) << c.text;
        EXPECT_EQ(r.i16, c.i16) << c.text;
        EXPECT_EQ(r.u8, c.u8) << c.text;
        EXPECT_EQ(r.i32, c.i32) << c.text;
        EXPECT_EQ(r.guard1, 0xA5A5A5A5u);
        EXPECT_EQ(r.guard2, 0xA5A5u);
        EXPECT_EQ(r.guard3, 0xA5A5u);
        EXPECT_EQ(r.guard4, 0xA5u);
    }
}

TEST(HostStringHelperConverters, BooleanAndDoubleConverters) {
    bool flag = false;
    SH::AtoBoolean("yes", TargetOf(flag));
    EXPECT_TRUE(flag);
    SH::AtoBoolean("FALSE", TargetOf(flag));
    EXPECT_FALSE(flag);
    double level = 0.0;
    SH::AtoF_double("-23.5", TargetOf(level));
    EXPECT_DOUBLE_EQ(level, -23.5);
}

TEST(HostStringHelperConverters, AFieldOfTheWrongWidthThrowsCodeZeroAndIsNotWritten) {
    unsigned long wide = 7;  // 8 bytes on Linux: an AtoI_ulong row must name a 32-bit field
    uint8_t narrow = 7;
    int32_t word = 7;
    const auto expectRefused = [](auto convert, const KORA_AttributeTarget& target) {
        try {
            convert("-1", target);
            ADD_FAILURE() << "no exception";
        } catch (const KORA_Exception& e) {
            EXPECT_EQ(e.get_ExceptionCode(), 0);
            EXPECT_NE(std::string(e.get_ExceptionText()).find("expected"), std::string::npos)
                << e.get_ExceptionText();
        }
    };
    using Conv = void (*)(const char*, const KORA_AttributeTarget&);
    expectRefused(static_cast<Conv>(SH::AtoI_ulong), TargetOf(wide));
    expectRefused(static_cast<Conv>(SH::AtoI_int), TargetOf(narrow));
    expectRefused(static_cast<Conv>(SH::AtoI_ushort), TargetOf(word));
    expectRefused(static_cast<Conv>(SH::AtoI_short), TargetOf(narrow));
    expectRefused(static_cast<Conv>(SH::AtoI_uchar), TargetOf(word));
    expectRefused(static_cast<Conv>(SH::AtoF_double), TargetOf(word));
    expectRefused(static_cast<Conv>(SH::AtoBoolean), TargetOf(word));
    EXPECT_EQ(wide, 7u);
    EXPECT_EQ(narrow, 7u);
    EXPECT_EQ(word, 7);
    EXPECT_THROW(SH::AtoI_int("1", KORA_AttributeTarget{nullptr, nullptr, 4, nullptr, 0}), KORA_Exception);
}

TEST(HostStringHelperConverters, UshortPairForms) {
    struct Lna {
        uint8_t override;
        uint8_t guard;
        uint16_t state;
        uint16_t guard2;
    };
    struct Case {
        const char* text;
        uint8_t first;
        uint16_t second;
    } cases[] = {
        {"1,5", 1, 5}, {"0,7", 0, 7},   {"5", 1, 5},        {"", 0, 0},
        {"  ", 0, 0},  {nullptr, 0, 0}, {"2, 300", 2, 300}, {"256,65536", 0, 0},
        {"abc", 1, 0}, {",3", 0, 3},    {"1,2,3", 1, 2},    {"-1,-1", 255, 65535},
    };
    for (const Case& c : cases) {
        Lna lna;
        memset(&lna, 0xA5, sizeof(lna));
        SH::AtoI_ushort_pair(c.text, KORA_AttributeTarget{&lna, &lna.override, 1, &lna.state, 2});
        EXPECT_EQ(lna.override, c.first) << (c.text ? c.text : "(null)");
        EXPECT_EQ(lna.state, c.second) << (c.text ? c.text : "(null)");
        EXPECT_EQ(lna.guard, 0xA5u);
        EXPECT_EQ(lna.guard2, 0xA5A5u);
    }
    Lna lna{};
    EXPECT_THROW(SH::AtoI_ushort_pair("1,2", KORA_AttributeTarget{&lna, &lna.override, 1, nullptr, 0}),
                 KORA_Exception);
    EXPECT_THROW(SH::AtoI_ushort_pair("1,2", KORA_AttributeTarget{&lna, &lna.override, 1, &lna.state, 4}),
                 KORA_Exception);
    EXPECT_THROW(SH::AtoI_ushort_pair("1,2", KORA_AttributeTarget{&lna, &lna.state, 2, &lna.state, 2}),
                 KORA_Exception);
}

TEST(HostStringHelperConverters, StrCpyConverterCopiesAtMostTheFieldLessOne) {
    struct Record {
        char label[8];
        char guard[4];
    } r;
    memset(&r, 'X', sizeof(r));
    SH::StrCpy("a path label far longer than eight",
               KORA_AttributeTarget{&r, r.label, sizeof(r.label), nullptr, 0});
    EXPECT_STREQ(r.label, "a path ");
    EXPECT_EQ(std::string(r.guard, 4), "XXXX");
    SH::StrCpy(nullptr, KORA_AttributeTarget{&r, r.label, sizeof(r.label), nullptr, 0});
    EXPECT_STREQ(r.label, "");
    EXPECT_THROW(SH::StrCpy("x", KORA_AttributeTarget{&r, nullptr, 8, nullptr, 0}), KORA_Exception);
}

}  // namespace
