#pragma once
// The interface store: the one process-wide record of the service-bus
// interface layer. It knows which per-port diag object serves which COM
// port, the callbacks and event handles registered per port, the data-queue
// names, the diagnostic identifiers already subscribed per port, the pseudo
// COM ports of devices without a COM port, the pump-thread records, and the
// notifications the bus callbacks leave for the pump threads.
//
// Locks: five, each operation holds at most one for its whole body: the
// async lock (pending asynchronous responses), the queue lock (pending
// data-queue updates), the dump lock (dump requests), the table lock
// (every table) and the flags lock (the connection flags). The name table
// needs none: it never changes.
//
// Choices worth knowing:
//  * Data-queue names: the first live (port, key) pair gets "brix_dataqueue",
//    the name the bus sees for one port with one key; a pair created while
//    another entry holds that name gets "brix_dataqueue_<port>_<key>", so
//    every queue name leads back to its own port.
//  * Event identifiers have a set of their own per (port, key) (kind 3), so
//    an event numbered like a registered log code is still subscribed.
//  * The mask walks take the byte length of the request or reply and never
//    read past it, whatever counts it declares; a header shorter than its
//    fixed fields registers nothing.
//
// The diag objects, callbacks, events and threads recorded here are not
// owned by the store.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "ServiceBusIdl.h"
#include "kora/win32_base.h"

class CWenk_Intf_Diag;  // the per-port diag object of the interface layer

struct DataQueueEntry {
    std::int32_t port = 0;
    std::int32_t key = 0;
    std::string name;
};

struct DumpConfig {
    std::string text;
    std::int32_t first = 0;
    std::int32_t second = 0;
    std::int32_t third = 0;
};

// One pump thread: its notify and stop events, a reserved word (0) and the
// thread. The handles belong to whoever started the pump.
struct PumpRecord {
    kora::win32::HANDLE notify = nullptr;
    kora::win32::HANDLE stop = nullptr;
    kora::win32::DWORD reserved = 0;
    kora::win32::HANDLE thread = nullptr;
};

struct QueueUpdateRecord {
    std::string name;
    std::int32_t size = 0;
};

struct AsyncResponseRecord {
    std::int64_t protocolHandle = 0;
    std::int64_t transactionId = 0;
};

struct DumpRequestRecord {
    Rvo::DeviceInfo device;
    Rvo::ProtocolInfo protocol;
};

// The options a diag service of a port is started with.
struct ConnectionFlags {
    bool enableDefaultVstrConfiguration = false;
    bool openVstrPort = false;
    bool enableHdlcOnly = true;
};

class CWenk_Intf_DB {
  public:
    // Owner of the registrations of the whole layer.
    static constexpr std::int32_t kLayerOwner = 65535;
    // Registration ids: the wake-up event of the message queue (owner 65535)
    // and the function that receives a port's asynchronous payloads.
    static constexpr std::int32_t kMessageEventId = 2;
    static constexpr std::int32_t kAsyncCallbackId = 4;
    // The name of the first live data queue.
    static constexpr const char* kDataQueueName = "brix_dataqueue";
    // Kinds of the mask-registration table.
    static constexpr std::int32_t kMaskLogCodes = 1;
    static constexpr std::int32_t kMaskMessageRanges = 2;
    static constexpr std::int32_t kMaskEvents = 3;
    // Name-table categories.
    static constexpr std::int32_t kNamesConnectionType = 0;
    static constexpr std::int32_t kNamesProtocolState = 1;
    static constexpr std::int32_t kNamesProtocolType = 2;
    // The first pseudo port.
    static constexpr std::uint16_t kFirstPseudoPort = 30001;

    using DiagTable = std::map<std::int32_t, CWenk_Intf_Diag*>;

    CWenk_Intf_DB();
    virtual ~CWenk_Intf_DB();
    CWenk_Intf_DB(const CWenk_Intf_DB&) = delete;
    CWenk_Intf_DB& operator=(const CWenk_Intf_DB&) = delete;

    // --- per-port diag objects (table lock)
    bool set_diag(std::int32_t port, CWenk_Intf_Diag* diag);
    CWenk_Intf_Diag* get_diag(std::int32_t port);
    // The table lock, for walks and changes through diag_table; hold it for
    // the whole walk.
    std::unique_lock<std::mutex> lock_tables();
    DiagTable& diag_table();
    // The first port (ascending, null entries skipped) whose diag object has
    // the device's handle; `deviceHandleOf` asks a diag object for it (it is
    // called under the table lock and must take no lock of the store).
    bool find_port_by_device(const Rvo::DeviceInfo& device, std::int32_t& port,
                             const std::function<std::int64_t(CWenk_Intf_Diag*)>& deviceHandleOf);

