#pragma once
// The link type of a piece of equipment: how the equipment-communication layer
// reaches it. The numbers are stored in the repository and handed to user
// transport libraries, so they are fixed (there is no value 4).

#include <cstdint>

enum EquipCommTL_Type : std::int32_t {
    EQUIP_LINK_NONE = -1,
    EQUIP_LINK_GPIB = 0,
    EQUIP_LINK_TCPIP = 1,
    EQUIP_LINK_SERIAL = 2,
    EQUIP_LINK_VISA = 3,
    EQUIP_LINK_ADDR = 5,
};

// True for the six numbers above.
constexpr bool IsEquipCommTLType(std::int64_t value) {
    return value == EQUIP_LINK_NONE || value == EQUIP_LINK_GPIB || value == EQUIP_LINK_TCPIP ||
           value == EQUIP_LINK_SERIAL || value == EQUIP_LINK_VISA || value == EQUIP_LINK_ADDR;
}

namespace EquipmentConfigTypes {
using ::EquipCommTL_Type;
}  // namespace EquipmentConfigTypes
