// The log elements: their XML, the zero-filled times and durations, the pass
// rules, and the readers, which take each value from where its writer put it.

#include <gtest/gtest.h>

#include <string>

#include "TestLogs.h"
#include "datalog_test_util.h"

namespace {

using datalog_test::WorkedExampleClock;

// The XML an element writes (under the "source" element of SerializeToXml).
std::string Xml(ILogElement& element) {
    // Cuts the wrapper off, so the tests can compare just what the element wrote. For
    // "<source><DI/></source>" and its line break the result is "<DI/>".
    std::string text;
    SerializeToXml(element, text);
    const std::string open = "<source>";
    const std::string close = "</source>\r\n";
    // The size is tested before the compare, because text.size() - close.size() would wrap around
    // for a short text. The two parts have 8 and 11 characters, so a text of exactly 19 passes and
    // gives an empty result.
    if (text.rfind(open, 0) != 0 || text.size() < open.size() + close.size() ||
        text.compare(text.size() - close.size(), close.size(), close) != 0) {
        // The whole text goes into the result, so the caller's failed comparison prints what was
        // really written.
        return "unexpected: " + text;
    }
    return text.substr(open.size(), text.size() - open.size() - close.size());
}

// An element read from the document element of the text.
template <class Element>
Element ReadFrom(const std::string& xml, Element element = Element()) {
    // The element comes in by value and is filled on top of what it already holds. A test can
    // therefore pass one with values set and see which of them the reader leaves alone; without
    // the argument it starts fresh.
    CXMLDomHelper helper;
    helper.SetDocument(datalog_test::Parse(xml));
    element.Read(helper, helper.GetDocument()->documentElement());
    return element;
}

// Time and Date are siblings, not nested. Start and Stop run from hours to seconds, while Duration
// runs the other way and begins with milliseconds. The milliseconds have three digits, the year
// four and the others two.
constexpr char kZeroTime[] =
    "<Time><Start><HH>00</HH><MM>00</MM><SS>00</SS></Start><Stop><HH>00</HH><MM>00</MM><SS>00</SS></Stop>"
    "<Duration><MS>000</MS><SS>00</SS><MM>00</MM><HH>00</HH></Duration></Time>"
    "<Date><MM>00</MM><DD>00</DD><YYYY>0000</YYYY></Date>";

// ---- times ----------------------------------------------------------------------

TEST(DataLogElements, AnUntimedTestWritesZerosForItsTimeAndDate) {
    TestLog test;
    EXPECT_EQ(Xml(test), std::string("<Test>") + kZeroTime + "</Test>");
    // Ending an untimed test sets its status only.
    test.EndTest(true, "", "");
    // The "00" was filled in by the Xml call above. EndTest put no clock time in its place,
    // because the test was made without timing.
    EXPECT_EQ(test.m_Timing.m_Stop.HH, "00");
    EXPECT_FALSE(test.IsTimed());
}

TEST(DataLogElements, DurationsAreSplitAndZeroFilled) {
    // The third case is 3600000 + 2 * 60000 + 3 * 1000 + 4, so 1 hour, 2 minutes, 3 seconds and 4
    // milliseconds. The last one shows that hours do not roll over into days: they grow to the
    // three digits of 100.
    struct Case {
        std::uint64_t ms;
        const char* duration;
    } cases[] = {
        {0, "<MS>000</MS><SS>00</SS><MM>00</MM><HH>00</HH>"},
        {3250, "<MS>250</MS><SS>03</SS><MM>00</MM><HH>00</HH>"},
        {3723004, "<MS>004</MS><SS>03</SS><MM>02</MM><HH>01</HH>"},
        {100ull * 3600000 + 59999, "<MS>999</MS><SS>59</SS><MM>00</MM><HH>100</HH>"},
    };
    for (const Case& c : cases) {
        // The clock has to stand before the test is made, since the constructor takes the start
        // time. A new clock for each case brings the start back to 09:05:07.
        WorkedExampleClock clock;
        TestLog test(true);
        clock.Advance(c.ms);
        test.EndTest(true, "", "");
        const std::string xml = Xml(test);
        EXPECT_NE(xml.find(std::string("<Duration>") + c.duration + "</Duration>"), std::string::npos)
            << c.ms << ": " << xml;
        EXPECT_NE(xml.find("<Start><HH>09</HH><MM>05</MM><SS>07</SS></Start>"), std::string::npos) << xml;
        // The date is that of the start: in the last case the test ends more than four days later,
        // and the text still says 03/03/2024.
        EXPECT_NE(xml.find("<Date><MM>03</MM><DD>03</DD><YYYY>2024</YYYY></Date>"), std::string::npos) << xml;
    }
}

TEST(DataLogElements, EachSerialisationOfTheCollectionTakesItsOwnStop) {
    // Nothing ends the collection explicitly; the stop time is taken when it is written. The first
    // text comes after 1 second, so it stops at 09:05:08.
    WorkedExampleClock clock;
    TestCollectionLog collection(true);
    clock.Advance(1000);
    const std::string first = Xml(collection);
    clock.Advance(61000);
    // The duration counts from the start and not from the first writing: 1000 + 61000 ms are 62
    // seconds, written as 1 minute and 2 seconds, with the stop at 09:06:09.
    const std::string second = Xml(collection);
    EXPECT_NE(first.find("<Stop><HH>09</HH><MM>05</MM><SS>08</SS></Stop>"), std::string::npos) << first;
    EXPECT_NE(first.find("<Duration><MS>000</MS><SS>01</SS><MM>00</MM><HH>00</HH></Duration>"), std::string::npos);
    EXPECT_NE(second.find("<Stop><HH>09</HH><MM>06</MM><SS>09</SS></Stop>"), std::string::npos) << second;
    EXPECT_NE(second.find("<Duration><MS>000</MS><SS>02</SS><MM>01</MM><HH>00</HH></Duration>"), std::string::npos);
    // Start and date must be the same in both texts, so writing may change the stop and the
    // duration only.
    for (const std::string* xml : {&first, &second}) {
        EXPECT_NE(xml->find("<Start><HH>09</HH><MM>05</MM><SS>07</SS></Start>"), std::string::npos);
        EXPECT_NE(xml->find("<Date><MM>03</MM><DD>03</DD><YYYY>2024</YYYY></Date>"), std::string::npos);
    }
}

TEST(DataLogElements, ZeroFillKeepsLongerValuesAndReadingTimeWithoutStopEmptiesIt) {
    DateTimeLog timing;
    // The values stand in the order hours, minutes, seconds, milliseconds. They are too short or
    // too long on purpose: "7" is to be filled to "07", while "123" has to stay as it is.
    timing.m_Start = {"7", "5", "123", "1"};
    timing.m_Stop = {"1", "2", "3", ""};
    timing.m_Date = {"3", "3", "24"};
    TestLog test;
    // The test gets a copy, so writing it fills that copy and leaves timing with its short values
    // for the reading further down.
    test.m_Timing = timing;
    const std::string xml = Xml(test);
    EXPECT_NE(xml.find("<Start><HH>07</HH><MM>05</MM><SS>123</SS></Start>"), std::string::npos) << xml;
    EXPECT_NE(xml.find("<Date><MM>03</MM><DD>03</DD><YYYY>0024</YYYY></Date>"), std::string::npos) << xml;
    // Writing filled the fields in place.
    EXPECT_EQ(test.m_Timing.m_Start.MS, "001");

    // Reading starts from the unfilled timing, whose stop is 1, 2, 3. The text has no Stop, so
    // these old values must be emptied and not kept.
    const DateTimeLog read = ReadFrom(
        "<Time><Start><HH>01</HH><MM>02</MM><SS>03</SS></Start><Duration><MS>5</MS></Duration></Time>", timing);
    EXPECT_EQ(read.m_Start.HH, "01");
    EXPECT_EQ(read.m_Stop.HH, "");
    EXPECT_EQ(read.m_Stop.MM, "");
    EXPECT_EQ(read.m_Stop.SS, "");
    EXPECT_EQ(read.m_Duration.MS, "5");
    // Duration is there but has only MS; a part that is missing inside it is read as empty.
    EXPECT_EQ(read.m_Duration.HH, "");
    EXPECT_EQ(read.m_Date.YYYY, "24");  // a "Time" node leaves the date alone
}

// ---- the collection and its tests ---------------------------------------------------

TEST(DataLogElements, TheRunPassesOnlyWhenEveryTestPassed) {
    // The statuses are 1 for passed, 0 for failed and -1 for not ended. A collection without tests
    // counts as passed, and one status other than 1 is enough to fail the run.
    struct Case {
        std::vector<std::int32_t> statuses;
        bool passed;
    } cases[] = {
        {{}, true},
        {{1, 1}, true},
        {{1, -1, 1}, false},  // a test never ended: the run was cut short
        {{1, 0, 1}, false},
    };
    for (const Case& c : cases) {
        TestCollectionLog collection;
        for (std::int32_t status : c.statuses)
            collection.m_Tests.emplace_back().m_Status = status;
        EXPECT_EQ(collection.IsPassed(), c.passed) << c.statuses.size();
        const std::string xml = Xml(collection);
        // The closing tags are part of the searched text, so it can match only the verdict of the
        // collection itself and not the PassFail of one of its tests.
        const std::string verdict = std::string("<PassFail><DI><N>Status</N><V>") + (c.passed ? "PASS" : "FAIL") +
                                    "</V></DI></PassFail></TestCollection><Transformed/>";
        EXPECT_NE(xml.find(verdict), std::string::npos) << xml;
    }
}

TEST(DataLogElements, AnUntouchedCollectionWritesItsStationRecordsAndTransformed) {
    TestCollectionLog collection;
    // Even without values the station records write their elements, down to the empty item of the
    // image. The verdict is PASS because there are no tests. Transformed follows TestCollection as
    // a sibling, so the collection writes two elements under "source".
    EXPECT_EQ(Xml(collection),
              std::string("<TestCollection><Name/>") + kZeroTime +
                  "<Tester><Name/><Type/><SWConfigInfo><Versions/></SWConfigInfo><EquipmentConfig/><PCConfig/>"
                  "</Tester><Image><DI><N/><V/></DI><Filename/><UNCFilename/></Image>"
                  "<UUT><ID/><SWBuildID/><Type/><BasebandID/><DeviceSerialNo/></UUT>"
                  "<PassFail><DI><N>Status</N><V>PASS</V></DI></PassFail></TestCollection><Transformed/>");
}

TEST(DataLogElements, ATestWritesItsOptionalPartsOnlyWhenSet) {
    TestLog test;
    test.m_I = "-3";
    test.m_Name = "MaxPower";
    test.m_NodeName = "Node";
    test.EndTest(false, "ERR_NAME", "");
    std::string xml = Xml(test);
    EXPECT_EQ(xml.rfind("<Test I=\"-3\"><Name>MaxPower</Name><NodeName>Node</NodeName><Time>", 0), 0u) << xml;
    EXPECT_NE(xml.find("<PassFail><DI><N>Status</N><V>FAIL</V></DI></PassFail></Test>"), std::string::npos);
    // The error needs both its name and its value; with an empty value the whole ErrorCode element
    // is left out, although the test failed.
    EXPECT_EQ(xml.find("ErrorCode"), std::string::npos);  // a name without a value

    // A second EndTest replaces the status of the first. The error code is written after PassFail
    // even though the test now passed, so it depends on the two texts and not on the status.
    test.EndTest(true, "ERR_NAME", "17");
    xml = Xml(test);
    EXPECT_NE(xml.find("<PassFail><DI><N>Status</N><V>PASS</V></DI></PassFail>"
                       "<ErrorCode><DI><N>ERR_NAME</N><V>17</V></DI></ErrorCode></Test>"),
              std::string::npos)
        << xml;
}

TEST(DataLogElements, ReadersTakeTheValuesOfTheirOwnElementOnly) {
    // The test has no Name and no PassFail of its own; its data set's result
    // has both below it, and they must not be taken for the test's.
    const std::string xml =
        "<Test I='4'><Time/><Date/><DataSetCollection><Name>Carrier 0</Name><DataSet id='1'><Inputs/><Outputs>"
        "<Result><DI><N>Power</N><V>23</V></DI><Limits><Min>22</Min><PassFail><DI><N>Status</N><V>PASS</V></DI>"
        "</PassFail></Limits></Result></Outputs></DataSet></DataSetCollection></Test>";
    // The readers look at direct children only. With a descendant search, the test would take
    // "Carrier 0" as its name and the PASS of the limit as its status.
    TestLog test = ReadFrom<TestLog>(xml);
    EXPECT_EQ(test.m_I, "4");
    EXPECT_EQ(test.m_Name, "");
    // Without a PassFail of its own the test keeps -1, the status of a test that has not ended.
    EXPECT_EQ(test.m_Status, -1);
    ASSERT_EQ(test.m_Collections.size(), 1u);
    EXPECT_EQ(test.m_Collections[0].m_Name, "Carrier 0");
    EXPECT_EQ(test.m_Collections[0].m_DataSets.at(0).m_Outputs.m_Results.at(0).m_Limits.m_Status, 1);
    // Read back without a PassFail, the test writes none.
    EXPECT_EQ(Xml(test).find("</DataSetCollection><PassFail>"), std::string::npos);

    // With a failed status of its own after the passed limit, the test failed.
    const std::string failed = xml.substr(0, xml.size() - 7) +
                               "<PassFail><DI><N>Status</N><V>FAIL</V></DI></PassFail></Test>";
    // The 7 characters cut off above are "</Test>", which is put back after the added PassFail.
    EXPECT_EQ(ReadFrom<TestLog>(failed).m_Status, 0);
    // The comparison is exact: "pass" in lower case is not "PASS" and reads as failed.
    EXPECT_EQ(ReadFrom<TestLog>("<Test><PassFail><DI><N>Status</N><V>pass</V></DI></PassFail></Test>").m_Status, 0);
    // A PassFail without an item inside gives 0, while a missing PassFail leaves -1. The presence
    // of the element alone already means that the test ended.
    EXPECT_EQ(ReadFrom<TestLog>("<Test><PassFail/></Test>").m_Status, 0);
}

TEST(DataLogElements, ANodeOfAnotherNameReadsNothing) {
    TestLog test;
    test.m_Name = "kept";
    test.m_Status = 1;
    // The name differs only in the case of its first letter, which is enough for Read to leave the
    // element untouched. The filled test is passed in, so that kept values can be seen.
    test = ReadFrom("<test><Name>other</Name></test>", test);
    EXPECT_EQ(test.m_Name, "kept");
    EXPECT_EQ(test.m_Status, 1);

    DataItemLog item("n", "v");
    item = ReadFrom("<Di><N>x</N></Di>", item);
    EXPECT_EQ(item.m_Name, "n");
}

TEST(DataLogElements, ReadingTheSameDocumentTwiceDoublesTheTests) {
    // Read adds to the tests already there and does not clear them, so a caller who wants just the
    // contents of the document must start from a fresh collection.
    TestCollectionLog original;
    original.m_Name = "Tx";
    original.m_Tests.emplace_back().m_Name = "A";
    original.m_Tests.emplace_back().m_Name = "B";
    std::string text;
    SerializeToXml(original, text);
    CXMLDomHelper helper;
    helper.SetDocument(datalog_test::Parse(text));
    // The document element is "source", and a collection reads only from a node of its own name,
    // so the search goes one level down first.
    MSXML2::IXMLDOMElementPtr node = helper.FirstChildByName(helper.GetDocument()->documentElement(), "TestCollection");
    TestCollectionLog read;
    read.Read(helper, node);
    read.Read(helper, node);
    ASSERT_EQ(read.m_Tests.size(), 4u);
    // The order is A, B, A, B, so index 2 is the first test of the second reading. The name is a
    // single value and is simply set again.
    EXPECT_EQ(read.m_Tests[2].m_Name, "A");
    EXPECT_EQ(read.m_Name, "Tx");
    // Times read from a document do not make an element timed; neither the collection nor its
    // tests were started against the clock.
    EXPECT_FALSE(read.IsTimed());
    EXPECT_FALSE(read.m_Tests[0].IsTimed());
}

TEST(DataLogElements, TheSerialisedTextIsUtf8UnderSourceWithoutNul) {
    TestCollectionLog collection;
    // Split like this, the C stays a letter and is not read as a further digit of the escape.
    collection.m_Name = "Temp \xB0" "C";
    // The old content must be gone afterwards: the new text is expected from position 0, so
    // SerializeToXml replaces the string and does not append to it.
    std::string text = "previous";
    SerializeToXml(collection, text);
    EXPECT_EQ(text.rfind("<source><TestCollection><Name>Temp \xC2\xB0" "C</Name>", 0), 0u) << text;
    EXPECT_EQ(text.find('\0'), std::string::npos);
    MSXML2::IXMLDOMDocument2Ptr parsed = datalog_test::Parse(text);
    // Fatal, because the next line uses the pointer. The text the logger writes has to be readable
    // by the same parser.
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->documentElement()->nodeName().utf8(), "source");
}

