// The example station examples/falvo_nr_tx.xml run by kora-run against
// kora-sim-falvo on a free loopback port: alone it passes; two stations share
// the tester through its token, one after the other; a holder that dies frees
// the token for the other; a holder that never gives it back makes the other
// end in ERROR without touching the tester; a tester that falls silent or
// drops the connection ends the test in ERROR, not with a verdict on the
// handset, and the token goes back. (Other faults of the tester are rows of
// the fault table, fault_verdicts_e2e.cpp.)
#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "example_station.h"
#include "kora_test/child_program.h"
#include "runner_e2e_support.h"

namespace {

namespace fs = std::filesystem;
using runner_e2e::ReadFileBytes;
using namespace std::chrono_literals;

constexpr const char* kExampleAddress = "::24000::";
// The stations' waits at a fiftieth, the tester's at a hundredth: a token
// request the tester answers after its 120 s (1.2 s) is still awaited (2.42 s).
const std::string kWaitScale = "KORA_FALVO_WAIT_SCALE=0.02";

// kora-sim-falvo as a process, on the port it chose.
class Tester {
  public:
    Tester(const fs::path& folder, std::vector<std::string> options) : m_Folder(folder) {
        fs::create_directories(folder / "transcripts");
        const fs::path portFile = folder / "port";
        std::vector<std::string> arguments = {
            "--port",       "0",    "--port-file",      portFile.string(),
            "--time-scale", "0.01", "--transcript-dir", (folder / "transcripts").string()};
        arguments.insert(arguments.end(), options.begin(), options.end());
        m_Pid = kora_test::StartProgram(KORA_SIM_FALVO_EXECUTABLE, arguments, (folder / "sim.out").string(),
                                        kora_test::ErrorOutput::WithOutput);
        for (int i = 0; i < 500 && m_Port == 0; ++i) {
            std::ifstream in(portFile);
            int port = 0;
            if (in >> port)
                m_Port = port;
            else
                std::this_thread::sleep_for(10ms);
        }
    }
    ~Tester() { Stop(); }
    Tester(const Tester&) = delete;
    Tester& operator=(const Tester&) = delete;

    int Port() const { return m_Port; }
    // Ends the program (its transcripts are written then) and returns the
    // whole transcript's lines split at tabs.
    std::vector<std::vector<std::string>> Stop() {
        if (m_Pid > 0) {
            ::kill(m_Pid, SIGTERM);
            int status = 0;
            ::waitpid(m_Pid, &status, 0);
            m_Pid = -1;
        }
        std::vector<std::vector<std::string>> lines;
        for (const std::string& line :
             runner_e2e::Lines(ReadFileBytes(m_Folder / "transcripts" / "tester.log")))
            lines.push_back(runner_e2e::Fields(line));
        return lines;
    }

