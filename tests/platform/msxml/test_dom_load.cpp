// Loading documents: paths, parse errors, DOCTYPEs and IDs, whitespace.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "kora/msxml_dom.h"
#include "msxml_test_util.h"

using namespace kora::com;
using namespace MSXML2;
using msxml_test::NewDocument;
using msxml_test::NewLenientDocument;
using msxml_test::Utf8;

namespace {

// Checks how a document is filled from a file or from a string, and what a failed attempt leaves
// behind. Each test gets a document from NewDocument, or from NewLenientDocument where a DOCTYPE
// must pass, calls load or loadXML, and then reads the result from the return value, parseError
// and the tree. Content or a source that cannot be loaded gives VARIANT_FALSE with a filled parse
// error, while a wrong argument type or an unsupported property raises _com_error. Settings stay
// on a document from one load to the next, so the order of property changes and loads within a
// test matters.
constexpr uint32_t kXmlError = 0xC00CE000u;

// A configuration document in the layout of the framework's files: the
// DOCTYPE names another element than the root and declares the group ids.
const char* const kStationDocument =
    "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?> <!DOCTYPE GeneralConfiguration [    "
    "<!ELEMENT ItemGroup (ConfigItem*)>    <!ATTLIST ItemGroup    id ID #REQUIRED>]><StationConfiguration>   "
    "<ItemGroup id=\"StringItems\">      <ConfigItem name=\"TesterName\" value=\"Bench 4\"/>      "
    "<ConfigItem name=\"COMPort\" value=\"COM1\"/>   </ItemGroup>   <ItemGroup id=\"DoubleItems\">   "
    "</ItemGroup>"
    "   <ItemGroup id=\"BoolItems\">      <ConfigItem name=\"suppressModalDlg\" value=\"1\"/>   </ItemGroup>"
    "</StationConfiguration>";

// Every spelling must reach the one file written under Root(), so a drive C: in either case and a
// bare leading backslash all stand for that folder.
TEST(MsxmlDomLoad, LoadsWindowsPathsNativePathsAndFileUrls) {
    const std::string folder = msxml_test::Root() + "/Vantor/TARNIK/Databases";
    std::filesystem::create_directories(folder);
    kora_test::WriteFileBytes(folder + "/EquipConfig.xml",
                              "<Equipments><Equipment identifier=\"PSU1\"/></Equipments>");
    const std::string sources[] = {
        "C:\\Vantor\\TARNIK\\Databases\\EquipConfig.xml",
        "c:/Vantor/TARNIK/Databases/EquipConfig.xml",
        "\\Vantor\\TARNIK\\Databases\\..\\Databases\\EquipConfig.xml",
        folder + "/EquipConfig.xml",
        "file://" + folder + "/EquipConfig.xml",
        "file:///C:/Vantor/TARNIK/Databases/EquipConfig.xml",
    };
    for (const std::string& source : sources) {
        IXMLDOMDocument2Ptr doc = NewDocument();
        ASSERT_EQ(doc->load(_variant_t(source)), VARIANT_TRUE)
            << source << ": " << Utf8(doc->parseError()->reason());
        EXPECT_EQ(doc->getElementsByTagName("Equipment")->length(), 1) << source;
        // The document reports the source exactly as the caller wrote it, not the native path it
        // was resolved to.
        EXPECT_EQ(Utf8(doc->url()), source);
        EXPECT_EQ(doc->parseError()->errorCode(), 0);
        // 4 is the completed state.
        EXPECT_EQ(doc->readyState(), 4);
    }
    // A relative Windows path is taken against the current folder.
    const std::filesystem::path saved = std::filesystem::current_path();
    // The bin folder exists only as a starting point: from it, ..\Databases climbs to TARNIK and
    // down to the file written above.
    std::filesystem::create_directories(msxml_test::Root() + "/Vantor/TARNIK/bin");
    std::filesystem::current_path(msxml_test::Root() + "/Vantor/TARNIK/bin");
    IXMLDOMDocument2Ptr relative = NewDocument();
    const VARIANT_BOOL loaded = relative->load(_variant_t("..\\Databases\\EquipConfig.xml"));
    // The current folder belongs to the whole process, so it is put back before the result is
    // checked.
    std::filesystem::current_path(saved);
    EXPECT_EQ(loaded, VARIANT_TRUE) << Utf8(relative->parseError()->reason());
}

// Should a load wait on a FIFO, opens it for writing after a while so that the
// wait ends (and the test fails instead of hanging).
class FifoUnblocker {
  public:
    explicit FifoUnblocker(std::string path)
        : path_(std::move(path)), thread_([this] {
              const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
              // Polls every 20 ms so that the destructor is served quickly. Only after ten seconds
              // does each round also try to open the FIFO.
              while (!done_) {
                  if (std::chrono::steady_clock::now() > deadline) {
                      // A non-blocking open for writing fails while no one has the FIFO open for
                      // reading. Getting a descriptor therefore proves that a load is waiting, and
                      // closing it again gives that reader its end of file.
                      const int fd = ::open(path_.c_str(), O_WRONLY | O_NONBLOCK);
                      if (fd >= 0) {
                          unblocked_ = true;
                          ::close(fd);
                      }
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(20));
              }
          }) {}
    ~FifoUnblocker() {
        // Must be set before the join, since the thread leaves its loop only on this flag.
        done_ = true;
        thread_.join();
    }
    bool unblocked() const { return unblocked_; }

