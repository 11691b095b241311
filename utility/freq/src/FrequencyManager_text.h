#pragma once
// Bounded message texts of the frequency manager.
//
// Every message is formatted into a fixed buffer of the size its operation
// names. Integers always fit; a text argument is cut so that the fixed parts
// of the message (a closing parenthesis, say) stay whole, and the cut never
// splits a UTF-8 character.

#include <cstddef>
#include <cstring>

namespace kora::freq {

// Message buffer sizes (bytes, terminator included).
inline constexpr std::size_t kShortMessageSize = 50;    // "Invalid ... (%s)"/"(%d)"
inline constexpr std::size_t kMessageSize = 128;        // band and channel messages
inline constexpr std::size_t kFramedMessageSize = 200;  // "\n\n********** Error: ..." messages

// The number of bytes of text (at most maxBytes) that end on a UTF-8
// character boundary. A null text has length 0.
inline int CutLength(const char* text, std::size_t maxBytes) {
    if (text == nullptr) {
        return 0;
    }
    std::size_t length = ::strnlen(text, maxBytes + 1);
    if (length > maxBytes) {
        length = maxBytes;
        // Step back over continuation bytes (10xxxxxx) so that the character
        // that would be split goes whole.
        while (length > 0 && (static_cast<unsigned char>(text[length]) & 0xC0U) == 0x80U) {
            --length;
        }
    }
    return static_cast<int>(length);
}

// Room left for one text argument in a buffer of bufferSize bytes whose
// message has fixedLength bytes besides it.
inline constexpr std::size_t RoomFor(std::size_t bufferSize, std::size_t fixedLength) {
    return bufferSize > fixedLength + 1 ? bufferSize - fixedLength - 1 : 0;
}

}  // namespace kora::freq
