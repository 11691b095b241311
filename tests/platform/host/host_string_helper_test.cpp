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

// StrCmp answers whether two texts are equal, not which sorts first, so true means a match. Case
// and trailing blanks count: "abc" and "abc " differ. A null pointer compares like "", so null
// equals null and "" but not "a".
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
    // The std::string overload is a separate entry point and has to agree with the pointer form on
    // case.
    EXPECT_TRUE(SH::StrCmp(std::string("x"), std::string("x")));
    EXPECT_FALSE(SH::StrCmp(std::string("x"), std::string("X")));
}

// The rows fit a two-step rule. The text without its surrounding blanks is compared, in any letter
// case, with the words TRUE, YES and ON; failing that, its leading integer decides, nonzero being
// true. So "1abc" is true through its 1, "0x1" is true as hexadecimal, and "ON1" is false because
// it is neither a whole word nor starts with a digit. Unknown text is false here, never an error.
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

// LeadingInteger skips blanks, takes one optional sign and an optional 0x prefix, then reads
// digits until the first character that is not one: "0x1G" stops at G and gives 1. The flag
// separates a real zero ("0", digits true) from text without a number ("abc", digits false), since
// both return 0.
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
        // The flag starts as the opposite of the expected answer, so a call that leaves it
        // unwritten fails the check below.
        bool digits = !c.digits;
        EXPECT_EQ(SH::LeadingInteger(c.text, &digits), c.value) << (c.text ? c.text : "(null)");
        EXPECT_EQ(digits, c.digits) << (c.text ? c.text : "(null)");
    }
    EXPECT_EQ(SH::LeadingInteger("12"), 12);  // the flag is optional
}

// The text is first read as a saturating 64-bit integer and then reduced to its low 32 bits.
// "4294967296" is 2^32, whose low bits are zero, so both functions give 0; "2147483648" sets just
// the top bit, which is INT32_MIN as int and 2147483648 as unsigned. Values outside the range
// therefore wrap instead of being reported, unlike in the converters that write into a field.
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

// AtoF_double reads the longest decimal number at the start of the text and gives 0.0 when there
// is none. "1,5" stops at the comma and gives 1.0, "1e" drops the exponent that has no digits, and
// "0x10" yields just its leading 0, because hexadecimal is not read here although LeadingInteger
// does read it.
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
        // EXPECT_DOUBLE_EQ allows a few units in the last place and takes 0.0 and -0.0 as equal;
        // the comparison with strtod further down is exact and looks at the sign too.
        EXPECT_DOUBLE_EQ(SH::AtoF_double(c.text), c.value) << (c.text ? c.text : "(null)");
    }
    // Infinity and NaN are accepted as words, and a number too large for a double becomes infinity
    // instead of an error. The strict converter refuses all of these.
    EXPECT_TRUE(std::isinf(SH::AtoF_double("inf")));
    EXPECT_LT(SH::AtoF_double("-inf"), 0.0);
    EXPECT_TRUE(std::isnan(SH::AtoF_double("nan")));
    EXPECT_TRUE(std::isinf(SH::AtoF_double("1e999")));
    // "NAV" shares its first two letters with "nan" but is no number, so it has to give 0.0 and
    // not a NaN.
    EXPECT_EQ(SH::AtoF_double("NAV"), 0.0);
}

