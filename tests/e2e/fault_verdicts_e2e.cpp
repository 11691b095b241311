// Every station kind against the faults its simulators can play, as one
// table: (station, fault) -> (verdict, cause, time bound). The station is an
// example of examples/ (a tester plug-in with the runner's recording plug-in
// as the handset, or the handset plug-in on the serial line, the service bus
// or the phone server with the CMW as the tester); the fault is a simulator
// option, a tester that is not there, or a change of the station file. No
// cell ends PASS: a fault ends its test in ERROR, a value the tester marks
// not measured fails its record with the value "-" and valid="false", and a
// mistyped station value is refused before anything runs (exit code 2).
//
// The cause is said on the console, on the line of the step that failed (not
// only in the host log, which kora-run echoes only with -v), and in the host
// log. Each cell has a time bound: a run that has not ended by then is
// killed and fails the cell, so a regression costs seconds, not minutes. A
// lost tester or a port that cannot be opened ends within 10 s; any other
// bound is the waits the fault makes the station sit out (its tries times
// its configured time-out) and a margin for the processes' start and a
// loaded machine. The stations' own time-outs are shortened where a setting
// allows it (the handset connection's TIMEOUT_SEC, the sequencer's start and
// stop allowances, the tester's sequence limit) so that the table stays
// quick; the tester's read time-outs (10 s over VISA, 30 s over GPIB and for
// the RV5410) are what they are.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "example_station.h"
#include "kora_sim/tester/process.h"
#include "runner_e2e_support.h"
#include "station_peers.h"

