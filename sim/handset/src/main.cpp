// kora-sim-handset: the handset simulator on a pseudo-terminal, for end-to-end
// runs and the demo station. See Usage below.
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>

#include "kora_sim/handset_ftm.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/handset_pty.h"
#include "kora_sim/program_files.h"

namespace {

// Printed as it stands by --help. The defaults it names (mode 5, 1000 us) are the initial values
// of variables in main, so the two must change together.
constexpr const char* kUsage = R"(Usage: kora-sim-handset --slave-path-file FILE [options]

Simulates a handset that speaks the diagnostic protocol with HDLC framing on
a pseudo-terminal, with its embedded FTM sequencer, the RF-test commands and
the calibration-path query. The library under test opens the pty's slave as a COM port
(map it, for example KORA_SERIAL_PORTS=COM7=<slave path>).

Options:
  --slave-path-file FILE   write the slave path (and a line end) to FILE; the
                           file is rewritten for every new pty
  --transcript FILE        write the transcript (requests with times, answers,
                           framing errors) to FILE when the simulator ends
  --script FILE            scripted answers, one rule per line:
                             PATTERN => [+DELAY] HEX... [; [+DELAY] HEX...]
                           PATTERN: hex bytes, ?? for any byte, a final $ for
                           an exact length; +DELAY in ms; "-" sends nothing;
                           lines starting with # are comments
  --reply-delay-ms N       delay every answer by N ms
  --baud N                 add the line time at N baud (10 bits a byte)
  --leading-flag           start every frame with a 7E flag
  --initial-mode N         operating mode at start (1 FTM, 2 offline, 5 online,
                           6 low power; default 5)
  --mode-switch-delay-ms N a mode switch takes effect after N ms
  --refuse-ftm N           leave the mode unchanged for the next N requests
                           to switch to FTM mode
  --silent                 answer nothing
  --negative CODE[:N]      answer the next N requests (all without :N) with
                           CODE (hex: 13, 14, 15 or 18) and the request
  --hangup-after N         close the pty after N requests and open a new one
  --debug-message-every MS send an unsolicited debug message (0x79) every MS
  --command-duration-us N  each queued FTM command takes N us when the
                           sequencer runs it (default 1000)
  --cal-path-plain         send the calibration paths uncompressed
  --stop-after-reports N   a sequence never completes: only the first N queued
                           records of every execution run and are reported
  --run-for-ms N           end after N ms (default: run until SIGINT/SIGTERM)
  --help                   show this text

Exit status: 0 after a normal end, 2 for bad options or files.
)";

// The handler does nothing but set this flag, since little else is allowed in a signal handler.
// The main loop polls it, so a signal still leads to a normal end with the transcript written.
volatile std::sig_atomic_t g_Stop = 0;

void OnSignal(int) {
    g_Stop = 1;
}

// Base 0 takes decimal, 0x for hex and a leading 0 for octal, so "010" gives 8. The whole text
// must be a number: "12ms" and an empty text are refused.
bool ReadNumber(const char* text, unsigned long& value) {
    char* end = nullptr;
    value = std::strtoul(text, &end, 0);
    return end != text && *end == '\0';
}

// Gives back exit status 2, so main can report and end in one return statement.
int Fail(const std::string& message) {
    std::cerr << "kora-sim-handset: " << message << "\n"
              << "Try --help.\n";
    return 2;
}

}  // namespace

