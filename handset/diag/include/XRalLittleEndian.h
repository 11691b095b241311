/*
 * Assembles and splits 16-bit and 32-bit values byte by byte, so neither the host's byte order nor
 * the alignment of the address matters. Nothing is bounds-checked: the caller guarantees two or
 * four accessible bytes.
 */
#pragma once
// Little-endian fields of diagnostic packets, read and written in place.

#include <cstdint>

inline std::uint16_t XRalGetLe16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}

inline std::uint32_t XRalGetLe32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

inline void XRalPutLe16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}

inline void XRalPutLe32(std::uint8_t* at, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
