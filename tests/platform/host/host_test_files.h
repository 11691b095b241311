/*
 * Makes a uniquely named folder in the constructor and deletes it with all its contents in the
 * destructor; tests get file paths in it from Path() and read results back byte for byte with
 * ReadWholeFile().
 */
#pragma once
// A fresh folder per test under the test process's KORA_ROOT (or the system's
// temporary folder), removed with the fixture.

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

class TempFolder {
  public:
    TempFolder() {
        const char* root = std::getenv("KORA_ROOT");
        std::string pattern =
            (root && *root ? std::string(root) : std::filesystem::temp_directory_path().string()) +
            "/host-XXXXXX";
        // mkdtemp overwrites the six X characters in this buffer, so the string holds the folder's
        // real name only after the call.
        if (mkdtemp(pattern.data()) == nullptr) {
            ADD_FAILURE() << "mkdtemp failed";
        }
        m_Path = pattern;
    }
    ~TempFolder() {
        // With an error code remove_all reports failure without throwing, which a destructor must
        // not do.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    TempFolder(const TempFolder&) = delete;
    TempFolder& operator=(const TempFolder&) = delete;

    std::string Path(const std::string& name) const { return (m_Path / name).string(); }
    std::filesystem::path Root() const { return m_Path; }

  private:
    std::filesystem::path m_Path;
};

inline std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}
