// The XML helpers on the MSXML layer: documents loaded or started afresh,
// selections that never raise, narrowing, attribute look-ups, elements built
// from records and indented Windows-1252 files with CRLF line ends.
#include <gtest/gtest.h>

#include <string>

#include "XmlHelpers.h"
#include "nv_fixtures.h"
#include "kora/com_runtime.h"
#include "kora/msxml_sax.h"
#include "kora_test/test_files.h"

namespace {

using kora::com::_bstr_t;
using kora::com::_com_error;

using nv_test::FailingClass;

// Shorthand for writing a record tree inline. Attributes and children go into the record in the
// order given, which the comparisons with serialised elements rely on.
XmlElementRecord Element(const std::string& tag, XmlAttributeList attributes = {},
                         std::vector<XmlElementRecord> children = {}) {
    XmlElementRecord record;
    record.m_TagName = tag;
    record.m_Attributes = std::move(attributes);
    record.m_Children = std::move(children);
    return record;
}

// The only child of a document: the declaration.
void ExpectOnlyTheDeclaration(const MSXML2::IXMLDOMDocumentPtr& document) {
    // A failed ASSERT returns from this helper only, so the calling test goes on; the check still
    // keeps a null document from being dereferenced here.
    ASSERT_TRUE(document);
    ASSERT_EQ(document->childNodes()->length(), 1);
    const MSXML2::IXMLDOMNodePtr first = document->firstChild();
    EXPECT_EQ(first->nodeType(), MSXML2::NODE_PROCESSING_INSTRUCTION);
    EXPECT_EQ(first->nodeName().ansi(), "xml");
}

class XmlHelpersTest : public ::testing::Test {
  protected:
    kora_test::ScratchFolder folder_;
};

// The second argument picks the mode: 1 starts afresh and ignores a readable file at the path,
// while 0 tries the file and falls back to a fresh document when it is missing or, like "<root>"
// without its end tag, not well-formed.
TEST_F(XmlHelpersTest, LoadingGivesTheFileOrAFreshDocument) {
    ExpectOnlyTheDeclaration(LoadXmlDocument((folder_ / "missing.xml").string(), 0));
    const std::string path = folder_.Write("a.xml", "<root><child n=\"1\"/></root>").string();
    const MSXML2::IXMLDOMDocumentPtr loaded = LoadXmlDocument(path, 0);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->documentElement()->tagName().ansi(), "root");
    ExpectOnlyTheDeclaration(LoadXmlDocument(path, 1));
    ExpectOnlyTheDeclaration(LoadXmlDocument(folder_.Write("bad.xml", "<root>").string(), 0));
    // The declaration a fresh document gets.
    const MSXML2::IXMLDOMProcessingInstructionPtr declaration(LoadXmlDocument(path, 1)->firstChild());
    EXPECT_EQ(declaration->data().ansi(), kXmlDeclarationData);

    // While the document class cannot be created there is no fresh document to fall back on, so
    // the result is null although the file is readable. The guard comes last because it lasts
    // until the end of the test.
    const FailingClass failing(MSXML2::CLSID_DOMDocument60, "");
    EXPECT_FALSE(LoadXmlDocument(path, 0));
}

TEST_F(XmlHelpersTest, SelectionsNeverRaise) {
    const MSXML2::IXMLDOMDocumentPtr document =
        LoadXmlDocument(folder_.Write("a.xml", "<root><a/><b/><a/></root>").string(), 0);
    ASSERT_TRUE(document);
    const MSXML2::IXMLDOMNodePtr root = document->documentElement();
    ASSERT_TRUE(SelectXmlNodes(root, "a"));
    EXPECT_EQ(SelectXmlNodes(root, "a")->length(), 2);
    EXPECT_TRUE(SelectXmlNode(root, "b"));
    EXPECT_FALSE(SelectXmlNode(root, "c"));
    // A malformed expression gives null instead of raising, and so does a null node. SelectXmlNode
    // also gives null when nothing matches, so its caller cannot tell these cases apart.
    EXPECT_FALSE(SelectXmlNodes(root, "[[bad"));
    EXPECT_FALSE(SelectXmlNode(root, "[[bad"));
    EXPECT_FALSE(SelectXmlNodes(nullptr, "*"));
    EXPECT_FALSE(SelectXmlNode(nullptr, "*"));
}

