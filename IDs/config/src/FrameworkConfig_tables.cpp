// The framework's keys and configuration-file names in declaration order.

#include <iterator>

#include "FrameworkConfig_IDs.h"

namespace FrameworkConfigIDs {
namespace {
// Multi_DUT_Index and Multi_DUT_Index_2 carry the same text at indexes 5 and 6, so the 17 rows
// give 16 different keys.
constexpr const char* const kRepositoryKeys[] = {
    enableServerDebugLogsOutput,
    disableLogOut,
    disableErrorOut,
    disableDebugOut,
    disableTPLOut,
    Multi_DUT_Index,
    Multi_DUT_Index_2,
    ExecutablePath,
    DatabasesPath,
    dllName,
    suppressModalDlg,
    dsLogID,
    EnableProfiling,
    ProfilerBitMask,
    SequenceWindowBitMask,
    ProfilerStylesheet,
    currentDomIndexValue,
};
static_assert(std::size(kRepositoryKeys) == 17);
}  // namespace

constinit const std::span<const char* const> REPOSITORY_KEYS{kRepositoryKeys};

namespace GenericConfig {
namespace {
// Not indexed by item type: ITEM_TYPE_DOUBLE is 1, but entry 1 here is StringItems. ITEM_GROUP_IDS
// is the table in type order.
constexpr const char* const kNames[] = {ItemGroup,   StringItems, LongItems, BoolItems,
                                        DoubleItems, ConfigItem,  name,      value};
static_assert(std::size(kNames) == 8);
}  // namespace

constinit const std::span<const char* const> GENERIC_CONFIG_NAMES{kNames};

}  // namespace GenericConfig

namespace EquipmentConfig {
namespace {
// This kNames is separate from the one in GenericConfig, and name here resolves to
// EquipmentConfig's own constant. Entry 0 is the element; the names follow from index 1 to 19.
constexpr const char* const kNames[] = {
    Equipment,   identifier, name, type,        board_id, pad,   sad,      ip,     inst,    com,
    comsettings, visa,       addr, filterIndex, cmdDelay, faded, language, usrdll, comport, linktype,
};
static_assert(std::size(kNames) == 20);
}  // namespace

constinit const std::span<const char* const> EQUIPMENT_CONFIG_NAMES{kNames};

}  // namespace EquipmentConfig

}  // namespace FrameworkConfigIDs
