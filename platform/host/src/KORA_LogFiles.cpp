/*
 * Creates log files under names not yet taken, writes data at given offsets and moves files to
 * their final names without replacing anything. CreateNewFile and PublishWithoutReplacing leave
 * the refusal of an existing name to the kernel, so there is no gap between a check and the act.
 * Errors travel as errno values, which ErrorText and CreateErrorText turn into messages.
 * SyncFolderOf belongs after the rename, since it flushes the folder that holds the new name.
 */
#include "KORA_LogFiles.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>

namespace kora_host {

std::string ErrorText(int error) {
    char buffer[256];
    // GNU strerror_r returns the text (possibly a static one, not the buffer).
    return strerror_r(error, buffer, sizeof(buffer));
}

int CreateNewFile(const std::string& path) {
    int fd;
    do {
        fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

std::string CreateErrorText(const std::string& path, int error) {
    if (error == EEXIST) {
        return path + " exists already (a file or a link of that name is never written through)";
    }
    return "cannot create " + path + ": " + ErrorText(error);
}

int PublishWithoutReplacing(const std::string& from, const std::string& to) {
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) {
        return 0;
    }
    // EINVAL and ENOSYS mean the flag or the call is not supported; other errors, EEXIST for a
    // taken name among them, are final.
    if (errno != EINVAL && errno != ENOSYS) {
        return errno;
    }
    // No such rename on this file system: a hard link refuses an existing name too.
    if (link(from.c_str(), to.c_str()) != 0) {
        return errno;
    }
    unlink(from.c_str());
    return 0;
}

bool IdOf(int fd, FileId& id) {
    struct stat info {};
    if (fstat(fd, &info) != 0) {
        return false;
    }
    id = FileId{info.st_dev, info.st_ino};
    return true;
}

bool NamesFile(const std::string& path, const FileId& id) {
    struct stat named {};
    return lstat(path.c_str(), &named) == 0 && named.st_dev == id.device && named.st_ino == id.inode;
}

bool NamesFile(const std::string& path, int fd) {
    FileId id;
    return IdOf(fd, id) && NamesFile(path, id);
}

int WriteAt(int fd, off_t offset, std::vector<iovec> pieces) {
    size_t first = 0;
    while (first < pieces.size()) {
        // Empty pieces are passed over, so a list of nothing but empty ones returns 0 without a
        // system call.
        if (pieces[first].iov_len == 0) {
            ++first;
            continue;
        }
        // At most IOV_MAX pieces a call.
        const size_t count = std::min<size_t>(pieces.size() - first, 1024);
        const ssize_t n = pwritev(fd, pieces.data() + first, static_cast<int>(count), offset);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return errno;
        }
        offset += n;
        size_t done = static_cast<size_t>(n);
        // Moves past what was written: with pieces of 10 and 20 bytes and n = 15, the first is
        // used up and the second goes on 5 bytes in with 15 left.
        while (done > 0 && first < pieces.size()) {
            iovec& piece = pieces[first];
            const size_t step = std::min(done, piece.iov_len);
            piece.iov_base = static_cast<char*>(piece.iov_base) + step;
            piece.iov_len -= step;
            done -= step;
            if (piece.iov_len == 0) {
                ++first;
            }
        }
    }
    return 0;
}

void SyncFolderOf(const std::string& path) {
    const size_t slash = path.rfind('/');
    // A bare a.log gives ".", /a.log gives "/" and /x/a.log gives "/x".
    const std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        fsync(fd);
        close(fd);
    }
}

}  // namespace kora_host
