// What the runner prints of outside text: control characters and bytes that
// are not UTF-8 become \xNN; the rest stays as written.
#include <gtest/gtest.h>

#include <string>

#include "kora/runner/ConsoleText.h"

using kora::runner::ConsoleExcerpt;
using kora::runner::ConsoleText;

// A backslash already in the text is not doubled, so a printed \x1B may stand for an ESC byte or
// for those four characters.
TEST(RunnerConsoleText, EscapesWhatATerminalWouldObey) {
    struct Case {
        const char* what;
        std::string text;
        std::string printed;
    };
    // Literals are split after \x9B because a hex escape would also swallow the digit 2 that
    // follows. The NUL case passes its length, since a plain literal would end at the NUL. C2 9B
    // is valid UTF-8 yet escaped as a C1 control, while C2 A0, just past that range, is kept.
    const Case cases[] = {
        {"plain text", "SN4711 n78 \"Tx\" C:\\A\\B", "SN4711 n78 \"Tx\" C:\\A\\B"},
        {"an ESC sequence", "\x1b[31mred\x1b[0m", "\\x1B[31mred\\x1B[0m"},
        {"a title sequence ended by BEL", "\x1b]0;x\x07", "\\x1B]0;x\\x07"},
        {"line breaks and a tab", "a\nb\r\tc", "a\\x0Ab\\x0D\\x09c"},
        {"NUL and DEL", std::string("a\0b\x7f", 4), "a\\x00b\\x7F"},
        {"UTF-8 kept", "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0",
         "\xC3\xA9 \xE2\x82\xAC \xF0\x9F\x98\x80 \xC2\xA0"},
        {"C1 controls (CSI, NEL) in UTF-8",
         "\xC2\x9B"
         "2J\xC2\x85",
         "\\xC2\\x9B"
         "2J\\xC2\\x85"},
        {"a lone 8-bit CSI",
         "\x9b"
         "2J",
         "\\x9B"
         "2J"},
        {"bytes that are not UTF-8", "\xFF\xC0\xAF\xED\xA0\x80\xF4\x90\x80\x80",
         "\\xFF\\xC0\\xAF\\xED\\xA0\\x80\\xF4\\x90\\x80\\x80"},
        {"a character cut at the end", "ab\xE2\x82", "ab\\xE2\\x82"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConsoleText(c.text), c.printed) << c.what;
    // What it prints is printed unchanged again.
    for (const Case& c : cases)
        EXPECT_EQ(ConsoleText(ConsoleText(c.text)), ConsoleText(c.text)) << c.what;
}

TEST(RunnerConsoleText, ExcerptsAreCutWhole) {
    struct Case {
        std::string text;
        // Counted in bytes of the escaped output, dots included.
        size_t limit;
        std::string excerpt;
    };
    // Trimming comes before escaping, or the newline would show as \x0A. With limit 10 the dots
    // leave 7 bytes: abc plus a four-byte escape just fits, but after abcde the escape would end
    // at 9, so it is dropped whole.
    const Case cases[] = {
        {"  short line \n", 20, "short line"},
        {"abcdefghij", 10, "abcdefghij"},
        {"abcdefghijk", 10, "abcdefg..."},
        // A character or an escape is never split: the cut comes before it.
        {"abcdef\xE2\x82\xAC"
         "xyz",
         10, "abcdef..."},
        {"abcde\x1b"
         "xyz",
         10, "abcde..."},
        {"abc\x1b"
         "xyzw",
         10, "abc\\x1B..."},
        {"abcdefgh", 2, ".."},
    };
    for (const Case& c : cases) {
        const std::string excerpt = ConsoleExcerpt(c.text, c.limit);
        EXPECT_EQ(excerpt, c.excerpt) << c.text;
        // Holds even below three, where only dots fit.
        EXPECT_LE(excerpt.size(), c.limit) << c.text;
    }
}
