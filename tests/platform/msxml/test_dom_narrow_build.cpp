// Building from 8-bit text (kora/msxml_build.h): the same tree and the same
// failures as the DOM calls it stands for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kora/msxml_build.h"
#include "kora/msxml_dom.h"
#include "kora_test/test_files.h"
#include "msxml_test_util.h"

using namespace kora::com;
using namespace MSXML2;
using msxml_test::NewDocument;
using msxml_test::Utf8;

namespace {

// Compares the narrow-text builders AppendElement, AppendTextElement and XmlUtf8 with the ordinary
// DOM calls. A Pair holds two documents with equal roots; a test applies ByDomCalls to one and the
// builders to the other, then expects equal XML, saved bytes and errors. OutcomeOf turns a thrown
// _com_error into a value, so that failures on both sides can be compared like results. The
// builders' rules for parents and null arguments are checked on their own, against fixed error
// codes.
struct Outcome {
    HRESULT code = S_OK;
    std::string description;
};

// Catches _com_error only; any other exception passes through and fails the test. A call that
// returns normally gives S_OK and an empty description.
template <class F>
Outcome OutcomeOf(F&& call) {
    try {
        call();
    } catch (const _com_error& e) {
        return {e.Error(), Utf8(e.Description())};
    }
    return {};
}

// What the DOM calls make of a narrow name and text under `parent`.
void ByDomCalls(IXMLDOMDocument* doc, IXMLDOMNode* parent, const std::string& name, const std::string& text) {
    IXMLDOMElementPtr element = doc->createElement(_bstr_t(name));
    // The element joins the tree before its text is set, so a refused text leaves an empty element
    // behind. The builder has to match that state too.
    parent->appendChild(element);
    // An empty text gets its node explicitly, so that the element has one text child in this case
    // as well.
    if (text.empty()) {
        element->appendChild(doc->createTextNode(_bstr_t(text)));
    } else {
        element->put_text(_bstr_t(text));
    }
}

// Two documents with a root element each: one built by the DOM calls, one
// from the narrow texts.
struct Pair {
    // The order of these members matters: the initialisers run from top to bottom, and each root
    // is created by the document declared above it.
    IXMLDOMDocument2Ptr dom = NewDocument();
    IXMLDOMDocument2Ptr narrow = NewDocument();
    IXMLDOMElementPtr domRoot = dom->appendChild(dom->createElement("R"));
    IXMLDOMElementPtr narrowRoot = narrow->appendChild(narrow->createElement("R"));
};

TEST(MsxmlNarrowBuild, MakesTheTreeTheDomCallsMake) {
    const std::string longText(40, 'x');  // longer than the texts a document shares
    // The second "Long" case has its only byte outside ASCII at the very end, after 40 plain ones.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"V", "23.4"},
        {"Empty", ""},
        {"U", "\xB5s"},                        // "µs"
        {"E", "\x80 \x81 \x8D \x9D \x99 \xFF"},  // the code page's own and undefined bytes
        {"Long", longText},
        {"Long", longText + "\xE9"},
        {"M", "a & <b> \"c\" 'd'\r\n\tend"},
        {"\xE9l\xE8ve", "n"},  // a name outside ASCII
        {"p:q", "prefixed name"},
    };
    Pair pair;
    // The elements pile up under the same two roots, so the XML comparison after the loop covers
    // all cases and their order at once.
    for (const auto& [name, text] : cases) {
        ByDomCalls(pair.dom, pair.domRoot, name, text);
        kora::msxml::AppendTextElement(pair.narrow, pair.narrowRoot, name, text);
        IXMLDOMNodePtr element = pair.narrowRoot->lastChild();
        ASSERT_TRUE(element) << name;
        EXPECT_EQ(element->childNodes()->length(), 1) << name;
        EXPECT_EQ(element->firstChild()->nodeType(), NODE_TEXT) << name;
    }
    IXMLDOMElementPtr inner = kora::msxml::AppendElement(pair.narrow, pair.narrowRoot, "Inner");
    ASSERT_TRUE(inner);
    kora::msxml::AppendTextElement(pair.narrow, inner, "V", "1");
    // Sets the attribute through the DOM on an element made by the builder, to show that the two
    // ways can be mixed.
    inner->setAttribute("a", "b");
    IXMLDOMElementPtr domInner = pair.dom->createElement("Inner");
    pair.domRoot->appendChild(domInner);
    ByDomCalls(pair.dom, domInner, "V", "1");
    domInner->setAttribute("a", "b");

    EXPECT_EQ(Utf8(pair.narrow->xml()), Utf8(pair.dom->xml()));
    // XmlUtf8 must give what xml() gives once converted, for a document, an element and, below, a
    // single attribute.
    EXPECT_EQ(kora::msxml::XmlUtf8(pair.narrow), Utf8(pair.narrow->xml()));
    EXPECT_EQ(kora::msxml::XmlUtf8(inner), Utf8(inner->xml()));
    IXMLDOMNodePtr attribute = inner->getAttributeNode("a");
    EXPECT_EQ(kora::msxml::XmlUtf8(attribute), "a=\"b\"");

