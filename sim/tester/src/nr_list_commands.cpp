// The command tables of the CMW and T6290 models: one set of handlers, with
// the rows that differ between the models chosen by the profile.
#include <cmath>

#include "kora_sim/tester/errors.h"
#include "kora_sim/tester/nr_list_state.h"
#include "kora_sim/tester/profile.h"

namespace kora::sim::tester {

namespace {

// One bound serves the generator's entry numbers, its list start and stop, the segment suffix and
// the measurement range. Changing it moves all of them together, which keeps generator entry n and
// segment n equally reachable.
constexpr long kMaxSegments = 2000;
// Counts points, not parameters. A table command carries one name and two numbers per point, so
// the largest one has 1 + 2 * 1000 = 2001 parameters.
constexpr long kMaxTablePoints = 1000;
constexpr std::size_t kMaxTableName = 63;
// The same two frequency limits apply to generator entries, the measurement, the segments, phase
// compensation and correction tables, so a frequency that one of them takes is within range for
// the others too.
constexpr double kMinFrequencyHz = 1e6;
constexpr double kMaxFrequencyHz = 8e9;

// Hands out a reference, so what a handler writes through it lands in the state that later
// commands and fetches read. Handlers look it up on each call and keep no state of their own.
NrListState& S(CommandContext& c) {
    return c.StateAs<NrListState>();
}

// What a profile's table holds beyond the common rows.
struct Variant {
    // Read mostly while the tables are built: it decides which rows exist and whether the
    // switch-unit rows carry "CMWS:" in their names. The segment set-up also reads it when it
    // runs, to allow a 13th parameter.
    bool cmw = false;         // the CMW command forms (else the T6290's)
    // Independent of the family. The switch-unit rows are added whether this is true or not; it is
    // looked at when a command runs and only changes the answer, so such a command is known but
    // refused on a tester without the unit.
    bool switchUnit = false;  // switch-unit connectors and groups exist
};

// Either the profile's own flag or the option is enough for the switch unit. The family is
// compared exactly, so a profile with any other family text gets the T6290 rows.
Variant VariantOf(const TesterProfile& profile) {
    Variant variant;
    variant.cmw = profile.family == "cmw";
    variant.switchUnit = profile.switchUnit || profile.Has("CMW-H1");
    return variant;
}

// --- parameter readers of this family ------------------------------------------

std::optional<std::string> Spacing(CommandContext& c, std::size_t i) {
    return c.Choice(i, {"S15K", "S30K", "S60K"});
}

// The words carry the bandwidth as three digits with leading zeros. The emission-mask command
// builds a word of the same shape from its numeric suffix, so the two spellings have to stay in
// step.
std::optional<std::string> Bandwidth(CommandContext& c, std::size_t i) {
    return c.Choice(
        i, {"B005", "B010", "B015", "B020", "B025", "B030", "B040", "B050", "B060", "B080", "B090", "B100"});
}

// Only the measurement-wide PUSCH command passes withAuto. The segment commands have to name a
// definite modulation, so AUTO is not in their list.
std::optional<std::string> Modulation(CommandContext& c, std::size_t i, bool withAuto) {
    if (withAuto)
        return c.Choice(i, {"AUTO", "BPSK", "QPSK", "Q16", "Q64", "Q256"});
    return c.Choice(i, {"BPSK", "QPSK", "Q16", "Q64", "Q256"});
}

std::optional<std::string> Duplex(CommandContext& c, std::size_t i) {
    return c.Choice(i, {"FDD", "TDD"});
}

// A word made of a fixed prefix and a number ("OB78", "NS01", "MS0", "BWP0").
std::optional<std::string> PrefixedNumber(CommandContext& c, std::size_t i, std::string_view prefix,
                                          std::size_t digitsMin, std::size_t digitsMax) {
    // Upper-casing before the tests makes the prefix match in either case, and the upper-case word
    // is also what is returned: "ob78" is kept as "OB78".
    const std::string word = ToUpper(c.Raw(i));
    if (word.empty()) {
        c.Error(kMissingParameter);
        return std::nullopt;
    }
    // The lengths are unsigned, so a word shorter than the prefix must not be subtracted from
    // directly. With prefix "OB", "OB78" gives 4 - 2 = 2 digits, while "O" gives 1 - 1 = 0 instead
    // of a huge number.
    const std::size_t digits = word.size() - std::min(word.size(), prefix.size());
    bool ok = word.compare(0, prefix.size(), prefix) == 0 && digits >= digitsMin && digits <= digitsMax;
    // Everything after the prefix has to be a digit, so "OB7A" fails here although its length
    // fits. The cast matters because std::isdigit is undefined for negative char values.
    for (std::size_t k = prefix.size(); ok && k < word.size(); ++k)
        ok = std::isdigit(static_cast<unsigned char>(word[k])) != 0;
    if (!ok) {
        c.Error(kIllegalParameterValue);
        return std::nullopt;
    }
    return word;
}

std::optional<std::string> Band(CommandContext& c, std::size_t i) {
    // One to three digits are guaranteed from here on, so std::stol below has something to parse
    // and cannot overflow. The word is kept as sent, apart from its case: "OB078" passes as 78 but
    // stays "OB078".
    std::optional<std::string> band = PrefixedNumber(c, i, "OB", 1, 3);
    // The digit count alone would let 0 and 256 to 999 through, so the number itself is checked
    // against 1 to 255.
    if (band && (std::stol(band->substr(2)) < 1 || std::stol(band->substr(2)) > 255)) {
        c.Error(kIllegalParameterValue);
        return std::nullopt;
    }
    return band;
}

// A connector the tester has: its own RF connectors always; the switch unit's
// connectors (and, where `groups`, its groups) when it has one.
std::optional<std::string> Port(CommandContext& c, std::size_t i, const Variant& variant, bool groups) {
    // The result is the upper-case name. It is also used as part of the key for correction-table
    // activations, so one connector spelled in two cases still leads to one entry.
    const std::string name = ToUpper(c.Raw(i));
    if (name.empty()) {
        c.Error(kMissingParameter);
        return std::nullopt;
    }
    // The tester's own connectors are tried first and do not depend on the variant, so they work
    // with and without a switch unit.
    if (IsRfConnector(name))
        return name;
    // A name that is well formed but needs the switch unit gets the hardware error, while an
    // unknown name gets the illegal-value error at the end. Where groups is false, a group name
    // counts as unknown, even on a tester that has the unit.
    if (IsSwitchConnector(name) || (groups && IsSwitchGroup(name))) {
        if (variant.switchUnit)
            return name;
        c.Error(kHardwareMissing);
        return std::nullopt;
    }
    c.Error(kIllegalParameterValue);
    return std::nullopt;
}

std::optional<std::string> Converter(CommandContext& c, std::size_t i, std::string_view direction) {
    // Any direction other than "TX" selects the receive converters. Route passes "TX" for the
    // generator and "RX" for the measurement.
    if (direction == "TX")
        return c.Choice(i, {"TX1", "TX2", "TX3", "TX4"});
    return c.Choice(i, {"RX1", "RX2", "RX3", "RX4"});
}

// "<connector>,<converter>": the generator's route takes connector groups too.
template <typename Store>
CommandHandler Route(const Variant& variant, bool groups, const char* direction, Store store) {
    // The variant is captured by value because the handler runs after AddNrListCommands has
    // returned and its local variant is gone. The direction is kept as a bare pointer, so callers
    // have to pass text that lives as long as the handler, such as a string literal.
    return [variant, groups, direction, store](CommandContext& c) {
        if (!c.ParameterCount(2, 2))
            return;
        const auto port = Port(c, 0, variant, groups);
        // The converter is read only after a valid connector, and the store runs only when both
        // are valid. A bad converter therefore leaves the old connector in place as well.
        const auto converter = port ? Converter(c, 1, direction) : std::nullopt;
        if (converter)
            store(S(c), *port, *converter);
    };
}

// Reads the eight parameters from `first` on, in order. The result is returned only when all eight
// were read, so a caller never stores a partly filled set.
std::optional<std::array<bool, 8>> EightSwitches(CommandContext& c, std::size_t first) {
    std::array<bool, 8> usage{};
    for (std::size_t k = 0; k < 8; ++k) {
        const std::optional<bool> on = c.OnOff(first + k);
        if (!on)
            return std::nullopt;
        usage[k] = *on;
    }
    return usage;
}

// Joins the switches in slot order with commas and no trailing one. With only the first slot on,
// the text is "ON,OFF,OFF,OFF,OFF,OFF,OFF,OFF".
std::string UsageText(const std::array<bool, 8>& usage) {
    std::string text;
    for (std::size_t k = 0; k < usage.size(); ++k)
        text += (k > 0 ? "," : "") + std::string(usage[k] ? "ON" : "OFF");
    return text;
}

// A switch-unit command: a model without the switch unit answers it with
// -241 and changes nothing.
CommandHandler SwitchUnitOnly(const Variant& variant, CommandHandler handler) {
    // The hardware check wraps the whole handler and runs before it looks at a parameter or a
    // suffix. Without the switch unit, a malformed command thus gets the hardware error too, and
    // no segment entry is created by SegmentOf.
    return [variant, handler = std::move(handler)](CommandContext& c) {
        if (!variant.switchUnit) {
            c.Error(kHardwareMissing);
            return;
        }
        handler(c);
    };
}

// A setting kept in one field.
template <typename Read, typename Store>
CommandHandler Setting(Read read, Store store) {
    // The common pattern for one-value commands: check the count, read parameter 0, then store.
    // The reader returns an optional, and without a value the store is skipped, so the old setting
    // survives a bad command.
    return [read, store](CommandContext& c) {
        if (!c.ParameterCount(1, 1))
            return;
        // This tests whether a value was read, not the value itself. For an ON|OFF reader, an
        // optional holding false still counts as read, so OFF is stored like ON.
        if (auto value = read(c, 0))
            store(S(c), *value);
    };
}

// Takes a pointer to a bool member of Generator, so one handler body serves the switches that
// differ only in the field they set.
CommandHandler GeneratorSwitch(bool Generator::*field) {
    return Setting([](CommandContext& c, std::size_t i) { return c.OnOff(i); },
                   [field](NrListState& s, bool value) { s.generator.*field = value; });
}

// The eleven values of a PUSCH allocation: modulation (or AUTO), "A", ON|OFF,
// RB count, RB start, symbols, start symbol, DMRS type, DMRS length, the
// DMRS value, the type-A position.
bool ReadPusch(CommandContext& c, bool withAuto, Segment* segment, std::vector<std::string>* raw) {
    // Fills whichever targets the caller passes and returns false without touching them when a
    // check fails. The segment command passes a segment, the measurement-wide command the list of
    // raw words.
    if (!c.ParameterCount(11, 11))
        return false;
    // Each value is read only if the one before it was, so reading stops at the first bad
    // parameter and a test of the last one covers the whole chain. The conditions test for
    // presence: hopping OFF is an optional holding false and lets the chain go on.
    const auto modulation = Modulation(c, 0, withAuto);
    const auto mapping = modulation ? c.Choice(1, {"A", "B"}) : std::nullopt;
    const auto hopping = mapping ? c.OnOff(2) : std::nullopt;
    const auto rbCount = hopping ? c.Integer(3, 1, 273) : std::nullopt;
    const auto rbStart = rbCount ? c.Integer(4, 0, 272) : std::nullopt;
    const auto symbols = rbStart ? c.Integer(5, 1, 14) : std::nullopt;
    const auto startSymbol = symbols ? c.Integer(6, 0, 13) : std::nullopt;
    const auto dmrsType = startSymbol ? c.Choice(7, {"T1", "T2"}) : std::nullopt;
    const auto dmrsLength = dmrsType ? c.Choice(8, {"SINGle", "DOUBle"}) : std::nullopt;
    const auto dmrsValue = dmrsLength ? c.Integer(9, 0, 3) : std::nullopt;
    const auto position = dmrsValue ? c.Integer(10, 2, 3) : std::nullopt;
    if (!position)
        return false;
    // Each value can be in range while the block still runs past the last resource block. Start
    // 200 with count 73 gives 273 and fits; start 200 with count 74 gives 274 and is refused.
    if (*rbStart + *rbCount > 273) {
        c.Error(kDataOutOfRange);
        return false;
    }
    if (segment != nullptr) {
        segment->modulation = *modulation;
        segment->rbCount = *rbCount;
        segment->rbStart = *rbStart;
        segment->symbols = *symbols;
        segment->startSymbol = *startSymbol;
        segment->dmrsValue = *dmrsValue;
        segment->typeAPosition = *position;
    }
    // Clearing happens only after all checks, so a refused command keeps the previous list. The
    // modulation is stored as the reader returned it, the other ten words as they were sent.
    if (raw != nullptr) {
        raw->clear();
        for (std::size_t i = 0; i < 11; ++i)
            raw->push_back(i == 0 ? *modulation : c.Raw(i));
    }
    return true;
}

// The segment a "...SEGM<n>..." command addresses (created on first use).
Segment* SegmentOf(CommandContext& c) {
    // An index that SuffixIn does not accept yields a null pointer, which callers must test before
    // use. The entry appears even if the rest of the command then fails, so an entry in the map
    // does not prove that the segment was set up; the `set` flag does.
    const std::optional<long> index = c.SuffixIn(0, 1, kMaxSegments);
    return index ? &S(c).segments[*index] : nullptr;
}

// --- the generator ------------------------------------------------------------

void AddGenerator(CommandTable& t, const Variant& v) {
    // The generator's route allows connector groups, where the measurement's route does not; that
    // is the `true` here against the `false` there.
    t.Add("ROUTe:GPRF:GENerator:SCENario:SALone",
          Route(v, true, "TX", [](NrListState& s, const std::string& port, const std::string& converter) {
              s.generator.connector = port;
              s.generator.converter = converter;
          }));
    t.Add("SOURce:GPRF:GENerator:RFSettings:EATTenuation",
          Setting([](CommandContext& c, std::size_t i) { return c.Number(i, -50, 90); },
                  [](NrListState& s, double value) { s.generator.externalAttenuationDb = value; }));
    t.Add("SOURce:GPRF:GENerator:BBMode",
          Setting(
              [](CommandContext& c, std::size_t i) {
                  return c.Choice(i, {"CW", "ARB"});
              },
              [](NrListState& s, const std::string& value) { s.generator.basebandMode = value; }));
    // Written out rather than built with Setting because the file name has a length check of its
    // own. Names of 1 to 1024 characters are kept, and the query below gives the stored name back
    // in quotes.
    t.Add("SOURce:GPRF:GENerator:ARB:FILE", [](CommandContext& c) {
        if (!c.ParameterCount(1, 1))
            return;
        const auto file = c.String(0);
        if (!file)
            return;
        if (file->empty() || file->size() > 1024) {
            c.Error(kIllegalParameterValue);
            return;
        }
        S(c).generator.arbFile = *file;
    });
    t.Add("SOURce:GPRF:GENerator:ARB:FILE?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(QuoteString(S(c).generator.arbFile));
    });
    t.Add("SOURce:GPRF:GENerator:ARB:REPetition",
          Setting(
              [](CommandContext& c, std::size_t i) {
                  return c.Choice(i, {"CONTinuous", "SINGle"});
              },
              [](NrListState& s, const std::string& value) { s.generator.arbRepetition = value; }));
    t.Add("SOURce:GPRF:GENerator:ARB:CYCLes",
          Setting([](CommandContext& c, std::size_t i) { return c.Integer(i, 1, 10000); },
                  [](NrListState& s, long value) { s.generator.arbCycles = value; }));
    t.Add("TRIGger:GPRF:GENerator:ARB:RETRigger", GeneratorSwitch(&Generator::arbRetrigger));
    t.Add("TRIGger:GPRF:GENerator:ARB:AUTostart", GeneratorSwitch(&Generator::arbAutostart));
    t.Add("TRIGger:GPRF:GENerator:ARB:SEGMents:MODE",
          Setting(
              [](CommandContext& c, std::size_t i) {
                  return c.Choice(i, {"CSEamless", "SEAMless", "SINGle"});
              },
              [](NrListState& s, const std::string& value) { s.generator.arbSegmentMode = value; }));
    t.Add("SOURce:GPRF:GENerator:STATe", GeneratorSwitch(&Generator::on));
    t.Add("SOURce:GPRF:GENerator:LIST", GeneratorSwitch(&Generator::listOn));
    t.Add("SOURce:GPRF:GENerator:LIST:REPetition",
          Setting(
              [](CommandContext& c, std::size_t i) {
                  return c.Choice(i, {"SINGle", "CONTinuous"});
              },
              [](NrListState& s, const std::string& value) { s.generator.listRepetition = value; }));
    t.Add("SOURce:GPRF:GENerator:LIST:INCRement",
          Setting(
              [](CommandContext& c, std::size_t i) {
                  return c.StringChoice(i, {"NR Sub-6 GHz1: Multi Evaluation", "Dwell Time"});
              },
              [](NrListState& s, const std::string& value) { s.generator.increment = value; }));
    t.Add("SOURce:GPRF:GENerator:LIST:INCRement:ENABle",
          Setting([](CommandContext& c, std::size_t i) { return c.StringChoice(i, {"Immediate"}); },
                  [](NrListState& s, const std::string& value) { s.generator.incrementEnable = value; }));
    // Start and stop are separate commands, and each is checked only against the table size, not
    // against the other. The single execution below walks from start to stop inclusive.
    t.Add("SOURce:GPRF:GENerator:LIST:STARt",
          Setting([](CommandContext& c, std::size_t i) { return c.Integer(i, 1, kMaxSegments); },
                  [](NrListState& s, long value) { s.generator.listStart = value; }));
    t.Add("SOURce:GPRF:GENerator:LIST:STOP",
          Setting([](CommandContext& c, std::size_t i) { return c.Integer(i, 1, kMaxSegments); },
                  [](NrListState& s, long value) { s.generator.listStop = value; }));
    t.Add("SOURce:GPRF:GENerator:LIST:ESINgle", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        Generator& g = S(c).generator;
        // The entries from start to stop must each exist and hold both a level and a frequency. An
        // entry appears with the first value sent for it, so one with a level alone is possible
        // and ends in the settings conflict.
        for (long k = g.listStart; k <= g.listStop; ++k) {
            const auto entry = g.list.find(k);
            if (entry == g.list.end() || !entry->second.levelDbm || !entry->second.frequencyHz) {
                c.Error(kSettingsConflict);
                return;
            }
        }
        // Reached only after the walk found no gap, so a refused execution is not counted.
        ++g.singleExecutions;
    });

