// The COM thread manager: calls run on its worker in the multithreaded
// apartment, the caller waits (or times out), a late completion is never
// taken for a later call, destruction waits for the call in progress, handle
// failures close what was made, and the shared managers count their users.
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "ComThreadManager.h"
#include "kora/com_runtime.h"
#include "kora/win32_sync.h"
#include "kora/win32_thread.h"
#include "kora/win32_time.h"

namespace {

// The object whose member functions the manager runs on its worker. The gate is a manual-reset
// event that starts closed: once a test opens it, it stays open. The counters are atomic and the
// log is locked because the worker writes them while the test thread reads.
class Work : public FunctionDispatcherHelper<Work> {
  public:
    Work() : gate(CreateEventA(nullptr, TRUE, FALSE, nullptr)) {}
    ~Work() override { CloseHandle(gate); }

    void Quick() {
        threadId = GetCurrentThreadId();
        comCount = kora::com::ComInitCountOnThisThread();
        ++runs;
    }
    void Long() {
        Sleep(5000);
        ++runs;
    }
    // Writes its first note before it blocks, so a test that sees a non-empty log knows the worker
    // is inside this call and will stay there until the gate opens. The run is counted only after
    // the gate, which makes runs the sign of a finished call.
    void Gated() {
        Note("gated start");
        WaitForSingleObject(gate, INFINITE);
        Note("gated end");
        ++runs;
    }
    void Marked() {
        Note("marked");
        ++runs;
    }
    void Note(const std::string& text) {
        std::lock_guard<std::mutex> hold(lock);
        log.push_back(text);
    }
    std::vector<std::string> Log() {
        std::lock_guard<std::mutex> hold(lock);
        return log;
    }

