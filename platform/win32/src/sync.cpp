// Events, mutexes, semaphores, waits and critical sections.
#include <algorithm>
#include <cstring>
#include <string>

#include "kora/win32_sync.h"
#include "kora/win32_time.h"
#include "sync_objects.h"

namespace kora::win32 {
namespace detail {
namespace {

// Implements waitable events, semaphores and mutexes, whose states are read and changed under the
// one WaitLock. A handle leads to an object that holds the shared state; the wait functions
// collect those states and WaitOnObjects tests and acquires them, while setting or releasing one
// notifies its waiters. Threads also record the mutexes they own, so that those left held are
// abandoned when the thread ends. Named mutexes branch off to functions of their own. Critical
// sections are pthread mutexes outside this scheme, and the message functions act as if no message
// ever arrives.
class EventState : public Waitable {
  public:
    EventState(bool manualReset, bool signalled) : manual_(manualReset), signalled_(signalled) {}
    bool IsSignalled(DWORD) const override { return signalled_; }
    // An auto-reset event is consumed by the wait that takes it, so one Set satisfies one wait; a
    // manual-reset event stays signalled until Reset. The result says whether the object was
    // abandoned, which an event cannot be.
    bool Acquire(DWORD) override {
        if (!manual_)
            signalled_ = false;
        return false;
    }
    void Set() {
        signalled_ = true;
        NotifyWaiters();
    }
    void Reset() { signalled_ = false; }

  private:
    bool manual_;
    bool signalled_;
};

class EventObject : public Object {
  public:
    explicit EventObject(std::shared_ptr<EventState> state) : Object(Kind::Event), state_(std::move(state)) {}
    std::shared_ptr<Waitable> waitable() override { return state_; }
    EventState& state() { return *state_; }

  private:
    std::shared_ptr<EventState> state_;
};

class SemaphoreState : public Waitable {
  public:
    SemaphoreState(LONG count, LONG maximum) : count_(count), maximum_(maximum) {}
    bool IsSignalled(DWORD) const override { return count_ > 0; }
    // Call only after IsSignalled returned true under the same hold of WaitLock, or the count goes
    // below zero.
    bool Acquire(DWORD) override {
        --count_;
        return false;
    }
    bool Release(LONG n, LONG* previous) {
        // Comparing with the remaining room avoids overflow in count_ + n. With maximum 5 and
        // count 3, n = 2 succeeds and n = 3 fails, leaving the count and *previous untouched.
        if (n <= 0 || n > maximum_ - count_)
            return false;
        if (previous)
            *previous = count_;
        count_ += n;
        NotifyWaiters();
        return true;
    }

  private:
    LONG count_;
    LONG maximum_;
};

class SemaphoreObject : public Object {
  public:
    explicit SemaphoreObject(std::shared_ptr<SemaphoreState> state)
        : Object(Kind::Semaphore), state_(std::move(state)) {}
    std::shared_ptr<Waitable> waitable() override { return state_; }
    SemaphoreState& state() { return *state_; }

