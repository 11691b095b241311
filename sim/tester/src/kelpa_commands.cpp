// The command table of the Kelpa models: identity and licences, files and
// the ARB, alignment, routing and correction sets, the list sequencer (its
// lists, run, arming and results) and the settings it only keeps.
#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "kelpa_internal.h"
#include "kora_sim/tester/errors.h"
#include "kora_sim/tester/model.h"
#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester::kelpa {

namespace {

constexpr int kExecutionError = -200;
constexpr int kFileNameNotFound = -256;
constexpr std::size_t kMaxCorrectionText = 2048;
// The "Too much data" messages of the two list loaders spell this limit out as text, so they have
// to change with it.
constexpr std::size_t kMaxListEntries = 1000;
constexpr long kMaxCorrectionSet = 16;
constexpr double kSourceLevelDbm = -140;
constexpr int kRunningBits = 48;     // bits 4 and 5 of the operation condition
constexpr int kCalibratingBit = 1;   // bit 0
// Ends in a separator because LoadWaveform appends the bare waveform name to it.
constexpr char kArbFolder[] = "C:\\NVARB\\";

bool IsModel(const TesterProfile& profile, KelpaModel model) {
    return profile.name == VariantOf(model).profileName;
}

KelpaState& S(CommandContext& c) {
    return c.StateAs<KelpaState>();
}

// No names still give a pair of quotes, so the client reads an empty string and not an empty
// reply.
std::string Quoted(const std::vector<std::string>& names) {
    if (names.empty())
        return "\"\"";
    std::string text;
    for (std::size_t i = 0; i < names.size(); ++i)
        text += (i > 0 ? "," : "") + QuoteString(names[i]);
    return text;
}

// to_chars uses a decimal point whatever the locale and writes no terminating null, so the
// string's end comes from result.ptr. 23.04 becomes "23.0".
std::string OneDecimal(double value) {
    char buffer[32];
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    return std::string(buffer, result.ptr);
}

// The polls are counted down by STATus:OPERation:CONDition?, so a run with polls left does not
// complete until the client has asked for the condition often enough. A set-up of 0 polls
// completes at INITiate, unless the run never ends.
bool RunCompleted(const KelpaState& s) {
    return s.run.started && !s.run.neverEnds && s.run.pollsLeft == 0;
}

// The key a kept setting is stored under: the pattern's short forms with the
// unit's suffixes ("LSEQ:NR5G:EVM:CCAR0:PUSC1:RNTI").
std::string SettingKey(std::string_view pattern, const CommandContext& c) {
    // The suffix counter moves on at '#' nodes alone, which keeps it in step with the suffixes
    // CommandTable::Find collected. "LSEQuencer:NR5G:ACP:OFFSet#:LIST" with suffix 2 gives
    // "LSEQ:NR5G:ACP:OFFS2:LIST".
    std::string key;
    std::size_t suffix = 0;
    std::size_t start = 0;
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
        if (i < pattern.size() && pattern[i] != ':')
            continue;
        std::string_view node = pattern.substr(start, i - start);
        start = i + 1;
        const bool numbered = !node.empty() && node.back() == '#';
        if (numbered)
            node.remove_suffix(1);
        if (!key.empty())
            key += ':';
        key += ShortForm(node);
        if (numbered)
            key += std::to_string(c.Suffix(suffix++));
    }
    return key;
}

// A number with an optional unit of frequency ("100KHz", "160Mhz", "1.5MHz")
// or none.
bool NumberWithUnit(std::string_view text) {
    std::string upper = ToUpper(Trim(text));
    // HZ has to come last because the other units end in it too: tried first, it would leave
    // "100K" of "100KHZ", which is no number. One unit at most is removed, and the value is not
    // scaled, since callers want to know just whether the text is valid.
    for (const char* unit : {"GHZ", "MHZ", "KHZ", "HZ"}) {
        const std::size_t n = std::char_traits<char>::length(unit);
        if (upper.size() > n && upper.compare(upper.size() - n, n, unit) == 0) {
            upper.resize(upper.size() - n);
            break;
        }
    }
    return ParseNumber(upper).has_value();
}

