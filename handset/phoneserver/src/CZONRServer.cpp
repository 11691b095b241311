/*
 * Holds the connection to the tool's server object, together with this client's registration and
 * the listener for server events. CZONRServer::connect creates and starts the server, registers
 * through CClientRegisterHelper and advises the embedded ServerListener2; disconnect undoes this
 * in order and stops at the first failure, while discard carries on past failures. An awaited
 * event is armed first; the tool's callback then compares code and port and signals the handle on
 * which waitServerEvent blocks.
 */
#include "CZONRServer.h"

#include <strings.h>

#include <cctype>

#include "ZonrComSupport.h"
#include "kora/com_runtime.h"
#include "kora/win32_process.h"
#include "kora/win32_sync.h"
#include "kora/win32_window.h"

using namespace zonr_client;
using MorvelServerLib::IMorvelServer;
using MorvelServerLib::IMorvelServerEvents;

namespace {

constexpr std::uint32_t kConnectContext = 0x17;   // in-process, handler, local and remote
constexpr std::uint32_t kRegisterContext = 0x14;  // local and remote server
constexpr std::int32_t kStartupValue = 30000;

void Trace(const char* name) {
    OutputDebugStringA((std::string(name) + "\n").c_str());
}

// Creates a server object in `context` and asks it for the server interface.
// The HRESULT of the step that failed; the interface in `server` on success.
HRESULT CreateServer(std::uint32_t context, IMorvelServer** server) {
    *server = nullptr;
    IUnknown* unknown = nullptr;
    HRESULT hr = CoCreateInstance(zonr_tool::CLSID_MorvelServer, nullptr, context, IID_IUnknown,
                                  reinterpret_cast<void**>(&unknown));
    if (FAILED(hr))
        return hr;
    // Brings the object into its running state before the server interface is asked for. The first
    // reference is released below either way, since the queried interface holds its own.
    hr = OleRun(unknown);
    if (SUCCEEDED(hr))
        hr = unknown->QueryInterface(IMorvelServer::kIID, reinterpret_cast<void**>(server));
    unknown->Release();
    if (FAILED(hr))
        *server = nullptr;
    return hr;
}

}  // namespace

std::string LocalComputerName() {
    // Room for the 15 characters of a NetBIOS computer name and the terminator. The result is in
    // lower case, and empty when the name cannot be read.
    char buffer[16] = {};
    DWORD size = 16;
    if (!GetComputerNameA(buffer, &size))
        return {};
    std::string name(buffer);
    if (name.size() > 15)
        name.resize(15);
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
}

// ---------------------------------------------------------------------------
// ServerListener2

HRESULT ServerListener2::QueryInterface(REFIID iid, void** object) {
    return SinkQueryInterface<IMorvelServerEvents>(this, iid, object);
}

HRESULT ServerListener2::ServerEvent(std::int32_t code, std::int32_t port, std::int32_t) {
    const HANDLE event = m_Event.load();
    // Only the low 16 bits of the port are compared, so 65541 would match an armed port 5. While
    // nothing is armed the handle is null and events pass without effect.
    if (event != nullptr && code == m_Code.load() && static_cast<std::uint16_t>(port) == m_Port.load())
        SetEvent(event);
    return S_OK;
}

HRESULT ServerListener2::ServerNotice(std::int32_t) {
    return S_OK;
}

void ServerListener2::Arm(std::int32_t code, std::uint16_t port, HANDLE event) {
    // The handle last, so an event never meets a half-armed listener.
    m_Event.store(nullptr);
    m_Code.store(code);
    m_Port.store(port);
    m_Event.store(event);
}

// ---------------------------------------------------------------------------
// CClientRegisterHelper

bool CClientRegisterHelper::NoCase::operator()(const std::string& a, const std::string& b) const {
    // Names differing only in case share one table entry, and so one count and one handle.
    return strcasecmp(a.c_str(), b.c_str()) < 0;
}

CClientRegisterHelper::CClientRegisterHelper(const char* clientName) {
    m_ClientName = clientName != nullptr && clientName[0] != '\0' ? clientName : "Unknown Client Name";
    m_MachineName = LocalComputerName();
    if (m_MachineName.empty())
        m_MachineName = "Unknown Machine Name";
    Trace("CClientRegisterHelper::CClientRegisterHelper");
}

CClientRegisterHelper::~CClientRegisterHelper() {
    Trace("CClientRegisterHelper::~CClientRegisterHelper");
}

std::string CClientRegisterHelper::KeyOf(const char* serverName) const {
    return serverName != nullptr && serverName[0] != '\0' ? std::string(serverName) : LocalComputerName();
}

