// The example station examples/handset_nr_tx.xml run by kora-run: the handset
// plug-in drives kora-sim-handset over its serial path (the pty as COM7) and
// the CMW plug-in kora-sim-tester over a VISA socket. A sequence-mode NR TX
// test passes (one queue, one EXECUTE, one fetch on the handset); an ACLR of
// the tester beyond its limit fails it; with the TX self-test ON the
// handset's own values are judged (pass and fail); a link at a log's name
// ends the run in ERROR; step mode passes too. (A handset at fault is a row
// of the fault table, fault_verdicts_e2e.cpp.)
#include <gtest/gtest.h>

#include <signal.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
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
    std::string transcript;        // the handset's
    std::string testerTranscript;  // the tester's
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
    std::vector<std::string> arguments = {"--model", "cmw", "--transcript",
                                          (scratch / "tester.txt").string()};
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
    run.testerTranscript = ReadFileBytes(scratch / "tester.txt");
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

// The requests of the handset's transcript ("<ms> request 4B 0B ... [# note]"),
// as bytes.
std::vector<std::vector<std::uint8_t>> Requests(const std::string& transcript) {
    std::vector<std::vector<std::uint8_t>> requests;
    std::istringstream lines(transcript);
    std::string line;
    while (std::getline(lines, line)) {
        const std::size_t at = line.find(" request ");
        if (at == std::string::npos)
            continue;
        std::istringstream hex(line.substr(
            at + 9, line.find(" #") == std::string::npos ? std::string::npos : line.find(" #") - at - 9));
        std::vector<std::uint8_t> bytes;
        std::string byte;
        while (hex >> byte)
            bytes.push_back(static_cast<std::uint8_t>(std::stoul(byte, nullptr, 16)));
        requests.push_back(std::move(bytes));
    }
    return requests;
}

std::uint64_t Le(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t size) {
    std::uint64_t v = 0;
    for (std::size_t i = 0; i < size; ++i)
        v |= static_cast<std::uint64_t>(b[at + i]) << (8 * i);
    return v;
}

// One block of a radio-configuration request: the properties from its opener
// (1 a receive chain, 2 the transmitter, each with its carrier index) to the
// next opener.
using Block = std::map<std::uint32_t, std::uint64_t>;

// The blocks of the radio configuration the handset was sent first: the
// RF-test request (4B 0B 69 00) of command 1 that carries channels (property
// 6); its property list is counted at byte 26, 12 bytes a property.
std::vector<Block> FirstRadioConfiguration(const std::string& transcript) {
    for (const auto& r : Requests(transcript)) {
        if (r.size() < 30 || r[0] != 0x4B || r[1] != 0x0B || r[2] != 0x69 || Le(r, 4, 2) != 1)
            continue;
        const std::uint64_t count = Le(r, 26, 4);
        std::vector<Block> blocks;
        for (std::size_t i = 0; i < count && 30 + 12 * i + 12 <= r.size(); ++i) {
            const auto type = static_cast<std::uint32_t>(Le(r, 30 + 12 * i, 4));
            const std::uint64_t value = Le(r, 34 + 12 * i, 8);
            if (type == 1 || type == 2)
                blocks.emplace_back();
            if (!blocks.empty())
                blocks.back()[type] = value;
        }
        if (!blocks.empty() && blocks.front().count(6) != 0)
            return blocks;
    }
    return {};
}

// The example's carrier (n78, 20 MHz at 30 kHz, channel 636666) replaced.
Changes CarrierOf(const std::string& attributes) {
    return {
        {"        <attribute name=\"NR_BAND\" value=\"78\"/>\n"
         "        <attribute name=\"NR_CH_BANDWIDTH\" value=\"20\"/>\n"
         "        <attribute name=\"NR_SUB_CARRIER_SPACING\" value=\"30\"/>\n"
         "        <attribute name=\"NR_OPT_CHANNEL\" value=\"636666\"/>\n",
         attributes}};
}

std::string Attribute(const std::string& name, const std::string& value) {
    return "        <attribute name=\"" + name + "\" value=\"" + value + "\"/>\n";
}

