// The serial transport against the handset simulator: over a pseudo-terminal
// registered as a COM port, and behind the user-transport callbacks.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "SerialPort.h"
#include "XRalEventListener.h"
#include "XRalThreadInterface.h"
#include "capture_transport.h"
#include "kora/win32_serial.h"
#include "kora/win32_thread.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/handset_pipe.h"
#include "kora_sim/handset_pty.h"
#include "kora_test/test_files.h"

namespace {

using Bytes = std::vector<std::uint8_t>;
using kora::sim::HandsetModel;
using kora::sim::TranscriptEntry;

// Most tests expect this request back unchanged, so it serves as both request and expected answer.
// The FCS bytes written out in the raw mode test belong to exactly these eleven bytes and change
// with them.
const Bytes kLoopback = {0x7B, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09};
// The simulated handset answers this with 55 bytes, or with more once SetVersionPadding is called.
// The tests compare that length rather than the content.
const Bytes kVersion = {0x00};

// What a connection object wires together: queues, listener, event queue,
// text log and the transport.
class Connection {
  public:
    explicit Connection(const kora_test::ScratchFolder& folder, const std::string& logName = "transport.txt")
        : logPath_(folder / logName) {
        // The logger gets a C: path made relative to the test root, while LogHas reads the same
        // file through logPath_. The two must keep pointing at one file.
        const std::string name = "C:\\" + std::filesystem::relative(logPath_, kora_test::TestRoot()).string();
        log_.SetFileName(name.c_str());
        log_.SetTextLogging(true);
        // LOG_ASYNC is left out here, so a test that looks for lines about unsolicited packets has
        // to add it with EnableLevels before the traffic starts.
        log_.SetLevelMask(LOG_IO | LOG_ERR);
        listener_.SetTextLog(&log_);
        events_.AddListener(&listener_);
        transport.SetEventSink(&events_, &listener_);
        transport.SetLog(&log_);
    }
    ~Connection() {
        // The receive thread goes first: it feeds the event queue, so stopping the queue while the
        // thread still ran would leave it posting to a stopped sink.
        transport.StopThread();
        events_.Stop();
    }
    bool OpenCom(int port) { return transport.Open(port, nullptr, port, nullptr, nullptr, nullptr, true); }

    // One exchange; the answer without its FCS bytes.
    bool Send(const Bytes& request, Bytes& answer, std::uint32_t timeoutMs = 2000,
              std::uint16_t capacity = 8192, int expected = -1) {
        // The length goes in as the buffer's capacity and comes back as the size of the answer.
        // With no expected byte given, the request's first byte is the one the answer must start
        // with, so an empty request throws from at(0).
        answer.assign(capacity, 0);
        std::uint16_t length = capacity;
        const bool ok = transport.SendSync(
            static_cast<std::uint32_t>(request.size()), request.data(), length, answer.data(),
            static_cast<std::uint8_t>(expected >= 0 ? expected : request.at(0)), timeoutMs, 0);
        // A failed exchange leaves the answer empty, so bytes of an earlier exchange cannot
        // satisfy a later comparison.
        answer.resize(ok ? length : 0);
        return ok;
    }
    // Searches everything logged since the connection was built, not just the last exchange. A
    // text that an earlier step already logged would therefore match as well.
    bool LogHas(const std::string& text) const {
        return kora_test::ReadFileBytes(logPath_).find(text) != std::string::npos;
    }

    CXRalEventListener& Listener() { return listener_; }
    CXRalPacketQueue& Async() { return async_; }
    CXRalPacketQueue& Records() { return records_; }
    void EnableLevels(std::uint32_t mask) { log_.SetLevelMask(mask); }

    // Declared ahead of the queues, listener and log it is given pointers to, so it is destroyed
    // after them. That is why the destructor has to end its thread explicitly, while those objects
    // still exist.
    CXRalThreadInterface transport;

