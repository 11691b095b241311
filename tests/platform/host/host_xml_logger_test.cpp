// The result logger: call patterns of the reporters, the call list, the XML
// read back with libxml2, escaping and the atomic write.

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xpath.h>

#include "KORA_XML_Logger.h"
#include "kora_test/decimal_comma_locale.h"
#include "kora_test/test_files.h"

namespace {

// The XML parsed back, queried by XPath.
class ParsedXml {
  public:
    // The length is passed along, so the text is not cut at a NUL. XML_PARSE_NONET forbids network
    // access while parsing. Text that is not well-formed leaves m_Doc null, which ok() reports;
    // tests check that before they trust a query.
    explicit ParsedXml(const std::string& text)
        : m_Doc(xmlReadMemory(text.data(), static_cast<int>(text.size()), "result.xml", nullptr,
                              XML_PARSE_NONET)) {}
    ~ParsedXml() {
        if (m_Doc) {
            xmlFreeDoc(m_Doc);
        }
    }
    // The object owns the libxml2 document, and a copy would free it a second time.
    ParsedXml(const ParsedXml&) = delete;
    ParsedXml& operator=(const ParsedXml&) = delete;

    bool ok() const { return m_Doc != nullptr; }

    // A path that selects nothing counts 0, and so does an expression that yields no node set,
    // because Eval then hands over a null pointer.
    int Count(const std::string& path) const {
        return Eval(path, [](xmlNodeSetPtr nodes) { return nodes ? nodes->nodeNr : 0; });
    }
    // The texts of the attributes (or nodes) the path selects, in document order.
    std::vector<std::string> Texts(const std::string& path) const {
        std::vector<std::string> texts;
        Eval(path, [&](xmlNodeSetPtr nodes) {
            for (int i = 0; nodes && i < nodes->nodeNr; ++i) {
                // xmlNodeGetContent allocates a new string that the caller must release with
                // xmlFree. It is copied into the vector first, and a null becomes an empty text so
                // that the list keeps one entry per node.
                xmlChar* content = xmlNodeGetContent(nodes->nodeTab[i]);
                texts.emplace_back(content ? reinterpret_cast<const char*>(content) : "");
                xmlFree(content);
            }
            return 0;
        });
        return texts;
    }
    // Meant for paths that must match exactly once. Otherwise the count comes back as text, for
    // example "<0 matches>" or "<2 matches>", so a comparison fails with the reason in its
    // message, and a duplicate element cannot pass unnoticed.
    std::string Text(const std::string& path) const {
        const auto texts = Texts(path);
        return texts.size() == 1 ? texts[0] : "<" + std::to_string(texts.size()) + " matches>";
    }

