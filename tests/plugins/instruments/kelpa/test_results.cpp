// The store of a list-sequencer answer: both parsers, the count checks, and the
// queries with their statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "AnalyzerResults.h"

namespace {

using kelpa::AnalyzerResults;
using kelpa::kNoValue;

// An answer built as numbers, given to either parser.
std::string Text(const std::vector<double>& numbers) {
    std::string text;
    for (const double n : numbers) {
        if (!text.empty())
            text += ',';
        char buffer[32];
        // Seventeen significant digits bring a double back exactly, which lets the two parsers be
        // compared with plain equality. The longest such text has 24 characters, so 32 bytes hold
        // it.
        std::snprintf(buffer, sizeof buffer, "%.17g", n);
        text += buffer;
    }
    return text;
}

// One acquisition with the given analyses; each analysis is a bitmap and the
// value arrays of its set bits, lowest first.
struct AnalysisSpec {
    // The number of records must equal the number of set bits. Answer does not check this, and a
    // mismatch makes the parser take later numbers for the wrong fields.
    int bitmap;
    std::vector<std::vector<double>> records;
    // Written in front of each record of the analysis, not once for the analysis.
    int reliability = 0;
};
// Flattens the specs into the order the parsers expect, with a count ahead of whatever it counts.
// One analysis with bitmap 1 and the single value -10 becomes 0,0,0,1,0,1,5,1,0,1,-10: three
// leading numbers, one acquisition, its reliability, one analysis, the 5, the bitmap, then
// reliability, value count and value of the record.
std::vector<double> Answer(const std::vector<std::vector<AnalysisSpec>>& acquisitions) {
    std::vector<double> n{0, 0, 0, static_cast<double>(acquisitions.size())};
    for (const auto& analyses : acquisitions) {
        n.push_back(0);
        n.push_back(static_cast<double>(analyses.size()));
        for (const AnalysisSpec& a : analyses) {
            // Read back as the analysis's leading number; the parsers need its place filled before
            // the bitmap.
            n.push_back(5);
            n.push_back(a.bitmap);
            for (const auto& values : a.records) {
                n.push_back(a.reliability);
                n.push_back(static_cast<double>(values.size()));
                n.insert(n.end(), values.begin(), values.end());
            }
        }
    }
    return n;
}

TEST(AnalyzerResults, TheTextAnswersOfTheExamples) {
    AnalyzerResults store;
    // Read from the left: three leading numbers, 1 acquisition with reliability 0 and 1 analysis,
    // leading 5, bitmap 1, then a record with reliability 0 and 4 values.
    ASSERT_TRUE(store.ParseResultsText("0,0,0,1,0,1,5,1,0,4,-10,-11,-12,-13"));
    const auto& acquisition = store.GetAcquisitionResult(1);
    EXPECT_EQ(acquisition.reliability, 0);
    ASSERT_EQ(acquisition.analyses.size(), 1u);
    EXPECT_EQ(acquisition.analyses[0].leading, 5);
    EXPECT_EQ(acquisition.analyses[0].bitmap, 1);
    ASSERT_EQ(acquisition.analyses[0].measurements.size(), 1u);
    EXPECT_EQ(acquisition.analyses[0].measurements[0].values, (std::vector<double>{-10, -11, -12, -13}));
    // Starts at 7 so that the 0 expected below must have been written by the call.
    std::int32_t flags = 7;
    double average = 0, minimum = 0, maximum = 0;
    // Power is the fourth value of the record for bit 1, here -13. With a single analysis the
    // average, minimum and maximum coincide; the average gets a tolerance because it goes through
    // powers and a logarithm.
    ASSERT_TRUE(store.GetPowerStatistics(1, flags, average, minimum, maximum));
    EXPECT_EQ(flags, 0);
    EXPECT_DOUBLE_EQ(minimum, -13);
    EXPECT_DOUBLE_EQ(maximum, -13);
    EXPECT_NEAR(average, -13, 1e-12);

    // Blanks before numbers and a line end after the last are accepted. Bitmap 3 announces two
    // records, each with its own reliability and count, stored in the order of their bits.
    ASSERT_TRUE(store.ParseResultsText(" 0, 0,0,1,0,1,5,3,0,1,-20,0,1,-30\n"));
    const auto& two = store.GetAcquisitionResult(1).analyses[0].measurements;
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].bit, 1);
    EXPECT_EQ(two[0].values, std::vector<double>{-20});
    EXPECT_EQ(two[1].bit, 2);
    EXPECT_EQ(two[1].values, std::vector<double>{-30});

    // A fractional count is truncated: 2.9 analyses are two.
    ASSERT_TRUE(store.ParseResultsText("0,0,0,1,0,2.9,5,0,5,0"));
    // Both analyses consist of just 5,0, since an empty bitmap is followed by no record.
    EXPECT_EQ(store.GetAcquisitionResult(1).analyses.size(), 2u);

    // A number has one sign: after "+" a "-" cannot go on, so "+-12" holds
    // no number and reads 0, as "++12" does.
    ASSERT_TRUE(store.ParseResultsText("0,0,0,1,0,1,5,1,0,4,+-12,++12,+12,-12"));
    EXPECT_EQ(store.GetAcquisitionResult(1).analyses[0].measurements[0].values,
              (std::vector<double>{0, 0, 12, -12}));
}

