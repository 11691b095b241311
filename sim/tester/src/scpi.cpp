#include "kora_sim/tester/scpi.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>

#include "kora_sim/tester/errors.h"

namespace kora::sim::tester {

namespace {

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// Calls piece(begin, end) for every stretch between separators outside quotes.
template <typename F>
void ForEachPiece(std::string_view text, char separator, F&& piece) {
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == separator) {
            piece(text.substr(start, i - start));
            start = i + 1;
        }
    }
    piece(text.substr(start));
}

}  // namespace

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

std::string ToUpper(std::string_view text) {
    std::string upper(text);
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return upper;
}

std::vector<std::string> SplitProgramUnits(std::string_view message) {
    std::vector<std::string> units;
    ForEachPiece(message, ';', [&](std::string_view piece) {
        piece = Trim(piece);
        if (!piece.empty())
            units.emplace_back(piece);
    });
    return units;
}

std::vector<std::string> SplitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    if (Trim(text).empty())
        return pieces;
    ForEachPiece(text, separator, [&](std::string_view piece) { pieces.emplace_back(Trim(piece)); });
    return pieces;
}

ProgramUnit ParseProgramUnit(std::string_view unit) {
    ProgramUnit parsed;
    unit = Trim(unit);
    parsed.text = std::string(unit);
    std::size_t headerEnd = 0;
    while (headerEnd < unit.size() && !IsSpace(unit[headerEnd]))
        ++headerEnd;
    std::string_view header = unit.substr(0, headerEnd);
    const std::string_view rest = unit.substr(headerEnd);

    if (!header.empty() && header.back() == '?') {
        parsed.query = true;
        header.remove_suffix(1);
    }
    if (!header.empty() && header.front() == '*') {
        parsed.common = true;
        header.remove_prefix(1);
    } else if (!header.empty() && header.front() == ':') {
        header.remove_prefix(1);
    }
    if (header.empty()) {
        parsed.syntaxError = kSyntaxError;
        return parsed;
    }
    std::size_t start = 0;
    for (std::size_t i = 0; i <= header.size(); ++i) {
        if (i < header.size() && header[i] != ':')
            continue;
        const std::string_view node = header.substr(start, i - start);
        start = i + 1;
        // Letters, and underscores after the first letter ("NR_MEAS", as
        // IEEE 488.2 allows in program mnemonics).
        std::size_t letters = 0;
        while (letters < node.size() && (std::isalpha(static_cast<unsigned char>(node[letters])) ||
                                         (letters > 0 && node[letters] == '_')))
            ++letters;
        std::size_t digits = letters;
        while (digits < node.size() && std::isdigit(static_cast<unsigned char>(node[digits])))
            ++digits;
        // A node is letters, then at most a number: "SEGM12". Anything else
        // ("::", "A?B", "12", a '*' inside) is not a header.
        if (letters == 0 || digits != node.size() ||
            (parsed.common && header.find(':') != std::string::npos)) {
            parsed.syntaxError = kSyntaxError;
            return parsed;
        }
        HeaderNode entry;
        entry.mnemonic = ToUpper(node.substr(0, letters));
        if (digits > letters) {
            const std::string_view number = node.substr(letters);
            if (number.size() > 6) {
                parsed.syntaxError = kSuffixOutOfRange;
                return parsed;
            }
            std::from_chars(number.data(), number.data() + number.size(), entry.suffix);
        }
        parsed.nodes.push_back(std::move(entry));
    }
    for (const std::string& piece : SplitOutsideQuotes(rest, ',')) {
        Parameter parameter;
        parameter.raw = piece;
        parameter.text = piece;
        if (piece.size() >= 2 && (piece.front() == '\'' || piece.front() == '"') &&
            piece.back() == piece.front()) {
            parameter.quoted = true;
            const char quote = piece.front();
            std::string content;
            for (std::size_t i = 1; i + 1 < piece.size(); ++i) {
                content.push_back(piece[i]);
                if (piece[i] == quote && i + 2 < piece.size() && piece[i + 1] == quote)
                    ++i;  // a doubled quote stands for one
            }
            parameter.text = std::move(content);
        } else if (!piece.empty() && (piece.front() == '\'' || piece.front() == '"')) {
            parsed.syntaxError = kSyntaxError;  // a string without its closing quote
            return parsed;
        }
        parsed.parameters.push_back(std::move(parameter));
    }
    return parsed;
}

std::string ShortForm(std::string_view mnemonic) {
    std::string shortForm;
    for (char c : mnemonic) {
        if (std::islower(static_cast<unsigned char>(c)))
            break;
        shortForm.push_back(c);
    }
    return shortForm;
}

std::string LongForm(std::string_view mnemonic) {
    return ToUpper(mnemonic);
}

bool MnemonicMatches(std::string_view mnemonic, std::string_view word) {
    const std::string upper = ToUpper(word);
    return upper == ShortForm(mnemonic) || upper == LongForm(mnemonic);
}

std::optional<double> ParseNumber(std::string_view text) {
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty() || !(std::isdigit(static_cast<unsigned char>(text.front())) || text.front() == '-' ||
                          text.front() == '.'))
        return std::nullopt;
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::string FormatNumber(double value, int decimals) {
    if (!std::isfinite(value))
        return "NAN";
    char buffer[64];
    const auto result =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, std::clamp(decimals, 0, 9));
    std::string text(buffer, result.ptr);
    while (!text.empty() && text.back() == '0')
        text.pop_back();
    if (!text.empty() && text.back() == '.')
        text.pop_back();
    if (text == "-0")
        text = "0";
    return text;
}

std::string QuoteString(std::string_view text) {
    std::string quoted = "\"";
    for (char c : text) {
        quoted.push_back(c);
        if (c == '"')
            quoted.push_back('"');
    }
    quoted.push_back('"');
    return quoted;
}

}  // namespace kora::sim::tester
