#pragma once
// The XML data loggers: one run of a test sequence recorded as an XML data log.
//
// IDataLogger owns the root collection of the log (null while no log is open),
// grows the tree test by test and data set by data set, fills the station
// records and serialises the tree. Operations on "current" elements address
// the newest ones: the last test of the root, its last data-set collection,
// that collection's last data set and that data set's last result. An
// operation whose element is missing does nothing and reports nothing.
//
// XmlDataLogger saves the log as an XML file, optionally with a stylesheet
// instruction and a gzip copy, and applies XSL stylesheets to saved logs.
// StreamDataLogger also hands the XML text of each ended test and of the whole
// log to two of the UI manager's output callbacks.
//
// Files saved by Save:
//  * the XML file: the given name with its extension replaced by ".xml" (only
//    a dot in the last path component counts: "logs.v2\run" gives
//    "logs.v2\run.xml", "a.b.c" gives "a.b.xml"), written whole by the DOM (a
//    UTF-8 declaration, CRLF line ends, one tab per level);
//  * with a gzip copy: the same document as Windows-1252 text behind an
//    encoding declaration, gzip-compressed, under the name exactly as given
//    ("run.gz" next to "run.xml"), or the name + ".gz" when that is the XML
//    name itself ("run.xml" gives "run.xml" and "run.xml.gz"). The copy is
//    written to a temporary name and renamed when complete; a copy that cannot
//    be written is reported through the UI manager's LogError and leaves no
//    file.
// Names are Windows paths ("C:\logs\run" lies under $KORA_ROOT), or native
// paths when they start with '/' and hold no backslash.
//
// A DOM failure in Save, Transform or an element writer (a value holding a
// character XML cannot carry, say) raises the COM error exception; the log
// stays open and no XML file is written.
//
// The loggers are used by one thread at a time and take no locks.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "ApplicationException.h"
#include "kora_export.h"

class TestCollectionLog;
class TestLog;
class DataSetCollectionLog;
class DataSetLog;
class ResultLog;
class IUIManager;

class KORA_EXPORT IDataLogger {
  public:
    IDataLogger();
    IDataLogger(const IDataLogger&) = delete;
    IDataLogger& operator=(const IDataLogger&) = delete;

    // Virtual operations, in slot order.
    virtual ~IDataLogger();
    virtual void Save(const std::string& fileName, bool closeAfterwards, bool gzipCopy) = 0;
    // With an open log: the output receives the log's XML text (UTF-8);
    // without one it is left unchanged.
    virtual void GetXml(std::string& output);
    virtual void Close();
    virtual bool IsOpen();
    // Nothing here; see XmlDataLogger and StreamDataLogger.
    virtual void Transform(const std::string& source, std::string& output, const std::string& xslFileName,
                           bool fromFiles);
    // A new timed root collection named `name` replaces the open log.
    virtual std::int32_t NewLog(const std::string& name);
    virtual void SetUUT(const std::string& id, const std::string& swBuildId, const std::string& type,
                        const std::string& basebandId, const std::string& deviceSerialNo);
    // The shorter forms keep the serial number and empty the fields they do
    // not take (SWBuildID, Type, BasebandID).
    virtual void SetUUT(const std::string& id, const std::string& swBuildId, const std::string& type,
                        const std::string& basebandId);
    virtual void SetUUT(const std::string& id, const std::string& swBuildId, const std::string& type);
    virtual void SetUUT(const std::string& id, const std::string& swBuildId);
    virtual void SetUUT(const std::string& id);
    virtual void SetImage(const std::string& itemName, const std::string& itemValue, const std::string& fileName,
                          const std::string& uncFileName);
    virtual void SetTester(const std::string& name, const std::string& type);
    virtual std::int32_t AddVersion(const std::string& name, const std::string& value);
    virtual std::int32_t AddEquipmentConfig(const std::string& name, const std::string& value, bool withFormat,
                                            const std::string& format);
    virtual std::int32_t AddEquipmentConfig(const std::string& name, const std::string& value);
    virtual std::int32_t AddPCConfig(const std::string& name, const std::string& value);
    // A timed test with I = the index as decimal text (or empty).
    virtual std::int32_t AddTest(const std::string& name, std::int32_t index);
    virtual std::int32_t AddTest(const std::string& name);
    virtual void SetTestExtendedName(const std::string& text);
    virtual void SetTestNodeName(const std::string& text);
    virtual void EndTest(bool passed, const std::string& errorCodeName, const std::string& errorCodeValue);
    virtual void RemoveLastTest();
    virtual std::int32_t AddDataSetCollection(const std::string& name);
    virtual std::int32_t AddDataSetCollection();
    virtual std::int32_t AddDataSetCollection(const std::string& name, const std::string& message);
    // A data set with id = the integer and ts = the milliseconds since the
    // log was opened.
    virtual void AddDataSet(std::int32_t id);
    virtual void SetDataSetDuration(std::int32_t duration);
    virtual void AddDataSetReference(std::int32_t id);
    // Class, Name and Description from the exception; File and Line too when
    // its line is not -1.
    virtual std::int32_t AddException(const CApplicationException& exception);
    // lp is written when not 0, base when not 10.
    virtual std::int32_t AddInput(const std::string& name, const std::string& value, const std::string& unit,
                                  std::int32_t lp, std::int32_t base);
    virtual std::int32_t AddInput(const std::string& name, const std::string& value, std::int32_t lp,
                                  std::int32_t base);
    // The result's item carries base (when not 10) and invalid "true" (when
    // not valid); the result itself carries lp (when not 0).
    virtual std::int32_t AddResult(const std::string& name, const std::string& value, const std::string& unit,
                                   std::int32_t lp, std::int32_t base, bool valid);
    virtual std::int32_t AddResult(const std::string& name, const std::string& value, std::int32_t lp,
                                   std::int32_t base, bool valid);
    virtual void AddLink(const std::string& name, const std::string& href);
    virtual void SetLimits(const std::string& min, const std::string& max);
    virtual void SetLimitMin(const std::string& min);
    virtual void SetLimitMax(const std::string& max);
    virtual void SetLimitStatus(bool passed);
    // Nothing here; XmlDataLogger keeps the path.
    virtual void SetStylesheet(const std::string& path);
    // False without a log; else whether the run passed (every test passed; a
    // test never ended does not count as passed).
    virtual bool IsPassed();

