// Library mode 1: the handset library's phone-server functions, registered
// when the client's objects load.
#include <string>
#include <vector>

#include "Diag_FTM.h"
#include "SoftwareDownload.h"
#include "XRal_LibraryModes.h"
#include "XRal_ResourceManager.h"
#include "ZonrServer.h"

namespace {

// What a mode-1 connection object asks of the context's client.
class ZonrServerLink : public IXRalPhoneServer {
  public:
    // Keeps a plain pointer to the client and never deletes it, so the client has to outlive the
    // link.
    explicit ZonrServerLink(ZonrServer* server) : m_Server(server) {}
    bool connect(std::int32_t comPort, std::int32_t timeoutMs) override {
        return m_Server->connect(comPort, timeoutMs);
    }
    void sendSync(std::uint16_t requestSize, const std::uint8_t* request, std::uint16_t& responseSize,
                  std::uint8_t* response, std::uint32_t timeoutMs) override {
        // The length goes in as the room available and comes back as the size received, so the
        // response buffer must hold at least kResponseRoom bytes. If sendSync throws, responseSize
        // keeps its old value.
        std::uint16_t length = static_cast<std::uint16_t>(Diag_FTM::kResponseRoom);
        m_Server->sendSync(requestSize, request, &length, response, static_cast<std::int32_t>(timeoutMs));
        responseSize = length;
    }
    void addEventListener(CXRalEvents_Listener* listener, std::int32_t) override {
        m_Server->addEventListener(listener, nullptr);
    }
    void removeEventListener(CXRalEvents_Listener* listener) override {
        m_Server->removeEventListener(listener);
    }

  private:
    ZonrServer* m_Server;
};

// The connection object of a mode-1 context; the link outlives the Diag_FTM
// part, whose destructor still removes its listener through it.
class ZonrDiag_FTM final : private ZonrServerLink, public Diag_FTM {
  public:
    // ZonrServerLink is the first base and so is built first: the interface handed to Diag_FTM is
    // usable already in that constructor.
    ZonrDiag_FTM(ZonrServer* server, std::uint16_t port)
        : ZonrServerLink(server), Diag_FTM(static_cast<IXRalPhoneServer*>(this), port) {}
};

// Time limit for the connect made while a client is being created; running out of time there does
// not count as a failure.
constexpr std::int32_t kFirstConnectTimeoutMs = 200;

ZonrServer* g_PortInfoServer = nullptr;

// Returns null for an unknown handle or when anything throws. The result of connect is not looked
// at, so a client that found no phone within the 200 ms is still returned. The caller gives the
// client back through DeleteZonrServer.
ZonrServer* CreateZonrServer(XRAL_HANDLE handle) {
    XRal_ResourceContext* context = XRal_ResourceManager::FindContext(handle);
    if (context == nullptr)
        return nullptr;
    ZonrServer* server = nullptr;
    try {
        server = new ZonrServer("XRAL");
        // Connected before it is registered: a client whose first connect
        // raised is deleted once and leaves no registration behind.
        server->connect(static_cast<std::int32_t>(context->GetPort()), kFirstConnectTimeoutMs);
        return server;
    } catch (...) {
        delete server;
        return nullptr;
    }
}

// Takes the address of the caller's pointer so that it can be cleared; the pointer may hold null,
// but the address itself may not be null.
void DeleteZonrServer(ZonrServer** server) {
    delete *server;
    *server = nullptr;
}

SoftwareDownload* CreateSoftwareDownload(XRAL_HANDLE handle) {
    XRal_ResourceContext* context = XRal_ResourceManager::FindContext(handle);
    if (context == nullptr)
        return nullptr;
    // A download needs the context's mode-1 connection, because it writes to that connection's
    // text log; without one there is no download.
    Diag_FTM* connection = XRal_GetDiag_FTM(handle, 1);
    if (connection == nullptr)
        return nullptr;
    SoftwareDownload* download = nullptr;
    try {
        download = new SoftwareDownload("XRAL-SW Download");
        // The log is handed over before connect, so connect already runs with it in place.
        download->SetLog(&connection->GetTextLog());
        download->connect(static_cast<std::int32_t>(context->GetPort()));
        return download;
    } catch (...) {
        delete download;
        return nullptr;
    }
}

void DeleteSoftwareDownload(SoftwareDownload** download) {
    delete *download;
    *download = nullptr;
}

bool ConfigureDownloadTimeOut(SoftwareDownload* download, std::int32_t id, std::int32_t milliseconds) {
    return download->ConfigureTimeOut(id, milliseconds);
}

// The new object does not own the server. The server must outlive it, since the Diag_FTM
// destructor still calls through the link.
Diag_FTM* CreateDiag_FTM(ZonrServer* server, std::uint16_t port) {
    return new ZonrDiag_FTM(server, port);
}

// A failure gives an empty list, which the caller cannot tell from no phone being active.
std::vector<std::string> ActivePhonePorts(ZonrServer* server) {
    std::vector<std::string> ports;
    try {
        for (const ActivePhoneEntry& entry : server->waitForActivePhone())
            ports.push_back(entry.portName);
    } catch (...) {
        ports.clear();
    }
    return ports;
}

void DeletePortInfoServer() {
    ZonrServer* server = g_PortInfoServer;
    // Cleared before the delete, so that nothing running during the destructor can fetch the dying
    // client.
    g_PortInfoServer = nullptr;
    delete server;
}

}  // namespace

// Creates the shared client on first use and keeps it until DeletePortInfoServer, so callers must
// not delete it. After a failed creation it returns null, and the next call tries again.
ZonrServer* XRal_GetPortInfoZonrServer() {
    if (g_PortInfoServer == nullptr) {
        try {
            g_PortInfoServer = new ZonrServer("XRAL-PortInfo");
        } catch (...) {
            g_PortInfoServer = nullptr;
        }
    }
    return g_PortInfoServer;
}

namespace {

// The entries are matched to the fields of XRal_PhoneServerMode by position, so their order must
// follow that type. Registration passes the table's address, which stays valid for the whole run.
constexpr XRal_PhoneServerMode kPhoneServerMode{
    &CreateZonrServer,           &DeleteZonrServer,         &CreateSoftwareDownload,
    &DeleteSoftwareDownload,     &ConfigureDownloadTimeOut, &CreateDiag_FTM,
    &XRal_GetPortInfoZonrServer, &ActivePhonePorts,         &DeletePortInfoServer};

// Registered when the objects load, before any connection can be made.
const bool g_Registered = [] {
    XRal_RegisterPhoneServerMode(&kPhoneServerMode);
    return true;
}();

}  // namespace

void XRal_RegisterPhoneServerClient() {
    XRal_RegisterPhoneServerMode(&kPhoneServerMode);
}