    // Entries: "<command> <index>,<value>".
    const auto entry = [](auto read, auto store, bool countsAsSegment) -> CommandHandler {
        // The entry counterpart of Setting: parameter 0 is the entry number and parameter 1 the
        // value. The entry is created only after both were read, so a bad value leaves no empty
        // entry behind.
        return [read, store, countsAsSegment](CommandContext& c) {
            if (!c.ParameterCount(2, 2))
                return;
            const auto index = c.Integer(0, 1, kMaxSegments);
            const auto value = index ? read(c, 1) : std::nullopt;
            if (!value)
                return;
            store(S(c).generator.list[*index], *value);
            // Only the level row below passes true. Setting up one entry takes several commands,
            // and reporting each of them would count the same entry more than once.
            if (countsAsSegment)
                c.services.SegmentConfigured(*index);
        };
    };
    // The level row stands for the whole entry when entries are counted. If another row passed
    // true as well, an entry given a level and a frequency would be reported twice.
    t.Add("SOURce:GPRF:GENerator:LIST:RFLevel",
          entry([](CommandContext& c, std::size_t i) { return c.Number(i, -150, 30); },
                [](GeneratorEntry& e, double value) { e.levelDbm = value; }, true));
    t.Add(
        "SOURce:GPRF:GENerator:LIST:FREQuency",
        entry([](CommandContext& c, std::size_t i) { return c.Number(i, kMinFrequencyHz, kMaxFrequencyHz); },
              [](GeneratorEntry& e, double value) { e.frequencyHz = value; }, false));
    t.Add("SOURce:GPRF:GENerator:LIST:MODulation",
          entry([](CommandContext& c, std::size_t i) { return c.OnOff(i); },
                [](GeneratorEntry& e, bool value) { e.modulation = value; }, false));
    t.Add("SOURce:GPRF:GENerator:LIST:DTIMe",
          entry([](CommandContext& c, std::size_t i) { return c.Number(i, 1e-6, 100); },
                [](GeneratorEntry& e, double value) { e.dwellTimeS = value; }, false));

