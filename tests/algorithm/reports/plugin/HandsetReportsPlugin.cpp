// A handset plug-in built on the algorithm library's exported headers, for
// kora-run: its Measure algorithm's Report fills handset record 0 with a
// transmit self-test as the handset's collect step would (EVM and eight
// emission-mask pairs, all passing the default limits) and calls
// Report_Mobile. "SELF_TEST_EVM_PCT=<%>" in the device configuration sets the
// self-test EVM (default 1.5 %).
// Device type "KORA_DEVICE_VANTOR_MOBILE": the handset, whose objects the
// runner creates before the instrument's.

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Core_DLL.h"
#include "test_plugin_factory.h"

namespace {

constexpr const char* kDeviceType = "KORA_DEVICE_VANTOR_MOBILE";

class Measure : public KORA_Algorithm_Vantor_RFDAX_SUB6_Measure {
  public:
    explicit Measure(void* session) : KORA_Algorithm_Vantor_RFDAX_SUB6_Measure(session) {}

    bool Report() override {
        const char* config = m_pDevice != nullptr ? m_pDevice->GetDeviceConfig() : nullptr;
        KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st = m_OutputsMobile[0];
        for (bool& passed : st.m_SelfTestPassed) {
            passed = true;
        }
        st.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_EVM] = true;
        st.m_SelfTestAvailable[KORA_SELF_TEST_AVAILABLE_SEM] = true;
        st.m_SelfTestMeasCount = 4;
        st.m_SelfTestTxPower = m_pInputs->m_ULPower - 0.3;
        st.m_SelfTestEvm = algorithm_test::ConfigValue(config, "SELF_TEST_EVM_PCT", 1.5);
        st.m_SelfTestSemStatus = 1;
        st.m_SelfTestSemPairCount = 8;
        const double offsets[8] = {-22.0, -12.0, -3.0, -0.5, 0.5, 3.0, 12.0, 22.0};
        for (int i = 0; i < 8; ++i) {
            st.m_SelfTestSemFreqOffset[i] = offsets[i];
            st.m_SelfTestSemPower[i] = -41.0;
        }
        Report_Mobile();
        return true;
    }
};

}  // namespace

extern "C" KORA_EXPORT bool fnKORA_SetSession(KORA_Session* session) {
    return algorithm_test::RegisterMeasurePlugin<Measure>(
        session, "KORA_Device_Test_Handset_Reports_AlgFactory", kDeviceType);
}
