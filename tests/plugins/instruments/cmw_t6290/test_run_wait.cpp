// Running the lists against the tester simulator: the totals and their
// limits, arming the measurement list, starting the generator list, the
// abort, and the wait for the list in virtual time.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "list_station.h"

namespace {

using namespace cmw_t6290_test;
using cmw_t6290::InstrumentPrograms;

// The station with `segments` Tx segments configured (EVM only, 10 ms each).
struct RunStation : ListStation {
    // The start step is configured once, then the measurement step once per segment, so the
    // segment count is what later shows up as the last index in the arming blocks. With 0 the loop
    // is skipped and the lists stay empty.
    explicit RunStation(int segments = 2) {
        Inputs().m_MeasTxEvm = true;
        start->Configure();
        for (int i = 0; i < segments; ++i)
            measure->Configure();
        // Drops the configuration traffic, so a test can compare Sent() as a whole with the
        // messages of the run alone.
        Clear();
    }
    cmw_t6290::AlgorithmState& S() { return State(); }
    // The messages sent since the last Clear that hold `piece`.
    std::vector<std::string> SentWith(const std::string& piece) const {
        // Keeps the order of sending. A message counts once however often it holds the piece, so
        // the size is a number of messages, not of matches.
        std::vector<std::string> found;
        for (const std::string& m : Sent()) {
            if (m.find(piece) != std::string::npos)
                found.push_back(m);
        }
        return found;
    }
    // The same substring filter over the logged errors, which lets a test check one kind of error
    // exactly while ignoring others.
    std::vector<std::string> ErrorsWith(const std::string& piece) const {
        std::vector<std::string> found;
        for (const std::string& e : Errors()) {
            if (e.find(piece) != std::string::npos)
                found.push_back(e);
        }
        return found;
    }
};

// The generator block for two segments: STOP takes the segment count. Tests compare the whole
// string, so a changed command order or a missing separator fails them as well.
const char* const kArmGenerator2 =
    ":SOUR:GPRF:GEN:LIST:REP CONT;:SOUR:GPRF:GEN:LIST:INCR 'NR Sub-6 GHz1: Multi Evaluation';"
    ":SOUR:GPRF:GEN:LIST:INCR:ENAB 'Immediate';:SOUR:GPRF:GEN:LIST:STAR 1;:SOUR:GPRF:GEN:LIST:STOP 2;"
    ":SOUR:GPRF:GEN:LIST ON;:SOUR:GPRF:GEN:STAT ON;*OPC?;:SYST:ERR?;";
// The measurement block for two segments. In LRAN the first value stays 1 and the second follows
// the segment count, giving 1,2 here and 1,0 for an empty list.
const char* const kArmMeasurement2 =
    ":CONF:NRS:MEAS:MEV:LIST:LRAN 1,2;:CONF:NRS:MEAS:MEV:LIST ON;:INIT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;";

TEST(SequenceRun, TheTotalsAreLoggedAndEveryLimitOnlyReported) {
    struct Case {
        int measurementMs, segmentMs, segmentNumber;
        std::vector<std::string> cmw, t6290;  // the limit messages
    };
    // The first row sits exactly on all three limits and expects no message, so the limits are
    // inclusive. The next three rows each go over by one, and the last exceeds everything to fix
    // the order of the messages. The segment number limit is expected only in the cmw column.
    const Case cases[] = {
        {30000, 960000, 2000, {}, {}},
        {30001, 960000, 2000, {"MELM Measurement Time EXCEEDS 30000 ms Limit"},
         {"MELM Measurement Time EXCEEDS 30000 ms Limit"}},
        {30000, 960001, 2000, {"Total Segment Time EXCEEDS 960000 ms Limit"},
         {"Total Segment Time EXCEEDS 960000 ms Limit"}},
        {30000, 960000, 2001, {"Segment Number Total EXCEEDS 2001 maximum Limit 2000"}, {}},
        {40000, 970000, 2500,
         {"MELM Measurement Time EXCEEDS 30000 ms Limit", "Total Segment Time EXCEEDS 960000 ms Limit",
          "Segment Number Total EXCEEDS 2500 maximum Limit 2000"},
         {"MELM Measurement Time EXCEEDS 30000 ms Limit", "Total Segment Time EXCEEDS 960000 ms Limit"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.measurementMs) + "/" + std::to_string(c.segmentMs) + "/" +
                     std::to_string(c.segmentNumber));
        RunStation station;
        // The totals are overwritten after the constructor has configured its two segments, so the
        // run sees these numbers and not the ones configuration added up.
        station.S().m_MeasurementTimeTotalMs = c.measurementMs;
        station.S().m_SegmentDurationTotalMs = c.segmentMs;
        station.S().m_SegmentNumber = c.segmentNumber;
        station.S().m_SubframeTotal = 77;
        // Run mode 0 arms the list all the same.
        EXPECT_TRUE(InstrumentPrograms().SUB6_Sequence_Run(station.S(), station.log.helper, &station.device, 0,
                                                           false));
        // An exact comparison: it also fails on a repeated message, a wrong order or an additional
        // limit.
        EXPECT_EQ(station.ErrorsWith("EXCEEDS"), kCmw ? c.cmw : c.t6290);
        std::vector<std::string> totals = {"Segment Duration Total     = " + std::to_string(c.segmentMs) + " ms",
                                           "MELM Measurement Time Total= " + std::to_string(c.measurementMs) +
                                               " ms"};
        if (kCmw) {
            totals.push_back("Segment Subframe Total= 77 ");
            totals.push_back("Segment Number Total= " + std::to_string(c.segmentNumber) + " ");
        }
        std::vector<std::string> infos = station.Infos();
        // Only the leading info lines are compared, since others may follow the totals. Taking the
        // minimum keeps resize from padding a short log with empty strings.
        infos.resize(std::min(infos.size(), totals.size()));
        EXPECT_EQ(infos, totals);
        // Even with every limit exceeded the measurement is still started, and exactly once.
        EXPECT_EQ(station.SentWith(":INIT:NRS:MEAS:MEV;").size(), 1u);
    }
}

TEST(SequenceRun, TheTablesAreLoadedBeforeTheListIsArmed) {
    RunStation station;
    KORA_Algorithm* stop = station.Create(cmw_t6290::kStopName);
    ASSERT_NE(stop, nullptr);
    ASSERT_TRUE(stop->Initialize());
    // Initialize may send messages of its own; only those of Configure are to be searched for the
    // order.
    station.Clear();
    ASSERT_TRUE(stop->Configure());
    const std::vector<std::string> sent = station.Sent();
    // Finds the first message that names a path loss table, which is enough to show that table
    // loading began before arming.
    const auto table = std::find_if(sent.begin(), sent.end(), [](const std::string& m) {
        return m.find("KORA_PathLoss__RF_Analyzer_") != std::string::npos;
    });
    const auto armed = std::find(sent.begin(), sent.end(), kArmGenerator2);
    ASSERT_NE(table, sent.end());
    // Needed before the comparison below: a missing generator block would leave this iterator at
    // the end, and any table position would then count as earlier.
    ASSERT_NE(armed, sent.end());
    EXPECT_LT(table, armed);
    ASSERT_EQ(sent.back(), kArmMeasurement2);
    // No error entry is left unread in the simulator after the whole sequence.
    EXPECT_EQ(station.tester.Model().PendingErrors().size(), 0u);
}

TEST(SequenceRun, TheRunModesAndTheReceiveSelfTest) {
    // The first generator block differs between the models only in the generator state: off on the
    // CMW, where the second block switches it on, and already on otherwise.
    const std::string genFirst =
        std::string(":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST:INCR 'Dwell Time';:SOUR:GPRF:GEN:LIST:STAR 1;"
                    ":SOUR:GPRF:GEN:LIST:STOP 2;:SOUR:GPRF:GEN:STAT ") +
        (kCmw ? "OFF" : "ON") + ";*OPC?;:SYST:ERR?;";
    const std::string genSecond = kCmw ? ":SOUR:GPRF:GEN:STAT ON;:SOUR:GPRF:GEN:LIST:ESIN;*OPC?;:SYST:ERR?;"
                                       : ":SOUR:GPRF:GEN:LIST:ESIN;*OPC?;:SYST:ERR?;";
    struct Case {
        int mode;
        bool rxSelfTest;
        std::vector<std::string> blocks;  // after the tables
    };
    // Mode 0 arms the measurement and mode 1 starts the generator list. The self-test flag removes
    // the generator part from either, so mode 1 with the flag sends nothing. An unknown mode such
    // as 7 also sends nothing and still returns true.
    const Case cases[] = {
        {0, false, {kArmGenerator2, kArmMeasurement2}},
        {0, true, {kArmMeasurement2}},
        {1, false, {genFirst, genSecond}},
        {1, true, {}},
        {7, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("mode " + std::to_string(c.mode) + (c.rxSelfTest ? " with the RX self-test" : ""));
        RunStation station;
        station.S().m_PathLossPoints.clear();  // no tables: the blocks alone
        EXPECT_TRUE(InstrumentPrograms().SUB6_Sequence_Run(station.S(), station.log.helper, &station.device,
                                                           c.mode, c.rxSelfTest));
        EXPECT_EQ(station.Sent(), c.blocks);
    }
}

TEST(SequenceRun, WithoutSegmentsTheBlocksCarryZero) {
    // With the self-test the generator block is left out, so the first message is the measurement
    // block ending its range at 0; without it, the first message is the generator block with STOP
    // 0.
    for (const bool rxSelfTest : {false, true}) {
        RunStation station(0);
        station.S().m_PathLossPoints.clear();
        InstrumentPrograms().SUB6_Sequence_Run(station.S(), station.log.helper, &station.device, 0, rxSelfTest);
        const std::vector<std::string> sent = station.Sent();
        ASSERT_FALSE(sent.empty());
        EXPECT_NE(sent[0].find(rxSelfTest ? ":CONF:NRS:MEAS:MEV:LIST:LRAN 1,0;" : ":SOUR:GPRF:GEN:LIST:STOP 0;"),
                  std::string::npos)
            << sent[0];
    }
}

TEST(SequenceRun, ARefusedGeneratorBlockStopsBeforeTheMeasurement) {
    RunStation station;
    // The simulator queues the error when a message holding this text arrives. The error query at
    // the end of the same block then reads it back, so the refusal is noticed before the next
    // block.
    station.tester.Model().AddErrorAfter("GEN:LIST:INCR:ENAB", -222, "Data out of range");
    EXPECT_FALSE(InstrumentPrograms().SUB6_MELM_Arm_Trigger(station.S(), station.log.helper, false));
    EXPECT_EQ(station.Sent(), std::vector<std::string>{kArmGenerator2});
    ASSERT_EQ(station.Errors().size(), 1u);
    // rfind with position 0 is a prefix test: the error entry, the class and the method must
    // match, and the text after them is left open.
    EXPECT_EQ(station.Errors()[0].rfind("Error [1;-222,\"Data out of range\"]," +
                                            std::string(cmw_t6290::kModel.programsClass) +
                                            "::SUB6_MELM_Arm_Trigger, ",
                                        0),
              0u);
}

TEST(SequenceRun, BothGeneratorListBlocksAreSentWhenTheFirstIsRefused) {
    RunStation station;
    // The pattern occurs in the first of the two blocks only. One error with two messages
    // therefore shows that the second block is sent regardless, and the false result that its
    // success does not hide the first failure.
    station.tester.Model().AddErrorAfter("LIST:INCR", -222, "Data out of range");
    EXPECT_FALSE(InstrumentPrograms().SUB6_Start_GPRF_Gen_List_Mode(station.S(), station.log.helper));
    EXPECT_EQ(station.Sent().size(), 2u);
    EXPECT_EQ(station.Errors().size(), 1u);
}

TEST(SequenceRun, TheAbortForms) {
    RunStation station;
    EXPECT_TRUE(InstrumentPrograms().SUB6_MELM_Abort(station.S(), station.log.helper, &station.Inputs()));
    station.Inputs().m_ActionRFGenOff = true;
    EXPECT_TRUE(InstrumentPrograms().SUB6_MELM_Abort(station.S(), station.log.helper, &station.Inputs()));
    // Both calls run on one station, so the two messages stand in call order. Without the flag the
    // CMW gets only the error check, while the other model gets an abort. With it, both switch the
    // generator off first, then abort and turn the list off.
    EXPECT_EQ(station.Sent(),
              (std::vector<std::string>{kCmw ? "*OPC?;:SYST:ERR?;" : ":ABORT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;",
                                        ":SOUR:GPRF:GEN:STAT OFF;:ABORT:NRS:MEAS:MEV;:CONF:NRS:MEAS:MEV:LIST OFF;"
                                        "*OPC?;:SYST:ERR?;"}));
}

// ---- the wait ---------------------------------------------------------------

struct WaitCase {
    const char* name;
    std::uint32_t tMaxMs;
    std::function<void(RunStation&)> setUp;  // before the list is armed
    bool result;
    // Counted apart from the sleeps, because a ready answer ends the wait without a further sleep.
    std::size_t queries;  // status queries sent
    std::size_t sleeps;
    bool flagged;             // the no-data-collected flag
    std::string logged;       // the wait's line, without the model's name
    // The default lets the rows leave this out; only the silent tester sets it to false.
    bool errorCheck = true;   // the wait ends with the error check
};

// The wait polls every 10 ms and sends at most tMax / 10 - 1 queries, in whole numbers: 25000
// gives 2499, 20 gives 1, and 19 gives 1 - 1 = 0. Each answer that is not ready is followed by one
// sleep, so a list ready at the third query has slept twice, 20 ms in all.
TEST(FetchStatus, TheWaitInVirtualTime) {
    const WaitCase cases[] = {
        {"ready at the first poll", 25000,
         [](RunStation& s) { s.tester.Model().SetDurationFactor(0); }, true, 1, 0, false,
         " FETCH:STATUS queries=1 [0 msec]"},
        // Two segments of 10 ms: running at 0 and 10 ms, ready at 20 ms.
        {"ready after two intervals", 25000, [](RunStation&) {}, true, 3, 2, false,
         " FETCH:STATUS queries=3 [20 msec]"},
        {"never ready", 25000, [](RunStation& s) { s.tester.Model().NeverCompleteRuns(); }, false, 2499, 2499,
         true, " FETCH:STATUS ***DID NOT COMPLETE*** (tMax=25000 ms)"},
        {"one query for 20 ms", 20, [](RunStation& s) { s.tester.Model().NeverCompleteRuns(); }, false, 1, 1,
         true, " FETCH:STATUS ***DID NOT COMPLETE*** (tMax=20 ms)"},
        // No query at all is no completion, although the error check passes.
        {"a limit below two intervals", 19, [](RunStation&) {}, false, 0, 0, true,
         " FETCH:STATUS ***DID NOT COMPLETE*** (tMax=19 ms)"},
        {"a ready third character ends the wait whatever the rest says", 25000,
         [](RunStation& s) {
             // The run itself can never finish, so only the replaced answer below can end the
             // wait.
             s.tester.Model().NeverCompleteRuns();
             kora::sim::tester::AnswerFault fault;
             fault.kind = kora::sim::tester::AnswerFault::Kind::Replace;
             fault.pattern = "STAT:ALL";
             // The Y at the third position is what counts; the other characters are deliberately
             // no valid status.
             fault.text = "--Y?";
             s.tester.Model().AddAnswerFault(fault);
         },
         true, 1, 0, false, " FETCH:STATUS queries=1 [0 msec]"},
        // No answer is not "not ready": asking on would only wait out a read
        // time-out per query, and a tester that says nothing has no error
        // entry to give either.
        {"a silent tester ends the wait at its first query", 100,
         [](RunStation& s) { s.tester.Model().SilenceQueries("STAT:ALL", kora::sim::tester::kEveryTime); },
         false, 1, 0, true, " FETCH:STATUS ***DID NOT COMPLETE*** (no answer to status query 1)", false},
    };
    for (const WaitCase& c : cases) {
        SCOPED_TRACE(c.name);
        RunStation station;
        c.setUp(station);
        ASSERT_TRUE(InstrumentPrograms().SUB6_MELM_Arm_Trigger(station.S(), station.log.helper, false));
        // Arming sends messages too. Clearing them and the sleeps here makes the counts below
        // cover the wait alone.
        station.Clear();
        station.clock.ClearSleeps();
        EXPECT_EQ(InstrumentPrograms().SUB6_MELM_Wait_Fetch_Status(station.S(), station.log.helper,
                                                                   &station.device, &station.Inputs(), c.tMaxMs),
                  c.result);
        EXPECT_EQ(station.SentWith(":FETC:NRS:MEAS:MEV:STAT:ALL?;").size(), c.queries);
        // Checks the number of sleeps and also that each lasted 10 ms. The parentheses matter:
        // braces would build a vector of two elements.
        EXPECT_EQ(station.clock.Sleeps(), std::vector<kora::win32::DWORD>(c.sleeps, 10));
        EXPECT_EQ(station.device.m_NoDataCollectedFlag != 0, c.flagged);
        // The line of a wait that did not end is an error.
        const std::string line = (kCmw ? "CMW" : "T6290") + c.logged;
        if (c.result) {
            EXPECT_EQ(station.Infos(), std::vector<std::string>{line});
        } else {
            EXPECT_TRUE(station.Infos().empty());
            // The line is searched for rather than compared with the whole log, so further errors
            // beside it are allowed.
            const std::vector<std::string> errors = station.Errors();
            EXPECT_NE(std::find(errors.begin(), errors.end(), line), errors.end());
        }
        ASSERT_FALSE(station.Sent().empty());
        // The error check closes the wait even when no query was sent, as with the 19 ms limit.
        // After a silent query it is skipped, which leaves the status query as the last message.
        if (c.errorCheck)
            EXPECT_EQ(station.Sent().back(), "*OPC?;:SYST:ERR?;");
        else
            EXPECT_EQ(station.Sent().back(), ":FETC:NRS:MEAS:MEV:STAT:ALL?;");
    }
}

TEST(FetchStatus, AFailingErrorCheckAfterTheListFails) {
    RunStation station;
    station.tester.Model().SetDurationFactor(0);
    ASSERT_TRUE(InstrumentPrograms().SUB6_MELM_Arm_Trigger(station.S(), station.log.helper, false));
    // Pushed after arming, because the error query at the end of an arming block would otherwise
    // read it and arming would fail instead.
    station.tester.Model().PushError(-200, "Execution error");
    EXPECT_FALSE(InstrumentPrograms().SUB6_MELM_Wait_Fetch_Status(station.S(), station.log.helper, &station.device,
                                                                  &station.Inputs(), 25000));
    // The list did complete, so the failed check makes the result false without marking the data
    // as missing.
    EXPECT_EQ(station.device.m_NoDataCollectedFlag, 0);
    ASSERT_EQ(station.Errors().size(), 1u);
    EXPECT_NE(station.Errors()[0].find("-200"), std::string::npos);
}

TEST(FetchStatus, StartsCollectWaitsOnlyForATxRun) {
    for (const int trigger : {0, 1}) {
        SCOPED_TRACE(trigger == 0 ? "Tx" : "Rx");
        RunStation station;
        // A run that never ends makes the two cases differ: waiting must fail, so the true result
        // for trigger 1 can only come from not waiting.
        station.tester.Model().NeverCompleteRuns();
        ASSERT_TRUE(InstrumentPrograms().SUB6_MELM_Arm_Trigger(station.S(), station.log.helper, false));
        station.BaseInputs().m_TriggerType = static_cast<std::uint8_t>(trigger);
        // The limit for the wait comes from this input: 300 / 10 - 1 gives the 29 queries expected
        // below.
        station.BaseInputs().m_EquipSeqTimeoutMs = 300;
        station.Clear();
        EXPECT_EQ(station.start->Collect(), trigger == 1);
        EXPECT_EQ(station.SentWith("STAT:ALL?").size(), trigger == 0 ? 29u : 0u);
        EXPECT_EQ(station.device.m_NoDataCollectedFlag != 0, trigger == 0);
    }
}

}  // namespace
