#pragma once
// An environment variable set (or unset) for a scope and restored at its end,
// so that a failed assertion cannot leave it changed for the tests after.

#include <cstdlib>
#include <optional>
#include <string>

namespace kora_test {

class ScopedEnv {
  public:
    // Keeps the variable as it is, to be changed with Set.
    explicit ScopedEnv(const char* name) : name_(name) {
        if (const char* old = std::getenv(name)) {
            saved_ = old;
        }
    }
    // A null value unsets the variable.
    ScopedEnv(const char* name, const char* value) : ScopedEnv(name) { Set(value); }
    ScopedEnv(const char* name, const std::string& value) : ScopedEnv(name, value.c_str()) {}
    ~ScopedEnv() { Set(saved_ ? saved_->c_str() : nullptr); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    // Changes the value again within the scope (null unsets it).
    void Set(const char* value) {
        if (value != nullptr) {
            ::setenv(name_.c_str(), value, 1);
        } else {
            ::unsetenv(name_.c_str());
        }
    }
    void Set(const std::string& value) { Set(value.c_str()); }

  private:
    std::string name_;
    std::optional<std::string> saved_;
};

}  // namespace kora_test
