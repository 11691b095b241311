// The command table of the RV5410 models: system set-up, waveform packages,
// loss tables, the sequence table and its run, statuses and results.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "kora_sim/tester/errors.h"
#include "kora_sim/tester/model.h"
#include "kora_sim/tester/rv5410.h"
#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester {

namespace {

// Segment numbers, both ends of the SEQCTRL range and the SEQMEAS result index all run from 0 to
// this value, so at most 1000 segments can exist.
constexpr long kLastSegment = 999;
// Counted per port and direction: the OUTPUT and INPUT lists of one port fill up separately.
constexpr std::size_t kMaxLossPoints = 2000;
constexpr int kFileNameNotFound = -256;
constexpr int kOutOfMemory = -225;
constexpr int kResultDecimals = 4;

// The ranges "SEQERR?" checks against.
constexpr double kInputLevelMinDbm = -64, kInputLevelMaxDbm = 35;
// The output limits serve twice: OLVL refuses a level outside them outright, while SEQTRX stores
// such a level and leaves it to the check to report.
constexpr double kOutputLevelMinDbm = -130, kOutputLevelMaxDbm = 0;
// SEQMEAS takes 0 to 100000 ms, wider than this, so a duration of 6000 is stored without an error
// and then reported under LEN.
constexpr long kDurationMinMs = 1, kDurationMaxMs = 5000;
constexpr long kMaxRb = 273;

Rv5410State& S(CommandContext& c) {
    return c.StateAs<Rv5410State>();
}

std::string JoinNumbers(const std::vector<double>& values) {
    std::string text;
    for (std::size_t i = 0; i < values.size(); ++i)
        text += (i > 0 ? "," : "") + FormatNumber(values[i], kResultDecimals);
    return text;
}

// --- parameter readers ----------------------------------------------------------

// A frequency in MHz, or with a unit ("3500.000MHZ", "3.5GHZ").
std::optional<double> FrequencyMhz(CommandContext& c, std::size_t i) {
    std::string text = ToUpper(c.Raw(i));
    if (text.empty()) {
        c.Error(kMissingParameter);
        return std::nullopt;
    }
    double scale = 1;
    // The order matters: "HZ" ends each of the other units, so tried first it would leave "3.5G"
    // of "3.5GHZ". As it stands, that text becomes "3.5" with a scale of 1000, which gives 3500
    // MHz.
    for (const auto& [unit, factor] : {std::pair{"GHZ", 1e3}, {"MHZ", 1.0}, {"KHZ", 1e-3}, {"HZ", 1e-6}}) {
        const std::string_view u = unit;
        if (text.size() > u.size() && text.compare(text.size() - u.size(), u.size(), u) == 0) {
            text.resize(text.size() - u.size());
            scale = factor;
            break;
        }
    }
    const std::optional<double> value = ParseNumber(text);
    if (!value) {
        c.Error(kIllegalParameterValue);
        return std::nullopt;
    }
    const double mhz = *value * scale;
    if (mhz < 1 || mhz > 8000) {
        c.Error(kDataOutOfRange);
        return std::nullopt;
    }
    return mhz;
}

// "PAT<1..64>", or "CW" where allowed.
std::optional<std::string> PatternWord(CommandContext& c, std::size_t i, bool cw) {
    const std::string word = ToUpper(c.Raw(i));
    if (word.empty()) {
        c.Error(kMissingParameter);
        return std::nullopt;
    }
    if (cw && word == "CW")
        return word;
    const std::string digits = word.size() > 3 ? word.substr(3) : std::string();
    // At most two digits, so std::stol below cannot overflow, and it is reached only once this
    // test has passed, as it throws on text without digits. "PAT064" is refused, while "PAT07"
    // passes and is returned as written.
    const bool numeric = !digits.empty() && digits.size() <= 2 &&
                         std::all_of(digits.begin(), digits.end(), [](char d) { return std::isdigit(static_cast<unsigned char>(d)) != 0; });
    if (word.compare(0, 3, "PAT") != 0 || !numeric || std::stol(digits) < 1 || std::stol(digits) > 64) {
        c.Error(kIllegalParameterValue);
        return std::nullopt;
    }
    return word;
}

std::optional<std::string> PortName(CommandContext& c, std::size_t i) {
    const std::string name = ToUpper(c.Raw(i));
    if (name.empty()) {
        c.Error(kMissingParameter);
        return std::nullopt;
    }
    // Only the parameter is put in upper case, so the names in `ports` have to be in upper case to
    // match.
    const std::vector<std::string>& ports = S(c).ports;
    if (std::find(ports.begin(), ports.end(), name) == ports.end()) {
        c.Error(kIllegalParameterValue);
        return std::nullopt;
    }
    return name;
}

// The TDD period text before "MS" ("10MS" -> "10", "MS" -> "").
std::optional<std::string> Period(CommandContext& c, std::size_t i) {
    const std::string word = ToUpper(c.Raw(i));
    if (word.empty()) {
        c.Error(kMissingParameter);
        return std::nullopt;
    }
    if (word.size() >= 2 && word.compare(word.size() - 2, 2, "MS") == 0) {
        const std::string period = word.substr(0, word.size() - 2);
        for (const char* known : {"", "0_500", "0_625", "1", "1_250", "2", "2_500", "5", "10"}) {
            if (period == known)
                return period;
        }
    }
    c.Error(kIllegalParameterValue);
    return std::nullopt;
}

// The slots of a period at a spacing ("2_500" at "30KHZ": 5).
long SlotsOfPeriod(const std::string& period, const std::string& spacing) {
    // A period without a number counts as 10 ms here, so "MS" at "15KHZ" gives 10 slots.
    std::string number = period.empty() ? "10" : period;
    std::replace(number.begin(), number.end(), '_', '.');
    const double ms = ParseNumber(number).value_or(10);
    const double spacingKhz = ParseNumber(spacing.substr(0, spacing.size() - 3)).value_or(15);
    // "0_625" at "120KHZ" gives 0.625 * 120 / 15 = 5. The small addend keeps a product that
    // rounding left just under a whole number from losing a slot in the floor. "0_625" at "15KHZ"
    // gives 0, which leaves no slot count that ReadSetup accepts.
    return static_cast<long>(std::floor(ms * spacingKhz / 15 + 1e-9));
}

// --- segment commands -------------------------------------------------------------

// A command of segment n (its first parameter). `starts`: the segment begins
// afresh (SEQTRX). The segment changes only when the whole command is good;
// otherwise it is marked refused.
template <typename Read>
CommandHandler SegmentCommand(bool starts, std::size_t minCount, std::size_t maxCount, Read read) {
    return [starts, minCount, maxCount, read](CommandContext& c) {
        // Without a valid number there is no segment to mark as refused, so the command ends here
        // with the state untouched.
        const std::optional<long> n = c.Integer(0, 0, kLastSegment);
        if (!n)
            return;
        Rv5410State& s = S(c);
        // Raised before the rest is read, so a segment whose command is refused still lies within
        // the span that SegmentsWithError walks.
        s.highestWritten = std::max(s.highestWritten, *n);
        Rv5410Segment& segment = s.segments[*n];
        // SEQTRX wipes the stored segment before its own parameters are read, so a bad one loses
        // the earlier set-up. It is also the way out of `refused`: the other commands copy that
        // mark along with the segment, and the readers leave it alone.
        if (starts)
            segment = Rv5410Segment();
        // The readers write into this copy, so they may stop half way through without leaving the
        // stored segment half changed.
        Rv5410Segment changed = segment;
        if (c.ParameterCount(minCount, maxCount) && read(c, changed) && !c.failed())
            segment = std::move(changed);
        else
            segment.refused = true;
    };
}

bool ReadTrx(CommandContext& c, Rv5410Segment& s) {
    // Each value is read only when the one before it was good, so the first bad parameter ends the
    // chain and the later ones raise no further errors. The last optional therefore stands for
    // them all, and the one test on it covers the dereferences below. ReadTrigger, ReadMeasure and
    // ReadSetup work the same way.
    const auto ul = FrequencyMhz(c, 1);
    // The limits here are wider than the checked ones: an input level of 40 is stored, then
    // counted by "SEQERR?" under ILVL because it exceeds 35.
    const auto input = ul ? c.Number(2, -200, 100) : std::nullopt;
    const auto generator = input ? FrequencyMhz(c, 3) : std::nullopt;
    const auto output = generator ? c.Number(4, -200, 100) : std::nullopt;
    const auto pattern = output ? PatternWord(c, 5, true) : std::nullopt;
    if (!pattern)
        return false;
    s.ulMhz = *ul;
    s.inputLevelDbm = *input;
    s.generatorMhz = *generator;
    s.outputLevelDbm = *output;
    s.pattern = *pattern;
    s.hasTrx = true;
    return true;
}

bool ReadTrigger(CommandContext& c, Rv5410Segment& s) {
    const auto mode = c.Integer(1, 0, 3);
    const auto source = mode ? c.Choice(2, {"PWR", "FREERUN", "EXT"}) : std::nullopt;
    const auto slope = source ? c.Choice(3, {"RISE", "FALL"}) : std::nullopt;
    const auto level = slope ? c.Number(4, -60, 0) : std::nullopt;
    const auto delay = level ? c.Number(5, 0, 1) : std::nullopt;
    const auto timeOut = delay ? c.Number(6, 0, 100) : std::nullopt;
    if (!timeOut)
        return false;
    s.triggerMode = *mode;
    s.triggerSource = *source;
    s.triggerSlope = *slope;
    s.triggerLevelDb = *level;
    s.triggerDelayS = *delay;
    s.triggerTimeOutS = *timeOut;
    s.hasTrigger = true;
    return true;
}

// One generator port; several only with the multi-port option.
bool ReadGeneratorPorts(CommandContext& c, Rv5410Segment& s) {
    // The table entry allows 2 to 5 parameters, the segment and up to four ports. Without the
    // option the count is narrowed to the segment and a single port.
    if (!c.profile.Has("RVK31") && !c.ParameterCount(2, 2))
        return false;
    std::vector<std::string> ports;
    for (std::size_t i = 1; i < c.parameters(); ++i) {
        const auto port = PortName(c, i);
        if (!port)
            return false;
        if (std::find(ports.begin(), ports.end(), *port) != ports.end()) {
            c.Error(kIllegalParameterValue);
            return false;
        }
        ports.push_back(*port);
    }
    s.generatorPorts = std::move(ports);
    s.hasGeneratorPorts = true;
    return true;
}

bool ReadAnalyzerPort(CommandContext& c, Rv5410Segment& s) {
    const auto port = PortName(c, 1);
    if (!port)
        return false;
    s.analyzerPort = *port;
    s.hasAnalyzerPort = true;
    return true;
}

bool ReadMeasure(CommandContext& c, Rv5410Segment& s) {
    const auto standard = c.Choice(1, {"NR"});
    const auto duration = standard ? c.Integer(2, 0, 100000) : std::nullopt;
    const auto index = duration ? c.Integer(3, 0, kLastSegment) : std::nullopt;
    if (!index)
        return false;
    s.standard = *standard;
    s.durationMs = *duration;
    s.resultIndex = *index;
    s.hasMeasure = true;
    return true;
}

// The count includes the segment number, so the parameters are 0 to 23 and the tail is 15 to 23,
// nine values.
constexpr std::size_t kSetupValues = 24;
constexpr std::size_t kSetupTail = 15;  // the fields from here on are taken as written

bool ReadSetup(CommandContext& c, Rv5410Segment& s) {
    const auto carriers = c.Integer(1, 1, 4);
    const auto band = carriers ? c.Integer(2, 1, 1024) : std::nullopt;
    const auto duplex = band ? c.Choice(3, {"FDD", "TDD"}) : std::nullopt;
    const auto channel = duplex ? c.Choice(4, {"PUSCH", "PUCCH"}) : std::nullopt;
    const auto dmrs = channel ? c.Integer(5, 0, 3) : std::nullopt;
    const auto waveform = dmrs ? c.Choice(6, {"CPOFDM", "DFTOFDM"}) : std::nullopt;
    const auto bandwidth = waveform ? c.Choice(7,
                                           {"5MHZ", "7MHZ", "10MHZ", "15MHZ", "20MHZ", "25MHZ", "30MHZ", "40MHZ",
                                            "50MHZ", "60MHZ", "70MHZ", "75MHZ", "80MHZ", "90MHZ", "100MHZ",
                                            "200MHZ", "400MHZ"})
                                    : std::nullopt;
    const auto spacing = bandwidth ? c.Choice(8, {"15KHZ", "30KHZ", "60KHZ", "120KHZ", "240KHZ"}) : std::nullopt;
    const auto period = spacing ? Period(c, 9) : std::nullopt;
    // 160 is the largest count that a listed period and spacing allow: 10 ms at 240 kHz is 10 *
    // 240 / 15. The limit for the pair actually sent is tested further down.
    const auto slots = period ? c.Integer(10, 1, 160) : std::nullopt;
    const auto rbCount = slots ? c.Integer(11, 0, kMaxRb) : std::nullopt;
    const auto rbStart = rbCount ? c.Integer(12, 0, kMaxRb - 1) : std::nullopt;
    const auto modulation =
        rbStart ? c.Choice(13, {"QPSK", "16QAM", "64QAM", "256QAM", "PI2BPSK"}) : std::nullopt;
    const auto dmrsLength = modulation ? c.Choice(14, {"SINGLE", "DOUBLE"}) : std::nullopt;
    if (!dmrsLength)
        return false;
    // These two rules join several values, so they wait until all of them are read. "5MS" at
    // "30KHZ" allows 5 * 30 / 15 = 10 slots. An rbCount of 100 from rbStart 173 reaches 273 and
    // passes; from 174 it is refused.
    if (*slots > SlotsOfPeriod(*period, *spacing) || *rbStart + *rbCount > kMaxRb) {
        c.Error(kDataOutOfRange);
        return false;
    }
    std::vector<std::string> tail;
    for (std::size_t i = kSetupTail; i < kSetupValues; ++i) {
        if (c.Raw(i).empty()) {
            c.Error(kMissingParameter);
            return false;
        }
        tail.push_back(c.Raw(i));
    }
    s.carriers = *carriers;
    s.band = *band;
    s.duplex = *duplex;
    s.channel = *channel;
    s.dmrsPosition = *dmrs;
    s.waveform = *waveform;
    s.bandwidth = *bandwidth;
    s.spacing = *spacing;
    s.period = *period;
    s.slots = *slots;
    s.rbCount = *rbCount;
    s.rbStart = *rbStart;
    s.modulation = *modulation;
    s.dmrsLength = *dmrsLength;
    s.setupTail = std::move(tail);
    s.hasSetup = true;
    return true;
}

bool ReadMeasurements(CommandContext& c, Rv5410Segment& s) {
    // The two arrays pair up by index and follow the parameter order: pair k sits at parameters 1
    // + 2k and 2 + 2k, so `aclr` (k = 4) takes 9 and 10, which makes eleven with the segment
    // number.
    bool* const switches[] = {&s.power, &s.modulationOn, &s.obw, &s.mask, &s.aclr};
    long* const counts[] = {&s.powerCount, &s.modulationCount, &s.obwCount, &s.maskCount, &s.aclrCount};
    for (std::size_t k = 0; k < 5; ++k) {
        // The values land in the segment pair by pair, before the later pairs are known to be
        // good. This relies on SegmentCommand passing a copy.
        const auto on = c.OnOff(1 + 2 * k);
        const auto count = on ? c.Integer(2 + 2 * k, 1, 1000) : std::nullopt;
        if (!count)
            return false;
        *switches[k] = *on;
        *counts[k] = *count;
    }
    s.hasMeasurements = true;
    return true;
}

// --- the sequence check ("SEQERR?") ----------------------------------------------

constexpr const char* kParameters[] = {"ILVL", "OLVL", "STEP", "LEN"};

// The segments with the parameter error `k` (index into kParameters).
std::vector<long> SegmentsWithError(const Rv5410State& s, std::size_t k) {
    std::vector<long> found;
    // With highestWritten at -1, as after SNGLS, no segment is walked and only forced errors can
    // be found.
    for (long n = 0; n <= s.highestWritten; ++n) {
        const auto at = s.segments.find(n);
        bool error = false;
        if (at == s.segments.end()) {
            // A gap counts as an incomplete step and nothing else: when segments 0 and 2 exist but
            // 1 does not, STEP reports segment 1.
            error = k == 2;
        } else {
            const Rv5410Segment& g = at->second;
            switch (k) {
                case 0:
                    error = g.hasTrx && (g.inputLevelDbm < kInputLevelMinDbm || g.inputLevelDbm > kInputLevelMaxDbm);
                    break;
                case 1:
                    error = g.hasTrx &&
                            (g.outputLevelDbm < kOutputLevelMinDbm || g.outputLevelDbm > kOutputLevelMaxDbm);
                    break;
                case 2:
                    error = !g.Complete();
                    break;
                default:
                    error = g.hasMeasure && (g.durationMs < kDurationMinMs || g.durationMs > kDurationMaxMs);
                    break;
            }
        }
        if (error)
            found.push_back(n);
    }
    // Forced errors are added whatever highestWritten says, even for a segment that was not
    // written. The search keeps a segment already found from being counted twice.
    for (const Rv5410Faults::SequenceError& forced : s.liveSequenceErrors) {
        if (ToUpper(forced.parameter) == kParameters[k] &&
            std::find(found.begin(), found.end(), forced.segment) == found.end())
            found.push_back(forced.segment);
    }
    // Forced segments were added at the end, so this sort is what makes front() the lowest segment
    // in the answer to a parameter query.
    std::sort(found.begin(), found.end());
    return found;
}

void SequenceCheck(CommandContext& c) {
    if (!c.ParameterCount(0, 1))
        return;
    Rv5410State& s = S(c);
    if (c.parameters() == 1) {
        const auto parameter = c.Choice(0, {"ILVL", "OLVL", "STEP", "LEN"});
        if (!parameter)
            return;
        // The choices above must stay the same words as kParameters: one missing there would give
        // an index past its end.
        const std::size_t k = static_cast<std::size_t>(
            std::find_if(std::begin(kParameters), std::end(kParameters),
                         [&](const char* p) { return *parameter == p; }) -
            std::begin(kParameters));
        const std::vector<long> found = SegmentsWithError(s, k);
        // The number of segments, then the lowest of them: errors in segments 3 and 7 answer
        // "2,3".
        c.Answer(found.empty() ? "0" : std::to_string(found.size()) + "," + std::to_string(found.front()));
        return;
    }
    // A whole check: the forced errors it serves stay live for the parameter
    // queries that follow it.
    s.liveSequenceErrors.clear();
    // The counts are taken only here, once for a whole check, so the four passes below and later
    // parameter queries do not use them up.
    for (Rv5410Faults::SequenceError& forced : s.faults.sequenceErrors) {
        if (TakeFromCount(forced.remaining))
            s.liveSequenceErrors.push_back(forced);
    }
    // One bit for each parameter in the order of kParameters, worth 1, 2, 4 and 8: errors under
    // ILVL and STEP answer 5. Reordering that array would change the codes.
    int sum = 0;
    for (std::size_t k = 0; k < std::size(kParameters); ++k) {
        if (!SegmentsWithError(s, k).empty())
            sum += 1 << k;
    }
    c.Answer(std::to_string(sum));
}

// --- the run -------------------------------------------------------------------------

void StartRun(CommandContext& c) {
    if (!c.ParameterCount(0, 0))
        return;
    Rv5410State& s = S(c);
    // The range survives a run, so one SEQCTRL can serve several SNGLS.
    if (!s.rangeSet) {
        c.Error(kSettingsConflict, "Settings conflict;no sequence range");
        return;
    }
    // The whole range is tested before anything changes: a refused SNGLS leaves the earlier run in
    // place and uses up no forced fault.
    for (long n = s.rangeFirst; n <= s.rangeLast; ++n) {
        const auto at = s.segments.find(n);
        if (at == s.segments.end() || !at->second.Complete()) {
            c.Error(kSettingsConflict, "Settings conflict;segment " + std::to_string(n) + " not set up");
            return;
        }
    }
    Rv5410Run run;
    run.started = true;
    run.first = s.rangeFirst;
    run.last = s.rangeLast;
    // The poll counts are copied at the start, so a later change of the settings does not touch
    // this run. A negative setting counts as 0.
    run.pollsLeft = std::max(0, s.polls.run);
    run.armPollsLeft = std::max(0, s.polls.arm);
    run.neverEnds = c.services.TakeNeverCompletes();
    run.triggerTimeOut = TakeFromCount(s.faults.triggerTimeOutRuns);
    // The run keeps its own copies, so segments rewritten for the next sequence do not alter the
    // one going on. at() cannot throw, as the loop above found each segment of the range.
    for (long n = s.rangeFirst; n <= s.rangeLast; ++n)
        run.segments.emplace(n, s.segments.at(n));
    s.run = std::move(run);
    // The written span starts over for the next sequence: until another segment command comes,
    // "SEQERR?" walks no segments, though the stored ones remain and can be run again.
    s.highestWritten = -1;
}

void SegmentStatusQuery(CommandContext& c) {
    if (!c.ParameterCount(1, 1))
        return;
    const auto n = c.Integer(0, 0, kLastSegment);
    if (!n)
        return;
    Rv5410State& s = S(c);
    const int status = SegmentStatus(s, *n);
    // The count belongs to the run, not to the segment, so polls of different segments use up the
    // same count. A run that never ends keeps its count as it is.
    if (status == kRv5410Running && !s.run.neverEnds)
        --s.run.pollsLeft;
    c.Answer(std::to_string(status));
}

void ResultQuery(CommandContext& c) {
    if (!c.ParameterCount(2, 2))
        return;
    const auto n = c.Integer(0, 0, kLastSegment);
    const auto group = n ? c.Integer(1, 0, 1000) : std::nullopt;
    if (!group)
        return;
    std::size_t count = 0;
    switch (*group) {
        case kRv5410Modulation:
            count = kRv5410ModulationValues;
            break;
        case kRv5410Mask:
            count = kRv5410MaskValues;
            break;
        case kRv5410BandwidthAclr:
            count = kRv5410BandwidthAclrValues;
            break;
        default:
            c.Error(kIllegalParameterValue);
            return;
    }
    const Rv5410State& s = S(c);
    std::vector<double> values = Rv5410Results(s, *n, static_cast<int>(*group));
    if (values.empty()) {
        // A query without results still gets a reply of the group's full length, with -999 in each
        // place, and the stale-data error is queued beside it.
        values.assign(count, -999);
        c.services.QueueError(kDataStale, StandardErrorText(kDataStale));
    }
    // Applied before the cut below, so an index names a place in the full reply.
    c.services.ApplyValueFaults(*n, std::to_string(*group), values, 0, 0);
    // The segment's own limit is looked up before the one for every segment, and the first found
    // wins: with a limit of 10 for segment 5 and 3 for every segment, segment 5 gets 10 values.
    for (const long key : {*n, kEverySegment}) {
        const auto limit = s.faults.resultValues.find({key, static_cast<int>(*group)});
        if (limit != s.faults.resultValues.end()) {
            values.resize(std::min(values.size(), limit->second));
            break;
        }
    }
    c.Answer(JoinNumbers(values));
}

// --- waveform packages -------------------------------------------------------------

int LoadStatus(Rv5410State& s, const std::string& package) {
    // The name is tested before the count is taken, so a query for another package uses up
    // nothing. Entries are tried in the order they were added, and one that TakeFromCount turns
    // down gives way to the next.
    for (Rv5410Faults::LoadStatus& forced : s.faults.loadStatuses) {
        if (ContainsIgnoringCase(package, forced.package) && TakeFromCount(forced.remaining))
            return forced.status;
    }
    // Without a forced status the answer is 2 during the load, 0 once loaded, 1 for a file that is
    // present but not loaded and 3 when there is no file. Asking does not move the load on;
    // "ESR0?" does.
    if (!s.loading.empty() && s.loading == package)
        return 2;
    if (s.loadedPackages.count(package) != 0)
        return 0;
    return s.packageFiles.count(package) != 0 ? 1 : 3;
}

// Needs a load under way: `loading` has to hold the package name, and emptying it is what marks
// the load as over.
void CompleteLoad(Rv5410State& s) {
    s.loadedPackages.insert(s.loading);
    s.loading.clear();
}

// "ESR0?": the load event; "ESR2?": the trigger preparation of the run.
void EventStatus(CommandContext& c) {
    if (!c.ParameterCount(0, 0))
        return;
    const auto which = c.Suffix(0);
    Rv5410State& s = S(c);
    if (which == 0) {
        if (s.loading.empty()) {
            c.Answer("1");
        } else if (s.loadNeverCompletes) {
            c.Answer("0");
        } else if (s.loadPollsLeft > 0) {
            // With 2 polls left the replies are 0, 0, 1. The third query finds none left and
            // completes the load before it answers, so PACKAGE accepts the package as soon as the
            // "1" is seen.
            --s.loadPollsLeft;
            c.Answer("0");
        } else {
            CompleteLoad(s);
            c.Answer("1");
        }
    } else if (which == 2) {
        Rv5410Run& run = s.run;
        if (!run.started || run.stopped) {
            c.Answer("0");
        } else if (run.armPollsLeft > 0) {
            --run.armPollsLeft;
            c.Answer("0");
        } else {
            // With the arm polls used up, the answer is "1" while the run goes on and "3" once it
            // has ended without MEASSTOP.
            c.Answer(run.Running() ? "1" : "3");
        }
    } else {
        c.Error(kSuffixOutOfRange);
    }
}

// The commands build on each other: a package file must be present to be loaded, and the package
// must be loaded before PACKAGE can select it.
void AddPackageCommands(CommandTable& t) {
    const std::string arb = "SOURce:GPRF:GENerator:ARB:";
    t.Add("SOURce:GPRF:GENerator:MODE", [](CommandContext& c) {
        const auto mode = c.ParameterCount(1, 1) ? c.Choice(0, {"NORMAL", "LIST"}) : std::nullopt;
        if (mode)
            S(c).generatorMode = *mode;
    });
    t.Add(arb + "FILE:LOAD?", [](CommandContext& c) {
        const auto package = c.ParameterCount(1, 1) ? c.String(0) : std::nullopt;
        if (package)
            c.Answer(std::to_string(LoadStatus(S(c), *package)));
    });
    t.Add(arb + "FILE:LOAD", [](CommandContext& c) {
        const auto package = c.ParameterCount(1, 1) ? c.String(0) : std::nullopt;
        if (!package)
            return;
        Rv5410State& s = S(c);
        if (s.packageFiles.count(*package) == 0) {
            c.Error(kFileNameNotFound, "File name not found");
            return;
        }
        // A reload takes the package out of the loaded set until it completes, so PACKAGE refuses
        // it meanwhile. `loading` holds one name, so a new load takes the place of one still
        // going, which is then dropped.
        s.loadedPackages.erase(*package);
        s.loading = *package;
        s.loadPollsLeft = std::max(0, s.polls.load);
        s.loadNeverCompletes = TakeFromCount(s.faults.neverCompleteLoads);
        if (s.loadPollsLeft == 0 && !s.loadNeverCompletes)
            CompleteLoad(s);
    });
    t.Add(arb + "WAVeform:DELete:ALL", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        S(c).loadedPackages.clear();
        S(c).loading.clear();
    });
    t.Add(arb + "FILE:VERSion?", [](CommandContext& c) {
        const auto package = c.ParameterCount(1, 1) ? c.String(0) : std::nullopt;
        if (!package)
            return;
        const auto file = S(c).packageFiles.find(*package);
        if (file == S(c).packageFiles.end()) {
            c.services.QueueError(kFileNameNotFound, "File name not found");
            c.Answer("");
        } else {
            c.Answer(file->second);
        }
    });
    t.Add("ESR#?", EventStatus);
    t.Add("PACKAGE", [](CommandContext& c) {
        const auto package = c.ParameterCount(1, 1) ? c.String(0) : std::nullopt;
        if (!package)
            return;
        if (S(c).loadedPackages.count(*package) == 0) {
            c.Error(kSettingsConflict, "Settings conflict;package not loaded");
            return;
        }
        S(c).package = *package;
    });
    t.Add("DLPAT", [](CommandContext& c) {
        const auto pattern = c.ParameterCount(1, 1) ? PatternWord(c, 0, false) : std::nullopt;
        if (pattern)
            S(c).downlinkPattern = *pattern;
    });
    t.Add("LVL", [](CommandContext& c) {
        const auto on = c.ParameterCount(1, 1) ? c.OnOff(0) : std::nullopt;
        if (on)
            S(c).levelOn = *on;
    });
    t.Add("OLVL", [](CommandContext& c) {
        const auto level = c.ParameterCount(1, 1) ? c.Number(0, kOutputLevelMinDbm, kOutputLevelMaxDbm)
                                                  : std::nullopt;
        if (level)
            S(c).outputLevelDbm = *level;
    });
    t.Add("MOD", [](CommandContext& c) {
        const auto on = c.ParameterCount(1, 1) ? c.OnOff(0) : std::nullopt;
        if (on)
            S(c).modulationOn = *on;
    });
}