  private:
    std::filesystem::path logPath_;
    CXRalPacketQueue async_{4096};
    CXRalPacketQueue responses_{4096};
    CXRalPacketQueue records_{4096, CXRalPacketQueue::SlotKind::EventRecord};
    // The listener holds the addresses of the three queues, so they stand above it: they are built
    // before it and destroyed after it.
    CXRalEventListener listener_{&async_, &responses_, &records_};
    CXRalEvents events_;
    DataLogFileHandler log_;
};

// GoogleTest builds a new fixture for each test, so faults, scripts and transcripts do not carry
// over. The member order matters: connection_ is last and so is torn down first, while the
// simulated port, the model and the log folder still exist.
class PtyTransport : public ::testing::Test {
  protected:
    kora_test::ScratchFolder folder_;
    HandsetModel model_;
    kora::sim::PtyHandset handset_{model_, "COM21"};
    Connection connection_{folder_};
};

TEST_F(PtyTransport, OpensThePortWithItsSettingsAndAnswersReachTheCaller) {
    // Has to be set before the port opens, because opening is what sends the probe.
    connection_.transport.SetOpenProbe(true);
    ASSERT_TRUE(connection_.OpenCom(21));
    ASSERT_TRUE(connection_.transport.IsConnected());
    EXPECT_EQ(connection_.transport.Port().GetBaudRate(), 115200u);

    Bytes answer;
    ASSERT_TRUE(connection_.Send(kVersion, answer));
    EXPECT_EQ(answer.size(), 55u);
    EXPECT_EQ(answer[0], 0x00);
    // A small buffer gets min(n - 2, capacity) bytes.
    ASSERT_TRUE(connection_.Send(kVersion, answer, 2000, 10));
    // Here n counts the two FCS bytes: 55 + 2 = 57, and min(57 - 2, 10) = 10. The send still
    // succeeds, so a cut answer shows only in its length.
    EXPECT_EQ(answer.size(), 10u);
    ASSERT_TRUE(connection_.Send(kLoopback, answer));
    EXPECT_EQ(answer, kLoopback);
    // The probe went out twice when the port opened.
    const auto requests = model_.GetTranscript().Requests();
    ASSERT_GE(requests.size(), 2u);
    EXPECT_EQ(requests[0], kLoopback);
    EXPECT_EQ(requests[1], kLoopback);
    EXPECT_TRUE(model_.GetTranscript().OfKind(TranscriptEntry::Kind::FramingError).empty());
}

TEST_F(PtyTransport, NegativeAndStrayAnswers) {
    ASSERT_TRUE(connection_.OpenCom(21));
    Bytes answer;
    // A packet with another first byte comes first: it is logged and skipped.
    model_.FaultWrongFirstByteFirst(1);
    ASSERT_TRUE(connection_.Send(kVersion, answer));
    EXPECT_EQ(answer.size(), 55u);
    EXPECT_TRUE(
        connection_.LogHas("Queue Item ID:(1) in Sync Queue: Received different response command byte "
                           "(0x77)than was requested (0x0)"));
    // Bad parameter, bad length and bad mode are answers.
    for (int value : {0x14, 0x15, 0x18}) {
        const auto code = static_cast<std::uint8_t>(value);
        model_.FaultNegativeAnswer(code, 1);
        ASSERT_TRUE(connection_.Send(kLoopback, answer)) << int{code};
        EXPECT_EQ(answer.at(0), code);
        // A negative answer is the code followed by the whole request, here 1 + 11 = 12 bytes. It
        // is accepted although its first byte is not the requested 0x7B.
        EXPECT_EQ(answer.size(), kLoopback.size() + 1);
    }
    // Bad command: the packet that follows within 16 ms replaces it...
    kora::sim::ScriptRule retake;
    retake.pattern.bytes = {0x7C};
    // The refusal goes out at once and the real answer 5 ms later, inside the 16 ms window, so the
    // caller sees only the second packet.
    retake.answers = {{{0x13, 0x7C}, 0}, {{0x7C, 0x01, 0x02}, 5}};
    model_.AddScript(retake);
    ASSERT_TRUE(connection_.Send({0x7C}, answer));
    EXPECT_EQ(answer, (Bytes{0x7C, 0x01, 0x02}));
    // ...but not for requests starting 0x20, and alone it is the answer.
    kora::sim::ScriptRule twenty = retake;
    twenty.pattern.bytes = {0x20};
    // Same timing as the rule before, with only the command byte changed. The refusal is returned
    // at once and {0x20, 0x01} is still on its way when Send comes back.
    twenty.answers = {{{0x13, 0x20}, 0}, {{0x20, 0x01}, 5}};
    model_.AddScript(twenty);
    ASSERT_TRUE(connection_.Send({0x20}, answer));
    EXPECT_EQ(answer, (Bytes{0x13, 0x20}));
    // (After 0x13 the next packet is taken whatever it is: let the late one go
    // out first, so that it comes before the next answer and is skipped for its
    // first byte. Waiting for the handset's wire to drain holds under any load,
    // where a fixed pause did not.)
    for (int i = 0; i < 5000 && !handset_.Wire().Empty(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The loop also ends after 5000 tries, so this tells a drained wire from a wait that ran out.
    ASSERT_TRUE(handset_.Wire().Empty());
    // No rule covers 0x55, so the model refuses it with 0x13 and the request. Nothing follows
    // within the window and the refusal stands. The late {0x20, 0x01} is dropped because it does
    // not start with 0x55.
    ASSERT_TRUE(connection_.Send({0x55, 0x01}, answer));
    EXPECT_EQ(answer, (Bytes{0x13, 0x55, 0x01}));
}

TEST_F(PtyTransport, WireFaultsDoNotReachTheCaller) {
    ASSERT_TRUE(connection_.OpenCom(21));
    Bytes answer;
    model_.FaultGarbageBeforeAnswer({0x33, 0x7D, 0x44, 0x91}, 1);
    ASSERT_TRUE(connection_.Send(kLoopback, answer));
    EXPECT_EQ(answer, kLoopback);
    model_.FaultZeroBurstBeforeAnswer(40, 1);
    ASSERT_TRUE(connection_.Send(kVersion, answer));
    EXPECT_EQ(answer.size(), 55u);
    model_.FaultSplitAnswer(7, 20, 1);
    ASSERT_TRUE(connection_.Send(kVersion, answer));
    EXPECT_EQ(answer.size(), 55u);
    // A merged write: an unsolicited message and the answer in one block.
    kora::sim::ScriptRule merged;
    merged.pattern.bytes = {0x7B};
    kora::sim::OutPacket message{HandsetModel::Message("hello"), 0};
    message.mergeWithNext = true;
    merged.answers = {message, {kLoopback, 0}};
    // The rule serves one request and is then spent, so the next loopback gets the model's own
    // answer, which the bad FCS fault needs.
    merged.remaining = 1;
    model_.AddScript(merged);
    ASSERT_TRUE(connection_.Send(kLoopback, answer));
    EXPECT_EQ(answer, kLoopback);
    // A bad FCS loses the answer: the request times out.
    model_.FaultBadFcs(1);
    // Kept as the last exchange because a time-out closes the port. The limit is short since no
    // valid answer will come and the full time is waited out.
    EXPECT_FALSE(connection_.Send(kLoopback, answer, 150));
    EXPECT_TRUE(connection_.LogHas("ERROR SYNC REC"));
}

TEST_F(PtyTransport, UnsolicitedTrafficReachesTheListenerBetweenAnswers) {
    ASSERT_TRUE(connection_.OpenCom(21));
    connection_.EnableLevels(LOG_IO | LOG_ERR | LOG_ASYNC);
    connection_.Listener().SetPhoneLoggingState(1);
    using kora::sim::OutPacket;
    // Six packets give six entries in the async queue. The event report carries two events, 256
    // and 700, and each becomes a record of its own, hence the count of two there.
    model_.InjectUnsolicited(std::vector<OutPacket>{
        {HandsetModel::DebugMessage({7, 8}, "rx %d tx %d"), 0},
        {HandsetModel::DebugMessage({1, 2, 3}, "%ls %lld %p %*d %n"), 0},  // hostile formats
        {HandsetModel::EventReport({HandsetModel::Event(256, {}), HandsetModel::Event(700, {1, 2, 3})}), 0},
        {HandsetModel::WrappedLog(0x1234, {0xAA, 0xBB}), 0},
        {HandsetModel::Message("boot"), 0},
        {HandsetModel::PkrMessage(0xBEEF, {1, 2}), 0},
    });
    Bytes answer;
    ASSERT_TRUE(connection_.Send(kLoopback, answer));
    EXPECT_EQ(answer, kLoopback);
    // The answer to the loopback does not prove that the listener has handled all the packets, so
    // this polls for up to 200 times 5 ms, about a second, before the counts are checked.
    for (int i = 0; i < 200 && connection_.Async().GetCount() < 6; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(connection_.Async().GetCount(), 6);
    EXPECT_EQ(connection_.Records().GetCount(), 2);
    EXPECT_TRUE(connection_.LogHas(",LOG_ASYNC,Debug Msg: 5.2 - sim.c-1\trx 7 tx 8"));
    // The line for the second debug message: its format is refused as a whole instead of being
    // expanded with arguments that do not fit it.
    EXPECT_TRUE(
        connection_.LogHas("Debug Msg (cannot display expanded text): ParseExtendedMessage returns fail."));
    EXPECT_TRUE(connection_.LogHas(",LOG_ASYNC,Event ID: 700, EVENT_PLOM_UNDEFINED_700"));
}

TEST_F(PtyTransport, ATimeOutClosesThePortAndTheNextOpenWorksAgain) {
    ASSERT_TRUE(connection_.OpenCom(21));
    Bytes answer;
    model_.FaultSilence(1);
    EXPECT_FALSE(connection_.Send(kLoopback, answer, 100));
    // A time-out on a real port leaves the transport closed and its thread paused, so every later
    // send needs OpenSerialPort first.
    EXPECT_FALSE(connection_.transport.IsConnected());
    EXPECT_TRUE(connection_.transport.IsPaused());
    EXPECT_TRUE(connection_.LogHas("Request timed out"));
    EXPECT_TRUE(connection_.LogHas("Error. Send Sync Read failed."));
    EXPECT_TRUE(connection_.LogHas("CXRalThreadInterface::SendSync = result = 0"));
    // A slow answer arrives in time when the time-out allows.
    ASSERT_TRUE(connection_.transport.OpenSerialPort());
    model_.FaultSlowReply(60, 1);
    ASSERT_TRUE(connection_.Send(kLoopback, answer, 1000));
    EXPECT_EQ(answer, kLoopback);
}

TEST_F(PtyTransport, AHungUpDeviceFailsTheNextSendAndANewPtyUnderTheSameNameReconnects) {
    ASSERT_TRUE(connection_.OpenCom(21));
    Bytes answer;
    ASSERT_TRUE(connection_.Send(kLoopback, answer));
    handset_.Hangup();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // reads give nothing meanwhile
    EXPECT_FALSE(connection_.Send(kLoopback, answer, 500));
    // This text shows that the send failed on writing and not by waiting out the 500 ms for an
    // answer.
    EXPECT_TRUE(connection_.LogHas("Error. Send data failed."));
    EXPECT_FALSE(connection_.transport.IsConnected());
    // OpenSerialPort takes no port number and reuses the one from Open. It fails while nothing
    // stands behind COM21 and works again once Reconnect has put a new pty there.
    EXPECT_FALSE(connection_.transport.OpenSerialPort());
    handset_.Reconnect();
    ASSERT_TRUE(connection_.transport.OpenSerialPort());
    ASSERT_TRUE(connection_.Send(kLoopback, answer));
    EXPECT_EQ(answer, kLoopback);
}

TEST_F(PtyTransport, Data2DMGetsTheOkOfTheAtCommand) {
    ASSERT_TRUE(connection_.OpenCom(21));
    EXPECT_TRUE(connection_.transport.Data2DM(0x05));
    const auto at = model_.GetTranscript().OfKind(TranscriptEntry::Kind::AtCommand);
    // A single command in the transcript means that no further rate was tried after the first OK.
    ASSERT_EQ(at.size(), 1u);  // the first rate answered
    EXPECT_EQ(std::string(at[0].bytes.begin(), at[0].bytes.end()), "AT$VNDMG\r");
    EXPECT_EQ(connection_.transport.Port().GetBaudRate(), 115200u);  // restored
    Bytes answer;
    ASSERT_TRUE(connection_.Send(kLoopback, answer));   // the receive thread runs again
    EXPECT_FALSE(connection_.transport.Data2DM(0x02));  // no rate selected
}

TEST_F(PtyTransport, StopThreadJoinsTheReceiveThread) {
    ASSERT_TRUE(connection_.OpenCom(21));
    EXPECT_TRUE(connection_.transport.IsThreadStarted());
    EXPECT_NE(connection_.transport.ReceiveThreadId(), 0u);
    EXPECT_TRUE(connection_.transport.StopThread());
    EXPECT_FALSE(connection_.transport.IsThreadStarted());
    EXPECT_EQ(connection_.transport.ReceiveThreadId(), 0u);
    // Repeated stops must be harmless, since the destructor of Connection calls StopThread once
    // more after this test.
    EXPECT_TRUE(connection_.transport.StopThread());  // never started again: true at once
    EXPECT_TRUE(connection_.LogHas("CXRalThreadInterface::StopThread - thread stop event was received"));
}

TEST(SerialPort, AWriteThatPassesItsDeadlineCountsWhatWentOut) {
    HandsetModel model;
    kora::sim::PtyHandset handset(model, "COM22");
    CSerialPort port;
    ASSERT_TRUE(port.Open(22));
    port.SetWriteTimeout(0);  // the deadline has passed after the first chunk
    const Bytes small(100, 0x41);
    // The deadline is looked at after a chunk has gone out, not before. So 100 bytes, which fit in
    // one chunk, are sent whole even with a time-out of 0, while the 20000 below stop after
    // kWriteChunk bytes.
    EXPECT_EQ(port.Send(small.data(), 100), 100u);
    const Bytes large(20000, 0x41);
    EXPECT_EQ(port.Send(large.data(), 20000), CSerialPort::kWriteChunk);
    EXPECT_TRUE(port.SetBaudRate(19200));
    EXPECT_EQ(port.GetBaudRate(), 19200u);
    // A rate of -1 is accepted and changes nothing, so the 19200 set before stays.
    EXPECT_TRUE(port.SetBaudRate(-1));
    EXPECT_EQ(port.GetBaudRate(), 19200u);
    EXPECT_TRUE(port.Close());
    EXPECT_FALSE(port.IsOpen());
    EXPECT_FALSE(port.Open(0));
    EXPECT_FALSE(port.Open(23));  // no such port
}

TEST(Transport, TheNullPortOpensWithoutHardwareAndEverySendFails) {
    kora_test::ScratchFolder folder;
    Connection connection(folder);
    connection.transport.Open(CXRalThreadInterface::kNullPort, nullptr, 0, nullptr, nullptr, nullptr, true);
    // The null port counts as connected, so the failing send below is refused for the port's kind
    // and not for a missing connection.
    EXPECT_TRUE(connection.transport.IsConnected());
    EXPECT_TRUE(connection.transport.IsNullPort());
    Bytes answer;
    EXPECT_FALSE(connection.Send(kLoopback, answer, 1000));
    EXPECT_TRUE(connection.LogHas("Send Sync skipped for NULL port"));
}

TEST(Transport, CallbacksCarryTheHandleAndAreNotClosedByClosePort) {
    kora_test::ScratchFolder folder;
    HandsetModel model;
    kora::sim::CallbackHandset pipe(model, 7);
    Connection connection(folder);
    int handle = 0;
    // The 7 matches the number the CallbackHandset was made with. Of the handle only the address
    // matters: it is handed through to the callbacks, where LastUserData picks it up.
    connection.transport.Open(0, &handle, 7, kora::sim::CallbackHandset::Write,
                              kora::sim::CallbackHandset::Read, kora::sim::CallbackHandset::Flush, true);
    ASSERT_TRUE(connection.transport.IsConnected());
    EXPECT_TRUE(connection.transport.IsUserDefinedTransport());
    Bytes answer;
    ASSERT_TRUE(connection.Send(kLoopback, answer));
    EXPECT_EQ(answer, kLoopback);
    EXPECT_EQ(pipe.LastUserData(), &handle);
    // There is no serial device behind callbacks, so there is no rate to report.
    EXPECT_EQ(connection.transport.Port().GetBaudRate(), 0u);
    EXPECT_TRUE(connection.transport.Port().FlushPCBuffer());
    // Exactly one, so neither the opening nor the exchange before it called the flush callback.
    EXPECT_EQ(pipe.FlushCount(), 1u);
    connection.transport.ClosePort();
    EXPECT_TRUE(connection.transport.IsConnected());
    EXPECT_TRUE(
        connection.LogHas("Port close was not issued because connected flag not set or user defined "
                          "transport is being used"));
    // A failed write callback fails the send and counts nothing.
    pipe.FailWrites(1);
    // The transport is still connected after ClosePort, so this send gets as far as the write
    // callback and fails there.
    EXPECT_FALSE(connection.Send(kLoopback, answer, 500));
    EXPECT_TRUE(connection.LogHas("Error. Send data failed."));
}

TEST(Transport, MissingCallbacksLeaveTheTransportNotConnected) {
    kora_test::ScratchFolder folder;
    Connection connection(folder);
    // A write callback alone is not enough: without the read and flush callbacks the transport
    // does not connect.
    connection.transport.Open(0, nullptr, 8, kora::sim::CallbackHandset::Write, nullptr, nullptr, true);
    EXPECT_FALSE(connection.transport.IsConnected());
    EXPECT_TRUE(connection.transport.IsPaused());
}

TEST(Transport, RawModeAppliesToAsynchronousSendsOnlySynchronousOnesAreAlwaysFramed) {
    kora_test::ScratchFolder folder;
    Connection connection(folder);
    connection.transport.Open(0, nullptr, 9, CaptureTransport::Write, CaptureTransport::Read,
                              CaptureTransport::Flush, false);
    ASSERT_TRUE(connection.transport.IsConnected());
    // The captured bytes are static and pile up over calls, so they are cleared before each step
    // to compare one send at a time.
    CaptureTransport::written.clear();
    ASSERT_TRUE(connection.transport.SendAsync(static_cast<std::uint32_t>(kLoopback.size()), kLoopback.data(),
                                               100, false));
    EXPECT_EQ(CaptureTransport::written, kLoopback);
    CaptureTransport::written.clear();
    Bytes answer;
    EXPECT_FALSE(connection.Send(kLoopback, answer, 50));  // nobody answers
    Bytes framed = kLoopback;
    // Two FCS bytes and the closing 0x7E. No byte of the request or FCS is 0x7D or 0x7E, so
    // nothing is escaped and the frame is 11 + 3 = 14 bytes. The exact match also shows that the
    // unanswered request was written once.
    framed.insert(framed.end(), {0x9D, 0x5F, 0x7E});
    EXPECT_EQ(CaptureTransport::written, framed);
    // The raw mode stays for the next asynchronous send.
    CaptureTransport::written.clear();
    // Works although the send before it timed out: a user transport is not closed by that, unlike
    // a COM port.
    ASSERT_TRUE(connection.transport.SendAsync(2, kLoopback.data(), 100, true));
    EXPECT_EQ(CaptureTransport::written, (Bytes{0x7B, 0x00}));
}

TEST(Transport, TwoConnectionsAtOnceEachWithItsOwnHandshakes) {
    kora_test::ScratchFolder folder;
    HandsetModel modelA, modelB;
    kora::sim::PtyHandset handsetA(modelA, "COM31");
    kora::sim::PtyHandset handsetB(modelB, "COM32");
    Connection a(folder, "a.txt");
    Connection b(folder, "b.txt");
    ASSERT_TRUE(a.OpenCom(31));
    ASSERT_TRUE(b.OpenCom(32));
    // Makes the version answers differ, 55 bytes from one handset and 55 + 5 = 60 from the other,
    // so an answer that reached the wrong connection would show in its length.
    modelB.SetVersionPadding(5);
    std::atomic<int> failures{0};
    // Even rounds ask for the version and odd ones for the loopback, 20 of each. Failures are
    // counted in an atomic because a fatal assertion would only leave the lambda, not the test.
    auto run = [&](Connection& connection, std::size_t versionLength) {
        Bytes answer;
        for (int i = 0; i < 40; ++i) {
            if (!connection.Send(i % 2 ? kLoopback : kVersion, answer) ||
                answer.size() != (i % 2 ? kLoopback.size() : versionLength)) {
                ++failures;
            }
        }
    };
    std::thread first([&] { run(a, 55); });
    std::thread second([&] { run(b, 60); });
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);
    // Exactly the 40 rounds: the open probe was not switched on, and no request was sent twice.
    EXPECT_EQ(modelA.RequestCount(), 40u);
    EXPECT_EQ(modelB.RequestCount(), 40u);
    // Pausing one receive thread leaves the other one reading.
    ASSERT_TRUE(a.transport.PauseThread());
    EXPECT_TRUE(a.transport.PauseThread());  // already paused: true at once
    EXPECT_TRUE(a.LogHas("CXRalThreadInterface::PauseThread - thread is already paused"));
    Bytes answer;
    EXPECT_TRUE(b.Send(kLoopback, answer));
    EXPECT_FALSE(b.LogHas("thread is already paused"));
}

}  // namespace
