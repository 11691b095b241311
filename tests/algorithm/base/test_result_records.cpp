// What the handset plug-in records in the active carrier's handset record
// (timed commands, no-tone spurs) and the self-test switches it asks for.

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "algorithm_station.h"

using namespace algorithm_test;

// Each part builds on the records the one before it left, so the counts and totals below depend on
// the order of the calls.
TEST(ResultRecords, CommandTimesGoToTheActiveCarrier) {
    Station station;
    Measure m(&station.session);
    // Zero, negative and NaN times must leave both the list and the total alone. NaN needs its own
    // case: it compares false with every number, so a plain "<= 0" test would let it through, and
    // one NaN added to the total would make it NaN for good.
    m.AddCmdExeTime(0.0, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);
    m.AddCmdExeTime(-1.0, KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);
    m.AddCmdExeTime(std::nan(""), KORA_FTM_RFT_CMD_TX_ON, KORA_SEGMENT_MEASURE);
    EXPECT_TRUE(m.Mobile()[0].m_CmdExeTimes.empty());
    EXPECT_EQ(m.Mobile()[0].m_TotalCmdExeTime, 0.0);

    // Equal times are not merged: each call appends its own entry with its command and segment,
    // and the total grows to 12.5 + 12.5 = 25.0.
    m.AddCmdExeTime(12.5, KORA_FTM_RFT_CMD_RADIO_CONFIGURE, KORA_SEGMENT_START_CALL);
    m.AddCmdExeTime(12.5, KORA_FTM_RFT_CMD_WAIT, KORA_SEGMENT_START_CALL);
    // ASSERT rather than EXPECT, because the lines below index element 1.
    ASSERT_EQ(m.Mobile()[0].m_CmdExeTimes.size(), 2u);
    EXPECT_DOUBLE_EQ(m.Mobile()[0].m_TotalCmdExeTime, 25.0);
    EXPECT_EQ(m.Mobile()[0].m_CmdExeTimes[1].m_CmdType, KORA_FTM_RFT_CMD_WAIT);
    EXPECT_EQ(m.Mobile()[0].m_CmdExeTimes[1].m_Segment, KORA_SEGMENT_START_CALL);

    // SCC2 moves recording to index 2. Carrier 0 keeps its two entries, and carrier 2 starts its
    // own list and total.
    m.Deliver({{"NR_CARRIER", "SCC2"}});
    m.AddCmdExeTime(3.0, KORA_FTM_RFT_CMD_TX_MEASURE, KORA_SEGMENT_MEASURE);
    EXPECT_EQ(m.Mobile()[0].m_CmdExeTimes.size(), 2u);
    EXPECT_EQ(m.Mobile()[2].m_CmdExeTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(m.Mobile()[2].m_TotalCmdExeTime, 3.0);

    m.Inputs().m_ActiveCarrier = 10;  // written past the parsers: logged, nothing recorded
    m.AddCmdExeTime(3.0, KORA_FTM_RFT_CMD_TX_MEASURE, KORA_SEGMENT_MEASURE);
    // The whole error list is compared, so this also shows that the zero, negative and NaN times
    // above were dropped without a log entry.
    EXPECT_EQ(station.Errors(),
              std::vector<std::string>{"AddCmdExeTime: invalid NR active carrier (10); nothing recorded"});
}

TEST(ResultRecords, NoToneSpursOfOneRun) {
    Station station;
    Measure m(&station.session);
    const double frequencies[] = {1500000.0, 2000000.0};
    const double levels[] = {-7350.0, -8000.0};
    m.AddNoToneSpurInfo(1, 3, 2, frequencies, levels);
    // The count, not the array length, decides how much is read: with 1, only the first element of
    // each array is taken. The spur is appended to those of run 3.
    m.AddNoToneSpurInfo(1, 4, 1, frequencies, levels);
    m.AddNoToneSpurInfo(1, 5, 0, nullptr, nullptr);  // nothing, and nothing logged
    const std::vector<KORA_NoTone_Spur_Type>& spurs = m.Mobile()[0].m_RxResults.m_NoToneSpurs[1];
    ASSERT_EQ(spurs.size(), 3u);
    EXPECT_EQ(spurs[0].m_RunId, 3);
    EXPECT_EQ(spurs[0].m_SpurNumber, 1);
    // Frequencies go in as Hz and are stored in MHz (1500000 / 1e6 = 1.5); levels go in as
    // hundredths (-7350 / 100 = -73.5).
    EXPECT_DOUBLE_EQ(spurs[0].m_FrequencyOffsetMHz, 1.5);
    EXPECT_DOUBLE_EQ(spurs[0].m_Level, -73.5);
    EXPECT_EQ(spurs[1].m_SpurNumber, 2);
    EXPECT_DOUBLE_EQ(spurs[1].m_FrequencyOffsetMHz, 2.0);
    EXPECT_DOUBLE_EQ(spurs[1].m_Level, -80.0);
    EXPECT_EQ(spurs[2].m_RunId, 4);
    EXPECT_EQ(spurs[2].m_SpurNumber, 1) << "every call numbers from 1";
    // Three calls but two lines, since the call with count 0 writes none. The blank at the end of
    // each line is part of the text.
    EXPECT_EQ(station.Lines(),
              (std::vector<std::string>{
                  "RFDAX NR5G Measure EQP: Active CC = 0, Rx1 No_tone sensitivity spur number= 2 ",
                  "RFDAX NR5G Measure EQP: Active CC = 0, Rx1 No_tone sensitivity spur number= 1 "}));
}

// A chain outside 0 to 3, or a count without its arrays, is logged and adds
// nothing.
TEST(ResultRecords, SpursOfAnUnknownChainOrWithoutArraysAreRefused) {
    Station station;
    Measure m(&station.session);
    const double values[] = {1.0};
    // The arrays are valid for a count of 1, so the chain number alone causes the first two
    // refusals.
    m.AddNoToneSpurInfo(4, 1, 1, values, values);
    m.AddNoToneSpurInfo(-1, 1, 1, values, values);
    m.AddNoToneSpurInfo(0, 1, 1, nullptr, values);
    m.AddNoToneSpurInfo(0, 1, 1, values, nullptr);
    for (const auto& chain : m.Mobile()[0].m_RxResults.m_NoToneSpurs) {
        EXPECT_TRUE(chain.empty());
    }
    // This is a copy of the errors so far; the last check asks the station again to see that the
    // two calls before it logged nothing.
    const std::vector<std::string> errors = station.Errors();
    ASSERT_EQ(errors.size(), 4u);
    EXPECT_EQ(errors[0],
              "Illegal iRxChain [4] at [KORA_Algorithm_Vantor_RFDAX_SUB6_Base::AddNoToneSpurInfo]: no spur "
              "recorded");
    EXPECT_EQ(errors[2],
              "1 spurs of Rx0 without their frequencies or levels at "
              "[KORA_Algorithm_Vantor_RFDAX_SUB6_Base::AddNoToneSpurInfo]: none recorded");
    m.AddEstSenEachRun(1, 2.0, 3.0, 4.0);  // does nothing
    m.GetNrCAType(&m.Inputs(), &m.Cache());
    EXPECT_EQ(station.Errors().size(), 4u);
}

// The self-test switches of the names in the base inputs' list whose
// measurement is on; names in another case and measurements that are off
// change nothing, and no switch is ever cleared.
TEST(ResultRecords, SelfTestMeasurementSelection) {
    Station station;
    Measure m(&station.session);
    // A reference to the live inputs, so every later delivery and selection shows through it.
    KORA_Algorithm_Vantor_SUB6_Inputs& in = m.Inputs();
    m.Deliver({{"TX_SELF_TEST_MEASUREMENTS", "VSWR"}});
    m.SetSelfTestMeasurements();
    EXPECT_FALSE(in.m_SelfTestMeasVswr) << "VSWR needs the power measurement";
    m.Deliver({{"NR_MEAS_UL_POWER", "TRUE"}});
    m.SetSelfTestMeasurements();
    EXPECT_TRUE(in.m_SelfTestMeasVswr);
    // The power measurement is on by now, but the list names only VSWR, so the power switch stays
    // off.
    EXPECT_FALSE(in.m_SelfTestMeasULPower);

    // NR_MEAS_UL_POWER is still TRUE from above, so only the lower case keeps "power" from
    // matching. ACLR and SPECTRAL_FLATNESS are spelled exactly, but their measurements were never
    // turned on.
    m.Deliver({{"SELF_TEST_MEASUREMENTS", "power,EVM,ACLR,SPECTRAL_FLATNESS,SEM,OBW,PVT"},
               {"NR_MEAS_TX_EVM", "TRUE"},
               {"NR_MEAS_SEM", "TRUE"},
               {"NR_SELF_TEST_MEAS_OBW", "TRUE"}});
    m.SetSelfTestMeasurements();
    EXPECT_FALSE(in.m_SelfTestMeasULPower) << "exact names only";
    EXPECT_TRUE(in.m_SelfTestMeasEvm);
    EXPECT_TRUE(in.m_SelfTestMeasSem);
    EXPECT_FALSE(in.m_SelfTestMeasAclr);
    EXPECT_FALSE(in.m_SelfTestMeasSpecFlat);
    EXPECT_TRUE(in.m_SelfTestMeasObw) << "set by its attribute, never cleared";
    // Left over from the selection above, as this delivery does not name VSWR.
    EXPECT_TRUE(in.m_SelfTestMeasVswr);
}
