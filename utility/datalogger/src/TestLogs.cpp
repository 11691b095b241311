/*
 * Builds the tree of test results: a collection holds tests, a test holds data set collections,
 * and each level writes and reads its children in turn. Timed tests and collections start their
 * clock in the constructor; a test stops it in EndTest, a collection when it is written. A
 * collection's pass result is not stored but worked out from the status of its tests.
 */
#include "TestLogs.h"

#include <algorithm>

#include "ElementLists.h"

using datalog_detail::ReadEach;
using datalog_detail::WriteEach;
using MSXML2::IXMLDOMElementPtr;
using MSXML2::IXMLDOMNode;

// ---- DataSetCollectionLog ----------------------------------------------------------

void DataSetCollectionLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr collection = document.CreateChild(parent, ElementName);
    document.AddChildWithText(collection, "Name", m_Name);
    // The message element is left out when empty; Read gives an empty text for a missing one, so
    // the round trip agrees.
    if (!m_Message.empty())
        document.AddChildWithText(collection, "Message", m_Message);
    WriteEach(document, collection, m_DataSets);
}

void DataSetCollectionLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    m_Name = document.DirectChildText(node, "Name");
    m_Message = document.DirectChildText(node, "Message");
    // The data sets are direct children of the collection, beside Name and Message, and are picked
    // out by their element name alone.
    ReadEach(document, node, m_DataSets);
}

// ---- TestLog -----------------------------------------------------------------------

TestLog::TestLog(bool timed) {
    if (timed)
        StartTiming(m_Timing);
}

void TestLog::EndTest(bool passed, const std::string& errorCodeName, const std::string& errorCodeValue) {
    // For a test that was not built as timed this does nothing, and its times stay as they are.
    StopTiming(m_Timing);
    m_Status = passed ? 1 : 0;
    m_ErrorCodeName = errorCodeName;
    m_ErrorCodeValue = errorCodeValue;
}

void TestLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    IXMLDOMElementPtr test = document.CreateChild(parent, ElementName);
    // The optional texts are written only when they hold something, so a missing attribute or
    // child stands for an empty member.
    if (!m_I.empty())
        document.SetAttribute(test, "I", m_I);
    for (const auto& [name, value] :
         {std::pair{"Name", &m_Name}, std::pair{"ExtendedName", &m_ExtendedName}, std::pair{"NodeName", &m_NodeName}}) {
        if (!value->empty())
            document.AddChildWithText(test, name, *value);
    }
    m_Timing.Write(document, test);
    WriteEach(document, test, m_Collections);
    // A status of -1 means that no result has been set, and no PassFail element is written for it.
    // EndTest sets 1 or 0, written as PASS and FAIL.
    if (m_Status != -1)
        WritePassFail(document, test, m_Status != 0);
    // Both halves must be present; a code name without a value, or the reverse, is not written.
    if (!m_ErrorCodeName.empty() && !m_ErrorCodeValue.empty()) {
        IXMLDOMElementPtr errorCode = document.CreateChild(test, "ErrorCode");
        DataItemLog(m_ErrorCodeName, m_ErrorCodeValue).Write(document, errorCode);
    }
}

void TestLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    m_I = document.Attribute(ElementOf(node), "I");
    m_Name = document.DirectChildText(node, "Name");
    m_ExtendedName = document.DirectChildText(node, "ExtendedName");
    m_NodeName = document.DirectChildText(node, "NodeName");
    // DateTimeLog fills its clocks and its date from separate sibling nodes, hence the two calls.
    m_Timing.Read(document, document.FirstChildByName(node, DateTimeLog::TimeName));
    m_Timing.Read(document, document.FirstChildByName(node, DateTimeLog::DateName));
    ReadEach(document, node, m_Collections);
    // Without a PassFail element the present status is passed through, so a test read into a new
    // object keeps its initial status.
    m_Status = ReadPassFail(document, node, m_Status);
    // The error code members change only when both the element and its data item are there;
    // otherwise they keep their old texts.
    if (IXMLDOMElementPtr errorCode = document.FirstChildByName(node, "ErrorCode")) {
        if (IXMLDOMElementPtr itemNode = document.FirstChildByName(errorCode, DataItemLog::ElementName)) {
            DataItemLog item;
            item.Read(document, itemNode);
            m_ErrorCodeName = item.m_Name;
            m_ErrorCodeValue = item.m_Value;
        }
    }
}

// ---- TestCollectionLog ---------------------------------------------------------------

TestCollectionLog::TestCollectionLog(bool timed) {
    if (timed)
        StartTiming(m_Timing);
}

// Only a status of exactly 1 counts, so one test without a result (-1) fails the whole collection.
// A collection without tests passes, since all_of is true for an empty range.
bool TestCollectionLog::IsPassed() const {
    return std::all_of(m_Tests.begin(), m_Tests.end(), [](const TestLog& test) { return test.m_Status == 1; });
}

void TestCollectionLog::Write(CXMLDomHelper& document, IXMLDOMNode* parent) {
    // Must run before the timing is written, or the stop time and duration would lack this run.
    // Each write of a timed collection moves its stop time to now; an untimed one keeps times that
    // were read in.
    StopTiming(m_Timing);
    IXMLDOMElementPtr collection = document.CreateChild(parent, ElementName);
    document.AddChildWithText(collection, "Name", m_Name);
    m_Timing.Write(document, collection);
    m_Tester.Write(document, collection);
    WriteEach(document, collection, m_Tests);
    m_Image.Write(document, collection);
    m_UUT.Write(document, collection);
    WritePassFail(document, collection, IsPassed());
    // This empty element goes under the parent, as a sibling after the collection and not inside
    // it.
    document.CreateChild(parent, TransformedName);
}

// The PassFail element is not read back, because IsPassed works it out again from the tests. Tests
// are appended to those already held.
void TestCollectionLog::Read(CXMLDomHelper& document, IXMLDOMNode* node) {
    if (!IsNamed(document, node, ElementName))
        return;
    m_Name = document.DirectChildText(node, "Name");
    m_Timing.Read(document, document.FirstChildByName(node, DateTimeLog::TimeName));
    m_Timing.Read(document, document.FirstChildByName(node, DateTimeLog::DateName));
    m_Tester.Read(document, document.FirstChildByName(node, TesterLog::ElementName));
    ReadEach(document, node, m_Tests);
    m_Image.Read(document, document.FirstChildByName(node, ImageLog::ElementName));
    m_UUT.Read(document, document.FirstChildByName(node, UUTLog::ElementName));
}
