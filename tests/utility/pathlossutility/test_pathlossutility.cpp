// The path-loss utility against the station's path-loss manager (its rule, its
// scripted answers and its call record), and the inputs record it reads.

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_LogServices.h"
#include "KORA_PathLossManager.h"
#include "KORA_Session.h"
#include "KORA_Utility_Vantor_PathLossUtility_SUB6.h"
#include "kora_test/log_capture.h"

namespace {

using PLU = KORA_Utility_Vantor_PathLossUtility_SUB6;
using Op = KORA_PathLossManager::Operation;
using Inputs = KORA_Algorithm_Vantor_SUB6_Inputs;

// The fields the utility reads, with distinct values so every argument can be
// told apart in the call record.
void FillStep(Inputs& in) {
    std::strcpy(in.m_PathLabel, "5GNR_SUB6");
    in.m_PathNumFL = 4;
    in.m_PathNumRL = 5;
    in.m_DLLevelLowerLimit = -145.0;
    in.m_DLLevelUpperLimit = -10.0;
    in.m_ULLevelLowerLimit = -85.0;
    in.m_ULLevelUpperLimit = 35.0;
    in.m_ULPeakLevelLimit = 40.0;
    in.m_LevelMargin = 5.0;
    in.m_ULPower = 23.0;
    for (int i = 0; i < 10; ++i) {
        in.m_CarrierData[i].m_DLFrequencyMHz = 2100.0 + i;
        in.m_CarrierData[i].m_ULFrequencyMHz = 1900.0 + i;
        in.m_CarrierData[i].m_DLPower = -60.0 - i;
    }
}

class PathLossUtility : public ::testing::Test {
  protected:
    void SetUp() override {
        FillStep(in);
        std::string error;
        ASSERT_TRUE(
            manager.LoadCalibrationText("configuration,path,frequency_mhz,loss_db\n"
                                        "5GNR_SUB6,4,2000,2.0\n5GNR_SUB6,5,2000,3.0\n",
                                        "station.csv", error))
            << error;
    }
    std::vector<std::string> Calls() const { return manager.GetCallStrings(); }
    std::vector<std::string> Errors() const { return capture.Errors(); }

