// Opening the files the libraries write (see kora/safe_file.h).
#include "kora/safe_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>

namespace kora::files {
namespace {

// Each thread has its own last error. Success does not clear it, so it means something only after
// a failure or after ClearLastOpenError.
thread_local std::string t_lastError;
thread_local int t_lastErrno = 0;

std::string ErrnoText(int error) {
    char buffer[256];
    // GNU strerror_r returns the text (possibly a static one, not the buffer).
    return strerror_r(error, buffer, sizeof buffer);
}

// Records the reason for the caller and this thread; errno is left `error`.
void Refuse(std::string* why, int error, std::string text) {
    t_lastError = text;
    t_lastErrno = error;
    if (why != nullptr)
        *why = std::move(text);
    // Set last, because the string work above may change errno and callers read it after a
    // refusal.
    errno = error;
}

const char* KindName(mode_t mode) {
    if (S_ISDIR(mode))
        return "a folder";
    if (S_ISFIFO(mode))
        return "a FIFO";
    if (S_ISSOCK(mode))
        return "a socket";
    if (S_ISCHR(mode) || S_ISBLK(mode))
        return "a device";
    if (S_ISLNK(mode))
        return "a symbolic link";
    return "not a regular file";
}

// False, with the reason, when the file `st` describes may not be written.
bool Acceptable(const std::string& path, const struct stat& st, const char* verb, std::string* why) {
    // Links are tested first since they also fail the regular-file test, and would otherwise get
    // EINVAL instead of ELOOP. A link is seen here only when `st` comes from lstat.
    if (S_ISLNK(st.st_mode)) {
        Refuse(why, ELOOP,
               std::string("cannot ") + verb + " " + path +
                   ": it is a symbolic link, and no file is written through a link");
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        Refuse(why, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
               std::string("cannot ") + verb + " " + path + ": it is " + KindName(st.st_mode) +
                   ", not a regular file");
        return false;
    }
    // Writing through one hard link changes the file under its other names as well. A count of 0
    // is refused too: that is an open file whose name was removed meanwhile.
    if (st.st_nlink != 1) {
        Refuse(why, EMLINK,
               std::string("cannot ") + verb + " " + path + ": it has " + std::to_string(st.st_nlink) +
                   " names (hard links), and a file with another name is never written");
        return false;
    }
    return true;
}

// The reason for an open that failed with `error`: what stands at the name
// when that explains it (O_NOFOLLOW gives ELOOP for a link, a FIFO without a
// reader ENXIO, a folder EISDIR), else the system's text.
void RefuseOpen(const std::string& path, int error, const char* verb, std::string* why) {
    // When Acceptable refuses, it has already recorded the better reason, so nothing is added. If
    // the object has changed since and now looks fine, the original error is reported below.
    struct stat st {};
    if ((error == ELOOP || error == ENXIO || error == EISDIR || error == EWOULDBLOCK || error == ENODEV) &&
        ::lstat(path.c_str(), &st) == 0 && !Acceptable(path, st, verb, why))
        return;
    if (error == EEXIST) {
        Refuse(why, error, std::string("cannot ") + verb + " " + path + ": a file of that name exists already");
        return;
    }
    Refuse(why, error, std::string("cannot ") + verb + " " + path + ": " + ErrnoText(error));
}

// A signal can interrupt an open, so EINTR leads to another try and never reaches the callers.
int OpenRetrying(const char* path, int flags, mode_t permissions) {
    int fd;
    do {
        fd = ::open(path, flags, permissions);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// Checks what the descriptor is and makes it blocking again; closes it and
// gives -1 when it may not be used.
int Settle(int fd, const std::string& path, const char* verb, std::string* why) {
    // Examines the open descriptor and not the path, so what is checked is the very file that will
    // be written, even if the name now leads elsewhere.
    struct stat st {};
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        Refuse(why, error, std::string("cannot ") + verb + " " + path + ": " + ErrnoText(error));
        return -1;
    }
    if (!Acceptable(path, st, verb, why)) {
        // Refuse has set errno, but close may overwrite it; it is put back for the caller.
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    // Non-blocking mode was wanted only for the open, which could otherwise wait on a FIFO. The
    // other flags, such as O_APPEND, are kept.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
        const int error = errno;
        ::close(fd);
        Refuse(why, error, std::string("cannot ") + verb + " " + path + ": " + ErrnoText(error));
        return -1;
    }
    return fd;
}

// Refuses what can be seen at the name before anything opens it (a device
// may act on an open); the fstat after the open still decides.
bool LooksAcceptable(const std::string& path, const char* verb, std::string* why, bool* exists) {
    // Any lstat failure counts as "not there". When a file may be created, the open that follows
    // then meets the real cause, such as a folder that may not be searched.
    struct stat st {};
    *exists = ::lstat(path.c_str(), &st) == 0;
    return !*exists || Acceptable(path, st, verb, why);
}

}  // namespace

// These are the codes Acceptable gives, so callers can tell an object that is refused for what it
// is from failures such as a missing folder.
bool IsRefusal(int error) {
    return error == ELOOP || error == EMLINK || error == EISDIR || error == EINVAL;
}

std::string LastOpenError() {
    return t_lastError;
}

int LastOpenErrno() {
    return t_lastErrno;
}

void ClearLastOpenError() {
    t_lastError.clear();
    t_lastErrno = 0;
}

int OpenForWriting(const std::string& path, WriteMode mode, std::string* why, bool alsoRead, mode_t permissions) {
    constexpr const char* kVerb = "write";
    if (path.empty()) {
        Refuse(why, ENOENT, "cannot write a file without a name");
        return -1;
    }
    // O_NOFOLLOW guards only the last part of the path; links among the folders are still
    // followed. O_TRUNC is left out on purpose, as emptying must wait for the checks.
    const int access = (alsoRead ? O_RDWR : O_WRONLY) | O_CLOEXEC | O_NOCTTY | O_NOFOLLOW |
                       (mode == WriteMode::Append ? O_APPEND : 0);
    if (mode == WriteMode::CreateNew) {
        // O_EXCL guarantees a newly made regular file, so this branch needs neither Settle nor a
        // non-blocking open.
        const int fd = OpenRetrying(path.c_str(), access | O_CREAT | O_EXCL, permissions);
        if (fd < 0) {
            RefuseOpen(path, errno, kVerb, why);
            return -1;
        }
        return fd;
    }
    // A name that comes and goes between the two opens is looked at again a
    // few times; after that it is reported as it stands.
    for (int attempt = 0;; ++attempt) {
        bool exists = false;
        if (!LooksAcceptable(path, kVerb, why, &exists))
            return -1;
        int fd = -1;
        if (exists) {
            // Opened without O_CREAT, so a file that vanished after the look gives ENOENT and a
            // fresh look. Update does not try again, since it needs an existing file.
            fd = OpenRetrying(path.c_str(), access | O_NONBLOCK, 0);
            if (fd < 0 && errno == ENOENT && mode != WriteMode::Update && attempt < 3)
                continue;
        } else if (mode == WriteMode::Update) {
            RefuseOpen(path, ENOENT, kVerb, why);
            return -1;
        } else {
            // O_EXCL turns anything that appeared since the look into EEXIST, and the loop then
            // inspects it. Attempts 0, 1 and 2 may go round again; the fourth reports its error.
            fd = OpenRetrying(path.c_str(), access | O_NONBLOCK | O_CREAT | O_EXCL, permissions);
            if (fd < 0 && errno == EEXIST && attempt < 3)
                continue;
        }
        if (fd < 0) {
            RefuseOpen(path, errno, kVerb, why);
            return -1;
        }
        fd = Settle(fd, path, kVerb, why);
        // The file is emptied only after Settle has accepted it, so a refused file keeps its
        // content.
        if (fd >= 0 && mode == WriteMode::Truncate && ::ftruncate(fd, 0) != 0) {
            const int error = errno;
            ::close(fd);
            Refuse(why, error, "cannot empty " + path + ": " + ErrnoText(error));
            return -1;
        }
        return fd;
    }
}

// Reading is less strict than writing: symbolic links are followed and files with several names
// are accepted, but only regular files are opened.
int OpenForReading(const std::string& path, std::string* why) {
    struct stat st {};
    // A failed stat is passed over here because the open below reports the cause.
    if (::stat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
        Refuse(why, S_ISDIR(st.st_mode) ? EISDIR : EINVAL,
               "cannot read " + path + ": it is " + KindName(st.st_mode) + ", not a regular file");
        return -1;
    }
    const int fd = OpenRetrying(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0);
    if (fd < 0) {
        Refuse(why, errno, "cannot read " + path + ": " + ErrnoText(errno));
        return -1;
    }
    // Checked again on the descriptor, since the name may have changed between the stat and the
    // open.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        const int error = errno;
        ::close(fd);
        Refuse(why, S_ISREG(st.st_mode) ? error : EINVAL, "cannot read " + path + ": not a regular file");
        return -1;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags >= 0)
        static_cast<void>(::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK));
    return fd;
}

