// The five algorithms in the host's call order against the Falvo simulator:
// one sequence-mode test end to end, the self-test gate, and two sessions of
// one process on their own connections.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "FalvoAlgorithms.h"
#include "falvo_station.h"
#include "kora_sim/falvo_simulator.h"
#include "kora_test/decimal_comma_locale.h"

namespace {

using falvo_test::ConfigFor;
using falvo_test::Station;
using kora::sim::falvo::EntryKind;
using kora::sim::falvo::FalvoSimulator;
using kora::sim::falvo::Options;

// A running simulator for one test. Create it before the Station, whose configuration needs its
// port; being declared first, it also outlives the Station's connection.
struct Tester {
    // The options are adjusted in the initializer because the simulator takes them at
    // construction.
    explicit Tester(Options options = {}) : simulator(Scaled(std::move(options))) {
        EXPECT_TRUE(simulator.Start());
    }
    static Options Scaled(Options options) {
        // Overrides a time scale given by the test; the other options, such as the faults, pass
        // through unchanged.
        options.timeScale = 0.001;
        return options;
    }
    // Goes through the whole transcript and counts the entries in which the simulator recorded a
    // warning.
    int Warnings() const {
        int warnings = 0;
        for (const auto& entry : simulator.Transcript())
            warnings += entry.kind == EntryKind::Warning ? 1 : 0;
        return warnings;
    }
    FalvoSimulator simulator;
};

// The steps of one test in the host's order; false at the first step that fails.
struct HostTest {
    // Keeps only a reference, so the Station has to outlive the test run.
    explicit HostTest(Station& station) : s(station) {}