  private:
    // Runs one XPath query and gives its node set to f. The set belongs to the result object,
    // which is freed before Eval returns, so f has to copy out whatever it needs and must not keep
    // the pointer. Count and Texts both work this way.
    template <typename F>
    int Eval(const std::string& path, F f) const {
        xmlXPathContextPtr context = xmlXPathNewContext(m_Doc);
        xmlXPathObjectPtr result =
            xmlXPathEvalExpression(reinterpret_cast<const xmlChar*>(path.c_str()), context);
        const int value = f(result ? result->nodesetval : nullptr);
        xmlXPathFreeObject(result);
        xmlXPathFreeContext(context);
        return value;
    }
    xmlDocPtr m_Doc;
};

// An ACLR-like report: header data set, then six data sets after one
// AddDataSet, each ended with the header's handle, the last one twice; a
// worst-margin item on the test; the verdict given twice.
void WriteAclrLikeReport(KORA_XML_Logger& logger) {
    // The sum makes the id 10222, the number looked for in both the call list and the XML.
    logger.BeginTest("NR5G_TxACLR", 10112 + 110, 0);
    logger.SetTestDescription("NR5G_TxACLR_2ULCA_SCC1");
    logger.AddDataSet("Header");
    // The first data set of the test gets handle 1. This value is passed to every later
    // EndDataSet, although the data sets begun in the loop get handles of their own.
    const int handle = logger.BeginDataSet();
    logger.AddIntParameter("Carrier Index", 1, "", 0, 10);
    logger.AddDoubleParameter("UL Frequency", 3549.99, "MHz", 0, 10);
    logger.AddTextParameterNoUnit("Band", "n78", 0, 10);
    // The name is set once and is used by all six BeginDataSet calls of the loop, until another
    // AddDataSet replaces it.
    logger.AddDataSet("ACLR");
    const char* offsets[] = {"UTRA -2", "UTRA -1", "NR -", "NR +", "UTRA +1", "UTRA +2"};
    for (int i = 0; i < 6; ++i) {
        logger.BeginDataSet();
        logger.AddTextParameter("Offset", offsets[i], "", 0, 10);
        // The values run from -40 to -45, one per offset, so a result that lands in the wrong data
        // set shows up by its number.
        logger.AddDoubleResult("Tx ACLR", -40.0 - i, "dB", 0, 10, true);
        logger.SetLowLimit(-30.0);  // a lower limit read as "at most": the report's business
        logger.SetHighLimit(-31.5);
        logger.SetPassFail(true);
        logger.EndDataSet(handle);
    }
    // The loop has already ended its last data set, so this call finds none open. It changes no
    // record but still appears in the call list, and the result added next belongs to the test.
    logger.EndDataSet(handle);
    logger.AddDoubleResult("Worst ACLR Margin", 9.0, "dB", 0, 10, false);
    logger.SetLimits(0.0, 1e30);
    logger.SetPassFail(true);
    // A pass after a fail must not win: both verdicts are combined, and the test stays failed.
    logger.SetVerdict(false);
    logger.SetVerdict(true);
}

TEST(HostXmlLoggerCalls, KeepsEveryCallWithFormattedArguments) {
    KORA_XML_Logger logger;
    WriteAclrLikeReport(logger);
    const auto calls = logger.GetCallStrings();
    // Eight calls come before the loop, each of the six passes makes seven, then follow one extra
    // EndDataSet and five closing calls: 8 + 42 + 1 + 5 = 56.
    ASSERT_EQ(calls.size(), 8u + 6u * 7u + 1u + 5u);
    // The first ten are the eight opening calls and the first two of the loop; entries 10 to 14
    // below are the rest of that first pass.
    EXPECT_THAT(std::vector<std::string>(calls.begin(), calls.begin() + 10),
                ::testing::ElementsAre("BeginTest(NR5G_TxACLR,10222,0)",
                                       "SetTestDescription(NR5G_TxACLR_2ULCA_SCC1)", "AddDataSet(Header)",
                                       "BeginDataSet()", "AddIntParameter(Carrier Index,1,,0,10)",
                                       "AddDoubleParameter(UL Frequency,3549.99,MHz,0,10)",
                                       "AddTextParameterNoUnit(Band,n78,0,10)", "AddDataSet(ACLR)",
                                       "BeginDataSet()", "AddTextParameter(Offset,UTRA -2,,0,10)"));
    EXPECT_EQ(calls[10], "AddDoubleResult(Tx ACLR,-40,dB,0,10,true)");
    EXPECT_EQ(calls[11], "SetLowLimit(-30)");
    EXPECT_EQ(calls[12], "SetHighLimit(-31.5)");
    EXPECT_EQ(calls[13], "SetPassFail(true)");
    EXPECT_EQ(calls[14], "EndDataSet(1)");
    // The last six are the extra EndDataSet and the five calls that follow it.
    EXPECT_THAT(std::vector<std::string>(calls.end() - 6, calls.end()),
                ::testing::ElementsAre("EndDataSet(1)", "AddDoubleResult(Worst ACLR Margin,9,dB,0,10,false)",
                                       "SetLimits(0,1e+30)", "SetPassFail(true)", "SetVerdict(false)",
                                       "SetVerdict(true)"));
    // GetCalls() gives the operation and its arguments apart, with numbers already turned into
    // text; GetCallStrings() joins them into one line.
    EXPECT_EQ(logger.GetCalls()[0].operation, "BeginTest");
    EXPECT_THAT(logger.GetCalls()[0].args, ::testing::ElementsAre("NR5G_TxACLR", "10222", "0"));
    // A record stands for one BeginTest, however many data sets and items it holds.
    EXPECT_EQ(logger.GetRecordCount(), 1u);
    logger.ClearCalls();
    EXPECT_TRUE(logger.GetCalls().empty());
    EXPECT_EQ(logger.GetRecordCount(), 1u);  // the records stay
}

TEST(HostXmlLoggerCalls, ArgumentTexts) {
    KORA_XML_Logger logger;
    logger.BeginTest("T", -5, 0);
    logger.SetVerdictWithValidity(true, false);
    // The sum is not exactly 0.3 in binary, but the difference lies beyond the ten significant
    // digits written, so the text is 0.3.
    logger.AddDoubleResult("d", 0.1 + 0.2, "", 0, 10, true);
    // Twelve digits before the point are more than "%.10g" shows, so the number turns to exponent
    // form: rounded to 1.234567890e+11, then without its trailing zero.
    logger.AddDoubleResult("big", 123456789012.0, "", 0, 10, true);
    logger.AddDoubleResult("na", -999.0, "dBm", 0, 10, true);
    // The radix argument does not change how the call is written: 255 stays decimal, with 16
    // listed after it.
    logger.AddIntResult("hex", 255, "", 0, 16, true);
    logger.AddTextResult("dash", "-", "", 0, 10, false);
    logger.SetTextLimits("-", "-");
    logger.SetTextLowLimit("lo");
    logger.SetTextHighLimit("hi");
    EXPECT_THAT(
        logger.GetCallStrings(),
        ::testing::ElementsAre(
            "BeginTest(T,-5,0)", "SetVerdictWithValidity(true,false)", "AddDoubleResult(d,0.3,,0,10,true)",
            "AddDoubleResult(big,1.23456789e+11,,0,10,true)", "AddDoubleResult(na,-999,dBm,0,10,true)",
            "AddIntResult(hex,255,,0,16,true)", "AddTextResult(dash,-,,0,10,false)", "SetTextLimits(-,-)",
            "SetTextLowLimit(lo)", "SetTextHighLimit(hi)"));
    // A call without arguments keeps its parentheses.
    KORA_XML_LoggerCall call{"Op", {}};
    EXPECT_EQ(call.ToString(), "Op()");
}

TEST(HostXmlLoggerXml, AclrLikeReportStructure) {
    KORA_XML_Logger logger;
    logger.SetRunInfo("Station 1", "UUT42", "20260102_030405");
    // Begun before the report, so the Test element is nested in SequenceTest and not placed
    // directly under the root.
    logger.BeginSequenceTest("Tx ACLR n78");
    WriteAclrLikeReport(logger);
    logger.EndSequenceTest("PASS");
    logger.AddLogFile("EQUIP", "C:\\Logs\\UUT42_20260102_030405_KORA_Log_EQUIP.txt");
    logger.SetRunVerdict("PASS");

    const std::string xml = logger.ToXml();
    ParsedXml doc(xml);
    ASSERT_TRUE(doc.ok()) << xml;
    EXPECT_EQ(doc.Text("/ResultLog/@version"), "1");
    EXPECT_EQ(doc.Text("/ResultLog/@station"), "Station 1");
    EXPECT_EQ(doc.Text("/ResultLog/@uut"), "UUT42");
    EXPECT_EQ(doc.Text("/ResultLog/@start"), "20260102_030405");
    EXPECT_EQ(doc.Text("/ResultLog/@verdict"), "PASS");
    EXPECT_EQ(doc.Text("/ResultLog/SequenceTest/@name"), "Tx ACLR n78");
    EXPECT_EQ(doc.Text("/ResultLog/SequenceTest/@index"), "1");
    EXPECT_EQ(doc.Text("/ResultLog/SequenceTest/@verdict"), "PASS");

    // Text() with this prefix also proves that there is just one such test, since a second match
    // would give a count in place of the value.
    const std::string test = "/ResultLog/SequenceTest/Test";
    EXPECT_EQ(doc.Count(test), 1);
    EXPECT_EQ(doc.Text(test + "/@name"), "NR5G_TxACLR");
    EXPECT_EQ(doc.Text(test + "/@id"), "10222");
    EXPECT_EQ(doc.Text(test + "/@description"), "NR5G_TxACLR_2ULCA_SCC1");
    EXPECT_EQ(doc.Text(test + "/@verdict"), "FAIL");  // the AND of both verdicts
    EXPECT_EQ(doc.Text(test + "/@valid"), "true");

    // Seven flat data sets: the header and six under the one name added.
    EXPECT_THAT(doc.Texts(test + "/DataSet/@name"),
                ::testing::ElementsAre("Header", "ACLR", "ACLR", "ACLR", "ACLR", "ACLR", "ACLR"));
    // One handle per BeginDataSet, counted from 1. The report ended all of them with handle 1,
    // which shows that EndDataSet closes the open data set whatever handle it is given.
    EXPECT_THAT(doc.Texts(test + "/DataSet/@handle"),
                ::testing::ElementsAre("1", "2", "3", "4", "5", "6", "7"));
    EXPECT_EQ(doc.Count(test + "//DataSet//DataSet"), 0);
    // XPath positions start at 1, so DataSet[1] is the header and DataSet[7] the last of the six.
    EXPECT_EQ(doc.Count(test + "/DataSet[1]/Parameter"), 3);
    EXPECT_EQ(doc.Text(test + "/DataSet[1]/Parameter[1]/@type"), "int");
    EXPECT_EQ(doc.Count(test + "/DataSet[1]/Parameter[1]/@unit"), 0);  // no unit: omitted
    EXPECT_EQ(doc.Text(test + "/DataSet[1]/Parameter[2]/@value"), "3549.99");
    EXPECT_EQ(doc.Text(test + "/DataSet[1]/Parameter[2]/@unit"), "MHz");
    EXPECT_EQ(doc.Text(test + "/DataSet[1]/Parameter[3]/@type"), "text");
    EXPECT_EQ(doc.Count(test + "/DataSet[1]/Result"), 0);

    EXPECT_EQ(doc.Count(test + "/DataSet[@name='ACLR']/Result"), 6);
    EXPECT_THAT(doc.Texts(test + "/DataSet[@name='ACLR']/Result/@value"),
                ::testing::ElementsAre("-40", "-41", "-42", "-43", "-44", "-45"));
    EXPECT_EQ(doc.Text(test + "/DataSet[7]/Parameter/@value"), "UTRA +2");
    // The low limit lies above the high one. Both are written as given: the logger neither swaps
    // them nor derives the item's verdict from them, which is PASS because SetPassFail said so.
    EXPECT_EQ(doc.Text(test + "/DataSet[7]/Result/@low"), "-30");
    EXPECT_EQ(doc.Text(test + "/DataSet[7]/Result/@high"), "-31.5");
    EXPECT_EQ(doc.Text(test + "/DataSet[7]/Result/@verdict"), "PASS");
    EXPECT_EQ(doc.Text(test + "/DataSet[7]/Result/@valid"), "true");

    // The item after the last EndDataSet belongs to the test itself.
    EXPECT_EQ(doc.Text(test + "/Result/@name"), "Worst ACLR Margin");
    // The flag is the last argument of AddDoubleResult. The path has no DataSet step, so it
    // reaches only the item added after the data sets were closed, and the six valid results do
    // not match.
    EXPECT_EQ(doc.Text(test + "/Result/@valid"), "false");
    EXPECT_EQ(doc.Text(test + "/Result/@low"), "0");
    EXPECT_EQ(doc.Text(test + "/Result/@high"), "1e+30");

    EXPECT_EQ(doc.Text("/ResultLog/LogFile/@kind"), "EQUIP");
    EXPECT_EQ(doc.Text("/ResultLog/LogFile/@path"), "C:\\Logs\\UUT42_20260102_030405_KORA_Log_EQUIP.txt");
}

TEST(HostXmlLoggerXml, ImplicitOpeningAndClosingOfRecords) {
    KORA_XML_Logger logger;
    logger.SetLimits(1.0, 2.0);  // before any test: opens an unnamed one, no item to limit
    // Goes into the unnamed record that the call before it opened, not into a second one.
    logger.AddIntParameter("Early", 1, "", 0, 10);
    logger.BeginTest("First", 1, 0);  // no EndTest: the next BeginTest closes it
    logger.SetPassFail(false);        // no result item yet: ignored
    logger.AddDoubleResult("A", 1.5, "dB", 0, 10, true);
    logger.AddIntParameter("After A", 2, "", 0, 10);
    logger.SetHighLimit(5.0);  // applies to A, the last result item, not to the parameter
    logger.SetPassFail(false);
    logger.BeginDataSet();  // no AddDataSet in this test: "DataSet"
    logger.AddIntResult("B", 7, "", 0, 10, true);
    // Applies to the open data set and the test, not to result B, and it leaves the data set open:
    // the next item still goes into it.
    logger.SetVerdictWithValidity(false, false);
    logger.AddIntResult("after the verdict", 8, "", 0, 10, true);  // items may follow a verdict
    logger.BeginTest("Second", 2, 0);
    logger.AddDataSet("Named");
    logger.BeginDataSet();
    logger.EndDataSet(99);  // a foreign handle ends the open data set
    logger.EndDataSet(99);  // nothing open: nothing happens
    // No data set is open here, so C becomes a direct child of the test, next to the empty data
    // set.
    logger.AddDoubleResult("C", 2.0, "", 0, 10, true);
    logger.BeginSequenceTest("Seq");  // closes the open record too
    logger.BeginTest("Inside", 3, 0);
    logger.SetVerdict(true);

    // The three are the unnamed record, First and Second. Inside belongs to the sequence test and
    // is not counted.
    EXPECT_EQ(logger.GetRecordCount(), 3u);
    ParsedXml doc(logger.ToXml());
    ASSERT_TRUE(doc.ok());
    EXPECT_THAT(doc.Texts("/ResultLog/Test/@name"), ::testing::ElementsAre("", "First", "Second"));
    // Without a verdict call a record says NONE, which is neither a pass nor a failure.
    EXPECT_EQ(doc.Text("/ResultLog/Test[1]/@verdict"), "NONE");
    EXPECT_EQ(doc.Text("/ResultLog/Test[1]/Parameter/@name"), "Early");

    const std::string first = "/ResultLog/Test[2]";
    EXPECT_EQ(doc.Text(first + "/Result[@name='A']/@high"), "5");
    // Only SetHighLimit was called for A, so no low attribute is written; a default such as 0
    // would look like a real limit.
    EXPECT_EQ(doc.Count(first + "/Result[@name='A']/@low"), 0);
    EXPECT_EQ(doc.Text(first + "/Result[@name='A']/@verdict"), "FAIL");
    EXPECT_EQ(doc.Count(first + "/Parameter[@name='After A']/@high"), 0);
    EXPECT_EQ(doc.Text(first + "/DataSet/@name"), "DataSet");
    EXPECT_THAT(doc.Texts(first + "/DataSet/Result/@name"), ::testing::ElementsAre("B", "after the verdict"));
    // An item gets a verdict from SetPassFail only. B had none, and the failed verdict set after
    // it must not appear on it.
    EXPECT_EQ(doc.Count(first + "/DataSet/Result[@name='B']/@verdict"), 0);
    EXPECT_EQ(doc.Text(first + "/@verdict"), "FAIL");
    EXPECT_EQ(doc.Text(first + "/@valid"), "false");

    const std::string second = "/ResultLog/Test[3]";
    EXPECT_EQ(doc.Text(second + "/DataSet/@name"), "Named");
    // A data set that received no items is still written, as an empty element.
    EXPECT_EQ(doc.Count(second + "/DataSet/*"), 0);
    EXPECT_EQ(doc.Text(second + "/Result/@name"), "C");

    // A sequence test never ended is an error, and so is the run.
    EXPECT_EQ(doc.Text("/ResultLog/SequenceTest/@verdict"), "ERROR");
    EXPECT_EQ(doc.Text("/ResultLog/SequenceTest/Test/@name"), "Inside");
    EXPECT_EQ(doc.Text("/ResultLog/@verdict"), "ERROR");
}

TEST(HostXmlLoggerXml, RunVerdictWithoutSetRunVerdict) {
    KORA_XML_Logger passing;
    passing.BeginSequenceTest("a");
    passing.EndSequenceTest("PASS");
    // When no run verdict is set, ToXml() works it out from what was logged.
    EXPECT_EQ(ParsedXml(passing.ToXml()).Text("/ResultLog/@verdict"), "PASS");

    KORA_XML_Logger failing;
    failing.BeginSequenceTest("a");
    failing.EndSequenceTest("FAIL");
    failing.BeginSequenceTest("b");
    failing.EndSequenceTest("bogus");  // not a verdict: ERROR
    ParsedXml doc(failing.ToXml());
    EXPECT_THAT(doc.Texts("/ResultLog/SequenceTest/@verdict"), ::testing::ElementsAre("FAIL", "ERROR"));
    EXPECT_THAT(doc.Texts("/ResultLog/SequenceTest/@index"), ::testing::ElementsAre("1", "2"));
    // ERROR outranks FAIL: the first sequence test failed, the second ended with an unknown word,
    // and the run reports the error.
    EXPECT_EQ(doc.Text("/ResultLog/@verdict"), "ERROR");

    KORA_XML_Logger loose;
    loose.BeginTest("x", 1, 0);
    loose.SetVerdict(false);
    // Tests outside any sequence test count towards the run's verdict too.
    EXPECT_EQ(ParsedXml(loose.ToXml()).Text("/ResultLog/@verdict"), "FAIL");
}

// One data set per entry, each with its own verdict (the command-time report):
// every verdict is kept on its data set, and the test's verdict and validity
// are the AND of all of them, so a failed first entry is not hidden by the
// entries that pass after it.
TEST(HostXmlLoggerXml, PerEntryVerdictsAreKeptAndTheTestTakesTheirAnd) {
    KORA_XML_Logger logger;
    logger.BeginTest("NR5G_CommandExecutionTime", 7107, 0);
    logger.AddDataSet("CommandTestTimes");
    // A placeholder until the first pass stores the real handle, with which all three data sets
    // are then ended.
    int handle = -1;
    const bool verdicts[] = {false, true, true};
    for (int entry = 0; entry < 3; ++entry) {
        const int begun = logger.BeginDataSet();
        if (entry == 0) {
            handle = begun;
        }
        logger.AddDoubleResult("Execution Time", 4.0 + entry, "ms", 0, 10, true);
        // Must come before EndDataSet: the verdict is kept on the data set that is open at this
        // moment and also combined into the test's. Here FAIL, PASS and PASS give FAIL for the
        // test.
        logger.SetVerdictWithValidity(verdicts[entry], true);
        logger.EndDataSet(handle);
    }
    logger.BeginTest("Validity", 1, 0);
    logger.BeginDataSet();
    logger.SetVerdictWithValidity(true, false);
    logger.EndDataSet(1);
    // The data set is closed, so this call concerns the test alone. Its validity becomes false AND
    // true, which is false, while the data set keeps its own false.
    logger.SetVerdictWithValidity(true, true);
    logger.BeginTest("Twice", 2, 0);
    logger.SetVerdict(true);
    // Repeating the same verdict is harmless: PASS combined with PASS stays PASS.
    logger.SetVerdict(true);
    logger.BeginTest("None", 3, 0);
    logger.BeginDataSet();
    // Test and data set are both left open, and ToXml() still writes them with this item.
    logger.AddIntResult("x", 1, "", 0, 10, true);

    ParsedXml doc(logger.ToXml());
    ASSERT_TRUE(doc.ok());
    const std::string times = "/ResultLog/Test[@name='NR5G_CommandExecutionTime']";
    EXPECT_EQ(doc.Text(times + "/@verdict"), "FAIL");
    EXPECT_EQ(doc.Text(times + "/@valid"), "true");
    EXPECT_THAT(doc.Texts(times + "/DataSet/@verdict"), ::testing::ElementsAre("FAIL", "PASS", "PASS"));
    EXPECT_THAT(doc.Texts(times + "/DataSet/@valid"), ::testing::ElementsAre("true", "true", "true"));

    EXPECT_EQ(doc.Text("/ResultLog/Test[@name='Validity']/@verdict"), "PASS");
    EXPECT_EQ(doc.Text("/ResultLog/Test[@name='Validity']/@valid"), "false");
    EXPECT_EQ(doc.Text("/ResultLog/Test[@name='Validity']/DataSet/@valid"), "false");
    EXPECT_EQ(doc.Text("/ResultLog/Test[@name='Twice']/@verdict"), "PASS");
    // A data set without a verdict call carries none.
    EXPECT_EQ(doc.Count("/ResultLog/Test[@name='None']/DataSet/@verdict"), 0);
    // Verdict and validity are set by one call, so a data set that never got it lacks both
    // attributes, while the test itself reports NONE.
    EXPECT_EQ(doc.Count("/ResultLog/Test[@name='None']/DataSet/@valid"), 0);
    EXPECT_EQ(doc.Text("/ResultLog/Test[@name='None']/@verdict"), "NONE");
}

// With call recording off (as in a run) the calls are not kept, and the records
// are written all the same.
TEST(HostXmlLoggerCalls, RecordingCanBeSwitchedOff) {
    KORA_XML_Logger logger;
    EXPECT_TRUE(logger.GetCallRecording());
    logger.SetCallRecording(false);
    EXPECT_FALSE(logger.GetCallRecording());
    WriteAclrLikeReport(logger);
    EXPECT_TRUE(logger.GetCalls().empty());
    EXPECT_TRUE(logger.GetCallStrings().empty());
    // Switching the list off must not touch the records; the XML checks below expect the same
    // contents as with recording on.
    EXPECT_EQ(logger.GetRecordCount(), 1u);
    ParsedXml doc(logger.ToXml());
    ASSERT_TRUE(doc.ok());
    EXPECT_EQ(doc.Count("/ResultLog/Test/DataSet[@name='ACLR']/Result"), 6);
    EXPECT_EQ(doc.Text("/ResultLog/Test/DataSet[7]/Result/@high"), "-31.5");
    EXPECT_EQ(doc.Text("/ResultLog/Test/Result/@high"), "1e+30");

    logger.SetCallRecording(true);
    // Recording starts at the moment it is switched on. The calls made meanwhile are not added
    // later, so the list holds this one alone.
    logger.SetPassFail(false);
    EXPECT_THAT(logger.GetCallStrings(), ::testing::ElementsAre("SetPassFail(false)"));
}

TEST(HostXmlLoggerXml, EveryAttributeTextIsEscaped) {
    // Holds the five characters that have a meaning in XML markup: less-than, greater-than,
    // ampersand, double and single quote.
    const std::string nasty = "a<b>&c\"d'e";
    // A parser turns a literal tab, line feed or carriage return in an attribute into a blank.
    // They come back unchanged only if they are written as character references. The double blank
    // must not be collapsed either.
    const std::string spaced = "tab\there\nnew\rline  two";
    KORA_XML_Logger logger;
    logger.SetRunInfo(nasty, "UUT\"1\"", "<start>");
    logger.BeginSequenceTest("seq & more");
    logger.BeginTest(nasty, 1, 0);
    logger.SetTestDescription(spaced);
    logger.AddDataSet("</DataSet>");
    logger.BeginDataSet();
    // The unit already looks like an entity. Its ampersand must be escaped again, or it would come
    // back as a bare "&" and not as the five characters given.
    logger.AddTextResult("name'\"", nasty, "&amp;", 0, 10, true);
    logger.SetTextLimits("<", ">");
    // Windows-1252 bytes, well-formed UTF-8, control characters and a NUL.
    logger.AddTextParameter("cp1252",
                            std::string("25\xB0"
                                        "C \x80 \x93q\x94"),
                            "\xB5s", 0, 10);
    // The literal is split before the C because a hex escape takes in all hex digits that follow
    // it, and "\xB0C" would be a single escape. The same holds for the other split texts here.
    logger.AddTextParameter("utf8",
                            "25\xC2\xB0"
                            "C \xE2\x82\xAC",
                            "", 0, 10);
    // The length 7 is given because the text contains a NUL: a, 0x01, b, 0x1F, c, NUL, d. Without
    // it the string would end after the c.
    logger.AddTextParameter("controls",
                            std::string("a\x01"
                                        "b\x1F"
                                        "c\0d",
                                        7),
                            "", 0, 10);
    // Blanks separate the three malformed sequences, so each is judged by itself and a text with
    // one bad sequence is treated as Windows-1252 throughout.
    logger.AddTextParameter("broken", "\xE2\x82 \xED\xA0\x80 \xF4\x90\x80\x80", "", 0, 10);
    logger.AddLogFile("BRIX", "C:\\a&b\\<c>.txt");

    const std::string xml = logger.ToXml();
    ParsedXml doc(xml);
    // Asserted before the queries: a character left unescaped can make the whole log unreadable,
    // and the message then shows the text.
    ASSERT_TRUE(doc.ok()) << xml;
    EXPECT_EQ(doc.Text("/ResultLog/@station"), nasty);
    EXPECT_EQ(doc.Text("/ResultLog/@uut"), "UUT\"1\"");
    EXPECT_EQ(doc.Text("/ResultLog/@start"), "<start>");
    EXPECT_EQ(doc.Text("/ResultLog/SequenceTest/@name"), "seq & more");
    const std::string test = "/ResultLog/SequenceTest/Test";
    EXPECT_EQ(doc.Text(test + "/@name"), nasty);
    EXPECT_EQ(doc.Text(test + "/@description"), spaced);  // survives attribute normalisation
    EXPECT_EQ(doc.Text(test + "/DataSet/@name"), "</DataSet>");
    EXPECT_EQ(doc.Text(test + "/DataSet/Result/@name"), "name'\"");
    EXPECT_EQ(doc.Text(test + "/DataSet/Result/@value"), nasty);
    EXPECT_EQ(doc.Text(test + "/DataSet/Result/@unit"), "&amp;");
    EXPECT_EQ(doc.Text(test + "/DataSet/Result/@low"), "<");
    EXPECT_EQ(doc.Text(test + "/DataSet/Result/@high"), ">");
    EXPECT_EQ(doc.Text(test + "/DataSet/Parameter[@name='cp1252']/@value"),
              "25\xC2\xB0"
              "C \xE2\x82\xAC \xE2\x80\x9Cq\xE2\x80\x9D");
    // The unit is converted like the value: the single byte 0xB5 becomes the two bytes of the
    // micro sign in UTF-8.
    EXPECT_EQ(doc.Text(test + "/DataSet/Parameter[@name='cp1252']/@unit"), "\xC2\xB5s");
    // Well-formed UTF-8 passes through untouched. Converting it again would turn each of its bytes
    // into a character.
    EXPECT_EQ(doc.Text(test + "/DataSet/Parameter[@name='utf8']/@value"),
              "25\xC2\xB0"
              "C \xE2\x82\xAC");
    // XML 1.0 allows neither these control characters nor NUL, not even as character references,
    // so each one is replaced by U+FFFD and the letters around it stay.
    EXPECT_EQ(doc.Text(test + "/DataSet/Parameter[@name='controls']/@value"),
              "a\xEF\xBF\xBD"
              "b\xEF\xBF\xBD"
              "c\xEF\xBF\xBD"
              "d");
    // A cut sequence, a surrogate and a code point past U+10FFFF are no UTF-8:
    // each byte is read as Windows-1252 (0x81, 0x8D, 0x8F and 0x90 have no character there).
    EXPECT_EQ(
        doc.Text(test + "/DataSet/Parameter[@name='broken']/@value"),
        "\xC3\xA2\xE2\x80\x9A \xC3\xAD\xC2\xA0\xE2\x82\xAC \xC3\xB4\xEF\xBF\xBD\xE2\x82\xAC\xE2\x82\xAC");
    EXPECT_EQ(doc.Text("/ResultLog/LogFile/@path"), "C:\\a&b\\<c>.txt");
}

TEST(HostXmlLoggerXml, DoublesIgnoreTheProcessLocale) {
    kora_test::DecimalCommaLocale locale;
    // Without such a locale the test would pass while proving nothing, so a missing one is a
    // failure here.
    ASSERT_NE(locale.name(), nullptr)
        << "no locale with a decimal comma installed (scripts/bootstrap makes one)";
    KORA_XML_Logger logger;
    logger.AddDoubleResult("x", 2.5, "", 0, 10, true);
    // Both the add and this call run while the comma is in force, so a formatter that follows the
    // locale would give "2,5" at either moment.
    const std::string call = logger.GetCallStrings().back();
    locale.Restore();
    EXPECT_EQ(call, "AddDoubleResult(x,2.5,,0,10,true)");
}

// A NaN or an infinity read from a value is written in a form that reads
// back (strtod, the host's number rules), never "-nan".
TEST(HostXmlLoggerXml, NotANumberAndTheInfinitiesAreWrittenReadably) {
    KORA_XML_Logger logger;
    logger.BeginTest("T", 1, 0);
    logger.AddDoubleResult("nan", std::nan(""), "dB", 0, 10, true);
    logger.SetLimits(-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::quiet_NaN());
    // Negating sets the sign bit of the NaN, which printf can show as "-nan". The sign is dropped
    // here.
    logger.AddDoubleResult("negative nan", -std::nan(""), "dB", 0, 10, true);
    logger.AddDoubleParameter("inf", std::numeric_limits<double>::infinity(), "", 0, 10);
    ParsedXml doc(logger.ToXml());
    ASSERT_TRUE(doc.ok());
    // The union comes back in document order and not in the order of the two paths; the parameter
    // is last because it was added last.
    EXPECT_THAT(doc.Texts("//Result/@value | //Parameter/@value"),
                ::testing::ElementsAre("NaN", "NaN", "INF"));
    EXPECT_EQ(doc.Text("//Result[@name='nan']/@low"), "-INF");
    EXPECT_EQ(doc.Text("//Result[@name='nan']/@high"), "NaN");
    // strtod ignores case when it reads "NaN" and "INF", so these spellings can be read back as
    // the values they stand for.
    EXPECT_TRUE(std::isnan(std::strtod(doc.Text("//Result[@name='nan']/@value").c_str(), nullptr)));
    EXPECT_EQ(std::strtod(doc.Text("//Result[@name='nan']/@low").c_str(), nullptr),
              -std::numeric_limits<double>::infinity());
    EXPECT_EQ(logger.GetCallStrings()[1], "AddDoubleResult(nan,NaN,dB,0,10,true)");
}

// Numbers are kept as numbers and written when the log is: the texts in the
// log are the ones of the call ("%.10g" of the C locale for doubles, decimal
// for ints) and ignore a locale set in between.
TEST(HostXmlLoggerXml, NumbersAreWrittenAsTheyWereGiven) {
    // Chosen around the points where "%.10g" changes form: 0.0001 stays as it is but 1e-5 becomes
    // 1e-05; 1234567890 has ten digits and stays plain but 12345678901 becomes 1.23456789e+10;
    // 9999999999.5 rounds up to 1e+10. Negative zero must keep its sign as "-0".
    std::vector<double> doubles = {0.1 + 0.2,
                                   1e-5,
                                   0.0001,
                                   -0.0,
                                   1234567890.0,
                                   12345678901.0,
                                   9999999999.5,
                                   123456789012.0,
                                   1.0 / 3.0,
                                   -999.0,
                                   3549.99,
                                   1e30,
                                   std::numeric_limits<double>::max(),
                                   std::numeric_limits<double>::min(),
                                   std::numeric_limits<double>::denorm_min(),
                                   std::numeric_limits<double>::infinity(),
                                   std::numeric_limits<double>::quiet_NaN()};
    // The fixed seed gives the same values on every run, so a failing index can be reproduced.
    std::mt19937_64 random(20261226);
    while (doubles.size() < 400) {
        const uint64_t bits = random();
        double value = 0;
        // Copying random bits into a double reaches the whole range of exponents, from the tiniest
        // to the largest. Patterns that are infinite or NaN are skipped, since the list above
        // covers those; 17 fixed values and 383 random ones make up the 400.
        std::memcpy(&value, &bits, sizeof(value));
        if (std::isfinite(value)) {
            doubles.push_back(value);
        }
    }
    const std::vector<int> ints = {0, -1, 255, std::numeric_limits<int>::min(),
                                   std::numeric_limits<int>::max()};
    // The expected text is worked out apart from the logger. NaN and infinity are handled first
    // because printf would spell them in its own way.
    const auto expected = [](double value) {
        if (std::isnan(value)) {
            return std::string("NaN");
        }
        if (std::isinf(value)) {
            return std::string(value > 0 ? "INF" : "-INF");
        }
        // Ten significant digits with sign, point and a three-digit exponent need at most 17
        // characters, so nothing is cut off.
        char text[64];
        std::snprintf(text, sizeof(text), "%.10g", value);  // the test runs in the C locale
        return std::string(text);
    };

    KORA_XML_Logger logger;
    logger.BeginTest("T", 1, 0);
    for (size_t i = 0; i < doubles.size(); ++i) {
        logger.AddDoubleParameter("p", doubles[i], "", 0, 10);
        logger.AddDoubleResult("r", doubles[i], "", 0, 10, true);
        // The high limits walk through the list backwards: pass 0 pairs the first value with the
        // last. Low and high thus differ, and swapping them would be noticed.
        logger.SetLimits(doubles[i], doubles[doubles.size() - 1 - i]);
    }
    for (const int value : ints) {
        logger.AddIntResult("i", value, "", 0, 16, true);
    }
    // Taken before the locale changes, so these texts and the ones in the log are made under
    // different locales and must still agree.
    const std::vector<std::string> calls = logger.GetCallStrings();
    std::string xml;
    {
        kora_test::DecimalCommaLocale locale;
        ASSERT_NE(locale.name(), nullptr)
            << "no locale with a decimal comma installed (scripts/bootstrap makes one)";
        // The numbers are turned into text here, after the decimal comma was set. The block keeps
        // that locale away from expected(), whose snprintf follows the current one.
        xml = logger.ToXml();
    }
    ParsedXml doc(xml);
    ASSERT_TRUE(doc.ok());
    const auto parameters = doc.Texts("//Parameter/@value");
    const auto results = doc.Texts("//Result[@type='double']/@value");
    const auto lows = doc.Texts("//Result[@type='double']/@low");
    const auto highs = doc.Texts("//Result[@type='double']/@high");
    // The four sizes are asserted first because the loop below indexes these lists by the position
    // in doubles; a lost attribute would otherwise shift the rest or lead past the end.
    ASSERT_EQ(parameters.size(), doubles.size());
    ASSERT_EQ(results.size(), doubles.size());
    ASSERT_EQ(lows.size(), doubles.size());
    ASSERT_EQ(highs.size(), doubles.size());
    for (size_t i = 0; i < doubles.size(); ++i) {
        const std::string text = expected(doubles[i]);
        EXPECT_EQ(parameters[i], text) << i;
        EXPECT_EQ(results[i], text) << i;
        EXPECT_EQ(lows[i], text) << i;
        EXPECT_EQ(highs[i], expected(doubles[doubles.size() - 1 - i])) << i;
        // The call record formats the same value at call time.
        EXPECT_EQ(calls[1 + 3 * i], "AddDoubleParameter(p," + text + ",,0,10)") << i;
    }
    // Call 0 is BeginTest, and each value then adds a parameter, a result and its limits. Value i
    // therefore starts at 1 + 3 * i, and index 3 is the limits call of value 0.
    EXPECT_EQ(calls[3], "SetLimits(" + expected(doubles[0]) + "," + expected(doubles.back()) + ")");
    EXPECT_THAT(doc.Texts("//Result[@type='int']/@value"),
                ::testing::ElementsAre("0", "-1", "255", "-2147483648", "2147483647"));
    // The radix is written as an attribute beside the value and does not affect it: 255 is not
    // turned into hexadecimal.
    EXPECT_THAT(doc.Texts("//Result[@type='int']/@radix"), ::testing::Each(std::string("16")));
}

// A record of many items, data sets and texts (far more than a report's):
// every item keeps its texts, its numbers and its place, in or out of a data
// set, and a log written out test by test (the run's log on disk) is the same
// text as one written at once.
TEST(HostXmlLoggerXml, ManyItemsKeepTheirTextsOrderAndDataSets) {
    const kora_test::ScratchFolder folder(kora_test::TestRoot(), "host-");
    KORA_XML_Logger published;  // written out after every test
    KORA_XML_Logger kept;       // written at the end only
    ASSERT_TRUE(published.BeginLogFile((folder / "result.xml").string()));
    // In document order: the test's children (data sets and the items outside
    // them), and every item with its value, unit and limits.
    std::vector<std::string> children, names, values, units, lows, highs, inSets;
    int sets = 0, emptySets = 0;
    const int kItems = 1200;
    // Both loggers get the same calls. The expected lists are filled in the second pass only, or
    // each entry would be in them twice.
    for (KORA_XML_Logger* logger : {&published, &kept}) {
        logger->SetCallRecording(logger == &kept);
        logger->BeginSequenceTest("many");
        logger->BeginTest("big", 1, 0);
        // The test's own idea of whether a data set is open. It decides where the next item is
        // expected, so it has to change with every begin and end below.
        bool inSet = false;
        std::string setName = "DataSet";
        const bool record = logger == &kept;
        for (int i = 0; i < kItems; ++i) {
            const std::string n = std::to_string(i);
            const auto beginSet = [&] {
                logger->BeginDataSet();
                inSet = true;
                if (record) {
                    children.push_back(setName);
                    ++sets;
                }
            };
            // Runs before the item is added, so item 0 is already inside its new set. In each
            // round of 13, items 0 to 2 lie in the first set, 3 and 4 outside, 5 to 8 in the
            // second, and 9 to 12 outside again.
            switch (i % 13) {
                case 0:  // a named data set
                    setName = "set " + n;
                    logger->AddDataSet(setName);
                    beginSet();
                    break;
                case 3:
                    logger->EndDataSet(1);
                    inSet = false;
                    break;
                case 5:  // another under the same name
                    beginSet();
                    break;
                // The set begun at 5 is still open here. BeginDataSet has to close it, not nest in
                // it.
                case 9:  // one left empty
                    beginSet();
                    logger->EndDataSet(1);
                    inSet = false;
                    emptySets += record ? 1 : 0;
                    break;
            }
            // Names and texts of every length, so that the record's texts grow far.
            const std::string name = "item " + n + " " + std::string(static_cast<size_t>(i % 37), 'x');
            // Every third item has no unit, so that an omitted attribute next to present ones is
            // tested as well.
            const std::string unit = i % 3 == 0 ? "" : "unit " + n;
            std::string value, low, high;
            // The kind of item repeats every 4 and the data set pattern every 13. As these have no
            // common factor, each kind comes up at each place of the pattern.
            switch (i % 4) {
                case 0:
                    value = "text <" + n + "> " + std::string(static_cast<size_t>(i % 23), 'v');
                    logger->AddTextParameter(name, value, unit, 0, 10);
                    break;
                case 1:
                    // Put together as text, not with the logger's formatter. At most six digits
                    // are needed, as in 1197.25, so nothing is rounded.
                    value = std::to_string(i) + ".25";
                    logger->AddDoubleResult(name, i + 0.25, unit, 0, 10, true);
                    logger->SetLimits(i, i + 0.5);
                    low = n;
                    high = n + ".5";
                    break;
                case 2:
                    value = "-" + n;
                    logger->AddIntResult(name, -i, unit, 0, 10, i % 8 == 2);
                    logger->SetTextLimits("lo " + n,
                                          "hi " + n + std::string(static_cast<size_t>(i % 29), 'h'));
                    // True for every second item of this kind, that is for i = 2, 10, 18 and so
                    // on; the others are marked as failed.
                    logger->SetPassFail(i % 8 == 2);
                    low = "lo " + n;
                    high = "hi " + n + std::string(static_cast<size_t>(i % 29), 'h');
                    break;
                default:
                    value = "-";
                    logger->AddTextResult(name, value, unit, 0, 10, true);
                    // Only the high limit is set, so low stays empty and no such attribute is
                    // expected.
                    logger->SetTextHighLimit("upper " + n);
                    high = "upper " + n;
                    break;
            }
            if (record) {
                (inSet ? inSets : children).push_back(name);
                names.push_back(name);
                values.push_back(value);
                // Each of these texts names its item, so the ones present identify it.
                for (auto [list, text] : {std::pair{&units, &unit}, {&lows, &low}, {&highs, &high}}) {
                    // An empty text stands for an attribute that is not written. Texts() returns
                    // only attributes that exist, so an empty entry would shift the comparison.
                    if (!text->empty()) {
                        list->push_back(*text);
                    }
                }
            }
        }
        logger->SetVerdict(true);
        logger->BeginTest("small", 2, 0);
        logger->AddIntResult("after", 7, "", 0, 10, true);
        logger->EndSequenceTest("PASS");
        if (logger == &published) {
            // Publishes the first sequence test while the second does not exist yet. The later
            // update then has to extend a log already on disk, which is the case compared with the
            // log written at once.
            ASSERT_TRUE(published.UpdateLogFile());
        }
        logger->BeginSequenceTest("next");
        logger->BeginTest("next", 3, 0);
        logger->AddTextParameterNoUnit("last", "one", 0, 10);
        logger->EndSequenceTest("PASS");
    }
    ASSERT_TRUE(published.UpdateLogFile());
    ASSERT_TRUE(published.FinishLogFile());
    // Compared after FinishLogFile(), because until then the file holds the partial form and not
    // the text of ToXml().
    EXPECT_EQ(kora_test::ReadFileBytes(folder / "result.xml"), kept.ToXml());
    // Writing the log out test by test must not change what the logger can still give as a whole.
    EXPECT_EQ(published.ToXml(), kept.ToXml());

    ParsedXml doc(kept.ToXml());
    ASSERT_TRUE(doc.ok());
    const std::string big = "/ResultLog/SequenceTest[1]/Test[@name='big']";
    const std::string items = big + "//*[self::Parameter or self::Result]";
    // The wildcard takes data sets and loose items together in their order, which is how children
    // was filled: a set adds its own name, an item outside adds the item's.
    EXPECT_EQ(doc.Texts(big + "/*/@name"), children);
    EXPECT_EQ(doc.Texts(big + "/DataSet/*/@name"), inSets);
    EXPECT_EQ(doc.Texts(items + "/@name"), names);
    EXPECT_EQ(doc.Texts(items + "/@value"), values);
    EXPECT_EQ(doc.Texts(items + "/@unit"), units);
    EXPECT_EQ(doc.Texts(items + "/@low"), lows);
    EXPECT_EQ(doc.Texts(items + "/@high"), highs);
    EXPECT_EQ(doc.Count(big + "/DataSet"), sets);
    // Counts data sets without child elements. Of the 93 + 92 + 92 = 277 sets begun for 1200
    // items, the 92 begun at position 9 stay empty.
    EXPECT_EQ(doc.Count(big + "/DataSet[not(*)]"), emptySets);
    // One item in eight is an int result marked as passed, which makes 150. The double and text
    // results get no verdict of their own.
    EXPECT_EQ(doc.Count(big + "//Result[@verdict='PASS']"), kItems / 8);
    EXPECT_EQ(doc.Text("/ResultLog/SequenceTest[1]/Test[@name='small']/Result/@name"), "after");
    EXPECT_EQ(doc.Text("/ResultLog/SequenceTest[2]/Test/Parameter/@value"), "one");
}

// Gives each file test a folder and a logger whose record T, with one result, is still open. The
// logger is declared after the folder and is therefore destroyed before it.
class HostXmlLoggerFile : public ::testing::Test {
  protected:
    const kora_test::ScratchFolder folder{kora_test::TestRoot(), "host-"};
    KORA_XML_Logger logger;
    void SetUp() override {
        logger.BeginTest("T", 1, 0);
        logger.AddIntResult("R", 1, "", 0, 10, true);
    }
    // Lists the folder so that tests can name exactly what is left in it, stray temporary files
    // included. Subfolders are searched too, and the names are sorted because directory iteration
    // has no defined order.
    std::vector<std::string> Entries() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(folder.Root())) {
            names.push_back(entry.path().filename().string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
};

TEST_F(HostXmlLoggerFile, WritesTheWholeLogAndLeavesNoTemporaryFile) {
    const std::string path = (folder / "result.xml").string();
    std::string error = "untouched";
    ASSERT_TRUE(logger.WriteFile(path, &error));
    EXPECT_EQ(kora_test::ReadFileBytes(path), logger.ToXml());
    EXPECT_THAT(Entries(), ::testing::ElementsAre("result.xml"));
    // Success leaves the caller's error text alone, so the return value is what tells the outcome,
    // not an empty text.
    EXPECT_EQ(error, "untouched");

    logger.AddIntResult("R2", 2, "", 0, 10, true);
    ASSERT_TRUE(logger.WriteFile(path));  // replaces the earlier file
    EXPECT_EQ(kora_test::ReadFileBytes(path), logger.ToXml());
}

TEST_F(HostXmlLoggerFile, AFailingPathLeavesNoFile) {
    std::string error;
    EXPECT_FALSE(logger.WriteFile((folder / "missing/result.xml").string(), &error));
    // The temporary file is created first, so a missing folder is reported with that name and not
    // with the final one.
    EXPECT_THAT(error, ::testing::HasSubstr("result.xml.tmp"));
    // An empty path is turned down with an error text as well.
    EXPECT_FALSE(logger.WriteFile("", &error));
    EXPECT_FALSE(error.empty());

    // The rename fails (a folder holds the name): the temporary file goes again.
    std::filesystem::create_directory((folder / "taken.xml").string());
    // Cleared because the failures above left text in it, which could be taken for this one's.
    error.clear();
    EXPECT_FALSE(logger.WriteFile((folder / "taken.xml").string(), &error));
    EXPECT_THAT(error, ::testing::HasSubstr("rename"));
    EXPECT_THAT(Entries(), ::testing::ElementsAre("taken.xml"));
    EXPECT_FALSE(logger.WriteFile((folder / "taken.xml").string()));  // the error text is optional
}

// A name planted where the temporary file goes (a folder others can write)
// is refused whatever it is, and nothing is written through it.
TEST_F(HostXmlLoggerFile, APlantedTemporaryNameIsRefusedAndNotWrittenThrough) {
    namespace fs = std::filesystem;
    // The target of the planted links. If anything were written through one of them, this content
    // would change.
    const fs::path victim = folder.Write("victim.txt", "keep me");
    const fs::path temp = folder / "result.xml.tmp";
    // Kept as functions because all four use the same name: each is planted only after the one
    // before it was removed.
    const std::vector<std::pair<const char*, std::function<void()>>> planted = {
        {"a file", [&] { folder.Write("result.xml.tmp", "old"); }},
        {"a symbolic link", [&] { fs::create_symlink(victim, temp); }},
        {"a dangling symbolic link", [&] { fs::create_symlink(folder / "made-through-the-link", temp); }},
        {"a hard link", [&] { fs::create_hard_link(victim, temp); }},
    };
    for (const auto& [what, plant] : planted) {
        plant();
        // Planted once for both ways of writing. The second attempt also shows that the first
        // refusal left the planted name in place, since it would succeed otherwise.
        for (const bool run : {false, true}) {
            std::string error;
            EXPECT_FALSE(run ? logger.BeginLogFile((folder / "result.xml").string(), &error)
                             : logger.WriteFile((folder / "result.xml").string(), &error))
                << what;
            EXPECT_EQ(error, temp.string() +
                                 " exists already (a file or a link of that name is never written "
                                 "through)")
                << what;
        }
        EXPECT_EQ(kora_test::ReadFileBytes(victim), "keep me") << what;
        // exists() follows links, so this would be true if the dangling link had been opened and
        // its target created.
        EXPECT_FALSE(fs::exists(folder / "made-through-the-link")) << what;
        EXPECT_FALSE(fs::exists(folder / "result.xml")) << what;
        // Removes the link and not what it points to, so the victim is still there for the next
        // case.
        fs::remove(temp);
    }
}

// A log on disk may pad the root's start tag with blanks before its '>' (so
// that it keeps its length); the text without them.
std::string WithoutPadding(std::string text) {
    // The first '>' after the root's name ends its start tag, provided that no attribute of the
    // root contains a raw one. From there the loop steps back over the blanks: a tag ending in two
    // blanks and '>' loses both blanks.
    const size_t end = text.find('>', text.find("<ResultLog"));
    size_t first = end;
    while (first > 0 && text[first - 1] == ' ')
        --first;
    return end == std::string::npos ? text : text.erase(first, end - first);
}

// A run's log on disk after every finished test: exactly the partial form
// (the finished sequence tests and closed records, never the open one,
// marked incomplete, verdict ERROR until one fails), well-formed; the final
// form at the end, with no temporary file left.
TEST_F(HostXmlLoggerFile, TheRunLogOnDiskHoldsEveryFinishedTest) {
    const std::string path = (folder / "result.xml").string();
    logger.SetRunInfo("Bench", "SN1", "20260102_030405");
    ASSERT_TRUE(logger.BeginLogFile(path));
    // Beginning a log makes only the temporary file. The final name appears with the first update,
    // so a reader never finds an empty log there.
    EXPECT_THAT(Entries(), ::testing::ElementsAre("result.xml.tmp"));
    std::string error;
    // The refused second call does not disturb the log already begun; the updates below go on with
    // it.
    EXPECT_FALSE(logger.BeginLogFile(path, &error));  // one at a time

    ASSERT_TRUE(logger.UpdateLogFile());
    // The file may be padded, while ToPartialXml() is the text without that, so the blanks are
    // removed before comparing.
    EXPECT_EQ(WithoutPadding(kora_test::ReadFileBytes(path)), logger.ToPartialXml());
    {
        ParsedXml doc(kora_test::ReadFileBytes(path));
        ASSERT_TRUE(doc.ok());
        EXPECT_EQ(doc.Text("/ResultLog/@run"), "incomplete");
        EXPECT_EQ(doc.Text("/ResultLog/@verdict"), "ERROR");  // never PASS before the end
        EXPECT_EQ(doc.Count("/ResultLog/*"), 0);              // the open record of SetUp is not finished
    }
    for (int t = 1; t <= 6; ++t) {
        logger.BeginSequenceTest("test " + std::to_string(t));
        for (int r = 0; r < 3; ++r) {
            logger.BeginTest("record " + std::to_string(r), t, 0);
            logger.AddDoubleResult("x", t + r * 0.5, "dB", 0, 10, true);
            // Only the records of test 3 fail, which is where the verdict of the partial log has
            // to change.
            logger.SetVerdict(t != 3);
        }
        logger.EndSequenceTest(t == 3 ? "FAIL" : "PASS");
        if (t == 5) {
            logger.BeginSequenceTest("open");  // begun, not finished: not on disk yet
            logger.BeginTest("inside", 9, 0);
        }
        ASSERT_TRUE(logger.UpdateLogFile(&error)) << error;
        const std::string text = kora_test::ReadFileBytes(path);
        EXPECT_EQ(WithoutPadding(text), logger.ToPartialXml()) << "after test " << t;
        ParsedXml doc(text);
        ASSERT_TRUE(doc.ok()) << "after test " << t;
        // After test 6 there are seven, as the one called "open" has been closed by then and is
        // written as well.
        EXPECT_EQ(doc.Count("/ResultLog/SequenceTest"), t == 6 ? 7 : t);
        EXPECT_EQ(doc.Count("/ResultLog/SequenceTest[@name='open']"), t == 6 ? 1 : 0);  // closed by test 6
        EXPECT_EQ(doc.Count("/ResultLog/Test[@name='T']"), 1);  // closed by the first sequence test
        // An incomplete run without a failure reads ERROR. From test 3 on it reads FAIL, and the
        // passing tests after it do not lift that.
        EXPECT_EQ(doc.Text("/ResultLog/@verdict"), t < 3 ? "ERROR" : "FAIL");
        EXPECT_EQ(doc.Text("/ResultLog/@run"), "incomplete");
        // Between updates the temporary file stays beside the published one; only finishing
        // removes it.
        EXPECT_THAT(Entries(), ::testing::ElementsAre("result.xml", "result.xml.tmp"));
    }
    logger.AddLogFile("EQUIP", "/logs/equip.txt");
    logger.SetRunVerdict("FAIL");
    ASSERT_TRUE(logger.FinishLogFile(&error)) << error;
    // The final form is compared without stripping: it carries no padding and must equal ToXml()
    // byte for byte.
    EXPECT_EQ(kora_test::ReadFileBytes(path), logger.ToXml());
    EXPECT_THAT(Entries(), ::testing::ElementsAre("result.xml"));
    ParsedXml doc(kora_test::ReadFileBytes(path));
    EXPECT_EQ(doc.Text("/ResultLog/@run"), "complete");
    // Six sequence tests with three results each. The record in "open" has no result, and T lies
    // outside any sequence test.
    EXPECT_EQ(doc.Count("/ResultLog/SequenceTest/Test/Result"), 18);
    EXPECT_EQ(doc.Text("/ResultLog/LogFile/@path"), "/logs/equip.txt");
    EXPECT_FALSE(logger.UpdateLogFile(&error));  // finished
}

// An interrupted run's final form says so; an abandoned file leaves what was
// published and no temporary file.
TEST_F(HostXmlLoggerFile, InterruptedAndAbandonedRunLogs) {
    const std::string path = (folder / "result.xml").string();
    ASSERT_TRUE(logger.BeginLogFile(path));
    logger.BeginSequenceTest("one");
    logger.EndSequenceTest("PASS");
    ASSERT_TRUE(logger.UpdateLogFile());
    // Has to be set before the log is finished, because the final form is written there and states
    // how the run ended.
    logger.SetRunInterrupted(true);
    ASSERT_TRUE(logger.FinishLogFile());
    EXPECT_EQ(ParsedXml(kora_test::ReadFileBytes(path)).Text("/ResultLog/@run"), "interrupted");

    KORA_XML_Logger second;
    const std::string other = (folder / "second.xml").string();
    ASSERT_TRUE(second.BeginLogFile(other));
    second.BeginSequenceTest("one");
    second.EndSequenceTest("PASS");
    ASSERT_TRUE(second.UpdateLogFile());
    // Taken before the second sequence test. That one finishes but is not published by an update,
    // so abandoning must leave exactly this text on disk.
    const std::string published = kora_test::ReadFileBytes(other);
    second.BeginSequenceTest("two");
    second.EndSequenceTest("PASS");
    second.AbandonLogFile();
    EXPECT_EQ(kora_test::ReadFileBytes(other), published);
    EXPECT_THAT(Entries(), ::testing::ElementsAre("result.xml", "second.xml"));
}

// The names are checked before each update: the first publication never
// replaces a file that took the final name, and a temporary file someone
// swapped for their own is never published.
TEST_F(HostXmlLoggerFile, TheRunLogIsNeverReplacedByAFileItDidNotMake) {
    namespace fs = std::filesystem;
    const std::string path = (folder / "result.xml").string();
    ASSERT_TRUE(logger.BeginLogFile(path));
    // The final name is taken between BeginLogFile and the first update, when the logger has not
    // yet published anything under it.
    folder.Write("result.xml", "someone else's");
    std::string error;
    EXPECT_FALSE(logger.UpdateLogFile(&error));
    EXPECT_EQ(error, path + " exists already");
    EXPECT_EQ(kora_test::ReadFileBytes(path), "someone else's");
    // A refused update does not end the log: once the name is free, the same logger publishes
    // without beginning anew.
    fs::remove(path);
    ASSERT_TRUE(logger.UpdateLogFile(&error)) << error;
    ASSERT_TRUE(logger.UpdateLogFile(&error)) << error;  // both files made and published once
    const std::string ours = kora_test::ReadFileBytes(path);

    const fs::path foreign = folder.Write("foreign.xml", "<ResultLog/>");
    // The rename puts another file under the right name, so a check of the name alone would not
    // notice. The file itself has to be the one that the logger made.
    fs::rename(foreign, path + ".tmp");
    EXPECT_FALSE(logger.UpdateLogFile(&error));
    EXPECT_EQ(error, path + ".tmp is no longer the file the result log was written to");
    // Finishing makes the same check. The last published log stays as it was, and the foreign file
    // is neither published nor deleted.
    EXPECT_FALSE(logger.FinishLogFile(&error));
    EXPECT_EQ(kora_test::ReadFileBytes(path), ours);
    EXPECT_EQ(kora_test::ReadFileBytes(path + ".tmp"), "<ResultLog/>");

    // A final form that cannot take its name is kept under the temporary one.
    KORA_XML_Logger blocked;
    const std::string other = (folder / "blocked.xml").string();
    ASSERT_TRUE(blocked.BeginLogFile(other));
    folder.Write("blocked.xml", "someone else's");
    // No update came before, so finishing is the first publication here and meets the foreign file
    // under its name.
    EXPECT_FALSE(blocked.FinishLogFile(&error));
    EXPECT_EQ(error, other + " exists already; the whole log stays in " + other + ".tmp");
    // Abandoning after a failed finish keeps the temporary file, unlike abandoning a log that is
    // still running, because it now holds the only whole copy on disk.
    blocked.AbandonLogFile();
    EXPECT_EQ(kora_test::ReadFileBytes(other + ".tmp"), blocked.ToXml());
    EXPECT_EQ(kora_test::ReadFileBytes(other), "someone else's");
}

}  // namespace
