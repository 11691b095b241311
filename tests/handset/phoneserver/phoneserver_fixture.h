/*
 * The pieces here give tests a running fake tool and a way to wait on work done by other threads.
 * SetUp adds port 5, puts a phone on it, ties the handset model to it and only then starts the
 * tool, so a derived fixture must call this SetUp and TearDown from its own. PacketListener copies
 * packets under a lock, which lets a test poll Count while events arrive.
 */
#pragma once
// A fake phone-server tool with one phone on COM5 behind a handset simulator,
// and helpers shared by the client's tests.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "XRalEvents.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/phone_server.h"

namespace phoneserver_test {

using kora::sim::HandsetModel;
using kora::sim::phoneserver::FakePhone;
using kora::sim::phoneserver::FakePhoneServer;
using kora::sim::phoneserver::Method;

// Polls up to 4000 times with 1 ms sleeps, so a failing wait takes at least four seconds; the last
// check catches a change made during the final sleep.
inline bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 4000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Keeps every packet delivered to it.
class PacketListener : public CXRalEvents_Listener {
  public:
    void HandleEvent(std::int32_t size, const void* payload, std::int32_t first, std::int32_t, std::int32_t,
                     std::int32_t) override {
        std::lock_guard<std::mutex> hold(m_Lock);
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        // A size of zero or less is stored as an empty packet, so Count still goes up for it.
        m_Packets.emplace_back(bytes, bytes + (size > 0 ? size : 0));
        m_First.push_back(first);
    }
    std::size_t Count() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Packets.size();
    }
    std::vector<std::vector<std::uint8_t>> Packets() {
        std::lock_guard<std::mutex> hold(m_Lock);
        return m_Packets;
    }

  private:
    std::mutex m_Lock;
    std::vector<std::vector<std::uint8_t>> m_Packets;
    std::vector<std::int32_t> m_First;
};

class PhoneServerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        tool.AddPort(5);
        tool.SetPhone(5, FakePhone{});
        tool.AttachHandset(5, handset);
        tool.Start();
    }
    void TearDown() override { EXPECT_EQ(tool.CallsOutsideCom(), 0u) << "a tool call came from outside COM"; }

    std::shared_ptr<HandsetModel> handset = std::make_shared<HandsetModel>();
    FakePhoneServer tool;
};

}  // namespace phoneserver_test