// --- loss tables ---------------------------------------------------------------------

void AddLossCommands(CommandTable& t) {
    t.Add("LOSSTBL", [](CommandContext& c) {
        const auto on = c.ParameterCount(1, 1) ? c.Integer(0, 0, 1) : std::nullopt;
        if (on)
            S(c).lossTableOn = *on == 1;
    });
    t.Add("DELLOSSTBL", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            S(c).lossTables.clear();
    });
    t.Add("LOSSTBLVALIND", [](CommandContext& c) {
        if (!c.ParameterCount(4, 4))
            return;
        const auto port = PortName(c, 0);
        const auto direction = port ? c.Choice(1, {"OUTPUT", "INPUT"}) : std::nullopt;
        const auto mhz = direction ? FrequencyMhz(c, 2) : std::nullopt;
        const auto loss = mhz ? c.Number(3, -50, 100) : std::nullopt;
        if (!loss)
            return;
        // Looked up only after all four parameters are good, so a refused command creates no empty
        // table for the port.
        Rv5410LossTable& table = S(c).lossTables[*port];
        auto& points = *direction == "OUTPUT" ? table.output : table.input;
        // Points are kept in the order sent, with repeated frequencies as separate entries. The
        // 2000th point still goes in and the next is refused.
        if (points.size() >= kMaxLossPoints) {
            c.Error(kOutOfMemory, "Out of memory;loss table full");
            return;
        }
        points.emplace_back(*mhz, *loss);
    });
    t.Add("EXTLOSSW", [](CommandContext& c) {
        const auto mode = c.ParameterCount(1, 1) ? c.Choice(0, {"COMMON", "OFF"}) : std::nullopt;
        if (mode)
            S(c).externalLoss = *mode;
    });
}

