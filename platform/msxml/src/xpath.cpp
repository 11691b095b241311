/*
 * Evaluates XPath expressions on a libxml2 tree and returns the selected nodes, with prefixes
 * bound by a string of xmlns declarations. One parser serves both entry points: one only checks
 * such a string, the other also registers its prefixes before it evaluates. During an evaluation
 * the error sink and the context's callback fill the same XPathErrors, whose message decides
 * between success and failure. Failures leave through Fail or FailArg, and local guard structs
 * free the libxml2 objects.
 */
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

#include <cctype>

#include "dom_internal.h"

namespace kora::msxml::detail {
namespace {

struct Namespace {
    std::string prefix;
    std::string uri;
};

// Reads "xmlns:p='uri' xmlns:q=\"uri\" ..."; a default declaration (xmlns=)
// is accepted and has no effect (XPath 1.0 has no default namespace).
bool ParseNamespaces(const std::string& text, std::vector<Namespace>* out) {
    // A single cursor moves through the text. For "xmlns:p='u'" it stands at 5 on the colon, takes
    // the prefix from 6 to 7, the opening quote at 8 and the closing one at 10, stores {p, u} and
    // ends at 11. On false, `out` may already hold the declarations read before the bad one.
    size_t pos = 0;
    auto skipSpace = [&] {
        while (pos < text.size() && std::isspace(static_cast<unsigned char>(text[pos])))
            ++pos;
    };
    while (true) {
        skipSpace();
        if (pos >= text.size())
            return true;
        if (text.compare(pos, 5, "xmlns") != 0)
            return false;
        pos += 5;
        std::string prefix;
        if (pos < text.size() && text[pos] == ':') {
            ++pos;
            const size_t start = pos;
            while (pos < text.size() && text[pos] != '=' &&
                   !std::isspace(static_cast<unsigned char>(text[pos])))
                ++pos;
            prefix = text.substr(start, pos - start);
            // xmlValidateNCName returns 0 for a valid name; its second argument 0 allows no blanks
            // around it.
            if (prefix.empty() || xmlValidateNCName(X(prefix), 0) != 0)
                return false;
        }
        skipSpace();
        if (pos >= text.size() || text[pos] != '=')
            return false;
        ++pos;
        skipSpace();
        if (pos >= text.size() || (text[pos] != '\'' && text[pos] != '"'))
            return false;
        const char quote = text[pos++];
        const size_t close = text.find(quote, pos);
        if (close == std::string::npos)
            return false;
        if (!prefix.empty())
            out->push_back({prefix, text.substr(pos, close - pos)});
        pos = close + 1;
    }
}

// Keeps the first message, without its line ends. SelectNodes takes an empty message to mean that
// no error occurred.
struct XPathErrors : ErrorSink {
    std::string message;
    void OnError(const xmlError& error) override {
        if (message.empty() && error.message)
            message = error.message;
        while (!message.empty() && (message.back() == '\n' || message.back() == '\r'))
            message.pop_back();
    }
};

void OnXPathError(void* data, xmlErrorPtr error) {
    if (data && error)
        static_cast<XPathErrors*>(data)->OnError(*error);
}

}  // namespace

void CheckSelectionNamespaces(const std::string& value) {
    std::vector<Namespace> namespaces;
    if (!ParseNamespaces(value, &namespaces))
        FailArg("The selection namespaces \"" + value + "\" are not valid.");
}

std::vector<xmlNodePtr> SelectNodes(Tree& tree, xmlNodePtr context, const std::string& expression,
                                    const std::string& selectionNamespaces) {
    EnsureXmlLibrary();
    SecureScope scope;
    XPathErrors errors;
    ErrorSinkScope sinkScope(&errors);
    std::vector<Namespace> namespaces;
    if (!ParseNamespaces(selectionNamespaces, &namespaces)) {
        FailArg("The selection namespaces \"" + selectionNamespaces + "\" are not valid.");
    }
    xmlXPathContextPtr ctx = xmlXPathNewContext(tree.doc);
    if (!ctx)
        Fail(kora::com::E_OUTOFMEMORY, "Out of memory.");
    struct FreeContext {
        xmlXPathContextPtr ctx;
        ~FreeContext() { xmlXPathFreeContext(ctx); }
    } freeContext{ctx};
    ctx->node = context;
    ctx->error = OnXPathError;
    ctx->userData = &errors;
    // A prefix declared twice ends up with its later URI, since libxml2 replaces the entry.
    for (const Namespace& ns : namespaces)
        xmlXPathRegisterNs(ctx, X(ns.prefix), X(ns.uri));

    auto invalid = [&] {
        Fail(kora::com::E_FAIL, "The XPath expression \"" + expression + "\" is not valid" +
                                    (errors.message.empty() ? std::string(".") : ": " + errors.message));
    };
    // libxml2 evaluates some plain paths ("//a", "a | b") as a stream, which
    // stops 10,000 levels down without a word. An expression in parentheses
    // has the same value and is never streamed; the expression is checked as
    // given first, so that text like "a) | (b" stays invalid.
    xmlXPathCompExprPtr given = xmlXPathCtxtCompile(ctx, X(expression));
    // Without this check "a) | (b" would pass, because wrapped it reads "(a) | (b)".
    if (!given)
        invalid();
    xmlXPathFreeCompExpr(given);
    // Only errors of the evaluation may count below; a leftover message would turn a good result
    // into a failure.
    errors.message.clear();
    xmlXPathObjectPtr result = xmlXPathEvalExpression(X("(" + expression + ")"), ctx);
    if (!result)
        invalid();
    struct FreeResult {
        xmlXPathObjectPtr result;
        ~FreeResult() { xmlXPathFreeObject(result); }
    } freeResult{result};
    // An error beside a result (a node set that could not grow) means the
    // result is not whole.
    if (!errors.message.empty()) {
        Fail(kora::com::E_FAIL,
             "The XPath expression \"" + expression + "\" could not be evaluated: " + errors.message);
    }
    // An expression such as "count(//a)" gives a number and is refused here.
    if (result->type != XPATH_NODESET) {
        Fail(kora::com::E_FAIL, "The XPath expression \"" + expression + "\" does not select nodes.");
    }
    std::vector<xmlNodePtr> nodes;
    // The node set may be null when nothing matches; the caller then gets an empty vector.
    if (result->nodesetval) {
        for (int i = 0; i < result->nodesetval->nodeNr; ++i) {
            xmlNodePtr node = result->nodesetval->nodeTab[i];
            // A namespace node is really an xmlNs, and the copy belongs to the result, so its
            // pointer would dangle once freeResult runs.
            if (node && node->type != XML_NAMESPACE_DECL)
                nodes.push_back(node);
        }
    }
    // The pointers refer to nodes of the tree itself, so they are valid only while those nodes
    // exist.
    return nodes;
}

}  // namespace kora::msxml::detail
