// Named mutexes between threads and between processes.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "kora/win32_sync.h"
#include "kora/win32_thread.h"
#include "kora/win32_time.h"
#include "kora_test/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A child process running `body`; its result is the exit status.
class Child {
  public:
    // The body runs in a copy of the test process, where a failed expectation would not reach the
    // parent's results. Bodies therefore return a different small number for each failing step and
    // 0 for success; 101 stands for an exception.
    explicit Child(const std::function<int()>& body) {
        pid_ = fork();
        if (pid_ == 0) {
            int code = 100;
            try {
                code = body();
            } catch (...) {
                code = 101;
            }
            // Leaves without running destructors or exit handlers, which belong to the parent's
            // test run and would otherwise run a second time in the copy.
            _exit(code);
        }
    }
    ~Child() {
        // An ASSERT that fails in the parent returns early and would leave a child in its pause
        // loop forever. The test for a positive pid matters after a failed fork: kill with -1
        // would signal every process the user may signal.
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            Wait();
        }
    }
    // The child's exit code (-1 when it did not exit normally).
    int Wait() {
        // Blocks until the child has ended and collects it, so no zombie remains. A child ended by
        // a signal gives -1, which tests that kill on purpose expect.
        int status = 0;
        waitpid(pid_, &status, 0);
        reaped_ = true;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    void Kill() { kill(pid_, SIGKILL); }
    pid_t pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    bool reaped_ = false;
};

// One-byte messages between parent and child.
class Pipe {
  public:
    // Has to be created before the Child, because fork hands over just the descriptors already
    // open. Both processes hold both ends, so each direction needs its own Pipe; with one, a
    // process could read back its own byte.
    Pipe() {
        if (pipe(fds_) != 0)
            fds_[0] = fds_[1] = -1;
    }
    ~Pipe() {
        ::close(fds_[0]);
        ::close(fds_[1]);
    }
    void Send(char c) { [[maybe_unused]] auto n = ::write(fds_[1], &c, 1); }
    // Blocks until a byte arrives, which makes it the meeting point of the two processes. End of
    // input and errors give a null character, which matches none of the expected letters.
    char Receive() {
        char c = 0;
        return ::read(fds_[0], &c, 1) == 1 ? c : '\0';
    }

  private:
    int fds_[2];
};

// Named mutexes are visible to other processes, so the process id and the test name keep parallel
// runs apart. Call it before forking and let the child use the captured string: called in the
// child it would contain another process id.
std::string UniqueName(const char* base) {
    return std::string(base) + "-" + std::to_string(getpid()) + "-" +
           testing::UnitTest::GetInstance()->current_test_info()->name();
}

TEST(Win32NamedMutex, FolderIsPrivateAndUnderTheRuntimeDir) {
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    ASSERT_NE(runtime, nullptr) << "the test wrapper sets XDG_RUNTIME_DIR";
    const std::string folder = kora::win32::NamedObjectFolder();
    EXPECT_EQ(folder, std::string(runtime) + "/kora");
    struct stat st {};
    ASSERT_EQ(stat(folder.c_str(), &st), 0);
    // Access for the owner alone, and the owner must be the effective user; otherwise other users
    // could interfere with the lock files.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    EXPECT_EQ(st.st_uid, geteuid());
}

