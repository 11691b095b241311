/*
 * Turns the tester's command line into a TesterOptions and builds the help text. Parsing makes two
 * passes: the first finds the model and copies its profile, the second edits that copy, fills
 * plain fields such as the port and file names, and turns timing and fault options into closures
 * in settings. Those closures need a TesterModel, so they wait until Apply runs them, in the order
 * they were added. An option name unknown here goes to the profile's own readOption hook before it
 * is refused.
 */
#include "kora_sim/tester/options.h"

#include <algorithm>
#include <charconv>

#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester {

// The raw string keeps its line breaks as written. The defaults and limits in it are plain text,
// so a change to them in ParseTesterOptions or in a profile has to be repeated here. The model
// names and the help of model-specific options are not part of it; TesterUsage appends them.
const char kTesterUsage[] = R"(Usage: kora-sim-tester [--model NAME] [options]

Simulates a tester that speaks SCPI over TCP on 127.0.0.1: one
message a line, one reply a line (answers of one message joined by ';').
Point the VISA stand-in at it with VISA=TCPIP0::127.0.0.1::<port>::SOCKET,
or name it in KORA_VISA_RESOURCES / KORA_GPIB_DEVICES ("<resource>=<port>").

Connection:
  --model NAME             cmw (default), or another name of the list below
  --port N                 TCP port on 127.0.0.1; 0 (default) picks a free one
  --port-file FILE         write the port (and a line end) to FILE once listening
  --transcript FILE        append every message ("> "), reply ("< ") and event
                           ("# ") to FILE as it happens
  --run-for-ms N           end after N ms (default: run until SIGINT/SIGTERM)
  --help                   show this text

Identity and options (CMW profiles; the T6290 answers its identity only):
  --firmware X.Y.Z         firmware of the identity and of every component
                           (default 3.7.171; the T6290 2.4.1)
  --component NAME=VER     the version "SYST:OPT:VERS? 'NAME'" answers
  --idn MAKER,MODEL        the first two fields of "*IDN?"
  --serial TEXT            the serial number field of "*IDN?"
  --hw-options LIST        hardware options, comma-separated ("" for none)
  --sw-options LIST        software options
  --packages LIST          software packages
  --without NAME[,NAME]    remove options, packages, markers (CMW-H1) and
                           components of these names
  --switch-unit on|off     an RF switch unit with its connector groups
  --sub-instruments N      sub-instruments available (default 1)

Timing:
  --duration-factor F      a list run lasts its segment durations times F
                           (default 1; 0 ends it at once)
  --command-delay-ms N     delay every command (unit) by N ms
  --answer-delay-ms N      delay every reply by N ms
  --delay PATTERN=MS       delay units that match PATTERN by MS ms more

Faults (PATTERN: a piece of a unit's text, any case, "" for every unit;
COUNT: how many matching units, a number or * for all; default 1):
  --error-after PATTERN|CODE[|TEXT[|COUNT]]
                           queue error CODE (TEXT: its standard text) after
                           a matching unit ran
  --silence PATTERN[|COUNT]
                           no reply to a message holding a matching query
  --garble PATTERN[|COUNT] the answer's digits become '~', letters change case
  --short PATTERN|LENGTH[|COUNT]
                           the answer's first LENGTH characters only
  --answer PATTERN|TEXT[|COUNT]
                           TEXT in place of the answer
  --unterminated PATTERN[|COUNT]
                           the reply without its line feed
  --drop-after-segment K   close the connection after the message that sets
                           up list segment K (once)
  --die-at PATTERN         the program is killed (SIGKILL, as a tester that
                           loses power) when a message holding PATTERN
                           arrives, before it is carried out
  --never-complete COUNT   the next COUNT runs stay "RUN" for ever
  --value SEGMENT,FETCH,INDEX,VALUE
                           a value of a fetch answer: SEGMENT a number (0 the
                           single measurement) or *, FETCH the query's tail
                           (MOD:AVER, MOD:EXTR, ESFL:AVER, IEM:MARG:CURR,
                           IEM:MARG:CURR:RBIN, SEM:AVER, SEM:MARG:MIN:NEG,
                           SEM:MARG:MIN:POS, ACLR:AVER, POW:AVER, POW:MIN,
                           POW:MAX, PMON:RMS) or *, INDEX the position in the
                           answer or * for every measured value; -999 makes
                           it not available
  --reliability SEGMENT,OVERALL,SEGMENTCODE
                           the reliability codes of a segment's answers

