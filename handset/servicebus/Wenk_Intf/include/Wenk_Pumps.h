#pragma once
// The layer's 13 bus callbacks and its two pump threads.
//
// The callbacks run on the connection's serve thread, one notification at a
// time. They take no bus lock: they log ("[Wenk CB]" lines on the shared
// logger), set the layer's device flag and the ports' started flags, queue
// messages, and leave asynchronous work in the store for the pumps:
//   pump 0  asynchronous responses: every pending {protocol handle,
//           transaction id} is fetched with get_response (time-out 1) and its
//           payload handed to the port's asynchronous callback;
//   pump 1  data queues: every pending {queue name, count} is fetched with
//           get_data_queue_items (time-out 0) and each packet's payload
//           handed to the port's asynchronous callback.
// Each pump wakes on its auto-reset notify event and drains every pending
// entry per wake-up (several notifications may count as one wake-up), and
// ends on its stop event, which it also looks at between entries. A pump
// takes the bus lock before it looks the port's diag object up and holds it
// through the call, so the object cannot be destroyed under it.
//
// The asynchronous callback of a port is registered in the store under
// (port, 4) and called as (port, 0, payload length, payload).

#include <cstdint>
#include <string>

#include "ServiceBusIdl.h"
#include "Wenk_Callback.h"
#include "kora/win32_base.h"

using WenkAsyncCallbackFunction = void (*)(int port, int reserved, int length, const std::uint8_t* payload);

// The callback table entries, by the ids of Wenk_Callback.h.
void cbProtocolAdded(WenkThrift::UserData, const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol);
void cbProtocolRemoved(WenkThrift::UserData, const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol);
void cbProtocolStateChange(WenkThrift::UserData, std::int64_t protocolHandle, std::int32_t state);
void cbAsyncResponse(WenkThrift::UserData, std::int64_t protocolHandle, std::int64_t transactionId);
void cbMessage(WenkThrift::UserData, std::int32_t level, const std::string& location, const std::string& title,
               const std::string& description);
void cbDeviceConnected(WenkThrift::UserData, const Rvo::DeviceInfo& device);
void cbDeviceDisconnected(WenkThrift::UserData, const Rvo::DeviceInfo& device);
void cbServiceAvailable(WenkThrift::UserData, const std::string& serviceName, std::int64_t deviceHandle);
void cbServiceEnded(WenkThrift::UserData, const std::string& serviceName, std::int64_t deviceHandle);
void cbServiceEvent(WenkThrift::UserData, const std::string& serviceName, std::int64_t eventId,
                    const std::string& event);
void cbDataQueueUpdated(WenkThrift::UserData, const std::string& queueName, std::int32_t count);
void cbDataViewUpdated(WenkThrift::UserData, const std::string& viewName, std::int32_t size, bool finished);
void cbMissingPakrinFile(WenkThrift::UserData, const std::string& identifier);

// The callback-log line: "[Wenk CB]" + text + "\n" on the shared logger,
// then a flush (while the callback-log switch is on).
void callback_log(const std::string& text);
void set_callback_log_enabled(bool enabled);
bool is_callback_log_enabled();

// The pump thread functions; the argument is the pump's PumpRecord.
kora::win32::DWORD pump_async_responses(kora::win32::LPVOID record);
kora::win32::DWORD pump_data_queues(kora::win32::LPVOID record);
