// The endpoint table that the VISA and GPIB stand-ins share: names,
// registrations, the variables' entries and the board rule.
#include <gtest/gtest.h>

#include "kora/instrument_endpoints.h"
#include "kora_test/scoped_env.h"
#include "kora_test/scripted_instrument.h"

namespace {

namespace ki = kora::instruments;
using kora_test::ScriptedInstrument;

// A missing interface number becomes 0, so "GPIB::20::INSTR" and "gpib0::20::instr" meet in one
// entry. A number already there stays (ASRL12), and SIM, which has no "::" part, gains none.
TEST(EndpointTable, NamesMatchWithoutCaseAndWithInterfaceNumberZero) {
    struct Case {
        const char* name;
        const char* canonical;
    };
    const Case cases[] = {
        {"gpib0::20::instr", "GPIB0::20::INSTR"},
        {"GPIB::20::INSTR", "GPIB0::20::INSTR"},
        {"  TCPIP::host::5025::SOCKET ", "TCPIP0::HOST::5025::SOCKET"},
        {"GPIB-VXI::1::INSTR", "GPIB-VXI0::1::INSTR"},
        {"ASRL12::INSTR", "ASRL12::INSTR"},
        {"SIM", "SIM"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ki::CanonicalEndpointName(c.name), c.canonical) << c.name;
}

TEST(EndpointTable, ANameIsRegisteredOnceAndOnlyWhileItsRegistrationLives) {
    // Held by pointer so that first.reset() can end the registration in mid-test while the link
    // opened from it is still in use.
    auto first = std::make_unique<ScriptedInstrument>("GPIB0::20::INSTR", nullptr);
    ASSERT_TRUE(first->registered());
    // Differs from the first in case and in the missing 0, yet has the same canonical name, so it
    // is refused as a duplicate.
    ScriptedInstrument second("gpib::20::instr", nullptr);
    EXPECT_FALSE(second.registered());
    EXPECT_FALSE(ki::RegisterEndpoint("", std::make_shared<kora_test::ScriptedResponder>(nullptr)));

    std::string error;
    auto link = ki::OpenEndpoint("GPIB0::20::INSTR", ki::EndpointVariable::Gpib, 0, &error);
    ASSERT_NE(link, nullptr) << error;
    first.reset();
    // An open link outlives the registration; a new open does not find it.
    EXPECT_TRUE(link->Write("*CLS", true));
    EXPECT_FALSE(ki::EndpointExists("GPIB0::20::INSTR", ki::EndpointVariable::Gpib));
    EXPECT_EQ(ki::OpenEndpoint("GPIB0::20::INSTR", ki::EndpointVariable::Gpib, 0, &error), nullptr);
    // The error text must carry the resource name, so that a failed open can be traced to its
    // entry.
    EXPECT_NE(error.find("GPIB0::20::INSTR"), std::string::npos) << error;
}

TEST(EndpointTable, VariablesNamePortsAndSkipMalformedEntries) {
    // Malformed entries are passed over without spoiling their neighbours: "bad" has no '=', "=7"
    // has no name, and 0, 65536 and "x" are not usable ports. An absent or refused entry reads as
    // port 0.
    kora_test::ScopedEnv visa(ki::VISA_RESOURCES_VARIABLE,
                              "ASRL1::INSTR=5025; bad ;=7;USB0::1=0;USB0::2=65536;USB0::3=x;A=B=6000\nTCPIP::h::inst0=7000");
    kora_test::ScopedEnv gpib(ki::GPIB_DEVICES_VARIABLE, "GPIB2::4::INSTR=6001");
    struct Case {
        const char* name;
        ki::EndpointVariable variable;
        std::uint16_t port;
    };
    const Case cases[] = {
        {"asrl1::instr", ki::EndpointVariable::Visa, 5025},
        {"A=B", ki::EndpointVariable::Visa, 6000},  // split at the last '='
        {"TCPIP0::H::INST0", ki::EndpointVariable::Visa, 7000},
        {"USB0::1", ki::EndpointVariable::Visa, 0},
        {"USB0::2", ki::EndpointVariable::Visa, 0},
        {"USB0::3", ki::EndpointVariable::Visa, 0},
        {"ASRL1::INSTR", ki::EndpointVariable::Gpib, 0},  // each stand-in reads its own variable
        {"GPIB2::4::INSTR", ki::EndpointVariable::Gpib, 6001},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ki::EndpointPort(c.name, c.variable), c.port) << c.name;
}

TEST(EndpointTable, ABoardIsInstalledWhenItIsZeroOrADeviceIsNamedOnIt) {
    ki::ResetStandInFaults();
    EXPECT_TRUE(ki::GpibBoardInstalled(0));
    EXPECT_FALSE(ki::GpibBoardInstalled(1));
    EXPECT_FALSE(ki::GpibBoardInstalled(-1));
    {
        // Registering an instrument on board 1 is enough to install that board, and the secondary
        // address 96 does not hinder it. The block's end drops the registration, so board 1 is
        // gone again afterwards.
        ScriptedInstrument device("GPIB1::3::96::INSTR", nullptr);
        EXPECT_TRUE(ki::GpibBoardInstalled(1));
    }
    EXPECT_FALSE(ki::GpibBoardInstalled(1));
    {
        kora_test::ScopedEnv gpib(ki::GPIB_DEVICES_VARIABLE, "GPIB4::1::INSTR=6001");
        EXPECT_TRUE(ki::GpibBoardInstalled(4));
    }
    // An explicit setting beats the rule both ways: board 0 disappears, and board 9 exists with no
    // device on it. The reset brings the rule back.
    ki::SetGpibBoardInstalled(0, false);
    ki::SetGpibBoardInstalled(9, true);
    EXPECT_FALSE(ki::GpibBoardInstalled(0));
    EXPECT_TRUE(ki::GpibBoardInstalled(9));
    ki::ResetStandInFaults();
    EXPECT_TRUE(ki::GpibBoardInstalled(0));
}

}  // namespace
