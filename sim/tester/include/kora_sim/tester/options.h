#pragma once
// The command line of kora-sim-tester, read into a profile and the settings
// of a model, so that the program and its tests read it the same way.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "kora_sim/tester/model.h"
#include "kora_sim/tester/profile.h"

namespace kora::sim::tester {

extern const char kTesterUsage[];
// The whole --help text: kTesterUsage, the model names and each model
// family's own options.
std::string TesterUsage();

struct TesterOptions {
    TesterProfile profile;
    std::uint16_t port = 0;
    std::string portFile;
    std::string transcriptFile;
    std::uint64_t runForMs = 0;  // 0: until SIGINT or SIGTERM
    // The program ends at once, killed (SIGKILL), when a message holding this
    // (any case; "" every message) arrives: a tester that loses power. Only
    // the program does it, never a model in a test's own process.
    std::optional<std::string> dieAt;
    bool help = false;
    // The latency, timing and fault settings, applied to a new model.
    std::vector<std::function<void(TesterModel&)>> settings;

    void Apply(TesterModel& model) const;
};

// Readers of option values, for a family's own options too: pieces at
// `separator` (empty ones kept), a whole decimal number, a count (a number up
// to 1000000, or '*' for kEveryTime).
std::vector<std::string> SplitOptionValue(const std::string& text, char separator);
bool ReadOptionLong(const std::string& text, long& value);
bool ReadOptionCount(const std::string& text, int& count);

// Reads the arguments (without the program name); false with `error` set for
// bad ones.
bool ParseTesterOptions(const std::vector<std::string>& arguments, TesterOptions& options,
                        std::string& error);

}  // namespace kora::sim::tester
