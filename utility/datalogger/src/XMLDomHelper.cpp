/*
 * Wraps the MSXML DOM so that the log elements can build and search a document with plain strings.
 * Nodes are added through the current document, and lookups come in two kinds: the Element
 * functions search all descendants, the Child functions that take a node search direct children
 * only. Arguments that Usable refuses give an empty result, while failures of the DOM itself
 * surface as COM errors.
 */
#include "XMLDomHelper.h"

#include "kora/com_error.h"
#include "kora/msxml_build.h"
#include "kora/com_runtime.h"

using kora::com::_bstr_t;
using kora::com::_variant_t;
using kora::com::E_NOINTERFACE;
using kora::com::E_POINTER;
using MSXML2::IXMLDOMElement;
using MSXML2::IXMLDOMElementPtr;
using MSXML2::IXMLDOMNode;
using MSXML2::IXMLDOMNodeListPtr;
using MSXML2::IXMLDOMNodePtr;

namespace {

constexpr std::int32_t kDefaultMode = 2;

// A reference the DOM was expected to give.
template <class Ptr>
Ptr Required(Ptr pointer) {
    // Turns a null reference into an E_POINTER error at this point, so callers can use the result
    // without a test of their own.
    if (!pointer)
        kora::com::_com_issue_error(E_POINTER);
    return pointer;
}

// The element interface of a node, null when the node is not an element.
IXMLDOMElementPtr AsElement(IXMLDOMNode* node) {
    IXMLDOMElement* element = nullptr;
    const kora::com::HRESULT hr =
        node->QueryInterface(IXMLDOMElement::kIID, reinterpret_cast<void**>(&element));
    // Not being an element is an expected answer and gives null; every other failure is thrown by
    // the check below.
    if (hr == E_NOINTERFACE)
        return nullptr;
    kora::com::ThrowIfFailed(hr);
    // QueryInterface has already added a reference for us. The `false` takes it over without
    // adding a second one, which would never be released.
    return IXMLDOMElementPtr(element, false);
}

}  // namespace

CXMLDomHelper::CXMLDomHelper() : CXMLDomHelper(kDefaultMode) {}

// The holder initialises COM once for the library; the helper also does so on
// each thread that makes or replaces its document, as the DOM expects of the
// thread that uses it.
CXMLDomHelper::CXMLDomHelper(std::int32_t mode)
    : m_mode(mode), m_holder((static_cast<void>(kora::com::CoInitialize(nullptr)), mode)),
      m_document(m_holder.Document()) {}

void CXMLDomHelper::SetDocument(MSXML2::IXMLDOMDocument* document) {
    static_cast<void>(kora::com::CoInitialize(nullptr));
    // Drops our reference to the old document before the holder loads the new one.
    m_document = nullptr;
    MSXML2::IXMLDOMDocument2Ptr given;
    if (document != nullptr) {
        // Asks the given document for the IXMLDOMDocument2 interface. One that lacks it ends in an
        // error before the holder is touched; a null argument skips this and passes a null `given`
        // on to Load.
        given = MSXML2::IXMLDOMDocument2Ptr(document);
        if (!given)
            kora::com::_com_issue_error(E_NOINTERFACE);
    }
    m_holder.Load(given);
    m_document = m_holder.Document();
}

// Keeps DOM strings for names in a fixed table, so that repeated names need no new string. The
// returned reference points into a slot that a later call may overwrite, so use it before asking
// for another name.
const _bstr_t& CXMLDomHelper::Name(std::string_view name) {
    std::size_t hash = name.size();
    // Mixes length, first and last character: "HH" gives 2 * 31 + 72 * 7 + 72 = 638, reduced to
    // the table size below. The guard is needed because front and back are undefined on an empty
    // view.
    if (!name.empty())
        hash = hash * 31 + static_cast<unsigned char>(name.front()) * 7 + static_cast<unsigned char>(name.back());
    CachedName& slot = m_names[hash % m_names.size()];
    // Different names can share a slot, so the text is compared and a mismatch rebuilds the entry.
    // A collision costs a new string but never returns the wrong name.
    if (slot.text != name || slot.name.is_null()) {
        slot.text = name;
        slot.name = _bstr_t(name);
    }
    return slot.name;
}

MSXML2::IXMLDOMDocumentPtr CXMLDomHelper::GetDocument() const {
    return MSXML2::IXMLDOMDocumentPtr(m_document.GetInterfacePtr());
}

// The elements are made from the narrow texts themselves (kora/msxml_build.h):
// the same nodes and failures as createElement, appendChild and put_text,
// without a DOM string per call.
IXMLDOMElementPtr CXMLDomHelper::CreateChild(IXMLDOMNode* parent, std::string_view name) {
    if (!Usable(parent))
        return nullptr;
    return Required(kora::msxml::AppendElement(m_document, parent, name));
}

