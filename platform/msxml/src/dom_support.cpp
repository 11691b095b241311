/*
 * Puts libxml2 and libxslt under this layer's rules for loading and error reporting, and supplies
 * the tree, text and name helpers that its DOM code builds on. EnsureXmlLibrary installs the
 * process-wide hooks once; the scope objects then set thread-local state that those hooks read, so
 * they must be destroyed in reverse order on the thread that made them. Strings are checked and
 * turned into UTF-8 before they reach the tree, and failures leave through Fail as COM errors.
 * Node lifetime rests on a pin count kept in each node: an unlinked subtree goes to
 * Tree::Detached, which frees it or keeps it until its pins are gone.
 */
#include <libxml/globals.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>
#include <libxml/xmlerror.h>
#include <libxslt/documents.h>
#include <libxslt/security.h>
#include <libxslt/xsltutils.h>

#include <cstdarg>
#include <cstdio>
#include <mutex>

#include "dom_internal.h"
#include "kora/codepage.h"
#include "tree_walk.h"

namespace kora::msxml::detail {
namespace {

using kora::com::_bstr_t;

// Number of SecureScope objects alive on this thread. It is a count and not a flag so that the end
// of an inner scope leaves the outer one in force.
thread_local int t_secureDepth = 0;
// Written once inside EnsureXmlLibrary, before RefusingEntityLoader is installed, so the loader
// can read it without a lock.
xmlExternalEntityLoader g_previousLoader = nullptr;

// Every external entity, external DTD and parameter entity is refused, in
// every parse of the process. A main document that another part of the
// process opens through libxml2 (outside this layer, so outside a
// SecureScope) is handed to the loader that was installed before: such a
// request comes from a fresh parser context with no input yet, while the
// requests of a parse in progress come with an input open (DTDs, parameter
// entities) or from a sub-context numbered after its parent's inputs
// (external parsed entities).
xmlParserInputPtr RefusingEntityLoader(const char* url, const char* id, xmlParserCtxtPtr ctxt) {
    // A request without a parser context cannot be told apart from an entity load, so it counts as
    // one and is refused.
    const bool mainDocumentOfOtherCode =
        t_secureDepth == 0 && ctxt != nullptr && ctxt->inputNr == 0 && ctxt->input_id <= 1;
    if (mainDocumentOfOtherCode && g_previousLoader)
        return g_previousLoader(url, id, ctxt);
    // A null input makes libxml2 treat the resource as one that could not be loaded.
    return nullptr;
}

// Where libxslt messages of this thread go. It is null outside an XsltReportScope, and messages
// are then dropped.
thread_local XsltReport* t_xsltReport = nullptr;

// Marks the report as denied even when its text is already full, so the flag stays reliable when
// messages are cut. The size is tested before the append, so the text can pass 4096 bytes by the
// length of one message.
void NoteRefusal(const char* what, const char* value) {
    if (!t_xsltReport)
        return;
    t_xsltReport->denied = true;
    if (t_xsltReport->messages.size() < 4096) {
        t_xsltReport->messages += std::string(what) + (value ? value : "") + " is not allowed.\n";
    }
}

// Stylesheets load nothing: no xsl:import, xsl:include or document().
xmlDocPtr RefusingDocLoader(const xmlChar* uri, xmlDictPtr, int, void*, xsltLoadType) {
    NoteRefusal("Loading ", reinterpret_cast<const char*>(uri));
    return nullptr;
}

// The Refuse functions are libxslt security checks: 0 forbids the operation and a nonzero answer
// would permit it. They differ only in the words they put in the report.
int RefuseFileRead(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
    NoteRefusal("Reading ", value);
    return 0;
}
int RefuseFileWrite(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
    NoteRefusal("Writing ", value);
    return 0;
}
int RefuseCreateDirectory(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
    NoteRefusal("Creating the folder ", value);
    return 0;
}
int RefuseNetwork(xsltSecurityPrefsPtr, xsltTransformContextPtr, const char* value) {
    NoteRefusal("Network access to ", value);
    return 0;
}

// Takes the place of libxml2's default generic handler, which prints to stderr.
void SilentGenericError(void*, const char*, ...) {}

}  // namespace

// Receives libxslt's printf-style messages, which may arrive in pieces, so no line break is added
// here. One call contributes at most 1023 bytes, because vsnprintf cuts longer text to fit the
// buffer and its terminating zero.
__attribute__((format(printf, 2, 3))) void CollectXsltMessage(void*, const char* format, ...) {
    if (!t_xsltReport || t_xsltReport->messages.size() > 4096)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    t_xsltReport->messages += text;
}

// Must run before the first parse or transform of this layer. Later calls return at once, and a
// thread that arrives during the first call waits until all the hooks are in place.
void EnsureXmlLibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        xmlInitParser();
        // The current loader has to be read before it is replaced; the other way round,
        // RefusingEntityLoader would find itself here and call itself without end.
        g_previousLoader = xmlGetExternalEntityLoader();
        xmlSetExternalEntityLoader(RefusingEntityLoader);
        xsltSetLoaderFunc(RefusingDocLoader);
        xsltSecurityPrefsPtr prefs = xsltNewSecurityPrefs();
        if (prefs) {
            xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_FILE, RefuseFileRead);
            xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_FILE, RefuseFileWrite);
            xsltSetSecurityPrefs(prefs, XSLT_SECPREF_CREATE_DIRECTORY, RefuseCreateDirectory);
            xsltSetSecurityPrefs(prefs, XSLT_SECPREF_READ_NETWORK, RefuseNetwork);
            xsltSetSecurityPrefs(prefs, XSLT_SECPREF_WRITE_NETWORK, RefuseNetwork);
            xsltSetDefaultSecurityPrefs(prefs);  // kept for the life of the process
        }
        // The handler is one for the whole process, yet messages stay apart by thread because
        // CollectXsltMessage writes to the thread-local report.
        xsltSetGenericErrorFunc(nullptr, CollectXsltMessage);
    });
}