// Reads the options, sets up the model and then the pty, and polls until a signal or the time
// limit. Options and script are checked before the pty is opened, so a mistake in them leaves no
// slave path behind.
int main(int argc, char** argv) {
    std::string slavePathFile;
    std::string transcriptFile;
    std::string scriptFile;
    unsigned long replyDelay = 0, baud = 0, initialMode = 5, modeDelay = 0, refuseFtm = 0, hangupAfter = 0,
                  debugEvery = 0, runFor = 0, commandDuration = 1000, stopAfter = 0;
    bool leadingFlag = false, silent = false, calPathPlain = false, stopAfterSet = false;
    // A code of -1 means no negative answers were asked for; a count of -1 means no limit to them.
    int negativeCode = -1;
    long negativeCount = -1;

    for (int i = 1; i < argc; ++i) {
        const std::string option = argv[i];
        // Moves i on to the option's argument, so the loop goes on behind it. The argument is
        // taken whatever it looks like, even if it starts with dashes.
        auto value = [&](const char*& out) {
            if (i + 1 >= argc)
                return false;
            out = argv[++i];
            return true;
        };
        const char* text = nullptr;
        unsigned long number = 0;
        // A missing argument and one that is not a number both give false, so each option needs
        // just one message.
        auto numberOption = [&](unsigned long& out) {
            if (!value(text) || !ReadNumber(text, number))
                return false;
            out = number;
            return true;
        };
        // Acts as soon as it is reached: later options are not looked at, but a bad option before
        // it still fails.
        if (option == "--help") {
            std::cout << kUsage;
            return 0;
        } else if (option == "--slave-path-file") {
            if (!value(text))
                return Fail("--slave-path-file needs a file");
            slavePathFile = text;
        } else if (option == "--transcript") {
            if (!value(text))
                return Fail("--transcript needs a file");
            transcriptFile = text;
        } else if (option == "--script") {
            if (!value(text))
                return Fail("--script needs a file");
            scriptFile = text;
        } else if (option == "--reply-delay-ms") {
            if (!numberOption(replyDelay))
                return Fail("--reply-delay-ms needs a number");
        } else if (option == "--baud") {
            if (!numberOption(baud))
                return Fail("--baud needs a number");
        } else if (option == "--leading-flag") {
            leadingFlag = true;
        } else if (option == "--initial-mode") {
            // The model takes the mode as 8 bits, hence the limit.
            if (!numberOption(initialMode) || initialMode > 255)
                return Fail("--initial-mode needs a mode number");
        } else if (option == "--mode-switch-delay-ms") {
            if (!numberOption(modeDelay))
                return Fail("--mode-switch-delay-ms needs a number");
        } else if (option == "--refuse-ftm") {
            if (!numberOption(refuseFtm))
                return Fail("--refuse-ftm needs a count");
        } else if (option == "--silent") {
            silent = true;
        } else if (option == "--negative") {
            if (!value(text))
                return Fail("--negative needs a code");
            std::string spec = text;
            const auto colon = spec.find(':');
            unsigned long code = 0, count = 0;
            // The code is read as hex without a prefix and the count as an ordinary number: "13:2"
            // becomes code 0x13 and count 2. With no colon the whole text is the code. "13:" is
            // refused, because an empty count is not a number.
            if (!ReadNumber(("0x" + spec.substr(0, colon)).c_str(), code) ||
                (code != 0x13 && code != 0x14 && code != 0x15 && code != 0x18) ||
                (colon != std::string::npos && !ReadNumber(spec.substr(colon + 1).c_str(), count))) {
                return Fail("--negative takes 13, 14, 15 or 18, optionally with :COUNT");
            }
            negativeCode = static_cast<int>(code);
            negativeCount = colon == std::string::npos ? -1 : static_cast<long>(count);
        } else if (option == "--hangup-after") {
            // Zero is refused because the main loop uses it for "never hang up".
            if (!numberOption(hangupAfter) || hangupAfter == 0)
                return Fail("--hangup-after needs a positive count");
        } else if (option == "--debug-message-every") {
            if (!numberOption(debugEvery) || debugEvery == 0)
                return Fail("--debug-message-every needs a positive number of ms");
        } else if (option == "--command-duration-us") {
            // The duration is handed on as 32 bits, so larger values are refused rather than cut
            // off.
            if (!numberOption(commandDuration) || commandDuration > 0xFFFFFFFFul)
                return Fail("--command-duration-us needs a number");
        } else if (option == "--stop-after-reports") {
            if (!numberOption(stopAfter))
                return Fail("--stop-after-reports needs a number");
            // A flag of its own is needed because 0 is a valid count and also the variable's
            // initial value.
            stopAfterSet = true;
        } else if (option == "--cal-path-plain") {
            calPathPlain = true;
        } else if (option == "--run-for-ms") {
            if (!numberOption(runFor))
                return Fail("--run-for-ms needs a number");
        } else {
            return Fail("unknown option " + option);
        }
    }
    // The pty's path is known only once it is open, and this file is how it reaches the program
    // that connects to it.
    if (slavePathFile.empty())
        return Fail("--slave-path-file is required");

    kora::sim::HandsetModel model;
    if (!scriptFile.empty()) {
        std::ifstream in(scriptFile);
        if (!in)
            return Fail("cannot read " + scriptFile);
        std::stringstream text;
        text << in.rdbuf();
        std::vector<kora::sim::ScriptRule> rules;
        std::string error;
        // Rules are added only after the whole script has parsed, and in the order ParseScript
        // gives them.
        if (!kora::sim::ParseScript(text.str(), rules, error))
            return Fail(scriptFile + ": " + error);
        for (auto& rule : rules)
            model.AddScript(std::move(rule));
    }
    // Declared after the model it refers to, so it is destroyed first. The pty handset further
    // down follows the same order, and its thread has ended before either of these goes.
    kora::sim::FtmHandset ftm(model);
    ftm.SetCommandDurationUs(static_cast<std::uint32_t>(commandDuration));
    ftm.SetCalPathCompressed(!calPathPlain);
    if (stopAfterSet)
        ftm.FaultStopAfterReports(static_cast<std::size_t>(stopAfter));
    model.SetReplyDelayMs(static_cast<std::uint32_t>(replyDelay));
    model.SetOperatingMode(static_cast<std::uint8_t>(initialMode));
    model.SetModeSwitchDelayMs(static_cast<std::uint32_t>(modeDelay));
    if (refuseFtm > 0)
        model.FaultRefuseFtmMode(static_cast<int>(refuseFtm));
    if (silent)
        model.FaultSilence(-1);
    if (negativeCode >= 0)
        model.FaultNegativeAnswer(static_cast<std::uint8_t>(negativeCode), static_cast<int>(negativeCount));

    // Installed before the slave path is written, so whoever waits for that file can signal at
    // once and still get a normal end.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);

    bool pathWritten = true;
    kora::sim::PtyHandset handset(model);
    // The line settings go in before the path is published below, so the first client to read the
    // file already meets them.
    handset.Wire().SetBaudRate(static_cast<std::uint32_t>(baud));
    handset.Wire().SetLeadingFlag(leadingFlag);
    // SetOnNewPty calls this at once for the pty that is open already, so pathWritten holds a real
    // result when it is checked below. Each Reconnect calls it again and so rewrites the file. It
    // captures locals by reference, which works because they are declared before the handset and
    // outlive it.
    handset.SetOnNewPty([&](const std::string& path) {
        pathWritten = kora::sim::WriteFileWhole(slavePathFile, path + "\n");
    });
    if (!pathWritten)
        return Fail("cannot write " + slavePathFile);

    // Taken after the setup, so the run time and the first debug interval count from when the path
    // was written.
    const std::uint64_t start = model.Clock().NowMs();
    std::uint64_t lastDebug = start;
    // The total number of requests at which the next hang-up is due; 0 turns hang-ups off.
    std::size_t hangupAt = hangupAfter;
    while (!g_Stop) {
        // Requests are served on the handset's own thread; this loop only handles timed events,
        // which can therefore come a few ms late.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        const std::uint64_t now = model.Clock().NowMs();
        // A limit of 0 means the same as none given.
        if (runFor > 0 && now - start >= runFor)
            break;
        if (debugEvery > 0 && now - lastDebug >= debugEvery) {
            // The next interval counts from this pass and not from the planned time, so a late
            // pass shifts the later messages and causes no burst to catch up.
            lastDebug = now;
            kora::sim::OutPacket packet;
            packet.payload = kora::sim::HandsetModel::DebugMessage({static_cast<std::uint32_t>(now - start)},
                                                                   "simulated handset up %u ms");
            model.InjectUnsolicited(packet);
        }
        // The request count is a running total, so the threshold moves on by the same step: 3
        // gives hang-ups at 3, 6 and 9. One pass does one hang-up at most; if two thresholds were
        // crossed, the next pass does the second.
        if (hangupAt > 0 && model.RequestCount() >= hangupAt) {
            hangupAt += hangupAfter;
            handset.Hangup();
            handset.Reconnect();
        }
    }
    // Reached after a signal as well as after the time limit; the earlier failure returns write no
    // transcript.
    if (!transcriptFile.empty()) {
        std::ostringstream text;
        model.GetTranscript().Write(text);
        if (!kora::sim::WriteFileWhole(transcriptFile, text.str()))
            return Fail("cannot write " + transcriptFile);
    }
    return 0;
}
