// The station's own TCP connection: the device configuration, opening and its
// failures, framing of replies, the bounded waits, and the log lines.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <string>
#include <vector>

#include "FalvoTransport.h"
#include "FalvoUtility.h"
#include "falvo_station.h"
#include "raw_server.h"

namespace {

using falvo_test::Answer;
using falvo_test::ConfigFor;
using falvo_test::RawServer;
using falvo_test::Station;

// ---- framing ---------------------------------------------------------------

struct FramingCase {
    const char* name;
    std::string reply;
    // Index of the ending line feed itself, not one past it: in the plain case twelve characters
    // come before it, so the end is 12.
    std::size_t end;  // npos: incomplete
};

TEST(FalvoReplyScanner, EndsAtTheFirstLineFeedOutsideABlock) {
    const std::size_t npos = std::string::npos;
    // Worked through for "1;#13a\nb;2\n": the '#' at index 2 announces one length digit, that
    // digit announces 3 bytes, so indexes 5 to 7 are payload and the line feed at 6 does not
    // count; the end is the one at 10. A '#' with no valid header after it counts as ordinary
    // text, so "#2A\n" ends at 3.
    const FramingCase cases[] = {
        {"plain", "0,\"No error\"\n", 12},
        {"block holding a line feed", "#15AB\nCD\n", 8},
        {"empty block #0", "#0\n", 2},
        {"'#' then a line feed", "#\nx", 1},
        {"'#' followed by a letter", "a#x\n", 3},
        {"length digits that are not digits", "#2A\n", 3},
        {"block inside a reply", "1;#13a\nb;2\n", 10},
        {"header incomplete", "#1", npos},
        {"length digits incomplete", "#25", npos},
        {"payload incomplete", "#15AB\nC", npos},
        {"no line feed yet", "1,2,3", npos},
    };
    for (const FramingCase& c : cases) {
        falvo::ReplyScanner scanner;
        EXPECT_EQ(scanner.FindEnd(c.reply), c.end) << c.name;
    }
}

// A reply arrives in pieces, so the end must not depend on where the pieces are cut. The second
// reply ends at index 14, past a block of three line feeds and an empty one; the third holds a
// million line feeds as payload and ends at 1000009.
TEST(FalvoReplyScanner, APieceAtATimeFindsTheSameEnd) {
    for (const std::string& reply : {std::string("#15AB\nCD\n"), std::string("0,#203\n\n\n;#0;x\n"),
                                     std::string("#") + "71000000" + std::string(1000000, '\n') + "\n"}) {
        falvo::ReplyScanner whole;
        const std::size_t expected = whole.FindEnd(reply);
        ASSERT_NE(expected, std::string::npos);
        // One scanner is kept for all the prefixes of a reply; each call gets the whole text so
        // far, not just the new piece, and the result is an index into that whole text.
        falvo::ReplyScanner scanner;
        std::size_t found = std::string::npos;
        for (std::size_t size = 1; size <= reply.size() && found == std::string::npos; size += 7)
            found = scanner.FindEnd(std::string_view(reply).substr(0, size));
        // Steps of 7 from 1 can pass over the full length: the first reply has 9 characters and is
        // tried at 1 and 8, so only this call shows its last line feed.
        if (found == std::string::npos)
            found = scanner.FindEnd(reply);
        EXPECT_EQ(found, expected);
    }
}

// ---- device configuration --------------------------------------------------

TEST(FalvoDeviceConfig, ConnectionAndSwitches) {
    struct Case {
        const char* config;
        bool valid;
        const char* host;
        const char* service;
        // Values expected after parsing. With no item naming it pathLoss is expected true and the
        // other four false, so a row shows a switch working only where it departs from that.
        bool pathLoss, timestamps, combine, capture, referenceLevel;
    };
    // The CONNECT value is split at "::", the second field being the host and the third the
    // service. Two fields are invalid, while a third that is present but empty is valid with an
    // empty service. Only the word true or false, in whatever case, moves a switch here: NO leaves
    // path loss on, and yes or 1 leaves MODULE_COMBINE off.
    const Case cases[] = {
        {"CONNECT=TCPIP0::10.0.0.5::24000::SOCKET|ENABLE_PATHLOSS=false", true, "10.0.0.5", "24000", false,
         false, false, false, false},
        {"CONNECT=TCPIP0::h::1::SOCKET|ENABLE_PATHLOSS=NO", true, "h", "1", true, false, false, false, false},
        {"CONNECT=TCPIP0::h::1::SOCKET|MODULE_COMBINE=true", true, "h", "1", true, false, true, false, false},
        {"CONNECT=TCPIP0::h::1::SOCKET|MODULE_COMBINE=yes|MODULE_COMBINE=1", true, "h", "1", true, false,
         false, false, false},
        // A TRUE switch stays set; ENABLE_PATHLOSS follows its last item.
        {"SEQUENCE_TIMESTAMPS=TRUE|SEQUENCE_TIMESTAMPS=false|ENABLE_PATHLOSS=False|ENABLE_PATHLOSS=x", false,
         "", "", true, true, false, false, false},
        {"SaveCapture=True|USE_TEST_PLAN_REFERENCE_LEVEL=tRuE|SAVECAPTURE=TRUE", false, "", "", true, false,
         false, true, true},
        {"CONNECT=TCPIP0::h", false, "", "", true, false, false, false, false},
        {"CONNECT=TCPIP0::h::1", true, "h", "1", true, false, false, false, false},
        {"CONNECT=TCPIP0::h::", true, "h", "", true, false, false, false, false},
    };
    for (const Case& c : cases) {
        // New objects for each row, since a switch once set stays set and would carry over into
        // the next row.
        falvo::Utility utility;
        falvo::ConnectionConfig connection;
        falvo::ParseDeviceConfig(c.config, utility, connection);
        EXPECT_EQ(connection.valid, c.valid) << c.config;
        EXPECT_EQ(connection.host, c.host) << c.config;
        EXPECT_EQ(connection.service, c.service) << c.config;
        EXPECT_EQ(utility.m_EnablePathLoss, c.pathLoss) << c.config;
        EXPECT_EQ(utility.m_SequenceTimestamps, c.timestamps) << c.config;
        EXPECT_EQ(utility.m_ModuleCombine, c.combine) << c.config;
        EXPECT_EQ(utility.m_SaveCapture, c.capture) << c.config;
        EXPECT_EQ(utility.m_UseTestPlanReferenceLevel, c.referenceLevel) << c.config;
    }
}

// ---- opening ----------------------------------------------------------------

int g_StartupCode = 0;
int g_StartupCalls = 0;
// Stands in for the socket layer's start-up. It is handed over as a plain function pointer and can
// capture nothing, so its result and its call count live in the two globals.
int FakeStartup() {
    ++g_StartupCalls;
    return g_StartupCode;
}

// Installs the fake for one scope and starts the count at zero. The destructor also runs when an
// ASSERT leaves the test early, so the fake does not stay in place for the tests that follow.
struct StartupSeam {
    explicit StartupSeam(int code) {
        g_StartupCode = code;
        g_StartupCalls = 0;
        falvo::SetSocketStartupForTest(&FakeStartup);
    }
    ~StartupSeam() { falvo::SetSocketStartupForTest(nullptr); }
};

TEST(FalvoHandleGet, SocketLayerStartUpFailuresAreLoggedByCode) {
    // Four codes are logged by name; 42 stands for a code without one, which is logged as its
    // number.
    const std::pair<int, std::string> cases[] = {
        {10091, "WSAStartup returned WSASYSNOTREADY,  Function,Line: "},
        {10092, "WSAStartup returned WSAVERNOTSUPPORTED,  Function,Line: "},
        {10036, "WSAStartup returned WSAEINPROGRESS,  Function,Line: "},
        {10067, "WSAStartup returned WSAEPROCLIM,  Function,Line: "},
        {42, "WSAStartup returned 42,  Function,Line: "},
    };
    for (const auto& [code, text] : cases) {
        StartupSeam seam(code);
        Station station(ConfigFor(1));
        EXPECT_EQ(falvo::Utility::Handle_Get(&station.device, &station.log.helper), 0);
        // Exactly one error also shows that the attempt stops at the start-up: going on to a
        // failed connection would log another.
        ASSERT_EQ(station.log.Errors().size(), 1u) << code;
        // rfind with position 0 matches only at the front, so this is a prefix test; the text
        // after the function name is left out of the comparison.
        EXPECT_EQ(station.log.Errors()[0].rfind(
                      text + "KORA_Device_Brenwick_Falvo_Algorithm_Utility::Handle_Get,", 0),
                  0u)
            << station.log.Errors()[0];
        // A failed start must not be recorded as done, or a later call would skip the start-up.
        EXPECT_FALSE(station.Utility().m_WinsockStarted);
    }
}

TEST(FalvoHandleGet, StartsTheSocketLayerOncePerSharedObject) {
    StartupSeam seam(0);
    RawServer server([](const std::string&) { return Answer{}; });
    Station station(ConfigFor(server.Port()));
    // The handle is the socket descriptor itself, with 0 meaning none, which is why it can go
    // straight to getsockopt and close below.
    const int first = falvo::Utility::Handle_Get(&station.device, &station.log.helper);
    ASSERT_NE(first, 0) << station.log.Text();
    // A second call opens a second connection but must not start the socket layer again; the test
    // closes both descriptors itself.
    const int second = falvo::Utility::Handle_Get(&station.device, &station.log.helper);
    ASSERT_NE(second, 0);
    EXPECT_EQ(g_StartupCalls, 1);
    EXPECT_EQ(station.Utility().m_TcpPortText, std::to_string(server.Port()));
    int nodelay = 0;
    socklen_t size = sizeof nodelay;
    // TCP_NODELAY keeps the system from holding back a short command until earlier data has been
    // acknowledged.
    ASSERT_EQ(::getsockopt(first, IPPROTO_TCP, TCP_NODELAY, &nodelay, &size), 0);
    EXPECT_NE(nodelay, 0);
    ::close(first);
    ::close(second);
}

TEST(FalvoHandleGet, ConfigurationAndConnectionFailuresGiveNoHandle) {
    std::uint16_t closedPort = 0;
    {
        // The inner scope ends the server before its port is used, which gives a port number that
        // was just free to bind and has no listener now.
        RawServer gone([](const std::string&) { return Answer{}; });
        closedPort = gone.Port();
    }
    // One row for each stage that can fail, in order: no CONNECT item, a value without "::"
    // fields, a host name that does not resolve (the .invalid domain is reserved for that), and a
    // port that nobody listens on.
    const std::pair<std::string, std::string> cases[] = {
        {"RF_PORT_ID=1", "No CONNECT item in the device configuration"},
        {"CONNECT=127.0.0.1:24000|RF_PORT_ID=1", "CONNECT value \"127.0.0.1:24000\" has fewer"},
        {"CONNECT=TCPIP0::no-such-host.invalid::24000::SOCKET", "getaddrinfo failed, Function,Line: "},
        {ConfigFor(closedPort), "Attempt to connect to instrument failed, Function,Line: "},
    };
    for (const auto& [config, text] : cases) {
        Station station(config);
        EXPECT_EQ(falvo::Utility::Handle_Get(&station.device, &station.log.helper), 0) << config;
        ASSERT_EQ(station.log.Errors().size(), 1u) << config << "\n" << station.log.Text();
        EXPECT_EQ(station.log.Errors()[0].rfind(text, 0), 0u) << station.log.Errors()[0];
    }
    // With a null device there is no Station to log through, so this case brings its own log.
    kora_test::LogCapture log;
    EXPECT_EQ(falvo::Utility::Handle_Get(nullptr, &log.helper), 0);
    ASSERT_EQ(log.Errors().size(), 1u);
    EXPECT_EQ(log.Errors()[0].rfind("  *Device == NULL,  Function,Line: ", 0), 0u);
}

// ---- sending and reading ---------------------------------------------------

struct Connected {
    // A server and a station connected to it. The scale shortens the waits: at 0.01 a time-out of
    // 5000 ms lasts 50 ms.
    explicit Connected(RawServer::Handler handler, double scale = 0.01)
        : server(std::move(handler)), station(ConfigFor(server.Port()), scale) {
        // EXPECT rather than ASSERT, because ASSERT returns from the function and cannot be used
        // in a constructor; a test goes on even if this fails.
        EXPECT_TRUE(station.Connect()) << station.log.Text();
    }
    std::string Send(const std::string& command, std::string* reply,
                     int timeoutMs = falvo::kCommandTimeoutMs) {
        return falvo::Instrument_Send(&station.log.helper, &station.device, command, reply, timeoutMs);
    }
    // The server must stay declared before the station: members are built in this order, and the
    // station's configuration needs the server's port.
    RawServer server;
    Station station;
};

TEST(FalvoInstrumentSend, OneLineFeedEndsEveryCommand) {
    Connected c([](const std::string&) { return Answer{}; });
    EXPECT_EQ(c.Send("VSG;MRST;", nullptr), falvo::kSuccess);
    // This command brings its own line feed; a second one added to it would show up as an empty
    // line at the server.
    EXPECT_EQ(c.Send("VSA;MRST;\n", nullptr), falvo::kSuccess);
    std::string reply = "stale";
    EXPECT_EQ(c.Send("ROUT;MRST;", &reply), falvo::kSuccess);
    EXPECT_EQ(reply, "");  // cleared, and a command without '?' reads nothing
    // Commands without a reply return before the server has necessarily read them, so its lines
    // are polled for, up to 100 times 5 ms.
    for (int i = 0; i < 100 && c.server.Lines().size() < 3; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(c.server.Lines(), (std::vector<std::string>{"VSG;MRST;", "VSA;MRST;", "ROUT;MRST;"}));
}

TEST(FalvoInstrumentSend, RepliesSplitOverManyReceivesAndHoldingBlocks) {
    // The pieces cut the reply inside the block header and inside the payload. The line feed in
    // "\nC" is payload, as the header announces 5 bytes, so reading must go on to the last piece.
    Connected c([](const std::string& line) {
        if (line == "BLOCK?")
            return Answer{{"#1", "5AB", "\nC", "D", "\n"}, 5};
        if (line == "HASH?")
            return Answer{{"a#b;#0;", "#\n"}, 2};
        return Answer{{"1\n"}};
    });
    std::string reply;
    EXPECT_EQ(c.Send("BLOCK?", &reply), falvo::kSuccess);
    EXPECT_EQ(reply, "#15AB\nCD\n");
    EXPECT_EQ(c.Send("HASH?", &reply), falvo::kSuccess);
    EXPECT_EQ(reply, "a#b;#0;#\n");
    // Both line feeds of the reply read as blanks in the captured log, though LogLines, tested
    // below, returns them unchanged.
    EXPECT_TRUE(c.station.log.Contains("Instrument->KORA: \"#15AB CD \""));
}

TEST(FalvoInstrumentSend, AQueryWithoutAReplyHolderIsRefusedUnsent) {
    Connected c([](const std::string&) { return Answer{{"1\n"}}; });
    EXPECT_EQ(c.Send("*IDN?", nullptr), falvo::kNoReplyHolder);
    EXPECT_TRUE(c.station.log.Contains("Error: Null passed for response with query. Halting program "));
    std::string reply;
    // This query also makes the check of the server's lines sound: once its answer is here, the
    // server has read whatever was sent before it, so a "*IDN?" that went out would be listed.
    EXPECT_EQ(c.Send("*OPC?", &reply), falvo::kSuccess);
    EXPECT_EQ(reply, "1\n");
    EXPECT_EQ(c.server.Lines(), (std::vector<std::string>{"*OPC?"}));
}

TEST(FalvoInstrumentSend, ASilentTesterEndsTheWaitAtTheCallersTimeOut) {
    // "SILENT?" gets text without a line feed, so its reply never completes; the other queries are
    // answered after 300 ms, which is longer than the 50 ms wait and shorter than the 1000 ms
    // given to "NEXT?".
    Connected c([](const std::string& line) {
        if (line == "SILENT?")
            return Answer{{"partial"}};
        return Answer{{"late\n"}, 300};
    });
    std::string reply;
    const auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(c.Send("SILENT?", &reply, 5000), falvo::kReplyTimedOut);  // 50 ms at the scale
    // A loose bound that still fails if the 5000 ms were waited unscaled.
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2));
    EXPECT_EQ(reply, "partial");
    // A reply that comes after its wait ended is dropped, not read as the next one's.
    EXPECT_EQ(c.Send("SLOW?", &reply, 5000), falvo::kReplyTimedOut);
    // Long enough for the late answer to "SLOW?" to arrive and lie unread on the socket before the
    // next command is sent.
    std::this_thread::sleep_for(std::chrono::milliseconds(400));
    c.server.Lines();
    EXPECT_EQ(c.Send("NEXT?", &reply, 100000), falvo::kSuccess);
    EXPECT_EQ(reply, "late\n");  // NEXT's own answer, after SLOW's was discarded
    // Both late answers have the same text, so the reply alone cannot tell which one was read; the
    // logged "Discarded" line settles it.
    bool discarded = false;
    for (const std::string& error : c.station.log.Errors())
        discarded = discarded || error.find("Discarded") == 0;
    EXPECT_TRUE(discarded) << c.station.log.Text();
}