// Keeps the report that was active before, so scopes can nest and the inner one takes the messages
// while it lives. The report is not owned and must outlive the scope.
XsltReportScope::XsltReportScope(XsltReport* report) : saved_(t_xsltReport) {
    t_xsltReport = report;
}
XsltReportScope::~XsltReportScope() {
    t_xsltReport = saved_;
}

// Saves both libxml2 error handlers with their contexts before replacing them, so that code
// outside this layer gets its own handlers back afterwards.
SecureScope::SecureScope()
    : savedGeneric_(xmlGenericError),
      savedGenericContext_(xmlGenericErrorContext),
      savedStructured_(xmlStructuredError),
      savedStructuredContext_(xmlStructuredErrorContext) {
    ++t_secureDepth;
    xmlSetGenericErrorFunc(nullptr, SilentGenericError);
    // libxml2 prefers a structured handler over the generic one, so errors reach the current
    // ErrorSink; the silent handler catches what is printed only through the generic channel.
    xmlSetStructuredErrorFunc(nullptr, CurrentStructuredHandler());
}

SecureScope::~SecureScope() {
    xmlSetGenericErrorFunc(savedGenericContext_, savedGeneric_);
    xmlSetStructuredErrorFunc(savedStructuredContext_, savedStructured_);
    --t_secureDepth;
}

bool InSecureScope() {
    return t_secureDepth > 0;
}

namespace {
// Receiver of libxml2 errors on this thread. While it is null, ForwardStructuredError discards
// them.
thread_local ErrorSink* t_errorSink = nullptr;

void ForwardStructuredError(void*, xmlErrorPtr error) {
    if (t_errorSink && error)
        t_errorSink->OnError(*error);
}
}  // namespace

// The handler itself never changes; what varies is the sink it looks up at each error. An
// ErrorSinkScope opened after the handler was installed therefore still takes effect.
xmlStructuredErrorFunc CurrentStructuredHandler() {
    return ForwardStructuredError;
}

// Nests like XsltReportScope: the destructor puts back the sink that was active before. The sink
// is borrowed, not owned.
ErrorSinkScope::ErrorSinkScope(ErrorSink* sink) : saved_(t_errorSink) {
    t_errorSink = sink;
}
ErrorSinkScope::~ErrorSinkScope() {
    t_errorSink = saved_;
}

// ---- Tree ------------------------------------------------------------------