  private:
    std::string path_;
    // Atomic because the test's thread and the polling thread both use these flags without a lock.
    std::atomic<bool> done_{false};
    std::atomic<bool> unblocked_{false};
    // Declared last on purpose: members are initialised in declaration order, and the thread reads
    // the path and both flags as soon as it starts.
    std::thread thread_;
};

TEST(MsxmlDomLoad, MissingUnreadableAndRemoteSourcesAreNotLoaded) {
    const std::string folder = msxml_test::Folder("missing");
    const std::string fifo = folder + "/fifo.xml";
    // mkfifo fails if the name already exists, so the folder must hold no leftover from an earlier
    // run.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    FifoUnblocker unblocker(fifo);
    struct Case {
        std::string source;
        HRESULT code;
        const char* reason;
    };
    // A missing file and a missing folder give the same code. A folder and a FIFO do exist but are
    // not regular files, so they count as access denied, and a remote URL shares that code with a
    // reason of its own.
    const Case cases[] = {
        {folder + "/absent.xml", INET_E_OBJECT_NOT_FOUND, "The system cannot locate the object specified."},
        {"C:\\no\\such\\folder\\file.xml", INET_E_OBJECT_NOT_FOUND,
         "The system cannot locate the object specified."},
        {folder, E_ACCESSDENIED, "Access is denied."},
        {fifo, E_ACCESSDENIED, "Access is denied."},
        {"http://example.com/config.xml", E_ACCESSDENIED,
         "Only local files can be loaded: network access is not allowed."},
    };
    for (const Case& c : cases) {
        IXMLDOMDocument2Ptr doc = NewDocument();
        // Gives the document a tree first, so that the emptiness checked below shows that the
        // failed load cleared it.
        ASSERT_EQ(doc->loadXML("<previous/>"), VARIANT_TRUE);
        EXPECT_EQ(doc->load(_variant_t(c.source)), VARIANT_FALSE) << c.source;
        IXMLDOMParseErrorPtr error = doc->parseError();
        EXPECT_EQ(error->errorCode(), c.code) << c.source;
        EXPECT_EQ(Utf8(error->reason()), c.reason);
        EXPECT_EQ(Utf8(error->url()), c.source);
        // A failed load leaves an empty document.
        EXPECT_FALSE(doc->documentElement());
        EXPECT_EQ(doc->childNodes()->length(), 0);
        // The failed source is kept in the parse error only; the document itself has no URL.
        EXPECT_EQ(Utf8(doc->url()), "");
    }
    EXPECT_FALSE(unblocker.unblocked()) << "load waited on the FIFO";
    IXMLDOMDocument2Ptr doc = NewDocument();
    try {
        // An integer is no kind of source, so the call throws instead of returning VARIANT_FALSE
        // with a parse error.
        doc->load(_variant_t(int32_t{3}));
        FAIL();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_INVALIDARG);
    }
}

