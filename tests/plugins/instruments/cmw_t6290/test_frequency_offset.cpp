// The Init step's frequency-offset measurement through the Init algorithm's
// PreSequence, against the tester simulator: the single measurement and the
// list segment, what lands in the internals record, and the failures.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "list_station.h"

namespace {

using namespace cmw_t6290_test;

// Values for m_InitMode. Set-up programs the list segment, and compute either evaluates that
// segment or runs the single measurement, depending on the offset mode.
constexpr std::int32_t kSetup = 2;
constexpr std::int32_t kCompute = 3;

// Adds the Init algorithm to the list station and fills the result fields with marker values, so
// that a test can tell a field that was written from one left alone.
struct InitStation : ListStation {
    explicit InitStation(std::string port = kCmw ? "RF1C" : "RA1")
        : ListStation(ModelProfile(), std::move(port)) {
        init = Create(cmw_t6290::kInitName);
        init->Initialize();
        // Has to follow the creation of the Init algorithm, which resets the carrier that the base
        // constructor had set.
        SetCarrier();
        // Without this flag PreSequence sends nothing and leaves the offset as it is, as the "not
        // forced" case below shows.
        Inputs().m_ForceLegacyFreqAdjust = true;
        // The single measurement takes its ppb from this frequency, not from the 1950 MHz of the
        // carrier that its commands are built with. The two differ here, so mixing them up changes
        // the result.
        Internals().m_ULFrequencyMHz = 3500;
        // 77, 88 and 9 are markers that none of the expected results produce. A failed measurement
        // keeps 77 and 88 but replaces the 9; a step that does not measure keeps all three.
        Internals().m_RxFreqErrorHz = 77;
        Internals().m_RxFreqError = 88;
        Internals().m_RxFreqErrorReliability = 9;
        // The list tests advance the clock by the same 20 ms between set-up and evaluation.
        BaseInputs().m_FreqOffsetSequenceDurationMs = 20;
        // Drops what construction sent and logged, so the transcript and the log hold only what
        // Run causes.
        Clear();
    }
    // Offset mode 0 selects the single measurement and 1 the list segment. A list test calls this
    // twice on one station, first with kSetup and then with kCompute, and the state carries over
    // between the calls.
    bool Run(std::int32_t mode, std::uint16_t offsetMode) {
        Inputs().m_InitMode = mode;
        BaseInputs().m_FreqOffsetModeType = offsetMode;
        return init->PreSequence();
    }
    // The offset in the internals: Hz, ppb, reliability.
    std::vector<int> Offset() {
        const KORA_Algorithm_Vantor_SUB6_Internals& i = Internals();
        return {i.m_RxFreqErrorHz, i.m_RxFreqError, i.m_RxFreqErrorReliability};
    }
    bool Logged(const std::string& text) const {
        const std::vector<std::string> infos = Infos();
        return std::find(infos.begin(), infos.end(), text) != infos.end();
    }
    KORA_Algorithm* init = nullptr;
};

// The tester's answer to a query that holds `pattern`, once: `text` instead.
sim::AnswerFault ShortAnswer(const char* pattern, const char* text) {
    sim::AnswerFault fault;
    fault.kind = sim::AnswerFault::Kind::Replace;
    fault.pattern = pattern;
    fault.text = text;
    return fault;
}

// Finds the first message that contains the piece. A piece that is not found gives sent.size(), so
// callers compare with the size before they index, and an order check treats a missing message as
// coming last.
std::size_t IndexOf(const std::vector<std::string>& sent, const std::string& piece) {
    for (std::size_t i = 0; i < sent.size(); ++i) {
        if (sent[i].find(piece) != std::string::npos)
            return i;
    }
    return sent.size();
}

// Follows one successful single measurement from the tester's answer to the stored offset, and
// pins the order of the messages on the way.
TEST(FrequencyOffset, TheSingleMeasurementRunsInItsOrderAndStoresTheOffset) {
    InitStation station;
    // 1200 Hz measured against a carrier of 3500 MHz.
    station.tester.Model().OverrideValue(0, "MOD:AVER", 15, 1200);
    ASSERT_TRUE(station.Run(kCompute, 0));
    // Hz is the negated error, and ppb follows that sign: -1200 Hz / 3500 MHz is -342.86 ppb,
    // stored as -342 because the fraction is dropped. Reliability 0 marks a good measurement.
    EXPECT_EQ(station.Offset(), (std::vector<int>{-1200, -342, 0}));
    EXPECT_TRUE(station.Logged("Equip: bAction_FreqOffset_Compute: [computed value= -1200 Hz : -342 ppb]"));
    EXPECT_TRUE(station.tester.Model().PendingErrors().empty());
    // Path losses, the reset (the start-up reset inhibited), the tables, then
    // the program's own full reset, set-up and fetch.
    const std::vector<std::string> sent = station.Sent();
    // This text is also the tail of the full reset message. If the plain clear were not sent, the
    // search would land on the reset, which comes after the tables, and the first comparison below
    // would fail.
    const std::size_t clear = IndexOf(sent, "*CLS;*OPC?;:SYST:ERR?;");
    const std::size_t table = IndexOf(sent, ":CONF:BASE:FDC:CTAB:CRE 'KORA_PathLoss__RF_Analyzer_");
    const std::size_t reset = IndexOf(sent, "*RST;*CLS;*OPC?;:SYST:ERR?;");
    const std::size_t configure = IndexOf(sent, ":CONF:NRS:MEAS:MEV:LIST OFF;");
    const std::size_t fetch = IndexOf(sent, ":FETC:NRS:MEAS:MEV:MOD:AVER?;");
    EXPECT_LT(clear, table);
    EXPECT_LT(table, reset);
    EXPECT_LT(reset, configure);
    EXPECT_LT(configure, fetch);
    // Closes the chain of comparisons: with fetch below the size, each earlier index is below it
    // too, so all five messages were really found.
    ASSERT_LT(fetch, sent.size());
    // Nothing may follow the fetch; the single measurement ends without an abort message.
    EXPECT_EQ(fetch, sent.size() - 1);
}

// Compares the whole set-up message, so a changed, added or reordered command fails, not only a
// missing one.
TEST(FrequencyOffset, TheSingleMeasurementsBlock) {
    InitStation station;
    // Reaches the command as the expected nominal power, ENP 23.00.
    station.Inputs().m_ULPowerRefLevel = 23.0;
    ASSERT_TRUE(station.Run(kCompute, 0));
    const std::vector<std::string> sent = station.Sent();
    // The list-off command sits inside the block and serves only to find the message; the
    // comparison below covers all of it.
    const std::size_t at = IndexOf(sent, ":CONF:NRS:MEAS:MEV:LIST OFF;");
    ASSERT_LT(at, sent.size());
    // The CMW block differs from the T6290 one in the port, in three decimals of the frequency
    // instead of two, in MOEX OFF instead of ON, in the MSL MS0 command, and in switching the
    // generator off at the end.
    const std::string cmw =
        ":CONF:NRS:MEAS:MEV:DMOD FDD;:CONF:NRS:MEAS:BAND OB1;:CONF:NRS:MEAS:MEV:BWC S15K,B020;"
        ":CONF:NRS:MEAS:RFS:EATT 0;:CONF:NRS:MEAS:MEV:DFTP OFF;:CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;"
        ":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:PUSC QPSK,A,OFF,106,0,14,0,T1,SING,0,3;"
        ":CONF:NRS:MEAS:RFS:UMAR 3.00;:CONF:NRS:MEAS:RFS:FREQ 1950.000e6;:CONF:NRS:MEAS:RFS:ENP 23.00;"
        ":ROUT:NRS:MEAS:SCEN:SAL RF1C, RX1;:CONF:NRS:MEAS:MEV:MOEX OFF;:CONF:NRS:MEAS:MEV:REP CONT;"
        ":CONF:NRS:MEAS:MEV:SCON NONE;:CONF:NRS:MEAS:MEV:NVF OFF;:CONF:NRS:MEAS:MEV:SCO:MOD 1;"
        ":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:MSL MS0;:TRIG:NRS:MEAS:MEV:SOUR 'Free Run (Fast Sync)';"
        ":TRIG:NRS:MEAS:MEV:SLOP REDG;:TRIG:NRS:MEAS:MEV:SMOD ENHanced;:TRIG:NRS:MEAS:MEV:TOUT 10.00;"
        ":TRIG:NRS:MEAS:MEV:MGAP 500E-6;:TRIG:NRS:MEAS:MEV:DEL 0;:CONF:NRS:MEAS:MEV:LIST OFF;"
        ":CONF:NRS:MEAS:MEV:RES:ALL ON,OFF,ON,OFF,OFF,OFF,OFF,ON,OFF,OFF;:INIT:NRS:MEAS:MEV;"
        ":SOUR:GPRF:GEN:STAT OFF;*OPC?;:SYST:ERR?;";
    const std::string t6290 =
        ":CONF:NRS:MEAS:MEV:DMOD FDD;:CONF:NRS:MEAS:BAND OB1;:CONF:NRS:MEAS:MEV:BWC S15K,B020;"
        ":CONF:NRS:MEAS:RFS:EATT 0;:CONF:NRS:MEAS:MEV:DFTP OFF;:CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;"
        ":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:PUSC QPSK,A,OFF,106,0,14,0,T1,SING,0,3;"
        ":CONF:NRS:MEAS:RFS:UMAR 3.00;:CONF:NRS:MEAS:RFS:FREQ 1950.00e6;:CONF:NRS:MEAS:RFS:ENP 23.00;"
        ":ROUT:NRS:MEAS:SCEN:SAL RA1, RX1;:CONF:NRS:MEAS:MEV:MOEX ON;:CONF:NRS:MEAS:MEV:REP CONT;"
        ":CONF:NRS:MEAS:MEV:SCON NONE;:CONF:NRS:MEAS:MEV:NVF OFF;:CONF:NRS:MEAS:MEV:SCO:MOD 1;"
        ":CONF:NRS:MEAS:MEV:PLC 3;:TRIG:NRS:MEAS:MEV:SOUR 'Free Run (Fast Sync)';"
        ":TRIG:NRS:MEAS:MEV:SLOP REDG;:TRIG:NRS:MEAS:MEV:SMOD ENHanced;:TRIG:NRS:MEAS:MEV:TOUT 10.00;"
        ":TRIG:NRS:MEAS:MEV:MGAP 500E-6;:TRIG:NRS:MEAS:MEV:DEL 0;:CONF:NRS:MEAS:MEV:LIST OFF;"
        ":CONF:NRS:MEAS:MEV:RES:ALL ON,OFF,ON,OFF,OFF,OFF,OFF,ON,OFF,OFF;:INIT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;";
    EXPECT_EQ(sent[at], kCmw ? cmw : t6290);
}

// With the continuous duty cycle flag at 0 the CMW has to trigger on IF power, while the T6290
// keeps its free-run trigger.
TEST(FrequencyOffset, TheCmwTriggersAPartialDutyCycleOnPower) {
    InitStation station;
    station.Inputs().m_CarrierData[0].m_TxDutyCycleContinuous = 0;
    // The result is not checked, since only the trigger command in the set-up message matters
    // here.
    station.Run(kCompute, 0);
    const std::vector<std::string> sent = station.Sent();
    const std::size_t at = IndexOf(sent, ":CONF:NRS:MEAS:MEV:LIST OFF;");
    ASSERT_LT(at, sent.size());
    EXPECT_NE(sent[at].find(kCmw ? ":TRIG:NRS:MEAS:MEV:SOUR 'IF Power';"
                                 : ":TRIG:NRS:MEAS:MEV:SOUR 'Free Run (Fast Sync)';"),
              std::string::npos);
}

// Separates a measurement that ran but is not usable, where PreSequence still returns true, from a
// read or a computation that failed, where it returns false. In both, the Hz and ppb fields keep
// their markers and only the reliability changes.
TEST(FrequencyOffset, AFailedSingleMeasurementStoresNoOffset) {
    struct Case {
        const char* name;
        std::function<void(InitStation&)> setUp;
        bool result;
        std::vector<int> offset;
        std::vector<std::string> errors;  // their starts
    };
    // Only the T6290 reports a bad reliability as an error; on the CMW the same cases expect an
    // empty log, so the text is not used there.
    const std::string reliabilityMessage =
        kCmw ? "" : "Reliability indicator: 3. Failed to make frequency error measurement for NR. [Band 1: PtA Channel";
    const std::string readFailed = "Frequency error measurement (MOD:AVER answer): ";
    // The message shows the tester's own code, 65536, while the record holds 65535, the largest
    // value its field can take.
    const std::string wideReliabilityMessage =
        "Reliability indicator: 65536. Failed to make frequency error measurement";
    // The third offset value tells the failures apart: the tester's code when it reports one, 1
    // when no frequency error could be read, and 0 when the measurement was good but the zero
    // carrier frequency left nothing to divide by.
    const Case cases[] = {
        {"reliability 3",
         [](InitStation& s) { s.tester.Model().SetReliability(0, 3, 3); },
         true,
         {77, 88, 3},
         kCmw ? std::vector<std::string>{} : std::vector<std::string>{reliabilityMessage}},
        // A code the 16-bit field cannot hold stays a failed measurement: it
        // must not wrap to 0, which reads as reliable.
        {"reliability 65536",
         [](InitStation& s) { s.tester.Model().SetReliability(0, 65536, 65536); },
         true,
         {77, 88, 65535},
         kCmw ? std::vector<std::string>{} : std::vector<std::string>{wideReliabilityMessage}},
        {"no frequency error",
         [](InitStation& s) { s.tester.Model().OverrideValue(0, "MOD:AVER", 15, -999); },
         true,
         {77, 88, 1},
         {}},
        {"a zero carrier frequency",
         [](InitStation& s) { s.Internals().m_ULFrequencyMHz = 0; },
         false,
         {77, 88, 0},
         {"Frequency offset not computed: the carrier frequency is 0.000 MHz"}},
        {"no answer",
         [](InitStation& s) { s.tester.Model().SilenceQueries("MOD:AVER"); },
         false,
         {77, 88, 1},
         {"Error [],", readFailed + "16 numbers needed, the answer holds 0: "}},
        // The frequency error is a[15]: an answer that stops before it is
        // a failed read, not a measurement without an error.
        {"an answer short of the frequency error",
         [](InitStation& s) { s.tester.Model().AddAnswerFault(ShortAnswer("MOD:AVER", "0,0,3,0,1.6,1.7")); },
         false,
         {77, 88, 1},
         {readFailed + "16 numbers needed, the answer holds 6: 0,0,3,0,1.6,1.7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitStation station;
        // Runs after the constructor, which would otherwise overwrite the zero carrier frequency
        // with 3500, and before the measurement that it disturbs.
        c.setUp(station);
        EXPECT_EQ(station.Run(kCompute, 0), c.result);
        EXPECT_EQ(station.Offset(), c.offset);
        const std::vector<std::string> errors = WithoutReadFailures(station.Errors());
        // The sizes must agree before the loop below indexes both lists; a mismatch prints the
        // first error logged.
        ASSERT_EQ(errors.size(), c.errors.size()) << (errors.empty() ? "" : errors.front());
        // A match at position 0 is a prefix test. The expected texts are only the starts of the
        // messages, so the remainder may vary.
        for (std::size_t i = 0; i < errors.size(); ++i)
            EXPECT_EQ(errors[i].rfind(c.errors[i], 0), 0u) << errors[i];
    }
}

// The list measurement takes two Init steps: the first programs and starts one segment, the second
// fetches it after its time has passed.
TEST(FrequencyOffset, TheListSegmentIsSetUpThenEvaluated) {
    InitStation station;
    // The list path uses the carrier's own UL frequency, both in the segment command and for the
    // ppb. SetCarrier left it at 1950.
    station.Inputs().m_CarrierData[0].m_ULFrequencyMHz = 3500.0;
    // Segment 1 is addressed here, not 0 as for the single measurement, and the frequency error is
    // at index 17 of its answer instead of 15.
    station.tester.Model().OverrideValue(1, "MOD:AVER", 17, 1200);
    ASSERT_TRUE(station.Run(kSetup, 1));
    EXPECT_EQ(station.State().m_SegmentNumber, 1);
    EXPECT_EQ(station.State().m_SegmentTotal, 1);
    std::vector<std::string> sent = station.Sent();
    // The count must hold before the messages are indexed. The third message is counted, but its
    // text is not checked.
    ASSERT_EQ(sent.size(), 4u);
    EXPECT_EQ(sent[0], "*RST;*CLS;*OPC?;:SYST:ERR?;");
    const std::string segment =
        kCmw ? ":CONF:NRS:MEAS:MEV:LIST:SEGM1:SET 20, 30.00,FDD,OB1,3500.000e+6,S15K,B020,NORM,PUSCH,OFF,ON,50;"
               ":CONF:NRS:MEAS:MEV:LIST:SEGM1:MOD 5,ON,OFF,OFF,OFF,OFF,OFF,QPSK;*OPC?;:SYST:ERR?;"
             : ":CONF:NRS:MEAS:MEV:LIST:SEGM1:SET 20, 30.00,FDD,OB1,3500.00e+6,S15K,B020,NORM,PUSCH,OFF,ON,50;"
               ":CONF:NRS:MEAS:MEV:LIST:SEGM1:MOD 5,ON,OFF,OFF,OFF,OFF,OFF,QPSK;*OPC?;:SYST:ERR?;";
    // Only the end of the message is compared, since the general set-up commands precede the
    // segment's own. The models differ here just in the decimals of the frequency.
    EXPECT_TRUE(sent[1].ends_with(segment)) << sent[1];
    EXPECT_NE(sent[1].find(kCmw ? ":CONF:NRS:MEAS:MEV:MOEX OFF;" : ":CONF:NRS:MEAS:MEV:MOEX ON;"), std::string::npos);
    // Comparing the search result with kCmw checks both ways: the global power class command must
    // be there on the CMW and must be absent on the T6290.
    EXPECT_EQ(sent[1].find(":CONF:NRS:MEAS:LIST:PLC:MODE GLOB;:CONF:NRS:MEAS:MEV:PLC 3;") != std::string::npos, kCmw);
    // The list range covers segment 1 alone, and the list is switched on before the measurement is
    // started.
    EXPECT_EQ(sent[3], ":CONF:NRS:MEAS:MEV:LIST:LRAN 1,1;:CONF:NRS:MEAS:MEV:LIST ON;:INIT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;");
    EXPECT_TRUE(station.tester.Model().PendingErrors().empty());

    // The handset transmits during the segment; the next Init step evaluates it.
    station.clock.Advance(20);
    // Leaves only the evaluation's messages in the transcript, so the fetch and the closing
    // message cannot be matched by the set-up.
    station.Clear();
    ASSERT_TRUE(station.Run(kCompute, 1));
    // ppb follows the measured error, Hz its negation.
    EXPECT_EQ(station.Offset(), (std::vector<int>{-1200, 342, 0}));
    EXPECT_TRUE(station.Logged("Equip: bAction_FreqOffset_Compute: [computed value= -1200 Hz : 342 ppb]"));
    sent = station.Sent();
    EXPECT_NE(IndexOf(sent, ":FETC:NRS:MEAS:MEV:LIST:SEGM1:MOD:AVER?;"), sent.size());
    // After the fetch the T6290 aborts the measurement, while the CMW ends with a plain completion
    // and error query.
    EXPECT_EQ(sent.back(), kCmw ? "*OPC?;:SYST:ERR?;" : ":ABORT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;");
}

// The list counterpart of the failed single measurements: whatever goes wrong between set-up and
// evaluation, Hz and ppb must keep 77 and 88.
TEST(FrequencyOffset, AFailedListSegmentStoresNoOffset) {
    struct Case {
        const char* name;
        std::function<void(InitStation&)> setUp;  // before the set-up
        // The result of the evaluation step; the set-up has to succeed in each case.
        bool result;
        std::vector<int> offset;
        // For changes that only the evaluation may see. The default does nothing, so that most
        // rows can leave it out.
        std::function<void(InitStation&)> afterSetUp = [](InitStation&) {};
    };
    // SetReliability takes the overall code and then the segment's own: 0 and 3 store 3, 6 and 0
    // store 6, so a fault in either one reaches the record. The two frequency changes wait until
    // after the set-up, so the segment is still programmed with the valid 1950 MHz and only the
    // conversion to ppb meets 0 or 1 MHz.
    const Case cases[] = {
        {"the segment's reliability 3",
         [](InitStation& s) { s.tester.Model().SetReliability(1, 0, 3); },
         true,
         {77, 88, 3}},
        {"the segment's reliability 65536",
         [](InitStation& s) { s.tester.Model().SetReliability(1, 0, 65536); },
         true,
         {77, 88, 65535}},
        {"the overall trigger time-out",
         [](InitStation& s) { s.tester.Model().SetReliability(1, 6, 0); },
         true,
         {77, 88, 6}},
        {"no frequency error",
         [](InitStation& s) { s.tester.Model().OverrideValue(1, "MOD:AVER", 17, -999); },
         true,
         {77, 88, 1}},
        {"a zero UL frequency",
         [](InitStation& s) { s.tester.Model().OverrideValue(1, "MOD:AVER", 17, 1200); },
         false,
         {77, 88, 0},
         [](InitStation& s) { s.Inputs().m_CarrierData[0].m_ULFrequencyMHz = 0; }},
        // 10 MHz of error at 1 MHz: 1e10 ppb, more than 32 bits hold.
        {"an offset beyond 32-bit ppb",
         [](InitStation& s) { s.tester.Model().OverrideValue(1, "MOD:AVER", 17, 1e7); },
         false,
         {77, 88, 0},
         [](InitStation& s) { s.Inputs().m_CarrierData[0].m_ULFrequencyMHz = 1; }},
        // The fetch of a segment not measured queues an error, which fails the abort.
        {"not measured yet",
         [](InitStation& s) { s.tester.Model().NeverCompleteRuns(); },
         false,
         {77, 88, 1}},
        // a[17] is the frequency error: an answer that stops before it is a
        // failed read.
        {"an answer short of the frequency error",
         [](InitStation& s) {
             // Eight numbers end at index 7, well before index 17, so the answer cannot be taken
             // for a measurement that merely lacks its error.
             s.tester.Model().AddAnswerFault(ShortAnswer("MOD:AVER", "0,0,5,0,1.6,1.7,4.8,4.9"));
         },
         false,
         {77, 88, 1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitStation station;
        c.setUp(station);
        // The faults arranged above must not disturb the set-up; if it failed, the evaluation
        // below would prove nothing.
        ASSERT_TRUE(station.Run(kSetup, 1));
        c.afterSetUp(station);
        station.clock.Advance(20);
        EXPECT_EQ(station.Run(kCompute, 1), c.result);
        EXPECT_EQ(station.Offset(), c.offset);
    }
}

// The Init step takes the station's ports as Start's Configure does: a port
// text that would change a command fails the step before anything is sent.
TEST(FrequencyOffset, ARefusedPortMeasuresNothing) {
    // Both steps are tried with the offset mode in which they normally send something, set-up with
    // the list segment and compute with the single measurement, so an empty transcript really
    // comes from the refused port.
    for (const std::int32_t mode : {kSetup, kCompute}) {
        SCOPED_TRACE(mode);
        InitStation station(std::string(kCmw ? "RF1C" : "RA1") + ";*RST");
        EXPECT_FALSE(station.Run(mode, mode == kSetup ? 1 : 0));
        EXPECT_TRUE(station.Sent().empty());
        // Even the reliability keeps its 9, unlike after a failed measurement: the step stops
        // before it touches the record.
        EXPECT_EQ(station.Offset(), (std::vector<int>{77, 88, 9}));
        // One error exactly, and checked with ASSERT because the next line indexes the list.
        ASSERT_EQ(station.Errors().size(), 1u);
        EXPECT_NE(station.Errors()[0].find(";*RST\" refused: "), std::string::npos) << station.Errors()[0];
    }
}

// Covers the combinations in which PreSequence must not measure. It returns true for each, even
// for the unknown mode, which shows up only as a logged error.
TEST(FrequencyOffset, WhatPreSequenceLeavesAlone) {
    struct Case {
        const char* name;
        bool forced;
        std::int32_t mode;
        std::uint16_t offsetMode;
        const char* trigger;
        // Whether anything at all may be sent. Only offset mode 2 with compute does so, and it
        // must still stop short of a measurement.
        bool sends;
        // Compared as the complete message; an empty text means that no error may be logged.
        std::string error;
    };
    const Case cases[] = {
        {"not forced", false, kCompute, 0, "Tx", false, ""},
        {"an Rx trigger", true, kCompute, 0, "Rx", false, ""},
        {"an Rx trigger, set-up", true, kSetup, 1, "Rx", false, ""},
        {"set-up outside a sequence", true, kSetup, 0, "Tx", false, ""},
        {"set the mobile", true, 4, 1, "Tx", false, ""},
        {"another offset mode", true, kCompute, 2, "Tx", true, ""},
        {"an unknown mode", true, 6, 0, "Tx", false, "unhandled eInitMode"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        InitStation station;
        station.Inputs().m_ForceLegacyFreqAdjust = c.forced;
        station.BaseInputs().m_TriggerType = std::string(c.trigger) == "Rx" ? 1 : 0;
        EXPECT_TRUE(station.Run(c.mode, c.offsetMode));
        EXPECT_EQ(station.Offset(), (std::vector<int>{77, 88, 9}));
        // Another offset mode loads the losses and resets, and measures nothing.
        EXPECT_EQ(!station.Sent().empty(), c.sends);
        // An index equal to the size means not found, so no measurement was started, not even in
        // the case that sends other messages.
        EXPECT_EQ(IndexOf(station.Sent(), ":INIT:NRS:MEAS:MEV"), station.Sent().size());
        EXPECT_EQ(station.Errors(), c.error.empty() ? std::vector<std::string>() : std::vector<std::string>{c.error});
    }
}

}  // namespace
