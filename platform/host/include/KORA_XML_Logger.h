#pragma once
// The host's result logger. The libraries call the twenty-one virtual
// operations below, in this virtual-table order; the host also keeps the
// ordered list of every call with its arguments (GetCalls), so that tests can
// compare whole call sequences, and writes the XML result log of the run.
// Keeping the calls is on by default and can be switched off
// (SetCallRecording); kora-run switches it off, since a run never reads them
// back, and no argument text is then built.
//
// Call patterns it accepts (the reporters rely on them):
//  * No EndTest: a BeginTest closes the test that is open. The runner's
//    BeginSequenceTest / EndSequenceTest bracket the records of one sequence
//    test and close an open record too.
//  * BeginDataSet without a preceding AddDataSet begins a data set under the
//    last name added in the open test (or "DataSet" when none was). Data sets
//    do not nest: BeginDataSet ends the data set that is open first. Handles
//    count from 1 through the whole log. EndDataSet ends the data set that is
//    open whatever handle it is given, and does nothing when none is open, so
//    the same handle may be ended several times.
//  * Items written while no data set is open belong to the test itself.
//  * SetVerdict / SetVerdictWithValidity may come several times, and items may
//    follow them. A verdict call while a data set is open is the verdict of
//    that data set (a per-entry block) and counts for the test as well: the
//    test's verdict is the AND of all its verdict calls, its validity the AND
//    of the validities given, so a failed entry is never hidden by the entries
//    that pass after it. A data set keeps the AND of the calls made inside it.
//  * Limit calls and SetPassFail apply to the last result item of the open test;
//    with no result item they are kept in the call list and otherwise ignored.
//  * Calls with no open test (before the first BeginTest) open an unnamed one.
//  * SetVerdict leaves the validity as it was (true until a
//    SetVerdictWithValidity says otherwise).
//  * Records opened outside BeginSequenceTest / EndSequenceTest are written
//    directly under ResultLog. A sequence test never ended is written with the
//    verdict ERROR; a verdict text other than PASS or FAIL is written ERROR.
//    Without SetRunVerdict the run verdict is ERROR when a sequence test is,
//    else FAIL when a sequence test or a record outside them failed, else PASS.
//
// Result-log layout (UTF-8, indented):
//   <ResultLog version="1" station=".." uut=".." start="YYYYMMDD_HHMMSS" verdict="PASS|FAIL|ERROR"
//              run="complete|interrupted|incomplete">
//     <SequenceTest name=".." index="1" verdict="PASS|FAIL|ERROR">
//       <Test name=".." id=".." description=".." verdict="PASS|FAIL|NONE" valid="true|false">
//         <Parameter name=".." type="int|double|text" value=".." unit=".." scale="0" radix="10"/>
//         <DataSet name=".." handle="1" verdict="PASS|FAIL" valid="true|false">
//           <Result name=".." type=".." value=".." unit=".." scale="0" radix="10" valid="true"
//                   low=".." high=".." verdict="PASS|FAIL"/>
//         </DataSet>
//       </Test>
//     </SequenceTest>
//     <LogFile kind="BRIX|DLF|EQUIP" path=".."/>   (files handed over to the host)
//   </ResultLog>
// Doubles are written with "%.10g" in the C locale (not-a-number as NaN, the
// infinities as INF and -INF, the XML Schema forms), integers in decimal
// whatever their radix (the radix is an attribute of its own). An empty unit or
// description, a limit or item verdict never set and the verdict and validity
// of a data set without a verdict call are omitted. Attribute
// texts are escaped (& < > " ' and tab, CR, LF as references); well-formed
// UTF-8 is kept, other bytes are read as Windows-1252, and characters XML
// cannot hold become U+FFFD.
//
// The run attribute: "complete" in the final form, "interrupted" when the
// host said so (SetRunInterrupted), "incomplete" in the form kept on disk
// while a run goes on (ToPartialXml, UpdateLogFile): only the finished records
// (ended sequence tests, and records outside them that a later one closed),
// and a run verdict that is FAIL when one of them failed, else ERROR (a run
// that did not finish never passes).
//
// Files are never written through a name that exists: a temporary file
// "<path>.tmp" is created new (O_CREAT | O_EXCL | O_NOFOLLOW, mode 0644; a
// file or a symbolic or hard link of that name is refused), written whole,
// flushed to disk and renamed.
//  * WriteFile writes the final form once (replacing a file at `path`).
//  * A run keeps its log on disk as it goes: BeginLogFile creates the
//    temporary file; each UpdateLogFile publishes the log as it stands, marked
//    incomplete (the first one never replaces a file at `path`); FinishLogFile
//    publishes the final form and leaves no temporary file. Whatever ends the
//    process in between, `path` names a whole, well-formed log of every
//    finished record. Two files take turns under the two names (exchanged in
//    one rename), each written only with what it lacks, so an update costs
//    about what was added since the one before, not the whole log.
//    AbandonLogFile (and the destructor) closes the files and removes the
//    temporary one, leaving what was published.

