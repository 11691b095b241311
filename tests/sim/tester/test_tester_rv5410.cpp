// The RV5410 models: identity and reset, segments of the sequence table and
// their check, loss tables, waveform packages, the run, its statuses and
// results, every fault; in process behind the GPIB stand-in on a test clock,
// and as the program.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "kora/gpib.h"
#include "kora/instrument_endpoints.h"
#include "kora/win32_time.h"
#include "kora_test/test_files.h"
#include "tester_fixture.h"

namespace {

using namespace tester_test;

// One segment as the sequence table takes it.
struct Seg {
    // The defaults make up one whole segment that the model accepts, so a test sets only the
    // fields it is about. Frequencies are in MHz and levels in dBm.
    double ulMhz = 1950;
    double ulDbm = 23;
    double genMhz = 2140;
    double dlDbm = -60;
    const char* pattern = "PAT1";
    const char* trigger = "PWR";
    const char* genPort = "PORT1";
    const char* saPort = "PORT1";
    int durationMs = 10;
    int band = 1;
    const char* duplex = "FDD";
    const char* waveform = "CPOFDM";
    const char* bandwidth = "20MHZ";
    const char* spacing = "30KHZ";
    // Written without a unit, because SegmentCommand appends MS: "10" is sent as 10MS and "2_500"
    // as 2_500MS. An empty string is sent as a bare MS, which the model takes as no period.
    const char* period = "10";
    int slots = 2;
    // 51 blocks of 12 subcarriers at 30 kHz take 18.36 MHz, which fits the default 20 MHz channel.
    int rbCount = 51;
    int rbStart = 0;
    const char* modulation = "QPSK";
    // These five switches are text and not bool, so that a test can also send a word the model
    // must refuse, such as MAYBE.
    const char* power = "ON";
    const char* mod = "ON";
    const char* obw = "ON";
    const char* mask = "ON";
    const char* aclr = "ON";
};

// Builds the seven commands that set up segment n as one message. SEQTRX comes first because it
// starts the segment afresh; the commands after it fill in the rest.
std::string SegmentCommand(int n, const Seg& s = {}) {
    char text[2048];
    // The arguments must follow the order of the format exactly, and n is repeated for each
    // command. SEQMEAS takes it twice, as the segment and as the result index, so segment 4 stores
    // its results under 4. The size given to snprintf bounds the text to the buffer.
    std::snprintf(text, sizeof text,
                  "SEQTRX %d,%.3f,%.2f,%.3f,%.2f,%s;SEQTRGEXT %d,1,%s,RISE,-20,0,0.1;SEQSGPORT %d,%s;"
                  "SEQSAPORT %d,%s;SEQMEAS %d,NR,%d,%d;NR_SETUP %d,1,%s,%s,%s,%d,%s,%s,%s,%sMS,%d,%d,%d,%s,"
                  "SINGLE,%d,0,3,TYPE1,OFF,OFF,0,OFF,ON;NR_MEAS %d,%s,%d,%s,%d,%s,%d,%s,%d,%s,%d;",
                  n, s.ulMhz, s.ulDbm, s.genMhz, s.dlDbm, s.pattern, n, s.trigger, n, s.genPort, n, s.saPort, n,
                  s.durationMs, n, n, std::to_string(s.band).c_str(), s.duplex, "PUSCH", 3, s.waveform,
                  s.bandwidth, s.spacing, s.period, s.slots, s.rbCount, s.rbStart, s.modulation, 0, n, s.power, 3,
                  s.mod, 3, s.obw, 3, s.mask, 3, s.aclr, 3);
    return text;
}

// The range includes `last`, so three segments need RunCommand(2), which sends SEQCTRL 0,2. *CLS
// stands directly before SNGLS so that the SYSERRALL? answer holds only what starting the run
// queued; "0" means the run was accepted.
std::string RunCommand(int last) {
    return "SEQTBL 0;SEQCTRL 0," + std::to_string(last) + ";LVL ON;*CLS;SNGLS;SYSERRALL?";
}

// The groups used in these tests are 101, 2 and 3, whose full replies hold 94, 22 and 28 values.
std::string Result(int n, int group) {
    return "NR_TXMEASRESULT? " + std::to_string(n) + "," + std::to_string(group) + ";";
}

// The default name is the variant with option RVK31, which allows several generator ports;
// "rv5410-single" is the one without it.
std::shared_ptr<TesterModel> Rv5410(const char* name = "rv5410") {
    auto model = MakeTester(name);
    EXPECT_NE(model, nullptr);
    return model;
}

// Writes segments 0..count-1 and starts the run; the run is done after
// `runPolls` status polls.
void WriteAndRun(TesterModel& model, int count, const Seg& seg = {}) {
    // ASSERT_EQ needs a function returning void and leaves only this function when it fails; the
    // calling test goes on with its next line.
    for (int n = 0; n < count; ++n)
        model.Handle(SegmentCommand(n, seg));
    ASSERT_EQ(Ask(model, "SEQERR?"), "0");
    ASSERT_EQ(Ask(model, RunCommand(count - 1)), "0");
}

// Polls "SEQSEGSTAT? 0;" until it does not answer 9; the polls asked.
int PollUntilDone(TesterModel& model, int limit) {
    // The returned number includes the poll that found the run done: three polls answered by 9
    // give 4. With a limit of 2499 and nothing but 9, the loop runs out and 2500 comes back.
    for (int q = 1; q <= limit; ++q) {
        if (Ask(model, "SEQSEGSTAT? 0;") != "9")
            return q;
    }
    return limit + 1;
}

// Gives the number of the newest queued error as text, or "none" for an empty queue, so that a
// failed comparison prints something readable.
std::string LastError(TesterModel& model) {
    const auto errors = model.PendingErrors();
    return errors.empty() ? "none" : std::to_string(errors.back().first);
}

// --- identity, opening and reset ---------------------------------------------------

TEST(Rv5410Identity, TheOpeningSequenceAndTheOptionInTheIdentity) {
    // The two variants differ in the fifth field of the identity: the option list is there with
    // RVK31 and absent, comma included, without it.
    struct Case {
        const char* model;
        const char* identity;
    } cases[] = {
        {"rv5410", "MORGAL,RV5410,SIM0001,1.00,RVK31"},
        {"rv5410-single", "MORGAL,RV5410,SIM0001,1.00"},
    };
    for (const Case& c : cases) {
        const auto model = Rv5410(c.model);
        // The language command adds nothing to the reply, so the answer to the joined message is
        // the identity alone.
        EXPECT_EQ(Ask(*model, "SYST:LANG NAT;*IDN?"), c.identity);
        EXPECT_EQ(Ask(*model, "SYST:LANG NAT"), "<none>");
        EXPECT_EQ(Ask(*model, "RFMODE NORMAL"), "<none>");
        EXPECT_EQ(Ask(*model, "*RST;*CLS;SYSSEL CELLULAR;STDSEL SEQ;SEQTBL 0"), "<none>");
        EXPECT_EQ(Ask(*model, "SYSERRALL?"), "0");
        model->Inspect<Rv5410State>([](const Rv5410State& s) {
            EXPECT_EQ(s.language, "NAT");
            EXPECT_EQ(s.rfMode, "NORMAL");
            EXPECT_EQ(s.system, "CELLULAR");
            EXPECT_EQ(s.standard, "SEQ");
        });
    }
    // A long option list puts RVK31 past the 64th character of the identity.
    TesterProfile profile = Rv5410Profile();
    // The four fixed fields take 26 characters and each of the seven options before RVK31 adds 6
    // with its comma. That makes 68, so after one more comma RVK31 starts at index 69.
    profile.softwareOptions = {"RVK01", "RVK02", "RVK03", "RVK04", "RVK05", "RVK06", "RVK07", "RVK31"};
    TesterModel many(profile);
    const std::string identity = Ask(many, "SYST:LANG NAT;*IDN?");
    EXPECT_GT(identity.find("RVK31"), 64u) << identity;
}

TEST(Rv5410Identity, SysErrAllTakesEveryQueuedErrorAndUnknownCommandsAreRefused) {
    const auto model = Rv5410();
    // A refused command does not stop the rest of its message: SEQTBL 1 is still read and refused
    // on its own, and the query returns both errors in the order they were queued. Taking them
    // empties the queue, as the next query shows.
    EXPECT_EQ(Ask(*model, "NO_SUCH_CMD 1;SEQTBL 1;SYSERRALL?"),
              "-113,\"Undefined header\",-222,\"Data out of range\"");
    EXPECT_EQ(Ask(*model, "SYSERRALL?"), "0");
    // The other testers' commands are not this one's.
    EXPECT_EQ(Ask(*model, ":FETC:NRS:MEAS:MEV:STAT:ALL?;SYSERRALL?"), "-113,\"Undefined header\"");
    EXPECT_EQ(Ask(*model, "BANDCAL_TEMP 2;*OPC?"), "1");
}

TEST(Rv5410Identity, ResetClearsTheTableAndKeepsLoadedPackages) {
    const auto model = Rv5410();
    // With no polls to wait, the load below is complete at once and its status can be asked for
    // directly after the reset.
    SetRv5410Polls(*model, {0, 0, 0});
    model->Handle("SOUR:GPRF:GEN:ARB:FILE:LOAD 'RVW47_NRFDD_0001'");
    model->Handle(SegmentCommand(0));
    model->Handle("LOSSTBLVALIND PORT1,INPUT,1950.000MHZ,1.50");
    model->Handle("*RST");
    // Status 0 means loaded, so the package has outlived *RST.
    EXPECT_EQ(Ask(*model, "SOUR:GPRF:GEN:ARB:FILE:LOAD? 'RVW47_NRFDD_0001'"), "0");
    model->Inspect<Rv5410State>([](const Rv5410State& s) {
        EXPECT_TRUE(s.segments.empty());
        EXPECT_TRUE(s.lossTables.empty());
        // The poll count was set by the test and not by a command, and a reset leaves it alone.
        EXPECT_EQ(s.polls.run, 0);
    });
}

// --- segments ----------------------------------------------------------------------

TEST(Rv5410Segments, TheFdd20MhzSegmentIsStoredFieldByField) {
    const auto model = Rv5410();
    Seg seg;
    seg.ulMhz = 1950.5;
    seg.genMhz = 2140.5;
    seg.mask = "OFF";
    // Segment 4 is written into an empty table: the model stores a segment at its own number
    // without needing the ones before it. Gaps matter to the sequence check, not to the write.
    EXPECT_EQ(Ask(*model, SegmentCommand(4, seg)), "<none>");
    EXPECT_TRUE(model->PendingErrors().empty());
    model->Inspect<Rv5410State>([](const Rv5410State& s) {
        // at() throws for a missing segment, so the test fails there and does not compare the
        // values of a new, empty one.
        const Rv5410Segment& g = s.segments.at(4);
        EXPECT_TRUE(g.Complete());
        EXPECT_DOUBLE_EQ(g.ulMhz, 1950.5);
        EXPECT_DOUBLE_EQ(g.inputLevelDbm, 23);
        EXPECT_DOUBLE_EQ(g.generatorMhz, 2140.5);
        EXPECT_DOUBLE_EQ(g.outputLevelDbm, -60);
        EXPECT_EQ(g.pattern, "PAT1");
        EXPECT_EQ(g.triggerSource, "PWR");
        EXPECT_EQ(g.generatorPorts, std::vector<std::string>{"PORT1"});
        EXPECT_EQ(g.analyzerPort, "PORT1");
        EXPECT_EQ(g.durationMs, 10);
        EXPECT_EQ(g.resultIndex, 4);
        EXPECT_EQ(g.band, 1);
        EXPECT_EQ(g.duplex, "FDD");
        EXPECT_EQ(g.channel, "PUSCH");
        EXPECT_EQ(g.waveform, "CPOFDM");
        EXPECT_EQ(g.bandwidth, "20MHZ");
        EXPECT_EQ(g.spacing, "30KHZ");
        EXPECT_EQ(g.period, "10");
        EXPECT_EQ(g.slots, 2);
        EXPECT_EQ(g.rbCount, 51);
        EXPECT_EQ(g.modulation, "QPSK");
        // The nine settings that follow SINGLE in NR_SETUP are kept as text, in the order sent.
        EXPECT_EQ(g.setupTail, (std::vector<std::string>{"0", "0", "3", "TYPE1", "OFF", "OFF", "0", "OFF", "ON"}));
        EXPECT_TRUE(g.power && g.modulationOn && g.obw && g.aclr);
        // Switching the mask off does not discard its count: the 3 sent beside OFF is still
        // stored.
        EXPECT_FALSE(g.mask);
        EXPECT_EQ(g.maskCount, 3);
        EXPECT_EQ(s.highestWritten, 4);
    });
}

TEST(Rv5410Segments, RefusedCommandsQueueTheirErrorAndTheCheckReportsTheSegment) {
    struct Case {
        const char* what;
        Seg seg;
        int error;
    };
    // Copies the default segment, applies one change and returns the copy, so each row below shows
    // only what is wrong with it.
    const auto with = [](auto change) {
        Seg s;
        change(s);
        return s;
    };
    // The expected error tells the kinds of refusal apart: an empty parameter is missing, an
    // unknown word is an illegal value, and a number beyond its limit is out of range. For the
    // blocks, start and count are added: 200 + 100 = 300 is past 273, though each number alone is
    // not.
    const Case cases[] = {
        {"empty duplex", with([](Seg& s) { s.duplex = ""; }), kMissingParameter},
        {"empty bandwidth", with([](Seg& s) { s.bandwidth = ""; }), kMissingParameter},
        {"empty modulation", with([](Seg& s) { s.modulation = ""; }), kMissingParameter},
        {"unknown port", with([](Seg& s) { s.genPort = "UNKNOWN"; }), kIllegalParameterValue},
        {"empty generator port", with([](Seg& s) { s.genPort = ""; }), kMissingParameter},
        {"39 slots at 15 kHz", with([](Seg& s) { s.spacing = "15KHZ", s.slots = 39; }), kDataOutOfRange},
        {"RBs past 273", with([](Seg& s) { s.rbStart = 200, s.rbCount = 100; }), kDataOutOfRange},
        {"pattern", with([](Seg& s) { s.pattern = "PAT99"; }), kIllegalParameterValue},
        {"trigger", with([](Seg& s) { s.trigger = "IMMEDIATE"; }), kIllegalParameterValue},
        {"switch", with([](Seg& s) { s.aclr = "MAYBE"; }), kIllegalParameterValue},
    };
    for (const Case& c : cases) {
        const auto model = Rv5410();
        // Segment 0 is whole, so whatever the check reports can come only from segment 1.
        model->Handle(SegmentCommand(0));
        model->Handle(SegmentCommand(1, c.seg));
        EXPECT_EQ(LastError(*model), std::to_string(c.error)) << c.what;
        // The refused command leaves the segment incomplete, which the check reports as 4, its
        // STEP part. Asked for STEP alone it answers with the number of faulty segments and the
        // first of them, here one segment, number 1.
        EXPECT_EQ(Ask(*model, "SEQERR?"), "4") << c.what;
        EXPECT_EQ(Ask(*model, "SEQERR? STEP"), "1,1") << c.what;
        // The run refuses it too.
        EXPECT_EQ(Ask(*model, RunCommand(1)).substr(0, 5), "-221,") << c.what;
    }
}

TEST(Rv5410Segments, TddPeriodsSlotsAndPortsAsTheModelAllows) {
    const auto model = Rv5410();
    Seg tdd;
    tdd.duplex = "TDD";
    // The underscore stands where the decimal point would be, so 2_500 is 2.5 ms. A slot at 30 kHz
    // lasts 0.5 ms, which makes the five slots below fill the period exactly.
    tdd.period = "2_500";
    tdd.slots = 5;  // 2.5 ms at 30 kHz
    tdd.spacing = "30KHZ";
    model->Handle(SegmentCommand(0, tdd));
    Seg noPeriod;
    // Without a period the model still takes 19 slots, and it stores the period as an empty
    // string.
    noPeriod.period = "";
    noPeriod.slots = 19;
    model->Handle(SegmentCommand(1, noPeriod));
    Seg cw;
    cw.pattern = "CW";
    cw.trigger = "FREERUN";
    // The comma goes into the command as it is, so SEQSGPORT 2,PORT1,PORT3 carries one parameter
    // more than usual and the model stores a list of two ports.
    cw.genPort = "PORT1,PORT3";
    model->Handle(SegmentCommand(2, cw));
    EXPECT_TRUE(model->PendingErrors().empty());
    EXPECT_EQ(Ask(*model, "SEQERR?"), "0");
    model->Inspect<Rv5410State>([](const Rv5410State& s) {
        EXPECT_EQ(s.segments.at(0).period, "2_500");
        EXPECT_EQ(s.segments.at(1).period, "");
        EXPECT_EQ(s.segments.at(2).generatorPorts, (std::vector<std::string>{"PORT1", "PORT3"}));
    });

    // Without the multi-port option one generator port only.
    const auto single = Rv5410("rv5410-single");
    // The same segment that the model above accepted: only the missing option makes the second
    // port a parameter that is not allowed, and the segment stays incomplete.
    single->Handle(SegmentCommand(0, cw));
    EXPECT_EQ(LastError(*single), std::to_string(kParameterNotAllowed));
    EXPECT_EQ(Ask(*single, "SEQERR? STEP"), "1,0");
    // SEQTRX starts a segment afresh: written again, it is whole.
    single->Handle(SegmentCommand(0));
    EXPECT_EQ(Ask(*single, "SEQERR?"), "0");
}

// --- the sequence check ------------------------------------------------------------------

TEST(Rv5410SequenceCheck, LevelAndLengthErrorsPerParameter) {
    const auto model = Rv5410();
    // Each of these three segments breaks one limit: the input level with 40 dBm, the output level
    // with 5 dBm, and the length with 0 ms.
    Seg loud;
    loud.ulDbm = 40;
    Seg generator;
    generator.dlDbm = 5;
    Seg shortSegment;
    shortSegment.durationMs = 0;
    model->Handle(SegmentCommand(0));
    model->Handle(SegmentCommand(1, loud));
    model->Handle(SegmentCommand(2, generator));
    model->Handle(SegmentCommand(3, shortSegment));
    model->Handle(SegmentCommand(4, shortSegment));
    // Levels and lengths are accepted when they are written and queue no error; they come to light
    // only in the SEQERR? check.
    EXPECT_TRUE(model->PendingErrors().empty());
    EXPECT_EQ(Ask(*model, "SEQERR?"), "11");  // ILVL 1 + OLVL 2 + LEN 8
    EXPECT_EQ(Ask(*model, "SEQERR? ILVL"), "1,1");
    EXPECT_EQ(Ask(*model, "SEQERR? OLVL"), "1,2");
    EXPECT_EQ(Ask(*model, "SEQERR? STEP"), "0");
    // Two segments are too short, 3 and 4, and the answer gives the count and the first: 2,3.
    EXPECT_EQ(Ask(*model, "SEQERR? LEN"), "2,3");
    // A kind the check does not know gets no reply, where a known kind without errors answers 0.
    EXPECT_EQ(Ask(*model, "SEQERR? SPEED"), "<none>");
}

TEST(Rv5410SequenceCheck, ForcedErrorsServeTheirChecksAndTheCheckCoversTheSegmentsSinceTheLastRun) {
    const auto model = Rv5410();
    SetRv5410Polls(*model, {0, 0, 0});
    // The arguments are the kind of error, the segment and how many checks it serves. OLVL counts
    // 2 and LEN counts 8, which gives the 10 below although both segments are written correctly.
    ForceSequenceError(*model, "OLVL", 1, 1);
    ForceSequenceError(*model, "LEN", 0, 1);
    model->Handle(SegmentCommand(0));
    model->Handle(SegmentCommand(1));
    EXPECT_EQ(Ask(*model, "SEQERR?"), "10");
    // Asking by kind after the plain check still shows the forced errors. The next plain check no
    // longer has them.
    EXPECT_EQ(Ask(*model, "SEQERR? OLVL"), "1,1");
    EXPECT_EQ(Ask(*model, "SEQERR? LEN"), "1,0");
    EXPECT_EQ(Ask(*model, "SEQERR?"), "0");  // served once
    EXPECT_EQ(Ask(*model, "SEQERR? OLVL"), "0");

    // A run of three with a faulty third segment; the next test writes two
    // segments only: the third is not checked again.
    model->Handle(SegmentCommand(2));
    ASSERT_EQ(Ask(*model, RunCommand(2)), "0");
    EXPECT_EQ(Ask(*model, "SEQERR?"), "0");  // nothing written since the run
    // The check covers what was written since the last run, here segments 0 and 1. Writing segment
    // 3 further down widens it to 0..3, and segment 2, left from that run, closes the gap.
    model->Handle(SegmentCommand(0));
    model->Handle(SegmentCommand(1));
    EXPECT_EQ(Ask(*model, "SEQERR?"), "0");
    // Segment 2 of the last run is still whole; after "*RST" it is a gap.
    model->Handle(SegmentCommand(3));
    EXPECT_EQ(Ask(*model, "SEQERR? STEP"), "0");
    model->Handle("*RST");
    // After the reset only 0 and 2 exist, so segment 1 is the one missing step and the answer is
    // 1,1.
    model->Handle(SegmentCommand(0));
    model->Handle(SegmentCommand(2));
    EXPECT_EQ(Ask(*model, "SEQERR? STEP"), "1,1");
}

// --- loss tables ---------------------------------------------------------------------------

// The loss-table message of points (MHz, dB) of one port and direction.
std::string LossMessage(const char* port, const char* direction, const std::vector<std::pair<double, double>>& points) {
    // Every point is a command of its own with a semicolon before it, and one more ends the
    // message, as in ";LOSSTBLVALIND PORT2,OUTPUT,2140.000MHZ,1.25;". The model therefore has to
    // accept the empty command at the start.
    std::string text;
    char point[128];
    for (const auto& [mhz, db] : points) {
        std::snprintf(point, sizeof point, ";LOSSTBLVALIND %s,%s,%0.3fMHZ,%0.2f", port, direction, mhz, db);
        text += point;
    }
    return text + ";";
}

TEST(Rv5410LossTables, PointsAreStoredPerPortAndDirectionInTheOrderGiven) {
    const auto model = Rv5410();
    EXPECT_EQ(Ask(*model, "LOSSTBL 1;DELLOSSTBL"), "<none>");
    // The points are deliberately not in rising order of frequency: the model must keep them as
    // sent, and keep the three decimals of 2110.004.
    model->Handle(LossMessage("PORT2", "OUTPUT", {{2140.0, 1.25}, {2110.004, 1.5}}));
    model->Handle(LossMessage("PORT2", "INPUT", {{1950.0, 0.75}}));
    model->Handle(LossMessage("PORT1", "INPUT", {{3500.0, 2}, {0.5, 2.5}}));  // 0.5 MHz: out of range
    // 3.5GHZ is converted to 3500 MHz, a frequency PORT1 already has. Both points are kept, so a
    // repeated frequency neither replaces nor is refused.
    model->Handle("LOSSTBLVALIND PORT1,INPUT,3.5GHZ,2.50;LOSSTBLVALIND PORT9,INPUT,3500MHZ,1");
    // The two errors belong to the point at 0.5 MHz and to PORT9. Neither command stores anything,
    // which is why only the tables of PORT1 and PORT2 exist below.
    EXPECT_EQ(Ask(*model, "EXTLOSSW COMMON;SYSERRALL?"),
              "-222,\"Data out of range\",-224,\"Illegal parameter value\"");
    model->Inspect<Rv5410State>([](const Rv5410State& s) {
        EXPECT_TRUE(s.lossTableOn);
        EXPECT_EQ(s.externalLoss, "COMMON");
        ASSERT_EQ(s.lossTables.size(), 2u);
        const auto& port2 = s.lossTables.at("PORT2");
        EXPECT_EQ(port2.output, (std::vector<std::pair<double, double>>{{2140.0, 1.25}, {2110.004, 1.5}}));
        EXPECT_EQ(port2.input, (std::vector<std::pair<double, double>>{{1950.0, 0.75}}));
        EXPECT_EQ(s.lossTables.at("PORT1").input, (std::vector<std::pair<double, double>>{{3500, 2}, {3500, 2.5}}));
    });
    model->Handle("DELLOSSTBL");
    model->Inspect<Rv5410State>([](const Rv5410State& s) { EXPECT_TRUE(s.lossTables.empty()); });
}

TEST(Rv5410LossTables, AMessageOverTheInputBufferIsRefusedWholeAndAListHoldsAtMost2000Points) {
    // 92 points of a 45-character command each: 4141 characters.
    std::vector<std::pair<double, double>> points;
    for (int i = 0; i < 92; ++i)
        points.emplace_back(3300.0 + i, 10.25);
    const std::string tooLong = LossMessage("PORT1", "OUTPUT", points);
    ASSERT_GT(tooLong.size(), 4096u);
    // 90 points make 90 * 45 + 1 = 4051 characters. The 45 blanks inserted before the last
    // semicolon bring the message to exactly 4096, the longest one accepted.
    points.resize(90);
    std::string fits = LossMessage("PORT1", "OUTPUT", points);
    fits.insert(fits.size() - 1, std::string(4096 - fits.size(), ' '));  // white space after the last point
    ASSERT_EQ(fits.size(), 4096u);

    const auto model = Rv5410();
    // The added query makes the message 4151 characters long. It is refused as a whole, so even
    // the query inside it gets no reply and the error must be fetched by a second message.
    EXPECT_EQ(model->Handle(tooLong + "SYSERRALL?").hasReply, false);
    EXPECT_EQ(Ask(*model, "SYSERRALL?"), "-223,\"Too much data\"");
    model->Handle(fits);
    EXPECT_EQ(Ask(*model, "SYSERRALL?"), "0");
    model->Inspect<Rv5410State>([](const Rv5410State& s) { EXPECT_EQ(s.lossTables.at("PORT1").output.size(), 90u); });
    EXPECT_NE(model->TranscriptText(true).find("refused: 4151 characters"), std::string::npos);

    // 2000 points per port and direction.
    const auto full = Rv5410();
    // Sent in batches because 2000 points do not fit one message: 80 points of 43 characters make
    // 3441, and 25 such messages fill the table exactly.
    for (int batch = 0; batch < 25; ++batch) {
        std::vector<std::pair<double, double>> eighty;
        for (int i = 0; i < 80; ++i)
            eighty.emplace_back(1000.0 + batch * 80 + i, 1);
        full->Handle(LossMessage("PORT1", "INPUT", eighty));
    }
    EXPECT_EQ(Ask(*full, "SYSERRALL?"), "0");
    // The INPUT point would be number 2001 and is refused. OUTPUT has a count of its own, so its
    // point is stored and only one error is queued.
    EXPECT_EQ(Ask(*full, "LOSSTBLVALIND PORT1,INPUT,3500MHZ,1;LOSSTBLVALIND PORT1,OUTPUT,3500MHZ,1;SYSERRALL?"),
              "-225,\"Out of memory;loss table full\"");
    full->Inspect<Rv5410State>([](const Rv5410State& s) {
        EXPECT_EQ(s.lossTables.at("PORT1").input.size(), 2000u);
        EXPECT_EQ(s.lossTables.at("PORT1").output.size(), 1u);
    });
}

// --- waveform packages ------------------------------------------------------------------------

constexpr char kFdd[] = "RVW47_NRFDD_0001";

// Asks for the status of a package. Setting the mode first adds nothing to the reply, so both
// forms answer with the status alone.
std::string LoadQuery(const std::string& package, bool withMode) {
    return std::string(withMode ? "SOUR:GPRF:GEN:MODE NORMAL;" : "") + "SOUR:GPRF:GEN:ARB:FILE:LOAD? '" + package +
           "'";
}

TEST(Rv5410Packages, LoadStatusesTheLoadEventAndTheVersion) {
    const auto model = Rv5410();
    EXPECT_EQ(Ask(*model, "ESR0?"), "1");  // no load
    EXPECT_EQ(Ask(*model, LoadQuery(kFdd, true)), "1");
    // A package can be selected only once it is loaded; the same command is accepted further down,
    // after the load has finished.
    EXPECT_EQ(Ask(*model, "PACKAGE 'RVW47_NRFDD_0001';SYSERRALL?").substr(0, 5), "-221,");
    model->Handle(std::string("SOUR:GPRF:GEN:ARB:FILE:LOAD '") + kFdd + "'");
    // The status goes from 1, not loaded, through 2, loading, to 0, loaded. ESR0? answers 0 only
    // while a load is under way, which is why it gave 1 before any load had been started.
    EXPECT_EQ(Ask(*model, LoadQuery(kFdd, false)), "2");
    EXPECT_EQ(Ask(*model, "ESR0?"), "0");
    EXPECT_EQ(Ask(*model, "ESR0?"), "0");
    EXPECT_EQ(Ask(*model, "ESR0?"), "1");
    EXPECT_EQ(Ask(*model, LoadQuery(kFdd, false)), "0");
    EXPECT_EQ(Ask(*model, std::string("SOUR:GPRF:GEN:ARB:FILE:VERS? '") + kFdd + "'"), "1.00");
    EXPECT_EQ(Ask(*model, "PACKAGE 'RVW47_NRFDD_0001';DLPAT PAT1;LVL OFF;OLVL -120;MOD ON;SYSERRALL?"), "0");
    model->Inspect<Rv5410State>([](const Rv5410State& s) {
        EXPECT_EQ(s.package, kFdd);
        EXPECT_EQ(s.downlinkPattern, "PAT1");
        EXPECT_FALSE(s.levelOn);
        EXPECT_DOUBLE_EQ(s.outputLevelDbm, -120);
        EXPECT_TRUE(s.modulationOn);
        EXPECT_EQ(s.generatorMode, "NORMAL");
    });

    // A package the tester does not have.
    EXPECT_EQ(Ask(*model, LoadQuery("RVW99_NONE", true)), "3");
    EXPECT_EQ(Ask(*model, "SOUR:GPRF:GEN:ARB:FILE:LOAD 'RVW99_NONE';SOUR:GPRF:GEN:ARB:FILE:VERS? 'RVW99_NONE'"), "");
    EXPECT_EQ(Ask(*model, "SYSERRALL?"), "-256,\"File name not found\",-256,\"File name not found\"");
    // Deleting every waveform unloads the package.
    model->Handle("SOUR:GPRF:GEN:ARB:WAV:DEL:ALL");
    EXPECT_EQ(Ask(*model, LoadQuery(kFdd, false)), "1");
}

TEST(Rv5410Packages, ForcedStatusesAndALoadThatNeverCompletes) {
    const auto model = Rv5410();
    // The rule applies to packages whose name contains the text, and the last argument is how
    // often it is served. After one use each, the third query below is back at the real status 1.
    ForceLoadStatus(*model, "NRFDD", 4, 1);
    ForceLoadStatus(*model, "", 7, 1);
    EXPECT_EQ(Ask(*model, LoadQuery(kFdd, true)), "4");
    EXPECT_EQ(Ask(*model, LoadQuery("RVW48_NRTDD_0001", true)), "7");
    EXPECT_EQ(Ask(*model, LoadQuery(kFdd, true)), "1");

    SetRv5410Polls(*model, {0, 0, 3});
    NeverCompleteLoads(*model, 1);
    model->Handle(std::string("SOUR:GPRF:GEN:ARB:WAV:DEL:ALL;SOUR:GPRF:GEN:ARB:FILE:LOAD '") + kFdd + "'");
    // The loop is bounded because the load never ends. It would stop early at the first answer
    // other than 0, and the count would then fall short of 7000.
    int zeros = 0;
    while (zeros < 7000 && Ask(*model, "ESR0?") == "0")
        ++zeros;
    EXPECT_EQ(zeros, 7000);
    EXPECT_EQ(Ask(*model, LoadQuery(kFdd, false)), "2");
    // The next load completes (with no polls to wait).
    model->Handle(std::string("SOUR:GPRF:GEN:ARB:FILE:LOAD '") + kFdd + "'");
    // The fault covered one load only, so this one is reported complete by the very first poll.
    EXPECT_EQ(Ask(*model, "ESR0?"), "1");
    EXPECT_EQ(Ask(*model, LoadQuery(kFdd, false)), "0");
}

// --- the run -----------------------------------------------------------------------------------

TEST(Rv5410Run, ARunAnswersRunningForItsPollsThenEverySegmentIsDone) {
    const auto model = Rv5410();
    // Three different waits are set; the last number is the polls for which a started run answers
    // 9.
    SetRv5410Polls(*model, {2, 2, 3});
    EXPECT_EQ(Ask(*model, "ESR2?"), "0");
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 0;"), "1");  // no run yet
    WriteAndRun(*model, 3);
    // ESR2? answers 0 for two polls and then 1 when the run is armed. It becomes 3 once the run is
    // also done, so a 2 is added to the 1 and does not replace it.
    EXPECT_EQ(Ask(*model, "ESR2?"), "0");
    EXPECT_EQ(Ask(*model, "ESR2?"), "0");
    EXPECT_EQ(Ask(*model, "ESR2?"), "1");
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 7;"), "1");  // outside the run: not counted
    // Three polls answer 9 and the fourth finds the run done. The query for segment 7 just before
    // did not use up one of the three.
    EXPECT_EQ(PollUntilDone(*model, 100), 4);
    EXPECT_EQ(Ask(*model, "ESR2?"), "3");
    for (int n = 0; n < 3; ++n)
        EXPECT_EQ(Ask(*model, "SEQSEGSTAT? " + std::to_string(n) + ";"), "0");
    model->Inspect<Rv5410State>([](const Rv5410State& s) {
        EXPECT_EQ(s.run.first, 0);
        EXPECT_EQ(s.run.last, 2);
        EXPECT_TRUE(s.levelOn);
    });

    // No polls: the first status is done.
    SetRv5410Polls(*model, {0, 0, 0});
    ASSERT_EQ(Ask(*model, RunCommand(2)), "0");
    EXPECT_EQ(PollUntilDone(*model, 100), 1);
    // MEASSTOP ends a running run; its segments have no results.
    SetRv5410Polls(*model, {0, 0, 5});
    ASSERT_EQ(Ask(*model, RunCommand(2)), "0");
    // Every segment of the range answers 9 while the run lasts, whichever one is asked for.
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 1;"), "9");
    model->Handle("MEASSTOP;LVL OFF");
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 1;"), "1");
    EXPECT_EQ(Ask(*model, "ESR2?"), "0");
}

TEST(Rv5410Run, RunsWithoutAWholeRangeAreRefused) {
    const auto model = Rv5410();
    // Nothing has set a range with SEQCTRL yet, so SNGLS has nothing to run.
    EXPECT_EQ(Ask(*model, "*CLS;SNGLS;SYSERRALL?"), "-221,\"Settings conflict;no sequence range\"");
    model->Handle(SegmentCommand(0));
    // The range 0..1 is accepted by SEQCTRL; the missing segment is noticed when the run starts,
    // and the error text names it.
    EXPECT_EQ(Ask(*model, RunCommand(1)), "-221,\"Settings conflict;segment 1 not set up\"");
    // A range is refused as soon as it is set if its last segment is negative or, as in the next
    // line, lies before its first.
    EXPECT_EQ(Ask(*model, "SEQCTRL 0,-1;SYSERRALL?"), "-222,\"Data out of range\"");
    EXPECT_EQ(Ask(*model, "SEQCTRL 2,1;SYSERRALL?"), "-222,\"Data out of range\"");
    EXPECT_EQ(Ask(*model, RunCommand(0)), "0");
    // The Init step's single run, with the generator's level set first.
    EXPECT_EQ(Ask(*model, "SEQTBL 0;SEQCTRL 0,0;OLVL -120;LVL ON;*CLS;SNGLS;SYSERRALL?"), "0");
}

// --- results -----------------------------------------------------------------------------------

TEST(Rv5410Results, RepliesHoldTheirValueCountsAndFitAReadBufferOf1024) {
    const auto model = Rv5410();
    SetRv5410Polls(*model, {0, 0, 0});
    // The values are picked to make long numbers: a wide channel with 273 blocks, a frequency with
    // decimals and a negative level. That puts the replies near their greatest length.
    Seg wide;
    wide.bandwidth = "100MHZ";
    wide.rbCount = 273;
    wide.modulation = "256QAM";
    wide.ulMhz = 3549.99;
    wide.ulDbm = -0.55;
    WriteAndRun(*model, 10, wide);
    // The first and the last of the ten segments stand for the rest.
    for (int n : {0, 9}) {
        for (const auto& [group, count] : {std::pair{101, 94u}, {2, 22u}, {3, 28u}}) {
            const std::string reply = Ask(*model, Result(n, group));
            EXPECT_EQ(Numbers(reply).size(), count) << group;
            // A reply has to fit one read into a buffer of 1024 characters, with room left for its
            // end.
            EXPECT_LT(reply.size(), 1024u) << reply;
        }
    }
    EXPECT_TRUE(model->PendingErrors().empty());
}

// Positive while the level stays under the limit: a limit of -13 dBm and a level of -40 dBm leave
// 27 dB.
double MaskMargin(double limit, double level) {
    return limit - level;
}

TEST(Rv5410Results, ValuesFollowTheSegmentsLevelsAndSwitches) {
    const auto model = Rv5410();
    SetRv5410Polls(*model, {0, 0, 0});
    Seg loud;  // 23 dBm, QPSK, 20 MHz, 51 RBs at 30 kHz, 1950 MHz
    Seg quiet;
    quiet.ulDbm = -10;
    quiet.modulation = "64QAM";
    Seg powerOnly;
    // Power is the one measurement left on, so the end of this test can see what the others return
    // when they are off.
    powerOnly.mod = powerOnly.obw = powerOnly.mask = powerOnly.aclr = "OFF";
    model->Handle(SegmentCommand(0, loud));
    model->Handle(SegmentCommand(1, quiet));
    model->Handle(SegmentCommand(2, powerOnly));
    ASSERT_EQ(Ask(*model, RunCommand(2)), "0");

    const std::vector<double> m = Numbers(Ask(*model, Result(0, 101)));
    EXPECT_NEAR(m[0], 23, 0.5);
    // The second value is never below the first and the third never above it.
    EXPECT_GE(m[1], m[0]);
    EXPECT_LE(m[2], m[0]);
    // One ppm of 1950 MHz is 1950 Hz, so dividing the error in Hz by 1950 must give the value in
    // ppm.
    EXPECT_NEAR(m[7], m[8] / 1950, 1e-4);  // ppm and Hz
    EXPECT_GT(m[8], 0);
    EXPECT_LT(m[8], 0.1 * 1950);  // well inside +-0.1 ppm
    EXPECT_GE(std::abs(m[13]), std::abs(m[7]));
    for (std::size_t i : {15u, 16u, 21u, 22u}) {
        EXPECT_GT(m[i], 0) << i;
        EXPECT_LT(m[i], 17.5) << i;  // the QPSK EVM limit
    }
    EXPECT_LT(m[33], -25);  // origin offset
    // Values 87 to 89 are compared with 37, 40 and 43. Their differences are the distances left,
    // and value 90 must be the smallest of the three.
    EXPECT_GT(m[87] - m[37], 0);
    EXPECT_GT(m[88] - m[40], 0);
    EXPECT_DOUBLE_EQ(m[90], std::min({m[87] - m[37], m[88] - m[40], m[89] - m[43]}));
    // Four values must be differences of the same four others, 54, 55, 63 and 64, so the reply has
    // to agree with itself and not only look plausible.
    EXPECT_NEAR(m[53], m[54] - m[55], 1e-9);
    EXPECT_NEAR(m[62], m[63] - m[64], 1e-9);
    EXPECT_NEAR(m[65], m[54] - m[64], 1e-9);
    EXPECT_NEAR(m[68], m[63] - m[55], 1e-9);

    const std::vector<double> q = Numbers(Ask(*model, Result(1, 101)));
    EXPECT_NEAR(q[0], -10, 0.5);
    EXPECT_LT(q[15], m[15]);  // 64QAM is cleaner than QPSK here

    // Emission mask: positive margins against the general 20 MHz mask of
    // TS 38.101-1 (-13, -10, -13, -25 dBm for the areas 1..4 from the edge).
    const std::vector<double> sem = Numbers(Ask(*model, Result(0, 2)));
    const double limits[] = {-13, -10, -13, -25};
    // Starts above every possible margin, so the first area checked replaces it.
    double worst = 1e9;
    for (int k = 0; k < 4; ++k) {
        // Each area takes two places, a level and then its frequency offset. The side below the
        // carrier starts at 6 and the one above at 14, so for k = 3 the levels are at 12 and 20
        // and the last offset is at 21, the end of the 22 values.
        const double below = sem[6 + 2 * k], above = sem[14 + 2 * k];
        worst = std::min({worst, MaskMargin(limits[k], below), MaskMargin(limits[k], above)});
        EXPECT_GT(MaskMargin(limits[k], below), 0) << k;
        EXPECT_LT(sem[7 + 2 * k], -10e6) << k;  // below the carrier, past its edge
        EXPECT_GT(sem[15 + 2 * k], 10e6) << k;
    }
    // The reply's own worst margin must equal the smallest one over the four areas and both sides.
    EXPECT_NEAR(sem[2], worst, 1e-6);

    // Bandwidth and adjacent channel: ACLR over the NR limit of 30 dB, OBW
    // between the allocation and the channel.
    const std::vector<double> a = Numbers(Ask(*model, Result(0, 3)));
    for (std::size_t i = 10; i < 28; ++i) {
        // Only places 10 to 15 and 22 to 27 hold the ratios meant here; the six between them are
        // left out. The ratios are negative, so the sign is turned before comparing with 30.
        if (i < 16 || i >= 22) {
            EXPECT_GT(-a[i], 30) << i;
        }
    }
    for (std::size_t i = 22; i < 28; ++i)
        EXPECT_GE(a[i], a[i - 12]) << i;  // the worst of the count is not better than the average
    // The lower bound is the allocation, 51 * 12 * 30 kHz = 18.36 MHz, and the upper one the 20
    // MHz channel.
    EXPECT_GT(a[6], 51 * 12 * 30e3);
    EXPECT_LT(a[6], 20e6);

    // What the segment did not switch on is not measured.
    const std::vector<double> p = Numbers(Ask(*model, Result(2, 101)));
    EXPECT_NEAR(p[0], 23, 0.5);
    // The first seven values belong to the power measurement. From index 7 on all are -999, the
    // value that stands for not measured, and no error is queued for them.
    EXPECT_TRUE(std::all_of(p.begin() + 7, p.end(), [](double v) { return v == -999; }));
    for (int group : {2, 3}) {
        const std::vector<double> off = Numbers(Ask(*model, Result(2, group)));
        EXPECT_TRUE(std::all_of(off.begin(), off.end(), [](double v) { return v == -999; })) << group;
    }
    EXPECT_TRUE(model->PendingErrors().empty());
}

// --- faults ------------------------------------------------------------------------------------

TEST(Rv5410Faults, ARunThatNeverEndsAndATriggerTimeOut) {
    const auto model = Rv5410();
    model->NeverCompleteRuns(1);
    WriteAndRun(*model, 2);
    EXPECT_EQ(PollUntilDone(*model, 2499), 2500);  // every poll of the 25 s wait says 9
    EXPECT_EQ(Ask(*model, "ESR2?"), "1");
    // A run that is not done still gives a reply of full length, filled with -999, and queues an
    // error beside it.
    EXPECT_EQ(Numbers(Ask(*model, Result(1, 101))), std::vector<double>(94, -999));
    EXPECT_EQ(LastError(*model), std::to_string(kDataStale));

    TimeOutTrigger(*model, 1);
    // One poll of waiting, so the run is first seen as running and then ends with 12, which
    // applies to both of its segments.
    SetRv5410Polls(*model, {0, 0, 1});
    ASSERT_EQ(Ask(*model, RunCommand(1)), "0");
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 0;"), "9");
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 0;"), "12");
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 1;"), "12");
    EXPECT_EQ(Numbers(Ask(*model, Result(0, 3))), std::vector<double>(28, -999));
    // Served once: the next run is done.
    ASSERT_EQ(Ask(*model, RunCommand(1)), "0");
    EXPECT_EQ(PollUntilDone(*model, 10), 2);
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 1;"), "0");
}

TEST(Rv5410Faults, SegmentStatusesKeepTheirResults) {
    const auto model = Rv5410();
    SetRv5410Polls(*model, {0, 0, 0});
    // The arguments are the segment and the status to report. Segment 0 has no rule and answers 0.
    SetSegmentStatus(*model, 1, 2);
    SetSegmentStatus(*model, 2, 5);
    SetSegmentStatus(*model, 3, 10);
    WriteAndRun(*model, 4);
    const char* expected[] = {"0", "2", "5", "10"};
    for (int n = 0; n < 4; ++n) {
        EXPECT_EQ(Ask(*model, "SEQSEGSTAT? " + std::to_string(n) + ";"), expected[n]);
        // These statuses change only what SEQSEGSTAT? says: the measured power is still there,
        // unlike after a trigger time-out.
        EXPECT_NEAR(Numbers(Ask(*model, Result(n, 101)))[0], 23, 0.5) << n;
    }
    // Set after the run has ended and still effective, because the status is decided when it is
    // asked for.
    SetSegmentStatus(*model, kEverySegment, 5);
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 0;"), "5");
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 1;"), "2");  // its own rule first
    model->ClearFaults();
    // With the rules gone the finished run shows its own status again, without being repeated.
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 1;"), "0");
}

TEST(Rv5410Faults, ShortEmptyAndOverriddenResultReplies) {
    const auto model = Rv5410();
    SetRv5410Polls(*model, {0, 0, 0});
    // The arguments are segment, group and the number of values kept: 40 of the 94 here, and none
    // at all in the next line, which gives an empty reply and not a missing one.
    LimitResultValues(*model, 0, 101, 40);
    LimitResultValues(*model, 1, 2, 0);
    LimitResultValues(*model, kEverySegment, 3, 12);
    model->OverrideValue(1, "101", 0, 30.5);
    model->OverrideValue(kEverySegment, "3", kEveryValue, -999);
    WriteAndRun(*model, 2);
    EXPECT_EQ(Numbers(Ask(*model, Result(0, 101))).size(), 40u);
    EXPECT_EQ(Ask(*model, Result(1, 2)), "");
    // Both rules for group 3 apply together: every value is overridden and the reply is cut to 12.
    EXPECT_EQ(Numbers(Ask(*model, Result(1, 3))), std::vector<double>(12, -999));
    // The limit on group 2 was set for segment 1 only, so segment 0 keeps all 22 values.
    EXPECT_EQ(Numbers(Ask(*model, Result(0, 2))).size(), 22u);
    const std::vector<double> overridden = Numbers(Ask(*model, Result(1, 101)));
    ASSERT_EQ(overridden.size(), 94u);
    EXPECT_EQ(overridden[0], 30.5);
    // Only index 0 was overridden. Its neighbour still follows the segment's 23 dBm and not the
    // forced 30.5.
    EXPECT_NEAR(overridden[1], 23.4, 0.1);
    // A group the tester does not have, a segment out of range.
    EXPECT_EQ(Ask(*model, Result(0, 4)), "<none>");
    EXPECT_EQ(Ask(*model, "NR_TXMEASRESULT? 1000,101;"), "<none>");
    EXPECT_EQ(Ask(*model, "SYSERRALL?"), "-224,\"Illegal parameter value\",-222,\"Data out of range\"");
}

// --- in process, on the test clock ---------------------------------------------------------------

// A query through the GPIB calls: write, then read up to the reply's end.
std::string GpibQuery(int ud, const std::string& message) {
    ibwrt(ud, message.data(), static_cast<long>(message.size()));
    char buffer[1024];
    ibrd(ud, buffer, sizeof buffer);
    // ibrd does not end the text with a null; the number of bytes it transferred is in user_ibcntl
    // and gives the length.
    std::string reply(buffer, static_cast<std::size_t>(user_ibcntl));
    if (!reply.empty() && reply.back() == '\n')
        reply.pop_back();
    return reply;
}

TEST(Rv5410InProcess, TheGpibStandInReachesItAndTheTestClockRunsItsWaits) {
    const auto model = Rv5410();
    model->NeverCompleteRuns(1);
    // Each reply costs 2 ms on the clock, which the elapsed time at the end of the test includes.
    model->SetAnswerDelayMs(2);
    InProcessTester endpoint(model, "GPIB0::20::INSTR");
    ASSERT_TRUE(endpoint.registered());
    // Time moves only through this clock, so the wait below passes without real waiting and its
    // length can be compared exactly.
    kora::win32::ManualClock clock(1000);
    // Board 0 and primary address 20 must match the resource name the endpoint was registered
    // under.
    const int ud = ibdev(0, 20, 0, kora::gpib::T3s, 1, 0);
    ASSERT_GE(ud, 0);
    EXPECT_EQ(GpibQuery(ud, "SYST:LANG NAT;*IDN?"), "MORGAL,RV5410,SIM0001,1.00,RVK31");
    for (int n = 0; n < 2; ++n) {
        const std::string segment = SegmentCommand(n);
        // A segment message has no reply, so it is written without a read after it.
        ibwrt(ud, segment.data(), static_cast<long>(segment.size()));
    }
    EXPECT_EQ(GpibQuery(ud, "SEQERR?"), "0");
    EXPECT_EQ(GpibQuery(ud, RunCommand(1)), "0");
    // The wait of a 25 s limit: a poll every 10 ms while the reply begins
    // with 9, at most 2499 polls.
    const ULONGLONG start = kora::win32::GetTickCount64();
    // Counting from 1 and stopping before 2500 gives 2499 polls. Leaving the loop at q = 2500
    // therefore means that no poll ever answered anything but 9.
    int q = 1;
    for (; q < 25000 / 10; ++q) {
        if (GpibQuery(ud, "SEQSEGSTAT? 0;")[0] != '9')
            break;
        kora::win32::Sleep(10);
    }
    EXPECT_EQ(q, 2500);
    EXPECT_EQ(kora::win32::GetTickCount64() - start, 2499u * (10 + 2));  // the pauses and the replies' latency
    ibonl(ud, 0);
    const std::vector<std::string> received = model->ReceivedMessages();
    EXPECT_EQ(std::count(received.begin(), received.end(), "SEQSEGSTAT? 0;"), 2499);
    EXPECT_EQ(received.front(), "SYST:LANG NAT;*IDN?");
}

// --- the program -----------------------------------------------------------------------------------

TEST(Rv5410Program, OptionsReachTheModel) {
    // One model takes all the options at once. Where an option has a count, "*" stands for no end
    // to it and 0 for not at all, as with --never-load 0.
    const auto model = FromOptions({"--model", "rv5410", "--load-polls", "0", "--arm-polls", "1", "--run-polls",
                                    "1", "--segment-status", "1,5", "--trigger-timeout", "0", "--sequence-error",
                                    "ilvl,0,1", "--load-status", "NRTDD|3|*", "--never-load", "0",
                                    "--result-values", "*,2,7", "--package-file", "RVW50_EXTRA=2.10", "--value",
                                    "0,101,15,4.5", "--sw-options", "RVK02,RVK31"});
    EXPECT_EQ(Ask(*model, "*IDN?"), "MORGAL,RV5410,SIM0001,1.00,RVK02,RVK31");
    // Asked twice to show that the forced status does not run out.
    EXPECT_EQ(Ask(*model, LoadQuery("RVW48_NRTDD_0001", true)), "3");
    EXPECT_EQ(Ask(*model, LoadQuery("RVW48_NRTDD_0001", true)), "3");
    // With no load polls, ESR0? reports the load complete within the same message that started it.
    // The package is known only through --package-file.
    EXPECT_EQ(Ask(*model, "SOUR:GPRF:GEN:ARB:FILE:LOAD 'RVW50_EXTRA';ESR0?"), "1");
    EXPECT_EQ(Ask(*model, "SOUR:GPRF:GEN:ARB:FILE:VERS? 'RVW50_EXTRA'"), "2.10");
    model->Handle(SegmentCommand(0));
    model->Handle(SegmentCommand(1));
    // The kind was given in lower case and is accepted. The forced error shows in the plain check
    // as 1 and, by kind, as one error at segment 0.
    EXPECT_EQ(Ask(*model, "SEQERR?;SEQERR? ILVL"), "1;1,0");
    ASSERT_EQ(Ask(*model, RunCommand(1)), "0");
    EXPECT_EQ(Ask(*model, "ESR2?;ESR2?"), "0;1");
    EXPECT_EQ(PollUntilDone(*model, 10), 2);
    // Segment 0, which PollUntilDone asks for, ends with status 0; the rule 1,5 affects only
    // segment 1.
    EXPECT_EQ(Ask(*model, "SEQSEGSTAT? 1;"), "5");
    EXPECT_EQ(Numbers(Ask(*model, Result(0, 2))).size(), 7u);
    EXPECT_EQ(Numbers(Ask(*model, Result(0, 101)))[15], 4.5);

    const auto single = FromOptions({"--model", "rv5410-single", "--run-polls", "0"});
    EXPECT_EQ(Ask(*single, "*IDN?"), "MORGAL,RV5410,SIM0001,1.00");
    EXPECT_EQ(FromOptions({"--model", "rv5410", "--without", "RVK31"})->Profile().Has("RVK31"), false);

    // Each row names a model first, because these options belong to certain models: the last row
    // is refused only since cmw has no --run-polls.
    for (const std::vector<std::string>& arguments : std::vector<std::vector<std::string>>{
             {"--model", "rv5410", "--run-polls", "-1"},
             {"--model", "rv5410", "--segment-status", "1"},
             {"--model", "rv5410", "--sequence-error", "SPEED,1"},
             {"--model", "rv5410", "--load-status", "X|many"},
             {"--model", "rv5410", "--result-values", "1,4,2"},
             {"--model", "rv5410", "--package-file", "=1"},
             {"--model", "cmw", "--run-polls", "1"}}) {
        TesterOptions options;
        std::string error;
        // Index 2 is the option under test; the two arguments before it are --model and its name.
        EXPECT_FALSE(ParseTesterOptions(arguments, options, error)) << arguments[2];
        EXPECT_FALSE(error.empty());
    }
}

TEST(Rv5410Program, HelpNamesTheModelsAndTheirOptions) {
    // The text comes straight from TesterUsage, so no process is started for it.
    const std::string help = TesterUsage();
    for (const char* text : {"rv5410", "rv5410-single", "--load-polls", "--arm-polls", "--run-polls",
                             "--segment-status", "--trigger-timeout", "--sequence-error", "--load-status",
                             "--never-load", "--result-values", "--package-file"})
        EXPECT_NE(help.find(text), std::string::npos) << text;
}

TEST(Rv5410Program, TheSingleVariantAsAProcessWithItsTranscript) {
    kora_test::ScratchFolder folder;
    const auto transcript = folder / "transcript.txt";
    TesterProcess process;
    std::string error;
    ASSERT_TRUE(process.Start(KORA_SIM_TESTER,
                              {"--model", "rv5410-single", "--transcript", transcript.string(), "--run-polls", "2",
                               "--segment-status", "0,2"},
                              &error))
        << error;
    auto link = kora::instruments::OpenSocketLink("127.0.0.1", process.Port(), 5000);
    ASSERT_NE(link, nullptr);
    // Writes a message and returns its reply with the newline still on it, unlike Ask. The write
    // is checked with EXPECT because ASSERT cannot be used in a lambda that returns a value.
    const auto query = [&](const std::string& message) {
        EXPECT_TRUE(link->Write(message + "\n", true));
        char buffer[1024];
        const auto read = link->Read(buffer, sizeof buffer, '\n', 5000);
        return std::string(buffer, read.count);
    };
    EXPECT_EQ(query("SYST:LANG NAT;*IDN?"), "MORGAL,RV5410,SIM0001,1.00\n");
    // Written without `query`, since no reply follows and a read would only wait.
    ASSERT_TRUE(link->Write(SegmentCommand(0) + "\n", true));
    EXPECT_EQ(query("SEQERR?"), "0\n");
    EXPECT_EQ(query(RunCommand(0)), "0\n");
    EXPECT_EQ(query("SEQSEGSTAT? 0;"), "9\n");
    EXPECT_EQ(query("SEQSEGSTAT? 0;"), "9\n");
    // After the two running polls the forced status 2 takes the place of 0, and the full 94 values
    // can still be fetched.
    EXPECT_EQ(query("SEQSEGSTAT? 0;"), "2\n");
    EXPECT_EQ(Numbers(query(Result(0, 101))).size(), 94u);
    link.reset();
    EXPECT_EQ(process.Stop(), 0);
    const std::string text = kora_test::ReadFileBytes(transcript);
    EXPECT_NE(text.find("> SYST:LANG NAT;*IDN?\n< MORGAL,RV5410,SIM0001,1.00\n"), std::string::npos) << text;
    // A message without a reply leaves no "<" line, so the next message follows it directly in the
    // transcript.
    EXPECT_NE(text.find("> " + SegmentCommand(0) + "\n> SEQERR?\n< 0\n"), std::string::npos) << text;
    EXPECT_NE(text.find("> SEQSEGSTAT? 0;\n< 2\n"), std::string::npos) << text;
}

}  // namespace
