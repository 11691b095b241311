#pragma once
// The handset library's connection object of library mode 2: it carries the
// library's diagnostic and FTM requests over the service bus, through the
// process-wide service object (Wenk_Service.h) to the port's diag object of
// the interface layer. Asynchronous traffic of the port (delayed responses,
// log packets, event reports) comes back from the bus pumps through the
// service object into this object's event queue, whose dispatcher feeds the
// library's own packet listener, as the serial read thread does in mode 0.
//
// Transport mutex: every object of the process holds the one named mutex
// "m_diag_ftm_wenk_mutex" of the Win32 layer (recursive, shared with every
// other process that uses the name); StartDiagService, ClosePort, the raw
// and delayed sends and the bus call of SendASync run under it.
//
// Choices worth knowing:
//  * Every failure of SendSync_Transport leaves response length 0 and
//    returns false, so stale bytes in the caller's buffer never read as an
//    answer: no service, a failed bus call, a reply longer than the buffer,
//    a delayed reply that did not come or did not fit.
//  * Capacity: the response length on entry; the library's exchanges pass
//    0 with their 8,192-byte response area, so 0 stands for that area.
//  * SendASync returns false when the bus send failed.
//  * The destructor removes the port's entries from the service (when they
//    still name this object) and stops the event queue's dispatcher before
//    the filter it calls goes away.
//  * CWenk_Events has no worker threads: nothing ever starts them.

#include <cstdint>
#include <string>

#include "Diag_FTM.h"
#include "XRalEvents.h"
#include "kora/win32_base.h"

namespace Wenk {
class CService;
}

// Accepts the events of one port (the third event parameter).
class CWenkEventFilter : public CXRalEvents_Filter {
  public:
    static constexpr std::uint16_t kNoPort = 0xFFFF;

    ~CWenkEventFilter() override = default;
    bool Accept(std::int32_t size, const void* payload, std::int32_t first, std::int32_t second, std::int32_t port,
                std::int32_t fourth) override;
    virtual std::uint16_t GetPort() const { return m_Port; }
    virtual void SetPort(std::uint16_t port) { m_Port = port; }

  private:
    std::uint16_t m_Port = kNoPort;
};

// The event queue a transport object makes for its port.
class CWenk_Events : public CXRalEvents {
  public:
    explicit CWenk_Events(Wenk::CService* service) : m_Service(service) {}
    ~CWenk_Events() override;
    Wenk::CService* GetService() const { return m_Service; }

  private:
    Wenk::CService* m_Service;
};

// The logging controls and generic queries of a port's service-bus
// connection. Operations 1 to 7 take a port first and reach that port's diag
// object (started first when there is none); true when its result is not 0.
class IWenk_Intf_HDF_Logging {
  public:
    virtual ~IWenk_Intf_HDF_Logging() = default;
    virtual bool StartLogging(std::int32_t port, std::int32_t& code) = 0;
    virtual bool ResetLogFiles(std::int32_t port, std::int32_t& code) = 0;
    virtual bool AnnotateLog(std::int32_t port, std::uint32_t messageIdLow, std::uint32_t messageIdHigh,
                             const char* annotation, std::int32_t& code) = 0;
    virtual bool SaveLogFiles(std::int32_t port, const char* path, std::int32_t& code) = 0;
    virtual bool GetPakrinState(std::int32_t port, std::int32_t ignored, std::int32_t& code) = 0;
    virtual bool LoadPakrinFile(std::int32_t port, const char* path, std::int32_t& code) = 0;
    virtual bool ResetPhone(std::int32_t port, std::int32_t resetTimeout, std::int32_t& code) = 0;
    // The request wrapped with the port and run as a generic query; the
    // answer (zero-terminated) into `buffer` when it holds its length + 1.
    // size: in, the buffer's capacity; out, the answer's length.
    virtual bool GenericQuery(const char* request, std::uint32_t* size, char* buffer, std::int32_t& error) = 0;
};

class Diag_FTM_WENK : public Diag_FTM {
  public:
    static constexpr const char* kTransportMutexName = "m_diag_ftm_wenk_mutex";
    static constexpr std::uint32_t kMinimumTimeOutMs = 5000;
    static constexpr std::uint8_t kDelayedResponseCode = 0x80;
    static constexpr std::int32_t kStartedTimeOutId = 1;
    static constexpr std::int32_t kStartedTimeOutMs = 1000;

