#pragma once
// ZonrServer: the handset library's client of the phone-server tool for one
// handset connection, and ZonrEvents, the sink of its port's connection events.
//
// Every public operation takes the object's lock (a re-entrant Win32 mutex),
// runs its COM work as a work function on the shared COM thread of the
// phone-server client and raises a failure of that work as ZonrServer::Exception
// once the work function has returned. Work functions never throw: they leave
// a text and the pending-error flag.
//
// Sound behaviour kept where the plain reading would go wrong:
//  * connection events are always queued: the event method leaves the owner's
//    error and lock alone (it runs on the tool's thread);
//  * a failed initialization whose server connection had connected undoes
//    that connection (advise and registration) before the object is dropped;
//  * the destructor's uninitialization that passes its 10,000 ms is logged
//    and then waited for, so nothing it uses is freed under it;
//  * readNv zero-fills the request past the item number and accepts only a
//    133-byte reply with its own command code (else status 4, nothing copied);
//  * automatic port reopening and suspension answer the port operation's own
//    answer;
//  * the security code of sendSpc never reaches a log or an error text.

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include "ComThreadManager.h"
#include "XRalEvents.h"
#include "ZonrToolInterfaces.h"
#include "kora/com_error.h"
#include "kora/win32_base.h"

class CZONRServer;
class CZONRPort;
class CZONRDiag;
class ZonrServer;

struct ActivePhoneEntry {
    std::string portName;
    std::string phoneText1;
    std::string phoneText2;
    std::string phoneText3;
};

class ZonrEvents final : public MorvelSerialPortLib::IMorvelConnectionEvents, public CXRalEvents {
  public:
    explicit ZonrEvents(ZonrServer* owner);
    ~ZonrEvents() override;

    kora::com::HRESULT QueryInterface(kora::com::REFIID iid, void** object) override;
    std::uint32_t AddRef() override { return 0; }
    std::uint32_t Release() override { return 0; }
    // Queues the event as it came; S_OK.
    kora::com::HRESULT ConnectionEvent(std::int32_t length, const std::uint8_t* bytes, std::int32_t first,
                                       std::int32_t second, std::int32_t third, std::int32_t fourth) override;

    // The start and stop hooks of the queue's dispatcher thread.
    bool notifyListeners() override;
    bool stopNotifyingListeners() override;
    bool stopNotifying() { return stopNotifyingListeners(); }

  private:
    ZonrServer* m_Owner;
};

class ZonrServer : public FunctionDispatcherHelper<ZonrServer> {
  public:
    class Exception : public std::exception {
      public:
        explicit Exception(std::string text) : m_Text(std::move(text)) {}
        const char* what() const noexcept override { return m_Text.c_str(); }

      private:
        std::string m_Text;
    };

    explicit ZonrServer(const std::string& name);
    ~ZonrServer() override;
    ZonrServer(const ZonrServer&) = delete;
    ZonrServer& operator=(const ZonrServer&) = delete;

    // --- public operations (3-30)
    virtual bool connect(std::int32_t portNumber, std::int32_t timeoutMs);
    virtual bool connect(const std::string& portName, std::int32_t timeoutMs);
    virtual void connect(const std::string& portName);
    virtual std::vector<std::string> getActiveComPorts();
    virtual std::vector<ActivePhoneEntry> waitForActivePhone();
    virtual void send(std::int32_t requestLength, const std::uint8_t* request);
    virtual void sendSync(std::int32_t requestLength, const std::uint8_t* request,
                          std::uint16_t* responseLength, std::uint8_t* response, std::int32_t timeoutMs);
    virtual void offline();
    virtual void reset(std::uint32_t resetWaitMs, std::uint32_t recoveryWaitMs);
    virtual void reset(std::uint32_t waitMs);
    virtual void lock();
    virtual void unlock();
    virtual void detectBadPhoneMode();
    virtual bool isInLoamerMode();
    virtual void getLastServerEvent(std::int32_t* value);
    virtual void sendSpc(const char* securityCode);
    virtual void getDiagVerno(std::uint8_t* response56);
    virtual void sendTmob(std::int32_t requestLength, const std::uint8_t* request,
                          std::uint16_t* responseLength, std::uint8_t* response);
    virtual void readNv(std::uint16_t item, std::uint8_t* data128, std::uint16_t* status,
                        std::int32_t unused);
    virtual void writeNv(std::uint16_t item, const std::uint8_t* data128, std::uint16_t* status);
    virtual void addEventListener(CXRalEvents_Listener* listener, CXRalEvents_Filter* filter);
    virtual void removeEventListener(CXRalEvents_Listener* listener);
    virtual bool setAutoPortReopen(bool flag);
    virtual bool getAutoPortReopen(std::int32_t unused);
    virtual bool SuspendPort();
    virtual bool armServerEvent(std::int32_t code);
    virtual bool waitServerEvent(std::uint32_t timeoutMs, std::int32_t* result);
    virtual void setMemoryDumpFolder(const std::string& folder);

