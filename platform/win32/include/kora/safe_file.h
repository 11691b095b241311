#pragma once
// How the libraries open the files they write, by native path.
//
// A log or data folder may be one that others can write, so a name the
// libraries build is never trusted to be what it seems:
//  * the last part of the name is never followed when it is a symbolic link
//    (O_NOFOLLOW), so nothing is written where a link points;
//  * only a regular file with one name (one hard link) is written; a second
//    name would let a write land in a file elsewhere;
//  * the open itself never waits (O_NONBLOCK, cleared once the file is known
//    to be regular), so a FIFO planted at the name cannot hold a run;
//  * a folder, FIFO, device or socket at the name is refused before it is
//    opened where that can be seen, and after the open by fstat in any case;
//  * a new file is made with O_CREAT | O_EXCL, and an existing one is emptied
//    only after those checks (never by O_TRUNC, which would empty a file
//    reached through a second name before it could be looked at).
//
// Every failure gives a sentence that names the path and why it was refused;
// the same sentence is kept for the calling thread (LastOpenError) for callers
// whose own interface can only say "failed".
//
// Links in the folders above the last part are followed: the folders are the
// station's to choose.

#include <sys/types.h>

#include <cstdio>
#include <string>
#include <string_view>

#include "kora_export.h"

namespace kora::files {

enum class WriteMode {
    CreateNew,  // fails when anything has the name (O_CREAT | O_EXCL)
    Append,     // an existing file is appended to; a missing one is created
    Truncate,   // an existing file is emptied; a missing one is created
    Update,     // an existing file only, written from its start, not emptied
};

// A descriptor open for writing (O_CLOEXEC; O_APPEND for Append; read and
// write with `alsoRead`), or -1 with errno set and `why` (when not null)
// given the reason. Refusals set errno to ELOOP (a symbolic link), EMLINK (a
// second name), EISDIR (a folder) or EINVAL (another kind of file).
KORA_EXPORT int OpenForWriting(const std::string& path, WriteMode mode, std::string* why = nullptr,
                               bool alsoRead = false, mode_t permissions = 0666);

// True for the errno values a refusal sets (above), so a caller can tell a
// planted link or non-regular file from a folder that is missing or a disk
// that is full.
KORA_EXPORT bool IsRefusal(int error);

// A regular file open for reading (links are followed: reading through one
// writes nothing), without waiting; -1 with errno and `why` otherwise.
KORA_EXPORT int OpenForReading(const std::string& path, std::string* why = nullptr);

// A C stream by the stdio mode ("r", "w", "a", "r+", "w+", "a+"; 'b' and 't'
// change nothing, 'x' makes "w" create a new file only), opened as above.
// Null with errno and `why` when refused.
KORA_EXPORT std::FILE* OpenStream(const std::string& path, const char* mode, std::string* why = nullptr);

// True when a file may be given the name `path` by a rename: nothing has the
// name, or a regular file with one name has it. False with the reason.
KORA_EXPORT bool MayReplace(const std::string& path, std::string* why = nullptr);

// The reason of the calling thread's last refused or failed open through
// this header; empty when there was none since ClearLastOpenError.
KORA_EXPORT std::string LastOpenError();
// The errno value of that failure (0 when there was none); IsRefusal tells
// a refusal from another failure.
KORA_EXPORT int LastOpenErrno();
KORA_EXPORT void ClearLastOpenError();

// A file written under a temporary name beside its destination and given the
// destination's name when complete, so the destination is never a partial
// file. The temporary name is made new (O_CREAT | O_EXCL); the destination
// must be absent or a regular file with one name (MayReplace) both when the
// file is begun and when it is committed. Not committed, the temporary file
// is removed.
class KORA_EXPORT ReplacementFile {
  public:
    ReplacementFile() = default;
    ~ReplacementFile();
    ReplacementFile(const ReplacementFile&) = delete;
    ReplacementFile& operator=(const ReplacementFile&) = delete;

    // Begins the file for `path`; false with the reason.
    bool Begin(const std::string& path, std::string* why = nullptr);
    // The descriptor of the temporary file (-1 before Begin and after Commit).
    int Descriptor() const { return fd_; }
    // Writes every byte; false with the reason.
    bool Write(std::string_view bytes, std::string* why = nullptr);
    // Lets another writer (a gzip stream) own the descriptor: Commit then
    // neither writes nor closes it.
    void ReleaseDescriptor() { fd_ = -1; }
    // Syncs (with `sync`), closes and renames the file over the destination;
    // false with the reason, the destination then unchanged.
    bool Commit(std::string* why = nullptr, bool sync = false);
    // Removes the temporary file.
    void Abandon();
    const std::string& TemporaryPath() const { return temporary_; }

  private:
    std::string path_;
    std::string temporary_;
    int fd_ = -1;
    bool begun_ = false;
};

}  // namespace kora::files
