#pragma once
// The interface layer's map of unnamed mutexes, key -> Win32 mutex (not
// initially owned, recursive for the owning thread). Key 1 is the lock of the
// bus connection, shared by the connection wrapper and every per-port diag
// object: calls on the one application socket must not overlap.

#include <cstdint>
#include <map>
#include <mutex>

#include "kora/win32_base.h"

class CWenkInf_Mutex {
  public:
    CWenkInf_Mutex();
    // Closes every mutex.
    virtual ~CWenkInf_Mutex();
    CWenkInf_Mutex(const CWenkInf_Mutex&) = delete;
    CWenkInf_Mutex& operator=(const CWenkInf_Mutex&) = delete;

    // Creates the key's mutex; false when the key has one (or none could be
    // created).
    virtual bool add_mutex(std::int32_t key);
    // Hands out the key's mutex, creating it on first request; true.
    virtual bool get_mutex(int ignored, std::int32_t key, kora::win32::HANDLE& mutex);

  private:
    std::mutex m_Lock;
    std::map<std::int32_t, kora::win32::HANDLE> m_Mutexes;
};

// The process-wide map, created on first request; null when it cannot be.
CWenkInf_Mutex* GetWenkInfMutex();
// Destroys the map (closing every mutex) and clears the pointer.
void ReleaseWenkInfMutex();
