/*
 * Loads typed name and value pairs from XML, given as a file or as a string, into the repository
 * under a category chosen by the caller. Both entry points parse a document and pass it to
 * ReadItemGroup, which finds one group per item type and sends its items to StoreItem. StoreItem
 * picks the method for the type, and that method converts the text with the matching Parse
 * function before storing it. Conversion does not fail: text that cannot be read becomes 0 or
 * false. The repository also sends single items straight to StoreItem.
 */
#include "GenericConfiguration.h"

#include <cerrno>
#include <cstdlib>
#include <limits>
#include <locale>
#include <sstream>

#include "ComSupport.h"
#include "FrameworkConfig_IDs.h"
#include "GlobalRepository.h"
#include "kora/win32_file.h"

namespace GenericConfigTypes {
namespace {

namespace Tags = FrameworkConfigIDs::GenericConfig;

constexpr char kFromFile[] = "GenericConfigTypes::GenericConfiguration::AddConfigurationFromXmlFile";
constexpr char kFromString[] = "GenericConfigTypes::GenericConfiguration::AddConfigurationFromXmlString";
constexpr char kReadGroup[] = "GenericConfigTypes::GenericConfiguration::ReadItemGroup";

// Changes only the ASCII letters a to z, so the result does not depend on the locale.
std::string Upper(std::string text) {
    for (char& c : text) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return text;
}

}  // namespace

double ParseDoubleItem(const std::string& text) {
    std::istringstream in(text);
    // The classic locale fixes the point as the decimal sign. Under a global locale with a decimal
    // comma, "1.5" could otherwise be read as 1.
    in.imbue(std::locale::classic());
    double value = 0;
    // Text after the number is ignored, so "2.5mm" gives 2.5. Empty text, plain words and numbers
    // beyond the range of a double give 0.
    if (!(in >> value))
        return 0;
    return value;
}

std::int32_t ParseLongItem(const std::string& text) {
    const std::string upper = Upper(text);
    // The prefix must be the first two characters: " 0x10" is read as decimal and stops at the x,
    // giving 0. Without a prefix the base is always 10, so "010" is ten and not octal.
    const bool hex = upper.compare(0, 2, "0X") == 0;
    errno = 0;
    // The 64-bit reading leaves room to see values beyond 32 bits before they are narrowed. Text
    // without leading digits yields 0.
    const long long reading = std::strtoll(upper.c_str(), nullptr, hex ? 16 : 10);
    // The signed reading, and the unsigned one, each held to its 32-bit range.
    constexpr long long kSignedMax = std::numeric_limits<std::int32_t>::max();
    constexpr long long kSignedMin = std::numeric_limits<std::int32_t>::min();
    constexpr long long kUnsignedMax = std::numeric_limits<std::uint32_t>::max();
    const long long asSigned = reading > kSignedMax ? kSignedMax : reading < kSignedMin ? kSignedMin : reading;
    const long long asUnsigned = reading > kUnsignedMax ? kUnsignedMax : reading;
    // Values above the signed maximum keep their unsigned bit pattern, so "0xFFFFFFFF" becomes -1
    // and "2147483648" becomes -2147483648. Larger ones are held at the unsigned maximum first, so
    // "5000000000" also becomes -1. Negative values take the last return: "-3000000000" is held at
    // -2147483648.
    if (asSigned > 0 && asUnsigned > asSigned)
        return static_cast<std::int32_t>(static_cast<std::uint32_t>(asUnsigned));
    return static_cast<std::int32_t>(asSigned);
}

bool ParseBoolItem(const std::string& text) {
    std::istringstream in(text);
    long value = 0;
    // Only a leading number equal to 1 is true. The word "true" is no number and gives false,
    // unlike the faded attribute of equipment, which expects that word.
    return static_cast<bool>(in >> value) && value == 1;
}

GenericConfiguration::GenericConfiguration(CGlobalRepositoryV1_0* repository)
    : m_msxmlVersion(1), m_repository(repository) {}

void GenericConfiguration::ReportError(const std::string& text) {
    if (m_repository != nullptr)
        m_repository->ReportError(text);
}

std::string GenericConfiguration::ItemGroupName(int type) {
    // The type indexes the table directly, so it is checked against both ends; an unknown type
    // gives an empty name.
    if (type < 0 || type >= static_cast<int>(std::size(Tags::ITEM_GROUP_IDS)))
        return {};
    return Tags::ITEM_GROUP_IDS[type];
}

// Returns false only when the text does not parse. Missing groups and skipped items still give
// true.
bool GenericConfiguration::AddConfigurationFromXmlString(int category, const std::string& xml) {
    MSXML2::IXMLDOMDocument2Ptr document = NewConfigurationDocument(m_msxmlVersion);
    if (document->loadXML(kora::com::_bstr_t(xml)) == kora::com::VARIANT_FALSE) {
        std::string details;
        ReportError(std::string(kFromString) + " - ERROR: XML Parsing Error." +
                    (DescribeParseError(document, &details) ? " " + details : std::string()));
        return false;
    }
    ReadItemGroup(category, document);
    return true;
}

bool GenericConfiguration::AddConfigurationFromXmlFile(int category, const std::string& path) {
    // Checking for the file first lets a missing one be reported as a warning, separately from a
    // file that exists but cannot be parsed.
    if (!kora::win32::PathFileExistsA(path.c_str())) {
        ReportError(std::string(kFromFile) + " - WARNING: File NOT Found [" + path + "]");
        return false;
    }
    MSXML2::IXMLDOMDocument2Ptr document = NewConfigurationDocument(m_msxmlVersion);
    if (document->load(kora::com::_variant_t(path)) == kora::com::VARIANT_FALSE) {
        std::string details;
        ReportError(std::string(kFromFile) + " - ERROR: XML Parsing Error. File: " + path +
                    (DescribeParseError(document, &details) ? ". " + details : std::string()));
        return false;
    }
    ReadItemGroup(category, document);
    return true;
}

void GenericConfiguration::ReadItemGroup(int category, MSXML2::IXMLDOMDocument2* document) {
    // The loop relies on the item types being consecutive from ITEM_TYPE_STRING to ITEM_TYPE_BOOL;
    // a type outside that span would not be read.
    for (int type = ITEM_TYPE_STRING; type <= ITEM_TYPE_BOOL; ++type) {
        const std::string group = ItemGroupName(type);
        // Groups are found by their ID and not by position, so they may appear in any order. One
        // that is absent is skipped silently.
        MSXML2::IXMLDOMElementPtr groupElement(document->nodeFromID(group.c_str()));
        if (!groupElement)
            continue;
        MSXML2::IXMLDOMNodeListPtr items = groupElement->getElementsByTagName(Tags::ConfigItem);
        const std::int32_t count = items->length();
        for (std::int32_t i = 0; i < count; ++i) {
            MSXML2::IXMLDOMElementPtr element(items->item(i));
            ConfigurationItem item;
            item.m_itemType = type;
            // Both attributes are read before the check so that the message can name the missing
            // one. If both are missing, it names the name attribute.
            const bool hasValue = ReadAttributeText(element, Tags::value, &item.m_itemValue);
            const bool hasName = ReadAttributeText(element, Tags::name, &item.m_itemName);
            if (!hasValue || !hasName) {
                // A malformed item is left out; the items around it still count.
                ReportError(std::string(kReadGroup) + " - ERROR: " + Tags::ConfigItem + " " + std::to_string(i + 1) +
                            " of " + group + " has no " + (hasName ? Tags::value : Tags::name) +
                            " attribute; the item is skipped.");
                continue;
            }
            // An empty value is still an item: it is stored as an empty string, 0 or false,
            // depending on the group.
            StoreItem(category, item);
        }
    }
}

// The value is still text at this point. An item whose type is none of the four is ignored without
// a report.
void GenericConfiguration::StoreItem(int category, const ConfigurationItem& item) {
    switch (item.m_itemType) {
        case ITEM_TYPE_STRING:
            StoreStringItem(category, item);
            break;
        case ITEM_TYPE_DOUBLE:
            StoreDoubleItem(category, item);
            break;
        case ITEM_TYPE_LONG:
            StoreLongItem(category, item);
            break;
        case ITEM_TYPE_BOOL:
            StoreBoolItem(category, item);
            break;
        default:
            break;
    }
}

void GenericConfiguration::StoreStringItem(int category, const ConfigurationItem& item) {
    if (m_repository != nullptr)
        m_repository->StoreStringItem(category, item.m_itemName, item.m_itemValue);
}

void GenericConfiguration::StoreDoubleItem(int category, const ConfigurationItem& item) {
    if (m_repository != nullptr)
        m_repository->StoreDoubleItem(category, item.m_itemName, ParseDoubleItem(item.m_itemValue));
}

void GenericConfiguration::StoreLongItem(int category, const ConfigurationItem& item) {
    if (m_repository != nullptr)
        m_repository->StoreLongItem(category, item.m_itemName, ParseLongItem(item.m_itemValue));
}

void GenericConfiguration::StoreBoolItem(int category, const ConfigurationItem& item) {
    if (m_repository != nullptr)
        m_repository->StoreBoolItem(category, item.m_itemName, ParseBoolItem(item.m_itemValue));
}

}  // namespace GenericConfigTypes
