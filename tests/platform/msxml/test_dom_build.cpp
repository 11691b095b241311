// Building, reading and changing documents through the DOM.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "kora/msxml_dom.h"
#include "msxml_test_util.h"

using namespace kora::com;
using namespace MSXML2;
using msxml_test::NewDocument;
using msxml_test::Utf8;

namespace {

// Runs the call and turns a thrown _com_error into its HRESULT, so that a refusal can be compared
// like a return value. A call that throws nothing counts as S_OK. Exceptions of other types pass
// through and fail the test.
template <class F>
HRESULT CodeOf(F&& call) {
    try {
        call();
    } catch (const _com_error& e) {
        return e.Error();
    }
    return S_OK;
}

// Collects node names in list order, so a whole search result can be compared with one expected
// vector.
std::vector<std::string> Names(IXMLDOMNodeListPtr list) {
    std::vector<std::string> names;
    for (int32_t i = 0; i < list->length(); ++i)
        names.push_back(Utf8(list->item(i)->nodeName()));
    return names;
}

// Builds a document node by node, saves it, loads it into a second document and compares the two.
// Attribute order, escaped characters and the declaration must all survive the trip through the
// file.
TEST(MsxmlDomBuild, BuildSaveLoadRoundTrip) {
    const std::string folder = msxml_test::Folder("roundtrip");
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMProcessingInstructionPtr pi =
        doc->createProcessingInstruction("xml", "version='1.0' encoding='Windows-1252'");
    // The empty variant stands for "no reference node", which appends. The declaration has to go
    // in before the root element, because one added after the document has content is refused with
    // E_FAIL.
    doc->insertBefore(pi, _variant_t());
    IXMLDOMElementPtr root = doc->createElement("Storage");
    IXMLDOMAttributePtr name = doc->createAttribute("Name");
    name->put_value("C:\\backup\\nv.xnvk");
    root->setAttributeNode(name);
    doc->appendChild(root);
    for (const char* item : {"NV_ITEM_ARRAY", "NV_ITEM_ARRAY_SIM_1"}) {
        IXMLDOMElementPtr stream = doc->createElement("Stream");
        stream->setAttribute("Length", "6");
        stream->setAttribute("Name", item);
        stream->setAttribute("Value", "02 00 00 00 00 00 ");
        root->appendChild(stream);
    }
    IXMLDOMElementPtr note = doc->createElement("Note");
    // The text holds characters that need escaping in XML, and the byte 0x80, which is the euro
    // sign in Windows-1252. It is read back below as U+20AC, so the file's declared encoding has
    // to be honoured both on saving and on loading.
    note->appendChild(doc->createTextNode("a < b & \"c\" \x80"));
    root->appendChild(note);

    const std::string path = folder + "/nv.xml";
    doc->save(_variant_t(path));
    IXMLDOMDocument2Ptr back = NewDocument();
    // A failed load is reported through the return value, and the reason is then in parseError.
    // The assertion stops here because the checks below need a loaded tree.
    ASSERT_EQ(back->load(_variant_t(path)), VARIANT_TRUE) << Utf8(back->parseError()->reason());
    EXPECT_EQ(Utf8(back->documentElement()->xml()), Utf8(doc->documentElement()->xml()));
    IXMLDOMElementPtr backRoot = back->documentElement();
    EXPECT_EQ(Utf8(backRoot->getAttribute("Name").bstr()), "C:\\backup\\nv.xnvk");
    IXMLDOMNodeListPtr streams = backRoot->selectNodes("Stream");
    ASSERT_EQ(streams->length(), 2);
    // Indexes start at 0, so this is the second Stream. Its attributes are expected in the order
    // in which they were set: Length, Name, Value.
    IXMLDOMNamedNodeMapPtr attributes = streams->item(1)->attributes();
    ASSERT_EQ(attributes->length(), 3);
    EXPECT_EQ(Utf8(attributes->item(0)->nodeName()), "Length");
    EXPECT_EQ(Utf8(attributes->item(1)->nodeName()), "Name");
    EXPECT_EQ(Utf8(attributes->item(2)->nodeName()), "Value");
    EXPECT_EQ(Utf8(attributes->item(1)->text()), "NV_ITEM_ARRAY_SIM_1");
    EXPECT_EQ(back->selectSingleNode("//Note")->text().wstr(), u"a < b & \"c\" \u20AC");
    // The declaration came back as the first child.
    EXPECT_EQ(Utf8(back->firstChild()->nodeName()), "xml");
    EXPECT_EQ(back->firstChild()->nodeType(), NODE_PROCESSING_INSTRUCTION);
}

TEST(MsxmlDomBuild, AttributeReadsTellAbsentFromEmpty) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMElementPtr e = doc->createElement("ConfigItem");
    doc->appendChild(e);
    // An absent attribute reads as VT_NULL, while one set to "" reads as an empty VT_BSTR. Callers
    // that must tell the two apart have to look at vt() before they take the string.
    EXPECT_EQ(e->getAttribute("value").vt(), VT_NULL);
    e->setAttribute("value", "");
    EXPECT_EQ(e->getAttribute("value").vt(), VT_BSTR);
    EXPECT_EQ(Utf8(e->getAttribute("value").bstr()), "");
    e->setAttribute("name", "dllName");
    e->setAttribute("value", int32_t{7});  // in place: order stays value, name
    EXPECT_EQ(Utf8(e->xml()), "<ConfigItem value=\"7\" name=\"dllName\"/>");
    e->removeAttribute("value");
    EXPECT_EQ(e->getAttribute("value").vt(), VT_NULL);
    e->removeAttribute("value");  // removing an absent one is no error

