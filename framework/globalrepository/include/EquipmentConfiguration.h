#pragma once
// The equipment configuration: one EquipmentRecord per instrument of the
// station, read from the equipment configuration file (every `Equipment`
// element below its root, at any depth, in document order) or made by other
// code (a connection request to a user transport library, a record handed to
// the repository's AddEquipment).
//
// Each record is appended to the repository's equipment list and its fields are
// stored as repository values (category 6) under the identifier followed by the
// field's name, normalised as one key: identifier "PSU1" with pad 5 gives the
// int 5 under "PSU1PAD" and the link type 0 under "PSU1LINKTYPE"; the serial
// port is stored under "comport" although its attribute is `com`.
//
// The attribute readers run in the order of their declarations below, each
// setting the link type of its kind, so the last kind present wins: `addr`
// over `com` over `ip` over `visa` over `pad` (an element with `visa` and `pad`
// is VISA, 3).

#include <cstdint>
#include <string>

#include "EquipCommTL_Type.h"

namespace MSXML2 {
class IXMLDOMElement;
}  // namespace MSXML2

class CGlobalRepositoryV1_0;

namespace EquipmentConfigTypes {

struct EquipmentRecord {
    std::string m_identifier;
    std::string m_name;
    std::string m_type;
    bool m_faded = false;
    int m_boardId = -1;          // GPIB board
    int m_pad = -1;              // GPIB primary address
    int m_sad = -1;              // GPIB secondary address
    int m_filterIndex = 0;
    std::string m_ip;            // network host
    int m_inst = 0;              // network port or instance
    int m_comPort = -1;          // serial port number
    std::string m_comSettings;
    std::string m_visa;          // VISA resource name
    EquipCommTL_Type m_linkType = EQUIP_LINK_NONE;
    int m_cmdDelay = 0;
    std::string m_language;
    std::string m_usrDll;        // user transport library path
    int m_addr = 0;
};

class EquipmentConfiguration {
  public:
    // Bound to the repository it stores into (not owned; may be null, which
    // makes AddEquipment do nothing); MSXML 6.0.
    explicit EquipmentConfiguration(CGlobalRepositoryV1_0* repository);

    // Reads the file's `Equipment` elements; true when the file exists and
    // parsed (also when it holds none). A missing file is a warning, a parse
    // error an error report; neither throws.
    bool AddConfigurationFromXmlFile(const std::string& path);

    // Appends a copy of the record to the repository's equipment list, then
    // stores its values.
    void AddEquipment(const EquipmentRecord& record);

    // One group of attributes each, applied in this order. Numbers are read by
    // an input stream; a text that does not begin with a number keeps the
    // field's default.
    void ReadIdentityAttributes(MSXML2::IXMLDOMElement* element, EquipmentRecord& record);
    void ReadOptionalAttributes(MSXML2::IXMLDOMElement* element, EquipmentRecord& record);
    void ReadGpibAttributes(MSXML2::IXMLDOMElement* element, EquipmentRecord& record);
    void ReadVisaAttribute(MSXML2::IXMLDOMElement* element, EquipmentRecord& record);
    void ReadNetworkAttributes(MSXML2::IXMLDOMElement* element, EquipmentRecord& record);
    void ReadSerialAttributes(MSXML2::IXMLDOMElement* element, EquipmentRecord& record);
    void ReadAddrAttribute(MSXML2::IXMLDOMElement* element, EquipmentRecord& record);

    std::int32_t m_msxmlVersion;
    CGlobalRepositoryV1_0* m_repository;
};

}  // namespace EquipmentConfigTypes
