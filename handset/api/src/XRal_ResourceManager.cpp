/*
 * Hands out reference-counted handles from a fixed table of contexts and owns the objects that
 * belong to them. CreateContext reuses the context of a port already in use or fills a free one;
 * the getters then build an object on first request and store it in the context together with its
 * deleter. When the last reference goes, ReleaseContext resets the context, which destroys those
 * objects and frees the place for another port. What is still in use at exit is released by a
 * handler registered on first use.
 */
#include "XRal_ResourceManager.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Diag_FTM.h"
#include "XRAL_Api.h"
#include "XRal_LibraryModes.h"

namespace {

// Built when the library loads, before any of its functions can run.
std::array<XRal_ResourceContext, XRal_ResourceManager::kContextCount> g_Contexts;
// Keeps counting when contexts are released, so an old handle value is not given out again until
// the counter has wrapped.
std::uint32_t g_ContextCounter = 0;
bool g_ReleaseAtExitRegistered = false;

void ReleaseAllAtExit() {
    XRal_ResourceManager::ReleaseAllContexts();
}

// atexit from inside a shared library runs at dlclose as well as at exit.
void RegisterReleaseAtExit() {
    // Registered on first use, hence after g_Contexts has been constructed. Exit handlers and
    // static destructors run in reverse order, so the contexts are released while the table still
    // exists. The flag keeps later calls from registering it again.
    if (!g_ReleaseAtExitRegistered) {
        g_ReleaseAtExitRegistered = true;
        std::atexit(&ReleaseAllAtExit);
    }
}

XRAL_HANDLE HandleOf(std::uint32_t number) {
    // Adding 1 keeps number 0 from becoming a null handle: the first context gets the value 1.
    return reinterpret_cast<XRAL_HANDLE>(static_cast<std::uintptr_t>(number) + 1);
}

bool HandleInUse(XRAL_HANDLE handle) {
    return std::any_of(g_Contexts.begin(), g_Contexts.end(), [handle](const XRal_ResourceContext& context) {
        return context.IsInUse() && context.GetHandle() == handle;
    });
}

void DeleteDiag_FTM(Diag_FTM** object) {
    delete *object;
    *object = nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------
// XRal_ResourceContext

XRal_ResourceContext::~XRal_ResourceContext() {
    // Works from the back of the list, so the last listed resource goes first. The loop ends
    // because ReleaseResource removes the name even when no object is stored under it.
    while (!m_ResourceNames.empty())
        ReleaseResource(m_ResourceNames.back());
}

void XRal_ResourceContext::ReleaseResource(const std::string& name) {
    const std::string key = name;  // `name` may be an entry of the list below
    const auto found = m_Resources.find(key);
    if (found != m_Resources.end()) {
        // The object leaves the map before its deleter runs, so a lookup made during deletion does
        // not find an object that is half destroyed.
        std::unique_ptr<BaseResource> resource = std::move(found->second);
        m_Resources.erase(found);
        resource.reset();  // runs the deleter
    }
    const auto listed = std::find(m_ResourceNames.begin(), m_ResourceNames.end(), key);
    if (listed != m_ResourceNames.end())
        m_ResourceNames.erase(listed);
}

// Makes the context free for reuse. The handle is cleared before the resources are released, so a
// deleter that looks it up finds nothing and cannot have a new object built in a context being
// torn down.
void XRal_ResourceContext::Reset() {
    m_InUse = 0;
    m_Handle = nullptr;
    m_Port = 0;
    m_ReferenceCount = 0;
    m_Name.clear();
    while (!m_ResourceNames.empty())
        ReleaseResource(m_ResourceNames.back());
}

// ---------------------------------------------------------------------------
// XRal_ResourceManager

const std::array<XRal_ResourceContext, XRal_ResourceManager::kContextCount>&
XRal_ResourceManager::Contexts() {
    return g_Contexts;
}

std::size_t XRal_ResourceManager::ContextsInUse() {
    return static_cast<std::size_t>(std::count_if(g_Contexts.begin(), g_Contexts.end(),
                                                  [](const XRal_ResourceContext& c) { return c.IsInUse(); }));
}

XRal_ResourceContext* XRal_ResourceManager::FindContext(XRAL_HANDLE handle) {
    RegisterReleaseAtExit();
    // Free contexts have a null handle, so without this test a null argument would match one of
    // them.
    if (handle == nullptr)
        return nullptr;
    for (auto& context : g_Contexts) {
        if (context.m_Handle == handle)
            return &context;
    }
    return nullptr;
}

XRAL_HANDLE XRal_ResourceManager::CreateContext(std::uint16_t port) {
    RegisterReleaseAtExit();
    // For kAnyPort the port list is asked for a single phone, and the context is then made for the
    // port it reports. In the serial mode that search calls CreateContext itself, but with the
    // specific ports to try.
    if (port == kAnyPort) {
        std::uint16_t found = 0xFFFF;
        std::uint16_t count = 1;
        if (!XRal_GetAvailablePhonesPortList(count, &found, 0, nullptr) || count == 0 || found == kAnyPort)
            return nullptr;
        port = found;
    }
    for (auto& context : g_Contexts) {
        if (context.m_InUse != 0 && context.m_Port == port) {
            // One port has one context. A second request for port 5 returns the same handle and
            // raises the count to 2, so two releases are needed to free it.
            ++context.m_ReferenceCount;
            return context.m_Handle;
        }
    }
    const auto free = std::find_if(g_Contexts.begin(), g_Contexts.end(),
                                   [](const XRal_ResourceContext& c) { return c.m_InUse == 0; });
    // The table has a fixed size; when every context is in use the caller gets null.
    if (free == g_Contexts.end())
        return nullptr;
    std::uint32_t number = g_ContextCounter++;
    // Matters after the counter has wrapped: numbers whose handle is still held are passed over.
    while (HandleInUse(HandleOf(number)))
        number = g_ContextCounter++;
    free->m_Port = port;
    char name[64];
    std::snprintf(name, sizeof name, "XRal_ResourceManager::CreateContext() - #%d", static_cast<int>(number));
    free->m_Name = name;
    free->m_Handle = HandleOf(number);
    free->m_InUse = 1;
    free->m_ReferenceCount = 1;
    return free->m_Handle;
}

// Drops one reference and resets the context when none is left; a nonzero force resets it at once,
// whatever the count. Unknown handles are ignored.
void XRal_ResourceManager::ReleaseContext(XRAL_HANDLE handle, std::uint8_t force) {
    if (handle == nullptr)
        return;
    for (auto& context : g_Contexts) {
        if (context.m_InUse != 0 && context.m_Handle == handle) {
            --context.m_ReferenceCount;
            if (context.m_ReferenceCount <= 0 || force != 0)
                context.Reset();
            return;
        }
    }
}

void XRal_ResourceManager::ReleaseAllContexts() {
    for (auto& context : g_Contexts) {
        if (context.m_InUse == 0)
            continue;
        try {
            // Only an object that exists is closed: teardown builds no connection.
            Diag_FTM* object = nullptr;
            // Looks up the stored object directly, since XRal_GetDiag_FTM would build a missing
            // one. Only objects of the WENK mode are closed here; for the others the reset below
            // runs the deleter without this step.
            if (context.GetResource(BRIX_RSC_DIAG_FTM_CORE, object) && object != nullptr &&
                object->GetLibraryMode() == XRAL_LIBRARY_MODE_WENK)
                object->ClosePort();
        } catch (...) {
            // The context is freed all the same.
        }
        --context.m_ReferenceCount;
        context.Reset();
    }
    // Done after the contexts are freed, so that their deleters still find the phone server's port
    // information and the service in place.
    try {
        if (const auto deletePortInfo = XRal_PhoneServerModeFunctions().deletePortInfoServer)
            deletePortInfo();
        if (const auto releaseService = XRal_ServiceBusModeFunctions().releaseService)
            releaseService();
    } catch (...) {
        // Teardown goes on.
    }
}

// ---------------------------------------------------------------------------
// Resource getters

Diag_FTM* XRal_GetDiag_FTM(XRAL_HANDLE handle, std::uint8_t create) {
    XRal_ResourceContext* context = XRal_ResourceManager::FindContext(handle);
    if (context == nullptr)
        return nullptr;
    Diag_FTM* object = nullptr;
    // An object already stored is returned whatever the library mode is now; the mode matters only
    // when a new one is built.
    if (context->GetResource(BRIX_RSC_DIAG_FTM_CORE, object))
        return object;
    // Records who owns the new object. Until AddResource returns it is deleted directly on an
    // exception; afterwards the context owns it and must release it, as a direct delete would
    // leave a dangling entry.
    bool registered = false;
    try {
        switch (XRal_GetLibraryMode()) {
            case XRAL_LIBRARY_MODE_ZONR: {
                // The server is fetched, or created, as a resource of the same context before the
                // object that is built on it.
                ZonrServer* server = XRal_GetZonrServer(handle);
                const auto build = XRal_PhoneServerModeFunctions().createDiag_FTM;
                if (server == nullptr || build == nullptr)
                    return nullptr;
                object = build(server, context->GetPort());
                break;
            }
            case XRAL_LIBRARY_MODE_WENK: {
                const XRal_ServiceBusMode& mode = XRal_ServiceBusModeFunctions();
                if (mode.createDiag_FTM == nullptr)
                    return nullptr;
                object = mode.createDiag_FTM(context->GetPort());
                if (object == nullptr)
                    return nullptr;
                const bool connected = mode.connect != nullptr && mode.connect(object);
                // With create equal to 1 an object that cannot connect is discarded, and the next
                // request starts afresh. With another value it is kept unconnected.
                if (!connected && create == 1) {
                    delete object;
                    return nullptr;
                }
                break;
            }
            default:
                object = new Diag_FTM(context->GetPort());
                break;
        }
        if (object == nullptr)
            return nullptr;
        context->AddResource<Diag_FTM>(BRIX_RSC_DIAG_FTM_CORE, object, &DeleteDiag_FTM);
        registered = true;
        // The object is stored before the handle is passed on, so a lookup by that handle during
        // the setup finds this object instead of building a second one.
        object->SetContextHandle(handle);
        XRal_InitFTM_SequencerState(handle);
        return object;
    } catch (...) {
        if (registered)
            context->ReleaseResource(BRIX_RSC_DIAG_FTM_CORE);
        else
            delete object;
        return nullptr;
    }
}

namespace {

// A resource of the phone-server client: the context's, or a new one made by
// the registered function in library mode 1.
template <class T>
T* PhoneServerResource(XRAL_HANDLE handle, const char* name, T* (*create)(XRAL_HANDLE),
                       void (*destroy)(T**)) {
    return XRal_GetOrCreateResource<T>(
        handle, name,
        [handle, create]() -> T* {
            // Evaluated only when a new object is wanted. Outside the ZONR mode, or with no
            // function registered, the result is null.
            if (XRal_GetLibraryMode() != XRAL_LIBRARY_MODE_ZONR || create == nullptr)
                return nullptr;
            return create(handle);
        },
        destroy);
}

}  // namespace

// Create and delete functions are taken from the registered table at the time of the call, so the
// mode has to be registered before the first request.
ZonrServer* XRal_GetZonrServer(XRAL_HANDLE handle) {
    const XRal_PhoneServerMode& mode = XRal_PhoneServerModeFunctions();
    return PhoneServerResource<ZonrServer>(handle, BRIX_RSC_ZONR_SERVER, mode.createZonrServer,
                                           mode.deleteZonrServer);
}

SoftwareDownload* XRal_GetSoftwareDownload(XRAL_HANDLE handle) {
    const XRal_PhoneServerMode& mode = XRal_PhoneServerModeFunctions();
    return PhoneServerResource<SoftwareDownload>(handle, BRIX_RSC_SOFTWARE_DOWNLOAD,
                                                 mode.createSoftwareDownload, mode.deleteSoftwareDownload);
}
