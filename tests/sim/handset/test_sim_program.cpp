// kora-sim-handset as a program: its help text, and a run that a transport in
// this process talks to over the pty whose path the program wrote.
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "SerialPort.h"
#include "XRalEventListener.h"
#include "XRalThreadInterface.h"
#include "kora/win32_serial.h"
#include "kora_test/child_program.h"
#include "kora_test/test_files.h"

namespace {

using namespace std::chrono_literals;

// Starts the handset program as a child process. Each pid it returns has to go to WaitProgram,
// which yields the exit code that the tests compare.
pid_t Start(const std::vector<std::string>& arguments, const std::string& output = {}) {
    return kora_test::StartProgram(KORA_SIM_HANDSET, arguments, output);
}

using kora_test::WaitProgram;

TEST(SimProgram, HelpDocumentsEveryOption) {
    kora_test::ScratchFolder folder;
    const auto out = folder / "help.txt";
    const pid_t pid = Start({"--help"}, out.string());
    ASSERT_GT(pid, 0);
    EXPECT_EQ(WaitProgram(pid), 0);
    const std::string help = kora_test::ReadFileBytes(out);
    // The names are looked for as plain substrings, and a missing one does not stop the loop, so
    // one run reports each gap by name.
    for (const char* option :
         {"--slave-path-file", "--transcript", "--script", "--reply-delay-ms", "--baud", "--leading-flag",
          "--initial-mode", "--mode-switch-delay-ms", "--refuse-ftm", "--silent", "--negative",
          "--hangup-after", "--debug-message-every", "--run-for-ms", "--help"}) {
        EXPECT_NE(help.find(option), std::string::npos) << option;
    }
    const pid_t bad = Start({"--no-such-option"}, (folder / "bad.txt").string());
    EXPECT_EQ(WaitProgram(bad), 2);
    // A known option with a good value is not enough here: the arguments give no slave path file,
    // and that must end in the same exit code 2 as an unknown option.
    const pid_t missing = Start({"--reply-delay-ms", "10"}, (folder / "missing.txt").string());
    EXPECT_EQ(WaitProgram(missing), 2);
}

TEST(SimProgram, ATransportTalksToTheProgramOverItsPty) {
    kora_test::ScratchFolder folder;
    const auto pathFile = folder / "slave.txt";
    const auto transcript = folder / "transcript.txt";
    const auto script = folder.Write("script.txt", "7C => +5 7C 01 02 03\n");
    const pid_t pid = Start({"--slave-path-file", pathFile.string(), "--transcript", transcript.string(),
                             "--script", script.string(), "--run-for-ms", "20000"});
    ASSERT_GT(pid, 0);
    std::string slave;
    // The child needs time to open its pty and write the path, so the file is polled for up to 500
    // times 10 ms, about 5 seconds.
    for (int i = 0; i < 500 && slave.empty(); ++i) {
        std::this_thread::sleep_for(10ms);
        slave = kora_test::ReadFileBytes(pathFile);
    }
    ASSERT_FALSE(slave.empty());
    slave.pop_back();  // the line end
    // Open(51) below finds the pty through this entry for COM51, so the entry must exist before
    // the transport opens and is removed after the transport is gone.
    ASSERT_TRUE(kora::win32::SetSerialPortDevice("COM51", slave));

    {
        // Declared in the order of use: the listener holds pointers to the queues and the
        // transport gets pointers to the listener and the log, so destruction in reverse order
        // takes the transport down first.
        CXRalPacketQueue async(4096), responses(4096), records(4096, CXRalPacketQueue::SlotKind::EventRecord);
        CXRalEventListener listener(&async, &responses, &records);
        CXRalEvents events;
        events.AddListener(&listener);
        DataLogFileHandler log;  // the framing sends only with a log, even a silent one
        CXRalThreadInterface transport;
        transport.SetEventSink(&events, &listener);
        transport.SetLog(&log);
        transport.Open(51, nullptr, 51, nullptr, nullptr, nullptr, true);
        ASSERT_TRUE(transport.IsConnected());
        std::uint8_t answer[64];
        // The length goes in as the room in the buffer, 64, and comes back as the length of the
        // answer, which must be 4 for the comparison below.
        std::uint16_t length = sizeof answer;
        const std::uint8_t request[] = {0x7C};
        ASSERT_TRUE(transport.SendSync(1, request, length, answer, 0x7C, 2000, 0));
        EXPECT_EQ(std::vector<std::uint8_t>(answer, answer + length),
                  (std::vector<std::uint8_t>{0x7C, 1, 2, 3}));
        // The transport feeds the event sink, so it is stopped before the events are.
        transport.StopThread();
        events.Stop();
    }
    kora::win32::RemoveSerialPortDevice("COM51");
    kill(pid, SIGTERM);
    // Waiting for the exit before the transcript is read means the program has finished writing
    // it.
    EXPECT_EQ(WaitProgram(pid), 0);
    const std::string text = kora_test::ReadFileBytes(transcript);
    EXPECT_NE(text.find(" request 7C\n"), std::string::npos) << text;
    EXPECT_NE(text.find(" answer 7C 01 02 03\n"), std::string::npos) << text;
}

}  // namespace
