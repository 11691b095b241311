// Batch mode against the simulator's embedded sequencer over a pty: the
// sequencer packets on the wire, refusals, full queues, capacities, the
// executions, the batch branch of SendSync, the response entries and the
// compressed fetch with its faults.
#include <gtest/gtest.h>

#include <zlib.h>

#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "Diag_FTM.h"
#include "FTM_Sequencer.h"
#include "XRAL_Api.h"
#include "connected_ftm.h"

namespace {

using handset_test::Bytes;
using handset_test::ConnectedFtm;
using handset_test::CountOf;
using handset_test::HexBytes;
using kora::sim::OutPacket;
using kora::sim::PutLe16;
using kora::sim::PutLe32;

// The tests use one connection from two sides: handle_ goes through the C API, diag_ is the object
// behind it. A command queued through the one is therefore seen in the queue, entries and log of
// the other.
class Batch : public ConnectedFtm {
  protected:
    // The mode is set before batch mode is switched on, and 0 selects the embedded sequencer. A
    // failed ASSERT_ in here returns from this helper only, so the calling test still runs on.
    void Activate(std::uint8_t sequencerMode = 0) {
        ASSERT_EQ(XRAL_FTM_SEQ_SetSequencerMode(handle_, sequencerMode), 1);
        ASSERT_EQ(XRAL_FTM_SEQ_ActivateBatchMode(handle_), 1);
    }
    // A self-test switch (an 11-byte command) queued; its sequence id.
    std::uint32_t QueueSelfTest() {
        // EXPECT_ rather than ASSERT_, because gtest's ASSERT_ macros need a function that returns
        // void.
        EXPECT_EQ(XRAL_FTM_RF_SET_SELFTEST_MODE(handle_, 1), 1);
        // The queue holds the id the next command will get, so the one just given is one less.
        // This still holds when queueing the command first pushed a full queue out, as a flush
        // does not restart the ids.
        return diag_->GetCommandQueue().NextSequenceId() - 1;
    }
    // A command built here and queued through the sequencer path.
    std::uint32_t Queue(const Bytes& command) {
        CXRalPacketBuffer buffer;
        buffer.AppendBytes(command.data(), command.size());
        // Preset to a value no test expects as an id, so that a call that leaves it unset is not
        // taken for id 0.
        std::uint32_t id = 0xFFFF;
        EXPECT_TRUE(diag_->SendFTM_ThroughSequencer(buffer, id));
        return id;
    }
};

// The wait and the marker stay in the library's own queue while the clear goes out at once. The
// clear is thus first on the wire and does not drop them; the execution then sends the queue
// before its own request, and the status query comes last.
TEST_F(Batch, SequencerPacketsOnTheWire) {
    Activate();
    const std::size_t mark = Mark();
    std::uint16_t status = 9;
    ASSERT_EQ(XRAL_FTM_SEQ_ADD_WAIT(handle_, 5000, &status), 1);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(XRAL_FTM_SEQ_ADD_TIMING_MARKER(handle_, &status), 1);
    ASSERT_EQ(XRAL_FTM_SEQ_CLEAR_QUEUE(handle_, &status), 1);
    ASSERT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait(handle_), 1);
    std::uint16_t error = 0;
    std::uint32_t count = 0;
    std::uint32_t next = 0;
    std::uint32_t reference = 0;
    std::uint8_t executing = 0;
    ASSERT_TRUE(diag_->FTM_SEQ_STATUS(error, count, executing, next, reference));
    EXPECT_EQ(next, 0xFFFFFFFFu);
    // The queue packet's length 0x30 is 48 bytes: the 12-byte header, a wait record of 6 + 14
    // bytes and a marker record of 6 + 10. Each record starts with a 2-byte command length and a
    // 4-byte sequence id, and the wait ends in 0x1388, which is 5000.
    const std::vector<Bytes> expected = {
        HexBytes("4B 0B 25 00 04 00 00 00 0C 00"),
        // the wait and the marker, queued as records 0 and 1
        HexBytes("4B 0B 25 00 00 00 30 00 0C 00 02 00"
                 " 0E 00 00 00 00 00 4B 0B 25 00 01 00 00 00 0C 00 88 13 00 00"
                 " 0A 00 01 00 00 00 4B 0B 25 00 0A 00 00 00 00 00"),
        HexBytes("4B 0B 25 00 03 00 00 00 0C 00"),
        HexBytes("4B 0B 25 00 05 00 00 00 19 00"),
    };
    EXPECT_EQ(SequencerRequestsSince(mark), expected);
    EXPECT_TRUE(LogHas(",LOG_IO,Flush 2 commands to embedded sequencer"));
    EXPECT_TRUE(LogHas(",LOG_IO,Send SEQ_EXECUTE_COMMAND_WithNoWait"));
}

