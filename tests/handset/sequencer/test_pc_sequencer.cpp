// The PC-side sequencer of a connected context: its request processing and
// result codes, its scheduler under a test clock, and the road through the
// API in sequencer mode 1 (queued commands reach it before the execution).
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

#include "Diag_FTM.h"
#include "FTM_Sequencer.h"
#include "XRAL_Api.h"
#include "connected_ftm.h"
#include "kora/win32_time.h"

namespace {

using handset_test::Bytes;
using handset_test::ConnectedFtm;
using handset_test::HexBytes;
using kora::sim::GetLe16;
using kora::sim::GetLe32;
using kora::sim::PutLe16;
using kora::sim::PutLe32;

// Eleven bytes. The tests expect a 12-byte answer whose first ten bytes repeat these, so the
// answer lengths and the echo checked below depend on this exact packet.
const Bytes kSelfTest = HexBytes("4B 0B 14 00 AA 03 00 00 00 00 01");

// Builds the ten-byte header: four prefix bytes, the command at offset 4, a zero word at 6 and the
// wanted response length at 8. The helpers append, so the order of the calls is the layout, and
// parameters pushed on afterwards start at offset 10.
Bytes SequencerRequest(std::uint16_t command, std::uint16_t responseLength = 12) {
    Bytes p{0x4B, 0x0B, 0x25, 0x00};
    PutLe16(p, command);
    PutLe16(p, 0);
    PutLe16(p, responseLength);
    return p;
}

// The microseconds follow the header as four little-endian bytes: Wait(5000) is 14 bytes long and
// ends in 88 13 00 00.
Bytes Wait(std::uint32_t us) {
    Bytes p = SequencerRequest(FTM_SEQ_CMD_ADD_WAIT);
    PutLe32(p, us);
    return p;
}

// A queue packet announcing `announced` commands (default: as many as given).
Bytes QueueCommands(const std::vector<std::pair<std::uint32_t, Bytes>>& commands, int announced = -1) {
    // The item count sits at offset 10; each item is then a two-byte length, a four-byte id and
    // the command itself. A single self-test command makes 10 + 2 + 2 + 4 + 11 = 29 bytes.
    Bytes p = SequencerRequest(FTM_SEQ_CMD_QUEUE_COMMANDS);
    // An explicit count is written without comparing it with the list, so a test can build a
    // packet that promises three items and carries one. The -1 default selects the real number.
    PutLe16(p, static_cast<std::uint16_t>(announced >= 0 ? announced : static_cast<int>(commands.size())));
    for (const auto& [id, bytes] : commands) {
        PutLe16(p, static_cast<std::uint16_t>(bytes.size()));
        PutLe32(p, id);
        p.insert(p.end(), bytes.begin(), bytes.end());
    }
    return p;
}

// Fixture that drives the sequencer directly: Process hands over one request, and the loop
// iteration is then called by the test itself, so a test decides when queued items get their turn.
// Kept and QueueSize look at the results from outside.
class PcSequencer : public ConnectedFtm {
  protected:
    void SetUp() override {
        // The base class must connect first, because the calls below work on the handle_ it
        // provides.
        ConnectedFtm::SetUp();
        ASSERT_EQ(XRAL_FTM_SEQ_SetSequencerMode(handle_, 1), 1);
        ASSERT_EQ(XRAL_FTM_SEQ_ActivateBatchMode(handle_), 1);
    }

