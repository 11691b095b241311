// The level rule: validity at the bounds, and the two limit checks that move
// the levels into the tester's window.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "KORA_LogServices.h"
#include "KORA_PathLossManager.h"
#include "KORA_Session.h"

namespace {

// DL path 1 loses 2 dB around 2000 MHz; UL path 2 loses 1.5 dB around 1900 MHz.
const char* const kTable =
    "configuration,path,frequency_mhz,loss_db\n"
    "NR,1,2000,2.0\n"
    "NR,2,1900,1.5\n";

class PathLossLevels : public ::testing::Test {
  protected:
    void SetUp() override {
        session.SetLogServices(sessionLog);
        std::string error;
        ASSERT_TRUE(m.LoadCalibrationText(kTable, "levels.csv", error)) << error;
    }
    std::vector<KORA_LogLine> Lines() const { return services->GetLines(); }

    std::shared_ptr<KORA_LogServices> services = std::make_shared<KORA_LogServices>();
    std::shared_ptr<KORA_LogServices> sessionLog = std::make_shared<KORA_LogServices>();
    KORA_LogServicesHelper log{services};
    KORA_Session session;
    KORA_PathLossManager m{&session};
};

TEST_F(PathLossLevels, DownlinkLevelPlusLossMustLieInsideTheBounds) {
    struct Case {
        double level;
        bool valid;
    };
    // Window -100 .. -20 dBm at the generator, loss 2 dB.
    const Case cases[] = {
        {-102.0, true},   // exactly the lower bound
        {-102.5, false},  // below it
        {-22.0, true},    // exactly the upper bound
        {-21.5, false},   // above it
        {-60.0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.IsDLValidLevel("NR", 1, 2000.0, c.level, -100.0, -20.0), c.valid) << c.level;
    }
}

TEST_F(PathLossLevels, UplinkPowerLessLossMustLieInsideTheBounds) {
    struct Case {
        double power;
        bool valid;
    };
    // Window -50 .. 30 dBm at the analyzer, loss 1.5 dB.
    const Case cases[] = {
        {-48.5, true}, {-49.0, false}, {31.5, true}, {32.0, false}, {0.0, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.IsULValidLevel("NR", 2, 1900.0, c.power, -50.0, 30.0), c.valid) << c.power;
    }
}

TEST_F(PathLossLevels, CombinedCheckNeedsBothDirectionsAndThePeak) {
    struct Case {
        double dlLevel;
        double ulPower;
        double peak;
        bool valid;
    };
    // DL window -100 .. -20, UL window -50 .. 35.
    const Case cases[] = {
        {-60.0, 20.0, 40.0, true},   {-60.0, 26.5, 25.0, true},  // at the tester exactly the peak
        {-60.0, 27.0, 25.0, false},                              // above the peak, inside the UL window
        {-10.0, 20.0, 40.0, false},                              // DL out of range
        {-60.0, 37.0, 40.0, false},                              // UL above its upper bound, below the peak
        {-60.0, -49.0, 40.0, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(m.IsULDLValidLevels("NR", 1, 2000.0, c.dlLevel, "NR", 2, 1900.0, c.ulPower, -100.0, -20.0,
                                      -50.0, 35.0, c.peak),
                  c.valid)
            << c.dlLevel << " " << c.ulPower << " " << c.peak;
    }
}

// A level the manager cannot judge is valid: an invalid level makes several
// reports count a failed check as passed, so an unknown configuration or path,
// a frequency that is not above 0 or a value that is no number must not hide a
// failure. The error line tells what could not be judged.
TEST_F(PathLossLevels, LevelsThatCannotBeJudgedAreValidAndLogged) {
    const double nan = std::nan("");
    EXPECT_TRUE(m.IsDLValidLevel("FR2", 1, 2000.0, -60.0, -100.0, -20.0));
    EXPECT_TRUE(m.IsULValidLevel("NR", 7, 1900.0, 0.0, -50.0, 30.0));
    EXPECT_TRUE(m.IsULValidLevel(nullptr, 2, 1900.0, 0.0, -50.0, 30.0));
    EXPECT_TRUE(m.IsULValidLevel("NR", 2, 0.0, 0.0, -50.0, 30.0));
    EXPECT_TRUE(m.IsDLValidLevel("NR", 1, 2000.0, nan, -100.0, -20.0));
    EXPECT_TRUE(m.IsDLValidLevel("NR", 1, 2000.0, -60.0, nan, -20.0));
    EXPECT_TRUE(
        m.IsULDLValidLevels("NR", 1, 2000.0, -60.0, "NR", 9, 1900.0, 20.0, -100.0, -20.0, -50.0, 35.0, 40.0));
    // The direction that can be judged still decides.
    EXPECT_FALSE(
        m.IsULDLValidLevels("NR", 1, 2000.0, -10.0, "NR", 9, 1900.0, 20.0, -100.0, -20.0, -50.0, 35.0, 40.0));
    EXPECT_FALSE(m.IsULDLValidLevels("FR2", 1, 2000.0, -60.0, "NR", 2, 1900.0, 37.0, -100.0, -20.0, -50.0,
                                     35.0, 40.0));

    // The validity checks take no log helper: errors go to the session's log.
    const std::vector<KORA_LogLine> lines = sessionLog->GetLines();
    ASSERT_EQ(lines.size(), 9u);
    for (const KORA_LogLine& line : lines) {
        EXPECT_EQ(line.kind, KORA_LogKind::Error) << line.text;
    }
    EXPECT_EQ(lines[0].text,
              "IsDLValidLevel: DL level cannot be judged: unknown calibration configuration 'FR2'");
    EXPECT_EQ(
        lines[1].text,
        "IsULValidLevel: UL level cannot be judged: no calibration points for path 7 of configuration 'NR'");
    EXPECT_EQ(
        lines[3].text,
        "IsULValidLevel: UL level cannot be judged: invalid frequency 0 MHz for path 2 of configuration "
        "'NR'");
    EXPECT_EQ(
        lines[6].text,
        "IsULDLValidLevels: UL level cannot be judged: no calibration points for path 9 of configuration "
        "'NR'");
    EXPECT_EQ(m.GetLastError(), lines.back().text);

    // Without tables every path is lossless and judged as such.
    m.ClearCalibration();
    EXPECT_TRUE(m.IsDLValidLevel("FR2", 5, 2000.0, -20.0, -100.0, -20.0));
    EXPECT_FALSE(m.IsDLValidLevel("FR2", 5, 2000.0, -19.0, -100.0, -20.0));
}

TEST_F(PathLossLevels, DownlinkLimitCheckMovesTheLevelIntoTheWindowLessMargin) {
    // Generator window -100 .. -20 with margin 5: -95 .. -25 at the generator,
    // -97 .. -27 requested levels with the 2 dB loss.
    struct Case {
        double requested;
        double margin;
        double expected;
        bool unchanged;
    };
    const Case cases[] = {
        {-60.0, 5.0, -60.0, true},   {-97.0, 5.0, -97.0, true},  // on the edge
        {-27.0, 5.0, -27.0, true},   {-120.0, 5.0, -97.0, false},
        {-26.0, 5.0, -27.0, false},  {-10.0, 0.0, -22.0, false},  // no margin: the bound itself
        {-10.0, -3.0, -22.0, false},                              // a negative margin counts as 0
        {-30.0, 50.0, -62.0, false},  // no room left: the centre (-60 at the generator)
    };
    for (const Case& c : cases) {
        double level = c.requested;
        EXPECT_EQ(m.DL_Limit_Check(&log, "NR", 1, 2000.0, level, -100.0, -20.0, c.margin), c.unchanged)
            << c.requested << " margin " << c.margin;
        EXPECT_DOUBLE_EQ(level, c.expected) << c.requested << " margin " << c.margin;
    }
    // One Log line per change, none for an unchanged level.
    const std::vector<KORA_LogLine> lines = Lines();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[0].kind, KORA_LogKind::Log);
    EXPECT_EQ(lines[0].text,
              "DL_Limit_Check: DL level of 'NR' path 1 at 2000 MHz changed from -120.000 dBm to -97.000 dBm "
              "(loss 2.000 dB, generator window -95.000 to -25.000 dBm)");
    EXPECT_TRUE(sessionLog->GetLines().empty());  // a helper was given
}

TEST_F(PathLossLevels, DownlinkLimitCheckLeavesWhatItCannotJudge) {
    struct Case {
        const char* label;
        unsigned int path;
        double lower;
        double upper;
        const char* error;
    };
    const Case cases[] = {
        {"FR2", 1, -100.0, -20.0,
         "DL_Limit_Check: DL level -150 dBm left unchanged: unknown calibration configuration 'FR2'"},
        {"NR", 3, -100.0, -20.0,
         "DL_Limit_Check: DL level -150 dBm left unchanged: no calibration points for path 3 of "
         "configuration "
         "'NR'"},
        {"NR", 1, -20.0, -100.0,
         "DL_Limit_Check: DL level -150 dBm left unchanged: the lower limit -20.000 dBm is above the upper "
         "limit "
         "-100.000 dBm"},
        {"NR", 1, std::nan(""), -20.0,
         "DL_Limit_Check: DL level -150 dBm left unchanged: a limit or the margin is not a finite number"},
    };
    for (const Case& c : cases) {
        services->ClearLines();
        double level = -150.0;
        EXPECT_FALSE(m.DL_Limit_Check(&log, c.label, c.path, 2000.0, level, c.lower, c.upper, 5.0));
        EXPECT_EQ(level, -150.0);
        const std::vector<KORA_LogLine> lines = Lines();
        ASSERT_EQ(lines.size(), 1u);
        EXPECT_EQ(lines[0].kind, KORA_LogKind::Error);
        EXPECT_EQ(lines[0].code, 0);
        EXPECT_EQ(lines[0].text, c.error);
    }
}

TEST_F(PathLossLevels, NullLogHelperWritesToTheSessionLogOrNowhere) {
    double level = -150.0;
    EXPECT_FALSE(m.DL_Limit_Check(nullptr, "NR", 1, 2000.0, level, -100.0, -20.0, 5.0));
    EXPECT_EQ(level, -97.0);
    ASSERT_EQ(sessionLog->GetLines().size(), 1u);

    KORA_PathLossManager detached(nullptr);  // no session: the lines go nowhere
    level = -150.0;
    EXPECT_FALSE(detached.DL_Limit_Check(nullptr, "NR", 1, 2000.0, level, -100.0, -20.0, 5.0));
    EXPECT_EQ(level, -95.0);  // lossless
}

TEST_F(PathLossLevels, UplinkDownlinkLimitCheckMovesBothLevels) {
    // UL: window -50 .. 35, peak 28, margin 5 -> -45 .. 23 at the analyzer;
    // loss 1.5 dB, so powers -43.5 .. 24.5 stay.
    struct Case {
        double dlRequested;
        double ulPower;
        double dlExpected;
        double ulLevelExpected;
        double ulPowerExpected;
        bool unchanged;
        size_t logLines;
    };
    const Case cases[] = {
        {-60.0, 10.0, -60.0, 10.0, 10.0, true, 0},
        {-60.0, 24.5, -60.0, 24.5, 24.5, true, 0},   // on the edge
        {-60.0, 30.0, -60.0, 24.5, 24.5, false, 1},  // above the peak less margin
        {-60.0, -60.0, -60.0, -43.5, -43.5, false, 1},
        {-120.0, 10.0, -97.0, 10.0, 10.0, false, 1},  // only the downlink moves
        {-10.0, 40.0, -27.0, 24.5, 24.5, false, 2},
    };
    for (const Case& c : cases) {
        services->ClearLines();
        double dlLevel = c.dlRequested;
        double ulLevel = 30.0;  // preset as the callers do; always overwritten with the power
        double ulPower = c.ulPower;
        EXPECT_EQ(m.ULDL_Limit_Check(&log, "NR", 1, 2000.0, dlLevel, "NR", 2, 1900.0, ulLevel, ulPower,
                                     -100.0, -20.0, -50.0, 35.0, 5.0, 28.0),
                  c.unchanged)
            << c.dlRequested << " " << c.ulPower;
        EXPECT_DOUBLE_EQ(dlLevel, c.dlExpected);
        EXPECT_DOUBLE_EQ(ulLevel, c.ulLevelExpected);
        EXPECT_DOUBLE_EQ(ulPower, c.ulPowerExpected);
        EXPECT_EQ(Lines().size(), c.logLines);
    }
    EXPECT_EQ(Lines().back().text,
              "ULDL_Limit_Check: UL power of 'NR' path 2 at 1900 MHz changed from 40.000 dBm to 24.500 dBm "
              "(loss 1.500 dB, level at the tester 23.000 dBm, analyzer window -45.000 to 23.000 dBm)");
}

TEST_F(PathLossLevels, UplinkDownlinkLimitCheckHandlesEachDirectionAlone) {
    // The downlink path is unknown: it stays, the uplink is still corrected.
    double dlLevel = -150.0;
    double ulLevel = 30.0;
    double ulPower = 40.0;
    EXPECT_FALSE(m.ULDL_Limit_Check(&log, "NR", 4, 2000.0, dlLevel, "NR", 2, 1900.0, ulLevel, ulPower, -100.0,
                                    -20.0, -50.0, 35.0, 5.0, 40.0));
    EXPECT_EQ(dlLevel, -150.0);
    EXPECT_DOUBLE_EQ(ulLevel, 31.5);
    EXPECT_DOUBLE_EQ(ulPower, 31.5);
    std::vector<KORA_LogLine> lines = Lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].kind, KORA_LogKind::Error);
    EXPECT_EQ(lines[1].kind, KORA_LogKind::Log);

    // The uplink cannot be judged (peak below the lower limit): ulLevel and
    // ulPower stay as they were.
    services->ClearLines();
    dlLevel = -60.0;
    ulLevel = 30.0;
    ulPower = 40.0;
    EXPECT_FALSE(m.ULDL_Limit_Check(&log, "NR", 1, 2000.0, dlLevel, "NR", 2, 1900.0, ulLevel, ulPower, -100.0,
                                    -20.0, -50.0, 35.0, 5.0, -60.0));
    EXPECT_EQ(dlLevel, -60.0);
    EXPECT_EQ(ulLevel, 30.0);
    EXPECT_EQ(ulPower, 40.0);
    lines = Lines();
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(
        lines[0].text,
        "ULDL_Limit_Check: UL power 40 dBm left unchanged: the lower limit -50.000 dBm is above the upper "
        "limit -60.000 dBm");
}

