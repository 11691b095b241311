// The handset NR TX example station with its handset reached through the
// phone server: the device's configuration string "CONNECT=ZONR:7" selects
// library mode 1, the COM layer loads the fake phone-server tool from
// KORA_COM_SERVERS, and the tool carries the handset's diagnostic traffic to
// a handset simulator behind COM7. The test passes. (No tool to load, and a
// handset at fault behind it, are rows of the fault table,
// fault_verdicts_e2e.cpp.)
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "example_station.h"
#include "kora_sim/tester/process.h"
#include "runner_e2e_support.h"

namespace {

namespace fs = std::filesystem;

// The example's handset configuration with the phone server's.
std::pair<std::string, std::string> PhoneServer(const std::string& connect) {
    return {"config=\"CONNECT=SERLINK:7\"", "config=\"" + connect + "\""};
}

struct StationRun {
    runner_e2e::Result result;
    std::string resultLog;
    std::string hostLog;
};

StationRun RunStation(const std::string& connect, const std::vector<std::string>& environment) {
    runner_e2e::Scratch scratch;
    StationRun run;
    kora::sim::tester::TesterProcess tester;
    std::string error;
    if (!tester.Start(KORA_SIM_TESTER_EXECUTABLE, {"--model", "cmw"}, &error)) {
        ADD_FAILURE() << error;
        return run;
    }
    const std::string station =
        e2e::ExampleStationAt(HANDSET_EXAMPLE_STATION, tester.Port(), {PhoneServer(connect)});
    EXPECT_NE(station.find(connect), std::string::npos);
    const fs::path file = scratch.Write("station.xml", station);
    const fs::path out = scratch / "out";
    run.result = runner_e2e::RunKora({"-o", out.string(), "--start-time", "20261227_030000", file.string()},
                                     environment);
    run.resultLog = runner_e2e::ReadFileBytes(out / "SN78_20261227_030000_KORA_Result.xml");
    run.hostLog = runner_e2e::ReadFileBytes(out / "SN78_20261227_030000_KORA_Host.log");
    tester.Stop();
    return run;
}

TEST(HandsetPhoneServerStation, TheNrTxTestPassesThroughThePhoneServer) {
    const StationRun run = RunStation(
        "CONNECT=ZONR:7",
        {std::string("KORA_COM_SERVERS=") + KORA_FAKE_PHONE_SERVER_LIBRARY, "KORA_FAKE_PHONE_SERVER=7"});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err << run.hostLog;
    EXPECT_NE(run.result.out.find("1 PASS, 0 FAIL, 0 ERROR"), std::string::npos) << run.result.out;
    EXPECT_NE(run.hostLog.find("Mobile: DiagTransportMode=ZONR"), std::string::npos) << run.hostLog;
    EXPECT_EQ(run.hostLog.find("RF Test Failed"), std::string::npos) << run.hostLog;
}

}  // namespace