  private:
    fs::path m_Folder;
    pid_t m_Pid = -1;
    int m_Port = 0;
};

// The example with its tester at `port` and its UUT named `uut`.
fs::path Station(const runner_e2e::Scratch& scratch, int port, const std::string& uut) {
    std::string xml = ReadFileBytes(FALVO_EXAMPLE_STATION);
    const std::size_t at = xml.find(kExampleAddress);
    EXPECT_NE(at, std::string::npos);
    xml.replace(at, std::strlen(kExampleAddress), "::" + std::to_string(port) + "::");
    const std::size_t name = xml.find("uut=\"SN78\"");
    EXPECT_NE(name, std::string::npos);
    xml.replace(name, std::strlen("uut=\"SN78\""), "uut=\"" + uut + "\"");
    return scratch.Write(uut + ".xml", xml);
}

std::vector<std::string> RunArguments(const runner_e2e::Scratch& scratch, const fs::path& station,
                                      const std::string& uut) {
    return {"-o", (scratch / ("out-" + uut)).string(), "--start-time", "20261227_030000", station.string()};
}

fs::path HostLog(const runner_e2e::Scratch& scratch, const std::string& uut) {
    return scratch / ("out-" + uut) / (uut + "_20261227_030000_KORA_Host.log");
}

// Waits until the host log of a running kora-run (written as <name>.tmp until
// the run ends) holds `text`.
bool WaitForText(const fs::path& file, const std::string& text, std::chrono::milliseconds limit = 20s) {
    const auto end = std::chrono::steady_clock::now() + limit;
    const fs::path running = file.string() + ".tmp";
    while (std::chrono::steady_clock::now() < end) {
        if (ReadFileBytes(running).find(text) != std::string::npos ||
            ReadFileBytes(file).find(text) != std::string::npos)
            return true;
        std::this_thread::sleep_for(10ms);
    }
    return false;
}

// A transcript line: sequence, ms, connection, kind, text.
struct Entry {
    long sequence;
    int connection;
    std::string kind;
    std::string text;
};

std::vector<Entry> Entries(const std::vector<std::vector<std::string>>& lines) {
    std::vector<Entry> entries;
    for (const auto& f : lines) {
        if (f.size() >= 5)
            entries.push_back({std::stol(f[0]), std::stoi(f[2]), f[3], f[4]});
    }
    return entries;
}

// The sequence number of the first entry of `connection` of `kind` holding `text`; -1 without one.
long First(const std::vector<Entry>& entries, int connection, const std::string& kind,
           const std::string& text) {
    for (const Entry& e : entries) {
        if (e.connection == connection && e.kind == kind && e.text.find(text) != std::string::npos)
            return e.sequence;
    }
    return -1;
}

// Commands that leave the tester as it is: the identity, the connection's own
// error clearing, tokens, waits and fetches.
bool LeavesTheTesterAlone(const std::string& command) {
    for (const char* prefix : {"SOCK:KAL:", "CHAN1;*WAI;ERR:ALL?;", "TOK:", "*WAI;ERR:ALL?", "5G;FETC:"}) {
        if (command.rfind(prefix, 0) == 0)
            return true;
    }
    return false;
}

TEST(FalvoExampleStation, RunsToPassAlone) {
    runner_e2e::Scratch scratch;
    Tester tester(scratch.Root(), {});
    ASSERT_NE(tester.Port(), 0);
    const fs::path station = Station(scratch, tester.Port(), "SN78");
    const runner_e2e::Result run = runner_e2e::RunKora(RunArguments(scratch, station, "SN78"), {kWaitScale});
    EXPECT_EQ(run.exitCode, 0) << run.out << run.err;
    EXPECT_NE(run.out.find("1 PASS, 0 FAIL, 0 ERROR"), std::string::npos) << run.out;
    const std::string result = ReadFileBytes(scratch / "out-SN78" / "SN78_20261227_030000_KORA_Result.xml");
    for (const char* record : {"NR5G_MaxPower", "NR5G_TxMod", "NR5G_TxACLR", "NR5G_TxSEM", "NR5G_TxOBW"})
        EXPECT_NE(result.find("<Test name=\"" + std::string(record) + "\""), std::string::npos) << record;
    EXPECT_EQ(result.find("verdict=\"FAIL\""), std::string::npos) << result;
    // The example's MID carrier: channel 636666 (3549.99 MHz).
    EXPECT_NE(result.find("<Parameter name=\"DL Center Channel ARFCN\" type=\"int\" value=\"636666\""),
              std::string::npos)
        << result;
}

TEST(FalvoExampleStation, TwoStationsShareTheTesterOneAfterTheOther) {
    runner_e2e::Scratch scratch;
    Tester tester(scratch.Root(), {});
    ASSERT_NE(tester.Port(), 0);
    const fs::path a = Station(scratch, tester.Port(), "SNA");
    const fs::path b = Station(scratch, tester.Port(), "SNB");
    runner_e2e::RunningKora first(RunArguments(scratch, a, "SNA"), {kWaitScale});
    runner_e2e::RunningKora second(RunArguments(scratch, b, "SNB"), {kWaitScale});
    const runner_e2e::Result ra = first.Wait();
    const runner_e2e::Result rb = second.Wait();
    EXPECT_EQ(ra.exitCode, 0) << ra.out << ra.err;
    EXPECT_EQ(rb.exitCode, 0) << rb.out << rb.err;
    const std::vector<Entry> entries = Entries(tester.Stop());
    // Whoever got the token first: the other's reset starts after the release.
    const long granted1 = First(entries, 1, "event", "token 5 granted");
    const long granted2 = First(entries, 2, "event", "token 5 granted");
    ASSERT_GT(granted1, 0);
    ASSERT_GT(granted2, 0);
    const int earlier = granted1 < granted2 ? 1 : 2;
    const int later = 3 - earlier;
    const long released = First(entries, earlier, "command", "TOK5:REL;");
    ASSERT_GT(released, 0);
    const long laterReset = First(entries, later, "command", "MEM:STR:LIST?;");
    EXPECT_GT(laterReset, released);
    // Between one's grant and release the other changes nothing.
    for (int holder : {1, 2}) {
        const long from = First(entries, holder, "event", "token 5 granted");
        const long to = First(entries, holder, "event", "token 5 released");
        for (const Entry& e : entries) {
            if (e.connection == 3 - holder && e.kind == "command" && e.sequence > from && e.sequence < to) {
                EXPECT_TRUE(LeavesTheTesterAlone(e.text)) << e.text;
            }
        }
    }
    for (const Entry& e : entries)
        EXPECT_NE(e.kind, "warning") << e.text;
}

TEST(FalvoExampleStation, AHolderThatDiesFreesTheTokenForTheOther) {
    runner_e2e::Scratch scratch;
    // Station A's waveform check is answered only after a very long time.
    Tester tester(scratch.Root(), {"--delay", "@1:WAVE:LOAD?=100000000"});
    ASSERT_NE(tester.Port(), 0);
    const fs::path a = Station(scratch, tester.Port(), "SNA");
    const fs::path b = Station(scratch, tester.Port(), "SNB");
    runner_e2e::RunningKora first(RunArguments(scratch, a, "SNA"), {"KORA_FALVO_WAIT_SCALE=1"});
    ASSERT_TRUE(WaitForText(HostLog(scratch, "SNA"), "VSG; WAVE:LOAD?"))
        << ReadFileBytes(HostLog(scratch, "SNA"));
    runner_e2e::RunningKora second(RunArguments(scratch, b, "SNB"), {kWaitScale});
    ASSERT_TRUE(WaitForText(HostLog(scratch, "SNB"), "TOK:REQ:TIM 120; TOK5:REQ?"));
    first.Signal(SIGKILL);
    first.Wait();
    const runner_e2e::Result rb = second.Wait();
    EXPECT_EQ(rb.exitCode, 0) << rb.out << rb.err;
    EXPECT_NE(rb.out.find("1 PASS, 0 FAIL, 0 ERROR"), std::string::npos) << rb.out;
    const std::vector<Entry> entries = Entries(tester.Stop());
    // The tester frees the token as it notices the close; its "close" line itself may be
    // written after the other station's grant, so the grant is ordered against the freeing.
    const long freed = First(entries, 1, "event", "token 5 freed (connection closed)");
    ASSERT_GT(freed, 0);
    EXPECT_GT(First(entries, 2, "event", "token 5 granted"), freed);
}

TEST(FalvoExampleStation, AHolderThatNeverReleasesLeavesTheOtherInError) {
    runner_e2e::Scratch scratch;
    Tester tester(scratch.Root(), {"--wedged-holder", "1"});
    ASSERT_NE(tester.Port(), 0);
    const fs::path a = Station(scratch, tester.Port(), "SNA");
    const fs::path b = Station(scratch, tester.Port(), "SNB");
    const runner_e2e::Result ra = runner_e2e::RunKora(RunArguments(scratch, a, "SNA"), {kWaitScale});
    EXPECT_EQ(ra.exitCode, 0) << ra.out << ra.err;
    const runner_e2e::Result rb = runner_e2e::RunKora(RunArguments(scratch, b, "SNB"), {kWaitScale});
    EXPECT_EQ(rb.exitCode, 3) << rb.out << rb.err;
    EXPECT_NE(rb.out.find("0 PASS, 0 FAIL, 1 ERROR"), std::string::npos) << rb.out;
    const std::string hostLog = ReadFileBytes(HostLog(scratch, "SNB"));
    EXPECT_NE(hostLog.find("Error: Lock not obtained from tester"), std::string::npos) << hostLog;
    const std::vector<Entry> entries = Entries(tester.Stop());
    int commands = 0;
    for (const Entry& e : entries) {
        if (e.connection == 2 && e.kind == "command") {
            ++commands;
            EXPECT_TRUE(LeavesTheTesterAlone(e.text)) << e.text;
        }
        EXPECT_NE(e.kind, "warning") << e.text;
    }
    EXPECT_GT(commands, 0);
}

TEST(FalvoExampleStation, ATesterFaultEndsTheTestInErrorWithItsCause) {
    struct Case {
        const char* name;
        std::vector<std::string> fault;
        const char* cause;       // in the host log
        const char* failedStep;  // the runner's line for the step
    };
    const Case cases[] = {
        // The waveform check gets no reply.
        {"silent",
         {"--silent", "WAVE:LOAD?"},
         "No reply from the tester within 5000 ms",
         "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_START on handset, tester: ERROR in Configure"},
        // The connection drops three bytes into the first fetch's reply.
        {"dropped",
         {"--cut-reply", "FETC:SEGM1:POW?=3"},
         "Fetch of POW? from segment 1 failed (CONNECTION_CLOSED): its results are not collected",
         "KORA_ALGORITHM_VANTOR_RFDAX_SUB6_MEASURE on handset, tester: ERROR in Collect"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        runner_e2e::Scratch scratch;
        Tester tester(scratch.Root(), c.fault);
        ASSERT_NE(tester.Port(), 0);
        const fs::path station = Station(scratch, tester.Port(), "SN78");
        const runner_e2e::Result run =
            runner_e2e::RunKora(RunArguments(scratch, station, "SN78"), {kWaitScale});
        EXPECT_EQ(run.exitCode, 3) << run.out << run.err;
        EXPECT_NE(run.out.find("0 PASS, 0 FAIL, 1 ERROR"), std::string::npos) << run.out;
        EXPECT_NE(run.out.find(c.failedStep), std::string::npos) << run.out;
        const std::string hostLog = ReadFileBytes(HostLog(scratch, "SN78"));
        EXPECT_NE(hostLog.find(c.cause), std::string::npos) << hostLog;
        // The token went back to the tester either way.
        const std::vector<Entry> entries = Entries(tester.Stop());
        const long granted = First(entries, 1, "event", "token 5 granted");
        EXPECT_GT(granted, 0);
        EXPECT_GT(First(entries, 1, "event", "token 5 released"), granted);
    }
}

}  // namespace
