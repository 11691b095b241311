#pragma once
// The measured content of the XML data log: data items, results with their
// limits, links, exceptions, and the data set that holds inputs, outputs,
// references to other data sets and exceptions.
//
//   "DI" [lp?, base?, invalid?]: "N"; "V" or "link"; "U"?; "F"?
//   "Result" [lp?]: "DI"; "Limits"? {"Min"?, "Max"?, "PassFail"?}
//   "Link" [name, href]
//   "Exception" [Class, Name, File?, Line?]: "Description"
//   "DataSet" [id?, ts?, dur?]: "Inputs" {"DI"*}; "Outputs" {"Result"*,
//       "Link"*}; "DSRef" [id]*; "Exceptions"? {"Exception"*}
// A question mark marks what is written only when its value is not empty (or,
// for "Limits", when a limit is set); everything else is always written.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "LogElement.h"

// The log's name/value record. A value that begins with a double quote and
// "file://" is a link to a file: it is written as "link" without those eight
// characters, and read back with them.
class DataItemLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "DI";

    DataItemLog() = default;
    DataItemLog(std::string name, std::string value) : m_Name(std::move(name)), m_Value(std::move(value)) {}

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_Name;
    std::string m_Value;
    std::string m_Unit;
    std::string m_Format;
    std::string m_Lp;
    std::string m_Base;
    std::string m_Invalid;
};

// The marker of a limit that is not set.
inline constexpr const char UNSET[] = "UNSET";

class LimitLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "Limits";

    // Set when Min or Max is not "UNSET" or the status is not -1.
    bool IsSet() const;

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_Min = UNSET;
    std::string m_Max = UNSET;
    std::int32_t m_Status = -1;  // -1 not set, 1 passed, 0 failed
};

class ResultLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "Result";

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    DataItemLog m_Item;
    LimitLog m_Limits;
    std::string m_Lp;
};

class LinkLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "Link";

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_Name;
    std::string m_Href;
};

class ExceptionLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "Exception";

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_Class;
    std::string m_Name;
    std::string m_Description;
    std::string m_File;
    std::string m_Line;
};

class InputsLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "Inputs";

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::vector<DataItemLog> m_Items;
};

class OutputsLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "Outputs";

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::vector<ResultLog> m_Results;
    std::vector<LinkLog> m_Links;
};

class DataSetLog : public ILogElement {
  public:
    static constexpr const char ElementName[] = "DataSet";

    void Write(CXMLDomHelper& document, MSXML2::IXMLDOMNode* parent) override;
    void Read(CXMLDomHelper& document, MSXML2::IXMLDOMNode* node) override;

    std::string m_Id;
    std::string m_Ts;
    std::string m_Dur;
    InputsLog m_Inputs;
    OutputsLog m_Outputs;
    std::vector<std::string> m_References;  // ids of other data sets
    std::vector<ExceptionLog> m_Exceptions;
};
