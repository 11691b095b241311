/*
 * Supplies the connection settings: a test override is returned whole when one is set, otherwise
 * defaults whose registration port is read from the environment on each call. One mutex guards the
 * override.
 */
#include "Wenk_Settings.h"

#include <climits>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace Wenk {

namespace {

std::mutex g_Lock;
std::optional<ConnectionSettings> g_TestSettings;

int PortFromEnvironment() {
    const char* text = std::getenv("KORA_SERVICEBUS_PORT");
    if (text == nullptr || *text == '\0') {
        return kDefaultRegistrationPort;
    }
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    // end marks where parsing stopped, so "5000x" falls back to the default port, and a number too
    // big for long saturates and fails the range check.
    if (*end != '\0' || value < 1 || value > 65535) {
        return kDefaultRegistrationPort;
    }
    return static_cast<int>(value);
}

}  // namespace

ServiceRecord RegistrationServiceRecord() {
    return ServiceRecord{CurrentConnectionSettings().registrationPort, kRefusedPort, "WENK Service"};
}

int ConnectionSettings::ReceiveTimeoutFor(long long callTimeoutMs) const {
    const long long own = callTimeoutMs < 0 ? 0 : callTimeoutMs;
    // Summed as long long, so a call timeout of 2147483647 with a margin of 500 clamps to INT_MAX.
    const long long total = own + (callMarginMs < 0 ? 0 : callMarginMs);
    return total > INT_MAX ? INT_MAX : static_cast<int>(total);
}

ConnectionSettings CurrentConnectionSettings() {
    {
        std::lock_guard lock(g_Lock);
        if (g_TestSettings) {
            return *g_TestSettings;
        }
    }
    ConnectionSettings settings;
    settings.registrationPort = PortFromEnvironment();
    return settings;
}

void SetConnectionSettingsForTesting(const ConnectionSettings& settings) {
    std::lock_guard lock(g_Lock);
    g_TestSettings = settings;
}

void ClearConnectionSettingsForTesting() {
    std::lock_guard lock(g_Lock);
    g_TestSettings.reset();
}

}  // namespace Wenk
