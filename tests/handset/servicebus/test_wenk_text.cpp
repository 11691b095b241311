// Service-bus values as texts: the hex dump and the four enumeration names,
// with the edge values that fall outside each list.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <set>
#include <string>

#include "Wenk_Text.h"

namespace {

// Checks the functions that turn service-bus values into text: the hex dump byte by byte, the name
// functions through one table of values and expected texts, and the protocol types once more as a
// whole range. The functions are called without any set-up, so the tests share no state and can
// run in any order.
TEST(WenkText, HexTextWritesTwoUpperCaseDigitsAndABlankPerByte) {
    EXPECT_EQ(Wenk::hex_text(std::string("\x4B\x00\xFF", 3)), "4B 00 FF ");
    EXPECT_EQ(Wenk::hex_text(std::string("\x4B\x00\xFF", 3)).size(), 9u);
    EXPECT_EQ(Wenk::hex_text(""), "");
    EXPECT_EQ(Wenk::hex_text("\x0a\xab"), "0A AB ");
}

// The four name functions share one signature, so a plain function pointer lets a single loop run
// them all. The function field only labels a failure.
struct NameCase {
    const char* function;
    std::string (*name)(std::int32_t);
    std::int32_t value;
    const char* text;
};

// The lists differ outside their range: protocol types fall back to PROT_UNKNOWN, while the other
// three give an empty text. For connections -1 is a proper entry, so -2 is the first value below
// the list.
TEST(WenkText, EnumerationNamesAndTheirOutOfRangeTexts) {
    const NameCase cases[] = {
        {"state", Wenk::protocol_state_text, 0, "STATE_AVAILABLE"},
        {"state", Wenk::protocol_state_text, 3, "STATE_INITIALIZING"},
        {"state", Wenk::protocol_state_text, 4, ""},
        {"state", Wenk::protocol_state_text, -1, ""},
        {"type", Wenk::protocol_type_text, 0, "PROT_DIAG"},
        {"type", Wenk::protocol_type_text, 3, "PROT_LOAMER"},
        {"type", Wenk::protocol_type_text, 11, "PROT_RNDIS"},
        {"type", Wenk::protocol_type_text, 12, "PROT_UNKNOWN"},
        {"type", Wenk::protocol_type_text, 13, "PROT_UNKNOWN"},
        {"type", Wenk::protocol_type_text, -1, "PROT_UNKNOWN"},
        {"type", Wenk::protocol_type_text, INT32_MIN, "PROT_UNKNOWN"},
        {"connection", Wenk::connection_type_text, -1, "CONNECT_UNKNOWN"},
        {"connection", Wenk::connection_type_text, 1, "CONNECT_TCP"},
        {"connection", Wenk::connection_type_text, 3, "CONNECT_ETHERNET"},
        {"connection", Wenk::connection_type_text, 4, ""},
        {"connection", Wenk::connection_type_text, -2, ""},
        {"share", Wenk::share_status_text, 0, "OPEN_NONE"},
        {"share", Wenk::share_status_text, 2, "OPEN_WRITE"},
        {"share", Wenk::share_status_text, 3, "OPEN_READ_WRITE"},
        {"share", Wenk::share_status_text, 32, ""},
    };
    for (const NameCase& c : cases) {
        EXPECT_EQ(c.name(c.value), c.text) << c.function << " " << c.value;
    }
}

TEST(WenkText, EveryProtocolTypeHasItsOwnName) {
    // Twelve distinct names for 0..11, each starting "PROT_".
    std::set<std::string> names;
    for (std::int32_t value = 0; value <= 11; ++value) {
        const std::string name = Wenk::protocol_type_text(value);
        // rfind with position 0 can only match at the very start, which makes it a prefix test.
        EXPECT_EQ(name.rfind("PROT_", 0), 0u) << value;
        EXPECT_NE(name, "PROT_UNKNOWN") << value;
        names.insert(name);
    }
    // The set drops duplicates, so twelve entries mean that no two values share a name.
    EXPECT_EQ(names.size(), 12u);
}

}  // namespace
