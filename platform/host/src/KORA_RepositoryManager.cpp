/*
 * Keeps string values under a key and an index, one store per session, where index -1 holds the
 * value for the whole station. The get overloads read through find, which returns a pointer into
 * the store that they copy from at once. put and erase touch just the exact pair, without the
 * fallback.
 */
#include "KORA_RepositoryManager.h"

#include <algorithm>
#include <cstring>

#include "KORA_SessionServices.h"

KORA_RepositoryManager* KORA_RepositoryManager::getRepositoryObject(void* session) {
    return &KORA_SessionServices::Of(session).repository;
}

KORA_RepositoryManager::KORA_RepositoryManager() = default;
KORA_RepositoryManager::~KORA_RepositoryManager() = default;

const std::string* KORA_RepositoryManager::find(const std::string& key, int index) const {
    auto it = m_Items.find({key, index});
    // A negative index gets no second lookup: it either matches exactly or finds nothing.
    if (it == m_Items.end() && index >= 0) {
        it = m_Items.find({key, -1});  // a per-DUT read falls back to the station-wide value
    }
    return it == m_Items.end() ? nullptr : &it->second;
}

bool KORA_RepositoryManager::get(const std::string& key, std::string& value, int index) {
    const std::string* found = find(key, index);
    value = found ? *found : std::string();
    return found != nullptr;
}

std::string KORA_RepositoryManager::get(const std::string& key, int index) {
    const std::string* found = find(key, index);
    return found ? *found : std::string();
}

bool KORA_RepositoryManager::get(const std::string& key, char* buffer, size_t size, int index) {
    const std::string* found = find(key, index);
    if (buffer != nullptr && size > 0) {
        // One byte is kept for the terminator: a size of 4 cuts "abcdef" to "abc", and the result
        // is still true.
        const size_t n = found ? std::min(found->size(), size - 1) : 0;
        if (n > 0) {
            memcpy(buffer, found->data(), n);
        }
        buffer[n] = '\0';
    }
    return found != nullptr;
}

bool KORA_RepositoryManager::put(const std::string& key, const std::string& value, int index) {
    m_Items[{key, index}] = value;
    return true;
}

bool KORA_RepositoryManager::erase(const std::string& key, int index) {
    return m_Items.erase({key, index}) > 0;
}

void KORA_RepositoryManager::clear() {
    m_Items.clear();
}
