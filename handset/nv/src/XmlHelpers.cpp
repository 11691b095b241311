/*
 * Wraps MSXML for the backup code: it loads documents, turns elements into plain records and
 * records back into elements, and writes a document as an indented file. Reading goes one level at
 * a time, each record holding its node so that the next level can be fetched from it. Saving runs
 * the other way: a record tree becomes a DOM document, a SAX reader replays that document into an
 * XML writer, and the resulting text is converted to bytes and put in place of the old file.
 * Selections turn errors into empty results, while building elements lets them through.
 */
#include "XmlHelpers.h"


#include "kora/codepage.h"
#include "kora/com_runtime.h"
#include "kora/msxml_sax.h"
#include "kora/safe_file.h"
#include "kora/winpath.h"

namespace {

using kora::com::_bstr_t;
using kora::com::_com_error;
using kora::com::_variant_t;
using kora::com::FAILED;
using kora::com::ThrowIfFailed;
using kora::com::VARIANT_FALSE;
using kora::com::VARIANT_TRUE;

// Comments, CDATA sections and DTD declarations reach a SAX handler only through these two reader
// properties; the ordinary put calls do not cover them.
constexpr char16_t kLexicalHandler[] = u"http://xml.org/sax/properties/lexical-handler";
constexpr char16_t kDeclarationHandler[] = u"http://xml.org/sax/properties/declaration-handler";

// A new DOM document by class identifier, run; empty when any step fails.
MSXML2::IXMLDOMDocumentPtr CreateDocumentByClass() {
    MSXML2::IXMLDOMDocumentPtr document;
    if (FAILED(document.CreateInstance(MSXML2::CLSID_DOMDocument60, nullptr, kXmlClassContext)) || !document)
        return nullptr;
    if (FAILED(kora::com::OleRun(document)))
        return nullptr;
    return document;
}

// The empty variant names no node to insert before, so the declaration goes to the end. It
// therefore has to be inserted while the document is still empty.
void InsertDeclaration(const MSXML2::IXMLDOMDocumentPtr& document) {
    MSXML2::IXMLDOMProcessingInstructionPtr declaration =
        document->createProcessingInstruction(_bstr_t("xml"), _bstr_t(kXmlDeclarationData));
    document->insertBefore(declaration, _variant_t());
}

// The native path of a file path, by the rule of the MSXML layer's load and
// save, so that a path written here is the path read there.
std::string NativeFilePath(const std::string& path) {
    // Only an ASCII letter followed by a colon counts as a drive, so "C:data" does and "1:data"
    // does not.
    const bool drive = path.size() >= 2 && path[1] == ':' &&
                       ((path[0] >= 'A' && path[0] <= 'Z') || (path[0] >= 'a' && path[0] <= 'z'));
    const bool rooted = !path.empty() && (path[0] == '\\' || path[0] == '/');
    // "/tmp/a.xml" is returned unchanged, while "/tmp\a.xml" contains a backslash and is converted
    // as a Windows path.
    if (!drive && rooted && path[0] == '/' && path.find('\\') == std::string::npos)
        return path;
    // A relative path such as "out.xml" is first put behind the Windows form of ".", then
    // converted as a whole.
    if (!drive && !rooted)
        return kora::win32::WindowsToNativePath(kora::win32::NativeToWindowsPath(".") + "\\" + path);
    return kora::win32::WindowsToNativePath(path);
}

// Replaces the file with `bytes`: written to a temporary file beside it,
// then renamed over it. False when any step fails (the file is unchanged); a
// link, a second name or a non-regular file at the path is refused, never
// replaced or written through (the reason is the thread's
// kora::files::LastOpenError).
bool ReplaceFile(const std::string& path, const std::string& bytes) {
    if (path.empty())
        return false;
    kora::files::ReplacementFile file;
    // The chain stops at the first failure, so Commit is reached only after a complete write.
    return file.Begin(path) && file.Write(bytes) && file.Commit();
}

}  // namespace

std::string XmlNarrow(std::u16string_view text) {
    // One character per UTF-16 unit, so a surrogate pair comes out as two unrelated bytes and the
    // length stays that of the input.
    std::string narrow(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i)
        narrow[i] = static_cast<char>(static_cast<unsigned char>(text[i] & 0xFF));
    return narrow;
}

