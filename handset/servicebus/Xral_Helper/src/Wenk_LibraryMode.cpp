/*
 * Plugs the service bus client into the library's mode table. A static initializer runs the
 * registration while the module loads, handing over plain function pointers that create diag
 * objects, connect them, list ports and release the service.
 */
#include "Wenk_LibraryMode.h"

#include <cstdint>

#include "Diag_FTM_WENK.h"
#include "Wenk_Service.h"
#include "XRal_LibraryModes.h"

namespace {

Diag_FTM* CreateDiag(std::uint16_t port) {
    return new Diag_FTM_WENK_V2(port);
}

bool Connect(Diag_FTM* object) {
    // The object arrives as the base type, so the cast yields null for null or for another kind of
    // Diag_FTM, and connecting then reports false.
    auto* transport = dynamic_cast<Diag_FTM_WENK*>(object);
    return transport != nullptr && transport->StartDiagService();
}

Wenk::CService* Service() {
    return Wenk::GetService();
}

std::int32_t ListPorts(Wenk::CService* service, std::uint16_t& count, std::uint16_t* ports,
                       std::uint16_t ignoreCount, const std::uint16_t* ignoreList) {
    if (service == nullptr) {
        // Without a service the caller still gets a defined count of zero.
        count = 0;
        return 0;
    }
    return service->GetAvailablePhonesPortList(count, ports, ignoreCount, ignoreList);
}

void Release() {
    Wenk::ReleaseService();
}

// Registered as the client is loaded.
const bool g_Registered = (XRal_RegisterWenkLibraryMode(), true);

}  // namespace

void XRal_RegisterWenkLibraryMode() {
    XRal_ServiceBusMode mode;
    mode.createDiag_FTM = &CreateDiag;
    mode.connect = &Connect;
    mode.getService = &Service;
    mode.listPorts = &ListPorts;
    mode.releaseService = &Release;
    XRal_RegisterServiceBusMode(&mode);
}
