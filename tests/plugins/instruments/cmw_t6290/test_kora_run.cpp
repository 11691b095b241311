// kora-run end to end: each plug-in beside the runner's recording test plug-in
// (as the handset) runs a test against kora-sim-tester over a VISA socket on a
// free loopback port: it passes, Shutdown releases the handle (the equipment
// log is handed to the host), and the equipment log holds every exchange the
// simulator saw, in order.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "example_station.h"
#include "kora_sim/tester/process.h"
#include "runner_e2e_support.h"

namespace {

namespace fs = std::filesystem;
using runner_e2e::Lines;
using runner_e2e::ReadFileBytes;

struct Plugin {
    const char* model;  // the simulator's
    const char* plugin;
    const char* deviceType;
    const char* port;  // the simulated T6290 has a switch unit, whose connectors it routes
};

const Plugin kPlugins[] = {
    {"cmw", "KORA_Device_RohdeSchwarz_CMW_RFDAX_SUB6", "KORA_DEVICE_ROHDESCHWARZ_CMW", "RF1C"},
    {"t6290", "KORA_Device_Welzek_T6290_RFDAX_SUB6", "KORA_DEVICE_WELZEK_T6290", "RA1"},
};

// The test's one Measure step, with its switches.
constexpr const char* kPowerStep = R"(<attribute name="NR_MEAS_UL_POWER" value="TRUE"/>)";

std::string Station(const Plugin& plugin, std::uint16_t port, const std::string& measure = kPowerStep,
                    const std::string& rfPort = "") {
    return R"(<?xml version="1.0" encoding="UTF-8"?>
<kora-run version="1">
  <station name="Bench 5" uut="SN5">
    <device name="handset" plugin="KORA_Device_Test_Recorder" type="KORA_DEVICE_VANTOR_MOBILE"
            config="name=handset|consume=*"/>
    <device name="tester" plugin=")" +
           std::string(plugin.plugin) + R"(" type=")" + plugin.deviceType +
           R"(" config="VISA=TCPIP0::127.0.0.1::)" + std::to_string(port) + R"(::SOCKET|RF_PORT_ID=)" +
           (rfPort.empty() ? std::string(plugin.port) : rfPort) + R"("/>
  </station>
  <sequence>
    <test name="n78 Tx power">
      <base>
        <attribute name="BASE_COMMON_TRIGGER_TYPE" value="Tx"/>
        <attribute name="TX_SELF_TEST_MODE" value="OFF"/>
      </base>
      <step algorithm="COMMON_SEQUENCE_CONTROL">
        <attribute name="ACTIVATE_SEQUENCE_MODE" value="TRUE"/>
      </step>
      <step algorithm="START"/>
      <step algorithm="MEASURE">
        )" +
           measure + R"(
        <attribute name="NR_UL_POWER" value="20"/>
        <attribute name="NR_SEGMENT_DURATION_MS" value="10"/>
      </step>
      <step algorithm="STOP"/>
    </test>
  </sequence>
</kora-run>
)";
}

// The commands of the equipment log's WRITE entries, each rebuilt from its
// pieces ("*CLS;" and "*OPC?;" give "*CLS;*OPC?"), and the answers of its READ
// entries.
struct Exchanges {
    std::vector<std::string> writes;
    std::vector<std::string> reads;
};

Exchanges EquipmentLog(const std::string& text) {
    Exchanges log;
    enum { None, Write, Read } entry = None;
    for (const std::string& line : Lines(text)) {
        if (line == "---WRITE---") {
            entry = Write;
            log.writes.emplace_back();
            continue;
        }
        if (line == "---READ---") {
            entry = Read;
            continue;
        }
        const std::size_t tab = line.find('\t');
        const std::string piece = tab == std::string::npos ? line : line.substr(tab + 1);
        if (entry == Write) {
            std::string& command = log.writes.back();
            command +=
                (command.empty() ? "" : ";") + piece.substr(0, piece.size() - (piece.ends_with(';') ? 1 : 0));
        } else if (entry == Read) {
            log.reads.push_back(piece);
            entry = None;
        }
    }
    return log;
}

