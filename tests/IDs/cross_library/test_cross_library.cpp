// Two libraries built from the same basics keep separate tables and singletons,
// export none of them, and still catch each other's exceptions by type.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApplicationException.h"
#include "BRIX_Exception.h"
#include "BandHelper_names_tables.h"
#include "ErrorNames.h"
#include "basics_library.h"
#include "kora_test/scoped_library.h"

namespace {

// Keeps the texts passed to LogError in order of arrival. ShowModalError discards its text, so a
// report sent that way would leave m_lines short and fail the comparisons.
class RecordingReporter : public IApplicationExceptionReporter {
  public:
    bool IsModalDialogSuppressed() override { return true; }
    void ShowModalError(const std::string&) override {}
    void LogError(const std::string& text, bool) override { m_lines.push_back(text); }
    std::vector<std::string> m_lines;
};

TEST(BasicsCrossLibrary, EachLibraryHasItsOwnTables) {
    const void* own = BandHelperNameTables::kRFModeBandTypes.data();
    EXPECT_NE(test_basics_a_rf_mode_table(), test_basics_b_rf_mode_table());
    EXPECT_NE(test_basics_a_rf_mode_table(), own);
    EXPECT_NE(test_basics_b_rf_mode_table(), own);
    EXPECT_NE(test_basics_a_call_list(), test_basics_b_call_list());

    // Same values everywhere.
    for (const char* name : {"NR5G_CALL_FAILURE", "CDMA2000_MeasurementTimeout", "GPS_EMULATOR_FAILED_RUN",
                             "GENERAL_NV_READ_ERROR", "MEASUREMENT_TIME_OUT"}) {
        // The expected category comes from the test program's own copy of the code, so the test
        // demands agreement between three copies without fixing the numbers.
        const std::int32_t here = CApplicationException(name, "").GetCategory();
        EXPECT_EQ(test_basics_a_category_of(name), here) << name;
        EXPECT_EQ(test_basics_b_category_of(name), here) << name;
    }
}

TEST(BasicsCrossLibrary, ASingletonChangedInOneLibraryIsNotSeenInTheOther) {
    RecordingReporter inA;
    RecordingReporter inB;
    // The setter returns the reporter it replaces, so null here shows that none was installed in
    // this library before.
    ASSERT_EQ(test_basics_a_set_reporter(&inA), nullptr);

    test_basics_a_report("GENERAL_EXCEPTION", "from a");
    // Capture starts after the report through a, so the captured text can only hold what b's
    // report writes.
    testing::internal::CaptureStderr();
    test_basics_b_report("GENERAL_EXCEPTION", "from b");  // b has no reporter: stderr
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "GENERAL_EXCEPTION:  from b\n");
    EXPECT_EQ(GetApplicationExceptionReporter(), nullptr);  // nor has the test program
    EXPECT_EQ(inA.m_lines, std::vector<std::string>{"GENERAL_EXCEPTION:  from a"});

    ASSERT_EQ(test_basics_b_set_reporter(&inB), nullptr);
    test_basics_b_report("GENERAL_EXCEPTION", "from b again");
    // Still one line: b's second report went to b's own reporter and did not reach the one
    // installed in a.
    EXPECT_EQ(inA.m_lines.size(), 1u);
    EXPECT_EQ(inB.m_lines, std::vector<std::string>{"GENERAL_EXCEPTION:  from b again"});

    // Each call checks which reporter was installed and also removes it. Both reporters are locals
    // of this test, so neither library may keep its pointer after the test returns.
    EXPECT_EQ(test_basics_a_set_reporter(nullptr), &inA);
    EXPECT_EQ(test_basics_b_set_reporter(nullptr), &inB);
}

TEST(BasicsCrossLibrary, EachLibraryHoldsTheFormatterVariantItWasBuiltWith) {
    char text[64];
    // Value 8 tells the variants apart: a writes a fallback name, while b leaves the output
    // untouched and the seeded "previous" comes back. For -1, b does write a name.
    test_basics_a_format_callback_event(8, text, sizeof text);
    EXPECT_STREQ(text, "UnknownEvent");
    test_basics_b_format_callback_event(8, text, sizeof text);
    EXPECT_STREQ(text, "previous");
    test_basics_b_format_callback_event(-1, text, sizeof text);
    EXPECT_STREQ(text, "ForgetAllCallbacks");
    // A size of 5 leaves room for 4 characters and the terminator, so the return value is the
    // length after cutting, not the full length.
    EXPECT_EQ(test_basics_a_format_callback_event(0, text, 5), 4u);  // cut, never overflowed
    EXPECT_STREQ(text, "Afte");
}

