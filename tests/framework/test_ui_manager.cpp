// The UI manager: off by default, its streams, banners, tpl lines, callbacks,
// the four files in the tool folder or its DUT_<n> folder, and the bound on
// its buffers.

#include <gtest/gtest.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "ApplicationException.h"
#include "framework_test_util.h"
#include "kora_test/planted_files.h"

namespace {

namespace fs = std::filesystem;
using framework_test::Lines;
using framework_test::ReadWindowsFile;
using Stream = CUIManagerV1_0::Stream;

// Sections are framed by whole lines of exactly 64 equals signs. The tests compare these line by
// line, so another width fails them.
const std::string kBanner(64, '=');
// The trailing backslash lets a file name or "DUT_2\\..." be appended directly to give the full
// path the manager reports.
const std::string kTemp = "C:\\Vantor\\TARNIK\\Temp\\";

// The manager speaks in Windows paths while std::filesystem needs the host's own, so file system
// checks go through this conversion.
fs::path NativeTemp() {
    return kora::win32::WindowsToNativePath(kTemp);
}

// Only the minute, second and millisecond vary, because those are the three numbers a tpl line
// prints. The date and the hour are fixed and must not show up in the output.
SYSTEMTIME Time(WORD minute, WORD second, WORD milliseconds) {
    SYSTEMTIME time{};
    time.wYear = 2026;
    time.wMonth = 3;
    time.wDay = 4;
    time.wHour = 10;
    time.wMinute = minute;
    time.wSecond = second;
    time.wMilliseconds = milliseconds;
    return time;
}

// Collects what the output callbacks receive; removes its functions again.
struct CallbackRecorder {
    // The list is static because Record is a plain function without an object to write to. All
    // recorders therefore share one list, and a test should hold only one recorder at a time.
    static std::vector<std::pair<int, std::string>>& Calls() {
        static std::vector<std::pair<int, std::string>> calls;
        return calls;
    }
    static void Record(std::int32_t userData, const char* text) { Calls().emplace_back(userData, text); }

    // The shared list outlives each recorder, so it is cleared first. Every slot gets its own
    // index as user data, which is how Of() later tells the slots apart.
    CallbackRecorder() {
        Calls().clear();
        for (std::size_t slot = 0; slot < UI_OUTPUT_CALLBACK_COUNT; ++slot)
            UIOutputCallbacks()[slot] = {static_cast<std::int32_t>(slot), &Record};
    }
    // The slots are global and would otherwise keep pointing at Record after the test.
    // EveryCallbackSlotIsEmptyAfterLoad relies on finding them empty, in whatever order the tests
    // run.
    ~CallbackRecorder() {
        for (UIOutputCallback& slot : UIOutputCallbacks())
            slot.Reset();
    }
    // Picks the texts that arrived with this slot's index as user data, in the order of the calls.
    std::vector<std::string> Of(int slot) const {
        std::vector<std::string> texts;
        for (const auto& [userData, text] : Calls()) {
            if (userData == slot)
                texts.push_back(text);
        }
        return texts;
    }
};

// A UI manager configured from a repository of the test with file logging on
// (unless a test switches it off before Configure).
class FrameworkUIManagerLogging : public ::testing::Test {
  protected:
    // Repository values that a test needs must be set before this call, since the manager is
    // handed the repository here.
    void Configure(bool fileLogging = true) {
        if (fileLogging)
            repository.SetBool("enableServerDebugLogsOutput", true, 3);
        ui.Configure(repository);
    }