// The simulator's transcript: the messages it received (a final ';' left off,
// as the log writes no empty piece) and the replies it sent.
Exchanges SimulatorTranscript(const std::string& text) {
    Exchanges transcript;
    for (const std::string& line : Lines(text)) {
        if (line.rfind("> ", 0) == 0) {
            std::string message = line.substr(2);
            if (message.ends_with(';'))
                message.pop_back();
            transcript.writes.push_back(message);
        } else if (line.rfind("< ", 0) == 0) {
            transcript.reads.push_back(line.substr(2));
        }
    }
    return transcript;
}

TEST(KoraRunWithTheSimulator, EachPluginRunsATestToPassAndReleasesTheTester) {
    for (const Plugin& plugin : kPlugins) {
        SCOPED_TRACE(plugin.plugin);
        runner_e2e::Scratch scratch;
        const fs::path transcript = scratch / "transcript.txt";
        kora::sim::tester::TesterProcess simulator;
        std::string error;
        ASSERT_TRUE(simulator.Start(KORA_SIM_TESTER_EXECUTABLE,
                                    {"--model", plugin.model, "--transcript", transcript.string()}, &error))
            << error;
        const fs::path station = scratch.Write("station.xml", Station(plugin, simulator.Port()));
        const fs::path out = scratch / "out";

        const runner_e2e::Result run =
            runner_e2e::RunKora({"-o", out.string(), "--start-time", "20261226_101500", station.string()});
        ASSERT_EQ(run.exitCode, 0) << run.out << run.err;
        EXPECT_NE(run.out.find("test 1 \"n78 Tx power\": PASS"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find("summary: 1 tests, 1 PASS, 0 FAIL, 0 ERROR; UUT SN5 PASS"), std::string::npos)
            << run.out;
        EXPECT_EQ(simulator.Stop(), 0);

        // Shutdown released the handle: the log was closed and handed to the host.
        const fs::path equipmentLog = out / "SN5_20261226_101500_KORA_Log_EQUIP.txt";
        const std::string result = ReadFileBytes(out / "SN5_20261226_101500_KORA_Result.xml");
        EXPECT_NE(result.find("<LogFile kind=\"EQUIP\" path=\"" + equipmentLog.string() + "\"/>"),
                  std::string::npos)
            << result;

        const Exchanges logged = EquipmentLog(ReadFileBytes(equipmentLog));
        const Exchanges seen = SimulatorTranscript(ReadFileBytes(transcript));
        ASSERT_FALSE(seen.writes.empty());
        EXPECT_EQ(logged.writes, seen.writes);
        EXPECT_EQ(logged.reads, seen.reads);
        // The run starts with the model's tester check; Start's Configure
        // resets the tester and sets up the measurement; the Measure step's
        // segment is followed by the arming, the wait, the segment's fetch
        // and, last, Stop's abort.
        EXPECT_EQ(seen.writes.front(),
                  std::string(plugin.model) == "cmw" ? "*OPT?" : "*RST;*CLS;*OPC?;:SYST:ERR?");
        EXPECT_NE(std::find(seen.writes.begin(), seen.writes.end(), "*RST;*CLS;*OPC?;:SYST:ERR?"),
                  seen.writes.end());
        const auto segment = std::find_if(seen.writes.begin(), seen.writes.end(), [](const std::string& w) {
            return w.rfind(":CONF:NRS:MEAS:MEV:LIST:SEGM1:SET 10,", 0) == 0;
        });
        const auto armed = std::find(seen.writes.begin(), seen.writes.end(),
                                     ":CONF:NRS:MEAS:MEV:LIST:LRAN 1,1;:CONF:NRS:MEAS:MEV:LIST ON;"
                                     ":INIT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?");
        const auto fetched = std::find(seen.writes.begin(), seen.writes.end(),
                                       ":FETC:NRS:MEAS:MEV:LIST:SEGM1:MOD:AVER?");
        ASSERT_NE(segment, seen.writes.end());
        EXPECT_LT(segment, armed);
        EXPECT_LT(armed, fetched);
        EXPECT_NE(fetched, seen.writes.end());
        EXPECT_EQ(seen.writes.back(), std::string(plugin.model) == "cmw" ? "*OPC?;:SYST:ERR?"
                                                                          : ":ABORT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?");
        EXPECT_EQ(seen.reads.back(), "1;0,\"No error\"");
        EXPECT_NE(ReadFileBytes(transcript).find("# connection 1 closed by the client"), std::string::npos);
    }
}

// What one run of a station against the simulator left.
struct SimulatorRun {
    runner_e2e::Result result;
    std::string resultLog, hostLog;
    Exchanges seen;
};

SimulatorRun RunAgainstSimulator(const Plugin& plugin, const std::vector<std::string>& simulatorOptions,
                                 const std::string& measure = kPowerStep, const std::string& rfPort = "") {
    SimulatorRun run;
    runner_e2e::Scratch scratch;
    const fs::path transcript = scratch / "transcript.txt";
    kora::sim::tester::TesterProcess simulator;
    std::vector<std::string> arguments = {"--model", plugin.model, "--transcript", transcript.string()};
    arguments.insert(arguments.end(), simulatorOptions.begin(), simulatorOptions.end());
    std::string error;
    if (!simulator.Start(KORA_SIM_TESTER_EXECUTABLE, arguments, &error)) {
        ADD_FAILURE() << error;
        return run;
    }
    const fs::path station = scratch.Write("station.xml", Station(plugin, simulator.Port(), measure, rfPort));
    const fs::path out = scratch / "out";
    run.result =
        runner_e2e::RunKora({"-o", out.string(), "--start-time", "20261226_101500", station.string()});
    simulator.Stop();
    run.resultLog = ReadFileBytes(out / "SN5_20261226_101500_KORA_Result.xml");
    run.hostLog = ReadFileBytes(out / "SN5_20261226_101500_KORA_Host.log");
    run.seen = SimulatorTranscript(ReadFileBytes(transcript));
    return run;
}

// The line of the result log's row <Result name="NAME" ...>, "" without one.
std::string ResultRow(const std::string& resultLog, const std::string& name) {
    const std::size_t at = resultLog.find("<Result name=\"" + name + "\"");
    return at == std::string::npos ? "" : resultLog.substr(at, resultLog.find('\n', at) - at);
}

// A value the tester has not got (-999) reaches the records as not
// available, written "-" and not valid: the ACLR, the emission mask and the
// occupied bandwidth are FAIL, never PASS.
TEST(KoraRunWithTheSimulator, AValueTheTesterHasNotGotIsNeverAPass) {
    struct Case {
        const char* value;  // --value of the simulator
        const char* measure;
        const char* record;
        const char* row;  // the result that carries the value
    };
    const Case cases[] = {
        {"*,ACLR:AVER,*,-999", R"(<attribute name="NR_MEAS_ACLR" value="TRUE"/>)", "NR5G_TxACLR",
         "Worst ACLR Margin"},
        {"*,SEM:MARG:MIN:NEG,*,-999", R"(<attribute name="NR_MEAS_SEM" value="TRUE"/>)", "NR5G_TxSEM",
         "Worst SEM Margin"},
        {"*,SEM:MARG:MIN:POS,7,-999", R"(<attribute name="NR_MEAS_SEM" value="TRUE"/>)", "NR5G_TxSEM",
         "Worst SEM Margin"},
    };
    for (const Plugin& plugin : kPlugins) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(plugin.model) + " " + c.value);
            const SimulatorRun run = RunAgainstSimulator(plugin, {"--value", c.value}, c.measure);
            EXPECT_EQ(e2e::VerdictOf(run.resultLog, c.record), "FAIL") << run.resultLog;
            EXPECT_NE(run.result.out.find("test 1 \"n78 Tx power\": FAIL"), std::string::npos)
                << run.result.out;
            const std::string row = ResultRow(run.resultLog, c.row);
            EXPECT_NE(row.find("value=\"-\""), std::string::npos) << row;
            EXPECT_NE(row.find("valid=\"false\""), std::string::npos) << row;
        }
        // The occupied bandwidth keeps the mark through its conversion to MHz.
        SCOPED_TRACE(std::string(plugin.model) + " OBW");
        const SimulatorRun run = RunAgainstSimulator(plugin, {"--value", "*,SEM:AVER,4,-999"},
                                                     R"(<attribute name="NR_MEAS_OBW" value="TRUE"/>)");
        const std::string row = ResultRow(run.resultLog, "OBW");
        EXPECT_NE(row.find("value=\"-\""), std::string::npos) << row;
        EXPECT_NE(row.find("valid=\"false\""), std::string::npos) << row;
        EXPECT_EQ(e2e::VerdictOf(run.resultLog, "NR5G_TxOBW"), "FAIL") << run.resultLog;
        // The power this step did not measure is not the 0 dBm of a fresh record.
        EXPECT_EQ(ResultRow(run.resultLog, "Tx Power").find("value=\"0\""), std::string::npos)
            << run.resultLog;
    }
}

