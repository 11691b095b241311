#pragma once
// The interface layer's root: the process-wide CWenkInf, which owns the
// bus-connection wrapper, creates and destroys the per-port diag objects and
// keeps them in the store, and holds the layer's message queue, its three
// packet queues and the device-connected flag; and the plain support
// functions of the service-bus entry points (port listing, protocol listing,
// the COM port of a protocol description, local-time texts).
//
// Port numbers: a protocol whose description holds "(COM<n>)" has port n; a
// protocol reached over TCP, or without a usable number, gets a pseudo port
// (30001 and up) from the store.
//
// Locks and lifetimes. Every bus call runs under the bus lock (the recursive
// mutex of key `mutex_key()` in CWenkInf_Mutex, WenkBusLock). A per-port diag
// object is destroyed only while that lock is held (stop_diag_service,
// stop_all_diag_services, the destructor), so a thread that holds the lock
// from its look-up (find_diag_by_*) to the end of its use of the object never
// sees it destroyed: the pump threads do so, and so must every other thread
// that looks an object up away from the library's calling thread.
//
// CWenkInf is the wrapper's connection observer: after every successful
// connect it starts the pump threads (once) and registers the bus callbacks
// on the new connection; at shutdown it removes the callbacks and stops the
// pumps. A connection that broke is left to the per-port users, which stop
// the diag objects built on it (CWenk_Intf_Diag::connection_broken) and start
// them again on the next connection.

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>

#include "ServiceBusIdl.h"
#include "Wenk_Intf_Client.h"
#include "Wenk_Intf_DB.h"
#include "Wenk_Intf_Impl.h"
#include "Wenk_Logger.h"
#include "Wenk_Mutex.h"
#include "kora/win32_base.h"
#include "kora/win32_sync.h"

class CWenk_Intf_Diag;

// One message of the layer's message queue.
struct WenkMessageRecord {
    std::int32_t id = 0;
    std::int32_t level = 0;
    std::string text;
};

// One record of a packet queue. Nothing in the system fills these queues;
// they exist because the entry points offer them.
struct WenkPacketRecord {
    Rvo::DiagPacket packet;
    bool valid = false;
    std::int32_t first = 0;
    std::int32_t second = 0;
};

class CWenkInf : public CWenk_Intf_Impl, public IWenkConnectionObserver {
  public:
    static constexpr int kPacketQueueCount = 3;
    // The registration owner and port of layer-wide messages.
    static constexpr std::int32_t kLayerPort = 65535;
    // Source name of the located trace lines of start_diag_service.
    static constexpr const char* kTraceSource = "Wenk_Intf\\Wenk_Intf";
    // The trace file stem (the shared logger is switched off, so it is never
    // written unless a level above 0 is set).
    static constexpr const char* kTraceFileStem = "C:\\Vantor\\TARNIK\\Temp\\WENK-";

    CWenkInf();
    // Stops the pumps and callbacks, stops and destroys every per-port diag
    // object, then ends the bus connection and frees the store and the mutex
    // map.
    ~CWenkInf() override;

    // The store, GetWenkStore() on first use.
    CWenk_Intf_DB* GetStore() override;
    // Stores the level; the shared logger is on for a non-zero level. 1.
    virtual int set_log_level(std::int32_t level);
    virtual std::int32_t get_log_level();
    // The oldest queued message of at least the log level with a text: size
    // (in: capacity) = bytes copied (no terminator), id, more = whether more
    // than one record was queued; 1. Records below the level or empty are
    // dropped on the way. Nothing: size, id, more = 0; 0. After destruction
    // started: 1, nothing touched.
    virtual int pop_message(std::uint32_t& size, std::int32_t& id, int ignored, std::int32_t& more, char* buffer);
    // flag 0: 0. Otherwise "[BRIX] " + text on the trace; 1.
    virtual int log_text(int flag, const std::string& text);
    // Queues {id, level, text} when the level reaches the log level and
    // signals the event registered under (65535, 2), if any.
    virtual void push_message(std::int32_t level, const std::string& text, std::int32_t id);
    virtual void set_device_connected(bool connected);
    virtual bool is_device_connected();
    virtual CWenk_Intf_Client* get_client_wrapper();
    // Finds the device and available diag protocol of the port and starts a
    // diag object on it (reusing the stored one of the same device); 1 on
    // success, 0 when nothing matched or the start failed.
    virtual int start_diag_service(std::int32_t port);
    // The object that owns the data queue of that name (key out), or null.
    virtual CWenk_Intf_Diag* find_diag_by_queue(const std::string& queueName, std::int32_t& key);
    virtual CWenk_Intf_Diag* find_diag_by_port(std::int32_t port);
    // The first object (ascending port) whose diag protocol handle is this.
    virtual CWenk_Intf_Diag* find_diag_by_protocol(std::int64_t protocolHandle);
    // The oldest valid record of queue i: its two values, payload size and
    // bytes (buffer must hold the payload). None: size 0, values -1. empty =
    // whether the queue is now empty. 1 (0 for an index outside 0-2).
    virtual int pop_packet(int queue, std::int32_t& first, std::int32_t& second, std::uint32_t& size,
                           std::uint8_t* buffer, bool& empty);
    // Under the bus lock: stops and destroys the port's object and erases its
    // entry; 1. No entry: 0.
    virtual int stop_diag_service(std::int32_t port);
    // Under the bus lock: stops and destroys every object; the entries stay
    // (null). 1.
    virtual int stop_all_diag_services();
    // Appends a copy to queue i; 1 (0 for an index outside 0-2).
    virtual int push_packet(int queue, const WenkPacketRecord& record);
    virtual kora::win32::HANDLE get_port_mutex(std::int32_t key);
    virtual kora::win32::HANDLE get_mutex(int ignored, std::int32_t key);

