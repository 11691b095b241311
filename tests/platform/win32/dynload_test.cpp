// Module-name mapping and search (dynload.h).
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kora/dynload.h"
#include "kora/winpath.h"
#include "kora_test/scoped_env.h"

namespace {

namespace fs = std::filesystem;
using kora::win32::FindLibrary;
using kora::win32::LibraryFileNames;
using kora::win32::LibrarySearchFolders;

TEST(Win32ModuleNames, FileNamesOfAModuleName) {
    using Names = std::vector<std::string>;
    struct Case {
        const char* module;
        Names files;
    };
    // The .dll ending is dropped in any letter case before the names are built, so GPIB-32.DLL
    // gives libGPIB-32.so first and GPIB-32.so second. "_DLL" is no ending and stays. A name with
    // both lib in front and .so behind is already a file name and stands alone; lib.so has nothing
    // between the two, so it counts as a module called lib.
    const Case cases[] = {
        {"GPIB-32.dll", {"libGPIB-32.so", "GPIB-32.so"}},
        {"GPIB-32.DLL", {"libGPIB-32.so", "GPIB-32.so"}},
        {"KORA_Core_DLL", {"libKORA_Core_DLL.so", "KORA_Core_DLL.so"}},
        {"libkora_gpib.so", {"libkora_gpib.so"}},
        {"Plugin.so", {"libPlugin.so", "Plugin.so"}},
        {"lib.so", {"liblib.so", "lib.so"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(LibraryFileNames(c.module), c.files) << c.module;
}

TEST(Win32ModuleNames, SearchFolders) {
    kora_test::ScopedEnv path("KORA_LIBRARY_PATH", "/a::/b:");
    // Empty parts are skipped: "/a::/b:" adds just /a and /b. The caller's folders go ahead of the
    // variable's.
    EXPECT_EQ(LibrarySearchFolders({"/beside", ""}), (std::vector<std::string>{"/beside", "/a", "/b"}));
    path.Set(nullptr);
    EXPECT_EQ(LibrarySearchFolders({}), std::vector<std::string>{});
}

TEST(Win32ModuleNames, FindMatchesCaseInsensitivelyInSearchOrder) {
    const fs::path base = fs::path(kora::win32::KoraRoot()) / "find";
    fs::create_directories(base / "first");
    fs::create_directories(base / "second");
    std::ofstream(base / "second" / "libUserTransport.so") << "x";
    std::ofstream(base / "first" / "Plain.so") << "x";
    std::ofstream(base / "second" / "libPlain.so") << "x";
    const kora_test::ScopedEnv path("KORA_LIBRARY_PATH", (base / "second").string());

    // "first" has no such file, so the search moves on to the variable's folder. The result
    // carries the spelling on disk, not the requested one.
    EXPECT_EQ(FindLibrary("USERTRANSPORT.DLL", {(base / "first").string()}),
              (base / "second" / "libUserTransport.so").string());
    // The first folder wins, whichever of the two file names it holds.
    EXPECT_EQ(FindLibrary("plain.dll", {(base / "first").string()}), (base / "first" / "Plain.so").string());
    EXPECT_EQ(FindLibrary("missing.dll", {(base / "first").string()}), "");
    // A Windows path maps into the root; a native path is taken as it is.
    EXPECT_EQ(FindLibrary("C:\\find\\second\\UserTransport.dll", {}),
              (base / "second" / "libUserTransport.so").string());
    EXPECT_EQ(FindLibrary((base / "second" / "libPlain.so").string(), {}),
              (base / "second" / "libPlain.so").string());
    EXPECT_EQ(FindLibrary("C:\\find\\nowhere\\x.dll", {}), "");
}

TEST(Win32ModuleNames, FolderOfAnAddress) {
    const std::string folder =
        kora::win32::ModuleFolderOfAddress(reinterpret_cast<const void*>(&FindLibrary));
    // An address is traced to the library that contains it; null belongs to none and gives an
    // empty string.
    EXPECT_TRUE(fs::exists(fs::path(folder) / "libkora_platform.so")) << folder;
    EXPECT_EQ(kora::win32::ModuleFolderOfAddress(nullptr), "");
}

}  // namespace
