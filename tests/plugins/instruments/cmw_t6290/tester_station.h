#pragma once
// A host session with the plug-in of this test program's model (the test is
// built once per model, with the model's objects) and a scripted tester behind
// the VISA stand-in: the tester answers each message it knows with the reply
// its script gives and stays silent otherwise (the read then times out at once
// in virtual time). The algorithms are created through the plug-in's export and
// factory, as the host creates them, and bound to the tester device.

#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "Algorithms.h"
#include "KORA_Core_DLL.h"
#include "KORA_PathLossManager.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "ModelTable.h"
#include "kora/win32_time.h"
#include "kora_test/log_capture.h"
#include "kora_test/scripted_instrument.h"

extern "C" bool fnKORA_SetSession(KORA_Session* session);

namespace cmw_t6290_test {

// The tests always bind our VISA stand-in, never a vendor's library.
inline const bool kVisaLibraryChosen = ::setenv("KORA_VISA_LIBRARY", KORA_TEST_VISA_LIBRARY, 1) == 0;

inline constexpr bool kCmw =
    std::string_view(cmw_t6290::kModel.deviceType) == cmw_t6290::kRohdeSchwarzCmw.deviceType;
inline constexpr const char* kTesterResource = "TCPIP0::tester::inst0::INSTR";

// Message -> reply (without the line feed, which the tester adds).
using Script = std::map<std::string, std::string>;

// Replies of a CMW that runs firmware 3.7.171 with every option the plug-in
// looks for, a switch unit and no CMW-H1.
inline Script CmwScript() {
    return {
        {"*OPT?", "B100A,H110A,KB036"},
        {":CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18;:SYST:ERR?;",
         "OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF;0,\"No error\""},
        {"*IDN?", "Rohde&Schwarz,CMW,1201.0002k50/101234,3.7.171"},
        {"SYST:BASE:DEV:SUB?", "1,1"},
        {":SYST:BASE:DEV:COUN 2;*OPC?", "1"},
        {"*CLS;:SYST:BASE:OPT:LIST? SWOP,VAL", "\"KM012\",\"KV110\",\"KM6000\",\"KV110A\""},
        {"*CLS;:SYST:OPT:VERS? 'CMW_NRSub6G_Meas'", "\"V3.8.20\""},
        {"*CLS;:SYST:OPT:VERS? 'CMW_GPRF_Gen'", "\"V3.7.30\""},
        {"*CLS;:SYST:OPT:VERS? 'CMW_BASE'", "\"V3.7.171\""},
        {"*CLS;:SYST:OPT:VERS? 'CMW1xx_BASE'", "\"V1.0.15\""},
        {"*CLS;:SYST:BASE:OPT:LIST? HWOP", "H110A,H100H"},
        {"*CLS;:SYST:BASE:OPT:LIST? SWP", "CMW_BASE,CMW_NRSub6G_Meas"},
        {"*CLS;*OPC?;:SYST:ERR?;", "1;0,\"No error\""},
        {"*RST;*CLS;*OPC?;:SYST:ERR?;", "1;0,\"No error\""},
        {"*OPC?;:SYST:ERR?;", "1;0,\"No error\""},
        {"*CLS;*OPC?", "1"},
        {"*RST;*CLS;*OPC?", "1"},
    };
}

inline Script T6290Script() {
    return {
        {"*IDN?", "Welzek,T6290D,000815,2.4.1"},
        {"*RST;*CLS;*OPC?;:SYST:ERR?;", "1;0,\"No error\""},
        {"*CLS;*OPC?;:SYST:ERR?;", "1;0,\"No error\""},
        {"*OPC?;:SYST:ERR?;", "1;0,\"No error\""},
        {"*CLS;*OPC?", "1"},
        {"*RST;*CLS;*OPC?", "1"},
    };
}

inline Script ModelScript() {
    return kCmw ? CmwScript() : T6290Script();
}

// A scripted tester under kTesterResource while it lives; the script may be
// changed between exchanges.
class ScriptedTester {
  public:
    explicit ScriptedTester(Script script)
        : m_Script(std::make_shared<Script>(std::move(script))),
          m_Instrument(kTesterResource, [script = m_Script](const std::string& message) {
              const auto found = script->find(message);
              return found != script->end() ? found->second + "\n" : std::string();
          }) {}

    Script& script() { return *m_Script; }
    std::vector<std::string> Messages() const { return m_Instrument.Messages(); }
    // The messages since the last call.
    std::vector<std::string> TakeMessages() {
        std::vector<std::string> all = m_Instrument.Messages();
        std::vector<std::string> fresh(all.begin() + static_cast<std::ptrdiff_t>(m_Taken), all.end());
        m_Taken = all.size();
        return fresh;
    }
    bool registered() const { return m_Instrument.registered(); }

  private:
    std::shared_ptr<Script> m_Script;
    kora_test::ScriptedInstrument m_Instrument;
    std::size_t m_Taken = 0;
};

// A host session with the plug-in of this program's model and a tester
// device whose configuration names `config` (by default the resource an
// in-process tester registers under).
struct HostStation {
    explicit HostStation(std::string config = std::string("VISA=") + kTesterResource + "|RF_PORT_ID=RF1C")
        : device(&session, cmw_t6290::kModel.deviceType, config, "SN1", "20260101_000000") {
        clock.SetWaitsAdvance(true);
        session.SetLogServices(log.services);
        session.SetXML_Logger(&results);
        KORA_RepositoryManager::getRepositoryObject(&session)->put(
            KORA_RepositoryManager::KORA_REPOSITORY_DisableEQUIP_Logging, "True", -1);
        manager = KORA_PathLossManager::ForSession(&session);
        group.AddResource(KORA_PathLossManager::RESOURCE_NAME, manager);
        group.AddDevice(&device);
        setSession = fnKORA_SetSession(&session);
    }
    ~HostStation() {
        for (KORA_AlgorithmFactory* factory : KORA_AlgorithmFactoryManager::GetFactories(&session))
            factory->DeleteAlgorithms();
        session.ReleaseObjects();
    }
    HostStation(const HostStation&) = delete;
    HostStation& operator=(const HostStation&) = delete;