TEST(AnalyzerResults, BothParsersReadTheSameAnswer) {
    // Covers several records in one analysis, several acquisitions, and a magnitude near the top
    // of what the tester sends. 9.5e37 has no exact binary form, so it also tests that the text
    // keeps full precision.
    const auto numbers =
        Answer({{{1 | 2048, {{1, 2, 3, -7.5}, std::vector<double>(23, 0.25)}}}, {{256, {{9.5e37, -1}}}}});
    AnalyzerResults text, reals;
    ASSERT_TRUE(text.ParseResultsText(Text(numbers)));
    ASSERT_TRUE(reals.ParseResultsReals(numbers));
    ASSERT_EQ(reals.m_AcquisitionCount, 2u);
    // Acquisitions are numbered from 1, unlike the analyses and measurements inside them.
    for (std::uint32_t n : {1u, 2u}) {
        const auto& a = text.GetAcquisitionResult(n);
        const auto& b = reals.GetAcquisitionResult(n);
        // The sizes are asserted, not just expected, because the loops index both stores by the
        // sizes of the first.
        ASSERT_EQ(a.analyses.size(), b.analyses.size());
        for (std::size_t i = 0; i < a.analyses.size(); ++i) {
            ASSERT_EQ(a.analyses[i].measurements.size(), b.analyses[i].measurements.size());
            for (std::size_t m = 0; m < a.analyses[i].measurements.size(); ++m)
                EXPECT_EQ(a.analyses[i].measurements[m].values, b.analyses[i].measurements[m].values);
        }
    }
}

TEST(AnalyzerResults, CountsTheNumbersDoNotBearOutFailTheParseAndEmptyTheStore) {
    const std::vector<std::vector<double>> bad = {
        {},                                    // nothing
        {0, 0, 0},                             // no acquisition count
        {0, 0, 0, 1},                          // an acquisition announced, none sent
        {0, 0, 0, 1e9, 0, 0},                  // a huge count
        {0, 0, 0, -1},                         // a negative count
        {0, 0, 0, std::nan(""), 0, 0},         // a count that is no number
        {0, 0, 0, 1, 0, 2, 5, 0},              // two analyses, one sent
        {0, 0, 0, 1, 0, 1, 5, 1, 0, 4, 1, 2},  // four values, two sent
        {0, 0, 0, 1, 0, 1, 5, 1, 0, 4e9, 1},   // a value count far past the answer
        {0, 0, 0, 1, 0, 1, 5, 3, 0, 1, 1},     // the second bit's record missing
        {0, 0, 0, 1, 0, 1, 5, 1e12},           // a bitmap past 32 bits
    };
    for (const auto& numbers : bad) {
        AnalyzerResults store;
        // A good answer goes in first, so that an empty store afterwards shows the failed parse
        // dropped the earlier result.
        ASSERT_TRUE(store.ParseResultsText("0,0,0,1,0,0"));
        EXPECT_FALSE(store.ParseResultsReals(numbers)) << Text(numbers);
        EXPECT_EQ(store.m_AcquisitionCount, 0u);
        EXPECT_TRUE(store.m_Acquisitions.empty());
        // The empty list would become an empty text, which is checked on its own at the end of the
        // test.
        if (!numbers.empty()) {
            // Filled again because the failed parse above already emptied the store, and the next
            // check would otherwise prove nothing.
            ASSERT_TRUE(store.ParseResultsText("0,0,0,1,0,0"));
            EXPECT_FALSE(store.ParseResultsText(Text(numbers))) << Text(numbers);
            EXPECT_TRUE(store.m_Acquisitions.empty());
        }
    }
    AnalyzerResults store;
    EXPECT_FALSE(store.ParseResultsText("0,0,0,1,0,1,5,1,0,4,-10,-11,"));  // ends early
    EXPECT_FALSE(store.ParseResultsText(""));
}

