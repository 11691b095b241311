#pragma once
// The entry of an instrument plug-in. The library's only export,
// fnKORA_SetSession (defined here, once for every plug-in that carries this
// frame), hands the host session a new algorithm factory of the plug-in, which
// registers the plug-in's names as it is built. How the factory is kept comes
// from the plug-in's row:
//   * with a session key, once per session: a session that already holds an
//     object under the key is left as it is, otherwise the factory is
//     registered in the session under that key;
//   * without one, a new factory at every call, registered in the session
//     without a key (each registers its names again).
// The session frees the factory through ReleaseFactory when it ends.
//
// The export gives true once the factory is in the session, false for a null
// session or when building the factory failed (no exception leaves it).

#include "KORA_Algorithm.h"
#include "InstrumentModels.h"
#include "KORA_Session.h"

namespace kora::instrument {

struct PluginRow {
    const char* factoryKey;  // null: a new factory, registered anonymously, at every call
    KORA_AlgorithmFactory* (*createFactory)(void* session);
};

// The entry row of a plug-in from its frame values.
constexpr PluginRow PluginRowOf(const InstrumentModel& model, KORA_AlgorithmFactory* (*createFactory)(void*)) {
    return PluginRow{model.registration == FactoryRegistration::KeyedOncePerSession ? model.factoryKey : nullptr,
                     createFactory};
}

// The row of the plug-in this library is; each plug-in defines it.
const PluginRow& ThisPlugin();

// What fnKORA_SetSession does with a row. Exceptions of the factory go on.
bool SetSession(KORA_Session* session, const PluginRow& row);

// The session's release callback of a factory; null does nothing.
void ReleaseFactory(void* factory);

}  // namespace kora::instrument
