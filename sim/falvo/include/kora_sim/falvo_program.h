#pragma once
// The command line of kora-sim-falvo, read into the simulator's options.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kora_sim/falvo_simulator.h"

namespace kora::sim::falvo {

struct ProgramOptions {
    Options simulator;
    std::string portFile;
    std::uint64_t runForMs = 0;  // 0: until SIGINT or SIGTERM
    // The program is killed (SIGKILL) when a command holding this (any case)
    // arrives, before it is carried out: a tester that loses power.
    std::optional<std::string> dieAt;
    bool help = false;
};

extern const char* const kProgramUsage;

// The arguments after the program name; false and the reason for a bad one.
bool ParseProgramOptions(const std::vector<std::string>& arguments, ProgramOptions& options, std::string& error);

// "[@CONN][#K:]PATTERN" (see the usage text) into a rule.
bool ParseLineRule(const std::string& text, LineRule& rule);

}  // namespace kora::sim::falvo
