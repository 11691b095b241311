// Every fault the simulator can inject, each on the lines it is aimed at and
// nowhere else.
#include <gtest/gtest.h>

#include <memory>

#include "falvo_client.h"

namespace {

using namespace kora::sim::falvo;
using falvo_test::Client;
using falvo_test::Values;
using namespace std::chrono_literals;

const std::string kIdentity = IdentityOf(Model::Falvo5G);

struct Tester {
    // The check is an EXPECT because ASSERT returns from the function, which a constructor does
    // not allow. The options are taken by value, so a test may go on using its own.
    explicit Tester(Options options = {}) : simulator(std::move(options)) { EXPECT_TRUE(simulator.Start()); }
    FalvoSimulator simulator;
};

// A zero connection or occurrence means any. The pattern need only be found within the line:
// "WAVE:LOAD?" also hits "VSG; WAVE:LOAD?".
LineRule Rule(std::string pattern, int connection = 0, int occurrence = 0) {
    LineRule rule;
    rule.pattern = std::move(pattern);
    rule.connection = connection;
    rule.occurrence = occurrence;
    return rule;
}

// A run of two captured segments with power computed, ended.
void RunTwoSegments(Client& c) {
    // Each segment has its own INIT and power computation, so both can be fetched afterwards.
    const std::string segment = "VSA;RLEV 30.0;CAPT:TIME 0.0035;INIT;VSG;QWA:ARM;5G;CALC:POW 0, 1;";
    c.Send("SYS; SEQ1:DEF:INP " + WrapBlock(segment + segment + ";VSG;QWA:ARM;"));
    EXPECT_EQ(c.Query("SEQ:EXEC:HSN?"), "1");
    // *WAI holds this answer back until the run has ended, so the caller can fetch results at
    // once.
    EXPECT_EQ(c.Query("*WAI;ERR:ALL?"), "0,\"No error\"");
}

TEST(FalvoFaults, SilenceWithholdsTheRepliesItIsAimedAt) {
    Options options;
    options.faults.silence = {Rule("*IDN?", 0, 2), Rule("OPT?", 2)};
    Tester t(options);
    // Connections are numbered from 1 in the order they are made. This one is 1 and the next is 2,
    // which the rules and the log checks rely on.
    Client a(t.simulator.Port());
    Client b(t.simulator.Port());
    EXPECT_EQ(a.Query("*IDN?"), kIdentity);
    a.Send("*IDN?");  // the second one on each connection
    EXPECT_TRUE(a.NothingWithin(50ms));
    EXPECT_EQ(a.Query("*idn?"), kIdentity);
    EXPECT_EQ(a.Query("OPT?").substr(0, 10), "0417-TROSK");
    b.Send("OPT?");
    EXPECT_TRUE(b.NothingWithin(50ms));
    EXPECT_TRUE(falvo_test::Logged(t.simulator, EntryKind::Event, "reply withheld (silence)", 2));
}

TEST(FalvoFaults, ADelayHoldsTheLineUntilTheClockHasMoved) {
    // Options keeps only a pointer to the clock, so the clock is declared before the tester and
    // outlives it.
    kora::sim::ManualSimClock clock;
    Options options;
    options.clock = &clock;
    options.faults.delays = {{Rule("WAVE:LOAD?", 1), 5000}};
    Tester t(options);
    Client a(t.simulator.Port());
    Client b(t.simulator.Port());
    a.Send("VSG; WAVE:LOAD?");
    // The clock may move only once the delay has begun. Moved earlier, the 5000 ms would count
    // from the later time and the reply would not come after the two advances.
    ASSERT_TRUE(falvo_test::AwaitLogged(t.simulator, EntryKind::Event, "delayed by 5000 ms", 1));
    EXPECT_EQ(b.Query("VSG; WAVE:LOAD?"), "\"\"");  // other connections go on
    clock.Advance(4999);
    EXPECT_TRUE(a.NothingWithin(30ms));
    clock.Advance(1);
    EXPECT_EQ(a.Reply(), "\"\"");
}

TEST(FalvoFaults, AConnectionIsDroppedAfterItsKthCommand) {
    Options options;
    // The pair reads connection, then command count. A whole line counts as one command: "VSG;POW
    // -10" is the first and *IDN? the second.
    options.faults.dropAfter = {{2, 2}};
    Tester t(options);
    Client a(t.simulator.Port());
    Client b(t.simulator.Port());
    a.Send("VSG;POW -10");
    EXPECT_EQ(a.Query("*IDN?"), kIdentity);
    EXPECT_EQ(a.Query("OPT?").empty(), false);  // connection 1 is not aimed at
    b.Send("VSG;POW -10");
    EXPECT_EQ(b.Query("*IDN?"), kIdentity);  // the second command is still answered
    EXPECT_TRUE(b.ClosedWithin());
    EXPECT_TRUE(falvo_test::Logged(t.simulator, EntryKind::Event, "dropped after command 2", 2));
}

TEST(FalvoFaults, RepliesCanBeShortEmptyOrCutOff) {
    Options options;
    options.faults.replies = {{Rule("FETC:SEGM2:POW?"), "0"}, {Rule("OPT?"), ""}, {Rule("MEM:STR"), "#0 #x\n"}};
    // Five bytes of the second identity reply are sent and the connection closes. They have no
    // line feed, so they never become a reply and are looked for in pending().
    options.faults.cutReplies = {{Rule("*IDN?", 0, 2), 5}};
    Tester t(options);
    Client c(t.simulator.Port());
    RunTwoSegments(c);
    EXPECT_EQ(Values(c.Query("5G;FETC:SEGM1:POW?")).size(), 2u);
    EXPECT_EQ(c.Query("5G;FETC:SEGM2:POW?"), "0");
    EXPECT_EQ(c.Query("OPT?"), "");
    EXPECT_EQ(c.Query("MEM:STR:LIST?;"), "#0 #x");  // a reply may carry any bytes the test wants
    EXPECT_EQ(c.Reply(1s), "");                     // ... its own line feed included
    EXPECT_EQ(c.Query("*IDN?"), kIdentity);
    c.Send("*IDN?");
    EXPECT_TRUE(c.ClosedWithin());
    EXPECT_EQ(c.pending(), kIdentity.substr(0, 5));
}

TEST(FalvoFaults, StatusesChangeTheFetchesOfTheSegmentsNamed) {
    Options options;
    // Segment 0 covers every fetch of that query, even FETC:TXQ? which names no segment. The
    // status replaces only the first value of the reply.
    options.faults.statuses = {{2, "POW?", -12}, {0, "TXQ?", 5}};
    Tester t(options);
    Client c(t.simulator.Port());
    RunTwoSegments(c);
    const auto first = Values(c.Query("5G;FETC:SEGM1:POW?"));
    const auto second = Values(c.Query("5G;FETC:SEGM2:POW?"));
    ASSERT_EQ(second.size(), 2u);
    EXPECT_EQ(first[0], "0");
    EXPECT_EQ(second[0], "-12");
    // A value that cannot be parsed counts as 0 and fails, being 18 away from the expected power.
    EXPECT_NEAR(ParseNumber(second[1]).value_or(0), 18.0, 0.05);  // the values stay
    EXPECT_EQ(Values(c.Query("5G;FETC:SEGM1:TXQ?"))[0], "5");
    EXPECT_EQ(Values(c.Query("5G;FETC:TXQ?"))[0], "5");
}

TEST(FalvoFaults, RepliesCanComeInPieces) {
    kora::sim::ManualSimClock clock;
    Options options;
    options.clock = &clock;
    options.faults.chunkBytes = 8;
    options.faults.chunkGapMs = 10;
    Tester t(options);
    Client c(t.simulator.Port());
    c.Send("*IDN?");
    const std::string whole = kIdentity + "\n";
    std::string received;
    // A last piece shorter than 8 bytes is still counted: 20 bytes would give pieces starting at
    // 0, 8 and 16.
    for (std::size_t piece = 0; piece * 8 < whole.size(); ++piece) {
        const std::string got = c.ReceiveOnce();
        EXPECT_EQ(got, whole.substr(piece * 8, 8)) << piece;
        received += got;
        // The next piece is due only after the clock moves, so nothing may arrive in these 20 ms
        // of real time. ReceiveOnce has taken its bytes out of the buffer, which would otherwise
        // make this check fail at once.
        EXPECT_TRUE(c.NothingWithin(20ms) || received == whole);
        clock.Advance(10);
    }
    EXPECT_EQ(received, whole);
}

TEST(FalvoFaults, TheTesterCanLackTheOscillatorSwitchAndTheMimoOption) {
    Options options;
    options.faults.combinedModule = true;
    options.faults.noMimo = true;
    Tester t(options);
    Client c(t.simulator.Port());
    const std::string syntax = c.Query("VSG; HELP:SYNT? \"FREQ:LOSC:SOUR\";ERR:ALL?;");
    EXPECT_EQ(syntax.find("No error"), std::string::npos);
    EXPECT_EQ(syntax, "-113,\"Undefined header;FREQ:LOSC:SOUR\"");
    // One error is expected, for the oscillator header alone, so FREQ:LINK ON must be known to
    // this tester.
    EXPECT_EQ(c.Query("VSG11;*CLS;FREQ:LINK ON;VSG;FREQ:LOSC:SOUR LO2;ERR:ALL?"),
              "-113,\"Undefined header;FREQ:LOSC:SOUR\"");
    EXPECT_EQ(c.Query("OPT?;").find("0417-TROSK"), std::string::npos);
}

TEST(FalvoFaults, WaveformsCanBeMissingOrAnsweredInCapitals) {
    const std::string file = "/user/nr5g_ul_fs240p0_mu1_bw100_64qam_cid0_nid0_rb273_1ms.iqvsg";
    Options options;
    options.missingFiles = {file};
    options.faults.upperCaseWaveform = true;
    Tester t(options);
    Client c(t.simulator.Port());
    // *OPC? still answers 1 when the load fails. Only the error queue tells, and the loaded name
    // stays empty.
    EXPECT_EQ(c.Query("VSG; WAVE:LOAD '" + file + "';*WAI;*OPC?;ERR:ALL?"),
              "1;-256,\"File name not found;" + file + "\"");
    EXPECT_EQ(c.Query("VSG; WAVE:LOAD?"), "\"\"");
    const std::string other = "/user/nr5g_ul_fs240p0_mu1_bw020_64qam_cid0_nid0_rb051_1ms.iqvsg";
    c.Send("VSG; WAVE:LOAD '" + other + "'");
    EXPECT_EQ(c.Query("VSG; WAVE:LOAD?"), "\"" + ToUpper(other) + "\"");
}

TEST(FalvoFaults, ARunThatNeverEndsHoldsItsWaitsUntilTheConnectionCloses) {
    kora::sim::ManualSimClock clock;
    Options options;
    options.clock = &clock;
    options.faults.runNeverEnds = true;
    Tester t(options);
    auto c = std::make_unique<Client>(t.simulator.Port());
    c->Send("SYS; SEQ1:DEF:INP " + WrapBlock("VSA;INIT;VSG;TIM1:TIME 0.01;QWA:ARM;;VSG;QWA:ARM;"));
    EXPECT_EQ(c->Query("SEQ:EXEC:HSN?"), "1");
    c->Send("*WAI;ERR:ALL?");
    // The clock counts milliseconds, so this is over eleven days against a run of 10 ms.
    clock.Advance(1000000000);
    EXPECT_TRUE(c->NothingWithin(50ms));
    // Destroying the client closes its socket, which must free the waiting connection.
    c.reset();
    EXPECT_TRUE(falvo_test::AwaitLogged(t.simulator, EntryKind::Close, ""));
    // A run that ends again once the fault is lifted.
    t.simulator.SetFaults({});
    Client d(t.simulator.Port());
    d.Send("SYS; SEQ1:DEF:INP " + WrapBlock("VSA;INIT;VSG;TIM1:TIME 0.01;QWA:ARM;;VSG;QWA:ARM;"));
    EXPECT_EQ(d.Query("SEQ:EXEC:HSN?"), "1");
    d.Send("*OPC?");
    // TIM1 is 0.01 s, so 10 ms is just enough to end the run. The SEQ:EXEC:HSN? answer was read
    // first, so the run had begun before the clock moved.
    clock.Advance(10);
    EXPECT_EQ(d.Reply(), "1");
}

}  // namespace

namespace {

TEST(FalvoFaults, AStationThatStopsReadingDoesNotHoldUpTheStop) {
    Options options;
    // This is 16 MiB, far more than the sockets will buffer while the client reads nothing.
    options.faults.replies = {{Rule("*IDN?"), std::string(16u << 20, 'x')}};
    auto t = std::make_unique<Tester>(options);
    Client c(t->simulator.Port());
    c.Send("*IDN?");  // never read: the reply fills the socket's buffers
    // The reply must be under way before the tester is destroyed, or the stop would not meet a
    // blocked send.
    ASSERT_TRUE(falvo_test::AwaitLogged(t->simulator, EntryKind::Reply, "xxxx"));
    t.reset();  // stops and joins every thread
    // connected() only tells that this side's descriptor is still open. The real check is that the
    // reset above returned.
    EXPECT_TRUE(c.connected());
}

}  // namespace