TEST(HandsetExampleStation, PassesInSequenceModeWithOneQueueOneExecuteAndOneFetch) {
    const ExampleRun run = RunExample({}, {});
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.result.err << run.hostLog;
    EXPECT_NE(run.result.out.find("1 PASS, 0 FAIL, 0 ERROR"), std::string::npos) << run.result.out;
    EXPECT_TRUE(run.resultLogAccepted) << run.resultLog;
    for (const char* name : kEquipmentRecords)
        EXPECT_EQ(VerdictOf(run.resultLog, name), "PASS") << name << "\n" << run.resultLog;
    EXPECT_EQ(run.resultLog.find("verdict=\"FAIL\""), std::string::npos) << run.resultLog;
    // Start, the segment and Stop went to the handset as one packed queue.
    // Where the example says it measures: channel 636666, 3549.99 MHz.
    EXPECT_EQ(e2e::ParameterOf(run.resultLog, "DL Center Channel ARFCN"), "636666");
    EXPECT_NE(run.testerTranscript.find(",3549.990e+6,"), std::string::npos) << run.testerTranscript;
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

TEST(HandsetExampleStation, EachCarrierIsConfiguredWithItsOwnChannelBandwidthAndSpacing) {
    // n78 with two downlink carriers: the PCC 100 MHz at 30 kHz LOW, SCC1 40 MHz
    // at 60 kHz HIGH. In step mode the radio configuration is a request of its
    // own in the handset's transcript.
    Changes changes = CarrierOf(Attribute("NR_BAND", "78"));
    changes.push_back({"<attribute name=\"ACTIVATE_SEQUENCE_MODE\" value=\"TRUE\"/>",
                       "<attribute name=\"ACTIVATE_SEQUENCE_MODE\" value=\"FALSE\"/>"});
    changes.push_back({"<step algorithm=\"START\"/>",
                       "<step algorithm=\"START\">\n" + Attribute("NR_NUM_DL_CARRIERS", "2") +
                           Attribute("NR_CH_BANDWIDTH", "100") + Attribute("NR_SUB_CARRIER_SPACING", "30") +
                           Attribute("NR_OPT_CHANNEL", "LOW") + Attribute("NR_CARRIER", "SCC1") +
                           Attribute("NR_CH_BANDWIDTH", "40") + Attribute("NR_SUB_CARRIER_SPACING", "60") +
                           Attribute("NR_OPT_CHANNEL", "HIGH") + "      </step>"});
    changes.push_back({"<attribute name=\"NR_MEAS_OBW_UPPER_LIMIT\" value=\"20\"/>",
                       "<attribute name=\"NR_MEAS_OBW_UPPER_LIMIT\" value=\"100\"/>"});
    const ExampleRun run = RunExample({}, {}, changes);
    EXPECT_EQ(run.result.exitCode, 0) << run.result.out << run.hostLog;
    const std::vector<Block> blocks = FirstRadioConfiguration(run.transcript);
    ASSERT_EQ(blocks.size(), 3u) << run.transcript;
    // 3350.01 MHz (623334) is n78's LOW 100 MHz carrier on the 30 kHz raster,
    // 3780 MHz (652000) its HIGH 40 MHz carrier (3800 - 20 MHz).
    const struct {
        std::uint32_t opener;
        std::uint64_t carrier, channel, bandwidthKHz, spacingHz;
    } expected[] = {
        {1, 0, 623334, 100000, 30000},  // PCC receive chain
        {1, 1, 652000, 40000, 60000},   // SCC1 receive chain
        {2, 0, 623334, 100000, 30000},  // PCC transmitter
    };
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        SCOPED_TRACE(i);
        const Block& b = blocks[i];
        ASSERT_EQ(b.count(expected[i].opener), 1u);
        EXPECT_EQ(b.at(expected[i].opener), expected[i].carrier);
        EXPECT_EQ(b.at(5), 1577u);  // 1499 + 78
        EXPECT_EQ(b.at(6), expected[i].channel);
        EXPECT_EQ(b.at(7), expected[i].bandwidthKHz);
        EXPECT_EQ(b.at(26), expected[i].spacingHz);
    }
}