TEST(FalvoInstrumentSend, AClosedConnectionKeepsWhatArrived) {
    Connected c([](const std::string&) { return Answer{{"0,23."}, 0, true}; });
    std::string reply;
    EXPECT_EQ(c.Send("5G;FETC:SEGM1:POW?", &reply), falvo::kConnectionClosed);
    EXPECT_EQ(reply, "0,23.");
    EXPECT_NE(c.Send("*IDN?", &reply), falvo::kSuccess);  // the far end is gone
}

TEST(FalvoInstrumentSend, ALostConnectionIsSaidOnceAndLaterCommandsFailAtOnceUnsent) {
    struct Case {
        const char* name;
        const char* last;  // the command the tester closes its end after
    };
    for (const Case& c :
         {Case{"during a reply", "5G;FETC:SEGM1:POW?"}, Case{"between commands", "SEQ:ABOR;"}}) {
        SCOPED_TRACE(c.name);
        const std::string last = c.last;
        Connected t([last](const std::string& line) {
            // A query is cut off in the middle of its reply; a command without '?' gets an empty
            // answer and then the close, so the loss falls between commands.
            return line == last ? Answer{{last.back() == '?' ? "0,23." : ""}, 0, true} : Answer{{"1\n"}};
        });
        std::string reply;
        EXPECT_EQ(t.Send("*OPC?", &reply), falvo::kSuccess);
        // The result is left unchecked because it differs: the query sees the close while reading,
        // whereas "SEQ:ABOR;" reads nothing and may return before the close is noticed. The
        // "*IDN?" after it must report the loss in both cases.
        t.Send(c.last, &reply);
        EXPECT_EQ(t.Send("*IDN?", &reply), falvo::kConnectionClosed);
        EXPECT_TRUE(t.station.Utility().m_ConnectionLost);
        // Cleared so that the empty log below speaks only for the commands sent after the loss was
        // known.
        t.station.log.Clear();
        // Nothing more goes out, is logged or is waited for.
        const auto started = std::chrono::steady_clock::now();
        EXPECT_EQ(t.Send("TOK:REQ:TIM 120; TOK5:REQ?", &reply, falvo::kTokenTimeoutMs),
                  falvo::kConnectionClosed);
        EXPECT_EQ(t.Send("VSG;MRST;", nullptr), falvo::kConnectionClosed);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::milliseconds(500));
        EXPECT_TRUE(t.station.log.Lines().empty()) << t.station.log.Text();
        // Closing the connection forgets the loss: a new connection starts afresh.
        t.station.Utility().CloseConnection();
        EXPECT_FALSE(t.station.Utility().m_ConnectionLost);
    }
}