// The rule is strtod's in the C locale, whichever way a text is read:
// overflow, underflow, subnormal values, signs and not-a-number forms.
TEST(HostStringHelper, DoubleRuleMatchesStrtodInTheCLocale) {
    // The expected values are not written down but computed by strtod for each text. Hexadecimal
    // texts cannot join this table: strtod reads "0x10" as 16, while AtoF_double gives 0.
    const char* texts[] = {"1e-320",     "1e-400",  "-1e999",   "+.5",       "+-1",   "-+1",      "NaN(12)",
                           "Infinity",   "-infx",   "0.1e+",    "123456789012345678901234567890", "4.9e-324",
                           "2.2250738585072014e-308", "1.7976931348623157e308", "1.8e308", " +17.25 dB",
                           "-0",         "00012.5", "1e0001",   ".",         "-.",    "e5"};
    for (const char* text : texts) {
        const double expected = std::strtod(text, nullptr);  // the tests run in the C locale
        const double value = SH::AtoF_double(text);
        // A NaN compares unequal even to itself, so these rows can only be checked with isnan.
        if (std::isnan(expected)) {
            EXPECT_TRUE(std::isnan(value)) << text;
        } else {
            // The comparison is exact because a last-bit difference matters for subnormals such as
            // "4.9e-324", where one bit is the whole value.
            EXPECT_EQ(value, expected) << text;
            // -0.0 == 0.0 is true, so the sign needs its own check: "-0" keeps the minus, whereas
            // "-." holds no digits and yields a plain positive zero.
            EXPECT_EQ(std::signbit(value), std::signbit(expected)) << text;
        }
    }
}

TEST(HostStringHelper, DoubleRuleIgnoresTheProcessLocale) {
    kora_test::DecimalCommaLocale locale;
    // Without such a locale the test would pass without having tried anything, so it stops here as
    // a failure.
    ASSERT_NE(locale.name(), nullptr)
        << "no locale with a decimal comma installed (scripts/bootstrap makes one)";
    // Both readers run while the locale object is in force. A reader that followed a decimal comma
    // would stop at the point and return 2 for "2.5". The results are kept in variables so that
    // they can be judged after Restore.
    const double value = SH::AtoF_double("2.5");
    int count = 2;
    double values[2] = {};
    SH::StringToArrayDouble("1.5,2.25", values, count);
    locale.Restore();
    EXPECT_DOUBLE_EQ(value, 2.5);
    EXPECT_DOUBLE_EQ(values[0], 1.5);
    EXPECT_DOUBLE_EQ(values[1], 2.25);
}

// The size counts the terminator: with size 5, "abcdefg" is cut to the four characters "abcd", and
// with size 1 only the terminator fits. Size 0 leaves no room even for that, so nothing may be
// written. A null source acts like an empty text.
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
        // The fill makes every byte a non-terminator, so a missing terminator or a stray write
        // becomes visible.
        memset(buffer, 'X', sizeof(buffer));
        SH::StrCpy(buffer, c.source, c.size);
        if (c.expected == nullptr) {
            EXPECT_EQ(buffer[0], 'X');
            continue;
        }
        EXPECT_STREQ(buffer, c.expected);
        // Only bytes from the given size onwards must keep their X; what the call does with the
        // bytes between the terminator and the size is left open.
        for (size_t i = c.size; i < sizeof(buffer); ++i) {
            EXPECT_EQ(buffer[i], 'X') << "byte " << i << " written for size " << c.size;
        }
    }
    SH::StrCpy(nullptr, "abc", 4);  // no destination: nothing happens
}

// The count is the capacity on the way in and the number of values stored on the way out. A field
// that does not start with a number, including an empty one, is stored as -999.0, so positions are
// kept: "1,,3" gives 1, -999, 3. Values beyond the capacity are dropped and the call still returns
// true; a zero or negative capacity stores nothing and reports 0.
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
        // Twelve slots exceed the largest capacity in the table, so there is always an untouched
        // slot after the expected values for the overrun check to look at.
        double values[12];
        for (double& v : values) {
            v = 12345.0;
        }
        int count = c.capacity;
        EXPECT_TRUE(SH::StringToArrayDouble(c.text, values, count)) << c.text;
        // This check is fatal because the loop below indexes by the expected size and makes sense
        // only when the counts agree.
        ASSERT_EQ(count, static_cast<int>(c.expected.size())) << c.text;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(values[i], c.expected[i]) << c.text << " value " << i;
        }
        EXPECT_EQ(values[c.expected.size()], 12345.0) << c.text << ": written past the values";
    }

    double values[2] = {12345.0, 12345.0};
    int count = 2;
    // A null text is a failure, unlike "", which succeeds with one -999.0. The count is set to 0
    // so that a caller ignoring the result still finds no values.
    EXPECT_FALSE(SH::StringToArrayDouble(nullptr, values, count));
    EXPECT_EQ(count, 0);
    EXPECT_EQ(values[0], 12345.0);
    // The previous call set the count to 0, so the capacity has to be given again.
    count = 2;
    EXPECT_FALSE(SH::StringToArrayDouble("1,2", nullptr, count));
    EXPECT_EQ(count, 0);
}

