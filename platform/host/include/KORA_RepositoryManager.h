#pragma once
// The host repository of one session: texts by (key, index).
//
// Host choices:
//  * Keys match exactly. Index -1 is the station-wide value; an index >= 0
//    addresses a per-DUT value and falls back to the -1 value when it has none.
//  * An absent key reads as the empty text; the bool forms say whether it was
//    found. An empty stored value is found (callers that treat empty as absent
//    test the text).
//  * get into a buffer copies at most size-1 characters and terminates; an
//    absent key leaves the empty text.

#include <cstddef>
#include <map>
#include <string>
#include <utility>

#include "kora_export.h"

class KORA_EXPORT KORA_RepositoryManager {
public:
    static constexpr const char* KORA_REPOSITORY_UUT_ID = "UUT_ID";
    static constexpr const char* KORA_REPOSITORY_DisableBRIX_Logging = "DisableBRIX_Logging";
    static constexpr const char* KORA_REPOSITORY_DisableBRIX_DLF_Logging = "DisableBRIX_DLF_Logging";
    static constexpr const char* KORA_REPOSITORY_DisableEQUIP_Logging = "DisableEQUIP_Logging";

    // The repository of a session (a process-wide detached one for a null session).
    static KORA_RepositoryManager* getRepositoryObject(void* session);

    KORA_RepositoryManager();
    ~KORA_RepositoryManager();

    bool get(const std::string& key, std::string& value, int index = -1);
    std::string get(const std::string& key, int index = -1);
    bool get(const std::string& key, char* buffer, size_t size, int index = -1);
    bool put(const std::string& key, const std::string& value, int index = -1);

    // --- host side --------------------------------------------------------
    bool erase(const std::string& key, int index = -1);
    const std::map<std::pair<std::string, int>, std::string>& items() const { return m_Items; }
    void clear();

private:
    const std::string* find(const std::string& key, int index) const;
    std::map<std::pair<std::string, int>, std::string> m_Items;
};
