// The RV5410 plug-in driven as the host drives it against the simulator's
// RV5410 model: the session, the waveform package, the segments, the run and
// its polling, the results placed in the equipment outputs, and the faults.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

#include "rv5410_station.h"

namespace {

using rv5410_test::Station;
namespace sim = kora::sim::tester;

// The FDD 20 MHz test: band n1, 30 kHz, QPSK, CP-OFDM, 50 % duty cycle.
void FddTest(Station& s, bool all = true) {
    // With `all` false only the uplink power is measured, which keeps the EVM, ACLR, mask and
    // bandwidth groups out of a test about something else. The inputs come from the session, so
    // the steps must have been initialized.
    KORA_Algorithm_Vantor_SUB6_Inputs& in = s.Inputs();
    KORA_SUB6_CC_Data& c = in.m_CarrierData[0];
    c.m_Band = static_cast<KORA_NR_Band_TYPE>(1);
    c.m_DuplexMode = static_cast<KORA_NR_DuplexingMode_TYPE>(0);
    c.m_ULFrequencyMHz = 1950.0;
    c.m_DLFrequencyMHz = 2140.0;
    c.m_ULPower = 23.0;
    c.m_DLPower = -60.0;
    c.m_Bandwidth = static_cast<NR5G_Bandwidth>(20000);
    c.m_SubCarrierSpacing = static_cast<NR5G_SCS>(1);
    c.m_ULRBNumberOf = 51;
    c.m_ULRBStart = 0;
    c.m_ULModulationType = 0;
    c.m_OfdmType = static_cast<NR5G_UL_WAVEFORM>(2);
    c.m_TxDutyCycleContinuous = 0;
    c.m_TxDutyCyclePattern = 0;
    c.m_SelectedRxChainMask = 1;
    c.m_MeasRxLevel = false;
    c.m_MeasEstSen = false;
    in.m_ActiveCarrier = 0;
    // The duration comes back in the segment command as \"SEQMEAS 0,NR,10,0\"; two uplink carriers
    // share it as 5 ms each.
    in.m_SegmentDurationMs = 10;
    in.m_MeasULPower = true;
    in.m_MeasTxEvm = all;
    in.m_MeasAclr = all;
    in.m_MeasSem = all;
    in.m_MeasObw = all;
    s.BaseInputs().m_TriggerType = 0;
}

TEST(Rv5410Session, OpensIdentifiesAndResetsOncePerSession) {
    for (const char* model : {"rv5410", "rv5410-single"}) {
        SCOPED_TRACE(model);
        Station s(model);
        // A second sequence control in the same session must find the tester already open: the
        // counts of 1 below cover both Initialize calls.
        KORA_Algorithm* second = s.Make("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_COMMON_SEQUENCE_CONTROL");
        ASSERT_TRUE(s.SequenceControl().Initialize());
        ASSERT_TRUE(second->Initialize());
        EXPECT_EQ(s.Count("SYST:LANG NAT;*IDN?"), 1u);
        EXPECT_EQ(s.Count("*RST;*CLS;SYSSEL CELLULAR;STDSEL SEQ;SEQTBL 0"), 1u);
        EXPECT_TRUE(s.Sent("RFMODE NORMAL"));
        EXPECT_NE(s.State().m_hEquipment, 0);
        // Of the two models only \"rv5410\" has the multi-port option, so the flag must follow the
        // identity reply and not a fixed default.
        EXPECT_EQ(s.State().m_MultiPortOption, std::string(model) == "rv5410");
        EXPECT_TRUE(s.SequenceControl().Configure());
        EXPECT_TRUE(s.SequenceControl().Shutdown());
        EXPECT_EQ(s.State().m_hEquipment, 0);
        EXPECT_TRUE(s.SequenceControl().Shutdown());  // nothing to release
    }
}

TEST(Rv5410Session, WithoutAHandleConfigureFails) {
    // The configuration has no VISA item, so there is no resource to open. Initialize still
    // succeeds and sends nothing; Configure is the first phase to report the missing handle.
    Station s("rv5410", "RF_PORT_ID=PORT1");
    ASSERT_TRUE(s.SequenceControl().Initialize());
    EXPECT_TRUE(s.Received().empty());
    EXPECT_FALSE(s.SequenceControl().Configure());
    EXPECT_EQ(s.ErrorCode("Invalid GPIB handle"), 0);
}

TEST(Rv5410Session, SelfTestOnLeavesThePhasesSilentButTheSequenceControlOpens) {
    Station s;
    s.Attribute("TX_SELF_TEST_MODE", "ON");
    // Starts at 1 to leave out the sequence control, which opens the tester even in self-test mode
    // and would hide a message sent by another step.
    for (std::size_t i = 1; i < s.algorithms.size(); ++i) {
        KORA_Algorithm* a = s.algorithms[i];
        for (auto op : {&KORA_Algorithm::Initialize, &KORA_Algorithm::PreSequence, &KORA_Algorithm::Configure,
                        &KORA_Algorithm::Execute, &KORA_Algorithm::Collect, &KORA_Algorithm::Report,
                        &KORA_Algorithm::ResetActions})
            EXPECT_TRUE((a->*op)());
    }
    // The silent phases must not even create the shared state; the sequence control's Initialize
    // below is what puts it in the session.
    EXPECT_EQ(s.StateInSession(), nullptr);
    EXPECT_TRUE(s.Received().empty());
    ASSERT_TRUE(s.SequenceControl().Initialize());
    EXPECT_NE(s.StateInSession(), nullptr);
    EXPECT_TRUE(s.Sent("SYST:LANG NAT;*IDN?"));
    EXPECT_TRUE(s.SequenceControl().ResetActions());
}

TEST(Rv5410Run, AnFddTestWritesItsSegmentRunsAndPlacesItsResults) {
    Station s;
    ASSERT_TRUE(s.RunTest([&] { FddTest(s); }));
    // The inputs can be traced in the text: 1950 and 2140 MHz with 23 and -60 dBm, 20000 as 20MHZ,
    // spacing 1 as 30KHZ, and 51 resource blocks from 0. The first segment waits for the power
    // trigger.
    EXPECT_TRUE(s.Sent(
        "SEQTRX 0,1950.000,23.00,2140.000,-60.00,PAT1;SEQTRGEXT 0,1,PWR,RISE,-20,0,0.1;SEQSGPORT 0,PORT1;"
        "SEQSAPORT 0,PORT1;SEQMEAS 0,NR,10,0;NR_SETUP 0,1,1,FDD,PUSCH,3,CPOFDM,20MHZ,30KHZ,10MS,2,51,0,QPSK,"
        "SINGLE,0,0,3,TYPE1,OFF,OFF,0,OFF,ON;NR_MEAS 0,ON,3,ON,3,ON,3,ON,3,ON,3;"));
    EXPECT_TRUE(s.Sent("SOUR:GPRF:GEN:MODE NORMAL;SOUR:GPRF:GEN:ARB:FILE:LOAD? 'RVW47_NRFDD_0001'"));
    EXPECT_TRUE(s.Sent("PACKAGE 'RVW47_NRFDD_0001';DLPAT PAT1;LVL OFF;OLVL -120;MOD ON;"));
    EXPECT_TRUE(s.Sent("SEQTBL 0;SEQCTRL 0,0;LVL ON;*CLS;SNGLS;SYSERRALL?"));
    EXPECT_TRUE(s.Sent("LOSSTBL 1;DELLOSSTBL"));
    EXPECT_TRUE(s.Sent("EXTLOSSW COMMON"));
    EXPECT_TRUE(s.Logged("RV5410 FETCH:STATUS queries="));

    const auto& out = s.MeasureStep().EquipmentOutputs(0);
    EXPECT_EQ(out.m_PowerReliability, 1);
    EXPECT_EQ(out.m_PowerMeasCount, 3);
    EXPECT_NEAR(out.m_PowerAvg, 23.15, 1e-9);  // P + 0.15 for segment 0
    EXPECT_NEAR(out.m_PowerMax, 23.4, 1e-9);
    EXPECT_NEAR(out.m_EvmData, 1.6, 1e-9);        // QPSK
    // The tester reports adjacent channel power as a negative level and the record holds it with
    // the sign turned: -48.5 + 0.3 = -48.2 becomes 48.2.
    EXPECT_NEAR(out.m_AclrWorst[0], 48.2, 1e-9);  // UTRA -2: -(-48.5 + 0.3)
    EXPECT_NEAR(out.m_Aclr[2], 41.3, 1e-9);       // NR -
    // The exact width is left open; it must be measured and lie inside the 20 MHz channel.
    EXPECT_GT(out.m_Obw, 0.0);
    EXPECT_LT(out.m_Obw, 20.0);
    EXPECT_EQ(out.m_SemReliability, 1);
    EXPECT_NE(out.m_SemWorstArea, 0);
    // The level limits the Start step writes.
    EXPECT_EQ(s.Inputs().m_ULLevelLowerLimit, -64.0);
    EXPECT_EQ(s.Inputs().m_LevelMargin, 5.0);
    // ResetActions cleared the enables.
    EXPECT_FALSE(s.Inputs().m_MeasAclr);
}

TEST(Rv5410Run, SegmentTriggerAndContinuousWave) {
    {
        // Two Measure steps write two segments. Segment 0 waits for the power trigger and segment
        // 1 runs free after it. The CW offset is set but has no effect here, because the receive
        // level is not measured: the downlink stays at 2140 with PAT1.
        Station s("rv5410", rv5410_test::Config(), 2);
        ASSERT_TRUE(s.RunTest([&] {
            FddTest(s, false);
            s.Inputs().m_DLCwOffset = 2000.0;
        }));
        EXPECT_TRUE(s.SentBeginning("SEQTRX 0,1950.000,23.00,2140.000,-60.00,PAT1;SEQTRGEXT 0,1,PWR,"));
        EXPECT_TRUE(s.SentBeginning("SEQTRX 1,1950.000,23.00,2140.000,-60.00,PAT1;SEQTRGEXT 1,1,FREERUN,"));
    }

    // With the retrigger action every segment gets "PWR"; with the receive
    // level the generator moves by the CW offset and plays "CW".
    Station r("rv5410", rv5410_test::Config(), 2);
    ASSERT_TRUE(r.RunTest([&] {
        FddTest(r, false);
        r.Inputs().m_ActionMevRetrigger = true;
        r.Inputs().m_DLCwOffset = 2000.0;
        r.Inputs().m_CarrierData[0].m_MeasRxLevel = true;
    }));
    // The offset is in kHz and the frequency in MHz: 2140 + 2000/1000 = 2142.
    EXPECT_TRUE(r.SentBeginning("SEQTRX 1,1950.000,23.00,2142.000,-60.00,CW;SEQTRGEXT 1,1,PWR,"));
}

TEST(Rv5410Run, AContinuousWaveFirstSegmentRunsFree) {
    // A receive-triggered test's segment plays the CW at the CW offset; as the
    // first segment it would otherwise wait for the power trigger.
    Station s;
    // Only the Measure step's Configure is wanted, so the phases are called one by one instead of
    // through RunTest.
    s.Open();
    FddTest(s, false);
    s.Inputs().m_DLCwOffset = 2000.0;
    s.BaseInputs().m_TriggerType = 1;
    s.BaseInputs().m_RxSelfTestMode = 0;
    ASSERT_TRUE(s.MeasureStep().Configure());
    // The cursor counts the segments taken so far, so 1 shows that the command below was for the
    // first one.
    EXPECT_EQ(s.State().m_SegmentCursor, 1u);
    EXPECT_TRUE(s.SentBeginning("SEQTRX 0,1950.000,23.00,2142.000,-60.00,CW;SEQTRGEXT 0,1,FREERUN,"));
}

TEST(Rv5410Run, PortTextsThatWouldChangeACommandAreRefused) {
    struct Case {
        const char* name;
        std::string ports;      // the RF port item
        const char* multiplex;  // the station's RF port configuration, "" for none
        const char* refused;
    };
    // In the multiplex text the second field is the analyzer port and the third the generator
    // port. The cases thus bring bad text in by each of the three ways a port name can come: the
    // device item, the analyzer field and the generator field.
    const Case cases[] = {
        {"a second command in the port item", "PORT1;*RST", "", "PORT1;*RST"},
        {"a quote in the analyzer port", "PORT1", "0:PORT2':PORT1", "PORT2'"},
        {"a tab in a generator port", "PORT1", "0:PORT2:PORT1\tRST", "PORT1\tRST"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station s("rv5410", rv5410_test::Config(c.ports));
        const std::string multiplex = c.multiplex;
        const std::string refused = c.refused;
        if (!multiplex.empty())
            KORA_RepositoryManager::getRepositoryObject(&s.session)
                ->put("MCI_EQUIPMENT_DEVICE_RF_PORT_CONFIG", multiplex, -1);
        s.Open();
        FddTest(s);
        // Configure must fail before the segment command is built. A port text is put into
        // commands as it stands, so a semicolon in it would start a further command.
        EXPECT_FALSE(s.MeasureStep().Configure());
        EXPECT_FALSE(s.SentBeginning("SEQTRX"));
        EXPECT_EQ(s.ErrorCode("RF port text refused"), 0);
        EXPECT_TRUE(s.Logged(refused)) << refused;
        // The loss table leaves the port out.
        s.Stop().Configure();
        // Looks through all messages, not just the segment's, since the loss table also names
        // ports. The result of Stop's Configure does not matter here.
        for (const std::string& m : s.Received())
            EXPECT_EQ(m.find(refused), std::string::npos) << m;
    }
}

TEST(Rv5410Run, RxTriggerWithReceiveSelfTestWritesNoSegment) {
    Station s;
    s.Open();
    FddTest(s, false);
    s.BaseInputs().m_TriggerType = 1;
    s.BaseInputs().m_RxSelfTestMode = 1;
    ASSERT_TRUE(s.MeasureStep().Configure());
    EXPECT_FALSE(s.SentBeginning("SEQTRX"));
    // The cursor moves on although no segment was written. The next Configure therefore writes
    // segment 1, not 0, as the command below shows.
    EXPECT_EQ(s.State().m_SegmentCursor, 1u);

    s.BaseInputs().m_RxSelfTestMode = 0;
    ASSERT_TRUE(s.MeasureStep().Configure());
    EXPECT_TRUE(s.SentBeginning("SEQTRX 1,1950.000,23.00,2142.000,-60.00,CW;SEQTRGEXT 1,1,FREERUN,"));
}

TEST(Rv5410Run, TwoUplinkCarriersGiveTwoHalfSegmentsAndFillRecordsZeroAndOne) {
    Station s;
    ASSERT_TRUE(s.RunTest([&] {
        FddTest(s, false);
        KORA_Algorithm_Vantor_SUB6_Inputs& in = s.Inputs();
        // Carrier 1 starts as a copy of carrier 0, resource blocks included; then frequency and
        // power are changed so that the two segment commands can be told apart.
        in.m_CarrierData[1] = in.m_CarrierData[0];
        in.m_CarrierData[1].m_ULFrequencyMHz = 1960.0;
        in.m_CarrierData[1].m_ULPower = 20.0;
        in.m_ULCAType = static_cast<KORA_NR_UL_CA_TYPE>(1);
        in.m_MeasTxSpecFlatness = true;
        in.m_MeasTxIbe = true;
        in.m_MeasTxIbeDetails = true;
        // The split into one segment per carrier needs the carrier marks at zero along with the
        // carrier aggregation type 1.
        s.Cache().m_CarrierMarks[0] = 0;
        s.Cache().m_CarrierMarks[1] = 0;
    }));
    EXPECT_TRUE(s.SentBeginning("SEQTRX 0,1950.000,23.00,"));
    EXPECT_TRUE(s.SentBeginning("SEQTRX 1,1960.000,20.00,"));
    bool halves = false;
    // The 10 ms segment is divided between the carriers, 10 / 2 = 5 ms, and the second half is
    // segment 1.
    for (const std::string& m : s.Received())
        halves = halves || m.find("SEQMEAS 1,NR,5,1;") != std::string::npos;
    EXPECT_TRUE(halves);
    // The second number of SEQCTRL is the last segment to run: 1 for two segments, where a
    // single-segment test sends 0,0.
    EXPECT_TRUE(s.Sent("SEQTBL 0;SEQCTRL 0,1;LVL ON;*CLS;SNGLS;SYSERRALL?"));
    const auto& first = s.MeasureStep().EquipmentOutputs(0);
    const auto& second = s.MeasureStep().EquipmentOutputs(1);
    EXPECT_NEAR(first.m_PowerAvg, 23.15, 1e-9);  // only carrier 0 places the power block
    EXPECT_NE(first.m_FlatnessR1, 0.0);
    EXPECT_NE(second.m_FlatnessR1, 0.0);  // carrier 1's flatness goes to record 1
    EXPECT_NE(first.m_IbeWorstMargin, 0.0);
    EXPECT_NE(second.m_IbeWorstMargin, 0.0);  // and its in-band emission
    EXPECT_EQ(second.m_PowerMeasCount, 0);    // no power block for carrier 1
    // RunTest ends with ResetActions, which must also clear the details switch that this test
    // turned on.
    EXPECT_FALSE(s.Inputs().m_MeasTxIbeDetails);
}

// ---- waveform package -------------------------------------------------------

TEST(Rv5410Package, LoadStatuses) {
    struct Case {
        int status;
        bool result;
        const char* load;   // the load command, or ""
        const char* error;  // an error text, or ""
    };
    // Status 0 means the file is loaded and no load follows. 1 loads it; 4 and 5 first delete the
    // loaded waveforms. 3 and an unknown status such as 7 fail without a load.
    const Case cases[] = {
        {0, true, "", ""},
        {1, true, "SOUR:GPRF:GEN:ARB:FILE:LOAD 'RVW47_NRFDD_0001'", ""},
        {3, false, "", "the waveform file:RVW47_NRFDD_0001 not exist!!"},
        {4, true, "SOUR:GPRF:GEN:ARB:WAV:DEL:ALL;SOUR:GPRF:GEN:ARB:FILE:LOAD 'RVW47_NRFDD_0001'", ""},
        {5, true, "SOUR:GPRF:GEN:ARB:WAV:DEL:ALL;SOUR:GPRF:GEN:ARB:FILE:LOAD 'RVW47_NRFDD_0001'", ""},
        {7, false, "", "Fail to check status of the waveform file:7, 1902 "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        Station s;
        s.Open();
        FddTest(s);
        // Loaded already for status 0; the forced status for one query.
        if (c.status == 0) {
            // Status 0 is reached by really loading the file once. The transcript is then cleared,
            // or that first load would count against the check that none is sent.
            ASSERT_TRUE(s.Start().Configure());
            s.tester->ClearTranscript();
        } else {
            // Forced for one query only, so that a status asked after the load is the simulator's
            // own.
            sim::ForceLoadStatus(*s.tester, "", c.status, 1);
        }
        EXPECT_EQ(s.Start().Configure(), c.result);
        if (*c.load != '\0') {
            EXPECT_TRUE(s.Sent(c.load));
        } else {
            // The blank and quote after LOAD matter: the status query begins with \"LOAD?\" and
            // must not be taken for a load.
            EXPECT_FALSE(s.SentBeginning("SOUR:GPRF:GEN:ARB:FILE:LOAD '"));
        }
        if (*c.error != '\0') {
            EXPECT_EQ(s.ErrorCode(c.error), 1);
        }
        // The version query and the package command are sent whatever the status was, even when
        // the step fails.
        EXPECT_TRUE(s.Sent("SOUR:GPRF:GEN:ARB:FILE:VERS? 'RVW47_NRFDD_0001'"));
        EXPECT_TRUE(s.Sent("PACKAGE 'RVW47_NRFDD_0001';DLPAT PAT1;LVL OFF;OLVL -120;MOD ON;"));
        if (!c.result) {
            // A failure gives two errors: one from the status check with its cause and this one
            // from the caller with the file name.
            EXPECT_EQ(s.ErrorCode("LoadWaveFile Error file:RVW47_NRFDD_0001, 1142"), 1);
        }
    }
}

TEST(Rv5410Package, ALoadThatNeverCompletesIsPolled7000Times) {
    Station s;
    s.Open();
    FddTest(s);
    // One load is made to hang. The manual clock lets the thousands of polls pass without real
    // waiting.
    sim::NeverCompleteLoads(*s.tester, 1);
    EXPECT_FALSE(s.Start().Configure());
    EXPECT_EQ(s.Count("ESR0?"), 7000u);
    EXPECT_EQ(s.ErrorCode("Fail to load the waveform file:0, 1882"), 1);
    // After giving up on the poll the step looks at the load status again and reports what it
    // finds, 2 here, as a second error.
    EXPECT_EQ(s.ErrorCode("Fail to check status of the waveform file:2, 1891"), 1);
}

// ---- run checks and polling ---------------------------------------------------

TEST(Rv5410Run, EachSequenceParameterErrorStopsTheRun) {
    struct Case {
        const char* parameter;
        int code;
    };
    // Each parameter has its own error code, 2 to 5, so the code alone tells which one the tester
    // refused.
    for (const Case& c : {Case{"ILVL", 2}, Case{"OLVL", 3}, Case{"STEP", 4}, Case{"LEN", 5}}) {
        SCOPED_TRACE(c.parameter);
        Station s;
        sim::ForceSequenceError(*s.tester, c.parameter, 0, sim::kEveryTime);
        EXPECT_FALSE(s.RunTest([&] { FddTest(s); }));
        EXPECT_EQ(s.ErrorCode(std::string("Sequence parameter ") + c.parameter + " error:"), c.code);
        // The error must stop the step before the start command. The loss table is then not
        // written either, and the collects find the no-data flag and fetch nothing.
        EXPECT_FALSE(s.SentBeginning("SEQTBL 0;SEQCTRL"));
        EXPECT_FALSE(s.Sent("LOSSTBL 1;DELLOSSTBL"));
        EXPECT_TRUE(s.Logged("*** PRIOR ERROR: NO DATA COLLECTED ***"));
        EXPECT_FALSE(s.SentBeginning("NR_TXMEASRESULT?"));
    }
}

TEST(Rv5410Run, TriggerPreparationIsAsked21Times) {
    Station s;
    // The tester needs 100 polls to get ready, far more than the step is willing to ask, so the
    // limit of 21 is what ends the loop.
    sim::SetRv5410Polls(*s.tester, {.load = 2, .arm = 100, .run = 3});
    s.Open();
    FddTest(s);
    ASSERT_TRUE(s.Start().Configure());
    ASSERT_TRUE(s.MeasureStep().Configure());
    // The step goes on after this failure and still returns true; the error in the log is the only
    // sign of it.
    EXPECT_TRUE(s.Stop().Configure());
    EXPECT_EQ(s.Count("ESR2?"), 21u);
    EXPECT_EQ(s.ErrorCode("Trigger preparation failed to complete 0, 1382"), 1);
}

TEST(Rv5410Run, WithNoSegmentStopConfigureSendsNothing) {
    Station s;
    s.Open();
    // Opening has already sent the identity and reset commands; without the clearing the
    // transcript could not be empty.
    s.tester->ClearTranscript();
    EXPECT_TRUE(s.Stop().Configure());
    EXPECT_TRUE(s.Received().empty());
}

TEST(Rv5410Run, ARunThatNeverEndsIsPolled2499TimesAndTheCollectsSkip) {
    Station s;
    s.tester->NeverCompleteRuns(1);
    EXPECT_FALSE(s.RunTest([&] { FddTest(s); }));
    EXPECT_EQ(s.Count("SEQSEGSTAT? 0;"), 2499u);
    EXPECT_TRUE(s.Logged("RV5410 FETCH:STATUS ***DID NOT COMPLETE*** (tMax=25000 ms)"));
    // The flag lives on the device, where each Measure step's Collect sees it. That is how a
    // failed run keeps old or absent results from being fetched.
    EXPECT_EQ(s.device.m_NoDataCollectedFlag, 1);
    EXPECT_TRUE(s.Logged("*** PRIOR ERROR: NO DATA COLLECTED ***"));
    EXPECT_FALSE(s.SentBeginning("NR_TXMEASRESULT?"));
}

TEST(Rv5410Run, ADoneRunIsPolledOnceAndATriggerTimeOutFails) {
    {
        Station s;
        // With run = 0 the first status query already finds the run finished, so the log must show
        // queries=1.
        sim::SetRv5410Polls(*s.tester, {.load = 2, .arm = 0, .run = 0});
        ASSERT_TRUE(s.RunTest([&] { FddTest(s); }));
        EXPECT_TRUE(s.Logged("RV5410 FETCH:STATUS queries=1 ["));
    }

    Station t;
    // A trigger time-out is an answer of its own and not a run still busy. It fails the test with
    // an error, where the endless run above is only logged as not completed.
    sim::TimeOutTrigger(*t.tester, 1);
    EXPECT_FALSE(t.RunTest([&] { FddTest(t); }));
    EXPECT_EQ(t.ErrorCode("RV5410 FETCH:STATUS Timeout (tMax=25000 ms)"), 0);
    EXPECT_TRUE(t.Logged("***DID NOT COMPLETE***"));
}

TEST(Rv5410Run, AQueryThatGetsNoReplyEndsItsPollAtOnce) {
    // No reply is neither "still busy" nor "done": each poll stops at its
    // first unanswered query instead of waiting out every further one.
    struct Case {
        // The whole message and the silenced query are kept apart because one message may hold
        // several commands: for \"SYST:LANG NAT;*IDN?\" only the \"*IDN?\" part goes unanswered.
        const char* query;                   // the message as sent
        const char* silence;                 // the query of it the tester does not answer
        std::function<bool(Station&)> step;  // what asks it
        std::size_t asked;
        const char* line;  // what the step logs about it
        bool result;
    };
    // The results differ on purpose. A missing identity or trigger answer is only logged and the
    // step returns true; a missing load or run answer makes it fail.
    const Case cases[] = {
        {"SYST:LANG NAT;*IDN?", "*IDN?", [](Station& s) { return s.SequenceControl().Initialize(); }, 1,
         "Equipment Expected Morgal RV5410", true},
        {"ESR0?", "ESR0?",
         [](Station& s) {
             s.Open();
             FddTest(s);
             // Status 1 makes the Start step load the file, and only a load leads to the ESR0?
             // poll.
             sim::ForceLoadStatus(*s.tester, "", 1, 1);
             return s.Start().Configure();
         },
         1, "Fail to load the waveform file:, 1882", false},
        {"ESR2?", "ESR2?",
         [](Station& s) {
             // Stop asks ESR2? only when there is a segment to prepare, so Start and Measure are
             // configured first.
             s.Open();
             FddTest(s);
             EXPECT_TRUE(s.Start().Configure());
             EXPECT_TRUE(s.MeasureStep().Configure());
             return s.Stop().Configure();
         },
         1, "Trigger preparation failed to complete , 1382", true},
        // Before, the empty reply read as status 0: a finished run.
        {"SEQSEGSTAT? 0;", "SEQSEGSTAT? 0", [](Station& s) { return s.RunTest([&] { FddTest(s); }); }, 1,
         "RV5410 FETCH:STATUS ***DID NOT COMPLETE*** (no answer to status query 1)", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.query);
        Station s;
        // Silenced before the step runs and for every query, so that a second attempt would show
        // up in the count below.
        s.tester->SilenceQueries(c.silence, sim::kEveryTime);
        EXPECT_EQ(c.step(s), c.result);
        EXPECT_EQ(s.Count(c.query), c.asked);
        EXPECT_TRUE(s.Logged(c.line));
    }
    // Runs the status case again for its after-effects: no answer must set the no-data flag just
    // as a run that never ends does.
    Station s;
    s.tester->SilenceQueries("SEQSEGSTAT? 0", sim::kEveryTime);
    EXPECT_FALSE(s.RunTest([&] { FddTest(s); }));
    EXPECT_EQ(s.device.m_NoDataCollectedFlag, 1);
    EXPECT_TRUE(s.Logged("*** PRIOR ERROR: NO DATA COLLECTED ***"));
    EXPECT_FALSE(s.SentBeginning("NR_TXMEASRESULT?"));
}

// ---- collect placement -----------------------------------------------------------

TEST(Rv5410Collect, SegmentStatusBecomesTheReliability) {
    // A finished segment, status 10, becomes reliability 1; the failures 2 and 5 are passed on as
    // they are.
    for (auto [status, reliability] : {std::pair{2, 2}, std::pair{5, 5}, std::pair{10, 1}}) {
        SCOPED_TRACE(status);
        Station s;
        sim::SetSegmentStatus(*s.tester, 0, status);
        // A failed segment status does not fail the test: it is logged as a warning and kept in
        // the reliability, while the values are still placed.
        ASSERT_TRUE(s.RunTest([&] { FddTest(s); }));
        const auto& out = s.MeasureStep().EquipmentOutputs(0);
        EXPECT_EQ(out.m_PowerReliability, reliability);
        EXPECT_EQ(out.m_AclrReliability, reliability);
        EXPECT_EQ(
            s.Logged("*** Warning: Segment0 measurement failed(Status:" + std::to_string(status) + ")."),
            reliability != 1);
        EXPECT_NEAR(out.m_PowerAvg, 23.15, 1e-9);  // placed whatever the status
    }
}

TEST(Rv5410Collect, ShortAndEmptyRepliesReportNotMeasured) {
    struct Case {
        int group;
        std::size_t count;
    };
    // The count is how many values the reply keeps. Of group 3 the first 20 still hold the
    // bandwidth, value 6, but not the worst ACLR of UTRA -2, value 24. Of group 101 the first 10
    // hold the power but not the EVM.
    for (const Case& c : {Case{101, 10}, Case{101, 0}, Case{2, 12}, Case{3, 20}}) {
        SCOPED_TRACE(std::to_string(c.group) + "/" + std::to_string(c.count));
        Station s;
        sim::LimitResultValues(*s.tester, 0, c.group, c.count);
        // One short reply fails the whole run, yet the values it did hold and the other groups are
        // still placed.
        EXPECT_FALSE(s.RunTest([&] { FddTest(s); }));
        const auto& out = s.MeasureStep().EquipmentOutputs(0);
        if (c.group == 101 && c.count == 0) {
            EXPECT_TRUE(s.Logged("SUB6_MELM_Collect_Modulation, 269"));
            EXPECT_NEAR(out.m_AclrWorst[0], 48.2, 1e-9);  // the other groups still fetched
        } else if (c.group == 101) {
            EXPECT_NEAR(out.m_PowerAvg, 23.15, 1e-9);
            EXPECT_EQ(out.m_EvmData, -999.0);
        } else if (c.group == 2) {
            EXPECT_EQ(out.m_SemAreas[6].m_Power, -999.0);  // area 1 is beyond the reply
        } else {
            EXPECT_EQ(out.m_AclrWorst[0], -999.0);  // not measured, not 999 dB
            EXPECT_GT(out.m_Obw, 0.0);
        }
        // An empty reply is logged by the modulation collect itself, checked above; the \"Result
        // reply\" line belongs to a reply that came but was short.
        EXPECT_TRUE(s.Logged("Result reply") || c.count == 0);
    }
}

TEST(Rv5410Collect, AValueTheTesterMarksNotMeasuredStaysNotMeasured) {
    Station s;
    s.tester->OverrideValue(0, "3", 12, -999.0);    // UTRA -2, first set
    s.tester->OverrideValue(0, "3", 23, -999.0);    // NR +, worst
    s.tester->OverrideValue(0, "3", 6, -999.0);     // the occupied bandwidth
    s.tester->OverrideValue(0, "2", 7, -999.0);     // area -1's frequency
    s.tester->OverrideValue(0, "2", 18, -999.0);    // area 3's level
    s.tester->OverrideValue(0, "101", 87, -999.0);  // the general emission's limit
    // The run succeeds because -999 is still a number and the reply is complete. Only a missing
    // piece or one that is no number makes a reply fail.
    ASSERT_TRUE(s.RunTest([&] {
        FddTest(s);
        s.Inputs().m_MeasTxIbe = true;
    }));
    const auto& out = s.MeasureStep().EquipmentOutputs(0);
    EXPECT_EQ(out.m_Aclr[0], -999.0);
    EXPECT_EQ(out.m_AclrWorst[3], -999.0);
    EXPECT_NEAR(out.m_AclrWorst[0], 48.2, 1e-9);  // the others are measured
    // A worst margin over a channel that was not measured is not measured,
    // and names that channel even though a later one is smaller.
    EXPECT_EQ(out.m_AclrWorstMargin, -999.0);
    // The channels are taken in the order of offsets -3, -2, -1, 1, 2, 3. NR + is the fourth, so
    // its offset is 1.
    EXPECT_EQ(out.m_AclrWorstOffset, 1);
    EXPECT_EQ(out.m_Obw, -999.0);
    // The area slots start with -1 in slot 0, while the positive areas begin at slot 6, which puts
    // area 3 in slot 8.
    EXPECT_EQ(out.m_SemAreas[0].m_Offset, -999.0);
    EXPECT_EQ(out.m_SemAreas[8].m_Power, -999.0);
    EXPECT_EQ(out.m_SemWorstMargin, -999.0);
    // Area -1 lacks only its frequency, and its level still gives a margin. Area 3 lacks its
    // level, so it takes the worst place although -1 comes earlier.
    EXPECT_EQ(out.m_SemWorstArea, 3);
    EXPECT_EQ(out.m_IbeGeneralMargin, -999.0);
    EXPECT_EQ(out.m_AclrReliability, 1);  // the tester's status is still its own
}

TEST(Rv5410Collect, ATesterNotANumberReachesTheRecordsAsTheNotMeasuredMark) {
    Station s;
    s.tester->OverrideValue(0, "101", 0, std::nan(""));   // the power average
    s.tester->OverrideValue(0, "101", 21, std::nan(""));  // the DMRS EVM
    s.tester->OverrideValue(0, "2", 6, std::nan(""));     // area -1's level
    ASSERT_TRUE(s.RunTest([&] { FddTest(s); }));
    const auto& out = s.MeasureStep().EquipmentOutputs(0);
    EXPECT_EQ(out.m_PowerAvg, -999.0);
    EXPECT_EQ(out.m_EvmDmrs, -999.0);
    EXPECT_EQ(out.m_SemAreas[0].m_Power, -999.0);
    // One level without a value is enough to leave the worst margin unmeasured; a comparison with
    // a not-a-number is always false and would have passed over it.
    EXPECT_EQ(out.m_SemWorstMargin, -999.0);
    EXPECT_NEAR(out.m_PowerMax, 23.4, 1e-9);  // the others are measured
}

TEST(Rv5410Collect, AReplyWithPiecesThatAreNoNumbersIsNotReliable) {
    // Twenty-eight pieces, the fourth of them no number.
    std::string reply;
    // The first piece has no comma before it. The count of 28 is what the ACLR group needs, so the
    // reply fails for the word alone and not for its length.
    for (int i = 0; i < 28; ++i)
        reply += (i == 0 ? "" : ",") + std::string(i == 3 ? "OVER" : "-40.5");
    Station s;
    sim::AnswerFault fault;
    fault.kind = sim::AnswerFault::Kind::Replace;
    fault.pattern = "NR_TXMEASRESULT? 0,3";
    fault.text = reply;
    s.tester->AddAnswerFault(fault);
    EXPECT_FALSE(s.RunTest([&] { FddTest(s); }));
    const auto& out = s.MeasureStep().EquipmentOutputs(0);
    // Bandwidth and ACLR are both read from reply 3, and the bad piece, value 3, lies within what
    // each of them needs. Both lose their reliability.
    EXPECT_EQ(out.m_AclrReliability, 0);
    EXPECT_EQ(out.m_ObwReliability, 0);
    EXPECT_EQ(out.m_PowerReliability, 1);  // the other replies were whole
    EXPECT_EQ(out.m_SemReliability, 1);
    EXPECT_TRUE(s.Logged("Result reply 3 holds pieces that are no numbers"));
}

TEST(Rv5410Collect, AclrAndMaskWorstMarginsKeepTheFirstOfATie) {
    Station s;
    // Equal margins for UTRA -2 and NR +: UTRA -2 (offset -3) stays the worst.
    // UTRA -2's worst is v[24], NR +'s v[23]; their limits 36 and 30.
    s.tester->OverrideValue(0, "3", 24, -40.0);
    s.tester->OverrideValue(0, "3", 23, -34.0);
    ASSERT_TRUE(s.RunTest([&] {
        FddTest(s);
        // The limits make the tie: 40 - 36 = 4 for UTRA -2 and 34 - 30 = 4 for NR +.
        s.Inputs().m_MeasTxAclrUtraNeg2LowerLimit = 36.0;
        s.Inputs().m_MeasTxAclrNrPosLowerLimit = 30.0;
    }));
    const auto& out = s.MeasureStep().EquipmentOutputs(0);
    // UTRA -2 is compared first, and a later channel must be smaller, not equal, to replace it.
    EXPECT_EQ(out.m_AclrWorstOffset, -3);
    EXPECT_NEAR(out.m_AclrWorstMargin, 4.0, 1e-9);
}

TEST(Rv5410Collect, MaskWorstMarginKeepsTheFirstOfATie) {
    Station s;
    // The limits depend on the inputs, so the station is opened and filled once before the real
    // run just to look them up.
    s.Open();
    FddTest(s);
    // The limits the plug-in takes from the frequency manager for this test.
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = s.Inputs();
    KORA_NR_SEM_limits_Map limits;
    for (int area : {-4, -3, -2, -1, 1, 2, 3, 4})
        limits.insert(
            KORA_NR_SEM_limits_Map::value_type(area, KORA_NR_SEM_limits_Information{0.0, 0.0, 0.0, 0.0}));
    KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_MAP(
        &s.log.helper, &limits, in.m_MeasSemDeltaLimit,
        static_cast<KORA_NR_CA_TYPE>(s.Cache().m_CarrierMarks[0]), in.m_CarrierData[0].m_Bandwidth,
        in.m_CarrierData[1].m_Bandwidth, in.m_ULCAType, static_cast<KORA_NR_CARRIER>(0), in.m_NSValue,
        in.m_SubCarrierSpacing);
    // Areas -1 (v[6]) and 3 (v[18]) 10 dB over their limits.
    s.tester->OverrideValue(0, "2", 6, limits[-1].m_Limit + 10.0);
    s.tester->OverrideValue(0, "2", 18, limits[3].m_Limit + 10.0);
    // RunTest initializes the steps again and the same FddTest fills the same inputs, so the
    // limits looked up above still hold.
    ASSERT_TRUE(s.RunTest([&] { FddTest(s); }));
    const auto& out = s.MeasureStep().EquipmentOutputs(0);
    EXPECT_EQ(out.m_SemWorstArea, -1);
    // The margin is limit minus level: with the level 10 dB above the limit it is -10, whatever
    // the limit is.
    EXPECT_NEAR(out.m_SemWorstMargin, -10.0, 1e-3);
    EXPECT_NEAR(out.m_SemAreas[0].m_Power, limits[-1].m_Limit + 10.0, 1e-3);  // area -1 in slot 0
}

TEST(Rv5410Collect, AnObwOnlyTestStillFetchesItsGroup) {
    Station s;
    ASSERT_TRUE(s.RunTest([&] {
        FddTest(s, false);
        // FddTest always turns the power on. It is cleared here so that the bandwidth is the only
        // reason left to collect.
        s.Inputs().m_MeasULPower = false;
        s.Inputs().m_MeasObw = true;
    }));
    EXPECT_TRUE(s.Sent("NR_TXMEASRESULT? 0,3;"));
    EXPECT_GT(s.MeasureStep().EquipmentOutputs(0).m_Obw, 0.0);
}

// ---- loss points ---------------------------------------------------------------------

TEST(Rv5410LossPoints, CloseFrequenciesShareAPoint) {
    struct Case {
        double second;
        int points;
    };
    // The second frequency lies 4 kHz from the first in one case and 20 kHz in the other. The near
    // one reuses the point and the far one adds its own.
    for (const Case& c : {Case{3500.004, 1}, Case{3500.020, 2}}) {
        Station s;
        s.Open();
        FddTest(s, false);
        rv5410::State& state = s.State();
        rv5410::PathLoss_Cache_Update(s.log.helper, KORA_PathLossManager::ForSession(&s.session), &s.device,
                                      s.Inputs(), state, 3500.0, 3500.0);
        rv5410::PathLoss_Cache_Update(s.log.helper, KORA_PathLossManager::ForSession(&s.session), &s.device,
                                      s.Inputs(), state, c.second, c.second);
        // An ASSERT, because at() in the next lines would throw if the port had no table.
        ASSERT_EQ(state.m_LossCache.count("PORT1"), 1u);
        EXPECT_EQ(state.m_LossCache.at("PORT1").m_AnalyzerPointCount, c.points) << c.second;
        EXPECT_EQ(state.m_LossCache.at("PORT1").m_GeneratorPointCount, c.points) << c.second;
    }
}

TEST(Rv5410LossPoints, PathListErrorsAreLogged) {
    struct Case {
        const char* rx;
        const char* tx;
        const char* error;
        int analyzerPoints;
    };
    // In the third case the receive list is empty too, yet the conversion error is reported: the
    // lists are turned into numbers before the ports are checked. In the second the analyzer point
    // is already stored when the generator port fails, so it remains.
    const Case cases[] = {
        {"", "5,6", "Analyzer Port configuration is not valid", 0},
        {"4,5", "", "Generator Port configuration is not valid", 1},
        {"", "x", "invalid stoi argument", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        Station s("rv5410", rv5410_test::Config("PORT1,PORT2,PORT3"));
        auto* repository = KORA_RepositoryManager::getRepositoryObject(&s.session);
        // An empty text stands for leaving the item out of the repository, not for storing an
        // empty one.
        if (*c.rx != '\0')
            repository->put("MCI_RX_CAL_PATH_NUMBERS", c.rx, -1);
        if (*c.tx != '\0')
            repository->put("MCI_TX_CAL_PATH_NUMBERS", c.tx, -1);
        s.Open();
        FddTest(s, false);
        rv5410::State& state = s.State();
        rv5410::PathLoss_Cache_Update(s.log.helper, KORA_PathLossManager::ForSession(&s.session), &s.device,
                                      s.Inputs(), state, 2140.0, 1950.0);
        EXPECT_TRUE(s.Logged(std::string("Error getting pathloss from: ") + c.error));
        int analyzer = 0;
        // Each port has its own table, and the test does not depend on which port took the point,
        // so the counts are added up.
        for (const auto& [port, table] : state.m_LossCache)
            analyzer += table.m_AnalyzerPointCount;
        EXPECT_EQ(analyzer, c.analyzerPoints);
    }
}

// ---- Init frequency offset ----------------------------------------------------------------

TEST(Rv5410Init, FrequencyOffsetSetUpAndCompute) {
    Station s;
    s.Open();
    FddTest(s, false);
    s.Inputs().m_ForceLegacyFreqAdjust = true;
    // The Init step works in two calls: mode 2 writes the segment and mode 3 runs it and computes
    // the offset. Mode 3 relies on the segment from mode 2.
    s.Inputs().m_InitMode = 2;
    ASSERT_TRUE(s.Init().PreSequence());
    EXPECT_TRUE(s.SentBeginning("SEQTRX 0,1950.000,23.00,2140.000,-60.00,CW;SEQTRGEXT 0,1,FREERUN,"));
    // The set-up turns on the frequency error measurement by itself; FddTest leaves it off.
    EXPECT_TRUE(s.Inputs().m_MeasTxFreqError);
    EXPECT_FALSE(s.State().m_FreqOffsetSetup);

    s.Inputs().m_InitMode = 3;
    ASSERT_TRUE(s.Init().PreSequence());
    EXPECT_TRUE(s.Sent("SEQTBL 0;SEQCTRL 0,0;OLVL -120;LVL ON;*CLS;SNGLS;SYSERRALL?"));
    // Segment 0's frequency error is 35.2 Hz: offset -35 Hz, -35000/1950 ppb.
    EXPECT_EQ(s.Internals().m_RxFreqErrorHz, -35);
    // The offset is first cut to whole Hz, 35.2 to 35, and its sign turned. Then -35 * 1000 / 1950
    // = -17.95 is truncated toward zero to -17, not rounded to -18.
    EXPECT_EQ(s.Internals().m_RxFreqError, static_cast<int>(-35000.0 / 1950.0));
    EXPECT_TRUE(s.Logged("[computed value= -35 Hz : -17 ppb]"));
}

TEST(Rv5410Init, NoOffsetIsStoredFromAReplyThatDoesNotHoldOne) {
    struct Case {
        const char* name;
        std::size_t values;  // the reply's first values only; 0 for all
        double hz;           // the frequency error, when the reply holds it
        bool stored;
        int offsetHz;
    };
    const double saturated = 3e9;  // beyond a 32-bit integer
    // The frequency error is value 8, the ninth, so a reply of eight values just misses it. 3e9 is
    // held at 2147483647 before the sign is turned, which gives -2147483647; its ppb value, about
    // -1.1e9, still fits an int.
    const Case cases[] = {
        {"eight values", 8, 35.2, false, 0},
        {"not measured", 0, -999.0, false, 0},
        {"beyond an integer", 0, saturated, true, -2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Station s;
        s.Open();
        FddTest(s, false);
        s.Inputs().m_ForceLegacyFreqAdjust = true;
        s.Inputs().m_InitMode = 2;
        ASSERT_TRUE(s.Init().PreSequence());
        if (c.values != 0)
            sim::LimitResultValues(*s.tester, 0, 101, c.values);
        else
            s.tester->OverrideValue(0, "101", 8, c.hz);
        // Marks that no case would compute. Finding them unchanged shows that a refused reply
        // leaves both fields alone instead of writing zero.
        s.Internals().m_RxFreqErrorHz = 77;
        s.Internals().m_RxFreqError = 55;
        s.Inputs().m_InitMode = 3;
        EXPECT_EQ(s.Init().PreSequence(), c.stored);
        if (c.stored) {
            EXPECT_EQ(s.Internals().m_RxFreqErrorHz, c.offsetHz);
            EXPECT_EQ(s.Internals().m_RxFreqError, static_cast<int>(c.offsetHz * 1000.0 / 1950.0));
        } else {
            EXPECT_EQ(s.Internals().m_RxFreqErrorHz, 77);
            EXPECT_EQ(s.Internals().m_RxFreqError, 55);
            EXPECT_FALSE(s.Logged("[computed value="));
            EXPECT_TRUE(s.Logged("Frequency offset reply 101"));
        }
    }
}

// A reply whose pieces before `piece` are short and whose first piece pads it
// so that `piece` starts `before` characters ahead of the end of the
// 1024-character read buffer (`pieces` pieces in all).
std::string ReplyCutInside(std::size_t pieces, std::size_t piece, const std::string& value,
                           std::size_t before) {
    std::string rest;
    for (std::size_t i = 1; i < piece; ++i)
        rest += ",-40.5";
    rest += "," + value;
    for (std::size_t i = piece + 1; i < pieces; ++i)
        rest += ",-40.5";
    // The buffer keeps 1023 characters and the terminating null, so a piece that begins at 1023 -
    // before has exactly `before` characters read.
    const std::size_t start = 1023 - before;  // where `piece` is to begin
    // The 3 is the length of \"20.\". For piece 8, \"1234.5678\" and before = 4: seven fillers of
    // 6 characters and a comma put the value at 43 in rest, start is 1019 and pad = 1019 - 43 - 3
    // = 973. The value must not occur in the fillers, since find takes the first match.
    const std::size_t pad = start - rest.find(value) - 3;
    return "20." + std::string(pad, '0') + rest;
}

TEST(Rv5410Init, AReplyThatFillsItsBufferDoesNotGiveAnOffsetFromACutNumber) {
    // The frequency error 1234.5678 Hz begins four characters before the
    // buffer ends: read as it came, it would be 1234 Hz.
    const std::string reply = ReplyCutInside(94, 8, "1234.5678", 4);
    // Checks the builder itself: if the cut fell elsewhere, the test could pass without a number
    // having been cut.
    ASSERT_EQ(reply.substr(1019, 4), "1234");
    Station s;
    s.Open();
    FddTest(s, false);
    s.Inputs().m_ForceLegacyFreqAdjust = true;
    s.Inputs().m_InitMode = 2;
    ASSERT_TRUE(s.Init().PreSequence());
    sim::AnswerFault fault;
    fault.kind = sim::AnswerFault::Kind::Replace;
    fault.pattern = "NR_TXMEASRESULT? 0,101";
    fault.text = reply;
    s.tester->AddAnswerFault(fault);
    s.Internals().m_RxFreqErrorHz = 77;
    s.Internals().m_RxFreqError = 55;
    s.Inputs().m_InitMode = 3;
    // The cut piece still looks like a good number, so only the full buffer can give it away. The
    // step must refuse it and leave both marks as they were.
    EXPECT_FALSE(s.Init().PreSequence());
    EXPECT_EQ(s.Internals().m_RxFreqErrorHz, 77);
    EXPECT_EQ(s.Internals().m_RxFreqError, 55);
    EXPECT_TRUE(s.Logged("Result reply 101 fills its 1024-character buffer"));
}

TEST(Rv5410Collect, AReplyThatFillsItsBufferDoesNotPlaceACutNumber) {
    // The 28th value of ",3" (UTRA +2's worst) begins three characters before
    // the buffer ends: read as it came, -48.75 would be -48.
    Station s;
    sim::AnswerFault fault;
    fault.kind = sim::AnswerFault::Kind::Replace;
    fault.pattern = "NR_TXMEASRESULT? 0,3";
    fault.text = ReplyCutInside(28, 27, "-48.75", 3);
    // The three characters that fit read as a valid -48, which would turn into a believable 48 dB
    // in the record.
    ASSERT_EQ(fault.text.substr(1020, 3), "-48");
    s.tester->AddAnswerFault(fault);
    EXPECT_FALSE(s.RunTest([&] { FddTest(s); }));
    const auto& out = s.MeasureStep().EquipmentOutputs(0);
    EXPECT_EQ(out.m_AclrWorst[5], -999.0);
    // The cut channel counts as not measured, and that carries over to the worst margin as it does
    // for a value the tester marked.
    EXPECT_EQ(out.m_AclrWorstMargin, -999.0);
    EXPECT_NEAR(out.m_PowerAvg, 23.15, 1e-9);  // the other replies are whole
    EXPECT_TRUE(s.Logged("Result reply 3 fills its 1024-character buffer"));
}

TEST(Rv5410Init, AZeroUplinkFrequencyStoresZeroPpb) {
    Station s;
    s.Open();
    FddTest(s, false);
    s.Inputs().m_ForceLegacyFreqAdjust = true;
    s.Inputs().m_InitMode = 2;
    ASSERT_TRUE(s.Init().PreSequence());
    s.Inputs().m_InitMode = 3;
    // Set to zero only after the set-up, so the segment is written with a real frequency and just
    // the ppb division meets the zero.
    s.Inputs().m_CarrierData[0].m_ULFrequencyMHz = 0.0;
    // Starts from a value other than zero, so the 0 below must have been stored.
    s.Internals().m_RxFreqError = 77;
    s.Init().PreSequence();
    EXPECT_EQ(s.Internals().m_RxFreqError, 0);
    EXPECT_TRUE(s.Logged("0 ppb"));
}

}  // namespace

namespace {

TEST(Rv5410Session, ACommandPastItsBufferIsRefusedWhole) {
    rv5410_test::Station s;
    ASSERT_TRUE(s.SequenceControl().Initialize());
    s.tester->ClearTranscript();
    // \"SEQSAPORT 0,\" has 12 characters, so this text has 1023 and fills the 1024-character
    // buffer with its terminating null. One more character is too many.
    const std::string fits = "SEQSAPORT 0," + std::string(1023 - 12, 'P');
    const std::string over = fits + "P";
    EXPECT_TRUE(rv5410::Send(s.State(), s.log.helper, fits, rv5410::kSetupCommand));
    EXPECT_FALSE(rv5410::Send(s.State(), s.log.helper, over, rv5410::kSetupCommand));
    // The long command must not go out cut short: a shortened port name would still be a valid
    // command to the tester.
    EXPECT_EQ(s.Received().size(), 1u);
    EXPECT_EQ(s.ErrorCode("does not fit its 1024-character buffer"), 1);
}

}  // namespace

namespace {

TEST(Rv5410Session, AnOptionLateInALongIdentityIsSeen) {
    rv5410_test::Station s("rv5410-single");
    kora::sim::tester::AnswerFault fault;
    fault.kind = kora::sim::tester::AnswerFault::Kind::Replace;
    fault.pattern = "*IDN?";
    fault.text = "MORGAL,RV5410,SIM0001,1.00,RVK10,RVK11,RVK12,RVK13,RVK14,RVK15,RVK16,RVK31";
    s.tester->AddAnswerFault(fault);
    // The option begins at character 69. The check keeps the test meaningful if the identity text
    // is edited: the option must lie past the first 64 characters.
    ASSERT_GT(fault.text.find("RVK31"), 64u);
    ASSERT_TRUE(s.SequenceControl().Initialize());
    // The \"rv5410-single\" model has no multi-port option of its own, so the flag can only come
    // from the RVK31 at the end of the replaced identity.
    EXPECT_TRUE(s.State().m_MultiPortOption);
}

TEST(Rv5410Frame, FactoryNamesAndOneSharedState) {
    rv5410_test::Station s;
    KORA_AlgorithmFactory* factory = KORA_AlgorithmFactoryManager::GetFactory(
        &s.session, rv5410_test::kDeviceType, rv5410_test::kNames[4]);
    ASSERT_NE(factory, nullptr);
    // Made directly by the factory, so it is not in the station's vector; the factory still owns
    // it and deletes it with the others.
    KORA_Algorithm* stop = factory->CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_STOP");
    EXPECT_NE(dynamic_cast<KORA_Device_Morgal_RV5410_Algorithms_RFDAX_SUB6_Stop*>(stop), nullptr);
    // Names are matched with their case, and an unknown one gives null instead of a default
    // algorithm.
    EXPECT_EQ(factory->CreateAlgorithm("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_stop"), nullptr);
    EXPECT_EQ(factory->CreateAlgorithm("UNKNOWN"), nullptr);

    ASSERT_TRUE(s.Start().Initialize());
    ASSERT_TRUE(s.MeasureStep().Initialize());
    rv5410::State* state = s.StateInSession();
    ASSERT_NE(state, nullptr);
    // Two steps have been initialized by now. The state found by its session key and the one
    // reached through the device must be the same object, or the segment cursor would differ from
    // step to step.
    EXPECT_EQ(state, &s.State());
    EXPECT_EQ(state->m_GeneratorPort, "UNKNOWN");
    EXPECT_EQ(state->m_AnalyzerPort, "UNKNOWN");
    // These are the counts a Measure step has before an attribute changes them, and the power
    // count of 3 in the record of a whole run agrees.
    EXPECT_EQ(s.MeasureStep().Count1(), 3u);
    EXPECT_EQ(s.MeasureStep().Count2(), 3u);
    EXPECT_EQ(s.MeasureStep().Count3(), 3u);
}

}  // namespace

namespace {

TEST(Rv5410Run, StopCollectTurnsTheGeneratorOffOnlyWhenAsked) {
    rv5410_test::Station s;
    s.Open();
    ASSERT_TRUE(s.Stop().Collect());
    // Without the attribute Collect succeeds and leaves the generator on.
    EXPECT_FALSE(s.Sent("MEASSTOP;LVL OFF"));
    ASSERT_TRUE(s.Stop().AddAttribute("NR_ACTION_RF_GEN_OFF", "TRUE"));
    ASSERT_TRUE(s.Stop().Collect());
    // The count covers both Collect calls, so 1 shows that the command came from the second alone.
    EXPECT_EQ(s.Count("MEASSTOP;LVL OFF"), 1u);
}

}  // namespace
