#pragma once
// The XML writer behind save, `xml` and the SAX writer.
//
// Layout, in indented mode: a line break (CRLF) and one tab per level before
// each child node of an element whose content so far holds no text; the end
// tag of such an element on its own line; an element without content as
// <a/>. Once an element holds text, the rest of its content is written as it
// is, so no whitespace is ever added next to text. In both modes top-level
// nodes of a document are separated and ended by CRLF.
//
// Escaping: in text & < > and CR (as &#13;); in attribute values also " and
// tab, LF, CR (as &#9; &#10; &#13;). A character that the target encoding
// lacks is written as &#N; in text and attribute values, and splits a CDATA
// section; in a name, a comment or a processing instruction it cannot be
// written, and the writer throws _com_error(E_FAIL).

#include <libxml/tree.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace kora::msxml::detail {

enum class Encoding { Utf8, Utf16, Windows1252, Latin1, Ascii };

// "UTF-8", "UTF-16", "Windows-1252" (or "cp1252"), "ISO-8859-1" (or
// "Latin1"), "US-ASCII" (or "ASCII"), in any case.
bool EncodingFromName(std::string_view name, Encoding* encoding);
bool Representable(Encoding encoding, char32_t codePoint);
// UTF-8 text (complete characters, all representable) in the encoding's bytes.
void AppendEncoded(Encoding encoding, std::string_view utf8, std::string& out);

class XmlWriter {
  public:
    struct Options {
        bool indent = false;
        bool crlfInText = false;  // a LF in text is written as CRLF
        Encoding escapeFor = Encoding::Utf8;
    };
    // The sink, when given, receives the text (UTF-8) in chunks of whole
    // characters as it grows; otherwise Take() gives all of it.
    using Sink = std::function<void(std::string_view utf8)>;

    explicit XmlWriter(Options options, Sink sink = {});

    void StartElement(std::string_view name);
    // The same, keeping the given text as the element's name.
    void StartElement(std::string&& name);
    // The same for a name whose text stays unchanged until the element ends
    // (a node's name during a walk of its tree): it is not copied.
    void StartElementKept(std::string_view name);
    void Attribute(std::string_view name, std::string_view value);  // right after StartElement
    void EndElement();
    void Text(std::string_view text);
    void StartCData();
    void EndCData();
    void CData(std::string_view text);
    void Comment(std::string_view text);
    void ProcessingInstruction(std::string_view target, std::string_view data);
    // Text that is written as a node of its own (a DOCTYPE), line ends as CRLF.
    void Raw(std::string_view text);
    // Closes what is open and ends the last top-level line.
    void EndDocument();
    void Flush();
    std::string Take();

  private:
    struct Frame {
        std::string owned;
        std::string_view kept;  // the name, when StartElementKept gave it
        bool isKept = false;
        bool hasChildren = false;
        bool hasText = false;
        std::string_view Name() const { return isKept ? kept : std::string_view(owned); }
    };
    Frame& OpenElement(std::string_view name);
    void CloseStartTag();
    void BeforeMarkup();
    void Indent(size_t depth);
    // Reads the character at `pos` (moving past it) and appends it when the
    // target encoding has it; false, with the character, when it has not.
    bool AppendIfRepresentable(std::string_view text, size_t& pos, char32_t* codePoint);
    void AppendEscaped(std::string_view text, bool attribute);
    void AppendChecked(std::string_view text, const char* what);
    void MaybeFlush();
    friend std::string EscapeAttributeValue(std::string_view value);

    Options options_;
    Sink sink_;
    std::string out_;
    std::vector<Frame> stack_;  // the open elements are the first depth_
    size_t depth_ = 0;
    bool startOpen_ = false;
    bool inCData_ = false;
    bool topLevelWritten_ = false;
};

// An attribute value as written between double quotes.
std::string EscapeAttributeValue(std::string_view value);

// Writes a node and its subtree (a document: its children, as a document);
// not for attributes. With `refuseTooDeep` a subtree with more levels of
// elements than a load accepts fails the write (as CheckElementDepth, with
// `action`) before its first element below that depth is written.
void WriteNode(XmlWriter& writer, const xmlNode* node, bool refuseTooDeep = false, const char* action = "");

}  // namespace kora::msxml::detail
