// Folder and file calls on Windows paths.
#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <string>

#include "handles.h"
#include "kora/safe_file.h"
#include "kora/win32_file.h"
#include "kora/winpath.h"

namespace kora::win32 {
namespace {

namespace fs = std::filesystem;
using detail::Fail;

// The drive C: always exists on Windows: the folder it maps to is made when a
// path below it is used.
void EnsureRootFor(const std::string& native) {
    const std::string root = KoraRoot();
    // The slash test keeps siblings out: with a root of /data/c, the path /data/c/x matches and
    // /data/cd does not.
    if (native == root || (native.size() > root.size() && native.compare(0, root.size(), root) == 0 &&
                           native[root.size()] == '/')) {
        // The error is dropped on purpose of order: the file call that follows meets the same
        // obstacle and reports it through its own errno.
        std::error_code ec;
        fs::create_directories(root, ec);
    }
}

// Follows links, so a link to a folder counts as one. A failing stat overwrites errno, which
// callers must therefore have examined before.
bool IsDirectory(const std::string& native) {
    struct stat st {};
    return stat(native.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// ERROR_FILE_NOT_FOUND when the folder exists and only the last part is
// missing, ERROR_PATH_NOT_FOUND otherwise.
DWORD NotFound(const std::string& native) {
    // A bare name such as a.txt has no parent and is looked up in the current folder, which counts
    // as existing. For /x/y/a.txt without /x/y the answer is ERROR_PATH_NOT_FOUND.
    const fs::path parent = fs::path(native).parent_path();
    return parent.empty() || IsDirectory(parent.string()) ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND;
}

// The calls below turn their paths into native ones here, after their own null checks. Even a
// plain query such as PathFileExistsA can thus create the root folder.
std::string Native(LPCSTR windowsPath) {
    std::string native = WindowsToNativePath(windowsPath);
    EnsureRootFor(native);
    return native;
}

// Copies from the current positions to the end of the input. On false, errno still holds the
// failure of the read or write, and the caller must take it before making another call.
bool CopyBytes(int from, int to) {
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(from, buffer, sizeof buffer);
        if (got == 0)
            return true;
        if (got < 0) {
            // A signal that arrives before any byte was read is no failure; the same read is tried
            // again.
            if (errno == EINTR)
                continue;
            return false;
        }
        // A write may take less than it was offered: if 4096 of 65536 bytes went out, the next
        // round offers the remaining 61440.
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::write(to, buffer + done, static_cast<std::size_t>(got - done));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return false;
            }
            done += put;
        }
    }
}

}  // namespace

// Makes the last level only; a missing parent gives ERROR_PATH_NOT_FOUND. CreateDirectoryTree
// makes the parents too.
BOOL CreateDirectoryA(LPCSTR pathName, LPSECURITY_ATTRIBUTES) {
    if (pathName == nullptr || pathName[0] == '\0')
        return Fail(ERROR_PATH_NOT_FOUND);
    const std::string native = Native(pathName);
    if (::mkdir(native.c_str(), 0777) == 0) {
        SetLastError(ERROR_SUCCESS);
        return TRUE;
    }
    switch (errno) {
        case EEXIST:
            return Fail(ERROR_ALREADY_EXISTS);
        case ENOENT:
        case ENOTDIR:
            return Fail(ERROR_PATH_NOT_FOUND);
        default:
            return Fail(detail::LastErrno());
    }
}

BOOL CreateDirectoryTree(LPCSTR pathName) {
    if (pathName == nullptr || pathName[0] == '\0')
        return Fail(ERROR_PATH_NOT_FOUND);
    const std::string native = Native(pathName);
    fs::path built;
    // The path grows by one part per round: /r/a/b is tried as /r, then /r/a, then /r/a/b. Levels
    // already made stay in place if a later one fails.
    for (const fs::path& part : fs::path(native)) {
        built /= part;
        // The root needs no making, and a trailing slash yields an empty last part.
        if (part == "/" || part.empty())
            continue;
        const std::string level = built.string();
        // Tried without looking first, so a level that another process makes at the same moment
        // simply turns up as EEXIST.
        if (::mkdir(level.c_str(), 0777) == 0)
            continue;
        if (errno == EEXIST) {
            if (IsDirectory(level))
                continue;
            // Something other than a folder occupies this level, so nothing can be made below it.
            return Fail(ERROR_ALREADY_EXISTS);
        }
        return Fail(errno == ENOENT || errno == ENOTDIR ? ERROR_PATH_NOT_FOUND : detail::LastErrno());
    }
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

BOOL PathFileExistsA(LPCSTR path) {
    if (path == nullptr)
        return FALSE;
    struct stat st {};
    // Follows links, so a link whose target is gone counts as missing.
    return ::stat(Native(path).c_str(), &st) == 0 ? TRUE : FALSE;
}

DWORD GetFileAttributesA(LPCSTR fileName) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_FILE_ATTRIBUTES;
    }
    const std::string native = Native(fileName);
    struct stat st {};
    if (::stat(native.c_str(), &st) != 0) {
        // Tested before NotFound runs, because its own stat may change errno.
        SetLastError(errno == ENOENT || errno == ENOTDIR ? NotFound(native) : detail::LastErrno());
        return INVALID_FILE_ATTRIBUTES;
    }
    DWORD attributes = 0;
    if (S_ISDIR(st.st_mode))
        attributes |= FILE_ATTRIBUTE_DIRECTORY;
    // Only the owner's write bit decides; group and other permissions are not considered.
    if ((st.st_mode & S_IWUSR) == 0)
        attributes |= FILE_ATTRIBUTE_READONLY;
    // FILE_ATTRIBUTE_NORMAL is valid only on its own, so it is used just when no other attribute
    // applies.
    if (attributes == 0)
        attributes = FILE_ATTRIBUTE_NORMAL;
    return attributes;
}

