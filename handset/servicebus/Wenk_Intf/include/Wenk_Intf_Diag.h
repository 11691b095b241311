#pragma once
// One COM port of the handset library on the service bus: the port's diag
// and device-configuration services, raw and asynchronous requests (mask
// requests answered by the interceptor), the device's JSON text, crash-dump
// settings, the port's data queues and filters, and pass-throughs for NV,
// the logging mask, the bus's log files, log compression and phone reset.
//
// Locking. Every bus call runs under the bus lock (`lock`/`unlock`, the
// recursive mutex shared with the connection wrapper), taken by a scoped
// guard so it is released on every path, exceptions included. Bus failures
// never reach the caller: they end as status or result code 1 and a false or
// 0 result.
//
// Results, where they differ from a plain pass-through:
//  * A reply longer than the caller's buffer is never copied: it fails with
//    length 0 (status 1), and its size is queued as a level-0 message.
//  * NV operations without a device-configuration service, or whose bus call
//    threw, report 0; start_logging, reset_log_files and reset_phone report
//    code 1 when their bus call threw.
//  * A data queue whose creation failed is forgotten, so the next filter
//    creates it again.
//
// Flags read across threads (started, dump collection) are atomic.

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ServiceBusIdl.h"
#include "Wenk_DiagRegistry.h"
#include "Wenk_Intf_Impl.h"
#include "Wenk_Logger.h"
#include "Wenk_Services.h"
#include "kora/win32_sync.h"

namespace Wenk {
class Client;
}

class CWenk_Intf_Diag : public CWenk_Intf_Impl {
  public:
    // A raw reply of exactly this size is a failed request.
    static constexpr std::size_t kFailedReplySize = 8192;
    // Pause after every filter change that reached the bus.
    static constexpr unsigned kFilterPauseMs = 1000;
    static constexpr const char* kDumpFolder = "c:\\Vantor\\TARNIK\\Dump\\";
    static constexpr std::int32_t kDumpValue = 60000;

    CWenk_Intf_Diag();
    // Drops the port's mask registrations and removes its data queues 0, 1
    // and 2; the services are not deleted here (stop_service does that).
    ~CWenk_Intf_Diag() override;

    // --- start, stop, identity
    virtual bool start_service(std::int32_t port, const Rvo::DeviceInfo& device,
                               std::int64_t diagProtocolHandle);
    virtual std::int32_t get_port();
    virtual std::int64_t get_device_handle();
    // The diag service while started, else null.
    virtual Wenk::DiagService* get_diag_service();
    // Deletes both services (the store's entry for the port becomes null); 1.
    virtual int stop_service();
    virtual bool is_started();
    virtual void set_started(bool started);
    // (level, text, port) to the layer's message queue.
    virtual void report_message(std::int32_t level, const std::string& text);
    virtual std::string get_dump_file_name();
    virtual void enable_dump_collection(int ignored);
    virtual bool is_dump_collection_enabled();
    virtual bool get_dump_flag();
    virtual std::int32_t get_dump_value();
    // The device's current record as JSON (size in: capacity).
    virtual bool get_device_json(std::uint32_t& size, char* buffer, std::int32_t& error);

    // --- requests
    // 1 with status (0 = success) and elapsed ms; 0 for a reply of 8192 bytes
    // or a bus failure. An intercepted request: 1, status and elapsed
    // untouched.
    virtual int send_raw_request(std::uint32_t requestLength, const std::uint8_t* request,
                                 std::int32_t timeout, std::uint32_t& responseLength, std::uint8_t* response,
                                 std::int32_t& status, std::uint32_t& elapsedMs);
    virtual int send_request_async(std::uint32_t requestLength, const std::uint8_t* request,
                                   std::int64_t& transactionId, std::int32_t& status);
    virtual bool get_response(std::int64_t transactionId, std::int32_t timeout,
                              const Rvo::DiagReturns& returns, Rvo::DiagPacket& packet);
    virtual int get_async_response(const std::int64_t* transactionId, std::int32_t timeout,
                                   std::uint32_t& responseLength, std::uint8_t* response,
                                   std::int32_t& status, std::uint32_t& elapsedMs);

    // --- data queues and filters (result codes: 0 success, 1 failure)
    virtual int apply_filter(std::int32_t key, std::int32_t packetType,
                             const std::vector<std::uint16_t>& ids);
    virtual bool add_data_queue_filter(const std::string& queueName, const Rvo::DiagPacketFilter& filter,
                                       std::int32_t& code);
    virtual bool remove_data_queue_filter(std::int32_t key, const Rvo::DiagPacketFilter& filter,
                                          std::int32_t& code);
    virtual bool remove_data_queue(std::int32_t key, std::int32_t& code);
    // Mode 0: subscribe_log_codes; other modes: 0, nothing done.
    virtual int set_log_codes(std::int32_t key, std::int32_t mode, std::int32_t ignored1, std::uint16_t count,
                              const std::uint16_t* codes, std::int32_t ignored2);
    // Up to `count` packets (fetched in pieces of at most the protocol's
    // container limit); 1.
    virtual int get_data_queue_items(const std::string& queueName, std::int32_t count, std::int32_t timeout,
                                     std::vector<Rvo::DiagPacket>& packets);
    // id 2 registers under owner 65535, other ids under the port; null: 0.
    virtual int register_handle(std::int32_t id, void* pointer);

