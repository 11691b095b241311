// The tester as a shared resource, against the Falvo simulator: tokens, the
// identity, port names and sources, the reset program and the re-route.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "FalvoTester.h"
#include "FalvoTransport.h"
#include "FalvoUtility.h"
#include "KORA_Exception.h"
#include "falvo_station.h"
#include "kora_sim/falvo_simulator.h"

namespace {

using falvo_test::ConfigFor;
using falvo_test::Station;
using kora::sim::falvo::FalvoSimulator;
using kora::sim::falvo::Options;

// The exact lock dialogue when the tester maps the name to token 5. The number in the request and
// the release comes from the reply to the mapping, so a test with another first token has to spell
// out its own text.
const std::string kMap = "TOK:NAME:MAP:REQ? \"VantorTools_Generic_Lock\"";
const std::string kRequest = "TOK:REQ:TIM 120; TOK5:REQ?";
const std::string kRelease = "*WAI; TOK5:REL;";

// Runs a station against a simulator started for this one test. The simulator must stay declared
// before the station, because the station's initializer starts it and reads its port. On
// destruction the station goes first, while the simulator still exists.
struct Simulated {
    explicit Simulated(Options options = {}, const std::string& more = "")
        : simulator(Prepared(std::move(options))), station(ConfigFor(Started(simulator), more)) {
        EXPECT_TRUE(station.Connect()) << station.log.Text();
    }
    // Overwrites whatever time scale the test passed in. At 0.001 the tester's 120 s token wait
    // takes 120 ms.
    static Options Prepared(Options options) {
        options.timeScale = 0.001;
        return options;
    }
    // Starting happens here, inside the member initializers, because the port has to be known
    // before the station's configuration text can be built.
    static std::uint16_t Started(FalvoSimulator& simulator) {
        EXPECT_TRUE(simulator.Start());
        return simulator.Port();
    }
    KORA_LogServicesHelper* log() { return &station.log.helper; }
    KORA_Device* device() { return &station.device; }
    falvo::Utility& utility() { return station.Utility(); }

