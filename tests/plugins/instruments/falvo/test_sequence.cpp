// The sequence store and run, and the loss tables written into the tester.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FalvoSequence.h"
#include "FalvoTester.h"
#include "FalvoUtility.h"
#include "falvo_station.h"
#include "raw_server.h"

namespace {

using falvo_test::Answer;
using falvo_test::ConfigFor;
using falvo_test::RawServer;
using falvo_test::Station;

// The block starts with '#', then one digit telling how many length digits follow, then the
// length, then the text. Nine characters give "#19", 120 give "#3120", and a million need seven
// digits, so the header takes nine characters and the size is 1000009. An empty text still gets a
// length digit, "#10".
TEST(FalvoBlockWrap, LengthDigitsAndLength) {
    EXPECT_EQ(falvo::Block_Wrap("123456789"), "#19123456789");
    EXPECT_EQ(falvo::Block_Wrap(std::string(120, 'x')).substr(0, 5), "#3120");
    const std::string big = falvo::Block_Wrap(std::string(1000000, 'y'));
    EXPECT_EQ(big.substr(0, 9), "#71000000");
    EXPECT_EQ(big.size(), 1000009u);
    EXPECT_EQ(falvo::Block_Wrap(""), "#10");
}

// Writes straight into a port's table, so the text builder can be tested without the path loss
// manager. Columns 0 and 1 hold the generator's frequency and loss, columns 2 and 3 the
// analyzer's. The two sides share rows but count apart: the first point of either side goes into
// row 0.
void AddPoint(falvo::Utility& utility, const std::string& port, bool analyzer, double mhz, double db) {
    kora::instrument::PathLossTable& table = utility.m_PathLossPoints[port];
    if (analyzer) {
        table.m_Rows[table.m_AnalyzerPointCount][2] = mhz;
        table.m_Rows[table.m_AnalyzerPointCount][3] = db;
        ++table.m_AnalyzerPointCount;
    } else {
        table.m_Rows[table.m_GeneratorPointCount][0] = mhz;
        table.m_Rows[table.m_GeneratorPointCount][1] = db;
        ++table.m_GeneratorPointCount;
    }
}

// With combined modules, port "1" is named RF1A, and the TCP port text ends the table name. The
// frequency is held in MHz and sent in Hz, so 3500 becomes 3500000000, and the loss gets four
// decimals. Without generator points there is no kora_dl table.
TEST(FalvoLossTables, OneUplinkPointAsTheTesterTakesIt) {
    falvo::Utility utility;
    utility.Segments_Reset();
    utility.m_TesterType = falvo::kTesterSupported;
    utility.m_ModuleCombine = true;
    utility.m_TcpPortText = "24000";
    AddPoint(utility, "1", true, 3500, 1.25);
    EXPECT_EQ(
        falvo::PathLoss_Tables_Text(utility),
        "TABL \"kora_ul_Sub6_RF1A_24000\";MEM:DEL;TABL \"kora_ul_Sub6_RF1A_24000\";TABL:DEF \"FREQ, LOSS\";"
        "TABL:INS:POIN 3500000000, 1.2500;VSA1;;RFC:USE \"kora_ul_Sub6_RF1A_24000\", RF1A;*OPC?\n");
}

// The analyzer's table comes before the generator's, and one *OPC? closes the whole text.
// Fractions of a MHz must survive the conversion to Hz: 1950.5 becomes 1950500000.
TEST(FalvoLossTables, BothDirectionsOfAPortAndTheCombinedModules) {
    falvo::Utility utility;
    utility.Segments_Reset();
    utility.m_TesterType = falvo::kTesterSupported;
    utility.m_TcpPortText = "7";
    AddPoint(utility, "2", true, 1950.5, 0.5);
    AddPoint(utility, "2", true, 1951, 0.75);
    AddPoint(utility, "2", false, 2140, 1);
    EXPECT_EQ(
        falvo::PathLoss_Tables_Text(utility),
        "TABL \"kora_ul_Sub6_RF2_7\";MEM:DEL;TABL \"kora_ul_Sub6_RF2_7\";TABL:DEF \"FREQ, LOSS\";"
        "TABL:INS:POIN 1950500000, 0.5000, 1951000000, 0.7500;VSA1;;RFC:USE \"kora_ul_Sub6_RF2_7\", RF2;"
        "TABL \"kora_dl_Sub6_RF2_7\";MEM:DEL;TABL \"kora_dl_Sub6_RF2_7\";TABL:DEF \"FREQ, LOSS\";"
        "TABL:INS:POIN 2140000000, 1.0000;VSG1;;RFC:USE \"kora_dl_Sub6_RF2_7\", RF2;*OPC?\n");
    // The same points are written again under other names, so building the text must not use them
    // up. Port 2 now becomes RF1B, and its tables go to VSA12 and VSG12 in place of VSA1 and VSG1.
    utility.m_ModuleCombine = true;
    utility.m_PortsFromMultiplex = true;
    const std::string combined = falvo::PathLoss_Tables_Text(utility);
    EXPECT_NE(combined.find("0.7500;VSA12;RFC:USE \"kora_ul_Sub6_RF1B_7\", RF1B;"), std::string::npos)
        << combined;
    EXPECT_NE(combined.find("1.0000;VSG12;;RFC:USE \"kora_dl_Sub6_RF1B_7\", RF1B;"), std::string::npos)
        << combined;
}

// A station connected to a server that answers "1" to lines with a '?' and stays silent otherwise,
// as a reply to a plain command would be left over for the next query to read. The server must be
// declared before the station: members are built in that order, and the station's configuration
// needs the server's port.
struct Connected {
    Connected()
        : server([](const std::string& line) {
              return line.find('?') != std::string::npos ? Answer{{"1\n"}} : Answer{};
          }),
          station(ConfigFor(server.Port()) + "|ENABLE_PATHLOSS=TRUE") {
        // A constructor cannot use ASSERT_TRUE, which returns on failure, so a failed connection
        // is recorded and the test body still runs.
        EXPECT_TRUE(station.Connect());
        station.Utility().Segments_Reset();
    }
    RawServer server;
    Station station;
};

TEST(FalvoSequenceRun, RunningTwiceSendsOnlyTheFinalArming) {
    Connected c;
    falvo::Utility& utility = c.station.Utility();
    // The token is set by hand instead of through Tester_Lock, so no mapping or request shows up
    // among the sent commands. The number 5 returns in the release, TOK5:REL.
    utility.m_TokenHeld = true;
    utility.m_TokenNumber = 5;
    utility.m_SequenceText << "VSA;INIT;";
    utility.m_SegmentDurationTotalMs = 30;
    utility.m_MeasurementTimeTotalMs = 20;
    EXPECT_TRUE(falvo::Sequence_Run(&c.station.log.helper, &c.station.device));
    EXPECT_FALSE(utility.m_TokenHeld);
    // The run ended by giving the token back, so it is set again for the second execution. That
    // one finds the sequence text already used up and wraps only the arming: 13 characters,
    // "#213", against 9 + 13 = 22 and "#222" the first time.
    utility.m_TokenHeld = true;
    EXPECT_TRUE(falvo::Sequence_Execute(&c.station.log.helper, &c.station.device));
    EXPECT_EQ(
        c.station.SentCommands(),
        (std::vector<std::string>{"*OPC?", "SYS; SEQ1:DEF:INP #222VSA;INIT;;VSG;QWA:ARM;", "*WAI;ERR:ALL?",
                                  "SEQ:EXEC:HSN?", "*WAI; TOK5:REL;", "SYS; SEQ1:DEF:INP #213;VSG;QWA:ARM;",
                                  "*WAI;ERR:ALL?", "SEQ:EXEC:HSN?", "*WAI; TOK5:REL;"}));
    EXPECT_TRUE(c.station.log.Contains("Segment Duration Total     = 30 ms"));
    EXPECT_TRUE(c.station.log.Contains("MELM Measurement Time Total= 20 ms"));
}

// A run without the token returns false, sets the flag that makes the collects skip, and drops the
// queued text, so that these commands cannot turn up in a later run.
TEST(FalvoSequenceRun, WithoutTheTokenNothingIsSentAndTheCollectsSkip) {
    Connected c;
    c.station.Utility().m_SequenceText << "VSA;INIT;";
    EXPECT_FALSE(falvo::Sequence_Run(&c.station.log.helper, &c.station.device));
    EXPECT_TRUE(c.station.SentCommands().empty());
    EXPECT_EQ(c.station.device.m_NoDataCollectedFlag, 1);
    EXPECT_EQ(c.station.Utility().m_SequenceText.str(), "");
}

TEST(FalvoSequenceRun, PathLossSwitchedOffSkipsTheTables) {
    RawServer server([](const std::string&) { return Answer{{"1\n"}}; });
    Station station(ConfigFor(server.Port()) + "|ENABLE_PATHLOSS=false");
    ASSERT_TRUE(station.Connect());
    // The token is held here, so the switched-off setting is the only reason left for sending
    // nothing.
    station.Utility().m_TokenHeld = true;
    falvo::PathLoss_Tables_Load(&station.log.helper, &station.device);
    EXPECT_TRUE(station.log.Contains("Skipping path loss configuration."));
    EXPECT_TRUE(station.SentCommands().empty());
}

}  // namespace

