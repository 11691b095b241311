#pragma once
// The handset library's XML helpers: documents loaded or created through the
// MSXML 6 classes, selections that never raise, names and texts narrowed to
// 8-bit text, attribute look-ups in element records, DOM elements built from
// element records and documents written as indented Windows-1252 files.
//
// Text: 8-bit text given to MSXML is widened from the system code page
// (Windows-1252); UTF-16 text from MSXML is narrowed by keeping the low byte
// of each unit (so U+20AC comes back as 0xAC, not as the code page's 0x80).
//
// Errors: a failing MSXML call raises `_com_error` with its code, except where
// a helper says otherwise (an empty document or element reference raises
// E_POINTER).
//
// Files written by WriteIndentedXml: the SAX writer's output with its XML
// declaration (version 1.0, encoding Windows-1252, standalone="yes"), CRLF
// line ends and one tab per level of element-only content, converted to
// Windows-1252; every CR of the output is dropped and every LF written as
// CRLF. The file is replaced whole (written beside it, then renamed), so a
// failed write leaves the old file as it was. Paths follow the MSXML layer's
// rule: one starting with '/' and without a backslash is native, any other is
// a Windows path.
//
// Threads: the helpers run on the caller's thread and take no lock. They do
// not initialise COM; the caller has done so.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "kora/msxml_dom.h"

// One XML element in memory. Lists are in document order; the node is held
// while the record lives (empty for records built to be written).
struct XmlElementRecord {
    std::string m_TagName;
    MSXML2::IXMLDOMNodePtr m_Node;
    std::vector<std::pair<std::string, std::string>> m_Attributes;
    std::vector<XmlElementRecord> m_Children;
};

using XmlAttributeList = std::vector<std::pair<std::string, std::string>>;

// The class context of every creation: in-process, handler, local or remote.
inline constexpr std::uint32_t kXmlClassContext = 0x17;
// The declaration's data, inserted as an "xml" processing instruction.
inline constexpr char kXmlDeclarationData[] = "version='1.0' encoding='Windows-1252'";
// The tag given to an element record without one.
inline constexpr char kXmlEmptyTagName[] = "EmptyTagName";

// UTF-16 text narrowed to 8 bits by keeping the low byte of each unit.
std::string XmlNarrow(std::u16string_view text);

// Creates a DOM document by class identifier, runs it and loads the file.
// When the file was not loaded, or `startAfresh` is set, the document is a
// new empty one holding only the XML declaration. Empty when no document can
// be created.
MSXML2::IXMLDOMDocumentPtr LoadXmlDocument(const std::string& filePath, std::uint8_t startAfresh);

// The node list (or node) an XPath selects from `node`; empty on any failure
// and, for SelectXmlNode, when nothing matches. Never raises.
MSXML2::IXMLDOMNodeListPtr SelectXmlNodes(const MSXML2::IXMLDOMNodePtr& node, const std::string& xpath);
MSXML2::IXMLDOMNodePtr SelectXmlNode(const MSXML2::IXMLDOMNodePtr& node, const std::string& xpath);

// False for an empty node; otherwise the narrowed name (or text content).
bool GetXmlNodeName(const MSXML2::IXMLDOMNodePtr& node, std::string& name);
bool GetXmlNodeText(const MSXML2::IXMLDOMNodePtr& node, std::string& text);

// The value of the first pair whose name equals `name` exactly; empty text
// when there is none.
std::string FindXmlAttribute(const XmlAttributeList& attributes, const std::string& name);
// True only when the first pair named `name` has exactly `value`.
bool HasXmlAttributeValue(const XmlAttributeList& attributes, const std::string& name,
                          const std::string& value);

// A DOM element of `document` with the record's tag, attributes (in order)
// and child elements; never any text. A record without tag name is given
// "EmptyTagName" (the record itself changes).
MSXML2::IXMLDOMElementPtr BuildXmlElement(const MSXML2::IXMLDOMDocumentPtr& document, XmlElementRecord& record);

// A new document ("Msxml2.DOMDocument.6.0") with the declaration and the
// record as its root, written with WriteIndentedXml; its result is returned.
// MSXML failures while building raise `_com_error`.
bool SaveXmlDocument(const std::string& filePath, XmlElementRecord& record);

// Writes the document as an indented Windows-1252 file (see above); false on
// any failure.
bool WriteIndentedXml(const MSXML2::IXMLDOMDocument2Ptr& document, const std::string& filePath);

// The child elements of `node` (XPath "*"), each with its tag, its node and
// its attributes in document order, narrowed; `children` is emptied first and
// stays empty when the selection fails.
void CollectChildElements(const MSXML2::IXMLDOMNodePtr& node, std::vector<XmlElementRecord>& children);
