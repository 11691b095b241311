// The VISA stand-in: resource names, reads and writes against in-process
// instruments, simulator processes and plain sockets, and its failure seams.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kora/instrument_endpoints.h"
#include "kora/visa.h"
#include "kora/win32_time.h"
#include "kora_test/line_server.h"
#include "kora_test/scoped_env.h"
#include "kora_test/scripted_instrument.h"

namespace {

namespace ki = kora::instruments;
using kora_test::AnswerQueries;
using kora_test::ScriptedInstrument;

class VisaStandIn : public ::testing::Test {
  protected:
    void SetUp() override {
        // Comes before the open, because a default-manager failure still armed as Always would
        // make that open fail.
        ki::ResetStandInFaults();
        ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);
    }
    void TearDown() override {
        viClose(rm_);
        // Clears what the test itself armed, so that an injected failure does not reach tests
        // outside this fixture.
        ki::ResetStandInFaults();
    }

    // Uses EXPECT, so a failed open is reported with its name but the test runs on with whatever
    // handle viOpen left.
    ViSession Open(const std::string& name) {
        ViSession vi = 1234;
        EXPECT_EQ(viOpen(rm_, name.c_str(), VI_NO_LOCK, 2000, &vi), VI_SUCCESS) << name;
        return vi;
    }
    static ViStatus Write(ViSession vi, const std::string& text) {
        ViUInt32 count = 0;
        const ViStatus status =
            viWrite(vi, reinterpret_cast<ViConstBuf>(text.data()), static_cast<ViUInt32>(text.size()), &count);
        // The count is all or nothing: the full length on success, 0 on any other status. Checking
        // it here lets the tests compare the status alone.
        EXPECT_EQ(count, status == VI_SUCCESS ? text.size() : 0u);
        return status;
    }
    // One viRead of at most `size` bytes: its status and the bytes.
    static std::pair<ViStatus, std::string> Read(ViSession vi, ViUInt32 size) {
        // The extra byte keeps the vector non-empty even for a size of 0. viRead is still told
        // `size`, and the string is built from the returned count, so no terminator is needed and
        // embedded zero bytes survive.
        std::vector<unsigned char> buffer(size + 1);
        ViUInt32 count = 0;
        const ViStatus status = viRead(vi, buffer.data(), size, &count);
        return {status, std::string(reinterpret_cast<char*>(buffer.data()), count)};
    }
    static void EnableTermChar(ViSession vi, bool enabled) {
        // A fatal assertion in a helper leaves the helper only; the calling test carries on after
        // a failure here.
        ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, enabled ? VI_TRUE : VI_FALSE), VI_SUCCESS);
    }

    ViSession rm_ = VI_NULL;
};

TEST_F(VisaStandIn, ResourceNamesGiveInterfaceTypeAndClass) {
    struct Case {
        const char* name;
        ViUInt16 type;
        const char* className;
    };
    const Case cases[] = {
        {"GPIB0::20::INSTR", VI_INTF_GPIB, "INSTR"},
        {"gpib::5", VI_INTF_GPIB, "INSTR"},  // no number, no class
        {"GPIB1::3::96::INSTR", VI_INTF_GPIB, "INSTR"},
        {"VXI0::1::INSTR", VI_INTF_VXI, "INSTR"},
        {"GPIB-VXI0::1::INSTR", VI_INTF_GPIB_VXI, "INSTR"},
        {"ASRL1::INSTR", VI_INTF_ASRL, "INSTR"},
        {"PXI0::14::INSTR", VI_INTF_PXI, "INSTR"},
        {"TCPIP0::tester::inst0::INSTR", VI_INTF_TCPIP, "INSTR"},
        {"TCPIP0::tester::5025::SOCKET", VI_INTF_TCPIP, "SOCKET"},
        {"USB0::0x0AAD::0x0057::123456::INSTR", VI_INTF_USB, "INSTR"},
    };
    for (const Case& c : cases) {
        // Lives for one pass of the loop and must be registered before Open can find it. "gpib::5"
        // also shows that a name without number or class opens, with INSTR as its class.
        ScriptedInstrument instrument(c.name, {});
        ASSERT_TRUE(instrument.registered()) << c.name;
        const ViSession vi = Open(c.name);
        ViUInt16 type = 0;
        char className[VI_FIND_BUFLEN] = {};
        EXPECT_EQ(viGetAttribute(vi, VI_ATTR_INTF_TYPE, &type), VI_SUCCESS);
        EXPECT_EQ(viGetAttribute(vi, VI_ATTR_RSRC_CLASS, className), VI_SUCCESS);
        EXPECT_EQ(type, c.type) << c.name;
        EXPECT_STREQ(className, c.className) << c.name;
        EXPECT_EQ(viClose(vi), VI_SUCCESS);
    }
}

