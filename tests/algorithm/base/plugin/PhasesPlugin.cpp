// A plug-in built on the algorithm library's exported headers only, as the
// handset and instrument plug-ins are: its five algorithms derive from the
// sequence control and the four phase classes, and its factory registers them
// for the device type "KORA_DEVICE_TEST_PHASES".

#include <string>

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Core_DLL.h"
#include "test_plugin_factory.h"

namespace {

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

}  // namespace

extern "C" KORA_EXPORT bool fnKORA_SetSession(KORA_Session* session) {
    using algorithm_test::PluginFactory;
    return algorithm_test::RegisterFactoryOnce(session, "KORA_Device_Test_Phases_AlgFactory", [](void* s) {
        return new PluginFactory(
            s, kDeviceType,
            {PluginFactory::Make<SequenceControl>("COMMON_SEQUENCE_CONTROL"),
             PluginFactory::Make<PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Init>>("INIT"),
             PluginFactory::Make<PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Start>>("START"),
             PluginFactory::Make<Measure>("MEASURE"),
             PluginFactory::Make<PhaseAlgorithm<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop>>("STOP")});
    });
}