    // An algorithm of the plug-in, made by its factory and bound as the host
    // binds it.
    KORA_Algorithm* Create(const char* name) {
        KORA_AlgorithmFactory* factory =
            KORA_AlgorithmFactoryManager::GetFactory(&session, cmw_t6290::kModel.deviceType, name);
        if (factory == nullptr)
            return nullptr;
        KORA_Algorithm* algorithm = factory->CreateAlgorithm(name);
        if (algorithm != nullptr)
            Bind(*algorithm);
        return algorithm;
    }
    template <class A>
    A& Bind(A& algorithm) {
        algorithm.SetDevice(&device);
        algorithm.SetDeviceGroup(&group);
        algorithm.SetLogServicesHelper(log.helper);
        algorithm.SetXML_Logger(&results);
        return algorithm;
    }

    // The session's state object, or null before any algorithm made one.
    cmw_t6290::AlgorithmState* StateInSession() {
        return static_cast<cmw_t6290::AlgorithmState*>(session.GetObjectA(cmw_t6290::kModel.stateKey));
    }

    std::vector<std::string> Errors() const { return log.Errors(); }
    // The texts of the Log lines (not the errors), in order.
    std::vector<std::string> Infos() const {
        std::vector<std::string> texts;
        for (const KORA_LogLine& line : log.Lines()) {
            if (line.kind == KORA_LogKind::Log)
                texts.push_back(line.text);
        }
        return texts;
    }

    // The Log lines that tell what the tester is ("DeviceInfo: ...").
    std::vector<std::string> DeviceInfo() const {
        std::vector<std::string> lines;
        for (const std::string& line : Infos()) {
            if (line.rfind("DeviceInfo:", 0) == 0)
                lines.push_back(line);
        }
        return lines;
    }

    kora::win32::ManualClock clock;
    kora_test::LogCapture log;
    KORA_XML_Logger results;
    KORA_Session session;  // after the logs: released first
    KORA_Device device;
    KORA_DeviceGroup group{&session};
    KORA_PathLossManager* manager = nullptr;
    bool setSession = false;
};

// The host station with the scripted tester.
struct TesterStation : HostStation {
    explicit TesterStation(Script script = ModelScript(),
                           std::string config = std::string("VISA=") + kTesterResource + "|RF_PORT_ID=RF1C")
        : HostStation(std::move(config)), tester(std::move(script)) {}

    ScriptedTester tester;
};

// A station whose state holds an open handle to the scripted tester.
struct ProgramStation : TesterStation {
    explicit ProgramStation(Script script = ModelScript()) : TesterStation(std::move(script)) {
        state = cmw_t6290::AlgorithmState::State_Get(&device);
        state->m_EquipmentHandle =
            KORA_Utility_Vantor_Equipment_Communication_Manager::Handle_Get(&device, log.get());
    }
    ~ProgramStation() {
        KORA_Utility_Vantor_Equipment_Communication_Manager::Handle_Release(&state->m_EquipmentHandle, &device,
                                                                           log.get());
    }
    ProgramStation(const ProgramStation&) = delete;
    ProgramStation& operator=(const ProgramStation&) = delete;
    cmw_t6290::AlgorithmState* state = nullptr;
};

// The equipment layer's report of a read that brought no whole answer, which
// comes before a program's own report of the missing answer.
inline bool IsReadFailure(const std::string& line) {
    return line.rfind("********** Read from [" + std::string(kTesterResource) + "] failed: ", 0) == 0;
}
inline std::vector<std::string> WithoutReadFailures(std::vector<std::string> lines) {
    std::erase_if(lines, IsReadFailure);
    return lines;
}

// The names of the tester flags of a state that are set, in field order:
// "KM012 KV110 KM6000 KV110A H110A H110D H100H CMW_BASE SWITCH CMW-H1 FW3.8".
inline std::string SetFlags(const cmw_t6290::AlgorithmState& s) {
    const std::pair<bool, const char*> flags[] = {
        {s.m_OptionKM012, "KM012"},   {s.m_OptionKV110, "KV110"},        {s.m_OptionKM6000, "KM6000"},
        {s.m_OptionKV110A, "KV110A"}, {s.m_OptionH110A, "H110A"},        {s.m_OptionH110D, "H110D"},
        {s.m_OptionH100H, "H100H"},   {s.m_PackageCMW_BASE, "CMW_BASE"}, {s.m_SwitchUnit, "SWITCH"},
        {s.m_OptionCMW_H1, "CMW-H1"}, {s.m_Firmware38, "FW3.8"}};
    std::string names;
    for (const auto& [set, name] : flags) {
        if (set)
            names += names.empty() ? name : std::string(" ") + name;
    }
    return names;
}

// Delivers attributes in order; false when one was not taken.
inline bool Deliver(KORA_Algorithm& algorithm,
                    const std::vector<std::pair<std::string, std::string>>& attributes) {
    bool all = true;
    for (const auto& [name, value] : attributes)
        all = algorithm.AddAttribute(name.c_str(), value.c_str()) && all;
    return all;
}

}  // namespace cmw_t6290_test
