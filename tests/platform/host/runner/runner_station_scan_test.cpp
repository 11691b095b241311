// The look at a station file's raw text that refuses an element with too many
// attributes before libxml2 spends minutes on it: it counts what the parser
// would take for attributes, in the encoding the parser reads.
#include <gtest/gtest.h>

#include <string>

#include "kora/runner/Station.h"
#include "kora/runner/StationScan.h"

using namespace kora::runner;

namespace {

// " a0=\"\" a1=\"\" ..." with `count` attributes.
std::string Attributes(size_t count) {
    std::string text;
    for (size_t i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"\"";
    return text;
}

std::string Utf16Le(const std::string& ascii) {
    std::string out = "\xFF\xFE";
    for (char c : ascii) {
        out.push_back(c);
        out.push_back('\0');
    }
    return out;
}

std::string Utf16BeWithoutMark(const std::string& ascii) {
    std::string out;
    for (char c : ascii) {
        out.push_back('\0');
        out.push_back(c);
    }
    return out;
}

}  // namespace

TEST(RunnerStationScan, CountsTheAttributesTheParserWouldRead) {
    struct Case {
        const char* what;
        std::string text;
        int line;  // of the element found; 0 for none
        std::string name;
    };
    const std::string four = Attributes(4);
    const Case cases[] = {
        {"within the limit", "<a" + Attributes(3) + "/>", 0, ""},
        {"one over it", "<r>\n<a" + four + "/>\n</r>", 2, "a"},
        {"the line where the start tag ends", "<r>\n<a\n b=\"\"\n c=\"\" d=\"\"\n e=\"\"\n>", 6, "a"},
        {"'=' in values", "<a b=\"x=y=z\" c='=='/>", 0, ""},
        {"'>' in a value", "<a b=\">\" c=\"\" d=\"\" e=\"\"/>", 1, "a"},
        {"a comment", "<r><!-- <a" + four + "/> --></r>", 0, ""},
        {"a CDATA section", "<r><![CDATA[<a" + four + "/>]]></r>", 0, ""},
        {"a processing instruction", "<?pi" + four + "?><r/>", 0, ""},
        {"a declaration", "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?><r/>", 0, ""},
        // The parser gives up on <a> at the '<' and reads <b> with its four.
        {"a '<' in a value", "<r><a x=\"<b" + four + ">", 1, "b"},
        {"an end tag", "<r></r" + four + ">", 0, ""},
        // The parser stops at a DOCTYPE in the prolog; inside elements it does not.
        {"after a DOCTYPE", "<!DOCTYPE r>\n<a" + four + "/>", 0, ""},
        {"a DOCTYPE inside an element", "<r><!DOCTYPE x>\n<a" + four + "/>", 2, "a"},
        {"UTF-16 with a byte order mark", Utf16Le("<r>\n\n<a" + four + "/>"), 3, "a"},
        {"UTF-16 without one", Utf16BeWithoutMark("<?xml version=\"1.0\"?>\n<a" + four + "/>"), 2, "a"},
        // Shift_JIS keeps ASCII bytes; the scan starts after the declaration, on its line.
        {"a declared encoding",
         "<?xml version=\"1.0\" encoding=\"Shift_JIS\"?>\n<a b=\"\x83\x65\"" + four + "/>", 2, "a"},
        {"a long name is cut", "<" + std::string(100, 'n') + four + "/>", 1, std::string(64, 'n')},
    };
    for (const Case& c : cases) {
        const auto found = FindCrowdedElement(c.text, 3);
        if (c.line == 0) {
            EXPECT_FALSE(found) << c.what;
            continue;
        }
        ASSERT_TRUE(found) << c.what;
        EXPECT_EQ(found->line, c.line) << c.what;
        EXPECT_EQ(found->name, c.name) << c.what;
    }
}

// The station file names the element; the parser never sees it.
TEST(RunnerStationScan, AStationWithACrowdedElementIsRefusedBeforeParsing) {
    const std::string before = "<?xml version=\"1.0\"?>\n<kora-run>\n  <station name=\"S1\" uut=\"SN1\">\n";
    for (const size_t count : {kMaxAttributesPerElement + 1, size_t{200000}}) {
        const std::string text = before + "    <device plugin=\"P\" type=\"T\"" + Attributes(count) + "/>\n";
        std::string error;
        try {
            ParseStationText(text, "st.xml", "/stations");
        } catch (const InputError& e) {
            error = e.what();
        }
        EXPECT_EQ(error,
                  "st.xml:4: <device> has more than 64 attributes (no element of a station file has more "
                  "than six)")
            << count;
    }
}
