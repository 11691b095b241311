// The handset report entry: the receive-level tests and their header, the
// estimated-sensitivity tests with and without a tone and the spur lists, the
// transmit reports of the handset's own self-test in mode ON, the level check
// of mode DUAL, selective samples, the fail flag and the sensitivity RBs put
// back on every way out.

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "ApplicationException.h"
#include "report_step.h"

using namespace report_test;

namespace {

// The active carrier's block measures and tunes the chains of the masks.
void Chains(ReportStep& step, std::uint16_t selected, std::uint16_t tuned, int carrier = 0) {
    // Bit n of a mask stands for chain n, so 3 means chains 0 and 1 and 5 means chains 0 and 2. A
    // chain needs its bit in both masks to be reported.
    step.Block(carrier).m_SelectedRxChainMask = selected;
    step.Block(carrier).m_TuneRxChainMask = tuned;
}

// What the handset measured on its four chains (DL power -40 dBm).
const double kLevels[4] = {-41.5, -39.0, -40.0, -42.0};

// The values differ per chain so that a mixed-up index shows. The sensitivities run from -95 on
// chain 0 to -92 on chain 3, and with the upper limit of -92.9 chain 3 would fail. The levels all
// lie within 3 dB of -40.
void FillReceive(KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& mob) {
    for (int c = 0; c < 4; ++c) {
        mob.m_RxLevel[c] = kLevels[c];
        mob.m_LnaGainState[c] = static_cast<std::int16_t>(c + 2);
        mob.m_RxResults.m_EstSensitivity[c] = -95.0 + c;
        mob.m_RxResults.m_CarrierToNoise[c] = 12.5;
        // In kHz; the report shows it as 2000 - 50 = 1950 kHz, that is 1.95 MHz.
        mob.m_RxResults.m_PeakFrequency[c] = 50.0;
        mob.m_RxResults.m_SensitivityMin[c] = -96.0;
        mob.m_RxResults.m_SensitivityMax[c] = -94.0;
        mob.m_RxResults.m_SensitivityMaxToMinDelta[c] = 2.0;
    }
}

// The test number is 8000 plus the chain. The data set carries a SUB6_ name of its own, so it must
// not be derived from the test name.
MobileHeaderExpect RxLevelHeader(int chain) {
    MobileHeaderExpect h;
    h.test = "NR5G_RFCalVerification";
    h.number = 8000 + chain;
    h.description = "NR5G_RFCalVerification_Rx" + std::to_string(chain);
    h.dataSet = "SUB6_RFCalVerification";
    h.chain = chain;
    return h;
}

// chainText is passed in because it describes the whole measured mask and cannot be worked out
// from the chain index c. The flag valid reaches the level, the error and the verdict; the chain
// and gain items stay valid regardless.
std::vector<std::string> RxLevelItems(int c, double level, bool passed, const std::string& chainText,
                                      bool valid = true) {
    const std::string i = std::to_string(c);
    if (NotMeasured(level)) {
        // Not measured: "-" items, not valid, "-" limits, FAIL.
        return {"AddTextResult(RX Chain," + chainText + ",,0,10,true)",
                "AddIntResult(LNA Gain State," + std::to_string(c + 2) + ",,0,10,true)",
                "AddTextResult(RxAGC" + i + ",-,dBm,0,10,false)",
                "AddTextResult(RxError" + i + ",-,dB,0,10,false)",
                "SetTextLimits(-,-)",
                "SetPassFail(false)",
                "SetVerdictWithValidity(false,false)"};
    }
    // The error is the level minus the downlink power of -40 dBm, hence the + 40: -41.5 gives -1.5
    // dB. The limits of -3 and 3 apply to this error, not to the level. A test with another
    // downlink power cannot use this helper.
    return {"AddTextResult(RX Chain," + chainText + ",,0,10,true)",
            "AddIntResult(LNA Gain State," + std::to_string(c + 2) + ",,0,10,true)",
            "AddDoubleResult(RxAGC" + i + "," + D(level) + ",dBm,0,10," + B(valid) + ")",
            "AddDoubleResult(RxError" + i + "," + D(level + 40.0) + ",dB,0,10," + B(valid) + ")",
            "SetLimits(-3,3)",
            "SetPassFail(" + B(passed) + ")",
            "SetVerdictWithValidity(" + B(passed) + "," + B(valid) + ")"};
}

// ---- Receive levels ----------------------------------------------------------------

TEST(ReportMobile, ReceiveLevelsAreJudgedWithinTheDownlinkPowersDeltas) {
    struct Case {
        double level;
        bool passed;
    };
    // The window is -40 - 3 = -43 to -40 + 3 = -37 with both ends included, so the pairs around
    // each end differ by 0.01. NaN and the not-measured marker fail too, although NaN compares
    // false with both limits.
    const Case cases[] = {{-41.5, true},   {-43.0, true}, {-37.0, true},        {-43.01, false},
                          {-36.99, false}, {kNaN, false}, {kNotMeasured, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.level));
        ReportStep step;
        step.Block().m_MeasRxLevel = true;
        FillReceive(step.Mob());
        step.Mob().m_RxLevel[0] = c.level;
        // The return value does not carry the verdict: it is true for the failing levels as well.
        // The verdict shows in the code and the fail flag.
        EXPECT_TRUE(step.ReportMobile());
        EXPECT_EQ(step.Calls(),
                  Join({MobileHeader(RxLevelHeader(0)), RxLevelItems(0, c.level, c.passed, "Rx0")}));
        EXPECT_EQ(step.Codes(), c.passed ? std::vector<int>{} : std::vector<int>{619});
        EXPECT_EQ(step.FailFlag(), c.passed ? 0 : 1);
        EXPECT_EQ(
            step.LinesStartingWith("RFDAX SUB6 Measure MOB"),
            std::vector<std::string>{"RFDAX SUB6 Measure MOB: Rx0-Rx_Level = " + Fixed(c.level) +
                                     " [-43.00, -37.00 " + (c.passed ? "PASS" : "FAIL   <<<<<<") + "]"});
    }
}

