// The algorithm library's test-case identifiers: the count, the records the
// reports read, the two self-test records, the numbers' properties and the
// spellings that are easy to "correct" by mistake.

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "AlgorithmIDsCatalogue.h"
#include "AlgorithmTestCaseIDs.h"

namespace {

namespace T = AlgorithmIDs::TestCases;
using AlgorithmIDs::Catalogue::TestCaseList;

// Returns every record with this name, in list order, because a name can belong to two records.
// The pointers are those of the list itself, so callers can compare them with the addresses of the
// records. An unknown name gives an empty vector.
std::vector<const TestIDRecord*> ByName(const std::string& name) {
    std::vector<const TestIDRecord*> found;
    for (const TestIDRecord* r : TestCaseList()) {
        if (r->name == name) {
            found.push_back(r);
        }
    }
    return found;
}

TEST(AlgorithmTestCases, SeventyFiveRecordsFortyNineHandsetAndTwentySixBaseStation) {
    // Stops the test on a wrong size, because the fixed position 49 is read further down.
    ASSERT_EQ(TestCaseList().size(), 75u);
    const auto list = TestCaseList();
    // Searching backwards from position 0 can only match at the start of the name, so this is a
    // prefix test.
    const auto gnb = std::count_if(list.begin(), list.end(),
                                   [](const TestIDRecord* r) { return r->name.rfind("GNB_", 0) == 0; });
    const auto nr5g = std::count_if(list.begin(), list.end(),
                                    [](const TestIDRecord* r) { return r->name.rfind("NR5G_", 0) == 0; });
    EXPECT_EQ(nr5g, 49);
    EXPECT_EQ(gnb, 26);
    // Declaration order: the handset tests first, from "NR5G_InitBSE", then the
    // base-station tests, from "GNB_InitBS" to "GNB_TempControl".
    EXPECT_EQ(list.front(), &T::NR5G_InitBSE);
    // The 49 handset records fill positions 0 to 48, so 49 is the first base-station record. A new
    // handset test moves this position as well as the counts.
    EXPECT_EQ(list[49], &T::GNB_InitBS);
    EXPECT_EQ(list.back(), &T::GNB_TempControl);
}

TEST(AlgorithmTestCases, TheFourTestsTheReportsOpen) {
    struct Read {
        const TestIDRecord* record;
        const char* displayName;
        std::int32_t number;
    };
    for (const Read& r :
         {Read{&T::NR5G_TxMod, "NR5G_TxMod", 10111}, Read{&T::NR5G_TxOBW, "NR5G_TxOBW", 10114},
          Read{&T::NR5G_TxACLR, "NR5G_TxACLR", 10112}, Read{&T::NR5G_TxSEM, "NR5G_TxSEM", 10115}}) {
        SCOPED_TRACE(r.displayName);
        EXPECT_EQ(r.record->displayName, r.displayName);
        // For these four records the name and the display name are the same text, so one expected
        // string serves both checks.
        EXPECT_EQ(r.record->name, r.displayName);
        EXPECT_EQ(r.record->testNumber, r.number);
    }
}

TEST(AlgorithmTestCases, SelfTestRecordsRepeatTheNamesWithTheirOwnDisplayNamesAndNumbers) {
    const auto max = ByName("NR5G_MaxPower");
    // Must stop on failure, since both elements are read next.
    ASSERT_EQ(max.size(), 2u);
    EXPECT_EQ(max[0], &T::NR5G_MaxPower);
    EXPECT_EQ(max[1], &T::NR5G_MaxPower_2);
    EXPECT_EQ(T::NR5G_MaxPower.displayName, "NR5G_MaxPower");
    EXPECT_EQ(T::NR5G_MaxPower.testNumber, 10121);
    EXPECT_EQ(T::NR5G_MaxPower_2.displayName, "NR5G_MaxPower (self-test)");
    // The self-test number cannot be worked out from the main one: 10122 goes with 110122, but
    // 10121 goes with 110123.
    EXPECT_EQ(T::NR5G_MaxPower_2.testNumber, 110123);

    const auto min = ByName("NR5G_MinPower");
    ASSERT_EQ(min.size(), 2u);
    EXPECT_EQ(T::NR5G_MinPower.testNumber, 10122);
    EXPECT_EQ(T::NR5G_MinPower_2.displayName, "NR5G_MinPower (self-test)");
    EXPECT_EQ(T::NR5G_MinPower_2.testNumber, 110122);
}

TEST(AlgorithmTestCases, PropertiesOfEveryRecord) {
    std::map<std::int32_t, int> numbers;
    std::set<std::string> names;
    for (const TestIDRecord* r : TestCaseList()) {
        SCOPED_TRACE(r->name);
        EXPECT_EQ(r->extra, 0);
        ++numbers[r->testNumber];
        names.insert(r->name);
        // Told apart by address, because the name is the same as that of the main record.
        const bool selfTest = r == &T::NR5G_MaxPower_2 || r == &T::NR5G_MinPower_2;
        if (!selfTest) {
            EXPECT_EQ(r->displayName, r->name);
        }
        // Both kinds lie outside the number ranges below. They were already counted above, so they
        // still take part in the uniqueness check.
        if (r->testNumber == TestIDRecord::NO_TEST_NUMBER || selfTest) {
            continue;
        }
        if (r->name.rfind("GNB_", 0) == 0) {
            EXPECT_GE(r->testNumber, 20105);
            EXPECT_LE(r->testNumber, 20151);
        } else {
            EXPECT_GE(r->testNumber, 10105);
            EXPECT_LE(r->testNumber, 10164);
        }
    }
    // A number finds at most one record; only the two self-test names repeat.
    for (const auto& [number, count] : numbers) {
        // The value for a missing number is counted too, so at most one record may go without a
        // number.
        EXPECT_EQ(count, 1) << number;
    }
    // 75 records less the two repeated names.
    EXPECT_EQ(names.size(), 73u);
}

TEST(AlgorithmTestCases, TheTestWithoutANumberAndTheOrderOfTheBaseStationNumbers) {
    // As a signed 32-bit value this is 4278124286 - 4294967296 = -16843010, the decimal form
    // checked next.
    EXPECT_EQ(T::NR5G_TxPerSymbolPower.testNumber, static_cast<std::int32_t>(0xFEFEFEFEu));
    EXPECT_EQ(T::NR5G_TxPerSymbolPower.testNumber, -16843010);
    EXPECT_EQ(T::GNB_TxOnOffPower.testNumber, 20124);
    EXPECT_EQ(T::GNB_Handover.testNumber, 20123);
    EXPECT_EQ(T::GNB_TxTPDR.testNumber, 20122);
    EXPECT_EQ(T::GNB_RxSensitivity.testNumber, 20127);
    EXPECT_EQ(T::GNB_RxStart.testNumber, 20128);
    const auto list = TestCaseList();
    // Position of a record in the list, found by address; a record that is not there gives the
    // size of the list.
    const auto at = [&](const TestIDRecord* r) {
        return std::find(list.begin(), list.end(), r) - list.begin();
    };
    // The numbers fall here, 20124, 20123, 20122, while the positions rise, so the list must not
    // be sorted by number.
    EXPECT_LT(at(&T::GNB_TxOnOffPower), at(&T::GNB_Handover));
    EXPECT_LT(at(&T::GNB_Handover), at(&T::GNB_TxTPDR));
    // The two must be direct neighbours, so a record added between them fails this check.
    EXPECT_EQ(at(&T::NR5G_TxPerSymbolPower) + 1, at(&T::NR5G_MeasureAll));
}

TEST(AlgorithmTestCases, SpellingsAsTheyStand) {
    // The base-station name has one B before "locking" and the handset name below has two. The
    // identifiers in the code differ in the same way as the texts.
    EXPECT_EQ(T::GNB_RxOOBlocking.name, "GNB_RxOOBlocking");
    EXPECT_EQ(T::GNB_RxOOBlocking.testNumber, 20132);
    EXPECT_EQ(T::NR5G_OOBBlocking.name, "NR5G_OOBBlocking");
    EXPECT_EQ(T::NR5G_OOBBlocking.testNumber, 10140);
    EXPECT_EQ(T::NR5G_Set4GAnchorCallUlPower.testNumber, 10148);
    EXPECT_EQ(T::NR5G_SelfTest.testNumber, 10164);
    EXPECT_EQ(T::GNB_TempControl.testNumber, 20151);
}

}  // namespace
