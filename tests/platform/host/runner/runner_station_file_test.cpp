// Reading the station-and-sequence file: what a good file gives, and the
// one-line "file:line: ..." refusal of everything else.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "kora/runner/Station.h"

using namespace kora::runner;

namespace {

// A test body: the steps of one valid test (sequence control, Start, Measure, Stop).
const char* kMinimalSteps =
    "      <step algorithm=\"COMMON_SEQUENCE_CONTROL\"/>\n"
    "      <step algorithm=\"START\"/>\n"
    "      <step algorithm=\"MEASURE\"/>\n"
    "      <step algorithm=\"STOP\"/>\n";

std::string Wrap(const std::string& station, const std::string& tests) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
           "<kora-run version=\"1\">\n"
           "  <station name=\"S1\" uut=\"SN1\">\n" +
           station +
           "  </station>\n"
           "  <sequence>\n" +
           tests +
           "  </sequence>\n"
           "</kora-run>\n";
}

// Must stay a single line to keep that count. It has no name=, so the device goes by its type, T,
// and using kDevice twice gives a name clash.
const std::string kDevice = "    <device plugin=\"P\" type=\"T\"/>\n";

std::string OneTest(const std::string& body) {
    return "    <test name=\"t\">\n" + body + "    </test>\n";
}

// A fresh folder of this process (tests of several build trees may run at once).
std::filesystem::path TempFolder(const std::string& name) {
    // The process id separates concurrent runs, while the name separates the tests within one
    // process, so each caller needs a name of its own.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / (name + "." + std::to_string(::getpid()));
    // Process ids are reused, so a folder left by an earlier run may be in the way; its files must
    // not leak into this test.
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    return folder;
}

// Parses the text under the name st.xml, which opens the messages, with /stations as the folder
// for relative paths: none.csv is looked for as /stations/none.csv. Only InputError becomes text;
// another exception fails the calling test. Wrongly accepted input shows up as "(accepted)" in the
// comparison.
std::string ErrorOf(const std::string& text) {
    try {
        ParseStationText(text, "st.xml", "/stations");
    } catch (const InputError& e) {
        return e.what();
    }
    return "(accepted)";
}

}  // namespace

