#pragma once
// What the DOM's translation units share: the tree that owns a libxml2
// document, the pin counts that keep nodes alive while a COM object or a list
// refers to them, text conversion and checks, and the secure set-up of
// libxml2 and libxslt.

#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <array>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kora/msxml_dom.h"

namespace kora::msxml::detail {

using kora::com::HRESULT;
using namespace MSXML2;

// Installs, once per process, the entity loader that refuses everything
// external and the XSLT loader and security preferences; initialises libxml2.
void EnsureXmlLibrary();

// While alive on a thread, every libxml2 entity or document load requested on
// that thread is refused, and libxml2's generic error output is silenced.
class SecureScope {
  public:
    SecureScope();
    ~SecureScope();
    SecureScope(const SecureScope&) = delete;
    SecureScope& operator=(const SecureScope&) = delete;

  private:
    xmlGenericErrorFunc savedGeneric_;
    void* savedGenericContext_;
    xmlStructuredErrorFunc savedStructured_;
    void* savedStructuredContext_;
};
bool InSecureScope();

// Receives the libxml2 errors raised on this thread inside a SecureScope
// while an ErrorSinkScope names it.
class ErrorSink {
  public:
    virtual ~ErrorSink() = default;
    virtual void OnError(const xmlError& error) = 0;
};
class ErrorSinkScope {
  public:
    explicit ErrorSinkScope(ErrorSink* sink);
    ~ErrorSinkScope();
    ErrorSinkScope(const ErrorSinkScope&) = delete;
    ErrorSinkScope& operator=(const ErrorSinkScope&) = delete;

  private:
    ErrorSink* saved_;
};
xmlStructuredErrorFunc CurrentStructuredHandler();
// What libxslt reported during one compilation or transformation on this
// thread: its messages, and whether something was refused (a file, a folder,
// the network, a document to load).
struct XsltReport {
    std::string messages;
    bool denied = false;
};
// libxslt's message callback: appends to the report of this thread.
__attribute__((format(printf, 2, 3))) void CollectXsltMessage(void* context, const char* format, ...);
class XsltReportScope {
  public:
    explicit XsltReportScope(XsltReport* report);
    ~XsltReportScope();
    XsltReportScope(const XsltReportScope&) = delete;
    XsltReportScope& operator=(const XsltReportScope&) = delete;

  private:
    XsltReport* saved_;
};

// A set of nodes without an allocation per entry: open addressing with linear
// probing in a power-of-two table, and deletion by shifting the entries after
// it back (so no entry is ever marked deleted). Every node a document makes
// is entered and removed again on its way into the tree.
class NodeSet {
  public:
    NodeSet() = default;
    NodeSet(const NodeSet&) = delete;
    NodeSet& operator=(const NodeSet&) = delete;

    bool insert(xmlNodePtr node) {
        if ((size_ + 1) * 4 > slots_.size() * 3)
            Grow();
        size_t i = Home(node);
        while (slots_[i] != nullptr) {
            if (slots_[i] == node)
                return false;
            i = (i + 1) & (slots_.size() - 1);
        }
        slots_[i] = node;
        ++size_;
        return true;
    }
    size_t count(xmlNodePtr node) const { return Find(node) != kAbsent ? 1 : 0; }
    size_t erase(xmlNodePtr node) {
        size_t hole = Find(node);
        if (hole == kAbsent)
            return 0;
        const size_t mask = slots_.size() - 1;
        // Moves back each following entry of the run that may fill the hole.
        for (size_t i = (hole + 1) & mask; slots_[i] != nullptr; i = (i + 1) & mask) {
            const size_t home = Home(slots_[i]);
            if (((i - home) & mask) >= ((i - hole) & mask)) {
                slots_[hole] = slots_[i];
                hole = i;
            }
        }
        slots_[hole] = nullptr;
        --size_;
        return 1;
    }
    size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    void clear() {
        slots_.clear();
        size_ = 0;
    }
    // Calls visit(node) for every entry; the set must not change meanwhile.
    template <class Visit>
    void ForEach(Visit&& visit) const {
        for (xmlNodePtr node : slots_) {
            if (node)
                visit(node);
        }
    }

