// A plug-in built on the algorithm library's exported headers only, as the
// handset and instrument plug-ins are: its five algorithms derive from the
// sequence control and the four phase classes, and its factory registers them
// for the device type "KORA_DEVICE_TEST_PHASES".

#include <memory>
#include <string>
#include <vector>

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Core_DLL.h"

namespace {

const std::string kPrefix = "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_";
constexpr const char* kDeviceType = "KORA_DEVICE_TEST_PHASES";

class SequenceControl : public KORA_Algorithm_Vantor_SUB6_Common_SequenceControl {
  public:
    explicit SequenceControl(void* session) : KORA_Algorithm_Vantor_SUB6_Common_SequenceControl(session) {}
    bool Initialize() override { return SequenceModeEnabled(m_pSession); }
};

// Each phase gives up at once in self-test mode ON, as the instrument
// plug-ins do; the Measure records what a collect step would.
template <class Phase>
class PhaseAlgorithm : public Phase {
  public:
    explicit PhaseAlgorithm(void* session) : Phase(session) {}
    bool Configure() override { return this->GetSelfTestMode(this->m_pSession) != KORA_TX_SELF_TEST_MODE_ON; }
};

class Measure : public PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Measure> {
  public:
    explicit Measure(void* session) : PhaseAlgorithm(session) {}
    bool Collect() override {
        const int carrier = m_pInputs->m_ActiveCarrier;
        m_OutputsMobile[carrier].m_RxLevel[0] = -50.0;
        m_OutputsEquipment[0].m_PowerAvg = m_pInputs->m_ULPower;
        AddCmdExeTime(5.0, KORA_FTM_RFT_CMD_RX_MEASURE, KORA_SEGMENT_MEASURE);
        return true;
    }
};

class Factory : public KORA_AlgorithmFactory {
  public:
    explicit Factory(void* session) : m_Session(session) { RegisterAlgorithms(); }

    KORA_Algorithm* CreateAlgorithm(const char* name) override {
        const std::string full = name != nullptr ? name : "";
        std::unique_ptr<KORA_Algorithm> made;
        if (full == kPrefix + "COMMON_SEQUENCE_CONTROL") {
            made = std::make_unique<SequenceControl>(m_Session);
        } else if (full == kPrefix + "INIT") {
            made = std::make_unique<PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Init>>(m_Session);
        } else if (full == kPrefix + "START") {
            made = std::make_unique<PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Start>>(m_Session);
        } else if (full == kPrefix + "MEASURE") {
            made = std::make_unique<Measure>(m_Session);
        } else if (full == kPrefix + "STOP") {
            made = std::make_unique<PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop>>(m_Session);
        } else {
            return nullptr;
        }
        m_Algorithms.push_back(std::move(made));
        return m_Algorithms.back().get();
    }

    bool DeleteAlgorithms() override {
        m_Algorithms.clear();
        return true;
    }

    bool RegisterAlgorithms() override {
        bool ok = true;
        for (const char* name : {"COMMON_SEQUENCE_CONTROL", "INIT", "START", "MEASURE", "STOP"}) {
            ok = KORA_AlgorithmFactoryManager::RegisterFactory(m_Session, kDeviceType,
                                                               (kPrefix + name).c_str(), this) &&
                 ok;
        }
        return ok;
    }

  private:
    void* m_Session;
    std::vector<std::unique_ptr<KORA_Algorithm>> m_Algorithms;
};

void ReleaseFactory(void* factory) {
    delete static_cast<Factory*>(factory);
}

}  // namespace

extern "C" KORA_EXPORT bool fnKORA_SetSession(KORA_Session* session) {
    try {
        const char* key = "KORA_Device_Test_Phases_AlgFactory";
        if (session->GetObjectA(key) == nullptr) {
            session->RegisterObject(key, new Factory(session), &ReleaseFactory);
        }
        return true;
    } catch (...) {
        return false;
    }
}
