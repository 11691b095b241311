/*
 * Takes instrument command text apart and formats text for the way back. The functions chain:
 * MessageScanner finds the newline that ends a message, SplitProgram cuts the message at
 * semicolons, SplitCommand parts header from arguments, and ParseHeader, SplitArguments or
 * BlockPayload can read those. ScanBlock serves the scanner, the splitter and BlockPayload, so
 * they agree on where a length-prefixed block ends even when its bytes look like separators.
 * SplitProgram, SplitCommand and BlockPayload return views into the caller's text, which must
 * outlive them. The scanner's position is the one state kept between calls.
 */
#include "kora_sim/falvo_wire.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <cmath>

namespace kora::sim::falvo {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

bool IsBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

std::string_view Trim(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// The cast to unsigned char matters: std::toupper is undefined for negative values, which a byte
// above 0x7f becomes where char is signed.
char Upper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}

}  // namespace

// Measures the block whose '#' sits at text[hash]. The digit after '#' says how many length digits
// follow, and those give the payload size: "#15hello" has digits = 1 and payload = 5, so length =
// 2 + 1 + 5 = 8. Plain means the '#' is ordinary text, Incomplete that more bytes are needed to
// decide or to finish. length stays 0 unless the result is Complete.
BlockScan ScanBlock(std::string_view text, std::size_t hash, std::size_t& length) {
    length = 0;
    if (hash + 1 >= text.size())
        return BlockScan::Incomplete;
    const char d = text[hash + 1];
    if (!IsDigit(d))
        return BlockScan::Plain;
    const std::size_t digits = static_cast<std::size_t>(d - '0');
    // "#0" counts as a whole block of two characters, so scanning goes on right behind it.
    if (digits == 0) {
        length = 2;
        return BlockScan::Complete;
    }
    // Checks the length digits that have arrived before asking for more, so "#3a" is Plain at once
    // instead of holding up the message. The subtraction can't wrap, because text[hash + 1] is
    // known to exist.
    const std::size_t available = std::min(digits, text.size() - hash - 2);
    std::uint64_t payload = 0;
    for (std::size_t i = 0; i < available; ++i) {
        const char c = text[hash + 2 + i];
        if (!IsDigit(c))
            return BlockScan::Plain;
        payload = payload * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (available < digits)
        return BlockScan::Incomplete;
    // At most nine length digits keep the payload below 1,000,000,000, so neither this sum nor the
    // loop above can overflow 64 bits.
    const std::uint64_t total = 2 + digits + payload;
    if (total > text.size() - hash)
        return BlockScan::Incomplete;
    length = static_cast<std::size_t>(total);
    return BlockScan::Complete;
}

// Returns the index of the ending newline, or npos if it has not arrived. m_Position survives the
// call, so a growing buffer is not rescanned; the bytes before it must therefore stay in place
// between calls. The newline itself is not stepped over, so a repeated call gives the same index.
// In "#15a\nb;c\n" the block covers indexes 0 to 7, and the result is 8, not the newline inside
// the payload.
std::size_t MessageScanner::FindEnd(std::string_view buffer) {
    while (m_Position < buffer.size()) {
        const char c = buffer[m_Position];
        if (c == '\n')
            return m_Position;
        if (c == '#') {
            std::size_t length = 0;
            switch (ScanBlock(buffer, m_Position, length)) {
                case BlockScan::Plain:
                    ++m_Position;
                    break;
                case BlockScan::Incomplete:
                    return std::string_view::npos;  // resume at the same '#'
                case BlockScan::Complete:
                    m_Position += length;
                    break;
            }
            continue;
        }
        ++m_Position;
    }
    return std::string_view::npos;
}

// Cuts at semicolons outside quotes and blocks and trims each part. Empty parts are kept, so
// "A;;B" gives three and an empty message gives one empty part. A doubled quote inside a string
// closes and reopens it, which leaves the state right.
std::vector<std::string_view> SplitProgram(std::string_view message) {
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    char quote = 0;
    std::size_t i = 0;
    while (i < message.size()) {
        const char c = message[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
            ++i;
        } else if (c == '\'' || c == '"') {
            quote = c;
            ++i;
        } else if (c == '#') {
            std::size_t length = 0;
            const BlockScan scan = ScanBlock(message, i, length);
            if (scan == BlockScan::Complete)
                i += length;
            else if (scan == BlockScan::Incomplete)
                i = message.size();  // a block that runs to the end holds the rest
            else
                ++i;
        } else if (c == ';') {
            parts.push_back(Trim(message.substr(start, i - start)));
            start = ++i;
        } else {
            ++i;
        }
    }
    parts.push_back(Trim(message.substr(start)));
    return parts;
}

// Returns the payload of a block at the start of text; whatever follows the block is ignored. Just
// the front is trimmed, since blanks at the end may be payload bytes.
std::optional<std::string_view> BlockPayload(std::string_view text) {
    while (!text.empty() && IsBlank(text.front()))
        text.remove_prefix(1);
    if (text.empty() || text.front() != '#')
        return std::nullopt;
    std::size_t length = 0;
    if (ScanBlock(text, 0, length) != BlockScan::Complete)
        return std::nullopt;
    // A length of 2 can come from "#0" alone: the shortest counted block, "#10", has length 3 and
    // yields an empty payload rather than nullopt.
    const std::size_t header = length == 2 ? 2 : 2 + static_cast<std::size_t>(text[1] - '0');
    return text.substr(header, length - header);
}

// Builds the form ScanBlock reads: "hello" becomes "#15hello", and an empty payload "#10". The
// digit count must be a single character, so the payload may have at most 999,999,999 bytes.
std::string WrapBlock(std::string_view payload) {
    const std::string length = std::to_string(payload.size());
    std::string block = "#" + std::to_string(length.size()) + length;
    block.append(payload);
    return block;
}

// Splits a header into nodes and takes the numeric suffixes out of the name: "sens1:freq2?" gives
// normalized "SENS:FREQ?", suffixes 1 and 2, and upper "SENS1:FREQ2?". suffixes gets one entry per
// node, empty where there is no number, so positions match. An early return leaves valid unset
// while other fields may be partly filled, so check valid first.
Header ParseHeader(std::string_view text) {
    Header header;
    if (!text.empty() && text.front() == ':')
        text.remove_prefix(1);
    if (!text.empty() && text.back() == '?') {
        header.query = true;
        text.remove_suffix(1);
    }
    if (text.empty())
        return header;
    std::size_t start = 0;
    bool first = true;
    while (start <= text.size()) {
        const std::size_t colon = text.find(':', start);
        const std::string_view node =
            text.substr(start, colon == std::string_view::npos ? std::string_view::npos : colon - start);
        if (node.empty())
            return header;
        std::size_t letters = node.size();
        for (std::size_t i = 0; i < node.size(); ++i) {
            const char c = node[i];
            // A star is accepted as the first character of the first node, as in "*IDN?", and
            // nowhere else.
            const bool star = c == '*' && first && i == 0;
            if (!star && !std::isalnum(static_cast<unsigned char>(c)) && c != '_')
                return header;
        }
        // A numeric suffix is the digits a node ends with, when letters come before them.
        while (letters > 0 && IsDigit(node[letters - 1]))
            --letters;
        std::optional<std::uint32_t> suffix;
        // Nine digits at most keep the value within 32 bits. A longer run, or a node of digits
        // alone, stays part of the name with no suffix.
        if (letters > 0 && letters < node.size() && node.size() - letters <= 9 &&
            !IsDigit(node[letters - 1])) {
            std::uint32_t value = 0;
            std::from_chars(node.data() + letters, node.data() + node.size(), value);
            suffix = value;
        } else {
            letters = node.size();
        }
        if (!header.normalized.empty())
            header.normalized += ':';
        header.normalized += ToUpper(node.substr(0, letters));
        header.suffixes.push_back(suffix);
        first = false;
        if (colon == std::string_view::npos)
            break;
        start = colon + 1;
        if (start == text.size())
            return header;  // a trailing colon
    }
    header.upper = ToUpper(text);
    if (header.query) {
        header.normalized += '?';
        header.upper += '?';
    }
    header.valid = true;
    return header;
}

// Trimming first keeps a leading blank from producing an empty header. Without arguments, the
// second view is empty.
void SplitCommand(std::string_view command, std::string_view& header, std::string_view& arguments) {
    command = Trim(command);
    std::size_t end = 0;
    while (end < command.size() && command[end] != ' ' && command[end] != '\t')
        ++end;
    header = command.substr(0, end);
    arguments = Trim(command.substr(end));
}

std::string Unquote(std::string_view text) {
    text = Trim(text);
    // The size check keeps a lone quote character from counting as both opening and closing quote.
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return std::string(text.substr(1, text.size() - 2));
    return std::string(text);
}

// Blank input gives no fields, but an empty place between commas counts: "1,,2" gives three.
// Quotes stay on the fields, and Unquote can take them off.
std::vector<std::string> SplitArguments(std::string_view arguments) {
    std::vector<std::string> fields;
    if (Trim(arguments).empty())
        return fields;
    char quote = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const char c = arguments[i];
        if (quote != 0) {
            if (c == quote)
                quote = 0;
        } else if (c == '"' || c == '\'') {
            quote = c;
        } else if (c == ',') {
            fields.emplace_back(Trim(arguments.substr(start, i - start)));
            start = i + 1;
        }
    }
    fields.emplace_back(Trim(arguments.substr(start)));
    return fields;
}