TEST(AnalyzerResults, PowerStatisticsOverTheAnalysesOfAnAcquisition) {
    AnalyzerResults store;
    // The middle analysis has bitmap 2 and so no power record; it is passed over and its 0 enters
    // neither the average nor the maximum.
    ASSERT_TRUE(
        store.ParseResultsReals(Answer({{{1, {{0, 0, 0, -10}}, 1}, {2, {{0}}}, {1, {{0, 0, 0, -20}}, 4}}})));
    std::int32_t flags = 0;
    double average = 0, minimum = 0, maximum = 0;
    ASSERT_TRUE(store.GetPowerStatistics(1, flags, average, minimum, maximum));
    EXPECT_EQ(flags, 5);  // OR of the reliabilities
    // The average is taken over linear power: -10 and -20 become 0.1 and 0.01, their mean is
    // 0.055, and that is -12.596 in decibels. Averaging the decibels themselves would give -15.
    EXPECT_NEAR(average, 10 * std::log10((0.1 + 0.01) / 2), 1e-12);
    EXPECT_NEAR(average, -12.596, 1e-3);
    EXPECT_DOUBLE_EQ(minimum, -20);
    EXPECT_DOUBLE_EQ(maximum, -10);

    // A NaN value makes the power average the not-a-number value.
    ASSERT_TRUE(store.ParseResultsReals(Answer({{{1, {{0, 0, 0, std::nan("")}}}, {1, {{0, 0, 0, -20}}}}})));
    ASSERT_TRUE(store.GetPowerStatistics(1, flags, average, minimum, maximum));
    EXPECT_EQ(average, kNoValue);
    EXPECT_EQ(maximum, kNoValue);
}

TEST(AnalyzerResults, MissingRecordsAndBadNumbers) {
    AnalyzerResults store;
    // A record exists, but for bit 2, so each query below asks for one that is absent.
    ASSERT_TRUE(store.ParseResultsReals(Answer({{{2, {{1, 2, 3, 4}}}}})));
    std::int32_t flags = 0;
    double average = 1, minimum = 1, maximum = 1;
    EXPECT_FALSE(store.GetPowerStatistics(1, flags, average, minimum, maximum));
    EXPECT_EQ(flags, -1);
    EXPECT_EQ(average, kNoValue);
    EXPECT_EQ(minimum, kNoValue);
    EXPECT_EQ(maximum, kNoValue);
    // An acquisition number outside 1 to the count throws, whereas an existing acquisition without
    // the record returns false.
    EXPECT_THROW(store.GetPowerStatistics(0, flags, average, minimum, maximum), std::out_of_range);
    EXPECT_THROW(store.GetPowerStatistics(2, flags, average, minimum, maximum), std::out_of_range);

    std::array<double, 15> outputs;
    // The marker -1 shows which outputs the call leaves alone when it finds no record.
    outputs.fill(-1);
    EXPECT_FALSE(store.GetModulationStatistics(1, flags, outputs));
    for (std::size_t i = 0; i < 15; ++i) {
        // Counted from 1, these are output 3 and outputs 12 to 15; a caller finds its own earlier
        // values there.
        const bool untouched = i == 2 || i >= 11;
        EXPECT_EQ(outputs[i], untouched ? -1 : kNoValue) << "output " << i + 1;
    }
    double value = 0;
    EXPECT_FALSE(store.GetModulationValue4(flags, value));
    EXPECT_EQ(value, kNoValue);
    EXPECT_FALSE(store.GetObw(1, value, flags));
    EXPECT_EQ(value, kNoValue);
    // Starts filled to show that a missing record empties the vector.
    std::vector<double> sem{1, 2};
    EXPECT_FALSE(store.GetSemValues(1, sem, flags));
    EXPECT_TRUE(sem.empty());
    double reference = 3;
    std::vector<double> lower{1}, upper{2};
    // Unlike the queries above, this one leaves the reference and the lower list as they were and
    // reports the missing record through the flags and the return value.
    EXPECT_FALSE(store.GetAclr(1, reference, lower, upper, flags));
    EXPECT_EQ(flags, -1);
    EXPECT_EQ(reference, 3);
    EXPECT_EQ(lower, std::vector<double>{1});
}

// Builds a record of 23 values, the shortest the statistics accept, since they read up to index
// 22. Index 4 feeds outputs 4 and 5, index 16 feeds output 9.
std::vector<double> Modulation(double v4, double v16) {
    std::vector<double> values(23, 0.0);
    values[4] = v4;
    values[16] = v16;
    return values;
}

