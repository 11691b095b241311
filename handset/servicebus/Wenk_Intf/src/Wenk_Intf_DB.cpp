/*
 * Keeps the tables that all ports share: diag objects, registered pointers, queue names,
 * subscriptions, pseudo ports, dump and pump records, and notifications waiting to be fetched.
 * GetWenkStore() builds the single store on first use and ReleaseWenkStore() ends it. The
 * subscription methods remember what a port and key have asked for and give back the ids that
 * still have to be subscribed. The tables share m_TableLock, except that dump requests, async
 * responses, queue updates and connection flags each have their own lock, and the name tables need
 * none.
 */
#include "Wenk_Intf_DB.h"

#include <memory>

#include "Wenk_Intf_Impl.h"
#include "Wenk_Text.h"

namespace {

std::uint32_t ReadLe32(const std::uint8_t* bytes) {
    // Each byte is widened before its shift, so a top byte of 0x80 or more cannot run into the
    // sign bit of an int. The bytes 34 12 00 00 give 0x1234.
    return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
           (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint16_t ReadLe16(const std::uint8_t* bytes) {
    return static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
}

// Mask bytes a walk may read: what the header declares, but never past the
// end of the bytes given.
std::size_t MaskBytes(std::uint64_t declaredBits, std::size_t length, std::size_t offset) {
    // The sum is 64 bits wide, so even 0xFFFFFFFF declared bits cannot wrap. With 12 bits
    // declared, length 21 and offset 20, 2 bytes are declared but 1 is available, so the result is
    // 1.
    const std::uint64_t declared = (declaredBits + 7) / 8;
    const std::size_t available = length > offset ? length - offset : 0;
    return declared < available ? static_cast<std::size_t>(declared) : available;
}

std::mutex g_StoreLock;
std::unique_ptr<CWenk_Intf_DB> g_Store;

}  // namespace

CWenk_Intf_DB* CWenk_Intf_Impl::GetStore() {
    // The pointer is looked up once and kept, so later calls do not need g_StoreLock.
    if (m_Store == nullptr) {
        m_Store = GetWenkStore();
    }
    return m_Store;
}

CWenk_Intf_DB* GetWenkStore() {
    std::lock_guard lock(g_StoreLock);
    if (!g_Store) {
        g_Store = std::make_unique<CWenk_Intf_DB>();
    }
    return g_Store.get();
}

// The store is moved out under the lock and destroyed on return, when the lock is free again.
// Pointers from GetWenkStore(), including the one GetStore() keeps, are dead from then on, so
// their users must have finished. A later GetWenkStore() builds a new store.
void ReleaseWenkStore() {
    std::unique_ptr<CWenk_Intf_DB> store;
    {
        std::lock_guard lock(g_StoreLock);
        store = std::move(g_Store);
    }
}

CWenk_Intf_DB::CWenk_Intf_DB() {
    // The value -1 has a name for connection and protocol types, but not for protocol states.
    for (std::int32_t value = -1; value <= 3; ++value) {
        m_Names[kNamesConnectionType][value] = Wenk::connection_type_text(value);
    }
    for (std::int32_t value = 0; value <= 3; ++value) {
        m_Names[kNamesProtocolState][value] = Wenk::protocol_state_text(value);
    }
    for (std::int32_t value = -1; value <= 11; ++value) {
        m_Names[kNamesProtocolType][value] = Wenk::protocol_type_text(value);
    }
}

CWenk_Intf_DB::~CWenk_Intf_DB() = default;

// --- per-port diag objects

bool CWenk_Intf_DB::set_diag(std::int32_t port, CWenk_Intf_Diag* diag) {
    std::lock_guard lock(m_TableLock);
    m_Diags[port] = diag;
    return true;
}

CWenk_Intf_Diag* CWenk_Intf_DB::get_diag(std::int32_t port) {
    std::lock_guard lock(m_TableLock);
    const auto found = m_Diags.find(port);
    return found == m_Diags.end() ? nullptr : found->second;
}

// Hands the held lock to the caller, who needs it for as long as the reference from diag_table()
// is in use. Meanwhile that thread must not call methods that take m_TableLock, since a std::mutex
// cannot be locked twice by one thread.
std::unique_lock<std::mutex> CWenk_Intf_DB::lock_tables() {
    return std::unique_lock<std::mutex>(m_TableLock);
}

CWenk_Intf_DB::DiagTable& CWenk_Intf_DB::diag_table() {
    return m_Diags;
}

bool CWenk_Intf_DB::find_port_by_device(const Rvo::DeviceInfo& device, std::int32_t& port,
                                        const std::function<std::int64_t(CWenk_Intf_Diag*)>& deviceHandleOf) {
    // The callback runs under this lock and so must not call the store's locking methods. Null
    // entries, such as stop_service() leaves behind, are skipped, and port is written only on a
    // match.
    std::lock_guard lock(m_TableLock);
    for (const auto& [entryPort, diag] : m_Diags) {
        if (diag != nullptr && deviceHandleOf(diag) == device.deviceHandle) {
            port = entryPort;
            return true;
        }
    }
    return false;
}

// --- registrations

void CWenk_Intf_DB::set_handle(std::int32_t owner, std::int32_t id, void* pointer) {
    std::lock_guard lock(m_TableLock);
    m_Handles[owner][id] = pointer;
}

void* CWenk_Intf_DB::get_handle(std::int32_t owner, std::int32_t id) {
    std::lock_guard lock(m_TableLock);
    const auto own = m_Handles.find(owner);
    // An owner with registrations of its own is searched alone. If owner 5 holds only id 1, asking
    // it for id 2 gives null even when owner 7 has that id; an owner with no table at all gets the
    // entry of owner 7.
    if (own != m_Handles.end()) {
        const auto entry = own->second.find(id);
        return entry == own->second.end() ? nullptr : entry->second;
    }
    for (const auto& [other, ids] : m_Handles) {
        const auto entry = ids.find(id);
        if (entry != ids.end()) {
            return entry->second;
        }
    }
    return nullptr;
}

// --- data queues

std::string CWenk_Intf_DB::get_queue_name(std::int32_t port, std::int32_t key, bool& created) {
    // Asking also registers: an unknown port and key get their entry here, and created tells the
    // caller that the queue has still to be made on the bus.
    std::lock_guard lock(m_TableLock);
    bool plainNameTaken = false;
    for (const auto& entry : m_DataQueues) {
        if (entry.port == port && entry.key == key) {
            created = false;
            return entry.name;
        }
        plainNameTaken = plainNameTaken || entry.name == kDataQueueName;
    }
    created = true;
    // The plain name goes to the first queue. While it is in use, others add port and key, so port
    // 5 with key 1 ends in _5_1 and no two entries share a name.
    std::string name = kDataQueueName;
    if (plainNameTaken) {
        name += "_" + std::to_string(port) + "_" + std::to_string(key);
    }
    m_DataQueues.push_back(DataQueueEntry{port, key, name});
    return name;
}

void CWenk_Intf_DB::remove_queue_name(const std::string& name) {
    std::lock_guard lock(m_TableLock);
    for (auto entry = m_DataQueues.begin(); entry != m_DataQueues.end(); ++entry) {
        if (entry->name == name) {
            // Erasing invalidates the iterator, so the walk has to stop here; names are unique, so
            // no second match is missed.
            m_DataQueues.erase(entry);
            return;
        }
    }
}

bool CWenk_Intf_DB::find_queue_owner(const std::string& name, std::int32_t& port, std::int32_t& key) {
    std::lock_guard lock(m_TableLock);
    for (const auto& entry : m_DataQueues) {
        if (entry.name == name) {
            port = entry.port;
            key = entry.key;
            return true;
        }
    }
    return false;
}

std::vector<DataQueueEntry> CWenk_Intf_DB::data_queues() {
    std::lock_guard lock(m_TableLock);
    return m_DataQueues;
}

// --- subscriptions

void CWenk_Intf_DB::Mark(IdSet& set, std::uint16_t id, std::vector<std::uint16_t>& out) {
    // The caller holds m_TableLock, here as in MarkBits() and MaskSet(). Indexing adds a missing
    // id as false, so a new id takes the same path as one not yet registered.
    bool& registered = set[id];
    if (!registered) {
        registered = true;
        out.push_back(id);
    }
}

void CWenk_Intf_DB::MarkBits(IdSet& set, const std::uint8_t* mask, std::size_t bytes, std::uint32_t base,
                             std::vector<std::uint16_t>& out) {
    for (std::size_t i = 0; i < bytes; ++i) {
        for (unsigned bit = 0; bit < 8; ++bit) {
            if ((mask[i] >> bit) & 1U) {
                // Bits count from the lowest: with base 4096, bit 3 of byte 2 is id 4096 + 16 + 3
                // = 4115.
                Mark(set, static_cast<std::uint16_t>(base + i * 8U + bit), out);
            }
        }
    }
}

CWenk_Intf_DB::IdSet& CWenk_Intf_DB::MaskSet(std::int32_t kind, std::int32_t port, std::int32_t key) {
    return m_MaskRegistrations[kind][port][key];
}

void CWenk_Intf_DB::add_log_codes(std::int32_t port, std::int32_t key, const std::uint16_t* codes,
                                  std::uint16_t count, std::vector<std::uint16_t>& out) {
    // Without codes, out keeps what it held; past this point it is emptied first.
    if (codes == nullptr || count == 0) {
        return;
    }
    std::lock_guard lock(m_TableLock);
    out.clear();
    out.reserve(count);
    const auto portEntry = m_LogCodes.find(port);
    // Has to be settled before m_LogCodes[port][key] below, which creates the entry. Codes 5 and 5
    // for a new key put 5 and 5 in out; 5 and 7 after that put only 7.
    const bool known = portEntry != m_LogCodes.end() && portEntry->second.count(key) != 0;
    IdSet& set = m_LogCodes[port][key];
    for (std::uint16_t i = 0; i < count; ++i) {
        if (known) {
            Mark(set, codes[i], out);
        } else {
            // A (port, key) seen for the first time subscribes every code
            // given, repeated ones included.
            set[codes[i]] = true;
            out.push_back(codes[i]);
        }
    }
}

void CWenk_Intf_DB::drop_log_codes(std::int32_t port, std::int32_t key) {
    std::lock_guard lock(m_TableLock);
    const auto portEntry = m_LogCodes.find(port);
    if (portEntry != m_LogCodes.end()) {
        // The whole key goes, not just its flags, so the next add_log_codes() treats it as new and
        // gives out all its codes again.
        portEntry->second.erase(key);
    }
}

void CWenk_Intf_DB::register_log_mask(std::int32_t port, std::int32_t key, const std::uint8_t* reply,
                                      std::size_t length, std::vector<std::uint16_t>& out) {
    if (reply == nullptr) {
        return;
    }
    std::lock_guard lock(m_TableLock);
    out.clear();
    IdSet& set = MaskSet(kMaskLogCodes, port, key);
    constexpr std::size_t kMaskOffset = 20;
    // The two fields read below end at byte 20, so a shorter reply cannot be decoded.
    if (port == 0 || length < kMaskOffset) {
        return;
    }
    const std::uint32_t equipment = ReadLe32(reply + 12);
    const std::uint32_t lastItem = ReadLe32(reply + 16);
    // The id is the equipment number times 4096 plus the bit position, so the ids of equipment 1
    // start at 4096.
    MarkBits(set, reply + kMaskOffset, MaskBytes(lastItem, length, kMaskOffset), equipment * 4096U, out);
}

void CWenk_Intf_DB::register_event_mask(std::int32_t port, std::int32_t key, const std::uint8_t* request,
                                        std::size_t length, std::vector<std::uint16_t>& out) {
    if (request == nullptr) {
        return;
    }
    std::lock_guard lock(m_TableLock);
    out.clear();
    IdSet& set = MaskSet(kMaskEvents, port, key);
    constexpr std::size_t kMaskOffset = 6;
    if (port == 0 || length < kMaskOffset) {
        return;
    }
    const std::uint16_t bits = ReadLe16(request + 4);
    // Event ids start at 0, so the bit position is the id itself.
    MarkBits(set, request + kMaskOffset, MaskBytes(bits, length, kMaskOffset), 0, out);
}

void CWenk_Intf_DB::register_message_range(std::int32_t port, std::int32_t key, const std::uint8_t* request,
                                           std::size_t length, std::vector<std::uint16_t>& out) {
    if (request == nullptr) {
        return;
    }
    std::lock_guard lock(m_TableLock);
    out.clear();
    IdSet& set = MaskSet(kMaskMessageRanges, port, key);
    if (port == 0 || length < 6) {
        return;
    }
    const std::uint32_t first = ReadLe16(request + 2);
    const std::uint32_t last = ReadLe16(request + 4);
    // The counter is 32 bits wide so that the loop ends when last is 65535; a 16-bit one would
    // wrap to 0 and never stop. Both ends are included, and a first above last gives nothing.
    for (std::uint32_t id = first; id <= last; ++id) {
        Mark(set, static_cast<std::uint16_t>(id), out);
    }
}

void CWenk_Intf_DB::drop_mask_registrations(std::int32_t port) {
    std::lock_guard lock(m_TableLock);
    for (auto& [kind, ports] : m_MaskRegistrations) {
        // The port goes from each kind of mask, so its ids count as new when registered again.
        // Codes from add_log_codes() are in another table and stay.
        ports.erase(port);
    }
}

// --- pseudo ports

std::uint16_t CWenk_Intf_DB::get_pseudo_port(const std::string& description) {
    std::lock_guard lock(m_TableLock);
    const auto found = m_PseudoPorts.find(description);
    if (found != m_PseudoPorts.end()) {
        return found->second;
    }
    // The number follows from the table size: a description added when two are present gets
    // kFirstPseudoPort + 2.
    const auto port = static_cast<std::uint16_t>(kFirstPseudoPort + m_PseudoPorts.size());
    m_PseudoPorts.emplace(description, port);
    return port;
}

bool CWenk_Intf_DB::set_pseudo_port(const std::string& description, std::uint16_t port) {
    std::lock_guard lock(m_TableLock);
    m_PseudoPorts[description] = port;
    return true;
}

bool CWenk_Intf_DB::find_pseudo_port_text(std::uint16_t port, std::string& description) {
    std::lock_guard lock(m_TableLock);
    // With an empty table, description is an input too: its text becomes the first entry, and the
    // search below finds it if port is kFirstPseudoPort.
    if (m_PseudoPorts.empty()) {
        m_PseudoPorts.emplace(description, kFirstPseudoPort);
    }
    for (const auto& [text, number] : m_PseudoPorts) {
        if (number == port) {
            description = text;
            return true;
        }
    }
    return false;
}

// --- dumps

bool CWenk_Intf_DB::get_dump_config(std::int64_t deviceHandle, DumpConfig& out) {
    std::lock_guard lock(m_TableLock);
    const auto found = m_DumpConfigs.find(deviceHandle);
    if (found == m_DumpConfigs.end()) {
        return false;
    }
    out = found->second;
    return true;
}

void CWenk_Intf_DB::push_dump_request(const DumpRequestRecord& record) {
    std::lock_guard lock(m_DumpLock);
    m_DumpRequests.push_back(record);
}

std::size_t CWenk_Intf_DB::dump_request_count() {
    std::lock_guard lock(m_DumpLock);
    return m_DumpRequests.size();
}

// --- names

std::string CWenk_Intf_DB::get_enum_name(std::int32_t category, std::int32_t value) const {
    // Takes no lock, as the constructor fills m_Names before the store is handed out. An unknown
    // category or value gives an empty string.
    const auto names = m_Names.find(category);
    if (names == m_Names.end()) {
        return {};
    }
    const auto name = names->second.find(value);
    return name == names->second.end() ? std::string() : name->second;
}

// --- pump records

bool CWenk_Intf_DB::set_pump_record(std::int32_t index, const PumpRecord& record) {
    std::lock_guard lock(m_TableLock);
    m_Pumps[index] = record;
    return true;
}

bool CWenk_Intf_DB::get_pump_record(std::int32_t index, PumpRecord& out) {
    std::lock_guard lock(m_TableLock);
    const auto found = m_Pumps.find(index);
    if (found == m_Pumps.end()) {
        return false;
    }
    out = found->second;
    return true;
}

// --- notifications

void CWenk_Intf_DB::push_async_response(const AsyncResponseRecord& record) {
    std::lock_guard lock(m_AsyncLock);
    m_AsyncResponses.push_back(record);
}

bool CWenk_Intf_DB::pop_async_response(AsyncResponseRecord& out) {
    std::lock_guard lock(m_AsyncLock);
    if (m_AsyncResponses.empty()) {
        return false;
    }
    // The newest comes out first: after A and then B were pushed, this gives B.
    out = m_AsyncResponses.back();
    m_AsyncResponses.pop_back();
    return true;
}

void CWenk_Intf_DB::push_queue_update(const QueueUpdateRecord& record) {
    std::lock_guard lock(m_QueueLock);
    m_QueueUpdates.push_back(record);
}

bool CWenk_Intf_DB::pop_queue_update(QueueUpdateRecord& out) {
    std::lock_guard lock(m_QueueLock);
    if (m_QueueUpdates.empty()) {
        return false;
    }
    // Also taken from the back, so the newest waiting update is the first to come out.
    out = m_QueueUpdates.back();
    m_QueueUpdates.pop_back();
    return true;
}

// --- connection flags

ConnectionFlags CWenk_Intf_DB::get_connection_flags() {
    std::lock_guard lock(m_FlagsLock);
    // The flags are copied as a whole under the lock, so start_service() cannot see a half-written
    // set.
    return m_Flags;
}

void CWenk_Intf_DB::set_connection_flags(const ConnectionFlags& flags) {
    std::lock_guard lock(m_FlagsLock);
    m_Flags = flags;
}