    // The switch unit's forms: the CMW names them with "CMWS", the T6290 not.
    const std::string sw = v.cmw ? "CMWS:" : "";
    t.Add("SOURce:GPRF:GENerator:LIST:" + sw + "CSETting",
          SwitchUnitOnly(v, Setting(
                                [](CommandContext& c, std::size_t i) {
                                    return c.Choice(i, {"LIST", "GLOBal"});
                                },
                                [](NrListState& s, const std::string& value) {
                                    s.generator.connectionSetting = value;
                                })));
    // Nine parameters: the entry number and eight switches, so the switches start at parameter 1.
    // This usage belongs to one list entry, while the CONFigure forms below keep theirs per switch
    // group.
    t.Add("SOURce:GPRF:GENerator:LIST:" + sw + "USAGe:TX", SwitchUnitOnly(v, [](CommandContext& c) {
              if (!c.ParameterCount(9, 9))
                  return;
              const auto index = c.Integer(0, 1, kMaxSegments);
              const auto usage = index ? EightSwitches(c, 1) : std::nullopt;
              if (usage)
                  S(c).generator.list[*index].usage = *usage;
          }));
    // The group is checked and upper-cased before it becomes a key. The single-slot form writes
    // into the same map, so the two forms change the same switches.
    t.Add("CONFigure:GPRF:GENerator:" + sw + "USAGe:TX:ALL", SwitchUnitOnly(v, [v](CommandContext& c) {
              if (!c.ParameterCount(9, 9))
                  return;
              const std::string group = ToUpper(c.Raw(0));
              if (!IsSwitchGroup(group)) {
                  c.Error(kIllegalParameterValue);
                  return;
              }
              if (const auto usage = EightSwitches(c, 1))
                  S(c).usage[group] = *usage;
          }));
    t.Add("CONFigure:GPRF:GENerator:" + sw + "USAGe:TX:ALL?", SwitchUnitOnly(v, [](CommandContext& c) {
              if (!c.ParameterCount(1, 1))
                  return;
              const std::string group = ToUpper(c.Raw(0));
              if (!IsSwitchGroup(group)) {
                  c.Error(kIllegalParameterValue);
                  return;
              }
              // Uses find rather than the index operator so that a query does not create an entry.
              // A group that was never configured answers with eight OFF.
              const auto found = S(c).usage.find(group);
              c.Answer(UsageText(found == S(c).usage.end() ? std::array<bool, 8>{} : found->second));
          }));
    t.Add("CONFigure:GPRF:GENerator:" + sw + "USAGe:TX", SwitchUnitOnly(v, [](CommandContext& c) {
              if (!c.ParameterCount(2, 2))
                  return;
              const auto slot = SwitchSlot(c.Raw(0));
              if (!slot) {
                  c.Error(kIllegalParameterValue);
                  return;
              }
              // The slot number counts from 1 and the array from 0, so slot 1 goes to index 0 and
              // slot 8 to index 7. If the group has no entry yet, it is created with its other
              // seven switches off.
              if (const auto on = c.OnOff(1))
                  S(c).usage[slot->first][static_cast<std::size_t>(slot->second - 1)] = *on;
          }));
}

// --- the measurement ----------------------------------------------------------

