/*
 * Turns the XML text of a station file into a Station, or throws InputError with a message that
 * names the file and, where known, the line. ParseStationFile reads the bytes and passes them to
 * ParseStationText, which checks size and attribute crowding, runs libxml2 with its own callbacks,
 * and then lets Reader walk the finished tree. The callbacks share one ParseState, reached through
 * the context's _private pointer, so it must be set before the parse starts. After the parse, a
 * DOCTYPE is reported first, then undecodable bytes, then other XML errors, and the tree is walked
 * when none of these applied. The algorithm name lookups and two text checks at the end stand
 * apart from the parse.
 */
#include <iconv.h>
#include <libxml/SAX2.h>
#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>
#include <libxml/xmlerror.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>

#include "kora/runner/Station.h"
#include "kora/runner/StationScan.h"

namespace kora::runner {

namespace {

// 16u << 20 is 16 * 1048576 = 16777216 bytes. Both the file reader and the text parser apply it,
// and it keeps the size within the int that libxml2 takes.
constexpr size_t kMaxFileSize = 16u << 20;  // a station file is a few kB; refuse absurd sizes

// What the callbacks learn during one parse. They cannot usefully throw through libxml2's C code,
// so they record here and ParseStationText decides afterwards what to report. Lines start at 0,
// which Station::At() treats as "no line".
struct ParseState {
    std::string firstError;  // of the parser, with its line
    int firstLine = 0;
    std::string otherError;  // raised without a parser (an encoding converter, I/O)
    bool doctype = false;
    int doctypeLine = 0;
    std::string encoding;  // the converter the parser decodes with ("" for UTF-8)
};

// Parser messages usually end in a newline and may contain others. Each such character becomes a
// space and trailing spaces are then cut, so "a\tb\n" gives "a b" and the message fits on one line
// of output.
std::string OneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r' || c == '\t')
            c = ' ';
    }
    while (!text.empty() && text.back() == ' ')
        text.pop_back();
    return text;
}

#if LIBXML_VERSION >= 21200
using XmlErrorArg = const xmlError*;
#else
using XmlErrorArg = xmlErrorPtr;
#endif

// Notes the decoder the parser has chosen (once it has read the declaration).
void NoteEncoding(xmlParserCtxtPtr ctxt, ParseState* state) {
    // The first name found is kept. Each pointer is tested because input and its buffer may lack a
    // decoder, which is the case for plain UTF-8; the name then stays empty.
    if (state->encoding.empty() && ctxt->input != nullptr && ctxt->input->buf != nullptr &&
        ctxt->input->buf->encoder != nullptr && ctxt->input->buf->encoder->name != nullptr) {
        state->encoding = ctxt->input->buf->encoder->name;
    }
}

// The parser's errors.
void OnXmlError(void* data, XmlErrorArg error) {
    // libxml2 hands its user data to this callback, and by default that is the parser context
    // itself. The ParseState is then one step further, in _private.
    auto* ctxt = static_cast<xmlParserCtxtPtr>(data);
    if (ctxt == nullptr || error == nullptr)
        return;
    auto* state = static_cast<ParseState*>(ctxt->_private);
    if (state == nullptr)
        return;
    // Done before the early return below, so a warning or a later error can still supply the
    // encoding.
    NoteEncoding(ctxt, state);
    // The first real error wins, because later ones are often consequences of it. Warnings have a
    // lower level than XML_ERR_ERROR and do not make the file fail.
    if (!state->firstError.empty() || error->level < XML_ERR_ERROR)
        return;
    state->firstError = OneLine(error->message ? error->message : "malformed XML");
    state->firstLine = error->line;
}

// Errors libxml2 raises outside the parser's own channel (its encoding
// converters report there); without this handler they go to standard error.
void OnOtherXmlError(void* data, XmlErrorArg error) {
    // Here the data pointer is the ParseState itself, as registered by XmlErrorScope, not a parser
    // context. No line is kept, since these errors do not come with a parser position.
    auto* state = static_cast<ParseState*>(data);
    if (state == nullptr || error == nullptr || !state->otherError.empty() || error->level < XML_ERR_ERROR)
        return;
    state->otherError = OneLine(error->message ? error->message : "malformed XML");
}

// The variadic signature is the one libxml2 requires of a generic error handler. The message is
// dropped on purpose.
void IgnoreGenericXmlError(void*, const char*, ...) {}