namespace {

// The count lives in the _private pointer itself, as an integer and not as an address, so nothing
// else may use that field on these nodes. libxml2 puts _private first in nodes, attributes and
// documents alike, which is why attributes can be cast to xmlNodePtr here.
intptr_t PinCount(const xmlNode* node) {
    return reinterpret_cast<intptr_t>(node->_private);
}
void SetPinCount(xmlNodePtr node, intptr_t count) {
    node->_private = reinterpret_cast<void*>(count);
}

// Calls visit(node) for the root, every node below it and their attributes,
// until it answers true; tells whether it did.
template <class Visit>
bool AnyInSubtree(xmlNodePtr root, Visit&& visit) {
    // An explicit stack replaces recursion, so a very deep tree cannot exhaust the call stack.
    // Nodes are not visited in document order.
    std::vector<xmlNodePtr> pending{root};
    while (!pending.empty()) {
        xmlNodePtr node = pending.back();
        pending.pop_back();
        if (visit(node))
            return true;
        // Only the element structure has a properties list; the structures of attributes and
        // documents hold other data there.
        if (node->type == XML_ELEMENT_NODE) {
            for (xmlAttrPtr attr = node->properties; attr; attr = attr->next) {
                pending.push_back(reinterpret_cast<xmlNodePtr>(attr));
            }
        }
        // Entity references are left out on purpose: their children pointer leads to the entity
        // declaration, which belongs to the DTD and not to this subtree.
        if (node->type == XML_ELEMENT_NODE || node->type == XML_ATTRIBUTE_NODE ||
            node->type == XML_DOCUMENT_NODE) {
            for (xmlNodePtr child = node->children; child; child = child->next)
                pending.push_back(child);
        }
    }
    return false;
}

bool SubtreePinned(xmlNodePtr root) {
    return AnyInSubtree(root, [](const xmlNode* node) { return PinCount(node) != 0; });
}

}  // namespace

Tree::~Tree() {
    // Detached nodes first: freeing them may look at the document (its
    // dictionary, its ID table).
    detached.ForEach([](xmlNodePtr node) { xmlFreeNode(node); });
    detached.clear();
    if (doc)
        xmlFreeDoc(doc);
}

// Each Pin needs one matching Unpin. While the count is above zero, Detached and Unpin do not free
// the node or a subtree that holds it.
void Tree::Pin(xmlNodePtr node) {
    SetPinCount(node, PinCount(node) + 1);
}

// May free the node, so the caller must not touch it afterwards. That happens only when the last
// pin goes, the node is the root of a detached subtree and nothing below it is pinned. Otherwise
// the subtree stays in the detached set, and whatever is left there is freed by the destructor. A
// count already at zero stays at zero.
void Tree::Unpin(xmlNodePtr node) {
    const intptr_t count = PinCount(node) > 0 ? PinCount(node) - 1 : 0;
    SetPinCount(node, count);
    if (count == 0 && node->parent == nullptr && detached.count(node) != 0 && !SubtreePinned(node)) {
        detached.erase(node);
        xmlFreeNode(node);
    }
}

// Takes over a node that the caller has already unlinked from its parent and siblings. Without
// pins in the subtree the node is gone on return. The erase comes before the free so that the set
// never holds a dangling pointer.
void Tree::Detached(xmlNodePtr node) {
    if (SubtreePinned(node)) {
        detached.insert(node);
    } else {
        detached.erase(node);
        xmlFreeNode(node);
    }
}

// The visitor answers false each time, so the walk does not stop early and the whole subtree,
// attributes included, is reset.
void ZeroPins(xmlNodePtr root) {
    AnyInSubtree(root, [](xmlNodePtr node) {
        node->_private = nullptr;
        return false;
    });
}

// The root counts as a level if it is an element: exactly kMaxElementDepth nested elements pass,
// one more fails. The tree itself is not changed.
void CheckElementDepth(const xmlNode* root, const char* action) {
    // Counts the open elements; below the limit nothing more is visited.
    struct DepthVisitor {
        size_t open = 0;
        bool tooDeep = false;
        bool Enter(const xmlNode* node) {
            if (node->type != XML_ELEMENT_NODE)
                return true;
            // Only elements are counted, matching the decrement in Leave. Once tooDeep is set it
            // stays set, whatever happens to the count later.
            if (++open > kMaxElementDepth)
                tooDeep = true;
            return !tooDeep;
        }
        void Leave(const xmlNode* node) {
            if (node->type == XML_ELEMENT_NODE)
                --open;
        }
    } visitor;
    WalkTree(root, visitor);
    if (visitor.tooDeep)
        FailTooDeep(action);
}

