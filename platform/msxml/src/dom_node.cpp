/*
 * Gives libxml2 tree nodes an MSXML-style COM object interface. NodeAccess::Wrap picks a wrapper
 * class from the libxml2 node type, and the wrapper holds the raw node pointer, a shared Tree and
 * a pointer to the owning document. Wrappers, node lists and attribute maps pin their nodes in the
 * Tree while they live, and edits report nodes that leave or join the hierarchy through Detached
 * and Attached. Methods that walk or edit the tree hold a TreeLock and call one another with it
 * held, so the lock must be re-entrant. Strings cross the interface as UTF-16 and are stored in
 * the tree as UTF-8.
 */
#include <libxml/tree.h>

#include <algorithm>
#include <cstring>

#include "dom_internal.h"
#include "kora/codepage.h"
#include "tree_walk.h"
#include "xml_writer.h"

namespace MSXML2 {

using kora::com::E_FAIL;
using kora::com::E_INVALIDARG;
using kora::com::E_NOINTERFACE;
using kora::com::E_NOTIMPL;
using kora::com::E_OUTOFMEMORY;
using kora::com::E_POINTER;
using kora::com::S_OK;
using kora::com::VARIANT_FALSE;
using kora::com::VARIANT_TRUE;
using kora::msxml::detail::C;
using kora::msxml::detail::Fail;
using kora::msxml::detail::FailArg;
using kora::msxml::detail::FromUtf8;
using kora::msxml::detail::IsXmlDeclaration;
using kora::msxml::detail::NodeAccess;
using kora::msxml::detail::NodeText;
using kora::msxml::detail::QualifiedName;
using kora::msxml::detail::SecureScope;
using kora::msxml::detail::ToUtf8;
using kora::msxml::detail::Tree;
using kora::msxml::detail::TreeLock;
using kora::msxml::detail::X;

namespace {

// Shared writer behind nodeValue, text and data. The caller must hold the TreeLock. Conversion to
// UTF-8 comes before the switch, so a conversion that throws leaves the node as it was.
void SetContent(Tree& tree, xmlNodePtr node, const kora::com::_bstr_t& value) {
    const std::string text = ToUtf8(value, "text");
    switch (node->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            // The check depends on the node type and comes before the write, so rejected text
            // never replaces the old content.
            kora::msxml::detail::CheckCharacterData(node->type, text);
            xmlNodeSetContent(node, X(text));
            return;
        case XML_ATTRIBUTE_NODE:
            // libxml2 keeps an attribute's value in child nodes rather than in a content string,
            // so attributes go through their own setter instead of xmlNodeSetContent.
            kora::msxml::detail::SetAttributeValue(tree, reinterpret_cast<xmlAttrPtr>(node), text);
            return;
        default:
            Fail(E_FAIL, "This operation cannot be performed on a node of this type.");
    }
}

// Turns a caller's wrapper into the raw node after checking that it can be used with this tree.
// The word passed in what completes the message, as in "The new child is null." The code after
// each check relies on Fail and FailArg not returning.
xmlNodePtr RawOf(IXMLDOMNode* node, Tree& tree, const char* what) {
    if (!node)
        Fail(E_INVALIDARG, std::string("The ") + what + " is null.");
    // Each Tree has its own lock, pins and set of detached nodes, so a node from another Tree must
    // not be linked in here, even if its content is identical.
    if (NodeAccess::TreeOf(node) != &tree)
        FailArg(std::string("The ") + what + " belongs to another document.");
    return NodeAccess::Raw(node);
}

}  // namespace

// ---- IXMLDOMNode ----------------------------------------------------------------

IXMLDOMNode::IXMLDOMNode(IXMLDOMDocument* owner, std::shared_ptr<Tree> tree, _xmlNode* node)
    : owner_(owner), tree_(std::move(tree)), node_(node) {
    // The reference taken here keeps the document object alive for as long as a wrapper for one of
    // its nodes exists. The destructor gives it back.
    if (owner_)
        owner_->AddRef();
    // The parameter was moved into tree_, so only the member may be used from here on. Pinning
    // changes state shared by all wrappers of the tree and therefore needs the lock.
    TreeLock lock(*tree_);
    tree_->Pin(node_);
}

IXMLDOMNode::~IXMLDOMNode() {
    {
        // The inner block ends the lock before tree_.reset() below. That reset may drop the last
        // reference to the Tree, and a lock still held at that moment would refer to a destroyed
        // object.
        TreeLock lock(*tree_);
        tree_->Unpin(node_);
    }
    tree_.reset();
    // A document object can be its own owner. It must not release itself from its own destructor,
    // so the owner is released only when it is a different object. Both pointers are compared as
    // IXMLDOMNode.
    if (owner_ && static_cast<IXMLDOMNode*>(owner_) != this)
        owner_->Release();
}

// Lists the interfaces a plain node answers to. Derived classes add their own id and then ask
// their base, so each class accepts the ids of its whole chain.
bool IXMLDOMNode::Implements(REFIID iid) const {
    return iid == IUnknown::kIID || iid == IXMLDOMNode::kIID;
}

HRESULT IXMLDOMNode::QueryInterface(REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    // Implements must refuse an id before the casts below run. They are static downcasts without a
    // runtime check, so they are valid only when this object really is of that class. A refused
    // request also clears the output pointer.
    if (!Implements(iid)) {
        *object = nullptr;
        return E_NOINTERFACE;
    }
    // The classes form one chain of single inheritance, so every interface of
    // the chain starts at the same address.
    if (iid == IXMLDOMDocument2::kIID) {
        *object = static_cast<IXMLDOMDocument2*>(this);
    } else if (iid == IXMLDOMDocument::kIID) {
        *object = static_cast<IXMLDOMDocument*>(this);
    } else if (iid == IXMLDOMElement::kIID) {
        *object = static_cast<IXMLDOMElement*>(this);
    } else if (iid == IXMLDOMAttribute::kIID) {
        *object = static_cast<IXMLDOMAttribute*>(this);
    } else if (iid == IXMLDOMCDATASection::kIID) {
        *object = static_cast<IXMLDOMCDATASection*>(this);
    } else if (iid == IXMLDOMText::kIID) {
        *object = static_cast<IXMLDOMText*>(this);
    } else if (iid == IXMLDOMComment::kIID) {
        *object = static_cast<IXMLDOMComment*>(this);
    } else if (iid == IXMLDOMCharacterData::kIID) {
        *object = static_cast<IXMLDOMCharacterData*>(this);
    } else if (iid == IXMLDOMProcessingInstruction::kIID) {
        *object = static_cast<IXMLDOMProcessingInstruction*>(this);
    } else if (iid == IXMLDOMDocumentType::kIID) {
        *object = static_cast<IXMLDOMDocumentType*>(this);
    } else {
        *object = static_cast<IXMLDOMNode*>(this);
    }
    // The caller receives its own reference and has to release it. The two error returns above add
    // none.
    AddRef();
    return S_OK;
}

_bstr_t IXMLDOMNode::nodeName() {
    TreeLock lock(*tree_);
    switch (node_->type) {
        case XML_ELEMENT_NODE:
        case XML_ATTRIBUTE_NODE:
            // Elements and attributes report the full name with its prefix, while baseName and
            // prefix return the two parts separately.
            return FromUtf8(QualifiedName(node_));
        case XML_TEXT_NODE:
            return _bstr_t(u"#text");
        case XML_CDATA_SECTION_NODE:
            return _bstr_t(u"#cdata-section");
        case XML_COMMENT_NODE:
            return _bstr_t(u"#comment");
        case XML_DOCUMENT_NODE:
            return _bstr_t(u"#document");
        case XML_PI_NODE:
        case XML_DTD_NODE:
            // The wrapper may really hold an xmlDtd. Reading name through xmlNode works because
            // the libxml2 node structs begin with the same fields.
            return FromUtf8(node_->name);
        default:
            return _bstr_t(u"");
    }
}

_variant_t IXMLDOMNode::nodeValue() {
    TreeLock lock(*tree_);
    switch (node_->type) {
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
        case XML_ATTRIBUTE_NODE:
            return _variant_t(FromUtf8(NodeText(node_)));
        default:
            // Null, not an empty string, marks a node kind that has no value, such as an element
            // or the document. An empty comment gives an empty string instead.
            return _variant_t::Null();
    }
}

void IXMLDOMNode::put_nodeValue(const _variant_t& value) {
    TreeLock lock(*tree_);
    SetContent(*tree_, node_, value.bstr());
}

// Maps the libxml2 type to the MSXML constant. Types without a counterpart in the switch give
// NODE_INVALID, for which nodeTypeString returns an empty string.
DOMNodeType IXMLDOMNode::nodeType() {
    switch (node_->type) {
        case XML_ELEMENT_NODE:
            return NODE_ELEMENT;
        case XML_ATTRIBUTE_NODE:
            return NODE_ATTRIBUTE;
        case XML_TEXT_NODE:
            return NODE_TEXT;
        case XML_CDATA_SECTION_NODE:
            return NODE_CDATA_SECTION;
        case XML_ENTITY_REF_NODE:
            return NODE_ENTITY_REFERENCE;
        case XML_PI_NODE:
            return NODE_PROCESSING_INSTRUCTION;
        case XML_COMMENT_NODE:
            return NODE_COMMENT;
        case XML_DOCUMENT_NODE:
            return NODE_DOCUMENT;
        case XML_DTD_NODE:
            return NODE_DOCUMENT_TYPE;
        case XML_DOCUMENT_FRAG_NODE:
            return NODE_DOCUMENT_FRAGMENT;
        default:
            return NODE_INVALID;
    }
}

_bstr_t IXMLDOMNode::nodeTypeString() {
    switch (nodeType()) {
        case NODE_ELEMENT:
            return _bstr_t(u"element");
        case NODE_ATTRIBUTE:
            return _bstr_t(u"attribute");
        case NODE_TEXT:
            return _bstr_t(u"text");
        case NODE_CDATA_SECTION:
            return _bstr_t(u"cdatasection");
        case NODE_ENTITY_REFERENCE:
            return _bstr_t(u"entityreference");
        case NODE_PROCESSING_INSTRUCTION:
            return _bstr_t(u"processinginstruction");
        case NODE_COMMENT:
            return _bstr_t(u"comment");
        case NODE_DOCUMENT:
            return _bstr_t(u"document");
        case NODE_DOCUMENT_TYPE:
            return _bstr_t(u"documenttype");
        case NODE_DOCUMENT_FRAGMENT:
            return _bstr_t(u"documentfragment");
        default:
            return _bstr_t(u"");
    }
}

IXMLDOMNodePtr IXMLDOMNode::parentNode() {
    TreeLock lock(*tree_);
    // libxml2 stores the owning element in an attribute's parent field, but in the DOM an
    // attribute has no parent, so that link is hidden here.
    if (node_->type == XML_ATTRIBUTE_NODE || node_->type == XML_DOCUMENT_NODE || !node_->parent)
        return nullptr;
    return NodeAccess::Wrap(owner_, tree_, node_->parent);
}

// Copies the child pointers into a list that pins them. The list is a snapshot: children inserted
// or removed later do not change its length or its order.
IXMLDOMNodeListPtr IXMLDOMNode::childNodes() {
    TreeLock lock(*tree_);
    std::vector<xmlNodePtr> nodes;
    // Only these three kinds expose children. In libxml2 an entity reference's child pointer leads
    // to the entity declaration and a DTD's children are declarations, so other types give an
    // empty list. An attribute's children are the nodes that make up its value.
    if (node_->type == XML_ELEMENT_NODE || node_->type == XML_DOCUMENT_NODE ||
        node_->type == XML_ATTRIBUTE_NODE) {
        for (xmlNodePtr child = node_->children; child; child = child->next)
            nodes.push_back(child);
    }
    return NodeAccess::MakeList(owner_, tree_, std::move(nodes));
}

IXMLDOMNodePtr IXMLDOMNode::firstChild() {
    TreeLock lock(*tree_);
    const bool container = node_->type == XML_ELEMENT_NODE || node_->type == XML_DOCUMENT_NODE ||
                           node_->type == XML_ATTRIBUTE_NODE;
    return container && node_->children ? NodeAccess::Wrap(owner_, tree_, node_->children) : nullptr;
}

IXMLDOMNodePtr IXMLDOMNode::lastChild() {
    TreeLock lock(*tree_);
    const bool container = node_->type == XML_ELEMENT_NODE || node_->type == XML_DOCUMENT_NODE ||
                           node_->type == XML_ATTRIBUTE_NODE;
    return container && node_->last ? NodeAccess::Wrap(owner_, tree_, node_->last) : nullptr;
}

IXMLDOMNodePtr IXMLDOMNode::previousSibling() {
    TreeLock lock(*tree_);
    // libxml2 chains the attributes of an element through prev and next. DOM attributes have no
    // siblings, so the chain is not exposed; nextSibling does the same.
    if (node_->type == XML_ATTRIBUTE_NODE || !node_->prev)
        return nullptr;
    return NodeAccess::Wrap(owner_, tree_, node_->prev);
}

IXMLDOMNodePtr IXMLDOMNode::nextSibling() {
    TreeLock lock(*tree_);
    if (node_->type == XML_ATTRIBUTE_NODE || !node_->next)
        return nullptr;
    return NodeAccess::Wrap(owner_, tree_, node_->next);
}

IXMLDOMNamedNodeMapPtr IXMLDOMNode::attributes() {
    TreeLock lock(*tree_);
    // Null tells the caller that this kind of node cannot have attributes. An element without
    // attributes gives an empty map instead.
    if (node_->type != XML_ELEMENT_NODE)
        return nullptr;
    return NodeAccess::MakeAttributeMap(owner_, tree_, node_);
}

IXMLDOMDocumentPtr IXMLDOMNode::ownerDocument() {
    // The document object has no owner document. The type test alone is not enough, because Wrap
    // can also make a separate wrapper around a document node, and that one does report its owner.
    if (node_->type == XML_DOCUMENT_NODE && static_cast<IXMLDOMNode*>(owner_) == this)
        return nullptr;
    return IXMLDOMDocumentPtr(owner_);
}

// Moves or attaches newChild in front of refChild, or at the end when refChild is empty or null.
// Every check runs before the first change to the tree, so a failed call leaves it untouched;
// replaceChild depends on this when it restores the old element.
IXMLDOMNodePtr IXMLDOMNode::insertBefore(IXMLDOMNode* newChild, const _variant_t& refChild) {
    TreeLock lock(*tree_);
    xmlNodePtr child = RawOf(newChild, *tree_, "new child");
    xmlNodePtr before = nullptr;
    if (!refChild.is_empty() && !refChild.is_null()) {
        IXMLDOMNodePtr ref(refChild.unknown());
        if (!ref)
            FailArg("The reference node is not a node.");
        before = RawOf(ref, *tree_, "reference node");
        // An attribute's parent field also points to its element, so the parent test alone would
        // let an attribute through as a reference node.
        if (before->parent != node_ || before->type == XML_ATTRIBUTE_NODE) {
            FailArg("The reference node is not a child of this node.");
        }
    }
    const xmlElementType parentType = node_->type;
    if (parentType != XML_ELEMENT_NODE && parentType != XML_DOCUMENT_NODE) {
        Fail(E_FAIL, "This node cannot have children.");
    }
    // Attributes, documents and DTD nodes end in the default branch and are refused, since they
    // cannot be linked into a child list here.
    switch (child->type) {
        case XML_ELEMENT_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            break;
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
            if (parentType == XML_DOCUMENT_NODE)
                Fail(E_FAIL, "Text cannot be inserted at the top level of a document.");
            break;
        default:
            Fail(E_FAIL, "A node of this type cannot be inserted here.");
    }
    // Inserting a node before itself changes nothing. Going on would unlink the node and then use
    // it as the position for its own insertion.
    if (child == before)
        return IXMLDOMNodePtr(newChild);
    // Only a node with children can be an ancestor of another one.
    if (child == node_)
        Fail(E_FAIL, "A node cannot be inserted below itself.");
    if (child->children) {
        // Climbs from the target to the top of its tree. Meeting the child on the way means it is
        // an ancestor of the target, and linking it there would create a cycle.
        for (xmlNodePtr n = node_; n; n = n->parent) {
            if (n == child)
                Fail(E_FAIL, "A node cannot be inserted below itself.");
        }
    }
    if (parentType == XML_DOCUMENT_NODE && child->type == XML_ELEMENT_NODE) {
        for (xmlNodePtr n = node_->children; n; n = n->next) {
            // The child itself is skipped, so the existing root element can be moved among the
            // comments and processing instructions around it.
            if (n->type == XML_ELEMENT_NODE && n != child) {
                Fail(E_FAIL, "Only one top level element is allowed in an XML document.");
            }
        }
    }
    if (IsXmlDeclaration(child)) {
        // Finds the node that would be first if the child were taken out. With children
        // [declaration, root], inserting the declaration before root gives first = root = before,
        // which is allowed. In an empty document first and before are both null, which is allowed
        // too. Appending the declaration after an existing root fails, because first is not null.
        xmlNodePtr first = node_->children == child ? child->next : node_->children;
        const bool becomesFirst =
            parentType == XML_DOCUMENT_NODE && (before ? before == first : first == nullptr);
        if (!becomesFirst)
            Fail(E_FAIL, "The XML declaration can only be the first node of a document.");
    } else if (before && IsXmlDeclaration(before)) {
        Fail(E_FAIL, "Nothing can be inserted before the XML declaration.");
    }
    // A child with a parent is only moved within the same tree, so unlinking it is enough. A child
    // without one was a detached node, and the Tree has to be told that it is joining the
    // hierarchy.
    if (child->parent) {
        xmlUnlinkNode(child);
    } else {
        tree_->Attached(child);
    }
    kora::msxml::detail::LinkChild(node_, child, before);
    return IXMLDOMNodePtr(newChild);
}

IXMLDOMNodePtr IXMLDOMNode::appendChild(IXMLDOMNode* newChild) {
    // A default variant is empty, which insertBefore takes to mean the end of the child list.
    return insertBefore(newChild, _variant_t());
}

// Puts newChild in the position of oldChild and returns oldChild, now detached. Replacing a node
// with itself is a no-op that still returns the node.
IXMLDOMNodePtr IXMLDOMNode::replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild) {
    TreeLock lock(*tree_);
    xmlNodePtr old = RawOf(oldChild, *tree_, "old child");
    if (old->parent != node_ || old->type == XML_ATTRIBUTE_NODE)
        FailArg("The old node is not a child of this node.");
    if (RawOf(newChild, *tree_, "new child") == old)
        return IXMLDOMNodePtr(oldChild);
    // Holds a reference to the old node's wrapper, and with it the pin, before the node is
    // reported as detached.
    IXMLDOMNodePtr keepOld(oldChild);
    if (node_->type == XML_DOCUMENT_NODE && old->type == XML_ELEMENT_NODE) {
        // The new element takes the place of the old one: take the old one out
        // first so the one-element rule holds, and put it back on failure.
        xmlNodePtr next = old->next;
        // The sibling was saved one line earlier because unlinking clears the node's own links. A
        // null sibling means the old element was last, so the new node is appended.
        xmlUnlinkNode(old);
        try {
            insertBefore(newChild, next ? _variant_t(NodeAccess::Wrap(owner_, tree_, next)) : _variant_t());
        } catch (...) {
            // insertBefore throws before it changes anything, so next is still in place and the
            // old element returns to its exact position. Detached has not been called yet, so
            // there is nothing else to undo.
            kora::msxml::detail::LinkChild(node_, old, next);
            throw;
        }
        tree_->Detached(old);
        return keepOld;
    }
    // Outside the root element case both nodes may be present for a moment. Inserting first means
    // that a refused new child leaves the old one linked.
    insertBefore(newChild, _variant_t(oldChild));
    xmlUnlinkNode(old);
    tree_->Detached(old);
    return keepOld;
}

