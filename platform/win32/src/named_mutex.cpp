// Named mutexes shared between threads and processes: an in-process mutex per
// name plus flock on a file in the user's runtime folder, and an owner record
// in a small file every process of the name maps shared.
#include <fcntl.h>
#include <pthread.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <map>

#include "kora/win32_sync.h"
#include "kora/win32_time.h"
#include "sync_objects.h"

namespace kora::win32 {
namespace detail {
namespace {

// The owner record at the start of the ".owner" file. Only the holder of the
// file lock writes it, and flock orders those writes for the next holder, so
// relaxed accesses suffice; they are atomic only so that no torn value is read.
struct OwnerRecord {
    std::uint32_t state;  // kOwnerFree or kOwnerHeld
    std::uint32_t processId;
    std::uint32_t threadId;
};
constexpr std::uint32_t kOwnerFree = 0;
constexpr std::uint32_t kOwnerHeld = 0x444C4548;  // "HELD" in a little-endian dump
// The file is sized once when the name is opened and never shrinks, so the
// mapping stays backed.
constexpr off_t kOwnerFileSize = 64;

std::uint32_t LoadWord(std::uint32_t& word) {
    return std::atomic_ref<std::uint32_t>(word).load(std::memory_order_relaxed);
}
void StoreWord(std::uint32_t& word, std::uint32_t value) {
    std::atomic_ref<std::uint32_t>(word).store(value, std::memory_order_relaxed);
}

class NamedMutexState : public MutexState {
  public:
    NamedMutexState(int lockFd, int useFd, OwnerRecord* owner)
        : lockFd_(lockFd), useFd_(useFd), owner_(owner) {}
    ~NamedMutexState() override { CloseFiles(); }

    bool IsNamedMutex() const override { return true; }

    void Abandon() override {
        MutexState::Abandon();
        // The record still says "held", so waiters of other processes see the
        // abandonment too.
        if (fileLocked_) {
            flock(lockFd_, LOCK_UN);
            fileLocked_ = false;
        }
    }

    void CloseFiles() {
        if (lockFd_ >= 0)
            ::close(lockFd_);
        if (useFd_ >= 0)
            ::close(useFd_);
        if (owner_)
            munmap(owner_, kOwnerFileSize);
        owner_ = nullptr;
        lockFd_ = useFd_ = -1;
        fileLocked_ = false;
    }

    void MarkAbandoned() { abandoned_ = true; }
    bool closed() const { return lockFd_ < 0; }
    int lockFd() const { return lockFd_; }
    bool fileLocked() const { return fileLocked_; }

    // After the file lock was taken: records this process as the owner and
    // tells whether a previous owner died holding the lock.
    bool TookFileLock() {
        fileLocked_ = true;
        const bool abandoned = LoadWord(owner_->state) == kOwnerHeld;
        StoreWord(owner_->processId, GetCurrentProcessId());
        StoreWord(owner_->threadId, GetCurrentThreadId());
        StoreWord(owner_->state, kOwnerHeld);
        return abandoned;
    }

    // With WaitLock() held, before the last release.
    void DropFileLock() {
        if (!fileLocked_)
            return;
        StoreWord(owner_->state, kOwnerFree);
        flock(lockFd_, LOCK_UN);
        fileLocked_ = false;
    }

  private:
    int lockFd_;
    int useFd_;
    OwnerRecord* owner_;
    bool fileLocked_ = false;
};

struct Registry {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<NamedMutexState>> byName;
};

Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

std::string FolderPath() {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && runtime[0] == '/')
        return std::string(runtime) + "/kora";
    return "/tmp/kora-" + std::to_string(geteuid());
}

// Opens the named-object folder (creating it 0700), or -1 with the last error
// set when it is missing or is not safe to use.
int OpenFolder(std::string* pathOut) {
    const std::string path = FolderPath();
    if (pathOut)
        *pathOut = path;
    if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        SetLastError(LastErrno());
        return -1;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 022) != 0) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
}

// A regular file of ours in the folder, or -1 with the last error set.
int OpenFileIn(int folder, const std::string& name, bool create) {
    const int flags = O_RDWR | O_CLOEXEC | O_NOFOLLOW | (create ? O_CREAT : 0);
    const int fd = ::openat(folder, name.c_str(), flags, 0600);
    if (fd < 0) {
        SetLastError(errno == ENOENT ? ERROR_FILE_NOT_FOUND : ERROR_ACCESS_DENIED);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != geteuid()) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return -1;
    }
    return fd;
}

int FlockRetry(int fd, int operation) {
    int rc;
    do {
        rc = flock(fd, operation);
    } while (rc != 0 && errno == EINTR);
    return rc;
}

