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

TEST(Unload, ALiveConnectionEndsWithTheLibrary) {
    kora::sim::HandsetModel model;
    kora::sim::PtyHandset handset(model, "COM57");
    const std::size_t before = ThreadCount();
    {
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
        EXPECT_EQ(library.Close(), 0);
        // The library is gone, not merely closed by its handle.
        kora_test::ScopedLibrary again(BRIX_PROBE_LIBRARY, RTLD_NOW | RTLD_NOLOAD);
        EXPECT_FALSE(again.loaded());
    }
    EXPECT_EQ(ThreadCount(), before);
    EXPECT_EQ(kora::win32::PendingDetachedThreads(), 0u);
    // The port was closed: it opens again (ports open exclusively).
    HANDLE port =
        kora::win32::CreateFileA("\\\\.\\COM57", kora::win32::GENERIC_READ | kora::win32::GENERIC_WRITE, 0,
                                 nullptr, kora::win32::OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(port, kora::win32::INVALID_HANDLE_VALUE);
    kora::win32::CloseHandle(port);
}

}  // namespace
