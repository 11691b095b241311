#pragma once
// The process-wide handle table and the pieces every object kind shares.

#include <cerrno>
#include <memory>
#include <mutex>
#include <string>

#include "kora/win32_base.h"

namespace kora::win32::detail {

class Waitable;

enum class Kind { Event, Mutex, Semaphore, Thread, FileMapping, SerialPort, Snapshot, Process, RegKey };

// Anything a HANDLE can name.
class Object {
  public:
    explicit Object(Kind kind) : kind_(kind) {}
    virtual ~Object() = default;
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Kind kind() const { return kind_; }
    // What a wait on this handle waits for; null when the object cannot be waited on.
    virtual std::shared_ptr<Waitable> waitable() { return nullptr; }
    // Called once, by CloseHandle, after the handle left the table. Other threads
    // may still hold a reference for an operation in progress.
    virtual void OnClose() {}

  private:
    Kind kind_;
};

// Enters an object; null (with ERROR_NO_SYSTEM_RESOURCES) when the table is full.
HANDLE InsertHandle(std::shared_ptr<Object> object);
// The object of a handle, or null (the last error is then ERROR_INVALID_HANDLE).
std::shared_ptr<Object> LookupHandle(HANDLE handle);
// Takes the handle out of the table; null when it was not valid.
std::shared_ptr<Object> RemoveHandle(HANDLE handle);

template <class T>
std::shared_ptr<T> LookupAs(HANDLE handle, Kind kind) {
    std::shared_ptr<Object> object = LookupHandle(handle);
    if (!object || object->kind() != kind) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    return std::static_pointer_cast<T>(object);
}

// Sets the last error and answers FALSE, so failures read `return Fail(code);`.
inline BOOL Fail(DWORD error) {
    SetLastError(error);
    return FALSE;
}

// errno after a failed call, as a Win32 code.
inline DWORD LastErrno() {
    return ErrorFromErrno(errno);
}

// The name of a named object without its "Local\\" or "Global\\" namespace
// (one namespace serves both); empty for a null name.
std::string ObjectKey(LPCSTR name);

// True (with the last error set) when an injected failure consumes this creation.
bool InjectedFailure(CreationKind kind);

// Forgets the cached thread id of the calling thread (a fork child is a new thread).
void ResetThreadIdCache();

// Locks taken by the fork handlers so that a child starts with them free.
std::mutex& HandleTableLock();

}  // namespace kora::win32::detail
