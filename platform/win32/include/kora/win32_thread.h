#pragma once
// Threads: CreateThread / _beginthread handles, and kora::win32::JoinedThread, a
// thread object that is always joined.
//
// Kept from the real platform: CreateThread hands back a waitable handle that is
// signalled when the thread function returns, the thread id (the Linux thread
// id, as GetCurrentThreadId on that thread answers), CREATE_SUSPENDED with
// ResumeThread, GetExitCodeThread (STILL_ACTIVE while running). _beginthread
// starts a thread whose handle closes itself when the thread ends.
//
// Left out: stack sizes (the default stack is always used; the 4 KB some code
// asks for cannot hold a Linux thread), priorities, SuspendThread,
// TerminateThread, ExitThread.
//
// Every thread started here is joined: CloseHandle of a finished thread joins
// it; CloseHandle while it still runs (a Win32 program "detaching" it) hands it
// to a reaper that joins it once it has finished, at the latest when the
// process exits (exit then waits for it: end such threads before exiting).
//
// kora::win32::JoinedThread runs a callable and must be joined (Join) before it is
// destroyed or assigned to. Destroying a joinable JoinedThread is a bug: a library
// built without NDEBUG prints a message and aborts; a release build prints the
// message and joins. UnjoinedThreadAborts() tells which the library does. An
// exception that escapes the callable is kept and rethrown by Join.

#include <exception>
#include <functional>
#include <memory>
#include <thread>

#include "kora/win32_base.h"

namespace kora::win32 {

using LPTHREAD_START_ROUTINE = DWORD (*)(LPVOID parameter);
inline constexpr DWORD CREATE_SUSPENDED = 0x00000004;
inline constexpr DWORD STACK_SIZE_PARAM_IS_A_RESERVATION = 0x00010000;

KORA_EXPORT HANDLE CreateThread(LPSECURITY_ATTRIBUTES attributes, SIZE_T stackSize,
                                LPTHREAD_START_ROUTINE startAddress, LPVOID parameter, DWORD creationFlags,
                                LPDWORD threadId);
// Previous suspend count (1 for a suspended thread, 0 for a running one), or
// (DWORD)-1 on failure.
KORA_EXPORT DWORD ResumeThread(HANDLE thread);
KORA_EXPORT BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode);
// The handle value as an integer, or (uintptr_t)-1 when no thread could start.
KORA_EXPORT std::uintptr_t _beginthread(void (*startAddress)(void*), unsigned stackSize, void* argument);

// Threads whose handles were closed while they ran and that have not been
// joined yet (tests check that nothing stays behind).
KORA_EXPORT std::size_t PendingDetachedThreads();

KORA_EXPORT bool UnjoinedThreadAborts();

class KORA_EXPORT JoinedThread {
  public:
    JoinedThread() noexcept = default;
    template <class F, class = std::enable_if_t<!std::is_same_v<std::decay_t<F>, JoinedThread>>>
    explicit JoinedThread(F&& function) {
        Start(std::function<void()>(std::forward<F>(function)));
    }
    JoinedThread(JoinedThread&& other) noexcept;
    JoinedThread& operator=(JoinedThread&& other) noexcept;
    JoinedThread(const JoinedThread&) = delete;
    JoinedThread& operator=(const JoinedThread&) = delete;
    ~JoinedThread();

    bool Joinable() const noexcept { return thread_.joinable(); }
    // Waits for the thread to end; rethrows what escaped its callable.
    void Join();
    // The thread's id (as GetCurrentThreadId on it answers); 0 when not running.
    DWORD Id() const noexcept;

  private:
    struct State;
    void Start(std::function<void()> function);
    void CheckJoinedBeforeDrop() noexcept;

    std::thread thread_;
    std::shared_ptr<State> state_;
};

}  // namespace kora::win32
