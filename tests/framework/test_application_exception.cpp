/*
 * Checks the application exception: how an error name selects its category, what its accessors and
 * copies carry, which handlers catch it, and how it is reported. The category tests compare
 * hand-picked names and then the whole of ErrorNames::CATEGORY_LISTS with what the constructor and
 * SetErrorName work out. The report tests install a RecordingReporter through a ReporterScope, so
 * that the calls Report makes can be compared in order. The reporter is state shared by the
 * process, and the last test needs it to be null, which is why each scope puts the previous one
 * back.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <exception>
#include <stdexcept>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "ApplicationException.h"
#include "ErrorNames.h"

namespace {

static_assert(std::has_virtual_destructor_v<CApplicationException>);
// Handlers for std::exception therefore pass it by; code that must stop it needs a handler of its
// own type or a catch-all.
static_assert(!std::is_base_of_v<std::exception, CApplicationException>);

TEST(FrameworkAppException, CategoryOfAnErrorName) {
    // Near-identical names show that only a listed name counts, not the words in it:
    // AGPS_LOST_TRACK gives 1 but CGPS_LOST_TRACK gives 0, and GENERAL_NV_READ_ERROR gives 4 but
    // GENERAL_NV_WRITE_ERROR gives 0. An unlisted or empty name is accepted and falls to category
    // 0.
    const struct {
        const char* name;
        std::int32_t category;
        const char* categoryName;
    } cases[] = {
        {"NR5G_CALL_FAILURE", 1, "CALL_EXCEPTION"},
        {"AGPS_LOST_TRACK", 1, "CALL_EXCEPTION"},
        {"CGPS_LOST_TRACK", 0, "GENERAL_EXCEPTION"},
        {"CDMA2000_MeasurementTimeout", 2, "MEASUREMENT_EXCEPTION"},
        {"MEASUREMENT_TIME_OUT", 0, "GENERAL_EXCEPTION"},
        {"RFCAL_MEASUREMENT_TIME_OUT", 0, "GENERAL_EXCEPTION"},
        {"GPS_EMULATOR_FAILED_RUN", 3, "TESTENVIRONMENT_EXCEPTION"},
        {"GENERAL_NV_READ_ERROR", 4, "PHONE_EXCEPTION"},
        {"GENERAL_NV_WRITE_ERROR", 0, "GENERAL_EXCEPTION"},
        {"GENERAL_CONFIG_NO_GET", 0, "GENERAL_EXCEPTION"},
        // Exact and case-sensitive.
        {"nr5g_call_failure", 0, "GENERAL_EXCEPTION"},
        {"NR5G_CALL_FAILURE ", 0, "GENERAL_EXCEPTION"},
        {"not one of the names", 0, "GENERAL_EXCEPTION"},
        {"", 0, "GENERAL_EXCEPTION"},
    };
    for (const auto& c : cases) {
        const CApplicationException e(c.name, "text");
        EXPECT_EQ(e.GetCategory(), c.category) << '"' << c.name << '"';
        EXPECT_EQ(e.GetCategoryName(), c.categoryName) << '"' << c.name << '"';
        // Must return without throwing, for unlisted names too, and leave the error name as it was
        // given.
        e.CheckCategory();
        EXPECT_EQ(e.GetErrorName(), c.name);
    }
}

TEST(FrameworkAppException, EveryListedNameHasItsListsCategory) {
    // A list's position fixes its category: index 0 holds category 1, index 3 category 4, and 0 is
    // left for names in no list. Reordering the lists renumbers the categories, and a name in two
    // lists would fail here for one of them.
    for (std::size_t i = 0; i < std::size(ErrorNames::CATEGORY_LISTS); ++i) {
        // Each list ends with a null pointer, which is what stops this loop.
        for (const char* const* entry = ErrorNames::CATEGORY_LISTS[i]; *entry != nullptr; ++entry) {
            EXPECT_EQ(CApplicationException(*entry, "").GetCategory(), static_cast<std::int32_t>(i + 1))
                << *entry;
        }
    }
    CApplicationException e("CGPS_PHONE_RESET_DETECTED", "");
    EXPECT_EQ(e.GetCategory(), 4);
    // Changing the name must work out the category afresh, here from 4 to 1, rather than keep the
    // one from construction.
    e.SetErrorName("WCDMA_CALL_DROPPED");
    EXPECT_EQ(e.GetCategory(), 1);
}

// Each test runs in a process of its own, so these threads build the first
// exceptions of the process and race for the one-time fill.
TEST(FrameworkAppException, FirstConstructionsOnSeveralThreadsAllSeeTheFilledSets) {
    std::atomic<bool> go{false};
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&] {
            // Holds the threads back until all eight exist, so that their constructions overlap
            // instead of the first finishing before the last has started.
            while (!go.load()) {
                std::this_thread::yield();
            }
            // A thread that looked the name up in sets not yet filled would get 0 here, the
            // category of an unlisted name.
            if (CApplicationException("LTE_CALL_FAILURE", "").GetCategory() != 1) {
                ++wrong;
            }
        });
    }
    go = true;
    for (std::thread& thread : threads) {
        thread.join();
    }
    EXPECT_EQ(wrong.load(), 0);
}

TEST(FrameworkAppException, AccessorsAndCopiesCarryAllFiveFields) {
    CApplicationException e("GENERAL_CONFIG_NO_GET", "IPC: key", "globalrepository\\IPCMap", 120, "info");
    std::int32_t line = 0;
    EXPECT_EQ(e.GetFile(line), "globalrepository\\IPCMap");
    EXPECT_EQ(line, 120);
    EXPECT_EQ(e.GetFunctionInfo(), "info");
    // Reset before each accessor, so that a 120 left by the previous call cannot pass for this
    // one's answer.
    line = 0;
    EXPECT_EQ(e.GetFileAndLine(line), "globalrepository\\IPCMap");
    EXPECT_EQ(line, 120);
    std::string file = "caller's text";
    line = 0;
    // Comparing addresses shows that the caller's own string is filled and returned by reference,
    // not a copy.
    EXPECT_EQ(&e.GetLocation(file, line), &file);
    EXPECT_EQ(file, "globalrepository\\IPCMap");
    EXPECT_EQ(line, 120);

    e.SetText("changed");
    e.SetFunctionInfo("other");
    try {
        // Throwing a named object copies it, so the handler sees the copy, which must hold the
        // changed text and function info along with the untouched name and place.
        throw e;
    } catch (const CApplicationException& caught) {
        EXPECT_EQ(caught.GetErrorName(), "GENERAL_CONFIG_NO_GET");
        EXPECT_EQ(caught.GetText(), "changed");
        EXPECT_EQ(caught.GetFunctionInfo(), "other");
        line = 0;
        EXPECT_EQ(caught.GetFile(line), "globalrepository\\IPCMap");
        EXPECT_EQ(line, 120);
    }

    const CApplicationException placeless(GENERAL_EXCEPTION, "text");
    EXPECT_EQ(placeless.GetFile(line), "");
    // The variable still held 120, so the -1 that stands for no line was written by GetFile.
    EXPECT_EQ(line, -1);
    EXPECT_EQ(placeless.GetFunctionInfo(), "");
}

TEST(FrameworkAppException, OnlyItsOwnHandlerCatchesIt) {
    bool caughtAsItself = false;
    try {
        // The inner handler must be skipped for the exception to reach the outer one; if it
        // matched, the flag would stay false as well.
        try {
            throw CApplicationException(GENERAL_EXCEPTION, "x");
        } catch (const std::exception&) {
            ADD_FAILURE() << "caught as a standard exception";
        }
    } catch (const CApplicationException&) {
        caughtAsItself = true;
    }
    EXPECT_TRUE(caughtAsItself);
}

TEST(FrameworkAppException, ReportTextGainsTheFileLineOnlyWithALine) {
    EXPECT_EQ(CApplicationException("GENERAL_EXCEPTION", "no place").GetReportText(),
              "GENERAL_EXCEPTION:  no place");
    // The place goes on a second line, and the text labelled "Function info" there is the file
    // argument, not what GetFunctionInfo returns.
    EXPECT_EQ(
        CApplicationException("GENERAL_CONFIG_NO_GET", "HMap: key", "utilities\\DataSet\\HeterogenousMap", 55)
            .GetReportText(),
        "GENERAL_CONFIG_NO_GET:  HMap: key\n   Function info: utilities\\DataSet\\HeterogenousMap  Line: 55");
    // A file without a line is not shown.
    EXPECT_EQ(CApplicationException("GENERAL_EXCEPTION", "t", "file", -1).GetReportText(),
              "GENERAL_EXCEPTION:  t");
}

class RecordingReporter : public IApplicationExceptionReporter {
  public:
    explicit RecordingReporter(bool suppressed, bool failing = false)
        : m_suppressed(suppressed), m_failing(failing) {}
    bool IsModalDialogSuppressed() override {
        // Recorded before the possible throw, so a failing reporter still shows that it was asked.
        m_calls.push_back("suppressed?");
        if (m_failing) {
            throw CApplicationException(GENERAL_EXCEPTION, "repository failed to load");
        }
        return m_suppressed;
    }
    void ShowModalError(const std::string& text) override { m_calls.push_back("box:" + text); }
    void LogError(const std::string& text, bool newline) override {
        // The newline flag is recorded as a visible backslash and n, so the expected strings check
        // it too.
        m_calls.push_back("log:" + text + (newline ? "\\n" : ""));
    }
    std::vector<std::string> m_calls;

  private:
    bool m_suppressed;
    bool m_failing;
};

// Installs a reporter for one test and restores the previous one.
class ReporterScope {
  public:
    explicit ReporterScope(IApplicationExceptionReporter* r)
        : m_previous(SetApplicationExceptionReporter(r)) {}
    ~ReporterScope() { SetApplicationExceptionReporter(m_previous); }
    ReporterScope(const ReporterScope&) = delete;
    ReporterScope& operator=(const ReporterScope&) = delete;

  private:
    IApplicationExceptionReporter* m_previous;
};

TEST(FrameworkAppException, ReportShowsABoxUnlessSuppressedAndAlwaysLogs) {
    CApplicationException e("GENERAL_STOPPED_BY_USER", "Test stopped by user");
    {
        RecordingReporter shown(false);
        // Declared after the reporter, so it is destroyed first and the installed pointer never
        // outlives its object.
        ReporterScope scope(&shown);
        e.Report();
        const std::vector<std::string> expected = {"suppressed?",
                                                   "box:GENERAL_STOPPED_BY_USER:  Test stopped by user",
                                                   "log:GENERAL_STOPPED_BY_USER:  Test stopped by user\\n"};
        EXPECT_EQ(shown.m_calls, expected);
    }
    {
        RecordingReporter suppressed(true);
        ReporterScope scope(&suppressed);
        e.Report();
        const std::vector<std::string> expected = {"suppressed?",
                                                   "log:GENERAL_STOPPED_BY_USER:  Test stopped by user\\n"};
        EXPECT_EQ(suppressed.m_calls, expected);
    }
    {
        RecordingReporter failing(false, true);
        ReporterScope scope(&failing);
        // An exception from the suppression query leaves Report at once: neither the box nor the
        // log line follows.
        EXPECT_THROW(e.Report(), CApplicationException);
        EXPECT_EQ(failing.m_calls, std::vector<std::string>{"suppressed?"});
    }
}

TEST(FrameworkAppException, ReportWithoutAFrameworkWritesTheErrorLineToStderr) {
    // With a reporter installed the text would go there and not to stderr, so the test stops here
    // unless none is set.
    ASSERT_EQ(GetApplicationExceptionReporter(), nullptr);
    testing::internal::CaptureStderr();
    CApplicationException("GENERAL_EXCEPTION", "MSXML is not installed.", "f", 3).Report();
    EXPECT_EQ(testing::internal::GetCapturedStderr(),
              "GENERAL_EXCEPTION:  MSXML is not installed.\n   Function info: f  Line: 3\n");
}

}  // namespace
