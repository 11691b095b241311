// The data loggers: the operations that grow and fill the log, the files Save
// writes (names, stylesheet instruction, gzip copy) and how it fails, the
// transforms, the stream logger's callbacks, the factory and the adapter.

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "DataLogger.h"
#include "ErrorNames.h"
#include "TestLogs.h"
#include "UIManager.h"
#include "XMLDataLoggerAdapter.h"
#include "datalog_test_util.h"
#include "kora_test/planted_files.h"
#include "kora_test/test_files.h"

namespace fs = std::filesystem;

namespace {

using datalog_test::Parse;
using datalog_test::TextOf;
using datalog_test::WorkedExampleClock;

// Drives the loggers, the factory and the adapter through their public calls and checks the XML
// text, the files on disk and the errors that come out. A log is built from the outside in:
// NewLog, then a test, a data-set collection and a data set, after which inputs, results and links
// have a place to go. The text is then read through GetXml or from what Save left in a folder. The
// UI manager, the callback table and the logger version are shared by the process, so the tests
// that change them set them back for those that follow.
std::string XmlOf(IDataLogger& logger) {
    std::string text;
    logger.GetXml(text);
    return text;
}

// A logger with one open test, data-set collection and data set.
void OpenDataSet(IDataLogger& logger) {
    // The order matters: a call whose parent element is absent adds nothing. The test is left open
    // here, so IsPassed stays false until the caller ends it.
    logger.NewLog("Run");
    logger.AddTest("T", 1);
    logger.AddDataSetCollection("C");
    logger.AddDataSet(1);
}

// The files of a folder (names only), temporary ones included.
std::vector<std::string> FilesIn(const fs::path& folder) {
    // Names are relative to the folder and include subfolders, as in "logs.v2/run.xml". Folders
    // themselves are not listed, so a folder standing at a file's name does not show up.
    std::vector<std::string> names;
    for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file())
            names.push_back(fs::relative(entry.path(), folder).string());
    }
    // Directory iteration has no fixed order; sorting lets the result be compared with a literal
    // list, which must therefore be written in sorted order too.
    std::sort(names.begin(), names.end());
    return names;
}

// Reports of the loggers go to a UI manager of the test for its scope.
struct ReportedErrors {
    ReportedErrors() { previous = SetDataLoggerUIManager(&ui); }
    // Runs before the member ui is destroyed, so the loggers do not keep a pointer to a dead
    // manager. Putting back the previous one, and not null, also lets such scopes nest.
    ~ReportedErrors() { SetDataLoggerUIManager(previous); }
    // The loggers hold the address of this object's ui, and a copy would restore the previous
    // manager a second time, so copying is ruled out.
    ReportedErrors(const ReportedErrors&) = delete;
    ReportedErrors& operator=(const ReportedErrors&) = delete;
    std::string Text() const { return ui.Buffer(CUIManagerV1_0::Stream::Error); }

    CUIManagerV1_0 ui;
    IUIManager* previous = nullptr;
};

// ---- building the log -------------------------------------------------------------

TEST(DataLogLogger, GetXmlReplacesTheTextOnlyWhileALogIsOpen) {
    XmlDataLogger logger;
    std::string text = "kept";
    logger.GetXml(text);
    EXPECT_EQ(text, "kept");
    EXPECT_FALSE(logger.IsOpen());
    EXPECT_FALSE(logger.IsPassed());

    EXPECT_EQ(logger.NewLog("First"), 0);
    EXPECT_TRUE(logger.IsOpen());
    EXPECT_TRUE(logger.IsPassed());  // no tests yet
    logger.GetXml(text);
    // rfind with position 0 can match only at the very start, so this is a prefix test; the same
    // form is used for the other texts below.
    EXPECT_EQ(text.rfind("<source><TestCollection><Name>First</Name>", 0), 0u) << text;

    logger.AddTest("old");
    // NewLog on an open log starts over: the test "old" must be gone. A test added without an
    // index is written as a plain <Test>, which the search for "<Test>" finds without matching
    // <TestCollection>.
    logger.NewLog("Second");
    EXPECT_EQ(XmlOf(logger).find("<Test>"), std::string::npos);
    logger.Close();
    EXPECT_FALSE(logger.IsOpen());
}