    // --- configuration and logging pass-throughs
    virtual int restore_nv_backup(const std::string& backup, const std::string& serviceProgrammingCode,
                                  bool allowEsnMismatch, bool resetUponCompletion, std::int32_t resetTimeout,
                                  const std::string& filterFileContents);
    // The path in, the text emptied after writing the backup to that file.
    // A bus failure writes nothing and keeps the path in the text (0).
    virtual int backup_nv_to_file(std::string& pathAndBuffer, const std::string& serviceProgrammingCode,
                                  bool resetUponCompletion, std::int32_t resetTimeout,
                                  const std::string& filterFileContents);
    virtual int nv_get_item_definition(std::string& definition, const std::string& item);
    // 1 when the service says the item is supported; 0 when it is not, or
    // the call could not be made.
    virtual int nv_is_item_supported(const std::string& item, std::int32_t subscriptionId);
    virtual int nv_read_item(Rvo::NvData& data, const std::string& item, std::int32_t subscriptionId,
                             std::int8_t index, const Rvo::NvReturns& returns);
    virtual int nv_set_item(const std::string& item, const std::string& valueList,
                            std::int32_t subscriptionId);
    virtual int nv_get_all_items(std::vector<Rvo::NvItem>& items);
    virtual bool set_logging_mask_file(std::uint32_t pathLength, const char* path, std::int32_t& code);
    virtual bool start_logging(std::int32_t& code);
    virtual bool reset_log_files(std::int32_t& code);
    virtual bool annotate_log(std::uint32_t messageIdLow, std::uint32_t messageIdHigh, const char* annotation,
                              std::int32_t& code);
    virtual bool save_log_files(const char* path, std::int32_t& code);
    virtual int get_pakrin_state(int ignored, std::int32_t& code);
    virtual int load_pakrin_file(const char* path, std::int32_t& code);
    virtual bool reset_phone(std::int32_t resetTimeout, std::int32_t& code);

    // --- the bus lock
    virtual void lock();
    virtual void unlock();

    virtual bool create_data_queue(const std::string& queueName, const Rvo::DiagPacketFilter& filter,
                                   std::int32_t& code);
    virtual int subscribe_log_codes(std::int32_t key, std::int32_t ignored1, const std::uint16_t* codes,
                                    std::uint16_t count, std::int32_t ignored2);
    virtual void report_not_connected(std::uint32_t& responseLength, std::int32_t& status);
    virtual Rvo::DiagPacketFilter& build_filter(Rvo::DiagPacketFilter& filter, std::int32_t packetType,
                                                const std::vector<std::uint16_t>& ids, std::int32_t key);
    virtual void set_last_transaction(std::int64_t transactionId);

    std::int64_t get_diag_protocol_handle() const { return m_DiagProtocolHandle; }
    std::int64_t get_xepi_protocol_handle() const { return m_XepiProtocolHandle; }
    // Drops the port's mask registrations, so intercepted masks subscribe
    // again.
    void forget_mask_registrations();
    // Whether the connection this object's services were built on broke (a
    // stopped object reports false): the object must then be stopped and
    // started again on a new connection.
    bool connection_broken();
    // Hands the connection reference over (the object keeps none after).
    std::shared_ptr<Wenk::Client> take_connection();
    CDiagRegistry& interceptor() { return m_Interceptor; }
    // "0x" + the id in lower-case hex, at least four digits.
    static std::string filter_item_text(std::uint16_t id);

  private:
    // The bus connection of operations that go to the device manager (null
    // without one; asking for it may connect).
    Wenk::Client* BusClient();
    // A call of the bus client or the diag service answering a status code,
    // with the pass-throughs' failure rule (the client is looked up before the
    // bus lock, as asking for it may connect; the service under it).
    template <class Find, class Call>
    bool CodeCall(std::int32_t& code, Find&& find, Call&& call);
    bool CopyReply(const std::string& payload, std::uint32_t& responseLength, std::uint8_t* response,
                   std::uint32_t capacity);

    std::unique_ptr<Wenk::DiagService> m_DiagService;
    std::unique_ptr<Wenk::DeviceConfigService_V2> m_DeviceConfigService;
    std::shared_ptr<Wenk::Client> m_Connection;  // what the services were built on
    std::int32_t m_Port = 0;
    Rvo::DeviceInfo m_Device;
    std::int64_t m_DiagProtocolHandle = 0;
    std::int64_t m_XepiProtocolHandle = 0;
    Rvo::DiagReturns m_ReturnConfig;
    std::atomic<std::int32_t> m_LastStatus{0};  // of the last raw or asynchronous call
    CDiagRegistry m_Interceptor;
    std::string m_DumpFolder = kDumpFolder;
    std::atomic<bool> m_Started{false};
    std::atomic<bool> m_DumpCollectionEnabled{true};
    const bool m_DumpNameWithTime = true;
    const bool m_DumpFlag = true;
    const std::int32_t m_DumpValueSetting = kDumpValue;
    std::int64_t m_LastTransaction = 0;
    kora::win32::CRITICAL_SECTION m_Section;
    CLoggerHelper m_Logger;
};

// Holds a diag object's bus lock for its scope.
class WenkDiagLock {
  public:
    explicit WenkDiagLock(CWenk_Intf_Diag& diag) : m_Diag(diag) { m_Diag.lock(); }
    ~WenkDiagLock() { m_Diag.unlock(); }
    WenkDiagLock(const WenkDiagLock&) = delete;
    WenkDiagLock& operator=(const WenkDiagLock&) = delete;

  private:
    CWenk_Intf_Diag& m_Diag;
};
