/*
 * Builds one plug-in session around a simulated tester, so that a test can call the host's phases
 * one at a time or run a whole test. The constructor connects the clock, log, device and device
 * group first, then creates the algorithms in a fixed order that the accessors rely on. Tests
 * change the records the steps share in the session, then read the outcome from the tester's
 * transcript, the captured log and the Measure step's outputs. The records can be reached only
 * once the session holds them, so a test initializes the steps before it sets inputs. Teardown
 * deletes the algorithms before the session objects.
 */
#pragma once
// The RV5410 plug-in's five algorithms made as the host makes them, in one
// session with one device, a device group with the path-loss manager and the
// log captured, against the tester simulator's RV5410 model behind the VISA
// stand-in. The clock is the manual one: every pause advances it at once.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "InstrumentModels.h"
#include "KORA_Core_DLL.h"
#include "KORA_PathLossManager.h"
#include "Rv5410Algorithms.h"
#include "Rv5410Programs.h"
#include "SessionKeys.h"
#include "kora/win32_time.h"
#include "kora_sim/tester.h"
#include "kora_sim/tester/rv5410.h"
#include "kora_test/log_capture.h"

extern "C" bool fnKORA_SetSession(KORA_Session* session);

namespace rv5410_test {

namespace sim = kora::sim::tester;

// Set during static initialization, so the library is chosen before a test body runs. The last
// argument 1 replaces a value already in the environment, and the constant keeps whether setenv
// succeeded for the constructor to check.
inline const bool kVisaLibraryChosen = ::setenv("KORA_VISA_LIBRARY", KORA_TEST_VISA_LIBRARY, 1) == 0;
inline constexpr const char* kDeviceType = "KORA_DEVICE_MORGAL_RV5410";
inline constexpr const char* kResource = "GPIB0::20::INSTR";

// The order is a contract: the constructor repeats index 3 for further Measure steps, and the
// accessors below find the steps by position.
inline const char* const kNames[] = {
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP"};

using Measure = KORA_Device_Morgal_RV5410_Algorithms_RFDAX_SUB6_Measure;

// The device configuration of the simulated tester with its RF port item.
inline std::string Config(const std::string& ports = "PORT1") {
    return std::string("VISA=") + kResource + "|RF_PORT_ID=" + ports;
}

struct Station {
    explicit Station(const std::string& model = "rv5410", const std::string& config = Config(),
                     int measures = 1)
        : tester(sim::MakeTester(model)),
          endpoint(tester, kResource),
          device(&session, kDeviceType, config, "SN1", "20260101_000000") {
        EXPECT_TRUE(kVisaLibraryChosen);
        EXPECT_TRUE(endpoint.registered());
        clock.SetWaitsAdvance(true);
        session.SetLogServices(log.services);
        session.SetXML_Logger(&results);
        KORA_RepositoryManager::getRepositoryObject(&session)->put(
            KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, "True", -1);
        group.AddResource(KORA_PathLossManager::RESOURCE_NAME, KORA_PathLossManager::ForSession(&session));
        group.AddDevice(&device);
        EXPECT_TRUE(fnKORA_SetSession(&session));
        // With measures = 2 the vector holds sequence control, Init, Start, Measure, Measure,
        // Stop: Stop moves to index 5 but stays last.
        for (int i = 0; i < 5; ++i)
            for (int k = 0; k < (i == 3 ? measures : 1); ++k)
                Make(kNames[i]);
    }
    // The factories own the algorithms and this struct only borrows the pointers. The body runs
    // before the members are destroyed, so the device, log and session still exist while the
    // algorithms go.
    ~Station() {
        for (KORA_AlgorithmFactory* factory : KORA_AlgorithmFactoryManager::GetFactories(&session))
            factory->DeleteAlgorithms();
        session.ReleaseObjects();
    }
    // The device and the algorithms are given addresses of members, which a copy would leave
    // pointing into the first station.
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    // Creates one algorithm, gives it the station's services and appends it. A test may call it
    // for a further instance; that one then stands after Stop, so Stop() returns it instead. On
    // failure nothing is appended, which shifts the positions of later steps.
    KORA_Algorithm* Make(const char* name) {
        KORA_AlgorithmFactory* factory =
            KORA_AlgorithmFactoryManager::GetFactory(&session, kDeviceType, name);
        KORA_Algorithm* algorithm = factory != nullptr ? factory->CreateAlgorithm(name) : nullptr;
        EXPECT_NE(algorithm, nullptr) << name;
        if (algorithm == nullptr)
            return nullptr;
        algorithm->SetDevice(&device);
        algorithm->SetDeviceGroup(&group);
        algorithm->SetLogServicesHelper(log.helper);
        algorithm->SetXML_Logger(&results);
        algorithm->AddAttribute("TX_SELF_TEST_MODE", "OFF");
        algorithms.push_back(algorithm);
        return algorithm;
    }

    KORA_Algorithm& SequenceControl() { return *algorithms.at(0); }
    KORA_Algorithm& Init() { return *algorithms.at(1); }
    KORA_Algorithm& Start() { return *algorithms.at(2); }
    // A k past the last Measure step reaches Stop, where the reference cast throws std::bad_cast,
    // or runs off the vector, where at() throws.
    Measure& MeasureStep(int k = 0) { return dynamic_cast<Measure&>(*algorithms.at(3 + k)); }
    KORA_Algorithm& Stop() { return *algorithms.back(); }
    std::vector<Measure*> Measures() {
        std::vector<Measure*> measures;
        for (KORA_Algorithm* a : algorithms)
            if (auto* m = dynamic_cast<Measure*>(a))
                measures.push_back(m);
        return measures;
    }

    // Looks the state up without going through the plug-in and gives null when the session holds
    // none, which lets a test show that no step made one.
    rv5410::State* StateInSession() {
        return static_cast<rv5410::State*>(session.GetObjectA(kora::instrument::kRv5410Model.stateKey));
    }
    rv5410::State& State() { return *rv5410::State::State_Get(&device); }
    // Gives the live record in the session, not a copy, so a change reaches the steps. The pointer
    // is not checked: the record must already be there.
    KORA_Algorithm_Vantor_SUB6_Inputs& Inputs() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Inputs*>(
            session.GetObjectA(AlgorithmSessionKeys::Inputs_ID));
    }
    KORA_Algorithm_Vantor_SUB6_Internals& Internals() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Internals*>(
            session.GetObjectA(AlgorithmSessionKeys::Internals_ID));
    }
    KORA_Algorithm_Vantor_SUB6_Base_Inputs& BaseInputs() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Base_Inputs*>(
            session.GetObjectA(KORA_Algorithm_Vantor_SUB6_Base::m_Inputs_Base_ID));
    }
    KORA_Algorithm_Vantor_SUB6_Cache& Cache() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Cache*>(
            session.GetObjectA(AlgorithmSessionKeys::Cache_ID));
    }
    // Sets an attribute on every algorithm (the runner delivers a test's
    // attributes to each step).
    void Attribute(const std::string& name, const std::string& value) {
        for (KORA_Algorithm* a : algorithms)
            a->AddAttribute(name.c_str(), value.c_str());
    }

    std::vector<std::string> Received() const { return tester->ReceivedMessages(); }
    // Compares whole messages, so a command sent as part of a longer message is not counted.
    std::size_t Count(const std::string& message) const {
        const std::vector<std::string> seen = Received();
        return static_cast<std::size_t>(std::count(seen.begin(), seen.end(), message));
    }
    bool Sent(const std::string& message) const { return Count(message) > 0; }
    bool SentBeginning(const std::string& prefix) const {
        for (const std::string& m : Received())
            if (m.rfind(prefix, 0) == 0)
                return true;
        return false;
    }
    bool Logged(const std::string& text) const {
        for (const KORA_LogLine& line : log.Lines())
            if (line.text.find(text) != std::string::npos)
                return true;
        return false;
    }
    // Gives the code of the first error line holding the text, or -1 when there is none. A test
    // for code 0 therefore also proves that the error was logged.
    int ErrorCode(const std::string& text) const {
        for (const KORA_LogLine& line : log.Lines())
            if (line.kind == KORA_LogKind::Error && line.text.find(text) != std::string::npos)
                return line.code;
        return -1;
    }

    // Opens the tester and runs the Initialize of every step, then the
    // sequence control's Configure.
    void Open() {
        // A failed ASSERT leaves only this function; the calling test goes on.
        for (KORA_Algorithm* a : algorithms)
            ASSERT_TRUE(a->Initialize());
        ASSERT_TRUE(SequenceControl().Configure());
    }
    // A whole test in the host's order: Initialize of all, PreSequence,
    // Configure, Execute, Collect, Process, Report, ResetActions. Gives the
    // AND of every result.
    // `setup` runs between the Initialize and the PreSequence calls.
    template <class Setup>
    bool RunTest(Setup&& setup) {
        bool result = true;
        // The call stands before `&& result`, so every step still runs after an earlier one has
        // failed, and one failure is enough to make the outcome false.
        for (KORA_Algorithm* a : algorithms)
            result = a->Initialize() && result;
        setup();
        // The phase is the outer loop: every step finishes Configure before one starts Execute.
        // Stop's Configure thus comes after each Measure step has had its chance to write
        // segments.
        for (auto op : {&KORA_Algorithm::PreSequence, &KORA_Algorithm::Configure, &KORA_Algorithm::Execute,
                        &KORA_Algorithm::Collect, &KORA_Algorithm::Process, &KORA_Algorithm::Report,
                        &KORA_Algorithm::ResetActions})
            for (KORA_Algorithm* a : algorithms)
                result = (a->*op)() && result;
        return result;
    }

    // The order of the members matters. The endpoint is built from the tester and the device from
    // the session, so each must follow what it uses; destruction runs the other way round.
    kora::win32::ManualClock clock;
    kora_test::LogCapture log;
    KORA_XML_Logger results;
    std::shared_ptr<sim::TesterModel> tester;
    sim::InProcessTester endpoint;
    KORA_Session session;
    KORA_Device device;
    KORA_DeviceGroup group{&session};
    std::vector<KORA_Algorithm*> algorithms;
};

}  // namespace rv5410_test
