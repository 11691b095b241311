/*
 * Keeps one process-wide layer object that ties together the bus client, the store's table of
 * per-port diag objects and the message and packet queues, and offers free functions that list
 * devices and ports through it. Starting a service lists the devices, matches one to the port and
 * enters a started diag object in the table; stopping takes it out and destroys it. Where the
 * locks nest, the order is bus, diag lifetime, store tables. Connections taken from destroyed diag
 * objects are let go only after those locks are released.
 */
#include "Wenk_Intf.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <new>
#include <vector>

#include <thrift/TApplicationException.h>

#include "Wenk_Intf_Diag.h"
#include "Wenk_Text.h"
#include "kora/win32_time.h"

namespace {

// Guards the pointer g_Inf alone, not the work done on the object it points to.
std::mutex g_InfLock;
CWenkInf* g_Inf = nullptr;

// The helper functions' own trace switch: on from the start.
std::atomic<bool> g_EntryTraceEnabled{true};

constexpr const char* kHelperSource = "Xral_Helper\\Xral_Helper";
constexpr int kPortListLine = 153;
constexpr int kPortOfProtocolLine = 345;

constexpr std::int32_t kProtDiag = 0;
constexpr std::int32_t kStateAvailable = 0;
constexpr std::int32_t kConnectTcp = 1;

std::string ProtocolLine(const Rvo::ProtocolInfo& protocol) {
    return protocol.description + "[" + Wenk::protocol_type_text(static_cast<std::int32_t>(protocol.protocolType)) +
           "][" + Wenk::protocol_state_text(static_cast<std::int32_t>(protocol.protocolState)) + "]";
}

// The type is a parameter because get_protocol_list passes its caller's choice, while the port
// functions pass kProtDiag.
bool IsAvailableDiag(const Rvo::ProtocolInfo& protocol, std::int32_t type) {
    return static_cast<std::int32_t>(protocol.protocolType) == type &&
           static_cast<std::int32_t>(protocol.protocolState) == kStateAvailable;
}

bool IsTcp(const Rvo::ProtocolInfo& protocol) {
    return static_cast<std::int32_t>(protocol.connectionType) == kConnectTcp;
}

// The port of a listed protocol, and the trace text naming how it was found.
std::uint16_t PortOfListed(const Rvo::ProtocolInfo& protocol, CWenk_Intf_DB& store, std::string& how) {
    // The connection type decides first: a TCP protocol gets its pseudo port from the store, and
    // its description is not searched for a COM number.
    if (IsTcp(protocol)) {
        how = "[GetDeviceList][ConnectionType: CONNECT_TCP]";
        return store.get_pseudo_port(protocol.description);
    }
    how = "[GetDeviceList][PROT_DIAG][STATE_AVAILABLE]";
    return parse_com_port(protocol.description);
}

void TracePort(const std::string& how, std::uint16_t port, int line) {
    entry_trace(how + "[COM]: " + std::to_string(port) + "( " + kHelperSource + " at " + std::to_string(line) +
                ")");
}

// The common start of the listing functions: the device list of a live
// connection, traced. False when there is no layer or connection, the
// device flag is cleared or the listing failed.
bool ListDevices(std::vector<Rvo::DeviceInfo>& devices, bool traceListing, const char* who) {
    // This creates the layer if there is none yet, so a mere listing call can bring it up.
    CWenkInf* inf = GetWenkInf();
    if (inf == nullptr) {
        return false;
    }
    CWenk_Intf_Client* wrapper = inf->get_client_wrapper();
    if (wrapper == nullptr || wrapper->get_client() == nullptr) {
        return false;
    }
    if (!inf->is_device_connected()) {
        entry_trace(std::string(who) + ": Device status false");
        return false;
    }
    if (traceListing) {
        entry_trace(who);
    }
    entry_trace("GetDeviceList");
    try {
        // Only a result of 0 counts as failure. A listing that succeeds with no devices returns
        // true, and callers must cope with an empty vector.
        if (wrapper->get_device_list(devices) == 0) {
            return false;
        }
    } catch (const apache::thrift::TApplicationException& failure) {
        entry_trace(failure.what());
        return false;
    } catch (const std::exception& failure) {
        // Transport and protocol failures end the same way: nothing listed.
        entry_trace(failure.what());
        return false;
    }
    entry_trace(std::to_string(devices.size()) + " devices found.");
    return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// The common base's owner

CWenkInf* CWenk_Intf_Impl::GetOwner() {
    // Looked up on first use and then kept, so an owner set beforehand is never replaced here.
    if (m_Owner == nullptr) {
        m_Owner = GetWenkInf();
    }
    return m_Owner;
}

// ---------------------------------------------------------------------------
// Singletons

CWenkInf* GetWenkInf() {
    // The constructor runs with this lock held, so two first callers share one object. The mutex
    // is not recursive: nothing called from the constructor may come back to GetWenkInf or
    // PeekWenkInf.
    std::lock_guard guard(g_InfLock);
    if (g_Inf == nullptr) {
        g_Inf = new (std::nothrow) CWenkInf();
    }
    return g_Inf;
}

// Never creates the layer, so after a release it yields null where GetWenkInf would build a new
// one.
CWenkInf* PeekWenkInf() {
    std::lock_guard guard(g_InfLock);
    return g_Inf;
}

int ReleaseWenkInf() {
    CWenkInf* inf = nullptr;
    {
        std::lock_guard guard(g_InfLock);
        inf = g_Inf;
        // Clearing the pointer under the lock gives the object to exactly one caller. A second
        // release finds null, deletes nothing and still returns 1.
        g_Inf = nullptr;
    }
    // Deleted outside the lock: the destruction joins the pumps, which look
    // the layer up.
    delete inf;
    return 1;
}

// ---------------------------------------------------------------------------
// CWenkInf

CWenkInf::CWenkInf() {
    // The trace front is set up before the client, because the client's creation is measured as a
    // section of it.
    m_Front.SetLoggerEnabled(m_LogLevel.load());
    m_Front.SetEnabled(true);
    m_Front.SetName("WENK_INTF");
    m_Front.Open(kTraceFileStem, true);
    m_Front.StartSection(0);
    m_Client = std::make_unique<CWenk_Intf_Client>();
    m_Client->SetOwner(this);
    m_Client->set_observer(this);
    m_Front.EndSection("new CWenk_Intf_Client", 0);
    // The push and pop methods enter these sections, so they cannot be used until this loop has
    // run.
    for (auto& section : m_Sections) {
        kora::win32::InitializeCriticalSection(&section);
    }
}

CWenkInf::~CWenkInf() {
    // From here pop_message returns 1 at once and leaves its output arguments untouched.
    m_Alive = false;
    m_Front.Log("Deallocate CWenkInf");
    // The pumps and callbacks go first, so nothing reaches a port that is
    // being destroyed; then every per-port object, before the connection
    // and the store they use.
    m_Client->set_observer(nullptr);
    // Called directly because the observer has just been detached and the client can no longer
    // report its own shutdown to this object.
    on_shutdown(*m_Client);
    std::vector<std::shared_ptr<Wenk::Client>> connections;
    {
        WenkBusLock bus(*m_Client);
        std::lock_guard lifetime(m_DiagLifetime);
        CWenk_Intf_DB* store = GetStore();
        // The pointers are copied out and the table emptied under the tables lock, but the objects
        // are destroyed after it is released, since stopping a diag object works on the table too.
        std::vector<CWenk_Intf_Diag*> diags;
        {
            auto tables = store->lock_tables();
            for (auto& [port, diag] : store->diag_table()) {
                if (diag != nullptr) {
                    diags.push_back(diag);
                }
                diag = nullptr;
            }
            store->diag_table().clear();
        }
        for (CWenk_Intf_Diag* diag : diags) {
            connections.push_back(DestroyDiag(diag));
        }
    }
    // Released here, after the bus and lifetime locks but while the client still exists.
    connections.clear();
    m_Client.reset();
    for (auto& section : m_Sections) {
        kora::win32::DeleteCriticalSection(&section);
    }
    // The store goes after the client and the diag objects, and the cached pointer is cleared
    // first so that it does not outlive it.
    m_Store = nullptr;
    ReleaseWenkStore();
    ReleaseWenkInfMutex();
}

CWenk_Intf_DB* CWenkInf::GetStore() {
    if (m_Store == nullptr) {
        m_Store = GetWenkStore();
    }
    return m_Store;
}

// The number is the threshold for queued messages, while the trace front only learns on or off.
// With level 3, a message of level 2 is dropped, one of level 3 is kept and the front is on; level
// 0 turns the front off.
int CWenkInf::set_log_level(std::int32_t level) {
    m_LogLevel = level;
    m_Front.SetLoggerEnabled(level != 0 ? 1 : 0);
    return 1;
}

std::int32_t CWenkInf::get_log_level() {
    return m_LogLevel;
}

// On entry size is the room in buffer, on return the number of bytes delivered. A 10-byte text
// read with size 4 gives its first 4 bytes, and the rest is lost because the message is removed.
// No terminating zero is added. With a null buffer the size and id are still reported and the
// message is still consumed.
int CWenkInf::pop_message(std::uint32_t& size, std::int32_t& id, int /*ignored*/, std::int32_t& more,
                          char* buffer) {
    if (!m_Alive) {
        return 1;
    }
    const std::int32_t threshold = m_LogLevel;
    kora::win32::EnterCriticalSection(&m_Sections[2]);
    bool found = false;
    while (!m_Messages.empty() && !found) {
        const WenkMessageRecord& oldest = m_Messages.front();
        // The level is tested again here because the threshold may have risen since the message
        // was queued. Messages that fail the test, or have no text, are discarded on the way to
        // the first that passes.
        if (oldest.level >= threshold && !oldest.text.empty()) {
            size = std::min<std::uint32_t>(static_cast<std::uint32_t>(oldest.text.size()), size);
            id = oldest.id;
            if (size != 0 && buffer != nullptr) {
                std::memcpy(buffer, oldest.text.data(), size);
            }
            // Counts what is still queued without testing levels, so a following call can return 0
            // even after more was 1.
            more = m_Messages.size() > 1 ? 1 : 0;
            found = true;
        }
        m_Messages.pop_front();
    }
    kora::win32::LeaveCriticalSection(&m_Sections[2]);
    if (found) {
        return 1;
    }
    size = 0;
    id = 0;
    more = 0;
    return 0;
}

int CWenkInf::log_text(int flag, const std::string& text) {
    if (flag == 0) {
        return 0;
    }
    m_Front.Log("[BRIX] " + text);
    return 1;
}

void CWenkInf::push_message(std::int32_t level, const std::string& text, std::int32_t id) {
    if (level < m_LogLevel) {
        return;
    }
    WenkMessageRecord record{id, level, text};
    // Fetched before the critical section is entered, so the store is not called while the queue
    // is locked. The registered value points to a handle, hence the dereference below.
    void* registered = GetStore()->get_handle(CWenk_Intf_DB::kLayerOwner, CWenk_Intf_DB::kMessageEventId);
    kora::win32::EnterCriticalSection(&m_Sections[2]);
    m_Messages.push_back(std::move(record));
    // Signalled after the record is queued and before the section is left, so a woken reader that
    // gets in finds the message there.
    if (registered != nullptr) {
        kora::win32::SetEvent(*static_cast<kora::win32::HANDLE*>(registered));
    }
    kora::win32::LeaveCriticalSection(&m_Sections[2]);
}

void CWenkInf::set_device_connected(bool connected) {
    m_DeviceConnected = connected;
}

bool CWenkInf::is_device_connected() {
    return m_DeviceConnected;
}

CWenk_Intf_Client* CWenkInf::get_client_wrapper() {
    return m_Client.get();
}

// Returns 1 when a diag object serves the port, whether reused or newly started, and 0 otherwise.
// The start lock spans the whole call, so two starts for one port cannot both find it free and
// build two objects.
int CWenkInf::start_diag_service(std::int32_t port) {
    std::lock_guard starting(m_StartLock);
    m_Front.Log("[CWenkInf] start_diag_service. ComPort: " + std::to_string(port));
    std::vector<Rvo::DeviceInfo> devices;
    try {
        m_Client->get_device_list(devices);
    } catch (const std::exception& failure) {
        m_Front.Log(std::string("[StartDiagService]GetDeviceList failed: ") + failure.what());
        devices.clear();
    }
    if (devices.empty()) {
        // The pause keeps a caller that retries on 0 from spinning while no device is listed.
        kora::win32::Sleep(50);
        return 0;
    }
    CWenk_Intf_DB* store = GetStore();
    for (const Rvo::DeviceInfo& listed : devices) {
        const Rvo::DeviceInfo device = listed;
        m_Front.Log(device.description);
        bool taken = false;
        std::int64_t diagProtocolHandle = 0;
        for (const Rvo::ProtocolInfo& protocol : device.protocols) {
            m_Front.Log(ProtocolLine(protocol) + ", Protocol Handle: " + std::to_string(protocol.protocolHandle) +
                        ", Device Handle: " + std::to_string(device.deviceHandle));
            if (IsAvailableDiag(protocol, kProtDiag)) {
                std::uint16_t found = 0;
                if (IsTcp(protocol)) {
                    std::string unused;
                    store->find_pseudo_port_text(static_cast<std::uint16_t>(port), unused);
                    found = static_cast<std::uint16_t>(port);
                } else {
                    // A serial protocol counts only if its own number matches: a description with
                    // (COM12) is taken for port 12 and passed over for others.
                    found = parse_com_port(protocol.description);
                }
                m_Front.Log("[StartDiag][GetDeviceList][PROT_DIAG][STATE_AVAILABLE][COM]: " + std::to_string(found));
                if (found == static_cast<std::uint16_t>(port)) {
                    taken = true;
                }
            } else if (IsTcp(protocol)) {
                m_Front.LogAt("[CWenkInf][ConnectionType: CONNECT_TCP]", kTraceSource, 246);
                std::string description;
                // A TCP protocol of another type or state is taken if the store knows the
                // requested number as a pseudo port.
                if (store->find_pseudo_port_text(static_cast<std::uint16_t>(port), description)) {
                    taken = true;
                }
            } else if (static_cast<std::int32_t>(protocol.protocolType) == kProtDiag) {
                kora::win32::Sleep(100);
            }
            if (taken) {
                // The first match ends the search within this device, and its handle is the one
                // the service is started with.
                diagProtocolHandle = protocol.protocolHandle;
                break;
            }
        }
        if (!taken) {
            continue;
        }
        CWenk_Intf_Diag* existing = find_diag_by_port(port);
        // The same device handle means the running service still fits, so nothing is restarted and
        // the handle found above is not used.
        if (existing != nullptr && existing->get_device_handle() == device.deviceHandle) {
            m_Front.LogAt("[StartDiagService]Found Data from global DB. Reuse diag data", kTraceSource, 274);
            return 1;
        }
        if (existing != nullptr) {
            // Another device now answers on this port: the old object goes
            // first, so its clean-up cannot touch the new one's queues.
            stop_diag_service(port);
        }
        CWenk_Intf_Diag* diag = new (std::nothrow) CWenk_Intf_Diag();
        if (diag == nullptr) {
            m_Front.LogAt("[Critical Error] Failed in new CWenk_Intf_Diag()", kTraceSource, 299);
            continue;
        }
        diag->SetOwner(this);
        m_Front.Log("Call start_diag_service. COM: " + std::to_string(port) +
                    ", ProtocolHandle: " + std::to_string(diagProtocolHandle) +
                    "Device Handle: " + std::to_string(device.deviceHandle));
        // The object enters the table only once its service runs, so lookups by port do not meet a
        // half-started one.
        if (diag->start_service(port, device, diagProtocolHandle)) {
            store->set_diag(port, diag);
            m_Front.LogAt("[StartDiagService]Success", kTraceSource, 294);
            return 1;
        }
        m_Front.LogAt("[StartDiagService]Failed in start_diag_service", kTraceSource, 288);
        // Declared outside the block so that the connection outlives the bus and lifetime locks
        // and is released after them.
        std::shared_ptr<Wenk::Client> connection;
        {
            WenkBusLock bus(*m_Client);
            std::lock_guard lifetime(m_DiagLifetime);
            connection = DestroyDiag(diag);
        }
        // A failed start ends the whole search; later devices are not tried. A failed allocation,
        // by contrast, moves on to the next device.
        return 0;
    }
    kora::win32::Sleep(50);
    return 0;
}

// Two steps: the store maps the queue name to a port and key, then the port leads to the diag
// object. The result can be null even after key was filled, if the port has no object.
CWenk_Intf_Diag* CWenkInf::find_diag_by_queue(const std::string& queueName, std::int32_t& key) {
    std::int32_t port = 0;
    if (!GetStore()->find_queue_owner(queueName, port, key)) {
        return nullptr;
    }
    return find_diag_by_port(port);
}

// The pointer is not owned by the caller, and the stop methods may delete the object. Holding
// lock_diag_lifetime during the lookup and the use prevents that, as they delete under the same
// mutex.
CWenk_Intf_Diag* CWenkInf::find_diag_by_port(std::int32_t port) {
    return GetStore()->get_diag(port);
}

CWenk_Intf_Diag* CWenkInf::find_diag_by_protocol(std::int64_t protocolHandle) {
    CWenk_Intf_DB* store = GetStore();
    // The table is walked under its lock, which ends on return; it protects the search, not the
    // later use of the pointer.
    auto tables = store->lock_tables();
    for (const auto& [port, diag] : store->diag_table()) {
        if (diag != nullptr && diag->get_diag_protocol_handle() == protocolHandle) {
            return diag;
        }
    }
    return nullptr;
}

// Returns 1 for any valid queue index, even when nothing was delivered; first and second at -1 and
// size at 0 then tell the caller so. Each call removes at most one record.
int CWenkInf::pop_packet(int queue, std::int32_t& first, std::int32_t& second, std::uint32_t& size,
                         std::uint8_t* buffer, bool& empty) {
    if (queue < 0 || queue >= kPacketQueueCount) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(queue);
    bool taken = false;
    kora::win32::EnterCriticalSection(&m_Sections[index]);
    auto& records = m_PacketQueues[index];
    if (!records.empty()) {
        const WenkPacketRecord& oldest = records.front();
        // A record not marked valid is removed without being delivered, so a call can give -1
        // values while empty is false and more records wait.
        if (oldest.valid) {
            first = oldest.first;
            second = oldest.second;
            size = static_cast<std::uint32_t>(oldest.packet.binaryPayload.size());
            if (size != 0 && buffer != nullptr) {
                std::memcpy(buffer, oldest.packet.binaryPayload.data(), size);
            }
            taken = true;
        }
        records.pop_front();
    }
    // Taken after the removal and still inside the section, so it describes what is left for the
    // next call.
    empty = records.empty();
    kora::win32::LeaveCriticalSection(&m_Sections[index]);
    if (!taken) {
        size = 0;
        first = -1;
        second = -1;
    }
    return 1;
}

// The order matters: the service is stopped while its connection is still there, and the
// connection is taken out before the object is deleted. Callers hold the bus and lifetime locks
// and keep the returned pointer until both are released.
std::shared_ptr<Wenk::Client> CWenkInf::DestroyDiag(CWenk_Intf_Diag* diag) {
    diag->stop_service();
    std::shared_ptr<Wenk::Client> connection = diag->take_connection();
    delete diag;
    return connection;
}

// Returns 0 only when the table has no entry for the port. An entry that is already null is simply
// erased and counts as success.
int CWenkInf::stop_diag_service(std::int32_t port) {
    CWenk_Intf_DB* store = GetStore();
    std::shared_ptr<Wenk::Client> connection;
    {
        WenkBusLock bus(*m_Client);
        std::lock_guard lifetime(m_DiagLifetime);
        CWenk_Intf_Diag* diag = nullptr;
        {
            // This lock covers the lookup only and is dropped before the object is stopped.
            auto tables = store->lock_tables();
            auto& table = store->diag_table();
            const auto entry = table.find(port);
            if (entry == table.end()) {
                return 0;
            }
            diag = entry->second;
        }
        if (diag != nullptr) {
            connection = DestroyDiag(diag);  // its stop empties the entry
        }
        auto tables = store->lock_tables();
        // Erased by key, not through the earlier iterator, because the table was unlocked in
        // between and may have changed.
        store->diag_table().erase(port);
    }
    return 1;
}

int CWenkInf::stop_all_diag_services() {
    CWenk_Intf_DB* store = GetStore();
    // Declared before the block so that the connections are released after the locks taken inside
    // it.
    std::vector<std::shared_ptr<Wenk::Client>> connections;
    {
        WenkBusLock bus(*m_Client);
        std::lock_guard lifetime(m_DiagLifetime);
        std::vector<CWenk_Intf_Diag*> diags;
        {
            auto tables = store->lock_tables();
            for (auto& [port, diag] : store->diag_table()) {
                if (diag != nullptr) {
                    diags.push_back(diag);
                }
                // The ports stay in the table with null objects, unlike in the destructor, which
                // clears it. A later stop_diag_service for such a port finds the entry, removes it
                // and returns 1.
                diag = nullptr;
            }
        }
        for (CWenk_Intf_Diag* diag : diags) {
            connections.push_back(DestroyDiag(diag));
        }
    }
    return 1;
}

int CWenkInf::push_packet(int queue, const WenkPacketRecord& record) {
    if (queue < 0 || queue >= kPacketQueueCount) {
        return 0;
    }
    const auto index = static_cast<std::size_t>(queue);
    kora::win32::EnterCriticalSection(&m_Sections[index]);
    // The queue keeps its own copy of the record, so the caller may reuse the one it passed.
    m_PacketQueues[index].push_back(record);
    kora::win32::LeaveCriticalSection(&m_Sections[index]);
    return 1;
}

kora::win32::HANDLE CWenkInf::get_port_mutex(std::int32_t key) {
    return get_mutex(0, key);
}

kora::win32::HANDLE CWenkInf::get_mutex(int ignored, std::int32_t key) {
    CWenkInf_Mutex* map = GetWenkInfMutex();
    if (map == nullptr) {
        return nullptr;
    }
    kora::win32::HANDLE mutex = nullptr;
    // The result starts as null and stays so if the map sets nothing, so callers must be ready for
    // a null handle.
    map->get_mutex(ignored, key, mutex);
    return mutex;
}

// The mutex is recursive, so a thread already holding it can call this again. The lock lasts as
// long as the returned object does.
std::unique_lock<std::recursive_mutex> CWenkInf::lock_diag_lifetime() {
    return std::unique_lock<std::recursive_mutex>(m_DiagLifetime);
}

void CWenkInf::on_connected(CWenk_Intf_Client& wrapper) {
    // May run again after a reconnect: pumps that are still running are not started twice, but the
    // callbacks are registered each time.
    if (!wrapper.pumps_running()) {
        wrapper.start_pumps();
    }
    wrapper.register_callbacks();
}

void CWenkInf::on_connection_lost(CWenk_Intf_Client& /*wrapper*/) {
    // Nothing is torn down here; the pumps and diag objects stay as they are.
    m_Front.Log("Bus connection lost");
}

void CWenkInf::on_shutdown(CWenk_Intf_Client& wrapper) {
    // Undoes on_connected in reverse: the callbacks are removed first, and then the pumps are
    // stopped.
    wrapper.remove_callbacks();
    wrapper.stop_pumps();
}

// ---------------------------------------------------------------------------
// Support functions

std::uint16_t parse_com_port(const std::string& description) {
    // A text of six characters or fewer gives 0 straight away, without asking the store for a
    // pseudo port.
    if (description.size() <= 6) {
        return 0;
    }
    std::uint32_t port = 0;
    const std::size_t open = description.find("(COM");
    const std::size_t close = open == std::string::npos ? std::string::npos : description.find(')', open + 4);
    if (close != std::string::npos) {
        std::size_t at = open + 4;
        // Leading spaces are skipped and reading stops at the first character that is not a digit,
        // so (COM 7) gives 7 and (COM12a) gives 12.
        while (at < close && description[at] == ' ') {
            ++at;
        }
        bool digits = false;
        while (at < close && description[at] >= '0' && description[at] <= '9') {
            port = port * 10 + static_cast<std::uint32_t>(description[at] - '0');
            digits = true;
            // Tested after each digit, so the sum never exceeds 655359 and cannot overflow 32
            // bits. For (COM70000) the fifth digit makes 70000, which is over 65535.
            if (port > 0xFFFF) {
                // Not a 16-bit port number: read as no number.
                port = 0;
                break;
            }
            ++at;
        }
        if (!digits) {
            port = 0;
        }
    }
    // Reached with 0 when there is no closed (COM...) part, no digits, a number out of range or
    // COM0; the store then supplies a pseudo port for the description.
    if (port == 0) {
        return GetWenkStore()->get_pseudo_port(description);
    }
    return static_cast<std::uint16_t>(port);
}

bool is_excluded_port(std::uint16_t port, std::uint16_t count, const std::uint16_t* list) {
    // Port 0 never counts as excluded, even if the list contains it.
    if (port == 0 || list == nullptr) {
        return false;
    }
    return std::find(list, list + count, port) != list + count;
}

std::string local_time_text(bool timeOnly) {
    kora::win32::SYSTEMTIME now{};
    kora::win32::GetLocalTime(&now);
    // Maps the 24-hour value to 1 to 12: hours 0 and 12 both give 12, and 13 gives 1.
    const unsigned hour12 = now.wHour % 12 == 0 ? 12U : now.wHour % 12U;
    char text[80];
    if (timeOnly) {
        std::snprintf(text, sizeof text, "%02u:%02u:%02u", hour12, static_cast<unsigned>(now.wMinute),
                      static_cast<unsigned>(now.wSecond));
    } else {
        std::snprintf(text, sizeof text, "%04u-%02u-%02u_%02u_%02u_%02u", static_cast<unsigned>(now.wYear),
                      static_cast<unsigned>(now.wMonth), static_cast<unsigned>(now.wDay), hour12,
                      static_cast<unsigned>(now.wMinute), static_cast<unsigned>(now.wSecond));
    }
    return text;
}

std::string bytes_to_text(std::uint32_t length, const void* bytes) {
    if (length == 0 || bytes == nullptr) {
        return {};
    }
    // Built with an explicit length, so zero bytes inside the data are kept and no terminator is
    // needed.
    return std::string(static_cast<const char*>(bytes), length);
}

void entry_trace(const std::string& text) {
    // Depends on its own switch, so set_log_level does not silence these lines.
    if (g_EntryTraceEnabled) {
        CLogger::Instance().Write("[WENK Helper]" + text + "\n", 4);
    }
}

int get_availablePhonesPortList(std::uint16_t* count, std::uint16_t* ports, std::uint16_t exclusionCount,
                                const std::uint16_t* exclusions) {
    if (count == nullptr || ports == nullptr) {
        return 0;
    }
    // On entry count is the number of entries ports can hold. It is read before being reset, and
    // the reset comes before the listing, so a failed listing leaves it at 0.
    const std::uint16_t limit = *count;
    *count = 0;
    std::vector<Rvo::DeviceInfo> devices;
    if (!ListDevices(devices, true, "get_availablePhonesPortList")) {
        return 0;
    }
    CWenk_Intf_DB* store = GetWenkStore();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const Rvo::DeviceInfo& device = devices[i];
        entry_trace("[Found device: " + std::to_string(i) + "]");
        entry_trace(device.description);
        for (const Rvo::ProtocolInfo& protocol : device.protocols) {
            entry_trace(ProtocolLine(protocol));
            // TCP protocols pass whatever their type and state; others must be available and of
            // the diag type.
            if (!IsAvailableDiag(protocol, kProtDiag) && !IsTcp(protocol)) {
                continue;
            }
            std::string how;
            const std::uint16_t port = PortOfListed(protocol, *store, how);
            TracePort(how, port, kPortListLine);
            if (is_excluded_port(port, exclusionCount, exclusions)) {
                continue;
            }
            // The limit is looked at before a port is stored: a list of 0
            // entries holds none.
            if (*count >= limit) {
                return 1;
            }
            ports[*count] = port;
            ++*count;
            // Checked again after storing, so a list that has just been filled returns without
            // walking the remaining protocols.
            if (*count >= limit) {
                return 1;
            }
        }
    }
    if (*count == 0) {
        // Finding no port still returns 1; the pause slows a caller that polls until one appears.
        kora::win32::Sleep(200);
    }
    return 1;
}

// The three arrays run in parallel, and count gives their capacity on entry and the filled entries
// on return. False can still come with usable entries, when the arrays were too small or a
// description did not fit. If an argument is null or the listing fails, count keeps its old value.
bool get_protocol_list(std::int32_t protocolType, std::uint32_t* count, std::int64_t* deviceHandles,
                       std::int64_t* protocolHandles, std::uint32_t descriptionSize, char** descriptions) {
    if (count == nullptr || deviceHandles == nullptr || protocolHandles == nullptr || descriptions == nullptr) {
        return false;
    }
    std::vector<Rvo::DeviceInfo> devices;
    if (!ListDevices(devices, false, "get_protocol_list")) {
        return false;
    }
    bool result = true;
    const std::uint32_t capacity = *count;
    std::uint32_t index = 0;
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const Rvo::DeviceInfo& device = devices[i];
        entry_trace("[Found device: " + std::to_string(i) + "]");
        entry_trace(device.description);
        for (const Rvo::ProtocolInfo& protocol : device.protocols) {
            entry_trace(ProtocolLine(protocol));
            if (!IsAvailableDiag(protocol, protocolType) && !IsTcp(protocol)) {
                continue;
            }
            if (index >= capacity) {
                result = false;
                // Leaves only this device's protocols. The outer loop goes on, so further devices
                // are still traced though nothing more is stored.
                break;
            }
            deviceHandles[index] = device.deviceHandle;
            // Strictly smaller, so a terminating zero always fits: a size of 16 takes at most 15
            // characters. When the text does not fit, its buffer is left alone but both handles
            // are still stored.
            if (descriptions[index] != nullptr && protocol.description.size() < descriptionSize) {
                std::memset(descriptions[index], 0, descriptionSize);
                std::memcpy(descriptions[index], protocol.description.data(), protocol.description.size());
            } else {
                result = false;
            }
            protocolHandles[index] = protocol.protocolHandle;
            ++index;
        }
    }
    *count = index;
    return result;
}