// Separates names that cannot be parsed from well-formed names with nothing behind them. 99999 is
// above the highest TCP port, 65535, and a SOCKET name without a port is malformed as well.
TEST_F(VisaStandIn, OpenRefusesBadNamesAndUnknownResources) {
    struct Case {
        const char* name;
        ViStatus status;
    };
    const Case cases[] = {
        {"FOO0::1::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"", VI_ERROR_INV_RSRC_NAME},
        {"GPIBX::1::INSTR", VI_ERROR_INV_RSRC_NAME},
        {"TCPIP0::host::99999::SOCKET", VI_ERROR_INV_RSRC_NAME},
        {"TCPIP0::host::SOCKET", VI_ERROR_INV_RSRC_NAME},
        {"GPIB0::9::INSTR", VI_ERROR_RSRC_NFOUND},  // nothing there
    };
    for (const Case& c : cases) {
        // Starts non-zero so that the check for VI_NULL proves the failed open wrote the handle.
        ViSession vi = 77;
        EXPECT_EQ(viOpen(rm_, c.name, VI_NO_LOCK, 100, &vi), c.status) << c.name;
        EXPECT_EQ(vi, VI_NULL) << c.name;
    }
    ViSession vi = 0;
    // The same name gave VI_ERROR_RSRC_NFOUND with a valid manager, so this status shows that the
    // session is judged before the resource is looked up.
    EXPECT_EQ(viOpen(4242, "GPIB0::9::INSTR", VI_NO_LOCK, 100, &vi), VI_ERROR_INV_OBJECT);
}

TEST_F(VisaStandIn, WritesReachTheInstrumentAsWholeMessages) {
    ScriptedInstrument instrument("ASRL1::INSTR", {});
    const ViSession vi = Open("ASRL1::INSTR");
    // END asserted (the default): each write is a message.
    EXPECT_EQ(Write(vi, "*RST"), VI_SUCCESS);
    // Without END a message ends at its line feed, which the instrument does not see.
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_SEND_END_EN, VI_FALSE), VI_SUCCESS);
    // Succeeds for the writer although the instrument gets nothing yet: the text is held until a
    // line feed arrives, so the message count stays at 1.
    EXPECT_EQ(Write(vi, "CONF:"), VI_SUCCESS);
    EXPECT_EQ(instrument.Messages().size(), 1u);
    EXPECT_EQ(Write(vi, "POW 3\n"), VI_SUCCESS);
    // Both writes arrive joined as one message, "CONF:POW 3", without the line feed.
    EXPECT_EQ(instrument.Messages(), (std::vector<std::string>{"*RST", "CONF:POW 3"}));
}

TEST_F(VisaStandIn, ReadsStopAtTermCharEndCountOrTimeout) {
    kora::win32::ManualClock clock;
    // Timed waits now move the virtual clock themselves, so the 500 ms time-outs below pass
    // without real waiting and can be measured exactly.
    clock.SetWaitsAdvance(true);
    ScriptedInstrument instrument("GPIB0::20::INSTR", {});
    const ViSession vi = Open("GPIB0::20::INSTR");
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 500), VI_SUCCESS);

    instrument.Reply("a\nb\n");
    // The termination character is not set in this test, so the default, a line feed, applies. It
    // is returned as the last byte of the read, and the second line stays queued for the next one.
    EnableTermChar(vi, true);
    EXPECT_EQ(Read(vi, 100), std::make_pair(VI_SUCCESS_TERM_CHAR, std::string("a\n")));
    EXPECT_EQ(Read(vi, 100), std::make_pair(VI_SUCCESS_TERM_CHAR, std::string("b\n")));

    instrument.Reply("a\nb\n");
    EnableTermChar(vi, false);
    // With the character disabled the first line feed is plain data. The count of 3 stops the read
    // one byte short of the four queued, and that last byte comes with the next read.
    EXPECT_EQ(Read(vi, 3), std::make_pair(VI_SUCCESS_MAX_CNT, std::string("a\nb")));
    EXPECT_EQ(Read(vi, 100), std::make_pair(VI_SUCCESS, std::string("\n")));  // END

    // A reply whose end never comes: the bytes before the time-out are counted.
    instrument.Reply("partial", false);
    const ULONGLONG before = clock.NowMs();
    // The time-out is an error status, yet the 7 bytes received are still handed over, so a caller
    // must look at the count even after a failure.
    EXPECT_EQ(Read(vi, 100), std::make_pair(VI_ERROR_TMO, std::string("partial")));
    EXPECT_EQ(clock.NowMs() - before, 500u);
    // Empties the reply queue so that the last read starts from nothing and times out with a count
    // of 0.
    instrument.Replies().Clear();
    EXPECT_EQ(Read(vi, 100), std::make_pair(VI_ERROR_TMO, std::string()));
}

