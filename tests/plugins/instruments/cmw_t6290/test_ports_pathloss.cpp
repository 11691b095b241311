// The RF connector tables and the switch unit's commands, the tester texts,
// and the path-loss points and tables.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tuple>
#include <vector>

#include "KORA_Exception.h"
#include "ListTexts.h"
#include "PathLossTables.h"
#include "Ports.h"
#include "list_station.h"

namespace {

using namespace cmw_t6290_test;
using cmw_t6290::AlgorithmState;
using cmw_t6290::PathLossTable;

// The field must have room for kStateTextSize characters. Longer text is cut to one less than
// that, and the terminator is written by hand because std::string::copy does not add one.
void SetText(char* field, const std::string& text) {
    const std::size_t n = std::min(text.size(), cmw_t6290::kStateTextSize - 1);
    text.copy(field, n);
    field[n] = '\0';
}

// ---- connectors ---------------------------------------------------------------

TEST(Ports, StringSplitLeavesEmptyPiecesOut) {
    using V = std::vector<std::string>;
    EXPECT_EQ(cmw_t6290::String_Split("RA1,RA2", ","), V({"RA1", "RA2"}));
    // Leading, doubled and trailing separators yield no empty pieces, so callers can use each
    // piece as a name without checking for an empty one.
    EXPECT_EQ(cmw_t6290::String_Split(",RA1,,RA2,", ","), V({"RA1", "RA2"}));
    EXPECT_EQ(cmw_t6290::String_Split("", ","), V());
    EXPECT_EQ(cmw_t6290::String_Split(",,", ","), V());
    // The separator is matched as a whole string: "::" splits after a but leaves the single colon
    // in "b:c". An empty separator returns the text in one piece.
    EXPECT_EQ(cmw_t6290::String_Split("a::b:c", "::"), V({"a", "b:c"}));
    EXPECT_EQ(cmw_t6290::String_Split("abc", ""), V({"abc"}));
}

TEST(Ports, GroupsAndConverters) {
    struct Case {
        const char* connector;
        const char* group;  // "UNKNOWN": none
        const char* tx;
        const char* rx;
    };
    // The bank and the digit both count: R24 belongs to R214 on converter 1, R25 to R258 on
    // converter 2. Matching is case-sensitive and covers the full name, so ra1 and RA11 find
    // nothing although RA1 does. XRF9 gets its own name as group but no converter, so a known
    // group does not imply a known converter.
    const Case cases[] = {
        {"RF1C", "RF1C", "TX1", "RX1"},
        {"RFBC", "RFBC", "TX1", "RX1"},
        {"RF3C", "RF3C", "TX2", "RX2"},
        {"RF4C", "RF4C", "TX2", "RX2"},
        {"RA1", "RA18", "TX1", "RX1"},
        {"RA8", "RA18", "TX1", "RX1"},
        {"R11", "R118", "TX1", "RX1"},
        {"R24", "R214", "TX1", "RX1"},
        {"R25", "R258", "TX2", "RX2"},
        {"R28", "R258", "TX2", "RX2"},
        {"R38", "R318", "TX2", "RX2"},
        {"RB4", "RB14", "TX1", "RX1"},
        {"RB5", "UNKNOWN", "UNKNOWN", "UNKNOWN"},
        {"R19", "UNKNOWN", "UNKNOWN", "UNKNOWN"},
        {"ra1", "UNKNOWN", "UNKNOWN", "UNKNOWN"},
        {"RA11", "UNKNOWN", "UNKNOWN", "UNKNOWN"},
        {"XRF9", "XRF9", "UNKNOWN", "UNKNOWN"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connector);
        // The buffers start as UNKNOWN, the text expected for a connector without a match.
        char group[64] = "UNKNOWN";
        char tx[64] = "UNKNOWN";
        char rx[64] = "UNKNOWN";
        cmw_t6290::Port_Connector_Group_Get(c.connector, group);
        // The analyzer's connector comes first and the generator's second, while the outputs are
        // in the order rx, tx. Passing one connector twice checks both directions of the same
        // converter.
        cmw_t6290::Port_Converter_Names_Get(c.connector, c.connector, rx, tx);
        EXPECT_STREQ(group, c.group);
        EXPECT_STREQ(tx, c.tx);
        EXPECT_STREQ(rx, c.rx);
    }
    // The analyzer sets the RX converter when it differs, unless unknown.
    char tx[64] = "UNKNOWN";
    char rx[64] = "UNKNOWN";
    // The generator's RF1C gives TX1, and the analyzer's RF3C moves the receive side to RX2.
    cmw_t6290::Port_Converter_Names_Get("RF3C", "RF1C", rx, tx);
    EXPECT_STREQ(tx, "TX1");
    EXPECT_STREQ(rx, "RX2");
    // The buffers are reused on purpose. With an unknown analyzer connector, rx must fall back to
    // the generator's RX1 and not keep the RX2 of the call before.
    cmw_t6290::Port_Converter_Names_Get("NONE", "RF1C", rx, tx);
    EXPECT_STREQ(rx, "RX1");
}

TEST(Ports, TheGeneratorOfSeveralConnectors) {
    struct Case {
        bool secondChain, switchUnit, cmwH1;
        const char* port;
    };
    // The second connector, R14, is taken just when the second chain is on and neither the switch
    // unit nor the H1 option is present. The other three rows each break one of these conditions
    // and get the first connector, R13.
    for (const Case& c : {Case{true, false, false, "R14"}, Case{true, true, false, "R13"},
                          Case{true, false, true, "R13"}, Case{false, false, false, "R13"}}) {
        AlgorithmState state;
        // The field enters with the whole list and leaves with one connector; the list moves to
        // m_GeneratorPortList, which the usage commands read later. R13 and R14 share group R118
        // and converter TX1, so those two results are the same for every row.
        SetText(state.m_GeneratorPort, "R13,R14");
        SetText(state.m_AnalyzerPort, "R13");
        state.m_SecondRxChain = c.secondChain;
        state.m_SwitchUnit = c.switchUnit;
        state.m_OptionCMW_H1 = c.cmwH1;
        cmw_t6290::Port_Names_Resolve(state);
        EXPECT_STREQ(state.m_GeneratorPort, c.port);
        EXPECT_STREQ(state.m_GeneratorPortList, "R13,R14");
        EXPECT_STREQ(state.m_GeneratorConnectorGroup, "R118");
        EXPECT_STREQ(state.m_TxConverter, "TX1");
    }
}

TEST(Ports, UsageLists) {
    // The eight slots follow the connector's last digit, whatever its bank: RA1 sets slot 1, R14
    // and RB4 both set slot 4, and R38 sets slot 8.
    EXPECT_EQ(cmw_t6290::Port_Usage_List_Build("RA1,R14,RB4,R38"), "ON,OFF,OFF,ON,OFF,OFF,OFF,ON");
    EXPECT_EQ(cmw_t6290::Port_Usage_List_Build(""), "OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF");
    // RF1C has no digit at its end and sets no slot, so just slots 5 and 6 are on.
    EXPECT_EQ(cmw_t6290::Port_Usage_List_Build("RF1C,R25,R26"), "OFF,OFF,OFF,OFF,ON,ON,OFF,OFF");
}

TEST(Ports, TheSwitchUnitsUsageCommand) {
    ListStation station;
    AlgorithmState& state = station.State();
    // The switch unit must be marked as in use, otherwise the call sends nothing, as the last part
    // of this test shows.
    state.m_SwitchUnit = true;
    SetText(state.m_GeneratorPortList, "RA1,RA2");
    SetText(state.m_GeneratorConnectorGroup, "RA18");
    cmw_t6290::Port_Usage_Configure(&station.device);
    // Everything goes out as one command. The whole group is switched off first and the listed
    // connectors are then switched on; the reverse order would undo them.
    EXPECT_EQ(station.Sent(),
              std::vector<std::string>(
                  {kCmw ? "CONFigure:GPRF:GEN:CMWS:USAGe:TX:ALL RA18,OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF;"
                          ":CONFigure:GPRF:GEN:CMWS:USAGe:TX RA1, ON;"
                          ":CONFigure:GPRF:GEN:CMWS:USAGe:TX RA2, ON;"
                        : "CONFigure:GPRF:GEN:USAGe:TX:ALL RA18,OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF;"
                          ":CONFigure:GPRF:GEN:USAGe:TX RA1, ON;"
                          ":CONFigure:GPRF:GEN:USAGe:TX RA2, ON;"}));
    // A list as long as the state holds: one command of every connector,
    // longer than the 512 characters a fixed buffer would have had.
    station.Clear();
    // Sixteen names of three characters and fifteen commas make 63 characters. SetText cuts text
    // that does not fit, so counting sixteen ON parts below also shows that no connector was lost
    // on the way.
    SetText(state.m_GeneratorPortList, "R11,R12,R13,R14,R15,R16,R17,R18,R21,R22,R23,R24,R25,R26,R27,R28");
    SetText(state.m_GeneratorConnectorGroup, "R118");
    cmw_t6290::Port_Usage_Configure(&station.device);
    ASSERT_EQ(station.Sent().size(), 1u);
    const std::string command = station.Sent()[0];
    EXPECT_GT(command.size(), 512u);
    // The ending proves that the last connector's part is complete, which the length check alone
    // would not show.
    EXPECT_EQ(command.substr(command.size() - 9), " R28, ON;");
    std::size_t ons = 0;
    for (std::size_t at = command.find(", ON;"); at != std::string::npos; at = command.find(", ON;", at + 1))
        ++ons;
    EXPECT_EQ(ons, 16u);
    // Without a switch unit in use nothing is sent.
    station.Clear();
    state.m_SwitchUnit = false;
    cmw_t6290::Port_Usage_Configure(&station.device);
    EXPECT_TRUE(station.Sent().empty());
}

TEST(Ports, ListConnectionsOnlyForTheSwitchModeByAntennaNumber) {
    const std::string sw = kCmw ? "CMWS:" : "";
    struct Case {
        const char* multiplexer;
        const char* mode;
        bool switchUnit;
        bool sends;
    };
    // A command is sent when three things hold together: a multiplexer file is named, the mode is
    // exactly SWITCH_BY_ANT_NUM, and the switch unit is in use. Each further row breaks one of
    // them; the mode ending in _2 shows that a matching prefix is not enough.
    for (const Case& c :
         {Case{"mux.xml", "SWITCH_BY_ANT_NUM", true, true}, Case{"", "SWITCH_BY_ANT_NUM", true, false},
          Case{"mux.xml", "SWITCH_BY_ANT_NUM", false, false}, Case{"mux.xml", "LEGACY_SWITCH", true, false},
          Case{"mux.xml", "SWITCH_BY_ANT_NUM_2", true, false}}) {
        SCOPED_TRACE(std::string(c.multiplexer) + " " + c.mode);
        ListStation station;
        station.Put("MULTIPLEX_MANAGER_CONFIG_FILE", c.multiplexer);
        station.Put("MCI_SWITCH_MODE", c.mode);
        // The fields between the colons give the analyzer's connector, RA2, and then the
        // generator's, RA1 and RA3. They return below as CONN RA2 and as ON in slots 1 and 3.
        station.Put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "1:RA2:RA1,RA3");
        AlgorithmState& state = station.State();
        state.m_SwitchUnit = c.switchUnit;
        // The segment number appears twice in the expected command, as SEGM3 and as the first
        // argument of USAG:TX.
        state.m_SegmentNumber = 3;
        cmw_t6290::Port_Connection_Mode_List_Set(&station.device);
        cmw_t6290::Segment_Connection_Configure(&station.device, station.log.helper);
        const std::vector<std::string> expected = {
            "CONF:NRS:MEAS:MEV:LIST:" + sw + "CMOD LIST;", "SOUR:GPRF:GEN:LIST:" + sw + "CSET LIST;",
            ":CONF:NRS:MEAS:MEV:LIST:SEGM3:" + sw + "CONN RA2;:SOUR:GPRF:GEN:LIST:" + sw +
                "USAG:TX 3,ON,OFF,ON,OFF,OFF,OFF,OFF,OFF;"};
        EXPECT_EQ(station.Sent(), c.sends ? expected : std::vector<std::string>());
    }
}

