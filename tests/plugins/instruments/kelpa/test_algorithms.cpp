// The Kelpa plug-in's five algorithms as the host drives them: the self-test
// gate, the shared state, the Measure counts and resets, the handle's life in
// the sequence control, and the operations whose tester programs this build
// does not carry yet failing loudly.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "InstIo.h"
#include "InstrumentModels.h"
#include "KORA_Core_DLL.h"
#include "KORA_PathLossManager.h"
#include "KelpaAlgorithms.h"
#include "SessionKeys.h"
#include "kora/win32_time.h"
#include "kora_test/log_capture.h"
#include "kora_test/scripted_instrument.h"

extern "C" bool fnKORA_SetSession(KORA_Session* session);

namespace {

const bool kVisaLibraryChosen = ::setenv("KORA_VISA_LIBRARY", KORA_TEST_VISA_LIBRARY, 1) == 0;
constexpr const char* kResource = "TCPIP0::kelpa::inst0::INSTR";
constexpr const char* kDeviceType = "KORA_DEVICE_Danvik_Kelpa";

const char* const kNames[] = {
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP"};

struct Station {
    explicit Station(std::string config = std::string("VISA=") + kResource + "|RF_PORT_ID=RFIO1")
        : device(&session, kDeviceType, config, "SN1", "20260101_000000"),
          instrument(kResource, [this](const std::string& message) {
              return message == "*IDN?" ? std::string("Danvik,KX3517C,MY1234,A.01.02\n") : std::string();
          }) {
        EXPECT_TRUE(kVisaLibraryChosen);
        clock.SetWaitsAdvance(true);
        session.SetLogServices(log.services);
        session.SetXML_Logger(&results);
        KORA_RepositoryManager::getRepositoryObject(&session)->put(
            KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, "True", -1);
        group.AddResource(KORA_PathLossManager::RESOURCE_NAME, KORA_PathLossManager::ForSession(&session));
        group.AddDevice(&device);
        EXPECT_TRUE(fnKORA_SetSession(&session));
        for (const char* name : kNames) {
            KORA_AlgorithmFactory* factory = KORA_AlgorithmFactoryManager::GetFactory(&session, kDeviceType, name);
            KORA_Algorithm* algorithm = factory != nullptr ? factory->CreateAlgorithm(name) : nullptr;
            EXPECT_NE(algorithm, nullptr) << name;
            if (algorithm == nullptr)
                continue;
            algorithm->SetDevice(&device);
            algorithm->SetDeviceGroup(&group);
            algorithm->SetLogServicesHelper(log.helper);
            algorithm->SetXML_Logger(&results);
            algorithms.push_back(algorithm);
        }
    }
    ~Station() {
        for (KORA_AlgorithmFactory* factory : KORA_AlgorithmFactoryManager::GetFactories(&session))
            factory->DeleteAlgorithms();
        session.ReleaseObjects();
        kelpa::Instrument().SetHandle(0);
        kelpa::io::SetBinaryFormat(false);  // as a preset left it
    }
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    KORA_Algorithm& SequenceControl() { return *algorithms.at(0); }
    KORA_Algorithm& Init() { return *algorithms.at(1); }
    KORA_Algorithm& Start() { return *algorithms.at(2); }
    auto& Measure() { return dynamic_cast<KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Measure&>(*algorithms.at(3)); }
    KORA_Algorithm& Stop() { return *algorithms.at(4); }
    kelpa::State* StateInSession() {
        return static_cast<kelpa::State*>(session.GetObjectA(kora::instrument::kKelpaModel.stateKey));
    }
    KORA_Algorithm_Vantor_SUB6_Inputs& Inputs() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Inputs*>(
            session.GetObjectA(AlgorithmSessionKeys::Inputs_ID));
    }

    kora::win32::ManualClock clock;
    kora_test::LogCapture log;
    KORA_XML_Logger results;
    KORA_Session session;
    KORA_Device device;
    KORA_DeviceGroup group{&session};
    kora_test::ScriptedInstrument instrument;
    std::vector<KORA_Algorithm*> algorithms;
};

bool RunEveryOperation(KORA_Algorithm& algorithm) {
    bool all = true;
    for (bool (KORA_Algorithm::*operation)() :
         {&KORA_Algorithm::Initialize, &KORA_Algorithm::PreSequence, &KORA_Algorithm::Configure,
          &KORA_Algorithm::Execute, &KORA_Algorithm::Collect, &KORA_Algorithm::Process, &KORA_Algorithm::Report,
          &KORA_Algorithm::PostSequence, &KORA_Algorithm::ResetActions, &KORA_Algorithm::Shutdown})
        all = (algorithm.*operation)() && all;
    return all;
}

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
    kelpa::Instrument().SetAlignmentDone();
    EXPECT_TRUE(station.SequenceControl().Initialize());
    EXPECT_EQ(state->m_EquipmentHandle, handle);
    EXPECT_TRUE(kelpa::Instrument().AlignmentDone());  // no new handle: the flag stays

    // Every other phase shares the state.
    for (KORA_Algorithm* algorithm : station.algorithms)
        EXPECT_TRUE(algorithm->Initialize());
    EXPECT_EQ(station.StateInSession(), state);

