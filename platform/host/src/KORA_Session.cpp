/*
 * Holds a session's registered objects and its services, and tears both down in a fixed order.
 * Objects enter a list, named or anonymous, and ReleaseObjects runs their callbacks from the
 * newest back to the oldest; the resources of KORA_SessionServices go afterwards, also newest
 * first. An exception from a callback is logged through the session's log services and does not
 * stop the rest. KORA_SessionServices::Of turns an untyped handle into services by way of
 * KORA_Session::FromHandle.
 */
#include "KORA_Session.h"

#include <exception>
#include <utility>

#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "KORA_SessionServices.h"

namespace {

// A release callback must not throw; if one does, the others still run.
void ReportReleaseFailure(const std::shared_ptr<KORA_LogServices>& services, bool named,
                          const std::string& key, const char* what) {
    // Without log services set, the helper falls back to its process-wide sink, so the failure is
    // recorded either way.
    KORA_LogServicesHelper(services).Error(0, "Release of session object %s%s%s failed: %s", named ? "'" : "",
                                           named ? key.c_str() : "(anonymous)", named ? "'" : "", what);
}

}  // namespace

KORA_SessionServices::KORA_SessionServices() = default;

KORA_SessionServices::~KORA_SessionServices() {
    ReleaseResources();
}

void KORA_SessionServices::ReleaseResources() {
    for (;;) {
        // Declared outside the locked block so that the resource outlives the lock; the list is
        // looked at afresh each round, so one added by a destructor goes too.
        std::unique_ptr<KORA_Resource> resource;
        {
            std::lock_guard<std::mutex> lock(mutex);
            if (resources.empty()) {
                return;
            }
            resource = std::move(resources.back().second);
            resources.pop_back();
        }
        resource.reset();  // outside the lock: its destructor may call back into the host
    }
}

KORA_SessionServices& KORA_SessionServices::Detached() {
    static KORA_SessionServices* detached = new KORA_SessionServices();
    return *detached;
}

KORA_SessionServices& KORA_SessionServices::Of(void* session) {
    KORA_Session* s = KORA_Session::FromHandle(session);
    return s ? s->Services() : Detached();
}

KORA_Session::KORA_Session() : m_Services(std::make_unique<KORA_SessionServices>()) {}

KORA_Session::~KORA_Session() {
    // Registered objects first: their release may still use a resource of the
    // session (the path-loss manager, say). The resources go with the services.
    ReleaseObjects();
    // Runs before the reset because reset clears the pointer first, and a resource destructor that
    // calls Services() would then dereference null.
    m_Services->ReleaseResources();
    m_Services.reset();
}

void* KORA_Session::GetObjectA(const std::string& key) {
    for (const Entry& entry : m_Entries) {
        // Anonymous entries are skipped by the flag, so they can never answer a lookup by key.
        if (entry.named && entry.key == key) {
            return entry.object;
        }
    }
    return nullptr;
}

bool KORA_Session::RegisterObject(const std::string& key, void* object, KORA_ReleaseCallback release) {
    for (const Entry& entry : m_Entries) {
        if (entry.named && entry.key == key) {
            // A taken name is refused and the first object stays; the session will not release the
            // refused one, as its callback was not stored.
            return false;
        }
    }
    m_Entries.push_back(Entry{key, true, object, release});
    return true;
}

bool KORA_Session::RegisterObject(void* object, KORA_ReleaseCallback release) {
    m_Entries.push_back(Entry{std::string(), false, object, release});
    return true;
}

void KORA_Session::ReleaseObjects() {
    // One entry at a time from the back, taken out of the list before its
    // callback runs: a callback that looks up a key released before it gets
    // null, and one that registers something new has it released too.
    while (!m_Entries.empty()) {
        Entry entry = std::move(m_Entries.back());
        m_Entries.pop_back();
        // A null object or callback means there is nothing to release, so the entry just drops
        // out.
        if (entry.object == nullptr || entry.release == nullptr) {
            continue;
        }
        try {
            entry.release(entry.object);
        } catch (const KORA_Exception& e) {
            ReportReleaseFailure(m_LogServices, entry.named, entry.key, e.get_ExceptionText());
        } catch (const std::exception& e) {
            ReportReleaseFailure(m_LogServices, entry.named, entry.key, e.what());
        } catch (...) {
            ReportReleaseFailure(m_LogServices, entry.named, entry.key, "unknown exception");
        }
    }
}

std::vector<std::string> KORA_Session::GetObjectKeys() const {
    std::vector<std::string> keys;
    for (const Entry& entry : m_Entries) {
        if (entry.named) {
            keys.push_back(entry.key);
        }
    }
    return keys;
}

size_t KORA_Session::GetObjectCount() const {
    return m_Entries.size();
}

void KORA_Session::SetHostConsumedAttributes(std::set<std::string> names) {
    m_HostConsumed = std::move(names);
}

bool KORA_Session::IsHostConsumedAttribute(const char* name) const {
    // The null check must come before the lookup, since find would read a string from the pointer.
    if (name == nullptr || m_HostConsumed.empty()) {
        return false;
    }
    return m_HostConsumed.find(name) != m_HostConsumed.end();
}

void KORA_Session::SetLogServices(std::shared_ptr<KORA_LogServices> services) {
    m_LogServices = std::move(services);
}

std::shared_ptr<KORA_LogServices> KORA_Session::GetLogServices() const {
    return m_LogServices;
}

void KORA_Session::SetXML_Logger(KORA_XML_Logger* logger) {
    m_XmlLogger = logger;
}

KORA_XML_Logger* KORA_Session::GetXML_Logger() const {
    return m_XmlLogger;
}

void KORA_Session::SetSequenceStartTime(const std::string& text) {
    m_StartTime = text;
}

const std::string& KORA_Session::GetSequenceStartTime() const {
    return m_StartTime;
}

KORA_SessionServices& KORA_Session::Services() {
    return *m_Services;
}

// The cast checks nothing: the handle must be the address of a live KORA_Session or null, which
// stays null for Of to spot.
KORA_Session* KORA_Session::FromHandle(void* session) {
    return static_cast<KORA_Session*>(session);
}