    // Declared before the manager, so it is destroyed after it and outlives any use the manager
    // makes of it.
    CGlobalRepositoryV1_0 repository;
    CUIManagerV1_0 ui;
};

// Reads the global slots as they are, without a recorder, so it also fails if another test leaves
// a function behind.
TEST(FrameworkUIManager, EveryCallbackSlotIsEmptyAfterLoad) {
    for (const UIOutputCallback& slot : UIOutputCallbacks()) {
        EXPECT_EQ(slot.m_function, nullptr);
        EXPECT_EQ(slot.m_userData, 0);
    }
    UIOutputCallback slot{7, [](std::int32_t, const char*) {}};
    // Reset returns the slot itself, not a copy, so the address must be the same.
    EXPECT_EQ(&slot.Reset(), &slot);
    EXPECT_EQ(slot.m_function, nullptr);
    EXPECT_EQ(slot.m_userData, 0);
}

TEST_F(FrameworkUIManagerLogging, WithoutTheSwitchEverythingIsOffAndNoFileIsMade) {
    std::error_code ignored;
    // An earlier test may have left the folder, and the check at the end can only prove that
    // nothing was created if it is gone now. The error_code overload keeps a missing folder from
    // throwing.
    fs::remove_all(NativeTemp(), ignored);
    // Installed before Configure, so output made while configuring would be caught as well.
    const CallbackRecorder callbacks;
    Configure(false);
    EXPECT_FALSE(ui.IsFileLoggingOn());
    ui.LogAll("text", true);
    ui.BeginLogSection("S");
    ui.LogError("error", true);
    ui.LogTplLine(Time(1, 2, 3), "tpl", "KIND");
    ui.NodeBegin("node", Time(1, 2, 3));
    for (const Stream stream : {Stream::Log, Stream::Debug, Stream::Error, Stream::Tpl})
        EXPECT_EQ(ui.Buffer(stream), "");
    EXPECT_TRUE(CallbackRecorder::Calls().empty());
    EXPECT_EQ(ui.GetLogFilePath(), "");
    EXPECT_EQ(ui.GetDebugFilePath(), "");
    EXPECT_EQ(ui.GetErrorFilePath(), "");
    EXPECT_EQ(ui.GetTplFilePath(), "");
    ui.WriteLogFiles();
    EXPECT_FALSE(fs::exists(NativeTemp())) << "no folder or file is touched";
    // With logging on, Configure writes this value; its absence shows that the switch also stops
    // changes to the repository.
    EXPECT_FALSE(repository.Exists("DatabasesPath"));
    EXPECT_FALSE(ui.CopyTplFile("C:\\copy.txt"));
}

TEST_F(FrameworkUIManagerLogging, TheFourFilesStartWithTheirHeaderInTheToolFolder) {
    Configure();
    // The paths are collected after Configure, because they are empty as long as logging is off.
    const struct {
        std::string path;
        const char* fileName;
    } files[] = {
        {ui.GetLogFilePath(), "Sorva_Log_Window_Messages.txt"},
        {ui.GetDebugFilePath(), "Sorva_Debug_Window_Messages.txt"},
        {ui.GetErrorFilePath(), "Sorva_Error_Window_Messages.txt"},
        {ui.GetTplFilePath(), "Sorva_tpl_Window_Messages.txt"},
    };
    // regex_match has to cover the whole content, so a file may hold nothing but this one line,
    // for example "Starting Log at :04Mar2026_10h05m07s" and a newline.
    const std::regex header("Starting Log at :[0-3][0-9](Jan|Feb|Mar|Apr|May|Jun|Jul|Aug|Sep|Oct|Nov|Dec)"
                            "[0-9]{4}_[0-2][0-9]h[0-5][0-9]m[0-6][0-9]s\n");
    for (const auto& file : files) {
        EXPECT_EQ(file.path, kTemp + file.fileName);
        EXPECT_TRUE(std::regex_match(ReadWindowsFile(file.path), header)) << ReadWindowsFile(file.path);
    }
    EXPECT_EQ(ui.GetLogFileExtension(), ".txt");
    EXPECT_EQ(repository.GetString("ExecutablePath"), "");
    EXPECT_EQ(repository.GetString("DatabasesPath"), "C:\\Vantor\\TARNIK\\Databases");
    // A read-once value would be gone after being read, so it is read again before the Exists
    // check.
    repository.GetString("DatabasesPath");
    EXPECT_TRUE(repository.Exists("DatabasesPath")) << "written with scope 3, not read-once";
    // "C:\Vantor" is the folder made at load: no second one that differs in case.
    for (const auto& entry : fs::directory_iterator(kora_test::TestRoot())) {
        // "Vantor" passes, and so does a name without any form of it; "VANTOR" or "vantor" fails
        // because it contains "ANTOR" or "antor".
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "Vantor" || (name.find("ANTOR") == std::string::npos && name.find("antor") == std::string::npos))
            << name;
    }
}