IXMLDOMNodePtr IXMLDOMNode::removeChild(IXMLDOMNode* child) {
    TreeLock lock(*tree_);
    xmlNodePtr raw = RawOf(child, *tree_, "child");
    // The parent field of an attribute is its element, so attributes are ruled out by type. They
    // are removed through removeAttributeNode or removeAttribute.
    if (raw->parent != node_ || raw->type == XML_ATTRIBUTE_NODE)
        FailArg("The node is not a child of this node.");
    IXMLDOMNodePtr keep(child);
    xmlUnlinkNode(raw);
    tree_->Detached(raw);
    return keep;
}

VARIANT_BOOL IXMLDOMNode::hasChildNodes() {
    TreeLock lock(*tree_);
    const bool container = node_->type == XML_ELEMENT_NODE || node_->type == XML_DOCUMENT_NODE ||
                           node_->type == XML_ATTRIBUTE_NODE;
    return container && node_->children ? VARIANT_TRUE : VARIANT_FALSE;
}

// Copies this node, with its subtree when deep is nonzero. A document becomes a new document
// object with its own Tree, while any other node becomes a detached node in the current Tree,
// ready for insertBefore.
IXMLDOMNodePtr IXMLDOMNode::cloneNode(VARIANT_BOOL deep) {
    TreeLock lock(*tree_);
    if (node_->type == XML_DOCUMENT_NODE) {
        IXMLDOMDocument2* copy = NodeAccess::NewDocument(tree_->freeThreaded);
        IXMLDOMDocument2Ptr holder(copy);
        // The nesting depth is checked before the copy starts, because the libxml2 copy functions
        // descend recursively. A shallow copy does not descend and skips the check.
        if (deep)
            kora::msxml::detail::CheckElementDepth(node_, "copied");
        xmlDocPtr copied = nullptr;
        {
            SecureScope scope;
            copied = xmlCopyDoc(tree_->doc, deep ? 1 : 0);
        }
        if (!copied)
            Fail(E_OUTOFMEMORY, "The document could not be copied.");
        kora::msxml::detail::ZeroPins(reinterpret_cast<xmlNodePtr>(copied));
        NodeAccess::AdoptDocument(copy, copied);
        // The settings kept beside the tree, such as the selection namespaces, are not part of the
        // xmlDoc and have to be carried over separately.
        if (owner_)
            NodeAccess::StateOf(copy) = NodeAccess::StateOf(owner_);
        return IXMLDOMNodePtr(holder);
    }
    if (node_->type == XML_DTD_NODE)
        Fail(E_NOTIMPL, "A document type cannot be copied.");
    if (deep)
        kora::msxml::detail::CheckElementDepth(node_, "copied");
    xmlNodePtr copied = nullptr;
    {
        SecureScope scope;
        // For xmlDocCopyNode, 1 copies the whole subtree and 2 copies the node with its attributes
        // and namespaces but without children. A shallow clone of an element therefore keeps its
        // attributes.
        copied = xmlDocCopyNode(node_, tree_->doc, deep ? 1 : 2);
    }
    if (!copied)
        Fail(E_OUTOFMEMORY, "The node could not be copied.");
    // Pin counts are reset before Wrap, whose constructor adds the first pin. The copy has no
    // parent, so it is also entered in the detached set; it is reachable from no other node of the
    // tree.
    kora::msxml::detail::ZeroPins(copied);
    tree_->detached.insert(copied);
    return NodeAccess::Wrap(owner_, tree_, copied);
}

