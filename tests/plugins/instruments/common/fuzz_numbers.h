#pragma once
// What the fuzz targets of the instrument plug-ins share about a tester's
// answers: FUZZ_CHECK, which stops the run at the first broken property and
// names its line (the fuzzer then keeps the input); a reader
// of a tester's numbers written apart from the plug-ins' own, the reference
// their readers are held to; and what a text read through the equipment layer
// hands over of a reply.

#include <locale.h>
#include <cctype>
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace instrument_fuzz {

[[noreturn]] inline void Broken(const char* file, int line, const char* condition) {
    std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, condition);
    std::abort();
}

#define FUZZ_CHECK(condition) \
    ((condition) ? static_cast<void>(0) : ::instrument_fuzz::Broken(__FILE__, __LINE__, #condition))

// Equal as stored values: both not-a-number, or the same number.
inline bool Same(double a, double b) {
    return (std::isnan(a) && std::isnan(b)) || a == b;
}

// ---- the reference reader ---------------------------------------------------

// The C library's conversion of a decimal text, in the C locale whatever the
// process locale: a value beyond a double is the infinity of its sign, one too
// small for one is 0 or the nearest subnormal. `range` says whether the C
// library reported either.
inline double DecimalValue(const std::string& text, bool* range = nullptr) {
    static const locale_t c = ::newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(nullptr));
    errno = 0;
    const double value = ::strtod_l(text.c_str(), nullptr, c);
    if (range != nullptr)
        *range = errno == ERANGE;
    return value;
}

// The longest number at the start of `text` as SCPI and the C library write
// one in decimal: one sign, digits with at most one point (at least one
// digit), an exponent only when digits follow it; or, after the sign, the
// words inf, infinity, nan and nan(...) in any letter case. Its length, 0 for
// none. `word` is set for the words (their value is not decimal).
inline std::size_t NumberLength(std::string_view text, bool& word) {
    word = false;
    std::size_t i = 0;
    if (i < text.size() && (text[i] == '+' || text[i] == '-'))
        ++i;
    const auto startsWith = [&](std::size_t at, const char* w) {
        const std::size_t n = std::strlen(w);
        if (text.size() - at < n)
            return false;
        for (std::size_t k = 0; k < n; ++k) {
            const char ch = text[at + k];
            if ((ch | 0x20) != w[k])
                return false;
        }
        return true;
    };
    if (startsWith(i, "infinity")) {
        word = true;
        return i + 8;
    }
    if (startsWith(i, "inf")) {
        word = true;
        return i + 3;
    }
    if (startsWith(i, "nan")) {
        word = true;
        std::size_t end = i + 3;
        if (end < text.size() && text[end] == '(') {
            std::size_t k = end + 1;
            while (k < text.size() && (std::isalnum(static_cast<unsigned char>(text[k])) || text[k] == '_'))
                ++k;
            if (k < text.size() && text[k] == ')')
                end = k + 1;
        }
        return end;
    }
    const auto digit = [&](std::size_t at) { return at < text.size() && text[at] >= '0' && text[at] <= '9'; };
    std::size_t digits = 0;
    while (digit(i)) {
        ++i;
        ++digits;
    }
    if (i < text.size() && text[i] == '.') {
        ++i;
        while (digit(i)) {
            ++i;
            ++digits;
        }
    }
    if (digits == 0)
        return 0;
    if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
        std::size_t e = i + 1;
        if (e < text.size() && (text[e] == '+' || text[e] == '-'))
            ++e;
        if (digit(e)) {
            while (digit(e))
                ++e;
            i = e;
        }
    }
    return i;
}

// The value of a number text NumberLength accepted.
inline double NumberValue(std::string_view number, bool word, bool* range = nullptr) {
    if (range != nullptr)
        *range = false;
    if (!word)
        return DecimalValue(std::string(number), range);
    const bool negative = number.front() == '-';
    const std::string_view body = number.front() == '+' || negative ? number.substr(1) : number;
    const bool nan = (body.front() | 0x20) == 'n';
    const double magnitude = nan ? std::nan("") : HUGE_VAL;
    return negative ? -magnitude : magnitude;
}

inline bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// One piece of an answer read whole: blanks around it, then nothing but a
// number. Nothing for anything else.
inline std::optional<double> WholeNumber(std::string_view piece) {
    while (!piece.empty() && IsBlank(piece.front()))
        piece.remove_prefix(1);
    while (!piece.empty() && IsBlank(piece.back()))
        piece.remove_suffix(1);
    bool word = false;
    const std::size_t length = NumberLength(piece, word);
    if (length == 0 || length != piece.size())
        return std::nullopt;
    return NumberValue(piece, word);
}

// The comma-separated pieces of an answer, each a number or nothing; an
// answer of nothing but blanks has no pieces.
inline std::vector<std::optional<double>> AnswerPieces(std::string_view answer) {
    std::vector<std::optional<double>> pieces;
    bool blank = true;
    for (const char c : answer)
        blank = blank && IsBlank(c);
    if (blank)
        return pieces;
    std::size_t start = 0;
    for (;;) {
        const std::size_t comma = answer.find(',', start);
        pieces.push_back(
            WholeNumber(answer.substr(start, comma == std::string_view::npos ? comma : comma - start)));
        if (comma == std::string_view::npos)
            return pieces;
        start = comma + 1;
    }
}

// Whether the first `count` pieces are there and all numbers.
inline bool HoldsNumbers(const std::vector<std::optional<double>>& pieces, std::size_t count) {
    if (pieces.size() < count)
        return false;
    for (std::size_t i = 0; i < count; ++i) {
        if (!pieces[i])
            return false;
    }
    return true;
}

// A number as the plug-ins' answer reader keeps it: a not-a-number is a value
// the tester did not measure, kept as the not-available mark.
inline double Marked(double value) {
    return std::isnan(value) ? -999.0 : value;
}

// Piece i as a plug-in's answer reader gives it: the number (a not-a-number
// as the mark), or the not-available mark for a piece that is none and for
// one past the end.
inline double PieceOr999(const std::vector<std::optional<double>>& pieces, std::size_t i) {
    return i < pieces.size() && pieces[i] ? Marked(*pieces[i]) : -999.0;
}

// A number the plug-ins write as not measured: -999 or not-a-number.
inline bool NotAvailable(double value) {
    return std::isnan(value) || value == -999.0;
}

// ---- reads through the equipment layer --------------------------------------

// What a text read of at most `buffer` - 1 characters hands over of a reply:
// the VISA read stops after the reply's first line feed, the buffer keeps what
// fits, one trailing line feed is removed, and the text ends at a NUL.
inline std::string AsRead(std::string_view reply, std::size_t buffer) {
    std::string_view taken =
        reply.substr(0, reply.find('\n') == std::string_view::npos ? reply.size() : reply.find('\n') + 1);
    taken = taken.substr(0, buffer - 1);
    if (!taken.empty() && taken.back() == '\n')
        taken.remove_suffix(1);
    return std::string(taken.substr(0, taken.find('\0')));
}

}  // namespace instrument_fuzz