// The reported chains are the bits common to both masks. With 1 measured and 2 tuned nothing is
// common, so no call and no output line is expected.
TEST(ReportMobile, OnlyChainsBothMeasuredAndTunedAreReported) {
    struct Case {
        std::uint16_t selected, tuned;
        std::vector<int> chains;
        std::string chainText;
    };
    // The chain text follows the measured mask: 3 reads Dual even though one of its chains is
    // tuned. A mask without a name of its own, such as 6, reads UNK.
    const Case cases[] = {
        {3, 1, {0}, "Dual"},  // measured 0 and 1, tuned 0 only
        {15, 15, {0, 1, 2, 3}, "4Rx"}, {4, 15, {2}, "Rx2 only"}, {8, 8, {3}, "Rx3 only"}, {2, 3, {1}, "Rx1"},
        {6, 6, {1, 2}, "UNK"},         {1, 2, {}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.selected) + "/" + std::to_string(c.tuned));
        ReportStep step;
        step.Block().m_MeasRxLevel = true;
        Chains(step, c.selected, c.tuned);
        FillReceive(step.Mob());
        step.ReportMobile();
        std::vector<std::string> expected;
        for (int chain : c.chains) {
            MobileHeaderExpect h = RxLevelHeader(chain);
            // The header counts all tuned chains, not the reported ones: masks 4 and 15 report one
            // chain but show four.
            h.tunedChains = __builtin_popcount(c.tuned);
            expected =
                Join({expected, MobileHeader(h), RxLevelItems(chain, kLevels[chain], true, c.chainText)});
        }
        EXPECT_EQ(step.Calls(), expected);
        EXPECT_EQ(step.LinesStartingWith("RFDAX SUB6 Measure MOB").size(), c.chains.size());
    }
}

TEST(ReportMobile, ASecondaryCarrierNamesItsItemsAndNumbersItsTests) {
    // Carrier 2 active with one further downlink carrier (N = 1).
    ReportStep step;
    // The active carrier is not carrier 0, so the step's inputs, block and results all have to be
    // taken at index 2. Results left in record 0 would not be reported.
    step.In().m_ActiveCarrier = 2;
    step.In().m_DLCAType = KORA_NR_CA_2DLCA;
    step.Block(2).m_MeasRxLevel = true;
    step.Block(2).m_DLPower = -50.0;
    // Block 1 plays the further carrier: its bandwidth, channel and tuned mask return in the SCC1
    // items. Mask 3 has two bits, which gives the second chain count of 2.
    step.Block(1).m_Bandwidth = NR5G_BW_40MHZ;
    step.Block(1).m_DLChannel = 640000;
    step.Block(1).m_TuneRxChainMask = 3;
    FillReceive(step.Mob(2));
    step.Mob(2).m_RxLevel[0] = -50.5;
    step.ReportMobile();
    const std::vector<std::string> calls = step.Calls();
    ASSERT_GE(calls.size(), 2u);
    EXPECT_EQ(calls[0], "BeginTest(NR5G_RFCalVerification,8210,0)");  // 8000 + 2 x 100 + 10
    EXPECT_EQ(calls[1], "SetTestDescription(NR5G_RFCalVerification_Rx0_2DLCA_SCC2)");
    // Comparing from the end keeps the test independent of the header items before the bandwidth
    // list. The level and error items carry the SCC2 prefix while the gain item does not, and the
    // error is -50.5 + 50 = -0.5.
    const std::vector<std::string> tail = {"AddIntParameter(DownlinkBandwidthList,20,MHz,0,10)",
                                           "AddIntParameter(SCC1 Band,78,,0,10)",
                                           "AddIntParameter(SCC1 DL Channel,640000,,0,10)",
                                           "AddDoubleParameter(SCC1_Ch_BW,40,MHz,0,10)",
                                           "AddDoubleParameter(Ior,-50,dBm,0,10)",
                                           "AddDoubleParameter(Tx_Pwr_Agg,23,dBm,0,10)",
                                           "AddTextParameter(DL_Mod,QPSK,,0,10)",
                                           "AddDoubleParameter(DL Power,-50,dBm,0,10)",
                                           "AddIntParameter(UL StartRB,12,,0,10)",
                                           "AddIntParameter(UL NumRB,25,,0,10)",
                                           "AddTextParameter(UL_ModulationType,QPSK,,0,10)",
                                           "AddIntParameter(Ant_port_State,0,,0,10)",
                                           "AddIntParameter(Num SCCs,1,,0,10)",
                                           "AddIntParameter(Device Rx0,999,,0,10)",
                                           "AddIntParameter(SigPath Rx0,999,,0,10)",
                                           "AddIntParameter(AntPath Rx0,999,,0,10)",
                                           "AddIntParameter(PLL ID Rx0,999,,0,10)",
                                           "AddIntParameter(Device Rx0 SCC1,999,,0,10)",
                                           "AddIntParameter(SigPath Rx0 SCC1,999,,0,10)",
                                           "AddIntParameter(AntPath Rx0 SCC1,999,,0,10)",
                                           "AddIntParameter(PLL ID Rx0 SCC1,999,,0,10)",
                                           "AddIntParameter(Num Rx Chains,1,,0,10)",
                                           "AddIntParameter(Num Rx Chains,2,,0,10)",
                                           "AddTextResult(SCC2 RX Chain,Rx0,,0,10,true)",
                                           "AddIntResult(LNA Gain State,2,,0,10,true)",
                                           "AddDoubleResult(SCC2 RxAGC0,-50.5,dBm,0,10,true)",
                                           "AddDoubleResult(SCC2 RxError0,-0.5,dB,0,10,true)",
                                           "SetLimits(-3,3)",
                                           "SetPassFail(true)",
                                           "SetVerdictWithValidity(true,true)"};
    // Without this guard, a short record would put the start of the slice before begin().
    ASSERT_GE(calls.size(), tail.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(tail.size()), calls.end()), tail);
    EXPECT_EQ(
        step.LinesStartingWith("RFDAX SUB6 Measure MOB"),
        std::vector<std::string>{"RFDAX SUB6 Measure MOB: Rx0-Rx_Level_SCC2 = -50.50 [-53.00, -47.00 PASS]"});
}