struct ErrorCase {
    const char* name;
    std::string bytes;
    // True writes the bytes to a file and loads that, so the parser sees them undecoded. False
    // turns them from UTF-8 into a string first, which is why the two encoding cases have to be
    // files.
    bool asFile;
    // Counted from 1.
    int line;
    const char* reasonPart;
    // The whole source line at which the error was found, indentation included and without its
    // line break.
    const char* srcText;
};

// GoogleTest finds this overload by argument lookup and prints the case by its name in messages.
void PrintTo(const ErrorCase& c, std::ostream* os) {
    *os << c.name;
}

class MsxmlParseError : public ::testing::TestWithParam<ErrorCase> {};

TEST_P(MsxmlParseError, ReportsReasonLineAndSourceText) {
    const ErrorCase& c = GetParam();
    IXMLDOMDocument2Ptr doc = NewDocument();
    VARIANT_BOOL loaded;
    if (c.asFile) {
        // The case name doubles as folder name and test name suffix, so it must be unique and hold
        // only letters, digits and underscores.
        const std::string path = msxml_test::Folder(c.name) + "/bad.xml";
        kora_test::WriteFileBytes(path, c.bytes);
        loaded = doc->load(_variant_t(path));
    } else {
        loaded = doc->loadXML(_bstr_t::FromUtf8(c.bytes));
    }
    ASSERT_EQ(loaded, VARIANT_FALSE);
    IXMLDOMParseErrorPtr error = doc->parseError();
    // Dropping the low 12 bits accepts any code from 0xC00CE000 to 0xC00CEFFF, so the test does
    // not depend on which parse error it was.
    EXPECT_EQ(static_cast<uint32_t>(error->errorCode()) & 0xFFFFF000u, kXmlError);
    EXPECT_NE(Utf8(error->reason()).find(c.reasonPart), std::string::npos) << Utf8(error->reason());
    EXPECT_EQ(error->line(), c.line);
    EXPECT_EQ(Utf8(error->srcText()), c.srcText);
    EXPECT_FALSE(doc->documentElement());
}

INSTANTIATE_TEST_SUITE_P(
    MsxmlTable, MsxmlParseError,
    ::testing::Values(
        ErrorCase{"truncated", "<a>\n  <b>x</b>\n  <c>", false, 3, "Premature end of data", "  <c>"},
        ErrorCase{"mismatch", "<a>\n  <b></c>\n</a>", false, 2, "Opening and ending tag mismatch",
                  "  <b></c>"},
        ErrorCase{"two_roots", "<a/>\n<b/>", false, 2, "Extra content at the end of the document", "<b/>"},
        ErrorCase{"prefix", "<p:a/>", false, 1, "Namespace prefix p on a is not defined", "<p:a/>"},
        ErrorCase{"empty", "", false, 1, "Document is empty", ""},
        ErrorCase{"not_utf8", "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<a>caf\xE9</a>", true, 2,
                  "Input is not proper UTF-8", "<a>caf\xEF\xBF\xBD</a>"},
        ErrorCase{"unknown_encoding", "<?xml version=\"1.0\" encoding=\"x-unknown\"?>\n<a/>", true, 1,
                  "Unsupported encoding x-unknown", "<?xml version=\"1.0\" encoding=\"x-unknown\"?>"},
        ErrorCase{"bad_attribute", "<a>\n<b c=\"1\" c=\"2\"/>\n</a>", true, 2, "Attribute c redefined",
                  "<b c=\"1\" c=\"2\"/>"}),
    [](const ::testing::TestParamInfo<ErrorCase>& param) { return std::string(param.param.name); });