// Finds the device by handle, then the protocol by type and handle together; the protocol's state
// is not considered. Port is written only when true is returned.
bool get_port_of_protocol(std::int32_t protocolType, std::int64_t deviceHandle, std::int64_t protocolHandle,
                          std::uint16_t* port) {
    if (port == nullptr) {
        return false;
    }
    std::vector<Rvo::DeviceInfo> devices;
    if (!ListDevices(devices, false, "get_port_of_protocol")) {
        return false;
    }
    CWenk_Intf_DB* store = GetWenkStore();
    for (std::size_t i = 0; i < devices.size(); ++i) {
        const Rvo::DeviceInfo& device = devices[i];
        entry_trace("[Found device: " + std::to_string(i) + "]");
        entry_trace(device.description);
        if (device.deviceHandle != deviceHandle) {
            continue;
        }
        for (const Rvo::ProtocolInfo& protocol : device.protocols) {
            if (static_cast<std::int32_t>(protocol.protocolType) != protocolType ||
                protocol.protocolHandle != protocolHandle) {
                continue;
            }
            std::string how;
            const std::uint16_t found = PortOfListed(protocol, *store, how);
            TracePort(how, found, kPortOfProtocolLine);
            *port = found;
            return true;
        }
        // The first device with the wanted handle decides the result, so later devices are not
        // searched when it lacks the protocol.
        return false;
    }
    return false;
}