    // The connection observer (see above).
    void on_connected(CWenk_Intf_Client& wrapper) override;
    void on_connection_lost(CWenk_Intf_Client& wrapper) override;
    void on_shutdown(CWenk_Intf_Client& wrapper) override;

    // The lock of the diag objects' lifetime, for threads that use an
    // object without making bus calls (the bus callbacks): objects are
    // destroyed under the bus lock and this one. Order: bus lock, then this,
    // then the store's locks.
    std::unique_lock<std::recursive_mutex> lock_diag_lifetime();

    CLoggerHelper& front() { return m_Front; }

  private:
    // Stops and deletes the object; the connection it was built on is handed
    // back, to be released after the locks (its end joins the serve thread).
    std::shared_ptr<Wenk::Client> DestroyDiag(CWenk_Intf_Diag* diag);

    std::recursive_mutex m_DiagLifetime;
    // One port start at a time: two threads starting the same port would
    // each make an object for it.
    std::recursive_mutex m_StartLock;
    std::atomic<bool> m_Alive{true};
    std::deque<WenkPacketRecord> m_PacketQueues[kPacketQueueCount];
    kora::win32::CRITICAL_SECTION m_Sections[kPacketQueueCount];
    std::unique_ptr<CWenk_Intf_Client> m_Client;
    std::atomic<std::int32_t> m_LogLevel{0};
    std::deque<WenkMessageRecord> m_Messages;
    CLoggerHelper m_Front;
    std::atomic<bool> m_DeviceConnected{true};
    std::atomic<bool> m_PumpsStarted{false};
};

// --- singletons
// The layer, created on first call (null when it cannot be allocated).
CWenkInf* GetWenkInf();
// Deletes the layer when there is one and clears the pointer; 1.
int ReleaseWenkInf();
// The layer when it exists, never creating it (callbacks and pumps use this
// so that a late notification does not build a new layer).
CWenkInf* PeekWenkInf();

// --- support functions of the entry points

// Ports of available diag protocols (and TCP devices), skipping excluded
// ones, at most `count` on entry; count out = ports stored. 1, or 0 without
// a connection, with the device-connected flag cleared or when listing
// failed. A count of 0 on entry stores nothing and reports 1.
int get_availablePhonesPortList(std::uint16_t* count, std::uint16_t* ports, std::uint16_t exclusionCount,
                                const std::uint16_t* exclusions);
// Available protocols of the type (and TCP devices): device handles,
// protocol handles and descriptions (zeroed buffers of `descriptionSize`
// bytes each); false also when an array or description buffer was too
// small, keeping what fitted.
bool get_protocol_list(std::int32_t protocolType, std::uint32_t* count, std::int64_t* deviceHandles,
                       std::int64_t* protocolHandles, std::uint32_t descriptionSize, char** descriptions);
// The port of that device's protocol of that type and handle.
bool get_port_of_protocol(std::int32_t protocolType, std::int64_t deviceHandle, std::int64_t protocolHandle,
                          std::uint16_t* port);
// "(COM<n>)" of the description; 0 for 6 characters or fewer; otherwise a
// missing or 0 number gives the description's pseudo port.
std::uint16_t parse_com_port(const std::string& description);
bool is_excluded_port(std::uint16_t port, std::uint16_t count, const std::uint16_t* list);
// Local time, 12-hour clock: "%I:%M:%S" with the flag, "%Y-%m-%d_%I_%M_%S"
// without.
std::string local_time_text(bool timeOnly);
// Exactly `length` bytes as a text (empty for 0 or null).
std::string bytes_to_text(std::uint32_t length, const void* bytes);
// "[WENK Helper]" + text + "\n" on the shared logger.
void entry_trace(const std::string& text);