    // --- work functions (COM thread only)
    virtual void initialize();
    virtual void uninitialize();
    virtual void changeComPortImpl();
    virtual void sendSyncImpl();
    virtual void sendImpl();
    virtual void offlineImpl();
    virtual void resetImpl();
    virtual void lockImpl();
    virtual void unlockImpl();
    virtual void detectBadPhoneModeImpl();
    virtual void isInLoamerModeImpl();
    virtual void getLastServerEventImpl();
    virtual void sendSpcImpl();
    virtual void getDiagVernoImpl();
    virtual void sendTmobImpl();
    virtual void connectToZonrEvents();
    virtual void disconnectFromZonrEvents();
    virtual void connectWithComPortImpl();
    virtual void connectWithTimeoutAndComPortImpl();
    virtual void connectWithTimeoutImpl();
    virtual void getActiveComPortsImpl();
    virtual void waitForActivePhoneImpl();
    virtual void setAutoPortReopenImpl();
    virtual void getAutoPortReopenImpl();
    virtual void SuspendPortImpl();
    virtual void setMemoryDumpFolderImpl();

    // Raises the pending error (releasing the lock once), if any.
    void checkPendingError();
    static std::string comErrorText(const kora::com::_com_error& error);

    // --- state, for the library and tests
    const std::string& Name() const { return m_Name; }
    const std::string& PortName() const { return m_PortName; }
    bool IsConnected() const { return m_Connected; }
    bool IsInitialized() const { return m_Initialized; }
    bool HasPendingError() const { return m_PendingError; }
    const std::string& ErrorText() const { return m_ErrorText; }
    std::uint32_t EventCookie() const { return m_EventCookie; }
    bool AutoPortReopen() const { return m_AutoPortReopen; }
    ZonrEvents& EventSink() { return *m_EventSink; }
    ComThreadManager* ThreadManager() const { return m_Manager; }
    // How long the destructor waits for its uninitialization before it logs
    // the overrun (and then waits on); 10,000 ms.
    static constexpr std::int32_t kUninitializeTimeoutMs = 10000;

    void Fail(const std::string& text);
    // A COM error caught by a work function: its name, " - " and the text.
    void FailCom(const char* function, const kora::com::_com_error& error);

  private:
    friend class ZonrEvents;
    using Work = void (ZonrServer::*)();

    void Run(Work work);
    void TakeLock();
    void ReleaseLock();
    void InitializeOnDemand();
    void RequireConnected(const char* operation) const;
    // Selects the connection's port (the port name resolved by the tool).
    void SelectConnectionPort();
    // The timed connect from `start` (a null name keeps the port name).
    bool ConnectTimed(DWORD start, const std::string* portName, std::int32_t timeoutMs, Work poll);
    // Undoes and drops the server connection, the agent and the port.
    void DropServerConnection();
    void NoWork();
    // A channel operation without arguments: connected check, lock, work.
    void RunChannel(const char* operation, Work work);
    // readNv and writeNv after their lock; releases it.
    void NvExchange(std::uint8_t code, std::uint16_t item, const std::uint8_t* writeData,
                    std::uint8_t* readData, std::uint16_t* status);
    // The three port-control operations: their port operation's answer,
    // false when the work failed.
    bool PortOperation(Work work);
    // One reset-watch poll: is the port listed?
    bool PortListed();
    void StopEventQueue();
    void ReleaseAgent();

    ComThreadManager* m_Manager = nullptr;
    std::int32_t m_RequestLength = 0;
    std::int32_t m_TimeOut = 0;
    std::uint16_t* m_ResponseLength = nullptr;
    std::string m_ErrorText;
    std::string m_Name;
    std::string m_PortName;
    bool m_PendingError = false;
    bool m_Connected = false;
    bool m_Initialized = false;
    bool m_PhoneFound = false;
    bool m_BootDownloadMode = false;
    const char* m_SecurityCode = nullptr;
    std::uint8_t* m_VersionBuffer = nullptr;
    std::int32_t* m_LastServerEvent = nullptr;
    HANDLE m_Lock = nullptr;
    const std::uint8_t* m_Request = nullptr;
    std::uint8_t* m_Response = nullptr;
    ZonrEvents* m_EventSink = nullptr;
    std::uint32_t m_EventCookie = 0;
    CZONRServer* m_ServerConnection = nullptr;
    CZONRPort* m_Port = nullptr;
    CZONRDiag* m_Diag = nullptr;
    std::string m_MemoryDumpFolder;
    MorvelConfigAgentLib::IMorvelConfigAgent* m_ConfigAgent = nullptr;
    std::vector<std::string> m_ComPortNames;
    std::vector<ActivePhoneEntry> m_ActivePhones;
    std::uint16_t m_AgentHandle = 0;
    bool m_AutoPortReopen = false;
    bool m_PortOperationAnswer = false;
    bool m_AgentCreated = false;
    // Held only by the lock's owner: how often it took the lock, and whether
    // the event queue is to stop once it lets go.
    std::int32_t m_LockDepth = 0;
    bool m_StopQueue = false;
};

// The process-wide port-listing client "XRAL-PortInfo", made on first use
// (null when it cannot be made); deleted when the library releases its
// contexts.
ZonrServer* XRal_GetPortInfoZonrServer();

// Registers the library's mode-1 functions again (they are registered when
// the client's objects load; a test that cleared them restores them).
void XRal_RegisterPhoneServerClient();
