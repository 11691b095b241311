/*
 * Serves one port: raw requests, data queues and their filters, NV configuration and log control
 * for the device behind it. start_service() builds a DiagService and, if it can, a config service
 * on the shared client, and keeps m_Connection so that the client outlives them; until then the
 * request and NV methods report failure. Bus calls run under the bus lock, and exceptions from
 * requests become a failed status. Queue names and subscribed codes live in the shared store, so a
 * change on the bus and its store entry have to stay in step.
 */
#include "Wenk_Intf_Diag.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <new>

#include "ServiceBusProtocol.h"
#include "Wenk_Client.h"
#include "Wenk_Intf.h"
#include "Wenk_Intf_Client.h"
#include "Wenk_Intf_DB.h"
#include "Wenk_Json.h"
#include "Wenk_Text.h"
#include "kora/safe_file.h"
#include "kora/win32_time.h"
#include "kora/winpath.h"

namespace {

// Asks for replies in binary form. They arrive in binaryPayload, the field that CopyReply() hands
// on, so both m_ReturnConfig and new queues carry this flag.
constexpr std::int32_t kBinaryPayload = 128;
constexpr std::int32_t kProtXepi = 1;
constexpr const char* kRawFailure = "Wenk sendRawRequest failed. Size: ";

// Holds the critical section for the length of a scope, so an early return or exception still
// leaves it. Copying is barred because a copy would leave the section a second time.
class SectionGuard {
  public:
    explicit SectionGuard(kora::win32::CRITICAL_SECTION& section) : m_Section(section) {
        kora::win32::EnterCriticalSection(&m_Section);
    }
    ~SectionGuard() { kora::win32::LeaveCriticalSection(&m_Section); }
    SectionGuard(const SectionGuard&) = delete;
    SectionGuard& operator=(const SectionGuard&) = delete;

  private:
    kora::win32::CRITICAL_SECTION& m_Section;
};

std::string Bytes(std::uint32_t length, const std::uint8_t* bytes) {
    return bytes_to_text(length, bytes);
}

}  // namespace

CWenk_Intf_Diag::CWenk_Intf_Diag() {
    m_ReturnConfig.__set_flags(static_cast<Rvo::DiagReturnFlags::type>(kBinaryPayload));
    m_Logger.SetEnabled(true);
    m_Logger.SetName("WENK_INTF_DIAG");
    // Must come before the first set_last_transaction(), which enters this section.
    kora::win32::InitializeCriticalSection(&m_Section);
}

CWenk_Intf_Diag::~CWenk_Intf_Diag() {
    forget_mask_registrations();
    // Queues go before the services, because remove_data_queue() needs m_DiagService to reach the
    // bus. For a key without a queue, the name it registers on lookup is taken out again by the
    // same call.
    for (std::int32_t key = 0; key <= 2; ++key) {
        std::int32_t code = 0;
        remove_data_queue(key, code);
    }
    // Services a caller did not stop go here, under the bus lock their
    // destruction calls need.
    if (m_DiagService || m_DeviceConfigService) {
        WenkDiagLock bus(*this);
        m_DeviceConfigService.reset();
        m_DiagService.reset();
    }
    kora::win32::DeleteCriticalSection(&m_Section);
}

// ---------------------------------------------------------------------------
// Start, stop, identity

