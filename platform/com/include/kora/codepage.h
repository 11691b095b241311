#pragma once
// Conversions between 8-bit text and UTF-16 (char16_t), as the system does
// them. The system code page (CP_ACP, the "ANSI" code page) is Windows-1252.
//
// Kept from the real platform:
//  * MultiByteToWideChar / WideCharToMultiByte with their argument rules: a
//    source length of -1 means "up to and including the terminating NUL"; a
//    destination size of 0 asks for the size needed; a destination too small
//    fails with ERROR_INSUFFICIENT_BUFFER. Results count units, not bytes.
//  * Windows-1252: 0x80-0x9F map to the characters the code page defines there
//    (0x80 U+20AC, 0x8A U+0160, 0x9F U+0178, ...); the five bytes the code page
//    leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081 ... U+009D
//    and back, so every byte survives a round trip.
//  * UTF-16 to Windows-1252: a character the code page lacks becomes the
//    default character '?' (one per character, a surrogate pair counts as one)
//    and *usedDefaultChar is set. No "best fit" (U+0100 gives '?', not 'A').
//  * UTF-8 (CP_UTF8): invalid input becomes U+FFFD, or fails with
//    ERROR_NO_UNICODE_TRANSLATION under MB_ERR_INVALID_CHARS /
//    WC_ERR_INVALID_CHARS (a lone surrogate is invalid UTF-16).
// Left out: other code pages (they fail with ERROR_INVALID_PARAMETER), the
// composition flags. The error of the last failed call on the thread is
// LastCodePageError() (the platform's GetLastError would give it).

#include <cstdint>
#include <string>
#include <string_view>

#include "kora_export.h"

namespace kora::com {

constexpr uint32_t CP_ACP = 0;
constexpr uint32_t CP_THREAD_ACP = 3;
constexpr uint32_t CP_WINDOWS_1252 = 1252;
constexpr uint32_t CP_UTF8 = 65001;

constexpr uint32_t MB_ERR_INVALID_CHARS = 0x00000008;
constexpr uint32_t WC_ERR_INVALID_CHARS = 0x00000080;
constexpr uint32_t WC_NO_BEST_FIT_CHARS = 0x00000400;

// The system code page: 1252.
KORA_EXPORT uint32_t GetACP();

KORA_EXPORT int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* source, int sourceLength,
                                    char16_t* destination, int destinationSize);
KORA_EXPORT int WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* source,
                                    int sourceLength, char* destination, int destinationSize,
                                    const char* defaultChar, int* usedDefaultChar);

// The Win32 error code of the last failed conversion on this thread (0 after
// a successful one).
KORA_EXPORT uint32_t LastCodePageError();

// C++ forms (no terminating NUL involved).
KORA_EXPORT std::u16string AnsiToWide(std::string_view text);
// `lossy` (optional) tells whether a character became '?'.
KORA_EXPORT std::string WideToAnsi(std::u16string_view text, bool* lossy = nullptr);
// `invalid` (optional) tells whether U+FFFD replaced something.
KORA_EXPORT std::u16string Utf8ToWide(std::string_view text, bool* invalid = nullptr);
KORA_EXPORT std::string WideToUtf8(std::u16string_view text, bool* invalid = nullptr);
KORA_EXPORT std::string AnsiToUtf8(std::string_view text);
KORA_EXPORT std::string Utf8ToAnsi(std::string_view text, bool* lossy = nullptr);
KORA_EXPORT bool IsValidUtf8(std::string_view text);

// The value of a hexadecimal digit (either case), or -1 for any other character.
constexpr int HexDigitValue(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// The byte of Windows-1252 for a code point, or -1 when the code page lacks it.
KORA_EXPORT int Windows1252FromCodePoint(char32_t codePoint);
KORA_EXPORT char32_t Windows1252ToCodePoint(unsigned char byte);
// Appends the UTF-8 bytes of a code point.
KORA_EXPORT void AppendUtf8(std::string& out, char32_t codePoint);

}  // namespace kora::com
