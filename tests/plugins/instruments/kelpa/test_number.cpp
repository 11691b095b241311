// The number format of the tester's texts: general format, three exponent
// digits, the same text in every locale.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "KelpaNumber.h"
#include "kora_test/decimal_comma_locale.h"

namespace {

// Runs one table of values, digit counts and expected texts through FormatNumber twice, first in
// the locale the program runs in and then under a decimal comma, and checks that AppendNumber adds
// to a string without dropping its contents.
struct Case {
    double value;
    int digits;
    const char* text;
};

// The digit count is of significant digits and decides the form: 1e9 needs ten, so with 6 it turns
// to an exponent. 999999.5 rounds up to seven digits first and does so too.
const Case kCases[] = {
    {30, 6, "30"},
    {0.5, 6, "0.5"},
    {1e9, 10, "1000000000"},
    {1e9, 6, "1e+009"},
    {1e-5, 6, "1e-005"},
    {1e-4, 6, "0.0001"},
    {3.5e9, 6, "3.5e+009"},
    {3550290000, 10, "3550290000"},
    {23.456789, 6, "23.4568"},
    {-140, 6, "-140"},
    {0, 6, "0"},
    {999999.5, 6, "1e+006"},
    {123456, 6, "123456"},
    {1e100, 6, "1e+100"},
    {-2.5e-300, 6, "-2.5e-300"},
    {9.91e37, 6, "9.91e+037"},
};

TEST(KelpaNumber, GeneralFormatWithThreeExponentDigits) {
    for (const Case& c : kCases)
        EXPECT_EQ(kelpa::FormatNumber(c.value, c.digits), c.text) << c.value << " " << c.digits;
}

TEST(KelpaNumber, TheLocaleDoesNotChangeTheText) {
    kora_test::DecimalCommaLocale comma;
    if (comma.name() == nullptr)
        GTEST_SKIP() << "no decimal-comma locale installed";
    std::vector<std::string> texts;
    for (const Case& c : kCases)
        texts.push_back(kelpa::FormatNumber(c.value, c.digits));
    // The texts are already collected, so comparing and reporting run outside the comma locale.
    comma.Restore();
    for (std::size_t i = 0; i < texts.size(); ++i)
        EXPECT_EQ(texts[i], kCases[i].text);
}

TEST(KelpaNumber, AppendsToWhatTheTextHolds) {
    std::string text = "SOUR:FREQ ";
    kelpa::AppendNumber(text, 2.5e-7, 6);
    EXPECT_EQ(text, "SOUR:FREQ 2.5e-007");
}

}  // namespace
