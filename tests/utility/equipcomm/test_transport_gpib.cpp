// The GPIB transport over the GPIB stand-in: opening with its retries and
// checks, the station time-out, the time-out tables, locked I/O with the named
// mutex, answers at the buffer's size, the query short-cut and the stamps.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "ApplicationException.h"
#include "CEquipCommTLV1_0_PEGA.h"
#include "GpibLibrary.h"
#include "equipcomm_test_support.h"
#include "kora/gpib.h"
#include "kora/win32_sync.h"
#include "kora/win32_time.h"
#include "kora_test/scoped_env.h"
#include "kora_test/scripted_instrument.h"

namespace {

namespace ki = kora::instruments;
using equipcomm_test::StandInFaults;
using kora_test::AnswerQueries;
using kora_test::ScriptedInstrument;

// The exception a constructor throws: error name and text.
std::pair<std::string, std::string> OpenFailure(int pad, int sad, int board) {
    // Only CApplicationException is turned into a result. An exception of another type leaves this
    // helper and fails the calling test.
    try {
        CEquipCommTLV1_0_PEGA transport(pad, sad, board);
    } catch (const CApplicationException& error) {
        return {error.GetErrorName(), error.GetText()};
    }
    // Reached only when the constructor did not throw. The empty pair matches none of the expected
    // errors, so an open that wrongly succeeds fails the comparison.
    return {};
}

// The result shared by the used-up retry, the missing board and the driver error with a
// descriptor. An absent device gives the same name but another text.
const std::pair<std::string, std::string> kBoardError{"GENERAL_GPIB_INTERFACE_ERROR",
                                                      "Interface board not installed or properly configured"};

TEST(GpibTransport, TimeoutCodesForSecondsAndBack) {
    struct Case {
        double seconds;
        int code;
    };
    // A time between two steps takes the next longer one: 0.3 gives 10, 0.31 already gives 11, and
    // both 2 and 3 give 12. The values -1 and 0 pass through unchanged, while -3 falls to the
    // shortest step. Anything above 300 ends at 17, even 5000, which is more than the 1000 seconds
    // that code stands for.
    const Case cases[] = {
        {-1, -1},    {0, 0},        {-3, 1},    {0.00001, 1}, {0.00002, 2}, {0.0005, 5}, {0.001, 5},
        {0.3, 10},   {0.31, 11},    {1, 11},    {2, 12},      {3, 12},      {30, 14},    {300, 16},
        {300.5, 17}, {5000, 17},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CEquipCommTLV1_0_PEGA::TimeoutCodeForSeconds(c.seconds), c.code) << c.seconds;
    // The way back gives the step's full length, so 2 seconds becomes code 12 and returns as 3.
    // The codes 18 and -2 have no entry and give -999.
    const std::pair<int, double> back[] = {{-1, -1}, {0, 0}, {1, 0.00001}, {5, 0.001}, {12, 3},
                                           {17, 1000}, {18, -999}, {-2, -999}};
    for (const auto& [code, seconds] : back)
        EXPECT_DOUBLE_EQ(CEquipCommTLV1_0_PEGA::SecondsForTimeoutCode(code), seconds) << code;
    // The station value uses the same steps from 1 second upwards but has a floor: 0 and -5 give
    // 11, the code for 1 second, whereas TimeoutCodeForSeconds keeps 0 as 0.
    const std::pair<long, int> station[] = {{-5, 11}, {0, 11}, {1, 11}, {2, 12},   {10, 13},
                                            {30, 14}, {31, 15}, {300, 16}, {301, 17}};
    for (const auto& [value, code] : station)
        EXPECT_EQ(CGPIBController::TimeoutCodeForStationSeconds(value), code) << value;
}

class GpibTransportTest : public ::testing::Test {
  protected:
    // Declared before the instrument, so it is constructed first and destroyed last.
    StandInFaults faults;
    ScriptedInstrument tester{"GPIB0::20::INSTR", AnswerQueries("SIM,GPIB,1\n")};
};

TEST_F(GpibTransportTest, OpensWithTheStationTimeoutAndTalks) {
    // No station value: T30s. The destructor clears the device.
    {
        // The inner scope ends this transport before the clears are counted. Its destructor gives
        // the first clear, and the explicit Clear at the end of the test makes it two while the
        // second transport is still alive.
        CEquipCommTLV1_0_PEGA transport(20, 0, 0);
        EXPECT_TRUE(transport.IsReady());
        EXPECT_EQ(transport.GetAddress(), 20);
        EXPECT_DOUBLE_EQ(transport.GetTimeout(), 30);
    }
    EXPECT_EQ(tester.responder().Clears(), 1);
    // Set between the two transports, because the time-out is checked right after construction.
    // Zero maps to code 11, so the new transport reports 1 second instead of 30.
    equipcomm_test::SetStationGpibTimeout(0);
    CEquipCommTLV1_0_PEGA transport(20, 0, 0);
    EXPECT_DOUBLE_EQ(transport.GetTimeout(), 1);
    // There is no 2 second step: the request becomes code 12 and reads back as 3.
    EXPECT_TRUE(transport.SetTimeout(2));
    EXPECT_DOUBLE_EQ(transport.GetTimeout(), 3);

    std::string answer;
    transport.Query("*IDN?", answer);
    EXPECT_EQ(answer, "SIM,GPIB,1\n");
    EXPECT_TRUE(transport.GetStatus());
    EXPECT_EQ(tester.Messages(), std::vector<std::string>{"*IDN?"});

    // 0x42 stays positive even where char is signed. A value of 0x80 or more could be negative in
    // a char and would not equal the int literal.
    tester.responder().SetStatusByte(0x42);
    char status = 0;
    EXPECT_TRUE(transport.SerialPoll(&status));
    EXPECT_EQ(status, 0x42);
    EXPECT_TRUE(transport.Clear());
    EXPECT_EQ(tester.responder().Clears(), 2);
}

TEST_F(GpibTransportTest, TheQueryShortCutAnswersWithoutBusTraffic) {
    CEquipCommTLV1_0_PEGA transport(20, 0, 0);
    // Two characters are cut at each end, so the four characters of the second case leave nothing.
    // In the third case the inner quote is part of the content and survives.
    const std::pair<std::string, std::string> cases[] = {{"{\"1\"}", "1"}, {"{\"\"}", ""}, {"{\"a\"b\"}", "a\"b"}};
    for (const auto& [command, expected] : cases) {
        // The old text proves that the short-cut overwrites the answer, also when the result is
        // empty.
        std::string answer = "old";
        transport.Query(command, answer);
        EXPECT_EQ(answer, expected) << command;
    }
    EXPECT_TRUE(tester.Messages().empty());
    // Three characters are not both markers: they go to the bus.
    std::string answer;
    // Opening and closing marker would have to share the one quote here, so the command is sent as
    // it stands.
    transport.Query("{\"}", answer);
    EXPECT_EQ(tester.Messages(), std::vector<std::string>{"{\"}"});
}

TEST_F(GpibTransportTest, BinaryReadsCountWhatArrivedAndTextEndsInsideTheBuffer) {
    CEquipCommTLV1_0_PEGA transport(20, 0, 0);
    // The explicit length is needed: built from the bare literal, the string would end at the
    // first zero byte, after three characters. The ten bytes are a three-byte header, six data
    // bytes and the line feed.
    const std::string block("#16\0\1\0\2\0\3\n", 10);
    tester.Reply(block);
    unsigned char buffer[64] = {};
    int count = -1;
    EXPECT_TRUE(transport.ReadBinary(buffer, sizeof buffer, count));
    EXPECT_EQ(count, 10);  // zero bytes counted
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), 10), block);

    // Far more than the 8 bytes asked for. The queue is cleared after this read so that no
    // remainder can run into the next answer.
    tester.Reply(std::string(100, 'b'));
    EXPECT_TRUE(transport.ReadBinary(buffer, 8, count));
    EXPECT_EQ(count, 8);  // never more than the size

    // An answer of the buffer's size leaves no room for a NUL: the text ends at
    // the buffer's end.
    tester.Replies().Clear();
    // Ten bytes more than the buffer holds. The size check shows that the text stops at the
    // buffer's end, and the search for another character shows that nothing foreign got in.
    tester.Reply(std::string(CEquipCommTLV1_0_PEGA::ANSWER_BUFFER_SIZE + 10, 'x'));
    std::string text;
    EXPECT_TRUE(transport.ReadString(text));
    EXPECT_EQ(text.size(), std::size_t{CEquipCommTLV1_0_PEGA::ANSWER_BUFFER_SIZE});
    EXPECT_EQ(text.find_first_not_of('x'), std::string::npos);
}

