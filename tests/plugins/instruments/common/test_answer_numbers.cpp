// Reading a tester's numbers: whole pieces in the C locale, the count a caller
// indexes, and the not-available mark kept through the conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "AnswerNumbers.h"
#include "kora_test/decimal_comma_locale.h"
#include "kora_test/log_capture.h"

namespace {

using kora::instrument::AnswerNumbers;
using kora::instrument::kNotAvailable;

// Checks how a tester's comma-separated answer becomes doubles, and what later steps do with those
// doubles. Most tests walk a table of inputs and expected results, and they share no state.
// AnswerNumbers splits and reads the text, Require decides whether enough of it is usable, and the
// free functions negate, scale, compare or convert single values. The thread through most of them
// is kNotAvailable: an unreadable piece or a not-a-number turns into it, and arithmetic has to
// pass it on unchanged.
TEST(AnswerNumbers, PiecesAreReadWholeOrMarkedNotAvailable) {
    struct Case {
        const char* answer;
        std::vector<double> values;
        bool whole;
    };
    const double inf = std::numeric_limits<double>::infinity();
    const Case cases[] = {
        {"0,23.5,-0.25", {0, 23.5, -0.25}, true},
        {" +1.5E+01 , -2e-3\r\n", {15, -0.002}, true},
        {"9.91E37", {9.91e37}, true},
        {"1e999,-1e999", {inf, -inf}, true},
        // Too small for a double is the nearest one, not a value beyond it.
        {"1e-400,-1e-400,4e-320", {0.0, -0.0, 4e-320}, true},
        {"", {}, true},
        {"\n", {}, true},
        {"INV,3", {kNotAvailable, 3}, false},
        {"23,5x", {23, kNotAvailable}, false},
        {"1,,2", {1, kNotAvailable, 2}, false},
        {"1,", {1, kNotAvailable}, false},
        {"++1", {kNotAvailable}, false},
        {"+-1,-+1", {kNotAvailable, kNotAvailable}, false},
        {"0x10", {kNotAvailable}, false},
        {"1 2", {kNotAvailable}, false},
    };
    for (const Case& c : cases) {
        const AnswerNumbers numbers(c.answer);
        // Each separator makes a piece, so "1,,2" has three and "1," has two, while an answer that
        // is empty or just a line end has none.
        ASSERT_EQ(numbers.size(), c.values.size()) << c.answer;
        // The comparison is exact. It works for the mark because the mark is an ordinary number
        // equal to itself, and 0.0 equals -0.0, so the sign of an underflowed value does not
        // matter.
        for (std::size_t i = 0; i < c.values.size(); ++i)
            EXPECT_EQ(numbers[i], c.values[i]) << c.answer << " piece " << i;
        // An index one past the last piece gives the mark instead of reading out of bounds.
        EXPECT_EQ(numbers[c.values.size()], kNotAvailable) << c.answer;
        EXPECT_EQ(numbers.Whole(), c.whole) << c.answer;
    }
    // A tester's not-a-number is a value not measured: it is read as the one
    // mark the records carry, so that a caller that places it as it stands
    // writes no IEEE not-a-number.
    const AnswerNumbers nan("NAN,-nan,nan(1)");
    ASSERT_EQ(nan.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(nan[i], kNotAvailable) << i;
    // A spelled-out not-a-number counts as a readable piece, so Whole() stays true, whereas "INV"
    // gives the same mark but makes it false.
    EXPECT_TRUE(nan.Whole());
}

TEST(AnswerNumbers, TheProcessLocaleDoesNotChangeTheNumbers) {
    kora_test::DecimalCommaLocale locale;
    if (locale.name() == nullptr)
        GTEST_SKIP() << "no decimal-comma locale on this machine";
    // A parser that followed the locale would stop at the '.' and not read 23.5 here.
    const AnswerNumbers numbers("0,23.5,-0.25");
    ASSERT_EQ(numbers.size(), 3u);
    EXPECT_EQ(numbers[1], 23.5);
    EXPECT_EQ(numbers[2], -0.25);
    EXPECT_TRUE(numbers.Whole());
}

// Only the first pieces, as many as needed, decide the result: "1,2,3,x" passes when 3 are needed,
// although its fourth piece is unreadable.
TEST(AnswerNumbers, RequireFailsAndLogsAShortOrGarbledAnswer) {
    struct Case {
        const char* answer;
        std::size_t needed;
        bool ok;
        const char* line;
    };
    const Case cases[] = {
        {"1,2,3", 3, true, nullptr},
        {"1,2,3,x", 3, true, nullptr},  // past what is read
        {"1,2", 3, false, "NR_TXMEASRESULT?: 3 numbers needed, the answer holds 2: 1,2"},
        {"", 1, false, "NR_TXMEASRESULT?: 1 numbers needed, the answer holds 0: "},
        {"1,x,3", 3, false, "NR_TXMEASRESULT?: piece 2 of the answer is no number: 1,x,3"},
    };
    for (const Case& c : cases) {
        kora_test::LogCapture log;
        // The log counts pieces from one, so the bad piece at index 1 of "1,x,3" is reported as
        // piece 2.
        EXPECT_EQ(AnswerNumbers(c.answer).Require(*log.get(), c.needed, "NR_TXMEASRESULT?"), c.ok) << c.answer;
        if (c.line == nullptr) {
            EXPECT_TRUE(log.Errors().empty()) << log.Text();
        } else {
            ASSERT_EQ(log.Errors().size(), 1u) << log.Text();
            EXPECT_EQ(log.Errors()[0], c.line);
        }
    }
}

// The mark is a plain number, so bare arithmetic would turn it into another value that looks
// measured. The helpers have to test for it, and for a not-a-number, before they calculate.
TEST(AnswerNumbers, TheMarkSurvivesNegationAndScaling) {
    using kora::instrument::IsNotAvailable;
    using kora::instrument::Negated;
    using kora::instrument::Scaled;
    EXPECT_EQ(Negated(kNotAvailable), kNotAvailable);
    EXPECT_EQ(Scaled(kNotAvailable, 1e-6), kNotAvailable);
    EXPECT_EQ(Negated(std::nan("")), kNotAvailable);
    EXPECT_EQ(Scaled(std::nan(""), 1e-6), kNotAvailable);
    EXPECT_EQ(Negated(45.5), -45.5);
    EXPECT_EQ(Negated(999.0), -999.0);  // a measured 999 is a number like any other
    EXPECT_DOUBLE_EQ(Scaled(19.08e6, 1e-6), 19.08);
    EXPECT_TRUE(IsNotAvailable(kNotAvailable));
    EXPECT_TRUE(IsNotAvailable(std::nan("")));
    EXPECT_FALSE(IsNotAvailable(-998.999));
}

// Difference is the first argument minus the second, 48.2 - 36.0 = 12.2. WorseMargin takes the new
// margin first and the worst so far second, and answers whether the new one replaces it.
TEST(AnswerNumbers, AMarginOfAValueNotMeasuredIsNotMeasuredAndStaysTheWorst) {
    using kora::instrument::Difference;
    using kora::instrument::WorseMargin;
    EXPECT_EQ(Difference(kNotAvailable, 30.0), kNotAvailable);
    EXPECT_EQ(Difference(-13.0, std::nan("")), kNotAvailable);
    EXPECT_DOUBLE_EQ(Difference(48.2, 36.0), 12.2);
    // Smaller numbers replace the worst, equal ones do not; a margin not
    // measured replaces any number and is replaced by nothing.
    EXPECT_TRUE(WorseMargin(3.0, 4.0));
    EXPECT_FALSE(WorseMargin(4.0, 4.0));
    EXPECT_TRUE(WorseMargin(kNotAvailable, -5000.0));
    EXPECT_FALSE(WorseMargin(-5000.0, kNotAvailable));
    EXPECT_FALSE(WorseMargin(kNotAvailable, kNotAvailable));
}

// The fraction is dropped, 17.9 giving 17, and 65534 is the largest index accepted. The sign must
// be tested before truncation, or -0.5 would become block 0.
TEST(AnswerNumbers, AResourceBlockIndexIsNoBlockUnlessTheTesterNamedOne) {
    using kora::instrument::BlockIndex;
    using kora::instrument::kNoBlock;
    const std::pair<double, std::uint16_t> cases[] = {
        {0.0, 0},
        {17.9, 17},
        {272.0, 272},
        {65534.0, 65534},
        {65535.0, kNoBlock},
        {9.91e37, kNoBlock},
        {std::nan(""), kNoBlock},
        {kNotAvailable, kNoBlock},
        {-1.0, kNoBlock},
        {-0.5, kNoBlock},
    };
    for (const auto& [value, index] : cases)
        EXPECT_EQ(BlockIndex(value), index) << value;
}

// Casting a double outside the int32 range is undefined in C++, so the value has to be limited
// before the cast. Inside the range it truncates toward zero, -12.9 giving -12, and a not-a-number
// gives 0.
TEST(AnswerNumbers, IntegersOfAnAnswerSaturate) {
    using kora::instrument::SaturatedInt32;
    const std::pair<double, std::int32_t> cases[] = {
        {12.9, 12},
        {-12.9, -12},
        {-2.9, -2},
        {2147483646.5, 2147483646},
        {2147483648.0, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483649.5, INT32_MIN},
        {9.91e37, INT32_MAX},
        {-1e20, INT32_MIN},
        {std::numeric_limits<double>::infinity(), INT32_MAX},
        {-std::numeric_limits<double>::infinity(), INT32_MIN},
        {std::nan(""), 0},
    };
    for (const auto& [value, integer] : cases)
        EXPECT_EQ(SaturatedInt32(value), integer) << value;
}

// A semicolon or line feed would begin another command, and a quote would end a quoted argument.
// Spaces, dashes, dots, underscores and the empty text pass.
TEST(AnswerNumbers, CommandTextsWithSeparatorsQuotesOrControlsAreUnsafe) {
    using kora::instrument::IsCommandSafeText;
    for (const char* safe : {"RF1C", "RFAC", "RF 1", "A-1_2.3", ""})
        EXPECT_TRUE(IsCommandSafeText(safe)) << safe;
    for (const char* unsafe : {"RF1C;*RST", "RF1C'", "RF\"1", "RF1C\n*RST", "RF\x1b[2J", "RF\x7f"})
        EXPECT_FALSE(IsCommandSafeText(unsafe)) << unsafe;
}

}  // namespace
