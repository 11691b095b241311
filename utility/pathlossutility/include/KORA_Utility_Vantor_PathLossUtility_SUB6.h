#pragma once
// The path-loss utility: turns the session inputs of an NR test step into
// calls of the station's path-loss manager. It decides which directions take
// part: a step with any uplink measurement is checked on both directions; a
// step without one is checked on the downlink only, and only when its active
// carrier measures something on the downlink (receive level or estimated
// sensitivity); a step that measures nothing is not checked.
//
// The downlink frequency and level are the active carrier's; the uplink
// frequency is always the primary carrier's, the uplink power the current
// field m_ULPower of the inputs record.
//
// Without a manager (a session without device group has none) or without an
// inputs record, or with an active carrier outside 0 to 9, nothing is called:
// the error is logged (Error, code 0, when a logger is given) and the levels
// count as valid, so the results are still judged against their limits and no
// failed result is excused by an unchecked level. The manager's own failures
// (logged by it, or its exceptions) pass through unchanged.

#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "kora_export.h"

class KORA_LogServicesHelper;
class KORA_PathLossManager;

class KORA_EXPORT KORA_Utility_Vantor_PathLossUtility_SUB6 {
  public:
    // True when the step's levels lie within what the paths allow (true
    // without calling the manager when the step measures nothing).
    static bool IsULDLValidLevels(KORA_PathLossManager* manager, KORA_LogServicesHelper* log,
                                  KORA_Algorithm_Vantor_SUB6_Inputs* inputs);

    // dlLevel becomes the active carrier's downlink power; then the manager
    // may correct dlLevel, ulLevel and the record's m_ULPower. ulLevel is
    // written only by the manager's combined check.
    static void ULDL_Limit_Check(KORA_PathLossManager* manager, KORA_LogServicesHelper* log,
                                 KORA_Algorithm_Vantor_SUB6_Inputs* inputs, double& dlLevel, double& ulLevel);
};
