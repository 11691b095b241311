/*
 * Replays XML as SAX events, and turns SAX events back into XML text. The reader does not stream:
 * it takes a DOM node, or parses text or a URL into a complete libxml2 tree, and then walks that
 * tree and calls the handlers it was given. The writer implements handler interfaces itself, so it
 * can serve as the reader's handler; it feeds an XmlWriter engine and gathers the engine's text
 * until output is read. Writer options count from the moment the engine is made, so they belong
 * before startDocument. A failure code from a handler ends the reader's walk.
 */
#include <memory>
#include <new>
#include <optional>
#include <string>
#include <vector>

#include "dom_internal.h"
#include "kora/codepage.h"
#include "kora/com_object.h"
#include "kora/msxml_sax.h"
#include "tree_walk.h"
#include "xml_writer.h"

namespace MSXML2 {

// These need bodies even for pure interfaces, because the destructor of an implementing class
// calls those of its bases.
ISAXAttributes::~ISAXAttributes() = default;
ISAXContentHandler::~ISAXContentHandler() = default;
ISAXLexicalHandler::~ISAXLexicalHandler() = default;
ISAXDeclHandler::~ISAXDeclHandler() = default;
ISAXDTDHandler::~ISAXDTDHandler() = default;
ISAXErrorHandler::~ISAXErrorHandler() = default;
IMXWriter::~IMXWriter() = default;
ISAXXMLReader::~ISAXXMLReader() = default;

}  // namespace MSXML2

namespace kora::msxml::detail {
namespace {

using namespace MSXML2;
using kora::com::_com_error;
using kora::com::E_FAIL;
using kora::com::E_INVALIDARG;
using kora::com::FAILED;
using kora::com::S_OK;
using kora::com::VARIANT_FALSE;
using kora::com::VARIANT_TRUE;
using kora::com::VT_BSTR;
using kora::com::VT_EMPTY;
using kora::com::VT_NULL;
using kora::com::VT_UNKNOWN;

// The tree and the engine work in UTF-8 and the COM interfaces in wide strings: text comes in
// through here and goes back through FromUtf8.
std::string Utf8(const _bstr_t& text) {
    return kora::com::WideToUtf8(text.wstr());
}

// ---- attributes ------------------------------------------------------------------

struct AttributeEntry {
    _bstr_t uri;
    _bstr_t localName;
    _bstr_t qName;
    _bstr_t value;
};

// The attribute list of a single startElement call. The reader fills entries before the call:
// namespace declarations first, if these were asked for, then the attributes in the order of the
// tree.
class AttributesObject final : public kora::com::ComObject<ISAXAttributes> {
  public:
    std::vector<AttributeEntry> entries;

    int32_t getLength() override { return static_cast<int32_t>(entries.size()); }
    _bstr_t getURI(int32_t index) override { return At(index).uri; }
    _bstr_t getLocalName(int32_t index) override { return At(index).localName; }
    _bstr_t getQName(int32_t index) override { return At(index).qName; }
    _bstr_t getType(int32_t index) override {
        // Called for its range check alone, so that a bad index fails here as it does in the other
        // getters.
        At(index);
        return _bstr_t(u"CDATA");
    }
    _bstr_t getValue(int32_t index) override { return At(index).value; }
    int32_t getIndexFromQName(const _bstr_t& qName) override {
        // A linear search by exact qualified name. The first match wins, and an unknown name gives
        // -1 rather than an exception, unlike a bad index.
        for (size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].qName == qName)
                return static_cast<int32_t>(i);
        }
        return -1;
    }

  private:
    ~AttributesObject() override = default;
    const AttributeEntry& At(int32_t index) const {
        // Valid indexes run from 0 to size - 1, so an empty list refuses every index. Fail does
        // not return, so the access below is reached with a valid index only.
        if (index < 0 || static_cast<size_t>(index) >= entries.size())
            Fail(E_INVALIDARG, "No attribute at this index.");
        return entries[static_cast<size_t>(index)];
    }
};

// ---- the writer ----------------------------------------------------------------------