// The bytes go into a temporary file beside the target, which is then renamed into place. Until
// the rename the target keeps its old content, and a failed copy leaves no half-written file under
// that name.
BOOL CopyFileA(LPCSTR existingFileName, LPCSTR newFileName, BOOL failIfExists) {
    if (existingFileName == nullptr || newFileName == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::string from = Native(existingFileName);
    const std::string to = Native(newFileName);
    struct stat source {};
    if (::stat(from.c_str(), &source) != 0) {
        return Fail(errno == ENOENT || errno == ENOTDIR ? NotFound(from) : detail::LastErrno());
    }
    if (S_ISDIR(source.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    // The copy is renamed over the target: a link, a second name or a
    // non-regular file there is refused rather than replaced.
    if (!kora::files::MayReplace(to))
        return Fail(ERROR_ACCESS_DENIED);
    struct stat target {};
    if (::stat(to.c_str(), &target) == 0) {
        if (S_ISDIR(target.st_mode))
            return Fail(ERROR_ACCESS_DENIED);
        // An early answer that saves the copying. The rename below checks again, since the target
        // may appear in the meantime.
        if (failIfExists)
            return Fail(ERROR_FILE_EXISTS);
        // Equal device and inode mean one file reached by two paths, which is refused whatever the
        // spelling.
        if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
            return Fail(ERROR_SHARING_VIOLATION);
    }
    const int in = ::open(from.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0)
        return Fail(detail::LastErrno());
    // The temporary file sits in the target's folder because rename cannot cross file systems. A
    // bare target name gives ./.kora-copy- and six characters that mkostemp fills in, in this same
    // string.
    const fs::path folder = fs::path(to).parent_path();
    std::string temporary = (folder.empty() ? fs::path(".") : folder).string() + "/.kora-copy-XXXXXX";
    const int out = ::mkostemp(temporary.data(), O_CLOEXEC);
    if (out < 0) {
        // Taken before the close, which may overwrite errno.
        const int error = errno;
        ::close(in);
        return Fail(error == ENOENT || error == ENOTDIR ? ERROR_PATH_NOT_FOUND : ErrorFromErrno(error));
    }
    bool ok = CopyBytes(in, out);
    int error = errno;
    // mkostemp creates the file for its owner alone; this gives it the source's permission bits.
    ok = ok && ::fchmod(out, source.st_mode & 07777) == 0;
    // Some file systems report a failed write only on close. An earlier failure keeps its own
    // code.
    if (::close(out) != 0 && ok) {
        ok = false;
        error = errno;
    }
    ::close(in);
    if (ok) {
        // RENAME_NOREPLACE tests and renames in one step, so a target created since the check
        // above is not overwritten.
        const int renamed =
            failIfExists ? ::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE)
                         : ::rename(temporary.c_str(), to.c_str());
        if (renamed == 0) {
            SetLastError(ERROR_SUCCESS);
            return TRUE;
        }
        error = errno;
        // Zero marks the case where the target exists, because ErrorFromErrno would turn EEXIST
        // into ERROR_ALREADY_EXISTS, while a copy answers ERROR_FILE_EXISTS.
        if (error == EEXIST)
            error = 0;
        ::unlink(temporary.c_str());
        return Fail(error == 0 ? ERROR_FILE_EXISTS : ErrorFromErrno(error));
    }
    ::unlink(temporary.c_str());
    return Fail(ErrorFromErrno(error));
}

BOOL DeleteFileA(LPCSTR fileName) {
    if (fileName == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::string native = Native(fileName);
    struct stat st {};
    // Looks at the name itself without following a link, so a link to a folder is removed as a
    // link and not refused as a folder.
    if (::lstat(native.c_str(), &st) != 0) {
        return Fail(errno == ENOENT || errno == ENOTDIR ? NotFound(native) : detail::LastErrno());
    }
    if (S_ISDIR(st.st_mode))
        return Fail(ERROR_ACCESS_DENIED);
    if (::unlink(native.c_str()) != 0)
        return Fail(detail::LastErrno());
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// The sharing mode is ignored. As a C runtime call it reports bad arguments through errno, not
// through the last error.
std::FILE* _fsopen(const char* fileName, const char* mode, int) {
    if (fileName == nullptr || mode == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // Through the one opening that refuses links, second names and
    // non-regular files, so no C stream of the libraries bypasses it.
    return kora::files::OpenStream(Native(fileName), mode);
}

}  // namespace kora::win32
