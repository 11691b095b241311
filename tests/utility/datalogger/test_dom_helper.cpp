// The DOM helper: the descendant searches and the direct-child lookups beside
// them, texts in the system code page, the guards, the mode without a
// document, and the COM error exception.

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "XMLDomHelper.h"
#include "datalog_test_util.h"
#include "kora/com_runtime.h"

namespace {

using kora::com::_com_error;
using MSXML2::IXMLDOMElementPtr;

// A helper holding the document of the text; its document element in `root`.
struct Loaded {
    // The document goes into the helper first and the root is taken back from it, so both refer to
    // the same document. As the later member, root is released before helper.
    explicit Loaded(const std::string& xml) {
        MSXML2::IXMLDOMDocument2Ptr document = datalog_test::Parse(xml);
        // EXPECT and not ASSERT, because a fatal assertion returns from its function, which a
        // constructor does not allow. The message carries the XML, so a bad text shows which test
        // it came from.
        EXPECT_TRUE(document) << xml;
        helper.SetDocument(document);
        root = helper.GetDocument()->documentElement();
    }
    CXMLDomHelper helper;
    IXMLDOMElementPtr root;
};

// The result has one entry per element in the order found. An element without an id gives an empty
// text instead of being left out, so a wrong hit still shows up in the comparison.
std::vector<std::string> Ids(CXMLDomHelper& helper, const std::vector<IXMLDOMElementPtr>& elements) {
    std::vector<std::string> ids;
    for (const IXMLDOMElementPtr& element : elements)
        ids.push_back(helper.Attribute(element, "id"));
    return ids;
}

TEST(DataLogDomHelper, DescendantSearchesFindDeeperElementsInDocumentOrder) {
    Loaded doc(
        "<Test><Time/><DataSetCollection id='c'><Name id='deep'>Carrier 0</Name></DataSetCollection>"
        "<Name id='own'>MaxPower</Name><b id='1'><b id='2'/></b><b id='3'/></Test>");
    // The collection's Name comes first in document order, although the test
    // has a Name of its own further down.
    EXPECT_EQ(doc.helper.Attribute(doc.helper.FirstElementByName(doc.root, "Name"), "id"), "deep");
    // ChildText uses the same deep search as FirstElementByName: it gives the text of the nested
    // Name, where DirectChildText below gives "MaxPower".
    EXPECT_EQ(doc.helper.ChildText(doc.root, "Name"), "Carrier 0");
    // An element comes before those nested in it, and these come before its next sibling, hence 1,
    // 2, 3. ChildrenByName further down leaves out 2, whose parent is b 1 and not the root.
    EXPECT_EQ(Ids(doc.helper, doc.helper.ElementsByName(doc.root, "b")), (std::vector<std::string>{"1", "2", "3"}));
    // A name that is not found gives a null pointer or an empty list, not an exception.
    EXPECT_FALSE(doc.helper.FirstElementByName(doc.root, "Missing"));
    EXPECT_TRUE(doc.helper.ElementsByName(doc.root, "Missing").empty());

    // The direct-child lookups take only what stands right below.
    EXPECT_EQ(doc.helper.Attribute(doc.helper.FirstChildByName(doc.root, "Name"), "id"), "own");
    EXPECT_EQ(doc.helper.DirectChildText(doc.root, "Name"), "MaxPower");
    EXPECT_EQ(Ids(doc.helper, doc.helper.ChildrenByName(doc.root, "b")), (std::vector<std::string>{"1", "3"}));
    // Time has no content, yet it is found: the lookup goes by the name alone.
    EXPECT_TRUE(doc.helper.FirstChildByName(doc.root, "Time"));
    EXPECT_EQ(doc.helper.DirectChildText(doc.root, "Missing"), "");
}

TEST(DataLogDomHelper, TextsAttributesAndNames) {
    // Y mixes its own text with that of Z, so its text is "ab" + "cd" + "ef". W is there but
    // empty, and Q is not there at all; both give the empty text.
    Loaded doc("<X a='v' empty=''><Y>ab<Z>cd</Z>ef</Y><W/></X>");
    struct Case {
        const char* what;
        std::string got;
        std::string expected;
    } cases[] = {
        {"nested text joined", doc.helper.ChildText(doc.root, "Y"), "abcdef"},
        {"element without text", doc.helper.ChildText(doc.root, "W"), ""},
        {"absent element", doc.helper.ChildText(doc.root, "Q"), ""},
        {"attribute", doc.helper.Attribute(doc.root, "a"), "v"},
        {"attribute set to the empty text", doc.helper.Attribute(doc.root, "empty"), ""},
        {"absent attribute", doc.helper.Attribute(doc.root, "missing"), ""},
        {"node name", doc.helper.NodeName(doc.root), "X"},
        {"name of a null node", doc.helper.NodeName(nullptr), ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expected) << c.what;
}

TEST(DataLogDomHelper, NullNodesChangeNothing) {
    // The default constructor makes an empty document, so the guards below are met by a helper
    // that could do the work if it were given a node.
    CXMLDomHelper helper;
    MSXML2::IXMLDOMDocumentPtr document = helper.GetDocument();
    ASSERT_TRUE(document);
    EXPECT_FALSE(helper.CreateChild(nullptr, "A"));
    EXPECT_FALSE(helper.CreateChildWithText(nullptr, "A", "text"));
    // No result is checked here; the last check, that the document has no children, shows that
    // nothing was added.
    helper.AddChildWithText(nullptr, "A", "text");
    EXPECT_FALSE(helper.SetAttribute(nullptr, "a", "v"));
    EXPECT_FALSE(helper.FirstElementByName(nullptr, "A"));
    EXPECT_TRUE(helper.ElementsByName(nullptr, "A").empty());
    EXPECT_FALSE(helper.FirstChildByName(nullptr, "A"));
    EXPECT_EQ(helper.ChildText(nullptr, "A"), "");
    EXPECT_EQ(helper.Attribute(nullptr, "a"), "");
    EXPECT_FALSE(document->hasChildNodes());
}

TEST(DataLogDomHelper, BuildsChildrenInOrderWithTextsInTheSystemCodePage) {
    CXMLDomHelper helper;
    MSXML2::IXMLDOMDocumentPtr document = helper.GetDocument();
    // The document itself is passed as the parent, which makes R the document element. The same
    // call adds children to elements later.
    IXMLDOMElementPtr root = helper.CreateChild(document, "R");
    ASSERT_TRUE(root);
    // The literal is split because C is a hexadecimal digit and would otherwise become part of the
    // escape. The "\xB5s" below needs no split, as s is not one.
    EXPECT_TRUE(helper.SetAttribute(root, "unit", "\xB0" "C"));  // "°C" in Windows-1252
    helper.CreateChildWithText(root, "U", "\xB5s");               // "µs"
    helper.CreateChildWithText(root, "Empty", "");
    helper.AddChildWithText(root, "A", "\x80");  // "€"
    helper.CreateChild(root, "Last");
    // One byte of the code page becomes two bytes of UTF-8 for the degree and micro signs and
    // three for the euro sign. The children stand in the order of the calls, and the text ends
    // with a line break.
    EXPECT_EQ(document->xml().utf8(),
              "<R unit=\"\xC2\xB0" "C\"><U>\xC2\xB5s</U><Empty/><A>\xE2\x82\xAC</A><Last/></R>\r\n");
    // Reading converts back, so callers see the same single byte that they passed in.
    EXPECT_EQ(helper.Attribute(root, "unit"), "\xB0" "C");
    EXPECT_EQ(helper.ChildText(root, "U"), "\xB5s");

    // A character the code page lacks reads as '?'.
    Loaded omega("<R v='\xCE\xA9'/>");
    // The two UTF-8 bytes are one character, so one question mark comes back, not two.
    EXPECT_EQ(omega.helper.Attribute(omega.root, "v"), "?");
}

TEST(DataLogDomHelper, DomFailuresRaiseTheComErrorException) {
    CXMLDomHelper helper;
    IXMLDOMElementPtr root = helper.CreateChild(helper.GetDocument(), "R");
    // Gives the code of the COM error that the call raises, or S_OK if it returns normally, so a
    // missing exception fails the comparison. An exception of another type passes through and
    // fails the test.
    const auto code = [](auto&& call) {
        try {
            call();
        } catch (const _com_error& e) {
            return e.Error();
        }
        return kora::com::S_OK;
    };
    // An XML name may neither start with a digit nor contain a space.
    EXPECT_EQ(code([&] { helper.CreateChild(root, "1 not a name"); }), kora::com::E_INVALIDARG);
    // The name is valid here and the text is not: XML 1.0 allows no control characters below 0x20
    // except tab, line feed and carriage return.
    EXPECT_EQ(code([&] { helper.CreateChildWithText(root, "V", "a\x01" "b"); }), kora::com::E_INVALIDARG);
    EXPECT_EQ(code([&] { helper.AddChildWithText(root, "V", "a\x01" "b"); }), kora::com::E_INVALIDARG);
    EXPECT_EQ(code([&] { helper.AddChildWithText(root, "1 not a name", "t"); }), kora::com::E_INVALIDARG);
    EXPECT_EQ(code([&] { helper.SetAttribute(root, "v", "\x1F"); }), kora::com::E_INVALIDARG);
}

TEST(DataLogDomHelper, ModeZeroHoldsNoDocumentAndEveryOperationIsEmpty) {
    CXMLDomHelper other;
    // A real element from another helper's document, so the empty results below come from the
    // helper having no document and not from the null guards.
    IXMLDOMElementPtr foreign = other.CreateChild(other.GetDocument(), "R");
    ASSERT_TRUE(foreign);

    CXMLDomHelper helper(0);
    EXPECT_EQ(helper.Mode(), 0);
    EXPECT_FALSE(helper.GetDocument());
    EXPECT_FALSE(helper.CreateChild(foreign, "A"));
    EXPECT_FALSE(helper.CreateChildWithText(foreign, "A", "t"));
    helper.AddChildWithText(foreign, "A", "t");
    EXPECT_FALSE(helper.SetAttribute(foreign, "a", "v"));
    EXPECT_FALSE(helper.FirstElementByName(foreign, "R"));
    EXPECT_TRUE(helper.ElementsByName(foreign, "R").empty());
    EXPECT_EQ(helper.NodeName(foreign), "");
    EXPECT_EQ(helper.ChildText(foreign, "R"), "");
    EXPECT_EQ(helper.Attribute(foreign, "a"), "");
    EXPECT_FALSE(foreign->hasChildNodes());
    EXPECT_EQ(foreign->xml().utf8(), "<R/>");

    // Given a document, the helper works on it.
    helper.SetDocument(other.GetDocument());
    // The raw interface pointers are equal: SetDocument shares the document and makes no copy. The
    // NodeName call that gave an empty text above now gives "R" for the same node.
    EXPECT_EQ(helper.GetDocument().GetInterfacePtr(), other.GetDocument().GetInterfacePtr());
    EXPECT_EQ(helper.NodeName(foreign), "R");
}

TEST(DataLogDomHelper, DefaultModeDocumentAcceptsADocumentTypeAndEachThreadInitialisesCom) {
    CXMLDomHelper helper;
    EXPECT_EQ(helper.Mode(), 2);
    // getProperty belongs to the IXMLDOMDocument2 interface, so the pointer is converted first.
    // With ProhibitDTD false, the parser accepts a text that has a document type declaration.
    MSXML2::IXMLDOMDocument2Ptr document(helper.GetDocument().GetInterfacePtr());
    EXPECT_EQ(document->getProperty("ProhibitDTD").boolVal(), kora::com::VARIANT_FALSE);

    // Starts at -1, so a thread that did not store its count would fail the check.
    int countOnThread = -1;
    // The count is taken while the thread's own helper is alive. The join comes before the check,
    // so the variable is not read while the thread may still write it.
    std::thread([&] {
        CXMLDomHelper onThread;
        countOnThread = kora::com::ComInitCountOnThisThread();
    }).join();
    EXPECT_GE(countOnThread, 1);
}

}  // namespace
