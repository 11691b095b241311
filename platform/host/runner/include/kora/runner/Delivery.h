#pragma once
// What the runner hands an algorithm object before each of its operations.
//
// All algorithms of a session share one set of input records, every
// construction resets them, and ClearData clears nothing of them. So before
// every operation the runner calls ClearData and then delivers the step's
// whole list again, completed in this order:
//   1. the test-level base attributes;
//   2. for the sequence control: "ACTIVATE_SEQUENCE_MODE"="FALSE" when neither
//      the base list nor the step names it (the flag is never reset otherwise);
//      for every other step, when any step of the test names NR_CARRIER: for
//      each carrier other than PCC that a step selects, "NR_CARRIER"=<it> and
//      the clears of the switches every carrier block keeps of its own
//      (receive level, sensitivity, LNA override; a clear given with PCC
//      active reaches block 0 only), then "NR_CARRIER"="PCC" (the active
//      carrier would otherwise drift with the last delivery); then, for every
//      step but the sequence control, the clear value of every reset-table
//      entry that neither the base list nor the step sets (an enable or
//      one-shot action of an earlier step would otherwise leak into this one);
//      the per-carrier clears follow the same rule;
//   3. the step's own list, in file order.

#include <string_view>
#include <vector>

#include "kora/runner/Station.h"

namespace kora::runner {

// One enable, one-shot action or per-step setting that the plug-ins'
// ResetActions clear at the end of a test, with the value that clears it.
struct ResetEntry {
    const char* name;        // the attribute name, exactly as the plug-ins take it
    const char* clearValue;  // "FALSE" for booleans, "0" for counters, "0,0" for the LNA pair
    const char* clearedBy;   // whose ResetActions clears it
};

// The reset table. Entries are in the order the runner delivers them.
const std::vector<ResetEntry>& ResetTable();

// True when any step of the test names NR_CARRIER.
bool TestUsesCarriers(const TestSpec& test);

// The completed list for step `stepIndex` of the test (rules above).
std::vector<Attribute> CompletedDelivery(const TestSpec& test, size_t stepIndex);

// The list delivered before the session's one Shutdown: the test's base
// attributes without any self-test-mode entry, then "TX_SELF_TEST_MODE"="OFF".
std::vector<Attribute> ShutdownDelivery(const TestSpec& test);

}  // namespace kora::runner
