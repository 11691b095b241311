#pragma once
// Service-bus values as texts for log lines and the device JSON: a hex dump of
// a byte string and the names of four enumerations of the interface
// definition. Names are fixed texts, independent of the generated
// value-to-name tables.

#include <cstdint>
#include <string>
#include <string_view>

namespace Wenk {

// Two upper-case hex digits and one blank per byte ("4B 00 FF "); empty for
// an empty string.
std::string hex_text(std::string_view bytes);

// 0..3: "STATE_AVAILABLE" .. "STATE_INITIALIZING"; other values: "".
std::string protocol_state_text(std::int32_t value);
// 0..11: "PROT_DIAG" .. "PROT_RNDIS"; every other value: "PROT_UNKNOWN".
std::string protocol_type_text(std::int32_t value);
// -1..3: "CONNECT_UNKNOWN" .. "CONNECT_ETHERNET"; other values: "".
std::string connection_type_text(std::int32_t value);
// 0..3: "OPEN_NONE" .. "OPEN_READ_WRITE"; other values: "".
std::string share_status_text(std::int32_t value);

}  // namespace Wenk