    // setAttributeNode replaces one of the same name where it stood.
    e->setAttribute("a", "1");
    // The element now holds name="dllName" and then a="1". The replacement must take the first
    // place, and the displaced attribute node comes back with its old value.
    IXMLDOMAttributePtr replacement = doc->createAttribute("name");
    replacement->put_value("other");
    IXMLDOMAttributePtr old = e->setAttributeNode(replacement);
    ASSERT_TRUE(old);
    EXPECT_EQ(Utf8(old->value().bstr()), "dllName");
    EXPECT_FALSE(old->parentNode());
    EXPECT_EQ(Utf8(e->xml()), "<ConfigItem name=\"other\" a=\"1\"/>");
    // An attribute on one element cannot be set on another.
    IXMLDOMElementPtr f = doc->createElement("f");
    // The replacement still belongs to e here, so f refuses it. Only after removeAttributeNode
    // lets it go can the same node be set on f.
    EXPECT_EQ(CodeOf([&] { f->setAttributeNode(replacement); }), E_FAIL);
    // ... but a removed one can.
    e->removeAttributeNode(replacement);
    f->setAttributeNode(replacement);
    EXPECT_EQ(Utf8(f->xml()), "<f name=\"other\"/>");
    EXPECT_EQ(e->getAttribute("name").vt(), VT_NULL);
    // An absent value cannot be set.
    EXPECT_EQ(CodeOf([&] { f->setAttribute("x", _variant_t::Null()); }), DISP_E_TYPEMISMATCH);
}