TEST(FalvoInstrumentSend, TheLossIsNamedWithTheTestersAddress) {
    Connected c([](const std::string&) { return Answer{{"0,2"}, 0, true}; });
    std::string reply;
    c.Send("5G;FETC:SEGM1:POW?", &reply);
    c.Send("*IDN?", &reply);
    // The second command meets the same dead connection, so collecting these lines shows whether
    // the loss is reported again.
    std::vector<std::string> lost;
    for (const std::string& error : c.station.log.Errors())
        if (error.rfind("connection to the tester lost: ", 0) == 0)
            lost.push_back(error);
    ASSERT_EQ(lost.size(), 1u) << c.station.log.Text();
    EXPECT_EQ(lost[0],
              "connection to the tester lost: 127.0.0.1:" + std::to_string(c.server.Port()) +
                  " closed the connection during a reply (3 bytes arrived); nothing more is sent to it");
}

TEST(FalvoInstrumentSend, AReplyThatFillsTheBufferEndsWithAnError) {
    // Longer than the buffer and without a line feed, so only the capacity can end the read. It is
    // declared before the connection because the handler refers to it and must not outlive it.
    const std::string huge(falvo::kReplyCapacity + 10, 'x');
    Connected c([&](const std::string&) { return Answer{{huge}}; });
    std::string reply;
    EXPECT_EQ(c.Send("BIG?", &reply, 60000), falvo::kReplyTooLong);
    // What fitted is kept and handed to the caller along with the error.
    EXPECT_EQ(reply.size(), falvo::kReplyCapacity);
}

