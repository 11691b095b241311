// The Kelpa profiles: the four models, their state, their set-up and the
// program options of their own.
#include <stdexcept>

#include "kelpa_internal.h"
#include "kora_sim/tester/kelpa.h"
#include "kora_sim/tester/model.h"
#include "kora_sim/tester/options.h"
#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester {

namespace {

// One row per model, found by VariantOf. A new model needs a row here, or it silently gets the
// values of the first.
constexpr KelpaVariant kVariants[] = {
    {KelpaModel::Kx3517c, "kelpa-kx3517c", "KX3517C", true, false, false},
    {KelpaModel::Kx3517a, "kelpa-kx3517a", "KX3517A", false, false, false},
    {KelpaModel::Kx2861a, "kelpa-kx2861a", "KX2861A", false, false, true},
    {KelpaModel::Kx3520a, "kelpa-kx3520a", "KX3520A", false, true, false},
};

// The profile's state maker, which carries the set-up until the model is made.
struct KelpaStateMaker {
    KelpaModel model;
    KelpaSetup setup;
    // Copies the set-up into the new state, so the maker can be called again and a running model's
    // changes do not flow back into the profile.
    std::unique_ptr<ModelState> operator()() const { return std::make_unique<KelpaState>(model, setup); }
};

// The defaults named here are only text. Whoever changes one in the code has to change it here as
// well.
const char kKelpaUsage[] = R"(Kelpa testers (--model kelpa-kx3517c, kelpa-kx3517a, kelpa-kx2861a or
kelpa-kx3520a): the maker and model with --idn, the firmware with --firmware,
the licences ("SYST:LIC:EXT:LIST?") with --sw-options and --without.
  --catalogue LIST         waveforms in the ARB memory, comma-separated ("" for
                           none; default the seven 5GNR_DL_<n>MHZ_QAM64.WFM)
  --stored-file NAME=ID    a waveform file in C:\NVARB\ and the id that
                           "MMEM:HEAD:ID?" answers for it (repeatable)
  --alignment S,T0,T1      seconds since the last alignment, the temperature
                           then and now (default 3600,30.0,30.2)
  --alignment-result N     the "CAL:ALL?" answer (default 0, passed)
  --alignment-polls COUNT  "VANT:SYST:OPC?" answers 0 COUNT times after
                           "CAL:ALL" (default 1; * never done)
  --calibration-polls COUNT
                           the operation condition stays odd COUNT polls after
                           the Tarso's "CAL:NPEN" (default 2; * never done)
  --source-power-drift on|off
                           ":SOUR:POW?" answers differ at every query
  --running-polls N        "STAT:OPER:COND?" answers 48 N times after INIT
                           (default 2; the engine's --never-complete: for ever)
  --power-offset DB        channel power = the analysis's expected power + DB
                           (default 0.15)
  --bandwidth-mhz N        the bandwidth of the signal the handset sends, in
                           MHz, behind the OBW and mask values: a Kelpa is
                           told frequencies only and measures the signal it
                           is sent, so set the station's NR_CH_BANDWIDTH here
                           (default: the bandwidth the analyzer settings or a
                           source waveform's name give, else 20)
  --block-fault KIND[|PATTERN[|COUNT]]
                           the block answer of a matching query (default
                           FETC:LSEQ?) goes wrong: no-hash (comma text),
                           not-digit, one-byte, truncated-header, oversize
                           (999999999 bytes announced), short-data (half the
                           bytes), ragged (3 bytes more than whole doubles)
  --count-fault KIND[|DELTA[|PATTERN[|COUNT]]]
                           a count of the list answer disagrees with the
                           numbers sent: acquisitions, analyses, values (the
                           first acquisition's, the first record's, + DELTA),
                           truncate (the last DELTA numbers left out), extra
                           (DELTA zeros more)
  --refuse-arm COUNT       "INIT:LSEQ:ARM?" answers 0 COUNT times (* always)
  The engine's --value takes ACQUISITION,RESULT,INDEX,VALUE with RESULT one of
  POW, MOD, ACLR, SEM, OBW, ULBWPSummary, PuschDmrsEvm; --reliability takes
  ACQUISITION,ACQUISITIONCODE,RECORDCODE.
)";

// Handles one option per call and writes it into the set-up that the profile's state maker
// carries, so it takes effect for models made afterwards. Values are checked before they are
// stored, so a refused option leaves the set-up as it was. An option it does not know comes back
// as NotOurs with the error untouched.
ProfileOption ReadKelpaOption(const std::string& option, const std::string& value, TesterProfile& profile,
                              std::vector<ModelSetting>& /*settings*/, std::string& error) {
    KelpaSetup& setup = KelpaSetupOf(profile);
    // Sets the error and gives Bad in one go, so that a branch can refuse with a single return.
    const auto bad = [&](const char* what) {
        error = option + " needs " + what + ", not '" + value + "'";
        return ProfileOption::Bad;
    };
    long whole = 0;
    int count = 0;
    if (option == "--catalogue") {
        // The option replaces the default list instead of adding to it. Blank names are skipped,
        // so an empty value leaves no waveforms and "A.WFM,,B.WFM" leaves two.
        setup.catalogue.clear();
        for (const std::string& name : SplitOptionValue(value, ',')) {
            if (!Trim(name).empty())
                setup.catalogue.emplace_back(Trim(name));
        }
    } else if (option == "--stored-file") {
        // Splits at the last '=', so a name may contain one: "a=b.wfm=7" stores the name "a=b.wfm"
        // with id 7. Giving a name again replaces its id.
        const std::size_t equals = value.rfind('=');
        if (equals == std::string::npos || equals == 0 || !ReadOptionLong(value.substr(equals + 1), whole))
            return bad("NAME=ID");
        setup.storedFiles[value.substr(0, equals)] = whole;
    } else if (option == "--alignment") {
        const std::vector<std::string> f = SplitOptionValue(value, ',');
        // The size is tested before each index, so a value with too few parts yields nullopt here
        // and is refused below.
        const std::optional<double> t0 = f.size() == 3 ? ParseNumber(f[1]) : std::nullopt;
        const std::optional<double> t1 = f.size() == 3 ? ParseNumber(f[2]) : std::nullopt;
        if (f.size() != 3 || !ReadOptionLong(f[0], whole) || whole < 0 || !t0 || !t1)
            return bad("SECONDS,TEMPERATURE,TEMPERATURE");
        setup.alignment = {whole, *t0, *t1};
    } else if (option == "--alignment-result") {
        if (!ReadOptionLong(value, whole))
            return bad("a number");
        setup.alignmentResult = static_cast<int>(whole);
    } else if (option == "--alignment-polls" || option == "--calibration-polls" || option == "--refuse-arm") {
        // The three options share one reading and differ only in the field that the count goes to.
        if (!ReadOptionCount(value, count))
            return bad("a count or *");
        (option == "--alignment-polls"      ? setup.alignmentPolls
         : option == "--calibration-polls" ? setup.calibrationPolls
                                           : setup.armRefusals) = count;
    } else if (option == "--running-polls") {
        if (!ReadOptionLong(value, whole) || whole < 0 || whole > 1000000)
            return bad("a count");
        setup.runningPolls = static_cast<int>(whole);
    } else if (option == "--source-power-drift") {
        if (value != "on" && value != "off")
            return bad("on or off");
        setup.sourcePowerDrifts = value == "on";
    } else if (option == "--power-offset" || option == "--bandwidth-mhz") {
        const std::optional<double> number = ParseNumber(value);
        // Only the bandwidth has limits, 0 to 400; the power offset may be any number, also a
        // negative one.
        if (!number || (option == "--bandwidth-mhz" && (*number < 0 || *number > 400)))
            return bad("a number");
        (option == "--power-offset" ? setup.powerOffsetDb : setup.bandwidthMhz) = *number;
    } else if (option == "--block-fault") {
        static constexpr std::pair<const char*, KelpaBlockFault::Kind> kinds[] = {
            {"no-hash", KelpaBlockFault::Kind::NoHash},
            {"not-digit", KelpaBlockFault::Kind::NotDigit},
            {"one-byte", KelpaBlockFault::Kind::OneByte},
            {"truncated-header", KelpaBlockFault::Kind::TruncatedHeader},
            {"oversize", KelpaBlockFault::Kind::OversizeLength},
            {"short-data", KelpaBlockFault::Kind::ShortData},
            {"ragged", KelpaBlockFault::Kind::RaggedLength},
        };
        const std::vector<std::string> f = SplitOptionValue(value, '|');
        KelpaBlockFault fault;
        // A name that is not in the table leaves the kind at None, which the next check refuses.
        for (const auto& [name, kind] : kinds) {
            if (f[0] == name)
                fault.kind = kind;
        }
        // The count is read inside the condition, and only when there is a third part.
        // "oversize|FETC:LSEQ?|2" thus gives OversizeLength, that pattern and a count of 2, while
        // parts left out keep the defaults of the fault.
        if (fault.kind == KelpaBlockFault::Kind::None || f.size() > 3 || (f.size() == 3 && !ReadOptionCount(f[2], count)))
            return bad("KIND[|PATTERN[|COUNT]]");
        if (f.size() >= 2)
            fault.pattern = f[1];
        if (f.size() == 3)
            fault.count = count;
        setup.blockFault = fault;
    } else if (option == "--count-fault") {
        static constexpr std::pair<const char*, KelpaCountFault::Kind> kinds[] = {
            {"acquisitions", KelpaCountFault::Kind::Acquisitions},
            {"analyses", KelpaCountFault::Kind::Analyses},
            {"values", KelpaCountFault::Kind::Values},
            {"truncate", KelpaCountFault::Kind::Truncate},
            {"extra", KelpaCountFault::Kind::Extra},
        };
        const std::vector<std::string> f = SplitOptionValue(value, '|');
        KelpaCountFault fault;
        for (const auto& [name, kind] : kinds) {
            if (f[0] == name)
                fault.kind = kind;
        }
        // A missing delta means 1, whereas one that is given but does not parse stays empty and is
        // refused. "values|-2" gives a delta of -2.
        const std::optional<double> delta = f.size() >= 2 ? ParseNumber(f[1]) : std::optional<double>(1);
        if (fault.kind == KelpaCountFault::Kind::None || f.size() > 4 || !delta ||
            (f.size() == 4 && !ReadOptionCount(f[3], count)))
            return bad("KIND[|DELTA[|PATTERN[|COUNT]]]");
        fault.delta = *delta;
        if (f.size() >= 3)
            fault.pattern = f[2];
        if (f.size() == 4)
            fault.count = count;
        setup.countFault = fault;
    } else {
        return ProfileOption::NotOurs;
    }
    return ProfileOption::Taken;
}

}  // namespace