TEST_F(FrameworkUIManagerLogging, WithAMultiDutIndexTheFilesAreInTheDutFolder) {
    // Has to be in the repository before Configure, which settles the paths and creates the files.
    repository.SetLong("Multi_DUT_Index", 2, 3);
    Configure();
    EXPECT_EQ(ui.GetErrorFilePath(), kTemp + "DUT_2\\Sorva_Error_Window_Messages.txt");
    // Looks on disk too, since a correct path from the getter would not prove that the folder and
    // file were made.
    EXPECT_TRUE(fs::is_regular_file(NativeTemp() / "DUT_2" / "Sorva_tpl_Window_Messages.txt"));
}

// The error stream gets the opening banner with the first error and the closing one at the
// section's end, so the expected text is 3 opening lines, 2 errors, 5 closing lines and "outside",
// 11 in all. The log and debug streams get both banners and none of the errors.
TEST_F(FrameworkUIManagerLogging, ASectionWithErrorsFramesThemInItsBannerOnce) {
    Configure();
    ui.BeginLogSection("Measure");
    ui.LogError("first", true);
    ui.LogError("second", true);
    ui.EndLogSection("Measure");
    // Logged after the section has ended, so it must follow the closing lines without a banner of
    // its own.
    ui.LogError("outside", true);
    const std::vector<std::string> opening = {kBanner, "Measure start", kBanner};
    const std::vector<std::string> closing = {"", "Measure complete", kBanner, "", ""};
    std::vector<std::string> errors = opening;
    errors.push_back("first");
    errors.push_back("second");
    errors.insert(errors.end(), closing.begin(), closing.end());
    errors.push_back("outside");
    EXPECT_EQ(Lines(ui.Buffer(Stream::Error)), errors);
    std::vector<std::string> banners = opening;
    banners.insert(banners.end(), closing.begin(), closing.end());
    EXPECT_EQ(Lines(ui.Buffer(Stream::Log)), banners);
    EXPECT_EQ(Lines(ui.Buffer(Stream::Debug)), banners);

    // A section without errors leaves the error stream alone.
    ui.ClearLogFiles();
    // The buffers were just cleared, so an empty error stream here means that the section itself
    // wrote nothing to it.
    ui.BeginSection("Quiet");
    ui.EndSection("Quiet");
    EXPECT_EQ(ui.Buffer(Stream::Error), "");
    // Outside a section an error line gets no banner.
    ui.LogError("plain", false);
    // The second argument was false, so the text stands without a newline.
    EXPECT_EQ(ui.Buffer(Stream::Error), "plain");
}

TEST_F(FrameworkUIManagerLogging, DisabledErrorOutputWritesNothingAndOpensNoSection) {
    repository.SetBool("disableErrorOut", true, 3);
    Configure();
    ui.BeginLogSection("S");
    ui.LogError("hidden", true);
    ui.EndLogSection("S");
    EXPECT_EQ(ui.Buffer(Stream::Error), "");
    // The log stream still has its banners, which shows that the setting silences the error stream
    // alone.
    EXPECT_NE(ui.Buffer(Stream::Log), "");
}

TEST_F(FrameworkUIManagerLogging, LinesNewlinesAndLogAll) {
    const CallbackRecorder callbacks;
    Configure();
    ui.LogMessage("no break", false);
    ui.LogMessage(" then", true);
    ui.LogAll("all", true);
    ui.LogDebug("debug", false);
    // A false second argument adds no newline, so " then" continues the line that "no break"
    // began. LogAll reaches the log, error and debug streams.
    EXPECT_EQ(ui.Buffer(Stream::Log), "no break then\nall\n");
    EXPECT_EQ(ui.Buffer(Stream::Error), "all\n");
    EXPECT_EQ(ui.Buffer(Stream::Debug), "all\ndebug");
    // A callback gets one text per call, with its newline already added, while the buffer joins
    // them: two calls here make a single line. Slots 0, 1 and 2 belong to log, debug and error.
    EXPECT_EQ(callbacks.Of(0), (std::vector<std::string>{"no break", " then\n", "all\n"}));
    EXPECT_EQ(callbacks.Of(1), (std::vector<std::string>{"all\n", "debug"}));
    EXPECT_EQ(callbacks.Of(2), (std::vector<std::string>{"all\n"}));
}

