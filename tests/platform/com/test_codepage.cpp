/*
 * Checks the conversions between Windows-1252, UTF-16 and UTF-8, both through string helpers and
 * through functions shaped like the Win32 calls. The helpers replace what they cannot convert and
 * can report it through a flag. The Win32-style calls return the number of units, with 0 for
 * failure, and leave the reason in LastCodePageError(), so it is read directly after the call it
 * belongs to.
 */
#include <gtest/gtest.h>

#include <string>

#include "kora/codepage.h"
#include "kora/com_types.h"

using namespace kora::com;

namespace {

struct ByteCase {
    unsigned char byte;
    char16_t wide;
};

class ComCodePage1252 : public ::testing::TestWithParam<ByteCase> {};

// Each pair is tried in both directions, so the table has to be its own inverse at these points.
TEST_P(ComCodePage1252, MapsBothWays) {
    const std::string narrow(1, static_cast<char>(GetParam().byte));
    EXPECT_EQ(AnsiToWide(narrow), std::u16string(1, GetParam().wide));
    // Starts as true, so the conversion has to clear it.
    bool lossy = true;
    EXPECT_EQ(WideToAnsi(std::u16string(1, GetParam().wide), &lossy), narrow);
    EXPECT_FALSE(lossy);
}

// Covers the range 0x80 to 0x9F, where the code page departs from Latin-1, and its borders. The
// bytes 0x81, 0x8D, 0x8F, 0x90 and 0x9D have no character of their own and map to the control with
// the same number.
INSTANTIATE_TEST_SUITE_P(
    ComTable, ComCodePage1252,
    ::testing::Values(ByteCase{0x41, u'A'}, ByteCase{0x7F, 0x007F}, ByteCase{0x80, 0x20AC},
                      ByteCase{0x81, 0x0081}, ByteCase{0x82, 0x201A}, ByteCase{0x83, 0x0192},
                      ByteCase{0x85, 0x2026}, ByteCase{0x88, 0x02C6}, ByteCase{0x8A, 0x0160},
                      ByteCase{0x8C, 0x0152}, ByteCase{0x8D, 0x008D}, ByteCase{0x8E, 0x017D},
                      ByteCase{0x8F, 0x008F}, ByteCase{0x90, 0x0090}, ByteCase{0x91, 0x2018},
                      ByteCase{0x93, 0x201C}, ByteCase{0x96, 0x2013}, ByteCase{0x97, 0x2014},
                      ByteCase{0x99, 0x2122}, ByteCase{0x9A, 0x0161}, ByteCase{0x9C, 0x0153},
                      ByteCase{0x9D, 0x009D}, ByteCase{0x9E, 0x017E}, ByteCase{0x9F, 0x0178},
                      ByteCase{0xA0, 0x00A0}, ByteCase{0xE9, 0x00E9}, ByteCase{0xFF, 0x00FF}));

TEST(ComCodePage, EveryByteSurvivesARoundTrip) {
    std::string all;
    // Starts at 1, so the NUL byte is left out.
    for (int b = 1; b < 256; ++b)
        all.push_back(static_cast<char>(b));
    const std::u16string wide = AnsiToWide(all);
    ASSERT_EQ(wide.size(), all.size());
    EXPECT_EQ(WideToAnsi(wide), all);
    EXPECT_EQ(Utf8ToAnsi(AnsiToUtf8(all)), all);
    EXPECT_EQ(GetACP(), 1252u);
}

TEST(ComCodePage, UnmappableCharactersBecomeQuestionMarks) {
    struct Case {
        std::u16string wide;
        std::string narrow;
    };
    // U+0080 has no byte because 0x80 is the euro sign, and U+009F none because 0x9F is U+0178.
    const Case cases[] = {
        {u"A\u0100B", "A?B"},                                     // no best fit to 'A'
        {u"\u4E2D\u6587", "??"},                                  // CJK
        {u"x\U0001F600y", "x?y"},                                 // a surrogate pair is one character
        {std::u16string(u"a") + char16_t(0xD800) + u"b", "a?b"},  // lone surrogate
        {u"\u0080\u009F", "??"},                                  // C1 controls the code page replaces
    };
    for (const Case& c : cases) {
        // Reset for each case, so an earlier true cannot carry over.
        bool lossy = false;
        EXPECT_EQ(WideToAnsi(c.wide, &lossy), c.narrow);
        EXPECT_TRUE(lossy);
    }
}

TEST(ComCodePage, WideCharToMultiByteArgumentRules) {
    // Three characters and the terminating NUL: 4 bytes in the code page, but 3 + 1 + 2 + 1 = 7 in
    // UTF-8.
    const char16_t text[] = u"\u20ACx\u0100";
    // Size query, with -1 counting the terminating NUL.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr), 4);
    char out[8] = {};
    int usedDefault = 0;
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, sizeof out, nullptr, &usedDefault), 4);
    EXPECT_EQ(std::string(out), "\x80x?");
    EXPECT_EQ(usedDefault, 1);
    const char hash = '#';
    // With an explicit length of 3 the NUL is not converted, so the result is read back by its
    // length.
    EXPECT_EQ(WideCharToMultiByte(1252, 0, text, 3, out, sizeof out, &hash, &usedDefault), 3);
    EXPECT_EQ(std::string(out, 3), "\x80x#");
    // A buffer too small fails and says so.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, -1, out, 2, nullptr, nullptr), 0);
    EXPECT_EQ(LastCodePageError(), ERROR_INSUFFICIENT_BUFFER);
    // Bad arguments.
    EXPECT_EQ(WideCharToMultiByte(437, 0, text, -1, out, sizeof out, nullptr, nullptr), 0);
    EXPECT_EQ(LastCodePageError(), ERROR_INVALID_PARAMETER);
    // A length of 0 is refused; it does not mean an empty string.
    EXPECT_EQ(WideCharToMultiByte(CP_ACP, 0, text, 0, out, sizeof out, nullptr, nullptr), 0);
    // The caller may choose a replacement character for the code page, but not for UTF-8.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, &hash, nullptr), 0);
    EXPECT_EQ(LastCodePageError(), ERROR_INVALID_PARAMETER);
    // UTF-8.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, text, -1, out, sizeof out, nullptr, nullptr), 7);
    EXPECT_EQ(std::string(out), "\xE2\x82\xACx\xC4\x80");
    const char16_t lone[] = {u'a', 0xDC00, 0};
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, WC_ERR_INVALID_CHARS, lone, -1, out, sizeof out, nullptr, nullptr),
              0);
    EXPECT_EQ(LastCodePageError(), ERROR_NO_UNICODE_TRANSLATION);
    // The lone surrogate becomes U+FFFD, which takes three bytes: 1 + 3 + 1 for the NUL = 5.
    EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, out, sizeof out, nullptr, nullptr), 5);
    EXPECT_EQ(std::string(out), "a\xEF\xBF\xBD");
}