Exit status: 0 after a normal end, 2 for bad options, 1 when the port cannot
be opened.
)";

namespace {

// Cuts at every separator and keeps empty pieces, so n separators give n + 1 pieces: "a||b" gives
// "a", "" and "b", and an empty text gives one empty piece. Callers rely on this when they read
// f[0] without a size check and when they count fields.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> pieces;
    std::size_t start = 0;
    // The loop goes one step past the last character so that the piece after the final separator
    // is pushed too. The size test must stay first in the condition, since it keeps text[i] from
    // being read at the end.
    for (std::size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == separator) {
            pieces.push_back(text.substr(start, i - start));
            start = i + 1;
        }
    }
    return pieces;
}

// Succeeds only when the whole text is one number: "12x" stops at the 'x' and fails, and so do "
// 12", "+12" and a number too big for long. After "12x" value already holds 12, so callers must
// not use it when the result is false.
bool ReadLong(const std::string& text, long& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// The same whole-text rule as ReadLong, for unsigned numbers. std::from_chars accepts a minus sign
// only for signed types, so "-1" is refused here instead of wrapping round to a huge value.
bool ReadUnsigned(const std::string& text, std::uint64_t& value) {
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    return error == std::errc() && end == text.data() + text.size() && !text.empty();
}

// A count: a number or '*'.
bool ReadCount(const std::string& text, int& count) {
    // The star has to be tested before ReadLong, which would refuse it as not a number.
    if (text == "*") {
        count = kEveryTime;
        return true;
    }
    long value = 0;
    // The upper bound of 1000000 keeps the cast to int below exact. Zero is accepted, and count
    // stays untouched on failure, so a caller's preset survives.
    if (!ReadLong(text, value) || value < 0 || value > 1000000)
        return false;
    count = static_cast<int>(value);
    return true;
}

// Unlike Split, this trims each name and drops the empty ones: "A, ,B" gives A and B. An empty
// text therefore gives an empty list, which is how --hw-options "" clears the options of a
// profile.
std::vector<std::string> List(const std::string& text) {
    std::vector<std::string> names;
    for (const std::string& piece : Split(text, ',')) {
        if (!Trim(piece).empty())
            names.emplace_back(Trim(piece));
    }
    return names;
}

}  // namespace

// This and the next two functions give code outside this file the same splitting and number rules,
// since the helpers they call are local to it. Empty pieces are kept here as well.
std::vector<std::string> SplitOptionValue(const std::string& text, char separator) {
    return Split(text, separator);
}

bool ReadOptionLong(const std::string& text, long& value) {
    return ReadLong(text, value);
}

bool ReadOptionCount(const std::string& text, int& count) {
    return ReadCount(text, count);
}

std::string TesterUsage() {
    // The model list and the extra help are gathered from the profiles at each call, so a model
    // added to the table behind ModelNames shows up without a change here.
    std::string usage = kTesterUsage;
    usage += "\nModels:";
    for (const std::string& name : ModelNames())
        usage += " " + name;
    usage += "\n";
    std::vector<std::string> helps;
    for (const std::string& name : ModelNames()) {
        const std::optional<TesterProfile> profile = ProfileForModel(name);
        // Models may share one help text. The search in helps keeps the first copy only, in the
        // order of the model names, so the shared text is printed once.
        if (profile && !profile->optionsHelp.empty() &&
            std::find(helps.begin(), helps.end(), profile->optionsHelp) == helps.end())
            helps.push_back(profile->optionsHelp);
    }
    for (const std::string& help : helps)
        usage += "\n" + help;
    return usage;
}

