// kora-sim-servicebus: the service-bus server simulator as a program, for
// end-to-end runs and the demo station. See Usage below.
#include <csignal>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kora_sim/handset_ftm.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/program_files.h"
#include "kora_sim/servicebus_handset.h"
#include "kora_sim/servicebus_sim.h"

namespace {

// Turns the command line into a running bus simulator and ends it in an orderly way. Options are
// first only recorded, then checked against each other and turned into devices, and then the
// simulator and, on request, one handset per device are set up before a port is bound. After that
// the main thread only polls for a signal or the end of the run time, while the simulator serves
// its clients. The shutdown order matters: the bus stops first, then the bridge to the handsets
// ends, and then the transcripts are written. Bad options and unwritable files end with status 2,
// ports that cannot be bound with 1.
constexpr const char* kUsage = R"(Usage: kora-sim-servicebus [options]

Simulates the local service-bus server: the registration service on 127.0.0.1
port N ("WENK Service"), the device manager and the per-device diagnostic and
device-configuration services on the application port P that registration
answers, and the callback connection the client opens to P + 1, on which the
simulator sends its notifications. Only 127.0.0.1 is bound. Raw diagnostic
requests are answered with the request echoed, or, with --handset, by a
simulated handset behind each device.

Options:
  --port N                 the registration port (default 50089; 0: any free
                           port, see --ports-file)
  --app-port P             the application port (P + 1 is the callback port;
                           default: a free pair)
  --device TEXT            a device, TEXT = HANDLE,DESCRIPTION,DIAG_HANDLE,
                           DIAG_DESCRIPTION, for example 7,phone,9,diag (COM3);
                           repeat for more devices (default: that one device)
  --tcp                    the devices' diag protocols are reached over TCP
  --registration-answer N  answer registerClient with N instead of P
                           (-2 refuses the client)
  --reply-delay-ms N       delay every reply by N ms
  --handset                a simulated handset (the handset simulator's core,
                           with its FTM and RF-test responders) behind each
                           device answers its raw and delayed requests; its
                           further packets and log packets reach the client
                           through asynchronous responses and data queues
  --handset-transcript FILE
                           with --handset: write the handsets' transcripts
                           (one line per request) to FILE at the end
  --silent                 with --handset: the handsets answer nothing (the
                           bus answers each request DEVICE_TIMEOUT)
  --refuse-ftm N           with --handset: each handset leaves its mode
                           unchanged for the next N requests to switch to FTM
                           mode
  --stop-after-reports N   with --handset: a sequence never completes, only
                           the first N queued records of every execution run
                           and are reported
  --hangup-after N         with --handset: each handset is unplugged after it
                           answered N requests (its device announced
                           disconnected, every later request answered
                           DEVICE_DISCONNECTED)
  --ports-file FILE        write "registration R" and "application P" lines to
                           FILE once both ports are bound
  --transcript FILE        write the transcript (one line per request and per
                           notification) to FILE when the simulator ends
  --run-for-ms N           end after N ms (default: run until SIGINT/SIGTERM)
  --help                   show this text

Requests that name files or ports (saveLogFiles, saveLogFilesWithFilenames,
startTcpServer, stopTcpServer) are recorded in the transcript and never acted
on.

Exit status: 0 after a normal end, 2 for bad options, 1 when a port cannot be
bound.
)";

// Shared between the signal handler and the polling loop in main. A volatile sig_atomic_t is a
// type that a handler may write portably; a lock or a stream would not be allowed there.
volatile std::sig_atomic_t g_Stop = 0;

// Leaves all the work to main, which sees the flag at its next poll and shuts down from ordinary
// code.
void OnSignal(int) {
    g_Stop = 1;
}

// Accepts a decimal number only when strtol consumed the whole text: "-2" passes, "12ms" and
// "0x10" stop at a letter and fail. The empty text needs its own test, because strtol then stops
// at the terminating zero and would look successful with value 0. The value is written on failure
// too, so callers must look at the result first.
bool ReadNumber(const std::string& text, long& value) {
    char* end = nullptr;
    value = std::strtol(text.c_str(), &end, 10);
    return !text.empty() && *end == '\0';
}

// Returns the exit status rather than exiting, so that main can write "return Fail(...)" and its
// local objects are still destroyed.
int Fail(const std::string& message) {
    std::cerr << "kora-sim-servicebus: " << message << "\nTry --help.\n";
    return 2;
}