TEST(MsxmlDomLoad, DeclaredEncodingOfFilesIsHonouredAndOfTextIgnored) {
    const std::string path = msxml_test::Folder("encoding") + "/w.xml";
    // In Windows-1252 the byte 80 is the euro sign and E9 is é; read as UTF-8, the same two bytes
    // would be malformed.
    kora_test::WriteFileBytes(path, "<?xml version=\"1.0\" encoding=\"Windows-1252\"?>\r\n<a>\x80\xE9</a>");
    IXMLDOMDocument2Ptr doc = NewDocument();
    ASSERT_EQ(doc->load(_variant_t(path)), VARIANT_TRUE) << Utf8(doc->parseError()->reason());
    EXPECT_EQ(doc->documentElement()->text().wstr(), u"\u20AC\u00E9");
    // The XML declaration shows up as a processing instruction ahead of the root, and its data
    // leaves out the target "xml".
    EXPECT_EQ(Utf8(IXMLDOMProcessingInstructionPtr(doc->firstChild())->data()),
              "version=\"1.0\" encoding=\"Windows-1252\"");

    // Text is text already: the declaration's encoding does not apply.
    ASSERT_EQ(doc->loadXML(u"<?xml version='1.0' encoding='Windows-1252' standalone='yes'?><a>\u20AC</a>"),
              VARIANT_TRUE);
    EXPECT_EQ(doc->documentElement()->text().wstr(), u"\u20AC");
    // The source used single quotes and the data has double ones, so it is not a plain copy of the
    // declaration's text.
    EXPECT_EQ(Utf8(doc->firstChild()->text()),
              "version=\"1.0\" encoding=\"Windows-1252\" standalone=\"yes\"");
    ASSERT_EQ(doc->loadXML("<a/>"), VARIANT_TRUE);
    EXPECT_EQ(doc->firstChild()->nodeType(), NODE_ELEMENT);  // no declaration, no PI
}

// One document goes through three stages with the same text, each lifting one obstacle: first the
// ban on DTDs stops it, then validation, and finally it loads.
TEST(MsxmlDomLoad, DoctypeNeedsProhibitDtdOffAndValidationOff) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    EXPECT_EQ(doc->getProperty("ProhibitDTD").boolVal(), VARIANT_TRUE);
    ASSERT_EQ(doc->loadXML(kStationDocument), VARIANT_FALSE);
    EXPECT_EQ(Utf8(doc->parseError()->reason()), "DTD is prohibited.");
    EXPECT_EQ(doc->parseError()->line(), 1);

    doc->setProperty("ProhibitDTD", _variant_t(false));
    EXPECT_EQ(doc->validateOnParse(), VARIANT_TRUE);
    ASSERT_EQ(doc->loadXML(kStationDocument), VARIANT_FALSE);  // the root is not the DOCTYPE's element
    EXPECT_NE(Utf8(doc->parseError()->reason()), "");

    // Turning validation off does not skip the internal subset: its ATTLIST is still what makes
    // the id attributes findable by nodeFromID below.
    doc->put_validateOnParse(VARIANT_FALSE);
    ASSERT_EQ(doc->loadXML(kStationDocument), VARIANT_TRUE) << Utf8(doc->parseError()->reason());
    EXPECT_EQ(Utf8(doc->documentElement()->nodeName()), "StationConfiguration");
    EXPECT_EQ(Utf8(doc->doctype()->name()), "GeneralConfiguration");

    IXMLDOMElementPtr strings = IXMLDOMElementPtr(doc->nodeFromID("StringItems"));
    ASSERT_TRUE(strings);
    IXMLDOMNodeListPtr items = strings->getElementsByTagName("ConfigItem");
    ASSERT_EQ(items->length(), 2);
    // Items count from 0, so item(1) is the COMPort entry with the value COM1.
    EXPECT_EQ(Utf8(IXMLDOMElementPtr(items->item(1))->getAttribute("value").bstr()), "COM1");
    ASSERT_TRUE(doc->nodeFromID("DoubleItems"));
    EXPECT_EQ(IXMLDOMElementPtr(doc->nodeFromID("DoubleItems"))->getElementsByTagName("ConfigItem")->length(),
              0);
    EXPECT_FALSE(doc->nodeFromID("LongItems"));
    // IDs are matched by exact case; like an unknown ID, a mismatch gives a null node and no
    // exception.
    EXPECT_FALSE(doc->nodeFromID("stringitems"));

    // A removed group is no longer found.
    doc->documentElement()->removeChild(strings);
    EXPECT_FALSE(doc->nodeFromID("StringItems"));
}