// The DUT's port configuration is fetched afresh for every segment: a port
// text that would change the command is refused there too.
TEST(Ports, ARefusedPortSendsNoSegmentConnection) {
    ListStation station;
    station.Put("MULTIPLEX_MANAGER_CONFIG_FILE", "mux.xml");
    station.Put("MCI_SWITCH_MODE", "SWITCH_BY_ANT_NUM");
    // Splitting at the colons leaves "RA2;*RST" as the analyzer's connector. The semicolon would
    // end the command and start another, so the whole segment connection is dropped, including the
    // valid RA1.
    station.Put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "1:RA2;*RST:RA1");
    station.State().m_SwitchUnit = true;
    station.State().m_SegmentNumber = 1;
    cmw_t6290::Segment_Connection_Configure(&station.device, station.log.helper);
    EXPECT_TRUE(station.Sent().empty());
    ASSERT_EQ(station.Errors().size(), 1u);
    // rfind with position 0 tests for a prefix, which leaves the wording of the reason free.
    EXPECT_EQ(station.Errors()[0].rfind("RF port \"RA2;*RST\" refused: ", 0), 0u) << station.Errors()[0];
}

// ---- texts ----------------------------------------------------------------------

TEST(Texts, Mnemonics) {
    int named = 0;
    // Trying every whole MHz up to 100, and not just the known bandwidths, makes the count below
    // fail if an extra one is ever accepted. The functions take kHz, hence the factor 1000.
    for (int mhz = 1; mhz <= 100; ++mhz) {
        char text[cmw_t6290::kMnemonicSize] = "-";
        cmw_t6290::Bandwidth_Enum_to_String(mhz * 1000, text);
        // An unknown bandwidth leaves the buffer as it was, so the "-" still being there means no
        // name. Callers must therefore fill the buffer themselves before the call.
        if (std::strcmp(text, "-") == 0)
            continue;
        ++named;
        char expected[8];
        // The mnemonic is padded to three digits and the SEM text is not: 5 MHz gives B005 and 5.
        std::snprintf(expected, sizeof expected, "B%03d", mhz);
        EXPECT_STREQ(text, expected);
        EXPECT_EQ(std::string(cmw_t6290::SemBandwidthText(mhz * 1000)), std::to_string(mhz));
    }
    EXPECT_EQ(named, 12);  // 5 to 25, 30, 40, 50, 60, 80, 90, 100
    char text[cmw_t6290::kMnemonicSize] = "";
    cmw_t6290::Bandwidth_Enum_to_String(30000, text);
    EXPECT_STREQ(text, "B030");
    EXPECT_STREQ(cmw_t6290::SemBandwidthText(30000), "30");
    char unchanged[cmw_t6290::kMnemonicSize] = "-";
    cmw_t6290::Bandwidth_Enum_to_String(70000, unchanged);
    EXPECT_STREQ(unchanged, "-");
    EXPECT_STREQ(cmw_t6290::SemBandwidthText(70000), "");

    // The index is the modulation code. Code 4 has a name on the CMW alone and code 5 on neither
    // model; "-" again means that the buffer was left untouched.
    const char* modulations[] = {"QPSK", "Q16", "Q64", "Q256", kCmw ? "BPSK" : "-", "-"};
    for (int m = 0; m < 6; ++m) {
        char out[cmw_t6290::kMnemonicSize] = "-";
        cmw_t6290::Modulation_Enum_to_String(m, out);
        EXPECT_STREQ(out, modulations[m]) << m;
    }
    EXPECT_STREQ(cmw_t6290::SpacingText(1), "S30K");
    EXPECT_STREQ(cmw_t6290::SpacingText(3), "");
}

