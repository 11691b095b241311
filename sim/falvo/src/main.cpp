// kora-sim-falvo: the Falvo tester simulator as a program, for end-to-end
// runs and the demo station. See kProgramUsage.
#include <cctype>
#include <csignal>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <thread>

#include "kora_sim/falvo_program.h"

namespace {

// volatile std::sig_atomic_t is a type that a signal handler may write while the main loop reads
// it.
volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int) {
    g_Stop = 1;
}

std::string Upper(std::string text) {
    for (char& c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Writes a temporary file and renames it over the target, so a reader polling for path does not
// see a half-written port number.
bool WritePortFile(const std::string& path, std::uint16_t port) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream out(temporary, std::ios::trunc);
        out << port << "\n";
        if (!out)
            return false;
    }
    // The block above has closed the stream by now, so the number is flushed before the file gets
    // its final name.
    return std::rename(temporary.c_str(), path.c_str()) == 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kora::sim::falvo;
    ProgramOptions options;
    std::string error;
    if (!ParseProgramOptions(std::vector<std::string>(argv + 1, argv + argc), options, error)) {
        std::cerr << "kora-sim-falvo: " << error << "\nTry --help.\n";
        return 2;
    }
    if (options.help) {
        std::cout << kProgramUsage;
        return 0;
    }
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // A peer that closes its connection early would otherwise end the process on the next write;
    // ignored, the write reports an error instead.
    std::signal(SIGPIPE, SIG_IGN);

    // The hook is installed before the simulator is built from these options. The pattern is
    // upper-cased once, and each command entry is compared in the same case.
    if (options.dieAt) {
        options.simulator.onEntry = [pattern = Upper(*options.dieAt)](const TranscriptEntry& entry) {
            // The kernel then closes the stations' connections, as it does
            // for a tester that is switched off.
            if (entry.kind == EntryKind::Command && Upper(entry.text).find(pattern) != std::string::npos)
                std::raise(SIGKILL);
        };
    }
    FalvoSimulator simulator(options.simulator);
    if (!simulator.Start(&error)) {
        std::cerr << "kora-sim-falvo: " << error << "\n";
        return 1;
    }
    // The port is read after Start has succeeded. On failure the running simulator is stopped
    // before exit.
    if (!options.portFile.empty() && !WritePortFile(options.portFile, simulator.Port())) {
        std::cerr << "kora-sim-falvo: cannot write " << options.portFile << "\n";
        simulator.Stop();
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    while (g_Stop == 0) {
        // Zero or a negative runForMs means running until a signal arrives. The 10 ms sleep bounds
        // how often both conditions are checked.
        if (options.runForMs > 0 &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(options.runForMs))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    simulator.Stop();
    return 0;
}
