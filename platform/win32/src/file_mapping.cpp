// Named file mappings: memory segments in a process-wide registry.
#include <sys/mman.h>
#include <unistd.h>

#include <map>
#include <string>

#include "handles.h"
#include "kora/win32_memory.h"

namespace kora::win32 {
namespace detail {
namespace {

// MapViewOfFile takes view offsets only in multiples of this: 65536 passes, while 4096 is refused
// even where mmap itself would accept it as a page boundary.
constexpr std::uint64_t kAllocationGranularity = 65536;

// One mapping: a memory file that views map. Lives while a handle or a view
// holds it.
struct Segment {
    // Takes over the descriptor: from here on the destructor closes it, so the creator must not
    // close it as well.
    Segment(int fd, std::uint64_t bytes, bool isWritable) : memfd(fd), size(bytes), writable(isWritable) {}
    ~Segment() { ::close(memfd); }
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
    int memfd;
    std::uint64_t size;
    bool writable;
};

// Unmapping is given nothing but an address, so the length munmap needs is kept here. The strong
// reference lets a view outlive the handle it was made from.
struct View {
    std::shared_ptr<Segment> segment;
    std::size_t length;
};

// One mutex guards both maps. Names hold weak references, so a name alone does not keep a segment
// alive; handles and views do, through their shared pointers.
struct Registry {
    std::mutex lock;
    std::map<std::string, std::weak_ptr<Segment>> byName;
    std::map<const void*, View> views;
};

// Allocated once and never deleted, so a view unmapped while static objects are being destroyed
// still finds its entry.
Registry& TheRegistry() {
    static Registry* registry = new Registry;
    return *registry;
}

// The write right belongs to the handle, not to the segment: two handles on one writable segment
// can differ, and MapViewOfFile asks the handle.
class MappingObject : public Object {
  public:
    MappingObject(std::shared_ptr<Segment> segment, bool mayWrite)
        : Object(Kind::FileMapping), segment_(std::move(segment)), mayWrite_(mayWrite) {}
    const std::shared_ptr<Segment>& segment() const { return segment_; }
    bool mayWrite() const { return mayWrite_; }

