// ZonrServer: life cycle, the calling pattern, errors, initialization and
// connecting.
#include "ZonrServer.h"

#include <cstdio>

#include "CZONRPort.h"
#include "CZONRServer.h"
#include "ZonrComSupport.h"
#include "kora/win32_process.h"
#include "kora/win32_sync.h"
#include "kora/win32_time.h"

using namespace zonr_client;
using MorvelConfigAgentLib::IMorvelConfigAgent;
using MorvelSerialPortLib::IMorvelPort;
using MorvelSerialPortLib::IMorvelPortList;
using MorvelSerialPortLib::IMorvelPortNameResolver;
using MorvelServerLib::IMorvelServer;

namespace {

// Starts with a space because it is appended to a port name: "COM7" gives "COM7 is an invalid COM
// port." and so on.
constexpr const char* kInvalidPort = " is an invalid COM port.  Please choose a different COM port.";

// Recognizes the failure by its message text, not its code. initialize and changeComPortImpl
// report such a failure as an invalid port, since the text itself would tell the user nothing.
bool IsUnspecified(const _com_error& error) {
    return std::string(error.ErrorMessage()).find("Unspecified error") != std::string::npos;
}

// Gives no prefix and no padding: 0x1F becomes "1f". A 32-bit value needs at most eight digits, so
// the buffer always suffices.
std::string HexLower(std::uint32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", value);
    return text;
}

// Releases an interface when it goes out of scope.
template <class T>
struct Held {
    T* p = nullptr;
    // Takes over the reference that the pointer already carries and adds none. Null is allowed and
    // is not released. Copying is disabled because two holders would release the same reference
    // twice.
    explicit Held(T* pointer) : p(pointer) {}
    ~Held() {
        if (p != nullptr)
            p->Release();
    }
    Held(const Held&) = delete;
    Held& operator=(const Held&) = delete;
    T* operator->() const { return p; }
};

}  // namespace

// ---------------------------------------------------------------------------
// Life cycle

ZonrServer::ZonrServer(const std::string& name) : m_Name(name) {
    m_EventSink = new ZonrEvents(this);
    try {
        m_Manager = getServerComThreadManager();
    } catch (...) {
        // The destructor does not run when the constructor throws, so the sink is deleted here.
        delete m_EventSink;
        throw;
    }
    m_Lock = CreateMutexA(nullptr, FALSE, nullptr);
}

ZonrServer::~ZonrServer() {
    // The queue's stop hook unsubscribes; a queue never started (or already
    // stopped) returns at once.
    m_EventSink->Stop();
    // The sink goes before the lock is closed and the manager is released, because its stop hook
    // uses both.
    delete m_EventSink;
    m_EventSink = nullptr;
    try {
        m_Manager->executeFunction(this, Of(&ZonrServer::uninitialize), kUninitializeTimeoutMs);
    } catch (const ComThreadManager::TimeoutException&) {
        // Going on would free what the uninitialization still uses: say so and
        // wait for it to end (the next call runs only after it).
        OutputDebugStringA(("ZonrServer::~ZonrServer - " + m_Name +
                            ": the uninitialization did not end within 10000 ms; waiting for it\n")
                               .c_str());
        m_Manager->executeFunction(this, Of(&ZonrServer::NoWork), -1);
    }
    m_PendingError = false;
    if (m_Lock != nullptr)
        CloseHandle(m_Lock);
    releaseServerComThreadManager();
    ReleaseAgent();
}

void ZonrServer::NoWork() {}

// ---------------------------------------------------------------------------
// The calling pattern

void ZonrServer::Run(Work work) {
    m_Manager->executeFunction(this, Of(work), -1);
}

// The mutex may be taken again by the thread that owns it. The depth counts those nested takes and
// changes only while the mutex is held, so it needs no protection of its own.
void ZonrServer::TakeLock() {
    WaitForSingleObject(m_Lock, INFINITE);
    ++m_LockDepth;
}

void ZonrServer::ReleaseLock() {
    // Only the outermost release acts on a stop request: going from depth 2 to 1 leaves it
    // pending, going from 1 to 0 takes it. The flag is cleared while the lock is still held, so
    // the release inside the stop hook does not start a second stop.
    const bool last = --m_LockDepth == 0;
    const bool stopQueue = last && m_StopQueue;
    if (stopQueue)
        m_StopQueue = false;
    ReleaseMutex(m_Lock);
    // A failed port change stops the event queue once the lock is free: its
    // stop hook takes the lock and the COM thread.
    if (stopQueue)
        m_EventSink->Stop();
}

