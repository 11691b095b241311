/*
 * Exercises the COM runtime calls: per-thread initialisation counts, class lookup by ProgID, CLSID
 * and text, object creation, and the class registry. Creation goes both through CoCreateInstance
 * with raw out-pointers, where the test must release the result, and through smart pointers that
 * release it themselves. The registry is shared by the whole process, so the test that registers
 * classes also revokes them before it ends; otherwise the other tests would meet its factories.
 */
#include <gtest/gtest.h>

#include <thread>

#include "kora/com_ptr.h"
#include "kora/com_runtime.h"
#include "kora/msxml_dom.h"
#include "kora/msxml_sax.h"
#include "kora/msxml_xslt.h"

using namespace kora::com;

namespace {

// Has no registration except while RegistrationsStackAndRevoke lends it one.
constexpr CLSID kUnknownClass = {0xDEADBEEF, 0x0000, 0x0000, {0, 0, 0, 0, 0, 0, 0, 1}};

TEST(ComRuntime, InitialisationIsCountedPerThread) {
    // Measured against the count on entry, since this thread may already have initialised COM.
    const int before = ComInitCountOnThisThread();
    EXPECT_EQ(CoInitialize(nullptr), S_OK);
    EXPECT_EQ(CoInitializeEx(nullptr, COINIT_MULTITHREADED), S_OK);
    EXPECT_EQ(ComInitCountOnThisThread(), before + 2);
    // Starts at -1, so the 0 expected below must have been read on the new thread, which has none
    // of this thread's entries.
    int other = -1;
    std::thread([&] { other = ComInitCountOnThisThread(); }).join();
    EXPECT_EQ(other, 0);
    CoUninitialize();
    CoUninitialize();
    CoUninitialize();  // one more than entered: stays at 0
    EXPECT_EQ(ComInitCountOnThisThread(), 0);
}

TEST(ComRuntime, CreatesTheMsxmlClassesByProgIdAndClsid) {
    struct Case {
        const char* progId;
        CLSID clsid;
        IID iid;
    };
    const Case cases[] = {
        {"Msxml2.DOMDocument.6.0", MSXML2::CLSID_DOMDocument60, MSXML2::IXMLDOMDocument2::kIID},
        {"Msxml2.FreeThreadedDOMDocument.6.0", MSXML2::CLSID_FreeThreadedDOMDocument60,
         MSXML2::IXMLDOMDocument::kIID},
        {"Msxml2.XSLTemplate.6.0", MSXML2::CLSID_XSLTemplate60, MSXML2::IXSLTemplate::kIID},
        {"Msxml2.MXXMLWriter.6.0", MSXML2::CLSID_MXXMLWriter60, MSXML2::IMXWriter::kIID},
        {"Msxml2.SAXXMLReader.6.0", MSXML2::CLSID_SAXXMLReader60, MSXML2::ISAXXMLReader::kIID},
    };
    for (const Case& c : cases) {
        CLSID clsid{};
        ASSERT_EQ(CLSIDFromProgID(c.progId, &clsid), S_OK) << c.progId;
        EXPECT_EQ(clsid, c.clsid) << c.progId;
        void* object = nullptr;
        // Creation hands out a counted reference, which the Release below gives back. The cast to
        // IUnknown suffices because the interfaces derive from it.
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, CLSCTX_ALL, c.iid, &object), S_OK) << c.progId;
        static_cast<IUnknown*>(object)->Release();
        ASSERT_EQ(CoCreateInstance(clsid, nullptr, 0x17, IID_IUnknown, &object), S_OK);
        static_cast<IUnknown*>(object)->Release();
    }
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID(u"msxml2.domdocument.6.0", &clsid), S_OK);  // ProgIDs ignore case
    EXPECT_EQ(CLSIDFromString("{88D96A05-F192-11D4-A65F-0040963251E5}", &clsid), S_OK);
    EXPECT_EQ(clsid, MSXML2::CLSID_DOMDocument60);

    MSXML2::IXMLDOMDocument2Ptr byProgId;
    // CreateInstance takes a ProgID, a CLSID or a CLSID in braces as text; all three forms are
    // tried here.
    EXPECT_EQ(byProgId.CreateInstance("Msxml2.DOMDocument.6.0"), S_OK);
    EXPECT_TRUE(byProgId);
    EXPECT_EQ(OleRun(byProgId), S_OK);
    EXPECT_EQ(OleRun(nullptr), E_INVALIDARG);
    MSXML2::IXMLDOMDocument2Ptr byClsid;
    EXPECT_EQ(byClsid.CreateInstance(uuidof<MSXML2::DOMDocument60>()), S_OK);
    MSXML2::IXMLDOMDocumentPtr byText;
    EXPECT_EQ(byText.CreateInstance(u"{88D96A05-F192-11D4-A65F-0040963251E5}"), S_OK);
    EXPECT_TRUE(byText);
}