TEST(MsxmlDomBuild, InsertRemoveReplaceKeepDocumentOrder) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    // createNode takes the node type as a variant, here the numeric form. The enum value is turned
    // into int32_t to pick the integer variant, and the empty last argument means no namespace.
    IXMLDOMElementPtr source =
        IXMLDOMElementPtr(doc->createNode(_variant_t(int32_t{NODE_ELEMENT}), "source", ""));
    doc->appendChild(source);
    IXMLDOMElementPtr a = doc->createElement("a");
    IXMLDOMElementPtr b = doc->createElement("b");
    IXMLDOMElementPtr c = doc->createElement("c");
    source->appendChild(c);
    // The reference stays c both times, so the children grow from c to a, c and then to a, b, c.
    source->insertBefore(a, _variant_t(c));
    source->insertBefore(b, _variant_t(c));
    EXPECT_EQ(Utf8(source->xml()), "<source><a/><b/><c/></source>");
    // A stylesheet instruction before the document element.
    doc->insertBefore(
        doc->createProcessingInstruction("xml-stylesheet", "href=\"file://s.xsl\" type=\"text/xsl\""),
        _variant_t(doc->documentElement()));
    // The document's text ends each top-level node with \r\n, while the text of a single element,
    // as checked above, has no line end.
    EXPECT_EQ(
        Utf8(doc->xml()),
        "<?xml-stylesheet href=\"file://s.xsl\" type=\"text/xsl\"?>\r\n<source><a/><b/><c/></source>\r\n");
    // Moving a node, removing one, replacing one.
    source->appendChild(a);
    // Appending a node that is already in the tree moves it rather than copying it: a, b, c
    // becomes b, c, a.
    EXPECT_EQ(Utf8(source->xml()), "<source><b/><c/><a/></source>");
    IXMLDOMNodePtr removed = source->removeChild(b);
    EXPECT_EQ(Utf8(removed->nodeName()), "b");
    EXPECT_FALSE(removed->parentNode());
    // The new node comes first and the old one second, and the old one is returned. The b removed
    // just before goes into the place of c, which turns c, a into b, a.
    IXMLDOMNodePtr replaced = source->replaceChild(b, c);
    EXPECT_EQ(Utf8(replaced->nodeName()), "c");
    EXPECT_EQ(Utf8(source->xml()), "<source><b/><a/></source>");
    // Text and nested elements: text joins all of it.
    b->appendChild(doc->createTextNode("x"));
    IXMLDOMElementPtr inner = doc->createElement("i");
    inner->put_text("y");
    b->appendChild(inner);
    b->appendChild(doc->createTextNode("z"));
    EXPECT_EQ(Utf8(b->text()), "xyz");
    EXPECT_EQ(b->childNodes()->length(), 3);  // adjacent texts are not merged
    // Setting the text drops all three children and leaves a single text node in their place. The
    // pointer inner still holds the dropped element, which keeps its own text.
    b->put_text("only");
    EXPECT_EQ(Utf8(b->xml()), "<b>only</b>");
    EXPECT_EQ(Utf8(inner->text()), "y");  // the dropped child still works
}

// Each refused call must give its exact error code and leave the tree as it was. All cases run
// against the same document, so one that changed it would show in the final comparison.
TEST(MsxmlDomBuild, RefusesTreesThatAreNotXml) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMElementPtr root = doc->createElement("root");
    doc->appendChild(root);
    IXMLDOMElementPtr child = doc->createElement("child");
    root->appendChild(child);
    IXMLDOMDocument2Ptr other = NewDocument();
    // The call is stored and run later inside CodeOf; what names the case when an expectation
    // fails.
    struct Case {
        const char* what;
        std::function<void()> call;
        HRESULT expected;
    };
    // The codes fall into two groups. E_FAIL is for an operation that the tree's shape or the kind
    // of node forbids, such as a second document element or a value on an element. E_INVALIDARG is
    // for an argument that cannot be used: a null or foreign node, a reference that is no child, a
    // malformed name, or characters XML does not allow there. The lambdas capture by reference, so
    // the documents above must outlive the table.
    const Case cases[] = {
        {"a second document element", [&] { doc->appendChild(doc->createElement("second")); }, E_FAIL},
        {"text at the top level", [&] { doc->appendChild(doc->createTextNode("t")); }, E_FAIL},
        {"a node below itself", [&] { child->appendChild(root); }, E_FAIL},
        {"a node of another document", [&] { other->appendChild(root); }, E_INVALIDARG},
        {"a reference that is no child",
         [&] { root->insertBefore(doc->createElement("x"), _variant_t(root)); }, E_INVALIDARG},
        {"removing a non-child", [&] { child->removeChild(root); }, E_INVALIDARG},
        {"a declaration after the start",
         [&] { doc->appendChild(doc->createProcessingInstruction("xml", "version='1.0'")); }, E_FAIL},
        {"a null child", [&] { root->appendChild(nullptr); }, E_INVALIDARG},
        {"an element name with a blank", [&] { doc->createElement("a b"); }, E_INVALIDARG},
        {"an element name starting with a digit", [&] { doc->createElement("1a"); }, E_INVALIDARG},
        {"an empty element name", [&] { doc->createElement(""); }, E_INVALIDARG},
        {"an attribute name that is no name", [&] { root->setAttribute("=", "v"); }, E_INVALIDARG},
        {"a control character", [&] { doc->createTextNode(u"a\u0001b"); }, E_INVALIDARG},
        {"U+FFFF", [&] { doc->createTextNode(u"\uFFFF"); }, E_INVALIDARG},
        {"a lone surrogate",
         [&] { root->setAttribute("v", _variant_t(std::u16string(1, char16_t(0xD800)))); }, E_INVALIDARG},
        {"a comment with --", [&] { doc->createComment("a--b"); }, E_INVALIDARG},
        {"a PI with ?>", [&] { doc->createProcessingInstruction("p", "a?>"); }, E_INVALIDARG},
        {"a CDATA section with ]]>", [&] { doc->createCDATASection("a]]>"); }, E_INVALIDARG},
        {"an element value", [&] { root->put_nodeValue("v"); }, E_FAIL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CodeOf(c.call), c.expected) << c.what;
    EXPECT_EQ(Utf8(doc->xml()), "<root><child/></root>\r\n");  // nothing changed
}

