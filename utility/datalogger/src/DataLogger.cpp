// The data-logger interface: the log tree and the operations that grow and
// fill it; the factory and its version.

#include "DataLogger.h"

#include <string>

#include "ErrorNames.h"
#include "TestLogs.h"

namespace {

// Read only by CreateDataLogger and GetDataLoggerVersion. A change therefore affects the loggers
// made afterwards, while those already made keep their class.
std::int32_t g_dataLoggerVersion = 0;

// The log tree keeps its numbers as text, where empty text stands for an absent attribute. Zero
// gives "0", which is not empty, so a data set with id 0 still gets its id attribute.
std::string Decimal(std::int32_t value) {
    return std::to_string(value);
}

}  // namespace

IDataLogger::IDataLogger() = default;
IDataLogger::~IDataLogger() = default;

// The Current functions build on each other, each taking the last entry of its own list and giving
// null when a level above is missing. No separate cursor is kept, so an ended test stays current
// until another is added or it is removed. The pointer goes into a vector and may dangle after the
// next append to it, so use it at once and do not store it.
TestLog* IDataLogger::CurrentTest() {
    return m_root && !m_root->m_Tests.empty() ? &m_root->m_Tests.back() : nullptr;
}

// Only the last test is searched. Right after AddTest there is no current collection, and
// AddDataSet has no effect until AddDataSetCollection has been called for the new test.
DataSetCollectionLog* IDataLogger::CurrentCollection() {
    TestLog* test = CurrentTest();
    return test && !test->m_Collections.empty() ? &test->m_Collections.back() : nullptr;
}

DataSetLog* IDataLogger::CurrentDataSet() {
    DataSetCollectionLog* collection = CurrentCollection();
    return collection && !collection->m_DataSets.empty() ? &collection->m_DataSets.back() : nullptr;
}

// Inputs, links and exceptions added after a result do not change which result is current, because
// only the results list is looked at.
ResultLog* IDataLogger::CurrentResult() {
    DataSetLog* set = CurrentDataSet();
    return set && !set->m_Outputs.m_Results.empty() ? &set->m_Outputs.m_Results.back() : nullptr;
}

void IDataLogger::GetXml(std::string& output) {
    if (!m_root)
        return;
    // Cleared only once a log is known to exist, so without one the caller's text keeps its old
    // contents.
    output.clear();
    SerializeToXml(*m_root, output);
}

// The whole tree is freed without being serialised, so any GetXml call has to come first.
// Afterwards the operations that fill the log do nothing until NewLog.
void IDataLogger::Close() {
    m_root.reset();
}

bool IDataLogger::IsOpen() {
    return m_root != nullptr;
}

void IDataLogger::Transform(const std::string&, std::string&, const std::string&, bool) {}

std::int32_t IDataLogger::NewLog(const std::string& name) {
    auto root = std::make_unique<TestCollectionLog>(true);
    root->m_Name = name;
    // The new tree replaces the old one only when it is complete, so an exception while building
    // it leaves the earlier log in place. A log that is still open is destroyed here with all its
    // tests.
    m_root = std::move(root);
    return 0;
}

void IDataLogger::SetUUT(const std::string& id, const std::string& swBuildId, const std::string& type,
                         const std::string& basebandId, const std::string& deviceSerialNo) {
    if (!m_root)
        return;
    // The shorter overload fills the four common fields, and only this one sets the serial number.
    // A later call of a shorter overload keeps the serial number set here.
    SetUUT(id, swBuildId, type, basebandId);
    m_root->m_UUT.m_DeviceSerialNo = deviceSerialNo;
}

void IDataLogger::SetUUT(const std::string& id, const std::string& swBuildId, const std::string& type,
                         const std::string& basebandId) {
    if (!m_root)
        return;
    UUTLog& uut = m_root->m_UUT;
    uut.m_ID = id;
    uut.m_SWBuildID = swBuildId;
    uut.m_Type = type;
    uut.m_BasebandID = basebandId;
}

// Omitted values are passed on as empty text, so they overwrite what an earlier call had set.
// After a full call, SetUUT("A") leaves the software build, type and baseband id empty.
void IDataLogger::SetUUT(const std::string& id, const std::string& swBuildId, const std::string& type) {
    SetUUT(id, swBuildId, type, std::string());
}

void IDataLogger::SetUUT(const std::string& id, const std::string& swBuildId) {
    SetUUT(id, swBuildId, std::string(), std::string());
}

void IDataLogger::SetUUT(const std::string& id) {
    SetUUT(id, std::string(), std::string(), std::string());
}

void IDataLogger::SetImage(const std::string& itemName, const std::string& itemValue, const std::string& fileName,
                           const std::string& uncFileName) {
    if (!m_root)
        return;
    // A log has one image record, so a second call replaces all four values of the first.
    ImageLog& image = m_root->m_Image;
    image.m_ItemName = itemName;
    image.m_ItemValue = itemValue;
    image.m_Filename = fileName;
    image.m_UNCFilename = uncFileName;
}

