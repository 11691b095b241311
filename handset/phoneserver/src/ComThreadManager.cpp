/*
 * Runs calls for other threads on worker threads that have entered COM's multithreaded apartment.
 * executeFunction queues a numbered call under m_PendingLock, sets m_WorkEvent and waits on
 * m_DoneEvent until m_Completed reaches that number, while RunWorker pops the call, runs it and
 * records the number. m_CallLock is held for the whole wait, so callers take turns, yet a call
 * that timed out may still be running when the next one is queued. Two reference-counted managers
 * are shared, each built with one worker on the first get and deleted on the last release, so gets
 * and releases must be paired.
 */
#include "ComThreadManager.h"

#include "kora/com_runtime.h"
#include "kora/win32_sync.h"
#include "kora/win32_thread.h"
#include "kora/win32_time.h"

namespace {

// The wake mask of the worker's idle wait: every kind of input.
constexpr DWORD kWorkerWakeMask = 0xFF;

// The queue is emptied completely, because MsgWaitForMultipleObjects does not wake again for input
// an earlier look has already seen.
void PumpMessages() {
    MSG message;
    while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE)) {
        TranslateMessage(&message);
        DispatchMessageA(&message);
    }
}

}  // namespace

ComThreadManager::ComThreadManager(std::int32_t threadCount) {
    m_CallLock = CreateMutexA(nullptr, FALSE, nullptr);
    if (m_CallLock == nullptr)
        throw ComThreadManagerException("ComThreadManager::ComThreadManager - Unable to creat a mutex");
    // The events are auto-reset: one set releases one wait, and several sets with nobody waiting
    // merge into one. That is why waiters recheck a counter after waking instead of relying on the
    // event alone.
    m_DoneEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_DoneEvent != nullptr)
        m_StopEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    if (m_StopEvent != nullptr)
        m_WorkEvent = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    // An event is created only if the one before it exists, so a null m_WorkEvent stands for a
    // failure of any of the three.
    if (m_WorkEvent == nullptr) {
        CloseHandles();
        throw ComThreadManagerException("ComThreadManager::ComThreadManager - Unable to creat an event");
    }
    for (std::int32_t i = 0; i < threadCount; ++i) {
        // A thread handle kept (rather than a self-closing one) lets the
        // destructor wait until the worker has really ended.
        HANDLE thread = CreateThread(nullptr, 0, &comThreadProc, this, 0, nullptr);
        if (thread == nullptr) {
            // The workers already running end before the handles go.
            Shutdown();
            throw ComThreadManagerException("ComThreadManager::ComThreadManager - Unable to start a thread");
        }
        m_Threads.push_back(thread);
        // Uses up the signal the new worker sends at the top of its loop, so the workers start one
        // after another.
        WaitForSingleObject(m_DoneEvent, INFINITE);
    }
}

ComThreadManager::~ComThreadManager() {
    Shutdown();
}

void ComThreadManager::Shutdown() {
    // CloseHandles leaves m_CallLock null, so a second shutdown returns here.
    if (m_CallLock == nullptr)
        return;
    WaitForSingleObject(m_CallLock, INFINITE);
    // A call that timed out still runs on the manager: wait for it first.
    while (m_InFlight.load() != 0)
        WaitForSingleObject(m_DoneEvent, INFINITE);
    for (HANDLE thread : m_Threads) {
        // The count is read before the stop signal, so a worker that ends at once still shows up
        // as a change.
        const std::int32_t ended = m_Ended.load();
        // Stop must be set before work. A worker woken first would find m_StopEvent unset and go
        // back to sleep with no further wake-up coming.
        SetEvent(m_StopEvent);
        SetEvent(m_WorkEvent);
        while (m_Ended.load() == ended)
            WaitForSingleObject(m_DoneEvent, INFINITE);
        // The worker raises m_Ended before its last SetEvent, so the handles can't be closed until
        // the thread itself is gone.
        WaitForSingleObject(thread, INFINITE);
        CloseHandle(thread);
    }
    m_Threads.clear();
    CloseHandles();
}

void ComThreadManager::CloseHandles() {
    // In the order call lock, done, work, stop; the call lock is not released
    // before it is closed.
    for (HANDLE* handle : {&m_CallLock, &m_DoneEvent, &m_WorkEvent, &m_StopEvent}) {
        if (*handle != nullptr)
            CloseHandle(*handle);
        *handle = nullptr;
    }
}

