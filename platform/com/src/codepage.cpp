/*
 * Converts text between Windows-1252, UTF-8 and UTF-16, going through code points. The UTF
 * decoders advance a caller's position and return -1 for bad input; the loops around them then
 * write a substitute and set a flag, so one bad sequence does not end a conversion.
 * MultiByteToWideChar and WideCharToMultiByte check their arguments, convert the whole source into
 * a temporary string and hand it to CopyOut, so a failed call leaves the destination untouched.
 * Both report through a per-thread error that LastCodePageError reads. The string helpers, such as
 * AnsiToWide, do not change that error.
 */
#include "kora/codepage.h"

#include <array>
#include <cstring>

#include "kora/com_types.h"

namespace kora::com {
namespace {

// Per thread, so a caller reads the outcome of its own last conversion even while other threads
// convert. Success stores 0 here as well, so an old error does not linger.
thread_local uint32_t t_lastError = 0;

// Windows-1252 0x80-0x9F. The five bytes the code page leaves undefined map to
// the C1 control of the same value, both ways.
constexpr std::array<char16_t, 32> kHigh = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// Stands in for each ill-formed sequence when the target is Unicode; the Windows-1252 encoders use
// a one-byte default character instead.
constexpr char16_t kReplacement = 0xFFFD;

// The two symbolic pages are treated as Windows-1252, in agreement with GetACP, so no locale or
// thread setting changes the result.
bool IsAnsiPage(uint32_t codePage) {
    return codePage == CP_ACP || codePage == CP_THREAD_ACP || codePage == CP_WINDOWS_1252;
}

// Code points from 0x10000 up become a surrogate pair. For 0x1F600, subtracting 0x10000 leaves
// 0xF600; its top ten bits are 0x3D and its low ten 0x200, which gives D83D DE00.
void AppendCodePoint(std::u16string& out, char32_t cp) {
    if (cp < 0x10000) {
        out.push_back(static_cast<char16_t>(cp));
    } else {
        cp -= 0x10000;
        out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
        out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    }
}


// Decodes one UTF-8 character at text[pos]; returns the code point or -1 for
// an ill-formed sequence (pos then moves past the bytes that form it).
int32_t DecodeUtf8(std::string_view text, size_t& pos) {
    // The lead byte is consumed before any check, so pos moves even on failure and the callers'
    // loops end. The caller must make sure that pos is below text.size().
    const auto b0 = static_cast<unsigned char>(text[pos++]);
    if (b0 < 0x80)
        return b0;
    int extra = 0;
    char32_t cp = 0;
    // Smallest code point that needs this many bytes. A smaller result is an overlong form, such
    // as E0 80 80 for zero, and is refused after the loop.
    char32_t min = 0;
    // C0 and C1 are left out because they could only start overlong forms of ASCII. Stray
    // continuation bytes and F5 to FF reach the last branch and fail on their own.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        extra = 1;
        cp = b0 & 0x1F;
        min = 0x80;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        extra = 2;
        cp = b0 & 0x0F;
        min = 0x800;
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        extra = 3;
        cp = b0 & 0x07;
        min = 0x10000;
    } else {
        return -1;
    }
    for (int i = 0; i < extra; ++i) {
        if (pos >= text.size())
            return -1;
        // A byte that does not continue the sequence is left unread, so it gets decoded on the
        // next call. In C3 41, the C3 gives -1 and the 41 still comes out as 'A'.
        const auto b = static_cast<unsigned char>(text[pos]);
        if ((b & 0xC0) != 0x80)
            return -1;
        // Each continuation byte adds six bits. For E2 82 AC the value goes from 0x2 to 0x82 to
        // 0x20AC.
        cp = (cp << 6) | (b & 0x3F);
        ++pos;
    }
    // The lead byte alone cannot rule these out: F4 90 80 80 would give 0x110000, and ED A0 80
    // would give the surrogate D800.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return -1;
    return static_cast<int32_t>(cp);
}

// Reads one code point from UTF-16 at text[pos]; -1 for a lone surrogate.
int32_t DecodeUtf16(std::u16string_view text, size_t& pos) {
    const char16_t u = text[pos++];
    if (u < 0xD800 || u > 0xDFFF)
        return u;
    // A pair is read only if the low half is really there. Otherwise just the first unit is
    // consumed, and the unit after it is decoded on its own next time.
    if (u <= 0xDBFF && pos < text.size() && text[pos] >= 0xDC00 && text[pos] <= 0xDFFF) {
        const char16_t low = text[pos++];
        // Reverses AppendCodePoint: D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
        return static_cast<int32_t>(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (low - 0xDC00));
    }
    return -1;
}

// Cannot fail, since each byte has a mapping, and yields exactly one unit per byte. The cast to
// unsigned char matters where char is signed: 0x80 would otherwise arrive as a huge value.
std::u16string AnsiDecode(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());
    for (char c : text)
        out.push_back(static_cast<char16_t>(Windows1252ToCodePoint(static_cast<unsigned char>(c))));
    return out;
}