TEST(ReportMobile, InvalidLevelsExcuseAFailedReceiveLevelButAreRecorded) {
    ReportStep step;
    step.Block().m_MeasRxLevel = true;
    FillReceive(step.Mob());
    step.Mob().m_RxLevel[0] = -30.0;
    // The scripted answer makes the downlink level check say no, which is how the test declares
    // the levels invalid without touching the measured data.
    KORA_PathLossManager::ScriptedAnswer no;
    no.result = false;
    step.manager->ScriptAnswer(KORA_PathLossManager::Operation::IsDLValidLevel, no);
    step.ReportMobile();
    const std::vector<std::string> calls = step.Calls();
    const std::vector<std::string> items = RxLevelItems(0, -30.0, false, "Rx0", false);
    ASSERT_GE(calls.size(), items.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(items.size()), calls.end()), items);
    // The code is recorded although the flag stays clear: an invalid level stops the failure from
    // counting against the device, not from being logged.
    EXPECT_EQ(step.Codes(), std::vector<int>{619});
    EXPECT_EQ(step.FailFlag(), 0);
    EXPECT_EQ(
        step.LinesStartingWith("RFDAX SUB6 Measure MOB"),
        std::vector<std::string>{
            "RFDAX SUB6 Measure MOB: Rx0-Rx_Level = -30.00 [-43.00, -37.00 FAIL - Invalid Data   <<<<<<]"});
}

// Invalid levels never excuse a level the handset did not measure.
TEST(ReportMobile, InvalidLevelsDoNotExcuseALevelThatWasNotMeasured) {
    ReportStep step;
    step.Block().m_MeasRxLevel = true;
    FillReceive(step.Mob());
    step.Mob().m_RxLevel[0] = kNotMeasured;
    KORA_PathLossManager::ScriptedAnswer no;
    no.result = false;
    step.manager->ScriptAnswer(KORA_PathLossManager::Operation::IsDLValidLevel, no);
    step.ReportMobile();
    const std::vector<std::string> calls = step.Calls();
    const std::vector<std::string> items = RxLevelItems(0, kNotMeasured, false, "Rx0", false);
    ASSERT_GE(calls.size(), items.size());
    EXPECT_EQ(std::vector<std::string>(calls.end() - static_cast<long>(items.size()), calls.end()), items);
    EXPECT_EQ(step.Codes(), std::vector<int>{619});
    EXPECT_EQ(step.FailFlag(), 1);
}

// Both receive measurements are enabled and the level would fail, so the empty records show that
// the self-test mode skips the whole receive part, including its verdicts, while the entry still
// returns true.
TEST(ReportMobile, TheReceiveSelfTestWritesNoReceiveTest) {
    ReportStep step;
    step.Base().m_RxSelfTestMode = KORA_RX_SELF_TEST_MODE_ON;
    step.Block().m_MeasRxLevel = true;
    step.Block().m_MeasEstSen = true;
    FillReceive(step.Mob());
    step.Mob().m_RxLevel[0] = -30.0;  // would fail
    EXPECT_TRUE(step.ReportMobile());
    EXPECT_TRUE(step.Calls().empty());
    EXPECT_TRUE(step.Codes().empty());
    EXPECT_EQ(step.FailFlag(), 0);
}

// ---- Estimated sensitivity -------------------------------------------------------------

MobileHeaderExpect SensitivityHeader(int chain) {
    // The numbers start at 8004, behind the four receive-level tests of chains 0 to 3. Chains 0
    // and 1 alone have a path name and the per-chain and offset items; the helper leaves them out
    // for chains 2 and 3.
    MobileHeaderExpect h;
    h.test = "NR5G_EstimatedSensitivity";
    h.number = 8004 + chain;
    h.description = "NR5G_EstimatedSensitivity_Rx" + std::to_string(chain);
    h.dataSet = "NR5G_EstimatedSensitivity";
    h.chain = chain;
    h.perChain = chain < 2;
    h.cwOffset = chain < 2;
    h.path = chain == 0 ? "PRIM" : (chain == 1 ? "DIV" : "");
    h.rbStart = 0;  // the sensitivity allocation of n78 at 20 MHz and 30 kHz
    h.rbCount = 50;
    return h;
}

// Lower is better here, so there is an upper limit and no lower one. Invalid levels mark the
// level, the gain and the verdict as not valid, while a measured sensitivity stays valid.
std::vector<std::string> SensitivityItems(int c, double sensitivity, bool passed, bool valid = true) {
    const std::string i = std::to_string(c);
    // A missing measurement changes the item and the limit to text with "-" and makes the verdict
    // invalid, even when the levels themselves are valid.
    const bool measured = !NotMeasured(sensitivity);
    return {"AddDoubleResult(Rx" + i + " Level," + D(kLevels[c]) + ",dBm,0,10," + B(valid) + ")",
            "AddIntResult(LNA State," + std::to_string(c + 2) + ",,0,10," + B(valid) + ")",
            measured ? "AddDoubleResult(Est Sensitivity RX " + i + "," + D(sensitivity) + ",dBm,0,10,true)"
                     : "AddTextResult(Est Sensitivity RX " + i + ",-,dBm,0,10,false)",
            measured ? "SetHighLimit(-92.9)" : "SetTextHighLimit(-)",
            "SetPassFail(" + B(passed) + ")",
            "AddDoubleResult(CNR Rx " + i + ",12.5,dB,0,10,true)",
            "AddDoubleResult(Peak Freq Rx " + i + ",1.95,MHz,0,10,true)",  // (2000 - 50) kHz
            "SetVerdictWithValidity(" + B(passed) + "," + B(valid && measured) + ")"};
}