// The first letter chooses the rules: "r+" needs an existing file, "w" empties or creates, "a"
// appends or creates. An "x" counts only with "w", and other letters are ignored.
std::FILE* OpenStream(const std::string& path, const char* mode, std::string* why) {
    if (mode == nullptr || (mode[0] != 'r' && mode[0] != 'w' && mode[0] != 'a')) {
        Refuse(why, EINVAL, "cannot open " + path + ": the open mode is not one of r, w and a");
        return nullptr;
    }
    const bool plus = std::strchr(mode, '+') != nullptr;
    const bool exclusive = std::strchr(mode, 'x') != nullptr;
    int fd = -1;
    // Built anew for fdopen to match the access of the descriptor. The "w" modes do not truncate
    // in fdopen; OpenForWriting has done that already.
    const char* streamMode = "r";
    switch (mode[0]) {
        case 'r':
            fd = plus ? OpenForWriting(path, WriteMode::Update, why, true) : OpenForReading(path, why);
            streamMode = plus ? "r+" : "r";
            break;
        case 'w':
            fd = OpenForWriting(path, exclusive ? WriteMode::CreateNew : WriteMode::Truncate, why, plus);
            streamMode = plus ? "w+" : "w";
            break;
        default:
            fd = OpenForWriting(path, WriteMode::Append, why, plus);
            streamMode = plus ? "a+" : "a";
            break;
    }
    if (fd < 0)
        return nullptr;
    // From here the stream owns the descriptor, and fclose closes it. Only when fdopen fails must
    // it be closed by hand.
    std::FILE* stream = ::fdopen(fd, streamMode);
    if (stream == nullptr) {
        const int error = errno;
        ::close(fd);
        Refuse(why, error, "cannot open " + path + ": " + ErrnoText(error));
    }
    return stream;
}

