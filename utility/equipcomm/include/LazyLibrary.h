#pragma once
// A library bound at run time on first need: its entry points are looked up by
// name at their first use and kept. While the library is absent (the loader
// gave nothing), every lookup tries to load it again.

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "kora/win32_module.h"

class CLazyLibrary {
  public:
    // Loads the library (null when it is absent); called under the lookup lock.
    using Loader = std::function<kora::win32::HMODULE()>;

    CLazyLibrary(std::vector<const char*> entryNames, Loader load)
        : m_names(std::move(entryNames)),
          m_entries(std::make_unique<std::atomic<kora::win32::FARPROC>[]>(m_names.size())),
          m_load(std::move(load)) {}

    // The entry point of that index of the names; null when the library is
    // absent or does not export it.
    kora::win32::FARPROC Resolve(std::size_t index) {
        if (kora::win32::FARPROC entry = m_entries[index].load())
            return entry;
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_module == nullptr)
            m_module = m_load();
        if (m_module == nullptr)
            return nullptr;
        kora::win32::FARPROC entry = kora::win32::GetProcAddress(m_module, m_names[index]);
        m_entries[index].store(entry);
        return entry;
    }

  private:
    std::vector<const char*> m_names;
    std::unique_ptr<std::atomic<kora::win32::FARPROC>[]> m_entries;
    Loader m_load;
    std::mutex m_mutex;
    kora::win32::HMODULE m_module = nullptr;
};