    kora_test::LogCapture capture;
    KORA_LogServicesHelper& log = capture.helper;
    KORA_Session session;
    KORA_PathLossManager manager{&session};
    Inputs in;
};

// Which call a step makes: any of the nine uplink switches selects the
// combined check, whatever the carrier measures on the downlink.
TEST_F(PathLossUtility, UplinkSwitchesSelectTheCombinedCheck) {
    bool Inputs::*switches[] = {&Inputs::m_MeasULPower,
                                &Inputs::m_MeasTxFreqError,
                                &Inputs::m_MeasTxEvm,
                                &Inputs::m_MeasTxOrigOffset,
                                &Inputs::m_MeasTxSpecFlatness,
                                &Inputs::m_MeasTxIbe,
                                &Inputs::m_MeasSem,
                                &Inputs::m_MeasObw,
                                &Inputs::m_MeasAclr};
    for (bool Inputs::*uplinkSwitch : switches) {
        Inputs step;
        FillStep(step);
        step.*uplinkSwitch = true;  // the carrier measures nothing on the downlink
        manager.ClearCalls();
        EXPECT_TRUE(PLU::IsULDLValidLevels(&manager, &log, &step));
        EXPECT_EQ(Calls(),
                  std::vector<std::string>{"IsULDLValidLevels(5GNR_SUB6,4,2100,-60,5GNR_SUB6,5,1900,23,"
                                           "-145,-10,-85,35,40) -> true"});

        manager.ClearCalls();
        double dlLevel = 0.0;
        double ulLevel = 30.0;
        PLU::ULDL_Limit_Check(&manager, &log, &step, dlLevel, ulLevel);
        // The margin before the peak limit; the level the manager hands back.
        EXPECT_EQ(Calls(),
                  std::vector<std::string>{"ULDL_Limit_Check(log,5GNR_SUB6,4,2100,-60,5GNR_SUB6,5,1900,30,"
                                           "23,-145,-10,-85,35,5,40) -> true"});
        EXPECT_DOUBLE_EQ(dlLevel, -60.0);
        EXPECT_DOUBLE_EQ(ulLevel, 23.0);
    }
}

TEST_F(PathLossUtility, DownlinkOnlyStepsAndStepsWithoutMeasurements) {
    const struct {
        bool rxLevel;
        bool estSen;
        std::vector<std::string> validity;
        std::vector<std::string> limit;
    } cases[] = {
        {true,
         false,
         {"IsDLValidLevel(5GNR_SUB6,4,2100,-60,-145,-10) -> true"},
         {"DL_Limit_Check(log,5GNR_SUB6,4,2100,-60,-145,-10,5) -> true"}},
        {false,
         true,
         {"IsDLValidLevel(5GNR_SUB6,4,2100,-60,-145,-10) -> true"},
         {"DL_Limit_Check(log,5GNR_SUB6,4,2100,-60,-145,-10,5) -> true"}},
        {false, false, {}, {}},
    };
    for (const auto& c : cases) {
        in.m_CarrierData[0].m_MeasRxLevel = c.rxLevel;
        in.m_CarrierData[0].m_MeasEstSen = c.estSen;
        manager.ClearCalls();
        EXPECT_TRUE(PLU::IsULDLValidLevels(&manager, &log, &in));
        EXPECT_EQ(Calls(), c.validity);

        manager.ClearCalls();
        double dlLevel = 99.0;
        double ulLevel = 12.5;
        PLU::ULDL_Limit_Check(&manager, &log, &in, dlLevel, ulLevel);
        EXPECT_EQ(Calls(), c.limit);
        EXPECT_DOUBLE_EQ(dlLevel, -60.0) << "the carrier's downlink power, always";
        EXPECT_DOUBLE_EQ(ulLevel, 12.5) << "only the combined check writes the uplink level";
    }
    EXPECT_TRUE(Errors().empty());
}

// The downlink comes from the active carrier, the uplink frequency from carrier 0.
TEST_F(PathLossUtility, ActiveCarrierGivesTheDownlinkAndCarrierZeroTheUplink) {
    in.m_ActiveCarrier = 1;
    in.m_MeasTxEvm = true;
    EXPECT_TRUE(PLU::IsULDLValidLevels(&manager, &log, &in));
    double dlLevel = 0.0;
    double ulLevel = 0.0;
    PLU::ULDL_Limit_Check(&manager, &log, &in, dlLevel, ulLevel);
    EXPECT_EQ(Calls(),
              (std::vector<std::string>{
                  "IsULDLValidLevels(5GNR_SUB6,4,2101,-61,5GNR_SUB6,5,1900,23,-145,-10,-85,35,40) -> true",
                  "ULDL_Limit_Check(log,5GNR_SUB6,4,2101,-61,5GNR_SUB6,5,1900,0,23,-145,-10,-85,35,5,40) "
                  "-> true"}));

    // Downlink only: carrier 1 measures, carrier 0 does not.
    in.m_MeasTxEvm = false;
    in.m_CarrierData[1].m_MeasRxLevel = true;
    manager.ClearCalls();
    EXPECT_TRUE(PLU::IsULDLValidLevels(&manager, &log, &in));
    EXPECT_EQ(Calls(), std::vector<std::string>{"IsDLValidLevel(5GNR_SUB6,4,2101,-61,-145,-10) -> true"});
}

// What the manager decides passes through: its verdict, its corrected levels
// (into the caller's levels and the record's uplink power) and its exceptions.
TEST_F(PathLossUtility, TheManagersAnswersPassThrough) {
    in.m_MeasULPower = true;
    KORA_PathLossManager::ScriptedAnswer no;
    no.result = false;
    ASSERT_TRUE(manager.ScriptAnswer(Op::IsULDLValidLevels, no));
    EXPECT_FALSE(PLU::IsULDLValidLevels(&manager, &log, &in));

    KORA_PathLossManager::ScriptedAnswer corrected;
    corrected.result = false;
    corrected.setDLLevel = true;
    corrected.dlLevel = -70.0;
    corrected.setULLevel = true;
    corrected.ulLevel = 10.0;
    corrected.setULPower = true;
    corrected.ulPower = 11.0;
    ASSERT_TRUE(manager.ScriptAnswer(Op::ULDL_Limit_Check, corrected));
    double dlLevel = 0.0;
    double ulLevel = 0.0;
    PLU::ULDL_Limit_Check(&manager, &log, &in, dlLevel, ulLevel);
    EXPECT_DOUBLE_EQ(dlLevel, -70.0);
    EXPECT_DOUBLE_EQ(ulLevel, 10.0);
    EXPECT_DOUBLE_EQ(in.m_ULPower, 11.0)
        << "the record's current-carrier uplink power is the manager's in/out";

    // The manager's own rule: a downlink level the tester cannot make is refused.
    in.m_MeasULPower = false;
    in.m_CarrierData[0].m_MeasRxLevel = true;
    in.m_CarrierData[0].m_DLPower = -5.0;  // -5 + 2 dB loss is above the -10 dBm limit
    EXPECT_FALSE(PLU::IsULDLValidLevels(&manager, &log, &in));
    PLU::ULDL_Limit_Check(&manager, &log, &in, dlLevel, ulLevel);
    EXPECT_DOUBLE_EQ(dlLevel, -17.0) << "moved to upper - margin - loss";

    manager.InjectException(Op::IsDLValidLevel, KORA_Exception("no table", 0));
    try {
        PLU::IsULDLValidLevels(&manager, &log, &in);
        ADD_FAILURE() << "the manager's exception must pass through";
    } catch (const KORA_Exception& e) {
        EXPECT_STREQ(e.get_ExceptionText(), "no table");
    }
}

// Without a manager nothing is called: the error is logged and the levels count
// as valid, so results are still judged against their limits.
TEST_F(PathLossUtility, NullManagerIsLoggedAndNotCalled) {
    const std::string message = "NULL path loss manager handle. Unable to check the test levels.";
    in.m_MeasSem = true;
    EXPECT_TRUE(PLU::IsULDLValidLevels(nullptr, &log, &in));
    double dlLevel = 0.0;
    double ulLevel = 7.0;
    PLU::ULDL_Limit_Check(nullptr, &log, &in, dlLevel, ulLevel);
    EXPECT_DOUBLE_EQ(dlLevel, -60.0);
    EXPECT_DOUBLE_EQ(ulLevel, 7.0);
    EXPECT_EQ(Errors(), (std::vector<std::string>{message, message}));
    for (const KORA_LogLine& line : capture.Lines()) {
        EXPECT_EQ(line.code, 0);
    }

    // A step that needs no check needs no manager either.
    in.m_MeasSem = false;
    capture.Clear();
    EXPECT_TRUE(PLU::IsULDLValidLevels(nullptr, &log, &in));
    EXPECT_TRUE(Errors().empty());

    // Without a logger as well: nothing to report to, nothing called.
    in.m_MeasAclr = true;
    EXPECT_TRUE(PLU::IsULDLValidLevels(nullptr, nullptr, &in));
    PLU::ULDL_Limit_Check(nullptr, nullptr, &in, dlLevel, ulLevel);
}

TEST_F(PathLossUtility, UnusableInputsAreLoggedAndNotCalled) {
    double dlLevel = 1.0;
    double ulLevel = 2.0;
    EXPECT_TRUE(PLU::IsULDLValidLevels(&manager, &log, nullptr));
    PLU::ULDL_Limit_Check(&manager, &log, nullptr, dlLevel, ulLevel);
    for (std::int32_t carrier : {10, -1}) {
        in.m_ActiveCarrier = carrier;
        in.m_MeasULPower = true;
        EXPECT_TRUE(PLU::IsULDLValidLevels(&manager, &log, &in));
        PLU::ULDL_Limit_Check(&manager, &log, &in, dlLevel, ulLevel);
    }
    EXPECT_DOUBLE_EQ(dlLevel, 1.0);
    EXPECT_DOUBLE_EQ(ulLevel, 2.0);
    EXPECT_TRUE(Calls().empty());
    const std::string noRecord = "NULL inputs record. Unable to check the test levels.";
    EXPECT_EQ(Errors(),
              (std::vector<std::string>{noRecord, noRecord,
                                        "Invalid active carrier (10). Unable to check the test levels.",
                                        "Invalid active carrier (10). Unable to check the test levels.",
                                        "Invalid active carrier (-1). Unable to check the test levels.",
                                        "Invalid active carrier (-1). Unable to check the test levels."}));
}

// A label that fills its 64 bytes is handed on whole and terminated.
TEST_F(PathLossUtility, FullLengthLabelIsHandedOnTerminated) {
    std::memset(in.m_PathLabel, 'L', sizeof(in.m_PathLabel));
    in.m_MeasULPower = true;
    PLU::IsULDLValidLevels(&manager, &log, &in);
    const auto calls = manager.GetCalls();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].args[0], std::string(64, 'L'));
    EXPECT_EQ(calls[0].args[4], std::string(64, 'L'));
}

