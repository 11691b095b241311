// The plug-in's only export.
#include "KORA_Device_Vantor_Mobile_AlgorithmFactory_RFDAX_SUB6.h"
#include "kora_export.h"

// C linkage exports the name unmangled, so it can be looked up as spelled.
extern "C" KORA_EXPORT bool fnKORA_SetSession(KORA_Session* session) {
    return KORA_Device_Vantor_Mobile_SetSession(session);
}