#include <memory>
#include <string>
#include <vector>

#include "kora_export.h"

struct KORA_EXPORT KORA_XML_LoggerCall {
    std::string operation;          // "BeginTest", "AddDoubleResult", ...
    std::vector<std::string> args;  // texts as given; ints in decimal; doubles "%.10g"; bools "true"/"false"
    std::string ToString() const;   // "AddIntParameter(Carrier Index,0,,0,10)"
};

class KORA_EXPORT KORA_XML_Logger {
  public:
    KORA_XML_Logger();
    virtual ~KORA_XML_Logger();
    KORA_XML_Logger(const KORA_XML_Logger&) = delete;
    KORA_XML_Logger& operator=(const KORA_XML_Logger&) = delete;

    virtual void BeginTest(const std::string& name, int testId, int reserved);
    virtual void SetTestDescription(const std::string& text);
    virtual void SetVerdictWithValidity(bool passed, bool valid);
    virtual void SetVerdict(bool passed);
    virtual void AddDataSet(const std::string& name);
    virtual int BeginDataSet();
    virtual void EndDataSet(int handle);
    virtual void AddIntParameter(const std::string& name, int value, const std::string& unit, int scale,
                                 int radix);
    virtual void AddDoubleParameter(const std::string& name, double value, const std::string& unit, int scale,
                                    int radix);
    virtual void AddTextParameter(const std::string& name, const std::string& value, const std::string& unit,
                                  int scale, int radix);
    virtual void AddTextParameterNoUnit(const std::string& name, const std::string& value, int scale,
                                        int radix);
    virtual void AddIntResult(const std::string& name, int value, const std::string& unit, int scale,
                              int radix, bool valid);
    virtual void AddDoubleResult(const std::string& name, double value, const std::string& unit, int scale,
                                 int radix, bool valid);
    virtual void AddTextResult(const std::string& name, const std::string& value, const std::string& unit,
                               int scale, int radix, bool valid);
    virtual void SetLimits(double low, double high);
    virtual void SetTextLimits(const std::string& low, const std::string& high);
    virtual void SetLowLimit(double low);
    virtual void SetTextLowLimit(const std::string& low);
    virtual void SetHighLimit(double high);
    virtual void SetTextHighLimit(const std::string& high);
    virtual void SetPassFail(bool passed);

    // --- host side --------------------------------------------------------
    void SetRunInfo(const std::string& station, const std::string& uut, const std::string& startTime);
    void BeginSequenceTest(const std::string& name);
    void EndSequenceTest(const std::string& verdict);  // "PASS", "FAIL" or "ERROR"
    void AddLogFile(const std::string& kind, const std::string& path);
    void SetRunVerdict(const std::string& verdict);
    // The run was interrupted: the final form says run="interrupted".
    void SetRunInterrupted(bool interrupted);

    // Whether the calls are kept (on by default).
    void SetCallRecording(bool on);
    bool GetCallRecording() const;
    const std::vector<KORA_XML_LoggerCall>& GetCalls() const;
    std::vector<std::string> GetCallStrings() const;
    void ClearCalls();
    size_t GetRecordCount() const;  // records opened by BeginTest

    // The whole log as XML text (the final form), and written atomically to a
    // native path.
    std::string ToXml() const;
    bool WriteFile(const std::string& nativePath, std::string* error = nullptr) const;
    // The log as a run that ends now without finishing would leave it.
    std::string ToPartialXml() const;

    // The result log of a run, kept on disk as the run goes (see above).
    // False with the reason in `error` when a step fails.
    bool BeginLogFile(const std::string& nativePath, std::string* error = nullptr);
    bool UpdateLogFile(std::string* error = nullptr);
    bool FinishLogFile(std::string* error = nullptr);
    void AbandonLogFile();

  private:
    struct Impl;
    std::unique_ptr<Impl> m_Impl;
};