TEST_F(FrameworkUIManagerLogging, ATplLineCarriesOnlyTheFirstLineOfItsText) {
    const CallbackRecorder callbacks;
    Configure();
    // The text holds a newline on purpose: the callback gets only what stands before it, the
    // buffer gets all of it.
    ui.LogTplLine(Time(5, 7, 9), "1;SYST:ERR?\nsecond line", "IEEE488_WR");
    ui.NodeBegin("Node A", Time(59, 0, 120));
    // Takes no name; the line ends the node that NodeBegin named last.
    ui.NodeEnd(Time(0, 1, 0));
    // The three time fields are printed without leading zeros, so Time(5, 7, 9) gives "5:7:9".
    EXPECT_EQ(callbacks.Of(3), (std::vector<std::string>{"5:7:9,IEEE488_WR,1;SYST:ERR?\n",
                                                         "59:0:120,NODE_BEGIN,Node A\n", "0:1:0,NODE_END,Node A\n"}));
    // The buffer holds the bare text, without the time and the kind that the callback line
    // carries.
    EXPECT_EQ(ui.Buffer(Stream::Tpl), "1;SYST:ERR?\nsecond line\nNode A\nNode A\n");
}

TEST_F(FrameworkUIManagerLogging, WriteLogFilesAppendsEachBufferAndEmptiesIt) {
    Configure();
    // The header contains the time of the start, so it is read back here rather than spelled out
    // in the expectations.
    const std::string logHeader = ReadWindowsFile(ui.GetLogFilePath());
    const std::string tplHeader = ReadWindowsFile(ui.GetTplFilePath());
    ui.LogMessage("message", true);
    ui.LogTplLine(Time(1, 2, 3), "tpl", "K");
    ui.WriteLogFiles();
    // Writing adds one newline after the buffer: "message\n" arrives in the file as "message\n\n".
    EXPECT_EQ(ReadWindowsFile(ui.GetLogFilePath()), logHeader + "message\n\n");
    EXPECT_EQ(ReadWindowsFile(ui.GetTplFilePath()), tplHeader + "tpl\n\n");
    EXPECT_EQ(ui.Buffer(Stream::Log), "");

    // A missing target folder makes the copy fail; it is not created on the way.
    EXPECT_FALSE(ui.CopyTplFile("C:\\copies\\tpl.txt")) << "no such folder";
    fs::create_directories(kora::win32::WindowsToNativePath("C:\\copies"));
    EXPECT_TRUE(ui.CopyTplFile("C:\\copies\\tpl.txt"));
    EXPECT_EQ(ReadWindowsFile("C:\\copies\\tpl.txt"), tplHeader + "tpl\n\n");

    // ClearLogFiles empties three files and every buffer; the tpl file stays.
    ui.LogTplLine(Time(1, 2, 3), "more", "K");
    ui.ClearLogFiles();
    EXPECT_EQ(ReadWindowsFile(ui.GetLogFilePath()), "");
    EXPECT_EQ(ReadWindowsFile(ui.GetErrorFilePath()), "");
    // "more" was only in the buffer when it was cleared, so it reaches neither the file nor a
    // later write.
    EXPECT_EQ(ReadWindowsFile(ui.GetTplFilePath()), tplHeader + "tpl\n\n");
    EXPECT_EQ(ui.Buffer(Stream::Tpl), "");
}

