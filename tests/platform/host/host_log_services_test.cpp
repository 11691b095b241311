// The log sink: read-back, bounded formatting, the host-log file, threads.

#include <sys/resource.h>
#include <sys/stat.h>

#include <atomic>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "KORA_LogServices.h"
#include "kora_test/test_files.h"

namespace {

// The lines are checked by index, so the order of the writes is part of the test: two from the
// helper, one from its copy, then an empty one.
TEST(HostLogServices, HelperLinesAreReadBackWithKindAndCode) {
    auto services = std::make_shared<KORA_LogServices>();
    KORA_LogServicesHelper helper(services);
    // With two decimals 23.456 rounds to 23.46, so the stored text is the formatted one and not
    // the raw arguments.
    helper.Log("Tx Power %.2f dBm %s", 23.456, "PASS");
    helper.Error(5, "Instrument %s timed out after %d ms", "CMW", 2000);
    KORA_LogServicesHelper copy = helper;  // copies write to the same sink
    // Each break character becomes one blank of its own: the pair "\r\n" leaves two blanks after
    // "one", the single "\n" leaves one after "two".
    copy.Error(0, "line one\r\nline two\nthree");
    // An empty message still makes a line, which is why four lines are expected below and not
    // three.
    helper.Log("%s", "");

    // This is a copy taken now, so the direct Write further down does not change it.
    const auto lines = services->GetLines();
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].kind, KORA_LogKind::Log);
    EXPECT_EQ(lines[0].code, 0);
    EXPECT_EQ(lines[0].text, "Tx Power 23.46 dBm PASS");
    EXPECT_EQ(lines[1].kind, KORA_LogKind::Error);
    EXPECT_EQ(lines[1].code, 5);
    EXPECT_EQ(lines[1].text, "Instrument CMW timed out after 2000 ms");
    EXPECT_EQ(lines[2].text, "line one  line two three");
    EXPECT_EQ(lines[3].text, "");
    EXPECT_EQ(copy.GetLogServices(), services.get());

    // The helper is bypassed here: the sink itself drops the 9 for a Log line and turns the line
    // break into a blank.
    services->Write(KORA_LogKind::Log, 9, "host\nline");  // Log lines carry code 0
    EXPECT_EQ(services->GetLines().back().code, 0);
    EXPECT_EQ(services->GetLines().back().text, "host line");
    services->ClearLines();
    EXPECT_TRUE(services->GetLines().empty());
}

// The fallback sink is shared by the whole process, so this test can only look at what it adds to
// it.
TEST(HostLogServices, AHelperWithoutASinkWritesToTheFallback) {
    KORA_LogServicesHelper helper;
    ASSERT_EQ(helper.GetLogServices(), &KORA_LogServices::Fallback());
    // Other tests may have left lines in the fallback, so the count is taken relative to this
    // number and the fallback is not cleared.
    const size_t before = KORA_LogServices::Fallback().GetLines().size();
    helper.Error(3, "outside a run");
    const auto lines = KORA_LogServices::Fallback().GetLines();
    ASSERT_EQ(lines.size(), before + 1);
    EXPECT_EQ(lines.back().text, "outside a run");
    // Passing a null sink explicitly ends at the same fallback as the default constructor.
    EXPECT_EQ(KORA_LogServicesHelper(nullptr).GetLogServices(), &KORA_LogServices::Fallback());
}

