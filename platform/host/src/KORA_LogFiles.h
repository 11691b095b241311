#pragma once
// How the host creates and publishes its log files. A log folder may be one
// that others can write, so a log is never written through a name that
// exists: every file is created new (a symbolic or hard link planted under the
// name is refused, not followed or truncated), written whole under a temporary
// name and then given its final name by a rename.

#include <sys/types.h>
#include <sys/uio.h>

#include <string>
#include <vector>

namespace kora_host {

// The text of an errno value.
std::string ErrorText(int error);

// A new file for writing (O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
// mode 0644 less the umask); -1 with errno when the name exists or the file
// cannot be made.
int CreateNewFile(const std::string& path);

// The message for a CreateNewFile that failed with `error`.
std::string CreateErrorText(const std::string& path, int error);

// Gives the file `from` the name `to` without ever replacing a file of that
// name (a rename that refuses an existing name; a hard link and an unlink
// where the file system has no such rename). 0, or the errno value.
int PublishWithoutReplacing(const std::string& from, const std::string& to);

// Which file a descriptor or a name is.
struct FileId {
    dev_t device = 0;
    ino_t inode = 0;
};
// The file open as `fd` (false when fstat fails).
bool IdOf(int fd, FileId& id);
// True when `path` names (without following a link) the file `id`.
bool NamesFile(const std::string& path, const FileId& id);
// True when `path` names (without following a link) the file open as `fd`.
bool NamesFile(const std::string& path, int fd);

// Writes every byte of the pieces at `offset`, retrying short writes; 0, or
// the errno value.
int WriteAt(int fd, off_t offset, std::vector<iovec> pieces);

// Flushes the folder entry of a renamed file to disk (best effort).
void SyncFolderOf(const std::string& path);

}  // namespace kora_host