class WriterObject final : public kora::com::ComObject<IMXWriter, ISAXContentHandler, ISAXLexicalHandler,
                                                       ISAXDeclHandler, ISAXDTDHandler, ISAXErrorHandler> {
  public:
    // IMXWriter
    void put_output(const _variant_t& destination) override {
        // Only an empty or null destination is accepted, which means that the text is to be read
        // through output.
        if (destination.vt() != VT_EMPTY && destination.vt() != VT_NULL) {
            Fail(kora::com::E_NOTIMPL, "The writer writes to text only.");
        }
        // Old text and old engine go together: an engine that was kept would still hold open
        // elements of the previous document. The next event makes a new one with the options of
        // that time.
        text_.clear();
        engine_.reset();
    }
    _variant_t output() override {
        // Fetches what the engine still holds. The text stays in text_, so a second read gives the
        // same text, and later events add to it.
        Collect();
        return _variant_t(FromUtf8(text_));
    }
    void put_encoding(const _bstr_t& encoding) override {
        Encoding value;
        const std::string name = Utf8(encoding);
        // The name is checked before either field changes, so a refused encoding leaves the former
        // setting whole.
        if (!EncodingFromName(name, &value))
            FailArg("The encoding \"" + name + "\" is not supported.");
        // The name is kept as the caller spelled it and goes so into the XML declaration: "utf8"
        // is accepted and declared as "utf8". Only encoding_ decides which characters become
        // references.
        encodingName_ = name;
        encoding_ = value;
    }
    _bstr_t encoding() override { return FromUtf8(encodingName_); }
    void put_indent(VARIANT_BOOL indent) override { indent_ = indent != VARIANT_FALSE; }
    VARIANT_BOOL indent() override { return indent_ ? VARIANT_TRUE : VARIANT_FALSE; }
    void put_standalone(VARIANT_BOOL standalone) override { standalone_ = standalone != VARIANT_FALSE; }
    VARIANT_BOOL standalone() override { return standalone_ ? VARIANT_TRUE : VARIANT_FALSE; }
    void put_omitXMLDeclaration(VARIANT_BOOL omit) override { omitDeclaration_ = omit != VARIANT_FALSE; }
    VARIANT_BOOL omitXMLDeclaration() override { return omitDeclaration_ ? VARIANT_TRUE : VARIANT_FALSE; }
    void put_version(const _bstr_t& version) override {
        const std::string text = Utf8(version);
        // The version is placed between double quotes in the XML declaration unescaped, so
        // characters that would end the quoted value or look like markup are refused, as is an
        // empty version.
        if (text.empty() || text.find_first_of("\"<>?") != std::string::npos)
            FailArg("The version is not valid.");
        version_ = text;
    }
    _bstr_t version() override { return FromUtf8(version_); }
    void flush() override { Collect(); }

    // ISAXContentHandler
    HRESULT startDocument() override {
        return Guard([&] {
            // Starts afresh, so that a writer used for a second document does not append to the
            // first. Engine() must run before engine_ is used directly below.
            text_.clear();
            engine_.reset();
            Engine();
            if (!omitDeclaration_) {
                // The declaration is written as a processing instruction named xml. With the
                // default settings this gives <?xml version="1.0" encoding="UTF-16"
                // standalone="no"?>.
                engine_->ProcessingInstruction("xml", "version=\"" + version_ + "\" encoding=\"" +
                                                          encodingName_ + "\" standalone=\"" +
                                                          (standalone_ ? "yes" : "no") + "\"");
            }
        });
    }
    HRESULT endDocument() override {
        return Guard([&] {
            // EndDocument closes elements that are still open, so the text is complete even if end
            // events are lacking.
            Engine().EndDocument();
            Collect();
        });
    }
    HRESULT startPrefixMapping(const _bstr_t& prefix, const _bstr_t& uri) override {
        // SAX announces a mapping before the element that declares it, when no start tag is open
        // yet. The pairs wait here until the next startElement writes them as xmlns attributes.
        return Guard([&] { pendingMappings_.emplace_back(Utf8(prefix), Utf8(uri)); });
    }
    // Nothing to write: a declaration's scope ends with the end tag of its element.
    HRESULT endPrefixMapping(const _bstr_t&) override { return S_OK; }
    HRESULT startElement(const _bstr_t&, const _bstr_t& localName, const _bstr_t& qName,
                         ISAXAttributes* attributes) override {
        return Guard([&] {
            XmlWriter& engine = Engine();
            // The qualified name carries the prefix; the local name stands in only when the caller
            // gives no qualified one. The namespace URI is not used.
            engine.StartElement(Utf8(qName.empty() ? localName : qName));
            for (const auto& [prefix, uri] : pendingMappings_) {
                engine.Attribute(prefix.empty() ? "xmlns" : "xmlns:" + prefix, uri);
            }
            // Cleared once written, or the next element would declare the same prefixes again.
            pendingMappings_.clear();
            // A null list is accepted and means no attributes.
            if (attributes) {
                const int32_t count = attributes->getLength();
                for (int32_t i = 0; i < count; ++i) {
                    engine.Attribute(Utf8(attributes->getQName(i)), Utf8(attributes->getValue(i)));
                }
            }
        });
    }
    HRESULT endElement(const _bstr_t&, const _bstr_t&, const _bstr_t&) override {
        // The names are ignored: the engine closes the innermost open element with the name it was
        // started with.
        return Guard([&] { Engine().EndElement(); });
    }
    HRESULT characters(const _bstr_t& chars) override {
        // Between startCDATA and endCDATA the engine itself writes this text as CDATA content,
        // unescaped; elsewhere it escapes it.
        return Guard([&] { Engine().Text(Utf8(chars)); });
    }
    HRESULT ignorableWhitespace(const _bstr_t& chars) override { return characters(chars); }
    HRESULT processingInstruction(const _bstr_t& target, const _bstr_t& data) override {
        return Guard([&] { Engine().ProcessingInstruction(Utf8(target), Utf8(data)); });
    }
    HRESULT skippedEntity(const _bstr_t&) override { return S_OK; }

    // ISAXLexicalHandler
    HRESULT startDTD(const _bstr_t& name, const _bstr_t& publicId, const _bstr_t& systemId) override {
        return Guard([&] {
            // The text is held back without its closing bracket, since declarations may follow
            // until endDTD. Having a value in dtd_ also marks that a DTD is open. With a name "a"
            // and a system id "a.dtd" it holds <!DOCTYPE a SYSTEM "a.dtd".
            std::string text = "<!DOCTYPE " + Utf8(name);
            if (!publicId.empty()) {
                text += " PUBLIC \"" + Utf8(publicId) + "\" \"" + Utf8(systemId) + "\"";
            } else if (!systemId.empty()) {
                text += " SYSTEM \"" + Utf8(systemId) + "\"";
            }
            dtd_ = text;
            dtdDeclarations_.clear();
        });
    }
    HRESULT endDTD() override {
        return Guard([&] {
            // An endDTD without a startDTD writes nothing.
            if (!dtd_)
                return;
            std::string text = *dtd_;
            // The internal subset in square brackets appears only if at least one declaration came
            // in.
            if (!dtdDeclarations_.empty())
                text += " [\n" + dtdDeclarations_ + "]";
            text += ">";
            // Closes the DTD state; declarations that arrive after this are dropped by
            // Declaration.
            dtd_.reset();
            Engine().Raw(text);
        });
    }
    HRESULT startEntity(const _bstr_t&) override { return S_OK; }
    HRESULT endEntity(const _bstr_t&) override { return S_OK; }
    HRESULT startCDATA() override {
        return Guard([&] { Engine().StartCData(); });
    }
    HRESULT endCDATA() override {
        return Guard([&] { Engine().EndCData(); });
    }
    HRESULT comment(const _bstr_t& chars) override {
        return Guard([&] { Engine().Comment(Utf8(chars)); });
    }

    // ISAXDeclHandler
    HRESULT elementDecl(const _bstr_t& name, const _bstr_t& model) override {
        return Declaration("<!ELEMENT " + Utf8(name) + " " + Utf8(model) + ">");
    }
    HRESULT attributeDecl(const _bstr_t& elementName, const _bstr_t& attributeName, const _bstr_t& type,
                          const _bstr_t& valueDefault, const _bstr_t& value) override {
        // For element a, attribute b, type CDATA, default #FIXED and value x&y the result is
        // <!ATTLIST a b CDATA #FIXED "x&amp;y">. An empty default or value is left out together
        // with its leading space.
        std::string text = "<!ATTLIST " + Utf8(elementName) + " " + Utf8(attributeName) + " " + Utf8(type);
        if (!valueDefault.empty())
            text += " " + Utf8(valueDefault);
        if (!value.empty())
            text += " \"" + EscapeAttributeValue(Utf8(value)) + "\"";
        return Declaration(text + ">");
    }
    HRESULT internalEntityDecl(const _bstr_t& name, const _bstr_t& value) override {
        return Declaration("<!ENTITY " + Utf8(name) + " \"" + EscapeAttributeValue(Utf8(value)) + "\">");
    }
    HRESULT externalEntityDecl(const _bstr_t& name, const _bstr_t& publicId,
                               const _bstr_t& systemId) override {
        std::string text = "<!ENTITY " + Utf8(name);
        // An external entity needs a system identifier in either form, so it is also written after
        // a public one.
        text += publicId.empty() ? " SYSTEM \"" + Utf8(systemId) + "\""
                                 : " PUBLIC \"" + Utf8(publicId) + "\" \"" + Utf8(systemId) + "\"";
        return Declaration(text + ">");
    }

    // ISAXDTDHandler
    HRESULT notationDecl(const _bstr_t& name, const _bstr_t& publicId, const _bstr_t& systemId) override {
        std::string text = "<!NOTATION " + Utf8(name);
        text +=
            publicId.empty() ? " SYSTEM \"" + Utf8(systemId) + "\"" : " PUBLIC \"" + Utf8(publicId) + "\"";
        return Declaration(text + ">");
    }
    HRESULT unparsedEntityDecl(const _bstr_t&, const _bstr_t&, const _bstr_t&, const _bstr_t&) override {
        return S_OK;
    }

    // ISAXErrorHandler: the writer takes note of nothing; a fatal error stops.
    HRESULT error(const _bstr_t&, HRESULT) override { return S_OK; }
    HRESULT fatalError(const _bstr_t&, HRESULT code) override { return code; }
    HRESULT ignorableWarning(const _bstr_t&, HRESULT) override { return S_OK; }

  private:
    ~WriterObject() override = default;

    template <class F>
    HRESULT Guard(F&& body) {
        // Handler methods report by HRESULT, so exceptions from the engine and the string
        // conversions are turned into codes here. The reader sees such a code as a handler failure
        // and stops. Exceptions of other types pass through.
        try {
            body();
            // Moves the text over after each successful event. A body that collected already, like
            // endDocument's, loses nothing by it, since Take has left the engine's buffer empty.
            Collect();
            return S_OK;
        } catch (const _com_error& e) {
            return e.Error();
        } catch (const std::bad_alloc&) {
            return kora::com::E_OUTOFMEMORY;
        }
    }
    HRESULT Declaration(const std::string& text) {
        // Outside a DTD a declaration has no place to go and is passed over without an error.
        if (!dtd_)
            return S_OK;
        dtdDeclarations_ += text + "\n";
        return S_OK;
    }
    XmlWriter& Engine() {
        // Made at first use, so events also work without startDocument. The options are copied in
        // at this point: a put_indent or put_encoding in the middle of a document takes effect
        // with the next engine, after startDocument or put_output.
        if (!engine_)
            engine_ = std::make_unique<XmlWriter>(XmlWriter::Options{indent_, false, encoding_});
        return *engine_;
    }
    void Collect() {
        // This may split a tag, and that does no harm: the engine tracks an open start tag by a
        // flag, not by its buffer. "<a" can be taken now, and ">" or "/>" follows with a later
        // event.
        if (engine_)
            text_ += engine_->Take();
    }

    std::string encodingName_ = "UTF-16";
    Encoding encoding_ = Encoding::Utf16;
    std::string version_ = "1.0";
    bool indent_ = false;
    bool standalone_ = false;
    bool omitDeclaration_ = false;
    std::unique_ptr<XmlWriter> engine_;
    // All text collected since the last startDocument or put_output, in UTF-8 whatever encoding_
    // says.
    std::string text_;
    std::vector<std::pair<std::string, std::string>> pendingMappings_;
    std::optional<std::string> dtd_;
    std::string dtdDeclarations_;
};