// The reference points into the static table, so it stays valid for as long as the program runs.
const KelpaVariant& VariantOf(KelpaModel model) {
    for (const KelpaVariant& variant : kVariants) {
        if (variant.model == model)
            return variant;
    }
    return kVariants[0];
}

// Copies the catalogue, the stored files and the alignment out of the set-up, because these change
// while the model runs and the set-up keeps their starting values.
KelpaState::KelpaState(KelpaModel model, KelpaSetup setupIn)
    : variant(VariantOf(model)), setup(std::move(setupIn)) {
    catalogue = setup.catalogue;
    // The key is the whole path in upper case: "a.wfm" becomes "C:\NVARB\A.WFM", so a lookup has
    // to convert its name the same way. The file has an id but no content.
    for (const auto& [name, id] : setup.storedFiles)
        files[ToUpper("C:\\NVARB\\" + name)] = {std::string(), id};
    alignment = setup.alignment;
    TakeFaultCounts();
}

// Refills the counters of remaining faults from the set-up. A kind of None gives 0 whatever its
// count says, so a leftover count cannot set off a fault.
void KelpaState::TakeFaultCounts() {
    blockFaultsLeft = setup.blockFault.kind == KelpaBlockFault::Kind::None ? 0 : setup.blockFault.count;
    countFaultsLeft = setup.countFault.kind == KelpaCountFault::Kind::None ? 0 : setup.countFault.count;
    armRefusalsLeft = setup.armRefusals;
}

