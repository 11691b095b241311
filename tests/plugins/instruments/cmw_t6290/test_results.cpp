// Collecting results: the parsers on given answers (full, short, empty,
// garbled), the record each result goes to, the emission-mask areas, the UE
// power programs against a scripted tester, and whole collections of
// configured segments against the tester simulator.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "list_station.h"

namespace {

using namespace cmw_t6290_test;
using cmw_t6290::InstrumentPrograms;
using Results = KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;

// The value is assigned and never computed, so the tests may compare it exactly. The tester's own
// answers use the same number for a value it did not measure.
constexpr double kNA = -999.0;

// "v0,v1,..." of the numbers.
std::string Join(const std::vector<double>& values) {
    std::string text;
    for (double v : values) {
        if (!text.empty())
            text += ",";
        // %g keeps six significant digits, so -10.5e6 becomes "-1.05e+07" and reads back
        // unchanged. A test value with more digits would be rounded here and fail an exact
        // comparison later.
        char piece[32];
        std::snprintf(piece, sizeof piece, "%g", v);
        text += piece;
    }
    return text;
}

// An answer with reliabilities 0,0, then the statistic count 3 and 0, and
// a[i] = base + i from a[4] on, `count` numbers in all.
std::string Answer(int count, double base) {
    std::vector<double> values;
    // Since a[i] is base + i, an expected value names the position it was read from: with base
    // 0.5, 19.5 can only be a[19]. Answer(6, 0) gives "0,0,3,0,4,5".
    for (int i = 0; i < count; ++i)
        values.push_back(i == 0 || i == 1 || i == 3 ? 0.0 : i == 2 ? 3.0 : base + i);
    return Join(values);
}

// Records filled with a value no parser writes, to show what a parse leaves.
struct Records {
    Records() {
        for (Results& r : records) {
            // Fields that get no 7 below start at zero, for example m_FlatnessR12 or m_IbeWorstRB.
            // A test that wants to prove a record was left alone must therefore look at one of the
            // fields marked with 7.
            auto* bytes = reinterpret_cast<unsigned char*>(&r);
            std::fill(bytes, bytes + sizeof r, 0);
            r.m_PowerMax = r.m_PowerAvg = r.m_PowerMin = 7.0;
            r.m_EvmData = r.m_EvmDataMax = r.m_EvmDmrs = r.m_EvmDmrsMax = 7.0;
            r.m_FreqErrorAvg = r.m_FreqErrorWorst = r.m_OriginOffset = r.m_TxQualitySpare = 7.0;
            r.m_FlatnessR1 = r.m_FlatnessR2 = r.m_MaxPeakR2 = 7.0;
            r.m_IbeWorstMargin = r.m_Obw = r.m_SemWorstMargin = r.m_AclrWorstMargin = 7.0;
            for (auto& area : r.m_SemAreas)
                area = {7.0, 7.0};
            for (int k = 0; k < 6; ++k)
                r.m_Aclr[k] = r.m_AclrWorst[k] = 7.0;
        }
    }
    Results records[10];
};

// A fresh set of the arguments the parsers take. Building a new one for each case keeps the log
// lines and records of one case out of the next.
struct Parsing {
    Parsing() {
        // The carrier frequency turns an error in Hz into ppm: 17.5 Hz at 2000 MHz is 0.00875 ppm.
        inputs.m_CarrierData[0].m_ULFrequencyMHz = 2000.0;
        // The bandwidth is in kHz here. Half of it, 10 MHz, is what the emission-mask tests
        // subtract to get offsets from the channel edge.
        inputs.m_Bandwidth = static_cast<NR5G_Bandwidth>(20000);
    }
    kora_test::LogCapture log;
    cmw_t6290::AlgorithmState state;
    KORA_Algorithm_Vantor_SUB6_Inputs inputs{};
    KORA_Algorithm_Vantor_SUB6_Cache cache{};
    Records r;
    InstrumentPrograms programs;
};

TEST(ParseModulation, EveryFieldFromFullAnswers) {
    Parsing p;
    // The two answers have bases 0.5 and 100, so each expected value tells both its answer and its
    // position: 120 is a[20] of the extreme, 19.5 is a[19] of the average.
    ASSERT_TRUE(p.programs.SUB6_MELM_Parse_Modulation(p.state, p.log.helper, &p.cache, &p.inputs, p.r.records,
                                                      Answer(28, 0.5).c_str(), Answer(31, 100).c_str(), 3));
    const Results& r = p.r.records[0];
    EXPECT_EQ(r.m_PowerMeasCount, 3);
    EXPECT_EQ(r.m_PowerReliability, KORA_EQUIP_MEAS_RELIABILITY_OK);
    EXPECT_EQ(r.m_TxQualityMeasCount, 3);
    EXPECT_EQ(r.m_TxQualityReliability, KORA_EQUIP_MEAS_RELIABILITY_OK);
    EXPECT_DOUBLE_EQ(r.m_PowerMax, 120);  // the extreme's highest slot
    // Average and minimum are both a[19] of the average answer; the maximum alone is taken from
    // the extreme one.
    EXPECT_DOUBLE_EQ(r.m_PowerAvg, 19.5);
    EXPECT_DOUBLE_EQ(r.m_PowerMin, 19.5);
    EXPECT_DOUBLE_EQ(r.m_EvmData, 5.5);  // the larger of a[4] and a[5]
    // The maximum follows the same rule as the average, applied to the extreme answer: the larger
    // of 104 and 105.
    EXPECT_DOUBLE_EQ(r.m_EvmDataMax, 105);
    // Both DMRS values come from the average answer, a[22] and a[23]. The latter is the last
    // number taken there, which sets how long that answer must be.
    EXPECT_DOUBLE_EQ(r.m_EvmDmrs, 22.5);
    EXPECT_DOUBLE_EQ(r.m_EvmDmrsMax, 23.5);
    EXPECT_DOUBLE_EQ(r.m_FreqErrorAvg, 17.5 / 2000.0);  // Hz over MHz: ppm
    EXPECT_DOUBLE_EQ(r.m_FreqErrorWorst, 117 / 2000.0);
    // The origin offset sits at a[16] in both answers, one place before the frequency error at
    // a[17].
    EXPECT_DOUBLE_EQ(r.m_OriginOffset, 16.5);
    EXPECT_DOUBLE_EQ(r.m_TxQualitySpare, 116);
    EXPECT_DOUBLE_EQ(p.r.records[1].m_EvmData, 7.0);  // the other records untouched
}

// An answer is read up to the number after the last one its parser takes
// (so that a number cut short is not taken): a shorter or garbled one fails
// the read, logged with the segment and the fetch, and nothing of either
// answer reaches the record as measured.
TEST(ParseModulation, AShortOrGarbledAnswerFailsAndLeavesNothingMeasured) {
    struct Case {
        const char* name;
        std::string average, extreme;
        std::string error;  // the start of the first error line
    };
    // 23 numbers end at a[22]. The parser asks for 25: a[0] to a[23] and one more as proof that
    // a[23] arrived complete.
    const std::string cut = Answer(23, 0.5);  // without the second DMRS EVM, a[23]
    std::string garbled = Answer(28, 0.5);
    // The leading comma keeps the search from matching inside "14.5". The piece replaced is a[4],
    // which the log counts from 1 and so calls piece 5.
    garbled.replace(garbled.find(",4.5,"), 5, ",INV,");
    // The extreme answer needs 22 numbers by the same reckoning: its last value taken is a[20],
    // and a[21] must follow it. The average is checked first, so two empty answers are reported
    // with the average's line first.
    const Case cases[] = {
        {"empty answers (failed fetches)", "", "",
         "SEGM2:MOD:AVER answer: 25 numbers needed, the answer holds 0: "},
        {"reliabilities only", "0,0", "0,0",
         "SEGM2:MOD:AVER answer: 25 numbers needed, the answer holds 2: 0,0"},
        {"the average cut before its last number", cut, Answer(31, 100),
         "SEGM2:MOD:AVER answer: 25 numbers needed, the answer holds 23: " + cut},
        // "1.549" cut to "1.5" reads as a number: the answer's end there is
        // not taken for its end.
        {"the average ending in the last number taken", Answer(24, 0.5), Answer(31, 100),
         "SEGM2:MOD:AVER answer: 25 numbers needed, the answer holds 24: "},
        {"the extreme cut before its highest slot power", Answer(28, 0.5), Answer(20, 100),
         "SEGM2:MOD:EXTR answer: 22 numbers needed, the answer holds 20: "},
        {"the extreme ending in its highest slot power", Answer(28, 0.5), Answer(21, 100),
         "SEGM2:MOD:EXTR answer: 22 numbers needed, the answer holds 21: "},
        {"a word in place of a number", garbled, Answer(31, 100),
         "SEGM2:MOD:AVER answer: piece 5 of the answer is no number: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsing p;
        // The segment number has no effect on the parsing; it is set so that the log line can be
        // seen to name SEGM2.
        p.state.m_SegmentNumber = 2;
        EXPECT_FALSE(p.programs.SUB6_MELM_Parse_Modulation(p.state, p.log.helper, &p.cache, &p.inputs,
                                                           p.r.records, c.average.c_str(), c.extreme.c_str(),
                                                           3));
        // The two answers are one measurement: neither is taken.
        const Results& r = p.r.records[0];
        // The fields started at 7, so finding the mark proves that a failed read overwrites them.
        // A parser that merely returned false would leave older values looking like measurements.
        for (double v :
             {r.m_PowerMax, r.m_PowerAvg, r.m_PowerMin, r.m_EvmData, r.m_EvmDataMax, r.m_EvmDmrs,
              r.m_EvmDmrsMax, r.m_FreqErrorAvg, r.m_FreqErrorWorst, r.m_OriginOffset, r.m_TxQualitySpare})
            EXPECT_EQ(v, kNA);
        EXPECT_EQ(r.m_TxQualityReliability, KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN);
        EXPECT_EQ(r.m_PowerReliability, KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN);
        ASSERT_FALSE(p.log.Errors().empty());
        // rfind with position 0 can match just at the start, so this compares the beginning of the
        // line and leaves the tail of the answer text open.
        EXPECT_EQ(p.log.Errors()[0].rfind(c.error, 0), 0u) << p.log.Errors()[0];
    }
    // Numbers past the last one taken are not read: a word there is no fault.
    Parsing p;
    std::string tail = Answer(31, 100);
    // The word replaces a[30], well behind a[21], the last number the extreme answer has to
    // supply.
    tail.replace(tail.rfind(','), std::string::npos, ",NCAP");
    EXPECT_TRUE(p.programs.SUB6_MELM_Parse_Modulation(p.state, p.log.helper, &p.cache, &p.inputs, p.r.records,
                                                      Answer(28, 0.5).c_str(), tail.c_str(), 3));
    EXPECT_TRUE(p.log.Errors().empty());
    EXPECT_DOUBLE_EQ(p.r.records[0].m_PowerMax, 120);
    // A missing text writes nothing.
    EXPECT_FALSE(p.programs.SUB6_MELM_Parse_Modulation(p.state, p.log.helper, &p.cache, &p.inputs, p.r.records,
                                                       nullptr, "", 3));
    // The 120 is left over from the successful call above. A null text is thus handled differently
    // from an empty one, which would have blanked the record.
    EXPECT_DOUBLE_EQ(p.r.records[0].m_PowerMax, 120);
}

// Every other parser: its answer short by one number fails the read, and what
// it would have written is not available. The occupied bandwidth's answer
// needs the power after the bandwidth, so that a bandwidth cut short is not
// taken.
TEST(ParseResults, EachParserFailsAnAnswerShortOfItsLastNumber) {
    struct Case {
        const char* fetch;
        // How many numbers the answer must hold. For the occupied bandwidth this is one more than
        // the value taken (a[4], with a[5] following); for the others the last number required is
        // itself a result.
        int needed;
        // The parsers differ in their parameters: some take the cache, others a measurement count.
        // The wrapper gives them one shape so that a single loop can run them.
        std::function<bool(Parsing&, const char*)> parse;
        std::function<std::vector<double>(const Results&)> written;
    };
    const Case cases[] = {
        {"ESFL:AVER", 12,
         [](Parsing& p, const char* t) {
             return p.programs.SUB6_MELM_Parse_Spec_Flatness(p.state, p.log.helper, &p.cache, &p.inputs,
                                                             p.r.records, t);
         },
         [](const Results& r) {
             return std::vector<double>{r.m_FlatnessR1, r.m_FlatnessR12, r.m_FlatnessR21, r.m_FlatnessR2,
                                        r.m_MinPeakR1,  r.m_MaxPeakR1,   r.m_MinPeakR2,   r.m_MaxPeakR2};
         }},
        {"IEM:MARG:CURR", 5,
         [](Parsing& p, const char* t) {
             return p.programs.SUB6_MELM_Parse_IBE_Max(p.state, p.log.helper, &p.cache, &p.inputs,
                                                       p.r.records, t);
         },
         [](const Results& r) { return std::vector<double>{r.m_IbeWorstMargin}; }},
        {"IEM:MARG:CURR:RBIN", 5,
         [](Parsing& p, const char* t) {
             return p.programs.SUB6_MELM_Parse_IBE_WorstRBIndex(p.state, p.log.helper, &p.cache, &p.inputs,
                                                                p.r.records, t);
         },
         // The index keeps the mark in its 16-bit form.
         [](const Results& r) {
             // As an unsigned 16-bit number -999 is 64537. Mapping it back to the common mark lets
             // the shared check below treat the index like the floating-point fields.
             return std::vector<double>{r.m_IbeWorstRB == static_cast<std::uint16_t>(-999) ? kNA : 0.0};
         }},
        {"SEM:AVER", 6,
         [](Parsing& p, const char* t) {
             return p.programs.SUB6_MELM_Parse_OBW(p.state, p.log.helper, &p.inputs, p.r.records, t, 1);
         },
         [](const Results& r) { return std::vector<double>{r.m_Obw}; }},
        {"ACLR:AVER", 11,
         [](Parsing& p, const char* t) {
             return p.programs.SUB6_MELM_Parse_ACLR(p.state, p.log.helper, &p.inputs, p.r.records, t, 1);
         },
         [](const Results& r) {
             std::vector<double> v(r.m_Aclr, r.m_Aclr + 6);
             // The worst margin is derived from the six values, so it has to be unavailable
             // whenever they are.
             v.push_back(r.m_AclrWorstMargin);
             return v;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fetch);
        // Each parser runs on both sides of its limit, for example 11 and 12 numbers for the
        // flatness, so a wrong limit in either direction shows up.
        for (const int count : {c.needed - 1, c.needed}) {
            Parsing p;
            p.state.m_SegmentNumber = 4;
            const std::string text = Answer(count, 0);
            const bool whole = count == c.needed;
            EXPECT_EQ(c.parse(p, text.c_str()), whole) << count;
            // The comparison holds in both directions: a short answer must blank each listed
            // field, and a complete one must blank none. The generated answers never contain -999
            // themselves.
            for (double v : c.written(p.r.records[0]))
                EXPECT_EQ(v == kNA, !whole) << count;
            if (!whole) {
                ASSERT_EQ(p.log.Errors().size(), 1u);
                // The whole line is compared, including the answer text at its end, because a
                // failed fetch is diagnosed from this line.
                EXPECT_EQ(p.log.Errors()[0],
                          "SEGM4:" + std::string(c.fetch) + " answer: " + std::to_string(c.needed) +
                              " numbers needed, the answer holds " + std::to_string(count) + ": " + text);
            }
        }
    }
}

TEST(ParseModulation, AnUnavailableExtremeFrequencyErrorBlanksBoth) {
    Parsing p;
    std::vector<double> values(28);
    for (int i = 0; i < 28; ++i)
        values[static_cast<std::size_t>(i)] = i < 4 ? 0 : 100 + i;
    // a[17] of the extreme answer is its frequency error. The average answer still holds a usable
    // 17.5 there, yet neither is kept, while the EVM read from the same two answers stands.
    values[17] = kNA;
    ASSERT_TRUE(p.programs.SUB6_MELM_Parse_Modulation(p.state, p.log.helper, &p.cache, &p.inputs, p.r.records,
                                                      Answer(28, 0.5).c_str(), Join(values).c_str(), 1));
    EXPECT_EQ(p.r.records[0].m_FreqErrorAvg, kNA);
    EXPECT_EQ(p.r.records[0].m_FreqErrorWorst, kNA);
    EXPECT_DOUBLE_EQ(p.r.records[0].m_EvmData, 5.5);
}

TEST(ParseResults, TheRecordEachResultGoesTo) {
    struct Case {
        // The active carrier, the mark the cache holds for it, and the number of uplink carriers
        // that is cast to the carrier aggregation type.
        int active, mark, ulCarriers;
        int modulation, ibe;  // the record written
    };
    // In these cases a nonzero carrier without a mark sends the modulation to record 1, and
    // carrier 3 goes there too, not to record 3. A mark, or carrier 12, brings it back to record
    // 0. In-band emission goes to record 1 just when the uplink carrier count is nonzero as well.
    const Case cases[] = {
        {0, 0, 0, 0, 0}, {1, 0, 0, 1, 0}, {1, 0, 1, 1, 1}, {1, 1, 1, 0, 0}, {3, 0, 2, 1, 1}, {12, 0, 1, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("carrier " + std::to_string(c.active) + " mark " + std::to_string(c.mark) + " UL carriers " +
                     std::to_string(c.ulCarriers));
        Parsing p;
        p.inputs.m_ActiveCarrier = c.active;
        // Marks are set for carriers below 10, so carrier 12 runs without one and the test does
        // not write past the marks it uses.
        if (c.active < 10)
            p.cache.m_CarrierMarks[c.active] = c.mark;
        p.inputs.m_ULCAType = static_cast<KORA_NR_UL_CA_TYPE>(c.ulCarriers);
        p.programs.SUB6_MELM_Parse_Modulation(p.state, p.log.helper, &p.cache, &p.inputs, p.r.records,
                                              Answer(28, 0.5).c_str(), Answer(28, 100).c_str(), 3);
        p.programs.SUB6_MELM_Parse_Spec_Flatness(p.state, p.log.helper, &p.cache, &p.inputs, p.r.records,
                                                 Answer(12, 0).c_str());
        p.programs.SUB6_MELM_Parse_IBE_Max(p.state, p.log.helper, &p.cache, &p.inputs, p.r.records,
                                           Answer(5, 0).c_str());
        p.programs.SUB6_MELM_Parse_OBW(p.state, p.log.helper, &p.inputs, p.r.records, Answer(6, 0).c_str(), 1);
        EXPECT_DOUBLE_EQ(p.r.records[c.modulation].m_EvmData, 5.5);
        // 1 - c.modulation is the other of the first two records, and its 7 shows that nothing was
        // written there.
        EXPECT_DOUBLE_EQ(p.r.records[1 - c.modulation].m_EvmData, 7.0);
        // The flatness follows the modulation's record, whereas the in-band emission has a rule of
        // its own: with carrier 1 and no uplink carriers they land in different records.
        EXPECT_DOUBLE_EQ(p.r.records[c.modulation].m_FlatnessR1, 4);
        EXPECT_DOUBLE_EQ(p.r.records[c.ibe].m_IbeWorstMargin, 4);
        EXPECT_DOUBLE_EQ(p.r.records[1 - c.ibe].m_IbeWorstMargin, 7.0);
        EXPECT_DOUBLE_EQ(p.r.records[0].m_Obw, 4e-6);  // always record 0
    }
}

// A code or an index that no 32-bit integer holds (a garbled or overflowing
// answer) is no code: the reliability is unknown, the index not available.
TEST(ParseResults, ANumberNoIntegerHoldsIsNoCode) {
    // -3e9 lies below the smallest 32-bit integer, -2147483648. Converting such a value, an
    // infinity or a NaN to an integer is undefined in C++, so the range has to be tested before
    // the conversion.
    for (const char* huge : {"1e300", "-3e9", "inf", "nan"}) {
        SCOPED_TRACE(huge);
        Parsing p;
        // The overall code (not 2 or 6) leaves the segment's code to decide.
        const std::string whole = Answer(28, 0.5);
        // The search from position 2 finds the comma after the second number, so a[1] alone is
        // exchanged: "0,0,3,0,4.5,..." becomes "0,1e300,3,0,4.5,...".
        const std::string answer = std::string("0,") + huge + whole.substr(whole.find(',', 2));
        ASSERT_TRUE(p.programs.SUB6_MELM_Parse_Modulation(p.state, p.log.helper, &p.cache, &p.inputs, p.r.records,
                                                          answer.c_str(), answer.c_str(), 3));
        EXPECT_EQ(p.r.records[0].m_TxQualityReliability, KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN);
        const std::string index = std::string("0,0,3,0,") + huge;
        // The parse itself succeeds, since the text is a valid number; it is the index alone that
        // is marked as not available.
        ASSERT_TRUE(p.programs.SUB6_MELM_Parse_IBE_WorstRBIndex(p.state, p.log.helper, &p.cache, &p.inputs,
                                                                p.r.records, index.c_str()));
        EXPECT_EQ(p.r.records[0].m_IbeWorstRB, static_cast<std::uint16_t>(-999));
    }
}

TEST(ParseResults, FlatnessIbeAndObwFields) {
    Parsing p;
    // Both in-band emission parsers must clear this switch. It is set again before the second one
    // so that each is seen to do so by itself.
    p.inputs.m_MeasTxIbeDetails = true;
    ASSERT_TRUE(p.programs.SUB6_MELM_Parse_Spec_Flatness(p.state, p.log.helper, &p.cache, &p.inputs, p.r.records,
                                                         Answer(12, 0).c_str()));
    const Results& r = p.r.records[0];
    // The answer's order is not the record's: a[4] and a[5] are R1 and R2, a[6] and a[7] are R12
    // and R21. The four peaks follow in order from a[8].
    EXPECT_EQ(std::vector<double>({r.m_FlatnessR1, r.m_FlatnessR12, r.m_FlatnessR21, r.m_FlatnessR2,
                                   r.m_MinPeakR1, r.m_MaxPeakR1, r.m_MinPeakR2, r.m_MaxPeakR2}),
              std::vector<double>({4, 6, 7, 5, 8, 9, 10, 11}));
    ASSERT_TRUE(p.programs.SUB6_MELM_Parse_IBE_Max(p.state, p.log.helper, &p.cache, &p.inputs, p.r.records,
                                                   "0,0,3,0,9.5"));
    EXPECT_FALSE(p.inputs.m_MeasTxIbeDetails);
    p.inputs.m_MeasTxIbeDetails = true;
    ASSERT_TRUE(p.programs.SUB6_MELM_Parse_IBE_WorstRBIndex(p.state, p.log.helper, &p.cache, &p.inputs,
                                                            p.r.records, "0,0,3,0,105.7"));
    EXPECT_FALSE(p.inputs.m_MeasTxIbeDetails);
    EXPECT_DOUBLE_EQ(r.m_IbeWorstMargin, 9.5);
    // The index is cut to a whole number, not rounded: 105.7 gives 105.
    EXPECT_EQ(r.m_IbeWorstRB, 105);
    EXPECT_EQ(r.m_IbeGeneralMargin, 0.0);
    EXPECT_EQ(r.m_IbeCarrierLeakagePower, 0.0);
    // OBW in MHz; a missing value stays missing, never a tiny bandwidth.
    ASSERT_TRUE(p.programs.SUB6_MELM_Parse_OBW(p.state, p.log.helper, &p.inputs, p.r.records,
                                               "0,3,1,0,18360000,23.1", 4));
    // The tester answers in Hz, and 18360000 / 1e6 is 18.36.
    EXPECT_DOUBLE_EQ(r.m_Obw, 18.36);
    // The count is the caller's argument 4, not the statistic count 1 that the answer carries in
    // a[2].
    EXPECT_EQ(r.m_ObwMeasCount, 4);
    EXPECT_EQ(r.m_ObwReliability, KORA_EQUIP_MEAS_RELIABILITY_OVERDRIVEN);  // the segment's code 3
    ASSERT_TRUE(p.programs.SUB6_MELM_Parse_OBW(p.state, p.log.helper, &p.inputs, p.r.records,
                                               "6,0,1,0,-999,23.1", 4));
    // The mark has to be recognised before the conversion to MHz; divided by 1e6 it would become
    // -0.000999 and no longer read as missing.
    EXPECT_EQ(r.m_Obw, kNA);
    EXPECT_EQ(r.m_ObwReliability, KORA_EQUIP_MEAS_RELIABILITY_TIMEOUT_TRIGGER);  // the overall code 6 wins
}

TEST(ParseAclr, TheWorstMarginAndItsOffset) {
    struct Case {
        // The order runs from the outermost neighbour below the carrier to the outermost above it,
        // which gives the offsets -3, -2, -1, 1, 2, 3.
        std::vector<double> values;  // the six, in record order
        double margin;
        int offset;
    };
    // Lower limits 36, 33, 30, 30, 33, 36.
    const Case cases[] = {
        {{46, 43, 40, 40, 43, 46}, 10, -3},  // all margins equal: the first
        {{48.5, 44.2, 41.3, 41.6, 44.0, 48.8}, 11.0, 2},
        {{50, 50, 31, 50, 50, 50}, 1, -1},
        {{50, 50, 50, 50, 50, 36.5}, 0.5, 3},
        {{50, 50, 50, 29, 50, 50}, -1, 1},
        // A value not measured has no margin, and nothing better can be said.
        {{50, 50, kNA, 50, 50, 50}, kNA, -1},
        {{50, 50, 29, 50, 50, kNA}, kNA, 3},
        {{kNA, kNA, kNA, kNA, kNA, kNA}, kNA, -3},
    };
    // A margin is the value minus its lower limit, and the smallest one wins. In the second case
    // they are 12.5, 11.2, 11.3, 11.6, 11.0 and 12.8, so 11.0 at offset 2 is the worst although
    // 41.3 is the smallest value. The first unmeasured value overrides even a negative margin: 29
    // against 30 gives way to the missing sixth value.
    for (const Case& c : cases) {
        Parsing p;
        p.inputs.m_MeasTxAclrUtraNeg2LowerLimit = 36;
        p.inputs.m_MeasTxAclrUtraNeg1LowerLimit = 33;
        p.inputs.m_MeasTxAclrNrNegLowerLimit = 30;
        p.inputs.m_MeasTxAclrNrPosLowerLimit = 30;
        p.inputs.m_MeasTxAclrUtraPos1LowerLimit = 33;
        p.inputs.m_MeasTxAclrUtraPos2LowerLimit = 36;
        const std::vector<double>& v = c.values;
        // The 23.0 at a[7] stands between the two sides and belongs to none of the six. A parser
        // that read straight on would shift the upper three values by one place.
        const std::string text = Join({0, 0, 1, 0, v[0], v[1], v[2], 23.0, v[3], v[4], v[5]});
        SCOPED_TRACE(text);
        ASSERT_TRUE(p.programs.SUB6_MELM_Parse_ACLR(p.state, p.log.helper, &p.inputs, p.r.records, text.c_str(), 1));
        const Results& r = p.r.records[0];
        // Differences such as 41.3 - 30 are not exact in binary, so the margin needs a tolerance,
        // while the values themselves are compared exactly.
        EXPECT_NEAR(r.m_AclrWorstMargin, c.margin, 1e-9);
        EXPECT_EQ(r.m_AclrWorstOffset, c.offset);
        EXPECT_EQ(std::vector<double>(r.m_Aclr, r.m_Aclr + 6), v);
        // There is a single answer to parse, so the worst values equal the ordinary ones.
        EXPECT_EQ(std::vector<double>(r.m_AclrWorst, r.m_AclrWorst + 6), v);
    }
}

// The state's areas of a 20 MHz template: four per side, limits -13, -10,
// -13, -25 dBm.
void TwentyMhzAreas(cmw_t6290::AlgorithmState& state, int count = 8) {
    // The count covers both sides together: 8 entries mean four areas below the carrier and four
    // above.
    state.m_SemAreaCount = static_cast<std::uint8_t>(count);
    const double limits[] = {-13, -10, -13, -25};
    // Limits are set for four areas whatever the count. A case with more areas may check offsets
    // and margins but not powers, which are computed from the limit.
    for (int i = 0; i < 4; ++i)
        state.m_SemAreaLimit[i] = limits[i];
}

// A SEM answer with reliability `code` and (frequency Hz, margin dB) pairs,
// the rest of its twelve areas not measured, as the tester sends it.
std::string SemAnswer(int code, const std::vector<std::pair<double, double>>& areas) {
    // The code goes into a[0], the overall reliability; the segment's own code in a[1] stays 0.
    std::vector<double> values = {static_cast<double>(code), 0, 1, 0};
    for (const auto& [frequency, margin] : areas) {
        values.push_back(frequency);
        values.push_back(margin);
    }
    // 28 is the four leading numbers plus two for each of twelve areas. The max keeps a longer
    // list of pairs from being cut by the resize.
    values.resize(std::max<std::size_t>(values.size(), 28), kNA);
    return Join(values);
}

TEST(ParseSem, TheAreasAndTheWorstOfBothSides) {
    Parsing p;
    TwentyMhzAreas(p.state);
    // The margin of 5.0 in the fourth area below the carrier is the smallest of the eight, so the
    // worst area comes out as -4; the sign tells the side and the number counts from 1.
    const std::string n = SemAnswer(0, {{-10.5e6, 6.3}, {-13e6, 7.8}, {-22.5e6, 9.3}, {-32.5e6, 5.0}});
    const std::string pos = SemAnswer(0, {{10.5e6, 6.0}, {13e6, 7.5}, {22.5e6, 9.0}, {32.5e6, 10.8}});
    ASSERT_TRUE(p.programs.SUB6_MELM_Parse_SEM(p.state, p.log.helper, &p.inputs, p.r.records, n.c_str(),
                                               pos.c_str(), 2));
    const Results& r = p.r.records[0];
    EXPECT_EQ(r.m_SemMeasCount, 2);
    EXPECT_EQ(r.m_SemReliability, KORA_EQUIP_MEAS_RELIABILITY_OK);
    EXPECT_DOUBLE_EQ(r.m_SemWorstMargin, 5.0);
    EXPECT_EQ(r.m_SemWorstArea, -4);
    // Power = limit - margin; frequency from the channel edge (h = 10 MHz).
    EXPECT_DOUBLE_EQ(r.m_SemAreas[0].m_Power, -19.3);
    // -10.5 MHz lies 0.5 MHz outside the lower edge at -10 MHz. The power checked before it is -13
    // - 6.3 = -19.3 dBm.
    EXPECT_DOUBLE_EQ(r.m_SemAreas[0].m_Offset, -0.5);
    // The record keeps six places per side: indices 0 to 5 are below the carrier and 6 to 11
    // above, so index 6 is the first area of the upper side.
    EXPECT_DOUBLE_EQ(r.m_SemAreas[6].m_Power, -19.0);
    EXPECT_DOUBLE_EQ(r.m_SemAreas[6].m_Offset, 0.5);
    // The fourth area has its own limit: -25 - 5.0 = -30 dBm.
    EXPECT_DOUBLE_EQ(r.m_SemAreas[3].m_Power, -30.0);
    EXPECT_DOUBLE_EQ(r.m_SemAreas[9].m_Offset, 22.5);
    // The record's areas the tester was not given are not measured.
    EXPECT_EQ(r.m_SemAreas[4].m_Power, kNA);
    EXPECT_EQ(r.m_SemAreas[11].m_Offset, kNA);
}

TEST(ParseSem, AreaCountsTiesAndShortAnswers) {
    struct Case {
        const char* name;
        int areaCount;
        std::string negative, positive;
        double worst;
        int worstArea;
        // Counted per side: the count is halved, so 4 entries give 2 areas, 1 entry gives none,
        // and 40 entries are held to the record's 6.
        int areasWritten;
        // Rows that leave this out expect a successful parse, so the short answers are the ones
        // that spell it out.
        bool whole = true;  // both answers reach every area given
    };
    // Eight entries make four areas per side, which take a[4] to a[11]; with the number that must
    // follow, 13 are needed. The two short answers hold 10 and 12. When margins tie within a side,
    // the later area is reported, hence -2 and -6. In the last case the margin of 1 belongs to the
    // tenth pair and must not be read.
    const Case cases[] = {
        {"no area", 0, SemAnswer(0, {{-10.5e6, 6.3}, {-13e6, 7.8}}),
         SemAnswer(0, {{10.5e6, 6.0}, {13e6, 7.5}}), 6.0, -1, 0},
        {"one entry is no area", 1, SemAnswer(0, {{-10.5e6, 6.3}}), SemAnswer(0, {{10.5e6, 6.0}}), 6.0, -1,
         0},
        {"a tie between the sides counts as below", 4, SemAnswer(0, {{-10.5e6, 6.0}, {-13e6, 6.0}}),
         SemAnswer(0, {{10.5e6, 6.0}, {13e6, 6.0}}), 6.0, -2, 2},
        {"the positive side's smaller margin", 4, SemAnswer(0, {{-10.5e6, 6.3}, {-13e6, 7.8}}),
         SemAnswer(0, {{10.5e6, 6.0}, {13e6, 7.5}}), 6.0, 1, 2},
        {"an answer short of the areas given", 8, Join({0, 0, 1, 0, -10.5e6, 6.3, -13e6, 7.8, -22.5e6, 9.3}),
         SemAnswer(0, {{10.5e6, 6.0}, {13e6, 7.5}, {22.5e6, 9.0}, {32.5e6, 10.8}}), kNA, -1, 0, false},
        // Its last margin may be cut short ("10.83" read as "1"): the
        // number after it must have come too.
        {"an answer ending in the last margin taken", 8,
         Join({0, 0, 1, 0, -10.5e6, 6.3, -13e6, 7.8, -22.5e6, 9.3, -32.5e6, 1}),
         SemAnswer(0, {{10.5e6, 6.0}, {13e6, 7.5}, {22.5e6, 9.0}, {32.5e6, 10.8}}), kNA, -1, 0, false},
        {"empty answers", 8, "", "", kNA, -1, 0, false},
        {"more areas than the state keeps", 40,
         SemAnswer(0, {{-1e6, 8},
                       {-2e6, 8},
                       {-3e6, 8},
                       {-4e6, 8},
                       {-5e6, 8},
                       {-6e6, 8},
                       {-7e6, 8},
                       {-8e6, 8},
                       {-9e6, 8},
                       {-9e6, 1}}),
         SemAnswer(
             0, {{1e6, 8}, {2e6, 8}, {3e6, 8}, {4e6, 8}, {5e6, 8}, {6e6, 8}, {7e6, 8}, {8e6, 8}, {9e6, 8}}),
         8, -6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Parsing p;
        TwentyMhzAreas(p.state, c.areaCount);
        // Where the negative answer is short, the complete positive one is not used either: both
        // sides are left unwritten.
        EXPECT_EQ(p.programs.SUB6_MELM_Parse_SEM(p.state, p.log.helper, &p.inputs, p.r.records,
                                                 c.negative.c_str(), c.positive.c_str(), 1),
                  c.whole);
        const Results& r = p.r.records[0];
        EXPECT_EQ(r.m_SemReliability,
                  c.whole ? KORA_EQUIP_MEAS_RELIABILITY_OK : KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN);
        EXPECT_EQ(r.m_SemWorstMargin, c.worst);
        EXPECT_EQ(r.m_SemWorstArea, c.worstArea);
        for (int i = 0; i < 6; ++i) {
            // Two truth values are compared, so an area written beyond the expected number fails
            // the test just as a missing one does.
            EXPECT_EQ(r.m_SemAreas[i].m_Offset != kNA, i < c.areasWritten) << "area " << i + 1;
            EXPECT_EQ(r.m_SemAreas[6 + i].m_Offset != kNA, i < c.areasWritten) << "area +" << i + 1;
        }
    }
}

TEST(ParseSem, MismatchedReliabilitiesAndAnUnknownBandwidth) {
    Parsing p;
    TwentyMhzAreas(p.state);
    // 25 MHz is a bandwidth the parser does not know. It reports the error and continues with a
    // half width of 10 MHz instead of 12.5, which turns -12 MHz into an offset of -2.
    p.inputs.m_Bandwidth = static_cast<NR5G_Bandwidth>(25000);
    const std::vector<std::pair<double, double>> areas = {{-12e6, 6}, {-13e6, 7}, {-14e6, 8}, {-15e6, 9}};
    std::vector<std::pair<double, double>> above;
    // The upper side mirrors the lower one with the same margins, so the reliability code is what
    // sets the two answers apart.
    for (const auto& [frequency, margin] : areas)
        above.emplace_back(-frequency, margin);
    // Neither problem fails the parse: it returns true and leaves a log line for the differing
    // codes and an error for the bandwidth.
    ASSERT_TRUE(p.programs.SUB6_MELM_Parse_SEM(p.state, p.log.helper, &p.inputs, p.r.records,
                                               SemAnswer(3, areas).c_str(), SemAnswer(0, above).c_str(), 1));
    const Results& r = p.r.records[0];
    EXPECT_EQ(r.m_SemReliability, KORA_EQUIP_MEAS_RELIABILITY_OVERDRIVEN);
    EXPECT_DOUBLE_EQ(r.m_SemAreas[0].m_Offset, -2.0);  // h = 10 for the unknown bandwidth
    // Plain log lines are filtered out by kind, because the bandwidth error is logged in the same
    // run and is checked separately.
    const std::vector<std::string> infos = [&] {
        std::vector<std::string> texts;
        for (const KORA_LogLine& line : p.log.Lines())
            if (line.kind == KORA_LogKind::Log)
                texts.push_back(line.text);
        return texts;
    }();
    EXPECT_EQ(infos, std::vector<std::string>{"Negative SEM reliability indicator [2] did not match positive SEM "
                                              "reliability indicator [1]. Using negative reliability indicator."});
    ASSERT_EQ(p.log.Errors().size(), 1u);
    // The comparison stops at the comma after the method name, so whatever follows it in the line
    // is left open.
    EXPECT_EQ(p.log.Errors()[0].rfind("Unknown bandwidth Type at [" + std::string(cmw_t6290::kModel.programsClass) +
                                          "::SUB6_MELM_Parse_SEM,",
                                      0),
              0u);
}

// ---- UE power ---------------------------------------------------------------

TEST(UePower, TheCmwsThreePowerQueries) {
    ProgramStation station;
    station.state->m_SegmentNumber = 4;
    // The keys are complete messages. A query that is misspelt or sent for another segment finds
    // no entry and counts as unanswered.
    Script& s = station.tester.script();
    s[":FETC:NRS:MEAS:MEV:LIST:SEGM4:POW:AVER?;"] = "0,0,3,0,-40.1";
    s[":FETC:NRS:MEAS:MEV:LIST:SEGM4:POW:MIN?;"] = "0,0,3,0,-40.5";
    s[":FETC:NRS:MEAS:MEV:LIST:SEGM4:POW:MAX?;"] = "0,0,3,0,-39.8";
    Records r;
    // The programs object can be a temporary, because the results go to the records passed in and
    // the segment comes from the state.
    EXPECT_TRUE(InstrumentPrograms().SUB6_MELM_Collect_Parse_UE_Power(*station.state, station.log.helper, r.records));
    EXPECT_DOUBLE_EQ(r.records[0].m_PowerAvg, -40.1);
    EXPECT_DOUBLE_EQ(r.records[0].m_PowerMin, -40.5);
    EXPECT_DOUBLE_EQ(r.records[0].m_PowerMax, -39.8);
    EXPECT_EQ(r.records[0].m_PowerReliability, KORA_EQUIP_MEAS_RELIABILITY_OK);

    // No answer: the error, nothing measured.
    station.state->m_SegmentNumber = 5;
    station.log.Clear();
    // The records still hold the values of segment 4, so the marks below prove that a failure
    // replaces an earlier measurement.
    EXPECT_FALSE(InstrumentPrograms().SUB6_MELM_Collect_Parse_UE_Power(*station.state, station.log.helper, r.records));
    EXPECT_EQ(r.records[0].m_PowerAvg, kNA);
    EXPECT_EQ(r.records[0].m_PowerMax, kNA);
    const std::vector<std::string> errors = WithoutReadFailures(station.Errors());
    // With the read failures taken out, the average's short answer and the program's own report
    // remain. The minimum and maximum add no line of their own once the average is missing.
    ASSERT_EQ(errors.size(), 2u);
    EXPECT_EQ(errors[0], "SEGM5:POW:AVER answer: 5 numbers needed, the answer holds 0: ");
    EXPECT_EQ(errors[1].rfind("Error got invalid SUB6 UE Power measurement segment[5]," +
                                  std::string(cmw_t6290::kModel.programsClass) +
                                  "::SUB6_MELM_Collect_Parse_UE_Power, ",
                              0),
              0u);

    // A short minimum: the average stands, the rest is not measured.
    station.state->m_SegmentNumber = 6;
    station.log.Clear();
    s[":FETC:NRS:MEAS:MEV:LIST:SEGM6:POW:AVER?;"] = "0,0,3,0,-40.1";
    // Three numbers end before a[4], where the power stands, so the minimum has no value to take.
    s[":FETC:NRS:MEAS:MEV:LIST:SEGM6:POW:MIN?;"] = "0,0,3";
    s[":FETC:NRS:MEAS:MEV:LIST:SEGM6:POW:MAX?;"] = "0,0,3,0,-39.8";
    EXPECT_FALSE(
        InstrumentPrograms().SUB6_MELM_Collect_Parse_UE_Power(*station.state, station.log.helper, r.records));
    EXPECT_DOUBLE_EQ(r.records[0].m_PowerAvg, -40.1);
    EXPECT_EQ(r.records[0].m_PowerMin, kNA);
    // Each power is judged by its own answer: the maximum arrived whole and is kept, although the
    // program returns false for the missing minimum.
    EXPECT_DOUBLE_EQ(r.records[0].m_PowerMax, -39.8);
}

TEST(UePower, ThePowerMonitorSamples) {
    struct Case {
        const char* name;
        std::string answer;
        bool result;
        double average, lowest, highest;
    };
    // Samples stand between the two reliabilities and the last two numbers. The first case
    // averages (-40 - 41 - 39 - 40 - 42) / 5 = -40.4 and must ignore the sixth sample, -10, which
    // would otherwise be the maximum. The average is computed from the samples: in the third case
    // the tester's own figure is -30, yet -40 is expected.
    const Case cases[] = {
        {"six valid samples: the first five count", "0,0,-40,-41,-39,-40,-42,-10,-40.4,6", true, -40.4, -42, -39},
        {"unavailable samples are skipped", "0,0,-999,-40,-999,-41,-999,-40.5,2", true, -40.5, -41, -40},
        {"the last two numbers are not samples", "0,0,-40,-30,1", true, -40, -40, -40},
        {"no valid sample", "0,0,-999,-999,-999,0", false, kNA, kNA, kNA},
        {"reliabilities only", "0,0", false, kNA, kNA, kNA},
        {"a segment's failed reliability", "0,4,-40,-40,-40,1", false, -40, -40, -40},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ProgramStation station;
        station.state->m_SegmentNumber = 2;
        station.tester.script()[":FETC:NRS:MEAS:MEV:LIST:SEGM2:PMON:RMS?;"] = c.answer;
        Records r;
        EXPECT_EQ(InstrumentPrograms().SUB6_MELM_Collect_Parse_UE_Power_Monitor(*station.state, station.log.helper,
                                                                                r.records),
                  c.result);
        // The mean is taken over the dBm figures as they stand: -40 and -41 give -40.5 exactly,
        // where averaging the powers in milliwatts would give about -40.47. The last case keeps
        // its values although the reliability fails it.
        EXPECT_NEAR(r.records[0].m_PowerAvg, c.average, 1e-9);
        EXPECT_EQ(r.records[0].m_PowerMin, c.lowest);
        EXPECT_EQ(r.records[0].m_PowerMax, c.highest);
    }
}

// ---- collections against the simulator -------------------------------------

// A Tx test of three Measure steps run through the algorithms as the host
// runs them, breadth first: power, EVM and frequency error; ACLR alone; SEM
// and OBW.
struct CollectStation : ListStation {
    using Setter = std::function<void(KORA_Algorithm_Vantor_SUB6_Inputs&)>;

    // The hook runs after the steps are configured but before Stop's Configure, which arms the
    // list. A fault or a time-out set there therefore meets the run and the fetches, not the
    // configuration.
    explicit CollectStation(std::vector<Setter> steps = DefaultSteps(),
                            std::function<void(CollectStation&)> beforeRun = {})
        : switches(std::move(steps)) {
        stop = Create(cmw_t6290::kStopName);
        for (std::size_t i = 0; i < switches.size(); ++i) {
            auto* m = static_cast<cmw_t6290::Measure*>(Create(cmw_t6290::kMeasureName));
            measures.push_back(m);
        }
        for (cmw_t6290::Measure* m : measures)
            m->Initialize();
        stop->Initialize();
        SetCarrier();
        start->Configure();
        // Deliver switches measurements on and clears none, so ResetActions has to follow each
        // step. Otherwise the second step, ACLR alone, would also carry the first step's power and
        // EVM.
        for (std::size_t i = 0; i < switches.size(); ++i) {
            Deliver(i);
            measures[i]->Configure();
            measures[i]->ResetActions();
        }
        if (beforeRun)
            beforeRun(*this);
        // Stop comes last because its Configure starts the measurement, and by then the segments
        // of the Measure steps must be configured.
        stop->Configure();
        control->Execute();
        for (cmw_t6290::Measure* m : measures)
            m->Execute();
        control->Collect();
        collected.push_back(start->Collect());
        // Dropping what was sent so far leaves the Measure steps' fetches as the content of
        // Sent(), which the tests compare whole.
        Clear();
        for (std::size_t i = 0; i < switches.size(); ++i) {
            // The switches were reset after Configure, so they are delivered again here: a step
            // fetches according to the switches it finds at Collect.
            Deliver(i);
            collected.push_back(measures[i]->Collect());
            measures[i]->ResetActions();
        }
    }

    void Deliver(std::size_t step) {
        KORA_Algorithm_Vantor_SUB6_Inputs& in = Inputs();
        // 20 dBm is well above the -40 dBm floor, so by default a step does not take the minimum
        // power path. The step's own setter runs last and can override both values.
        in.m_ULPower = 20.0;
        in.m_MeasULPowerLevelLimitMin = -40.0;
        switches[step](in);
    }
    const Results& Record(std::size_t step, int slot = 0) const {
        return ResultsHolder::Of(*measures[step], slot);
    }

    static std::vector<Setter> DefaultSteps() {
        return {[](auto& in) { in.m_MeasULPower = in.m_MeasTxEvm = in.m_MeasTxFreqError = true; },
                [](auto& in) { in.m_MeasAclr = true; },
                [](auto& in) { in.m_MeasSem = in.m_MeasObw = true; }};
    }

    // Reaches the records of a Measure object.
    struct ResultsHolder : cmw_t6290::Measure {
        // Naming the member through the derived class is what gives access to it. The resulting
        // member pointer works on any Measure, so no object has to be cast to ResultsHolder.
        static const Results& Of(const cmw_t6290::Measure& measure, int slot) {
            return (measure.*(&ResultsHolder::m_OutputsEquipment))[slot];
        }
    };

    std::vector<Setter> switches;
    KORA_Algorithm* stop = nullptr;
    std::vector<cmw_t6290::Measure*> measures;
    std::vector<bool> collected;  // Start's, then each Measure's
};

TEST(CollectFromSimulator, EveryStepGetsItsOwnSegmentsValues) {
    CollectStation station;
    // Four results: Start's wait and the three Measure steps.
    EXPECT_EQ(station.collected, std::vector<bool>(4, true));
    EXPECT_TRUE(station.Errors().empty()) << (station.Errors().empty() ? "" : station.Errors()[0]);
    // Step 1 (segment 1, j = 0.01): QPSK EVM 1.6 + j (the larger, high, +0.1),
    // frequency error 12 + 10j Hz at 1950 MHz, power 20.15 dBm.
    const Results& first = station.Record(0);
    // The simulator adds a hundredth per segment number, so a value betrays its segment: 1.6 +
    // 0.01 + 0.1 = 1.71 here. Had a step read its neighbour's segment, the second decimal would be
    // off.
    EXPECT_NEAR(first.m_EvmData, 1.71, 1e-9);
    EXPECT_NEAR(first.m_FreqErrorAvg, 12.1 / 1950.0, 1e-9);
    EXPECT_NEAR(first.m_PowerAvg, 20.15, 1e-9);
    EXPECT_NEAR(first.m_PowerMax, 20.45, 1e-9);
    EXPECT_EQ(first.m_TxQualityMeasCount, 3);
    // Step 2, ACLR alone, is fetched (segment 2, j = 0.02).
    const Results& second = station.Record(1);
    // 48.5 and 41.6 plus the 0.02 of segment 2.
    EXPECT_NEAR(second.m_Aclr[0], 48.52, 1e-9);
    EXPECT_NEAR(second.m_Aclr[3], 41.62, 1e-9);
    EXPECT_EQ(second.m_AclrMeasCount, 1);
    // Step 3: OBW 106 RBs x 12 x 15 kHz x 1.02, SEM areas of the template.
    const Results& third = station.Record(2);
    // 106 x 12 x 15 kHz is 19.08 MHz, and the factor 1.02 makes it 19.4616 MHz.
    EXPECT_NEAR(third.m_Obw, 106 * 12 * 15e3 * 1.02 / 1e6, 1e-9);
    EXPECT_NEAR(third.m_SemWorstMargin, 6.03, 1e-9);
    EXPECT_EQ(third.m_SemWorstArea, 1);
    // Only the fetches of the switches went out.
    std::vector<std::string> fetches;
    for (const std::string& m : station.Sent())
        fetches.push_back(m);
    // The SEM:AVER answer supplies the occupied bandwidth, the two margin answers the emission
    // mask, so the third step needs three fetches. The order is part of the check.
    EXPECT_EQ(fetches, (std::vector<std::string>{
                           ":FETC:NRS:MEAS:MEV:LIST:SEGM1:MOD:AVER?;",
                           ":FETC:NRS:MEAS:MEV:LIST:SEGM1:MOD:EXTR?;",
                           ":FETC:NRS:MEAS:MEV:LIST:SEGM2:ACLR:AVER?;",
                           ":FETC:NRS:MEAS:MEV:LIST:SEGM3:SEM:AVER?;",
                           ":FETC:NRS:MEAS:MEV:LIST:SEGM3:SEM:MARG:MIN:NEG?;",
                           ":FETC:NRS:MEAS:MEV:LIST:SEGM3:SEM:MARG:MIN:POS?;",
                       }));
}

TEST(CollectFromSimulator, TheMinimumPowerCaseFetchesTheUePower) {
    struct Case {
        const char* name;
        bool evm;
        std::vector<std::string> fetches;
    };
    // For the CMW this is a common beginning to which three endings are added; for the other model
    // it is already the complete message.
    const std::string power = kCmw ? ":FETC:NRS:MEAS:MEV:LIST:SEGM1:POW:" : ":FETC:NRS:MEAS:MEV:LIST:SEGM1:PMON:RMS?;";
    const std::vector<std::string> uePower =
        kCmw ? std::vector<std::string>{power + "AVER?;", power + "MIN?;", power + "MAX?;"}
             : std::vector<std::string>{power};
    std::vector<std::string> withEvm = {":FETC:NRS:MEAS:MEV:LIST:SEGM1:MOD:AVER?;",
                                        ":FETC:NRS:MEAS:MEV:LIST:SEGM1:MOD:EXTR?;"};
    withEvm.insert(withEvm.end(), uePower.begin(), uePower.end());
    const Case cases[] = {{"power alone", false, uePower}, {"with EVM", true, withEvm}};
    // The average expected of the T6290 is 0.01 lower because it is taken over five samples: steps
    // of -1, 0, 1, -1, 0 have a mean of -0.2, and times 0.05 dB that is -0.01.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool evm = c.evm;
        // A power equal to the lower limit set by Deliver selects the UE power fetches. Without
        // EVM they replace the modulation fetches; with EVM they come after them.
        CollectStation station({[evm](auto& in) {
            in.m_MeasULPower = true;
            in.m_MeasTxEvm = evm;
            in.m_ULPower = -40.0;
        }});
        EXPECT_EQ(station.Sent(), c.fetches);
        // The power at the floor: -40 dBm + 0.15 (the T6290's samples
        // -40 + 0.15 + 0.05 x (-1, 0, 1, ...)).
        EXPECT_NEAR(station.Record(0).m_PowerAvg, kCmw ? -39.85 : -39.85 - 0.01, 1e-9);
        EXPECT_EQ(station.collected.back(), true);
    }
}

TEST(CollectFromSimulator, AfterATimeOutNothingIsFetched) {
    CollectStation station(CollectStation::DefaultSteps(), [](CollectStation& s) {
        // The wait really runs to its end here, since the runs never complete, so a short time-out
        // keeps the test quick.
        s.BaseInputs().m_EquipSeqTimeoutMs = 200;
        s.tester.Model().NeverCompleteRuns();
    });
    // The time-out is reported once, by Start. The Measure steps skip their fetches and still
    // return true, so a single fault does not show up as four.
    EXPECT_EQ(station.collected, (std::vector<bool>{false, true, true, true}));
    EXPECT_TRUE(station.Sent().empty());
    std::size_t prior = 0;
    for (const std::string& line : station.Infos())
        prior += line == "*** PRIOR ERROR: NO DATA COLLECTED ***";
    EXPECT_EQ(prior, 3u);
    // A cleared flag (the runner's, at the next test) lets the fetches run again.
    station.device.ClearTestFlags();
    station.Clear();
    // The segment number counts up as steps are collected. Started again from 0, the next
    // collection reads segment 1, although the step delivered is the second one.
    station.State().m_SegmentNumber = 0;
    station.Deliver(1);
    station.measures[1]->Collect();
    EXPECT_EQ(station.Sent(), std::vector<std::string>{":FETC:NRS:MEAS:MEV:LIST:SEGM1:ACLR:AVER?;"});
}

// The origin offset comes from the modulation answers, which its segment was
// configured to measure: a step of the origin offset alone fetches them.
TEST(CollectFromSimulator, AStepOfTheOriginOffsetAloneFetchesTheModulation) {
    CollectStation station({[](auto& in) { in.m_MeasTxOrigOffset = true; }});
    EXPECT_EQ(station.collected, (std::vector<bool>{true, true}));
    EXPECT_EQ(station.Sent(), (std::vector<std::string>{":FETC:NRS:MEAS:MEV:LIST:SEGM1:MOD:AVER?;",
                                                        ":FETC:NRS:MEAS:MEV:LIST:SEGM1:MOD:EXTR?;"}));
    EXPECT_NE(station.Record(0).m_OriginOffset, kNA);
    // Zero is excluded too, because a fresh record holds it and it would not prove that anything
    // was parsed.
    EXPECT_NE(station.Record(0).m_OriginOffset, 0.0);
}

// The in-band emission and the flatness are judged with the reliability of
// the modulation answer: a step of either alone fetches it, and its record
// holds the reliability, the count and the power the modulation measured.
TEST(CollectFromSimulator, AStepOfInBandEmissionOrFlatnessAloneFetchesTheModulation) {
    struct Case {
        const char* name;
        std::function<void(KORA_Algorithm_Vantor_SUB6_Inputs&)> set;
        std::string fetch;
    };
    const Case cases[] = {
        {"in-band emission", [](auto& in) { in.m_MeasTxIbe = true; }, "IEM:MARG:CURR?;"},
        {"flatness", [](auto& in) { in.m_MeasTxSpecFlatness = true; }, "ESFL:AVER?;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CollectStation station({c.set});
        EXPECT_EQ(station.collected, (std::vector<bool>{true, true}));
        const std::vector<std::string> sent = station.Sent();
        // The first three fetches are indexed below, so fewer must stop the test here. More are
        // allowed, since a step may go on to fetch further details.
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(sent[0], ":FETC:NRS:MEAS:MEV:LIST:SEGM1:MOD:AVER?;");
        EXPECT_EQ(sent[1], ":FETC:NRS:MEAS:MEV:LIST:SEGM1:MOD:EXTR?;");
        EXPECT_EQ(sent[2], ":FETC:NRS:MEAS:MEV:LIST:SEGM1:" + c.fetch);
        const Results& r = station.Record(0);
        EXPECT_EQ(r.m_TxQualityReliability, KORA_EQUIP_MEAS_RELIABILITY_OK);
        EXPECT_EQ(r.m_TxQualityMeasCount, 3);
        // 20.15 dBm is the modulation's average power, the same figure the power step of segment 1
        // gets.
        EXPECT_NEAR(r.m_PowerAvg, 20.15, 1e-9);
        // EVM was not asked for: the tester has none.
        EXPECT_EQ(r.m_EvmData, kNA);
    }
}

// The power is reported beside every result: a step that did not measure it
// leaves it not available, not at a fresh record's 0 dBm.
TEST(CollectFromSimulator, APowerNotMeasuredIsNotAvailable) {
    {
        CollectStation station({[](auto& in) { in.m_MeasObw = true; }});
        EXPECT_EQ(station.collected, (std::vector<bool>{true, true}));
        EXPECT_NEAR(station.Record(0).m_Obw, 106 * 12 * 15e3 * 1.02 / 1e6, 1e-9);
        // Both records are looked at, because a result may go to either depending on the carrier,
        // and an unwritten one must not show 0 dBm.
        for (const int slot : {0, 1}) {
            const Results& r = station.Record(0, slot);
            EXPECT_EQ(r.m_PowerAvg, kNA);
            EXPECT_EQ(r.m_PowerMin, kNA);
            EXPECT_EQ(r.m_PowerMax, kNA);
        }
    }
    // Nor after a wait that timed out.
    CollectStation late({[](auto& in) { in.m_MeasAclr = true; }}, [](CollectStation& s) {
        s.BaseInputs().m_EquipSeqTimeoutMs = 200;
        s.tester.Model().NeverCompleteRuns();
    });
    EXPECT_EQ(late.Record(0).m_PowerAvg, kNA);
}

// A short answer of the tester fails the collection (the step is an error),
// and nothing of it is judged.
TEST(CollectFromSimulator, AShortAnswerFailsTheCollection) {
    CollectStation station({[](auto& in) { in.m_MeasAclr = true; }}, [](CollectStation& s) {
        // The fault swaps the text of the ACLR answer for one of 8 numbers where 11 are needed.
        // The three values below the carrier are in it, yet they are not kept either.
        sim::AnswerFault fault;
        fault.kind = sim::AnswerFault::Kind::Replace;
        fault.pattern = "ACLR:AVER";
        fault.text = "0,0,1,0,48.5,44.2,41.3,20.1";
        s.tester.Model().AddAnswerFault(fault);
    });
    // Start's wait succeeds; the failure belongs to the Measure step whose answer was short.
    EXPECT_EQ(station.collected, (std::vector<bool>{true, false}));
    const Results& r = station.Record(0);
    EXPECT_EQ(r.m_Aclr[0], kNA);
    EXPECT_EQ(r.m_AclrWorstMargin, kNA);
    EXPECT_EQ(r.m_AclrReliability, KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN);
    ASSERT_EQ(station.Errors().size(), 1u);
    EXPECT_EQ(station.Errors()[0],
              "SEGM1:ACLR:AVER answer: 11 numbers needed, the answer holds 8: 0,0,1,0,48.5,44.2,41.3,20.1");
}

TEST(CollectFromSimulator, AStepWithoutSwitchesFetchesNothing) {
    CollectStation station({[](auto&) {}});
    EXPECT_EQ(station.collected, (std::vector<bool>{true, true}));
    EXPECT_TRUE(station.Sent().empty());
}

}  // namespace

namespace {

// Reaches what a Measure object holds.
struct MeasureView : cmw_t6290::Measure {
    // Works like ResultsHolder above, through a member pointer named in the derived class. The
    // reference is valid as long as the Measure object lives.
    static const KORA_Algorithm_Vantor_SUB6_Inputs& InputsOf(const cmw_t6290::Measure& measure) {
        return *(measure.*(&MeasureView::m_pInputs));
    }
};

TEST(MeasureReport, TheEquipmentResultsAreJudgedAndReported) {
    struct Case {
        KORA_TX_SELF_TEST_MODE mode;
        bool reports;
        bool selfTestEvm;  // the self-test switch the reports compare with
    };
    // Off reports without self-test switches, dual reports and takes them from the list of names,
    // and on leaves the equipment results unreported, so the switch stays false.
    const Case cases[] = {
        {KORA_TX_SELF_TEST_MODE_OFF, true, false},
        {KORA_TX_SELF_TEST_MODE_DUAL, true, true},
        {KORA_TX_SELF_TEST_MODE_ON, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.mode));
        CollectStation station({[](auto& in) { in.m_MeasTxEvm = true; }});
        station.results.ClearCalls();
        // The constructor ends by resetting the step's actions, so the switches must be delivered
        // once more before Report.
        station.Deliver(0);
        station.BaseInputs().m_TxSelfTestMode = c.mode;
        // Both names are listed, but the step measures EVM alone, so ACLR must stay off.
        station.BaseInputs().m_TxSelfTestMeasurements = {"EVM", "ACLR"};
        // Cleared first, so that a true found after Report can only have been set by it.
        station.Inputs().m_SelfTestMeasEvm = false;
        station.Inputs().m_SelfTestMeasAclr = false;
        EXPECT_TRUE(station.measures[0]->Report());
        EXPECT_EQ(station.results.GetRecordCount() > 0, c.reports);
        EXPECT_EQ(MeasureView::InputsOf(*station.measures[0]).m_SelfTestMeasEvm, c.selfTestEvm);
        // Only the switches of the step are taken.
        EXPECT_FALSE(MeasureView::InputsOf(*station.measures[0]).m_SelfTestMeasAclr);
        station.BaseInputs().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_OFF;
    }
}

TEST(StopPhase, ConfigureRunsATxListAndCollectAborts) {
    for (const int trigger : {0, 1}) {
        SCOPED_TRACE(trigger == 0 ? "Tx" : "Rx");
        ListStation station;
        KORA_Algorithm* stop = station.Create(cmw_t6290::kStopName);
        stop->Initialize();
        station.SetCarrier();
        station.Inputs().m_MeasTxEvm = true;
        station.start->Configure();
        station.measure->Configure();
        // The type is changed after the steps were configured, so both passes hold the same
        // configured segment and differ just in what Stop makes of it.
        station.BaseInputs().m_TriggerType = static_cast<std::uint8_t>(trigger);
        station.Clear();
        EXPECT_TRUE(stop->Configure());
        std::size_t armed = 0;
        // Each message that holds the start command adds 1, so a list armed twice would be noticed
        // as well.
        for (const std::string& m : station.Sent())
            armed += m.find(":INIT:NRS:MEAS:MEV;") != std::string::npos;
        EXPECT_EQ(armed, trigger == 0 ? 1u : 0u);
        EXPECT_EQ(station.Sent().empty(), trigger == 1);
        station.Clear();
        EXPECT_TRUE(stop->Collect());
        // Collect sends the same message after a Tx and an Rx list. On the CMW it is the bare
        // error check; the other model puts the abort of the measurement in front of it.
        EXPECT_EQ(station.Sent(), std::vector<std::string>{kCmw ? "*OPC?;:SYST:ERR?;"
                                                                : ":ABORT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;"});
    }
}

}  // namespace
