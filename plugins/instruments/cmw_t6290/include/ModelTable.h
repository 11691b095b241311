#pragma once
// Everything that differs between the CMW and the T6290 plug-in, as one row per
// tester model: names given to the host, texts and numbers of messages, which
// checks run, counts and flags. The code reads kModel, the row of the plug-in
// being built (ModelNames.h); a difference between the testers is a field of
// this table, never a test of the model in the code.
//
// Adding a difference: a field in ModelRow (grouped by the part of the plug-in
// that reads it), a value in both rows, and, for a message format, a
// static_assert on its conversions below.

#include <string_view>

#include "InstrumentText.h"
#include "ModelNames.h"
#include "TesterIdentity.h"

namespace cmw_t6290 {

struct ModelRow {
    // ---- entry and factory
    const char* deviceType;  // the factory manager's device type
    const char* factoryKey;  // session key of the factory; null: a new factory per call, anonymous

    // ---- shared state
    const char* stateKey;  // session key of the state object

    // ---- class-qualified names in messages
    const char* sequenceControlClass;
    const char* programsClass;

    // ---- sequence control
    int configureResetCheckNumber;  // the number of "Error [%s],%s, %d " after the status reset
    // The tester check of Initialize, and the one of Configure.
    void (*initializeTesterCheck)(TesterCheck&);
    void (*configureTesterCheck)(TesterCheck&);
    // The start-up reset counts the tester as having the NR sub-6 option (its
    // flag stands for it in the duplex-text and SET steps of the list set-up).
    bool nrSub6OptionAssumed;

    // ---- programs
    const char* errorCheckFailureFormat;  // SUB6_TE_Error_Check: answer, qualified name, line

    // ---- Measure
    int modulationCountFullDuty;     // the modulation statistic count with a full duty cycle
    int modulationCountPartialDuty;  // and with any other
};

inline constexpr ModelRow kRohdeSchwarzCmw{
    .deviceType = "KORA_DEVICE_ROHDESCHWARZ_CMW",
    .factoryKey = "KORA_Device_RohdeSchwarz_CMW_AlgorithmFactory_SUB6",
    .stateKey = "KORA_Device_RohdeSchwarz_CMW_Algorithm_State::KORA_Device_RohdeSchwarz_CMW_State_TYPE",
    .sequenceControlClass = "KORA_Device_RohdeSchwarz_CMW_Algorithms_SUB6_Common_SequenceControl",
    .programsClass = "KORA_Device_RohdeSchwarz_CMW_Algorithms_Utility_SUB6",
    .configureResetCheckNumber = 359,
    .initializeTesterCheck = &CmwOptionAndIdentityCheck,
    .configureTesterCheck = &NoTesterCheck,
    .nrSub6OptionAssumed = false,
    .errorCheckFailureFormat = "CMW Error [%s], %s %d",
    .modulationCountFullDuty = 3,
    .modulationCountPartialDuty = 1,
};

// The T6290 counts as having the NR sub-6 option: without its flag every start
// and segment configuration would log the missing option and send an empty
// duplex text and "?" in the segment set-up, which no tester takes.
inline constexpr ModelRow kWelzekT6290{
    .deviceType = "KORA_DEVICE_WELZEK_T6290",
    .factoryKey = nullptr,
    .stateKey = "KORA_Device_Welzek_T6290_Algorithm_State::KORA_Device_Welzek_T6290_State_TYPE",
    .sequenceControlClass = "KORA_Device_Welzek_T6290_Algorithms_SUB6_Common_SequenceControl",
    .programsClass = "KORA_Device_Welzek_T6290_Algorithms_Utility_SUB6",
    .configureResetCheckNumber = 86,
    .initializeTesterCheck = &T6290StartupReset,
    .configureTesterCheck = &T6290IdentityLogging,
    .nrSub6OptionAssumed = true,
    .errorCheckFailureFormat = "T6290D Error [%s], %s %d",
    .modulationCountFullDuty = 3,
    .modulationCountPartialDuty = 3,
};

#if defined(KORA_CMW_T6290_MODEL_CMW)
inline constexpr const ModelRow& kModel = kRohdeSchwarzCmw;
#else
inline constexpr const ModelRow& kModel = kWelzekT6290;
#endif

// The row's class names are the ones this build gives its classes.
static_assert(std::string_view(kModel.programsClass) == KORA_CT_TEXT(KORA_CT_CLASS(Algorithms_Utility_SUB6)));
static_assert(std::string_view(kModel.sequenceControlClass) ==
              KORA_CT_TEXT(KORA_CT_CLASS(Algorithms_SUB6_Common_SequenceControl)));

// The formats of both rows take the arguments their callers pass.
static_assert(kora::instrument::FormatConversions(kRohdeSchwarzCmw.errorCheckFailureFormat) == "ssd");
static_assert(kora::instrument::FormatConversions(kWelzekT6290.errorCheckFailureFormat) == "ssd");

}  // namespace cmw_t6290
