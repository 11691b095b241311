// The XML data loggers: saving a log as an XML file with its optional
// stylesheet instruction and gzip copy, and applying XSL stylesheets.

#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <string_view>

#include "DataLogger.h"
#include "FrameworkServices.h"
#include "TestLogs.h"
#include "UIManager.h"
#include "XMLDomHelper.h"
#include "kora/codepage.h"
#include "kora/msxml_build.h"
#include "kora/safe_file.h"
#include "kora/winpath.h"

using kora::com::_bstr_t;
using kora::com::_variant_t;

namespace {

IUIManager* g_uiManager = nullptr;

IUIManager& ReportingUIManager() {
    return g_uiManager ? *g_uiManager : FrameworkServices::UIManager();
}

void ReportGzipFailure(const std::string& name, const std::string& why) {
    ReportingUIManager().LogError("XmlDataLogger: the gzip copy \"" + name + "\" could not be written: " + why,
                                  true);
}

// The file a name gives, by the DOM's rule for the files it saves: a name
// that starts with '/' and holds no backslash is native; any other is a
// Windows path (a relative one taken against the current folder).
std::string NativePath(const std::string& name) {
    if (!name.empty() && name[0] == '/' && name.find('\\') == std::string::npos)
        return name;
    return kora::win32::WindowsToNativePath(name);
}

// Where the last path component of a name starts.
std::size_t LastComponent(const std::string& name) {
    const std::size_t separator = name.find_last_of("\\/");
    return separator == std::string::npos ? 0 : separator + 1;
}

// The Windows-1252 bytes of XML text in UTF-8 (as the DOM gives it, so
// well formed). A character that the code page lacks, or whose byte the code
// page leaves undefined (and so parsers refuse), becomes a character
// reference.
std::string Windows1252Xml(std::string_view xml) {
    std::string out;
    out.reserve(xml.size());
    for (std::size_t i = 0; i < xml.size();) {
        const auto lead = static_cast<unsigned char>(xml[i]);
        if (lead < 0x80) {
            out.push_back(static_cast<char>(lead));
            ++i;
            continue;
        }
        const std::size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC0 ? 2 : 1;
        char32_t cp = 0xFFFD;
        if (length > 1 && i + length <= xml.size()) {
            cp = lead & (0x7F >> length);
            for (std::size_t k = 1; k < length; ++k)
                cp = (cp << 6) | (static_cast<unsigned char>(xml[i + k]) & 0x3F);
        }
        i += length > 1 && i + length <= xml.size() ? length : 1;
        const int byte = kora::com::Windows1252FromCodePoint(cp);
        const bool undefined = cp == 0x81 || cp == 0x8D || cp == 0x8F || cp == 0x90 || cp == 0x9D;
        if (byte < 0 || undefined) {
            out += "&#" + std::to_string(static_cast<std::uint32_t>(cp)) + ";";
        } else {
            out.push_back(static_cast<char>(byte));
        }
    }
    return out;
}

constexpr char kCopyDeclaration[] = "<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n";

// Writes the gzip copy to a temporary file beside its destination and renames
// it over the destination once the stream is closed; a failure leaves no file
// and is reported. A link or any other non-regular file at the destination is
// refused (and reported), never replaced or written through.
void WriteGzipCopy(const std::string& name, const std::string& text) {
    const std::string path = NativePath(name);
    kora::files::ReplacementFile copy;
    std::string why;
    if (!copy.Begin(path, &why)) {
        ReportGzipFailure(name, why);
        return;
    }
    gzFile file = ::gzdopen(copy.Descriptor(), "wb");
    if (file == nullptr) {
        ReportGzipFailure(name, std::strerror(errno));
        return;
    }
    copy.ReleaseDescriptor();  // gzclose closes it
    static_cast<void>(::gzbuffer(file, static_cast<unsigned>(::compressBound(static_cast<uLong>(text.size())) + 64)));
    bool written = true;
    for (std::size_t offset = 0; offset < text.size() && written;) {
        const std::size_t chunk = std::min<std::size_t>(text.size() - offset, 1u << 30);
        written = ::gzwrite(file, text.data() + offset, static_cast<unsigned>(chunk)) == static_cast<int>(chunk);
        offset += chunk;
    }
    const int error = errno;
    const bool closed = ::gzclose(file) == Z_OK;
    if (!written || !closed) {
        ReportGzipFailure(name, std::strerror(written ? errno : error));
        return;
    }
    if (!copy.Commit(&why))
        ReportGzipFailure(name, why);
}

// Replaces a file's content whole: a temporary file beside it, renamed over it.
void ReplaceFileContent(const std::string& name, std::string_view bytes) {
    const std::string path = NativePath(name);
    kora::files::ReplacementFile file;
    std::string why;
    if (!file.Begin(path, &why) || !file.Write(bytes, &why) || !file.Commit(&why))
        kora::com::_com_issue_error(kora::com::E_FAIL,
                                    _bstr_t("The file \"" + name + "\" cannot be written: " + why));
}

// A new document with validation while parsing off.
MSXML2::IXMLDOMDocument2Ptr ParsingDocument(CXMLDomHelper& helper) {
    MSXML2::IXMLDOMDocument2Ptr document(helper.GetDocument().GetInterfacePtr());
    document->put_validateOnParse(kora::com::VARIANT_FALSE);
    return document;
}

}  // namespace