TEST_F(GpibTransportTest, WritesAndReadsAreStampedWithTheAddress) {
    equipcomm_test::TplLines tpl;
    CEquipCommTLV1_0_PEGA transport(20, 0, 0);
    std::string answer;
    transport.Query("*IDN?", answer);
    // Both stamps carry the primary address, and the answer's line feed does not appear in the
    // name.
    EXPECT_EQ(tpl.ClassesAndNames(),
              (std::vector<std::string>{"IEEE488_WR,20;*IDN?", "IEEE488_RD,20;SIM,GPIB,1"}));
}

TEST_F(GpibTransportTest, ADeviceThatIsNotThereFailsTheOpen) {
    // Board 0 exists but no instrument is scripted at address 21, so the text names the full
    // address instead of blaming the board.
    EXPECT_EQ(OpenFailure(21, 0, 0), std::make_pair(std::string("GENERAL_GPIB_INTERFACE_ERROR"),
                                                    std::string("Device not found or online at address GPIB0::21::0::INSTR")));
}

TEST_F(GpibTransportTest, OpenRetriesOnceAfterTwoSeconds) {
    kora::win32::ManualClock clock;
    // The last argument decides whether the failed open still hands out a descriptor. Without one
    // the open is tried again.
    ki::FailNextGpibDeviceOpens(1, kora::gpib::EDVR, false);
    EXPECT_NO_THROW(CEquipCommTLV1_0_PEGA(20, 0, 0));
    EXPECT_EQ(clock.Sleeps(), std::vector<DWORD>{2000});

    clock.ClearSleeps();
    // Two failures use up both tries. The single sleep shows that there is no wait after the last
    // one.
    ki::FailNextGpibDeviceOpens(2, kora::gpib::EDVR, false);
    EXPECT_EQ(OpenFailure(20, 0, 0), kBoardError);
    EXPECT_EQ(clock.Sleeps(), std::vector<DWORD>{2000});

    // A board that is not installed, or no board number at all.
    clock.ClearSleeps();
    // Address 20 has an instrument on board 0 only, so the board number alone makes this open
    // fail.
    EXPECT_EQ(OpenFailure(20, 0, 3), kBoardError);
    EXPECT_EQ(OpenFailure(-1, -1, -1), kBoardError);
}