TEST_F(XmlHelpersTest, NamesAndTextsAreNarrowedByTheirLowByte) {
    const MSXML2::IXMLDOMDocumentPtr document = LoadXmlDocument("", 1);
    ASSERT_TRUE(document);
    ASSERT_EQ(document->loadXML(_bstr_t(u"<r\u00E9>x\u20ACy\u00E9</r\u00E9>")), kora::com::VARIANT_TRUE);
    std::string name;
    std::string text;
    ASSERT_TRUE(GetXmlNodeName(document->documentElement(), name));
    ASSERT_TRUE(GetXmlNodeText(document->documentElement(), text));
    EXPECT_EQ(name, "r\xE9");
    EXPECT_EQ(text, "x\xACy\xE9");  // U+20AC keeps its low byte, not the code page's 0x80
    // A null node returns false and leaves the output string alone; the preset text would show an
    // overwrite.
    name = "kept";
    EXPECT_FALSE(GetXmlNodeName(nullptr, name));
    EXPECT_FALSE(GetXmlNodeText(nullptr, text));
    EXPECT_EQ(name, "kept");
}

TEST(XmlAttributes, LookUpsTakeTheFirstPairByExactName) {
    const XmlAttributeList attributes = {{"Name", "a"}, {"Name", "b"}, {"Length", "4"}};
    struct Case {
        const char* name;
        const char* found;
        const char* value;
        bool has;
    };
    // In the second row "b" is the value of the later Name pair, so the answer is false: the first
    // pair decides. In the last row the look-up gives an empty string for an absent name, yet the
    // value test says false, so it tells absent from empty.
    const Case cases[] = {
        {"Name", "a", "a", true},  {"Name", "a", "b", false}, {"name", "", "a", false},
        {"Nam", "", "a", false},   {"Length", "4", "4", true}, {"Value", "", "", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(FindXmlAttribute(attributes, c.name), c.found) << c.name;
        EXPECT_EQ(HasXmlAttributeValue(attributes, c.name, c.value), c.has) << c.name << "=" << c.value;
    }
}

TEST_F(XmlHelpersTest, ElementsAreBuiltFromRecords) {
    const MSXML2::IXMLDOMDocumentPtr document = LoadXmlDocument("", 1);
    XmlElementRecord record =
        Element("", {{"Length", "2"}, {"Name", "x"}},
                {Element("Stream", {{"Name", "a"}}), Element("Stream", {{"Name", "b"}})});
    const MSXML2::IXMLDOMElementPtr element = BuildXmlElement(document, record);
    // The builder writes the substitute tag name back into the caller's record, so the record must
    // be modifiable and may differ after the call.
    EXPECT_EQ(record.m_TagName, kXmlEmptyTagName);
    EXPECT_EQ(element->xml().ansi(),
              "<EmptyTagName Length=\"2\" Name=\"x\"><Stream Name=\"a\"/><Stream Name=\"b\"/></EmptyTagName>");
    // One name twice: an element carries an attribute once, so the later
    // pair replaces the earlier in place.
    XmlElementRecord twice = Element("e", {{"Name", "a"}, {"Name", "b"}});
    EXPECT_EQ(BuildXmlElement(document, twice)->xml().ansi(), "<e Name=\"b\"/>");
    EXPECT_THROW(BuildXmlElement(nullptr, twice), _com_error);
}

TEST_F(XmlHelpersTest, SavedFilesAreIndentedWindows1252WithCrLfOnly) {
    const std::string path = (folder_ / "saved.xml").string();
    // The name holds the Windows-1252 bytes 0xE9 and 0x80. The line feed and carriage return
    // inside attribute values and the empty tag name give the checks below their hard cases.
    XmlElementRecord root =
        Element("Storage", {{"Name", "caf\xE9 \x80"}},
                {Element("Stream", {{"Length", "0"}, {"Name", "a\nb"}, {"Value", "c\rd"}}), Element("")});
    ASSERT_TRUE(SaveXmlDocument(path, root));
    const std::string bytes = kora_test::ReadFileBytes(path);
    EXPECT_EQ(bytes.substr(0, bytes.find('\n') + 1),
              "<?xml version=\"1.0\" encoding=\"Windows-1252\" standalone=\"yes\"?>\r\n");
    EXPECT_NE(bytes.find("\t<Stream Length=\"0\""), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("\t<EmptyTagName/>\r\n"), std::string::npos) << bytes;
    EXPECT_NE(bytes.find("Name=\"caf\xE9 \x80\""), std::string::npos) << bytes;  // Windows-1252 bytes
    // Each LF needs a CR before it and each CR an LF after it. This covers the attribute values
    // too: written raw, their single LF and CR would fail the scan.
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        if (bytes[at] == '\n') {
            EXPECT_TRUE(at > 0 && bytes[at - 1] == '\r') << "a bare LF at " << at;
        }
        if (bytes[at] == '\r') {
            EXPECT_TRUE(at + 1 < bytes.size() && bytes[at + 1] == '\n') << "a bare CR at " << at;
        }
    }
    // The file reads back with its texts.
    const MSXML2::IXMLDOMDocumentPtr document = LoadXmlDocument(path, 0);
    std::vector<XmlElementRecord> children;
    CollectChildElements(document->documentElement(), children);
    ASSERT_EQ(children.size(), 2u);
    EXPECT_EQ(children[0].m_TagName, "Stream");
    // An XML parser turns a raw line break in an attribute value into a space, so getting the LF
    // and CR back means they were written as character references.
    EXPECT_EQ(children[0].m_Attributes,
              (XmlAttributeList{{"Length", "0"}, {"Name", "a\nb"}, {"Value", "c\rd"}}));
}