// Rebuilds the packet byte for byte. The 20-byte header stays plain and only the records behind it
// are deflated, so the comparison needs the library to deflate just as zlib's compress() does at
// its default level.
TEST_F(Batch, TheCompressedQueuePacketIsDeflatedBehindItsHeader) {
    Activate();
    ASSERT_EQ(XRAL_FTM_SEQ_SetPayloadType(handle_, 1), 1);
    QueueSelfTest();
    QueueSelfTest();
    const std::size_t mark = Mark();
    ASSERT_TRUE(diag_->FTM_SEQ_FlushCommandQueue());
    const std::vector<Bytes> sent = SequencerRequestsSince(mark);
    ASSERT_EQ(sent.size(), 1u);
    const Bytes& packet = sent[0];
    const Bytes selfTest = HexBytes("4B 0B 14 00 AA 03 00 00 00 00 01");
    Bytes records;
    // Each record is 2 bytes of length, 4 of id and the 11-byte command, 17 in all, so the two
    // make 34 bytes before deflating.
    for (std::uint32_t id : {0u, 1u}) {
        PutLe16(records, static_cast<std::uint16_t>(selfTest.size()));
        PutLe32(records, id);
        records.insert(records.end(), selfTest.begin(), selfTest.end());
    }
    // compressBound gives the largest size the result can take. compress() then replaces it with
    // the real length, to which the buffer has to be cut before it is compared.
    uLongf size = compressBound(static_cast<uLong>(records.size()));
    Bytes deflated(size);
    ASSERT_EQ(compress(deflated.data(), &size, records.data(), static_cast<uLong>(records.size())), Z_OK);
    deflated.resize(size);
    Bytes expected = HexBytes("4B 0B 25 00 0E 00");
    // Two sizes are sent: this one counts the packet as it travels, header and deflated records,
    // while the later 4-byte one counts it with the records inflated, here 20 + 34 = 54.
    PutLe16(expected, static_cast<std::uint16_t>(20 + deflated.size()));
    PutLe16(expected, 0);
    PutLe16(expected, 1);
    PutLe32(expected, static_cast<std::uint32_t>(20 + records.size()));
    PutLe32(expected, 2);
    expected.insert(expected.end(), deflated.begin(), deflated.end());
    EXPECT_EQ(packet, expected);
    EXPECT_EQ(ftm_.QueuedRecords(), 2u);  // the simulator took both records
    EXPECT_TRUE(LogHas(",LOG_IO,[Compressed]Assigned Sequence ID=1"));
    EXPECT_TRUE(LogHas(",LOG_IO,Compression status =0"));
    EXPECT_TRUE(LogHas(",LOG_IO,Dispatching FTM_SEQ_SET_COMPRESSED_MULTIPLE_COMMAND_QUEUE()"));
}