// Unlike checkPendingError, this leaves the lock as it is when it throws.
void ZonrServer::RequireConnected(const char* operation) const {
    if (!m_Connected)
        throw Exception(std::string("ZonrServer::") + operation +
                        " - ZonrServer::connect must be called before calling this member function.");
}

// Must be called with the lock held, since a failure releases it. m_Initialized stays false after
// a failed attempt, so the next operation tries again.
void ZonrServer::InitializeOnDemand() {
    if (m_Initialized)
        return;
    Run(&ZonrServer::initialize);
    checkPendingError();
}

// Turns a failure recorded by the work into an exception on the calling thread. It gives up one
// level of the lock before throwing, so callers must hold the lock and must not release it again
// on that path.
void ZonrServer::checkPendingError() {
    if (!m_PendingError)
        return;
    m_PendingError = false;
    // Copied while the lock is held; after the release another thread may overwrite m_ErrorText.
    std::string text = m_ErrorText;
    ReleaseLock();
    throw Exception(std::move(text));
}

// Keeps one error only: a later failure replaces the text of an earlier one that has not been
// reported yet.
void ZonrServer::Fail(const std::string& text) {
    m_ErrorText = text;
    m_PendingError = true;
}

void ZonrServer::FailCom(const char* function, const _com_error& error) {
    Fail(std::string(function) + " - " + comErrorText(error));
}

// Only leaves a request for ReleaseLock. The functions that call this run while the calling thread
// holds the lock and waits for them, so a stop made here would wait for that lock forever.
void ZonrServer::StopEventQueue() {
    m_StopQueue = true;
}

std::string ZonrServer::comErrorText(const _com_error& error) {
    // Only the low 16 bits select the text, so severity and facility do not matter: 0x80042003
    // gives 0x2003, "Serial CRC error". A code such as 0x80004005 matches no case and gets the
    // long description below.
    switch (static_cast<std::uint32_t>(error.Error()) & 0xFFFFu) {
        case 0x2001:
            return "Packet size is > 256";
        case 0x2002:
            return "Serial framing error";
        case 0x2003:
            return "Serial CRC error";
        case 0x2004:
            return "Serial write failure";
        case 0x2005:
            return "Timeout waiting for response";
        case 0x2006:
            return "Zero timeout specified for synchronous send; no response available";
        case 0x2007:
            return "Invalid baud rate specified";
        case 0x2008:
            return "Bad response from phone (DM packet commands 19-24)";
        case 0x2009:
            return "A command can not be issued as the phone is in different mode";
        case 0x200A:
            return "A command can not be issued as the phone is not present.";
        case 0x2014:
            return "Phone is locked for exclusive use";
        case 0x2015:
            return "Unlock attempt by user other than locker";
        case 0x2016:
            return "Timeout waiting for response";
        default:
            break;
    }
    const std::string source = error.Source().ansi();
    const std::string description = error.Description().ansi();
    return "Error\n\a\tCode = " + HexLower(static_cast<std::uint32_t>(error.Error())) +
           "\n\a\tCode meaning = " + error.ErrorMessage() +
           "\n\a\tSource = " + (source.empty() ? "None provided!" : source) +
           "\n\a\tDescription = " + (description.empty() ? "None provided!" : description);
}

// ---------------------------------------------------------------------------
// Initialization and uninitialization

void ZonrServer::ReleaseAgent() {
    if (m_ConfigAgent != nullptr) {
        m_ConfigAgent->Release();
        m_ConfigAgent = nullptr;
    }
}

// Undoes an initialization as far as it got. m_Diag and m_Connected are left alone.
void ZonrServer::DropServerConnection() {
    if (m_ServerConnection != nullptr) {
        // m_AgentHandle means something only after CreateAgent has succeeded. The agent is
        // released first because the server is reached through the connection that is dropped
        // next.
        if (m_AgentCreated) {
            try {
                if (IMorvelServer* server = m_ServerConnection->GetServer()) {
                    server->ReleaseAgent(m_AgentHandle);
                    server->Release();
                }
            } catch (...) {
            }
        }
        m_ServerConnection->discard();
        delete m_ServerConnection;
        m_ServerConnection = nullptr;
    }
    m_AgentCreated = false;
    ReleaseAgent();
    delete m_Port;
    m_Port = nullptr;
}

