/*
 * Cuts, reads and formats text. TextPieces stops at any single character of a set and remembers
 * its position, while String_Split looks for a whole separator string in one go. Both printf-style
 * functions hand their arguments to FormatList, which measures the result before writing it.
 */
#include "InstrumentText.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <limits>

namespace kora::instrument {

std::optional<std::string_view> TextPieces::Next(std::string_view delimiters) {
    const std::size_t start = m_Text.find_first_not_of(delimiters, m_Position);
    if (start == std::string_view::npos) {
        m_Position = m_Text.size();
        return std::nullopt;
    }
    const std::size_t end = m_Text.find_first_of(delimiters, start);
    if (end == std::string_view::npos) {
        m_Position = m_Text.size();
        return m_Text.substr(start);
    }
    // Next on "a,;b" with "," gives "a" and stops at the semicolon; the following call gives "b"
    // with ";" but ";b" with ",".
    m_Position = end + 1;
    return m_Text.substr(start, end - start);
}

std::vector<std::string> String_Split(const std::string& text, const std::string& separator) {
    std::vector<std::string> pieces;
    if (separator.empty()) {
        if (!text.empty())
            pieces.push_back(text);
        return pieces;
    }
    std::size_t start = 0;
    while (start <= text.size()) {
        // A missing separator counts as one at the end of the text, so the last piece needs no
        // special case; start then moves past the size and ends the loop.
        const std::size_t end = std::min(text.find(separator, start), text.size());
        if (end > start)
            pieces.push_back(text.substr(start, end - start));
        start = end + separator.size();
    }
    return pieces;
}

std::int32_t LeadingDigits(std::string_view text) {
    constexpr std::int64_t kTop = std::numeric_limits<std::int32_t>::max();
    std::int64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9')
            break;
        value = value * 10 + (c - '0');
        // Checking after every digit keeps the 64-bit value from overflowing, however long the run
        // of digits is.
        if (value > kTop)
            return static_cast<std::int32_t>(kTop);
    }
    return static_cast<std::int32_t>(value);
}

namespace {

std::string FormatList(const char* format, va_list arguments) {
    va_list again;
    // The measuring pass uses up its argument list, so the writing pass needs a copy taken
    // beforehand.
    va_copy(again, arguments);
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
    const int length = std::vsnprintf(nullptr, 0, format, arguments);
    std::string text;
    if (length > 0) {
        // The extra character is for the terminating null that vsnprintf writes; the second resize
        // removes it. A length of zero or a formatting error leaves the text empty.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
#pragma GCC diagnostic pop
    va_end(again);
    return text;
}

}  // namespace

std::string FormatTableText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatList(format, arguments);
    va_end(arguments);
    return text;
}

std::string FormatText(const char* format, ...) {
    va_list arguments;
    va_start(arguments, format);
    std::string text = FormatList(format, arguments);
    va_end(arguments);
    return text;
}

}  // namespace kora::instrument