TEST(ReportMobile, EstimatedSensitivityIsJudgedPerChainAgainstItsUpperLimit) {
    struct Case {
        double chain0, chain1;
        bool ok0, ok1;
    };
    // The limit belongs to the passing side: -92.9 passes and -92.89 fails. The cases fail either
    // chain alone and both together, because each chain gets its own verdict.
    const Case cases[] = {
        {-95.0, -94.0, true, true},   {-92.9, -94.0, true, true},    // at the limit
        {-92.89, -94.0, false, true}, {999.0, 999.0, false, false},  // never measured
        {kNaN, -94.0, false, true},   {-94.0, kNotMeasured, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(D(c.chain0) + " " + D(c.chain1));
        ReportStep step;
        step.Block().m_MeasEstSen = true;
        Chains(step, 3, 3);
        FillReceive(step.Mob());
        step.Mob().m_RxResults.m_EstSensitivity[0] = c.chain0;
        step.Mob().m_RxResults.m_EstSensitivity[1] = c.chain1;
        step.ReportMobile();
        MobileHeaderExpect h0 = SensitivityHeader(0);
        MobileHeaderExpect h1 = SensitivityHeader(1);
        // Both headers show the number of tuned chains in the step, not the running number of the
        // chain.
        h0.tunedChains = h1.tunedChains = 2;
        EXPECT_EQ(step.Calls(), Join({MobileHeader(h0), SensitivityItems(0, c.chain0, c.ok0),
                                      MobileHeader(h1), SensitivityItems(1, c.chain1, c.ok1)}));
        std::vector<int> codes;
        // Each failing chain adds its own 622, so the case with two unmeasured chains expects the
        // code twice, while the flag is simply 1.
        for (bool ok : {c.ok0, c.ok1}) {
            if (!ok)
                codes.push_back(622);
        }
        EXPECT_EQ(step.Codes(), codes);
        EXPECT_EQ(step.FailFlag(), c.ok0 && c.ok1 ? 0 : 1);
        ASSERT_FALSE(step.LinesStartingWith("RFDAX NR5G Measure MOB").empty());
        EXPECT_EQ(step.LinesStartingWith("RFDAX NR5G Measure MOB").front(),
                  "RFDAX NR5G Measure MOB: Est Sensitivity Rx0 = " + Fixed(c.chain0) + " [---, -92.90 " +
                      (c.ok0 ? "PASS" : "FAIL   <<<<<<") + "]");
    }
}

// Masks 5 and 3 share just bit 0. Chains 1 and 2 each have one bit set and must leave neither a
// call nor an output line.
TEST(ReportMobile, SensitivityLinesAndAChainInOneMaskOnly) {
    ReportStep step;
    step.Block().m_MeasEstSen = true;
    Chains(step, 5, 3);  // chain 2 measured but not tuned, chain 1 tuned but not measured
    FillReceive(step.Mob());
    step.ReportMobile();
    EXPECT_EQ(step.Lines(),
              (std::vector<std::string>{"======Rx Chain 0======",
                                        "RFDAX NR5G Measure MOB: Est Sensitivity Rx0 = -95.00 [---, "
                                        "-92.90 PASS]",
                                        "RFDAX NR5G Measure MOB: CtoN Rx0    = 12.50",
                                        "RFDAX NR5G Measure MOB: Rx0 AGC    = -41.50"}));
    EXPECT_EQ(TestCalls(step.Calls(), "NR5G_EstimatedSensitivity").at(0),
              "BeginTest(NR5G_EstimatedSensitivity,8004,0)");
    // The total is one header plus the eight items of one chain, which rules out a trace of a
    // second chain under another test name.
    EXPECT_EQ(step.Calls().size(), MobileHeader(SensitivityHeader(0)).size() + 8u);
}

// While the report runs, the block holds the sensitivity allocation of 50 RBs from 0 so that the
// headers can show it. Afterwards the carrier's own RBs must be back, or later users of the block
// would work with the wrong allocation.
TEST(ReportMobile, TheSensitivityRBsArePutBackAfterTheReport) {
    ReportStep step;
    step.Block().m_MeasEstSen = true;
    Chains(step, 3, 3);
    FillReceive(step.Mob());
    step.Block().m_RBAllocation = NR5G_ULRB_EDGE_1RB_RIGHT;  // 1 RB at 49 before the report
    step.ReportMobile();
    EXPECT_EQ(step.Block().m_ULRBStart, 49);
    EXPECT_EQ(step.Block().m_ULRBNumberOf, 1);
    // The flag tells whether a saved allocation is still waiting to be put back; left set, it
    // would affect the next report.
    EXPECT_FALSE(step.instrument->Cache().m_MobileHeaderValues.m_Replaced);
    // Both headers showed the sensitivity allocation.
    const std::vector<std::string> calls = step.Calls();
    // The count of 2 is one per reported chain, so the allocation is not put back between the
    // first header and the second.
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "AddIntParameter(UL NumRB,50,,0,10)"), 2);
}