    EXPECT_TRUE(station.SequenceControl().Shutdown());
    EXPECT_EQ(state->m_EquipmentHandle, 0);
    EXPECT_EQ(kelpa::Instrument().Handle(), 0);
    EXPECT_FALSE(kelpa::Instrument().AlignmentDone());
}

TEST(KelpaAlgorithms, ConfigureWithoutAHandleIsRefusedAndTheListsAreCutBack) {
    Station station("RF_PORT_ID=RFIO1");  // a configuration that names no transport
    kelpa::AnalyzerList().SetNumAcquisitions(3);
    kelpa::SourceList().SetNumSteps(4);
    EXPECT_TRUE(station.SequenceControl().Initialize());
    EXPECT_EQ(station.StateInSession()->m_EquipmentHandle, 0);
    station.log.Clear();
    EXPECT_FALSE(station.SequenceControl().Configure());
    const auto errors = station.log.Errors();
    ASSERT_FALSE(errors.empty());
    EXPECT_EQ(errors.front(), "Invalid VISA handle");
    EXPECT_EQ(kelpa::AnalyzerList().Acquisitions().size(), 1u);
    EXPECT_EQ(kelpa::SourceList().Steps().size(), 1u);
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

TEST(KelpaAlgorithms, MeasureCountsAcquisitionsAndTheResetsClearTheirFlags) {
    Station station;
    for (KORA_Algorithm* algorithm : station.algorithms)
        ASSERT_TRUE(algorithm->Initialize());
    auto& measure = station.Measure();
    EXPECT_EQ(measure.Carriers(), 1u);
    EXPECT_EQ(measure.Analyses(), 1u);
    EXPECT_EQ(measure.Averages(), 1u);
    EXPECT_EQ(measure.Largest(), 1u);
    EXPECT_TRUE(measure.Execute());
    EXPECT_TRUE(measure.Execute());
    EXPECT_EQ(station.StateInSession()->m_AcquisitionCounter, 2);
    EXPECT_TRUE(station.SequenceControl().Execute());  // every sequence-control step resets the counters
    EXPECT_EQ(station.StateInSession()->m_AcquisitionCounter, 0);

    KORA_Algorithm_Vantor_SUB6_Inputs& inputs = station.Inputs();
    bool* const cleared[] = {&inputs.m_MeasULPower,       &inputs.m_MeasTxFreqError, &inputs.m_MeasTxEvm,
                             &inputs.m_MeasTxOrigOffset,  &inputs.m_MeasTxSpecFlatness, &inputs.m_MeasTxIbe,
                             &inputs.m_MeasSem,           &inputs.m_MeasObw,         &inputs.m_MeasAclr,
                             &inputs.m_DummySegment};
    for (bool* flag : cleared)
        *flag = true;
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

TEST(KelpaAlgorithms, WhatThisBuildCannotDoFailsAndCollectMarksNoData) {
    Station station;
    for (KORA_Algorithm* algorithm : station.algorithms)
        ASSERT_TRUE(algorithm->Initialize());
    EXPECT_FALSE(station.Start().Configure());
    EXPECT_FALSE(station.Measure().Configure());
    EXPECT_FALSE(station.Stop().Configure());
    EXPECT_EQ(station.device.m_NoDataCollectedFlag, 0);
    // The scripted tester answers no fetch: the list counts as not completed.
    EXPECT_FALSE(station.SequenceControl().Collect());
    EXPECT_EQ(station.device.m_NoDataCollectedFlag, 1);
    bool reported = false;
    for (const KORA_LogLine& line : station.log.Lines())
        reported = reported || line.text.find("Kelpa FETCH:STATUS ***DID NOT COMPLETE*** (:", 0) == 0;
    EXPECT_TRUE(reported);
    EXPECT_FALSE(station.Measure().Collect());
    EXPECT_EQ(station.log.Errors().size(), 4u);
    EXPECT_TRUE(station.SequenceControl().Shutdown());
}

TEST(KelpaAlgorithms, InitPreSequenceRunsOnlyForTheFrequencyOffsetModes) {
    struct Case {
        const char* initMode;
        const char* offsetMode;
        bool result;
        bool error;
    };
    const Case cases[] = {
        {"NONE", "NONSEQUENCE", true, false},
        {"FREQ_OFFSET_SETUP", "NONSEQUENCE", true, false},  // nothing to do
        {"FREQ_OFFSET_SETUP", "SEQUENCE", false, true},
        {"FREQ_OFFSET_COMPUTE", "NONSEQUENCE", false, true},
        {"FREQ_OFFSET_COMPUTE", "OTHER", true, false},
        {"FREQ_OFFSET_SET_MOBILE", "SEQUENCE", true, false},
    };
    for (const Case& c : cases) {
        Station station;
        ASSERT_TRUE(station.Init().AddAttribute("NR_INIT_MODE", c.initMode));
        station.Init().AddAttribute("BASE_COMMON_FREQ_OFFSET_MODE_TYPE", c.offsetMode);
        ASSERT_TRUE(station.Init().Initialize());
        station.log.Clear();
        EXPECT_EQ(station.Init().PreSequence(), c.result) << c.initMode << " " << c.offsetMode;
        EXPECT_EQ(!station.log.Errors().empty(), c.error) << c.initMode << " " << c.offsetMode;
        EXPECT_TRUE(station.instrument.Messages().empty());
    }
}

}  // namespace