TEST_F(XmlHelpersTest, FailuresAreReportedAndLeaveTheFileAsItWas) {
    const std::string path = folder_.Write("kept.xml", "old").string();
    XmlElementRecord root = Element("Storage");
    {
        const FailingClass failing(MSXML2::CLSID_MXXMLWriter60, "");
        EXPECT_FALSE(SaveXmlDocument(path, root));
    }
    {
        const FailingClass failing(MSXML2::CLSID_SAXXMLReader60, "");
        EXPECT_FALSE(SaveXmlDocument(path, root));
    }
    // Neither failure may truncate the target: the old content has to survive a save that cannot
    // be completed.
    EXPECT_EQ(kora_test::ReadFileBytes(path), "old");
    EXPECT_FALSE(SaveXmlDocument((folder_ / "no-folder" / "x.xml").string(), root));
    EXPECT_FALSE(SaveXmlDocument(folder_.Root().string(), root));  // a folder
    EXPECT_FALSE(WriteIndentedXml(nullptr, path));
    {
        // A failing document class raises out of SaveXmlDocument, whereas a failing writer or
        // reader class above gives false; callers have to handle both.
        const FailingClass failing(MSXML2::CLSID_DOMDocument60, MSXML2::DOMDocument60::kProgID);
        EXPECT_THROW(SaveXmlDocument(path, root), _com_error);
    }
    EXPECT_EQ(kora_test::ReadFileBytes(path), "old");
    // Windows paths go below the root of drive C.
    ASSERT_TRUE(SaveXmlDocument("C:\\" + std::filesystem::relative(folder_ / "win.xml", kora_test::TestRoot()).string(),
                                root));
    // The path passed in was the place of win.xml relative to TestRoot, put behind the drive, so
    // finding the file in the scratch folder shows that the root of C maps to TestRoot.
    EXPECT_EQ(kora_test::ReadFileBytes(folder_ / "win.xml").substr(0, 5), "<?xml");
}

}  // namespace
