#pragma once
// The values in which the instrument plug-ins differ within their shared frame,
// one row per plug-in: the device type the factory registers under, the factory
// class and how the export keeps it, the state class and its session key,
// whether the sequence control has the self-test gate, and the counts the
// Measure algorithm sets in its Initialize. Everything else a plug-in does at
// its tester (sequence-control bodies, ports, loss tables, list engines) stays
// in the plug-in.

#include <cstdint>

namespace kora::instrument {

// How the export keeps the factory in the session.
enum class FactoryRegistration {
    KeyedOncePerSession,  // registered under the factory key; a later call finds it and does nothing
    AnonymousPerCall,     // a new factory at every call, registered without a key
};

struct InstrumentModel {
    const char* deviceType;  // as the factory registers it (letter case as given)
    const char* factoryClass;
    FactoryRegistration registration;
    const char* factoryKey;  // null for AnonymousPerCall
    const char* stateClass;
    const char* stateKey;
    // False: the sequence control runs in every self-test mode (the phases keep
    // the gate).
    bool sequenceControlGated;
    // The Measure algorithm's counts: how many, and the value its Initialize
    // gives each; 0 when the plug-in computes them per step from the test.
    int measureCounts;
    std::uint32_t measureCountValue;
};

inline constexpr InstrumentModel kCmwModel{
    .deviceType = "KORA_DEVICE_ROHDESCHWARZ_CMW",
    .factoryClass = "KORA_Device_RohdeSchwarz_CMW_AlgorithmFactory",
    .registration = FactoryRegistration::KeyedOncePerSession,
    .factoryKey = "KORA_Device_RohdeSchwarz_CMW_AlgorithmFactory_SUB6",
    .stateClass = "KORA_Device_RohdeSchwarz_CMW_Algorithm_State",
    .stateKey = "KORA_Device_RohdeSchwarz_CMW_Algorithm_State::KORA_Device_RohdeSchwarz_CMW_State_TYPE",
    .sequenceControlGated = true,
    .measureCounts = 3,
    .measureCountValue = 0,  // the modulation count follows the duty cycle
};

inline constexpr InstrumentModel kT6290Model{
    .deviceType = "KORA_DEVICE_WELZEK_T6290",
    .factoryClass = "KORA_Device_Welzek_T6290_AlgorithmFactory",
    .registration = FactoryRegistration::AnonymousPerCall,
    .factoryKey = nullptr,
    .stateClass = "KORA_Device_Welzek_T6290_Algorithm_State",
    .stateKey = "KORA_Device_Welzek_T6290_Algorithm_State::KORA_Device_Welzek_T6290_State_TYPE",
    .sequenceControlGated = true,
    .measureCounts = 3,
    .measureCountValue = 0,
};

inline constexpr InstrumentModel kKelpaModel{
    .deviceType = "KORA_DEVICE_Danvik_Kelpa",
    .factoryClass = "KORA_Device_Danvik_Kelpa_AlgorithmFactory",
    .registration = FactoryRegistration::AnonymousPerCall,
    .factoryKey = nullptr,
    .stateClass = "KORA_Device_Danvik_Kelpa_Algorithm_State",
    .stateKey = "KORA_Device_Danvik_Kelpa_Algorithm_State::KORA_Device_Danvik_Kelpa_State_TYPE",
    .sequenceControlGated = true,
    .measureCounts = 4,
    .measureCountValue = 1,
};

inline constexpr InstrumentModel kFalvoModel{
    .deviceType = "KORA_DEVICE_BRENWICK_FALVO",
    .factoryClass = "KORA_SUB6_Device_Brenwick_Falvo_AlgorithmFactory",
    .registration = FactoryRegistration::AnonymousPerCall,
    .factoryKey = nullptr,
    .stateClass = "KORA_Device_Brenwick_Falvo_Algorithm_Utility",
    .stateKey = "KORA_Device_Brenwick_Falvo_Algorithm_Utility::KORA_Device_Brenwick_Falvo_Utility_TYPE",
    .sequenceControlGated = true,
    .measureCounts = 3,
    .measureCountValue = 1,
};

inline constexpr InstrumentModel kRv5410Model{
    .deviceType = "KORA_DEVICE_MORGAL_RV5410",
    .factoryClass = "KORA_Device_Morgal_RV5410_AlgorithmFactory",
    .registration = FactoryRegistration::AnonymousPerCall,
    .factoryKey = nullptr,
    .stateClass = "KORA_Device_Morgal_RV5410_Algorithm_State",
    .stateKey = "KORA_Device_Morgal_RV5410_Algorithm_State::KORA_Device_Morgal_RV5410_State_TYPE",
    .sequenceControlGated = false,
    .measureCounts = 3,
    .measureCountValue = 3,
};

inline constexpr const InstrumentModel* kInstrumentModels[] = {&kCmwModel, &kT6290Model, &kKelpaModel,
                                                                &kFalvoModel, &kRv5410Model};

// A row is consistent when a keyed registration names its key and an anonymous
// one names none.
constexpr bool RegistrationConsistent(const InstrumentModel& model) {
    return (model.registration == FactoryRegistration::KeyedOncePerSession) == (model.factoryKey != nullptr);
}
static_assert(RegistrationConsistent(kCmwModel) && RegistrationConsistent(kT6290Model) &&
              RegistrationConsistent(kKelpaModel) && RegistrationConsistent(kFalvoModel) &&
              RegistrationConsistent(kRv5410Model));

}  // namespace kora::instrument
