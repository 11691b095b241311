#pragma once
// Synchronisation objects: events, mutexes (unnamed and named), semaphores,
// critical sections, and the waits on them.
//
// Kept from the real platform:
//  * Events, manual or auto reset, with an initial state. SetEvent on an
//    auto-reset event releases one waiter (or stays signalled until one comes);
//    several SetEvent calls before a wait count as one.
//  * Mutexes are recursive: the owning thread may wait again without blocking
//    and must release as often as it acquired; ReleaseMutex by another thread
//    fails with ERROR_NOT_OWNER. A thread that ends while owning a mutex
//    abandons it: the next wait that gets it returns WAIT_ABANDONED
//    (WAIT_ABANDONED_0 + i), and the waiter then owns it.
//  * WaitForMultipleObjects with wait-any (the lowest satisfied index wins) and
//    wait-all (every object is taken at once, or none), at most
//    MAXIMUM_WAIT_OBJECTS handles, no duplicates with wait-all. Thread handles
//    are signalled when the thread ends.
//  * Named mutexes are shared by every handle of that name in the process and
//    by every process of the user: an in-process lock per name plus flock on a
//    file "mutex.<name>.lock" in $XDG_RUNTIME_DIR/kora, or /tmp/kora-<uid> when
//    XDG_RUNTIME_DIR is unset or not absolute. The folder is created 0700; a
//    folder that is not a directory owned by the user, or is writable by group
//    or others, is refused (CreateMutexA fails with ERROR_ACCESS_DENIED). Name
//    characters other than letters, digits, '-' and '_' are escaped as %XX, so a
//    name never makes a path; a "Local\" or "Global\" prefix is dropped (one
//    user, one name space). Creating a name that exists (in this or another
//    process) sets ERROR_ALREADY_EXISTS and never grants initial ownership, so
//    it never blocks. Timed waits poll the file lock (1 to 10 ms apart) and
//    follow the test clock; INFINITE waits block in flock (they poll too
//    while a test clock is installed). The kernel drops the
//    file lock when the owning process dies. Beside it, "mutex.<name>.owner"
//    (64 bytes, sized once, mapped shared by every process of the name) holds
//    the owner record: a state word that says "held" while a process owns the
//    mutex, and that owner's process and thread ids. The owner sets it after
//    taking the file lock and clears the state before dropping it, so a waiter
//    that takes the lock and finds "held" knows the owner died holding it and
//    gets WAIT_ABANDONED (an owner killed in the instant between taking the lock
//    and marking the record goes unnoticed: that wait returns WAIT_OBJECT_0).
//    An outermost acquire/release pair thus costs one flock each way. The
//    first process to open a name clears a record left over from earlier. The
//    files stay in the folder (removing a lock file safely is not possible).
//  * OpenMutexA finds a name that some handle of this or another process holds.
//
// Left out:
//  * Named events and semaphores are not shared: every CreateEventA and
//    CreateSemaphoreA makes a new object whatever the name, and never sets
//    ERROR_ALREADY_EXISTS. Semaphores count as on Windows.
//  * A named mutex can be waited for only with WaitForSingleObject;
//    WaitForMultipleObjects with one fails with ERROR_NOT_SUPPORTED.
//  * There are no window messages: MsgWaitForMultipleObjects(Ex) are plain
//    waits (they never report input), PeekMessageA/W never find a message.
//  * After fork the child starts without named objects: the named mutexes the
//    parent had are closed in the child (their handles fail with
//    ERROR_INVALID_HANDLE there), and the child must not use objects that
//    other threads of the parent held.
//  * Critical sections are recursive pthread mutexes; spin counts are ignored.

#include <pthread.h>

#include "kora/win32_base.h"

namespace kora::win32 {

KORA_EXPORT HANDLE CreateEventA(LPSECURITY_ATTRIBUTES attributes, BOOL manualReset, BOOL initialState,
                                LPCSTR name);
KORA_EXPORT BOOL SetEvent(HANDLE event);
KORA_EXPORT BOOL ResetEvent(HANDLE event);

KORA_EXPORT HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES attributes, BOOL initialOwner, LPCSTR name);
KORA_EXPORT HANDLE OpenMutexA(DWORD desiredAccess, BOOL inheritHandle, LPCSTR name);
KORA_EXPORT BOOL ReleaseMutex(HANDLE mutex);

KORA_EXPORT HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES attributes, LONG initialCount, LONG maximumCount,
                                    LPCSTR name);
KORA_EXPORT BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount);

KORA_EXPORT DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds);
KORA_EXPORT DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                         DWORD milliseconds);

inline constexpr DWORD SYNCHRONIZE = 0x00100000;
inline constexpr DWORD MUTEX_ALL_ACCESS = 0x001F0001;
inline constexpr DWORD MUTEX_MODIFY_STATE = 0x0001;
inline constexpr DWORD EVENT_ALL_ACCESS = 0x001F0003;

// Messages: never present (see above).
using HWND = struct HWND__*;
using WPARAM = std::uintptr_t;
using LPARAM = std::intptr_t;
using LRESULT = std::intptr_t;
struct POINT {
    LONG x;
    LONG y;
};
struct MSG {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    DWORD time;
    POINT pt;
};
using LPMSG = MSG*;
inline constexpr DWORD QS_ALLINPUT = 0x04FF;
inline constexpr DWORD QS_ALLEVENTS = 0x04BF;
inline constexpr DWORD MWMO_WAITALL = 0x0001;
inline constexpr DWORD MWMO_ALERTABLE = 0x0002;
inline constexpr DWORD MWMO_INPUTAVAILABLE = 0x0004;
inline constexpr UINT PM_NOREMOVE = 0x0000;
inline constexpr UINT PM_REMOVE = 0x0001;

KORA_EXPORT DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll,
                                            DWORD milliseconds, DWORD wakeMask);
KORA_EXPORT DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds,
                                              DWORD wakeMask, DWORD flags);
KORA_EXPORT BOOL PeekMessageA(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
KORA_EXPORT BOOL PeekMessageW(LPMSG message, HWND window, UINT filterMin, UINT filterMax, UINT removeMessage);
KORA_EXPORT BOOL TranslateMessage(const MSG* message);
KORA_EXPORT LRESULT DispatchMessageA(const MSG* message);
KORA_EXPORT LRESULT DispatchMessageW(const MSG* message);
KORA_EXPORT BOOL IsWindowUnicode(HWND window);

// Re-entrant: the owning thread may enter again and leaves as often.
struct CRITICAL_SECTION {
    pthread_mutex_t mutex;
};
using LPCRITICAL_SECTION = CRITICAL_SECTION*;

KORA_EXPORT void InitializeCriticalSection(LPCRITICAL_SECTION section);
KORA_EXPORT BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD spinCount);
KORA_EXPORT void EnterCriticalSection(LPCRITICAL_SECTION section);
KORA_EXPORT BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section);
KORA_EXPORT void LeaveCriticalSection(LPCRITICAL_SECTION section);
KORA_EXPORT void DeleteCriticalSection(LPCRITICAL_SECTION section);

// The folder that holds the named-mutex lock files, created and checked on
// first use; empty (with the last error set) when it cannot be used.
KORA_EXPORT std::string NamedObjectFolder();
// The file name part a named object's name maps to ("A%3AB" for "A:B").
KORA_EXPORT std::string SanitizedObjectName(LPCSTR name);

}  // namespace kora::win32