    explicit Diag_FTM_WENK(std::uint16_t port);
    ~Diag_FTM_WENK() override;

    // --- slots of Diag_FTM
    bool OpenPort(const XRal_ConnectArguments& arguments) override;
    bool ClosePort() override;
    bool SendSync_Transport(std::uint16_t requestSize, const std::uint8_t* request, std::uint16_t& responseSize,
                            std::uint8_t* response, std::uint8_t expected, std::uint32_t timeoutMs,
                            std::uint32_t delayMs) override;
    bool SendASync(std::uint16_t requestSize, const std::uint8_t* request, std::uint32_t timeoutMs,
                   std::uint32_t extra) override;
    bool IsTransportReady() override;
    bool SendSync_SequencerTransport(std::uint16_t requestSize, const std::uint8_t* request,
                                     std::uint16_t& responseSize, std::uint8_t* response, std::uint8_t expected,
                                     std::uint32_t timeoutMs, std::uint32_t delayMs) override;

    // --- added
    virtual bool StartDiagService();
    // Error code 0 on success; response length in: capacity, out: the reply.
    virtual std::int32_t SendSync_DelayedResponse(std::uint16_t requestSize, const std::uint8_t* request,
                                                  std::uint16_t& responseSize, std::uint8_t* response,
                                                  std::uint8_t command, std::uint32_t timeoutMs);
    virtual std::int32_t SendSync_Raw(std::uint16_t requestSize, const std::uint8_t* request,
                                      std::uint16_t& responseSize, std::uint8_t* response, std::uint8_t command,
                                      std::uint32_t timeoutMs);
    virtual bool SetLoggingMaskFile(std::uint32_t pathLength, const char* path, std::int32_t& code);
    virtual bool GetDeviceListJson(std::uint32_t& size, char* text, std::int32_t& error);
    virtual bool RestoreNvFromXnvk(const std::string& contents, const std::string& serviceProgrammingCode,
                                   bool allowEsnMismatch, bool resetUponCompletion, std::int32_t resetTimeout,
                                   const std::string& filter);
    virtual bool BackupNvToXnvk(std::string filePath, const std::string& serviceProgrammingCode,
                                bool resetUponCompletion, std::int32_t resetTimeout, const std::string& filter);
    virtual bool IsServiceReady();
    virtual Wenk::CService* GetServiceObject();

    CWenkEventFilter& GetEventFilter() { return m_EventFilter; }
    bool AreEventsRegistered() const { return m_EventsRegistered; }

  protected:
    // Holds the transport mutex for its scope.
    class TransportLock {
      public:
        explicit TransportLock(kora::win32::HANDLE mutex);
        ~TransportLock();
        TransportLock(const TransportLock&) = delete;
        TransportLock& operator=(const TransportLock&) = delete;

      private:
        kora::win32::HANDLE m_Mutex;
        bool m_Held;
    };

    CWenkEventFilter m_EventFilter;
    Wenk::CService* m_Service = nullptr;
    bool m_EventsRegistered = false;
    kora::win32::HANDLE m_TransportMutex = nullptr;
};

class Diag_FTM_WENK_V2 : public IWenk_Intf_HDF_Logging, public Diag_FTM_WENK {
  public:
    explicit Diag_FTM_WENK_V2(std::uint16_t port) : Diag_FTM_WENK(port) {}

    // The text log's StartLogging(file) stays reachable beside the bus's.
    using Diag_FTM::StartLogging;

    bool StartLogging(std::int32_t port, std::int32_t& code) override;
    bool ResetLogFiles(std::int32_t port, std::int32_t& code) override;
    bool AnnotateLog(std::int32_t port, std::uint32_t messageIdLow, std::uint32_t messageIdHigh,
                     const char* annotation, std::int32_t& code) override;
    bool SaveLogFiles(std::int32_t port, const char* path, std::int32_t& code) override;
    bool GetPakrinState(std::int32_t port, std::int32_t ignored, std::int32_t& code) override;
    bool LoadPakrinFile(std::int32_t port, const char* path, std::int32_t& code) override;
    bool ResetPhone(std::int32_t port, std::int32_t resetTimeout, std::int32_t& code) override;
    bool GenericQuery(const char* request, std::uint32_t* size, char* buffer, std::int32_t& error) override;
};
