// The example station examples/kelpa_nr_tx.xml run by kora-run against
// kora-sim-tester's Kelpa profile over a VISA socket on a free loopback port:
// it passes with the equipment records in a result log that xmllint accepts;
// a tester whose ACLR lies outside its limit fails it; a 10 MHz station passes
// when the simulated Kelpa is told the bandwidth of the signal it measures.
// (The tester at fault is a row of the fault table, fault_verdicts_e2e.cpp.)
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "example_station.h"
#include "runner_e2e_support.h"

namespace {

using e2e::kEquipmentRecords;
using e2e::VerdictOf;
using ExampleRun = e2e::StationRun;

ExampleRun RunExample(const std::vector<std::string>& simulatorOptions,
                      const std::string& model = "kelpa-kx3517c", const e2e::Changes& changes = {}) {
    return e2e::RunTesterStation(KORA_SIM_TESTER_EXECUTABLE, KELPA_EXAMPLE_STATION, model, simulatorOptions,
                                 "SN78", changes);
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
    // Where the example says it measures: channel 636666, 3549.99 MHz.
    EXPECT_EQ(e2e::ParameterOf(run.resultLog, "DL Center Channel ARFCN"), "636666");
    EXPECT_EQ(e2e::ParameterOf(run.resultLog, "UL Center Channel ARFCN"), "636666");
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

TEST(KelpaExampleStation, ATenMegahertzStationPassesWithTheSignalsBandwidth) {
    // The Kelpa is told frequencies only and measures the signal it is sent;
    // the simulated one learns the signal's bandwidth from its option.
    const e2e::Changes tenMegahertz = {
        // 10 MHz at 30 kHz is 24 RBs: all of them, not the default 51.
        {"<attribute name=\"NR_CH_BANDWIDTH\" value=\"20\"/>",
         "<attribute name=\"NR_CH_BANDWIDTH\" value=\"10\"/>\n"
         "        <attribute name=\"NR_RB_ALLOCATION\" value=\"OUTER_FULL\"/>"},
        {"<attribute name=\"NR_MEAS_OBW_UPPER_LIMIT\" value=\"20\"/>",
         "<attribute name=\"NR_MEAS_OBW_UPPER_LIMIT\" value=\"10\"/>"}};
    const ExampleRun run = RunExample({"--bandwidth-mhz", "10"}, "kelpa-kx3517c", tenMegahertz);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
    for (const char* name : kEquipmentRecords)
        EXPECT_EQ(VerdictOf(run.resultLog, name), "PASS") << name << "\n" << run.resultLog;
    // Without it the simulated Kelpa measures a 20 MHz signal, wider than the
    // 10 MHz limit.
    const ExampleRun assumed = RunExample({}, "kelpa-kx3517c", tenMegahertz);
    EXPECT_EQ(VerdictOf(assumed.resultLog, "NR5G_TxOBW"), "FAIL") << assumed.resultLog;
}

}  // namespace