    // The answer is a copy, so it stays valid after the sequencer's own area has been freed. It is
    // empty when the request produced no area.
    struct Result {
        std::int32_t code;
        Bytes answer;
    };
    Result Process(const Bytes& request) {
        FTM_SequencerAnswer answer;
        const std::int32_t code = FTM_Sequencer_ProcessClientRequestPacket(
            handle_, static_cast<std::uint16_t>(request.size()), request.data(), answer);
        Result result{code, {}};
        // The copy has to come before the release below, since it reads the same area.
        if (answer.m_Area != nullptr)
            result.answer.assign(answer.m_Area, answer.m_Area + answer.m_Length);
        // Ownership differs from answer to answer: an area is handed to the adaptation's free
        // function when m_Owned is set, and otherwise it is not the caller's to release.
        if (answer.m_Owned != 0)
            FTM_Sequencer_Adaptation_Free(answer.m_Area);
        return result;
    }
    // A missing state, a missing queue and an empty queue all read as 0, so a zero here does not
    // tell them apart.
    std::size_t QueueSize() const {
        const FTM_SequencerState* state = XRal_FindFTM_SequencerState(handle_);
        return state != nullptr && state->m_Queue != nullptr ? state->m_Queue->m_Items.size() : 0;
    }
    // The response message the listener keeps for an id (its 4,096 bytes).
    std::optional<Bytes> Kept(std::int32_t id) const {
        // The buffer must have the full record size before the listener fills it. In the record
        // the tests read the scheduled time at offset 28, the answer's length at 44 and the answer
        // from 48 on.
        Bytes record(kSequenceResponseSize);
        if (!diag_->GetPacketListener().GetSequenceResponse(id, record.data()))
            return std::nullopt;
        return record;
    }
    void RunToCompletion() {
        // The bound keeps a stalled queue from hanging the run. Reaching it raises no failure
        // here, so the caller's later checks have to notice. The sequencer state must exist, as
        // the pointer is used without a test.
        for (int i = 0; i < 10000 && XRal_FindFTM_SequencerState(handle_)->m_Executing != 0; ++i)
            FTM_Sequencer_ProcessLoopIteration(handle_);
    }
};

TEST_F(PcSequencer, AWaitDelaysTheItemsAfterItUntilItsTimeHasPassed) {
    // The clock has to be in place before the execution starts, because the elapsed times below
    // are measured under it and move on as the loop advances it.
    kora::win32::ManualClock clock(1000000);
    // The queue becomes command 1, a wait, command 2. The wait adds to the schedule of what
    // follows it, so command 1 is due at 0 and command 2 at 5,000 microseconds.
    ASSERT_EQ(Process(QueueCommands({{1, kSelfTest}})).code, FTM_SEQ_RESULT_SUCCESS);
    ASSERT_EQ(Process(Wait(5000)).code, FTM_SEQ_RESULT_SUCCESS);
    ASSERT_EQ(Process(QueueCommands({{2, kSelfTest}})).code, FTM_SEQ_RESULT_SUCCESS);
    ASSERT_EQ(Process(SequencerRequest(FTM_SEQ_CMD_EXECUTE_QUEUE)).code, FTM_SEQ_RESULT_SUCCESS);
    ASSERT_EQ(FTM_Sequencer_ProcessLoopIteration(handle_), FTM_SEQ_RESULT_SUCCESS);
    ASSERT_TRUE(Kept(1).has_value()) << "A runs at the first iteration";
    EXPECT_EQ(GetLe32(*Kept(1), 28), 0u);  // scheduled at 0
    std::uint32_t elapsedWhenB = 0;
    // The limit of 100 steps turns a wait that never ends into a failed check after the loop
    // instead of an endless test.
    for (int i = 0; i < 100 && !Kept(2); ++i) {
        clock.Advance(1);
        // The time is read before the iteration, so when the loop stops, elapsedWhenB holds the
        // moment at which the second command was let through.
        FTM_Sequencer_Adaptation_GetElapsedTime(handle_, elapsedWhenB);
        FTM_Sequencer_ProcessLoopIteration(handle_);
        // Checked after each iteration that left command 2 waiting: at 4,999 that is right, at
        // 5,000 the command was due and must have run.
        if (!Kept(2)) {
            EXPECT_LT(elapsedWhenB, 5000u) << "an iteration past 5 ms ran nothing";
        }
    }
    ASSERT_TRUE(Kept(2).has_value());
    EXPECT_GE(elapsedWhenB, 5000u);
    EXPECT_LT(elapsedWhenB, 8000u);
    const Bytes b = *Kept(2);
    EXPECT_EQ(GetLe32(b, 28), 5000u);  // scheduled at 5,000
    EXPECT_EQ(GetLe32(b, 20), 0u);     // the handset answered
    EXPECT_EQ(GetLe32(b, 36), 0u);
    // The length covers the ten echoed bytes compared next plus two more.
    EXPECT_EQ(GetLe32(b, 44), 12u);
    EXPECT_EQ(Bytes(b.begin() + 48, b.begin() + 58), Bytes(kSelfTest.begin(), kSelfTest.begin() + 10));
    // The cursor passed the last item: execution ends.
    EXPECT_EQ(XRal_FindFTM_SequencerState(handle_)->m_Executing, 0);
    EXPECT_TRUE(LogHas("FTM_Sequencer_ProcessLoopIteration - completed execution at ElapsedTime = "));
}

TEST_F(PcSequencer, ResultCodesOfTheRequests) {
    // Before any execute: elapsed 0, next id 0xFFFFFFFF, the item count.
    ASSERT_EQ(Process(QueueCommands({{7, kSelfTest}})).code, 0);
    // A status answer is 25 bytes: the 12-byte head that ends in the result code, then the item
    // count at 12, the executing flag at 16, the next id at 17 and the elapsed time at 21.
    Result status = Process(SequencerRequest(FTM_SEQ_CMD_STATUS, 25));
    ASSERT_EQ(status.answer.size(), 25u);
    EXPECT_EQ(GetLe32(status.answer, 12), 1u);
    EXPECT_EQ(status.answer[16], 0);
    EXPECT_EQ(GetLe32(status.answer, 17), 0xFFFFFFFFu);
    EXPECT_EQ(GetLe32(status.answer, 21), 0u);

    struct Case {
        const char* what;
        Bytes request;
        std::int32_t code;
    };
    Bytes shortWait = SequencerRequest(FTM_SEQ_CMD_ADD_WAIT);
    // The cases run in order on one queue that already holds id 7. The lookup of id 9 therefore
    // fails for the id and not for an empty queue, and whatever a case queues stays for the next.
    const Case cases[] = {
        {"an unknown id", HexBytes("4B 0B 25 00 08 00 00 00 00 00 09 00 00 00"), FTM_SEQ_RESULT_UNKNOWN_ID},
        {"sequencer command 6", SequencerRequest(6), FTM_SEQ_RESULT_UNKNOWN_COMMAND},
        {"sequencer command 13", SequencerRequest(13), FTM_SEQ_RESULT_FAILURE},
        {"a wait without its microseconds", shortWait, FTM_SEQ_RESULT_BAD_QUEUE_PACKET},
        {"a queue packet that claims more than it holds", QueueCommands({{8, kSelfTest}}, 3),
         FTM_SEQ_RESULT_BAD_QUEUE_PACKET},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const Result result = Process(c.request);
        EXPECT_EQ(result.code, c.code);
        ASSERT_GE(result.answer.size(), 12u);
        // The result travels twice, as the return value and as a word at offset 10 behind the
        // echoed header. Both must agree.
        EXPECT_EQ(GetLe16(result.answer, 10), c.code);
        EXPECT_EQ(Bytes(result.answer.begin(), result.answer.begin() + 10),
                  Bytes(c.request.begin(), c.request.begin() + 10));
    }
    // One item is id 7 from the start, the other is id 8. A packet refused for claiming too much
    // is not rolled back: what was read completely before the shortfall remains queued.
    EXPECT_EQ(QueueSize(), 2u) << "the complete command of the short queue packet was queued";

    // A 4-byte 4B 0B 25 00 is an ordinary packet: it goes to the handset.
    const std::size_t mark = Mark();
    // Four bytes are too few to hold a sequencer command, so the prefix alone does not make a
    // packet a sequencer request.
    EXPECT_EQ(Process(HexBytes("4B 0B 25 00")).code, FTM_SEQ_RESULT_FAILURE);
    EXPECT_EQ(RequestsSince(mark), (std::vector<Bytes>{HexBytes("4B 0B 25 00")}));

    // The queue holds 1,000 items at most.
    ASSERT_EQ(Process(SequencerRequest(FTM_SEQ_CMD_CLEAR_QUEUE)).code, 0);
    // The same lookup gave the unknown-id code earlier, while the queue had items. After the clear
    // it gets a different code.
    EXPECT_EQ(Process(HexBytes("4B 0B 25 00 08 00 00 00 00 00 09 00 00 00")).code,
              FTM_SEQ_RESULT_QUEUE_NOT_USABLE)
        << "an empty queue";
    // Waits count towards the limit just as commands do, so they fill the queue without any
    // handset traffic.
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(Process(Wait(1)).code, 0);
    EXPECT_EQ(Process(Wait(1)).code, FTM_SEQ_RESULT_QUEUE_FULL);

    // Executing twice; a status during the execution is answered in full.
    ASSERT_EQ(Process(SequencerRequest(FTM_SEQ_CMD_EXECUTE_QUEUE)).code, 0);
    // No loop iteration runs between these requests, so the 1,000 items stay in place and the
    // execution is still open for the checks that follow.
    EXPECT_EQ(Process(SequencerRequest(FTM_SEQ_CMD_EXECUTE_QUEUE)).code, FTM_SEQ_RESULT_ALREADY_EXECUTING);
    status = Process(SequencerRequest(FTM_SEQ_CMD_STATUS, 25));
    ASSERT_EQ(status.answer.size(), 25u);
    EXPECT_EQ(status.answer[16], 1);
    EXPECT_EQ(GetLe32(status.answer, 12), 1000u);
    // An ordinary packet is refused while executing.
    EXPECT_EQ(Process(kSelfTest).code, FTM_SEQ_RESULT_BUSY);
    // Without a context there is no state.
    FTM_SequencerAnswer none;
    EXPECT_EQ(FTM_Sequencer_ProcessClientRequestPacket(reinterpret_cast<XRAL_HANDLE>(0x7777), 10,
                                                       SequencerRequest(4).data(), none),
              FTM_SEQ_RESULT_FAILURE);
    // The same unknown handle gives a different code here than in the request call above, so
    // callers cannot compare both against one value.
    EXPECT_EQ(FTM_Sequencer_ProcessLoopIteration(reinterpret_cast<XRAL_HANDLE>(0x7777)),
              FTM_SEQ_RESULT_NO_STATE);
}

TEST_F(PcSequencer, StoredAnswersAreFetchedByIdAfterTheRun) {
    ASSERT_EQ(
        Process(QueueCommands({{3, kSelfTest}, {4, HexBytes("7B 00 01 02 03 04 05 06 07 08 09")}})).code, 0);
    ASSERT_EQ(Process(SequencerRequest(FTM_SEQ_CMD_EXECUTE_QUEUE)).code, 0);
    RunToCompletion();
    const Result one = Process(HexBytes("4B 0B 25 00 08 00 00 00 00 00 04 00 00 00"));
    ASSERT_EQ(one.code, 0);
    // A single fetched answer has its length at offset 12 and its bytes from 16. This handset
    // answer repeats the 11 bytes sent.
    ASSERT_EQ(GetLe32(one.answer, 12), 11u);
    EXPECT_EQ(Bytes(one.answer.begin() + 16, one.answer.end()), HexBytes("7B 00 01 02 03 04 05 06 07 08 09"));
    Bytes multiple = HexBytes("4B 0B 25 00 09 00 00 00 00 00");
    PutLe32(multiple, 3);
    // The ids are asked for out of queue order, with the unknown 99 in the middle so that a found
    // id comes last.
    for (std::uint32_t id : {4u, 99u, 3u})
        PutLe32(multiple, id);
    const Result many = Process(multiple);
    EXPECT_EQ(many.code, 0);  // the last lookup found its id
    // After 16 leading bytes each found answer takes an eight-byte head and its data: 16 + (8 +
    // 11) + (8 + 12) = 55. The unknown 99 adds nothing, and the entries keep the order of the
    // request.
    ASSERT_EQ(many.answer.size(), 16u + 8 + 11 + 8 + 12);
    EXPECT_EQ(GetLe32(many.answer, 16), 4u);
    EXPECT_EQ(GetLe32(many.answer, 16 + 8 + 11), 3u);
}

TEST_F(PcSequencer, CapturedPacketsAreQueuedAndStillAnswered) {
    Bytes capture = SequencerRequest(FTM_SEQ_CMD_CAPTURE_CONTROL);
    // The byte after the header is the switch; 1 turns capturing on.
    capture.push_back(1);
    ASSERT_EQ(Process(capture).code, 0);
    const Result answered = Process(kSelfTest);
    EXPECT_EQ(answered.code, 0);
    EXPECT_EQ(answered.answer.size(), 12u);
    ASSERT_EQ(QueueSize(), 1u);
    // A captured packet brings no id of its own, so it is stored with all bits set and cannot be
    // told from other captured ones by id.
    EXPECT_EQ(XRal_FindFTM_SequencerState(handle_)->m_Queue->m_Items[0].m_Id, 0xFFFFFFFFu);
    // While a queue executes, a captured request is queued and counts as sent.
    ASSERT_EQ(Process(SequencerRequest(FTM_SEQ_CMD_EXECUTE_QUEUE)).code, 0);
    std::uint8_t response[Diag_FTM::kResponseRoom];
    std::uint16_t size = 0;
    // Success here means that the packet was queued. The response buffer is not examined, since
    // there need be no answer yet.
    EXPECT_TRUE(diag_->SendSync(static_cast<std::uint16_t>(kSelfTest.size()), kSelfTest.data(), size,
                                response, 0x4B, 1000, 0));
    EXPECT_EQ(QueueSize(), 2u);
}

// Sequencer mode 1 through the API: the queued commands, with a wait among
// them, reach the PC-side sequencer before it executes (also when the queue
// was full and its payload compressed) and fill their outputs.
TEST_F(PcSequencer, QueuedCommandsRunOnThePcThroughTheApi) {
    // Both payload types run on the same fixture, so each pass has to leave an empty queue and a
    // new batch behind.
    for (const std::uint8_t compressed : {std::uint8_t{0}, std::uint8_t{1}}) {
        SCOPED_TRACE(static_cast<int>(compressed));
        ASSERT_EQ(XRAL_FTM_SEQ_SetPayloadType(handle_, compressed), 1);
        ASSERT_EQ(XRAL_FTM_SEQ_Resize_Command_Buffer(handle_, 130), 1);  // two commands a packet
        constexpr int kCommands = 5;
        // The outputs are filled at the execution, long after the call that named them, so their
        // addresses must hold. Growing this vector moves the pointers and not the lists, and
        // errors has its full size from the start.
        std::vector<std::unique_ptr<FTM_RF_TEST_PROPERTY_LIST>> responses;
        std::vector<std::uint32_t> errors(kCommands, 0xEEEE);
        auto request = handset_test::PropertyList({{16, 0}});
        const std::size_t mark = Mark();
        for (int i = 0; i < kCommands; ++i) {
            responses.push_back(handset_test::PropertyList());
            ASSERT_EQ(XRAL_FTM_RF_TEST_CMD_TX_CONTROL(handle_, 0, 6, request.get(), responses.back().get(),
                                                      &errors[static_cast<std::size_t>(i)], nullptr),
                      1);
            // The wait goes in after the third command: commands 0 to 2 are due at 0, commands 3
            // and 4 at 3,000 microseconds.
            if (i == 2) {
                std::uint16_t status = 1;
                ASSERT_EQ(XRAL_FTM_SEQ_ADD_WAIT(handle_, 3000, &status), 1);
            }
        }
        EXPECT_TRUE(RequestsSince(mark).empty()) << "nothing runs before the execution";
        std::uint16_t code = 9;
        std::uint8_t completed = 0;
        ASSERT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &code, &completed), 1);
        EXPECT_EQ(completed, 1);
        EXPECT_EQ(code, 0);
        std::size_t sent = 0;
        // Other traffic may appear in the record too, so only requests with 69 as their third byte
        // are counted.
        for (const Bytes& r : RequestsSince(mark))
            sent += r.size() > 4 && r[2] == 0x69 ? 1 : 0;
        EXPECT_EQ(sent, static_cast<std::size_t>(kCommands));
        for (int i = 0; i < kCommands; ++i) {
            EXPECT_EQ(errors[static_cast<std::size_t>(i)], 0u);
            ASSERT_EQ(responses[static_cast<std::size_t>(i)]->count, 1u);
            // The request carried the value 0 for property 16, so 800 shows that the handset's
            // response reached this list.
            EXPECT_EQ(handset_test::PropertyOf(*responses[static_cast<std::size_t>(i)], 0),
                      (std::pair<std::uint32_t, std::uint64_t>{16, 800}));
        }
        // The commands after the wait were scheduled behind it.
        EXPECT_EQ(GetLe32(*Kept(3), 28), 3000u);
        // Id 2 is the last command before the wait and id 3 the first one after it, which pins the
        // wait to its place between them.
        EXPECT_EQ(GetLe32(*Kept(2), 28), 0u);
        std::uint16_t status = 1;
        ASSERT_EQ(XRAL_FTM_SEQ_CLEAR_QUEUE(handle_, &status), 1);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(XRAL_FTM_SEQ_DeactivateBatchMode(handle_), 1);
        ASSERT_EQ(XRAL_FTM_SEQ_ActivateBatchMode(handle_), 1);
    }
}

