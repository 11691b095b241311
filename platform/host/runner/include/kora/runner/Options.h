#pragma once
// The command line of kora-run.

#include <iosfwd>
#include <optional>
#include <string>
#include <vector>

namespace kora::runner {

struct Options {
    std::string stationFile;
    std::string outputDir = "./kora-output";
    std::optional<std::string> uut;
    std::optional<std::string> startTime;
    std::vector<std::string> libraryPaths;
    bool check = false;
    bool verbose = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
};

// Parses the arguments after the program name. Throws InputError for an
// unknown option, a missing value, or a missing or second station file.
Options ParseOptions(const std::vector<std::string>& args);

std::string HelpText();
std::string VersionText();

// The whole program: options, station file, run. Returns the exit code.
int Main(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace kora::runner
