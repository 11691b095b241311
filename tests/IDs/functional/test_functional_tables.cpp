// The functional identifier tables as a whole: how many rows each group holds,
// and the properties every row shares.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "FunctionalIDs.h"
#include "FunctionalIDsCatalogue.h"
#include "ValueFormatters.h"

namespace {

using FunctionalIDs::Catalogue::Group;
using FunctionalIDs::Catalogue::Table;

// A record is kept together with its table, because the flag test counts levels by table and
// requires base 16 rows to come from one table.
struct Row {
    const Table* table;
    const ParameterIDRecord* record;
};

// Walks tables, groups and records in catalogue order and keeps every entry. A record listed twice
// appears twice in the result, which the tests for duplicates depend on. Groups of plain texts
// contribute no rows.
std::vector<Row> AllRecords() {
    std::vector<Row> rows;
    for (const Table* table : FunctionalIDs::Catalogue::Tables()) {
        for (const Group& group : table->groups) {
            for (const ParameterIDRecord* record : group.records) {
                rows.push_back({table, record});
            }
        }
    }
    return rows;
}

// The counterpart of AllRecords for the plain texts. It returns the original pointers, so a caller
// can check either the identity of a constant or its contents.
std::vector<const char*> AllTexts() {
    std::vector<const char*> texts;
    for (const Table* table : FunctionalIDs::Catalogue::Tables()) {
        for (const Group& group : table->groups) {
            texts.insert(texts.end(), group.texts.begin(), group.texts.end());
        }
    }
    return texts;
}

// Rows per group as the declarations list them; a negative count is a group of
// plain texts.
struct ExpectedTable {
    const Table* table;
    std::vector<int> groups;
    std::size_t total;
};

// Rebuilds each table's signed group counts and compares them with the list, so a row moved
// between groups fails even when the total stays the same. For FadingRxNvCalLoss the counts 5, 3,
// 4, 11, -2, 6, 3 and 14 give 48, because totals count the two texts as positive. Adding a row
// means changing its group count, its table total and the grand total.
TEST(FunctionalIdTables, GroupsHoldTheStatedNumberOfRows) {
    using namespace FunctionalIDs::Catalogue;
    const ExpectedTable expected[] = {
        {&TestBandChannelPower, {2, 18, 4, 1, 4, 7, 7, 9, 7, 11}, 70},
        {&AngleCommandSupplyUpload, {7, 6, 7, 4, 5, 6, 4, 6}, 45},
        {&AnalyserLinkTemperatureVoltage, {2, 3, 3, 5, 5, 9, 1, 8, 9, 4, 2}, 51},
        {&FadingRxNvCalLoss, {5, 3, 4, 11, -2, 6, 3, 14}, 48},
        {&ResultStatusVersion, {4, 5, 12, 5, 5, 1, 2, 7, 7, 1, -2}, 51},
        {&CurrentKeyPressDownload, {37, 3, 24, 8, 1}, 73},
        {&StationAndTestRunKeys,
         {-5,  -4, -5, -6,  -7, -10, -7, -5, -5,  -11, -6, -6,  -8,
          -13, -5, -8, -18, -6, -15, -7, -3, -12, -5,  -4, -25, -10},
         216},
        {&PhoneControl, {3, 1, 3, 1, 7, 6, 4, 1, 1, 10, 5, 5, 8, 5, 5, 2, 7}, 74},
        {&CharacterizationLoadTuner, {20, 2, 12, 18, 5}, 57},
        {&RFPathConverterSegment, {7, 7, 7, 7, 7, 7, 21, 3}, 66},
    };
    // The loop indexes the table list by position, so a size mismatch must end the test first.
    ASSERT_EQ(Tables().size(), std::size(expected));
    std::size_t records = 0;
    std::size_t texts = 0;
    for (std::size_t t = 0; t < std::size(expected); ++t) {
        const ExpectedTable& e = expected[t];
        SCOPED_TRACE(e.table->title);
        EXPECT_EQ(Tables()[t], e.table) << "tables out of declaration order";
        std::vector<int> got;
        std::size_t total = 0;
        for (const Group& g : e.table->groups) {
            // A group holds records or texts, not both. The signed count has room for one number
            // only, so the records of a mixed group would drop out of it.
            EXPECT_TRUE(g.records.empty() || g.texts.empty()) << g.title;
            // The size becomes an int before the sign changes; negating the unsigned size would
            // wrap to a huge value. Two texts give -2 and an empty group gives 0.
            got.push_back(g.texts.empty() ? static_cast<int>(g.records.size())
                                          : -static_cast<int>(g.texts.size()));
            total += g.records.size() + g.texts.size();
            records += g.records.size();
            texts += g.texts.size();
        }
        EXPECT_EQ(got, e.groups);
        EXPECT_EQ(total, e.total);
    }
    EXPECT_EQ(records, 531u);
    EXPECT_EQ(texts, 220u);  // 216 station keys and four texts among the records
    EXPECT_EQ(FunctionalIDs::Catalogue::TestCaseList().size(), 53u);
}

TEST(FunctionalIdTables, EveryRecordIsItsOwnConstant) {
    // One set of addresses spans records, texts and test cases. Identity is checked and not
    // content, so the two "HWID" constants pass although their texts are equal.
    std::set<const void*> seen;
    for (const Row& r : AllRecords()) {
        ASSERT_NE(r.record, nullptr);
        // The second part of the insert result is false when the address was already there, so the
        // entry that repeats is the one reported.
        EXPECT_TRUE(seen.insert(r.record).second) << r.record->key << " listed twice";
    }
    for (const char* text : AllTexts()) {
        ASSERT_NE(text, nullptr);
        EXPECT_TRUE(seen.insert(text).second) << text << " listed twice";
    }
    for (const TestIDRecord* test : FunctionalIDs::Catalogue::TestCaseList()) {
        ASSERT_NE(test, nullptr);
        EXPECT_TRUE(seen.insert(test).second) << test->name << " listed twice";
    }
}

TEST(FunctionalIdTables, FlagRadixAndLevelFollowTheDeclarations) {
    // Complete lists: a row that gains or loses base 16 or level 20 makes the collected set
    // differ, so these must change together with the declarations.
    const std::set<std::string> radix16 = {"logical_id", "reg_address", "bank",        "reg_value",
                                           "REG_DATA",   "DATA_MASK",   "REG_ADDRESS", "SLAVE_ID"};
    const std::set<std::string> level20 = {"SerialCommStatePost", "SerialCommConnTO", "SerialCommDiscTO",
                                           "PhoneResetMethod", "MeasDelay"};
    using namespace FunctionalIDs::Catalogue;
    // Rows at level 1000 per table, in declaration order.
    const std::map<const Table*, int> level1000 = {
        {&TestBandChannelPower, 0}, {&AngleCommandSupplyUpload, 18},  {&AnalyserLinkTemperatureVoltage, 5},
        {&FadingRxNvCalLoss, 6},    {&ResultStatusVersion, 2},        {&CurrentKeyPressDownload, 44},
        {&PhoneControl, 6},         {&CharacterizationLoadTuner, 25}, {&RFPathConverterSegment, 0},
    };
    std::map<const Table*, int> got1000;
    std::set<std::string> got16;
    std::set<std::string> got20;
    for (const Row& r : AllRecords()) {
        const ParameterIDRecord& p = *r.record;
        EXPECT_EQ(p.flag, 1) << p.key;
        EXPECT_TRUE(p.radix == 10 || p.radix == 16) << p.key;
        EXPECT_TRUE(p.level == 0 || p.level == 20 || p.level == 1000) << p.key;
        if (p.radix == 16) {
            EXPECT_EQ(r.table, &PhoneControl) << p.key;
            got16.insert(p.key);
        }
        if (p.level == 20) {
            got20.insert(p.key);
        }
        // Adding 0 still creates the table's entry. StationAndTestRunKeys holds only texts, so it
        // yields no rows here and is absent from the expected counts.
        got1000[r.table] += p.level == 1000 ? 1 : 0;
    }
    EXPECT_EQ(got16, radix16);
    EXPECT_EQ(got20, level20);
    for (const auto& [table, count] : level1000) {
        EXPECT_EQ(got1000[table], count) << table->title;
    }
}

TEST(FunctionalIdTables, KeysAndUnitsAreCleanTexts) {
    // The unit spellings in use, the one-blank unit included.
    const std::set<std::string> units = {"",         "MHz", "KHz", "kHz", "GHz", "dBm",  "dB", "ms",
                                         "millisec", "sec", "V",   "mA",  "C",   "bool", " "};
    for (const Row& r : AllRecords()) {
        const ParameterIDRecord& p = *r.record;
        EXPECT_FALSE(p.key.empty());
        // A string can carry a null character inside it, and code reading the key as a C string
        // would stop there and see a shorter key.
        EXPECT_EQ(p.key.find('\0'), std::string::npos) << p.key;
        // Only a leading blank is ruled out. Trailing blanks are allowed, as in "Send KeyPress ".
        EXPECT_NE(p.key.front(), ' ') << '"' << p.key << '"';
        // The match is exact and case-sensitive: "KHz" and "kHz" are separate entries, and a new
        // spelling has to be added to the set.
        EXPECT_TRUE(units.count(p.unit)) << p.key << " has the unit \"" << p.unit << '"';
    }
    for (const char* text : AllTexts()) {
        EXPECT_NE(text[0], '\0');
        EXPECT_NE(text[0], ' ') << text;
    }
}

// Keys that the declarations give twice; every other key occurs once.
TEST(FunctionalIdTables, OnlyTheKnownKeysOccurTwice) {
    std::map<std::string, int> keys;
    for (const Row& r : AllRecords()) {
        ++keys[r.record->key];
    }
    std::set<std::string> twice;
    for (const auto& [key, n] : keys) {
        EXPECT_LE(n, 2) << key;
        if (n > 1) {
            twice.insert(key);
        }
    }
    // The sets must be equal, so a new repeated key fails, and so does a known pair that loses one
    // of its rows.
    EXPECT_EQ(twice, (std::set<std::string>{"PowerSupplyToggleDelay", "PowerSupplyPowerUpDelay", "RXChain",
                                            "Fading Scenario", "PassFailStatus", "VerifyFWVersionResult",
                                            "AptCharTblV3Present"}));

    std::map<std::string, int> texts;
    for (const char* text : AllTexts()) {
        // The map is keyed by string, so equal texts at different addresses fall together. Keyed
        // by pointer, the two "HWID" constants would count as one each.
        ++texts[text];
    }
    std::set<std::string> textTwice;
    for (const auto& [text, n] : texts) {
        if (n > 1) {
            textTwice.insert(text);
        }
    }
    EXPECT_EQ(textTwice, std::set<std::string>{"HWID"});
}

TEST(FunctionalIdTables, FormattersAreNamedWhereTheRowsSay) {
    struct Use {
        const char* name;
        ValueFormatter formatter;
        int rows;
    };
    const Use uses[] = {
        {"FormatBandValue", &FormatBandValue, 11},
        {"FormatTechnologyValue", &FormatTechnologyValue, 2},
        {"FormatYesNoValue", &FormatYesNoValue, 14},
        {"FormatOnOffValue", &FormatOnOffValue, 1},
        {"FormatSlopeValue", &FormatSlopeValue, 1},
        {"FormatPrintOutCheckValue", &FormatPrintOutCheckValue, 5},
        {"FormatTriggerTypeValue", &FormatTriggerTypeValue, 1},
        {"FormatPhoneResetMethodValue", &FormatPhoneResetMethodValue, 1},
        {"FormatFreqDeterminationValue", &FormatFreqDeterminationValue, 1},
        {"FormatCallbackEventValue", &FormatCallbackEventValue, 1},
        {"FormatRxChainTypeValue", &FormatRxChainTypeValue, 2},
        {"FormatRxChainTypeDualValue", &FormatRxChainTypeDualValue, 1},
        {"FormatRFPortTypeValue", &FormatRFPortTypeValue, 1},
        {"ToString_Rx_Selected_Rx_Chain", &ToString_Rx_Selected_Rx_Chain, 1},
    };
    std::map<ValueFormatter, int> got;
    for (const Row& r : AllRecords()) {
        if (r.record->formatter != nullptr) {
            ++got[r.record->formatter];
        }
    }
    int total = 0;
    for (const Use& u : uses) {
        // Looking up a formatter that no record uses creates an entry of 0, which fails the row
        // count without disturbing the sum taken afterwards.
        EXPECT_EQ(got[u.formatter], u.rows) << u.name;
        total += u.rows;
    }
    int gotTotal = 0;
    for (const auto& [formatter, n] : got) {
        gotTotal += n;
    }
    // The listed rows add up to 43. When each listed count matches, a larger sum can only come
    // from a formatter missing from the list.
    EXPECT_EQ(gotTotal, total) << "a record names a formatter outside the list";
}

TEST(FunctionalIdTables, TestCasesHaveTheirOwnNumbers) {
    std::map<std::int32_t, std::string> numbers;
    std::set<std::string> names;
    int withoutNumber = 0;
    int positive = 0;
    int negative = 0;
    for (const TestIDRecord* t : FunctionalIDs::Catalogue::TestCaseList()) {
        EXPECT_TRUE(names.insert(t->name).second) << t->name;
        EXPECT_EQ(t->extra, 0) << t->name;
        // Cases without a number all share this marker, so they must leave the loop before the
        // uniqueness check.
        if (t->testNumber == TestIDRecord::NO_TEST_NUMBER) {
            ++withoutNumber;
            continue;
        }
        // Emplace does not overwrite: for a repeated number it returns the existing entry, which
        // lets the message name the earlier holder.
        const auto [it, fresh] = numbers.emplace(t->testNumber, t->name);
        EXPECT_TRUE(fresh) << t->name << " shares " << t->testNumber << " with " << it->second;
        if (t->testNumber > 0) {
            ++positive;
        } else {
            // Zero lands here too and then fails the upper bound of -5, so it cannot pass as a
            // number.
            ++negative;
            EXPECT_GE(t->testNumber, -130) << t->name;
            EXPECT_LE(t->testNumber, -5) << t->name;
        }
    }
    EXPECT_EQ(TestIDRecord::NO_TEST_NUMBER, -16843010);
    // The three counts split the whole list: 28 without a number, 20 negative and 5 positive make
    // the 53 cases.
    EXPECT_EQ(withoutNumber, 28);
    EXPECT_EQ(negative, 20);
    EXPECT_EQ(positive, 5);
    std::set<std::int32_t> positives;
    for (const auto& [n, name] : numbers) {
        if (n > 0) {
            positives.insert(n);
        }
    }
    EXPECT_EQ(positives, (std::set<std::int32_t>{5, 287, 3096, 3098, 3099}));
}

}  // namespace