MSXML2::IXMLDOMDocumentPtr LoadXmlDocument(const std::string& filePath, std::uint8_t startAfresh) {
    MSXML2::IXMLDOMDocumentPtr document = CreateDocumentByClass();
    if (!document)
        return nullptr;
    // The load is tried even when a fresh document is asked for; its result is then thrown away.
    const bool loaded = document->load(_variant_t(_bstr_t(filePath))) != VARIANT_FALSE;
    if (!loaded || startAfresh != 0) {
        // A second document is made instead of reusing the first, so nothing from the load can
        // remain beside the declaration.
        document = CreateDocumentByClass();
        if (!document)
            return nullptr;
        InsertDeclaration(document);
    }
    return document;
}

// An XPath without matches gives a list of length 0, not an empty reference, so callers can tell
// it from a failure.
MSXML2::IXMLDOMNodeListPtr SelectXmlNodes(const MSXML2::IXMLDOMNodePtr& node, const std::string& xpath) {
    try {
        return node->selectNodes(_bstr_t(xpath));
    } catch (...) {
        // An empty `node` also ends here, since using it raises E_POINTER; that is why there is no
        // test beforehand.
        return nullptr;
    }
}

MSXML2::IXMLDOMNodePtr SelectXmlNode(const MSXML2::IXMLDOMNodePtr& node, const std::string& xpath) {
    try {
        return node->selectSingleNode(_bstr_t(xpath));
    } catch (...) {
        return nullptr;
    }
}

// On false, `name` keeps what it held before.
bool GetXmlNodeName(const MSXML2::IXMLDOMNodePtr& node, std::string& name) {
    if (!node)
        return false;
    name = XmlNarrow(node->nodeName().wstr());
    return true;
}

bool GetXmlNodeText(const MSXML2::IXMLDOMNodePtr& node, std::string& text) {
    if (!node)
        return false;
    text = XmlNarrow(node->text().wstr());
    return true;
}

// An absent attribute and one with empty text give the same result; HasXmlAttributeValue with an
// empty value tells them apart.
std::string FindXmlAttribute(const XmlAttributeList& attributes, const std::string& name) {
    for (const auto& [key, value] : attributes) {
        if (key == name)
            return value;
    }
    return {};
}

bool HasXmlAttributeValue(const XmlAttributeList& attributes, const std::string& name,
                          const std::string& value) {
    for (const auto& [key, found] : attributes) {
        // The first pair with the name settles the answer, even if a later one of that name has
        // the wanted value.
        if (key == name)
            return found == value;
    }
    return false;
}

// Calls itself for each child, so the whole tree below the record is built before the element is
// returned. The caller still has to attach that element to the document.
MSXML2::IXMLDOMElementPtr BuildXmlElement(const MSXML2::IXMLDOMDocumentPtr& document, XmlElementRecord& record) {
    if (record.m_TagName.empty())
        record.m_TagName = kXmlEmptyTagName;
    MSXML2::IXMLDOMElementPtr element = document->createElement(_bstr_t(record.m_TagName));
    for (const auto& [name, value] : record.m_Attributes) {
        MSXML2::IXMLDOMAttributePtr attribute = document->createAttribute(_bstr_t(name));
        attribute->put_value(_variant_t(_bstr_t(value)));
        // When a name occurs twice in the record, the later attribute replaces the earlier one in
        // the element.
        element->setAttributeNode(attribute);
    }
    for (XmlElementRecord& child : record.m_Children)
        element->appendChild(BuildXmlElement(document, child));
    return element;
}

// The declaration must go in before the root element, as InsertDeclaration adds it at the end of
// what is there.
bool SaveXmlDocument(const std::string& filePath, XmlElementRecord& record) {
    MSXML2::IXMLDOMDocumentPtr document;
    ThrowIfFailed(document.CreateInstance(MSXML2::DOMDocument60::kProgID, nullptr, kXmlClassContext));
    InsertDeclaration(document);
    document->appendChild(BuildXmlElement(document, record));
    // The writer needs the newer document interface, and WriteIndentedXml answers an empty
    // reference with false.
    const MSXML2::IXMLDOMDocument2Ptr second(document);
    return WriteIndentedXml(second, filePath);
}

