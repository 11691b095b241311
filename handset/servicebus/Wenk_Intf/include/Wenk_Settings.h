#pragma once
// The service records, channel names, ports and time-outs of the bus
// connection. The client builds these texts itself; HandsetLibrary_IDs.h
// carries the same vocabulary for the libraries that need it.
//
// Time-outs (milliseconds). The registration socket connects and waits for
// its answer at most 10 s. The application socket keeps its connect time-out
// of 1,000,000 ms (a local connect is refused at once when nothing listens);
// every call on it gets a receive time-out of its own: the call's time-out +
// 30 s where the call carries one in milliseconds (raw requests, asynchronous
// responses, data-queue fetches), 10 minutes for phone resets and NV backup
// and restore (their time-outs have no stated unit), 30 s for every other
// call. The callback socket connects within 10 s and has no receive time-out:
// it waits for notifications for as long as the connection lives and is
// shut down when the connection ends. A call that times out or fails in
// transport breaks the connection (see Wenk_Client.h).
//
// The registration port is 50089 unless the environment variable
// KORA_SERVICEBUS_PORT names another (1 to 65535), or a test sets the
// settings.

#include <string>

namespace Wenk {

// The registration service: its fixed port, the answer that refuses a
// client, its channel name.
struct ServiceRecord {
    int port;
    int invalidPort;
    std::string name;
};
ServiceRecord RegistrationServiceRecord();

inline constexpr const char* kDeviceManagerChannel = "Device Manager";
inline constexpr const char* kCallbackChannel = "WENK Callback";
inline constexpr const char* kDiagServiceName = "Diag Service";
inline constexpr const char* kDeviceConfigServiceName = "Device Config Service";
inline constexpr const char* kClientName = "BRIX_WENK_CLIENT";
inline constexpr const char* kLocalHost = "localhost";

inline constexpr int kDefaultRegistrationPort = 50089;
inline constexpr int kRefusedPort = -2;
inline constexpr int kRegistrationConnectTimeoutMs = 10000;
inline constexpr int kRegistrationReceiveTimeoutMs = 10000;
inline constexpr int kApplicationConnectTimeoutMs = 1000000;
inline constexpr int kCallbackConnectTimeoutMs = 10000;
inline constexpr int kCallMarginMs = 30000;
inline constexpr int kDefaultCallTimeoutMs = 30000;
inline constexpr int kLongCallTimeoutMs = 10 * 60 * 1000;

struct ConnectionSettings {
    int registrationPort = kDefaultRegistrationPort;
    int registrationConnectTimeoutMs = kRegistrationConnectTimeoutMs;
    int registrationReceiveTimeoutMs = kRegistrationReceiveTimeoutMs;
    int applicationConnectTimeoutMs = kApplicationConnectTimeoutMs;
    int callbackConnectTimeoutMs = kCallbackConnectTimeoutMs;
    int callMarginMs = kCallMarginMs;
    int defaultCallTimeoutMs = kDefaultCallTimeoutMs;
    int longCallTimeoutMs = kLongCallTimeoutMs;

    // The receive time-out of a call whose own time-out is `callTimeoutMs`
    // (negative counts as 0), saturated below 2^31 ms.
    int ReceiveTimeoutFor(long long callTimeoutMs) const;
};

// The settings in force: a test's, or the defaults with the registration
// port from KORA_SERVICEBUS_PORT.
ConnectionSettings CurrentConnectionSettings();
void SetConnectionSettingsForTesting(const ConnectionSettings& settings);
void ClearConnectionSettingsForTesting();

}  // namespace Wenk
