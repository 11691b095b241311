/*
 * Holds the host's side of devices and of the named resources they work with. Resource factories
 * are registered by name in one table for the whole process, while the resources made from them
 * are kept in the services of a session. CreateResource joins the two: it returns the session's
 * resource of that name, or runs the factory and stores what it made. A device group only refers
 * to devices and resources through plain pointers and deletes none of them.
 */
#include "KORA_Device.h"

#include <map>
#include <memory>
#include <mutex>

#include "KORA_Exception.h"
#include "KORA_LogServices.h"
#include "KORA_Session.h"
#include "KORA_SessionServices.h"

// --- KORA_Device ------------------------------------------------------------

KORA_Device::KORA_Device(void* session, const std::string& deviceType, const std::string& config,
                         const std::string& uutId, const std::string& startTime)
    : m_pSession(session),
      m_DeviceType(deviceType),
      m_Config(config),
      m_UutId(uutId),
      m_StartTime(startTime) {}

KORA_Device::~KORA_Device() = default;

void KORA_Device::SetDeviceSWVersion(const char* version) {
    m_SWVersion = version ? version : "";
}

// --- KORA_Resource ----------------------------------------------------------

KORA_Resource::KORA_Resource() = default;
KORA_Resource::~KORA_Resource() = default;

bool KORA_Resource::Configure(const std::string& key, const std::string& value, std::string& error) {
    (void)value;
    // The base class knows no settings, so it refuses every key and names it in the error text.
    error = "the resource has no setting " + key;
    return false;
}

// --- KORA_ResourceFactoryManager --------------------------------------------

namespace {

struct ResourceFactories {
    std::mutex mutex;
    std::map<std::string, KORA_ResourceFactoryFunction> byName;
};

ResourceFactories& Factories() {
    // Never destroyed: libraries unregister from their own unload-time destructors.
    static ResourceFactories* factories = new ResourceFactories();
    return *factories;
}

// CreateResource returns null for an unknown name, a factory that throws and a factory that
// returns null alike; this log entry is what marks the one that threw.
void ReportFactoryFailure(void* session, const char* name, const char* what) {
    KORA_Session* s = KORA_Session::FromHandle(session);
    KORA_LogServicesHelper(s ? s->GetLogServices() : nullptr)
        .Error(0, "Creation of resource '%s' failed: %s", name, what);
}

}  // namespace

bool KORA_ResourceFactoryManager::RegisterResourceFactory(const char* name,
                                                          KORA_ResourceFactoryFunction factory) {
    if (name == nullptr || factory == nullptr) {
        return false;
    }
    ResourceFactories& factories = Factories();
    std::lock_guard<std::mutex> lock(factories.mutex);
    // A second registration under the same name replaces the factory. Resources already made by
    // the earlier one stay in their sessions.
    factories.byName[name] = factory;
    return true;
}

bool KORA_ResourceFactoryManager::UnregisterResourceFactory(const char* name) {
    if (name == nullptr) {
        return false;
    }
    ResourceFactories& factories = Factories();
    std::lock_guard<std::mutex> lock(factories.mutex);
    // A map holds a name at most once, so erase returns 1 or 0, and false means that the name was
    // not registered.
    return factories.byName.erase(name) > 0;
}

bool KORA_ResourceFactoryManager::HasResourceFactory(const char* name) {
    if (name == nullptr) {
        return false;
    }
    ResourceFactories& factories = Factories();
    std::lock_guard<std::mutex> lock(factories.mutex);
    return factories.byName.count(name) > 0;
}

KORA_Resource* KORA_ResourceFactoryManager::CreateResource(void* session, const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    KORA_SessionServices& services = KORA_SessionServices::Of(session);
    // Takes no lock itself: services.mutex must be held at each call, and as that mutex is not
    // recursive, locking it here again would be an error.
    const auto findExisting = [&]() -> KORA_Resource* {
        for (const auto& entry : services.resources) {
            if (entry.first == name) {
                return entry.second.get();
            }
        }
        return nullptr;
    };
    {
        // This lock ends with its block, before the factory table is locked. The two mutexes are
        // thus not held together here, and no locking order between them is needed.
        std::lock_guard<std::mutex> lock(services.mutex);
        if (KORA_Resource* existing = findExisting()) {
            return existing;
        }
    }

    KORA_ResourceFactoryFunction factory = nullptr;
    {
        ResourceFactories& factories = Factories();
        std::lock_guard<std::mutex> lock(factories.mutex);
        const auto it = factories.byName.find(name);
        if (it == factories.byName.end()) {
            return nullptr;
        }
        factory = it->second;
    }

    // The factory runs without a host lock held: it may itself ask for another
    // resource of the session.
    std::unique_ptr<KORA_Resource> created;
    try {
        created.reset(factory(session));
    } catch (const KORA_Exception& e) {
        ReportFactoryFailure(session, name, e.get_ExceptionText());
        return nullptr;
    } catch (const std::exception& e) {
        ReportFactoryFailure(session, name, e.what());
        return nullptr;
    } catch (...) {
        ReportFactoryFailure(session, name, "unknown exception");
        return nullptr;
    }
    if (!created) {
        return nullptr;
    }

    std::lock_guard<std::mutex> lock(services.mutex);
    // The search is repeated because the mutex was free while the factory ran. The resource stored
    // first has to stay, since others may already hold its pointer. The lock, declared after the
    // new object, is released before that object is destroyed, so its destructor runs without the
    // mutex held.
    if (KORA_Resource* existing = findExisting()) {
        return existing;  // made meanwhile by another call; ours is dropped
    }
    services.resources.emplace_back(name, std::move(created));
    // This is the address of the resource itself and not of its list entry, so it stays valid when
    // the list grows.
    return services.resources.back().second.get();
}

// --- KORA_DeviceGroup -------------------------------------------------------

KORA_DeviceGroup::KORA_DeviceGroup(void* session) : m_pSession(session) {}

KORA_DeviceGroup::~KORA_DeviceGroup() = default;

KORA_Resource* KORA_DeviceGroup::GetResourceByName(const char* name) {
    if (name == nullptr) {
        return nullptr;
    }
    for (const auto& entry : m_Resources) {
        if (entry.first == name) {
            return entry.second;
        }
    }
    return nullptr;
}

void KORA_DeviceGroup::AddResource(const std::string& name, KORA_Resource* resource) {
    for (auto& entry : m_Resources) {
        if (entry.first == name) {
            // A known name is pointed at the new resource; the former one is not deleted here.
            entry.second = resource;
            return;
        }
    }
    m_Resources.emplace_back(name, resource);
}

void KORA_DeviceGroup::AddDevice(KORA_Device* device) {
    if (device == nullptr) {
        return;
    }
    // Devices are told apart by address: adding the same object twice keeps one entry, while two
    // objects with equal settings are both kept.
    for (KORA_Device* known : m_Devices) {
        if (known == device) {
            return;
        }
    }
    m_Devices.push_back(device);
}