// A setting the tester only keeps. `kinds` gives its parameters: 'n' a
// number (with or without a unit of frequency), 'w' a word, 'q' a quoted
// string, 'b' "B<n>M" (a bandwidth), '*' any number of numbers (at least one).
void AddSetting(CommandTable& table, std::string pattern, std::string kinds) {
    // The handler is kept in the table after this function returns, so it captures the pattern and
    // kinds by value. Parameters are checked one by one while the joined text grows, and the
    // setting is stored after the last has passed; a bad parameter leaves the previous value in
    // place.
    table.Add(pattern, [pattern, kinds](CommandContext& c) {
        // A list takes 1 to 64 parameters, all checked as numbers; otherwise the length of `kinds`
        // is the exact parameter count.
        const bool list = kinds == "*";
        if (!c.ParameterCount(list ? 1 : kinds.size(), list ? 64 : kinds.size()))
            return;
        std::string value;
        for (std::size_t i = 0; i < c.parameters(); ++i) {
            const Parameter& p = c.unit.parameters[i];
            const char kind = list ? 'n' : kinds[i];
            if (p.raw.empty()) {
                c.Error(kMissingParameter);
                return;
            }
            bool ok = true;
            switch (kind) {
                case 'n':
                    ok = !p.quoted && NumberWithUnit(p.raw);
                    break;
                case 'w':
                    // The first character alone is tested, so any word that starts with a letter
                    // is kept, known or not.
                    ok = !p.quoted && std::isalpha(static_cast<unsigned char>(p.raw.front()));
                    break;
                case 'q':
                    ok = p.quoted;
                    break;
                case 'b': {
                    const std::string upper = ToUpper(p.raw);
                    // For "B100M" the five characters pass the length test and the middle three,
                    // "100", must parse as a number. "BM" is too short.
                    ok = upper.size() > 2 && upper.front() == 'B' && upper.back() == 'M' &&
                         ParseNumber(upper.substr(1, upper.size() - 2)).has_value();
                    break;
                }
                default:
                    break;
            }
            if (!ok) {
                c.Error(kIllegalParameterValue);
                return;
            }
            // The text is kept as it was written, with its unit and case: "100KHz" stays "100KHz".
            value += (i > 0 ? "," : "") + p.raw;
        }
        S(c).settings[SettingKey(pattern, c)] = value;
    });
}

// --- ports --------------------------------------------------------------------

// The port's canonical name ("RFIO3", "RFIN", "RFO"), nothing (and -224) for
// one this model does not have.
std::optional<std::string> Port(CommandContext& c, std::size_t i) {
    // The port has to be the last parameter, since exactly i + 1 are allowed.
    if (!c.ParameterCount(i + 1, i + 1))
        return std::nullopt;
    const std::string word = ToUpper(c.Raw(i));
    if (word == "RFIN")
        return word;
    if (word == "RFO" || word == "RFOUT")
        return std::string("RFO");
    // Models with fixed ports have no RFIO ports at all. The length test demands at least one
    // character after the prefix.
    if (!S(c).variant.fixedPorts && word.size() > 4 && word.compare(0, 4, "RFIO") == 0) {
        long n = -1;
        const auto [end, error] = std::from_chars(word.data() + 4, word.data() + word.size(), n);
        // The whole rest must be digits for a number from 0 to 15, so "RFIO3X" and "RFIO16" are
        // refused. Rebuilding the name from the number makes "RFIO03" and "RFIO3" the same port,
        // which later comparisons of names depend on.
        if (error == std::errc() && end == word.data() + word.size() && n >= 0 && n <= 15)
            return "RFIO" + std::to_string(n);
    }
    c.Error(kIllegalParameterValue, "Illegal parameter value;no port " + c.Raw(i) + " on this model");
    return std::nullopt;
}

// The port a header names in its last node ("...:RF:PORT:RFIO3 BOTH").
std::string PortOfNode(const CommandContext& c) {
    // Puts back together what the header parser split: mnemonic RFIO with suffix 3 becomes
    // "RFIO3". The result has the same form as Port returns, so the two can be compared directly.
    const HeaderNode& node = c.unit.nodes[c.unit.nodes.size() - 1];
    std::string name = node.mnemonic;
    if (node.suffix >= 0)
        name += std::to_string(node.suffix);
    return name == "RFOUT" ? "RFO" : name;
}

// Handlers call this before they look at their parameters. As the first error wins, a model
// without the adapter then reports missing hardware even when the parameters are bad too.
bool NeedsAdapter(CommandContext& c) {
    if (S(c).variant.multiportAdapter)
        return true;
    c.Error(kHardwareMissing, "Hardware missing;no multiport adapter on this model");
    return false;
}

// --- correction sets ----------------------------------------------------------

