#pragma once
// Constants that come with the handset-control library, the service-bus client
// and the framework's default configuration. Carried by the handset device
// plug-in and the utility library (target kora::ids_config_handset), never by
// the algorithm library or the instrument plug-ins.
//
// Not here, though they come with the same libraries:
//  * the 50-record connection-context table and the serial-port list, which
//    the handset library defines with its context manager and port listing;
//  * the value-to-name tables of the 36 service-bus enumerations, which the
//    service-bus interface's generated code defines beside the enumerations.
//
// Naming: see ConfigIDs_naming.h.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "ConfigIDs_naming.h"

namespace HandsetLibraryIDs {

// The built-in default general configuration: an XML document of 1,110
// characters on one line. The framework's global repository loads it first of
// its built-in documents (source category 3), before the default station
// configuration. It yields ten string items and two bool items (both "1"), no
// long and no double item; its DOCTYPE and root are "GeneralConfiguration".
// Every blank belongs to the text: it is kept exactly, never normalised.
// Constant-initialised, so it may be read while the library loads.
extern const std::string_view DefaultGeneralConfiguration;
inline constexpr std::size_t DefaultGeneralConfigurationLength = 1110;

// Service names and records of the service-bus client. The client builds the
// same texts and values in its own objects; these constants are vocabulary.

// The diagnostic service channel.
inline constexpr char DiagServiceName[] = "Diag Service";

// The device-configuration service: a name, then two signed 32-bit integers.
struct DeviceConfigServiceRecord {
    const char* name;
    std::int32_t first;
    std::int32_t second;
};
inline constexpr DeviceConfigServiceRecord DeviceConfigService{"Device Config Service", -1, -1};

// The registration service: the service bus's fixed local port, a signed
// 32-bit integer, then the name.
struct RegistrationServiceRecord {
    std::int32_t port;
    std::int32_t value;
    const char* name;
};
inline constexpr RegistrationServiceRecord RegistrationService{50089, -2, "WENK Service"};

// The callback processor.
inline constexpr char CallbackServiceName[] = "WENK Callback";
// Named by the client, used no further.
inline constexpr char UtilityServiceName[] = "Utility Service";
// The device manager.
inline constexpr char DeviceManagerName[] = "Device Manager";

}  // namespace HandsetLibraryIDs
