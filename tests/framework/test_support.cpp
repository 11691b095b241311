// The framework's small services: the test-class registry with the base
// class's record made at load, the global-parameter table, COM start-up, the
// MSXML installation test and the DOM-document holder, and the exception's
// report sink installed at load.

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "ApplicationException.h"
#include "ComSupport.h"
#include "TestClass.h"
#include "framework_test_util.h"
#include "kora/com_runtime.h"
#include "kora/win32.h"

namespace {

TEST(FrameworkTestClasses, TheBaseClassRegisteredItselfAtLoad) {
    // No code in this test registers anything. The entry comes from a static record whose
    // construction at program start put it in the table, and the table points at that very record.
    const TestClassRegistry& registry = GetTestClassRegistry();
    ASSERT_EQ(registry.count("SORVAK_CTest"), 1u);
    SORVAK_CTestClassInfo* info = registry.at("SORVAK_CTest");
    EXPECT_EQ(info, &SORVAK_CTest::classSORVAK_CTest);
    EXPECT_EQ(info->GetClassName(), "SORVAK_CTest");
    EXPECT_EQ(info->GetSizeText(), "sizeof(SORVAK_CTEST)");
    // The test object is created on the heap and belongs to the caller, who deletes it below. The
    // four steps of the base class do nothing that can fail here and return true.
    SORVAK_CTest* test = info->CreateTest();
    ASSERT_NE(test, nullptr);
    EXPECT_EQ(test->GetClassInfo(), info);
    EXPECT_TRUE(test->Initialize());
    EXPECT_TRUE(test->Setup());
    EXPECT_TRUE(test->Run());
    EXPECT_TRUE(test->Cleanup());
    delete test;
}

// Kept outside the test so that the initialiser can count its calls without capturing anything.
int g_initialized = 0;

TEST(FrameworkTestClasses, ALaterRecordOfTheSameNameReplacesTheFirst) {
    const auto initializer = [](SORVAK_CTestClassInfo* info) {
        ++g_initialized;
        EXPECT_EQ(info->GetClassName(), "MyTest") << "the fields are stored before the initialiser runs";
    };
    {
        SORVAK_CTestClassInfo first(nullptr, initializer, "MyTest", "sizeof(MyTest)", 7);
        EXPECT_EQ(GetTestClassRegistry().at("MyTest"), &first);
        {
            // The entry for the name now points at the second record. Its initialiser is null and
            // is skipped, which is why the count below stays at 1. With no creating function
            // either, CreateTest returns null.
            SORVAK_CTestClassInfo second(nullptr, nullptr, "MyTest", "sizeof(MyTest2)");
            EXPECT_EQ(GetTestClassRegistry().at("MyTest"), &second);
            EXPECT_EQ(second.CreateTest(), nullptr);
        }
        // A record's destructor removes the entry by its name. The first record still exists but
        // does not get its place back, and its own destructor later finds no entry to remove.
        EXPECT_EQ(GetTestClassRegistry().count("MyTest"), 0u) << "the second record took its entry with it";
    }
    EXPECT_EQ(g_initialized, 1);
    EXPECT_EQ(GetTestClassRegistry().count("SORVAK_CTest"), 1u);
}

TEST(FrameworkTestClasses, TheGlobalParameterTableStartsEmpty) {
    EXPECT_TRUE(GlobalParameterTable().empty());
    // A name missing from the table reads as an empty text and is not an error.
    EXPECT_EQ(SORVAK_CTest::GetGlobalParameterText("DUT_INDEX"), "");
    EXPECT_EQ(SORVAK_CTest::GetGlobalParameterText("ConfigDatabasePath1"), "");
    GlobalParameterTable()["DUT_INDEX"] = "3";
    EXPECT_EQ(SORVAK_CTest::GetGlobalParameterText("DUT_INDEX"), "3");
    // The table is shared by the process, so the entry must not be left for other tests.
    GlobalParameterTable().clear();
}

const std::string kMsxml6Key = "CLSID\\{88d96a05-f192-11d4-a65f-0040963251e5}\\InProcServer32";

// Changes the registered MSXML 6 server for a scope, as on another machine.
class ScopedMsxmlServer {
  public:
    // The key is removed first so that null leaves no key at all, while an empty text leaves a key
    // with an empty value. The two are different cases in the table below.
    explicit ScopedMsxmlServer(const char* server) {
        RemoveRegistryKey(HKEY_CLASSES_ROOT, kMsxml6Key);
        if (server != nullptr)
            SetRegistryString(HKEY_CLASSES_ROOT, kMsxml6Key, "", server);
    }
    // Writes the platform's usual value, not the one found on entry. After nested scopes the outer
    // value is therefore not restored.
    ~ScopedMsxmlServer() { SetRegistryString(HKEY_CLASSES_ROOT, kMsxml6Key, "", "C:\\Windows\\System32\\msxml6.dll"); }
    // A copy's destructor would put the registration back while the original scope is still
    // running.
    ScopedMsxmlServer(const ScopedMsxmlServer&) = delete;
    ScopedMsxmlServer& operator=(const ScopedMsxmlServer&) = delete;
};

TEST(FrameworkComSupport, MsxmlSixIsInstalledAsThePlatformRegistersIt) {
    // Selector 1 asks for version 6.0 and 0 for 4.0; other selectors count as not installed.
    EXPECT_TRUE(IsMsxmlInstalled(1));
    EXPECT_FALSE(IsMsxmlInstalled(0)) << "4.0 is not registered";
    EXPECT_FALSE(IsMsxmlInstalled(2));
    EXPECT_FALSE(IsMsxmlInstalled(-1));
    // The cases show that the folder is ignored and the file name must start with lower-case
    // "msxml" and a digit of at least 6. What follows the digit is free, as in "msxml6r.dll", and
    // a later version such as 7 is accepted.
    const struct {
        const char* server;
        bool installed;
    } cases[] = {
        {"C:\\Windows\\System32\\msxml6.dll", true},
        {"D:\\other\\msxml6r.dll", true},
        {"msxml7.dll", true},
        {"C:\\Windows\\System32\\msxml3.dll", false},
        {"C:\\Windows\\System32\\MSXML6.dll", false},
        {"C:\\Windows\\System32\\xml6.dll", false},
        {"C:\\Windows\\System32\\msxml.dll", false},
        {"", false},
        {nullptr, false},
    };
    for (const auto& c : cases) {
        const ScopedMsxmlServer server(c.server);
        EXPECT_EQ(IsMsxmlInstalled(1), c.installed) << (c.server != nullptr ? c.server : "(no key)");
    }
    EXPECT_TRUE(IsMsxmlInstalled(1));
}

TEST(FrameworkComSupport, TheHolderMakesASixPointZeroDocumentThatAcceptsADtd) {
    InitializeCom();
    // The second call must not start COM again, so the count for this thread stays at 1.
    InitializeCom();
    EXPECT_EQ(kora::com::ComInitCountOnThisThread(), 1) << "once per library";

    DomDocumentHolder holder(1);
    MSXML2::IXMLDOMDocument2Ptr document = holder.Document();
    ASSERT_TRUE(document);
    // MSXML 6 refuses DTDs by default, so the holder has to switch this property off. Without
    // that, the document with a DOCTYPE on the next line would not load.
    EXPECT_EQ(document->getProperty("ProhibitDTD").boolVal(), kora::com::VARIANT_FALSE);
    EXPECT_EQ(document->loadXML("<!DOCTYPE r [<!ELEMENT r EMPTY>]><r/>"), kora::com::VARIANT_TRUE);

    // Load with an existing document holds that one.
    MSXML2::IXMLDOMDocument2Ptr other;
    ASSERT_TRUE(kora::com::SUCCEEDED(other.CreateInstance("Msxml2.DOMDocument.6.0")));
    holder.Load(other);
    EXPECT_TRUE(holder.Document() == other);
    // Selector 0 asks for 4.0, which cannot be created: no document, no error.
    DomDocumentHolder four(0);
    EXPECT_FALSE(four.Document());
}

TEST(FrameworkComSupport, AFailedSixPointZeroCreationRaisesTheComErrorWithEPointer) {
    // Registers a factory that fails for the same class, so that the holder meets a failing
    // creation. The factory's out-of-memory code is not passed on: the caller gets E_POINTER.
    const std::uint32_t cookie = kora::com::RegisterComClass(
        MSXML2::CLSID_DOMDocument60, "Msxml2.DOMDocument.6.0",
        [](kora::com::REFIID, void**) { return kora::com::E_OUTOFMEMORY; }, kora::com::CLSCTX_ALL);
    try {
        DomDocumentHolder holder(1);
        ADD_FAILURE() << "no exception";
    } catch (const kora::com::_com_error& e) {
        EXPECT_EQ(e.Error(), kora::com::E_POINTER);
    }
    // Takes the failing factory away again. Later tests that create a 6.0 document depend on it.
    kora::com::RevokeComClass(cookie);
}

// The report sink installed at load: a modal box unless "suppressModalDlg",
// then always the error line.
TEST(FrameworkReport, TheBoxIsShownUnlessTheRepositorySuppressesIt) {
    struct Box {
        std::string text;
        UINT type;
    };
    std::vector<Box> boxes;
    // The sink keeps a reference to the local list, so it has to be removed before this test ends.
    SetMessageBoxSink([&](std::string_view, std::string_view text, UINT type) {
        boxes.push_back({std::string(text), type});
    });
    ASSERT_NE(GetApplicationExceptionReporter(), nullptr);

    // The built-in documents suppress the box.
    IGlobalRepository* repository = GetGlobalRepository();
    EXPECT_TRUE(repository->GetBool("suppressModalDlg"));
    // The exception is reported without being thrown. Report reads the setting at that moment, so
    // changing it below affects the next call.
    CApplicationException("GENERAL_EXCEPTION", "suppressed").Report();
    EXPECT_TRUE(boxes.empty());

    // Scope 3 keeps the value through repeated reads; with scope 0 the first report would use it
    // up.
    repository->SetBool("suppressModalDlg", false, 3);
    CApplicationException("GENERAL_CONFIG_NO_GET", "shown", "utilities\\DataSet\\HeterogenousMap", 55).Report();
    ASSERT_EQ(boxes.size(), 1u);
    // The second line of the text, with function and line number, comes from the position passed
    // to the constructor.
    EXPECT_EQ(boxes[0].text,
              "GENERAL_CONFIG_NO_GET:  shown\n   Function info: utilities\\DataSet\\HeterogenousMap  Line: 55");
    EXPECT_EQ(boxes[0].type, MB_OK | MB_ICONERROR);
    SetMessageBoxSink(nullptr);
    repository->SetBool("suppressModalDlg", true, 3);
}

}  // namespace