template <typename Field>
CommandHandler MeasurementSetting(std::function<std::optional<Field>(CommandContext&, std::size_t)> read,
                                  Field Measurement::*field) {
    // Setting with a pointer to the measurement field to fill. Calls name Field explicitly,
    // because the compiler cannot deduce it from a lambda passed where a std::function is
    // expected.
    return Setting(read, [field](NrListState& s, const Field& value) { s.measurement.*field = value; });
}

void AddMeasurement(CommandTable& t, const Variant& v) {
    using Text = std::function<std::optional<std::string>(CommandContext&, std::size_t)>;
    using Real = std::function<std::optional<double>(CommandContext&, std::size_t)>;
    using Whole = std::function<std::optional<long>(CommandContext&, std::size_t)>;
    using Flag = std::function<std::optional<bool>(CommandContext&, std::size_t)>;
    const Flag onOff = [](CommandContext& c, std::size_t i) { return c.OnOff(i); };
    // Makes a reader for a given range. The limits are captured by value, since the reader is
    // called long after this helper and its arguments are gone.
    const auto real = [](double min, double max) -> Real {
        return [min, max](CommandContext& c, std::size_t i) { return c.Number(i, min, max); };
    };
    const auto whole = [](long min, long max) -> Whole {
        return [min, max](CommandContext& c, std::size_t i) { return c.Integer(i, min, max); };
    };
    const std::string mev = "CONFigure:NRSub:MEASurement:MEValuation:";

    t.Add(mev + "DMODe", MeasurementSetting<std::string>(Text(Duplex), &Measurement::duplex));
    // Passes false for groups: a measurement needs one definite connector, so a group name is
    // answered as an illegal value.
    t.Add("ROUTe:NRSub:MEASurement:SCENario:SALone",
          Route(v, false, "RX", [](NrListState& s, const std::string& port, const std::string& converter) {
              s.measurement.connector = port;
              s.measurement.converter = converter;
          }));
    t.Add("CONFigure:NRSub:MEASurement:BAND",
          MeasurementSetting<std::string>(Text(Band), &Measurement::band));
    // Spacing and bandwidth are stored together once both are valid, so a bad bandwidth cannot
    // leave a new spacing beside the old bandwidth.
    t.Add(mev + "BWConfig", [](CommandContext& c) {
        if (!c.ParameterCount(2, 2))
            return;
        const auto scs = Spacing(c, 0);
        const auto bandwidth = scs ? Bandwidth(c, 1) : std::nullopt;
        if (bandwidth) {
            S(c).measurement.scs = *scs;
            S(c).measurement.bandwidth = *bandwidth;
        }
    });
    // The field holds text, not a bool, so this row uses Setting with a conversion instead of
    // MeasurementSetting. The noise filter below does the same.
    t.Add(mev + "DFTPrecoding",
          Setting(onOff, [](NrListState& s, bool on) { s.measurement.dftPrecoding = on ? "ON" : "OFF"; }));
    t.Add(mev + "PCOMp", [](CommandContext& c) {
        if (!c.ParameterCount(2, 2))
            return;
        // The frequency is required and checked even when the switch is OFF, because the condition
        // asks whether the switch was read, not whether it is on.
        const auto on = c.OnOff(0);
        const auto frequency = on ? c.Number(1, kMinFrequencyHz, kMaxFrequencyHz) : std::nullopt;
        if (frequency) {
            S(c).measurement.phaseCompensation = *on;
            S(c).measurement.phaseCompensationHz = *frequency;
        }
    });
    t.Add(mev + "PLCid", MeasurementSetting<long>(whole(0, 1007), &Measurement::plcid));
    // Passes no segment, only the raw list, so the eleven words are kept as one unit and AUTO is
    // allowed as the modulation.
    t.Add(mev + "PUSChconfig",
          [](CommandContext& c) { ReadPusch(c, true, nullptr, &S(c).measurement.pusch); });
    t.Add("CONFigure:NRSub:MEASurement:RFSettings:EATTenuation",
          MeasurementSetting<double>(real(-50, 90), &Measurement::externalAttenuationDb));
    t.Add("CONFigure:NRSub:MEASurement:RFSettings:UMARgin",
          MeasurementSetting<double>(real(0, 30), &Measurement::userMarginDb));
    t.Add("CONFigure:NRSub:MEASurement:RFSettings:FREQuency",
          MeasurementSetting<double>(real(kMinFrequencyHz, kMaxFrequencyHz), &Measurement::frequencyHz));
    t.Add("CONFigure:NRSub:MEASurement:RFSettings:ENPower",
          MeasurementSetting<double>(real(-100, 60), &Measurement::expectedPowerDbm));
    t.Add(mev + "SCONdition", MeasurementSetting<std::string>(Text([](CommandContext& c, std::size_t i) {
                                                                  return c.Choice(i, {"NONE", "SLFail"});
                                                              }),
                                                              &Measurement::stopCondition));
    t.Add(mev + "NVFilter",
          Setting(onOff, [](NrListState& s, bool on) { s.measurement.noiseFilter = on ? "ON" : "OFF"; }));
    t.Add(mev + "SCOunt:MODulation", MeasurementSetting<long>(whole(1, 1000), &Measurement::countModulation));
    t.Add(mev + "SCOunt:SPECtrum:ACLR", MeasurementSetting<long>(whole(1, 1000), &Measurement::countAclr));
    t.Add(mev + "SCOunt:SPECtrum:SEMask", MeasurementSetting<long>(whole(1, 1000), &Measurement::countSem));
    t.Add(mev + "MOEXception", MeasurementSetting<bool>(onOff, &Measurement::modulationException));
    t.Add(mev + "LIST", MeasurementSetting<bool>(onOff, &Measurement::listOn));
    t.Add(mev + "TOUT", MeasurementSetting<double>(real(0, 1000), &Measurement::timeoutS));
    t.Add(mev + "REPetition",
          MeasurementSetting<std::string>(Text([](CommandContext& c, std::size_t i) {
                                              return c.Choice(i, {"SINGleshot", "CONTinuous"});
                                          }),
                                          &Measurement::repetition));
    t.Add(mev + "RESult:ALL", [](CommandContext& c) {
        if (!c.ParameterCount(10, 10))
            return;
        // The ten switches are collected in a local list and stored only when complete. A bad
        // seventh value leaves the earlier selection as it was.
        std::vector<bool> results;
        for (std::size_t i = 0; i < 10; ++i) {
            const auto on = c.OnOff(i);
            if (!on)
                return;
            results.push_back(*on);
        }
        S(c).measurement.results = results;
    });

    const std::string trig = "TRIGger:NRSub:MEASurement:MEValuation:";
    t.Add(trig + "SOURce",
          MeasurementSetting<std::string>(
              Text([](CommandContext& c, std::size_t i) {
                  return c.StringChoice(i, {"IF Power", "Free Run (Fast Sync)", "Free Run (No Sync)"});
              }),
              &Measurement::triggerSource));
    t.Add(trig + "SLOPe", MeasurementSetting<std::string>(Text([](CommandContext& c, std::size_t i) {
                                                              return c.Choice(i, {"REDGe", "FEDGe"});
                                                          }),
                                                          &Measurement::triggerSlope));
    t.Add(trig + "SMODe", MeasurementSetting<std::string>(Text([](CommandContext& c, std::size_t i) {
                                                              return c.Choice(i, {"NORMal", "ENHanced"});
                                                          }),
                                                          &Measurement::triggerMode));
    t.Add(trig + "THReshold", MeasurementSetting<double>(real(-50, 0), &Measurement::triggerThresholdDb));
    t.Add(trig + "TOUT", MeasurementSetting<double>(real(0, 1000), &Measurement::triggerTimeoutS));
    t.Add(trig + "MGAP", MeasurementSetting<double>(real(0, 0.01), &Measurement::triggerGapS));
    // The delay may be negative, down to -0.01, while the gap above starts at 0.
    t.Add(trig + "DELay", MeasurementSetting<double>(real(-0.01, 0.01), &Measurement::triggerDelayS));
    t.Add(trig + "LIST:MODE", MeasurementSetting<std::string>(Text([](CommandContext& c, std::size_t i) {
                                                                  return c.Choice(i, {"ONCE", "SEGMent"});
                                                              }),
                                                              &Measurement::listTriggerMode));

    t.Add(mev + "LIST:LRANge", [](CommandContext& c) {
        if (!c.ParameterCount(2, 2))
            return;
        const auto start = c.Integer(0, 1, kMaxSegments);
        const auto count = start ? c.Integer(1, 1, kMaxSegments) : std::nullopt;
        if (!count)
            return;
        // The range includes its start, so its last segment is start + count - 1. Start 1999 with
        // count 2 ends at 2000 and is accepted; count 3 would end at 2001 and is refused.
        if (*start + *count - 1 > kMaxSegments) {
            c.Error(kDataOutOfRange);
            return;
        }
        S(c).measurement.rangeStart = *start;
        S(c).measurement.rangeCount = *count;
    });
    // Builds the new run in a local object and stores it as the last step. When a check refuses
    // the start, the previous run and its results stay as they were.
    t.Add("INITiate:NRSub:MEASurement:MEValuation", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        NrListState& s = S(c);
        // The clock is read once, so the start time and the segment ends of one run share the same
        // origin.
        const std::uint64_t now = c.services.NowMs();
        Run run;
        run.startMs = now;
        if (s.measurement.listOn) {
            // LRANge stores counts from 1 up, so a smaller count here means that it has set no
            // range.
            if (s.measurement.rangeCount < 1) {
                c.Error(kSettingsConflict, "Settings conflict;no list range");
                return;
            }
            // The running time stays in floating point and is rounded only when stored, so
            // rounding errors do not add up. From 1000 ms, two segments of 10 ms at factor 0.25
            // end at 1002.5 and 1005, stored as 1003 and 1005; adding rounded steps would end at
            // 1006.
            double at = static_cast<double>(now);
            for (long k = s.measurement.rangeStart; k < s.measurement.rangeStart + s.measurement.rangeCount;
                 ++k) {
                const auto segment = s.segments.find(k);
                // Both tests are needed: any segment command creates the entry, but only a set-up
                // command marks it as set. The first gap stops the start and is named in the error
                // text.
                if (segment == s.segments.end() || !segment->second.set) {
                    c.Error(kSettingsConflict,
                            "Settings conflict;segment " + std::to_string(k) + " not set up");
                    return;
                }
                at += static_cast<double>(segment->second.durationMs) * c.services.DurationFactor();
                // The end time is kept per segment number, not only for the run as a whole, so
                // each segment has its own moment of completion.
                run.segmentEndMs[k] = static_cast<std::uint64_t>(std::llround(at));
            }
            run.kind = Run::Kind::List;
            run.endMs = static_cast<std::uint64_t>(std::llround(at));
            // Asked for only after all segments passed, so a refused start does not take it.
            run.neverCompletes = c.services.TakeNeverCompletes();
        } else {
            run.kind = Run::Kind::Single;
            // A single measurement ends at the moment it starts. Its settings are kept with the
            // run, so commands sent afterwards do not change what this run was measured with.
            run.endMs = now;
            run.single = s.measurement;
        }
        s.run = std::move(run);
    });
    t.Add("ABORt:NRSub:MEASurement:MEValuation", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        Run& run = S(c).run;
        // Only the first abort of a run counts. A repeated abort, or one before any run was
        // started, changes nothing, so the abort time stays that of the first.
        if (run.kind != Run::Kind::None && !run.aborted) {
            run.aborted = true;
            run.abortMs = c.services.NowMs();
        }
    });

    // These rows exist only in the CMW's table. They are chosen while the table is built, so the
    // handlers need no check of the model.
    if (v.cmw) {
        t.Add(mev + "NSValue", MeasurementSetting<std::string>(Text([](CommandContext& c, std::size_t i) {
                                                                   return PrefixedNumber(c, i, "NS", 2, 2);
                                                               }),
                                                               &Measurement::nsValue));
        t.Add(mev + "MSLot", MeasurementSetting<std::string>(Text([](CommandContext& c, std::size_t i) {
                                                                 return PrefixedNumber(c, i, "MS", 1, 1);
                                                             }),
                                                             &Measurement::slot));
        t.Add("CONFigure:NRSub:MEASurement:LIST:PLCid:MODE",
              MeasurementSetting<std::string>(Text([](CommandContext& c, std::size_t i) {
                                                  return c.Choice(i, {"GLOBal", "SEGMent"});
                                              }),
                                              &Measurement::listPlcMode));
    }
    const std::string sw = v.cmw ? "CMWS:" : "";
    // SwitchUnitOnly wraps the finished handler, so the hardware check comes before the parameter
    // count.
    t.Add(mev + "LIST:" + sw + "CMODe",
          SwitchUnitOnly(v, MeasurementSetting<std::string>(Text([](CommandContext& c, std::size_t i) {
                                                                return c.Choice(i, {"LIST", "GLOBal"});
                                                            }),
                                                            &Measurement::connectionMode)));
}

