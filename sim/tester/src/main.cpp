// kora-sim-tester: the tester simulator on a TCP port of 127.0.0.1, for
// end-to-end runs and the demo station. See TesterUsage().
#include <chrono>
#include <csignal>
#include <fstream>
#include <iostream>
#include <string>
#include <thread>
#include <vector>

#include "kora_sim/program_files.h"
#include "kora_sim/tester/front_ends.h"
#include "kora_sim/tester/options.h"
#include "kora_sim/tester/scpi.h"

namespace {

volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int) {
    g_Stop = 1;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace kora::sim::tester;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    TesterOptions options;
    std::string error;
    if (!ParseTesterOptions(arguments, options, error)) {
        std::cerr << "kora-sim-tester: " << error << "\nTry --help.\n";
        return 2;
    }
    if (options.help) {
        std::cout << TesterUsage();
        return 0;
    }

    auto model = std::make_shared<TesterModel>(options.profile);
    options.Apply(*model);
    model->KeepTranscript(false);  // a long run would grow it without end; the file has it
    std::ofstream transcript;
    if (!options.transcriptFile.empty()) {
        transcript.open(options.transcriptFile, std::ios::app);
        if (!transcript) {
            std::cerr << "kora-sim-tester: cannot write " << options.transcriptFile << "\n";
            return 2;
        }
    }
    if (transcript.is_open() || options.dieAt) {
        model->SetTranscriptSink([&transcript, &options](const TranscriptEntry& entry) {
            if (transcript.is_open()) {
                transcript << FormatTranscriptEntry(entry);
                transcript.flush();
            }
            // The message is in the transcript; nothing of it is carried out
            // or answered, and the kernel closes the connections as it does
            // for a tester that is switched off.
            if (options.dieAt && entry.kind == TranscriptEntry::Kind::Received &&
                ContainsIgnoringCase(entry.text, *options.dieAt)) {
                if (transcript.is_open()) {
                    transcript << "# killed at this message\n";
                    transcript.flush();
                }
                std::raise(SIGKILL);
            }
        });
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);

    TcpTesterServer server(model);
    if (!server.Listen(options.port, &error)) {
        std::cerr << "kora-sim-tester: cannot listen on 127.0.0.1:" << options.port << ": " << error << "\n";
        return 1;
    }
    if (!options.portFile.empty() &&
        !kora::sim::WriteFileWhole(options.portFile, std::to_string(server.Port()) + "\n")) {
        std::cerr << "kora-sim-tester: cannot write " << options.portFile << "\n";
        return 2;
    }
    std::cout << "kora-sim-tester: " << options.profile.name << " on 127.0.0.1:" << server.Port()
              << std::endl;

    const auto start = std::chrono::steady_clock::now();
    while (g_Stop == 0) {
        if (options.runForMs > 0 &&
            std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(options.runForMs))
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    server.Stop();
    model->SetTranscriptSink(nullptr);
    return 0;
}