TEST(ComCodePage, MultiByteToWideCharArgumentRules) {
    char16_t out[8] = {};
    // Two bytes and the NUL counted by -1 give 3.
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80\x9F", -1, nullptr, 0), 3);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "\x80\x9F", -1, out, 8), 3);
    EXPECT_EQ(std::u16string(out), u"\u20AC\u0178");
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "abc", 3, out, 2), 0);
    EXPECT_EQ(LastCodePageError(), ERROR_INSUFFICIENT_BUFFER);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xC3\xA9", 2, out, 8), 1);
    EXPECT_EQ(out[0], u'\u00E9');
    // Invalid UTF-8: replaced, or refused with MB_ERR_INVALID_CHARS.
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "a\xE9z", 3, out, 8), 3);
    EXPECT_EQ(out[1], char16_t(0xFFFD));
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, "a\xE9z", 3, out, 8), 0);
    EXPECT_EQ(LastCodePageError(), ERROR_NO_UNICODE_TRANSLATION);
    EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0x1000, "a", 1, out, 8), 0);
    EXPECT_EQ(LastCodePageError(), ERROR_INVALID_FLAGS);
    EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, nullptr, 1, out, 8), 0);
    EXPECT_EQ(LastCodePageError(), ERROR_INVALID_PARAMETER);
}

TEST(ComCodePage, Utf8Helpers) {
    bool invalid = false;
    // This character lies beyond U+FFFF, so the wide form is a surrogate pair.
    EXPECT_EQ(Utf8ToWide("\xF0\x9F\x98\x80", &invalid), u"\U0001F600");
    EXPECT_FALSE(invalid);
    // Overlong, surrogate and truncated forms are not UTF-8.
    for (const char* bad : {"\xC0\xAF", "\xED\xA0\x80", "\xE2\x82", "\xF5\x80\x80\x80", "\x80"}) {
        // 0xF5 would start a value beyond U+10FFFF, and 0x80 is a continuation byte with nothing
        // before it.
        EXPECT_FALSE(IsValidUtf8(bad)) << bad;
        Utf8ToWide(bad, &invalid);
        EXPECT_TRUE(invalid);
    }
    EXPECT_TRUE(IsValidUtf8("plain \xC3\xA9"));
    EXPECT_EQ(AnsiToUtf8("\x80"), "\xE2\x82\xAC");
}

}  // namespace
