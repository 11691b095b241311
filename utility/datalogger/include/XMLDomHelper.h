#pragma once
// CXMLDomHelper: one DOM document and the few operations the data-log elements
// and the loggers need on it (create a child element, with or without a text;
// set and read an attribute; find elements by name; read a node's name and an
// element's text). Texts on this side are narrow strings in the system code
// page (Windows-1252); the helper converts them to and from the DOM's UTF-16.
//
// Nodes are borrowed on the way in (the caller keeps its reference) and come
// back as counted references. Every operation other than the constructors,
// SetDocument and GetDocument first checks that a document is held and that
// the node given is not null; when either is missing it gives its empty result
// (null, an empty vector, an empty text, false) and touches nothing.
//
// A DOM call that fails raises the COM error exception (`_com_error`) with its
// code; only ElementsByName tolerates E_NOINTERFACE, from an item that is not
// an element (it is kept as a null entry). A null interface met after the
// guards raises E_POINTER.
//
// The helper takes no locks: it and the nodes it gives are used on the thread
// that created (or last replaced) its document.

#include <cstdint>
#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "ComSupport.h"
#include "kora/msxml_dom.h"

class CXMLDomHelper {
  public:
    // Mode 2: an "Msxml2.DOMDocument.6.0" with "ProhibitDTD" false.
    CXMLDomHelper();
    // Any mode other than 0 selects the 6.0 document; mode 0 asks for
    // "Msxml2.DOMDocument.4.0", which this platform does not register, so such
    // a helper holds no document.
    explicit CXMLDomHelper(std::int32_t mode);
    CXMLDomHelper(const CXMLDomHelper&) = delete;
    CXMLDomHelper& operator=(const CXMLDomHelper&) = delete;

    // Initialises COM on this thread, releases the document held, then holds
    // the one given or, for null, creates one by the mode. A 6.0 document that
    // cannot be created raises E_POINTER; a 4.0 one leaves the helper empty.
    void SetDocument(MSXML2::IXMLDOMDocument* document);
    // A new reference to the document (null when none is held).
    MSXML2::IXMLDOMDocumentPtr GetDocument() const;
    std::int32_t Mode() const { return m_mode; }

    // A new element appended as the last child of the parent.
    MSXML2::IXMLDOMElementPtr CreateChild(MSXML2::IXMLDOMNode* parent, std::string_view name);
    // The same, holding one text node.
    MSXML2::IXMLDOMElementPtr CreateChildWithText(MSXML2::IXMLDOMNode* parent, std::string_view name,
                                                  std::string_view text);
    // The same element, for writers that do not need it afterwards (no
    // reference to it is made).
    void AddChildWithText(MSXML2::IXMLDOMNode* parent, std::string_view name, std::string_view text);
    // True when the attribute was set (false only without a document or element).
    bool SetAttribute(MSXML2::IXMLDOMElement* element, std::string_view name, std::string_view value);

    // Descendant searches: every element of that tag name below the element,
    // at any depth, in document order.
    MSXML2::IXMLDOMElementPtr FirstElementByName(MSXML2::IXMLDOMElement* element, std::string_view name);
    std::vector<MSXML2::IXMLDOMElementPtr> ElementsByName(MSXML2::IXMLDOMElement* element,
                                                          std::string_view name);

    std::string NodeName(MSXML2::IXMLDOMNode* node);
    // The text (own and descendant text joined) of FirstElementByName; empty
    // when there is none.
    std::string ChildText(MSXML2::IXMLDOMElement* element, std::string_view name);
    // Empty for an absent attribute and for one set to the empty text.
    std::string Attribute(MSXML2::IXMLDOMElement* element, std::string_view name);

    // Direct-child lookups, for readers that take each value from where its
    // writer put it: the first child element of that name, every child
    // element of that name in document order, and the text of the first one
    // (empty when there is none).
    MSXML2::IXMLDOMElementPtr FirstChildByName(MSXML2::IXMLDOMNode* node, std::string_view name);
    std::vector<MSXML2::IXMLDOMElementPtr> ChildrenByName(MSXML2::IXMLDOMNode* node, std::string_view name);
    std::string DirectChildText(MSXML2::IXMLDOMNode* node, std::string_view name);

  private:
    bool Usable(const void* node) const { return node != nullptr && m_document != nullptr; }
    // The DOM string of an element or attribute name: the few names of the
    // log are converted once per helper and shared after that.
    const kora::com::_bstr_t& Name(std::string_view name);

    std::int32_t m_mode;
    DomDocumentHolder m_holder;
    // The holder's document, kept at hand so that each operation need not
    // take a new reference.
    MSXML2::IXMLDOMDocument2Ptr m_document;
    // A small direct-mapped cache of names (a slot per hash of the text).
    struct CachedName {
        std::string text;
        kora::com::_bstr_t name;
    };
    std::array<CachedName, 64> m_names;
};