bool CWenk_Intf_Diag::start_service(std::int32_t port, const Rvo::DeviceInfo& device,
                                    std::int64_t diagProtocolHandle) {
    // A start for the device already held changes nothing.
    if (device.deviceHandle == m_Device.deviceHandle) {
        return true;
    }
    try {
        CWenkInf* owner = GetOwner();
        CWenk_Intf_Client* wrapper = owner == nullptr ? nullptr : owner->get_client_wrapper();
        // Without a wrapper nothing can be built, so the answer is whether a service exists from
        // before.
        if (wrapper == nullptr) {
            return m_DiagService != nullptr;
        }
        Wenk::Client* client = wrapper->get_client();
        if (client == nullptr) {
            return false;
        }
        const ConnectionFlags flags = GetStore()->get_connection_flags();
        {
            WenkDiagLock bus(*this);
            // Built in a local first and moved into m_DiagService only when it has a client, so a
            // failed attempt leaves an existing service as it was.
            auto service = std::make_unique<Wenk::DiagService>(
                port, *client, device.deviceHandle, diagProtocolHandle, flags.openVstrPort,
                flags.enableDefaultVstrConfiguration, flags.enableHdlcOnly);
            if (!service->has_client()) {
                return false;
            }
            m_DiagService = std::move(service);
            // The service works on a client it does not own, and get_client() only lends its
            // pointer. This share keeps the client alive even when the wrapper retires the
            // connection.
            m_Connection = client->shared_from_this();
        }
        for (const Rvo::ProtocolInfo& protocol : device.protocols) {
            // The first protocol of this type supplies the handle for the config service options
            // below.
            if (static_cast<std::int32_t>(protocol.protocolType) == kProtXepi) {
                m_XepiProtocolHandle = protocol.protocolHandle;
                break;
            }
        }
        kora::win32::Sleep(1);
        if (!m_DiagService) {
            return false;
        }
        m_DiagProtocolHandle = diagProtocolHandle;
        m_Port = port;
        m_Device = device;
        m_Interceptor.set_owner(this);
        m_Interceptor.SetOwner(owner);

        // The config service gets fixed options, whatever the connection flags in the store say;
        // those apply to the DiagService above.
        Rvo::DiagConnectionOptions diagOptions;
        diagOptions.__set_protocolHandle(diagProtocolHandle);
        diagOptions.__set_enableDefaultVstrConfiguration(false);
        diagOptions.__set_openVstrPort(false);
        diagOptions.__set_enableHdlcOnly(true);
        Rvo::XepiConnectionOptions xepiOptions;
        xepiOptions.__set_protocolHandle(m_XepiProtocolHandle);
        Rvo::DeviceConfigConnectionOptions options;
        options.__set_diagConnectionOptions(diagOptions);
        options.__set_xepiConnectionOptions(xepiOptions);
        {
            WenkDiagLock bus(*this);
            auto service =
                std::make_unique<Wenk::DeviceConfigService_V2>(*client, device.deviceHandle, options);
            // A config service without a client is dropped but does not fail the start: the result
            // rests on m_DiagService alone, and the NV methods then return 0.
            if (service->has_client()) {
                m_DeviceConfigService = std::move(service);
            }
        }
        m_Started = m_DiagService != nullptr;
        return m_DiagService != nullptr;
    } catch (...) {
        return m_DiagService != nullptr;
    }
}

std::int32_t CWenk_Intf_Diag::get_port() {
    return m_Port;
}

std::int64_t CWenk_Intf_Diag::get_device_handle() {
    return m_Device.deviceHandle;
}

Wenk::DiagService* CWenk_Intf_Diag::get_diag_service() {
    // Hidden until m_Started is set, even if the service is already built. set_started(false)
    // hides it again without ending it.
    return m_Started ? m_DiagService.get() : nullptr;
}

int CWenk_Intf_Diag::stop_service() {
    if (m_DiagService) {
        WenkDiagLock bus(*this);
        // The store entry becomes null before the service goes, so find_port_by_device() no longer
        // matches this port. A second stop finds no service and does nothing.
        GetStore()->set_diag(m_Port, nullptr);
        m_DeviceConfigService.reset();
        m_DiagService.reset();
    }
    return 1;
}

bool CWenk_Intf_Diag::is_started() {
    return m_Started;
}

void CWenk_Intf_Diag::set_started(bool started) {
    m_Started = started;
}

void CWenk_Intf_Diag::report_message(std::int32_t level, const std::string& text) {
    // Without an owner there is nowhere to send the text, and it is dropped.
    if (CWenkInf* owner = GetOwner()) {
        owner->push_message(level, text, m_Port);
    }
}

std::string CWenk_Intf_Diag::get_dump_file_name() {
    // No separator is added, so m_DumpFolder has to end with one: dumps/ and port 7 give
    // dumps/COM_7. No file extension is added either.
    std::string name = m_DumpFolder + "COM_" + std::to_string(m_Port);
    if (m_DumpNameWithTime) {
        name += local_time_text(false);
    }
    return name;
}

void CWenk_Intf_Diag::enable_dump_collection(int /*ignored*/) {
    m_DumpCollectionEnabled = true;
}

bool CWenk_Intf_Diag::is_dump_collection_enabled() {
    return m_DumpCollectionEnabled;
}

bool CWenk_Intf_Diag::get_dump_flag() {
    return m_DumpFlag;
}

std::int32_t CWenk_Intf_Diag::get_dump_value() {
    return m_DumpValueSetting;
}

bool CWenk_Intf_Diag::get_device_json(std::uint32_t& size, char* buffer, std::int32_t& error) {
    Rvo::DeviceInfo device;
    if (CWenkInf* owner = GetOwner()) {
        if (CWenk_Intf_Client* wrapper = owner->get_client_wrapper()) {
            try {
                // Asks the server anew rather than using m_Device, and may build a connection on
                // the way. If the device is not found, the empty record is written.
                wrapper->find_device(m_Device.deviceHandle, device);
            } catch (const std::exception&) {
                device = Rvo::DeviceInfo();  // not listed: the empty record
            }
        }
    }
    return write_device_json(device, size, buffer, error);
}

