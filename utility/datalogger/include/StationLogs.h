#pragma once
// The station records of the root collection, each written once per log
// whether filled or not (every value and every list element always written):
//
//   "Tester": "Name"; "Type"; "SWConfigInfo" {"Versions" {"DI"*}};
//       "EquipmentConfig" {"DI"*}; "PCConfig" {"DI"*}
//   "Image": "DI" (item name and value); "Filename"; "UNCFilename"
//   "UUT": "ID"; "SWBuildID"; "Type"; "BasebandID"; "DeviceSerialNo"

#include <string>
#include <vector>

#include "DataSetLogs.h"

class UUTLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "UUT";

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_ID;
    std::string m_SWBuildID;
    std::string m_Type;
    std::string m_BasebandID;
    std::string m_DeviceSerialNo;
};

class ImageLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "Image";

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_ItemName;
    std::string m_ItemValue;
    std::string m_Filename;
    std::string m_UNCFilename;
};

class TesterLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "Tester";

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_Name;
    std::string m_Type;
    std::vector<DataItemLog> m_Versions;
    std::vector<DataItemLog> m_EquipmentConfig;
    std::vector<DataItemLog> m_PCConfig;
};