// ---- data items, results, limits, data sets ----------------------------------------------

TEST(DataLogElements, DataItemForms) {
    struct Case {
        DataItemLog item;
        const char* xml;
    } cases[] = {
        {DataItemLog("", "5"), "<DI><N/><V>5</V></DI>"},
        {DataItemLog("x", ""), "<DI><N>x</N><V/></DI>"},
        {DataItemLog("img", "\"file://C:/logs/x.png"), "<DI><N>img</N><link>C:/logs/x.png</link></DI>"},
        {DataItemLog("img", "file://C:/logs/x.png"), "<DI><N>img</N><V>file://C:/logs/x.png</V></DI>"},
        {DataItemLog("img", "a\"file://x"), "<DI><N>img</N><V>a\"file://x</V></DI>"},
        {DataItemLog("img", "\"file:/x"), "<DI><N>img</N><V>\"file:/x</V></DI>"},
    };
    // The reference is not const because Xml takes its element as non-const: writing may fill
    // fields in place.
    for (Case& c : cases)
        EXPECT_EQ(Xml(c.item), c.xml);

    // The optional texts appear only when set: three as attributes in a fixed order, unit and
    // format as elements after the value. The less-than sign and the ampersand must come out
    // escaped.
    DataItemLog full("Power", "23 < 24 & more");
    full.m_Unit = "dBm";
    full.m_Format = "%.1f";
    full.m_Lp = "2";
    full.m_Base = "16";
    full.m_Invalid = "true";
    EXPECT_EQ(Xml(full),
              "<DI lp=\"2\" base=\"16\" invalid=\"true\"><N>Power</N><V>23 &lt; 24 &amp; more</V><U>dBm</U>"
              "<F>%.1f</F></DI>");
}

