#pragma once
// Files of a test: the root folder of the test process, scratch folders that
// go with their scope, and whole-file reads and writes.

#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <system_error>

namespace kora_test {

// The KORA_ROOT of the test process (the test wrapper gives every process a
// fresh one; the libraries map drive C: there), or the system's temporary
// folder when it is not set.
inline std::filesystem::path TestRoot() {
    const char* root = std::getenv("KORA_ROOT");
    return root != nullptr && *root != '\0' ? std::filesystem::path(root)
                                            : std::filesystem::temp_directory_path();
}

// The bytes of a file; empty when it cannot be read.
inline std::string ReadFileBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces a file with the bytes; false when it could not be written whole.
inline bool WriteFileBytes(const std::filesystem::path& path, std::string_view bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    out.close();
    return static_cast<bool>(out);
}

// A new folder below `base` (its name `prefix` and six random characters),
// removed with everything in it at the end of the scope.
class ScratchFolder {
  public:
    explicit ScratchFolder(const std::filesystem::path& base = TestRoot(),
                           const std::string& prefix = "scratch-") {
        std::error_code ignored;
        std::filesystem::create_directories(base, ignored);
        std::string pattern = (base / (prefix + "XXXXXX")).string();
        if (::mkdtemp(pattern.data()) == nullptr) {
            throw std::runtime_error("mkdtemp failed below " + base.string());
        }
        root_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;

    const std::filesystem::path& Root() const { return root_; }
    std::filesystem::path operator/(const std::string& name) const { return root_ / name; }

    // Writes a file below the folder, making the folders on its way; gives
    // its path.
    std::filesystem::path Write(const std::string& name, std::string_view bytes) const {
        const std::filesystem::path path = root_ / name;
        std::filesystem::create_directories(path.parent_path());
        if (!WriteFileBytes(path, bytes)) {
            throw std::runtime_error("cannot write " + path.string());
        }
        return path;
    }

  private:
    std::filesystem::path root_;
};

// A file on the libraries' drive C: for a program that runs without the test
// wrapper (a fuzz target run by hand): KORA_ROOT is set to a folder of its
// own when missing, and the file lies in a scratch folder below it, known by
// its path and by the name the libraries are given.
struct DriveCFile {
    DriveCFile(const std::string& rootPrefix, const std::string& fileName) {
        if (std::getenv("KORA_ROOT") == nullptr) {
            root = std::make_unique<ScratchFolder>(std::filesystem::temp_directory_path(), rootPrefix);
            ::setenv("KORA_ROOT", root->Root().c_str(), 1);
        }
        folder = std::make_unique<ScratchFolder>();
        file = *folder / fileName;
        windowsName = "C:\\" + std::filesystem::relative(file, TestRoot()).string();
    }
    std::unique_ptr<ScratchFolder> root;
    std::unique_ptr<ScratchFolder> folder;
    std::filesystem::path file;
    std::string windowsName;
};

}  // namespace kora_test