_bstr_t IXMLDOMNode::text() {
    TreeLock lock(*tree_);
    return FromUtf8(NodeText(node_));
}

// On an element, replaces all children with a single text node, or with nothing when the text is
// empty. Other node types that carry text have their own content replaced.
void IXMLDOMNode::put_text(const _bstr_t& text) {
    TreeLock lock(*tree_);
    if (node_->type != XML_ELEMENT_NODE) {
        if (node_->type == XML_DOCUMENT_NODE || node_->type == XML_DTD_NODE) {
            Fail(E_FAIL, "This operation cannot be performed on a node of this type.");
        }
        SetContent(*tree_, node_, text);
        return;
    }
    const std::string utf8 = ToUtf8(text, "text");
    xmlNodePtr textNode = nullptr;
    if (!utf8.empty()) {
        // The new node is created before any child is removed, so running out of memory leaves the
        // element with its old content.
        textNode = kora::msxml::detail::NewTextNode(tree_->doc, utf8);
        if (!textNode)
            Fail(E_OUTOFMEMORY, "Out of memory.");
    }
    // Unlinking the first child makes its next sibling the new first child, so the loop ends when
    // none is left. Each child is reported as detached on its own, which lets wrappers that
    // callers still hold go on working.
    while (xmlNodePtr child = node_->children) {
        xmlUnlinkNode(child);
        tree_->Detached(child);
    }
    if (textNode)
        kora::msxml::detail::LinkChild(node_, textNode, nullptr);
}