// Parses nearly the same long text twice: first with a misplaced last step, to check the refusal,
// then with that step replaced, to check the values that a good file gives.
TEST(RunnerStationFile, ReadsAFullFile) {
    const std::filesystem::path folder = TempFolder("runner_station_file_test");
    std::filesystem::create_directories(folder / "cal");
    // The calibration file has to exist before parsing, because a path to a missing one is
    // refused. The XML names it relative to the folder handed to ParseStationText.
    std::ofstream(folder / "cal" / "loss.csv") << "configuration,path,frequency_mhz,loss_db\n";
    const std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<kora-run>\n"
        "  <station name=\"Bench &amp; 3\" uut=\"SN-42.a_b\">\n"
        "    <repository>\n"
        "      <item key=\"VANT_MOBILE_COM_OVERRIDE\" value=\"COM7\"/>\n"
        "      <item key=\"MCI_TX_CAL_PATH_NUMBERS\" value=\"\" index=\"0\"/>\n"
        "    </repository>\n"
        "    <!-- a comment is fine -->\n"
        "    <pathloss calibration-file=\"cal/loss.csv\"/>\n"
        "    <device name=\"handset\" plugin=\"KORA_Device_Vantor_Mobile_RFDAX_SUB6\"\n"
        "            type=\"KORA_DEVICE_VANTOR_MOBILE\" config=\"CONNECTION=SERLINK:COM3|TIMEOUT_SEC=5\"/>\n"
        "    <device plugin=\"plugins\\X.dll\" type=\"KORA_DEVICE_X\" payload-pack=\"0\" "
        "payload-transfer=\"0\"/>\n"
        "  </station>\n"
        "  <sequence>\n"
        "    <test name=\"Tx power\">\n"
        "      <base>\n"
        "        <attribute name=\"BASE_COMMON_TRIGGER_TYPE\" value=\"Tx\"/>\n"
        "      </base>\n"
        "      <step algorithm=\"KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL\">\n"
        "        <attribute name=\"ACTIVATE_SEQUENCE_MODE\" value=\"TRUE\"/>\n"
        "      </step>\n"
        "      <step algorithm=\"INIT\"/>\n"
        "      <step algorithm=\"START\"/>\n"
        "      <step algorithm=\"MEASURE\">\n"
        "        <attribute name=\"NR_CARRIER\" value=\"PCC\"/>\n"
        "        <attribute name=\"NR_UL_POWER\" value=\"20\"/>\n"
        "        <attribute name=\"NR_CARRIER\" value=\"SCC1\"/>\n"
        "      </step>\n"
        "      <step algorithm=\"SEQUENCE_CONTROL\"/>\n"
        "    </test>\n"
        "  </sequence>\n"
        "</kora-run>\n";
    // The last step is a second sequence control: refused, with its line.
    std::string error;
    // If the text were accepted, error would stay empty and the comparison after the block would
    // fail.
    try {
        ParseStationText(text, "st.xml", folder.string());
    } catch (const InputError& e) {
        error = e.what();
    }
    // Messages count steps from 1, so step 5 is steps[4]. The file says SEQUENCE_CONTROL, but the
    // message uses the full step name, COMMON_SEQUENCE_CONTROL.
    EXPECT_EQ(error,
              "st.xml:29: test \"Tx power\": step 5 (COMMON_SEQUENCE_CONTROL): a test has one "
              "sequence control, as its first step");

    std::string good = text;
    // The swap adds and removes no newline, so the line numbers checked below still hold. The
    // searched text must match the literal above exactly: otherwise find returns npos and replace
    // throws std::out_of_range.
    good.replace(good.find("<step algorithm=\"SEQUENCE_CONTROL\"/>"),
                 std::string("<step algorithm=\"SEQUENCE_CONTROL\"/>").size(), "<step algorithm=\"STOP\"/>");
    const Station station = ParseStationText(good, "st.xml", folder.string());
    // The entity &amp; arrives decoded.
    EXPECT_EQ(station.name, "Bench & 3");
    EXPECT_EQ(station.uut, "SN-42.a_b");
    EXPECT_EQ(station.uutLine, 3);
    // The size checks before indexing are ASSERTs, which leave the test at once; with EXPECT a
    // short vector would be read past its end.
    ASSERT_EQ(station.repository.size(), 2u);
    EXPECT_EQ(station.repository[0].key, "VANT_MOBILE_COM_OVERRIDE");
    EXPECT_EQ(station.repository[0].value, "COM7");
    // An item without index= gets -1, while the next item keeps its explicit 0. That item also
    // shows that an empty value is accepted and kept, unlike an empty test name.
    EXPECT_EQ(station.repository[0].index, -1);
    EXPECT_EQ(station.repository[1].value, "");
    EXPECT_EQ(station.repository[1].index, 0);
    // The stored path is already joined to the station folder, not the relative text from the
    // file.
    EXPECT_EQ(station.calibrationFile, (folder / "cal" / "loss.csv").string());
    ASSERT_EQ(station.devices.size(), 2u);
    EXPECT_EQ(station.devices[0].name, "handset");
    EXPECT_EQ(station.devices[0].config, "CONNECTION=SERLINK:COM3|TIMEOUT_SEC=5");
    // Both payload flags are 1 when the attributes are absent; the second device shows that an
    // explicit 0 is kept.
    EXPECT_EQ(station.devices[0].payloadPack, 1);
    EXPECT_EQ(station.devices[0].payloadTransfer, 1);
    EXPECT_EQ(station.devices[0].line, 11);               // where the start tag ends
    EXPECT_EQ(station.devices[1].name, "KORA_DEVICE_X");  // defaults to the type
    EXPECT_EQ(station.devices[1].plugin, "plugins\\X.dll");
    EXPECT_EQ(station.devices[1].payloadPack, 0);
    EXPECT_EQ(station.devices[1].payloadTransfer, 0);
    ASSERT_EQ(station.tests.size(), 1u);
    const TestSpec& test = station.tests[0];
    EXPECT_EQ(test.name, "Tx power");
    ASSERT_EQ(test.base.size(), 1u);
    EXPECT_EQ(test.base[0].line, 17);
    ASSERT_EQ(test.steps.size(), 5u);
    EXPECT_EQ(test.steps[0].algorithm, "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL");
    // A short form is stored expanded to the full algorithm name, while the full name of step 1 is
    // stored as written.
    EXPECT_EQ(test.steps[1].algorithm, "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT");
    EXPECT_EQ(test.steps[3].kind, StepKind::Measure);
    ASSERT_EQ(test.steps[3].attributes.size(), 3u);  // a name may repeat (carrier blocks)
    // Attributes keep file order, so the second NR_CARRIER is still the third entry, after
    // NR_UL_POWER, and does not replace the first.
    EXPECT_EQ(test.steps[3].attributes[2].value, "SCC1");
    EXPECT_EQ(test.steps[3].attributes[2].line, 27);
    EXPECT_EQ(test.steps[4].kind, StepKind::Stop);
    std::filesystem::remove_all(folder);
}

