#pragma once
// Where a module named the Windows way is found on Linux.
//
// A module name "X.dll", "X" or "libX.so" (any case for the "X" part when
// matched against files) stands for the files "libX.so" and "X.so". A name
// that contains a '/' or a '\' is a path: it is mapped through
// WindowsToNativePath when it holds a backslash or a drive and used as it is
// otherwise.
//
// Search order: each folder of `besideFolders` (the folder of the library that
// asks, for LoadLibrary), then each folder of KORA_LIBRARY_PATH (colon
// separated). File names match case-insensitively within a folder. When no
// folder holds the module, the caller hands LibraryFileNames(name).front() to
// the dynamic loader, which searches its own path.

#include <string>
#include <string_view>
#include <vector>

#include "kora_export.h"

namespace kora::win32 {

KORA_EXPORT std::vector<std::string> LibraryFileNames(std::string_view moduleName);
KORA_EXPORT std::vector<std::string> LibrarySearchFolders(const std::vector<std::string>& besideFolders);
// Full native path of the first match, or empty when no folder holds it.
KORA_EXPORT std::string FindLibrary(std::string_view moduleName, const std::vector<std::string>& besideFolders);
// The folder of the loaded module that contains `address` (empty when unknown).
KORA_EXPORT std::string ModuleFolderOfAddress(const void* address);

}  // namespace kora::win32