TEST(AnalyzerResults, ModulationStatistics) {
    // Output 5 is the value of larger magnitude with its sign kept: -3 and 2 give -3, -2 and 3
    // give 3, and the tie of -3 and 3 goes to the first. Output 9 is the maximum at index 16,
    // replaced by -999 from 999 upward or for NaN; -1000 passes unchanged.
    struct Case {
        double firstV4, secondV4, v16;
        double output5, output9;
    };
    const Case cases[] = {
        {-3, 2, -5, -3, -5},  // a real maximum is passed on
        {-2, 3, -1000, 3, -1000},    {-3, 3, 998.9, -3, 998.9},
        {-3, 3, 999, -3, -999},  // 999 and more is no measured value
        {-3, 3, kNoValue, -3, -999}, {-3, 3, std::nan(""), -3, -999},
    };
    for (const Case& c : cases) {
        AnalyzerResults store;
        ASSERT_TRUE(store.ParseResultsReals(
            Answer({{{2048, {Modulation(c.firstV4, c.v16)}}, {2048, {Modulation(c.secondV4, c.v16)}}}})));
        std::int32_t flags = -5;
        std::array<double, 15> outputs{};
        ASSERT_TRUE(store.GetModulationStatistics(1, flags, outputs));
        EXPECT_EQ(flags, 0);
        EXPECT_DOUBLE_EQ(outputs[4], c.output5) << c.firstV4 << " " << c.secondV4;
        EXPECT_DOUBLE_EQ(outputs[8], c.output9) << c.v16;
        // Output 4 is the plain mean of the same two values, not a mean of linear power.
        EXPECT_DOUBLE_EQ(outputs[3], (c.firstV4 + c.secondV4) / 2);
    }
    // A record shorter than the last value read is a range error.
    AnalyzerResults store;
    // With 22 values the last index is 21, one short of what the statistics read.
    ASSERT_TRUE(store.ParseResultsReals(Answer({{{2048, {std::vector<double>(22, 0.0)}}}})));
    std::int32_t flags = 0;
    std::array<double, 15> outputs{};
    EXPECT_THROW(store.GetModulationStatistics(1, flags, outputs), std::out_of_range);
    double value = 0;
    // A single value is picked by its index from 0, so the short record still serves 21, and 22 is
    // the first to throw.
    EXPECT_TRUE(store.GetModulationValue(21, flags, value));
    EXPECT_THROW(store.GetModulationValue(22, flags, value), std::out_of_range);
}

TEST(AnalyzerResults, MeanOfOneNotANumberIsTheNotANumberValue) {
    AnalyzerResults store;
    auto values = std::vector<double>(23, 1.0);
    // Index 2 feeds the first two outputs, so one NaN there must reach both.
    values[2] = std::nan("");
    ASSERT_TRUE(store.ParseResultsReals(Answer({{{2048, {values}}}})));
    std::int32_t flags = 0;
    std::array<double, 15> outputs{};
    ASSERT_TRUE(store.GetModulationStatistics(1, flags, outputs));
    EXPECT_EQ(outputs[0], kNoValue);
    EXPECT_EQ(outputs[1], kNoValue);
}

TEST(AnalyzerResults, FirstRecordQueries) {
    // Each value equals its own index, so the numbers expected below are the positions GetAclr
    // reads.
    std::vector<double> aclr(74);
    for (std::size_t i = 0; i < aclr.size(); ++i)
        aclr[i] = static_cast<double>(i);
    std::vector<double> sem{1, std::nan(""), 3};
    AnalyzerResults store;
    // The first analysis lacks the three bits asked for, so the queries must go on to the second.
    // Its records follow the bits upward: aclr for 256, sem for 512, the pair for 1024. The
    // reliability 2 comes back as the flags.
    ASSERT_TRUE(store.ParseResultsReals(
        Answer({{{1, {{0}}}, {256 | 512 | 1024, {aclr, sem, {0, 95e6}}, 2}, {1024, {{0, 1e6}}}}})));
    std::int32_t flags = 0;
    double reference = 0;
    std::vector<double> lower, upper;
    ASSERT_TRUE(store.GetAclr(1, reference, lower, upper, flags));
    EXPECT_EQ(flags, 2);
    EXPECT_EQ(reference, 26);
    // Six pairs four places apart, lower from 51 and upper from 53, which makes 73 the last index
    // read and 74 values the least needed.
    EXPECT_EQ(lower, (std::vector<double>{51, 55, 59, 63, 67, 71}));
    EXPECT_EQ(upper, (std::vector<double>{53, 57, 61, 65, 69, 73}));
    std::vector<double> values;
    ASSERT_TRUE(store.GetSemValues(1, values, flags));
    // The NaN is replaced in place, so the other values keep their positions.
    EXPECT_EQ(values, (std::vector<double>{1, kNoValue, 3}));
    double obw = 0;
    ASSERT_TRUE(store.GetObw(1, obw, flags));
    EXPECT_EQ(obw, 95e6);  // the first record

    // Sixty values still hold the reference at index 26 but end before the lists do. The call
    // throws without having written the reference, so the caller's -1 stays.
    aclr.resize(60);
    ASSERT_TRUE(store.ParseResultsReals(Answer({{{256, {aclr}}}})));
    reference = -1;
    EXPECT_THROW(store.GetAclr(1, reference, lower, upper, flags), std::out_of_range);
    EXPECT_EQ(reference, -1);
}

}  // namespace
