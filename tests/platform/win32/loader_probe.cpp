// A module that calls LoadLibraryA, so that "beside the loading library" means
// the folder this module was copied to.
#include "kora/win32_module.h"

extern "C" KORA_EXPORT HMODULE ProbeLoadLibrary(const char* name) {
    return LoadLibraryA(name);
}