// While alive, every message libxml2 raises on this thread goes to the parse
// state, and none is printed.
class XmlErrorScope {
  public:
    // The previous handlers and their contexts are read in the initializers, before the body
    // replaces them, so that the destructor can put them back. The state must outlive this object,
    // because libxml2 keeps the raw pointer meanwhile.
    explicit XmlErrorScope(ParseState* state)
        : m_Generic(xmlGenericError),
          m_GenericContext(xmlGenericErrorContext),
          m_Structured(xmlStructuredError),
          m_StructuredContext(xmlStructuredErrorContext) {
        xmlSetGenericErrorFunc(nullptr, &IgnoreGenericXmlError);
        xmlSetStructuredErrorFunc(state, &OnOtherXmlError);
    }
    // Runs on an exception too, so the caller's handlers come back however the scope is left. It
    // must run on the thread that created the object, where the handlers were replaced.
    ~XmlErrorScope() {
        xmlSetGenericErrorFunc(m_GenericContext, m_Generic);
        xmlSetStructuredErrorFunc(m_StructuredContext, m_Structured);
    }
    // A copy would restore the handlers a second time, possibly over ones set since.
    XmlErrorScope(const XmlErrorScope&) = delete;
    XmlErrorScope& operator=(const XmlErrorScope&) = delete;

  private:
    xmlGenericErrorFunc m_Generic;
    void* m_GenericContext;
    xmlStructuredErrorFunc m_Structured;
    void* m_StructuredContext;
};

// The document starts once the declaration is read.
void OnStartDocument(void* data) {
    // This replaces libxml2's own start handler. A document without errors never reaches
    // OnXmlError, so this is where its encoding gets noted.
    auto* ctxt = static_cast<xmlParserCtxtPtr>(data);
    if (auto* state = static_cast<ParseState*>(ctxt->_private))
        NoteEncoding(ctxt, state);
    // The default handler must still run: it creates the document that the later callbacks build
    // the tree in.
    xmlSAX2StartDocument(data);
}

// The result of FindUndecodableText(): the line counted in decoded text, and the offending bytes
// already worded for the message.
struct UndecodableText {
    int line = 0;
    std::string bytes;  // the code unit where decoding stops: "byte 0xFF", "bytes 0x00 0xD8"
};

// The bytes of one code unit of an encoding (for naming the unit that fails).
size_t CodeUnitBytes(const std::string& encoding) {
    // Encoding names are spelled in several ways, so they are compared in a reduced form. For
    // example "utf-16le" becomes "UTF16LE", which starts with "UTF16" and gives 2, while "UTF-8"
    // becomes "UTF8" and gives 1.
    std::string name;  // upper case, without '-' and '_'
    for (char c : encoding) {
        if (c != '-' && c != '_')
            name.push_back(c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c);
    }
    auto startsWith = [&name](std::string_view prefix) {
        return name.compare(0, prefix.size(), prefix) == 0;
    };
    if (startsWith("UTF32") || startsWith("UCS4") || name == "ISO10646UCS4")
        return 4;
    if (startsWith("UTF16") || startsWith("UCS2") || name == "ISO10646UCS2")
        return 2;
    // Everything else is named by a single byte, including multi-byte encodings such as UTF-8,
    // whose code unit is one byte.
    return 1;
}

// Where `encoding` cannot decode `text`, with the line.
// libxml2 stops at such a byte without saying where (or, for some encodings,
// without saying anything), so the text is decoded here once more. Text in an
// ASCII-compatible encoding is decoded from the end of its declaration, as
// the parser does; any other from its start. Nothing when the text decodes,
// or when iconv does not know the encoding.
std::optional<UndecodableText> FindUndecodableText(std::string_view text, const std::string& encoding) {
    size_t start = 0;
    // A UTF-8 byte order mark takes three bytes and may stand before the declaration, so the
    // search for "<?xml" starts behind it.
    const size_t bom = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
    if (text.substr(bom, 5) == "<?xml") {
        // Without a closing "?>" start stays 0 and the whole text is decoded.
        const size_t end = text.find("?>", bom);
        if (end != std::string_view::npos)
            start = end + 2;
    }
    // iconv_open takes the target encoding first and the source second. Failure is the value -1
    // cast to iconv_t, not a null pointer.
    iconv_t converter = ::iconv_open("UTF-8", encoding.c_str());
    if (converter == reinterpret_cast<iconv_t>(-1))
        return std::nullopt;
    int line = 1 + static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(start), '\n'));
    // iconv wants a non-const pointer to the input although it does not write to it; it only moves
    // the pointer forward.
    char* in = const_cast<char*>(text.data()) + start;
    size_t inLeft = text.size() - start;
    std::optional<UndecodableText> found;
    // The output is needed for counting lines and is then overwritten. Its size does not limit the
    // text, since a full buffer just leads to another round.
    char buffer[16384];
    while (inLeft > 0) {
        char* out = buffer;
        size_t outLeft = sizeof buffer;
        const size_t result = ::iconv(converter, &in, &inLeft, &out, &outLeft);
        // Newlines are counted in the decoded UTF-8, because in a wider encoding a raw 0x0A byte
        // can be half of another character. This comes before the error test, so output produced
        // up to the bad unit is included and the line is the one of that unit.
        line += static_cast<int>(std::count(buffer, out, '\n'));
        // E2BIG means only that the buffer is full, and the loop goes on with an empty one. Other
        // errors stop it: an invalid sequence, or an incomplete one at the end of the text. iconv
        // leaves `in` pointing at the start of that sequence.
        if (result == static_cast<size_t>(-1) && errno != E2BIG) {
            // The text can end inside a unit. With UTF-16 and one byte left, min(2, 1) gives 1, so
            // the message says "byte" and nothing past the end is read.
            const size_t unit = std::min(CodeUnitBytes(encoding), inLeft);
            found = UndecodableText{line, unit > 1 ? "bytes" : "byte"};
            for (size_t i = 0; i < unit; ++i) {
                // One entry such as " 0xFF" is five characters plus the terminator, so eight are
                // enough. The cast to unsigned char keeps bytes above 0x7F from being
                // sign-extended.
                char hex[8];
                std::snprintf(hex, sizeof hex, " 0x%02X", static_cast<unsigned char>(in[i]));
                found->bytes += hex;
            }
            break;
        }
    }
    ::iconv_close(converter);
    // Empty when the loop consumed the whole input, which includes the case that nothing follows
    // the declaration.
    return found;
}