// Handle 0xFFFF means none. It is returned for an unknown server, but an existing entry can carry
// it too, when registration found no running tool.
std::pair<std::int32_t, std::uint16_t> CClientRegisterHelper::Entry(const std::string& serverName) const {
    const auto found = m_Table.find(serverName);
    if (found == m_Table.end())
        return {0, 0xFFFF};
    return {found->second.count, found->second.handle};
}

HRESULT CClientRegisterHelper::Register(const char* serverName) {
    Trace("CClientRegisterHelper::Register");
    const std::string key = KeyOf(serverName);
    const auto found = m_Table.find(key);
    if (found != m_Table.end()) {
        ++found->second.count;
        // An earlier call counted this server without getting a handle. The toggle writes into the
        // entry by reference, so a tool started since then is picked up here.
        if (found->second.handle == 0xFFFF)
            RegisterToggle(key.c_str(), true, found->second.handle);
        return S_OK;
    }
    std::uint16_t handle = 0xFFFF;
    // Zero and the positive answer 1 both create the entry, the latter with handle 0xFFFF, so that
    // the matching UnRegister() finds it. An exception from the toggle leaves no new entry.
    if (RegisterToggle(key.c_str(), true, handle) >= 0)
        m_Table.emplace(key, Entry_{1, handle});
    return S_OK;
}

HRESULT CClientRegisterHelper::UnRegister(const char* serverName) {
    Trace("CClientRegisterHelper::UnRegister");
    const auto found = m_Table.find(KeyOf(serverName));
    if (found == m_Table.end())
        return E_FAIL;
    // Only the last user unregisters: after two Register() calls the first UnRegister() lowers the
    // count to 1 and returns, and the second reaches 0 and tells the tool.
    if (--found->second.count > 0)
        return S_OK;
    std::uint16_t handle = found->second.handle;
    // Key and handle are copied because erase() destroys the entry they live in. The entry is gone
    // before the tool is called, so it does not outlive a failing call.
    const std::string key = found->first;
    m_Table.erase(found);
    return RegisterToggle(key.c_str(), false, handle);
}

HRESULT CClientRegisterHelper::RegisterToggle(const char* serverName, bool doRegister,
                                              std::uint16_t& handle) {
    Trace("CClientRegisterHelper::RegisterToggle");
    const std::string local = LocalComputerName();
    const char* name = serverName != nullptr ? serverName : "";
    // Skips the leading backslashes of a UNC-style name, so that it compares equal to the bare
    // local computer name.
    while (*name == '\\')
        ++name;
    if (strcasecmp(name, local.c_str()) == 0 &&
        FindWindowA(zonr_tool::kToolWindowClass, nullptr) == nullptr) {
        // The tool is not running on this computer: nothing to register with.
        handle = 0xFFFF;
        return S_OK;
    }
    IMorvelServer* server = nullptr;
    const HRESULT created = CreateServer(kRegisterContext, &server);
    // A server without the expected interface is no error here: 1 is not negative, so Register()
    // takes it as success without a handle. Other failures go on to Check().
    if (created == E_NOINTERFACE)
        return 1;
    Check(created);
    try {
        CheckOn(server, server->Startup(kStartupValue));
        if (doRegister) {
            const BstrArgument client(m_ClientName);
            const BstrArgument machine(m_MachineName);
            std::uint16_t registered = 0;
            CheckOn(server,
                    server->RegisterClient(client, machine, static_cast<std::int32_t>(GetCurrentProcessId()),
                                           1, &registered));
            handle = registered;
        } else {
            CheckOn(server, server->UnregisterClient(handle));
        }
    } catch (...) {
        // The server reference is a plain pointer, so it has to be released by hand before the
        // exception travels on.
        server->Release();
        throw;
    }
    server->Release();
    return S_OK;
}

// ---------------------------------------------------------------------------
// CZONRServer