TEST(ComRuntime, UnknownClassesAndInterfacesFail) {
    // A non-null start value shows that a failed creation clears the out-pointer instead of
    // leaving it stale.
    void* object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_ALL, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID("Msxml2.DOMDocument.4.0", &clsid), CO_E_CLASSSTRING);
    EXPECT_EQ(CLSIDFromString("{not a guid}", &clsid), CO_E_CLASSSTRING);

    MSXML2::IXMLDOMDocumentPtr doc;
    // The same ProgID gives CO_E_CLASSSTRING from CLSIDFromProgID but REGDB_E_CLASSNOTREG from the
    // smart pointer, so callers of the two must test for different codes.
    EXPECT_EQ(doc.CreateInstance("Msxml2.DOMDocument.4.0"), REGDB_E_CLASSNOTREG);
    EXPECT_FALSE(doc);
    // The class exists but does not offer the interface.
    MSXML2::IMXWriterPtr writer;
    EXPECT_EQ(writer.CreateInstance("Msxml2.DOMDocument.6.0"), E_NOINTERFACE);
    EXPECT_FALSE(writer);
    // No aggregation; a null out-pointer.
    MSXML2::IXMLDOMDocumentPtr outer;
    ASSERT_EQ(outer.CreateInstance("Msxml2.DOMDocument.6.0"), S_OK);
    // A non-null second argument asks for aggregation, which is refused even though the class
    // exists.
    EXPECT_EQ(CoCreateInstance(MSXML2::CLSID_DOMDocument60, outer, CLSCTX_ALL, IID_IUnknown, &object),
              CLASS_E_NOAGGREGATION);
    EXPECT_EQ(CoCreateInstance(MSXML2::CLSID_DOMDocument60, nullptr, CLSCTX_ALL, IID_IUnknown, nullptr),
              E_POINTER);
    // The constructor that creates throws for an unknown class.
    try {
        MSXML2::IXMLDOMDocumentPtr thrown("Msxml2.DOMDocument.4.0");
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), REGDB_E_CLASSNOTREG);
    }
}

TEST(ComRuntime, RegistrationsStackAndRevoke) {
    int made = 0;
    // Laid over the registration the class already has; the newest one answers. The factory
    // captures a local by reference, so it must be revoked before this test returns.
    const uint32_t failing = RegisterComClass(MSXML2::CLSID_DOMDocument60, "", [&](REFIID, void** out) {
        ++made;
        *out = nullptr;
        return E_OUTOFMEMORY;
    });
    MSXML2::IXMLDOMDocument2Ptr doc;
    EXPECT_EQ(doc.CreateInstance("Msxml2.DOMDocument.6.0"), E_OUTOFMEMORY);
    // One call means the factory's error went straight to the caller, with neither a retry nor a
    // fall back to the older registration.
    EXPECT_EQ(made, 1);
    // Revoking uncovers the earlier registration, so creation works again below. The token is
    // spent: a second revoke is an invalid argument.
    EXPECT_EQ(RevokeComClass(failing), S_OK);
    EXPECT_EQ(RevokeComClass(failing), E_INVALIDARG);
    EXPECT_EQ(doc.CreateInstance("Msxml2.DOMDocument.6.0"), S_OK);

    // A class registered for local servers only is not found in-process.
    const uint32_t local = RegisterComClass(
        kUnknownClass, "Test.LocalOnly.1",
        [](REFIID, void** out) {
            *out = nullptr;
            return E_FAIL;
        },
        CLSCTX_LOCAL_SERVER);
    void* object = nullptr;
    EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, CLSCTX_INPROC_SERVER, IID_IUnknown, &object),
              REGDB_E_CLASSNOTREG);
    // E_FAIL comes from the factory itself, which proves the class was found this time; the
    // in-process request above never reached it.
    EXPECT_EQ(CoCreateInstance(kUnknownClass, nullptr, 0x14, IID_IUnknown, &object), E_FAIL);
    CLSID clsid{};
    EXPECT_EQ(CLSIDFromProgID("Test.LocalOnly.1", &clsid), S_OK);
    // Takes the ProgID away together with the class, as the failed lookup below shows.
    EXPECT_EQ(RevokeComClass(local), S_OK);
    EXPECT_EQ(CLSIDFromProgID("Test.LocalOnly.1", &clsid), CO_E_CLASSSTRING);
}

}  // namespace