TEST_F(PcSequencer, AnExecutionNeedsQueuedItems) {
    std::uint16_t code = 0;
    std::uint8_t completed = 0;
    // Batch mode is on but nothing was queued, so the call fails instead of reporting an empty run
    // as completed.
    EXPECT_EQ(XRAL_FTM_SEQ_EXECUTE_QUEUE(handle_, &code, &completed), 0);
    EXPECT_TRUE(LogHas(",LOG_ERR,FTM_SEQ_EXECUTE_QUEUE(): PC Sequencer queue is empty"));
    // Outside batch mode the status is refused with its fixed values.
    ASSERT_EQ(XRAL_FTM_SEQ_DeactivateBatchMode(handle_), 1);
    // Each start value differs from the one expected below, which proves that the refused call
    // still writes all five outputs.
    std::uint16_t error = 0;
    std::uint32_t count = 0;
    std::uint8_t executing = 9;
    std::uint32_t next = 0;
    std::uint32_t reference = 0;
    EXPECT_FALSE(diag_->FTM_SEQ_STATUS(error, count, executing, next, reference));
    EXPECT_EQ(error, 1);
    EXPECT_EQ(count, 0xFFFFFFFFu);
    EXPECT_EQ(executing, 0);
    // Although the field has 32 bits, the refused status gives 0xFFFF here, unlike the count and
    // unlike the 0xFFFFFFFF of a real status without a next item.
    EXPECT_EQ(next, 0xFFFFu);
    EXPECT_EQ(reference, 0xFFFFu);
    EXPECT_TRUE(LogHas(",LOG_ERR,FTM_&: Not in sequencing mode"));
}

}  // namespace
