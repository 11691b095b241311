#pragma once
// The shared libraries a run loads: the plug-ins of the station's devices and,
// with a calibration file, the path-loss manager. Each distinct file is opened
// once (dlopen, RTLD_NOW | RTLD_LOCAL) and closed in reverse load order when
// the set is closed or destroyed.

#include <string>
#include <vector>

#include "KORA_Algorithm.h"

namespace kora::runner {

struct LoadedLibrary {
    std::string module;  // the name as the station file gives it
    std::string path;    // the file opened
    void* handle = nullptr;
    KORA_SetSessionFunction setSession = nullptr;  // null for a library without the entry
};

class Libraries {
  public:
    Libraries() = default;
    ~Libraries();
    Libraries(const Libraries&) = delete;
    Libraries& operator=(const Libraries&) = delete;

    // Finds the module (kora::win32::FindLibrary over `folders`; a path-like
    // name is relative to `baseFolder`) and opens it. With needEntry the library
    // must export fnKORA_SetSession. Returns the index of the library in load
    // order (a file already open gives its earlier index). Throws InputError
    // with `where` in front of the message.
    size_t Load(const std::string& module, const std::vector<std::string>& folders,
                const std::string& baseFolder, bool needEntry, const std::string& where);

    const LoadedLibrary& At(size_t index) const { return m_Libraries.at(index); }
    size_t Count() const { return m_Libraries.size(); }

    // dlclose in reverse load order.
    void CloseAll();

  private:
    std::vector<LoadedLibrary> m_Libraries;
};

// The folder of the running executable (empty when unknown).
std::string ExecutableFolder();

}  // namespace kora::runner
