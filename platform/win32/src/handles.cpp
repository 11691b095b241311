/*
 * Turns HANDLE values into shared objects through one locked slot table, and holds the per-thread
 * last error with which Win32 calls explain a failure. InsertHandle stores an object and encodes
 * its slot and generation in the value; LookupHandle and RemoveHandle decode it and accept it only
 * while that generation is current. CloseHandle empties the slot first and notifies the object
 * afterwards, outside the table lock. Beside the table are injected creation failures and the
 * descriptor buffers that LocalFree releases, each under a mutex of its own, as well as process
 * and thread ids and the translation of error codes.
 */
#include "handles.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cstring>
#include <set>
#include <string_view>
#include <vector>

namespace kora::win32 {
namespace detail {
namespace {

// A HANDLE is ((generation << 22) | ((index + 1) << 2)): never 0, never -1,
// always below 2^32, and a slot reused after CloseHandle gets a new generation.
constexpr std::uintptr_t kIndexBits = 20;
// Ten bits, so generations run from 1 to 1023 and then start again at 1. With 20 index bits and
// two low zero bits a handle fills exactly 32 bits.
constexpr std::uintptr_t kGenerationMask = 0x3FF;
// One less than a power of two, because index + 1 is what gets stored: the last index, 1048574,
// becomes 1048575, the largest value 20 bits can hold.
constexpr std::size_t kMaxSlots = (std::size_t{1} << kIndexBits) - 1;

// A null object marks a closed slot. The generation outlives the object, which is how an old
// handle to a reused slot is recognised.
struct Slot {
    std::uintptr_t generation = 1;
    std::shared_ptr<Object> object;
};

// Slots are never removed, only listed in free for reuse, so an index stays meaningful for as long
// as the process runs.
struct Table {
    std::vector<Slot> slots;
    std::vector<std::size_t> free;
    std::size_t live = 0;
};

Table& TheTable() {
    static Table* table = new Table;  // never destroyed: handles may be closed during exit
    return *table;
}

// Index 0 in generation 1 gives 4194304 + 4, that is 0x400004.
HANDLE Encode(std::size_t index, std::uintptr_t generation) {
    return reinterpret_cast<HANDLE>((generation << (kIndexBits + 2)) | ((index + 1) << 2));
}

bool Decode(HANDLE handle, std::size_t* index, std::uintptr_t* generation) {
    const auto value = reinterpret_cast<std::uintptr_t>(handle);
    // Encode leaves the two low bits zero and stays within 32 bits, so other values are refused at
    // once. INVALID_HANDLE_VALUE, with all bits set, fails here as well.
    if (value == 0 || (value & 3) != 0 || value > 0xFFFFFFFFu)
        return false;
    // Undoes Encode: 0x400004 holds slot number 1, which is index 0, and generation 1. Slot number
    // 0 is never issued.
    const std::uintptr_t slot = (value >> 2) & ((std::uintptr_t{1} << kIndexBits) - 1);
    if (slot == 0)
        return false;
    *index = slot - 1;
    *generation = value >> (kIndexBits + 2);
    return true;
}

}  // namespace

namespace {
// How many more creations of one kind are to fail, and with which error.
struct Injection {
    unsigned count = 0;
    DWORD error = ERROR_SUCCESS;
};
std::mutex g_injectionLock;
// Indexed by the numeric value of a CreationKind, so a kind with a value of 5 or more needs a
// longer array.
Injection g_injections[5];
}  // namespace

// Each failure uses up one of the count: after FailNextCreations with 2, two calls answer true and
// the third false. The creating function must return at once on true, as the last error is already
// set.
bool InjectedFailure(CreationKind kind) {
    std::lock_guard<std::mutex> guard(g_injectionLock);
    Injection& injection = g_injections[static_cast<int>(kind)];
    if (injection.count == 0)
        return false;
    --injection.count;
    SetLastError(injection.error);
    return true;
}

std::string ObjectKey(LPCSTR name) {
    if (name == nullptr)
        return {};
    std::string_view text(name);
    for (std::string_view prefix : {std::string_view("Local\\"), std::string_view("Global\\")}) {
        if (text.substr(0, prefix.size()) == prefix) {
            text.remove_prefix(prefix.size());
            // One prefix at most is removed. Without the break, Local\Global\x would lose both and
            // become x instead of Global\x.
            break;
        }
    }
    return std::string(text);
}

// Never destroyed, like the table it guards, so handles can still be closed during exit.
std::mutex& HandleTableLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}

HANDLE InsertHandle(std::shared_ptr<Object> object) {
    std::lock_guard<std::mutex> guard(HandleTableLock());
    Table& table = TheTable();
    std::size_t index;
    if (!table.free.empty()) {
        // The most recently freed slot is used first. RemoveHandle has already advanced its
        // generation, so nothing needs changing here.
        index = table.free.back();
        table.free.pop_back();
    } else {
        // Reached only when no slot is free and 1048575 are in use.
        if (table.slots.size() >= kMaxSlots) {
            SetLastError(ERROR_NO_SYSTEM_RESOURCES);
            return nullptr;
        }
        index = table.slots.size();
        table.slots.emplace_back();
    }
    // Fetched only after the vector may have grown, because growing moves the slots and would
    // leave an earlier reference dangling.
    Slot& slot = table.slots[index];
    slot.object = std::move(object);
    ++table.live;
    return Encode(index, slot.generation);
}

namespace {

// The slot of an open handle (with its index), or null; the caller holds the
// table lock.
Slot* OpenSlot(HANDLE handle, std::size_t* index) {
    std::uintptr_t generation;
    if (!Decode(handle, index, &generation))
        return nullptr;
    Table& table = TheTable();
    // A well-formed value can still carry an index that was never handed out.
    if (*index >= table.slots.size())
        return nullptr;
    Slot& slot = table.slots[*index];
    // Both tests are needed: the generation rejects a handle closed earlier, and the object
    // rejects a value that already carries the next generation of a slot still free.
    return slot.generation == generation && slot.object ? &slot : nullptr;
}

}  // namespace

std::shared_ptr<Object> LookupHandle(HANDLE handle) {
    {
        // The inner scope ends the lock before the last error is set. The returned reference is
        // taken under the lock, so a CloseHandle in another thread cannot destroy the object
        // during its use.
        std::lock_guard<std::mutex> guard(HandleTableLock());
        std::size_t index;
        if (Slot* slot = OpenSlot(handle, &index))
            return slot->object;
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

std::shared_ptr<Object> RemoveHandle(HANDLE handle) {
    {
        std::lock_guard<std::mutex> guard(HandleTableLock());
        std::size_t index;
        if (Slot* slot = OpenSlot(handle, &index)) {
            // Moved out rather than destroyed here: the last reference may die with the caller,
            // after the lock is released, so a destructor that closes further handles does not
            // block on this mutex.
            std::shared_ptr<Object> object = std::move(slot->object);
            slot->object.reset();
            // Advanced on closing, so the old value is invalid from this moment and not just after
            // reuse. 1023 + 1 masks to 0, which is then replaced by 1.
            slot->generation = (slot->generation + 1) & kGenerationMask;
            if (slot->generation == 0)
                slot->generation = 1;
            Table& table = TheTable();
            table.free.push_back(index);
            --table.live;
            return object;
        }
    }
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
}

}  // namespace detail

namespace {
// Per thread, so a failure in one thread does not overwrite the code another is about to read.
thread_local DWORD t_lastError = ERROR_SUCCESS;

std::mutex& DescriptorLock() {
    static std::mutex* lock = new std::mutex;
    return *lock;
}
// The buffers handed out and not yet freed; LocalFree accepts no other pointer.
std::set<void*>& Descriptors() {
    static std::set<void*>* set = new std::set<void*>;
    return *set;
}
}  // namespace

// Replaces whatever was left of an earlier request for this kind, so a count of 0 cancels it.
void FailNextCreations(CreationKind kind, unsigned count, DWORD error) {
    std::lock_guard<std::mutex> guard(detail::g_injectionLock);
    detail::g_injections[static_cast<int>(kind)] = {count, error};
}

DWORD GetLastError() {
    return t_lastError;
}
void SetLastError(DWORD error) {
    t_lastError = error;
}

// The handle is invalid before OnClose runs. The object itself goes only when its last reference
// does, which may be later if another thread is still using it.
BOOL CloseHandle(HANDLE handle) {
    std::shared_ptr<detail::Object> object = detail::RemoveHandle(handle);
    if (!object)
        return FALSE;
    object->OnClose();
    return TRUE;
}

DWORD GetCurrentProcessId() {
    return static_cast<DWORD>(::getpid());
}

namespace {
// Zero means not asked yet; Linux gives no thread the id 0.
thread_local DWORD t_threadId = 0;
}

// A fork child inherits the parent thread's cached value, which would be wrong there. Zero makes
// the next GetCurrentThreadId ask the kernel again.
void detail::ResetThreadIdCache() {
    t_threadId = 0;
}

DWORD GetCurrentThreadId() {
    if (t_threadId == 0)
        t_threadId = static_cast<DWORD>(::syscall(SYS_gettid));
    return t_threadId;
}

std::size_t OpenHandleCount() {
    std::lock_guard<std::mutex> guard(detail::HandleTableLock());
    return detail::TheTable().live;
}

BOOL ConvertStringSecurityDescriptorToSecurityDescriptorA(LPCSTR sddl, DWORD revision,
                                                          PSECURITY_DESCRIPTOR* descriptor, ULONG* size) {
    // The text is not parsed: apart from null pointers, only the revision can be wrong.
    if (sddl == nullptr || descriptor == nullptr || revision != SDDL_REVISION_1) {
        return detail::Fail(ERROR_INVALID_PARAMETER);
    }
    // Keeps a copy of the text only so that the allocation has something in it.
    const std::size_t length = std::strlen(sddl) + 1;
    auto* copy = new char[length];
    std::memcpy(copy, sddl, length);
    {
        std::lock_guard<std::mutex> guard(DescriptorLock());
        Descriptors().insert(copy);
    }
    *descriptor = copy;
    // Counts bytes with the terminating zero, so a text of two characters reports 3.
    if (size)
        *size = static_cast<ULONG>(length);
    return TRUE;
}

// Follows the Win32 convention: null means freed, and the pointer itself comes back when it could
// not be. Freeing null succeeds without touching the last error.
HANDLE LocalFree(HANDLE memory) {
    if (memory == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(DescriptorLock());
    auto found = Descriptors().find(memory);
    if (found == Descriptors().end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return memory;
    }
    Descriptors().erase(found);
    // Must match the new char[] in the conversion above, so the pointer is cast back before it is
    // deleted.
    delete[] static_cast<char*>(memory);
    return nullptr;
}

std::string SystemErrorText(DWORD error) {
    switch (error) {
        case ERROR_SUCCESS:
            return "The operation completed successfully.";
        case ERROR_INVALID_FUNCTION:
            return "Incorrect function.";
        case ERROR_FILE_NOT_FOUND:
            return "The system cannot find the file specified.";
        case ERROR_PATH_NOT_FOUND:
            return "The system cannot find the path specified.";
        case ERROR_ACCESS_DENIED:
            return "Access is denied.";
        case ERROR_INVALID_HANDLE:
            return "The handle is invalid.";
        case ERROR_NOT_ENOUGH_MEMORY:
            return "Not enough memory resources are available to process this command.";
        case ERROR_INVALID_DATA:
            return "The data is invalid.";
        case ERROR_OUTOFMEMORY:
            return "Not enough memory resources are available to complete this operation.";
        case ERROR_SHARING_VIOLATION:
            return "The process cannot access the file because it is being used by another process.";
        case ERROR_NOT_SUPPORTED:
            return "The request is not supported.";
        case ERROR_FILE_EXISTS:
            return "The file exists.";
        case ERROR_INVALID_PARAMETER:
            return "The parameter is incorrect.";
        case ERROR_BUFFER_OVERFLOW:
            return "The file name is too long.";
        case ERROR_DISK_FULL:
            return "There is not enough space on the disk.";
        case ERROR_INSUFFICIENT_BUFFER:
            return "The data area passed to a system call is too small.";
        case ERROR_INVALID_NAME:
            return "The filename, directory name, or volume label syntax is incorrect.";
        case ERROR_MOD_NOT_FOUND:
            return "The specified module could not be found.";
        case ERROR_PROC_NOT_FOUND:
            return "The specified procedure could not be found.";
        case ERROR_BAD_EXE_FORMAT:
            // The %1 is part of the system's text and is not filled in here.
            return "%1 is not a valid Win32 application.";
        case ERROR_ALREADY_EXISTS:
            return "Cannot create a file when that file already exists.";
        case ERROR_FILENAME_EXCED_RANGE:
            return "The filename or extension is too long.";
        case ERROR_MORE_DATA:
            return "More data is available.";
        case WAIT_TIMEOUT:
            return "The wait operation timed out.";
        case ERROR_NO_MORE_ITEMS:
            return "No more data is available.";
        case ERROR_NOT_OWNER:
            return "Attempt to release mutex not owned by caller.";
        case ERROR_INVALID_ADDRESS:
            return "Attempt to access invalid address.";
        case ERROR_TOO_MANY_POSTS:
            return "Too many posts were made to a semaphore.";
        case ERROR_OPERATION_ABORTED:
            return "The I/O operation has been aborted because of either a thread exit or an application "
                   "request.";
        case ERROR_IO_INCOMPLETE:
            return "Overlapped I/O event is not in a signaled state.";
        case ERROR_IO_PENDING:
            return "Overlapped I/O operation is in progress.";
        case ERROR_IO_DEVICE:
            return "The request could not be performed because of an I/O device error.";
        case ERROR_SERIAL_NO_DEVICE:
            return "No serial device was successfully initialized. The serial driver will unload.";
        case ERROR_MAPPED_ALIGNMENT:
            return "The base address or the file offset specified does not have the proper alignment.";
        case ERROR_DEVICE_NOT_CONNECTED:
            return "The device is not connected.";
        case ERROR_NO_SYSTEM_RESOURCES:
            return "Insufficient system resources exist to complete the requested service.";
        case ERROR_TIMEOUT:
            return "This operation returned because the timeout period expired.";
        default:
            // Keeps the number visible for codes without a text: 99999 reads Unknown error 99999.
            return "Unknown error " + std::to_string(error);
    }
}

// Several errno values share one code, so the translation cannot be reversed. It depends on its
// argument alone, which lets callers save errno early and translate it after cleaning up.
DWORD ErrorFromErrno(int error) {
    switch (error) {
        case 0:
            return ERROR_SUCCESS;
        // errno does not say which part of the path is missing, so this is the plain answer; a
        // caller that needs the distinction has to examine the parent folder itself.
        case ENOENT:
            return ERROR_FILE_NOT_FOUND;
        case ENOTDIR:
            return ERROR_PATH_NOT_FOUND;
        // Missing rights, a read-only file system and a folder where a file was expected all read
        // as access denied.
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR:
            return ERROR_ACCESS_DENIED;
        case EBADF:
            return ERROR_INVALID_HANDLE;
        case ENOMEM:
            return ERROR_NOT_ENOUGH_MEMORY;
        // Something is in use or locked at the moment, which Win32 callers know as a sharing
        // violation.
        case EBUSY:
        case EWOULDBLOCK:
            return ERROR_SHARING_VIOLATION;
        case EEXIST:
            return ERROR_ALREADY_EXISTS;
        case EINVAL:
            return ERROR_INVALID_PARAMETER;
        case ENOSPC:
            return ERROR_DISK_FULL;
        case ENAMETOOLONG:
            return ERROR_FILENAME_EXCED_RANGE;
        case ETIMEDOUT:
            return ERROR_TIMEOUT;
        case EIO:
            return ERROR_IO_DEVICE;
        case ENXIO:
        case ENODEV:
            return ERROR_DEVICE_NOT_CONNECTED;
        case ENOTSUP:
            return ERROR_NOT_SUPPORTED;
        case EMFILE:
        case ENFILE:
            return ERROR_NO_SYSTEM_RESOURCES;
        // Anything not listed becomes a general failure, so an errno other than 0 never turns into
        // ERROR_SUCCESS.
        default:
            return ERROR_INVALID_FUNCTION;
    }
}

}  // namespace kora::win32
