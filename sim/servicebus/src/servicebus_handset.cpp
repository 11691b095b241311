/*
 * Connects handset models to a simulated service bus. The bus calls Answer for a raw request; the
 * first packet the model returns becomes the reply, and Schedule queues the others, as it does a
 * model's unsolicited output. One worker thread, started by the constructor, passes queued packets
 * to the bus when they fall due. m_Lock guards the models, counters and delivery queue and is not
 * held during calls into the bus. The bus and the models are not owned, so both must outlive this
 * object.
 */
#include "kora_sim/servicebus_handset.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <set>

namespace kora::sim {

namespace {

constexpr std::int32_t kDeviceDisconnected = 8;  // ErrorCode DEVICE_DISCONNECTED
constexpr std::int32_t kDeviceTimeout = 13;      // ErrorCode DEVICE_TIMEOUT

std::string TextOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

}  // namespace

ServiceBusHandset::ServiceBusHandset(ServiceBusSim& bus) : m_Bus(bus) {
    m_Thread = std::thread([this] { Run(); });
    m_Bus.SetRawResponder([this](std::int64_t device, const std::string& request) { return Answer(device, request); });
}

ServiceBusHandset::ServiceBusHandset(ServiceBusSim& bus, std::int64_t deviceHandle, HandsetModel& model)
    : ServiceBusHandset(bus) {
    AddHandset(deviceHandle, model);
}

void ServiceBusHandset::AddHandset(std::int64_t deviceHandle, HandsetModel& model) {
    {
        std::lock_guard guard(m_Lock);
        m_Models[deviceHandle] = &model;
    }
    // Unsolicited output is scheduled from index 0, because none of its packets went back as a
    // reply.
    model.SetUnsolicitedOutput(
        [this, deviceHandle](const std::vector<OutPacket>& packets) { Schedule(deviceHandle, packets, 0); });
}

ServiceBusHandset::~ServiceBusHandset() {
    // The sources of new work are cut off before the worker is told to end. Deliveries still
    // queued at that point are dropped.
    m_Bus.SetRawResponder(nullptr);
    {
        std::lock_guard guard(m_Lock);
        for (auto& [device, model] : m_Models) {
            model->SetUnsolicitedOutput(nullptr);
        }
    }
    {
        std::lock_guard guard(m_Lock);
        m_Stop = true;
    }
    m_Changed.notify_all();
    m_Thread.join();
}

// Zero turns the limit off. The count is per device: with 2, the first two requests are answered,
// the third disconnects the device, and that one and later ones get kDeviceDisconnected.
void ServiceBusHandset::HangUpAfter(std::size_t requests) {
    std::lock_guard guard(m_Lock);
    m_HangUpAfter = requests;
}

std::size_t ServiceBusHandset::Waiting() const {
    std::lock_guard guard(m_Lock);
    return m_Deliveries.size();
}

RawAnswer ServiceBusHandset::Answer(std::int64_t device, const std::string& request) {
    HandsetModel* model = nullptr;
    bool hangsUpNow = false;
    bool gone = false;
    {
        std::lock_guard guard(m_Lock);
        const auto found = m_Models.find(device);
        if (found != m_Models.end()) {
            model = found->second;
            if (m_HangUpAfter > 0) {
                std::size_t& answered = m_Answered[device];
                if (answered < m_HangUpAfter) {
                    ++answered;
                } else {
                    gone = true;
                    // insert reports true for a device's first refused request alone, so the
                    // disconnect is announced once.
                    hangsUpNow = m_HungUp.insert(device).second;
                }
            }
        }
    }
    if (model == nullptr) {
        return RawAnswer{0, request, true, std::nullopt};
    }
    if (gone) {
        if (hangsUpNow) {
            m_Bus.DisconnectDevice(device);
        }
        RawAnswer answer;
        answer.errorCode = kDeviceDisconnected;
        answer.withPayload = false;
        return answer;
    }
    // Queue filters may have changed since the last request, so the model gets its masks before it
    // handles this one.
    SyncLogMasks(device, *model);
    const std::vector<OutPacket> packets = model->HandleRequest(Bytes(request.begin(), request.end()));
    RawAnswer answer;
    if (packets.empty()) {
        answer.errorCode = kDeviceTimeout;
        answer.withPayload = false;
        return answer;
    }
    if (packets[0].delayMs > 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(packets[0].delayMs));
    }
    answer.payload = TextOf(packets[0].payload);
    Schedule(device, packets, 1);
    return answer;
}

