/*
 * Converts GUIDs to and from the braced text form of 38 characters. The parser moves one shared
 * position through the text with Expect and ReadHex and stops at the first mismatch; the hex
 * digits may be of either case only as far as HexDigitValue accepts them.
 */
#include "kora/com_types.h"

#include <cstdio>

#include "kora/codepage.h"

namespace kora::com {

IUnknown::~IUnknown() = default;

std::string GuidToString(const GUID& guid) {
    // 38 characters and the terminator take 39 bytes.
    char text[40];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", guid.Data1,
                  guid.Data2, guid.Data3, guid.Data4[0], guid.Data4[1], guid.Data4[2], guid.Data4[3],
                  guid.Data4[4], guid.Data4[5], guid.Data4[6], guid.Data4[7]);
    return text;
}

namespace {

// Reads exactly the given number of digits, highest first: "1F" gives 1, then 1 * 16 + 15 = 31. On
// failure pos may already have moved, so the caller has to give up.
bool ReadHex(std::string_view text, size_t& pos, int digits, uint64_t& value) {
    value = 0;
    for (int i = 0; i < digits; ++i) {
        if (pos >= text.size())
            return false;
        const int v = HexDigitValue(text[pos++]);
        if (v < 0)
            return false;
        value = (value << 4) | static_cast<uint64_t>(v);
    }
    return true;
}

bool Expect(std::string_view text, size_t& pos, char c) {
    if (pos >= text.size() || text[pos] != c)
        return false;
    ++pos;
    return true;
}

}  // namespace

bool GuidFromString(std::string_view text, GUID* guid) {
    // The fixed length also rules out text after the closing brace.
    if (!guid || text.size() != 38)
        return false;
    size_t pos = 0;
    uint64_t v = 0;
    // Filled locally, so the caller's GUID stays untouched when parsing fails.
    GUID g{};
    if (!Expect(text, pos, '{') || !ReadHex(text, pos, 8, v))
        return false;
    g.Data1 = static_cast<uint32_t>(v);
    if (!Expect(text, pos, '-') || !ReadHex(text, pos, 4, v))
        return false;
    g.Data2 = static_cast<uint16_t>(v);
    if (!Expect(text, pos, '-') || !ReadHex(text, pos, 4, v))
        return false;
    g.Data3 = static_cast<uint16_t>(v);
    if (!Expect(text, pos, '-'))
        return false;
    for (int i = 0; i < 8; ++i) {
        // The last dash stands after the second of the eight bytes, which splits them into groups
        // of 4 and 12 digits.
        if (i == 2 && !Expect(text, pos, '-'))
            return false;
        if (!ReadHex(text, pos, 2, v))
            return false;
        g.Data4[i] = static_cast<uint8_t>(v);
    }
    if (!Expect(text, pos, '}'))
        return false;
    *guid = g;
    return true;
}

}  // namespace kora::com