TEST(DataLogLogger, OperationsWithoutTheirElementDoNothing) {
    XmlDataLogger closed;
    closed.SetUUT("id");
    closed.SetTester("n", "t");
    // Without a log the adding calls still return 0, so the return value does not tell a caller
    // whether anything was added.
    EXPECT_EQ(closed.AddTest("T"), 0);
    EXPECT_EQ(closed.AddVersion("n", "v"), 0);
    closed.EndTest(true, "", "");
    closed.RemoveLastTest();
    closed.Save("never", false, true);
    EXPECT_FALSE(closed.IsOpen());

    const WorkedExampleClock clock;  // the two texts are taken at the same moment
    XmlDataLogger logger;
    logger.NewLog("Run");
    const std::string empty = XmlOf(logger);
    EXPECT_EQ(logger.AddDataSetCollection("C"), 0);  // no test yet
    logger.AddDataSet(1);
    logger.SetDataSetDuration(5);
    logger.AddDataSetReference(2);
    logger.AddResult("P", "1", 0, 10, true);
    logger.SetLimits("1", "2");
    logger.SetLimitStatus(false);
    logger.SetTestExtendedName("x");
    // With no test to end, the failure is dropped and not kept for the run, which is why IsPassed
    // is still true at the end.
    logger.EndTest(false, "E", "1");
    logger.RemoveLastTest();
    EXPECT_EQ(XmlOf(logger), empty);
    EXPECT_TRUE(logger.IsPassed());
}

TEST(DataLogLogger, TheShorterSetUUTFormsKeepTheSerialNumber) {
    struct Case {
        // Lambdas without captures convert to a plain function pointer, so each row can choose its
        // own SetUUT overload.
        void (*set)(IDataLogger&);
        std::vector<std::string> expected;  // ID, SWBuildID, Type, BasebandID, DeviceSerialNo
    } cases[] = {
        {[](IDataLogger& l) { l.SetUUT("i", "s", "t", "b", "n"); }, {"i", "s", "t", "b", "n"}},
        {[](IDataLogger& l) { l.SetUUT("i", "s", "t", "b"); }, {"i", "s", "t", "b", "SN"}},
        {[](IDataLogger& l) { l.SetUUT("i", "s", "t"); }, {"i", "s", "t", "", "SN"}},
        {[](IDataLogger& l) { l.SetUUT("i", "s"); }, {"i", "s", "", "", "SN"}},
        {[](IDataLogger& l) { l.SetUUT("i"); }, {"i", "", "", "", "SN"}},
    };
    for (const Case& c : cases) {
        XmlDataLogger logger;
        logger.NewLog("Run");
        // All five fields are filled first so that a shorter call shows what it does to the rest:
        // SetUUT("i", "s") blanks T0 and B0 but leaves SN.
        logger.SetUUT("I0", "S0", "T0", "B0", "SN");
        c.set(logger);
        MSXML2::IXMLDOMDocument2Ptr doc = Parse(XmlOf(logger));
        MSXML2::IXMLDOMNodePtr uut = doc->getElementsByTagName("UUT")->item(0);
        std::vector<std::string> got;
        for (const char* name : {"ID", "SWBuildID", "Type", "BasebandID", "DeviceSerialNo"})
            got.push_back(uut->selectSingleNode(name)->text().utf8());
        EXPECT_EQ(got, c.expected);
    }
}