    HANDLE gate;
    std::atomic<int> runs{0};
    std::atomic<DWORD> threadId{0};
    // Starts at -1 so that a call that never ran cannot be mistaken for one that ran on a thread
    // with no COM initialisation, which would store 0.
    std::atomic<int> comCount{-1};
    std::mutex lock;
    std::vector<std::string> log;
};

using F = FunctionDispatcher::Function;
// Work::Of turns a member function into the Function value that executeFunction takes together
// with the object to run it on.
const F kQuick = Work::Of(&Work::Quick);
const F kLong = Work::Of(&Work::Long);
const F kGated = Work::Of(&Work::Gated);
const F kMarked = Work::Of(&Work::Marked);

// Sleeps through the standard library, in real time, so it also gives the worker time to move on
// in tests that hold a ManualClock.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 4000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

TEST(ComThreadManager, CallsRunOnAnInitialisedWorker) {
    ComThreadManager manager(1);
    Work work;
    // A limit of -1 means no limit. The call has finished when executeFunction returns, so the
    // checks below need no wait.
    manager.executeFunction(&work, kQuick, -1);
    EXPECT_EQ(work.runs, 1);
    EXPECT_NE(work.threadId, GetCurrentThreadId());
    EXPECT_EQ(work.comCount, 1);
}

// The edge cases of a call and its time-out, each under the test clock.
TEST(ComThreadManager, EdgeCasesUnderTheTestClock) {
    // One row of the table. The loop gives each row a new clock, manager and Work. That Work is
    // destroyed before the manager, and so is a Work made inside the row, so a row must not return
    // while a call on either is still queued or running.
    struct Case {
        const char* name;
        bool waitsAdvance;  // a blocked timed wait jumps to its deadline
        std::function<void(ComThreadManager&, Work&)> run;
    };
    const std::vector<Case> cases = {
        {"no limit waits for a work function however long it takes", false,
         [](ComThreadManager& manager, Work& work) {
             const DWORD start = GetTickCount();
             manager.executeFunction(&work, kLong, -1);
             EXPECT_EQ(work.runs, 1);
             EXPECT_GE(TickDiff(GetTickCount(), start), 5000u);
         }},
        {"a limit longer than the work returns normally", false,
         [](ComThreadManager& manager, Work& work) {
             // The work takes 5000 ms against a limit of 10000. waitsAdvance is false here,
             // because a timed wait that jumped to its deadline would time out before the work was
             // done.
             manager.executeFunction(&work, kLong, 10000);
             EXPECT_EQ(work.runs, 1);
         }},
        {"a work function past its limit times out and the lock is free again", true,
         [](ComThreadManager& manager, Work& work) {
             try {
                 // The gate is closed, so the call cannot finish, and with waitsAdvance the wait
                 // jumps to its 100 ms deadline instead of spending the time. Only the caller
                 // gives up: the worker stays in Gated, as the IsCallRunning check shows.
                 manager.executeFunction(&work, kGated, 100);
                 ADD_FAILURE() << "no time-out";
             } catch (const ComThreadManager::TimeoutException& error) {
                 EXPECT_STREQ(error.what(), "ComThreadManager::executeFunction - Timed out");
             }
             EXPECT_TRUE(manager.IsCallRunning());
             // A second caller gets the lock at once; its call waits for the
             // worker, and its own completion, not the late one, ends the wait.
             Work next;
             std::atomic<bool> returned{false};
             std::thread caller([&] {
                 manager.executeFunction(&next, kMarked, -1);
                 EXPECT_EQ(next.runs, 1);
                 returned = true;
             });
             // Holds however the threads are scheduled: the single worker is still behind the
             // closed gate, so Marked cannot have run and the second caller cannot have returned.
             EXPECT_FALSE(returned);
             SetEvent(work.gate);
             caller.join();
             EXPECT_TRUE(returned);
             // The worker takes calls in order, so once the second caller has returned the late
             // Gated call must have finished as well.
             EXPECT_EQ(work.runs, 1);
             EXPECT_FALSE(manager.IsCallRunning());
         }},
        {"a late completion arriving while nobody waits is not taken for the next call", true,
         [](ComThreadManager& manager, Work& work) {
             EXPECT_THROW(manager.executeFunction(&work, kGated, 0), ComThreadManager::TimeoutException);
             SetEvent(work.gate);
             // Waits until the late call is over before making the next one, so that its
             // completion arrives with no caller waiting. Without this wait the row would test the
             // same overlap as the one before it.
             ASSERT_TRUE(WaitFor([&] { return !manager.IsCallRunning(); }));
             Work next;
             manager.executeFunction(&next, kMarked, -1);
             EXPECT_EQ(next.runs, 1);
             // A completion left over from the timed-out call would let a caller return before its
             // own function ran. The second call shows that the completions have not slipped by
             // one either.
             manager.executeFunction(&next, kMarked, -1);
             EXPECT_EQ(next.runs, 2);
         }},
        {"a call that timed out before the worker took it still runs, before the next", true,
         [](ComThreadManager& manager, Work& work) {
             EXPECT_THROW(manager.executeFunction(&work, kGated, 100), ComThreadManager::TimeoutException);
             // The worker is held in the first call, so this one waits in line.
             Work queued;
             // This limit runs out while the call is still in line, yet the call is not withdrawn:
             // queued.runs becomes 1 later. The object must therefore outlive the time-out, which
             // it does, as it is destroyed after the join below.
             EXPECT_THROW(manager.executeFunction(&queued, kMarked, 100), ComThreadManager::TimeoutException);
             Work next;
             std::thread caller([&] { manager.executeFunction(&next, kMarked, -1); });
             SetEvent(work.gate);
             // The call on next is last in line, so its return proves that the gated call and the
             // queued one have both run.
             caller.join();
             EXPECT_EQ(work.runs, 1);
             EXPECT_EQ(queued.runs, 1);
             EXPECT_EQ(next.runs, 1);
             EXPECT_FALSE(manager.IsCallRunning());
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The clock is made before the manager and outlives it, so the worker runs under the test
        // clock from its start to its end.
        kora::win32::ManualClock clock;
        clock.SetWaitsAdvance(c.waitsAdvance);
        ComThreadManager manager(1);
        Work work;
        c.run(manager, work);
    }
}

TEST(ComThreadManager, TwoCallersRunOneAfterTheOther) {
    ComThreadManager manager(1);
    Work first;
    Work second;
    std::thread a([&] { manager.executeFunction(&first, kGated, -1); });
    // Fixes the order of the two calls: the second thread starts only once the first call is
    // inside the worker.
    ASSERT_TRUE(WaitFor([&] { return !first.Log().empty(); }));
    std::thread b([&] {
        manager.executeFunction(&second, kMarked, -1);
        second.Note("returned");
    });
    // Gives the second call a real chance to run too early. A slow machine can only make this
    // check miss a fault, not fail a correct manager, because the gate is still closed.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(second.runs, 0) << "the second call ran while the first still ran";
    SetEvent(first.gate);
    a.join();
    b.join();
    EXPECT_EQ(first.Log(), (std::vector<std::string>{"gated start", "gated end"}));
    EXPECT_EQ(second.Log(), (std::vector<std::string>{"marked", "returned"}));
}

TEST(ComThreadManager, DestructionWaitsForTheCallInProgress) {
    // Made with new so that one thread can delete it while another is still inside
    // executeFunction.
    auto* manager = new ComThreadManager(1);
    Work work;
    std::thread caller([&] { manager->executeFunction(&work, kGated, -1); });
    // The deletion must not start before the call has reached the worker, or the test would no
    // longer be about a call in progress.
    ASSERT_TRUE(WaitFor([&] { return !work.Log().empty(); }));
    std::atomic<bool> destroyed{false};
    std::thread destroyer([&] {
        delete manager;
        destroyed = true;
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_FALSE(destroyed);
    SetEvent(work.gate);
    caller.join();
    destroyer.join();
    EXPECT_TRUE(destroyed);
    EXPECT_EQ(work.runs, 1);
}

TEST(ComThreadManager, DestructionWaitsForALateCall) {
    // Declared before the manager's scope because the worker still uses it while the manager is
    // being destroyed. The handle count is taken after it, so its gate is in both counts and the
    // comparison covers only what the manager opened.
    Work work;
    const std::size_t handles = OpenHandleCount();
    {
        ComThreadManager manager(1);
        EXPECT_THROW(manager.executeFunction(&work, kGated, 0), ComThreadManager::TimeoutException);
        // Opens the gate about 20 ms later, when the scope is normally already being left. Joining
        // this thread instead of detaching it would open the gate before the destructor started,
        // and there would be nothing left to wait for.
        std::thread opener([&] {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            SetEvent(work.gate);
        });
        // Leaving the scope must wait for the gated call.
        opener.detach();
    }
    EXPECT_EQ(work.runs, 1);
    EXPECT_EQ(OpenHandleCount(), handles);
}

TEST(ComThreadManager, CreationFailuresCloseWhatWasMade) {
    struct Case {
        kora::win32::CreationKind kind;
        const char* text;
    };
    // The texts are compared exactly, the spelling "creat" included, so they must change together
    // with the manager's own messages.
    const Case cases[] = {
        {kora::win32::CreationKind::Mutex, "ComThreadManager::ComThreadManager - Unable to creat a mutex"},
        {kora::win32::CreationKind::Event, "ComThreadManager::ComThreadManager - Unable to creat an event"},
        {kora::win32::CreationKind::Thread, "ComThreadManager::ComThreadManager - Unable to start a thread"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::size_t handles = OpenHandleCount();
        kora::win32::FailNextCreations(c.kind, 1);
        try {
            ComThreadManager manager(1);
            ADD_FAILURE() << "built";
        } catch (const ComThreadManager::ComThreadManagerException& error) {
            EXPECT_STREQ(error.what(), c.text);
        }
        // Takes back a failure that was not used up, so that it cannot hit the next row. The
        // handle count then shows that what was made before the failing step has been closed.
        kora::win32::FailNextCreations(c.kind, 0);
        EXPECT_EQ(OpenHandleCount(), handles);
    }
}

TEST(ComThreadManager, NoWorkerForACountOfZero) {
    // With no worker to take calls, the test makes none; it covers building, counting and
    // destroying such a manager.
    ComThreadManager manager(0);
    EXPECT_EQ(manager.WorkerCount(), 0u);
}

TEST(ComThreadManager, SharedManagersCountTheirUsers) {
    ASSERT_EQ(ServerComThreadManagerCount(), 0);
    // Two gets return the same manager and count two users, so the first release leaves a count of
    // 1 and the manager still runs calls. The second release brings the count to 0.
    ComThreadManager* first = getServerComThreadManager();
    EXPECT_EQ(getServerComThreadManager(), first);
    releaseServerComThreadManager();
    EXPECT_EQ(ServerComThreadManagerCount(), 1);
    Work work;
    first->executeFunction(&work, kQuick, -1);
    const DWORD oldWorker = work.threadId;
    releaseServerComThreadManager();
    EXPECT_EQ(ServerComThreadManagerCount(), 0);

    ComThreadManager* fresh = getServerComThreadManager();
    fresh->executeFunction(&work, kQuick, -1);
    // A different thread id shows that the get after the last release built a new manager instead
    // of handing back the old one.
    EXPECT_NE(work.threadId, oldWorker);
    releaseServerComThreadManager();

    // A manager that cannot be built leaves none behind; the next get builds one.
    kora::win32::FailNextCreations(kora::win32::CreationKind::Mutex, 1);
    EXPECT_THROW(getDownloadComThreadManager(), ComThreadManager::ComThreadManagerException);
    EXPECT_EQ(DownloadComThreadManagerCount(), 0);
    EXPECT_NE(getDownloadComThreadManager(), nullptr);
    EXPECT_NE(getDownloadComThreadManager(), getServerComThreadManager());
    // The gets inside the two assertions above count as users too: the download manager has two
    // and the server manager one, hence one release here and two below.
    releaseServerComThreadManager();
    releaseDownloadComThreadManager();
    releaseDownloadComThreadManager();
    EXPECT_EQ(DownloadComThreadManagerCount(), 0);
}

}  // namespace