TEST_F(FrameworkUIManagerLogging, AFileThatDoesNotOpenKeepsItsBufferAndIsReported) {
    Configure();
    const std::string errorHeader = ReadWindowsFile(ui.GetErrorFilePath());
    const fs::path logFile = kora::win32::WindowsToNativePath(ui.GetLogFilePath());
    // Configure already created the file, and its path must be free before something else can be
    // planted there.
    fs::remove(logFile);
    // A folder, a FIFO or a link where the file should be: refused with the
    // reason after the error line, the text kept, nothing written through.
    std::string expected = errorHeader;
    // Each round adds one "kept" to a buffer that cannot be written, so the text piles up until
    // the last write.
    for (const kora_test::Planted planted : kora_test::AllPlanted()) {
        SCOPED_TRACE(kora_test::PlantedName(planted));
        const kora_test::PlantedFile plant(planted, logFile);
        ui.LogMessage("kept", true);
        {
            // Opening a FIFO with no one at the other end can block, so the guard covers this
            // write and ends with the block.
            const kora_test::HangGuard guard(5);
            ui.WriteLogFiles();
        }
        EXPECT_TRUE(plant.Untouched());
        EXPECT_NE(ui.Buffer(Stream::Log).find("kept\n"), std::string::npos);
        // The error lines were raised before the error file was written, so they went with it.
        const std::string errors = ReadWindowsFile(ui.GetErrorFilePath());
        const std::string line = "Error Opening Log Text File: " + ui.GetLogFilePath() + "\n";
        // Only the beginning is compared, because the reason after it differs by kind. This must
        // be an ASSERT: on a shorter text the substr below would throw.
        ASSERT_EQ(errors.compare(0, expected.size() + line.size(), expected + line), 0) << errors;
        const std::string reason = errors.substr(expected.size() + line.size());
        EXPECT_NE(reason.find(logFile.string()), std::string::npos) << reason;
        EXPECT_NE(reason.find(kora_test::PlantedReason(planted)), std::string::npos) << reason;
        // The error file keeps growing, so the next round has to find everything written so far in
        // front of its own line.
        expected = errors;
        fs::remove(logFile);
    }
    ui.WriteLogFiles();
    // The path is free again, so one write delivers the four kept lines. The file is a new one,
    // which is why no header precedes them.
    EXPECT_EQ(ReadWindowsFile(ui.GetLogFilePath()), "kept\nkept\nkept\nkept\n\n");
}

TEST_F(FrameworkUIManagerLogging, ABufferPastItsBoundGoesToItsFileAndNothingIsLost) {
    Configure();
    // A line takes 17 bytes with a one-digit number and 18 with two, 710 for all forty, so a bound
    // of 64 is passed many times.
    ui.SetStreamBufferBound(64);
    const std::string header = ReadWindowsFile(ui.GetTplFilePath());
    std::string expected;
    for (int i = 0; i < 40; ++i) {
        const std::string text = "command number " + std::to_string(i);
        ui.LogTplLine(Time(0, 0, 0), text, "IEEE488_WR");
        expected += text + "\n";
        // The buffer may go over the bound by the latest line at most.
        EXPECT_LE(ui.Buffer(Stream::Tpl).size(), 64u + text.size() + 1);
    }
    EXPECT_LT(ui.Buffer(Stream::Tpl).size(), expected.size()) << "the buffer was emptied on the way";
    ui.WriteLogFiles();
    // The early writes leave no mark in the file; the one extra newline comes from the final
    // WriteLogFiles.
    EXPECT_EQ(ReadWindowsFile(ui.GetTplFilePath()), header + expected + "\n");
}

TEST_F(FrameworkUIManagerLogging, HtmlFilesGoToTheirCallbackOrAreReportedInvalid) {
    const CallbackRecorder callbacks;
    Configure();
    kora_test::WriteFileBytes(kora::win32::WindowsToNativePath("C:\\report.html"), "<html/>");
    ui.CheckHtmlFile("C:\\report.html");
    ui.CheckHtmlFile("C:\\missing.html");
    // The callback gets the path as it was passed, without a newline, and not the content of the
    // file.
    EXPECT_EQ(callbacks.Of(4), (std::vector<std::string>{"C:\\report.html"}));
    EXPECT_EQ(ui.Buffer(Stream::Error), "The HTML file: [C:\\missing.html] is invalid.\n");
}

TEST(FrameworkUIManager, NoStopIsEverRequested) {
    CUIManagerV1_0 ui;
    EXPECT_FALSE(ui.IsStopRequested());
    EXPECT_FALSE(ui.CheckStopRequested());
}

TEST(FrameworkUIManager, OnlyVersionOnePointZeroIsMade) {
    EXPECT_NO_THROW(CheckUIManagerVersion("1.0"));
    // FAIL() returns from the test instead of throwing, so the handler below sees only the
    // exception of the version check.
    try {
        CheckUIManagerVersion("2.0");
        FAIL() << "no exception";
    } catch (const CApplicationException& e) {
        EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
        EXPECT_EQ(e.GetText(), "Unknown UI Manager version requested, version: 2.0");
    }
    EXPECT_NE(GetUIManager(), nullptr);
    // Repeated calls hand out one shared manager, not a new one each time.
    EXPECT_EQ(GetUIManager(), GetUIManager());
}

}  // namespace
