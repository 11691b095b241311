/*
 * Turns bytes into hex text and numeric codes into their names. The four name functions share one
 * bounds-checked table lookup and differ in table, first value and fallback: an unlisted type
 * gives PROT_UNKNOWN, the others an empty text.
 */
#include "Wenk_Text.h"

#include <array>

namespace Wenk {

namespace {

template <std::size_t N>
std::string Pick(const std::array<const char*, N>& names, std::int32_t value, std::int32_t first,
                 const char* otherwise) {
    // Widened before subtracting, so value 2147483647 with first -1 cannot overflow.
    const std::int64_t index = static_cast<std::int64_t>(value) - first;
    if (index < 0 || index >= static_cast<std::int64_t>(N)) {
        return otherwise;
    }
    return names[static_cast<std::size_t>(index)];
}

constexpr std::array<const char*, 4> kStates{"STATE_AVAILABLE", "STATE_DISCONNECTED", "STATE_UNRESPONSIVE",
                                             "STATE_INITIALIZING"};
constexpr std::array<const char*, 12> kTypes{"PROT_DIAG",  "PROT_XEPI",     "PROT_ADB",  "PROT_LOAMER",
                                             "PROT_TORRIX", "PROT_VSTR",    "PROT_ADPL", "PROT_FASTBOOT",
                                             "PROT_NMEA",  "PROT_DUN",      "PROT_RMNET", "PROT_RNDIS"};
constexpr std::array<const char*, 5> kConnections{"CONNECT_UNKNOWN", "CONNECT_USB", "CONNECT_TCP", "CONNECT_FILE",
                                                  "CONNECT_ETHERNET"};
constexpr std::array<const char*, 4> kShares{"OPEN_NONE", "OPEN_READ", "OPEN_WRITE", "OPEN_READ_WRITE"};

}  // namespace

std::string hex_text(std::string_view bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    // Two digits and a space per byte, the last included: 0x4B 0x0A gives "4B 0A ".
    text.reserve(bytes.size() * 3);
    for (const char c : bytes) {
        // Where char is signed, 0x80 would otherwise give a negative index.
        const auto byte = static_cast<unsigned char>(c);
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
        text.push_back(' ');
    }
    return text;
}

std::string protocol_state_text(std::int32_t value) {
    return Pick(kStates, value, 0, "");
}

std::string protocol_type_text(std::int32_t value) {
    return Pick(kTypes, value, 0, "PROT_UNKNOWN");
}

std::string connection_type_text(std::int32_t value) {
    // This table starts at -1: -1 gives CONNECT_UNKNOWN, 0 CONNECT_USB and 3 CONNECT_ETHERNET.
    return Pick(kConnections, value, -1, "");
}

std::string share_status_text(std::int32_t value) {
    return Pick(kShares, value, 0, "");
}

}  // namespace Wenk
