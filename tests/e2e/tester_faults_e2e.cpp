// The example stations of every tester plug-in through kora-run against a
// tester that goes away in the middle of the run (the simulator killed, as a
// tester that loses power), or is not there at all: the run ends in ERROR
// well before a generous deadline, naming the cause in the host log and on
// the console (kora-run -v echoes the host log there); a run that outlives
// the deadline is killed and fails the test, so a regression costs seconds,
// not minutes. Each station runs its test twice, so the second test, which
// meets the lost tester from its start, is seen failing fast as well.
//
// And the testers whose fetch answer comes without its line end: the read
// waits out its time-out and then counts as failed, so the step ends in ERROR
// instead of judging the cut text, and the text that came is logged.
#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "example_station.h"
#include "kora_sim/tester/process.h"
#include "runner_e2e_support.h"

namespace {

namespace fs = std::filesystem;
using runner_e2e::ReadFileBytes;

// A run that takes longer than this is a regression (before, a lost tester
// kept the runs waiting for 27 s to 6 minutes).
constexpr int kDeadlineMs = 10000;
// A run with one read that waits out its time-out.
constexpr int kCutDeadlineMs = 120000;

constexpr const char* kStartTime = "20261227_050000";

struct StationSpec {
    const char* simulator;  // a program of the build
    const char* example;    // the station file in examples/
    std::vector<std::string> simulatorOptions;
    const char* address;  // the example's text that names the tester's port, replaced by the port
    bool gpib;            // reached through the GPIB stand-in (KORA_GPIB_DEVICES)
    const char* uut;
    std::vector<std::string> environment;
};

const StationSpec kCmw{
    KORA_SIM_TESTER_EXECUTABLE, "cmw_station.xml", {"--model", "cmw"}, "@PORT@", false, "DEMO0001", {}};
const StationSpec kT6290{
    KORA_SIM_TESTER_EXECUTABLE, "t6290_station.xml", {"--model", "t6290"}, nullptr, true, "DEMO0002", {}};
const StationSpec kKelpa{KORA_SIM_TESTER_EXECUTABLE,
                         "kelpa_nr_tx.xml",
                         {"--model", "kelpa-kx3517c"},
                         "::5025::",
                         false,
                         "SN78",
                         {}};
const StationSpec kRv5410{KORA_SIM_TESTER_EXECUTABLE,
                          "rv5410_nr_tx.xml",
                          // The FDD package is to be loaded, so the load-event polls run.
                          {"--model", "rv5410", "--load-status", "RVW47_NRFDD_0001|1"},
                          "::5025::",
                          false,
                          "SN01",
                          {}};
// The stations' waits at a fiftieth, the tester's at a hundredth, as the
// Falvo's own end-to-end runs have them.
const StationSpec kFalvo{
    KORA_SIM_FALVO_EXECUTABLE,     "falvo_nr_tx.xml", {"--time-scale", "0.01"}, "::24000::", false, "SN78",
    {"KORA_FALVO_WAIT_SCALE=0.02"}};

// The example's station text with the tester at `port` and its one test run
// twice.
std::string StationText(const StationSpec& spec, std::uint16_t port) {
    std::string xml = ReadFileBytes(fs::path(KORA_EXAMPLES_DIR) / spec.example);
    if (spec.address != nullptr) {
        const std::string address = spec.address;
        const std::string replacement =
            address == "@PORT@" ? std::to_string(port) : "::" + std::to_string(port) + "::";
        EXPECT_NE(xml.find(address), std::string::npos) << spec.example;
        for (std::size_t at = xml.find(address); at != std::string::npos; at = xml.find(address, at))
            xml.replace(at, address.size(), replacement);
    }
    const std::size_t begin = xml.find("    <test name=\"");
    const std::size_t end = xml.find("  </sequence>");
    EXPECT_TRUE(begin != std::string::npos && end != std::string::npos) << spec.example;
    if (begin == std::string::npos || end == std::string::npos)
        return xml;
    std::string again = xml.substr(begin, end - begin);
    again.insert(again.find("name=\"") + 6, "Again: ");
    return xml.substr(0, end) + again + xml.substr(end);
}

// A loopback port that nothing listens on.
std::uint16_t FreePort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
}