TEST(MsxmlDomLoad, IdsNeedTheirDeclaration) {
    IXMLDOMDocument2Ptr doc = NewLenientDocument();
    // No ATTLIST: the id attributes are plain attributes.
    ASSERT_EQ(
        doc->loadXML("<!DOCTYPE G [<!ELEMENT ItemGroup (ConfigItem*)>]><S><ItemGroup id=\"StringItems\">"
                     "<ConfigItem name=\"a\" value=\"b\"/></ItemGroup></S>"),
        VARIANT_TRUE);
    EXPECT_FALSE(doc->nodeFromID("StringItems"));
    // Without any DOCTYPE the result is the same: the name "id" alone does not make an attribute
    // an ID.
    ASSERT_EQ(doc->loadXML("<S><ItemGroup id=\"StringItems\"/></S>"), VARIANT_TRUE);
    EXPECT_FALSE(doc->nodeFromID("StringItems"));
    // Internal entities are expanded.
    ASSERT_EQ(doc->loadXML("<!DOCTYPE a [<!ENTITY who 'bench'>]><a>hello &who;</a>"), VARIANT_TRUE);
    EXPECT_EQ(Utf8(doc->documentElement()->text()), "hello bench");
}

TEST(MsxmlDomLoad, WhitespaceOnlyTextIsDroppedUnlessPreserved) {
    const char* text = "<a>\n  <b> x </b>\n  <c xml:space=\"preserve\"> <d/> </c>\n  <e>\t</e>\n</a>";
    IXMLDOMDocument2Ptr doc = NewDocument();
    ASSERT_EQ(doc->loadXML(text), VARIANT_TRUE);
    IXMLDOMElementPtr a = doc->documentElement();
    // Only b, c and e remain, as the line breaks and indents between them are dropped.
    EXPECT_EQ(a->childNodes()->length(), 3);
    // Text with any other character in it keeps its surrounding blanks.
    EXPECT_EQ(Utf8(a->selectSingleNode("b")->text()), " x ");
    // xml:space="preserve" keeps both blanks around d, which makes three children.
    EXPECT_EQ(a->selectSingleNode("c")->childNodes()->length(), 3);
    EXPECT_EQ(a->selectSingleNode("e")->childNodes()->length(), 0);
    // The same text has to be parsed again for the setting to show. Now the four whitespace runs
    // in a count beside its three elements, giving 7.
    doc->put_preserveWhiteSpace(VARIANT_TRUE);
    ASSERT_EQ(doc->loadXML(text), VARIANT_TRUE);
    EXPECT_EQ(doc->documentElement()->childNodes()->length(), 7);
}

TEST(MsxmlDomLoad, PropertiesAcceptWhatIsSupported) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    EXPECT_EQ(doc->setProperty("SelectionLanguage", "XPath"), S_OK);
    EXPECT_EQ(doc->setProperty("NewParser", _variant_t(true)), S_OK);
    EXPECT_EQ(doc->setProperty("AllowDocumentFunction", _variant_t(false)), S_OK);
    EXPECT_EQ(Utf8(doc->getProperty("SelectionLanguage").bstr()), "XPath");
    struct Case {
        const char* name;
        _variant_t value;
        HRESULT code;
    };
    // An unknown name or a malformed value is E_INVALIDARG. Asking for a feature that is not
    // provided is E_NOTIMPL, so AllowDocumentFunction takes false above but refuses true here.
    const Case cases[] = {
        {"SelectionLanguage", _variant_t("XSLPattern"), E_INVALIDARG},
        {"SelectionNamespaces", _variant_t("xmlns:a=unquoted"), E_INVALIDARG},
        {"ResolveExternals", _variant_t(true), E_NOTIMPL},
        {"AllowDocumentFunction", _variant_t(true), E_NOTIMPL},
        {"AllowXsltScript", _variant_t(true), E_NOTIMPL},
        {"ProhibitDTD", _variant_t("no"), E_INVALIDARG},
        {"NoSuchProperty", _variant_t(true), E_INVALIDARG},
    };
    for (const Case& c : cases) {
        try {
            doc->setProperty(c.name, c.value);
            // Reached only when the call did not throw; it records the failure and lets the
            // remaining cases run.
            ADD_FAILURE() << c.name;
        } catch (const _com_error& e) {
            EXPECT_EQ(e.Error(), c.code) << c.name;
        }
    }
    try {
        // The dedicated setter refuses in the same way as setProperty with "ResolveExternals".
        doc->put_resolveExternals(VARIANT_TRUE);
        ADD_FAILURE();
    } catch (const _com_error& e) {
        EXPECT_EQ(e.Error(), E_NOTIMPL);
    }
    doc->put_async(VARIANT_FALSE);
    EXPECT_EQ(doc->async(), VARIANT_FALSE);
}

}  // namespace
