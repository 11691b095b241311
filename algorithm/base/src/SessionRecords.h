#pragma once
// How the algorithm classes get the session's shared records: look the key up;
// when the session has none, create the record, register it under the key with
// its release callback and use it. A record the session refuses is used all
// the same (it is then never released); the refusal is logged.

#include <string>

#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_LogServices.h"
#include "KORA_Session.h"

namespace kora::algorithm {

// The carrier copy's step into the active block (every mirrored field, the
// sub-band fields included), as an attribute makes it.
void CopyCurrentToCarrier(KORA_Algorithm_Vantor_SUB6_Inputs& in, KORA_SUB6_CC_Data& block);

template <class T, class Create>
T* GetOrRegister(void* session, const std::string& key, Create&& create, KORA_ReleaseCallback release,
                 const KORA_LogServicesHelper& log) {
    KORA_Session* s = KORA_Session::FromHandle(session);
    if (void* found = s->GetObjectA(key)) {
        return static_cast<T*>(found);
    }
    T* made = create();
    if (!s->RegisterObject(key, made, release)) {
        log.Error(0, "The session refused the shared record %s; it is used without being released",
                  key.c_str());
    }
    return made;
}

}  // namespace kora::algorithm