// Reads a number with an optional frequency unit in any case, scaled to hertz: "2.4 GHz" gives
// 2.4e9. An unknown unit or other trailing text gives nullopt.
std::optional<double> ParseNumber(std::string_view text) {
    text = Trim(text);
    // std::from_chars does not accept a leading plus sign.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end == text.data())
        return std::nullopt;
    const std::string unit = ToUpper(Trim(text.substr(static_cast<std::size_t>(end - text.data()))));
    if (unit.empty() || unit == "HZ")
        return value;
    if (unit == "KHZ")
        return value * 1e3;
    if (unit == "MHZ")
        return value * 1e6;
    if (unit == "GHZ")
        return value * 1e9;
    return std::nullopt;
}

std::string FormatFixed(double value, int decimals) {
    std::array<char, 64> buffer{};
    const auto result =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    std::string text(buffer.data(), result.ptr);
    // A small negative value can round to zero: -0.004 with two decimals prints as "-0.00" and
    // becomes "0.00", while "-0.01" holds a nonzero digit and keeps its sign.
    if (text.find_first_not_of("-0.") == std::string::npos && !text.empty() && text.front() == '-')
        text.erase(0, 1);  // no "-0.00"
    return text;
}

std::string EscapeText(std::string_view text) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        // The unsigned copy keeps the shift below from giving a negative index into kHex; byte
        // 0xE9 comes out as "\xE9".
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '\\':
                out += "\\\\";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte >= 0x7f) {
                    out += "\\x";
                    out += kHex[byte >> 4];
                    out += kHex[byte & 0x0f];
                } else {
                    out += c;
                }
        }
    }
    return out;
}