void AddCorrectionCommands(CommandTable& table, bool adapter) {
    // The same commands are added twice, once under each root. The flag is part of the key in
    // `corrections`, so set 3 of the adapter and set 3 of the plain tree are separate sets.
    const std::string root = adapter ? "MPAD:CORRection:CSET#" : "CORRection:CSET#";
    const auto set = [adapter](CommandContext& c) -> KelpaCorrectionSet* {
        if (adapter && !NeedsAdapter(c))
            return nullptr;
        const std::optional<long> n = c.SuffixIn(0, 1, kMaxCorrectionSet);
        // Indexing creates the set on first use, so any command with a valid suffix from 1 to 16
        // brings it into being, even if its parameters then fail. Null means that an error is
        // already queued.
        return n ? &S(c).corrections[{adapter, *n}] : nullptr;
    };
    table.Add(root + ":DATA", [set](CommandContext& c) {
        KelpaCorrectionSet* cset = set(c);
        if (cset == nullptr)
            return;
        // Measures the text behind the header, without the first blank: "CORR:CSET1:DATA 1e9,0.5"
        // has its blank at 15 and 23 characters in all, which leaves 23 - 15 - 1 = 7. A unit
        // without a blank counts as 0 and fails the pair check below.
        const std::size_t headerEnd = c.unit.text.find_first_of(" \t");
        const std::size_t length = headerEnd == std::string::npos ? 0 : c.unit.text.size() - headerEnd - 1;
        if (length > kMaxCorrectionText) {
            c.Error(kTooMuchData, "Too much data;" + std::to_string(length) + " characters of correction data, at most " +
                                      std::to_string(kMaxCorrectionText));
            return;
        }
        // Fewer than two parameters or an odd number cannot form pairs. Checking this first lets
        // the loop read i + 1 without running past the end.
        if (c.parameters() < 2 || c.parameters() % 2 != 0) {
            c.Error(kMissingParameter, "Missing parameter;correction points come in (Hz, dB) pairs");
            return;
        }
        // Points are gathered apart from the set and moved in at the end, so a bad pair leaves the
        // earlier points untouched. New data replaces the old points and does not add to them.
        std::vector<std::pair<double, double>> points;
        for (std::size_t i = 0; i < c.parameters(); i += 2) {
            const std::optional<double> hz = c.Number(i, 0, 1e12);
            const std::optional<double> db = c.Number(i + 1, -100, 100);
            if (!hz || !db)
                return;
            points.emplace_back(*hz, *db);
        }
        cset->points = std::move(points);
    });
    table.Add(root + ":RF:PORT", [set](CommandContext& c) {
        KelpaCorrectionSet* cset = set(c);
        if (cset == nullptr)
            return;
        if (const std::optional<std::string> port = Port(c, 0))
            cset->port = *port;
    });
    // The port is named in the header here, and it must be the one already given with RF:PORT. A
    // client therefore has to set the port before the direction; on a fresh set the port is empty
    // and the command is a settings conflict.
    const auto direction = [set](CommandContext& c) {
        KelpaCorrectionSet* cset = set(c);
        if (cset == nullptr || !c.ParameterCount(1, 1))
            return;
        const std::string port = PortOfNode(c);
        if (port != cset->port) {
            c.Error(kSettingsConflict, "Settings conflict;the set is on " +
                                           (cset->port.empty() ? std::string("no port") : cset->port) + ", not " + port);
            return;
        }
        if (const std::optional<std::string> d = c.Choice(0, {"BOTH", "INPut", "OUTPut"}))
            cset->direction = *d;
    };
    // RFIO carries a number and needs the '#' form, while the other two ports have none, so one
    // handler is added under three patterns.
    table.Add(root + ":RF:PORT:RFIO#", direction);
    table.Add(root + ":RF:PORT:RFIN", direction);
    table.Add(root + ":RF:PORT:RFOut", direction);
    table.Add(root, [set](CommandContext& c) {
        KelpaCorrectionSet* cset = set(c);
        if (cset == nullptr)
            return;
        if (const std::optional<bool> on = c.OnOff(0))
            cset->on = *on;
    });
}

// --- files and the ARB ---------------------------------------------------------

std::optional<std::string> PathParameter(CommandContext& c) {
    const std::optional<std::string> path = c.String(0);
    // String accepts an empty text, but an empty name can identify no file, so it is refused here
    // for all commands that take a path.
    if (path && path->empty()) {
        c.Error(kIllegalParameterValue, "Illegal parameter value;empty file name");
        return std::nullopt;
    }
    return path;
}

// Files are stored under their upper-case path, so lookups ignore case. The result points into the
// state's map and is meant for use within the same command.
const KelpaFile* FindFile(const KelpaState& s, const std::string& path) {
    const auto found = s.files.find(ToUpper(path));
    return found == s.files.end() ? nullptr : &found->second;
}

bool InCatalogue(const KelpaState& s, const std::string& name) {
    return std::any_of(s.catalogue.begin(), s.catalogue.end(),
                       [&](const std::string& entry) { return ToUpper(entry) == ToUpper(name); });
}

// The waveform in the ARB's memory, loaded there from C:\NVARB\ first when
// only the file is there; false (and -256) when neither has it.
bool LoadWaveform(CommandContext& c, const std::string& name) {
    // The catalogue is searched first, then the folder. For "Tone.wv" the file looked up is
    // "C:\NVARB\TONE.WV", while the catalogue receives "Tone.wv" as the client wrote it. An error
    // is queued before false is returned, so callers just stop.
    KelpaState& s = S(c);
    if (InCatalogue(s, name))
        return true;
    if (FindFile(s, kArbFolder + name) != nullptr) {
        s.catalogue.push_back(name);
        return true;
    }
    c.Error(kFileNameNotFound, "File name not found;" + name);
    return false;
}

void AddFileCommands(CommandTable& table) {
    table.Add("MEMory:DATA", [](CommandContext& c) {
        if (!c.ParameterCount(2, 2))
            return;
        const std::optional<std::string> path = PathParameter(c);
        if (!path)
            return;
        const Parameter& data = c.unit.parameters[1];
        // The first parameter is a quoted path and the second must have arrived as a block; a
        // quoted string does not count as data.
        if (!data.block) {
            c.Error(kIllegalParameterValue, "Illegal parameter value;the data is not a block");
            return;
        }
        // Writing to an existing path replaces that file. Uploaded files get the identifier 0,
        // which MMEMory:HEADer:ID? then reports.
        S(c).files[ToUpper(*path)] = {data.text, 0};
    });
    table.Add("MMEMory:HEADer:ID?", [](CommandContext& c) {
        if (!c.ParameterCount(1, 1))
            return;
        if (const std::optional<std::string> path = PathParameter(c)) {
            const KelpaFile* file = FindFile(S(c), *path);
            // A missing file is a normal answer of -1 and queues no error, so a client can use
            // this query to test for a file.
            c.Answer(file == nullptr ? "-1" : std::to_string(file->id));
        }
    });
    table.Add("SOURce:RADio:ARB:FCATalog?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(Quoted(S(c).catalogue));
    });
    table.Add("SOURce:RADio:ARB", [](CommandContext& c) {
        if (const std::optional<bool> on = c.OnOff(0))
            S(c).arbOn = *on;
    });
    table.Add("SOURce:RADio:ARB:WAVeform", [](CommandContext& c) {
        if (!c.ParameterCount(1, 1))
            return;
        const std::optional<std::string> name = PathParameter(c);
        // The selection changes after the waveform is known to be in memory; a failed load keeps
        // the previous one.
        if (name && LoadWaveform(c, *name))
            S(c).selectedWaveform = *name;
    });
    table.Add("SOURce:RADio:ARB:WAVeform?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(QuoteString(S(c).selectedWaveform));
    });
}

