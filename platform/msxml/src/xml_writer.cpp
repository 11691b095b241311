/*
 * Writes XML text piece by piece and converts it to the supported encodings. XmlWriter appends to
 * a UTF-8 buffer, which goes to a sink in large portions or is fetched with Take; a stack of
 * frames remembers the open elements. The target encoding only decides which characters need a
 * reference or cause a failure, while the bytes of that encoding are made separately by
 * AppendEncoded. WriteNode drives the writer from a libxml2 tree through a visitor. Start tags are
 * left open until the next call shows whether attributes, content or the end follows.
 */
#include "xml_writer.h"

#include <array>
#include <cstdio>

#include "dom_internal.h"
#include "kora/codepage.h"
#include "tree_walk.h"

namespace kora::msxml::detail {
namespace {

// One mebibyte: with a sink, the buffer is handed on once it has grown to this size.
constexpr size_t kFlushThreshold = 1 << 20;
constexpr std::string_view kNewline = "\r\n";

// Reads one character of (valid) UTF-8; U+FFFD for a stray byte.
char32_t NextCodePoint(std::string_view text, size_t& pos, size_t& length) {
    const auto b0 = static_cast<unsigned char>(text[pos]);
    // The number of leading one bits in the first byte gives the length of the sequence; 0 marks a
    // byte that cannot start one.
    size_t n = b0 < 0x80 ? 1 : (b0 >> 5) == 0x6 ? 2 : (b0 >> 4) == 0xE ? 3 : (b0 >> 3) == 0x1E ? 4 : 0;
    // A sequence cut off by the end of the text is treated like a stray byte. Exactly one byte is
    // consumed, so callers' loops always move on.
    if (n == 0 || pos + n > text.size()) {
        length = 1;
        ++pos;
        return 0xFFFD;
    }
    // The payload bits of the first byte, then six from each further byte. For E2 82 AC: 0x2, then
    // 0x82, then 0x20AC, the euro sign.
    char32_t cp = n == 1 ? b0 : n == 2 ? (b0 & 0x1F) : n == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (size_t i = 1; i < n; ++i)
        cp = (cp << 6) | (static_cast<unsigned char>(text[pos + i]) & 0x3F);
    length = n;
    pos += n;
    return cp;
}

// Folds ASCII letters only, so the result does not depend on the process locale.
bool EqualNoCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i];
        char y = b[i];
        if (x >= 'A' && x <= 'Z')
            x = static_cast<char>(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z')
            y = static_cast<char>(y - 'A' + 'a');
        if (x != y)
            return false;
    }
    return true;
}

// Where the run of ASCII characters that starts at `pos` ends.
size_t AsciiRunEnd(std::string_view text, size_t pos) {
    while (pos < text.size() && static_cast<unsigned char>(text[pos]) < 0x80)
        ++pos;
    return pos;
}

// The bytes that escaping may change: markup, quotes, line ends and tabs
// (1), and every byte outside ASCII (2), which only matters for an encoding
// that lacks some characters.
constexpr std::array<unsigned char, 256> kAttention = [] {
    // Built at compile time. AppendEscaped masks an entry with 1 to stop at markup only, or with 3
    // to stop at non-ASCII bytes as well.
    std::array<unsigned char, 256> table{};
    for (const char c : {'&', '<', '>', '"', '\r', '\n', '\t'})
        table[static_cast<unsigned char>(c)] = 1;
    for (size_t b = 0x80; b < table.size(); ++b)
        table[b] = 2;
    return table;
}();

// Every character can be written in the Unicode encodings: the text (UTF-8
// from the tree) goes as it is.
bool WritesEveryCharacter(Encoding encoding) {
    return encoding == Encoding::Utf8 || encoding == Encoding::Utf16;
}

void AppendCharRef(std::string& out, char32_t cp) {
    // Room enough for the largest 32-bit value: ten digits, three characters of markup and the
    // terminator make 14.
    char ref[16];
    std::snprintf(ref, sizeof ref, "&#%u;", static_cast<unsigned>(cp));
    out += ref;
}