bool MayReplace(const std::string& path, std::string* why) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        // A free name may be used. Any other failure refuses, because it is not known what stands
        // there.
        if (errno == ENOENT)
            return true;
        Refuse(why, errno, "cannot write " + path + ": " + ErrnoText(errno));
        return false;
    }
    return Acceptable(path, st, "write", why);
}

// ---- ReplacementFile ---------------------------------------------------------

ReplacementFile::~ReplacementFile() {
    // Removes a temporary file that was never committed. After a successful Commit there is
    // nothing left to do.
    Abandon();
}

bool ReplacementFile::Begin(const std::string& path, std::string* why) {
    // Starting again drops an unfinished earlier file, so one object has at most one temporary
    // file.
    Abandon();
    const std::size_t slash = path.rfind('/');
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "out/log.txt" splits into the folder "out/" and the name "log.txt", while "out/" alone
    // leaves no name and is refused.
    if (name.empty() || name == "." || name == "..") {
        Refuse(why, EINVAL, "cannot write " + path + ": the name is no file name");
        return false;
    }
    if (!MayReplace(path, why))
        return false;
    // The temporary file goes beside the target because rename works only within one file system.
    const std::string folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash + 1);
    static std::atomic<unsigned> counter{0};
    for (int attempt = 0; attempt < 100; ++attempt) {
        // For "out/log.txt" in process 4321 the first name is "out/.log.txt.tmp-4321-0". The
        // process id separates programs and the atomic counter separates threads; a leftover of
        // the same name gives EEXIST, and the next number is tried.
        std::string temporary = (slash == std::string::npos ? std::string() : folder) + "." + name + ".tmp-" +
                                std::to_string(::getpid()) + "-" + std::to_string(counter++);
        const int fd = OpenRetrying(temporary.c_str(),
                                    O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC | O_NOCTTY, 0666);
        if (fd >= 0) {
            path_ = path;
            temporary_ = std::move(temporary);
            fd_ = fd;
            begun_ = true;
            return true;
        }
        if (errno != EEXIST) {
            Refuse(why, errno, "cannot write " + path + ": " + ErrnoText(errno));
            return false;
        }
    }
    Refuse(why, EEXIST, "cannot write " + path + ": no free temporary name beside it");
    return false;
}