// ---------------------------------------------------------------------------
// Requests

bool CWenk_Intf_Diag::CopyReply(const std::string& payload, std::uint32_t& responseLength,
                                std::uint8_t* response, std::uint32_t capacity) {
    // A reply is copied whole or not at all: 10 bytes for a capacity of 8 give length 0 and false,
    // with the buffer untouched. An empty payload succeeds even with a null buffer.
    if (payload.size() > capacity || (response == nullptr && !payload.empty())) {
        responseLength = 0;
        return false;
    }
    if (!payload.empty()) {
        std::memcpy(response, payload.data(), payload.size());
    }
    responseLength = static_cast<std::uint32_t>(payload.size());
    return true;
}

// The return value and status answer different questions. A return of 1 can come with status 1,
// for instance when no service exists or the reply does not fit; an exception during the bus call
// gives 0.
int CWenk_Intf_Diag::send_raw_request(std::uint32_t requestLength, const std::uint8_t* request,
                                      std::int32_t timeout, std::uint32_t& responseLength,
                                      std::uint8_t* response, std::int32_t& status,
                                      std::uint32_t& elapsedMs) {
    // The clock starts before the lock is taken, so elapsedMs includes the wait for the bus.
    // get_async_response() starts its clock once it holds the lock.
    const kora::win32::DWORD started = kora::win32::GetTickCount();
    m_LastStatus = 1;
    // responseLength comes in as the buffer size and goes out as the reply length, so the size has
    // to be saved before anything overwrites it.
    const std::uint32_t capacity = responseLength;
    // The interceptor is asked first. If it answers, the request never reaches the bus, and both
    // directions are logged as hex.
    if (request != nullptr &&
        m_Interceptor.intercept(true, m_Port, 0, requestLength, request, responseLength, response)) {
        m_Logger.Log("BRIX_WENK intercept");
        m_Logger.Log("SEND ( " + std::to_string(requestLength) +
                     " ): " + Wenk::hex_text(Bytes(requestLength, request)));
        m_Logger.Log("REC ( " + std::to_string(responseLength) +
                     " ): " + Wenk::hex_text(Bytes(responseLength, response)));
        return 1;
    }
    const std::string bytes = Bytes(requestLength, request);
    // The reply and its status stay local: another thread may use this port
    // as soon as the lock is released.
    Rvo::DiagPacket packet;
    std::int32_t result = 1;
    {
        WenkDiagLock bus(*this);
        try {
            if (!m_DiagService) {
                // Writes to result, not status, so the code after the lock carries the failure to
                // the caller in the usual way.
                report_not_connected(responseLength, result);
            } else {
                result = m_DiagService->send_raw_request(bytes, timeout, m_ReturnConfig, packet);
            }
            elapsedMs = kora::win32::TickDiff(kora::win32::GetTickCount(), started);
        } catch (...) {
            // This path returns at once, so status is written directly here.
            report_not_connected(responseLength, status);
            m_LastStatus = 1;
            report_message(0, kRawFailure + std::to_string(requestLength));
            return 0;
        }
    }
    if (result == 0) {
        const std::string& payload = packet.binaryPayload;
        // A payload of exactly kFailedReplySize bytes stands for a failed request, so this test
        // has to come before the copy.
        if (payload.size() == kFailedReplySize) {
            responseLength = 0;
            m_LastStatus = 0;
            report_message(0, kRawFailure + std::to_string(payload.size()));
            return 0;
        }
        // An empty reply counts as failed here although the bus call gave 0; get_async_response()
        // accepts one as a success of length 0.
        if (payload.empty()) {
            responseLength = 0;
            result = 1;
        } else if (!CopyReply(payload, responseLength, response, capacity)) {
            // Longer than the caller's buffer: never copied, a failed reply.
            report_message(0, kRawFailure + std::to_string(payload.size()));
            result = 1;
        }
    } else {
        responseLength = 0;
    }
    m_LastStatus = result;
    status = result;
    return 1;
}

int CWenk_Intf_Diag::send_request_async(std::uint32_t requestLength, const std::uint8_t* request,
                                        std::int64_t& transactionId, std::int32_t& status) {
    // The request is copied before the lock is taken, which keeps that work out of the time the
    // bus is held.
    const std::string bytes = Bytes(requestLength, request);
    WenkDiagLock bus(*this);
    if (!m_DiagService) {
        status = 1;
        return 0;
    }
    try {
        const std::int64_t id = m_DiagService->send_raw_request_async(bytes);
        set_last_transaction(id);
        // Written only on success. The caller passes this id to get_response() or
        // get_async_response() to fetch the reply.
        transactionId = id;
        status = 0;
        return 1;
    } catch (...) {
        status = 1;
        return 0;
    }
}