// Reverses EscapeText and also accepts escaped quotes. It returns false on a dangling backslash,
// an unknown escape or a bad hex pair, and out then holds the text decoded so far. text must not
// point into out, which is cleared first.
bool UnescapeText(std::string_view text, std::string& out) {
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (++i >= text.size())
            return false;
        switch (text[i]) {
            case '\\':
            case '"':
            case '\'':
                out += text[i];
                break;
            case 'n':
                out += '\n';
                break;
            case 'r':
                out += '\r';
                break;
            case 't':
                out += '\t';
                break;
            case 'x': {
                if (i + 2 >= text.size())
                    return false;
                unsigned value = 0;
                const auto [end, error] = std::from_chars(text.data() + i + 1, text.data() + i + 3, value, 16);
                // Both digits must be used up; otherwise "\x4g" would pass as the value 4.
                if (error != std::errc() || end != text.data() + i + 3)
                    return false;
                out += static_cast<char>(value);
                i += 2;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

bool ContainsNoCase(std::string_view text, std::string_view part) {
    // An empty part matches any text, even an empty one.
    if (part.empty())
        return true;
    const auto it = std::search(text.begin(), text.end(), part.begin(), part.end(),
                                [](char a, char b) { return Upper(a) == Upper(b); });
    return it != text.end();
}

std::string ToUpper(std::string_view text) {
    std::string out(text);
    for (char& c : out)
        c = Upper(c);
    return out;
}

}  // namespace kora::sim::falvo