struct FaultRun {
    bool ended = false;  // before the deadline
    runner_e2e::Result result;
    std::string hostLog;
    std::string console;  // standard output and error
    int simulatorStatus = -1;
};

// Starts the station's simulator with `faultOptions` (none at all with
// `noTester`), runs kora-run -v on the station against it, killing it after
// `deadlineMs`, and collects what the run left.
FaultRun RunWithFault(const StationSpec& spec, const std::vector<std::string>& faultOptions, bool noTester,
                      int deadlineMs) {
    FaultRun run;
    runner_e2e::Scratch scratch;
    kora::sim::tester::TesterProcess tester;
    std::uint16_t port = FreePort();
    if (!noTester) {
        std::vector<std::string> options = spec.simulatorOptions;
        options.insert(options.end(), faultOptions.begin(), faultOptions.end());
        std::string error;
        if (!tester.Start(spec.simulator, options, &error)) {
            ADD_FAILURE() << error;
            return run;
        }
        port = tester.Port();
    }
    std::vector<std::string> environment = spec.environment;
    if (spec.gpib)
        environment.push_back("KORA_GPIB_DEVICES=GPIB0::20::INSTR=" + std::to_string(port));
    const fs::path station = scratch.Write("station.xml", StationText(spec, port));
    const fs::path out = scratch / "out";
    runner_e2e::RunningKora kora({"-v", "-o", out.string(), "--start-time", kStartTime, station.string()},
                                 environment);
    run.ended = !kora.Running(deadlineMs);
    if (!run.ended)
        kora.Signal(SIGKILL);
    run.result = kora.Wait();
    run.console = run.result.out + run.result.err;
    run.hostLog = ReadFileBytes(out / (std::string(spec.uut) + "_" + kStartTime + "_KORA_Host.log"));
    if (!noTester)
        run.simulatorStatus = tester.Stop();
    return run;
}

// ---- a tester that goes away, or is not there --------------------------------

struct LostCase {
    const char* name;
    const StationSpec* station;
    const char* dieAt;  // the message the tester dies at; null: no tester at the address
    const char* cause;  // what the host log and the console name
    // A report of what the lost tester could not answer, which must come
    // after the cause, not stand in its place (null: none looked for).
    const char* consequence = nullptr;
};

void PrintTo(const LostCase& c, std::ostream* out) {
    *out << c.name;
}

class TesterLost : public ::testing::TestWithParam<LostCase> {};

TEST_P(TesterLost, TheRunEndsInErrorAtOnceNamingTheCause) {
    const LostCase& c = GetParam();
    const std::vector<std::string> fault =
        c.dieAt != nullptr ? std::vector<std::string>{"--die-at", c.dieAt} : std::vector<std::string>{};
    const FaultRun run = RunWithFault(*c.station, fault, c.dieAt == nullptr, kDeadlineMs);
    ASSERT_TRUE(run.ended) << "kora-run was still running after " << kDeadlineMs << " ms\n" << run.console;
    if (c.dieAt != nullptr) {
        EXPECT_EQ(run.simulatorStatus, 128 + SIGKILL) << "the tester was to die at " << c.dieAt;
    }
    EXPECT_EQ(run.result.exitCode, 3) << run.console;
    EXPECT_NE(run.result.out.find("0 PASS, 0 FAIL, 2 ERROR"), std::string::npos) << run.result.out;
    EXPECT_NE(run.hostLog.find(c.cause), std::string::npos) << run.hostLog;
    EXPECT_NE(run.console.find(c.cause), std::string::npos) << run.console;
    if (c.dieAt != nullptr) {
        // Said once, where it happened; the later failures do not repeat it.
        EXPECT_EQ(e2e::Count(runner_e2e::PluginLines(run.hostLog), c.cause), 1u) << run.hostLog;
    }
    if (c.consequence != nullptr) {
        const std::size_t consequence = run.hostLog.find(c.consequence);
        EXPECT_NE(consequence, std::string::npos) << run.hostLog;
        EXPECT_LT(run.hostLog.find(c.cause), consequence) << run.hostLog;
    }
}

