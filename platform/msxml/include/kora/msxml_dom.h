#pragma once
// The MSXML 6 DOM the libraries use, over libxml2 (namespace MSXML2, with the
// `...Ptr` counted pointers of kora/com_ptr.h).
//
// Kept from the real platform (what the libraries rely on):
//  * Documents are COM objects ("Msxml2.DOMDocument.6.0",
//    "Msxml2.FreeThreadedDOMDocument.6.0"). As an installed MSXML 6 does, the
//    6.0 document's class has the key
//    HKEY_CLASSES_ROOT\CLSID\{88D96A05-...}\InProcServer32 whose default value
//    is "C:\Windows\System32\msxml6.dll" (set when libkora_platform loads; a
//    test may change it to play a machine without MSXML 6). Nodes are counted
//    references that keep their document alive. Property reads are calls: node->text(),
//    doc->parseError()->reason(); writes are put_...(value).
//  * load (a path or "file://" URL) and loadXML (text) answer VARIANT_TRUE or
//    VARIANT_FALSE; a missing, unreadable or malformed input is "not loaded"
//    (VARIANT_FALSE) with parseError() filled (errorCode, reason, line,
//    linepos, filepos, srcText = the text of the line, url) and never an
//    exception. A failed load leaves an empty document.
//  * "ProhibitDTD" is true until set false (a DOCTYPE then fails the load with
//    "DTD is prohibited."); validateOnParse is true until set false (a
//    document with a DOCTYPE is then validated against its internal subset);
//    attributes declared ID in the internal subset are found by nodeFromID.
//  * getAttribute gives VT_NULL for an absent attribute and VT_BSTR ("" or the
//    text) otherwise. Attributes keep the order they were added in; setting an
//    existing one changes it in place.
//  * getElementsByTagName searches the whole subtree in document order ("*"
//    matches every element); selectNodes / selectSingleNode take XPath 1.0
//    ("SelectionLanguage" "XPath", "SelectionNamespaces" "xmlns:p='uri' ...").
//  * A call that fails throws `_com_error` with the failure code (E_INVALIDARG
//    for a bad argument, E_FAIL with a description for a DOM rule broken, an
//    XPath error or an XSLT error, E_POINTER for a null node).
//  * transformNode applies an XSLT 1.0 stylesheet (libxslt) and gives the text.
//  * The declaration of a loaded document is its first child, a processing
//    instruction "xml" (rebuilt with double quotes).
//
// This layer's own rules (the real platform leaves them open or differs):
//  * Text. `_bstr_t` carries UTF-16; 8-bit text given to the DOM is always
//    Windows-1252 (the system code page, never guessed as UTF-8); use
//    _bstr_t::FromUtf8 for UTF-8. Inside, text is UTF-8 for libxml2. Text with
//    a lone surrogate or a character XML cannot carry (U+0000-U+001F other
//    than tab, LF and CR, U+FFFE, U+FFFF) is refused with E_INVALIDARG, as are
//    names that are not XML names, comments with "--", PIs with "?>".
//  * loadXML ignores the encoding the text declares (it is text already).
//  * Whitespace-only text nodes are dropped on load unless preserveWhiteSpace
//    is true or xml:space="preserve" is in force. `text` is the concatenated
//    text of the subtree, not trimmed.
//  * Lists (childNodes, getElementsByTagName, selectNodes, attributes) are
//    snapshots taken when asked for.
//  * Security: nothing external is ever fetched: no external DTD, no external
//    entity (refused; the reference expands to nothing), no network
//    (http:// and the like fail to load). Internal entities are expanded when
//    parsing. Limits: 128 MiB per document (kMaxDocumentBytes), 256 levels of
//    element nesting (kMaxElementDepth), 10,000,000 bytes per text or
//    attribute value, and libxml2's limits on entity expansion ("billion
//    laughs" fails with "Detected an entity reference loop"). A tree built in
//    code may be deeper, but a deep cloneNode, transformNode and save refuse
//    one deeper than kMaxElementDepth (E_FAIL); selectNodes gives every
//    node it selects at any depth, or fails.
//  * save(path) writes the document atomically (a temporary file beside it,
//    renamed when complete) with the indented writer: the document's "xml"
//    declaration (or `<?xml version="1.0" encoding="UTF-8"?>` when it has
//    none), its encoding (UTF-8, UTF-16, Windows-1252, ISO-8859-1, US-ASCII),
//    CRLF line ends (also for line feeds in text; a CR in text is &#13;), one
//    tab per level for element-only content, `<a/>` for an empty element;
//    characters the encoding lacks become &#N; references (in Windows-1252
//    also U+0081, U+008D, U+008F, U+0090 and U+009D, whose bytes the code
//    page leaves undefined).
//  * `xml` is the same text without indentation and without an added
//    declaration; top-level nodes of a document end with CRLF.
//  * Paths (load, save): one starting with '/' and without a backslash is
//    native; any other is a Windows path and goes through
//    kora::win32::WindowsToNativePath ("C:\A", "\A" under $KORA_ROOT), a
//    relative one ("..\A\b.xml") first joined to the current folder as
//    Windows does. "file://" URLs name files the same way. load opens
//    only regular files: anything else (a folder, a FIFO, a device) is
//    refused ("Access is denied.") without being opened.
//  * A node of one document cannot be inserted into another (E_INVALIDARG);
//    nodes taken from a document before it was reloaded keep the old tree.
//  * An apartment document and its nodes are used by one thread at a time; a
//    free-threaded document serialises every call on its tree, except that
//    load and loadXML must not overlap other calls on that document.
// Left out: asynchronous loading (async is accepted, loading is synchronous),
// schemas, namespaces beyond qualified names (namespace declarations are not
// listed in `attributes`), entity-reference nodes, document fragments, events.

