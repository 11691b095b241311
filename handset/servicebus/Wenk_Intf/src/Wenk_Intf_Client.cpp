/*
 * Owns the shared connection to the phone server, builds it on first use and replaces it once it
 * has broken. The device and server calls go through get_client(), which checks, retires or builds
 * the connection, and then run under the bus lock, a Win32 mutex found by key. Where both locks
 * are needed, the bus lock is taken before m_ConnectionLock; two threads using different orders
 * could block each other. The observer hears of connection, loss and shutdown at points where
 * neither lock has been taken here.
 */
#include "Wenk_Intf_Client.h"

#include <cstring>
#include <new>

#include "Wenk_Mutex.h"
#include "kora/win32_process.h"
#include "kora/win32_sync.h"
#include "kora/win32_time.h"

namespace {

constexpr std::int32_t kBusLockKey = 1;

// Ends the first process of that executable name (exact, case-sensitive)
// that may be opened for termination; true when one was ended.
bool EndProcessByName(const char* name) {
    using namespace kora::win32;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    if (snapshot == nullptr || snapshot == INVALID_HANDLE_VALUE) {
        return false;
    }
    PROCESSENTRY32 entry{};
    // Process32First fails unless dwSize already holds the size of the structure.
    entry.dwSize = sizeof entry;
    bool ended = false;
    for (BOOL more = Process32First(snapshot, &entry); more && !ended; more = Process32Next(snapshot, &entry)) {
        if (std::strcmp(entry.szExeFile, name) != 0) {
            continue;
        }
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
        if (process == nullptr) {
            continue;
        }
        // If the process cannot be ended, ended stays false and the walk goes on to the next one
        // of the same name.
        ended = TerminateProcess(process, 0) != FALSE;
        CloseHandle(process);
    }
    CloseHandle(snapshot);
    return ended;
}

}  // namespace

CWenk_Intf_Client::CWenk_Intf_Client() {
    m_Front.SetName("WENK_INF_CLIENT");
    m_Front.SetEnabled(true);
}

CWenk_Intf_Client::~CWenk_Intf_Client() {
    // The observer hears of the shutdown first, while m_Connection is still in place.
    if (m_Observer != nullptr) {
        m_Observer->on_shutdown(*this);
    }
    kora::win32::Sleep(5);
    std::shared_ptr<Wenk::Client> connection;
    {
        // Only the pointer moves under the lock. The client goes at the reset below, if nobody
        // else holds it, so its teardown does not block a thread waiting in connection().
        std::lock_guard guard(m_ConnectionLock);
        connection = std::move(m_Connection);
    }
    connection.reset();
    m_ClientName.clear();
    m_Front.SetName("");
}

std::shared_ptr<Wenk::Client> CWenk_Intf_Client::connection() {
    std::lock_guard guard(m_ConnectionLock);
    return m_Connection;
}

void CWenk_Intf_Client::set_observer(IWenkConnectionObserver* observer) {
    m_Observer = observer;
}

void CWenk_Intf_Client::EndPhoneServerProcesses() {
    if (EndProcessByName(kPhoneServerConfigProcess)) {
        m_Front.Log(std::string(kPhoneServerConfigProcess) + " Process killed");
    }
    if (EndProcessByName(kPhoneServerProcess)) {
        m_Front.Log(std::string(kPhoneServerProcess) + " Process killed");
    }
}

void CWenk_Intf_Client::RetireBrokenConnection() {
    if (m_Observer != nullptr) {
        m_Observer->on_connection_lost(*this);
    }
    std::shared_ptr<Wenk::Client> broken;
    {
        WenkBusLock bus(*this);
        std::lock_guard guard(m_ConnectionLock);
        // Tested again under both locks: another thread may have put a working connection in place
        // since get_client() saw the broken one, and that one must stay.
        if (m_Connection && m_Connection->is_broken()) {
            broken = std::move(m_Connection);
        }
    }
    // Closed and joined here; objects still built on it keep it until they
    // go, and their calls fail at once.
    broken.reset();
}