// The limit leaves at most 8191 bytes of text, one less than 8 KiB. Three routes reach it: a long
// formatted text, a cut inside a character and an unformatted Write.
TEST(HostLogServices, AHugeMessageIsCutAt8KiBWithoutSplittingACharacter) {
    auto services = std::make_shared<KORA_LogServices>();
    KORA_LogServicesHelper helper(services);
    const std::string huge(100000, 'x');
    // The kept text begins with "start " and is filled up with x; the closing " end" lies beyond
    // the limit and is lost.
    helper.Log("start %s end", huge.c_str());
    // 8190 ASCII bytes and then a two-byte character that would straddle the cut.
    const std::string straddling = std::string(8190, 'a') + "\xC3\xA9" + "tail";
    // The two-byte character would take bytes 8191 and 8192, and only the first of them fits. Both
    // are dropped, so 8190 bytes stay, and nothing of "tail" moves up into the gap.
    helper.Error(1, "%s", straddling.c_str());
    // Write takes the text without any formatting, yet the same limit of 8191 bytes applies.
    services->Write(KORA_LogKind::Log, 0, huge);

    const auto lines = services->GetLines();
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].text.size(), 8191u);
    EXPECT_EQ(lines[0].text.substr(0, 6), "start ");
    EXPECT_EQ(lines[1].text, std::string(8190, 'a'));
    EXPECT_EQ(lines[2].text.size(), 8191u);
}

// A helper's message is the text printf makes of it, whichever way it is
// formatted: the numbers and texts of the common directives (rounding ties,
// signed zero, the extremes of each type, long fixed expansions) and the
// directives left to printf (widths, flags, other conversions, values that are
// not finite), also mixed in one message.
TEST(HostLogServices, MessagesAreFormattedAsPrintfFormatsThem) {
    // The sink is not cleared between the checks, so each comparison looks at the newest line
    // only.
    auto services = std::make_shared<KORA_LogServices>();
    const KORA_LogServicesHelper helper(services);
// Formats one argument list twice, by snprintf and by the helper, and compares the results. The
// 9000-byte buffer is larger than what the sink keeps, so a message over 8191 bytes would make the
// two differ; the messages used here have to stay below that. The check for an empty list comes
// first because back() on an empty vector is undefined.
#define KORA_EXPECT_AS_PRINTF(...)                                 \
    do {                                                           \
        char text[9000];                                           \
        std::snprintf(text, sizeof text, __VA_ARGS__);             \
        helper.Log(__VA_ARGS__);                                   \
        ASSERT_FALSE(services->GetLines().empty());                \
        EXPECT_EQ(services->GetLines().back().text, text) << #__VA_ARGS__; \
    } while (0)
    // The fractions 0.125 and 0.375 are exact in binary and so are true ties at two decimals:
    // half-to-even rounding gives 0.12 and 0.38. In contrast 2.675 is stored slightly below its
    // written value and gives 2.67. A small negative such as -0.001 keeps its sign and gives
    // -0.00. The last two values are the smallest subnormal and the smallest normal double.
    for (const double value : {0.0, -0.0, 0.125, 0.375, 2.675, -0.005, -0.001, 1.0 / 3.0, 0.5, 1.5, 2.5,
                               -2.5, 9.995, 99.995, 123456789.125, 1e300, -1.7976931348623157e308,
                               5e-324, 2.2250738585072014e-308}) {
        KORA_EXPECT_AS_PRINTF("%0.2f", value);
        KORA_EXPECT_AS_PRINTF("%.0f|%0.1f|%0.4f|%f|%lf", value, value, value, value, value);
        // This asks for far more decimals than a double has significant digits, so the exact
        // binary value has to be written out: 0.125 becomes 0.125 followed by 57 zeros.
        KORA_EXPECT_AS_PRINTF("%.60f", value);
        KORA_EXPECT_AS_PRINTF("%.61f", value);
        KORA_EXPECT_AS_PRINTF("[%8.2f] [%-8.2f] [%+.2f] [%08.3f] [%e] [%g]", value, value, value, value, value,
                              value);
    }
    // How a not-a-number or an infinity is spelled, and whether a sign is shown, is up to the C
    // library, so the expected text comes from snprintf and not from a literal.
    for (const double value : {std::nan(""), -std::nan(""), HUGE_VAL, -HUGE_VAL}) {
        KORA_EXPECT_AS_PRINTF("v = %0.2f, %f", value, value);
    }
    // INT_MIN has no positive counterpart in int, so a conversion that simply negates the number
    // before taking its digits would overflow here.
    KORA_EXPECT_AS_PRINTF("%d %i %d %d", 0, -1, INT_MIN, INT_MAX);
    KORA_EXPECT_AS_PRINTF("%ld %li %lld %lli", LONG_MIN, LONG_MAX, LLONG_MIN, LLONG_MAX);
    // The cast gives %zd an argument of the signed size type. A plain -5 would be passed as an
    // int, and a variadic call does not convert it to the width the directive reads.
    KORA_EXPECT_AS_PRINTF("%u %lu %llu %zu %zd", UINT_MAX, ULONG_MAX, ULLONG_MAX, SIZE_MAX, static_cast<ssize_t>(-5));
    // The 42s come out as "   42", "42   ", "00042" and "042"; then follow ff, FF, octal 10 for 8,
    // the letter A, " 7" and "+7".
    KORA_EXPECT_AS_PRINTF("[%5d] [%-5d] [%05d] [%.3d] [%x] [%X] [%o] [%c] [% i] [%+d]", 42, 42, 42, 42, 255, 255,
                          8, 'A', 7, 7);
    // The directive %.*s takes two arguments, the precision 2 and the text, and gives "ab". If the
    // precision were not counted as an argument, the texts after it would be read from the wrong
    // places.
    KORA_EXPECT_AS_PRINTF("[%s] [%s] [%.3s] [%.*s] [%8s] [%-8s]", "", "caf\xC3\xA9", "abcdef", 2, "abcdef",
                          "ab", "ab");
    // A doubled percent sign prints one and takes no argument, so the result is "100% and 50%, %d
    // stays" with a single argument used.
    KORA_EXPECT_AS_PRINTF("100%% and %s%%, %%d stays", "50");
    KORA_EXPECT_AS_PRINTF("RFDAX NR5G Measure EQP: UL_Power(avg)= %s,%0.2f [%0.2f, %0.2f, %s] Rx%d", "OK", 21.6,
                          19.0, 25.0, "PASS", 1);
    // The directive in the middle has a width, while those around it are plain. The argument after
    // it must still be found: 3.25 is a tie, gives "  3.2" with half-to-even rounding, and "the
    // rest" follows.
    KORA_EXPECT_AS_PRINTF("%s then %5.1f then %s", "a directive printf formats", 3.25, "the rest");
    // The 8180 letters, one blank and the seven characters of 1234.50 end three bytes below the
    // limit of 8191.
    const std::string nearlyFull(8180, 'a');
    KORA_EXPECT_AS_PRINTF("%s %0.2f", nearlyFull.c_str(), 1234.5);  // 8188 characters: still whole
#undef KORA_EXPECT_AS_PRINTF
}

