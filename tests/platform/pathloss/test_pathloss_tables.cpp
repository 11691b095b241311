// Loss tables: the CSV format, its errors, interpolation and the selection of
// a calibration configuration.

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

#include "KORA_PathLossManager.h"
#include "KORA_Session.h"
#include "kora_test/test_files.h"

namespace {

namespace fs = std::filesystem;

// A fresh folder for the files of one test.
fs::path TestFolder() {
    // GoogleTest gives the current test only while one is running, so this helper must be called
    // from inside a test. Suite and test name form the folder name, for example
    // "PathLossTables.LoadsFilesAndNamesTheFileInErrors", which keeps the files of different tests
    // apart.
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    fs::path folder =
        kora_test::TestRoot() / "pathloss" / (std::string(info->test_suite_name()) + "." + info->name());
    // Missing parent folders are created as well, and a folder that already exists is no error.
    fs::create_directories(folder);
    return folder;
}

fs::path WriteFile(const fs::path& folder, const std::string& name, const std::string& text) {
    const fs::path path = folder / name;
    // ASSERT macros need a function returning void, so a failed write is reported with EXPECT and
    // the path is returned regardless.
    EXPECT_TRUE(kora_test::WriteFileBytes(path, text)) << path;
    return path;
}

// The loss, or the exception text prefixed with "exception: ".
std::string LossText(KORA_PathLossManager& m, const char* label, int path, double freq) {
    // The selection stays in the manager after the helper returns, so a later GetPathLoss in the
    // same test uses this label.
    m.SetCalConfiguration(label);
    double loss = 0.0;
    try {
        m.GetPathLoss(path, freq, loss);
    } catch (const KORA_Exception& e) {
        return std::string("exception: ") + e.get_ExceptionText();
    }
    // Six fixed decimals make losses comparable as text, next to the exception messages: 2.25
    // reads "2.250000".
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.6f", loss);
    return buffer;
}

// NR path 1 rises to a peak at 2000 MHz and falls again, NR path 2 has a single point, and LTE
// reuses path 1 with other losses. Many expected values below are worked out from these rows, so
// changing one means recalculating them.
const char* const kTable =
    "configuration,path,frequency_mhz,loss_db\n"
    "NR,1,3000,2.0\n"  // out of order on purpose
    "NR,1,1000,1.0\n"
    "NR,1,2000,3.0\n"
    "NR,2,700,0.5\n"
    "LTE,1,1000,6.0\n"
    "LTE,1,3000,8.0\n";

class PathLossTables : public ::testing::Test {
  protected:
    // A failed ASSERT leaves this helper but not the calling test, which then goes on with the
    // failure recorded.
    void Load(const std::string& text) {
        std::string error;
        ASSERT_TRUE(m.LoadCalibrationText(text, "cal.csv", error)) << error;
    }
    KORA_Session session;
    KORA_PathLossManager m{&session};
};

TEST_F(PathLossTables, InterpolatesInsideAndTakesTheNearestPointOutside) {
    Load(kTable);
    struct Case {
        const char* label;
        int path;
        double freq;
        double loss;
    };
    // Between two points the loss is linear in frequency: at 1750 MHz it is 1 + (3 - 1) * 750 /
    // 1000 = 2.5 dB, and at 2500 MHz it is 3 - 1 * 500 / 1000 = 2.5 dB. Both need the points
    // sorted by frequency, since the table lists 3000 MHz first.
    const Case cases[] = {
        {"NR", 1, 500.0, 1.0},                            // below the first point
        {"NR", 1, 1000.0, 1.0},                           // on the first point
        {"NR", 1, 1500.0, 2.0},                           // half-way up
        {"NR", 1, 1750.0, 2.5},  {"NR", 1, 2000.0, 3.0},  // an inner point
        {"NR", 1, 2500.0, 2.5},                           // half-way down
        {"NR", 1, 3000.0, 2.0},                           // the last point
        {"NR", 1, 6000.0, 2.0},                           // above the last point
        {"NR", 2, 100.0, 0.5},                            // one point: everywhere the same
        {"NR", 2, 700.0, 0.5},   {"NR", 2, 5000.0, 0.5},
        {"LTE", 1, 2000.0, 7.0},  // the same path in another configuration
        {"LTE", 1, 999.0, 6.0},
    };
    for (const Case& c : cases) {
        m.SetCalConfiguration(c.label);
        double loss = 0.0;
        ASSERT_TRUE(m.GetPathLoss(c.path, c.freq, loss)) << c.label << " " << c.freq;
        // The tolerance leaves room for rounding in the interpolation.
        EXPECT_NEAR(loss, c.loss, 1e-12) << c.label << " path " << c.path << " at " << c.freq;
    }
}

TEST_F(PathLossTables, UnknownConfigurationOrPathThrowsAndLeavesTheLoss) {
    Load(kTable);
    // The preset is no loss found in the table, so reading 7 afterwards proves that the failed
    // call did not write to it.
    double loss = 7.0;
    m.SetCalConfiguration("FR2");
    try {
        m.GetPathLoss(1, 1000.0, loss);
        FAIL() << "no exception";
    } catch (const KORA_Exception& e) {
        EXPECT_STREQ(e.get_ExceptionText(), "unknown calibration configuration 'FR2'");
        EXPECT_EQ(e.get_ExceptionCode(), 0);
    }
    EXPECT_EQ(loss, 7.0);

    EXPECT_EQ(LossText(m, "NR", 3, 1000.0),
              "exception: no calibration points for path 3 of configuration 'NR'");
    // A negative path can be asked for but never loaded, so it ends like any other path without
    // points.
    EXPECT_EQ(LossText(m, "NR", -1, 1000.0),
              "exception: no calibration points for path -1 of configuration 'NR'");
    // Labels match exactly.
    EXPECT_EQ(LossText(m, "nr", 1, 1000.0), "exception: unknown calibration configuration 'nr'");
    EXPECT_EQ(LossText(m, "NR", 1, 0.0),
              "exception: invalid frequency 0 MHz for path 1 of configuration 'NR'");
    // rfind with position 0 tests for a prefix. The check stops before the printed value because
    // the text for a NaN is not the same on all platforms.
    EXPECT_EQ(LossText(m, "NR", 1, std::nan("")).rfind("exception: invalid frequency", 0), 0u);

    // No selection at all while tables are loaded.
    KORA_PathLossManager fresh(&session);
    std::string error;
    ASSERT_TRUE(fresh.LoadCalibrationText(kTable, "cal.csv", error));
    // With tables loaded, a missing selection is an error rather than a loss of 0. A refused null
    // label does not count as a selection either, so the call after it throws too.
    EXPECT_THROW(fresh.GetPathLoss(1, 1000.0, loss), KORA_Exception);
    EXPECT_FALSE(fresh.SetCalConfiguration(nullptr));
    EXPECT_THROW(fresh.GetPathLoss(1, 1000.0, loss), KORA_Exception);
}

TEST_F(PathLossTables, WithoutTablesTheStationIsLossless) {
    EXPECT_FALSE(m.HasCalibration());
    EXPECT_EQ(LossText(m, "anything", 42, 3500.0), "0.000000");
    // The preset 9 shows that the lossless case really writes 0 instead of leaving the variable
    // alone.
    double loss = 9.0;
    EXPECT_TRUE(m.GetPathLoss(1, 1000.0, loss));  // no selection needed either
    EXPECT_EQ(loss, 0.0);
    // A frequency that is no frequency is still refused.
    EXPECT_THROW(m.GetPathLoss(1, -5.0, loss), KORA_Exception);

    Load(kTable);
    EXPECT_TRUE(m.HasCalibration());
    m.ClearCalibration();
    // Clearing the tables brings back the lossless state, in which FR2 is accepted although no
    // table ever held it.
    EXPECT_EQ(LossText(m, "FR2", 1, 1000.0), "0.000000");
}

TEST_F(PathLossTables, AcceptsCommentsPaddingLineEndsAndNumberForms) {
    Load(
        "\xEF\xBB\xBF"
        "# station 4, calibrated 2026-12-01\r\n"
        "\r\n"
        "  configuration , path\t, frequency_mhz , loss_db  \r\n"
        "   # a comment after blanks\n"
        " NR FR1 ,\t01 , +1.5e3 , 2.25\r\n"
        "NR FR1,1,2500.,.75\n"
        "\n"
        "NR FR1,1,3000,0");  // no final line end
    // Blanks around a field are trimmed but the one inside "NR FR1" is kept, so the three data
    // lines fall under one label. Likewise " 01 " is read as path 1.
    EXPECT_EQ(m.GetCalibrationConfigurations(), std::vector<std::string>{"NR FR1"});
    EXPECT_EQ(LossText(m, "NR FR1", 1, 1500.0), "2.250000");
    // 2000 MHz lies half-way between 1500 MHz with 2.25 dB and 2500 MHz with 0.75 dB, which gives
    // 1.5 dB. It confirms that "+1.5e3", "2500." and ".75" were read as these numbers.
    EXPECT_EQ(LossText(m, "NR FR1", 1, 2000.0), "1.500000");
    // This point stands on the last line, which has no line end, and its loss of 0 is the lowest
    // value allowed.
    EXPECT_EQ(LossText(m, "NR FR1", 1, 3000.0), "0.000000");
}

TEST_F(PathLossTables, MalformedFilesAreRefusedWholeAndKeepThePreviousTables) {
    Load(kTable);
    const std::string header = "configuration,path,frequency_mhz,loss_db\n";
    struct Case {
        std::string text;
        std::string error;
    };
    // Each expected error is a prefix of the real one, so some cases stop early. Comment lines
    // count in line numbers. Path 2147483648 is one above the largest accepted value. Frequencies
    // are compared as numbers, which makes 1e3 a duplicate of 1000. The NUL case passes the length
    // 12, 11 characters plus the NUL, because a plain literal would end before it.
    const Case cases[] = {
        {"config,path,frequency_mhz,loss_db\nNR,1,1,1\n",
         "cal.csv:1: expected the header line 'configuration,path,frequency_mhz,loss_db', found "
         "'config,path,frequency_mhz,loss_db'"},
        {"# only a comment\npath,configuration,frequency_mhz,loss_db\n",
         "cal.csv:2: expected the header line"},
        {"NR,1,1000,1.0\n", "cal.csv:1: expected the header line"},
        {"", "cal.csv: missing the header line 'configuration,path,frequency_mhz,loss_db'"},
        {"# nothing\n\n", "cal.csv: missing the header line"},
        {header, "cal.csv: no calibration points"},
        {header + "# none\n", "cal.csv: no calibration points"},
        {header + "NR,1,1000,1.0\nNR,1,1.2.3,1.0\n",
         "cal.csv:3: invalid frequency '1.2.3' (a number of MHz above 0)"},
        {header + "NR,1,1000,abc\n", "cal.csv:2: invalid loss 'abc'"},
        {header + "NR,1,1000,\n", "cal.csv:2: invalid loss ''"},
        {header + "NR,1,1000,1 dB\n", "cal.csv:2: invalid loss '1 dB'"},
        {header + "NR,1,1000,-0.5\n", "cal.csv:2: invalid loss '-0.5' (a number of dB, at least 0"},
        {header + "NR,1,1000,inf\n", "cal.csv:2: invalid loss 'inf'"},
        {header + "NR,1,nan,1\n", "cal.csv:2: invalid frequency 'nan'"},
        {header + "NR,1,0,1\n", "cal.csv:2: invalid frequency '0'"},
        {header + "NR,1,-900,1\n", "cal.csv:2: invalid frequency '-900'"},
        {header + "NR,1.5,1000,1\n", "cal.csv:2: invalid path '1.5' (a whole number from 0 to 2147483647)"},
        {header + "NR,-1,1000,1\n", "cal.csv:2: invalid path '-1'"},
        {header + "NR,2147483648,1000,1\n", "cal.csv:2: invalid path '2147483648'"},
        {header + "NR,99999999999999999999,1000,1\n", "cal.csv:2: invalid path '99999999999999999999'"},
        {header + "NR,1,1000\n",
         "cal.csv:2: expected 4 fields (configuration,path,frequency_mhz,loss_db), found 3"},
        {header + "NR,1,1000,1,extra\n", "cal.csv:2: expected 4 fields"},
        {header + ",1,1000,1\n", "cal.csv:2: empty configuration"},
        {header + "NR,1,1000,1\nNR,1,2000,2\nNR,1,1000.0,3\n",
         "cal.csv:4: duplicate frequency 1000 MHz for path 1 of configuration 'NR' (first on line 2)"},
        {header + "NR,1,1000,1\nNR,1,1e3,1\n", "cal.csv:3: duplicate frequency 1000 MHz"},
        {header + std::string("NR,1,1000,1\0", 12) + "\n", "cal.csv:2: the line holds a NUL character"},
    };
    for (const Case& c : cases) {
        std::string error;
        EXPECT_FALSE(m.LoadCalibrationText(c.text, "cal.csv", error)) << c.text;
        EXPECT_EQ(error.rfind(c.error, 0), 0u) << "got: " << error << "\nexpected: " << c.error;
        // The manager keeps the same text that it returned, so a caller that dropped the error
        // string can still get it.
        EXPECT_EQ(m.GetLastError(), error);
    }
    // The same path or frequency in other configurations and paths is no duplicate.
    std::string error;
    EXPECT_TRUE(m.LoadCalibrationText(header + "NR,1,1000,1\nNR,2,1000,2\nLTE,1,1000,3\n", "ok.csv", error))
        << error;
    // The first data line is valid and the second is not. Nothing of the file may be taken over,
    // so the loader cannot store points in the active tables while it is still reading.
    EXPECT_FALSE(m.LoadCalibrationText(header + "NR,1,1000,1\nNR,1,x,1\n", "cal.csv", error));
    // Still the tables of ok.csv, not a part of the refused file.
    EXPECT_EQ(LossText(m, "NR", 2, 1000.0), "2.000000");
    // 3 dB identifies ok.csv: the table loaded at the start has 6 dB at this point, and the
    // refused file has no LTE at all.
    EXPECT_EQ(LossText(m, "LTE", 1, 1000.0), "3.000000");
}

TEST_F(PathLossTables, AFileLoadReplacesEveryTable) {
    Load(kTable);
    // Loading does not merge: the new file holds no NR or LTE rows, so both labels are gone
    // afterwards.
    Load("configuration,path,frequency_mhz,loss_db\nFR2,1,28000,9\n");
    EXPECT_EQ(m.GetCalibrationConfigurations(), std::vector<std::string>{"FR2"});
    EXPECT_EQ(LossText(m, "NR", 1, 1000.0), "exception: unknown calibration configuration 'NR'");
}

TEST_F(PathLossTables, LoadsFilesAndNamesTheFileInErrors) {
    const fs::path folder = TestFolder();
    std::string error;

    const fs::path good = WriteFile(folder, "good.csv", kTable);
    ASSERT_TRUE(m.LoadCalibrationFile(good.string(), error)) << error;
    // Half-way between 1 dB at 1000 MHz and 3 dB at 2000 MHz. The same value is checked again at
    // the end, after four failed loads.
    EXPECT_EQ(LossText(m, "NR", 1, 1500.0), "2.000000");

    const fs::path bad =
        WriteFile(folder, "bad.csv", "configuration,path,frequency_mhz,loss_db\nNR,one,1,1\n");
    EXPECT_FALSE(m.LoadCalibrationFile(bad.string(), error));
    // Errors from a file start with the path exactly as it was passed in, followed by the line
    // number where a line is at fault.
    EXPECT_EQ(error, bad.string() + ":2: invalid path 'one' (a whole number from 0 to 2147483647)");

    const std::string missing = (folder / "missing.csv").string();
    EXPECT_FALSE(m.LoadCalibrationFile(missing, error));
    EXPECT_EQ(error.rfind(missing + ": cannot open the calibration file", 0), 0u) << error;

    // A folder exists but is no regular file, so it gets its own message, different from that of a
    // missing file.
    EXPECT_FALSE(m.LoadCalibrationFile(folder.string(), error));
    EXPECT_EQ(error, folder.string() + ": not a regular file");

    EXPECT_FALSE(m.LoadCalibrationFile("", error));
    // With no path to name, the message names the setting instead.
    EXPECT_EQ(error, "CalibrationFile needs the path of a calibration file");

    // good.csv is still in force.
    EXPECT_EQ(LossText(m, "NR", 1, 1500.0), "2.000000");
}

TEST_F(PathLossTables, ConfigureLoadsTheCalibrationFileAndRefusesOtherKeys) {
    const fs::path folder = TestFolder();
    const fs::path good = WriteFile(folder, "station.csv", kTable);
    // The call goes through the base class, so this also checks that the manager overrides
    // Configure.
    KORA_Resource& resource = m;  // as the host sees it
    std::string error;

    EXPECT_TRUE(resource.Configure("CalibrationFile", good.string(), error)) << error;
    EXPECT_EQ(LossText(m, "LTE", 1, 2000.0), "7.000000");

    EXPECT_FALSE(resource.Configure("CalibrationFile", (folder / "none.csv").string(), error));
    EXPECT_NE(error.find("none.csv: cannot open the calibration file"), std::string::npos) << error;

    // Keys match exactly, including case. The good file is passed each time, so a refusal can only
    // be due to the key.
    for (const char* key : {"calibrationfile", "PathLossFile", ""}) {
        error.clear();
        EXPECT_FALSE(resource.Configure(key, good.string(), error)) << key;
        EXPECT_EQ(error, std::string("unknown setting '") + key +
                             "' of KORA_RESOURCE_PATHLOSSMANAGER (known: CalibrationFile, CallRecording)");
    }
    // 7 dB is the middle of LTE's 6 dB at 1000 MHz and 8 dB at 3000 MHz, so the tables from
    // station.csv outlived the refused calls.
    EXPECT_EQ(LossText(m, "LTE", 1, 2000.0), "7.000000");
}

TEST_F(PathLossTables, TheExampleCalibrationFileLoads) {
    std::string error;
    // ASSERT matters here: without tables each loss would read as 0 and the checks below would
    // only add misleading failures.
    ASSERT_TRUE(m.LoadCalibrationFile(KORA_PATHLOSS_EXAMPLE_CSV, error)) << error;
    EXPECT_EQ(m.GetCalibrationConfigurations(), std::vector<std::string>{"5GNR_SUB6"});
    // These two results depend on the contents of the example file, so a change to its points for
    // path 4 or 5 may need new values here.
    EXPECT_EQ(LossText(m, "5GNR_SUB6", 4, 1500.0), "1.000000");
    EXPECT_EQ(LossText(m, "5GNR_SUB6", 5, 3500.0), "1.700000");
}

}  // namespace
