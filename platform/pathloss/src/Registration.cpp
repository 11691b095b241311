// Registers the path-loss manager's resource factory with the host when the
// library loads, so that the host reaches the manager by name without linking
// this library. The factory is removed again when the library is unloaded, so
// the host never calls into an unmapped library.

#include "KORA_PathLossManager.h"

namespace {

KORA_Resource* CreatePathLossManager(void* session) {
    try {
        return new KORA_PathLossManager(session);
    } catch (...) {
        return nullptr;  // the host reports a failed factory as "no resource"
    }
}

struct FactoryRegistration {
    FactoryRegistration() {
        try {
            KORA_ResourceFactoryManager::RegisterResourceFactory(KORA_PathLossManager::RESOURCE_NAME,
                                                                 &CreatePathLossManager);
        } catch (...) {
            // Nothing may escape a load-time constructor; the resource is then
            // simply absent and the callers see a null manager.
        }
    }
    ~FactoryRegistration() {
        try {
            KORA_ResourceFactoryManager::UnregisterResourceFactory(KORA_PathLossManager::RESOURCE_NAME);
        } catch (...) {
        }
    }
    FactoryRegistration(const FactoryRegistration&) = delete;
    FactoryRegistration& operator=(const FactoryRegistration&) = delete;
};

const FactoryRegistration g_Registration;

}  // namespace