  protected:
    // The current elements (null when missing).
    TestLog* CurrentTest();
    DataSetCollectionLog* CurrentCollection();
    DataSetLog* CurrentDataSet();
    ResultLog* CurrentResult();

    std::unique_ptr<TestCollectionLog> m_root;
};

class KORA_EXPORT XmlDataLogger : public IDataLogger {
  public:
    XmlDataLogger();
    ~XmlDataLogger() override;

    // Without an open log nothing happens. See the header comment for the
    // files written; closes the log afterwards when asked.
    void Save(const std::string& fileName, bool closeAfterwards, bool gzipCopy) override;
    // Applies the XSL file to the XML file and replaces the output file's
    // content with the result in Windows-1252 (the flag is not used here).
    void Transform(const std::string& source, std::string& output, const std::string& xslFileName,
                   bool fromFiles) override;
    // Saved logs carry an instruction that names it as their stylesheet.
    void SetStylesheet(const std::string& path) override;

    // The XML file name Save uses for a given name.
    static std::string XmlFileName(const std::string& fileName);
    // The gzip copy's name Save uses for a given name.
    static std::string GzipFileName(const std::string& fileName);

  protected:
    std::string m_stylesheet;
};

// The UI manager's output callback slots that StreamDataLogger writes to.
inline constexpr std::size_t DATALOG_CALLBACK_TEST_XML = 5;
inline constexpr std::size_t DATALOG_CALLBACK_LOG_XML = 6;

class KORA_EXPORT StreamDataLogger : public XmlDataLogger {
  public:
    StreamDataLogger();
    ~StreamDataLogger() override;

    // fromFiles true: as XmlDataLogger. False: `source` is XML text in UTF-8
    // (as GetXml gives it) and the result goes into `output` as text in
    // Windows-1252; only the stylesheet is read from a file.
    void Transform(const std::string& source, std::string& output, const std::string& xslFileName,
                   bool fromFiles) override;
    // Ends the current test, then hands its XML text (when not empty) to the
    // test-text callback.
    void EndTest(bool passed, const std::string& errorCodeName, const std::string& errorCodeValue) override;
    // Hands the log's XML text (when not empty) to the log-text callback, then
    // saves without a gzip copy.
    virtual void SaveAndPublish(const std::string& fileName, bool closeAfterwards);
};

// A new logger of the process's data-logger version, owned by the caller:
// 0 XmlDataLogger, 1 StreamDataLogger. Any other version raises
// CApplicationException "GENERAL_EXCEPTION" "Unknown XML Data Logger version
// requested, version: <n>".
KORA_EXPORT IDataLogger* CreateDataLogger();

// The data-logger version (0 unless a test sets it; nothing in the system
// does).
std::int32_t GetDataLoggerVersion();
void SetDataLoggerVersion(std::int32_t version);

// Where the loggers report what has no result to carry it (a gzip copy that
// could not be written): the library's UI manager, or the one installed here
// (null restores the default). Returns the one replaced.
IUIManager* SetDataLoggerUIManager(IUIManager* manager);