bool WriteIndentedXml(const MSXML2::IXMLDOMDocument2Ptr& document, const std::string& filePath) {
    std::u16string output;
    try {
        if (!document)
            return false;
        MSXML2::IMXWriterPtr writer;
        if (FAILED(writer.CreateInstance(MSXML2::CLSID_MXXMLWriter60, nullptr, kXmlClassContext)) || !writer)
            return false;
        // These are further interfaces of the one writer object, so what the reader reports
        // through them ends up in the same output.
        const MSXML2::ISAXContentHandlerPtr content(writer);
        const MSXML2::ISAXDTDHandlerPtr dtd(writer);
        const MSXML2::ISAXErrorHandlerPtr errors(writer);
        if (!content || !dtd || !errors)
            return false;
        // The settings have to be made before the parse, because the output is produced while it
        // runs.
        writer->put_omitXMLDeclaration(VARIANT_FALSE);
        writer->put_standalone(VARIANT_TRUE);
        writer->put_indent(VARIANT_TRUE);
        writer->put_encoding(_bstr_t("Windows-1252"));

        MSXML2::ISAXXMLReaderPtr reader;
        if (FAILED(reader.CreateInstance(MSXML2::CLSID_SAXXMLReader60, nullptr, kXmlClassContext)) || !reader)
            return false;
        reader->putContentHandler(content);
        reader->putDTDHandler(dtd);
        reader->putErrorHandler(errors);
        reader->putProperty(_bstr_t(kLexicalHandler), _variant_t(writer));
        reader->putProperty(_bstr_t(kDeclarationHandler), _variant_t(writer));
        // Parsing the DOM document makes the reader report its nodes as events; no file is read
        // here.
        if (FAILED(reader->parse(_variant_t(document))))
            return false;
        // The text arrives as UTF-16, so the encoding set above only names itself in the
        // declaration; the bytes are made by the conversion below.
        output = std::u16string(writer->output().bstr().wstr());
    } catch (const _com_error&) {
        return false;
    } catch (const std::exception&) {
        return false;
    }
    // The file declares Windows-1252, the system code page.
    const std::string text = kora::com::WideToAnsi(output);
    std::string bytes;
    // The extra sixteenth leaves room for the added CRs and is no limit.
    bytes.reserve(text.size() + text.size() / 16);
    for (const char c : text) {
        // Dropping each CR first keeps a line end that already is CRLF from becoming CR CR LF.
        if (c == '\r')
            continue;
        if (c == '\n')
            bytes += "\r\n";
        else
            bytes.push_back(c);
    }
    return ReplaceFile(NativeFilePath(filePath), bytes);
}

// Fetches direct children only and leaves m_Children empty; the held node lets a caller go deeper
// with another call.
void CollectChildElements(const MSXML2::IXMLDOMNodePtr& node, std::vector<XmlElementRecord>& children) {
    children.clear();
    const MSXML2::IXMLDOMNodeListPtr list = SelectXmlNodes(node, "*");
    if (!list)
        return;
    const std::int32_t count = list->length();
    for (std::int32_t i = 0; i < count; ++i) {
        XmlElementRecord record;
        record.m_Node = list->item(i);
        // An item that comes back empty is left out, so the result can be shorter than the list.
        if (!GetXmlNodeName(record.m_Node, record.m_TagName))
            continue;
        const MSXML2::IXMLDOMNamedNodeMapPtr attributes = record.m_Node->attributes();
        // A node without an attribute map counts as having no attributes.
        const std::int32_t attributeCount = attributes ? attributes->length() : 0;
        for (std::int32_t a = 0; a < attributeCount; ++a) {
            const MSXML2::IXMLDOMNodePtr attribute = attributes->item(a);
            record.m_Attributes.emplace_back(XmlNarrow(attribute->nodeName().wstr()),
                                             XmlNarrow(attribute->nodeValue().bstr().wstr()));
        }
        children.push_back(std::move(record));
    }
}
