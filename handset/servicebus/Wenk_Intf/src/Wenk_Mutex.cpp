/*
 * Keeps one unnamed Win32 mutex per integer key in a process-wide map that is created on first
 * use. The map owns the handles and closes them when it is destroyed, so a handle or map pointer
 * obtained earlier must not be used after ReleaseWenkInfMutex.
 */
#include "Wenk_Mutex.h"

#include <memory>
#include <new>

#include "kora/win32_sync.h"

namespace {
std::mutex g_MapLock;
std::unique_ptr<CWenkInf_Mutex> g_Map;
}  // namespace

CWenkInf_Mutex::CWenkInf_Mutex() = default;

CWenkInf_Mutex::~CWenkInf_Mutex() {
    for (const auto& [key, mutex] : m_Mutexes) {
        kora::win32::CloseHandle(mutex);
    }
}

bool CWenkInf_Mutex::add_mutex(std::int32_t key) {
    std::lock_guard lock(m_Lock);
    if (m_Mutexes.count(key) != 0) {
        return false;
    }
    kora::win32::HANDLE mutex = kora::win32::CreateMutexA(nullptr, FALSE, nullptr);
    if (mutex == nullptr) {
        return false;
    }
    m_Mutexes.emplace(key, mutex);
    return true;
}

// True even when creation fails; the caller has to check mutex for null.
bool CWenkInf_Mutex::get_mutex(int /*ignored*/, std::int32_t key, kora::win32::HANDLE& mutex) {
    std::lock_guard lock(m_Lock);
    auto found = m_Mutexes.find(key);
    if (found == m_Mutexes.end()) {
        kora::win32::HANDLE created = kora::win32::CreateMutexA(nullptr, FALSE, nullptr);
        if (created == nullptr) {
            mutex = nullptr;
            return true;
        }
        found = m_Mutexes.emplace(key, created).first;
    }
    mutex = found->second;
    return true;
}

CWenkInf_Mutex* GetWenkInfMutex() {
    std::lock_guard lock(g_MapLock);
    if (!g_Map) {
        g_Map.reset(new (std::nothrow) CWenkInf_Mutex());
    }
    return g_Map.get();
}

void ReleaseWenkInfMutex() {
    // Declared outside the block so that the map is destroyed after g_MapLock is released.
    std::unique_ptr<CWenkInf_Mutex> map;
    {
        std::lock_guard lock(g_MapLock);
        map = std::move(g_Map);
    }
}
