#pragma once
// The one object through which the handset library and its service-bus
// transport objects reach the service-bus interface layer: a process-wide
// singleton with a main interface of its own (port event queues and port
// transport objects, logging) and three interfaces for the library
// (IWenk_Client: the bus connection; IWenk_Diag: diag services and requests
// of a port; IWenk_BRIX_Extension: port discovery and registrations).
//
// Every port operation runs the per-port pattern: the port's diag object
// from the store, started first when there is none (0 when it cannot be);
// then the operation with the remaining arguments, its result unchanged. A
// diag object whose bus connection broke is stopped first, so the operation
// starts the port again on a new connection.
//
// Port maps. The event queue and the transport object of each port are kept
// under one lock: transport objects write them from the library's thread
// while the pump threads read them (WenkAsyncCallback queues its payload
// under the lock). A transport object removes its own entries when it is
// destroyed, so no entry points at a queue that is gone; ClosePort keeps
// them, since the same object may start its port again. Nothing here owns
// what the maps point to.

#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "ServiceBusIdl.h"

class CXRalEvents;
class CXRalEvents_Filter;
class CXRalEvents_Listener;
class CWenk_Intf_Diag;
class Diag_FTM;

namespace Wenk {

// The main interface.
class IWenk_Service {
  public:
    // Module binding: no module is ever loaded here; nothing calls these.
    virtual bool BindModule(void* module) = 0;
    virtual bool IsModuleBound() = 0;
    virtual void* GetEntryPoint(const char* name) = 0;

    virtual ~IWenk_Service() = default;

    virtual bool Initialize() = 0;
    virtual std::uint8_t GetDeviceListJson(std::int32_t port, std::uint32_t& size, char* text,
                                           std::int32_t& error) = 0;
    virtual void AddPortListener(std::int32_t port, CXRalEvents_Listener* listener, CXRalEvents_Filter* filter) = 0;
    virtual void SetPortEvents(std::int32_t port, CXRalEvents* events) = 0;
    virtual CXRalEvents* GetPortEvents(std::int32_t port) = 0;
    virtual void RemovePortListener(std::int32_t port, CXRalEvents_Listener* listener) = 0;
    virtual void SetReserved(std::int32_t value) = 0;
    virtual void SetCurrentPort(std::int32_t port) = 0;
    virtual std::int32_t GetCurrentPort() = 0;
    virtual void LogInfo(std::int32_t port, std::int32_t ignored, const char* text) = 0;
    virtual std::int32_t GetLogLevel() = 0;
    virtual void SetLogLevel(std::int32_t level) = 0;
    virtual std::int32_t PopMessage(std::uint32_t& size, std::int32_t& id, std::int32_t ignored, std::int32_t& more,
                                    char* buffer) = 0;
    virtual void SetPortDiag(std::int32_t port, Diag_FTM* diag) = 0;
    virtual Diag_FTM* FindPortDiag(std::int32_t port) = 0;
    virtual void LogText(std::int32_t length, const char* text) = 0;
};

class IWenk_Client {
  public:
    virtual ~IWenk_Client() = default;
    virtual std::int32_t RestartTcpServer(std::int32_t ignored, std::int32_t port) = 0;
    virtual std::int32_t StopTcpServer(std::int32_t port) = 0;
    virtual std::int32_t SaveLogs(std::int32_t folderLength, const char* folder) = 0;
    virtual std::int32_t ReleaseInterfaceLayer() = 0;
};

class IWenk_Diag {
  public:
    virtual ~IWenk_Diag() = default;
    virtual std::int32_t StartDiag(std::int32_t port) = 0;
    virtual bool StopDiag(std::int32_t port) = 0;
    virtual bool StopAllDiags() = 0;
    // Response length: in, the buffer's capacity; out, the reply's length.
    virtual std::int32_t SendRawRequest(std::int32_t port, std::uint32_t requestLength, const std::uint8_t* request,
                                        std::int32_t timeoutMs, std::uint32_t& responseLength,
                                        std::uint8_t* response, std::int32_t& status, std::uint32_t& elapsedMs) = 0;
    virtual std::int32_t SendRequestAsync(std::int32_t port, std::uint32_t requestLength,
                                          const std::uint8_t* request, std::int64_t& transactionId,
                                          std::int32_t& status) = 0;
    virtual std::int32_t GetAsyncResponse(std::int32_t port, std::int64_t* transactionId, std::int32_t timeoutMs,
                                          std::uint32_t& responseLength, std::uint8_t* response,
                                          std::int32_t& status, std::uint32_t& elapsedMs) = 0;
    virtual std::int32_t SetLogCodes(std::int32_t port, std::int32_t key, std::int32_t mode, std::int32_t ignored,
                                     std::uint16_t count, const std::uint16_t* codes, std::int32_t ignored2) = 0;
    virtual std::int32_t PopPacket(std::int32_t queue, std::int32_t& first, std::int32_t& second,
                                   std::uint32_t& size, std::uint8_t* buffer, bool& empty) = 0;
    virtual std::int32_t SetLoggingMaskFile(std::int32_t port, std::uint32_t pathLength, const char* path,
                                            std::int32_t& code) = 0;
    virtual std::int32_t RestoreNvBackup(std::int32_t port, std::uint32_t contentsLength, const char* contents,
                                         std::uint32_t codeLength, const char* serviceProgrammingCode,
                                         bool allowEsnMismatch, bool resetUponCompletion, std::int32_t resetTimeout,
                                         std::uint32_t filterLength, const char* filter) = 0;
    virtual std::int32_t BackupNvToFile(std::int32_t port, std::string filePath, std::uint32_t codeLength,
                                        const char* serviceProgrammingCode, bool resetUponCompletion,
                                        std::int32_t resetTimeout, std::uint32_t filterLength,
                                        const char* filter) = 0;
};

class IWenk_BRIX_Extension {
  public:
    virtual ~IWenk_BRIX_Extension() = default;
    virtual std::int32_t GetAvailablePhonesPortList(std::uint16_t& count, std::uint16_t* ports,
                                                    std::uint16_t ignoreCount, const std::uint16_t* ignoreList) = 0;
    virtual std::int32_t RegisterHandle(std::int32_t port, std::int32_t id, void* pointer) = 0;
    virtual bool SetPseudoPort(std::int32_t port, std::uint32_t descriptionLength, const char* description) = 0;
    virtual bool GetProtocolList(std::int32_t protocolType, std::uint32_t& count, std::int64_t* deviceHandles,
                                 std::int64_t* protocolHandles, std::uint32_t descriptionSize,
                                 char** descriptions) = 0;
    virtual bool GetPortOfProtocol(std::int32_t protocolType, std::int64_t deviceHandle,
                                   std::int64_t protocolHandle, std::uint16_t& port) = 0;
};

class CService : public IWenk_Service, public IWenk_Client, public IWenk_Diag, public IWenk_BRIX_Extension {
  public:
    static constexpr std::int32_t kDefaultLogLevel = 4;