_bstr_t IXMLDOMNode::xml() {
    TreeLock lock(*tree_);
    using kora::msxml::detail::XmlWriter;
    // An attribute is written as name="value" with the value escaped, for example id="7". It is
    // not a child node, so it does not go through WriteNode.
    if (node_->type == XML_ATTRIBUTE_NODE) {
        return FromUtf8(QualifiedName(node_) + "=\"" +
                        kora::msxml::detail::EscapeAttributeValue(NodeText(node_)) + "\"");
    }
    XmlWriter writer(XmlWriter::Options{false, false, kora::msxml::detail::Encoding::Utf8});
    kora::msxml::detail::WriteNode(writer, node_);
    return FromUtf8(writer.Take());
}

_bstr_t IXMLDOMNode::namespaceURI() {
    TreeLock lock(*tree_);
    const bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE;
    return named && node_->ns && node_->ns->href ? FromUtf8(node_->ns->href) : _bstr_t(u"");
}

_bstr_t IXMLDOMNode::prefix() {
    TreeLock lock(*tree_);
    const bool named = node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE;
    if (!named)
        return _bstr_t(u"");
    // A node bound to a namespace keeps its prefix in the namespace record and only the local part
    // in its name. A node without one may hold the whole qualified name, as setAttribute creates
    // it, so the fallback splits the name: "p:a" has its colon at 1 and gives "p".
    if (node_->ns && node_->ns->prefix)
        return FromUtf8(node_->ns->prefix);
    const std::string name = node_->name ? C(node_->name) : "";
    const size_t colon = name.find(':');
    return colon == std::string::npos ? _bstr_t(u"") : FromUtf8(name.substr(0, colon));
}

