/*
 * Turns the bus's notifications into calls of plain functions kept in a table with one slot per
 * callback id. set_callback checks that a function's variant alternative fits the id and stores it
 * as a generic pointer; when a notification arrives, its handler takes the slot through Entry,
 * casts it back and calls it with m_UserData first. A null slot means nobody listens and the
 * notification is dropped. Handlers whose notification has no id do nothing, or only rename and
 * switch on the logging front. Slots are loaded and stored atomically, so functions may be set or
 * cleared while notifications are being served.
 */
#include "Wenk_Callback.h"

namespace WenkThrift {

namespace {

// The variant alternative each id takes.
std::size_t ShapeOf(int id) {
    // These numbers are positions in the CallbackFunction variant, so they must move with it when
    // an alternative is added or reordered. Ids whose functions share a signature share a number,
    // as with the added and removed pairs.
    switch (id) {
        case kProtocolAdded:
        case kProtocolRemoved:
            return 1;
        case kProtocolStateChange:
            return 2;
        case kAsyncResponse:
            return 3;
        case kMessage:
            return 4;
        case kDeviceConnected:
        case kDeviceDisconnected:
            return 5;
        case kServiceAvailable:
        case kServiceEnded:
            return 6;
        case kServiceEvent:
            return 7;
        case kDataQueueUpdated:
            return 8;
        case kDataViewUpdated:
            return 9;
        case kMissingPakrinFile:
            return 10;
        default:
            // Position 0 is the empty alternative, which set_callback handles before it asks for
            // the shape. A real function has position 1 or higher, so an id without a case here
            // can never accept one.
            return 0;
    }
}

}  // namespace

ClientCallbackServer::ClientCallbackServer() {
    // Null is what has_callback and the handlers read as "no function", so every slot must hold it
    // before the first notification.
    for (auto& entry : m_Callbacks) {
        entry.store(nullptr);
    }
}

ClientCallbackServer::~ClientCallbackServer() = default;

// The id is not range-checked here; the handlers pass constants. Function must be the type that
// ShapeOf's number for the id selects, because calling through any other function type is
// undefined.
template <class Function>
Function ClientCallbackServer::Entry(int id) const {
    // Stored only under ids of this shape (set_callback), so the cast back
    // gives the function's own type.
    return reinterpret_cast<Function>(m_Callbacks[static_cast<std::size_t>(id)].load());
}

// Returns false for an id outside 0 to kCallbackCount - 1 or a function of the wrong shape, and
// then leaves the slot as it was. For example, a DeviceCallback (position 5) offered for kMessage
// (position 4) is refused and the earlier message function stays in place. An empty variant clears
// the slot and counts as success.
bool ClientCallbackServer::set_callback(int id, const CallbackFunction& function) {
    if (id < 0 || id >= kCallbackCount) {
        return false;
    }
    auto& entry = m_Callbacks[static_cast<std::size_t>(id)];
    if (std::holds_alternative<std::monostate>(function)) {
        entry.store(nullptr);
        return true;
    }
    if (function.index() != ShapeOf(id)) {
        return false;
    }
    const Generic generic =
        std::visit([](auto f) -> Generic {
            // visit compiles this lambda for every alternative, and monostate cannot be cast to a
            // function pointer, so it needs a branch of its own even though it was dealt with
            // above.
            if constexpr (std::is_same_v<decltype(f), std::monostate>) {
                return nullptr;
            } else {
                return reinterpret_cast<Generic>(f);
            }
        }, function);
    entry.store(generic);
    return true;
}

bool ClientCallbackServer::has_callback(int id) const {
    return id >= 0 && id < kCallbackCount && m_Callbacks[static_cast<std::size_t>(id)].load() != nullptr;
}

// Gives the front its general name back after one of the handlers below has put its own there.
// Both arguments are ignored.
void ClientCallbackServer::reset_front_name(int /*unused1*/, int /*unused2*/) {
    m_Front.SetName("WenkCallback");
    m_Front.SetEnabled(true);
}

void ClientCallbackServer::onMessage(Rvo::LogLevel::type level, const std::string& location,
                                     const std::string& title, const std::string& description) {
    // The slot is read once into f, and the same copy is tested and called, so a concurrent clear
    // cannot turn it null in between. It also means that a function fetched just before a clear
    // can still run after it. The other forwarding handlers work the same way.
    if (auto f = Entry<MessageCallback>(kMessage)) {
        f(m_UserData, static_cast<std::int32_t>(level), location, title, description);
    }
}

void ClientCallbackServer::onDeviceConnected(const Rvo::DeviceInfo& device) {
    if (auto f = Entry<DeviceCallback>(kDeviceConnected)) {
        f(m_UserData, device);
    }
}

void ClientCallbackServer::onDeviceDisconnected(const Rvo::DeviceInfo& device) {
    if (auto f = Entry<DeviceCallback>(kDeviceDisconnected)) {
        f(m_UserData, device);
    }
}

void ClientCallbackServer::onDeviceModeChange(std::int64_t /*deviceHandle*/, Rvo::DeviceMode::type /*mode*/) {}

void ClientCallbackServer::onProtocolAdded(const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol) {
    if (auto f = Entry<ProtocolChangeCallback>(kProtocolAdded)) {
        f(m_UserData, device, protocol);
    }
}

void ClientCallbackServer::onProtocolRemoved(const Rvo::DeviceInfo& device, const Rvo::ProtocolInfo& protocol) {
    if (auto f = Entry<ProtocolChangeCallback>(kProtocolRemoved)) {
        f(m_UserData, device, protocol);
    }
}

void ClientCallbackServer::onProtocolStateChange(std::int64_t protocolHandle, Rvo::ProtocolState::type state) {
    if (auto f = Entry<ProtocolStateCallback>(kProtocolStateChange)) {
        // The enumeration goes out as a plain number, so receivers need no generated type, and a
        // value without a name arrives unchanged.
        f(m_UserData, protocolHandle, static_cast<std::int32_t>(state));
    }
}

void ClientCallbackServer::onProtocolFlowControlStatusChange(std::int64_t /*protocolHandle*/,
                                                             Rvo::Direction::type /*direction*/,
                                                             Rvo::FlowControlStatus::type /*status*/) {
    // No function is called. The new name stays on the front, so later lines of this object carry
    // it until the name is set again.
    m_Front.SetName("WenkCallback - onProtocolFlowControlStatusChange");
    m_Front.SetEnabled(true);
}

void ClientCallbackServer::onProtocolLockStatusChange(std::int64_t /*protocolHandle*/,
                                                      const Rvo::LockStatus& /*lockStatus*/) {
    m_Front.SetName("WenkCallback - onProtocolLockStatusChange");
    m_Front.SetEnabled(true);
}

void ClientCallbackServer::onMissingPakrinHashFile(std::int64_t /*protocolHandle*/,
                                                   const std::string& /*missingFileGuid*/) {}

void ClientCallbackServer::onLogSessionMissingPakrinHashFile(const std::string& /*logSession*/,
                                                             std::int64_t /*protocolHandle*/,
                                                             const std::string& /*missingFileGuid*/) {}

void ClientCallbackServer::onAsyncResponse(std::int64_t protocolHandle, std::int64_t transactionId) {
    if (auto f = Entry<AsyncResponseCallback>(kAsyncResponse)) {
        f(m_UserData, protocolHandle, transactionId);
    }
}

void ClientCallbackServer::onDataQueueUpdated(const std::string& queueName, std::int32_t queueSize) {
    if (auto f = Entry<DataQueueCallback>(kDataQueueUpdated)) {
        f(m_UserData, queueName, queueSize);
    }
}

void ClientCallbackServer::onDataViewUpdated(const std::string& viewName, std::int32_t viewSize, bool finished) {
    if (auto f = Entry<DataViewCallback>(kDataViewUpdated)) {
        f(m_UserData, viewName, viewSize, finished);
    }
}

void ClientCallbackServer::onServiceAvailable(const std::string& serviceName, std::int64_t deviceHandle) {
    if (auto f = Entry<ServiceCallback>(kServiceAvailable)) {
        f(m_UserData, serviceName, deviceHandle);
    }
}

void ClientCallbackServer::onServiceEnded(const std::string& serviceName, std::int64_t deviceHandle) {
    if (auto f = Entry<ServiceCallback>(kServiceEnded)) {
        f(m_UserData, serviceName, deviceHandle);
    }
}

void ClientCallbackServer::onServiceEvent(const std::string& serviceName, std::int64_t eventId,
                                          const std::string& event) {
    if (auto f = Entry<ServiceEventCallback>(kServiceEvent)) {
        f(m_UserData, serviceName, eventId, event);
    }
}

void ClientCallbackServer::onPakrinStateUpdated(std::int64_t /*protocolHandle*/,
                                                Rvo::PakrinState::type /*state*/) {}

void ClientCallbackServer::onMissingPakrinFile(const std::string& identifier) {
    // Logged before the slot is looked at, so the notification leaves a trace even when no
    // function is set, provided the front is switched on.
    m_Front.Log("onMissingPakrinFile");
    if (auto f = Entry<MissingFileCallback>(kMissingPakrinFile)) {
        f(m_UserData, identifier);
    }
}

}  // namespace WenkThrift