    // The order in which the host calls the algorithms within each step.
    std::vector<KORA_Algorithm*> All() {
        return {&s.SequenceControl(), &s.Init(), &s.Start(), &s.Measure(), &s.Stop()};
    }
    bool Run() {
        bool ok = true;
        // The call stands left of && so that each algorithm gets the step even after an earlier
        // one failed; the other way round, the first failure would skip the rest.
        for (KORA_Algorithm* a : All())
            ok = a->Initialize() && ok;
        // Only a failed Initialize ends the run early. From PreSequence on, a failure is kept in
        // ok and the later steps still run, so tests can check what they do after it.
        if (!ok)
            return false;
        // The carrier as the framework would have set it from band and channel.
        KORA_SUB6_CC_Data& first = s.Inputs().m_CarrierData[0];
        // Set between Initialize and PreSequence, so that the later steps work with it. The value
        // is in MHz: the receive-triggered test finds it in the simulator as 3500000000.
        first.m_DLFrequencyMHz = 3500;
        first.m_ULFrequencyMHz = 3500;
        s.Inputs().m_SegmentDurationMs = 10;
        for (KORA_Algorithm* a : All())
            ok = a->PreSequence() && ok;
        // All five algorithms finish one step before the next begins, so the Stop step's Configure
        // runs before the Start step's Execute.
        for (auto step : {&KORA_Algorithm::Configure, &KORA_Algorithm::Execute, &KORA_Algorithm::Collect,
                          &KORA_Algorithm::Process, &KORA_Algorithm::Report, &KORA_Algorithm::ResetActions}) {
            for (KORA_Algorithm* a : All())
                ok = (a->*step)() && ok;
        }
        return ok;
    }
    Station& s;
};

TEST(FalvoAlgorithms, OneTransmitTestFromConnectToShutdown) {
    Tester t;
    Station station(ConfigFor(t.simulator.Port()));
    // Switches on the one measurement of this test, before Run initializes the algorithms. Without
    // such an attribute no power would be asked for.
    ASSERT_TRUE(station.Measure().AddAttribute("NR_MEAS_UL_POWER", "TRUE"));
    HostTest test(station);
    EXPECT_TRUE(test.Run()) << station.log.Text();
    EXPECT_TRUE(station.log.Contains("DeviceInfo: Equipment: Brenwick,Falvo-5G,SIM0001,1.0.0 "));
    const auto& out = station.Measure().EquipmentOutputs();
    EXPECT_EQ(out.m_PowerReliability, 1);
    EXPECT_EQ(out.m_PowerMeasCount, 1);
    EXPECT_NEAR(out.m_PowerAvg, 21.0, 1.0);  // the reference level 33 dBm less the waveform's 12 dB
    EXPECT_EQ(station.Measure().Averages(), 1u);
    EXPECT_EQ(t.simulator.TokenHolder(5), 0);  // released once the run started
    EXPECT_EQ(t.Warnings(), 0);
    EXPECT_FALSE(station.Inputs().m_MeasULPower);  // ResetActions
    EXPECT_TRUE(station.SequenceControl().Shutdown());
    // After a shutdown the shared object stays usable and shows its idle values: socket 0 and
    // token number -1.
    EXPECT_EQ(station.Utility().m_hSocket, 0);
    EXPECT_EQ(station.Utility().m_TokenNumber, -1);
    // Read last, so that errors logged by Shutdown count too. Each one is reported as a failure of
    // its own.
    for (const std::string& error : station.log.Errors())
        ADD_FAILURE() << error;
}

// Only Configure of the Start step runs here. It takes the token, and as its Execute never follows
// to release it, Shutdown has to.
TEST(FalvoAlgorithms, ShutdownGivesAHeldTokenBack) {
    Tester t;
    Station station(ConfigFor(t.simulator.Port()));
    ASSERT_TRUE(station.SequenceControl().Initialize());
    ASSERT_TRUE(station.Start().Initialize());
    ASSERT_TRUE(station.Start().Configure()) << station.log.Text();
    // The simulator names the holder by number, and 0 stands for nobody.
    EXPECT_EQ(t.simulator.TokenHolder(5), 1);
    EXPECT_TRUE(station.SequenceControl().Shutdown());
    // The release is a command without a reply, so Shutdown may return before the simulator has
    // acted on it. The loop polls up to 200 times at 5 ms, about one second, and stops as soon as
    // the token is free.
    for (int i = 0; i < 200 && t.simulator.TokenHolder(5) != 0; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(t.simulator.TokenHolder(5), 0);
    const std::vector<std::string> sent = station.SentCommands();
    // The release must be the last command sent, since nothing may follow it on a connection that
    // is being closed.
    EXPECT_EQ(sent.back(), "*WAI; TOK5:REL;");
}

TEST(FalvoAlgorithms, SelfTestOnTouchesNeitherTheTesterNorTheSession) {
    Tester t;
    Station station(ConfigFor(t.simulator.Port()));
    ASSERT_TRUE(station.SequenceControl().AddAttribute("TX_SELF_TEST_MODE", "ON"));
    HostTest test(station);
    EXPECT_TRUE(test.Run());
    EXPECT_TRUE(station.SequenceControl().Shutdown());
    // Uses the lookup that makes nothing. Utility() would create the object and so defeat the
    // check.
    EXPECT_EQ(station.UtilityInSession(), nullptr);
    EXPECT_EQ(t.simulator.ConnectionsAccepted(), 0);
}

TEST(FalvoAlgorithms, AnUnsupportedTesterOrNoConnectionFailsTheInitialize) {
    Options options;
    options.model = kora::sim::falvo::Model::Unsupported;
    Tester t(options);
    Station station(ConfigFor(t.simulator.Port()));
    // The connection itself succeeds here; the Initialize fails on the model the simulator
    // reports.
    EXPECT_FALSE(station.SequenceControl().Initialize());
    EXPECT_TRUE(station.log.Contains("Unsupport tester!"));
    // A configuration without a CONNECT entry gives no address to open, so this Initialize fails
    // earlier, at the connection.
    Station nowhere("RF_PORT_ID=1");
    EXPECT_FALSE(nowhere.SequenceControl().Initialize());
    EXPECT_TRUE(nowhere.log.Contains("Invalid TCP/IP handle"));
}

TEST(FalvoAlgorithms, TwoSessionsOfOneProcessKeepTheirOwnConnections) {
    Tester t;
    Station first(ConfigFor(t.simulator.Port()));
    // Both Stations use the same port and device type, so only their sessions can keep the
    // connections apart.
    Station second(ConfigFor(t.simulator.Port()));
    ASSERT_TRUE(first.SequenceControl().Initialize());
    ASSERT_TRUE(second.SequenceControl().Initialize());
    EXPECT_EQ(t.simulator.ConnectionsAccepted(), 2);
    EXPECT_NE(first.Utility().m_hSocket, second.Utility().m_hSocket);
    // The first session's connection still answers after the second opened.
    std::string reply;
    // Sent through the first session's device after the second has connected. A handle shared by
    // the process would show up here or in the comparison above.
    EXPECT_EQ(falvo::Instrument_Send(&first.log.helper, &first.device, "*OPC?", &reply, 5000),
              falvo::kSuccess);
    // The reply is handed over with its line feed still on it.
    EXPECT_EQ(reply, "1\n");
    EXPECT_EQ(t.simulator.Transcript(1).back().kind, EntryKind::Reply);
}

TEST(FalvoAlgorithms, WithoutTheTokenTheTestSendsNothingThatChangesTheTester) {
    Options options;
    options.faults.refuseTokens = true;
    Tester t(options);
    Station station(ConfigFor(t.simulator.Port()));
    ASSERT_TRUE(station.Measure().AddAttribute("NR_MEAS_UL_POWER", "TRUE"));
    HostTest test(station);
    // Run goes on after the refusal, so the commands checked below include those of the later
    // steps.
    EXPECT_FALSE(test.Run());
    // The flag is on the device, which all five algorithms share, so one step's failure is visible
    // to the others.
    EXPECT_EQ(station.device.m_NoDataCollectedFlag, 1);
    for (const std::string& command : station.SentCommands()) {
        // Three kinds of command may pass: the identification, the reading of the error list, and
        // token commands. The last two must stand at the start of the command, so one that merely
        // contains "TOK" further on is not let through.
        const bool allowed = command.find("*IDN?") != std::string::npos ||
                             command.rfind("CHAN1;*WAI;ERR:ALL?", 0) == 0 || command.rfind("TOK", 0) == 0;
        EXPECT_TRUE(allowed) << command;
    }
    EXPECT_TRUE(station.log.Contains("*** PRIOR ERROR: NO DATA COLLECTED ***"));
}

}  // namespace

namespace {

TEST(FalvoAlgorithms, AReceiveTriggeredTestRunsItsSequenceInStartExecute) {
    Tester t;
    Station station(ConfigFor(t.simulator.Port()));
    // Set on the sequence control but acted on by the Start step, so this also checks that the
    // trigger type travels through the session.
    ASSERT_TRUE(station.SequenceControl().AddAttribute("BASE_COMMON_TRIGGER_TYPE", "Rx"));
    ASSERT_TRUE(station.Measure().AddAttribute("NR_MEAS_UL_POWER", "TRUE"));
    HostTest test(station);
    EXPECT_TRUE(test.Run()) << station.log.Text();
    const std::vector<std::string> sent = station.SentCommands();
    // A continuous wave at the plain downlink; the Measure step, which computes
    // the downlink with the offset the Start step recorded, sends no other.
    EXPECT_EQ(t.simulator.Setting("VSG", "FREQ"), std::optional<std::string>("3500000000"));
    EXPECT_NE(
        std::find_if(sent.begin(), sent.end(),
                     [](const std::string& c) { return c.find("WAVE:GEN:CWAV 0,0;") != std::string::npos; }),
        sent.end());
    EXPECT_EQ(station.Measure().EquipmentOutputs().m_PowerReliability, 1);
    EXPECT_EQ(t.simulator.TokenHolder(5), 0);
}

TEST(FalvoAlgorithms, TheInitModesOfThePresequence) {
    Tester t;
    Station station(ConfigFor(t.simulator.Port()));
    ASSERT_TRUE(station.SequenceControl().Initialize());
    ASSERT_TRUE(station.Init().Initialize());
    ASSERT_TRUE(station.Start().Initialize());
    // Drops the commands of the connect, so that the check for an empty list sees only what the
    // presequence sends.
    station.log.Clear();
    station.Inputs().m_InitMode = 1;
    EXPECT_TRUE(station.Init().PreSequence());
    EXPECT_TRUE(station.SentCommands().empty());
    // An unknown mode is logged but does not fail the presequence.
    station.Inputs().m_InitMode = 6;
    EXPECT_TRUE(station.Init().PreSequence());
    EXPECT_TRUE(station.log.Contains("unhandled eInitMode"));
    // The log is not cleared between modes, so the messages add up; each text looked for belongs
    // to one mode only.
    station.Inputs().m_InitMode = 3;
    EXPECT_TRUE(station.Init().PreSequence());
    EXPECT_TRUE(station.log.Contains("Rx frequency adjust skip. "));
    EXPECT_TRUE(station.Utility().m_TokenHeld);  // kept for the Start step
}

TEST(FalvoAlgorithms, ARefusedTokenFailsThePresequenceProgramButNotThePresequence) {
    Options options;
    options.faults.refuseTokens = true;
    Tester t(options);
    Station station(ConfigFor(t.simulator.Port()));
    ASSERT_TRUE(station.SequenceControl().Initialize());
    ASSERT_TRUE(station.Init().Initialize());
    ASSERT_TRUE(station.Start().Initialize());
    station.Inputs().m_InitMode = 3;
    // Asks for the path that resets the tester, which needs the token. The refusal leaves its
    // trace in the log only, and PreSequence still returns true.
    station.Inputs().m_ForceLegacyFreqAdjust = true;
    EXPECT_TRUE(station.Init().PreSequence());
    EXPECT_TRUE(station.log.Contains("Tester reset skipped: the tester token is not held"));
}

TEST(FalvoAlgorithms, TheMeasureStepClearsTheOneShotFrequencyErrorFlag) {
    Tester t;
    Station station(ConfigFor(t.simulator.Port()));
    // The cast gives the list a single element type: Measure() returns the derived class, and a
    // braced list of mixed pointer types would not compile in a range-for.
    for (KORA_Algorithm* a :
         {&station.SequenceControl(), &station.Start(), static_cast<KORA_Algorithm*>(&station.Measure())})
        ASSERT_TRUE(a->Initialize());
    // Must run before the Measure step, which logs the downlink placed here. For channel 636074
    // that is 3000 MHz + (636074 - 600000) * 0.015 MHz = 3541.110 MHz. No carrier is set by hand
    // as in HostTest, so the default one applies.
    ASSERT_TRUE(station.Start().Configure());
    // Raised by hand so that the check after Configure can see it being cleared.
    station.BaseInputs().m_EquipSegmentFlag = true;
    station.Inputs().m_MeasEstSen = true;
    ASSERT_TRUE(station.Measure().Configure());
    EXPECT_FALSE(station.BaseInputs().m_EquipSegmentFlag);
    // The downlink frequency the Start step placed the default carrier at
    // (n78, channel 636074).
    EXPECT_TRUE(station.log.Contains(
        "Rx Freq Adjust -- bEnableRxFreqErrorMeasurement = 1, dFreq_Dnlink_MHz = 3541.110MHz, "
        "pInputs->dRxFreqErrCWOffsetKHz = 50.000KHz;"))
        << station.log.Text();
}

}  // namespace

namespace {

TEST(FalvoAlgorithms, CapturesAndTimeStampsWhenSwitchedOn) {
    Tester t;
    // Both switches come from the device configuration, not from algorithm attributes.
    Station station(ConfigFor(t.simulator.Port(), "|SaveCapture=TRUE|SEQUENCE_TIMESTAMPS=TRUE"));
    ASSERT_TRUE(station.Measure().AddAttribute("NR_MEAS_UL_POWER", "TRUE"));
    ASSERT_TRUE(station.Measure().AddAttribute("NR_MEAS_OBW", "TRUE"));
    HostTest test(station);
    EXPECT_TRUE(test.Run()) << station.log.Text();
    const std::vector<std::string> captures = t.simulator.Captures();
    // One capture for each of the two measurements switched on. The check is fatal because the
    // loop below would pass on an empty list.
    ASSERT_EQ(captures.size(), 2u) << station.log.Text();
    for (const std::string& capture : captures) {
        EXPECT_TRUE(capture.rfind("/Capture/POW_N", 0) == 0 || capture.rfind("/Capture/OBW_N", 0) == 0)
            << capture;
        EXPECT_NE(capture.find("MHz_"), std::string::npos) << capture;
        // The suffix has six characters, hence the 6.
        EXPECT_EQ(capture.substr(capture.size() - 6), ".iqvsa") << capture;
    }
    const std::vector<std::string> sent = station.SentCommands();
    // Looks for the query as a whole command, which reads the time stamps back; the next check
    // covers switching them on.
    EXPECT_NE(std::find(sent.begin(), sent.end(), "SEQ:EXEC:TST?"), sent.end());
    EXPECT_NE(std::find_if(sent.begin(), sent.end(),
                           [](const std::string& c) {
                               // The '#' opens a length-prefixed block that carries the sequence.
                               // Both conditions are put to the same command, so the switch has to
                               // be inside the sequence definition and not sent on its own.
                               return c.rfind("SYS; SEQ1:DEF:INP #", 0) == 0 &&
                                      c.find("SEQ:EXEC:TST:STAT ON;") != std::string::npos;
                           }),
              sent.end());
}

TEST(FalvoAlgorithms, AFetchStatusShowsInTheReliability) {
    Options options;
    // Makes the simulator answer the power fetch with status -12.
    options.faults.statuses.push_back({0, "POW?", -12});
    Tester t(options);
    Station station(ConfigFor(t.simulator.Port()));
    ASSERT_TRUE(station.Measure().AddAttribute("NR_MEAS_UL_POWER", "TRUE"));
    HostTest test(station);
    // The result is left unchecked, as only the reliability matters here: 6 in place of the 1 of a
    // good reading.
    test.Run();
    EXPECT_EQ(station.Measure().EquipmentOutputs().m_PowerReliability, 6);
}

TEST(FalvoAlgorithms, TheTestersNumbersReadTheSameUnderADecimalCommaLocale) {
    // One test of every transmit measurement, in the C locale and in one whose
    // decimal separator is a comma: the tester's "23.52" must not read 23.
    const auto run = [](bool comma) {
        // Declared first, so the Tester and the Station are built, used and torn down under the
        // chosen locale.
        kora_test::DecimalCommaLocale locale;
        if (!comma)
            locale.Restore();
        else if (locale.name() == nullptr)
            ADD_FAILURE() << "no locale with a decimal comma is installed";
        Options options;
        // Values with a fraction, because a reader that stops at the point would give 23 and 1234,
        // while whole numbers would hide the mistake.
        options.ulPowerDbm = 23.52;
        options.freqErrorHz = 1234.5;
        Tester t(options);
        Station station(ConfigFor(t.simulator.Port()));
        for (const char* name : {"NR_MEAS_UL_POWER", "NR_MEAS_TX_EVM", "NR_MEAS_TX_FREQERROR", "NR_MEAS_ACLR",
                                 "NR_MEAS_SEM", "NR_MEAS_OBW"})
            EXPECT_TRUE(station.Measure().AddAttribute(name, "TRUE"));
        HostTest test(station);
        EXPECT_TRUE(test.Run()) << station.log.Text();
        // The lambda returns by value, so the outputs are copied before the Station and its
        // algorithms are destroyed.
        return station.Measure().EquipmentOutputs();
    };
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment c = run(false);
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment de = run(true);
    // Ties the C run to the simulator's setting. Otherwise two runs that were wrong in the same
    // way would still agree.
    EXPECT_DOUBLE_EQ(c.m_PowerAvg, 23.52);
    const std::pair<const char*, double KORA_Algorithm_Vantor_SUB6_Outputs_Equipment::*> fields[] = {
        {"power", &KORA_Algorithm_Vantor_SUB6_Outputs_Equipment::m_PowerAvg},
        {"EVM", &KORA_Algorithm_Vantor_SUB6_Outputs_Equipment::m_EvmData},
        {"frequency error", &KORA_Algorithm_Vantor_SUB6_Outputs_Equipment::m_FreqErrorAvg},
        {"OBW", &KORA_Algorithm_Vantor_SUB6_Outputs_Equipment::m_Obw},
        {"ACLR margin", &KORA_Algorithm_Vantor_SUB6_Outputs_Equipment::m_AclrWorstMargin},
        {"SEM margin", &KORA_Algorithm_Vantor_SUB6_Outputs_Equipment::m_SemWorstMargin},
    };
    // Exact equality is intended: the same text must give the same double in either locale, with
    // no tolerance.
    for (const auto& [name, field] : fields)
        EXPECT_EQ(de.*field, c.*field) << name;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(de.m_Aclr[i], c.m_Aclr[i]) << "ACLR " << i;
    // Power and offset are compared area by area, since the worst margin alone could agree while a
    // single area differs.
    for (int i = 0; i < 12; ++i) {
        EXPECT_EQ(de.m_SemAreas[i].m_Power, c.m_SemAreas[i].m_Power) << "SEM area " << i;
        EXPECT_EQ(de.m_SemAreas[i].m_Offset, c.m_SemAreas[i].m_Offset) << "SEM area " << i;
    }
    // Shows that the comma run took a good reading, so the equal values are not just two sets of
    // defaults.
    EXPECT_EQ(de.m_PowerReliability, 1);
}

}  // namespace