// Moves the reference point to now: 3600 seconds with 30.0 and 30.2 degrees becomes 0 seconds with
// 30.2 and 30.2. The set-up keeps the old values.
void KelpaState::AlignmentDone() {
    alignment.secondsSinceLast = 0;
    alignment.temperatureAtLast = alignment.temperatureNow;
}

// Clears the set-up itself and not just the counters, as the next TakeFaultCounts would otherwise
// bring the faults back. Poll counts and the alignment result stay as they are.
void KelpaState::ClearFaults() {
    setup.blockFault = {};
    setup.countFault = {};
    setup.armRefusals = 0;
    TakeFaultCounts();
}

// Applies a change to the set-up of a model that already exists and then refills the fault
// counters, so faults already used up start over even if the change did not touch them. The
// catalogue, the stored files and the alignment are copied only in the constructor, so changing
// those in the set-up does not alter the state's copies.
void ChangeKelpaSetup(TesterModel& model, const std::function<void(KelpaSetup&)>& change) {
    model.Modify<ModelState>([&](ModelState& state) {
        // The model may belong to another family; the cast finds that out before the change is
        // run.
        auto* kelpa = dynamic_cast<KelpaState*>(&state);
        if (kelpa == nullptr)
            throw std::logic_error("not a model of a Kelpa profile");
        change(kelpa->setup);
        kelpa->TakeFaultCounts();
    });
}

