// The hex texts, numbers and paths of the NV backup file.
#include <cctype>
#include <climits>
#include <cstdio>

#include "XNVK_File.h"
#include "kora/codepage.h"

namespace NV_STORAGE {

// Each byte takes three characters, the last one being a blank even at the end: 01 AB becomes "01
// AB ". NvHexByteAt steps by the same three.
std::string NvHexTextFromBytes(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(3 * count);
    for (std::size_t i = 0; i < count; ++i) {
        text.push_back(kDigits[bytes[i] >> 4]);
        text.push_back(kDigits[bytes[i] & 0x0F]);
        text.push_back(' ');
    }
    return text;
}

// The lenient decoder: what is not a pair of hex digits is passed over and nothing is thrown. A
// single digit left at the end is dropped.
NVItem_V2::CBinaryData NvBytesFromHexText(const std::string& text) {
    NVItem_V2::CBinaryData bytes;
    if (text.size() <= 1)
        return bytes;
    std::size_t at = 0;
    while (at + 1 < text.size()) {
        const char c = text[at];
        const char next = text[at + 1];
        const int high = kora::com::HexDigitValue(c);
        const int low = kora::com::HexDigitValue(next);
        // Moving on by one character lets the scan find the next pair: "0x1F" skips '0' and 'x'
        // and gives 1F, while "1 2F" loses the lone 1 and gives 2F.
        if (c == ' ' || c == 'x' || (c == '0' && next == 'x') || high < 0 || low < 0) {
            ++at;
            continue;
        }
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
        at += 2;
    }
    return bytes;
}

// The strict decoder: it throws where NvBytesFromHexText would skip. The caller's position moves
// on only after a full pair.
std::uint8_t NvHexByteAt(const std::string& text, std::size_t& position) {
    if (position >= text.size())
        throw kNvMissingRawData;
    if (text.size() == 1) {
        // A lone digit is taken as it is; a lone other character counts 0.
        const int value = kora::com::HexDigitValue(text[0]);
        return static_cast<std::uint8_t>(value < 0 ? 0 : value);
    }
    // A byte cut off by the end of the text is missing data.
    if (position + 1 >= text.size())
        throw kNvMissingRawData;
    const int high = kora::com::HexDigitValue(text[position]);
    const int low = kora::com::HexDigitValue(text[position + 1]);
    if (high < 0 || low < 0)
        throw kNvNonHexRawData;
    // Two digits and their separator; the separator itself is not checked. After the last byte the
    // position may lie past the end, which the first test catches on the next call.
    position += 3;
    return static_cast<std::uint8_t>(high * 16 + low);
}

// Ends at a zero byte, after `count` bytes or at kNvMaxPathLength characters, whichever comes
// first.
std::string NvTextFromHexBytes(const std::string& text, std::size_t count) {
    std::string out;
    std::size_t position = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = NvHexByteAt(text, position);
        if (byte == 0)
            break;
        out.push_back(static_cast<char>(byte));
        if (out.size() > kNvMaxPathLength - 1)
            break;
    }
    return out;
}

// Only these two spellings of each word are known; "True" has no digits and gives 0. Other text is
// read as decimal up to the first non-digit, so "00020001" gives 20001.
std::int32_t NvTextToNumber(const std::string& text) {
    if (text == "TRUE" || text == "true")
        return 1;
    if (text == "FALSE" || text == "false")
        return 0;
    std::size_t at = 0;
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at])) != 0)
        ++at;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    long long value = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        value = value * 10 + (text[at] - '0');
        // Stopping just past the 32-bit range keeps the sum from overflowing on long digit runs,
        // and the limits below then clamp it. The extra 1 lets -2147483648 through exactly.
        if (value > static_cast<long long>(INT_MAX) + 1)
            break;
    }
    if (negative)
        value = -value;
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<std::int32_t>(value);
}

std::string NvNumberToText(std::uint64_t number) {
    return std::to_string(number);
}

// Number 20001 becomes the folder followed by "00020001", the form DecodeEfsPath turns back into a
// number.
std::string NvRfnvPath(std::int32_t number) {
    char text[48];
    std::snprintf(text, sizeof text, "%s%08d", kRfnvFolder, static_cast<int>(number));
    return text;
}

}  // namespace NV_STORAGE