// --- the list segments --------------------------------------------------------

void AddSegments(CommandTable& t, const Variant& v) {
    const std::string segm = "CONFigure:NRSub:MEASurement:MEValuation:LIST:SEGMent#:";
    // duration, level, duplex, band, UL frequency, spacing, bandwidth, cyclic
    // prefix, channel, DFT precoding, retrigger, a number; the CMW may add
    // the NS value.
    t.Add(segm + "SETup", [v](CommandContext& c) {
        // The suffix is checked before the parameter count, so a segment number out of range is
        // dealt with first.
        Segment* segment = SegmentOf(c);
        if (segment == nullptr || !c.ParameterCount(12, v.cmw ? 13 : 12))
            return;
        // Works on a copy and writes it back in one step. Fields that this command does not carry,
        // such as the PUSCH allocation and the modulation, mask and leakage set-ups, come over
        // from the old segment unchanged.
        Segment next = *segment;
        const auto duration = c.Integer(0, 1, 100000);
        const auto level = duration ? c.Number(1, -100, 60) : std::nullopt;
        const auto duplex = level ? Duplex(c, 2) : std::nullopt;
        const auto band = duplex ? Band(c, 3) : std::nullopt;
        const auto frequency = band ? c.Number(4, kMinFrequencyHz, kMaxFrequencyHz) : std::nullopt;
        const auto scs = frequency ? Spacing(c, 5) : std::nullopt;
        const auto bandwidth = scs ? Bandwidth(c, 6) : std::nullopt;
        const auto prefix = bandwidth ? c.Choice(7, {"NORMal", "EXTended"}) : std::nullopt;
        const auto channel = prefix ? c.Choice(8, {"PUSCh"}) : std::nullopt;
        const auto dft = channel ? c.OnOff(9) : std::nullopt;
        const auto retrigger = dft ? c.OnOff(10) : std::nullopt;
        const auto last = retrigger ? c.Integer(11, 0, 1000) : std::nullopt;
        if (!last)
            return;
        std::optional<std::string> ns;
        // Thirteen parameters can occur only on the CMW, since the count check above allows twelve
        // at most elsewhere. The reader runs only in that case, and a bad NS value refuses the
        // whole command.
        if (c.parameters() == 13 && !(ns = PrefixedNumber(c, 12, "NS", 2, 2)))
            return;
        next.set = true;
        // Records which of the two set-up forms was used last; the CMW's newer form sets it to
        // true.
        next.newForm = false;
        next.durationMs = *duration;
        next.expectedLevelDbm = *level;
        next.duplex = *duplex;
        next.band = *band;
        next.ulFrequencyHz = *frequency;
        next.scs = *scs;
        next.bandwidth = *bandwidth;
        next.cyclicPrefix = *prefix;
        next.channelType = *channel;
        next.dftPrecoding = *dft ? "ON" : "OFF";
        next.retrigger = *retrigger ? "ON" : "OFF";
        next.lastValue = *last;
        // Leaving out the NS value clears the one from an earlier set-up rather than keeping it.
        next.nsValue = ns.value_or("");
        *segment = next;
        // Reported only after the segment was written, and once for each accepted set-up command,
        // also when an existing segment is set up again.
        c.services.SegmentConfigured(c.Suffix(0));
    });
    t.Add(segm + "PUSChconfig", [](CommandContext& c) {
        Segment* segment = SegmentOf(c);
        if (segment == nullptr)
            return;
        // ReadPusch fills the copy, which replaces the segment only when the command was accepted
        // as a whole.
        Segment next = *segment;
        if (ReadPusch(c, false, &next, nullptr))
            *segment = next;
    });
    // count, enable, EVM, magnitude error, phase error, IBE, flatness[, modulation]
    t.Add(segm + "MODulation", [](CommandContext& c) {
        Segment* segment = SegmentOf(c);
        if (segment == nullptr || !c.ParameterCount(7, 8))
            return;
        // Starts from a fresh set-up, not from the segment's current one. When the optional eighth
        // parameter is missing, the modulation goes back to its default instead of keeping an
        // earlier value.
        ModulationSetup mod;
        const auto count = c.Integer(0, 1, 1000);
        if (!count)
            return;
        mod.count = *count;
        // The order of these pointers is the order of the parameters after the count: index k
        // takes parameter k + 1, so parameter 3 sets magnitude. Moving an entry changes the
        // meaning of the command.
        bool* switches[] = {&mod.enable, &mod.evm, &mod.magnitude, &mod.phase, &mod.ibe, &mod.flatness};
        for (std::size_t k = 0; k < 6; ++k) {
            const auto on = c.OnOff(k + 1);
            if (!on)
                return;
            *switches[k] = *on;
        }
        if (c.parameters() == 8) {
            const auto modulation = Modulation(c, 7, false);
            if (!modulation)
                return;
            mod.modulation = *modulation;
        }
        segment->mod = mod;
    });
    t.Add(segm + "SEMask", [](CommandContext& c) {
        Segment* segment = SegmentOf(c);
        if (segment == nullptr || !c.ParameterCount(4, 4))
            return;
        const auto count = c.Integer(0, 1, 1000);
        const auto enable = count ? c.OnOff(1) : std::nullopt;
        const auto obw = enable ? c.OnOff(2) : std::nullopt;
        const auto sem = obw ? c.OnOff(3) : std::nullopt;
        // The values are assigned by position, so this order has to match the order of the fields
        // in the struct. The same holds for the leakage and power set-ups below.
        if (sem)
            segment->spectrum = {*count, *enable, *obw, *sem};
    });
    t.Add(segm + "ACLR", [](CommandContext& c) {
        Segment* segment = SegmentOf(c);
        if (segment == nullptr || !c.ParameterCount(5, 5))
            return;
        const auto count = c.Integer(0, 1, 1000);
        const auto enable = count ? c.OnOff(1) : std::nullopt;
        const auto utra1 = enable ? c.OnOff(2) : std::nullopt;
        const auto utra2 = utra1 ? c.OnOff(3) : std::nullopt;
        const auto nr = utra2 ? c.OnOff(4) : std::nullopt;
        if (nr)
            segment->aclr = {*count, *enable, *utra1, *utra2, *nr};
    });
    // Both models fill the same power field, from different commands. The CMW sends a count and a
    // switch; the T6290 sends the switch alone, and its count is stored as 0.
    if (v.cmw) {
        t.Add(segm + "POWer", [](CommandContext& c) {
            Segment* segment = SegmentOf(c);
            if (segment == nullptr || !c.ParameterCount(2, 2))
                return;
            const auto count = c.Integer(0, 1, 1000);
            const auto enable = count ? c.OnOff(1) : std::nullopt;
            if (enable)
                segment->power = {*count, *enable};
        });
    } else {
        t.Add(segm + "PMONitor", [](CommandContext& c) {
            Segment* segment = SegmentOf(c);
            if (segment == nullptr || !c.ParameterCount(1, 1))
                return;
            if (const auto enable = c.OnOff(0))
                segment->power = {0, *enable};
        });
    }
    t.Add(segm + (v.cmw ? "CMWS:" : "") + "CONNector", SwitchUnitOnly(v, [v](CommandContext& c) {
              Segment* segment = SegmentOf(c);
              if (segment == nullptr || !c.ParameterCount(1, 1))
                  return;
              // Passes false for groups, so a segment takes a single connector. The tester's own
              // connectors are accepted here as well as those of the switch unit.
              if (const auto port = Port(c, 0, v, false))
                  segment->connector = *port;
          }));

    // Everything below belongs to the CMW alone, so the T6290's table ends here.
    if (!v.cmw)
        return;
    // The CMW's newer form of the segment set-up.
    const std::string list = "CONFigure:NRSub:MEASurement:LIST:SEGMent#:";
    // duration, level, duplex, band, retrigger, a number, the NS value
    t.Add(list + "SETup", [](CommandContext& c) {
        Segment* segment = SegmentOf(c);
        if (segment == nullptr || !c.ParameterCount(7, 7))
            return;
        const auto duration = c.Integer(0, 1, 100000);
        const auto level = duration ? c.Number(1, -100, 60) : std::nullopt;
        const auto duplex = level ? Duplex(c, 2) : std::nullopt;
        const auto band = duplex ? Band(c, 3) : std::nullopt;
        const auto retrigger = band ? c.OnOff(4) : std::nullopt;
        const auto last = retrigger ? c.Integer(5, 0, 1000) : std::nullopt;
        // The NS value is required in this form. It is the last link of the chain, so testing it
        // alone covers the six values before it, and the segment is written only after that test.
        const auto ns = last ? PrefixedNumber(c, 6, "NS", 2, 2) : std::nullopt;
        if (!ns)
            return;
        segment->set = true;
        segment->newForm = true;
        segment->durationMs = *duration;
        segment->expectedLevelDbm = *level;
        segment->duplex = *duplex;
        segment->band = *band;
        segment->retrigger = *retrigger ? "ON" : "OFF";
        segment->lastValue = *last;
        segment->nsValue = *ns;
        // This form has no parameters for the channel type and the cyclic prefix, so both are set
        // here. They use the short spelling that Choice returns, as the option query shows with
        // "HWOP" for "HWOPtion", to match what the older form stores.
        segment->channelType = "PUSC";
        segment->cyclicPrefix = "NORM";
        c.services.SegmentConfigured(c.Suffix(0));
    });
    // The segment counterpart of Setting: the segment comes from the suffix and the value from
    // parameter 0. The rows below use it for values that the older form carries in its one long
    // command.
    const auto field = [](auto read, auto store) -> CommandHandler {
        return [read, store](CommandContext& c) {
            Segment* segment = SegmentOf(c);
            if (segment == nullptr || !c.ParameterCount(1, 1))
                return;
            if (const auto value = read(c, 0))
                store(*segment, *value);
        };
    };
    t.Add(list + "CCALl:TXBWidth:SCSPacing",
          field(Spacing, [](Segment& s, const std::string& value) { s.scs = value; }));
    t.Add(list + "TXBWidth:OFFSet",
          field([](CommandContext& c, std::size_t i) { return c.Integer(i, 0, 3300); },
                [](Segment& s, long value) { s.bandwidthOffset = value; }));
    t.Add(list + "CBANdwidth",
          field(Bandwidth, [](Segment& s, const std::string& value) { s.bandwidth = value; }));
    t.Add(
        list + "FREQuency",
        field([](CommandContext& c, std::size_t i) { return c.Number(i, kMinFrequencyHz, kMaxFrequencyHz); },
              [](Segment& s, double value) { s.ulFrequencyHz = value; }));
    t.Add(list + "TAPos", field([](CommandContext& c, std::size_t i) { return c.Integer(i, 2, 3); },
                                [](Segment& s, long value) { s.typeAPosition = value; }));
    // "BWP0, 1, <0 or 2>, 1"
    const auto dmrs = [](CommandContext& c) {
        Segment* segment = SegmentOf(c);
        if (segment == nullptr || !c.ParameterCount(4, 4))
            return;
        const auto part = PrefixedNumber(c, 0, "BWP", 1, 1);
        const auto config = part ? c.Integer(1, 1, 2) : std::nullopt;
        const auto value = config ? c.Integer(2, 0, 3) : std::nullopt;
        const auto length = value ? c.Integer(3, 1, 2) : std::nullopt;
        if (length)
            segment->dmrsValue = *value;
    };
    t.Add(list + "BWP:PUSChconfig:DMTA", dmrs);
    t.Add(list + "BWP:PUSChconfig:DMTB", dmrs);
    t.Add(list + "BWP:PUSChconfig:DFTPrecoding", [](CommandContext& c) {
        Segment* segment = SegmentOf(c);
        if (segment == nullptr || !c.ParameterCount(2, 2))
            return;
        const auto part = PrefixedNumber(c, 0, "BWP", 1, 1);
        // Presence is tested, not the value: OFF also passes and is stored as the text "OFF", in
        // the same form that the older set-up uses.
        const auto on = part ? c.OnOff(1) : std::nullopt;
        if (on)
            segment->dftPrecoding = *on ? "ON" : "OFF";
    });
    // mapping, symbols, start symbol, hopping, RB count, RB start, modulation
    t.Add(list + "ALLocation:PUSChconfig", [](CommandContext& c) {
        Segment* segment = SegmentOf(c);
        if (segment == nullptr || !c.ParameterCount(7, 7))
            return;
        // The parameters come in another order than in ReadPusch, with the modulation last, so the
        // two readers cannot share their code. Mapping and hopping are checked but not stored.
        const auto mapping = c.Choice(0, {"A", "B"});
        const auto symbols = mapping ? c.Integer(1, 1, 14) : std::nullopt;
        const auto start = symbols ? c.Integer(2, 0, 13) : std::nullopt;
        const auto hopping = start ? c.OnOff(3) : std::nullopt;
        const auto rbCount = hopping ? c.Integer(4, 1, 273) : std::nullopt;
        const auto rbStart = rbCount ? c.Integer(5, 0, 272) : std::nullopt;
        const auto modulation = rbStart ? Modulation(c, 6, false) : std::nullopt;
        if (!modulation)
            return;
        // The same end-of-carrier rule as in ReadPusch: start 272 is valid only with count 1, as
        // 272 + 1 = 273.
        if (*rbStart + *rbCount > 273) {
            c.Error(kDataOutOfRange);
            return;
        }
        segment->symbols = *symbols;
        segment->startSymbol = *start;
        segment->rbCount = *rbCount;
        segment->rbStart = *rbStart;
        segment->modulation = *modulation;
    });
}