    // --- registrations (table lock)
    void set_handle(std::int32_t owner, std::int32_t id, void* pointer);
    // The owner's pointer for the id; an owner without any registration
    // borrows that of the lowest owner that has the id.
    void* get_handle(std::int32_t owner, std::int32_t id);

    // --- data queues (table lock)
    std::string get_queue_name(std::int32_t port, std::int32_t key, bool& created);
    void remove_queue_name(const std::string& name);
    virtual bool find_queue_owner(const std::string& name, std::int32_t& port, std::int32_t& key);
    std::vector<DataQueueEntry> data_queues();

    // --- subscriptions (table lock). Each output list is emptied first and
    // lists, in walk order, the identifiers not yet subscribed.
    void add_log_codes(std::int32_t port, std::int32_t key, const std::uint16_t* codes, std::uint16_t count,
                       std::vector<std::uint16_t>& out);
    void drop_log_codes(std::int32_t port, std::int32_t key);
    // A log-configuration reply: equipment id (u32 LE at 12), last item (u32
    // at 16), mask bytes from 20.
    void register_log_mask(std::int32_t port, std::int32_t key, const std::uint8_t* reply, std::size_t length,
                           std::vector<std::uint16_t>& out);
    // An event-mask request: number of bits (u16 LE at 4), mask bytes from 6.
    void register_event_mask(std::int32_t port, std::int32_t key, const std::uint8_t* request, std::size_t length,
                             std::vector<std::uint16_t>& out);
    // A message-mask request: first (u16 LE at 2) to last (u16 at 4).
    void register_message_range(std::int32_t port, std::int32_t key, const std::uint8_t* request,
                                std::size_t length, std::vector<std::uint16_t>& out);
    void drop_mask_registrations(std::int32_t port);

    // --- pseudo ports (table lock)
    std::uint16_t get_pseudo_port(const std::string& description);
    bool set_pseudo_port(const std::string& description, std::uint16_t port);
    bool find_pseudo_port_text(std::uint16_t port, std::string& description);

    // --- dumps
    bool get_dump_config(std::int64_t deviceHandle, DumpConfig& out);
    void push_dump_request(const DumpRequestRecord& record);
    std::size_t dump_request_count();

    // --- names (no lock: the table never changes)
    std::string get_enum_name(std::int32_t category, std::int32_t value) const;

    // --- pump records (table lock)
    bool set_pump_record(std::int32_t index, const PumpRecord& record);
    bool get_pump_record(std::int32_t index, PumpRecord& out);

    // --- notifications for the pumps: the newest comes out first
    void push_async_response(const AsyncResponseRecord& record);
    bool pop_async_response(AsyncResponseRecord& out);
    void push_queue_update(const QueueUpdateRecord& record);
    bool pop_queue_update(QueueUpdateRecord& out);

    // --- connection flags of new diag services
    ConnectionFlags get_connection_flags();
    void set_connection_flags(const ConnectionFlags& flags);

  private:
    using IdSet = std::map<std::uint32_t, bool>;
    using KeySets = std::map<std::int32_t, IdSet>;
    using PortSets = std::map<std::int32_t, KeySets>;

    IdSet& MaskSet(std::int32_t kind, std::int32_t port, std::int32_t key);
    static void Mark(IdSet& set, std::uint16_t id, std::vector<std::uint16_t>& out);
    // Marks base + 8 i + b for every bit b set in byte i of `mask`.
    static void MarkBits(IdSet& set, const std::uint8_t* mask, std::size_t bytes, std::uint32_t base,
                         std::vector<std::uint16_t>& out);

    std::map<std::int32_t, std::map<std::int32_t, void*>> m_Handles;
    PortSets m_LogCodes;
    std::map<std::int32_t, PortSets> m_MaskRegistrations;
    std::vector<DataQueueEntry> m_DataQueues;
    std::map<std::string, std::uint16_t> m_PseudoPorts;
    std::map<std::int64_t, DumpConfig> m_DumpConfigs;
    DiagTable m_Diags;
    std::map<std::int32_t, std::map<std::int32_t, std::string>> m_Names;
    std::map<std::int32_t, PumpRecord> m_Pumps;

    std::mutex m_AsyncLock;
    std::mutex m_QueueLock;
    std::mutex m_DumpLock;
    std::mutex m_TableLock;
    std::mutex m_FlagsLock;

    std::vector<QueueUpdateRecord> m_QueueUpdates;
    std::vector<AsyncResponseRecord> m_AsyncResponses;
    std::vector<DumpRequestRecord> m_DumpRequests;
    ConnectionFlags m_Flags;
};

// The process-wide store, created on first request.
CWenk_Intf_DB* GetWenkStore();
// Destroys the store and clears the pointer.
void ReleaseWenkStore();