// A DOCTYPE could declare entities or pull in outside files; the station file
// never needs one, so the parse stops at the first sign of it.
void OnDoctype(void* data, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto* ctxt = static_cast<xmlParserCtxtPtr>(data);
    auto* state = static_cast<ParseState*>(ctxt->_private);
    // Keeps the line of the first DOCTYPE. Without a current input the line is 0 and the message
    // leaves it out.
    if (state != nullptr && !state->doctype) {
        state->doctype = true;
        state->doctypeLine = ctxt->input != nullptr ? ctxt->input->line : 0;
    }
    // Stopping here ends the parse before the declarations inside the DOCTYPE are processed.
    // ParseStationText then sees the flag and refuses the file.
    xmlStopParser(ctxt);
}

// Lets unique_ptr release the tree with libxml2's own function, so it is also freed when Reader
// throws.
struct DocFree {
    void operator()(xmlDoc* doc) const { xmlFreeDoc(doc); }
};
// Frees the context but not its document, which is why ParseStationText gives the document an
// owner of its own.
struct CtxtFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// A null pointer becomes an empty string; libxml2 returns null for some empty values, and building
// a std::string from null is undefined.
std::string Text(const xmlChar* text) {
    return text ? reinterpret_cast<const char*>(text) : std::string();
}

// These four characters are all the white space XML knows. Null and empty text count as blank, so
// indentation between elements passes Children().
bool IsBlank(const xmlChar* text) {
    if (text == nullptr)
        return true;
    for (const xmlChar* p = text; *p; ++p) {
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            return false;
    }
    return true;
}

// The prefix is part of the name, so <x:device> does not match "device". A default namespace has
// no prefix and does not show here, which is why Root() also tests ns.
std::string ElementName(xmlNodePtr node) {
    std::string name = Text(node->name);
    if (node->ns != nullptr && node->ns->prefix != nullptr)
        name = Text(node->ns->prefix) + ":" + name;
    return name;
}

// Accepts an optional sign and decimal digits, nothing else, not even blanks. Twelve characters
// give at most 999999999999, far inside long long, so the loop needs no overflow test.
std::optional<long long> ParseInteger(const std::string& text) {
    if (text.empty() || text.size() > 12)
        return std::nullopt;
    size_t i = 0;
    bool negative = false;
    if (text[0] == '-' || text[0] == '+') {
        negative = text[0] == '-';
        i = 1;
    }
    // A sign alone is not a number.
    if (i == text.size())
        return std::nullopt;
    // "-42" runs 0, 4, 42 and is negated at the end.
    long long value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return negative ? -value : value;
}

// Walks the tree and fills the Station it was given by reference, which must outlive it. The first
// violation throws, so a Station that reaches the caller has passed every check here. Element
// methods follow one pattern: check attributes, then children, then store.
class Reader {
  public:
    Reader(Station& station) : m_Station(station) {}

    // Being noreturn matters: callers use a slot, an iterator or an optional right after a failed
    // test without an else branch, and some switch cases end in this call without a break.
    [[noreturn]] void Fail(int line, const std::string& text) const {
        throw InputError(m_Station.At(line, text));
    }
    // The line of an element is where its start tag ends.
    static int Line(xmlNodePtr node) { return static_cast<int>(xmlGetLineNo(node)); }
    // A text node carries the line where it ends; name the line of its first
    // character that is not blank.
    static int TextLine(xmlNodePtr node) {
        int line = Line(node);
        const xmlChar* p = node->content;
        while (p && *p && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
            ++p;
        for (; p && *p; ++p) {
            if (*p == '\n')
                --line;
        }
        return line;
    }

    // The element children of a node. Comments and processing instructions are
    // skipped; any other content (text that is not blank, CDATA) is refused.
    std::vector<xmlNodePtr> Children(xmlNodePtr parent) const {
        std::vector<xmlNodePtr> out;
        for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
            switch (child->type) {
                case XML_ELEMENT_NODE:
                    out.push_back(child);
                    break;
                case XML_TEXT_NODE:
                    if (!IsBlank(child->content)) {
                        Fail(TextLine(child), "text is not allowed in <" + ElementName(parent) + ">");
                    }
                    break;
                case XML_COMMENT_NODE:
                case XML_PI_NODE:
                    break;
                default:
                    Fail(Line(child), "unexpected content in <" + ElementName(parent) + ">");
            }
        }
        return out;
    }

