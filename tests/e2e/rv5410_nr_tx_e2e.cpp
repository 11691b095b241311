// The example station examples/rv5410_nr_tx.xml run by kora-run against
// kora-sim-tester's RV5410 model over a VISA socket on a free loopback port:
// it passes with the equipment records in a result log that xmllint accepts;
// a tester whose ACLR lies outside its limit fails it; an Init frequency-offset
// reply without the frequency error ends it in ERROR with no offset computed.
// (The tester at fault otherwise is a row of the fault table,
// fault_verdicts_e2e.cpp.)
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "example_station.h"
#include "runner_e2e_support.h"

namespace {

using e2e::kEquipmentRecords;
using e2e::VerdictOf;
using ExampleRun = e2e::StationRun;

ExampleRun RunExample(const std::vector<std::string>& simulatorOptions, const e2e::Changes& changes = {}) {
    return e2e::RunTesterStation(KORA_SIM_TESTER_EXECUTABLE, RV5410_EXAMPLE_STATION, "rv5410",
                                 simulatorOptions, "SN01", changes);
}

TEST(Rv5410ExampleStation, RunsToPassWithTheEquipmentRecords) {
    const ExampleRun run = RunExample({});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err << run.hostLog;
    EXPECT_NE(run.result.out.find("1 PASS, 0 FAIL, 0 ERROR"), std::string::npos) << run.result.out;
    EXPECT_TRUE(run.resultLogAccepted) << run.resultLog;
    for (const char* name : kEquipmentRecords)
        EXPECT_EQ(VerdictOf(run.resultLog, name), "PASS") << name << "\n" << run.resultLog;
    // Where the example says it measures: n1 downlink channel 428000 (2140 MHz),
    // uplink 390000 (1950 MHz).
    EXPECT_EQ(e2e::ParameterOf(run.resultLog, "DL Center Channel ARFCN"), "428000");
    EXPECT_EQ(e2e::ParameterOf(run.resultLog, "UL Center Channel ARFCN"), "390000");
    // The wall time of the run and the tester's status polls, for the record.
    const std::size_t queries = run.hostLog.find("RV5410 FETCH:STATUS queries=");
    EXPECT_NE(queries, std::string::npos) << run.hostLog;
    if (queries != std::string::npos)
        RecordProperty("fetch_status",
                       run.hostLog.substr(queries, run.hostLog.find('\n', queries) - queries));
    RecordProperty("wall_seconds", std::to_string(run.seconds));
    std::printf("rv5410 e2e: %.3f s, %s\n", run.seconds,
                queries == std::string::npos
                    ? ""
                    : run.hostLog.substr(queries, run.hostLog.find('\n', queries) - queries).c_str());
}

TEST(Rv5410ExampleStation, AnAclrOutsideItsLimitFailsTheTest) {
    // The lower NR channel's worst ACLR (value 22) at -20 dBc, against 30 dB.
    const ExampleRun run = RunExample({"--value", "*,3,22,-20"});
    EXPECT_EQ(run.result.exitCode, 1) << run.result.out << run.result.err << run.hostLog;
    EXPECT_NE(run.result.out.find("0 PASS, 1 FAIL, 0 ERROR"), std::string::npos) << run.result.out;
    for (const char* name : kEquipmentRecords)
        EXPECT_EQ(VerdictOf(run.resultLog, name), std::string(name) == "NR5G_TxACLR" ? "FAIL" : "PASS")
            << name << "\n"
            << run.resultLog;
}

TEST(Rv5410ExampleStation, AnInitOffsetReplyWithoutTheFrequencyErrorEndsTheTestInError) {
    // The Init step sets up the offset segment, a second Init step computes
    // it; the tester answers the segment's modulation reply with eight values.
    const std::string init = "<step algorithm=\"START\"/>";
    const ExampleRun run =
        RunExample({"--result-values", "0,101,8"},
                   {{"<attribute name=\"NR_UL_POWER\" value=\"20\"/>",
                     "<attribute name=\"NR_UL_POWER\" value=\"20\"/>\n"
                     "        <attribute name=\"NR_FORCE_LEGACY_FREQ_ADJUST\" value=\"TRUE\"/>"},
                    {init,
                     "<step algorithm=\"INIT\">\n"
                     "        <attribute name=\"NR_INIT_MODE\" value=\"FREQ_OFFSET_SETUP\"/>\n"
                     "      </step>\n"
                     "      <step algorithm=\"INIT\">\n"
                     "        <attribute name=\"NR_INIT_MODE\" value=\"FREQ_OFFSET_COMPUTE\"/>\n"
                     "      </step>\n      " +
                         init}});
    EXPECT_EQ(run.result.exitCode, 3) << run.result.out << run.result.err << run.hostLog;
    EXPECT_NE(run.result.out.find("0 PASS, 0 FAIL, 1 ERROR"), std::string::npos) << run.result.out;
    EXPECT_NE(
        run.result.out.find("KORA_ALGORITHM_VANTOR_RFDAX_SUB6_INIT on handset, tester: ERROR in PreSequence"),
        std::string::npos)
        << run.result.out;
    EXPECT_NE(run.hostLog.find("Frequency offset reply 101: 9 numbers needed, the answer holds 8"),
              std::string::npos)
        << run.hostLog;
    EXPECT_EQ(run.hostLog.find("bAction_FreqOffset_Compute: [computed value="), std::string::npos)
        << run.hostLog;
}

}  // namespace
