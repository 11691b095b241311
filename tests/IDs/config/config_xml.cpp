/*
 * Loads configuration text into an MSXML document and copies the names and items into plain
 * strings, so callers hold no COM pointers. Failing to create or load the document ends the read
 * with a reason; a missing doctype, root, group or attribute does not.
 */
#include "config_xml.h"

#include "FrameworkConfig_IDs.h"
#include "kora/msxml_dom.h"

std::optional<ParsedConfigDocument> ParseConfigDocument(std::string_view text, std::string* error) {
    namespace G = FrameworkConfigIDs::GenericConfig;
    using kora::com::_bstr_t;
    using kora::com::_variant_t;

    MSXML2::IXMLDOMDocument2Ptr doc;
    if (doc.CreateInstance(FrameworkConfigIDs::DOMDocument60ProgID) != kora::com::S_OK || !doc) {
        if (error)
            *error = "no XML document class";
        return std::nullopt;
    }
    // Must come before loadXML: MSXML 6 prohibits DTDs by default, and the group lookup by ID
    // depends on the one in the text.
    doc->setProperty("ProhibitDTD", _variant_t(false));
    doc->put_validateOnParse(kora::com::VARIANT_FALSE);
    if (doc->loadXML(_bstr_t::FromUtf8(text)) != kora::com::VARIANT_TRUE) {
        if (error)
            *error = doc->parseError()->reason().utf8();
        return std::nullopt;
    }

    ParsedConfigDocument parsed;
    if (MSXML2::IXMLDOMDocumentTypePtr doctype = doc->doctype())
        parsed.doctypeName = doctype->name().utf8();
    if (MSXML2::IXMLDOMElementPtr root = doc->documentElement())
        parsed.rootName = root->nodeName().utf8();

    for (const char* id : G::ITEM_GROUP_IDS) {
        MSXML2::IXMLDOMNodePtr group = doc->nodeFromID(id);
        if (!group)
            continue;
        // Indexing creates the entry before any item is read, so an existing group without items
        // appears as an empty list.
        std::vector<ConfigItemText>& items = parsed.groups[id];
        MSXML2::IXMLDOMNodeListPtr children = group->childNodes();
        for (int32_t i = 0; i < children->length(); ++i) {
            MSXML2::IXMLDOMElementPtr item = children->item(i);
            if (!item || item->nodeName().utf8() != G::ConfigItem)
                continue;
            const _variant_t name = item->getAttribute(G::name);
            const _variant_t value = item->getAttribute(G::value);
            // A missing attribute and an empty one both end up as "".
            items.push_back(
                {name.is_null() ? "" : name.bstr().utf8(), value.is_null() ? "" : value.bstr().utf8()});
        }
    }
    return parsed;
}