TEST(MsxmlDomBuild, NodesKeepTheirTreeAlive) {
    // Both pointers are declared outside the block so that they outlive the doc pointer, which is
    // released at its end.
    IXMLDOMElementPtr kept;
    IXMLDOMNodeListPtr list;
    {
        IXMLDOMDocument2Ptr doc = NewDocument();
        ASSERT_EQ(doc->loadXML("<r><a>1</a><b>2</b></r>"), VARIANT_TRUE);
        kept = doc->documentElement();
        list = doc->getElementsByTagName("*");
        // Reloading gives the document a new tree; what was taken keeps the old.
        ASSERT_EQ(doc->loadXML("<other/>"), VARIANT_TRUE);
        EXPECT_EQ(Utf8(doc->documentElement()->nodeName()), "other");
    }
    // The text joins "1" and "2" from the old tree, although the document has loaded another one
    // since.
    EXPECT_EQ(Utf8(kept->text()), "12");
    ASSERT_TRUE(kept->ownerDocument());
    // The owner is the document object and not the tree the node came from, so asking it for its
    // root gives the newly loaded element.
    EXPECT_EQ(Utf8(kept->ownerDocument()->documentElement()->nodeName()), "other");
    // Removing a node that a list still holds keeps it valid.
    IXMLDOMNodePtr a = list->item(1);
    // The list holds r, a and b, so index 1 is a. Clearing the local pointer as well leaves the
    // list as the holder that keeps the removed node readable. The length stays 3, so the list is
    // a snapshot and does not follow changes to the tree.
    kept->removeChild(a);
    a = nullptr;
    EXPECT_EQ(Utf8(list->item(1)->text()), "1");
    EXPECT_EQ(list->length(), 3);
    EXPECT_FALSE(list->item(3));
    EXPECT_FALSE(list->item(-1));
    int32_t count = 0;
    // Reading by index has not moved the list's own cursor, so the walk still meets all three
    // nodes before it gets null. After that, reset is needed to start again at r.
    while (list->nextNode())
        ++count;
    EXPECT_EQ(count, 3);
    list->reset();
    EXPECT_EQ(Utf8(list->nextNode()->nodeName()), "r");
}

// Thousands of nodes made and not yet in the tree, linked, removed and let go
// in a scrambled order: each is freed exactly once (the sanitizer pass sees a
// double free or a leak), and the tree holds what was linked.
TEST(MsxmlDomBuild, ManyDetachedNodesComeAndGoInAnyOrder) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMElementPtr root = doc->createElement("r");
    doc->appendChild(root);
    constexpr int kNodes = 5000;
    std::vector<IXMLDOMNodePtr> made;
    for (int i = 0; i < kNodes; ++i) {
        // Every element gets an attribute and a text child, so letting go of a detached node has
        // to free a small subtree and not just one node.
        IXMLDOMElementPtr element = doc->createElement(i % 2 ? "odd" : "even");
        element->setAttribute("i", _variant_t(int32_t{i}));
        element->appendChild(doc->createTextNode(_bstr_t(std::to_string(i))));
        made.push_back(element);
    }
    for (int i = 0; i < kNodes; i += 3)
        root->appendChild(made[static_cast<size_t>(i)]);
    // Multiples of nine are also multiples of three, so each node removed here was linked by the
    // loop above. Removing one that is not a child would throw.
    for (int i = 0; i < kNodes; i += 9)
        root->removeChild(made[static_cast<size_t>(i)]);
    // 7919 shares no factor with 5000, so the steps 0, 2919, 838 and so on reach each index
    // exactly once before repeating. Changing kNodes to a multiple of 7919 would break this.
    for (size_t step = 0, i = 0; step < made.size(); ++step, i = (i + 7919) % made.size())
        made[i] = nullptr;
    // 1667 nodes were linked and 556 of them removed, which leaves 1111.
    int32_t linked = 0;
    for (int i = 0; i < kNodes; i += 3)
        linked += i % 9 != 0 ? 1 : 0;
    EXPECT_EQ(root->childNodes()->length(), linked);
    // Node 0 was removed, so 3 is the first left. The last is 4998, which divides by three but not
    // by nine; a different kNodes may need another offset here.
    EXPECT_EQ(Utf8(root->firstChild()->text()), "3");
    EXPECT_EQ(Utf8(root->lastChild()->text()), std::to_string(kNodes - 2));
}

