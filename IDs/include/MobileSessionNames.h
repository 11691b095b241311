#pragma once
// Names under which the handset device plug-in keeps its objects in the host's
// session (looked up by name, registered with a release callback when missing).

namespace MobileSessionNames {

// The diagnostic transport mode of the last connection (32-bit integer).
inline constexpr char DIAG_TRANSPORT_MODE[] =
    "KORA_Device_Vantor_Mobile_Utility_Communication_BRIX_Manager::MobileDiagTransPortMode";

// The plug-in's algorithm factory.
inline constexpr char ALGORITHM_FACTORY[] = "KORA_Device_VNX_Mobile_AlgFactory_RFDAX_SUB6";

// The per-session state shared by all handset algorithm objects.
inline constexpr char ALGORITHM_STATE[] =
    "VANT_Mobile_Alg_State_RFDAX_SUB6::KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE";

// The per-session FTM RF-test manager shared by the handset algorithm objects.
inline constexpr char FTM_RF_TEST_MANAGER[] =
    "VANT_Mobile_Alg_State_RFDAX_SUB6::KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager";

}  // namespace MobileSessionNames
