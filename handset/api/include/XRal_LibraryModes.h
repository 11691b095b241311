#pragma once
// Where the phone-server client (library mode 1) and the service-bus client
// (library mode 2) plug into the handset library.
//
// Each client registers one table of plain functions when it is built into the
// library (from a load-time initialiser, or before the first connection).
// Until a table is registered, or where one of its functions is left null, the
// library behaves as it does when the client's object is missing:
//  * XRal_GetZonrServer, XRal_GetSoftwareDownload and XRal_GetDiag_FTM give
//    null in that mode, so every handle function fails;
//  * XRAL_ConfigureTimeOut with id 22 returns false;
//  * the port listing in mode 1 or 2 gives false with a count of 0.
// The tables hold function pointers only (no state that could be destroyed
// before the contexts are released at exit). Registering again replaces the
// table; a null argument clears it.

#include <cstdint>
#include <string>
#include <vector>

#include "XRalTypes.h"

class Diag_FTM;
class ZonrServer;
class SoftwareDownload;
namespace Wenk {
class CService;
}

// Library mode 1: the phone-server client.
struct XRal_PhoneServerMode {
    // A new client for the context, kept as its resource "BRIX_RSC_ZONR_SERVER"
    // (null: none can be made); the deleter destroys it and clears the pointer.
    ZonrServer* (*createZonrServer)(XRAL_HANDLE handle) = nullptr;
    void (*deleteZonrServer)(ZonrServer** server) = nullptr;
    // The same for "BRIX_RSC_SOFTWARE_DOWNLOAD".
    SoftwareDownload* (*createSoftwareDownload)(XRAL_HANDLE handle) = nullptr;
    void (*deleteSoftwareDownload)(SoftwareDownload** download) = nullptr;
    // SoftwareDownload::ConfigureTimeOut (id 22).
    bool (*configureSoftwareDownloadTimeOut)(SoftwareDownload* download, std::int32_t id,
                                             std::int32_t milliseconds) = nullptr;
    // The connection object bound to the context's client and port.
    Diag_FTM* (*createDiag_FTM)(ZonrServer* server, std::uint16_t port) = nullptr;
    // The process-wide port-info client ("XRAL-PortInfo"), made on first use;
    // null when it cannot be made.
    ZonrServer* (*getPortInfoServer)() = nullptr;
    // The first text of every entry waitForActivePhone gives (port names such
    // as "COM12"); an exception of the client gives an empty list.
    std::vector<std::string> (*activePhonePorts)(ZonrServer* server) = nullptr;
    // Deletes the port-info client, if any.
    void (*deletePortInfoServer)() = nullptr;
};

// Library mode 2: the service-bus client.
struct XRal_ServiceBusMode {
    // The service-bus connection object for a port (its Diag_FTM part).
    Diag_FTM* (*createDiag_FTM)(std::uint16_t port) = nullptr;
    // Its slot 10: the connection to the service bus; false when it failed.
    bool (*connect)(Diag_FTM* object) = nullptr;
    // Wenk::GetService: the process-wide service, made on first use; null when
    // it cannot be made.
    Wenk::CService* (*getService)() = nullptr;
    // The service's port-list operation: fills up to `count` ports, sets
    // `count` to the number written; non-zero on success.
    std::int32_t (*listPorts)(Wenk::CService* service, std::uint16_t& count, std::uint16_t* ports,
                              std::uint16_t ignoreCount, const std::uint16_t* ignoreList) = nullptr;
    // Wenk::ReleaseService.
    void (*releaseService)() = nullptr;
};

void XRal_RegisterPhoneServerMode(const XRal_PhoneServerMode* mode);
void XRal_RegisterServiceBusMode(const XRal_ServiceBusMode* mode);
const XRal_PhoneServerMode& XRal_PhoneServerModeFunctions();
const XRal_ServiceBusMode& XRal_ServiceBusModeFunctions();
