#pragma once
// The 50 connection contexts of the handset library and their named
// resources.
//
// A context is found by its handle. The handle is an opaque token, new for
// every context created: the value of a process-wide counter (starting at 0,
// one step per context) plus one, never one that a context in use holds. The
// context also keeps the name "XRal_ResourceManager::CreateContext() - #%d"
// with that counter value, for logs. No kernel object stands behind it and it
// locks nothing.
//
// A context owns its resources (the connection object, the sequencer state,
// the phone-server objects, the RF-test object) and destroys them in reverse
// order of creation when it ends.
//
// Ending: ReleaseContext takes one reference away (all of them with force);
// ReleaseAllContexts ends every context in use, then the process-wide
// phone-server port-info client and the service-bus service. It runs at the
// handset plug-in's factory teardown, at process exit and when the library is
// unloaded (registered with atexit on the first FindContext or CreateContext,
// which a library loaded with dlopen runs at dlclose); it may run any number
// of times. When it returns, every thread that the library started for a
// connection has been joined.
//
// Threads: contexts and resources take no lock; the library is used from one
// caller thread.

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "XRalTypes.h"

// A named resource of a context. Slots: 0 destructor, 1 store the object,
// 2 give it back.
class BaseResource {
  public:
    virtual ~BaseResource() = default;
    virtual void SetObject(void* object) = 0;
    virtual void GetObject(void** object) const = 0;
};

// A resource holding a T* and a deleter that the destructor calls with the
// address of the object field (when the deleter is set).
template <class T>
class GenericResource final : public BaseResource {
  public:
    using Deleter = void (*)(T** object);
    GenericResource(T* object, Deleter deleter) : m_Object(object), m_Deleter(deleter) {}
    ~GenericResource() override {
        if (m_Deleter != nullptr)
            m_Deleter(&m_Object);
    }
    GenericResource(const GenericResource&) = delete;
    GenericResource& operator=(const GenericResource&) = delete;
    void SetObject(void* object) override { m_Object = static_cast<T*>(object); }
    void GetObject(void** object) const override { *object = m_Object; }

  private:
    T* m_Object;
    Deleter m_Deleter;
};

class XRal_ResourceContext {
  public:
    XRal_ResourceContext() = default;
    ~XRal_ResourceContext();
    XRal_ResourceContext(const XRal_ResourceContext&) = delete;
    XRal_ResourceContext& operator=(const XRal_ResourceContext&) = delete;

    // True and the object when a resource of that name exists.
    template <class T>
    bool GetResource(const std::string& name, T*& object) const {
        const auto found = m_Resources.find(name);
        if (found == m_Resources.end())
            return false;
        void* stored = nullptr;
        found->second->GetObject(&stored);
        object = static_cast<T*>(stored);
        return true;
    }
    // Releases a resource of that name first, then stores the new one last in
    // the order of creation.
    template <class T>
    void AddResource(const std::string& name, T* object, typename GenericResource<T>::Deleter deleter) {
        ReleaseResource(name);
        m_ResourceNames.push_back(name);
        m_Resources.emplace(name, std::make_unique<GenericResource<T>>(object, deleter));
    }
    // Destroys the resource (its deleter runs) and forgets its name.
    void ReleaseResource(const std::string& name);
    // Frees the record: in-use, handle, port and count to 0, then the
    // resources, the last created first.
    void Reset();

    bool IsInUse() const { return m_InUse != 0; }
    XRAL_HANDLE GetHandle() const { return m_Handle; }
    std::uint16_t GetPort() const { return m_Port; }
    std::int32_t GetReferenceCount() const { return m_ReferenceCount; }
    const std::string& GetName() const { return m_Name; }
    const std::vector<std::string>& GetResourceNames() const { return m_ResourceNames; }

  private:
    friend class XRal_ResourceManager;

    std::int32_t m_InUse = 0;
    XRAL_HANDLE m_Handle = nullptr;
    std::uint16_t m_Port = 0;
    std::int32_t m_ReferenceCount = 0;
    std::map<std::string, std::unique_ptr<BaseResource>> m_Resources;
    std::vector<std::string> m_ResourceNames;
    std::string m_Name;
};

class XRal_ResourceManager {
  public:
    static constexpr std::size_t kContextCount = 50;
    static constexpr std::uint16_t kAnyPort = 0xFFFF;

    // The context in use whose handle it is; null for a null handle.
    static XRal_ResourceContext* FindContext(XRAL_HANDLE handle);
    // The handle of the port's context (one reference more when it exists);
    // port 0xFFFF takes the first port that has a phone. Null when no phone is
    // found or all 50 contexts are in use.
    static XRAL_HANDLE CreateContext(std::uint16_t port);
    static void ReleaseContext(XRAL_HANDLE handle, std::uint8_t force);
    static void ReleaseAllContexts();

    // The records (tests and the port listing).
    static const std::array<XRal_ResourceContext, kContextCount>& Contexts();
    static std::size_t ContextsInUse();
};

// Resource names and their getters.
inline constexpr char BRIX_RSC_DIAG_FTM_CORE[] = "BRIX_RSC_DIAG_FTM_CORE";
inline constexpr char BRIX_RSC_FTM_SEQUENCER_STATE[] = "BRIX_RSC_FTM_SEQUENCER_STATE";
inline constexpr char BRIX_RSC_ZONR_SERVER[] = "BRIX_RSC_ZONR_SERVER";
inline constexpr char BRIX_RSC_SOFTWARE_DOWNLOAD[] = "BRIX_RSC_SOFTWARE_DOWNLOAD";
inline constexpr char BRIX_RSC_DIAG_FTM_CELLULAR[] = "BRIX_RSC_DIAG_FTM_CELLULAR";

// The context's resource `name`: the one it holds, or the object `create`
// gives (registered with `deleter`) when it holds none. Null for an unknown
// handle or when `create` gives null.
template <class T, class Create>
T* XRal_GetOrCreateResource(XRAL_HANDLE handle, const std::string& name, Create&& create,
                            typename GenericResource<T>::Deleter deleter) {
    XRal_ResourceContext* context = XRal_ResourceManager::FindContext(handle);
    if (context == nullptr)
        return nullptr;
    T* object = nullptr;
    if (context->GetResource(name, object))
        return object;
    object = create();
    if (object == nullptr)
        return nullptr;
    try {
        context->AddResource<T>(name, object, deleter);
    } catch (...) {
        deleter(&object);
        throw;
    }
    return object;
}

class Diag_FTM;
class ZonrServer;
class SoftwareDownload;

// The context's connection object, built on first use for the library mode in
// force (mode 1 and 2 through the registrations of XRal_LibraryModes.h); null
// for an unknown handle or when it cannot be built. `create` is 1 for every
// caller: with it, a service-bus object that cannot connect is destroyed.
Diag_FTM* XRal_GetDiag_FTM(XRAL_HANDLE handle, std::uint8_t create);
// The context's phone-server client and software-download object, created on
// first use in library mode 1 only; null otherwise.
ZonrServer* XRal_GetZonrServer(XRAL_HANDLE handle);
SoftwareDownload* XRal_GetSoftwareDownload(XRAL_HANDLE handle);