// A text handed to the sink as it stands, handed over, or formatted by a
// helper becomes the same line: line breaks anywhere (first, last, in runs)
// become blanks, and a text longer than 8 KiB is cut without splitting a
// character. The echo sees the line that is kept.
TEST(HostLogServices, EveryWayOfWritingMakesTheSameLine) {
    // The two leading breaks, 8187 letters and one more break make 8190 bytes, so the two-byte
    // character would start on the last byte that fits. It goes as a whole, and the line ends with
    // the blank made from the break before it.
    const std::string longText = "\r\n" + std::string(8187, 'a') + "\n\xC3\xA9" + "\n tail";
    // Each pair holds the text written and the line expected. The number of blanks equals the
    // number of break characters, so "\r\n\r\n" gives four.
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"\n", " "},
        {"\r", " "},
        {"\r\n\r\n", "    "},
        {"\n\n\n", "   "},
        {"a\rb\nc", "a b c"},
        {"trailing\n", "trailing "},
        {"\nleading", " leading"},
        {"no break", "no break"},
        {longText, "  " + std::string(8187, 'a') + " "},  // the character at the cut is dropped whole
    };
    auto services = std::make_shared<KORA_LogServices>();
    std::vector<std::string> echoed;
    // The echo collects what the sink passes on, so it can be compared with what the sink keeps.
    services->SetEcho([&](const KORA_LogLine& line) { echoed.push_back(line.text); });
    const KORA_LogServicesHelper helper(services);
    for (const auto& [text, line] : cases) {
        services->Write(KORA_LogKind::Error, 4, text);
        // The temporary may be moved from by the sink; the original text stays whole for the
        // helper call after it.
        services->Write(KORA_LogKind::Error, 4, std::string(text));
        helper.Error(4, "%s", text.c_str());
        const auto lines = services->GetLines();
        ASSERT_EQ(lines.size(), 3u);
        for (const KORA_LogLine& kept : lines) {
            EXPECT_EQ(kept.text, line) << text.substr(0, 20);
            EXPECT_EQ(kept.code, 4);
        }
        // The echo ran once for each of the three writes and saw the finished line, after the
        // breaks were replaced and the text was cut.
        EXPECT_EQ(echoed, std::vector<std::string>(3, line));
        // Both lists are emptied for the next case, which again expects exactly three lines in
        // each.
        services->ClearLines();
        echoed.clear();
    }
}