// --- emission-mask areas and correction tables --------------------------------

void AddLimitsAndCorrections(CommandTable& t, const Variant& v) {
    t.Add("CONFigure:NRSub:MEASurement:MEValuation:LIMit:SEMask:AREA#:CBANdwidth#", [](CommandContext& c) {
        const auto area = c.SuffixIn(0, 1, 12);
        if (!area)
            return;
        // The bandwidth suffix is not checked against a range but turned into a bandwidth word and
        // looked up: 5 becomes "B005", 40 "B040" and 100 "B100". A number without a known
        // bandwidth is a suffix error, reported before any parameter is read.
        const long bandwidth = c.Suffix(1);
        if (!BandwidthMhz("B" +
                          std::string(bandwidth < 10    ? "00"
                                      : bandwidth < 100 ? "0"
                                                        : "") +
                          std::to_string(bandwidth))) {
            c.Error(kSuffixOutOfRange);
            return;
        }
        if (!c.ParameterCount(5, 5))
            return;
        const auto enabled = c.OnOff(0);
        const auto start = enabled ? c.Number(1, 0, 1e9) : std::nullopt;
        const auto stop = start ? c.Number(2, 0, 1e9) : std::nullopt;
        const auto limit = stop ? c.Number(3, -100, 50) : std::nullopt;
        const auto rbw = limit ? c.Choice(4, {"K030", "PC1", "M1"}) : std::nullopt;
        if (!rbw)
            return;
        // An area as wide as its measurement bandwidth is one point, and valid.
        if (*start > *stop) {
            c.Error(kDataOutOfRange);
            return;
        }
        // The key is the pair of area and bandwidth, so each bandwidth has its own set of areas.
        // Sending the same pair again replaces the earlier limits.
        S(c).semAreas[{*area, bandwidth}] = SemArea{*enabled, *start, *stop, *limit, *rbw};
    });

    t.Add("CONFigure:BASE:FDCorrection:CTABle:CREate", [](CommandContext& c) {
        if (!c.ParameterCount(1, 1 + 2 * kMaxTablePoints))
            return;
        const auto name = c.String(0);
        if (!name)
            return;
        if (name->empty() || name->size() > kMaxTableName) {
            c.Error(kIllegalParameterValue);
            return;
        }
        // A name plus complete pairs always makes an odd count: two points are 1 + 4 = 5
        // parameters. An even count means that one half of a pair is absent. A name alone passes
        // and creates an empty table.
        if (c.parameters() % 2 == 0) {
            c.Error(kMissingParameter);  // a frequency without its loss
            return;
        }
        std::vector<std::pair<double, double>> points;
        // Walks the pairs from parameter 1 in steps of two. With five parameters it reads 1 and 2,
        // then 3 and 4, and stops at 5.
        for (std::size_t i = 1; i + 1 < c.parameters(); i += 2) {
            const auto frequency = c.Number(i, kMinFrequencyHz, kMaxFrequencyHz);
            const auto loss = frequency ? c.Number(i + 1, -50, 90) : std::nullopt;
            if (!loss)
                return;
            points.emplace_back(*frequency, *loss);
        }
        // Stored only after every point was read, so a bad point leaves an existing table of that
        // name untouched. A good command replaces the old table completely instead of adding to
        // it.
        S(c).correctionTables[*name] = std::move(points);
    });
    // "<connector>,'<table>'" (and for the CMW's plain form ",TX|RX|RXTX").
    const auto activate = [v](bool withDirection, std::string direction,
                              bool anyConnector) -> CommandHandler {
        return [v, withDirection, direction, anyConnector](CommandContext& c) {
            if (!c.ParameterCount(withDirection ? 3 : 2, withDirection ? 3 : 2))
                return;
            Variant ports = v;
            // Narrows a copy of the variant instead of adding a flag to Port. When anyConnector is
            // false, the switch unit's connectors are answered as missing hardware even if the
            // tester has the unit.
            ports.switchUnit = v.switchUnit && anyConnector;
            const auto port = Port(c, 0, ports, false);
            const auto table = port ? c.String(1) : std::nullopt;
            if (!table)
                return;
            // The table has to exist before it can be activated, so create comes before activate.
            // The activation stores the table's name, not its points.
            if (S(c).correctionTables.count(*table) == 0) {
                c.Error(kIllegalParameterValue, "Illegal parameter value;no table " + *table);
                return;
            }
            // Starts with the direction fixed at registration; the form with three parameters
            // replaces it with the one sent. The word is read before anything is stored, so a bad
            // direction activates nothing.
            std::string directions = direction;
            if (withDirection) {
                const auto chosen = c.Choice(2, {"TX", "RX", "RXTX"});
                if (!chosen)
                    return;
                directions = *chosen;
            }
            // RXTX takes both branches and makes two entries, one per direction. TX and RX can
            // thus use different tables on one connector, and activating one leaves the other as
            // it was.
            if (directions == "TX" || directions == "RXTX")
                S(c).activations[{*port, "TX"}] = *table;
            if (directions == "RX" || directions == "RXTX")
                S(c).activations[{*port, "RX"}] = *table;
        };
    };
    // The plain CMW form takes the direction as a parameter and only the tester's own connectors;
    // the "CMWS" forms have it in the name and need the switch unit. The T6290 rows are not
    // wrapped, so they work without the unit for its own connectors.
    if (v.cmw) {
        t.Add("CONFigure:FDCorrection:ACTivate", activate(true, "", false));
        t.Add("CONFigure:CMWS:FDCorrection:ACTivate:TX", SwitchUnitOnly(v, activate(false, "TX", true)));
        t.Add("CONFigure:CMWS:FDCorrection:ACTivate:RX", SwitchUnitOnly(v, activate(false, "RX", true)));
    } else {
        t.Add("CONFigure:FDCorrection:ACTivate:TX", activate(false, "TX", true));
        t.Add("CONFigure:FDCorrection:ACTivate:RX", activate(false, "RX", true));
    }
}

