// The simulator's front ends through the platform's endpoint links: in
// process, over TCP as a process endpoint, over a plain socket; the same
// answers on each, and what a dropped connection, a reply without its end
// and a binary block look like from the client's side.
#include <gtest/gtest.h>

#include "kora/instrument_endpoints.h"
#include "kora/win32_time.h"
#include "kora_test/scoped_env.h"
#include "tester_fixture.h"

namespace {

using namespace tester_test;
using kora::instruments::EndpointVariable;
using kora::instruments::InstrumentLink;
using kora::instruments::ReadEnd;

// The in-process endpoint is registered under this name and OpenEndpoint is given the same one, so
// both must use this constant for the link to find the model.
constexpr char kResource[] = "TCPIP0::127.0.0.1::5025::SOCKET";

// The text keeps the line feed that ended the reply, so expected strings in the tests carry "\n".
// The end tells a whole reply (TermChar) from a silent peer (Timeout) and a lost connection
// (Closed).
struct Reply {
    std::string text;
    ReadEnd end;
};

// Sends the message with a line feed added and reads up to the next line feed. It returns a value,
// so it can use EXPECT but not ASSERT, and the caller goes on after a failed write.
Reply Exchange(InstrumentLink& link, const std::string& message, bool expectReply, DWORD timeoutMs = 5000) {
    EXPECT_TRUE(link.Write(message + "\n", true));
    // Nothing is read here: a read would wait out its timeout. The Timeout returned is a filler,
    // not something observed.
    if (!expectReply)
        return {"", ReadEnd::Timeout};
    char buffer[8192];
    // The string is built from the count, as the buffer gets no closing zero. A reply longer than
    // the buffer would not come back whole.
    const auto result = link.Read(buffer, sizeof buffer, '\n', timeoutMs);
    return {std::string(buffer, result.count), result.end};
}

// A session a plug-in might have: identity, a refused command, a segment, a
// run, fetches, the abort.
std::vector<std::pair<std::string, bool>> Script(Form form) {
    // Each message goes with whether it is answered; the two marked false hold no query. Of the 14
    // messages 12 are answered, a number the first test relies on, together with the positions of
    // the replies.
    return {
        {"*IDN?", true},
        {"*RST;*CLS;*OPC?;:SYST:ERR?;", true},
        {":CONF:NRS:MEAS:MEV:DMOD;*OPC?;:SYST:ERR?;", true},
        {"CONF:NRS:MEAS:MEV:LIST:SEGM1:SEM 1,ON,ON,ON;", false},
        {SegmentBlock(form, 1), true},
        {SegmentBlock(form, 2), true},
        {":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN20 ON,0.02e+6,0.98e+6,-13.00,K030;", false},
        {ArmBlock(2), true},
        {":FETC:NRS:MEAS:MEV:STAT:ALL?;", true},
        {FetchQuery(1, "MOD:AVER"), true},
        {FetchQuery(2, "ACLR:AVER"), true},
        {FetchQuery(2, "SEM:MARG:MIN:POS"), true},
        {FetchQuery(3, "MOD:AVER") + ":SYST:ERR?;", true},
        {":ABORT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;", true},
    };
}

// Replies are numbered by answered message, not by message: the status query is the ninth message
// but reply 6, since two earlier messages are silent and counting starts at 0.
std::vector<std::string> RunScript(InstrumentLink& link, Form form) {
    std::vector<std::string> replies;
    for (const auto& [message, expectReply] : Script(form)) {
        const Reply reply = Exchange(link, message, expectReply);
        if (expectReply) {
            // A reply that stops without its line feed fails here with the message named, before
            // the texts are compared.
            EXPECT_EQ(reply.end, ReadEnd::TermChar) << message;
            replies.push_back(reply.text);
        }
    }
    return replies;
}

// With a duration factor of 0 a run takes no time, so the status query straight after the arm
// block already reads RDY and the script needs no polling.
std::shared_ptr<TesterModel> FastModel(const char* name) {
    auto model = MakeTester(name);
    model->SetDurationFactor(0);
    return model;
}

// Runs one script over three links and compares the replies text by text. The TCP side has a model
// of its own, so nothing left from the in-process run can colour its answers.
TEST(TesterFrontEnds, InProcessAndTcpGiveTheSameAnswers) {
    for (const char* name : {"cmw", "t6290"}) {
        const auto inProcessModel = FastModel(name);
        const Form form = FormOf(*inProcessModel);
        std::vector<std::string> inProcess;
        {
            // The endpoint is declared before the link, so the link is destroyed first and never
            // outlives the endpoint it talks to.
            InProcessTester endpoint(inProcessModel, kResource);
            ASSERT_TRUE(endpoint.registered());
            auto link = kora::instruments::OpenEndpoint(kResource, EndpointVariable::Visa, 1000);
            ASSERT_NE(link, nullptr);
            inProcess = RunScript(*link, form);
        }

        const auto tcpModel = FastModel(name);
        TcpTesterServer server(tcpModel);
        // Port 0 lets the system pick a free port; Port() gives the number the clients then need.
        ASSERT_TRUE(server.Listen(0));
        std::vector<std::string> processEndpoint, plainSocket;
        {
            // The variable maps the GPIB address to the server's port. It must be set before
            // OpenEndpoint looks the address up, and it is restored at the end of the scope.
            kora_test::ScopedEnv env(kora::instruments::GPIB_DEVICES_VARIABLE,
                                     "GPIB0::20::INSTR=" + std::to_string(server.Port()));
            auto link = kora::instruments::OpenEndpoint("GPIB0::20::INSTR", EndpointVariable::Gpib, 2000);
            ASSERT_NE(link, nullptr);
            processEndpoint = RunScript(*link, form);
        }
        {
            auto link = kora::instruments::OpenSocketLink("127.0.0.1", server.Port(), 2000);
            ASSERT_NE(link, nullptr);
            // This second pass meets the model as the first pass left it. The replies still have
            // to match, so the script's own reset has to clear what matters.
            plainSocket = RunScript(*link, form);
        }
        EXPECT_EQ(inProcess, processEndpoint) << name;
        EXPECT_EQ(inProcess, plainSocket) << name;
        // Stops the test when replies are lacking, since the next checks index into the vector.
        ASSERT_EQ(inProcess.size(), 12u);
        // The DMOD command was sent without a value: *OPC? still answers 1, and the error query
        // after it reports the missing parameter.
        EXPECT_EQ(inProcess[2], "1;-109,\"Missing parameter\"\n");
        EXPECT_EQ(inProcess[6].substr(0, 3), "RDY");
        EXPECT_EQ(server.Connections(), 2);
        // Each connection's messages are in the transcript, in order.
        EXPECT_EQ(tcpModel->ReceivedMessages().size(), 2 * Script(form).size());
        EXPECT_EQ(inProcessModel->TranscriptText(), [&] {
            // The TCP model saw the script twice; its first pass reads alike.
            const std::string text = tcpModel->TranscriptText();
            // Cutting at half the length works only while both passes write transcripts of equal
            // length.
            return text.substr(0, text.size() / 2);
        }());
    }
}

TEST(TesterFrontEnds, TcpClosesADroppedConnectionAndTakesTheNextOne) {
    const auto model = FastModel("t6290");
    // Must be set before the blocks are sent: the connection goes after the second segment block,
    // whose own reply still arrives.
    model->DropAfterSegment(2);
    TcpTesterServer server(model);
    ASSERT_TRUE(server.Listen(0));
    auto link = kora::instruments::OpenSocketLink("127.0.0.1", server.Port(), 2000);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(Exchange(*link, SegmentBlock(Form::T6290, 1), true).text, std::string(kBlockPasses) + "\n");
    EXPECT_EQ(Exchange(*link, SegmentBlock(Form::T6290, 2), true).text, std::string(kBlockPasses) + "\n");
    // The result is left unchecked: whether a write succeeds on a connection the peer has just
    // closed depends on timing. The read below settles it.
    link->Write("*OPC?\n", true);
    char buffer[64];
    const auto after = link->Read(buffer, sizeof buffer, '\n', 2000);
    EXPECT_EQ(after.count, 0u);
    // Over TCP the client sees the drop as Closed at once, not as a timeout.
    EXPECT_EQ(after.end, ReadEnd::Closed);
    auto next = kora::instruments::OpenSocketLink("127.0.0.1", server.Port(), 2000);
    ASSERT_NE(next, nullptr);
    // The drop spends itself: a new connection to the same server and model is answered as usual.
    EXPECT_EQ(Exchange(*next, "*OPC?", true).text, "1\n");
    EXPECT_NE(model->TranscriptText(true).find("# connection dropped\n"), std::string::npos);
}

TEST(TesterFrontEnds, InProcessADroppedConnectionAnswersNothingUntilReconnected) {
    kora::win32::ManualClock clock;
    // Waits move this clock on, so the 500 ms read below times out without 500 ms of real time.
    clock.SetWaitsAdvance(true);
    const auto model = FastModel("cmw");
    model->DropAfterSegment(1);
    InProcessTester endpoint(model, kResource);
    auto link = kora::instruments::OpenEndpoint(kResource, EndpointVariable::Visa, 1000);
    ASSERT_NE(link, nullptr);
    EXPECT_EQ(Exchange(*link, SegmentBlock(Form::Cmw, 1), true).text, std::string(kBlockPasses) + "\n");
    EXPECT_TRUE(endpoint.Dropped());
    // In process there is no socket to close, so the same drop shows as an empty read that times
    // out.
    const Reply none = Exchange(*link, "*OPC?", true, 500);
    EXPECT_EQ(none.text, "");
    EXPECT_EQ(none.end, ReadEnd::Timeout);
    // The link opened before the drop works again after this; the TCP test has to open a new one.
    endpoint.Reconnect();
    EXPECT_EQ(Exchange(*link, "*OPC?", true).text, "1\n");
}

TEST(TesterFrontEnds, AReplyWithoutItsEndLeavesTheReadWaiting) {
    kora::win32::ManualClock clock;
    clock.SetWaitsAdvance(true);
    const auto model = FastModel("cmw");
    model->AddAnswerFault({AnswerFault::Kind::Unterminated, "STAT:ALL", 1, "", 0});
    InProcessTester endpoint(model, kResource);
    auto link = kora::instruments::OpenEndpoint(kResource, EndpointVariable::Visa, 1000);
    ASSERT_NE(link, nullptr);
    // The characters that did arrive are handed over, but without a line feed the read waits out
    // its limit and ends in Timeout.
    const Reply partial = Exchange(*link, ":FETC:NRS:MEAS:MEV:STAT:ALL?;", true, 500);
    EXPECT_EQ(partial.text, "OFF,INV,INV");
    EXPECT_EQ(partial.end, ReadEnd::Timeout);
}

TEST(TesterFrontEnds, LatencyIsSpentOnTheTestClockInProcess) {
    kora::win32::ManualClock clock(0);
    const auto model = FastModel("cmw");
    model->SetCommandDelayMs(3);
    model->SetAnswerDelayMs(40);
    InProcessTester endpoint(model, kResource);
    auto link = kora::instruments::OpenEndpoint(kResource, EndpointVariable::Visa, 1000);
    ASSERT_NE(link, nullptr);
    const auto before = clock.NowMs();
    EXPECT_EQ(Exchange(*link, "*OPC?;:SYST:ERR?", true).text, std::string(kBlockPasses) + "\n");
    // The command delay counts per command and the answer delay once per message: two commands at
    // 3 ms and one answer at 40 ms make 46 ms, although both commands are queries.
    EXPECT_EQ(clock.NowMs() - before, 2 * 3 + 40u);
}

TEST(TesterFrontEnds, ABinaryBlockWithLineFeedsStaysInItsMessage) {
    const auto model = FastModel("cmw");
    TcpTesterServer server(model);
    ASSERT_TRUE(server.Listen(0));
    auto link = kora::instruments::OpenSocketLink("127.0.0.1", server.Port(), 2000);
    ASSERT_NE(link, nullptr);
    // "#14" announces four bytes with one length digit: a, line feed, b, c. The line feed among
    // them is data and must not split the message. *WAI takes no parameter, hence the -108 read
    // next.
    EXPECT_EQ(Exchange(*link, "*IDN?;*WAI #14a\nbc", true).text, "Rohde&Schwarz,CMW,SIM100001,3.7.171\n");
    EXPECT_EQ(Exchange(*link, ":SYST:ERR?", true).text, "-108,\"Parameter not allowed\"\n");
    EXPECT_EQ(model->ReceivedMessages(), (std::vector<std::string>{"*IDN?;*WAI #14a\nbc", ":SYST:ERR?"}));
}

// A block whose last byte is a line feed may end its message (a client that
// writes a text ending in CR LF as one block with END): the next byte starts
// the next message, or, when nothing follows, the message ends after a pause.
TEST(TesterFrontEnds, ABlockEndingInALineFeedEndsItsMessage) {
    const auto model = FastModel("cmw");
    TcpTesterServer server(model);
    ASSERT_TRUE(server.Listen(0));
    auto link = kora::instruments::OpenSocketLink("127.0.0.1", server.Port(), 2000);
    ASSERT_NE(link, nullptr);
    // "#12" announces two bytes, a and a line feed, so the block uses up the line feed that would
    // have ended the message. "*IDN?" must then be taken as a message of its own.
    ASSERT_TRUE(link->Write("*WAI #12a\n*IDN?\n", true));
    char buffer[256];
    auto result = link->Read(buffer, sizeof buffer, '\n', 5000);
    EXPECT_EQ(std::string(buffer, result.count), "Rohde&Schwarz,CMW,SIM100001,3.7.171\n");
    ASSERT_TRUE(link->Write("*WAI #12b\n", true));  // nothing follows
    // The 300 ms read finds nothing to fetch; it gives the server the pause after which the
    // message counts as ended.
    result = link->Read(buffer, sizeof buffer, '\n', 300);
    EXPECT_EQ(result.count, 0u);
    // Each of the two *WAI messages queued one error and each query takes one off, so the same
    // text is due twice.
    EXPECT_EQ(Exchange(*link, ":SYST:ERR?", true).text, "-108,\"Parameter not allowed\"\n");
    EXPECT_EQ(Exchange(*link, ":SYST:ERR?", true).text, "-108,\"Parameter not allowed\"\n");
    // The line feed inside a block stays in the recorded message, while the one that only ends a
    // message, as after *IDN?, is dropped.
    EXPECT_EQ(model->ReceivedMessages(),
              (std::vector<std::string>{"*WAI #12a\n", "*IDN?", "*WAI #12b\n", ":SYST:ERR?", ":SYST:ERR?"}));
}

}  // namespace
