// Folder and file calls on Windows paths.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "kora/win32_file.h"
#include "kora/winpath.h"
#include "kora_test/scoped_env.h"
#include "kora_test/test_files.h"

namespace {

namespace fs = std::filesystem;

// Asked anew on each call, because a test may point KORA_ROOT elsewhere; a stored path would then
// check the wrong tree.
fs::path Root() {
    return kora::win32::KoraRoot();
}

using kora_test::ReadFileBytes;

// No name below `folder` holds a backslash.
void ExpectNoBackslashNames(const fs::path& folder) {
    // A backslash is an ordinary character in a Linux file name. A Windows path passed on
    // untranslated would not fail but create an entry with backslashes in its name, and this scan
    // finds it.
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        EXPECT_EQ(entry.path().filename().string().find('\\'), std::string::npos) << entry.path();
    }
}

TEST(Win32Files, LoadTimeFoldersOnAFreshRoot) {
    // Drive C: of a machine where nothing has run yet: its folder is missing.
    const kora_test::ScopedEnv root("KORA_ROOT", kora::win32::KoraRoot() + "/fresh");
    // Guards the premise: were the root there already, the first create would not show that a
    // missing drive folder is made along the way.
    ASSERT_FALSE(fs::exists(Root()));
    // The library creates its folders one level at a time, ignoring results.
    EXPECT_TRUE(CreateDirectoryA("C:\\Vantor\\", nullptr));
    // One call makes one level, so the order from parent to child matters. The folder of drive C:
    // is the exception and appears with the first call.
    EXPECT_TRUE(CreateDirectoryA("C:\\Vantor\\TARNIK\\", nullptr));
    EXPECT_TRUE(CreateDirectoryA("C:\\Vantor\\TARNIK\\Temp\\", nullptr));
    EXPECT_TRUE(fs::is_directory(Root() / "Vantor" / "TARNIK" / "Temp"));
    EXPECT_FALSE(CreateDirectoryA("C:\\Vantor\\", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    // With A and B missing the call fails and creates neither; building several levels is left to
    // CreateDirectoryTree.
    EXPECT_FALSE(CreateDirectoryA("C:\\A\\B\\C", nullptr));
    EXPECT_EQ(GetLastError(), ERROR_PATH_NOT_FOUND);
    ExpectNoBackslashNames(Root());
    // An untranslated path is relative to Linux, so its stray entry would land in the current
    // folder and not under the root.
    ExpectNoBackslashNames(fs::current_path());
}

TEST(Win32Files, DirectoryTree) {
    EXPECT_TRUE(kora::win32::CreateDirectoryTree("C:\\A\\B\\C\\"));
    EXPECT_TRUE(fs::is_directory(Root() / "A" / "B" / "C"));
    // Repeating the call on an existing tree is a success, unlike CreateDirectoryA, and the
    // closing backslash makes no difference.
    EXPECT_TRUE(kora::win32::CreateDirectoryTree("C:\\A\\B\\C"));
    // A plain file blocks the tree both as its last part and as a part on the way, and the two
    // cases report the same code.
    std::ofstream(Root() / "A" / "file") << "x";
    EXPECT_FALSE(kora::win32::CreateDirectoryTree("C:\\A\\file"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
    EXPECT_FALSE(kora::win32::CreateDirectoryTree("C:\\A\\file\\sub"));
    EXPECT_EQ(GetLastError(), ERROR_ALREADY_EXISTS);
}

TEST(Win32Files, ExistenceAndAttributes) {
    kora::win32::CreateDirectoryTree("C:\\data");
    std::ofstream(Root() / "data" / "plain.xml") << "<x/>";
    std::ofstream(Root() / "data" / "locked.xml") << "<x/>";
    // Taking away the write permission is what makes the file count as read-only.
    fs::permissions(Root() / "data" / "locked.xml", fs::perms::owner_read);
    struct Case {
        const char* path;
        BOOL exists;
        DWORD attributes;
        DWORD error;
    };
    // A missing file in an existing folder gives ERROR_FILE_NOT_FOUND; a missing folder on the way
    // gives ERROR_PATH_NOT_FOUND. Callers can tell the two apart, so the distinction has to hold.
    // Drive letters match in either case, and forward slashes are accepted.
    const Case cases[] = {
        {"C:\\data", TRUE, FILE_ATTRIBUTE_DIRECTORY, 0},
        {"C:\\data\\", TRUE, FILE_ATTRIBUTE_DIRECTORY, 0},
        {"C:\\data\\plain.xml", TRUE, FILE_ATTRIBUTE_NORMAL, 0},
        {"c:/data/plain.xml", TRUE, FILE_ATTRIBUTE_NORMAL, 0},
        {"C:\\data\\locked.xml", TRUE, FILE_ATTRIBUTE_READONLY, 0},
        {"C:\\data\\missing.xml", FALSE, INVALID_FILE_ATTRIBUTES, ERROR_FILE_NOT_FOUND},
        {"C:\\nowhere\\missing.xml", FALSE, INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
        {"C:\\data\\UNDEFINED\\StationConfig.xml", FALSE, INVALID_FILE_ATTRIBUTES, ERROR_PATH_NOT_FOUND},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PathFileExistsA(c.path), c.exists) << c.path;
        // Clears what the call before may have left, so the code checked below comes from
        // GetFileAttributesA.
        SetLastError(0);
        EXPECT_EQ(GetFileAttributesA(c.path), c.attributes) << c.path;
        if (c.error) {
            EXPECT_EQ(GetLastError(), c.error) << c.path;
        }
    }
}

TEST(Win32Files, CopyReplacesOrRefusesAndNeverLeavesPartialFiles) {
    kora::win32::CreateDirectoryTree("C:\\logs");
    std::ofstream(Root() / "logs" / "run.tpl") << "tpl lines\n";
    std::ofstream(Root() / "logs" / "old.tpl") << "old\n";

    EXPECT_TRUE(CopyFileA("C:\\logs\\run.tpl", "C:\\logs\\copy.tpl", TRUE));
    EXPECT_EQ(ReadFileBytes(Root() / "logs" / "copy.tpl"), "tpl lines\n");
    // TRUE as the last argument means "fail if the target exists"; the old content must survive
    // the refusal.
    EXPECT_FALSE(CopyFileA("C:\\logs\\run.tpl", "C:\\logs\\old.tpl", TRUE));
    EXPECT_EQ(GetLastError(), ERROR_FILE_EXISTS);
    EXPECT_EQ(ReadFileBytes(Root() / "logs" / "old.tpl"), "old\n");
    EXPECT_TRUE(CopyFileA("C:\\logs\\run.tpl", "C:\\logs\\old.tpl", FALSE));
    EXPECT_EQ(ReadFileBytes(Root() / "logs" / "old.tpl"), "tpl lines\n");

    struct Case {
        const char* from;
        const char* to;
        DWORD error;
    };
    // These run with overwriting allowed, so an existing target is not the reason for failure. A
    // folder is refused as source and as target, and a file copied onto itself is refused before
    // its content can be lost, which the check after the loop confirms.
    const Case failures[] = {
        {"C:\\logs\\missing.tpl", "C:\\logs\\x.tpl", ERROR_FILE_NOT_FOUND},
        {"C:\\logs\\run.tpl", "C:\\nowhere\\x.tpl", ERROR_PATH_NOT_FOUND},
        {"C:\\logs", "C:\\logs\\dir.tpl", ERROR_ACCESS_DENIED},
        {"C:\\logs\\run.tpl", "C:\\logs", ERROR_ACCESS_DENIED},
        {"C:\\logs\\run.tpl", "C:\\logs\\run.tpl", ERROR_SHARING_VIOLATION},
    };
    for (const Case& c : failures) {
        EXPECT_FALSE(CopyFileA(c.from, c.to, FALSE)) << c.from << " -> " << c.to;
        EXPECT_EQ(GetLastError(), c.error) << c.from << " -> " << c.to;
    }
    EXPECT_EQ(ReadFileBytes(Root() / "logs" / "run.tpl"), "tpl lines\n");
    std::vector<std::string> names;
    // The listing covers the successful and the failed copies together. Directory order is
    // unspecified, hence the sort before comparing.
    for (const auto& entry : fs::directory_iterator(Root() / "logs"))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"copy.tpl", "old.tpl", "run.tpl"}))
        << "no temporary copies left";
}

TEST(Win32Files, DeleteAndSharedOpen) {
    kora::win32::CreateDirectoryTree("C:\\Vantor\\TARNIK\\Temp");
    std::FILE* file = _fsopen("C:\\Vantor\\TARNIK\\Temp\\log.txt", "w", _SH_DENYNO);
    ASSERT_NE(file, nullptr);
    std::fputs("Starting Log at :", file);
    // Closing flushes the buffered text; read earlier, the file could still be empty.
    std::fclose(file);
    EXPECT_EQ(ReadFileBytes(Root() / "Vantor" / "TARNIK" / "Temp" / "log.txt"), "Starting Log at :");
    EXPECT_TRUE(DeleteFileA("C:\\Vantor\\TARNIK\\Temp\\log.txt"));
    EXPECT_FALSE(DeleteFileA("C:\\Vantor\\TARNIK\\Temp\\log.txt"));
    EXPECT_EQ(GetLastError(), ERROR_FILE_NOT_FOUND);
    // A folder is not deleted by the file call, even an empty one; it gives a different code from
    // a missing file.
    EXPECT_FALSE(DeleteFileA("C:\\Vantor\\TARNIK\\Temp"));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    EXPECT_EQ(_fsopen("C:\\nowhere\\x.txt", "r", _SH_DENYNO), nullptr);
    ExpectNoBackslashNames(Root());
}

}  // namespace
