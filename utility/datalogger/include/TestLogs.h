#pragma once
// The upper levels of the XML data log:
//
//   "TestCollection": "Name"; "Time"; "Date"; "Tester"; "Test"*; "Image";
//       "UUT"; "PassFail" (the run's status); then, beside it under the same
//       parent, an empty "Transformed"
//   "Test" [I?]: "Name"?; "ExtendedName"?; "NodeName"?; "Time"; "Date";
//       "DataSetCollection"*; "PassFail"? (once ended); "ErrorCode"? {"DI"}
//   "DataSetCollection": "Name"; "Message"?; "DataSet"*

#include <cstdint>
#include <string>
#include <vector>

#include "DataSetLogs.h"
#include "StationLogs.h"

class DataSetCollectionLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "DataSetCollection";

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_Name;
    std::string m_Message;
    std::vector<DataSetLog> m_DataSets;
};

class TestLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "Test";

    // A timed test starts its stopwatch now (Date and Start).
    explicit TestLog(bool timed = false);

    // Stop time and duration (when timed), the status (1 passed, 0 failed)
    // and the error code's name and value.
    void EndTest(bool passed, const std::string& errorCodeName, const std::string& errorCodeValue);

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_I;
    std::string m_Name;
    std::string m_ExtendedName;
    std::string m_NodeName;
    DateTimeLog m_Timing;
    std::vector<DataSetCollectionLog> m_Collections;
    std::int32_t m_Status = -1;  // -1 not set (never ended), 1 passed, 0 failed
    std::string m_ErrorCodeName;
    std::string m_ErrorCodeValue;
};

class TestCollectionLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "TestCollection";
    static constexpr const char TransformedName[] = "Transformed";

    // A timed collection starts its stopwatch now (Date and Start).
    explicit TestCollectionLog(bool timed = false);

    // The run passes when every test passed: a test that failed or was never
    // ended (a run cut short) makes it fail; a collection without tests passes.
    bool IsPassed() const;

    // Takes the Stop time and Duration again, so each write records its own end.
    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_Name;
    DateTimeLog m_Timing;
    TesterLog m_Tester;
    std::vector<TestLog> m_Tests;
    ImageLog m_Image;
    UUTLog m_UUT;
};