// Names for error messages only; EncodingFromName has its own list of accepted spellings.
const char* EncodingLabel(Encoding encoding) {
    switch (encoding) {
        case Encoding::Utf8:
            return "UTF-8";
        case Encoding::Utf16:
            return "UTF-16";
        case Encoding::Windows1252:
            return "Windows-1252";
        case Encoding::Latin1:
            return "ISO-8859-1";
        case Encoding::Ascii:
            return "US-ASCII";
    }
    return "?";
}

}  // namespace

// Case does not matter, so "utf-8" is found too. For an unknown name the result is false and
// *encoding stays untouched.
bool EncodingFromName(std::string_view name, Encoding* encoding) {
    struct Alias {
        const char* name;
        Encoding encoding;
    };
    static constexpr Alias kAliases[] = {
        {"UTF-8", Encoding::Utf8},
        {"UTF8", Encoding::Utf8},
        {"UTF-16", Encoding::Utf16},
        {"UTF16", Encoding::Utf16},
        {"Windows-1252", Encoding::Windows1252},
        {"cp1252", Encoding::Windows1252},
        {"ISO-8859-1", Encoding::Latin1},
        {"Latin1", Encoding::Latin1},
        {"ISO_8859-1", Encoding::Latin1},
        {"US-ASCII", Encoding::Ascii},
        {"ASCII", Encoding::Ascii},
    };
    for (const Alias& alias : kAliases) {
        if (EqualNoCase(name, alias.name)) {
            *encoding = alias.encoding;
            return true;
        }
    }
    return false;
}

// Tells whether a character can stand as itself in a document of this encoding. The writer uses it
// to choose between the character, a reference and a failure.
bool Representable(Encoding encoding, char32_t cp) {
    switch (encoding) {
        case Encoding::Utf8:
        case Encoding::Utf16:
            return true;
        case Encoding::Windows1252:
            // The system code page passes the five bytes the code page leaves
            // undefined through as U+0081, U+008D, U+008F, U+0090 and U+009D,
            // but no XML decoder reads those bytes back: a file gets references.
            return kora::com::Windows1252FromCodePoint(cp) >= 0 && cp != 0x81 && cp != 0x8D && cp != 0x8F &&
                   cp != 0x90 && cp != 0x9D;
        case Encoding::Latin1:
            return cp <= 0xFF;
        case Encoding::Ascii:
            return cp <= 0x7F;
    }
    return false;
}

// Appends to out without clearing it. No byte order mark is written, and a character the encoding
// lacks becomes a question mark, so text that must not lose characters needs its references
// beforehand.
void AppendEncoded(Encoding encoding, std::string_view utf8, std::string& out) {
    if (encoding == Encoding::Utf8) {
        out.append(utf8);
        return;
    }
    for (size_t pos = 0; pos < utf8.size();) {
        // UTF-16 is left out because there even an ASCII character takes two bytes.
        if (encoding != Encoding::Utf16) {
            // Runs of ASCII are the same bytes in the 8-bit encodings.
            size_t run = pos;
            while (run < utf8.size() && static_cast<unsigned char>(utf8[run]) < 0x80)
                ++run;
            out.append(utf8, pos, run - pos);
            pos = run;
            if (pos >= utf8.size())
                break;
        }
        size_t length = 0;
        char32_t cp = NextCodePoint(utf8, pos, length);
        switch (encoding) {
            case Encoding::Utf16: {
                // The low byte goes first, so the result is UTF-16LE.
                auto put = [&out](char32_t unit) {
                    out.push_back(static_cast<char>(unit & 0xFF));
                    out.push_back(static_cast<char>((unit >> 8) & 0xFF));
                };
                // Characters above U+FFFF become a surrogate pair. For U+1F600 the rest is 0xF600,
                // which gives D83D and DE00, written as the bytes 3D D8 00 DE.
                if (cp >= 0x10000) {
                    cp -= 0x10000;
                    put(0xD800 + (cp >> 10));
                    put(0xDC00 + (cp & 0x3FF));
                } else {
                    put(cp);
                }
                break;
            }
            case Encoding::Windows1252: {
                // Asks the code page directly and not Representable, so the five characters that
                // Representable refuses are not turned into question marks by that rule.
                const int b = kora::com::Windows1252FromCodePoint(cp);
                out.push_back(static_cast<char>(b < 0 ? '?' : b));
                break;
            }
            default:
                // Latin-1 and ASCII remain here; in both the byte value equals the code point.
                out.push_back(static_cast<char>(Representable(encoding, cp) ? cp : '?'));
                break;
        }
    }
}

