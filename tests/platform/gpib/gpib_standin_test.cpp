// The GPIB stand-in: descriptors, listeners, reads and writes against
// in-process instruments and a simulator process, status words and failures.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kora/gpib.h"
#include "kora/instrument_endpoints.h"
#include "kora/win32_time.h"
#include "kora_test/line_server.h"
#include "kora_test/scoped_env.h"
#include "kora_test/scripted_instrument.h"

namespace {

namespace ki = kora::instruments;
using namespace kora::gpib;
using kora_test::AnswerQueries;
using kora_test::ScriptedInstrument;

struct Status {
    int sta;
    int err;
    long count;
    bool operator==(const Status&) const = default;
};

Status LastStatus() {
    return Status{user_ibsta, user_iberr, user_ibcntl};
}

// Used by the test framework to print a mismatch. The stream keeps its number base, so without
// std::dec the error and the count would come out in hex too.
std::ostream& operator<<(std::ostream& out, const Status& s) {
    return out << "{sta 0x" << std::hex << s.sta << std::dec << ", err " << s.err << ", count " << s.count << "}";
}

class GpibStandIn : public ::testing::Test {
  protected:
    void SetUp() override { ki::ResetStandInFaults(); }
    void TearDown() override { ki::ResetStandInFaults(); }

    // Sends the text without its terminator, so "*IDN?" counts as 5 bytes.
    static int Write(int ud, const std::string& text) {
        return ibwrt(ud, text.data(), static_cast<long>(text.size()));
    }
    // Cuts the buffer to the count that ibrd left, also after an error, so a partial answer can be
    // checked. Makes no further call, so LastStatus afterwards still describes this read.
    static std::string Read(int ud, long size) {
        std::string buffer(static_cast<std::size_t>(size), '\0');
        ibrd(ud, buffer.data(), size);
        buffer.resize(static_cast<std::size_t>(user_ibcntl));
        return buffer;
    }
};

TEST_F(GpibStandIn, AQueryAndItsAnswerWithEnd) {
    ScriptedInstrument tester("GPIB0::20::INSTR", AnswerQueries("SIM,CMW,1\n"));
    const int ud = ibdev(0, 20, 0, T3s, 1, 0);
    ASSERT_GE(ud, 0);
    EXPECT_EQ(LastStatus(), (Status{CMPL, 0, 0}));

    short listen = 0;
    ibln(ud, 20, 0, &listen);
    EXPECT_EQ(listen, 1);
    ibln(ud, 21, 0, &listen);
    EXPECT_EQ(listen, 0);

    EXPECT_EQ(Write(ud, "*IDN?"), CMPL);
    EXPECT_EQ(LastStatus(), (Status{CMPL, 0, 5}));
    EXPECT_EQ(tester.Messages(), std::vector<std::string>{"*IDN?"});
    // The answer has ten bytes. Four are taken here, and the other six, with END, by the next
    // read.
    EXPECT_EQ(Read(ud, 4), "SIM,");  // the count stops it, no END
    EXPECT_EQ(LastStatus(), (Status{CMPL, 0, 4}));
    EXPECT_EQ(Read(ud, 100), "CMW,1\n");
    EXPECT_EQ(LastStatus(), (Status{CMPL | END, 0, 6}));
    EXPECT_EQ(ibonl(ud, 0), CMPL);
    // ibonl with 0 gave the descriptor up, so using it again is an EDVR error.
    EXPECT_EQ(Write(ud, "*IDN?"), ERR);
    EXPECT_EQ(LastStatus().err, EDVR);
}

TEST_F(GpibStandIn, SecondaryAddressesNameTheirOwnDevice) {
    ScriptedInstrument device("GPIB1::3::96::INSTR", AnswerQueries("1\n"));
    const int ud = ibdev(1, 3, 96, T1s, 1, 0);
    ASSERT_GE(ud, 0);
    short listen = 0;
    ibln(ud, 3, 96, &listen);
    EXPECT_EQ(listen, 1);
    // The same primary address without the secondary one is a different device, and nothing
    // listens there.
    ibln(ud, 3, 0, &listen);
    EXPECT_EQ(listen, 0);
    Write(ud, "*OPC?");
    EXPECT_EQ(Read(ud, 10), "1\n");
}

TEST_F(GpibStandIn, OpenFailures) {
    struct Case {
        const char* what;
        int board, pad, sad, tmo;
        int err;
    };
    // The rejected values lie just outside what GPIB allows: primary addresses end at 30,
    // secondary ones start at 96 (0 means none), and time-out codes end at 17.
    const Case cases[] = {
        {"board not installed", 3, 20, 0, T10s, ENEB},
        {"no board", -1, -1, -1, T10s, ENEB},
        {"primary address", 0, 31, 0, T10s, EARG},
        {"secondary address", 0, 20, 95, T10s, EARG},
        {"time-out code", 0, 20, 0, 18, EARG},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ibdev(c.board, c.pad, c.sad, c.tmo, 1, 0), -1) << c.what;
        EXPECT_EQ(LastStatus(), (Status{ERR, c.err, 0})) << c.what;
    }
    ki::SetGpibBoardInstalled(0, false);
    EXPECT_EQ(ibdev(0, 20, 0, T10s, 1, 0), -1);
    EXPECT_EQ(LastStatus().err, ENEB);
}

