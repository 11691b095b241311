#pragma once
// Running member functions of an object on a COM worker thread.
//
// Every call the phone-server client and the software download make into the
// phone-server tool runs on a worker thread that belongs to a
// ComThreadManager: the caller hands the manager a member function of its own
// object (a FunctionDispatcher), the worker runs it in the multithreaded
// apartment, and the caller waits until it has finished. The work functions
// report failure through fields of their own object; the manager carries no
// result back.
//
// Calls are numbered: a call that timed out keeps running on the worker, and
// its late completion is never taken for the completion of a later call. The
// destructor waits for such a call to end before it closes anything, so a late
// call never runs on a closed manager.
//
// Two shared managers exist, each counted under a lock: the phone-server
// client's (every ZonrServer and SoftwareDownload) and the software
// download's.

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "kora/win32_base.h"

class FunctionDispatcher {
  public:
    using Function = void (FunctionDispatcher::*)();
    using FunctionWithArgument = void (FunctionDispatcher::*)(std::int32_t);

    virtual ~FunctionDispatcher() = default;
    virtual void callWithArgument(FunctionWithArgument function, std::int32_t argument) = 0;
    virtual void call(Function function) = 0;
};

// Calls members of T on itself; a virtual member reaches T's override.
template <class T>
class FunctionDispatcherHelper : public FunctionDispatcher {
  public:
    void callWithArgument(FunctionWithArgument function, std::int32_t argument) override {
        (static_cast<T*>(this)->*static_cast<void (T::*)(std::int32_t)>(function))(argument);
    }
    void call(Function function) override {
        (static_cast<T*>(this)->*static_cast<void (T::*)()>(function))();
    }

    // The dispatcher form of one of T's members.
    static Function Of(void (T::*member)()) { return static_cast<Function>(member); }
};

class ComThreadManager {
  public:
    class ComThreadManagerException : public std::runtime_error {
      public:
        explicit ComThreadManagerException(const std::string& text) : std::runtime_error(text) {}
    };
    class TimeoutException : public ComThreadManagerException {
      public:
        explicit TimeoutException(const std::string& text) : ComThreadManagerException(text) {}
    };

    // Starts `threadCount` workers (0 or less: none) and returns once each has
    // reached its wait. Throws ComThreadManagerException when a handle or a
    // thread cannot be created; whatever was created is closed again.
    explicit ComThreadManager(std::int32_t threadCount);
    virtual ~ComThreadManager();
    ComThreadManager(const ComThreadManager&) = delete;
    ComThreadManager& operator=(const ComThreadManager&) = delete;

    // Runs target->*function on the worker and waits for it; timeoutMs -1 (or
    // INFINITE) waits without limit. Throws TimeoutException ("...Timed out")
    // when the call has not finished in time; it goes on running.
    void executeFunction(FunctionDispatcher* target, FunctionDispatcher::Function function,
                         std::int32_t timeoutMs);

    // A call handed to a worker has not ended yet (one that timed out, seen
    // from outside a call).
    bool IsCallRunning() const { return m_InFlight.load() != 0; }
    std::size_t WorkerCount() const { return m_Threads.size(); }

  private:
    static DWORD comThreadProc(void* parameter);
    void RunWorker();
    void Shutdown();
    void CloseHandles();

    HANDLE m_CallLock = nullptr;
    HANDLE m_DoneEvent = nullptr;
    HANDLE m_StopEvent = nullptr;
    HANDLE m_WorkEvent = nullptr;
    std::vector<HANDLE> m_Threads;

    // Calls handed over and not yet taken by a worker, oldest first, under
    // m_PendingLock. A call that timed out before a worker took it stays
    // queued (it still runs, late), so the next call never replaces it.
    struct PendingCall {
        FunctionDispatcher* target = nullptr;
        FunctionDispatcher::Function function = nullptr;
        std::uint64_t number = 0;
    };
    std::mutex m_PendingLock;
    std::deque<PendingCall> m_Pending;
    // Numbers of the last call handed over and of the last call finished.
    std::atomic<std::uint64_t> m_Started{0};
    std::atomic<std::uint64_t> m_Completed{0};
    std::atomic<std::int32_t> m_InFlight{0};
    std::atomic<std::int32_t> m_Ended{0};
};

ComThreadManager* getServerComThreadManager();
void releaseServerComThreadManager();
ComThreadManager* getDownloadComThreadManager();
void releaseDownloadComThreadManager();
// The shared managers' reference counts (tests).
std::int32_t ServerComThreadManagerCount();
std::int32_t DownloadComThreadManagerCount();
