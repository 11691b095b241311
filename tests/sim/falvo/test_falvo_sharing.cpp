// One tester shared by many connections: token numbers, requests granted in
// arrival order, waits that run out, release by command and by a closed
// connection, and the holders that never give a token back.
#include <gtest/gtest.h>

#include <memory>

#include "falvo_client.h"

namespace {

using namespace kora::sim::falvo;
using falvo_test::AwaitLogged;
using falvo_test::Client;
using namespace std::chrono_literals;

const std::string kMap = "TOK:NAME:MAP:REQ? \"VantorTools_Generic_Lock\"";
const std::string kRequest = "TOK:REQ:TIM 120; TOK5:REQ?";
const std::string kRelease = "*WAI; TOK5:REL;";

struct Tester {
    explicit Tester(Options options = {}) : simulator(std::move(options)) { EXPECT_TRUE(simulator.Start()); }
    FalvoSimulator simulator;
};

// A connection that has mapped the token name.
std::unique_ptr<Client> Station(const Tester& t) {
    auto c = std::make_unique<Client>(t.simulator.Port());
    EXPECT_EQ(c->Query(kMap), "5");
    return c;
}

// Sends the request and waits until the simulator has queued it.
void RequestAndWait(const Tester& t, Client& c, int connection) {
    ASSERT_TRUE(c.Send(kRequest));
    ASSERT_TRUE(AwaitLogged(t.simulator, EntryKind::Event, "token 5 busy", connection));
}

TEST(FalvoSharing, EveryNameMapsToOneNumberTesterWide) {
    Options options;
    options.firstTokenNumber = 1001;  // outside what a station expects, for its own tests
    Tester t(options);
    Client a(t.simulator.Port());
    Client b(t.simulator.Port());
    EXPECT_EQ(a.Query("TOK:NAME:MAP:REQ? \"first\""), "1001");
    EXPECT_EQ(b.Query("TOK:NAME:MAP:REQ? \"second\""), "1002");
    EXPECT_EQ(b.Query("TOK:NAME:MAP:REQ? \"first\""), "1001");
    EXPECT_EQ(t.simulator.TokenNumber("second"), 1002);
    EXPECT_EQ(a.Query("TOK:NAME:MAP:REQ?;ERR:ALL?"), "-109,\"Missing parameter;TOK:NAME:MAP:REQ?\"");
    // A number never mapped is refused.
    EXPECT_EQ(a.Query("TOK7:REQ?;ERR:ALL?"), "0;-222,\"Data out of range;TOK7:REQ?\"");
}

TEST(FalvoSharing, RequestsAreGrantedInArrivalOrder) {
    Tester t;
    auto a = Station(t);
    auto b = Station(t);
    auto c = Station(t);
    EXPECT_EQ(a->Query(kRequest), "1");
    EXPECT_EQ(a->Query(kRequest), "1");  // held already: at once
    EXPECT_EQ(t.simulator.TokenHolder(5), 1);
    RequestAndWait(t, *b, 2);
    RequestAndWait(t, *c, 3);
    EXPECT_TRUE(b->NothingWithin(50ms));
    a->Send(kRelease);
    EXPECT_EQ(b->Reply(), "1");
    EXPECT_TRUE(c->NothingWithin(50ms));
    EXPECT_EQ(t.simulator.TokenHolder(5), 2);
    b->Send(kRelease);
    EXPECT_EQ(c->Reply(), "1");
    // A release by a connection that does not hold the token changes nothing.
    EXPECT_EQ(a->Query("*WAI; TOK5:REL;ERR:ALL?"), "-221,\"Settings conflict;TOK5:REL (not held)\"");
    EXPECT_EQ(t.simulator.TokenHolder(5), 3);
}

TEST(FalvoSharing, ARequestIsRefusedWhenItsWaitRunsOut) {
    kora::sim::ManualSimClock clock;
    Options options;
    options.clock = &clock;
    Tester t(options);
    auto a = Station(t);
    auto b = Station(t);
    EXPECT_EQ(a->Query(kRequest), "1");
    RequestAndWait(t, *b, 2);
    clock.Advance(119999);
    EXPECT_TRUE(b->NothingWithin(30ms));
    clock.Advance(1);
    EXPECT_EQ(b->Reply(), "0");
    EXPECT_TRUE(falvo_test::Logged(t.simulator, EntryKind::Event, "token 5 refused after the wait of 120.000 s", 2));
    // A connection that never set a wait is answered at once.
    auto c = Station(t);
    EXPECT_EQ(c->Query("TOK5:REQ?"), "0");
}

TEST(FalvoSharing, TheTimeScaleShortensTheWait) {
    Options options;
    options.timeScale = 0.001;  // 120 s become 120 ms
    options.faults.phantomHolder = true;
    Tester t(options);
    auto a = Station(t);
    EXPECT_EQ(t.simulator.TokenHolder(5), -1);
    EXPECT_EQ(a->Query(kRequest, 10s), "0");
}

TEST(FalvoSharing, AClosedConnectionFreesItsTokenAndLeavesTheQueue) {
    Tester t;
    auto a = Station(t);
    auto b = Station(t);
    auto c = Station(t);
    EXPECT_EQ(a->Query(kRequest), "1");
    RequestAndWait(t, *b, 2);
    RequestAndWait(t, *c, 3);
    b->Close();  // a waiter goes away
    ASSERT_TRUE(AwaitLogged(t.simulator, EntryKind::Close, "", 2));
    a->Close();  // the holder goes away without releasing
    EXPECT_EQ(c->Reply(), "1");
    EXPECT_TRUE(falvo_test::Logged(t.simulator, EntryKind::Event, "token 5 freed (connection closed)", 1));
    EXPECT_EQ(t.simulator.TokenHolder(5), 3);
}

TEST(FalvoSharing, AHolderThatDiesDuringADelayedReplyFreesItsToken) {
    Options options;
    options.faults.delays = {{LineRule{1, 0, "WAVE:LOAD?"}, 600000}};
    Tester t(options);
    auto a = Station(t);
    auto b = Station(t);
    EXPECT_EQ(a->Query(kRequest), "1");
    a->Send("VSG; WAVE:LOAD?");
    ASSERT_TRUE(AwaitLogged(t.simulator, EntryKind::Event, "delayed by 600000 ms", 1));
    RequestAndWait(t, *b, 2);
    a.reset();  // the station's process ends while its reply is held back
    EXPECT_EQ(b->Reply(), "1");
    EXPECT_EQ(t.simulator.TokenHolder(5), 2);
}

TEST(FalvoSharing, AWedgedHolderKeepsItsTokenThroughReleaseAndClose) {
    kora::sim::ManualSimClock clock;
    Options options;
    options.clock = &clock;
    options.faults.wedgedHolder = 1;
    Tester t(options);
    auto a = Station(t);
    auto b = Station(t);
    EXPECT_EQ(a->Query(kRequest), "1");
    a->Send(kRelease);
    ASSERT_TRUE(AwaitLogged(t.simulator, EntryKind::Event, "release ignored (wedged holder)", 1));
    a->Close();
    ASSERT_TRUE(AwaitLogged(t.simulator, EntryKind::Event, "stays held (wedged holder)", 1));
    EXPECT_EQ(t.simulator.TokenHolder(5), -1);
    RequestAndWait(t, *b, 2);
    clock.Advance(120000);
    EXPECT_EQ(b->Reply(), "0");
}

TEST(FalvoSharing, RefusingTokensAnswersAtOnce) {
    Options options;
    options.faults.refuseTokens = true;
    Tester t(options);
    auto a = Station(t);
    EXPECT_EQ(a->Query(kRequest), "0");
    EXPECT_EQ(t.simulator.TokenHolder(5), 0);
}

TEST(FalvoSharing, ChangesWhileAnotherHoldsTheTokenAreMarked) {
    Tester t;
    auto a = Station(t);
    auto b = Station(t);
    EXPECT_EQ(a->Query(kRequest), "1");
    // The holder's own changes, and the other's harmless commands, are not marked.
    a->Send("VSG;MRST;VSA;MRST;ROUT;MRST;");
    EXPECT_EQ(b->Query("CHAN1;*WAI;ERR:ALL?;CRST;FORM:READ:DATA ASC;SEQ:CMEM OFF;SEQ:ABOR:HERR ON;"),
              "0,\"No error\"");
    EXPECT_EQ(b->Query("MEM:STR:LIST?;"), "\"\"");
    EXPECT_FALSE(falvo_test::Logged(t.simulator, EntryKind::Warning, ""));
    b->Send("VSG;POW -20;VSG;FREQ 3500000000");
    ASSERT_TRUE(AwaitLogged(t.simulator, EntryKind::Warning, "POW changes the tester while token 5 is held by "
                                                             "connection 1",
                            2));
    int warnings = 0;
    for (const auto& e : t.simulator.Transcript(2))
        warnings += e.kind == EntryKind::Warning ? 1 : 0;
    EXPECT_EQ(warnings, 1);  // one a command
}

}  // namespace