TEST(DataLogElements, DataItemsReadBackWhole) {
    // The last value is nothing but the link prefix, so its link element is empty. The reader has
    // to give the prefix back for it and not an empty value, which would turn the link into a
    // plain item when it is written again.
    for (const std::string value : {"", "5", "\"file://C:/logs/x.png", "\"file://"}) {
        DataItemLog item("n", value);
        item.m_Unit = "u";
        item.m_Base = "8";
        const std::string xml = Xml(item);
        const DataItemLog read = ReadFrom<DataItemLog>(xml);
        EXPECT_EQ(read.m_Value, value) << xml;
        EXPECT_EQ(read.m_Unit, "u");
        EXPECT_EQ(read.m_Base, "8");
        // An attribute that was not written reads back as empty, which is also its unset state, so
        // writing the item again leaves it out.
        EXPECT_EQ(read.m_Lp, "");
    }
}

TEST(DataLogElements, ResultsWriteOnlyTheLimitsThatAreSet) {
    // The item is the same in each result, so the expected texts differ only in the limits. A
    // status of -1 stands for no verdict.
    const auto result = [](const char* min, const char* max, std::int32_t status) {
        ResultLog r;
        r.m_Item = DataItemLog("P", "1");
        r.m_Limits.m_Min = min;
        r.m_Limits.m_Max = max;
        r.m_Limits.m_Status = status;
        return r;
    };
    // Limits is left out only when the minimum, the maximum and the status are all unset; one of
    // them is enough to write it, with just the parts that are set. The last case shows that the
    // text "unset" is an ordinary value and not the UNSET marker.
    struct Case {
        ResultLog result;
        const char* xml;
    } cases[] = {
        {result(UNSET, UNSET, -1), "<Result><DI><N>P</N><V>1</V></DI></Result>"},
        {result(UNSET, "24", -1), "<Result><DI><N>P</N><V>1</V></DI><Limits><Max>24</Max></Limits></Result>"},
        {result(UNSET, UNSET, 0),
         "<Result><DI><N>P</N><V>1</V></DI><Limits><PassFail><DI><N>Status</N><V>FAIL</V></DI></PassFail>"
         "</Limits></Result>"},
        {result("22", "24", 1),
         "<Result><DI><N>P</N><V>1</V></DI><Limits><Min>22</Min><Max>24</Max><PassFail><DI><N>Status</N>"
         "<V>PASS</V></DI></PassFail></Limits></Result>"},
        {result("unset", UNSET, -1), "<Result><DI><N>P</N><V>1</V></DI><Limits><Min>unset</Min></Limits></Result>"},
    };
    for (Case& c : cases)
        EXPECT_EQ(Xml(c.result), c.xml);

    // The attribute belongs to the Result element; the item inside has one of its own, which stays
    // unset.
    ResultLog withLp = result(UNSET, UNSET, -1);
    withLp.m_Lp = "3";
    EXPECT_EQ(Xml(withLp), "<Result lp=\"3\"><DI><N>P</N><V>1</V></DI></Result>");

    // A "Limits" read without "Min" gives an empty Min, written again as such.
    ResultLog read = ReadFrom<ResultLog>("<Result><DI><N>P</N><V>1</V></DI><Limits><Max>24</Max></Limits></Result>");
    // Empty is not the same as UNSET, so the minimum now counts as set. The text written again
    // therefore has a <Min/> that the text read did not have.
    EXPECT_EQ(read.m_Limits.m_Min, "");
    EXPECT_EQ(read.m_Limits.m_Max, "24");
    EXPECT_EQ(read.m_Limits.m_Status, -1);
    EXPECT_EQ(Xml(read), "<Result><DI><N>P</N><V>1</V></DI><Limits><Min/><Max>24</Max></Limits></Result>");
    // Without "Limits" a fresh result keeps its unset limits.
    EXPECT_FALSE(ReadFrom<ResultLog>("<Result><DI/></Result>").m_Limits.IsSet());
}

