// The Windows <-> native path boundary.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "kora/winpath.h"
#include "kora_test/scoped_env.h"

namespace {

using kora::win32::KoraRoot;
using kora::win32::NativeToWindowsPath;
using kora::win32::WindowsToNativePath;
using kora_test::ScopedEnv;

// Windows to native: drive C and paths with a leading separator land under the root, other drives
// at the native "/", and relative paths stay relative.
TEST(Win32WindowsPath, ToNative) {
    ScopedEnv root("KORA_ROOT", "/kroot");
    struct Case {
        const char* windows;
        const char* native;
    };
    // Dot segments are resolved after the drive is mapped and cannot climb above it:
    // "C:\..\..\etc\passwd" drops both ".." and gives "/kroot/etc/passwd", not "/etc/passwd".
    // Repeated and trailing separators vanish, and an empty path becomes ".".
    const Case cases[] = {
        {"C:\\Vantor\\TARNIK\\Temp\\", "/kroot/Vantor/TARNIK/Temp"},
        {"c:\\Vantor", "/kroot/Vantor"},
        {"C:/Vantor/TARNIK", "/kroot/Vantor/TARNIK"},
        {"C:\\Vantor/TARNIK\\x.txt", "/kroot/Vantor/TARNIK/x.txt"},
        {"\\Vantor\\x", "/kroot/Vantor/x"},
        {"/Vantor/x", "/kroot/Vantor/x"},
        {"Z:\\usr\\lib\\x.so", "/usr/lib/x.so"},
        {"D:\\data", "/data"},
        {"z:\\", "/"},
        {"C:\\", "/kroot"},
        {"C:", "/kroot"},
        {"data\\x.xml", "data/x.xml"},
        {"data/x.xml", "data/x.xml"},
        {".\\data\\.\\x", "data/x"},
        {"", "."},
        {".", "."},
        {"C:\\a\\b\\..\\c", "/kroot/a/c"},
        {"C:\\a\\\\b\\\\\\c", "/kroot/a/b/c"},
        {"C:\\..\\..\\etc\\passwd", "/kroot/etc/passwd"},
        {"\\..\\x", "/kroot/x"},
        {"Z:\\..\\x", "/x"},
        {"C:\\Program Files\\x y", "/kroot/Program Files/x y"},
        // The Kelpa waveform folder: module folder + "\..\Device\...".
        {"C:\\bin\\..\\Device\\Danvik\\Kelpa\\Waveforms\\", "/kroot/Device/Danvik/Kelpa/Waveforms"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(WindowsToNativePath(c.windows), c.native) << c.windows;
}

TEST(Win32WindowsPath, ToWindows) {
    // The root has a trailing slash here on purpose; the results must be the same as without it.
    ScopedEnv root("KORA_ROOT", "/kroot/");
    struct Case {
        const char* native;
        const char* windows;
    };
    // The root matches only as a whole folder name: "/krootx/y" shares its letters but not the
    // folder, so it goes to drive Z. Dots are resolved first, so "/kroot/a/../b/./c/" becomes
    // "C:\b\c".
    const Case cases[] = {
        {"/kroot", "C:\\"},
        {"/kroot/", "C:\\"},
        {"/kroot/Vantor/TARNIK", "C:\\Vantor\\TARNIK"},
        {"/kroot/a/../b/./c/", "C:\\b\\c"},
        {"/krootx/y", "Z:\\krootx\\y"},
        {"/usr/lib/libKORA_Core_DLL.so", "Z:\\usr\\lib\\libKORA_Core_DLL.so"},
        {"/", "Z:\\"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NativeToWindowsPath(c.native), c.windows) << c.native;
}

TEST(Win32WindowsPath, RelativeNativePathsUseTheCurrentFolder) {
    const std::string cwd = std::filesystem::current_path().string();
    // Making the current folder the root gives fixed expected values wherever the test is run.
    ScopedEnv root("KORA_ROOT", cwd.c_str());
    EXPECT_EQ(NativeToWindowsPath("logs/run.txt"), "C:\\logs\\run.txt");
    EXPECT_EQ(NativeToWindowsPath("."), "C:\\");
}

TEST(Win32WindowsPath, RoundTrips) {
    ScopedEnv root("KORA_ROOT", "/kroot");
    // These paths are already in normal form; a trailing slash or dot segment would be lost on the
    // way and could not compare equal.
    for (const char* native : {"/kroot/a/b.txt", "/kroot", "/opt/kora/lib/x.so", "/", "/kroot2/x"}) {
        EXPECT_EQ(WindowsToNativePath(NativeToWindowsPath(native)), native) << native;
    }
    for (const char* windows : {"C:\\a\\b.txt", "C:\\", "Z:\\opt\\x.so"}) {
        EXPECT_EQ(NativeToWindowsPath(WindowsToNativePath(windows)), windows) << windows;
    }
    // A drive letter's case and forward slashes do not survive, the meaning does.
    EXPECT_EQ(NativeToWindowsPath(WindowsToNativePath("c:/a/B")), "C:\\a\\B");
}

TEST(Win32WindowsPath, RootOfSlash) {
    // With "/" as root, joining must not double the separator: "C:\a\b" is "/a/b", not "//a/b".
    ScopedEnv root("KORA_ROOT", "/");
    EXPECT_EQ(WindowsToNativePath("C:\\a\\b"), "/a/b");
    EXPECT_EQ(WindowsToNativePath("C:\\"), "/");
}

TEST(Win32WindowsPath, DefaultRoot) {
    // With no KORA_ROOT value the root comes from the user's data folder.
    ScopedEnv root("KORA_ROOT", nullptr);
    {
        // The inner scope ends this setting before the HOME case starts. The trailing slash must
        // not show up twice in the result.
        ScopedEnv data("XDG_DATA_HOME", "/xdg/data/");
        EXPECT_EQ(KoraRoot(), "/xdg/data/kora");
    }
    // Without XDG_DATA_HOME the root falls back to ".local/share/kora" under HOME, and the last
    // check shows that path conversion uses the same default.
    ScopedEnv data("XDG_DATA_HOME", nullptr);
    ScopedEnv home("HOME", "/home/station");
    EXPECT_EQ(KoraRoot(), "/home/station/.local/share/kora");
    EXPECT_EQ(WindowsToNativePath("C:\\x"), "/home/station/.local/share/kora/x");
}

TEST(Win32WindowsPath, NativeFormNeverHoldsABackslash) {
    ScopedEnv root("KORA_ROOT", "/kroot");
    // Checks only that no backslash is left, not the exact result, so it can include a
    // "\\server\share" path and mixed separators without fixing where they map.
    for (const char* windows : {"C:\\a\\b", "a\\b\\c", "\\\\server\\share\\x", "Z:\\\\x\\", "C:\\a/b\\c/"}) {
        EXPECT_EQ(WindowsToNativePath(windows).find('\\'), std::string::npos) << windows;
    }
}

}  // namespace
