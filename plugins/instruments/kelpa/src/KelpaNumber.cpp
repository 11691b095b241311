/*
 * Turns doubles and integers into text without regard to the locale, which std::to_chars ignores.
 * FormatNumber wraps AppendNumber, whose count means significant digits, while the count of
 * FormatFixed means decimals. Both conversions clamp that count and give "0" when to_chars reports
 * an error.
 */
#include "KelpaNumber.h"

#include <charconv>
#include <string_view>
#include <system_error>

namespace kelpa {

void AppendNumber(std::string& text, double value, int digits) {
    if (digits < 1)
        digits = 1;
    if (digits > 17)
        digits = 17;
    char buffer[64];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, digits);
    if (error != std::errc()) {
        text += "0";
        return;
    }
    // to_chars writes at least two exponent digits; the tester's texts carry three.
    const std::string_view written(buffer, static_cast<std::size_t>(end - buffer));
    // Text without an 'e', such as 0.5, inf or nan, goes out as written.
    const std::size_t exponent = written.find('e');
    if (exponent == std::string_view::npos) {
        text.append(written);
        return;
    }
    // 1e-07 is split into "1e-" and "07" and leaves as 1e-007; a three-digit exponent gets no
    // padding.
    text.append(written.substr(0, exponent + 2));  // mantissa, 'e' and the sign
    const std::string_view exponentDigits = written.substr(exponent + 2);
    for (std::size_t length = exponentDigits.size(); length < 3; ++length)
        text += '0';
    text.append(exponentDigits);
}

void AppendInteger(std::string& text, long long value) {
    char digits[24];
    std::size_t start = sizeof digits;
    // Negating in unsigned arithmetic keeps the lowest long long defined, where -value would
    // overflow.
    unsigned long long magnitude =
        value < 0 ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    do {
        digits[--start] = static_cast<char>('0' + magnitude % 10);
        magnitude /= 10;
    } while (magnitude != 0);
    if (value < 0)
        digits[--start] = '-';
    text.append(digits + start, sizeof digits - start);
}

std::string FormatNumber(double value, int digits) {
    std::string text;
    AppendNumber(text, value, digits);
    return text;
}

std::string FormatFixed(double value, int decimals) {
    if (decimals < 0)
        decimals = 0;
    if (decimals > 17)
        decimals = 17;
    // The largest double has 309 digits before the point; with sign, point and 17 decimals that
    // makes 328 characters.
    char buffer[400];
    const auto [end, error] =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, decimals);
    if (error != std::errc())
        return "0";
    return std::string(buffer, end);
}

}  // namespace kelpa