bool CWenk_Intf_Diag::get_response(std::int64_t transactionId, std::int32_t timeout,
                                   const Rvo::DiagReturns& returns, Rvo::DiagPacket& packet) {
    // The lock is held for the whole fetch, so other users of the bus wait for as long as it
    // takes, up to the timeout or beyond.
    WenkDiagLock bus(*this);
    if (!m_DiagService) {
        return false;
    }
    try {
        const Rvo::DiagReturns configuration = returns;
        const std::int32_t result =
            m_DiagService->get_response_async(transactionId, timeout, configuration, packet);
        m_LastStatus = result;
        return result == 0;
    } catch (...) {
        return false;
    }
}

// Fetches the reply to an earlier send_request_async(). It returns 0 without a service or an id,
// or when the fetch throws; otherwise it returns 1 and status tells the outcome.
int CWenk_Intf_Diag::get_async_response(const std::int64_t* transactionId, std::int32_t timeout,
                                        std::uint32_t& responseLength, std::uint8_t* response,
                                        std::int32_t& status, std::uint32_t& elapsedMs) {
    const std::uint32_t capacity = responseLength;
    Rvo::DiagPacket packet;
    std::int32_t result = 1;
    {
        WenkDiagLock bus(*this);
        if (!m_DiagService || transactionId == nullptr) {
            report_not_connected(responseLength, status);
            return 0;
        }
        const kora::win32::DWORD started = kora::win32::GetTickCount();
        try {
            result = m_DiagService->get_response_async(*transactionId, timeout, m_ReturnConfig, packet);
        } catch (...) {
            // The lock goes with the guard; the caller sees a failed fetch.
            elapsedMs = kora::win32::TickDiff(kora::win32::GetTickCount(), started);
            m_LastStatus = 1;
            report_not_connected(responseLength, status);
            return 0;
        }
        elapsedMs = kora::win32::TickDiff(kora::win32::GetTickCount(), started);
    }
    if (result == 0) {
        // Done after the lock is released, which works because packet is local. A reply too long
        // for the buffer turns the result into 1.
        if (!CopyReply(packet.binaryPayload, responseLength, response, capacity)) {
            report_message(0, kRawFailure + std::to_string(packet.binaryPayload.size()));
            result = 1;
        }
    } else {
        responseLength = 0;
    }
    m_LastStatus = result;
    status = result;
    return 1;
}

// ---------------------------------------------------------------------------
// Data queues and filters

std::string CWenk_Intf_Diag::filter_item_text(std::uint16_t id) {
    // Six characters and the closing zero need 7 bytes, as a 16-bit id has at most four hex
    // digits. Id 5 becomes 0x0005 and 4115 becomes 0x1013, so ids keep one width.
    char text[8];
    std::snprintf(text, sizeof text, "0x%04x", static_cast<unsigned>(id));
    return text;
}

Rvo::DiagPacketFilter& CWenk_Intf_Diag::build_filter(Rvo::DiagPacketFilter& filter, std::int32_t packetType,
                                                     const std::vector<std::uint16_t>& ids,
                                                     std::int32_t /*key*/) {
    std::vector<Rvo::DiagIdFilterItem> items;
    items.reserve(ids.size());
    for (const std::uint16_t id : ids) {
        Rvo::DiagIdFilterItem item;
        item.__set_idOrName(filter_item_text(id));
        items.push_back(std::move(item));
    }
    std::map<Rvo::DiagPacketType::type, std::vector<Rvo::DiagIdFilterItem>> mask;
    // All ids go under the one packet type, so a filter for several types needs several calls.
    mask[static_cast<Rvo::DiagPacketType::type>(packetType)] = std::move(items);
    filter.__set_idOrNameMask(std::move(mask));
    return filter;
}

int CWenk_Intf_Diag::apply_filter(std::int32_t key, std::int32_t packetType,
                                  const std::vector<std::uint16_t>& ids) {
    // An empty list means that there is nothing new to subscribe, so neither the bus nor the pause
    // is needed.
    if (ids.empty()) {
        return 0;
    }
    CWenk_Intf_DB* store = GetStore();
    bool created = false;
    const std::string name = store->get_queue_name(m_Port, key, created);
    Rvo::DiagPacketFilter filter;
    build_filter(filter, packetType, ids, key);
    std::int32_t code = 0;
    // The store decides between the two calls: a name registered just now needs a new queue, while
    // a known one has its filter extended.
    if (created) {
        if (!create_data_queue(name, filter, code)) {
            // Not created: forgotten, so the next filter creates it again
            // rather than adding to a queue the bus does not have.
            store->remove_queue_name(name);
        }
    } else {
        add_data_queue_filter(name, filter, code);
    }
    kora::win32::Sleep(kFilterPauseMs);
    // Tells only that a filter was sent; the code the bus gave is not passed on.
    return 1;
}