// Goes through the calls in both sequencer modes without ever activating batch mode. The mode
// decides which refusal is logged and also whether a call is refused at all.
TEST_F(Batch, RefusalsBeforeActivation) {
    struct Case {
        std::uint8_t sequencerMode;
        const char* line;
    };
    const Case cases[] = {
        {0, ",LOG_ERR,FTM_SEQ_ADD_WAIT() failed: XRAL_FTM_SEQ_ActivateBatchMode() wasn't called before"},
        {1, ",LOG_ERR,FTM_SEQ_ADD_WAIT() failed: PC sequencer is not active"},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(XRAL_FTM_SEQ_SetSequencerMode(handle_, c.sequencerMode), 1);
        std::uint16_t status = 0;
        EXPECT_EQ(XRAL_FTM_SEQ_ADD_WAIT(handle_, 100, &status), 0);
        // The status was preset to 0, so the 1 shows that a refused call writes its status as well
        // as returning 0.
        EXPECT_EQ(status, 1);
        EXPECT_TRUE(LogHas(c.line)) << c.line;
    }
    std::uint16_t status = 0;
    std::uint16_t error = 0;
    std::uint8_t completed = 0;
    ASSERT_EQ(XRAL_FTM_SEQ_SetSequencerMode(handle_, 0), 1);
    EXPECT_EQ(XRAL_FTM_SEQ_ADD_TIMING_MARKER(handle_, &status), 0);
    EXPECT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &error, &completed), 0);
    EXPECT_TRUE(
        LogHas(",LOG_ERR,FTM_SEQ_EXECUTE_QUEUE() failed: XRAL_FTM_SEQ_ActivateBatchMode() wasn't called "
               "before"));
    // Without batch mode these do nothing and succeed.
    EXPECT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait(handle_), 1);
    // With nothing to wait for, the queue counts as completed; the flag was preset to 0, so the
    // call must set it.
    EXPECT_EQ(XRAL_FTM_SEQ_WaitForQueueCompletion(handle_, &error, &completed), 1);
    EXPECT_EQ(completed, 1);
    ASSERT_EQ(XRAL_FTM_SEQ_SetSequencerMode(handle_, 1), 1);
    EXPECT_EQ(XRAL_FTM_SEQ_ADD_TIMING_MARKER(handle_, &status), 0);
    EXPECT_TRUE(
        LogHas(",LOG_ERR,FTM_SEQ_ADD_TIMING_MARKER() failed: PC sequencer does not support this command"));
    EXPECT_EQ(XRAL_FTM_SEQ_CLEAR_QUEUE(handle_, &status), 0);
    EXPECT_TRUE(LogHas(",LOG_ERR,FTM_SEQ_CLEAR_QUEUE() Failed: PC Sequencer is not active"));
    EXPECT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &error, &completed), 0);
    EXPECT_TRUE(LogHas(",LOG_ERR,FTM_SEQ_EXECUTE_QUEUE(): PC Sequencer has not been activated"));
    // The wait's name line is the waiting execution's.
    EXPECT_GE(CountOf(Log(), ",LOG_C_HIGH_LEVEL_START,XRAL_FTM_SEQ_EXECUTE_QUEUE\n"), 3u);
}

// Follows the ids through an early flush: 12 + 5 * 17 = 97 bytes fit in 100, while a sixth record
// would make 114. The flush sends five records and leaves the sixth queued under id 5; only the
// execution starts the ids at 0 again.
TEST_F(Batch, AFullQueueGoesFirstAndTheIdsRunOnUntilTheExecution) {
    Activate();
    // 12-byte header and five 17-byte records: the sixth does not fit.
    ASSERT_EQ(XRAL_FTM_SEQ_Resize_Command_Buffer(handle_, 100), 1);
    EXPECT_TRUE(LogHas(",LOG_RET,FTM_SEQ_Resize_Command_Buffer(iNewSize=100): success"));
    const std::size_t mark = Mark();
    for (std::uint32_t expected = 0; expected < 5; ++expected)
        EXPECT_EQ(QueueSelfTest(), expected);
    // Nothing has reached the wire yet: commands that fit are merely kept in the local queue.
    EXPECT_TRUE(SequencerRequestsSince(mark).empty());
    EXPECT_EQ(QueueSelfTest(), 5u);
    EXPECT_TRUE(LogHas(",LOG_IO,m_Command_Queue_Buffer is full, needs to send 5 commands to sequencer"));
    EXPECT_TRUE(LogHas(",LOG_IO,Assigned Sequence ID=5"));
    ASSERT_EQ(SequencerRequestsSince(mark).size(), 1u);
    EXPECT_EQ(ftm_.QueuedRecords(), 5u);
    EXPECT_EQ(diag_->GetCommandQueue().Count(), 1u);
    ASSERT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait(handle_), 1);
    // The execution first sends the one command still held locally, so the simulator runs the five
    // flushed earlier and this one together.
    EXPECT_EQ(ftm_.LastExecution().size(), 6u);
    // This command also stays in the queue, which is what makes the resize below fail.
    EXPECT_EQ(QueueSelfTest(), 0u);  // the first command after an execution
    // A queue that holds a command takes no new capacity.
    EXPECT_EQ(XRAL_FTM_SEQ_Resize_Command_Buffer(handle_, 4000), 0);
    EXPECT_TRUE(LogHas(",LOG_RET,FTM_SEQ_Resize_Command_Buffer(iNewSize=4000): failed"));
}