  private:
    std::shared_ptr<Segment> segment_;
    bool mayWrite_;
};

// With the registry locked.
std::shared_ptr<Segment> FindAlive(const std::string& key) {
    Registry& registry = TheRegistry();
    auto found = registry.byName.find(key);
    if (found == registry.byName.end())
        return nullptr;
    // A dead name is dropped as soon as it is met, so the caller sees it as absent and may create
    // the name anew.
    std::shared_ptr<Segment> segment = found->second.lock();
    if (!segment)
        registry.byName.erase(found);
    return segment;
}

}  // namespace
}  // namespace detail

using namespace detail;

HANDLE CreateFileMappingA(HANDLE file, LPSECURITY_ATTRIBUTES, DWORD protect, DWORD maximumSizeHigh,
                          DWORD maximumSizeLow, LPCSTR name) {
    if (InjectedFailure(CreationKind::FileMapping)) return nullptr;
    // Only mappings without a file behind them are made here; a real file handle is refused.
    if (file != INVALID_HANDLE_VALUE) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // The protection sits in the low byte and section flags above it are ignored: PAGE_READWRITE
    // combined with SEC_COMMIT still yields PAGE_READWRITE.
    const DWORD pageProtection = protect & 0xFF;
    if (pageProtection != PAGE_READONLY && pageProtection != PAGE_READWRITE) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const bool writable = pageProtection == PAGE_READWRITE;
    const std::string key = ObjectKey(name);
    Registry& registry = TheRegistry();
    // Held from the look-up until the name is entered. Otherwise two threads creating the same
    // name could each miss the other and end up with separate segments.
    std::lock_guard<std::mutex> guard(registry.lock);
    if (!key.empty()) {
        if (std::shared_ptr<Segment> existing = FindAlive(key)) {
            // An existing name wins: the requested size is not looked at and the segment keeps its
            // own. The handle may write only if this call asks for it and the segment was created
            // writable. The call succeeds, and ERROR_ALREADY_EXISTS tells the caller it was not
            // the creator.
            HANDLE handle =
                InsertHandle(std::make_shared<MappingObject>(existing, writable && existing->writable));
            if (handle)
                SetLastError(ERROR_ALREADY_EXISTS);
            return handle;
        }
    }
    // The two halves form a 64-bit size: high 1 and low 0 give 4294967296 bytes.
    const std::uint64_t size = (static_cast<std::uint64_t>(maximumSizeHigh) << 32) | maximumSizeLow;
    if (size == 0) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    const int fd = memfd_create("kora-file-mapping", MFD_CLOEXEC);
    if (fd < 0) {
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return nullptr;
    }
    // A new memory file is empty; this gives it its full size, and the added bytes read as zero.
    if (ftruncate(fd, static_cast<off_t>(size)) != 0) {
        ::close(fd);
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    auto segment = std::make_shared<Segment>(fd, size, writable);
    // The segment already owns the descriptor, so if the handle table is full, returning is enough
    // to close it. The name is entered only after this succeeds.
    HANDLE handle = InsertHandle(std::make_shared<MappingObject>(segment, writable));
    if (!handle)
        return nullptr;
    if (!key.empty())
        registry.byName[key] = segment;
    SetLastError(ERROR_SUCCESS);
    return handle;
}

HANDLE OpenFileMappingA(DWORD desiredAccess, BOOL, LPCSTR name) {
    const std::string key = ObjectKey(name);
    if (key.empty()) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::shared_ptr<Segment> segment = FindAlive(key);
    if (!segment) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return nullptr;
    }
    // Only the write bit matters here. A handle opened without it can still map readable views.
    const bool wantsWrite = (desiredAccess & FILE_MAP_WRITE) != 0;
    if (wantsWrite && !segment->writable) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    HANDLE handle = InsertHandle(std::make_shared<MappingObject>(segment, wantsWrite));
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}

LPVOID MapViewOfFile(HANDLE mapping, DWORD desiredAccess, DWORD fileOffsetHigh, DWORD fileOffsetLow,
                     SIZE_T numberOfBytesToMap) {
    auto object = LookupAs<MappingObject>(mapping, Kind::FileMapping);
    if (!object)
        return nullptr;
    const std::shared_ptr<Segment>& segment = object->segment();
    const std::uint64_t offset = (static_cast<std::uint64_t>(fileOffsetHigh) << 32) | fileOffsetLow;
    if (offset % kAllocationGranularity != 0) {
        SetLastError(ERROR_MAPPED_ALIGNMENT);
        return nullptr;
    }
    // Must come before the subtractions below, which would wrap around if the offset lay past the
    // end.
    if (offset >= segment->size) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // Zero asks for everything from the offset on: a segment of 200000 bytes at offset 65536 gives
    // a view of 134464 bytes.
    const std::uint64_t length = numberOfBytesToMap == 0 ? segment->size - offset : numberOfBytesToMap;
    // Compared with what is left rather than by adding offset and length, since that sum could
    // overflow 64 bits.
    if (length > segment->size - offset) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    const bool wantsWrite = (desiredAccess & FILE_MAP_WRITE) != 0;
    if (wantsWrite && !object->mayWrite()) {
        SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    // MAP_SHARED on the one memory file makes a write through one view visible in the others.
    void* address = mmap(nullptr, static_cast<std::size_t>(length), PROT_READ | (wantsWrite ? PROT_WRITE : 0),
                         MAP_SHARED, segment->memfd, static_cast<off_t>(offset));
    if (address == MAP_FAILED) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // The entry keeps the segment alive, so the view stays usable after the mapping handle is
    // closed.
    registry.views[address] = View{segment, static_cast<std::size_t>(length)};
    SetLastError(ERROR_SUCCESS);
    return address;
}

BOOL UnmapViewOfFile(LPCVOID baseAddress) {
    std::shared_ptr<Segment> keep;  // released after the registry lock
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Only the exact address that MapViewOfFile returned is found; a pointer into the middle of a
    // view gives ERROR_INVALID_ADDRESS.
    auto found = registry.views.find(baseAddress);
    if (found == registry.views.end())
        return Fail(ERROR_INVALID_ADDRESS);
    // Unmapped and erased under one lock. Once the range is free, another thread's mmap may be
    // given the same address, and its new entry has to wait until the old one is gone.
    munmap(const_cast<void*>(found->first), found->second.length);
    keep = std::move(found->second.segment);
    registry.views.erase(found);
    return TRUE;
}

// Counts the names whose segment is still alive and drops the expired ones on the way, since a
// name is otherwise cleaned up only when somebody looks it up.
std::size_t NamedFileMappingCount() {
    Registry& registry = TheRegistry();
    std::lock_guard<std::mutex> guard(registry.lock);
    std::size_t count = 0;
    for (auto it = registry.byName.begin(); it != registry.byName.end();) {
        if (it->second.expired()) {
            it = registry.byName.erase(it);
        } else {
            ++count;
            ++it;
        }
    }
    return count;
}

}  // namespace kora::win32
