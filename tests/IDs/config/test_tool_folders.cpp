// The tool folders the framework constants create while a library loads: under
// KORA_ROOT through the Windows-path boundary, again without harm where they
// exist, and silently not at all where they cannot be made.

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "FrameworkConfig_IDs.h"
#include "kora/winpath.h"
#include "kora_test/scoped_env.h"
#include "kora_test/scoped_library.h"

namespace {

namespace fs = std::filesystem;

constexpr char kToolFolderText[] = "C:\\Vantor\\TARNIK\\Temp\\";

using kora_test::ScopedEnv;
using kora_test::ScopedLibrary;

// The tool folder text of a loaded library of this test.
const std::string* ToolFolderOf(const ScopedLibrary& library) {
    using Accessor = const std::string* (*)();
    auto accessor = library.Symbol<Accessor>("test_ids_tool_folder");
    return accessor ? accessor() : nullptr;
}

fs::path ToolFolderUnder(const fs::path& root) {
    return root / "Vantor" / "TARNIK" / "Temp";
}

// A fresh folder below the test's own KORA_ROOT, not created yet.
fs::path FreshRoot(const char* name) {
    const fs::path root = fs::path(kora::win32::KoraRoot()) / name;
    std::error_code ec;
    fs::remove_all(root, ec);
    return root;
}

void ExpectNoBackslashNames(const fs::path& folder) {
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec);
         !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
        EXPECT_EQ(it->path().filename().string().find('\\'), std::string::npos) << it->path();
    }
}

TEST(ToolFolders, CreatedUnderKoraRootWhenTheProgramLoaded) {
    // This program carries the framework constants, so its load made them.
    const fs::path root = kora::win32::KoraRoot();
    EXPECT_TRUE(fs::is_directory(root / "Vantor"));
    EXPECT_TRUE(fs::is_directory(root / "Vantor" / "TARNIK"));
    EXPECT_TRUE(fs::is_directory(ToolFolderUnder(root)));
    EXPECT_EQ(FrameworkConfigIDs::ToolFolder, kToolFolderText);
    EXPECT_STREQ(FrameworkConfigIDs::ToolFolderPath, kToolFolderText);
    ExpectNoBackslashNames(root);

    // Nothing landed in the current folder under a Windows name.
    std::error_code ec;
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::current_path(), ec)) {
        const std::string name = entry.path().filename().string();
        EXPECT_EQ(name.find('\\'), std::string::npos) << name;
        EXPECT_NE(name.rfind("C:", 0), 0u) << name;
    }
}

TEST(ToolFolders, ALibraryCreatesThemInOrderAndLoadsAgainWhereTheyExist) {
    const fs::path root = FreshRoot("fresh-root");
    ScopedEnv scoped("KORA_ROOT", root.string());

    ScopedLibrary first(KORA_TOOL_FOLDERS_LIBRARY_A);
    ASSERT_TRUE(first.loaded()) << first.error();
    // Each creation makes one level, so the deepest folder exists only when
    // its parents were made before it.
    EXPECT_TRUE(fs::is_directory(ToolFolderUnder(root)));
    ExpectNoBackslashNames(root);

    // A second library finds them in place; its load still succeeds.
    ScopedLibrary second(KORA_TOOL_FOLDERS_LIBRARY_B);
    ASSERT_TRUE(second.loaded()) << second.error();
    EXPECT_TRUE(fs::is_directory(ToolFolderUnder(root)));

    // Each library holds its own constant, with the same text.
    const std::string* inFirst = ToolFolderOf(first);
    const std::string* inSecond = ToolFolderOf(second);
    ASSERT_NE(inFirst, nullptr);
    ASSERT_NE(inSecond, nullptr);
    EXPECT_NE(inFirst, inSecond);
    EXPECT_NE(inFirst, &FrameworkConfigIDs::ToolFolder);
    EXPECT_EQ(*inFirst, kToolFolderText);
    EXPECT_EQ(*inSecond, kToolFolderText);
}

TEST(ToolFolders, AFolderThatCannotBeMadeIsIgnored) {
    // A plain file where the root's parent folder should be: no folder below
    // it can ever be made, whoever runs the test.
    const fs::path blocker = FreshRoot("blocker");
    std::ofstream(blocker) << "not a folder";
    ASSERT_TRUE(fs::is_regular_file(blocker));
    const fs::path root = blocker / "root";
    ScopedEnv scoped("KORA_ROOT", root.string());

    ScopedLibrary library(KORA_TOOL_FOLDERS_LIBRARY_C);
    ASSERT_TRUE(library.loaded()) << library.error();
    ASSERT_NE(ToolFolderOf(library), nullptr);
    EXPECT_EQ(*ToolFolderOf(library), kToolFolderText);
    EXPECT_TRUE(fs::is_regular_file(blocker));
    EXPECT_FALSE(fs::exists(ToolFolderUnder(root)));
}

}  // namespace