// The exception leaves after the sensitivity part has replaced the RBs, so putting them back has
// to work during unwinding too and not just at the normal end.
TEST(ReportMobile, TheSensitivityRBsArePutBackWhenThePowerReductionThrows) {
    ReportStep step;
    step.Block().m_MeasEstSen = true;
    FillReceive(step.Mob());
    step.Block().m_RBAllocation = NR5G_ULRB_EDGE_1RB_RIGHT;
    // Mode ON brings in the transmit part, which needs the power reduction; with the self-test
    // off, the same signalling value is not expected to matter.
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_ON;
    step.In().m_NSValue = NS_18;  // no rule: GetMPR_From_Inputs throws
    std::string text;
    try {
        step.ReportMobile();
    } catch (const CApplicationException& e) {
        text = e.GetText();
    }
    // text is still empty if nothing was thrown, so this also proves that the exception came.
    EXPECT_EQ(text, "NS_18 MPR/AMPR not supported as of yet.");
    EXPECT_EQ(step.Block().m_ULRBStart, 49);
    EXPECT_EQ(step.Block().m_ULRBNumberOf, 1);
    EXPECT_FALSE(step.instrument->Cache().m_MobileHeaderValues.m_Replaced);
    // The next report saves the allocation of its own step again.
    step.In().m_NSValue = NS_01;
    step.Block().m_RBAllocation = NR5G_ULRB_EDGE_1RB_LEFT;
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_OFF;
    step.ReportMobile();
    // The left edge starts at 0. A stale save from the failed report would bring back 49 here.
    EXPECT_EQ(step.Block().m_ULRBStart, 0);
    EXPECT_EQ(step.Block().m_ULRBNumberOf, 1);
}

// The receive level of -41.5 passes, so 622 is the only code. The scripted no makes the verdict
// invalid, yet the flag is raised: invalid levels excuse a failed receive level but not a failed
// sensitivity.
TEST(ReportMobile, InvalidLevelsDoNotHideAFailedSensitivity) {
    ReportStep step;
    step.Block().m_MeasRxLevel = true;
    step.Block().m_MeasEstSen = true;
    FillReceive(step.Mob());
    step.Mob().m_RxResults.m_EstSensitivity[0] = -90.0;  // fails
    KORA_PathLossManager::ScriptedAnswer no;
    no.result = false;
    step.manager->ScriptAnswer(KORA_PathLossManager::Operation::IsDLValidLevel, no);
    step.ReportMobile();
    EXPECT_EQ(step.Codes(), std::vector<int>{622});
    EXPECT_EQ(step.FailFlag(), 1);
    const std::vector<std::string> calls = TestCalls(step.Calls(), "NR5G_EstimatedSensitivity");
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.back(), "SetVerdictWithValidity(false,false)");
}

// ---- The no-tone variant and the spur lists ------------------------------------------------

TEST(ReportMobile, TheNoToneReportCarriesItsVerdictOnTheLnaStateAndListsTheSpurs) {
    ReportStep step;
    Chains(step, 3, 3);
    FillReceive(step.Mob());
    // -92.0 is above the limit of -92.9, while chain 0 keeps -95 and passes, so the two chains
    // show both outcomes in one report.
    step.Mob().m_RxResults.m_EstSensitivity[1] = -92.0;  // fails
    const double frequencies[2] = {1500000.0, 2000000.0};
    const double levels[2] = {-7350.0, -8000.0};
    // The list goes to chain 0 under run 3. Chain 1 gets none, which covers the empty list in the
    // same report.
    step.handset->AddNoToneSpurInfo(0, 3, 2, frequencies, levels);
    // Log, results and codes are emptied after the setup, so what is compared below comes from the
    // report alone.
    step.log.Clear();
    step.results.ClearCalls();
    step.instrument->ErrorCodes()->clear();
    // In contrast to the handset entry, this return value carries the verdict: one failed chain
    // makes it false.
    EXPECT_FALSE(step.handset->NoToneReport(&step.results, true));

    // Compared with SensitivityHeader, the tests are numbered from 80000, the description names
    // the self-test, and the offset flag and the sensitivity RBs are left at the helper's
    // defaults.
    MobileHeaderExpect h0;
    h0.test = "NR5G_EstimatedSensitivity";
    h0.number = 80000;
    h0.description = "NR5G_RxSelfTest_Rx0";
    h0.dataSet = "NR5G_EstimatedSensitivity";
    h0.perChain = true;
    h0.path = "PRIM";
    h0.tunedChains = 2;
    MobileHeaderExpect h1 = h0;
    h1.number = 80001;
    h1.description = "NR5G_RxSelfTest_Rx1";
    h1.path = "DIV";
    // There is no sensitivity result among the items. The limit and the pass flag follow the gain
    // item directly and so attach to it, although they judge the sensitivity.
    const auto items = [](int c, bool passed) {
        return std::vector<std::string>{"AddIntResult(LNA State," + std::to_string(c + 2) + ",,0,10,true)",
                                        "SetTextHighLimit(-92.90)",
                                        "SetPassFail(" + B(passed) + ")",
                                        "AddDoubleResult(Sensitivity_Min,-96,dBm,0,10,true)",
                                        "AddDoubleResult(Sensitivity_Max,-94,dBm,0,10,true)",
                                        "AddDoubleResult(Sensitivity_MaxtoMin_Delta ,2,dB,0,10,true)",
                                        "SetVerdictWithValidity(" + B(passed) + ",true)",
                                        "AddDataSet(Spur Information)"};
    };
    // Each spur gets a data set of its own and is numbered from 1. The units change on the way:
    // 1500000 becomes 1.5 MHz, a division by a million, and -7350 becomes -73.5 dB, a division by
    // 100.
    const std::vector<std::string> spurs = {"BeginDataSet()",
                                            "AddIntParameter(PtA Channel,620000,,0,10)",
                                            "AddIntParameter(Run ID,3,,0,10)",
                                            "AddTextParameter(RX Chain,PRIM,,0,10)",
                                            "AddIntResult(Spur number,1,,0,10,true)",
                                            "AddDoubleResult(Frequency Offset,1.5,MHz,0,10,true)",
                                            "AddDoubleResult(Level,-73.5,dB,0,10,true)",
                                            "EndDataSet(1)",  // the caller's handle
                                            "BeginDataSet()",
                                            "AddIntParameter(PtA Channel,620000,,0,10)",
                                            "AddIntParameter(Run ID,3,,0,10)",
                                            "AddTextParameter(RX Chain,PRIM,,0,10)",
                                            "AddIntResult(Spur number,2,,0,10,true)",
                                            "AddDoubleResult(Frequency Offset,2,MHz,0,10,true)",
                                            "AddDoubleResult(Level,-80,dB,0,10,true)",
                                            "EndDataSet(1)"};
    // The spurs of chain 0 stand between the two tests. Chain 1 still announces its spur data set
    // but has no entries to follow it.
    EXPECT_EQ(step.Calls(),
              Join({MobileHeader(h0), items(0, true), spurs, MobileHeader(h1), items(1, false)}));
    // One code for the failed chain and one more after the last chain.
    EXPECT_EQ(step.Codes(), (std::vector<int>{622, 622}));
    EXPECT_EQ(
        step.LinesStartingWith("RFDAX NR5G Measure EQP: Active CC"),
        (std::vector<std::string>{
            "RFDAX NR5G Measure EQP: Active CC = 0, PtA Channel [620000], Rx0 No_tone sensitivity total spur "
            "number = 2 ",
            "RFDAX NR5G Measure EQP: Active CC = 0, PtA Channel [620000], Rx1 No_tone sensitivity total spur "
            "number = 0 "}));
    EXPECT_EQ(step.LinesStartingWith("RFDAX NR5G Measure MOB"),
              (std::vector<std::string>{
                  "RFDAX NR5G Measure MOB: Rx Estimated Sensitivity = -95.00 [---, -92.90 PASS]",
                  "RFDAX NR5G Measure MOB: Rx Estimated Sensitivity = -92.00 [---, -92.90 FAIL "
                  "  <<<<<<]"}));
}