// --- identity, modes, alignment -----------------------------------------------

void AddSystemCommands(CommandTable& table, const TesterProfile& profile) {
    table.Add("SYSTem:DEFault", [](CommandContext& c) {
        // The word ALL is required: without it an error is queued and nothing is reset.
        if (c.Choice(0, {"ALL"}))
            S(c).Reset();
    });
    table.Add("SYSTem:LICense:EXTernal:LIST?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(Quoted(c.profile.softwareOptions));
    });
    table.Add("INSTrument", [](CommandContext& c) {
        if (const std::optional<std::string> mode = c.Choice(0, {"NR5G", "SEQAN", "SA"}))
            S(c).instrument = *mode;
    });
    table.Add("INSTrument?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(S(c).instrument);
    });
    AddSetting(table, "CALibration:AUTO:ALERt", "w");
    AddSetting(table, "CALibration:AUTO", "w");
    table.Add("CALibration:TIME:LALL?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(std::to_string(S(c).alignment.secondsSinceLast));
    });
    table.Add("CALibration:TEMPerature:LALL?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(OneDecimal(S(c).alignment.temperatureAtLast));
    });
    table.Add("CALibration:TEMPerature:CURRent?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(OneDecimal(S(c).alignment.temperatureNow));
    });
    // The query form finishes the alignment at once and answers its result. The command form below
    // just starts one, which the client then follows with VANT:SYSTem:OPC?.
    table.Add("CALibration:ALL?", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        S(c).AlignmentDone();
        c.Answer(std::to_string(S(c).setup.alignmentResult));
    });
    table.Add("CALibration:ALL", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        S(c).aligning = true;
        S(c).alignmentPollsLeft = S(c).setup.alignmentPolls;
    });
    table.Add("VANT:SYSTem:OPC?", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        KelpaState& s = S(c);
        // While an alignment runs, each query takes one from the count and answers 0. The first
        // query that finds the count used up finishes the alignment and answers 1. Without a
        // running alignment the count is not touched, because `aligning` is tested first.
        if (s.aligning && TakeFromCount(s.alignmentPollsLeft)) {
            c.Answer("0");
            return;
        }
        if (s.aligning) {
            s.aligning = false;
            s.AlignmentDone();
        }
        c.Answer("1");
    });
    if (IsModel(profile, KelpaModel::Kx3520a)) {
        table.Add("CALibration:NPEN", [](CommandContext& c) {
            if (!c.ParameterCount(0, 0))
                return;
            S(c).calibrationPollsLeft = S(c).setup.calibrationPolls;
            // With no polls to wait for, the calibration must finish here: the condition query
            // acts on a count that is not zero and would never reach AlignmentDone.
            if (S(c).calibrationPollsLeft == 0)
                S(c).AlignmentDone();
        });
    }
    table.Add("SOURce:POWer?", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        KelpaState& s = S(c);
        // With drift on, the level rises by 0.01 for each earlier query: -140, -139.99, -139.98.
        // The queries are counted with drift off as well.
        const double drift = s.setup.sourcePowerDrifts ? 0.01 * static_cast<double>(s.sourcePowerQueries) : 0;
        ++s.sourcePowerQueries;
        c.Answer(FormatNumber(kSourceLevelDbm + drift));
    });
    table.Add("STATus:OPERation:CONDition?", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        KelpaState& s = S(c);
        int condition = 0;
        // The bits are set before the count goes down, so 2 polls give the answers 48, 48, 0. The
        // run already counts as completed once the second 48 has been produced. A run that never
        // ends keeps its bits and its count.
        if (s.run.started && (s.run.neverEnds || s.run.pollsLeft > 0)) {
            condition |= kRunningBits;
            if (!s.run.neverEnds)
                --s.run.pollsLeft;
        }
        // Runs alongside the list's bits, so both together answer 49. A positive count goes down
        // with each query and finishes the alignment on reaching zero; a negative one is left
        // alone and keeps the bit set.
        if (s.calibrationPollsLeft != 0) {
            condition |= kCalibratingBit;
            if (s.calibrationPollsLeft > 0 && --s.calibrationPollsLeft == 0)
                s.AlignmentDone();
        }
        c.Answer(std::to_string(condition));
    });
    table.Add("FORMat", [](CommandContext& c) {
        if (!c.ParameterCount(1, 2))
            return;
        const std::optional<std::string> form = c.Choice(0, {"REAL", "ASCii"});
        if (!form)
            return;
        // REAL may come alone or with the length 64, the one size accepted, as binary answers are
        // built from doubles. The format changes after this check, so "REAL,32" leaves it as it
        // was.
        if (*form == "REAL" && c.parameters() == 2 && !c.Integer(1, 64, 64))
            return;
        S(c).binary = *form == "REAL";
    });
    table.Add("FORMat:BORDer", [](CommandContext& c) {
        // Choice returns the short form, hence the comparison with "SWAP".
        if (const std::optional<std::string> order = c.Choice(0, {"SWAPped", "NORMal"}))
            S(c).swapped = *order == "SWAP";
    });
}

