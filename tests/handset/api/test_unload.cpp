// A library that carries the handset library and holds a live connection is
// unloaded: the connection ends with it and none of its threads is left.
#include <gtest/gtest.h>

#include <filesystem>

#include "kora/win32_serial.h"
#include "kora/win32_thread.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/handset_pty.h"
#include "kora_test/scoped_library.h"

namespace {

std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Nothing of the connection is left: no thread, and the port opens again
// (ports open exclusively).
void ExpectConnectionGone(std::size_t threadsBefore) {
    EXPECT_EQ(ThreadCount(), threadsBefore);
    EXPECT_EQ(kora::win32::PendingDetachedThreads(), 0u);
    HANDLE port =
        kora::win32::CreateFileA("\\\\.\\COM57", kora::win32::GENERIC_READ | kora::win32::GENERIC_WRITE, 0,
                                 nullptr, kora::win32::OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, kora::win32::INVALID_HANDLE_VALUE);
    kora::win32::CloseHandle(port);
}

TEST(Unload, ALiveConnectionEndsWithTheLibrary) {
    kora::sim::HandsetModel model;
    kora::sim::PtyHandset handset(model, "COM57");
    const std::size_t before = ThreadCount();
    kora_test::ScopedLibrary library(BRIX_PROBE_LIBRARY);
    ASSERT_TRUE(library.loaded()) << library.error();
    const auto connect = library.Symbol<void* (*)(std::uint16_t)>("BrixProbeConnect");
    const auto isConnected = library.Symbol<int (*)(void*)>("BrixProbeIsPhoneConnected");
    ASSERT_NE(connect, nullptr);
    ASSERT_NE(isConnected, nullptr);
    void* handle = connect(57);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(isConnected(handle), 1);
    EXPECT_GE(ThreadCount(), before + 2);  // the receive thread and the dispatcher
    ASSERT_EQ(library.Close(), 0);

    // Whether dlclose really unmaps depends on the build (an unoptimised build
    // holds unique symbols of the standard library, which pin the library).
    const kora_test::ScopedLibrary pinned(BRIX_PROBE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
    if (!pinned.loaded()) {
        RecordProperty("unloaded", "yes");
        ExpectConnectionGone(before);
        return;
    }
    // Still mapped: the connection lives on, and ends with the teardown.
    RecordProperty("unloaded", "no");
    EXPECT_EQ(pinned.Symbol<int (*)(void*)>("BrixProbeIsPhoneConnected")(handle), 1);
    pinned.Symbol<void (*)()>("BrixProbeReleaseAll")();
    ExpectConnectionGone(before);
}

}  // namespace