TEST(FalvoInstrumentSend, TheSendTimeOutIsSetOnlyWhenItChanges) {
    Connected c([](const std::string&) { return Answer{}; });
    falvo::Utility& utility = c.station.Utility();
    // -1 means that no time-out has been set yet, so the first send differs from it whatever its
    // value.
    EXPECT_EQ(utility.m_SendTimeoutMs, -1);
    c.Send("A;", nullptr, 5000);
    EXPECT_EQ(utility.m_SendTimeoutMs, 5000);
    // A value set behind the utility's back: if the next send with the same 5000 ms set the option
    // again, the 7 seconds would be gone.
    timeval marker{7, 0};
    ASSERT_EQ(::setsockopt(utility.m_hSocket, SOL_SOCKET, SO_SNDTIMEO, &marker, sizeof marker), 0);
    c.Send("B;", nullptr, 5000);
    timeval now{};
    socklen_t size = sizeof now;
    ASSERT_EQ(::getsockopt(utility.m_hSocket, SOL_SOCKET, SO_SNDTIMEO, &now, &size), 0);
    EXPECT_EQ(now.tv_sec, 7);  // not set again
    c.Send("C;", nullptr, 121000);
    ASSERT_EQ(::getsockopt(utility.m_hSocket, SOL_SOCKET, SO_SNDTIMEO, &now, &size), 0);
    // 121000 ms at 0.01 is 1210 ms, read back as 1 s and 210000 us. The margin allows for the
    // system rounding the time-out to its clock ticks.
    EXPECT_NEAR(static_cast<double>(now.tv_sec * 1000 + now.tv_usec / 1000), 1210.0,
                10.0);  // 121 s at the scale of 0.01
}