TEST(DataLogLogger, InputsResultsAndExceptionsCarryTheirNumbersAsText) {
    const WorkedExampleClock clock;  // the data set's ts is 0
    XmlDataLogger logger;
    OpenDataSet(logger);
    logger.AddInput("Band", "78", 0, 10);
    // Zero for lp and 10 for the base are left out of the XML, so Band gets a bare DI, while 3 and
    // 16 here appear as lp="3" base="16". For a result, lp goes on the Result element and the base
    // on its DI.
    logger.AddInput("Mask", "FF", "hex", 3, 16);
    logger.AddResult("Power", "23.1", "dBm", 2, 10, true);
    logger.AddResult("EVM", "n/a", 0, 8, false);
    // Limits go to the result added last, so the maximum belongs to EVM and Power has no Limits
    // element.
    logger.SetLimitMax("24");
    logger.AddLink("plot", "file://C:/p.png");
    // A negative duration is not clamped or refused; it is written as dur="-5".
    logger.SetDataSetDuration(-5);
    logger.AddDataSetReference(9);
    // An exception made without a source position is written without the File and Line attributes,
    // rather than with empty ones.
    const CApplicationException withoutPlace(ErrorNames::GENERAL_EXCEPTION, "no place");
    const CApplicationException withPlace(ErrorNames::GENERAL_EXCEPTION, "placed", "src/x.cpp", 12);
    EXPECT_EQ(logger.AddException(withoutPlace), 0);
    logger.AddException(withPlace);

    const std::string xml = XmlOf(logger);
    // Fragments that span several elements also pin their order: the link follows the results
    // inside Outputs, and the DSRef comes after Outputs has closed.
    for (const std::string& expected : std::vector<std::string>{
             "<DataSet id=\"1\" ts=\"0\" dur=\"-5\">",
             "<Inputs><DI><N>Band</N><V>78</V></DI><DI lp=\"3\" base=\"16\"><N>Mask</N><V>FF</V><U>hex</U></DI>"
             "</Inputs>",
             "<Result lp=\"2\"><DI><N>Power</N><V>23.1</V><U>dBm</U></DI></Result>",
             "<Result><DI base=\"8\" invalid=\"true\"><N>EVM</N><V>n/a</V></DI><Limits><Max>24</Max></Limits>"
             "</Result><Link name=\"plot\" href=\"file://C:/p.png\"/></Outputs><DSRef id=\"9\"/>",
             "<Exception Class=\"" + withoutPlace.GetCategoryName() +
                 "\" Name=\"GENERAL_EXCEPTION\"><Description>no place</Description></Exception>",
             "<Exception Class=\"" + withPlace.GetCategoryName() +
                 "\" Name=\"GENERAL_EXCEPTION\" File=\"src/x.cpp\" Line=\"12\"><Description>placed</Description>",
         }) {
        EXPECT_NE(xml.find(expected), std::string::npos) << expected << "\nin " << xml;
    }
}

TEST(DataLogLogger, TestsGrowAtTheEndAndTheRunPassesWhenEveryTestPassed) {
    WorkedExampleClock clock;
    XmlDataLogger logger;
    logger.NewLog("Run");
    logger.SetTester("Station", "RF");
    logger.AddVersion("SW", "1.0");
    logger.AddEquipmentConfig("Tester", "Kelpa");
    // The flag decides whether the last argument is kept: true writes it as <F>text</F>, false
    // drops it, so Gain has no F element.
    logger.AddEquipmentConfig("Port", "RF1", true, "text");
    logger.AddEquipmentConfig("Gain", "2", false, "ignored");
    logger.AddPCConfig("OS", "Linux");
    logger.SetImage("shot", "\"file://C:/1.png", "1.png", "\\\\pc\\1.png");
    logger.AddTest("A", -3);
    logger.SetTestExtendedName("A ext");
    logger.SetTestNodeName("node");
    // The clock counts milliseconds. It moves after the log and the test were started, so the data
    // set added below gets ts="1500".
    clock.Advance(1500);
    // A collection without a name still writes an empty Name element, but one without a message
    // writes no Message element.
    logger.AddDataSetCollection();
    logger.AddDataSetCollection("C", "message");
    logger.AddDataSet(4);
    EXPECT_TRUE(logger.IsPassed() == false);  // the test has not ended
    logger.EndTest(true, "", "");
    EXPECT_TRUE(logger.IsPassed());
    logger.AddTest("B");
    logger.EndTest(false, "ERR", "7");
    EXPECT_FALSE(logger.IsPassed());
    // The verdict is worked out from the tests that are still in the log, so removing the failed B
    // makes the run pass again.
    logger.RemoveLastTest();
    EXPECT_TRUE(logger.IsPassed());

    const std::string xml = XmlOf(logger);
    for (const char* expected : {
             "<Tester><Name>Station</Name><Type>RF</Type><SWConfigInfo><Versions><DI><N>SW</N><V>1.0</V></DI>"
             "</Versions></SWConfigInfo><EquipmentConfig><DI><N>Tester</N><V>Kelpa</V></DI><DI><N>Port</N>"
             "<V>RF1</V><F>text</F></DI><DI><N>Gain</N><V>2</V></DI></EquipmentConfig><PCConfig><DI><N>OS</N>"
             "<V>Linux</V></DI></PCConfig></Tester>",
             "<Test I=\"-3\"><Name>A</Name><ExtendedName>A ext</ExtendedName><NodeName>node</NodeName>",
             "<DataSetCollection><Name/></DataSetCollection><DataSetCollection><Name>C</Name>"
             "<Message>message</Message><DataSet id=\"4\" ts=\"1500\"><Inputs/><Outputs/></DataSet>",
             "<Image><DI><N>shot</N><link>C:/1.png</link></DI><Filename>1.png</Filename>"
             "<UNCFilename>\\\\pc\\1.png</UNCFilename></Image>",
         }) {
        EXPECT_NE(xml.find(expected), std::string::npos) << expected << "\nin " << xml;
    }
    EXPECT_EQ(xml.find("<Name>B</Name>"), std::string::npos);
}