TEST(BasicsCrossLibrary, ExceptionsAreCaughtByTypeAcrossLibraries) {
    try {
        test_basics_a_throw_brix(1);
        // Reached only when the call returns normally; without it a missing exception would pass
        // unnoticed.
        ADD_FAILURE() << "RF mode 1 converted";
    } catch (const CBRIX_Exception& e) {
        EXPECT_EQ(e.GetErrorName(), "GENERAL_EXCEPTION");
        EXPECT_NE(e.GetText().find("Technology:\"ANALOG\"."), std::string::npos);
    }
    try {
        test_basics_b_throw_app("LTE_CALL_FAILURE");
        ADD_FAILURE() << "nothing thrown";
    } catch (const CApplicationException& e) {
        EXPECT_EQ(e.GetErrorName(), "LTE_CALL_FAILURE");
        EXPECT_EQ(e.GetCategory(), 1);
    }

    // The thrower of one library is handed to the catcher of the other, so the exception crosses a
    // library boundary between throw and catch. A result of 1 requires matching fields as well as
    // the type.
    EXPECT_EQ(test_basics_b_catch_brix(&test_basics_a_throw_brix, 98), 1);
    EXPECT_EQ(test_basics_a_catch_brix(&test_basics_b_throw_brix, 1), 1);
    EXPECT_EQ(test_basics_a_catch_brix(&test_basics_b_throw_brix, 126), 0);  // n1 converts
    EXPECT_EQ(test_basics_a_catch_app(&test_basics_b_throw_app, "GENERAL_CONFIG_NO_GET"), 1);
    EXPECT_EQ(test_basics_b_catch_app(&test_basics_a_throw_app, "GENERAL_STOPPED_BY_USER"), 1);
    // The two exception types stay apart across libraries too.
    EXPECT_EQ(test_basics_a_catch_app(
                  [](const char*) { throw CBRIX_Exception("GENERAL_EXCEPTION", "", "", -1); }, "x"),
              -1);
}

TEST(BasicsCrossLibrary, LibrariesExportOnlyTheirEntryPoints) {
    for (const char* library : {"libtest_basics_a.so", "libtest_basics_b.so"}) {
        // RTLD_NOLOAD opens a library only if it is already in the process, so this inspects the
        // copies the tests above have used and never loads a new one.
        const kora_test::ScopedLibrary loaded(library, RTLD_NOW | RTLD_NOLOAD);
        ASSERT_TRUE(loaded.loaded()) << library;
        // Skips the 3 characters of "lib" and takes the 13 of "test_basics_a"; a library name of
        // another length needs other numbers.
        const std::string prefix = std::string(library).substr(3, 13);  // test_basics_a
        // Shows that the lookup does find an exported symbol, which gives the negative results
        // below their meaning.
        EXPECT_TRUE(loaded.Exports((prefix + "_rf_mode_table").c_str())) << library;
        // Mangled names encode parameter types, so a changed signature must be carried over here,
        // or the check looks for a symbol that no longer exists. The _ZTI entries are type
        // information: catching by type must work without these libraries exporting it.
        for (const char* hidden :
             {"_ZN11CBandHelper10BandToNameB5cxx11Ei", "_ZN11CBandHelper16RFModeToBandTypeEi",
              "_ZN15CBRIX_ExceptionD1Ev", "_ZN21CApplicationExceptionD1Ev", "_ZTI15CBRIX_Exception",
              "_ZTI21CApplicationException",
              "_Z31SetApplicationExceptionReporterP29IApplicationExceptionReporter",
              "_ZN10ErrorNames12CategoryNameEi"}) {
            EXPECT_FALSE(loaded.Exports(hidden)) << library << " exports " << hidden;
        }
    }
}

}  // namespace