// Splits at every comma, so no field can contain one: "7,phone,9,diag (COM3)" gives four parts,
// while a comma inside a description gives five and is refused. An empty description in the middle
// is kept as an empty part, but an empty last field yields no part, so "7,phone,9," has three and
// fails. The device is assigned only on success.
bool ParseDevice(const std::string& text, bool tcp, Rvo::DeviceInfo& device) {
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, ',');) {
        parts.push_back(part);
    }
    long handle = 0;
    long diag = 0;
    if (parts.size() != 4 || !ReadNumber(parts[0], handle) || !ReadNumber(parts[2], diag)) {
        return false;
    }
    device = kora::sim::ServiceBusSim::MakeDevice(handle, parts[1], diag, parts[3], tcp ? 1 : 0);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    kora::sim::ServiceBusSim::Options options;
    options.registrationPort = 50089;
    std::vector<std::string> deviceTexts;
    bool tcp = false;
    // A separate flag, because 0 and negative numbers are answers a user may ask for, so no value
    // of the number itself can mean "not given".
    bool answerSet = false;
    long answer = 0;
    long replyDelay = 0;
    long runFor = 0;
    std::string portsFile;
    std::string transcriptFile;
    bool withHandset = false;
    std::string handsetTranscriptFile;
    bool silent = false;
    long refuseFtm = 0;
    // -1 stands for "not given", since 0 is a valid request: no queued record runs.
    long stopAfterReports = -1;
    long hangupAfter = 0;

    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Takes the following argument and advances i, so the loop does not read the value as an
        // option of its own. The argument is taken whatever it starts with, which is what lets
        // "--registration-answer -2" work.
        auto value = [&](std::string& out) {
            if (i + 1 >= argc) {
                return false;
            }
            out = argv[++i];
            return true;
        };
        std::string text;
        long number = 0;
        // Writes the target only after the whole text was read as a number, so a default survives
        // a failed parse. Range checks are left to each option.
        auto numberOption = [&](long& out) {
            if (!value(text) || !ReadNumber(text, number)) {
                return false;
            }
            out = number;
            return true;
        };
        if (option == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (option == "--port") {
            long port = 0;
            if (!numberOption(port) || port < 0 || port > 65535) {
                return Fail("--port needs a port number");
            }
            options.registrationPort = static_cast<int>(port);
        } else if (option == "--app-port") {
            long port = 0;
            // The upper limit is 65534 because the callback port P + 1 must be a valid port too. 0
            // is refused, as it means "pick a free pair" in Options, which leaving the option out
            // already gives.
            if (!numberOption(port) || port < 1 || port > 65534) {
                return Fail("--app-port needs a port number below 65535");
            }
            options.applicationPort = static_cast<int>(port);
        } else if (option == "--device") {
            if (!value(text)) {
                return Fail("--device needs HANDLE,DESCRIPTION,DIAG_HANDLE,DIAG_DESCRIPTION");
            }
            deviceTexts.push_back(text);
        } else if (option == "--tcp") {
            tcp = true;
        } else if (option == "--registration-answer") {
            if (!numberOption(answer)) {
                return Fail("--registration-answer needs a number");
            }
            answerSet = true;
        } else if (option == "--reply-delay-ms") {
            if (!numberOption(replyDelay) || replyDelay < 0) {
                return Fail("--reply-delay-ms needs a number of milliseconds");
            }
        } else if (option == "--ports-file") {
            if (!value(portsFile)) {
                return Fail("--ports-file needs a file");
            }
        } else if (option == "--transcript") {
            if (!value(transcriptFile)) {
                return Fail("--transcript needs a file");
            }
        } else if (option == "--handset") {
            withHandset = true;
        } else if (option == "--handset-transcript") {
            if (!value(handsetTranscriptFile)) {
                return Fail("--handset-transcript needs a file");
            }
        } else if (option == "--silent") {
            silent = true;
        } else if (option == "--refuse-ftm") {
            if (!numberOption(refuseFtm) || refuseFtm < 0) {
                return Fail("--refuse-ftm needs a count");
            }
        } else if (option == "--stop-after-reports") {
            if (!numberOption(stopAfterReports) || stopAfterReports < 0) {
                return Fail("--stop-after-reports needs a number");
            }
        } else if (option == "--hangup-after") {
            // 0 is refused here because it is the internal value for "never hang up".
            if (!numberOption(hangupAfter) || hangupAfter <= 0) {
                return Fail("--hangup-after needs a positive count");
            }
        } else if (option == "--run-for-ms") {
            if (!numberOption(runFor) || runFor < 0) {
                return Fail("--run-for-ms needs a number of milliseconds");
            }
        } else {
            return Fail("unknown option " + option);
        }
    }
    // Checked after the loop, so "--silent --handset" works as well as the reverse order. The
    // comparisons match the defaults: "--refuse-ftm 0" asks for nothing and passes without a
    // handset, while "--stop-after-reports 0" is a real fault and does not.
    if (!withHandset && (silent || refuseFtm > 0 || stopAfterReports >= 0 || hangupAfter > 0)) {
        return Fail("the handset faults need --handset");
    }
    if (deviceTexts.empty()) {
        deviceTexts.push_back("7,phone,9,diag (COM3)");
    }
    std::vector<Rvo::DeviceInfo> devices;
    // Device texts are parsed only now because --tcp applies to every device, including those
    // named before it on the command line.
    for (const std::string& text : deviceTexts) {
        Rvo::DeviceInfo device;
        if (!ParseDevice(text, tcp, device)) {
            return Fail("bad --device " + text);
        }
        devices.push_back(device);
    }

    // Declared before the handsets and the bridge, so on every return from here on the bridge is
    // destroyed first, then the handsets, and the simulator last. The bridge holds references to
    // both and must not outlive them.
    kora::sim::ServiceBusSim sim(options);
    sim.SetDevices(devices);
    if (answerSet) {
        sim.SetRegistrationAnswer(static_cast<std::int32_t>(answer));
    }
    if (replyDelay > 0) {
        // The fault kind stays None and the count -1, so every call still gets its normal reply,
        // only later. The key "*" covers every method.
        kora::sim::MethodFault delay;
        delay.delayMs = static_cast<int>(replyDelay);
        sim.SetMethodFault("*", delay);
    }
    // One simulated handset per device, living as long as the simulator.
    std::vector<std::unique_ptr<kora::sim::HandsetModel>> models;
    // Each entry is built on the model of the same index and is declared after the models, so it
    // is destroyed before the model it refers to.
    std::vector<std::unique_ptr<kora::sim::FtmHandset>> ftm;
    std::unique_ptr<kora::sim::ServiceBusHandset> bridge;
    // All handsets are attached before Start, since the bridge wants them added before the bus
    // carries requests.
    if (withHandset) {
        bridge = std::make_unique<kora::sim::ServiceBusHandset>(sim);
        for (const Rvo::DeviceInfo& device : devices) {
            // Held by pointer, so a model keeps its address while the vector grows; the bridge and
            // the FTM part refer to it.
            models.push_back(std::make_unique<kora::sim::HandsetModel>());
            ftm.push_back(std::make_unique<kora::sim::FtmHandset>(*models.back()));
            if (silent) {
                models.back()->FaultSilence(-1);
            }
            if (refuseFtm > 0) {
                models.back()->FaultRefuseFtmMode(static_cast<int>(refuseFtm));
            }
            if (stopAfterReports >= 0) {
                ftm.back()->FaultStopAfterReports(static_cast<std::size_t>(stopAfterReports));
            }
            bridge->AddHandset(device.deviceHandle, *models.back());
        }
        // Without --hangup-after this passes 0, which means never.
        bridge->HangUpAfter(static_cast<std::size_t>(hangupAfter));
    }
    try {
        sim.Start();
    } catch (const std::exception& error) {
        std::cerr << "kora-sim-servicebus: " << error.what() << "\n";
        return 1;
    }
    // Bound now instead of at the first registration, so that a port conflict shows at startup and
    // ApplicationPort is already known for the ports file.
    if (!sim.BindApplicationPorts()) {
        std::cerr << "kora-sim-servicebus: the application ports cannot be bound\n";
        return 1;
    }
    // Written only after both ports are bound, so a script can wait for this file and then
    // connect, even when the system picked the ports.
    if (!portsFile.empty() &&
        !kora::sim::WriteFileWhole(portsFile, "registration " + std::to_string(sim.RegistrationPort()) +
                                                  "\napplication " + std::to_string(sim.ApplicationPort()) + "\n")) {
        sim.Stop();
        return Fail("cannot write " + portsFile);
    }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // The run time counts from here, after setup, and on the steady clock, so a change of the
    // system time neither shortens nor extends it.
    const auto start = std::chrono::steady_clock::now();
    while (g_Stop == 0) {
        // A run time of 0 switches the limit off. The limit is tested once per 20 ms pause, so the
        // run can last slightly longer than asked.
        if (runFor > 0 && std::chrono::steady_clock::now() - start >= std::chrono::milliseconds(runFor)) {
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // Stopping the bus first cuts off new requests; resetting the bridge then ends its delivery
    // thread. The transcripts are read only after both, so they hold the complete run. The models
    // outlive the bridge and can still be read.
    sim.Stop();
    bridge.reset();
    if (!handsetTranscriptFile.empty()) {
        std::string text;
        for (auto& model : models) {
            for (const auto& request : model->GetTranscript().Requests()) {
                static constexpr char kDigits[] = "0123456789ABCDEF";
                std::string line;
                // Two hex digits per byte, high half first, with a space before each byte but the
                // first: the bytes 75 and 15 become "4B 0F".
                for (const std::uint8_t byte : request) {
                    if (!line.empty()) {
                        line.push_back(' ');
                    }
                    line.push_back(kDigits[byte >> 4]);
                    line.push_back(kDigits[byte & 0x0F]);
                }
                text += line + "\n";
            }
        }
        if (!kora::sim::WriteFileWhole(handsetTranscriptFile, text)) {
            return Fail("cannot write " + handsetTranscriptFile);
        }
    }
    // The simulator's own transcript stays readable after Stop. It comes second, so a handset
    // transcript that cannot be written ends the program before this one is tried.
    if (!transcriptFile.empty()) {
        std::string text;
        for (const std::string& line : sim.Transcript()) {
            text += line + "\n";
        }
        if (!kora::sim::WriteFileWhole(transcriptFile, text)) {
            return Fail("cannot write " + transcriptFile);
        }
    }
    return 0;
}
