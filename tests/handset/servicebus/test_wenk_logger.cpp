// The service-bus layer's logger and its fronts, on files under a scratch
// KORA_ROOT folder and with the layer's clock under ManualClock: file names
// and rotation, line stamps, front prefixes, sections, the memory buffer and
// the switch.
#include <gtest/gtest.h>

#include <time.h>

#include <filesystem>
#include <string>

#include "Wenk_Logger.h"
#include "kora/safe_file.h"
#include "kora/win32_time.h"
#include "kora/winpath.h"
#include "kora_test/planted_files.h"
#include "kora_test/scoped_env.h"
#include "kora_test/test_files.h"

namespace {

namespace fs = std::filesystem;
using kora_test::ReadFileBytes;

// 2020-08-20 14:05:09.042 UTC.
std::int64_t WallClockStart() {
    // timegm reads the fields as UTC whatever TZ says. Months count from 0, so 7 is August, and
    // the final 42 supplies the milliseconds that end the stamps.
    std::tm when{};
    when.tm_year = 2020 - 1900;
    when.tm_mon = 7;
    when.tm_mday = 20;
    when.tm_hour = 14;
    when.tm_min = 5;
    when.tm_sec = 9;
    return static_cast<std::int64_t>(timegm(&when)) * 1000 + 42;
}

// CLogger is one shared instance, so it is reset on both sides of a test. Otherwise a name, file,
// switch or memory text would carry over to the next one. The fixture's members outlive TearDown,
// so the last reset still finds the scratch folder and the manual clock in place.
class WenkLogger : public ::testing::Test {
  protected:
    // m_Tz has set TZ by the time this runs. tzset makes the C library read it, which localtime_r
    // need not do by itself.
    void SetUp() override {
        ::tzset();
        CLogger::Instance().ResetForTesting();
    }
    void TearDown() override { CLogger::Instance().ResetForTesting(); }

    // The Windows form of a path below the scratch folder.
    std::string WindowsName(const std::string& leaf) const {
        return kora::win32::NativeToWindowsPath((m_Folder.Root() / leaf).string());
    }

