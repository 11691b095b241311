#pragma once
// The SAX pair the handset library uses to write indented files:
// "Msxml2.MXXMLWriter.6.0" (IMXWriter with the SAX handler interfaces) and
// "Msxml2.SAXXMLReader.6.0" (ISAXXMLReader), as in
//
//     writer->put_indent(VARIANT_TRUE); ...
//     reader->putContentHandler(ISAXContentHandlerPtr(writer));
//     reader->putProperty(u"http://xml.org/sax/properties/lexical-handler", _variant_t(writer));
//     reader->parse(_variant_t(document));
//     _bstr_t text = writer->output();
//
// Kept from the real platform:
//  * The reader parses a DOM document or node (VT_UNKNOWN) or XML text
//    (VT_BSTR), or a file (parseURL), and reports it to the handlers. The XML
//    declaration of a document is not reported (the writer makes its own).
//    A handler that returns a failure stops the parse, and parse throws
//    `_com_error` with that code; a malformed text goes to the error
//    handler's fatalError first.
//  * The writer's properties: omitXMLDeclaration (false), standalone (false:
//    standalone="no" is written), indent (false), encoding ("UTF-16"), version
//    ("1.0"). output() is the text written so far (UTF-16); startDocument
//    starts it afresh. The declaration names the encoding property; the text
//    stays UTF-16 (the caller converts), and characters that encoding lacks
//    are written as &#N; references so that the conversion loses nothing.
//  * Indentation: CRLF and one tab per level for element-only content (the
//    rules of the DOM's save; <a/> for an empty element); text is written as
//    it comes.
// Left out: output to a stream (output is always text), byte-order marks,
// disableOutputEscaping, DTD declaration events (a DOCTYPE is reported by
// startDTD/endDTD alone), locators, the MXHTMLWriter and other classes.

#include "kora/msxml_dom.h"

namespace MSXML2 {

class KORA_EXPORT ISAXAttributes : public IUnknown {
  public:
    static constexpr IID kIID = {
        0xF078ABE1, 0x45D2, 0x4832, {0x91, 0xEA, 0x44, 0x66, 0xCE, 0x2F, 0x25, 0xC9}};

    virtual int32_t getLength() = 0;
    virtual _bstr_t getURI(int32_t index) = 0;
    virtual _bstr_t getLocalName(int32_t index) = 0;
    virtual _bstr_t getQName(int32_t index) = 0;
    virtual _bstr_t getType(int32_t index) = 0;
    virtual _bstr_t getValue(int32_t index) = 0;
    // -1 when absent.
    virtual int32_t getIndexFromQName(const _bstr_t& qName) = 0;

  protected:
    ~ISAXAttributes() override;
};

class KORA_EXPORT ISAXContentHandler : public IUnknown {
  public:
    static constexpr IID kIID = {
        0x1545CDFA, 0x9E4E, 0x4497, {0xA8, 0xA4, 0x2B, 0xF7, 0xD0, 0x11, 0x2C, 0x44}};

    virtual HRESULT startDocument() = 0;
    virtual HRESULT endDocument() = 0;
    virtual HRESULT startPrefixMapping(const _bstr_t& prefix, const _bstr_t& uri) = 0;
    virtual HRESULT endPrefixMapping(const _bstr_t& prefix) = 0;
    virtual HRESULT startElement(const _bstr_t& namespaceUri, const _bstr_t& localName, const _bstr_t& qName,
                                 ISAXAttributes* attributes) = 0;
    virtual HRESULT endElement(const _bstr_t& namespaceUri, const _bstr_t& localName,
                               const _bstr_t& qName) = 0;
    virtual HRESULT characters(const _bstr_t& chars) = 0;
    virtual HRESULT ignorableWhitespace(const _bstr_t& chars) = 0;
    virtual HRESULT processingInstruction(const _bstr_t& target, const _bstr_t& data) = 0;
    virtual HRESULT skippedEntity(const _bstr_t& name) = 0;