// -1 and 4 are the nearest values on either side of the valid range 0 to 3. The data set is
// announced before the chain is checked, so that one call remains, and no entry follows.
TEST(ReportMobile, ASpurChainOutsideTheFourIsLoggedAndReadsNothing) {
    for (int chain : {-1, 4}) {
        ReportStep step;
        step.handset->SpurReport(&step.results, chain, 7);
        EXPECT_EQ(step.Calls(), std::vector<std::string>{"AddDataSet(Spur Information)"});
        EXPECT_EQ(step.Errors(),
                  std::vector<std::string>{
                      "Illegal iRxChain [" + std::to_string(chain) +
                      "] at [KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Mobile_Est_Sen_SpurInfo,1143]"});
    }
}

// Both signs of the no-tone report must be missing: its spur data set and its numbering from
// 80000. It has to be called on its own.
TEST(ReportMobile, TheEntryDoesNotRunTheNoToneReport) {
    ReportStep step;
    step.Base().m_RxSelfTestMode = KORA_RX_SELF_TEST_MODE_OFF;
    step.Block().m_MeasEstSen = true;
    FillReceive(step.Mob());
    step.ReportMobile();
    const std::vector<std::string> calls = step.Calls();
    EXPECT_EQ(std::count(calls.begin(), calls.end(), "AddDataSet(Spur Information)"), 0);
    EXPECT_EQ(calls.at(0), "BeginTest(NR5G_EstimatedSensitivity,8004,0)");
}

// ---- Selective samples -------------------------------------------------------------------

TEST(ReportMobile, OnlyTheLastSampleReportsTheLowestSensitivity) {
    ReportStep step;
    // Each sample is a new object on the same session, so the lowest value so far has to outlive
    // the object that measured it. The index counts down, and 1 marks the last sample.
    const auto sample = [&](std::unique_ptr<Measure>& object, int index, double sensitivity) {
        object = std::make_unique<Measure>(&step.session);
        step.Bind(*object);
        SetUpStep(step.In());
        step.In().m_SelectiveSampleCount = 3;
        step.In().m_SelectiveSampleIndex = static_cast<std::uint32_t>(index);
        step.Block().m_MeasEstSen = true;
        FillReceive(object->Mobile()[0]);
        object->Mobile()[0].m_RxResults.m_EstSensitivity[0] = sensitivity;
        step.results.ClearCalls();
        return object->Report_Mobile();
    };
    // The array keeps the earlier objects alive until the test ends, so no sample is destroyed
    // while a later one reports.
    std::unique_ptr<Measure> samples[3];
    // The first two samples return true without writing anything; their results are just held for
    // the last one.
    EXPECT_TRUE(sample(samples[0], 3, -94.0));
    EXPECT_TRUE(step.Calls().empty());
    EXPECT_TRUE(sample(samples[1], 2, -96.5));
    EXPECT_TRUE(step.Calls().empty());
    EXPECT_TRUE(sample(samples[2], 1, -95.0));
    const std::vector<std::string> calls = step.Calls();
    // The lowest value, -96.5, belongs to the middle sample. A report that took the first or the
    // last would show -94 or -95 instead.
    EXPECT_NE(
        std::find(calls.begin(), calls.end(), "AddDoubleResult(Est Sensitivity RX 0,-96.5,dBm,0,10,true)"),
        calls.end());
}