TEST(Texts, LevelFloorsAndWaveformFiles) {
    // The two floors lie 5.2 dB apart, close to 10*log10(100/30) = 5.23. A bandwidth outside the
    // table gets -40.0.
    EXPECT_DOUBLE_EQ(cmw_t6290::Bandwidth_Enum_to_Level_Floor(30000), -38.2);
    EXPECT_DOUBLE_EQ(cmw_t6290::Bandwidth_Enum_to_Level_Floor(100000), -33.0);
    EXPECT_DOUBLE_EQ(cmw_t6290::Bandwidth_Enum_to_Level_Floor(12345), -40.0);
    // The floor rises with the bandwidth.
    double previous = -100.0;
    for (const int mhz : {5, 10, 15, 20, 25, 30, 40, 50, 60, 80, 90, 100}) {
        const double floor = cmw_t6290::Bandwidth_Enum_to_Level_Floor(mhz * 1000);
        // Equal neighbours are allowed, so the check catches a floor that falls and does not
        // demand a strict rise.
        EXPECT_GE(floor, previous) << mhz;
        previous = floor;
    }
    int files = 0;
    for (int mhz = 5; mhz <= 100; mhz += 5) {
        const std::string file = cmw_t6290::WaveformFileName(mhz * 1000);
        if (!file.empty()) {
            ++files;
            EXPECT_EQ(file, "KV110A_NRSub6G_" + std::to_string(mhz) + "MHz_64QAM_full_DL.wv");
        }
    }
    // An empty name means that there is no waveform. 25 MHz is such a case although it has a
    // mnemonic, so a valid bandwidth does not guarantee a file.
    EXPECT_EQ(files, 11);
    EXPECT_STREQ(cmw_t6290::WaveformFileName(25000), "");
}

