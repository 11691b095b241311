// The VISA transport over the VISA stand-in: terminators by interface and
// class, chunked and binary reads, time-outs, the open retries and failures,
// closed sessions and the stamps.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApplicationException.h"
#include "CEquipCommTL_VISA.h"
#include "equipcomm_test_support.h"
#include "kora/win32_time.h"
#include "kora_test/line_server.h"
#include "kora_test/scoped_env.h"
#include "kora_test/scripted_instrument.h"

namespace {

namespace ki = kora::instruments;
using equipcomm_test::StandInFaults;
using kora_test::AnswerQueries;
using kora_test::ScriptedInstrument;

// An empty result means that the open succeeded. Otherwise error name and text are joined with a
// colon.
std::string OpenFailure(const std::string& resource) {
    try {
        CEquipCommTL_VISA transport(resource);
    } catch (const CApplicationException& error) {
        return error.GetErrorName() + ":" + error.GetText();
    }
    return {};
}

const std::string kRmFailure = "GENERAL_EXCEPTION:Cannot open VISA resource manager.CEquipCommTL_VISA::CheckSessionStatus";
// The text carries the resource name, so the expected message has to be built for each resource.
std::string SessionFailure(const std::string& resource) {
    return "GENERAL_EXCEPTION:Cannot open VISA instrument session named: " + resource +
           ", in CEquipCommTL_VISA::CheckSessionStatus";
}

TEST(VisaTransport, TheWriteTerminatorFollowsTheInterface) {
    struct Case {
        const char* resource;
        int terminator;
    };
    // A terminator of 0 means that none is added. The two TCPIP entries show that the interface
    // alone does not decide: the INSTR class gets none, the SOCKET class gets a line feed.
    const Case cases[] = {
        {"GPIB0::20::INSTR", 0},
        {"VXI0::1::INSTR", 0},
        {"GPIB-VXI0::2::INSTR", 0},
        {"TCPIP0::tester::inst0::INSTR", 0},
        {"ASRL1::INSTR", '\n'},
        {"PXI0::3::INSTR", '\n'},
        {"USB0::0x1::0x2::SN::INSTR", '\n'},
        {"TCPIP0::tester::5025::SOCKET", '\n'},
    };
    equipcomm_test::TplLines tpl;
    for (const Case& c : cases) {
        ScriptedInstrument instrument(c.resource, {});
        CEquipCommTL_VISA transport(c.resource);
        EXPECT_EQ(transport.WriteTerminator(), c.terminator) << c.resource;
        EXPECT_EQ(transport.ReadTerminator(), '\n') << c.resource;
        // Drops whatever was stamped before, so that the comparison sees the write alone.
        tpl.Clear();
        EXPECT_TRUE(transport.WriteString("*RST")) << c.resource;
        // The instrument reports the bare command in both groups, with or without a line feed on
        // the wire.
        EXPECT_EQ(instrument.Messages(), std::vector<std::string>{"*RST"}) << c.resource;
        const std::string stamp = std::string("IEEE488_WR,") + c.resource + ";*RST";
        // The stamp names the data with its terminator (the line feed shows as the end of the line).
        EXPECT_EQ(tpl.ClassesAndNames(), std::vector<std::string>{stamp}) << c.resource;
    }
}

class VisaTransportTest : public ::testing::Test {
  protected:
    StandInFaults faults;
    // Has no responder, so answers come only from what a test queues with Reply.
    ScriptedInstrument tester{"TCPIP0::tester::inst0::INSTR", nullptr};
    const std::string resource = "TCPIP0::tester::inst0::INSTR";
};

TEST_F(VisaTransportTest, AnAnswerOfTenThousandBytesComesWhole) {
    CEquipCommTL_VISA transport(resource);
    EXPECT_EQ(transport.GetReadChunkSize(), 4096);
    // With chunks of 4096 the 10000 bytes need three reads: 4096, 4096 and 1808. A read that
    // returns a full chunk must therefore not be taken as the end of the answer.
    const std::string answer = std::string(9999, 'x') + "\n";
    tester.Reply(answer);
    std::string text;
    EXPECT_TRUE(transport.ReadString(text));
    EXPECT_EQ(text, answer);
    EXPECT_TRUE(transport.GetStatus());
}

TEST_F(VisaTransportTest, ATimeoutKeepsTheTextReadBeforeIt) {
    kora::win32::ManualClock clock;
    clock.SetWaitsAdvance(true);
    CEquipCommTL_VISA transport(resource);
    EXPECT_TRUE(transport.SetTimeout(0.5));
    // One full chunk of 4096 arrives, then 904 bytes without an end. The second read times out,
    // and its part must be kept as well.
    tester.Reply(std::string(5000, 'y'), false);  // its end never comes
    std::string text;
    const ULONGLONG before = clock.NowMs();
    EXPECT_FALSE(transport.ReadString(text));
    EXPECT_EQ(text, std::string(5000, 'y'));
    // The time-out is spent once, in the read that waits for the missing end.
    EXPECT_EQ(clock.NowMs() - before, 500u);
}

TEST_F(VisaTransportTest, TimeoutsInMilliseconds) {
    CEquipCommTL_VISA transport(resource);
    EXPECT_DOUBLE_EQ(transport.GetTimeout(), 10);
    // VISA counts in whole milliseconds: 2.5 seconds is 2500 and returns exactly, while 0.0004
    // seconds is less than one and reads back as 0.
    const std::pair<double, double> cases[] = {{2.5, 2.5}, {0.0004, 0}, {1.5, 1.5}, {7, 7}};
    for (const auto& [seconds, back] : cases) {
        EXPECT_TRUE(transport.SetTimeout(seconds)) << seconds;
        EXPECT_DOUBLE_EQ(transport.GetTimeout(), back) << seconds;
    }
    // Far beyond what a millisecond count can hold, so it must be refused and not wrapped into
    // some other time-out.
    EXPECT_FALSE(transport.SetTimeout(1e300));
}

TEST_F(VisaTransportTest, BinaryReadsIgnoreTheTermCharAndCountTheBytes) {
    equipcomm_test::TplLines tpl;
    CEquipCommTL_VISA transport(resource);
    // The eight data bytes start with a line feed, so a read that honoured the term char would
    // stop after four bytes. The explicit length keeps the zero bytes.
    const std::string block("#18\n\0\n\0\1\2\3\4\n", 12);
    tester.Reply(block);
    unsigned char buffer[64] = {};
    int count = -1;
    EXPECT_TRUE(transport.ReadBinary(buffer, sizeof buffer, count));
    EXPECT_EQ(count, 12);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 12), block);
    // Reading four bytes leaves "ef" and the line feed queued, which the first text read below
    // picks up.
    tester.Reply("abcdef\n");
    EXPECT_TRUE(transport.ReadBinary(buffer, 4, count));  // the count reached still succeeds
    EXPECT_EQ(count, 4);
    // The term char is back on for text reads.
    tester.Reply("a\nb\n");
    std::string text;
    transport.ReadString(text);  // the rest of the earlier answer
    EXPECT_EQ(text, "ef\n");
    transport.ReadString(text);
    EXPECT_EQ(text, "a\n");
    // Binary reads are stamped with a fixed mark instead of their data. Text reads show the text
    // without its line feed.
    EXPECT_EQ(tpl.ClassesAndNames(),
              (std::vector<std::string>{"IEEE488_RD," + resource + ";BIN_RD", "IEEE488_RD," + resource + ";BIN_RD",
                                        "IEEE488_RD," + resource + ";ef", "IEEE488_RD," + resource + ";a"}));
}

