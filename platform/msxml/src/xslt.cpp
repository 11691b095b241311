/*
 * Compiles XSLT stylesheets, applies them to documents or elements, and wraps both steps in a
 * template and a processor object. libxslt works on private copies, so the callers' trees stay as
 * they are. Each compile or run collects its messages in an XsltReport of its own, which FailXslt
 * turns into the error. A template needs its stylesheet before it can create a processor, and a
 * processor needs an input before it can transform; the two share the compiled stylesheet.
 */
#include <libxml/xmlIO.h>
#include <libxslt/security.h>
#include <libxslt/transform.h>
#include <libxslt/variables.h>
#include <libxslt/xslt.h>
#include <libxslt/xsltInternals.h>
#include <libxslt/xsltutils.h>

#include <utility>

#include "dom_internal.h"
#include "kora/com_object.h"
#include "kora/msxml_xslt.h"

namespace kora::msxml::detail {
namespace {

using kora::com::E_ACCESSDENIED;
using kora::com::E_FAIL;
using kora::com::E_INVALIDARG;
using kora::com::E_OUTOFMEMORY;

// A denied access takes precedence over other errors and has its own code. `what` comes without a
// final period: with no messages "The transformation failed" becomes "The transformation failed.",
// otherwise a colon and the messages follow.
[[noreturn]] void FailXslt(const XsltReport& report, const std::string& what) {
    const std::string messages = TrimRight(report.messages);
    if (report.denied)
        Fail(E_ACCESSDENIED, what + ": " + messages);
    Fail(E_FAIL, messages.empty() ? what + "." : what + ": " + messages);
}

void RemoveDeclaration(xmlDocPtr doc) {
    xmlNodePtr first = doc->children;
    if (first && IsXmlDeclaration(first)) {
        // xmlFreeNode does not detach a node, so it must be unlinked first or the document would
        // keep a dangling child pointer.
        xmlUnlinkNode(first);
        xmlFreeNode(first);
    }
}

// A private copy for libxslt, which may change what it is given (it strips
// whitespace from stylesheets and numbers the nodes of sources).
xmlDocPtr CopyAsDocument(Tree& tree, xmlNodePtr node, bool wholeDocument) {
    // Held until the return, so that the depth check and the copy see the same tree. The check
    // comes before anything is allocated, so its failure leaves nothing to free. The caller owns
    // the returned document.
    TreeLock lock(tree);
    xmlDocPtr copy = nullptr;
    // A stylesheet is compiled from its whole document whichever node was given; a source element
    // instead becomes the root of a new document.
    if (node->type == XML_DOCUMENT_NODE || wholeDocument) {
        CheckElementDepth(reinterpret_cast<xmlNodePtr>(tree.doc), "transformed");
        copy = xmlCopyDoc(tree.doc, 1);
    } else if (node->type == XML_ELEMENT_NODE) {
        CheckElementDepth(node, "transformed");
        copy = xmlNewDoc(X("1.0"));
        if (copy) {
            // The copied node belongs to the new document but is not yet linked into it;
            // xmlDocSetRootElement does that. If the copy fails, the empty document is freed and
            // the null check below reports it.
            xmlNodePtr root = xmlDocCopyNode(node, copy, 1);
            if (!root) {
                xmlFreeDoc(copy);
                copy = nullptr;
            } else {
                xmlDocSetRootElement(copy, root);
            }
        }
    } else {
        FailArg("Only a document or an element can be transformed.");
    }
    if (!copy)
        Fail(E_OUTOFMEMORY, "The document could not be copied.");
    ZeroPins(reinterpret_cast<xmlNodePtr>(copy));
    RemoveDeclaration(copy);
    return copy;
}

}  // namespace

// Owns the stylesheet together with the document it was parsed from, which xsltFreeStylesheet
// frees as well.
struct CompiledStylesheet {
    xsltStylesheetPtr style = nullptr;
    ~CompiledStylesheet() {
        if (style)
            xsltFreeStylesheet(style);
    }
};

std::shared_ptr<CompiledStylesheet> CompileStylesheet(Tree& tree, xmlNodePtr node) {
    EnsureXmlLibrary();
    SecureScope scope;
    XsltReport report;
    XsltReportScope reportScope(&report);
    xmlDocPtr copy = CopyAsDocument(tree, node, true);
    xsltStylesheetPtr style = xsltParseStylesheetDoc(copy);
    // On failure libxslt leaves the document to the caller; on success the stylesheet owns it and
    // it must not be freed here.
    if (!style) {
        xmlFreeDoc(copy);
        FailXslt(report, "The stylesheet is not valid");
    }
    auto compiled = std::make_shared<CompiledStylesheet>();
    compiled->style = style;
    // A stylesheet can come back with errors counted in it. `compiled` already owns it at this
    // point, so failing frees it.
    if (style->errors != 0 || report.denied)
        FailXslt(report, "The stylesheet is not valid");
    return compiled;
}

std::string ApplyStylesheet(const CompiledStylesheet& compiled, Tree& sourceTree, xmlNodePtr source,
                            const std::vector<std::pair<std::string, std::string>>& parameters) {
    EnsureXmlLibrary();
    SecureScope scope;
    XsltReport report;
    XsltReportScope reportScope(&report);
    xmlDocPtr input = CopyAsDocument(sourceTree, source, false);
    // Guards run in reverse order of declaration: result, context, then input. The context refers
    // to the input, which must therefore go last.
    struct FreeInput {
        xmlDocPtr doc;
        ~FreeInput() { xmlFreeDoc(doc); }
    } freeInput{input};

    xsltTransformContextPtr context = xsltNewTransformContext(compiled.style, input);
    if (!context)
        Fail(E_OUTOFMEMORY, "Out of memory.");
    struct FreeContext {
        xsltTransformContextPtr context;
        ~FreeContext() { xsltFreeTransformContext(context); }
    } freeContext{context};
    xsltSetCtxtSecurityPrefs(xsltGetDefaultSecurityPrefs(), context);
    xsltSetTransformErrorFunc(context, nullptr, CollectXsltMessage);
    for (const auto& [name, value] : parameters) {
        // Passes the value as a literal string, not as an XPath expression: "1+1" arrives as that
        // text, not as 2. Parameters must be set before the run, which is why the call below
        // passes none.
        if (xsltQuoteOneUserParam(context, X(name), X(value)) != 0)
            FailXslt(report, "A parameter was refused");
    }
    xmlDocPtr result = xsltApplyStylesheetUser(compiled.style, input, nullptr, nullptr, nullptr, context);
    struct FreeResult {
        xmlDocPtr doc;
        ~FreeResult() {
            if (doc)
                xmlFreeDoc(doc);
        }
    } freeResult{result};
    // A result alone does not prove success: xsl:message with terminate="yes" stops the run and
    // changes the state, though a partial result may exist.
    if (!result || context->state != XSLT_STATE_OK || report.denied)
        FailXslt(report, "The transformation failed");

    // Without an encoder the buffer keeps UTF-8, which ProcessorObject::output relies on when it
    // converts the text.
    xmlOutputBufferPtr out = xmlAllocOutputBuffer(nullptr);
    if (!out)
        Fail(E_OUTOFMEMORY, "Out of memory.");
    const int written = xsltSaveResultTo(out, result, compiled.style);
    std::string text;
    // The content belongs to the buffer, so it is copied before the close. The write error is
    // raised only after the close, so that the buffer is released in either case.
    if (written >= 0) {
        const xmlChar* content = xmlOutputBufferGetContent(out);
        text.assign(content ? C(content) : "", xmlOutputBufferGetSize(out));
    }
    xmlOutputBufferClose(out);
    if (written < 0)
        FailXslt(report, "The result could not be written");
    return text;
}

std::string Transform(Tree& sourceTree, xmlNodePtr source, Tree& styleTree, xmlNodePtr style) {
    const std::shared_ptr<CompiledStylesheet> compiled = CompileStylesheet(styleTree, style);
    return ApplyStylesheet(*compiled, sourceTree, source, {});
}

}  // namespace kora::msxml::detail

