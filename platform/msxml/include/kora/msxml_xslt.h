#pragma once
// XSLT through libxslt: transformNode on any node (kora/msxml_dom.h) and the
// compiled-stylesheet pair XSLTemplate / XSLProcessor.
//
// Kept from the real platform: "Msxml2.XSLTemplate.6.0" compiles a stylesheet
// once (putref_stylesheet) and makes processors; a processor takes an input
// node, string parameters (addParameter), runs transform() and gives the text
// as output(). XSLT 1.0; a stylesheet error or a failed transformation throws
// `_com_error(E_FAIL)` with the processor's message as description.
// As MSXML 6 by default, a stylesheet cannot use document(), xsl:import or
// xsl:include (nothing is loaded), nor scripts. On top of that it cannot write
// files (xsl:document), create folders or reach the network: libxslt's
// security preferences forbid all of it, and an attempt fails the
// transformation with E_ACCESSDENIED.
// Output: the serialisation xsl:output asks for (method, indentation,
// declaration), as text; the declaration keeps the encoding the stylesheet
// names while the text itself is UTF-16.
// Left out: the free-threaded requirement on the stylesheet document (any
// document is taken), output to a stream or a DOM, asynchronous transforms,
// parameters that are node-sets, startMode.

#include "kora/msxml_dom.h"

namespace MSXML2 {

class IXSLProcessor;
class IXSLTemplate;
using IXSLProcessorPtr = _com_ptr_t<IXSLProcessor>;
using IXSLTemplatePtr = _com_ptr_t<IXSLTemplate>;

class KORA_EXPORT IXSLTemplate : public IUnknown {
  public:
    static constexpr IID kIID = {
        0x2933BF93, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    // Compiles the stylesheet (a document or a node of one) at once.
    virtual void putref_stylesheet(IXMLDOMNode* stylesheet) = 0;
    virtual IXMLDOMNodePtr stylesheet() = 0;
    // Throws E_FAIL when no stylesheet was given.
    virtual IXSLProcessorPtr createProcessor() = 0;

  protected:
    ~IXSLTemplate() override;
};

class KORA_EXPORT IXSLProcessor : public IUnknown {
  public:
    static constexpr IID kIID = {
        0x2933BF92, 0x7B36, 0x11D2, {0xB2, 0x0E, 0x00, 0xC0, 0x4F, 0x98, 0x3E, 0x60}};

    // A document or an element (VT_UNKNOWN).
    virtual void put_input(const _variant_t& input) = 0;
    virtual _variant_t input() = 0;
    virtual IXSLTemplatePtr ownerTemplate() = 0;
    // A string parameter of the stylesheet's top level (the value is taken
    // as text, never as an expression).
    virtual void addParameter(const _bstr_t& baseName, const _variant_t& parameter,
                              const _bstr_t& namespaceURI = _bstr_t()) = 0;
    // VARIANT_TRUE when the transformation completed; throws on failure.
    virtual VARIANT_BOOL transform() = 0;
    // The text of the last transformation (VT_BSTR).
    virtual _variant_t output() = 0;
    // Forgets the output and the parameters.
    virtual void reset() = 0;

  protected:
    ~IXSLProcessor() override;
};

struct XSLTemplate60 {
    static constexpr CLSID kCLSID = {
        0x88D96A08, 0xF192, 0x11D4, {0xA6, 0x5F, 0x00, 0x40, 0x96, 0x32, 0x51, 0xE5}};
    static constexpr const char* kProgID = "Msxml2.XSLTemplate.6.0";
};
constexpr CLSID CLSID_XSLTemplate60 = XSLTemplate60::kCLSID;

}  // namespace MSXML2
