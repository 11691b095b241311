// The equipment report entry and the header of its tests: level check,
// power reduction and capping, the order of the reports, the fail flag, test
// numbering of carriers and uplink aggregation, and the header items.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ApplicationException.h"
#include "report_step.h"

using namespace report_test;

namespace {

// ---- Header --------------------------------------------------------------------------

TEST(ReportHeaderEquipment, CarrierAndUplinkAggregationNumberAndDescribeTheTests) {
    // offset is what the carrier and the aggregation add to the base number of a test, and suffix
    // is what they append to its name in the description.
    struct Case {
        int carrier;
        KORA_NR_UL_CA_TYPE ulca;
        int offset;
        std::string suffix;
    };
    // The offset is 100 per carrier index plus 10 per aggregation step: carrier 3 with 3ULCA gives
    // 3 x 100 + 2 x 10 = 320. Carrier 0 and ULPCC add neither a number nor a text part, so the
    // first case keeps the plain base.
    const Case cases[] = {
        {0, KORA_NR_UL_CA_ULPCC, 0, ""},
        {1, KORA_NR_UL_CA_2ULCA, 110, "_2ULCA_SCC1"},  // 10112 on carrier 1: 10222
        {3, KORA_NR_UL_CA_3ULCA, 320, "_3ULCA_SCC3"},
        {2, KORA_NR_UL_CA_ULPCC, 200, "_SCC2"},
        {0, KORA_NR_UL_CA_2ULCA, 10, "_2ULCA"},
    };
    for (const Case& c : cases) {
        ReportStep step;
        step.In().m_MeasULPower = true;
        step.In().m_MeasAclr = true;
        step.In().m_ActiveCarrier = c.carrier;
        step.In().m_ULCAType = c.ulca;
        step.Report();
        const std::vector<std::string> calls = step.Calls();
        SCOPED_TRACE(c.suffix);
        // The power flag alone yields two tests, 7209 and 7210, so these three entries cover the
        // two flags set above. The same offset has to show up in each of them.
        for (auto [test, number] :
             {std::pair{"NR5G_MaxPower", 7209}, std::pair{"NR5G_RFCalVerification", 7210},
              std::pair{"NR5G_TxACLR", 10112}}) {
            const std::vector<std::string> own = TestCalls(calls, test);
            ASSERT_GE(own.size(), 2u);
            EXPECT_EQ(own[0],
                      std::string("BeginTest(") + test + "," + std::to_string(number + c.offset) + ",0)");
            EXPECT_EQ(own[1], std::string("SetTestDescription(") + test + c.suffix + ")");
        }
    }
}

// The enumerator value goes into the number in full, 99999 x 10 = 999990, while its text is cut to
// the seven characters "_100000". The carrier part is still appended whole after the cut, so one
// oversized part does not push out the other.
TEST(ReportHeaderEquipment, DescriptionPartsAreBounded) {
    ReportStep step;
    step.In().m_MeasObw = true;
    step.In().m_ULCAType = static_cast<KORA_NR_UL_CA_TYPE>(99999);  // "_100000ULCA" has 11 characters
    step.In().m_ActiveCarrier = 9;
    step.Report();
    const std::vector<std::string> own = TestCalls(step.Calls(), "NR5G_TxOBW");
    ASSERT_GE(own.size(), 2u);
    EXPECT_EQ(own[0], "BeginTest(NR5G_TxOBW," + std::to_string(10114 + 900 + 999990) + ",0)");
    EXPECT_EQ(own[1], "SetTestDescription(NR5G_TxOBW_100000_SCC9)");
}

// OBW is the single measurement enabled, so the recorded calls begin with its header and the
// device item sits at index 5. Using at() makes a short record throw instead of reading past its
// end.
TEST(ReportHeaderEquipment, DeviceItemNamesTheSelfTestMode) {
    for (auto [mode, text] :
         {std::pair{KORA_TX_SELF_TEST_MODE_OFF, "Equip"}, std::pair{KORA_TX_SELF_TEST_MODE_ON, "SelfTest"},
          std::pair{KORA_TX_SELF_TEST_MODE_DUAL, "Dual"}}) {
        ReportStep step;
        step.In().m_MeasObw = true;
        step.Base().m_TxSelfTestMode = mode;
        step.Report();
        EXPECT_EQ(step.Calls().at(5), std::string("AddTextParameter(Device,") + text + ",,0,10)");
    }
}

// The expectations go by position, so a header item that is added, dropped or moved shifts the
// indices here and in the other tests that count header calls.
TEST(ReportHeaderEquipment, ItemsComeFromCarrierZeroAndTheCurrentCarrierFields) {
    ReportStep step;
    step.In().m_MeasObw = true;
    // Several inputs are translated on the way out: modulation 2 becomes 64QAM, override 1 becomes
    // Power Class 2, and a continuous flag of 0 becomes burst mode 1. The modulation and waveform
    // of carrier 0 are left alone, so a header that took them from the block would show other
    // texts.
    KORA_Algorithm_Vantor_SUB6_Inputs& in = step.In();
    // Current-carrier fields where the header reads them, and carrier 0
    // where it reads the block; the two told apart.
    in.m_ULModulationType = 2;
    in.m_OfdmType = NR5G_UL_WAVEFORM_CP_OFDM;
    in.m_ULPowerClassOverride = 1;
    in.m_TxDutyCycleContinuous = 0;
    in.m_TxDutyCyclePattern = 7;
    in.m_DLPower = -61.5;
    in.m_ULPowerRefLevel = 27.0;
    in.m_AntPortState = 3;
    KORA_SUB6_CC_Data& b = in.m_CarrierData[0];
    b.m_Band = KORA_NR_BAND_N1;
    b.m_TxDevice = 1;
    b.m_TxSignalPath = 2;
    b.m_TxAntennaPath = 3;
    b.m_TxPllId = 4;
    step.Report();
    const std::vector<std::string> calls = step.Calls();
    // The header takes 32 calls, and the slice below ends exactly there; a shorter record must
    // stop the test before the iterators pass its end.
    ASSERT_GE(calls.size(), 32u);
    EXPECT_EQ(calls[9], "AddTextParameter(Band,n1,,0,10)");
    EXPECT_EQ(calls[19], "AddDoubleParameter(Ior,-61.5,dBm,0,10)");
    EXPECT_EQ(calls[18], "AddDoubleParameter(TxPower Ref,27,dBm,0,10)");
    EXPECT_EQ(calls[22], "AddTextParameter(UL_ModulationType,64QAM,,0,10)");
    EXPECT_EQ(calls[23], "AddTextParameter(UL Waveform,CP-OFDM,,0,10)");
    EXPECT_EQ(calls[24], "AddTextParameter(NR5G_targetPowerClass,Power Class 2,,0,10)");
    EXPECT_EQ(calls[25], "AddIntParameter(NR5G Enable Tx Burst Mode,1,,0,10)");
    EXPECT_EQ(calls[26], "AddIntParameter(NR5G Tx Duty Cycle,7,,0,10)");
    EXPECT_EQ(calls[27], "AddIntParameter(Ant_port_State,3,,0,10)");
    EXPECT_EQ(std::vector<std::string>(calls.begin() + 28, calls.begin() + 32),
              (std::vector<std::string>{
                  "AddIntParameter(Device Tx,1,,0,10)", "AddIntParameter(SigPath Tx,2,,0,10)",
                  "AddIntParameter(AntPath Tx,3,,0,10)", "AddIntParameter(PLL ID Tx,4,,0,10)"}));
    // The name function has to agree with the header item, which also came from the
    // current-carrier field.
    EXPECT_EQ(step.instrument->ULModulationName(), "64QAM");
}

// N50 is a declared enumerator and 999 is not, yet both end in the same UNKNOWN text: the band
// text depends on a known code, not on the enumerator being valid.
TEST(ReportHeaderEquipment, ABandWithoutAHandsetCodeIsUnknown) {
    for (auto band : {KORA_NR_BAND_N50, static_cast<KORA_NR_Band_TYPE>(999)}) {
        ReportStep step;
        step.In().m_MeasObw = true;
        step.In().m_CarrierData[0].m_Band = band;
        step.Report();
        EXPECT_EQ(step.Calls().at(9), "AddTextParameter(Band,UNKNOWN,,0,10)");
    }
}

// The text joins band, point A channel, bandwidth, subcarrier spacing, RB count@start, power,
// modulation and waveform. Unlike the header items, the modulation and waveform here come from the
// block of the active carrier.
TEST(ReportHeaderEquipment, UplinkDescriptionOfTheActiveCarrierIsBounded) {
    ReportStep step;
    step.In().m_ActiveCarrier = 2;
    KORA_SUB6_CC_Data& b = step.In().m_CarrierData[2];
    b.m_Band = KORA_NR_BAND_N41;
    b.m_PointAChannel = 499200;
    b.m_Bandwidth = NR5G_BW_100MHZ;
    b.m_ULRBStart = 3;
    b.m_ULRBNumberOf = 270;
    b.m_ULModulationType = 3;
    b.m_OfdmType = NR5G_UL_WAVEFORM_CP_OFDM;
    EXPECT_EQ(step.instrument->ToStringULDescription(21.3),
              "n41_499200_100MHz_30KHz_270@3_21.3dBm_256QAM_CP-OFDM");
    // 1e300 written in fixed notation has 301 digits before the decimal point, so the text is cut
    // at 127 characters. The fields ahead of the power survive; the modulation and waveform behind
    // it are lost.
    const std::string huge = step.instrument->ToStringULDescription(1e300);
    EXPECT_EQ(huge.size(), 127u);
    EXPECT_EQ(huge.rfind("n41_499200_100MHz_30KHz_270@3_1000000", 0), 0u);
    // An active carrier outside 0 to 9 describes carrier 0, logged.
    step.In().m_ActiveCarrier = 12;
    step.log.Clear();
    EXPECT_EQ(step.instrument->ToStringULDescription(23.0),
              "n78_620000_20MHz_30KHz_51@0_23.0dBm_QPSK_DFT-s-OFDM");
    // The fallback is reported once, with the rejected index in the message, so a wrong carrier
    // does not pass silently as carrier 0.
    EXPECT_EQ(step.log.Errors(),
              std::vector<std::string>{"ToStringULDescription: invalid NR active carrier (12); "
                                       "carrier 0 is described"});
}

// ---- The entry -----------------------------------------------------------------------------

TEST(ReportEquipment, TheLevelCheckGetsThePathAndTheFirstCarrier) {
    ReportStep step;
    step.In().m_MeasULPower = true;
    step.In().m_ULLevelLowerLimit = -50.0;
    step.In().m_ULLevelUpperLimit = 30.0;
    // Emptying the record first leaves just the calls made by the report, so the comparison below
    // also proves that the level is checked exactly once.
    step.manager->ClearCalls();
    step.Report();
    EXPECT_EQ(step.manager->GetCallStrings(),
              std::vector<std::string>{"IsULValidLevel(5GNR_SUB6,5,3450,23,-50,30) -> true"});
}

// The requested power is capped when it is at or above the maximum less the reduction. With a
// maximum of 23 and a reduction of 1.5 the threshold is 21.5: 21.5 is capped, 21.49 is not and
// stays the target.
TEST(ReportEquipment, TheExpectedPowerIsCappedAtTheMaximumLessTheReduction) {
    // CP-OFDM QPSK on the inner full allocation: power class 3 reduces 1.5 dB.
    struct Case {
        double ulPower, maxPower;
        bool query;
        bool capped;
        double target;
    };
    const Case cases[] = {
        {23.0, 23.0, true, true, 21.5},  // maximum from NR_MEAS_UL_POWER_LEVEL_LIMIT_MAX
        {21.5, 23.0, true, true, 21.5},  // equal to maximum less reduction: capped
        {21.49, 23.0, true, false, 21.49}, {23.0, 25.0, false, false, 23.0},  // maximum from NR_UL_POWER_MAX
        {24.0, 25.0, false, true, 23.5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.ulPower) + " " + D(c.maxPower));
        ReportStep step;
        KORA_Algorithm_Vantor_SUB6_Inputs& in = step.In();
        in.m_MeasULPower = true;
        // The header item reads the waveform from the step's own field and the uplink description
        // reads it from the carrier block, so both are set alike.
        in.m_CarrierData[0].m_OfdmType = NR5G_UL_WAVEFORM_CP_OFDM;
        in.m_OfdmType = NR5G_UL_WAVEFORM_CP_OFDM;
        in.m_ULPower = c.ulPower;
        in.m_QueryUnifiedTxInfo = c.query;
        (c.query ? in.m_MeasULPowerLevelLimitMax : in.m_ULPowerMax) = c.maxPower;
        in.m_MeasULPowerLevelLimitMin = -40.0;
        step.Report();
        const std::vector<std::string> calls = step.Calls();
        const std::vector<std::string> maxPower = TestCalls(calls, "NR5G_MaxPower");
        // CP-OFDM: 51 RBs, inner full 25 at 12 after the rewrite of the loop.
        const std::vector<std::string> cal = TestCalls(calls, "NR5G_RFCalVerification");
        ASSERT_GE(cal.size(), 32u);
        // The calibration test is written whether or not the power is capped, which makes it the
        // place where the target can be checked in all five cases.
        EXPECT_EQ(cal[17], "AddDoubleParameter(Target Tx Power," + D(c.target) + ",dBm,0,10)");
        if (c.capped) {
            ASSERT_GE(maxPower.size(), 34u);
            EXPECT_EQ(maxPower[17], "AddDoubleParameter(Target Tx Power," + D(c.target) + ",dBm,0,10)");
            EXPECT_EQ(maxPower[32], "AddDoubleParameter(total MPR,1.5,dB,0,10)");
            // The limits lie 3 dB on either side of the reduced target, not of the requested
            // power: a target of 21.5 gives 18.5 to 24.5.
            EXPECT_EQ(maxPower[36], "SetLimits(" + D(c.target - 3) + "," + D(c.target + 3) + ")");
        } else {
            // A request below the threshold does not drive the transmitter to its maximum, so no
            // maximum-power test is written at all.
            EXPECT_TRUE(maxPower.empty());
        }
    }
}

