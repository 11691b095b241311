// The RV5410 profiles, their program options, and the settings and faults a
// test sets on a model of them.
#include <memory>
#include <stdexcept>

#include "kora_sim/tester/model.h"
#include "kora_sim/tester/options.h"
#include "kora_sim/tester/rv5410.h"
#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester {

namespace {

// Has to be kept in step with ReadOption by hand: nothing ties the option names, field orders and
// the default COUNT of 1 given here to what it parses.
constexpr char kOptionsHelp[] = R"(RV5410 models (rv5410, rv5410-single):
  --load-polls K           "ESR0?" answers 0 for K polls after a load (default 2)
  --arm-polls K            "ESR2?" answers 0 for K polls after SNGLS (default 0)
  --run-polls K            a run answers "9" to its first K status polls
                           (default 3)
  --segment-status SEGMENT,STATUS
                           the status a segment (or *) ends a run with: 2
                           overdriven, 5 synchronisation error, 10, 12, ...
  --trigger-timeout COUNT  the next COUNT runs (or *) end with status 12
  --sequence-error PARAM,SEGMENT[,COUNT]
                           "SEQERR?" reports PARAM (ILVL, OLVL, STEP, LEN) for
                           SEGMENT in COUNT checks (default 1, or *)
  --load-status PACKAGE|STATUS[|COUNT]
                           the load status of packages whose name holds
                           PACKAGE ("" any) for COUNT queries (3 missing, 4, 5,
                           or another code)
  --never-load COUNT       the next COUNT loads never complete
  --result-values SEGMENT,GROUP,COUNT
                           a result reply (GROUP 101, 2 or 3) of a segment (or
                           *) with its first COUNT values only (0: empty)
  --package-file NAME[=VERSION]
                           a further waveform package file on the tester
  The engine's faults apply too: --never-complete COUNT (a run that never
  ends), --value SEGMENT,101|2|3,INDEX,VALUE (a result value), --answer,
  --short, --silence, --error-after; --without RVK31 takes the multi-port
  option away; --duration-factor and --reliability do nothing here.
)";

// The setters below take a TesterModel of whatever profile, so the state's type is known only at
// run time. A model of another family ends in the exception instead of being changed as if it were
// an RV5410.
Rv5410State& StateOf(ModelState& state) {
    auto* rv = dynamic_cast<Rv5410State*>(&state);
    if (rv == nullptr)
        throw std::logic_error("not a model of an RV5410 profile");
    return *rv;
}

// Asks Modify for the base type and casts inside, so a wrong model meets StateOf's own message.
// `change` gets a reference that it should use only during the call.
template <typename F>
void Change(TesterModel& model, F&& change) {
    model.Modify<ModelState>([&](ModelState& state) { change(StateOf(state)); });
}

// `*` becomes kEverySegment, the key that the result limits fall back on. A typed number must not
// be negative; use `segment` only when this returns true.
bool ReadSegment(const std::string& text, long& segment) {
    if (text == "*") {
        segment = kEverySegment;
        return true;
    }
    return ReadOptionLong(text, segment) && segment >= 0;
}

bool ReadPolls(const std::string& text, int& polls) {
    long value = 0;
    // The upper bound also keeps the cast to int below from losing digits.
    if (!ReadOptionLong(text, value) || value < 0 || value > 1000000)
        return false;
    polls = static_cast<int>(value);
    return true;
}