XmlWriter::XmlWriter(Options options, Sink sink) : options_(options), sink_(std::move(sink)) {}

// Called where a piece of output is finished, so the buffer can grow past the threshold by the
// size of that piece.
void XmlWriter::MaybeFlush() {
    if (sink_ && out_.size() >= kFlushThreshold)
        Flush();
}

void XmlWriter::Flush() {
    // Without a sink the text stays in the buffer for Take.
    if (sink_ && !out_.empty()) {
        sink_(out_);
        out_.clear();
    }
}

std::string XmlWriter::Take() {
    std::string text;
    // The swap empties the buffer but leaves the open elements and flags alone, so writing can go
    // on after it.
    text.swap(out_);
    return text;
}

void XmlWriter::CloseStartTag() {
    // A start tag stays open for attributes and for the short form "/>". Whatever writes content
    // must call this first.
    if (startOpen_) {
        out_.push_back('>');
        startOpen_ = false;
    }
}

void XmlWriter::Indent(size_t depth) {
    // A line end and the tabs of the usual depths in one piece.
    static constexpr std::string_view kIndents =
        "\r\n\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t\t";
    // Depths that the constant covers take a single append; deeper levels build the line from its
    // parts.
    if (depth <= kIndents.size() - kNewline.size()) {
        out_.append(kIndents.substr(0, kNewline.size() + depth));
        return;
    }
    out_ += kNewline;
    out_.append(depth, '\t');
}

// Before an element, a comment, a PI or raw text.
void XmlWriter::BeforeMarkup() {
    CloseStartTag();
    // Top-level items are put on lines of their own even without indentation, with no line end
    // before the first.
    if (depth_ == 0) {
        if (topLevelWritten_)
            out_ += kNewline;
        topLevelWritten_ = true;
        return;
    }
    Frame& parent = stack_[depth_ - 1];
    parent.hasChildren = true;
    // Once the parent holds text, white space added here would change its content, so indentation
    // stops for the rest of that element. With indentation on, <a> holding an empty <b> comes out
    // as <a>, a line end, a tab, <b/>, a line end and </a>.
    if (options_.indent && !parent.hasText)
        Indent(depth_);
}

// Moves pos past the character in both cases, so that on false the caller can write a reference
// for *codePoint and simply continue.
bool XmlWriter::AppendIfRepresentable(std::string_view text, size_t& pos, char32_t* codePoint) {
    size_t length = 0;
    const size_t start = pos;
    *codePoint = NextCodePoint(text, pos, length);
    if (!Representable(options_.escapeFor, *codePoint))
        return false;
    // Copies the source bytes as they are; the code point served only for the test.
    out_.append(text.substr(start, length));
    return true;
}

// For names, comments, processing instructions and the DTD, where XML does not recognise character
// references in general. A character the encoding lacks is therefore a failure, with "what" naming
// the place in the message.
void XmlWriter::AppendChecked(std::string_view text, const char* what) {
    if (WritesEveryCharacter(options_.escapeFor)) {
        out_.append(text);
        return;
    }
    for (size_t pos = 0; pos < text.size();) {
        // Every encoding has the ASCII characters: a run of them goes at once.
        const size_t run = AsciiRunEnd(text, pos);
        out_.append(text, pos, run - pos);
        pos = run;
        if (pos >= text.size())
            break;
        char32_t cp = 0;
        if (!AppendIfRepresentable(text, pos, &cp)) {
            char message[160];
            std::snprintf(message, sizeof message, "The character U+%04X of %s cannot be written in %s.",
                          static_cast<unsigned>(cp), what, EncodingLabel(options_.escapeFor));
            Fail(kora::com::E_FAIL, message);
        }
    }
}

