// Libraries that each carry the framework, in one process: separate
// repositories and UI managers, values shared through the IPC map, exceptions
// caught across them, and the first use of a library's framework (UI manager
// first, a machine without MSXML, a station installed under the root).

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "ApplicationException.h"
#include "GlobalRepository.h"
#include "UIManager.h"
#include "framework_probe.h"
#include "framework_test_util.h"
#include "kora/com_runtime.h"
#include "kora/msxml_dom.h"
#include "kora/win32.h"
#include "kora_test/defined_symbols.h"
#include "kora_test/scoped_library.h"
#include "kora_test/test_files.h"

namespace {

namespace fs = std::filesystem;
using framework_test::Lines;

// Stream numbers as Probe::Buffer hands them to the library.
constexpr int kDebug = 1;
constexpr int kError = 2;
// While this key is missing, the framework's first load reports that MSXML is not installed.
const std::string kMsxml6Key = "CLSID\\{88D96A05-F192-11D4-A65F-0040963251E5}\\InProcServer32";

// A probe library opened for a scope: a fresh copy of the framework.
struct Probe {
    // The pointer stays null when the library does not load or lacks the entry function, so
    // ASSERT_PROBE has to come before the first use of the arrow operator or Buffer, neither of
    // which checks it.
    explicit Probe(const char* path) : library(path) {
        if (library.loaded()) {
            const auto entry = library.Symbol<const FrameworkProbe* (*)()>("framework_probe");
            probe = entry != nullptr ? entry() : nullptr;
        }
    }
    const FrameworkProbe* operator->() const { return probe; }
    std::vector<std::string> Buffer(int stream) const { return Lines(probe->buffer(stream)); }

