// An instrument plug-in built on the algorithm library's exported headers,
// for kora-run: its Measure algorithm's Report fills instrument record 0 as a
// tester's collect step would and calls Report_Equipment. What it measured
// comes from the device configuration: "POWER_OFFSET_DB=<dB>" (the average
// uplink power is the expected power plus this, default -0.5 dB).
// Device type "KORA_DEVICE_TEST_REPORTS".

#include <algorithm>
#include <cstdlib>
#include <string>

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Core_DLL.h"
#include "test_plugin_factory.h"

namespace {

constexpr const char* kDeviceType = "KORA_DEVICE_TEST_REPORTS";

// The value of KEY=value in a '|'-separated configuration, or fallback.
double ConfigValue(const char* config, const std::string& key, double fallback) {
    const std::string text = config != nullptr ? config : "";
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find('|', start), text.size());
        const std::string item = text.substr(start, end - start);
        if (item.rfind(key + "=", 0) == 0) {
            return std::strtod(item.c_str() + key.size() + 1, nullptr);
        }
        start = end + 1;
    }
    return fallback;
}

class Measure : public KORA_Algorithm_Vantor_RFDAX_SUB6_Measure {
  public:
    explicit Measure(void* session) : KORA_Algorithm_Vantor_RFDAX_SUB6_Measure(session) {}

    bool Report() override {
        if (GetSelfTestMode(m_pSession) == KORA_TX_SELF_TEST_MODE_ON) {
            return true;
        }
        const double offset = ConfigValue(m_pDevice != nullptr ? m_pDevice->GetDeviceConfig() : nullptr,
                                          "POWER_OFFSET_DB", -0.5);
        KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& eq = m_OutputsEquipment[0];
        eq.m_PowerMeasCount = 10;
        eq.m_PowerReliability = 1;
        eq.m_PowerAvg = m_pInputs->m_ULPower + offset;
        eq.m_PowerMin = eq.m_PowerAvg - 1.0;
        eq.m_PowerMax = eq.m_PowerAvg + 1.0;
        eq.m_ObwMeasCount = 10;
        eq.m_ObwReliability = 1;
        eq.m_Obw = 18.9;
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
    using algorithm_test::PluginFactory;
    return algorithm_test::RegisterFactoryOnce(session, "KORA_Device_Test_Reports_AlgFactory", [](void* s) {
        return new PluginFactory(s, kDeviceType,
                                 {PluginFactory::Make<KORA_Algorithm_Vantor_SUB6_Common_SequenceControl>(
                                      "COMMON_SEQUENCE_CONTROL"),
                                  PluginFactory::Make<KORA_Algorithm_Vantor_RFDAX_SUB6_Start>("START"),
                                  PluginFactory::Make<Measure>("MEASURE"),
                                  PluginFactory::Make<KORA_Algorithm_Vantor_RFDAX_SUB6_Stop>("STOP")});
    });
}
