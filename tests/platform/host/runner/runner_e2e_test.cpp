// kora-run end to end: the executable runs station files against the test
// plug-ins (see plugins/Recorder.cpp), which record every call they receive.
#include <gtest/gtest.h>

#include <libxml/parser.h>
#include <libxml/tree.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "kora/runner/Delivery.h"
#include "kora/winpath.h"
#include "runner_e2e_support.h"

using namespace runner_e2e;
namespace fs = std::filesystem;

namespace {

// The order is part of the expectation: ExactLifeCycleOrder walks this list to build its
// transcript, and other tests use its size, 9, as the number of deliveries an object gets during a
// whole test. Shutdown is not in the list because it is called on the first step of the last test
// that ran, not on every step.
const std::vector<std::string> kPhases = {"Initialize", "PreSequence",  "Configure",
                                          "Execute",    "Collect",      "Process",
                                          "Report",     "PostSequence", "ResetActions"};
// The station files below use short algorithm names such as MEASURE, while kora-run prints the
// full name. Expected console and error lines therefore put this prefix before the short name.
const std::string kPrefix = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_";

struct Device {
    std::string name;
    std::string plugin;
    std::string type;
    std::string config;
    std::string extra;  // further XML attributes
};

// Extra settings are appended to the recorder's config string, so an argument begins with '|', as
// in "|false=Report@MEASURE". Objects of this plug-in appear in the record with the tag A, those
// of Tester's plug-in with the tag B.
Device Handset(const std::string& config = "") {
    return {"handset", "KORA_Device_Test_Recorder", "KORA_DEVICE_VANTOR_MOBILE",
            "name=handset|consume=*" + config, ""};
}
Device Tester(const std::string& config = "") {
    return {"tester", "KORA_Device_Test_RecorderB", "KORA_DEVICE_TEST_TESTER_B",
            "name=tester|consume=*" + config, ""};
}

// Escapes what a double-quoted attribute value cannot hold as it stands. Line breaks and tabs pass
// through unchanged, and an XML parser turns those into spaces, so a test that needs a real line
// break in a value has to put in a character reference itself.
std::string Escape(const std::string& text) {
    std::string out;
    for (char c : text) {
        if (c == '&')
            out += "&amp;";
        else if (c == '"')
            out += "&quot;";
        else if (c == '<')
            out += "&lt;";
        else
            out += c;
    }
    return out;
}

std::string StationXml(const Scratch& scratch, const std::vector<Device>& devices, const std::string& tests,
                       const std::string& extraStation = "", const std::string& uut = "SN1") {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<kora-run version=\"1\">\n";
    xml += "  <station name=\"Bench 1\" uut=\"" + uut + "\">\n";
    xml += "    <repository>\n      <item key=\"TEST_RECORDER_FILE\" value=\"" +
           Escape((scratch / "record").string()) + "\"/>\n    </repository>\n";
    xml += extraStation;
    for (const Device& d : devices) {
        xml += "    <device name=\"" + d.name + "\" plugin=\"" + Escape(d.plugin) + "\" type=\"" + d.type +
               "\" config=\"" + Escape(d.config) + "\"" + d.extra + "/>\n";
    }
    xml += "  </station>\n  <sequence>\n" + tests + "  </sequence>\n</kora-run>\n";
    return xml;
}

struct Step {
    std::string algorithm;
    std::vector<std::pair<std::string, std::string>> attributes;
};

std::string TestXml(const std::string& name, const std::vector<std::pair<std::string, std::string>>& base,
                    const std::vector<Step>& steps) {
    std::string xml = "    <test name=\"" + name + "\">\n";
    // An empty base writes no element at all, so the first step follows the <test> line directly.
    if (!base.empty()) {
        xml += "      <base>\n";
        for (const auto& [n, v] : base)
            xml += "        <attribute name=\"" + n + "\" value=\"" + Escape(v) + "\"/>\n";
        xml += "      </base>\n";
    }
    for (const Step& step : steps) {
        xml += "      <step algorithm=\"" + step.algorithm + "\">\n";
        for (const auto& [n, v] : step.attributes) {
            xml += "        <attribute name=\"" + n + "\" value=\"" + Escape(v) + "\"/>\n";
        }
        xml += "      </step>\n";
    }
    return xml + "    </test>\n";
}

// Four steps per test give the object numbers used below. Numbering runs on through the tests, so
// step s of test t is object 4 * (t - 1) + s of its device: A3 is the Measure of test 1, A5 the
// sequence control of test 2 and A7 the Measure of test 2. This holds while one device uses the
// plug-in.
const std::vector<Step> kPlainSteps = {
    {"COMMON_SEQUENCE_CONTROL", {}}, {"START", {}}, {"MEASURE", {}}, {"STOP", {}}};

// What an object of a step is given before each operation, in a test that
// selects no carrier but PCC.
std::vector<std::string> Delivery(const std::string& id,
                                  const std::vector<std::pair<std::string, std::string>>& base,
                                  const Step& step, bool usesCarriers) {
    std::vector<std::string> out;
    // True when the station file gives the attribute, in the base or in this step. The runner's
    // own value is then expected to be left out, not sent first and overridden.
    auto sets = [&](const std::string& name) {
        auto same = [&](const auto& a) { return a.first == name; };
        return std::any_of(base.begin(), base.end(), same) ||
               std::any_of(step.attributes.begin(), step.attributes.end(), same);
    };
    // The order is base attributes, then what the runner adds, then the step's own attributes.
    // Callers compare whole transcripts, so a change of this order shows up as a mismatch.
    for (const auto& [n, v] : base)
        out.push_back(id + " " + n + "=" + v);
    // Sequence control is the exception: it gets the sequence mode, FALSE unless the file sets it,
    // and neither a carrier nor the reset table.
    if (step.algorithm == "COMMON_SEQUENCE_CONTROL") {
        if (!sets("ACTIVATE_SEQUENCE_MODE"))
            out.push_back(id + " ACTIVATE_SEQUENCE_MODE=FALSE");
    } else {
        // Added without asking sets(), so a step that selects PCC itself receives NR_CARRIER=PCC
        // twice: once here and once with its own attributes.
        if (usesCarriers)
            out.push_back(id + " NR_CARRIER=PCC");
        // The table comes from the runner's own code, so the expectation follows a changed table
        // by itself. What the comparison pins down is the position, the order and the omission of
        // attributes the file sets.
        for (const kora::runner::ResetEntry& entry : kora::runner::ResetTable()) {
            if (!sets(entry.name))
                out.push_back(id + " " + entry.name + "=" + entry.clearValue);
        }
    }
    for (const auto& [n, v] : step.attributes)
        out.push_back(id + " " + n + "=" + v);
    return out;
}

size_t Count(const std::vector<std::string>& lines, const std::string& line) {
    return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Index of the first line equal to `line` (lines.size() when none).
size_t IndexOf(const std::vector<std::string>& lines, const std::string& line) {
    // A missing line gives an index past the end, so a caller that needs the line to exist
    // compares the result with size() first.
    return static_cast<size_t>(std::find(lines.begin(), lines.end(), line) - lines.begin());
}

// Record lines of a kind, as field lists.
std::vector<std::vector<std::string>> OfKind(const std::vector<std::vector<std::string>>& record,
                                             const std::string& kind) {
    std::vector<std::vector<std::string>> out;
    for (const auto& fields : record) {
        if (fields[0] == kind)
            out.push_back(fields);
    }
    return out;
}

std::string Attr(xmlNodePtr node, const char* name) {
    // xmlGetProp returns an allocated copy that the caller frees. A missing attribute gives null
    // and becomes "", so the tests cannot tell it from an empty one.
    xmlChar* value = xmlGetProp(node, reinterpret_cast<const xmlChar*>(name));
    std::string out = value ? reinterpret_cast<const char*>(value) : "";
    xmlFree(value);
    return out;
}

// Looks at direct children and skips the text nodes that indentation leaves between elements. The
// pointers belong to the document and are invalid after xmlFreeDoc.
std::vector<xmlNodePtr> ChildElements(xmlNodePtr node, const std::string& name) {
    std::vector<xmlNodePtr> out;
    for (xmlNodePtr child = node->children; child; child = child->next) {
        if (child->type == XML_ELEMENT_NODE && name == reinterpret_cast<const char*>(child->name))
            out.push_back(child);
    }
    return out;
}

}  // namespace

// The whole order of one sequence-mode test with two devices: creation, the
// breadth-first phases with the completed deliveries, Shutdown at the end,
// then DeleteAlgorithms, the release of the session and the unloading.
TEST(RunnerEndToEnd, ExactLifeCycleOrder) {
    Scratch scratch;
    const std::vector<std::pair<std::string, std::string>> base = {{"BASE_COMMON_TRIGGER_TYPE", "Tx"},
                                                                   {"TX_SELF_TEST_MODE", "ON"}};
    // The two MEASURE steps differ in their attributes, and one of them selects a carrier. That is
    // why Delivery is called with usesCarriers true for every step of the test, also for those
    // that name no carrier.
    const std::vector<Step> steps = {
        {"COMMON_SEQUENCE_CONTROL", {{"ACTIVATE_SEQUENCE_MODE", "TRUE"}}},
        {"START", {{"NR_BAND", "n78"}}},
        {"MEASURE", {{"NR_CARRIER", "PCC"}, {"NR_MEAS_UL_POWER", "TRUE"}}},
        {"MEASURE", {{"NR_MEAS_ACLR", "TRUE"}}},
        {"STOP", {{"NR_ACTION_RF_GEN_OFF", "TRUE"}}},
    };
    // The tester comes first in the file; the handset still goes first.
    Device handset = Handset();
    // The name is given with a Windows suffix here and without one in Handset(); both have to lead
    // to the same plug-in.
    handset.plugin = "KORA_Device_Test_Recorder.dll";
    scratch.Write("st.xml", StationXml(scratch, {Tester(), handset}, TestXml("T1", base, steps)));
    const Result result = RunKora({"-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;

    const auto record = RunRecord(scratch / "record");
    ASSERT_FALSE(record.empty());
    // fnKORA_SetSession once per plug-in, handset's plug-in first.
    const auto sessions = OfKind(record, "session");
    ASSERT_EQ(sessions.size(), 2u);
    EXPECT_EQ(sessions[0][1], "A");
    EXPECT_EQ(sessions[1][1], "B");
    EXPECT_TRUE(OfKind(record, "session-again").empty());

    std::vector<std::string> expected;
    // Objects are created step by step, handset before tester, before any phase begins. Each
    // plug-in numbers its own, so step 2 gives A2 and B2.
    for (size_t s = 0; s < steps.size(); ++s) {
        expected.push_back("create A" + std::to_string(s + 1) + " " + steps[s].algorithm);
        expected.push_back("create B" + std::to_string(s + 1) + " " + steps[s].algorithm);
    }
    // One entry per step: MEASURE steps are numbered 1, 2 in their order and the other steps carry
    // 0. The value is the last field of each call line of that object.
    const std::vector<std::string> segments = {"0", "0", "1", "2", "0"};
    // Breadth first: a phase visits all five steps on both devices before the next phase starts.
    // That makes 9 * 5 * 2 = 90 operations.
    for (const std::string& phase : kPhases) {
        for (size_t s = 0; s < steps.size(); ++s) {
            for (const char* tag : {"A", "B"}) {
                const std::string id = tag + std::to_string(s + 1);
                // ClearData and the full delivery come before every operation and not just once
                // per object, so an object's attributes are built anew for each phase.
                expected.push_back(id + " ClearData " + segments[s]);
                for (const std::string& line : Delivery(id, base, steps[s], true))
                    expected.push_back(line);
                expected.push_back(id + " " + phase + " " + segments[s]);
            }
        }
    }
    // Shutdown goes to the sequence control objects of step 1. They get the base attributes again,
    // but TX_SELF_TEST_MODE arrives as OFF although the base says ON, and no sequence mode is
    // sent.
    for (const char* id : {"A1", "B1"}) {
        expected.push_back(std::string(id) + " ClearData 0");
        expected.push_back(std::string(id) + " BASE_COMMON_TRIGGER_TYPE=Tx");
        expected.push_back(std::string(id) + " TX_SELF_TEST_MODE=OFF");
        expected.push_back(std::string(id) + " Shutdown 0");
    }
    // Each plug-in's "delete" line comes before its "destroy" lines, and the objects go in the
    // order they were created. Session release and unloading run the other way round, B before A.
    for (const char* tag : {"A", "B"}) {
        expected.push_back(std::string("delete ") + tag);
        for (int i = 1; i <= 5; ++i)
            expected.push_back("destroy " + std::string(tag) + std::to_string(i));
    }
    for (const char* line : {"release B", "release A", "unload B", "unload A"})
        expected.push_back(line);
    EXPECT_EQ(Transcript(record), expected);

    // The check pass created and fed objects in a scratch session, but called
    // no operation on them.
    const auto check = CheckRecord(scratch / "record");
    // 5 steps on 2 devices, created in the check pass as well as in the run.
    EXPECT_EQ(OfKind(check, "create").size(), 10u);
    for (const auto& call : OfKind(check, "call"))
        EXPECT_EQ(call[3], "ClearData");
    EXPECT_EQ(OfKind(check, "delete").size(), 2u);
    EXPECT_EQ(OfKind(check, "release").size(), 2u);

    const std::vector<std::string> out = Lines(result.out);
    const std::vector<std::string> progress = {
        "test 1 \"T1\": step 1 " + kPrefix + "COMMON_SEQUENCE_CONTROL on handset, tester: ok",
        "test 1 \"T1\": step 2 " + kPrefix + "START on handset, tester: ok",
        "test 1 \"T1\": step 3 " + kPrefix + "MEASURE on handset, tester: ok",
        "test 1 \"T1\": step 4 " + kPrefix + "MEASURE on handset, tester: ok",
        "test 1 \"T1\": step 5 " + kPrefix + "STOP on handset, tester: ok",
        "test 1 \"T1\": PASS",
        "shutdown: sequence control of test 1 on handset, tester: ok",
        "summary: 1 tests, 1 PASS, 0 FAIL, 0 ERROR; UUT SN1 PASS",
    };
    // The comparison covers the beginning of the output; the lines that follow it contain scratch
    // paths. The size has to be asserted first, because begin() + size would otherwise pass the
    // end.
    ASSERT_GE(out.size(), progress.size());
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + static_cast<long>(progress.size())),
              progress);
}

// Two tests: the flags are cleared between them, the second test's sequence
// control gets the sequence mode FALSE, the objects of the first test live
// until the session ends, and Shutdown runs only on the last test's pair.
TEST(RunnerEndToEnd, SecondTestAndDeviceFlags) {
    Scratch scratch;
    const std::string tests = TestXml("one", {},
                                      {{"COMMON_SEQUENCE_CONTROL", {{"ACTIVATE_SEQUENCE_MODE", "TRUE"}}},
                                       {"START", {}},
                                       {"MEASURE", {}},
                                       {"STOP", {}}}) +
                              TestXml("two", {}, kPlainSteps);
    // The injections name operation@step#test: the handset sets its fail flag in Report and its
    // no-data flag in Collect, both in the Measure step of test 1. Test 2 runs without any, so a
    // flag seen there must be left over from test 1.
    scratch.Write(
        "st.xml",
        StationXml(scratch, {Handset("|failflag=Report@MEASURE#1|nodata=Collect@MEASURE#1"), Tester()},
                   tests));
    const Result result = RunKora({"-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    // The exit code follows the worst verdict: 0 for PASS, 1 for FAIL and 3 for ERROR. Input
    // refused before the run gives 2.
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const std::vector<std::string> out = Lines(result.out);
    EXPECT_EQ(Count(out, "test 1 \"one\": step 3 " + kPrefix + "MEASURE on handset, tester: FAIL"), 1u)
        << result.out;
    EXPECT_EQ(Count(out, "test 1 \"one\": FAIL"), 1u);
    EXPECT_EQ(Count(out, "test 2 \"two\": PASS"), 1u);
    EXPECT_EQ(Count(out, "summary: 2 tests, 1 PASS, 1 FAIL, 0 ERROR; UUT SN1 FAIL"), 1u);

    const auto record = RunRecord(scratch / "record");
    const auto transcript = Transcript(record);
    // Test 1's handset Measure (A3): the no-data flag set in Collect shows in Process.
    bool sawNoData = false, sawFail = false;
    // In a call line field 1 is the object, 3 the operation, 5 the fail flag and 6 the no-data
    // flag. The flags are recorded as the call finds them, so one set in Collect first shows in
    // Process, and one set in Report first shows in PostSequence.
    for (const auto& call : OfKind(record, "call")) {
        if (call[1] == "A3" && call[3] == "Process")
            sawNoData = call[6] == "1";
        if (call[1] == "A3" && call[3] == "PostSequence")
            sawFail = call[5] == "1";
        // A5 is the handset's first object of test 2 and Initialize its first phase, so nothing in
        // test 2 can have set a flag yet.
        if (call[1] == "A5" && call[3] == "Initialize") {
            EXPECT_EQ(call[5], "0") << "fail flag not cleared for test 2";
            EXPECT_EQ(call[6], "0") << "no-data flag not cleared for test 2";
        }
    }
    EXPECT_TRUE(sawNoData);
    EXPECT_TRUE(sawFail);
    // Test 2's sequence controls (A5, B5) get the sequence mode FALSE before every operation.
    for (const char* id : {"A5", "B5"}) {
        // One FALSE for each of the 9 phases. Shutdown adds no tenth, since its delivery does not
        // contain the sequence mode.
        EXPECT_EQ(Count(transcript, std::string(id) + " ACTIVATE_SEQUENCE_MODE=FALSE"), kPhases.size()) << id;
        EXPECT_EQ(Count(transcript, std::string(id) + " Shutdown 0"), 1u);
    }
    EXPECT_EQ(Count(transcript, "A1 ACTIVATE_SEQUENCE_MODE=TRUE"), kPhases.size());
    EXPECT_EQ(Count(transcript, "A1 Shutdown 0"), 0u);
    EXPECT_EQ(Count(transcript, "B1 Shutdown 0"), 0u);
    // Objects of test 1 are destroyed only by DeleteAlgorithms, after the last call.
    const size_t lastShutdown = IndexOf(transcript, "B5 Shutdown 0");
    ASSERT_LT(lastShutdown, transcript.size());
    EXPECT_LT(lastShutdown, IndexOf(transcript, "delete A"));
    EXPECT_LT(IndexOf(transcript, "delete A"), IndexOf(transcript, "destroy A1"));
    // The sequence control of test 2 is created while A1 still exists. Deleting a test's objects
    // when that test ends would reverse these two lines.
    EXPECT_LT(IndexOf(transcript, "create A5 COMMON_SEQUENCE_CONTROL"), IndexOf(transcript, "destroy A1"));
}

// From PreSequence on every phase still runs after a failure; Shutdown runs;
// each kind of exception is caught and named.
TEST(RunnerEndToEnd, FailuresFromPreSequenceOn) {
    Scratch scratch;
    // Four kinds of failure in one test: a false return, a std::exception, an exception of unknown
    // type and a KORA_Exception. MEASURE gets two of them, the handset's in Execute and the
    // tester's in Report.
    scratch.Write("st.xml", StationXml(scratch,
                                       {Handset("|false=PreSequence@START|throwstd=Execute@MEASURE"),
                                        Tester("|throwother=Collect@STOP|throw=Report@MEASURE")},
                                       TestXml("t", {}, kPlainSteps)));
    const Result result = RunKora({"-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    const std::vector<std::string> out = Lines(result.out);
    EXPECT_EQ(Count(out, "test 1 \"t\": step 2 " + kPrefix +
                             "START on handset, tester: ERROR in PreSequence: handset: "
                             "returned false"),
              1u)
        << result.out;
    // The console line names the first failure of the step and counts the rest: Execute comes
    // before Report, so the tester's exception is the "1 more". Its text is looked up in the host
    // log further down.
    EXPECT_EQ(
        Count(out,
              "test 1 \"t\": step 3 " + kPrefix +
                  "MEASURE on handset, tester: ERROR in Execute: handset: threw std::exception: injected "
                  "std failure in Execute (and 1 more)"),
        1u)
        << result.out;
    EXPECT_EQ(
        Count(out,
              "test 1 \"t\": step 4 " + kPrefix +
                  "STOP on handset, tester: ERROR in Collect: tester: threw an exception of unknown type"),
        1u)
        << result.out;
    EXPECT_EQ(Count(out, "test 1 \"t\": ERROR"), 1u);
    EXPECT_EQ(Count(out, "summary: 1 tests, 0 PASS, 0 FAIL, 1 ERROR; UUT SN1 ERROR"), 1u);

    const auto transcript = Transcript(RunRecord(scratch / "record"));
    // 9 phases on 4 steps and 2 devices: 72 operations, each exactly once despite the four
    // failures. Object 3 is the Measure step and so has segment 1.
    for (const std::string& phase : kPhases) {
        for (const char* tag : {"A", "B"}) {
            for (int i = 1; i <= 4; ++i) {
                const std::string segment = i == 3 ? "1" : "0";
                EXPECT_EQ(Count(transcript, tag + std::to_string(i) + " " + phase + " " + segment), 1u)
                    << tag << i << " " << phase;
            }
        }
    }
    EXPECT_EQ(Count(transcript, "A1 Shutdown 0"), 1u);
    EXPECT_EQ(Count(transcript, "B1 Shutdown 0"), 1u);

    // The run got no --start-time, so the name of the host log is not known beforehand and the
    // file is found by its ending.
    for (const std::string& file : FolderFiles(scratch / "out")) {
        if (file.find("_KORA_Host.log") != std::string::npos) {
            const std::string log = ReadFileBytes(scratch / "out" / file);
            // The exception's own code stands after the word ERROR: code 7 gives "ERROR 7".
            EXPECT_NE(
                log.find(
                    "ERROR 7 test 1 \"t\", step 3 " + kPrefix +
                    "MEASURE: Report: tester: threw KORA_Exception: injected failure in Report (code 7)"),
                std::string::npos)
                << log;
        }
    }
}

// The exceptions of the system's own layers are caught by their type and
// named with their error name and text.
TEST(RunnerEndToEnd, ApplicationAndHandsetExceptionsAreNamed) {
    Scratch scratch;
    // One exception type per device and step, so that each console line holds a single failure and
    // can be compared whole, without an "(and 1 more)".
    scratch.Write(
        "st.xml",
        StationXml(scratch, {Handset("|throwapp=Execute@MEASURE"), Tester("|throwbrix=Collect@STOP")},
                   TestXml("t", {}, kPlainSteps)));
    const Result result = RunKora({"-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    const std::vector<std::string> out = Lines(result.out);
    EXPECT_EQ(
        Count(out, "test 1 \"t\": step 3 " + kPrefix +
                       "MEASURE on handset, tester: ERROR in Execute: handset: threw "
                       "CApplicationException: GENERAL_EXCEPTION: injected application failure in Execute"),
        1u)
        << result.out;
    EXPECT_EQ(Count(out, "test 1 \"t\": step 4 " + kPrefix +
                             "STOP on handset, tester: ERROR in Collect: tester: threw CBRIX_Exception: "
                             "GENERAL_EXCEPTION: injected handset failure in Collect"),
              1u)
        << result.out;
}

// Each Report is judged by the fail flag it sets itself: a second failing
// step is a FAIL too, although the flag was already set by the first. The
// flag the test ends with is the OR of all of them.
TEST(RunnerEndToEnd, EveryStepWhoseReportSetsTheFailFlagFails) {
    Scratch scratch;
    const std::vector<Step> steps = {
        {"COMMON_SEQUENCE_CONTROL", {}}, {"START", {}}, {"MEASURE", {}}, {"MEASURE", {}}, {"STOP", {}}};
    // Without a #number the injection applies to both MEASURE steps, so steps 3 and 4 each set the
    // flag in their own Report.
    scratch.Write("st.xml", StationXml(scratch, {Handset("|failflag=Report@MEASURE"), Tester()},
                                       TestXml("t", {}, steps)));
    const Result result = RunKora({"-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const std::vector<std::string> out = Lines(result.out);
    EXPECT_EQ(Count(out, "test 1 \"t\": step 3 " + kPrefix + "MEASURE on handset, tester: FAIL"), 1u)
        << result.out;
    EXPECT_EQ(Count(out, "test 1 \"t\": step 4 " + kPrefix + "MEASURE on handset, tester: FAIL"), 1u)
        << result.out;
    // STOP comes after two failing steps and is still ok. The flag left by an earlier Report does
    // not count against a later step.
    EXPECT_EQ(Count(out, "test 1 \"t\": step 5 " + kPrefix + "STOP on handset, tester: ok"), 1u)
        << result.out;
    EXPECT_EQ(Count(out, "test 1 \"t\": FAIL"), 1u);

    // Every Report starts from a clear flag; after it the handset's flag is set
    // again for the rest of the test (the tester has a flag of its own).
    for (const auto& call : OfKind(RunRecord(scratch / "record"), "call")) {
        // The recorded value is the one before Report runs. For A4 it is 0 although A3 has just
        // set the flag, so the runner clears the flag before each Report and joins the results
        // afterwards.
        if (call[3] == "Report") {
            EXPECT_EQ(call[5], "0") << call[1];
        }
        // Every handset object sees 1 here, also A1, A2 and A5, whose own Reports set nothing:
        // after the Report phase the flag stands for the whole test on that device. The first
        // character of the object id tells the device.
        if (call[3] == "PostSequence") {
            EXPECT_EQ(call[5], call[1][0] == 'A' ? "1" : "0") << call[1];
        }
    }
}

// A failed Initialize finishes that phase, then the test ends; the next test runs.
TEST(RunnerEndToEnd, InitializeFailureSkipsTheRestOfTheTest) {
    Scratch scratch;
    // #1 limits the exception to test one. Test two uses the same steps and shows that the run
    // carries on normally.
    scratch.Write("st.xml", StationXml(scratch, {Handset("|throw=Initialize@START#1"), Tester()},
                                       TestXml("one", {}, kPlainSteps) + TestXml("two", {}, kPlainSteps)));
    const Result result = RunKora({"-q", "-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    // Quiet: the summary only.
    EXPECT_EQ(result.out, "summary: 2 tests, 1 PASS, 0 FAIL, 1 ERROR; UUT SN1 ERROR\n");

    const auto transcript = Transcript(RunRecord(scratch / "record"));
    // All eight objects of test one get Initialize, also those after the failing A2, and none gets
    // PreSequence. A failure in this first phase ends the test at the phase's end, unlike one from
    // PreSequence on.
    for (const char* tag : {"A", "B"}) {
        for (int i = 1; i <= 4; ++i) {
            const std::string id = tag + std::to_string(i);
            EXPECT_EQ(Count(transcript, id + " Initialize " + (i == 3 ? "1" : "0")), 1u) << id;
            EXPECT_EQ(Count(transcript, id + " PreSequence " + (i == 3 ? "1" : "0")), 0u) << id;
        }
        // Objects 5 to 8 belong to test two, and ResetActions is its last phase, so finding it for
        // all of them shows a complete test. Object 7 is the Measure step.
        for (int i = 5; i <= 8; ++i) {
            const std::string id = tag + std::to_string(i);
            EXPECT_EQ(Count(transcript, id + " ResetActions " + (i == 7 ? "1" : "0")), 1u) << id;
        }
    }
    // A5 is the sequence control of test two. Shutdown is called for the last test although an
    // earlier one ended in ERROR.
    EXPECT_EQ(Count(transcript, "A5 Shutdown 0"), 1u);

    // The progress lines say which steps never got past Initialize.
    fs::remove_all(scratch / "out");
    const Result loud = RunKora({"-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    EXPECT_EQ(loud.exitCode, 3) << loud.out << loud.err;
    const std::vector<std::string> out = Lines(loud.out);
    // Only the step that failed is an ERROR. The others are "not run" although their Initialize
    // was called, since none of them got any further.
    const std::vector<std::string> expected = {
        "test 1 \"one\": step 1 " + kPrefix + "COMMON_SEQUENCE_CONTROL on handset, tester: not run",
        "test 1 \"one\": step 2 " + kPrefix +
            "START on handset, tester: ERROR in Initialize: handset: threw KORA_Exception: injected failure "
            "in "
            "Initialize (code 7)",
        "test 1 \"one\": step 3 " + kPrefix + "MEASURE on handset, tester: not run",
        "test 1 \"one\": step 4 " + kPrefix + "STOP on handset, tester: not run",
        "test 1 \"one\": ERROR",
        "test 2 \"two\": step 1 " + kPrefix + "COMMON_SEQUENCE_CONTROL on handset, tester: ok",
    };
    ASSERT_GE(out.size(), expected.size()) << loud.out;
    EXPECT_EQ(std::vector<std::string>(out.begin(), out.begin() + static_cast<long>(expected.size())),
              expected);
}

// An exception from AddAttribute during the run is an ERROR of the step. The
// refused name here is one the runner adds, so the check pass never sees it.
TEST(RunnerEndToEnd, AddAttributeExceptionDuringTheRun) {
    Scratch scratch;
    // NR_DROP_RADIO is in the reset table, and sequence control does not receive that table.
    // START, step 2, is therefore the first step to meet the refusal.
    scratch.Write("st.xml", StationXml(scratch, {Handset("|refuse=NR_DROP_RADIO"), Tester()},
                                       TestXml("t", {}, kPlainSteps)));
    const Result result = RunKora({"-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
    // The delivery that failed is the one before Initialize, so the error is filed under that
    // phase although the operation itself did not fail.
    EXPECT_EQ(
        Count(Lines(result.out), "test 1 \"t\": step 2 " + kPrefix +
                                     "START on handset, tester: ERROR in Initialize: handset: AddAttribute "
                                     "NR_DROP_RADIO=\"FALSE\" threw KORA_Exception: Invalid NR_DROP_RADIO "
                                     "(FALSE) (code 0)"),
        1u)
        << result.out;
    // The rest of the delivery and the operation itself still ran.
    const auto transcript = Transcript(RunRecord(scratch / "record"));
    // Once and not 9 times: an error in Initialize ends the test after that phase, so A2 gets a
    // single delivery. That it contains this attribute at all shows that the refusal did not cut
    // the delivery short.
    EXPECT_EQ(Count(transcript, "A2 NR_ACTION_CALL_RELEASE=FALSE"), 1u);
    EXPECT_EQ(Count(transcript, "A2 Initialize 0"), 1u);
}

// A false Report is a verdict: FAIL, exit 1, without a fail flag.
TEST(RunnerEndToEnd, ReportFalseIsAFail) {
    Scratch scratch;
    // In Report a false return is a verdict on the unit. The same return in PreSequence is an
    // ERROR with exit code 3, as FailuresFromPreSequenceOn checks.
    scratch.Write("st.xml", StationXml(scratch, {Handset("|false=Report@MEASURE"), Tester()},
                                       TestXml("t", {}, kPlainSteps)));
    const Result result = RunKora({"-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    EXPECT_EQ(result.exitCode, 1) << result.out << result.err;
    const std::vector<std::string> out = Lines(result.out);
    EXPECT_EQ(Count(out, "test 1 \"t\": step 3 " + kPrefix + "MEASURE on handset, tester: FAIL"), 1u)
        << result.out;
    EXPECT_EQ(Count(out, "summary: 1 tests, 0 PASS, 1 FAIL, 0 ERROR; UUT SN1 FAIL"), 1u);
}

// The result log and the host log: named from UUT id and start time, whole,
// well-formed; what the plug-ins read of the host is what the station says.
TEST(RunnerEndToEnd, ResultLogHostLogAndSessionFacts) {
    Scratch scratch;
    Device tester = Tester();
    // The handset is left without these two attributes, so the facts lines below show both cases:
    // pack=1 and transfer=1 for the handset, 0 for the tester.
    tester.extra = " payload-pack=\"0\" payload-transfer=\"0\"";
    const std::string repository =
        "    <repository>\n      <item key=\"STATION_ITEM\" value=\"s1\"/>\n"
        "      <item key=\"DUT_ITEM\" value=\"d0\" index=\"0\"/>\n    </repository>\n";
    // The file names the unit FILEUUT while the command line says SN77. Every name and fact below
    // has SN77, so the option wins over the file.
    std::string station =
        StationXml(scratch, {Handset("|lcm=1"), tester},
                   TestXml("first", {}, kPlainSteps) + TestXml("second", {}, kPlainSteps), "", "FILEUUT");
    // A second <repository> is refused, so fold the items into the first.
    station.replace(station.find("    </repository>\n"), std::string("    </repository>\n").size(),
                    repository.substr(repository.find("      <item")));
    scratch.Write("st.xml", station);
    const fs::path out = scratch / "out";
    const Result result = RunKora({"-v", "--uut", "SN77", "--start-time", "20261226_101500", "-o",
                                   out.string(), (scratch / "st.xml").string()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    const std::string resultName = "SN77_20261226_101500_KORA_Result.xml";
    const std::string hostName = "SN77_20261226_101500_KORA_Host.log";
    // FolderFiles sorts, so the host log comes before the result log. The comparison also shows
    // that no temporary file is left.
    EXPECT_EQ(FolderFiles(out), (std::vector<std::string>{hostName, resultName}));
    // The mask can only be read by setting it, so it is set to 0 and put back at once. With a mask
    // of 022 the files must be 0644, with 077 they must be 0600.
    const mode_t mask = umask(0);
    umask(mask);
    for (const std::string& name : {hostName, resultName}) {
        struct stat info {};
        ASSERT_EQ(stat((out / name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask) << name;
    }
    EXPECT_NE(result.out.find("result log: " + (out / resultName).string()), std::string::npos) << result.out;
    EXPECT_NE(result.out.find("host log: " + (out / hostName).string()), std::string::npos);
    // Verbose: the host log is echoed to standard error.
    EXPECT_NE(result.err.find("[host] LOG   0 recorder A1 COMMON_SEQUENCE_CONTROL Initialize"),
              std::string::npos)
        << result.err;

    std::string root;
    ASSERT_TRUE(WellFormedXml(out / resultName, &root));
    EXPECT_EQ(root, "ResultLog");
    xmlDocPtr doc = xmlReadFile((out / resultName).c_str(), nullptr, XML_PARSE_NONET);
    ASSERT_NE(doc, nullptr);
    xmlNodePtr log = xmlDocGetRootElement(doc);
    EXPECT_EQ(Attr(log, "station"), "Bench 1");
    EXPECT_EQ(Attr(log, "uut"), "SN77");
    EXPECT_EQ(Attr(log, "start"), "20261226_101500");
    EXPECT_EQ(Attr(log, "verdict"), "PASS");
    EXPECT_EQ(Attr(log, "run"), "complete");
    const auto sequenceTests = ChildElements(log, "SequenceTest");
    ASSERT_EQ(sequenceTests.size(), 2u);
    EXPECT_EQ(Attr(sequenceTests[0], "name"), "first");
    EXPECT_EQ(Attr(sequenceTests[1], "name"), "second");
    EXPECT_EQ(Attr(sequenceTests[1], "verdict"), "PASS");
    // Each Report of the recorder writes one record into the sequence test.
    EXPECT_EQ(ChildElements(sequenceTests[0], "Test").size(), 8u);
    const auto logFiles = ChildElements(log, "LogFile");
    // The run records two "lcm" lines, checked at the end of this test, but the result log lists
    // the file once.
    ASSERT_EQ(logFiles.size(), 1u);
    EXPECT_EQ(Attr(logFiles[0], "kind"), "EQUIP");
    // The result log holds the native path; the plug-in was given the Windows form of the same
    // path, as the last check shows.
    EXPECT_EQ(Attr(logFiles[0], "path"), (out / "SN77_20261226_101500_KORA_Log_EQUIP.txt").string());
    xmlFreeDoc(doc);

    const std::string host = ReadFileBytes(out / hostName);
    EXPECT_NE(host.find("LOG   0 kora-run 0.1.0: station \"Bench 1\" from "), std::string::npos) << host;
    EXPECT_NE(host.find("LOG   0 summary: 2 tests, 2 PASS, 0 FAIL, 0 ERROR; UUT SN77 PASS\n"),
              std::string::npos);
    EXPECT_NE(host.find("LOG   0 recorder B4 STOP ResetActions"), std::string::npos);

    // The plug-ins see Windows paths, so the expected folder is converted the way the host does
    // it.
    const std::string folder = kora::win32::NativeToWindowsPath(out.string());
    const auto facts = OfKind(RunRecord(scratch / "record"), "facts");
    // 2 tests with 4 steps on 2 devices.
    ASSERT_EQ(facts.size(), 16u);  // every object at its Initialize
    const std::vector<std::string> handsetFacts = {"facts",
                                                   "A1",
                                                   "handset",
                                                   "uut=SN77",
                                                   "repository_uut=SN77",
                                                   "start=20261226_101500",
                                                   "session_start=20261226_101500",
                                                   "folder=" + folder,
                                                   "pack=1",
                                                   "transfer=1",
                                                   "pathloss=no",
                                                   "xml=yes",
                                                   "managed=1",
                                                   "repository_station=s1",
                                                   "repository_dut0=d0"};
    // The first facts line is A1's and the second B1's, because Initialize visits the handset and
    // then the tester of step 1. The whole list is compared, so a new field in the recorder's line
    // has to be added here as well.
    EXPECT_EQ(facts[0], handsetFacts);
    EXPECT_EQ(facts[1][1], "B1");
    EXPECT_EQ(facts[1][8], "pack=0");
    EXPECT_EQ(facts[1][9], "transfer=0");
    const auto lcm = OfKind(RunRecord(scratch / "record"), "lcm");
    ASSERT_EQ(lcm.size(), 2u);
    EXPECT_EQ(lcm[0][3], folder + "\\SN77_20261226_101500_KORA_Log_EQUIP.txt");
}

#ifdef RUNNER_HAVE_PATHLOSS
// With a calibration file the device group holds the path-loss manager; a
// file the manager refuses is bad input.
TEST(RunnerEndToEnd, PathLossManagerFromTheCalibrationFile) {
    Scratch scratch;
    // The station file refers to the table as cal/loss.csv, relative to its own folder and not to
    // the directory the test runs in.
    scratch.Write("cal/loss.csv",
                  "configuration,path,frequency_mhz,loss_db\nNR-FR1,1,3500,1.5\nNR-FR1,1,3600,1.7\n");
    scratch.Write("st.xml", StationXml(scratch, {Handset(), Tester()}, TestXml("t", {}, kPlainSteps),
                                       "    <pathloss calibration-file=\"cal/loss.csv\"/>\n"));
    const Result good = RunKora({"-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    ASSERT_EQ(good.exitCode, 0) << good.out << good.err;
    // Field 10 is "pathloss=no" in the test above, where the station has no calibration file.
    for (const auto& facts : OfKind(RunRecord(scratch / "record"), "facts"))
        EXPECT_EQ(facts[10], "pathloss=yes");

    Scratch bad;
    // The table lacks the frequency and loss columns, which is what the manager refuses.
    bad.Write("cal/loss.csv", "configuration,path\nNR-FR1,1\n");
    bad.Write("st.xml", StationXml(bad, {Handset(), Tester()}, TestXml("t", {}, kPlainSteps),
                                   "    <pathloss calibration-file=\"cal/loss.csv\"/>\n"));
    const Result refused = RunKora({"-o", (bad / "out").string(), (bad / "st.xml").string()});
    EXPECT_EQ(refused.exitCode, 2);
    EXPECT_EQ(Lines(refused.err).size(), 1u) << refused.err;
    EXPECT_EQ(refused.err.rfind(
                  (bad / "st.xml").string() + ":7: the path-loss manager refused the calibration file: ", 0),
              0u)
        << refused.err;
    EXPECT_FALSE(fs::exists(bad / "out"));
}
#endif

// Bad input: one line on standard error, exit 2, nothing in the output folder
// and no operation called on any object.
TEST(RunnerEndToEnd, BadInputIsOneLineAndWritesNothing) {
    struct Case {
        const char* what;
        std::string station;  // empty: no file is written
        std::vector<std::string> args;
        std::vector<std::string> env;
        std::string
            expected;  // the error after "<station path>" (or the whole line when it starts with "kora-run")
    };
    const std::string steps = TestXml("t", {}, kPlainSteps);
    const auto station = [&](const Scratch& s, std::vector<Device> devices, const std::string& tests) {
        return StationXml(s, devices, tests);
    };
    // This folder holds the record file that every case's station names. The station file and the
    // output folder live in a second scratch folder made anew for each case.
    Scratch scratch;
    std::vector<Case> cases;
    {
        std::string text = station(scratch, {Handset(), Tester()}, steps);
        text.replace(text.find("</station>"), 10, "</statoin>");
        cases.push_back({"malformed XML",
                         text,
                         {},
                         {},
                         ":9: malformed XML: Opening and ending tag mismatch: station "
                         "line 3 and statoin"});
    }
    {
        std::string text = station(scratch, {Handset(), Tester()}, steps);
        text.replace(text.find("    <device"), 0, "    <gadget/>\n");
        cases.push_back({"unknown element", text, {}, {}, ":7: unknown element <gadget> in <station>"});
    }
    {
        Device missing = Tester();
        missing.plugin = "KORA_Device_Missing.dll";
        cases.push_back(
            {"missing plug-in",
             station(scratch, {Handset(), missing}, steps),
             {},
             {},
             ":8: cannot load KORA_Device_Missing.dll: libKORA_Device_Missing.so: cannot open shared "
             "object file: No such file or directory"});
    }
    {
        // This plug-in loads but lacks the entry function, so the refusal comes one stage after
        // that of the missing file.
        Device noEntry = Tester();
        noEntry.plugin = "KORA_Device_Test_NoEntry";
        cases.push_back({"no entry",
                         station(scratch, {Handset(), noEntry}, steps),
                         {},
                         {},
                         ":8: plug-in KORA_Device_Test_NoEntry has no fnKORA_SetSession: " +
                             std::string(RUNNER_TEST_PLUGIN_DIR) +
                             "/KORA_Device_Test_NoEntry.so: undefined symbol: fnKORA_SetSession"});
    }
    cases.push_back(
        {"unknown algorithm",
         station(scratch, {Handset(), Tester()},
                 TestXml("t", {}, {{"COMMON_SEQUENCE_CONTROL", {}}, {"CALIBRATE", {}}})),
         {},
         {},
         ":14: unknown algorithm 'CALIBRATE' (use "
         "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_<COMMON_SEQUENCE_CONTROL|INIT|START|MEASURE|STOP> or the short "
         "form)"});
    cases.push_back(
        {"no factory for the name",
         station(scratch, {Tester()},
                 TestXml("t", {},
                         {{"COMMON_SEQUENCE_CONTROL", {}},
                          {"INIT", {}},
                          {"START", {}},
                          {"MEASURE", {}},
                          {"STOP", {}}})),
         {},
         {},
         ":13: test 1 \"t\", step 2 " + kPrefix + "INIT: no device has a factory for " + kPrefix + "INIT"});
    {
        // The consume lists replace the "*" of the helpers. NR_UL_POWER is taken by the tester
        // alone and passes, so one taker in the step is enough; NR_FOO has none and is reported on
        // its own line, 19.
        Device h = Handset();
        h.config = "name=handset|consume=NR_BAND";
        Device t = Tester();
        t.config = "name=tester|consume=NR_BAND,NR_UL_POWER";
        cases.push_back({"attribute nobody takes",
                         station(scratch, {h, t},
                                 TestXml("t", {},
                                         {{"COMMON_SEQUENCE_CONTROL", {}},
                                          {"START", {{"NR_BAND", "n78"}}},
                                          {"MEASURE", {{"NR_UL_POWER", "20"}, {"NR_FOO", "1"}}},
                                          {"STOP", {}}})),
                         {},
                         {},
                         ":19: test 1 \"t\", step 3 " + kPrefix +
                             "MEASURE: no device of the step takes the attribute NR_FOO"});
        // A base attribute goes to every step, so it is refused when no step of the whole test
        // takes it. The message names the base and not a step, and the line is that of the
        // attribute, 13.
        cases.push_back({"base attribute nobody takes",
                         station(scratch, {h, t}, TestXml("t", {{"NR_BAR", "1"}}, kPlainSteps)),
                         {},
                         {},
                         ":13: test 1 \"t\", base attributes: no step of the test takes NR_BAR"});
    }
    // The value is refused by the plug-in's AddAttribute in the check pass, before any operation.
    // The line is that of the attribute, 15, not that of its step, 14.
    cases.push_back(
        {"refused value",
         station(scratch, {Handset("|refuse=NR_BAND"), Tester()},
                 TestXml("t", {},
                         {{"COMMON_SEQUENCE_CONTROL", {}},
                          {"START", {{"NR_BAND", "n999"}}},
                          {"MEASURE", {}},
                          {"STOP", {}}})),
         {},
         {},
         ":15: test 1 \"t\", step 2 " + kPrefix +
             "START: device handset refused NR_BAND=\"n999\": KORA_Exception: Invalid NR_BAND (n999) "
             "(code 0)"});
    cases.push_back(
        {"null from CreateAlgorithm",
         station(scratch, {Handset(), Tester()}, steps),
         {},
         {"KORA_TEST_RECORDER_CREATE=null:MEASURE"},
         ":16: test 1 \"t\", step 3 " + kPrefix + "MEASURE: device handset: CreateAlgorithm returned null"});
    cases.push_back(
        {"unsafe UUT id from the option",
         station(scratch, {Handset(), Tester()}, steps),
         {"--uut", "../../etc/x"},
         {},
         ": UUT id '../../etc/x' is not safe in file names (only A-Z a-z 0-9 . _ -, not beginning "
         "with a dot, at most 100 characters)"});
    cases.push_back({"UUT id that makes hidden files",
                     station(scratch, {Handset(), Tester()}, steps),
                     {"--uut", ".."},
                     {},
                     ": UUT id '..' is not safe in file names (only A-Z a-z 0-9 . _ -, not beginning "
                     "with a dot, at most 100 characters)"});
    {
        // Built with StationXml directly, because the local helper has no parameter for the unit
        // id.
        std::string text = StationXml(scratch, {Handset(), Tester()}, steps, "", "SN 1");
        cases.push_back({"unsafe UUT id in the file",
                         text,
                         {},
                         {},
                         ":3: UUT id 'SN 1' is not safe in file names (only A-Z a-z 0-9 . _ -, not beginning "
                         "with a dot, at most 100 characters)"});
    }
    cases.push_back({"bad start time",
                     station(scratch, {Handset(), Tester()}, steps),
                     {"--start-time", "2026"},
                     {},
                     "kora-run: start time '2026' is not YYYYMMDD_HHMMSS"});
    cases.push_back({"unknown option",
                     station(scratch, {Handset(), Tester()}, steps),
                     {"--frobnicate"},
                     {},
                     "kora-run: unknown option '--frobnicate' (see kora-run --help)"});
    // The empty text means that no station file is written, so the runner is given a path that
    // does not exist.
    cases.push_back({"missing station file", "", {}, {}, ": cannot open: No such file or directory"});

    for (const Case& c : cases) {
        Scratch run;
        const fs::path file = run / "st.xml";
        if (!c.station.empty())
            run.Write("st.xml", c.station);
        // The record file is shared by all cases; without this, lines of the case before could be
        // taken for calls of this one.
        fs::remove(scratch / "record");
        std::vector<std::string> args = c.args;
        args.insert(args.end(), {"-o", (run / "out").string(), file.string()});
        const Result result = RunKora(args, c.env);
        EXPECT_EQ(result.exitCode, 2) << c.what << "\n" << result.out << result.err;
        // Errors about the options begin with the program's name and are compared as they are. The
        // others begin with the path of the station file, which differs from case to case and is
        // put in front here.
        const std::string expected =
            c.expected.rfind("kora-run", 0) == 0 ? c.expected : file.string() + c.expected;
        EXPECT_EQ(result.err, expected + "\n") << c.what;
        EXPECT_FALSE(fs::exists(run / "out")) << c.what;
        // A line in the run part means that an operation was called after input that should have
        // been refused. In the check pass, ClearData is the one call allowed.
        for (const auto& call : OfKind(RunRecord(scratch / "record"), "call")) {
            ADD_FAILURE() << c.what << ": an operation ran: " << call[3];
        }
        for (const auto& call : OfKind(CheckRecord(scratch / "record"), "call")) {
            EXPECT_EQ(call[3], "ClearData") << c.what;
        }
    }
}

// A run never overwrites the files of an earlier run.
TEST(RunnerEndToEnd, RefusesToOverwriteAnEarlierRun) {
    Scratch scratch;
    scratch.Write("st.xml", StationXml(scratch, {Handset(), Tester()}, TestXml("t", {}, kPlainSteps)));
    // A fixed start time gives both runs the same file names, which is the only way the second one
    // can meet the files of the first.
    const std::vector<std::string> args = {"--start-time", "20261226_120000", "-o",
                                           (scratch / "out").string(), (scratch / "st.xml").string()};
    ASSERT_EQ(RunKora(args).exitCode, 0);
    const std::string before = ReadFileBytes(scratch / "out" / "SN1_20261226_120000_KORA_Result.xml");
    const Result again = RunKora(args);
    EXPECT_EQ(again.exitCode, 2);
    EXPECT_EQ(again.err, "kora-run: " + (scratch / "out" / "SN1_20261226_120000_KORA_Result.xml").string() +
                             " exists already; choose another --start-time or --output-dir\n");
    // Compared byte by byte with the copy read before the second run, and the folder still holds
    // just the two logs of the first run.
    EXPECT_EQ(ReadFileBytes(scratch / "out" / "SN1_20261226_120000_KORA_Result.xml"), before);
    EXPECT_EQ(FolderFiles(scratch / "out").size(), 2u);
}

// --check validates and runs the check pass only.
TEST(RunnerEndToEnd, CheckOnly) {
    Scratch scratch;
    scratch.Write("st.xml", StationXml(scratch, {Handset(), Tester()}, TestXml("t", {}, kPlainSteps)));
    const Result result =
        RunKora({"--check", "-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    EXPECT_EQ(result.exitCode, 0) << result.err;
    // The steps are counted as written in the file, 4, while the check pass creates 8 objects for
    // them, one per step and device.
    EXPECT_EQ(result.out, (scratch / "st.xml").string() + ": check passed (1 tests, 4 steps)\n");
    EXPECT_FALSE(fs::exists(scratch / "out"));
    EXPECT_TRUE(RunRecord(scratch / "record").empty());
    EXPECT_EQ(OfKind(CheckRecord(scratch / "record"), "create").size(), 8u);
}

// One plug-in file reached under several names is one plug-in: one
// fnKORA_SetSession per session. Relative plug-in paths are relative to the
// station file, with either separator. Devices after the handset keep file order.
TEST(RunnerEndToEnd, PluginNamesAndPaths) {
    Scratch scratch;
    fs::create_directories(scratch / "sub");
    // The link lets the tester's plug-in be reached through the folder of the station file. Its
    // name in the station has a backslash and .dll, so both the separator and the suffix have to
    // be translated to find it.
    fs::create_symlink(fs::path(RUNNER_TEST_PLUGIN_DIR) / "KORA_Device_Test_RecorderB.so",
                       scratch / "sub" / "KORA_Device_Test_RecorderB.so");
    // Same plug-in as the handset, with a .dll suffix the handset's entry lacks, and a type that
    // is not the handset's. It stands first in the file and must still come after the handset.
    Device first = {"first", "KORA_Device_Test_Recorder.dll", "KORA_DEVICE_TEST_TESTER",
                    "name=first|consume=*", ""};
    Device second = Tester();
    second.plugin = "sub\\KORA_Device_Test_RecorderB.dll";
    scratch.Write("st.xml", StationXml(scratch, {first, second, Handset()}, TestXml("t", {}, kPlainSteps)));
    const Result result = RunKora({"-o", (scratch / "out").string(), (scratch / "st.xml").string()});
    ASSERT_EQ(result.exitCode, 0) << result.out << result.err;
    std::vector<std::string> sessions;
    for (const std::string& line : Lines(ReadFileBytes(scratch / "record"))) {
        // The prefix also matches lines of the kind "session-again", so such a line would show up
        // as an extra entry in the comparison below.
        if (line.rfind("session", 0) == 0)
            sessions.push_back(line);
    }
    // Two sessions, check pass and run, with one line per plug-in in each, although three devices
    // are configured.
    EXPECT_EQ(sessions,
              (std::vector<std::string>{"session\tA\t1", "session\tB\t1", "session\tA\t2", "session\tB\t2"}));
    const auto transcript = Transcript(RunRecord(scratch / "record"));
    // Step 1: the handset (A1), then "first" (A2, same plug-in), then "tester" (B1).
    EXPECT_EQ(
        std::vector<std::string>(transcript.begin(), transcript.begin() + 3),
        (std::vector<std::string>{"create A1 COMMON_SEQUENCE_CONTROL", "create A2 COMMON_SEQUENCE_CONTROL",
                                  "create B1 COMMON_SEQUENCE_CONTROL"}));
    EXPECT_NE(result.out.find("step 1 " + kPrefix + "COMMON_SEQUENCE_CONTROL on handset, first, tester: ok"),
              std::string::npos)
        << result.out;
}

namespace {

// The three tests "one", "two", "three" of the runs below.
std::string ThreeTests() {
    return TestXml("one", {}, kPlainSteps) + TestXml("two", {}, kPlainSteps) +
           TestXml("three", {}, kPlainSteps);
}

// The result log: its root and its sequence tests (name, verdict).
struct ResultLogView {
    bool wellFormed = false;
    std::string run;
    std::string verdict;
    std::vector<std::pair<std::string, std::string>> tests;
    size_t records = 0;
};

// A file that is missing or does not parse gives a view with wellFormed false, empty texts and no
// tests, so callers can compare fields without handling an error. The strings are copies and
// outlive the document; records adds up the Test elements of all sequence tests.
ResultLogView ReadResultLog(const fs::path& path) {
    ResultLogView view;
    xmlDocPtr doc =
        xmlReadFile(path.c_str(), nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    if (doc == nullptr)
        return view;
    view.wellFormed = true;
    xmlNodePtr log = xmlDocGetRootElement(doc);
    view.run = Attr(log, "run");
    view.verdict = Attr(log, "verdict");
    for (xmlNodePtr test : ChildElements(log, "SequenceTest")) {
        view.tests.emplace_back(Attr(test, "name"), Attr(test, "verdict"));
        view.records += ChildElements(test, "Test").size();
    }
    xmlFreeDoc(doc);
    return view;
}

// True when xmllint accepts the file (or, without xmllint, libxml2 parses it).
bool XmllintAccepts(const fs::path& path) {
#ifdef XMLLINT_EXECUTABLE
    // Asks a program other than the one under test, with --noout so that the exit code alone gives
    // the answer.
    return RunProgram({XMLLINT_EXECUTABLE, "--noout", path.string()}) == 0;
#else
    return WellFormedXml(path);
#endif
}

// Both names are built from the default unit id SN1 and the start time that RunArgs passes. The
// three have to change together.
const std::string kResultName = "SN1_20261226_120000_KORA_Result.xml";
const std::string kHostName = "SN1_20261226_120000_KORA_Host.log";

// The additional options go before the station file, which stays the last argument.
std::vector<std::string> RunArgs(const Scratch& scratch, const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {"--start-time", "20261226_120000", "-o", (scratch / "out").string()};
    args.insert(args.end(), more.begin(), more.end());
    args.push_back((scratch / "st.xml").string());
    return args;
}

// kora-run on ThreeTests, held in the handset's Execute of the Measure step
// of test `test` (a failure of the test when it never gets there).
std::unique_ptr<RunningKora> StartHeldIn(const Scratch& scratch, int test) {
    // #test selects which of the three tests is held. Up to there the run proceeds normally, so
    // when this function returns, test - 1 tests are finished and their verdicts known.
    scratch.Write("st.xml",
                  StationXml(scratch, {Handset("|hold=Execute@MEASURE#" + std::to_string(test)), Tester()},
                             ThreeTests()));
    auto kora = std::make_unique<RunningKora>(RunArgs(scratch));
    // The "held" line is written by the recorder from inside Execute, so its arrival means that
    // the operation is under way. A failure recorded here cannot end the calling test, which is
    // why callers check HasFailure() right after.
    if (!WaitForRecordLine(scratch / "record", "held\t"))
        ADD_FAILURE() << "kora-run never got to test " << test << ": " << kora->Wait().err;
    return kora;
}

}  // namespace

// A run killed in its third test (SIGKILL: nothing of the runner runs) leaves
// a result log that xmllint accepts, with the two finished tests, marked
// incomplete; the progress lines of the finished tests are in the file that
// standard output went to.
TEST(RunnerEndToEnd, AKilledRunLeavesAWellFormedLogOfItsFinishedTests) {
    Scratch scratch;
    auto kora = StartHeldIn(scratch, 3);
    // Stops the test when the run was not held; the signal would otherwise reach it at an unknown
    // point.
    ASSERT_FALSE(::testing::Test::HasFailure());
    kora->Signal(SIGKILL);
    const Result result = kora->Wait();
    // 137, the form ExitCode gives to death by signal 9.
    EXPECT_EQ(result.exitCode, 128 + SIGKILL);

    const fs::path log = scratch / "out" / kResultName;
    EXPECT_TRUE(XmllintAccepts(log));
    // The log is already under its final name although nothing could run after the kill. It must
    // therefore have been put there while the run was going on, holding the tests finished so far;
    // test three has no entry.
    const ResultLogView view = ReadResultLog(log);
    ASSERT_TRUE(view.wellFormed);
    EXPECT_EQ(view.run, "incomplete");
    EXPECT_EQ(view.verdict, "ERROR");
    EXPECT_EQ(view.tests,
              (std::vector<std::pair<std::string, std::string>>{{"one", "PASS"}, {"two", "PASS"}}));
    // 2 finished tests with 4 steps on 2 devices.
    EXPECT_EQ(view.records, 16u);  // every Report of both tests
    // The host log was cut short: it never got its final name.
    EXPECT_TRUE(fs::exists(scratch / "out" / (kHostName + ".tmp")));
    EXPECT_FALSE(fs::exists(scratch / "out" / kHostName));

    const std::vector<std::string> out = Lines(result.out);
    EXPECT_EQ(Count(out, "test 1 \"one\": PASS"), 1u) << result.out;
    EXPECT_EQ(Count(out, "test 2 \"two\": PASS"), 1u) << result.out;
}

// SIGINT, SIGTERM and SIGHUP end the run cleanly: the operation under way
// finishes, the rest of the test and the later tests are skipped, Shutdown
// and the teardown still run, and both logs are written, marked interrupted.
TEST(RunnerEndToEnd, StopSignalsEndTheRunCleanly) {
    const std::vector<std::pair<int, std::string>> signals = {
        {SIGINT, "SIGINT"}, {SIGTERM, "SIGTERM"}, {SIGHUP, "SIGHUP"}};
    for (const auto& [signal, name] : signals) {
        Scratch scratch;
        // Held in test 2, so there is one finished test before the signal, one under way and one
        // not begun.
        auto kora = StartHeldIn(scratch, 2);
        ASSERT_FALSE(::testing::Test::HasFailure());
        kora->Signal(signal);
        // Running(200) gives the process 200 ms to end and returns true when it has not. This has
        // to come before the release file is written, because afterwards the run is meant to end.
        EXPECT_TRUE(kora->Running(200)) << name << ": the operation under way must finish first";
        // The held operation waits for this file next to the record file. Once it exists, Execute
        // returns and the runner can act on the stop request.
        scratch.Write("record.release", "");
        const Result result = kora->Wait();
        EXPECT_EQ(result.exitCode, 128 + signal) << name << "\n" << result.out << result.err;
        EXPECT_EQ(result.err, "") << name;

        const std::vector<std::string> out = Lines(result.out);
        // All four steps of test two are "interrupted", also the first two, whose Execute had
        // finished: phases run breadth first, so no step had reached its later phases. In the
        // summary 1 PASS, 1 ERROR and 1 not run add up to the 3 tests.
        const std::vector<std::string> expected = {
            "test 1 \"one\": PASS",
            "test 2 \"two\": step 1 " + kPrefix + "COMMON_SEQUENCE_CONTROL on handset, tester: interrupted",
            "test 2 \"two\": step 2 " + kPrefix + "START on handset, tester: interrupted",
            "test 2 \"two\": step 3 " + kPrefix + "MEASURE on handset, tester: interrupted",
            "test 2 \"two\": step 4 " + kPrefix + "STOP on handset, tester: interrupted",
            "test 2 \"two\": ERROR (interrupted by " + name + ")",
            "shutdown: sequence control of test 2 on handset, tester: ok",
            "summary: 3 tests, 1 PASS, 0 FAIL, 1 ERROR, 1 not run; interrupted by " + name +
                "; UUT SN1 ERROR",
        };
        for (const std::string& line : expected)
            EXPECT_EQ(Count(out, line), 1u) << name << ": " << line << "\n" << result.out;

        // Test 2: the held Execute (A7) finished, nothing after it ran; test
        // 3 was never begun; Shutdown and the teardown ran.
        const auto transcript = Transcript(RunRecord(scratch / "record"));
        EXPECT_EQ(Count(transcript, "A7 Execute 1"), 1u) << name;
        const auto record = RunRecord(scratch / "record");
        EXPECT_EQ(OfKind(record, "released"), (std::vector<std::vector<std::string>>{{"released", "A7"}}))
            << name;
        // B7 is the tester's object of the same step. The stop takes effect between two devices of
        // a step, not at the end of the step or the phase.
        EXPECT_EQ(Count(transcript, "B7 Execute 1"), 0u) << name;
        size_t collects = 0;
        for (const auto& call : OfKind(record, "call"))
            collects += call[3] == "Collect" ? 1 : 0;
        // 4 steps on 2 devices of test one.
        EXPECT_EQ(collects, 8u) << name << ": only test 1 got to Collect";
        // 8 objects for each of tests one and two. A third test would have made it 24, so objects
        // are created when their test begins.
        EXPECT_EQ(OfKind(record, "create").size(), 16u) << name;
        EXPECT_EQ(Count(transcript, "A5 Shutdown 0"), 1u) << name;
        EXPECT_EQ(Count(transcript, "B5 Shutdown 0"), 1u) << name;
        EXPECT_EQ(Count(transcript, "unload A"), 1u) << name;

        const ResultLogView view = ReadResultLog(scratch / "out" / kResultName);
        ASSERT_TRUE(view.wellFormed) << name;
        // "interrupted" marks a log the runner finished itself after a stop request. "incomplete",
        // as in the test above, is what stays when the runner could not finish it.
        EXPECT_EQ(view.run, "interrupted");
        EXPECT_EQ(view.verdict, "ERROR");
        EXPECT_EQ(view.tests,
                  (std::vector<std::pair<std::string, std::string>>{{"one", "PASS"}, {"two", "ERROR"}}));
        const std::string host = ReadFileBytes(scratch / "out" / kHostName);
        EXPECT_NE(host.find("ERROR 0 test 2 \"two\": stop requested by " + name +
                            " during Execute of test 2 \"two\", step 3 " + kPrefix +
                            "MEASURE on handset; the rest of the run is skipped, Shutdown still runs\n"),
                  std::string::npos)
            << host;
        EXPECT_NE(host.find("ERROR 0 run interrupted by " + name + "\n"), std::string::npos);
        // Just the final names: the host log has lost its .tmp ending here, unlike after SIGKILL.
        EXPECT_EQ(FolderFiles(scratch / "out"), (std::vector<std::string>{kHostName, kResultName})) << name;
    }
}

// A second signal stops at once: the operation under way is not waited for,
// and the result log keeps the tests finished before.
TEST(RunnerEndToEnd, ASecondSignalStopsAtOnce) {
    Scratch scratch;
    auto kora = StartHeldIn(scratch, 2);
    ASSERT_FALSE(::testing::Test::HasFailure());
    kora->Signal(SIGINT);
    // Shows that the first signal alone does not end the held operation, and leaves the runner 100
    // ms to take it before the second one arrives.
    EXPECT_TRUE(kora->Running(100));
    kora->Signal(SIGTERM);
    const Result result = kora->Wait();
    // The exit code names the second signal, not the SIGINT that came first.
    EXPECT_EQ(result.exitCode, 128 + SIGTERM) << result.out << result.err;
    EXPECT_EQ(result.err, "kora-run: SIGTERM after a stop request: stopping at once\n");
    const auto record = RunRecord(scratch / "record");
    // No "released" line: the process ended while Execute was still held, since this test writes
    // no release file. For the same reason no Shutdown can follow.
    EXPECT_TRUE(OfKind(record, "released").empty());
    EXPECT_EQ(Count(Transcript(record), "A5 Shutdown 0"), 0u);
    const ResultLogView view = ReadResultLog(scratch / "out" / kResultName);
    // Unlike after a single signal, the interrupted test two has no entry, because the log keeps
    // the state it had after test one.
    EXPECT_EQ(view.run, "incomplete");
    EXPECT_EQ(view.tests, (std::vector<std::pair<std::string, std::string>>{{"one", "PASS"}}));
}

// A plug-in that calls exit() does not end the run quietly with exit code 0:
// one line names the plug-in and the call, the host log says the same, the
// result log keeps the finished tests, and the exit code is 3.
TEST(RunnerEndToEnd, APluginThatCallsExitIsNamedAndTheRunFails) {
    struct Case {
        const char* what;
        std::string config;
        std::string call;
        std::vector<std::pair<std::string, std::string>> finished;  // in the result log, when there is one
    };
    // The first case calls exit() in the run, with one test finished; the second does so in the
    // check pass, before there is any log.
    const std::vector<Case> cases = {
        {"in an operation",
         "|exit=Execute@MEASURE#2",
         "Execute of test 2 \"two\", step 3 " + kPrefix + "MEASURE on handset",
         {{"one", "PASS"}}},
        {"in the check pass",
         "|exit=ClearData@START",
         "ClearData of test 1 \"one\", step 2 " + kPrefix + "START on handset (check pass)",
         {}},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        scratch.Write("st.xml", StationXml(scratch, {Handset(c.config), Tester()}, ThreeTests()));
        const Result result = RunKora(RunArgs(scratch));
        // The same sentence is expected on standard error after "kora-run: " and in the host log
        // after "ERROR 0 ".
        const std::string message =
            "plug-in KORA_Device_Test_Recorder called exit() in " + c.call + "; the run did not finish";
        EXPECT_EQ(result.exitCode, 3) << c.what << "\n" << result.out << result.err;
        EXPECT_EQ(result.err, "kora-run: " + message + "\n") << c.what;
        // The output folder is not created until the check pass is over, so there are no logs to
        // look at.
        if (c.finished.empty()) {
            EXPECT_FALSE(fs::exists(scratch / "out")) << c.what;
            continue;
        }
        EXPECT_NE(ReadFileBytes(scratch / "out" / kHostName).find("ERROR 0 " + message + "\n"),
                  std::string::npos)
            << c.what;
        const ResultLogView view = ReadResultLog(scratch / "out" / kResultName);
        EXPECT_EQ(view.run, "incomplete") << c.what;
        EXPECT_EQ(view.tests, c.finished) << c.what;
        // The runner still gets to give the host log its final name here, which a killed run
        // cannot do.
        EXPECT_EQ(FolderFiles(scratch / "out"), (std::vector<std::string>{kHostName, kResultName})) << c.what;
    }
}

// The logs' temporary files are created new in a folder others can write: a
// symbolic link (to a file or to nothing) or a hard link planted under either
// name is refused with exit code 2 before anything runs, and nothing is
// written through it.
TEST(RunnerEndToEnd, LinksPlantedUnderTheTemporaryNamesAreRefused) {
    enum class Link { Symbolic, Dangling, Hard };
    const std::vector<std::pair<Link, const char*>> links = {{Link::Symbolic, "symbolic link"},
                                                             {Link::Dangling, "dangling symbolic link"},
                                                             {Link::Hard, "hard link"}};
    // Both temporary names are tried with all three kinds of link, so there are 6 runs.
    for (const auto& [temp, log] : std::vector<std::pair<std::string, std::string>>{
             {kHostName + ".tmp", "host log"}, {kResultName + ".tmp", "result log"}}) {
        for (const auto& [link, what] : links) {
            Scratch scratch;
            scratch.Write("st.xml",
                          StationXml(scratch, {Handset(), Tester()}, TestXml("t", {}, kPlainSteps)));
            const fs::path out = scratch / "out";
            fs::create_directory(out);
            // Gives everyone write access explicitly, since the mode from create_directory depends
            // on the mask.
            fs::permissions(out, fs::perms::all);  // others can write here
            const fs::path victim = scratch.Write("victim.txt", "keep me");
            const fs::path planted = out / temp;
            if (link == Link::Symbolic)
                fs::create_symlink(victim, planted);
            else if (link == Link::Dangling)
                fs::create_symlink(scratch / "made-through-the-link", planted);
            else
                fs::create_hard_link(victim, planted);

            const Result result = RunKora(RunArgs(scratch));
            EXPECT_EQ(result.exitCode, 2) << log << ", " << what << "\n" << result.out << result.err;
            EXPECT_EQ(result.err,
                      "kora-run: cannot create the " + log + ": " + planted.string() +
                          " exists already (a file or a link of that name is never written through); "
                          "nothing was run\n")
                << log << ", " << what;
            // The content is checked as well as the exit code: opening the file with truncation
            // would empty it even if the run were refused afterwards.
            EXPECT_EQ(ReadFileBytes(victim), "keep me") << log << ", " << what;
            EXPECT_FALSE(fs::exists(scratch / "made-through-the-link")) << log << ", " << what;
            // The planted entry is the only one left, so the other log's temporary file was not
            // left behind, whichever of the two names was taken.
            EXPECT_EQ(FolderFiles(out), std::vector<std::string>{temp}) << log << ", " << what;
            EXPECT_TRUE(OfKind(RunRecord(scratch / "record"), "call").empty()) << log << ", " << what;
        }
    }
}

// An exception from ClearData in the check pass is the plug-in's fault, not
// the station file's: exit code 3 with its message, and nothing is run.
TEST(RunnerEndToEnd, AClearDataExceptionInTheCheckPassIsAPluginFault) {
    // The outcome has to be the same with --check and without it, because the exception comes in
    // the pass that both have in common.
    for (const bool checkOnly : {false, true}) {
        Scratch scratch;
        scratch.Write("st.xml", StationXml(scratch, {Handset("|throw=ClearData@START"), Tester()},
                                           TestXml("t", {}, kPlainSteps)));
        const Result result = RunKora(
            RunArgs(scratch, checkOnly ? std::vector<std::string>{"--check"} : std::vector<std::string>{}));
        EXPECT_EQ(result.exitCode, 3) << result.out << result.err;
        EXPECT_EQ(result.err,
                  (scratch / "st.xml").string() + ":14: test 1 \"t\", step 2 " + kPrefix +
                      "START: device handset: ClearData threw KORA_Exception: injected failure in "
                      "ClearData (code 7)\n");
        EXPECT_FALSE(fs::exists(scratch / "out"));
        EXPECT_TRUE(RunRecord(scratch / "record").empty());
    }
}

// The console line of a step that returned false carries the first Error line
// its object logged in the test: one line, control characters escaped, cut
// to 200 bytes. Another object's line is not taken for it.
TEST(RunnerEndToEnd, AFailedStepSaysWhyInThePluginsWords) {
    // The doubled backslash makes this the four visible characters \x1B and not an escape byte.
    const std::string said =
        "cannot reach TCPIP0::192.0.2.7::5025::SOCKET (timed out)\\x1B[7m";  // as the recorder logs it
    struct Case {
        const char* what;
        std::string handset;
        std::string tester;
        std::string line;  // the step's status on the console
    };
    // The second case logs in Configure and again in Execute, and the Configure line is expected
    // because it came first. In the third the handset logged the line but the tester failed, so no
    // reason is given. The long text is cut to 200 bytes in all: 9 for "Collect: ", 188 letters
    // and 3 dots. The last case expects the error in Initialize, so the check pass got through its
    // own ClearData.
    const Case cases[] = {
        {"logged in the failing call", "", "|logerror=Initialize@START|false=Initialize@START",
         "START on handset, tester: ERROR in Initialize: tester: returned false: Initialize: " + said},
        {"logged by the object earlier in the test",
         "|logerror=Configure@MEASURE,Execute@MEASURE|false=Execute@MEASURE", "",
         "MEASURE on handset, tester: ERROR in Execute: handset: returned false: Configure: " + said},
        {"logged by the other device only", "|logerror=Execute@MEASURE", "|false=Execute@MEASURE",
         "MEASURE on handset, tester: ERROR in Execute: tester: returned false"},
        {"a long line is cut",
         "|errortext=" + std::string(300, 'x') + "|logerror=Collect@STOP|false=Collect@STOP", "",
         "STOP on handset, tester: ERROR in Collect: handset: returned false: Collect: " +
             std::string(188, 'x') + "..."},
        {"a false ClearData", "|logerror=ClearData@STOP#1|false=ClearData@STOP#1", "",
         "STOP on handset, tester: ERROR in Initialize: handset: ClearData returned false: ClearData: " +
             said},
    };
    for (const Case& c : cases) {
        Scratch scratch;
        scratch.Write("st.xml", StationXml(scratch, {Handset(c.handset), Tester(c.tester)},
                                           TestXml("t", {}, kPlainSteps)));
        const Result result = RunKora(RunArgs(scratch));
        EXPECT_EQ(result.exitCode, 3) << c.what << "\n" << result.out << result.err;
        bool found = false;
        for (const std::string& line : Lines(result.out)) {
            if (line.find("ERROR in") != std::string::npos) {
                // Cuts off everything up to the end of the algorithm prefix, so the table can
                // begin its lines with the short step name and leave out the step number.
                EXPECT_EQ(line.substr(line.find(kPrefix) + kPrefix.size()), c.line) << c.what;
                found = true;
            }
        }
        EXPECT_TRUE(found) << c.what << "\n" << result.out;
    }
}

// Text from the station file, the command line or a plug-in goes to the
// terminal with its control characters written \xNN, so it can neither run
// an escape sequence nor break a message over lines.
TEST(RunnerEndToEnd, OutsideTextIsPrintedEscaped) {
    {
        Scratch scratch;
        scratch.Write("st.xml", StationXml(scratch, {Handset(), Tester()}, TestXml("t", {}, kPlainSteps)));
        // The id holds sequences that set a terminal's title and erase its screen. It is refused
        // as an id, and the refusal has to repeat it without sending those bytes.
        const Result result = RunKora({"--uut", "\x1b]0;owned\x07SN\x1b[2J", "-o", (scratch / "out").string(),
                                       (scratch / "st.xml").string()});
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, (scratch / "st.xml").string() +
                                  ": UUT id '\\x1B]0;owned\\x07SN\\x1B[2J' is not safe in file names (only "
                                  "A-Z a-z 0-9 . _ -, not beginning with a dot, at most 100 characters)\n");
    }
    {
        // A refused value with a line break and a tab: the plug-in's message repeats it.
        Scratch scratch;
        // "n78@x" is a placeholder. Escape would turn the & of a character reference into &amp;,
        // so the reference is put in after the XML has been built.
        std::string station = StationXml(scratch, {Handset("|refuse=NR_BAND"), Tester()},
                                         TestXml("t", {},
                                                 {{"COMMON_SEQUENCE_CONTROL", {}},
                                                  {"START", {{"NR_BAND", "n78@x"}}},
                                                  {"MEASURE", {}},
                                                  {"STOP", {}}}));
        // 5 is the length of the placeholder. The parser turns &#10; and &#9; into a real line
        // break and tab, which raw characters in an attribute would not survive; the message then
        // shows them as \x0A and \x09.
        station.replace(station.find("n78@x"), 5, "n78&#10;&#9;x");
        scratch.Write("st.xml", station);
        const Result result = RunKora(RunArgs(scratch));
        EXPECT_EQ(result.exitCode, 2);
        EXPECT_EQ(result.err, (scratch / "st.xml").string() + ":15: test 1 \"t\", step 2 " + kPrefix +
                                  "START: device handset refused NR_BAND=\"n78\\x0A\\x09x\": KORA_Exception: "
                                  "Invalid NR_BAND (n78\\x0A\\x09x) (code 0)\n");
    }
    {
        // A test name with a line break, and a plug-in's log line echoed by -v.
        Scratch scratch;
        // The test name needs no placeholder, because TestXml writes names without escaping and
        // the reference reaches the file as it is.
        scratch.Write("st.xml", StationXml(scratch, {Handset("|logerror=Execute@MEASURE"), Tester()},
                                           TestXml("a&#10;b", {}, kPlainSteps)));
        const Result result = RunKora(RunArgs(scratch, {"-v"}));
        // Exit code 0: logging an Error line does not make a step fail as long as its operations
        // return true.
        EXPECT_EQ(result.exitCode, 0) << result.out << result.err;
        EXPECT_EQ(Count(Lines(result.out), "test 1 \"a\\x0Ab\": PASS"), 1u) << result.out;
        EXPECT_NE(result.err.find("[host] ERROR 3 Execute: cannot reach TCPIP0::192.0.2.7::5025::SOCKET "
                                  "(timed out)\\x1B[7m\n"),
                  std::string::npos)
            << result.err;
        // Looks for the raw escape byte anywhere in the echoed log, not just in the one line
        // checked above.
        EXPECT_EQ(result.err.find('\x1b'), std::string::npos);
    }
}

namespace {

// Five tests leave room for a disk that fills in the middle, with tests finished before it and
// tests not begun after it.
std::string FiveTests() {
    std::string tests;
    for (const char* name : {"one", "two", "three", "four", "five"})
        tests += TestXml(name, {}, kPlainSteps);
    return tests;
}

}  // namespace

// A run whose result log cannot be written (the disk fills: a preloaded
// library fails the writes of its temporary file with ENOSPC once it has been
// flushed a given number of times) stops after the test under way and does
// not pass: the later tests are not run, Shutdown still runs, the summary
// says what the log on disk holds, the UUT is ERROR and the exit code 3.
TEST(RunnerEndToEnd, ARunThatCannotKeepItsResultLogStops) {
    struct Case {
        const char* what;
        std::string disk;                 // <flushes before the disk is full>[:<failures>]
        size_t ran;                       // tests run
        std::string state;                // the summary's words on the result log
        std::vector<std::string> errors;  // the beginnings of the lines on standard error
        std::string run;                  // of the result log on disk ("" for none)
        size_t held;                      // the tests it holds
    };
    const std::string update = "kora-run: cannot update the result log: ";
    const std::string write = "kora-run: cannot write the result log ";
    // The limits count flushes of the temporary result log: one for the initial log and one after
    // each test. With 4, the initial log and tests 1 to 3 get through and the update after test 4
    // fails, so 4 ran and 3 are held. With 6, all five updates succeed and the final write fails.
    // With 4:1, one update fails and the final write then succeeds, so the log holds test 4 as
    // well.
    const std::vector<Case> cases = {
        {"full after the third test",
         "4",
         4,
         "the result log could not be written; @ holds tests 1 to 3 of 5, "
         "marked incomplete",
         {update, write},
         "incomplete",
         3},
        {"full from the start",
         "0",
         0,
         "the result log could not be written; none was kept",
         {update, write},
         "",
         0},
        {"full at the end",
         "6",
         5,
         "the result log could not be written; @ holds all 5 tests, marked incomplete",
         {write},
         "incomplete",
         5},
        {"full for a moment",
         "4:1",
         4,
         "the result log could not be updated after test 4, so the run stopped there; @ holds tests 1 to 4 "
         "of 5",
         {update},
         "interrupted",
         4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Scratch scratch;
        scratch.Write("st.xml", StationXml(scratch, {Handset(), Tester()}, FiveTests()));
        // RunKora replaces an inherited variable of the same name, so the present options are
        // carried over by hand and the new one is added after a colon.
        const char* asan = std::getenv("ASAN_OPTIONS");
        const Result result =
            RunKora(RunArgs(scratch),
                    {std::string("LD_PRELOAD=") + FULL_DISK_PRELOAD,
                     "KORA_TEST_FULL_DISK=_KORA_Result.xml.tmp:" + c.disk,
                     // The preloaded library comes before the sanitizer's runtime.
                     std::string("ASAN_OPTIONS=") + (asan ? asan : "") + ":verify_asan_link_order=0"});
        EXPECT_EQ(result.exitCode, 3) << result.out << result.err;

        const fs::path log = scratch / "out" / kResultName;
        std::string state = c.state;
        // '@' stands for the path of the result log, which is not known until the scratch folder
        // of the case exists.
        if (const size_t at = state.find('@'); at != std::string::npos)
            state.replace(at, 1, log.string());
        // The summary leaves this part out when all five tests ran, as in the case that fails at
        // the end.
        const std::string notRun = c.ran < 5 ? ", " + std::to_string(5 - c.ran) + " not run" : "";
        const std::vector<std::string> out = Lines(result.out);
        EXPECT_EQ(Count(out, "summary: 5 tests, " + std::to_string(c.ran) + " PASS, 0 FAIL, 0 ERROR" +
                                 notRun + "; " + state + "; UUT SN1 ERROR"),
                  1u)
            << result.out;
        // The path is announced when the final write succeeded, which among these cases is true of
        // the momentary failure.
        EXPECT_EQ(Count(out, "result log: " + log.string()), c.run == "interrupted" ? 1u : 0u) << result.out;
        const std::vector<std::string> errors = Lines(result.err);
        // Two lines when the disk stays full during the run, one for the failed update and one for
        // the failed final write; otherwise one of the two. Asserted because the loop below
        // indexes both lists.
        ASSERT_EQ(errors.size(), c.errors.size()) << result.err;
        for (size_t i = 0; i < errors.size(); ++i) {
            EXPECT_EQ(errors[i].rfind(c.errors[i], 0), 0u) << errors[i];
            EXPECT_NE(errors[i].find("No space left on device"), std::string::npos) << errors[i];
        }
        // Concerns the cases in which an update failed and tests were left over. With 4 tests run
        // the message says "1 test", with none it says "5 tests".
        if (c.ran < 5 && !c.errors.empty() && c.errors[0] == update) {
            const std::string rest = std::to_string(5 - c.ran) + (c.ran == 4 ? " test" : " tests");
            EXPECT_NE(errors[0].find("; the run stops here (" + rest + " not run)"), std::string::npos)
                << errors[0];
        }

        // The tests after the failure were never begun; Shutdown ran on the
        // last test that ran.
        const auto record = RunRecord(scratch / "record");
        // 4 steps on 2 devices for each test that ran. With the disk full from the start this is
        // 0, so no object was created for the run at all.
        EXPECT_EQ(OfKind(record, "create").size(), 8 * c.ran);
        const auto transcript = Transcript(record);
        if (c.ran > 0) {
            // The object number of the last test's first step: test 4 gives 4 * 4 - 3 = 13, test 5
            // gives 17.
            const std::string control = std::to_string(4 * c.ran - 3);
            EXPECT_EQ(Count(transcript, "A" + control + " Shutdown 0"), 1u);
            EXPECT_EQ(Count(transcript, "B" + control + " Shutdown 0"), 1u);
        }
        // Holds for the case without any test too: the plug-ins have been loaded by then and must
        // still be unloaded.
        EXPECT_EQ(Count(transcript, "unload A"), 1u);

        // What is on disk is whole and is what the summary says.
        const ResultLogView view = ReadResultLog(log);
        // A first write that fails leaves no result log under the final name. In the other cases
        // the last version written successfully is still there and has to parse.
        if (c.run.empty()) {
            EXPECT_FALSE(fs::exists(log));
        } else {
            ASSERT_TRUE(view.wellFormed);
            EXPECT_EQ(view.run, c.run);
            EXPECT_EQ(view.tests.size(), c.held);
            EXPECT_NE(view.verdict, "PASS");
        }
        // The failed write must not leave its partly written file behind.
        EXPECT_FALSE(fs::exists(scratch / "out" / (kResultName + ".tmp")));
        const std::string host = ReadFileBytes(scratch / "out" / kHostName);
        EXPECT_NE(host.find("; UUT SN1 ERROR\n"), std::string::npos) << host;
    }
}