  private:
    std::shared_ptr<SemaphoreState> state_;
};

// The mutexes the current thread owns, abandoned when the thread ends.
struct OwnedMutexes {
    // Weak references, so this list does not keep a mutex alive after its handles are gone.
    std::vector<std::weak_ptr<MutexState>> owned;
    ~OwnedMutexes() {
        if (owned.empty())
            return;
        const DWORD tid = GetCurrentThreadId();
        std::lock_guard<std::mutex> guard(WaitLock());
        for (const std::weak_ptr<MutexState>& weak : owned) {
            // Ownership is checked under WaitLock, so an entry that has expired or is no longer
            // held by this thread is passed over.
            if (std::shared_ptr<MutexState> state = weak.lock(); state && state->owner() == tid)
                state->Abandon();
        }
    }
};

OwnedMutexes& ThisThreadMutexes() {
    // Built on the thread's first use; its destructor runs as the thread ends and does the
    // abandoning.
    thread_local OwnedMutexes mutexes;
    return mutexes;
}

}  // namespace

// The caller has checked IsSignalled, so the mutex is either free or already owned by tid.
// Re-entry only raises the count. A fresh acquisition clears the abandoned flag and returns its
// old value, so just one new owner is told.
bool MutexState::Acquire(DWORD tid) {
    if (owner_ == tid) {
        ++count_;
        return false;
    }
    owner_ = tid;
    count_ = 1;
    const bool wasAbandoned = abandoned_;
    abandoned_ = false;
    ThisThreadMutexes().owned.push_back(weak_from_this());
    return wasAbandoned;
}

// Must run on the thread that tid names, since the entry is removed from the calling thread's
// list. After two acquisitions the first release leaves count 1 and *last false; the second
// reaches 0, frees the mutex and wakes waiters.
bool MutexState::Release(DWORD tid, bool* last) {
    if (owner_ != tid || count_ == 0)
        return false;
    *last = --count_ == 0;
    if (*last) {
        owner_ = 0;
        auto& owned = ThisThreadMutexes().owned;
        owned.erase(std::remove_if(owned.begin(), owned.end(),
                                   [this](const std::weak_ptr<MutexState>& weak) {
                                       std::shared_ptr<MutexState> state = weak.lock();
                                       return !state || state.get() == this;
                                   }),
                    owned.end());
        NotifyWaiters();
    }
    return true;
}

// Drops all recursion levels at once. It leaves the thread's list alone, because the OwnedMutexes
// destructor is iterating over it during the call.
void MutexState::Abandon() {
    owner_ = 0;
    count_ = 0;
    abandoned_ = true;
    NotifyWaiters();
}

DWORD WaitOnObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                    const Deadline& deadline, bool mayBlock) {
    const DWORD tid = GetCurrentThreadId();
    Waiter& waiter = ThisWaiter();
    std::unique_lock<std::mutex> lock(WaitLock());
    bool registered = false;
    DWORD result = WAIT_TIMEOUT;
    for (;;) {
        bool done = false;
        if (waitAll) {
            // Nothing is acquired until every object is signalled in the same hold of the lock, so
            // a wait for all never keeps a part of them.
            const bool all =
                std::all_of(objects.begin(), objects.end(),
                            [tid](const std::shared_ptr<Waitable>& o) { return o->IsSignalled(tid); });
            if (all) {
                DWORD abandonedIndex = MAXDWORD;
                for (std::size_t i = 0; i < objects.size(); ++i) {
                    // Acquire stands first in the condition so that it runs for each object, even
                    // after an abandoned one was found. If objects 1 and 2 were abandoned, the
                    // result is WAIT_ABANDONED_0 + 1.
                    if (objects[i]->Acquire(tid) && abandonedIndex == MAXDWORD) {
                        abandonedIndex = static_cast<DWORD>(i);
                    }
                }
                result = abandonedIndex == MAXDWORD ? WAIT_OBJECT_0 : WAIT_ABANDONED_0 + abandonedIndex;
                done = true;
            }
        } else {
            // The lowest signalled index wins, and only that object is acquired.
            for (std::size_t i = 0; i < objects.size(); ++i) {
                if (objects[i]->IsSignalled(tid)) {
                    const bool abandoned = objects[i]->Acquire(tid);
                    result = (abandoned ? WAIT_ABANDONED_0 : WAIT_OBJECT_0) + static_cast<DWORD>(i);
                    done = true;
                    break;
                }
            }
        }
        // Checked after the attempt, so a zero timeout can still take an object that is ready.
        if (done || !mayBlock || DeadlinePassed(deadline))
            break;
        // Registered once, with the lock held since the test above, so no signal can slip in
        // between the test and the registration.
        if (!registered) {
            for (const auto& object : objects)
                object->AddWaiter(&waiter);
            registered = true;
        }
        // A false return ends the wait with result still WAIT_TIMEOUT.
        if (!BlockUntil(lock, deadline))
            break;
    }
    // The objects hold a raw pointer to this thread's waiter, so it has to come off each list
    // before returning.
    if (registered) {
        for (const auto& object : objects)
            object->RemoveWaiter(&waiter);
    }
    return result;
}

}  // namespace detail

using namespace detail;