TEST(HandsetExampleStation, SettingsThatCannotBeConfiguredEndTheStartStepBeforeAnyCommand) {
    const struct {
        const char* what;
        std::string carrier;  // the example's carrier replaced by these attributes
        const char* message;  // in the run's report of the Start step
    } cases[] = {
        {"a carrier across the band edge",
         Attribute("NR_BAND", "28") + Attribute("NR_CH_BANDWIDTH", "15") +
             Attribute("NR_SUB_CARRIER_SPACING", "15") + Attribute("NR_OPT_CHANNEL", "151600"),
         "PCC: The 15 MHz carrier of NR_OPT_CHANNEL 151600 (uplink channel 140600, 695.5 to 710.5 MHz) "
         "does not lie inside band n28 (703 to 748 MHz uplink)"},
        {"an uplink channel number",
         Attribute("NR_BAND", "28") + Attribute("NR_CH_BANDWIDTH", "10") +
             Attribute("NR_SUB_CARRIER_SPACING", "15") + Attribute("NR_OPT_CHANNEL", "140600"),
         "PCC: NR_OPT_CHANNEL 140600 is no downlink channel of band n28"},
        {"a bandwidth the band does not allow",
         Attribute("NR_BAND", "78") + Attribute("NR_CH_BANDWIDTH", "5") +
             Attribute("NR_SUB_CARRIER_SPACING", "30"),
         "PCC: NR_CH_BANDWIDTH 5 MHz is not allowed in band n78 at NR_SUB_CARRIER_SPACING 30 kHz"},
        {"a spacing the band does not allow",
         Attribute("NR_BAND", "5") + Attribute("NR_CH_BANDWIDTH", "10") +
             Attribute("NR_SUB_CARRIER_SPACING", "60") + Attribute("NR_OPT_CHANNEL", "MID"),
         "PCC: NR_SUB_CARRIER_SPACING 60 kHz: band n5 has no carrier at this spacing"},
        {"the default allocation on a 5 MHz carrier",
         Attribute("NR_BAND", "1") + Attribute("NR_CH_BANDWIDTH", "5") +
             Attribute("NR_SUB_CARRIER_SPACING", "15") + Attribute("NR_OPT_CHANNEL", "MID"),
         "PCC: NR_UL_RB_START 0 and NR_UL_RB_NUMBER_OF 51 (NR_RB_ALLOCATION MANUAL) do not fit the 25 RBs "
         "of a 5 MHz carrier at 15 kHz"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const ExampleRun run = RunExample({}, {}, CarrierOf(c.carrier));
        EXPECT_EQ(run.result.exitCode, 3) << run.result.out;
        EXPECT_NE(
            run.result.out.find("step 2 KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START on handset, tester: ERROR in "
                                "Initialize: handset: threw KORA_Exception: " +
                                std::string(c.message)),
            std::string::npos)
            << run.result.out;
        EXPECT_LT(run.seconds, 15.0) << "no time-out is waited";
        // The handset was connected and nothing else: no RF-test command, no
        // sequencer queue. The tester was identified and nothing else: no
        // configuration, no frequency (0 Hz least of all).
        ASSERT_FALSE(Requests(run.transcript).empty()) << "the handset was connected";
        ASSERT_NE(run.testerTranscript.find("*IDN?"), std::string::npos) << run.testerTranscript;
        for (const auto& r : Requests(run.transcript))
            EXPECT_FALSE(r.size() >= 3 && r[0] == 0x4B && r[1] == 0x0B && (r[2] == 0x69 || r[2] == 0x25))
                << run.transcript;
        std::istringstream lines(run.testerTranscript);
        std::string line;
        while (std::getline(lines, line)) {
            if (line.rfind("> ", 0) != 0)
                continue;
            std::istringstream pieces(line.substr(2));
            std::string piece;
            while (std::getline(pieces, piece, ';'))
                EXPECT_TRUE(piece.empty() || piece == "*CLS" || piece.find('?') != std::string::npos)
                    << piece << "\n"
                    << run.testerTranscript;
        }
    }
}

}  // namespace
