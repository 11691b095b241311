#pragma once
// Something planted at the name a writer is about to use: a symbolic link or
// a hard link to a file outside the writer's folder, a FIFO or a folder; and
// a guard that ends a test process whose call hangs (a FIFO opened without
// O_NONBLOCK waits for a reader for ever), so a regression fails instead.

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "kora_test/test_files.h"

namespace kora_test {

enum class Planted { Symlink, HardLink, Fifo, Folder };

inline const std::vector<Planted>& AllPlanted() {
    static const std::vector<Planted> all{Planted::Symlink, Planted::HardLink, Planted::Fifo, Planted::Folder};
    return all;
}

inline const char* PlantedName(Planted planted) {
    switch (planted) {
        case Planted::Symlink:
            return "symlink";
        case Planted::HardLink:
            return "hardlink";
        case Planted::Fifo:
            return "fifo";
        case Planted::Folder:
            return "folder";
    }
    return "?";
}

// The words the refusal of each kind gives (a part of the reason text).
inline const char* PlantedReason(Planted planted) {
    switch (planted) {
        case Planted::Symlink:
            return "symbolic link";
        case Planted::HardLink:
            return "hard links";
        case Planted::Fifo:
            return "FIFO";
        case Planted::Folder:
            return "folder";
    }
    return "?";
}

// Plants `planted` at `path`; the links point at a file "outside" (in a folder
// of its own) that holds a known text and must keep it.
class PlantedFile {
  public:
    static constexpr const char* kOutsideText = "not the writer's file\n";

    PlantedFile(kora_test::Planted planted, const std::filesystem::path& path)
        : planted_(planted), path_(path), outside_(TestRoot(), "outside-") {
        target_ = outside_.Write("target.txt", kOutsideText);
        std::filesystem::create_directories(path.parent_path());
        switch (planted) {
            case Planted::Symlink:
                std::filesystem::create_symlink(target_, path);
                break;
            case Planted::HardLink:
                std::filesystem::create_hard_link(target_, path);
                break;
            case Planted::Fifo:
                ok_ = ::mkfifo(path.c_str(), 0600) == 0;
                break;
            case Planted::Folder:
                std::filesystem::create_directory(path);
                break;
        }
    }
    PlantedFile(const PlantedFile&) = delete;
    PlantedFile& operator=(const PlantedFile&) = delete;

    bool Made() const { return ok_; }
    const std::filesystem::path& Path() const { return path_; }
    const std::filesystem::path& Target() const { return target_; }

    // True when the outside file kept its text and its one extra name, and
    // what was planted is still what stands at the name.
    bool Untouched() const {
        if (ReadFileBytes(target_) != kOutsideText)
            return false;
        std::error_code error;
        const std::filesystem::file_status status = std::filesystem::symlink_status(path_, error);
        switch (planted_) {
            case Planted::Symlink:
                return std::filesystem::is_symlink(status);
            case Planted::HardLink:
                return std::filesystem::is_regular_file(status) &&
                       std::filesystem::hard_link_count(target_, error) == 2;
            case Planted::Fifo:
                return std::filesystem::is_fifo(status);
            case Planted::Folder:
                return std::filesystem::is_directory(status) && std::filesystem::is_empty(path_, error);
        }
        return false;
    }

  private:
    kora_test::Planted planted_;
    std::filesystem::path path_;
    ScratchFolder outside_;
    std::filesystem::path target_;
    bool ok_ = true;
};

// Ends the process with a message when the scope lasts longer than `seconds`
// (an alarm, so a call blocked in the kernel is ended too).
class HangGuard {
  public:
    explicit HangGuard(unsigned seconds = 10) {
        struct sigaction action {};
        action.sa_handler = [](int) {
            static const char kText[] = "\nHangGuard: the call under test did not return in time\n";
            [[maybe_unused]] const ssize_t n = ::write(2, kText, sizeof kText - 1);
            ::_exit(124);
        };
        ::sigaction(SIGALRM, &action, &previous_);
        ::alarm(seconds);
    }
    ~HangGuard() {
        ::alarm(0);
        ::sigaction(SIGALRM, &previous_, nullptr);
    }
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

  private:
    struct sigaction previous_ {};
};

}  // namespace kora_test
