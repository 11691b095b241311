/*
 * Turns attribute texts into list pieces and integers, and builds the bounded texts for refused
 * values and reports. LeadingDecimal does the digit reading; NumberForm narrows its result to 32
 * bits. RefuseValue throws what Format_ExceptionText composes. The functions share no state, so
 * they can be called in any order.
 */
#include "AttributeText.h"

#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "FrequencyManager_text.h"
#include "KORA_Exception.h"

namespace kora::algorithm {

namespace {

// The characters the C library's number readers skip before a number.
bool IsBlank(char c) {
    // A fixed set, so the process locale plays no part, unlike with isspace.
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

constexpr std::size_t kExceptionTextSize = 80;  // terminator included

}  // namespace

std::vector<std::string> SplitString(const char* text, const char* separator) {
    std::vector<std::string> pieces;
    if (text == nullptr) {
        return pieces;
    }
    // Step 0 marks a null or empty separator. strstr finds an empty string at once, so searching
    // for it would never advance start.
    const std::size_t step = separator != nullptr ? std::strlen(separator) : 0;
    const char* start = text;
    for (;;) {
        const char* end = step > 0 ? std::strstr(start, separator) : nullptr;
        const std::size_t length =
            end != nullptr ? static_cast<std::size_t>(end - start) : std::strlen(start);
        if (length > 0) {
            pieces.emplace_back(start, length);
        }
        if (end == nullptr) {
            return pieces;
        }
        // For "A,,B," start moves to the second comma (empty, skipped), to "B", then to the
        // terminator, where the last empty piece is dropped.
        start = end + step;
    }
}

std::int64_t LeadingDecimal(const char* text, bool* hasDigits) {
    const char* p = text != nullptr ? text : "";
    while (IsBlank(*p)) {
        ++p;
    }
    const bool negative = *p == '-';
    if (*p == '+' || *p == '-') {
        ++p;
    }
    // The magnitude is kept up to 2^63, the magnitude of INT64_MIN.
    constexpr std::uint64_t kLimit =
        static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max()) + 1u;
    std::uint64_t magnitude = 0;
    bool digits = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        digits = true;
        const auto d = static_cast<std::uint64_t>(*p - '0');
        // Testing before multiplying keeps the product from wrapping. At 922337203685477580 a next
        // digit 8 gives exactly 2^63, while 9 saturates. Once at the limit, further digits leave
        // it there.
        magnitude = magnitude > (kLimit - d) / 10 ? kLimit : magnitude * 10 + d;
    }
    if (hasDigits != nullptr) {
        *hasDigits = digits;
    }
    if (negative) {
        // 2^63 has no positive int64 form, so the minimum is returned directly instead of by
        // negation.
        return magnitude >= kLimit ? std::numeric_limits<std::int64_t>::min()
                                   : -static_cast<std::int64_t>(magnitude);
    }
    return magnitude >= kLimit ? std::numeric_limits<std::int64_t>::max()
                               : static_cast<std::int64_t>(magnitude);
}

bool NumberForm(const char* text, std::int32_t& number) {
    bool digits = false;
    const std::int64_t value = LeadingDecimal(text, &digits);
    // Saturated values also fall outside 32 bits, so overlong digit strings are refused here.
    // "2147483648" gives false and leaves number untouched; "12abc" gives 12.
    if (!digits || value < std::numeric_limits<std::int32_t>::min() ||
        value > std::numeric_limits<std::int32_t>::max()) {
        return false;
    }
    number = static_cast<std::int32_t>(value);
    return true;
}

std::string Format_ExceptionText(const char* prefix, const char* value, const char* suffix) {
    const std::size_t fixed = std::strlen(prefix) + std::strlen(suffix);
    // Only the value is shortened: fixed parts of 30 characters leave it at most 49 of the 79.
    const int shown = kora::freq::CutLength(value, kora::freq::RoomFor(kExceptionTextSize, fixed));
    std::string text(prefix);
    text.append(value != nullptr ? value : "", static_cast<std::size_t>(shown));
    text += suffix;
    if (text.size() >= kExceptionTextSize) {
        text.resize(kExceptionTextSize - 1);  // fixed parts that alone exceed the buffer
    }
    return text;
}

void RefuseValue(const char* prefix, const char* value, const char* suffix) {
    throw KORA_Exception(Format_ExceptionText(prefix, value, suffix), 0);
}

std::string FixedText(double value, int decimals) {
    // The largest double needs 309 integer digits; with sign, point and 60 decimals that is 371
    // characters.
    char text[400];  // room for any double in fixed notation, 60 decimals
    // to_chars writes printf's digits (the exact value rounded half to even)
    // without printf's slow multi-precision way; printf keeps the texts of
    // the values that are not numbers.
    if (std::isfinite(value) && decimals >= 0 && decimals <= 60) {
        const auto result = std::to_chars(text, text + sizeof text, value, std::chars_format::fixed, decimals);
        if (result.ec == std::errc()) {
            return std::string(text, result.ptr);
        }
    }
    // Also takes decimals outside 0 to 60. printf treats a negative precision as absent and writes
    // six decimals; snprintf cuts a text that exceeds the buffer.
    std::snprintf(text, sizeof text, "%0.*f", decimals, value);
    return text;
}

}  // namespace kora::algorithm
