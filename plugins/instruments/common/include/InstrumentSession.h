#pragma once
// What every instrument plug-in's algorithms do with their host session: the
// self-test gate that opens each operation, and the plug-in's state object,
// kept in the session under the plug-in's key so that the separate algorithm
// objects of one session share it.

#include <memory>
#include <string>

#include "KORA_Algorithm_Vantor_SUB6_Base.h"
#include "KORA_Device.h"
#include "KORA_Exception.h"
#include "KORA_Session.h"

namespace kora::instrument {

// True when the session's transmit self-test mode is ON: no instrument takes
// part in the test and the operation has nothing to do. OFF and DUAL are false.
inline bool TxSelfTestOn(KORA_Algorithm_Vantor_SUB6_Base& algorithm) {
    return algorithm.GetSelfTestMode(algorithm.GetHostSession()) == KORA_TX_SELF_TEST_MODE_ON;
}

// The object the device's session holds under `key`; when it holds none, a new
// T (default-constructed), registered under the key with `release` (which the
// session calls when it ends). A device without a session is a host fault and
// throws KORA_Exception (code 0).
template <class T>
T* SessionObject(KORA_Device* device, const char* key, KORA_ReleaseCallback release) {
    KORA_Session* session = device != nullptr ? KORA_Session::FromHandle(device->GetSession()) : nullptr;
    if (session == nullptr)
        throw KORA_Exception(
            std::string("No host session to keep ") + key + " in: the algorithm has no device", 0);
    if (void* found = session->GetObjectA(key))
        return static_cast<T*>(found);
    auto made = std::make_unique<T>();
    session->RegisterObject(key, made.get(), release);
    return made.release();
}

}  // namespace kora::instrument