TEST_F(VisaStandIn, AnAnswerLongerThanTheCountComesInPieces) {
    // 9999 characters and a line feed make 10000 bytes: two full reads of 4096 take 8192, and the
    // remaining 1808 end with the termination character.
    ScriptedInstrument instrument("TCPIP0::tester::inst0::INSTR", AnswerQueries(std::string(9999, 'x') + "\n"));
    const ViSession vi = Open("TCPIP0::tester::inst0::INSTR");
    EnableTermChar(vi, true);
    ASSERT_EQ(Write(vi, "TRACE?"), VI_SUCCESS);
    std::vector<std::pair<ViStatus, std::size_t>> chunks;
    // Starts as VI_SUCCESS_MAX_CNT just to enter the loop. That status means more may follow; any
    // other one, an error included, ends the loop and is still recorded in chunks.
    for (ViStatus status = VI_SUCCESS_MAX_CNT; status == VI_SUCCESS_MAX_CNT;) {
        const auto [code, bytes] = Read(vi, 4096);
        status = code;
        chunks.emplace_back(code, bytes.size());
    }
    EXPECT_EQ(chunks, (std::vector<std::pair<ViStatus, std::size_t>>{
                          {VI_SUCCESS_MAX_CNT, 4096}, {VI_SUCCESS_MAX_CNT, 4096}, {VI_SUCCESS_TERM_CHAR, 1808}}));
}

TEST_F(VisaStandIn, ClearDropsUnreadRepliesAndTellsTheInstrument) {
    ScriptedInstrument instrument("GPIB0::20::INSTR", AnswerQueries("1\n"));
    const ViSession vi = Open("GPIB0::20::INSTR");
    // With a time-out of 0 the read after the clear reports an empty queue at once instead of
    // waiting.
    ASSERT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 0), VI_SUCCESS);
    ASSERT_EQ(Write(vi, "*OPC?"), VI_SUCCESS);
    // The answer to *OPC? is already queued and unread here. The clear has to discard it and also
    // reach the instrument, which counts it; otherwise the read below would return "1\n".
    EXPECT_EQ(viClear(vi), VI_SUCCESS);
    EXPECT_EQ(instrument.responder().Clears(), 1);
    EXPECT_EQ(Read(vi, 10).first, VI_ERROR_TMO);
}

TEST_F(VisaStandIn, AttributesAreKeptPerSession) {
    ScriptedInstrument instrument("GPIB0::20::INSTR", {});
    const ViSession vi = Open("GPIB0::20::INSTR");
    ViUInt32 timeout = 0;
    // Neither VI_TRUE nor VI_FALSE, so the later comparison fails if viGetAttribute does not write
    // the value.
    ViBoolean enabled = 9;
    ViUInt8 termChar = 0;
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(timeout, 2000u);
    EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TMO_VALUE, 2500), VI_SUCCESS);
    EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR, '\r'), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TMO_VALUE, &timeout), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_TERMCHAR, &termChar), VI_SUCCESS);
    EXPECT_EQ(viGetAttribute(vi, VI_ATTR_SEND_END_EN, &enabled), VI_SUCCESS);
    EXPECT_EQ(timeout, 2500u);
    EXPECT_EQ(termChar, '\r');
    EXPECT_EQ(enabled, VI_TRUE);
    // A known attribute with an impossible value (256 does not fit in the 8-bit character) and an
    // unknown attribute give different errors.
    EXPECT_EQ(viSetAttribute(vi, VI_ATTR_TERMCHAR, 256), VI_ERROR_NSUP_ATTR_STATE);
    EXPECT_EQ(viSetAttribute(vi, 0x3FFF0001u, 1), VI_ERROR_NSUP_ATTR);
    EXPECT_EQ(viGetAttribute(vi, 0x3FFF0001u, &timeout), VI_ERROR_NSUP_ATTR);
}

