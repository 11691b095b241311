/*
 * Checks what the record constructors store when a caller gives only some fields, and when all are
 * given. The parameter record is built from short, middle and full argument lists, then
 * default-built in an array and assigned later; the test record is built with and without a
 * display name. One stub formatter fills the function pointer, so the stored pointer can be
 * compared and also called.
 */
#include <gtest/gtest.h>

#include "IDRecords.h"

namespace {

// Ignores the value, so a result of "fixed" shows that the stored pointer was called and nothing
// more. The text must not be null here.
void WriteFixed(const std::int32_t*, std::string* text) {
    *text = "fixed";
}

TEST(IdsRecords, ParameterRecordTakesTheDefaultsOfEveryFieldNotGiven) {
    const ParameterIDRecord keyOnly("TesterName");
    EXPECT_EQ(keyOnly.key, "TesterName");
    EXPECT_EQ(keyOnly.displayName, "TesterName");
    EXPECT_EQ(keyOnly.unit, "");
    EXPECT_EQ(keyOnly.level, 0);
    EXPECT_EQ(keyOnly.flag, 1);
    EXPECT_EQ(keyOnly.formatter, nullptr);
    EXPECT_EQ(keyOnly.radix, 10);

    const ParameterIDRecord withLevel("ConfigFile", 1000);
    EXPECT_EQ(withLevel.displayName, "ConfigFile");
    EXPECT_EQ(withLevel.level, 1000);
    EXPECT_EQ(withLevel.flag, 1);
    EXPECT_EQ(withLevel.radix, 10);

    const ParameterIDRecord result("UL_Freq", "Uplink Frequency", "MHz", &WriteFixed);
    EXPECT_EQ(result.displayName, "Uplink Frequency");
    EXPECT_EQ(result.unit, "MHz");
    EXPECT_EQ(result.formatter, &WriteFixed);
    EXPECT_EQ(result.level, 0);
    EXPECT_EQ(result.flag, 1);
    EXPECT_EQ(result.radix, 10);

    // Each number differs from its default (20 for 0, 586 for 1, 16 for 10), so a swapped or
    // dropped argument shows up.
    const ParameterIDRecord full("RegAddr", "Register Address", " ", 20, 586, &WriteFixed, 16);
    EXPECT_EQ(full.unit, " ");
    EXPECT_EQ(full.level, 20);
    EXPECT_EQ(full.flag, 586);
    EXPECT_EQ(full.formatter, &WriteFixed);
    EXPECT_EQ(full.radix, 16);
}

TEST(IdsRecords, DefaultRecordsFillAnArrayThatIsCompletedAfterwards) {
    ParameterIDRecord records[3];
    for (const ParameterIDRecord& record : records) {
        EXPECT_TRUE(record.key.empty());
        EXPECT_TRUE(record.displayName.empty());
        EXPECT_TRUE(record.unit.empty());
        EXPECT_EQ(record.level, 0);
        EXPECT_EQ(record.flag, 1);
        EXPECT_EQ(record.formatter, nullptr);
        EXPECT_EQ(record.radix, 10);
    }
    records[1] = ParameterIDRecord("SCC1_Ch_BW", "SCC1_Ch_BW", "", &WriteFixed);
    std::string text = "old";
    const std::int32_t value = 0;
    records[1].formatter(&value, &text);
    EXPECT_EQ(text, "fixed");
}

TEST(IdsRecords, TestRecordWithoutANumberOfItsOwn) {
    // With no display name given, the record repeats the name there.
    const TestIDRecord unnumbered("VerifySWVersion", TestIDRecord::NO_TEST_NUMBER);
    EXPECT_EQ(unnumbered.testNumber, -16843010);
    EXPECT_EQ(unnumbered.displayName, "VerifySWVersion");
    EXPECT_EQ(unnumbered.extra, 0);

    const TestIDRecord named("NR5G_TxSelfTest", "NR5G Tx Self Test", -7);
    EXPECT_EQ(named.name, "NR5G_TxSelfTest");
    EXPECT_EQ(named.displayName, "NR5G Tx Self Test");
    EXPECT_EQ(named.testNumber, -7);
    EXPECT_EQ(named.extra, 0);
}

}  // namespace