// --- the CMW's system commands --------------------------------------------------

void AddCmwSystem(CommandTable& t) {
    t.Add("SYSTem:BASE:DEVice:SUBinstrument?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(std::to_string(S(c).subInstrumentsInUse) + "," +
                     std::to_string(c.profile.subInstruments));
    });
    t.Add("SYSTem:BASE:DEVice:COUNt", [](CommandContext& c) {
        if (!c.ParameterCount(1, 1))
            return;
        // The upper limit comes from the profile when the command runs, so the number in use
        // cannot be set above what the tester has.
        if (const auto count = c.Integer(0, 1, c.profile.subInstruments))
            S(c).subInstrumentsInUse = *count;
    });
    t.Add("SYSTem:BASE:DEVice:COUNt?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(std::to_string(S(c).subInstrumentsInUse));
    });
    // "<HWOP|SWOP|SWP>[,VAL|ALL|INV]": the names quoted, joined by ','.
    t.Add("SYSTem:BASE:OPTion:LIST?", [](CommandContext& c) {
        if (!c.ParameterCount(1, 2))
            return;
        const auto kind = c.Choice(0, {"HWOPtion", "SWOPtion", "SWPackage"});
        // A missing second parameter counts as VALid. If the first one is bad, this also yields
        // "VAL", but the test of `kind` below still ends the command.
        const auto validity = kind && c.parameters() == 2 ? c.Choice(1, {"VALid", "ALL", "INValid"})
                                                          : std::optional<std::string>("VAL");
        if (!kind || !validity)
            return;
        const std::vector<std::string>& names = *kind == "HWOP"   ? c.profile.hardwareOptions
                                                : *kind == "SWOP" ? c.profile.softwareOptions
                                                                  : c.profile.softwarePackages;
        std::string answer;
        // VALid and ALL give the same list, as the profile's options are all treated as valid;
        // INValid therefore matches none of them.
        if (*validity != "INV") {
            for (const std::string& name : names)
                answer += (answer.empty() ? "" : ",") + QuoteString(name);
        }
        // An empty result is sent as a pair of quotes, so the query still has an answer that a
        // client can read.
        c.Answer(answer.empty() ? QuoteString("") : answer);
    });
    // "'<component>'": "V" and the version, quoted; "" for an unknown one.
    t.Add("SYSTem:OPTion:VERSion?", [](CommandContext& c) {
        if (!c.ParameterCount(1, 1))
            return;
        const auto name = c.String(0);
        if (!name)
            return;
        // Compares without regard to case and stops at the first match. An unknown component is
        // not an error: it is answered with an empty quoted string.
        for (const auto& [component, version] : c.profile.componentVersions) {
            if (ToUpper(component) == ToUpper(*name)) {
                c.Answer(QuoteString("V" + version));
                return;
            }
        }
        c.Answer(QuoteString(""));
    });
}

