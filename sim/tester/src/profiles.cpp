/*
 * Builds the profiles that give each simulated tester its identity, options, commands and state,
 * and looks them up by model name. Maker functions build on one another, and a table pairs them
 * with names for ProfileForModel and ModelNames. Each lookup builds a new profile, so WithFirmware
 * and Without change only the caller's copy.
 */
#include <algorithm>
#include <functional>

#include "kora_sim/tester/kelpa.h"
#include "kora_sim/tester/nr_list_state.h"
#include "kora_sim/tester/profile.h"
#include "kora_sim/tester/rv5410.h"
#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester {

// Also replaces component versions that were set one by one before. Returns the profile itself so
// that calls can be chained.
TesterProfile& TesterProfile::WithFirmware(const std::string& version) {
    identity.firmware = version;
    for (auto& component : componentVersions)
        component.second = version;
    return *this;
}

// Compares whole names in any case and removes every match from the four lists and the component
// versions. A name that is not there changes nothing.
TesterProfile& TesterProfile::Without(std::string_view option) {
    const std::string upper = ToUpper(option);
    const auto same = [&](const std::string& entry) { return ToUpper(entry) == upper; };
    for (auto* list : {&hardwareOptions, &softwareOptions, &softwarePackages, &markers})
        list->erase(std::remove_if(list->begin(), list->end(), same), list->end());
    for (auto it = componentVersions.begin(); it != componentVersions.end();) {
        // erase returns the next valid iterator; stepping on from the erased one would be
        // undefined.
        it = same(it->first) ? componentVersions.erase(it) : std::next(it);
    }
    return *this;
}

// Searches the same four lists as Without, but not the component versions.
bool TesterProfile::Has(std::string_view option) const {
    const std::string upper = ToUpper(option);
    for (const auto* list : {&hardwareOptions, &softwareOptions, &softwarePackages, &markers}) {
        for (const std::string& entry : *list) {
            if (ToUpper(entry) == upper)
                return true;
        }
    }
    return false;
}

// Markers come first, then hardware and software options; packages are left out. For the cmw
// profile this gives "H110A,KM012,KM6000,KV110,KV110A", and with nothing to list "0".
std::string TesterProfile::OptionAnswer() const {
    std::string answer;
    for (const auto* list : {&markers, &hardwareOptions, &softwareOptions}) {
        for (const std::string& entry : *list) {
            if (!answer.empty())
                answer += ',';
            answer += entry;
        }
    }
    return answer.empty() ? "0" : answer;
}

namespace {

// Shared base of the makers below. makeState creates a new NrListState at each call, so two users
// of a profile do not share one.
TesterProfile NrListProfile() {
    TesterProfile profile;
    profile.addCommands = AddNrListCommands;
    profile.makeState = [] { return std::make_unique<NrListState>(); };
    return profile;
}

}  // namespace

TesterProfile CmwProfile() {
    TesterProfile profile = NrListProfile();
    profile.name = "cmw";
    profile.family = "cmw";
    profile.identity = {"Rohde&Schwarz", "CMW", "SIM100001", "3.7.171"};
    profile.hardwareOptions = {"H110A"};
    profile.softwareOptions = {"KM012", "KM6000", "KV110", "KV110A"};
    profile.softwarePackages = {"CMW_BASE", "CMW_GPRF_Gen", "CMW_NRSub6G_Meas"};
    profile.componentVersions = {
        {"CMW_BASE", "3.7.171"}, {"CMW_GPRF_Gen", "3.7.171"}, {"CMW_NRSub6G_Meas", "3.7.171"}};
    return profile;
}

// Starts from CmwProfile, so the firmware and software options follow any change there, while the
// component versions are written out again and must be kept in step by hand.
TesterProfile CmwH1Profile() {
    TesterProfile profile = CmwProfile();
    profile.name = "cmw-h1";
    profile.identity.serial = "SIM110001";
    profile.markers = {"CMW-H1"};
    profile.hardwareOptions.clear();
    profile.softwarePackages = {"CMW1xx_BASE", "CMW_GPRF_Gen", "CMW_NRSub6G_Meas"};
    profile.componentVersions = {
        {"CMW1xx_BASE", "3.7.171"}, {"CMW_GPRF_Gen", "3.7.171"}, {"CMW_NRSub6G_Meas", "3.7.171"}};
    return profile;
}

TesterProfile T6290Profile() {
    TesterProfile profile = NrListProfile();
    profile.name = "t6290";
    profile.family = "t6290";
    profile.identity = {"Welzek", "T6290", "SIM200001", "2.4.1"};
    profile.softwareOptions = {"KM6000"};
    profile.switchUnit = true;
    return profile;
}

namespace {

// Holds a function pointer rather than a profile, so the table can be constexpr and a profile is
// built only when asked for.
struct RegisteredProfile {
    const char* name;
    TesterProfile (*make)();
};

// Every profile of the library; a new model adds its line here.
constexpr RegisteredProfile kProfiles[] = {
    {"cmw", CmwProfile},
    {"cmw-h1", CmwH1Profile},
    {"t6290", T6290Profile},
    {"rv5410", Rv5410Profile},
    {"rv5410-single", Rv5410SingleProfile},
    {"kelpa-kx3517c", KelpaKx3517cProfile},
    {"kelpa-kx3517a", KelpaKx3517aProfile},
    {"kelpa-kx2861a", KelpaKx2861aProfile},
    {"kelpa-kx3520a", KelpaKx3520aProfile},
};

}  // namespace

// Any case matches, and an unknown name gives nullopt, which callers must check.
std::optional<TesterProfile> ProfileForModel(std::string_view model) {
    const std::string upper = ToUpper(model);
    for (const RegisteredProfile& entry : kProfiles) {
        if (ToUpper(entry.name) == upper)
            return entry.make();
    }
    return std::nullopt;
}

// Keeps the order of the table, which is also the order in the help text.
std::vector<std::string> ModelNames() {
    std::vector<std::string> names;
    for (const RegisteredProfile& entry : kProfiles)
        names.emplace_back(entry.name);
    return names;
}

}  // namespace kora::sim::tester