// ---- the reader ------------------------------------------------------------------------

constexpr const char* kLexicalHandler = "http://xml.org/sax/properties/lexical-handler";
// Property and feature names are compared exactly, including case.
constexpr const char* kDeclarationHandler = "http://xml.org/sax/properties/declaration-handler";
constexpr const char* kFeatureNamespaces = "http://xml.org/sax/features/namespaces";
constexpr const char* kFeatureNamespacePrefixes = "http://xml.org/sax/features/namespace-prefixes";
constexpr const char* kFeatureProhibitDtd = "prohibit-dtd";

// Carries a handler's failure code out of the tree walk. It is a type of its own, so that Report
// catches refusals by handlers and lets other exceptions go by unchanged.
struct Stop {
    HRESULT hr;
};

class ReaderObject final : public kora::com::ComObject<ISAXXMLReader> {
  public:
    // The smart pointers hold a reference, so a handler lives at least as long as it is set here;
    // null removes it, and its events are then skipped.
    void putContentHandler(ISAXContentHandler* handler) override { content_ = handler; }
    ISAXContentHandlerPtr getContentHandler() override { return content_; }
    void putDTDHandler(ISAXDTDHandler* handler) override { dtd_ = handler; }
    void putErrorHandler(ISAXErrorHandler* handler) override { error_ = handler; }
    void putProperty(const _bstr_t& name, const _variant_t& value) override {
        const std::string property = Utf8(name);
        if (property == kLexicalHandler) {
            lexical_ = ISAXLexicalHandlerPtr(value.unknown());
        } else if (property == kDeclarationHandler) {
            declaration_ = ISAXDeclHandlerPtr(value.unknown());
        } else {
            FailArg("Unknown property \"" + property + "\".");
        }
    }
    _variant_t getProperty(const _bstr_t& name) override {
        const std::string property = Utf8(name);
        // A property whose handler is not set reads as an empty variant; an unknown name is an
        // error.
        if (property == kLexicalHandler)
            return lexical_ ? _variant_t(lexical_) : _variant_t();
        if (property == kDeclarationHandler)
            return declaration_ ? _variant_t(declaration_) : _variant_t();
        FailArg("Unknown property \"" + property + "\".");
    }
    void putFeature(const _bstr_t& name, VARIANT_BOOL value) override {
        // Feature gives a reference to the flag itself, so one lookup serves reading and writing,
        // and an unknown name fails before anything changes.
        Feature(Utf8(name)) = value != VARIANT_FALSE;
    }
    VARIANT_BOOL getFeature(const _bstr_t& name) override {
        return Feature(Utf8(name)) ? VARIANT_TRUE : VARIANT_FALSE;
    }

