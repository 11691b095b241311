// The device configuration string readers: items, connection types, GPIB
// addresses with their reports, RF port identifiers and MCI port fields.
#include <gtest/gtest.h>

#include "EquipmentConfigString.h"

namespace {

namespace ecs = EquipmentConfigString;
using Pieces = std::vector<std::string>;

// A report of ParseGPIBAddress up to its line number.
std::string Report(const std::string& address, const std::string& form) {
    // The text stops at the comma after the function name, which is where WithoutLines cuts the
    // parser's reports, so the two compare equal wherever in the function the report was made.
    return "********** Unknown GPIB Connection String [" + address + "], expected format:" + form +
           ": Function,Line: KORA_Utility_Vantor_Equipment_Communication_Manager::ParseGPIBAddress,";
}

// The report texts without their line numbers.
Pieces WithoutLines(const Pieces& reports) {
    Pieces texts;
    // Only the last comma counts, so a comma inside a reported address does no harm. A report
    // without a comma comes out empty, because npos + 1 wraps to 0, and then fails the comparison.
    for (const std::string& report : reports)
        texts.push_back(report.substr(0, report.rfind(',') + 1));
    return texts;
}

TEST(EquipmentConfigString, SplittingKeepsOrDropsEmptyPieces) {
    EXPECT_EQ(ecs::SplitItems("A||B"), (Pieces{"A", "", "B"}));
    // Even an empty text gives one item, so a caller can take the first item without testing for
    // an empty list.
    EXPECT_EQ(ecs::SplitItems(""), (Pieces{""}));
    EXPECT_EQ(ecs::SplitItems("A|"), (Pieces{"A", ""}));
    EXPECT_EQ(ecs::SplitDropEmpty("a::b:c", ":"), (Pieces{"a", "b", "c"}));
    EXPECT_EQ(ecs::SplitDropEmpty(";;*CLS;;*OPC?;", ";"), (Pieces{"*CLS", "*OPC?"}));
    // Two separators stand between GPIB0 and INSTR. The empty piece between them is kept, so an
    // address with a blank number still counts three pieces.
    EXPECT_EQ(ecs::SplitKeepEmpty("GPIB0::::INSTR", "::"), (Pieces{"GPIB0", "", "INSTR"}));
}

TEST(EquipmentConfigString, NumbersReadAsTheStandardConversionDoes) {
    struct Case {
        const char* text;
        std::optional<int> value;
    };
    // Reading stops at the first character that is no digit, and a text without digits gives no
    // value. 99999999999 fits a long long, so the conversion itself does not fail on it; the
    // result must also be checked against the range of int.
    const Case cases[] = {
        {"20", 20},          {" +7", 7},      {"-3", -3},          {"20abc", 20},
        {"abc", std::nullopt}, {"", std::nullopt}, {"-", std::nullopt}, {"2147483647", 2147483647},
        {"-2147483648", INT32_MIN}, {"2147483648", std::nullopt}, {"99999999999", std::nullopt},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ecs::LeadingInt(c.text), c.value) << c.text;
}

TEST(EquipmentConfigString, GpibAddresses) {
    const std::string either = "GPIBx::y::z::INSTR or GPIBx::y::INSTR";
    const std::string secondary = "GPIBx::y::z::INSTR ";
    const std::string primary = "GPIBx::y::INSTR ";
    struct Case {
        std::string address;
        int board, pad, sad;
        bool readable;
        Pieces reportForms;
    };
    // A wrong shape and an unreadable number are separate results. "20" has the wrong number of
    // pieces: it is reported and sets nothing, yet readable stays true. GPIB0::20::x::INSTR has
    // the right shape, so board 0 and pad 20 are set before x fails and leaves sad at -1. With
    // three pieces there is no secondary address and sad becomes 0.
    const Case cases[] = {
        {"GPIB0::20::INSTR", 0, 20, 0, true, {}},
        {"GPIB::5::INSTR", 0, 5, 0, true, {}},
        {"GPIB1::3::96::INSTR", 1, 3, 96, true, {}},
        {"GPIB0::20abc::INSTR", 0, 20, 0, true, {}},
        {"20", -1, -1, -1, true, {either}},
        {"", -1, -1, -1, true, {either}},
        {"GPIB0::1::2::3::INSTR", -1, -1, -1, true, {either}},
        {"XYZ0::20::INSTR", -1, 20, 0, true, {secondary}},  // the board stays unset
        {"GPIB0::20::SOCKET", 0, 20, 0, true, {primary}},
        {"GPIB0::20::96::RAW", 0, 20, 96, true, {secondary}},
        {"GPIB0::abc::INSTR", 0, -1, 0, false, {primary}},
        {"GPIBz::1::INSTR", -1, 1, 0, false, {primary}},
        {"GPIB0::99999999999::INSTR", 0, -1, 0, false, {primary}},
        {"GPIB0::20::x::INSTR", 0, 20, -1, false, {secondary}},
    };
    for (const Case& c : cases) {
        // These start at -1 because the parser leaves a number it cannot set as it was, and the
        // rows expect -1 there.
        int board = -1;
        int pad = -1;
        int sad = -1;
        const ecs::GpibAddressResult result = ecs::ParseGpibAddress(c.address, pad, sad, board);
        EXPECT_EQ(std::make_tuple(board, pad, sad), std::make_tuple(c.board, c.pad, c.sad)) << c.address;
        EXPECT_EQ(result.numbersReadable, c.readable) << c.address;
        Pieces expected;
        for (const std::string& form : c.reportForms)
            expected.push_back(Report(c.address, form));
        EXPECT_EQ(WithoutLines(result.reports), expected) << c.address;
    }
}

TEST(EquipmentConfigString, ConnectionTypesAndUserLibraries) {
    struct Case {
        const char* configuration;
        ecs::ConnectionType type;
        const char* address;
        std::optional<std::string> library;
        int board, pad, sad;  // what Handle_Get opens a GPIB device with
        std::size_t reports;
    };
    // The prefix is matched with its case, and the address is what follows the first '=', so
    // VISA=A=B gives A=B. A text without '=' is taken as a GPIB address. USRDLL is looked for from
    // the third item on and the first one found wins; an empty USRDLL= gives an empty library
    // name, which differs from having none.
    const Case cases[] = {
        {"GPIB=GPIB0::20::INSTR|RF_PORT_ID=RF1C", ecs::ConnectionType::Gpib, "GPIB0::20::INSTR", std::nullopt,
         0, 20, 0, 0},
        {"CONNECT=GPIB1::3::96::INSTR", ecs::ConnectionType::Gpib, "GPIB1::3::96::INSTR", std::nullopt, 1, 3,
         96, 0},
        {"20", ecs::ConnectionType::Gpib, "20", std::nullopt, -1, -1, -1, 1},
        {"", ecs::ConnectionType::Gpib, "", std::nullopt, -1, -1, -1, 1},
        {"XYZ0::20::INSTR", ecs::ConnectionType::Gpib, "XYZ0::20::INSTR", std::nullopt, -1, 20, 0, 1},
        {"gpib=GPIB0::20::INSTR", ecs::ConnectionType::Unknown, "GPIB0::20::INSTR", std::nullopt, -1, -1, -1,
         0},
        {"VISA=A=B|RF_PORT_IDS=RF1C", ecs::ConnectionType::Visa, "A=B", std::nullopt, -1, -1, -1, 0},
        {"GPIB0::20::INSTR|RF_PORT_ID=RF1C|USRDLL=/opt/t.so", ecs::ConnectionType::Gpib, "GPIB0::20::INSTR",
         "/opt/t.so", 0, 20, 0, 0},
        {"VISA=ASRL1::INSTR|USRDLL=/opt/t.so", ecs::ConnectionType::Visa, "ASRL1::INSTR", std::nullopt, -1,
         -1, -1, 0},  // item 2
        {"VISA=x|a|b|USRDLL=first|USRDLL=second", ecs::ConnectionType::Visa, "x", "first", -1, -1, -1, 0},
        {"VISA=x|a|USRDLL=", ecs::ConnectionType::Visa, "x", "", -1, -1, -1, 0},
    };
    for (const Case& c : cases) {
        const ecs::ConnectionRequest request = ecs::ParseConnection(c.configuration);
        EXPECT_EQ(request.type, c.type) << c.configuration;
        EXPECT_EQ(request.address, c.address) << c.configuration;
        EXPECT_EQ(request.userLibrary, c.library) << c.configuration;
        EXPECT_EQ(std::make_tuple(request.board, request.pad, request.sad),
                  std::make_tuple(c.board, c.pad, c.sad))
            << c.configuration;
        EXPECT_EQ(request.gpib.reports.size(), c.reports) << c.configuration;
    }
}

TEST(EquipmentConfigString, RfPortIdentifierAndMciPorts) {
    // A list of ports is cut at its first comma, and an empty value is still a value: it gives "",
    // not nullopt.
    EXPECT_EQ(ecs::RfPortId("GPIB0::20::INSTR|RF_PORT_ID=RF1C"), "RF1C");
    EXPECT_EQ(ecs::RfPortId("GPIB0::20::INSTR|RF_PORT_IDS=RF1C,RF2C"), "RF1C");
    EXPECT_EQ(ecs::RfPortId("GPIB0::20::INSTR|RF_PORT_ID="), "");
    EXPECT_EQ(ecs::RfPortId("GPIB0::20::INSTR"), std::nullopt);
    EXPECT_EQ(ecs::RfPortId("GPIB0::20::INSTR|PORT=RF1C"), std::nullopt);
    EXPECT_EQ(ecs::RfPortId("A|B|RF_PORT_ID=RF1C"), std::nullopt);  // only item 2 counts

    struct Case {
        const char* value;
        std::optional<std::pair<std::string, std::string>> ports;
    };
    // Empty fields are dropped before counting, so 1::RF1C:RF1O has the three fields required. The
    // first is not part of the result, the second is the analyzer port and the third the generator
    // port, whose commas are kept.
    const Case cases[] = {
        {"1:RF1C:RF1O", std::pair{"RF1C", "RF1O"}},
        {"1::RF1C:RF1O", std::pair{"RF1C", "RF1O"}},
        {"1:RF1C:RF1O,RF2O", std::pair{"RF1C", "RF1O,RF2O"}},
        {"RF1C:RF1O", std::nullopt},
        {"1:2:3:4", std::nullopt},
    };
    for (const Case& c : cases) {
        const std::optional<ecs::MciPorts> ports = ecs::ParseMciPortConfig(c.value);
        ASSERT_EQ(ports.has_value(), c.ports.has_value()) << c.value;
        // The assertion above stops the test when just one side has a value, so c.ports can be
        // dereferenced here.
        if (ports) {
            EXPECT_EQ(std::make_pair(ports->analyzer, ports->generator), *c.ports) << c.value;
        }
    }
}

}  // namespace
