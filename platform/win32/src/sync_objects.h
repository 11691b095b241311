#pragma once
// Waitable object kinds shared by the synchronisation, thread and named-object
// sources.

#include <string>

#include "waitcore.h"

namespace kora::win32::detail {

// A Win32 mutex: owner thread, recursion count, abandoned flag.
class MutexState : public Waitable, public std::enable_shared_from_this<MutexState> {
  public:
    bool IsSignalled(DWORD tid) const override { return owner_ == 0 || owner_ == tid; }
    bool Acquire(DWORD tid) override;
    // With WaitLock() held: gives up one level of ownership; false when `tid`
    // does not own the mutex. `last` tells whether ownership ended.
    bool Release(DWORD tid, bool* last);
    // With WaitLock() held, on the owning thread as it ends.
    virtual void Abandon();
    DWORD owner() const { return owner_; }
    DWORD count() const { return count_; }

  protected:
    DWORD owner_ = 0;
    DWORD count_ = 0;
    bool abandoned_ = false;
};

// The object a mutex handle refers to (named mutexes add their file lock).
class MutexObject : public Object {
  public:
    explicit MutexObject(std::shared_ptr<MutexState> state) : Object(Kind::Mutex), state_(std::move(state)) {}
    std::shared_ptr<Waitable> waitable() override { return state_; }
    const std::shared_ptr<MutexState>& state() const { return state_; }

  private:
    std::shared_ptr<MutexState> state_;
};

HANDLE CreateUnnamedMutex(BOOL initialOwner);

// Named mutexes (named_mutex.cpp).
HANDLE CreateNamedMutex(const std::string& name, BOOL initialOwner);
HANDLE OpenNamedMutex(const std::string& name);
DWORD WaitNamedMutex(const std::shared_ptr<MutexState>& state, DWORD milliseconds);
BOOL ReleaseNamedMutex(const std::shared_ptr<MutexState>& state);

// Plain waits on objects already looked up (sync.cpp). `objects` must not hold
// named mutexes.
DWORD WaitOnObjects(const std::vector<std::shared_ptr<Waitable>>& objects, bool waitAll,
                    const Deadline& deadline, bool mayBlock);

}  // namespace kora::win32::detail