  protected:
    ~ISAXContentHandler() override;
};

class KORA_EXPORT ISAXLexicalHandler : public IUnknown {
  public:
    static constexpr IID kIID = {
        0x7F85D5F5, 0x47A8, 0x4497, {0xBD, 0xA5, 0x84, 0xBA, 0x04, 0x81, 0x9E, 0xA6}};

    virtual HRESULT startDTD(const _bstr_t& name, const _bstr_t& publicId, const _bstr_t& systemId) = 0;
    virtual HRESULT endDTD() = 0;
    virtual HRESULT startEntity(const _bstr_t& name) = 0;
    virtual HRESULT endEntity(const _bstr_t& name) = 0;
    virtual HRESULT startCDATA() = 0;
    virtual HRESULT endCDATA() = 0;
    virtual HRESULT comment(const _bstr_t& chars) = 0;

  protected:
    ~ISAXLexicalHandler() override;
};

class KORA_EXPORT ISAXDeclHandler : public IUnknown {
  public:
    static constexpr IID kIID = {
        0x862629AC, 0x771A, 0x47B2, {0x83, 0x37, 0x4E, 0x68, 0x43, 0xC1, 0xBE, 0x90}};

    virtual HRESULT elementDecl(const _bstr_t& name, const _bstr_t& model) = 0;
    virtual HRESULT attributeDecl(const _bstr_t& elementName, const _bstr_t& attributeName,
                                  const _bstr_t& type, const _bstr_t& valueDefault, const _bstr_t& value) = 0;
    virtual HRESULT internalEntityDecl(const _bstr_t& name, const _bstr_t& value) = 0;
    virtual HRESULT externalEntityDecl(const _bstr_t& name, const _bstr_t& publicId,
                                       const _bstr_t& systemId) = 0;

  protected:
    ~ISAXDeclHandler() override;
};

class KORA_EXPORT ISAXDTDHandler : public IUnknown {
  public:
    static constexpr IID kIID = {
        0xE15C1BAF, 0xAFB3, 0x4D60, {0x8C, 0x36, 0x19, 0xA8, 0xC4, 0x5D, 0xEF, 0xED}};

    virtual HRESULT notationDecl(const _bstr_t& name, const _bstr_t& publicId, const _bstr_t& systemId) = 0;
    virtual HRESULT unparsedEntityDecl(const _bstr_t& name, const _bstr_t& publicId, const _bstr_t& systemId,
                                       const _bstr_t& notationName) = 0;

  protected:
    ~ISAXDTDHandler() override;
};

class KORA_EXPORT ISAXErrorHandler : public IUnknown {
  public:
    static constexpr IID kIID = {
        0xA60511C4, 0xCCF5, 0x479E, {0x98, 0xA3, 0xDC, 0x8D, 0xC5, 0x45, 0xB7, 0xD0}};

    virtual HRESULT error(const _bstr_t& message, HRESULT code) = 0;
    virtual HRESULT fatalError(const _bstr_t& message, HRESULT code) = 0;
    virtual HRESULT ignorableWarning(const _bstr_t& message, HRESULT code) = 0;

  protected:
    ~ISAXErrorHandler() override;
};

// The writer's own interface; its calls throw `_com_error` on failure.
class KORA_EXPORT IMXWriter : public IUnknown {
  public:
    static constexpr IID kIID = {
        0x4D7FF4BA, 0x1565, 0x4EA8, {0x94, 0xE1, 0x6E, 0x72, 0x4A, 0x46, 0xF9, 0x8D}};

