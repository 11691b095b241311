// The scripted process table, the computer name and debug output.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "kora/win32_process.h"
#include "kora/win32_string.h"
#include "kora/win32_window.h"

namespace {

using kora::win32::AddScriptedProcess;
using kora::win32::ScriptedProcesses;

// Ends the first process of that name that can be opened, the way the bus
// client ends the phone-server tools before it connects.
bool EndProcessByName(const std::string& name) {
    // Failure is reported as INVALID_HANDLE_VALUE, not null, so a null check here would let a
    // failed snapshot through to the walk.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPALL, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return false;
    PROCESSENTRY32 entry{};
    // The caller has to state the structure size before the first call; Process32First refuses an
    // entry whose dwSize is even one byte short.
    entry.dwSize = sizeof entry;
    bool ended = false;
    for (BOOL more = Process32First(snapshot, &entry); more; more = Process32Next(snapshot, &entry)) {
        if (name != entry.szExeFile)
            continue;
        // A match that cannot be opened does not end the search. With a locked ZONRServer.exe
        // listed before an ordinary one, the walk passes the first and ends the second.
        HANDLE process = OpenProcess(PROCESS_TERMINATE, FALSE, entry.th32ProcessID);
        if (process == nullptr)
            continue;
        TerminateProcess(process, 0);
        CloseHandle(process);
        ended = true;
        break;
    }
    // Reached both by the break and by running off the end of the list, so the snapshot is
    // released whether or not a process was ended.
    CloseHandle(snapshot);
    return ended;
}

class Win32Processes : public testing::Test {
  protected:
    // The scripted table outlives a test, so it is emptied here even after a failed ASSERT.
    // Leftover entries would upset the size and index checks of the next test.
    void TearDown() override { kora::win32::ClearScriptedProcesses(); }
};

TEST_F(Win32Processes, OnlyScriptedProcessesAreSeenAndEnded) {
    EXPECT_FALSE(EndProcessByName("ZONRServer.exe")) << "nothing scripted, nothing seen";
    // The locked entry goes in first on purpose: the search meets it before the one it can open,
    // which exercises the skip in EndProcessByName.
    const DWORD locked = AddScriptedProcess("ZONRServer.exe", false);
    const DWORD server = AddScriptedProcess("ZONRServer.exe");
    const DWORD config = AddScriptedProcess("ZONRConfig.exe");
    EXPECT_NE(locked, GetCurrentProcessId());

    EXPECT_TRUE(EndProcessByName("ZONRServer.exe"));
    EXPECT_FALSE(EndProcessByName("zonrserver.exe")) << "names match exactly";
    EXPECT_FALSE(EndProcessByName("ZONRServer.exe")) << "one per call; the other cannot be opened";
    EXPECT_TRUE(EndProcessByName("ZONRConfig.exe"));

    // Ended processes stay in the table, in the order they were added, with their flag and exit
    // code set. That is why three entries remain after two were ended, and why index 0 is the
    // locked one.
    const std::vector<kora::win32::ScriptedProcess> all = ScriptedProcesses();
    ASSERT_EQ(all.size(), 3u);
    EXPECT_FALSE(all[0].terminated);
    EXPECT_TRUE(all[1].terminated);
    EXPECT_EQ(all[1].id, server);
    EXPECT_EQ(all[1].exitCode, 0u);
    EXPECT_TRUE(all[2].terminated);
    EXPECT_EQ(all[2].id, config);
}

TEST_F(Win32Processes, SnapshotsAndOpenFailures) {
    AddScriptedProcess("a.exe");
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    AddScriptedProcess("b.exe");  // after the snapshot: not in it
    PROCESSENTRY32 entry{};
    entry.dwSize = sizeof entry - 1;
    EXPECT_FALSE(Process32First(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    entry.dwSize = sizeof entry;
    ASSERT_TRUE(Process32First(snapshot, &entry));
    EXPECT_STREQ(entry.szExeFile, "a.exe");
    EXPECT_FALSE(Process32Next(snapshot, &entry));
    EXPECT_EQ(GetLastError(), ERROR_NO_MORE_FILES);
    // The walk had already reached its end with ERROR_NO_MORE_FILES, yet the same snapshot can be
    // read again from the top.
    ASSERT_TRUE(Process32First(snapshot, &entry)) << "First starts over";
    CloseHandle(snapshot);

    // The test's own id is real but was not scripted, so it is treated as an unknown id. This
    // keeps code under test from ending the test run.
    EXPECT_EQ(OpenProcess(PROCESS_TERMINATE, FALSE, GetCurrentProcessId()), nullptr)
        << "never a real process";
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    const DWORD id = AddScriptedProcess("c.exe");
    // The rights asked for at opening stay with the handle: this one may read the exit code but
    // not terminate, although c.exe itself can be opened.
    HANDLE query = OpenProcess(PROCESS_QUERY_INFORMATION, FALSE, id);
    ASSERT_NE(query, nullptr);
    EXPECT_FALSE(TerminateProcess(query, 1)) << "opened without the right to terminate";
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    DWORD code = 0;
    EXPECT_TRUE(GetExitCodeProcess(query, &code));
    // 259 is the Win32 STILL_ACTIVE code, so the refused TerminateProcess left the process running
    // and did not store its exit code 1.
    EXPECT_EQ(code, 259u);
    CloseHandle(query);
}

TEST(Win32Computer, NameIsUpperCaseAndBounded) {
    struct Case {
        const char* host;
        const char* name;
    };
    // The host name is cut at its first dot, raised to upper case and limited to 15 characters:
    // "station-7.lab.example" gives the 9 characters of STATION-7, and the long name stops after
    // "LO".
    const Case cases[] = {
        {"station-7.lab.example", "STATION-7"},
        {"averyveryverylonghostname", "AVERYVERYVERYLO"},
        {"rf3", "RF3"},
    };
    for (const Case& c : cases) {
        kora::win32::SetComputerNameForTesting(c.host);
        char buffer[16] = {};
        // Size goes in as the capacity with room for the terminator (16) and comes back as the
        // length without it, so it must be set afresh for each call.
        DWORD size = sizeof buffer;
        ASSERT_TRUE(GetComputerNameA(buffer, &size)) << c.host;
        EXPECT_STREQ(buffer, c.name);
        EXPECT_EQ(size, std::strlen(c.name));
    }
    char tiny[3];
    DWORD size = sizeof tiny;
    EXPECT_FALSE(GetComputerNameA(tiny, &size));
    EXPECT_EQ(GetLastError(), ERROR_BUFFER_OVERFLOW);
    // The name is still "rf3" from the last case. On failure the size includes the terminator, 3 +
    // 1 = 4, one more than the buffer holds.
    EXPECT_EQ(size, 4u);
    kora::win32::SetComputerNameForTesting("");
    size = sizeof tiny;
    char real[16];
    size = sizeof real;
    EXPECT_TRUE(GetComputerNameA(real, &size));
}

TEST(Win32Strings, CaseInsensitiveCompareAndCaseChange) {
    EXPECT_EQ(lstrcmpiA("ZONRServer.exe", "zonrserver.EXE"), 0);
    // Only a comparison that ignores case gives this sign: by character code 'a' (97) comes after
    // 'A' (65), which would make the result positive.
    EXPECT_LT(lstrcmpiA("abc", "ABD"), 0);
    EXPECT_GT(_stricmp("b", "A"), 0);
    // The limit of 4 stops after "COM7", before the differing x and y.
    EXPECT_EQ(_strnicmp("COM7x", "com7y", 4), 0);
    // A null string sorts before a non-null one, and two nulls compare equal.
    EXPECT_LT(lstrcmpiA(nullptr, "a"), 0);
    EXPECT_EQ(lstrcmpiA(nullptr, nullptr), 0);
    char name[] = "Station-7";
    // The change is made in place and the same pointer is returned, so the argument must be a
    // writable array, not a literal.
    EXPECT_EQ(_strlwr(name), name);
    EXPECT_STREQ(name, "station-7");
    EXPECT_STREQ(_strupr(name), "STATION-7");
}

TEST(Win32DebugOutput, GoesToTheSink) {
    std::vector<std::string> lines;
    // The sink holds a reference to the local vector, so it has to be taken out again before the
    // test returns.
    kora::win32::SetDebugOutputSink([&](std::string_view text) { lines.emplace_back(text); });
    OutputDebugStringA("COM thread started\n");
    kora::win32::SetDebugOutputSink(nullptr);
    OutputDebugStringA("dropped");
    EXPECT_EQ(lines, (std::vector<std::string>{"COM thread started\n"}));
}

}  // namespace

namespace {

TEST(Win32Windows, OnlyRegisteredWindowsAreFound) {
    EXPECT_EQ(FindWindowA("Morvel Task Window", nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    HWND tool = kora::win32::RegisterWindowForTesting("Morvel Task Window", "Morvel");
    // A null title matches whatever title the window has; a given title must match too, and the
    // class name is compared with its case.
    EXPECT_EQ(FindWindowA("Morvel Task Window", nullptr), tool);
    EXPECT_EQ(FindWindowA("Morvel Task Window", "Morvel"), tool);
    EXPECT_EQ(FindWindowA("Morvel Task Window", "Other"), nullptr);
    EXPECT_EQ(FindWindowA("morvel task window", nullptr), nullptr);
    kora::win32::UnregisterWindowForTesting(tool);
    EXPECT_EQ(FindWindowA("Morvel Task Window", nullptr), nullptr);
}

TEST(Win32Windows, MessageBoxesGoToTheSinkAndAnswerOk) {
    std::vector<std::string> shown;
    kora::win32::SetMessageBoxSink([&](std::string_view caption, std::string_view text, UINT type) {
        shown.push_back(std::string(caption) + "|" + std::string(text) + "|" + std::to_string(type));
    });
    EXPECT_EQ(MessageBoxA(nullptr, "Failed to load Station Config File", "Kora", MB_OK | MB_ICONERROR), IDOK);
    kora::win32::SetMessageBoxSink(nullptr);
    // With no sink installed the text goes to stderr, so capturing must begin before the call. A
    // null caption is shown as "Error".
    testing::internal::CaptureStderr();
    EXPECT_EQ(MessageBoxA(nullptr, "to stderr", nullptr, MB_OK), IDOK);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "Error: to stderr\n");
    // The type arrives as the combined flags: MB_OK is 0 and MB_ICONERROR is 0x10, hence 16.
    EXPECT_EQ(shown, (std::vector<std::string>{"Kora|Failed to load Station Config File|16"}));
}

}  // namespace
