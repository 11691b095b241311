/*
 * The command-line front end of the runner. ParseOptions turns the arguments into Options; Main
 * answers help and version itself, or else reads the station file, merges its values with the
 * options into RunSettings and returns what RunStation returns. Usage errors and bad input travel
 * as InputError up to Main, which prints the message to the error stream and returns
 * kExitBadInput.
 */
#include "kora/runner/Options.h"

#include <filesystem>
#include <ostream>

#include "KORA_TimeHelper.h"
#include "kora/runner/ConsoleText.h"
#include "kora/runner/Sequencer.h"
#include "kora/runner/Station.h"

namespace kora::runner {

namespace {

// Never returns, and the callers depend on it: value() reads args[++i] right after its range
// check.
[[noreturn]] void Usage(const std::string& text) {
    throw InputError("kora-run: " + text + " (see kora-run --help)");
}

}  // namespace

Options ParseOptions(const std::vector<std::string>& args) {
    Options options;
    bool haveFile = false;
    bool optionsEnd = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // An empty argument and a lone "-" count as the station file, as does everything after
        // "--". haveFile is kept apart from the name because the name given may be empty, and a
        // second one must still be refused.
        if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
            if (haveFile)
                Usage("one station file only (got '" + options.stationFile + "' and '" + arg + "')");
            options.stationFile = arg;
            haveFile = true;
            continue;
        }
        if (arg == "--") {
            optionsEnd = true;
            continue;
        }
        // Options with a value: "--name value", "--name=value", "-x value", "-xvalue".
        std::string name = arg;
        // Optional, so that "--uut=" (an empty value was given) differs from "--uut" (the value is
        // the next argument).
        std::optional<std::string> inlineValue;
        if (arg.rfind("--", 0) == 0) {
            // Split at the first '=', so "--output-dir=a=b" gives the value "a=b".
            if (const size_t eq = arg.find('='); eq != std::string::npos) {
                name = arg.substr(0, eq);
                inlineValue = arg.substr(eq + 1);
            }
        } else if (arg.size() > 2) {
            // The rest is taken as it stands: "-o=x" gives the value "=x". Short flags cannot be
            // joined either, since "-qv" is read as -q with the value "v", which flag() refuses.
            name = arg.substr(0, 2);
            inlineValue = arg.substr(2);
        }
        // Takes the next argument even when it looks like an option: "-o -q" names the folder
        // "-q". It moves the loop's own index past the value, so it may be called only once for an
        // option.
        auto value = [&]() -> std::string {
            if (inlineValue)
                return *inlineValue;
            if (i + 1 >= args.size())
                Usage("option " + name + " needs a value");
            return args[++i];
        };
        auto flag = [&](bool& target) {
            if (inlineValue)
                Usage("option " + name + " takes no value");
            target = true;
        };
        if (name == "-o" || name == "--output-dir") {
            options.outputDir = value();
            if (options.outputDir.empty())
                Usage("the output folder is empty");
        } else if (name == "--uut") {
            options.uut = value();
        } else if (name == "--start-time") {
            options.startTime = value();
        } else if (name == "-L" || name == "--library-path") {
            // Each -L adds a folder and the order given is kept; for the other options with a
            // value the last one wins.
            options.libraryPaths.push_back(value());
        } else if (name == "--check") {
            flag(options.check);
        } else if (name == "-v" || name == "--verbose") {
            flag(options.verbose);
        } else if (name == "-q" || name == "--quiet") {
            flag(options.quiet);
        } else if (name == "-h" || name == "--help") {
            flag(options.help);
        } else if (name == "--version") {
            flag(options.version);
        } else {
            Usage("unknown option '" + arg + "'");
        }
    }
    // Help and version excuse a missing station file but no other mistake, because all arguments
    // are parsed first: "--help --bogus" is still an error.
    if (!haveFile && !options.help && !options.version)
        Usage("no station file given");
    return options;
}

std::string VersionText() {
    // Joined by the compiler, so KORA_RUN_VERSION has to be a string literal.
    return "kora-run " KORA_RUN_VERSION "\n";
}

std::string HelpText() {
    // Written by hand: a change to the options in ParseOptions, their defaults or the exit codes
    // has to be repeated here.
    return "Usage: kora-run [OPTIONS] STATION.xml\n"
           "\n"
           "Runs the tests of a station-and-sequence file: loads the station's plug-ins,\n"
           "checks every step's attributes in a scratch session, then runs each test's\n"
           "life cycle and writes the XML result log and the host log.\n"
           "\n"
           "Options:\n"
           "  -o, --output-dir DIR     folder of the result log, the host log and the\n"
           "                           plug-ins' logs (default ./kora-output; created\n"
           "                           when missing)\n"
           "      --uut ID             UUT id (overrides uut= of the file); only\n"
           "                           A-Z a-z 0-9 . _ - are accepted, and not a\n"
           "                           dot first\n"
           "      --start-time TIME    sequence start time YYYYMMDD_HHMMSS (default: now)\n"
           "  -L, --library-path DIR   also look for plug-ins in DIR (repeatable); the\n"
           "                           search is: the station file's folder, each -L,\n"
           "                           the runner's folder, <runner>/../lib, then\n"
           "                           KORA_LIBRARY_PATH\n"
           "      --check              check the file and run the check pass only\n"
           "  -v, --verbose            echo the host log to standard error\n"
           "  -q, --quiet              print only the summary line\n"
           "  -h, --help               show this text\n"
           "      --version            show the version\n"
           "\n"
           "Exit status: 0 every test passed, 1 a test failed, 2 bad input or usage\n"
           "(nothing written), 3 a test ended in ERROR (3 wins over 1), or a plug-in\n"
           "failed the check pass or called exit(); 128 + N the run was interrupted by\n"
           "signal N (130 SIGINT, 143 SIGTERM, 129 SIGHUP): the rest of the run was\n"
           "skipped, Shutdown ran and both logs are marked interrupted. A second signal\n"
           "stops at once.\n";
}

int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
    try {
        const Options options = ParseOptions(args);
        // Answered before the station file is touched, so neither needs one; help wins when both
        // are given.
        if (options.help) {
            out << HelpText();
            return kExitPass;
        }
        if (options.version) {
            out << VersionText();
            return kExitPass;
        }
        const Station station = ParseStationFile(options.stationFile);
        RunSettings settings;
        // Presence decides, not content: an empty --uut still replaces the id of the station file.
        settings.uut = options.uut ? *options.uut : station.uut;
        settings.startTime = options.startTime ? *options.startTime : KORA_TimeHelper::Now_String();
        std::error_code ec;
        // Made absolute against the current folder. This overload reports failure through ec and
        // does not throw, so ec is tested before the path is used.
        settings.outputDir = std::filesystem::absolute(options.outputDir, ec).lexically_normal().string();
        if (ec)
            throw InputError("kora-run: bad output folder '" + options.outputDir + "': " + ec.message());
        // lexically_normal keeps a trailing separator: "logs/" under /work gives "/work/logs/",
        // cut here to "/work/logs". The size test leaves the root "/" whole.
        while (settings.outputDir.size() > 1 && settings.outputDir.back() == '/')
            settings.outputDir.pop_back();
        settings.libraryPaths = options.libraryPaths;
        settings.checkOnly = options.check;
        settings.verbose = options.verbose;
        settings.quiet = options.quiet;
        return RunStation(station, settings, out, err);
    } catch (const InputError& e) {
        // The message may quote arguments, so it is escaped; a line feed inside it prints as \x0A
        // and the message stays on one line.
        err << ConsoleText(e.what()) << '\n';
        return kExitBadInput;
    }
}

}  // namespace kora::runner