TEST_F(Batch, APlainQueueResizedAbove4096BytesIsSentWhole) {
    Activate();
    ASSERT_EQ(XRAL_FTM_SEQ_Resize_Command_Buffer(handle_, 13312), 1);
    // A 10-byte command head padded to 1,000 bytes. With its 6-byte record head each takes 1,006,
    // so twelve and the packet header make 12,084 bytes: above 4,096 and still within the 13,312
    // set as capacity.
    Bytes command = HexBytes("4B 0B 14 00 AA 03 00 00 00 00");
    command.resize(1000, 0x5A);
    for (int i = 0; i < 12; ++i)
        Queue(command);
    // Marked after the queueing, so an early flush would show as a packet with fewer than twelve
    // records in the size check below.
    const std::size_t mark = Mark();
    ASSERT_TRUE(diag_->FTM_SEQ_FlushCommandQueue());
    const std::vector<Bytes> sent = SequencerRequestsSince(mark);
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].size(), 12u + 12 * 1006);
    EXPECT_EQ(ftm_.QueuedRecords(), 12u);
}

TEST_F(Batch, AnExecutionWithTimeOutZeroFailsWithoutPolling) {
    Activate();
    ASSERT_EQ(XRAL_ConfigureTimeOut(handle_, 21, 0), 1);
    QueueSelfTest();
    const std::size_t mark = Mark();
    // Both outputs start at values the call must replace: even a failed execution sets them to 0.
    std::uint16_t error = 7;
    std::uint8_t completed = 9;
    EXPECT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &error, &completed), 0);
    EXPECT_EQ(completed, 0);
    EXPECT_EQ(error, 0);
    for (const Bytes& request : RequestsSince(mark))
        EXPECT_FALSE(request.size() >= 2 && request[0] == 0x4B && request[1] == 0x12) << "no flush poll";
    EXPECT_TRUE(
        LogHas(",LOG_ERR,FTM_SEQ_EXECUTE_QUEUE() failed: Embedded FTM command did not complete. Timeout "
               "after "));
}

// A handset that hangs up while its sequence runs ends the wait for it, in
// either way of waiting, long before time-out 21 (30 s here) would: the
// line says why, and a later connect opens the port again.
TEST_F(Batch, AHandsetThatHangsUpEndsTheWaitForItsSequence) {
    for (const bool startThenWait : {false, true}) {
        SCOPED_TRACE(startThenWait ? "started, then waited for" : "run and waited for");
        Activate();
        ASSERT_EQ(XRAL_ConfigureTimeOut(handle_, 21, 30000), 1);
        ftm_.FaultStopAfterReports(0);  // never completes by itself
        QueueSelfTest();
        const std::size_t mark = Mark();
        std::uint16_t error = 0;
        std::uint8_t completed = 9;
        if (startThenWait) {
            // This call returns once the run has been taken, so the same thread can hang up before
            // it starts to wait.
            EXPECT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait(handle_), 1);
            handset_.Hangup();  // once the run was taken, the handset goes away
            EXPECT_EQ(XRAL_FTM_SEQ_WaitForQueueCompletion(handle_, &error, &completed), 0);
            EXPECT_TRUE(LogHas(",LOG_ERR,FTM_SEQ_WaitForQueueCompletion(): the connection to the handset was lost"));
        } else {
            // The run was taken once the wait polls after it: then the
            // handset goes away.
            std::thread hangup([&] {
                // The execution blocks the test's thread, so this one watches the requests. Each
                // round reads the list from the mark: the execute request (byte 4 is 3) sets the
                // flag, and a further request behind it triggers the hang-up. With the execute
                // request still last in the list, the round ends without one.
                bool executed = false;
                // The limit on rounds lets the thread end, and the join below return, even if the
                // execute request never shows up.
                for (int i = 0; i < 5000; ++i) {
                    for (const Bytes& request : RequestsSince(mark)) {
                        if (executed) {
                            handset_.Hangup();
                            return;
                        }
                        executed = request.size() >= 6 && request[0] == 0x4B && request[4] == 0x03;
                    }
                    // The next round starts again at the mark, so a flag left set would make the
                    // first request there look like one sent after the execution.
                    executed = false;
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                }
            });
            EXPECT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &error, &completed), 0);
            // Joined before the reconnect below, so that a late hang-up cannot cut the new
            // connection.
            hangup.join();
            EXPECT_TRUE(LogHas(",LOG_ERR,FTM_SEQ_EXECUTE_QUEUE(): the connection to the handset was lost"));
        }
        EXPECT_EQ(completed, 0);
        handset_.Reconnect();
        ftm_.FaultStopAfterReports(std::nullopt);
        // Leaves batch mode so that the second round activates it afresh.
        ASSERT_EQ(XRAL_FTM_SEQ_DeactivateBatchMode(handle_), 1);
        EXPECT_EQ(XRAL_IsPhoneConnected(handle_), 1);
    }
}