// The record's default construction: zero everywhere, but -1 for the
// associated carrier in the current fields and in every block.
TEST(SessionInputRecords, NewRecordIsZeroButTheAssociatedCarrier) {
    auto record = std::make_unique<Inputs>();
    EXPECT_EQ(record->m_IntraAssocCarrier, -1);
    EXPECT_FALSE(record->m_IntraAssocCarrierSet);
    EXPECT_EQ(record->m_TxDutyCycleContinuous, 0);
    EXPECT_EQ(record->m_TxDutyCyclePattern, 0);
    EXPECT_EQ(record->m_OverrideLnaState, 0);
    EXPECT_EQ(record->m_LnaState, 0);
    EXPECT_EQ(record->m_PathLabel[0], '\0');
    EXPECT_EQ(record->m_Band, 0);
    EXPECT_EQ(record->m_ActiveCarrier, 0);
    EXPECT_EQ(record->m_MeasObwUpperLimit, 0.0);
    EXPECT_EQ(record->m_RFGenWaveformFile[0], '\0');
    for (const KORA_SUB6_CC_Data& block : record->m_CarrierData) {
        EXPECT_EQ(block.m_IntraAssocCarrier, -1);
        EXPECT_FALSE(block.m_UplinkActive);
        EXPECT_EQ(block.m_CarrierSpare1, 0);
        EXPECT_EQ(block.m_PointAChannel, 0u);
        EXPECT_EQ(block.m_RxDevice[3], 0);
    }
    // Copying a block copies every field, the spares included.
    KORA_SUB6_CC_Data block;
    block.m_CarrierSpare1 = 9999;
    block.m_CarrierSpare2 = 10;
    block.m_CarrierSpare3 = 1023;
    block.m_RxPllId[2] = 7;
    const KORA_SUB6_CC_Data copy = block;
    EXPECT_EQ(std::memcmp(&copy, &block, sizeof(block)), 0);

    // Widths the plug-ins of other libraries rely on.
    static_assert(sizeof(record->m_PathNumFL) == 4 && sizeof(record->m_ActiveCarrier) == 4);
    static_assert(sizeof(record->m_PathLabel) == 64 && sizeof(record->m_RFGenWaveformFile) == 1024);
    static_assert(sizeof(record->m_CarrierData) / sizeof(record->m_CarrierData[0]) == 10);
    static_assert(sizeof(KORA_Algorithm_Vantor_SUB6_Config) == 1);
}

}  // namespace
