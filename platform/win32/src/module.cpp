// LoadLibraryA and friends over dlopen.
#include <dlfcn.h>
#include <link.h>
#include <strings.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <mutex>
#include <vector>

#include "handles.h"
#include "kora/dynload.h"
#include "kora/win32_module.h"
#include "kora/winpath.h"

namespace kora::win32 {
namespace {

namespace fs = std::filesystem;

// Text of this thread's latest failed load or symbol lookup. LoadFrom and GetProcAddress set it
// when they fail and leave it alone when they succeed, so it can outlive later successful calls.
thread_local std::string t_loadError;

// Slot 0 is the executable. A module loaded by LoadLibraryA holds one dlopen
// reference per load; a module only found by GetModuleHandleA holds none.
struct ModuleEntry {
    // While loads is above zero this is a live loader handle. At zero, outside slot 0, the
    // reference has already been closed and the value only serves to recognise the same object in
    // Enter; GetProcAddress reopens by path instead of using it.
    void* dl = nullptr;
    std::string path;
    int loads = 0;
    // Runs from 1 to 1023 and stays with the slot when it is freed, so a handle given out before
    // the free no longer matches the slot's next user.
    std::uintptr_t generation = 1;
    bool used = false;
};

// The lock covers the vector and the fields of its entries. An entry pointer must not be kept past
// the unlock, because another thread may grow the vector and move the entries.
struct ModuleTable {
    std::mutex lock;
    std::vector<ModuleEntry> entries;
};

// The table is allocated once and never destroyed, so module calls made from static destructors at
// exit still find it. Slot 0 is filled here, before any caller can see the table.
ModuleTable& Table() {
    static ModuleTable* table = [] {
        auto* t = new ModuleTable;
        ModuleEntry exe;
        exe.dl = dlopen(nullptr, RTLD_NOW);
        exe.used = true;
        t->entries.push_back(std::move(exe));
        return t;
    }();
    return *table;
}

// Packs a handle into 32 bits: two zero low bits, 20 bits of slot number plus one, 10 bits of
// generation. Index 2 with generation 3 gives 0xC00000 | 0xC = 0xC0000C; the executable, index 0
// with generation 1, is 0x400004.
HMODULE Encode(std::size_t index, std::uintptr_t generation) {
    return reinterpret_cast<HMODULE>((generation << 22) | ((index + 1) << 2));
}

// With the table locked: the entry of a module handle, or null.
ModuleEntry* Find(HMODULE module, std::size_t* indexOut = nullptr) {
    const auto value = reinterpret_cast<std::uintptr_t>(module);
    // Encode never yields null, a value with either low bit set or one above 32 bits, so these are
    // refused before the table is looked at.
    if (value == 0 || (value & 3) != 0 || value > 0xFFFFFFFFu)
        return nullptr;
    // Undoes Encode: 0xC0000C >> 2 is 0x300003, masked to 3, hence index 2. Slot number 0 is never
    // handed out.
    const std::size_t slot = (value >> 2) & 0xFFFFF;
    if (slot == 0)
        return nullptr;
    ModuleTable& table = Table();
    const std::size_t index = slot - 1;
    if (index >= table.entries.size())
        return nullptr;
    ModuleEntry& entry = table.entries[index];
    // Turns away handles to a freed slot, and old handles to a slot that has since been reused.
    if (!entry.used || entry.generation != (value >> 22))
        return nullptr;
    if (indexOut)
        *indexOut = index;
    return &entry;
}

// With the table locked.
HMODULE Enter(void* dl, const std::string& path, int loads) {
    ModuleTable& table = Table();
    // The search starts at 1 so that the executable's slot is neither matched nor reused. The
    // loader returns the same handle for an object that is already loaded, which is why comparing
    // dl finds its entry.
    for (std::size_t i = 1; i < table.entries.size(); ++i) {
        ModuleEntry& entry = table.entries[i];
        if (entry.used && entry.dl == dl) {
            // LoadFrom passes 1 for the reference it just took; GetModuleHandleA passes 0, which
            // leaves an existing count unchanged.
            entry.loads += loads;
            if (entry.path.empty())
                entry.path = path;
            return Encode(i, entry.generation);
        }
    }
    std::size_t index = table.entries.size();
    for (std::size_t i = 1; i < table.entries.size(); ++i) {
        if (!table.entries[i].used) {
            index = i;
            break;
        }
    }
    if (index == table.entries.size())
        table.entries.emplace_back();
    ModuleEntry& entry = table.entries[index];
    entry.dl = dl;
    entry.path = path;
    entry.loads = loads;
    entry.used = true;
    // The generation is the one FreeLibrary left in a reused slot; resetting it here would make
    // old handles valid again.
    return Encode(index, entry.generation);
}

// Works on the text alone and follows no symbolic links: "/a/b/../c.so" becomes "/a/c.so". A
// relative path is taken from the current directory, and on an error the input comes back
// unchanged.
std::string AbsoluteNormal(const std::string& path) {
    std::error_code ec;
    fs::path absolute = fs::absolute(path, ec);
    if (ec)
        return path;
    return absolute.lexically_normal().string();
}

// Asks the loader for the path it used. The result is empty when the loader has no name for the
// object, as for the main program.
std::string PathOfHandle(void* dl) {
    link_map* map = nullptr;
    if (dl == nullptr || dlinfo(dl, RTLD_DI_LINKMAP, &map) != 0 || map == nullptr || map->l_name == nullptr ||
        map->l_name[0] == '\0') {
        return {};
    }
    return AbsoluteNormal(map->l_name);
}

std::string ExecutablePath() {
    std::error_code ec;
    fs::path exe = fs::read_symlink("/proc/self/exe", ec);
    return ec ? std::string() : exe.string();
}

struct LoadedObjects {
    std::vector<std::string> paths;
};

int CollectLoaded(dl_phdr_info* info, size_t, void* data) {
    // Objects without a name, such as the main program, are skipped, so FindLoaded cannot return
    // an empty path as a match.
    if (info->dlpi_name && info->dlpi_name[0])
        static_cast<LoadedObjects*>(data)->paths.emplace_back(info->dlpi_name);
    // Zero tells dl_iterate_phdr to go on; any other value would end the walk early.
    return 0;
}

bool IsPathLike(std::string_view name) {
    return name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos;
}

std::string NativeForm(std::string_view name) {
    // A backslash anywhere or a colon in second place marks a Windows path, so "C:/x.dll" is
    // converted while "/opt/x.so" passes through as it is.
    const bool windowsForm =
        name.find('\\') != std::string_view::npos || (name.size() >= 2 && name[1] == ':');
    return windowsForm ? WindowsToNativePath(name) : std::string(name);
}

// The loaded object that a module name names, or empty.
std::string FindLoaded(std::string_view name) {
    LoadedObjects loaded;
    dl_iterate_phdr(CollectLoaded, &loaded);
    if (IsPathLike(name)) {
        const fs::path wanted(AbsoluteNormal(NativeForm(name)));
        const std::vector<std::string> candidates = LibraryFileNames(wanted.filename().string());
        for (const std::string& path : loaded.paths) {
            const fs::path have(AbsoluteNormal(path));
            // The folder must match exactly, including case; only the file name is compared
            // without regard to case.
            if (have.parent_path() != wanted.parent_path())
                continue;
            const std::string file = have.filename().string();
            if (strcasecmp(file.c_str(), wanted.filename().c_str()) == 0)
                return have.string();
            for (const std::string& candidate : candidates) {
                if (strcasecmp(file.c_str(), candidate.c_str()) == 0)
                    return have.string();
            }
        }
        return {};
    }
    const std::vector<std::string> candidates = LibraryFileNames(name);
    // A bare name ignores folders, so with two loaded objects of the same file name the one listed
    // first wins.
    for (const std::string& path : loaded.paths) {
        const std::string file = fs::path(path).filename().string();
        for (const std::string& candidate : candidates) {
            if (strcasecmp(file.c_str(), candidate.c_str()) == 0)
                return AbsoluteNormal(path);
        }
    }
    return {};
}

std::string Joined(const std::vector<std::string>& folders) {
    std::string out;
    for (const std::string& folder : folders) {
        if (!out.empty())
            out += ", ";
        out += folder;
    }
    return out.empty() ? std::string("no folder") : out;
}

HMODULE LoadFrom(LPCSTR fileName, const void* caller) {
    if (fileName == nullptr || fileName[0] == '\0') {
        t_loadError = "LoadLibrary: no module name";
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const std::string name(fileName);
    const std::string callerFolder = ModuleFolderOfAddress(caller);
    const std::string found = FindLibrary(name, {callerFolder});
    std::string target = found;
    if (target.empty()) {
        // A name with a folder in it fails here and is not handed to the loader's own search,
        // which could pick a file of that name from elsewhere.
        if (IsPathLike(name)) {
            t_loadError = "LoadLibrary(\"" + name + "\"): no such file (" + NativeForm(name) + ")";
            SetLastError(ERROR_MOD_NOT_FOUND);
            return nullptr;
        }
        target = LibraryFileNames(name).front();  // the loader's own search
    }
    // Clears any message left by an earlier call, so the reason read below belongs to this dlopen.
    dlerror();
    // RTLD_NOW makes unresolved symbols fail here and not at a first call later. The table lock is
    // not held, because dlopen runs the library's constructors and these may call back into this
    // module; the mutex is not recursive.
    void* dl = dlopen(target.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (dl == nullptr) {
        const char* reason = dlerror();
        // Nothing found in the search folders reports a missing module; a file that was found but
        // refused by the loader reports a bad format.
        if (found.empty()) {
            t_loadError = "LoadLibrary(\"" + name + "\"): module not found in " +
                          Joined(LibrarySearchFolders({callerFolder})) + " nor by the loader (" +
                          (reason ? reason : "no reason given") + ")";
            SetLastError(ERROR_MOD_NOT_FOUND);
        } else {
            t_loadError = "LoadLibrary(\"" + name + "\"): " + found +
                          " does not load: " + (reason ? reason : "no reason given");
            SetLastError(ERROR_BAD_EXE_FORMAT);
        }
        return nullptr;
    }
    // The loader's path is preferred because target may be just a bare file name that the loader
    // resolved itself.
    std::string path = PathOfHandle(dl);
    if (path.empty())
        path = AbsoluteNormal(target);
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    HMODULE module = Enter(dl, path, 1);
    SetLastError(ERROR_SUCCESS);
    return module;
}

}  // namespace

HMODULE LoadLibraryBeside(LPCSTR fileName, const void* addressInCaller) {
    return LoadFrom(fileName, addressInCaller);
}

BOOL FreeLibrary(HMODULE module) {
    ModuleTable& table = Table();
    void* toClose = nullptr;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        std::size_t index = 0;
        ModuleEntry* entry = Find(module, &index);
        if (entry == nullptr)
            return detail::Fail(ERROR_INVALID_HANDLE);
        // The executable and modules known only through GetModuleHandleA hold no reference to give
        // back, so the call succeeds without closing anything.
        if (index == 0 || entry->loads == 0)
            return TRUE;  // not counted by LoadLibraryA
        toClose = entry->dl;
        // Each counted load owns one dlopen reference, so every call that gets here closes exactly
        // one. The slot is freed only with the last: loads going from 3 to 2 keeps the handle
        // valid.
        if (--entry->loads == 0) {
            entry->used = false;
            entry->dl = nullptr;
            entry->path.clear();
            // Keeps the generation within the 10 bits Encode has for it: 1023 + 1 masks to 0,
            // which is then moved on to 1.
            entry->generation = (entry->generation + 1) & 0x3FF;
            if (entry->generation == 0)
                entry->generation = 1;
        }
    }
    // Done after the lock is released, since library destructors may call back into these
    // functions.
    dlclose(toClose);
    return TRUE;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR procName) {
    // Win32 passes an ordinal as a small integer in the pointer's place. The test also catches
    // null, so procName is not read as text below unless it is a real pointer.
    if (reinterpret_cast<std::uintptr_t>(procName) < 0x10000) {
        t_loadError = "GetProcAddress: ordinals are not supported";
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    void* dl = nullptr;
    std::string path;
    bool counted = false;
    {
        ModuleTable& table = Table();
        std::lock_guard<std::mutex> guard(table.lock);
        std::size_t index = 0;
        ModuleEntry* entry = Find(module, &index);
        if (entry == nullptr) {
            t_loadError = "GetProcAddress: invalid module handle";
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        // Copied out because the entry may change or move once the lock is released.
        dl = entry->dl;
        path = entry->path;
        counted = index == 0 || entry->loads > 0;
    }
    void* held = nullptr;
    if (!counted) {
        // Found by GetModuleHandleA: make sure it is still loaded, and keep it so
        // while looking.
        held = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
        if (held == nullptr) {
            t_loadError = "GetProcAddress: " + path + " is no longer loaded";
            SetLastError(ERROR_INVALID_HANDLE);
            return nullptr;
        }
        dl = held;
    }
    dlerror();
    void* symbol = dlsym(dl, procName);
    // Read before dlclose, which could replace the message with its own.
    const char* reason = dlerror();
    if (held)
        dlclose(held);
    if (symbol == nullptr) {
        t_loadError = std::string("GetProcAddress(\"") + procName + "\"): " + (reason ? reason : "not found");
        SetLastError(ERROR_PROC_NOT_FOUND);
        return nullptr;
    }
    FARPROC function;
    static_assert(sizeof function == sizeof symbol);
    // Copies the bits because C++ does not guarantee a cast from an object pointer to a function
    // pointer; the assertion above makes sure the sizes agree.
    std::memcpy(&function, &symbol, sizeof function);
    SetLastError(ERROR_SUCCESS);
    return function;
}

HMODULE GetModuleHandleA(LPCSTR moduleName) {
    ModuleTable& table = Table();
    if (moduleName == nullptr) {
        std::lock_guard<std::mutex> guard(table.lock);
        // This handle stays the same for the life of the process, as FreeLibrary returns before
        // touching slot 0.
        return Encode(0, table.entries[0].generation);
    }
    const std::string path = FindLoaded(moduleName);
    if (path.empty()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The temporary reference gives the handle to record and keeps the object loaded until Enter
    // is done. It fails if the object was unloaded since FindLoaded saw it.
    void* dl = dlopen(path.c_str(), RTLD_LAZY | RTLD_NOLOAD);
    if (dl == nullptr) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    HMODULE module;
    {
        std::lock_guard<std::mutex> guard(table.lock);
        module = Enter(dl, path, 0);
    }
    dlclose(dl);  // GetModuleHandleA does not count a reference
    SetLastError(ERROR_SUCCESS);
    return module;
}

std::string ModuleNativePath(HMODULE module) {
    if (module == nullptr)
        return ExecutablePath();
    ModuleTable& table = Table();
    std::lock_guard<std::mutex> guard(table.lock);
    std::size_t index = 0;
    ModuleEntry* entry = Find(module, &index);
    if (entry == nullptr)
        return {};
    // Slot 0 has no stored path, so the executable's is looked up on each call.
    return index == 0 ? ExecutablePath() : entry->path;
}

DWORD GetModuleFileNameA(HMODULE module, LPSTR fileName, DWORD size) {
    const std::string native = ModuleNativePath(module);
    if (native.empty()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return 0;
    }
    if (fileName == nullptr || size == 0) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    const std::string windows = NativeToWindowsPath(native);
    // size() leaves out the terminator, so a 10-character path needs 11 bytes. With size 10 the
    // caller gets 9 characters, a terminator and the return value 10; a result equal to size thus
    // means a cut path, a smaller nonzero one a complete path.
    if (windows.size() >= size) {
        std::memcpy(fileName, windows.data(), size - 1);
        fileName[size - 1] = '\0';
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return size;
    }
    std::memcpy(fileName, windows.c_str(), windows.size() + 1);
    SetLastError(ERROR_SUCCESS);
    return static_cast<DWORD>(windows.size());
}

std::string LastLoadError() {
    return t_loadError;
}

}  // namespace kora::win32
