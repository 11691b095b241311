// The Kelpa plug-in's five algorithms as the host drives them: the self-test
// gate, the shared state, the Measure counts and resets, the handle's life in
// the sequence control, a list that did not end, and the presequence dispatch.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "kelpa_station.h"
#include "kora_test/scripted_instrument.h"

namespace {

constexpr const char* kResource = "TCPIP0::kelpa::inst0::INSTR";

// The five algorithms before a scripted tester that answers only "*IDN?".
struct Station : kelpa_test::Algorithms {
    // The base class is built first, so the algorithms exist before the scripted tester is
    // attached to its resource. Any message other than the identity query gets an empty answer,
    // which is what makes fetches and resets fail in the tests below.
    explicit Station(std::string config = std::string("VISA=") + kResource + "|RF_PORT_ID=RFIO1")
        : Algorithms(config), instrument(kResource, [](const std::string& message) {
              return message == "*IDN?" ? std::string("Danvik,KX3517C,MY1234,A.01.02\n") : std::string();
          }) {}
    kora_test::ScriptedInstrument instrument;
};

// Calls the ten operations in the order listed and returns true when all of them did.
bool RunEveryOperation(KORA_Algorithm& algorithm) {
    bool all = true;
    for (bool (KORA_Algorithm::*operation)() :
         {&KORA_Algorithm::Initialize, &KORA_Algorithm::PreSequence, &KORA_Algorithm::Configure,
          &KORA_Algorithm::Execute, &KORA_Algorithm::Collect, &KORA_Algorithm::Process,
          &KORA_Algorithm::Report, &KORA_Algorithm::PostSequence, &KORA_Algorithm::ResetActions,
          &KORA_Algorithm::Shutdown})
        all = (algorithm.*operation)() && all;
    return all;
}

// With the self-test mode on, each operation has to report success and leave no trace: no state in
// the session, no message to the tester, no log line and no handle.
TEST(KelpaAlgorithms, SelfTestOnTouchesNeitherTesterNorStateNorLog) {
    Station station;
    ASSERT_EQ(station.algorithms.size(), 5u);
    for (KORA_Algorithm* algorithm : station.algorithms) {
        ASSERT_TRUE(algorithm->AddAttribute("TX_SELF_TEST_MODE", "ON"));
        EXPECT_TRUE(RunEveryOperation(*algorithm));
    }
    EXPECT_EQ(station.StateInSession(), nullptr);
    EXPECT_TRUE(station.instrument.Messages().empty());
    EXPECT_TRUE(station.log.Lines().empty());
    EXPECT_EQ(kelpa::Instrument().Handle(), 0);
}

TEST(KelpaAlgorithms, TheSequenceControlOpensTheHandleOnceAndReleasesItAtShutdown) {
    Station station;
    ASSERT_TRUE(station.SequenceControl().AddAttribute("TX_SELF_TEST_MODE", "DUAL"));  // runs as OFF
    EXPECT_TRUE(station.SequenceControl().Initialize());
    kelpa::State* state = station.StateInSession();
    ASSERT_NE(state, nullptr);
    const int handle = state->m_EquipmentHandle;
    EXPECT_NE(handle, 0);
    EXPECT_EQ(kelpa::Instrument().Handle(), handle);
    // Raised by hand as a marker. A second Initialize that opened a new handle would lower it,
    // even if the new handle happened to have the same number.
    kelpa::Instrument().SetAlignmentDone();
    EXPECT_TRUE(station.SequenceControl().Initialize());
    EXPECT_EQ(state->m_EquipmentHandle, handle);
    EXPECT_TRUE(kelpa::Instrument().AlignmentDone());  // no new handle: the flag stays

    // Every other phase shares the state.
    for (KORA_Algorithm* algorithm : station.algorithms)
        EXPECT_TRUE(algorithm->Initialize());
    // Comparing pointers shows that the other algorithms found the state already in the session
    // and did not replace it.
    EXPECT_EQ(station.StateInSession(), state);

    // The state object outlives Shutdown, so its handle can still be read; both copies of the
    // handle, in the state and in the instrument, must be back at 0.
    EXPECT_TRUE(station.SequenceControl().Shutdown());
    EXPECT_EQ(state->m_EquipmentHandle, 0);
    EXPECT_EQ(kelpa::Instrument().Handle(), 0);
    EXPECT_FALSE(kelpa::Instrument().AlignmentDone());
}

TEST(KelpaAlgorithms, ConfigureWithoutAHandleIsRefusedAndTheListsAreCutBack) {
    Station station("RF_PORT_ID=RFIO1");  // a configuration that names no transport
    // The two lists belong to the process, not to the station. They are made longer than one entry
    // here so that the cut back to one can be seen at the end.
    kelpa::AnalyzerList().SetNumAcquisitions(3);
    kelpa::SourceList().SetNumSteps(4);
    // Initialize succeeds even though no handle could be opened; the refusal comes later, from
    // Configure.
    EXPECT_TRUE(station.SequenceControl().Initialize());
    EXPECT_EQ(station.StateInSession()->m_EquipmentHandle, 0);
    // Drops what Initialize logged, so that the first error found below comes from Configure.
    station.log.Clear();
    EXPECT_FALSE(station.SequenceControl().Configure());
    const auto errors = station.log.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "Invalid VISA handle");
    EXPECT_EQ(kelpa::AnalyzerList().Acquisitions().size(), 1u);
    EXPECT_EQ(kelpa::SourceList().Steps().size(), 1u);
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

// Follows the acquisition counter through Measure and the sequence control, then checks which
// input flags each algorithm's ResetActions clears.
TEST(KelpaAlgorithms, MeasureCountsAcquisitionsAndTheResetsClearTheirFlags) {
    Station station;
    for (KORA_Algorithm* algorithm : station.algorithms)
        ASSERT_TRUE(algorithm->Initialize());
    auto& measure = station.Measure();
    EXPECT_EQ(measure.Carriers(), 1u);
    EXPECT_EQ(measure.Analyses(), 1u);
    EXPECT_EQ(measure.Averages(), 1u);
    EXPECT_EQ(measure.Largest(), 1u);
    // With one carrier, one analysis and one average, each Execute adds a single acquisition, so
    // two calls bring the shared counter to 2.
    EXPECT_TRUE(measure.Execute());
    EXPECT_TRUE(measure.Execute());
    EXPECT_EQ(station.StateInSession()->m_AcquisitionCounter, 2);
    EXPECT_TRUE(station.SequenceControl().Execute());  // every sequence-control step resets the counters
    EXPECT_EQ(station.StateInSession()->m_AcquisitionCounter, 0);

    KORA_Algorithm_Vantor_SUB6_Inputs& inputs = station.Inputs();
    // Pointers to the flags Measure must clear, so one list serves both for raising them and for
    // checking them afterwards.
    bool* const cleared[] = {&inputs.m_MeasULPower,
                             &inputs.m_MeasTxFreqError,
                             &inputs.m_MeasTxEvm,
                             &inputs.m_MeasTxOrigOffset,
                             &inputs.m_MeasTxSpecFlatness,
                             &inputs.m_MeasTxIbe,
                             &inputs.m_MeasSem,
                             &inputs.m_MeasObw,
                             &inputs.m_MeasAclr,
                             &inputs.m_DummySegment};
    for (bool* flag : cleared)
        *flag = true;
    // These two are raised as controls: a ResetActions that wiped all the inputs would clear them
    // too. The generator flag is cleared by Stop's reset instead.
    inputs.m_MeasEstSen = true;
    inputs.m_ActionRFGenOff = true;
    EXPECT_TRUE(measure.ResetActions());
    for (bool* flag : cleared)
        EXPECT_FALSE(*flag);
    EXPECT_TRUE(inputs.m_MeasEstSen);  // not Measure's to clear
    EXPECT_TRUE(inputs.m_ActionRFGenOff);
    EXPECT_TRUE(station.Stop().ResetActions());
    EXPECT_FALSE(inputs.m_ActionRFGenOff);
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

// The failure travels through the device: the sequence control's Collect raises the no-data flag
// there, and Measure's Collect reads it later.
TEST(KelpaAlgorithms, AListThatDidNotEndFailsCollectAndEveryMeasureReportsThePriorError) {
    Station station;
    for (KORA_Algorithm* algorithm : station.algorithms)
        ASSERT_TRUE(algorithm->Initialize());
    EXPECT_EQ(station.device.m_NoDataCollectedFlag, 0);
    // The scripted tester answers no fetch: the list counts as not completed.
    EXPECT_FALSE(station.SequenceControl().Collect());
    EXPECT_EQ(station.device.m_NoDataCollectedFlag, 1);
    bool reported = false;
    // Matches the start of the line only, because the text after the bracket varies and is of no
    // interest here.
    for (const KORA_LogLine& line : station.log.Lines())
        reported = reported || line.text.find("Kelpa FETCH:STATUS ***DID NOT COMPLETE*** (:", 0) == 0;
    EXPECT_TRUE(reported);
    // Asks for one measurement, so that Measure has something it would have collected.
    station.Inputs().m_MeasULPower = true;
    station.log.Clear();
    // Collect still returns true: the missing data is reported in the log, not as a second
    // failure.
    EXPECT_TRUE(station.Measure().Collect());
    ASSERT_FALSE(station.log.Lines().empty());
    EXPECT_EQ(station.log.Lines().back().text, "*** PRIOR ERROR: NO DATA COLLECTED ***");
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

// Goes through pairs of init mode and offset mode, and tells from the message count and the return
// value whether a presequence program ran.
TEST(KelpaAlgorithms, InitPreSequenceRunsOnlyForTheFrequencyOffsetModes) {
    struct Case {
        const char* initMode;
        const char* offsetMode;
        bool sends;  // a presequence program runs (the scripted tester then fails its reset)
    };
    const Case cases[] = {
        {"NONE", "NONSEQUENCE", false},
        {"FREQ_OFFSET_SETUP", "NONSEQUENCE", false},  // nothing to do
        {"FREQ_OFFSET_SETUP", "SEQUENCE", true},
        {"FREQ_OFFSET_COMPUTE", "NONSEQUENCE", true},
        {"FREQ_OFFSET_COMPUTE", "SEQUENCE", false},  // the list-mode program only logs its name
        {"FREQ_OFFSET_COMPUTE", "OTHER", false},
        {"FREQ_OFFSET_SET_MOBILE", "SEQUENCE", false},
    };
    for (const Case& c : cases) {
        // A new station for each case, so that attributes and messages of one pair cannot reach
        // the next.
        Station station;
        EXPECT_TRUE(station.SequenceControl().Initialize());
        ASSERT_TRUE(station.Init().AddAttribute("NR_INIT_MODE", c.initMode));
        station.Init().AddAttribute("BASE_COMMON_FREQ_OFFSET_MODE_TYPE", c.offsetMode);
        ASSERT_TRUE(station.Init().Initialize());
        // Opening the handle already sent messages, so only growth beyond this count is put down
        // to PreSequence.
        const std::size_t before = station.instrument.Messages().size();
        // Sending and succeeding are opposites here, since the tester leaves the reset unanswered:
        // setup with SEQUENCE sends and returns false, while setup with NONSEQUENCE sends nothing
        // and returns true.
        EXPECT_EQ(station.Init().PreSequence(), !c.sends) << c.initMode << " " << c.offsetMode;
        EXPECT_EQ(station.instrument.Messages().size() > before, c.sends)
            << c.initMode << " " << c.offsetMode;
        EXPECT_TRUE(station.SequenceControl().Shutdown());
    }
}

}  // namespace