// --- routing ----------------------------------------------------------------------

void AddRoutingCommands(CommandTable& table) {
    table.Add("FEED:RF:PORT", [](CommandContext& c) {
        if (const std::optional<std::string> port = Port(c, 0))
            S(c).feedInput = *port;
    });
    table.Add("FEED:RF:PORT:OUTPut", [](CommandContext& c) {
        if (const std::optional<std::string> port = Port(c, 0))
            S(c).feedOutput = *port;
    });
    table.Add("MPAD", [](CommandContext& c) {
        if (!NeedsAdapter(c))
            return;
        if (const std::optional<bool> on = c.OnOff(0))
            S(c).mpadOn = *on;
    });
    table.Add("MPAD:PORT:INPut", [](CommandContext& c) {
        if (!NeedsAdapter(c))
            return;
        const std::optional<std::string> port = Port(c, 0);
        // Port also accepts RFIN and RFO, which exist on the model but are no inputs of the
        // adapter, so they are sorted out here.
        if (port && port->compare(0, 4, "RFIO") != 0) {
            c.Error(kIllegalParameterValue, "Illegal parameter value;the adapter's inputs are RFIO0 to RFIO15");
            return;
        }
        if (port)
            S(c).mpadInput = *port;
    });
    table.Add("MPAD:PORT:OUTPut:BITMap", [](CommandContext& c) {
        if (!NeedsAdapter(c))
            return;
        // 65535 is sixteen bits, all set. At least one output has to be chosen: 0 lies below the
        // lower limit and is out of range.
        if (const std::optional<long> bitmap = c.Integer(0, 1, 65535))
            S(c).mpadOutputBitmap = *bitmap;
    });
    table.Add("LSEQuencer:MPAD:PORT:INPut:MODE", [](CommandContext& c) {
        if (!NeedsAdapter(c))
            return;
        // The key is written by hand and has to equal what SettingKey would make of this pattern.
        // AddSetting does not fit because the adapter must be checked and the word limited to two
        // choices. The short form is stored, so FIXed is kept as "FIX".
        if (const std::optional<std::string> mode = c.Choice(0, {"LIST", "FIXed"}))
            S(c).settings["LSEQ:MPAD:PORT:INP:MODE"] = *mode;
    });
    table.Add("CORRection:CSET:ALL:DELete", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        // Both trees share one map, so this removes the adapter's sets too. Corrections are
        // switched off with them, so new sets do not take effect until they are switched on again.
        S(c).corrections.clear();
        S(c).correctionsOn = false;
    });
    table.Add("CORRection:CSET:ALL", [](CommandContext& c) {
        if (const std::optional<bool> on = c.OnOff(0))
            S(c).correctionsOn = *on;
    });
    AddCorrectionCommands(table, false);
    AddCorrectionCommands(table, true);
}

// --- the lists and their run -------------------------------------------------------

const KelpaFile* ListFile(CommandContext& c, std::string& path) {
    // Hands back the path as the client wrote it, for use in the callers' messages. On null the
    // error is already queued, for a bad parameter as well as for a missing file.
    if (!c.ParameterCount(1, 1))
        return nullptr;
    const std::optional<std::string> given = PathParameter(c);
    if (!given)
        return nullptr;
    path = *given;
    const KelpaFile* file = FindFile(S(c), path);
    if (file == nullptr)
        c.Error(kFileNameNotFound, "File name not found;" + path);
    return file;
}

bool StepWaveformsPresent(CommandContext& c, const std::vector<KelpaStep>& steps) {
    for (const KelpaStep& step : steps) {
        // These three words stand for no waveform file, so they need no lookup.
        const std::string w = ToUpper(step.waveform);
        if (w == "OFF" || w == "CW" || w == "CONT")
            continue;
        // Stops at the first waveform that cannot be found. Those loaded before it stay in the
        // catalogue, although the list itself is then not taken over.
        if (!LoadWaveform(c, step.waveform))
            return false;
    }
    return true;
}

