/*
 * Wires a log, a result logger, a device and a group into one session, calls the plug-in's entry
 * and creates one algorithm for each name in kNames. The step accessors pick algorithms by
 * position in that list, so its order is the contract between them. The remaining accessors reach
 * the state which the algorithms share through the session's keys, and SentCommands rebuilds the
 * command stream from the captured log. Teardown closes the connection first, then deletes the
 * algorithms, then releases the session's objects.
 */
#pragma once
// The Falvo plug-in's five algorithms made as the host makes them, in one
// session with one device whose configuration the test gives, a device group
// with the path-loss manager, and the log captured. Waits are scaled down for
// the time the fixture lives.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FalvoAlgorithms.h"
#include "FalvoTransport.h"
#include "FalvoUtility.h"
#include "InstrumentModels.h"
#include "KORA_Core_DLL.h"
#include "KORA_PathLossManager.h"
#include "SessionKeys.h"
#include "kora_test/log_capture.h"

// Called directly by the fixture, so the plug-in's code has to be linked into the test program.
extern "C" bool fnKORA_SetSession(KORA_Session* session);

namespace falvo_test {

inline constexpr const char* kDeviceType = "KORA_DEVICE_BRENWICK_FALVO";

// The position of a name here is the index its accessor uses, so a changed order would hand tests
// the wrong step.
inline const char* const kNames[] = {
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START", "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE",
    "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP"};

// The device configuration of a tester on this machine at `port`.
inline std::string ConfigFor(std::uint16_t port, const std::string& more = "") {
    return "CONNECT=TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET|RF_PORT_ID=1" + more;
}

struct Station {
    explicit Station(const std::string& config, double waitScale = 0.01)
        : device(&session, kDeviceType, config, "SN1", "20260101_000000") {
        // The scale is set by a free function and not per session, so Stations alive at the same
        // time share it.
        falvo::SetWaitScale(waitScale);
        session.SetLogServices(log.services);
        session.SetXML_Logger(&results);
        KORA_RepositoryManager::getRepositoryObject(&session)->put(
            KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, "True", -1);
        group.AddResource(KORA_PathLossManager::RESOURCE_NAME, KORA_PathLossManager::ForSession(&session));
        group.AddDevice(&device);
        // Has to come before the loop, which finds a factory only once the entry has registered
        // it.
        EXPECT_TRUE(fnKORA_SetSession(&session));
        for (const char* name : kNames) {
            KORA_AlgorithmFactory* factory =
                KORA_AlgorithmFactoryManager::GetFactory(&session, kDeviceType, name);
            // A missing factory and a refused name both end as null. The test is marked failed and
            // the name skipped, which leaves the list shorter than the accessors expect.
            KORA_Algorithm* algorithm = factory != nullptr ? factory->CreateAlgorithm(name) : nullptr;
            EXPECT_NE(algorithm, nullptr) << name;
            if (algorithm == nullptr)
                continue;
            algorithm->SetDevice(&device);
            algorithm->SetDeviceGroup(&group);
            algorithm->SetLogServicesHelper(log.helper);
            algorithm->SetXML_Logger(&results);
            // The list only borrows the pointers; the factory that made an algorithm destroys it
            // in DeleteAlgorithms.
            algorithms.push_back(algorithm);
        }
    }
    ~Station() {
        // Looks the object up without making it, so a session that never connected does not get
        // one just to be closed. It must happen before ReleaseObjects, while the object is still
        // in the session.
        if (falvo::Utility* utility = UtilityInSession())
            utility->CloseConnection();
        for (KORA_AlgorithmFactory* factory : KORA_AlgorithmFactoryManager::GetFactories(&session))
            factory->DeleteAlgorithms();
        session.ReleaseObjects();
        falvo::SetWaitScale(1.0);
    }
    // The device and the group are given the address of this object's session, so a copy would
    // point into the original.
    Station(const Station&) = delete;
    Station& operator=(const Station&) = delete;

    KORA_Algorithm& SequenceControl() { return *algorithms.at(0); }
    KORA_Algorithm& Init() { return *algorithms.at(1); }
    KORA_Algorithm& Start() { return *algorithms.at(2); }
    auto& Measure() {
        // Gives tests the concrete class, whose outputs they read. A different class at this
        // position throws std::bad_cast.
        return dynamic_cast<KORA_Device_Brenwick_Falvo_Algorithms_RFDAX_SUB6_Measure&>(*algorithms.at(3));
    }
    KORA_Algorithm& Stop() { return *algorithms.at(4); }

    falvo::Utility* UtilityInSession() {
        return static_cast<falvo::Utility*>(session.GetObjectA(kora::instrument::kFalvoModel.stateKey));
    }
    // The session's shared object, made when missing.
    falvo::Utility& Utility() { return *falvo::Utility::Utility_Get(&device); }
    // Connects the shared object as the sequence control would.
    bool Connect() {
        // Fetched first because the handle is stored in it, where the algorithms look for the
        // connection. A handle of 0 means that none was opened.
        falvo::Utility& utility = Utility();
        utility.m_hSocket = falvo::Utility::Handle_Get(&device, &log.helper);
        return utility.m_hSocket != 0;
    }
    // Dereferences without a check, so call it only after an algorithm has put the object into the
    // session. The same holds for Internals and BaseInputs.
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
    void SetRepository(const std::string& key, const std::string& value) {
        KORA_RepositoryManager::getRepositoryObject(&session)->put(key, value, -1);
    }
    // The commands the plug-in logged as sent, without their line feed.
    std::vector<std::string> SentCommands() const {
        std::vector<std::string> commands;
        const std::string prefix = falvo::kCommandPrefix;
        for (const KORA_LogLine& line : log.Lines()) {
            // Searching backwards from position 0 can match only at the start of the line, so this
            // is a starts-with test.
            if (line.text.rfind(prefix, 0) != 0)
                continue;
            // Undoes the log's framing from the outside in: a line ending in `TOK5:REL; "` loses
            // the quote, then the blank, and leaves "TOK5:REL;". At most one character goes in
            // each step.
            std::string text = line.text.substr(prefix.size());
            if (!text.empty() && text.back() == '"')
                text.pop_back();
            // The host's log shows the line feed as a blank.
            if (!text.empty() && (text.back() == '\n' || text.back() == ' '))
                text.pop_back();
            commands.push_back(text);
        }
        return commands;
    }

    // Members are built in this order and destroyed in reverse. The loggers come first because the
    // session is handed their addresses, and the session comes before the device and the group,
    // which are constructed with its address.
    kora_test::LogCapture log;
    KORA_XML_Logger results;
    KORA_Session session;
    KORA_Device device;
    KORA_DeviceGroup group{&session};
    std::vector<KORA_Algorithm*> algorithms;
};

}  // namespace falvo_test