TEST_F(Batch, AWaitingExecutionCompletesOnTheLastReport) {
    Activate();
    ASSERT_EQ(XRAL_FTM_SEQ_SetResponseType(handle_, 0), 1);
    // The call keeps the addresses of these outputs and the execution writes to them, so they must
    // outlive it. The presets tell a value not yet written from the 0 that arrives later.
    std::uint32_t error = 0xEEEE;
    std::uint32_t status = 0xEEEE;
    auto request = handset_test::PropertyList({{16, 0}});
    auto response = handset_test::PropertyList();
    ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_TX_CONTROL(handle_, 0, 6, request.get(), response.get(), &error, &status),
              1);
    EXPECT_EQ(error, 0xEEEEu);  // filled when the responses arrive
    EXPECT_EQ(response->count, 0u);
    std::uint16_t code = 5;
    std::uint8_t completed = 0;
    // With response type 0 the answers come as reports while the sequence runs, so the outputs are
    // filled on return and no fetch is needed.
    ASSERT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &code, &completed), 1);
    EXPECT_EQ(completed, 1);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(error, 0u);
    EXPECT_EQ(status, 0u);
    ASSERT_EQ(response->count, 1u);
    EXPECT_EQ(handset_test::PropertyOf(*response, 0), (std::pair<std::uint32_t, std::uint64_t>{16, 800}));
    EXPECT_TRUE(
        LogHas(",LOG_RET,FTM_SEQ_EXECUTE_QUEUE() passed: Embedded FTM command sequence completed in "));
    // Entries are dropped once applied; otherwise the next execution would still hold destinations
    // of this one.
    EXPECT_TRUE(diag_->GetResponseEntries().empty());
    EXPECT_FALSE(diag_->GetPacketListener().IsOverrun());
    // A record that starts late is reported with its OVERRUN flag.
    ftm_.FaultOverrun(0);
    ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_TX_CONTROL(handle_, 0, 6, request.get(), response.get(), &error, &status),
              1);
    ASSERT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &code, &completed), 1);
    // The flag was false after the first run, so it must come from the second.
    EXPECT_TRUE(diag_->GetPacketListener().IsOverrun());
    EXPECT_TRUE(LogHas("OVERRUN FLAG=1"));
}

// The request is still sent, with a count of 0 and a length of 16, its bare header. The result is
// false, as no entry was there to fill.
TEST_F(Batch, AFetchWithoutEntriesAsksForNoItems) {
    Activate();
    const std::size_t mark = Mark();
    EXPECT_EQ(XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(handle_, nullptr, 1), 0);
    EXPECT_EQ(SequencerRequestsSince(mark),
              (std::vector<Bytes>{HexBytes("4B 0B 25 00 0D 00 10 00 00 00 01 00 00 00 00 00")}));
    EXPECT_TRUE(
        LogHas(",LOG_IO,FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA: Compression control = 1"));
}