TEST_F(PathLossLevels, LevelsAfterTheLimitCheckAreValid) {
    // Whatever the request, what the limit check returns passes the validity
    // check with the same limits (also with no margin, where rounding matters).
    std::string error;
    ASSERT_TRUE(
        m.LoadCalibrationText("configuration,path,frequency_mhz,loss_db\n"
                              "NR,1,1000,0.1\nNR,1,3000,3.7\nNR,2,1000,0.3\nNR,2,3000,2.9\n",
                              "odd.csv", error));
    const double requests[] = {-200.0, -145.1, -100.03, -33.3, 0.7, 12.345, 33.3, 60.0};
    const double freqs[] = {999.9, 1234.567, 2999.99, 3456.7};
    for (double margin : {0.0, 0.3, 5.0}) {
        for (double freq : freqs) {
            for (double dl : requests) {
                for (double ul : requests) {
                    double dlLevel = dl;
                    double ulLevel = 0.0;
                    double ulPower = ul;
                    m.ULDL_Limit_Check(&log, "NR", 1, freq, dlLevel, "NR", 2, freq, ulLevel, ulPower, -145.0,
                                       0.0, -64.0, 35.0, margin, 35.0);
                    EXPECT_TRUE(m.IsULDLValidLevels("NR", 1, freq, dlLevel, "NR", 2, freq, ulPower, -145.0,
                                                    0.0, -64.0, 35.0, 35.0))
                        << margin << " " << freq << " " << dl << " " << ul;
                    // A second check finds nothing left to change.
                    EXPECT_TRUE(m.ULDL_Limit_Check(&log, "NR", 1, freq, dlLevel, "NR", 2, freq, ulLevel,
                                                   ulPower, -145.0, 0.0, -64.0, 35.0, margin, 35.0));
                }
            }
        }
    }
}

}  // namespace