_bstr_t IXMLDOMNode::baseName() {
    TreeLock lock(*tree_);
    const bool named =
        node_->type == XML_ELEMENT_NODE || node_->type == XML_ATTRIBUTE_NODE || node_->type == XML_PI_NODE;
    if (!named)
        return _bstr_t(u"");
    const std::string name = node_->name ? C(node_->name) : "";
    // The target of a processing instruction is one name without a prefix, so it is returned
    // whole. For the other types "p:a" gives "a", and a name without a colon is returned
    // unchanged.
    const size_t colon = node_->type == XML_PI_NODE ? std::string::npos : name.find(':');
    return FromUtf8(colon == std::string::npos ? name : name.substr(colon + 1));
}

IXMLDOMNodeListPtr IXMLDOMNode::selectNodes(const _bstr_t& expression) {
    TreeLock lock(*tree_);
    const std::string expr = ToUtf8(expression, "XPath expression");
    // The prefixes usable in the expression come from the document's settings, not from the node.
    // Without an owner the string is empty and no extra prefixes are supplied.
    const std::string namespaces = owner_ ? NodeAccess::StateOf(owner_).selectionNamespaces : std::string();
    return NodeAccess::MakeList(owner_, tree_,
                                kora::msxml::detail::SelectNodes(*tree_, node_, expr, namespaces));
}

IXMLDOMNodePtr IXMLDOMNode::selectSingleNode(const _bstr_t& expression) {
    TreeLock lock(*tree_);
    const std::string expr = ToUtf8(expression, "XPath expression");
    const std::string namespaces = owner_ ? NodeAccess::StateOf(owner_).selectionNamespaces : std::string();
    const std::vector<xmlNodePtr> nodes = kora::msxml::detail::SelectNodes(*tree_, node_, expr, namespaces);
    // The expression is evaluated in full and the first entry of the result is wrapped. No match
    // gives null rather than an error.
    return nodes.empty() ? nullptr : NodeAccess::Wrap(owner_, tree_, nodes.front());
}

_bstr_t IXMLDOMNode::transformNode(IXMLDOMNode* stylesheet) {
    if (!stylesheet)
        Fail(E_INVALIDARG, "The stylesheet is null.");
    // The stylesheet may belong to another document, unlike the nodes passed to the editing
    // methods, so its own Tree is handed over together with its node.
    return FromUtf8(kora::msxml::detail::Transform(*tree_, node_, *NodeAccess::TreeOf(stylesheet),
                                                   NodeAccess::Raw(stylesheet)));
}

// ---- IXMLDOMElement ---------------------------------------------------------------

bool IXMLDOMElement::Implements(REFIID iid) const {
    return iid == kIID || IXMLDOMNode::Implements(iid);
}

_bstr_t IXMLDOMElement::tagName() {
    return nodeName();
}

namespace {

// The namespace declared on the element for "xmlns" / "xmlns:p", if any.
xmlNsPtr FindNamespaceDeclaration(xmlNodePtr element, const std::string& name) {
    // libxml2 keeps namespace declarations in nsDef, apart from the attribute list, so an
    // attribute lookup does not find them. The name "xmlns:p" loses its first 6 characters and
    // leaves "p"; plain "xmlns" gives an empty prefix, which matches the default declaration.
    if (name != "xmlns" && name.rfind("xmlns:", 0) != 0)
        return nullptr;
    const std::string prefix = name == "xmlns" ? std::string() : name.substr(6);
    for (xmlNsPtr ns = element->nsDef; ns; ns = ns->next) {
        const std::string nsPrefix = ns->prefix ? C(ns->prefix) : "";
        if (nsPrefix == prefix)
            return ns;
    }
    return nullptr;
}

}  // namespace

_variant_t IXMLDOMElement::getAttribute(const _bstr_t& name) {
    TreeLock lock(*tree_);
    const std::string qname = ToUtf8(name, "attribute name");
    if (xmlAttrPtr attr = kora::msxml::detail::FindAttribute(node_, qname)) {
        return _variant_t(FromUtf8(NodeText(reinterpret_cast<xmlNodePtr>(attr))));
    }
    if (xmlNsPtr ns = FindNamespaceDeclaration(node_, qname))
        return _variant_t(FromUtf8(ns->href));
    // Null means the attribute is absent; an attribute that is present but empty gives an empty
    // string.
    return _variant_t::Null();
}

// Changes an existing attribute, else an existing namespace declaration, else adds a new
// attribute. Name and value are converted first, so a conversion that throws leaves the element
// unchanged.
void IXMLDOMElement::setAttribute(const _bstr_t& name, const _variant_t& value) {
    TreeLock lock(*tree_);
    const std::string qname = kora::msxml::detail::NameToUtf8(name, "attribute name");
    const std::string text = ToUtf8(value.bstr(), "attribute value");
    if (xmlAttrPtr attr = kora::msxml::detail::FindAttribute(node_, qname)) {
        kora::msxml::detail::SetAttributeValue(*tree_, attr, text);
        return;
    }
    if (xmlNsPtr ns = FindNamespaceDeclaration(node_, qname)) {
        // The URI belongs to the xmlNs record and is allocated by libxml2, so it is released and
        // replaced with the library's own functions. Nodes that point to this record see the new
        // URI as well.
        xmlFree(const_cast<xmlChar*>(ns->href));
        ns->href = xmlStrdup(X(text));
        return;
    }
    // The qualified name is stored whole, with no namespace bound to it, which is why prefix and
    // baseName can split a name at its colon.
    xmlAttrPtr attr = xmlNewDocProp(tree_->doc, X(qname), nullptr);
    if (!attr)
        Fail(E_OUTOFMEMORY, "Out of memory.");
    kora::msxml::detail::LinkAttribute(node_, attr, nullptr);
    kora::msxml::detail::SetAttributeValue(*tree_, attr, text);
}

