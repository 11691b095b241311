// The simulator's reading of the wire: where a message ends, sub-commands,
// blocks, headers, numbers and escaped texts.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kora_sim/falvo_wire.h"
#include "kora_test/decimal_comma_locale.h"

namespace {

using namespace kora::sim::falvo;
constexpr std::size_t npos = std::string::npos;

// Each expected end is the index of the ending line feed itself, counted from the buffer's start.
// In "X #15AB\nCD;Y\n" the '#' at 2 announces one length digit, 5, so bytes 5 to 9 are block data,
// and the line feed at 12 ends the message, not the one at 7.
TEST(FalvoWire, AMessageEndsAtTheFirstLineFeedOutsideABlock) {
    struct Case {
        std::string buffer;
        std::size_t end;
    };
    const std::vector<Case> cases = {
        {"*IDN?\n", 5},
        {"#15AB\nCD\n", 8},          // the block's own line feed does not end it
        {"X #15AB\nCD;Y\n", 12},
        {"#0\n", 2},                 // an empty block without length digits
        {"#\n", 1},                  // '#' without a digit is a plain character
        {"MEM:STR:DEL a#b\n", 15},
        {"#3a\n", 3},                // length digits that are not digits: plain
        {"#15AB", npos},             // the block is not whole yet
        {"#15ABCDE", npos},          // whole block, no ending line feed
        {"#", npos},                 // the byte after '#' decides
        {"#2", npos},
        {"#21", npos},
        {"", npos},
    };
    for (const auto& c : cases) {
        // A fresh scanner for each buffer, so that no case starts from the state the case before
        // it left.
        MessageScanner scanner;
        EXPECT_EQ(scanner.FindEnd(c.buffer), c.end) << EscapeText(c.buffer);
    }
}

TEST(FalvoWire, AMessageArrivingInPiecesEndsWhereItWouldWhole) {
    // The block's length digits say 13 bytes, "VSA;\nINIT;\n#0", so two line feeds and a "#0" are
    // data. The message ends at the line feed after the X.
    const std::string message = "SYS; SEQ1:DEF:INP #213VSA;\nINIT;\n#0X\n*IDN?\n";
    MessageScanner scanner;
    std::string buffer;
    std::size_t found = npos;
    // The loop stops at the first end reported, so taking one of the block's line feeds for the
    // end would show as a smaller index.
    for (std::size_t i = 0; i < message.size() && found == npos; ++i) {
        buffer += message[i];
        found = scanner.FindEnd(buffer);
    }
    EXPECT_EQ(found, message.find("X\n") + 1);
    // The scanner has already gone through these bytes. It must be reset before it is given the
    // same message from the start.
    scanner.Reset();
    EXPECT_EQ(scanner.FindEnd(message), found);
}

TEST(FalvoWire, SubCommandsSplitAtSemicolonsOutsideQuotesAndBlocks) {
    using V = std::vector<std::string_view>;
    EXPECT_EQ(SplitProgram("VSG; WAVE:LOAD?"), (V{"VSG", "WAVE:LOAD?"}));
    // Empty sub-commands are kept: ";;" gives one in the middle, and the closing semicolon gives
    // one at the end.
    EXPECT_EQ(SplitProgram("TABL:INS:POIN 3500000000, 1.2500;VSA1;;RFC:USE \"t\", RF1A;"),
              (V{"TABL:INS:POIN 3500000000, 1.2500", "VSA1", "", "RFC:USE \"t\", RF1A", ""}));
    EXPECT_EQ(SplitProgram("MEM:STR:DEL \"a;b\";X 'c;d'"), (V{"MEM:STR:DEL \"a;b\"", "X 'c;d'"}));
    // "#13" announces three data bytes, "a;b", so the first semicolon after it belongs to the
    // block and only the second one splits.
    EXPECT_EQ(SplitProgram("SYS; SEQ1:DEF:INP #13a;b;C"), (V{"SYS", "SEQ1:DEF:INP #13a;b", "C"}));
    EXPECT_EQ(SplitProgram(" X ;\tY\r\n"), (V{"X", "Y"}));
}

TEST(FalvoWire, HeadersNormalizeCaseAndNumericSuffixes) {
    struct Case {
        std::string text;
        bool valid;
        std::string normalized;
    };
    // Only digits that end a node are a suffix: CC1 becomes CC, while 3GPP and 5G keep theirs. One
    // leading colon is dropped, but an empty node further on makes the header invalid.
    const std::vector<Case> cases = {
        {"TOK5:REQ?", true, "TOK:REQ?"},
        {"tok:name:map:req?", true, "TOK:NAME:MAP:REQ?"},
        {"FETC:SEGM12:POW?", true, "FETC:SEGM:POW?"},
        {"CONF:NR:UDSF:3GPP:CC1", true, "CONF:NR:UDSF:3GPP:CC"},
        {"CONF:NR:ccac:CFR:CENT", true, "CONF:NR:CCAC:CFR:CENT"},
        {"TRIG:OFFS:time", true, "TRIG:OFFS:TIME"},
        {"*IDN?", true, "*IDN?"},
        {":POW?", true, "POW?"},
        {"5G", true, "5G"},
        {"FETC:SEGM1::POW?", false, ""},
        {"POW:", false, ""},
        {"A*B", false, ""},
        {"?", false, ""},
        {"", false, ""},
    };
    for (const auto& c : cases) {
        const Header h = ParseHeader(c.text);
        EXPECT_EQ(h.valid, c.valid) << c.text;
        if (c.valid) {
            EXPECT_EQ(h.normalized, c.normalized) << c.text;
        }
    }
    const Header segment = ParseHeader("capt:segm7:stor");
    // There is one suffix entry for each node, with or without digits. The size is asserted
    // because the next lines index into the vector.
    ASSERT_EQ(segment.suffixes.size(), 3u);
    EXPECT_EQ(segment.suffixes[1], 7u);
    EXPECT_FALSE(segment.suffixes[0].has_value());
    EXPECT_EQ(segment.upper, "CAPT:SEGM7:STOR");
    EXPECT_TRUE(ParseHeader("TOK5:REQ?").query);
}

TEST(FalvoWire, BlocksWrapAndUnwrap) {
    EXPECT_EQ(WrapBlock(std::string(9, 'a')).substr(0, 3), "#19");
    // The digit after '#' counts the length digits: 1000000 has seven, hence "#7" and then the
    // number.
    EXPECT_EQ(WrapBlock(std::string(1000000, 'a')).substr(0, 9), "#71000000");
    EXPECT_EQ(WrapBlock(""), "#10");
    const std::string payload = "VSA;\nINIT;#0;\"x\"";
    EXPECT_EQ(BlockPayload(WrapBlock(payload)), payload);
    // Blanks before the '#' are skipped, and what follows the announced five bytes is ignored.
    EXPECT_EQ(BlockPayload(" #15ABCDE trailing"), "ABCDE");
    EXPECT_EQ(BlockPayload("#0"), "");
    EXPECT_FALSE(BlockPayload("#15AB").has_value());
    EXPECT_FALSE(BlockPayload("ABC").has_value());
}

TEST(FalvoWire, NumbersReadAndWriteWithAPointWhateverTheLocale) {
    // Kept in scope to the end of the test, so that it covers every conversion below.
    kora_test::DecimalCommaLocale comma;
    EXPECT_EQ(ParseNumber("200MHZ"), 200e6);
    EXPECT_EQ(ParseNumber(" 3.5e9 "), 3.5e9);
    EXPECT_EQ(ParseNumber("+5"), 5.0);
    EXPECT_EQ(ParseNumber("-0.00001"), -0.00001);
    EXPECT_EQ(ParseNumber("10 khz"), 10e3);
    EXPECT_FALSE(ParseNumber("1,2").has_value());
    EXPECT_FALSE(ParseNumber("DEF").has_value());
    EXPECT_FALSE(ParseNumber("").has_value());
    EXPECT_EQ(FormatFixed(23.456, 2), "23.46");
    // A negative value that rounds to zero loses its sign.
    EXPECT_EQ(FormatFixed(-0.001, 2), "0.00");
    EXPECT_EQ(FormatFixed(19080000, 0), "19080000");
}

TEST(FalvoWire, EscapedTextsRoundTripEveryByte) {
    std::string all;
    // The counter is an int because an unsigned char could never reach 256 and the loop would not
    // end.
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    const std::string escaped = EscapeText(all);
    EXPECT_EQ(escaped.find('\n'), npos);
    EXPECT_EQ(escaped.find('\t'), npos);
    std::string back;
    ASSERT_TRUE(UnescapeText(escaped, back));
    EXPECT_EQ(back, all);
    EXPECT_EQ(EscapeText("#15AB\nCD"), "#15AB\\nCD");
    // A lone backslash, an unknown escape letter, a single hex digit and two characters that are
    // not hex digits.
    for (const char* broken : {"\\", "\\q", "\\x4", "\\xZZ"})
        EXPECT_FALSE(UnescapeText(broken, back)) << broken;
}

}  // namespace