TEST_F(GpibStandIn, InjectedOpenFailures) {
    // Fails the next two opens without giving a descriptor; the third open works and leaves a
    // clean status.
    ki::FailNextGpibDeviceOpens(2, EDVR, false);
    EXPECT_EQ(ibdev(0, 20, 0, T10s, 1, 0), -1);
    EXPECT_EQ(ibdev(0, 20, 0, T10s, 1, 0), -1);
    EXPECT_EQ(LastStatus(), (Status{ERR, EDVR, 0}));
    EXPECT_GE(ibdev(0, 20, 0, T10s, 1, 0), 0);
    EXPECT_EQ(LastStatus(), (Status{CMPL, 0, 0}));

    // With `true` the open gives a valid descriptor and still sets ERR, so a caller that checks
    // the descriptor alone would miss the failure.
    ki::FailNextGpibDeviceOpens(1, ENEB, true);
    EXPECT_GE(ibdev(0, 20, 0, T10s, 1, 0), 0);  // a descriptor, with ERR
    EXPECT_EQ(LastStatus(), (Status{ERR, ENEB, 0}));
}

TEST_F(GpibStandIn, NoDeviceNoListenerAndTimeOuts) {
    kora::win32::ManualClock clock;
    // Waits move this clock forward instead of taking real time, so the three-second time-out
    // below can be measured exactly.
    clock.SetWaitsAdvance(true);
    const int absent = ibdev(0, 9, 0, T1s, 1, 0);
    ASSERT_GE(absent, 0);  // a descriptor, as on a real bus
    EXPECT_EQ(Write(absent, "*CLS"), ERR);
    EXPECT_EQ(LastStatus().err, ENOL);
    EXPECT_EQ(ibclr(absent), ERR);

    ScriptedInstrument silent("GPIB0::20::INSTR", nullptr);
    const int ud = ibdev(0, 20, 0, T3s, 1, 0);
    // Queued without END: the read has its two bytes but goes on waiting for more until T3s has
    // passed.
    silent.Reply("12", false);
    const ULONGLONG before = clock.NowMs();
    EXPECT_EQ(Read(ud, 100), "12");
    EXPECT_EQ(LastStatus(), (Status{ERR | TIMO, EABO, 2}));
    EXPECT_EQ(clock.NowMs() - before, 3000u);
}

