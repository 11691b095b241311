// Whole tests of the Kelpa plug-in against the simulator's Kelpa profiles,
// driven as the host drives them: the one-time preparation and the preset, a
// Start, Measure and Stop that configure and upload both lists, the fetch,
// and the equipment outputs each Measure step fills from it; the list that
// never ends; the frequency-offset presequence in both modes; the texts the
// station gives that are refused before they reach a command.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "kelpa_station.h"
#include "kora/winpath.h"
#include "kora_sim/tester.h"
#include "kora_sim/tester/kelpa.h"

namespace {

namespace sim = kora::sim::tester;

// Used twice by SimStation: as the VISA address in the station text and as the resource the
// in-process tester is created on. Both have to name the same resource for the plug-in's traffic
// to reach the model.
constexpr const char* kResource = "TCPIP0::kelpa-sim::inst0::INSTR";

// Couples the plug-in's algorithms with one simulated tester. The base is built first, then the
// model, then the tester that takes the model, so destruction runs the other way round and the
// tester goes before the algorithms. Each station has its own model and so its own transcript,
// while kelpa::Instrument() and kelpa::Prepared() carry over from one station to the next.
struct SimStation : kelpa_test::Algorithms {
    explicit SimStation(sim::TesterProfile profile = sim::KelpaKx3517cProfile(), const char* port = "RFIO1")
        : Algorithms(std::string("VISA=") + kResource + "|RF_PORT_ID=" + port),
          model(std::make_shared<sim::TesterModel>(std::move(profile))),
          tester(model, kResource) {
        // EXPECT is needed here: ASSERT returns from the function it stands in, which a
        // constructor does not allow.
        EXPECT_TRUE(tester.registered());
        // Set on each algorithm in the constructor, so it is in place before a test can call the
        // first Initialize.
        for (KORA_Algorithm* algorithm : algorithms)
            algorithm->AddAttribute("TX_SELF_TEST_MODE", "OFF");
    }

    std::vector<std::string> Received() const { return model->ReceivedMessages(); }
    // Whether the messages hold `wanted` in this order (others between them).
    bool InOrder(const std::vector<std::string>& wanted) const {
        // Works on a copy of the messages, so the iterators stay valid throughout the search.
        const std::vector<std::string> seen = Received();
        auto at = seen.begin();
        for (const std::string& message : wanted) {
            at = std::find(at, seen.end(), message);
            if (at == seen.end())
                return false;
            // Steps past the match, so one message cannot serve two wanted texts. With {"*OPC?",
            // "*OPC?"} wanted and a single "*OPC?" received, the second search starts behind it,
            // reaches the end and the answer is false.
            ++at;
        }
        return true;
    }
    // Compares whole messages. A text that is only part of a longer command does not count, so
    // tests that want a fragment to be absent walk Received() and use find instead.
    bool Sent(const std::string& message) const {
        const std::vector<std::string> seen = Received();
        return std::find(seen.begin(), seen.end(), message) != seen.end();
    }
    // rfind with position 0 can match only at the start of the line, which makes this a prefix
    // test. Callers can leave off the changing tail of a log line.
    bool Logged(const std::string& prefix) const {
        for (const KORA_LogLine& line : log.Lines())
            if (line.text.rfind(prefix, 0) == 0)
                return true;
        return false;
    }

    // The sequence control's Initialize. The preparation runs once in the
    // process; when an earlier test ran it, this tester's identity and
    // options are read here as it would have read them.
    void Initialize() {
        // Has to be read before the call below, which runs the preparation if it is still due.
        // Read afterwards, it could no longer tell an earlier test's preparation from this one's.
        const bool prepared = kelpa::Instrument().Prepared();
        // A failed ASSERT leaves only this helper. The calling test carries on, so a failure here
        // may be followed by others that merely result from it.
        ASSERT_TRUE(SequenceControl().Initialize());
        if (prepared) {
            // The identity and the option flag belong to the process, not to the station. Without
            // this refresh a test would work with the model and options of the previous test's
            // tester, for example with the KW2034A-D24 option missing after a profile that had it
            // removed.
            kelpa::io::IdentityCheck();
            kelpa::Prepared().optionPresent =
                kelpa::io::OptionListQuery().find("KW2034A-D24") != std::string::npos;
        }
    }
    // The sequence control's Initialize and Configure, the Init, Start and
    // Stop steps' Initialize and the Start's Configure.
    void Open() {
        // The order follows the host: the sequence control prepares and presets the tester, and
        // the steps are initialized after it. Measure and Stop are only initialized here, because
        // their Configure depends on the inputs a test sets after Open.
        Initialize();
        ASSERT_TRUE(SequenceControl().Configure());
        ASSERT_TRUE(Init().Initialize());
        ASSERT_TRUE(Start().Initialize());
        ASSERT_TRUE(Start().Configure());
        ASSERT_TRUE(Measure().Initialize());
        ASSERT_TRUE(Stop().Initialize());
    }
    // The Measure step configured, the lists uploaded and run, the results
    // fetched and collected.
    bool RunMeasure() {
        // The short circuit keeps the order and stops at the first failure. Measure has to be
        // configured before Stop, since Stop's Configure uploads the lists that Measure has added
        // to.
        if (!Measure().Configure() || !Stop().Configure() || !SequenceControl().Execute() ||
            !Measure().Execute())
            return false;
        // Kept in a variable and not returned at once. Measure().Collect() stands on the left of
        // the &&, so it also runs after a failed fetch, and the tests can see how the step behaves
        // without data.
        const bool collected = SequenceControl().Collect();
        return Measure().Collect() && collected;
    }
    const KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& Outputs() { return Measure().EquipmentOutputs(); }

