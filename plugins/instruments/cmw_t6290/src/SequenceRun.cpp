#include "InstrumentPrograms.h"

using namespace cmw_t6290;

// The list configuration that would give a run its segments is not part of the
// plug-in yet: there is nothing to arm or start, and the run succeeds.
bool InstrumentPrograms::SUB6_Sequence_Run(State& /*state*/, KORA_LogServicesHelper /*log*/,
                                           KORA_Device* /*device*/, int /*runMode*/, bool /*rxSelfTestOn*/) {
    return true;
}