// The writes before OpenHostLog and after CloseHostLog mark the borders: they are kept for reading
// back but do not reach the file.
TEST(HostLogServices, HostLogFileLayout) {
    const kora_test::ScratchFolder folder(kora_test::TestRoot(), "host-");
    const std::string path = (folder / "host.log").string();
    auto services = std::make_shared<KORA_LogServices>();
    KORA_LogServicesHelper helper(services);
    helper.Log("before the file");
    ASSERT_TRUE(services->OpenHostLog(path));
    helper.Log("Tx Power %d", 23);
    // The break is replaced before the line is written to the file, so one message stays one line
    // there and the file can be split by lines.
    helper.Error(5, "two\nlines");
    helper.Error(-2, "negative");
    services->CloseHostLog();
    helper.Log("after the file");
    // Closing the log without trouble does not count as a failure.
    EXPECT_FALSE(services->HostLogFailed());

    // Splitting the whole file by lines would show a message broken in two as a fourth line.
    std::istringstream text(kora_test::ReadFileBytes(path));
    std::vector<std::string> lines;
    for (std::string line; std::getline(text, line);) {
        lines.push_back(line);
    }
    ASSERT_EQ(lines.size(), 3u);
    // Date, time and milliseconds are checked for their shape only, since the moment of writing is
    // not known beforehand.
    const std::string stamp = R"(\d{4}-\d{2}-\d{2} \d{2}:\d{2}:\d{2}\.\d{3})";
    // LOG is padded to the width of ERROR, so the code begins in the same column for both kinds.
    EXPECT_TRUE(std::regex_match(lines[0], std::regex(stamp + " LOG   0 Tx Power 23"))) << lines[0];
    EXPECT_TRUE(std::regex_match(lines[1], std::regex(stamp + " ERROR 5 two lines"))) << lines[1];
    EXPECT_TRUE(std::regex_match(lines[2], std::regex(stamp + " ERROR -2 negative"))) << lines[2];
    // The split above would not notice a missing break at the end, because getline also returns a
    // last line without one.
    EXPECT_EQ(kora_test::ReadFileBytes(path).back(), '\n');
    // One line from before the file, three from the file and one from after it make five.
    EXPECT_EQ(services->GetLines().size(), 5u);  // read-back keeps every line

    // The parent folder does not exist and is not created on the way, so opening fails.
    EXPECT_FALSE(services->OpenHostLog((folder / "missing/host.log").string()));
}