    // Declared before the tester because members are initialized in this order and the tester is
    // built from the model. Swapping the two lines would hand the tester a pointer that is not yet
    // constructed.
    std::shared_ptr<sim::TesterModel> model;
    sim::InProcessTester tester;
};

// Sets up one 20 MHz TDD carrier; the bandwidth is in kHz. Uplink and downlink share 3550.29 MHz,
// which the tests expect back as 3550290000 Hz in the list and as 3.55029e+009 in the correction
// commands. The measurement flags are left to the caller.
void SetNr78Tdd(KORA_Algorithm_Vantor_SUB6_Inputs& in, std::uint32_t segmentMs) {
    in.m_CarrierData[0].m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(1);
    in.m_CarrierData[0].m_Bandwidth = static_cast<NR5G_Bandwidth>(20000);
    in.m_CarrierData[0].m_ULFrequencyMHz = 3550.29;
    in.m_CarrierData[0].m_DLFrequencyMHz = 3550.29;
    in.m_CarrierData[0].m_ULRBStart = 0;
    in.m_CarrierData[0].m_ULRBNumberOf = 51;
    in.m_ULPowerRefLevel = 30;
    in.m_SegmentDurationMs = segmentMs;
}

// Checks one run from both ends: first the list as the tester understood it, then the outputs
// decoded from its answer. The simulator's numbers mostly differ from each other, so a value read
// from the wrong position generally shows up as a mismatch.
TEST(KelpaStation, ATddTestOfEveryMeasurementFillsTheOutputsFromTheSimulatorsLayouts) {
    SimStation station;
    station.Open();
    KORA_Algorithm_Vantor_SUB6_Inputs& in = station.Inputs();
    // 50 ms are shared out as 25 ms for the first acquisition and 25 ms for the five others, 5 ms
    // each. Taking 1 ms of recovery from every one gives the 24 and 4 ms expected below.
    SetNr78Tdd(in, 50);
    in.m_MeasULPower = in.m_MeasTxEvm = in.m_MeasTxFreqError = in.m_MeasTxIbe = in.m_MeasTxSpecFlatness =
        true;
    in.m_MeasSem = in.m_MeasAclr = in.m_MeasObw = true;
    ASSERT_TRUE(station.RunMeasure()) << station.log.Text();
    EXPECT_TRUE(station.log.Errors().empty()) << station.log.Text();

    // Six acquisitions on the tester (SEM and ACLR), the analyses on the
    // first two; one source step; one correction set on the port for both
    // directions; the adapter routed to RFIO1.
    station.model->Inspect<sim::KelpaState>([](const sim::KelpaState& s) {
        // ASSERT inside the lambda returns from the lambda only. It guards the at() calls that
        // follow, and the output checks after Inspect still run if it fails.
        ASSERT_TRUE(s.analyzerList.has_value());
        ASSERT_EQ(s.analyzerList->size(), 6u);
        EXPECT_EQ(s.analyzerList->at(0).durationMs, 24);  // 25 ms less the recovery
        EXPECT_EQ(s.analyzerList->at(1).durationMs, 4);   // (50 - 25) / 5 less the recovery
        EXPECT_DOUBLE_EQ(s.analyzerList->at(0).frequency, 3550290000);
        ASSERT_EQ(s.analyzerList->at(0).analyses.size(), 1u);
        // The masks are written as sums of their bits: 3585 here and 768 on the second
        // acquisition. They have no bit in common, so no analysis is asked for twice.
        EXPECT_EQ(s.analyzerList->at(0).analyses[0].bitmap, 2048u + 1024u + 1u);
        EXPECT_EQ(s.analyzerList->at(0).analyses[0].expectedPowerDbm, 20);  // TDD: reference - 10
        ASSERT_EQ(s.analyzerList->at(1).analyses.size(), 1u);
        EXPECT_EQ(s.analyzerList->at(1).analyses[0].bitmap, 512u + 256u);
        EXPECT_EQ(s.analyzerList->at(0).mpaPath, "RFIO1");
        ASSERT_TRUE(s.sourceList.has_value());
        EXPECT_EQ(s.sourceList->size(), 1u);
        EXPECT_EQ(s.mpadInput, "RFIO1");
        // The port number is the bit position: RFIO1 gives 1 << 1 = 2, just as RFIO3 gives 8 in
        // the routing test further down.
        EXPECT_EQ(s.mpadOutputBitmap, 2);
        EXPECT_TRUE(s.correctionsOn);
        const auto set = s.corrections.find({true, 1});
        ASSERT_NE(set, s.corrections.end());
        EXPECT_EQ(set->second.port, "RFIO1");
        EXPECT_EQ(set->second.direction, "BOTH");
        // Two pairs of frequency and loss, as in the "3.55029e+009,0,3.55029e+009,0" of the
        // dialogue test. Equal uplink and downlink frequencies are not merged into one point.
        EXPECT_EQ(set->second.points.size(), 2u);
    });

    const auto& out = station.Outputs();
    const double p = 20.15;  // expected power + the simulator's offset
    EXPECT_EQ(out.m_PowerMeasCount, 1);
    EXPECT_EQ(out.m_PowerReliability, 1);
    EXPECT_NEAR(out.m_PowerAvg, p, 1e-9);
    EXPECT_EQ(out.m_TxQualityMeasCount, 1);
    EXPECT_NEAR(out.m_EvmData, 1.2, 1e-9);
    EXPECT_NEAR(out.m_EvmDmrs, 1.1, 1e-9);
    EXPECT_NEAR(out.m_EvmDmrsMax, 1.1, 1e-9);  // both take the first number
    // The simulator's 12 Hz divided by the carrier in MHz gives parts per million, about 0.00338.
    // The result is that small, hence the tighter tolerance.
    EXPECT_NEAR(out.m_FreqErrorAvg, 12 / 3550.29, 1e-12);
    EXPECT_NEAR(out.m_OriginOffset, -46.5, 1e-9);
    EXPECT_NEAR(out.m_FlatnessR1, 1.2, 1e-9);
    EXPECT_NEAR(out.m_FlatnessR2, 1.6, 1e-9);  // a real maximum, not -999
    EXPECT_NEAR(out.m_FlatnessR12, 1.4, 1e-9);
    EXPECT_NEAR(out.m_FlatnessR21, 1.9, 1e-9);
    EXPECT_NEAR(out.m_MaxPeakR2, 0.8, 1e-9);
    // In-band emission from the 13 numbers.
    EXPECT_NEAR(out.m_IbeWorstMargin, 9.5, 1e-9);
    EXPECT_EQ(out.m_IbeWorstRB, 12);
    EXPECT_NEAR(out.m_IbeGeneralMargin, 10.4, 1e-9);
    EXPECT_EQ(out.m_IbeGeneralRB, 40);
    EXPECT_NEAR(out.m_IbeIqImageMargin, 8.5, 1e-9);
    EXPECT_EQ(out.m_IbeIqImageRB, 17);
    EXPECT_NEAR(out.m_IbeCarrierLeakageMargin, 13.0, 1e-9);
    // The details flag was not set by this test, so the margins and resource blocks above have to
    // be available without it.
    EXPECT_FALSE(in.m_MeasTxIbeDetails);
    // SEM and ACLR from the second acquisition, whose values the simulator
    // sets 0.01 apart from the first's.
    const double p2 = p + 0.01;
    EXPECT_EQ(out.m_SemMeasCount, 1);
    for (int i = 0; i < 6; ++i) {
        // The twelve areas are two runs of six: 0 to 5, then 6 to 11 with values 0.3 lower. With
        // p2 = 20.16, area 0 is -34.84, area 1 is -36.84 and area 6 is -35.14.
        EXPECT_NEAR(out.m_SemAreas[i].m_Power, p2 - 55 - 2 * i, 1e-9) << i;
        EXPECT_NEAR(out.m_SemAreas[6 + i].m_Power, p2 - 55.3 - 2 * i, 1e-9) << i;
    }
    // ACLR: UTRA -2, UTRA -1, NR -1, NR +1, UTRA +1, UTRA +2 as positive dB.
    const double aclr[6] = {48.51, 44.21, 41.31, 41.61, 44.01, 48.81};
    EXPECT_EQ(out.m_AclrMeasCount, 1);
    for (int i = 0; i < 6; ++i) {
        EXPECT_NEAR(out.m_Aclr[i], aclr[i], 1e-9) << i;
        // With a measurement count of 1 there is nothing to compare against, so the worst value
        // equals the value itself. A start value left in m_AclrWorst would show here.
        EXPECT_NEAR(out.m_AclrWorst[i], aclr[i], 1e-9) << i;
    }
    EXPECT_EQ(out.m_ObwMeasCount, 1);
    EXPECT_NEAR(out.m_Obw, 19.08, 1e-9);
    EXPECT_TRUE(station.Measure().Report()) << station.log.Text();
    // Called while the simulated tester still exists; the station's destructor takes it away at
    // the end of the scope.
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

// The lines in which the models differ, in the order they come.
struct ModelDialogue {
    const char* name;
    // A function and not a finished profile, so each pass builds a fresh one that its station can
    // take over.
    sim::TesterProfile (*profile)();
    std::vector<std::string> presetLines;  // after the loss tables are deleted
    // The complete routing message, compared as a whole by InOrder.
    std::string routing;
    std::vector<std::string> correctionSets;  // up to "CORR:CSET:ALL 1"
};

// Builds one expected list from the texts shared by all three models and the pieces that differ,
// then matches it in a single InOrder call. A command that is sent but at the wrong time therefore
// fails too.
TEST(KelpaStation, TheDialogueOfOneTestInItsOrder) {
    // The correction sets follow the ports. Where one port serves both directions there is one set
    // with two points and BOTH; the KX2861A has separate input and output ports and gets two sets
    // of one point each.
    const ModelDialogue models[] = {
        {"KX3517C",
         sim::KelpaKx3517cProfile,
         {"LSEQ:MPAD:PORT:INP:MODE LIST"},
         ":MPAD ON;:FEED:RF:PORT:OUTP RFO;:MPAD:PORT:INP RFIO1;OUTP:BITM 2",
         {"MPAD:CORR:CSET1:DATA 3.55029e+009,0,3.55029e+009,0",
          ":MPAD:CORR:CSET1:RF:PORT RFIO1;PORT:RFIO1 BOTH;:MPAD:CORR:CSET1 1"}},
        {"KX2861A",
         sim::KelpaKx2861aProfile,
         {"LSEQ:POW:ATT 6"},
         ":FEED:RF:PORT RFIN;PORT:OUTP RFOut",
         {"CORR:CSET1:DATA 3.55029e+009,0", ":CORR:CSET1:RF:PORT RFIN;:CORR:CSET1 1",
          "CORR:CSET2:DATA 3.55029e+009,0", ":CORR:CSET2:RF:PORT RFO;:CORR:CSET2 1"}},
        {"Tarso",
         sim::KelpaKx3520aProfile,
         {},
         ":FEED:RF:PORT RFIO1;PORT:OUTP RFIO1",
         {"CORR:CSET1:DATA 3.55029e+009,0,3.55029e+009,0",
          ":CORR:CSET1:RF:PORT RFIO1;PORT:RFIO1 BOTH;:CORR:CSET1 1"}},
    };
    for (const ModelDialogue& m : models) {
        SCOPED_TRACE(m.name);
        // Read before Open, which runs the preparation. It is true at most in the first pass, and
        // only when no earlier test in this process has prepared the plug-in, so the result
        // depends on which tests are selected.
        const bool firstInProcess = !kelpa::Instrument().Prepared();
        SimStation station(m.profile());
        station.Open();
        SetNr78Tdd(station.Inputs(), 30);
        station.Inputs().m_MeasULPower = true;
        ASSERT_TRUE(station.RunMeasure()) << station.log.Text();
        // The one-time preparation, once per loaded plug-in.
        if (firstInProcess) {
            EXPECT_TRUE(
                station.InOrder({"*CLS;:SYST:DEF ALL", "CAL:AUTO:ALER NONE;:CAL:AUTO OFF", "*OPC?", "*IDN?",
                                 "*CLS;SYST:LIC:EXT:LIST?", "INST NR5G;*OPC?;INST?", "INST SEQAN;*OPC?;INST?",
                                 "SOUR:RAD:ARB:FCAT?", "CAL:TIME:LALL?;:CAL:TEMP:LALL?;:CAL:TEMP:CURR?"}))
                << station.model->TranscriptText();
        } else {
            // This station's model is new and its transcript holds only its own messages, so the
            // reset of an earlier preparation cannot appear in it.
            EXPECT_FALSE(station.Sent("*CLS;:SYST:DEF ALL"));
        }
        // The preset (inhibited: no *RST).
        std::vector<std::string> wanted = {"*CLS", "FORM REAL,64;FORM:BORD SWAP",
                                           ":SERV:TRIG:LSEQ:GMAS:TYP LOW;TIM 0.0002;:TRIG:LSEQ:VID:SLOP POS",
                                           "CORR:CSET:ALL:DEL"};
        // The pieces are appended in the order the steps send them, because InOrder takes the
        // position in this list as the required order. An empty presetLines simply adds nothing.
        wanted.insert(wanted.end(), m.presetLines.begin(), m.presetLines.end());
        // Start: the routing and the waveform in the catalogue.
        wanted.insert(wanted.end(), {"*OPC?", m.routing, "SOUR:RAD:ARB:FCAT?"});
        // Stop: correction sets, both lists, the source started, the analyzer armed.
        wanted.insert(wanted.end(), m.correctionSets.begin(), m.correctionSets.end());
        wanted.insert(
            wanted.end(),
            {"CORR:CSET:ALL 1", "MMEM:LOAD:SEQ:ALIST 'C:\\NVARB\\KORA_Analyzer.txt'", "SYST:ERR?",
             "SOUR:LIST 0", "MMEM:LOAD:SEQ:SLIST 'C:\\NVARB\\KORA_Source.txt'", "SOUR:LIST 1;:SYST:ERR?",
             "SOUR:LIST:TRIG;:SYST:ERR?", "INIT;:SYST:ERR?", "INIT:LSEQ:ARM?",
             // Collect
             "STAT:OPER:COND?", "FETC:LSEQ?"});
        EXPECT_TRUE(station.InOrder(wanted)) << station.model->TranscriptText();
        EXPECT_FALSE(station.Sent("*RST"));
        // InOrder accepts other messages in between, so it would not notice the preset line of a
        // different model. Each of the two lines is therefore checked to be sent exactly when the
        // model's own entry lists it.
        for (const char* other : {"LSEQ:MPAD:PORT:INP:MODE LIST", "LSEQ:POW:ATT 6"})
            EXPECT_EQ(station.Sent(other),
                      std::find(m.presetLines.begin(), m.presetLines.end(), other) != m.presetLines.end())
                << other;
        // Power alone asks for neither of the two extra result sets.
        for (const std::string& message : station.Received())
            EXPECT_EQ(message.find("AST:MEAS?"), std::string::npos) << message;
        EXPECT_TRUE(station.Logged("Kelpa FETCH:STATUS [NR5G-TDD: "));
        EXPECT_TRUE(station.Logged("Num Red and Blue bars  = 1, 1"));
        EXPECT_TRUE(station.SequenceControl().Shutdown());
    }
    // A preset without the inhibit resets the tester first.
    SimStation station;
    // Has to be set before Initialize and Configure, so that the preset already finds the changed
    // value.
    ASSERT_TRUE(station.SequenceControl().AddAttribute("BASE_EQUIP_STARTUP_RESET_INHIBIT", "FALSE"));
    station.Initialize();
    // Drops whatever Initialize sent, including the preparation if it ran here. What InOrder then
    // sees comes from the preset alone.
    station.model->ClearTranscript();
    ASSERT_TRUE(station.SequenceControl().Configure());
    EXPECT_TRUE(station.InOrder({"*CLS", "*RST", "FORM REAL,64;FORM:BORD SWAP"}))
        << station.model->TranscriptText();
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

TEST(KelpaStation, AListThatNeverEndsFailsCollectAndLeavesTheOutputs) {
    SimStation station;
    // Set before Open, so it is already in force when the list is started.
    station.model->NeverCompleteRuns(sim::kEveryTime);
    station.Open();
    SetNr78Tdd(station.Inputs(), 30);
    station.Inputs().m_MeasULPower = true;
    station.Inputs().m_MeasTxEvm = true;
    EXPECT_FALSE(station.RunMeasure());
    // The flag on the device tells the later steps that there is nothing to evaluate. Measure's
    // Collect still runs after the failed fetch, and its counts have to stay at 0.
    EXPECT_EQ(station.device.m_NoDataCollectedFlag, 1);
    EXPECT_TRUE(station.Logged("Kelpa FETCH:STATUS ***DID NOT COMPLETE*** (NR5G-TDD: tMax=25000 ms)"));
    EXPECT_TRUE(station.Logged("*** PRIOR ERROR: NO DATA COLLECTED ***"));
    EXPECT_EQ(station.Outputs().m_PowerMeasCount, 0);
    EXPECT_EQ(station.Outputs().m_TxQualityMeasCount, 0);
    // The results are asked for only once the tester reports the list as ended, so a run that
    // times out never gets as far as the fetch.
    EXPECT_FALSE(station.Sent("FETC:LSEQ?"));
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

TEST(KelpaStation, FaultsOfTheFetchedAnswerFailCollectWithoutAnExceptionReachingTheHost) {
    using Kind = sim::KelpaBlockFault::Kind;
    // Each fault damages the data block of the answer in another way. All three have to end like a
    // list that never completes: RunMeasure returns false, the flag is 1 and the log names the
    // missing data.
    for (const Kind kind : {Kind::OversizeLength, Kind::ShortData, Kind::NoHash}) {
        sim::TesterProfile profile = sim::KelpaKx3517cProfile();
        // The fault has to be in the profile before the station is built, because SimStation takes
        // the profile by value and later changes to this variable would not reach the model.
        sim::KelpaSetupOf(profile).blockFault.kind = kind;
        SimStation station(profile);
        station.Open();
        SetNr78Tdd(station.Inputs(), 30);
        station.Inputs().m_MeasULPower = true;
        EXPECT_FALSE(station.RunMeasure()) << static_cast<int>(kind);
        EXPECT_EQ(station.device.m_NoDataCollectedFlag, 1) << static_cast<int>(kind);
        EXPECT_TRUE(station.Logged("*** PRIOR ERROR: NO DATA COLLECTED ***"));
        EXPECT_TRUE(station.SequenceControl().Shutdown());
    }
    // An answer shorter than the configured list: the Measure step's range
    // error stays in the step.
    SimStation station;
    station.Open();
    SetNr78Tdd(station.Inputs(), 30);
    station.Inputs().m_MeasULPower = true;
    // The steps are called one by one instead of through RunMeasure, because the counter has to be
    // changed between a good fetch and the evaluation.
    ASSERT_TRUE(station.Measure().Configure());
    ASSERT_TRUE(station.Stop().Configure());
    ASSERT_TRUE(station.SequenceControl().Collect());
    station.StateInSession()->m_AcquisitionCounter = 5;  // a walk beyond the answer
    EXPECT_FALSE(station.Measure().Collect());
    EXPECT_FALSE(station.log.Errors().empty());
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

TEST(KelpaStation, TextsOfTheStationThatWouldChangeACommandFailTheStart) {
    {
        // A semicolon separates commands in one message, so this port name sent unchanged would
        // add a reset to the routing command.
        SimStation station(sim::KelpaKx3517cProfile(), "RFIO1;*RST");
        station.Initialize();
        ASSERT_TRUE(station.Start().Initialize());
        EXPECT_FALSE(station.Start().Configure());
        EXPECT_FALSE(station.log.Errors().empty());
        // Searches inside each message, since the name would appear as part of a longer routing
        // command that an exact comparison with Sent would miss.
        for (const std::string& message : station.Received())
            EXPECT_EQ(message.find("RFIO1;*RST"), std::string::npos) << message;
        EXPECT_TRUE(station.SequenceControl().Shutdown());
    }
    // The frequency-offset measurements route the port first: refused, they
    // measure nothing.
    for (const char* mode : {"FREQ_OFFSET_COMPUTE", "FREQ_OFFSET_SETUP"}) {
        SCOPED_TRACE(mode);
        SimStation station(sim::KelpaKx3517cProfile(), "RFIO1\tX");
        station.Initialize();
        ASSERT_TRUE(station.Init().AddAttribute("NR_INIT_MODE", mode));
        // The two modes need different types: the set-up works on a list and takes SEQUENCE, the
        // direct computation takes NONSEQUENCE.
        station.Init().AddAttribute("BASE_COMMON_FREQ_OFFSET_MODE_TYPE",
                                    std::string(mode) == "FREQ_OFFSET_SETUP" ? "SEQUENCE" : "NONSEQUENCE");
        ASSERT_TRUE(station.Init().Initialize());
        // From here on the transcript holds only what PreSequence sends.
        station.model->ClearTranscript();
        EXPECT_FALSE(station.Init().PreSequence());
        EXPECT_FALSE(station.log.Errors().empty());
        for (const std::string& message : station.Received()) {
            EXPECT_EQ(message.find("RFIO1"), std::string::npos) << message;
            // MEM:DATA is the command that writes a file to the tester. Its absence shows that the
            // step stopped at the routing and did not go on to upload a list.
            EXPECT_EQ(message.find("MEM:DATA"), std::string::npos) << message;
        }
        EXPECT_TRUE(station.SequenceControl().Shutdown());
    }
    // The three names cover a path that climbs out of the folder, a quote that would end the
    // quoted file name inside the command, and a subfolder written with a forward slash.
    for (const char* waveform : {"..\\..\\secret.wfm", "x.wfm';*RST;'", "sub/x.wfm"}) {
        SimStation station;
        station.Initialize();
        ASSERT_TRUE(station.Start().Initialize());
        KORA_Algorithm_Vantor_SUB6_Inputs& in = station.Inputs();
        // The last byte of the buffer is not written. These names are terminated by the zeros
        // strncpy pads with when the text is shorter than the given size.
        std::strncpy(in.m_RFGenWaveformFile, waveform, sizeof in.m_RFGenWaveformFile - 1);
        station.model->ClearTranscript();
        EXPECT_FALSE(station.Start().Configure()) << waveform;
        // "ARB" also occurs in the catalogue query SOUR:RAD:ARB:FCAT?, so the name has to be
        // refused before the tester is even asked which waveforms it holds.
        for (const std::string& message : station.Received())
            EXPECT_EQ(message.find("ARB"), std::string::npos) << message;
        EXPECT_TRUE(station.SequenceControl().Shutdown());
    }
}

// The limit is the larger of the configured value and 25000 ms where the minimum applies: 10000
// becomes 25000 on the KX3517C, and 40000 on the KX3517A stays as it is. The KX3520A has no such
// minimum and keeps its 10000. The value is read back from the time-out line in the log.
TEST(KelpaStation, TheSequenceLimitIsAtLeast25SecondsOnAVerlo) {
    struct Case {
        sim::TesterProfile (*profile)();
        const char* limit;
        const char* line;
    };
    const Case cases[] = {
        {sim::KelpaKx3517cProfile, "10000",
         "Kelpa FETCH:STATUS ***DID NOT COMPLETE*** (NR5G-TDD: tMax=25000 ms)"},
        {sim::KelpaKx3520aProfile, "10000",
         "Kelpa FETCH:STATUS ***DID NOT COMPLETE*** (NR5G-TDD: tMax=10000 ms)"},
        {sim::KelpaKx3517aProfile, "40000",
         "Kelpa FETCH:STATUS ***DID NOT COMPLETE*** (NR5G-TDD: tMax=40000 ms)"},
    };
    for (const Case& c : cases) {
        SimStation station(c.profile());
        station.model->NeverCompleteRuns(sim::kEveryTime);
        ASSERT_TRUE(station.SequenceControl().AddAttribute("BASE_EQUIP_SEQ_TIMEOUT_MS", c.limit));
        station.Open();
        SetNr78Tdd(station.Inputs(), 30);
        station.Inputs().m_MeasULPower = true;
        ASSERT_TRUE(station.Measure().Configure());
        ASSERT_TRUE(station.Stop().Configure());
        // The fetch is called directly after Stop's Configure. Only the time limit matters here,
        // so Measure's Collect is left out.
        EXPECT_FALSE(station.SequenceControl().Collect());
        EXPECT_TRUE(station.log.Contains(c.line)) << station.log.Text();
        EXPECT_TRUE(station.SequenceControl().Shutdown());
    }
}

TEST(KelpaStation, WithoutTheNr5gOptionTheStartSaysSoAndGoesOn) {
    sim::TesterProfile profile = sim::KelpaKx3517aProfile();
    // Removed before the station is built. Initialize then reads the option list again even when
    // an earlier test has already prepared the plug-in, and so sees that the option is gone.
    profile.Without("KW2034A-D24");
    SimStation station(profile);
    station.Initialize();
    kelpa::LogDeviceOption(*station.log.get());
    EXPECT_TRUE(station.log.Contains("DeviceInfo: Equipment: KW2034A-D24 <system option not present>"));
    ASSERT_TRUE(station.Start().Initialize());
    // A missing option is logged as an error and yet does not fail the step. Both halves are
    // checked: Configure returns true, and the error text is in the log.
    EXPECT_TRUE(station.Start().Configure());
    const auto errors = station.log.Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(), "NR5G TDD Software Option is NOT available"),
              errors.end())
        << station.log.Text();
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

TEST(KelpaStation, AWaveformOnNeitherSideFailsTheStartAndOneOnlyOnTheTesterIsLoaded) {
    sim::TesterProfile profile = sim::KelpaKx3517aProfile();
    // With an empty catalogue the waveform is not loaded and ready to play. The next line puts the
    // 40 MHz file into the tester's storage only, which is the case where it still has to be
    // loaded.
    sim::KelpaSetupOf(profile).catalogue.clear();
    sim::KelpaSetupOf(profile).storedFiles = {{"5GNR_DL_40MHZ_QAM64.wfm", 7}};
    SimStation station(profile);
    station.Initialize();
    ASSERT_TRUE(station.Start().Initialize());
    KORA_Algorithm_Vantor_SUB6_Inputs& in = station.Inputs();
    // The file name follows the carrier's bandwidth: 40000 kHz leads to 5GNR_DL_40MHZ_QAM64.wfm,
    // and the 100000 set further down to the 100MHZ file.
    in.m_CarrierData[0].m_Bandwidth = static_cast<NR5G_Bandwidth>(40000);
    EXPECT_TRUE(station.Start().Configure()) << station.log.Text();
    // Either sign is accepted: the simulator's selected waveform or the exact load command in the
    // transcript.
    EXPECT_TRUE(station.model->Inspect<sim::KelpaState>([](const sim::KelpaState& s) {
        return s.selectedWaveform;
    }) == "5GNR_DL_40MHZ_QAM64.wfm" ||
                station.Sent("SOUR:RAD:ARB 0;:SOUR:RAD:ARB:WAV '5GNR_DL_40MHZ_QAM64.wfm'"));
    in.m_CarrierData[0].m_Bandwidth = static_cast<NR5G_Bandwidth>(100000);
    // Cleared so that the errors examined below come from the second Configure only.
    station.log.Clear();
    // Relies on the 100 MHz file being absent from the host's waveform folder too. A copy lying
    // there would give Start something to download.
    EXPECT_FALSE(station.Start().Configure());
    const auto errors = station.log.Errors();
    EXPECT_NE(std::find(errors.begin(), errors.end(),
                        "Error: ARB Waveform File [5GNR_DL_100MHZ_QAM64.wfm] not found."),
              errors.end())
        << station.log.Text();
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

// ---- the frequency-offset presequence ----------------------------------------

struct Presequence {
    // One row of inputs, the commands that must or must not be sent, and the offsets expected
    // afterwards.
    const char* name;
    int band;
    int duplex;
    int bandwidthKHz;
    int spacing;  // 0 = 15 kHz, 1 = 30 kHz
    double frequencyErrorHz;
    // Goes into the internal uplink frequency, the divisor for the ppb value. It is a whole number
    // of MHz and may be 0, in which case the ppb result is 0.
    std::uint32_t carrierMHz;
    // What PreSequence returns. It is separate from the offsets: the row with band 99 expects
    // false and still -12 Hz and -3 ppb.
    bool result;
    std::vector<std::string> sent;
    std::vector<std::string> notSent;
    // The offset is the measured error with its sign reversed and its fraction cut off: 1234.7 Hz
    // gives -1234. The ppb value comes from that whole number, -1234 * 1000 / 1950 = -632.8, cut
    // to -632; the uncut error would have given -633.
    int offsetHz, ppb;
};

TEST(KelpaStation, TheFrequencyOffsetMeasurement) {
    // The expected texts follow from the inputs. 100 MHz at 30 kHz has 273 resource blocks and 20
    // MHz at 15 kHz has 106; band 78 gives the window of 3300 to 3800 MHz. In the last row the
    // offset is held at INT32_MIN, and -2147483648 * 1000 / 3550 gives -604924971, so the product
    // needs more than 32 bits.
    const Presequence cases[] = {
        {"n78 TDD 100 MHz at 30 kHz",
         78,
         1,
         100000,
         1,
         12,
         3550,
         true,
         {"LSEQ:NR5G:RADio:STANdard:BANDwidth B100M", "LSEQ:NR5G:EVM:CCAR0:ULIN:BWP1:RB:NUMB 273",
          "LSEQ:NR5G:EVM:CCAR0:ULINk:FREQuency:HIGH 3800.000Mhz",
          "LSEQ:NR5G:EVM:CCAR0:ULINk:FREQuency:LOW 3300.000Mhz",
          "LSEQ:NR5G:ACP:OFFS2:OUT:LIST:BAND:INT 98310000,3840000,3840000, 0, 0, 0"},
         {"LSEQ:NR5G:EVM:CCAR0:RGR:SCS30k OFF"},
         -12,
         -3},
        {"n1 FDD 20 MHz at 15 kHz, +1234.7 Hz at 1950 MHz",
         1,
         0,
         20000,
         0,
         1234.7,
         1950,
         true,
         {"LSEQ:NR5G:EVM:CCAR0:RGR:SCS15k ON", "LSEQ:NR5G:EVM:CCAR0:RGR:SCS30k OFF",
          "LSEQ:NR5G:EVM:CCAR0:ULIN:BWP1:RB:NUMB 106", "LSEQ:NR5G:EVM:CCAR0:ULINk:FREQuency:LOW 1920.000Mhz"},
         {},
         -1234,
         -632},
        {"30 MHz: no offset texts",
         78,
         1,
         30000,
         1,
         12,
         3550,
         true,
         {"LSEQ:NR5G:RADio:STANdard:BANDwidth B30M"},
         {"LSEQ:NR5G:ACP:OFFS2:LIST 10000000,12500000,17500000,0,0,0"},
         -12,
         -3},
        {"a band outside the table: no window, the step fails",
         99,
         1,
         20000,
         1,
         12,
         3550,
         false,
         {},
         {"LSEQ:NR5G:EVM:CCAR0:ULINk:FREQuency:HIGH 3800.000Mhz"},
         -12,
         -3},
        {"an uplink carrier of 0 MHz: 0 ppb", 78, 1, 20000, 1, 12, 0, true, {}, {}, -12, 0},
        {"an error beyond 32 bits is held at the end of the range",
         78,
         1,
         20000,
         1,
         1e20,
         3550,
         true,
         {},
         {},
         INT32_MIN,
         -604924971},
    };
    for (const Presequence& c : cases) {
        SCOPED_TRACE(c.name);
        SimStation station;
        // Replaces the value the step reads as the frequency error, in every segment, before
        // anything is measured.
        station.model->OverrideValue(sim::kEverySegment, "MOD", 4, c.frequencyErrorHz);
        station.Initialize();
        ASSERT_TRUE(station.Init().AddAttribute("NR_INIT_MODE", "FREQ_OFFSET_COMPUTE"));
        KORA_Algorithm_Vantor_SUB6_Inputs& in = station.Inputs();
        in.m_Band = static_cast<KORA_NR_Band_TYPE>(c.band);
        in.m_CarrierData[0].m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(c.duplex);
        in.m_CarrierData[0].m_Bandwidth = static_cast<NR5G_Bandwidth>(c.bandwidthKHz);
        in.m_CarrierData[0].m_SubCarrierSpacing = static_cast<NR5G_SCS>(c.spacing);
        in.m_DLFrequencyMHz = 3550.29;
        in.m_ULFrequencyMHz = 1950;
        in.m_ULPowerRefLevel = 20;
        // The ppb value is computed from this field and not from the 1950 MHz in the inputs. In
        // the first row -12 Hz at 3550 MHz gives -3.4, cut to -3, whereas 1950 MHz would give -6.
        station.Internals().m_ULFrequencyMHz = c.carrierMHz;
        ASSERT_TRUE(station.Init().Initialize());
        EXPECT_EQ(station.Init().PreSequence(), c.result) << station.log.Text();
        for (const std::string& message : c.sent)
            EXPECT_TRUE(station.Sent(message)) << message;
        for (const std::string& message : c.notSent)
            EXPECT_FALSE(station.Sent(message)) << message;
        EXPECT_EQ(station.Internals().m_RxFreqErrorHz, c.offsetHz);
        EXPECT_EQ(station.Internals().m_RxFreqError, c.ppb);
        EXPECT_TRUE(station.Logged("Equip: bAction_FreqOffset_Compute: [computed value= " +
                                   std::to_string(c.offsetHz) + " Hz : " + std::to_string(c.ppb) + " ppb]"));
        // The capture: 99 ms at the downlink frequency on TDD, 40 ms at the
        // uplink frequency on FDD.
        station.model->Inspect<sim::KelpaState>([&](const sim::KelpaState& s) {
            ASSERT_TRUE(s.analyzerList.has_value());
            ASSERT_EQ(s.analyzerList->size(), 1u);
            EXPECT_EQ(s.analyzerList->at(0).durationMs, c.duplex == 1 ? 99 : 40);
            EXPECT_DOUBLE_EQ(s.analyzerList->at(0).frequency, c.duplex == 1 ? 3550290000 : 1950000000);
        });
        // The alignment counts as done: the next Configure does not ask.
        station.model->ClearTranscript();
        // Configure can be called again on the same station. With the transcript cleared just
        // before, a repeated alignment query could only come from this call.
        ASSERT_TRUE(station.SequenceControl().Configure());
        EXPECT_FALSE(station.Sent("CAL:TIME:LALL?;:CAL:TEMP:LALL?;:CAL:TEMP:CURR?"));
        EXPECT_TRUE(station.SequenceControl().Shutdown());
    }
}

TEST(KelpaStation, AFrequencyErrorTheTesterMarksAsNoneIsNoOffset) {
    SimStation station;
    // NaN stands for a result the tester could not determine. Converting it to an integer is
    // undefined in C++, so it has to be caught before the offset is computed.
    station.model->OverrideValue(sim::kEverySegment, "MOD", 4, std::nan(""));
    station.Initialize();
    ASSERT_TRUE(station.Init().AddAttribute("NR_INIT_MODE", "FREQ_OFFSET_COMPUTE"));
    KORA_Algorithm_Vantor_SUB6_Inputs& in = station.Inputs();
    in.m_Band = static_cast<KORA_NR_Band_TYPE>(78);
    in.m_CarrierData[0].m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(1);
    in.m_CarrierData[0].m_Bandwidth = static_cast<NR5G_Bandwidth>(100000);
    in.m_CarrierData[0].m_SubCarrierSpacing = static_cast<NR5G_SCS>(1);
    in.m_DLFrequencyMHz = 3550.29;
    in.m_ULPowerRefLevel = 20;
    station.Internals().m_ULFrequencyMHz = 3550;
    // Values other than 0 are put in first, so the checks can tell offsets left alone from offsets
    // reset to 0.
    station.Internals().m_RxFreqErrorHz = 77;
    station.Internals().m_RxFreqError = 55;
    ASSERT_TRUE(station.Init().Initialize());
    station.Init().PreSequence();
    EXPECT_EQ(station.Internals().m_RxFreqErrorHz, 77);
    EXPECT_EQ(station.Internals().m_RxFreqError, 55);
    EXPECT_TRUE(station.Logged("Error on Frequency error measurement")) << station.log.Text();
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

TEST(KelpaStation, TheListModeSetUpArmsOneAcquisitionOfAnAnalysisEveryTenMs) {
    SimStation station;
    station.Initialize();
    ASSERT_TRUE(station.Init().AddAttribute("NR_INIT_MODE", "FREQ_OFFSET_SETUP"));
    ASSERT_TRUE(station.Init().AddAttribute("BASE_COMMON_FREQ_OFFSET_MODE_TYPE", "SEQUENCE"));
    // 95 ms hold nine whole intervals of 10 ms. The analyses start at 2, 12 and so on up to 82 ms,
    // and the last one ends at 92 ms, within the duration.
    ASSERT_TRUE(station.Init().AddAttribute("BASE_COMMON_FREQ_OFFSET_SEQUENCE_DURATION_MS", "95"));
    KORA_Algorithm_Vantor_SUB6_Inputs& in = station.Inputs();
    // This mode takes the band from the carrier, unlike the direct computation above, where the
    // tests set the band of the inputs themselves. The list then carries it as BAND78.
    in.m_CarrierData[0].m_Band = static_cast<KORA_NR_Band_TYPE>(78);
    in.m_DLFrequencyMHz = 3550.29;
    in.m_ULPowerRefLevel = 20;
    ASSERT_TRUE(station.Init().Initialize());
    station.model->ClearTranscript();
    EXPECT_TRUE(station.Init().PreSequence()) << station.log.Text();
    // The set-up begins with its own reset, sent as one message, and therefore has to route the
    // port again before it uploads the analyzer list.
    EXPECT_TRUE(station.InOrder(
        {"*RST;*CLS", "*OPC?", ":MPAD ON;:FEED:RF:PORT:OUTP RFO;:MPAD:PORT:INP RFIO1;OUTP:BITM 2",
         "MMEM:LOAD:SEQ:ALIST 'C:\\NVARB\\KORA_Analyzer.txt'", "INIT;:SYST:ERR?", "INIT:LSEQ:ARM?"}))
        << station.model->TranscriptText();
    station.model->Inspect<sim::KelpaState>([](const sim::KelpaState& s) {
        ASSERT_TRUE(s.analyzerList.has_value());
        ASSERT_EQ(s.analyzerList->size(), 1u);
        const sim::KelpaAcquisition& a = s.analyzerList->at(0);
        EXPECT_EQ(a.band, "BAND78");
        EXPECT_EQ(a.triggerLevelDbm, -10);
        ASSERT_EQ(a.analyses.size(), 9u);
        for (std::size_t i = 0; i < 9; ++i) {
            EXPECT_EQ(a.analyses[i].offsetMs, 2 + 10.0 * static_cast<double>(i)) << i;
            EXPECT_EQ(a.analyses[i].intervalMs, 10) << i;
            EXPECT_EQ(a.analyses[i].bitmap, 2048u) << i;
            EXPECT_EQ(a.analyses[i].expectedPowerDbm, 12) << i;
        }
        // The step ends with the acquisition armed; fetching the results is not part of it.
        EXPECT_TRUE(s.run.armed);
    });
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

// ---- routing and waveform downloads ------------------------------------------

TEST(KelpaStation, EachModelsRoutingLine) {
    struct Case {
        sim::TesterProfile (*profile)();
        const char* line;
    };
    // RFIO3 shows which models follow the station's port: the KX2861A keeps its fixed input and
    // output whatever the station names. The expected texts end in a line feed, which the messages
    // in the transcript do not show.
    const Case cases[] = {
        {sim::KelpaKx3517cProfile, ":MPAD ON;:FEED:RF:PORT:OUTP RFO;:MPAD:PORT:INP RFIO3;OUTP:BITM 8\n"},
        {sim::KelpaKx2861aProfile, ":FEED:RF:PORT RFIN;PORT:OUTP RFOut\n"},
        {sim::KelpaKx3517aProfile, ":FEED:RF:PORT RFIO3;PORT:OUTP RFIO3\n"},
        {sim::KelpaKx3520aProfile, ":FEED:RF:PORT RFIO3;PORT:OUTP RFIO3\n"},
    };
    for (const Case& c : cases) {
        SimStation station(c.profile(), "RFIO3");
        // Has to come before the routing text is asked for. RfPortRoutingCommand gets only the
        // port, so the model must already be known from the identity read here.
        station.Initialize();
        EXPECT_EQ(kelpa::RfPortRoutingCommand("RFIO3"), c.line);
        station.model->ClearTranscript();
        ASSERT_TRUE(station.Start().Initialize());
        EXPECT_TRUE(kelpa::RouteRfPorts(*station.log.get(), kelpa::RfPortText()));
        EXPECT_TRUE(kelpa::io::SystemErrorList().empty()) << c.line;  // the tester took it
        EXPECT_TRUE(station.SequenceControl().Shutdown());
    }
    EXPECT_EQ(kelpa::RfPortRoutingCommand("RFIOX").find("OUTP:BITM"), std::string::npos);
}

// A waveform file and its identifier file in the host's waveform folder,
// removed again at the end.
struct HostWaveform {
    // A null id writes no identifier file, which is a case of its own in the download test. The
    // folder is created when needed and is not removed again.
    HostWaveform(const std::string& name, const std::string& bytes, const char* id)
        : path(kora::win32::WindowsToNativePath(kelpa::WaveformFolder() + name)) {
        std::filesystem::create_directories(path.parent_path());
        // Binary mode keeps the line feed in the test data as it is. The stream is a temporary, so
        // the file is closed at the end of this statement and complete before the plug-in reads
        // it.
        std::ofstream(path, std::ios::binary) << bytes;
        if (id != nullptr)
            std::ofstream(path.string() + ".id") << id;
    }
    ~HostWaveform() {
        // With an error code, remove does not throw for a failed removal, which matters in a
        // destructor. A missing identifier file is no problem either.
        std::error_code ignored;
        std::filesystem::remove(path, ignored);
        std::filesystem::remove(path.string() + ".id", ignored);
    }
    std::filesystem::path path;
};

TEST(KelpaStation, AWaveformIsDownloadedOnlyWhenTheTesterLacksItOrHoldsAnotherIdentifier) {
    const std::string name = "KELPA_TEST_WAVE.wfm";
    // The length 8 is given because the text holds a zero byte, at which the plain constructor
    // would stop. The 20 further characters make 28 bytes in total.
    const std::string bytes = std::string("WAVE\0;'\n", 8) + std::string(20, 'x');
    struct Case {
        const char* title;
        const char* id;      // the host's identifier file; null for none
        long long testerId;  // the tester's file, -1 for none
        // Whether the tester is asked for its identifier, whether its status is cleared after that
        // question, and whether the file is sent.
        bool asksId, clears, downloads;
    };
    // Without a usable identifier on the host, none or 0, nothing can be compared and the file is
    // sent without asking. With one, the tester is asked, and only an equal number, 42 against 42,
    // saves the download. A file unknown to the tester also leads to a *CLS.
    const Case cases[] = {
        {"no identifier file", nullptr, 5, false, false, true},
        {"an identifier of 0", "0", 5, false, false, true},
        {"the tester has no such file", "42", -1, true, true, true},
        {"the tester's file has another identifier", "42", 7, true, false, true},
        {"the tester's file is the same", "42", 42, true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        const HostWaveform host(name, bytes, c.id);
        sim::TesterProfile profile = sim::KelpaKx3517aProfile();
        if (c.testerId >= 0)
            sim::KelpaSetupOf(profile).storedFiles = {{name, c.testerId}};
        SimStation station(profile);
        station.Initialize();
        station.model->ClearTranscript();
        // An empty text means there is nothing to report. It is returned both when the file was
        // sent and when it was found to be up to date.
        EXPECT_EQ(kelpa::DownloadWaveformIfNeeded(name), "");
        const std::string file = "'C:\\NVARB\\" + name + "'";
        EXPECT_EQ(station.Sent("MMEM:HEAD:ID? " + file), c.asksId);
        EXPECT_EQ(station.Sent("*CLS"), c.clears);
        bool downloaded = false;
        // "#228" is the block header: 2 digits of length follow, and they read 28, the size of the
        // test data. The bytes come after it, so only the start of the message is compared.
        for (const std::string& message : station.Received())
            downloaded = downloaded || message.rfind("MEM:DATA " + file + ",#228", 0) == 0;
        EXPECT_EQ(downloaded, c.downloads);
        if (c.downloads) {
            station.model->Inspect<sim::KelpaState>([&](const sim::KelpaState& s) {
                // The simulator keeps its files under upper-case names, so the lookup uses .WFM
                // although the command was sent with .wfm.
                const auto stored = s.files.find("C:\\NVARB\\KELPA_TEST_WAVE.WFM");
                ASSERT_NE(stored, s.files.end());
                EXPECT_EQ(stored->second.bytes, bytes);  // copied unchanged, quotes and line feed too
            });
        }
        EXPECT_TRUE(station.SequenceControl().Shutdown());
    }
    // A file missing on the host is no failure of the call: it returns a text saying that the
    // check and the download were skipped.
    SimStation station;
    station.Initialize();
    EXPECT_EQ(
        kelpa::DownloadWaveformIfNeeded("NOT_ON_THE_HOST.wfm"),
        kelpa::WaveformFolder() +
            "NOT_ON_THE_HOST.wfm waveform file not found on host - waveform ID check and download skipped.");
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

}  // namespace