CZONRServer::CZONRServer() {
    // Auto-reset and initially unsignalled: one successful wait uses up the signal.
    m_ServerEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

// Neither unadvises nor unregisters. Run disconnect() or discard() first; otherwise the tool would
// keep a pointer to the listener embedded in this object.
CZONRServer::~CZONRServer() {
    if (m_ServerEvent != nullptr)
        CloseHandle(m_ServerEvent);
    m_Sink = nullptr;  // the embedded listener, not counted
    if (m_Server != nullptr)
        m_Server->Release();
    delete m_Registrar;
}

// The caller releases the returned reference; null when there is no server.
IMorvelServer* CZONRServer::GetServer() const {
    if (m_Server != nullptr)
        m_Server->AddRef();
    return m_Server;
}

// Reports failure by HRESULT and never by exception. A failing step leaves in place what the
// earlier ones set up, which discard() can then take down.
HRESULT CZONRServer::connect(const std::string& clientName) {
    try {
        if (m_Server != nullptr) {
            m_Server->Release();
            m_Server = nullptr;
        }
        Check(CreateServer(kConnectContext, &m_Server));
        CheckOn(m_Server, m_Server->Startup(kStartupValue));
        // A registrar of an earlier connect is given back first.
        if (m_Registrar != nullptr) {
            m_Registrar->UnRegister(nullptr);
            delete m_Registrar;
            m_Registrar = nullptr;
        }
        m_Registrar = new CClientRegisterHelper(clientName.c_str());
        m_Registrar->Register(nullptr);

        IUnknown* listener = nullptr;
        Check(m_Listener.QueryInterface(IID_IUnknown, reinterpret_cast<void**>(&listener)));
        m_Sink = QueryOptional<IMorvelServerEvents>(listener);

        IConnectionPointContainer* container = QueryOptional<IConnectionPointContainer>(m_Server);
        if (container == nullptr)
            throw _com_error(E_POINTER);
        IConnectionPoint* point = nullptr;
        HRESULT hr = container->FindConnectionPoint(IMorvelServerEvents::kIID, &point);
        // Released before hr is checked, so a throwing Check() cannot leak it; the connection
        // point below is handled the same way.
        container->Release();
        Check(hr);
        hr = point->Advise(m_Sink, &m_Cookie);
        point->Release();
        Check(hr);
        return hr;
    } catch (const _com_error& error) {
        return error.Error();
    } catch (...) {
        return E_FAIL;
    }
}

HRESULT CZONRServer::disconnect() {
    try {
        IConnectionPointContainer* container =
            QueryOptional<IConnectionPointContainer>(m_Server == nullptr ? nullptr : m_Server);
        if (container == nullptr)
            throw _com_error(E_POINTER);
        IConnectionPoint* point = nullptr;
        HRESULT hr = container->FindConnectionPoint(IMorvelServerEvents::kIID, &point);
        container->Release();
        Check(hr);
        hr = point->Unadvise(m_Cookie);
        point->Release();
        // A failed Unadvise leaves here with the cookie, registrar and server still set, so
        // discard() can try again.
        Check(hr);
        m_Cookie = 0;
        m_Sink = nullptr;
        if (m_Registrar != nullptr) {
            m_Registrar->UnRegister(nullptr);
            delete m_Registrar;
            m_Registrar = nullptr;
        }
        m_Server->Release();
        m_Server = nullptr;
        return hr;
    } catch (const _com_error& error) {
        return error.Error();
    } catch (...) {
        return E_FAIL;
    }
}

// Clean-up for any partial state: each part is tested before it is undone, and a failure in one
// does not keep the next from running. Calling it twice does nothing more.
void CZONRServer::discard() {
    try {
        // Cookie 0 stands for no advise to undo. The server must still be held here, as it is the
        // way to the connection point, so its release comes last.
        if (m_Server != nullptr && m_Cookie != 0) {
            if (IConnectionPointContainer* container = QueryOptional<IConnectionPointContainer>(m_Server)) {
                IConnectionPoint* point = nullptr;
                if (SUCCEEDED(container->FindConnectionPoint(IMorvelServerEvents::kIID, &point))) {
                    point->Unadvise(m_Cookie);
                    point->Release();
                }
                container->Release();
            }
        }
    } catch (...) {
    }
    m_Cookie = 0;
    m_Sink = nullptr;
    if (m_Registrar != nullptr) {
        try {
            m_Registrar->UnRegister(nullptr);
        } catch (...) {
        }
        delete m_Registrar;
        m_Registrar = nullptr;
    }
    if (m_Server != nullptr) {
        m_Server->Release();
        m_Server = nullptr;
    }
}

void CZONRServer::armServerEvent(std::int32_t code, std::uint16_t port) {
    if (m_Sink == nullptr)
        return;
    // Clears a signal left by an earlier event, which would otherwise end the next wait at once.
    // Arm before starting the action that causes the event, or it may pass unnoticed.
    ResetEvent(m_ServerEvent);
    m_Listener.Arm(code, port, m_ServerEvent);
}

void CZONRServer::waitServerEvent(std::uint32_t milliseconds, std::int32_t& result) {
    // Hands on the raw wait result: 0 when the event came, 258 on timeout and -1 when the wait
    // itself failed.
    result = static_cast<std::int32_t>(WaitForSingleObject(m_ServerEvent, milliseconds));
}