// Replays the stored settings on the model in command-line order. It leaves the profile, port,
// file names and dieAt alone; whoever holds the options has to use those directly. A second call
// repeats every setter and every added fault.
void TesterOptions::Apply(TesterModel& model) const {
    for (const auto& setting : settings)
        setting(model);
}

// Returns false with error set when something is wrong; options may then be partly filled and
// should not be used. The profile is replaced at each call but settings is only appended to, so
// start with a fresh TesterOptions, or the settings of an earlier call stay in the list.
bool ParseTesterOptions(const std::vector<std::string>& arguments, TesterOptions& options,
                        std::string& error) {
    // The model first: the profile options change its profile.
    std::string model = "cmw";
    // This pass looks at every position, values included, so --help counts wherever it stands. The
    // last --model wins: "--model cmw --model t6290" selects t6290.
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--help")
            options.help = true;
        if (arguments[i] == "--model" && i + 1 < arguments.size())
            model = arguments[i + 1];
    }
    const std::optional<TesterProfile> profile = ProfileForModel(model);
    // This comes before the help return below, so an unknown model is an error even together with
    // --help.
    if (!profile) {
        error = "unknown model " + model;
        return false;
    }
    options.profile = *profile;
    // With --help the remaining options are not checked. The return is also needed because --help
    // has no value, while the loop below reads strict pairs of name and value.
    if (options.help)
        return true;

    auto& settings = options.settings;
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& option = arguments[i];
        // Every option takes exactly one value, so a name in last place is refused before it is
        // compared with anything. The message names both possible causes for that reason.
        if (i + 1 >= arguments.size()) {
            error = option + " needs a value (or is not an option)";
            return false;
        }
        const std::string value = arguments[++i];
        // Always returns false, so a branch can report the problem and leave with one "return
        // bad(...)". It captures by reference and is used only within this round of the loop.
        const auto bad = [&](const char* what) {
            error = option + " needs " + what + ", not '" + value + "'";
            return false;
        };
        std::uint64_t number = 0;
        if (option == "--model") {
            // read above
        } else if (option == "--port") {
            // The limit of 65535 makes the cast to 16 bits exact. Port 0 passes.
            if (!ReadUnsigned(value, number) || number > 65535)
                return bad("a port number");
            options.port = static_cast<std::uint16_t>(number);
        } else if (option == "--port-file") {
            options.portFile = value;
        } else if (option == "--transcript") {
            options.transcriptFile = value;
        } else if (option == "--run-for-ms") {
            if (!ReadUnsigned(value, number))
                return bad("a number of ms");
            options.runForMs = number;
        } else if (option == "--firmware") {
            if (value.empty())
                return bad("a version");
            // Overwrites the version of every component, so order matters: a --component given
            // before --firmware loses its version, one given after keeps it.
            options.profile.WithFirmware(value);
        } else if (option == "--component") {
            // The last '=' separates name and version, so a name may contain '=' itself: "A=B=1.2"
            // sets component "A=B" to "1.2". An empty name is refused, an empty version is not. A
            // name not yet listed is added.
            const std::size_t equals = value.rfind('=');
            if (equals == std::string::npos || equals == 0)
                return bad("NAME=VERSION");
            options.profile.componentVersions[value.substr(0, equals)] = value.substr(equals + 1);
        } else if (option == "--idn") {
            const std::vector<std::string> fields = Split(value, ',');
            if (fields.size() != 2)
                return bad("MAKER,MODEL");
            options.profile.identity.manufacturer = fields[0];
            options.profile.identity.model = fields[1];
        } else if (option == "--serial") {
            options.profile.identity.serial = value;
        } else if (option == "--hw-options") {
            options.profile.hardwareOptions = List(value);
        } else if (option == "--sw-options") {
            options.profile.softwareOptions = List(value);
        } else if (option == "--packages") {
            options.profile.softwarePackages = List(value);
        } else if (option == "--without") {
            for (const std::string& name : List(value))
                options.profile.Without(name);
        } else if (option == "--switch-unit") {
            if (value != "on" && value != "off")
                return bad("on or off");
            options.profile.switchUnit = value == "on";
        } else if (option == "--sub-instruments") {
            if (!ReadUnsigned(value, number) || number < 1 || number > 8)
                return bad("a count of 1 to 8");
            options.profile.subInstruments = static_cast<int>(number);
        } else if (option == "--duration-factor") {
            const std::optional<double> factor = ParseNumber(value);
            if (!factor || *factor < 0)
                return bad("a factor of 0 or more");
            // The factor is captured by value because the locals of this round are gone when Apply
            // runs the closure. The other settings copy their data for the same reason.
            settings.push_back([f = *factor](TesterModel& m) { m.SetDurationFactor(f); });
        } else if (option == "--command-delay-ms" || option == "--answer-delay-ms") {
            if (!ReadUnsigned(value, number) || number > 600000)
                return bad("a number of ms");
            const auto ms = static_cast<std::uint32_t>(number);
            if (option == "--command-delay-ms")
                settings.push_back([ms](TesterModel& m) { m.SetCommandDelayMs(ms); });
            else
                settings.push_back([ms](TesterModel& m) { m.SetAnswerDelayMs(ms); });
        } else if (option == "--delay") {
            // The number follows the last '=', so the pattern may hold one too: "X=1=50" delays
            // units matching "X=1" by 50 ms. An empty pattern is allowed, as the help text
            // promises.
            const std::size_t equals = value.rfind('=');
            if (equals == std::string::npos || !ReadUnsigned(value.substr(equals + 1), number) ||
                number > 600000)
                return bad("PATTERN=MS");
            settings.push_back([pattern = value.substr(0, equals), ms = static_cast<std::uint32_t>(number)](
                                   TesterModel& m) { m.AddCommandDelay(pattern, ms); });
        } else if (option == "--error-after") {
            // TEXT and COUNT are positional, so giving a count without a text needs an empty
            // field: "INIT|-200||3" splits into four fields and queues code -200 with an empty
            // text for three matches. A '|' cannot be part of the pattern or the text.
            const std::vector<std::string> f = Split(value, '|');
            long code = 0;
            int count = 1;
            if (f.size() < 2 || f.size() > 4 || !ReadLong(f[1], code) ||
                (f.size() == 4 && !ReadCount(f[3], count)))
                return bad("PATTERN|CODE[|TEXT[|COUNT]]");
            settings.push_back([f, code, count](TesterModel& m) {
                m.AddErrorAfter(f[0], static_cast<int>(code), f.size() >= 3 ? f[2] : std::string(), count);
            });
        } else if (option == "--silence" || option == "--garble" || option == "--unterminated") {
            // Split returns at least one piece, so f[0] exists even for an empty value. "FETC"
            // keeps the preset count of 1, and "FETC|*" sets it to kEveryTime.
            const std::vector<std::string> f = Split(value, '|');
            int count = 1;
            if (f.size() > 2 || (f.size() == 2 && !ReadCount(f[1], count)))
                return bad("PATTERN[|COUNT]");
            if (option == "--silence") {
                settings.push_back([f, count](TesterModel& m) { m.SilenceQueries(f[0], count); });
            } else {
                AnswerFault fault;
                fault.kind =
                    option == "--garble" ? AnswerFault::Kind::Garble : AnswerFault::Kind::Unterminated;
                fault.pattern = f[0];
                fault.count = count;
                settings.push_back([fault](TesterModel& m) { m.AddAnswerFault(fault); });
            }
        } else if (option == "--short" || option == "--answer") {
            const std::vector<std::string> f = Split(value, '|');
            int count = 1;
            std::uint64_t length = 0;
            // The size tests come first and guard the reads of f[1] and f[2]. The second field
            // must be a number only for --short; for --answer it is free text.
            if (f.size() < 2 || f.size() > 3 || (f.size() == 3 && !ReadCount(f[2], count)) ||
                (option == "--short" && !ReadUnsigned(f[1], length)))
                return bad(option == "--short" ? "PATTERN|LENGTH[|COUNT]" : "PATTERN|TEXT[|COUNT]");
            AnswerFault fault;
            fault.kind = option == "--short" ? AnswerFault::Kind::Shorten : AnswerFault::Kind::Replace;
            fault.pattern = f[0];
            fault.count = count;
            // One AnswerFault serves both options. "--short FETC|10|2" gives length 10 and count
            // 2, with the text "10" carried along; for --answer the length stays 0 and f[1] is the
            // replacement.
            fault.length = static_cast<std::size_t>(length);
            fault.text = f[1];
            settings.push_back([fault](TesterModel& m) { m.AddAnswerFault(fault); });
        } else if (option == "--drop-after-segment") {
            long segment = 0;
            if (!ReadLong(value, segment) || segment < 1)
                return bad("a segment number");
            settings.push_back([segment](TesterModel& m) { m.DropAfterSegment(segment); });
        } else if (option == "--die-at") {
            options.dieAt = value;
        } else if (option == "--never-complete") {
            int count = 0;
            if (!ReadCount(value, count))
                return bad("a count or *");
            settings.push_back([count](TesterModel& m) { m.NeverCompleteRuns(count); });
        } else if (option == "--value") {
            const std::vector<std::string> f = Split(value, ',');
            // A '*' field is never parsed, so these presets stay in force for it. ReadLong must
            // not run on '*', or the option would be refused.
            long segment = kEverySegment, index = kEveryValue;
            const std::optional<double> given = f.size() == 4 ? ParseNumber(f[3]) : std::nullopt;
            // The size test short-circuits the field reads after it. "0,MOD:AVER,3,-999" passes
            // with segment 0, index 3 and value -999; the index limit of 1000 keeps its later cast
            // to int exact.
            if (f.size() != 4 || (f[0] != "*" && (!ReadLong(f[0], segment) || segment < 0)) ||
                (f[2] != "*" && (!ReadLong(f[2], index) || index < 0 || index > 1000)) || !given)
                return bad("SEGMENT,FETCH,INDEX,VALUE");
            // OverrideValue gets an empty fetch for '*', so an empty FETCH field has the same
            // effect as the star.
            const std::string fetch = f[1] == "*" ? std::string() : f[1];
            settings.push_back([segment, fetch, index, v = *given](TesterModel& m) {
                m.OverrideValue(segment, fetch, static_cast<int>(index), v);
            });
        } else if (option == "--reliability") {
            const std::vector<std::string> f = Split(value, ',');
            long segment = kEverySegment, overall = 0, code = 0;
            // The segment follows the rule of --value: '*' or a number from 0. Both codes must be
            // whole numbers, and a star is not accepted for them.
            if (f.size() != 3 || (f[0] != "*" && (!ReadLong(f[0], segment) || segment < 0)) ||
                !ReadLong(f[1], overall) || !ReadLong(f[2], code))
                return bad("SEGMENT,OVERALL,SEGMENTCODE");
            settings.push_back([segment, overall, code](TesterModel& m) {
                m.SetReliability(segment, static_cast<int>(overall), static_cast<int>(code));
            });
        } else {
            // The hook is asked last, so a profile cannot redefine an option handled above. It may
            // be unset, which counts as NotOurs. On Bad nothing is written to error here, so the
            // hook has to fill it in.
            const ProfileOption read = options.profile.readOption
                                           ? options.profile.readOption(option, value, options.profile, settings, error)
                                           : ProfileOption::NotOurs;
            if (read == ProfileOption::Bad)
                return false;
            if (read == ProfileOption::NotOurs) {
                error = "unknown option " + option + " (for the model " + options.profile.name + ")";
                return false;
            }
        }
    }
    return true;
}

}  // namespace kora::sim::tester