TEST(Texts, Reliabilities) {
    const KORA_LogServicesHelper log;
    // Codes 1, 5 and -1 have no meaning of their own and become UNKNOWN. The conversion still
    // returns true for them, so the return value does not tell a known code from an unknown one.
    const std::pair<int, KORA_EQUIP_MEAS_RELIABILITY_TYPE> codes[] = {
        {0, KORA_EQUIP_MEAS_RELIABILITY_OK},
        {1, KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN},
        {2, KORA_EQUIP_MEAS_RELIABILITY_BUFFER_OVERFLOW},
        {3, KORA_EQUIP_MEAS_RELIABILITY_OVERDRIVEN},
        {4, KORA_EQUIP_MEAS_RELIABILITY_UNDERDRIVEN},
        {5, KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN},
        {6, KORA_EQUIP_MEAS_RELIABILITY_TIMEOUT_TRIGGER},
        {7, KORA_EQUIP_MEAS_RELIABILITY_ERROR_ACQUISITION},
        {8, KORA_EQUIP_MEAS_RELIABILITY_ERROR_SYNC},
        {-1, KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN},
    };
    for (const auto& [code, value] : codes) {
        KORA_EQUIP_MEAS_RELIABILITY_TYPE out = KORA_EQUIP_MEAS_RELIABILITY_OK;
        EXPECT_TRUE(cmw_t6290::ReliabilityIndicator_Convert(log, code, out));
        EXPECT_EQ(out, value) << code;
    }
    // An overall 0 lets the segment's code decide, so 0 with 3 gives OVERDRIVEN. An overall 2 or 6
    // wins over a good segment. An overall 3 does not: with segment 0 the result is OK.
    const std::tuple<int, int, KORA_EQUIP_MEAS_RELIABILITY_TYPE> selected[] = {
        {0, 3, KORA_EQUIP_MEAS_RELIABILITY_OVERDRIVEN},
        {2, 0, KORA_EQUIP_MEAS_RELIABILITY_BUFFER_OVERFLOW},
        {6, 0, KORA_EQUIP_MEAS_RELIABILITY_TIMEOUT_TRIGGER},
        {3, 0, KORA_EQUIP_MEAS_RELIABILITY_OK},
    };
    for (const auto& [overall, segment, value] : selected) {
        // Starting from UNKNOWN, which no row expects, shows that the call writes its result every
        // time.
        KORA_EQUIP_MEAS_RELIABILITY_TYPE out = KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN;
        EXPECT_TRUE(cmw_t6290::ReliabilityIndicator_Select(log, overall, segment, out));
        EXPECT_EQ(out, value) << overall << "," << segment;
    }
}

