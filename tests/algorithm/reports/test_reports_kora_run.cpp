// The equipment report entry through kora-run: a test plug-in on the
// algorithm library (plugin/ReportsPlugin.cpp) fills instrument record 0 in
// its Measure Report and calls Report_Equipment; the run's result log is
// valid XML, holds the reports' tests and items, and a failed check makes
// its test FAIL.

#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "runner_e2e_support.h"

using namespace runner_e2e;
namespace fs = std::filesystem;

namespace {

// Values are written as they are, with no XML escaping, so callers must not pass an ampersand, an
// angle bracket or a double quote. The trailing newline gives every attribute a line of its own;
// the check-pass test relies on that when it works out a line number by counting newlines.
std::string Attribute(const std::string& name, const std::string& value) {
    return "        <attribute name=\"" + name + "\" value=\"" + value + "\"/>\n";
}

using Attributes = std::vector<std::pair<std::string, std::string>>;

// A test of sequence control, Start, one Measure with the instrument
// reports, and Stop.
std::string TestXml(const std::string& name, const Attributes& measure,
                    const Attributes& base = {{"TX_SELF_TEST_MODE", "OFF"}}) {
    std::string xml = "    <test name=\"" + name + "\">\n      <base>\n";
    // Pairs are written in vector order and duplicates are kept. A test that appends a name
    // already in its list, such as a second NR_UL_POWER after the 23 of kMeasure, therefore gets
    // both lines in the step, the appended one last.
    for (const auto& [n, v] : base) {
        xml += Attribute(n, v);
    }
    xml += "      </base>\n";
    xml += "      <step algorithm=\"COMMON_SEQUENCE_CONTROL\">\n" +
           Attribute("ACTIVATE_SEQUENCE_MODE", "TRUE") + "      </step>\n";
    xml += "      <step algorithm=\"START\">\n" + Attribute("NR_BAND", "n78") + "      </step>\n";
    xml += "      <step algorithm=\"MEASURE\">\n";
    for (const auto& [n, v] : measure) {
        xml += Attribute(n, v);
    }
    xml += "      </step>\n      <step algorithm=\"STOP\"/>\n    </test>\n";
    return xml;
}

// The passing baseline: tests copy it and append what they vary. With the tester's default offset
// of -0.5 dB, the NR_UL_POWER of 23 gives the 22.5 dBm reading expected below, so a change to the
// power or its limit here moves those expected numbers too.
const Attributes kMeasure = {
    {"NR_BAND", "n78"},
    {"NR_CH_BANDWIDTH", "20"},
    {"NR_SUB_CARRIER_SPACING", "30"},
    {"NR_OFDM_TYPE", "DFTs"},
    {"NR_UL_MODULATION_TYPE", "QPSK"},
    {"NR_RB_ALLOCATION", "INNER_FULL"},
    {"NR_UL_POWER", "23"},
    {"NR_MEAS_UL_POWER_LEVEL_LIMIT_MAX", "23"},
    {"NR_MEAS_UL_POWER", "TRUE"},
    {"NR_MEAS_OBW", "TRUE"},
    {"NR_MEAS_ACLR", "TRUE"},
};

// The station: the tester and, with handset, the handset plug-in (listed
// after the tester; the runner creates the handset's objects first).
std::string StationXml(const std::string& tests, bool handset = false,
                       const std::string& testerConfig = "POWER_OFFSET_DB=-0.5") {
    // The uut attribute SN77 comes back in the run's summary line and in the name of the result
    // log, so the expectations of the tests depend on it. The tester's config string is likewise
    // put in unescaped; settings inside it are joined with a vertical bar.
    std::string xml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kora-run version=\"1\">\n"
        "  <station name=\"Bench R\" uut=\"SN77\">\n"
        "    <device name=\"tester\" plugin=\"KORA_Device_Test_Reports\" "
        "type=\"KORA_DEVICE_TEST_REPORTS\" "
        "config=\"" +
        testerConfig + "\"/>\n";
    // The handset's self-test EVM of 1.5 is the number the DUAL-mode test later expects as "Tx
    // Data EVM_SelfTest".
    if (handset) {
        xml +=
            "    <device name=\"handset\" plugin=\"KORA_Device_Test_Handset_Reports\" "
            "type=\"KORA_DEVICE_VANTOR_MOBILE\" config=\"SELF_TEST_EVM_PCT=1.5\"/>\n";
    }
    return xml + "  </station>\n  <sequence>\n" + tests + "  </sequence>\n</kora-run>\n";
}

// xmlGetProp hands back a copy that the caller owns, so it is copied into a std::string and then
// released. An absent attribute reads as an empty string, the same as one that is present but
// empty; an expected "" below covers both cases.
std::string Prop(xmlNodePtr node, const char* name) {
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    const std::string text = value != nullptr ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return text;
}

// The node type is tested because the parser keeps the whitespace between elements as text nodes,
// which turn up among the children too. Names are compared case-sensitively.
bool Is(xmlNodePtr node, const char* name) {
    return node->type == XML_ELEMENT_NODE &&
           xmlStrcmp(node->name, reinterpret_cast<const xmlChar*>(name)) == 0;
}

// One Test element: its attributes, its parameters by name and, by item
// name, the attributes of its results (those inside data sets too; the first
// of a name).
struct TestRecord {
    // ReadResultLog fills the same five keys for every Test element, with "" for a missing
    // attribute, so at() on one of them does not throw.
    std::map<std::string, std::string> attributes;
    std::map<std::string, std::string> parameters;
    // Outer key: the item's name. Inner keys: value, unit, valid, low, high and verdict, all kept
    // as the text of the log, so "20" and "20.0" would differ in a comparison.
    std::map<std::string, std::map<std::string, std::string>> results;
    // Counts data sets at any depth, since CollectResults recurses with the same record.
    int dataSets = 0;
};

// Walks the children depth first and flattens nested data sets into one record. Which data set a
// result came from is lost, so a test can check the first occurrence of an item name but not later
// ones.
void CollectResults(xmlNodePtr parent, TestRecord& record) {
    for (xmlNodePtr child = parent->children; child != nullptr; child = child->next) {
        if (Is(child, "DataSet")) {
            ++record.dataSets;
            CollectResults(child, record);
        } else if (Is(child, "Parameter")) {
            // emplace leaves an existing entry alone, so the first parameter of a name wins, as
            // with results.
            record.parameters.emplace(Prop(child, "name"), Prop(child, "value"));
        } else if (Is(child, "Result")) {
            std::map<std::string, std::string>& item = record.results[Prop(child, "name")];
            // operator[] has just created an empty map if the name is new. After the first fill it
            // holds six keys, even if their values are "", so a later result of the same name is
            // skipped rather than overwriting the first.
            if (item.empty()) {
                for (const char* a : {"value", "unit", "valid", "low", "high", "verdict"}) {
                    item[a] = Prop(child, a);
                }
            }
        }
    }
}

// The tests of each sequence test of the result log, in order.
std::vector<std::vector<TestRecord>> ReadResultLog(const fs::path& file, std::vector<std::string>& verdicts) {
    std::vector<std::vector<TestRecord>> sequence;
    // Without the recover option, a missing or malformed file gives a null document. The caller
    // then gets an empty sequence and untouched verdicts, which is why the tests assert the size
    // before indexing.
    xmlDocPtr doc = xmlReadFile(file.c_str(), nullptr, XML_PARSE_NONET);
    if (doc == nullptr) {
        return sequence;
    }
    for (xmlNodePtr st = xmlDocGetRootElement(doc)->children; st != nullptr; st = st->next) {
        if (!Is(st, "SequenceTest")) {
            continue;
        }
        // Pushed together with the entry in sequence, so both vectors share their index. Verdicts
        // are appended without clearing, so the caller must pass an empty vector.
        verdicts.push_back(Prop(st, "verdict"));
        // The entry is made before any Test element is seen, so a sequence test without tests
        // still appears, as an empty vector. The reference stays good because sequence does not
        // grow again until the next pass of the outer loop.
        std::vector<TestRecord>& tests = sequence.emplace_back();
        for (xmlNodePtr t = st->children; t != nullptr; t = t->next) {
            if (Is(t, "Test")) {
                TestRecord& record = tests.emplace_back();
                for (const char* a : {"name", "id", "description", "verdict", "valid"}) {
                    record.attributes[a] = Prop(t, a);
                }
                CollectResults(t, record);
            }
        }
    }
    // Everything kept was copied into std::string, so no record points into the freed document.
    xmlFreeDoc(doc);
    return sequence;
}

// Runs a station of two tests, the first passing and the second failing: the
// run ends FAIL, its result log passes xmllint and is read back.
std::vector<std::vector<TestRecord>> RunPassingAndFailing(const std::string& station) {
    Scratch scratch;
    scratch.Write("st.xml", station);
    const fs::path out = scratch / "out";
    // The fixed start time makes the log's file name predictable: the serial SN77, then
    // 20261226_101500.
    const Result result =
        RunKora({"--start-time", "20261226_101500", "-o", out.string(), (scratch / "st.xml").string()});
    // googletest's fatal ASSERT macros need a function returning void, so this helper uses EXPECT
    // and carries on after a failure. Its callers must still check the size of what it returns.
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    EXPECT_NE(result.out.find("summary: 2 tests, 1 PASS, 1 FAIL, 0 ERROR; UUT SN77 FAIL"), std::string::npos)
        << result.out;

    const fs::path log = out / "SN77_20261226_101500_KORA_Result.xml";
    EXPECT_TRUE(fs::exists(log)) << result.out << result.err;
    // xmllint has to be on the PATH of the machine running the test. The single quotes keep a path
    // with spaces as one argument.
    EXPECT_EQ(std::system(("xmllint --noout '" + log.string() + "'").c_str()), 0);

    std::vector<std::string> verdicts;
    std::vector<std::vector<TestRecord>> sequence = ReadResultLog(log, verdicts);
    EXPECT_EQ(verdicts, (std::vector<std::string>{"PASS", "FAIL"}));
    return sequence;
}

TEST(ReportsThroughKoraRun, TheResultLogHoldsTheReportsAndAFailedCheckFailsItsTest) {
    Attributes failing = kMeasure;
    // The low limit becomes 23 - 0.1 = 22.9 while the reading stays at 22.5, so the two runs
    // differ in the limit and not in the measurement.
    failing.emplace_back("NR_MEAS_UL_POWER_LOWER_DELTA", "0.1");  // 22.5 dBm below 22.9
    const std::vector<std::vector<TestRecord>> sequence =
        RunPassingAndFailing(StationXml(TestXml("passes", kMeasure) + TestXml("fails", failing)));
    // A fatal check, because sequence[0] and sequence[1] are read below and an unreadable log
    // gives an empty vector.
    ASSERT_EQ(sequence.size(), 2u);
    // These checks hold for both runs: the failed power check must leave the bandwidth and ACLR
    // tests passing.
    for (std::size_t s = 0; s < 2; ++s) {
        const std::vector<TestRecord>& tests = sequence[s];
        ASSERT_EQ(tests.size(), 4u);
        const std::vector<std::pair<std::string, std::string>> names = {{"NR5G_MaxPower", "7209"},
                                                                        {"NR5G_RFCalVerification", "7210"},
                                                                        {"NR5G_TxOBW", "10114"},
                                                                        {"NR5G_TxACLR", "10112"}};
        for (std::size_t i = 0; i < names.size(); ++i) {
            // at() throws if a key is missing, which googletest reports as a failure, whereas
            // operator[] would not compile on these const records.
            EXPECT_EQ(tests[i].attributes.at("name"), names[i].first);
            EXPECT_EQ(tests[i].attributes.at("id"), names[i].second);
            EXPECT_EQ(tests[i].attributes.at("description"), names[i].first);
        }
        EXPECT_EQ(tests[3].dataSets, 7);  // the header's and the six channels'
        EXPECT_EQ(tests[2].attributes.at("verdict"), "PASS");
        EXPECT_EQ(tests[3].attributes.at("verdict"), "PASS");
        // The whole map is compared, so all six attributes are pinned at once. The empty low means
        // the item has an upper limit alone: 18.9 against 20.
        EXPECT_EQ(tests[2].results.at("OBW"), (std::map<std::string, std::string>{{"value", "18.9"},
                                                                                  {"unit", "MHz"},
                                                                                  {"valid", "true"},
                                                                                  {"low", ""},
                                                                                  {"high", "20"},
                                                                                  {"verdict", "PASS"}}));
        EXPECT_EQ(tests[3].results.at("Worst ACLR Margin").at("low"), "0.0");
    }
    // Tx Power 22.5 dBm against [20, 26], then against [22.9, 26].
    EXPECT_EQ(sequence[0][0].attributes.at("verdict"), "PASS");
    EXPECT_EQ(sequence[0][0].results.at("Tx Power"),
              (std::map<std::string, std::string>{{"value", "22.5"},
                                                  {"unit", "dBm"},
                                                  {"valid", "true"},
                                                  {"low", "20"},
                                                  {"high", "26"},
                                                  {"verdict", "PASS"}}));
    EXPECT_EQ(sequence[1][0].attributes.at("verdict"), "FAIL");
    EXPECT_EQ(sequence[1][0].results.at("Tx Power").at("low"), "22.9");
    EXPECT_EQ(sequence[1][0].results.at("Tx Power").at("verdict"), "FAIL");
    // The low power is judged a second time: index 1 is NR5G_RFCalVerification, whose Tx Error
    // item fails along with Tx Power.
    EXPECT_EQ(sequence[1][1].results.at("Tx Error").at("verdict"), "FAIL");
}

TEST(ReportsThroughKoraRun, AnUnsupportedPowerReductionIsAnErrorOfTheStep) {
    Scratch scratch;
    Attributes measure = kMeasure;
    measure.emplace_back("NR_NS_VALUE", "NS_18");
    scratch.Write("st.xml", StationXml(TestXml("NS 18", measure)));
    const fs::path out = scratch / "out";
    const Result result =
        RunKora({"--start-time", "20261226_101500", "-o", out.string(), (scratch / "st.xml").string()});
    // The exit codes tell the outcomes apart: 1 for a failed check, 2 for a station refused before
    // running, 3 for an error during a step.
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    EXPECT_NE(
        result.out.find("CApplicationException: GENERAL_EXCEPTION: NS_18 MPR/AMPR not supported as of yet."),
        std::string::npos)
        << result.out;
    // Nothing of the step's reports was written.
    std::vector<std::string> verdicts;
    const std::vector<std::vector<TestRecord>> sequence =
        ReadResultLog(out / "SN77_20261226_101500_KORA_Result.xml", verdicts);
    // The sequence test itself must be in the log, with no Test elements inside. Checking the size
    // first separates that from a log that could not be read, which would give no entry at all.
    ASSERT_EQ(sequence.size(), 1u);
    EXPECT_TRUE(sequence[0].empty());
    EXPECT_EQ(verdicts, std::vector<std::string>{"ERROR"});
}

// A value the algorithm library cannot read whole stops the run in the check
// pass, before anything runs: exit code 2, one line naming the file's line,
// the attribute and the value, and no log written.
TEST(ReportsThroughKoraRun, AValueThatIsNotReadWholeIsRefusedByTheCheckPass) {
    // The first two values cannot be read as their type. The last two are well formed but outside
    // what is accepted: -2147483648 is a whole number, the smallest of 32 bits, yet not within 1
    // to 10, and 99 names no band.
    const struct {
        const char* name;
        const char* value;
        const char* reason;
    } cases[] = {
        {"NR_MEAS_ACLR", "TURE", "Invalid NR_MEAS_ACLR (TURE): TRUE/FALSE, YES/NO, ON/OFF or a whole number"},
        {"NR_UL_POWER", "23,5", "Invalid NR_UL_POWER (23,5): a finite number with '.' as decimal point"},
        {"NR_NUM_UL_CARRIERS", "-2147483648",
         "Invalid NR_NUM_UL_CARRIERS (-2147483648). Valid Options: 1 to 10"},
        {"NR_BAND", "99", "Invalid NR_BAND (99): no NR FR1 band of the band tables"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new scratch directory for each case, so that the checks for absent logs look at this
        // case's output alone.
        Scratch scratch;
        Attributes measure = kMeasure;
        measure.emplace_back(c.name, c.value);
        const std::string station = StationXml(TestXml("refused", measure));
        scratch.Write("st.xml", station);
        // The line of the refused attribute in the file.
        const std::string attribute = Attribute(c.name, c.value);
        // The search includes the value, so it skips the valid attribute of the same name: for
        // NR_BAND it passes over the two n78 lines and stops at 99.
        const std::size_t at = station.find(attribute);
        ASSERT_NE(at, std::string::npos);
        const long line = std::count(station.begin(), station.begin() + static_cast<long>(at), '\n') + 1;
        const fs::path out = scratch / "out";
        const Result result =
            RunKora({"--start-time", "20261226_101500", "-o", out.string(), (scratch / "st.xml").string()});
        EXPECT_EQ(result.exitCode, 2) << result.out << result.err;
        // The two streams are joined because the test does not fix which of them carries the
        // message.
        const std::string all = result.out + result.err;
        EXPECT_NE(all.find("st.xml:" + std::to_string(line) + ":"), std::string::npos) << all;
        EXPECT_NE(all.find(c.reason), std::string::npos) << all;
        EXPECT_FALSE(fs::exists(out / "SN77_20261226_101500_KORA_Result.xml"));
        EXPECT_FALSE(fs::exists(out / "SN77_20261226_101500_KORA_Host.log"));
    }
}

// A value the tester did not measure reaches the result log as "-" with "-"
// limits and a FAIL verdict, its item and its test not valid, and the run
// fails: here the EVM of a step that measures it, which the tester left at
// the not-measured mark.
TEST(ReportsThroughKoraRun, AValueThatWasNotMeasuredIsADashThatFailsItsTest) {
    Scratch scratch;
    Attributes measure = kMeasure;
    measure.emplace_back("NR_MEAS_TX_EVM", "TRUE");
    // The false is the default for handset, spelled out to reach the config parameter. The power
    // offset is repeated because this string replaces the default one; without it the reading
    // would no longer be set as in the other tests.
    scratch.Write("st.xml", StationXml(TestXml("EVM not measured", measure), false,
                                       "POWER_OFFSET_DB=-0.5|EVM_PCT=-999"));
    const fs::path out = scratch / "out";
    const Result result =
        RunKora({"--start-time", "20261226_101500", "-o", out.string(), (scratch / "st.xml").string()});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const fs::path log = out / "SN77_20261226_101500_KORA_Result.xml";
    EXPECT_EQ(std::system(("xmllint --noout '" + log.string() + "'").c_str()), 0);
    std::vector<std::string> verdicts;
    const std::vector<std::vector<TestRecord>> sequence = ReadResultLog(log, verdicts);
    EXPECT_EQ(verdicts, std::vector<std::string>{"FAIL"});
    ASSERT_EQ(sequence.size(), 1u);
    // Looked up by name, since turning on the EVM measurement adds a test to the step and shifts
    // the positions used in the first test.
    const auto txmod = std::find_if(sequence[0].begin(), sequence[0].end(), [](const TestRecord& t) {
        return t.attributes.at("name") == "NR5G_TxMod";
    });
    // Must be fatal: the iterator is dereferenced right after.
    ASSERT_NE(txmod, sequence[0].end());
    EXPECT_EQ(txmod->attributes.at("verdict"), "FAIL");
    EXPECT_EQ(txmod->attributes.at("valid"), "false");
    EXPECT_EQ(txmod->results.at("Tx Data EVM"), (std::map<std::string, std::string>{{"value", "-"},
                                                                                    {"unit", "%"},
                                                                                    {"valid", "false"},
                                                                                    {"low", ""},
                                                                                    {"high", "-"},
                                                                                    {"verdict", "FAIL"}}));
    // The other tests of the step measured what they judge.
    for (const TestRecord& test : sequence[0]) {
        if (test.attributes.at("name") != "NR5G_TxMod") {
            EXPECT_EQ(test.attributes.at("verdict"), "PASS") << test.attributes.at("name");
            EXPECT_EQ(test.attributes.at("valid"), "true") << test.attributes.at("name");
        }
    }
}

// A DUAL-mode step: the handset's objects first, its Report_Mobile writes
// nothing of its own, and the instrument's modulation and emission-mask tests
// carry the handset's self-test beside the instrument's results.
TEST(ReportsThroughKoraRun, DualModeTestsCarryTheHandsetsSelfTest) {
    // Replaces TestXml's default base list, so TX_SELF_TEST_MODE is written once, as DUAL rather
    // than OFF.
    const Attributes base = {{"TX_SELF_TEST_MODE", "DUAL"},
                             {"SELF_TEST_MEAS_Tx_POWER_EVM_LIMIT", "0"},
                             {"SELF_TEST_MEAS_Tx_POWER_SEM_LIMIT", "0"}};
    Attributes measure = kMeasure;
    // The EVM and SEM measurements are each switched on twice, for the instrument and for the
    // handset's self-test, so that both sides have results to compare.
    for (const char* name :
         {"NR_MEAS_TX_EVM", "NR_MEAS_SEM", "NR_SELF_TEST_MEAS_EVM", "NR_SELF_TEST_MEAS_SEM"}) {
        measure.emplace_back(name, "TRUE");
    }
    Attributes failing = measure;
    // One limit judges both sides, so the instrument's item and the self-test's item must fail
    // together in the second run.
    failing.emplace_back("NR_MEAS_TX_EVM_UPPER_LIMIT", "1.0");  // 2.0 % and 1.5 % above it
    const std::vector<std::vector<TestRecord>> sequence = RunPassingAndFailing(
        StationXml(TestXml("dual passes", measure, base) + TestXml("dual fails", failing, base), true));
    ASSERT_EQ(sequence.size(), 2u);
    for (std::size_t s = 0; s < 2; ++s) {
        const std::vector<TestRecord>& tests = sequence[s];
        std::vector<std::string> names;
        for (const TestRecord& test : tests) {
            names.push_back(test.attributes.at("name"));
        }
        // Only the instrument writes tests in mode DUAL.
        ASSERT_EQ(names, (std::vector<std::string>{"NR5G_MaxPower", "NR5G_RFCalVerification", "NR5G_TxMod",
                                                   "NR5G_TxOBW", "NR5G_TxSEM", "NR5G_TxACLR"}));
        const TestRecord& txmod = tests[2];
        const TestRecord& sem = tests[4];
        EXPECT_EQ(txmod.parameters.at("Device"), "Dual");
        EXPECT_EQ(txmod.attributes.at("id"), "10111");
        EXPECT_EQ(txmod.results.at("Tx Power_SelfTest").at("value"), "22.7");
        EXPECT_EQ(txmod.results.at("Tx Data EVM_SelfTest").at("value"), "1.5");
        // The instrument's 2.0 less the handset's 1.5, written with two decimals.
        EXPECT_EQ(txmod.results.at("Tx Data EVM Delta").at("value"), "0.50");
        EXPECT_EQ(sem.attributes.at("id"), "10115");
        EXPECT_EQ(sem.dataSets, 9);  // the header's and the eight areas' (named "SEM Detail")
        EXPECT_EQ(sem.results.at("OOB Power SelfTest"),
                  (std::map<std::string, std::string>{{"value", "-41.00"},
                                                      {"unit", "dBm"},
                                                      {"valid", "true"},
                                                      {"low", ""},
                                                      {"high", "-25"},
                                                      {"verdict", "PASS"}}));
        EXPECT_EQ(sem.results.at("OOB Offset SelfTest").at("value"), "-22.00");
        EXPECT_EQ(sem.results.at("OOB Power Delta").at("value"), "1");
        EXPECT_EQ(sem.attributes.at("verdict"), "PASS");
    }
    EXPECT_EQ(sequence[0][2].attributes.at("verdict"), "PASS");
    EXPECT_EQ(sequence[1][2].attributes.at("verdict"), "FAIL");
    EXPECT_EQ(sequence[1][2].results.at("Tx Data EVM").at("verdict"), "FAIL");
    EXPECT_EQ(sequence[1][2].results.at("Tx Data EVM_SelfTest").at("verdict"), "FAIL");
    // Index 3 is NR5G_TxOBW: the EVM failure stays in its own test and does not spread to the next
    // one.
    EXPECT_EQ(sequence[1][3].attributes.at("verdict"), "PASS");
}

}  // namespace
