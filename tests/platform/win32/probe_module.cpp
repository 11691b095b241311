// A module for the LoadLibraryA tests: says which copy it is.
#include "kora_export.h"

extern "C" KORA_EXPORT const char* ProbeVariant() {
    return PROBE_VARIANT;
}
