/*
 * Keeps an in-process table of COM classes and creates objects from it. RegisterComClass adds an
 * entry and RevokeComClass removes it by its cookie; CoCreateInstance and CLSIDFromProgID search
 * the table. When a search finds nothing, the libraries listed in KORA_COM_SERVERS are loaded and
 * the search is repeated, since their initialisers may have added the class. Registry and loader
 * have separate mutexes, and the registry's is not held while a library loads or a factory runs.
 */
#include "kora/com_runtime.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <string>
#include <vector>

#include <dlfcn.h>

#include "kora/codepage.h"
#include "kora/win32_process.h"

namespace kora::com {
namespace {

// A plain count for each thread; object creation here does not depend on it.
thread_local int t_initCount = 0;

struct Registration {
    uint32_t cookie;
    CLSID clsid;
    std::string progId;  // as registered; compared without regard to case
    ComClassFactory factory;
    uint32_t contexts;
};

struct Registry {
    std::mutex mutex;
    std::vector<Registration> entries;  // oldest first; the newest answers
    uint32_t nextCookie = 1;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;  // lives to process exit, also for late callers
    return *registry;
}

bool EqualNoCase(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) ==
                      std::tolower(static_cast<unsigned char>(y));
           });
}

// The server libraries KORA_COM_SERVERS names, loaded once
// (ReloadComServersForTesting forgets that). Loading runs without the
// registry's lock, since the libraries' initialisers register classes.
struct ServerLoader {
    std::mutex mutex;
    bool loaded = false;
};

ServerLoader& TheLoader() {
    static ServerLoader* loader = new ServerLoader;
    return *loader;
}

// Set while this thread loads: a lookup that a library's initialiser makes
// must not wait for the load it is part of.
thread_local bool t_loadingServers = false;

void LoadServerLibraries() {
    const char* list = std::getenv("KORA_COM_SERVERS");
    if (!list)
        return;
    // Splits the list at colons: "/a.so::/b.so" gives "/a.so", an empty piece that is skipped, and
    // "/b.so". When no colon is left, substr takes the whole rest and the loop ends.
    std::string_view rest(list);
    while (!rest.empty()) {
        const size_t colon = rest.find(':');
        const std::string path(rest.substr(0, colon));
        rest = colon == std::string_view::npos ? std::string_view() : rest.substr(colon + 1);
        if (path.empty())
            continue;
        // Clears an older error, so that the reason read below belongs to this dlopen.
        dlerror();
        // The handle is not kept, so nothing here unloads a library and its registered factories
        // stay callable. After a failed load the loop goes on with the next path.
        if (!dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) {
            const char* reason = dlerror();
            const std::string text =
                "KORA_COM_SERVERS: cannot load " + path + ": " + (reason ? reason : "unknown error") + "\n";
            win32::OutputDebugStringA(text.c_str());
        }
    }
}

// Loads the server libraries unless that was done; true when they are loaded
// now, so a lookup is worth repeating (false inside a library's initialiser).
bool LoadServersOnce() {
    // This test must come before the lock: the loading thread already holds the mutex, which is
    // not recursive, and would block on itself.
    if (t_loadingServers)
        return false;
    ServerLoader& loader = TheLoader();
    std::lock_guard lock(loader.mutex);  // a second first request waits here
    if (loader.loaded)
        return true;
    // Stays set even when a library could not be loaded, so later lookups do not try it again.
    loader.loaded = true;
    t_loadingServers = true;
    LoadServerLibraries();
    t_loadingServers = false;
    return true;
}

// Searches from the newest entry back and needs one context bit in common: contexts 0x5 answer a
// request for 0x4 but not for 0x2. The factory is returned by value so that the caller can run it
// after the lock is released; it may then use the registry itself.
ComClassFactory FindFactory(REFCLSID clsid, uint32_t context) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto it = registry.entries.rbegin(); it != registry.entries.rend(); ++it) {
        if (it->clsid == clsid && (it->contexts & context) != 0)
            return it->factory;
    }
    return {};
}

