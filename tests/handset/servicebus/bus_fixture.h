#pragma once
// A simulated service-bus server and the connection settings that point the
// client at it, with short time-outs; the layer's logger and process-wide
// objects are reset around each test.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "Wenk_Intf_DB.h"
#include "Wenk_Intf_Client.h"
#include "Wenk_Logger.h"
#include "Wenk_Mutex.h"
#include "Wenk_Settings.h"
#include "kora/win32_process.h"
#include "kora_sim/servicebus_sim.h"

namespace wenk_test {

// Test time-outs (ms): a call without a time-out of its own waits 1 s, one
// with a time-out of its own that time-out + 0.3 s.
inline Wenk::ConnectionSettings TestSettings(int registrationPort) {
    Wenk::ConnectionSettings settings;
    settings.registrationPort = registrationPort;
    settings.registrationConnectTimeoutMs = 2000;
    settings.registrationReceiveTimeoutMs = 2000;
    settings.applicationConnectTimeoutMs = 2000;
    settings.callbackConnectTimeoutMs = 2000;
    settings.callMarginMs = 300;
    settings.defaultCallTimeoutMs = 1000;
    settings.longCallTimeoutMs = 2000;
    return settings;
}

class BusTest : public ::testing::Test {
  protected:
    void SetUp() override {
        CLogger::Instance().ResetForTesting();
        kora::win32::ClearScriptedProcesses();
        m_Sim.SetDevices({kora::sim::ServiceBusSim::MakeDevice(7, "phone", 9, "diag (COM3)")});
        m_Sim.Start();
        Wenk::SetConnectionSettingsForTesting(TestSettings(m_Sim.RegistrationPort()));
    }
    void TearDown() override {
        Wenk::ClearConnectionSettingsForTesting();
        kora::win32::ClearScriptedProcesses();
        ReleaseWenkStore();
        ReleaseWenkInfMutex();
        CLogger::Instance().ResetForTesting();
    }

    static std::string Trace() { return CLogger::Instance().MemoryText(); }
    // Whether the trace has a line of that text (after the stamp).
    static bool Traced(const std::string& text) { return Trace().find(",\t" + text) != std::string::npos; }
    static std::size_t TraceCount(const std::string& text) {
        const std::string trace = Trace();
        std::size_t count = 0;
        for (std::size_t at = trace.find(text); at != std::string::npos; at = trace.find(text, at + 1)) {
            ++count;
        }
        return count;
    }

    template <class Predicate>
    static bool Eventually(Predicate predicate, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
        const auto end = std::chrono::steady_clock::now() + timeout;
        while (!predicate()) {
            if (std::chrono::steady_clock::now() > end) {
                return false;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        return true;
    }

    kora::sim::ServiceBusSim m_Sim;
};

// The number of milliseconds `body` took.
template <class Body>
long long ElapsedMs(Body body) {
    const auto start = std::chrono::steady_clock::now();
    body();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
}

}  // namespace wenk_test