namespace MSXML2 {

IXSLTemplate::~IXSLTemplate() = default;
IXSLProcessor::~IXSLProcessor() = default;

}  // namespace MSXML2

namespace kora::msxml::detail {
namespace {

using namespace MSXML2;

class ProcessorObject;

// Keeps the node it was given beside its compiled form. The compiled form comes from a copy, so
// later edits of the node's tree take effect only when the stylesheet is put again.
class TemplateObject final : public kora::com::ComObject<IXSLTemplate> {
  public:
    void putref_stylesheet(IXMLDOMNode* stylesheet) override {
        if (!stylesheet)
            Fail(E_INVALIDARG, "The stylesheet is null.");
        // Compiled first: if this throws, the former stylesheet and its compiled form both stay in
        // place.
        compiled_ = CompileStylesheet(*NodeAccess::TreeOf(stylesheet), NodeAccess::Raw(stylesheet));
        stylesheet_ = stylesheet;
    }
    IXMLDOMNodePtr stylesheet() override { return stylesheet_; }
    IXSLProcessorPtr createProcessor() override;

    const std::shared_ptr<CompiledStylesheet>& compiled() const { return compiled_; }

  private:
    ~TemplateObject() override = default;
    IXMLDOMNodePtr stylesheet_;
    std::shared_ptr<CompiledStylesheet> compiled_;
};

class ProcessorObject final : public kora::com::ComObject<IXSLProcessor> {
  public:
    // Takes the compiled stylesheet as it is now; a stylesheet put into the template later does
    // not change this processor.
    explicit ProcessorObject(TemplateObject* owner) : owner_(owner), compiled_(owner->compiled()) {}

