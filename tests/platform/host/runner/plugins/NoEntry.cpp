// A test library that looks like a plug-in but lacks fnKORA_SetSession.
#include "kora_export.h"

extern "C" KORA_EXPORT int kora_test_no_entry() {
    return 1;
}
