#pragma once
// A simulated handset behind a device of the simulated service bus: the
// device's raw diagnostic requests are answered by the handset simulator's
// core through its unframed entry (HandsetModel::HandleRequest).
//
//   sendRawRequest        the first packet the handset answers with (after
//                         its delay); a handset that stays silent gives a
//                         packet with errorCode 13 (DEVICE_TIMEOUT) and no
//                         payload;
//   sendRawRequestAsync   the same packet, kept and announced as the bus
//                         does;
// every further packet of an answer, and every packet the handset sends on
// its own, follows after its delay: log packets, event reports and debug
// messages into the device's data queues (InjectPacket), any other packet
// (a further delayed response) as an asynchronous response of its own, each
// once the one before it was fetched, so they arrive in order.
//
// The bus keeps each handset's log mask in step with the data queues of its
// device: before a request reaches the handset, the log codes the queues'
// filters ask for are set in its mask (one log-mask set per equipment, as the
// handset's own configuration request; the handset logs only what is set).
//
// The bridge is the ServiceBusSim's responder until it is destroyed (devices
// without a handset get their request echoed); its delivery thread ends then.
// Add every handset before the bus carries requests.
//
// A handset that hangs up (HangUpAfter) is one unplugged from the bus: once
// it has answered that many requests the bus announces its device
// disconnected (onDeviceDisconnected, its protocols' states changed) and
// answers every later request to it with DEVICE_DISCONNECTED and no payload,
// as the bus does for a device that is no longer there.

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "kora_sim/handset_model.h"
#include "kora_sim/servicebus_sim.h"

namespace kora::sim {

class ServiceBusHandset {
  public:
    explicit ServiceBusHandset(ServiceBusSim& bus);
    ServiceBusHandset(ServiceBusSim& bus, std::int64_t deviceHandle, HandsetModel& model);
    // The handset behind a device (not owned; it must outlive the bridge).
    void AddHandset(std::int64_t deviceHandle, HandsetModel& model);
    ~ServiceBusHandset();
    ServiceBusHandset(const ServiceBusHandset&) = delete;
    ServiceBusHandset& operator=(const ServiceBusHandset&) = delete;

    // Each handset hangs up once it has answered `requests` requests (0:
    // never).
    void HangUpAfter(std::size_t requests);

    // Packets waiting for their delivery.
    std::size_t Waiting() const;

  private:
    struct Delivery {
        std::chrono::steady_clock::time_point due;
        std::int64_t device;
        std::string payload;
    };
    RawAnswer Answer(std::int64_t device, const std::string& request);
    void SyncLogMasks(std::int64_t device, HandsetModel& model);
    void Schedule(std::int64_t device, const std::vector<OutPacket>& packets, std::size_t from);
    void Run();

    ServiceBusSim& m_Bus;
    std::map<std::int64_t, HandsetModel*> m_Models;
    std::map<std::int64_t, std::set<std::uint16_t>> m_Subscribed;
    std::size_t m_HangUpAfter = 0;
    std::map<std::int64_t, std::size_t> m_Answered;
    std::set<std::int64_t> m_HungUp;
    mutable std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::deque<Delivery> m_Deliveries;
    bool m_Stop = false;
    std::thread m_Thread;
};

}  // namespace kora::sim