    // Checks only that there is a node. Its kind is checked in transform(), which also takes the
    // copy, so edits made to the input before that call are seen.
    void put_input(const _variant_t& input) override {
        IXMLDOMNodePtr node(input.unknown());
        if (!node)
            FailArg("The input must be a document or an element.");
        input_ = node;
    }
    _variant_t input() override { return input_ ? _variant_t(input_) : _variant_t(); }
    IXSLTemplatePtr ownerTemplate() override { return IXSLTemplatePtr(owner_); }
    void addParameter(const _bstr_t& baseName, const _variant_t& parameter,
                      const _bstr_t& namespaceURI) override {
        if (!namespaceURI.empty())
            Fail(kora::com::E_NOTIMPL, "Parameters with a namespace URI are not supported.");
        const std::string name = NameToUtf8(baseName, "parameter name");
        const std::string value = ToUtf8(parameter.bstr(), "parameter value");
        // One entry per name: adding "n" with "1" and then with "2" leaves a single "n" with "2".
        for (auto& entry : parameters_) {
            if (entry.first == name) {
                entry.second = value;
                return;
            }
        }
        parameters_.emplace_back(name, value);
    }
    VARIANT_BOOL transform() override {
        if (!input_)
            Fail(E_FAIL, "The processor has no input.");
        // Assigned only when the run succeeds, so a failed transform keeps the previous output.
        output_ =
            ApplyStylesheet(*compiled_, *NodeAccess::TreeOf(input_), NodeAccess::Raw(input_), parameters_);
        return kora::com::VARIANT_TRUE;
    }
    _variant_t output() override { return _variant_t(FromUtf8(output_)); }
    // The input and the stylesheet stay, so transform() can run again without a new put_input.
    void reset() override {
        output_.clear();
        parameters_.clear();
    }

  private:
    ~ProcessorObject() override = default;
    IXSLTemplatePtr owner_;
    std::shared_ptr<CompiledStylesheet> compiled_;
    IXMLDOMNodePtr input_;
    std::vector<std::pair<std::string, std::string>> parameters_;
    std::string output_;
};

IXSLProcessorPtr TemplateObject::createProcessor() {
    // This check keeps a processor's compiled_ from being null, which transform() dereferences
    // without a test.
    if (!compiled_)
        Fail(E_FAIL, "The template has no stylesheet.");
    return IXSLProcessorPtr(new ProcessorObject(this));
}

}  // namespace

IXSLTemplate* NewXslTemplate() {
    return new TemplateObject();
}

}  // namespace kora::msxml::detail
