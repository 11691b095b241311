// The NV-definition names in declaration order.

#include <iterator>

#include "NVDefinition_IDs.h"

namespace NVDefinitionIDs {
namespace {
constexpr const char* const kNames[] = {value, type,   TypeId, typeID, sizeOf,
                                        Size,  Size_2, name,   Struct, Member};
static_assert(std::size(kNames) == 10);
}  // namespace

constinit const std::span<const char* const> NV_DEFINITION_NAMES{kNames};

}  // namespace NVDefinitionIDs
