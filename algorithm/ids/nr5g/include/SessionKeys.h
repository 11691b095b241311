#pragma once
// Session keys of the algorithm library's shared records, and the size of its
// pass/fail text buffers.
//
// Every algorithm object of a session, on the handset side and on the instrument
// side, finds the shared records in the host session (KORA_Session::GetObjectA)
// under these keys; the first object to look one up creates the record and
// registers it under the same key. The keys are the same in every session; the
// records are per session.
//
// Each record key is a class name, "::" and the record's type name. The class
// part of the base-inputs key is "KORA_Algorithm_Vantor_RFDAX_NR5G_Base", not the
// class that holds the exported member: other libraries (an instrument plug-in
// that has only the session at hand) import that member and pass it to
// GetObjectA, so its text must stay exactly as it is.
//
// The texts are constexpr, so any unit may read them at any time, also while
// the library loads: the exported static members of
// KORA_Algorithm_Vantor_SUB6_Base (m_Inputs_Base_ID, MAX_PASS_FAIL_STRING_SIZE)
// are initialised from them.

namespace AlgorithmSessionKeys {

// The base-inputs record KORA_Algorithm_Vantor_SUB6_Base_Inputs, looked up by
// the KORA_Algorithm_Vantor_SUB6_Base constructor and GetSelfTestMode; the text
// of the exported KORA_Algorithm_Vantor_SUB6_Base::m_Inputs_Base_ID.
inline constexpr char Inputs_Base_ID[] =
    "KORA_Algorithm_Vantor_RFDAX_NR5G_Base::KORA_Algorithm_Vantor_SUB6_Base_Inputs";

// The sequence-mode flag KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs
// (one boolean), looked up by the sequence-control constructor and
// SequenceModeEnabled.
inline constexpr char SequenceControl_Inputs_ID[] =
    "KORA_Algorithm_Vantor_SUB6_Common_SequenceControl::"
    "KORA_Algorithm_Vantor_SUB6_Common_SequenceControl_Inputs";

// The four records and the attribute engine that the
// KORA_Algorithm_Vantor_RFDAX_SUB6_Base constructor gets or registers.
inline constexpr char Inputs_ID[] =
    "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Inputs";
inline constexpr char Config_ID[] =
    "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Config";
inline constexpr char Internals_ID[] =
    "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Internals";
inline constexpr char Cache_ID[] = "KORA_Algorithm_Vantor_RFDAX_SUB6_Base::KORA_Algorithm_Vantor_SUB6_Cache";
inline constexpr char AttributeEngine_ID[] = "KORA_AttributeEngine_SUB6";

// The order in which the KORA_Algorithm_Vantor_RFDAX_SUB6_Base constructor gets
// or registers its shared objects: inputs, configuration, internal state, cache,
// attribute engine.
inline constexpr const char* RFDAX_Base_Keys[] = {Inputs_ID, Config_ID, Internals_ID, Cache_ID,
                                                  AttributeEngine_ID};

// Capacity in characters, terminator included, of the pass/fail text buffers
// that callers hand to KORA_Algorithm_Vantor_SUB6_Base::LogPassFail; the value
// of the exported KORA_Algorithm_Vantor_SUB6_Base::MAX_PASS_FAIL_STRING_SIZE.
// The longest text LogPassFail builds ("FAIL - Invalid Data   <<<<<<") has 28.
inline constexpr int MAX_PASS_FAIL_STRING_SIZE = 30;

}  // namespace AlgorithmSessionKeys