// --- system ----------------------------------------------------------------------------

void AddSystemCommands(CommandTable& t) {
    t.Add("SYSTem:LANGuage", [](CommandContext& c) {
        const auto language = c.ParameterCount(1, 1) ? c.Choice(0, {"NAT", "SCPI"}) : std::nullopt;
        if (language)
            S(c).language = *language;
    });
    t.Add("RFMODE", [](CommandContext& c) {
        const auto mode = c.ParameterCount(1, 1) ? c.Choice(0, {"NORMAL", "RFSEMAPHORE"}) : std::nullopt;
        if (mode)
            S(c).rfMode = *mode;
    });
    t.Add("SYSSEL", [](CommandContext& c) {
        const auto system = c.ParameterCount(1, 1) ? c.Choice(0, {"CELLULAR"}) : std::nullopt;
        if (system)
            S(c).system = *system;
    });
    t.Add("STDSEL", [](CommandContext& c) {
        const auto standard = c.ParameterCount(1, 1) ? c.Choice(0, {"SEQ"}) : std::nullopt;
        if (standard)
            S(c).standard = *standard;
    });
    t.Add("SEQTBL", [](CommandContext& c) {
        const auto table = c.ParameterCount(1, 1) ? c.Integer(0, 0, 0) : std::nullopt;
        if (table)
            S(c).sequenceTable = *table;
    });
    t.Add("BANDCAL_TEMP", [](CommandContext& c) {
        const auto mode = c.ParameterCount(1, 1) ? c.Integer(0, 0, 2) : std::nullopt;
        if (mode)
            S(c).bandCalibration = *mode;
    });
    t.Add("SYSERRALL?", [](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        std::string answer;
        for (const auto& [code, text] : c.services.TakeErrors())
            answer += (answer.empty() ? "" : ",") + std::to_string(code) + "," + QuoteString(text);
        c.Answer(answer.empty() ? "0" : answer);
    });
}

