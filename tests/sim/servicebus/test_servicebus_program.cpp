// kora-sim-servicebus as a program: its help text and option errors, and a
// run that a generated client registers with and lists devices from.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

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
#include "kora_test/test_files.h"

extern char** environ;

namespace {

pid_t Start(const std::vector<std::string>& arguments, const std::string& output = {}) {
    std::vector<std::string> copies = arguments;
    std::string program = KORA_SIM_SERVICEBUS;
    std::vector<char*> argv{program.data()};
    for (auto& argument : copies) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (!output.empty()) {
        posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_addopen(&actions, 2, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    }
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return rc == 0 ? pid : -1;
}

int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) {
        return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

TEST(SimServiceBusProgram, HelpDocumentsEveryOption) {
    kora_test::ScratchFolder folder;
    const auto out = folder / "help.txt";
    ASSERT_EQ(Wait(Start({"--help"}, out.string())), 0);
    const std::string help = kora_test::ReadFileBytes(out);
    for (const char* option : {"--port", "--app-port", "--device", "--tcp", "--registration-answer",
                               "--reply-delay-ms", "--ports-file", "--transcript", "--run-for-ms", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    EXPECT_NE(help.find("127.0.0.1"), std::string::npos);
    for (const std::vector<std::string>& bad :
         {std::vector<std::string>{"--no-such-option"}, {"--port"}, {"--port", "x"}, {"--port", "70000"},
          {"--device", "7,phone"}, {"--app-port", "65535"}}) {
        EXPECT_EQ(Wait(Start(bad, (folder / "bad.txt").string())), 2) << bad[0];
    }
}

TEST(SimServiceBusProgram, AClientRegistersAndListsTheDevicesGiven) {
    kora_test::ScratchFolder folder;
    const auto ports = folder / "ports.txt";
    const auto transcript = folder / "transcript.txt";
    const pid_t pid = Start({"--port", "0", "--ports-file", ports.string(), "--transcript", transcript.string(),
                             "--device", "5,first,50,diag (COM5)", "--device", "6,second,60,diag (COM6)",
                             "--run-for-ms", "20000"},
                            (folder / "out.txt").string());
    ASSERT_GT(pid, 0);
    int registration = 0;
    int application = 0;
    for (int i = 0; i < 500 && registration == 0; ++i) {
        std::ifstream in(ports);
        std::string word;
        in >> word >> registration >> word >> application;
        if (registration == 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    ASSERT_NE(registration, 0);

    auto connect = [](int port, const std::string& channel) {
        auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", port);
        socket->setRecvTimeout(2000);
        auto transport = std::make_shared<apache::thrift::transport::TBufferedTransport>(socket);
        transport->open();
        return std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(
            ServiceBus::MakeBinaryProtocol(transport), channel);
    };
    Rvo::WenkServiceClient wenk(connect(registration, "WENK Service"));
    EXPECT_EQ(wenk.registerClient("program test"), application);
    Rvo::DeviceManagerClient manager(connect(application, "Device Manager"));
    std::vector<Rvo::DeviceInfo> devices;
    manager.getDeviceList(devices);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[0].deviceHandle, 5);
    EXPECT_EQ(devices[1].protocols[0].description, "diag (COM6)");

    ::kill(pid, SIGTERM);
    EXPECT_EQ(Wait(pid), 0);
    const std::string lines = kora_test::ReadFileBytes(transcript);
    EXPECT_NE(lines.find("WENK Service:registerClient(program test)\n"), std::string::npos);
    EXPECT_NE(lines.find("Device Manager:getDeviceList()\n"), std::string::npos);
}

}  // namespace