// Nothing is applied to a model here: each good option adds a setting, a closure that changes the
// model when it is called later. Bad goes with a text in `error` and adds no setting; NotOurs
// leaves the option for others to try. The closures capture by value, since the parsed texts end
// with this call.
ProfileOption ReadOption(const std::string& option, const std::string& value, TesterProfile& /*profile*/,
                         std::vector<ModelSetting>& settings, std::string& error) {
    const auto bad = [&](const char* what) {
        error = option + " needs " + what + ", not '" + value + "'";
        return ProfileOption::Bad;
    };
    // `--load-status` is split at '|', so a package name in it may hold commas.
    const std::vector<std::string> f = SplitOptionValue(value, option == "--load-status" ? '|' : ',');
    if (option == "--load-polls" || option == "--arm-polls" || option == "--run-polls") {
        int polls = 0;
        if (!ReadPolls(value, polls))
            return bad("a number of polls");
        // One closure serves the three options and picks the field by name when it runs, so each
        // option changes its own count and leaves the other two alone.
        settings.push_back([option, polls](TesterModel& m) {
            Change(m, [&](Rv5410State& s) {
                (option == "--load-polls" ? s.polls.load : option == "--arm-polls" ? s.polls.arm : s.polls.run) =
                    polls;
            });
        });
    } else if (option == "--segment-status") {
        long segment = 0, status = 0;
        if (f.size() != 2 || !ReadSegment(f[0], segment) || !ReadOptionLong(f[1], status) || status < 0 ||
            status > 99)
            return bad("SEGMENT,STATUS");
        settings.push_back(
            [segment, status](TesterModel& m) { SetSegmentStatus(m, segment, static_cast<int>(status)); });
    } else if (option == "--trigger-timeout" || option == "--never-load") {
        int count = 0;
        if (!ReadOptionCount(value, count))
            return bad("a count or *");
        if (option == "--trigger-timeout")
            settings.push_back([count](TesterModel& m) { TimeOutTrigger(m, count); });
        else
            settings.push_back([count](TesterModel& m) { NeverCompleteLoads(m, count); });
    } else if (option == "--sequence-error") {
        long segment = 0;
        int count = 1;
        // The name is read before the field count is tested, hence the guard for an empty list.
        // Upper case lets "ilvl" pass the comparison below.
        const std::string parameter = f.empty() ? std::string() : ToUpper(f[0]);
        if (f.size() < 2 || f.size() > 3 ||
            (parameter != "ILVL" && parameter != "OLVL" && parameter != "STEP" && parameter != "LEN") ||
            !ReadOptionLong(f[1], segment) || segment < 0 || (f.size() == 3 && !ReadOptionCount(f[2], count)))
            return bad("PARAM,SEGMENT[,COUNT]");
        settings.push_back([parameter, segment, count](TesterModel& m) {
            ForceSequenceError(m, parameter, segment, count);
        });
    } else if (option == "--load-status") {
        long status = 0;
        int count = 1;
        if (f.size() < 2 || f.size() > 3 || !ReadOptionLong(f[1], status) || status < 0 || status > 99 ||
            (f.size() == 3 && !ReadOptionCount(f[2], count)))
            return bad("PACKAGE|STATUS[|COUNT]");
        settings.push_back([package = f[0], status, count](TesterModel& m) {
            ForceLoadStatus(m, package, static_cast<int>(status), count);
        });
    } else if (option == "--result-values") {
        long segment = 0, group = 0, count = 0;
        if (f.size() != 3 || !ReadSegment(f[0], segment) || !ReadOptionLong(f[1], group) ||
            (group != kRv5410Modulation && group != kRv5410Mask && group != kRv5410BandwidthAclr) ||
            !ReadOptionLong(f[2], count) || count < 0)
            return bad("SEGMENT,GROUP,COUNT");
        // The count was tested as not negative above, so the cast to std::size_t cannot turn it
        // into a huge limit.
        settings.push_back([segment, group, count](TesterModel& m) {
            LimitResultValues(m, segment, static_cast<int>(group), static_cast<std::size_t>(count));
        });
    } else if (option == "--package-file") {
        // The first '=' splits the value, so a version may hold further ones: "A=2=b" gives name
        // "A" and version "2=b". Without '=' the whole value is the name and the version is
        // "1.00".
        const std::size_t equals = value.find('=');
        const std::string name = value.substr(0, equals);
        if (name.empty())
            return bad("NAME[=VERSION]");
        const std::string version = equals == std::string::npos ? "1.00" : value.substr(equals + 1);
        settings.push_back([name, version](TesterModel& m) { AddPackageFile(m, name, version); });
    } else {
        return ProfileOption::NotOurs;
    }
    return ProfileOption::Taken;
}

}  // namespace

TesterProfile Rv5410Profile() {
    TesterProfile profile;
    profile.name = "rv5410";
    profile.family = "rv5410";
    profile.identity = {"MORGAL", "RV5410", "SIM0001", "1.00"};
    profile.softwareOptions = {"RVK31"};
    profile.identityListsOptions = true;
    profile.inputBufferSize = 4096;
    profile.addCommands = AddRv5410Commands;
    // Each call makes a fresh state, so models built from one profile share no segments, loads or
    // faults.
    profile.makeState = [] { return std::make_unique<Rv5410State>(); };
    profile.readOption = ReadOption;
    profile.optionsHelp = kOptionsHelp;
    return profile;
}

// Built from the full profile, so a change there reaches both. Without RVK31, SEQSGPORT takes one
// generator port for a segment.
TesterProfile Rv5410SingleProfile() {
    TesterProfile profile = Rv5410Profile();
    profile.name = "rv5410-single";
    profile.Without("RVK31");
    return profile;
}

// Replaces all three counts at once. A load or run already started keeps the counts it copied, so
// the change shows from the next one on.
void SetRv5410Polls(TesterModel& model, Rv5410Polls polls) {
    Change(model, [&](Rv5410State& s) { s.polls = polls; });
}

// One status for each key: setting a segment again replaces the earlier status.
void SetSegmentStatus(TesterModel& model, long segment, int status) {
    Change(model, [&](Rv5410State& s) { s.faults.segmentStatus[segment] = status; });
}

// Sets the count and does not add to it, so a second call replaces whatever was left of the first.
void TimeOutTrigger(TesterModel& model, int runs) {
    Change(model, [&](Rv5410State& s) { s.faults.triggerTimeOutRuns = runs; });
}

// Entries add up, and each has its own count. One shows only after a whole "SEQERR?" has taken it
// up; a parameter query alone does not start it.
void ForceSequenceError(TesterModel& model, std::string parameter, long segment, int checks) {
    Change(model, [&](Rv5410State& s) {
        s.faults.sequenceErrors.push_back({ToUpper(parameter), segment, checks});
    });
}

// Adds an entry behind the earlier ones, so when two match the same package the older is tried
// first.
void ForceLoadStatus(TesterModel& model, std::string package, int status, int count) {
    Change(model, [&](Rv5410State& s) { s.faults.loadStatuses.push_back({std::move(package), status, count}); });
}

void NeverCompleteLoads(TesterModel& model, int count) {
    Change(model, [&](Rv5410State& s) { s.faults.neverCompleteLoads = count; });
}

// A later limit for the same segment and group replaces the earlier one. One for a single segment
// goes before one for every segment.
void LimitResultValues(TesterModel& model, long segment, int group, std::size_t count) {
    Change(model, [&](Rv5410State& s) { s.faults.resultValues[{segment, group}] = count; });
}

// Puts the file on the tester without loading it; FILE:LOAD still has to follow. A name already
// present gets the new version.
void AddPackageFile(TesterModel& model, std::string name, std::string version) {
    Change(model, [&](Rv5410State& s) { s.packageFiles[std::move(name)] = std::move(version); });
}

}  // namespace kora::sim::tester