#include <cstdint>
#include <memory>

#include "kora/com_error.h"
#include "kora/com_object.h"
#include "kora/com_ptr.h"
#include "kora/com_string.h"
#include "kora/com_types.h"
#include "kora_export.h"

struct _xmlNode;

namespace kora::msxml::detail {
struct Tree;
struct DocumentState;
struct NodeAccess;
}  // namespace kora::msxml::detail

namespace MSXML2 {

using kora::com::_bstr_t;
using kora::com::_com_ptr_t;
using kora::com::_variant_t;
using kora::com::CLSID;
using kora::com::HRESULT;
using kora::com::IID;
using kora::com::IUnknown;
using kora::com::REFIID;
using kora::com::VARIANT_BOOL;

// The largest document load and loadXML accept.
constexpr uint64_t kMaxDocumentBytes = 128ull * 1024 * 1024;
// The deepest nesting of elements load and loadXML accept.
constexpr uint32_t kMaxElementDepth = 256;

enum DOMNodeType {
    NODE_INVALID = 0,
    NODE_ELEMENT = 1,
    NODE_ATTRIBUTE = 2,
    NODE_TEXT = 3,
    NODE_CDATA_SECTION = 4,
    NODE_ENTITY_REFERENCE = 5,
    NODE_ENTITY = 6,
    NODE_PROCESSING_INSTRUCTION = 7,
    NODE_COMMENT = 8,
    NODE_DOCUMENT = 9,
    NODE_DOCUMENT_TYPE = 10,
    NODE_DOCUMENT_FRAGMENT = 11,
    NODE_NOTATION = 12,
};

class IXMLDOMNode;
class IXMLDOMNodeList;
class IXMLDOMNamedNodeMap;
class IXMLDOMElement;
class IXMLDOMAttribute;
class IXMLDOMCharacterData;
class IXMLDOMText;
class IXMLDOMComment;
class IXMLDOMCDATASection;
class IXMLDOMProcessingInstruction;
class IXMLDOMDocumentType;
class IXMLDOMParseError;
class IXMLDOMDocument;
class IXMLDOMDocument2;

using IXMLDOMNodePtr = _com_ptr_t<IXMLDOMNode>;
using IXMLDOMNodeListPtr = _com_ptr_t<IXMLDOMNodeList>;
using IXMLDOMNamedNodeMapPtr = _com_ptr_t<IXMLDOMNamedNodeMap>;
using IXMLDOMElementPtr = _com_ptr_t<IXMLDOMElement>;
using IXMLDOMAttributePtr = _com_ptr_t<IXMLDOMAttribute>;
using IXMLDOMCharacterDataPtr = _com_ptr_t<IXMLDOMCharacterData>;
using IXMLDOMTextPtr = _com_ptr_t<IXMLDOMText>;
using IXMLDOMCommentPtr = _com_ptr_t<IXMLDOMComment>;
using IXMLDOMCDATASectionPtr = _com_ptr_t<IXMLDOMCDATASection>;
using IXMLDOMProcessingInstructionPtr = _com_ptr_t<IXMLDOMProcessingInstruction>;
using IXMLDOMDocumentTypePtr = _com_ptr_t<IXMLDOMDocumentType>;
using IXMLDOMParseErrorPtr = _com_ptr_t<IXMLDOMParseError>;
using IXMLDOMDocumentPtr = _com_ptr_t<IXMLDOMDocument>;
using IXMLDOMDocument2Ptr = _com_ptr_t<IXMLDOMDocument2>;

// A node of a document. Objects are made by the document; references are
// counted (use the ...Ptr types).
class KORA_EXPORT IXMLDOMNode : public kora::com::ComUnknown<IXMLDOMNode> {
  public:
    static constexpr IID kIID = {
        0x2933BF80, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    // Answers every interface of the node's class (Implements).
    HRESULT QueryInterface(REFIID iid, void** object) override;

    _bstr_t nodeName();
    // VT_NULL for elements, documents and document types; the text otherwise.
    _variant_t nodeValue();
    void put_nodeValue(const _variant_t& value);
    DOMNodeType nodeType();
    // "element", "attribute", "text", "cdatasection", "processinginstruction",
    // "comment", "document", "documenttype".
    _bstr_t nodeTypeString();
    // Null for a document, an attribute and a node outside the tree.
    IXMLDOMNodePtr parentNode();
    IXMLDOMNodeListPtr childNodes();
    IXMLDOMNodePtr firstChild();
    IXMLDOMNodePtr lastChild();
    IXMLDOMNodePtr previousSibling();
    IXMLDOMNodePtr nextSibling();
    // Null for nodes other than elements.
    IXMLDOMNamedNodeMapPtr attributes();
    IXMLDOMDocumentPtr ownerDocument();

    // refChild empty (VT_EMPTY or VT_NULL) appends; otherwise it must be a
    // child of this node. A node already in the tree moves. Returns newChild.
    IXMLDOMNodePtr insertBefore(IXMLDOMNode* newChild, const _variant_t& refChild);
    IXMLDOMNodePtr replaceChild(IXMLDOMNode* newChild, IXMLDOMNode* oldChild);
    IXMLDOMNodePtr removeChild(IXMLDOMNode* child);
    IXMLDOMNodePtr appendChild(IXMLDOMNode* newChild);
    VARIANT_BOOL hasChildNodes();
    // A copy outside the tree (of the subtree when deep); a document's copy is
    // a new document.
    IXMLDOMNodePtr cloneNode(VARIANT_BOOL deep);

    _bstr_t text();
    // An element's children become one text node; other nodes take the text
    // as their value.
    void put_text(const _bstr_t& text);
    _bstr_t xml();
    _bstr_t namespaceURI();
    _bstr_t prefix();
    _bstr_t baseName();

    IXMLDOMNodeListPtr selectNodes(const _bstr_t& expression);
    // Null when nothing matches.
    IXMLDOMNodePtr selectSingleNode(const _bstr_t& expression);
    // The stylesheet is a document (or a node of one) holding an XSLT 1.0
    // stylesheet; the result is the serialised output. Stylesheets cannot read
    // or write files, create folders or use the network, and xsl:import,
    // xsl:include and document() are refused.
    _bstr_t transformNode(IXMLDOMNode* stylesheet);

    IXMLDOMNode(const IXMLDOMNode&) = delete;
    IXMLDOMNode& operator=(const IXMLDOMNode&) = delete;

  protected:
    IXMLDOMNode(IXMLDOMDocument* owner, std::shared_ptr<kora::msxml::detail::Tree> tree, _xmlNode* node);
    ~IXMLDOMNode() override;
    virtual bool Implements(REFIID iid) const;

    IXMLDOMDocument* owner_;  // a reference is held, except by the document itself
    std::shared_ptr<kora::msxml::detail::Tree> tree_;
    _xmlNode* node_;

  private:
    friend struct kora::msxml::detail::NodeAccess;
};

class KORA_EXPORT IXMLDOMElement : public IXMLDOMNode {
  public:
    static constexpr IID kIID = {
        0x2933BF86, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    _bstr_t tagName();
    // VT_NULL when the element has no such attribute, VT_BSTR otherwise.
    _variant_t getAttribute(const _bstr_t& name);
    // The value is converted to text (a VT_NULL value throws DISP_E_TYPEMISMATCH).
    void setAttribute(const _bstr_t& name, const _variant_t& value);
    void removeAttribute(const _bstr_t& name);
    IXMLDOMAttributePtr getAttributeNode(const _bstr_t& name);
    // Attaches an attribute made by createAttribute (or removed from an
    // element); one of the same name is replaced in place and returned.
    IXMLDOMAttributePtr setAttributeNode(IXMLDOMAttribute* attribute);
    IXMLDOMAttributePtr removeAttributeNode(IXMLDOMAttribute* attribute);
    IXMLDOMNodeListPtr getElementsByTagName(const _bstr_t& tagName);

  protected:
    using IXMLDOMNode::IXMLDOMNode;
    bool Implements(REFIID iid) const override;
    friend struct kora::msxml::detail::NodeAccess;
};

class KORA_EXPORT IXMLDOMAttribute : public IXMLDOMNode {
  public:
    static constexpr IID kIID = {
        0x2933BF85, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    _bstr_t name();
    _variant_t value();
    void put_value(const _variant_t& value);

  protected:
    using IXMLDOMNode::IXMLDOMNode;
    bool Implements(REFIID iid) const override;
    friend struct kora::msxml::detail::NodeAccess;
};

class KORA_EXPORT IXMLDOMCharacterData : public IXMLDOMNode {
  public:
    static constexpr IID kIID = {
        0x2933BF84, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    _bstr_t data();
    void put_data(const _bstr_t& data);
    // In UTF-16 units.
    int32_t length();
    void appendData(const _bstr_t& data);

  protected:
    using IXMLDOMNode::IXMLDOMNode;
    bool Implements(REFIID iid) const override;
    friend struct kora::msxml::detail::NodeAccess;
};

class KORA_EXPORT IXMLDOMText : public IXMLDOMCharacterData {
  public:
    static constexpr IID kIID = {
        0x2933BF87, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

  protected:
    using IXMLDOMCharacterData::IXMLDOMCharacterData;
    bool Implements(REFIID iid) const override;
    friend struct kora::msxml::detail::NodeAccess;
};

class KORA_EXPORT IXMLDOMComment : public IXMLDOMCharacterData {
  public:
    static constexpr IID kIID = {
        0x2933BF88, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

  protected:
    using IXMLDOMCharacterData::IXMLDOMCharacterData;
    bool Implements(REFIID iid) const override;
    friend struct kora::msxml::detail::NodeAccess;
};

class KORA_EXPORT IXMLDOMCDATASection : public IXMLDOMText {
  public:
    static constexpr IID kIID = {
        0x2933BF8A, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

  protected:
    using IXMLDOMText::IXMLDOMText;
    bool Implements(REFIID iid) const override;
    friend struct kora::msxml::detail::NodeAccess;
};

class KORA_EXPORT IXMLDOMProcessingInstruction : public IXMLDOMNode {
  public:
    static constexpr IID kIID = {
        0x2933BF89, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    _bstr_t target();
    _bstr_t data();
    void put_data(const _bstr_t& data);

  protected:
    using IXMLDOMNode::IXMLDOMNode;
    bool Implements(REFIID iid) const override;
    friend struct kora::msxml::detail::NodeAccess;
};

class KORA_EXPORT IXMLDOMDocumentType : public IXMLDOMNode {
  public:
    static constexpr IID kIID = {
        0x2933BF8B, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    _bstr_t name();

  protected:
    using IXMLDOMNode::IXMLDOMNode;
    bool Implements(REFIID iid) const override;
    friend struct kora::msxml::detail::NodeAccess;
};

// A list of nodes (a snapshot).
class KORA_EXPORT IXMLDOMNodeList : public kora::com::ComUnknown<IXMLDOMNodeList> {
  public:
    static constexpr IID kIID = {
        0x2933BF82, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    int32_t length();
    // Null outside 0 .. length()-1.
    IXMLDOMNodePtr item(int32_t index);
    // The next node of the iteration (null at the end); reset() restarts it.
    IXMLDOMNodePtr nextNode();
    void reset();

    IXMLDOMNodeList(const IXMLDOMNodeList&) = delete;
    IXMLDOMNodeList& operator=(const IXMLDOMNodeList&) = delete;

  protected:
    IXMLDOMNodeList();
    ~IXMLDOMNodeList() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend struct kora::msxml::detail::NodeAccess;
};

// The attributes of an element (a snapshot; setNamedItem and removeNamedItem
// change the element).
class KORA_EXPORT IXMLDOMNamedNodeMap : public kora::com::ComUnknown<IXMLDOMNamedNodeMap> {
  public:
    static constexpr IID kIID = {
        0x2933BF83, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    int32_t length();
    IXMLDOMNodePtr item(int32_t index);
    // Null when absent.
    IXMLDOMNodePtr getNamedItem(const _bstr_t& name);
    IXMLDOMNodePtr setNamedItem(IXMLDOMNode* attribute);
    IXMLDOMNodePtr removeNamedItem(const _bstr_t& name);

    IXMLDOMNamedNodeMap(const IXMLDOMNamedNodeMap&) = delete;
    IXMLDOMNamedNodeMap& operator=(const IXMLDOMNamedNodeMap&) = delete;

  protected:
    IXMLDOMNamedNodeMap();
    ~IXMLDOMNamedNodeMap() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend struct kora::msxml::detail::NodeAccess;
};

// What the last load or loadXML reported (errorCode 0 and empty texts after
// a successful one).
class KORA_EXPORT IXMLDOMParseError : public kora::com::ComUnknown<IXMLDOMParseError> {
  public:
    static constexpr IID kIID = {
        0x3EFAA426, 0x272F, 0x11D2, {0x83, 0x6F, 0x00, 0x00, 0xF8, 0x7A, 0x77, 0x82}};

