// What the transports share (see EquipCommTL_Shared.h).
#include "EquipCommTL_Shared.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "TimeProfiler.h"

// Small helpers for the transports: a string write that hands its bytes to WriteBuffer, a time
// conversion, bounded text extraction and the profiler stamps for bus writes and reads.
bool CEquipCommTL_Base::WriteString(const std::string& text) {
    if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max()))
        return false;
    return WriteBuffer(text.data(), static_cast<int>(text.size()));
}

namespace EquipCommTL {
namespace {

void Stamp(const std::string& name, std::uint32_t profileClass) {
    CTimeProfiler::CTimestamp stamp(name, profileClass);
    CTimeProfiler::GetInstance()->StartTimestamp(stamp);
}

}  // namespace

std::optional<int> MillisecondsTowardZero(double seconds) {
    const double milliseconds = std::trunc(seconds * 1000.0);
    // The range test comes before the cast, since casting NaN or an out-of-range double to int is
    // undefined: 1.9999 s gives 1999, 3000000 s gives no value.
    if (!std::isfinite(milliseconds) || milliseconds < std::numeric_limits<int>::min() ||
        milliseconds > std::numeric_limits<int>::max())
        return std::nullopt;
    return static_cast<int>(milliseconds);
}

std::string TextOf(const char* data, int length) {
    if (data == nullptr || length <= 0)
        return {};
    // The text ends at the first NUL or at length, so data needs no terminator.
    return std::string(data, strnlen(data, static_cast<std::size_t>(length)));
}

void StampWrite(const std::string& name) {
    Stamp(name, CTimeProfiler::IEEE488_WR);
}

void StampRead(const std::string& name) {
    Stamp(name, CTimeProfiler::IEEE488_RD);
}

}  // namespace EquipCommTL