TEST(Win32NamedMutex, UnsafeFoldersAreRefused) {
    // Given a name without a value, the variable keeps its content for now, so the next line can
    // still read it; the old value comes back at the end of the test.
    kora_test::ScopedEnv runtime("XDG_RUNTIME_DIR");
    const fs::path base = fs::path(std::getenv("XDG_RUNTIME_DIR")) / "unsafe";
    fs::create_directories(base / "writable");
    fs::create_directories(base / "linked");
    fs::create_directories(base / "elsewhere");
    // Group/world writable folder.
    fs::create_directories(base / "writable" / "kora");
    // Set with chmod because the umask would strip the write bits from a folder created with mode
    // 0777.
    chmod((base / "writable" / "kora").c_str(), 0777);
    // A symbolic link in place of the folder.
    fs::create_directory_symlink(base / "elsewhere", base / "linked" / "kora");

    for (const char* which : {"writable", "linked"}) {
        runtime.Set((base / which).string());
        EXPECT_EQ(kora::win32::NamedObjectFolder(), "") << which;
        // Cleared so that the code below is the one set by the create. A refused folder makes the
        // create fail; it does not fall back to another place.
        SetLastError(0);
        EXPECT_EQ(CreateMutexA(nullptr, FALSE, "refused"), nullptr) << which;
        EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED) << which;
    }
    // Shows that the link was not followed: nothing was written at its target.
    EXPECT_TRUE(fs::is_empty(base / "elsewhere"));
}

TEST(Win32NamedMutex, FallbackFolderWithoutRuntimeDir) {
    std::string folder;
    {
        // Null removes the variable. The inner block restores it before the result is compared.
        const kora_test::ScopedEnv runtime("XDG_RUNTIME_DIR", nullptr);
        folder = kora::win32::NamedObjectFolder();
    }
    // /tmp/kora-<uid> may be unusable on a shared machine; then it is refused.
    if (!folder.empty()) {
        EXPECT_EQ(folder, "/tmp/kora-" + std::to_string(geteuid()));
    }
}