    // A failure HRESULT: INET_E_OBJECT_NOT_FOUND for a missing file,
    // E_ACCESSDENIED for one that cannot be read or a refused URL,
    // HRESULT_FROM_WIN32(ERROR_FILE_TOO_LARGE) beyond kMaxDocumentBytes, and
    // 0xC00CE000 plus the parser's error number (low 12 bits) for XML errors.
    int32_t errorCode();
    _bstr_t url();
    _bstr_t reason();
    // The text of the line where the error was found (at most 1,024
    // characters either side of the error position).
    _bstr_t srcText();
    int32_t line();
    int32_t linepos();
    int32_t filepos();

    IXMLDOMParseError(const IXMLDOMParseError&) = delete;
    IXMLDOMParseError& operator=(const IXMLDOMParseError&) = delete;

  protected:
    IXMLDOMParseError();
    ~IXMLDOMParseError() override;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
    friend struct kora::msxml::detail::NodeAccess;
};

class KORA_EXPORT IXMLDOMDocument : public IXMLDOMNode {
  public:
    static constexpr IID kIID = {
        0x2933BF81, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    IXMLDOMDocumentTypePtr doctype();
    // Null when the document has no element.
    IXMLDOMElementPtr documentElement();
    // Replaces the document element (or adds one).
    void putref_documentElement(IXMLDOMElement* element);

    IXMLDOMElementPtr createElement(const _bstr_t& tagName);
    IXMLDOMTextPtr createTextNode(const _bstr_t& data);
    IXMLDOMCommentPtr createComment(const _bstr_t& data);
    IXMLDOMCDATASectionPtr createCDATASection(const _bstr_t& data);
    // Target "xml" makes the declaration, which can only be the document's
    // first child.
    IXMLDOMProcessingInstructionPtr createProcessingInstruction(const _bstr_t& target, const _bstr_t& data);
    IXMLDOMAttributePtr createAttribute(const _bstr_t& name);
    // type: a DOMNodeType (VT_I4) or its name ("element", ...); an element
    // with a namespace URI declares it on itself.
    IXMLDOMNodePtr createNode(const _variant_t& type, const _bstr_t& name, const _bstr_t& namespaceURI);
    IXMLDOMNodeListPtr getElementsByTagName(const _bstr_t& tagName);
    // The element whose ID-typed attribute (declared in the DOCTYPE) has this
    // value; null when none in the tree has.
    IXMLDOMNodePtr nodeFromID(const _bstr_t& idString);

    VARIANT_BOOL load(const _variant_t& source);
    VARIANT_BOOL loadXML(const _bstr_t& xml);
    // Throws _com_error on failure (the file is then left as it was).
    HRESULT save(const _variant_t& destination);
    IXMLDOMParseErrorPtr parseError();
    // The path or URL of the last successful load; empty otherwise.
    _bstr_t url();
    // 4 (completed): loading is synchronous.
    int32_t readyState();

    VARIANT_BOOL async();
    void put_async(VARIANT_BOOL value);
    VARIANT_BOOL validateOnParse();
    void put_validateOnParse(VARIANT_BOOL value);
    VARIANT_BOOL preserveWhiteSpace();
    void put_preserveWhiteSpace(VARIANT_BOOL value);
    // Always false; setting true throws E_NOTIMPL (nothing external is fetched).
    VARIANT_BOOL resolveExternals();
    void put_resolveExternals(VARIANT_BOOL value);

  protected:
    explicit IXMLDOMDocument(bool freeThreaded);
    explicit IXMLDOMDocument(std::shared_ptr<kora::msxml::detail::Tree> tree);
    ~IXMLDOMDocument() override;
    void ReplaceTree(std::shared_ptr<kora::msxml::detail::Tree> tree);
    bool Implements(REFIID iid) const override;

    std::unique_ptr<kora::msxml::detail::DocumentState> state_;
    friend struct kora::msxml::detail::NodeAccess;
};

class KORA_EXPORT IXMLDOMDocument2 : public IXMLDOMDocument {
  public:
    static constexpr IID kIID = {
        0x2933BF95, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    // "SelectionLanguage" ("XPath"), "SelectionNamespaces",
    // "ProhibitDTD" (bool), "NewParser" (bool, no effect) and, accepted only as
    // false, "ResolveExternals", "AllowDocumentFunction", "AllowXsltScript".
    // Anything else throws E_INVALIDARG.
    HRESULT setProperty(const _bstr_t& name, const _variant_t& value);
    _variant_t getProperty(const _bstr_t& name);

  protected:
    using IXMLDOMDocument::IXMLDOMDocument;
    bool Implements(REFIID iid) const override;
    friend struct kora::msxml::detail::NodeAccess;
};

// The classes (CLSIDs) and their ProgIDs.
struct DOMDocument60 {
    static constexpr CLSID kCLSID = {
        0x88D96A05, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
    static constexpr const char* kProgID = "Msxml2.DOMDocument.6.0";
};
struct FreeThreadedDOMDocument60 {
    static constexpr CLSID kCLSID = {
        0x88D96A06, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
    static constexpr const char* kProgID = "Msxml2.FreeThreadedDOMDocument.6.0";
};

constexpr CLSID CLSID_DOMDocument60 = DOMDocument60::kCLSID;
constexpr CLSID CLSID_FreeThreadedDOMDocument60 = FreeThreadedDOMDocument60::kCLSID;
constexpr IID IID_IXMLDOMNode = IXMLDOMNode::kIID;
constexpr IID IID_IXMLDOMElement = IXMLDOMElement::kIID;
constexpr IID IID_IXMLDOMDocument = IXMLDOMDocument::kIID;
constexpr IID IID_IXMLDOMDocument2 = IXMLDOMDocument2::kIID;

}  // namespace MSXML2
