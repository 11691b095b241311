#include "XRal_LibraryModes.h"

namespace {

// Constant-initialised tables of function pointers: usable from any load-time
// initialiser, and nothing to destroy before the contexts are released.
constinit XRal_PhoneServerMode g_PhoneServerMode{};
constinit XRal_ServiceBusMode g_ServiceBusMode{};

}  // namespace

void XRal_RegisterPhoneServerMode(const XRal_PhoneServerMode* mode) {
    g_PhoneServerMode = mode != nullptr ? *mode : XRal_PhoneServerMode{};
}

void XRal_RegisterServiceBusMode(const XRal_ServiceBusMode* mode) {
    g_ServiceBusMode = mode != nullptr ? *mode : XRal_ServiceBusMode{};
}

const XRal_PhoneServerMode& XRal_PhoneServerModeFunctions() {
    return g_PhoneServerMode;
}

const XRal_ServiceBusMode& XRal_ServiceBusModeFunctions() {
    return g_ServiceBusMode;
}
