// The configuration readers: ItemGroup/ConfigItem documents with their value
// conversions, and equipment files with their link types and stored keys.

#include <gtest/gtest.h>

#include <string>

#include "ApplicationException.h"
#include "FrameworkConfig_IDs.h"
#include "HandsetLibrary_IDs.h"
#include "framework_test_util.h"

namespace {

using framework_test::ObservedRepository;

// The DTD declares id as an attribute of type ID, and groups are found only through that
// declaration: with it missing or given as CDATA, a document still parses but none of its items
// are stored.
const std::string kDeclaration =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?><!DOCTYPE Config [<!ELEMENT ItemGroup (ConfigItem*)>"
    "<!ATTLIST ItemGroup id ID #REQUIRED>]>";

// A document with one group of items (name/value pairs given as attribute text).
std::string Document(const std::string& groupId, const std::string& items, const std::string& declaration = kDeclaration) {
    // The parts are pasted in without escaping, so a caller has to pass text that is already valid
    // XML. A test can hand over another declaration to change how id is typed.
    return declaration + "<Config><ItemGroup id=\"" + groupId + "\">" + items + "</ItemGroup></Config>";
}

std::string Item(const std::string& name, const std::string& value) {
    return "<ConfigItem name=\"" + name + "\" value=\"" + value + "\"/>";
}

class FrameworkGenericReader : public ::testing::Test {
  protected:
    CGlobalRepositoryV1_0& repo() { return observed.repository; }
    // Every call within one test adds to the same repository, so item names have to differ between
    // loads whose results are checked separately. The result says whether the text was parsed, not
    // whether an item was stored.
    bool Load(const std::string& xml, int category = 7) {
        return reader.AddConfigurationFromXmlString(category, xml);
    }

    // Must stay declared before the reader, which is given the address of the repository inside
    // it: members are built in declaration order and destroyed in reverse.
    ObservedRepository observed;
    GenericConfigTypes::GenericConfiguration reader{&observed.repository};
};

TEST_F(FrameworkGenericReader, LongItemsAreReadSignedOrAsTheirUnsignedPattern) {
    // Values above the signed range keep their 32-bit pattern: 4000000000 - 4294967296 =
    // -294967296, and 0xFFFFFFFF becomes -1. Below the range the result stops at the minimum, as
    // -4000000000 shows; wrapping would have given 294967296. Digits are read up to the first
    // foreign character, and text without a leading number gives 0. The minimum is written as a
    // subtraction because 2147483648 does not fit an int literal.
    const struct {
        const char* text;
        std::int32_t value;
    } cases[] = {
        {"10", 10},       {"0x10", 16}, {"0X7fff", 32767}, {"0xFFFFFFFF", -1}, {"4000000000", -294967296},
        {"-5", -5},       {"abc", 0},   {"12abc", 12},     {"", 0},            {"0x1FFFFFFFF", -1},
        {"-4000000000", -2147483647 - 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(GenericConfigTypes::ParseLongItem(c.text), c.value) << '"' << c.text << '"';
    }
    // The same conversion applies to items in a document: a word without a number is stored as 0
    // instead of being skipped.
    ASSERT_TRUE(Load(Document("LongItems", Item("Big", "0xFFFFFFFF") + Item("Word", "abc"))));
    EXPECT_EQ(repo().GetLong("Big"), -1);
    EXPECT_EQ(repo().GetLong("Word"), 0);
}

TEST_F(FrameworkGenericReader, DoubleAndBoolItemsAreReadAsNumbers) {
    // Only the dot is a decimal sign, so "1,5" ends at the comma and yields 1.0, while the
    // exponent in 2.5e3 is honoured. Text without a number gives 0.0 and no failure.
    ASSERT_TRUE(Load(Document("DoubleItems", Item("Exp", "2.5e3") + Item("Comma", "1,5") + Item("Text", "x"))));
    EXPECT_DOUBLE_EQ(repo().GetDouble("Exp"), 2500.0);
    EXPECT_DOUBLE_EQ(repo().GetDouble("Comma"), 1.0);
    EXPECT_DOUBLE_EQ(repo().GetDouble("Text"), 0.0);
    ASSERT_TRUE(Load(Document("BoolItems", Item("One", "1") + Item("Zero", "0") + Item("Word", "true") +
                                               Item("Two", "2"))));
    // Only the number 1 reads as true. The word "true" has no number, and 2 is not taken as true
    // merely because it is non-zero.
    EXPECT_TRUE(repo().GetBool("One"));
    EXPECT_FALSE(repo().GetBool("Zero"));
    EXPECT_FALSE(repo().GetBool("Word"));
    EXPECT_FALSE(repo().GetBool("Two"));
    ASSERT_TRUE(Load(Document("StringItems", Item("Path", "..\\Databases\\a b.xml"))));
    // Stored under "Path" and found as "PATH", since keys ignore case. The value keeps its
    // backslashes, dots and blank exactly as written.
    EXPECT_EQ(repo().GetString("PATH"), "..\\Databases\\a b.xml");
}

TEST_F(FrameworkGenericReader, TheBuiltInDocumentsYieldTheirItems) {
    // A repository of its own keeps the general document's values apart from those of the station
    // document, which goes into the fixture's repository below.
    ObservedRepository general;
    GenericConfigTypes::GenericConfiguration generalReader(&general.repository);
    ASSERT_TRUE(generalReader.AddConfigurationFromXmlString(
        3, std::string(HandsetLibraryIDs::DefaultGeneralConfiguration)));
    EXPECT_EQ(general.repository.GetString("TesterName"), "UNDEFINED");
    EXPECT_EQ(general.repository.GetString("ConfigDatabasePath"), "UNDEFINED");
    EXPECT_TRUE(general.repository.GetBool("Display Status Window"));
    // The station document's DOCTYPE names another root; it parses all the same.
    ASSERT_TRUE(Load(std::string(FrameworkConfigIDs::DefaultStationConfiguration), 2));
    EXPECT_EQ(repo().GetString("ConfigDatabasePath2"), "\\Vantor\\TARNIK\\Databases");
    EXPECT_EQ(repo().GetLong("Verbose"), 1);
    EXPECT_FALSE(repo().GetBool("forgetUutId"));
    EXPECT_TRUE(observed.Errors().empty());
}

TEST_F(FrameworkGenericReader, GroupsCountOnlyWhenTheirIdIsDeclaredAnId) {
    // Returns true although nothing is stored: a group whose id cannot be looked up counts as
    // absent, and an absent group is no error.
    EXPECT_TRUE(Load(Document("StringItems", Item("Undeclared", "x"), "<?xml version=\"1.0\"?>")));
    EXPECT_TRUE(Load(Document("StringItems", Item("NotAnId", "x"),
                              "<!DOCTYPE Config [<!ELEMENT ItemGroup (ConfigItem*)><!ATTLIST ItemGroup id CDATA "
                              "#REQUIRED>]>")));
    EXPECT_FALSE(repo().Exists("Undeclared"));
    EXPECT_FALSE(repo().Exists("NotAnId"));
    // Another id, an empty group and category 5 store nothing either.
    EXPECT_TRUE(Load(Document("OtherItems", Item("Other", "x"))));
    EXPECT_TRUE(Load(Document("DoubleItems", "")));
    // The group and item would be stored under the default category 7, so the category alone makes
    // the difference here.
    EXPECT_TRUE(Load(Document("StringItems", Item("Category5", "x")), 5));
    EXPECT_FALSE(repo().Exists("Other"));
    EXPECT_FALSE(repo().Exists("Category5"));
    EXPECT_TRUE(observed.Errors().empty());
    // Index 3 is the bool group; an index without a group gives an empty name instead of throwing.
    EXPECT_EQ(GenericConfigTypes::GenericConfiguration::ItemGroupName(3), "BoolItems");
    EXPECT_EQ(GenericConfigTypes::GenericConfiguration::ItemGroupName(4), "");
}

TEST_F(FrameworkGenericReader, AnItemWithoutNameOrValueIsSkippedWithAnError) {
    // Four elements with the two faulty ones in the middle, so the check on "Fourth" proves that
    // reading goes on after a skipped item.
    const std::string items = Item("First", "1") + "<ConfigItem value=\"2\"/>" + "<ConfigItem name=\"Third\"/>" +
                              Item("Fourth", "4");
    EXPECT_TRUE(Load(Document("LongItems", items)));
    EXPECT_EQ(repo().GetLong("First"), 1);
    EXPECT_EQ(repo().GetLong("Fourth"), 4);
    EXPECT_FALSE(repo().Exists("Third"));
    // The number in the message is the element's position in its group, counted from 1 and
    // including skipped elements: the one without a value is 3 although only one item before it
    // was stored.
    const std::string prefix = "GenericConfigTypes::GenericConfiguration::ReadItemGroup - ERROR: ConfigItem ";
    EXPECT_EQ(observed.Errors(),
              (std::vector<std::string>{prefix + "2 of LongItems has no name attribute; the item is skipped.",
                                        prefix + "3 of LongItems has no value attribute; the item is skipped."}));
}

TEST_F(FrameworkGenericReader, MalformedTextsAndFilesAreReportedNotThrown) {
    const std::string good = Document("StringItems", Item("Kept", "1"));
    // The closing tags take 12 + 9 = 21 characters, so cutting 20 leaves the text ending in a lone
    // "<".
    EXPECT_FALSE(Load(good.substr(0, good.size() - 20)));
    ASSERT_EQ(observed.Errors().size(), 1u);
    const std::string textError =
        "GenericConfigTypes::GenericConfiguration::AddConfigurationFromXmlString - ERROR: XML Parsing Error. ";
    // Only the start is compared, because the parser's own description follows it.
    EXPECT_EQ(observed.Errors()[0].rfind(textError, 0), 0u) << observed.Errors()[0];
    EXPECT_NE(observed.Errors()[0].find(" Text: "), std::string::npos);
    // The item was complete before the cut, yet it is not stored: a text that fails to parse
    // contributes nothing.
    EXPECT_FALSE(repo().Exists("Kept"));

    // The messages pile up in the observed repository, so they are cleared to let the count of 2
    // below cover the file cases alone.
    observed.ClearMessages();
    const kora_test::ScratchFolder folder;
    // Cutting 9 characters removes exactly the closing root tag, leaving the group itself
    // complete.
    folder.Write("truncated.xml", good.substr(0, good.size() - 9));
    // The reader takes Windows paths while the scratch folder yields native ones, hence the
    // conversion. The same converted path has to appear in the message.
    const std::string path = kora::win32::NativeToWindowsPath((folder / "truncated.xml").string());
    EXPECT_FALSE(reader.AddConfigurationFromXmlFile(7, path));
    EXPECT_FALSE(reader.AddConfigurationFromXmlFile(7, path + ".missing"));
    const std::string fileFunction = "GenericConfigTypes::GenericConfiguration::AddConfigurationFromXmlFile";
    ASSERT_EQ(observed.Errors().size(), 2u);
    EXPECT_EQ(observed.Errors()[0].rfind(fileFunction + " - ERROR: XML Parsing Error. File: " + path + ". ", 0), 0u)
        << observed.Errors()[0];
    // A missing file is worded as a warning but arrives among the errors, and the load returns
    // false just as for a malformed file.
    EXPECT_EQ(observed.Errors()[1], fileFunction + " - WARNING: File NOT Found [" + path + ".missing]");

    folder.Write("good.xml", good);
    // The earlier failures leave the reader usable: the same object now loads the intact document.
    EXPECT_TRUE(reader.AddConfigurationFromXmlFile(7, kora::win32::NativeToWindowsPath((folder / "good.xml").string())));
    EXPECT_TRUE(repo().Exists("Kept"));
}

// ---- Equipment files ------------------------------------------------------

class FrameworkEquipmentReader : public ::testing::Test {
  protected:
    CGlobalRepositoryV1_0& repo() { return observed.repository; }
    // Loads an equipment file holding the elements.
    bool Load(const std::string& elements) {
        // Each call overwrites the same file, but the repository keeps what earlier calls stored.
        // The caller's elements must be well formed, as they are placed inside the root unchecked.
        const std::string path = kora::win32::NativeToWindowsPath(
            folder.Write("EquipConfig.xml", "<?xml version=\"1.0\"?><Station>" + elements + "</Station>").string());
        return reader.AddConfigurationFromXmlFile(path);
    }
    // Returns the single record of the repository. An ASSERT cannot be used in a function with a
    // result, so a wrong count is only noted, and an empty list gives a default record because
    // front() on it would be undefined.
    EquipmentConfigTypes::EquipmentRecord Only() {
        EquipmentList list;
        repo().GetEquipmentList(list);
        EXPECT_EQ(list.size(), 1u);
        return list.empty() ? EquipmentConfigTypes::EquipmentRecord() : list.front();
    }

    ObservedRepository observed;
    kora_test::ScratchFolder folder;
    // Unlike the generic reader, this one takes no category on loading; what it stores is removed
    // with category 6.
    EquipmentConfigTypes::EquipmentConfiguration reader{&observed.repository};
};

// The ranking, lowest first, is pad, visa, ip, com, addr. "Last" means this ranking, not the order
// in the text: with visa written before pad the result is still VISA. Presence is enough, so an
// empty pad gives GPIB, whereas inst, comsettings and sad do not count at all.
TEST_F(FrameworkEquipmentReader, TheLastKindOfAddressPresentDecidesTheLinkType) {
    const struct {
        const char* attributes;
        EquipCommTL_Type link;
    } cases[] = {
        {"", EQUIP_LINK_NONE},
        {"pad=\"20\"", EQUIP_LINK_GPIB},
        {"pad=\"\"", EQUIP_LINK_GPIB},
        {"visa=\"TCPIP::h::INSTR\" pad=\"20\"", EQUIP_LINK_VISA},
        {"ip=\"10.0.0.1\" visa=\"v\" pad=\"20\"", EQUIP_LINK_TCPIP},
        {"com=\"3\" ip=\"10.0.0.1\" visa=\"v\"", EQUIP_LINK_SERIAL},
        {"addr=\"7\" com=\"3\" ip=\"h\" visa=\"v\" pad=\"1\"", EQUIP_LINK_ADDR},
        {"inst=\"5025\" comsettings=\"9600\" sad=\"2\"", EQUIP_LINK_NONE},
    };
    for (const auto& c : cases) {
        // Records accumulate in a repository, so each row needs a new one for the list to hold
        // exactly one entry and for the keys of "E" to come from that row.
        ObservedRepository fresh;
        EquipmentConfigTypes::EquipmentConfiguration freshReader(&fresh.repository);
        const std::string path = kora::win32::NativeToWindowsPath(
            folder.Write("one.xml", std::string("<Station><Equipment identifier=\"E\" ") + c.attributes + "/></Station>")
                .string());
        ASSERT_TRUE(freshReader.AddConfigurationFromXmlFile(path)) << c.attributes;
        EquipmentList list;
        fresh.repository.GetEquipmentList(list);
        ASSERT_EQ(list.size(), 1u);
        EXPECT_EQ(list[0].m_linkType, c.link) << c.attributes;
        // The link type is kept twice, in the record and under the identifier followed by
        // LINKTYPE; both have to agree.
        EXPECT_EQ(fresh.repository.GetLong("ELINKTYPE"), c.link) << c.attributes;
    }
}

TEST_F(FrameworkEquipmentReader, AGpibElementStoresItsKeysButNoUnsetSecondaryOrBoard) {
    ASSERT_TRUE(Load("<Equipment identifier=\"PSU1\" name=\"Supply\" type=\"PSU\" pad=\"20\"/>"));
    const EquipmentConfigTypes::EquipmentRecord record = Only();
    EXPECT_EQ(record.m_pad, 20);
    // -1 marks a number that was not given. For the secondary address and the board it also means
    // that no key is stored, as the Exists checks below show.
    EXPECT_EQ(record.m_sad, -1);
    EXPECT_EQ(record.m_boardId, -1);
    EXPECT_EQ(repo().GetLong("PSU1PAD"), 20);
    // 0 is the stored number of the GPIB link type, so here it is a real result and not an unset
    // value.
    EXPECT_EQ(repo().GetLong("PSU1LINKTYPE"), 0);
    EXPECT_EQ(repo().GetString("PSU1NAME"), "Supply");
    EXPECT_EQ(repo().GetString("PSU1TYPE"), "PSU");
    EXPECT_FALSE(repo().Exists("PSU1SAD"));
    EXPECT_FALSE(repo().Exists("PSU1BOARD_ID"));
    EXPECT_FALSE(repo().Exists("PSU1IDENTIFIER")) << "the identifier is no value of its own";
    // Every other field is stored with its default.
    EXPECT_EQ(repo().GetLong("PSU1COMPORT"), -1);
    EXPECT_EQ(repo().GetLong("PSU1FILTERINDEX"), 0);
    EXPECT_FALSE(repo().GetBool("PSU1FADED"));
    EXPECT_EQ(repo().GetString("PSU1USRDLL"), "");
}

TEST_F(FrameworkEquipmentReader, AttributesReadAsTheirFieldsSay) {
    // The element sits one level deeper than the root's children. Blanks before a number and
    // letters after it are ignored, so " 3x" gives 3, while "z" and an empty text leave the
    // default.
    ASSERT_TRUE(Load("<Group><Equipment identifier=\"a b\" pad=\"\" sad=\" 3x\" board_id=\"z\" faded=\"True\" "
                     "filterIndex=\"\" cmdDelay=\"15\" com=\"4\" comsettings=\"9600,n,8,1\" inst=\"5025\" "
                     "ip=\"\" language=\"SCPI\" usrdll=\"C:\\t\\u.dll\"/></Group>"));
    const EquipmentConfigTypes::EquipmentRecord record = Only();
    EXPECT_EQ(record.m_identifier, "a b");
    EXPECT_EQ(record.m_pad, -1) << "an empty pad keeps its default";
    EXPECT_EQ(record.m_sad, 3);
    EXPECT_EQ(record.m_boardId, -1) << "no number: default";
    EXPECT_FALSE(record.m_faded) << "only \"true\" is true";
    EXPECT_EQ(record.m_cmdDelay, 15);
    EXPECT_EQ(record.m_comPort, 4);
    // An empty ip counts as present too, but com ranks above it, so the link is serial.
    EXPECT_EQ(record.m_linkType, EQUIP_LINK_SERIAL);
    EXPECT_EQ(record.m_ip, "");
    EXPECT_EQ(record.m_inst, 5025);
    EXPECT_EQ(record.m_language, "SCPI");
    EXPECT_EQ(record.m_usrDll, "C:\\t\\u.dll");
    // Keys of an identifier with blanks and lower case: "a b" + "pad" is ABPAD.
    EXPECT_EQ(repo().GetLong("ABPAD"), -1);
    EXPECT_EQ(repo().GetLong("ABCOMPORT"), 4);
    EXPECT_EQ(repo().GetString("ABCOMSETTINGS"), "9600,n,8,1");
    EXPECT_EQ(repo().GetLong("ABSAD"), 3);
}

TEST_F(FrameworkEquipmentReader, EveryElementAtAnyDepthIsOneRecordAndCategorySixRemovesThem) {
    // T1 appears twice at different depths. The list keeps both records and the one between them
    // in document order, while their shared keys are written again by the later one.
    ASSERT_TRUE(Load("<Equipment identifier=\"T1\" pad=\"1\"/><Rack><Equipment identifier=\"T2\" visa=\"v\"/>"
                     "<Equipment identifier=\"T1\" pad=\"9\"/></Rack>"));
    EquipmentList list;
    repo().GetEquipmentList(list);
    ASSERT_EQ(list.size(), 3u);
    EXPECT_EQ(list[1].m_identifier, "T2");
    EXPECT_EQ(repo().GetLong("T1PAD"), 9) << "the later record of an identifier wins";
    repo().RemoveCategory(6);
    // The list still holds the three records from above, so this passes only because the call
    // empties it before filling it.
    EXPECT_TRUE(repo().GetEquipmentList(list).empty());
    EXPECT_FALSE(repo().Exists("T2VISA"));
}

TEST_F(FrameworkEquipmentReader, FilesWithoutEquipmentMissingOrMalformed) {
    // A well-formed file without equipment is a success with nothing stored, in contrast to the
    // two failures below.
    EXPECT_TRUE(Load("<Other/>"));
    EquipmentList list;
    EXPECT_TRUE(repo().GetEquipmentList(list).empty());
    EXPECT_TRUE(observed.Errors().empty());

    const std::string function = "EquipmentConfigTypes::EquipmentConfiguration::AddConfigurationFromXmlFile";
    // Written directly instead of through Load, which would add the closing root tag and change
    // where the text breaks off.
    const std::string broken =
        kora::win32::NativeToWindowsPath(folder.Write("broken.xml", "<Station><Equipment pad=\"1\"").string());
    EXPECT_FALSE(reader.AddConfigurationFromXmlFile(broken));
    EXPECT_FALSE(reader.AddConfigurationFromXmlFile("C:\\nowhere\\EquipConfig.xml"));
    ASSERT_EQ(observed.Errors().size(), 2u);
    EXPECT_EQ(observed.Errors()[0].rfind(function + " - ERROR: XML Parsing Error. File: " + broken + ". ", 0), 0u)
        << observed.Errors()[0];
    EXPECT_EQ(observed.Errors()[1], function + " - WARNING: File NOT Found [C:\\nowhere\\EquipConfig.xml]");
    EXPECT_TRUE(repo().GetEquipmentList(list).empty());
}

}  // namespace
