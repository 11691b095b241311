// The example station examples/kelpa_nr_tx.xml run by kora-run against
// kora-sim-tester's Kelpa profile over a VISA socket on a free loopback port:
// it passes with the equipment records in a result log that xmllint accepts;
// a tester whose ACLR lies outside its limit fails it; a list that never ends
// ends it in ERROR.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kora_sim/tester/process.h"
#include "example_station.h"
#include "runner_e2e_support.h"

namespace {

namespace fs = std::filesystem;
using runner_e2e::ReadFileBytes;


// The example with its tester address at the simulator's port.
std::string ExampleAt(std::uint16_t port, const e2e::Changes& changes = {}) {
    return e2e::ExampleStationAt(KELPA_EXAMPLE_STATION, port, changes);
}

using e2e::XmllintAccepts;

struct ExampleRun {
    runner_e2e::Result result;
    std::string resultLog;
    std::string hostLog;
    bool resultLogAccepted = false;
};

// The verdict of the result log's record <Test name="NAME" ...>, "" without one.
std::string VerdictOf(const std::string& resultLog, const std::string& name) {
    const std::size_t at = resultLog.find("<Test name=\"" + name + "\"");
    if (at == std::string::npos)
        return "";
    const std::size_t end = resultLog.find('>', at);
    const std::size_t verdict = resultLog.find("verdict=\"", at);
    if (verdict == std::string::npos || verdict > end)
        return "";
    const std::size_t from = verdict + std::strlen("verdict=\"");
    return resultLog.substr(from, resultLog.find('"', from) - from);
}

// The equipment's records of the example's measurements.
constexpr const char* kEquipmentRecords[] = {"NR5G_MaxPower", "NR5G_TxMod", "NR5G_TxACLR", "NR5G_TxSEM",
                                             "NR5G_TxOBW"};

ExampleRun RunExample(const std::vector<std::string>& simulatorOptions,
                      const std::string& model = "kelpa-kx3517c",
                      const std::vector<std::pair<std::string, std::string>>& changes = {}) {
    runner_e2e::Scratch scratch;
    kora::sim::tester::TesterProcess simulator;
    std::vector<std::string> arguments = {"--model", model};
    arguments.insert(arguments.end(), simulatorOptions.begin(), simulatorOptions.end());
    std::string error;
    ExampleRun run;
    if (!simulator.Start(KORA_SIM_TESTER_EXECUTABLE, arguments, &error)) {
        ADD_FAILURE() << error;
        return run;
    }
    const fs::path station = scratch.Write("station.xml", ExampleAt(simulator.Port(), changes));
    const fs::path out = scratch / "out";
    run.result =
        runner_e2e::RunKora({"-o", out.string(), "--start-time", "20261227_030000", station.string()});
    const fs::path log = out / "SN78_20261227_030000_KORA_Result.xml";
    run.resultLog = ReadFileBytes(log);
    run.resultLogAccepted = XmllintAccepts(log);
    run.hostLog = ReadFileBytes(out / "SN78_20261227_030000_KORA_Host.log");
    simulator.Stop();
    return run;
}

TEST(KelpaExampleStation, RunsToPassWithTheEquipmentRecords) {
    const ExampleRun run = RunExample({});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
    EXPECT_NE(run.result.out.find(": PASS"), std::string::npos) << run.result.out;
    EXPECT_NE(run.result.out.find("1 PASS, 0 FAIL, 0 ERROR"), std::string::npos) << run.result.out;
    EXPECT_TRUE(run.resultLogAccepted) << run.resultLog;
    // The equipment's records of power, EVM, ACLR, SEM and OBW, each judged.
    for (const char* name : kEquipmentRecords)
        EXPECT_EQ(VerdictOf(run.resultLog, name), "PASS") << name << "\n" << run.resultLog;
    EXPECT_EQ(run.resultLog.find("verdict=\"FAIL\""), std::string::npos) << run.resultLog;
}

TEST(KelpaExampleStation, AnAclrOutsideItsLimitFailsTheTest) {
    // The lower NR channel at -20 dBc, against a limit of 30 dB.
    const ExampleRun run = RunExample({"--value", "*,ACLR,51,-20"});
    EXPECT_EQ(run.result.exitCode, 1) << run.result.out << run.result.err;
    EXPECT_NE(run.result.out.find("0 PASS, 1 FAIL, 0 ERROR"), std::string::npos) << run.result.out;
    EXPECT_TRUE(run.resultLogAccepted) << run.resultLog;
    // Only the ACLR record fails.
    for (const char* name : kEquipmentRecords)
        EXPECT_EQ(VerdictOf(run.resultLog, name), std::string(name) == "NR5G_TxACLR" ? "FAIL" : "PASS")
            << name << "\n"
            << run.resultLog;
}

TEST(KelpaExampleStation, AListThatNeverEndsEndsTheTestInError) {
    // The Tarso waits the station's sequence limit (a Verlo at least 25 s).
    const ExampleRun run =
        RunExample({"--never-complete", "*"}, "kelpa-kx3520a",
                   {{"<attribute name=\"TX_SELF_TEST_MODE\" value=\"OFF\"/>",
                     "<attribute name=\"TX_SELF_TEST_MODE\" value=\"OFF\"/>\n"
                     "        <attribute name=\"BASE_EQUIP_SEQ_TIMEOUT_MS\" value=\"2000\"/>"}});
    EXPECT_EQ(run.result.exitCode, 3) << run.result.out << run.result.err;
    EXPECT_NE(run.result.out.find("0 PASS, 0 FAIL, 1 ERROR"), std::string::npos) << run.result.out;
    EXPECT_TRUE(run.resultLogAccepted) << run.resultLog;
    // The sequence control's Collect fails; the Measure reports the prior error.
    EXPECT_NE(run.hostLog.find("Kelpa FETCH:STATUS ***DID NOT COMPLETE*** (NR5G-TDD: tMax=2000 ms)"),
              std::string::npos)
        << run.hostLog;
    EXPECT_NE(run.hostLog.find("COMMON_SEQUENCE_CONTROL: Collect: tester: returned false"), std::string::npos)
        << run.hostLog;
    EXPECT_NE(run.hostLog.find("*** PRIOR ERROR: NO DATA COLLECTED ***"), std::string::npos) << run.hostLog;
}

}  // namespace
