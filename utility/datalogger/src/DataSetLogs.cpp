/*
 * Converts the lower levels of the data log, from a data set down to a single value, to DOM
 * elements and back. Each Write creates its own element under the given parent and passes that
 * element on to its parts, so the tree is built from the top down. Read takes the same path
 * through direct children, so an equally named element deeper down is not picked up by mistake. A
 * node of another name makes Read return with the fields unchanged. Optional texts are left out
 * when empty and come back empty, which keeps both directions in step.
 */
#include "DataSetLogs.h"

#include <string_view>

#include "ElementLists.h"

using MSXML2::IXMLDOMElementPtr;
using MSXML2::IXMLDOMNode;
using datalog_detail::ReadEach;
using datalog_detail::WriteEach;

namespace {

// A double quote and "file://": the start of a value that links to a file.
constexpr std::string_view kLinkPrefix = "\"file://";

// Leaving the attribute out loses nothing, because CXMLDomHelper::Attribute gives empty text for
// an absent attribute as well as for an empty one.
void SetIfNotEmpty(CXMLDomHelper& document, MSXML2::IXMLDOMElement* element, const char* name,
                   const std::string& value) {
    if (!value.empty())
        document.SetAttribute(element, name, value);
}

// The same rule for child elements: DirectChildText gives empty text for a missing child.
void TextIfNotEmpty(CXMLDomHelper& document, IXMLDOMNode* parent, const char* name, const std::string& value) {
    if (!value.empty())
        document.AddChildWithText(parent, name, value);
}

}  // namespace

// ---- DataItemLog ---------------------------------------------------------------

void DataItemLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr item = document.CreateChild(parent, ElementName);
    // Name and value are written even when empty, unlike the unit and format below.
    document.AddChildWithText(item, "N", m_Name);
    if (std::string_view(m_Value).starts_with(kLinkPrefix)) {
        document.AddChildWithText(item, "link", m_Value.substr(kLinkPrefix.size()));
    } else {
        document.AddChildWithText(item, "V", m_Value);
    }
    TextIfNotEmpty(document, item, "U", m_Unit);
    TextIfNotEmpty(document, item, "F", m_Format);
    SetIfNotEmpty(document, item, "lp", m_Lp);
    SetIfNotEmpty(document, item, "base", m_Base);
    SetIfNotEmpty(document, item, "invalid", m_Invalid);
}

void DataItemLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    IXMLDOMElementPtr item = ElementOf(node);
    m_Name = document.DirectChildText(item, "N");
    // A link is read back as the value it was written from.
    if (document.FirstChildByName(item, "V") || !document.FirstChildByName(item, "link")) {
        // "V" wins if both elements are present, and with neither of them the value becomes empty.
        m_Value = document.DirectChildText(item, "V");
    } else {
        m_Value = std::string(kLinkPrefix) + document.DirectChildText(item, "link");
    }
    m_Unit = document.DirectChildText(item, "U");
    m_Format = document.DirectChildText(item, "F");
    m_Lp = document.Attribute(item, "lp");
    m_Base = document.Attribute(item, "base");
    m_Invalid = document.Attribute(item, "invalid");
}

// ---- LimitLog and ResultLog --------------------------------------------------------

bool LimitLog::IsSet() const {
    // One of the three is enough. Status 0 means failed and counts as set; only -1 means that no
    // status was given.
    return m_Min != UNSET || m_Max != UNSET || m_Status != -1;
}

void LimitLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    // A result without limits gets no limits element at all, not an empty one.
    if (!IsSet())
        return;
    IXMLDOMElementPtr limits = document.CreateChild(parent, ElementName);
    // Each part is written on its own. With only a minimum and status 1, the element holds "Min"
    // and the pass mark but no "Max".
    if (m_Min != UNSET)
        document.AddChildWithText(limits, "Min", m_Min);
    if (m_Max != UNSET)
        document.AddChildWithText(limits, "Max", m_Max);
    if (m_Status != -1)
        WritePassFail(document, limits, m_Status != 0);
}

void LimitLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    m_Min = document.DirectChildText(node, "Min");
    m_Max = document.DirectChildText(node, "Max");
    m_Status = ReadPassFail(document, node, m_Status);
}

void ResultLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr result = document.CreateChild(parent, ElementName);
    // The lp attribute belongs to the result element here, whereas an input carries it on its "DI"
    // element.
    SetIfNotEmpty(document, result, "lp", m_Lp);
    m_Item.Write(document, result);
    m_Limits.Write(document, result);
}

void ResultLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    IXMLDOMElementPtr result = ElementOf(node);
    m_Lp = document.Attribute(result, "lp");
    m_Item.Read(document, document.FirstChildByName(result, DataItemLog::ElementName));
    // FirstChildByName gives null for a result written without limits. LimitLog::Read then has to
    // return at its name check, which leaves the limits as they were.
    m_Limits.Read(document, document.FirstChildByName(result, LimitLog::ElementName));
}

// ---- LinkLog and ExceptionLog ---------------------------------------------------------

void LinkLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr link = document.CreateChild(parent, ElementName);
    // Both attributes are set even when empty, so a link element has the same shape whatever it
    // holds.
    document.SetAttribute(link, "name", m_Name);
    document.SetAttribute(link, "href", m_Href);
}

void LinkLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    IXMLDOMElementPtr link = ElementOf(node);
    m_Name = document.Attribute(link, "name");
    m_Href = document.Attribute(link, "href");
}

void ExceptionLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr exception = document.CreateChild(parent, ElementName);
    document.SetAttribute(exception, "Class", m_Class);
    document.SetAttribute(exception, "Name", m_Name);
    // IDataLogger::AddException fills file and line together or not at all, so an exception of
    // unknown origin has neither attribute.
    SetIfNotEmpty(document, exception, "File", m_File);
    SetIfNotEmpty(document, exception, "Line", m_Line);
    document.AddChildWithText(exception, "Description", m_Description);
}

void ExceptionLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    IXMLDOMElementPtr exception = ElementOf(node);
    m_Class = document.Attribute(exception, "Class");
    m_Name = document.Attribute(exception, "Name");
    // Absent position attributes come back as empty text, so writing the exception again leaves
    // them out again.
    m_File = document.Attribute(exception, "File");
    m_Line = document.Attribute(exception, "Line");
    m_Description = document.DirectChildText(exception, "Description");
}

// ---- InputsLog and OutputsLog ----------------------------------------------------------

void InputsLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    // The element is created even without any items, so a written data set always has its inputs
    // element.
    IXMLDOMElementPtr inputs = document.CreateChild(parent, ElementName);
    WriteEach(document, inputs, m_Items);
}

void InputsLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (IsNamed(document, node, ElementName))
        ReadEach(document, node, m_Items);
}

void OutputsLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr outputs = document.CreateChild(parent, ElementName);
    // Results come before links whatever the order of the calls. A link added between two results
    // is written after both, and that position cannot be recovered on reading.
    WriteEach(document, outputs, m_Results);
    WriteEach(document, outputs, m_Links);
}

void OutputsLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    ReadEach(document, node, m_Results);
    ReadEach(document, node, m_Links);
}

// ---- DataSetLog --------------------------------------------------------------------------

void DataSetLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr set = document.CreateChild(parent, ElementName);
    // The attributes hold text prepared by the logger. A data set whose duration was never set has
    // no "dur", while a duration of 0 is written as "0".
    SetIfNotEmpty(document, set, "id", m_Id);
    SetIfNotEmpty(document, set, "ts", m_Ts);
    SetIfNotEmpty(document, set, "dur", m_Dur);
    m_Inputs.Write(document, set);
    m_Outputs.Write(document, set);
    // The references sit directly under the data set without an enclosing element, one "DSRef" for
    // each id in the order they were added.
    for (const std::string& reference : m_References) {
        IXMLDOMElementPtr ref = document.CreateChild(set, "DSRef");
        document.SetAttribute(ref, "id", reference);
    }
    // The enclosing element exists only when there is something to put in it, unlike those for
    // inputs and outputs.
    if (!m_Exceptions.empty()) {
        IXMLDOMElementPtr exceptions = document.CreateChild(set, "Exceptions");
        WriteEach(document, exceptions, m_Exceptions);
    }
}

void DataSetLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    IXMLDOMElementPtr set = ElementOf(node);
    m_Id = document.Attribute(set, "id");
    m_Ts = document.Attribute(set, "ts");
    m_Dur = document.Attribute(set, "dur");
    // A missing child arrives in these Read calls as null, so their name check has to come before
    // any other use of the node.
    m_Inputs.Read(document, document.FirstChildByName(set, InputsLog::ElementName));
    m_Outputs.Read(document, document.FirstChildByName(set, OutputsLog::ElementName));
    // Ids are appended in document order to what the list already holds, so Read expects a newly
    // made object.
    for (const IXMLDOMElementPtr& ref : document.ChildrenByName(set, "DSRef"))
        m_References.push_back(document.Attribute(ref, "id"));
    // The test is on the pointer, so a data set written without exceptions skips this step and its
    // list stays as it is.
    if (IXMLDOMElementPtr exceptions = document.FirstChildByName(set, "Exceptions"))
        ReadEach(document, exceptions, m_Exceptions);
}