void XmlWriter::AppendEscaped(std::string_view text, bool attribute) {
    // Unicode encodings pass non-ASCII bytes in bulk. Otherwise these bytes stop the run too, and
    // each such character is checked on its own.
    const unsigned char attention = WritesEveryCharacter(options_.escapeFor) ? 1 : 3;
    for (size_t pos = 0; pos < text.size();) {
        // A run of characters that need no escaping goes at once.
        size_t run = pos;
        while (run < text.size() && (kAttention[static_cast<unsigned char>(text[run])] & attention) == 0)
            ++run;
        out_.append(text, pos, run - pos);
        pos = run;
        if (pos >= text.size())
            break;
        const char c = text[pos];
        if (static_cast<unsigned char>(c) < 0x80) {
            ++pos;
            switch (c) {
                case '&':
                    out_ += "&amp;";
                    break;
                case '<':
                    out_ += "&lt;";
                    break;
                case '>':
                    out_ += "&gt;";
                    break;
                case '"':
                    // Attribute values are written between double quotes, so only there must a
                    // quote be escaped.
                    out_ += attribute ? "&quot;" : "\"";
                    break;
                case '\r':
                    // A parser turns a bare carriage return into a line feed on reading; as a
                    // reference it survives, in text as well as in attributes.
                    out_ += "&#13;";
                    break;
                case '\n':
                    if (attribute) {
                        // A parser turns line feeds and tabs in attribute values into spaces, so
                        // both are written as references there. In text they can stand as they
                        // are.
                        out_ += "&#10;";
                    } else if (options_.crlfInText) {
                        out_ += kNewline;
                    } else {
                        out_.push_back('\n');
                    }
                    break;
                case '\t':
                    out_ += attribute ? "&#9;" : "\t";
                    break;
                default:
                    out_.push_back(c);
                    break;
            }
            continue;
        }
        char32_t cp = 0;
        // For example, the euro sign for Latin-1 becomes &#8364;.
        if (!AppendIfRepresentable(text, pos, &cp))
            AppendCharRef(out_, cp);
    }
}

std::string EscapeAttributeValue(std::string_view value) {
    // The text stays UTF-8 here, so non-ASCII characters are kept as they are and no reference is
    // made for them. The writer that later receives the value has to check them against its own
    // encoding.
    XmlWriter writer({false, false, Encoding::Utf8});
    writer.AppendEscaped(value, true);
    return writer.Take();
}

void XmlWriter::StartElement(std::string&& name) {
    // A view of a temporary is enough, since the overload called copies the name into its frame
    // before it returns.
    StartElement(std::string_view(name));
}

// The frames of closed elements stay, so that a name is copied into the
// text a frame already holds rather than into a new string per element.
void XmlWriter::StartElement(std::string_view name) {
    Frame& frame = OpenElement(name);
    frame.owned.assign(name);
    frame.isKept = false;
}

// Stores only the view, which spares the copy. The caller must keep the characters alive and
// unchanged until the matching EndElement.
void XmlWriter::StartElementKept(std::string_view name) {
    Frame& frame = OpenElement(name);
    frame.kept = name;
    frame.isKept = true;
}

XmlWriter::Frame& XmlWriter::OpenElement(std::string_view name) {
    // Must come before depth_ grows, since it closes the parent's start tag and indents by the
    // parent's depth.
    BeforeMarkup();
    out_.push_back('<');
    AppendChecked(name, "an element name");
    // stack_ never shrinks here; depth_ says how many frames are in use. After a close, the next
    // element at that depth finds a used frame, hence the reset of its flags below. The returned
    // reference holds until the next element is opened, as growth may move the frames.
    if (depth_ == stack_.size())
        stack_.emplace_back();
    Frame& frame = stack_[depth_++];
    frame.hasChildren = false;
    frame.hasText = false;
    startOpen_ = true;
    return frame;
}