// ---- path-loss points -------------------------------------------------------------

// Losses of f / 1000 dB on paths 3 to 6, and 1.234 dB at 1950 MHz on path 4.
const char* const kCalibration =
    "configuration,path,frequency_mhz,loss_db\n"
    "5GNR_SUB6,3,1000,1.0\n5GNR_SUB6,3,4000,4.0\n"
    "5GNR_SUB6,4,1000,1.0\n5GNR_SUB6,4,1950,1.234\n5GNR_SUB6,4,4000,4.0\n"
    "5GNR_SUB6,5,1000,1.0\n5GNR_SUB6,5,4000,4.0\n"
    "5GNR_SUB6,6,1000,1.0\n5GNR_SUB6,6,4000,4.0\n";

// The constructor loads the calibration and then clears the recorded calls, so the counts below
// start with the first Collect. It uses EXPECT because a fatal ASSERT returns from the function,
// which a constructor does not allow.
struct PathLossStation : ListStation {
    PathLossStation() : ListStation(ModelProfile(), kCmw ? "RF1C" : "RA1") {
        std::string error;
        EXPECT_TRUE(manager->LoadCalibrationText(kCalibration, "test", error)) << error;
        manager->ClearCalls();
    }
    // Path 4 is the default for the generator's loss and path 5 for the analyzer's. Both
    // directions are collected in one call.
    void Collect(double generatorMHz, double analyzerMHz) {
        cmw_t6290::PathLoss_Points_Collect(log.helper, manager, &device, "5GNR_SUB6", "5GNR_SUB6", 4, 5,
                                           generatorMHz, analyzerMHz);
    }
    std::size_t LossCalls() const {
        std::size_t n = 0;
        for (const auto& call : manager->GetCalls())
            n += call.operation == "GetPathLoss";
        return n;
    }
    std::vector<std::string> LossCallPaths() const {
        std::vector<std::string> paths;
        for (const auto& call : manager->GetCalls()) {
            // The first argument of a GetPathLoss call is the path number. The order of the calls
            // is kept, so tests can check which direction was fetched first.
            if (call.operation == "GetPathLoss")
                paths.push_back(call.args.at(0));
        }
        return paths;
    }
    const kora::instrument::PathLossPoints& Points() { return State().m_PathLossPoints; }
};

TEST(PathLossPoints, OnePortBothDirectionsAndTheTolerance) {
    PathLossStation station;
    const std::string port = kCmw ? "RF1C" : "RA1";
    station.Collect(1950.000, 1760.0);
    // 1950.005 MHz is 5 kHz from the stored point and counts as the same one. The 1950.010 further
    // down is 10 kHz away and becomes a second point.
    station.Collect(1950.005, 1760.0);
    ASSERT_EQ(station.Points().size(), 1u);
    const PathLossTable& table = station.Points().at(port);
    EXPECT_EQ(table.m_GeneratorPointCount, 1);
    EXPECT_EQ(table.m_AnalyzerPointCount, 1);
    // Path 4 has its own entry of 1.234 dB at 1950 MHz. The analyzer's 1.76 dB is interpolated on
    // path 5 between 1000 and 4000 MHz.
    EXPECT_DOUBLE_EQ(table.m_Rows[0][PathLossTable::GeneratorLossDb], 1.234);
    EXPECT_DOUBLE_EQ(table.m_Rows[0][PathLossTable::AnalyzerLossDb], 1.76);
    EXPECT_EQ(station.LossCalls(), 2u);  // each point fetched once
    station.Collect(1950.010, 1760.0);
    EXPECT_EQ(station.Points().at(port).m_GeneratorPointCount, 2);
    EXPECT_EQ(station.Points().at(port).m_AnalyzerPointCount, 1);
    // The label is selected before every loss.
    const std::vector<std::string> calls = station.manager->GetCallStrings();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0].rfind("SetCalConfiguration(5GNR_SUB6)", 0), 0u) << calls[0];
    // The analyzer's loss on path 5 comes before the generator's, an order that decides what is
    // kept when a later step fails.
    EXPECT_EQ(calls[1].rfind("GetPathLoss(5,1760", 0), 0u) << calls[1];
    EXPECT_TRUE(station.Errors().empty());
}