    // For elements that must be empty. Text that is not blank is already refused inside
    // Children(), so only elements are left to report.
    void NoChildren(xmlNodePtr node) const {
        const std::vector<xmlNodePtr> children = Children(node);
        if (!children.empty()) {
            Fail(Line(children.front()),
                 "unknown element <" + ElementName(children.front()) + "> in <" + ElementName(node) + ">");
        }
    }

    // The attributes of an element, each of which must be in `allowed`.
    std::map<std::string, std::string> Attributes(xmlNodePtr node,
                                                  std::initializer_list<const char*> allowed) const {
        // Handing back a map loses nothing: an attribute given twice is an XML error and has
        // failed before this point.
        std::map<std::string, std::string> out;
        for (xmlAttrPtr attr = node->properties; attr != nullptr; attr = attr->next) {
            std::string name = Text(attr->name);
            if (attr->ns != nullptr && attr->ns->prefix != nullptr)
                name = Text(attr->ns->prefix) + ":" + name;
            // An attribute in a namespace is refused even if its local name is allowed, so
            // xml:name does not pass as name.
            bool known = attr->ns == nullptr;
            if (known) {
                known = false;
                for (const char* candidate : allowed) {
                    if (name == candidate)
                        known = true;
                }
            }
            if (!known)
                Fail(Line(node), "unknown attribute '" + name + "' on <" + ElementName(node) + ">");
            // The returned string is allocated by libxml2 and must be given back with xmlFree once
            // it is copied. It can be null for an empty value, which Text() turns into "".
            xmlChar* value = xmlNodeListGetString(node->doc, attr->children, 1);
            out[name] = Text(value);
            xmlFree(value);
        }
        return out;
    }

    // Tells a missing attribute from an empty one, with a message for each. With allowEmpty,
    // value="" is accepted but leaving the attribute out still is not.
    std::string Required(xmlNodePtr node, const std::map<std::string, std::string>& attrs, const char* name,
                         bool allowEmpty = false) const {
        const auto it = attrs.find(name);
        if (it == attrs.end()) {
            Fail(Line(node), "<" + ElementName(node) + "> needs the attribute '" + name + "'");
        }
        if (!allowEmpty && it->second.empty()) {
            Fail(Line(node),
                 "the attribute '" + std::string(name) + "' of <" + ElementName(node) + "> is empty");
        }
        return it->second;
    }

    // The fallback stands in for a missing attribute only. One that is present but empty comes
    // back empty, and Device() relies on that to refuse name="".
    static std::string Optional(const std::map<std::string, std::string>& attrs, const char* name,
                                const std::string& fallback = {}) {
        const auto it = attrs.find(name);
        return it == attrs.end() ? fallback : it->second;
    }

    // Does not return in practice, since Fail() throws. Callers depend on this and go on without a
    // return.
    void UnknownChild(xmlNodePtr child, xmlNodePtr parent) const {
        Fail(Line(child), "unknown element <" + ElementName(child) + "> in <" + ElementName(parent) + ">");
    }

    void Root(xmlNodePtr root) {
        if (root == nullptr)
            Fail(0, "the file holds no element");
        // The namespace test is needed besides the name, because a default namespace does not
        // appear in ElementName().
        if (ElementName(root) != "kora-run" || root->ns != nullptr) {
            Fail(Line(root), "the root element must be <kora-run>, not <" + ElementName(root) + ">");
        }
        // The version may be left out; if given it must be exactly "1", compared as text, so "01"
        // is refused.
        const auto attrs = Attributes(root, {"version"});
        if (attrs.count("version") && attrs.at("version") != "1") {
            Fail(Line(root),
                 "unsupported file version '" + attrs.at("version") + "' (this runner reads version 1)");
        }
        xmlNodePtr station = nullptr;
        xmlNodePtr sequence = nullptr;
        for (xmlNodePtr child : Children(root)) {
            const std::string name = ElementName(child);
            // Picks the variable for this child, so one piece of code handles both the unknown
            // element and the repeat. An unknown name gives null, and UnknownChild() throws before
            // the slot is used.
            xmlNodePtr* slot = name == "station" ? &station : name == "sequence" ? &sequence : nullptr;
            if (slot == nullptr)
                UnknownChild(child, root);
            if (*slot != nullptr)
                Fail(Line(child), "<" + name + "> may appear only once");
            *slot = child;
        }
        if (station == nullptr)
            Fail(Line(root), "<kora-run> needs a <station>");
        if (sequence == nullptr)
            Fail(Line(root), "<kora-run> needs a <sequence>");
        // Both parts are known to exist before either is read, and the station is read first
        // whichever order the file has them in.
        StationElement(station);
        Sequence(sequence);
    }