// Runs the same entries through both ways an answer can come, in reports during the execution
// (type 0) or by the fetch after it (type 1). The rule is the same for both: a field is copied
// whole or left as it was.
TEST_F(Batch, EntriesAreFilledFromTheirCommandsAnswerOnly) {
    const Bytes command = HexBytes("4B 0B 14 00 AA 03 00 00 00 00 01");
    for (const std::uint16_t responseType : {std::uint16_t{0}, std::uint16_t{1}}) {
        SCOPED_TRACE(responseType);
        Activate();
        ASSERT_EQ(XRAL_FTM_SEQ_SetResponseType(handle_, responseType), 1);
        const std::uint32_t id = Queue(command);
        // Two entries of one id at different offsets, one past its 12-byte
        // answer, one past the 4,048 bytes a kept report holds.
        std::uint32_t head = 0;
        std::uint16_t tail = 0;
        // Four bytes at offset 10 would need 14 and the answer has 12, so this preset must
        // survive; the 2-byte entry at the same offset just fits.
        std::uint32_t past = 0xABCD;
        std::uint8_t far[16];
        std::memset(far, 0x77, sizeof far);
        diag_->AddResponseEntry32(id, 0, &head);
        diag_->AddResponseEntry16(id, 10, &tail);
        diag_->AddResponseEntry32(id, 10, &past);
        diag_->AddResponseEntry(id, 4040, far, sizeof far);
        std::uint16_t code = 0;
        std::uint8_t completed = 0;
        ASSERT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &code, &completed), 1);
        // The fetch succeeds although two entries reach past the answer: a byte field the answer
        // does not have is left alone and does not make the fetch fail.
        if (responseType == 1) {
            ASSERT_EQ(XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(handle_, nullptr, 1), 1);
        }
        // The answer's first four bytes, 4B 0B 14 00, read as a little-endian number.
        EXPECT_EQ(head, 0x00140B4Bu);
        EXPECT_EQ(tail, 0);  // the self-test answer's status
        EXPECT_EQ(past, 0xABCDu);
        EXPECT_EQ(far[0], 0x77);
        if (responseType == 0) {
            EXPECT_TRUE(LogHas(",LOG_IO,Diag_FTM::UpdateSequenceResponseEntries Error"));
        }
        ASSERT_EQ(XRAL_FTM_SEQ_DeactivateBatchMode(handle_), 1);
    }
}

TEST_F(Batch, InBatchModeSendSyncPassesRequestsThroughAndJudgesTheirAnswers) {
    Activate();
    // An answer longer than 4,096 bytes arrives whole.
    kora::sim::ScriptRule rule;
    // The pattern is matched against the start of a request, so the longer request sent below,
    // with two more bytes, gets this answer.
    rule.pattern.bytes = {0x4B, 0x0B, 0x99, 0x00};
    Bytes longAnswer = HexBytes("4B 0B 99 00");
    longAnswer.resize(6000, 0x3C);
    // The last byte differs from the filling, so an answer cut short or padded cannot pass the
    // comparison.
    longAnswer.back() = 0x01;
    rule.answers = {OutPacket{longAnswer}};
    model_.AddScript(rule);
    // SendSync is given no buffer size, so the buffer must have the full room an answer may take.
    std::uint8_t response[Diag_FTM::kResponseRoom];
    std::uint16_t size = 0;
    const Bytes request = HexBytes("4B 0B 99 00 01 02");
    ASSERT_TRUE(diag_->SendSync(static_cast<std::uint16_t>(request.size()), request.data(), size, response,
                                0x4B, 1000, 0));
    ASSERT_EQ(size, longAnswer.size());
    EXPECT_EQ(Bytes(response, response + size), longAnswer);
    // A negative answer, or an answer with another first byte, fails.
    model_.FaultNegativeAnswer(0x14, 1);
    EXPECT_FALSE(diag_->SendSync(static_cast<std::uint16_t>(request.size()), request.data(), size, response,
                                 0x4B, 1000, 0));
    // The scripted answer starts with 4B, so it is refused when the caller asks for 4C.
    EXPECT_FALSE(diag_->SendSync(static_cast<std::uint16_t>(request.size()), request.data(), size, response,
                                 0x4C, 1000, 0));
    // Answers of the connection's own requests pass through too.
    EXPECT_EQ(XRAL_IsPhoneConnected(handle_), 1);
}

