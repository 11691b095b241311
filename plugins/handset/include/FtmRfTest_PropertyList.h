#pragma once
// Building and reading FTM RF-test property lists: the body of every RF-test
// request and response, a u32 count followed by items of (u32 property id,
// u64 value), little-endian and packed (FTM_RF_TEST_PROPERTY_LIST, 6,148
// bytes, at most 512 items).
//
// Requests are appended item by item to a FtmPropertyWorkList and then copied
// (count, ids and values, nothing else) into the packed buffer. The order of
// the items is part of the format: within one list a property 1 or 2 opens
// the next block.
//
// Values: signed sources are sign-extended to 64 bits, unsigned ones
// zero-extended, doubles truncated toward zero (a NaN gives 0, a value beyond
// the 64-bit range the nearest end of it).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "FTM_RF_Test_Types.h"

// The builders' working list holds 256 items; the growable lists of the
// allocation, wait-trigger, unified-information and capability packers are
// bound only by the request buffer.
inline constexpr std::size_t kFtmWorkListItems = 256;
inline constexpr std::size_t kFtmGrowableListItems = static_cast<std::size_t>(-1);

// A count of a buffer that was never written.
inline constexpr std::uint32_t kFtmUnwrittenCount = 0xCCCCCCCCu;

// The calibration-path request: room for 20,000 items, laid out as the
// 512-item list (same count and item offsets), so the library reads it as
// one. Allocate it on the heap (240,004 bytes).
inline constexpr std::size_t kFtmCalPathRequestItems = 20000;
#pragma pack(push, 1)
struct FtmCalPathRequestList {
    std::uint32_t count;
    FTM_RF_TEST_PROPERTY properties[kFtmCalPathRequestItems];
};
#pragma pack(pop)
static_assert(offsetof(FtmCalPathRequestList, properties) == offsetof(FTM_RF_TEST_PROPERTY_LIST, properties));

class FtmPropertyWorkList {
  public:
    explicit FtmPropertyWorkList(std::size_t capacity = kFtmWorkListItems) : m_Capacity(capacity) {}

    void Clear() {
        m_Items.clear();
        m_Overflow = false;
    }
    // Appends one item; past the capacity nothing is stored and the list is
    // marked as overflowed (it can then not be packed).
    void Add(std::uint32_t id, std::uint64_t value);
    void AddSigned(std::uint32_t id, std::int64_t value) { Add(id, static_cast<std::uint64_t>(value)); }
    void AddDouble(std::uint32_t id, double value) { AddSigned(id, TruncateTowardZero(value)); }

    std::size_t Size() const { return m_Items.size(); }
    bool Overflowed() const { return m_Overflow; }
    const std::vector<FTM_RF_TEST_PROPERTY>& Items() const { return m_Items; }

    // Copies count, ids and values into a buffer of `bufferItems` items;
    // false (nothing written) after an overflow or when the items do not fit.
    bool PackInto(FTM_RF_TEST_PROPERTY_LIST& list) const { return Pack(&list.count, list.properties, FTM_RF_TEST_MAX_PROPERTIES); }
    bool PackInto(FtmCalPathRequestList& list) const { return Pack(&list.count, list.properties, kFtmCalPathRequestItems); }

    static std::int64_t TruncateTowardZero(double value);

  private:
    bool Pack(std::uint32_t* count, FTM_RF_TEST_PROPERTY* items, std::size_t bufferItems) const;

    std::size_t m_Capacity;
    bool m_Overflow = false;
    std::vector<FTM_RF_TEST_PROPERTY> m_Items;
};

// How many items of a response list may be read: 0 for no response (a count
// of 0 or the unwritten fill 0xCCCCCCCC) and for a list of more than `limit`
// items (such a list is not decoded at all), else the count.
std::uint32_t FtmReadableItems(const FTM_RF_TEST_PROPERTY_LIST& list, std::uint32_t limit);

inline std::uint32_t FtmLow32(std::uint64_t value) {
    return static_cast<std::uint32_t>(value & 0xFFFFFFFFu);
}
inline std::uint32_t FtmHigh32(std::uint64_t value) {
    return static_cast<std::uint32_t>(value >> 32);
}