// One bus call answering a code, under the bus lock: `find` gives its target
// (looked up under the lock), code 1 without one or when the call throws;
// true for code 0.
template <class Find, class Call>
bool CWenk_Intf_Diag::CodeCall(std::int32_t& code, Find&& find, Call&& call) {
    WenkDiagLock bus(*this);
    code = 1;
    try {
        // Without a target, code keeps the 1 set above, so a missing service and a failed call
        // look the same to the caller.
        if (auto* target = find())
            code = call(*target);
    } catch (...) {
        code = 1;
    }
    return code == 0;
}

bool CWenk_Intf_Diag::add_data_queue_filter(const std::string& queueName, const Rvo::DiagPacketFilter& filter,
                                            std::int32_t& code) {
    return CodeCall(
        code, [this] { return m_DiagService.get(); },
        [&](Wenk::DiagService& service) { return service.add_data_queue_filter(queueName, filter); });
}

bool CWenk_Intf_Diag::remove_data_queue_filter(std::int32_t key, const Rvo::DiagPacketFilter& filter,
                                               std::int32_t& code) {
    CWenk_Intf_DB* store = GetStore();
    if (store == nullptr) {
        return false;
    }
    bool created = false;
    const std::string name = store->get_queue_name(m_Port, key, created);
    {
        WenkDiagLock bus(*this);
        code = 1;
        try {
            if (m_DiagService) {
                code = m_DiagService->remove_data_queue_filter(name, filter);
            }
        } catch (...) {
            code = 1;
        }
        // The codes are forgotten whatever the bus answered, so the next subscription for this key
        // sends all its codes again.
        store->drop_log_codes(m_Port, key);
    }
    return code == 0;
}

bool CWenk_Intf_Diag::remove_data_queue(std::int32_t key, std::int32_t& code) {
    CWenk_Intf_DB* store = GetStore();
    if (store == nullptr) {
        return false;
    }
    // The lookup registers a name when there was none; remove_queue_name() below clears it, so no
    // stray entry is left.
    bool created = false;
    const std::string name = store->get_queue_name(m_Port, key, created);
    {
        WenkDiagLock bus(*this);
        code = 1;
        try {
            if (m_DiagService) {
                code = m_DiagService->remove_data_queue(name);
            }
        } catch (...) {
            code = 1;
        }
        // Both records go even if the bus call failed. The next filter for this key therefore
        // creates a queue instead of adding to one.
        store->drop_log_codes(m_Port, key);
        store->remove_queue_name(name);
    }
    return code == 0;
}

int CWenk_Intf_Diag::set_log_codes(std::int32_t key, std::int32_t mode, std::int32_t ignored1,
                                   std::uint16_t count, const std::uint16_t* codes, std::int32_t ignored2) {
    // Mode 0 is the only one handled; any other returns 0 and leaves the subscriptions alone.
    if (mode != 0) {
        return 0;
    }
    return subscribe_log_codes(key, ignored1, codes, count, ignored2);
}

int CWenk_Intf_Diag::get_data_queue_items(const std::string& queueName, std::int32_t count,
                                          std::int32_t timeout, std::vector<Rvo::DiagPacket>& packets) {
    WenkDiagLock bus(*this);
    if (!m_DiagService) {
        return 1;
    }
    // The count comes from the server: fetched in pieces the protocol
    // accepts, until a piece comes back short.
    constexpr std::int32_t kPiece = ServiceBus::kContainerSizeLimit;
    // A negative count is taken as 0, and the loop then asks the server once for 0 items and
    // stops.
    std::int32_t remaining = std::max(count, 0);
    try {
        do {
            // If the limit were 1000, a count of 2500 would be fetched as 1000, 1000 and 500. The
            // lock stays held across the pieces, so no other holder of it can read from the queue
            // in between.
            const std::int32_t asked = std::min(remaining, kPiece);
            std::vector<Rvo::DiagPacket> piece;
            m_DiagService->get_data_queue_items(queueName, asked, timeout, piece);
            const auto got = static_cast<std::int32_t>(piece.size());
            // Appended to what packets already holds; the caller clears it if a fresh list is
            // wanted.
            packets.insert(packets.end(), std::make_move_iterator(piece.begin()),
                           std::make_move_iterator(piece.end()));
            // The inner minimum keeps remaining from going below 0 if a piece holds more than was
            // asked for.
            remaining -= std::min(got, remaining);
            if (got < asked || asked == 0) {
                break;
            }
        } while (remaining > 0);
    } catch (...) {
        // What came before the failure is kept.
    }
    return 1;
}