// Each case runs a real command and then scripts the answers to the fetch. A fetch that fails must
// leave the output untouched and log its reason.
TEST_F(Batch, TheFetchStaysInsideWhatTheAnswersBring) {
    const Bytes command = HexBytes("4B 0B 14 00 AA 03 00 00 00 00 01");
    // Items: {id 0, 12 bytes}; the answer's data as the handset would send it.
    Bytes item;
    PutLe32(item, 0);
    PutLe32(item, 12);
    // The status sits at offset 10 and is 2 here, which tells this scripted answer from the
    // simulator's own, whose status is 0.
    const Bytes answer12 = HexBytes("4B 0B 14 00 AA 03 00 00 00 00 02 00");
    item.insert(item.end(), answer12.begin(), answer12.end());
    // Builds the 24-byte header: 10 bytes of command head, two zero fields, the total at 14, this
    // packet's data length at 18 and the last-packet flag at 22. The total is passed separately so
    // that a case can announce a size its data do not match.
    auto fetchAnswer = [](std::uint32_t total, const Bytes& data, bool last) {
        Bytes p = HexBytes("4B 0B 25 00 0D 00 14 00 00 00");
        PutLe16(p, 0);
        PutLe16(p, 0);
        PutLe32(p, total);
        PutLe32(p, static_cast<std::uint32_t>(data.size()));
        PutLe16(p, last ? 1 : 0);
        p.insert(p.end(), data.begin(), data.end());
        return OutPacket{p};
    };
    // Cut to 14 bytes: the item's 8-byte head still says 12 bytes, but only 6 follow.
    Bytes cutItem = item;
    cutItem.resize(14);
    Bytes otherItem = item;
    otherItem[0] = 5;
    Bytes badZlib(12, 0x5A);
    struct Case {
        const char* what;
        std::uint8_t control;
        std::vector<OutPacket> answers;  // one per request
        bool result;
        // The log text a failing case must leave; null marks the case that succeeds.
        const char* line;
    };
    const std::vector<Case> cases = {
        {"one plain answer", 0, {fetchAnswer(20, item, true)}, true, nullptr},
        {"more data than announced",
         0,
         {fetchAnswer(10, item, true)},
         false,
         "the answers bring more than the 10 bytes announced"},
        {"an answer without data that is not the last",
         0,
         {fetchAnswer(20, {}, false)},
         false,
         "an answer brought no data and was not the last"},
        // The command's answer is not there: its outputs keep nothing.
        {"an item that runs past the data",
         0,
         {fetchAnswer(14, cutItem, true)},
         false,
         "item 0 of 12 bytes runs past the data"},
        {"an empty item", 0, {fetchAnswer(8, Bytes(8, 0x00), true)}, false, "no non-empty item for Sequence ID=0"},
        {"an item of another command only", 0, {fetchAnswer(20, otherItem, true)}, false,
         "no item for Sequence ID=0"},
        {"data that do not inflate", 1, {fetchAnswer(20, badZlib, true)}, false, "the data do not inflate"},
        {"an answer shorter than its header",
         0,
         {OutPacket{HexBytes("4B 0B 25 00 0D 00 14 00 00 00 00 00")}},
         false,
         "shorter than its 24-byte header"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Activate();
        ASSERT_EQ(XRAL_FTM_SEQ_SetResponseType(handle_, 1), 1);
        const std::uint32_t id = Queue(command);
        // The scripted items carry id 0, so the cases depend on each activation starting the ids
        // at 0.
        ASSERT_EQ(id, 0u);
        std::uint16_t status = 0xEEEE;
        diag_->AddResponseEntry16(id, 10, &status);
        std::uint16_t code = 0;
        std::uint8_t completed = 0;
        ASSERT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &code, &completed), 1);
        // Added after the execution, and matching the fetch's command only. It serves one request,
        // so it cannot answer the fetch of the next case.
        kora::sim::ScriptRule rule;
        rule.pattern.bytes = {0x4B, 0x0B, 0x25, 0x00, 0x0D, 0x00};
        rule.answers = c.answers;
        rule.remaining = 1;
        model_.AddScript(rule);
        EXPECT_EQ(XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(handle_, nullptr, c.control),
                  c.result ? 1 : 0);
        // 2 is the scripted status; in the failing cases the preset has to be still there.
        EXPECT_EQ(status, c.line == nullptr ? 2 : 0xEEEE);
        if (c.line != nullptr) {
            EXPECT_TRUE(LogHas(c.line)) << c.line;
        }
        ASSERT_EQ(XRAL_FTM_SEQ_DeactivateBatchMode(handle_), 1);
    }
    // Answers that never say "last" end when time-out id 0 has passed.
    Activate();
    Queue(command);
    std::uint16_t status = 0;
    diag_->AddResponseEntry16(0, 10, &status);
    std::uint16_t code = 0;
    std::uint8_t completed = 0;
    ASSERT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &code, &completed), 1);
    kora::sim::ScriptRule endless;
    endless.pattern.bytes = {0x4B, 0x0B, 0x25, 0x00, 0x0D, 0x00};
    // Each answer brings one byte, so the fetch stops neither for an empty answer nor, until 5,000
    // have come, for too much data. That leaves the time-out to end it.
    endless.answers = {fetchAnswer(5000, Bytes(1, 0x01), false)};
    model_.AddScript(endless);
    // Set after the execution, so that the short limit applies to the fetch alone.
    ASSERT_EQ(XRAL_ConfigureTimeOut(handle_, 0, 200), 1);
    EXPECT_EQ(XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(handle_, nullptr, 0), 0);
    EXPECT_TRUE(LogHas("the last packet did not come within 200 ms"));
}

