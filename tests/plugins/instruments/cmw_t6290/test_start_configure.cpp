// Start's Configure against the tester simulator: the waveform file and its
// check, the trigger types, the RF ports, the duplex texts, refused inputs,
// and the emission-mask areas from templates made for the test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "KORA_Exception.h"
#include "ListConfigure.h"
#include "list_station.h"

namespace {

using namespace cmw_t6290_test;

// True if the piece occurs anywhere in at least one message. With no messages the answer is false,
// so a negative check passes on an empty list as well; tests that need a message to be there ask
// for it separately.
bool AnyWith(const std::vector<std::string>& sent, const std::string& piece) {
    for (const std::string& message : sent) {
        if (message.find(piece) != std::string::npos)
            return true;
    }
    return false;
}

// Copies at most one byte less than the field holds and fills the rest of that range with zeros.
// The last byte is not written and must already be zero to end a path that fills the field. An
// empty path clears the text, which means "no user file".
void SetWaveformFile(ListStation& station, const char* path) {
    std::strncpy(station.Inputs().m_RFGenWaveformFile, path, sizeof station.Inputs().m_RFGenWaveformFile - 1);
}

// Sets the bandwidth and the spacing both in the first carrier and in the common inputs, so the
// two never disagree within a test. The numbers are cast directly: 30000 is the 30 MHz carrier,
// and a spacing of 0 is sent as S15K.
void SetBandwidth(ListStation& station, int bandwidthKhz, int spacing) {
    KORA_Algorithm_Vantor_SUB6_Inputs& in = station.Inputs();
    in.m_CarrierData[0].m_Bandwidth = static_cast<NR5G_Bandwidth>(bandwidthKhz);
    in.m_CarrierData[0].m_SubCarrierSpacing = static_cast<NR5G_SCS>(spacing);
    in.m_Bandwidth = in.m_CarrierData[0].m_Bandwidth;
    in.m_SubCarrierSpacing = in.m_CarrierData[0].m_SubCarrierSpacing;
}

// The place named in the "Unknown bandwidth" lines. It comes from the model's own names, so one
// helper serves both plug-ins.
std::string ProgramName() {
    return std::string(cmw_t6290::kModel.programsClass) + "::" + cmw_t6290::kModel.startConfigureName;
}

// Three ways to the file name: from the bandwidth, with the directory depending on the tester (C:
// for the CMW-H1, D: otherwise); no match, which logs an error and leaves the bare directory; and
// the user's path, which is sent as given.
TEST(StartConfigure, TheWaveformFileOfTheCmw) {
    if (!kCmw)
        GTEST_SKIP() << "the T6290's generator sends CW";
    struct Case {
        const char* name;
        sim::TesterProfile profile;
        int bandwidthKhz;
        int spacing;
        // Empty for none. A path given here also keeps the bandwidth from being reported: the last
        // two rows both use 25 MHz, and only the one without a file expects an error.
        const char* userFile;
        const char* expectedFile;  // in the ARB commands
        std::vector<std::string> errors;
    };
    const Case cases[] = {
        {"CMW-H1 at 100 MHz",
         sim::CmwH1Profile(),
         100000,
         1,
         "",
         "C:\\ProgramData\\Rohde-Schwarz\\CMW\\data\\waveform\\library1\\KV110A_NRSub6G_100MHz_64QAM_full_DL."
         "wv",
         {}},
        {"25 MHz has no file",
         sim::CmwProfile(),
         25000,
         0,
         "",
         "D:\\Rohde-Schwarz\\CMW\\data\\waveform\\library1\\",
         {"Unknown bandwidth Type at [" + ProgramName() + ",2279]"}},
        {"a user file whatever the bandwidth",
         sim::CmwProfile(),
         25000,
         0,
         "E:\\Waves\\My NR 25MHz.wv",
         "E:\\Waves\\My NR 25MHz.wv",
         {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListStation station(c.profile, "RF1C");
        SetBandwidth(station, c.bandwidthKhz, c.spacing);
        SetWaveformFile(station, c.userFile);
        // The result is not checked here, since the subject is the command and the log; the file
        // check and its result have a test of their own.
        station.start->Configure();
        // The closing quote and semicolon belong to the piece searched for, so the path must end
        // there. Without them the bare directory of the 25 MHz row would also match a message with
        // a file name behind it.
        EXPECT_TRUE(
            AnyWith(station.Sent(), std::string(":SOUR:GPRF:GEN:ARB:FILE '") + c.expectedFile + "';"));
        EXPECT_TRUE(AnyWith(station.Sent(), ":SOUR:GPRF:GEN:ARB:FILE?;"));
        std::vector<std::string> errors = station.Errors();
        EXPECT_EQ(errors, c.errors);
    }
}

// The lookup by bandwidth runs on the T6290 too and logs its error, but the result has no use
// there: Configure still returns true, no file command is sent and the generator stays on CW.
TEST(StartConfigure, TheT6290ReportsABandwidthWithoutAFileAndSendsCw) {
    if (kCmw)
        GTEST_SKIP() << "the T6290's case";
    ListStation station;
    SetBandwidth(station, 25000, 0);
    EXPECT_TRUE(station.start->Configure());
    EXPECT_EQ(station.Errors(),
              std::vector<std::string>({"Unknown bandwidth Type at [" + ProgramName() + ",2030]"}));
    EXPECT_FALSE(AnyWith(station.Sent(), "ARB:FILE"));
    EXPECT_TRUE(AnyWith(station.Sent(), ":SOUR:GPRF:GEN:BBM CW;"));
}

TEST(StartConfigure, TheCmwFileCheckIgnoresCaseAndReportsAMissingFile) {
    if (!kCmw)
        GTEST_SKIP() << "the T6290 has no file to check";
    {
        ListStation station;
        // Replaces the answer to the file query with the same path in capitals. The comparison
        // must take it as equal, because a tester may give the path back in another case than it
        // was sent.
        station.tester.Model().AddAnswerFault(
            {sim::AnswerFault::Kind::Replace, "ARB:FILE?", 1,
             "\"D:\\ROHDE-SCHWARZ\\CMW\\DATA\\WAVEFORM\\LIBRARY1\\KV110A_NRSUB6G_20MHZ_64QAM_FULL_DL.WV\"",
             0});
        EXPECT_TRUE(station.start->Configure());
        EXPECT_TRUE(station.Errors().empty());
    }
    {
        ListStation station;
        // An empty quoted text stands for a file that the tester did not load. Configure then
        // fails, and the line names the expected path in lower case.
        station.tester.Model().AddAnswerFault({sim::AnswerFault::Kind::Replace, "ARB:FILE?", 1, "\"\"", 0});
        EXPECT_FALSE(station.start->Configure());
        EXPECT_EQ(station.Errors(),
                  std::vector<std::string>(
                      {"Error: ARB Waveform File "
                       "[d:\\rohde-schwarz\\cmw\\data\\waveform\\library1\\kv110a_nrsub6g_20mhz_"
                       "64qam_full_dl.wv] not found."}));
    }
    {
        // The CMW-H1 has its own form of this message: the library directory keeps its capitals,
        // the file name is in lower case, and there is a blank after the full stop. The text is
        // compared as a whole, so that blank matters.
        ListStation station(sim::CmwH1Profile(), "RF1C");
        SetWaveformFile(station, "E:\\Mine\\Test.WV");
        station.tester.Model().AddAnswerFault({sim::AnswerFault::Kind::Replace, "ARB:FILE?", 1, "\"\"", 0});
        EXPECT_FALSE(station.start->Configure());
        EXPECT_EQ(station.Errors(),
                  std::vector<std::string>(
                      {"Error: ARB Waveform File "
                       "[C:\\ProgramData\\Rohde-Schwarz\\CMW\\data\\waveform\\library1\\test.wv] "
                       "not found. "}));
    }
}

// Switching the waveform off affects the CMW alone. It must send neither the file command nor the
// query, because without a file the check would have nothing to compare and would fail the start.
TEST(StartConfigure, WithoutTheWaveformTheCmwSetsUpItsCwFirstAndChecksNoFile) {
    ListStation station;
    station.Inputs().m_RFGenEnableWaveform = false;
    EXPECT_TRUE(station.start->Configure());
    const std::vector<std::string> sent = station.Sent();
    EXPECT_FALSE(AnyWith(sent, "ARB:FILE"));
    if (kCmw) {
        // Stops the test before the fixed positions below are read from a list that is too short.
        // Entry 0 is the reset, entry 1 the generator and entry 2 the start of the measurement's
        // set-up.
        ASSERT_GE(sent.size(), 3u);
        EXPECT_EQ(
            sent[1],
            ":ROUT:GPRF:GEN:SCEN:SAL RF1C,TX1;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM CW;"
            ":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST ON;:SOUR:GPRF:GEN:STAT OFF;*OPC?;:SYST:ERR?;");
        EXPECT_EQ(sent[2].rfind(":CONF:NRS:MEAS:MEV:DMOD FDD;", 0), 0u) << sent[2];
    } else {
        // The T6290 ignores the switch: its CW prefix as always.
        EXPECT_EQ(sent[1].rfind(":ROUT:GPRF:GEN:SCEN:SAL RA18,TX1;", 0), 0u) << sent[1];
    }
}

// Each path holds a character that could end the quoted text or the command: a quote, a semicolon,
// a line feed or a double quote. The CMW must refuse it for both trigger types, with one error
// line and no generator set-up.
TEST(StartConfigure, ARefusedWaveformPathSendsNoGeneratorSetUp) {
    for (const char* path : {"D:\\x';*RST;'.wv", "D:\\a;b.wv", "D:\\a\nb.wv", "D:\\a\"b.wv"}) {
        SCOPED_TRACE(path);
        for (const int trigger : {0, 1}) {
            ListStation station;
            SetWaveformFile(station, path);
            // 0 is a Tx start and 1 an Rx start. They differ after the refusal: Tx goes on to the
            // measurement's set-up, Rx has nothing more to send.
            station.BaseInputs().m_TriggerType = static_cast<std::uint8_t>(trigger);
            // The T6290 never sends the path.
            EXPECT_EQ(station.start->Configure(), !kCmw);
            EXPECT_FALSE(AnyWith(station.Sent(), "ARB:FILE"));
            // The quote at the end of the piece is needed. The ordinary reset also begins with
            // "*RST;" but goes on with "*CLS", so only the text taken from the path would match.
            EXPECT_FALSE(AnyWith(station.Sent(), "*RST;'"));
            if (kCmw) {
                ASSERT_EQ(station.Errors().size(), 1u);
                EXPECT_EQ(station.Errors()[0].rfind("Waveform file path refused", 0), 0u)
                    << station.Errors()[0];
                // A Tx start still sets up the measurement.
                EXPECT_EQ(AnyWith(station.Sent(), ":CONF:NRS:MEAS:MEV:DMOD FDD;"), trigger == 0);
            }
        }
    }
    // The counterpart to the refusals: a drive colon, backslashes, hyphens, blanks and brackets
    // are ordinary in a path and must pass.
    EXPECT_TRUE(cmw_t6290::WaveformPathSendable("D:\\Rohde-Schwarz\\My File (1).wv"));
}

// The trigger type and the RX self-test together decide which halves of the set-up are sent: Rx
// gives the generator, Tx the measurement as well, and the self-test takes the generator away from
// either.
TEST(StartConfigure, TheTriggerTypesAndTheRxSelfTest) {
    {
        // "Rx" with the RX self-test: ports, levels, the reset, nothing else.
        ListStation station;
        station.BaseInputs().m_TriggerType = 1;
        station.BaseInputs().m_RxSelfTestMode = KORA_RX_SELF_TEST_MODE_ON;
        EXPECT_TRUE(station.start->Configure());
        EXPECT_EQ(station.Sent(), std::vector<std::string>({"*RST;*CLS;*OPC?;:SYST:ERR?;"}));
        // The level limits are written into the inputs even when no generator command follows, so
        // this value does not depend on the messages.
        EXPECT_EQ(station.Inputs().m_DLLevelUpperLimit, 0.0);
    }
    {
        // "Rx": the generator alone (the CMW with its file, checked), then the
        // usage of the T6290's switch unit.
        ListStation station;
        station.BaseInputs().m_TriggerType = 1;
        EXPECT_TRUE(station.start->Configure());
        const std::vector<std::string> cmw = {
            "*RST;*CLS;*OPC?;:SYST:ERR?;",
            ":ROUT:GPRF:GEN:SCEN:SAL RF1C,TX1;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM ARB;"
            ":SOUR:GPRF:GEN:ARB:FILE "
            "'D:\\Rohde-Schwarz\\CMW\\data\\waveform\\library1\\KV110A_NRSub6G_20MHz_64QAM_full_"
            "DL.wv';:SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST ON;:SOUR:GPRF:GEN:STAT "
            "OFF;*OPC?;:SYST:ERR?;",
            ":SOUR:GPRF:GEN:ARB:FILE?;"};
        // The third message tells the switch unit which outputs to use: RA18 names the group with
        // eight OFF values, then RA1 alone is switched on. In that order the group command cannot
        // undo the single one.
        const std::vector<std::string> t6290 = {
            "*RST;*CLS;*OPC?;:SYST:ERR?;",
            ":ROUT:GPRF:GEN:SCEN:SAL RA18,TX1;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM CW;"
            ":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST ON;:SOUR:GPRF:GEN:STAT OFF;*OPC?;:SYST:ERR?;",
            "CONFigure:GPRF:GEN:USAGe:TX:ALL "
            "RA18,OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF;:CONFigure:GPRF:GEN:USAGe:TX RA1, ON;"};
        EXPECT_EQ(station.Sent(), kCmw ? cmw : t6290);
    }
    {
        // "Tx" with the RX self-test: the measurement without the generator.
        ListStation station;
        station.BaseInputs().m_RxSelfTestMode = KORA_RX_SELF_TEST_MODE_ON;
        EXPECT_TRUE(station.start->Configure());
        // The piece is short on purpose: it also occurs in the T6290's usage command, so that has
        // to stay away along with the routing and the list set-up.
        EXPECT_FALSE(AnyWith(station.Sent(), "GPRF:GEN"));
        EXPECT_TRUE(AnyWith(station.Sent(), ":CONF:NRS:MEAS:MEV:DMOD FDD;"));
        EXPECT_TRUE(AnyWith(station.Sent(), "SEM:AREA1"));
    }
}

// Shows how the text "1:RF3C:RF1C,RF3O" is used: the middle part is the analyzer port, the last
// part the list of generator ports, from which the mask of receive chains picks one.
TEST(StartConfigure, PortsFromTheDutConfigurationAndTheSecondReceiveChain) {
    if (!kCmw)
        GTEST_SKIP() << "the CMW's connectors without a switch unit";
    // Bit 1 (value 2) of the active carrier's receive-chain mask selects the
    // second generator connector; bit 0 alone does not.
    struct Case {
        std::uint16_t mask;
        const char* generator;
        const char* tx;
    };
    // Masks 2 and 3 both have bit 1 set, so they take the second entry, RF3O, with TX2. Mask 1 has
    // just bit 0 and takes RF1C with TX1.
    for (const Case& c : {Case{1, "RF1C", "TX1"}, Case{2, "RF3O", "TX2"}, Case{3, "RF3O", "TX2"}}) {
        SCOPED_TRACE(c.mask);
        ListStation station;
        station.Put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "1:RF3C:RF1C,RF3O");
        // The mask is set in the carrier and in the common inputs alike, so the two cannot
        // contradict each other.
        station.Inputs().m_CarrierData[0].m_SelectedRxChainMask = c.mask;
        station.Inputs().m_SelectedRxChainMask = c.mask;
        EXPECT_TRUE(station.start->Configure());
        const cmw_t6290::AlgorithmState& state = station.State();
        // The list is kept whole whatever the mask selects; the connector chosen from it is in
        // m_GeneratorPort.
        EXPECT_STREQ(state.m_GeneratorPortList, "RF1C,RF3O");
        EXPECT_STREQ(state.m_GeneratorPort, c.generator);
        EXPECT_STREQ(state.m_AnalyzerPort, "RF3C");
        EXPECT_STREQ(state.m_TxConverter, c.tx);
        // The receive converter follows the analyzer port RF3C and not the mask, so it is RX2 in
        // all three cases.
        EXPECT_STREQ(state.m_RxConverter, "RX2");
        EXPECT_TRUE(AnyWith(station.Sent(),
                            ":ROUT:GPRF:GEN:SCEN:SAL " + std::string(c.generator) + "," + c.tx + ";"));
        EXPECT_TRUE(AnyWith(station.Sent(), ":ROUT:NRS:MEAS:SCEN:SAL RF3C,RX2;"));
    }
}

// A port text from the station that would change a command (a ';', a quote,
// a double quote or a control character) is refused: Start's Configure fails
// with a line naming it and sends nothing, and the state keeps no part of it.
TEST(StartConfigure, APortTextThatWouldChangeACommandIsRefused) {
    struct Case {
        const char* name;
        std::string devicePort;  // RF_PORT_ID
        std::string dutPorts;    // the DUT's RF port configuration ("" for none)
        std::string shown;       // the port as the line names it
    };
    // A port that the model under test accepts. Each row spoils it in one place, so the refusal
    // can only come from the added character.
    const std::string good = kCmw ? "RF1C" : "RA1";
    const Case cases[] = {
        {"a command after the port", good + ";*RST", "", good + ";*RST"},
        {"a quote", good + "'", "", good + "'"},
        {"a double quote", "\"" + good, "", "\"" + good},
        {"a control character", good + "\t", "", good + "\\x09"},
        {"the DUT's analyzer", good, "1:" + good + ";*RST:" + good, good + ";*RST"},
        {"the DUT's generator list", good, "1:" + good + ":" + good + ",RA2;*CLS", good + ",RA2;*CLS"},
    };
    // The last two rows have a good device port and a bad one in the DUT's configuration, in the
    // analyzer part or in the second entry of the generator list. One bad entry is enough to
    // refuse the start, and the line then shows the whole list.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ListStation station(ModelProfile(), c.devicePort);
        if (!c.dutPorts.empty())
            station.Put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", c.dutPorts);
        // Refusal comes before the reset: the list of sent messages must be empty, whereas a
        // normal start sends the reset as its first message.
        EXPECT_FALSE(station.start->Configure());
        EXPECT_TRUE(station.Sent().empty()) << station.Sent().front();
        const std::vector<std::string> errors = station.Errors();
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_EQ(errors[0],
                  "RF port \"" + c.shown +
                      "\" refused: it holds ';', a quote or a control character (fix RF_PORT_ID of the "
                      "device or the DUT's RF port configuration); nothing is sent with it");
        const cmw_t6290::AlgorithmState& state = station.State();
        // All five texts must read "UNKNOWN", even where just the analyzer port was bad. A good
        // generator port is not kept beside a refused one.
        for (const char* text : {state.m_GeneratorPort, state.m_AnalyzerPort, state.m_GeneratorConnectorGroup,
                                 state.m_TxConverter, state.m_RxConverter})
            EXPECT_STREQ(text, "UNKNOWN");
        EXPECT_STREQ(state.m_GeneratorPortList, "");
        // The tester's level limits still reach the inputs.
        EXPECT_EQ(station.Inputs().m_DLLevelLowerLimit, -145.0);
    }
}

// The text has two parts where the valid one above has three. This is not logged as an error with
// a false result: the exception leaves Configure and goes to the caller, before the reset or
// anything else is sent.
TEST(StartConfigure, AMalformedPortConfigurationReachesTheHost) {
    ListStation station;
    station.Put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", "RF1C:RF1O");
    try {
        station.start->Configure();
        // Reached only if Configure returned normally. FAIL ends the test at this point, so the
        // check after the handler is made for the exception case alone.
        FAIL() << "no exception";
    } catch (const KORA_Exception& e) {
        EXPECT_STREQ(e.get_ExceptionText(), "RF Port configuration is not valid");
    }
    EXPECT_TRUE(station.Sent().empty());
}

TEST(StartConfigure, DuplexTextsAndTheListTriggerMode) {
    if (kCmw) {
        // TDD without the option: the missing option is reported, the duplex
        // text stays empty (the tester refuses it) and the trigger mode is SEGM.
        ListStation station(sim::CmwProfile().Without("KM6000"), "RF1C");
        // 1 is TDD. The carrier is otherwise as the station sets it up, so what is reported comes
        // from the option that was taken out of the profile.
        station.Inputs().m_CarrierData[0].m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(1);
        // Configure carries on after the missing option has been logged and sends the command with
        // an empty duplex text; the result is false in the end. The list trigger mode is still the
        // one for TDD.
        EXPECT_FALSE(station.start->Configure());
        EXPECT_TRUE(AnyWith(station.Sent(), ":CONF:NRS:MEAS:MEV:DMOD ;"));
        EXPECT_TRUE(AnyWith(station.Sent(), ":TRIG:NRS:MEAS:MEV:LIST:MODE SEGM;"));
        ASSERT_FALSE(station.Errors().empty());
        EXPECT_EQ(station.Errors()[0], "5GNR Sub6 KM6000 Software Option is NOT available");
    }
    ListStation station;
    station.Inputs().m_CarrierData[0].m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(1);
    EXPECT_TRUE(station.start->Configure());
    EXPECT_TRUE(AnyWith(station.Sent(), ":CONF:NRS:MEAS:MEV:DMOD TDD;"));
    // Empties the record of the good TDD start, whose messages would otherwise answer the searches
    // that follow.
    station.Clear();
    // 7 is no known mode. The duplex text is left empty as with the missing option, but the
    // trigger mode becomes ONCE, because the mode is not TDD.
    station.Inputs().m_CarrierData[0].m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(7);
    station.start->Configure();
    ASSERT_FALSE(station.Errors().empty());
    EXPECT_EQ(station.Errors()[0], "unknown 5GNR Sub6 Duplexing Mode");
    EXPECT_TRUE(AnyWith(station.Sent(), ":CONF:NRS:MEAS:MEV:DMOD ;"));
    EXPECT_TRUE(AnyWith(station.Sent(), ":TRIG:NRS:MEAS:MEV:LIST:MODE ONCE;"));
}

TEST(StartConfigure, ThirtyAndFiveMegahertzCarriersAreTakenByTheTester) {
    // 30 MHz has its texts like every other bandwidth.
    {
        ListStation station;
        SetBandwidth(station, 30000, 0);
        // The first error line is added to the failure message only if there is one, as taking it
        // from an empty list would be undefined.
        EXPECT_TRUE(station.start->Configure()) << (station.Errors().empty() ? "" : station.Errors()[0]);
        EXPECT_TRUE(AnyWith(station.Sent(), ":CONF:NRS:MEAS:MEV:BWC S15K,B030;"));
        EXPECT_TRUE(AnyWith(station.Sent(), ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN30 ON,"));
        EXPECT_TRUE(station.Errors().empty());
    }
    // 5 MHz: the mask's third area (5 to 6 MHz, 1 MHz measurement bandwidth)
    // is a single point, which the tester takes.
    {
        ListStation station;
        SetBandwidth(station, 5000, 0);
        EXPECT_TRUE(station.start->Configure()) << (station.Errors().empty() ? "" : station.Errors()[0]);
        // Half the measurement bandwidth is taken off at both ends: 5 + 0.5 = 5.5 and 6 - 0.5 =
        // 5.5, so start and stop are the same.
        EXPECT_TRUE(AnyWith(station.Sent(), ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA3:CBAN5 ON,5.50e+6,5.50e+6,"));
        EXPECT_TRUE(station.Errors().empty());
    }
}

TEST(StartConfigure, TheFirmware38CommandsOfTheCmw) {
    if (!kCmw)
        GTEST_SKIP() << "CMW firmware";
    ListStation station(sim::CmwProfile().WithFirmware("4.0.5"), "RF1C");
    // The flag is already in the state before Start runs. If it were missing, the commands below
    // would be those of the older set and their mismatch would be hard to read, so the test stops
    // here.
    ASSERT_TRUE(station.State().m_Firmware38);
    EXPECT_TRUE(station.start->Configure());
    EXPECT_TRUE(AnyWith(station.Sent(),
                        ":CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;:CONF:NRS:MEAS:LIST:PLC:MODE GLOB;"
                        ":CONF:NRS:MEAS:MEV:PLC 3;"));
    // The next comparison is for the complete list, so the messages of Start have to be gone.
    station.Clear();
    station.Inputs().m_MeasTxEvm = true;
    // One resource block starting at block 5. Both numbers come back in the segment's PUSC command
    // as "1,5".
    station.Inputs().m_CarrierData[0].m_ULRBNumberOf = 1;
    station.Inputs().m_CarrierData[0].m_ULRBStart = 5;
    EXPECT_TRUE(station.measure->Configure());
    // One message for the single segment. As just the EVM measurement is switched on above, MOD
    // has ON entries while SEM, ACLR and POW are sent with theirs OFF.
    EXPECT_EQ(
        station.Sent(),
        std::vector<std::string>(
            {":CONF:NRS:MEAS:LIST:SEGM1:SET 10, 23.00,FDD,OB1,OFF,0,NS01;"
             ":CONF:NRS:MEAS:LIST:SEGM1:CCALl:TXBWidth:SCSPacing S15K;:CONF:NRS:MEAS:LIST:SEGM1:TXBW:OFFS 0;"
             ":CONF:NRS:MEAS:LIST:SEGM1:CBAN B020;:CONF:NRS:MEAS:LIST:SEGM1:FREQ 1950.000e+6;"
             ":CONF:NRS:MEAS:LIST:SEGM1:BWP:PUSC:DMTA BWP0, 1, 2, 1;"
             ":CONF:NRS:MEAS:LIST:SEGM1:BWP:PUSC:DMTB BWP0, 1, 2, 1;"
             ":CONF:NRS:MEAS:LIST:SEGM1:BWP:PUSC:DFTP BWP0,OFF;:CONF:NRS:MEAS:LIST:SEGM1:TAP 3;"
             ":CONF:NRS:MEAS:LIST:SEGM1:ALL:PUSC A, 14, 0, OFF, 1,5, QPSK;"
             ":CONF:NRS:MEAS:MEV:LIST:SEGM1:MOD 3,ON,ON,OFF,OFF,OFF,OFF;"
             ":CONF:NRS:MEAS:MEV:LIST:SEGM1:SEM 1,OFF,OFF,OFF;:CONF:NRS:MEAS:MEV:LIST:SEGM1:ACLR "
             "1,OFF,OFF,OFF,OFF;"
             ":CONF:NRS:MEAS:MEV:LIST:SEGM1:POW 3,OFF;:SOUR:GPRF:GEN:LIST:RFL 1,-60.000;"
             ":SOUR:GPRF:GEN:LIST:FREQ 1,2140.000e6;:SOUR:GPRF:GEN:LIST:MOD 1,ON;*OPC?;:SYST:ERR?;"}));
    EXPECT_TRUE(station.Errors().empty());
}

// ---- emission-mask areas ----------------------------------------------------

KORA_NR_SEM_limits_Map Template(
    std::initializer_list<std::pair<const int, KORA_NR_SEM_limits_Information>> areas) {
    // The key is the area's number, negative for the lower side and positive for the upper. The
    // values are start, stop and measurement bandwidth in MHz, then the limit. The function gives
    // a braced list its type, so that it can be written straight into a call.
    return KORA_NR_SEM_limits_Map(areas);
}

// The edges sent are drawn in by half the measurement bandwidth: 0 to 1 with 0.5 becomes 0.25 to
// 0.75, and 5 to 10 with 1 becomes 5.5 to 9.5. Entries with negative keys are sent nowhere; they
// matter for the count, half of which is the number of upper areas tried.
TEST(SemLimitAreas, TheAreasSentAndKept) {
    ListStation station;
    cmw_t6290::AlgorithmState& state = station.State();
    // Area 2 of a 100 MHz carrier.
    cmw_t6290::SEM_Limit_Areas_Send(state,
                                    Template({{-2, {0, 0, 0, 0}},
                                              {-1, {0, 0, 0, 0}},
                                              {1, {0.0, 1.0, 0.5, -24.0}},
                                              {2, {5.0, 10.0, 1.0, -13.0}}}),
                                    100000);
    EXPECT_EQ(station.Sent(), std::vector<std::string>({
                                  ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN100 ON,0.25e+6,0.75e+6,-24.00,K030;",
                                  ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA2:CBAN100 ON,5.50e+6,9.50e+6,-13.00,M1;",
                              }));
    // All four entries count, though two commands were sent: 4 / 2 = 2 upper areas.
    EXPECT_EQ(state.m_SemAreaCount, 4);
    // The arrays start at 0, so index 1 is area 2. They keep the edges after the half bandwidth
    // has been taken off, the same values as in the command.
    EXPECT_EQ(std::vector<double>({state.m_SemAreaStart[1], state.m_SemAreaStop[1], state.m_SemAreaLimit[1]}),
              std::vector<double>({5.5, 9.5, -13.0}));

    // Area 1 of a carrier of 40 MHz or less is "PC1" whatever its width; a
    // narrow further area "K030"; an area at -999 is left out and the next
    // keeps its number; a key the template did not create is skipped.
    station.Clear();
    cmw_t6290::SEM_Limit_Areas_Send(state,
                                    Template({{-4, {0, 0, 0, 0}},
                                              {-3, {0, 0, 0, 0}},
                                              {-2, {0, 0, 0, 0}},
                                              {1, {0.0, 1.0, 1.0, -13.0}},
                                              {2, {-999.0, 5.0, 1.0, -10.0}},
                                              {4, {5.0, 6.0, 0.1, -25.0}}}),
                                    40000);
    EXPECT_EQ(station.Sent(), std::vector<std::string>({
                                  ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA1:CBAN40 ON,0.50e+6,0.50e+6,-13.00,PC1;",
                              }));
    // Six entries: areas 1 to 3 only (area 4 is past half the count).
    EXPECT_EQ(state.m_SemAreaCount, 6);

    // More upper areas than the state keeps: ten.
    KORA_NR_SEM_limits_Map wide;
    // Twelve areas on each side make 24 entries, so half the count is 12 and the limit of ten has
    // to come from the sending itself.
    for (int k = 1; k <= 12; ++k) {
        wide[-k] = {0, 0, 0, 0};
        wide[k] = {static_cast<double>(k), k + 1.0, 1.0, -10.0};
    }
    station.Clear();
    cmw_t6290::SEM_Limit_Areas_Send(state, wide, 20000);
    EXPECT_EQ(station.Sent().size(), 10u);
    // The last area sent is number 10, from 10 to 11 with a bandwidth of 1, hence 10.5 at both
    // ends. Areas 11 and 12 are dropped without a command.
    EXPECT_EQ(station.Sent().back(),
              ":CONF:NRS:MEAS:MEV:LIM:SEM:AREA10:CBAN20 ON,10.50e+6,10.50e+6,-10.00,M1;");
}

}  // namespace