HANDLE CreateEventA(LPSECURITY_ATTRIBUTES, BOOL manualReset, BOOL initialState, LPCSTR) {
    if (InjectedFailure(CreationKind::Event))
        return nullptr;
    auto state = std::make_shared<EventState>(manualReset != FALSE, initialState != FALSE);
    HANDLE handle = InsertHandle(std::make_shared<EventObject>(std::move(state)));
    // Clears a stale error, so a caller that tests for ERROR_ALREADY_EXISTS after creation is not
    // misled.
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL SetEvent(HANDLE event) {
    auto object = LookupAs<EventObject>(event, Kind::Event);
    if (!object)
        return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    object->state().Set();
    return TRUE;
}

BOOL ResetEvent(HANDLE event) {
    auto object = LookupAs<EventObject>(event, Kind::Event);
    if (!object)
        return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    object->state().Reset();
    return TRUE;
}

HANDLE CreateMutexA(LPSECURITY_ATTRIBUTES, BOOL initialOwner, LPCSTR name) {
    if (InjectedFailure(CreationKind::Mutex))
        return nullptr;
    // An empty name counts as no name.
    if (name != nullptr && name[0] != '\0')
        return CreateNamedMutex(name, initialOwner);
    return CreateUnnamedMutex(initialOwner);
}

HANDLE detail::CreateUnnamedMutex(BOOL initialOwner) {
    auto state = std::make_shared<MutexState>();
    if (initialOwner) {
        // Ownership is taken before the handle exists, so no other thread can get hold of the
        // mutex first.
        std::lock_guard<std::mutex> guard(WaitLock());
        state->Acquire(GetCurrentThreadId());
    }
    HANDLE handle = InsertHandle(std::make_shared<MutexObject>(state));
    // Undoes the acquisition, which also removes the entry from this thread's list.
    if (!handle && initialOwner) {
        std::lock_guard<std::mutex> guard(WaitLock());
        bool last = false;
        state->Release(GetCurrentThreadId(), &last);
    }
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}

HANDLE OpenMutexA(DWORD, BOOL, LPCSTR name) {
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    return OpenNamedMutex(name);
}

BOOL ReleaseMutex(HANDLE mutex) {
    auto object = LookupAs<MutexObject>(mutex, Kind::Mutex);
    if (!object)
        return FALSE;
    if (object->state()->IsNamedMutex())
        return ReleaseNamedMutex(object->state());
    std::lock_guard<std::mutex> guard(WaitLock());
    bool last = false;
    if (!object->state()->Release(GetCurrentThreadId(), &last))
        return Fail(ERROR_NOT_OWNER);
    return TRUE;
}

HANDLE CreateSemaphoreA(LPSECURITY_ATTRIBUTES, LONG initialCount, LONG maximumCount, LPCSTR) {
    if (InjectedFailure(CreationKind::Semaphore))
        return nullptr;
    if (maximumCount <= 0 || initialCount < 0 || initialCount > maximumCount) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    HANDLE handle = InsertHandle(
        std::make_shared<SemaphoreObject>(std::make_shared<SemaphoreState>(initialCount, maximumCount)));
    if (handle)
        SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL ReleaseSemaphore(HANDLE semaphore, LONG releaseCount, LPLONG previousCount) {
    auto object = LookupAs<SemaphoreObject>(semaphore, Kind::Semaphore);
    if (!object)
        return FALSE;
    std::lock_guard<std::mutex> guard(WaitLock());
    // Tested separately because SemaphoreState::Release returns false both for a non-positive
    // count and for too many posts, and the two need different error codes.
    if (releaseCount <= 0)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!object->state().Release(releaseCount, previousCount))
        return Fail(ERROR_TOO_MANY_POSTS);
    return TRUE;
}

DWORD WaitForSingleObject(HANDLE handle, DWORD milliseconds) {
    std::shared_ptr<Object> object = LookupHandle(handle);
    std::shared_ptr<Waitable> waitable = object ? object->waitable() : nullptr;
    if (!waitable) {
        SetLastError(ERROR_INVALID_HANDLE);
        return WAIT_FAILED;
    }
    if (waitable->IsNamedMutex()) {
        // The cast relies on named mutex states being held by a MutexObject.
        return WaitNamedMutex(std::static_pointer_cast<MutexObject>(object)->state(), milliseconds);
    }
    return WaitOnObjects({waitable}, false, MakeDeadline(milliseconds), milliseconds != 0);
}

DWORD WaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds) {
    if (count == 0 || count > MAXIMUM_WAIT_OBJECTS || handles == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return WAIT_FAILED;
    }
    // All handles are resolved before the wait starts, so a bad one fails the call with no object
    // acquired. The shared pointers keep the states alive even if a handle is closed during the
    // wait.
    std::vector<std::shared_ptr<Waitable>> objects;
    objects.reserve(count);
    for (DWORD i = 0; i < count; ++i) {
        std::shared_ptr<Object> object = LookupHandle(handles[i]);
        std::shared_ptr<Waitable> waitable = object ? object->waitable() : nullptr;
        if (!waitable) {
            SetLastError(ERROR_INVALID_HANDLE);
            return WAIT_FAILED;
        }
        if (waitable->IsNamedMutex()) {
            SetLastError(ERROR_NOT_SUPPORTED);
            return WAIT_FAILED;
        }
        // A duplicate would pass the test once and be acquired twice: a semaphore with count 1
        // listed twice would end at -1. A wait for any takes a single object, so duplicates are
        // allowed there.
        if (waitAll && std::find(objects.begin(), objects.end(), waitable) != objects.end()) {
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        objects.push_back(std::move(waitable));
    }
    return WaitOnObjects(objects, waitAll != FALSE, MakeDeadline(milliseconds), milliseconds != 0);
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD) {
    if (count == 0) {
        // Only input could end this wait, and there is none: it times out.
        if (milliseconds == INFINITE) {
            // An endless wait for input that cannot come is refused instead of hanging.
            SetLastError(ERROR_INVALID_PARAMETER);
            return WAIT_FAILED;
        }
        Sleep(milliseconds);
        return WAIT_TIMEOUT;
    }
    // The wake mask has no effect, and the result is never WAIT_OBJECT_0 + count, the value that
    // would announce input.
    return WaitForMultipleObjects(count, handles, waitAll, milliseconds);
}

// Of the flags, only MWMO_WAITALL is looked at.
DWORD MsgWaitForMultipleObjectsEx(DWORD count, const HANDLE* handles, DWORD milliseconds, DWORD wakeMask,
                                  DWORD flags) {
    return MsgWaitForMultipleObjects(count, handles, (flags & MWMO_WAITALL) ? TRUE : FALSE, milliseconds,
                                     wakeMask);
}

// Always reports an empty queue and leaves the message structure unwritten, so a loop that drains
// messages ends at once.
BOOL PeekMessageA(LPMSG, HWND, UINT, UINT, UINT) {
    return FALSE;
}
BOOL PeekMessageW(LPMSG, HWND, UINT, UINT, UINT) {
    return FALSE;
}
BOOL TranslateMessage(const MSG*) {
    return FALSE;
}
LRESULT DispatchMessageA(const MSG*) {
    return 0;
}
LRESULT DispatchMessageW(const MSG*) {
    return 0;
}
BOOL IsWindowUnicode(HWND) {
    return FALSE;
}

void InitializeCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    // The owner may enter again without blocking, as Win32 callers expect; each entry then needs
    // its own leave.
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&section->mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

BOOL InitializeCriticalSectionAndSpinCount(LPCRITICAL_SECTION section, DWORD) {
    InitializeCriticalSection(section);
    return TRUE;
}

void EnterCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_lock(&section->mutex);
}

// Also succeeds when the calling thread already holds the section, and that success needs a
// matching leave too.
BOOL TryEnterCriticalSection(LPCRITICAL_SECTION section) {
    return pthread_mutex_trylock(&section->mutex) == 0 ? TRUE : FALSE;
}

void LeaveCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_unlock(&section->mutex);
}

// The section must not be held by any thread: destroying a locked pthread mutex is undefined.
void DeleteCriticalSection(LPCRITICAL_SECTION section) {
    pthread_mutex_destroy(&section->mutex);
}

}  // namespace kora::win32
