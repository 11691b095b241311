// A station end to end, on both testers: kora-run runs the example station
// (sequence control, Start, three Measure steps — power, EVM and frequency
// error; ACLR alone; SEM and OBW — and Stop) with the recording test plug-in
// as the handset, against kora-sim-tester started on a free loopback port:
// the CMW over a VISA socket, the T6290 through the GPIB stand-in. A pass, a
// fail and a connection dropped in the middle; carriers of 5, 15, 30 and
// 100 MHz that pass; a carrier that cannot be configured ends the test before
// the tester is told anything. (A list that never completes is a row of the
// fault table, fault_verdicts_e2e.cpp.)
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "kora_sim/tester/process.h"
#include "runner_e2e_support.h"

namespace {

namespace fs = std::filesystem;
using runner_e2e::Lines;
using runner_e2e::ReadFileBytes;

struct Model {
    const char* simulator;
    const char* example;
    bool gpib;  // reached through the GPIB stand-in (else a VISA socket)
    const char* uut;
};

const Model kModels[] = {
    {"cmw", "cmw_station.xml", false, "DEMO0001"},
    {"t6290", "t6290_station.xml", true, "DEMO0002"},
};

// The example's one test with base attributes added.
std::string WithBase(std::string test, const std::string& attributes) {
    const std::string anchor = "<attribute name=\"TX_SELF_TEST_MODE\" value=\"OFF\"/>";
    const std::size_t at = test.find(anchor);
    if (at != std::string::npos)
        test.insert(at + anchor.size(), attributes);
    return test;
}

struct StationRun {
    runner_e2e::Result result;
    std::string resultLog, hostLog, equipmentLog, transcript;
    fs::path resultPath;
};

// Runs the model's example station against the simulator started with
// `simulatorOptions`; `edit` may change the station text first (the port is
// filled in after it).
StationRun RunStation(const Model& model, const std::vector<std::string>& simulatorOptions,
               const std::function<std::string(std::string)>& edit = {}) {
    StationRun run;
    runner_e2e::Scratch scratch;
    const fs::path transcript = scratch / "transcript.txt";
    kora::sim::tester::TesterProcess simulator;
    std::vector<std::string> arguments = {"--model", model.simulator, "--transcript", transcript.string()};
    arguments.insert(arguments.end(), simulatorOptions.begin(), simulatorOptions.end());
    std::string error;
    if (!simulator.Start(KORA_SIM_TESTER_EXECUTABLE, arguments, &error)) {
        ADD_FAILURE() << error;
        return run;
    }
    std::string station = ReadFileBytes(fs::path(KORA_EXAMPLES_DIR) / model.example);
    if (edit)
        station = edit(station);
    const std::string port = std::to_string(simulator.Port());
    for (std::size_t at; (at = station.find("@PORT@")) != std::string::npos;)
        station.replace(at, 6, port);
    const fs::path file = scratch.Write("station.xml", station);
    const fs::path out = scratch / "out";
    std::vector<std::string> env;
    if (model.gpib)
        env.push_back("KORA_GPIB_DEVICES=GPIB0::20::INSTR=" + port);
    run.result = runner_e2e::RunKora({"-o", out.string(), "--start-time", "20261227_040000", file.string()}, env);
    simulator.Stop();
    const std::string stem = (out / (std::string(model.uut) + "_20261227_040000_KORA_")).string();
    run.resultPath = stem + "Result.xml";
    run.resultLog = ReadFileBytes(run.resultPath);
    run.hostLog = ReadFileBytes(stem + "Host.log");
    run.equipmentLog = ReadFileBytes(stem + "Log_EQUIP.txt");
    run.transcript = ReadFileBytes(transcript);
    // Every log is whole: the result log is valid XML by xmllint, no
    // temporary file is left.
    EXPECT_EQ(runner_e2e::RunProgram({"/usr/bin/xmllint", "--noout", run.resultPath.string()}), 0);
    for (const std::string& name : runner_e2e::FolderFiles(out))
        EXPECT_FALSE(name.ends_with(".tmp")) << name;
    return run;
}

bool Has(const std::string& text, const std::string& piece) {
    return text.find(piece) != std::string::npos;
}

std::size_t Count(const std::string& text, const std::string& piece) {
    std::size_t count = 0;
    for (std::size_t at = text.find(piece); at != std::string::npos; at = text.find(piece, at + 1))
        ++count;
    return count;
}

// The messages of the simulator's transcript, in order.
std::vector<std::string> Received(const std::string& transcript) {
    std::vector<std::string> messages;
    for (const std::string& line : Lines(transcript)) {
        if (line.rfind("> ", 0) == 0)
            messages.push_back(line.substr(2));
    }
    return messages;
}

TEST(Station, PassesOnBothTesters) {
    for (const Model& model : kModels) {
        SCOPED_TRACE(model.simulator);
        const StationRun run = RunStation(model, {});
        ASSERT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
        EXPECT_TRUE(Has(run.result.out, "summary: 1 tests, 1 PASS, 0 FAIL, 0 ERROR; UUT " + std::string(model.uut) +
                                            " PASS"))
            << run.result.out;
        // The simulator's values (20 dBm configured: + 0.15 dB; QPSK EVM; a
        // frequency error of 12.1 Hz at 3550 MHz; the ACLR and SEM margins;
        // 51 RBs at 30 kHz), each judged PASS.
        for (const char* result :
             {"<Result name=\"Tx Power\" type=\"double\" value=\"20.15\" unit=\"dBm\"",
              "<Result name=\"Tx Data EVM\" type=\"double\" value=\"1.71\"",
              "<Result name=\"Tx Frequency Error\" type=\"text\" value=\"0.0034\" unit=\"ppm\"",
              "<Result name=\"Worst ACLR Margin\" type=\"double\" value=\"11.02\"",
              "<Result name=\"Worst SEM Margin\" type=\"double\" value=\"6.03\"",
              "<Result name=\"OBW\" type=\"double\" value=\"18.7272\""}) {
            const std::size_t at = run.resultLog.find(result);
            ASSERT_NE(at, std::string::npos) << result;
            const std::string line = run.resultLog.substr(at, run.resultLog.find('\n', at) - at);
            EXPECT_TRUE(Has(line, "verdict=\"PASS\"")) << line;
        }
        EXPECT_FALSE(Has(run.resultLog, "verdict=\"FAIL\""));
        // The example's channel, 636666 (3549.99 MHz), placed by the Start step
        // although the recording handset computes nothing.
        EXPECT_TRUE(
            Has(run.resultLog, "<Parameter name=\"DL Center Channel ARFCN\" type=\"int\" value=\"636666\""))
            << run.resultLog;
        for (const char* test : {"NR5G_MaxPower", "NR5G_TxMod", "NR5G_TxACLR", "NR5G_TxSEM", "NR5G_TxOBW"})
            EXPECT_TRUE(Has(run.resultLog, std::string("<Test name=\"") + test + "\"")) << test;
        // The equipment log holds the exchange: each fetch the simulator
        // received, with its answer.
        const std::vector<std::string> received = Received(run.transcript);
        std::size_t fetches = 0;
        for (const std::string& message : received) {
            if (message.rfind(":FETC:NRS:MEAS:MEV:LIST:SEGM", 0) != 0)
                continue;
            ++fetches;
            std::string piece = message;
            if (piece.ends_with(';'))
                piece.pop_back();
            EXPECT_TRUE(Has(run.equipmentLog, piece)) << piece;
        }
        // Modulation average and extreme; ACLR; OBW and both SEM sides.
        EXPECT_EQ(fetches, 6u);
        EXPECT_TRUE(Has(run.hostLog, std::string(model.gpib ? "T6290" : "CMW") + " FETCH:STATUS queries="));
    }
}

TEST(Station, AValueBeyondItsLimitFails) {
    for (const Model& model : kModels) {
        SCOPED_TRACE(model.simulator);
        const StationRun run = RunStation(model, {"--value", "*,MOD:AVER,5,25"});
        EXPECT_EQ(run.result.exitCode, 1) << run.result.out << run.result.err;
        EXPECT_TRUE(Has(run.result.out, ": FAIL\n")) << run.result.out;
        EXPECT_TRUE(Has(run.resultLog, "<Test name=\"NR5G_TxMod\" id=\"10111\" description=\"NR5G_TxMod\" "
                                       "verdict=\"FAIL\""));
        EXPECT_TRUE(Has(run.resultLog, "<Result name=\"Tx Data EVM\" type=\"double\" value=\"25\""));
    }
}

TEST(Station, ADroppedConnectionFailsEveryLaterExchange) {
    for (const Model& model : kModels) {
        SCOPED_TRACE(model.simulator);
        const StationRun run = RunStation(model, {"--drop-after-segment", "2"}, [](std::string station) {
            return WithBase(station, "\n        <attribute name=\"BASE_EQUIP_SEQ_TIMEOUT_MS\" value=\"300\"/>");
        });
        EXPECT_EQ(run.result.exitCode, 3) << run.result.out << run.result.err;
        EXPECT_TRUE(Has(run.transcript, "connection dropped"));
        // Nothing reaches the tester after the second segment. The loss is
        // named once, before the third segment's failure; the arming and the
        // abort fail with their messages, and the wait ends at its first
        // query, which nothing answers.
        const std::vector<std::string> received = Received(run.transcript);
        ASSERT_FALSE(received.empty());
        EXPECT_TRUE(Has(received.back(), ":CONF:NRS:MEAS:MEV:LIST:SEGM2:")) << received.back();
        const std::string programs = model.gpib ? "KORA_Device_Welzek_T6290_Algorithms_Utility_SUB6::"
                                                : "KORA_Device_RohdeSchwarz_CMW_Algorithms_Utility_SUB6::";
        EXPECT_EQ(Count(runner_e2e::PluginLines(run.hostLog), "connection to the tester lost"), 1u) << run.hostLog;
        EXPECT_LT(run.hostLog.find("connection to the tester lost"),
                  run.hostLog.find("Error []," + programs + "SUB6_Measurement_Configure"));
        for (const char* program : {"SUB6_Measurement_Configure", "SUB6_MELM_Arm_Trigger", "SUB6_MELM_Abort"})
            EXPECT_TRUE(Has(run.hostLog, "Error []," + programs + program)) << program;
        EXPECT_TRUE(Has(run.hostLog, " FETCH:STATUS ***DID NOT COMPLETE*** (no answer to status query 1)"));
        EXPECT_TRUE(Has(run.result.out, "test 1 \"n78 Tx power, modulation and spectrum\": ERROR\n"));
        EXPECT_TRUE(Has(run.result.out, "shutdown: sequence control of test 1 on handset, tester: ok"));
    }
}

// The example's carrier (n78, 20 MHz at 30 kHz, channel 636666) replaced.
std::function<std::string(std::string)> WithCarrier(const std::string& attributes) {
    return [attributes](std::string station) {
        const std::string carrier =
            "        <attribute name=\"NR_BAND\" value=\"78\"/>\n"
            "        <attribute name=\"NR_CH_BANDWIDTH\" value=\"20\"/>\n"
            "        <attribute name=\"NR_SUB_CARRIER_SPACING\" value=\"30\"/>\n"
            "        <attribute name=\"NR_OPT_CHANNEL\" value=\"636666\"/>\n";
        const std::size_t at = station.find(carrier);
        EXPECT_NE(at, std::string::npos);
        if (at != std::string::npos)
            station.replace(at, carrier.size(), attributes);
        return station;
    };
}

std::string Attributes(const std::vector<std::pair<std::string, std::string>>& list) {
    std::string text;
    for (const auto& [name, value] : list)
        text += "        <attribute name=\"" + name + "\" value=\"" + value + "\"/>\n";
    return text;
}

TEST(Station, CarriersOfFiveToOneHundredMegahertzPassOnBothTesters) {
    const struct {
        const char* band;
        const char* mhz;
        const char* spacing;
        const char* channel;
        const char* allocation;  // the RBs of a 5 MHz carrier are fewer than the default 51
        const char* bandwidthText;
        const char* maskBandwidth;
        const char* ulFrequency;  // the uplink the tester measures at
    } cases[] = {
        {"1", "5", "15", "MID", "OUTER_FULL", "B005", "CBAN5 ", "1950.0"},  // 2140 MHz down
        {"3", "15", "15", "MID", "MANUAL", "B015", "CBAN15 ", "1747.5"},    // 1842.5 MHz down
        {"78", "30", "30", "MID", "MANUAL", "B030", "CBAN30 ", "3549.99"},
        {"78", "100", "30", "LOW", "MANUAL", "B100", "CBAN100 ", "3350.01"},
    };
    for (const Model& model : kModels) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(model.simulator) + " " + c.mhz + " MHz");
            const StationRun run = RunStation(model, {},
                                              WithCarrier(Attributes({{"NR_BAND", c.band},
                                                                      {"NR_CH_BANDWIDTH", c.mhz},
                                                                      {"NR_SUB_CARRIER_SPACING", c.spacing},
                                                                      {"NR_OPT_CHANNEL", c.channel},
                                                                      {"NR_RB_ALLOCATION", c.allocation},
                                                                      {"NR_MEAS_OBW_UPPER_LIMIT", c.mhz}})));
            EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err;
            EXPECT_TRUE(Has(run.result.out, "1 PASS, 0 FAIL, 0 ERROR")) << run.result.out;
            EXPECT_FALSE(Has(run.resultLog, "verdict=\"FAIL\""));
            // The bandwidth in the start block and the mask areas, the uplink
            // in the segment.
            EXPECT_TRUE(Has(run.transcript, std::string(",") + c.bandwidthText + ";")) << c.bandwidthText;
            EXPECT_TRUE(Has(run.transcript, std::string(":SEM:AREA1:") + c.maskBandwidth + "ON,"));
            EXPECT_TRUE(Has(run.transcript, "," + std::string(c.ulFrequency))) << run.transcript;
        }
    }
}

