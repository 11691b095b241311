// The repository's start-up: the built-in documents with their messages in
// order, a machine without MSXML, station and equipment files found through
// the path keys, and the path rules (module folder, numbered folders, DUT
// folders).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApplicationException.h"
#include "TestClass.h"
#include "framework_test_util.h"
#include "kora/win32.h"

namespace {

using framework_test::ObservedRepository;
using Strings = std::vector<std::string>;

// The tests compare these messages character for character, blanks included. A change to the
// wording in the repository has to be made here as well.
const std::string kStationWarning =
    "   -> FAILED/WARNING: Station configuration loading from statonconfig.xml.  Please call Test Server API to set "
    "up station configuration items";
const std::string kEquipmentWarning =
    "   -> -> FAILED/WARNING: Equipment configuration loading from equipconfig.xml.  Please call Test Server API to "
    "set up test equipment items.";
// These two are the prefixes of the error lines. A test appends the text and the path it expects.
const std::string kGenericFile = "GenericConfigTypes::GenericConfiguration::AddConfigurationFromXmlFile";
const std::string kEquipmentFile = "EquipmentConfigTypes::EquipmentConfiguration::AddConfigurationFromXmlFile";
// The key below HKEY_CLASSES_ROOT whose default value names the DLL serving MSXML 6. Changing that
// value makes the machine look as if another version were installed.
const std::string kMsxml6Key = "CLSID\\{88D96A05-F192-11D4-A65F-0040963251E5}\\InProcServer32";

// Builds a station file with an inline DTD, so it loads only through a parser set to accept one.
// The items are inserted as they are and must already be well-formed elements.
std::string StationFile(const std::string& items) {
    return "<?xml version=\"1.0\"?><!DOCTYPE StationConfiguration [<!ELEMENT ItemGroup (ConfigItem*)>"
           "<!ATTLIST ItemGroup id ID #REQUIRED>]><StationConfiguration><ItemGroup id=\"StringItems\">" +
           items + "</ItemGroup></StationConfiguration>";
}

// Name and value are not escaped, so they must not contain quotes, ampersands or "<". The
// backslashes of Windows paths need no escaping in XML.
std::string Item(const std::string& name, const std::string& value) {
    return "<ConfigItem name=\"" + name + "\" value=\"" + value + "\"/>";
}

// A repository of the test loaded as the library's first call loads its own:
// the default configuration, then the held messages handed over.
class FrameworkStartup : public ::testing::Test {
  protected:
    // GoogleTest calls this after a failed assertion too. What it resets outlives the fixture: a
    // leftover index or DUT_INDEX entry would change the folders that a later test searches.
    void TearDown() override {
        // The multi-DUT index is shared by the whole test program.
        observed.repository.SetSharedLong("Multi_DUT_Index", 0);
        GlobalParameterTable().clear();
    }
    CGlobalRepositoryV1_0& repo() { return observed.repository; }
    // Messages are held back while the configuration loads and handed over afterwards. The
    // throwing call comes last, so the debug and error lines have already reached the observer
    // when a held configuration error ends the function.
    void FirstLoad() {
        repo().LoadDefaultConfiguration("");
        EXPECT_FALSE(repo().IsDeferred());
        repo().FlushPendingDebug();
        repo().FlushPendingErrors();
        repo().ThrowPendingConfigurationErrors();
    }
    // A folder of the test's own under KORA_ROOT, as a Windows path.
    std::string WindowsFolder() const { return kora::win32::NativeToWindowsPath(folder.Root().string()); }

