// A library that carries the handset library, as a plug-in does, and opens a
// connection for the test that loads it.
#include <cstdint>

#include "XRAL_Api.h"
#include "XRal_ResourceManager.h"
#include "kora_export.h"

extern "C" KORA_EXPORT void* BrixProbeConnect(std::uint16_t port) {
    return XRAL_ConnectServerWithWait(port, 3000);
}

extern "C" KORA_EXPORT int BrixProbeIsPhoneConnected(void* handle) {
    return XRAL_IsPhoneConnected(handle);
}

// What the plug-in's factory teardown does.
extern "C" KORA_EXPORT void BrixProbeReleaseAll() {
    XRal_ResourceManager::ReleaseAllContexts();
}