    // The saved files are the same bytes too.
    const std::string folder = msxml_test::Folder("narrow_build");
    pair.dom->save((folder + "/dom.xml").c_str());
    pair.narrow->save((folder + "/narrow.xml").c_str());
    EXPECT_EQ(kora_test::ReadFileBytes(folder + "/narrow.xml"), kora_test::ReadFileBytes(folder + "/dom.xml"));
}

TEST(MsxmlNarrowBuild, RefusesWhatTheDomCallsRefuse) {
    struct Case {
        std::string name;
        std::string text;
    };
    // The first four cases have a bad name, the last three a bad text under a valid name. The
    // literal "a\x01" "b" is split because b would otherwise be read as another hex digit, and the
    // explicit length 3 keeps the zero byte inside the string.
    const std::vector<Case> cases = {
        {"1x", "t"},
        {"", "t"},
        {"a b", "t"},
        {"a\x01", "t"},
        {"V", "a\x01" "b"},
        {"V", "\x1F"},
        {"V", std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        // A fresh pair for each case, so that an element left by a refused text cannot affect the
        // next comparison.
        Pair pair;
        const Outcome dom = OutcomeOf([&] { ByDomCalls(pair.dom, pair.domRoot, c.name, c.text); });
        const Outcome narrow =
            OutcomeOf([&] { kora::msxml::AppendTextElement(pair.narrow, pair.narrowRoot, c.name, c.text); });
        // Pins the DOM side to a fixed code first; otherwise two calls that both succeeded would
        // also count as equal.
        EXPECT_EQ(dom.code, E_INVALIDARG) << c.name;
        EXPECT_EQ(narrow.code, dom.code) << c.name;
        EXPECT_EQ(narrow.description, dom.description) << c.name;
        // A refused name adds nothing; a refused text leaves the element.
        EXPECT_EQ(Utf8(pair.narrow->xml()), Utf8(pair.dom->xml())) << c.name;
        // The text "t" marks the bad-name cases. There AppendElement must refuse the name as well,
        // and the root must still be empty after both attempts.
        if (c.text == "t") {
            const Outcome element =
                OutcomeOf([&] { kora::msxml::AppendElement(pair.narrow, pair.narrowRoot, c.name); });
            EXPECT_EQ(element.code, E_INVALIDARG) << c.name;
            EXPECT_EQ(element.description, dom.description) << c.name;
            EXPECT_FALSE(pair.narrowRoot->hasChildNodes()) << c.name;
        }
    }
}

TEST(MsxmlNarrowBuild, OtherParentsFollowTheDomRules) {
    IXMLDOMDocument2Ptr doc = NewDocument();
    IXMLDOMDocument2Ptr other = NewDocument();
    IXMLDOMElementPtr foreign = other->appendChild(other->createElement("F"));

    // The document itself takes one element.
    IXMLDOMElementPtr top = kora::msxml::AppendElement(doc, doc, "Top");
    ASSERT_TRUE(top);
    EXPECT_EQ(Utf8(doc->documentElement()->nodeName()), "Top");
    EXPECT_EQ(OutcomeOf([&] { kora::msxml::AppendTextElement(doc, doc, "Second", "t"); }).code, E_FAIL);

    // A parent of another document, a parent that holds no children, nulls.
    EXPECT_EQ(OutcomeOf([&] { kora::msxml::AppendTextElement(doc, foreign, "A", "t"); }).code, E_INVALIDARG);
    EXPECT_EQ(OutcomeOf([&] { kora::msxml::AppendElement(doc, foreign, "A"); }).code, E_INVALIDARG);
    // Both refusals must come before anything is attached to the foreign element.
    EXPECT_FALSE(foreign->hasChildNodes());
    kora::msxml::AppendTextElement(doc, top, "T", "text");
    // The first step reaches T and the second its text node, which cannot hold children.
    IXMLDOMNodePtr text = top->firstChild()->firstChild();
    EXPECT_EQ(OutcomeOf([&] { kora::msxml::AppendElement(doc, text, "A"); }).code, E_FAIL);
    EXPECT_EQ(OutcomeOf([&] { kora::msxml::AppendElement(nullptr, top, "A"); }).code, E_POINTER);
    EXPECT_EQ(OutcomeOf([&] { kora::msxml::AppendTextElement(doc, nullptr, "A", "t"); }).code, E_POINTER);
    EXPECT_EQ(OutcomeOf([&] { kora::msxml::XmlUtf8(nullptr); }).code, E_POINTER);
    // No "Second" or "A" appears, so none of the refused calls changed this document.
    EXPECT_EQ(Utf8(doc->xml()), "<Top><T>text</T></Top>\r\n");
}

}  // namespace