    ObservedRepository observed;
    kora_test::ScratchFolder folder;
};

TEST_F(FrameworkStartup, WithOnlyTheBuiltInDocumentsTheFilesAreSoughtBelowTheModuleFolder) {
    FirstLoad();
    // The built-in documents give the database folder as UNDEFINED. That counts as a relative path
    // and is therefore joined to the module folder.
    const std::string station = repo().GetModuleFolder() + "\\UNDEFINED\\StationConfig.xml";
    const std::string equipment = repo().GetModuleFolder() + "\\UNDEFINED\\EquipConfig.xml";
    // The order shows the course of the load: the two built-in documents, then the station file,
    // then the equipment file. A missing station file is reported and the load goes on, and
    // FirstLoad does not throw.
    EXPECT_EQ(observed.Debug(), (Strings{
                                    "Loading default software configuration...",
                                    "Loading default station configuration...",
                                    "Loading local station configuration...",
                                    "Failed to load Station Config File: " + station,
                                    kStationWarning,
                                    "Loading equipment configuration...",
                                    "Failed to load Equip Config File: " + equipment,
                                    kEquipmentWarning,
                                }));
    EXPECT_EQ(observed.Errors(), (Strings{
                                     kGenericFile + " - WARNING: File NOT Found [" + station + "]",
                                     kEquipmentFile + " - WARNING: File NOT Found [" + equipment + "]",
                                 }));
    // The values of the built-in documents remain in force when neither file is found.
    EXPECT_EQ(repo().GetString("TesterName"), "TARNIK Tester");
    EXPECT_TRUE(repo().GetBool("suppressModalDlg"));
    EXPECT_EQ(repo().GetString("SubSysID"), "DAX");
    EXPECT_EQ(repo().GetLong("Multi_DUT_Index"), 0) << "published for the other libraries";
    // Selector 1 gives the equipment file's path and 2 the station file's path. A selector outside
    // these, such as 3, gives an empty path.
    EXPECT_EQ(repo().GetConfigFilePath(3), "");
}

TEST_F(FrameworkStartup, WithoutMsxmlTheFirstLoadThrowsAndLeavesAnEmptyUsableRepository) {
    RemoveRegistryKey(HKEY_CLASSES_ROOT, kMsxml6Key);
    // The key exists again but names a version below 6, which the installation test rejects just
    // as it would a missing key.
    SetRegistryString(HKEY_CLASSES_ROOT, kMsxml6Key, "", "C:\\Windows\\System32\\msxml3.dll");
    try {
        FirstLoad();
        ADD_FAILURE() << "no exception";
    } catch (const CApplicationException& e) {
        EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
        EXPECT_EQ(e.GetText(), "MSXML is not installed.\n");
        std::int32_t line = 0;
        EXPECT_EQ(e.GetFile(line), "");
        EXPECT_EQ(line, -1);
    }
    // The registration is put back here, not in TearDown. An ASSERT placed above this line could
    // return early and leave the following tests without MSXML 6.
    SetRegistryString(HKEY_CLASSES_ROOT, kMsxml6Key, "", "C:\\Windows\\System32\\msxml6.dll");
    // The error line is made of the name, a colon, two blanks and the text without its closing
    // line feed. The debug list is empty because the load gives up before it announces the first
    // document.
    EXPECT_EQ(observed.Errors(), (Strings{"GENERAL_EXCEPTION:  MSXML is not installed."}));
    EXPECT_TRUE(observed.Debug().empty());
    EXPECT_FALSE(repo().Exists("TesterName"));
    repo().SetLong("StillUsable", 4, 3);
    EXPECT_EQ(repo().GetLong("StillUsable"), 4);
    EXPECT_NO_THROW(repo().ThrowPendingConfigurationErrors()) << "thrown once";
}

TEST_F(FrameworkStartup, StationAndEquipmentFilesAreFoundThroughTheDatabaseFolder) {
    FirstLoad();
    // Drops the messages of the first load, so the comparison below covers the second call alone.
    observed.ClearMessages();
    folder.Write("StationConfig.xml", StationFile(Item("TesterName", "Bench 3") + Item("Site", "Lab")));
    folder.Write("EquipConfig.xml", "<Equipment_List><Equipment identifier=\"CMW\" pad=\"20\"/></Equipment_List>");
    // The first load gives this key its built-in value, so the test's folder has to be set after
    // it.
    repo().SetString("ConfigDatabasePath", WindowsFolder(), 3);
    // One call runs both steps, the station file first and then the equipment file, as the debug
    // lines below show.
    repo().LoadStationConfiguration();
    const std::string station = WindowsFolder() + "\\StationConfig.xml";
    const std::string equipment = WindowsFolder() + "\\EquipConfig.xml";
    EXPECT_EQ(observed.Debug(), (Strings{
                                    "Loading local station configuration...",
                                    "Using StationConfigPath: " + station,
                                    "Loading equipment configuration...",
                                    "Using EquipConfigPath File: " + equipment,
                                }));
    EXPECT_TRUE(observed.Errors().empty());
    EXPECT_EQ(repo().GetString("TesterName"), "Bench 3") << "the station file wins over the documents";
    EXPECT_EQ(repo().GetLong("CMWPAD"), 20);
    EquipmentList list;
    EXPECT_EQ(repo().GetEquipmentList(list).size(), 1u);
    // The file's values are category 7, the equipment 6.
    repo().RemoveCategory(7);
    // Removing 7 does not bring back the built-in TesterName. The key was listed under 7, so it
    // goes altogether, while the equipment's keys under 6 are untouched.
    EXPECT_FALSE(repo().Exists("Site"));
    EXPECT_FALSE(repo().Exists("TesterName")) << "its key was loaded under 7 as well";
    EXPECT_TRUE(repo().Exists("CMWPAD"));
}

TEST_F(FrameworkStartup, AStationFileThatMovesThePathKeysIsFollowedOnce) {
    FirstLoad();
    observed.ClearMessages();
    const kora_test::ScratchFolder moved;
    const std::string movedFolder = kora::win32::NativeToWindowsPath(moved.Root().string());
    // Loading this file changes the very key that led to it. The path is worked out again
    // afterwards, and since it now differs, the second file is loaded on top of the first.
    folder.Write("StationConfig.xml", StationFile(Item("ConfigDatabasePath", movedFolder) + Item("First", "1")));
    moved.Write("StationConfig.xml", StationFile(Item("Second", "2")));
    repo().SetString("ConfigDatabasePath", WindowsFolder(), 3);
    repo().LoadStationConfiguration();
    const Strings debug = observed.Debug();
    // Guards the indexed reads below, which would run past the end of a shorter list.
    ASSERT_GE(debug.size(), 4u);
    EXPECT_EQ(debug[1], "Using StationConfigPath: " + WindowsFolder() + "\\StationConfig.xml");
    EXPECT_EQ(debug[2], "Using StationConfigPath File: " + movedFolder + "\\StationConfig.xml");
    // The equipment step follows directly after the second file, so there is no third search for a
    // station file.
    EXPECT_EQ(debug[3], "Loading equipment configuration...");
    EXPECT_TRUE(repo().Exists("First"));
    EXPECT_TRUE(repo().Exists("Second"));
    repo().RemoveCategory(7);
    EXPECT_FALSE(repo().Exists("Second")) << "the second file is category 7 too";

    // A second path that does not load fails the step.
    observed.ClearMessages();
    // This time the file changes the file name and leaves the folder alone. The path worked out
    // again is Missing.xml in the same folder.
    folder.Write("StationConfig.xml", StationFile(Item("StationConfigFile", "Missing.xml")));
    // The key must be set again: the first file stored it under category 7, and removing that
    // category took it away.
    repo().SetString("ConfigDatabasePath", WindowsFolder(), 3);
    repo().LoadStationConfiguration();
    const Strings again = observed.Debug();
    ASSERT_GE(again.size(), 4u);
    // The failure of the second path counts for the whole step. The warning follows although the
    // first file was loaded.
    EXPECT_EQ(again[2], "Failed to load Station Config File: " + WindowsFolder() + "\\Missing.xml");
    EXPECT_EQ(again[3], kStationWarning);
}

TEST_F(FrameworkStartup, NumberedDatabaseFoldersAreSearchedOnlyWithoutTheStem) {
    // The numbered folders take part only when "ConfigDatabasePath" is absent.
    const kora_test::ScratchFolder second;
    // The two files lie at different depths: the equipment file inside DUT_3, the station file at
    // the top. One folder thus serves both with and without a DUT index. The search tests for
    // existence, so the contents do not matter.
    second.Write("DUT_3/EquipConfig.xml", "<R/>");
    second.Write("StationConfig.xml", "<R/>");
    // FirstLoad is not called in this test, because the built-in documents would bring the key
    // without a number. Folder 1 is empty, so the search has to move on to folder 2.
    repo().SetString("ConfigDatabasePath1", WindowsFolder(), 3);
    repo().SetString("ConfigDatabasePath2", kora::win32::NativeToWindowsPath(second.Root().string()), 3);
    repo().SetString("ConfigDatabasePath4", "C:\\never", 3);
    repo().SetString("StationConfigFile", "StationConfig.xml", 3);
    repo().SetString("EquipConfigFile", "EquipConfig.xml", 3);
    const std::string secondFolder = kora::win32::NativeToWindowsPath(second.Root().string());
    // The second argument is a key too: its value is the file name. The file is missing in folder
    // 1 and found in folder 2.
    EXPECT_EQ(repo().FindConfigFile("ConfigDatabasePath", "StationConfigFile"), secondFolder + "\\StationConfig.xml");
    EXPECT_EQ(repo().FindConfigFile("ConfigDatabasePath", "EquipConfigFile"), "") << "3 is missing: 4 is not tried";
    EXPECT_EQ(repo().FindConfigFile("ConfigDatabasePath", "NoSuchKey"), "");

    // With index 3 the search looks for folder 2's DUT_3\EquipConfig.xml, which exists. The
    // station file at the top of that folder is no longer found, as there is no falling back from
    // the DUT folder.
    repo().SetLong("Multi_DUT_Index", 3, 3);
    EXPECT_EQ(repo().FindConfigFile("ConfigDatabasePath", "EquipConfigFile"),
              secondFolder + "\\DUT_3\\EquipConfig.xml");
    EXPECT_EQ(repo().FindConfigFile("ConfigDatabasePath", "StationConfigFile"), "") << "searched in \\DUT_3\\ only";

    // With the stem present it is used as it stands: no existence test, no DUT folder.
    repo().SetString("ConfigDatabasePath", "D:\\db", 3);
    // The index is still 3 and D:\db need not exist, yet the path is simply the folder, a
    // backslash and the file name. GetConfigFilePath follows the same rule.
    EXPECT_EQ(repo().FindConfigFile("ConfigDatabasePath", "EquipConfigFile"), "D:\\db\\EquipConfig.xml");
    EXPECT_EQ(repo().GetConfigFilePath(1), "D:\\db\\EquipConfig.xml");
}

TEST_F(FrameworkStartup, PathsAreResolvedAgainstTheModuleFolderAndTheDutIndex) {
    repo().SetString("dllName", "KORA_Core_DLL.dll", 3);
    // No such module here: the executable's folder.
    const std::string exe = kora::win32::NativeToWindowsPath(kora::win32::ModuleNativePath(nullptr));
    // The folder comes without a closing backslash, so whoever appends a name adds one first.
    EXPECT_EQ(repo().GetModuleFolder(), exe.substr(0, exe.find_last_of('\\')));
    // A path counts as absolute when it has a drive letter and colon, even without a backslash as
    // in "d:y.xml", or starts with a slash of either kind. The others are joined to the module
    // folder as they stand: in "..\Databases" the dots are kept, not resolved.
    const struct {
        const char* value;
        bool relative;
    } cases[] = {
        {"C:\\x\\y.xml", false}, {"d:y.xml", false},        {"\\Vantor\\x", false},
        {"/native/x", false},    {"..\\Databases", true}, {"UNDEFINED", true},
    };
    for (const auto& c : cases) {
        repo().SetString("SomePath", c.value, 3);
        EXPECT_EQ(repo().GetPath("SomePath"), c.relative ? repo().GetModuleFolder() + "\\" + c.value : c.value);
    }
    // GetPath insists on the key and throws when it is absent, whereas GetDutPath below answers
    // the same key with an empty string.
    EXPECT_THROW(repo().GetPath("AbsentPath"), CApplicationException);

    repo().SetString("DutFile", "C:\\x\\y.xml", 3);
    EXPECT_EQ(repo().GetDutPath("DutFile"), "C:\\x\\y.xml");
    repo().SetLong("Multi_DUT_Index", 3, 3);
    EXPECT_EQ(repo().GetDutPath("DutFile"), "C:\\x\\DUT_3\\y.xml");
    EXPECT_EQ(repo().GetDutPath("AbsentPath"), "");
    repo().SetLong("Multi_DUT_Index", 0, 3);
    EXPECT_EQ(repo().GetDutPath("DutFile"), "C:\\x\\y.xml");
}

TEST_F(FrameworkStartup, GlobalParametersSetTheMultiDutIndexAndNumberedFolders) {
    // The table has to be filled before the load, which copies from it. Its values are texts, and
    // "2" ends up as the long 2.
    GlobalParameterTable()["DUT_INDEX"] = "2";
    GlobalParameterTable()["ConfigDatabasePath1"] = "C:\\from\\host";
    FirstLoad();
    const Strings debug = observed.Debug();
    ASSERT_GE(debug.size(), 2u);
    EXPECT_EQ(debug[1], "Multi-DUT Index set to 2");
    EXPECT_EQ(repo().GetLong("Multi_DUT_Index"), 2);
    EXPECT_EQ(repo().GetString("ConfigDatabasePath1"), "C:\\from\\host");
    EXPECT_NE(repo().GetConfigFilePath(2).find("\\UNDEFINED\\StationConfig.xml"), std::string::npos)
        << "the stem still wins, so no DUT folder is inserted";

    // FirstLoad works on the fixture's repository, so this one is loaded and flushed by hand. The
    // flush is needed before the check, as the errors are held until then.
    ObservedRepository negative;
    GlobalParameterTable()["DUT_INDEX"] = "-1";
    negative.repository.LoadDefaultConfiguration("");
    negative.repository.FlushPendingErrors();
    ASSERT_FALSE(negative.Errors().empty());
    // The refused index is the first error line, ahead of those for the missing files. The load
    // goes on with index 0 instead of -1.
    EXPECT_EQ(negative.Errors()[0], "Invalid Multi-DUT Index requested. Multi-DUT Index will be set to 0.");
    EXPECT_EQ(negative.repository.GetLong("Multi_DUT_Index"), 0);
}

}  // namespace
