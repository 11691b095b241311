/*
 * Loads plug-in libraries and keeps one entry for each, whatever names they are asked for by. Load
 * turns the module name into a key, looks for it among the loaded paths, and only then opens the
 * file and finds its session entry. The returned index refers to m_Libraries and holds until
 * CloseAll, which also runs on destruction.
 */
#include "kora/runner/Libraries.h"

#include <dlfcn.h>
#include <unistd.h>

#include <filesystem>

#include "kora/dynload.h"
#include "kora/runner/Station.h"
#include "kora/winpath.h"

namespace kora::runner {

namespace {

bool IsPathLike(const std::string& name) {
    return name.find('/') != std::string::npos || name.find('\\') != std::string::npos;
}

// A drive form without a separator, such as C:x.dll, counts as absolute too. A leading forward
// slash is left to the caller.
bool IsWindowsAbsolute(const std::string& name) {
    return (name.size() >= 2 && name[1] == ':') || (!name.empty() && name[0] == '\\');
}

std::string DlError() {
    const char* text = dlerror();
    return text ? text : "unknown loader error";
}

}  // namespace

Libraries::~Libraries() {
    CloseAll();
}

size_t Libraries::Load(const std::string& module, const std::vector<std::string>& folders,
                       const std::string& baseFolder, bool needEntry, const std::string& where) {
    namespace fs = std::filesystem;
    // A relative path in the station file is relative to the station file,
    // whichever separator it uses; FindLibrary takes the result as it is.
    std::string name = module;
    // IsPathLike has found a separator, so name[0] exists. With base folder /st/cfg, ..\lib\a.so
    // becomes /st/lib/a.so.
    if (IsPathLike(name) && !IsWindowsAbsolute(name) && name[0] != '/') {
        for (char& c : name) {
            if (c == '\\')
                c = '/';
        }
        name = (fs::path(baseFolder) / name).lexically_normal().string();
    }
    std::string key;
    if (const std::string found = kora::win32::FindLibrary(name, folders); !found.empty()) {
        // Resolving symbolic links and dot parts gives two spellings of one file the same key; if
        // that fails, the path as found serves.
        std::error_code ec;
        const fs::path canonical = fs::weakly_canonical(found, ec);
        key = ec ? found : canonical.string();
    } else if (IsPathLike(module) && IsWindowsAbsolute(module)) {
        key = kora::win32::WindowsToNativePath(module);  // not there: dlopen names the failure
    } else if (IsPathLike(name)) {
        key = name;
    } else {
        key = kora::win32::LibraryFileNames(name).front();  // the loader's own search decides
    }
    for (size_t i = 0; i < m_Libraries.size(); ++i) {
        if (m_Libraries[i].path == key)
            return i;
    }

    dlerror();
    // RTLD_NOW makes unresolved functions fail here and not in the middle of a run; RTLD_LOCAL
    // keeps one plug-in's symbols from resolving another's.
    void* handle = dlopen(key.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        throw InputError(where + "cannot load " + module + ": " + DlError());
    for (size_t i = 0; i < m_Libraries.size(); ++i) {
        // dlopen returns the existing handle for an object already loaded and counts one more
        // reference; dlclose gives that one back, so the entry keeps exactly one.
        if (m_Libraries[i].handle == handle) {
            dlclose(handle);  // the same file under another name
            return i;
        }
    }
    LoadedLibrary library;
    library.module = module;
    library.path = key;
    library.handle = handle;
    dlerror();
    void* symbol = dlsym(handle, KORA_SET_SESSION_SYMBOL);
    // Without needEntry a missing symbol is accepted and setSession stays null. The error text is
    // taken before dlclose, which may replace it.
    if (symbol == nullptr && needEntry) {
        const std::string error = DlError();
        dlclose(handle);
        throw InputError(where + "plug-in " + module + " has no " KORA_SET_SESSION_SYMBOL ": " + error);
    }
    library.setSession = reinterpret_cast<KORA_SetSessionFunction>(symbol);
    m_Libraries.push_back(std::move(library));
    return m_Libraries.size() - 1;
}

void Libraries::CloseAll() {
    // Last loaded is closed first.
    while (!m_Libraries.empty()) {
        if (m_Libraries.back().handle != nullptr)
            dlclose(m_Libraries.back().handle);
        m_Libraries.pop_back();
    }
}

std::string ExecutableFolder() {
    char buffer[4096];
    // readlink writes no terminator, hence the byte held back for it. A failure gives an empty
    // folder.
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    if (length <= 0)
        return {};
    buffer[length] = '\0';
    return std::filesystem::path(buffer).parent_path().string();
}

}  // namespace kora::runner