// A host log that cannot be written whole (here the file-size limit stops
// its lines) is reported, and it is not published: it keeps its temporary name.
TEST(HostLogServices, AHostLogThatCannotBeWrittenIsReportedAndNotPublished) {
    const kora_test::ScratchFolder folder(kora_test::TestRoot(), "host-");
    const std::string temp = (folder / "host.log.tmp").string();
    const std::string final = (folder / "host.log").string();
    auto services = std::make_shared<KORA_LogServices>();
    // The file is opened while the old limit still holds, so opening succeeds and only the later
    // writes can fail.
    ASSERT_TRUE(services->OpenHostLog(temp));
    {
        struct rlimit before {};
        ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
        // A write beyond the size limit raises SIGXFSZ, which by default ends the process; when it
        // is ignored, the write returns an error instead.
        void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);  // a failed write instead of the signal
        struct rlimit small = before;
        // One line takes 66 bytes: 23 for the time stamp, 9 for kind, code and blanks, 33 for the
        // message and the line break. The second line therefore passes 100 bytes. Only the soft
        // limit is lowered, so it can be raised again without privileges.
        small.rlim_cur = 100;
        ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
        for (int i = 0; i < 10; ++i)
            KORA_LogServicesHelper(services).Log("line %d of a log that does not fit", i);
        // The limit and the signal handler belong to the whole process and would affect the tests
        // that follow, so both are put back before the checks.
        setrlimit(RLIMIT_FSIZE, &before);
        signal(SIGXFSZ, handler);
    }
    EXPECT_TRUE(services->HostLogFailed());
    // The failure concerns the file alone; the lines in memory are complete.
    EXPECT_EQ(services->GetLines().size(), 10u);
    std::string error;
    // After a failed write, publishing is refused, and the error names the temporary file so that
    // the user can find what was written.
    EXPECT_FALSE(services->PublishHostLog(final, &error));
    EXPECT_NE(error.find(temp), std::string::npos) << error;
    EXPECT_TRUE(std::filesystem::exists(temp));
    EXPECT_FALSE(std::filesystem::exists(final));
}

