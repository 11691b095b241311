#pragma once
// Helpers shared by the band helper's channel part: table searches, the
// exception with stream-composed text, and safe conversions between MHz, Hz
// and channel numbers.

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <locale>
#include <optional>
#include <span>
#include <sstream>
#include <string>

#include "BRIX_Exception.h"
#include "BandHelper_tables.h"
#include "ErrorNames.h"

namespace BandHelperDetail {

// The text of the parts written one after the other with standard stream
// formatting (integers in decimal, doubles with six significant digits), in
// the classic locale whatever the process's global locale is.
template <typename... Parts>
std::string Compose(const Parts&... parts) {
    std::ostringstream out;
    out.imbue(std::locale::classic());
    (out << ... << parts);
    return out.str();
}

// Throws the band helper's exception: "GENERAL_EXCEPTION", the text, no
// location, line -1.
[[noreturn]] inline void ThrowBandError(const std::string& text) {
    throw CBRIX_Exception(ErrorNames::BRIX_GENERAL_EXCEPTION, text, std::string(), -1);
}

// The row of a table keyed by bandType, or null.
template <typename Row>
const Row* FindBand(std::span<const Row> rows, std::int32_t bandType) {
    const auto it =
        std::find_if(rows.begin(), rows.end(), [&](const Row& r) { return r.bandType == bandType; });
    return it != rows.end() ? &*it : nullptr;
}

// The first row whose firstBand..lastBand holds bandType, or null.
template <typename Row>
const Row* FindBandRange(std::span<const Row> rows, std::int32_t bandType) {
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const Row& r) {
        return r.firstBand <= bandType && bandType <= r.lastBand;
    });
    return it != rows.end() ? &*it : nullptr;
}

// The value listed for bandType, 0 for a band type not listed.
inline double BandValueOrZero(std::span<const BandHelperTables::BandValue> rows, std::int32_t bandType) {
    const BandHelperTables::BandValue* row = FindBand(rows, bandType);
    return row != nullptr ? row->value : 0.0;
}

// Frequencies the helper can meaningfully hold in Hz (a 64-bit integer):
// anything beyond is no frequency of any band.
inline constexpr double kLargestMHz = 1.0e9;

// A frequency in MHz as a whole number of Hz, to the nearest Hz; empty for a
// value that is not finite or too large. Comparing frequencies in whole Hz keeps
// values computed in floating point (826.4999999999999) equal to the nominal
// values of the tables (826.5).
inline std::optional<long long> MegahertzToHz(double megahertz) {
    if (!std::isfinite(megahertz) || std::fabs(megahertz) > kLargestMHz) {
        return std::nullopt;
    }
    return std::llround(megahertz * 1.0e6);
}

// A table frequency (exact to the Hz) in Hz.
inline long long TableHz(double megahertz) {
    return std::llround(megahertz * 1.0e6);
}

// floor(value + 0.5) as a channel number; empty when that is no signed 32-bit
// number (or value is not finite).
inline std::optional<std::int32_t> RoundToChannel(double value) {
    if (!std::isfinite(value)) {
        return std::nullopt;
    }
    const double rounded = std::floor(value + 0.5);
    if (rounded < static_cast<double>(BandHelperTables::kMinChannel) ||
        rounded > static_cast<double>(BandHelperTables::kMaxChannel)) {
        return std::nullopt;
    }
    return static_cast<std::int32_t>(rounded);
}

// A 64-bit channel computation brought back into the channel type the way a
// 32-bit machine's arithmetic wraps (only reached with channels far outside
// every band).
inline std::int32_t WrapChannel(std::int64_t value) {
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(static_cast<std::uint64_t>(value)));
}

inline bool InBandRanges(std::span<const BandHelperTables::BandTypeRange> rows, std::int32_t bandType) {
    return FindBandRange(rows, bandType) != nullptr;
}

inline bool IsNrFr1(std::int32_t bandType) {
    return BandHelperTables::kNrFr1FirstBand <= bandType && bandType <= BandHelperTables::kNrFr1LastBand;
}

}  // namespace BandHelperDetail