// The pointer is borrowed: it is good only while m_Connection or another shared_ptr keeps the
// client. Code that stays on it longer needs its own share, as start_service() takes.
Wenk::Client* CWenk_Intf_Client::get_client() {
    {
        std::shared_ptr<Wenk::Client> current = connection();
        if (current && !current->is_broken()) {
            return current.get();
        }
        if (current) {
            // This local share has to go first; otherwise broken.reset() could not be the last
            // release and the old client would live on.
            current.reset();
            RetireBrokenConnection();
        }
    }
    EndPhoneServerProcesses();
    m_Front.StartSection(1);
    bool allocationFailed = false;
    Wenk::Client* made = nullptr;
    {
        WenkBusLock bus(*this);
        std::lock_guard guard(m_ConnectionLock);
        if (m_Connection && !m_Connection->is_broken()) {
            return m_Connection.get();  // made meanwhile by another thread
        }
        try {
            // Lack of memory is logged as fatal below; any other exception just gives the caller
            // null.
            m_Connection = std::make_shared<Wenk::Client>(m_ClientName, Wenk::kLocalHost,
                                                          Wenk::CurrentConnectionSettings().registrationPort);
            made = m_Connection.get();
        } catch (const std::bad_alloc&) {
            m_Connection.reset();
            allocationFailed = true;
        } catch (...) {
            m_Connection.reset();
        }
    }
    if (made == nullptr) {
        if (allocationFailed) {
            m_Front.EndSection("FATAL ERR: Create Wenk Client Object failed", 1);
        }
        return nullptr;
    }
    m_Front.EndSection("Success: Create Wenk Client Object", 1);
    if (m_Observer != nullptr) {
        m_Observer->on_connected(*this);
    }
    m_Front.SetEnabled(true);
    return made;
}

int CWenk_Intf_Client::restart_tcp_server(int /*unused*/, int port) {
    if (Wenk::Client* client = get_client()) {
        // The pause lies inside the bus lock, so no other holder of that lock gets between stop
        // and start.
        WenkBusLock bus(*this);
        client->stop_tcp_server(port);
        kora::win32::Sleep(100);
        client->start_tcp_server(0, port);
    }
    return 1;
}

int CWenk_Intf_Client::stop_tcp_server(int port) {
    if (Wenk::Client* client = get_client()) {
        WenkBusLock bus(*this);
        client->stop_tcp_server(port);
    }
    return 1;
}

int CWenk_Intf_Client::save_logs(const std::string& folder) {
    if (Wenk::Client* client = get_client()) {
        WenkBusLock bus(*this);
        client->save_logs(folder);
    }
    return 1;
}

int CWenk_Intf_Client::get_device_list(std::vector<Rvo::DeviceInfo>& devices) {
    Wenk::Client* client = get_client();
    if (client == nullptr) {
        return 0;
    }
    WenkBusLock bus(*this);
    client->get_device_list(devices);
    return 1;
}

// Searches a freshly fetched list. Without a client or a match the result is 0 and device keeps
// its old content.
int CWenk_Intf_Client::find_device(std::int64_t deviceHandle, Rvo::DeviceInfo& device) {
    std::vector<Rvo::DeviceInfo> devices;
    if (get_device_list(devices) == 0) {
        return 0;
    }
    for (const Rvo::DeviceInfo& candidate : devices) {
        if (candidate.deviceHandle == deviceHandle) {
            device = candidate;
            return 1;
        }
    }
    return 0;
}

int CWenk_Intf_Client::mutex_key() {
    return kBusLockKey;
}

kora::win32::HANDLE CWenk_Intf_Client::BusMutex() {
    kora::win32::HANDLE mutex = nullptr;
    if (CWenkInf_Mutex* map = GetWenkInfMutex()) {
        map->get_mutex(0, mutex_key(), mutex);
    }
    return mutex;
}

// Waits without limit; with no mutex to be found it returns at once, holding nothing. unlock()
// must run on the same thread, since a Win32 mutex belongs to the thread that took it.
void CWenk_Intf_Client::lock() {
    if (kora::win32::HANDLE mutex = BusMutex()) {
        kora::win32::WaitForSingleObject(mutex, kora::win32::INFINITE);
    }
}

void CWenk_Intf_Client::unlock() {
    if (kora::win32::HANDLE mutex = BusMutex()) {
        kora::win32::ReleaseMutex(mutex);
    }
}
