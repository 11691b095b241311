// The simulator's FTM side driven with hand-built wire bytes: the embedded
// sequencer (queue packets, execution reports, status, fetch), the RF-test
// answers and the calibration-path packets.
#include <gtest/gtest.h>

#include <zlib.h>

#include <string>
#include <vector>

#include "kora_sim/handset_ftm.h"
#include "kora_sim/handset_model.h"

namespace {

using kora::sim::Bytes;
using kora::sim::FtmHandset;
using kora::sim::GetLe16;
using kora::sim::GetLe32;
using kora::sim::HandsetModel;
using kora::sim::OutPacket;
using kora::sim::PutLe16;
using kora::sim::PutLe32;

// Builds the ten bytes that sequencer commands share: four fixed bytes, the command at 4, a zero
// at 6 and the wanted answer length at 8. The default of 12 just covers an answer up to its 16-bit
// status at offset 10, which is where Status() reads.
Bytes Sequencer(std::uint16_t command, std::uint16_t responseLength = 12) {
    Bytes p{0x4B, 0x0B, 0x25, 0x00};
    PutLe16(p, command);
    PutLe16(p, 0);
    PutLe16(p, responseLength);
    return p;
}

// The length in front counts the command alone, not the six bytes of length and id. A TxControl()
// of 42 bytes therefore makes a record of 48.
Bytes Record(std::uint32_t id, const Bytes& command) {
    Bytes r;
    PutLe16(r, static_cast<std::uint16_t>(command.size()));
    PutLe32(r, id);
    r.insert(r.end(), command.begin(), command.end());
    return r;
}

Bytes PlainQueue(const std::vector<Bytes>& records) {
    Bytes body;
    for (const Bytes& r : records)
        body.insert(body.end(), r.begin(), r.end());
    Bytes p{0x4B, 0x0B, 0x25, 0x00, 0x00, 0x00};
    // The packet's length includes its 12-byte header: two Tx control records give 12 + 2 * 48 =
    // 108. The field has 16 bits, so a body above 65523 bytes would not fit.
    PutLe16(p, static_cast<std::uint16_t>(12 + body.size()));
    PutLe16(p, 12);
    PutLe16(p, static_cast<std::uint16_t>(records.size()));
    p.insert(p.end(), body.begin(), body.end());
    return p;
}

// Same records as PlainQueue(), but behind a 20-byte header and as one zlib stream. lengthAdjust
// falsifies only the length at bytes 12-15, so a test can make that field disagree with the data
// while the rest of the packet stays correct.
Bytes CompressedQueue(const std::vector<Bytes>& records, std::int64_t lengthAdjust = 0) {
    Bytes body;
    for (const Bytes& r : records)
        body.insert(body.end(), r.begin(), r.end());
    // compressBound() gives the largest size the result can have. compress() takes size as the
    // room available and sets it to the bytes written, so the buffer is cut to that afterwards.
    uLongf size = compressBound(static_cast<uLong>(body.size()));
    Bytes deflated(size);
    EXPECT_EQ(compress(deflated.data(), &size, body.data(), static_cast<uLong>(body.size())), Z_OK);
    deflated.resize(size);
    Bytes p{0x4B, 0x0B, 0x25, 0x00, 0x0E, 0x00};
    PutLe16(p, static_cast<std::uint16_t>(20 + deflated.size()));
    PutLe16(p, 0);
    PutLe16(p, 1);
    // For two Tx control records this is 20 + 96 = 116. A negative adjustment comes out right
    // after the cast to 32 bits: -1 gives 115 and -20 gives 96.
    PutLe32(p, static_cast<std::uint32_t>(20 + body.size() + lengthAdjust));
    PutLe32(p, static_cast<std::uint32_t>(records.size()));
    p.insert(p.end(), deflated.begin(), deflated.end());
    return p;
}

// Mode 105 command 3 (Tx control) with selectors 0 and 6 and one property 16.
Bytes TxControl() {
    Bytes p{0x4B, 0x0B, 0x69, 0x00, 0x03, 0x00};
    // The request's own length: ten bytes up to the end of the next field and eight 32-bit words,
    // 10 + 8 * 4 = 42.
    PutLe16(p, 42);
    PutLe16(p, 34);
    PutLe32(p, 0);
    PutLe32(p, 0);
    PutLe32(p, 0);
    PutLe32(p, 6);
    // The property count. Each property takes 12 bytes: a 32-bit type and a 64-bit value sent as
    // two words, the low one first.
    PutLe32(p, 1);
    PutLe32(p, 16);
    PutLe32(p, 0);
    PutLe32(p, 0);
    return p;
}

// A missing or short answer gives 0xFFFF, a status no test here expects, so the comparison fails
// instead of reading past the end.
std::uint16_t Status(const std::vector<OutPacket>& packets) {
    return packets.empty() || packets.front().payload.size() < 12 ? 0xFFFF
                                                                  : GetLe16(packets.front().payload, 10);
}

class SimFtm : public ::testing::Test {
  protected:
    // FTM log 17 on and bit 0x117C of equipment 1 set, as the library does.
    void EnableReports() {
        Bytes enable{0x4B, 0x0B, 0x09, 0x00, 0x00, 0x00, 0, 0, 0, 0};
        PutLe16(enable, 17);
        PutLe32(enable, 20);
        PutLe32(enable, 1);
        model_.HandleRequest(enable);
        Bytes mask{0x73, 0x00, 0x00, 0x00};
        PutLe32(mask, 3);
        PutLe32(mask, 1);
        // The last item number, 4095, means 4096 mask bits, which are the 512 bytes that follow.
        PutLe32(mask, 4095);
        Bytes bits(512, 0);
        // In 0x117C the top digit is the equipment, 1, and the rest, 0x17C = 380, is the bit: byte
        // 380 / 8 = 47, bit 380 % 8 = 4.
        bits[0x17C / 8] = 1 << (0x17C % 8);
        mask.insert(mask.end(), bits.begin(), bits.end());
        model_.HandleRequest(mask);
    }

