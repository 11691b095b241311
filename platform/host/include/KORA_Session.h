#pragma once
// The host's per-session registry of named objects: the one channel through
// which algorithms and libraries of a session share state.
//
// Host choices:
//  * The session owns what it accepts and frees each object through its release
//    callback when the session ends (ReleaseObjects or the destructor), in
//    reverse order of registration, each exactly once. Null objects and null
//    callbacks are accepted (nothing is called for them).
//  * Keys match exactly. A key that is already registered is refused
//    (RegisterObject returns false and the session does not take the object);
//    GetObjectA keeps returning the first object.
//  * Anonymous objects are released in the same reverse order as named ones.
//  * After ReleaseObjects the session is empty and may be used again.
//    Objects are taken out one at a time, newest first, before their callback
//    runs: a callback that looks up a key released before it gets null, and an
//    object registered during the release is released too. A callback that
//    throws is logged (code 0) and the others still run.
//  * Resources made by KORA_ResourceFactoryManager::CreateResource belong to
//    the session and are deleted by its destructor, newest first, after the
//    registered objects were released (a released object may still use the
//    path-loss manager). ReleaseObjects leaves them alone. Destroy a session
//    before unloading the libraries whose objects or resources it holds.
//
// The session also carries the host's managers of the run (repository, test
// manager, error-code logger, factory registrations, log services, result
// logger); their static accessors take the session as the untyped pointer the
// plug-ins hold.

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "kora_export.h"

typedef void (*KORA_ReleaseCallback)(void* object);

class KORA_LogServices;
class KORA_XML_Logger;
struct KORA_SessionServices;

class KORA_EXPORT KORA_Session {
public:
    // A new session's log services and result logger are null: algorithms
    // built for it log to the fallback sink and write no result records.
    KORA_Session();
    ~KORA_Session();
    KORA_Session(const KORA_Session&) = delete;
    KORA_Session& operator=(const KORA_Session&) = delete;

    void* GetObjectA(const std::string& key);
    bool RegisterObject(const std::string& key, void* object, KORA_ReleaseCallback release);
    bool RegisterObject(void* object, KORA_ReleaseCallback release);

    // --- host side --------------------------------------------------------
    void ReleaseObjects();
    std::vector<std::string> GetObjectKeys() const;  // named objects, registration order
    size_t GetObjectCount() const;                   // named and anonymous

    // Attribute names that the host's KORA_Algorithm::AddAttribute consumes
    // (empty by default; tests set it to check that such a name never reaches
    // the libraries).
    void SetHostConsumedAttributes(std::set<std::string> names);
    bool IsHostConsumedAttribute(const char* name) const;

    // The run's log services and result logger (shared by every algorithm).
    void SetLogServices(std::shared_ptr<KORA_LogServices> services);
    std::shared_ptr<KORA_LogServices> GetLogServices() const;
    void SetXML_Logger(KORA_XML_Logger* logger);  // not owned
    KORA_XML_Logger* GetXML_Logger() const;

    // Sequence start time text (YYYYMMDD_HHMMSS); see KORA_TimeHelper.
    void SetSequenceStartTime(const std::string& text);
    const std::string& GetSequenceStartTime() const;

    // The host managers of this session (see their headers).
    KORA_SessionServices& Services();

    // The session behind an untyped pointer as plug-ins hold it; null stays null.
    static KORA_Session* FromHandle(void* session);

private:
    struct Entry {
        std::string key;  // empty for anonymous objects
        bool named;
        void* object;
        KORA_ReleaseCallback release;
    };
    std::vector<Entry> m_Entries;
    std::set<std::string> m_HostConsumed;
    std::shared_ptr<KORA_LogServices> m_LogServices;
    KORA_XML_Logger* m_XmlLogger = nullptr;
    std::string m_StartTime;
    std::unique_ptr<KORA_SessionServices> m_Services;
};