    void StationElement(xmlNodePtr node) {
        const auto attrs = Attributes(node, {"name", "uut"});
        m_Station.name = Required(node, attrs, "name");
        // The line is stored only together with the attribute, so a later message about the id can
        // point at this element.
        if (attrs.count("uut")) {
            m_Station.uut = attrs.at("uut");
            m_Station.uutLine = Line(node);
        }
        // Flags rather than a look at the results, because an empty <repository> leaves no items
        // behind and a second one would go unnoticed.
        bool haveRepository = false;
        bool havePathLoss = false;
        for (xmlNodePtr child : Children(node)) {
            const std::string name = ElementName(child);
            if (name == "repository") {
                if (haveRepository)
                    Fail(Line(child), "<repository> may appear only once");
                haveRepository = true;
                Repository(child);
            } else if (name == "pathloss") {
                if (havePathLoss)
                    Fail(Line(child), "<pathloss> may appear only once");
                havePathLoss = true;
                PathLoss(child);
            } else if (name == "device") {
                Device(child);
            } else {
                UnknownChild(child, node);
            }
        }
        if (m_Station.devices.empty())
            Fail(Line(node), "<station> needs at least one <device>");
        // Checked once all devices are read. A device without name= is called after its type, so
        // two unnamed devices of one type also collide, and the later one is reported.
        std::set<std::string> names;
        for (const DeviceSpec& device : m_Station.devices) {
            if (!names.insert(device.name).second) {
                Fail(device.line,
                     "a second device named '" + device.name + "' (give each device its own name=)");
            }
        }
    }

    void Repository(xmlNodePtr node) {
        // The result is not needed; the call is there to refuse attributes on an element that
        // takes none.
        Attributes(node, {});
        for (xmlNodePtr child : Children(node)) {
            if (ElementName(child) != "item")
                UnknownChild(child, node);
            const auto attrs = Attributes(child, {"key", "value", "index"});
            NoChildren(child);
            RepositoryItem item;
            item.line = Line(child);
            item.key = Required(child, attrs, "key");
            item.value = Required(child, attrs, "value", true);
            if (attrs.count("index")) {
                const auto index = ParseInteger(attrs.at("index"));
                // The range is tested on the long long before the narrowing to int below. The
                // bounds themselves are allowed: -1 and 1000000 pass, -2 and 1000001 do not.
                if (!index || *index < -1 || *index > 1000000) {
                    Fail(item.line, "index '" + attrs.at("index") + "' is not -1 or a DUT number");
                }
                item.index = static_cast<int>(*index);
            }
            if (item.key == "UUT_ID") {
                Fail(item.line,
                     "the UUT id comes from uut= on <station> or --uut, not from a repository item");
            }
            m_Station.repository.push_back(std::move(item));
        }
    }

    void PathLoss(xmlNodePtr node) {
        const auto attrs = Attributes(node, {"calibration-file"});
        NoChildren(node);
        const std::string file = Required(node, attrs, "calibration-file");
        m_Station.calibrationLine = Line(node);
        std::filesystem::path path(file);
        // A relative path is taken from the station file's folder, not the working directory. From
        // folder /lab/run, "../cal/a.csv" becomes /lab/run/../cal/a.csv and then, normalized,
        // /lab/cal/a.csv.
        if (path.is_relative())
            path = std::filesystem::path(m_Station.folder) / path;
        path = path.lexically_normal();
        // With the error code the check does not throw; a path that cannot be examined gives false
        // and is reported as not found. The message shows the path both as written and as
        // resolved.
        std::error_code ec;
        if (!std::filesystem::is_regular_file(path, ec)) {
            Fail(m_Station.calibrationLine,
                 "calibration file '" + file + "' not found (" + path.string() + ")");
        }
        m_Station.calibrationFile = path.string();
    }

    // Static, so it gets the Reader as a parameter to be able to call Fail(). A missing flag means
    // 1, while an empty one is an error, since "" is neither "0" nor "1".
    static int PayloadFlag(const Reader& reader, xmlNodePtr node,
                           const std::map<std::string, std::string>& attrs, const char* name) {
        const std::string text = Optional(attrs, name, "1");
        if (text != "0" && text != "1") {
            reader.Fail(Line(node), std::string(name) + " must be 0 or 1, not '" + text + "'");
        }
        return text == "1" ? 1 : 0;
    }

    void Device(xmlNodePtr node) {
        const auto attrs =
            Attributes(node, {"name", "plugin", "type", "config", "payload-pack", "payload-transfer"});
        NoChildren(node);
        DeviceSpec device;
        device.line = Line(node);
        device.plugin = Required(node, attrs, "plugin");
        device.type = Required(node, attrs, "type");
        // The type has already been checked as not empty, so an empty name here can come only from
        // an explicit name="".
        device.name = Optional(attrs, "name", device.type);
        if (device.name.empty())
            Fail(device.line, "the attribute 'name' of <device> is empty");
        device.config = Optional(attrs, "config");
        device.payloadPack = PayloadFlag(*this, node, attrs, "payload-pack");
        device.payloadTransfer = PayloadFlag(*this, node, attrs, "payload-transfer");
        m_Station.devices.push_back(std::move(device));
    }