    kora_test::ScopedEnv m_Tz{"TZ", "UTC"};
    // The first value is the tick count in milliseconds that sections are measured with, the
    // second the wall clock behind the stamps. Advance moves both.
    kora::win32::ManualClock m_Clock{100000, WallClockStart()};
    kora_test::ScratchFolder m_Folder;
    CLogger& m_Logger = CLogger::Instance();
};

// A stamp holds minutes, seconds and milliseconds without the hour: 14:05:09.042 becomes
// "05:09:042,". Log adds the line end itself, and LogAt puts the place and number in brackets
// before it. A front without a name gets no brackets at all.
TEST_F(WenkLogger, LinesCarryTheUtcStampAndTheFrontsName) {
    m_Logger.Open(WindowsName("x"), false);
    CLoggerHelper front;
    front.SetEnabled(true);
    front.SetName("Q");
    front.Log("abc");
    CLoggerHelper unnamed;
    unnamed.SetEnabled(true);
    unnamed.Log("def");
    unnamed.LogAt("t", "Wenk_Intf\\Wenk_Intf", 246);
    CLoggerHelper off;  // fronts start switched off
    off.Log("never");
    m_Logger.Close();
    EXPECT_EQ(ReadFileBytes(m_Folder / "x.txt"),
              "05:09:042,\t[Q] abc\n"
              "05:09:042,\tdef\n"
              "05:09:042,\tt (Wenk_Intf\\Wenk_Intf at 246 )\n");
}

// Two characters are the shortest text that reaches the file. Flush adds nothing here, unlike in
// memory mode, and Write appends no line end, so the file stops right after "ab".
TEST_F(WenkLogger, OneCharacterLinesNeverReachAnOpenFile) {
    m_Logger.Open(WindowsName("x"), false);
    m_Logger.Write("\n", 4);
    m_Logger.Write("", 4);
    m_Logger.Flush();
    m_Logger.Write("ab", 4);
    m_Logger.Close();
    EXPECT_EQ(ReadFileBytes(m_Folder / "x.txt"), "05:09:042,\tab");
}

// The time is joined on with a dash of its own, so a name that already ends in one shows two. TZ
// is UTC here, which makes the local time equal to the clock's start.
TEST_F(WenkLogger, OpenWithTheTimeSwitchNamesTheFileAfterTheLocalTime) {
    m_Logger.Open(WindowsName("WENK-"), true);
    m_Logger.Write("line\n", 4);
    m_Logger.Close();
    EXPECT_TRUE(fs::exists(m_Folder / "WENK--2020-08-20_14_05_09.txt"));
}

// The first name has no number, and later ones carry a counter padded to eight digits. SetName
// starts the count again.
TEST_F(WenkLogger, FileNamesCountUpFromTheSecondFile) {
    m_Logger.SetName("C:\\logs\\x");
    EXPECT_EQ(m_Logger.NextFileName(), "C:\\logs\\x.txt");
    EXPECT_EQ(m_Logger.NextFileName(), "C:\\logs\\x_00000001.txt");
    EXPECT_EQ(m_Logger.NextFileName(), "C:\\logs\\x_00000002.txt");
    m_Logger.SetName("C:\\logs\\y");
    EXPECT_EQ(m_Logger.NextFileName(), "C:\\logs\\y.txt");
}

// A line takes 1,000,011 bytes, so nine make 9,000,099 and the tenth brings the file to
// 10,000,110, past the limit. That tenth line stays whole in the old file and the following one
// opens the next. The second file also holds the 18 bytes of "second", and again rotates only
// after ten long lines.
TEST_F(WenkLogger, AFilePastTenMillionBytesRotatesToTheNextName) {
    // The folder does not exist yet: the logger makes it.
    m_Logger.Open(WindowsName("deep\\x"), false);
    const std::string megabyte(1000000, 'a');
    for (int i = 0; i < 10; ++i) {
        m_Logger.Write(megabyte, 4);  // each line: stamp, tab, 1,000,000 bytes
    }
    m_Logger.Write("second\n", 4);
    for (int i = 0; i < 10; ++i) {
        m_Logger.Write(megabyte, 4);
    }
    m_Logger.Write("third\n", 4);
    m_Logger.Close();
    const fs::path folder = m_Folder / "deep";
    EXPECT_EQ(fs::file_size(folder / "x.txt"), 10u * (1000000 + 11));
    EXPECT_EQ(ReadFileBytes(folder / "x_00000001.txt").substr(0, 18), "05:09:042,\tsecond\n");
    EXPECT_EQ(fs::file_size(folder / "x_00000001.txt"), 18u + 10u * (1000000 + 11));
    EXPECT_EQ(ReadFileBytes(folder / "x_00000002.txt"), "05:09:042,\tthird\n");
}

// EndSection subtracts the stored start from the current tick count: 1500 ms prints as 1.5, and 16
// ms later the same start gives 1.516. Slot 8 has no start, so the whole count of 100000 + 1516 ms
// is printed.
TEST_F(WenkLogger, SectionsReportTheirDurationInSeconds) {
    m_Logger.Open(WindowsName("x"), false);
    CLoggerHelper front;
    front.SetEnabled(true);
    front.SetName("S");
    front.StartSection(7);
    m_Clock.Advance(1500);
    front.EndSection("t", 7);
    m_Clock.Advance(16);
    front.EndSection("again", 7);  // the start stays
    front.EndSection("never started", 8);  // counts from 0: the tick count now
    m_Logger.Close();
    EXPECT_EQ(ReadFileBytes(m_Folder / "x.txt"),
              "05:10:542,\t[S] t finished in 1.5 sec\n"
              "05:10:558,\t[S] again finished in 1.516 sec\n"
              "05:10:558,\t[S] never started finished in 101.516 sec\n");
}

TEST_F(WenkLogger, WithoutAFileOrANameLinesWaitInMemoryUntilSaved) {
    m_Logger.Write("first\n", 4);
    m_Clock.Advance(1);
    m_Logger.Flush();  // a stamped empty line
    EXPECT_TRUE(m_Logger.HasMemoryText());
    EXPECT_EQ(m_Logger.MemoryText(), "05:09:042,\tfirst\n05:09:043,\t\n");
    // SaveMemoryTo uses the name as given, while Open appends ".txt". The saved text passes
    // through as one block, so it gains a single stamp, taken at the time of saving.
    ASSERT_TRUE(m_Logger.SaveMemoryTo(WindowsName("saved.txt")));
    EXPECT_FALSE(m_Logger.HasMemoryText());
    // One stamp in front of all of it, and the block buffer's line end.
    EXPECT_EQ(ReadFileBytes(m_Folder / "saved.txt"), "05:09:043,\t05:09:042,\tfirst\n05:09:043,\t\n\n");
    // After saving the logger has no file again: lines go to memory.
    m_Logger.Write("later\n", 4);
    EXPECT_EQ(m_Logger.MemoryText(), "05:09:043,\tlater\n");
}

// A link, a FIFO or a folder at a log name: Open and SaveMemoryTo say false,
// the lines are lost rather than written through, and the reason is kept.
TEST_F(WenkLogger, ALogNameWithSomethingPlantedIsRefused) {
    for (const kora_test::Planted planted : kora_test::AllPlanted()) {
        SCOPED_TRACE(kora_test::PlantedName(planted));
        {
            const kora_test::PlantedFile plant(planted, m_Folder / "x.txt");
            // Opening a FIFO can block until its other end is opened, so each attempt runs under a
            // time limit.
            const kora_test::HangGuard guard(5);
            EXPECT_FALSE(m_Logger.Open(WindowsName("x"), false));
            m_Logger.Write("a line\n", 4);
            EXPECT_TRUE(plant.Untouched());
            const std::string why = kora::files::LastOpenError();
            EXPECT_NE(why.find((m_Folder / "x.txt").string()), std::string::npos) << why;
            EXPECT_NE(why.find(kora_test::PlantedReason(planted)), std::string::npos) << why;
            m_Logger.Close();
        }
        fs::remove(m_Folder / "x.txt");
        // The reset leaves the logger with neither file nor name, the state in which the next
        // Write goes to memory for the SaveMemoryTo half.
        m_Logger.ResetForTesting();
        {
            const kora_test::PlantedFile plant(planted, m_Folder / "saved.txt");
            m_Logger.Write("kept in memory\n", 4);
            const kora_test::HangGuard guard(5);
            EXPECT_FALSE(m_Logger.SaveMemoryTo(WindowsName("saved.txt")));
            EXPECT_TRUE(plant.Untouched());
        }
        fs::remove(m_Folder / "saved.txt");
        m_Logger.ResetForTesting();
    }
    // The file written a moment later, once the name is free, is the log's own.
    EXPECT_TRUE(m_Logger.Open(WindowsName("x"), false));
    m_Logger.Write("a line\n", 4);
    EXPECT_EQ(ReadFileBytes(m_Folder / "x.txt"), "05:09:042,\ta line\n");
}

// The buffer is empty here, the zero case of the rule: the call reports false and leaves nothing
// on disk.
TEST_F(WenkLogger, SavingFewerThanFourCharactersCreatesNoFile) {
    m_Logger.Reset();
    EXPECT_FALSE(m_Logger.SaveMemoryTo(WindowsName("empty.txt")));
    EXPECT_FALSE(fs::exists(m_Folder / "empty.txt"));
}

// With stamp and number a line takes 1012 to 1015 bytes, so 2000 of them come to about twice the
// limit. The 1100 bytes of slack exceed any single line, which shows that the buffer fills up
// until the next line no longer fits.
TEST_F(WenkLogger, TheMemoryBufferKeepsAtMostOneMebibyte) {
    const std::string line(1000, 'm');
    for (int i = 0; i < 2000; ++i) {
        m_Logger.Write(std::to_string(i) + line, 4);
    }
    const std::string kept = m_Logger.MemoryText();
    EXPECT_LE(kept.size(), CLogger::kMemoryLimitBytes);
    EXPECT_GT(kept.size(), CLogger::kMemoryLimitBytes - 1100);
    // rfind with position 0 tries only the start of the text, so this is a prefix test.
    EXPECT_EQ(kept.rfind("05:09:042,\t0m", 0), 0u);  // the earliest lines stay
    EXPECT_EQ(kept.find("\t1999m"), std::string::npos);
}

TEST_F(WenkLogger, SwitchedOffNothingIsWrittenAndNoFileIsCreated) {
    CLoggerHelper front;
    front.SetEnabled(true);
    front.SetLoggerEnabled(0);
    // Opening while switched off only records the name; the file appears with the first line after
    // switching on.
    front.Open(WindowsName("off"), false);
    front.Log("dropped");
    m_Logger.Write("dropped too\n", 4);
    EXPECT_EQ(m_Logger.IsEnabled(), 0);
    EXPECT_FALSE(fs::exists(m_Folder / "off.txt"));
    EXPECT_FALSE(m_Logger.HasMemoryText());
    front.SetLoggerEnabled(1);
    front.Log("back");
    EXPECT_TRUE(fs::exists(m_Folder / "off.txt"));  // named: the next line opens it
    m_Logger.Close();
    EXPECT_EQ(ReadFileBytes(m_Folder / "off.txt"), "05:09:042,\tback\n");
}

// A front counts as enabled only while both its own flag and the shared logger's switch are on.
// StartSection stores its tick count even when lines are dropped, so the section closed after
// switching on again still reports the full 250 ms.
TEST_F(WenkLogger, ASwitchedOffLoggerTurnsItsFrontsOffButKeepsSectionStarts) {
    m_Logger.Open(WindowsName("x"), false);
    CLoggerHelper front;
    front.SetEnabled(true);
    EXPECT_TRUE(front.IsEnabled());
    front.SetLoggerEnabled(0);
    EXPECT_FALSE(front.IsEnabled()) << "callers build no trace text that would be dropped";
    front.StartSection(5);
    m_Clock.Advance(250);
    front.EndSection("dropped", 5);
    front.LogAt("dropped", "here", 1);
    front.SetLoggerEnabled(1);
    EXPECT_TRUE(front.IsEnabled());
    front.EndSection("kept", 5);
    front.SetEnabled(false);
    EXPECT_FALSE(front.IsEnabled());
    m_Logger.Close();
    EXPECT_EQ(ReadFileBytes(m_Folder / "x.txt"), "05:09:292,\tkept finished in 0.25 sec\n");
}

}  // namespace
