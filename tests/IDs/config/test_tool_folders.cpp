// The tool folders the framework constants create while a library loads: under
// KORA_ROOT through the Windows-path boundary, again without harm where they
// exist, and silently not at all where they cannot be made.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "FrameworkConfig_IDs.h"
#include "kora/winpath.h"

namespace {

namespace fs = std::filesystem;

constexpr char kToolFolderText[] = "C:\\Vantor\\TARNIK\\Temp\\";

// Points KORA_ROOT elsewhere for one test and puts it back.
class ScopedKoraRoot {
  public:
    explicit ScopedKoraRoot(const fs::path& root) {
        if (const char* old = std::getenv("KORA_ROOT"))
            m_old = old;
        ::setenv("KORA_ROOT", root.c_str(), 1);
    }
    ~ScopedKoraRoot() {
        if (m_old)
            ::setenv("KORA_ROOT", m_old->c_str(), 1);
        else
            ::unsetenv("KORA_ROOT");
    }
    ScopedKoraRoot(const ScopedKoraRoot&) = delete;
    ScopedKoraRoot& operator=(const ScopedKoraRoot&) = delete;

  private:
    std::optional<std::string> m_old;
};

// A library loaded for one test and unloaded at its end.
class LoadedLibrary {
  public:
    explicit LoadedLibrary(const char* path) : m_handle(::dlopen(path, RTLD_NOW | RTLD_LOCAL)) {}
    ~LoadedLibrary() {
        if (m_handle)
            ::dlclose(m_handle);
    }
    LoadedLibrary(const LoadedLibrary&) = delete;
    LoadedLibrary& operator=(const LoadedLibrary&) = delete;

    bool loaded() const { return m_handle != nullptr; }
    const std::string* ToolFolder() const {
        using Accessor = const std::string* (*)();
        auto accessor = reinterpret_cast<Accessor>(::dlsym(m_handle, "test_ids_tool_folder"));
        return accessor ? accessor() : nullptr;
    }

  private:
    void* m_handle;
};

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
    ScopedKoraRoot scoped(root);

    LoadedLibrary first(KORA_TOOL_FOLDERS_LIBRARY_A);
    ASSERT_TRUE(first.loaded()) << ::dlerror();
    // Each creation makes one level, so the deepest folder exists only when
    // its parents were made before it.
    EXPECT_TRUE(fs::is_directory(ToolFolderUnder(root)));
    ExpectNoBackslashNames(root);

    // A second library finds them in place; its load still succeeds.
    LoadedLibrary second(KORA_TOOL_FOLDERS_LIBRARY_B);
    ASSERT_TRUE(second.loaded()) << ::dlerror();
    EXPECT_TRUE(fs::is_directory(ToolFolderUnder(root)));

    // Each library holds its own constant, with the same text.
    const std::string* inFirst = first.ToolFolder();
    const std::string* inSecond = second.ToolFolder();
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
    ScopedKoraRoot scoped(root);

    LoadedLibrary library(KORA_TOOL_FOLDERS_LIBRARY_C);
    ASSERT_TRUE(library.loaded()) << ::dlerror();
    ASSERT_NE(library.ToolFolder(), nullptr);
    EXPECT_EQ(*library.ToolFolder(), kToolFolderText);
    EXPECT_TRUE(fs::is_regular_file(blocker));
    EXPECT_FALSE(fs::exists(ToolFolderUnder(root)));
}

}  // namespace