    // The probe table and every object obtained through it live in this library and must not be
    // used after the Probe has gone out of scope.
    kora_test::ScopedLibrary library;
    const FrameworkProbe* probe = nullptr;
};

// A macro because ASSERT_NE returns from the function it stands in: in a helper it would leave
// only the helper, and the test would go on with a null pointer. The load error is added to the
// message.
#define ASSERT_PROBE(p) ASSERT_NE((p).probe, nullptr) << (p).library.error()

// MSXML 6 unregistered for a scope.
struct NoMsxml {
    // Has to be made before the first repository or UI manager call of a probe, because that call
    // does the loading. The destructor registers the DLL again for the tests that follow.
    NoMsxml() { RemoveRegistryKey(HKEY_CLASSES_ROOT, kMsxml6Key); }
    ~NoMsxml() { SetRegistryString(HKEY_CLASSES_ROOT, kMsxml6Key, "", "C:\\Windows\\System32\\msxml6.dll"); }
};

TEST(FrameworkLibraries, EachHasItsOwnSingletonsAndTheyShareThroughTheIpcMap) {
    const Probe a(KORA_FRAMEWORK_PROBE_A);
    const Probe b(KORA_FRAMEWORK_PROBE_B);
    ASSERT_PROBE(a);
    ASSERT_PROBE(b);
    IGlobalRepository* ra = a->repository();
    IGlobalRepository* rb = b->repository();
    EXPECT_NE(ra, rb);
    EXPECT_NE(a->uiManager(), b->uiManager());
    // Repeated calls give the same object, so the difference above is between libraries and not
    // between calls.
    EXPECT_EQ(ra, a->repository());

    // A plain store stays in its own library's repository, while the shared store below becomes
    // visible to the other one under any spelling of the key.
    ra->SetLong("OnlyInA", 1, 3);
    EXPECT_FALSE(rb->Exists("OnlyInA"));
    ra->SetSharedString("Shared Between", "from a");
    EXPECT_TRUE(rb->Exists("SHAREDBETWEEN"));
    EXPECT_EQ(rb->GetString("sharedbetween"), "from a");
    rb->SetSharedLong("Multi_DUT_Index", 2);
    EXPECT_EQ(ra->GetLong("Multi_DUT_Index"), 2) << "a reads the shared value b wrote";
    rb->SetSharedLong("Multi_DUT_Index", 0);
    // A local value hides the shared one of the same key in its own library only: b now reads its
    // own text, and a still gets the shared one.
    rb->SetString("Shared Between", "local to b", 3);
    EXPECT_EQ(rb->GetString("Shared Between"), "local to b");
    EXPECT_EQ(ra->GetString("Shared Between"), "from a");
}

TEST(FrameworkLibraries, ExceptionsAreCaughtAcrossThem) {
    const Probe a(KORA_FRAMEWORK_PROBE_A);
    const Probe b(KORA_FRAMEWORK_PROBE_B);
    ASSERT_PROBE(a);
    ASSERT_PROBE(b);
    // One library throws and the other catches by type, in both directions, so the exception type
    // has to be recognised as the same across library borders.
    EXPECT_EQ(a->catchApp(b->throwApp, "GENERAL_GPIB_INTERFACE_ERROR"), 1);
    EXPECT_EQ(b->catchApp(a->throwApp, "NR5G_CALL_FAILURE"), 1);
    try {
        // Here the exception leaves the library and is caught by the test program itself.
        b->repository()->GetLong("Never Set Anywhere");
        FAIL() << "no exception";
    } catch (const CApplicationException& e) {
        EXPECT_EQ(e.GetErrorName(), "GENERAL_CONFIG_NO_GET");
        // The repository looks in the IPC map last, with the key already normalised, so the text
        // shows it in upper case without blanks.
        EXPECT_EQ(e.GetText(), "IPC: NEVERSETANYWHERE");
    }
}

TEST(FrameworkLibraries, AUIManagerUsedFirstReceivesTheHeldMessagesOfTheFirstLoad) {
    const Probe first(KORA_FRAMEWORK_PROBE_A);
    ASSERT_PROBE(first);
    // The first call loads the configuration, and the messages held back meanwhile are put into
    // this manager's buffers. The second call returns the same manager.
    IUIManager* manager = first->uiManager();
    EXPECT_EQ(first->uiManager(), manager);
    const std::vector<std::string> debug = first.Buffer(kDebug);
    // The count belongs to a run without an installed station: the last line says that the
    // equipment configuration was not loaded, and two errors were buffered.
    ASSERT_EQ(debug.size(), 8u);
    EXPECT_EQ(debug.front(), "Loading default software configuration...");
    EXPECT_EQ(debug.back().rfind("   -> -> FAILED/WARNING: Equipment configuration loading", 0), 0u);
    EXPECT_EQ(first.Buffer(kError).size(), 2u);
    EXPECT_EQ(first->repository()->GetString("TesterName"), "TARNIK Tester");
    // Configured after the messages arrived: logging is off from now on.
    manager->LogDebug("after", true);
    // Still 8, so the new message was dropped while the earlier ones remain.
    EXPECT_EQ(first.Buffer(kDebug).size(), 8u);

    // With the repository first, the UI manager is made while the messages are
    // handed over, already configured: with logging off they go nowhere.
    const Probe second(KORA_FRAMEWORK_PROBE_B);
    ASSERT_PROBE(second);
    second->repository();
    EXPECT_TRUE(second.Buffer(kDebug).empty());
}

TEST(FrameworkLibraries, WithoutMsxmlTheFirstCallThrowsAndTheRepositoryStaysUsable) {
    // Declared before the probes, so the registration is missing during both first loads and
    // returns only after the libraries are closed.
    const NoMsxml noMsxml;
    const Probe a(KORA_FRAMEWORK_PROBE_A);
    ASSERT_PROBE(a);
    try {
        a->repository();
        FAIL() << "no exception";
    } catch (const CApplicationException& e) {
        EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
        EXPECT_EQ(e.GetText(), "MSXML is not installed.\n");
    }
    // The second call neither throws nor repeats the load. The repository exists but holds no
    // configuration, as the two missing keys show, and it still accepts values.
    IGlobalRepository* repository = a->repository();
    ASSERT_NE(repository, nullptr);
    EXPECT_FALSE(repository->Exists("TesterName"));
    EXPECT_FALSE(repository->Exists("suppressModalDlg"));
    repository->SetString("Usable", "yes", 3);
    EXPECT_EQ(repository->GetString("Usable"), "yes");

    // The UI manager used first: the exception reaches its caller too, and
    // the instance it published stays.
    const Probe b(KORA_FRAMEWORK_PROBE_B);
    ASSERT_PROBE(b);
    EXPECT_THROW(b->uiManager(), CApplicationException);
    // The manager existed before the load failed, so the next call returns it without a new
    // attempt.
    IUIManager* manager = b->uiManager();
    ASSERT_NE(manager, nullptr);
    // The failure was also written to the error buffer, where the line break that ends the
    // exception's text does not form a line of its own.
    EXPECT_EQ(b.Buffer(kError), (std::vector<std::string>{"GENERAL_EXCEPTION:  MSXML is not installed."}));
    // The load was already attempted through the UI manager, so the repository's first call has
    // nothing left that could throw.
    EXPECT_NO_THROW(b->repository());
}

TEST(FrameworkLibraries, AFirstLoadThatFailsStillHandsOverWhatItReported) {
    // The DOM document cannot be made: the reader's COM error leaves the load.
    const std::uint32_t cookie = kora::com::RegisterComClass(
        MSXML2::CLSID_DOMDocument60, "Msxml2.DOMDocument.6.0",
        [](kora::com::REFIID, void**) { return kora::com::E_OUTOFMEMORY; }, kora::com::CLSCTX_ALL);
    const Probe a(KORA_FRAMEWORK_PROBE_A);
    ASSERT_PROBE(a);
    try {
        a->uiManager();
        // Does not end the test as FAIL would, so the replaced class is still revoked below and
        // later tests can create documents again.
        ADD_FAILURE() << "no exception";
    } catch (const kora::com::_com_error& e) {
        // The class factory answers E_OUTOFMEMORY, but what arrives is E_POINTER: no document was
        // made, and the error comes from using the empty COM pointer.
        EXPECT_EQ(e.Error(), kora::com::E_POINTER);
    }
    kora::com::RevokeComClass(cookie);
    // Loading ended at the first document, so there is one message, and it reached the buffer
    // despite the exception.
    EXPECT_EQ(a.Buffer(kDebug), (std::vector<std::string>{"Loading default software configuration..."}));
    EXPECT_NE(a->repository(), nullptr) << "usable afterwards";
}

// A station installed under the root: the host library in C:\host, its
// configuration in C:\host\UNDEFINED (where the built-in documents point).
class FrameworkInstalledStation : public ::testing::Test {
  protected:
    // Files are put in place before a probe is opened, because the first repository call reads
    // them and later additions would go unnoticed.
    void SetUp() override {
        const fs::path root = kora_test::TestRoot();
        hostFolder = root / "host";
        fs::create_directories(hostFolder / "UNDEFINED");
        // The library is copied because the module folder is taken from where the host library
        // lies; loading it from the build folder would point the configuration paths elsewhere.
        fs::copy_file(fs::path(KORA_TEST_LIB_DIR) / "libKORA_Core_DLL.so", hostFolder / "libKORA_Core_DLL.so",
                      fs::copy_options::overwrite_existing);
        // Kept open for the whole test, as the framework looks for it when it determines the
        // module folder.
        host = std::make_unique<kora_test::ScopedLibrary>((hostFolder / "libKORA_Core_DLL.so").c_str());
        ASSERT_TRUE(host->loaded()) << host->error();
        kora_test::WriteFileBytes(
            hostFolder / "UNDEFINED" / "StationConfig.xml",
            "<?xml version=\"1.0\"?><!DOCTYPE S [<!ELEMENT ItemGroup (ConfigItem*)><!ATTLIST ItemGroup id ID "
            "#REQUIRED>]><S><ItemGroup id=\"BoolItems\"><ConfigItem name=\"enableServerDebugLogsOutput\" "
            "value=\"1\"/><ConfigItem name=\"suppressModalDlg\" value=\"0\"/></ItemGroup><ItemGroup "
            "id=\"LongItems\"><ConfigItem name=\"StationConfigGPIBTimeout_s\" value=\"10\"/></ItemGroup></S>");
        // Equipment elements need no DTD, in contrast to the item groups above, whose id has to be
        // declared.
        kora_test::WriteFileBytes(hostFolder / "UNDEFINED" / "EquipConfig.xml",
                                  "<E><Equipment identifier=\"CMW\" pad=\"20\" board_id=\"0\"/></E>");
    }
    // The sink refers to a vector local to the test body, which no longer exists here, so it must
    // not stay installed.
    void TearDown() override { SetMessageBoxSink(nullptr); }