// Four threads append, query and remove under one shared root without any lock of their own. The
// document comes from the free-threaded class, which NewDocument does not create.
TEST(MsxmlDomBuild, FreeThreadedDocumentsTakeCallsFromSeveralThreads) {
    IXMLDOMDocumentPtr doc;
    ASSERT_EQ(doc.CreateInstance("Msxml2.FreeThreadedDOMDocument.6.0"), S_OK);
    ASSERT_EQ(doc->loadXML("<log/>"), VARIANT_TRUE);
    IXMLDOMElementPtr root = doc->documentElement();
    constexpr int kThreads = 4;
    constexpr int kEach = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value because the loop changes t while the threads run.
        // The document and root are shared by reference and stay alive until the joins below.
        threads.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                IXMLDOMElementPtr e = doc->createElement("e");
                e->setAttribute("t", _variant_t(int32_t{t}));
                root->appendChild(e);
                // The result is dropped on purpose: the query is there to walk the children while
                // other threads change them.
                if (i % 50 == 0)
                    root->selectNodes("e[@t='0']");
                if (i % 3 == 0)
                    root->removeChild(e);
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    // Each thread removes its elements at i = 0, 3, ... 498, which is (500 + 2) / 3 = 167 of them.
    // That leaves 333 per thread and 1332 in all. The count is read only after every thread has
    // been joined.
    EXPECT_EQ(root->childNodes()->length(), kThreads * (kEach - (kEach + 2) / 3));
}

TEST(MsxmlDomBuild, EightBitTextIsWindows1252) {
    const std::string folder = msxml_test::Folder("ansi");
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMElementPtr root = doc->createElement("r");
    doc->appendChild(root);
    root->appendChild(doc->createTextNode("\x80\xE9"));  // never taken as UTF-8
    // UTF-8 input has to go through FromUtf8. The two bytes C3 A9 then become the single character
    // U+00E9, whereas a plain narrow string would be read as two Windows-1252 characters.
    root->setAttribute("u", _bstr_t::FromUtf8("\xC3\xA9"));
    EXPECT_EQ(root->text().wstr(), u"\u20AC\u00E9");
    EXPECT_EQ(root->text().ansi(), "\x80\xE9");
    EXPECT_EQ(root->getAttribute("u").bstr().wstr(), u"\u00E9");
    EXPECT_EQ(Utf8(root->xml()), "<r u=\"\xC3\xA9\">\xE2\x82\xAC\xC3\xA9</r>");
    // Text with a character the code page lacks converts back to '?'.
    root->put_text(u"\u0100");
    EXPECT_EQ(root->text().ansi(), "?");
}