namespace {

namespace fs = std::filesystem;
using e2e::Changes;
using runner_e2e::ReadFileBytes;

constexpr const char* kStartTime = "20261227_050000";

// ---- the time bounds -----------------------------------------------------------

// What a run takes beyond the waits its fault makes it sit out: the
// simulators' and kora-run's start, the steps that still run, and a loaded
// machine or a sanitizer build.
constexpr int kMarginMs = 8000;
// A lost tester or an unopenable port ends the run within this.
constexpr int kLostBoundMs = 10000;
// The tester's read time-outs: the VISA default, and the GPIB bus's (the
// T6290) and the RV5410's own.
constexpr int kVisaReadMs = 10000;
constexpr int kLongReadMs = 30000;
// The handset's connection time-out the handset stations are given
// (TIMEOUT_SEC), and the tries of the switch to FTM mode, each a pause of a
// second and the switch's own wait for the mode (150 ms and 500 ms).
constexpr int kConnectSeconds = 2;
constexpr int kConnectMs = kConnectSeconds * 1000;
constexpr int kFtmTries = 10;
constexpr int kFtmTryMs = 1000 + 650;
// The handset's sequencer time-out as the stations set it (start, the
// segment, stop), and the pause the sequence control makes after a sequence
// that did not complete.
constexpr int kSequencerMs = 500 + 50 + 200;
constexpr int kIncompletePauseMs = 2000;
constexpr int kSequenceBoundMs = kSequencerMs + kIncompletePauseMs + kMarginMs;
// A handset that hangs up mid-sequence may also cost the request it was
// asked when it went (the connection's time-out) and, behind the service
// bus, the two seconds the bus holds a response nobody fetches.
constexpr int kBusHoldMs = 2000;
constexpr int kHangUpBoundMs = kSequenceBoundMs + kConnectMs + kBusHoldMs;
// The tester's sequence limit the stations are given.
constexpr int kTesterSequenceMs = 500;
// The Kelpa's fetch of the list answer waits 20 s for its bytes.
constexpr int kKelpaFetchMs = 20000;

// ---- the stations ----------------------------------------------------------------

enum class Handset { Recorder, Serial, Bus, PhoneServer };

struct Station {
    const char* simulator;  // the tester's, a program of the build
    const char* example;    // in examples/
    std::vector<std::string> simulatorOptions;
    const char* address;  // the example's text that names the tester's port; null: the GPIB address
    const char* uut;
    std::vector<std::string> environment;
    Handset handset = Handset::Recorder;
    Changes changes = {};  // made to the example for every cell
};

// The handset stations' connection with the shorter time-out, and their
// sequencer's shorter allowances for the sequence's start and stop.
const std::pair<std::string, std::string> kQuickSequencer{
    "<attribute name=\"TX_SELF_TEST_MODE\" value=\"OFF\"/>",
    "<attribute name=\"TX_SELF_TEST_MODE\" value=\"OFF\"/>\n"
    "        <attribute name=\"BASE_MOBILE_FTM_SEQ_TIMEOUT_START_MS\" value=\"500\"/>\n"
    "        <attribute name=\"BASE_MOBILE_FTM_SEQ_TIMEOUT_STOP_MS\" value=\"200\"/>"};
std::pair<std::string, std::string> QuickConnect(const std::string& from, const std::string& to) {
    return {"config=\"" + from + "\"",
            "config=\"" + to + ":TIMEOUT_SEC:" + std::to_string(kConnectSeconds) + "\""};
}

const Station kCmw{
    KORA_SIM_TESTER_EXECUTABLE, "cmw_station.xml", {"--model", "cmw"}, "@PORT@", "DEMO0001", {}};
const Station kT6290{
    KORA_SIM_TESTER_EXECUTABLE, "t6290_station.xml", {"--model", "t6290"}, nullptr, "DEMO0002", {}};
const Station kKelpa{
    KORA_SIM_TESTER_EXECUTABLE, "kelpa_nr_tx.xml", {"--model", "kelpa-kx3517c"}, "::5025::", "SN78", {}};
// The Kelpa model whose sequence limit a station may set below 25 s.
const Station kTarso{
    KORA_SIM_TESTER_EXECUTABLE, "kelpa_nr_tx.xml", {"--model", "kelpa-kx3520a"}, "::5025::", "SN78", {}};
// The FDD package is to be loaded, so the load-event polls run.
const Station kRv5410{KORA_SIM_TESTER_EXECUTABLE,
                      "rv5410_nr_tx.xml",
                      {"--model", "rv5410", "--load-status", "RVW47_NRFDD_0001|1"},
                      "::5025::",
                      "SN01",
                      {}};
// The station's waits at a fiftieth, the tester's at a hundredth, as the
// Falvo's own end-to-end runs have them.
const Station kFalvo{
    KORA_SIM_FALVO_EXECUTABLE,     "falvo_nr_tx.xml", {"--time-scale", "0.01"}, "::24000::", "SN78",
    {"KORA_FALVO_WAIT_SCALE=0.02"}};
const Station kSerialHandset{KORA_SIM_TESTER_EXECUTABLE,
                             "handset_nr_tx.xml",
                             {"--model", "cmw"},
                             "::5025::",
                             "SN78",
                             {},
                             Handset::Serial,
                             {QuickConnect("CONNECT=SERLINK:7", "CONNECT=SERLINK:7"), kQuickSequencer}};
const Station kBusHandset{KORA_SIM_TESTER_EXECUTABLE,
                          "handset_nr_tx_servicebus.xml",
                          {"--model", "cmw"},
                          "::5025::",
                          "SN78",
                          {},
                          Handset::Bus,
                          {QuickConnect("CONNECT=WENK:3", "CONNECT=WENK:3"), kQuickSequencer}};
// The fake phone-server tool, which the COM layer loads and which runs a
// handset simulator behind COM7.
const Station kPhoneServerHandset{
    KORA_SIM_TESTER_EXECUTABLE,
    "handset_nr_tx.xml",
    {"--model", "cmw"},
    "::5025::",
    "SN78",
    {std::string("KORA_COM_SERVERS=") + KORA_FAKE_PHONE_SERVER_LIBRARY, "KORA_FAKE_PHONE_SERVER=7"},
    Handset::PhoneServer,
    {QuickConnect("CONNECT=SERLINK:7", "CONNECT=ZONR:7"), kQuickSequencer}};

// The tester's sequence limit at kTesterSequenceMs.
const std::pair<std::string, std::string> kQuickTesterSequence{
    "<attribute name=\"TX_SELF_TEST_MODE\" value=\"OFF\"/>",
    "<attribute name=\"TX_SELF_TEST_MODE\" value=\"OFF\"/>\n"
    "        <attribute name=\"BASE_EQUIP_SEQ_TIMEOUT_MS\" value=\"" +
        std::to_string(kTesterSequenceMs) + "\"/>"};
// The handset's transmit self-test on, so that its own values are reported.
const std::pair<std::string, std::string> kSelfTestOn{
    "<attribute name=\"TX_SELF_TEST_MODE\" value=\"OFF\"/>",
    "<attribute name=\"TX_SELF_TEST_MODE\" value=\"ON\"/>\n"
    "        <attribute name=\"TX_SELF_TEST_MEASUREMENTS\" value=\"POWER,EVM,ACLR,SEM\"/>"};

// ---- the cells ---------------------------------------------------------------------

enum class Verdict { Fail, Error, Refused };

// A result of the result log that must hold the not-measured mark.
struct NotMeasured {
    const char* record;  // <Test name="...">
    const char* result;  // its first <Result name="...">
};

// A peer of the station that is not there.
enum class Missing { None, Tester, HandsetPeer };

struct Fault {
    // Options of the tester's simulator; of the handset's (its simulator, the
    // bus; the phone server's list of faults).
    std::vector<std::string> tester = {};
    std::vector<std::string> handset = {};
    Changes changes = {};  // of the station file
    // Nothing listens at the tester's address, or no service bus at its port,
    // or no phone-server tool to load.
    Missing missing = Missing::None;
    bool twice = false;  // the station's test runs twice
};

struct Expected {
    Verdict verdict;
    // On the console (the failed step's line, or the check pass's refusal)
    // and, for an ERROR, in the host log. A FAIL's cause is its records: the
    // result log's values say why.
    const char* cause;
    int boundMs;
    int passes = 0;  // tests of the run that pass (a fault in the first of two)
    std::vector<NotMeasured> notMeasured = {};
    const char* hostLogCause = nullptr;    // where the host log says it otherwise
    bool causeOnce = false;                // the plug-ins say the cause once, where it happened
    const char* after = nullptr;           // a consequence the host log says after the cause
    std::size_t afterTimes = 0;            // how often it says it (0: at least once)
    std::vector<const char*> absent = {};  // what the host log must not say
};

struct Cell {
    const char* name;
    const Station* station;
    Fault fault;
    Expected expected;
};

void PrintTo(const Cell& cell, std::ostream* out) {
    *out << cell.name;
}

// ---- one run -----------------------------------------------------------------------

// A loopback port that nothing listens on, for as long as the object lives:
// its socket stays bound without listening, so a connection is refused and
// no simulator of a test running beside this one can be given the port.
class ClosedPort {
  public:
    ClosedPort() : m_Fd(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Fd >= 0 && ::bind(m_Fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
            ::getsockname(m_Fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
            m_Port = ntohs(address.sin_port);
    }
    ~ClosedPort() {
        if (m_Fd >= 0)
            ::close(m_Fd);
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;
    std::uint16_t Port() const { return m_Port; }

  private:
    int m_Fd;
    std::uint16_t m_Port = 0;
};

// The example's text with the tester at `port`, the station's and the
// fault's changes made, and its one test run twice when `twice`.
std::string StationText(const Station& station, const Fault& fault, std::uint16_t port) {
    std::string xml = ReadFileBytes(fs::path(KORA_EXAMPLES_DIR) / station.example);
    if (station.address != nullptr) {
        const std::string address = station.address;
        const std::string replacement =
            address == "@PORT@" ? std::to_string(port) : "::" + std::to_string(port) + "::";
        EXPECT_NE(xml.find(address), std::string::npos) << station.example;
        for (std::size_t at = xml.find(address); at != std::string::npos;
             at = xml.find(address, at + replacement.size()))
            xml.replace(at, address.size(), replacement);
    }
    Changes changes = station.changes;
    changes.insert(changes.end(), fault.changes.begin(), fault.changes.end());
    for (const auto& [from, to] : changes) {
        const std::size_t at = xml.find(from);
        EXPECT_NE(at, std::string::npos) << station.example << ": " << from;
        if (at != std::string::npos)
            xml.replace(at, from.size(), to);
    }
    if (fault.twice) {
        const std::size_t begin = xml.find("    <test name=\"");
        const std::size_t end = xml.find("  </sequence>");
        EXPECT_TRUE(begin != std::string::npos && end != std::string::npos) << station.example;
        if (begin != std::string::npos && end != std::string::npos) {
            std::string again = xml.substr(begin, end - begin);
            again.insert(again.find("name=\"") + 6, "Again: ");
            xml = xml.substr(0, end) + again + xml.substr(end);
        }
    }
    return xml;
}

struct CellRun {
    bool started = false;  // every simulator the cell needs ran
    bool ended = false;    // within the bound
    int milliseconds = 0;
    runner_e2e::Result result;
    std::string hostLog;
    std::string resultLog;
    std::vector<std::string> written;  // every file in the output folder
    bool resultLogWellFormed = false;
    int testerStatus = -1;  // how the tester's simulator ended
};

CellRun RunCell(const Cell& cell) {
    CellRun run;
    const Station& station = *cell.station;
    runner_e2e::Scratch scratch;
    kora::sim::tester::TesterProcess tester;
    const ClosedPort closed;
    std::uint16_t port = closed.Port();
    const bool testerThere = cell.fault.missing != Missing::Tester;
    const bool peerThere = cell.fault.missing != Missing::HandsetPeer;
    if (testerThere) {
        std::vector<std::string> options = station.simulatorOptions;
        options.insert(options.end(), cell.fault.tester.begin(), cell.fault.tester.end());
        std::string error;
        if (!tester.Start(station.simulator, options, &error)) {
            ADD_FAILURE() << error;
            return run;
        }
        port = tester.Port();
    }
    std::vector<std::string> environment = station.environment;
    if (station.address == nullptr)
        environment.push_back("KORA_GPIB_DEVICES=GPIB0::20::INSTR=" + std::to_string(port));
    std::optional<e2e::HandsetSimulator> handset;
    std::optional<e2e::BusSimulator> bus;
    switch (station.handset) {
        case Handset::Recorder:
            break;
        case Handset::Serial:
            fs::create_directories(scratch / "handset");
            handset.emplace(KORA_SIM_HANDSET_EXECUTABLE, scratch / "handset", cell.fault.handset);
            if (handset->Slave().empty()) {
                ADD_FAILURE() << "the handset simulator wrote no pty path";
                return run;
            }
            environment.push_back("KORA_SERIAL_PORTS=COM7=" + handset->Slave());
            break;
        case Handset::Bus:
            if (!peerThere) {
                environment.push_back("KORA_SERVICEBUS_PORT=" + std::to_string(closed.Port()));
                break;
            }
            fs::create_directories(scratch / "bus");
            bus.emplace(KORA_SIM_SERVICEBUS_EXECUTABLE, scratch / "bus", cell.fault.handset);
            if (bus->Port() == 0) {
                ADD_FAILURE() << "the service-bus simulator did not start: " << bus->Output();
                return run;
            }
            environment.push_back("KORA_SERVICEBUS_PORT=" + std::to_string(bus->Port()));
            break;
        case Handset::PhoneServer: {
            if (!peerThere) {
                environment = {"KORA_COM_SERVERS=", "KORA_FAKE_PHONE_SERVER="};
                break;
            }
            std::string faults;
            for (const std::string& fault : cell.fault.handset)
                faults += (faults.empty() ? "" : ",") + fault;
            environment.push_back("KORA_FAKE_PHONE_SERVER_FAULTS=" + faults);
            break;
        }
    }
    run.started = true;

    const fs::path file = scratch.Write("station.xml", StationText(station, cell.fault, port));
    const fs::path out = scratch / "out";
    const auto began = std::chrono::steady_clock::now();
    const auto elapsed = [&] {
        return static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - began)
                .count());
    };
    runner_e2e::RunningKora kora({"-o", out.string(), "--start-time", kStartTime, file.string()},
                                 environment);
    while (kora.Running(50) && elapsed() < cell.expected.boundMs) {
    }
    run.ended = !kora.Running(0);
    run.milliseconds = elapsed();
    if (!run.ended)
        kora.Signal(SIGKILL);
    run.result = kora.Wait();
    const std::string stem = std::string(station.uut) + "_" + kStartTime;
    run.hostLog = ReadFileBytes(out / (stem + "_KORA_Host.log"));
    run.written = runner_e2e::FolderFiles(out);
    run.resultLog = ReadFileBytes(out / (stem + "_KORA_Result.xml"));
    run.resultLogWellFormed = runner_e2e::WellFormedXml(out / (stem + "_KORA_Result.xml"));
    handset.reset();
    bus.reset();
    if (testerThere)
        run.testerStatus = tester.Stop();
    return run;
}

class FaultVerdict : public ::testing::TestWithParam<Cell> {};

TEST_P(FaultVerdict, NeverPassesAndEndsWithinItsBoundNamingTheCause) {
    const Cell& cell = GetParam();
    const Expected& expected = cell.expected;
    const CellRun run = RunCell(cell);
    ASSERT_TRUE(run.started);
    const std::string console = run.result.out + run.result.err;
    ASSERT_TRUE(run.ended) << "kora-run was still running after " << expected.boundMs << " ms\n" << console;
    RecordProperty("milliseconds", run.milliseconds);

    const int tests = cell.fault.twice ? 2 : 1;
    const int exitCode = expected.verdict == Verdict::Fail ? 1 : expected.verdict == Verdict::Error ? 3 : 2;
    EXPECT_EQ(run.result.exitCode, exitCode) << console;
    EXPECT_EQ(console.find("UUT " + std::string(cell.station->uut) + " PASS"), std::string::npos) << console;
    EXPECT_NE(console.find(expected.cause), std::string::npos) << console;
    if (expected.verdict == Verdict::Refused) {
        // Nothing ran, and nothing was written.
        EXPECT_EQ(console.find("summary:"), std::string::npos) << console;
        EXPECT_TRUE(run.written.empty()) << run.written.front();
        return;
    }
    const int failed = tests - expected.passes;
    const std::string summary = std::to_string(expected.passes) + " PASS, " +
                                std::to_string(expected.verdict == Verdict::Fail ? failed : 0) + " FAIL, " +
                                std::to_string(expected.verdict == Verdict::Error ? failed : 0) + " ERROR";
    EXPECT_NE(run.result.out.find(summary), std::string::npos) << run.result.out;
    // The run went to its end, with every test in its result log.
    EXPECT_TRUE(run.resultLogWellFormed) << run.resultLog;
    EXPECT_NE(run.resultLog.find("run=\"complete\""), std::string::npos) << run.resultLog;

    const std::string hostLogCause =
        expected.hostLogCause != nullptr ? expected.hostLogCause : expected.cause;
    const std::size_t cause = run.hostLog.find(hostLogCause);
    if (expected.verdict == Verdict::Error) {
        EXPECT_NE(cause, std::string::npos) << hostLogCause << "\n" << run.hostLog;
    }
    if (expected.causeOnce) {
        EXPECT_EQ(e2e::Count(runner_e2e::PluginLines(run.hostLog), hostLogCause), 1u) << run.hostLog;
        // The tester died at the message, as one switched off.
        EXPECT_EQ(run.testerStatus, 128 + SIGKILL);
    }
    if (expected.after != nullptr) {
        const std::size_t after = run.hostLog.find(expected.after);
        EXPECT_NE(after, std::string::npos) << run.hostLog;
        EXPECT_LT(cause, after) << run.hostLog;
        if (expected.afterTimes > 0) {
            EXPECT_EQ(e2e::Count(run.hostLog, expected.after), expected.afterTimes) << run.hostLog;
        }
    }
    for (const char* absent : expected.absent)
        EXPECT_EQ(run.hostLog.find(absent), std::string::npos) << absent << "\n" << run.hostLog;
    for (const NotMeasured& value : expected.notMeasured) {
        const std::string element = e2e::ResultElementOf(run.resultLog, value.record, value.result);
        EXPECT_EQ(e2e::VerdictOf(run.resultLog, value.record), "FAIL") << value.record << "\n"
                                                                       << run.resultLog;
        EXPECT_NE(element.find(" value=\"-\""), std::string::npos) << value.record << ": " << element;
        EXPECT_NE(element.find(" valid=\"false\""), std::string::npos) << value.record << ": " << element;
    }
}

// ---- the table -----------------------------------------------------------------------

constexpr const char* kLost = "connection to the tester lost";
constexpr const char* kReadTimedOut = "failed: no whole answer within the time-out";
constexpr const char* kNoModem = "Mobile: Failed to get modem loopback response Error";
constexpr const char* kNoFtm =
    "Mobile: the handset did not enter FTM mode in 10 tries (it refused the mode switch)";
constexpr const char* kSequenceIncomplete =
    "Mobile: the FTM sequence did not complete: the handset did not report the sequence's end within the "
    "sequencer time-out";
constexpr const char* kSequenceFailed = "Mobile: the FTM sequence did not complete: the handset ";
constexpr const char* kHungUp = "the handset no longer answers (it hung up, or its frames went bad)";
constexpr const char* kMeasureFailed = "MEASURE on handset, tester: FAIL";
constexpr const char* kPriorError = "*** PRIOR ERROR: NO DATA COLLECTED ***";

// The records of the transmit measurements with the result that carries each
// value, as the CMW and T6290 report them.
const std::vector<NotMeasured> kCmwNotMeasured = {{"NR5G_MaxPower", "Tx Power"},
                                                  {"NR5G_TxMod", "Tx Data EVM"},
                                                  {"NR5G_TxACLR", "Worst ACLR Margin"},
                                                  {"NR5G_TxSEM", "Worst SEM Margin"},
                                                  {"NR5G_TxOBW", "OBW"}};

const Cell kCells[] = {
    // -- a tester that goes away (killed at a message, as one that loses
    // power), or is not there; the test runs twice, so the second, which
    // meets the lost tester from its start, is seen failing fast as well.
    {"CmwKilledDuringTheWait",
     &kCmw,
     {.tester = {"--die-at", "STAT:ALL?"}, .twice = true},
     {.verdict = Verdict::Error, .cause = kLost, .boundMs = kLostBoundMs, .causeOnce = true}},
    // Asked for its options: the missing components it then reports come
    // after the cause, not in its place.
    {"CmwKilledAtItsOptionCheck",
     &kCmw,
     {.tester = {"--die-at", "*OPT?"}, .twice = true},
     {.verdict = Verdict::Error,
      .cause = kLost,
      .boundMs = kLostBoundMs,
      .causeOnce = true,
      .after = "CMW500 Required Components are missing"}},
    {"T6290KilledDuringTheWait",
     &kT6290,
     {.tester = {"--die-at", "STAT:ALL?"}, .twice = true},
     {.verdict = Verdict::Error, .cause = kLost, .boundMs = kLostBoundMs, .causeOnce = true}},
    {"KelpaKilledInItsFirstInitialize",
     &kKelpa,
     {.tester = {"--die-at", "INST NR5G"}, .twice = true},
     {.verdict = Verdict::Error, .cause = kLost, .boundMs = kLostBoundMs, .causeOnce = true}},
    {"Rv5410KilledWhileItLoadsItsPackage",
     &kRv5410,
     {.tester = {"--die-at", "ESR0?"}, .twice = true},
     {.verdict = Verdict::Error, .cause = kLost, .boundMs = kLostBoundMs, .causeOnce = true}},
    // The Falvo's own socket says on the console how the connection ended.
    {"FalvoKilledAsItsSequenceStarts",
     &kFalvo,
     {.tester = {"--die-at", "SEQ:EXEC:HSN?"}, .twice = true},
     {.verdict = Verdict::Error,
      .cause = "(CONNECTION_CLOSED)",
      .boundMs = kLostBoundMs,
      .hostLogCause = kLost,
      .causeOnce = true}},
    {"NoCmw",
     &kCmw,
     {.missing = Missing::Tester, .twice = true},
     {.verdict = Verdict::Error, .cause = "Invalid VISA communications", .boundMs = kLostBoundMs}},
    {"NoT6290",
     &kT6290,
     {.missing = Missing::Tester, .twice = true},
     {.verdict = Verdict::Error, .cause = kLost, .boundMs = kLostBoundMs}},
    {"NoKelpa",
     &kKelpa,
     {.missing = Missing::Tester, .twice = true},
     {.verdict = Verdict::Error, .cause = "Invalid VISA communications", .boundMs = kLostBoundMs}},
    {"NoRv5410",
     &kRv5410,
     {.missing = Missing::Tester, .twice = true},
     {.verdict = Verdict::Error, .cause = "Invalid VISA communications", .boundMs = kLostBoundMs}},
    {"NoFalvo",
     &kFalvo,
     {.missing = Missing::Tester, .twice = true},
     {.verdict = Verdict::Error,
      .cause = "Attempt to connect to instrument failed",
      .boundMs = kLostBoundMs}},

    // -- a tester that falls silent: one read waits out its time-out.
    {"CmwSilentAtAFetch",
     &kCmw,
     {.tester = {"--silence", "MOD:AVER"}},
     {.verdict = Verdict::Error, .cause = kReadTimedOut, .boundMs = kVisaReadMs + kMarginMs}},
    {"Rv5410SilentAtAFetch",
     &kRv5410,
     {.tester = {"--silence", "RESULT? 0,2"}},
     {.verdict = Verdict::Error, .cause = kReadTimedOut, .boundMs = kLongReadMs + kMarginMs}},
    // The list answer's block: its header read gives up after the fetch's
    // wait and the read under way then.
    {"KelpaSilentAtTheListFetch",
     &kKelpa,
     {.tester = {"--silence", "FETC:LSEQ?"}},
     {.verdict = Verdict::Error,
      .cause = "GetBlockSize(): block size < 2",
      .boundMs = kKelpaFetchMs + kVisaReadMs + kMarginMs}},
    {"FalvoSilentAtAFetch",
     &kFalvo,
     {.tester = {"--silent", "FETC:SEGM1:TXQ?"}},
     {.verdict = Verdict::Error, .cause = "No reply from the tester within 5000 ms", .boundMs = kMarginMs}},

    // -- an answer without its line end, in the first test only: the read
    // waits out its time-out and fails, the text that came is logged, and the
    // second test passes, so nothing else went wrong.
    {"CmwFetchUnterminated",
     &kCmw,
     {.tester = {"--unterminated", "MOD:AVER|1"}, .twice = true},
     {.verdict = Verdict::Error,
      .cause = kReadTimedOut,
      .boundMs = kVisaReadMs + kMarginMs,
      .passes = 1,
      .after = " characters received [",
      .absent = {", 0 characters received []", kLost}}},
    {"T6290FetchUnterminated",
     &kT6290,
     {.tester = {"--unterminated", "MOD:AVER|1"}, .twice = true},
     {.verdict = Verdict::Error,
      .cause = kReadTimedOut,
      .boundMs = kLongReadMs + kMarginMs,
      .passes = 1,
      .after = " characters received [",
      .absent = {", 0 characters received []", kLost}}},
    {"Rv5410FetchUnterminated",
     &kRv5410,
     {.tester = {"--unterminated", "NR_TXMEASRESULT|1"}, .twice = true},
     {.verdict = Verdict::Error,
      .cause = kReadTimedOut,
      .boundMs = kLongReadMs + kMarginMs,
      .passes = 1,
      .after = " characters received [",
      .absent = {", 0 characters received []", kLost}}},

    // -- garbled answers: digits turned to '~', a block that is no list of
    // reals, a reply that is no number.
    {"CmwFetchGarbled",
     &kCmw,
     {.tester = {"--garble", "ACLR:AVER"}},
     {.verdict = Verdict::Error,
      .cause = "SEGM2:ACLR:AVER answer: piece 1 of the answer is no number",
      .boundMs = kMarginMs}},
    {"T6290FetchGarbled",
     &kT6290,
     {.tester = {"--garble", "MOD:AVER"}},
     {.verdict = Verdict::Error,
      .cause = "SEGM1:MOD:AVER answer: piece 1 of the answer is no number",
      .boundMs = kMarginMs}},
    {"Rv5410ReplyGarbled",
     &kRv5410,
     {.tester = {"--garble", "RESULT? 0,3"}},
     {.verdict = Verdict::Error,
      .cause = "Result reply 3 holds pieces that are no numbers",
      .boundMs = kMarginMs}},
    {"KelpaBlockHeaderGarbled",
     &kKelpa,
     {.tester = {"--block-fault", "not-digit"}},
     {.verdict = Verdict::Error, .cause = "GetBlockSize(): block[1] is not a digit", .boundMs = kMarginMs}},
    // Three bytes past the last whole real of the block.
    {"KelpaBlockRagged",
     &kKelpa,
     {.tester = {"--block-fault", "ragged"}},
     {.verdict = Verdict::Error, .cause = "bytes is no whole number of 8-byte reals", .boundMs = kMarginMs}},
    // Numbers past the last record that the list answer's counts announce.
    {"KelpaListWithNumbersPastItsRecords",
     &kKelpa,
     {.tester = {"--count-fault", "extra|3"}},
     {.verdict = Verdict::Error, .cause = "Kelpa FETCH:STATUS ***DID NOT COMPLETE***", .boundMs = kMarginMs}},
    // Nothing of the reply is taken: its values are not measured.
    {"FalvoReplyGarbled",
     &kFalvo,
     {.tester = {"--reply",
                 "FETC:SEGM1:TXQ?=0,2~.00,2~.10,1~.50,0.01,1.~5,2.9~,0.95,2.62,0.05,0.10,0.00,-41.94"}},
     {.verdict = Verdict::Error,
      .cause = "Reply to TXQ?: piece 2 of the answer is no number",
      .boundMs = kMarginMs,
      .notMeasured = {{"NR5G_TxMod", "Tx Data EVM"}}}},

    // -- short answers: the answer's first characters only, cut inside a
    // number where the answer goes on after it (a cut number reads as well
    // as a whole one), or short of the numbers the parser takes.
    {"CmwBandwidthAnswerCutInItsBandwidth",
     &kCmw,
     {.tester = {"--short", "SEM:AVER|12"}},
     {.verdict = Verdict::Error,
      .cause = "SEGM3:SEM:AVER answer: 6 numbers needed, the answer holds 5",
      .boundMs = kMarginMs}},
    {"CmwMaskAnswerCutInItsLastAreaTaken",
     &kCmw,
     {.tester = {"--short", "SEM:MARG:MIN:NEG|65"}},
     {.verdict = Verdict::Error,
      .cause = "SEGM3:SEM:MARG:MIN:NEG answer: 13 numbers needed, the answer holds 12",
      .boundMs = kMarginMs}},
    {"T6290ExtremeAnswerCutInItsHighestPower",
     &kT6290,
     {.tester = {"--short", "MOD:EXTR|90"}},
     {.verdict = Verdict::Error,
      .cause = "SEGM1:MOD:EXTR answer: 22 numbers needed, the answer holds 21",
      .boundMs = kMarginMs}},
    {"Rv5410ModulationReplyCutInItsLastNumberTaken",
     &kRv5410,
     {.tester = {"--short", "RESULT? 0,101|166"}},
     {.verdict = Verdict::Error,
      .cause = "Result reply 101: 36 numbers needed, the answer holds 35",
      .boundMs = kMarginMs}},
    {"Rv5410MaskReplyShort",
     &kRv5410,
     {.tester = {"--short", "RESULT? 0,2|42"}},
     {.verdict = Verdict::Error,
      .cause = "Result reply 2: 22 numbers needed, the answer holds 9",
      .boundMs = kMarginMs}},
    // Half the block's bytes: the read gives up after the fetch's wait and
    // the read under way then, and the drain of the rest stops at its first
    // read that brings nothing.
    {"KelpaBlockShort",
     &kKelpa,
     {.tester = {"--block-fault", "short-data"}},
     {.verdict = Verdict::Error,
      .cause = "bytes ended early",
      .boundMs = kKelpaFetchMs + 2 * kVisaReadMs + kMarginMs}},
    {"KelpaListShortOfItsCounts",
     &kKelpa,
     {.tester = {"--count-fault", "truncate|5"}},
     {.verdict = Verdict::Error, .cause = "Kelpa FETCH:STATUS ***DID NOT COMPLETE***", .boundMs = kMarginMs}},
    {"FalvoReplyShort",
     &kFalvo,
     {.tester = {"--reply", "FETC:SEGM1:ACLR:REL?=0,21.00,-45.24,-24.24"}},
     {.verdict = Verdict::Error,
      .cause = "Reply to ACLR:REL?: 11 numbers needed, the answer holds 4",
      .boundMs = kMarginMs,
      .notMeasured = {{"NR5G_TxACLR", "Tx ACLR"}}}},
    // The connection drops five bytes into the ACLR reply (the power and
    // the modulation were fetched): that group and the ones after it are not
    // measured.
    {"FalvoReplyCutByAClosedConnection",
     &kFalvo,
     {.tester = {"--cut-reply", "FETC:SEGM1:ACLR:REL?=5"}},
     {.verdict = Verdict::Error,
      .cause = "closed the connection during a reply (5 bytes arrived)",
      .boundMs = kMarginMs,
      .notMeasured = {{"NR5G_TxACLR", "Tx ACLR"}, {"NR5G_TxOBW", "OBW"}},
      .after = "Fetch of ACLR:REL? from segment 1 failed (CONNECTION_CLOSED)"}},

    // -- values the tester marks not measured (-999): not a value that
    // passes its limits (an ACLR of 999 dB, an OBW of -0.000999 MHz).
    {"CmwValuesNotMeasured",
     &kCmw,
     {.tester = {"--value", "*,*,*,-999"}},
     {.verdict = Verdict::Fail,
      .cause = kMeasureFailed,
      .boundMs = kMarginMs,
      .notMeasured = kCmwNotMeasured}},
    {"T6290ValuesNotMeasured",
     &kT6290,
     {.tester = {"--value", "*,*,*,-999"}},
     {.verdict = Verdict::Fail,
      .cause = kMeasureFailed,
      .boundMs = kMarginMs,
      .notMeasured = kCmwNotMeasured}},
    {"KelpaValuesNotMeasured",
     &kKelpa,
     {.tester = {"--value", "*,POW,*,-999", "--value", "*,ACLR,*,-999", "--value", "*,SEM,*,-999", "--value",
                 "*,OBW,*,-999"}},
     {.verdict = Verdict::Fail,
      .cause = kMeasureFailed,
      .boundMs = kMarginMs,
      .notMeasured = {{"NR5G_MaxPower", "Tx Power"},
                      {"NR5G_TxACLR", "Tx ACLR"},
                      {"NR5G_TxSEM", "OOB Power"},
                      {"NR5G_TxOBW", "OBW"}}}},
    {"Rv5410ValuesNotMeasured",
     &kRv5410,
     {.tester = {"--value", "*,101,*,-999", "--value", "*,3,*,-999", "--value", "*,2,*,-999"}},
     {.verdict = Verdict::Fail,
      .cause = kMeasureFailed,
      .boundMs = kMarginMs,
      .notMeasured = {{"NR5G_MaxPower", "Tx Power"},
                      {"NR5G_TxMod", "Tx Data EVM"},
                      {"NR5G_TxACLR", "Worst ACLR Margin"},
                      {"NR5G_TxSEM", "Worst SEM Margin"},
                      {"NR5G_TxOBW", "OBW"}}}},
    {"FalvoValuesNotMeasured",
     &kFalvo,
     {.tester = {"--reply", "POW?=0,-999", "--reply",
                 "TXQ?=0,-999,-999,-999,-999,-999,-999,-999,-999,-999,-999,-999,-999", "--reply",
                 "ACLR:REL?=0,23,-999,-17,-999,-18,-999,-999,-19,-999,-999", "--reply",
                 "SEM:WORS?=0,-999,-999,-999,-999,-999,-999,-999,-999,-999,-999,-999,-999", "--reply",
                 "OBW?=0,-999"}},
     {.verdict = Verdict::Fail,
      .cause = kMeasureFailed,
      .boundMs = kMarginMs,
      .notMeasured = {{"NR5G_MaxPower", "Tx Power"},
                      {"NR5G_TxMod", "Tx Data EVM"},
                      {"NR5G_TxACLR", "Tx ACLR"},
                      {"NR5G_TxSEM", "Worst SEM Margin"},
                      {"NR5G_TxOBW", "OBW"}}}},

    // -- a run that never completes: the wait ends at the station's
    // sequence limit, and every Measure step reports the prior error (the
    // CMW's and the T6290's three) instead of fetching; a next test of the
    // run is not touched by it.
    {"CmwListNeverCompletes",
     &kCmw,
     {.tester = {"--never-complete", "1"}, .changes = {kQuickTesterSequence}, .twice = true},
     {.verdict = Verdict::Error,
      .cause = "CMW FETCH:STATUS ***DID NOT COMPLETE*** (tMax=500 ms)",
      .boundMs = kTesterSequenceMs + kMarginMs,
      .passes = 1,
      .after = kPriorError,
      .afterTimes = 3}},
    {"T6290ListNeverCompletes",
     &kT6290,
     {.tester = {"--never-complete", "1"}, .changes = {kQuickTesterSequence}, .twice = true},
     {.verdict = Verdict::Error,
      .cause = "T6290 FETCH:STATUS ***DID NOT COMPLETE*** (tMax=500 ms)",
      .boundMs = kTesterSequenceMs + kMarginMs,
      .passes = 1,
      .after = kPriorError,
      .afterTimes = 3}},
    {"TarsoListNeverCompletes",
     &kTarso,
     {.tester = {"--never-complete", "*"}, .changes = {kQuickTesterSequence}},
     {.verdict = Verdict::Error,
      .cause = "Kelpa FETCH:STATUS ***DID NOT COMPLETE*** (NR5G-TDD: tMax=500 ms)",
      .boundMs = kTesterSequenceMs + kMarginMs,
      .after = kPriorError}},
    {"Rv5410RunNeverCompletes",
     &kRv5410,
     {.tester = {"--never-complete", "*"}, .changes = {kQuickTesterSequence}},
     {.verdict = Verdict::Error,
      .cause = "RV5410 FETCH:STATUS ***DID NOT COMPLETE*** (tMax=500 ms)",
      .boundMs = kTesterSequenceMs + kMarginMs,
      .after = kPriorError}},
    // The Falvo's run ends at its own wait for the sequence (40 s, at a
    // fiftieth).
    {"FalvoRunNeverEnds",
     &kFalvo,
     {.tester = {"--run-never-ends"}},
     {.verdict = Verdict::Error, .cause = "No reply from the tester within 40000 ms", .boundMs = kMarginMs}},

    // -- the handset on the serial line.
    {"SerialHandsetSilent",
     &kSerialHandset,
     {.handset = {"--silent"}},
     {.verdict = Verdict::Error, .cause = kNoModem, .boundMs = kConnectMs + kMarginMs}},
    // Every request answered with the code of a bad command.
    {"SerialHandsetAnswersGarbage",
     &kSerialHandset,
     {.handset = {"--negative", "13"}},
     {.verdict = Verdict::Error, .cause = kNoModem, .boundMs = kConnectMs + kMarginMs}},
    {"SerialHandsetRefusesFtmMode",
     &kSerialHandset,
     {.handset = {"--refuse-ftm", "100"}},
     {.verdict = Verdict::Error, .cause = kNoFtm, .boundMs = kFtmTries * kFtmTryMs + kMarginMs}},
    {"SerialHandsetSequenceNeverCompletes",
     &kSerialHandset,
     {.handset = {"--stop-after-reports", "0"}},
     {.verdict = Verdict::Error, .cause = kSequenceIncomplete, .boundMs = kSequenceBoundMs}},
    // Nothing the handset did not answer is fetched or judged.
    {"SerialHandsetSequenceStopsAfterItsFirstReport",
     &kSerialHandset,
     {.handset = {"--stop-after-reports", "1"}, .changes = {kSelfTestOn}},
     {.verdict = Verdict::Error,
      .cause = kSequenceIncomplete,
      .boundMs = kSequenceBoundMs,
      .absent = {"SelfTest\" type=\"double\""}}},
    // In the middle of the sequence. The handset comes back on a new pty of
    // the same name, as a replugged handset does, and the library reopens
    // the port on its next request after a time-out: which of the sequence's
    // causes it then names depends on where the hang-up fell (before or
    // after the run's answer, before or after the end's report), so the
    // cell asks only for the sequence's failure.
    {"SerialHandsetHangsUp",
     &kSerialHandset,
     {.handset = {"--hangup-after", "20"}},
     {.verdict = Verdict::Error, .cause = kSequenceFailed, .boundMs = kHangUpBoundMs}},
    {"SerialHandsetPortNotMapped",
     &kSerialHandset,
     {.changes = {{"CONNECT=SERLINK:7:TIMEOUT_SEC", "CONNECT=SERLINK:9:TIMEOUT_SEC"}}},
     {.verdict = Verdict::Error,
      .cause = "Mobile: COM9 cannot be opened: COM9 has no mapping in KORA_SERIAL_PORTS",
      .boundMs = kLostBoundMs}},

    // -- the handset behind the service bus.
    {"BusHandsetSilent",
     &kBusHandset,
     {.handset = {"--silent"}},
     {.verdict = Verdict::Error, .cause = kNoModem, .boundMs = kConnectMs + kMarginMs}},
    {"BusHandsetRefusesFtmMode",
     &kBusHandset,
     {.handset = {"--refuse-ftm", "100"}},
     {.verdict = Verdict::Error, .cause = kNoFtm, .boundMs = kFtmTries * kFtmTryMs + kMarginMs}},
    {"BusHandsetSequenceNeverCompletes",
     &kBusHandset,
     {.handset = {"--stop-after-reports", "0"}},
     {.verdict = Verdict::Error, .cause = kSequenceIncomplete, .boundMs = kSequenceBoundMs}},
    // Unplugged in the middle of the sequence.
    {"BusHandsetUnplugged",
     &kBusHandset,
     {.handset = {"--hangup-after", "20"}},
     {.verdict = Verdict::Error, .cause = kHungUp, .boundMs = kHangUpBoundMs}},
    {"NoServiceBus",
     &kBusHandset,
     {.missing = Missing::HandsetPeer},
     {.verdict = Verdict::Error, .cause = kNoModem, .boundMs = kConnectMs + kMarginMs}},

    // -- the handset behind the phone server.
    {"PhoneServerHandsetSilent",
     &kPhoneServerHandset,
     {.handset = {"silent"}},
     {.verdict = Verdict::Error, .cause = kNoModem, .boundMs = kConnectMs + kMarginMs}},
    {"PhoneServerHandsetRefusesFtmMode",
     &kPhoneServerHandset,
     {.handset = {"refuse-ftm=100"}},
     {.verdict = Verdict::Error, .cause = kNoFtm, .boundMs = kFtmTries * kFtmTryMs + kMarginMs}},
    {"PhoneServerHandsetSequenceNeverCompletes",
     &kPhoneServerHandset,
     {.handset = {"stop-after-reports=0"}},
     {.verdict = Verdict::Error, .cause = kSequenceIncomplete, .boundMs = kSequenceBoundMs}},
    {"PhoneServerHandsetUnplugged",
     &kPhoneServerHandset,
     {.handset = {"hangup-after=20"}},
     {.verdict = Verdict::Error, .cause = kHungUp, .boundMs = kHangUpBoundMs}},
    {"NoPhoneServer",
     &kPhoneServerHandset,
     {.missing = Missing::HandsetPeer},
     {.verdict = Verdict::Error, .cause = kNoModem, .boundMs = kConnectMs + kMarginMs}},

    // -- mistyped station values: refused by the check pass, nothing run.
    {"AMistypedSwitch",
     &kCmw,
     {.changes = {{"name=\"NR_MEAS_ACLR\" value=\"TRUE\"", "name=\"NR_MEAS_ACLR\" value=\"TURE\""}}},
     {.verdict = Verdict::Refused, .cause = "refused NR_MEAS_ACLR=\"TURE\"", .boundMs = kMarginMs}},
    {"APowerWithADecimalComma",
     &kKelpa,
     {.changes = {{"name=\"NR_UL_POWER\" value=\"20\"", "name=\"NR_UL_POWER\" value=\"23,5\""}}},
     {.verdict = Verdict::Refused, .cause = "refused NR_UL_POWER=\"23,5\"", .boundMs = kMarginMs}},
    {"ABandThatIsNone",
     &kSerialHandset,
     {.changes = {{"name=\"NR_BAND\" value=\"78\"", "name=\"NR_BAND\" value=\"99\""}}},
     {.verdict = Verdict::Refused, .cause = "refused NR_BAND=\"99\"", .boundMs = kMarginMs}},
};

std::string CellName(const ::testing::TestParamInfo<Cell>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Stations, FaultVerdict, ::testing::ValuesIn(kCells), CellName);

}  // namespace