void IXMLDOMElement::removeAttribute(const _bstr_t& name) {
    TreeLock lock(*tree_);
    const std::string qname = ToUtf8(name, "attribute name");
    // A name that is not found is ignored. A removed attribute is handed to the Tree as detached,
    // so a wrapper that still pins it stays usable.
    if (xmlAttrPtr attr = kora::msxml::detail::FindAttribute(node_, qname)) {
        xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(attr));
        tree_->Detached(reinterpret_cast<xmlNodePtr>(attr));
    }
}

IXMLDOMAttributePtr IXMLDOMElement::getAttributeNode(const _bstr_t& name) {
    TreeLock lock(*tree_);
    const std::string qname = ToUtf8(name, "attribute name");
    xmlAttrPtr attr = kora::msxml::detail::FindAttribute(node_, qname);
    return attr ? IXMLDOMAttributePtr(NodeAccess::Wrap(owner_, tree_, reinterpret_cast<xmlNodePtr>(attr)))
                : nullptr;
}

// Adds a free attribute to this element and returns the one of the same name that it replaces, or
// null when there was none. An attribute already on this element is returned as it is.
IXMLDOMAttributePtr IXMLDOMElement::setAttributeNode(IXMLDOMAttribute* attribute) {
    TreeLock lock(*tree_);
    xmlNodePtr raw = RawOf(attribute, *tree_, "attribute");
    if (raw->type != XML_ATTRIBUTE_NODE)
        FailArg("The node is not an attribute.");
    auto* attr = reinterpret_cast<xmlAttrPtr>(raw);
    if (attr->parent == node_)
        return IXMLDOMAttributePtr(attribute);
    if (attr->parent)
        Fail(E_FAIL, "The attribute belongs to another element; remove it there first.");
    // The lookup must come before linking, or it could find the new attribute under the same name.
    xmlAttrPtr old = kora::msxml::detail::FindAttribute(node_, QualifiedName(raw));
    IXMLDOMAttributePtr replaced;
    tree_->Attached(raw);
    if (old) {
        replaced = IXMLDOMAttributePtr(NodeAccess::Wrap(owner_, tree_, reinterpret_cast<xmlNodePtr>(old)));
        // The new attribute takes the place of the old one: with attributes x, a, y, next is y,
        // and the replacement lands between x and y. A null next appends it. The old attribute was
        // wrapped, and so pinned, before it is reported as detached.
        xmlAttrPtr next = old->next;
        xmlUnlinkNode(reinterpret_cast<xmlNodePtr>(old));
        kora::msxml::detail::LinkAttribute(node_, attr, next);
        tree_->Detached(reinterpret_cast<xmlNodePtr>(old));
    } else {
        kora::msxml::detail::LinkAttribute(node_, attr, nullptr);
    }
    return replaced;
}

IXMLDOMAttributePtr IXMLDOMElement::removeAttributeNode(IXMLDOMAttribute* attribute) {
    TreeLock lock(*tree_);
    xmlNodePtr raw = RawOf(attribute, *tree_, "attribute");
    // The parent test is enough to tell that the attribute sits on this element, because a
    // detached attribute has no parent and one on another element has a different one.
    if (raw->type != XML_ATTRIBUTE_NODE || raw->parent != node_)
        FailArg("The attribute is not on this element.");
    IXMLDOMAttributePtr keep(attribute);
    xmlUnlinkNode(raw);
    tree_->Detached(raw);
    return keep;
}

IXMLDOMNodeListPtr IXMLDOMElement::getElementsByTagName(const _bstr_t& tagName) {
    TreeLock lock(*tree_);
    return NodeAccess::MakeList(owner_, tree_,
                                kora::msxml::detail::ElementsByTagName(node_, ToUtf8(tagName, "tag name")));
}

// ---- attributes, character data, PIs, document types ------------------------------------

bool IXMLDOMAttribute::Implements(REFIID iid) const {
    return iid == kIID || IXMLDOMNode::Implements(iid);
}

_bstr_t IXMLDOMAttribute::name() {
    return nodeName();
}

_variant_t IXMLDOMAttribute::value() {
    return nodeValue();
}

void IXMLDOMAttribute::put_value(const _variant_t& value) {
    put_nodeValue(value);
}

bool IXMLDOMCharacterData::Implements(REFIID iid) const {
    return iid == kIID || IXMLDOMNode::Implements(iid);
}

_bstr_t IXMLDOMCharacterData::data() {
    TreeLock lock(*tree_);
    return FromUtf8(NodeText(node_));
}

void IXMLDOMCharacterData::put_data(const _bstr_t& data) {
    TreeLock lock(*tree_);
    SetContent(*tree_, node_, data);
}

int32_t IXMLDOMCharacterData::length() {
    // Counts units of the converted UTF-16 string, not UTF-8 bytes: "é" takes two bytes in the
    // tree but counts as 1.
    return static_cast<int32_t>(data().length());
}

void IXMLDOMCharacterData::appendData(const _bstr_t& data) {
    TreeLock lock(*tree_);
    // Reads, joins and writes under one lock, so no edit made under the lock on another thread can
    // be lost in between. The joined text is checked as a whole, so a sequence formed only at the
    // join, as when "a-" and "-b" make "a--b", is seen by the check.
    SetContent(*tree_, node_, FromUtf8(NodeText(node_)) + data);
}

bool IXMLDOMText::Implements(REFIID iid) const {
    return iid == kIID || IXMLDOMCharacterData::Implements(iid);
}

bool IXMLDOMComment::Implements(REFIID iid) const {
    return iid == kIID || IXMLDOMCharacterData::Implements(iid);
}

// A CDATA section goes through IXMLDOMText, so it also answers to the text, character data and
// node interfaces.
bool IXMLDOMCDATASection::Implements(REFIID iid) const {
    return iid == kIID || IXMLDOMText::Implements(iid);
}

bool IXMLDOMProcessingInstruction::Implements(REFIID iid) const {
    return iid == kIID || IXMLDOMNode::Implements(iid);
}

_bstr_t IXMLDOMProcessingInstruction::target() {
    return nodeName();
}