// Puts the settings and the run back to their starting values. The catalogue, files, alignment,
// set-up and fault counters are left alone, so they outlast a reset. A new setting that a reset
// should undo has to be added here.
void KelpaState::Reset() {
    binary = false;
    swapped = false;
    instrument = "SA";
    selectedWaveform.clear();
    arbOn = false;
    feedInput.clear();
    feedOutput.clear();
    mpadOn = false;
    mpadInput.clear();
    mpadOutputBitmap = 0;
    corrections.clear();
    correctionsOn = false;
    settings.clear();
    analyzerList.reset();
    sourceList.reset();
    sourceListOn = false;
    sourceTriggers = 0;
    run = KelpaRun{};
}

// Fills in a profile from the model's row in the table. The set-up travels inside the state maker,
// where ReadKelpaOption can still change it before a model is made.
TesterProfile KelpaProfile(KelpaModel model, KelpaSetup setup) {
    const KelpaVariant& variant = VariantOf(model);
    TesterProfile profile;
    profile.name = variant.profileName;
    profile.family = "kelpa";
    // Drops the first two letters of the model: "KX3517C" gives "3517C", and the identity below
    // then holds "SIM3517C1".
    const std::string digits = std::string(variant.modelField).substr(2);
    profile.identity = {"Danvik Technologies", variant.modelField, "SIM" + digits + "1",
                        variant.tarso ? "E.14.20" : "A.12.70"};
    profile.softwareOptions = {"KW2034A-D24"};
    if (variant.model == KelpaModel::Kx2861a || variant.tarso)
        profile.softwareOptions.emplace_back("KW6120NR4E");
    profile.dialect.relativeHeaders = true;
    profile.dialect.digitsInMnemonics = true;
    profile.dialect.signedErrorNumbers = true;
    profile.addCommands = kelpa::AddCommands;
    // This must stay a plain KelpaStateMaker. KelpaSetupOf asks for exactly that type, so wrapping
    // it in a lambda would make the lookup fail.
    profile.makeState = KelpaStateMaker{model, std::move(setup)};
    profile.readOption = ReadKelpaOption;
    profile.optionsHelp = kKelpaUsage;
    return profile;
}

// The reference points into the profile's own state maker and holds only until that is replaced or
// the profile ends. Changes made through it do not reach a model that already exists;
// ChangeKelpaSetup is for those.
KelpaSetup& KelpaSetupOf(TesterProfile& profile) {
    KelpaStateMaker* maker = profile.makeState.target<KelpaStateMaker>();
    if (maker == nullptr)
        throw std::invalid_argument("the profile " + profile.name + " is not a Kelpa profile");
    return maker->setup;
}

// This and the next three leave out the set-up and so start from its default.
TesterProfile KelpaKx3517cProfile() {
    return KelpaProfile(KelpaModel::Kx3517c);
}
TesterProfile KelpaKx3517aProfile() {
    return KelpaProfile(KelpaModel::Kx3517a);
}
TesterProfile KelpaKx2861aProfile() {
    return KelpaProfile(KelpaModel::Kx2861a);
}
TesterProfile KelpaKx3520aProfile() {
    return KelpaProfile(KelpaModel::Kx3520a);
}

}  // namespace kora::sim::tester