// The action is put after "cannot be", so callers pass a past participle.
void FailTooDeep(const char* action) {
    Fail(kora::com::E_FAIL, std::string("The tree cannot be ") + action + ": it has more than " +
                                std::to_string(kMaxElementDepth) + " levels of elements.");
}

// ---- failures and text -----------------------------------------------------

void Fail(HRESULT hr, const std::string& description) {
    kora::com::_com_issue_error(hr, _bstr_t::FromUtf8(description));
}

void FailArg(const std::string& description) {
    Fail(kora::com::E_INVALIDARG, description);
}

// Guards the node types whose text is written without escaping, where these sequences would end
// the node early or break the syntax. A comment "a-" would be written with "--->" at its end,
// which XML forbids. Other types pass unchecked.
void CheckCharacterData(xmlElementType type, const std::string& text) {
    if (type == XML_COMMENT_NODE &&
        (text.find("--") != std::string::npos || (!text.empty() && text.back() == '-'))) {
        FailArg("A comment cannot hold \"--\" or end with \"-\".");
    }
    if (type == XML_PI_NODE && text.find("?>") != std::string::npos) {
        FailArg("A processing instruction cannot hold \"?>\".");
    }
    if (type == XML_CDATA_SECTION_NODE && text.find("]]>") != std::string::npos) {
        FailArg("A CDATA section cannot hold \"]]>\".");
    }
}

// Strips trailing line breaks and spaces but leaves tabs.
std::string TrimRight(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == ' '))
        text.pop_back();
    return text;
}

namespace {

// Shows the character by number, padded to four digits, since it could not be shown in the message
// itself: 0x1 becomes U+0001.
[[noreturn]] void FailCharacter(const char* what, char32_t u) {
    char message[160];
    std::snprintf(message, sizeof message, "The %s holds the character U+%04X, which XML cannot carry.", what,
                  static_cast<unsigned>(u));
    FailArg(message);
}

[[noreturn]] void FailSurrogate(const char* what) {
    FailArg(std::string("The ") + what + " holds an unpaired UTF-16 surrogate.");
}

}  // namespace