_bstr_t IXMLDOMProcessingInstruction::data() {
    TreeLock lock(*tree_);
    return FromUtf8(NodeText(node_));
}

void IXMLDOMProcessingInstruction::put_data(const _bstr_t& data) {
    TreeLock lock(*tree_);
    SetContent(*tree_, node_, data);
}

bool IXMLDOMDocumentType::Implements(REFIID iid) const {
    return iid == kIID || IXMLDOMNode::Implements(iid);
}

_bstr_t IXMLDOMDocumentType::name() {
    return nodeName();
}

// ---- IXMLDOMNodeList --------------------------------------------------------------

struct IXMLDOMNodeList::Impl {
    Impl(IXMLDOMDocument* owner, const std::shared_ptr<Tree>& tree, std::vector<xmlNodePtr> list)
        : nodes(owner, tree, std::move(list)) {}
    // Pins the listed nodes, so an entry stays valid after it has been removed from the document.
    kora::msxml::detail::PinnedNodes nodes;
    // Index of the entry that nextNode returns next. Only nextNode and reset change it; item
    // leaves it alone.
    size_t cursor = 0;
};

// NodeAccess::MakeList gives the list its nodes.
IXMLDOMNodeList::IXMLDOMNodeList() = default;

// Defined here, where Impl is a complete type, because destroying the unique_ptr to it requires
// that.
IXMLDOMNodeList::~IXMLDOMNodeList() = default;

int32_t IXMLDOMNodeList::length() {
    return static_cast<int32_t>(impl_->nodes.size());
}

IXMLDOMNodePtr IXMLDOMNodeList::item(int32_t index) {
    return impl_->nodes.WrapAt(index);
}

IXMLDOMNodePtr IXMLDOMNodeList::nextNode() {
    if (impl_->cursor >= impl_->nodes.size())
        return nullptr;
    // Returns the current entry and then advances. At the end the cursor stays equal to the size,
    // so further calls keep returning null until reset.
    return impl_->nodes.WrapAt(static_cast<int32_t>(impl_->cursor++));
}

void IXMLDOMNodeList::reset() {
    impl_->cursor = 0;
}

// ---- IXMLDOMNamedNodeMap ------------------------------------------------------------

struct IXMLDOMNamedNodeMap::Impl {
    Impl(IXMLDOMDocument* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr elementNode,
         std::vector<xmlNodePtr> attributeNodes)
        : element(owner, tree, {elementNode}), attributes(owner, tree, std::move(attributeNodes)) {}
    // Given up after the attributes, so that a detached element goes with its
    // last pin.
    kora::msxml::detail::PinnedNodes element;
    // The attributes present when the map was made. length and item read this snapshot, while the
    // access by name looks at the element itself.
    kora::msxml::detail::PinnedNodes attributes;
};

// NodeAccess::MakeAttributeMap gives the map its element.
IXMLDOMNamedNodeMap::IXMLDOMNamedNodeMap() = default;

IXMLDOMNamedNodeMap::~IXMLDOMNamedNodeMap() = default;