TEST_F(VisaStandIn, ClosingTheResourceManagerClosesItsSessions) {
    ScriptedInstrument instrument("GPIB0::20::INSTR", {});
    const ViSession vi = Open("GPIB0::20::INSTR");
    // Ends the instrument session too, although vi was not closed itself: its handle is refused
    // from here on, for writing and for closing again.
    ASSERT_EQ(viClose(rm_), VI_SUCCESS);
    EXPECT_EQ(Write(vi, "*CLS"), VI_ERROR_INV_OBJECT);
    EXPECT_EQ(viClose(vi), VI_ERROR_INV_OBJECT);
    // Closing VI_NULL gives a warning, whereas the stale handle above gave an error.
    EXPECT_EQ(viClose(VI_NULL), VI_WARN_NULL_OBJECT);
    ASSERT_EQ(viOpenDefaultRM(&rm_), VI_SUCCESS);  // for TearDown
}

TEST_F(VisaStandIn, InjectedOpenFailuresHitTheFirstCallOrEvery) {
    ScriptedInstrument instrument("GPIB0::20::INSTR", {});
    ViSession session = 5;
    // FirstCall is used up by one failure: the next call succeeds without a reset. Always keeps
    // failing until it is changed or reset.
    ki::SetVisaOpenDefaultRMFailure(ki::FailMode::FirstCall);
    EXPECT_EQ(viOpenDefaultRM(&session), VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(session, VI_NULL);
    EXPECT_EQ(viOpenDefaultRM(&session), VI_SUCCESS);
    viClose(session);
    ki::SetVisaOpenDefaultRMFailure(ki::FailMode::Always);
    EXPECT_EQ(viOpenDefaultRM(&session), VI_ERROR_SYSTEM_ERROR);
    EXPECT_EQ(viOpenDefaultRM(&session), VI_ERROR_SYSTEM_ERROR);

    // The manager failure is still armed as Always, but rm_ was opened before that and viOpen has
    // a separate switch. The instrument is registered, so a not-found status here comes from the
    // injection.
    ki::SetVisaOpenFailure(ki::FailMode::FirstCall);
    EXPECT_EQ(viOpen(rm_, "GPIB0::20::INSTR", VI_NO_LOCK, 100, &session), VI_ERROR_RSRC_NFOUND);
    // This session is not closed by hand; closing the manager in TearDown ends it.
    EXPECT_EQ(viOpen(rm_, "GPIB0::20::INSTR", VI_NO_LOCK, 100, &session), VI_SUCCESS);
    ki::SetVisaOpenFailure(ki::FailMode::Always);
    EXPECT_EQ(viOpen(rm_, "GPIB0::20::INSTR", VI_NO_LOCK, 100, &session), VI_ERROR_RSRC_NFOUND);
    EXPECT_EQ(viOpen(rm_, "GPIB0::20::INSTR", VI_NO_LOCK, 100, &session), VI_ERROR_RSRC_NFOUND);
}

TEST_F(VisaStandIn, SocketResourcesAreRealTcpConnections) {
    kora_test::LineServer server([](const std::string& line) {
        // The block "#13a\nb" reads as one length digit, a length of 3, then the bytes "a\nb": 6
        // bytes in all, with a line feed inside that must not be taken for the end.
        return line == "*IDN?" ? std::string("SIM,1\n") : line == "BLOCK?" ? std::string("#13a\nb") : std::string();
    });
    // Port 0 would mean there is no server to connect to, so the test stops before it builds a
    // name from it.
    ASSERT_NE(server.port(), 0);
    const ViSession vi = Open("TCPIP0::127.0.0.1::" + std::to_string(server.port()) + "::SOCKET");
    EnableTermChar(vi, true);
    ASSERT_EQ(Write(vi, "*IDN?\n"), VI_SUCCESS);
    EXPECT_EQ(Read(vi, 100), std::make_pair(VI_SUCCESS_TERM_CHAR, std::string("SIM,1\n")));
    // Without the term char a socket read ends with what has come.
    EnableTermChar(vi, false);
    ASSERT_EQ(Write(vi, "BLOCK?\n"), VI_SUCCESS);
    std::string block;
    // TCP keeps no message boundaries, so the 6 bytes may come in several reads. Each must report
    // VI_SUCCESS, and a failed read leaves the test instead of looping on.
    while (block.size() < 6) {
        const auto [status, bytes] = Read(vi, 100);
        ASSERT_EQ(status, VI_SUCCESS);
        block += bytes;
    }
    EXPECT_EQ(block, "#13a\nb");
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"*IDN?", "BLOCK?"}));
}