    CService();
    // Releases the interface layer (when there is one), then the maps.
    ~CService() override;
    CService(const CService&) = delete;
    CService& operator=(const CService&) = delete;

    // --- main interface
    bool BindModule(void* module) override;
    bool IsModuleBound() override;
    void* GetEntryPoint(const char* name) override;
    bool Initialize() override;
    std::uint8_t GetDeviceListJson(std::int32_t port, std::uint32_t& size, char* text, std::int32_t& error) override;
    void AddPortListener(std::int32_t port, CXRalEvents_Listener* listener, CXRalEvents_Filter* filter) override;
    void SetPortEvents(std::int32_t port, CXRalEvents* events) override;
    // Adds an empty entry for a port without one (and returns null).
    CXRalEvents* GetPortEvents(std::int32_t port) override;
    void RemovePortListener(std::int32_t port, CXRalEvents_Listener* listener) override;
    void SetReserved(std::int32_t value) override;
    void SetCurrentPort(std::int32_t port) override;
    std::int32_t GetCurrentPort() override;
    void LogInfo(std::int32_t port, std::int32_t ignored, const char* text) override;
    std::int32_t GetLogLevel() override;
    // Stores the level; the interface layer gets 1 to 4 as they are and 0
    // for anything else.
    void SetLogLevel(std::int32_t level) override;
    std::int32_t PopMessage(std::uint32_t& size, std::int32_t& id, std::int32_t ignored, std::int32_t& more,
                            char* buffer) override;
    void SetPortDiag(std::int32_t port, Diag_FTM* diag) override;
    // Null without adding an entry.
    Diag_FTM* FindPortDiag(std::int32_t port) override;
    void LogText(std::int32_t length, const char* text) override;

    // --- IWenk_Client
    std::int32_t RestartTcpServer(std::int32_t ignored, std::int32_t port) override;
    std::int32_t StopTcpServer(std::int32_t port) override;
    std::int32_t SaveLogs(std::int32_t folderLength, const char* folder) override;
    std::int32_t ReleaseInterfaceLayer() override;

