/*
 * Sets up everything the five algorithms need from a host and takes it down again. The constructor
 * ties the log, the results logger, the device and the path-loss manager to one session, then has
 * the factories create the algorithms in a fixed order, and the accessors pick them by that
 * position. Shared objects such as the state are looked up in the session by key on each call. The
 * destructor also resets the instrument handle and transfer format, which live outside this object
 * and would carry over into the next test.
 */
#pragma once
// The Kelpa plug-in's five algorithms made as the host makes them, in one
// session with one device, a device group with the path-loss manager, and the
// log captured; the tester behind the device's VISA resource is the test's.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "InstIo.h"
#include "InstrumentModels.h"
#include "KORA_Core_DLL.h"
#include "KORA_PathLossManager.h"
#include "KelpaAlgorithms.h"
#include "KelpaPrograms.h"
#include "SessionKeys.h"
#include "kora/win32_time.h"
#include "kora_test/log_capture.h"

extern "C" bool fnKORA_SetSession(KORA_Session* session);

namespace kelpa_test {

// Set during static initialisation, ahead of the test bodies, and replacing a value already in the
// environment. The result is kept so that the constructor can report a failed setenv as a test
// failure.
inline const bool kVisaLibraryChosen = ::setenv("KORA_VISA_LIBRARY", KORA_TEST_VISA_LIBRARY, 1) == 0;
inline constexpr const char* kDeviceType = "KORA_DEVICE_Danvik_Kelpa";

// The order is a contract: the accessors below index the created algorithms by position, 0 for
// sequence control up to 4 for stop.
inline const char* const kNames[] = {
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP"};

struct Algorithms {
    explicit Algorithms(const std::string& config)
        : device(&session, kDeviceType, config, "SN1", "20260101_000000") {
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
            KORA_AlgorithmFactory* factory =
                KORA_AlgorithmFactoryManager::GetFactory(&session, kDeviceType, name);
            KORA_Algorithm* algorithm = factory != nullptr ? factory->CreateAlgorithm(name) : nullptr;
            EXPECT_NE(algorithm, nullptr) << name;
            // A missing algorithm is recorded as a failure and skipped, so later ones move down a
            // place; tests check the size first or rely on at() throwing.
            if (algorithm == nullptr)
                continue;
            algorithm->SetDevice(&device);
            algorithm->SetDeviceGroup(&group);
            algorithm->SetLogServicesHelper(log.helper);
            algorithm->SetXML_Logger(&results);
            algorithms.push_back(algorithm);
        }
    }
    // Runs while session and device still exist, because members are destroyed after this body.
    // The factories delete the algorithms, so the raw pointers in the vector are not owned here.
    ~Algorithms() {
        for (KORA_AlgorithmFactory* factory : KORA_AlgorithmFactoryManager::GetFactories(&session))
            factory->DeleteAlgorithms();
        session.ReleaseObjects();
        kelpa::Instrument().SetHandle(0);
        kelpa::io::SetBinaryFormat(false);  // as a preset left it
    }
    Algorithms(const Algorithms&) = delete;
    Algorithms& operator=(const Algorithms&) = delete;

    KORA_Algorithm& SequenceControl() { return *algorithms.at(0); }
    KORA_Algorithm& Init() { return *algorithms.at(1); }
    KORA_Algorithm& Start() { return *algorithms.at(2); }
    auto& Measure() {
        return dynamic_cast<KORA_Device_Danvik_Kelpa_Algorithms_RFDAX_SUB6_Measure&>(*algorithms.at(3));
    }
    KORA_Algorithm& Stop() { return *algorithms.at(4); }
    // Null until a state has been stored in the session, which the tests use to see whether one
    // was created.
    kelpa::State* StateInSession() {
        return static_cast<kelpa::State*>(session.GetObjectA(kora::instrument::kKelpaModel.stateKey));
    }
    KORA_Algorithm_Vantor_SUB6_Inputs& Inputs() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Inputs*>(
            session.GetObjectA(AlgorithmSessionKeys::Inputs_ID));
    }
    KORA_Algorithm_Vantor_SUB6_Internals& Internals() {
        return *static_cast<KORA_Algorithm_Vantor_SUB6_Internals*>(
            session.GetObjectA(AlgorithmSessionKeys::Internals_ID));
    }

    // Declaration order matters: device and group take the session's address, so the session must
    // be built before them and destroyed after them.
    kora::win32::ManualClock clock;
    kora_test::LogCapture log;
    KORA_XML_Logger results;
    KORA_Session session;
    KORA_Device device;
    KORA_DeviceGroup group{&session};
    std::vector<KORA_Algorithm*> algorithms;
};

}  // namespace kelpa_test