IUIManager* SetDataLoggerUIManager(IUIManager* manager) {
    IUIManager* previous = g_uiManager;
    g_uiManager = manager;
    return previous;
}

// ---- XmlDataLogger -------------------------------------------------------------

XmlDataLogger::XmlDataLogger() = default;
XmlDataLogger::~XmlDataLogger() = default;

std::string XmlDataLogger::XmlFileName(const std::string& fileName) {
    const std::size_t dot = fileName.rfind('.');
    const bool inLastComponent = dot != std::string::npos && dot >= LastComponent(fileName);
    return (inLastComponent ? fileName.substr(0, dot) : fileName) + ".xml";
}

std::string XmlDataLogger::GzipFileName(const std::string& fileName) {
    return fileName == XmlFileName(fileName) ? fileName + ".gz" : fileName;
}

void XmlDataLogger::Save(const std::string& fileName, bool closeAfterwards, bool gzipCopy) {
    if (!m_root)
        return;
    CXMLDomHelper helper;
    MSXML2::IXMLDOMDocumentPtr document = helper.GetDocument();
    MSXML2::IXMLDOMNodePtr source =
        document->createNode(_variant_t(static_cast<std::int32_t>(MSXML2::NODE_ELEMENT)), "source", "");
    document->appendChild(source);
    m_root->Write(helper, source);
    if (!m_stylesheet.empty()) {
        const std::string data = "href=\"file://" + m_stylesheet + "\" type=\"text/xsl\"";
        document->insertBefore(document->createProcessingInstruction("xml-stylesheet", _bstr_t(data)),
                               _variant_t(document->documentElement()));
    }
    document->save(_variant_t(_bstr_t(XmlFileName(fileName))));
    if (gzipCopy)
        WriteGzipCopy(GzipFileName(fileName), kCopyDeclaration + Windows1252Xml(kora::msxml::XmlUtf8(document)));
    document = nullptr;
    if (closeAfterwards)
        Close();
}

void XmlDataLogger::Transform(const std::string& source, std::string& output, const std::string& xslFileName,
                              bool) {
    CXMLDomHelper styleHelper;
    CXMLDomHelper sourceHelper;
    MSXML2::IXMLDOMDocument2Ptr style = ParsingDocument(styleHelper);
    MSXML2::IXMLDOMDocument2Ptr xml = ParsingDocument(sourceHelper);
    style->load(_variant_t(_bstr_t(xslFileName)));
    xml->load(_variant_t(_bstr_t(source)));
    const _bstr_t result = xml->transformNode(style);
    ReplaceFileContent(output, kora::com::WideToAnsi(result.wstr()));
}

void XmlDataLogger::SetStylesheet(const std::string& path) {
    m_stylesheet = path;
}

// ---- StreamDataLogger ------------------------------------------------------------

StreamDataLogger::StreamDataLogger() = default;
StreamDataLogger::~StreamDataLogger() = default;

void StreamDataLogger::Transform(const std::string& source, std::string& output, const std::string& xslFileName,
                                 bool fromFiles) {
    if (fromFiles) {
        XmlDataLogger::Transform(source, output, xslFileName, fromFiles);
        return;
    }
    CXMLDomHelper styleHelper;
    CXMLDomHelper sourceHelper;
    MSXML2::IXMLDOMDocument2Ptr style = ParsingDocument(styleHelper);
    MSXML2::IXMLDOMDocument2Ptr xml = ParsingDocument(sourceHelper);
    style->load(_variant_t(_bstr_t(xslFileName)));
    // The text GetXml gives: UTF-8.
    xml->loadXML(_bstr_t::FromUtf8(source));
    output = kora::com::WideToAnsi(xml->transformNode(style).wstr());
}

void StreamDataLogger::EndTest(bool passed, const std::string& errorCodeName, const std::string& errorCodeValue) {
    IDataLogger::EndTest(passed, errorCodeName, errorCodeValue);
    if (TestLog* test = CurrentTest()) {
        std::string text;
        SerializeToXml(*test, text);
        if (!text.empty())
            CallUIOutputCallback(DATALOG_CALLBACK_TEST_XML, text);
    }
}

void StreamDataLogger::SaveAndPublish(const std::string& fileName, bool closeAfterwards) {
    std::string text;
    GetXml(text);
    if (!text.empty())
        CallUIOutputCallback(DATALOG_CALLBACK_LOG_XML, text);
    Save(fileName, closeAfterwards, false);
}