void AddListCommands(CommandTable& table) {
    table.Add("MMEMory:LOAD:SEQuence:ALISt", [](CommandContext& c) {
        std::string path, error;
        const KelpaFile* file = ListFile(c, path);
        if (file == nullptr)
            return;
        std::optional<std::vector<KelpaAcquisition>> list = ReadAnalyzerList(file->bytes, error);
        if (!list) {
            c.Error(kExecutionError, "Execution error;" + path + ": " + error);
            return;
        }
        if (list->size() > kMaxListEntries) {
            c.Error(kTooMuchData, "Too much data;" + std::to_string(list->size()) + " acquisitions, at most 1000");
            return;
        }
        // Reached after the file has been read and its size checked, so a failed load keeps the
        // previous list. A run already started is not affected, as it holds its own copy.
        S(c).analyzerList = std::move(list);
    });
    table.Add("MMEMory:LOAD:SEQuence:SLISt", [](CommandContext& c) {
        std::string path, error;
        const KelpaFile* file = ListFile(c, path);
        if (file == nullptr)
            return;
        // A list must not be replaced while it is switched on; the client has to send SOURce:LIST
        // OFF first.
        if (S(c).sourceListOn) {
            c.Error(kSettingsConflict, "Settings conflict;the source list plays");
            return;
        }
        std::optional<std::vector<KelpaStep>> steps = ReadSourceList(file->bytes, error);
        if (!steps) {
            c.Error(kExecutionError, "Execution error;" + path + ": " + error);
            return;
        }
        if (steps->size() > kMaxListEntries) {
            c.Error(kTooMuchData, "Too much data;" + std::to_string(steps->size()) + " steps, at most 1000");
            return;
        }
        // The last check, because it may add waveforms to the catalogue. The old list stays in
        // force unless all the waveforms of the new one are there.
        if (StepWaveformsPresent(c, *steps))
            S(c).sourceList = std::move(steps);
    });
    table.Add("SOURce:LIST", [](CommandContext& c) {
        const std::optional<bool> on = c.OnOff(0);
        if (!on)
            return;
        // Switching on needs a loaded list, while switching off is accepted at any time.
        if (*on && !S(c).sourceList) {
            c.Error(kSettingsConflict, "Settings conflict;no source list loaded");
            return;
        }
        S(c).sourceListOn = *on;
    });
    table.Add("SOURce:LIST:TRIGger", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        if (!S(c).sourceListOn) {
            c.Error(kSettingsConflict, "Settings conflict;the source list is off");
            return;
        }
        ++S(c).sourceTriggers;
    });
    table.Add("INITiate", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        KelpaState& s = S(c);
        if (!s.analyzerList) {
            c.Error(kSettingsConflict, "Settings conflict;no analyzer list loaded");
            return;
        }
        // Starting again discards everything about the earlier run, so its results can no longer
        // be fetched.
        s.run = KelpaRun{};
        s.run.started = true;
        s.run.neverEnds = c.services.TakeNeverCompletes();
        s.run.pollsLeft = s.setup.runningPolls;
        // Results come from this copy, so loading another analyzer list during or after the run
        // does not change what the run measured.
        s.run.list = *s.analyzerList;
        s.run.armed = true;
    });
    table.Add("INITiate:LSEQuencer:ARM?", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        KelpaState& s = S(c);
        // Taken before `armed` is looked at, so a query sent before INITiate also uses up one of
        // the set-up's refusals.
        const bool refused = TakeFromCount(s.armRefusalsLeft);
        c.Answer(s.run.armed && !refused ? "1" : "0");
    });
}

// --- results --------------------------------------------------------------------------

// The answer's bytes with the set-up's block fault, when one serves this query.
std::string WithBlockFault(KelpaState& s, const std::string& query, const std::vector<double>& numbers) {
    const std::string block = DoublesBlock(numbers, s.swapped);
    const KelpaBlockFault& fault = s.setup.blockFault;
    // The count is taken last, after the kind and the pattern have matched, so other queries do
    // not use up faults meant for this one.
    if (fault.kind == KelpaBlockFault::Kind::None || !ContainsIgnoringCase(query, fault.pattern) || !TakeFromCount(s.blockFaultsLeft))
        return block;
    // Splits the block into header and data. Two doubles give "#216" and 16 bytes: the digit after
    // '#' is 2, so the data starts at position 2 + 2 = 4.
    const std::size_t digits = static_cast<std::size_t>(block[1] - '0');
    const std::string bytes = block.substr(2 + digits);
    switch (fault.kind) {
        case KelpaBlockFault::Kind::NoHash:
            return NumbersText(numbers);
        case KelpaBlockFault::Kind::NotDigit:
            return "#?" + block.substr(2);
        case KelpaBlockFault::Kind::OneByte:
            return "#";
        case KelpaBlockFault::Kind::TruncatedHeader:
            // Announces nine digits of length but sends just two more characters: the 16-byte
            // block becomes "#916" and ends there.
            return "#9" + block.substr(2, 2);
        case KelpaBlockFault::Kind::OversizeLength:
            // The first 9 is the number of length digits and the other nine are the length,
            // 999999999 bytes, far more than follow.
            return "#9999999999" + bytes;
        case KelpaBlockFault::Kind::ShortData: {
            // The header still promises the full length: of 16 announced bytes, 8 are sent.
            return block.substr(0, 2 + digits) + bytes.substr(0, bytes.size() / 2);
        }
        case KelpaBlockFault::Kind::RaggedLength: {
            // Here header and data agree, but the length is no multiple of 8: 16 bytes become 19,
            // sent as "#219" with three zero bytes at the end.
            const std::string length = std::to_string(bytes.size() + 3);
            return "#" + std::to_string(length.size()) + length + bytes + std::string(3, '\0');
        }
        case KelpaBlockFault::Kind::None:
            break;
    }
    return block;
}