TEST(DataLogElements, DataSetsWithAndWithoutContent) {
    // Inputs and Outputs are written even when empty. The attributes, references and exceptions
    // are left out when there are none.
    DataSetLog empty;
    EXPECT_EQ(Xml(empty), "<DataSet><Inputs/><Outputs/></DataSet>");

    DataSetLog set;
    set.m_Id = "1";
    set.m_Ts = "1200";
    set.m_Dur = "30";
    set.m_Inputs.m_Items.emplace_back("Band", "78");
    set.m_Outputs.m_Results.emplace_back().m_Item = DataItemLog("P", "1");
    set.m_Outputs.m_Links.emplace_back().m_Name = "plot";
    set.m_Outputs.m_Links.back().m_Href = "C:\\p.png";
    // Each reference becomes a DSRef element of its own, between the outputs and the exceptions.
    set.m_References = {"7", "8"};
    // This reference into the vector may be used only until the next emplace_back, which can move
    // the elements. The second exception is therefore filled through the return value of its own
    // call.
    ExceptionLog& exception = set.m_Exceptions.emplace_back();
    exception.m_Class = "GENERAL_EXCEPTION";
    exception.m_Name = "GENERAL_TIMEOUT";
    exception.m_Description = "Timed out";
    exception.m_File = "a.cpp";
    exception.m_Line = "12";
    // Only the description is set here. Class and Name are written even when empty, whereas File
    // and Line are left out.
    set.m_Exceptions.emplace_back().m_Description = "second";
    const std::string xml = Xml(set);
    EXPECT_EQ(xml,
              "<DataSet id=\"1\" ts=\"1200\" dur=\"30\"><Inputs><DI><N>Band</N><V>78</V></DI></Inputs><Outputs>"
              "<Result><DI><N>P</N><V>1</V></DI></Result><Link name=\"plot\" href=\"C:\\p.png\"/></Outputs>"
              "<DSRef id=\"7\"/><DSRef id=\"8\"/><Exceptions><Exception Class=\"GENERAL_EXCEPTION\" "
              "Name=\"GENERAL_TIMEOUT\" File=\"a.cpp\" Line=\"12\"><Description>Timed out</Description></Exception>"
              "<Exception Class=\"\" Name=\"\"><Description>second</Description></Exception></Exceptions>"
              "</DataSet>");
    const DataSetLog read = ReadFrom<DataSetLog>(xml);
    // Writing the read data set again must give the same text, so a value that the reader dropped
    // or put in the wrong place would show, without a check for each field.
    EXPECT_EQ(Xml(const_cast<DataSetLog&>(read)), xml);
    EXPECT_EQ(read.m_Exceptions.at(0).m_File, "a.cpp");
}

