#pragma once
// The interface layer on a simulated server under the test clock: every
// Sleep of the layer (the 1,000 ms filter pause, the 50/100/200 ms waits)
// advances virtual time at once and is recorded, and timed waits jump to
// their deadline. The layer's trace goes to the logger's memory; a port's
// asynchronous payloads are collected by Deliveries().

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ctime>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "Wenk_Intf.h"
#include "Wenk_Intf_Diag.h"
#include "Wenk_Pumps.h"
#include "bus_fixture.h"
#include "kora/win32_sync.h"
#include "kora/win32_time.h"

namespace wenk_test {

struct Delivered {
    int port = 0;
    int reserved = -1;
    std::string payload;
};

class DeliveryLog {
  public:
    static DeliveryLog& Instance() {
        static DeliveryLog log;
        return log;
    }
    static void Receive(int port, int reserved, int length, const std::uint8_t* payload) {
        std::lock_guard guard(Instance().m_Lock);
        Instance().m_Items.push_back(
            {port, reserved, std::string(reinterpret_cast<const char*>(payload), static_cast<std::size_t>(length))});
    }
    std::vector<Delivered> Items() {
        std::lock_guard guard(m_Lock);
        return m_Items;
    }
    void Clear() {
        std::lock_guard guard(m_Lock);
        m_Items.clear();
    }

  private:
    std::mutex m_Lock;
    std::vector<Delivered> m_Items;
};

class LayerTest : public BusTest {
  protected:
    void SetUp() override {
        BusTest::SetUp();
        if (m_WallStart) {
            m_Clock.emplace(1000, *m_WallStart);
        } else {
            m_Clock.emplace(1000);
        }
        m_Clock->SetWaitsAdvance(true);
        DeliveryLog::Instance().Clear();
        m_Inf = GetWenkInf();
        ASSERT_NE(m_Inf, nullptr);
        // The layer switches the shared logger off when it is built; the
        // tests read its lines from memory.
        CLogger::Instance().ResetForTesting();
    }
    void TearDown() override {
        ReleaseWenkInf();
        m_Clock.reset();
        DeliveryLog::Instance().Clear();
        BusTest::TearDown();
    }

    // Connects, waits for the callback connection and starts port 3 (device
    // 7, diag protocol 9) with the delivery callback registered.
    CWenk_Intf_Diag* StartPort(std::int32_t port = 3) {
        if (m_Inf->start_diag_service(port) != 1) {
            return nullptr;
        }
        EXPECT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(5)));
        CWenk_Intf_Diag* diag = m_Inf->find_diag_by_port(port);
        if (diag != nullptr) {
            diag->register_handle(CWenk_Intf_DB::kAsyncCallbackId, reinterpret_cast<void*>(&DeliveryLog::Receive));
        }
        return diag;
    }

    std::vector<kora::win32::DWORD> Sleeps() const { return m_Clock->Sleeps(); }
    bool Slept(kora::win32::DWORD ms) const {
        const auto sleeps = m_Clock->Sleeps();
        return std::find(sleeps.begin(), sleeps.end(), ms) != sleeps.end();
    }
    std::size_t Calls(const std::string& method) const { return m_Sim.CountTranscript(":" + method + "("); }

    static std::vector<Delivered> Deliveries() { return DeliveryLog::Instance().Items(); }
    static bool WaitForDeliveries(std::size_t count) {
        return Eventually([&] { return DeliveryLog::Instance().Items().size() >= count; });
    }

    // Whether the bus lock is free: another thread can take it at once.
    bool BusLockFree() {
        kora::win32::HANDLE mutex = m_Inf->get_port_mutex(m_Inf->get_client_wrapper()->mutex_key());
        bool free = false;
        std::thread probe([&] {
            free = kora::win32::WaitForSingleObject(mutex, 0) == kora::win32::WAIT_OBJECT_0;
            if (free) {
                kora::win32::ReleaseMutex(mutex);
            }
        });
        probe.join();
        return free;
    }

    // The wall clock of the test clock (ms since 1970 UTC), set by a
    // fixture's constructor; the real time when unset.
    std::optional<std::int64_t> m_WallStart;

    // For the tests of the local-time texts: the wall clock starts at
    // 2021-03-04 14:07:09 local time. Call from the derived constructor.
    void StartAtTheExampleLocalTime() {
        std::tm local{};
        local.tm_year = 2021 - 1900;
        local.tm_mon = 2;
        local.tm_mday = 4;
        local.tm_hour = 14;
        local.tm_min = 7;
        local.tm_sec = 9;
        local.tm_isdst = -1;
        m_WallStart = static_cast<std::int64_t>(std::mktime(&local)) * 1000;
    }
    std::optional<kora::win32::ManualClock> m_Clock;
    CWenkInf* m_Inf = nullptr;
};

inline std::string Bytes(std::initializer_list<int> values) {
    std::string bytes;
    for (const int value : values) {
        bytes.push_back(static_cast<char>(value));
    }
    return bytes;
}

// The idOrName texts of a filter's items of one packet type.
inline std::vector<std::string> FilterItems(const Rvo::DiagPacketFilter& filter, std::int32_t type) {
    std::vector<std::string> texts;
    const auto found = filter.idOrNameMask.find(static_cast<Rvo::DiagPacketType::type>(type));
    if (found != filter.idOrNameMask.end()) {
        for (const auto& item : found->second) {
            texts.push_back(item.idOrName);
        }
    }
    return texts;
}

}  // namespace wenk_test