void IDataLogger::SetTester(const std::string& name, const std::string& type) {
    if (!m_root)
        return;
    m_root->m_Tester.m_Name = name;
    m_root->m_Tester.m_Type = type;
}

// The result is 0 with or without an open log, so it does not tell the caller whether the entry
// was stored. Entries are appended without a check for equal names.
std::int32_t IDataLogger::AddVersion(const std::string& name, const std::string& value) {
    if (m_root)
        m_root->m_Tester.m_Versions.emplace_back(name, value);
    return 0;
}

std::int32_t IDataLogger::AddEquipmentConfig(const std::string& name, const std::string& value, bool withFormat,
                                             const std::string& format) {
    if (!m_root)
        return 0;
    DataItemLog& item = m_root->m_Tester.m_EquipmentConfig.emplace_back(name, value);
    // The format counts only when withFormat is true. Even then an empty one gives no "F" element,
    // because DataItemLog::Write leaves out empty text.
    if (withFormat)
        item.m_Format = format;
    return 0;
}

std::int32_t IDataLogger::AddEquipmentConfig(const std::string& name, const std::string& value) {
    return AddEquipmentConfig(name, value, false, std::string());
}

std::int32_t IDataLogger::AddPCConfig(const std::string& name, const std::string& value) {
    if (m_root)
        m_root->m_Tester.m_PCConfig.emplace_back(name, value);
    return 0;
}

// Adding a test does not end the one before it. A test that never gets EndTest keeps status -1 and
// makes the whole run fail.
std::int32_t IDataLogger::AddTest(const std::string& name, std::int32_t index) {
    if (m_root) {
        TestLog& test = m_root->m_Tests.emplace_back(true);
        test.m_Name = name;
        test.m_I = Decimal(index);
    }
    return 0;
}

std::int32_t IDataLogger::AddTest(const std::string& name) {
    // The index text is not set here, unlike in the overload that takes an index.
    if (m_root)
        m_root->m_Tests.emplace_back(true).m_Name = name;
    return 0;
}

void IDataLogger::SetTestExtendedName(const std::string& text) {
    if (TestLog* test = CurrentTest())
        test->m_ExtendedName = text;
}

void IDataLogger::SetTestNodeName(const std::string& text) {
    if (TestLog* test = CurrentTest())
        test->m_NodeName = text;
}

void IDataLogger::EndTest(bool passed, const std::string& errorCodeName, const std::string& errorCodeValue) {
    if (TestLog* test = CurrentTest())
        test->EndTest(passed, errorCodeName, errorCodeValue);
}

// The test goes with all its collections, and the test before it becomes current again, even if it
// has ended. The check for an empty list is needed because pop_back on an empty vector is
// undefined.
void IDataLogger::RemoveLastTest() {
    if (m_root && !m_root->m_Tests.empty())
        m_root->m_Tests.pop_back();
}

std::int32_t IDataLogger::AddDataSetCollection(const std::string& name) {
    return AddDataSetCollection(name, std::string());
}

std::int32_t IDataLogger::AddDataSetCollection() {
    return AddDataSetCollection(std::string(), std::string());
}

// The collection goes into the last test. Without a test nothing is stored, and the result is 0
// all the same.
std::int32_t IDataLogger::AddDataSetCollection(const std::string& name, const std::string& message) {
    if (TestLog* test = CurrentTest()) {
        DataSetCollectionLog& collection = test->m_Collections.emplace_back();
        collection.m_Name = name;
        collection.m_Message = message;
    }
    return 0;
}

void IDataLogger::AddDataSet(std::int32_t id) {
    if (DataSetCollectionLog* collection = CurrentCollection()) {
        DataSetLog& set = collection->m_DataSets.emplace_back();
        set.m_Id = Decimal(id);
        // The time stamp is the root's elapsed time when the data set is added. The root needs no
        // check, since a current collection exists only inside one. The cast keeps 32 bits and
        // prints them unsigned, so the text is never negative and starts again from 0 after 2^32
        // ms, about 49.7 days.
        set.m_Ts = std::to_string(static_cast<std::uint32_t>(m_root->ElapsedMilliseconds()));
    }
}

void IDataLogger::SetDataSetDuration(std::int32_t duration) {
    if (DataSetLog* set = CurrentDataSet())
        set->m_Dur = Decimal(duration);
}

// References are appended in call order and repeated ids are kept, each becoming its own "DSRef"
// element.
void IDataLogger::AddDataSetReference(std::int32_t id) {
    if (DataSetLog* set = CurrentDataSet())
        set->m_References.push_back(Decimal(id));
}

