/*
 * The exported entry passes the session and the plug-in's row to SetSession, and its catch-all
 * keeps exceptions from crossing the C interface.
 */
#include "InstrumentPlugin.h"

#include "kora_export.h"

namespace kora::instrument {

bool SetSession(KORA_Session* session, const PluginRow& row) {
    if (session == nullptr)
        return false;
    if (row.factoryKey != nullptr) {
        // The lookup must precede createFactory, since merely building a second factory would
        // register its names again.
        if (session->GetObjectA(row.factoryKey) != nullptr)
            return true;
        session->RegisterObject(row.factoryKey, row.createFactory(session), &ReleaseFactory);
    } else {
        session->RegisterObject(row.createFactory(session), &ReleaseFactory);
    }
    return true;
}

void ReleaseFactory(void* factory) {
    delete static_cast<KORA_AlgorithmFactory*>(factory);
}

}  // namespace kora::instrument

extern "C" KORA_EXPORT bool fnKORA_SetSession(KORA_Session* session) {
    try {
        return kora::instrument::SetSession(session, kora::instrument::ThisPlugin());
    } catch (...) {
        return false;
    }
}
