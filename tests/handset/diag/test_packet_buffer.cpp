// The packet buffer's append and read-from-the-end rules, and packed items.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "Diag_FTM.h"
#include "XRalPacketBuffer.h"

namespace {

// Appends until the request holds `length` bytes.
void FillTo(CXRalPacketBuffer& buffer, std::uint16_t length) {
    while (buffer.RequestLength() < length)
        buffer.AppendU8(0x11);
}

TEST(PacketBuffer, ResetFillsBothAreas) {
    CXRalPacketBuffer buffer;
    buffer.AppendU32(0x01020304);
    buffer.Reset();
    EXPECT_EQ(buffer.RequestLength(), 0);
    EXPECT_EQ(buffer.ResponseLength(), 8192);
    EXPECT_EQ(buffer.ReadCursor(), 0);
    for (std::size_t i = 0; i < CXRalPacketBuffer::kSize; ++i) {
        ASSERT_EQ(buffer.Request()[i], 0xAA) << i;
        ASSERT_EQ(buffer.Response()[i], 0xBB) << i;
    }
}

TEST(PacketBuffer, AppendsAreLittleEndianAndDroppedWhenTheyDoNotFit) {
    CXRalPacketBuffer buffer;
    buffer.AppendU8(0x4B);
    buffer.AppendU16(0x0B0A);
    buffer.AppendU32(0x04030201);
    const std::uint8_t block[3] = {7, 8, 9};
    buffer.AppendBytes(block, sizeof block);
    const std::vector<std::uint8_t> expected = {0x4B, 0x0A, 0x0B, 0x01, 0x02, 0x03, 0x04, 7, 8, 9};
    ASSERT_EQ(buffer.RequestLength(), expected.size());
    EXPECT_EQ(std::memcmp(buffer.Request(), expected.data(), expected.size()), 0);

    // Each kind of value at the first length where it no longer fits, and one
    // byte below it.
    struct Case {
        const char* what;
        std::uint16_t refusedAt;
        std::uint16_t size;
        void (*append)(CXRalPacketBuffer&);
    };
    const Case cases[] = {
        {"8-bit", 8191, 1, [](CXRalPacketBuffer& b) { b.AppendU8(1); }},
        {"16-bit", 8190, 2, [](CXRalPacketBuffer& b) { b.AppendU16(1); }},
        {"32-bit", 8188, 4, [](CXRalPacketBuffer& b) { b.AppendU32(1); }},
        {"block of 100", 8092, 100,
         [](CXRalPacketBuffer& b) {
             const std::uint8_t bytes[100] = {};
             b.AppendBytes(bytes, sizeof bytes);
         }},
    };
    for (const Case& c : cases) {
        CXRalPacketBuffer refused;
        FillTo(refused, c.refusedAt);
        c.append(refused);
        EXPECT_EQ(refused.RequestLength(), c.refusedAt) << c.what;
        CXRalPacketBuffer taken;
        FillTo(taken, static_cast<std::uint16_t>(c.refusedAt - 1));
        c.append(taken);
        EXPECT_EQ(taken.RequestLength(), c.refusedAt - 1 + c.size) << c.what;
    }
}

TEST(PacketBuffer, ReadsTakeValuesFromTheEndBackwards) {
    CXRalPacketBuffer buffer;
    const std::uint8_t answer[] = {0x26, 0x34, 0x12, 0xAA, 0xBB, 0xCC, 0xDD, 0x05, 0x00};
    std::memcpy(buffer.Response(), answer, sizeof answer);
    buffer.SetResponseLength(sizeof answer);
    std::uint16_t status = 0;
    std::uint32_t data = 0;
    std::uint16_t item = 0;
    std::uint8_t command = 0;
    ASSERT_TRUE(buffer.ReadU16(status));
    ASSERT_TRUE(buffer.ReadU32(data));
    ASSERT_TRUE(buffer.ReadU16(item));
    ASSERT_TRUE(buffer.ReadU8(command));
    EXPECT_EQ(status, 5);
    EXPECT_EQ(data, 0xDDCCBBAAu);
    EXPECT_EQ(item, 0x1234);
    EXPECT_EQ(command, 0x26);
    // The cursor is back at 0: the next read starts at the end again.
    ASSERT_TRUE(buffer.ReadU8(command));
    EXPECT_EQ(command, 0x00);

    // Three bytes hold no 32-bit value: the read fails and changes nothing.
    CXRalPacketBuffer shortAnswer;
    shortAnswer.SetResponseLength(3);
    std::uint32_t untouched = 0x5A5A5A5A;
    EXPECT_FALSE(shortAnswer.ReadU32(untouched));
    EXPECT_EQ(untouched, 0x5A5A5A5Au);
    std::uint8_t block[4] = {1, 2, 3, 4};
    EXPECT_FALSE(shortAnswer.ReadBytes(block, 4));
    EXPECT_EQ(block[0], 1);
    std::uint16_t half = 0;
    EXPECT_TRUE(shortAnswer.ReadU16(half));  // 3 >= 2: bytes 1 and 2
    EXPECT_EQ(half, 0xBBBB);
}

TEST(PackedItems, AppendAndOverflow) {
    Diag_FTM object;
    std::uint8_t buffer[40] = {};
    std::uint32_t used = 8;
    const std::uint8_t data[4] = {0xA1, 0xA2, 0xA3, 0xA4};
    ASSERT_TRUE(object.AddPackedItem(buffer, sizeof buffer, used, 0x0102, data, sizeof data, 7));
    EXPECT_EQ(used, 20u);
    const std::uint8_t expected[20] = {1, 0, 0, 0, 0, 0, 0,    0,    0x02, 0x01,
                                       1, 0, 4, 0, 0, 0, 0xA1, 0xA2, 0xA3, 0xA4};
    EXPECT_EQ(std::memcmp(buffer, expected, sizeof expected), 0);

    // Ten bytes into a capacity of 20 with 8 used: refused, `used` is the size
    // needed and the overflow flag is set.
    std::uint8_t small[20] = {};
    std::uint32_t smallUsed = 8;
    const std::uint8_t ten[10] = {};
    EXPECT_FALSE(object.AddPackedItem(small, sizeof small, smallUsed, 1, ten, sizeof ten, 0));
    EXPECT_EQ(smallUsed, 26u);
    EXPECT_EQ(small[0], 0);  // the count stays
    EXPECT_EQ(small[4], 1);  // overflow

    // A buffer without room for its own header is not touched.
    std::uint8_t tiny[4] = {9, 9, 9, 9};
    std::uint32_t tinyUsed = 8;
    EXPECT_FALSE(object.AddPackedItem(tiny, sizeof tiny, tinyUsed, 1, data, sizeof data, 0));
    EXPECT_EQ(tiny[0], 9);
}

}  // namespace
