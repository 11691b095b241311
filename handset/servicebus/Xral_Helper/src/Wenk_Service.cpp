/*
 * Holds the one process-wide service object through which handset code reaches the interface layer
 * and its per-port diag objects. Calls that need a diag object go through GetOrStartDiag, which
 * starts the port on demand. In the other direction, pump threads enter at WenkAsyncCallback,
 * which logs the payload and hands it to the event queue registered for that port. Two maps,
 * guarded by one mutex, tie port numbers to event queues and Diag_FTM objects owned elsewhere. The
 * service must exist before a port starts, and on release the layer must be torn down before the
 * service.
 */
#include "Wenk_Service.h"

#include <atomic>
#include <new>
#include <string>

#include "Diag_FTM.h"
#include "DataLogFileHandler.h"
#include "Wenk_Intf.h"
#include "Wenk_Intf_DB.h"
#include "Wenk_Intf_Diag.h"
#include "Wenk_Pumps.h"
#include "XRalEvents.h"

namespace Wenk {

namespace {

// Written by the library's thread only (the first GetService comes before
// any pump runs); read by the pump threads.
std::atomic<CService*> g_Service{nullptr};

// The interface layer's connection wrapper, or null.
CWenk_Intf_Client* Wrapper() {
    CWenkInf* layer = GetWenkInf();
    return layer != nullptr ? layer->get_client_wrapper() : nullptr;
}

std::string TextOf(std::uint32_t length, const char* bytes) {
    return bytes_to_text(length, bytes);
}

}  // namespace

// Returns the port's usable diag object, or null when the store or layer is missing or the start
// doesn't report 1. The pointer belongs to the store side, so callers here fetch it afresh for
// each call instead of keeping it: a later call may stop a broken object and put another in its
// place.
CWenk_Intf_Diag* GetOrStartDiag(std::int32_t port) {
    CWenk_Intf_DB* store = GetWenkStore();
    CWenkInf* layer = GetWenkInf();
    if (store == nullptr || layer == nullptr)
        return nullptr;
    CWenk_Intf_Diag* diag = store->get_diag(port);
    // A diag object on a connection that broke cannot reach the bus again:
    // stop it, so the port starts again on a new connection.
    if (diag != nullptr && diag->connection_broken()) {
        layer->stop_diag_service(port);
        diag = nullptr;
    }
    if (diag != nullptr)
        return diag;
    if (layer->start_diag_service(port) != 1)
        return nullptr;
    return store->get_diag(port);
}

// ---------------------------------------------------------------------------
// Singleton

CService* GetService() {
    // The test and the store below are separate steps, so creation relies on a single thread
    // making the first call; two threads could each build a service here.
    if (g_Service.load() == nullptr) {
        // If allocation fails, null is stored and returned, and the next call tries again.
        auto* service = new (std::nothrow) CService();
        if (service != nullptr)
            service->Initialize();
        g_Service.store(service);
    }
    return g_Service.load();
}

void ReleaseService() {
    CService* service = g_Service.load();
    if (service == nullptr)
        return;
    try {
        // The layer goes first, while the service still exists: its pumps,
        // which deliver through the service, are joined on the way.
        if (PeekWenkInf() != nullptr)
            ReleaseWenkInf();
    } catch (...) {
        // Teardown goes on.
    }
    // The pointer is cleared before the delete, so PeekService gives null while the destructor
    // runs instead of an object that is half gone.
    g_Service.store(nullptr);
    try {
        delete service;
    } catch (...) {
        // Teardown goes on.
    }
}

CService* PeekService() {
    return g_Service.load();
}

// ---------------------------------------------------------------------------
// Main interface

CService::CService() = default;

// Covers a service destroyed by a route other than ReleaseService, which drops the layer
// beforehand. Exceptions must be caught here, because one that leaves a destructor ends the
// program.
CService::~CService() {
    try {
        if (PeekWenkInf() != nullptr)
            ReleaseWenkInf();
    } catch (...) {
        // The maps go all the same.
    }
}

bool CService::BindModule(void* module) {
    m_Module = module;
    return true;
}

bool CService::IsModuleBound() {
    return true;
}

void* CService::GetEntryPoint(const char*) {
    return nullptr;
}

bool CService::Initialize() {
    return true;
}

// If no diag object can be had, the result is 0 and size, text and error keep the caller's values.
std::uint8_t CService::GetDeviceListJson(std::int32_t port, std::uint32_t& size, char* text, std::int32_t& error) {
    CWenk_Intf_Diag* diag = GetOrStartDiag(port);
    if (diag == nullptr)
        return 0;
    return diag->get_device_json(size, text, error) ? 1 : 0;
}

// A listener can only be attached once SetPortEvents has given the port a queue; before that the
// request is dropped without notice.
void CService::AddPortListener(std::int32_t port, CXRalEvents_Listener* listener, CXRalEvents_Filter* filter) {
    std::lock_guard<std::mutex> guard(m_PortLock);
    const auto found = m_PortEvents.find(port);
    if (found != m_PortEvents.end() && found->second != nullptr)
        found->second->AddListener(listener, filter);
}

// The map keeps a bare pointer and the service never deletes it. The owner has to call RemovePort
// before destroying the queue, or the pump threads would deliver into freed memory.
void CService::SetPortEvents(std::int32_t port, CXRalEvents* events) {
    std::lock_guard<std::mutex> guard(m_PortLock);
    m_PortEvents[port] = events;
}

CXRalEvents* CService::GetPortEvents(std::int32_t port) {
    std::lock_guard<std::mutex> guard(m_PortLock);
    // Indexing inserts a null entry for an unknown port: asking for port 5 on an empty map returns
    // null and leaves PortEventCount at 1. This is why the other methods test for null as well as
    // for a missing entry.
    return m_PortEvents[port];
}

void CService::RemovePortListener(std::int32_t port, CXRalEvents_Listener* listener) {
    std::lock_guard<std::mutex> guard(m_PortLock);
    const auto found = m_PortEvents.find(port);
    if (found != m_PortEvents.end() && found->second != nullptr)
        found->second->RemoveListener(listener);
}

void CService::SetReserved(std::int32_t value) {
    m_Reserved = value;
}

std::int32_t CService::GetReserved() {
    return m_Reserved;
}

void CService::SetCurrentPort(std::int32_t port) {
    m_CurrentPort = port;
}

std::int32_t CService::GetCurrentPort() {
    return m_CurrentPort;
}

void CService::LogInfo(std::int32_t port, std::int32_t, const char* text) {
    std::lock_guard<std::mutex> guard(m_PortLock);
    const auto found = m_PortDiags.find(port);
    if (found == m_PortDiags.end() || found->second == nullptr)
        return;
    const std::string line = std::string("Wenk Info: ") + (text != nullptr ? text : "");
    // The lock is held across the call so that RemovePort can't finish while the object is in use.
    // The mutex isn't recursive, so the logging code must not call back into a method that takes
    // it.
    found->second->LogFunctionCall(LOG_FN, line.c_str(), false);
}

std::int32_t CService::GetLogLevel() {
    return m_LogLevel;
}

// The caller's level is kept as given, but the layer only sees 1 to 4, with anything else sent as
// 0. After SetLogLevel(5), GetLogLevel returns 5 while the layer runs at 0.
void CService::SetLogLevel(std::int32_t level) {
    m_LogLevel = level;
    const std::int32_t layerLevel = level >= 1 && level <= 4 ? level : 0;
    if (CWenkInf* layer = GetWenkInf())
        layer->set_log_level(layerLevel);
}

std::int32_t CService::PopMessage(std::uint32_t& size, std::int32_t& id, std::int32_t ignored, std::int32_t& more,
                                  char* buffer) {
    CWenkInf* layer = GetWenkInf();
    if (layer == nullptr)
        return 0;
    return layer->pop_message(size, id, ignored, more, buffer);
}

void CService::SetPortDiag(std::int32_t port, Diag_FTM* diag) {
    std::lock_guard<std::mutex> guard(m_PortLock);
    m_PortDiags[port] = diag;
}

// Unlike GetPortEvents, a lookup here adds no entry. The lock ends on return, so the caller must
// make sure the object isn't removed and destroyed while it uses the pointer.
Diag_FTM* CService::FindPortDiag(std::int32_t port) {
    std::lock_guard<std::mutex> guard(m_PortLock);
    const auto found = m_PortDiags.find(port);
    return found != m_PortDiags.end() ? found->second : nullptr;
}

// The length argument is ignored, so text has to be null-terminated; null is logged as an empty
// line.
void CService::LogText(std::int32_t, const char* text) {
    // Also called on the pump threads: it never creates the layer.
    if (CWenkInf* layer = PeekWenkInf())
        layer->log_text(1, text != nullptr ? text : "");
}

// Runs on pump threads. Queueing happens under the lock, which makes RemovePort wait for a
// delivery in progress; once it has returned, its queue gets no more events through this port.
// False means the port has no queue and the payload was dropped.
bool CService::QueuePortEvent(std::int32_t port, std::int32_t length, const void* payload) {
    std::lock_guard<std::mutex> guard(m_PortLock);
    const auto found = m_PortEvents.find(port);
    if (found == m_PortEvents.end() || found->second == nullptr)
        return false;
    found->second->QueueEvent(length, payload, 0, 0, port, 0);
    return true;
}

// Each entry is erased only if it still holds the caller's pointer or null. If object A on port 7
// has been replaced by B, a late RemovePort for A leaves B registered. Null entries, such as those
// GetPortEvents creates, go too.
void CService::RemovePort(std::int32_t port, Diag_FTM* diag, CXRalEvents* events) {
    std::lock_guard<std::mutex> guard(m_PortLock);
    const auto queue = m_PortEvents.find(port);
    if (queue != m_PortEvents.end() && (queue->second == events || queue->second == nullptr))
        m_PortEvents.erase(queue);
    const auto object = m_PortDiags.find(port);
    if (object != m_PortDiags.end() && (object->second == diag || object->second == nullptr))
        m_PortDiags.erase(object);
}

// Counts map entries, including those whose pointer is null.
std::size_t CService::PortEventCount() {
    std::lock_guard<std::mutex> guard(m_PortLock);
    return m_PortEvents.size();
}

std::size_t CService::PortDiagCount() {
    std::lock_guard<std::mutex> guard(m_PortLock);
    return m_PortDiags.size();
}

// ---------------------------------------------------------------------------
// IWenk_Client

std::int32_t CService::RestartTcpServer(std::int32_t ignored, std::int32_t port) {
    CWenk_Intf_Client* wrapper = Wrapper();
    return wrapper != nullptr ? wrapper->restart_tcp_server(ignored, port) : 0;
}

std::int32_t CService::StopTcpServer(std::int32_t port) {
    CWenk_Intf_Client* wrapper = Wrapper();
    return wrapper != nullptr ? wrapper->stop_tcp_server(port) : 0;
}

std::int32_t CService::SaveLogs(std::int32_t folderLength, const char* folder) {
    CWenk_Intf_Client* wrapper = Wrapper();
    if (wrapper == nullptr)
        return 0;
    // A negative length is turned into 0 first, since casting -1 to unsigned would ask for
    // 4294967295 bytes.
    return wrapper->save_logs(TextOf(folderLength > 0 ? static_cast<std::uint32_t>(folderLength) : 0, folder));
}

// Drops the layer but keeps the service object and its port maps. It reports 1 even if there was
// no layer to release.
std::int32_t CService::ReleaseInterfaceLayer() {
    if (PeekWenkInf() != nullptr)
        ReleaseWenkInf();
    return 1;
}

// ---------------------------------------------------------------------------
// IWenk_Diag

std::int32_t CService::StartDiag(std::int32_t port) {
    CWenkInf* layer = GetWenkInf();
    if (layer == nullptr)
        return 0;
    // A diag object left on a broken connection is stopped first, so the
    // port starts on a new one.
    if (CWenk_Intf_DB* store = GetWenkStore()) {
        CWenk_Intf_Diag* existing = store->get_diag(port);
        if (existing != nullptr && existing->connection_broken())
            layer->stop_diag_service(port);
    }
    if (layer->start_diag_service(port) != 1)
        return 0;
    // The static_cast makes the compiler check the callback against the expected signature; the
    // conversion to void* that follows loses the type, so a mismatch would otherwise pass
    // unnoticed.
    RegisterHandle(port, CWenk_Intf_DB::kAsyncCallbackId,
                   reinterpret_cast<void*>(static_cast<WenkAsyncCallbackFunction>(&WenkAsyncCallback)));
    return 1;
}

// Peeks at the layer, because stopping a port is no reason to create one; without a layer the
// answer is false.
bool CService::StopDiag(std::int32_t port) {
    CWenkInf* layer = PeekWenkInf();
    return layer != nullptr && layer->stop_diag_service(port) != 0;
}

bool CService::StopAllDiags() {
    CWenkInf* layer = PeekWenkInf();
    return layer != nullptr && layer->stop_all_diag_services() != 0;
}

// Starts the port if needed. A return of 0 for want of a diag object leaves the response length,
// status and elapsed time unwritten, so callers should set them beforehand.
std::int32_t CService::SendRawRequest(std::int32_t port, std::uint32_t requestLength, const std::uint8_t* request,
                                      std::int32_t timeoutMs, std::uint32_t& responseLength,
                                      std::uint8_t* response, std::int32_t& status, std::uint32_t& elapsedMs) {
    CWenk_Intf_Diag* diag = GetOrStartDiag(port);
    if (diag == nullptr)
        return 0;
    return diag->send_raw_request(requestLength, request, timeoutMs, responseLength, response, status, elapsedMs);
}

std::int32_t CService::SendRequestAsync(std::int32_t port, std::uint32_t requestLength, const std::uint8_t* request,
                                        std::int64_t& transactionId, std::int32_t& status) {
    CWenk_Intf_Diag* diag = GetOrStartDiag(port);
    if (diag == nullptr)
        return 0;
    return diag->send_request_async(requestLength, request, transactionId, status);
}

// Collects a reply to SendRequestAsync from the port's current diag object. If the connection
// broke in between, GetOrStartDiag restarts the port first, so the object asked may not be the one
// that sent the request.
std::int32_t CService::GetAsyncResponse(std::int32_t port, std::int64_t* transactionId, std::int32_t timeoutMs,
                                        std::uint32_t& responseLength, std::uint8_t* response,
                                        std::int32_t& status, std::uint32_t& elapsedMs) {
    CWenk_Intf_Diag* diag = GetOrStartDiag(port);
    if (diag == nullptr)
        return 0;
    return diag->get_async_response(transactionId, timeoutMs, responseLength, response, status, elapsedMs);
}

std::int32_t CService::SetLogCodes(std::int32_t port, std::int32_t key, std::int32_t mode, std::int32_t ignored,
                                   std::uint16_t count, const std::uint16_t* codes, std::int32_t ignored2) {
    CWenk_Intf_Diag* diag = GetOrStartDiag(port);
    if (diag == nullptr)
        return 0;
    return diag->set_log_codes(key, mode, ignored, count, codes, ignored2);
}

// Works on a queue of the layer rather than on a port, so no diag object is looked up or started.
std::int32_t CService::PopPacket(std::int32_t queue, std::int32_t& first, std::int32_t& second,
                                 std::uint32_t& size, std::uint8_t* buffer, bool& empty) {
    CWenkInf* layer = GetWenkInf();
    if (layer == nullptr)
        return 0;
    return layer->pop_packet(queue, first, second, size, buffer, empty);
}

std::int32_t CService::SetLoggingMaskFile(std::int32_t port, std::uint32_t pathLength, const char* path,
                                          std::int32_t& code) {
    CWenk_Intf_Diag* diag = GetOrStartDiag(port);
    if (diag == nullptr)
        return 0;
    return diag->set_logging_mask_file(pathLength, path, code) ? 1 : 0;
}

std::int32_t CService::RestoreNvBackup(std::int32_t port, std::uint32_t contentsLength, const char* contents,
                                       std::uint32_t codeLength, const char* serviceProgrammingCode,
                                       bool allowEsnMismatch, bool resetUponCompletion, std::int32_t resetTimeout,
                                       std::uint32_t filterLength, const char* filter) {
    CWenk_Intf_Diag* diag = GetOrStartDiag(port);
    if (diag == nullptr)
        return 0;
    // Each length and pointer pair becomes a string of its own before the call, so the caller's
    // buffers need no terminator of their own beyond the stated lengths.
    return diag->restore_nv_backup(TextOf(contentsLength, contents), TextOf(codeLength, serviceProgrammingCode),
                                   allowEsnMismatch, resetUponCompletion, resetTimeout,
                                   TextOf(filterLength, filter));
}

std::int32_t CService::BackupNvToFile(std::int32_t port, std::string filePath, std::uint32_t codeLength,
                                      const char* serviceProgrammingCode, bool resetUponCompletion,
                                      std::int32_t resetTimeout, std::uint32_t filterLength, const char* filter) {
    CWenk_Intf_Diag* diag = GetOrStartDiag(port);
    if (diag == nullptr)
        return 0;
    return diag->backup_nv_to_file(filePath, TextOf(codeLength, serviceProgrammingCode), resetUponCompletion,
                                   resetTimeout, TextOf(filterLength, filter));
}

// ---------------------------------------------------------------------------
// IWenk_BRIX_Extension

std::int32_t CService::GetAvailablePhonesPortList(std::uint16_t& count, std::uint16_t* ports,
                                                  std::uint16_t ignoreCount, const std::uint16_t* ignoreList) {
    return get_availablePhonesPortList(&count, ports, ignoreCount, ignoreList);
}

// Starts the port if it isn't running, because the handle is stored through its diag object.
std::int32_t CService::RegisterHandle(std::int32_t port, std::int32_t id, void* pointer) {
    CWenk_Intf_Diag* diag = GetOrStartDiag(port);
    if (diag == nullptr)
        return 0;
    return diag->register_handle(id, pointer);
}

// The port is cut to 16 bits, so it must lie within 0 to 65535; 65537 would be registered as port
// 1.
bool CService::SetPseudoPort(std::int32_t port, std::uint32_t descriptionLength, const char* description) {
    CWenk_Intf_DB* store = GetWenkStore();
    return store != nullptr &&
           store->set_pseudo_port(TextOf(descriptionLength, description), static_cast<std::uint16_t>(port));
}

bool CService::GetProtocolList(std::int32_t protocolType, std::uint32_t& count, std::int64_t* deviceHandles,
                               std::int64_t* protocolHandles, std::uint32_t descriptionSize, char** descriptions) {
    return get_protocol_list(protocolType, &count, deviceHandles, protocolHandles, descriptionSize, descriptions);
}

bool CService::GetPortOfProtocol(std::int32_t protocolType, std::int64_t deviceHandle, std::int64_t protocolHandle,
                                 std::uint16_t& port) {
    return get_port_of_protocol(protocolType, deviceHandle, protocolHandle, &port);
}

}  // namespace Wenk

// Entry point for async payloads, called by the layer with the port, a value unused here, and the
// payload bytes. The log line is written before the length test, so an empty payload still leaves
// a trace though nothing is queued.
void WenkAsyncCallback(int port, int, int length, const std::uint8_t* payload) {
    // A pump thread never creates the service: it exists before any port is
    // started, and during its release a late payload is dropped.
    Wenk::CService* service = Wenk::PeekService();
    if (service == nullptr)
        return;
    const std::string text =
        "Received Async Callback DiagId: " + std::to_string(port) + " packete size: " + std::to_string(length);
    service->LogText(static_cast<std::int32_t>(text.size()), text.c_str());
    if (length <= 0 || payload == nullptr)
        return;
    // The result is ignored: a port without a queue has nobody listening, and the payload is
    // dropped.
    service->QueuePortEvent(port, length, payload);
}