TEST(RunnerStationFile, RefusesWithFileAndLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // A std::string is needed because + cannot join two character pointers, as in the CDATA case,
    // where a literal stands in front of the steps.
    const std::string steps = kMinimalSteps;
    const Case cases[] = {
        {"unclosed element", "<kora-run>\n  <station name=\"a\">\n</kora-run>\n",
         "st.xml:3: malformed XML: Opening and ending tag mismatch: station line 2 and kora-run"},
        {"not XML at all", "hello\n", "st.xml:1: malformed XML: Start tag expected, '<' not found"},
        {"empty file", "", "st.xml: the file is empty"},
        {"DOCTYPE with an entity",
         "<?xml version=\"1.0\"?>\n<!DOCTYPE kora-run [<!ENTITY a \"b\">]>\n<kora-run/>\n",
         "st.xml:2: a DOCTYPE is not accepted in a station file"},
        {"external DOCTYPE", "<!DOCTYPE kora-run SYSTEM \"http://example.invalid/x.dtd\">\n<kora-run/>\n",
         "st.xml:1: a DOCTYPE is not accepted in a station file"},
        {"undefined entity", Wrap(kDevice, OneTest("<!-- -->&foo;" + steps)),
         "st.xml:8: malformed XML: Entity 'foo' not defined"},
        {"wrong root", "<station/>\n", "st.xml:1: the root element must be <kora-run>, not <station>"},
        {"version 2", "<kora-run version=\"2\"/>",
         "st.xml:1: unsupported file version '2' (this runner reads version 1)"},
        {"no station", "<kora-run>\n<sequence/>\n</kora-run>", "st.xml:1: <kora-run> needs a <station>"},
        {"unknown element in station", Wrap(kDevice + "    <devices/>\n", OneTest(steps)),
         "st.xml:5: unknown element <devices> in <station>"},
        {"unknown element in a step",
         Wrap(kDevice, OneTest("      <step algorithm=\"COMMON_SEQUENCE_CONTROL\">\n        <attr name=\"a\" "
                               "value=\"b\"/>\n      </step>\n")),
         "st.xml:9: unknown element <attr> in <step>"},
        {"unknown attribute", Wrap("    <device plugin=\"P\" type=\"T\" colour=\"red\"/>\n", OneTest(steps)),
         "st.xml:4: unknown attribute 'colour' on <device>"},
        {"namespaced element", Wrap(kDevice + "    <x:device xmlns:x=\"urn:x\"/>\n", OneTest(steps)),
         "st.xml:5: unknown element <x:device> in <station>"},
        {"device without plugin", Wrap("    <device type=\"T\"/>\n", OneTest(steps)),
         "st.xml:4: <device> needs the attribute 'plugin'"},
        {"device without type", Wrap("    <device plugin=\"P\"/>\n", OneTest(steps)),
         "st.xml:4: <device> needs the attribute 'type'"},
        {"empty test name", Wrap(kDevice, "    <test name=\"\">\n" + steps + "    </test>\n"),
         "st.xml:7: the attribute 'name' of <test> is empty"},
        {"no device", Wrap("", OneTest(steps)), "st.xml:3: <station> needs at least one <device>"},
        {"two devices of one name", Wrap(kDevice + kDevice, OneTest(steps)),
         "st.xml:5: a second device named 'T' (give each device its own name=)"},
        {"no test", Wrap(kDevice, ""), "st.xml:6: <sequence> needs at least one <test>"},
        {"text in a test", Wrap(kDevice, OneTest("      hello\n" + steps)),
         "st.xml:8: text is not allowed in <test>"},
        {"CDATA in a test", Wrap(kDevice, OneTest("<![CDATA[x]]>" + steps)),
         "st.xml:8: unexpected content in <test>"},
        {"payload flag", Wrap("    <device plugin=\"P\" type=\"T\" payload-pack=\"2\"/>\n", OneTest(steps)),
         "st.xml:4: payload-pack must be 0 or 1, not '2'"},
        {"repository index",
         Wrap("    <repository><item key=\"K\" value=\"v\" index=\"x\"/></repository>\n" + kDevice,
              OneTest(steps)),
         "st.xml:4: index 'x' is not -1 or a DUT number"},
        {"UUT id as a repository item",
         Wrap("    <repository><item key=\"UUT_ID\" value=\"v\"/></repository>\n" + kDevice, OneTest(steps)),
         "st.xml:4: the UUT id comes from uut= on <station> or --uut, not from a repository item"},
        {"missing calibration file",
         Wrap("    <pathloss calibration-file=\"none.csv\"/>\n" + kDevice, OneTest(steps)),
         "st.xml:4: calibration file 'none.csv' not found (/stations/none.csv)"},
        {"NR_CARRIER in base",
         Wrap(kDevice,
              OneTest("      <base><attribute name=\"NR_CARRIER\" value=\"SCC1\"/></base>\n" + steps)),
         "st.xml:8: NR_CARRIER selects a carrier per step; set it in <step>, not in <base>"},
        {"base after a step",
         Wrap(kDevice, OneTest("      <step algorithm=\"COMMON_SEQUENCE_CONTROL\"/>\n      <base/>\n")),
         "st.xml:9: <base> must come before the steps"},
        {"attribute without value",
         Wrap(kDevice, OneTest("      <step algorithm=\"STOP\"><attribute name=\"A\"/></step>\n")),
         "st.xml:8: <attribute> needs the attribute 'value'"},
        {"unknown algorithm", Wrap(kDevice, OneTest("      <step algorithm=\"KORA_ALGORITHM_FOO\"/>\n")),
         "st.xml:8: unknown algorithm 'KORA_ALGORITHM_FOO' (use "
         "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_<COMMON_SEQUENCE_CONTROL|INIT|START|MEASURE|STOP> or the short "
         "form)"},
        {"lower-case short form", Wrap(kDevice, OneTest("      <step algorithm=\"start\"/>\n")),
         "st.xml:8: unknown algorithm 'start' (use "
         "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_<COMMON_SEQUENCE_CONTROL|INIT|START|MEASURE|STOP> or the short "
         "form)"},
    };
    // EXPECT_EQ lets the remaining cases run after a mismatch, and c.what tells which one failed.
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.text), c.expected) << c.what;
}