const LostCase kLostCases[] = {
    // The CMW and T6290 die while Start's Collect waits for the list.
    {"CmwDuringTheWait", &kCmw, "STAT:ALL?", "connection to the tester lost"},
    // The CMW as it is asked for its options: the missing components it then
    // reports come after the cause.
    {"CmwAtItsOptionCheck", &kCmw, "*OPT?", "connection to the tester lost",
     "CMW500 Required Components are missing"},
    {"T6290DuringTheWait", &kT6290, "STAT:ALL?", "connection to the tester lost"},
    // The Kelpa in its first Initialize, while it selects its modes.
    {"KelpaInItsFirstInitialize", &kKelpa, "INST NR5G", "connection to the tester lost"},
    // The RV5410 while Start's Configure waits for its waveform package.
    {"Rv5410WhileItLoadsItsPackage", &kRv5410, "ESR0?", "connection to the tester lost"},
    {"FalvoAsItsSequenceStarts", &kFalvo, "SEQ:EXEC:HSN?", "connection to the tester lost"},
    // Nobody at the address: each Initialize finds out at once.
    {"NoCmw", &kCmw, nullptr, "Invalid VISA communications"},
    {"NoT6290", &kT6290, nullptr, "connection to the tester lost"},
    {"NoKelpa", &kKelpa, nullptr, "Invalid VISA communications"},
    {"NoRv5410", &kRv5410, nullptr, "Invalid VISA communications"},
    {"NoFalvo", &kFalvo, nullptr, "Attempt to connect to instrument failed"},
};

std::string LostCaseName(const ::testing::TestParamInfo<LostCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Stations, TesterLost, ::testing::ValuesIn(kLostCases), LostCaseName);

// ---- a fetch answer without its line end ---------------------------------------

struct CutCase {
    const char* name;
    const StationSpec* station;
    const char* fetch;  // the pattern of the fetch whose answer is cut
};

void PrintTo(const CutCase& c, std::ostream* out) {
    *out << c.name;
}

class CutFetch : public ::testing::TestWithParam<CutCase> {};

TEST_P(CutFetch, EndsTheStepInErrorAndLogsTheTextThatCame) {
    const CutCase& c = GetParam();
    // Only the first answer of the fetch, in the first test: the second test
    // of the run passes, so nothing else went wrong. The cut answer's read
    // waits out the plug-in's time-out (30 s for the T6290 and the RV5410).
    const FaultRun run =
        RunWithFault(*c.station, {"--unterminated", std::string(c.fetch) + "|1"}, false, kCutDeadlineMs);
    ASSERT_TRUE(run.ended) << run.console;
    EXPECT_EQ(run.result.exitCode, 3) << run.console;
    EXPECT_NE(run.result.out.find("1 PASS, 0 FAIL, 1 ERROR"), std::string::npos) << run.result.out;
    EXPECT_NE(run.result.out.find(": ERROR in Collect: tester: returned false"), std::string::npos)
        << run.result.out;
    const std::size_t at = run.hostLog.find("failed: no whole answer within the time-out");
    ASSERT_NE(at, std::string::npos) << run.hostLog;
    // The line names the text that came, which is a fetch answer's start.
    const std::string line = run.hostLog.substr(at, run.hostLog.find('\n', at) - at);
    EXPECT_EQ(line.find(", 0 characters received []"), std::string::npos) << line;
    EXPECT_NE(line.find(" characters received ["), std::string::npos) << line;
    EXPECT_EQ(run.hostLog.find("connection to the tester lost"), std::string::npos);
}

const CutCase kCutCases[] = {
    {"Cmw", &kCmw, "MOD:AVER"},
    {"T6290", &kT6290, "MOD:AVER"},
    {"Rv5410", &kRv5410, "NR_TXMEASRESULT"},
};

std::string CutCaseName(const ::testing::TestParamInfo<CutCase>& param) {
    return param.param.name;
}

INSTANTIATE_TEST_SUITE_P(Stations, CutFetch, ::testing::ValuesIn(kCutCases), CutCaseName);

}  // namespace
