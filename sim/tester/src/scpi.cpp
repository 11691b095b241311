#include "kora_sim/tester/scpi.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdint>

#include "kora_sim/tester/errors.h"

namespace kora::sim::tester {

namespace {

bool IsSpace(char c) {
    return std::isspace(static_cast<unsigned char>(c)) != 0;
}

// An IEEE 488.2 block in a text ("#<d><d digits of length><bytes>", or
// "#0<bytes>" to the text's end): where its bytes start and how many its
// header announces.
struct BlockSpan {
    std::size_t dataStart = 0;
    std::uint64_t length = 0;
};

// The block whose header starts at text[i]; nothing when no whole header
// starts there.
std::optional<BlockSpan> BlockAt(std::string_view text, std::size_t i) {
    if (text[i] != '#' || i + 1 >= text.size() || !std::isdigit(static_cast<unsigned char>(text[i + 1])))
        return std::nullopt;
    const std::size_t digits = static_cast<std::size_t>(text[i + 1] - '0');
    if (digits == 0)
        return BlockSpan{i + 2, text.size() - (i + 2)};
    if (i + 2 + digits > text.size())
        return std::nullopt;
    std::uint64_t length = 0;
    for (std::size_t k = i + 2; k < i + 2 + digits; ++k) {
        if (!std::isdigit(static_cast<unsigned char>(text[k])))
            return std::nullopt;
        length = length * 10 + static_cast<std::uint64_t>(text[k] - '0');
    }
    return BlockSpan{i + 2 + digits, length};
}

// The block's end in the text: after its bytes, at most the text's end.
std::size_t BlockEnd(std::string_view text, const BlockSpan& block) {
    return block.length >= text.size() - block.dataStart ? text.size()
                                                          : block.dataStart + static_cast<std::size_t>(block.length);
}

// Walks the text: onBlock(i, block) for each block outside quotes (its bytes
// are then skipped), onChar(i, quoted) for every other character, `quoted`
// for a quote and what stands between quotes.
template <typename OnBlock, typename OnChar>
void Walk(std::string_view text, OnBlock&& onBlock, OnChar&& onChar) {
    char quote = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            onChar(i, true);
        } else if (c == '\'' || c == '"') {
            quote = c;
            onChar(i, true);
        } else if (const std::optional<BlockSpan> block = BlockAt(text, i)) {
            onBlock(i, *block);
            i = BlockEnd(text, *block) - 1;
        } else {
            onChar(i, false);
        }
    }
}

// Calls piece(text, blockEnd) for every stretch between separators outside
// quotes and blocks; blockEnd is the offset in the stretch just after its last
// block (0 when it has none), so that trimming leaves block bytes alone.
template <typename F>
void ForEachPiece(std::string_view text, char separator, F&& piece) {
    std::size_t start = 0;
    std::size_t blockEnd = 0;
    Walk(
        text, [&](std::size_t, const BlockSpan& block) { blockEnd = BlockEnd(text, block); },
        [&](std::size_t i, bool quoted) {
            if (quoted || text[i] != separator)
                return;
            piece(text.substr(start, i - start), blockEnd > start ? blockEnd - start : 0);
            start = i + 1;
        });
    piece(text.substr(start), blockEnd > start ? blockEnd - start : 0);
}

// Trimmed, but never into the bytes of a block.
std::string_view TrimPiece(std::string_view piece, std::size_t blockEnd) {
    std::size_t begin = 0;
    while (begin < piece.size() && IsSpace(piece[begin]))
        ++begin;
    std::size_t end = piece.size();
    while (end > std::max(begin, blockEnd) && IsSpace(piece[end - 1]))
        --end;
    return piece.substr(begin, end - begin);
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
    ForEachPiece(message, ';', [&](std::string_view piece, std::size_t blockEnd) {
        piece = TrimPiece(piece, blockEnd);
        if (!piece.empty())
            units.emplace_back(piece);
    });
    return units;
}

std::vector<std::string> SplitOutsideQuotes(std::string_view text, char separator) {
    std::vector<std::string> pieces;
    if (Trim(text).empty())
        return pieces;
    ForEachPiece(text, separator,
                 [&](std::string_view piece, std::size_t blockEnd) { pieces.emplace_back(TrimPiece(piece, blockEnd)); });
    return pieces;
}

namespace {

// The offset just after the last block of `text` outside quotes (0 for none).
std::size_t LastBlockEnd(std::string_view text) {
    std::size_t blockEnd = 0;
    Walk(
        text, [&](std::size_t, const BlockSpan& block) { blockEnd = BlockEnd(text, block); },
        [](std::size_t, bool) {});
    return blockEnd;
}

// A parameter that starts with '#' and a digit is a block: its bytes, or the
// error its form gives (a header cut short, fewer bytes than it announces,
// anything after them).
int ReadBlockParameter(const std::string& piece, Parameter& parameter) {
    parameter.block = true;
    const std::optional<BlockSpan> block = BlockAt(piece, 0);
    if (!block || block->length != piece.size() - block->dataStart)
        return kInvalidBlockData;
    parameter.text = piece.substr(block->dataStart);
    return 0;
}

}  // namespace

std::size_t MissingBlockBytes(std::string_view message) {
    std::size_t missing = 0;  // only the last block can reach past the end
    Walk(
        message,
        [&](std::size_t, const BlockSpan& block) {
            const std::uint64_t have = message.size() - block.dataStart;
            missing = block.length > have ? static_cast<std::size_t>(block.length - have) : 0;
        },
        [](std::size_t, bool) {});
    return missing;
}

std::string RenderBlocks(std::string_view text) {
    std::string rendered;
    Walk(
        text,
        [&](std::size_t i, const BlockSpan& block) {
            rendered.append(text.substr(i, block.dataStart - i));
            rendered += "<" + std::to_string(BlockEnd(text, block) - block.dataStart) + " bytes>";
        },
        [&](std::size_t i, bool) { rendered.push_back(text[i]); });
    return rendered;
}

ProgramUnit ParseProgramUnit(std::string_view unit, const ScpiDialect& dialect) {
    ProgramUnit parsed;
    unit = TrimPiece(unit, LastBlockEnd(unit));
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
        parsed.rooted = true;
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
        // ("::", "A?B", "12", a '*' inside) is not a header, except where the
        // dialect has mnemonics with digits inside ("NR5G", "SCS30K"), which
        // are whole mnemonics without a suffix.
        bool inner = false;
        if (letters > 0 && digits != node.size() && dialect.digitsInMnemonics) {
            inner = true;
            for (std::size_t k = digits; k < node.size() && inner; ++k)
                inner = std::isalnum(static_cast<unsigned char>(node[k])) != 0;
        }
        if (letters == 0 || (digits != node.size() && !inner) ||
            (parsed.common && header.find(':') != std::string::npos)) {
            parsed.syntaxError = kSyntaxError;
            return parsed;
        }
        HeaderNode entry;
        if (inner) {
            entry.mnemonic = ToUpper(node);
            parsed.nodes.push_back(std::move(entry));
            continue;
        }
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
        if (piece.size() >= 2 && piece.front() == '#' && std::isdigit(static_cast<unsigned char>(piece[1]))) {
            if (const int error = ReadBlockParameter(piece, parameter)) {
                parsed.syntaxError = error;
                return parsed;
            }
        } else if (piece.size() >= 2 && (piece.front() == '\'' || piece.front() == '"') &&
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

bool ContainsIgnoringCase(std::string_view text, std::string_view piece) {
    return piece.empty() || ToUpper(text).find(ToUpper(piece)) != std::string::npos;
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
