#pragma once
// A tester model's profile: who the tester says it is, what it has installed,
// and the commands it understands (a table of handlers that the profile's
// family fills) with the state those commands work on.
//
// Profiles of this library: "cmw", "cmw-h1", "t6290", "rv5410",
// "rv5410-single" (in rv5410.h) and "kelpa-kx3517c", "kelpa-kx3517a",
// "kelpa-kx2861a", "kelpa-kx3520a" (in kelpa.h); ProfileForModel.
// A new model family adds a function that gives its profile (identity,
// options, its command builder and its state) and an entry in the registry
// of profiles.cpp; the engine (TesterModel) stays as it is.

#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester {

class CommandTable;
class ModelState;
class TesterModel;

// A program option of one profile family (see TesterProfile::readOption).
enum class ProfileOption {
    NotOurs,  // not an option of this family
    Taken,    // read into the profile or a setting
    Bad,      // one of ours with a bad value (the error text is set)
};
using ModelSetting = std::function<void(TesterModel&)>;

struct Identity {
    std::string manufacturer;
    std::string model;
    std::string serial;
    std::string firmware;  // "3.7.171"
};

struct TesterProfile {
    std::string name;    // "cmw", "cmw-h1", "t6290"
    std::string family;  // "cmw" (both CMW profiles) or "t6290"
    Identity identity;
    // The option lists "SYST:BASE:OPT:LIST? HWOP|SWOP|SWP" answer; "*OPT?"
    // lists `markers`, then the hardware and the software options.
    std::vector<std::string> hardwareOptions;
    std::vector<std::string> softwareOptions;
    std::vector<std::string> softwarePackages;
    std::vector<std::string> markers;  // "CMW-H1"
    // "SYST:OPT:VERS? '<name>'" answers the version of each component.
    std::map<std::string, std::string> componentVersions;
    bool switchUnit = false;  // an RF switch unit with connector groups RA18, R118, ...
    int subInstruments = 1;   // sub-instruments available ("SYST:BASE:DEV:SUB?")
    // "*IDN?" appends the options ("...,<firmware>,<option>,<option>").
    bool identityListsOptions = false;
    // The longest message the tester takes (0: no limit); a longer one is
    // refused whole with -223 "Too much data".
    std::size_t inputBufferSize = 0;

    ScpiDialect dialect;  // the plain rules unless the family's differ

    std::function<void(CommandTable&, const TesterProfile&)> addCommands;
    std::function<std::unique_ptr<ModelState>()> makeState;
    // The family's own options of kora-sim-tester: reads one (option, value)
    // into the profile (what the model is made with) or into a setting for the
    // model once made; `optionsHelp` documents them for --help.
    std::function<ProfileOption(const std::string& option, const std::string& value, TesterProfile& profile,
                                std::vector<ModelSetting>& settings, std::string& error)>
        readOption;
    std::string optionsHelp;

    // The firmware of the identity and of every component.
    TesterProfile& WithFirmware(const std::string& version);
    // Takes `option` out of every option list, the markers and the
    // components.
    TesterProfile& Without(std::string_view option);
    bool Has(std::string_view option) const;
    // The "*OPT?" answer: the markers and options joined by ',' ("0" for none).
    std::string OptionAnswer() const;
};

// A Rohde & Schwarz CMW without a switch unit: firmware 3.7.171 (identity and
// components), hardware option H110A, software options KM012, KM6000, KV110
// and KV110A, packages CMW_BASE, CMW_GPRF_Gen and CMW_NRSub6G_Meas, one
// sub-instrument.
TesterProfile CmwProfile();
// The same with the marker CMW-H1 (and its switch-unit commands), the base
// component and package named CMW1xx_BASE, no hardware option.
TesterProfile CmwH1Profile();
// A Welzek T6290 (firmware 2.4.1) with its switch unit; it holds the NR sub-6
// option.
TesterProfile T6290Profile();

// The profile of a model name ("cmw", "cmw-h1", "t6290"; any case).
std::optional<TesterProfile> ProfileForModel(std::string_view model);
std::vector<std::string> ModelNames();

}  // namespace kora::sim::tester
