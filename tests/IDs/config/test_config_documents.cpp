// The two built-in configuration documents: exact text, and what the
// framework's generic reader gets out of them.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include "FrameworkConfig_IDs.h"
#include "HandsetLibrary_IDs.h"
#include "config_xml.h"
#include "kora_test/sha256.h"

namespace {

using FrameworkConfigIDs::DefaultStationConfiguration;
using HandsetLibraryIDs::DefaultGeneralConfiguration;
namespace G = FrameworkConfigIDs::GenericConfig;

// Keeps document order and duplicates, so comparing the result with a list checks order and count
// as well as spelling.
std::vector<std::string> Names(const std::vector<ConfigItemText>& items) {
    std::vector<std::string> names;
    for (const ConfigItemText& item : items)
        names.push_back(item.name);
    return names;
}

// Returns the first item of that name, or null. The pointer refers into the caller's vector, so
// the parsed document must outlive it.
const ConfigItemText* Find(const std::vector<ConfigItemText>& items, std::string_view name) {
    auto it =
        std::find_if(items.begin(), items.end(), [&](const ConfigItemText& i) { return i.name == name; });
    return it == items.end() ? nullptr : &*it;
}

// Returns a value, so it cannot use gtest's fatal ASSERT macros, which need a void function. A
// failed parse is recorded and yields an empty document instead; the tests therefore assert on the
// groups before they rely on them.
ParsedConfigDocument MustParse(std::string_view text) {
    std::string error;
    std::optional<ParsedConfigDocument> parsed = ParseConfigDocument(text, &error);
    if (!parsed) {
        ADD_FAILURE() << "does not parse: " << error;
        return {};
    }
    return *parsed;
}

// Each document whole, by the SHA-256 of its text character for character
// (a typo of the same length changes it), and its length.
TEST(ConfigDocuments, ExactTextsAndLineBreaks) {
    EXPECT_EQ(kora_test::Sha256Hex(DefaultGeneralConfiguration),
              "2d5bfb3f5b0526ab12210cc4ab64319e562cbce421d0f927c248d2d05dc558e7")
        << DefaultGeneralConfiguration;
    // The hash alone would catch a change in length, but this tells at once whether characters
    // were added or lost.
    EXPECT_EQ(DefaultGeneralConfiguration.size(), 1110u);
    EXPECT_EQ(kora_test::Sha256Hex(DefaultStationConfiguration),
              "10dc8e8bce43a4a974cf2e7c84fefd3534cabd78ac565e2343b741712ae17fd7")
        << DefaultStationConfiguration;
    EXPECT_EQ(DefaultStationConfiguration.size(), 1253u);
    for (std::string_view doc : {DefaultGeneralConfiguration, DefaultStationConfiguration}) {
        // Each document is a single line: blanks are its only white space, which is why the probes
        // in the next test count them.
        EXPECT_EQ(doc.find_first_of("\r\n\t"), std::string_view::npos);
        EXPECT_EQ(doc.find('\0'), std::string_view::npos);
        // The literal is two backslash characters after C++ escaping, so this finds a path that
        // was escaped once too often.
        EXPECT_EQ(doc.find("\\\\"), std::string_view::npos) << "paths use single backslashes";
    }
    EXPECT_EQ(std::count(DefaultGeneralConfiguration.begin(), DefaultGeneralConfiguration.end(), '\\'), 6);
    // The two numbered database folders account for all four: one in "..\Databases" and three in
    // "\Vantor\TARNIK\Databases". The file names in this document therefore carry no folder.
    EXPECT_EQ(std::count(DefaultStationConfiguration.begin(), DefaultStationConfiguration.end(), '\\'), 4);
}

// Pieces of exact text where the blanks, or their absence, are easy to lose.
TEST(ConfigDocuments, BlanksAndQuirksAreExact) {
    // `where` is only the message for a failing probe; the search itself uses `document` and
    // `text`.
    struct Probe {
        std::string_view document;
        const char* where;
        std::string_view text;
    };
    // Raw string literals keep quotes and backslashes as they stand in the document, so a probe
    // can be compared with it by eye. Several of them run across the border between two elements,
    // because that is where blanks differ between the documents.
    const Probe probes[] = {
        {DefaultGeneralConfiguration, "declaration joins the DOCTYPE",
         R"(<?xml version="1.0" encoding="UTF-8" standalone="yes"?><!DOCTYPE GeneralConfiguration [   <!ELEMENT)"},
        {DefaultGeneralConfiguration, "three blanks before id, root follows ]>",
         R"(<!ATTLIST ItemGroup   id ID #REQUIRED>]><GeneralConfiguration>   <ItemGroup id="StringItems">      <C)"},
        {DefaultGeneralConfiguration, "two blanks before the third group",
         R"(   </ItemGroup>  <ItemGroup id="DoubleItems">   </ItemGroup></GeneralConfiguration>)"},
        {DefaultGeneralConfiguration, "single backslashes",
         R"(<ConfigItem name="StationConfigPath" value="..\Databases\StationConfig.xml"/>)"},
        {DefaultGeneralConfiguration, "a name with blanks",
         R"(<ConfigItem name="Display Status Window" value="1"/>)"},
        {DefaultStationConfiguration, "one blank after the declaration, DOCTYPE of the other root",
         R"(standalone="yes"?> <!DOCTYPE GeneralConfiguration [    <!ELEMENT ItemGroup (ConfigItem*)>    <!ATTLIST)"},
        {DefaultStationConfiguration, "four blanks before id, root follows ]>",
         R"(<!ATTLIST ItemGroup    id ID #REQUIRED>]><StationConfiguration>   <ItemGroup id="StringItems">)"},
        {DefaultStationConfiguration, "root-relative database folder",
         R"(<ConfigItem name="ConfigDatabasePath2" value="\Vantor\TARNIK\Databases"/>)"},
        {DefaultStationConfiguration, "empty double group, three blanks everywhere",
         R"(   </ItemGroup>   <ItemGroup id="DoubleItems">   </ItemGroup>   <ItemGroup id="LongItems">      <C)"},
        {DefaultStationConfiguration, "root end tag follows directly",
         R"(<ConfigItem name="forgetUutId" value="0"/>   </ItemGroup></StationConfiguration>)"},
    };
    for (const Probe& probe : probes) {
        // Checks presence, not position or number of occurrences. A failure does not end the loop,
        // so one run reports every probe that is off.
        EXPECT_NE(probe.document.find(probe.text), std::string_view::npos) << probe.where;
    }
    // The probes can match anywhere, so the two ends are pinned separately: nothing may stand
    // before the declaration or after the root's end tag.
    EXPECT_TRUE(DefaultGeneralConfiguration.starts_with("<?xml "));
    EXPECT_TRUE(DefaultGeneralConfiguration.ends_with("</GeneralConfiguration>"));
    EXPECT_TRUE(DefaultStationConfiguration.ends_with("</StationConfiguration>"));
    // Only the station document has a blank between declaration and DOCTYPE.
    EXPECT_EQ(DefaultGeneralConfiguration.find("?> "), std::string_view::npos);
}

// Goes through the parser rather than the text, so it shows what a reader receives: the groups
// that exist, their items in order, and the values.
TEST(ConfigDocuments, GeneralConfigurationYieldsTenStringAndTwoBoolItems) {
    const ParsedConfigDocument doc = MustParse(DefaultGeneralConfiguration);
    EXPECT_EQ(doc.doctypeName, "GeneralConfiguration");
    EXPECT_EQ(doc.rootName, "GeneralConfiguration");

    ASSERT_TRUE(doc.groups.contains(G::StringItems));
    const std::vector<ConfigItemText>& strings = doc.groups.at(G::StringItems);
    // Comparing the whole list makes an added, missing or reordered item fail, which looking up
    // single names would not.
    EXPECT_EQ(Names(strings), (std::vector<std::string>{
                                  "dllName", "StationConfigPath", "CalibrationManagerDBPath",
                                  "EquipConfigPath", "CommonTestEnvironmentManagerVersion", "TesterName",
                                  "DomainName", "TesterType", "ConfigDatabasePath", "SubSysID"}));
    EXPECT_EQ(*Find(strings, "TesterName"), (ConfigItemText{"TesterName", "UNDEFINED"}));
    EXPECT_EQ(*Find(strings, "DomainName"), (ConfigItemText{"DomainName", "UNDEFINED"}));
    EXPECT_EQ(Find(strings, "dllName")->value, "KORA_Core_DLL.dll");
    EXPECT_EQ(Find(strings, "CalibrationManagerDBPath")->value, "..\\Databases\\CalDB_NET.xml");

    ASSERT_TRUE(doc.groups.contains(G::BoolItems));
    // ConfigItemText compares name and value together, so this one check covers both, along with
    // the order. The flags stay text: "1", not a bool.
    EXPECT_EQ(doc.groups.at(G::BoolItems),
              (std::vector<ConfigItemText>{{"suppressModalDlg", "1"}, {"Display Status Window", "1"}}));
    ASSERT_TRUE(doc.groups.contains(G::DoubleItems));
    // An empty group and an absent one are different results: DoubleItems stands in the document
    // without items and has an entry, while LongItems does not occur and has none.
    EXPECT_TRUE(doc.groups.at(G::DoubleItems).empty());
    EXPECT_FALSE(doc.groups.contains(G::LongItems));
}

TEST(ConfigDocuments, StationConfigurationYieldsFifteenItems) {
    const ParsedConfigDocument doc = MustParse(DefaultStationConfiguration);
    // Accepted with validation off although the DOCTYPE names another root.
    EXPECT_EQ(doc.doctypeName, "GeneralConfiguration");
    // The root name comes from the element itself, so it differs here from the doctype name above.
    EXPECT_EQ(doc.rootName, "StationConfiguration");

    // Fatal on purpose: after a failed parse the map is empty, and the at() calls below would
    // throw.
    ASSERT_EQ(doc.groups.size(), 4u);
    EXPECT_EQ(doc.groups.at(G::StringItems).size(), 10u);
    EXPECT_TRUE(doc.groups.at(G::DoubleItems).empty());
    EXPECT_EQ(doc.groups.at(G::LongItems), (std::vector<ConfigItemText>{{"Verbose", "1"}}));
    // The expected order is that of the document, not alphabetical; sorting the items in the
    // reader would break this.
    EXPECT_EQ(doc.groups.at(G::BoolItems),
              (std::vector<ConfigItemText>{
                  {"use2026SharedPort", "0"}, {"suppressModalDlg", "1"}, {"forgetUutId", "0"}}));
    const std::vector<ConfigItemText>& strings = doc.groups.at(G::StringItems);
    EXPECT_EQ(Find(strings, "TesterName")->value, "TARNIK Tester");
    EXPECT_EQ(Find(strings, "DomainName")->value, "Unknown");
    EXPECT_EQ(Find(strings, "COMPort")->value, "COM1");
}

// The keys the framework's repository reads are the names the documents give.
TEST(ConfigDocuments, ItemsTheRepositoryReadsCarryItsKeys) {
    namespace F = FrameworkConfigIDs;
    const ParsedConfigDocument general = MustParse(DefaultGeneralConfiguration);
    const ParsedConfigDocument station = MustParse(DefaultStationConfiguration);
    ASSERT_TRUE(general.groups.contains(G::StringItems));
    ASSERT_TRUE(station.groups.contains(G::StringItems));
    const auto& generalStrings = general.groups.at(G::StringItems);
    const auto& stationStrings = station.groups.at(G::StringItems);

    for (const char* key : {F::dllName, F::StationConfigPath, F::CalibrationManagerDBPath, F::EquipConfigPath,
                            F::ConfigDatabasePath}) {
        // Not fatal, so one run names every missing key. The keys come from the framework's
        // constants, so renaming one without changing the document shows up here.
        EXPECT_NE(Find(generalStrings, key), nullptr) << key;
    }
    EXPECT_NE(Find(general.groups.at(G::BoolItems), F::suppressModalDlg), nullptr);
    EXPECT_NE(Find(station.groups.at(G::BoolItems), F::suppressModalDlg), nullptr);

    // Numbered database folders: the stem followed at once by the number.
    const ConfigItemText* first = Find(stationStrings, std::string(F::ConfigDatabasePath) + "1");
    const ConfigItemText* second = Find(stationStrings, std::string(F::ConfigDatabasePath) + "2");
    // Fatal, since both pointers are dereferenced below.
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(first->value, "..\\Databases");
    EXPECT_EQ(second->value, "\\Vantor\\TARNIK\\Databases");

    // Each kind of file is split over the two documents: its file name is an item of the station
    // document, under fileKey, and its path an item of the general one, under pathKey. A new kind
    // in the table needs both entries to pass.
    for (const F::ConfigFileKind& kind : F::CONFIG_FILE_KINDS) {
        const ConfigItemText* file = Find(stationStrings, kind.fileKey);
        ASSERT_NE(file, nullptr) << kind.description;
        // The built-in document and the default in the table must name the same file, so changing
        // one means changing the other.
        EXPECT_EQ(file->value, kind.defaultFileName) << kind.description;
        EXPECT_NE(Find(generalStrings, kind.pathKey), nullptr) << kind.description;
    }
}

}  // namespace