int CWenk_Intf_Diag::register_handle(std::int32_t id, void* pointer) {
    if (pointer == nullptr) {
        return 0;
    }
    // The message event is stored once for all ports under kLayerOwner; any other id belongs to
    // this port. Null is refused above, so a registration cannot be cleared this way.
    const std::int32_t owner = id == CWenk_Intf_DB::kMessageEventId ? CWenk_Intf_DB::kLayerOwner : m_Port;
    GetStore()->set_handle(owner, id, pointer);
    return 1;
}

bool CWenk_Intf_Diag::create_data_queue(const std::string& queueName, const Rvo::DiagPacketFilter& filter,
                                        std::int32_t& code) {
    return CodeCall(
        code, [this] { return m_DiagService.get(); },
        [&](Wenk::DiagService& service) {
            Rvo::DiagReturnConfig configuration;
            configuration.__set_flags(static_cast<Rvo::DiagReturnFlags::type>(kBinaryPayload));
            return service.create_data_queue(queueName, filter, configuration);
        });
}

int CWenk_Intf_Diag::subscribe_log_codes(std::int32_t key, std::int32_t /*ignored1*/,
                                         const std::uint16_t* codes, std::uint16_t count,
                                         std::int32_t /*ignored2*/) {
    std::vector<std::uint16_t> fresh;
    // The store filters out codes this port and key already have. If none are left, apply_filter()
    // returns without a bus call.
    GetStore()->add_log_codes(m_Port, key, codes, count, fresh);
    apply_filter(key, 0, fresh);
    return 1;
}

void CWenk_Intf_Diag::report_not_connected(std::uint32_t& responseLength, std::int32_t& status) {
    responseLength = 0;
    status = 1;
}

void CWenk_Intf_Diag::set_last_transaction(std::int64_t transactionId) {
    // A short lock for this one field. send_request_async() enters it while holding the bus lock,
    // so code inside this section must not wait for the bus.
    SectionGuard guard(m_Section);
    m_LastTransaction = transactionId;
}

// ---------------------------------------------------------------------------
// Configuration and logging pass-throughs

int CWenk_Intf_Diag::restore_nv_backup(const std::string& backup, const std::string& serviceProgrammingCode,
                                       bool allowEsnMismatch, bool resetUponCompletion,
                                       std::int32_t resetTimeout, const std::string& filterFileContents) {
    WenkDiagLock bus(*this);
    if (!m_DeviceConfigService) {
        return 0;
    }
    try {
        // The config service gives no result to pass on here: returning without an exception
        // counts as success. The NV methods that follow use the same rule, apart from
        // nv_is_item_supported().
        m_DeviceConfigService->restore_from_xnvk(backup, serviceProgrammingCode, allowEsnMismatch,
                                                 resetUponCompletion, resetTimeout, filterFileContents);
        return 1;
    } catch (...) {
        return 0;
    }
}

// pathAndBuffer comes in as the file path, holds the backup data for a while, and goes out empty
// once the data has been handed to the file, even if writing failed. If the bus call throws, it
// still holds the path.
int CWenk_Intf_Diag::backup_nv_to_file(std::string& pathAndBuffer, const std::string& serviceProgrammingCode,
                                       bool resetUponCompletion, std::int32_t resetTimeout,
                                       const std::string& filterFileContents) {
    if (!m_DeviceConfigService) {
        return 0;
    }
    const std::string path = pathAndBuffer;
    std::string why;
    // Opened before the device is asked, so a path that cannot be written fails without the cost
    // of a backup.
    std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(
        kora::files::OpenStream(kora::win32::WindowsToNativePath(path), "w", &why), &std::fclose);
    if (!file) {
        // errno has to be read before report_message(), since later calls may change it.
        const bool refused = kora::files::IsRefusal(errno);
        report_message(0, "Failed to open the file: " + path);
        if (refused)
            report_message(0, why);
        return 0;
    }
    int result = 1;
    {
        WenkDiagLock bus(*this);
        try {
            // The service works on a copy, so an exception halfway leaves pathAndBuffer as the
            // caller gave it.
            std::string backup = pathAndBuffer;
            m_DeviceConfigService->backup_to_xnvk(backup, serviceProgrammingCode, resetUponCompletion,
                                                  resetTimeout, filterFileContents);
            pathAndBuffer = std::move(backup);
        } catch (...) {
            result = 0;
        }
    }
    if (result == 1) {
        const bool written = std::fwrite(pathAndBuffer.data(), 1, pathAndBuffer.size(), file.get()) ==
                             pathAndBuffer.size();
        // fclose stands first in the test so that it runs even after a short write, and it can
        // itself reveal that buffered data did not reach the file. release() keeps the unique_ptr
        // from closing the stream again.
        if (std::fclose(file.release()) != 0 || !written) {
            report_message(0, "Failed to write the file: " + path);
            result = 0;
        }
        pathAndBuffer.clear();
    }
    return result;
}

