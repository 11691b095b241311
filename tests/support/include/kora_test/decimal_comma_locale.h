#pragma once
// The number locale switched to one whose decimal separator is a comma for a
// scope, for tests that prove number texts ignore the process locale;
// scripts/bootstrap generates de_DE.UTF-8 for them. Restored to "C" at the
// end of the scope (or by Restore, before the test compares texts).

#include <clocale>
#include <cstring>

namespace kora_test {

class DecimalCommaLocale {
  public:
    DecimalCommaLocale() {
        for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"}) {
            if (std::setlocale(LC_NUMERIC, name) != nullptr &&
                std::strcmp(std::localeconv()->decimal_point, ",") == 0) {
                name_ = name;
                return;
            }
        }
        Restore();
    }
    ~DecimalCommaLocale() { Restore(); }
    DecimalCommaLocale(const DecimalCommaLocale&) = delete;
    DecimalCommaLocale& operator=(const DecimalCommaLocale&) = delete;

    // The locale in force, or null when none with a decimal comma is installed.
    const char* name() const { return name_; }
    void Restore() { std::setlocale(LC_NUMERIC, "C"); }

  private:
    const char* name_ = nullptr;
};

}  // namespace kora_test
