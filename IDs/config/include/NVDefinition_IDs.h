#pragma once
// Tag and attribute names of the NV tool's NV-definition XML. Carried, with the
// NV tool's error texts, by the handset device plug-in and the utility library
// (target kora::ids_config_handset). No operation reads them; they are kept as
// vocabulary, each exactly as written.
//
// Naming: see ConfigIDs_naming.h. "Size" is declared twice (`Size`, `Size_2`);
// "TypeId" and "typeID" are two constants that differ only in case.

#include <span>

#include "ConfigIDs_naming.h"

namespace NVDefinitionIDs {

inline constexpr char value[] = "value";
inline constexpr char type[] = "type";
inline constexpr char TypeId[] = "TypeId";
inline constexpr char typeID[] = "typeID";
inline constexpr char sizeOf[] = "sizeOf";
inline constexpr char Size[] = "Size";
inline constexpr char Size_2[] = "Size";
inline constexpr char name[] = "name";
inline constexpr char Struct[] = "Struct";
inline constexpr char Member[] = "Member";

// The ten names above, in declaration order.
extern const std::span<const char* const> NV_DEFINITION_NAMES;

}  // namespace NVDefinitionIDs