void XmlWriter::Attribute(std::string_view name, std::string_view value) {
    // Any content closes the start tag, so attributes must come directly after StartElement.
    if (!startOpen_)
        Fail(kora::com::E_UNEXPECTED, "An attribute was written outside a start tag.");
    out_.push_back(' ');
    AppendChecked(name, "an attribute name");
    out_ += "=\"";
    AppendEscaped(value, true);
    out_.push_back('"');
}

void XmlWriter::EndElement() {
    if (depth_ == 0)
        Fail(kora::com::E_UNEXPECTED, "An end tag was written without a start tag.");
    // An open CDATA section would swallow the end tag as text.
    if (inCData_)
        EndCData();
    // The frame remains valid after the decrement, because closing does not remove it from stack_.
    const Frame& frame = stack_[--depth_];
    // Still open means that nothing was written inside, so the short form is used.
    if (startOpen_) {
        out_ += "/>";
        startOpen_ = false;
    } else {
        // depth_ is already reduced, so the end tag lines up with its start tag. An element
        // holding text gets no added white space.
        if (options_.indent && frame.hasChildren && !frame.hasText)
            Indent(depth_);
        out_ += "</";
        out_ += frame.Name();
        out_.push_back('>');
    }
    MaybeFlush();
}

void XmlWriter::Text(std::string_view text) {
    if (inCData_) {
        CData(text);
        return;
    }
    // Empty text leaves the start tag open, so the element can still end as "/>".
    if (text.empty())
        return;
    CloseStartTag();
    // Set before later children are written, so that BeforeMarkup no longer indents them.
    if (depth_ != 0)
        stack_[depth_ - 1].hasText = true;
    AppendEscaped(text, false);
    MaybeFlush();
}

void XmlWriter::StartCData() {
    CloseStartTag();
    if (depth_ != 0)
        stack_[depth_ - 1].hasText = true;
    out_ += "<![CDATA[";
    inCData_ = true;
}

void XmlWriter::EndCData() {
    if (!inCData_)
        return;
    out_ += "]]>";
    inCData_ = false;
}

void XmlWriter::CData(std::string_view text) {
    // Called within a section that StartCData opened, this only adds to it; otherwise it opens and
    // closes one of its own.
    const bool wasOpen = inCData_;
    if (!wasOpen)
        StartCData();
    for (size_t pos = 0; pos < text.size();) {
        char32_t cp = 0;
        if (!AppendIfRepresentable(text, pos, &cp)) {
            // References are not recognised inside CDATA, so the section is closed around one. For
            // Latin-1, "a" and the euro sign give <![CDATA[a]]>&#8364;<![CDATA[]]>.
            out_ += "]]>";
            AppendCharRef(out_, cp);
            out_ += "<![CDATA[";
        }
    }
    if (!wasOpen)
        EndCData();
    MaybeFlush();
}

void XmlWriter::Comment(std::string_view text) {
    // Within CDATA the comment would be read as text, so the section ends first.
    if (inCData_)
        EndCData();
    BeforeMarkup();
    out_ += "<!--";
    AppendChecked(text, "a comment");
    out_ += "-->";
    MaybeFlush();
}

void XmlWriter::ProcessingInstruction(std::string_view target, std::string_view data) {
    if (inCData_)
        EndCData();
    BeforeMarkup();
    out_ += "<?";
    AppendChecked(target, "a processing instruction");
    // Without data the space is left out as well, giving <?target?>.
    if (!data.empty()) {
        out_.push_back(' ');
        AppendChecked(data, "a processing instruction");
    }
    out_ += "?>";
    MaybeFlush();
}

void XmlWriter::Raw(std::string_view text) {
    BeforeMarkup();
    std::string converted;
    converted.reserve(text.size());
    // Brings line ends to the writer's CR LF: carriage returns are dropped and each line feed
    // becomes the pair, so input with LF and input with CR LF give the same text.
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r')
            continue;
        if (text[i] == '\n') {
            converted += kNewline;
        } else {
            converted.push_back(text[i]);
        }
    }
    AppendChecked(converted, "a document type declaration");
}