  private:
    static constexpr size_t kAbsent = static_cast<size_t>(-1);

    size_t Home(xmlNodePtr node) const {
        const auto key = reinterpret_cast<uintptr_t>(node) >> 4;
        return static_cast<size_t>((key * 0x9E3779B97F4A7C15ull) >> shift_);
    }
    size_t Find(xmlNodePtr node) const {
        if (slots_.empty())
            return kAbsent;
        for (size_t i = Home(node); slots_[i] != nullptr; i = (i + 1) & (slots_.size() - 1)) {
            if (slots_[i] == node)
                return i;
        }
        return kAbsent;
    }
    void Grow() {
        std::vector<xmlNodePtr> old = std::move(slots_);
        const size_t capacity = old.empty() ? 16 : old.size() * 2;
        slots_.assign(capacity, nullptr);
        shift_ = 64;
        for (size_t c = capacity; c > 1; c >>= 1)
            --shift_;
        size_ = 0;
        for (xmlNodePtr node : old) {
            if (node)
                insert(node);
        }
    }

    std::vector<xmlNodePtr> slots_;
    size_t size_ = 0;
    unsigned shift_ = 64;
};

// One libxml2 document and the nodes made for it that are not (or no longer)
// in its tree. Nodes are pinned (a count kept in node->_private) while a COM
// object or a list refers to them; a detached subtree without pins is freed
// at once, the others when the tree goes.
struct Tree {
    xmlDocPtr doc = nullptr;
    NodeSet detached;
    // Element names met lately, checked and in the document's dictionary: a
    // document is built from a few names used again and again.
    struct CachedName {
        std::u16string text;
        const xmlChar* name = nullptr;
    };
    std::array<CachedName, 64> elementNames;
    // The same for names given as 8-bit text (kora/msxml_build.h).
    struct CachedAnsiName {
        std::string text;
        const xmlChar* name = nullptr;
    };
    std::array<CachedAnsiName, 64> ansiElementNames;  // a power of two
    bool freeThreaded = false;
    std::recursive_mutex mutex;
    IXMLDOMDocument* owner = nullptr;  // the document object that made the tree

    explicit Tree(xmlDocPtr d, bool threaded) : doc(d), freeThreaded(threaded) {}
    ~Tree();
    Tree(const Tree&) = delete;
    Tree& operator=(const Tree&) = delete;

    void Pin(xmlNodePtr node);
    void Unpin(xmlNodePtr node);
    // A node that has just lost its parent: freed when nothing pins it or
    // anything below it, kept as detached otherwise.
    void Detached(xmlNodePtr node);
    // A detached node that is being linked into a parent.
    void Attached(xmlNodePtr node) { detached.erase(node); }
};

struct ParseErrorInfo {
    int32_t errorCode = 0;
    std::string url;  // UTF-8, as the texts below
    std::string reason;
    std::string srcText;
    int32_t line = 0;
    int32_t linepos = 0;
    int32_t filepos = 0;
};

struct DocumentState {
    bool async = true;
    bool validateOnParse = true;
    bool preserveWhiteSpace = false;
    bool prohibitDtd = true;
    bool freeThreaded = false;
    std::string selectionNamespaces;
    ParseErrorInfo lastError;
    std::string url;
};

// Clears the pin counts of a copied subtree (copies start unpinned).
void ZeroPins(xmlNodePtr root);

// Refuses (E_FAIL) a subtree with more levels of elements than a load
// accepts (kMaxElementDepth): libxml2 copies trees recursively, and a saved
// file would not load again. `action` completes "The tree cannot be ...".
void CheckElementDepth(const xmlNode* root, const char* action);
// The failure CheckElementDepth raises.
[[noreturn]] void FailTooDeep(const char* action);

// Takes the tree's lock when the document is free-threaded.
class TreeLock {
  public:
    explicit TreeLock(Tree& tree) {
        if (tree.freeThreaded)
            lock_ = std::unique_lock<std::recursive_mutex>(tree.mutex);
    }

