/*
 * Writes and reads the parts of a log that describe the station and its subject: the unit, an
 * image and the tester with its lists. Each Write makes one element under the parent, and the
 * matching Read looks its children up by the same names, so a name must be changed in both. A Read
 * given a node of another name leaves the object untouched.
 */
#include "StationLogs.h"

#include "ElementLists.h"

using MSXML2::IXMLDOMElementPtr;
using MSXML2::IXMLDOMNode;
using datalog_detail::ReadEach;
using datalog_detail::WriteEach;


void UUTLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr uut = document.CreateChild(parent, ElementName);
    document.AddChildWithText(uut, "ID", m_ID);
    document.AddChildWithText(uut, "SWBuildID", m_SWBuildID);
    document.AddChildWithText(uut, "Type", m_Type);
    document.AddChildWithText(uut, "BasebandID", m_BasebandID);
    document.AddChildWithText(uut, "DeviceSerialNo", m_DeviceSerialNo);
}

// Each field is replaced, and a child that is missing gives an empty text rather than keeping the
// old value.
void UUTLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    m_ID = document.DirectChildText(node, "ID");
    m_SWBuildID = document.DirectChildText(node, "SWBuildID");
    m_Type = document.DirectChildText(node, "Type");
    m_BasebandID = document.DirectChildText(node, "BasebandID");
    m_DeviceSerialNo = document.DirectChildText(node, "DeviceSerialNo");
}

void ImageLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr image = document.CreateChild(parent, ElementName);
    // The name and value travel as one nested data item, which Read unpacks again into the two
    // members.
    DataItemLog(m_ItemName, m_ItemValue).Write(document, image);
    document.AddChildWithText(image, "Filename", m_Filename);
    document.AddChildWithText(image, "UNCFilename", m_UNCFilename);
}

void ImageLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    DataItemLog item;
    item.Read(document, document.FirstChildByName(node, DataItemLog::ElementName));
    m_ItemName = item.m_Name;
    m_ItemValue = item.m_Value;
    m_Filename = document.DirectChildText(node, "Filename");
    m_UNCFilename = document.DirectChildText(node, "UNCFilename");
}

void TesterLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr tester = document.CreateChild(parent, ElementName);
    document.AddChildWithText(tester, "Name", m_Name);
    document.AddChildWithText(tester, "Type", m_Type);
    IXMLDOMElementPtr software = document.CreateChild(tester, "SWConfigInfo");
    // The versions sit one level deeper than the other two lists, inside SWConfigInfo. The three
    // list elements are created even when their vectors are empty. The temporary pointer from
    // CreateChild lives until the call ends, which covers the whole of WriteEach.
    WriteEach(document, document.CreateChild(software, "Versions"), m_Versions);
    WriteEach(document, document.CreateChild(tester, "EquipmentConfig"), m_EquipmentConfig);
    WriteEach(document, document.CreateChild(tester, "PCConfig"), m_PCConfig);
}

void TesterLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    m_Name = document.DirectChildText(node, "Name");
    m_Type = document.DirectChildText(node, "Type");
    IXMLDOMElementPtr software = document.FirstChildByName(node, "SWConfigInfo");
    // ReadEach appends, so reading into a tester that already holds entries adds to its lists,
    // while the name and type above are replaced.
    ReadEach(document, document.FirstChildByName(software, "Versions"), m_Versions);
    ReadEach(document, document.FirstChildByName(node, "EquipmentConfig"), m_EquipmentConfig);
    ReadEach(document, document.FirstChildByName(node, "PCConfig"), m_PCConfig);
}