namespace {

// The station is never connected here: the points are gathered in memory, and the port number 1
// only completes the configuration text. The manager is obtained from the session and is not
// deleted here.
struct Points {
    Points() : station(falvo_test::ConfigFor(1)) {
        station.Utility().Segments_Reset();
        station.Utility().m_TesterType = falvo::kTesterSupported;
        station.Utility().m_TcpPortText = "24000";
        manager = KORA_PathLossManager::ForSession(&station.session);
    }
    void Update(double generatorMHz, double analyzerMHz) {
        falvo::PathLoss_Cache_Update(&station.log.helper, manager, &station.device, station.Inputs(), 4, 5,
                                     generatorMHz, analyzerMHz);
    }
    Station station;
    KORA_PathLossManager* manager;
};

// Analyzer frequencies 0.005 MHz apart share one point, while 3500.02 MHz, 0.02 away from the
// first, adds a second. The generator frequency stays the same throughout and keeps its single
// point.
TEST(FalvoPathLossPoints, OnePointPerPortRoleAndFrequency) {
    Points p;
    p.Update(3500, 3500.000);
    p.Update(3500, 3500.005);
    const auto& table = p.station.Utility().m_PathLossPoints.at("1");
    EXPECT_EQ(table.m_AnalyzerPointCount, 1);
    EXPECT_EQ(table.m_GeneratorPointCount, 1);
    p.Update(3500, 3500.02);
    EXPECT_EQ(p.station.Utility().m_PathLossPoints.at("1").m_AnalyzerPointCount, 2);
    // The calibration configuration is the inputs' path label.
    bool labelled = false;
    // Comparing rfind at position 0 with 0 tests how the call begins, so whatever follows the
    // configuration name does not matter.
    for (const std::string& call : p.manager->GetCallStrings())
        labelled = labelled || call.rfind("SetCalConfiguration(5GNR_SUB6)", 0) == 0;
    EXPECT_TRUE(labelled);
    // The port is analyzer and generator: two tables.
    const std::string text = falvo::PathLoss_Tables_Text(p.station.Utility());
    EXPECT_NE(text.find("TABL \"kora_ul_Sub6_RF1_24000\""), std::string::npos);
    EXPECT_NE(text.find("TABL \"kora_dl_Sub6_RF1_24000\""), std::string::npos);
    EXPECT_NE(text.find("TABL:INS:POIN 3500000000, 0.0000, 3500020000, 0.0000;"), std::string::npos) << text;
}

// Update reports a bad path setting in the log and returns normally, so callers see no exception.
// No port entry may be left behind, not even an empty one, which is why the map itself is checked.
TEST(FalvoPathLossPoints, ABadPathConfigurationIsLoggedAndEndsTheUpdate) {
    Points p;
    p.station.SetRepository("MCI_TX_CAL_PATH_NUMBERS", "3,4");
    p.Update(3500, 3500);
    EXPECT_TRUE(
        p.station.log.Contains("Error getting pathloss from: Analyzer Port configuration is not valid"))
        << p.station.log.Text();
    EXPECT_TRUE(p.station.Utility().m_PathLossPoints.empty());
    p.station.SetRepository("MCI_TX_CAL_PATH_NUMBERS", "x");
    p.Update(3500, 3500);
    EXPECT_TRUE(p.station.log.Contains("Error getting pathloss from: invalid stoi argument"))
        << p.station.log.Text();
}

}  // namespace
