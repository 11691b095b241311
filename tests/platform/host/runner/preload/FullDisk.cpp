// A disk that fills up, for kora-run under test (loaded with LD_PRELOAD).
//
//   KORA_TEST_FULL_DISK=<suffix>:<flushes>[:<failures>]
//
// Files whose path ends in <suffix> are written normally until they have been
// flushed to disk (fdatasync, fsync) <flushes> times in all; from then on
// every write and flush of such a file fails with ENOSPC, as on a full disk:
// all of them, or only the next <failures> (the disk has room again after).
// Other files are not touched. Counting flushes rather than writes makes the
// point of failure "after the n-th update that reached the disk", however
// many write calls an update takes.

#include <dlfcn.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

struct Disk {
    std::mutex mutex;
    bool configured = false;
    std::string suffix;
    long flushesBeforeFull = -1;  // -1: never full
    long failuresLeft = -1;       // -1: full for good
    long flushes = 0;
};

Disk& TheDisk() {
    static Disk disk;
    return disk;
}

void Configure(Disk& disk) {
    disk.configured = true;
    const char* setting = std::getenv("KORA_TEST_FULL_DISK");
    if (setting == nullptr)
        return;
    const std::string text(setting);
    const size_t first = text.find(':');
    if (first == std::string::npos)
        return;
    disk.suffix = text.substr(0, first);
    const size_t second = text.find(':', first + 1);
    disk.flushesBeforeFull = std::strtol(text.c_str() + first + 1, nullptr, 10);
    if (second != std::string::npos)
        disk.failuresLeft = std::strtol(text.c_str() + second + 1, nullptr, 10);
}

bool Watched(const Disk& disk, int fd) {
    if (disk.suffix.empty())
        return false;
    char link[64];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    char path[4096];
    const ssize_t length = readlink(link, path, sizeof path - 1);
    if (length <= 0)
        return false;
    const std::string name(path, static_cast<size_t>(length));
    return name.size() >= disk.suffix.size() &&
           name.compare(name.size() - disk.suffix.size(), disk.suffix.size(), disk.suffix) == 0;
}

// True when a write or flush of `fd` is to fail now (errno is then ENOSPC).
bool Full(int fd) {
    Disk& disk = TheDisk();
    std::lock_guard<std::mutex> lock(disk.mutex);
    if (!disk.configured)
        Configure(disk);
    if (disk.flushesBeforeFull < 0 || disk.flushes < disk.flushesBeforeFull || disk.failuresLeft == 0 ||
        !Watched(disk, fd))
        return false;
    if (disk.failuresLeft > 0)
        --disk.failuresLeft;
    errno = ENOSPC;
    return true;
}

void Flushed(int fd) {
    Disk& disk = TheDisk();
    std::lock_guard<std::mutex> lock(disk.mutex);
    if (Watched(disk, fd))
        ++disk.flushes;
}

template <class Function>
Function Real(const char* name) {
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

}  // namespace

extern "C" {

ssize_t write(int fd, const void* data, size_t size) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t)>("write");
    return Full(fd) ? -1 : real(fd, data, size);
}

ssize_t pwrite(int fd, const void* data, size_t size, off_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off_t)>("pwrite");
    return Full(fd) ? -1 : real(fd, data, size, offset);
}

ssize_t pwrite64(int fd, const void* data, size_t size, off64_t offset) {
    static const auto real = Real<ssize_t (*)(int, const void*, size_t, off64_t)>("pwrite64");
    return Full(fd) ? -1 : real(fd, data, size, offset);
}

ssize_t writev(int fd, const iovec* pieces, int count) {
    static const auto real = Real<ssize_t (*)(int, const iovec*, int)>("writev");
    return Full(fd) ? -1 : real(fd, pieces, count);
}

ssize_t pwritev(int fd, const iovec* pieces, int count, off_t offset) {
    static const auto real = Real<ssize_t (*)(int, const iovec*, int, off_t)>("pwritev");
    return Full(fd) ? -1 : real(fd, pieces, count, offset);
}

ssize_t pwritev64(int fd, const iovec* pieces, int count, off64_t offset) {
    static const auto real = Real<ssize_t (*)(int, const iovec*, int, off64_t)>("pwritev64");
    return Full(fd) ? -1 : real(fd, pieces, count, offset);
}

ssize_t pwritev2(int fd, const iovec* pieces, int count, off_t offset, int flags) {
    static const auto real = Real<ssize_t (*)(int, const iovec*, int, off_t, int)>("pwritev2");
    return Full(fd) ? -1 : real(fd, pieces, count, offset, flags);
}

int fdatasync(int fd) {
    static const auto real = Real<int (*)(int)>("fdatasync");
    if (Full(fd))
        return -1;
    const int result = real(fd);
    if (result == 0)
        Flushed(fd);
    return result;
}

int fsync(int fd) {
    static const auto real = Real<int (*)(int)>("fsync");
    if (Full(fd))
        return -1;
    const int result = real(fd);
    if (result == 0)
        Flushed(fd);
    return result;
}

}  // extern "C"