// Maps the owner record of a name, growing its file to the fixed size first
// (it is never shrunk), or nullptr with the last error set.
OwnerRecord* MapOwnerRecord(int folder, const std::string& name) {
    const int fd = OpenFileIn(folder, name, true);
    if (fd < 0)
        return nullptr;
    struct stat st {};
    if (fstat(fd, &st) != 0 || (st.st_size < kOwnerFileSize && ftruncate(fd, kOwnerFileSize) != 0)) {
        SetLastError(LastErrno());
        ::close(fd);
        return nullptr;
    }
    void* mapped = mmap(nullptr, kOwnerFileSize, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    const DWORD error = LastErrno();
    ::close(fd);  // the mapping keeps the file
    if (mapped == MAP_FAILED) {
        SetLastError(error);
        return nullptr;
    }
    return static_cast<OwnerRecord*>(mapped);
}

void ForkPrepare() {
    TheRegistry().lock.lock();
    WaitLock().lock();
    HandleTableLock().lock();
}

void ForkParent() {
    HandleTableLock().unlock();
    WaitLock().unlock();
    TheRegistry().lock.unlock();
}

void ForkChild() {
    ResetThreadIdCache();
    for (auto& [name, weak] : TheRegistry().byName) {
        if (std::shared_ptr<NamedMutexState> state = weak.lock())
            state->CloseFiles();
    }
    TheRegistry().byName.clear();
    HandleTableLock().unlock();
    WaitLock().unlock();
    TheRegistry().lock.unlock();
}

[[maybe_unused]] const int g_forkHandlers = pthread_atfork(ForkPrepare, ForkParent, ForkChild);

// With the registry locked: makes the state of a name from its files.
std::shared_ptr<NamedMutexState> OpenState(const std::string& key, bool create, bool* existedElsewhere) {
    const int folder = OpenFolder(nullptr);
    if (folder < 0)
        return nullptr;
    const std::string base = "mutex." + SanitizedObjectName(key.c_str());
    const int useFd = OpenFileIn(folder, base + ".use", create);
    if (useFd < 0) {
        ::close(folder);
        return nullptr;
    }
    // Every process with a handle on the name holds a shared lock on the .use
    // file; getting it exclusively means no other process has the name.
    const bool alone = flock(useFd, LOCK_EX | LOCK_NB) == 0;
    if (!create && alone) {
        flock(useFd, LOCK_UN);
        ::close(useFd);
        ::close(folder);
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // A process that found the name in use waits here until the one that
    // made it has reset the owner record (it holds .use exclusively meanwhile).
    if (!alone)
        FlockRetry(useFd, LOCK_SH);
    const int lockFd = OpenFileIn(folder, base + ".lock", true);
    if (lockFd < 0) {
        ::close(folder);
        ::close(useFd);
        return nullptr;
    }
    OwnerRecord* owner = MapOwnerRecord(folder, base + ".owner");
    ::close(folder);
    if (owner == nullptr) {
        ::close(lockFd);
        ::close(useFd);
        return nullptr;
    }
    // A fresh object: an owner left by a process that died is history, not an
    // abandonment anyone can observe.
    if (alone) {
        StoreWord(owner->state, kOwnerFree);
        StoreWord(owner->processId, 0);
        StoreWord(owner->threadId, 0);
        FlockRetry(useFd, LOCK_SH);
    }
    *existedElsewhere = !alone;
    return std::make_shared<NamedMutexState>(lockFd, useFd, owner);
}

std::shared_ptr<NamedMutexState> FindAlive(const std::string& key) {
    auto found = TheRegistry().byName.find(key);
    if (found == TheRegistry().byName.end())
        return nullptr;
    return found->second.lock();
}

}  // namespace

HANDLE CreateNamedMutex(const std::string& rawName, BOOL initialOwner) {
    const std::string key = ObjectKey(rawName.c_str());
    if (key.empty()) return CreateUnnamedMutex(initialOwner);
    std::lock_guard<std::mutex> guard(TheRegistry().lock);
    if (std::shared_ptr<NamedMutexState> state = FindAlive(key)) {
        HANDLE handle = InsertHandle(std::make_shared<MutexObject>(state));
        if (handle)
            SetLastError(ERROR_ALREADY_EXISTS);
        return handle;
    }
    bool existed = false;
    std::shared_ptr<NamedMutexState> state = OpenState(key, true, &existed);
    if (!state)
        return nullptr;
    TheRegistry().byName[key] = state;
    HANDLE handle = InsertHandle(std::make_shared<MutexObject>(state));
    if (!handle)
        return nullptr;
    if (initialOwner && !existed) {
        if (flock(state->lockFd(), LOCK_EX | LOCK_NB) == 0) {
            std::lock_guard<std::mutex> waitGuard(WaitLock());
            state->Acquire(GetCurrentThreadId());
            state->TookFileLock();
        } else {
            existed = true;  // another process got hold of the name meanwhile
        }
    }
    SetLastError(existed ? ERROR_ALREADY_EXISTS : ERROR_SUCCESS);
    return handle;
}

HANDLE OpenNamedMutex(const std::string& rawName) {
    const std::string key = ObjectKey(rawName.c_str());
    if (key.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    std::lock_guard<std::mutex> guard(TheRegistry().lock);
    std::shared_ptr<NamedMutexState> state = FindAlive(key);
    if (!state) {
        bool existed = false;
        state = OpenState(key, false, &existed);
        if (!state)
            return nullptr;
        TheRegistry().byName[key] = state;
    }
    HANDLE handle = InsertHandle(std::make_shared<MutexObject>(state));
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}

DWORD WaitNamedMutex(const std::shared_ptr<MutexState>& base, DWORD milliseconds) {
    auto state = std::static_pointer_cast<NamedMutexState>(base);
    if (state->closed()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    const Deadline deadline = MakeDeadline(milliseconds);
    const DWORD first = WaitOnObjects({state}, false, deadline, milliseconds != 0);
    if (first == WAIT_TIMEOUT || first == WAIT_FAILED)
        return first;
    bool abandoned = first == WAIT_ABANDONED;
    if (state->fileLocked())
        return first;  // a recursive acquisition
    if (state->closed()) {
        std::lock_guard<std::mutex> guard(WaitLock());
        bool last = false;
        state->Release(GetCurrentThreadId(), &last);
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }

    // This thread owns the name within the process; now the other processes.
    DWORD failure = ERROR_SUCCESS;
    bool timedOut = false;
    if (milliseconds == INFINITE && !VirtualClockInstalled()) {
        if (FlockRetry(state->lockFd(), LOCK_EX) != 0)
            failure = LastErrno();
    } else {
        DWORD pause = 1;
        for (;;) {
            if (flock(state->lockFd(), LOCK_EX | LOCK_NB) == 0)
                break;
            if (errno != EWOULDBLOCK && errno != EINTR) {
                failure = LastErrno();
                break;
            }
            bool passed;
            {
                std::lock_guard<std::mutex> guard(WaitLock());
                passed = milliseconds == 0 || DeadlinePassed(deadline);
            }
            if (passed) {
                timedOut = true;
                break;
            }
            Sleep(pause);
            if (pause < 10)
                pause = pause * 2 > 10 ? 10 : pause * 2;
        }
    }
    if (timedOut || failure != ERROR_SUCCESS) {
        std::lock_guard<std::mutex> guard(WaitLock());
        bool last = false;
        state->Release(GetCurrentThreadId(), &last);
        if (abandoned)
            state->MarkAbandoned();
        if (timedOut)
            return WAIT_TIMEOUT;
        SetLastError(failure);
        return WAIT_FAILED;
    }
    {
        std::lock_guard<std::mutex> guard(WaitLock());
        if (state->TookFileLock())
            abandoned = true;
    }
    return abandoned ? WAIT_ABANDONED : WAIT_OBJECT_0;
}

BOOL ReleaseNamedMutex(const std::shared_ptr<MutexState>& base) {
    auto state = std::static_pointer_cast<NamedMutexState>(base);
    std::lock_guard<std::mutex> guard(WaitLock());
    const DWORD tid = GetCurrentThreadId();
    if (state->owner() != tid)
        return Fail(ERROR_NOT_OWNER);
    if (state->count() == 1)
        state->DropFileLock();
    bool last = false;
    state->Release(tid, &last);
    return TRUE;
}

}  // namespace detail

std::string NamedObjectFolder() {
    std::string path;
    const int fd = detail::OpenFolder(&path);
    if (fd < 0)
        return {};
    ::close(fd);
    return path;
}

std::string SanitizedObjectName(LPCSTR name) {
    if (name == nullptr)
        return {};
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    for (const char* p = name; *p; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '-' ||
            c == '_') {
            out.push_back(static_cast<char>(c));
        } else {
            out.push_back('%');
            out.push_back(kHex[c >> 4]);
            out.push_back(kHex[c & 15]);
        }
    }
    if (out.size() > 180) {
        // Long names keep a readable start and a hash of the whole.
        std::uint64_t hash = 1469598103934665603ull;
        for (const char* p = name; *p; ++p)
            hash = (hash ^ static_cast<unsigned char>(*p)) * 1099511628211ull;
        out.resize(160);
        out.push_back('~');
        for (int shift = 60; shift >= 0; shift -= 4)
            out.push_back(kHex[(hash >> shift) & 15]);
    }
    return out;
}

}  // namespace kora::win32
