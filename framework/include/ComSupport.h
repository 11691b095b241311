#pragma once
// COM and XML support of the framework: one-time COM initialisation, the test
// whether MSXML is installed, and the holder of the DOM document that the
// configuration readers load their XML with.

#include <cstdint>
#include <string>

#include "kora/msxml_dom.h"

// Initialises COM (apartment model) for the calling thread at the first call in
// the library; later calls do nothing. COM is not uninitialised again.
void InitializeCom();

// Whether the MSXML version of the selector is registered: 0 asks for 4.0 or
// later, 1 for 6.0 or later, any other selector answers false. It reads the
// default value of HKEY_CLASSES_ROOT\CLSID\{<class id>}\InProcServer32 and
// reads the number after "msxml" in its file name ("...\msxml6.dll" is 6).
bool IsMsxmlInstalled(std::int32_t versionSelector);

// Holds one DOM document: for selector 0 an "Msxml2.DOMDocument.4.0", for any
// other selector an "Msxml2.DOMDocument.6.0" whose "ProhibitDTD" is false (so
// documents with a document type declaration load).
class DomDocumentHolder {
  public:
    // Stores the selector and creates the document (Load without a document).
    explicit DomDocumentHolder(std::int32_t versionSelector);
    ~DomDocumentHolder() = default;
    DomDocumentHolder(const DomDocumentHolder&) = delete;
    DomDocumentHolder& operator=(const DomDocumentHolder&) = delete;

    // Initialises COM, releases the document held, then holds the given one
    // or, when none is given, creates one by the selector. With 6.0 selected a
    // failed creation or property setting throws the COM error exception
    // (E_POINTER when no document was created); with 4.0 a failed creation
    // leaves the holder empty.
    void Load(MSXML2::IXMLDOMDocument2* document = nullptr);

    // The document held (a new reference for the caller); null when none.
    MSXML2::IXMLDOMDocument2Ptr Document() const { return m_document; }
    std::int32_t VersionSelector() const { return m_versionSelector; }

  private:
    std::int32_t m_versionSelector;
    MSXML2::IXMLDOMDocument2Ptr m_document;
};

// What the configuration readers share: a new holder's document with
// validation while parsing off, an attribute's text (false when the element
// has no such attribute), and "<reason> <line> Text: <source text>" of the last
// parse (false when the details cannot be had).
MSXML2::IXMLDOMDocument2Ptr NewConfigurationDocument(std::int32_t versionSelector);
bool ReadAttributeText(MSXML2::IXMLDOMElement* element, const char* name, std::string* text);
bool DescribeParseError(MSXML2::IXMLDOMDocument* document, std::string* text);
