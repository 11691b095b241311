// Thread handles and the always-joined JoinedThread.
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <utility>

#include "kora/win32_thread.h"
#include "waitcore.h"

namespace kora::win32 {
namespace detail {
namespace {

// Runs threads behind Win32 handles and sees to it that their std::thread objects are joined. A
// thread made by CreateThread publishes its id, waits at a gate while suspended, runs its function
// and marks its state done under WaitLock. The handle's object owns the std::thread; if it is
// closed too early to join, the thread goes to the reaper, which joins it in a later sweep or at
// exit. JoinedThread is separate: it carries an exception from the thread to Join and reports
// being dropped unjoined.
class ThreadState : public Waitable {
  public:
    explicit ThreadState(bool suspended) : suspended_(suspended) {}
    bool IsSignalled(DWORD) const override { return done_; }
    bool Acquire(DWORD) override { return false; }

    // All with WaitLock() held.
    bool done() const { return done_; }
    DWORD exitCode() const { return exitCode_; }
    void Finish(DWORD code) {
        exitCode_ = code;
        done_ = true;
        NotifyWaiters();
    }
    bool suspended() const { return suspended_; }
    // With cancel set, the gate opens but the thread finishes without running its function.
    void Resume(bool cancel = false) {
        suspended_ = false;
        cancelled_ = cancel;
        gate_.notify_all();
    }
    bool cancelled() const { return cancelled_; }
    // The gate serves two waits, the creator's for the id and the thread's for resumption, hence
    // notify_all and a predicate on either side.
    void Publish(DWORD tid) {
        tid_ = tid;
        gate_.notify_all();
    }
    DWORD tid() const { return tid_; }
    std::condition_variable& gate() { return gate_; }

  private:
    bool suspended_;
    bool cancelled_ = false;
    bool done_ = false;
    DWORD exitCode_ = 0;
    DWORD tid_ = 0;
    std::condition_variable gate_;
};

struct Reaper {
    std::mutex lock;
    std::vector<std::pair<std::thread, std::shared_ptr<ThreadState>>> threads;

