#pragma once
// Helpers of the NV tests: items, a class registration that fails, and the
// attributes of one element of a written file.

#include <cstdint>
#include <string>
#include <utility>

#include "NV_Storage.h"
#include "XmlHelpers.h"
#include "kora/com_runtime.h"

namespace nv_test {

inline NVItem_V2::CNVItem_V2 Item(std::int32_t number, std::int32_t arrayIndex, std::string name = {},
                                  NVItem_V2::CNVRawData data = {}, std::uint8_t provisioning = 0,
                                  std::uint8_t nvItemFile = 0) {
    return NVItem_V2::CNVItem_V2(number, arrayIndex, std::move(name), provisioning, nvItemFile, std::move(data));
}

// Registers a class whose creation fails, for the scope.
class FailingClass {
  public:
    FailingClass(const kora::com::CLSID& clsid, const char* progId)
        : cookie_(kora::com::RegisterComClass(
              clsid, progId, [](kora::com::REFIID, void**) { return kora::com::E_OUTOFMEMORY; },
              kora::com::CLSCTX_ALL)) {}
    ~FailingClass() { kora::com::RevokeComClass(cookie_); }
    FailingClass(const FailingClass&) = delete;
    FailingClass& operator=(const FailingClass&) = delete;

  private:
    std::uint32_t cookie_;
};

// The attributes of the element an XPath selects in a file (empty when none).
inline XmlAttributeList AttributesAt(const std::string& path, const std::string& xpath) {
    XmlAttributeList attributes;
    const MSXML2::IXMLDOMDocumentPtr document = LoadXmlDocument(path, 0);
    const MSXML2::IXMLDOMNodePtr node = SelectXmlNode(document, xpath);
    if (!node)
        return attributes;
    const MSXML2::IXMLDOMNamedNodeMapPtr map = node->attributes();
    for (std::int32_t i = 0; i < map->length(); ++i)
        attributes.emplace_back(map->item(i)->nodeName().ansi(), map->item(i)->nodeValue().bstr().ansi());
    return attributes;
}

}  // namespace nv_test