    fs::path hostFolder;
    std::unique_ptr<kora_test::ScopedLibrary> host;
};

TEST_F(FrameworkInstalledStation, ItsFilesSwitchLoggingOnAndReportsShowTheirBoxAndLine) {
    std::vector<std::string> boxes;
    // Takes the place of real message boxes and keeps only their text, so the test does not wait
    // for a user.
    SetMessageBoxSink([&](std::string_view, std::string_view text, UINT) { boxes.emplace_back(text); });
    const Probe a(KORA_FRAMEWORK_PROBE_A);
    ASSERT_PROBE(a);
    IGlobalRepository* repository = a->repository();
    EXPECT_EQ(repository->GetModuleFolder(), "C:\\host");
    EXPECT_EQ(repository->GetLong("StationConfigGPIBTimeout_s"), 10);
    EquipmentList list;
    ASSERT_EQ(repository->GetEquipmentList(list).size(), 1u);
    // Board 0 is a given value and not the unset -1, so it must not be mistaken for a missing
    // attribute.
    EXPECT_EQ(list[0].m_boardId, 0);

    // The held messages reached a UI manager that logs to files.
    const std::vector<std::string> debug = a.Buffer(kDebug);
    // At least five lines are required first, because the next check reads the fourth by index.
    ASSERT_GE(debug.size(), 5u);
    EXPECT_EQ(debug[3], "Using StationConfigPath: C:\\host\\UNDEFINED\\StationConfig.xml");
    EXPECT_EQ(a->uiManager()->GetDebugFilePath(), "C:\\Vantor\\TARNIK\\Temp\\Sorva_Debug_Window_Messages.txt");

    // One report has to arrive in three places: a message box, the error buffer and, after
    // WriteLogFiles, the error file. The station file sets suppressModalDlg to 0, so the box is
    // not held back.
    a->report("GENERAL_GPIB_ERROR", "no listener");
    EXPECT_EQ(boxes, (std::vector<std::string>{"GENERAL_GPIB_ERROR:  no listener"}));
    EXPECT_EQ(a.Buffer(kError), (std::vector<std::string>{"GENERAL_GPIB_ERROR:  no listener"}));
    // Writes out the buffered lines; the error file is read only after that.
    a->uiManager()->WriteLogFiles();
    const std::string errorFile =
        kora_test::ReadFileBytes(kora::win32::WindowsToNativePath(a->uiManager()->GetErrorFilePath()));
    // Searched for instead of compared as a whole, since the file may hold other text around the
    // line.
    EXPECT_NE(errorFile.find("GENERAL_GPIB_ERROR:  no listener\n"), std::string::npos) << errorFile;
}

// The utility library carries the whole framework, hidden; the algorithm
// library only the exception (with its default report to stderr).
TEST(FrameworkLibraries, TheUtilityLibraryCarriesTheFrameworkAndTheAlgorithmLibraryOnlyTheException) {
    const std::string utility = std::string(KORA_TEST_LIB_DIR) + "/libKORA_Utility_Vantor_SUB6.so";
    const std::string algorithm = std::string(KORA_TEST_LIB_DIR) + "/libKORA_Algorithm_Vantor_RFDAX_SUB6.so";
    // Mangled names of functions and static data that stand for the repository, the UI manager,
    // the test class and the output callbacks.
    const char* const framework[] = {"_Z19GetGlobalRepositoryv", "_Z12GetUIManagerv",
                                     "_ZN12SORVAK_CTest17classSORVAK_CTestE", "_Z17UIOutputCallbacksv"};
    // Hidden symbols appear in the list of defined symbols but not through the loader, so presence
    // and visibility are checked separately. If these were exported, the dynamic linker could bind
    // several libraries to one copy, and their repositories would no longer be separate.
    const std::string utilitySymbols = kora_test::DefinedSymbols(utility);
    const std::string algorithmSymbols = kora_test::DefinedSymbols(algorithm);
    ASSERT_FALSE(utilitySymbols.empty());
    ASSERT_FALSE(algorithmSymbols.empty());
    const kora_test::ScopedLibrary loaded(utility.c_str());
    ASSERT_TRUE(loaded.loaded()) << loaded.error();
    for (const char* symbol : framework) {
        EXPECT_NE(utilitySymbols.find(symbol), std::string::npos) << symbol;
        EXPECT_FALSE(loaded.Exports(symbol)) << symbol << " is hidden";
        EXPECT_EQ(algorithmSymbols.find(symbol), std::string::npos) << symbol;
    }
    // C1 marks the complete-object constructor, and the name is cut before the parameters, so any
    // parameter list matches.
    EXPECT_NE(algorithmSymbols.find("_ZN21CApplicationExceptionC1E"), std::string::npos);
}

}  // namespace
