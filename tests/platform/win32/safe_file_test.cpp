// The one opening of the files the libraries write: what it refuses, what it
// still does for a plain file, and the C-stream and copy calls that use it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include "kora/safe_file.h"
#include "kora/win32_file.h"
#include "kora/winpath.h"
#include "kora_test/planted_files.h"
#include "kora_test/test_files.h"

namespace {

namespace fs = std::filesystem;
using kora::files::WriteMode;
using kora_test::Planted;
using kora_test::PlantedFile;
using kora_test::ReadFileBytes;

// One way of writing a name: true when it wrote, with `why` otherwise.
struct Opener {
    const char* name;
    std::function<bool(const std::string& path, std::string* why)> open;
};

bool WriteThroughStream(const std::string& path, const char* mode, std::string* why) {
    std::FILE* file = kora::files::OpenStream(path, mode, why);
    if (file == nullptr)
        return false;
    std::fputs("written\n", file);
    std::fclose(file);
    return true;
}

bool WriteThroughDescriptor(const std::string& path, WriteMode mode, std::string* why) {
    const int fd = kora::files::OpenForWriting(path, mode, why);
    if (fd < 0)
        return false;
    [[maybe_unused]] const ssize_t n = ::write(fd, "written\n", 8);
    ::close(fd);
    return true;
}

const std::vector<Opener>& Openers() {
    static const std::vector<Opener> openers{
        {"stream a", [](const std::string& p, std::string* w) { return WriteThroughStream(p, "a", w); }},
        {"stream w", [](const std::string& p, std::string* w) { return WriteThroughStream(p, "w", w); }},
        {"stream wb+", [](const std::string& p, std::string* w) { return WriteThroughStream(p, "wb+", w); }},
        {"stream r+", [](const std::string& p, std::string* w) { return WriteThroughStream(p, "r+", w); }},
        {"stream wx", [](const std::string& p, std::string* w) { return WriteThroughStream(p, "wx", w); }},
        {"append", [](const std::string& p, std::string* w) { return WriteThroughDescriptor(p, WriteMode::Append, w); }},
        {"truncate",
         [](const std::string& p, std::string* w) { return WriteThroughDescriptor(p, WriteMode::Truncate, w); }},
        {"replacement",
         [](const std::string& p, std::string* w) {
             kora::files::ReplacementFile file;
             return file.Begin(p, w) && file.Write("written\n", w) && file.Commit(w);
         }},
        {"_fsopen a",
         [](const std::string& p, std::string* w) {
             std::FILE* file =
                 kora::win32::_fsopen(kora::win32::NativeToWindowsPath(p).c_str(), "a", kora::win32::_SH_DENYNO);
             *w = kora::files::LastOpenError();
             if (file != nullptr)
                 std::fclose(file);
             return file != nullptr;
         }},
    };
    return openers;
}

// Every opener and every kind of thing planted at its name: nothing written,
// the target untouched, the reason names the path and the kind, promptly.
TEST(SafeFile, EveryWriteRefusesWhatIsPlantedAtItsName) {
    const kora_test::ScratchFolder folder;
    for (const Planted planted : kora_test::AllPlanted()) {
        for (const Opener& opener : Openers()) {
            SCOPED_TRACE(std::string(kora_test::PlantedName(planted)) + " / " + opener.name);
            const fs::path path = folder / (std::string(kora_test::PlantedName(planted)) + "-" + opener.name);
            const PlantedFile plant(planted, path);
            ASSERT_TRUE(plant.Made());
            std::string why;
            kora::files::ClearLastOpenError();
            {
                const kora_test::HangGuard guard(5);
                EXPECT_FALSE(opener.open(path.string(), &why));
            }
            EXPECT_TRUE(plant.Untouched());
            EXPECT_NE(why.find(path.string()), std::string::npos) << why;
            // The exclusive create is refused for the name being taken at all;
            // every other open says what stands there.
            if (std::string(opener.name) != "stream wx") {
                EXPECT_NE(why.find(kora_test::PlantedReason(planted)), std::string::npos) << why;
                EXPECT_TRUE(kora::files::IsRefusal(kora::files::LastOpenErrno())) << kora::files::LastOpenErrno();
            }
            EXPECT_EQ(kora::files::LastOpenError(), why);
            // Nothing was left beside it either (a temporary file).
            std::size_t entries = 0;
            for ([[maybe_unused]] const auto& entry : fs::directory_iterator(folder.Root()))
                ++entries;
            EXPECT_EQ(entries, 1u);
            fs::remove(path);
        }
    }
}

// A FIFO with a reader opens without waiting; the check after the open
// still refuses it, and the reader gets nothing.
TEST(SafeFile, FifoWithAReaderIsRefusedAfterTheOpen) {
    const kora_test::ScratchFolder folder;
    const fs::path path = folder / "log.txt";
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    const int reader = ::open(path.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    for (const WriteMode mode : {WriteMode::Append, WriteMode::Truncate, WriteMode::Update}) {
        std::string why;
        const kora_test::HangGuard guard(5);
        EXPECT_EQ(kora::files::OpenForWriting(path.string(), mode, &why), -1);
        EXPECT_EQ(errno, EINVAL);
        EXPECT_NE(why.find("FIFO"), std::string::npos) << why;
    }
    char byte = 0;
    EXPECT_LE(::read(reader, &byte, 1), 0);
    ::close(reader);
}

TEST(SafeFile, PlainFilesAreStillAppendedEmptiedAndCreated) {
    const kora_test::ScratchFolder folder;
    const fs::path log = folder.Write("log.txt", "first\n");
    ASSERT_TRUE(WriteThroughStream(log.string(), "a", nullptr));
    EXPECT_EQ(ReadFileBytes(log), "first\nwritten\n");
    ASSERT_TRUE(WriteThroughStream(log.string(), "w", nullptr));
    EXPECT_EQ(ReadFileBytes(log), "written\n");

    const fs::path fresh = folder / "fresh.txt";
    ASSERT_TRUE(WriteThroughDescriptor(fresh.string(), WriteMode::Append, nullptr));
    EXPECT_EQ(ReadFileBytes(fresh), "written\n");
    // Made with the usual permissions (less the umask), as fopen makes them.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    struct stat st {};
    ASSERT_EQ(::stat(fresh.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666u & ~mask);

    // An existing file only for "r+", a new file only for CreateNew.
    std::string why;
    EXPECT_EQ(kora::files::OpenForWriting((folder / "missing").string(), WriteMode::Update, &why), -1);
    EXPECT_EQ(errno, ENOENT);
    EXPECT_EQ(kora::files::OpenForWriting(log.string(), WriteMode::CreateNew, &why), -1);
    EXPECT_EQ(errno, EEXIST);
    EXPECT_NE(why.find("exists already"), std::string::npos);
    EXPECT_EQ(ReadFileBytes(log), "written\n");
    EXPECT_FALSE(kora::files::IsRefusal(ENOENT));
    EXPECT_TRUE(kora::files::IsRefusal(ELOOP));

    // A missing folder is an ordinary failure with the system's reason.
    EXPECT_FALSE(WriteThroughStream((folder / "no" / "log.txt").string(), "w", &why));
    EXPECT_NE(why.find(strerror(ENOENT)), std::string::npos) << why;
    EXPECT_EQ(kora::files::LastOpenErrno(), ENOENT);
    EXPECT_FALSE(kora::files::IsRefusal(kora::files::LastOpenErrno()));
}

TEST(SafeFile, ReplacementReplacesAPlainFileAndRefusesALinkPlantedMeanwhile) {
    const kora_test::ScratchFolder folder;
    const fs::path path = folder.Write("data.xml", "old");
    {
        kora::files::ReplacementFile file;
        ASSERT_TRUE(file.Begin(path.string()));
        ASSERT_TRUE(file.Write("new"));
        EXPECT_EQ(ReadFileBytes(path), "old");  // never a partial file
        ASSERT_TRUE(file.Commit(nullptr, true));
    }
    EXPECT_EQ(ReadFileBytes(path), "new");

    // Begun while the name was a plain file; a link took its place before the
    // commit: the link stays, the temporary file goes.
    fs::remove(path);
    {
        kora::files::ReplacementFile file;
        ASSERT_TRUE(file.Begin(path.string()));
        ASSERT_TRUE(file.Write("new"));
        const PlantedFile plant(Planted::Symlink, path);
        std::string why;
        EXPECT_FALSE(file.Commit(&why));
        EXPECT_NE(why.find("symbolic link"), std::string::npos) << why;
        EXPECT_TRUE(plant.Untouched());
        EXPECT_FALSE(fs::exists(file.TemporaryPath()));
        fs::remove(path);
    }
    // Not committed: nothing is left.
    {
        kora::files::ReplacementFile file;
        ASSERT_TRUE(file.Begin(path.string()));
    }
    EXPECT_TRUE(fs::is_empty(folder.Root()));
}

TEST(SafeFile, ReadingFollowsLinksButNeverWaitsOnAFifo) {
    const kora_test::ScratchFolder folder;
    const fs::path file = folder.Write("settings.txt", "x");
    fs::create_symlink(file, folder / "link.txt");
    const int fd = kora::files::OpenForReading((folder / "link.txt").string());
    EXPECT_GE(fd, 0);
    ::close(fd);
    ASSERT_EQ(::mkfifo((folder / "fifo").c_str(), 0600), 0);
    std::string why;
    const kora_test::HangGuard guard(5);
    EXPECT_EQ(kora::files::OpenForReading((folder / "fifo").string(), &why), -1);
    EXPECT_NE(why.find("FIFO"), std::string::npos) << why;
    EXPECT_EQ(kora::win32::_fsopen(kora::win32::NativeToWindowsPath((folder / "fifo").string()).c_str(), "r",
                                   kora::win32::_SH_DENYNO),
              nullptr);
}

// CopyFileA renames its copy over the target: a link or a second name there
// is refused, not replaced.
TEST(SafeFile, CopyFileRefusesALinkAtTheTarget) {
    const kora_test::ScratchFolder folder;
    const fs::path source = folder.Write("source.txt", "copied");
    for (const Planted planted : {Planted::Symlink, Planted::HardLink, Planted::Fifo}) {
        SCOPED_TRACE(kora_test::PlantedName(planted));
        const fs::path target = folder / "target.txt";
        const PlantedFile plant(planted, target);
        EXPECT_FALSE(kora::win32::CopyFileA(kora::win32::NativeToWindowsPath(source.string()).c_str(),
                                            kora::win32::NativeToWindowsPath(target.string()).c_str(), FALSE));
        EXPECT_EQ(kora::win32::GetLastError(), kora::win32::ERROR_ACCESS_DENIED);
        EXPECT_TRUE(plant.Untouched());
        fs::remove(target);
    }
}

}  // namespace