    HRESULT parse(const _variant_t& input) override {
        if (input.vt() == VT_UNKNOWN) {
            IXMLDOMNodePtr node(input.unknown());
            // Any COM object may arrive in the variant; one that does not offer the DOM node
            // interface leaves the pointer null.
            if (!node)
                FailArg("The input is not a DOM node.");
            Tree& tree = *NodeAccess::TreeOf(node);
            // Held for the whole walk, as Report reads raw tree pointers throughout. The handlers
            // are therefore called while the tree is locked.
            TreeLock lock(tree);
            // The node need not be a document: an element is reported with its subtree, still
            // framed by startDocument and endDocument.
            Report(NodeAccess::Raw(node));
            return S_OK;
        }
        if (input.vt() == VT_BSTR)
            return ParseBytes(Utf8(input.bstr()), true, std::string());
        FailArg("parse takes a DOM node or XML text.");
    }
    HRESULT parseURL(const _bstr_t& url) override {
        std::string bytes;
        std::string native;
        ParseErrorInfo error;
        if (!ReadDocumentSource(Utf8(url), &bytes, &native, &error)) {
            // The error handler is told first and its answer is ignored: the failure is raised to
            // the caller in any case.
            if (error_)
                error_->fatalError(FromUtf8(error.reason), error.errorCode);
            Fail(error.errorCode, error.reason);
        }
        return ParseBytes(bytes, false, native);
    }