  private:
    std::unique_lock<std::recursive_mutex> lock_;
};

// Failures raised as _com_error with a description.
[[noreturn]] void Fail(HRESULT hr, const std::string& description);
[[noreturn]] void FailArg(const std::string& description);

// Refuses (E_INVALIDARG) text that a comment ("--", a final "-"), a
// processing instruction ("?>") or a CDATA section ("]]>") cannot hold.
void CheckCharacterData(xmlElementType type, const std::string& text);
// The text without the line ends and blanks it ends with (of a message).
std::string TrimRight(std::string text);

// Text conversions. ToUtf8 refuses (E_INVALIDARG) text XML cannot carry.
std::string ToUtf8(const kora::com::_bstr_t& text, const char* what);
std::string NameToUtf8(const kora::com::_bstr_t& name, const char* what);
// An element name, checked as NameToUtf8 checks it, as the document's
// dictionary holds it (null when the document has no dictionary).
const xmlChar* DictionaryElementName(Tree& tree, const kora::com::_bstr_t& name);
// The same checks and conversions for 8-bit text in the system code page
// (Windows-1252), as for a `_bstr_t` made from it.
std::string AnsiToUtf8(std::string_view ansi, const char* what);
std::string AnsiNameToUtf8(std::string_view ansi, const char* what);
const xmlChar* DictionaryElementName(Tree& tree, std::string_view ansi);
// True when the 8-bit text is ASCII that XML carries as it is (so its UTF-8
// is the text itself).
bool IsPlainAscii(std::string_view text);
kora::com::_bstr_t FromUtf8(const xmlChar* text);
kora::com::_bstr_t FromUtf8(std::string_view text);
inline const xmlChar* X(const std::string& s) {
    return reinterpret_cast<const xmlChar*>(s.c_str());
}
// For literals: libxml2's own cast macro drops the const, which -Wcast-qual
// refuses under clang.
inline const xmlChar* X(const char* s) {
    return reinterpret_cast<const xmlChar*>(s);
}
inline const char* C(const xmlChar* s) {
    return reinterpret_cast<const char*>(s);
}

// Node facts.
std::string QualifiedName(const xmlNode* node);
bool IsAttachedToDocument(const xmlNode* node);
std::string NodeText(const xmlNode* node);  // the concatenated text of the subtree, UTF-8

// A new text node of the document (null when out of memory). Short texts
// are kept in the document's dictionary, as the parser keeps names: the same
// few values (digits, units, PASS) recur throughout a document.
xmlNodePtr NewTextNode(xmlDocPtr doc, std::string_view text);

// Linking without libxml2's merging of adjacent text nodes (which frees nodes
// that a COM object may still refer to).
void LinkChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr before);
void LinkAttribute(xmlNodePtr element, xmlAttrPtr attribute, xmlAttrPtr before);
// Replaces the value of an attribute (keeps its ID registration right).
void SetAttributeValue(Tree& tree, xmlAttrPtr attribute, const std::string& value);
xmlAttrPtr FindAttribute(xmlNodePtr element, std::string_view qualifiedName);