// A list entry keeps what fitted and says false when the answer counts more
// properties than it carries or the list's size lets be copied: an answer is
// either whole or reported, never silently short.
TEST(ResponseEntries, AListIsWholeOrReported) {
    struct Case {
        const char* what;
        std::uint32_t counted;    // the answer's count at offset 30
        std::uint32_t carried;    // properties behind it
        std::uint32_t listBytes;  // what the entry lets be copied
        bool whole;
        std::uint32_t kept;
    };
    // In the second case 8 * 12 = 96 bytes take eight of the 18 properties, so 8 are kept and the
    // result is false. In the last case three properties follow a count of 0: they are ignored and
    // the empty list counts as whole.
    const Case cases[] = {
        {"18 counted and carried, room for 512", 18, 18, 512 * 12, true, 18},
        {"18 counted, room for 8", 18, 18, 8 * 12, false, 8},
        {"18 counted, 10 carried", 18, 10, 512 * 12, false, 10},
        {"none counted", 0, 3, 512 * 12, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // 30 bytes in front and the 4-byte count, so the properties pushed below start at offset
        // 34, right behind it.
        Bytes answer(34, 0);
        for (std::uint32_t i = 0; i < 4; ++i)
            answer[30 + i] = static_cast<std::uint8_t>(c.counted >> (8 * i));
        // Property p is filled with the byte p + 1, so a copy from a wrong position shows in its
        // value.
        for (std::uint32_t p = 0; p < c.carried; ++p)
            for (std::uint32_t i = 0; i < 12; ++i)
                answer.push_back(static_cast<std::uint8_t>(p + 1));
        auto list = handset_test::PropertyList();
        const XRal_ResponseEntry entry{0, 30, c.listBytes, list.get(),
                                       XRal_ResponseEntry::Kind::PropertyList};
        // The entry is applied directly, without a connection, so the result is the copy's own.
        EXPECT_EQ(XRal_ApplyResponseEntry(entry, answer.data(), answer.size()), c.whole);
        EXPECT_EQ(list->count, c.kept);
        if (c.kept > 0) {
            // Checks the last property kept: with 8 kept it is filled with the byte 8, and its
            // first four bytes read 0x08080808.
            EXPECT_EQ(handset_test::PropertyOf(*list, c.kept - 1).first, c.kept * 0x01010101u);
        }
    }
}

}  // namespace