    // Only an empty value (write to text, starting afresh) is accepted.
    virtual void put_output(const _variant_t& destination) = 0;
    // The text written so far (VT_BSTR).
    virtual _variant_t output() = 0;
    // "UTF-8", "UTF-16", "Windows-1252", "ISO-8859-1", "US-ASCII" (any case).
    virtual void put_encoding(const _bstr_t& encoding) = 0;
    virtual _bstr_t encoding() = 0;
    virtual void put_indent(VARIANT_BOOL indent) = 0;
    virtual VARIANT_BOOL indent() = 0;
    virtual void put_standalone(VARIANT_BOOL standalone) = 0;
    virtual VARIANT_BOOL standalone() = 0;
    virtual void put_omitXMLDeclaration(VARIANT_BOOL omit) = 0;
    virtual VARIANT_BOOL omitXMLDeclaration() = 0;
    virtual void put_version(const _bstr_t& version) = 0;
    virtual _bstr_t version() = 0;
    virtual void flush() = 0;

  protected:
    ~IMXWriter() override;
};

// The reader; its calls throw `_com_error` on failure.
class KORA_EXPORT ISAXXMLReader : public IUnknown {
  public:
    static constexpr IID kIID = {
        0xA4F96ED0, 0xF829, 0x476E, {0x81, 0xC0, 0xCD, 0xC7, 0xBD, 0x2A, 0x08, 0x02}};

    virtual void putContentHandler(ISAXContentHandler* handler) = 0;
    virtual _com_ptr_t<ISAXContentHandler> getContentHandler() = 0;
    virtual void putDTDHandler(ISAXDTDHandler* handler) = 0;
    virtual void putErrorHandler(ISAXErrorHandler* handler) = 0;
    // "http://xml.org/sax/properties/lexical-handler" and
    // "http://xml.org/sax/properties/declaration-handler" (a handler, VT_UNKNOWN).
    virtual void putProperty(const _bstr_t& name, const _variant_t& value) = 0;
    virtual _variant_t getProperty(const _bstr_t& name) = 0;
    // "http://xml.org/sax/features/namespaces" (true),
    // "http://xml.org/sax/features/namespace-prefixes" (false: xmlns
    // attributes are not listed), "prohibit-dtd" (true, for text and files).
    virtual void putFeature(const _bstr_t& name, VARIANT_BOOL value) = 0;
    virtual VARIANT_BOOL getFeature(const _bstr_t& name) = 0;
    virtual HRESULT parse(const _variant_t& input) = 0;
    virtual HRESULT parseURL(const _bstr_t& url) = 0;

  protected:
    ~ISAXXMLReader() override;
};

using ISAXAttributesPtr = _com_ptr_t<ISAXAttributes>;
using ISAXContentHandlerPtr = _com_ptr_t<ISAXContentHandler>;
using ISAXLexicalHandlerPtr = _com_ptr_t<ISAXLexicalHandler>;
using ISAXDeclHandlerPtr = _com_ptr_t<ISAXDeclHandler>;
using ISAXDTDHandlerPtr = _com_ptr_t<ISAXDTDHandler>;
using ISAXErrorHandlerPtr = _com_ptr_t<ISAXErrorHandler>;
using IMXWriterPtr = _com_ptr_t<IMXWriter>;
using ISAXXMLReaderPtr = _com_ptr_t<ISAXXMLReader>;

struct MXXMLWriter60 {
    static constexpr CLSID kCLSID = {
        0x88D96A0F, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
    static constexpr const char* kProgID = "Msxml2.MXXMLWriter.6.0";
};
struct SAXXMLReader60 {
    static constexpr CLSID kCLSID = {
        0x88D96A0C, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
    static constexpr const char* kProgID = "Msxml2.SAXXMLReader.6.0";
};
constexpr CLSID CLSID_MXXMLWriter60 = MXXMLWriter60::kCLSID;
constexpr CLSID CLSID_SAXXMLReader60 = SAXXMLReader60::kCLSID;
constexpr IID IID_IMXWriter = IMXWriter::kIID;
constexpr IID IID_ISAXContentHandler = ISAXContentHandler::kIID;
constexpr IID IID_ISAXDTDHandler = ISAXDTDHandler::kIID;
constexpr IID IID_ISAXErrorHandler = ISAXErrorHandler::kIID;
constexpr IID IID_ISAXXMLReader = ISAXXMLReader::kIID;

}  // namespace MSXML2
