/*
 * Reads equipment elements from an XML file and hands each one to the repository twice: as a whole
 * record in the equipment list and as separate items that can be looked up by key. The file reader
 * starts a new record for each element, passes it through the Read methods in turn, then calls
 * AddEquipment. Those methods share the record's link type, and a later one overwrites what an
 * earlier one chose, so their order decides the link. AddEquipment does not depend on XML, and the
 * repository also calls it for records filled by other sources.
 */
#include "EquipmentConfiguration.h"

#include <sstream>

#include "ComSupport.h"
#include "FrameworkConfig_IDs.h"
#include "GlobalRepository.h"
#include "HeterogenousMap.h"
#include "kora/win32_file.h"

namespace EquipmentConfigTypes {
namespace {

namespace Names = FrameworkConfigIDs::EquipmentConfig;

constexpr char kFromFile[] = "EquipmentConfigTypes::EquipmentConfiguration::AddConfigurationFromXmlFile";

// Absent and empty attributes are treated alike here. Callers that must tell them apart use
// ReadAttributeText directly.
bool NonEmpty(MSXML2::IXMLDOMElement* element, const char* name, std::string* text) {
    return ReadAttributeText(element, name, text) && !text->empty();
}

// A number read by an input stream (leading blanks skipped, stopping at the
// first character that does not fit); the field keeps its value when the text
// does not begin with one.
void ReadNumber(const std::string& text, int& field) {
    std::istringstream in(text);
    // The number goes into a local first because a failed extraction overwrites its target: it
    // writes 0 for text such as "abc" and the nearest limit for a number too large for an int.
    // Reading straight into the field would lose its default in both cases.
    int value = 0;
    if (in >> value)
        field = value;
}

// The number of an attribute that is present (even empty); false when absent.
bool NumberIfPresent(MSXML2::IXMLDOMElement* element, const char* name, int& field) {
    std::string text;
    // The result says whether the attribute exists, not whether it held a number: pad="" returns
    // true and leaves the field as it was. The callers use this to choose the link type.
    if (!ReadAttributeText(element, name, &text))
        return false;
    ReadNumber(text, field);
    return true;
}

// The number of an attribute that is present and not empty.
void NumberIfNonEmpty(MSXML2::IXMLDOMElement* element, const char* name, int& field) {
    std::string text;
    if (NonEmpty(element, name, &text))
        ReadNumber(text, field);
}

}  // namespace

// CGlobalRepositoryV1_0 passes its own this while it is still being constructed, so the pointer
// may only be stored here, not used.
EquipmentConfiguration::EquipmentConfiguration(CGlobalRepositoryV1_0* repository)
    : m_msxmlVersion(1), m_repository(repository) {}

// Returns false for a file that is not found or does not parse, and reports both through the
// repository. A document without a root element or without equipment elements is valid and returns
// true with nothing added.
bool EquipmentConfiguration::AddConfigurationFromXmlFile(const std::string& path) {
    if (!kora::win32::PathFileExistsA(path.c_str())) {
        // A null repository silences the report but does not change the result.
        if (m_repository != nullptr)
            m_repository->ReportError(std::string(kFromFile) + " - WARNING: File NOT Found [" + path + "]");
        return false;
    }
    MSXML2::IXMLDOMDocument2Ptr document = NewConfigurationDocument(m_msxmlVersion);
    if (document->load(kora::com::_variant_t(path)) == kora::com::VARIANT_FALSE) {
        // Without the parse error's details the message ends after the path.
        std::string details;
        if (m_repository != nullptr)
            m_repository->ReportError(std::string(kFromFile) + " - ERROR: XML Parsing Error. File: " + path +
                                      (DescribeParseError(document, &details) ? ". " + details : std::string()));
        return false;
    }
    MSXML2::IXMLDOMElementPtr root = document->documentElement();
    if (!root)
        return true;
    MSXML2::IXMLDOMNodeListPtr elements = root->getElementsByTagName(Names::Equipment);
    const std::int32_t count = elements->length();
    for (std::int32_t i = 0; i < count; ++i) {
        MSXML2::IXMLDOMElementPtr element(elements->item(i));
        // The record is declared inside the loop so that attributes missing from one element keep
        // their defaults instead of taking values from the element before.
        EquipmentRecord record;
        ReadIdentityAttributes(element, record);
        ReadOptionalAttributes(element, record);
        ReadGpibAttributes(element, record);
        ReadVisaAttribute(element, record);
        ReadNetworkAttributes(element, record);
        ReadSerialAttributes(element, record);
        ReadAddrAttribute(element, record);
        AddEquipment(record);
    }
    return true;
}

void EquipmentConfiguration::ReadIdentityAttributes(MSXML2::IXMLDOMElement* element, EquipmentRecord& record) {
    ReadAttributeText(element, Names::identifier, &record.m_identifier);
    ReadAttributeText(element, Names::name, &record.m_name);
    ReadAttributeText(element, Names::type, &record.m_type);
}

void EquipmentConfiguration::ReadOptionalAttributes(MSXML2::IXMLDOMElement* element, EquipmentRecord& record) {
    NumberIfNonEmpty(element, Names::filterIndex, record.m_filterIndex);
    NumberIfNonEmpty(element, Names::cmdDelay, record.m_cmdDelay);
    std::string text;
    // The comparison is exact, so "TRUE" and "1" give false. An absent or empty attribute leaves
    // the default alone.
    if (NonEmpty(element, Names::faded, &text))
        record.m_faded = text == "true";
    ReadAttributeText(element, Names::language, &record.m_language);
    ReadAttributeText(element, Names::usrdll, &record.m_usrDll);
}

void EquipmentConfiguration::ReadGpibAttributes(MSXML2::IXMLDOMElement* element, EquipmentRecord& record) {
    // Only pad selects GPIB. An element with sad or board_id alone gets those numbers but no link
    // type from them.
    if (NumberIfPresent(element, Names::pad, record.m_pad))
        record.m_linkType = EQUIP_LINK_GPIB;
    NumberIfNonEmpty(element, Names::sad, record.m_sad);
    NumberIfNonEmpty(element, Names::board_id, record.m_boardId);
}

void EquipmentConfiguration::ReadVisaAttribute(MSXML2::IXMLDOMElement* element, EquipmentRecord& record) {
    if (ReadAttributeText(element, Names::visa, &record.m_visa))
        record.m_linkType = EQUIP_LINK_VISA;
}

void EquipmentConfiguration::ReadNetworkAttributes(MSXML2::IXMLDOMElement* element, EquipmentRecord& record) {
    if (ReadAttributeText(element, Names::ip, &record.m_ip))
        record.m_linkType = EQUIP_LINK_TCPIP;
    // inst does not affect the link type; it only supplements an address given by ip.
    NumberIfPresent(element, Names::inst, record.m_inst);
}

void EquipmentConfiguration::ReadSerialAttributes(MSXML2::IXMLDOMElement* element, EquipmentRecord& record) {
    if (NumberIfPresent(element, Names::com, record.m_comPort))
        record.m_linkType = EQUIP_LINK_SERIAL;
    ReadAttributeText(element, Names::comsettings, &record.m_comSettings);
}

void EquipmentConfiguration::ReadAddrAttribute(MSXML2::IXMLDOMElement* element, EquipmentRecord& record) {
    if (NumberIfPresent(element, Names::addr, record.m_addr))
        record.m_linkType = EQUIP_LINK_ADDR;
}

// Writes one record to the list and to the keyed items. With no repository the record is dropped
// without a report.
void EquipmentConfiguration::AddEquipment(const EquipmentRecord& record) {
    if (m_repository == nullptr)
        return;
    CGlobalRepositoryV1_0& repository = *m_repository;
    // The list receives the record unfiltered, including the -1 fields that are left out of the
    // keyed items below.
    repository.AppendEquipment(record);
    // Item keys are the identifier followed directly by the normalised attribute name, with no
    // separator added here. The repository normalises the joined key again when storing it, so the
    // identifier needs no treatment of its own.
    const auto key = [&record](const char* attribute) {
        return record.m_identifier + NormalizeRepositoryKey(attribute);
    };
    const std::int32_t category = CATEGORY_EQUIPMENT;
    repository.StoreLinkTypeItem(category, key(Names::linktype), record.m_linkType);
    repository.StoreStringItem(category, key(Names::name), record.m_name);
    repository.StoreStringItem(category, key(Names::type), record.m_type);
    repository.StoreIntItem(category, key(Names::pad), record.m_pad);
    // -1 stands for a value that was not given. No item is stored then, so this call does not make
    // the key exist and a reader's own default can apply; sad="0" is a real value and is stored.
    if (record.m_sad != -1)
        repository.StoreIntItem(category, key(Names::sad), record.m_sad);
    if (record.m_boardId != -1)
        repository.StoreIntItem(category, key(Names::board_id), record.m_boardId);
    repository.StoreStringItem(category, key(Names::visa), record.m_visa);
    repository.StoreStringItem(category, key(Names::ip), record.m_ip);
    repository.StoreIntItem(category, key(Names::inst), record.m_inst);
    // The port is read from the attribute Names::com but stored under Names::comport, so lookups
    // must use the second name.
    repository.StoreIntItem(category, key(Names::comport), record.m_comPort);
    repository.StoreStringItem(category, key(Names::comsettings), record.m_comSettings);
    repository.StoreIntItem(category, key(Names::addr), record.m_addr);
    repository.StoreIntItem(category, key(Names::cmdDelay), record.m_cmdDelay);
    repository.StoreBoolItem(category, key(Names::faded), record.m_faded);
    repository.StoreLongItem(category, key(Names::filterIndex), record.m_filterIndex);
    repository.StoreStringItem(category, key(Names::language), record.m_language);
    repository.StoreStringItem(category, key(Names::usrdll), record.m_usrDll);
}

}  // namespace EquipmentConfigTypes
