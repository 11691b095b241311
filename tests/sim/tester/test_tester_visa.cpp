// The simulator behind the VISA stand-in, as the equipment manager reaches
// it: a SOCKET resource registered in process, and the same resource name
// with the port of a TCP server, which the stand-in connects to itself.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kora/visa.h"
#include "tester_fixture.h"

namespace {

using namespace tester_test;

// Expects exactly one reply per message, so a message that gets no answer shows up as a failed
// read.
std::string Query(ViSession vi, const std::string& message) {
    ViUInt32 count = 0;
    EXPECT_EQ(viWrite(vi, reinterpret_cast<ViConstBuf>(message.data()), static_cast<ViUInt32>(message.size()),
                      &count),
              VI_SUCCESS);
    std::vector<unsigned char> buffer(1024);
    const ViStatus status = viRead(vi, buffer.data(), static_cast<ViUInt32>(buffer.size()), &count);
    // Success codes other than VI_SUCCESS are positive, such as the one for a read ended by the
    // termination character; only errors are negative.
    EXPECT_GE(status, VI_SUCCESS) << message;
    return std::string(reinterpret_cast<char*>(buffer.data()), count);
}

std::vector<std::string> Session(const std::string& resource) {
    ViSession rm = VI_NULL, vi = VI_NULL;
    EXPECT_EQ(viOpenDefaultRM(&rm), VI_SUCCESS);
    EXPECT_EQ(viOpen(rm, resource.c_str(), VI_NO_LOCK, 2000, &vi), VI_SUCCESS) << resource;
    // A raw socket marks no message end, so the line feed must end each read, and it stays in the
    // returned text.
    viSetAttribute(vi, VI_ATTR_TERMCHAR, '\n');
    viSetAttribute(vi, VI_ATTR_TERMCHAR_EN, VI_TRUE);
    std::vector<std::string> replies;
    // Order matters: reset, set up segment 1, arm it, then ask for the state. The test picks
    // replies by this position, 2 being the segment block and 4 the state.
    for (const std::string& message : {std::string("*IDN?\n"), std::string("*RST;*CLS;*OPC?;:SYST:ERR?;\n"),
                                       SegmentBlock(Form::Cmw, 1) + "\n", ArmBlock(1) + "\n",
                                       std::string(":FETC:NRS:MEAS:MEV:STAT:ALL?;\n")})
        replies.push_back(Query(vi, message));
    viClose(vi);
    viClose(rm);
    return replies;
}

TEST(TesterVisa, TheStandInReachesTheSimulatorInProcessAndOverTcp) {
    const auto inProcessModel = MakeTester("cmw");
    // The state is queried right after arming, without a wait, yet RDY is expected.
    inProcessModel->SetDurationFactor(0);
    std::vector<std::string> inProcess;
    {
        InProcessTester endpoint(inProcessModel, "TCPIP0::127.0.0.1::5025::SOCKET");
        inProcess = Session("TCPIP0::127.0.0.1::5025::SOCKET");
    }
    // A fresh model keeps the first session out of the transcript compared at the end.
    const auto tcpModel = MakeTester("cmw");
    tcpModel->SetDurationFactor(0);
    TcpTesterServer server(tcpModel);
    ASSERT_TRUE(server.Listen(0));
    const std::vector<std::string> overTcp =
        Session("TCPIP0::127.0.0.1::" + std::to_string(server.Port()) + "::SOCKET");
    EXPECT_EQ(inProcess, overTcp);
    // Guards the indexing below.
    ASSERT_EQ(inProcess.size(), 5u);
    EXPECT_EQ(inProcess[0], "Rohde&Schwarz,CMW,SIM100001,3.7.171\n");
    EXPECT_EQ(inProcess[2], std::string(kBlockPasses) + "\n");
    EXPECT_EQ(inProcess[4], "RDY,ADJ,INV\n");
    EXPECT_EQ(inProcessModel->TranscriptText(), tcpModel->TranscriptText());
}

}  // namespace