int32_t IXMLDOMNamedNodeMap::length() {
    return static_cast<int32_t>(impl_->attributes.size());
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::item(int32_t index) {
    return impl_->attributes.WrapAt(index);
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::getNamedItem(const _bstr_t& name) {
    // The element is always entry 0 of its pinned set. The lock covers both the search and the
    // wrapping, so the attribute found cannot be removed in between.
    TreeLock lock(*impl_->element.tree());
    xmlAttrPtr attr =
        kora::msxml::detail::FindAttribute(impl_->element.at(0), ToUtf8(name, "attribute name"));
    return attr ? impl_->element.Wrap(reinterpret_cast<xmlNodePtr>(attr)) : nullptr;
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::setNamedItem(IXMLDOMNode* attribute) {
    TreeLock lock(*impl_->element.tree());
    // Goes through a temporary element wrapper, so the ownership checks and the replacement of an
    // attribute of the same name are those of setAttributeNode. The attribute passed in is
    // returned, not the one it replaced.
    IXMLDOMElementPtr element(impl_->element.WrapAt(0));
    IXMLDOMAttributePtr attr(attribute);
    if (!attr)
        FailArg("The node is not an attribute.");
    element->setAttributeNode(attr);
    return IXMLDOMNodePtr(attribute);
}

IXMLDOMNodePtr IXMLDOMNamedNodeMap::removeNamedItem(const _bstr_t& name) {
    TreeLock lock(*impl_->element.tree());
    IXMLDOMElementPtr element(impl_->element.WrapAt(0));
    // Finding and removing happen under the one lock taken above, so the attribute is still on the
    // element when removeAttributeNode checks it. A name that is not found gives null.
    IXMLDOMAttributePtr attr = element->getAttributeNode(name);
    if (!attr)
        return nullptr;
    return IXMLDOMNodePtr(element->removeAttributeNode(attr));
}

// ---- IXMLDOMParseError ---------------------------------------------------------------

struct IXMLDOMParseError::Impl {
    kora::msxml::detail::ParseErrorInfo info;
};

// Impl is created here, unlike in the list and the map, so the getters have a record to read
// before MakeParseError fills it in.
IXMLDOMParseError::IXMLDOMParseError() : impl_(std::make_unique<Impl>()) {}

IXMLDOMParseError::~IXMLDOMParseError() = default;

int32_t IXMLDOMParseError::errorCode() {
    return impl_->info.errorCode;
}
_bstr_t IXMLDOMParseError::url() {
    return FromUtf8(impl_->info.url);
}
_bstr_t IXMLDOMParseError::reason() {
    return FromUtf8(impl_->info.reason);
}
_bstr_t IXMLDOMParseError::srcText() {
    return FromUtf8(impl_->info.srcText);
}
int32_t IXMLDOMParseError::line() {
    return impl_->info.line;
}
int32_t IXMLDOMParseError::linepos() {
    return impl_->info.linepos;
}
int32_t IXMLDOMParseError::filepos() {
    return impl_->info.filepos;
}

}  // namespace MSXML2

namespace kora::msxml::detail {

using namespace MSXML2;

// The declaration is represented in the tree as a processing instruction named "xml", compared
// without regard to case. insertBefore uses this test to keep it at the front of the document.
bool IsXmlDeclaration(const xmlNode* node) {
    return node->type == XML_PI_NODE && node->name && xmlStrcasecmp(node->name, X("xml")) == 0;
}

namespace {

// Visitor for WalkTree that gathers matching elements in the order in which they are entered. The
// root is excluded, so an element never appears in its own result, and "*" matches any name. Names
// are compared with their prefix, so "p:a" is not found by "a".
struct TagCollector {
    const xmlNode* root;
    std::string name;
    std::vector<xmlNodePtr> found;
    bool Enter(const xmlNode* node) {
        // Enter returns true for elements and for the document, and false for other nodes such as
        // text and comments, which cannot match.
        if (node->type != XML_ELEMENT_NODE)
            return node->type == XML_DOCUMENT_NODE;
        if (node != root && (name == "*" || QualifiedName(node) == name))
            found.push_back(const_cast<xmlNodePtr>(node));
        return true;
    }
    void Leave(const xmlNode*) {}
};

}  // namespace

std::vector<xmlNodePtr> ElementsByTagName(xmlNodePtr root, const std::string& name) {
    TagCollector collector{root, name, {}};
    kora::msxml::detail::WalkTree(root, collector);
    // A member of a local object is not moved implicitly on return, so std::move avoids copying
    // the vector.
    return std::move(collector.found);
}

// Creates a new wrapper on each call, apart from the document case below, so two wrappers can
// stand for the same node. Compare raw nodes, as the editing methods do, rather than wrapper
// addresses. The constructor pins the node.
kora::com::_com_ptr_t<IXMLDOMNode> NodeAccess::Wrap(IXMLDOMDocument* owner, const std::shared_ptr<Tree>& tree,
                                                    xmlNodePtr node) {
    if (!node)
        return nullptr;
    IXMLDOMNode* object = nullptr;
    switch (node->type) {
        case XML_ELEMENT_NODE:
            object = new IXMLDOMElement(owner, tree, node);
            break;
        case XML_ATTRIBUTE_NODE:
            object = new IXMLDOMAttribute(owner, tree, node);
            break;
        case XML_TEXT_NODE:
            object = new IXMLDOMText(owner, tree, node);
            break;
        case XML_CDATA_SECTION_NODE:
            object = new IXMLDOMCDATASection(owner, tree, node);
            break;
        case XML_COMMENT_NODE:
            object = new IXMLDOMComment(owner, tree, node);
            break;
        case XML_PI_NODE:
            object = new IXMLDOMProcessingInstruction(owner, tree, node);
            break;
        case XML_DTD_NODE:
            object = new IXMLDOMDocumentType(owner, tree, node);
            break;
        case XML_DOCUMENT_NODE:
            // The owner already is the wrapper for its own document node, so it is returned
            // instead of a second object. All three parts must match: an owner whose tree or node
            // differs does not represent this node.
            if (owner && owner->tree_ == tree && owner->node_ == node)
                return IXMLDOMNodePtr(owner);
            object = new IXMLDOMNode(owner, tree, node);
            break;
        default:
            object = new IXMLDOMNode(owner, tree, node);
            break;
    }
    return IXMLDOMNodePtr(object);
}

kora::com::_com_ptr_t<IXMLDOMNodeList> NodeAccess::MakeList(IXMLDOMDocument* owner,
                                                            const std::shared_ptr<Tree>& tree,
                                                            std::vector<xmlNodePtr> nodes) {
    IXMLDOMNodeListPtr list(new IXMLDOMNodeList());
    list->impl_ = std::make_unique<IXMLDOMNodeList::Impl>(owner, tree, std::move(nodes));
    return list;
}

kora::com::_com_ptr_t<IXMLDOMNamedNodeMap> NodeAccess::MakeAttributeMap(IXMLDOMDocument* owner,
                                                                        const std::shared_ptr<Tree>& tree,
                                                                        xmlNodePtr element) {
    std::vector<xmlNodePtr> attributes;
    // Reads properties directly, so the node must be an element; attributes() checks that
    // beforehand. Namespace declarations live in nsDef and do not enter the map.
    for (xmlAttrPtr attr = element->properties; attr; attr = attr->next)
        attributes.push_back(reinterpret_cast<xmlNodePtr>(attr));
    IXMLDOMNamedNodeMapPtr map(new IXMLDOMNamedNodeMap());
    map->impl_ = std::make_unique<IXMLDOMNamedNodeMap::Impl>(owner, tree, element, std::move(attributes));
    return map;
}

// Holds one pin for each entry and a reference to the owner. No lock is taken here, in contrast to
// the destructor, so whoever builds a list or a map must already hold the TreeLock.
PinnedNodes::PinnedNodes(IXMLDOMDocument* owner, std::shared_ptr<Tree> tree, std::vector<xmlNodePtr> nodes)
    : owner_(owner), tree_(std::move(tree)), nodes_(std::move(nodes)) {
    if (owner_)
        owner_->AddRef();
    for (xmlNodePtr node : nodes_)
        tree_->Pin(node);
}

PinnedNodes::~PinnedNodes() {
    {
        TreeLock lock(*tree_);
        // Releases one pin per entry, mirroring the constructor, so a node listed twice is
        // balanced too. The lock ends before the Tree reference is dropped, and the owner is
        // released last.
        for (xmlNodePtr node : nodes_)
            tree_->Unpin(node);
    }
    tree_.reset();
    if (owner_)
        owner_->Release();
}

IXMLDOMNodePtr PinnedNodes::Wrap(xmlNodePtr node) const {
    TreeLock lock(*tree_);
    return NodeAccess::Wrap(owner_, tree_, node);
}

IXMLDOMNodePtr PinnedNodes::WrapAt(int32_t index) const {
    // An index outside 0 to size - 1 gives null instead of an error. With 3 nodes, 2 is the last
    // valid index, and 3 and -1 both give null.
    if (index < 0 || static_cast<size_t>(index) >= nodes_.size())
        return nullptr;
    return Wrap(nodes_[static_cast<size_t>(index)]);
}

IXMLDOMDocument* NodeAccess::OwnerOf(IXMLDOMNode* node) {
    // Returns the stored pointer without adding a reference, so a caller that keeps it beyond the
    // life of the node must add its own.
    return node ? node->owner_ : nullptr;
}

kora::com::_com_ptr_t<IXMLDOMParseError> NodeAccess::MakeParseError(const ParseErrorInfo& info) {
    auto* error = new IXMLDOMParseError();
    // The holder owns the object before the record is copied, so the object is released if copying
    // the strings throws.
    IXMLDOMParseErrorPtr holder(error);
    error->impl_->info = info;
    return holder;
}

}  // namespace kora::msxml::detail
