// The example station examples/handset_nr_tx_servicebus.xml run by kora-run:
// the handset plug-in reaches the handset over the service bus (library mode
// 2, "CONNECT=WENK:3") through kora-sim-servicebus, which answers with a
// simulated handset behind its device, and the CMW plug-in drives
// kora-sim-tester over a VISA socket. The sequence-mode NR TX test passes
// with one queue, one EXECUTE and one fetch on the handset, every request
// carried by the bus.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "example_station.h"
#include "kora_sim/tester/process.h"
#include "runner_e2e_support.h"
#include "station_peers.h"

namespace {

namespace fs = std::filesystem;
using runner_e2e::ReadFileBytes;

using e2e::Count;
using e2e::VerdictOf;

TEST(HandsetServiceBusStation, PassesInSequenceModeOverTheBus) {
    runner_e2e::Scratch scratch;
    kora::sim::tester::TesterProcess tester;
    std::string error;
    ASSERT_TRUE(tester.Start(KORA_SIM_TESTER_EXECUTABLE, {"--model", "cmw"}, &error)) << error;
    fs::create_directories(scratch / "bus");
    e2e::BusSimulator bus(KORA_SIM_SERVICEBUS_EXECUTABLE, scratch / "bus");
    ASSERT_NE(bus.Port(), 0) << ReadFileBytes(scratch / "bus" / "bus.out");
    const fs::path station =
        scratch.Write("station.xml", e2e::ExampleStationAt(HANDSET_SERVICEBUS_STATION, tester.Port()));
    const fs::path out = scratch / "out";
    const runner_e2e::Result result =
        runner_e2e::RunKora({"-o", out.string(), "--start-time", "20261227_030000", station.string()},
                            {"KORA_SERVICEBUS_PORT=" + std::to_string(bus.Port())});
    const fs::path log = out / "SN78_20261227_030000_KORA_Result.xml";
    const std::string resultLog = ReadFileBytes(log);
    const std::string hostLog = ReadFileBytes(out / "SN78_20261227_030000_KORA_Host.log");
    bus.Stop();
    tester.Stop();
    const std::string handset = ReadFileBytes(bus.Handset());
    const std::string transcript = ReadFileBytes(bus.Bus());

    EXPECT_EQ(result.exitCode, 0) << result.out << result.err << hostLog;
    EXPECT_NE(result.out.find("1 PASS, 0 FAIL, 0 ERROR"), std::string::npos) << result.out;
    EXPECT_TRUE(e2e::XmllintAccepts(log)) << resultLog;
    for (const char* name : {"NR5G_MaxPower", "NR5G_TxMod", "NR5G_TxACLR", "NR5G_TxSEM", "NR5G_TxOBW"})
        EXPECT_EQ(VerdictOf(resultLog, name), "PASS") << name << "\n" << resultLog;
    EXPECT_NE(hostLog.find("Mobile: DiagTransportMode=WENK"), std::string::npos) << hostLog;
    // The sequencer's reports came back as log packets through a data queue.
    EXPECT_EQ(hostLog.find("Sequence DID NOT COMPLETE"), std::string::npos) << hostLog;
    EXPECT_GE(Count(transcript, "-> WENK Callback:onDataQueueUpdated(brix_dataqueue, "), 1u) << transcript;
    // Start, the segment and Stop went to the handset as one packed queue.
    EXPECT_EQ(Count(handset, "4B 0B 25 00 0E 00"), 1u) << handset;
    EXPECT_EQ(Count(handset, "4B 0B 25 00 03 00"), 1u) << handset;
    EXPECT_EQ(Count(handset, "4B 0B 25 00 0D 00"), 1u) << handset;
    // Every request went over the bus, and the port's services were ended.
    EXPECT_EQ(Count(transcript, "Device Manager:createService(Diag Service, 7)"), 1u) << transcript;
    EXPECT_GE(Count(transcript, "Diag Service#7:destroyService()"), 1u) << transcript;
}

}  // namespace
