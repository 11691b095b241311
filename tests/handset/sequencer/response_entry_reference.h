#pragma once
// What a response entry leaves in its destination, read from the rules one
// property at a time, for the fuzz targets to hold the library's copy
// against:
//  * a byte field is copied whole when it lies inside the answer, else the
//    destination stays as it was;
//  * a property list's count sits at the entry's offset and its 12-byte
//    properties follow; a property is copied only while the answer counts
//    it, it is one of the first 512, the entry's size takes it and it lies
//    inside the answer (and, for the sized kind, inside the response length
//    the answer gives at offset 8; a length below the first property gives an
//    empty list). The up-to-512 kind reads a count above 512 as 0. The list's
//    count becomes the properties copied; one whose count field lies outside
//    the answer is left empty. The copy is whole when every counted property
//    came.

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Diag_FTM.h"

namespace response_entry_reference {

inline std::uint32_t Le32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

inline void PutLe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// Applies `entry` to `destination` (an image of the caller's area: m_Size
// bytes for a byte field, a whole property list otherwise); the result the
// library must report.
inline bool Apply(const XRal_ResponseEntry& entry, const std::uint8_t* answer, std::size_t length,
                  std::uint8_t* destination) {
    constexpr std::size_t kProperty = 12;
    const std::uint64_t offset = entry.m_Offset;
    if (entry.m_Kind == XRal_ResponseEntry::Kind::Bytes) {
        if (offset + entry.m_Size > length)
            return false;
        if (entry.m_Size > 0)
            std::memcpy(destination, answer + offset, entry.m_Size);
        return true;
    }
    const std::uint64_t first = offset + 4;
    if (first > length) {
        PutLe32(destination, 0);
        return false;
    }
    std::uint32_t counted = Le32(answer + offset);
    if (entry.m_Kind == XRal_ResponseEntry::Kind::PropertyListUpTo512 && counted > 512)
        counted = 0;
    std::uint64_t end = length;
    if (entry.m_Kind == XRal_ResponseEntry::Kind::PropertyListSized) {
        const std::uint64_t field =
            length >= 10 ? std::uint64_t{answer[8]} | (std::uint64_t{answer[9]} << 8) : 0;
        if (field < first)
            counted = 0;
        else if (field < end)
            end = field;
    }
    std::uint32_t copied = 0;
    while (copied < counted && copied < 512 && kProperty * (copied + 1) <= entry.m_Size &&
           first + kProperty * (copied + 1) <= end) {
        std::memcpy(destination + 4 + kProperty * copied, answer + first + kProperty * copied, kProperty);
        ++copied;
    }
    PutLe32(destination, copied);
    return copied == counted;
}

}  // namespace response_entry_reference