// A step of in-band emission or flatness alone is judged with the reliability
// of the modulation measurement its segment made: a good one passes.
TEST(KoraRunWithTheSimulator, AGoodInBandEmissionOrFlatnessStepPasses) {
    struct Case {
        const char* measure;
        const char* row;
    };
    const Case cases[] = {
        {R"(<attribute name="NR_MEAS_TX_IBE" value="TRUE"/>)", "IBE Worst Margin"},
        {R"(<attribute name="NR_MEAS_TX_SPECFLATNESS" value="TRUE"/>)", "Ripple_Range_1"},
    };
    for (const Plugin& plugin : kPlugins) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(plugin.model) + " " + c.row);
            const SimulatorRun run = RunAgainstSimulator(plugin, {}, c.measure);
            EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
            EXPECT_NE(run.result.out.find("summary: 1 tests, 1 PASS, 0 FAIL, 0 ERROR; UUT SN5 PASS"),
                      std::string::npos)
                << run.result.out;
            EXPECT_EQ(e2e::VerdictOf(run.resultLog, "NR5G_TxMod"), "PASS") << run.resultLog;
            EXPECT_NE(ResultRow(run.resultLog, c.row).find("verdict=\"PASS\""), std::string::npos)
                << run.resultLog;
            EXPECT_NE(ResultRow(run.resultLog, "Integrity").find("value=\"OK\""), std::string::npos)
                << run.resultLog;
        }
    }
}