TEST(Win32NamedMutex, NamesNeverMakePaths) {
    struct Case {
        const char* name;
        const char* file;
    };
    // Letters, digits, '-' and '_' stay; other characters become '%' and two hex digits, such as
    // %5C for a backslash and %20 for a space. The dot is encoded too, so ".." cannot survive, and
    // a name stays a single path component.
    const Case cases[] = {
        {"VORTAMutex", "VORTAMutex"},
        {"EQUIPMENT_VISA_DRIVER_MUTEX", "EQUIPMENT_VISA_DRIVER_MUTEX"},
        {"../../etc/passwd", "%2E%2E%2F%2E%2E%2Fetc%2Fpasswd"},
        {"a\\b", "a%5Cb"},
        {"XRal_ResourceManager::CreateContext() - #0",
         "XRal_ResourceManager%3A%3ACreateContext%28%29%20-%20%230"},
        {"m-x_9", "m-x_9"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(kora::win32::SanitizedObjectName(c.name), c.file) << c.name;
    // 400 characters exceed the limit of 180, so the name is shortened. The 401-character name has
    // the same beginning; cutting alone would give both the same file and make two unrelated
    // mutexes one.
    const std::string longName(400, 'x');
    const std::string longFile = kora::win32::SanitizedObjectName(longName.c_str());
    EXPECT_LE(longFile.size(), 180u);
    EXPECT_NE(longFile, kora::win32::SanitizedObjectName(std::string(401, 'x').c_str()));

    HANDLE m = CreateMutexA(nullptr, FALSE, "../../escape/attempt");
    ASSERT_NE(m, nullptr);
    const fs::path folder = kora::win32::NamedObjectFolder();
    for (const auto& entry : fs::directory_iterator(folder)) {
        EXPECT_TRUE(entry.is_regular_file()) << entry.path();
        EXPECT_EQ(entry.path().filename().string().rfind("mutex.", 0), 0u) << entry.path();
    }
    // Two levels above the folder is where "../../escape" would have led if taken as a path.
    EXPECT_FALSE(fs::exists(folder.parent_path().parent_path() / "escape"));
    CloseHandle(m);
}

TEST(Win32NamedMutex, HandlesOfOneNameShareOneMutex) {
    const std::string name = UniqueName("shared");
    HANDLE first = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    HANDLE local = CreateMutexA(nullptr, TRUE, ("Local\\" + name).c_str());
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    HANDLE opened = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
    ASSERT_NE(opened, nullptr);

    // Initial ownership of an existing name was not granted and did not block;
    // the first handle's ownership covers all three handles (one object).
    EXPECT_TRUE(ReleaseMutex(local));
    EXPECT_FALSE(ReleaseMutex(opened));
    EXPECT_EQ(GetLastError(), ERROR_NOT_OWNER);

    std::atomic<DWORD> result{WAIT_FAILED};
    // Joined at once, so the result is set before it is read. The thread ends without releasing,
    // which prepares the abandoned state.
    kora::win32::JoinedThread([&] { result = WaitForSingleObject(opened, 0); }).Join();
    EXPECT_EQ(result.load(), WAIT_OBJECT_0)
        << "released, then taken by another thread (which ended: abandoned)";
    // WAIT_ABANDONED still grants the mutex: the caller owns it now and has to release it.
    EXPECT_EQ(WaitForSingleObject(first, 1000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(first));
    CloseHandle(first);
    CloseHandle(local);
    CloseHandle(opened);
}

TEST(Win32NamedMutex, ExclusiveBetweenThreadsAndRecursive) {
    const std::string name = UniqueName("threads");
    HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_EQ(WaitForSingleObject(mine, 90000), WAIT_OBJECT_0);
    // The second wait raises the lock count to 2, so two releases are needed before another thread
    // can get in.
    ASSERT_EQ(WaitForSingleObject(mine, 90000), WAIT_OBJECT_0);  // "a thread that holds it may take it again"

    std::atomic<DWORD> immediate{WAIT_FAILED};
    std::atomic<DWORD> later{WAIT_FAILED};
    std::atomic<bool> owned{false};
    // A manual-reset event that holds the other thread in ownership until the main thread has made
    // its checks.
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    kora::win32::JoinedThread other([&] {
        // The name exists already, so asking for initial ownership grants nothing; the waits that
        // follow have to get it.
        HANDLE theirs = CreateMutexA(nullptr, TRUE, name.c_str());
        immediate = WaitForSingleObject(theirs, 0);
        later = WaitForSingleObject(theirs, 5000);
        owned = true;
        WaitForSingleObject(release, INFINITE);
        ReleaseMutex(theirs);
        CloseHandle(theirs);
    });
    // WAIT_FAILED is the start value and here means "not tried yet". Going on earlier would
    // release the mutex before the first attempt and spoil the expected timeout.
    while (immediate.load() == WAIT_FAILED)
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(immediate.load(), WAIT_TIMEOUT);
    EXPECT_TRUE(ReleaseMutex(mine));
    // Time for the other thread to enter wrongly: after one release the count is still 1.
    std::this_thread::sleep_for(30ms);
    EXPECT_FALSE(owned.load()) << "released once of twice";
    EXPECT_TRUE(ReleaseMutex(mine));
    while (!owned.load())
        std::this_thread::sleep_for(1ms);
    EXPECT_EQ(later.load(), WAIT_OBJECT_0);
    // Certain to time out, since the other thread keeps the mutex until the event is set just
    // below.
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT);
    SetEvent(release);
    other.Join();
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    ReleaseMutex(mine);
    CloseHandle(mine);
    CloseHandle(release);
}

TEST(Win32NamedMutex, OpenOfAnUnknownNameFails) {
    // Opening does not create: an unknown name is an error, not a new mutex.
    EXPECT_EQ(OpenMutexA(SYNCHRONIZE, FALSE, UniqueName("nobody").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
}

TEST(Win32NamedMutex, NotWaitableWithWaitForMultipleObjects) {
    HANDLE m = CreateMutexA(nullptr, FALSE, UniqueName("multi").c_str());
    // The mutex is free and the handle valid, so the failure is about the kind of object and not
    // about its state.
    EXPECT_EQ(WaitForMultipleObjects(1, &m, FALSE, 0), WAIT_FAILED);
    EXPECT_EQ(GetLastError(), ERROR_NOT_SUPPORTED);
    CloseHandle(m);
}

TEST(Win32NamedMutexProcesses, ExclusiveBetweenProcesses) {
    const std::string name = UniqueName("processes");
    HANDLE mine = CreateMutexA(nullptr, TRUE, name.c_str());
    ASSERT_EQ(GetLastError(), ERROR_SUCCESS);
    Pipe toChild;
    Pipe toParent;
    // The steps are tied by letters: the child sends 't' after its timeout, the parent releases
    // and answers 'r', the child takes the mutex and sends 'o', the parent checks and sends 'x' to
    // let it go. Neither side relies on timing, and the exit code 1 to 7 names the step that
    // failed.
    Child child([&] {
        HANDLE theirs = CreateMutexA(nullptr, TRUE, name.c_str());
        if (theirs == nullptr)
            return 1;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return 2;
        if (ReleaseMutex(theirs))
            return 3;  // initial ownership was not granted
        if (WaitForSingleObject(theirs, 50) != WAIT_TIMEOUT)
            return 4;
        toParent.Send('t');
        if (toChild.Receive() != 'r')
            return 5;
        if (WaitForSingleObject(theirs, 10000) != WAIT_OBJECT_0)
            return 6;
        toParent.Send('o');
        if (toChild.Receive() != 'x')
            return 7;
        ReleaseMutex(theirs);
        CloseHandle(theirs);
        return 0;
    });
    ASSERT_EQ(toParent.Receive(), 't');
    // Released before 'r' is sent, so the child's long wait starts with the mutex already free.
    EXPECT_TRUE(ReleaseMutex(mine));
    toChild.Send('r');
    ASSERT_EQ(toParent.Receive(), 'o');
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT) << "the child owns it";
    toChild.Send('x');
    // Waiting for the exit first ensures that the child's release has happened. Its end after a
    // proper release must not look like an abandonment.
    EXPECT_EQ(child.Wait(), 0);
    EXPECT_EQ(WaitForSingleObject(mine, 5000), WAIT_OBJECT_0) << "released normally: not abandoned";
    ReleaseMutex(mine);
    CloseHandle(mine);
}

TEST(Win32NamedMutexProcesses, OpenMutexFindsANameHeldByAnotherProcess) {
    const std::string name = UniqueName("open");
    // Created without ownership: the name can be opened because a process holds a handle to it,
    // whether or not the mutex is locked.
    HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
    Child child([&] {
        HANDLE theirs = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        return theirs == nullptr ? 1 : 0;
    });
    EXPECT_EQ(child.Wait(), 0);
    // Closes the last handle before the second child is forked, so that child has neither an
    // inherited handle nor a name to find.
    CloseHandle(mine);
    Child after([&] {
        HANDLE theirs = OpenMutexA(SYNCHRONIZE, FALSE, name.c_str());
        return theirs == nullptr && GetLastError() == ERROR_FILE_NOT_FOUND ? 0 : 1;
    });
    EXPECT_EQ(after.Wait(), 0) << "no process holds the name any more";
}

TEST(Win32NamedMutexProcesses, AnOwnerThatDiesHoldingItAbandonsIt) {
    const std::string name = UniqueName("dead");
    HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
    Pipe toParent;
    Child child([&] {
        HANDLE theirs = CreateMutexA(nullptr, FALSE, name.c_str());
        if (WaitForSingleObject(theirs, 5000) != WAIT_OBJECT_0)
            return 1;
        // Sent after the wait succeeded, so the parent is sure to kill a process that owns the
        // mutex.
        toParent.Send('o');
        for (;;)
            pause();  // killed while it owns the mutex
    });
    ASSERT_EQ(toParent.Receive(), 'o');
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_TIMEOUT);
    child.Kill();
    // Besides checking the exit by signal, this makes sure that the child is gone before the next
    // wait begins.
    EXPECT_EQ(child.Wait(), -1);
    // The parent had the name open while the owner died, so it learns of the death. The report
    // comes once: after the release, the next wait returns a plain WAIT_OBJECT_0.
    EXPECT_EQ(WaitForSingleObject(mine, 5000), WAIT_ABANDONED);
    EXPECT_TRUE(ReleaseMutex(mine)) << "the waiter owns it";
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    ReleaseMutex(mine);
    CloseHandle(mine);
}

TEST(Win32NamedMutexProcesses, AnOwnerDeadBeforeTheNameWasReopenedIsNotAnAbandonment) {
    const std::string name = UniqueName("stale");
    Pipe toParent;
    Child child([&]() -> int {
        HANDLE theirs = CreateMutexA(nullptr, TRUE, name.c_str());
        // 'f' makes the parent's assertion fail at once; the Child destructor then ends the
        // endless loop below.
        toParent.Send(theirs != nullptr && GetLastError() == ERROR_SUCCESS ? 'o' : 'f');
        for (;;)
            pause();  // killed while it owns the mutex, the only process with the name
    });
    ASSERT_EQ(toParent.Receive(), 'o');
    child.Kill();
    EXPECT_EQ(child.Wait(), -1);

    // The parent opens the name just now, after its only holder has died. The old object ended
    // with that process, so the leftover lock state must not be reported as WAIT_ABANDONED.
    HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "a fresh object";
    EXPECT_EQ(WaitForSingleObject(mine, 0), WAIT_OBJECT_0);
    EXPECT_TRUE(ReleaseMutex(mine));
    CloseHandle(mine);
}

TEST(Win32NamedMutexProcesses, LongTimedWaitUsesTheTestClock) {
    const std::string name = UniqueName("clock");
    HANDLE mine = CreateMutexA(nullptr, FALSE, name.c_str());
    Pipe toParent;
    Child child([&]() -> int {
        HANDLE theirs = CreateMutexA(nullptr, TRUE, name.c_str());
        toParent.Send(
            GetLastError() == ERROR_ALREADY_EXISTS && WaitForSingleObject(theirs, 0) == WAIT_OBJECT_0 ? 'o'
                                                                                                      : 'f');
        for (;;)
            pause();
    });
    ASSERT_EQ(toParent.Receive(), 'o');
    // Created after the fork and after the child owns the mutex, so just the parent's wait runs on
    // it.
    kora::win32::ManualClock clock;
    const auto realStart = std::chrono::steady_clock::now();
    // The full 90 seconds have to pass on the test clock while real time stays under 10 seconds. A
    // wait that slept in real time would fail the last of the three checks.
    EXPECT_EQ(WaitForSingleObject(mine, 90000), WAIT_TIMEOUT);
    EXPECT_GE(clock.NowMs(), 90000u);
    EXPECT_LT(std::chrono::steady_clock::now() - realStart, 10s);
    // The failed wait left no ownership behind.
    EXPECT_FALSE(ReleaseMutex(mine));
    CloseHandle(mine);
}

TEST(Win32NamedMutexProcesses, ChildStartsWithoutTheParentsObjects) {
    const std::string name = UniqueName("fork");
    HANDLE mine = CreateMutexA(nullptr, TRUE, name.c_str());
    // Fork copies the parent's memory, including its record of owning the mutex. Taken at face
    // value, the child would believe that it holds the lock, and two processes would be inside
    // together.
    Child child([&] {
        // The parent's handle is closed in the child...
        if (WaitForSingleObject(mine, 0) != WAIT_FAILED)
            return 1;
        // ...and the name, still owned by the parent, is contended for anew.
        HANDLE theirs = CreateMutexA(nullptr, FALSE, name.c_str());
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return 2;
        // The parent owns the mutex during the whole life of the child, so a timeout is the one
        // correct result.
        return WaitForSingleObject(theirs, 20) == WAIT_TIMEOUT ? 0 : 3;
    });
    EXPECT_EQ(child.Wait(), 0);
    // Checked after the child has exited, since closing its copies of the parent's files is the
    // moment at which a lock could get lost.
    EXPECT_TRUE(ReleaseMutex(mine)) << "the child's exit did not release the parent's lock";
    CloseHandle(mine);
}

}  // namespace