std::int32_t IDataLogger::AddException(const CApplicationException& exception) {
    if (DataSetLog* set = CurrentDataSet()) {
        ExceptionLog& log = set->m_Exceptions.emplace_back();
        log.m_Class = exception.GetCategoryName();
        log.m_Name = exception.GetErrorName();
        log.m_Description = exception.GetText();
        // The -1 stands for an unknown position. If GetFileAndLine leaves it, both file and line
        // stay unset, so the log never shows one without the other.
        std::int32_t line = -1;
        std::string file = exception.GetFileAndLine(line);
        if (line != -1) {
            log.m_File = std::move(file);
            log.m_Line = Decimal(line);
        }
    }
    return 0;
}

std::int32_t IDataLogger::AddInput(const std::string& name, const std::string& value, const std::string& unit,
                                   std::int32_t lp, std::int32_t base) {
    if (DataSetLog* set = CurrentDataSet()) {
        DataItemLog& item = set->m_Inputs.m_Items.emplace_back(name, value);
        item.m_Unit = unit;
        // The usual values, lp 0 and base 10, are left unset to keep them out of the XML. An input
        // with lp 3 and base 16 gets both attributes, one with lp 0 and base 10 gets neither.
        if (lp != 0)
            item.m_Lp = Decimal(lp);
        if (base != 10)
            item.m_Base = Decimal(base);
    }
    return 0;
}

std::int32_t IDataLogger::AddInput(const std::string& name, const std::string& value, std::int32_t lp,
                                   std::int32_t base) {
    return AddInput(name, value, std::string(), lp, base);
}

std::int32_t IDataLogger::AddResult(const std::string& name, const std::string& value, const std::string& unit,
                                    std::int32_t lp, std::int32_t base, bool valid) {
    if (DataSetLog* set = CurrentDataSet()) {
        // This entry becomes the current result, so the limit setters that belong to it must be
        // called before the next AddResult.
        ResultLog& result = set->m_Outputs.m_Results.emplace_back();
        result.m_Item.m_Name = name;
        result.m_Item.m_Value = value;
        result.m_Item.m_Unit = unit;
        if (base != 10)
            result.m_Item.m_Base = Decimal(base);
        // Only an invalid result is marked; a valid one carries no attribute at all.
        if (!valid)
            result.m_Item.m_Invalid = "true";
        // Unlike for an input, lp is stored on the result itself, while base goes to the item
        // inside it.
        if (lp != 0)
            result.m_Lp = Decimal(lp);
    }
    return 0;
}

std::int32_t IDataLogger::AddResult(const std::string& name, const std::string& value, std::int32_t lp,
                                    std::int32_t base, bool valid) {
    return AddResult(name, value, std::string(), lp, base, valid);
}

void IDataLogger::AddLink(const std::string& name, const std::string& href) {
    if (DataSetLog* set = CurrentDataSet()) {
        // Links have a list of their own, so limits set after this call still go to the last
        // result.
        LinkLog& link = set->m_Outputs.m_Links.emplace_back();
        link.m_Name = name;
        link.m_Href = href;
    }
}

void IDataLogger::SetLimits(const std::string& min, const std::string& max) {
    SetLimitMin(min);
    SetLimitMax(max);
}

// Applies to the last result of the last data set and is dropped when there is none. A text equal
// to LimitLog::UNSET counts as no limit when written.
void IDataLogger::SetLimitMin(const std::string& min) {
    if (ResultLog* result = CurrentResult())
        result->m_Limits.m_Min = min;
}

void IDataLogger::SetLimitMax(const std::string& max) {
    if (ResultLog* result = CurrentResult())
        result->m_Limits.m_Max = max;
}

void IDataLogger::SetLimitStatus(bool passed) {
    // Setting either status is enough for the limits element to be written, even without a minimum
    // or maximum. It does not touch the test's status, which EndTest receives separately.
    if (ResultLog* result = CurrentResult())
        result->m_Limits.m_Status = passed ? 1 : 0;
}

void IDataLogger::SetStylesheet(const std::string&) {}

bool IDataLogger::IsPassed() {
    // False without an open log, so a caller cannot tell that case from a failed run.
    return m_root && m_root->IsPassed();
}

// ---- factory ------------------------------------------------------------------

std::int32_t GetDataLoggerVersion() {
    return g_dataLoggerVersion;
}

// The number is not checked here; an unknown one shows up only when CreateDataLogger throws.
void SetDataLoggerVersion(std::int32_t version) {
    g_dataLoggerVersion = version;
}

// The caller owns the returned object and must delete it, as CXMLDataLoggerAdapter does by holding
// its loggers in unique_ptr.
IDataLogger* CreateDataLogger() {
    switch (g_dataLoggerVersion) {
        case 0:
            return new XmlDataLogger();
        case 1:
            return new StreamDataLogger();
        default:
            // An unknown version ends in an exception, not in a null pointer. Version 2, for
            // instance, gives a message ending in "version: 2".
            throw CApplicationException(ErrorNames::GENERAL_EXCEPTION,
                                        "Unknown XML Data Logger version requested, version: " +
                                            Decimal(g_dataLoggerVersion),
                                        std::string(), -1, std::string());
    }
}