// One pass: checks each character and appends its UTF-8 bytes.
std::string ToUtf8(const _bstr_t& text, const char* what) {
    const std::u16string_view wide = text.wstr();
    std::string utf8;
    utf8.reserve(wide.size());
    for (size_t i = 0; i < wide.size(); ++i) {
        const char16_t u = wide[i];
        if (u < 0x80) {
            // Tab, line feed and carriage return are the only characters below 0x20 that XML 1.0
            // permits. A zero character is refused as well, so the result can be handed on as a C
            // string without being cut short.
            if (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD)
                FailCharacter(what, u);
            utf8.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            // Two bytes carry 5 and 6 bits: U+00E9 gives 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
            utf8.push_back(static_cast<char>(0xC0 | (u >> 6)));
            utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else if (u >= 0xD800 && u <= 0xDBFF) {
            // The length test comes first, so a high surrogate at the very end is reported without
            // reading past the text.
            if (i + 1 >= wide.size() || wide[i + 1] < 0xDC00 || wide[i + 1] > 0xDFFF)
                FailSurrogate(what);
            // Joins the pair and steps over its low half. For D83D DE00: 0x10000 + (0x3D << 10) +
            // 0x200 = 0x1F600, which is written as F0 9F 98 80.
            const char32_t cp = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (wide[++i] - 0xDC00);
            utf8.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            utf8.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        } else if (u >= 0xDC00 && u <= 0xDFFF) {
            // The low half of a valid pair was consumed with its high half, so one met here stands
            // alone.
            FailSurrogate(what);
        } else {
            // These two are excluded by XML's character range although UTF-8 could encode them.
            if (u == 0xFFFE || u == 0xFFFF)
                FailCharacter(what, u);
            utf8.push_back(static_cast<char>(0xE0 | (u >> 12)));
            utf8.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            utf8.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return utf8;
}

// xmlValidateName answers 0 for a valid name, and its second argument of 0 disallows surrounding
// spaces. Colons are accepted, so a qualified name passes and its prefix is not looked up here.
std::string NameToUtf8(const _bstr_t& name, const char* what) {
    std::string utf8 = ToUtf8(name, what);
    if (utf8.empty() || xmlValidateName(X(utf8), 0) != 0) {
        FailArg(std::string("The ") + what + " \"" + utf8 + "\" is not a valid XML name.");
    }
    return utf8;
}

// Returns the name as stored in the document's dictionary, or null when there is no document or
// dictionary and the caller has to manage without. The pointer belongs to that dictionary and must
// not be freed. Names enter the cache only after validation, so a hit skips both the conversion
// and the check.
const xmlChar* DictionaryElementName(Tree& tree, const _bstr_t& name) {
    if (!tree.doc || !tree.doc->dict)
        return nullptr;
    const std::u16string_view text = name.wstr();
    size_t hash = text.size();
    // Uses only length, first and last character, which keeps it cheap: "ab" gives 2 * 31 + 97 * 7
    // + 98 = 839. Names that differ only in the middle share a slot and replace each other; the
    // full comparison below keeps the result right.
    if (!text.empty())
        hash = hash * 31 + static_cast<size_t>(text.front()) * 7 + static_cast<size_t>(text.back());
    Tree::CachedName& slot = tree.elementNames[hash % tree.elementNames.size()];
    if (slot.name && slot.text == text)
        return slot.name;
    const std::string utf8 = NameToUtf8(name, "element name");
    const xmlChar* shared = xmlDictLookup(tree.doc->dict, X(utf8), static_cast<int>(utf8.size()));
    if (!shared)
        Fail(kora::com::E_OUTOFMEMORY, "Out of memory.");
    slot.text.assign(text);
    slot.name = shared;
    return shared;
}

// True for text that AnsiToUtf8 would copy byte for byte, empty text included.
bool IsPlainAscii(std::string_view text) {
    for (const char c : text) {
        const auto u = static_cast<unsigned char>(c);
        if (u >= 0x80 || (u < 0x20 && u != 0x9 && u != 0xA && u != 0xD))
            return false;
    }
    return true;
}

// Every byte of the code page is a character XML carries except the ASCII
// controls: the bytes from 0x80 up map to characters below U+2123.
std::string AnsiToUtf8(std::string_view ansi, const char* what) {
    std::string utf8;
    // Leaves room for some bytes to grow, as those from 0x80 up take two or three bytes in UTF-8.
    utf8.reserve(ansi.size() + ansi.size() / 2);
    for (const char c : ansi) {
        const auto b = static_cast<unsigned char>(c);
        if (b < 0x80) {
            if (b < 0x20 && b != 0x9 && b != 0xA && b != 0xD)
                FailCharacter(what, b);
            utf8.push_back(c);
            continue;
        }
        kora::com::AppendUtf8(utf8, kora::com::Windows1252ToCodePoint(b));
    }
    return utf8;
}

std::string AnsiNameToUtf8(std::string_view ansi, const char* what) {
    std::string utf8 = AnsiToUtf8(ansi, what);
    if (utf8.empty() || xmlValidateName(X(utf8), 0) != 0) {
        FailArg(std::string("The ") + what + " \"" + utf8 + "\" is not a valid XML name.");
    }
    return utf8;
}

// Counterpart for code-page text, with its own cache keyed by the original bytes, so a hit needs
// no conversion. Null means the same as in the wide version.
const xmlChar* DictionaryElementName(Tree& tree, std::string_view ansi) {
    if (!tree.doc || !tree.doc->dict)
        return nullptr;
    // FNV-1a over the whole name: the names of a log differ in any place.
    uint32_t hash = 2166136261u;
    // The unsigned 32-bit product wraps, as this hash intends.
    for (const char c : ansi)
        hash = (hash ^ static_cast<unsigned char>(c)) * 16777619u;
    // Two slots per name, so that two names of one hash do not keep
    // replacing each other.
    const size_t mask = tree.ansiElementNames.size() - 1;
    // Masking equals a modulo only when the number of slots is a power of two.
    Tree::CachedAnsiName& first = tree.ansiElementNames[hash & mask];
    // The neighbour of the last slot is slot 0, because the mask is applied after adding 1.
    Tree::CachedAnsiName& second = tree.ansiElementNames[(hash + 1) & mask];
    if (first.name && first.text == ansi)
        return first.name;
    if (second.name && second.text == ansi)
        return second.name;
    const std::string utf8 = AnsiNameToUtf8(ansi, "element name");
    const xmlChar* shared = xmlDictLookup(tree.doc->dict, X(utf8), static_cast<int>(utf8.size()));
    if (!shared)
        Fail(kora::com::E_OUTOFMEMORY, "Out of memory.");
    // Fills an empty slot if there is one, the first before the second. When both are taken, the
    // first is replaced.
    Tree::CachedAnsiName& slot = !first.name || second.name ? first : second;
    slot.text.assign(ansi);
    slot.name = shared;
    return shared;
}

// A null pointer gives an empty string, so optional libxml2 fields can be passed directly.
_bstr_t FromUtf8(const xmlChar* text) {
    return text ? FromUtf8(std::string_view(C(text))) : _bstr_t(u"");
}

// Runs of ASCII are widened as they are; the bytes between them (whole
// characters, since every byte of a multi-byte character lies outside ASCII)
// go through the code-page conversion.
_bstr_t FromUtf8(std::string_view text) {
    std::u16string wide;
    wide.reserve(text.size());
    for (size_t pos = 0; pos < text.size();) {
        size_t run = pos;
        while (run < text.size() && static_cast<unsigned char>(text[run]) < 0x80)
            ++run;
        wide.append(text.begin() + static_cast<std::ptrdiff_t>(pos), text.begin() + static_cast<std::ptrdiff_t>(run));
        pos = run;
        while (run < text.size() && static_cast<unsigned char>(text[run]) >= 0x80)
            ++run;
        // False when the text ends in ASCII, which avoids a conversion of nothing.
        if (run > pos)
            wide += kora::com::Utf8ToWide(text.substr(pos, run - pos));
        pos = run;
    }
    return _bstr_t(std::move(wide));
}

// ---- node facts ------------------------------------------------------------

std::string QualifiedName(const xmlNode* node) {
    std::string name;
    // A default namespace has no prefix, so its names come out without a colon. This expects an
    // element or an attribute; both structures keep ns at the same place, which the cast in
    // FindAttribute depends on.
    if (node->ns && node->ns->prefix) {
        name = C(node->ns->prefix);
        name.push_back(':');
    }
    if (node->name)
        name += C(node->name);
    return name;
}

// Climbs to the top of the tree: a detached subtree ends at a node without a parent and gives
// false. A document counts as attached to itself.
bool IsAttachedToDocument(const xmlNode* node) {
    for (const xmlNode* n = node; n; n = n->parent) {
        if (n->type == XML_DOCUMENT_NODE)
            return true;
    }
    return false;
}

namespace {

// Gathers text and CDATA content in the order of the walk. Comments and processing instructions
// inside an element add nothing, though NodeText returns their content when asked for them
// directly.
struct TextCollector {
    std::string text;
    bool Enter(const xmlNode* node) {
        if ((node->type == XML_TEXT_NODE || node->type == XML_CDATA_SECTION_NODE) && node->content) {
            text += C(node->content);
        }
        return node->type == XML_ELEMENT_NODE || node->type == XML_DOCUMENT_NODE;
    }
    void Leave(const xmlNode*) {}
};

}  // namespace

std::string NodeText(const xmlNode* node) {
    switch (node->type) {
        case XML_ELEMENT_NODE:
        case XML_DOCUMENT_NODE: {
            TextCollector collector;
            WalkTree(node, collector);
            return collector.text;
        }
        // An attribute has no content field of its own; its value is held by its child nodes.
        case XML_ATTRIBUTE_NODE: {
            std::string text;
            for (const xmlNode* child = node->children; child; child = child->next) {
                if (child->content)
                    text += C(child->content);
            }
            return text;
        }
        case XML_TEXT_NODE:
        case XML_CDATA_SECTION_NODE:
        case XML_COMMENT_NODE:
        case XML_PI_NODE:
            return node->content ? C(node->content) : "";
        case XML_ENTITY_REF_NODE: {
            std::string text;
            // xmlNodeGetContent returns an allocated copy that must be released with xmlFree.
            if (xmlChar* content = xmlNodeGetContent(node)) {
                text = C(content);
                xmlFree(content);
            }
            return text;
        }
        default:
            return "";
    }
}

// Text of up to 32 bytes is stored once in the document's dictionary and shared by the nodes that
// hold it; 33 bytes or more are copied. Shared content must not be edited in place, and the node
// must stay with a document that uses this dictionary, since libxml2 asks the dictionary before
// freeing content. Returns null when memory runs out.
xmlNodePtr NewTextNode(xmlDocPtr doc, std::string_view text) {
    constexpr size_t kLongestShared = 32;
    const auto* bytes = reinterpret_cast<const xmlChar*>(text.data());
    if (text.size() > kLongestShared || !doc || !doc->dict)
        return xmlNewDocTextLen(doc, bytes, static_cast<int>(text.size()));
    const xmlChar* shared = xmlDictLookup(doc->dict, bytes, static_cast<int>(text.size()));
    if (!shared)
        return nullptr;
    // Created without content, so nothing is lost when the shared pointer is put in.
    xmlNodePtr node = xmlNewDocText(doc, nullptr);
    if (node)
        node->content = const_cast<xmlChar*>(shared);
    return node;
}

// Inserts in front of the given sibling, or at the end if that is null. The child must already be
// unlinked, as its old links are overwritten, and the sibling must belong to this parent. Only the
// child's own doc is set, not that of its descendants. Unlike xmlAddChild, it does not merge
// neighbouring text nodes.
void LinkChild(xmlNodePtr parent, xmlNodePtr child, xmlNodePtr before) {
    child->parent = parent;
    child->doc = parent->doc;
    if (before) {
        child->next = before;
        child->prev = before->prev;
        if (before->prev) {
            before->prev->next = child;
        } else {
            parent->children = child;
        }
        before->prev = child;
    } else {
        child->next = nullptr;
        child->prev = parent->last;
        if (parent->last) {
            parent->last->next = child;
        } else {
            parent->children = child;
        }
        parent->last = child;
    }
}

// Does for the attribute list what LinkChild does for children. It neither looks for an attribute
// of the same name nor sets the attribute's doc.
void LinkAttribute(xmlNodePtr element, xmlAttrPtr attribute, xmlAttrPtr before) {
    attribute->parent = element;
    if (before) {
        attribute->next = before;
        attribute->prev = before->prev;
        if (before->prev) {
            before->prev->next = attribute;
        } else {
            element->properties = attribute;
        }
        before->prev = attribute;
        return;
    }
    attribute->next = nullptr;
    // An element keeps no pointer to its last attribute, so appending walks the list.
    xmlAttrPtr last = element->properties;
    while (last && last->next)
        last = last->next;
    attribute->prev = last;
    if (last) {
        last->next = attribute;
    } else {
        element->properties = attribute;
    }
}

// Replaces the whole value by at most one text node. Old child nodes go through Tree::Detached, so
// pinned ones survive as detached nodes.
void SetAttributeValue(Tree& tree, xmlAttrPtr attribute, const std::string& value) {
    const bool isId = attribute->atype == XML_ATTRIBUTE_ID && attribute->doc != nullptr;
    // Done while the old children are still in place, because libxml2 may need the old value to
    // find the ID entry.
    if (isId)
        xmlRemoveID(attribute->doc, attribute);
    xmlNodePtr child = attribute->children;
    attribute->children = nullptr;
    attribute->last = nullptr;
    while (child) {
        // Read before Detached, which may free the child.
        xmlNodePtr next = child->next;
        child->parent = nullptr;
        child->next = nullptr;
        child->prev = nullptr;
        tree.Detached(child);
        child = next;
    }
    // An empty value is represented by having no child at all.
    if (!value.empty()) {
        xmlNodePtr text = NewTextNode(attribute->doc, value);
        if (!text)
            Fail(kora::com::E_OUTOFMEMORY, "Out of memory.");
        text->parent = reinterpret_cast<xmlNodePtr>(attribute);
        attribute->children = text;
        attribute->last = text;
    }
    if (isId) {
        SecureScope scope;  // a clash with another ID is not reported here
        xmlAddID(nullptr, attribute->doc, X(value), attribute);
        // xmlRemoveID clears the type and xmlAddID sets it again only on success. Setting it here
        // keeps the attribute an ID after a clash, so the next change of value registers it anew.
        attribute->atype = XML_ATTRIBUTE_ID;
    }
}

// Compares the written name, prefix included, and not the namespace URI: "lang" does not find
// "xml:lang". Returns null if nothing matches.
xmlAttrPtr FindAttribute(xmlNodePtr element, std::string_view qualifiedName) {
    for (xmlAttrPtr attr = element->properties; attr; attr = attr->next) {
        if (QualifiedName(reinterpret_cast<xmlNodePtr>(attr)) == qualifiedName)
            return attr;
    }
    return nullptr;
}

}  // namespace kora::msxml::detail