// An RF port text that would change a command (here a second command after
// it) ends the test in ERROR with a line naming it, and nothing built from it
// reaches the tester.
TEST(KoraRunWithTheSimulator, APortThatWouldChangeACommandEndsInError) {
    for (const Plugin& plugin : kPlugins) {
        SCOPED_TRACE(plugin.model);
        const std::string port = std::string(plugin.port) + ";*RST";
        const SimulatorRun run = RunAgainstSimulator(plugin, {}, kPowerStep, port);
        EXPECT_NE(
            run.result.out.find("step 2 KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START on handset, tester: ERROR in "
                                "Configure"),
            std::string::npos)
            << run.result.out;
        EXPECT_NE(run.result.out.find("test 1 \"n78 Tx power\": ERROR"), std::string::npos) << run.result.out;
        EXPECT_NE(run.hostLog.find("RF port \"" + port +
                                   "\" refused: it holds ';', a quote or a control character"),
                  std::string::npos)
            << run.hostLog;
        ASSERT_FALSE(run.seen.writes.empty());
        for (const std::string& message : run.seen.writes) {
            EXPECT_EQ(message.find(port), std::string::npos) << message;
            EXPECT_EQ(message.find("SCEN:SAL"), std::string::npos) << message;
            EXPECT_EQ(message.find("FDC:"), std::string::npos) << message;
        }
    }
}

}  // namespace