TEST(PathLossPoints, CalibrationPathsOfTheDut) {
    struct Case {
        const char* name;
        const char* ports;  // MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG
        const char* receive;
        const char* transmit;
        std::vector<std::string> paths;  // of the losses fetched
        std::vector<std::string> keys;   // of the map
        const char* error;               // after "Error getting pathloss from: "
    };
    // The analyzer's connector is handled first, then the generator's. With receive paths "5,6"
    // and transmit path "3" the losses are fetched as 3, 5, 6; without them, as 5, 4, 4. A receive
    // list needs one path per generator connector. An error on the generator side leaves the
    // analyzer's RA3 point stored, while an error in the transmit paths or the port text stops the
    // work before any loss is fetched.
    const Case cases[] = {
        {"two generator ports and their paths",
         "1:RA3:RA1,RA2",
         "5,6",
         "3",
         {"3", "5", "6"},
         {"RA1", "RA2", "RA3"},
         ""},
        {"the defaults", "1:RA3:RA1,RA2", "", "", {"5", "4", "4"}, {"RA1", "RA2", "RA3"}, ""},
        {"one receive path for two ports",
         "1:RA3:RA1,RA2",
         "5",
         "",
         {"5"},
         {"RA3"},
         "Generator Port configuration is not valid"},
        {"two transmit paths", "1:RA3:RA1", "", "3,4", {}, {}, "Analyzer Port configuration is not valid"},
        {"a path that is no number", "1:RA3:RA1", "x", "", {"5"}, {"RA3"}, "invalid stoi argument"},
        {"a path out of range", "1:RA3:RA1", "99999999999", "", {"5"}, {"RA3"}, "stoi argument out of range"},
        {"a port text too long",
         "1:RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3RA3:RA1",
         "",
         "",
         {},
         {},
         "RF Port configuration is not valid"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PathLossStation station;
        station.Put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", c.ports);
        station.Put("MCI_RX_CAL_PATH_NUMBERS", c.receive);
        station.Put("MCI_TX_CAL_PATH_NUMBERS", c.transmit);
        station.Collect(2140.0, 1950.0);
        EXPECT_EQ(station.LossCallPaths(), c.paths);
        std::vector<std::string> keys;
        // The map is walked in key order, not in the order of insertion: RA3 is stored first but
        // listed last.
        for (const auto& entry : station.Points())
            keys.push_back(entry.first);
        EXPECT_EQ(keys, c.keys);
        // An empty error text in the row means that nothing may be logged.
        EXPECT_EQ(station.Errors(),
                  *c.error == '\0'
                      ? std::vector<std::string>()
                      : std::vector<std::string>({std::string("Error getting pathloss from: ") + c.error}));
    }
}

TEST(PathLossPoints, TheManagersFailureKeepsThePointsBefore) {
    PathLossStation station;
    // The failure is set for the generator's path and frequency. By then the analyzer's point at
    // 1950 MHz is stored and must stay, and the exception is turned into a log entry and does not
    // reach the caller.
    station.manager->InjectPathLossException("5GNR_SUB6", 4, 2140.0,
                                             KORA_Exception("no loss at 2140 MHz", 0));
    station.Collect(2140.0, 1950.0);
    EXPECT_EQ(station.Errors(),
              std::vector<std::string>({"Error getting pathloss from: no loss at 2140 MHz"}));
    ASSERT_EQ(station.Points().size(), 1u);
    EXPECT_EQ(station.Points().begin()->second.m_AnalyzerPointCount, 1);
    EXPECT_EQ(station.Points().begin()->second.m_GeneratorPointCount, 0);

    // Without a manager nothing is collected.
    station.log.Clear();
    // A null manager is accepted and reported as an error.
    cmw_t6290::PathLoss_Points_Collect(station.log.helper, nullptr, &station.device, "5GNR_SUB6", "5GNR_SUB6",
                                       4, 5, 600.0, 600.0);
    EXPECT_EQ(station.Errors(),
              std::vector<std::string>({"Error getting pathloss from: no path-loss manager"}));
}

TEST(PathLossPoints, AtMost2000PointsPerPortAndDirection) {
    PathLossStation station;
    // The loop runs once more than there are rows: 1000 to 2999 MHz fill rows 0 to 1999, and 3000
    // MHz is the one left out. Steps of 1 MHz are far beyond the tolerance, so no two points
    // merge, and the constant 1950 MHz adds a single analyzer point.
    for (int i = 0; i <= PathLossTable::kRows; ++i)
        station.Collect(1000.0 + i, 1950.0);
    const PathLossTable& table = station.Points().begin()->second;
    EXPECT_EQ(table.m_GeneratorPointCount, PathLossTable::kRows);
    EXPECT_DOUBLE_EQ(table.m_Rows[PathLossTable::kRows - 1][PathLossTable::GeneratorFrequencyMHz], 2999.0);
    const std::string port = station.Points().begin()->first;
    EXPECT_EQ(station.Errors(),
              std::vector<std::string>({"Path loss of port " + port +
                                        ": the generator already holds 2000 points, 3000.000 MHz "
                                        "left out"}));
}

// ---- path-loss tables ---------------------------------------------------------------

TEST(PathLossTables, OneTablePerDirectionWithItsActivation) {
    PathLossStation station;
    const std::string port = kCmw ? "RF1C" : "RA1";
    station.Collect(1950.0, 1760.0);
    station.State().PathLoss_Table_Create(station.log.helper, &station.device);
    const std::string generator = "KORA_PathLoss__RF_Generator_" + port;
    const std::string analyzer = "KORA_PathLoss__RF_Analyzer_" + port;
    // One command creates the table, activates it and asks for completion and errors. The loss is
    // written with two decimals, so 1.234 becomes 1.23. The CMW names the direction as the last
    // argument, the other model in the command header.
    const std::vector<std::string> cmw = {
        ":CONF:BASE:FDC:CTAB:CRE '" + generator + "',1950.000e+6,1.23;:CONF:FDC:ACT RF1C,'" + generator +
            "', TX;*OPC?;:SYST:ERR?;",
        ":CONF:BASE:FDC:CTAB:CRE '" + analyzer + "',1760.000e+6,1.76;:CONF:FDC:ACT RF1C,'" + analyzer +
            "', RX;*OPC?;:SYST:ERR?;"};
    const std::vector<std::string> t6290 = {
        ":CONF:BASE:FDC:CTAB:CRE '" + generator + "',1950.000e+6,1.23;:CONF:FDC:ACT:TX RA1,'" + generator +
            "';*OPC?;:SYST:ERR?;",
        ":CONF:BASE:FDC:CTAB:CRE '" + analyzer + "',1760.000e+6,1.76;:CONF:FDC:ACT:RX RA1,'" + analyzer +
            "';*OPC?;:SYST:ERR?;"};
    // The generator's table is written before the analyzer's, the reverse of the order in which
    // the points are collected.
    EXPECT_EQ(station.Sent(), kCmw ? cmw : t6290);
    EXPECT_TRUE(station.Errors().empty());
    EXPECT_TRUE(station.tester.Model().PendingErrors().empty());
}

TEST(PathLossTables, TheActivationsAndTheirCheckNumbers) {
    const std::string name = cmw_t6290::kModel.tableCreateName;
    struct Case {
        bool cmw;
        bool cmwH1, switchUnit;
        const char* activation;  // a piece of the generator table's command, "" when none is sent
        int txCheck, rxCheck;
    };
    // The simulated CMW has no switch unit, so it refuses the CMWS forms.
    const Case cases[] = {
        {true, true, false, ";:CONF:CMWS:FDC:ACT:TX RF1C,'", 248, 282},
        {true, false, true, ";:CONF:CMWS:FDC:ACT:TX RF1C,'", 255, 289},
        {false, false, false, "", 255, 282},
    };
    for (const Case& c : cases) {
        if (c.cmw != kCmw)
            continue;
        PathLossStation station;
        station.Collect(1950.0, 1760.0);
        // The flags are set between collecting and writing, so they affect the tables and not the
        // points.
        station.State().m_OptionCMW_H1 = c.cmwH1;
        station.State().m_SwitchUnit = c.switchUnit;
        station.State().PathLoss_Table_Create(station.log.helper, &station.device);
        if (*c.activation == '\0') {
            EXPECT_TRUE(station.Sent().empty());
            EXPECT_EQ(station.Errors(),
                      std::vector<std::string>({"Error: Function,Line: " + name + ",255: ",
                                                "Error: Function,Line: " + name + ",282: "}));
            continue;
        }
        ASSERT_EQ(station.Sent().size(), 2u);
        EXPECT_NE(station.Sent()[0].find(c.activation), std::string::npos) << station.Sent()[0];
        ASSERT_EQ(station.Errors().size(), 2u);
        // The text after the colon is the tester's reply: 1 for the completion query, then the
        // entry of its error queue.
        EXPECT_EQ(station.Errors()[0], "Error: Function,Line: " + name + "," + std::to_string(c.txCheck) +
                                           ": 1;-241,\"Hardware missing\"");
        EXPECT_EQ(station.Errors()[1].rfind(
                      "Error: Function,Line: " + name + "," + std::to_string(c.rxCheck) + ": ", 0),
                  0u);
    }
}

TEST(PathLossTables, NothingToWriteAndTheCommandLimit) {
    PathLossStation station;
    // With no points at all the call logs one error and sends nothing.
    station.State().PathLoss_Table_Create(station.log.helper, &station.device);
    EXPECT_TRUE(station.Sent().empty());
    EXPECT_EQ(station.Errors(),
              std::vector<std::string>({std::string("No valid path loss data: ") +
                                        cmw_t6290::kModel.tableCreateName + (kCmw ? ",223" : ",222")}));

    // 200 generator points do not fit one command: the first ones are sent.
    station.log.Clear();
    // A generator point such as ",1000.000e+6,1.00" takes 17 characters, so 200 of them need 3400,
    // well over the 2047 a command may have.
    for (int i = 0; i < 200; ++i)
        station.Collect(1000.0 + i, 1950.0);
    station.State().PathLoss_Table_Create(station.log.helper, &station.device);
    ASSERT_EQ(station.Sent().size(), 2u);
    const std::string command = station.Sent()[0];
    EXPECT_LE(command.size(), 2047u);
    // The lower bound shows that the command is filled close to its limit and not given up early.
    EXPECT_GT(command.size(), 1900u);
    // The closing queries must survive the cut: room is kept for them, and whole points are
    // dropped instead.
    EXPECT_EQ(command.substr(command.size() - 17), "*OPC?;:SYST:ERR?;");
    // One error is logged, for the generator; the analyzer's single point fits.
    ASSERT_EQ(station.Errors().size(), 1u);
    EXPECT_NE(station.Errors()[0].find("points left out"), std::string::npos) << station.Errors()[0];
    EXPECT_TRUE(station.tester.Model().PendingErrors().empty());
}

// A port names its tables inside a quoted command: one from the station that
// would change the command is refused with its points, the others are written.
TEST(PathLossTables, APortThatWouldChangeTheCommandIsLeftOut) {
    PathLossStation station;
    station.Collect(1950.0, 1760.0);
    auto& points = station.State().m_PathLossPoints;
    const std::string port = points.begin()->first;
    // The quote in the key would close the table name and let *RST through as a command of its
    // own. The points are copied from the good port, so the name is the one thing that can cause
    // the refusal.
    points[port + "';*RST;'"] = points.begin()->second;
    station.State().PathLoss_Table_Create(station.log.helper, &station.device);
    ASSERT_EQ(station.Sent().size(), 2u);  // the good port, both directions
    for (const std::string& command : station.Sent())
        EXPECT_EQ(command.find("*RST"), std::string::npos) << command;
    // The port is refused once for both directions, unlike a name that is too long, which is
    // logged for each table.
    ASSERT_EQ(station.Errors().size(), 1u);
    EXPECT_EQ(station.Errors()[0].rfind("RF port \"" + port + "';*RST;'\" refused: ", 0), 0u)
        << station.Errors()[0];
}

TEST(PathLossTables, ATableNameBeyondItsLimitIsLoggedAndTheOtherPortsAreStillWritten) {
    PathLossStation station;
    station.Collect(1950.0, 1760.0);
    auto& points = station.State().m_PathLossPoints;
    const std::string port = points.begin()->first;
    // A port of 37 characters takes both table names (prefixes of 28 and 27) past the 63 a name may hold.
    const std::string longPort = port + std::string(37 - port.size(), 'X');
    // With 37 characters the names reach 28 + 37 = 65 and 27 + 37 = 64. One character less would
    // bring the analyzer's name to exactly 63, which fits, and just one error would be logged.
    points[longPort] = points.begin()->second;
    station.State().PathLoss_Table_Create(station.log.helper, &station.device);

    ASSERT_EQ(station.Sent().size(), 2u);  // the short port, both directions
    for (const std::string& command : station.Sent())
        EXPECT_EQ(command.find(longPort), std::string::npos) << command;
    // Each direction builds its own table name, so the same port is reported twice, the generator
    // first.
    EXPECT_EQ(station.Errors(),
              std::vector<std::string>(
                  {"Path loss table of port " + longPort + " not written: its name KORA_PathLoss__RF_Generator_" +
                       longPort + " is longer than 63 characters",
                   "Path loss table of port " + longPort + " not written: its name KORA_PathLoss__RF_Analyzer_" +
                       longPort + " is longer than 63 characters"}));
}

}  // namespace