    // Joins the threads that have finished (from a thread other than theirs).
    void Sweep() {
        // Finished threads are moved out and joined after both locks are released. A thread marked
        // done may still need WaitLock to abandon its mutexes, so joining with the lock held could
        // deadlock.
        std::vector<std::thread> finished;
        {
            // The reaper's lock comes before WaitLock; code that holds WaitLock must not call into
            // the reaper.
            std::lock_guard<std::mutex> guard(lock);
            std::lock_guard<std::mutex> waitGuard(WaitLock());
            for (auto it = threads.begin(); it != threads.end();) {
                if (it->second->done() && it->first.get_id() != std::this_thread::get_id()) {
                    finished.push_back(std::move(it->first));
                    it = threads.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (std::thread& thread : finished)
            thread.join();
    }

    void Add(std::thread thread, std::shared_ptr<ThreadState> state) {
        std::lock_guard<std::mutex> guard(lock);
        threads.emplace_back(std::move(thread), std::move(state));
    }

    // Blocks until the remaining threads end. If one of them is running this destructor, it is
    // detached, since a thread cannot join itself.
    ~Reaper() {
        std::vector<std::thread> remaining;
        {
            std::lock_guard<std::mutex> guard(lock);
            for (auto& entry : threads)
                remaining.push_back(std::move(entry.first));
            threads.clear();
        }
        for (std::thread& thread : remaining) {
            if (thread.get_id() == std::this_thread::get_id()) {
                thread.detach();
            } else if (thread.joinable()) {
                thread.join();
            }
        }
    }
};

Reaper& TheReaper() {
    static Reaper reaper;  // destroyed at exit: joins what is left
    return reaper;
}

class ThreadObject : public Object {
  public:
    ThreadObject(std::shared_ptr<ThreadState> state, std::thread thread)
        : Object(Kind::Thread), state_(std::move(state)), thread_(std::move(thread)) {}
    // Let may run twice, on close and on destruction; after the first run thread_ is no longer
    // joinable and the second does nothing.
    ~ThreadObject() override { Let(); }
    std::shared_ptr<Waitable> waitable() override { return state_; }
    void OnClose() override { Let(); }
    ThreadState& state() { return *state_; }

  private:
    void Let() {
        if (!thread_.joinable())
            return;
        // Copied so that WaitLock is free again before the join, as the ending thread may still
        // need it.
        bool done;
        {
            std::lock_guard<std::mutex> guard(WaitLock());
            done = state_->done();
        }
        if (done && thread_.get_id() != std::this_thread::get_id()) {
            thread_.join();
        } else {
            // A thread that is still running, or is closing its own handle, goes to the reaper, so
            // closing does not wait for its function.
            TheReaper().Add(std::move(thread_), state_);
        }
    }

    std::shared_ptr<ThreadState> state_;
    std::thread thread_;
};

struct BeginThreadStart {
    void (*function)(void*);
    void* argument;
    HANDLE handle;
};

DWORD BeginThreadTrampoline(LPVOID parameter) {
    // Takes over the block allocated by _beginthread and frees it on return.
    std::unique_ptr<BeginThreadStart> start(static_cast<BeginThreadStart*>(parameter));
    start->function(start->argument);
    // The thread closes its own handle here, before its state is marked done, so its std::thread
    // passes to the reaper.
    CloseHandle(start->handle);
    return 0;
}

}  // namespace
}  // namespace detail

using namespace detail;

HANDLE CreateThread(LPSECURITY_ATTRIBUTES, SIZE_T, LPTHREAD_START_ROUTINE startAddress, LPVOID parameter,
                    DWORD creationFlags, LPDWORD threadId) {
    if (startAddress == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    if (InjectedFailure(CreationKind::Thread)) return nullptr;
    // Sweeping at each creation keeps finished threads from piling up until exit.
    TheReaper().Sweep();
    auto state = std::make_shared<ThreadState>((creationFlags & CREATE_SUSPENDED) != 0);
    std::thread thread;
    try {
        // The lambda shares the state, which therefore outlives a handle closed while the thread
        // runs.
        thread = std::thread([state, startAddress, parameter] {
            {
                std::unique_lock<std::mutex> lock(WaitLock());
                state->Publish(GetCurrentThreadId());
                // Waiting releases WaitLock, which lets the creator read the id even if the thread
                // starts suspended.
                state->gate().wait(lock, [&] { return !state->suspended(); });
                if (state->cancelled()) {
                    state->Finish(0);
                    return;
                }
            }
            // Runs without WaitLock; holding it would stall waits and signals in other threads.
            const DWORD code = startAddress(parameter);
            std::lock_guard<std::mutex> guard(WaitLock());
            state->Finish(code);
        });
    } catch (const std::system_error&) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return nullptr;
    }
    DWORD tid;
    {
        std::unique_lock<std::mutex> lock(WaitLock());
        state->gate().wait(lock, [&] { return state->tid() != 0; });
        tid = state->tid();
    }
    // WaitLock must not be held here: if insertion fails, the object can be destroyed at once and
    // its destructor takes that lock.
    HANDLE handle = InsertHandle(std::make_shared<ThreadObject>(state, std::move(thread)));
    if (!handle) {
        // No handle, so the function must not run: the thread ends at once and
        // the reaper joins it.
        std::lock_guard<std::mutex> guard(WaitLock());
        state->Resume(true);
        return nullptr;
    }
    if (threadId)
        *threadId = tid;
    SetLastError(ERROR_SUCCESS);
    return handle;
}

// Returns the previous suspend count, which is 1 or 0 because suspension exists only before the
// function starts.
DWORD ResumeThread(HANDLE thread) {
    auto object = LookupAs<ThreadObject>(thread, Kind::Thread);
    if (!object)
        return static_cast<DWORD>(-1);
    std::lock_guard<std::mutex> guard(WaitLock());
    if (!object->state().suspended())
        return 0;
    object->state().Resume();
    return 1;
}

BOOL GetExitCodeThread(HANDLE thread, LPDWORD exitCode) {
    auto object = LookupAs<ThreadObject>(thread, Kind::Thread);
    if (!object)
        return FALSE;
    if (exitCode == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(WaitLock());
    *exitCode = object->state().done() ? object->state().exitCode() : STILL_ACTIVE;
    return TRUE;
}

std::uintptr_t _beginthread(void (*startAddress)(void*), unsigned, void* argument) {
    if (startAddress == nullptr)
        return static_cast<std::uintptr_t>(-1);
    auto* start = new BeginThreadStart{startAddress, argument, nullptr};
    // Starts suspended so that the handle can be stored in the block before the trampoline reads
    // it.
    HANDLE handle = CreateThread(nullptr, 0, BeginThreadTrampoline, start, CREATE_SUSPENDED, nullptr);
    if (!handle) {
        // The trampoline did not run, so the block still belongs to this function.
        delete start;
        return static_cast<std::uintptr_t>(-1);
    }
    start->handle = handle;
    ResumeThread(handle);
    // The thread closes this handle when its function returns, so a short function may have made
    // it invalid already.
    return reinterpret_cast<std::uintptr_t>(handle);
}

std::size_t PendingDetachedThreads() {
    Reaper& reaper = TheReaper();
    // Comes before the guard because Sweep takes the same non-recursive lock.
    reaper.Sweep();
    std::lock_guard<std::mutex> guard(reaper.lock);
    return reaper.threads.size();
}

// Follows the same NDEBUG switch as CheckJoinedBeforeDrop.
bool UnjoinedThreadAborts() {
#ifdef NDEBUG
    return false;
#else
    return true;
#endif
}

struct JoinedThread::State {
    std::mutex lock;
    std::condition_variable published;
    DWORD tid = 0;
    std::exception_ptr error;
};

void JoinedThread::Start(std::function<void()> function) {
    state_ = std::make_shared<State>();
    // Any earlier thread must have been joined: assigning over a joinable std::thread calls
    // std::terminate.
    thread_ = std::thread([state = state_, function = std::move(function)] {
        {
            std::lock_guard<std::mutex> guard(state->lock);
            state->tid = GetCurrentThreadId();
        }
        state->published.notify_all();
        try {
            function();
        } catch (...) {
            // Keeps the exception from ending the process. It is written without the lock because
            // it is read only after a join.
            state->error = std::current_exception();
        }
    });
    std::unique_lock<std::mutex> lock(state_->lock);
    // Once this returns, the id no longer changes, so Id can read it without locking.
    state_->published.wait(lock, [&] { return state_->tid != 0; });
}

JoinedThread::JoinedThread(JoinedThread&& other) noexcept
    : thread_(std::move(other.thread_)), state_(std::move(other.state_)) {}

JoinedThread& JoinedThread::operator=(JoinedThread&& other) noexcept {
    if (this != &other) {
        // An unjoined thread in the target is dealt with first, which in a debug build aborts.
        CheckJoinedBeforeDrop();
        thread_ = std::move(other.thread_);
        state_ = std::move(other.state_);
    }
    return *this;
}

JoinedThread::~JoinedThread() {
    CheckJoinedBeforeDrop();
}

void JoinedThread::CheckJoinedBeforeDrop() noexcept {
    if (!thread_.joinable())
        return;
    std::fprintf(stderr, "kora::win32::JoinedThread (thread %u) destroyed without Join\n", Id());
    std::fflush(stderr);
#ifndef NDEBUG
    std::abort();
#else
    // With NDEBUG the thread is joined instead, and a stored exception can only be reported,
    // because this function is noexcept.
    thread_.join();
    if (state_ && state_->error)
        std::fprintf(stderr, "kora::win32::JoinedThread: an exception of the thread was lost\n");
#endif
}

void JoinedThread::Join() {
    if (thread_.joinable())
        thread_.join();
    if (state_ && state_->error)
        std::rethrow_exception(std::exchange(state_->error, nullptr));
}

DWORD JoinedThread::Id() const noexcept {
    // The state survives Join, so the id stays readable; a moved-from or unstarted object gives 0.
    return state_ ? state_->tid : 0;
}

}  // namespace kora::win32
