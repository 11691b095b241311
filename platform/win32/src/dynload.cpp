/*
 * Turns a Windows module name into the path of an existing Linux shared library. FindLibrary
 * derives candidate file names with LibraryFileNames, then tries them in the module's own folder
 * when the name contains a separator, or else in each folder from LibrarySearchFolders. Nothing is
 * loaded here, and an empty string means not found. ModuleFolderOfAddress gives the folder of the
 * module that holds an address.
 */
#include "kora/dynload.h"

#include <dlfcn.h>
#include <strings.h>

#include <cstdlib>
#include <filesystem>

#include "kora/winpath.h"

namespace kora::win32 {
namespace {

bool EndsWithNoCase(std::string_view text, std::string_view suffix) {
    return text.size() >= suffix.size() &&
           strncasecmp(text.data() + text.size() - suffix.size(), suffix.data(), suffix.size()) == 0;
}

bool IsPathLike(std::string_view name) {
    return name.find('/') != std::string_view::npos || name.find('\\') != std::string_view::npos;
}

}  // namespace

// Names come back in order of preference: "Foo.dll" gives "libFoo.so", then "Foo.so".
std::vector<std::string> LibraryFileNames(std::string_view moduleName) {
    std::string_view stem = moduleName;
    if (EndsWithNoCase(stem, ".dll")) {
        stem.remove_suffix(4);
    } else if (EndsWithNoCase(stem, ".so")) {
        stem.remove_suffix(3);
    }
    // A full Linux name such as "libfoo.so" stays as it is, while "libfoo.dll" still yields
    // "liblibfoo.so" and "libfoo.so".
    if (stem.size() > 3 && strncasecmp(stem.data(), "lib", 3) == 0 && EndsWithNoCase(moduleName, ".so")) {
        return {std::string(moduleName)};
    }
    return {"lib" + std::string(stem) + ".so", std::string(stem) + ".so"};
}

// Caller's folders come before those of KORA_LIBRARY_PATH, so they win when both hold the library.
std::vector<std::string> LibrarySearchFolders(const std::vector<std::string>& besideFolders) {
    std::vector<std::string> folders;
    for (const std::string& folder : besideFolders) {
        if (!folder.empty()) folders.push_back(folder);
    }
    if (const char* env = std::getenv("KORA_LIBRARY_PATH"); env && *env) {
        std::string_view rest(env);
        while (!rest.empty()) {
            const size_t colon = rest.find(':');
            const std::string_view piece = rest.substr(0, colon);
            // Empty pieces are dropped: "/a::/b" gives "/a" and "/b".
            if (!piece.empty()) folders.emplace_back(piece);
            if (colon == std::string_view::npos) break;
            rest.remove_prefix(colon + 1);
        }
    }
    return folders;
}

std::string FindLibrary(std::string_view moduleName, const std::vector<std::string>& besideFolders) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (IsPathLike(moduleName)) {
        // The colon test catches "C:/x/foo.dll", which has a drive but no backslash.
        const bool windowsForm = moduleName.find('\\') != std::string_view::npos ||
                                 (moduleName.size() >= 2 && moduleName[1] == ':');
        const std::string native = windowsForm ? WindowsToNativePath(moduleName) : std::string(moduleName);
        const fs::path path(native);
        const fs::path folder = path.parent_path();
        for (const std::string& candidate : LibraryFileNames(path.filename().string())) {
            if (fs::is_regular_file(folder / candidate, ec)) return (folder / candidate).string();
        }
        // The name exactly as given is the last resort; the search folders are not consulted for a
        // path.
        return fs::is_regular_file(path, ec) ? path.string() : std::string();
    }
    const std::vector<std::string> candidates = LibraryFileNames(moduleName);
    for (const std::string& folder : LibrarySearchFolders(besideFolders)) {
        if (!fs::is_directory(folder, ec)) continue;
        for (const std::string& candidate : candidates) {
            if (fs::is_regular_file(fs::path(folder) / candidate, ec)) return (fs::path(folder) / candidate).string();
        }
        // Exact names failed, so compare without case. This happens before the next folder, so a
        // match differing only in case here beats an exact one further on.
        for (const fs::directory_entry& entry : fs::directory_iterator(folder, ec)) {
            const std::string file = entry.path().filename().string();
            for (const std::string& candidate : candidates) {
                if (strcasecmp(file.c_str(), candidate.c_str()) == 0 && entry.is_regular_file(ec)) {
                    return entry.path().string();
                }
            }
        }
    }
    return {};
}

std::string ModuleFolderOfAddress(const void* address) {
    Dl_info info{};
    if (address == nullptr || dladdr(address, &info) == 0 || info.dli_fname == nullptr) return {};
    std::error_code ec;
    // Resolves symbolic links, so the folder is that of the real file; on an error the loader's
    // path is used unchanged.
    const std::filesystem::path file = std::filesystem::weakly_canonical(info.dli_fname, ec);
    return (ec ? std::filesystem::path(info.dli_fname) : file).parent_path().string();
}

}  // namespace kora::win32
