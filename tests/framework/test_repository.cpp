// The global repository's values: keys, scopes, shared values and their
// fallback, typed reads, categories, the equipment list and the message paths.

#include <gtest/gtest.h>

#include <string>

#include "ApplicationException.h"
#include "FrameworkConfig_IDs.h"
#include "HandsetLibrary_IDs.h"
#include "framework_test_util.h"

namespace {

using framework_test::ObservedRepository;

// Shared values are process-wide: every test takes keys of its own.
class FrameworkRepository : public ::testing::Test {
  protected:
    // GoogleTest builds a new fixture for each test, so local values start out empty here, while
    // values set through the shared setters outlive the test.
    CGlobalRepositoryV1_0& repo() { return observed.repository; }
    ObservedRepository observed;
};

// A key is compared after its blanks are removed and its letters put in one case. "
// tester\tname\r\n" therefore ends as the same key as "Tester Name", with tab, carriage return and
// line feed counting as blanks.
TEST_F(FrameworkRepository, KeysDifferingInCaseAndBlanksNameOneValue) {
    repo().SetString("Tester Name", "bench", 3);
    EXPECT_EQ(repo().GetString("TESTERNAME"), "bench");
    EXPECT_EQ(repo().GetString(" tester\tname\r\n"), "bench");
    EXPECT_TRUE(repo().Exists("testerName"));
    // A later set replaces the type along with the value. The text "bench" is gone, and the long 5
    // is read back as the text "5".
    repo().SetLong("tester name", 5, 3);
    EXPECT_EQ(repo().GetString("TesterName"), "5") << "one value, now a long";
    // A key made only of blanks is the empty key.
    repo().SetBool(" \t", true, 3);
    EXPECT_TRUE(repo().GetBool(""));
}

TEST_F(FrameworkRepository, ScopeZeroIsReadOnceThenTheIpcExceptionOrTheDefault) {
    // The last argument is the scope. With scope 0 the first read hands the value out and removes
    // it; Exists does not count as a read, so the check before it leaves the value in place.
    repo().SetLong("ReadOnceKey", 17, 0);
    EXPECT_TRUE(repo().Exists("ReadOnceKey"));
    EXPECT_EQ(repo().GetLong("ReadOnceKey"), 17);
    EXPECT_FALSE(repo().Exists("ReadOnceKey"));
    // Without a default, a key found neither locally nor among the shared values raises the
    // exception. Its text carries the normalised key, READONCEKEY, not the spelling the caller
    // used.
    try {
        repo().GetLong("ReadOnceKey");
        FAIL() << "no exception";
    } catch (const CApplicationException& e) {
        EXPECT_EQ(e.GetErrorName(), "GENERAL_CONFIG_NO_GET");
        EXPECT_EQ(e.GetText(), "IPC: READONCEKEY");
    }
    EXPECT_EQ(repo().GetLong("ReadOnceKey", -4), -4);

    // Scope 0 read with a default is consumed too; scope 3 survives any reads.
    repo().SetString("ReadOnceText", "x", 0);
    EXPECT_EQ(repo().GetString("ReadOnceText", "default"), "x");
    EXPECT_EQ(repo().GetString("ReadOnceText", "default"), "default");
    repo().SetDouble("KeptKey", 1.5, 3);
    for (int i = 0; i < 5; ++i)
        EXPECT_DOUBLE_EQ(repo().GetDouble("KeptKey"), 1.5);
    // A new scope replaces the old one.
    repo().SetDouble("KeptKey", 2.5, 0);
    // The default 0 is not used because the value is still there. The read returns 2.5 and, as the
    // new scope is 0, removes the key that five reads under scope 3 had left alone.
    EXPECT_DOUBLE_EQ(repo().GetDouble("KeptKey", 0), 2.5);
    EXPECT_FALSE(repo().Exists("KeptKey"));
}

TEST_F(FrameworkRepository, SharedValuesAreReadWhereNoLocalValueHidesThem) {
    // The lookup order is the local value, then the shared value, then the caller's default. This
    // key has no local value, so even the read with a default returns the shared text.
    repo().SetSharedString("SharedOnly", "from another library");
    EXPECT_TRUE(repo().Exists("sharedonly"));
    EXPECT_EQ(repo().GetString("SharedOnly"), "from another library");
    EXPECT_EQ(repo().GetString("SharedOnly", "default"), "from another library");

    repo().SetSharedString("Hidden", "shared");
    repo().SetString("Hidden", "local", 3);
    EXPECT_EQ(repo().GetString("Hidden"), "local");

    repo().SetSharedLong("SharedTwelve", 12);
    EXPECT_DOUBLE_EQ(repo().GetDouble("SharedTwelve"), 12.0);
    EXPECT_TRUE(repo().GetBool("SharedTwelve"));
    // Reading as text rounds to six decimals, so 0.1234567 becomes "0.123457". The same value read
    // as a long loses its fraction and gives 0.
    repo().SetSharedDouble("SharedSmall", 0.1234567);
    EXPECT_EQ(repo().GetString("SharedSmall"), "0.123457");
    EXPECT_EQ(repo().GetLong("SharedSmall"), 0);

    // Texts that are not numbers read as 0 and false, a word like true too.
    repo().SetSharedString("SharedWord", "true");
    EXPECT_EQ(repo().GetLong("SharedWord"), 0);
    EXPECT_DOUBLE_EQ(repo().GetDouble("SharedWord"), 0.0);
    EXPECT_FALSE(repo().GetBool("SharedWord"));

    // The item map is not touched by the shared setters: another repository
    // (as in another library) sees the value only through the IPC map.
    CGlobalRepositoryV1_0 other;
    // This repository has no local values of its own. For "Hidden" it therefore gets "shared",
    // although the first repository still answers "local" for the same key.
    EXPECT_EQ(other.GetString("SharedOnly"), "from another library");
    EXPECT_EQ(other.GetString("Hidden"), "shared");
}

// A value read with another type is converted through its text, never copied
// byte for byte.
TEST_F(FrameworkRepository, AValueReadWithAnotherTypeIsConverted) {
    repo().SetString("TypedText", "42", 3);
    repo().SetLong("TypedLong", 12, 3);
    repo().SetDouble("TypedDouble", 2.75, 3);
    repo().SetBool("TypedBool", true, 3);
    // The Store methods take the category first, where the Set methods take a scope last. The link
    // type is readable as a number too: the serial link comes back as 2.
    repo().StoreLinkTypeItem(6, "TypedLink", EQUIP_LINK_SERIAL);
    repo().StoreIntItem(6, "TypedInt", -20);
    EXPECT_EQ(repo().GetLong("TypedText"), 42);
    EXPECT_DOUBLE_EQ(repo().GetDouble("TypedText"), 42.0);
    EXPECT_TRUE(repo().GetBool("TypedText"));
    EXPECT_EQ(repo().GetString("TypedLong"), "12");
    EXPECT_DOUBLE_EQ(repo().GetDouble("TypedLong"), 12.0);
    // The fraction is cut off, not rounded: 2.75 gives 2 and not 3.
    EXPECT_EQ(repo().GetLong("TypedDouble"), 2);
    EXPECT_EQ(repo().GetString("TypedDouble"), "2.75");
    EXPECT_EQ(repo().GetLong("TypedBool"), 1);
    EXPECT_EQ(repo().GetLong("TypedLink"), 2);
    EXPECT_EQ(repo().GetString("TypedInt"), "-20");
    // The long string of a text holder read as a long is its number, not its bytes.
    repo().SetString("TypedLongText", std::string(200, '7'), 3);
    // Two hundred sevens do not fit a 32-bit long. The conversion stops at the largest value,
    // 2147483647, instead of wrapping round.
    EXPECT_EQ(repo().GetLong("TypedLongText"), 2147483647);
}

// Loads the general document under category 3 and then the station document under category 2. The
// order matters because both hold some of the same keys and the second load overwrites the first.
// A failed ASSERT here keeps the test body from running on a half-filled repository.
class FrameworkRepositoryCategories : public FrameworkRepository {
  protected:
    void SetUp() override {
        GenericConfigTypes::GenericConfiguration reader(&repo());
        ASSERT_TRUE(reader.AddConfigurationFromXmlString(3, std::string(HandsetLibraryIDs::DefaultGeneralConfiguration)));
        ASSERT_TRUE(
            reader.AddConfigurationFromXmlString(2, std::string(FrameworkConfigIDs::DefaultStationConfiguration)));
    }
};

TEST_F(FrameworkRepositoryCategories, TheLaterDocumentWinsAndCategoryTwoRemovesItsKeys) {
    EXPECT_EQ(repo().GetString("TesterName"), "TARNIK Tester");
    EXPECT_TRUE(repo().GetBool("suppressModalDlg"));
    // Removal goes by the keys listed under the category, not by who stored the value last or
    // first. TesterName is listed under 2, so it disappears completely and the value from category
    // 3 does not come back.
    repo().RemoveCategory(2);
    EXPECT_FALSE(repo().Exists("TesterName")) << "removed although category 3 stored it too";
    EXPECT_FALSE(repo().Exists("COMPort"));
    EXPECT_TRUE(repo().Exists("dllName")) << "only in the general document";
    repo().RemoveCategory(2);  // nothing left under 2: nothing happens
    EXPECT_TRUE(repo().Exists("dllName"));
}

// For removal, 5 stands for a group: the keys stored under 6, 7 and 8 go, while those under 2, 3
// and 11 stay.
TEST_F(FrameworkRepositoryCategories, CategoryFiveRemovesTheFileCategoriesOnly) {
    repo().StoreStringItem(7, "FromStationFile", "s");
    repo().StoreStringItem(6, "PSU1NAME", "supply");
    repo().StoreStringItem(8, "Unused", "u");
    repo().SetLong("SetAtRunTime", 1, 3);
    repo().SetLong("AlsoLoaded", 1, 3);
    // The key was first set at run time, but this store lists it under 7 as well, so removing the
    // group takes it away. SetAtRunTime has no such store and is kept.
    repo().StoreLongItem(7, "AlsoLoaded", 2);
    repo().StoreStringItem(11, "OtherCategory", "o");
    repo().RemoveCategory(5);
    for (const char* gone : {"FromStationFile", "PSU1NAME", "Unused", "AlsoLoaded"})
        EXPECT_FALSE(repo().Exists(gone)) << gone;
    for (const char* kept : {"TesterName", "dllName", "SetAtRunTime", "OtherCategory"})
        EXPECT_TRUE(repo().Exists(kept)) << kept;
    repo().RemoveCategory(11);
    EXPECT_FALSE(repo().Exists("OtherCategory")) << "any other category is stored like 2";
}

TEST_F(FrameworkRepository, CategoriesThatAreNeverStoredDropTheirValues) {
    // Category 5 can be removed but not stored under. The six typed setters are run on one key per
    // category, so a single setter that let its value through would make Exists true.
    for (const std::int32_t category : {0, 4, 5, 9, 10}) {
        const std::string key = "Dropped" + std::to_string(category);
        repo().StoreStringItem(category, key, "x");
        repo().StoreLongItem(category, key, 1);
        repo().StoreDoubleItem(category, key, 1);
        repo().StoreBoolItem(category, key, true);
        repo().StoreIntItem(category, key, 1);
        repo().StoreLinkTypeItem(category, key, EQUIP_LINK_GPIB);
        EXPECT_FALSE(repo().Exists(key)) << category;
    }
}

// Stands in for a piece of equipment that fills in a record. It changes three fields and leaves
// the others at the defaults it was handed.
struct Source : IEquipmentSource {
    void FillEquipmentRecord(EquipmentConfigTypes::EquipmentRecord& record) const override {
        // This has to come before the assignments below, as it checks the pad the repository
        // passed in.
        EXPECT_EQ(record.m_pad, -1) << "the record holds the defaults";
        record.m_identifier = "Scope 1";
        record.m_pad = 7;
        record.m_linkType = EQUIP_LINK_GPIB;
    }
};

TEST_F(FrameworkRepository, AddedEquipmentIsListedAndStoredUnderCategorySix) {
    repo().AddEquipment(Source());
    // The list starts with three records to show that GetEquipmentList replaces the contents
    // instead of appending: one record is left afterwards. The call returns a reference to the
    // caller's own list.
    EquipmentList list(3);
    EXPECT_EQ(&repo().GetEquipmentList(list), &list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].m_identifier, "Scope 1");
    // The fields are also stored as single values, under the identifier followed by the field
    // name. "Scope 1" with its pad thus becomes SCOPE1PAD, and the GPIB link type reads as 0.
    EXPECT_EQ(repo().GetLong("SCOPE1PAD"), 7);
    EXPECT_EQ(repo().GetLong("Scope 1 linktype"), 0);
    // Removing category 6 empties the equipment list together with the keys derived from it, so
    // the two stay in step.
    repo().RemoveCategory(6);
    EXPECT_TRUE(repo().GetEquipmentList(list).empty());
    EXPECT_FALSE(repo().Exists("SCOPE1PAD"));
}