TEST_F(VisaTransportTest, OpensAreRetriedOnceAfterTwentyMilliseconds) {
    kora::win32::ManualClock clock;
    // Resource manager and session each fail once, and each has its own retry, hence two sleeps of
    // 20.
    ki::SetVisaOpenDefaultRMFailure(ki::FailMode::FirstCall);
    ki::SetVisaOpenFailure(ki::FailMode::FirstCall);
    EXPECT_NO_THROW(CEquipCommTL_VISA transport(resource));
    EXPECT_EQ(clock.Sleeps(), (std::vector<DWORD>{20, 20}));

    ki::SetVisaOpenDefaultRMFailure(ki::FailMode::Always);
    EXPECT_EQ(OpenFailure(resource), kRmFailure);
    // The mode Always lasts until it is changed. The resource manager must work again, or the
    // session failure would never be reached.
    ki::SetVisaOpenDefaultRMFailure(ki::FailMode::Never);
    ki::SetVisaOpenFailure(ki::FailMode::Always);
    EXPECT_EQ(OpenFailure(resource), SessionFailure(resource));
    ki::SetVisaOpenFailure(ki::FailMode::Never);
    // No failure is injected here: an address without an instrument ends in the same error.
    EXPECT_EQ(OpenFailure("GPIB0::9::INSTR"), SessionFailure("GPIB0::9::INSTR"));
}

TEST_F(VisaTransportTest, ClosedSessionsLeaveTheFlagsAndFailInVisa) {
    CEquipCommTL_VISA transport(resource);
    // Closes the sessions under a living transport. The later calls must report failure, and the
    // destructor still runs afterwards.
    transport.CloseSessions();
    EXPECT_FALSE(transport.WriteString("*RST"));
    std::string text;
    EXPECT_FALSE(transport.ReadString(text));
    EXPECT_TRUE(transport.GetStatus());  // the open flags stay set
    EXPECT_TRUE(tester.Messages().empty());
}

TEST(VisaTransport, ASocketResourceReachesATcpPeer) {
    // Answers over a real TCP connection on the loopback address, so no scripted instrument is
    // involved.
    kora_test::LineServer server([](const std::string& line) {
        return line == "*IDN?" ? std::string("SIM,SOCKET,1\n") : std::string();
    });
    const std::string resource = "TCPIP0::127.0.0.1::" + std::to_string(server.port()) + "::SOCKET";
    CEquipCommTL_VISA transport(resource);
    std::string answer;
    transport.Query("*IDN?", answer);
    EXPECT_EQ(answer, "SIM,SOCKET,1\n");
    // The SOCKET class adds a line feed to the write, which ends the line for the server. The
    // recorded line does not include it.
    EXPECT_EQ(server.Lines(), std::vector<std::string>{"*IDN?"});
}

}  // namespace
