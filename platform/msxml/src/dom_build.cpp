/*
 * Appends elements to a DOM tree from narrow strings and turns a node back into UTF-8 markup. When
 * the parent is an element of the document's own tree, the libxml2 node is made and linked
 * directly under the tree's lock. Otherwise the work goes through createElement and appendChild,
 * so the DOM's own checks apply. Both routes are meant to leave the same tree, so a change to one
 * usually needs its twin in the other.
 */
#include "kora/msxml_build.h"

#include "dom_internal.h"
#include "xml_writer.h"

namespace kora::msxml {

using kora::com::_bstr_t;
using kora::com::E_OUTOFMEMORY;
using kora::com::E_POINTER;
using namespace kora::msxml::detail;

namespace {

void RequireBoth(MSXML2::IXMLDOMDocument* document, MSXML2::IXMLDOMNode* parent) {
    if (!document)
        Fail(E_POINTER, "The document is null.");
    if (!parent)
        Fail(E_POINTER, "The parent is null.");
}

// The parent's node when the fast path applies to it: an element of the
// document's tree. Every check appendChild makes of a new element then holds.
xmlNodePtr ElementParent(MSXML2::IXMLDOMDocument* document, MSXML2::IXMLDOMNode* parent) {
    // The tree comparison comes before the raw node is looked at, so a parent from another
    // document takes the ordinary DOM route. So does the document node itself, whose type is not
    // that of an element.
    if (NodeAccess::TreeOf(parent) != NodeAccess::TreeOf(document))
        return nullptr;
    xmlNodePtr raw = NodeAccess::Raw(parent);
    return raw && raw->type == XML_ELEMENT_NODE ? raw : nullptr;
}

// A new element linked as the parent's last child, never detached on the way.
xmlNodePtr NewLastChild(Tree& tree, xmlNodePtr parent, std::string_view name) {
    xmlNodePtr node = nullptr;
    // A name found in the document's dictionary is handed over without a copy. libxml2 does not
    // free names that belong to the dictionary, which is why the const_cast is harmless to the
    // shared string.
    if (const xmlChar* shared = DictionaryElementName(tree, name)) {
        node = xmlNewDocNodeEatName(tree.doc, nullptr, const_cast<xmlChar*>(shared), nullptr);
    } else {
        node = xmlNewDocNode(tree.doc, nullptr, X(AnsiNameToUtf8(name, "element name")), nullptr);
    }
    if (!node)
        Fail(E_OUTOFMEMORY, "Out of memory.");
    LinkChild(parent, node, nullptr);
    return node;
}

}  // namespace

MSXML2::IXMLDOMElementPtr AppendElement(MSXML2::IXMLDOMDocument* document, MSXML2::IXMLDOMNode* parent,
                                        std::string_view name) {
    RequireBoth(document, parent);
    xmlNodePtr raw = ElementParent(document, parent);
    if (!raw) {
        MSXML2::IXMLDOMElementPtr element = document->createElement(_bstr_t(name));
        parent->appendChild(element);
        return element;
    }
    Tree& tree = *NodeAccess::TreeOf(document);
    TreeLock lock(tree);
    xmlNodePtr element = NewLastChild(tree, raw, name);
    return NodeAccess::WrapAs<MSXML2::IXMLDOMElement>(document, NodeAccess::SharedTreeOf(document), element);
}

void AppendTextElement(MSXML2::IXMLDOMDocument* document, MSXML2::IXMLDOMNode* parent, std::string_view name,
                       std::string_view text) {
    RequireBoth(document, parent);
    xmlNodePtr raw = ElementParent(document, parent);
    if (!raw) {
        MSXML2::IXMLDOMElementPtr element = document->createElement(_bstr_t(name));
        parent->appendChild(element);
        // Empty text still gets a text node, as on the direct path, where NewTextNode is called
        // and linked even for an empty string.
        if (text.empty()) {
            element->appendChild(document->createTextNode(_bstr_t(text)));
        } else {
            element->put_text(_bstr_t(text));
        }
        return;
    }
    Tree& tree = *NodeAccess::TreeOf(document);
    TreeLock lock(tree);
    xmlNodePtr element = NewLastChild(tree, raw, name);
    // As the DOM calls do, the element stays when its text is refused.
    xmlNodePtr textNode = nullptr;
    // Plain ASCII is already valid UTF-8, so the conversion and its temporary string are skipped.
    if (IsPlainAscii(text)) {
        textNode = NewTextNode(tree.doc, text);
    } else {
        textNode = NewTextNode(tree.doc, AnsiToUtf8(text, "text"));
    }
    if (!textNode)
        Fail(E_OUTOFMEMORY, "Out of memory.");
    LinkChild(element, textNode, nullptr);
}

std::string XmlUtf8(MSXML2::IXMLDOMNode* node) {
    if (!node)
        Fail(E_POINTER, "The node is null.");
    xmlNodePtr raw = NodeAccess::Raw(node);
    Tree& tree = *NodeAccess::TreeOf(node);
    TreeLock lock(tree);
    // An attribute is put together here as name="value" instead of going through the writer. The
    // value is escaped first, so a quote inside it cannot end the attribute early.
    if (raw->type == XML_ATTRIBUTE_NODE)
        return QualifiedName(raw) + "=\"" + EscapeAttributeValue(NodeText(raw)) + "\"";
    XmlWriter writer(XmlWriter::Options{false, false, Encoding::Utf8});
    WriteNode(writer, raw);
    return writer.Take();
}

}  // namespace kora::msxml