TEST_F(FrameworkRepository, AnAddedConfigurationItemIsConvertedAndStoredUnderCategorySeven) {
    // The item's type decides how its text is converted. For a long the hexadecimal form is
    // accepted, so "0x10" is stored as 16.
    repo().AddConfigurationItem({GenericConfigTypes::ITEM_TYPE_LONG, "Added Long", "0x10"});
    repo().AddConfigurationItem({GenericConfigTypes::ITEM_TYPE_BOOL, "AddedBool", "1"});
    // An item with a type the repository does not know is dropped without an exception, and no
    // value appears under its name.
    repo().AddConfigurationItem({17, "UnknownType", "1"});
    EXPECT_EQ(repo().GetLong("ADDEDLONG"), 16);
    EXPECT_TRUE(repo().GetBool("AddedBool"));
    EXPECT_FALSE(repo().Exists("UnknownType"));
    repo().RemoveCategory(7);
    EXPECT_FALSE(repo().Exists("AddedLong"));
}

TEST_F(FrameworkRepository, HeldMessagesAreHandedOverInOrderAndConfigurationErrorsThrown) {
    // Not deferred: debug and error lines go straight out, a configuration
    // error is thrown at once.
    repo().ReportDebug("d1");
    repo().ReportError("e1");
    EXPECT_EQ(observed.Debug(), (std::vector<std::string>{"d1"}));
    EXPECT_EQ(observed.Errors(), (std::vector<std::string>{"e1"}));
    try {
        repo().ReportConfigurationError("GENERAL_GPIB_ERROR", "at once");
        FAIL() << "no exception";
    } catch (const CApplicationException& e) {
        EXPECT_EQ(e.GetErrorName(), "GENERAL_GPIB_ERROR");
        EXPECT_EQ(e.GetText(), "at once");
        // Starts at 0 so that the -1 below proves GetFile wrote to it. An exception raised without
        // a source position reports an empty file name and line -1.
        std::int32_t line = 0;
        EXPECT_EQ(e.GetFile(line), "");
        EXPECT_EQ(line, -1);
    }
    // Nothing held: nothing thrown.
    EXPECT_NO_THROW(repo().ThrowPendingConfigurationErrors());
}

}  // namespace
