// kora-run on one NR TX test of ten Measure steps with the handset plug-in
// and the CMW plug-in, in sequence mode and in step mode, against both
// simulators with their latency models on: the handset answers every request
// 2 ms late plus the line time at 115,200 baud and runs its queued waits in
// real time; the tester's list runs last their segments and every SCPI command
// takes 1 ms more. Wall time per run (manual time).
//
// Reading the figures: both modes share the session's set-up (connection, FTM
// mode, identity, the tester's preset) and the tester's one list of ten
// segments, armed at Stop and run while the handset transmits; the instrument
// side has no per-step flow. What differs is the handset's side only: in
// sequence mode one packed queue that runs its waits (the ten 50 ms segments,
// Start's and Stop's settling) in real time beside the tester's list; in step
// mode every command goes at once and only the settling waits are slept, the
// segment time not at all.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

extern char** environ;

namespace {

namespace fs = std::filesystem;

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& extraEnv,
            const fs::path& out) {
    std::vector<std::string> all = args;
    std::vector<char*> argv;
    for (std::string& a : all)
        argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env;
    for (char** e = environ; *e != nullptr; ++e)
        env.emplace_back(*e);
    env.insert(env.end(), extraEnv.begin(), extraEnv.end());
    std::vector<char*> envp;
    for (std::string& e : env)
        envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    pid_t pid = -1;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    if (pid <= 0 || waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

std::string ReadLine(const fs::path& file) {
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(file);
        std::string line;
        if (std::getline(in, line) && !line.empty())
            return line;
        usleep(5000);
    }
    return "";
}

std::string Station(std::uint16_t port, bool sequenceMode) {
    std::ifstream in(HANDSET_EXAMPLE_STATION);
    std::stringstream text;
    text << in.rdbuf();
    std::string xml = text.str();
    const std::string address = "127.0.0.1::5025::SOCKET";
    xml.replace(xml.find(address), address.size(), "127.0.0.1::" + std::to_string(port) + "::SOCKET");
    if (!sequenceMode) {
        const std::string on = "\"ACTIVATE_SEQUENCE_MODE\" value=\"TRUE\"";
        xml.replace(xml.find(on), on.size(), "\"ACTIVATE_SEQUENCE_MODE\" value=\"FALSE\"");
    }
    // Ten Measure steps in place of the one.
    const std::size_t from = xml.find("<step algorithm=\"MEASURE\">");
    const std::size_t to = xml.find("</step>", from) + std::strlen("</step>");
    const std::string step = xml.substr(from, to - from);
    std::string steps = step;
    for (int i = 1; i < 10; ++i)
        steps += "\n      " + step;
    xml.replace(from, to - from, steps);
    return xml;
}

void Run(benchmark::State& state, bool sequenceMode) {
    const fs::path folder = fs::temp_directory_path() / ("kora_bench_nr_tx_" + std::to_string(getpid()));
    fs::create_directories(folder);
    const pid_t tester = Spawn({KORA_SIM_TESTER_EXECUTABLE, "--model", "cmw", "--port-file",
                                (folder / "port").string(), "--command-delay-ms", "1"},
                               {}, folder / "tester.out");
    const pid_t handset = Spawn({KORA_SIM_HANDSET_EXECUTABLE, "--slave-path-file",
                                 (folder / "slave").string(), "--reply-delay-ms", "2", "--baud", "115200"},
                                {}, folder / "handset.out");
    const std::string port = ReadLine(folder / "port");
    const std::string slave = ReadLine(folder / "slave");
    if (port.empty() || slave.empty()) {
        state.SkipWithError("a simulator did not start");
    } else {
        {
            std::ofstream(folder / "station.xml")
                << Station(static_cast<std::uint16_t>(std::stoi(port)), sequenceMode);
        }
        for (auto _ : state) {
            const auto start = std::chrono::steady_clock::now();
            const int code = Wait(Spawn({KORA_RUN_EXECUTABLE, "-q", "-o", (folder / "out").string(),
                                         (folder / "station.xml").string()},
                                        {"KORA_SERIAL_PORTS=COM7=" + slave}, folder / "run.out"));
            const auto end = std::chrono::steady_clock::now();
            if (code != 0) {
                state.SkipWithError("kora-run did not pass");
                break;
            }
            state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        }
    }
    kill(tester, SIGTERM);
    kill(handset, SIGTERM);
    Wait(tester);
    Wait(handset);
    fs::remove_all(folder);
}

void BM_NrTx10Steps_SequenceMode(benchmark::State& state) {
    Run(state, true);
}
void BM_NrTx10Steps_StepMode(benchmark::State& state) {
    Run(state, false);
}

BENCHMARK(BM_NrTx10Steps_SequenceMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_NrTx10Steps_StepMode)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
BENCHMARK_MAIN();