TEST(HostStringHelper, StringToArrayDoubleReadsAHundredValueAnswer) {
    std::string answer;
    for (int i = 0; i < 100; ++i) {
        // Builds "0.5,1.5,...,99.5". The array has exactly 100 places, so the last value has to
        // land in the last slot.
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
    // The members are the record, the field with its width, and an optional second field with its
    // width. A lone variable is its own record and has no second field. The width comes from the
    // type, which is what lets a converter notice a wrong field. The name is not set here; tests
    // that compare messages assign it afterwards.
    return KORA_AttributeTarget{&field, &field, sizeof(T), nullptr, 0};
}

// The message of a refused value; "" when the conversion took it.
template <class Convert>
std::string Refusal(Convert convert) {
    // Turns throw-or-return into a string, so one comparison covers both outcomes. Exceptions of
    // other types are not caught and fail the test.
    try {
        convert();
    } catch (const KORA_Exception& e) {
        // Refusals carry code 0. The check is non-fatal because a fatal one cannot be used in a
        // function that returns a value.
        EXPECT_EQ(e.get_ExceptionCode(), 0);
        return e.get_ExceptionText();
    }
    return "";
}

TEST(HostStringHelperConverters, IntegerConvertersTakeWholeNumbersOfTheirRangeAndWriteExactlyTheirWidth) {
    // A guard lies directly behind each of the first four fields, so a converter that writes 32
    // bits into a 16-bit or 8-bit field changes a guard.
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
    // Which fields take the text (the others refuse it and keep 0xA5...).
    struct Case {
        const char* text;
        int64_t value;
        // One flag per field: " 300\t" fits all but the 8-bit field, and "-1" fits only the signed
        // ones. In rows refused everywhere the value column is not read.
        bool u32, u16, i16, u8, i32;
    } cases[] = {
        {"0", 0, true, true, true, true, true},
        {"255", 255, true, true, true, true, true},
        {" 300\t", 300, true, true, true, false, true},
        {"+7", 7, true, true, true, true, true},
        {"0x1234", 0x1234, true, true, true, false, true},
        {"-1", -1, false, false, true, false, true},
        {"32767", 32767, true, true, true, false, true},
        {"32768", 32768, true, true, false, false, true},
        {"-32768", -32768, false, false, true, false, true},
        {"65535", 65535, true, true, false, false, true},
        {"65537", 65537, true, false, false, false, true},
        {"2147483648", 2147483648, true, false, false, false, false},
        {"4294967295", 4294967295, true, false, false, false, false},
        {"-2147483648", -2147483648LL, false, false, false, false, true},
        // Not whole numbers of any width: refused everywhere.
        {"4294967296", 0, false, false, false, false, false},
        {"20abc", 0, false, false, false, false, false},
        {"1.5", 0, false, false, false, false, false},
        {"1e3", 0, false, false, false, false, false},
        {"abc", 0, false, false, false, false, false},
        {"", 0, false, false, false, false, false},
        {"0x", 0, false, false, false, false, false},
        {"- 5", 0, false, false, false, false, false},
        {"5 5", 0, false, false, false, false, false},
        {"99999999999999999999", 0, false, false, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        Record r;
        memset(&r, 0xA5, sizeof(r));
        // The copy keeps the filled state, so a refused field can be compared with what it held
        // before the call.
        const Record untouched = r;
        // The field comes by reference because the target needs its address inside the record,
        // while the earlier value comes as a copy. Generic parameters let one body serve five
        // field types.
        const auto check = [&](auto convert, auto& field, auto before, bool taken) {
            KORA_AttributeTarget target = TargetOf(field);
            target.name = "NR_FIELD";
            const std::string refusal = Refusal([&] { convert(c.text, target); });
            if (taken) {
                EXPECT_EQ(refusal, "");
                // Widening to 64 bits lets one expected column serve signed and unsigned fields
                // without a sign mismatch: 4294967295 stays positive.
                EXPECT_EQ(static_cast<int64_t>(field), c.value);
            } else {
                // rfind with position 0 can match only at the start, so this is a prefix test. The
                // limits differ per converter and are left out here.
                EXPECT_EQ(refusal.rfind("Invalid NR_FIELD (", 0), 0u) << refusal;
                EXPECT_NE(refusal.find("): a whole number from "), std::string::npos) << refusal;
                EXPECT_EQ(field, before);
            }
        };
        using Conv = void (*)(const char*, const KORA_AttributeTarget&);
        // An overloaded name cannot be passed to an auto parameter; the cast selects the form that
        // takes a target, for example over the AtoI_int that returns its value.
        check(static_cast<Conv>(SH::AtoI_ulong), r.u32, untouched.u32, c.u32);
        check(static_cast<Conv>(SH::AtoI_ushort), r.u16, untouched.u16, c.u16);
        check(static_cast<Conv>(SH::AtoI_short), r.i16, untouched.i16, c.i16);
        check(static_cast<Conv>(SH::AtoI_uchar), r.u8, untouched.u8, c.u8);
        check(static_cast<Conv>(SH::AtoI_int), r.i32, untouched.i32, c.i32);
        // The guards are read after all five conversions, whether taken or refused.
        EXPECT_EQ(r.guard1, 0xA5A5A5A5u);
        EXPECT_EQ(r.guard2, 0xA5A5u);
        EXPECT_EQ(r.guard3, 0xA5A5u);
        EXPECT_EQ(r.guard4, 0xA5u);
    }
    // The range is named in the message.
    uint16_t narrow = 1;
    // 65537 reduced to 16 bits would be 1, a plausible but wrong setting, so the converter has to
    // refuse it and name the limits.
    KORA_AttributeTarget target = TargetOf(narrow);
    target.name = "NR_HANDOFF";
    EXPECT_EQ(Refusal([&] { SH::AtoI_ushort("65537", target); }),
              "Invalid NR_HANDOFF (65537): a whole number from 0 to 65535 expected");
}

TEST(HostStringHelperConverters, BooleanConverterTakesTheSwitchWordsAndWholeNumbersOnly) {
    // The strict form also knows the false words and wants the whole text to be a word or a whole
    // number. "1abc" and "tru", which the value-returning form reads as true and false, are
    // refused here, so a misspelt switch is not silently taken as off.
    const struct {
        const char* text;
        bool value;
    } taken[] = {{"TRUE", true}, {"true", true}, {"True", true}, {" yes ", true},  {"ON", true},
                 {"1", true},    {"2", true},    {"-1", true},   {"FALSE", false}, {"false", false},
                 {"No", false},  {"off", false}, {"0", false},   {" 0 ", false},   {"0x0", false}};
    for (const auto& c : taken) {
        // Starting from the opposite value proves that the converter wrote the field.
        bool flag = !c.value;
        KORA_AttributeTarget target = TargetOf(flag);
        target.name = "NR_MEAS_ACLR";
        EXPECT_EQ(Refusal([&] { SH::AtoBoolean(c.text, target); }), "") << c.text;
        EXPECT_EQ(flag, c.value) << c.text;
    }
    for (const char* text : {"TURE", "", " ", "tru", "ON1", "yes please", "1abc", "Y", "enabled"}) {
        // The flag starts true because quietly falling back to false is the result these rows must
        // rule out.
        bool flag = true;
        KORA_AttributeTarget target = TargetOf(flag);
        target.name = "NR_MEAS_ACLR";
        EXPECT_EQ(Refusal([&] { SH::AtoBoolean(text, target); }),
                  std::string("Invalid NR_MEAS_ACLR (") + text +
                      "): TRUE/FALSE, YES/NO, ON/OFF or a whole number expected");
        EXPECT_TRUE(flag) << text;
    }
}

TEST(HostStringHelperConverters, DoubleConverterTakesWholeFiniteCLocaleNumbersOnly) {
    // The number has to fill the text apart from surrounding blanks, and it has to be finite. The
    // value-returning form accepts "23dBm" as 23 and "1e999" as infinity; both are refused here.
    const struct {
        const char* text;
        double value;
    } taken[] = {{"23", 23.0}, {"-23.5", -23.5},      {" 1e3 ", 1000.0},
                 {"+7", 7.0},  {".5", 0.5},           {"5.", 5.0},
                 {"-0", -0.0}, {"-1.25e-2", -0.0125}, {"1.7976931348623157e308", 1.7976931348623157e308}};
    for (const auto& c : taken) {
        double level = 99.0;
        KORA_AttributeTarget target = TargetOf(level);
        target.name = "NR_UL_POWER";
        EXPECT_EQ(Refusal([&] { SH::AtoF_double(c.text, target); }), "") << c.text;
        EXPECT_EQ(level, c.value) << c.text;
    }
    for (const char* text : {"high", "23,5", "NaN", "nan", "inf", "-Infinity", "1e999", "-1e999", "0x10",
                             "23dBm", "1e", "", "+-1", "--1", "+", ".", "2 3"}) {
        // No accepted or refused row stands for 99, so the value shows whether the field was
        // written.
        double level = 99.0;
        KORA_AttributeTarget target = TargetOf(level);
        target.name = "NR_UL_POWER";
        EXPECT_EQ(Refusal([&] { SH::AtoF_double(text, target); }),
                  std::string("Invalid NR_UL_POWER (") + text +
                      "): a finite number with '.' as decimal point expected");
        EXPECT_EQ(level, 99.0) << text;
    }
}

TEST(HostStringHelperConverters, StrictReadersIgnoreTheProcessLocale) {
    kora_test::DecimalCommaLocale locale;
    ASSERT_NE(locale.name(), nullptr)
        << "no locale with a decimal comma installed (scripts/bootstrap makes one)";
    const double point = SH::ReadDouble("NR_UL_POWER", "23.5");
    // Even under a locale whose decimal sign is a comma, "23,5" has to be refused. The message is
    // captured now and judged after Restore.
    const std::string comma = Refusal([] { SH::ReadDouble("NR_UL_POWER", "23,5"); });
    locale.Restore();
    EXPECT_EQ(point, 23.5);
    EXPECT_NE(comma, "");
}

TEST(HostStringHelper, StrictValueReadersNameTheAttribute) {
    // The Read functions return the value and take the attribute name directly, without a target.
    // 4294967295 is the largest value accepted, and -1 is refused instead of wrapping to that same
    // number.
    EXPECT_EQ(SH::ReadUnsigned("BASE_EQUIP_SEQ_TIMEOUT_MS", "4294967295"), 4294967295u);
    EXPECT_EQ(Refusal([] { SH::ReadUnsigned("BASE_EQUIP_SEQ_TIMEOUT_MS", "-1"); }),
              "Invalid BASE_EQUIP_SEQ_TIMEOUT_MS (-1): a whole number from 0 to 4294967295 expected");
    // The caller gives the limits here: -3 lies within -5 to 5, while 6 is one past the upper
    // limit.
    EXPECT_EQ(SH::ReadInteger("X", "-3", -5, 5), -3);
    EXPECT_NE(Refusal([] { SH::ReadInteger("X", "6", -5, 5); }), "");
    EXPECT_TRUE(SH::ReadBoolean("X", "on"));
    // A null name is shown as "attribute" and a null text as empty parentheses, so the message can
    // be built even without either.
    EXPECT_EQ(Refusal([] { SH::ReadBoolean(nullptr, nullptr); }),
              "Invalid attribute (): TRUE/FALSE, YES/NO, ON/OFF or a whole number expected");
    // A long or unprintable value is shown cut, on one line.
    EXPECT_EQ(
        Refusal([] { SH::ReadDouble("X", (std::string(60, 'x') + "\n").c_str()); }),
        "Invalid X (" + std::string(48, 'x') + "...): a finite number with '.' as decimal point expected");
    // The value is short enough to be shown whole, and its newline appears as a question mark,
    // which keeps the message on one line.
    EXPECT_EQ(Refusal([] { SH::ReadDouble("X", "1\n2"); }),
              "Invalid X (1?2): a finite number with '.' as decimal point expected");
}

TEST(HostStringHelperConverters, AFieldOfTheWrongWidthThrowsCodeZeroAndIsNotWritten) {
    unsigned long wide = 7;  // 8 bytes on Linux: an AtoI_ulong row must name a 32-bit field
    uint8_t narrow = 7;
    int32_t word = 7;
    // Returning normally counts as a failure. The message only has to contain "expected", since
    // its exact wording differs between the converters.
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
    // Each pairing has the wrong width: AtoI_int and AtoI_short get one byte, AtoF_double gets
    // four bytes instead of eight, and AtoBoolean gets four instead of one. Writing anyway would
    // overrun the field or fill only part of it.
    expectRefused(static_cast<Conv>(SH::AtoI_ulong), TargetOf(wide));
    expectRefused(static_cast<Conv>(SH::AtoI_int), TargetOf(narrow));
    expectRefused(static_cast<Conv>(SH::AtoI_ushort), TargetOf(word));
    expectRefused(static_cast<Conv>(SH::AtoI_short), TargetOf(narrow));
    expectRefused(static_cast<Conv>(SH::AtoI_uchar), TargetOf(word));
    expectRefused(static_cast<Conv>(SH::AtoF_double), TargetOf(word));
    expectRefused(static_cast<Conv>(SH::AtoBoolean), TargetOf(word));
    // All three variables began at 7, so a write of -1 in any of them would show.
    EXPECT_EQ(wide, 7u);
    EXPECT_EQ(narrow, 7u);
    EXPECT_EQ(word, 7);
    // The width of 4 is right for AtoI_int, so it is the null field that has to raise the
    // exception.
    EXPECT_THROW(SH::AtoI_int("1", KORA_AttributeTarget{nullptr, nullptr, 4, nullptr, 0}), KORA_Exception);
}

TEST(HostStringHelperConverters, UshortPairForms) {
    // The first number goes into one byte and the second into two. The guard byte sits where the
    // compiler would otherwise leave padding, so a first write of two bytes is noticed.
    struct Lna {
        uint8_t override;
        uint8_t guard;
        uint16_t state;
        uint16_t guard2;
    };
    // A single number is the second value and sets the first to 1, so "5" gives 1 and 5. Blank,
    // empty or null text sets both to 0. Blanks around either number are allowed.
    struct Case {
        const char* text;
        uint8_t first;
        uint16_t second;
    } taken[] = {
        {"1,5", 1, 5}, {"0,7", 0, 7},   {"5", 1, 5},        {"", 0, 0},
        {"  ", 0, 0},  {nullptr, 0, 0}, {"2, 300", 2, 300}, {" 255 , 65535 ", 255, 65535},
        {"0,0", 0, 0},
    };
    for (const Case& c : taken) {
        Lna lna;
        memset(&lna, 0xA5, sizeof(lna));
        EXPECT_EQ(
            Refusal([&] {
                // The widths are 1 for the first field and 2 for the second, the combination this
                // converter accepts.
                SH::AtoI_ushort_pair(c.text, KORA_AttributeTarget{&lna, &lna.override, 1, &lna.state, 2});
            }),
            "")
            << (c.text ? c.text : "(null)");
        EXPECT_EQ(lna.override, c.first) << (c.text ? c.text : "(null)");
        EXPECT_EQ(lna.state, c.second) << (c.text ? c.text : "(null)");
        EXPECT_EQ(lna.guard, 0xA5u);
        EXPECT_EQ(lna.guard2, 0xA5A5u);
    }
    // The limits are 255 and 65535, and a lone number obeys the second one, so "70000" is refused.
    // A missing or surplus part is refused as well.
    for (const char* text :
         {"256,1", "1,65536", "-1,-1", "abc", ",3", "3,", "1,2,3", "1;2", "1,x", "70000"}) {
        Lna lna;
        memset(&lna, 0xA5, sizeof(lna));
        KORA_AttributeTarget target{&lna, &lna.override, 1, &lna.state, 2};
        target.name = "NR_OVERRIDE_LNA_STATE";
        EXPECT_EQ(Refusal([&] {
                      SH::AtoI_ushort_pair(text, target);
                  }).rfind(std::string("Invalid NR_OVERRIDE_LNA_STATE (") + text + "): ", 0),
                  0u)
            << text;
        // Neither field may change, even when the first half is valid as in "1,x"; both halves
        // have to be checked before anything is written.
        EXPECT_EQ(lna.override, 0xA5u) << text;
        EXPECT_EQ(lna.state, 0xA5A5u) << text;
    }
    Lna lna{};
    // The text is valid in these three calls, so the target itself is at fault: no second field, a
    // second field of four bytes, and a first field of two bytes.
    EXPECT_THROW(SH::AtoI_ushort_pair("1,2", KORA_AttributeTarget{&lna, &lna.override, 1, nullptr, 0}),
                 KORA_Exception);
    EXPECT_THROW(SH::AtoI_ushort_pair("1,2", KORA_AttributeTarget{&lna, &lna.override, 1, &lna.state, 4}),
                 KORA_Exception);
    EXPECT_THROW(SH::AtoI_ushort_pair("1,2", KORA_AttributeTarget{&lna, &lna.state, 2, &lna.state, 2}),
                 KORA_Exception);
}

TEST(HostStringHelperConverters, StrCpyConverterTakesWhatFitsAndRefusesALongerText) {
    struct Record {
        char label[8];
        char guard[4];
    } r;
    // Without a terminator in the fill, the string comparisons below hold only if the converter
    // writes one.
    memset(&r, 'X', sizeof(r));
    KORA_AttributeTarget target{&r, r.label, sizeof(r.label), nullptr, 0};
    target.name = "LABEL";
    // "seven c" has seven characters and fills the label exactly once the terminator is added.
    SH::StrCpy("seven c", target);
    EXPECT_STREQ(r.label, "seven c");
    // The value form of StrCpy cuts a long text; the converter refuses it, naming the width less
    // one for the terminator, and the earlier label stays in place.
    EXPECT_EQ(Refusal([&] { SH::StrCpy("a path label far longer than eight", target); }),
              "Invalid LABEL (a path label far longer than eight): a text of at most 7 characters expected");
    EXPECT_STREQ(r.label, "seven c");
    EXPECT_EQ(std::string(r.guard, 4), "XXXX");
    // A null text is not refused but empties the label.
    SH::StrCpy(nullptr, target);
    EXPECT_STREQ(r.label, "");
    EXPECT_THROW(SH::StrCpy("x", KORA_AttributeTarget{&r, nullptr, 8, nullptr, 0}), KORA_Exception);
}

}  // namespace