TEST(MsxmlDomBuild, CreateNodeCloneAndNames) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    // The node type may also be given by name. The prefix in the qualified name is tied to the
    // namespace passed as the last argument.
    IXMLDOMNodePtr element = doc->createNode(_variant_t(u"element"), "p:item", "urn:x");
    doc->appendChild(element);
    EXPECT_EQ(Utf8(element->nodeName()), "p:item");
    EXPECT_EQ(Utf8(element->prefix()), "p");
    EXPECT_EQ(Utf8(element->baseName()), "item");
    EXPECT_EQ(Utf8(element->namespaceURI()), "urn:x");
    // The xmlns:p declaration was never set by hand. It comes from createNode and can be read like
    // an ordinary attribute.
    EXPECT_EQ(Utf8(doc->xml()), "<p:item xmlns:p=\"urn:x\"/>\r\n");
    EXPECT_EQ(IXMLDOMElementPtr(element)->getAttribute("xmlns:p").bstr().utf8(), "urn:x");

    IXMLDOMElementPtr root = doc->documentElement();
    root->setAttribute("k", "v");
    root->appendChild(doc->createComment("c"));
    root->appendChild(doc->createCDATASection("<raw>"));
    IXMLDOMNodePtr deep = root->cloneNode(VARIANT_TRUE);
    IXMLDOMNodePtr shallow = root->cloneNode(VARIANT_FALSE);
    EXPECT_FALSE(deep->parentNode());
    EXPECT_EQ(Utf8(deep->xml()), Utf8(root->xml()));
    // A shallow clone keeps the attributes, including the namespace declaration, but leaves out
    // the comment and the CDATA section.
    EXPECT_EQ(Utf8(shallow->xml()), "<p:item xmlns:p=\"urn:x\" k=\"v\"/>");
    IXMLDOMDocumentPtr copy = IXMLDOMDocumentPtr(doc->cloneNode(VARIANT_TRUE));
    // The original is changed after cloning, so the comparison below fails if the copied document
    // still shares nodes with it.
    root->put_text("changed");
    EXPECT_EQ(Utf8(copy->documentElement()->xml()), Utf8(deep->xml()));

    struct Kind {
        IXMLDOMNodePtr node;
        DOMNodeType type;
        const char* name;
        const char* typeName;
    };
    // Kinds without a name of their own report a fixed one starting with '#'. A processing
    // instruction reports its target and an attribute its own name.
    const Kind kinds[] = {
        {doc, NODE_DOCUMENT, "#document", "document"},
        {doc->createTextNode("t"), NODE_TEXT, "#text", "text"},
        {doc->createComment("c"), NODE_COMMENT, "#comment", "comment"},
        {doc->createCDATASection("d"), NODE_CDATA_SECTION, "#cdata-section", "cdatasection"},
        {doc->createProcessingInstruction("pi", "x"), NODE_PROCESSING_INSTRUCTION, "pi",
         "processinginstruction"},
        {doc->createAttribute("at"), NODE_ATTRIBUTE, "at", "attribute"},
    };
    for (const Kind& k : kinds) {
        EXPECT_EQ(k.node->nodeType(), k.type) << k.name;
        EXPECT_EQ(Utf8(k.node->nodeName()), k.name);
        EXPECT_EQ(Utf8(k.node->nodeTypeString()), k.typeName);
    }
    EXPECT_EQ(root->nodeValue().vt(), VT_NULL);
    EXPECT_EQ(doc->createTextNode("t")->nodeValue().bstr().utf8(), "t");
    // Only the interfaces a node has are given.
    EXPECT_FALSE(IXMLDOMElementPtr(doc->createTextNode("t")));
    // Converting to an interface the node lacks gives an empty pointer. A CDATA section also
    // counts as text, and a comment as character data.
    EXPECT_TRUE(IXMLDOMTextPtr(doc->createCDATASection("t")));
    EXPECT_TRUE(IXMLDOMCharacterDataPtr(doc->createComment("t")));
}

TEST(MsxmlDomBuild, ElementsByTagNameSearchTheSubtreeInDocumentOrder) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    ASSERT_EQ(
        doc->loadXML("<Test><Name>outer</Name><DataSetCollection><Name>inner</Name><DataSet><Name>deep</Name>"
                     "</DataSet></DataSetCollection><Name>last</Name></Test>"),
        VARIANT_TRUE);
    IXMLDOMElementPtr test = doc->documentElement();
    IXMLDOMNodeListPtr names = test->getElementsByTagName("Name");
    ASSERT_EQ(names->length(), 4);
    std::vector<std::string> texts;
    for (int32_t i = 0; i < names->length(); ++i)
        texts.push_back(Utf8(names->item(i)->text()));
    EXPECT_EQ(texts, (std::vector<std::string>{"outer", "inner", "deep", "last"}));
    IXMLDOMElementPtr collection = IXMLDOMElementPtr(test->selectSingleNode("DataSetCollection"));
    // Document order visits a parent before its children: the inner Name, then DataSet, then the
    // deep Name inside it. The outer and last Name lie outside this subtree.
    EXPECT_EQ(Names(collection->getElementsByTagName("*")),
              (std::vector<std::string>{"Name", "DataSet", "Name"}));
    EXPECT_EQ(collection->getElementsByTagName("DataSetCollection")->length(), 0);  // not itself
    // Searching from the document includes the root element, unlike a search that starts from that
    // element itself.
    EXPECT_EQ(doc->getElementsByTagName("Test")->length(), 1);
    EXPECT_EQ(doc->getElementsByTagName("name")->length(), 0);  // names match exactly
}

}  // namespace
