// The command queue on its own: its packets byte for byte, its room and its
// capacity limits.
#include <gtest/gtest.h>

#include <zlib.h>

#include <vector>

#include "FTM_CommandQueue.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

const Bytes kFirst = {0x4B, 0x0B, 0x14, 0x00, 0xAA, 0x03, 0x00, 0x00, 0x00, 0x00, 0x01};
const Bytes kSecond = {0x80, 0x0B, 0x7A, 0x00};

// The queue's storage form of the two commands: a 2-byte length, a 4-byte sequence id, then the
// command itself, numbers low byte first. The length leaves out the 6 bytes before the command, so
// the records take 6 + 11 + 6 + 4 = 27 bytes.
Bytes Records() {
    return {0x0B, 0x00, 0x00, 0x00, 0x00, 0x00, 0x4B, 0x0B, 0x14, 0x00, 0xAA, 0x03, 0x00, 0x00,
            0x00, 0x00, 0x01, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 0x80, 0x0B, 0x7A, 0x00};
}

void Fill(CXRalCommandQueueBuffer& queue) {
    // Starts at a value no append here assigns, so reading 0 afterwards proves that Append wrote
    // the id.
    std::uint32_t id = 99;
    ASSERT_TRUE(queue.Append(kFirst.data(), static_cast<std::uint16_t>(kFirst.size()), id));
    EXPECT_EQ(id, 0u);
    ASSERT_TRUE(queue.Append(kSecond.data(), static_cast<std::uint16_t>(kSecond.size()), id));
    EXPECT_EQ(id, 1u);
}

TEST(CommandQueue, PlainPacketByteForByte) {
    CXRalCommandQueueBuffer queue;
    Fill(queue);
    // Bytes 6-7 hold the length of the whole packet, 12 + 27 = 39 = 0x27, and bytes 10-11 the
    // number of commands.
    Bytes expected = {0x4B, 0x0B, 0x25, 0x00, 0x00, 0x00, 0x27, 0x00, 0x0C, 0x00, 0x02, 0x00};
    const Bytes records = Records();
    expected.insert(expected.end(), records.begin(), records.end());
    EXPECT_EQ(Bytes(queue.Packet(), queue.Packet() + queue.Length()), expected);
    EXPECT_EQ(queue.PlainPacket(), expected);
    EXPECT_EQ(queue.Count(), 2u);
    EXPECT_EQ(queue.NextSequenceId(), 2u);
}

TEST(CommandQueue, CompressedPacketDeflatesTheRecordsAtTheDefaultLevel) {
    CXRalCommandQueueBuffer queue;
    // Must come before Fill: a packet that already holds a command keeps the header it was started
    // with.
    queue.SetCompressed(true);
    Fill(queue);
    const Bytes records = Records();
    uLongf size = compressBound(static_cast<uLong>(records.size()));
    Bytes deflated(size);
    // compress takes the buffer's size in and gives the deflated size back through the same
    // variable. The bytes depend on the compression level, so the comparison below holds only
    // while the queue uses zlib's default too.
    ASSERT_EQ(compress(deflated.data(), &size, records.data(), static_cast<uLong>(records.size())), Z_OK);
    deflated.resize(size);
    // Bytes 12-15: the uncompressed packet with its 20-byte header.
    const auto total = static_cast<std::uint8_t>(20 + records.size());
    const auto length = static_cast<std::uint16_t>(20 + deflated.size());
    Bytes expected = {0x4B,
                      0x0B,
                      0x25,
                      0x00,
                      0x0E,
                      0x00,
                      static_cast<std::uint8_t>(length),
                      static_cast<std::uint8_t>(length >> 8),
                      0x00,
                      0x00,
                      0x01,
                      0x00,
                      total,
                      0x00,
                      0x00,
                      0x00,
                      0x02,
                      0x00,
                      0x00,
                      0x00};
    expected.insert(expected.end(), deflated.begin(), deflated.end());
    Bytes packet;
    ASSERT_EQ(queue.CompressedPacket(packet), Z_OK);
    EXPECT_EQ(packet, expected);
    // The plain form of the same queue (what the PC-side sequencer takes).
    Bytes plain = {0x4B, 0x0B, 0x25, 0x00, 0x00, 0x00, 0x27, 0x00, 0x0C, 0x00, 0x02, 0x00};
    // Built after CompressedPacket has run, so this also shows that deflating leaves the queued
    // records intact.
    plain.insert(plain.end(), records.begin(), records.end());
    EXPECT_EQ(queue.PlainPacket(), plain);
}

TEST(CommandQueue, ACommandFitsWhileItsRecordDoes) {
    CXRalCommandQueueBuffer queue;
    ASSERT_TRUE(queue.Resize(30));  // 12-byte header, 18 bytes of room
    // A command needs 6 bytes more than its own length: 12 + 6 = 18 just fits, 13 + 6 = 19 does
    // not.
    EXPECT_TRUE(queue.HasRoomFor(12));
    EXPECT_FALSE(queue.HasRoomFor(13));
    const Bytes twelve(12, 0x4B);
    std::uint32_t id = 0;
    // The vector holds only 12 bytes, so Append has to refuse on the length before it reads the
    // data.
    EXPECT_FALSE(queue.Append(twelve.data(), 13, id));
    EXPECT_EQ(queue.Count(), 0u);
    EXPECT_TRUE(queue.Append(twelve.data(), 12, id));
    EXPECT_EQ(queue.Length(), 30u);
    // Even an empty command would need its 6-byte prefix.
    EXPECT_FALSE(queue.HasRoomFor(0));
}

TEST(CommandQueue, CapacityLimits) {
    struct Case {
        bool compressed;
        bool holdsACommand;
        std::uint16_t size;
        bool accepted;
    };
    // The upper limit depends on the payload type, so 13313 is refused plain and accepted
    // compressed. The 4096 row is within range and fails only because a command is queued.
    const Case cases[] = {
        {false, false, 13312, true}, {false, false, 13313, false}, {true, false, 13313, true},
        {true, false, 53248, true},  {true, false, 53249, false},  {true, true, 4096, false},
        {false, false, 20, true},    {false, false, 19, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        CXRalCommandQueueBuffer queue;
        queue.SetCompressed(c.compressed);
        std::uint32_t id = 0;
        if (c.holdsACommand) {
            ASSERT_TRUE(queue.Append(kSecond.data(), 4, id));
        }
        EXPECT_EQ(queue.Resize(c.size), c.accepted);
        // A refused resize leaves the capacity as it was.
        EXPECT_EQ(queue.Capacity(), c.accepted ? c.size : CXRalCommandQueueBuffer::kInitialCapacity);
    }
}

TEST(CommandQueue, APayloadTypeChangeWaitsForTheQueuedPacket) {
    CXRalCommandQueueBuffer queue;
    std::uint32_t id = 0;
    ASSERT_TRUE(queue.Append(kSecond.data(), 4, id));
    queue.SetCompressed(true);
    EXPECT_TRUE(queue.IsCompressed());
    EXPECT_FALSE(queue.PacketIsCompressed());  // the queued packet keeps its header
    EXPECT_EQ(queue.Packet()[4], 0x00);
    // Reset drops the command and starts a new packet, which takes up the pending payload type.
    queue.Reset();
    EXPECT_TRUE(queue.PacketIsCompressed());
    EXPECT_EQ(queue.Packet()[4], 0x0E);
    // An empty compressed packet is its 20-byte header alone, against 12 for a plain one.
    EXPECT_EQ(queue.Length(), 20u);
    EXPECT_EQ(queue.NextSequenceId(), 1u);  // a reset keeps the ids running
}

}  // namespace