TEST(DataLogLogger, ALogWithEveryElementKindReadsBackWhole) {
    WorkedExampleClock clock;
    XmlDataLogger logger;
    datalog_test::FillEveryElementKind(logger);
    // 3723004 ms is 1 h (3600000) + 2 min (120000) + 3 s (3000) + 4 ms, which the log splits into
    // zero-padded fields: 01, 02, 03 and 004.
    clock.Advance(3723004);
    const std::string first = XmlOf(logger);
    EXPECT_NE(first.find("<Duration><MS>004</MS><SS>03</SS><MM>02</MM><HH>01</HH></Duration>"), std::string::npos);

    CXMLDomHelper helper;
    helper.SetDocument(Parse(first));
    TestCollectionLog read;
    // The document element is <source>, so the reader starts one level below it. Reading into a
    // separate object and writing that again must give the same bytes, which catches an element
    // that is written but not read.
    read.Read(helper, helper.FirstChildByName(helper.GetDocument()->documentElement(), "TestCollection"));
    std::string second;
    SerializeToXml(read, second);
    EXPECT_EQ(second, first);
    // The literal is split because C is a hex digit: "\xB0C" would be read as one longer escape.
    // In memory the degree sign is the single byte B0, not UTF-8.
    EXPECT_EQ(read.m_Name, "Temperature \xB0" "C");
    ASSERT_EQ(read.m_Tests.size(), 2u);
    EXPECT_EQ(read.m_Tests[0].m_Status, 0);
    EXPECT_EQ(read.m_Tests[1].m_Status, -1);
}

// ---- saving ---------------------------------------------------------------------------

TEST(DataLogLogger, SaveNamesTheXmlFileByTheLastComponentAndKeepsTheGzipCopyApart) {
    struct Case {
        const char* given;  // below the scratch folder
        // The XML name replaces the text after the last dot of the last path component, so
        // "logs.v2/run" keeps its folder's dot. The gzip copy takes the given name as it is,
        // unless that is the XML name itself: "run.xml" then gives "run.xml.gz", so the copy
        // cannot overwrite the log.
        bool gzip;
        std::vector<std::string> files;
    } cases[] = {
        {"a.b.c", false, {"a.b.xml"}},
        {"run", false, {"run.xml"}},
        {"logs.v2/run", false, {"logs.v2/run.xml"}},
        {"run.gz", true, {"run.gz", "run.xml"}},
        {"run.xml", true, {"run.xml", "run.xml.gz"}},
        {"logs.v2/run.log", true, {"logs.v2/run.log", "logs.v2/run.xml"}},
    };
    for (const Case& c : cases) {
        // A new folder for each case, so the list holds only the files of that one save.
        const kora_test::ScratchFolder folder;
        fs::create_directories(folder / "logs.v2");
        XmlDataLogger logger;
        logger.NewLog("Run");
        // The second argument closes the log after saving; with false it stays open, as checked
        // below.
        logger.Save((folder / c.given).string(), false, c.gzip);
        EXPECT_EQ(FilesIn(folder.Root()), c.files) << c.given;
        EXPECT_TRUE(logger.IsOpen());
        const std::string xmlFile = XmlDataLogger::XmlFileName((folder / c.given).string());
        EXPECT_TRUE(Parse(kora_test::ReadFileBytes(xmlFile))) << xmlFile;
        if (c.gzip) {
            EXPECT_TRUE(Parse(datalog_test::ReadGzip(XmlDataLogger::GzipFileName((folder / c.given).string()))));
        }
    }
}

