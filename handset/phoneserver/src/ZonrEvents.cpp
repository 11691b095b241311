#include "ZonrComSupport.h"
#include "ZonrServer.h"

using namespace zonr_client;

ZonrEvents::ZonrEvents(ZonrServer* owner) : m_Owner(owner) {}

ZonrEvents::~ZonrEvents() {
    // The hooks are this class's: the dispatcher ends while they still exist.
    Stop();
}

HRESULT ZonrEvents::QueryInterface(REFIID iid, void** object) {
    return SinkQueryInterface<MorvelSerialPortLib::IMorvelConnectionEvents>(this, iid, object);
}

HRESULT ZonrEvents::ConnectionEvent(std::int32_t length, const std::uint8_t* bytes, std::int32_t first,
                                    std::int32_t second, std::int32_t third, std::int32_t fourth) {
    // Runs on the tool's thread: the packet is always queued, and the owner's
    // error and lock are the owner's business.
    QueueEvent(length, bytes, first, second, third, fourth);
    return S_OK;
}

bool ZonrEvents::notifyListeners() {
    ZonrServer& owner = *m_Owner;
    owner.TakeLock();
    if (!owner.m_Connected) {
        owner.Fail(
            "ZonrEvents::notifyListeners - ZonrServer::connect must be called before calling this "
            "member function.");
        owner.ReleaseLock();
        return false;
    }
    owner.Run(&ZonrServer::connectToZonrEvents);
    const bool failed = owner.m_PendingError;
    owner.ReleaseLock();
    return !failed;
}

bool ZonrEvents::stopNotifyingListeners() {
    ZonrServer& owner = *m_Owner;
    owner.TakeLock();
    owner.Run(&ZonrServer::disconnectFromZonrEvents);
    const bool failed = owner.m_PendingError;
    owner.ReleaseLock();
    return !failed;
}