void ServiceBusHandset::SyncLogMasks(std::int64_t device, HandsetModel& model) {
    // The log codes every data queue of the device asks for.
    std::set<std::uint16_t> codes;
    for (const ServiceBusSim::QueueState& queue : m_Bus.DataQueues(device)) {
        for (const Rvo::DiagPacketFilter& filter : queue.filters) {
            const auto found = filter.idOrNameMask.find(Rvo::DiagPacketType::LOG_PACKET);
            if (found == filter.idOrNameMask.end()) {
                continue;
            }
            for (const Rvo::DiagIdFilterItem& item : found->second) {
                char* end = nullptr;
                // Base 0 takes decimal and 0x forms. Names that are not numbers and values above
                // 16 bits are passed over.
                const unsigned long code = std::strtoul(item.idOrName.c_str(), &end, 0);
                if (end != item.idOrName.c_str() && *end == '\0' && code <= 0xFFFF) {
                    codes.insert(static_cast<std::uint16_t>(code));
                }
            }
        }
    }
    {
        std::lock_guard guard(m_Lock);
        auto& known = m_Subscribed[device];
        if (known == codes) {
            return;
        }
        known = codes;
    }
    // One log-mask set (73, operation 3) per equipment, all 4,096 items.
    std::map<std::uint32_t, Bytes> masks;
    for (const std::uint16_t code : codes) {
        Bytes& mask = masks.try_emplace(code >> 12, Bytes(512, 0)).first->second;
        // The top four bits choose the equipment, the other twelve the bit: 0x1375 is equipment 1,
        // item 885, so bit 5 of byte 110.
        mask[(code & 0x0FFF) / 8] = static_cast<std::uint8_t>(mask[(code & 0x0FFF) / 8] | (1u << (code % 8)));
    }
    for (auto& [equipment, mask] : masks) {
        Bytes request = {0x73, 0, 0, 0, 3, 0, 0, 0};
        for (const std::uint32_t word : {equipment, 4095u}) {
            for (int i = 0; i < 4; ++i) {
                request.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
            }
        }
        request.insert(request.end(), mask.begin(), mask.end());
        model.AnswerOf(request);
    }
}

void ServiceBusHandset::Schedule(std::int64_t device, const std::vector<OutPacket>& packets, std::size_t from) {
    const auto now = std::chrono::steady_clock::now();
    {
        std::lock_guard guard(m_Lock);
        // Delays count from the request, and packets keep their order.
        auto due = m_Deliveries.empty() ? now : std::max(now, m_Deliveries.back().due);
        for (std::size_t i = from; i < packets.size(); ++i) {
            // Due times never go backwards: delays of 100 and then 50 ms both fall due at 100. Run
            // depends on this when it looks at the front alone.
            due = std::max(due, now + std::chrono::milliseconds(packets[i].delayMs));
            m_Deliveries.push_back({due, device, TextOf(packets[i].payload)});
        }
    }
    m_Changed.notify_all();
}

void ServiceBusHandset::Run() {
    std::unique_lock lock(m_Lock);
    while (!m_Stop) {
        if (m_Deliveries.empty()) {
            m_Changed.wait(lock);
            continue;
        }
        // The predicate holds for a stop only. A new delivery goes to the back and is due no
        // earlier, so it need not interrupt this wait.
        if (m_Changed.wait_until(lock, m_Deliveries.front().due, [this] { return m_Stop; })) {
            break;
        }
        if (std::chrono::steady_clock::now() < m_Deliveries.front().due) {
            continue;
        }
        const Delivery delivery = m_Deliveries.front();
        m_Deliveries.pop_front();
        // The lock is free during the injection and the wait below, so Answer and Schedule can go
        // on meanwhile.
        lock.unlock();
        if (ClassifyPacket(delivery.payload).type >= 0) {
            m_Bus.InjectPacket(delivery.device, delivery.payload);
        } else {
            // One at a time: the client's pump takes pending notifications
            // newest first, so the next is announced once this one was fetched.
            // A response nobody fetches holds the next for two seconds at
            // most (a deadline, so a loaded machine does not stretch it).
            m_Bus.InjectAsyncResponse(delivery.device, delivery.payload);
            const auto fetchBy = std::chrono::steady_clock::now() + std::chrono::seconds(2);
            // The count covers all responses pending for the device, including answers to the
            // client's own async requests.
            while (m_Bus.PendingAsyncResponses(delivery.device) != 0 && std::chrono::steady_clock::now() < fetchBy) {
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
        }
        lock.lock();
    }
}

}  // namespace kora::sim
