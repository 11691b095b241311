/*
 * Turns notifications of the client connection into log lines, state changes and payload
 * deliveries. The cb functions enter the client's callback table through register_callbacks; for
 * responses and queue updates they just store a record and set an event, and two pump threads then
 * fetch the data under the bus lock and call the port's callback after releasing it. The store
 * holds the queues and the pump records that link both sides. Diag objects are looked up and used
 * under the bus lock or the diag lifetime lock. stop_pumps must run before the client's pump
 * records go away, because each thread works on its record by reference.
 */
#include "Wenk_Pumps.h"

#include <atomic>
#include <vector>

#include "Wenk_Intf.h"
#include "Wenk_Intf_Client.h"
#include "Wenk_Intf_DB.h"
#include "Wenk_Intf_Diag.h"
#include "Wenk_Logger.h"
#include "kora/win32_sync.h"
#include "kora/win32_thread.h"
#include "kora/win32_time.h"

namespace {

using kora::win32::DWORD;
using kora::win32::HANDLE;

// Atomic because callbacks read it without a lock while set_callback_log_enabled may change it
// from another thread.
std::atomic<bool> g_CallbackLogEnabled{true};

constexpr std::int32_t kBinaryPayload = 128;
constexpr std::int32_t kProtDiag = 0;
constexpr std::int32_t kProtLoamer = 3;
constexpr std::int32_t kConnectionStatusConnected = 3;
// Pumps 0 (responses) and 1 (queue updates) get threads. kDumpPump is index 2 and so lies outside
// the range that start_pumps serves.
constexpr int kPumpCount = 2;
constexpr int kDumpPump = 2;
constexpr DWORD kPumpStackBytes = 4096;
const char* const kCallbackNotFound = "[CRITICAL] ASYNC BRIX CALLBACK not found";
const char* const kEquals = "===================================================";

// A payload to hand to a port's callback once the bus lock is released.
struct Delivery {
    std::int32_t port = 0;
    WenkAsyncCallbackFunction callback = nullptr;
    std::vector<std::string> payloads;
};

// The store keeps the function pointer as a plain handle, hence the cast. Both pumps test the
// result for null before they deliver.
WenkAsyncCallbackFunction PortCallback(CWenk_Intf_DB& store, std::int32_t port) {
    return reinterpret_cast<WenkAsyncCallbackFunction>(store.get_handle(port, CWenk_Intf_DB::kAsyncCallbackId));
}

// Calls the port once per payload, in order. The callback must not be null, and the data pointer
// is good only during the call, because the payloads belong to the delivery.
void Deliver(const Delivery& delivery) {
    for (const std::string& payload : delivery.payloads) {
        delivery.callback(delivery.port, 0, static_cast<int>(payload.size()),
                          reinterpret_cast<const std::uint8_t*>(payload.data()));
    }
}

// Does nothing when the store has no record for the index or its event is null, as is the case
// after stop_pumps has put an empty record there. The queued item then simply stays in the store.
void SignalPump(CWenk_Intf_DB& store, std::int32_t index) {
    PumpRecord record;
    if (store.get_pump_record(index, record) && record.notify != nullptr) {
        kora::win32::SetEvent(record.notify);
    }
}

// Waits for the stop or the notify event; true for notify.
bool WaitForWork(const PumpRecord& record) {
    // The stop event comes first because the wait reports the lowest signalled index: with both
    // events set the result is WAIT_OBJECT_0, and the pump ends instead of taking more work. A
    // failed wait also gives false and ends the pump.
    const HANDLE handles[2] = {record.stop, record.notify};
    return kora::win32::WaitForMultipleObjects(2, handles, FALSE, kora::win32::INFINITE) ==
           kora::win32::WAIT_OBJECT_0 + 1;
}

// The stop event resets itself when a wait succeeds, so true is reported once per signal and the
// caller has to return at once; going back to WaitForWork would block with the signal already used
// up.
bool StopRequested(const PumpRecord& record, DWORD waitMs) {
    return kora::win32::WaitForSingleObject(record.stop, waitMs) == kora::win32::WAIT_OBJECT_0;
}

std::string StateName(CWenk_Intf_DB* store, std::int32_t value) {
    return store == nullptr ? std::string() : store->get_enum_name(CWenk_Intf_DB::kNamesProtocolState, value);
}

std::string TypeName(CWenk_Intf_DB* store, std::int32_t value) {
    return store == nullptr ? std::string() : store->get_enum_name(CWenk_Intf_DB::kNamesProtocolType, value);
}

// The diag object of the device's port (null when none); the caller holds
// the diag lifetime lock.
CWenk_Intf_Diag* DiagOfDevice(CWenkInf& inf, const Rvo::DeviceInfo& device) {
    // The lambda gives the store a way to read the device handle of a diag object. Without a
    // matching port the result is null, which callers treat as nothing to update.
    std::int32_t port = 0;
    const bool known = inf.GetStore()->find_port_by_device(
        device, port, [](CWenk_Intf_Diag* diag) { return diag->get_device_handle(); });
    return known ? inf.find_diag_by_port(port) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// The callback-log line

void callback_log(const std::string& text) {
    // The switch governs the log line only: callbacks that also queue work or change state do so
    // with the log off as well.
    if (g_CallbackLogEnabled) {
        CLogger& logger = CLogger::Instance();
        logger.Write("[Wenk CB]" + text + "\n", 4);
        logger.Flush();
    }
}

void set_callback_log_enabled(bool enabled) {
    g_CallbackLogEnabled = enabled;
}

bool is_callback_log_enabled() {
    return g_CallbackLogEnabled;
}

// ---------------------------------------------------------------------------
// Callbacks

void cbAsyncResponse(WenkThrift::UserData, std::int64_t protocolHandle, std::int64_t transactionId) {
    callback_log("[cbAsyncResponse] Prot Hnd: " + std::to_string(protocolHandle) +
                 "/ TransId: " + std::to_string(transactionId));
    if (CWenkInf* inf = PeekWenkInf()) {
        CWenk_Intf_DB* store = inf->GetStore();
        // The record goes in before the event is set. In the other order the pump could wake, find
        // the queue empty and sleep again with the response left behind.
        store->push_async_response(AsyncResponseRecord{protocolHandle, transactionId});
        SignalPump(*store, 0);
    }
}

void cbDataQueueUpdated(WenkThrift::UserData, const std::string& queueName, std::int32_t count) {
    callback_log("[cbDataQueueUpdated] DataQueue: " + queueName + " / queueSz: " + std::to_string(count));
    if (CWenkInf* inf = PeekWenkInf()) {
        CWenk_Intf_DB* store = inf->GetStore();
        // Stored before the signal, for the same reason as in cbAsyncResponse. Only name and count
        // are kept; the items themselves are fetched later by pump_data_queues.
        store->push_queue_update(QueueUpdateRecord{queueName, count});
        SignalPump(*store, 1);
    }
}

void cbDeviceConnected(WenkThrift::UserData, const Rvo::DeviceInfo& device) {
    callback_log("cbDeviceConnected");
    CWenkInf* inf = PeekWenkInf();
    if (inf == nullptr) {
        return;
    }
    // The device counts as connected whatever protocols it lists; the diag object is marked as
    // started only if the loop below finds a diag protocol in the connected state.
    inf->set_device_connected(true);
    bool connectedDiag = false;
    for (const Rvo::ProtocolInfo& protocol : device.protocols) {
        if (static_cast<std::int32_t>(protocol.protocolType) == kProtDiag &&
            static_cast<std::int32_t>(protocol.connectionStatus) == kConnectionStatusConnected) {
            connectedDiag = true;
            break;
        }
    }
    if (!connectedDiag) {
        return;
    }
    // Held until the function returns, so the object found stays alive while it is changed.
    auto lifetime = inf->lock_diag_lifetime();
    if (CWenk_Intf_Diag* diag = DiagOfDevice(*inf, device)) {
        diag->set_started(true);
    }
}

void cbDeviceDisconnected(WenkThrift::UserData, const Rvo::DeviceInfo& device) {
    CWenkInf* inf = PeekWenkInf();
    // Declared empty at function level so that the lock, once taken, covers both the look-up here
    // and the use of diag at the end. With no interface object there is nothing to lock.
    std::unique_lock<std::recursive_mutex> lifetime;
    CWenk_Intf_Diag* diag = nullptr;
    if (inf != nullptr) {
        lifetime = inf->lock_diag_lifetime();
        diag = DiagOfDevice(*inf, device);
    }
    // Reached both when there is no interface object and when no diag object matches the device.
    // It writes to the logger directly, so the line lacks the "[Wenk CB]" mark.
    if (diag == nullptr && g_CallbackLogEnabled) {
        CLogger::Instance().Write("Get_Diag_Object is NULL", 4);
    }
    callback_log("cbDeviceDisconnected");
    if (inf == nullptr) {
        return;
    }
    inf->set_device_connected(false);
    if (diag != nullptr) {
        diag->set_started(false);
        // Mask registrations do not outlast the device connection in this layer, so they are
        // dropped together with the started state.
        diag->forget_mask_registrations();
    }
}

void cbProtocolStateChange(WenkThrift::UserData, std::int64_t protocolHandle, std::int32_t state) {
    CWenkInf* inf = PeekWenkInf();
    CWenk_Intf_DB* store = inf == nullptr ? nullptr : inf->GetStore();
    // The text shows just the low 32 bits as a signed number: handle 0x100000005 reads 5 and
    // 0xFFFFFFFF reads -1. The look-up below uses the full 64-bit handle.
    const auto low = static_cast<std::int32_t>(static_cast<std::uint32_t>(protocolHandle & 0xFFFFFFFF));
    const std::string text = "[ProtocolStateChange] Protocol Handle " + std::to_string(low) + " / To " +
                             std::to_string(state) + " = " + StateName(store, state);
    callback_log(text);
    if (inf == nullptr) {
        return;
    }
    auto lifetime = inf->lock_diag_lifetime();
    if (CWenk_Intf_Diag* diag = inf->find_diag_by_protocol(protocolHandle)) {
        // State 0 is the one that counts as started; any other value marks the object as stopped.
        // This is a different test from the connection status 3 that cbDeviceConnected looks for.
        diag->set_started(state == 0);
        diag->report_message(1, text);
    }
}

void cbProtocolAdded(WenkThrift::UserData, const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol) {
    CWenkInf* inf = PeekWenkInf();
    CWenk_Intf_DB* store = inf == nullptr ? nullptr : inf->GetStore();
    const auto type = static_cast<std::int32_t>(protocol.protocolType);
    const auto status = static_cast<std::int32_t>(protocol.connectionStatus);
    callback_log(" Prot Handle: " + std::to_string(protocol.protocolHandle) + "Protocol Add. " +
                 TypeName(store, type) + device.description + " / " + protocol.description +
                 " / ChangeTo: " + std::to_string(status) + " = " + StateName(store, status));
    if (inf == nullptr) {
        return;
    }
    // A Loamer protocol is taken as the sign of a crash. A dump request is queued only if the
    // store has a dump configuration for this device handle; otherwise a log line is the sole
    // effect.
    if (type == kProtLoamer) {
        callback_log(kEquals);
        callback_log("Protocol LOAMER - Possible Crash Detected");
        callback_log(kEquals);
        DumpConfig configuration;
        if (store->get_dump_config(device.deviceHandle, configuration)) {
            store->push_dump_request(DumpRequestRecord{device, protocol});
            // No pump serves crash records in this layer: they stay queued.
            SignalPump(*store, kDumpPump);
        } else {
            callback_log("Dump collection is not configured");
        }
    } else if (type == kProtDiag) {
        auto lifetime = inf->lock_diag_lifetime();
        // Searched by protocol handle, not by device as in cbDeviceConnected, so only the object
        // that uses this very protocol is marked as started.
        if (CWenk_Intf_Diag* diag = inf->find_diag_by_protocol(protocol.protocolHandle)) {
            callback_log("DIAG SetAvailability TRUE");
            diag->set_started(true);
        }
    }
}

// Only logs. The started state of a diag object is cleared by cbDeviceDisconnected or by a state
// change, not here.
void cbProtocolRemoved(WenkThrift::UserData, const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol) {
    CWenkInf* inf = PeekWenkInf();
    CWenk_Intf_DB* store = inf == nullptr ? nullptr : inf->GetStore();
    const auto status = static_cast<std::int32_t>(protocol.connectionStatus);
    callback_log(" Prot Handle: " + std::to_string(protocol.protocolHandle) + "Protocol Del. " + device.description +
                 " / " + protocol.description + " / ChangeFrom: " + std::to_string(status) + " = " +
                 StateName(store, status));
}

void cbMessage(WenkThrift::UserData, std::int32_t level, const std::string& location, const std::string& title,
               const std::string& description) {
    const std::string text = "[MSG CB] Level: " + std::to_string(level) + ". Location: " + location +
                             ", Title: " + title + ", Description: " + description + "\n";
    callback_log(text);
    // The message goes to the layer's own port even when the callback log is switched off.
    if (CWenkInf* inf = PeekWenkInf()) {
        inf->push_message(1, text, CWenkInf::kLayerPort);
    }
}

// Like the other service, data view and missing-file callbacks below, this one leaves a log line
// and changes no state.
void cbServiceAvailable(WenkThrift::UserData, const std::string& serviceName, std::int64_t deviceHandle) {
    callback_log("[Service Available] ServiceName: " + serviceName + ". Dev Handle: " + std::to_string(deviceHandle) +
                 "\n");
}

void cbServiceEnded(WenkThrift::UserData, const std::string& serviceName, std::int64_t deviceHandle) {
    callback_log("[Service Ended] ServiceName: " + serviceName + ". Dev Handle: " + std::to_string(deviceHandle) +
                 "\n");
}

void cbServiceEvent(WenkThrift::UserData, const std::string& serviceName, std::int64_t eventId,
                    const std::string& event) {
    callback_log("[Service EVENT] ServiceName: " + serviceName + " Event: " + event +
                 ". EventId: " + std::to_string(eventId));
}

void cbDataViewUpdated(WenkThrift::UserData, const std::string& viewName, std::int32_t size, bool finished) {
    callback_log("[DataViewUpdated] ViewName: " + viewName + " viewSize: " + std::to_string(size) +
                 ". Finished: " + (finished ? "TRUE" : "FALSE") + "\n");
}

void cbMissingPakrinFile(WenkThrift::UserData, const std::string& identifier) {
    callback_log("[MissingPakrinFile] missingFileGuid: " + identifier + "\n");
}

// ---------------------------------------------------------------------------
// Pumps

DWORD pump_async_responses(kora::win32::LPVOID argument) {
    const PumpRecord& record = *static_cast<const PumpRecord*>(argument);
    Rvo::DiagReturns returns;
    // Built once and reused: each get_response call asks for the binary payload, the one part of
    // the packet used below.
    returns.__set_flags(static_cast<Rvo::DiagReturnFlags::type>(kBinaryPayload));
    while (WaitForWork(record)) {
        // Has to come before the queue is emptied. A response that arrives during the loop sets
        // the event again and causes another round; a reset after the loop could wipe out that
        // signal.
        kora::win32::ResetEvent(record.notify);
        CWenkInf* inf = PeekWenkInf();
        if (inf == nullptr) {
            continue;
        }
        CWenk_Intf_DB* store = inf->GetStore();
        CWenk_Intf_Client* wrapper = inf->get_client_wrapper();
        AsyncResponseRecord pending;
        while (store->pop_async_response(pending)) {
            // New for each response, so a callback or payload from the previous one cannot be
            // delivered again.
            Delivery delivery;
            {
                // Held from the look-up to the end of the fetch: the object
                // cannot be destroyed in between.
                WenkBusLock bus(*wrapper);
                CWenk_Intf_Diag* diag = inf->find_diag_by_protocol(pending.protocolHandle);
                if (diag == nullptr) {
                    // Drops a response whose protocol no longer has a diag object. Leaving the
                    // block releases the bus lock, and the loop goes on with the next record.
                    continue;
                }
                inf->front().Log("get_AsyncResponse");
                Rvo::DiagPacket packet;
                diag->get_response(pending.transactionId, 1, returns, packet);
                // An empty payload is not passed on, so the port gets no call for it.
                if (!packet.binaryPayload.empty()) {
                    delivery.port = diag->get_port();
                    delivery.callback = PortCallback(*store, delivery.port);
                    if (delivery.callback == nullptr) {
                        inf->front().Log(kCallbackNotFound);
                    } else {
                        delivery.payloads.push_back(std::move(packet.binaryPayload));
                    }
                }
            }
            // The bus lock is free by now, so a slow callback does not keep other users of the bus
            // waiting.
            if (delivery.callback != nullptr) {
                Deliver(delivery);
            }
            // Waits up to 1 ms for the stop event, which also puts a short pause between
            // responses. On a stop, records still queued stay in the store.
            if (StopRequested(record, 1)) {
                return 0;
            }
        }
    }
    return 0;
}

// Thread body of pump 1, built like pump_async_responses, but one record can yield many payloads.
DWORD pump_data_queues(kora::win32::LPVOID argument) {
    const PumpRecord& record = *static_cast<const PumpRecord*>(argument);
    while (WaitForWork(record)) {
        kora::win32::ResetEvent(record.notify);
        CWenkInf* inf = PeekWenkInf();
        if (inf == nullptr) {
            continue;
        }
        CWenk_Intf_DB* store = inf->GetStore();
        CWenk_Intf_Client* wrapper = inf->get_client_wrapper();
        // Every pending update is served per wake-up: notifications that
        // arrived together woke the pump once.
        QueueUpdateRecord pending;
        while (store->pop_queue_update(pending)) {
            Delivery delivery;
            {
                WenkBusLock bus(*wrapper);
                std::int32_t key = 0;
                CWenk_Intf_Diag* diag = inf->find_diag_by_queue(pending.name, key);
                if (diag != nullptr) {
                    std::vector<Rvo::DiagPacket> packets;
                    // Asks for as many items as the notification counted, so one update with a
                    // count of 5 can lead to up to 5 calls of the port's callback.
                    diag->get_data_queue_items(pending.name, pending.size, 0, packets);
                    if (!packets.empty()) {
                        delivery.port = diag->get_port();
                        delivery.callback = PortCallback(*store, delivery.port);
                        if (delivery.callback == nullptr) {
                            inf->front().Log(kCallbackNotFound);
                        } else {
                            // Packets are passed on in the order received. Unlike in pump 0, one
                            // with an empty payload is delivered too, with length 0.
                            for (Rvo::DiagPacket& packet : packets) {
                                delivery.payloads.push_back(std::move(packet.binaryPayload));
                            }
                        }
                    }
                }
            }
            if (delivery.callback != nullptr) {
                Deliver(delivery);
            }
            // Only polls, without the 1 ms pause of pump 0, so a long backlog can still be cut
            // short between two updates.
            if (StopRequested(record, 0)) {
                return 0;
            }
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// The wrapper's pump and callback operations

void CWenk_Intf_Client::start_pumps() {
    using namespace kora::win32;
    CWenk_Intf_DB* store = GetStore();
    for (int index = 0; index < kPumpCount; ++index) {
        PumpRecord& record = m_PumpRecords[index];
        // Both events reset themselves when a wait succeeds and start unsignalled, so a new pump
        // sleeps until its first notification.
        record.stop = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (record.stop == nullptr) {
            m_Front.Log("Event Stop Creation Failure: " + std::to_string(GetLastError()));
        }
        record.notify = CreateEventA(nullptr, FALSE, FALSE, nullptr);
        if (record.notify == nullptr) {
            m_Front.Log("Event Notify Creation Failure: " + std::to_string(GetLastError()));
        }
        record.reserved = 0;
        record.thread = nullptr;
        // A pump needs both events, since WaitForWork waits on the pair. If one is missing no
        // thread is created, and stop_pumps still closes the other.
        if (record.stop != nullptr && record.notify != nullptr) {
            // The stack size is a wish the platform layer does not honour.
            record.thread = CreateThread(nullptr, kPumpStackBytes,
                                         index == 0 ? &pump_async_responses : &pump_data_queues, &record,
                                         CREATE_SUSPENDED, nullptr);
        }
        // The thread was created suspended so that its record is in the store before it runs.
        // Until then the callbacks cannot signal this pump.
        store->set_pump_record(index, record);
        if (record.thread != nullptr) {
            ResumeThread(record.thread);
        }
    }
}

// Stops the pumps one after the other and waits without a time limit. It must not be called from a
// pump thread, and so not from a port callback that a pump runs, because the thread would wait for
// itself. The caller must not hold the bus lock either: a pump that needs the lock would never get
// to its stop check.
void CWenk_Intf_Client::stop_pumps() {
    using namespace kora::win32;
    CWenk_Intf_DB* store = GetStore();
    for (int index = 0; index < kPumpCount; ++index) {
        PumpRecord& record = m_PumpRecords[index];
        if (record.thread != nullptr) {
            SetEvent(record.stop);
        }
        // Nothing signals these events once the store forgets them.
        store->set_pump_record(index, PumpRecord{});
        if (record.thread != nullptr) {
            // The handles are closed only after the thread has ended, since it waits on both
            // events until then. Each is set to null afterwards, so a second call finds nothing to
            // stop or close.
            WaitForSingleObject(record.thread, INFINITE);
            CloseHandle(record.thread);
            record.thread = nullptr;
        }
        if (record.notify != nullptr) {
            CloseHandle(record.notify);
            record.notify = nullptr;
        }
        if (record.stop != nullptr) {
            CloseHandle(record.stop);
            record.stop = nullptr;
        }
    }
}

// Tells whether a thread handle is held, not whether the thread still runs: a pump that has left
// its loop counts as running until stop_pumps.
bool CWenk_Intf_Client::pumps_running() {
    return m_PumpRecords[0].thread != nullptr || m_PumpRecords[1].thread != nullptr;
}

namespace {

// The order in which the table is filled and emptied.
constexpr int kRegistrationOrder[] = {
    WenkThrift::kAsyncResponse,     WenkThrift::kDataQueueUpdated, WenkThrift::kDeviceDisconnected,
    WenkThrift::kDeviceConnected,   WenkThrift::kProtocolStateChange, WenkThrift::kProtocolAdded,
    WenkThrift::kProtocolRemoved,   WenkThrift::kServiceAvailable, WenkThrift::kServiceEnded,
    WenkThrift::kServiceEvent,      WenkThrift::kDataViewUpdated,  WenkThrift::kMissingPakrinFile,
    WenkThrift::kMessage};

// The wrapper type chosen for each id selects the variant member and so the signature. Ids can
// share one: added and removed protocols both use ProtocolChangeCallback. An id without a case
// gives the empty value, the same that remove_callbacks stores to clear an entry.
WenkThrift::CallbackFunction CallbackOf(int id) {
    using namespace WenkThrift;
    switch (id) {
        case kProtocolAdded:
            return ProtocolChangeCallback{&cbProtocolAdded};
        case kProtocolRemoved:
            return ProtocolChangeCallback{&cbProtocolRemoved};
        case kProtocolStateChange:
            return ProtocolStateCallback{&cbProtocolStateChange};
        case kAsyncResponse:
            return AsyncResponseCallback{&cbAsyncResponse};
        case kMessage:
            return MessageCallback{&cbMessage};
        case kDeviceConnected:
            return DeviceCallback{&cbDeviceConnected};
        case kDeviceDisconnected:
            return DeviceCallback{&cbDeviceDisconnected};
        case kServiceAvailable:
            return ServiceCallback{&cbServiceAvailable};
        case kServiceEnded:
            return ServiceCallback{&cbServiceEnded};
        case kServiceEvent:
            return ServiceEventCallback{&cbServiceEvent};
        case kDataQueueUpdated:
            return DataQueueCallback{&cbDataQueueUpdated};
        case kDataViewUpdated:
            return DataViewCallback{&cbDataViewUpdated};
        case kMissingPakrinFile:
            return MissingFileCallback{&cbMissingPakrinFile};
        default:
            return std::monostate{};
    }
}

}  // namespace

void CWenk_Intf_Client::register_callbacks() {
    // The local shared pointer keeps the client alive through the sleep and the loop, even if the
    // connection is replaced meanwhile.
    std::shared_ptr<Wenk::Client> current = connection();
    if (!current || current->is_broken()) {
        return;
    }
    kora::win32::Sleep(1);
    // Taken after the sleep, so the bus is not blocked during it, and held for the whole loop, so
    // the table is filled in one go.
    WenkBusLock bus(*this);
    for (const int id : kRegistrationOrder) {
        current->set_callback_function(id, CallbackOf(id));
    }
}

void CWenk_Intf_Client::remove_callbacks() {
    std::shared_ptr<Wenk::Client> current = connection();
    // A broken connection is not left out here, unlike in register_callbacks: its table is emptied
    // too.
    if (current) {
        kora::win32::Sleep(1);
        WenkBusLock bus(*this);
        for (const int id : kRegistrationOrder) {
            current->set_callback_function(id, std::monostate{});
        }
    }
    // Runs with or without a connection, so each call takes about 100 ms at least.
    kora::win32::Sleep(100);
}