TEST_F(GpibStandIn, TimeOutCodesClearAndSerialPoll) {
    ScriptedInstrument tester("GPIB0::20::INSTR", AnswerQueries("1\n"));
    tester.responder().SetStatusByte(0x50);
    const int ud = ibdev(0, 20, 0, T30s, 1, 0);
    int value = -1;
    ibask(ud, IbaTMO, &value);
    EXPECT_EQ(value, T30s);
    EXPECT_EQ(ibtmo(ud, T3s), CMPL);
    ibask(ud, IbaTMO, &value);
    EXPECT_EQ(value, T3s);
    EXPECT_EQ(ibtmo(ud, 18), ERR);
    EXPECT_EQ(LastStatus().err, EARG);
    EXPECT_EQ(ibask(ud, 0x7FFF, &value), ERR);

    Write(ud, "*OPC?");
    // Drops the pending answer to *OPC?, so the read below has nothing to fetch and times out.
    EXPECT_EQ(ibclr(ud), CMPL);
    EXPECT_EQ(tester.responder().Clears(), 1);
    // The shortest time-out code there is. This test has no manual clock, so a longer one would be
    // waited out.
    ibtmo(ud, TNONE + 1);
    Read(ud, 10);
    EXPECT_EQ(LastStatus().sta, ERR | TIMO);  // the answer was dropped

    char status = 0;
    EXPECT_EQ(ibrsp(ud, &status), CMPL);
    EXPECT_EQ(status, 0x50);
}

TEST_F(GpibStandIn, DevicesOfTheVariableReachASimulatorProcess) {
    kora_test::LineServer server([](const std::string& line) {
        return line == "*IDN?" ? std::string("SIM,GPIB\n") : std::string();
    });
    kora_test::ScopedEnv devices(ki::GPIB_DEVICES_VARIABLE, "GPIB2::5::INSTR=" + std::to_string(server.port()));
    const int ud = ibdev(2, 5, 0, T3s, 1, 0);  // board 2 is installed: the variable names a device there
    ASSERT_GE(ud, 0);
    short listen = 0;
    ibln(ud, 5, 0, &listen);
    EXPECT_EQ(listen, 1);
    // The server has no answer to this line, so the read below gets the reply to *IDN?, nine bytes
    // with its line end.
    Write(ud, "*RST");
    Write(ud, "*IDN?");
    EXPECT_EQ(Read(ud, 100), "SIM,GPIB\n");
    EXPECT_EQ(LastStatus(), (Status{CMPL | END, 0, 9}));
    EXPECT_EQ(server.Lines(), (std::vector<std::string>{"*RST", "*IDN?"}));
}

TEST_F(GpibStandIn, ADeviceWhoseSimulatorWentAwayHasNoListener) {
    // The simulator answers half a reply and closes its end, as a killed one does.
    kora_test::LineServer server([](const std::string& line) {
        return line == "BYE?" ? kora_test::LineServer::Answer{{"1,2"}, 0, true}
                              : kora_test::LineServer::Answer{};
    });
    kora_test::ScopedEnv devices(ki::GPIB_DEVICES_VARIABLE,
                                 "GPIB0::7::INSTR=" + std::to_string(server.port()));
    const int ud = ibdev(0, 7, 0, T3s, 1, 0);
    ASSERT_GE(ud, 0);
    Write(ud, "BYE?");
    // What came before the end is counted; no time-out is waited out.
    EXPECT_EQ(Read(ud, 100), "1,2");
    // ENOL without TIMO: the read ended because the connection closed, and the three bytes that
    // came first are still counted.
    EXPECT_EQ(LastStatus(), (Status{ERR, ENOL, 3}));
    // A write into the closed socket could still seem to go out at the
    // socket layer; the device is gone all the same.
    const std::string more = "*IDN?";
    EXPECT_EQ(ibwrt(ud, more.data(), static_cast<long>(more.size())), ERR);
    EXPECT_EQ(LastStatus(), (Status{ERR, ENOL, 0}));
    EXPECT_EQ(Read(ud, 100), "");
    EXPECT_EQ(LastStatus(), (Status{ERR, ENOL, 0}));
    // The later *IDN? is missing here, so the failed write did not reach the server.
    EXPECT_EQ(server.Lines(), std::vector<std::string>{"BYE?"});
    ibonl(ud, 0);
}

}  // namespace
