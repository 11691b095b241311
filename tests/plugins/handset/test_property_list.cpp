// The property list as bytes, the value conversions, and the two limits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "FtmRfTest_PropertyList.h"

namespace {

// Copies the first n bytes of the list as they lie in memory, so the packing itself can be
// compared. n must not exceed the size of the list.
std::vector<std::uint8_t> Bytes(const FTM_RF_TEST_PROPERTY_LIST& list, std::size_t n) {
    std::vector<std::uint8_t> out(n);
    std::memcpy(out.data(), &list, n);
    return out;
}

TEST(PropertyList, PackedLittleEndianWithTheValuesConverted) {
    FtmPropertyWorkList list;
    list.Add(0x01020304, 0x1122334455667788u);
    // This value and the next share the 16 bits 0xFFFE. The signed one is widened with 0xFF bytes,
    // the unsigned one with zeros.
    list.AddSigned(5, std::int16_t{-2});                    // sign-extended
    list.Add(6, std::uint16_t{0xFFFE});                     // zero-extended
    // The product is about -239.7 and is cut to -239, which ends in the bytes 0x11 0xFF.
    list.AddDouble(4, -23.97 * 10.0);                       // toward zero: -239
    auto out = std::make_unique<FTM_RF_TEST_PROPERTY_LIST>();
    // The fill makes each byte that PackInto leaves alone visible. Four items of 12 bytes after
    // the 4-byte count end at byte 52, and the next must still be 0xCC.
    std::memset(out.get(), 0xCC, sizeof *out);
    ASSERT_TRUE(list.PackInto(*out));
    const std::vector<std::uint8_t> expected = {
        4, 0, 0, 0,                                            // count
        4, 3, 2, 1, 0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11,  // item 0 at 4, value at 8
        5, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        6, 0, 0, 0, 0xFE, 0xFF, 0, 0, 0, 0, 0, 0,
        4, 0, 0, 0, 0x11, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF,
        0xCC,  // nothing written past the items
    };
    EXPECT_EQ(Bytes(*out, expected.size()), expected);
}

TEST(PropertyList, DoublesTruncateTowardZeroAndSaturate) {
    struct Case {
        double value;
        std::int64_t expected;
    } cases[] = {{2.7, 2}, {-2.7, -2}, {0.0, 0}, {3549990000.4, 3549990000}, {1e30, INT64_MAX},
                 {-1e30, INT64_MIN}, {std::nan(""), 0}};
    // Casting a double outside the integer's range, or a NaN, is undefined in C++, so these inputs
    // need results of their own: the nearest limit, and 0 for NaN.
    for (const Case& c : cases)
        EXPECT_EQ(FtmPropertyWorkList::TruncateTowardZero(c.value), c.expected) << c.value;
}

TEST(PropertyList, NothingIsWrittenBeyondEitherLimit) {
    auto out = std::make_unique<FTM_RF_TEST_PROPERTY_LIST>();
    std::memset(out.get(), 0xCC, sizeof *out);

    FtmPropertyWorkList work;  // 256 items
    for (std::uint32_t i = 0; i < 256; ++i)
        work.Add(i, i);
    EXPECT_FALSE(work.Overflowed());
    EXPECT_TRUE(work.PackInto(*out));
    EXPECT_EQ(out->count, 256u);
    // Item 257 is dropped and the size stays at 256, but the overflow is remembered, so the list
    // can no longer be packed by mistake with an item short.
    work.Add(999, 1);
    EXPECT_TRUE(work.Overflowed());
    EXPECT_EQ(work.Size(), 256u);
    std::memset(out.get(), 0xCC, sizeof *out);
    EXPECT_FALSE(work.PackInto(*out));
    EXPECT_EQ(out->count, 0xCCCCCCCCu) << "a refused list writes nothing";

    FtmPropertyWorkList growable(kFtmGrowableListItems);
    for (std::uint32_t i = 0; i < 512; ++i)
        growable.Add(1, i);
    EXPECT_TRUE(growable.PackInto(*out));
    EXPECT_EQ(out->count, 512u);
    // The growable list accepts item 513, and only the 512-item target refuses it. The same list
    // fits the larger request below.
    growable.Add(1, 512);
    std::memset(out.get(), 0xCC, sizeof *out);
    EXPECT_FALSE(growable.PackInto(*out));
    EXPECT_EQ(out->count, 0xCCCCCCCCu);

    // The calibration-path request holds 20,000.
    auto big = std::make_unique<FtmCalPathRequestList>();
    EXPECT_TRUE(growable.PackInto(*big));
    EXPECT_EQ(big->count, 513u);
}

TEST(PropertyList, ReadableItemsOfAResponse) {
    auto list = std::make_unique<FTM_RF_TEST_PROPERTY_LIST>();
    // A count above the limit gives 0 and is not clamped: 257 with a limit of 256 reads nothing. A
    // limit of 600 does not help a count of 513, because the list itself ends at 512.
    struct Case {
        std::uint32_t count;
        std::uint32_t limit;
        std::uint32_t expected;
    } cases[] = {{0, 256, 0}, {0xCCCCCCCC, 512, 0}, {3, 256, 3}, {256, 256, 256}, {257, 256, 0},
                 {512, 512, 512}, {513, 600, 0}};
    for (const Case& c : cases) {
        list->count = c.count;
        EXPECT_EQ(FtmReadableItems(*list, c.limit), c.expected) << c.count << " " << c.limit;
    }
}

}  // namespace