// --- fetches ------------------------------------------------------------------

CommandHandler FetchHandler(Fetch fetch, bool list) {
    // One handler for all value queries. `list` says whether the command name carries a segment
    // number; without one, kSingleMeasurement takes the place of the number.
    return [fetch, list](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        long segment = kSingleMeasurement;
        if (list) {
            const auto index = c.SuffixIn(0, 1, kMaxSegments);
            if (!index)
                return;
            segment = *index;
        }
        bool measured = true;
        // The values are asked for as of the present time, so the same query can answer
        // differently while a run goes on. The call also reports through `measured` whether there
        // is a result behind them.
        std::vector<double> values = FetchValues(S(c), fetch, segment, c.services.NowMs(), measured);
        // A stale result queues an error but does not end the command: the values are still sent,
        // so a client that reads the answer does not wait in vain.
        if (!measured)
            c.services.QueueError(kDataStale, StandardErrorText(kDataStale));
        const FetchLayout& layout = LayoutOf(fetch);
        // Faults are applied to the numbers before they are turned into text, with the layout
        // saying where the values proper begin and how many reliabilities there are.
        c.services.ApplyValueFaults(segment, layout.name, values, layout.firstValue, layout.reliabilities);
        std::string answer;
        for (std::size_t i = 0; i < values.size(); ++i)
            answer += (i > 0 ? "," : "") + FormatNumber(values[i]);
        c.Answer(answer);
    };
}

void AddFetches(CommandTable& t, const Variant& v) {
    const std::string fetch = "FETCh:NRSub:MEASurement:MEValuation:";
    t.Add(fetch + "STATe:ALL?", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        const std::string state = MeasurementState(S(c), c.services.NowMs());
        // The state is read once and the two further words follow from it: "RUN,ADJ,ACT" while
        // running, "RDY,ADJ,INV" when ready, and ",INV,INV" after any other state.
        c.Answer(state + (state == "RUN" ? ",ADJ,ACT" : state == "RDY" ? ",ADJ,INV" : ",INV,INV"));
    });
    t.Add(fetch + "STATe?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(MeasurementState(S(c), c.services.NowMs()));
    });
    t.Add(fetch + "MODulation:AVERage?", FetchHandler(Fetch::SingleModulation, false));
    const std::string segm = fetch + "LIST:SEGMent#:";
    t.Add(segm + "MODulation:AVERage?", FetchHandler(Fetch::ModulationAverage, true));
    t.Add(segm + "MODulation:EXTReme?", FetchHandler(Fetch::ModulationExtreme, true));
    t.Add(segm + "ESFLatness:AVERage?", FetchHandler(Fetch::FlatnessAverage, true));
    t.Add(segm + "IEMission:MARGin:CURRent?", FetchHandler(Fetch::IbeMargin, true));
    t.Add(segm + "IEMission:MARGin:CURRent:RBINdex?", FetchHandler(Fetch::IbeRbIndex, true));
    t.Add(segm + "SEMask:AVERage?", FetchHandler(Fetch::SpectrumAverage, true));
    t.Add(segm + "SEMask:MARGin:MINimum:NEGativ?", FetchHandler(Fetch::SemMarginNegative, true));
    t.Add(segm + "SEMask:MARGin:MINimum:POSitiv?", FetchHandler(Fetch::SemMarginPositive, true));
    t.Add(segm + "ACLR:AVERage?", FetchHandler(Fetch::AclrAverage, true));
    // The two models ask for power under different names and with different statistics, so each
    // table has only its own rows.
    if (v.cmw) {
        t.Add(segm + "POWer:AVERage?", FetchHandler(Fetch::PowerAverage, true));
        t.Add(segm + "POWer:MINimum?", FetchHandler(Fetch::PowerMinimum, true));
        t.Add(segm + "POWer:MAXimum?", FetchHandler(Fetch::PowerMaximum, true));
    } else {
        t.Add(segm + "PMONitor:RMS?", FetchHandler(Fetch::PowerMonitor, true));
    }
}

}  // namespace

// Works out the variant once and passes it to each group, so all tables agree on the model. The
// state itself is not touched here; handlers reach it through their context when a command
// arrives.
void AddNrListCommands(CommandTable& table, const TesterProfile& profile) {
    const Variant variant = VariantOf(profile);
    AddGenerator(table, variant);
    AddMeasurement(table, variant);
    AddSegments(table, variant);
    AddLimitsAndCorrections(table, variant);
    AddFetches(table, variant);
    if (variant.cmw)
        AddCmwSystem(table);
}

}  // namespace kora::sim::tester
