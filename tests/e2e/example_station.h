#pragma once
// What the end-to-end runs of the example stations share: the station file
// made to point at the simulator the test started, one kora-run of it with
// its logs read back, and the checks of a written result log.

#include <gtest/gtest.h>

#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

#include "kora_sim/tester/process.h"
#include "runner_e2e_support.h"

namespace e2e {

using Changes = std::vector<std::pair<std::string, std::string>>;

// The tester address every example station is written with.
inline constexpr const char* kExampleAddress = "TCPIP0::127.0.0.1::5025::SOCKET";

// The example station at `path` with its tester address at `port` on the
// loopback and each (from, to) replaced at its first place; an address or a
// text the file does not hold fails the calling test.
inline std::string ExampleStationAt(const std::string& path, std::uint16_t port,
                                    const Changes& changes = {}) {
    std::string xml = runner_e2e::ReadFileBytes(path);
    const std::size_t at = xml.find(kExampleAddress);
    EXPECT_NE(at, std::string::npos);
    if (at != std::string::npos)
        xml.replace(at, std::strlen(kExampleAddress),
                    "TCPIP0::127.0.0.1::" + std::to_string(port) + "::SOCKET");
    for (const auto& [from, to] : changes) {
        const std::size_t where = xml.find(from);
        EXPECT_NE(where, std::string::npos) << from;
        if (where != std::string::npos)
            xml.replace(where, from.size(), to);
    }
    return xml;
}

// xmllint's verdict on a written file where the build found xmllint, else
// libxml2's own well-formedness check.
inline bool XmllintAccepts(const std::filesystem::path& path) {
#ifdef XMLLINT_EXECUTABLE
    return runner_e2e::RunProgram({XMLLINT_EXECUTABLE, "--noout", path.string()}) == 0;
#else
    return runner_e2e::WellFormedXml(path);
#endif
}

// The equipment's records of the examples' five transmit measurements.
inline constexpr const char* kEquipmentRecords[] = {"NR5G_MaxPower", "NR5G_TxMod", "NR5G_TxACLR",
                                                    "NR5G_TxSEM", "NR5G_TxOBW"};

// The verdict of the result log's record <Test name="NAME" ...>, "" without one.
inline std::string VerdictOf(const std::string& resultLog, const std::string& name) {
    const std::size_t at = resultLog.find("<Test name=\"" + name + "\"");
    if (at == std::string::npos)
        return "";
    const std::size_t end = resultLog.find('>', at);
    const std::size_t verdict = resultLog.find("verdict=\"", at);
    if (verdict == std::string::npos || verdict > end)
        return "";
    const std::size_t from = verdict + std::strlen("verdict=\"");
    return resultLog.substr(from, resultLog.find('"', from) - from);
}

// The element <Result name="RESULT" .../> (its start tag) of the result log's
// record <Test name="TEST" ...>, the first of that name; "" without one.
inline std::string ResultElementOf(const std::string& resultLog, const std::string& test,
                                   const std::string& result) {
    const std::size_t record = resultLog.find("<Test name=\"" + test + "\"");
    if (record == std::string::npos)
        return "";
    const std::size_t at = resultLog.find("<Result name=\"" + result + "\"", record);
    if (at == std::string::npos || at > resultLog.find("</Test>", record))
        return "";
    return resultLog.substr(at, resultLog.find('>', at) + 1 - at);
}

// The value of the result log's first <Parameter name="NAME" ...>, "" without one.
inline std::string ParameterOf(const std::string& resultLog, const std::string& name) {
    const std::size_t at = resultLog.find("<Parameter name=\"" + name + "\"");
    if (at == std::string::npos)
        return "";
    const std::size_t end = resultLog.find('>', at);
    const std::size_t value = resultLog.find("value=\"", at);
    if (value == std::string::npos || value > end)
        return "";
    const std::size_t from = value + std::strlen("value=\"");
    return resultLog.substr(from, resultLog.find('"', from) - from);
}

// How often `what` stands in `text` (overlapping occurrences counted).
inline std::size_t Count(const std::string& text, const std::string& what) {
    std::size_t n = 0;
    for (std::size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

// What one kora-run of a station left.
struct StationRun {
    runner_e2e::Result result;
    std::string resultLog;
    std::string hostLog;
    bool resultLogAccepted = false;
    double seconds = 0.0;  // wall time of the kora-run process
};

// Writes `stationXml` into `scratch`, runs kora-run on it (output in
// scratch/out, start time 20261227_030000, `environment` added) and reads
// back the result and host logs the run wrote for UUT `uut`. With a deadline
// (seconds) a run that has not ended by then is killed and fails the test.
inline StationRun RunStation(runner_e2e::Scratch& scratch, const std::string& stationXml,
                             const std::string& uut, const std::vector<std::string>& environment = {},
                             int deadlineSeconds = 0) {
    StationRun run;
    const std::filesystem::path station = scratch.Write("station.xml", stationXml);
    const std::filesystem::path out = scratch / "out";
    const auto began = std::chrono::steady_clock::now();
    runner_e2e::RunningKora kora({"-o", out.string(), "--start-time", "20261227_030000", station.string()},
                                 environment);
    if (deadlineSeconds > 0 && kora.Running(deadlineSeconds * 1000)) {
        kora.Signal(SIGKILL);
        ADD_FAILURE() << "kora-run did not end within " << deadlineSeconds << " s";
    }
    run.result = kora.Wait();
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    const std::filesystem::path log = out / (uut + "_20261227_030000_KORA_Result.xml");
    run.resultLog = runner_e2e::ReadFileBytes(log);
    run.resultLogAccepted = XmllintAccepts(log);
    run.hostLog = runner_e2e::ReadFileBytes(out / (uut + "_20261227_030000_KORA_Host.log"));
    return run;
}

// The example station at `example` run against a tester simulator started as
// `simulator` with `--model model` and `options`, its address changed to the
// simulator's port and `changes` made; a simulator that does not start fails
// the calling test.
inline StationRun RunTesterStation(const std::string& simulator, const std::string& example,
                                   const std::string& model, const std::vector<std::string>& options,
                                   const std::string& uut, const Changes& changes = {}) {
    runner_e2e::Scratch scratch;
    kora::sim::tester::TesterProcess tester;
    std::vector<std::string> arguments = {"--model", model};
    arguments.insert(arguments.end(), options.begin(), options.end());
    std::string error;
    if (!tester.Start(simulator, arguments, &error)) {
        ADD_FAILURE() << error;
        return {};
    }
    StationRun run = RunStation(scratch, ExampleStationAt(example, tester.Port(), changes), uut);
    tester.Stop();
    return run;
}

}  // namespace e2e