int CWenk_Intf_Diag::nv_get_item_definition(std::string& definition, const std::string& item) {
    WenkDiagLock bus(*this);
    if (!m_DeviceConfigService) {
        return 0;
    }
    try {
        m_DeviceConfigService->nv_get_item_definition(definition, item);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CWenk_Intf_Diag::nv_is_item_supported(const std::string& item, std::int32_t subscriptionId) {
    WenkDiagLock bus(*this);
    if (!m_DeviceConfigService) {
        return 0;
    }
    try {
        // The service's answer is the result: 1 supported, 0 not (or failed).
        return m_DeviceConfigService->nv_is_item_supported(item, subscriptionId) ? 1 : 0;
    } catch (...) {
        return 0;
    }
}

int CWenk_Intf_Diag::nv_read_item(Rvo::NvData& data, const std::string& item, std::int32_t subscriptionId,
                                  std::int8_t index, const Rvo::NvReturns& returns) {
    WenkDiagLock bus(*this);
    if (!m_DeviceConfigService) {
        return 0;
    }
    try {
        m_DeviceConfigService->nv_read_item(data, item, subscriptionId, index, returns);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CWenk_Intf_Diag::nv_set_item(const std::string& item, const std::string& valueList,
                                 std::int32_t subscriptionId) {
    WenkDiagLock bus(*this);
    if (!m_DeviceConfigService) {
        return 0;
    }
    try {
        m_DeviceConfigService->nv_set_item(item, valueList, subscriptionId);
        return 1;
    } catch (...) {
        return 0;
    }
}

int CWenk_Intf_Diag::nv_get_all_items(std::vector<Rvo::NvItem>& items) {
    WenkDiagLock bus(*this);
    if (!m_DeviceConfigService) {
        return 0;
    }
    try {
        m_DeviceConfigService->nv_get_all_items(items);
        return 1;
    } catch (...) {
        return 0;
    }
}

bool CWenk_Intf_Diag::set_logging_mask_file(std::uint32_t pathLength, const char* path, std::int32_t& code) {
    // The path is taken by length, before the lock. An exception here would reach the caller,
    // whereas one from the bus call becomes code 1.
    const std::string text = bytes_to_text(pathLength, path);
    return CodeCall(
        code, [this] { return m_DiagService.get(); },
        [&](Wenk::DiagService& service) { return service.set_logging_mask(text); });
}

// Null without an owner or a wrapper. Otherwise get_client() may replace a broken connection, so
// this can take time and take the bus lock itself.
Wenk::Client* CWenk_Intf_Diag::BusClient() {
    CWenkInf* owner = GetOwner();
    CWenk_Intf_Client* wrapper = owner == nullptr ? nullptr : owner->get_client_wrapper();
    return wrapper == nullptr ? nullptr : wrapper->get_client();
}

bool CWenk_Intf_Diag::start_logging(std::int32_t& code) {
    // The capture calls BusClient() while the arguments are being built, so any reconnecting is
    // over before CodeCall() takes the bus lock. reset_log_files() and reset_phone() work the same
    // way.
    return CodeCall(
        code, [client = BusClient()] { return client; },
        [](Wenk::Client& client) { return client.start_logging(); });
}

bool CWenk_Intf_Diag::reset_log_files(std::int32_t& code) {
    return CodeCall(
        code, [client = BusClient()] { return client; },
        [](Wenk::Client& client) { return client.reset_log_files(); });
}

bool CWenk_Intf_Diag::annotate_log(std::uint32_t messageIdLow, std::uint32_t messageIdHigh,
                                   const char* annotation, std::int32_t& code) {
    // An empty or null annotation counts as done: code 0 and true, with no client looked up.
    const std::string text = annotation == nullptr ? std::string() : std::string(annotation);
    // The high half is widened before the shift, because shifting a 32-bit value by 32 is
    // undefined. High 1 and low 2 give 4294967298.
    const std::int64_t messageId =
        static_cast<std::int64_t>((static_cast<std::uint64_t>(messageIdHigh) << 32) | messageIdLow);
    Wenk::Client* client = text.empty() ? nullptr : BusClient();
    {
        WenkDiagLock bus(*this);
        code = 0;
        if (!text.empty()) {
            // From here failure is assumed, so a missing client also ends as code 1.
            code = 1;
            try {
                if (client != nullptr) {
                    code = client->log_annotation(text, messageId, m_DiagProtocolHandle);
                }
            } catch (...) {
                code = 1;
            }
        }
    }
    return code == 0;
}

bool CWenk_Intf_Diag::save_log_files(const char* path, std::int32_t& code) {
    // Follows annotate_log(): no path means nothing to do and code 0, and the client is fetched
    // before the lock.
    const std::string text = path == nullptr ? std::string() : std::string(path);
    Wenk::Client* client = text.empty() ? nullptr : BusClient();
    {
        WenkDiagLock bus(*this);
        code = 0;
        if (!text.empty()) {
            code = 1;
            try {
                if (client != nullptr) {
                    std::vector<std::string> saved;
                    // The one entry pairs this port's diag protocol with the target path. The file
                    // names that come back in saved are not passed on.
                    code = client->save_log_files_with_filenames(saved, {{m_DiagProtocolHandle, text}});
                }
            } catch (...) {
                code = 1;
            }
        }
    }
    return code == 0;
}

int CWenk_Intf_Diag::get_pakrin_state(int /*ignored*/, std::int32_t& code) {
    {
        WenkDiagLock bus(*this);
        try {
            if (m_DiagService) {
                int state = 0;
                m_DiagService->get_pakrin_state(state);
            }
        } catch (...) {
        }
    }
    code = 0;
    return 1;
}

int CWenk_Intf_Diag::load_pakrin_file(const char* path, std::int32_t& code) {
    const std::string text = path == nullptr ? std::string() : std::string(path);
    {
        WenkDiagLock bus(*this);
        try {
            if (!text.empty() && m_DiagService) {
                m_DiagService->load_pakrin_file(text);
            }
        } catch (...) {
        }
    }
    code = 0;
    return 1;
}

bool CWenk_Intf_Diag::reset_phone(std::int32_t resetTimeout, std::int32_t& code) {
    // Goes through the client, not the DiagService, so it needs a connection and the device handle
    // but no started service.
    return CodeCall(
        code, [client = BusClient()] { return client; },
        [&](Wenk::Client& client) { return client.reset_phone(m_Device.deviceHandle, resetTimeout); });
}

// ---------------------------------------------------------------------------
// The bus lock and the rest

void CWenk_Intf_Diag::lock() {
    CWenkInf* owner = GetOwner();
    CWenk_Intf_Client* wrapper = owner == nullptr ? nullptr : owner->get_client_wrapper();
    // The fallback 1 is the number mutex_key() returns, so the key is the same with or without a
    // wrapper.
    const std::int32_t key = wrapper == nullptr ? 1 : wrapper->mutex_key();
    kora::win32::HANDLE mutex = owner == nullptr ? nullptr : owner->get_port_mutex(key);
    // Without an owner or a mutex nothing is locked, and the caller goes on unprotected by it.
    if (mutex != nullptr) {
        kora::win32::WaitForSingleObject(mutex, kora::win32::INFINITE);
    }
}

void CWenk_Intf_Diag::unlock() {
    // Finds the mutex by the same path as lock(), so the owner must not change in between;
    // otherwise the mutex taken would not be the one released.
    CWenkInf* owner = GetOwner();
    CWenk_Intf_Client* wrapper = owner == nullptr ? nullptr : owner->get_client_wrapper();
    const std::int32_t key = wrapper == nullptr ? 1 : wrapper->mutex_key();
    kora::win32::HANDLE mutex = owner == nullptr ? nullptr : owner->get_port_mutex(key);
    if (mutex != nullptr) {
        kora::win32::ReleaseMutex(mutex);
    }
}

void CWenk_Intf_Diag::forget_mask_registrations() {
    GetStore()->drop_mask_registrations(m_Port);
}

bool CWenk_Intf_Diag::connection_broken() {
    // False before a start, after stop_service() and after take_connection(), so true means a live
    // service sits on a dead connection.
    return m_DiagService != nullptr && m_Connection != nullptr && m_Connection->is_broken();
}

std::shared_ptr<Wenk::Client> CWenk_Intf_Diag::take_connection() {
    // Moves this port's share out and leaves m_Connection empty, so the caller decides when the
    // client may go. Services still built on the client need that share kept until they are
    // stopped.
    return std::move(m_Connection);
}
