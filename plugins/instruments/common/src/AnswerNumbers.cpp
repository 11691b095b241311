/*
 * Turns a tester's comma-separated answer into doubles, with one mark, kNotAvailable, in place of
 * a value that was not measured or could not be read. The constructor cuts the answer at the
 * commas and gives each piece to ReadNumber; a bad piece still takes its place in the list, so
 * positions in the list match those in the answer. Require then tells whether the leading values a
 * caller needs are present and readable. The arithmetic helpers pass the mark on instead of
 * calculating with it.
 */
#include "AnswerNumbers.h"

#include <locale.h>
#include <stdlib.h>

#include <charconv>
#include <cmath>
#include <limits>
#include <system_error>

#include "KORA_LogServices.h"

namespace kora::instrument {

bool IsNotAvailable(double value) {
    // NaN compares unequal even to itself, so it needs its own test beside the mark.
    return std::isnan(value) || value == kNotAvailable;
}

double Negated(double value) {
    return IsNotAvailable(value) ? kNotAvailable : -value;
}

double Scaled(double value, double factor) {
    return IsNotAvailable(value) ? kNotAvailable : value * factor;
}

double Difference(double a, double b) {
    return IsNotAvailable(a) || IsNotAvailable(b) ? kNotAvailable : a - b;
}

// A missing margin counts as worse than any number, and once it is held nothing replaces it: from
// a worst of 3.0, the margins 1.5, mark, 0.2 give true, true, false.
bool WorseMargin(double margin, double worst) {
    if (IsNotAvailable(worst))
        return false;
    return IsNotAvailable(margin) || margin < worst;
}

std::uint16_t BlockIndex(double value) {
    // The range is tested before the cast, because converting a double that does not fit the
    // integer type is undefined. A fraction is cut off (7.9 gives 7), but -0.5 gives kNoBlock, not
    // 0.
    if (IsNotAvailable(value) || !(value >= 0.0) || !(value < static_cast<double>(kNoBlock)))
        return kNoBlock;
    return static_cast<std::uint16_t>(value);
}

std::int32_t SaturatedInt32(double value) {
    if (std::isnan(value))
        return 0;
    if (value >= 2147483647.0)
        return std::numeric_limits<std::int32_t>::max();
    if (value <= -2147483648.0)
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

namespace {

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trimmed(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

}  // namespace

bool ReadNumber(std::string_view text, double& value) {
    text = Trimmed(text);
    // std::from_chars accepts a leading minus but no plus, so the plus is taken off here.
    const bool plus = !text.empty() && text.front() == '+';
    if (plus)
        text.remove_prefix(1);
    // One sign at most: "+-1" is no number.
    if (text.empty() || text.front() == '+' || (plus && text.front() == '-'))
        return false;
    double read = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), read);
    // The end is checked before the error: an out-of-range number is still consumed whole, so
    // "1e999" goes on to the conversion below while "1e999x" and "12 dB" are refused.
    if (end != text.data() + text.size())
        return false;
    if (error == std::errc::result_out_of_range) {
        // Beyond a double, or too small for one: the C library's conversion in
        // the C locale tells which, and gives the infinity of the sign or the
        // nearest double (a tiny value is no infinity).
        static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
        read = ::strtod_l(std::string(text).c_str(), nullptr, c);
    } else if (error != std::errc()) {
        return false;
    }
    value = read;
    return true;
}

AnswerNumbers::AnswerNumbers(std::string_view answer) : m_Text(answer) {
    // A blank answer holds no values at all, whereas "1,,3" holds three with the middle one
    // garbled.
    if (Trimmed(answer).empty())
        return;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = answer.find(',', start);
        const std::string_view piece =
            answer.substr(start, comma == std::string_view::npos ? std::string_view::npos : comma - start);
        double value = 0.0;
        if (ReadNumber(piece, value)) {
            // A tester's not-a-number is a value not measured: kept as the
            // one mark, so that a caller placing it as it stands writes none.
            m_Values.push_back(std::isnan(value) ? kNotAvailable : value);
        } else {
            // The size before the push is the index of the bad piece: "5,x,7" stores 1, which
            // Require reports as piece 2.
            if (m_Garbled++ == 0)
                m_FirstGarbled = m_Values.size();
            m_Values.push_back(kNotAvailable);
        }
        if (comma == std::string_view::npos)
            break;
        start = comma + 1;
    }
}

bool AnswerNumbers::Require(const KORA_LogServicesHelper& log, std::size_t count, std::string_view what) const {
    if (m_Values.size() < count) {
        log.Error(0, "%.*s: %zu numbers needed, the answer holds %zu: %s", static_cast<int>(what.size()),
                  what.data(), count, m_Values.size(), m_Text.c_str());
        return false;
    }
    // Garbled pieces behind the needed ones do no harm: "1,2,x" meets a count of 2 but not of 3.
    if (m_Garbled != 0 && m_FirstGarbled < count) {
        log.Error(0, "%.*s: piece %zu of the answer is no number: %s", static_cast<int>(what.size()), what.data(),
                  m_FirstGarbled + 1, m_Text.c_str());
        return false;
    }
    return true;
}

bool IsCommandSafeText(std::string_view text) {
    for (const char c : text) {
        // Where char is signed, bytes from 0x80 up would be negative and fail the
        // control-character test; as unsigned they pass.
        const auto byte = static_cast<unsigned char>(c);
        if (c == ';' || c == '\'' || c == '"' || byte < 0x20 || byte == 0x7F)
            return false;
    }
    return true;
}

}  // namespace kora::instrument