// Write may be called repeatedly between Begin and Commit. After a failure the temporary file may
// hold only part of the bytes, so the caller must not go on to Commit.
bool ReplacementFile::Write(std::string_view bytes, std::string* why) {
    if (fd_ < 0) {
        Refuse(why, EBADF, "cannot write " + path_ + ": the file is not open");
        return false;
    }
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        // A write of 0 bytes is treated as EIO, since trying again could loop for ever.
        if (n <= 0) {
            const int error = n < 0 ? errno : EIO;
            Refuse(why, error, "cannot write " + path_ + ": " + ErrnoText(error));
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool ReplacementFile::Commit(std::string* why, bool sync) {
    if (!begun_) {
        Refuse(why, EBADF, "cannot write " + path_ + ": the file was not begun");
        return false;
    }
    if (fd_ >= 0) {
        // The data is synced before the rename, so that after a crash the name does not lead to a
        // file whose content never reached the disk. Each errno is saved at once because the next
        // call may change it.
        const bool synced = !sync || ::fsync(fd_) == 0;
        const int syncError = errno;
        const bool closed = ::close(fd_) == 0;
        const int closeError = errno;
        // Cleared even when close failed, so Abandon does not close the same number again.
        fd_ = -1;
        if (!synced || !closed) {
            const int error = !synced ? syncError : closeError;
            Refuse(why, error, "cannot write " + path_ + ": " + ErrnoText(error));
            Abandon();
            return false;
        }
    }
    // Looked at again: a link may have been planted while the file was made.
    // The rename would only replace the link, but the station asked for a
    // file at a name someone else holds.
    if (!MayReplace(path_, why)) {
        const int error = errno;
        Abandon();
        errno = error;
        return false;
    }
    // The rename swaps the files in one step: others see the old content or the whole new one, and
    // on failure the old file stays.
    if (::rename(temporary_.c_str(), path_.c_str()) != 0) {
        const int error = errno;
        Refuse(why, error, "cannot replace " + path_ + ": " + ErrnoText(error));
        Abandon();
        errno = error;
        return false;
    }
    // The temporary name no longer exists, so it is forgotten before the destructor could try to
    // delete it.
    begun_ = false;
    temporary_.clear();
    return true;
}

// Leaves the target file alone and can be called at any time; a second call finds nothing to close
// or delete.
void ReplacementFile::Abandon() {
    if (fd_ >= 0)
        ::close(fd_);
    fd_ = -1;
    if (begun_ && !temporary_.empty())
        ::unlink(temporary_.c_str());
    begun_ = false;
    temporary_.clear();
}

}  // namespace kora::files
