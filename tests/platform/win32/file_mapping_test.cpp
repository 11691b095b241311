// Named file mappings: create-or-open, views, lifetime.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "kora/win32_memory.h"
#include "kora/win32_serial.h"
#include "kora/win32_sync.h"

namespace {

// Deliberately usable without rounding: 100000 is not a multiple of a 4096-byte page.
constexpr DWORD kSegmentSize = 100000;

// The process id keeps test processes that run side by side from sharing a segment by accident;
// the key separates the tests within one process.
std::string SegmentName(const char* key) {
    // The IPC map's name: name-space prefix, process tag, chunk name.
    return "Local\\D18BEC53-0376-4c6e-89A3-BB43B743B108-" + std::to_string(GetCurrentProcessId()) + "_" +
           std::to_string(GetCurrentThreadId()) + "-" + key;
}

// INVALID_HANDLE_VALUE asks for memory with no file behind it. Callers tell "created" from
// "opened" by GetLastError, so nothing that may change the last error can be added after the call.
HANDLE CreateSegment(const std::string& name) {
    return CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, kSegmentSize, name.c_str());
}

TEST(Win32FileMapping, CreateOrOpenSharesZeroFilledMemory) {
    const std::string name = SegmentName("MULTI_DUT_INDEX");
    HANDLE first = CreateSegment(name);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* a = static_cast<char*>(MapViewOfFile(first, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(a, nullptr);
    // The step is shorter than a page, so the 101 probes (0, 997, ... 99700) touch every page of
    // the segment.
    for (DWORD i = 0; i < kSegmentSize; i += 997)
        EXPECT_EQ(a[i], 0) << i;
    std::strcpy(a, "2");

    // Another library of the process creates the same name: the same memory.
    HANDLE second = CreateSegment(name);
    ASSERT_NE(second, nullptr);
    // A create of an existing name still succeeds; the last error is the one sign that the memory
    // may already hold data.
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    auto* b = static_cast<char*>(MapViewOfFile(second, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(b, nullptr);
    EXPECT_STREQ(b, "2");
    std::strcpy(b, "3");
    EXPECT_STREQ(a, "3");

    // An open for read works as an existence probe.
    HANDLE probe = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    ASSERT_NE(probe, nullptr);
    const auto* r = static_cast<const char*>(MapViewOfFile(probe, FILE_MAP_READ, 0, 0, 0));
    ASSERT_NE(r, nullptr);
    EXPECT_STREQ(r, "3");
    // The view's access is checked against the access of the handle: the probe was opened for
    // reading, so a writable view is refused although the segment itself is writable.
    EXPECT_EQ(MapViewOfFile(probe, FILE_MAP_WRITE, 0, 0, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);

    // Every successful map needs its own unmap, even when the views show the same memory.
    EXPECT_TRUE(UnmapViewOfFile(r));
    EXPECT_TRUE(UnmapViewOfFile(a));
    EXPECT_TRUE(UnmapViewOfFile(b));
    CloseHandle(probe);
    CloseHandle(first);
    CloseHandle(second);
}

TEST(Win32FileMapping, LivesWhileAHandleOrAViewLives) {
    const std::string name = SegmentName("lifetime");
    // Counts are compared with this start value, so mappings left by other code in the process do
    // not matter.
    const std::size_t before = kora::win32::NamedFileMappingCount();
    HANDLE mapping = CreateSegment(name);
    auto* view = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(view, nullptr);
    std::strcpy(view, "kept");
    CloseHandle(mapping);

    // The view keeps the mapping alive.
    HANDLE again = OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str());
    ASSERT_NE(again, nullptr);
    CloseHandle(again);
    // Names are counted, not handles or views: the extra open and close leave the count at one
    // more than before.
    EXPECT_EQ(kora::win32::NamedFileMappingCount(), before + 1);

    // This is the last reference, so the name has to vanish at once and not at some later cleanup.
    EXPECT_TRUE(UnmapViewOfFile(view));
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, name.c_str()), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(kora::win32::NamedFileMappingCount(), before);

    // The name is free: a new mapping of it starts zero-filled.
    HANDLE fresh = CreateSegment(name);
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS);
    auto* zero = static_cast<char*>(MapViewOfFile(fresh, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    EXPECT_EQ(zero[0], 0);
    UnmapViewOfFile(zero);
    CloseHandle(fresh);
}

TEST(Win32FileMapping, PrefixesAndCaseOfNames) {
    HANDLE local = CreateSegment("Local\\Key");
    HANDLE plain = CreateSegment("Key");
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS) << "Local\\ is the default name space";
    CloseHandle(plain);
    // "Key" is still open through the first handle here; without that, success would prove nothing
    // about letter case.
    HANDLE other = CreateSegment("KEY");
    EXPECT_EQ(GetLastError(), ERROR_SUCCESS) << "names are compared exactly";
    CloseHandle(local);
    CloseHandle(other);
}

TEST(Win32FileMapping, BadRequestsFail) {
    struct Case {
        const char* what;
        HANDLE file;
        DWORD protect;
        DWORD size;
        DWORD error;
    };
    // Each row spoils one argument of an otherwise valid request, so the error code shows which
    // check refused it.
    const Case cases[] = {
        {"size 0", INVALID_HANDLE_VALUE, PAGE_READWRITE, 0, ERROR_INVALID_PARAMETER},
        {"execute access", INVALID_HANDLE_VALUE, 0x40, 4096, ERROR_INVALID_PARAMETER},
        {"a file handle", reinterpret_cast<HANDLE>(std::uintptr_t{0x100}), PAGE_READWRITE, 4096,
         ERROR_INVALID_HANDLE},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(CreateFileMappingA(c.file, nullptr, c.protect, 0, c.size, "bad"), nullptr) << c.what;
        EXPECT_EQ(GetLastError(), c.error) << c.what;
    }
    // Three units of 65536 bytes, 196608 in total, leave room for offsets that are aligned and for
    // ranges that run over the end. The null name makes the mapping unnamed.
    HANDLE mapping = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_READWRITE, 0, 3 * 65536, nullptr);
    ASSERT_NE(mapping, nullptr);
    // An offset has to be a multiple of 65536; 100 is not.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 100, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MAPPED_ALIGNMENT);
    // The offset is aligned, but 65536 + 196608 = 262144 lies past the end at 196608.
    EXPECT_EQ(MapViewOfFile(mapping, FILE_MAP_READ, 0, 65536, 3 * 65536), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Length 0 means "from the offset to the end", here 131072 bytes. The first byte of this view
    // is therefore byte 65536 of the whole one.
    auto* part = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 65536, 0));
    auto* whole = static_cast<char*>(MapViewOfFile(mapping, FILE_MAP_ALL_ACCESS, 0, 0, 0));
    ASSERT_NE(part, nullptr);
    part[0] = 'p';
    EXPECT_EQ(whole[65536], 'p');
    int local = 0;
    // A view is known by its exact start address. A foreign address, an address inside a view and
    // a view already unmapped are refused, and the refusal at part + 1 leaves the view usable for
    // the proper unmap below.
    EXPECT_FALSE(UnmapViewOfFile(&local));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_ADDRESS);
    EXPECT_FALSE(UnmapViewOfFile(part + 1));
    EXPECT_TRUE(UnmapViewOfFile(part));
    EXPECT_TRUE(UnmapViewOfFile(whole));
    EXPECT_FALSE(UnmapViewOfFile(whole)) << "unmapped twice";
    CloseHandle(mapping);
    EXPECT_EQ(OpenFileMappingA(FILE_MAP_READ, FALSE, nullptr), nullptr);
}

}  // namespace