    // --- IWenk_Diag
    std::int32_t StartDiag(std::int32_t port) override;
    bool StopDiag(std::int32_t port) override;
    bool StopAllDiags() override;
    std::int32_t SendRawRequest(std::int32_t port, std::uint32_t requestLength, const std::uint8_t* request,
                                std::int32_t timeoutMs, std::uint32_t& responseLength, std::uint8_t* response,
                                std::int32_t& status, std::uint32_t& elapsedMs) override;
    std::int32_t SendRequestAsync(std::int32_t port, std::uint32_t requestLength, const std::uint8_t* request,
                                  std::int64_t& transactionId, std::int32_t& status) override;
    std::int32_t GetAsyncResponse(std::int32_t port, std::int64_t* transactionId, std::int32_t timeoutMs,
                                  std::uint32_t& responseLength, std::uint8_t* response, std::int32_t& status,
                                  std::uint32_t& elapsedMs) override;
    std::int32_t SetLogCodes(std::int32_t port, std::int32_t key, std::int32_t mode, std::int32_t ignored,
                             std::uint16_t count, const std::uint16_t* codes, std::int32_t ignored2) override;
    std::int32_t PopPacket(std::int32_t queue, std::int32_t& first, std::int32_t& second, std::uint32_t& size,
                           std::uint8_t* buffer, bool& empty) override;
    std::int32_t SetLoggingMaskFile(std::int32_t port, std::uint32_t pathLength, const char* path,
                                    std::int32_t& code) override;
    std::int32_t RestoreNvBackup(std::int32_t port, std::uint32_t contentsLength, const char* contents,
                                 std::uint32_t codeLength, const char* serviceProgrammingCode, bool allowEsnMismatch,
                                 bool resetUponCompletion, std::int32_t resetTimeout, std::uint32_t filterLength,
                                 const char* filter) override;
    std::int32_t BackupNvToFile(std::int32_t port, std::string filePath, std::uint32_t codeLength,
                                const char* serviceProgrammingCode, bool resetUponCompletion,
                                std::int32_t resetTimeout, std::uint32_t filterLength, const char* filter) override;

    // --- IWenk_BRIX_Extension
    std::int32_t GetAvailablePhonesPortList(std::uint16_t& count, std::uint16_t* ports, std::uint16_t ignoreCount,
                                            const std::uint16_t* ignoreList) override;
    std::int32_t RegisterHandle(std::int32_t port, std::int32_t id, void* pointer) override;
    bool SetPseudoPort(std::int32_t port, std::uint32_t descriptionLength, const char* description) override;
    bool GetProtocolList(std::int32_t protocolType, std::uint32_t& count, std::int64_t* deviceHandles,
                         std::int64_t* protocolHandles, std::uint32_t descriptionSize, char** descriptions) override;
    bool GetPortOfProtocol(std::int32_t protocolType, std::int64_t deviceHandle, std::int64_t protocolHandle,
                           std::uint16_t& port) override;

    // --- for the transport objects and the asynchronous callback
    // Queues the payload into the port's event queue under the map lock;
    // false when the port has none (the payload is dropped).
    bool QueuePortEvent(std::int32_t port, std::int32_t length, const void* payload);
    // Removes the port's entries that still name this object or this queue
    // (a newer object of the port keeps its own).
    void RemovePort(std::int32_t port, Diag_FTM* diag, CXRalEvents* events);
    std::int32_t GetReserved();
    // Ports with an event-queue entry, and ports with a transport object.
    std::size_t PortEventCount();
    std::size_t PortDiagCount();

  private:
    std::mutex m_PortLock;  // the two maps
    std::map<std::int32_t, CXRalEvents*> m_PortEvents;
    std::map<std::int32_t, Diag_FTM*> m_PortDiags;
    std::int32_t m_Reserved = 0;
    std::int32_t m_CurrentPort = 0;
    std::int32_t m_LogLevel = kDefaultLogLevel;
    void* m_Module = nullptr;
};

// The service, created (and initialised) on first use; null when it cannot
// be allocated.
CService* GetService();
// Releases the interface layer (joining its pumps), then deletes the
// service, swallowing exceptions, and clears the pointer.
void ReleaseService();
// The service when it exists, never creating it.
CService* PeekService();

// The diag object of a port, started first when there is none; null when it
// cannot be started. A diag object whose bus connection broke is stopped
// first and the port started again.
CWenk_Intf_Diag* GetOrStartDiag(std::int32_t port);

}  // namespace Wenk

// Registered for every started port (id 4): carries one payload of the port
// from a pump thread into the port's event queue. `zero` is always 0. It
// uses the service only when it exists (it never creates one on a pump
// thread); a port without an event queue drops the payload.
void WenkAsyncCallback(int port, int zero, int length, const std::uint8_t* payload);