    void Sequence(xmlNodePtr node) {
        Attributes(node, {});
        for (xmlNodePtr child : Children(node)) {
            if (ElementName(child) != "test")
                UnknownChild(child, node);
            Test(child);
        }
        // Test() appends only tests that passed CheckOrder(), so an empty list means the element
        // had no <test> at all.
        if (m_Station.tests.empty())
            Fail(Line(node), "<sequence> needs at least one <test>");
    }

    // Shared by <base> and <step>. The order of the file is kept and repeated names are not merged
    // or refused here; the lines are stored so callers can point at one entry.
    std::vector<Attribute> AttributeList(xmlNodePtr node) {
        std::vector<Attribute> out;
        for (xmlNodePtr child : Children(node)) {
            if (ElementName(child) != "attribute")
                UnknownChild(child, node);
            const auto attrs = Attributes(child, {"name", "value"});
            NoChildren(child);
            Attribute attribute;
            attribute.line = Line(child);
            attribute.name = Required(child, attrs, "name");
            attribute.value = Required(child, attrs, "value", true);
            out.push_back(std::move(attribute));
        }
        return out;
    }

    void Test(xmlNodePtr node) {
        const auto attrs = Attributes(node, {"name"});
        TestSpec test;
        test.line = Line(node);
        test.name = Required(node, attrs, "name");
        // A flag is needed because an empty <base> leaves test.base empty, and a repeat could not
        // be seen from the list.
        bool haveBase = false;
        for (xmlNodePtr child : Children(node)) {
            const std::string name = ElementName(child);
            if (name == "base") {
                Attributes(child, {});
                if (haveBase)
                    Fail(Line(child), "<base> may appear only once in a test");
                if (!test.steps.empty())
                    Fail(Line(child), "<base> must come before the steps");
                haveBase = true;
                test.base = AttributeList(child);
                // Looked at after the whole list is read, so an unknown element or a missing name
                // inside <base> is reported before this rule.
                for (const Attribute& attribute : test.base) {
                    if (attribute.name == "NR_CARRIER") {
                        Fail(attribute.line,
                             "NR_CARRIER selects a carrier per step; set it in <step>, not in <base>");
                    }
                }
            } else if (name == "step") {
                const auto stepAttrs = Attributes(child, {"algorithm"});
                StepSpec step;
                step.line = Line(child);
                const std::string algorithm = Required(child, stepAttrs, "algorithm");
                const auto kind = AlgorithmKind(algorithm);
                if (!kind) {
                    Fail(step.line,
                         "unknown algorithm '" + algorithm +
                             "' (use KORA_ALGORITHM_VANTOR_RFDAX_SUB6_<COMMON_SEQUENCE_CONTROL|INIT|START|"
                             "MEASURE|STOP> or the short form)");
                }
                step.kind = *kind;
                // Rebuilt from the kind, so the stored name is the full one even when the file
                // used a short form.
                step.algorithm = AlgorithmName(*kind);
                step.attributes = AttributeList(child);
                test.steps.push_back(std::move(step));
            } else {
                UnknownChild(child, node);
            }
        }
        // The test is moved into the station only after its order holds.
        CheckOrder(test);
        m_Station.tests.push_back(std::move(test));
    }