IXMLDOMElementPtr CXMLDomHelper::CreateChildWithText(IXMLDOMNode* parent, std::string_view name,
                                                     std::string_view text) {
    if (!Usable(parent))
        return nullptr;
    // The new element is appended at the end, so the parent's last child is the one just made.
    // Nothing may be added to the parent between the two steps.
    AddChildWithText(parent, name, text);
    IXMLDOMNodePtr last = parent->lastChild();
    return AsElement(Required(last));
}

void CXMLDomHelper::AddChildWithText(IXMLDOMNode* parent, std::string_view name, std::string_view text) {
    if (Usable(parent))
        kora::msxml::AppendTextElement(m_document, parent, name, text);
}

bool CXMLDomHelper::SetAttribute(IXMLDOMElement* element, std::string_view name, std::string_view value) {
    if (!Usable(element))
        return false;
    // Setting a name that the element already has replaces its value.
    element->setAttribute(Name(name), _variant_t(_bstr_t(value)));
    return true;
}

IXMLDOMElementPtr CXMLDomHelper::FirstElementByName(IXMLDOMElement* element, std::string_view name) {
    if (!Usable(element))
        return nullptr;
    // getElementsByTagName searches the whole subtree, so a "Name" deep inside a nested element
    // can be the one returned. Use FirstChildByName where the level matters.
    IXMLDOMNodeListPtr list = Required(element->getElementsByTagName(Name(name)));
    if (list->length() < 1)
        return nullptr;
    return AsElement(Required(list->item(0)));
}

std::vector<IXMLDOMElementPtr> CXMLDomHelper::ElementsByName(IXMLDOMElement* element, std::string_view name) {
    std::vector<IXMLDOMElementPtr> found;
    if (!Usable(element))
        return found;
    IXMLDOMNodeListPtr list = Required(element->getElementsByTagName(Name(name)));
    const std::int32_t count = list->length();
    found.reserve(static_cast<std::size_t>(count));
    for (std::int32_t i = 0; i < count; ++i)
        found.push_back(AsElement(Required(list->item(i))));
    return found;
}

std::string CXMLDomHelper::NodeName(IXMLDOMNode* node) {
    if (!Usable(node))
        return {};
    return node->nodeName().ansi();
}

// Takes its text from the first match at any depth, unlike DirectChildText.
std::string CXMLDomHelper::ChildText(IXMLDOMElement* element, std::string_view name) {
    IXMLDOMElementPtr child = FirstElementByName(element, name);
    return child ? child->text().ansi() : std::string();
}

std::string CXMLDomHelper::Attribute(IXMLDOMElement* element, std::string_view name) {
    if (!Usable(element))
        return {};
    const _variant_t value = element->getAttribute(Name(name));
    // A missing attribute comes back as a null variant and is returned as an empty text, just like
    // an attribute that is present but empty.
    return value.is_null() ? std::string() : value.bstr().ansi();
}

IXMLDOMElementPtr CXMLDomHelper::FirstChildByName(IXMLDOMNode* node, std::string_view name) {
    if (!Usable(node))
        return nullptr;
    // This reference into the name cache stays valid through the loop because nothing in it calls
    // Name.
    const _bstr_t& wanted = Name(name);
    for (IXMLDOMNodePtr child = node->firstChild(); child; child = child->nextSibling()) {
        // Other node kinds, such as text and comments, are passed over.
        if (child->nodeType() == MSXML2::NODE_ELEMENT && child->nodeName() == wanted)
            return AsElement(child);
    }
    return nullptr;
}

// Gathers all matches in document order before returning, so the caller walks a finished list and
// not the live child chain.
std::vector<IXMLDOMElementPtr> CXMLDomHelper::ChildrenByName(IXMLDOMNode* node, std::string_view name) {
    std::vector<IXMLDOMElementPtr> found;
    if (!Usable(node))
        return found;
    const _bstr_t& wanted = Name(name);
    for (IXMLDOMNodePtr child = node->firstChild(); child; child = child->nextSibling()) {
        if (child->nodeType() == MSXML2::NODE_ELEMENT && child->nodeName() == wanted)
            found.push_back(AsElement(child));
    }
    return found;
}

std::string CXMLDomHelper::DirectChildText(IXMLDOMNode* node, std::string_view name) {
    IXMLDOMElementPtr child = FirstChildByName(node, name);
    // An absent child and an empty one both give an empty text; callers that must tell them apart
    // need FirstChildByName.
    return child ? child->text().ansi() : std::string();
}