void XmlWriter::EndDocument() {
    if (inCData_)
        EndCData();
    // Closes the elements still open, innermost first.
    while (depth_ != 0)
        EndElement();
    if (topLevelWritten_)
        out_ += kNewline;
    // Lets the same writer begin another document without a leading line end.
    topLevelWritten_ = false;
    Flush();
}

namespace {

// Lets libxml2 serialise the DTD, unformatted. Line ends at its end are cut off, because the
// writer puts its own before the next item.
std::string DtdText(const xmlNode* dtd) {
    xmlBufferPtr buffer = xmlBufferCreate();
    if (!buffer)
        Fail(kora::com::E_OUTOFMEMORY, "Out of memory.");
    xmlNodeDump(buffer, dtd->doc, const_cast<xmlNodePtr>(dtd), 0, 0);
    std::string text(reinterpret_cast<const char*>(xmlBufferContent(buffer)),
                     static_cast<size_t>(xmlBufferLength(buffer)));
    xmlBufferFree(buffer);
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Maps tree nodes to writer calls for WalkTree. Enter returns true for elements and documents,
// whose children are to follow, and Leave closes what Enter opened.
struct WriteVisitor {
    XmlWriter& writer;
    bool refuseTooDeep = false;
    const char* action = "";
    size_t openElements = 0;

    bool Enter(const xmlNode* node) {
        switch (node->type) {
            case XML_ELEMENT_NODE: {
                // The count rises before the comparison even if no limit is enforced, keeping it
                // in step with Leave. It starts at the node being written, not at the document
                // root, and a depth of exactly kMaxElementDepth still passes.
                if (++openElements > kMaxElementDepth && refuseTooDeep)
                    FailTooDeep(action);
                if (node->ns && node->ns->prefix) {
                    // QualifiedName builds a temporary string here, so the copying StartElement
                    // must be used and not the kept form.
                    writer.StartElement(QualifiedName(node));
                } else {
                    // The node's name lives as long as the walk.
                    writer.StartElementKept(std::string_view(node->name ? C(node->name) : ""));
                }
                // Namespace declarations are not among the attributes in libxml2, so they are
                // written from their own list, ahead of the attributes.
                for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
                    const std::string name = ns->prefix ? "xmlns:" + std::string(C(ns->prefix)) : "xmlns";
                    writer.Attribute(name, ns->href ? C(ns->href) : "");
                }
                for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
                    const auto* attrNode = reinterpret_cast<const xmlNode*>(attr);
                    writer.Attribute(QualifiedName(attrNode), NodeText(attrNode));
                }
                return true;
            }
            case XML_TEXT_NODE:
                writer.Text(node->content ? C(node->content) : "");
                return false;
            case XML_CDATA_SECTION_NODE:
                writer.CData(node->content ? C(node->content) : "");
                return false;
            case XML_COMMENT_NODE:
                writer.Comment(node->content ? C(node->content) : "");
                return false;
            case XML_PI_NODE:
                writer.ProcessingInstruction(C(node->name), node->content ? C(node->content) : "");
                return false;
            case XML_DTD_NODE:
                writer.Raw(DtdText(node));
                return false;
            case XML_DOCUMENT_NODE:
                return true;
            case XML_ENTITY_REF_NODE:
                // Writes the text the reference stands for, escaped like other text, in place of
                // the reference itself.
                writer.Text(NodeText(node));
                return false;
            default:
                return false;
        }
    }
    void Leave(const xmlNode* node) {
        if (node->type == XML_ELEMENT_NODE) {
            --openElements;
            writer.EndElement();
        }
    }
};

}  // namespace

void WriteNode(XmlWriter& writer, const xmlNode* node, bool refuseTooDeep, const char* action) {
    WriteVisitor visitor{writer, refuseTooDeep, action};
    WalkTree(node, visitor);
    // Only a complete document gets the final line end and the last flush. After any other node
    // the text below the threshold is still in the writer, and the caller must call Flush or Take.
    if (node->type == XML_DOCUMENT_NODE)
        writer.EndDocument();
}

}  // namespace kora::msxml::detail