// Each failing case breaks one result: 25 MHz against the 20 MHz occupied-bandwidth limit, for
// example. The list of begun tests is the same in all four cases, so a failure does not stop the
// reports after it.
TEST(ReportEquipment, TheReportsRunInOrderAndAnyFailureSetsTheFlag) {
    struct Case {
        const char* what;
        bool failPower, failObw, failAclr;
    };
    const Case cases[] = {
        {"all pass", false, false, false},
        {"power fails", true, false, false},
        {"OBW fails", false, true, false},
        {"ACLR fails", false, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ReportStep step;
        step.In().m_MeasULPower = true;
        step.In().m_MeasObw = true;
        step.In().m_MeasAclr = true;
        if (c.failPower)
            step.Eq().m_PowerMax = 30.0;
        if (c.failObw)
            step.Eq().m_Obw = 25.0;
        if (c.failAclr)
            step.Eq().m_Aclr[0] = 1.0;
        step.Report();
        std::vector<std::string> begun;
        for (const std::string& call : step.Calls()) {
            // rfind with position 0 matches at the start of the string only, which makes this a
            // prefix test.
            if (call.rfind("BeginTest(", 0) == 0) {
                begun.push_back(call);
            }
        }
        EXPECT_EQ(begun, (std::vector<std::string>{
                             "BeginTest(NR5G_MaxPower,7209,0)", "BeginTest(NR5G_RFCalVerification,7210,0)",
                             "BeginTest(NR5G_TxOBW,10114,0)", "BeginTest(NR5G_TxACLR,10112,0)"}));
        // Codes are collected in report order. A power failure adds a single 588 although two
        // tests are written for the power.
        std::vector<int> codes;
        if (c.failPower)
            codes.push_back(588);
        if (c.failObw)
            codes.push_back(613);
        if (c.failAclr)
            codes.push_back(611);
        EXPECT_EQ(step.Codes(), codes);
        EXPECT_EQ(step.FailFlag(), c.failPower || c.failObw || c.failAclr ? 1 : 0);
    }
}

// The flag gathers failures over several reports: a step that passes must leave a 1 from an
// earlier step standing.
TEST(ReportEquipment, TheFailFlagIsNeverCleared) {
    ReportStep step;
    step.In().m_MeasULPower = true;
    step.device.m_FailFlag = 1;
    step.Report();
    EXPECT_EQ(step.FailFlag(), 1);
}

TEST(ReportEquipment, WithoutAPathLossManagerTheLevelCountsValid) {
    ReportStep step;
    step.In().m_MeasULPower = true;
    step.Eq().m_PowerMax = 30.0;  // a failure that an invalid level would not excuse anyway
    // The path-loss manager is reached through the device group, so dropping the group takes the
    // manager away as well.
    step.instrument->SetDeviceGroup(nullptr);
    step.Report();
    EXPECT_EQ(step.log.Errors(),
              std::vector<std::string>{
                  "Report_Equipment: no path-loss manager to check the uplink level; it is counted "
                  "valid"});
    EXPECT_EQ(step.log.ErrorCodes(), std::vector<int>{0});
    EXPECT_EQ(step.Lines().at(0), "NULL device group handle. Unable to get resource.");
    const std::vector<std::string> maxPower = Items(step.Calls(), "NR5G_MaxPower");
    ASSERT_FALSE(maxPower.empty());
    // The second argument is the validity. It stays true without a manager, so the power of 30 dBm
    // counts as a real failure and raises the flag.
    EXPECT_EQ(maxPower.back(), "SetVerdictWithValidity(false,true)");
    EXPECT_EQ(step.FailFlag(), 1);
}

TEST(ReportEquipment, WithoutADeviceTheFailureIsLogged) {
    ReportStep step;
    step.In().m_MeasObw = true;
    step.Eq().m_Obw = 30.0;
    // Just the binding is removed; the device object still belongs to the step, so its flag can be
    // read afterwards.
    step.instrument->SetDevice(nullptr);
    step.Report();
    EXPECT_EQ(step.log.Errors(),
              std::vector<std::string>{
                  "Report_Equipment: a check failed, but no device is bound to take the fail flag"});
    EXPECT_EQ(step.FailFlag(), 0);
    // The error code is recorded independently of the device, so the failure is not lost along
    // with the flag.
    EXPECT_EQ(step.Codes(), std::vector<int>{613});
}

// The occupied bandwidth of 30 MHz would fail, so empty codes and a clear flag show that the
// exception left before any result was judged, not that the results passed.
TEST(ReportEquipment, AnUnsupportedPowerReductionLeavesBeforeAnyReport) {
    for (auto ns : {NS_18, static_cast<NR5GNetworkSignallingType>(47)}) {
        ReportStep step;
        step.In().m_MeasULPower = true;
        step.In().m_MeasObw = true;
        step.In().m_NSValue = ns;
        step.Eq().m_Obw = 30.0;
        std::string text;
        try {
            step.Report();
        } catch (const CApplicationException& e) {
            text = e.GetErrorName() + ": " + e.GetText();
        }
        // If nothing is thrown, text stays empty and this comparison fails, so no separate check
        // for the exception is needed.
        EXPECT_EQ(text, "GENERAL_EXCEPTION: NS_" + std::to_string(ns) + " MPR/AMPR not supported as of yet.");
        EXPECT_TRUE(step.Calls().empty());
        EXPECT_TRUE(step.Codes().empty());
        EXPECT_EQ(step.FailFlag(), 0);
    }
}

// The allocation kind decides the RBs, and the rewrite happens even when no measurement is
// enabled. Start and count are preset to 7 so that values left untouched would be noticed: the
// right edge of 50 RBs is 50 - 1 = 49.
TEST(ReportEquipment, TheFirstCarriersRBsFollowItsAllocationKind) {
    ReportStep step;
    KORA_SUB6_CC_Data& b = step.In().m_CarrierData[0];
    b.m_RBAllocation = NR5G_ULRB_EDGE_1RB_RIGHT;
    b.m_ULRBStart = 7;
    b.m_ULRBNumberOf = 7;
    step.Report();  // no measurement enabled: nothing is written
    EXPECT_TRUE(step.Calls().empty());
    EXPECT_EQ(b.m_ULRBStart, 49);  // 50 DFT-s-OFDM RBs: the last one
    EXPECT_EQ(b.m_ULRBNumberOf, 1);
    // The entry returns 1 also when it has nothing to report.
    EXPECT_EQ(step.instrument->Report_Equipment(), 1);
}

}  // namespace