TEST_F(GpibTransportTest, ADescriptorWithADriverErrorFailsAtOnce) {
    kora::win32::ManualClock clock;
    for (const int iberr : {kora::gpib::EDVR, kora::gpib::ENEB}) {
        // With a descriptor in hand these two errors are final: the constructor throws without
        // sleeping, unlike the same EDVR without a descriptor.
        ki::FailNextGpibDeviceOpens(1, iberr, true);
        EXPECT_EQ(OpenFailure(20, 0, 0), kBoardError) << iberr;
    }
    EXPECT_TRUE(clock.Sleeps().empty());
    // Another error with a descriptor goes on, without the listener check.
    ki::FailNextGpibDeviceOpens(1, kora::gpib::EARG, true);
    // Nothing is scripted at address 25. The listener check would reject it as it does address 21,
    // so the missing exception proves that the check was skipped.
    EXPECT_NO_THROW(CEquipCommTLV1_0_PEGA(25, 0, 0));
}

TEST_F(GpibTransportTest, AMutexHeldByAnotherProcessFailsIoWithoutBusTraffic) {
    CEquipCommTLV1_0_PEGA transport(20, 0, 0);
    // The first pipe tells the parent that the child owns the mutex, the second tells the child to
    // end.
    int ready[2];
    int done[2];
    ASSERT_EQ(pipe(ready), 0);
    ASSERT_EQ(pipe(done), 0);
    // A second process is needed because a Win32 mutex can be taken again by the thread that
    // already owns it. The transport is opened before the fork, while the mutex is still free.
    const pid_t child = fork();
    if (child == 0) {
        HANDLE mutex = kora::win32::CreateMutexA(nullptr, FALSE, CGPIBController::MUTEX_NAME);
        const bool owned = mutex != nullptr &&
                           kora::win32::WaitForSingleObject(mutex, kora::win32::INFINITE) == kora::win32::WAIT_OBJECT_0;
        char byte = owned ? 'y' : 'n';
        [[maybe_unused]] ssize_t n = write(ready[1], &byte, 1);
        // Blocks until the parent has made its checks, so the mutex stays owned all that time.
        n = read(done[0], &byte, 1);
        // Ends the child without running the exit handlers and static destructors copied from the
        // test process. The mutex is not released first, so the child dies as its owner.
        _exit(0);
    }
    char byte = 0;
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    ASSERT_EQ(byte, 'y');
    {
        kora::win32::ManualClock clock;
        // Waits move the manual clock instead of taking real time. Write, read and clear each use
        // up the full mutex wait, which gives the factor three below.
        clock.SetWaitsAdvance(true);
        tester.Reply("queued\n");
        EXPECT_FALSE(transport.WriteString("*RST"));
        std::string answer = "old";
        // A read that fails on the mutex still empties the caller's string.
        EXPECT_FALSE(transport.ReadString(answer));
        EXPECT_EQ(answer, "");
        EXPECT_FALSE(transport.Clear());
        EXPECT_GE(clock.NowMs(), 3u * CGPIBController::MUTEX_WAIT_MS);
    }
    EXPECT_TRUE(tester.Messages().empty());
    EXPECT_EQ(tester.Replies().PendingBytes(), 7u);  // nothing was read
    EXPECT_EQ(tester.responder().Clears(), 0);
    [[maybe_unused]] ssize_t n = write(done[1], "x", 1);
    int status = 0;
    // Only after the child is gone is the mutex certain to be free for the write that must now
    // succeed.
    waitpid(child, &status, 0);
    EXPECT_TRUE(transport.WriteString("*RST"));
    EXPECT_EQ(tester.Messages(), std::vector<std::string>{"*RST"});
    for (int fd : {ready[0], ready[1], done[0], done[1]})
        close(fd);
}

}  // namespace
