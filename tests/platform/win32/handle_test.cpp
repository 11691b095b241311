// The handle table and the error texts.
#include <gtest/gtest.h>

#include "kora/win32_base.h"
#include "kora/win32_memory.h"
#include "kora/win32_sync.h"
#include "kora/win32_thread.h"

namespace {

TEST(Win32Handles, StaleAndInventedHandlesAreRefused) {
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    ASSERT_NE(event, nullptr);
    EXPECT_NE(event, INVALID_HANDLE_VALUE);
    // The value must survive being stored in a 32-bit field, although HANDLE is a pointer.
    EXPECT_LE(reinterpret_cast<std::uintptr_t>(event), 0xFFFFFFFFu) << "handles fit 32 bits";
    EXPECT_TRUE(CloseHandle(event));
    EXPECT_FALSE(CloseHandle(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);

    // The slot is reused, but the old value stays invalid.
    HANDLE reused = CreateEventA(nullptr, TRUE, TRUE, nullptr);
    EXPECT_NE(reused, event);
    EXPECT_FALSE(SetEvent(event));
    // The new event is created signalled. If the stale value reached it, this wait would return
    // WAIT_OBJECT_0, so WAIT_FAILED shows that the lookup itself refused.
    EXPECT_EQ(WaitForSingleObject(event, 0), WAIT_FAILED);

    // Null, the invalid marker and numbers that were not handed out. The last needs more than 32
    // bits: it must be refused as a whole, not shortened to 0x23456789 and looked up.
    for (HANDLE bad :
         {static_cast<HANDLE>(nullptr), INVALID_HANDLE_VALUE, reinterpret_cast<HANDLE>(std::uintptr_t{1}),
          reinterpret_cast<HANDLE>(std::uintptr_t{0x12345678}),
          reinterpret_cast<HANDLE>(std::uintptr_t{0x123456789ull})}) {
        // Reset in each round, or the code left by the previous round would satisfy the check.
        SetLastError(0);
        EXPECT_FALSE(CloseHandle(bad));
        EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    }
    EXPECT_TRUE(CloseHandle(reused));
}

TEST(Win32Handles, KindsAreChecked) {
    // Both handles are alive; a call for the wrong kind of object reports the same error as a dead
    // handle and must not touch the object.
    HANDLE mutex = CreateMutexA(nullptr, FALSE, nullptr);
    EXPECT_FALSE(SetEvent(mutex));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    HANDLE event = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    EXPECT_FALSE(ReleaseMutex(event));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
    CloseHandle(mutex);
    CloseHandle(event);
}

TEST(Win32Handles, CountReturnsToItsStart) {
    // Compared with a start value, since other code in the process may hold handles of its own.
    // Events and semaphores go into the same count.
    const std::size_t before = kora::win32::OpenHandleCount();
    HANDLE a = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE b = CreateSemaphoreA(nullptr, 0, 1, nullptr);
    EXPECT_EQ(kora::win32::OpenHandleCount(), before + 2);
    CloseHandle(a);
    CloseHandle(b);
    EXPECT_EQ(kora::win32::OpenHandleCount(), before);
}

TEST(Win32Errors, TextsAndErrnoMapping) {
    EXPECT_EQ(kora::win32::SystemErrorText(ERROR_FILE_NOT_FOUND),
              "The system cannot find the file specified.");
    EXPECT_EQ(kora::win32::SystemErrorText(ERROR_MOD_NOT_FOUND), "The specified module could not be found.");
    EXPECT_EQ(kora::win32::SystemErrorText(ERROR_DEVICE_NOT_CONNECTED), "The device is not connected.");
    // A code without a text still yields a message with its number, so logs stay useful.
    EXPECT_EQ(kora::win32::SystemErrorText(77777), "Unknown error 77777");
    // ENOENT does not tell a missing file from a missing folder; the mapping picks the file code.
    EXPECT_EQ(kora::win32::ErrorFromErrno(ENOENT), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kora::win32::ErrorFromErrno(EACCES), ERROR_ACCESS_DENIED);
    EXPECT_EQ(kora::win32::ErrorFromErrno(EEXIST), ERROR_ALREADY_EXISTS);
    EXPECT_EQ(kora::win32::ErrorFromErrno(EIO), ERROR_IO_DEVICE);
}

TEST(Win32Errors, SecurityDescriptorsAreAcceptedAndFreed) {
    PSECURITY_DESCRIPTOR descriptor = nullptr;
    ULONG size = 0;
    // The caller owns the returned descriptor and gives it back with LocalFree.
    ASSERT_TRUE(ConvertStringSecurityDescriptorToSecurityDescriptorA("D:(A;OICI;GA;;;AU)(A;OICI;GA;;;BA)",
                                                                     SDDL_REVISION_1, &descriptor, &size));
    EXPECT_NE(descriptor, nullptr);
    EXPECT_GT(size, 0u);
    // LocalFree reports success by null and failure by returning its argument. The second call
    // must recognise that the block is gone and not release it again.
    EXPECT_EQ(LocalFree(descriptor), nullptr);
    EXPECT_EQ(LocalFree(descriptor), descriptor) << "freed twice";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_HANDLE);
}

// A thread body that just has to exist: the one CreateThread call that gets it is made to fail, so
// it does not run.
DWORD Nothing(LPVOID) {
    return 0;
}

TEST(Win32Handles, InjectedCreationFailures) {
    using kora::win32::CreationKind;
    // The counter belongs to a kind of object and drops with every attempt, named or unnamed: the
    // two creations below use it up and the third works.
    kora::win32::FailNextCreations(CreationKind::Event, 2, ERROR_NO_SYSTEM_RESOURCES);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NO_SYSTEM_RESOURCES);
    EXPECT_EQ(CreateEventA(nullptr, FALSE, FALSE, "XRAL_THREAD_PAUSE_EVENT"), nullptr);
    HANDLE third = CreateEventA(nullptr, FALSE, FALSE, nullptr);
    EXPECT_NE(third, nullptr) << "two failures, then creations work again";
    CloseHandle(third);

    // Without an explicit code the injected failure is ERROR_NOT_ENOUGH_MEMORY.
    kora::win32::FailNextCreations(CreationKind::Mutex, 1);
    EXPECT_EQ(CreateMutexA(nullptr, FALSE, "VORTAMutex"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_ENOUGH_MEMORY);
    kora::win32::FailNextCreations(CreationKind::Thread, 1);
    EXPECT_EQ(CreateThread(nullptr, 0, Nothing, nullptr, 0, nullptr), nullptr);
    kora::win32::FailNextCreations(CreationKind::FileMapping, 1);
    EXPECT_EQ(CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 100, "x"), nullptr);
    // Setting a count replaces the pending one, so 0 cancels the five failures. Injections left
    // over would strike later creations in this process.
    kora::win32::FailNextCreations(CreationKind::Semaphore, 5);
    kora::win32::FailNextCreations(CreationKind::Semaphore, 0);
    HANDLE semaphore = CreateSemaphoreA(nullptr, 1, 1, nullptr);
    EXPECT_NE(semaphore, nullptr) << "count 0 ends the injection";
    CloseHandle(semaphore);
}

}  // namespace
