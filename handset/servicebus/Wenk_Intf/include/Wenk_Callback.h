#pragma once
// The callback server: the handler of the bus's 18 one-way notifications,
// which turns each into a call of a plain callback function taken by id from
// a table of 13 entries. Notifications arrive on the callback connection and
// are handled on the connection's serve thread, one at a time.
//
// Forwarding (id: notification): 0 onProtocolAdded, 1 onProtocolRemoved,
// 2 onProtocolStateChange, 3 onAsyncResponse, 4 onMessage, 5
// onDeviceConnected, 6 onDeviceDisconnected, 7 onServiceAvailable, 8
// onServiceEnded, 9 onServiceEvent, 10 onDataQueueUpdated, 11
// onDataViewUpdated, 12 onMissingPakrinFile (which no notification reaches).
// onDeviceModeChange, onMissingPakrinHashFile,
// onLogSessionMissingPakrinHashFile and onPakrinStateUpdated are ignored;
// onProtocolFlowControlStatusChange and onProtocolLockStatusChange only name
// the front and switch it on. An empty entry drops its notification.
//
// Every callback takes a user-data word first (0; nothing reads it), then
// the notification's arguments in order, records by reference. The table
// is written under the bus lock and read without one: each entry is one
// atomic pointer. A function is stored only under an id of its own type, so
// a callback is never called with arguments of another shape.

#include <array>
#include <atomic>
#include <cstdint>
#include <string>
#include <variant>

#include "ClientCallback.h"
#include "ServiceBusIdl.h"
#include "Wenk_Logger.h"

namespace WenkThrift {

using UserData = std::uintptr_t;

using ProtocolChangeCallback = void (*)(UserData, const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol);
using ProtocolStateCallback = void (*)(UserData, std::int64_t protocolHandle, std::int32_t state);
using AsyncResponseCallback = void (*)(UserData, std::int64_t protocolHandle, std::int64_t transactionId);
using MessageCallback = void (*)(UserData, std::int32_t level, const std::string& location, const std::string& title,
                                 const std::string& description);
using DeviceCallback = void (*)(UserData, const Rvo::DeviceInfo& device);
using ServiceCallback = void (*)(UserData, const std::string& serviceName, std::int64_t deviceHandle);
using ServiceEventCallback = void (*)(UserData, const std::string& serviceName, std::int64_t eventId,
                                      const std::string& event);
using DataQueueCallback = void (*)(UserData, const std::string& queueName, std::int32_t count);
using DataViewCallback = void (*)(UserData, const std::string& viewName, std::int32_t size, bool finished);
using MissingFileCallback = void (*)(UserData, const std::string& identifier);

// A table entry: empty (std::monostate) or a function of one of the shapes.
using CallbackFunction =
    std::variant<std::monostate, ProtocolChangeCallback, ProtocolStateCallback, AsyncResponseCallback,
                 MessageCallback, DeviceCallback, ServiceCallback, ServiceEventCallback, DataQueueCallback,
                 DataViewCallback, MissingFileCallback>;

enum CallbackId : int {
    kProtocolAdded = 0,
    kProtocolRemoved = 1,
    kProtocolStateChange = 2,
    kAsyncResponse = 3,
    kMessage = 4,
    kDeviceConnected = 5,
    kDeviceDisconnected = 6,
    kServiceAvailable = 7,
    kServiceEnded = 8,
    kServiceEvent = 9,
    kDataQueueUpdated = 10,
    kDataViewUpdated = 11,
    kMissingPakrinFile = 12,
    kCallbackCount = 13
};

class ClientCallbackServer : public Rvo::ClientCallbackIf {
  public:
    ClientCallbackServer();
    ~ClientCallbackServer() override;
    ClientCallbackServer(const ClientCallbackServer&) = delete;
    ClientCallbackServer& operator=(const ClientCallbackServer&) = delete;

    void onMessage(Rvo::LogLevel::type level, const std::string& location, const std::string& title,
                   const std::string& description) override;
    void onDeviceConnected(const Rvo::DeviceInfo& device) override;
    void onDeviceDisconnected(const Rvo::DeviceInfo& device) override;
    void onDeviceModeChange(std::int64_t deviceHandle, Rvo::DeviceMode::type mode) override;
    void onProtocolAdded(const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol) override;
    void onProtocolRemoved(const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol) override;
    void onProtocolStateChange(std::int64_t protocolHandle, Rvo::ProtocolState::type state) override;
    void onProtocolFlowControlStatusChange(std::int64_t protocolHandle, Rvo::Direction::type direction,
                                           Rvo::FlowControlStatus::type status) override;
    void onProtocolLockStatusChange(std::int64_t protocolHandle, const Rvo::LockStatus& lockStatus) override;
    void onMissingPakrinHashFile(std::int64_t protocolHandle, const std::string& missingFileGuid) override;
    void onLogSessionMissingPakrinHashFile(const std::string& logSession, std::int64_t protocolHandle,
                                           const std::string& missingFileGuid) override;
    void onAsyncResponse(std::int64_t protocolHandle, std::int64_t transactionId) override;
    void onDataQueueUpdated(const std::string& queueName, std::int32_t queueSize) override;
    void onDataViewUpdated(const std::string& viewName, std::int32_t viewSize, bool finished) override;
    void onServiceAvailable(const std::string& serviceName, std::int64_t deviceHandle) override;
    void onServiceEnded(const std::string& serviceName, std::int64_t deviceHandle) override;
    void onServiceEvent(const std::string& serviceName, std::int64_t eventId, const std::string& event) override;
    void onPakrinStateUpdated(std::int64_t protocolHandle, Rvo::PakrinState::type state) override;

    // Names the front "WenkCallback" and switches it on.
    void reset_front_name(int unused1, int unused2);
    // Stores the function for ids 0 to 12 when it has that id's shape (an
    // empty entry clears the id); true when stored. Other ids and shapes
    // change nothing.
    bool set_callback(int id, const CallbackFunction& function);
    // Whether the id has a function.
    bool has_callback(int id) const;
    // Logs "onMissingPakrinFile" and calls entry 12.
    void onMissingPakrinFile(const std::string& identifier);

    CLoggerHelper& front() { return m_Front; }

  private:
    template <class Function>
    Function Entry(int id) const;

    using Generic = void (*)();
    std::array<std::atomic<Generic>, kCallbackCount> m_Callbacks{};
    UserData m_UserData = 0;
    CLoggerHelper m_Front;
};

}  // namespace WenkThrift