// ---- station records ---------------------------------------------------------------------

TEST(DataLogElements, StationRecordsWriteEveryValueAndReadOnlyTheirOwnPlaces) {
    // Three lists of items go to three places: the versions lie one level deeper, in Versions
    // under SWConfigInfo, while the equipment and PC items stand right below their own elements.
    TesterLog tester;
    tester.m_Name = "Station";
    tester.m_Versions.emplace_back("SW", "1.0");
    tester.m_EquipmentConfig.emplace_back("Tester", "Kelpa");
    tester.m_PCConfig.emplace_back("OS", "Linux");
    const std::string xml = Xml(tester);
    EXPECT_EQ(xml,
              "<Tester><Name>Station</Name><Type/><SWConfigInfo><Versions><DI><N>SW</N><V>1.0</V></DI></Versions>"
              "</SWConfigInfo><EquipmentConfig><DI><N>Tester</N><V>Kelpa</V></DI></EquipmentConfig><PCConfig><DI>"
              "<N>OS</N><V>Linux</V></DI></PCConfig></Tester>");
    TesterLog read = ReadFrom<TesterLog>(xml);
    // The three lists hold the same kind of item, so equal texts also show that the reader did not
    // mix them up.
    EXPECT_EQ(Xml(read), xml);

    // Items standing right under "SWConfigInfo" are no versions.
    EXPECT_TRUE(ReadFrom<TesterLog>("<Tester><SWConfigInfo><DI><N>SW</N><V>1</V></DI></SWConfigInfo></Tester>")
                    .m_Versions.empty());

    // The item of an image follows the rule of the data items: the quoted file prefix makes it a
    // link without the prefix.
    ImageLog image;
    image.m_ItemName = "shot";
    image.m_ItemValue = "\"file://C:/img/1.png";
    image.m_Filename = "1.png";
    EXPECT_EQ(Xml(image),
              "<Image><DI><N>shot</N><link>C:/img/1.png</link></DI><Filename>1.png</Filename><UNCFilename/></Image>");
    // The prefix dropped in writing comes back in reading, so the value is the same as before.
    EXPECT_EQ(ReadFrom<ImageLog>(Xml(image)).m_ItemValue, image.m_ItemValue);

    UUTLog uut;
    uut.m_ID = "1";
    uut.m_DeviceSerialNo = "SN";
    // Only the first and the last value are set; the three between them are written as empty
    // elements and keep their places.
    EXPECT_EQ(Xml(uut), "<UUT><ID>1</ID><SWBuildID/><Type/><BasebandID/><DeviceSerialNo>SN</DeviceSerialNo></UUT>");
    EXPECT_EQ(ReadFrom<UUTLog>(Xml(uut)).m_DeviceSerialNo, "SN");
}

}  // namespace