TEST(DataLogLogger, NamesFollowTheWindowsPathRules) {
    // Backslash and slash both separate components, even mixed in one path. A leading dot counts
    // as the start of an extension, so ".hidden" becomes ".xml", and an empty name gives ".xml"
    // for the log and stays empty for the copy.
    struct Case {
        const char* given;
        const char* xml;
        const char* gzip;
    } cases[] = {
        {"C:\\logs.v2\\run", "C:\\logs.v2\\run.xml", "C:\\logs.v2\\run"},
        {"C:\\logs\\a.b.c", "C:\\logs\\a.b.xml", "C:\\logs\\a.b.c"},
        {"C:\\logs.v2/run", "C:\\logs.v2/run.xml", "C:\\logs.v2/run"},
        {"run.xml", "run.xml", "run.xml.gz"},
        {".hidden", ".xml", ".hidden"},
        {"", ".xml", ""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(XmlDataLogger::XmlFileName(c.given), c.xml) << c.given;
        EXPECT_EQ(XmlDataLogger::GzipFileName(c.given), c.gzip) << c.given;
    }

    // A Windows path lies under KORA_ROOT.
    const fs::path folder = kora_test::TestRoot() / "dl-windows";
    // Unlike a scratch folder this one has a fixed name, so files from an earlier run could still
    // be there and would spoil the comparison.
    fs::remove_all(folder);
    fs::create_directories(folder / "logs.v2");
    XmlDataLogger logger;
    logger.NewLog("Run");
    logger.Save("C:\\dl-windows\\logs.v2\\run", true, true);
    EXPECT_EQ(FilesIn(folder), (std::vector<std::string>{"logs.v2/run", "logs.v2/run.xml"}));
    EXPECT_FALSE(logger.IsOpen());
}

TEST(DataLogLogger, TheSavedFileCarriesTheStylesheetInstructionAndTheCopyItsEncoding) {
    const kora_test::ScratchFolder folder;
    XmlDataLogger logger;
    // Set before NewLog: the stylesheet belongs to the logger and outlives the start of a new log.
    logger.SetStylesheet("C:\\styles\\log.xsl");
    // 0x81 is a byte Windows-1252 leaves undefined: the copy refers to it.
    logger.NewLog("Temp \xB0" "C \x81");
    logger.Save((folder / "run.gz").string(), true, true);

    const std::string saved = kora_test::ReadFileBytes(folder / "run.xml");
    // The log's bytes are converted from Windows-1252 to UTF-8, so B0 becomes C2 B0 and 81 becomes
    // C2 81. This file is indented with tabs and CRLF line ends.
    EXPECT_EQ(saved.rfind("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
                          "<?xml-stylesheet href=\"file://C:\\styles\\log.xsl\" type=\"text/xsl\"?>\r\n"
                          "<source>\r\n\t<TestCollection>\r\n\t\t<Name>Temp \xC2\xB0" "C \xC2\x81</Name>\r\n",
                          0),
              0u)
        << saved.substr(0, 300);

    const std::string copy = datalog_test::ReadGzip((folder / "run.gz").string());
    // The copy keeps one byte per character, so B0 stays B0, and 0x81 is written as its decimal
    // reference, 129. Its elements are not indented, so the two files differ in bytes though they
    // hold the same log.
    EXPECT_EQ(copy.rfind("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\r\n"
                         "<?xml-stylesheet href=\"file://C:\\styles\\log.xsl\" type=\"text/xsl\"?>\r\n"
                         "<source><TestCollection><Name>Temp \xB0" "C &#129;</Name>",
                         0),
              0u)
        << copy.substr(0, 300);
    EXPECT_EQ(FilesIn(folder.Root()), (std::vector<std::string>{"run.gz", "run.xml"}));
}

TEST(DataLogLogger, AValueXmlCannotCarryFailsTheSaveAndWritesNoFile) {
    const kora_test::ScratchFolder folder;
    XmlDataLogger logger;
    OpenDataSet(logger);
    // XML 1.0 does not allow the character 0x01, not even as a character reference, so there is no
    // way to write this value.
    logger.AddResult("P", "bad\x01value", 0, 10, true);
    try {
        // Closing is asked for here, yet the log must still be open afterwards: it closes only
        // once the save has succeeded.
        logger.Save((folder / "run.gz").string(), true, true);
        ADD_FAILURE() << "saved";
    } catch (const kora::com::_com_error& e) {
        EXPECT_EQ(e.Error(), kora::com::E_INVALIDARG);
    }
    EXPECT_TRUE(FilesIn(folder.Root()).empty());
    EXPECT_TRUE(logger.IsOpen());  // not closed: nothing is lost
}

TEST(DataLogLogger, AGzipCopyThatCannotBeWrittenIsReportedAndLeavesNoFile) {
    const kora_test::ScratchFolder folder;
    fs::create_directories(folder / "run.gz");  // a folder stands where the copy goes
    const ReportedErrors errors;
    XmlDataLogger logger;
    logger.NewLog("Run");
    // Save returns normally although the copy fails: the XML file is the result that counts, and
    // the copy's failure goes only to the UI manager.
    logger.Save((folder / "run.gz").string(), false, true);
    EXPECT_EQ(FilesIn(folder.Root()), (std::vector<std::string>{"run.xml"}));
    EXPECT_NE(errors.Text().find("the gzip copy \"" + (folder / "run.gz").string() + "\" could not be written"),
              std::string::npos)
        << errors.Text();
    EXPECT_TRUE(Parse(kora_test::ReadFileBytes(folder / "run.xml")));
    EXPECT_TRUE(logger.IsOpen());
}

// A link, a FIFO or a folder at the XML file's name fails the save with the
// name and why; at the gzip copy's name the copy is refused and reported. No
// target is written, no temporary file is left, the log stays open.
TEST(DataLogLogger, SavesRefuseWhatIsPlantedAtTheirNames) {
    const kora_test::ScratchFolder folder;
    for (const kora_test::Planted planted : kora_test::AllPlanted()) {
        SCOPED_TRACE(kora_test::PlantedName(planted));
        XmlDataLogger logger;
        logger.NewLog("Run");
        {
            const kora_test::PlantedFile plant(planted, folder / "run.xml");
            // Opening a FIFO can block until the other end is opened, so a save that does not
            // refuse it would hang the test run without this guard.
            const kora_test::HangGuard guard(5);
            try {
                logger.Save((folder / "run.gz").string(), true, true);
                ADD_FAILURE() << "saved";
            } catch (const kora::com::_com_error& e) {
                const std::string description = e.Description().utf8();
                EXPECT_NE(description.find((folder / "run.xml").string()), std::string::npos) << description;
                EXPECT_NE(description.find(kora_test::PlantedReason(planted)), std::string::npos) << description;
            }
            EXPECT_TRUE(plant.Untouched());
            EXPECT_TRUE(logger.IsOpen());
        }
        // Frees the name so that the next save can write its XML file. fs::remove deletes a link
        // and not its target, and a folder only when it is empty.
        fs::remove(folder / "run.xml");
        {
            const kora_test::PlantedFile plant(planted, folder / "run.gz");
            const ReportedErrors errors;
            const kora_test::HangGuard guard(5);
            // Uses the same logger, which works because the refused save above left its log open.
            logger.Save((folder / "run.gz").string(), false, true);
            EXPECT_TRUE(plant.Untouched());
            EXPECT_NE(errors.Text().find("the gzip copy \"" + (folder / "run.gz").string() + "\" could not be written: "),
                      std::string::npos)
                << errors.Text();
            EXPECT_NE(errors.Text().find(kora_test::PlantedReason(planted)), std::string::npos) << errors.Text();
        }
        fs::remove(folder / "run.gz");
        EXPECT_EQ(FilesIn(folder.Root()), (std::vector<std::string>{"run.xml"}));
        fs::remove(folder / "run.xml");
    }
}

// ---- transforms ---------------------------------------------------------------------------

constexpr char kSummaryStylesheet[] =
    "<xsl:stylesheet version='1.0' xmlns:xsl='http://www.w3.org/1999/XSL/Transform'>"
    "<xsl:output method='text' encoding='UTF-8'/>"
    "<xsl:template match='/'>Run <xsl:value-of select='source/TestCollection/Name'/>: "
    "<xsl:value-of select='source/TestCollection/PassFail/DI/V'/></xsl:template></xsl:stylesheet>";

TEST(DataLogLogger, TransformAppliesAStylesheetToASavedLog) {
    const kora_test::ScratchFolder folder;
    const fs::path style = folder.Write("summary.xsl", kSummaryStylesheet);
    XmlDataLogger logger;
    logger.NewLog("Temp \xB0" "C");
    logger.Save((folder / "run").string(), false, false);
    // The old content is longer than the new, so the exact comparison below fails if the file is
    // overwritten without being cut to the new length.
    folder.Write("out.txt", "old content that is longer than the result");
    std::string output = (folder / "out.txt").string();
    // The XML logger takes its arguments as file names even with the last flag false. For the
    // stream logger that flag chooses: true means file names, false means the XML text itself,
    // with the result placed in the output string.
    logger.Transform((folder / "run.xml").string(), output, style.string(), false);
    // The degree sign comes out as the single byte B0 even though the stylesheet asks for UTF-8.
    // The verdict is PASS because a log without tests passes.
    EXPECT_EQ(kora_test::ReadFileBytes(folder / "out.txt"), "Run Temp \xB0" "C: PASS");

    // The stream logger does the same with files, and with texts.
    StreamDataLogger stream;
    std::string second = (folder / "second.txt").string();
    stream.Transform((folder / "run.xml").string(), second, style.string(), true);
    EXPECT_EQ(kora_test::ReadFileBytes(folder / "second.txt"), "Run Temp \xB0" "C: PASS");
    std::string text = "replaced";
    stream.Transform(XmlOf(logger), text, style.string(), false);
    EXPECT_EQ(text, "Run Temp \xB0" "C: PASS");

    // Without a stylesheet there is nothing to apply.
    std::string unchanged = "unchanged";
    // A failed transform must leave the caller's string alone, so the output is replaced only
    // after success.
    EXPECT_THROW(stream.Transform(XmlOf(logger), unchanged, (folder / "missing.xsl").string(), false),
                 kora::com::_com_error);
    EXPECT_EQ(unchanged, "unchanged");
}

TEST(DataLogLogger, TransformRefusesWhatIsPlantedAtItsOutput) {
    const kora_test::ScratchFolder folder;
    const fs::path style = folder.Write("summary.xsl", kSummaryStylesheet);
    XmlDataLogger logger;
    logger.NewLog("Run");
    logger.Save((folder / "run").string(), false, false);
    for (const kora_test::Planted planted : kora_test::AllPlanted()) {
        SCOPED_TRACE(kora_test::PlantedName(planted));
        const kora_test::PlantedFile plant(planted, folder / "out.txt");
        std::string output = (folder / "out.txt").string();
        const kora_test::HangGuard guard(5);
        try {
            logger.Transform((folder / "run.xml").string(), output, style.string(), false);
            ADD_FAILURE() << "written";
        } catch (const kora::com::_com_error& e) {
            EXPECT_NE(e.Description().utf8().find(kora_test::PlantedReason(planted)), std::string::npos);
        }
        EXPECT_TRUE(plant.Untouched());
        // The name must be free before the next kind is planted there. run.xml is saved once and
        // serves as input for each round.
        fs::remove(folder / "out.txt");
    }
    EXPECT_EQ(FilesIn(folder.Root()), (std::vector<std::string>{"run.xml", "summary.xsl"}));
}

// ---- the stream logger -----------------------------------------------------------------------

std::multimap<std::int32_t, std::string> g_published;

// The callback is a plain function pointer with no context argument, so it can only reach its
// results through a global. The text is copied into a string, and the slot number tells the two
// callbacks apart.
void Publish(std::int32_t slot, const char* text) {
    g_published.emplace(slot, text);
}

TEST(DataLogLogger, TheStreamLoggerHandsEachEndedTestAndTheWholeLogToTheCallbacks) {
    g_published.clear();
    UIOutputCallbacks()[DATALOG_CALLBACK_TEST_XML] = UIOutputCallback{5, Publish};
    UIOutputCallbacks()[DATALOG_CALLBACK_LOG_XML] = UIOutputCallback{6, Publish};
    const kora_test::ScratchFolder folder;
    StreamDataLogger logger;
    logger.EndTest(true, "", "");  // no test: nothing to hand over
    logger.NewLog("Run");
    logger.AddTest("A");
    logger.EndTest(true, "", "");
    logger.AddTest("B");
    logger.EndTest(false, "", "");
    logger.SaveAndPublish((folder / "run.gz").string(), true);
    // The table outlives this test, so the entries are reset before the first ASSERT, which could
    // otherwise return and leave them set.
    UIOutputCallbacks()[DATALOG_CALLBACK_TEST_XML].Reset();
    UIOutputCallbacks()[DATALOG_CALLBACK_LOG_XML].Reset();

    std::vector<std::string> tests;
    // A multimap keeps entries with equal keys in the order they were inserted, so tests[0] is A
    // and tests[1] is B.
    for (auto [it, end] = g_published.equal_range(5); it != end; ++it)
        tests.push_back(it->second);
    ASSERT_EQ(tests.size(), 2u);
    EXPECT_EQ(tests[0].rfind("<source><Test><Name>A</Name>", 0), 0u) << tests[0];
    EXPECT_NE(tests[1].find("<Name>B</Name>"), std::string::npos);
    EXPECT_NE(tests[1].find("<V>FAIL</V>"), std::string::npos);
    ASSERT_EQ(g_published.count(6), 1u);
    const std::string log = g_published.find(6)->second;
    EXPECT_EQ(log.rfind("<source><TestCollection><Name>Run</Name>", 0), 0u);
    EXPECT_NE(log.find("<Name>B</Name>"), std::string::npos);
    // Saved without a gzip copy, and closed.
    EXPECT_EQ(FilesIn(folder.Root()), (std::vector<std::string>{"run.xml"}));
    EXPECT_FALSE(logger.IsOpen());
}

// ---- factory and adapter ----------------------------------------------------------------------

TEST(DataLogLogger, TheFactoryMakesTheLoggerOfTheVersion) {
    ASSERT_EQ(GetDataLoggerVersion(), 0);
    std::unique_ptr<IDataLogger> xml(CreateDataLogger());
    // The second cast is needed to rule out a stream logger; being an XmlDataLogger is not enough
    // for version 0.
    EXPECT_TRUE(dynamic_cast<XmlDataLogger*>(xml.get()) && !dynamic_cast<StreamDataLogger*>(xml.get()));
    SetDataLoggerVersion(1);
    std::unique_ptr<IDataLogger> stream(CreateDataLogger());
    EXPECT_TRUE(dynamic_cast<StreamDataLogger*>(stream.get()));
    // One value on each side of the valid versions 0 and 1. The error comes from CreateDataLogger,
    // not from setting the version.
    for (std::int32_t version : {2, -1}) {
        SetDataLoggerVersion(version);
        try {
            delete CreateDataLogger();
            ADD_FAILURE() << version;
        } catch (const CApplicationException& e) {
            EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
            EXPECT_EQ(e.GetText(), "Unknown XML Data Logger version requested, version: " + std::to_string(version));
            // Starts at 0 so that the -1 checked below must have been written by GetFileAndLine;
            // it stands for an exception without a position.
            std::int32_t line = 0;
            EXPECT_EQ(e.GetFileAndLine(line), "");
            EXPECT_EQ(line, -1);
            EXPECT_EQ(e.GetFunctionInfo(), "");
        }
    }
    SetDataLoggerVersion(0);
}

// Deriving gives the test an adapter of its own, apart from the one GetInstance returns, so it
// starts with no current id and no loggers.
struct TestAdapter : CXMLDataLoggerAdapter {};

TEST(DataLogAdapter, ForwardsToTheCurrentLoggerAndToNothingWithoutOne) {
    TestAdapter adapter;
    EXPECT_EQ(adapter.CurrentId(), -1);
    adapter.AddDataSetReference(1);  // no logger: nothing happens
    EXPECT_FALSE(adapter.IsPassed());
    EXPECT_FALSE(adapter.GetLogger(-1));  // the lookups entered an empty entry

    // An id that has an entry, an empty one too, gets no logger.
    EXPECT_FALSE(adapter.GetLogger(4));
    // The GetLogger(4) call just before entered an empty entry, so selecting 4 changes the current
    // id but creates no logger.
    adapter.SetCurrentLogger(4);
    EXPECT_EQ(adapter.CurrentId(), 4);
    EXPECT_FALSE(adapter.GetLogger(4));
    EXPECT_FALSE(adapter.IsPassed());

    // Id 7 has not been looked up yet, so selecting it creates a logger. Selecting it again keeps
    // that logger, and with it any log it holds.
    adapter.SetCurrentLogger(7);
    IDataLogger* logger = adapter.GetLogger(7).get();
    ASSERT_TRUE(logger);
    adapter.SetCurrentLogger(7);
    EXPECT_EQ(adapter.GetLogger(7).get(), logger);
    EXPECT_FALSE(adapter.IsPassed());  // no log open
    // The log is built through the raw pointer, and the adapter sees it because both refer to the
    // same logger.
    OpenDataSet(*logger);
    adapter.AddDataSetReference(12);
    EXPECT_NE(XmlOf(*logger).find("<DSRef id=\"12\"/>"), std::string::npos);
    logger->EndTest(true, "", "");
    EXPECT_TRUE(adapter.IsPassed());
}

TEST(DataLogAdapter, TheProcessHasOneAdapter) {
    CXMLDataLoggerAdapter* adapter = CXMLDataLoggerAdapter::GetInstance();
    ASSERT_NE(adapter, nullptr);
    EXPECT_EQ(CXMLDataLoggerAdapter::GetInstance(), adapter);
}

}  // namespace
