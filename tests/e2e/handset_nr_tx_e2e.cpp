// The example station examples/handset_nr_tx.xml run by kora-run: the handset
// plug-in drives kora-sim-handset over its serial path (the pty as COM7) and
// the CMW plug-in kora-sim-tester over a VISA socket. A sequence-mode NR TX
// test passes (one queue, one EXECUTE, one fetch on the handset); an ACLR of
// the tester beyond its limit fails it; with the TX self-test ON the
// handset's own values are judged (pass and fail); a link at a log's name
// ends the run in ERROR; step mode passes too. (A handset at fault is a row
// of the fault table, fault_verdicts_e2e.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "example_station.h"
#include "kora_sim/tester/process.h"
#include "kora_test/test_files.h"
#include "runner_e2e_support.h"
#include "station_peers.h"

namespace {

namespace fs = std::filesystem;
using e2e::Changes;
using runner_e2e::ReadFileBytes;

using e2e::kEquipmentRecords;
using e2e::VerdictOf;
using e2e::Count;

struct ExampleRun : e2e::StationRun {
    std::string transcript;
};

// `prepare` is given the run's output folder before kora-run starts.
ExampleRun RunExample(const std::vector<std::string>& testerOptions,
                      const std::vector<std::string>& handsetOptions, const Changes& changes = {},
                      int deadlineSeconds = 0, const std::function<void(const fs::path&)>& prepare = {}) {
    runner_e2e::Scratch scratch;
    if (prepare) {
        fs::create_directories(scratch / "out");
        prepare(scratch / "out");
    }
    ExampleRun run;
    kora::sim::tester::TesterProcess tester;
    std::vector<std::string> arguments = {"--model", "cmw"};
    arguments.insert(arguments.end(), testerOptions.begin(), testerOptions.end());
    std::string error;
    if (!tester.Start(KORA_SIM_TESTER_EXECUTABLE, arguments, &error)) {
        ADD_FAILURE() << error;
        return run;
    }
    fs::create_directories(scratch / "handset");
    e2e::HandsetSimulator handset(KORA_SIM_HANDSET_EXECUTABLE, scratch / "handset", handsetOptions);
    if (handset.Slave().empty()) {
        ADD_FAILURE() << "the handset simulator wrote no pty path";
        return run;
    }
    static_cast<e2e::StationRun&>(run) =
        e2e::RunStation(scratch, e2e::ExampleStationAt(HANDSET_EXAMPLE_STATION, tester.Port(), changes),
                        "SN78", {"KORA_SERIAL_PORTS=COM7=" + handset.Slave()}, deadlineSeconds);
    handset.Stop();
    tester.Stop();
    run.transcript = ReadFileBytes(handset.Transcript());
    return run;
}

// Requests of the handset's embedded sequencer in the transcript.
constexpr const char* kQueuePacked = "request 4B 0B 25 00 0E 00";
constexpr const char* kExecute = "request 4B 0B 25 00 03 00";
constexpr const char* kFetch = "request 4B 0B 25 00 0D 00";

const std::pair<std::string, std::string> kSelfTestOn{
    "<attribute name=\"TX_SELF_TEST_MODE\" value=\"OFF\"/>",
    "<attribute name=\"TX_SELF_TEST_MODE\" value=\"ON\"/>\n"
    "        <attribute name=\"TX_SELF_TEST_MEASUREMENTS\" value=\"POWER,EVM,ACLR,SEM\"/>"};

TEST(HandsetExampleStation, PassesInSequenceModeWithOneQueueOneExecuteAndOneFetch) {
    const ExampleRun run = RunExample({}, {});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err << run.hostLog;
    EXPECT_NE(run.result.out.find("1 PASS, 0 FAIL, 0 ERROR"), std::string::npos) << run.result.out;
    EXPECT_TRUE(run.resultLogAccepted) << run.resultLog;
    for (const char* name : kEquipmentRecords)
        EXPECT_EQ(VerdictOf(run.resultLog, name), "PASS") << name << "\n" << run.resultLog;
    EXPECT_EQ(run.resultLog.find("verdict=\"FAIL\""), std::string::npos) << run.resultLog;
    // Start, the segment and Stop went to the handset as one packed queue.
    EXPECT_EQ(Count(run.transcript, kQueuePacked), 1u) << run.transcript;
    EXPECT_EQ(Count(run.transcript, kExecute), 1u) << run.transcript;
    EXPECT_EQ(Count(run.transcript, kFetch), 1u) << run.transcript;
    // The segment's 50 ms after the transmit change, and the call release.
    EXPECT_NE(run.hostLog.find(
                  "XRAL_FTM_SEQ_ADD_WAIT(50000 micro seconds): Status: 1 [Mid-test/End-Segment Delay]"),
              std::string::npos)
        << run.hostLog;
    EXPECT_NE(run.hostLog.find("Stop Tech: Status: 1"), std::string::npos) << run.hostLog;
    EXPECT_NE(run.hostLog.find("Start[5000] + Measure(sum)[50] + Stop[1000] = 6050 ms"), std::string::npos)
        << run.hostLog;
    // The handset's transmit capabilities, fetched with the queue's answers.
    EXPECT_NE(run.hostLog.find("UTI Query: UE Max Power Limit: 23.000;"), std::string::npos) << run.hostLog;
    EXPECT_EQ(run.hostLog.find("RF Test Failed"), std::string::npos) << run.hostLog;
}

TEST(HandsetExampleStation, AnAclrOfTheTesterBeyondItsLimitFails) {
    // The lower NR neighbour's ACLR at 20 dB, far under its limit.
    const ExampleRun run = RunExample({"--value", "*,ACLR:AVER,6,20"}, {});
    EXPECT_EQ(run.result.exitCode, 1) << run.result.out << run.result.err;
    EXPECT_NE(run.result.out.find("0 PASS, 1 FAIL, 0 ERROR"), std::string::npos) << run.result.out;
    EXPECT_TRUE(run.resultLogAccepted) << run.resultLog;
    for (const char* name : kEquipmentRecords)
        EXPECT_EQ(VerdictOf(run.resultLog, name), std::string(name) == "NR5G_TxACLR" ? "FAIL" : "PASS")
            << name;
}

TEST(HandsetExampleStation, TheSelfTestJudgesTheHandsetsOwnValues) {
    {
        const ExampleRun run = RunExample({}, {}, {kSelfTestOn});
        EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.hostLog;
        EXPECT_TRUE(run.resultLogAccepted) << run.resultLog;
        EXPECT_EQ(VerdictOf(run.resultLog, "FTM_SET_SELFTEST_MODE"), "PASS");
        EXPECT_NE(run.resultLog.find("name=\"Tx ACLR SelfTest\" type=\"double\" value=\"45\""),
                  std::string::npos)
            << run.resultLog;
        EXPECT_NE(run.resultLog.find("name=\"Tx Power_SelfTest\" type=\"double\" value=\"23\""),
                  std::string::npos)
            << run.resultLog;
        EXPECT_NE(run.hostLog.find("TxMeasure: Status: 1"), std::string::npos);
    }
    {
        // The handset's 45 dB against a lower limit of 50 dB.
        const ExampleRun run = RunExample(
            {}, {},
            {kSelfTestOn,
             {"<attribute name=\"NR_MEAS_ACLR\" value=\"TRUE\"/>",
              "<attribute name=\"NR_MEAS_ACLR\" value=\"TRUE\"/>\n"
              "        <attribute name=\"NR_MEAS_TX_ACLR_NR_OFFSET_NEG_LOWER_LIMIT\" value=\"50\"/>"}});
        EXPECT_EQ(run.result.exitCode, 1) << run.result.out;
        EXPECT_EQ(VerdictOf(run.resultLog, "NR5G_TxACLR"), "FAIL") << run.resultLog;
        EXPECT_NE(
            run.resultLog.find("value=\"45\" unit=\"dB\" scale=\"0\" radix=\"10\" valid=\"true\" low=\"50\" "
                               "verdict=\"FAIL\""),
            std::string::npos)
            << run.resultLog;
    }
}

// A symbolic link planted at the equipment log's, the handset text log's or the DLF's
// name: the run ends with the test in ERROR and a line naming the
// file, and the file the link points at is left as it was.
TEST(HandsetExampleStation, ALinkAtALogNameEndsTheRunWithAnErrorAndWritesNothingThroughIt) {
    for (const char* log : {"SN78_20261227_030000_KORA_Log_EQUIP.txt", "SN78_20261227_030000_KORA_Log_BRIX.txt",
                            "SN78_20261227_030000_KORA_Log_BRIX_DLF.dlf"}) {
        SCOPED_TRACE(log);
        const kora_test::ScratchFolder outside;
        const fs::path target = outside.Write("target.txt", "not a log\n");
        const ExampleRun run = RunExample({}, {}, {}, 0, [&](const fs::path& out) {
            fs::create_symlink(target, out / log);
        });
        EXPECT_EQ(run.result.exitCode, 3) << run.result.out << run.result.err << run.hostLog;
        EXPECT_NE(run.result.out.find("0 PASS, 0 FAIL, 1 ERROR"), std::string::npos) << run.result.out;
        EXPECT_NE(run.result.out.find("ERROR in Initialize"), std::string::npos) << run.result.out;
        EXPECT_NE(run.hostLog.find(log + std::string(": it is a symbolic link")), std::string::npos) << run.hostLog;
        EXPECT_EQ(ReadFileBytes(target), "not a log\n");
    }
}

TEST(HandsetExampleStation, PassesInStepModeToo) {
    const ExampleRun run = RunExample({}, {},
                                      {{"<attribute name=\"ACTIVATE_SEQUENCE_MODE\" value=\"TRUE\"/>",
                                        "<attribute name=\"ACTIVATE_SEQUENCE_MODE\" value=\"FALSE\"/>"}});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.hostLog;
    EXPECT_TRUE(run.resultLogAccepted) << run.resultLog;
    for (const char* name : kEquipmentRecords)
        EXPECT_EQ(VerdictOf(run.resultLog, name), "PASS") << name;
    // Every command went to the handset at once: no queue, no run.
    EXPECT_EQ(Count(run.transcript, kExecute), 0u);
    EXPECT_EQ(Count(run.transcript, kQueuePacked), 0u);
    // Nothing is queued, so no wait is either: the host waits itself and the
    // log holds no refused wait.
    EXPECT_EQ(run.hostLog.find("ucXRAL_Status"), std::string::npos) << run.hostLog;
    EXPECT_EQ(run.hostLog.find("RF Test Failed"), std::string::npos) << run.hostLog;
    EXPECT_NE(run.hostLog.find("UTI Query: UE Max Power Limit: 23.000;"), std::string::npos) << run.hostLog;
    EXPECT_NE(run.hostLog.find("Host wait(20000 micro seconds) in step mode [Tx Control]"), std::string::npos)
        << run.hostLog;
    EXPECT_NE(run.hostLog.find("Host wait(25000 micro seconds) in step mode"), std::string::npos)
        << run.hostLog;
}

}  // namespace
