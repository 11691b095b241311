#pragma once
// The connection to the phone-server tool's server object (CZONRServer), the
// registration of this client with the tool (CClientRegisterHelper) and the
// sink of the server's events (ServerListener2).
//
// Every operation runs on the phone-server client's COM thread. CZONRServer
// answers HRESULTs; CClientRegisterHelper::RegisterToggle throws `_com_error`.
// A server name with leading backslashes names the same computer as the bare
// name; a tool whose window class is missing here is not registered with
// (handle -1) and a later Register of that name tries again.
//
// Sinks follow the client's rules: one event interface, QueryInterface for it
// and IUnknown without a reference, AddRef 1, Release 0, S_OK from every event.

#include <atomic>
#include <cstdint>
#include <map>
#include <string>

#include "ZonrToolInterfaces.h"
#include "kora/win32_base.h"

class ServerListener2 final : public MorvelServerLib::IMorvelServerEvents {
  public:
    kora::com::HRESULT QueryInterface(kora::com::REFIID iid, void** object) override;
    std::uint32_t AddRef() override { return 1; }
    std::uint32_t Release() override { return 0; }
    // Signals the armed handle when code and port (16 bits) are the awaited ones.
    kora::com::HRESULT ServerEvent(std::int32_t code, std::int32_t port, std::int32_t extra) override;
    kora::com::HRESULT ServerNotice(std::int32_t value) override;

    void Arm(std::int32_t code, std::uint16_t port, HANDLE event);

  private:
    std::atomic<std::int32_t> m_Code{0};
    std::atomic<std::uint16_t> m_Port{0};
    std::atomic<HANDLE> m_Event{nullptr};
};

class CClientRegisterHelper {
  public:
    explicit CClientRegisterHelper(const char* clientName);
    ~CClientRegisterHelper();
    CClientRegisterHelper(const CClientRegisterHelper&) = delete;
    CClientRegisterHelper& operator=(const CClientRegisterHelper&) = delete;

    // Null or empty: this computer. Answers 0; throws what RegisterToggle throws.
    kora::com::HRESULT Register(const char* serverName);
    // 0, E_FAIL for a name never registered, or the unregistration's result.
    kora::com::HRESULT UnRegister(const char* serverName);
    // 0 when done or skipped, 1 when the server object lacks the server interface.
    kora::com::HRESULT RegisterToggle(const char* serverName, bool doRegister, std::uint16_t& handle);

    const std::string& ClientName() const { return m_ClientName; }
    const std::string& MachineName() const { return m_MachineName; }
    // The entry of a name: {count, handle}; count 0 when absent.
    std::pair<std::int32_t, std::uint16_t> Entry(const std::string& serverName) const;

  private:
    struct NoCase {
        bool operator()(const std::string& a, const std::string& b) const;
    };
    struct Entry_ {
        std::int32_t count = 0;
        std::uint16_t handle = 0xFFFF;
    };
    std::string KeyOf(const char* serverName) const;

    std::map<std::string, Entry_, NoCase> m_Table;
    std::string m_ClientName;
    std::string m_MachineName;
};

class CZONRServer {
  public:
    CZONRServer();
    virtual ~CZONRServer();
    CZONRServer(const CZONRServer&) = delete;
    CZONRServer& operator=(const CZONRServer&) = delete;

    kora::com::HRESULT connect(const std::string& clientName);
    kora::com::HRESULT disconnect();
    // Undoes whatever a connect left (advise, registration, interfaces),
    // ignoring failures: used before a failed connection object is dropped.
    void discard();
    // The server interface with a reference added (null when not connected).
    MorvelServerLib::IMorvelServer* GetServer() const;
    void armServerEvent(std::int32_t code, std::uint16_t port);
    void waitServerEvent(std::uint32_t milliseconds, std::int32_t& result);

    std::uint32_t AdviseCookie() const { return m_Cookie; }
    bool HasRegistrar() const { return m_Registrar != nullptr; }

  private:
    MorvelServerLib::IMorvelServer* m_Server = nullptr;
    CClientRegisterHelper* m_Registrar = nullptr;
    MorvelServerLib::IMorvelServerEvents* m_Sink = nullptr;
    std::uint32_t m_Cookie = 0;
    HANDLE m_ServerEvent = nullptr;
    ServerListener2 m_Listener;
};

// The local computer name in lower case (at most 15 characters), empty when it
// cannot be read.
std::string LocalComputerName();