TEST_F(VisaStandIn, APeerThatWentAwayIsAConnectionLostForGood) {
    // Half an answer, then the peer's end closes, as a killed tester's does.
    kora_test::LineServer server([](const std::string& line) {
        return line == "BYE?" ? kora_test::LineServer::Answer{{"1,2"}, 0, true}
                              : kora_test::LineServer::Answer{};
    });
    const ViSession vi = Open("TCPIP0::127.0.0.1::" + std::to_string(server.port()) + "::SOCKET");
    EnableTermChar(vi, true);
    ASSERT_EQ(Write(vi, "BYE?\n"), VI_SUCCESS);
    // The half answer is delivered together with the error, not thrown away.
    EXPECT_EQ(Read(vi, 100), std::make_pair(VI_ERROR_CONN_LOST, std::string("1,2")));
    // A write into the closed socket may still seem to go out at the socket
    // layer; the session knows better.
    EXPECT_EQ(Write(vi, "*IDN?\n"), VI_ERROR_CONN_LOST);
    EXPECT_EQ(Read(vi, 100), std::make_pair(VI_ERROR_CONN_LOST, std::string()));
    // Just the first query arrived, so the refused write did not reach the server as a line.
    EXPECT_EQ(server.Lines(), std::vector<std::string>{"BYE?"});
}

// Borrows a port from a server that is then destroyed, which gives a port number that was free to
// use but has no listener. The refused connection must look like a missing resource, not like some
// other error.
TEST_F(VisaStandIn, ASocketWithoutListenerIsNotFound) {
    std::uint16_t port = 0;
    {
        kora_test::LineServer server([](const std::string&) { return std::string(); });
        port = server.port();
    }
    ViSession vi = 3;
    const std::string name = "TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET";
    EXPECT_EQ(viOpen(rm_, name.c_str(), VI_NO_LOCK, 1000, &vi), VI_ERROR_RSRC_NFOUND);
}

TEST_F(VisaStandIn, ResourcesOfTheVariableReachASimulatorProcess) {
    // A reply with a definite-length block holding a line feed: the block does
    // not end the message, the line feed after it does.
    kora_test::LineServer server([](const std::string& line) {
        // "#15ab\ncd\n" is a block of 5 bytes, "ab\ncd", followed by the closing line feed.
        // Stopping at the first line feed would cut the reply after "#15ab\n".
        return line == "FETC?" ? std::string("#15ab\ncd\n") : line == "*IDN?" ? std::string("SIM\n") : std::string();
    });
    // Set before the open, which looks the name up. The two entries are separated by a space, and
    // the lower-case name still matches the upper-case one opened below. The entry for ASRL3 is
    // there to be passed over.
    kora_test::ScopedEnv resources(ki::VISA_RESOURCES_VARIABLE,
                                   "ASRL3::INSTR=1 gpib0::7::instr=" + std::to_string(server.port()));
    const ViSession vi = Open("GPIB0::7::INSTR");
    ASSERT_EQ(Write(vi, "*IDN?"), VI_SUCCESS);  // END becomes the line feed
    EXPECT_EQ(Read(vi, 100), std::make_pair(VI_SUCCESS, std::string("SIM\n")));
    ASSERT_EQ(Write(vi, "FETC?"), VI_SUCCESS);
    // One read returns all 9 bytes. The status is VI_SUCCESS, not VI_SUCCESS_TERM_CHAR, because
    // the termination character was not enabled: the message ended by END.
    EXPECT_EQ(Read(vi, 100), std::make_pair(VI_SUCCESS, std::string("#15ab\ncd\n")));
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"*IDN?", "FETC?"}));
}

}  // namespace