TEST(Station, ACarrierThatCannotBeConfiguredEndsTheTestBeforeTheTesterIsToldAnything) {
    // n28, downlink 151600 at 15 MHz: 750.5 to 765.5 MHz down, 695.5 to
    // 710.5 MHz up, across the lower edges of both halves of the band.
    for (const Model& model : kModels) {
        SCOPED_TRACE(model.simulator);
        const StationRun run = RunStation(model, {},
                                          WithCarrier(Attributes({{"NR_BAND", "28"},
                                                                  {"NR_CH_BANDWIDTH", "15"},
                                                                  {"NR_SUB_CARRIER_SPACING", "15"},
                                                                  {"NR_OPT_CHANNEL", "151600"}})));
        EXPECT_EQ(run.result.exitCode, 3) << run.result.out;
        EXPECT_TRUE(Has(run.result.out,
                        "ERROR in Initialize: tester: threw KORA_Exception: PCC: The 15 MHz carrier "
                        "of NR_OPT_CHANNEL 151600"))
            << run.result.out;
        // The tester was identified, its options read and (the T6290) reset;
        // nothing of the test was set.
        const auto received = Received(run.transcript);
        ASSERT_FALSE(received.empty()) << "the tester was reached:\n" << run.transcript;
        for (const std::string& message : received) {
            std::size_t from = 0;
            for (std::size_t end; from <= message.size(); from = end + 1) {
                end = std::min(message.find(';', from), message.size());
                const std::string piece = message.substr(from, end - from);
                EXPECT_TRUE(piece.empty() || piece == "*CLS" || piece == "*RST" || Has(piece, "?")) << piece;
            }
        }
    }
}

}  // namespace