// The host log is a file of its own making: a name that exists is refused
// whatever it is (a file, a symbolic link to a file or to nothing, a hard
// link), and nothing is written through it; the finished log is published by
// a rename that never replaces a file.
TEST(HostLogServices, TheHostLogIsCreatedNewAndPublishedWithoutReplacing) {
    namespace fs = std::filesystem;
    const kora_test::ScratchFolder folder(kora_test::TestRoot(), "host-");
    const fs::path victim = folder.Write("victim.txt", "keep me");
    const fs::path temp = folder / "host.log.tmp";
    // One obstacle at the temporary name: plant creates it, and what names the case in a failure
    // message.
    struct Planted {
        const char* what;
        std::function<void()> plant;
    };
    const std::vector<Planted> planted = {
        {"a file", [&] { folder.Write("host.log.tmp", "old"); }},
        {"a symbolic link", [&] { fs::create_symlink(victim, temp); }},
        {"a dangling symbolic link", [&] { fs::create_symlink(folder / "made-through-the-link", temp); }},
        {"a hard link", [&] { fs::create_hard_link(victim, temp); }},
    };
    for (const Planted& p : planted) {
        p.plant();
        auto services = std::make_shared<KORA_LogServices>();
        std::string error;
        // The dangling link is the subtle case: a test for existence that follows links would find
        // nothing there and go on to create the target.
        EXPECT_FALSE(services->OpenHostLog(temp.string(), &error)) << p.what;
        EXPECT_EQ(error,
                  temp.string() + " exists already (a file or a link of that name is never written through)")
            << p.what;
        // Logging after the refused open must not reach a file. The victim would show a write
        // through the symbolic or the hard link, and the target below a write through the dangling
        // one.
        KORA_LogServicesHelper(services).Log("not for the file");
        EXPECT_EQ(kora_test::ReadFileBytes(victim), "keep me") << p.what;
        EXPECT_FALSE(fs::exists(folder / "made-through-the-link")) << p.what;
        // This removes the name or the link and not what it leads to, so the victim is still there
        // for the next case.
        fs::remove(temp);
    }

    // The mask can only be read by setting it, so it is set to zero for a moment and put back at
    // once.
    const mode_t mask = umask(0);
    umask(mask);
    auto services = std::make_shared<KORA_LogServices>();
    ASSERT_TRUE(services->OpenHostLog(temp.string()));
    struct stat info {};
    ASSERT_EQ(stat(temp.c_str(), &info), 0);
    // The expected mode follows the mask of the running user: 0644 under a mask of 022, and 0600
    // under 077.
    EXPECT_EQ(info.st_mode & 0777, 0644 & ~mask);
    KORA_LogServicesHelper(services).Log("kept");
    ASSERT_TRUE(services->PublishHostLog((folder / "host.log").string()));
    EXPECT_FALSE(fs::exists(temp));
    EXPECT_NE(kora_test::ReadFileBytes(folder / "host.log").find("LOG   0 kept\n"), std::string::npos);

    // A file that took the final name meanwhile stays; the log keeps its temporary name.
    ASSERT_TRUE(services->OpenHostLog(temp.string()));
    std::string error;
    // The victim plays the final name that is already taken. The system's text for an existing
    // file appears in the error, and the victim keeps its content.
    EXPECT_FALSE(services->PublishHostLog(victim.string(), &error));
    EXPECT_NE(error.find("File exists"), std::string::npos) << error;
    EXPECT_EQ(kora_test::ReadFileBytes(victim), "keep me");
    EXPECT_TRUE(fs::exists(temp));
    // A temporary name that exists is refused, so the file left by the failed publishing has to go
    // before the next open.
    fs::remove(temp);

    // A log that is not wanted goes.
    ASSERT_TRUE(services->OpenHostLog(temp.string()));
    KORA_LogServicesHelper(services).Log("dropped");
    // Discarding removes the temporary file, although a line has been written to it.
    services->DiscardHostLog();
    EXPECT_FALSE(fs::exists(temp));
}

TEST(HostLogServices, EchoSeesEveryLineAndMayLogAgain) {
    auto services = std::make_shared<KORA_LogServices>();
    std::vector<std::string> echoed;
    bool inEcho = false;
    // The sink is captured by reference. A shared pointer held by the echo would make the sink own
    // itself until the echo is replaced.
    services->SetEcho([&](const KORA_LogLine& line) {
        echoed.push_back(line.text);
        // The text and the flag together let only the first line log again, so the nested call
        // ends after one round.
        if (!inEcho && line.text == "first") {
            inEcho = true;
            // The sink calls the echo from within a write, so this call enters the sink a second
            // time on the same thread. It would hang if a plain lock were held during the echo.
            KORA_LogServicesHelper(services).Log("from the echo");  // must not dead-lock
            inEcho = false;
        }
    });
    KORA_LogServicesHelper(services).Log("first");
    // A null echo switches the passing on off; "quiet" is still kept, which makes three lines but
    // only two echoes.
    services->SetEcho(nullptr);
    KORA_LogServicesHelper(services).Log("quiet");
    EXPECT_EQ(echoed, (std::vector<std::string>{"first", "from the echo"}));
    EXPECT_EQ(services->GetLines().size(), 3u);
}