// The last sample uses two records in turn: its own for the receive-level check, then the kept one
// with the lowest sensitivity for what follows. Swapping the two steps would judge the level of
// another sample.
TEST(ReportMobile, TheReceiveLevelsAreCheckedOnTheRecordBeforeTheSampleIsReplaced) {
    ReportStep step;
    std::unique_ptr<Measure> first = std::make_unique<Measure>(&step.session);
    step.Bind(*first);
    SetUpStep(step.In());
    step.In().m_SelectiveSampleCount = 2;
    step.In().m_SelectiveSampleIndex = 2;
    step.Block().m_MeasEstSen = true;
    FillReceive(first->Mobile()[0]);
    // Just the level is changed. The sensitivity stays at -95 in both samples, so the test also
    // fixes the tie: the record kept earlier wins over the equal later one.
    first->Mobile()[0].m_RxLevel[0] = -60.0;  // the kept record: would fail
    EXPECT_TRUE(first->Report_Mobile());

    std::unique_ptr<Measure> last = std::make_unique<Measure>(&step.session);
    step.Bind(*last);
    SetUpStep(step.In());
    step.In().m_SelectiveSampleCount = 2;
    step.In().m_SelectiveSampleIndex = 1;
    step.Block().m_MeasEstSen = true;
    // The level check is enabled in the last sample alone, so the receive-level items can only
    // stem from that report.
    step.Block().m_MeasRxLevel = true;
    FillReceive(last->Mobile()[0]);
    step.results.ClearCalls();
    last->Report_Mobile();
    const std::vector<std::string> calls = step.Calls();
    // -41.5 is the last sample's own level, 1.5 dB below the downlink power; the kept -60 would
    // have failed here.
    EXPECT_NE(std::find(calls.begin(), calls.end(), "AddDoubleResult(RxAGC0,-41.5,dBm,0,10,true)"),
              calls.end());
    // The later reports read the replaced record.
    EXPECT_EQ(last->Mobile()[0].m_RxLevel[0], -60.0);
}

// ---- The transmit part -------------------------------------------------------------------

// The handset's own self-test results in record 0, every kind available and
// passed.
void FillSelfTest(KORA_Algorithm_Vantor_SUB6_Outputs_Mobile& st) {
    // The values are chosen to pass in mode ON: 22.8 dBm within 20 to 26, 18.5 MHz below 20, and
    // 45 dB above the 30 dB limit. A test that needs a failure overwrites a single field.
    for (bool& available : st.m_SelfTestAvailable)
        available = true;
    for (bool& passed : st.m_SelfTestPassed)
        passed = true;
    st.m_SelfTestMeasCount = 4;
    st.m_SelfTestTxPower = 22.8;
    st.m_SelfTestObw = 18.5;
    for (int i = 0; i < 6; ++i)
        st.m_SelfTestAclr[i] = 45.0;
}

// All five self-test measurements are requested and their results are present, so the self-test
// mode alone keeps the transmit reports from running.
TEST(ReportMobile, TxSelfTestOffRunsNoTransmitReport) {
    ReportStep step;
    step.In().m_SelfTestMeasULPower = step.In().m_SelfTestMeasObw = step.In().m_SelfTestMeasAclr = true;
    step.In().m_SelfTestMeasEvm = step.In().m_SelfTestMeasSem = true;
    FillSelfTest(step.Mob());
    EXPECT_TRUE(step.ReportMobile());
    EXPECT_TRUE(step.Calls().empty());
}