bool FindProgId(const char* progId, CLSID* clsid) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    for (auto it = registry.entries.rbegin(); it != registry.entries.rend(); ++it) {
        // Classes registered without a ProgID are skipped, so an empty name finds nothing. The
        // output is written only on a match.
        if (!it->progId.empty() && EqualNoCase(it->progId, progId)) {
            *clsid = it->clsid;
            return true;
        }
    }
    return false;
}

}  // namespace

// Registrations stay in place; the next lookup that misses reads the environment variable again.
void ReloadComServersForTesting() {
    ServerLoader& loader = TheLoader();
    std::lock_guard lock(loader.mutex);
    loader.loaded = false;
}

HRESULT CoInitialize(void* reserved) {
    return CoInitializeEx(reserved, COINIT_APARTMENTTHREADED);
}

HRESULT CoInitializeEx(void*, uint32_t) {
    ++t_initCount;
    return S_OK;
}

void CoUninitialize() {
    // A surplus call is ignored, so the count never drops below zero.
    if (t_initCount > 0)
        --t_initCount;
}

int ComInitCountOnThisThread() {
    return t_initCount;
}

// Duplicates are not rejected: a second entry for the same class hides the first until it is
// revoked, and then the first answers again.
uint32_t RegisterComClass(REFCLSID clsid, std::string_view progId, ComClassFactory factory,
                          uint32_t contexts) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const uint32_t cookie = registry.nextCookie++;
    registry.entries.push_back(
        Registration{cookie, clsid, std::string(progId), std::move(factory), contexts});
    return cookie;
}

HRESULT RevokeComClass(uint32_t cookie) {
    Registry& registry = TheRegistry();
    std::lock_guard lock(registry.mutex);
    const auto it = std::find_if(registry.entries.begin(), registry.entries.end(),
                                 [cookie](const Registration& r) { return r.cookie == cookie; });
    // Also the result when the same cookie is revoked twice.
    if (it == registry.entries.end())
        return E_INVALIDARG;
    registry.entries.erase(it);
    return S_OK;
}

HRESULT CoCreateInstance(REFCLSID clsid, IUnknown* outer, uint32_t context, REFIID iid, void** object) {
    if (!object)
        return E_POINTER;
    *object = nullptr;
    ComClassFactory factory = FindFactory(clsid, context);
    // Libraries are loaded only after a miss, so a class that is already registered does not
    // trigger the load.
    if (!factory && LoadServersOnce())
        factory = FindFactory(clsid, context);
    if (!factory)
        return REGDB_E_CLASSNOTREG;
    // Tested after the lookup, so an unknown class gives REGDB_E_CLASSNOTREG even when an outer
    // object is passed.
    if (outer)
        return CLASS_E_NOAGGREGATION;
    const HRESULT hr = factory(iid, object);
    // Whatever a failing factory left in the output is cleared, so the caller sees null with every
    // failure code from here on.
    if (FAILED(hr))
        *object = nullptr;
    return hr;
}

HRESULT OleRun(IUnknown* object) {
    return object ? S_OK : E_INVALIDARG;
}

HRESULT CLSIDFromProgID(const char* progId, CLSID* clsid) {
    if (!progId || !clsid)
        return E_INVALIDARG;
    if (FindProgId(progId, clsid) || (LoadServersOnce() && FindProgId(progId, clsid)))
        return S_OK;
    return CO_E_CLASSSTRING;
}

HRESULT CLSIDFromProgID(const char16_t* progId, CLSID* clsid) {
    if (!progId || !clsid)
        return E_INVALIDARG;
    return CLSIDFromProgID(WideToAnsi(progId).c_str(), clsid);
}

HRESULT CLSIDFromString(const char* text, CLSID* clsid) {
    if (!text || !clsid)
        return E_INVALIDARG;
    // Text without a leading brace is taken as a ProgID. That includes the empty string, which
    // matches no entry and ends in CO_E_CLASSSTRING.
    if (text[0] != '{')
        return CLSIDFromProgID(text, clsid);
    return GuidFromString(text, clsid) ? S_OK : CO_E_CLASSSTRING;
}

HRESULT CLSIDFromString(const char16_t* text, CLSID* clsid) {
    if (!text || !clsid)
        return E_INVALIDARG;
    return CLSIDFromString(WideToAnsi(text).c_str(), clsid);
}

}  // namespace kora::com