TEST(HostLogServices, LinesFromManyThreadsArriveWhole) {
    const kora_test::ScratchFolder folder(kora_test::TestRoot(), "host-");
    auto services = std::make_shared<KORA_LogServices>();
    ASSERT_TRUE(services->OpenHostLog((folder / "threads.log").string()));
    // The counter is atomic, so the test does not depend on the sink calling the echo from one
    // thread at a time.
    std::atomic<int> echoes{0};
    services->SetEcho([&](const KORA_LogLine&) { ++echoes; });
    constexpr int kThreads = 8;
    constexpr int kLines = 500;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value, because the loop changes it while the threads
        // run.
        threads.emplace_back([services, t] {
            KORA_LogServicesHelper helper(services);
            for (int i = 0; i < kLines; ++i) {
                // The thread number is written both as the code and in the message, so a line
                // mixed from two threads can be recognised.
                helper.Error(t, "thread %d line %d", t, i);
            }
        });
    }
    for (std::thread& thread : threads) {
        // All writers are finished before the log is closed, otherwise late lines would be missing
        // from the file.
        thread.join();
    }
    services->CloseHostLog();
    EXPECT_EQ(services->GetLines().size(), static_cast<size_t>(kThreads * kLines));
    EXPECT_EQ(echoes.load(), kThreads * kLines);
    std::istringstream text(kora_test::ReadFileBytes((folder / "threads.log").string()));
    // The back-reference \1 requires the code and the thread number in the text to be equal. One
    // digit is enough because the threads are numbered 0 to 7.
    const std::regex whole(R"(\S+ \S+ ERROR (\d) thread \1 line \d+)");
    int count = 0;
    for (std::string line; std::getline(text, line); ++count) {
        ASSERT_TRUE(std::regex_match(line, whole)) << line;
    }
    // Eight threads with 500 lines each give 4000 lines, so none was lost and none was split.
    EXPECT_EQ(count, kThreads * kLines);
}

TEST(HostLogServices, SourceFolderCopyIsBoundedTo1024Bytes) {
    KORA_LogServices services;
    // The buffer is longer than the 1024 bytes that may be written, and its X filling shows how
    // far the copy went.
    char buffer[1100];
    memset(buffer, 'X', sizeof(buffer));
    // The call is not told the size of the buffer, so a caller has to provide 1024 bytes. Without
    // a name set it writes an empty text.
    services.get_SourceFolderName(buffer);
    EXPECT_STREQ(buffer, "");
    services.SetSourceFolderName("C:\\KORA\\Logs");
    services.get_SourceFolderName(buffer);
    EXPECT_STREQ(buffer, "C:\\KORA\\Logs");
    EXPECT_EQ(services.GetSourceFolderName(), "C:\\KORA\\Logs");

    memset(buffer, 'X', sizeof(buffer));
    // The name has 3003 characters; 1023 of them and the terminator are copied.
    services.SetSourceFolderName("C:\\" + std::string(3000, 'd'));
    services.get_SourceFolderName(buffer);
    EXPECT_EQ(strlen(buffer), 1023u);
    for (size_t i = 1024; i < sizeof(buffer); ++i) {
        ASSERT_EQ(buffer[i], 'X') << "byte " << i;
    }
    // A null buffer is accepted; the call only has to return.
    services.get_SourceFolderName(nullptr);
}

TEST(HostLogServices, EquipmentLogAndInstrumentHandlesAreKept) {
    KORA_LogServices services;
    EXPECT_EQ(services.GetEquipLogFile(), nullptr);
    // The standard error stream serves as a ready-made FILE pointer here; the sink has to give
    // back the same pointer.
    services.RegistEquipLogFile(stderr);
    EXPECT_EQ(services.GetEquipLogFile(), stderr);
    services.RegistEquipLogFile(nullptr);
    EXPECT_EQ(services.GetEquipLogFile(), nullptr);

    int first = 11;
    int second = 12;
    services.RegistInstruHandle(&first);
    services.RegistInstruHandle(&second);
    // An address that is already known and a null address add nothing, so two handles remain in
    // the order in which they first came.
    services.RegistInstruHandle(&first);
    services.RegistInstruHandle(nullptr);
    const auto handles = services.GetInstrumentHandleAddresses();
    ASSERT_EQ(handles.size(), 2u);
    first = 42;  // the host reads the handle through the address
    EXPECT_EQ(*handles[0], 42);
    EXPECT_EQ(handles[1], &second);
}

}  // namespace