TEST(ReportMobile, InModeOnTheHandsetWritesItsPowerObwAndAclr) {
    ReportStep step;
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_ON;
    // The list names the kinds the handset measures, while the ordinary measurement flags below
    // choose the reports, as they do for the equipment.
    step.Base().m_TxSelfTestMeasurements = {"POWER", "OBW", "ACLR"};
    // Both limits are set to 10, but the expected records show 20 and 30: in this mode the results
    // are judged by the ordinary limits and not by these two.
    step.Base().m_SelfTestObwLimit = 10.0;
    step.Base().m_SelfTestAclrLimit = 10.0;
    step.In().m_MeasULPower = step.In().m_MeasObw = step.In().m_MeasAclr = true;
    FillSelfTest(step.Mob());
    // One of the six values falls 1 dB short, which is enough to fail the whole test; the other
    // reports stay unaffected.
    step.Mob().m_SelfTestAclr[3] = 29.0;  // NR +1 below its 30 dB
    EXPECT_TRUE(step.ReportMobile());
    HeaderExpect power{"NR5G_MaxPower", 7209, "NR5G_MaxPower", "NR5G_MaxPower"};
    power.device = "SelfTest";
    // These three items open the results of each transmit test, directly behind the header or, for
    // the maximum power, behind the reduction.
    const std::vector<std::string> counts = {"AddDoubleResult(Measurement Count SelfTest,4,,0,10,true)",
                                             "AddTextResult(Error Bitmask SelfTest,0x0,,0,16,true)",
                                             "AddTextResult(Tx Measure Error Code,0x0,,0,16,true)"};
    // With a reduction of 0 the target stays at 23 dBm, so the window is 20 to 26 and 22.8 passes.
    EXPECT_EQ(TestCalls(step.Calls(), "NR5G_MaxPower"),
              Join({Header(power),
                    {"AddDoubleParameter(total MPR,0,dB,0,10)"},
                    counts,
                    {"AddDoubleResult(Tx Power_SelfTest,22.8,dBm,0,10,true)", "SetLimits(20,26)",
                     "SetPassFail(true)", "SetVerdictWithValidity(true,true)"}}));
    HeaderExpect cal{"NR5G_RFCalVerification", 7210, "NR5G_RFCalVerification", "NR5G_TxCalVerification"};
    cal.device = "SelfTest";
    // The calibration test judges twice: first the error, 22.8 - 23 = -0.2 dB within 3 dB, then
    // the power itself. A single verdict closes both.
    EXPECT_EQ(TestCalls(step.Calls(), "NR5G_RFCalVerification"),
              Join({Header(cal),
                    counts,
                    {"AddDoubleResult(Tx Error SelfTest,-0.2,dB,0,10,true)", "SetLimits(-3,3)",
                     "SetPassFail(true)", "AddDoubleResult(Tx Power_SelfTest,22.8,dBm,0,10,true)",
                     "SetLimits(20,26)", "SetPassFail(true)", "SetVerdictWithValidity(true,true)"}}));
    HeaderExpect obw{"NR5G_TxOBW", 10114, "NR5G_TxOBW", "OBW"};
    obw.device = "SelfTest";
    // This report ends with a plain verdict, without the validity argument that the power and
    // leakage reports pass.
    EXPECT_EQ(TestCalls(step.Calls(), "NR5G_TxOBW"),
              Join({Header(obw),
                    counts,
                    {"AddDoubleResult(OBW_SelfTest,18.5,MHz,0,10,true)", "SetHighLimit(20)",
                     "SetPassFail(true)", "SetVerdict(true)"}}));
    // ACLR: the six data sets hold only the description, the offset and the
    // self-test items.
    const std::vector<std::string> aclr = TestCalls(step.Calls(), "NR5G_TxACLR");
    // The sum is 32 header calls, 3 counts plus the power, the data set announcement, six data
    // sets of seven calls and the verdict: 80 in all. It also protects the slices below.
    ASSERT_EQ(aclr.size(), 32u + 4u + 1u + 6u * 7u + 1u);
    EXPECT_EQ(
        std::vector<std::string>(aclr.begin() + 32, aclr.begin() + 37),
        Join({counts, {"AddDoubleResult(Tx Power_SelfTest,22.8,dBm,0,10,true)", "AddDataSet(Tx ACLR)"}}));
    // The RBs read 25@12 and not the 51@0 of the setup, because the header has already rewritten
    // the inner full allocation when the description is made.
    const std::string ulDesc = "n78_620000_20MHz_30KHz_25@12_23.0dBm_QPSK_DFT-s-OFDM";
    // Value 3 is the fourth data set, and the sets start at index 37: 37 + 3 x 7 = 58, with the
    // next one at 65.
    EXPECT_EQ(std::vector<std::string>(aclr.begin() + 58, aclr.begin() + 65),
              (std::vector<std::string>{
                  "BeginDataSet()", "AddTextParameter(UL Desc," + ulDesc + ",,0,10)",
                  "AddTextParameter(Offset,1,,0,10)", "AddDoubleResult(Tx ACLR SelfTest,29,dB,0,10,true)",
                  "SetLowLimit(30)", "SetPassFail(false)", "EndDataSet(4)"}));  // the fourth test's
    EXPECT_EQ(aclr.back(), "SetVerdictWithValidity(false,true)");
    EXPECT_EQ(step.Codes(), std::vector<int>{611});
    EXPECT_EQ(step.FailFlag(), 1);
}

// The handset's results are complete and requested, yet nothing is written on this side. What
// remains of the transmit part is the uplink level check, made once.
TEST(ReportMobile, DualModeChecksTheUplinkLevelAndTheHandsetSideWritesNothing) {
    ReportStep step;
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_DUAL;
    step.In().m_SelfTestMeasULPower = step.In().m_SelfTestMeasObw = step.In().m_SelfTestMeasAclr = true;
    step.In().m_SelfTestMeasEvm = step.In().m_SelfTestMeasSem = true;
    FillSelfTest(step.Mob());
    // The record is emptied so that the single check expected below can only come from the report.
    step.manager->ClearCalls();
    EXPECT_TRUE(step.ReportMobile());
    EXPECT_TRUE(step.Calls().empty());
    EXPECT_EQ(step.manager->GetCallStrings(),
              std::vector<std::string>{"IsULValidLevel(5GNR_SUB6,5,3450,23,-85,35) -> true"});
}

// Mode DUAL is needed for the uplink check to run at all. The missing manager is logged and does
// not turn the return value false.
TEST(ReportMobile, WithoutAPathLossManagerTheLevelsCountValid) {
    ReportStep step;
    step.Base().m_TxSelfTestMode = KORA_TX_SELF_TEST_MODE_DUAL;
    step.handset->SetDeviceGroup(nullptr);
    EXPECT_TRUE(step.ReportMobile());
    EXPECT_EQ(step.Errors(),
              std::vector<std::string>{
                  "Report_Mobile: no path-loss manager to check the uplink level; it is counted valid"});
}

TEST(ReportMobile, WithoutALoggerTheCodesAndTheFailFlagAreTheSame) {
    ReportStep step;
    step.Block().m_MeasRxLevel = true;
    step.Block().m_MeasEstSen = true;
    FillReceive(step.Mob());
    // -50 lies below the window's lower end of -43 and fails, while the sensitivity of -95 passes;
    // hence the single code 619 below.
    step.Mob().m_RxLevel[0] = -50.0;
    // A manual allocation of the carrier: without records to write, nothing
    // may rewrite it (the headers would set 12/25 of its inner full kind).
    step.Block().m_ULRBStart = 3;
    step.Block().m_ULRBNumberOf = 7;
    // Without a logger there is nothing to write to, but judging goes on: the code and the fail
    // flag must not depend on the records.
    step.handset->SetXML_Logger(nullptr);
    step.ReportMobile();
    EXPECT_TRUE(step.Calls().empty());
    EXPECT_EQ(step.Codes(), (std::vector<int>{619}));
    EXPECT_EQ(step.FailFlag(), 1);
    // The RBs prove that neither the header rewrite nor the sensitivity allocation touched the
    // block, or that they left no trace of it.
    EXPECT_EQ(step.Block().m_ULRBStart, 3);
    EXPECT_EQ(step.Block().m_ULRBNumberOf, 7);
}

}  // namespace
