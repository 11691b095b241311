#pragma once
// Tester identity and installed-option checks of the sequence control. The
// model table names which check runs at Initialize and which at Configure:
//
//   CMW   Initialize: the option check ("*OPT?", and the switch-unit usage of
//         connector RA18 unless the tester is a CMW-H1), then, when the base
//         inputs' identity-query flag is set, the identity and installed-option
//         check (identity, firmware version, sub-instrument count, option
//         lists, component versions, missing components).
//   T6290 Initialize: a full reset, whatever the start-up reset inhibit says;
//         the switch-unit flag and the option flags the model row assumes are
//         set. Configure: when the identity-query flag is set, "*IDN?" logged.
//
// No check changes the result of the operation that runs it; each logs and
// goes on. Answers are read as texts cut to their buffers (64 characters for
// short answers, 256 for "*OPT?" and the T6290 reset, 5120 for option lists
// and component versions). The checks do not test the handle: with the zero
// handle every answer is empty and the checks report accordingly.

#include <cstdint>

#include "AlgorithmState.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "KORA_LogServices.h"

namespace cmw_t6290 {

struct TesterCheck {
    AlgorithmState& state;
    const KORA_LogServicesHelper& log;
    KORA_Algorithm_Vantor_SUB6_Base_Inputs& baseInputs;
};

// CMW, Initialize: the option check, then the identity check when the
// identity-query flag is set (which it clears).
void CmwOptionAndIdentityCheck(TesterCheck& check);
// T6290, Initialize: "*RST;*CLS;*OPC?;:SYST:ERR?;" (answer ignored), then the
// switch-unit flag and the assumed options.
void T6290StartupReset(TesterCheck& check);
// T6290, Configure: when the identity-query flag is set, clears it and logs the
// answer to "*IDN?"; no answer is an error ("Equipment Expected Welzek T6290").
void T6290IdentityLogging(TesterCheck& check);

// A tester check that does nothing.
void NoTesterCheck(TesterCheck& check);

// "%d,%d" of an answer as the sub-instrument query gives it: each number -1
// when absent.
struct IntegerPair {
    std::int32_t first = -1;
    std::int32_t second = -1;
};
IntegerPair ReadIntegerPair(const char* text);

// The firmware 3.8 test of a component version text: the first two characters
// dropped, the rest split at '.', each piece's leading digits a number; true
// when there are two numbers or more and (first, second) >= (3, 8).
bool Firmware38OrLater(const char* versionText);

}  // namespace cmw_t6290
