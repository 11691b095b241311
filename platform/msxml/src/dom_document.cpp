/*
 * Loads, parses, builds and saves XML documents held as libxml2 trees. A load resolves its
 * argument to a native path, reads the file, parses the bytes and swaps the result in as a new
 * tree; loadXML does the same from UTF-16 text. A failed load does not throw for bad content: it
 * leaves an empty document, and the first error recorded during the parse is kept for parseError.
 * Saving runs the other way, from the tree through an encoding writer into a file that replaces
 * its destination at the final commit. Access to a tree is made under its TreeLock.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/valid.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "dom_internal.h"
#include "kora/codepage.h"
#include "kora/safe_file.h"
#include "kora/winpath.h"
#include "xml_writer.h"

namespace kora::msxml::detail {
namespace {

using kora::com::E_ACCESSDENIED;
using kora::com::E_FAIL;
using kora::com::E_INVALIDARG;
using kora::com::E_OUTOFMEMORY;
using kora::com::HRESULT_FROM_WIN32;
using kora::com::MakeHResult;

// The low 12 bits carry libxml2's own error number. An empty document, number 4, is reported as
// 0xC00CE004.
constexpr uint32_t kXmlErrorBase = 0xC00CE000u;
constexpr uint32_t kDtdProhibited = 0xC00CEFFFu;
// Bytes of source kept on one side of an error position, so an excerpt stays short even when the
// whole document is a single line.
constexpr size_t kSourceContext = 1024;

// The refusal of a document larger than kMaxDocumentBytes.
ParseErrorInfo TooLargeError() {
    ParseErrorInfo info;
    info.errorCode = HRESULT_FROM_WIN32(kora::com::ERROR_FILE_TOO_LARGE);
    info.reason = "The document is larger than " + std::to_string(kMaxDocumentBytes) + " bytes.";
    return info;
}

// The bytes of UTF-16 text in UTF-8 (an unpaired surrogate counts as the
// U+FFFD it would become).
uint64_t Utf8Length(std::u16string_view text) {
    // Lets loadXML measure a text without converting it. The units of "a", "é", "€" and one
    // surrogate pair count 1 + 2 + 3 + 4 = 10 bytes.
    uint64_t bytes = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char16_t unit = text[i];
        if (unit < 0x80) {
            bytes += 1;
        } else if (unit < 0x800) {
            bytes += 2;
        } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
                   text[i + 1] <= 0xDFFF) {
            bytes += 4;
            // The low half of the pair is already included in the 4 bytes, so it is stepped over.
            ++i;
        } else {
            bytes += 3;
        }
    }
    return bytes;
}

// Makes text valid UTF-8 (a cut or foreign byte becomes U+FFFD).
std::string SanitizeUtf8(std::string_view text) {
    if (kora::com::IsValidUtf8(text))
        return std::string(text);
    return kora::com::WideToUtf8(kora::com::Utf8ToWide(text));
}

// The line around the parser's position in its current input.
std::string LineAround(const xmlParserInput* input) {
    if (!input || !input->base || !input->cur)
        return {};
    // The end pointer may be missing and the position may lie beyond it. Both are clamped first,
    // so the two scans below stay within the buffer.
    const xmlChar* base = input->base;
    const xmlChar* end = input->end ? input->end : input->cur;
    const xmlChar* cur = input->cur > end ? end : input->cur;
    const xmlChar* start = cur;
    // At the end of input just behind a line break, the excerpt would otherwise be empty. For
    // "<a>\n" the start steps back over the break and then runs to the "<".
    if (start == end && start > base && (start[-1] == '\n' || start[-1] == '\r'))
        --start;
    while (start > base && start[-1] != '\n' && start[-1] != '\r' &&
           static_cast<size_t>(cur - start) < kSourceContext) {
        --start;
    }
    const xmlChar* stop = cur;
    while (stop < end && *stop != '\n' && *stop != '\r' && static_cast<size_t>(stop - cur) < kSourceContext)
        ++stop;
    return SanitizeUtf8(std::string_view(C(start), static_cast<size_t>(stop - start)));
}

// Line `line` (1-based) of ASCII-compatible input.
std::string LineOf(std::string_view input, int line) {
    if (line <= 0)
        return {};
    size_t start = 0;
    for (int n = 1; n < line; ++n) {
        const size_t lf = input.find('\n', start);
        if (lf == std::string_view::npos)
            return {};
        start = lf + 1;
    }
    size_t stop = start;
    // Stopping at a carriage return too keeps it out of the excerpt when lines end in CRLF.
    while (stop < input.size() && input[stop] != '\n' && input[stop] != '\r' &&
           stop - start < 2 * kSourceContext) {
        ++stop;
    }
    return SanitizeUtf8(input.substr(start, stop - start));
}

// Holds the outcome of one parse. The first error wins, because those that follow are often
// consequences of it. The two flags tell whether validity errors count and whether a DOCTYPE is
// refused; ParseDocument sets them, and the callbacks below read them.
struct ParseCollector : ErrorSink {
    bool validating = false;
    bool prohibitDtd = true;
    bool have = false;
    ParseErrorInfo info;

    void Record(uint32_t code, std::string reason, int line, int column, const xmlParserInput* input) {
        if (have)
            return;
        have = true;
        info.errorCode = MakeHResult(code);
        info.reason = TrimRight(std::move(reason));
        info.line = line;
        info.linepos = column;
        if (input) {
            info.srcText = LineAround(input);
            // The parser drops text it has finished with from the front of its buffer and counts
            // it in consumed. With 4000 bytes dropped and the position 120 bytes into the buffer,
            // the offset is 4120.
            info.filepos =
                static_cast<int32_t>(input->consumed + static_cast<unsigned long>(input->cur - input->base));
        }
    }

    void OnError(const xmlError& error) override {
        if (have || error.level < XML_ERR_ERROR)
            return;
        // Validity errors count only during the separate validation pass, so one raised while
        // parsing does not reject a document that is well-formed.
        if (error.domain == XML_FROM_VALID && !validating)
            return;
        const xmlParserInput* input = nullptr;
        // The context in an error is an untyped pointer, and what it points to depends on the
        // domain. It is cast to a parser context just for errors that come from parsing. An error
        // of the validation pass is recorded without an excerpt, and ParseDocument fills that in
        // from the line number.
        const bool fromParser = error.domain == XML_FROM_PARSER || error.domain == XML_FROM_NAMESPACE ||
                                error.domain == XML_FROM_DTD || error.domain == XML_FROM_IO ||
                                (error.domain == XML_FROM_VALID && !validating);
        if (fromParser && error.ctxt)
            input = static_cast<xmlParserCtxtPtr>(error.ctxt)->input;
        // The mask keeps a large libxml2 number from spilling into the facility bits of the code.
        // A mismatched tag, number 76 or 0x4C, becomes 0xC00CE04C.
        Record(kXmlErrorBase | (static_cast<uint32_t>(error.code) & 0xFFFu),
               error.message ? error.message : "", error.line, error.int2, input);
    }
};

// The SAX callbacks receive only the parser context, so this is how they find the collector of the
// parse in progress. It is kept per thread, so that parses on different threads do not mix their
// errors.
thread_local ParseCollector* t_collector = nullptr;

// Takes the place of libxml2's handler for a DOCTYPE, which runs before the declarations inside it
// are read. When DTDs are prohibited, the parse therefore stops before any entity has been
// defined. Otherwise the call is passed on and the DTD node is built as usual.
void ProhibitingInternalSubset(void* ctx, const xmlChar* name, const xmlChar* externalId,
                               const xmlChar* systemId) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    if (t_collector && t_collector->prohibitDtd) {
        const int line = ctxt->input ? ctxt->input->line : 0;
        const int column = ctxt->input ? ctxt->input->col : 0;
        // The refusal is recorded before the parser is stopped, so it holds the position of the
        // DOCTYPE. The recorded error is also what makes ParseDocument reject the document.
        t_collector->Record(kDtdProhibited, "DTD is prohibited.", line, column, ctxt->input);
        xmlStopParser(ctxt);
        return;
    }
    xmlSAX2InternalSubset(ctx, name, externalId, systemId);
}

// Refuses an element that would nest deeper than kMaxElementDepth and passes the others to
// libxml2's own handler. If the limit were 3, the third nested element would arrive with nameNr at
// 2 and pass, and the fourth with 3 and stop the parse.
void DepthCheckingStartElement(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri,
                               int nbNamespaces, const xmlChar** namespaces, int nbAttributes,
                               int nbDefaulted, const xmlChar** attributes) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(ctx);
    // The element being started is not counted in nameNr yet.
    if (ctxt->nameNr >= static_cast<int>(kMaxElementDepth)) {
        if (t_collector) {
            t_collector->Record(kXmlErrorBase | static_cast<uint32_t>(XML_ERR_INTERNAL_ERROR),
                                "Excessive depth in document: more than " + std::to_string(kMaxElementDepth) +
                                    " levels of elements.",
                                ctxt->input ? ctxt->input->line : 0, ctxt->input ? ctxt->input->col : 0,
                                ctxt->input);
        }
        xmlStopParser(ctxt);
        return;
    }
    xmlSAX2StartElementNs(ctx, localname, prefix, uri, nbNamespaces, namespaces, nbAttributes, nbDefaulted,
                          attributes);
}

// Tests for the four characters XML counts as white space. A no-break space is not among them, so
// text holding one is kept. Null and empty content count as blank.
bool IsBlank(const xmlChar* text) {
    if (!text)
        return true;
    for (; *text; ++text) {
        if (*text != ' ' && *text != '\t' && *text != '\n' && *text != '\r')
            return false;
    }
    return true;
}

// Drops whitespace-only text nodes unless xml:space="preserve" is in force.
void StripBlankText(xmlDocPtr doc) {
    struct Item {
        xmlNodePtr element;
        bool preserve;
    };
    // An explicit stack replaces recursion, so nesting depth does not use up the call stack. An
    // entry carries the xml:space setting inherited from its ancestors.
    std::vector<Item> pending;
    for (xmlNodePtr child = doc->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            pending.push_back({child, false});
    }
    while (!pending.empty()) {
        Item item = pending.back();
        pending.pop_back();
        bool preserve = item.preserve;
        // The element's own attribute overrides what it inherited, and a value other than the two
        // known ones changes nothing. In <a xml:space="preserve"> <b xml:space="default"> </b></a>
        // the blank inside a stays and the one inside b goes. The value returned is a copy that
        // has to be freed.
        if (xmlChar* space = xmlGetNsProp(item.element, X("space"), XML_XML_NAMESPACE)) {
            if (xmlStrEqual(space, X("preserve")))
                preserve = true;
            if (xmlStrEqual(space, X("default")))
                preserve = false;
            xmlFree(space);
        }
        for (xmlNodePtr child = item.element->children; child;) {
            // The next sibling is read first, because the current node may be freed below.
            xmlNodePtr next = child->next;
            // CDATA sections have another node type, so they stay even when they hold nothing but
            // blanks.
            if (child->type == XML_TEXT_NODE && !preserve && IsBlank(child->content)) {
                xmlUnlinkNode(child);
                xmlFreeNode(child);
            } else if (child->type == XML_ELEMENT_NODE) {
                pending.push_back({child, preserve});
            }
            child = next;
        }
    }
}

// The declaration at the start of UTF-8 text ("" when there is none).
std::string DeclarationData(std::string_view text) {
    // A byte-order mark may stand before the declaration and is not part of it.
    if (text.substr(0, 3) == "\xEF\xBB\xBF")
        text.remove_prefix(3);
    if (text.substr(0, 5) != "<?xml" || text.size() < 6)
        return {};
    // The character after "<?xml" has to be white space. Otherwise an <?xml-stylesheet ...?>
    // instruction would be taken for the declaration.
    const char next = text[5];
    if (next != ' ' && next != '\t' && next != '\r' && next != '\n')
        return {};
    const size_t end = text.find("?>");
    // A terminator farther than 4096 bytes in is taken as no declaration. The offset cannot be
    // below 6, so the length computed below does not wrap around. For <?xml version="1.0"?> the
    // result is version="1.0".
    if (end == std::string_view::npos || end > 4096)
        return {};
    return std::string(text.substr(6, end - 6));
}

// libxml2 keeps the XML declaration in fields of the document, not as a node. This rebuilds it as
// a processing instruction named xml and puts it before all other children, where save looks for
// it. The two standalone values 1 and 0 are written as yes and no; other values write nothing.
void AddDeclaration(xmlDocPtr doc, const std::string& encoding) {
    std::string data = "version=\"" + std::string(doc->version ? C(doc->version) : "1.0") + "\"";
    if (!encoding.empty())
        data += " encoding=\"" + encoding + "\"";
    if (doc->standalone == 1)
        data += " standalone=\"yes\"";
    if (doc->standalone == 0)
        data += " standalone=\"no\"";
    xmlNodePtr pi = xmlNewDocPI(doc, X("xml"), X(data));
    if (pi)
        LinkChild(reinterpret_cast<xmlNodePtr>(doc), pi, doc->children);
}

}  // namespace

// Finds name="value" inside the data of a declaration, with either kind of quote and with white
// space allowed around the equals sign. From version="1.0" encoding='UTF-8', the name encoding
// gives UTF-8. A missing name and an unclosed quote both give an empty string.
std::string PseudoAttribute(std::string_view data, std::string_view name) {
    size_t pos = 0;
    while ((pos = data.find(name, pos)) != std::string_view::npos) {
        // The match must begin a word, so that "encoding" is not found at the end of a longer
        // name.
        const bool startsWord = pos == 0 || data[pos - 1] == ' ' || data[pos - 1] == '\t' ||
                                data[pos - 1] == '\r' || data[pos - 1] == '\n';
        size_t p = pos + name.size();
        // The search position moves on before the tests, so a rejected match is not found again
        // and the loop ends.
        pos = p;
        if (!startsWord)
            continue;
        while (p < data.size() && (data[p] == ' ' || data[p] == '\t' || data[p] == '\r' || data[p] == '\n'))
            ++p;
        if (p >= data.size() || data[p] != '=')
            continue;
        ++p;
        while (p < data.size() && (data[p] == ' ' || data[p] == '\t' || data[p] == '\r' || data[p] == '\n'))
            ++p;
        if (p >= data.size() || (data[p] != '"' && data[p] != '\''))
            continue;
        const char quote = data[p++];
        const size_t close = data.find(quote, p);
        if (close == std::string_view::npos)
            return {};
        return std::string(data.substr(p, close - p));
    }
    return {};
}

// Parses bytes into a new libxml2 document that the caller receives, or returns null with the
// reason in *error. With text set, the bytes are UTF-8 converted from UTF-16, so an encoding named
// in the declaration no longer describes them. The settings in state are read and not changed.
xmlDocPtr ParseDocument(std::string_view bytes, const std::string& url, bool text, const DocumentState& state,
                        ParseErrorInfo* error) {
    EnsureXmlLibrary();
    ParseCollector collector;
    collector.prohibitDtd = state.prohibitDtd;
    // The common way out for failures. It frees a partly built document, makes sure there is an
    // error to report even if libxml2 gave none, and takes the source line from the input when the
    // error brought a line number but no excerpt.
    auto fail = [&](xmlDocPtr doc) -> xmlDocPtr {
        if (doc)
            xmlFreeDoc(doc);
        if (!collector.have)
            collector.Record(kXmlErrorBase, "The document could not be parsed.", 0, 0, nullptr);
        if (collector.info.srcText.empty() && collector.info.line > 0) {
            collector.info.srcText = LineOf(bytes, collector.info.line);
        }
        *error = collector.info;
        error->url = url;
        return nullptr;
    };
    if (bytes.empty()) {
        collector.Record(kXmlErrorBase | static_cast<uint32_t>(XML_ERR_DOCUMENT_EMPTY), "Document is empty",
                         1, 1, nullptr);
        return fail(nullptr);
    }
    if (bytes.size() > kMaxDocumentBytes) {
        const ParseErrorInfo tooLarge = TooLargeError();
        collector.Record(static_cast<uint32_t>(tooLarge.errorCode), tooLarge.reason, 0, 0, nullptr);
        return fail(nullptr);
    }

    SecureScope scope;
    ErrorSinkScope sinkScope(&collector);
    ParseCollector* const savedCollector = t_collector;
    t_collector = &collector;
    // Puts the previous pointer back at whichever return is taken. It restores the saved value
    // instead of null, so a parse begun inside another on the same thread does not cut the outer
    // one off from its collector.
    struct RestoreCollector {
        ParseCollector* saved;
        ~RestoreCollector() { t_collector = saved; }
    } restore{savedCollector};

    xmlParserCtxtPtr ctxt = xmlNewParserCtxt();
    if (!ctxt) {
        collector.Record(static_cast<uint32_t>(E_OUTOFMEMORY), "Out of memory.", 0, 0, nullptr);
        return fail(nullptr);
    }
    // The handler table belongs to this context, so replacing two entries affects no other parser
    // in the process.
    ctxt->sax->internalSubset = ProhibitingInternalSubset;
    ctxt->sax->startElementNs = DepthCheckingStartElement;
    // Network access is switched off, and entity references are replaced by their content. For
    // text, the declared encoding is ignored: a string declaring UTF-16 has already become UTF-8,
    // and following the declaration would misread it.
    const int options = XML_PARSE_NONET | XML_PARSE_NOENT | (text ? XML_PARSE_IGNORE_ENC : 0);
    xmlDocPtr doc = xmlCtxtReadMemory(ctxt, bytes.data(), static_cast<int>(bytes.size()), url.c_str(),
                                      text ? "UTF-8" : nullptr, options);
    // All the conditions are needed. Namespace errors have a flag of their own, and a parse
    // stopped by one of the callbacks is recognised by the collector's record. The flags are read
    // before the context is freed; freeing it leaves the document alive.
    const bool wellFormed = doc && ctxt->wellFormed && ctxt->nsWellFormed && !collector.have;
    xmlFreeParserCtxt(ctxt);
    if (!wellFormed)
        return fail(doc);

    // Validation needs a DTD, so a document without one passes even when validateOnParse is set.
    if (state.validateOnParse && (doc->intSubset || doc->extSubset)) {
        collector.validating = true;
        xmlValidCtxtPtr valid = xmlNewValidCtxt();
        // Failure to get a validation context counts as an invalid document, not as one that
        // passed.
        const int ok = valid ? xmlValidateDocument(valid, doc) : 0;
        if (valid)
            xmlFreeValidCtxt(valid);
        if (!ok) {
            if (!collector.have)
                collector.Record(kXmlErrorBase, "The document is not valid.", 0, 0, nullptr);
            return fail(doc);
        }
    }
    // Stripping comes after validation, so the validator sees the white space as it was written.
    if (!state.preserveWhiteSpace)
        StripBlankText(doc);
    // In libxml2, -1 stands for a document without an XML declaration, while -2 stands for a
    // declaration that lacks the standalone attribute. The latter still gets its node.
    if (doc->standalone != -1) {
        // The parser was told to ignore the encoding of text, so the name is read from the
        // declaration itself. For a file, the parser's own finding is used.
        const std::string encoding = text ? PseudoAttribute(DeclarationData(bytes), "encoding")
                                          : std::string(doc->encoding ? C(doc->encoding) : "");
        AddDeclaration(doc, encoding);
    }
    *error = ParseErrorInfo{};
    return doc;
}

namespace {

// The prefix has to be given in lower case, since only the text is folded. Just the letters A to Z
// are folded, so the result does not depend on the locale.
bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size())
        return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        char c = text[i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != prefix[i])
            return false;
    }
    return true;
}

// Turns "a%20b" into "a b". A percent sign without two hex digits after it is copied as it stands,
// so "100%" comes through unchanged.
std::string PercentDecode(std::string_view text) {
    using kora::com::HexDigitValue;
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '%' && i + 2 < text.size() && HexDigitValue(text[i + 1]) >= 0 &&
            HexDigitValue(text[i + 2]) >= 0) {
            out.push_back(static_cast<char>(HexDigitValue(text[i + 1]) * 16 + HexDigitValue(text[i + 2])));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// The native path of a load or save argument; false (with the error) for a
// URL of another scheme.
bool ResolvePath(std::string given, std::string* native, ParseErrorInfo* error) {
    if (StartsWithNoCase(given, "file://")) {
        std::string rest = PercentDecode(std::string_view(given).substr(7));
        if (StartsWithNoCase(rest, "localhost/"))
            rest.erase(0, 9);
        // file:///C:/x and file://C:\x name a Windows drive.
        if (rest.size() >= 3 && rest[0] == '/' && rest[2] == ':')
            rest.erase(0, 1);
        given = rest;
    } else if (const size_t scheme = given.find("://"); scheme != std::string::npos && scheme > 1) {
        error->errorCode = E_ACCESSDENIED;
        error->reason = "Only local files can be loaded: network access is not allowed.";
        return false;
    }
    const bool drive = given.size() >= 2 && given[1] == ':' &&
                       ((given[0] >= 'A' && given[0] <= 'Z') || (given[0] >= 'a' && given[0] <= 'z'));
    const bool rooted = !given.empty() && (given[0] == '\\' || given[0] == '/');
    // A leading slash with no backslash anywhere marks a native path, which is taken unchanged. A
    // form such as /a\b goes through the Windows conversion below.
    if (!drive && rooted && given[0] == '/' && given.find('\\') == std::string::npos) {
        *native = given;  // a native path
    } else if (!drive && !rooted) {
        // Relative, as Windows takes it: against the current folder.
        *native = kora::win32::WindowsToNativePath(kora::win32::NativeToWindowsPath(".") + "\\" + given);
    } else {
        *native = kora::win32::WindowsToNativePath(given);
    }
    return true;
}

// The result is false in both cases, so that callers can fill in the error and leave in one
// statement. Names that are too long and loops of links count as not found, like a missing file.
bool CannotOpen(int errorNumber, ParseErrorInfo* error) {
    if (errorNumber == ENOENT || errorNumber == ENOTDIR || errorNumber == ENAMETOOLONG ||
        errorNumber == ELOOP) {
        error->errorCode = kora::com::INET_E_OBJECT_NOT_FOUND;
        error->reason = "The system cannot locate the object specified.";
    } else {
        error->errorCode = E_ACCESSDENIED;
        error->reason = "Access is denied.";
    }
    return false;
}

bool ReadWholeFile(const std::string& path, std::string* bytes, ParseErrorInfo* error) {
    // Only a regular file is opened: opening a FIFO waits for a writer, and
    // opening a device may act on it.
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0)
        return CannotOpen(errno, error);
    if (!S_ISREG(st.st_mode))
        return CannotOpen(EACCES, error);
    // Without waiting, should the name have been given to a FIFO since.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK);
    if (fd < 0)
        return CannotOpen(errno, error);
    struct Closer {
        int fd;
        ~Closer() { ::close(fd); }
    } closer{fd};
    // The check is repeated on the open descriptor, because the name may point to something else
    // by now. The size used below also comes from this call.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode))
        return CannotOpen(EACCES, error);
    // An oversized file is refused before memory is reserved for it.
    if (static_cast<uint64_t>(st.st_size) > kMaxDocumentBytes) {
        *error = TooLargeError();
        return false;
    }
    bytes->clear();
    bytes->reserve(static_cast<size_t>(st.st_size));
    char buffer[65536];
    while (true) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            // A signal interrupted the read before any data came, so it is tried again.
            if (errno == EINTR)
                continue;
            error->errorCode = HRESULT_FROM_WIN32(kora::com::ERROR_READ_FAULT);
            error->reason = "The file could not be read.";
            return false;
        }
        if (n == 0)
            break;
        // The limit is tested again with each block, since a file can grow after its size was
        // taken. The test comes before the append, so the buffer does not pass the limit.
        if (bytes->size() + static_cast<size_t>(n) > kMaxDocumentBytes) {
            *error = TooLargeError();
            return false;
        }
        bytes->append(buffer, static_cast<size_t>(n));
    }
    return true;
}

// Maps the errors of writing a file. A loop of links gives access denied here, whereas CannotOpen,
// on the reading side, reports it as not found.
HRESULT HResultFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
            return HRESULT_FROM_WIN32(kora::com::ERROR_PATH_NOT_FOUND);
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
        case ELOOP:
        case EMLINK:
        case EINVAL:
            return E_ACCESSDENIED;
        case ENOSPC:
        case EDQUOT:
            return HRESULT_FROM_WIN32(kora::com::ERROR_DISK_FULL);
        default:
            return E_FAIL;
    }
}

// A file written beside its destination and renamed over it when complete;
// removed when not committed. A link, a second name or a non-regular file at
// the destination is refused, not replaced.
class AtomicFile {
  public:
    explicit AtomicFile(const std::string& path) : path_(path) {
        // A path such as /tmp/ has nothing after its last slash and is refused before a file is
        // begun.
        const size_t slash = path.rfind('/');
        if ((slash == std::string::npos ? path : path.substr(slash + 1)).empty())
            Fail(E_INVALIDARG, "The file name is empty.");
        std::string why;
        // errno has to be read straight after the failed call. A statement put in between could
        // overwrite it and change the code that is thrown.
        if (!file_.Begin(path, &why))
            Fail(HResultFromErrno(errno), why);
    }
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    void Write(std::string_view bytes) {
        std::string why;
        if (!file_.Write(bytes, &why))
            Fail(HResultFromErrno(errno), why);
        // The range handed to the kernel is the part just added: after writes of 2 and 100 bytes,
        // the second call covers offset 2 with length 100. Empty writes are skipped because a
        // length of 0 means everything up to the end of the file.
        const off_t start = written_;
        written_ += static_cast<off_t>(bytes.size());
        // Starts the device writes of what is written while the rest is made,
        // so that the sync of Commit waits for the last part only. Only a
        // hint: Commit's fsync still decides.
        if (written_ > start)
            static_cast<void>(::sync_file_range(file_.Descriptor(), start, written_ - start, SYNC_FILE_RANGE_WRITE));
    }
    void Commit() {
        std::string why;
        if (!file_.Commit(&why, true))
            Fail(HResultFromErrno(errno), why);
    }

  private:
    std::string path_;
    kora::files::ReplacementFile file_;
    off_t written_ = 0;
};

// Wraps a parsed document, or makes an empty one when doc is null. The loaders rely on this: after
// a failed parse they pass the null on, and the DOM object still has a tree to work on.
std::shared_ptr<Tree> NewTree(bool freeThreaded, xmlDocPtr doc = nullptr) {
    EnsureXmlLibrary();
    if (!doc) {
        doc = xmlNewDoc(X("1.0"));
        // Element and attribute names come from a dictionary, as in a parsed
        // document: one copy of each name, not one per node.
        if (doc && !(doc->dict = xmlDictCreate())) {
            xmlFreeDoc(doc);
            doc = nullptr;
        }
    }
    if (!doc)
        Fail(E_OUTOFMEMORY, "Out of memory.");
    return std::make_shared<Tree>(doc, freeThreaded);
}

}  // namespace

bool ReadDocumentSource(const std::string& given, std::string* bytes, std::string* native,
                        ParseErrorInfo* error) {
    // The file is read only if the path could be resolved, so *error describes the step that
    // failed.
    return ResolvePath(given, native, error) && ReadWholeFile(*native, bytes, error);
}

IXMLDOMDocument2* NodeAccess::NewDocument(bool freeThreaded) {
    return new IXMLDOMDocument2(freeThreaded);
}

// Swaps in a finished libxml2 document and keeps the threading mode. The recorded URL and last
// error are left as they were.
void NodeAccess::AdoptDocument(IXMLDOMDocument* document, xmlDocPtr doc) {
    document->ReplaceTree(NewTree(document->state_->freeThreaded, doc));
}

}  // namespace kora::msxml::detail

namespace MSXML2 {

using kora::com::E_FAIL;
using kora::com::E_INVALIDARG;
using kora::com::E_NOTIMPL;
using kora::com::E_OUTOFMEMORY;
using kora::com::S_OK;
using kora::com::VARIANT_FALSE;
using kora::com::VARIANT_TRUE;
using kora::com::VT_BOOL;
using kora::com::VT_BSTR;
using kora::com::VT_I4;
using namespace kora::msxml::detail;

IXMLDOMDocument::IXMLDOMDocument(bool freeThreaded) : IXMLDOMDocument(NewTree(freeThreaded)) {}

// A document is its own owner, which the base constructor cannot be told yet, so it gets null and
// the body fills it in. The tree gets a pointer back to the document as well.
IXMLDOMDocument::IXMLDOMDocument(std::shared_ptr<Tree> tree)
    : IXMLDOMNode(nullptr, tree, reinterpret_cast<xmlNodePtr>(tree->doc)),
      state_(std::make_unique<DocumentState>()) {
    owner_ = this;
    tree_->owner = this;
    state_->freeThreaded = tree_->freeThreaded;
}

IXMLDOMDocument::~IXMLDOMDocument() = default;

bool IXMLDOMDocument::Implements(REFIID iid) const {
    return iid == kIID || IXMLDOMNode::Implements(iid);
}

bool IXMLDOMDocument2::Implements(REFIID iid) const {
    return iid == kIID || IXMLDOMDocument::Implements(iid);
}

// Replaces the whole tree and points the document at its new root. The pin on the root node moves
// along, released under the lock of the old tree and taken under that of the new one.
void IXMLDOMDocument::ReplaceTree(std::shared_ptr<Tree> tree) {
    {
        // The inner block ends the lock before tree_ is assigned. The assignment may drop the last
        // reference to the old tree, and the lock must not outlive the tree it refers to.
        TreeLock lock(*tree_);
        tree_->Unpin(node_);
    }
    tree_ = std::move(tree);
    tree_->owner = this;
    node_ = reinterpret_cast<xmlNodePtr>(tree_->doc);
    TreeLock lock(*tree_);
    tree_->Pin(node_);
}

IXMLDOMDocumentTypePtr IXMLDOMDocument::doctype() {
    TreeLock lock(*tree_);
    for (xmlNodePtr child = tree_->doc->children; child; child = child->next) {
        if (child->type == XML_DTD_NODE)
            return IXMLDOMDocumentTypePtr(NodeAccess::Wrap(this, tree_, child));
    }
    return nullptr;
}

// Gives null for a document without a root element, such as the empty one left by a failed load.
IXMLDOMElementPtr IXMLDOMDocument::documentElement() {
    TreeLock lock(*tree_);
    for (xmlNodePtr child = tree_->doc->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE)
            return IXMLDOMElementPtr(NodeAccess::Wrap(this, tree_, child));
    }
    return nullptr;
}

void IXMLDOMDocument::putref_documentElement(IXMLDOMElement* element) {
    // The methods called below lock the same tree again, so the lock has to allow nesting on one
    // thread.
    TreeLock lock(*tree_);
    if (!element)
        Fail(E_INVALIDARG, "The element is null.");
    if (IXMLDOMElementPtr current = documentElement()) {
        // Setting the element that is already the root does nothing. The underlying nodes are
        // compared as well as the interface pointers, so a replacement of a node by itself is not
        // attempted.
        if (current.GetInterfacePtr() != element && NodeAccess::Raw(current) != NodeAccess::Raw(element)) {
            replaceChild(element, current);
        }
        return;
    }
    appendChild(element);
}

namespace {

template <class Ptr>
Ptr Created(IXMLDOMDocument* owner, const std::shared_ptr<Tree>& tree, xmlNodePtr node) {
    if (!node)
        Fail(E_OUTOFMEMORY, "Out of memory.");
    // A new node has no parent, so the tree notes it in its detached set before a wrapper is
    // handed out. A null node is taken as a failed allocation, so the create methods pass
    // libxml2's result straight in.
    tree->detached.insert(node);
    return NodeAccess::WrapAs<typename Ptr::Interface>(owner, tree, node);
}

}  // namespace

IXMLDOMElementPtr IXMLDOMDocument::createElement(const _bstr_t& tagName) {
    TreeLock lock(*tree_);
    // A name the dictionary can supply is shared among the elements that use it. Otherwise the
    // name is converted here and libxml2 makes its own copy.
    if (const xmlChar* shared = DictionaryElementName(*tree_, tagName)) {
        return Created<IXMLDOMElementPtr>(
            this, tree_, xmlNewDocNodeEatName(tree_->doc, nullptr, const_cast<xmlChar*>(shared), nullptr));
    }
    const std::string name = NameToUtf8(tagName, "element name");
    return Created<IXMLDOMElementPtr>(this, tree_, xmlNewDocNode(tree_->doc, nullptr, X(name), nullptr));
}

IXMLDOMTextPtr IXMLDOMDocument::createTextNode(const _bstr_t& data) {
    TreeLock lock(*tree_);
    const std::string text = ToUtf8(data, "text");
    return Created<IXMLDOMTextPtr>(this, tree_, NewTextNode(tree_->doc, text));
}

IXMLDOMCommentPtr IXMLDOMDocument::createComment(const _bstr_t& data) {
    TreeLock lock(*tree_);
    // The text is converted and checked before the node is made, so a refusal leaves nothing to
    // free. The CDATA and processing instruction methods keep the same order.
    const std::string text = ToUtf8(data, "comment");
    CheckCharacterData(XML_COMMENT_NODE, text);
    return Created<IXMLDOMCommentPtr>(this, tree_, xmlNewDocComment(tree_->doc, X(text)));
}

IXMLDOMCDATASectionPtr IXMLDOMDocument::createCDATASection(const _bstr_t& data) {
    TreeLock lock(*tree_);
    const std::string text = ToUtf8(data, "CDATA section");
    CheckCharacterData(XML_CDATA_SECTION_NODE, text);
    return Created<IXMLDOMCDATASectionPtr>(
        this, tree_, xmlNewCDataBlock(tree_->doc, X(text), static_cast<int>(text.size())));
}

IXMLDOMProcessingInstructionPtr IXMLDOMDocument::createProcessingInstruction(const _bstr_t& target,
                                                                             const _bstr_t& data) {
    TreeLock lock(*tree_);
    const std::string name = NameToUtf8(target, "processing instruction target");
    const std::string text = ToUtf8(data, "processing instruction");
    CheckCharacterData(XML_PI_NODE, text);
    return Created<IXMLDOMProcessingInstructionPtr>(this, tree_, xmlNewDocPI(tree_->doc, X(name), X(text)));
}

IXMLDOMAttributePtr IXMLDOMDocument::createAttribute(const _bstr_t& name) {
    TreeLock lock(*tree_);
    const std::string qname = NameToUtf8(name, "attribute name");
    // The name goes in whole, including a prefix, and no namespace is looked up for it. The cast
    // further down works because libxml2's attribute and node structures begin with the same
    // fields.
    xmlAttrPtr attr = xmlNewDocProp(tree_->doc, X(qname), nullptr);
    return Created<IXMLDOMAttributePtr>(this, tree_, reinterpret_cast<xmlNodePtr>(attr));
}

IXMLDOMNodePtr IXMLDOMDocument::createNode(const _variant_t& type, const _bstr_t& name,
                                           const _bstr_t& namespaceURI) {
    // Stays 0 when a type name is not in the table, and 0 ends in the default case as an invalid
    // argument.
    int32_t kind = 0;
    if (type.vt() == VT_I4) {
        kind = type.lVal();
    } else if (type.vt() == VT_BSTR) {
        const std::string text = type.bstr().utf8();
        // Names are compared exactly, so "element" is accepted and "Element" is refused.
        static constexpr std::pair<const char*, DOMNodeType> kNames[] = {
            {"element", NODE_ELEMENT},
            {"attribute", NODE_ATTRIBUTE},
            {"text", NODE_TEXT},
            {"cdatasection", NODE_CDATA_SECTION},
            {"processinginstruction", NODE_PROCESSING_INSTRUCTION},
            {"comment", NODE_COMMENT},
        };
        for (const auto& [n, t] : kNames) {
            if (text == n)
                kind = t;
        }
    } else {
        Fail(E_INVALIDARG, "The node type must be a number or a type name.");
    }
    const bool hasNamespace = !namespaceURI.empty();
    switch (kind) {
        case NODE_ELEMENT: {
            if (!hasNamespace)
                return IXMLDOMNodePtr(createElement(name));
            TreeLock lock(*tree_);
            const std::string qname = NameToUtf8(name, "element name");
            const std::string uri = ToUtf8(namespaceURI, "namespace URI");
            // The name "p:item" splits into prefix p and local name item, while "item" has an
            // empty prefix. In "a:b:c" the local part is "b:c", which is refused because it still
            // holds a colon.
            const size_t colon = qname.find(':');
            const std::string prefix = colon == std::string::npos ? std::string() : qname.substr(0, colon);
            const std::string local = colon == std::string::npos ? qname : qname.substr(colon + 1);
            if (local.empty() || xmlValidateNCName(X(local), 0) != 0 ||
                (!prefix.empty() && xmlValidateNCName(X(prefix), 0) != 0)) {
                FailArg("The element name \"" + qname + "\" is not a valid qualified name.");
            }
            xmlNodePtr element = xmlNewDocNode(tree_->doc, nullptr, X(local), nullptr);
            if (!element)
                Fail(E_OUTOFMEMORY, "Out of memory.");
            // The namespace is declared on the new element itself, so the element does not depend
            // on a declaration in its future parent. Until Created has taken the element over, a
            // failure here has to free it by hand.
            xmlNsPtr ns = xmlNewNs(element, X(uri), prefix.empty() ? nullptr : X(prefix));
            if (!ns) {
                xmlFreeNode(element);
                Fail(E_OUTOFMEMORY, "Out of memory.");
            }
            xmlSetNs(element, ns);
            return IXMLDOMNodePtr(Created<IXMLDOMElementPtr>(this, tree_, element));
        }
        case NODE_ATTRIBUTE:
            if (hasNamespace)
                Fail(E_NOTIMPL, "Attributes with a namespace URI cannot be created.");
            return IXMLDOMNodePtr(createAttribute(name));
        case NODE_TEXT:
            // The kinds that hold character data start empty, and for text, CDATA and comments the
            // given name is not used.
            return IXMLDOMNodePtr(createTextNode(u""));
        case NODE_CDATA_SECTION:
            return IXMLDOMNodePtr(createCDATASection(u""));
        case NODE_COMMENT:
            return IXMLDOMNodePtr(createComment(u""));
        case NODE_PROCESSING_INSTRUCTION:
            return IXMLDOMNodePtr(createProcessingInstruction(name, u""));
        default:
            Fail(E_INVALIDARG, "Nodes of this type cannot be created.");
    }
}

IXMLDOMNodeListPtr IXMLDOMDocument::getElementsByTagName(const _bstr_t& tagName) {
    TreeLock lock(*tree_);
    return NodeAccess::MakeList(this, tree_, ElementsByTagName(node_, ToUtf8(tagName, "tag name")));
}

IXMLDOMNodePtr IXMLDOMDocument::nodeFromID(const _bstr_t& idString) {
    TreeLock lock(*tree_);
    const std::string id = idString.utf8();
    xmlAttrPtr attr = xmlGetID(tree_->doc, X(id));
    // The ID table holds attributes, and the element asked for is the parent. An element that is
    // not attached to the document counts as not found, even if its ID is still in the table.
    if (!attr || attr->type != XML_ATTRIBUTE_NODE || !attr->parent || !IsAttachedToDocument(attr->parent)) {
        return nullptr;
    }
    return NodeAccess::Wrap(this, tree_, attr->parent);
}

// A wrong argument type throws, but a missing, unreadable or malformed file gives VARIANT_FALSE
// with the reason in parseError. The previous content is gone in either outcome, because the tree
// is replaced before the result is looked at.
VARIANT_BOOL IXMLDOMDocument::load(const _variant_t& source) {
    if (source.vt() != VT_BSTR)
        Fail(E_INVALIDARG, "load takes a path or a file URL.");
    const std::string given = source.bstr().utf8();
    ParseErrorInfo error;
    std::string native;
    std::string bytes;
    xmlDocPtr doc = nullptr;
    if (ResolvePath(given, &native, &error) && ReadWholeFile(native, &bytes, &error)) {
        doc = ParseDocument(bytes, native, false, *state_, &error);
    }
    // ParseDocument recorded the native path it was given. The error shows the caller's own
    // spelling instead.
    error.url = given;
    ReplaceTree(NewTree(state_->freeThreaded, doc));
    if (!doc) {
        state_->lastError = error;
        state_->url.clear();
        return VARIANT_FALSE;
    }
    state_->lastError = ParseErrorInfo{};
    state_->url = given;
    return VARIANT_TRUE;
}

VARIANT_BOOL IXMLDOMDocument::loadXML(const _bstr_t& xml) {
    ParseErrorInfo error;
    xmlDocPtr doc = nullptr;
    // The limit holds for the UTF-8 the parser reads; it is measured before
    // converting, so a text too large is never copied.
    if (Utf8Length(xml.wstr()) > kMaxDocumentBytes) {
        error = TooLargeError();
    } else {
        // An unpaired surrogate is refused here. The converter's substitute character would be
        // valid XML, and the parser would not notice that the text had been altered.
        bool invalid = false;
        const std::string text = kora::com::WideToUtf8(xml.wstr(), &invalid);
        if (invalid) {
            error.errorCode =
                kora::com::MakeHResult(0xC00CE000u | static_cast<uint32_t>(XML_ERR_INVALID_CHAR));
            error.reason = "The text holds an unpaired UTF-16 surrogate.";
        } else {
            doc = ParseDocument(text, std::string(), true, *state_, &error);
        }
    }
    ReplaceTree(NewTree(state_->freeThreaded, doc));
    // Text has no location, so the URL of an earlier load is cleared whether the parse succeeds or
    // not.
    state_->url.clear();
    if (!doc) {
        state_->lastError = error;
        return VARIANT_FALSE;
    }
    state_->lastError = ParseErrorInfo{};
    return VARIANT_TRUE;
}

HRESULT IXMLDOMDocument::save(const _variant_t& destination) {
    if (destination.vt() != VT_BSTR)
        Fail(E_INVALIDARG, "save takes a path or a file URL.");
    ParseErrorInfo error;
    std::string native;
    // The path, and below it the encoding, are checked before the output file is begun, so these
    // refusals leave the destination alone.
    if (!ResolvePath(destination.bstr().utf8(), &native, &error))
        Fail(error.errorCode, error.reason);
    TreeLock lock(*tree_);
    // Only the first child is examined, which is where AddDeclaration puts the declaration after a
    // parse. Its encoding decides the bytes of the file, and without one UTF-8 is used.
    const xmlNodePtr first = tree_->doc->children;
    const bool hasDeclaration = first && IsXmlDeclaration(first);
    Encoding encoding = Encoding::Utf8;
    if (hasDeclaration) {
        const std::string declared = PseudoAttribute(NodeText(first), "encoding");
        if (!declared.empty() && !EncodingFromName(declared, &encoding)) {
            Fail(E_FAIL, "The encoding \"" + declared + "\" is not supported for saving.");
        }
    }
    AtomicFile file(native);
    // These two bytes are the mark of little-endian UTF-16 and have to come before any text.
    if (encoding == Encoding::Utf16)
        file.Write("\xFF\xFE");
    std::string bytes;
    // The writer delivers UTF-8 in pieces. For another encoding a piece is converted in a buffer
    // that is reused, and declared before the writer because the callback refers to it.
    XmlWriter writer(XmlWriter::Options{true, true, encoding}, [&](std::string_view utf8) {
        if (encoding == Encoding::Utf8) {
            file.Write(utf8);
            return;
        }
        bytes.clear();
        AppendEncoded(encoding, utf8, bytes);
        file.Write(bytes);
    });
    // A tree without a declaration gets one in the file, while the tree itself is not changed.
    // Naming UTF-8 is right here, because encoding kept its initial value.
    if (!hasDeclaration)
        writer.ProcessingInstruction("xml", "version=\"1.0\" encoding=\"UTF-8\"");
    // A tree too deep to load again fails the write, and the file stays as it was.
    WriteNode(writer, reinterpret_cast<xmlNodePtr>(tree_->doc), true, "saved");
    // Reached only if the whole tree was written. An exception before this line destroys the file
    // object uncommitted.
    file.Commit();
    return S_OK;
}

IXMLDOMParseErrorPtr IXMLDOMDocument::parseError() {
    return NodeAccess::MakeParseError(state_->lastError);
}

_bstr_t IXMLDOMDocument::url() {
    return FromUtf8(state_->url);
}

// Loading is finished when load and loadXML return, whatever async was set to, so there is no
// other state to report.
int32_t IXMLDOMDocument::readyState() {
    return 4;
}

VARIANT_BOOL IXMLDOMDocument::async() {
    return state_->async ? VARIANT_TRUE : VARIANT_FALSE;
}
void IXMLDOMDocument::put_async(VARIANT_BOOL value) {
    // Any value but VARIANT_FALSE counts as true. A caller that stores 1 reads back VARIANT_TRUE,
    // which is -1.
    state_->async = value != VARIANT_FALSE;
}
VARIANT_BOOL IXMLDOMDocument::validateOnParse() {
    return state_->validateOnParse ? VARIANT_TRUE : VARIANT_FALSE;
}
void IXMLDOMDocument::put_validateOnParse(VARIANT_BOOL value) {
    // Read at the next load or loadXML; the current tree is not validated by setting this.
    state_->validateOnParse = value != VARIANT_FALSE;
}
VARIANT_BOOL IXMLDOMDocument::preserveWhiteSpace() {
    return state_->preserveWhiteSpace ? VARIANT_TRUE : VARIANT_FALSE;
}
void IXMLDOMDocument::put_preserveWhiteSpace(VARIANT_BOOL value) {
    // Takes effect at the next parse. Blank text already dropped does not come back, and blank
    // text already in the tree is not removed.
    state_->preserveWhiteSpace = value != VARIANT_FALSE;
}
VARIANT_BOOL IXMLDOMDocument::resolveExternals() {
    return VARIANT_FALSE;
}
void IXMLDOMDocument::put_resolveExternals(VARIANT_BOOL value) {
    // Switching it off is accepted as a no-op, so callers that set the property to false as a
    // precaution keep working.
    if (value != VARIANT_FALSE)
        Fail(E_NOTIMPL, "External entities and DTDs are never resolved.");
}

namespace {

// Accepts a boolean or a 32-bit number, where anything but zero is true. Other types, text such as
// "true" included, are refused with the property's name in the message.
bool BoolValue(const _variant_t& value, const std::string& name) {
    if (value.vt() == VT_BOOL)
        return value.boolVal() != VARIANT_FALSE;
    if (value.vt() == VT_I4)
        return value.lVal() != 0;
    FailArg("The property \"" + name + "\" takes a boolean.");
}

}  // namespace

HRESULT IXMLDOMDocument2::setProperty(const _bstr_t& name, const _variant_t& value) {
    const std::string property = name.utf8();
    if (property == "SelectionLanguage") {
        if (value.vt() != VT_BSTR || value.bstr().utf8() != "XPath") {
            FailArg("Only \"XPath\" is supported as the selection language.");
        }
        return S_OK;
    }
    if (property == "SelectionNamespaces") {
        if (value.vt() != VT_BSTR)
            FailArg("The property \"SelectionNamespaces\" takes text.");
        const std::string namespaces = ToUtf8(value.bstr(), "selection namespaces");
        // The check comes before the assignment, so a refused text leaves the earlier namespaces
        // in force.
        CheckSelectionNamespaces(namespaces);
        state_->selectionNamespaces = namespaces;
        return S_OK;
    }
    if (property == "ProhibitDTD") {
        // Affects the next parse, where ProhibitingInternalSubset reads the copy that
        // ParseDocument makes of it.
        state_->prohibitDtd = BoolValue(value, property);
        return S_OK;
    }
    if (property == "NewParser") {
        // Called for its type check alone. The value is not kept, and getProperty goes on
        // reporting false.
        BoolValue(value, property);
        return S_OK;
    }
    if (property == "ResolveExternals" || property == "AllowDocumentFunction" ||
        property == "AllowXsltScript") {
        // These can be set to false, which is what getProperty reports for them; switching one on
        // throws.
        if (BoolValue(value, property))
            Fail(E_NOTIMPL, "The property \"" + property + "\" cannot be switched on.");
        return S_OK;
    }
    FailArg("Unknown property \"" + property + "\".");
}

_variant_t IXMLDOMDocument2::getProperty(const _bstr_t& name) {
    const std::string property = name.utf8();
    // Knows the same names as setProperty, so a property added to one needs adding to the other.
    if (property == "SelectionLanguage")
        return _variant_t(u"XPath");
    if (property == "SelectionNamespaces")
        return _variant_t(FromUtf8(state_->selectionNamespaces));
    if (property == "ProhibitDTD")
        return _variant_t(state_->prohibitDtd);
    if (property == "NewParser" || property == "ResolveExternals" || property == "AllowDocumentFunction" ||
        property == "AllowXsltScript") {
        return _variant_t(false);
    }
    FailArg("Unknown property \"" + property + "\".");
}

}  // namespace MSXML2