TEST(FalvoInstrumentSend, WithoutAConnectionNothingGoesOut) {
    // Connect is not called here, so the port is never tried; the reply must be cleared even
    // though nothing is sent.
    Station station(ConfigFor(1));
    std::string reply = "x";
    EXPECT_EQ(falvo::Instrument_Send(&station.log.helper, &station.device, "*IDN?", &reply, 5000),
              falvo::kNotConnected);
    EXPECT_EQ(reply, "");
}

TEST(FalvoInstrumentSend, FormattedCommandsOfAnyLength) {
    Connected c([](const std::string&) { return Answer{}; });
    const std::string name(5000, 'n');
    // The text comes to 12 + 5000 + 2 = 5014 characters, so a fixed buffer of a few thousand would
    // cut it. The arguments are printf-style, hence c_str() and not the string object.
    falvo::Instrument_SendFormat(&c.station.log.helper, &c.station.device, 5000, nullptr, "MEM:STR:DEL %s;%d",
                                 name.c_str(), 7);
    for (int i = 0; i < 100 && c.server.Lines().empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    ASSERT_EQ(c.server.Lines().size(), 1u);
    EXPECT_EQ(c.server.Lines()[0], "MEM:STR:DEL " + name + ";7");
}

// ---- log lines --------------------------------------------------------------

TEST(FalvoLogExchange, LongTextsAreLoggedInPiecesOf11979) {
    std::string text(30000, 'a');
    // The letters repeat every 26 and 11979 is not a multiple of that, so the second piece starts
    // with 't'; a lost, repeated or shifted character would break the comparison.
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i % 26);
    const std::vector<std::string> lines = falvo::LogLines(falvo::kCommandPrefix, text);
    ASSERT_EQ(lines.size(), 3u);
    // 30000 = 11979 + 11979 + 6042, the last piece holding the remainder.
    const std::size_t sizes[] = {11979, 11979, 6042};
    std::size_t at = 0;
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(lines[i], "KORA->Instrument: \"" + text.substr(at, sizes[i]) + "\"") << i;
        at += sizes[i];
    }
    // A text of exactly the limit stays one line, with no empty piece after it.
    EXPECT_EQ(falvo::LogLines(falvo::kReplyPrefix, std::string(11979, 'z')).size(), 1u);
    EXPECT_EQ(falvo::LogLines(falvo::kReplyPrefix, "1\n"),
              (std::vector<std::string>{"Instrument->KORA: \"1\n\""}));
    kora_test::LogCapture log;
    falvo::LogExchange(&log.helper, falvo::kCommandPrefix, text);
    EXPECT_EQ(log.Lines().size(), 3u);
}

TEST(FalvoClearErrors, SendsTheChannelModulesClearingCommand) {
    Connected c([](const std::string&) { return Answer{{"0,\"No error\"\n"}}; });
    c.station.Utility().Segments_Reset();
    falvo::Instrument_ClearErrors(&c.station.log.helper, &c.station.device);
    // The clearing goes out as a single line. It contains "ERR:ALL?" and so counts as a query,
    // which is why the server has to answer, and why its lines can be read here without polling.
    EXPECT_EQ(c.server.Lines(),
              (std::vector<std::string>{
                  "CHAN1;*WAI;ERR:ALL?;CRST;FORM:READ:DATA ASC;SEQ:CMEM OFF;SEQ:ABOR:HERR ON;"}));
}

}  // namespace
