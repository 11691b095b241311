#pragma once
// The generic configuration reader: documents of typed items grouped by type,
//
//   <AnyRoot>
//     <ItemGroup id="StringItems|DoubleItems|LongItems|BoolItems">
//       <ConfigItem name="key" value="text"/> ...
//
// read from a text (the built-in documents) or a file (the station
// configuration file), every item stored in the repository under the source
// category its caller names. Groups are found by ID, so a document must declare
// `id` an ID attribute of `ItemGroup` in its document type declaration; without
// that declaration it contributes nothing (and still loads).
//
// Conversions of a value text: StringItems as it is; DoubleItems read as a
// decimal number by an input stream (0 when nothing reads: "1,5" is 1);
// LongItems upper-cased, hexadecimal after "0X", else decimal, a positive
// reading that only fits unsigned stored as its 32-bit pattern ("0xFFFFFFFF"
// is -1, "4000000000" is -294967296; "abc" is 0); BoolItems true only for the
// number 1.
//
// A `ConfigItem` without a `name` or `value` attribute is skipped with an error
// report naming its group and position; the reading goes on.

#include <cstdint>
#include <string>

namespace MSXML2 {
class IXMLDOMDocument2;
}  // namespace MSXML2

class CGlobalRepositoryV1_0;

namespace GenericConfigTypes {

// Item types, in the order in which the groups are read.
inline constexpr int ITEM_TYPE_STRING = 0;
inline constexpr int ITEM_TYPE_DOUBLE = 1;
inline constexpr int ITEM_TYPE_LONG = 2;
inline constexpr int ITEM_TYPE_BOOL = 3;

struct ConfigurationItem {
    int m_itemType = ITEM_TYPE_STRING;
    std::string m_itemName;
    std::string m_itemValue;
};

// The conversions of the value texts.
double ParseDoubleItem(const std::string& text);
std::int32_t ParseLongItem(const std::string& text);
bool ParseBoolItem(const std::string& text);

class GenericConfiguration {
  public:
    // Bound to the repository it stores into (not owned); MSXML 6.0.
    explicit GenericConfiguration(CGlobalRepositoryV1_0* repository);

    // Loads the text and stores its items; true when the text parsed.
    bool AddConfigurationFromXmlString(int category, const std::string& xml);
    // Loads the file (a Windows path) and stores its items; true when it
    // exists and parsed. A missing file is a warning, a parse error an error
    // report; neither throws.
    bool AddConfigurationFromXmlFile(int category, const std::string& path);

    // Converts the value by the item's type and stores it; an unknown type is
    // ignored.
    void StoreItem(int category, const ConfigurationItem& item);
    // The four groups of a parsed document, in type order.
    void ReadItemGroup(int category, MSXML2::IXMLDOMDocument2* document);
    void StoreStringItem(int category, const ConfigurationItem& item);
    void StoreDoubleItem(int category, const ConfigurationItem& item);
    void StoreLongItem(int category, const ConfigurationItem& item);
    void StoreBoolItem(int category, const ConfigurationItem& item);

    // "StringItems", "DoubleItems", "LongItems", "BoolItems"; empty otherwise.
    static std::string ItemGroupName(int type);

    std::int32_t m_msxmlVersion;
    CGlobalRepositoryV1_0* m_repository;

  private:
    void ReportError(const std::string& text);
};

}  // namespace GenericConfigTypes