// Substitutes once per code point, not per unit: a surrogate pair becomes a single defaultChar,
// and so does a lone surrogate. lossy may be null; otherwise it is written on every call, also
// with false.
std::string AnsiEncode(std::u16string_view text, char defaultChar, bool* lossy) {
    std::string out;
    out.reserve(text.size());
    bool used = false;
    for (size_t pos = 0; pos < text.size();) {
        const int32_t cp = DecodeUtf16(text, pos);
        const int b = cp < 0 ? -1 : Windows1252FromCodePoint(static_cast<char32_t>(cp));
        if (b < 0) {
            out.push_back(defaultChar);
            used = true;
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    if (lossy)
        *lossy = used;
    return out;
}

// Each -1 from DecodeUtf8 becomes one U+FFFD, however many bytes that call consumed. The reserve
// suffices because no sequence produces more units than it has bytes.
std::u16string Utf8Decode(std::string_view text, bool* invalid) {
    std::u16string out;
    out.reserve(text.size());
    bool bad = false;
    for (size_t pos = 0; pos < text.size();) {
        const int32_t cp = DecodeUtf8(text, pos);
        if (cp < 0) {
            out.push_back(kReplacement);
            bad = true;
        } else {
            AppendCodePoint(out, static_cast<char32_t>(cp));
        }
    }
    if (invalid)
        *invalid = bad;
    return out;
}

// Lone surrogates become U+FFFD, three bytes in UTF-8. The reserve is only a first guess, as one
// unit may need up to three bytes.
std::string Utf8Encode(std::u16string_view text, bool* invalid) {
    std::string out;
    out.reserve(text.size());
    bool bad = false;
    for (size_t pos = 0; pos < text.size();) {
        const int32_t cp = DecodeUtf16(text, pos);
        if (cp < 0) {
            AppendUtf8(out, kReplacement);
            bad = true;
        } else {
            AppendUtf8(out, static_cast<char32_t>(cp));
        }
    }
    if (invalid)
        *invalid = bad;
    return out;
}

// Returns 0, the failure result of the conversion calls, so that they can record an error and
// return in one statement.
int Fail(uint32_t error) {
    t_lastError = error;
    return 0;
}

}  // namespace

// Picks the shortest form, as DecodeUtf8 demands. 0x20AC takes three bytes: E0|2, 80|02, 80|2C, so
// E2 82 AC. The value is not checked here: callers must pass at most 0x10FFFF and no surrogate to
// get well-formed output.
void AppendUtf8(std::string& out, char32_t cp) {
    if (cp < 0x80) {
        out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else if (cp < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    } else {
        out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
    }
}

uint32_t GetACP() {
    return CP_WINDOWS_1252;
}

uint32_t LastCodePageError() {
    return t_lastError;
}

// Outside 0x80-0x9F the byte equals the code point; the rest is searched in kHigh, where the index
// gives the byte: 0x2122 sits at index 25 and becomes 0x99. Returns -1 if the page has no such
// character. There is no best-fit substitution.
int Windows1252FromCodePoint(char32_t cp) {
    if (cp < 0x80 || (cp >= 0xA0 && cp <= 0xFF))
        return static_cast<int>(cp);
    for (size_t i = 0; i < kHigh.size(); ++i) {
        if (kHigh[i] == cp)
            return static_cast<int>(0x80 + i);
    }
    return -1;
}

char32_t Windows1252ToCodePoint(unsigned char byte) {
    return byte >= 0x80 && byte < 0xA0 ? kHigh[byte - 0x80] : byte;
}

namespace {

// The units of a source: a length of -1 means up to and including the NUL.
template <class Unit>
size_t SourceUnits(const Unit* source, int sourceLength) {
    // Counting the NUL means it is converted too, so "abc" with length -1 gives a result of 4.
    // With an explicit length, a terminator is neither expected nor added.
    return sourceLength == -1 ? std::char_traits<Unit>::length(source) + 1
                              : static_cast<size_t>(sourceLength);
}

// The answer of a conversion: the units needed when the destination size is
// 0, else the units copied, or ERROR_INSUFFICIENT_BUFFER when they do not fit.
template <class Unit>
int CopyOut(const std::basic_string<Unit>& converted, Unit* destination, int destinationSize) {
    // The answer is an int, so a longer result could not be reported. This also keeps the cast
    // below in range.
    if (converted.size() > static_cast<size_t>(INT32_MAX))
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    const int needed = static_cast<int>(converted.size());
    // A size query must clear the error too. It comes before the fit check, which would otherwise
    // refuse it, as a conversion always needs at least one unit here.
    if (destinationSize == 0) {
        t_lastError = 0;
        return needed;
    }
    // All or nothing: 4 units into room for 3 copy nothing and return 0.
    if (needed > destinationSize)
        return Fail(ERROR_INSUFFICIENT_BUFFER);
    std::memcpy(destination, converted.data(), converted.size() * sizeof(Unit));
    t_lastError = 0;
    return needed;
}

}  // namespace

int MultiByteToWideChar(uint32_t codePage, uint32_t flags, const char* source, int sourceLength,
                        char16_t* destination, int destinationSize) {
    // An empty source is an error, not an empty result, so a return of 0 always means failure. A
    // null destination is accepted only with size 0, the size query.
    if (!source || sourceLength == 0 || sourceLength < -1 || destinationSize < 0 ||
        (destinationSize > 0 && !destination)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::string_view text(source, SourceUnits(source, sourceLength));
    std::u16string wide;
    if (IsAnsiPage(codePage)) {
        // These flags are accepted but change nothing for this page: AnsiDecode has a mapping for
        // each byte, so there is no invalid character to report.
        if ((flags & ~(MB_ERR_INVALID_CHARS | 0x1u)) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        wide = AnsiDecode(text);
    } else if (codePage == CP_UTF8) {
        if ((flags & ~MB_ERR_INVALID_CHARS) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        bool invalid = false;
        wide = Utf8Decode(text, &invalid);
        // Without the flag, invalid bytes are not an error and the U+FFFD that Utf8Decode put in
        // stays in the result.
        if (invalid && (flags & MB_ERR_INVALID_CHARS))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return CopyOut(wide, destination, destinationSize);
}

int WideCharToMultiByte(uint32_t codePage, uint32_t flags, const char16_t* source, int sourceLength,
                        char* destination, int destinationSize, const char* defaultChar,
                        int* usedDefaultChar) {
    if (!source || sourceLength == 0 || sourceLength < -1 || destinationSize < 0 ||
        (destinationSize > 0 && !destination)) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    const std::u16string_view text(source, SourceUnits(source, sourceLength));
    std::string narrow;
    if (IsAnsiPage(codePage)) {
        if ((flags & ~(WC_NO_BEST_FIT_CHARS | WC_ERR_INVALID_CHARS)) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        bool lossy = false;
        // Only the first char of defaultChar is used. The flag below is set before CopyOut runs,
        // so the caller gets it from a size query or a too small buffer as well.
        narrow = AnsiEncode(text, defaultChar ? *defaultChar : '?', &lossy);
        if (usedDefaultChar)
            *usedDefaultChar = lossy ? 1 : 0;
    } else if (codePage == CP_UTF8) {
        // UTF-8 can encode every code point, so a default character has no meaning here; even
        // asking whether one was used is refused.
        if (defaultChar || usedDefaultChar)
            return Fail(ERROR_INVALID_PARAMETER);
        if ((flags & ~WC_ERR_INVALID_CHARS) != 0)
            return Fail(ERROR_INVALID_FLAGS);
        bool invalid = false;
        narrow = Utf8Encode(text, &invalid);
        if (invalid && (flags & WC_ERR_INVALID_CHARS))
            return Fail(ERROR_NO_UNICODE_TRANSLATION);
    } else {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    return CopyOut(narrow, destination, destinationSize);
}

std::u16string AnsiToWide(std::string_view text) {
    return AnsiDecode(text);
}

std::string WideToAnsi(std::u16string_view text, bool* lossy) {
    return AnsiEncode(text, '?', lossy);
}

std::u16string Utf8ToWide(std::string_view text, bool* invalid) {
    return Utf8Decode(text, invalid);
}

std::string WideToUtf8(std::u16string_view text, bool* invalid) {
    return Utf8Encode(text, invalid);
}

// Goes straight from byte to code point to UTF-8, without a UTF-16 copy. Byte 0x80 becomes U+20AC
// and then three bytes, so the output can outgrow the reserve.
std::string AnsiToUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (char c : text)
        AppendUtf8(out, Windows1252ToCodePoint(static_cast<unsigned char>(c)));
    return out;
}

// Malformed UTF-8 and characters outside the page both become '?', and lossy does not tell them
// apart. A '?' already in the text does not set it.
std::string Utf8ToAnsi(std::string_view text, bool* lossy) {
    std::string out;
    out.reserve(text.size());
    bool used = false;
    for (size_t pos = 0; pos < text.size();) {
        const int32_t cp = DecodeUtf8(text, pos);
        const int b = cp < 0 ? -1 : Windows1252FromCodePoint(static_cast<char32_t>(cp));
        if (b < 0) {
            out.push_back('?');
            used = true;
        } else {
            out.push_back(static_cast<char>(b));
        }
    }
    if (lossy)
        *lossy = used;
    return out;
}

// Stops at the first bad sequence. Empty text is valid, and so are embedded NUL bytes.
bool IsValidUtf8(std::string_view text) {
    for (size_t pos = 0; pos < text.size();) {
        if (DecodeUtf8(text, pos) < 0)
            return false;
    }
    return true;
}

}  // namespace kora::com