    // The one accepted order: sequence control, Init*, Start, Measure+, Stop.
    void CheckOrder(const TestSpec& test) const {
        const std::string where = "test \"" + test.name + "\": ";
        if (test.steps.empty())
            Fail(test.line, where + "no steps");
        // The state says what has been seen so far. SequenceControl, Init, Start, Measure,
        // Measure, Stop runs through AfterSeqCtl, AfterSeqCtl, AfterStart, AfterMeasure,
        // AfterMeasure and AfterStop.
        enum { ExpectSeqCtl, AfterSeqCtl, AfterStart, AfterMeasure, AfterStop } state = ExpectSeqCtl;
        for (size_t i = 0; i < test.steps.size(); ++i) {
            const StepSpec& step = test.steps[i];
            // Steps are numbered from 1 in messages, so index 0 reads as "step 1".
            const std::string at = where + "step " + std::to_string(i + 1) + " (" +
                                   std::string(ShortAlgorithmName(step.kind)) + "): ";
            switch (step.kind) {
                case StepKind::SequenceControl:
                    if (state != ExpectSeqCtl)
                        Fail(step.line, at + "a test has one sequence control, as its first step");
                    state = AfterSeqCtl;
                    break;
                case StepKind::Init:
                    if (state == ExpectSeqCtl)
                        Fail(step.line, at + "the first step must be the sequence control");
                    if (state != AfterSeqCtl)
                        Fail(step.line, at + "INIT steps come before START");
                    // The state stays as it is, which is what allows any number of INIT steps,
                    // including none.
                    break;
                case StepKind::Start:
                    if (state == ExpectSeqCtl)
                        Fail(step.line, at + "the first step must be the sequence control");
                    if (state != AfterSeqCtl)
                        Fail(step.line, at + "a test has one START, before its MEASURE steps");
                    state = AfterStart;
                    break;
                case StepKind::Measure:
                    if (state == ExpectSeqCtl)
                        Fail(step.line, at + "the first step must be the sequence control");
                    if (state == AfterSeqCtl)
                        Fail(step.line, at + "MEASURE steps follow START");
                    if (state == AfterStop)
                        Fail(step.line, at + "STOP must be the last step");
                    // Reached from AfterStart and from AfterMeasure alike, so MEASURE can repeat.
                    state = AfterMeasure;
                    break;
                case StepKind::Stop:
                    if (state == ExpectSeqCtl)
                        Fail(step.line, at + "the first step must be the sequence control");
                    if (state == AfterStop)
                        Fail(step.line, at + "a test has one STOP");
                    if (state != AfterMeasure)
                        Fail(step.line, at + "STOP follows at least one MEASURE");
                    state = AfterStop;
                    break;
            }
        }
        // Catches a test that breaks off too early. ExpectSeqCtl cannot be left over, because
        // there is at least one step and the first either moves on or fails; the default therefore
        // stands for AfterStop, the complete test.
        switch (state) {
            case AfterSeqCtl:
                Fail(test.line, where + "no START step");
            case AfterStart:
                Fail(test.line, where + "no MEASURE step");
            case AfterMeasure:
                Fail(test.line, where + "no STOP step");
            default:
                break;
        }
    }

  private:
    Station& m_Station;
};

}  // namespace

// Gives "file:12: text", or "file: text" when the line is 0 because the fault belongs to no
// particular line.
std::string Station::At(int line, std::string_view text) const {
    std::string out = file;
    if (line > 0)
        out += ":" + std::to_string(line);
    out += ": ";
    out += text;
    return out;
}

std::string AlgorithmName(StepKind kind) {
    return std::string(kAlgorithmPrefix) + std::string(ShortAlgorithmName(kind));
}

// The views point at string literals, so they stay valid after the call. The empty result is for a
// value outside the enum.
std::string_view ShortAlgorithmName(StepKind kind) {
    switch (kind) {
        case StepKind::SequenceControl:
            return "COMMON_SEQUENCE_CONTROL";
        case StepKind::Init:
            return "INIT";
        case StepKind::Start:
            return "START";
        case StepKind::Measure:
            return "MEASURE";
        case StepKind::Stop:
            return "STOP";
    }
    return "";
}

// Accepts the full name and the name without the prefix, and compares exactly, including case.
// Trying each kind against ShortAlgorithmName() keeps the spelling in one place, but a new kind
// must be added to this list as well.
std::optional<StepKind> AlgorithmKind(std::string_view name) {
    const std::string_view prefix(kAlgorithmPrefix);
    std::string_view rest = name;
    const bool full = rest.substr(0, prefix.size()) == prefix;
    if (full)
        rest.remove_prefix(prefix.size());
    for (StepKind kind :
         {StepKind::SequenceControl, StepKind::Init, StepKind::Start, StepKind::Measure, StepKind::Stop}) {
        if (rest == ShortAlgorithmName(kind))
            return kind;
    }
    // An extra short form, taken only when the prefix was absent; prefix plus "SEQUENCE_CONTROL"
    // is not a known name.
    if (!full && rest == "SEQUENCE_CONTROL")
        return StepKind::SequenceControl;
    return std::nullopt;
}

bool IsSafeUutId(std::string_view id) {
    // A leading dot would make the run's files hidden ("." and ".." among them).
    if (id.empty() || id.size() > kMaxUutIdLength || id.front() == '.')
        return false;
    // Explicit ASCII ranges do not depend on the locale. Path separators, blanks and bytes above
    // 0x7F are all outside the set.
    for (char c : id) {
        const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                        c == '.' || c == '_' || c == '-';
        if (!ok)
            return false;
    }
    return true;
}

// The form is eight digits, an underscore and six digits. The length is tested first, so the fixed
// positions below exist.
bool IsStartTimeText(std::string_view text) {
    if (text.size() != 15 || text[8] != '_')
        return false;
    for (size_t i = 0; i < text.size(); ++i) {
        if (i != 8 && (text[i] < '0' || text[i] > '9'))
            return false;
    }
    // Reads count digits from position at; "12" runs 1, then 1 * 10 + 2 = 12. The loop above has
    // already made sure that these are digits.
    auto number = [&](size_t at, size_t count) {
        int value = 0;
        for (size_t i = at; i < at + count; ++i)
            value = value * 10 + (text[i] - '0');
        return value;
    };
    // Positions 0 to 3 are not limited further. Month and day start at 1, the three time fields at
    // 0, and the day is held to 31 whatever the month.
    const int month = number(4, 2);
    const int day = number(6, 2);
    return month >= 1 && month <= 12 && day >= 1 && day <= 31 && number(9, 2) <= 23 && number(11, 2) <= 59 &&
           number(13, 2) <= 59;
}