// A file the declared (or default) encoding cannot decode is refused at the
// line of the first such byte, and libxml2 prints nothing of its own.
TEST(RunnerStationFile, UndecodableBytesAreNamedWithTheirLine) {
    struct Case {
        const char* what;
        std::string text;
        std::string expected;
    };
    // Wrap's file with another declaration.
    auto declared = [](const std::string& declaration, const std::string& text) {
        // Cuts the text after its first newline and puts the new declaration in front. The
        // declaration must be one line ending in a newline, or the expected line numbers shift.
        return declaration + text.substr(text.find('\n') + 1);
    };
    // The device's type holds the bytes under test (line 4).
    auto withType = [&](const std::string& declaration, const std::string& type) {
        return declared(declaration,
                        Wrap("    <device plugin=\"P\" type=\"" + type + "\"/>\n", OneTest(kMinimalSteps)));
    };
    // Names no encoding, so the XML default, UTF-8, applies.
    const std::string utf8 = "<?xml version=\"1.0\"?>\n";
    // The bytes FF FE are the little-endian byte order mark, which is why the message says
    // UTF-16LE although the text has no declaration. The loop then writes each ASCII character as
    // its byte followed by a zero byte.
    std::string utf16 = "\xFF\xFE";
    for (char c : std::string("<kora-run>\n<x a=\"")) {
        utf16.push_back(c);
        utf16.push_back('\0');
    }
    utf16 += std::string("\x00\xD8\x41\x00\x22\x00/\x00>\x00", 10);  // a high surrogate alone
    const Case cases[] = {
        {"UTF-8", withType(utf8, "T\xFF"), "st.xml:4: malformed XML: byte 0xFF cannot be decoded as UTF-8"},
        {"UTF-8 cut in a character", withType(utf8, "T\xC3"),
         "st.xml:4: malformed XML: byte 0xC3 cannot be decoded as UTF-8"},
        {"Shift_JIS", withType("<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n", "T\x81\xFF"),
         "st.xml:4: malformed XML: byte 0x81 cannot be decoded as Shift_JIS"},
        {"Windows-1252 lacks 0x81", withType("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n", "T\x81"),
         "st.xml:4: malformed XML: byte 0x81 cannot be decoded as windows-1252"},
        // The decoder stops silently here; the text up to the byte is a whole
        // document, which libxml2 accepts.
        {"after the root element",
         declared("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n",
                  Wrap(kDevice, OneTest(kMinimalSteps)) + "\xE9\n"),
         "st.xml:15: malformed XML: byte 0xE9 cannot be decoded as US-ASCII"},
        {"in a comment after the root element",
         declared("<?xml version=\"1.0\" encoding=\"US-ASCII\"?>\n",
                  Wrap(kDevice, OneTest(kMinimalSteps)) + "<!--\n\xE9 -->\n"),
         "st.xml:16: malformed XML: byte 0xE9 cannot be decoded as US-ASCII"},
        {"UTF-16", utf16, "st.xml:2: malformed XML: bytes 0x00 0xD8 cannot be decoded as UTF-16LE"},
        // A fault earlier in the file is named first.
        {"earlier malformed XML", withType(utf8, "T\xFF").replace(utf8.size(), 0, "<a b>\n"),
         "st.xml:2: malformed XML: Specification mandates value for attribute b"},
    };
    // By default libxml2 writes its errors to stderr, so capturing has to start before the first
    // parse and cover all the cases.
    testing::internal::CaptureStderr();
    for (const Case& c : cases)
        EXPECT_EQ(ErrorOf(c.text), c.expected) << c.what;
    // Reading the captured text also ends the capture, so the parse below runs with the normal
    // stderr.
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");

    // Text in a declared 8-bit encoding is read as such.
    const Station station = ParseStationText(
        withType("<?xml version=\"1.0\" encoding=\"windows-1252\"?>\n", "T\xE9\x80"), "st.xml", "/stations");
    // Strings are kept as UTF-8 whatever the file's encoding. In windows-1252 0xE9 is U+00E9,
    // stored as C3 A9, and 0x80 is the euro sign, U+20AC, stored as E2 82 AC.
    EXPECT_EQ(station.devices.at(0).type, "T\xC3\xA9\xE2\x82\xAC");
}

