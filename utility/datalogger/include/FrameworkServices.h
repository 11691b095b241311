#pragma once
// The library's repository and UI manager as the utility library's own parts
// (the time profiler, the equipment transports) reach them. The first
// GetGlobalRepository or GetUIManager of the library may throw what its first
// load held back (a broken station file, say) while leaving the object usable;
// these parts only read configuration and write lines, so they take the object
// as it stands instead of failing an instrument operation over it. Any other
// exception passes.

#include "ApplicationException.h"
#include "GlobalRepository.h"
#include "UIManager.h"

namespace FrameworkServices {

inline IGlobalRepository& Repository() {
    try {
        return *GetGlobalRepository();
    } catch (const CApplicationException&) {
        return *GetGlobalRepository();
    }
}

inline IUIManager& UIManager() {
    try {
        return *GetUIManager();
    } catch (const CApplicationException&) {
        return *GetUIManager();
    }
}

}  // namespace FrameworkServices
