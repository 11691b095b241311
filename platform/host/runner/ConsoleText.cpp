/*
 * Makes text of unknown origin printable on a console: well-formed UTF-8 stays as it is, while
 * control characters and stray bytes become \xNN. Both public functions walk the text through
 * NextPiece and advance by the byte count it returns, which is at least 1, so the loops end.
 * ConsoleExcerpt also trims blanks and bounds the length, dropping whole pieces so that no
 * character or escape is split.
 */
#include "kora/runner/ConsoleText.h"

#include <cstdio>

namespace kora::runner {

namespace {

// The length of the well-formed UTF-8 sequence at `at` (0 when there is none).
size_t Utf8Length(std::string_view text, size_t at) {
    const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return 1;
    size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;  // no overlong forms
        if (lead == 0xED)
            high = 0x9F;  // no surrogates
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        if (lead == 0xF4)
            high = 0x8F;  // nothing above U+10FFFF
    } else {
        return 0;
    }
    // Must come before the continuation bytes are read. A sequence cut off by the end of the text
    // gives 0, and NextPiece then escapes its bytes one at a time.
    if (at + length > text.size())
        return 0;
    if (byte(at + 1) < low || byte(at + 1) > high)
        return 0;
    for (size_t i = 2; i < length; ++i) {
        if (byte(at + i) < 0x80 || byte(at + i) > 0xBF)
            return 0;
    }
    return length;
}

void AppendEscaped(std::string& out, std::string_view bytes) {
    for (char c : bytes) {
        char hex[5];
        // Through unsigned char first, since a negative char would widen to eight hex digits and
        // not fit the four characters and terminator of hex.
        std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
        out += hex;
    }
}

// One piece of the console form: the character at `at`, kept or escaped;
// returns how many bytes of `text` it stands for.
size_t NextPiece(std::string_view text, size_t at, std::string& piece) {
    piece.clear();
    const size_t length = Utf8Length(text, at);
    const auto lead = static_cast<unsigned char>(text[at]);
    if (length == 0) {
        AppendEscaped(piece, text.substr(at, 1));
        return 1;
    }
    // The second case is U+0080 to U+009F, encoded as C2 80 to C2 9F; U+009B comes out as
    // \xC2\x9B.
    const bool control = (length == 1 && (lead < 0x20 || lead == 0x7F)) ||
                         (length == 2 && lead == 0xC2 && static_cast<unsigned char>(text[at + 1]) < 0xA0);
    if (control)
        AppendEscaped(piece, text.substr(at, length));
    else
        piece.append(text.substr(at, length));
    return length;
}

}  // namespace

std::string ConsoleText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::string piece;
    for (size_t at = 0; at < text.size();) {
        at += NextPiece(text, at, piece);
        out += piece;
    }
    return out;
}

std::string ConsoleExcerpt(std::string_view text, size_t limit) {
    const auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    constexpr std::string_view kCut = "...";
    // The limit counts output bytes, so an escaped byte costs four. At a limit of 3 or less
    // nothing of the text is kept and the dots themselves are cut: limit 2 gives "..".
    const size_t room = limit > kCut.size() ? limit - kCut.size() : 0;
    std::string out;
    std::string piece;
    size_t keep = 0;  // the whole pieces that leave room for "..."
    for (size_t at = 0; at < text.size();) {
        at += NextPiece(text, at, piece);
        // With limit 10, keep stops at 7; twelve letters overflow at the eleventh and give seven
        // letters and "...", while exactly ten come back whole.
        if (out.size() + piece.size() <= room)
            keep = out.size() + piece.size();
        out += piece;
        if (out.size() > limit) {
            out.resize(keep);
            out += kCut.substr(0, limit - keep);
            return out;
        }
    }
    return out;
}

}  // namespace kora::runner