  private:
    ~ReaderObject() override = default;

    bool& Feature(const std::string& name) {
        if (name == kFeatureNamespaces)
            return namespaces_;
        if (name == kFeatureNamespacePrefixes)
            return namespacePrefixes_;
        if (name == kFeatureProhibitDtd)
            return prohibitDtd_;
        FailArg("Unknown feature \"" + name + "\".");
    }

    HRESULT ParseBytes(const std::string& bytes, bool text, const std::string& url) {
        DocumentState state;
        // Only the DTD rule can be set by the caller. Validation is off, and white space is kept
        // so that the handlers receive it as characters.
        state.prohibitDtd = prohibitDtd_;
        state.validateOnParse = false;
        state.preserveWhiteSpace = true;
        ParseErrorInfo error;
        xmlDocPtr doc = ParseDocument(bytes, url, text, state, &error);
        // No tree means that no content event was sent: a document that is not well-formed fails
        // before startDocument.
        if (!doc) {
            if (error_)
                error_->fatalError(FromUtf8(error.reason), error.errorCode);
            Fail(error.errorCode, error.reason);
        }
        Tree tree(doc, false);
        Report(reinterpret_cast<xmlNodePtr>(doc));
        return S_OK;
    }

    static void Check(HRESULT hr) {
        // Only failure codes stop the walk; other success codes than S_OK let it go on.
        if (FAILED(hr))
            throw Stop{hr};
    }

