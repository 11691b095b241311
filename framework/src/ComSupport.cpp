/*
 * Starts COM once, tells from the registry whether a wanted MSXML server is registered, and
 * creates XML documents of the chosen version. A version selector runs through it: 0 stands for
 * MSXML 4 and 1 for MSXML 6. The installation check goes from class id to server path to the
 * number in the file name, while a document holder starts COM itself before it creates or adopts a
 * document.
 */
#include "ComSupport.h"

#include <cstdlib>
#include <string>

#include <locale.h>

#include "FrameworkConfig_IDs.h"
#include "kora/com_runtime.h"
#include "kora/win32_registry.h"

namespace {

struct MsxmlVersion {
    const char* classId;
    double minimum;
};

// Built once per library.
const MsxmlVersion kVersions[] = {
    {"{88d969c0-f192-11d4-a65f-0040963251e5}", 4.0},
    {"{88d96a05-f192-11d4-a65f-0040963251e5}", 6.0},
};

constexpr std::size_t kServerValueBytes = 260;

// The default value of the class's InProcServer32 key; false when it cannot be read.
bool ReadServerPath(const char* classId, std::string* path) {
    const std::string subKey = std::string("CLSID\\") + classId + "\\InProcServer32";
    kora::win32::HKEY key = nullptr;
    if (kora::win32::RegOpenKeyExA(kora::win32::HKEY_CLASSES_ROOT, subKey.c_str(), 0, kora::win32::KEY_READ,
                                   &key) != static_cast<kora::win32::LONG>(kora::win32::ERROR_SUCCESS))
        return false;
    char data[kServerValueBytes] = {};
    kora::win32::DWORD size = sizeof data;
    kora::win32::DWORD type = 0;
    const kora::win32::LONG result =
        kora::win32::RegQueryValueExA(key, "", nullptr, &type, reinterpret_cast<kora::win32::BYTE*>(data), &size);
    // Closed before the result is looked at, so a failed query releases the key as well.
    kora::win32::RegCloseKey(key);
    if (result != static_cast<kora::win32::LONG>(kora::win32::ERROR_SUCCESS))
        return false;
    // Registry text may be stored without its terminator. The zeroed buffer ends a shorter value,
    // and this byte ends one that fills all 260 bytes.
    data[kServerValueBytes - 1] = '\0';
    *path = data;
    return true;
}

// The number of a server file named "msxml<number>..." (read like the C format
// "msxml%lf"); false when the name does not start so.
bool ServerVersion(const std::string& path, double* version) {
    const std::string::size_type slash = path.find_last_of('\\');
    const std::string file = slash == std::string::npos ? path : path.substr(slash + 1);
    static constexpr char kStem[] = "msxml";
    if (file.compare(0, sizeof kStem - 1, kStem) != 0)
        return false;
    static const locale_t cLocale = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    // For "C:\Windows\System32\msxml6.dll" this points at "6.dll", which reads as 6.0. With
    // "msxml.dll" no digits follow, so end stays at number and the result is false.
    const char* number = file.c_str() + (sizeof kStem - 1);
    char* end = nullptr;
    *version = ::strtod_l(number, &end, cLocale);
    return end != number;
}

}  // namespace

void InitializeCom() {
    static const bool initialized = [] {
        static_cast<void>(kora::com::CoInitialize(nullptr));
        return true;
    }();
    static_cast<void>(initialized);
}

bool IsMsxmlInstalled(std::int32_t versionSelector) {
    // The selector indexes kVersions, so a value other than 0 or 1 must stop here.
    if (versionSelector != 0 && versionSelector != 1)
        return false;
    const MsxmlVersion& wanted = kVersions[versionSelector];
    try {
        std::string path;
        double version = 0;
        return ReadServerPath(wanted.classId, &path) && ServerVersion(path, &version) && version >= wanted.minimum;
    } catch (...) {
        return false;
    }
}

DomDocumentHolder::DomDocumentHolder(std::int32_t versionSelector) : m_versionSelector(versionSelector) {
    Load(nullptr);
}

void DomDocumentHolder::Load(MSXML2::IXMLDOMDocument2* document) {
    InitializeCom();
    // The earlier document is let go first, whether the next one is adopted or created.
    m_document = nullptr;
    if (document != nullptr) {
        m_document = document;
        return;
    }
    if (m_versionSelector != 0) {
        static_cast<void>(m_document.CreateInstance(FrameworkConfigIDs::DOMDocument60ProgID, nullptr,
                                                    kora::com::CLSCTX_ALL));
        // MSXML 6 refuses a document type declaration by default. This lets such documents load,
        // and a failure to set it throws.
        kora::com::ThrowIfFailed(m_document->setProperty("ProhibitDTD", kora::com::_variant_t(false)));
        return;
    }
    static_cast<void>(
        m_document.CreateInstance(FrameworkConfigIDs::DOMDocument40ProgID, nullptr, kora::com::CLSCTX_ALL));
}

MSXML2::IXMLDOMDocument2Ptr NewConfigurationDocument(std::int32_t versionSelector) {
    DomDocumentHolder holder(versionSelector);
    MSXML2::IXMLDOMDocument2Ptr document = holder.Document();
    document->put_validateOnParse(kora::com::VARIANT_FALSE);
    return document;
}

bool ReadAttributeText(MSXML2::IXMLDOMElement* element, const char* name, std::string* text) {
    const kora::com::_variant_t value = element->getAttribute(name);
    // A missing attribute comes back as a null variant, and the caller's text then stays as it
    // was.
    if (value.is_null())
        return false;
    *text = value.bstr().ansi();
    return true;
}

bool DescribeParseError(MSXML2::IXMLDOMDocument* document, std::string* text) {
    try {
        MSXML2::IXMLDOMParseErrorPtr error = document->parseError();
        *text = error->reason().ansi() + " " + std::to_string(error->line()) + " Text: " + error->srcText().ansi();
        return true;
    } catch (const kora::com::_com_error&) {
        return false;
    }
}