Station ParseStationText(std::string_view text, const std::string& fileName, const std::string& folder) {
    Station station;
    // Set before the first check, since At() puts the file name into each message and PathLoss()
    // resolves against the folder.
    station.file = fileName;
    station.folder = folder;
    if (text.size() > kMaxFileSize)
        throw InputError(station.At(0, "the file is too large for a station file"));
    if (text.empty())
        throw InputError(station.At(0, "the file is empty"));
    // Before the parser: it would take minutes over an element with very many attributes.
    if (const auto crowded = FindCrowdedElement(text)) {
        throw InputError(station.At(crowded->line, "<" + crowded->name + "> has more than " +
                                                       std::to_string(kMaxAttributesPerElement) +
                                                       " attributes (no element of a station file has "
                                                       "more than six)"));
    }

    xmlInitParser();
    // The size limit above makes the cast to int lossless. The context is freed on every way out,
    // including the throws below.
    std::unique_ptr<xmlParserCtxt, CtxtFree> ctxt(
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
    if (!ctxt)
        throw InputError(station.At(0, "cannot set up the XML parser"));
    // No network, no DTD loading, no entity substitution, no external subsets.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_BIG_LINES);
    ParseState state;
    // A raw pointer to a local: state lives until the function ends, and the parse runs within it.
    ctxt->_private = &state;
    ctxt->sax->serror = &OnXmlError;
    ctxt->sax->internalSubset = &OnDoctype;
    ctxt->sax->externalSubset = nullptr;
    ctxt->sax->resolveEntity = nullptr;
    ctxt->sax->startDocument = &OnStartDocument;
    {
        // The block limits the handlers to the parse itself, so the caller's are back before
        // anything below can throw.
        XmlErrorScope quiet(&state);
        xmlParseDocument(ctxt.get());
    }
    // Taken over at once, because freeing the context would not free the document. From here each
    // throw releases both.
    std::unique_ptr<xmlDoc, DocFree> doc(ctxt->myDoc);
    ctxt->myDoc = nullptr;

    // Comes before the other checks, since a stopped parse can look like malformed XML and the
    // user should read the real reason.
    if (state.doctype)
        throw InputError(station.At(state.doctypeLine, "a DOCTYPE is not accepted in a station file"));
    // firstError is tested besides wellFormed because some errors, such as an undeclared namespace
    // prefix, leave the document marked as well-formed.
    const bool failed = !ctxt->wellFormed || !state.firstError.empty() || !doc;
    // A byte the decoder refuses ends the text the parser sees there: a
    // parser error at or after its line is only the consequence.
    const std::string encoding = state.encoding.empty() ? "UTF-8" : state.encoding;
    if (const auto bad = FindUndecodableText(text, encoding);
        bad && (!failed || state.firstError.empty() || state.firstLine >= bad->line)) {
        throw InputError(
            station.At(bad->line, "malformed XML: " + bad->bytes + " cannot be decoded as " + encoding));
    }
    if (failed) {
        // The parser's own error is preferred because it has a line. In the other two cases
        // firstLine is still 0 and the message names just the file.
        std::string reason = !state.firstError.empty()   ? state.firstError
                             : !state.otherError.empty() ? state.otherError
                                                         : std::string("cannot parse");
        throw InputError(station.At(state.firstLine, "malformed XML: " + reason));
    }
    Reader reader(station);
    reader.Root(xmlDocGetRootElement(doc.get()));
    return station;
}

Station ParseStationFile(const std::string& path) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // Tested separately because on Linux opening a folder for reading can succeed and fail only at
    // the first read, with a less helpful message.
    if (fs::is_directory(path, ec))
        throw InputError(path + ": is a folder, not a station file");
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw InputError(path + ": cannot open: " + std::strerror(errno));
    std::string text;
    char buffer[65536];
    // The last read usually comes up short and sets the fail state, so gcount() must keep the loop
    // alive for it. A file of 100000 bytes gives 65536, then 34464, then 0, which ends the loop.
    while (in.read(buffer, sizeof buffer) || in.gcount() > 0) {
        text.append(buffer, static_cast<size_t>(in.gcount()));
        // Checked after each block, so memory stays within the limit plus one buffer whatever the
        // length of the input.
        if (text.size() > kMaxFileSize)
            throw InputError(path + ": the file is too large for a station file");
    }
    // Tells a failed read from a normal end of file, which would otherwise pass as a shorter text.
    if (in.bad())
        throw InputError(path + ": read error");
    // Made absolute so that a calibration path does not depend on the working directory later on,
    // while messages keep the path as the caller gave it.
    fs::path folder = fs::absolute(fs::path(path), ec).parent_path();
    return ParseStationText(text, path, folder.lexically_normal().string());
}

}  // namespace kora::runner