void ZonrServer::initialize() {
    // A connection object left by a failed attempt has been undone already;
    // one left by anything else is undone now, before it is replaced.
    DropServerConnection();
    m_ServerConnection = new CZONRServer;
    // The object is already stored in the member, so DropServerConnection can clean up after a
    // failed connect.
    if (m_ServerConnection->connect(m_Name) < 0) {
        DropServerConnection();
        Fail("ZonrServer::initialize - Unable to attach to the ZONR server.");
        return;
    }
    try {
        m_Port = new CZONRPort;
        // Declared inside the try block, so the reference is released before a handler runs and
        // the connection is dropped.
        Held<IMorvelServer> server(m_ServerConnection->GetServer());
        if (server.p == nullptr)
            throw _com_error(E_POINTER);
        const BstrArgument progId(zonr_tool::kConfigAgentProgId);
        IUnknown* object = nullptr;
        CheckOn(server.p, server->CreateAgent(progId, -1, &m_AgentHandle, &object));
        // Set at once, so that a failure in the steps below still releases the agent at the
        // server.
        m_AgentCreated = true;
        // This reference ends with the block; m_ConfigAgent keeps the separate one obtained from
        // QueryInterface.
        Held<IUnknown> heldObject(object);
        if (object == nullptr)
            throw std::runtime_error("no agent");
        void* agent = nullptr;
        if (FAILED(object->QueryInterface(IMorvelConfigAgent::kIID, &agent)) || agent == nullptr)
            throw std::runtime_error("no configuration agent");
        m_ConfigAgent = static_cast<IMorvelConfigAgent*>(agent);
        if (!m_PendingError)
            m_Initialized = true;
        return;
    } catch (const _com_error& error) {
        Fail(IsUnspecified(error) ? m_PortName + kInvalidPort
                                  : std::string("ZonrServer::initialize - ") + error.ErrorMessage());
    } catch (...) {
        Fail("ZonrServer::initialize - Unable to connect to the ZONR server");
    }
    m_Initialized = false;
    DropServerConnection();
    StopEventQueue();
}

// Takes everything down from the user of a connection to the connection itself: channel, agent,
// server. Each call that may throw has its own try block, so one failure does not skip the rest.
// Pointers are tested or deleted as null, so it also works on a client that was never initialized.
void ZonrServer::uninitialize() {
    if (m_Diag != nullptr) {
        try {
            m_Diag->close();
        } catch (...) {
        }
    }
    if (m_ServerConnection != nullptr) {
        try {
            Held<IMorvelServer> server(m_ServerConnection->GetServer());
            if (server.p == nullptr)
                throw _com_error(E_POINTER);
            CheckOn(server.p, server->ReleaseAgent(m_AgentHandle));
        } catch (...) {
        }
        m_AgentCreated = false;
        try {
            m_ServerConnection->disconnect();
        } catch (...) {
        }
        // Whatever a failed disconnect left (advise, registration) goes too.
        m_ServerConnection->discard();
    }
    ReleaseAgent();
    delete m_Diag;
    m_Diag = nullptr;
    delete m_Port;
    m_Port = nullptr;
    delete m_ServerConnection;
    m_ServerConnection = nullptr;
    m_Connected = false;
    m_Initialized = false;
}

// ---------------------------------------------------------------------------
// Connecting

void ZonrServer::SelectConnectionPort() {
    if (m_ServerConnection == nullptr || m_Port == nullptr)
        throw _com_error(E_POINTER);
    Held<IMorvelServer> server(m_ServerConnection->GetServer());
    if (server.p == nullptr)
        throw _com_error(E_POINTER);
    IMorvelPortList* list = nullptr;
    CheckOn(server.p, server->GetPortList(&list));
    Held<IMorvelPortList> heldList(list);
    // A call can succeed and still deliver no object, so each pointer is tested separately from
    // the result code.
    if (list == nullptr)
        throw _com_error(E_POINTER);
    IMorvelPortNameResolver* resolver = nullptr;
    CheckOn(list, list->GetPortNameResolver(&resolver));
    Held<IMorvelPortNameResolver> heldResolver(resolver);
    if (resolver == nullptr)
        throw _com_error(E_POINTER);
    const BstrArgument name(m_PortName);
    std::uint16_t number = 0;
    CheckOn(resolver, resolver->GetPortNumber(name, &number));
    m_Port->selectPort(number, server.p);
}

void ZonrServer::connectWithComPortImpl() {
    try {
        SelectConnectionPort();
        // A channel may be left from a failed port change, which clears m_Connected but keeps
        // m_Diag; it is replaced here.
        delete m_Diag;
        m_Diag = new CZONRDiag;
        Held<IMorvelPort> port(m_Port->getPort());
        m_Diag->attach(port.p, nullptr);
        if (!m_PendingError)
            m_Connected = true;
    } catch (const _com_error& error) {
        FailCom("ZonrServer::connectWithComPortImpl", error);
    } catch (...) {
        Fail("ZonrServer::connectWithComPortImpl - Unknow exception throw.  Caught in (...) catch block.");
    }
}