void ComThreadManager::executeFunction(FunctionDispatcher* target, FunctionDispatcher::Function function,
                                       std::int32_t timeoutMs) {
    // A negative timeout waits for ever, and the time spent waiting for this mutex is not counted.
    // A timeout does not cancel the call: it stays queued or running, so the target must outlive
    // it.
    WaitForSingleObject(m_CallLock, INFINITE);
    std::uint64_t number = 0;
    {
        std::lock_guard<std::mutex> hold(m_PendingLock);
        // RunWorker reads number 0 as "nothing popped", so real numbers must be above it.
        number = ++m_Started;
        m_Pending.push_back(PendingCall{target, function, number});
        // Counted under the same lock as the push, so the worker can't pop the call and lower the
        // count before it has been raised.
        m_InFlight.fetch_add(1);
    }
    SetEvent(m_WorkEvent);
    const bool unlimited = timeoutMs < 0;
    const DWORD start = GetTickCount();
    for (;;) {
        DWORD wait = INFINITE;
        if (!unlimited) {
            const DWORD elapsed = TickDiff(GetTickCount(), start);
            const auto limit = static_cast<DWORD>(timeoutMs);
            // With a timeout of 5000 and 1200 ms gone, the next wait is 3800 ms; from 5000 ms on
            // it is 0, which just polls the event.
            wait = elapsed >= limit ? 0 : limit - elapsed;
        }
        const DWORD result = WaitForSingleObject(m_DoneEvent, wait);
        // Tested before the timeout, so a call that finishes just as the wait runs out still
        // returns normally. If call 4 timed out and call 5 is waiting, the signal for 4 leaves
        // m_Completed at 4 and the loop goes on.
        if (m_Completed.load() >= number)
            break;
        if (result == WAIT_TIMEOUT) {
            ReleaseMutex(m_CallLock);
            throw TimeoutException("ComThreadManager::executeFunction - Timed out");
        }
        // The late completion of an earlier call: keep waiting for this one.
    }
    ReleaseMutex(m_CallLock);
}

DWORD ComThreadManager::comThreadProc(void* parameter) {
    static_cast<ComThreadManager*>(parameter)->RunWorker();
    return 0;
}

void ComThreadManager::RunWorker() {
    kora::com::CoInitializeEx(nullptr, kora::com::COINIT_MULTITHREADED);
    for (;;) {
        // Reports both that the worker has started and that the call of the previous pass is
        // finished, whose counters are updated by then.
        SetEvent(m_DoneEvent);
        bool queued = false;
        {
            std::lock_guard<std::mutex> hold(m_PendingLock);
            queued = !m_Pending.empty();
        }
        // A call queued behind one that ran late needs no new wake-up.
        while (!queued) {
            // With one handle, WAIT_OBJECT_0 means m_WorkEvent and the next value means window
            // input, which is pumped before waiting again.
            const DWORD result = MsgWaitForMultipleObjects(1, &m_WorkEvent, FALSE, INFINITE, kWorkerWakeMask);
            if (result != WAIT_OBJECT_0 + 1)
                break;
            PumpMessages();
        }
        if (WaitForSingleObject(m_StopEvent, 0) == WAIT_OBJECT_0) {
            kora::com::CoUninitialize();
            m_Ended.fetch_add(1);
            SetEvent(m_DoneEvent);
            return;
        }
        FunctionDispatcher* target = nullptr;
        FunctionDispatcher::Function function = nullptr;
        std::uint64_t number = 0;
        {
            std::lock_guard<std::mutex> hold(m_PendingLock);
            if (!m_Pending.empty()) {
                // The entry is copied out and removed under the lock but run without it, so new
                // calls can be queued while a slow one runs.
                target = m_Pending.front().target;
                function = m_Pending.front().function;
                number = m_Pending.front().number;
                m_Pending.pop_front();
            }
        }
        if (number != 0) {
            // A call with a null target or function is skipped but still counted as completed, so
            // its caller is not left waiting.
            if (function != nullptr && target != nullptr)
                target->call(function);
            std::uint64_t seen = m_Completed.load();
            // Only ever raises m_Completed: if call 7 is recorded before call 6, the value stays
            // 7. A failed exchange reloads seen.
            while (seen < number && !m_Completed.compare_exchange_weak(seen, number)) {
            }
            m_InFlight.fetch_sub(1);
        }
    }
}

// ---------------------------------------------------------------------------
// The shared managers

namespace {

struct SharedManager {
    std::mutex lock;
    ComThreadManager* instance = nullptr;
    std::int32_t count = 0;

    ComThreadManager* Get() {
        std::lock_guard<std::mutex> hold(lock);
        if (instance == nullptr) {
            // Reset before the allocation, so if the constructor throws, the instance stays null
            // and the next Get tries again.
            count = 0;
            instance = new ComThreadManager(1);
        }
        ++count;
        return instance;
    }
    void Release() {
        ComThreadManager* gone = nullptr;
        {
            std::lock_guard<std::mutex> hold(lock);
            if (count > 0 && --count == 0) {
                gone = instance;
                instance = nullptr;
            }
        }
        // Deleted outside the lock because the destructor waits for running calls; a Get in the
        // meantime builds a new manager instead of blocking.
        delete gone;
    }
    std::int32_t Count() {
        std::lock_guard<std::mutex> hold(lock);
        return instance != nullptr ? count : 0;
    }
};

// Plain statics (constant-initialised, nothing on the heap): a library that
// holds them can be unloaded without leaving them behind.
constinit SharedManager g_ServerManager;
constinit SharedManager g_DownloadManager;

SharedManager& ServerManager() {
    return g_ServerManager;
}
SharedManager& DownloadManager() {
    return g_DownloadManager;
}

}  // namespace

ComThreadManager* getServerComThreadManager() {
    return ServerManager().Get();
}
void releaseServerComThreadManager() {
    ServerManager().Release();
}
ComThreadManager* getDownloadComThreadManager() {
    return DownloadManager().Get();
}
void releaseDownloadComThreadManager() {
    DownloadManager().Release();
}
std::int32_t ServerComThreadManagerCount() {
    return ServerManager().Count();
}
std::int32_t DownloadComThreadManagerCount() {
    return DownloadManager().Count();
}