// The counts include the segment number. SEQTRX is the one command here that starts a segment
// afresh, so it has to come before the others for that segment: sent after them, it would wipe
// what they stored.
void AddSequenceCommands(CommandTable& t) {
    t.Add("SEQTRX", SegmentCommand(true, 6, 6, ReadTrx));
    t.Add("SEQTRGEXT", SegmentCommand(false, 7, 7, ReadTrigger));
    t.Add("SEQSGPORT", SegmentCommand(false, 2, 5, ReadGeneratorPorts));
    t.Add("SEQSAPORT", SegmentCommand(false, 2, 2, ReadAnalyzerPort));
    t.Add("SEQMEAS", SegmentCommand(false, 4, 4, ReadMeasure));
    t.Add("NR_SETUP", SegmentCommand(false, kSetupValues, kSetupValues, ReadSetup));
    t.Add("NR_MEAS", SegmentCommand(false, 11, 11, ReadMeasurements));
    t.Add("SEQERR?", SequenceCheck);
    t.Add("SEQCTRL", [](CommandContext& c) {
        if (!c.ParameterCount(2, 2))
            return;
        const auto first = c.Integer(0, 0, kLastSegment);
        const auto last = first ? c.Integer(1, 0, kLastSegment) : std::nullopt;
        if (!last)
            return;
        if (*last < *first) {
            c.Error(kDataOutOfRange);
            return;
        }
        Rv5410State& s = S(c);
        // Only the numbers are kept; whether the segments are set up is tested when SNGLS comes.
        s.rangeSet = true;
        s.rangeFirst = *first;
        s.rangeLast = *last;
    });
    t.Add("SNGLS", StartRun);
    t.Add("MEASSTOP", [](CommandContext& c) {
        if (c.ParameterCount(0, 0) && S(c).run.Running())
            S(c).run.stopped = true;
    });
    t.Add("SEQSEGSTAT?", SegmentStatusQuery);
    t.Add("NR_TXMEASRESULT?", ResultQuery);
}

}  // namespace

// The profile is not needed here: the RV5410 profiles share one table, and an option is checked
// when the command runs, as in ReadGeneratorPorts.
void AddRv5410Commands(CommandTable& table, const TesterProfile&) {
    AddSystemCommands(table);
    AddPackageCommands(table);
    AddLossCommands(table);
    AddSequenceCommands(table);
}

}  // namespace kora::sim::tester