// Moves the existing channel to the port in m_PortName. The old port is closed first, so a failure
// leaves no port to fall back on: the client counts as disconnected, and the next connect goes
// through connectWithComPortImpl.
void ZonrServer::changeComPortImpl() {
    std::string text;
    try {
        if (m_Diag == nullptr)
            throw std::runtime_error("no channel");
        m_Diag->close();
        SelectConnectionPort();
        Held<IMorvelPort> port(m_Port->getPort());
        m_Diag->attach(port.p, nullptr);
        return;
    } catch (const CZONRPort::CZONRPortException& error) {
        text = std::string("ZonrServer::changeComPortImpl - ") + error.what();
    } catch (const _com_error& error) {
        // An unspecified error is reported as a bad port name; other COM errors keep their own
        // message.
        text = IsUnspecified(error) ? m_PortName + kInvalidPort
                                    : std::string("ZonrServer::changeComPortImpl - ") + error.ErrorMessage();
    } catch (...) {
        text = "ZonrServer::changeComPortImpl - Unable to change COM ports.";
    }
    Fail(text);
    m_Connected = false;
    StopEventQueue();
}

// Makes one poll: it refreshes the active phones and looks for m_PortName among them. The
// comparison is exact, so "com5" does not match "COM5". After an error m_PhoneFound keeps its old
// value, but the caller throws before reading it.
void ZonrServer::connectWithTimeoutAndComPortImpl() {
    waitForActivePhoneImpl();
    if (m_PendingError) {
        m_ErrorText = "ZonrServer::connectWithTimeoutAndComPortImpl - " + m_ErrorText;
        return;
    }
    m_PhoneFound = false;
    for (const ActivePhoneEntry& entry : m_ActivePhones) {
        if (entry.portName == m_PortName)
            m_PhoneFound = true;
    }
}

void ZonrServer::connectWithTimeoutImpl() {
    connectWithTimeoutAndComPortImpl();
}

// Connects without checking for an active phone first; a failure is thrown.
void ZonrServer::connect(const std::string& portName) {
    TakeLock();
    // Set before the initialization, whose error text may name the port.
    m_PortName = portName;
    InitializeOnDemand();
    Run(m_Connected ? &ZonrServer::changeComPortImpl : &ZonrServer::connectWithComPortImpl);
    checkPendingError();
    ReleaseLock();
}

// Returns false if no phone showed up in time, in which case no connect or port change is
// attempted. A phone that was found but could not be connected gives an exception instead. The
// lock is held throughout, sleeps included, so other callers wait for the whole time-out.
bool ZonrServer::ConnectTimed(DWORD start, const std::string* portName, std::int32_t timeoutMs, Work poll) {
    TakeLock();
    if (portName != nullptr)
        m_PortName = *portName;
    InitializeOnDemand();
    const Work final = m_Connected ? &ZonrServer::changeComPortImpl : &ZonrServer::connectWithComPortImpl;
    for (;;) {
        Run(poll);
        checkPendingError();
        // A time-out of 0 makes exactly one poll, however fast it was.
        if (TickDiff(GetTickCount(), start) >= static_cast<DWORD>(timeoutMs) || m_PhoneFound)
            break;
        Sleep(20);
    }
    if (m_PhoneFound) {
        Run(final);
        checkPendingError();
    }
    // Copied before the release, since another thread's poll may change the member afterwards.
    const bool found = m_PhoneFound;
    ReleaseLock();
    return found;
}

bool ZonrServer::connect(const std::string& portName, std::int32_t timeoutMs) {
    // Taken before the lock, so waiting for the lock and initializing both count towards the
    // time-out.
    const DWORD start = GetTickCount();
    return ConnectTimed(start, &portName, timeoutMs, &ZonrServer::connectWithTimeoutAndComPortImpl);
}

bool ZonrServer::connect(std::int32_t portNumber, std::int32_t timeoutMs) {
    const DWORD start = GetTickCount();
    // For 65535 no name is passed, so the port name from an earlier connect stays in use. Other
    // numbers are turned into a name, for example 5 into "COM5".
    if (portNumber == 65535)
        return ConnectTimed(start, nullptr, timeoutMs, &ZonrServer::connectWithTimeoutImpl);
    char name[24];
    std::snprintf(name, sizeof name, "COM%d", portNumber);
    const std::string portName = name;
    return ConnectTimed(start, &portName, timeoutMs, &ZonrServer::connectWithTimeoutAndComPortImpl);
}
