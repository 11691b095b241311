#pragma once
// A shared library opened with dlopen for a scope and closed at its end.

#include <dlfcn.h>

#include <string>

namespace kora_test {

class ScopedLibrary {
  public:
    // A null path opens the program itself (as dlopen does); RTLD_NOLOAD in
    // the flags only finds a library that is loaded already.
    explicit ScopedLibrary(const char* path, int flags = RTLD_NOW | RTLD_LOCAL)
        : handle_(::dlopen(path, flags)) {
        if (handle_ == nullptr) {
            const char* error = ::dlerror();
            error_ = error != nullptr ? error : "dlopen failed";
        }
    }
    ~ScopedLibrary() { Close(); }
    ScopedLibrary(const ScopedLibrary&) = delete;
    ScopedLibrary& operator=(const ScopedLibrary&) = delete;

    bool loaded() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }
    // What dlopen said when it failed; empty otherwise.
    const std::string& error() const { return error_; }

    // The symbol as a T (a function or object pointer); null when the library
    // is not loaded or does not export the name.
    template <class T>
    T Symbol(const char* name) const {
        return handle_ != nullptr ? reinterpret_cast<T>(::dlsym(handle_, name)) : nullptr;
    }
    bool Exports(const char* name) const { return Symbol<void*>(name) != nullptr; }

    // Closes the library now and gives dlclose's answer (0 when nothing was
    // open); the destructor then has nothing left to do.
    int Close() {
        if (handle_ == nullptr) {
            return 0;
        }
        void* handle = handle_;
        handle_ = nullptr;
        return ::dlclose(handle);
    }

  private:
    void* handle_;
    std::string error_;
};

}  // namespace kora_test