// The one accepted order is: sequence control, Init*, Start, Measure+, Stop.
TEST(RunnerStationFile, StepOrder) {
    struct Case {
        std::vector<const char*> steps;
        std::string expected;  // the error after "st.xml:<line>: test \"t\": ", or "(accepted)"
    };
    const Case cases[] = {
        {{"COMMON_SEQUENCE_CONTROL", "START", "MEASURE", "STOP"}, "(accepted)"},
        {{"COMMON_SEQUENCE_CONTROL", "INIT", "INIT", "INIT", "START", "MEASURE", "MEASURE", "STOP"},
         "(accepted)"},
        {{}, "7: test \"t\": no steps"},
        {{"START", "MEASURE", "STOP"},
         "8: test \"t\": step 1 (START): the first step must be the sequence control"},
        {{"COMMON_SEQUENCE_CONTROL", "COMMON_SEQUENCE_CONTROL"},
         "9: test \"t\": step 2 (COMMON_SEQUENCE_CONTROL): a test has one sequence control, as its first "
         "step"},
        {{"COMMON_SEQUENCE_CONTROL", "START", "INIT"},
         "10: test \"t\": step 3 (INIT): INIT steps come before START"},
        {{"COMMON_SEQUENCE_CONTROL", "START", "START"},
         "10: test \"t\": step 3 (START): a test has one START, before its MEASURE steps"},
        {{"COMMON_SEQUENCE_CONTROL", "MEASURE"},
         "9: test \"t\": step 2 (MEASURE): MEASURE steps follow START"},
        {{"COMMON_SEQUENCE_CONTROL", "START", "STOP"},
         "10: test \"t\": step 3 (STOP): STOP follows at least one MEASURE"},
        {{"COMMON_SEQUENCE_CONTROL", "START", "MEASURE", "STOP", "MEASURE"},
         "12: test \"t\": step 5 (MEASURE): STOP must be the last step"},
        {{"COMMON_SEQUENCE_CONTROL", "START", "MEASURE", "STOP", "STOP"},
         "12: test \"t\": step 5 (STOP): a test has one STOP"},
        {{"COMMON_SEQUENCE_CONTROL", "START", "MEASURE", "STOP", "START"},
         "12: test \"t\": step 5 (START): a test has one START, before its MEASURE steps"},
        {{"COMMON_SEQUENCE_CONTROL"}, "7: test \"t\": no START step"},
        {{"COMMON_SEQUENCE_CONTROL", "START"}, "7: test \"t\": no MEASURE step"},
        {{"COMMON_SEQUENCE_CONTROL", "START", "MEASURE", "MEASURE"}, "7: test \"t\": no STOP step"},
    };
    for (const Case& c : cases) {
        std::string body;
        // An empty list leaves the body empty, which is how the "no steps" case is made.
        for (const char* step : c.steps)
            body += std::string("      <step algorithm=\"") + step + "\"/>\n";
        const std::string error = ErrorOf(Wrap(kDevice, OneTest(body)));
        // Only refusals carry the file prefix; "(accepted)" must be compared unchanged.
        const std::string expected = c.expected == "(accepted)" ? c.expected : "st.xml:" + c.expected;
        EXPECT_EQ(error, expected) << body;
    }
}

