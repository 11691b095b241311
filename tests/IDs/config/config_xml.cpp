#include "config_xml.h"

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/valid.h>

#include <memory>

#include "FrameworkConfig_IDs.h"

namespace {

std::string Text(const xmlChar* text) {
    return text ? reinterpret_cast<const char*>(text) : "";
}

std::string Attribute(xmlNode* element, const char* name) {
    xmlChar* value = xmlGetProp(element, reinterpret_cast<const xmlChar*>(name));
    std::string out = Text(value);
    xmlFree(value);
    return out;
}

}  // namespace

std::optional<ParsedConfigDocument> ParseConfigDocument(std::string_view text, std::string* error) {
    namespace G = FrameworkConfigIDs::GenericConfig;
    std::unique_ptr<xmlDoc, decltype(&xmlFreeDoc)> doc(
        xmlReadMemory(text.data(), static_cast<int>(text.size()), nullptr, nullptr, XML_PARSE_NONET),
        &xmlFreeDoc);
    if (!doc) {
        const xmlError* last = xmlGetLastError();
        if (error)
            *error = last && last->message ? last->message : "unknown parse error";
        return std::nullopt;
    }
    ParsedConfigDocument parsed;
    if (doc->intSubset)
        parsed.doctypeName = Text(doc->intSubset->name);
    if (xmlNode* root = xmlDocGetRootElement(doc.get()))
        parsed.rootName = Text(root->name);

    for (const char* id : G::ITEM_GROUP_IDS) {
        xmlAttr* attribute = xmlGetID(doc.get(), reinterpret_cast<const xmlChar*>(id));
        if (!attribute || !attribute->parent)
            continue;
        std::vector<ConfigItemText>& items = parsed.groups[id];
        for (xmlNode* child = attribute->parent->children; child; child = child->next) {
            if (child->type == XML_ELEMENT_NODE && Text(child->name) == G::ConfigItem)
                items.push_back({Attribute(child, G::name), Attribute(child, G::value)});
        }
    }
    return parsed;
}