// Changes the numbers before they are encoded, so the block's header fits the changed list and the
// fault lies in the content alone.
void ApplyCountFault(KelpaState& s, const std::string& query, std::vector<double>& numbers,
                     const CountPositions& at) {
    const KelpaCountFault& fault = s.setup.countFault;
    if (fault.kind == KelpaCountFault::Kind::None || !ContainsIgnoringCase(query, fault.pattern))
        return;
    std::size_t position = std::string::npos;
    switch (fault.kind) {
        case KelpaCountFault::Kind::Acquisitions:
            position = at.acquisitions;
            break;
        case KelpaCountFault::Kind::Analyses:
            position = at.firstAnalyses;
            break;
        case KelpaCountFault::Kind::Values:
            position = at.firstValues;
            break;
        default:
            break;
    }
    // A count can be falsified when the answer has one at that position; cutting and extending
    // need no position. If neither applies, the function returns before TakeFromCount and the
    // fault is kept for a later query.
    const bool counts = position != std::string::npos && position < numbers.size();
    const bool tail = fault.kind == KelpaCountFault::Kind::Truncate || fault.kind == KelpaCountFault::Kind::Extra;
    if ((!counts && !tail) || !TakeFromCount(s.countFaultsLeft))
        return;
    // Cutting and extending treat a negative delta as 0, and a cut stops at an empty list: 10
    // numbers with delta 3 leave 7, with delta 12 none. A falsified count uses delta with its
    // sign, so it can also go down.
    const auto n = static_cast<std::size_t>(std::max(0.0, fault.delta));
    if (fault.kind == KelpaCountFault::Kind::Truncate)
        numbers.resize(numbers.size() - std::min(n, numbers.size()));
    else if (fault.kind == KelpaCountFault::Kind::Extra)
        numbers.insert(numbers.end(), n, 0.0);
    else
        numbers[position] += fault.delta;
}

std::string Encode(KelpaState& s, const std::string& query, const std::vector<double>& numbers) {
    // Block faults belong to the binary format; in ASCII the set-up's block fault is neither
    // applied nor used up.
    return s.binary ? WithBlockFault(s, query, numbers) : NumbersText(numbers);
}

void AddResultCommands(CommandTable& table) {
    table.Add("FETCh:LSEQuencer?", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        KelpaState& s = S(c);
        if (!RunCompleted(s)) {
            // Queued through the services and not through c.Error, which would mark the command as
            // failed. The client gets four zeros as a reply and finds the error in the queue.
            c.services.QueueError(kDataStale, "Data stale;the list has not completed");
            c.Answer(Encode(s, c.unit.text, {0, 0, 0, 0}));
            return;
        }
        // Passed to ListResultNumbers so that it can alter values while it builds the answer. The
        // two reliabilities travel as doubles, the type ApplyValueFaults works on, and are cut
        // back to integers. An empty result name means there are no values to alter, just these
        // codes.
        const RecordFaults faults = [&c](long acquisition, std::string_view result, std::vector<double>& values,
                                         int& acquisitionReliability, int& recordReliability) {
            std::vector<double> codes = {static_cast<double>(acquisitionReliability),
                                         static_cast<double>(recordReliability)};
            c.services.ApplyValueFaults(acquisition, "\n", codes, codes.size(), codes.size());
            acquisitionReliability = static_cast<int>(codes[0]);
            recordReliability = static_cast<int>(codes[1]);
            if (!result.empty())
                c.services.ApplyValueFaults(acquisition, result, values, 0, 0);
        };
        CountPositions positions;
        std::vector<double> numbers = ListResultNumbers(s, faults, &positions);
        // Has to follow ListResultNumbers, which fills in the positions, and to precede Encode.
        ApplyCountFault(s, c.unit.text, numbers, positions);
        c.Answer(Encode(s, c.unit.text, numbers));
    });
    table.Add("FETCh:LSEQuencer:ACQuisition#:AST:MEASure?", [](CommandContext& c) {
        if (!c.ParameterCount(2, 2))
            return;
        KelpaState& s = S(c);
        // 0 stands for no completed run. There is then no upper limit to check, so a suffix of 1
        // or more passes here and the query gets as far as its data-stale answer if nothing was
        // measured.
        const long last = RunCompleted(s) ? static_cast<long>(s.run.list.size()) : 0;
        if (c.Suffix(0) < 1 || (last > 0 && c.Suffix(0) > last)) {
            c.Error(kSuffixOutOfRange);
            return;
        }
        if (!c.Choice(0, {"RHO"}))
            return;
        // Returns the spelling given here whatever case the client used, so SummaryNumbers and
        // ApplyValueFaults see fixed names.
        const std::optional<std::string> result = c.StringChoice(1, {"ULBWPSummary", "PuschDmrsEvm"});
        if (!result)
            return;
        bool measured = false;
        std::vector<double> numbers = SummaryNumbers(s, c.Suffix(0), *result, measured);
        // As with FETCh:LSEQuencer?, stale data queues an error and the numbers are answered all
        // the same. Value faults apply to measured results alone.
        if (!measured)
            c.services.QueueError(kDataStale, "Data stale;no modulation analysis of acquisition " +
                                                  std::to_string(c.Suffix(0)));
        else
            c.services.ApplyValueFaults(c.Suffix(0), *result, numbers, 0, 0);
        c.Answer(Encode(s, c.unit.text, numbers));
    });
}

