/*
 * Collects typed id/value pairs up to a fixed capacity, then copies them with their count into a
 * request buffer. An overflow is remembered rather than reported by Add, so Pack refuses the whole
 * list instead of passing on a shortened one.
 */
#include "FtmRfTest_PropertyList.h"

#include <cmath>
#include <cstring>
#include <limits>

void FtmPropertyWorkList::Add(std::uint32_t id, std::uint64_t value) {
    if (m_Items.size() >= m_Capacity) {
        m_Overflow = true;
        return;
    }
    m_Items.push_back(FTM_RF_TEST_PROPERTY{id, value});
}

std::int64_t FtmPropertyWorkList::TruncateTowardZero(double value) {
    if (std::isnan(value))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it saturates.
    constexpr double kLimit = 9223372036854775808.0;
    if (value >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (value <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(std::trunc(value));
}

bool FtmPropertyWorkList::Pack(std::uint32_t* count, FTM_RF_TEST_PROPERTY* items, std::size_t bufferItems) const {
    if (m_Overflow || m_Items.size() > bufferItems)
        return false;
    if (!m_Items.empty())
        std::memcpy(items, m_Items.data(), m_Items.size() * sizeof(FTM_RF_TEST_PROPERTY));
    const std::uint32_t n = static_cast<std::uint32_t>(m_Items.size());
    std::memcpy(count, &n, sizeof n);
    return true;
}

// Gives the number of entries that may be read from an answer. An implausible count is not
// clamped: with a limit of 10, a count of 11 gives 0, not 10.
std::uint32_t FtmReadableItems(const FTM_RF_TEST_PROPERTY_LIST& list, std::uint32_t limit) {
    const std::uint32_t count = list.count;
    if (count == 0 || count == kFtmUnwrittenCount || count > limit || count > FTM_RF_TEST_MAX_PROPERTIES)
        return 0;
    return count;
}