// Makes the COM objects over nodes.
struct NodeAccess {
    static kora::com::_com_ptr_t<IXMLDOMNode> Wrap(IXMLDOMDocument* owner, const std::shared_ptr<Tree>& tree,
                                                   xmlNodePtr node);
    // A new object of the class the caller knows the node to have (a node just
    // made by the document), without asking it for its interface.
    template <class T>
    static kora::com::_com_ptr_t<T> WrapAs(IXMLDOMDocument* owner, const std::shared_ptr<Tree>& tree,
                                           xmlNodePtr node) {
        return kora::com::_com_ptr_t<T>(new T(owner, tree, node));
    }
    static kora::com::_com_ptr_t<IXMLDOMNodeList> MakeList(IXMLDOMDocument* owner,
                                                           const std::shared_ptr<Tree>& tree,
                                                           std::vector<xmlNodePtr> nodes);
    static kora::com::_com_ptr_t<IXMLDOMNamedNodeMap> MakeAttributeMap(IXMLDOMDocument* owner,
                                                                       const std::shared_ptr<Tree>& tree,
                                                                       xmlNodePtr element);
    static IXMLDOMDocument2* NewDocument(bool freeThreaded);
    // Gives the document object a new tree over `doc` (taken over).
    static void AdoptDocument(IXMLDOMDocument* document, xmlDocPtr doc);
    static kora::com::_com_ptr_t<IXMLDOMParseError> MakeParseError(const ParseErrorInfo& info);
    static xmlNodePtr Raw(IXMLDOMNode* node) { return node ? node->node_ : nullptr; }
    static Tree* TreeOf(IXMLDOMNode* node) { return node ? node->tree_.get() : nullptr; }
    static const std::shared_ptr<Tree>& SharedTreeOf(IXMLDOMNode* node) { return node->tree_; }
    static IXMLDOMDocument* OwnerOf(IXMLDOMNode* node);
    static DocumentState& StateOf(IXMLDOMDocument* doc) { return *doc->state_; }
};

// The nodes a list refers to (a node list, an attribute map): each pinned, and
// a reference held on their document, until the list goes. Made with the
// tree's lock held.
class PinnedNodes {
  public:
    PinnedNodes(IXMLDOMDocument* owner, std::shared_ptr<Tree> tree, std::vector<xmlNodePtr> nodes);
    ~PinnedNodes();
    PinnedNodes(const PinnedNodes&) = delete;
    PinnedNodes& operator=(const PinnedNodes&) = delete;

    size_t size() const { return nodes_.size(); }
    xmlNodePtr at(size_t index) const { return nodes_[index]; }
    const std::shared_ptr<Tree>& tree() const { return tree_; }
    // A COM object over a node of the tree.
    kora::com::_com_ptr_t<IXMLDOMNode> Wrap(xmlNodePtr node) const;
    // Over the node at `index`; null outside 0 .. size()-1.
    kora::com::_com_ptr_t<IXMLDOMNode> WrapAt(int32_t index) const;

  private:
    IXMLDOMDocument* owner_;
    std::shared_ptr<Tree> tree_;
    std::vector<xmlNodePtr> nodes_;
};

// Every element below `root` (not root itself) named `name` ("*": any), in
// document order.
std::vector<xmlNodePtr> ElementsByTagName(xmlNodePtr root, const std::string& name);

// Parses a document; on failure returns null and fills *error. `text` input
// (loadXML) ignores the declared encoding.
xmlDocPtr ParseDocument(std::string_view bytes, const std::string& url, bool text, const DocumentState& state,
                        ParseErrorInfo* error);
bool IsXmlDeclaration(const xmlNode* node);
// Reads the file that a load argument names (a Windows or native path, or a
// file:// URL); false, with the error filled, when that is not possible.
bool ReadDocumentSource(const std::string& given, std::string* bytes, std::string* native,
                        ParseErrorInfo* error);
// The value of a pseudo-attribute ("encoding") of a declaration's data.
std::string PseudoAttribute(std::string_view data, std::string_view name);

// XPath selection from a node (Selection namespaces as "xmlns:p='uri' ...").
std::vector<xmlNodePtr> SelectNodes(Tree& tree, xmlNodePtr context, const std::string& expression,
                                    const std::string& selectionNamespaces);
// Checks a "SelectionNamespaces" value; throws E_INVALIDARG when malformed.
void CheckSelectionNamespaces(const std::string& value);

// XSLT: applies the stylesheet document (any node of it) to the source node
// and gives the serialised output in UTF-8.
std::string Transform(Tree& sourceTree, xmlNodePtr source, Tree& styleTree, xmlNodePtr style);

}  // namespace kora::msxml::detail