TEST(RunnerStationFile, ReadsFromDiskAndNamesTheFile) {
    const std::filesystem::path folder = TempFolder("runner_station_disk_test");
    const std::string path = (folder / "s.xml").string();
    // The unnamed stream is destroyed at the end of the statement, which flushes and closes the
    // file before ParseStationFile opens it. A named stream still in scope could leave the text
    // unwritten.
    std::ofstream(path) << Wrap(kDevice, OneTest(kMinimalSteps));
    const Station station = ParseStationFile(path);
    // The path is kept as given and the folder is taken from it, whereas ParseStationText is
    // handed both.
    EXPECT_EQ(station.file, path);
    EXPECT_EQ(station.folder, folder.string());

    // Opening for output truncates, so this short text fully replaces the valid file and the same
    // path is parsed again.
    std::ofstream(path) << "<kora-run>\n<bogus/>\n</kora-run>\n";
    try {
        ParseStationFile(path);
        // Reached only if nothing was thrown. It records a failure without leaving the test, so
        // the folder is still removed at the end.
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        EXPECT_EQ(std::string(e.what()), path + ":2: unknown element <bogus> in <kora-run>");
    }
    try {
        ParseStationFile((folder / "missing.xml").string());
        ADD_FAILURE() << "accepted";
    } catch (const InputError& e) {
        // A file that cannot be opened has no line to name, so the system's error text follows the
        // path directly.
        EXPECT_EQ(std::string(e.what()),
                  (folder / "missing.xml").string() + ": cannot open: No such file or directory");
    }
    std::filesystem::remove_all(folder);
}

TEST(RunnerStationFile, NamesAndTexts) {
    EXPECT_EQ(AlgorithmKind("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE"), StepKind::Measure);
    EXPECT_EQ(AlgorithmKind("MEASURE"), StepKind::Measure);
    EXPECT_EQ(AlgorithmKind("SEQUENCE_CONTROL"), StepKind::SequenceControl);
    EXPECT_EQ(AlgorithmKind("COMMON_SEQUENCE_CONTROL"), StepKind::SequenceControl);
    // The SEQUENCE_CONTROL shorthand is valid only on its own: after the full prefix the name must
    // be COMMON_SEQUENCE_CONTROL. The prefix alone and other letter case give no kind either.
    EXPECT_FALSE(AlgorithmKind("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_SEQUENCE_CONTROL"));
    EXPECT_FALSE(AlgorithmKind("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_"));
    EXPECT_FALSE(AlgorithmKind("Measure"));

    // A dot is fine inside an id, and 100 characters is the longest accepted length.
    const std::vector<std::string> goodIds = {"SN1", "a.b_c-D", "0", std::string(100, 'x')};
    for (const std::string& id : goodIds)
        EXPECT_TRUE(IsSafeUutId(id)) << id;
    // Refused are the empty id, spaces, both slashes, a semicolon, non-ASCII bytes, a dot in front
    // and 101 characters, one past the limit.
    const std::vector<std::string> badIds = {
        "", "a b", "../x", "a/b", "a\\b", "x;rm", "\xc3\xa9", ".", "..", ".SN1", std::string(101, 'x')};
    for (const std::string& id : badIds)
        EXPECT_FALSE(IsSafeUutId(id)) << id;
    // 2024 is a leap year, so February 29 must pass.
    for (const char* good : {"20261226_071500", "19991231_235959", "20240229_000000"}) {
        EXPECT_TRUE(IsStartTimeText(good)) << good;
    }
    // The form is eight digits, an underscore and six digits, with ranges checked too: month 13,
    // day 00, hour 24 and minute 60 fail. "2026122_0715000" has the right length of 15 but its
    // underscore is one place early, so a length check alone would not catch it.
    for (const char* bad : {"", "20261226-071500", "2026122_0715000", "20261326_071500", "20261200_071500",
                            "20261226_241500", "20261226_076000", "2026122a_071500", "20261226_0715000"}) {
        EXPECT_FALSE(IsStartTimeText(bad)) << bad;
    }
}
