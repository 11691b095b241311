// The simulated tester on its own: which commands get replies, the error
// queue, identity, tester-wide objects, a sequence from its definition to
// its results, and the transcript.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "falvo_client.h"
#include "kora_test/test_files.h"

namespace {

using namespace kora::sim::falvo;
using falvo_test::Client;
using falvo_test::Values;
using namespace std::chrono_literals;

// Drives the simulated tester through client connections, comparing the replies and then the state
// its accessors report: settings, tables, routes, captures and the transcript. Each test starts
// its own simulator, so nothing carries over between tests. Send does not wait for the line to be
// handled, so a Query on the same connection or a polled log entry comes before such state is
// read. Segment and Define build the text of a sequence, and where a test passes a ManualSimClock,
// simulated time moves only when the test advances it.
constexpr const char* kNoError = "0,\"No error\"";

struct Tester {
    // A failed start is reported with its error text but does not end the test, since the ASSERT
    // macros cannot be used in a constructor. The tests declare their clients after the Tester, so
    // the clients are destroyed first, while the simulator still exists.
    explicit Tester(Options options = {}) : simulator(std::move(options)) {
        std::string error;
        started = simulator.Start(&error);
        EXPECT_TRUE(started) << error;
    }
    FalvoSimulator simulator;
    bool started = false;
};

double Number(const std::string& text) {
    // Text that is no number becomes NAN, and every ordered comparison with NAN is false. The
    // EXPECT_LT, EXPECT_GT and EXPECT_NEAR checks therefore fail on it, where a fallback of 0
    // could pass some of them.
    return ParseNumber(text).value_or(NAN);
}

// A segment as the station writes it: an analyzer part that captures (or
// only arms), a generator part that arms the step, and an NR part that
// computes the results asked for.
std::string Segment(bool capture, double seconds, const std::string& calculations,
                    const std::string& afterCapture = "", const std::string& nrExtra = "") {
    // The analyzer and generator parts get the same step time, written with three decimals: 0.010
    // s becomes "TIM1:TIME 0.010".
    std::string text = "VSA;TIM1:TIME " + FormatFixed(seconds, 3) + ";";
    // afterCapture is used only when the segment captures; a segment that only arms drops it.
    text += capture ? "CAPT:TIME 0.0035;INIT;" + afterCapture : "QWA:ARM;";
    text += "VSG;TIM1:TIME " + FormatFixed(seconds, 3) + ";QWA:ARM;";
    // nrExtra goes before the calculations so that its settings are in force when they run. With
    // both empty there is no 5G part at all.
    if (!calculations.empty() || !nrExtra.empty())
        text += "5G;" + nrExtra + calculations;
    return text;
}

// The long run test puts this in segment 1 alone. Its later steps still use the 100 MHz carrier,
// because these settings stay until something changes them.
const std::string kNrSetup =
    "MRST;CONF:STAN NR;CONF:NR:FTYP 0;CONF:NR:DMRS:user:TFPC:cc1 OFF;CONF:CFR:cc1 3500000000;"
    "CONF:NR:CBW:CC1 100000000;CONF:NR:RBC:RBD:CC1 273;CONF:NR:RBC:RBOF:CC1 0;CONF:NR:PUSC:MOD:cc1 QPSK;";

// Steps the analyzer around the carrier and captures twice more: down 200 MHz, then up 400 MHz to
// 200 MHz above, then down 200 MHz again. The last move returns it to the carrier, which the run
// test checks through the VSA FREQ setting.
const std::string kWideBand =
    "TRIG:SOUR TIM4;FREQ:STEP 200MHZ;FREQ DOWN;INIT:AINS;FREQ:STEP 400MHZ;FREQ UP;INIT:AINS;"
    "FREQ:STEP 200MHZ;FREQ DOWN;FREQ:STEP DEF;";

std::string Define(const std::string& segments) {
    // WrapBlock puts the length in front, so the content is taken by count and not by its
    // punctuation. The closing VSG;QWA:ARM adds no step: three segments are logged as 3 steps.
    return "SYS; SEQ1:DEF:INP " + WrapBlock(segments + ";VSG;QWA:ARM;");
}

TEST(FalvoTester, OnlyCommandsHoldingAQuestionMarkGetOneReplyLine) {
    Tester t;
    Client c(t.simulator.Port());
    ASSERT_TRUE(c.connected());
    // This line has no '?', so it must not be answered. A stray reply would be read by the next
    // Query in place of the identity.
    EXPECT_TRUE(c.Send("VSG;POW -10;VSG;FREQ 3500000000"));
    EXPECT_EQ(c.Query("*IDN?;OPT?"), IdentityOf(Model::Falvo5G) + ";0417-TROSK,0310-NR5G,0200-SEQ");
    // A '?' inside a quoted name makes a query too; it has no answer, so the line is empty.
    EXPECT_EQ(c.Query("TABL \"what?\""), "");
    EXPECT_EQ(c.Query("VSG; HELP:SYNT? \"FREQ:LOSC:SOUR\";ERR:ALL?;"), "\"FREQ:LOSC:SOUR LO1|LO2\";" +
                                                                           std::string(kNoError));
    EXPECT_TRUE(c.NothingWithin(50ms));
    EXPECT_EQ(t.simulator.Setting("VSG", "POW"), "-10");
    // Module and command names are looked up without regard to case.
    EXPECT_EQ(t.simulator.Setting("vsg", "freq"), "3500000000");
}

TEST(FalvoTester, EveryModelAnswersItsIdentity) {
    for (const auto& [name, model] : std::vector<std::pair<std::string, Model>>{
             {"falvo-5g", Model::Falvo5G},
             {"vornel-5g", Model::Vornel5G},
             {"vornel-m8w", Model::VornelM8W},
             {"unsupported", Model::Unsupported}}) {
        Model parsed{};
        ASSERT_TRUE(ParseModel(name, parsed));
        Options options;
        // The model from ParseModel is the one started, so a name mapped to the wrong model shows
        // up in the identity reply.
        options.model = parsed;
        Tester t(options);
        Client c(t.simulator.Port());
        // The commands before *IDN? have no answer and must add nothing to the line, which leaves
        // exactly the four identity fields.
        const auto fields = Values(c.Query("SOCK:KAL:ENAB 1;SOCK:KAL:TIME 10;SOCK:KAL:INT 2;*IDN?"));
        ASSERT_EQ(fields.size(), 4u);
        EXPECT_EQ(fields[0], "Brenwick");
        const bool supported =
            fields[1].find("Falvo-5G") != std::string::npos || fields[1] == "VORNEL-M8W" || fields[1] == "VORNEL-5G";
        EXPECT_EQ(supported, model != Model::Unsupported) << name;
    }
    Model ignored{};
    // Names are matched in lower case only.
    EXPECT_FALSE(ParseModel("VORNEL-5G", ignored));
}

TEST(FalvoTester, BadCommandsGoToTheConnectionsErrorQueue) {
    Tester t;
    Client c(t.simulator.Port());
    Client other(t.simulator.Port());
    // CONF:STAN is a valid command but belongs to the 5G module. With VSA selected it is a
    // settings conflict, not an undefined header.
    c.Send("FOO:BAR 1;VSA;CONF:STAN NR");
    const auto errors = c.Query("5G;FETC:SEGM1::POW?;*WAI;ERR:ALL?");
    // Errors from both lines gather in the order they arose. The bad query adds no field of its
    // own, so the reply holds the error list alone.
    EXPECT_EQ(errors, "-113,\"Undefined header;FOO:BAR\",-221,\"Settings conflict;CONF:STAN (outside 5G)\","
                      "-102,\"Syntax error;FETC:SEGM1::POW?\"");
    // Reading the list empties it.
    EXPECT_EQ(c.Query("ERR:ALL?"), kNoError);
    EXPECT_EQ(other.Query("ERR:ALL?"), kNoError);  // one queue per connection
    c.Send("NOPE");
    c.Send("*CLS");
    EXPECT_EQ(c.Query("ERR:ALL?"), kNoError);
    EXPECT_TRUE(falvo_test::Logged(t.simulator, EntryKind::Error, "FOO:BAR", 1));
}

TEST(FalvoTester, StoredStringsListQuotedAndAreDeletedByName) {
    Options options;
    options.storedStrings = {"cal_24000", "cal_2400", "other"};
    Tester t(options);
    Client c(t.simulator.Port());
    EXPECT_EQ(c.Query("MEM:STR:LIST?;"), "\"cal_2400\",\"cal_24000\",\"other\"");
    // Names are accepted with or without quotes and compared whole: deleting "cal_24000" leaves
    // "cal_2400" in place.
    c.Send("MEM:STR:DEL \"cal_24000\";MEM:STR:DEL other;MEM:STR:DEL missing;");
    EXPECT_EQ(c.Query("ERR:ALL?"), "-256,\"File name not found;missing\"");
    EXPECT_EQ(t.simulator.StoredStrings(), std::vector<std::string>{"cal_2400"});
    c.Send("MEM:STR:DEL cal_2400");
    EXPECT_EQ(c.Query("MEM:STR:LIST?;"), "\"\"");
}

TEST(FalvoTester, LossTablesAreReplacedWholeAndBoundToAModulePort) {
    Tester t;
    Client c(t.simulator.Port());
    const std::string name = "kora_ul_Sub6_RF1A_24000";
    // The table is emptied, selected again and refilled in one line. Without the delete, the
    // second load below could leave four points instead of the two expected.
    const std::string load = "TABL \"" + name + "\";MEM:DEL;TABL \"" + name +
                             "\";TABL:DEF \"FREQ, LOSS\";TABL:INS:POIN 3500000000, 1.2500, 3600000000, 1.5000;"
                             "VSA1;;RFC:USE \"" + name + "\", RF1A;*OPC?\n";
    EXPECT_EQ(c.Query(load), "1");
    EXPECT_EQ(c.Query(load), "1");  // loaded again: MEM:DEL empties it first
    const auto tables = t.simulator.LossTables();
    ASSERT_EQ(tables.count(name), 1u);
    EXPECT_EQ(tables.at(name).columns, "FREQ, LOSS");
    const std::vector<std::pair<double, double>> points{{3.5e9, 1.25}, {3.6e9, 1.5}};
    EXPECT_EQ(tables.at(name).points, points);
    EXPECT_EQ(t.simulator.TableBindings().at({"VSA1", "RF1A"}), name);
    // Points come in pairs of frequency and loss. Three values cannot be paired, so the whole
    // command is refused and the table keeps no points, not even the pair 1, 2.
    c.Send("TABL \"t2\";TABL:INS:POIN 1, 2, 3;RFC:USE \"absent\", RF2A");
    EXPECT_EQ(c.Query("ERR:ALL?"), "-224,\"Illegal parameter value;TABL:INS:POIN\","
                                   "-224,\"Illegal parameter value;RFC:USE\"");
    EXPECT_TRUE(t.simulator.LossTables().at("t2").points.empty());
}

TEST(FalvoTester, RoutesWaveformsAndOptionsAreTheTesters) {
    Tester t;
    Client c(t.simulator.Port());
    Client other(t.simulator.Port());
    c.Send("ROUT11;; PORT:RES RF2A,VSA11;ROUT11;; PORT:RES:ADD RF3A,VSG11;ROUT12;; PORT:RES:ADD RF3B,VSG12;");
    const std::string file = "/user/nr5g_ul_fs240p0_mu1_bw020_64qam_cid0_nid0_rb051_1ms.iqvsg";
    EXPECT_EQ(c.Query("VSG; WAVE:LOAD '" + file + "';*WAI; MOD:STAT ON; WAVE:EXEC ON;*WAI;*OPC?;ERR:ALL?"),
              "1;" + std::string(kNoError));
    // The loaded waveform is the tester's, so another connection sees it.
    EXPECT_EQ(other.Query("VSG; WAVE:LOAD?"), "\"" + file + "\"");
    const auto routes = t.simulator.Routes();
    // PORT:RES followed by PORT:RES:ADD on ROUT11 keeps both routes, and the list follows the
    // order in which they were sent.
    ASSERT_EQ(routes.size(), 3u);
    EXPECT_EQ(routes[0].router, "ROUT11");
    EXPECT_EQ(routes[0].port, "RF2A");
    EXPECT_EQ(routes[1].module, "VSG11");
    EXPECT_EQ(routes[2].router, "ROUT12");
    // Every uplink waveform is on the tester from the start.
    const auto files = t.simulator.Files();
    EXPECT_EQ(std::count_if(files.begin(), files.end(),
                            [](const std::string& f) { return f.rfind("/user/nr5g_ul_", 0) == 0; }),
              7);
    // Generating a continuous wave unloads the waveform file, so the name comes back as an empty
    // quoted string.
    EXPECT_EQ(c.Query("VSG; WAVE:GEN:CWAV 0,0;VSG; WAVE:LOAD?"), "\"\"");
}

TEST(FalvoTester, ASequenceRunsForItsStepsAndAnswersItsSegments) {
    kora::sim::ManualSimClock clock(1000);
    Options options;
    options.clock = &clock;
    Tester t(options);
    Client c(t.simulator.Port());
    // Set before the sequence is defined and still in force during the run: the power expected
    // further down starts from this level of 35.
    c.Send("VSA;SRAT 240e6;FREQ 3500000000;VSA;RLEV 35.0;");
    const std::string sequence =
        "SEQ:EXEC:TST:STAT ON;" + Segment(true, 0.010, "CALC:POW 0, 1;CALC:TXQ 0, 1;", "", kNrSetup) +
        Segment(false, 0.020, "") + Segment(true, 0.020, "CALC:SPEC 0, 4;", kWideBand, "CONF:ACLR:BW 100000000;");
    c.Send(Define(sequence));
    EXPECT_EQ(c.Query("*WAI;ERR:ALL?"), kNoError);
    EXPECT_TRUE(falvo_test::Logged(t.simulator, EntryKind::Event, "3 steps, 2 captured segments"));
    EXPECT_EQ(c.Query("SEQ:EXEC:HSN?"), "1");
    // The run lasts its three steps, 50 ms; "*WAI;ERR:ALL?" answers when it has ended.
    c.Send("*WAI;ERR:ALL?");
    EXPECT_TRUE(c.NothingWithin(30ms));
    // 10 + 20 + 20 ms make 50. At 49 the reply must still be held back, and one more millisecond
    // releases it.
    clock.Advance(49);
    EXPECT_TRUE(c.NothingWithin(30ms));
    clock.Advance(1);
    EXPECT_EQ(c.Reply(), kNoError);

    const auto power = Values(c.Query("5G;FETC:SEGM1:POW?"));
    ASSERT_EQ(power.size(), 2u);
    EXPECT_EQ(power[0], "0");
    // The simulated power is the reference level less 12 dB here, so 35 gives 23.
    EXPECT_NEAR(Number(power[1]), 35.0 - 12.0, 0.05);
    const auto quality = Values(c.Query("5G;FETC:SEGM1:TXQ?"));
    ASSERT_EQ(quality.size(), 13u);
    EXPECT_EQ(quality[0], "0");
    EXPECT_DOUBLE_EQ(Number(quality[3]), 12.5);  // frequency error, Hz
    EXPECT_GT(Number(quality[5]), 0.0);
    EXPECT_LT(Number(quality[5]), 3.5);  // EVM well inside every modulation's limit
    EXPECT_LT(Number(quality[7]), 3.5);
    EXPECT_LT(Number(quality[12]), -25.0);  // origin offset, dBc
    for (const char* query : {"IEM:MARG:WORS?", "IEM:MARG:WORS:RB?", "IEM:IQG:MARG:WORS?", "IEM:IQG:MARG:WORS:RB?",
                              "IEM:CLE?", "IEM:CLE:MARG:WORS?"}) {
        const auto v = Values(c.Query(std::string("5G;FETC:SEGM1:") + query));
        ASSERT_EQ(v.size(), 2u) << query;
        EXPECT_EQ(v[0], "0") << query;
    }
    for (const char* query : {"SFL:PPR?", "SFL:PEAK?"}) {
        const auto v = Values(c.Query(std::string("5G;FETC:SEGM1:") + query));
        ASSERT_EQ(v.size(), 5u) << query;
        // Field 0 is the status, so the values start at 1.
        for (std::size_t i = 1; i < v.size(); ++i)
            EXPECT_LT(Number(v[i]), 5.4) << query;
    }
    // Not computed for segment 1: status -1 and no values.
    const auto notComputed = Values(c.Query("5G;FETC:SEGM1:ACLR:REL?"));
    ASSERT_EQ(notComputed.size(), 11u);
    EXPECT_EQ(notComputed[0], "-1");
    EXPECT_TRUE(std::all_of(notComputed.begin() + 1, notComputed.end(),
                            [](const std::string& v) { return v == "9.91e37"; }));

    // Segment 2 is the third step: the step that only armed was not captured.
    const auto aclr = Values(c.Query("5G;FETC:SEGM2:ACLR:REL?"));
    ASSERT_EQ(aclr.size(), 11u);
    EXPECT_EQ(aclr[0], "0");
    // The readings are negative, relative to the carrier. Turning the sign gives the suppression:
    // -45 would count as 45 and pass the limit of 40.
    for (const std::size_t i : {2u, 4u})
        EXPECT_GT(-Number(aclr[i]), 30.0 + 10.0);  // NR ACLR margin
    for (const std::size_t i : {6u, 7u, 9u, 10u})
        EXPECT_GT(-Number(aclr[i]), 36.0 + 5.0);  // UTRA ACLR margin
    const auto levels = Values(c.Query("5G;FETC:SEGM2:SEM:WORS?"));
    const auto offsets = Values(c.Query("5G;FETC:SEGM2:SEM:WORS:FOOB?"));
    ASSERT_EQ(levels.size(), 13u);
    ASSERT_EQ(offsets.size(), levels.size());
    for (std::size_t i = 1; i < levels.size(); ++i)
        EXPECT_LT(Number(levels[i]), -19.2 - 10.0);  // every area's margin is positive
    // Field 0 is the status, fields 1 to 6 are the lower side and 7 to 12 the upper. Offsets rise
    // through the list, from the most negative to the most positive.
    EXPECT_LT(Number(offsets[1]), Number(offsets[6]));  // lower side from the outermost inward
    EXPECT_LT(Number(offsets[6]), 0.0);
    EXPECT_GT(Number(offsets[7]), 0.0);
    EXPECT_LT(Number(offsets[7]), Number(offsets[12]));  // upper side from the innermost outward
    const auto obw = Values(c.Query("5G;FETC:SEGM2:OBW?"));
    ASSERT_EQ(obw.size(), 2u);
    EXPECT_NEAR(Number(obw[1]), 0.954 * 100e6, 20e3);
    // Segment 2 was captured but only its spectrum was calculated, so power gives -1. Segment 3
    // gives -2, as the run captured only two.
    EXPECT_EQ(Values(c.Query("5G;FETC:SEGM2:POW?"))[0], "-1");
    EXPECT_EQ(Values(c.Query("5G;FETC:SEGM3:POW?"))[0], "-2");

    // The wide-band sweep leaves the analyzer at the carrier; the run's settings are the tester's.
    EXPECT_EQ(t.simulator.Setting("VSA", "FREQ"), "3500000000");
    EXPECT_EQ(t.simulator.Setting("VSG", "TIM1:TIME"), "0.020");
    // Each step is listed by its start time, including the one that only armed: 0, then 0.010,
    // then 0.010 + 0.020 = 0.030 s.
    EXPECT_EQ(c.Query("SEQ:EXEC:TST?"), WrapBlock("1,0.000000\n2,0.010000\n3,0.030000\n"));
    EXPECT_EQ(c.Query("sys;capt:segm2:stor '/Capture/ACLR_N78.iqvsa';*opc?;"), "1");
    EXPECT_EQ(t.simulator.Captures(), std::vector<std::string>{"/Capture/ACLR_N78.iqvsa"});
    // *opc? still answers 1 after the failed store. Only the error queue tells that nothing was
    // stored.
    EXPECT_EQ(c.Query("sys;capt:segm3:stor '/Capture/none.iqvsa';*opc?;ERR:ALL?"),
              "1;-200,\"Execution error;CAPT:SEGM3:STOR (no such capture)\"");
    EXPECT_EQ(c.Query("ERR:ALL?"), kNoError);
}

TEST(FalvoTester, EachConnectionHasItsOwnSequenceAndResults) {
    Tester t;
    Client a(t.simulator.Port());
    Client b(t.simulator.Port());
    a.Send("VSA;RLEV 30.0");
    a.Send(Define(Segment(true, 0.001, "CALC:POW 0, 1;", "", kNrSetup)));
    // HSN? answers 1 once a sequence is there to run, and the *WAI on the next line waits for that
    // run to end. Only then is the power result fetched.
    EXPECT_EQ(a.Query("SEQ:EXEC:HSN?"), "1");
    EXPECT_EQ(a.Query("*WAI;ERR:ALL?"), kNoError);
    EXPECT_EQ(Values(a.Query("5G;FETC:SEGM1:POW?"))[0], "0");
    EXPECT_EQ(Values(b.Query("5G;FETC:SEGM1:POW?"))[0], "-2");
    EXPECT_EQ(b.Query("SEQ:EXEC:HSN?;ERR:ALL?"), "0;-200,\"Execution error;SEQ:EXEC:HSN? (no sequence)\"");
    // With no run on this connection the list is an empty block, written "#0".
    EXPECT_EQ(b.Query("SEQ:EXEC:TST?"), "#0");
    // A sequence may hold only what a segment sets: a query or a token command is refused.
    EXPECT_EQ(b.Query(Define("VSA;INIT;*IDN?;TOK5:REL;")), "");  // its '?' makes a query without an answer
    // Each refused command gets its own error, while VSA and INIT in the same block pass without
    // one.
    EXPECT_EQ(b.Query("ERR:ALL?"), "-200,\"Execution error;*IDN? (in a sequence)\","
                                   "-200,\"Execution error;TOK5:REL (in a sequence)\"");
}

TEST(FalvoTester, ACaptureOutsideASequenceAnswersTheFrequencyError) {
    Options options;
    options.freqErrorHz = 1234.7;
    Tester t(options);
    Client c(t.simulator.Port());
    c.Send("FORM:READ:DATA ASC;5G;MRST;*WAI;CONF:STAN NR;CONF:CFR:cc1 3500000000;CONF:NR:CBW:CC1 20000000;"
           "CONF:NR:DMRS:user:TFPC:cc1 ON;");
    EXPECT_EQ(c.Query("VSA;SRAT 240e6;CAPT:TIME 0.003;RLEV 32.0;FREQ 3500000000;TRIG:SOUR IMM;"
                      "TRIG:OFFS:time -0.00001;INIT;*WAI;ERR:ALL?\n"),
              kNoError);
    // INIT has captured but nothing has been calculated yet, so the status is -1 and the twelve
    // values are the placeholder 9.91e37. After CALC:TXQ the same query answers.
    EXPECT_EQ(c.Query("5G;FETC:TXQ?"), "-1,9.91e37,9.91e37,9.91e37,9.91e37,9.91e37,9.91e37,9.91e37,9.91e37,"
                                       "9.91e37,9.91e37,9.91e37,9.91e37");
    EXPECT_EQ(c.Query("5G;CALC:TXQ:CC1 0,1;*WAI;ERR:ALL?\n"), kNoError);
    // The carrier frequency plus the configured error: 3500000000 + 1234.7.
    EXPECT_EQ(c.Query("5G;FETC:TXQ:CFR?"), "0,3500001234.7");
    const auto quality = Values(c.Query("5G;FETC:TXQ?"));
    ASSERT_EQ(quality.size(), 13u);
    EXPECT_EQ(quality[0], "0");
    EXPECT_EQ(quality[1], "22.00");  // 32 dBm less the 10 dB of DFT-s-OFDM
    EXPECT_EQ(quality[3], "1234.70");
}

TEST(FalvoTester, TheTranscriptKeepsEveryConnectionInOneOrder) {
    kora::sim::ManualSimClock clock;
    kora_test::ScratchFolder folder;
    Options options;
    options.clock = &clock;
    options.transcriptDir = folder.Root();
    Tester t(options);
    {
        Client a(t.simulator.Port());
        Client b(t.simulator.Port());
        EXPECT_EQ(a.Query("*IDN?"), IdentityOf(Model::Falvo5G));
        clock.Advance(250);
        // In "#15", 1 says that one digit of length follows and 5 is that length. The five bytes
        // AB, newline, CD are content, so the newline inside does not end the command. Only the
        // error code is compared.
        EXPECT_EQ(b.Query("SYS; SEQ1:DEF:INP #15AB\nCD;ERR:ALL?").substr(0, 4), "-102");
    }
    // Each connection's file is written when it closes, the whole one at the stop.
    std::string file;
    // Closing a client returns before the simulator has handled it. Both closes must be in place
    // before the transcript is compared, or the last entry could be missing.
    ASSERT_TRUE(falvo_test::Eventually([&] {
        file = kora_test::ReadFileBytes(folder.Root() / "connection-2.log");
        return file.find("\tclose\t") != std::string::npos &&
               falvo_test::Logged(t.simulator, EntryKind::Close, "", 1);
    }));
    const auto all = t.simulator.Transcript();
    // One counter numbers the entries of all connections, so the full transcript has no gaps.
    for (std::size_t i = 1; i < all.size(); ++i)
        EXPECT_EQ(all[i].sequence, all[i - 1].sequence + 1);
    const auto first = t.simulator.Transcript(1);
    std::vector<EntryKind> kinds;
    for (const auto& e : first)
        kinds.push_back(e.kind);
    EXPECT_EQ(kinds, (std::vector<EntryKind>{EntryKind::Open, EntryKind::Command, EntryKind::Reply,
                                             EntryKind::Close}));
    const auto second = t.simulator.Transcript(2);
    const auto command = std::find_if(second.begin(), second.end(),
                                      [](const TranscriptEntry& e) { return e.kind == EntryKind::Command; });
    ASSERT_NE(command, second.end());
    EXPECT_EQ(command->text, "SYS; SEQ1:DEF:INP #15AB\nCD;ERR:ALL?");  // one command, its block whole
    EXPECT_EQ(command->timeMs, 250u);
    // In the file the newline is written as a backslash and an n, which keeps each entry on one
    // line.
    EXPECT_NE(file.find("\tcommand\tSYS; SEQ1:DEF:INP #15AB\\nCD;ERR:ALL?\n"), std::string::npos) << file;
    // The whole transcript is written at the stop, so tester.log can be read only after this call.
    t.simulator.Stop();
    const std::string whole = kora_test::ReadFileBytes(folder.Root() / "tester.log");
    EXPECT_NE(whole.find("\t1\topen\t"), std::string::npos);
    EXPECT_NE(whole.find("\t2\tclose\t"), std::string::npos);
    EXPECT_EQ(whole.find('\r'), std::string::npos);
}

}  // namespace