    FalvoSimulator simulator;
    Station station;
};

// ---- tokens -----------------------------------------------------------------

TEST(FalvoTokens, TheNameIsMappedOncePerConnectionAndASecondLockSendsNothing) {
    // The first lock sends the mapping and the request, and the second finds the token held and
    // sends nothing. After the release, the last lock sends only a request, since the number 5 is
    // kept for the connection. That makes four commands for three locks and two unlocks.
    Simulated s;
    EXPECT_TRUE(falvo::Tester_Lock(s.log(), s.device()));
    EXPECT_TRUE(falvo::Tester_Lock(s.log(), s.device()));
    EXPECT_EQ(s.utility().m_TokenNumber, 5);
    falvo::Tester_Unlock(s.log(), s.device());
    EXPECT_FALSE(s.utility().m_TokenHeld);
    falvo::Tester_Unlock(s.log(), s.device());  // not held: nothing
    EXPECT_TRUE(falvo::Tester_Lock(s.log(), s.device()));
    EXPECT_EQ(s.station.SentCommands(), (std::vector<std::string>{kMap, kRequest, kRelease, kRequest}));
    EXPECT_EQ(s.simulator.TokenHolder(5), 1);
}

// A refusal is reported by the return value and the log, not by an exception, so callers have to
// check the result before they use the tester.
TEST(FalvoTokens, ARefusedRequestLeavesTheStationUnlocked) {
    Options options;
    options.faults.refuseTokens = true;
    Simulated s(options);
    EXPECT_FALSE(falvo::Tester_Lock(s.log(), s.device()));
    EXPECT_FALSE(s.utility().m_TokenHeld);
    EXPECT_TRUE(s.station.log.Contains("Error: Lock not obtained from tester "));
}

// A number other than the usual one is no reason to fail: it is logged, and the request is built
// with it.
TEST(FalvoTokens, AnUnexpectedTokenNumberIsLoggedAndUsed) {
    Options options;
    options.firstTokenNumber = 1001;
    Simulated s(options);
    EXPECT_TRUE(falvo::Tester_Lock(s.log(), s.device()));
    EXPECT_TRUE(s.station.log.Contains("Unhandled token number assigned: 1001"));
    EXPECT_EQ(s.station.SentCommands().back(), "TOK:REQ:TIM 120; TOK1001:REQ?");
}

TEST(FalvoTokens, AHolderThatNeverReleasesTimesTheRequestOut) {
    Options options;
    options.faults.phantomHolder = true;
    Simulated s(options);
    // The tester waits its 120 s (scaled to 120 ms) and refuses.
    EXPECT_FALSE(falvo::Tester_Lock(s.log(), s.device()));
    EXPECT_TRUE(s.station.log.Contains("Error: Lock not obtained from tester ")) << s.station.log.Text();
}

TEST(FalvoTokens, ASilentTesterEndsTheRequestAtTheScaledTimeOut) {
    Options options;
    // Only the request is left unanswered. The mapping query does not contain this text, so the
    // station still learns its token number and gets as far as the request.
    options.faults.silence.push_back({0, 0, "TOK5:REQ?"});
    Simulated s(options);
    // This scales the station's own waiting, separately from the simulator's time scale. The
    // station waits 121 s, one second longer than the tester's 120 s, so a late refusal can
    // normally still arrive before it gives up.
    falvo::SetWaitScale(0.0005);  // 121 s -> about 60 ms
    EXPECT_FALSE(falvo::Tester_Lock(s.log(), s.device()));
    EXPECT_FALSE(s.utility().m_TokenHeld);
}

// ---- identity and ports -----------------------------------------------------

TEST(FalvoIdentity, SupportedModels) {
    // The model is the second field of the reply, with the spaces around it ignored. It is not
    // matched by its beginning alone: VORNEL-5G gives type 2, but VORNEL-5G2 gives 1. A reply
    // without a comma, or an empty one, also gives 1 and no error.
    const std::pair<const char*, int> cases[] = {
        {"Brenwick,VORNEL-5G,SIM0001,1.0.0\n", 2},
        {"Brenwick,VORNEL-5G2,SIM1,1\n", 1},
        {"Brenwick, Falvo-5G Pro ,SIM1,1\n", 2},
        {"Brenwick,VORNEL-M8W,1,1", 2},
        {"Brenwick,Falvo-LTE,SIM0004,1.0.0\n", 1},
        {"no comma at all\n", 1},
        {"", 1},
    };
    for (const auto& [reply, type] : cases) {
        // A new Utility for each reply keeps the type found for the previous one from hiding a
        // missing assignment.
        falvo::Utility utility;
        falvo::Tester_Identify(utility, reply);
        EXPECT_EQ(utility.m_TesterType, type) << reply;
    }
}

TEST(FalvoPorts, TesterPortNames) {
    struct Case {
        const char* port;
        int type;
        bool combine;
        const char* name;
    };
    // With combined modules, two port numbers share one RF number: odd ports take A and even ones
    // B, so 2 becomes RF1B and 3 becomes RF2A. A letter already in the port text is kept for type
    // 2 and dropped for type 1. Text without a number gives RF0.
    const Case cases[] = {
        {"1", 2, false, "RF1"},   {"1", 2, true, "RF1A"},  {"2", 2, true, "RF1B"},  {"3", 2, true, "RF2A"},
        {"1A", 2, false, "RF1A"}, {"2B", 2, true, "RF2B"}, {"1A", 1, false, "RF1"}, {"x", 2, false, "RF0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(falvo::Port_ToInstrumentName(c.port, c.type, c.combine), c.name) << c.port;
}

TEST(FalvoPorts, FromTheMultiplexConfigurationOrTheDevice) {
    Station station(ConfigFor(1));
    falvo::Utility& utility = station.Utility();
    utility.m_TesterType = falvo::kTesterSupported;
    // Without a multiplex configuration, the device's own port serves as both analyzer and
    // generator.
    falvo::Ports_Resolve(&station.log.helper, &station.device, utility);
    EXPECT_EQ(utility.m_AnalyzerPort, "RF1");
    EXPECT_EQ(utility.m_GeneratorPorts, (std::vector<std::string>{"RF1"}));
    EXPECT_FALSE(utility.m_PortsFromMultiplex);
    EXPECT_TRUE(
        station.log.Contains("RF port assignment from config and sequence XML files: VSA on 1; VSG on 1."));

    utility.m_ModuleCombine = true;
    station.SetRepository("DUT_INDEX", "2");
    station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "0:1:1");
    // The setting with the DUT's index wins over the plain one, which names port 1. Its second
    // field is the analyzer port and its third a comma list of generator ports; the outer space
    // and newline are ignored. With combined modules 3 becomes RF2A, and 5,6 become RF3A and RF3B,
    // while the log keeps the plain numbers.
    station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT2", " 0:3:5,6\n");
    falvo::Ports_Resolve(&station.log.helper, &station.device, utility);
    EXPECT_EQ(utility.m_AnalyzerPort, "RF2A");
    EXPECT_EQ(utility.m_GeneratorPorts, (std::vector<std::string>{"RF3A", "RF3B"}));
    EXPECT_TRUE(utility.m_PortsFromMultiplex);
    EXPECT_TRUE(station.log.Contains("RF port assignment from Multiplex Manager: VSA on 3; VSG on 5,6."));

    // The generator field is absent here. That raises an exception instead of falling back to the
    // device's port.
    station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG_DUT2", "0:1");
    try {
        falvo::Ports_Resolve(&station.log.helper, &station.device, utility);
        // Reached only if nothing was thrown; without it the test would pass silently in that
        // case.
        ADD_FAILURE() << "no exception";
    } catch (const KORA_Exception& error) {
        EXPECT_STREQ(error.get_ExceptionText(), "RF Port configuration is not valid");
        EXPECT_EQ(error.get_ExceptionCode(), 0);
    }
}

// Port texts end up inside tester commands, where a ';' would begin another command. They are
// therefore refused before any name is built from them, and the message quotes just the offending
// entry: "3\tB", not the whole list "2,3\tB".
TEST(FalvoPorts, PortTextsThatWouldChangeACommandAreRefused) {
    struct Case {
        const char* name;
        const char* devicePort;
        const char* multiplex;  // "" for none
        const char* refused;
    };
    const Case cases[] = {
        {"a second command in the device's port", "1A;*RST", "", "1A;*RST"},
        {"a quote in the analyzer port", "1", "0:1A':2", "1A'"},
        {"a tab in a generator port", "1", "0:1:2,3\tB", "3\tB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station station(std::string("CONNECT=TCPIP0::127.0.0.1::1::SOCKET|RF_PORT_ID=") + c.devicePort);
        falvo::Utility& utility = station.Utility();
        utility.m_TesterType = falvo::kTesterSupported;
        // Left unset for the first case, so that the device's port is the one examined.
        if (*c.multiplex != '\0')
            station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", c.multiplex);
        const std::string text =
            std::string("RF port text refused (it holds a quote, ';' or a control character): ") + c.refused;
        try {
            falvo::Ports_Resolve(&station.log.helper, &station.device, utility);
            ADD_FAILURE() << "no exception";
        } catch (const KORA_Exception& error) {
            EXPECT_EQ(error.get_ExceptionText(), text);
        }
        EXPECT_TRUE(station.log.Contains(text)) << station.log.Text();
    }
}

// ---- reset ------------------------------------------------------------------

TEST(FalvoReset, ThePlainDialogue) {
    Options options;
    // Stored strings are deleted when they contain the station's port number as a whole number.
    // With 2400, the names "2400", "cal_2400" and "x2400y" go, but "cal_24000" stays, because
    // another digit follows and it belongs to a different port.
    options.storedStrings = {"cal_24000", "cal_2400", "2400", "x2400y"};
    Simulated s(options, "|ENABLE_PATHLOSS=FALSE");
    falvo::Utility& utility = s.utility();
    utility.Segments_Reset();
    utility.m_TesterType = falvo::kTesterSupported;
    utility.m_TcpPortText = "2400";  // the station's port text, as another tester set-up would have it
    ASSERT_TRUE(falvo::Tester_Reset(s.log(), s.device())) << s.station.log.Text();
    // The order matters: the token comes before anything that changes the tester, and the module
    // resets come before the routing and the oscillator source, which have to remain in effect
    // afterwards. No release is sent, so the token is still held when the reset returns.
    EXPECT_EQ(s.station.SentCommands(),
              (std::vector<std::string>{
                  kMap, kRequest, "MEM:STR:LIST?;",
                  "MEM:STR:DEL \"2400\";MEM:STR:DEL \"cal_2400\";MEM:STR:DEL \"x2400y\";",
                  "VSG; HELP:SYNT? \"FREQ:LOSC:SOUR\";ERR:ALL?;", "VSG;MRST;VSA;MRST;ROUT;MRST;",
                  "ROUT; PORT:RES RF1,VSA;ROUT; PORT:RES:ADD RF1,VSG;", "VSG;FREQ:LOSC:SOUR LO2;",
                  "VSG;RFC:STAT ON,RF1;VSA;RFC:STAT ON,RF1;"}));
    EXPECT_EQ(s.simulator.StoredStrings(), (std::vector<std::string>{"cal_24000"}));
    EXPECT_FALSE(utility.m_ModuleCombine);
}

TEST(FalvoReset, ACombinedModuleTesterWithMultiplexedPorts) {
    Options options;
    options.faults.combinedModule = true;
    Simulated s(options);
    falvo::Utility& utility = s.utility();
    utility.Segments_Reset();
    utility.m_TesterType = falvo::kTesterSupported;
    // Analyzer port 2 becomes RF1B on VSA12; generator ports 1 and 2 become RF1A on VSG11 and RF1B
    // on VSG12. The analyzer's port is reserved first, and the generators' are then added to it.
    s.station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "0:2:1,2");
    ASSERT_TRUE(falvo::Tester_Reset(s.log(), s.device())) << s.station.log.Text();
    EXPECT_TRUE(utility.m_ModuleCombine);  // from the tester's answer alone
    const std::vector<std::string> sent = s.station.SentCommands();
    // Only the last five commands are compared, leaving out the lock and clean-up dialogue. The
    // subtraction needs at least five sent commands, so the successful reset is asserted first.
    const std::vector<std::string> tail(sent.end() - 5, sent.end());
    EXPECT_EQ(
        tail,
        (std::vector<std::string>{
            "VSG11;MRST;VSG12;MRST;VSA11;MRST;VSA12;MRST;ROUT11;MRST;ROUT12;MRST;", "OPT?;",
            "SYS;MVSG:DEL; MVSG:DEF VSG11; MVSG:DEF VSG12; MVSGALL:LIST:DEF MVSG1,MVSG2;*WAI;",
            "ROUT12;; PORT:RES RF1B,VSA12;ROUT11;; PORT:RES:ADD RF1A,VSG11;ROUT12;; PORT:RES:ADD RF1B,VSG12;",
            "VSG12;*CLS;FREQ:LINK ON;"}));
    EXPECT_EQ(utility.m_AnalyzerModule, "VSA12");
}

// A missing option raises an exception, whereas a refused token makes the reset return false;
// callers have to handle both. Combined modules are requested by the configuration here, not
// detected from the tester.
TEST(FalvoReset, WithoutTheMimoOptionTheResetThrows) {
    Options options;
    options.faults.noMimo = true;
    Simulated s(options, "|MODULE_COMBINE=TRUE");
    s.utility().Segments_Reset();
    s.utility().m_TesterType = falvo::kTesterSupported;
    s.station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "0:1:2");
    EXPECT_THROW(falvo::Tester_Reset(s.log(), s.device()), KORA_Exception);
}

// Another station may be using the tester, so a failed lock must end the reset before the stored
// strings, modules or ports are touched.
TEST(FalvoReset, WithoutTheTokenNothingAfterTheRequestIsSent) {
    Options options;
    options.faults.refuseTokens = true;
    Simulated s(options);
    s.utility().Segments_Reset();
    s.utility().m_TesterType = falvo::kTesterSupported;
    EXPECT_FALSE(falvo::Tester_Reset(s.log(), s.device()));
    EXPECT_EQ(s.station.SentCommands(), (std::vector<std::string>{kMap, kRequest}));
}

// Ports_Reroute returns the routing text instead of sending it, so no connection is needed. It
// compares the newly resolved ports with those in the Utility, which is why Ports_Resolve has to
// run first.
TEST(FalvoReroute, OnlyChangedPortsGiveARoutingCommand) {
    Station station(ConfigFor(1));
    falvo::Utility& utility = station.Utility();
    utility.Segments_Reset();
    utility.m_TesterType = falvo::kTesterSupported;
    falvo::Ports_Resolve(&station.log.helper, &station.device, utility);
    EXPECT_EQ(falvo::Ports_Reroute(&station.log.helper, &station.device, utility, true), "");
    station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "0:2:3");
    EXPECT_EQ(falvo::Ports_Reroute(&station.log.helper, &station.device, utility, true),
              "ROUT;PORT:RES RF2,VSA;ROUT;PORT:RES:ADD RF3,VSG;");
    station.SetRepository("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "0:2:4");
    // With false as the last argument the command is queued and the result is empty, so an empty
    // result does not by itself mean that the ports are unchanged. Only the generator moved, from
    // 3 to 4, yet the analyzer's reservation is written again as well.
    EXPECT_EQ(falvo::Ports_Reroute(&station.log.helper, &station.device, utility, false), "");
    ASSERT_EQ(utility.m_PendingPortCommands.size(), 1u);
    EXPECT_EQ(utility.m_PendingPortCommands.front(), "ROUT;PORT:RES RF2,VSA;ROUT;PORT:RES:ADD RF4,VSG;");
}

}  // namespace