    // Declared before ftm_, which is built on a reference to it. Members are created in this order
    // and destroyed in reverse, so the model outlives its FTM side.
    HandsetModel model_;
    FtmHandset ftm_{model_};
};

TEST_F(SimFtm, QueuePacketsAreCheckedBeforeTheirRecordsAreTaken) {
    const std::vector<Bytes> records = {Record(0, TxControl()), Record(1, TxControl())};
    struct Case {
        const char* what;
        Bytes packet;
        std::uint16_t status;
        std::size_t queued;
    };
    Bytes cut = PlainQueue(records);
    // The last record still announces 42 command bytes, but only 39 are left.
    cut.resize(cut.size() - 3);
    // A refused packet leaves nothing queued: in the cut one the first record is whole, yet the
    // expected count is 0 and not 1.
    const Case cases[] = {
        {"plain", PlainQueue(records), 0, 2},
        {"a record past the packet's end", cut, 1, 0},
        {"compressed", CompressedQueue(records), 0, 2},
        {"bytes 12-15 one short of 20 + the inflated length", CompressedQueue(records, -1), 1, 0},
        {"bytes 12-15 without the 20-byte header", CompressedQueue(records, -20), 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Command 4 empties the queue, so that each count below comes from its own packet.
        model_.HandleRequest(Sequencer(4));
        EXPECT_EQ(Status(model_.HandleRequest(c.packet)), c.status);
        EXPECT_EQ(ftm_.QueuedRecords(), c.queued);
    }
}

TEST_F(SimFtm, AnExecutionReportsEveryRecordInOrderWithItsTimes) {
    EnableReports();
    ftm_.SetCommandDurationUs(1500);
    Bytes wait = Sequencer(1);
    // The wait command carries its time, in microseconds, as a 32-bit word behind the ten common
    // bytes.
    PutLe32(wait, 5000);
    model_.HandleRequest(PlainQueue(
        {Record(0, TxControl()), Record(1, wait), Record(2, Sequencer(10, 0)), Record(3, TxControl())}));
    const std::vector<OutPacket> packets = model_.HandleRequest(Sequencer(3));
    // The immediate answer to the execute command, then one report for each of the four records.
    ASSERT_EQ(packets.size(), 5u);
    EXPECT_EQ(packets[0].payload.size(), 12u);
    EXPECT_EQ(packets[0].delayMs, 0u);
    // id, SEQ_STATUS, EST, AST, DUR, delay (ms)
    const std::uint32_t expected[4][6] = {{0, 0, 0, 0, 1500, 2},
                                          {1, 0, 1500, 1500, 0, 2},
                                          {2, 0, 6500, 6500, 0, 7},
                                          {3, 1, 6500, 6500, 1500, 8}};
    for (std::size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        const Bytes& p = packets[i + 1].payload;
        ASSERT_GE(p.size(), 48u);
        EXPECT_EQ(p[0], 0x10);
        // Both length fields leave out the first four bytes of the packet.
        EXPECT_EQ(GetLe16(p, 2), p.size() - 4);
        EXPECT_EQ(GetLe16(p, 4), p.size() - 4);
        EXPECT_EQ(GetLe16(p, 6), 0x117C);
        EXPECT_EQ(GetLe16(p, 16), 17);
        EXPECT_EQ(GetLe32(p, 24), expected[i][0]);
        EXPECT_EQ(GetLe16(p, 18), expected[i][1]);
        EXPECT_EQ(GetLe32(p, 28), expected[i][2]);
        EXPECT_EQ(GetLe32(p, 32), expected[i][3]);
        EXPECT_EQ(GetLe32(p, 36), 0u);
        EXPECT_EQ(GetLe32(p, 40), expected[i][4]);
        // The record's own answer starts at offset 48, and this field holds its length.
        EXPECT_EQ(GetLe32(p, 44), p.size() - 48);
        EXPECT_EQ(packets[i + 1].delayMs, expected[i][5]);
    }
    // The Tx control record is answered as on its own: property 16 with 800 us.
    const Bytes& tx = packets[1].payload;
    // Offsets within the embedded answer, shifted by the report's 48 bytes: the property count at
    // 30, the first type at 34 and its value at 38.
    EXPECT_EQ(GetLe32(tx, 48 + 30), 1u);
    EXPECT_EQ(GetLe32(tx, 48 + 34), 16u);
    EXPECT_EQ(GetLe32(tx, 48 + 38), 800u);
    // Running the sequence uses up the queue.
    EXPECT_EQ(ftm_.QueuedRecords(), 0u);
}

TEST_F(SimFtm, ReportsNeedTheSequencerLogAndItsMaskBit) {
    model_.HandleRequest(PlainQueue({Record(0, TxControl())}));
    // Just the immediate answer, as neither the log nor its mask bit has been set yet in this
    // test.
    EXPECT_EQ(model_.HandleRequest(Sequencer(3)).size(), 1u);
    EXPECT_EQ(ftm_.LastExecution().size(), 1u);  // it ran all the same
    EnableReports();
    model_.HandleRequest(PlainQueue({Record(0, TxControl())}));
    EXPECT_EQ(model_.HandleRequest(Sequencer(3)).size(), 2u);
}

TEST_F(SimFtm, FaultsStopTheSequenceOrMakeARecordLate) {
    EnableReports();
    ftm_.FaultStopAfterReports(2);
    // The arguments are the record's id and how many microseconds late it starts.
    ftm_.FaultOverrun(1, 300);
    model_.HandleRequest(
        PlainQueue({Record(0, TxControl()), Record(1, TxControl()), Record(2, TxControl())}));
    const std::vector<OutPacket> packets = model_.HandleRequest(Sequencer(3));
    // The immediate answer and two reports. The third record gets none because of the stop after
    // two.
    ASSERT_EQ(packets.size(), 3u);
    // Only a sequence's last record reports status 1, and that report is the one held back here. A
    // reader waiting for it has to give up on its own.
    for (std::size_t i = 1; i < packets.size(); ++i)
        EXPECT_EQ(GetLe16(packets[i].payload, 18), 0) << "no report says completed";
    EXPECT_EQ(GetLe32(packets[2].payload, 36), 1u);  // OVERRUN
    // The actual start (32) minus the expected start (28) is the lateness that was set.
    EXPECT_EQ(GetLe32(packets[2].payload, 32) - GetLe32(packets[2].payload, 28), 300u);
}

TEST_F(SimFtm, StatusAndClearAnswerInTheirLayouts) {
    model_.HandleRequest(PlainQueue({Record(0, TxControl()), Record(1, TxControl())}));
    std::vector<OutPacket> status = model_.HandleRequest(Sequencer(5, 25));
    ASSERT_EQ(status.size(), 1u);
    ASSERT_EQ(status[0].payload.size(), 25u);
    EXPECT_EQ(GetLe32(status[0].payload, 12), 2u);
    EXPECT_EQ(status[0].payload[16], 0);
    // The byte at 16 puts this 32-bit field at an odd offset. All its bits are set while the
    // records are queued but have not been started.
    EXPECT_EQ(GetLe32(status[0].payload, 17), 0xFFFFFFFFu);
    EXPECT_EQ(Status(model_.HandleRequest(Sequencer(4))), 0);
    EXPECT_EQ(ftm_.QueuedRecords(), 0u);
    // The queue was cleared just before, so command 6 is refused with status 14 instead of 0.
    EXPECT_EQ(Status(model_.HandleRequest(Sequencer(6))), 14);
}

TEST_F(SimFtm, TheFetchGivesTheItemsInPacketsAndStartsOverAfterTheLast) {
    model_.HandleRequest(
        PlainQueue({Record(0, TxControl()), Record(1, TxControl()), Record(2, TxControl())}));
    model_.HandleRequest(Sequencer(3));
    ftm_.SetFetchPieceSize(50);
    // Control 0 asks for the items as they are, 1 for the same items as a zlib stream. The second
    // round also shows that the fetch starts again at index 0 after a complete one.
    for (const std::uint16_t control : {std::uint16_t{0}, std::uint16_t{1}}) {
        SCOPED_TRACE(control);
        Bytes fetch = Sequencer(13, 0);
        // The fetch has its own layout. The length at 6 becomes 16 + 4 * 3 = 28, which fits in the
        // low byte, and resize(8) drops the answer length so that a zero, the control word, the id
        // count and the ids can follow from offset 8.
        fetch[6] = static_cast<std::uint8_t>(16 + 4 * 3);
        fetch.resize(8);
        PutLe16(fetch, 0);
        PutLe16(fetch, control);
        PutLe32(fetch, 3);
        for (std::uint32_t id : {2u, 0u, 9u})
            PutLe32(fetch, id);
        Bytes data;
        std::uint32_t total = 0;
        for (std::uint16_t index = 0;; ++index) {
            // The same request is sent each time, and the simulator remembers which packet comes
            // next.
            const std::vector<OutPacket> answer = model_.HandleRequest(fetch);
            ASSERT_EQ(answer.size(), 1u);
            const Bytes& p = answer[0].payload;
            ASSERT_GE(p.size(), 24u);
            EXPECT_TRUE(std::equal(fetch.begin(), fetch.begin() + 10, p.begin()));
            EXPECT_EQ(GetLe16(p, 12), index);
            // The length of all items before compression, repeated in every packet. It is the size
            // of the buffer to inflate into.
            total = GetLe32(p, 14);
            EXPECT_EQ(GetLe32(p, 18), p.size() - 24);
            data.insert(data.end(), p.begin() + 24, p.end());
            // A value other than zero at 22 marks the last packet.
            if (GetLe16(p, 22) != 0)
                break;
            // Ends the test if the last packet is never marked, which would otherwise loop
            // forever.
            ASSERT_LT(index, 100);
        }
        Bytes items = data;
        // The packets carry pieces of a single zlib stream, so it can only be inflated once all of
        // them are joined.
        if (control != 0) {
            items.assign(total, 0);
            uLongf size = total;
            ASSERT_EQ(uncompress(items.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
            ASSERT_EQ(size, total);
        }
        ASSERT_EQ(items.size(), total);
        // Items in the order asked; id 9 did not run.
        const std::uint32_t answerLength = 34 + 12;
        // Every id asked for gets 8 bytes, its number and an answer length, even one that did not
        // run: 3 * 8 + 2 * 46 = 116. The items start at 0, 54 and 108, and the one for id 9 has
        // length 0.
        ASSERT_EQ(total, 3 * 8 + 2 * answerLength);
        EXPECT_EQ(GetLe32(items, 0), 2u);
        EXPECT_EQ(GetLe32(items, 4), answerLength);
        EXPECT_EQ(GetLe32(items, 8 + answerLength), 0u);
        EXPECT_EQ(GetLe32(items, 16 + 2 * answerLength), 9u);
        EXPECT_EQ(GetLe32(items, 20 + 2 * answerLength), 0u);
    }
}

TEST_F(SimFtm, RfTestAnswersCarryTheirFieldsAndPlausibleProperties) {
    // Rx measure of device 3 at -650 (tenths of dBm), execution time asked.
    Bytes rx{0x4B, 0x0B, 0x69, 0x00, 0x02, 0x00};
    // 30 bytes up to and including the property count, then three properties of 12 bytes each.
    PutLe16(rx, 30 + 36);
    PutLe16(rx, 34 + 36);
    for (std::uint32_t v : {0u, 0u, 0u, 6u, 3u})
        PutLe32(rx, v);
    // The level is widened to 64 bits with its sign: -650 is sent as the low word 0xFFFFFD76 and
    // the high word 0xFFFFFFFF.
    for (auto [type, value] :
         {std::pair<std::uint32_t, std::uint64_t>{2, 3}, {3, static_cast<std::uint64_t>(-650)}, {24, 0}}) {
        PutLe32(rx, type);
        PutLe32(rx, static_cast<std::uint32_t>(value));
        PutLe32(rx, static_cast<std::uint32_t>(value >> 32));
    }
    ftm_.SetRfTestErrorCode(7);
    const std::optional<Bytes> answer = ftm_.RfTestAnswer(rx);
    ASSERT_TRUE(answer.has_value());
    EXPECT_TRUE(std::equal(rx.begin(), rx.begin() + 8, answer->begin()));
    EXPECT_EQ(GetLe16(*answer, 8), answer->size());
    // The error code has its own field and does not suppress the properties, which are checked
    // next.
    EXPECT_EQ(GetLe32(*answer, 18), 7u);
    // Three properties were asked for and four come back, so a reader must go by this count. They
    // start at 34, 46, 58 and 70, and the answer is 34 + 48 = 82 bytes long.
    ASSERT_EQ(GetLe32(*answer, 30), 4u);
    EXPECT_EQ(answer->size(), 34u + 4 * 12);
    EXPECT_EQ(GetLe32(*answer, 34), 2u);
    EXPECT_EQ(GetLe32(*answer, 38), 3u);
    EXPECT_EQ(GetLe32(*answer, 46), 4u);
    // The measured level is a signed value in the same tenths as the request: -655 is half a dB
    // below the -650 asked for.
    EXPECT_EQ(static_cast<std::int16_t>(GetLe16(*answer, 50)), -655);
    EXPECT_EQ(GetLe32(*answer, 70), 24u);
    // Extra properties make long answers.
    ftm_.FaultExtraProperties(600);
    EXPECT_EQ(GetLe32(*ftm_.RfTestAnswer(rx), 30), 604u);
    // A request list that runs past its packet is refused.
    rx.resize(rx.size() - 1);
    EXPECT_EQ((*ftm_.RfTestAnswer(rx))[0], 0x15);
}

TEST_F(SimFtm, CalibrationPathsComeAsAnImmediateAnswerAndDelayedPieces) {
    Bytes request{0x80, 0x0B, 0x7A, 0x00, 0x07, 0x00};
    PutLe16(request, 22);
    PutLe16(request, 0);
    PutLe32(request, 0);
    PutLe32(request, 0);
    PutLe32(request, 0);
    ftm_.SetCalPathPieceSize(64);
    for (const bool compressed : {true, false}) {
        SCOPED_TRACE(compressed);
        ftm_.SetCalPathCompressed(compressed);
        const std::vector<OutPacket> packets = model_.HandleRequest(request);
        // The immediate answer and at least two pieces, so that both states of the "more to come"
        // bit are seen.
        ASSERT_GE(packets.size(), 3u);
        EXPECT_EQ(packets[0].payload.size(), 12u);
        EXPECT_EQ(GetLe32(packets[0].payload, 4), 0u);
        // The number that ties the pieces to this answer. Each delayed packet repeats it at the
        // same offset.
        EXPECT_NE(GetLe16(packets[0].payload, 8), 0u);
        Bytes payload;
        for (std::size_t i = 1; i < packets.size(); ++i) {
            const Bytes& p = packets[i].payload;
            EXPECT_TRUE(std::equal(request.begin(), request.begin() + 4, p.begin()));
            EXPECT_EQ(GetLe16(p, 8), GetLe16(packets[0].payload, 8));
            // Bit 15 is set on every piece but the last.
            EXPECT_EQ((GetLe16(p, 10) & 0x8000) != 0, i + 1 < packets.size());
            // Each piece has a 12-byte header of its own, which must go before the pieces are
            // joined.
            payload.insert(payload.end(), p.begin() + 12, p.end());
        }
        EXPECT_EQ(payload, ftm_.CalPathPayload());
        const std::uint32_t length = GetLe32(payload, 2);
        Bytes data(payload.begin() + 6, payload.end());
        // The first data byte tells the two forms apart: a zlib stream does not start with zero,
        // the plain data here does. The length at payload offset 2 is 18 more than the plain
        // data's size in both forms.
        if (compressed) {
            EXPECT_NE(data[0], 0);
            Bytes inflated(length - 18);
            uLongf size = static_cast<uLongf>(inflated.size());
            ASSERT_EQ(uncompress(inflated.data(), &size, data.data(), static_cast<uLong>(data.size())), Z_OK);
            ASSERT_EQ(size, inflated.size());
            data = inflated;
        } else {
            EXPECT_EQ(data[0], 0);
            EXPECT_EQ(data.size(), length - 18);
        }
        EXPECT_EQ(GetLe32(data, 16), 0u);  // version 0
        const Bytes elements = kora::sim::CalPathProfile::Typical().Elements();
        EXPECT_TRUE(std::equal(elements.begin(), elements.end(), data.begin() + 20));
    }
    ftm_.FaultCalPath(FtmHandset::CalPathFault::MissingLastPacket);
    const std::vector<OutPacket> missing = model_.HandleRequest(request);
    // The last packet to arrive still announces another one, so a reader can notice the loss only
    // by waiting in vain.
    EXPECT_NE(GetLe16(missing.back().payload, 10) & 0x8000, 0) << "the last packet never comes";
}

}  // namespace