    // Gives WalkTree the Enter and Leave it needs. Being nested, it may call the reader's private
    // methods of the same names.
    struct Visitor {
        ReaderObject& reader;
        bool Enter(const xmlNode* node) { return reader.Enter(node); }
        void Leave(const xmlNode* node) { reader.Leave(node); }
    };

    void Report(xmlNodePtr root) {
        try {
            // Sent here and not on entering a document node, so that it also comes exactly once
            // when the root is an element.
            if (content_)
                Check(content_->startDocument());
            Visitor visitor{*this};
            WalkTree(root, visitor);
            if (content_)
                Check(content_->endDocument());
        } catch (const Stop& stop) {
            // The handler's own code is passed on to the caller. endDocument is not sent after a
            // stop.
            Fail(stop.hr, "A SAX handler stopped the parse.");
        }
    }

    // Sends the events for a node and returns whether its children are to be visited. Take <a
    // xmlns:p="u" p:b="1"/> with the default features: startPrefixMapping("p", "u") comes first,
    // then startElement with the single attribute p:b of namespace u.
    bool Enter(const xmlNode* node) {
        switch (node->type) {
            case XML_DOCUMENT_NODE:
                return true;
            case XML_ELEMENT_NODE: {
                // The children are visited even without a content handler, because comments and
                // CDATA sections below may still interest the lexical handler.
                if (!content_)
                    return true;
                // A new list for each element, so a handler that keeps a reference does not see it
                // change with the next element.
                kora::com::_com_ptr_t<AttributesObject> attributes(new AttributesObject());
                for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
                    const std::string prefix = ns->prefix ? C(ns->prefix) : "";
                    // Mappings must precede startElement, which is why they are sent while the
                    // attribute list is still being built.
                    if (namespaces_)
                        Check(content_->startPrefixMapping(FromUtf8(prefix), FromUtf8(ns->href)));
                    // With this feature the declarations also appear as attributes: xmlns for the
                    // default namespace, otherwise xmlns: and the prefix.
                    if (namespacePrefixes_) {
                        const std::string qname = prefix.empty() ? "xmlns" : "xmlns:" + prefix;
                        attributes->entries.push_back(
                            {_bstr_t(u""), FromUtf8(qname), FromUtf8(qname), FromUtf8(ns->href)});
                    }
                }
                for (const xmlAttr* attr = node->properties; attr; attr = attr->next) {
                    const auto* attrNode = reinterpret_cast<const xmlNode*>(attr);
                    attributes->entries.push_back({FromUtf8(attr->ns ? attr->ns->href : nullptr),
                                                   FromUtf8(attr->name), FromUtf8(QualifiedName(attrNode)),
                                                   FromUtf8(NodeText(attrNode))});
                }
                Check(content_->startElement(FromUtf8(node->ns ? node->ns->href : nullptr),
                                             FromUtf8(node->name), FromUtf8(QualifiedName(node)),
                                             attributes));
                return true;
            }
            case XML_TEXT_NODE:
                if (content_)
                    Check(content_->characters(FromUtf8(node->content)));
                return false;
            case XML_CDATA_SECTION_NODE:
                // The lexical calls only mark the borders. Without a lexical handler the content
                // still arrives, as ordinary characters.
                if (lexical_)
                    Check(lexical_->startCDATA());
                if (content_)
                    Check(content_->characters(FromUtf8(node->content)));
                if (lexical_)
                    Check(lexical_->endCDATA());
                return false;
            case XML_COMMENT_NODE:
                if (lexical_)
                    Check(lexical_->comment(FromUtf8(node->content)));
                return false;
            case XML_PI_NODE:
                // The XML declaration is not a processing instruction in SAX, so it is not
                // reported where the tree holds it as one.
                if (content_ && !IsXmlDeclaration(node)) {
                    Check(content_->processingInstruction(FromUtf8(node->name), FromUtf8(node->content)));
                }
                return false;
            case XML_DTD_NODE:
                if (lexical_) {
                    const auto* dtd = reinterpret_cast<const xmlDtd*>(node);
                    Check(lexical_->startDTD(FromUtf8(dtd->name), FromUtf8(dtd->ExternalID),
                                             FromUtf8(dtd->SystemID)));
                    Check(lexical_->endDTD());
                }
                return false;
            default:
                return false;
        }
    }

    // Mirrors Enter for elements. WalkTree also calls it for an element without children, so each
    // startElement gets its endElement.
    void Leave(const xmlNode* node) {
        if (node->type != XML_ELEMENT_NODE || !content_)
            return;
        Check(content_->endElement(FromUtf8(node->ns ? node->ns->href : nullptr), FromUtf8(node->name),
                                   FromUtf8(QualifiedName(node))));
        // Mappings end after endElement, the reverse of the order in Enter, and under the same
        // feature flag so that starts and ends match.
        if (namespaces_) {
            for (const xmlNs* ns = node->nsDef; ns; ns = ns->next) {
                Check(content_->endPrefixMapping(FromUtf8(ns->prefix)));
            }
        }
    }

    ISAXContentHandlerPtr content_;
    ISAXDTDHandlerPtr dtd_;
    ISAXErrorHandlerPtr error_;
    ISAXLexicalHandlerPtr lexical_;
    ISAXDeclHandlerPtr declaration_;
    // By default prefixes are reported as mappings and not as attributes, and a document with a
    // DTD is to be refused.
    bool namespaces_ = true;
    bool namespacePrefixes_ = false;
    bool prohibitDtd_ = true;
};

}  // namespace

// Both functions return an object without a reference; the caller must add one before using it, as
// the class factory does.
IMXWriter* NewMxWriter() {
    return new WriterObject();
}
ISAXXMLReader* NewSaxReader() {
    return new ReaderObject();
}

}  // namespace kora::msxml::detail
