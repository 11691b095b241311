#pragma once
// A host session as a run sets it up for the algorithm classes: its own log
// services and result logger, a handset device and a device group holding the
// path-loss manager; and algorithm classes derived from the library's, as a
// plug-in derives them, that open the protected members to the tests.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Core_DLL.h"
#include "KORA_PathLossManager.h"
#include "kora_test/log_capture.h"

namespace algorithm_test {

struct Station {
    Station() {
        session.SetLogServices(log.services);
        session.SetXML_Logger(&results);
        manager = KORA_PathLossManager::ForSession(&session);
        group.AddResource(KORA_PathLossManager::RESOURCE_NAME, manager);
        group.AddDevice(&device);
    }

    // Binds an object as the runner does after creating it.
    template <class A>
    A& Bind(A& algorithm) {
        algorithm.SetDevice(&device);
        algorithm.SetDeviceGroup(&group);
        algorithm.SetLogServicesHelper(log.helper);
        algorithm.SetXML_Logger(&results);
        return algorithm;
    }

    std::vector<std::string> Errors() const { return log.Errors(); }
    // The texts of every line, in order.
    std::vector<std::string> Lines() const {
        std::vector<std::string> texts;
        for (const KORA_LogLine& line : log.Lines()) {
            texts.push_back(line.text);
        }
        return texts;
    }

    kora_test::LogCapture log;
    KORA_XML_Logger results;
    KORA_Session session;  // after the logs: released first
    KORA_Device device{&session, "KORA_DEVICE_VANTOR_MOBILE", "", "SN1", "20260101_000000"};
    KORA_DeviceGroup group{&session};
    KORA_PathLossManager* manager = nullptr;  // the session's resource
};

// The RFDAX members a plug-in's phase class reaches.
template <class Phase>
class RfdaxProbe : public Phase {
  public:
    explicit RfdaxProbe(void* session) : Phase(session) {}

    KORA_Algorithm_Vantor_SUB6_Inputs& Inputs() { return *this->m_pInputs; }
    KORA_Algorithm_Vantor_SUB6_Base_Inputs& BaseInputs() { return *this->m_pInputsBase; }
    KORA_Algorithm_Vantor_SUB6_Cache& Cache() { return *this->m_pCache; }
    KORA_Algorithm_Vantor_SUB6_Config& Config() { return *this->m_pConfig; }
    KORA_Algorithm_Vantor_SUB6_Internals& Internals() { return *this->m_pInternals; }
    KORA_AttributeEngine* Engine() { return this->m_pAttributeEngine; }
    ErrorCodeLogger* ErrorCodes() { return this->m_pErrorCodeLogger; }
    void* Session() { return this->m_pSession; }
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* Mobile() { return this->m_OutputsMobile; }
    KORA_Algorithm_Vantor_SUB6_Outputs_Equipment* Equipment() { return this->m_OutputsEquipment; }
    std::string& ULModulationName() { return this->m_ULModulationName; }
    KORA_SUB6_CC_Data& Block(int carrier) { return Inputs().m_CarrierData[carrier]; }

    // The handset reports a handset plug-in may run itself.
    bool NoToneReport(KORA_XML_Logger* logger, bool valid) {
        return this->Report_Mobile_Est_Sen_No_Tone(logger, valid);
    }
    void SpurReport(KORA_XML_Logger* logger, int chain, int handle) {
        this->Report_Mobile_Est_Sen_SpurInfo(logger, chain, handle);
    }

    // Delivers name/value pairs in order; the results of AddAttribute.
    std::vector<bool> Deliver(const std::vector<std::pair<std::string, std::string>>& attributes) {
        std::vector<bool> taken;
        for (const auto& [name, value] : attributes) {
            taken.push_back(this->AddAttribute(name.c_str(), value.c_str()));
        }
        return taken;
    }
};

using Measure = RfdaxProbe<KORA_Algorithm_Vantor_RFDAX_SUB6_Measure>;
using Start = RfdaxProbe<KORA_Algorithm_Vantor_RFDAX_SUB6_Start>;

// The sequence control's members.
class SequenceControl : public KORA_Algorithm_Vantor_SUB6_Common_SequenceControl {
  public:
    explicit SequenceControl(void* session) : KORA_Algorithm_Vantor_SUB6_Common_SequenceControl(session) {}
    KORA_Algorithm_Vantor_SUB6_Base_Inputs& BaseInputs() { return *m_pInputsBase; }
    bool& SequenceMode() { return *m_pSequenceMode; }
};

// The text of a KORA_Exception thrown by f, or "<nothing thrown>".
template <class F>
std::string ThrownText(F&& f) {
    try {
        f();
    } catch (const KORA_Exception& e) {
        return e.get_ExceptionText();
    }
    return "<nothing thrown>";
}

}  // namespace algorithm_test