// --- settings the tester keeps ------------------------------------------------------

void AddKeptSettings(CommandTable& table, const TesterProfile& profile) {
    AddSetting(table, "SERVice:TRIGger:LSEQuencer:GMASk:TYP", "w");
    AddSetting(table, "SERVice:TRIGger:LSEQuencer:GMASk:TIM", "n");
    AddSetting(table, "TRIGger:LSEQuencer:VIDeo:SLOPe", "w");
    AddSetting(table, "LSEQuencer:POWer:ATTenuation", "n");
    AddSetting(table, "LSEQuencer:ASRL:MSNR", "n");
    AddSetting(table, "LSEQuencer:ASRL:PPM", "n");
    // On these two models the header stays unknown to the table, so Find returns null for it.
    if (!IsModel(profile, KelpaModel::Kx3520a) && !IsModel(profile, KelpaModel::Kx3517c))
        AddSetting(table, "LSEQuencer:ASRL:ARUL", "w");

    const std::string nr = "LSEQuencer:NR5G:";
    AddSetting(table, nr + "CCARrier:RADio:STANdard:FRANge", "w");
    AddSetting(table, nr + "RADio:STANdard:DIRection", "w");
    AddSetting(table, nr + "RADio:STANdard:BANDwidth", "b");
    AddSetting(table, nr + "OBWidth:FREQuency:SPAN", "n");

    // Patterns under this prefix carry the carrier's suffix first and often a second one, as in
    // PUSCh#, so settings are kept apart for each combination.
    const std::string evm = nr + "EVM:CCARrier#:";
    for (const char* scs : {"SCS15K", "SCS30K", "SCS60K"}) {
        AddSetting(table, evm + "RGRid:" + scs, "w");
        AddSetting(table, evm + "RGRid:" + scs + ":SIZE", "n");
    }
    for (const char* node : {"ULINk:BWP#:RB:OFFSet", "ULINk:BWP#:RB:NUMBer", "PUSCh#:RNTI", "PUSCh#:MCS",
                             "PUSCh#:DMRS:TAP", "PUSCh#:ANTenna:PORT:INDex", "PUSCh#:ANTenna:PORT", "PUSCh#:RANK",
                             "PUSCh#:RB:NUMBer", "PUSCh#:TPRecoding", "PHASe:COMPensation:AUTO",
                             "PHASe:COMPensation:FREQuency", "PUSCh#:SCIDn:NID", "PUSCh#:SCID", "PUSCh#:NID:PUSCh",
                             "CID", "EFLock:RANGe", "DC:PUNCture", "ULINk:FREQuency:HIGH", "ULINk:FREQuency:LOW",
                             "PROFile:PUSCh:AUTO"})
        AddSetting(table, evm + node, "n");
    AddSetting(table, evm + "CID:MODE", "w");
    AddSetting(table, evm + "PUSCh#:SLOT:ALL", "q");

    const std::string acp = nr + "ACP:";
    AddSetting(table, acp + "OFFSet#:LIST", "*");
    AddSetting(table, acp + "OFFSet#:OUT:LIST:BANDwidth:INTegration", "*");
    AddSetting(table, acp + "OFFSet#:TYPE", "w");
    AddSetting(table, acp + "OFFSet#:LIST:STATe", "*");
    AddSetting(table, acp + "OFFSet#:OUT:LIST:FILTer", "*");
    AddSetting(table, acp + "OFFSet#:LIST:RCARrier", "*");
    AddSetting(table, acp + "FREQuency:SPAN", "n");
    const std::string sem = nr + "SEM:OFFSet#:LIST:";
    AddSetting(table, sem + "FREQuency:STARt", "*");
    AddSetting(table, sem + "FREQuency:STOP", "*");
    AddSetting(table, sem + "BANDwidth", "*");
    // "ON, ON, ON, ON": words, as many as there are areas.
    table.Add(sem + "STATe", [](CommandContext& c) {
        if (!c.ParameterCount(1, 64))
            return;
        std::string value;
        for (std::size_t i = 0; i < c.parameters(); ++i) {
            // Unlike the settings added by AddSetting, the words are normalised: "1,OFF" is kept
            // as "ON,OFF".
            const std::optional<bool> on = c.OnOff(i);
            if (!on)
                return;
            value += (i > 0 ? "," : "") + std::string(*on ? "ON" : "OFF");
        }
        // Written by hand in the form SettingKey produces, so suffix 1 gives
        // "LSEQ:NR5G:SEM:OFFS1:LIST:STAT", next to the other settings of that offset.
        S(c).settings["LSEQ:NR5G:SEM:OFFS" + std::to_string(c.Suffix(0)) + ":LIST:STAT"] = value;
    });
}

}  // namespace

// The groups can be added in any order, but they share one table: a pattern added by two of them,
// or a node abbreviated in two ways, throws std::logic_error while the table is being built.
void AddCommands(CommandTable& table, const TesterProfile& profile) {
    AddSystemCommands(table, profile);
    AddFileCommands(table);
    AddRoutingCommands(table);
    AddListCommands(table);
    AddResultCommands(table);
    AddKeptSettings(table, profile);
}

}  // namespace kora::sim::tester::kelpa
