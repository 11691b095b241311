// kora-sim-servicebus as a program: its help text and option errors, and a
// run that a generated client registers with and lists devices from.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "DeviceManager.h"
#include "ServiceBusProtocol.h"
#include "WenkService.h"
#include "kora_test/child_program.h"
#include "kora_test/test_files.h"

namespace {

// Asks for the error output to go with the ordinary output, so what the program says about a bad
// option lands in the file named by the test.
pid_t Start(const std::vector<std::string>& arguments, const std::string& output = {}) {
    return kora_test::StartProgram(KORA_SIM_SERVICEBUS, arguments, output, kora_test::ErrorOutput::WithOutput);
}

using kora_test::WaitProgram;

TEST(SimServiceBusProgram, HelpDocumentsEveryOption) {
    kora_test::ScratchFolder folder;
    const auto out = folder / "help.txt";
    ASSERT_EQ(WaitProgram(Start({"--help"}, out.string())), 0);
    const std::string help = kora_test::ReadFileBytes(out);
    for (const char* option : {"--port", "--app-port", "--device", "--tcp", "--registration-answer",
                               "--reply-delay-ms", "--ports-file", "--transcript", "--run-for-ms", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    EXPECT_NE(help.find("127.0.0.1"), std::string::npos);
    // Each entry is a full argument list that must end with exit code 2. Port 70000 is above
    // 65535, and application port 65535 leaves no number for the callback port, which is one
    // higher. In the last entry the port is fine and just the ports file cannot be created. The
    // first entry spells out its type because the plain braces after it give none to deduce.
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--no-such-option"}, {"--port"}, {"--port", "x"}, {"--port", "70000"},
          {"--device", "7,phone"}, {"--app-port", "65535"},
          {"--port", "0", "--ports-file", (folder / "no-such-folder" / "ports.txt").string()}}) {
        EXPECT_EQ(WaitProgram(Start(bad, (folder / "bad.txt").string())), 2) << bad[0];
    }
}

TEST(SimServiceBusProgram, AClientRegistersAndListsTheDevicesGiven) {
    kora_test::ScratchFolder folder;
    const auto ports = folder / "ports.txt";
    const auto transcript = folder / "transcript.txt";
    // Port 0 lets the system pick free ports, so parallel runs do not collide; the ports file is
    // how the test learns them.
    const pid_t pid = Start({"--port", "0", "--ports-file", ports.string(), "--transcript", transcript.string(),
                             "--device", "5,first,50,diag (COM5)", "--device", "6,second,60,diag (COM6)",
                             "--run-for-ms", "20000"},
                            (folder / "out.txt").string());
    ASSERT_GT(pid, 0);
    int registration = 0;
    int application = 0;
    // Opens the file anew on each pass, up to 500 times 10 ms. While the file is absent or empty
    // the extraction fails and the port stays 0, which keeps the loop going.
    for (int i = 0; i < 500 && registration == 0; ++i) {
        std::ifstream in(ports);
        std::string word;
        in >> word >> registration >> word >> application;
        if (registration == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_NE(registration, 0);

    // Each call opens a connection of its own. The returned protocol holds the transport and
    // socket by shared pointers, so the connection lives as long as the client made from it.
    auto connect = [](int port, const std::string& channel) {
        auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", port);
        socket->setRecvTimeout(2000);
        auto transport = std::make_shared<apache::thrift::transport::TBufferedTransport>(socket);
        transport->open();
        return std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(
            ServiceBus::MakeBinaryProtocol(transport), channel);
    };
    Rvo::WenkServiceClient wenk(connect(registration, "WENK Service"));
    // The port answered to the client must be the one already written to the ports file.
    EXPECT_EQ(wenk.registerClient("program test"), application);
    Rvo::DeviceManagerClient manager(connect(application, "Device Manager"));
    std::vector<Rvo::DeviceInfo> devices;
    manager.getDeviceList(devices);
    ASSERT_EQ(devices.size(), 2u);
    // Devices are listed in the order of the command line, so index 0 is handle 5 and index 1 the
    // device on COM6.
    EXPECT_EQ(devices[0].deviceHandle, 5);
    EXPECT_EQ(devices[1].protocols[0].description, "diag (COM6)");

    ::kill(pid, SIGTERM);
    // A termination signal must still give exit code 0. The wait comes before the transcript is
    // read so that its last lines are there.
    EXPECT_EQ(WaitProgram(pid), 0);
    const std::string lines = kora_test::ReadFileBytes(transcript);
    // The search text includes the line end, so nothing may follow the closing bracket, while
    // anything may stand before the channel name.
    EXPECT_NE(lines.find("WENK Service:registerClient(program test)\n"), std::string::npos);
    EXPECT_NE(lines.find("Device Manager:getDeviceList()\n"), std::string::npos);
}

}  // namespace
