// An instrument plug-in built on the algorithm library's exported headers,
// for kora-run: its Measure algorithm's Report fills instrument record 0 as a
// tester's collect step would and calls Report_Equipment. What it measured
// comes from the device configuration: "POWER_OFFSET_DB=<dB>" (the average
// uplink power is the expected power plus this, default -0.5 dB) and
// "EVM_PCT=<%>" (the data EVM, default 2.0 %); every other value passes the
// default limits.
// Device type "KORA_DEVICE_TEST_REPORTS".

#include <string>

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Core_DLL.h"
#include "test_plugin_factory.h"

namespace {

constexpr const char* kDeviceType = "KORA_DEVICE_TEST_REPORTS";

using algorithm_test::ConfigValue;

class Measure : public KORA_Algorithm_Vantor_RFDAX_SUB6_Measure {
  public:
    explicit Measure(void* session) : KORA_Algorithm_Vantor_RFDAX_SUB6_Measure(session) {}

    bool Report() override {
        if (GetSelfTestMode(m_pSession) == KORA_TX_SELF_TEST_MODE_ON) {
            return true;
        }
        const char* config = m_pDevice != nullptr ? m_pDevice->GetDeviceConfig() : nullptr;
        const double offset = ConfigValue(config, "POWER_OFFSET_DB", -0.5);
        KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& eq = m_OutputsEquipment[0];
        eq.m_PowerMeasCount = 10;
        eq.m_PowerReliability = 1;
        eq.m_PowerAvg = m_pInputs->m_ULPower + offset;
        eq.m_PowerMin = eq.m_PowerAvg - 1.0;
        eq.m_PowerMax = eq.m_PowerAvg + 1.0;
        eq.m_TxQualityMeasCount = 10;
        eq.m_TxQualityReliability = 1;
        eq.m_EvmData = ConfigValue(config, "EVM_PCT", 2.0);
        eq.m_EvmDataMax = eq.m_EvmData + 0.5;
        eq.m_EvmDmrs = 1.8;
        eq.m_EvmDmrsMax = 2.1;
        eq.m_ObwMeasCount = 10;
        eq.m_ObwReliability = 1;
        eq.m_Obw = 18.9;
        eq.m_SemMeasCount = 10;
        eq.m_SemReliability = 1;
        eq.m_SemWorstMargin = 4.0;
        eq.m_SemWorstArea = 1;
        for (KORA_SUB6_SEM_Area& area : eq.m_SemAreas) {
            area = {-40.0, 0.0};
        }
        eq.m_AclrMeasCount = 10;
        eq.m_AclrReliability = 1;
        eq.m_AclrWorstMargin = 5.0;
        eq.m_AclrWorstOffset = 3;
        for (int i = 0; i < 6; ++i) {
            eq.m_Aclr[i] = 45.0;
            eq.m_AclrWorst[i] = 44.0;
        }
        Report_Equipment();
        return true;
    }
};

}  // namespace

extern "C" KORA_EXPORT bool fnKORA_SetSession(KORA_Session* session) {
    return algorithm_test::RegisterMeasurePlugin<Measure>(session, "KORA_Device_Test_Reports_AlgFactory",
                                                          kDeviceType);
}
