// The example station examples/handset_nr_tx.xml run by kora-run: the handset
// plug-in drives kora-sim-handset over its serial path (the pty as COM7) and
// the CMW plug-in kora-sim-tester over a VISA socket. A sequence-mode NR TX
// test passes (one queue, one EXECUTE, one fetch on the handset); an ACLR of
// the tester beyond its limit fails it; with the TX self-test ON the
// handset's own values are judged (pass and fail); a handset at fault (no FTM
// mode, a sequence that never completes, a hang-up, a port that is not
// mapped) ends the test in ERROR with its cause; step mode passes too.
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "example_station.h"
#include "kora_sim/tester/process.h"
#include "kora_test/child_program.h"
#include "kora_test/test_files.h"
#include "runner_e2e_support.h"

namespace {

namespace fs = std::filesystem;
using e2e::Changes;
using runner_e2e::ReadFileBytes;

// kora-sim-handset in a folder of its own, stopped by its process id.
class HandsetSimulator {
  public:
    explicit HandsetSimulator(const fs::path& folder, const std::vector<std::string>& options)
        : m_Folder(folder) {
        std::vector<std::string> arguments = {"--slave-path-file", (folder / "slave.txt").string(),
                                              "--transcript", Transcript().string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_Pid =
            kora_test::StartProgram(KORA_SIM_HANDSET_EXECUTABLE, arguments, (folder / "handset.out").string(),
                                    kora_test::ErrorOutput::WithOutput);
        for (int i = 0; i < 2000 && m_Slave.empty(); ++i) {
            usleep(5000);
            m_Slave = ReadFileBytes(folder / "slave.txt");
        }
        if (!m_Slave.empty() && m_Slave.back() == '\n')
            m_Slave.pop_back();
    }
    ~HandsetSimulator() { Stop(); }
    HandsetSimulator(const HandsetSimulator&) = delete;
    HandsetSimulator& operator=(const HandsetSimulator&) = delete;

    const std::string& Slave() const { return m_Slave; }
    fs::path Transcript() const { return m_Folder / "transcript.txt"; }
    // Ends the simulator, which then writes its transcript.
    void Stop() {
        if (m_Pid <= 0)
            return;
        kill(m_Pid, SIGTERM);
        kora_test::WaitProgram(m_Pid);
        m_Pid = -1;
    }

  private:
    fs::path m_Folder;
    pid_t m_Pid = -1;
    std::string m_Slave;
};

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
    HandsetSimulator handset(scratch / "handset", handsetOptions);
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

// What the handset does wrong reaches the verdict: the test ends ERROR
// (exit 3) at the step that met the fault, with a host-log error line that
// names the cause. A generous deadline fails a run that would hang.
TEST(HandsetExampleStation, AHandsetFaultEndsTheTestInErrorNamingItsCause) {
    struct FaultCase {
        const char* fault;
        std::vector<std::string> handsetOptions;
        Changes changes;
        const char* step;   // the console's word for the failed step
        const char* cause;  // the start of the cause's error line
    };
    const FaultCase cases[] = {
        {"never enters FTM mode", {"--refuse-ftm", "100"}, {}, "ERROR in PreSequence: handset",
         "Mobile: the handset did not enter FTM mode in 10 tries (it refused the mode switch)"},
        {"a sequence that never completes", {"--stop-after-reports", "0"}, {}, "ERROR in Collect: handset",
         "Mobile: the FTM sequence did not complete: the handset did not report the sequence's end within the "
         "sequencer time-out"},
        {"a sequence that stops after its first report", {"--stop-after-reports", "1"}, {kSelfTestOn},
         "ERROR in Collect: handset",
         "Mobile: the FTM sequence did not complete: the handset did not report the sequence's end"},
        {"hangs up part-way", {"--hangup-after", "20"}, {}, "ERROR in Collect: handset",
         "Mobile: the FTM sequence did not complete: the handset no longer answers (it hung up, or its frames "
         "went bad)"},
        {"its port is not mapped", {}, {{"CONNECT=SERLINK:7", "CONNECT=SERLINK:9"}}, "ERROR in Initialize: handset",
         "Mobile: COM9 cannot be opened: COM9 has no mapping in KORA_SERIAL_PORTS"},
    };
    for (const FaultCase& c : cases) {
        SCOPED_TRACE(c.fault);
        const ExampleRun run = RunExample({}, c.handsetOptions, c.changes, 120);
        EXPECT_EQ(run.result.exitCode, 3) << run.result.out << run.result.err;
        EXPECT_NE(run.result.out.find("0 PASS, 0 FAIL, 1 ERROR"), std::string::npos) << run.result.out;
        EXPECT_NE(run.result.out.find(c.step), std::string::npos) << run.result.out;
        EXPECT_NE(run.hostLog.find(std::string("ERROR 0 ") + c.cause), std::string::npos) << run.hostLog;
        EXPECT_TRUE(run.resultLogAccepted) << run.resultLog;
        // Nothing the handset did not answer was fetched or judged.
        EXPECT_EQ(run.resultLog.find("SelfTest\" type=\"double\""), std::string::npos) << run.resultLog;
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
