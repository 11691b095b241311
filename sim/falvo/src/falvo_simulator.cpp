/*
 * Runs a simulated tester as a TCP server on the loopback address. An accept thread starts one
 * thread per connection; each cuts its input into messages, splits these into sub-commands and
 * carries them out under one mutex, so connections see the same settings, tables, files and tokens
 * while runs and results stay their own. Waits for tokens, runs and delays release that mutex and
 * end early when the simulator stops or the peer hangs up. A sequence is first defined on copies
 * of the settings and takes effect only when started, and its results appear once a later command
 * has waited for the run's end. Every step is recorded in a transcript with its own mutex. Start
 * comes once, and Stop joins all threads before the final log is written.
 */
#include "kora_sim/falvo_simulator.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <limits>
#include <list>
#include <mutex>
#include <set>
#include <system_error>
#include <thread>

#include "falvo_commands.h"
#include "falvo_results.h"
#include "kora_sim/falvo_wire.h"

namespace kora::sim::falvo {

namespace {

using ModuleSettings = std::map<std::string, std::map<std::string, std::string>>;
using RouteMap = std::map<std::string, std::vector<std::pair<std::string, std::string>>>;

// Serves as a deadline that is never reached. DeadlineAfter saturates to it, so adding a wait to
// the clock cannot wrap round.
constexpr std::uint64_t kForever = std::numeric_limits<std::uint64_t>::max();
// Limits the unfinished rest kept in a connection's buffer, since a message without an end would
// otherwise grow it without bound.
constexpr std::size_t kMaxMessageBytes = 64u << 20;
constexpr std::size_t kMaxErrors = 100;

// The uplink waveforms the tester holds under /user/ when it starts.
constexpr std::array<const char*, 7> kUserWaveforms = {
    "/user/nr5g_ul_fs240p0_mu1_bw040_64qam_tfpc0_rbo000_rbd106_1ms.iqvsg",
    "/user/nr5g_ul_fs240p0_1cc_mu1_bw50_64qam_tfpc0_rbo0_rbd132.iqvsg",
    "/user/nr5g_ul_fs240p0_mu1_bw060_64qam_tfpc0_rbo000_rbd162_1ms.iqvsg",
    "/user/nr5g_ul_fs240p0_mu1_bw080_64qam_tfpc0_rbo000_rbd217_1ms.iqvsg",
    "/user/nr5g_ul_fs240p0_1cc_mu1_bw90_64qam_tfpc0_rbo0_rbd245.iqvsg",
    "/user/nr5g_ul_fs240p0_mu1_bw100_64qam_cid0_nid0_rb273_1ms.iqvsg",
    "/user/nr5g_ul_fs240p0_mu1_bw020_64qam_cid0_nid0_rb051_1ms.iqvsg",
};

// Aborted covers both the simulator's stop and a hang-up. Callers pass it up as false until
// HandleLine returns false, which ends the connection.
enum class WaitEnd { Ready, TimedOut, Aborted };

// A sequence as its block defined it.
struct SequenceDefinition {
    // In order of capture: entry n - 1 answers FETC:SEGM<n>.
    std::vector<CaptureRecord> captures;
    // One duration in seconds for each arming of a generator module; their sum is the length of
    // the run.
    std::vector<double> stepSeconds;
    bool stamps = false;
    bool endsWithArm = false;
    // Modules whose settings StartRun empties before it applies `changed`.
    std::set<std::string> resetModules;
    ModuleSettings changed;
    RouteMap routes;
};

struct TokenState {
    std::string name;
    int holder = 0;  // 0 free, -1 outside the simulator, else a connection
    // Connection ids in order of request. Only the first may be granted the token, which keeps the
    // queue fair.
    std::deque<int> waiters;
};

std::string Join(const std::vector<std::string>& parts, char separator) {
    std::string text;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            text += separator;
        text += parts[i];
    }
    return text;
}

// Anything other than ON or 1, after unquoting and in any case, counts as off, including an empty
// value.
bool IsOn(std::string_view value) {
    const std::string upper = ToUpper(Unquote(value));
    return upper == "ON" || upper == "1";
}

// NAN stands both for a setting that was never made and for one that is not a number, so callers
// need a single isnan test.
double SettingNumber(const std::map<std::string, std::string>& settings, const std::string& key) {
    const auto it = settings.find(key);
    if (it == settings.end())
        return NAN;
    const auto value = ParseNumber(it->second);
    return value ? *value : NAN;
}

// The last of an argument's comma-separated numbers ("0, 4" -> 4), or 1.
int AverageCount(std::string_view arguments) {
    const auto fields = SplitArguments(arguments);
    if (fields.empty())
        return 1;
    const auto value = ParseNumber(fields.back());
    // The range is checked before the cast, as converting an out-of-range double to int is
    // undefined. A missing, unreadable or too small count falls back to 1.
    return value && *value >= 1 && *value < 1e6 ? static_cast<int>(*value) : 1;
}

// Checks only connection and pattern; the occurrence is left to Applies, which needs a count per
// connection.
bool RuleMatches(const LineRule& rule, int connection, std::string_view line) {
    if (rule.connection != 0 && rule.connection != connection)
        return false;
    return rule.pattern.empty() || rule.pattern == "*" || ContainsNoCase(line, rule.pattern);
}

// Writes to a neighbouring temporary file and renames it over the target, so the target is not
// seen while it is being filled. The inner scope closes the stream, and so writes out its buffer,
// before the rename.
bool WriteWhole(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path temporary = path.string() + ".tmp";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out << text;
        if (!out)
            return false;
    }
    std::error_code error;
    std::filesystem::rename(temporary, path, error);
    return !error;
}

}  // namespace

// Names must match exactly, in lower case; `model` is left as it was when false is returned.
bool ParseModel(const std::string& text, Model& model) {
    if (text == "falvo-5g")
        model = Model::Falvo5G;
    else if (text == "vornel-5g")
        model = Model::Vornel5G;
    else if (text == "vornel-m8w")
        model = Model::VornelM8W;
    else if (text == "unsupported")
        model = Model::Unsupported;
    else
        return false;
    return true;
}

std::string IdentityOf(Model model) {
    switch (model) {
        case Model::Falvo5G:
            return "Brenwick,Falvo-5G,SIM0001,1.0.0";
        case Model::Vornel5G:
            return "Brenwick,VORNEL-5G,SIM0002,1.0.0";
        case Model::VornelM8W:
            return "Brenwick,VORNEL-M8W,SIM0003,1.0.0";
        case Model::Unsupported:
            break;
    }
    return "Brenwick,Falvo-LTE,SIM0004,1.0.0";
}

const char* EntryKindName(EntryKind kind) {
    switch (kind) {
        case EntryKind::Open:
            return "open";
        case EntryKind::Command:
            return "command";
        case EntryKind::Reply:
            return "reply";
        case EntryKind::Event:
            return "event";
        case EntryKind::Error:
            return "error";
        case EntryKind::Warning:
            return "warning";
        case EntryKind::Close:
            return "close";
    }
    return "event";
}

std::string FormatEntry(const TranscriptEntry& entry) {
    // The free text comes last and is escaped, so that an entry stays on one line and its
    // tab-separated fields can be told apart.
    return std::to_string(entry.sequence) + "\t" + std::to_string(entry.timeMs) + "\t" +
           std::to_string(entry.connection) + "\t" + EntryKindName(entry.kind) + "\t" + EscapeText(entry.text);
}

// `mutex` guards the tester and connection state, `transcriptMutex` only the transcript. Record is
// often called with `mutex` held, so the order is always `mutex` first; code holding
// `transcriptMutex` must not take `mutex`.
struct FalvoSimulator::Impl {
    // Owned by the `connections` list through a pointer, so its address stays fixed while its
    // thread uses it. It may be destroyed only after that thread is joined, which Reap does.
    struct Connection {
        int id = 0;
        int fd = -1;
        std::thread thread;
        // Set as the last act of the connection's thread and read by Reap without waiting, which
        // is why it is atomic.
        std::atomic<bool> done{false};
        // Touched by the connection's own thread under the simulator's mutex.
        std::string module;
        std::deque<std::string> errors;
        double tokenWaitSeconds = 0;
        std::map<std::string, std::string> channelSettings;
        std::string selectedTable;
        // Survives a start, so the same sequence can be run again without being sent again.
        std::optional<SequenceDefinition> definition;
        bool running = false;
        std::uint64_t runEndMs = 0;
        // A copy taken at the start, so the running sequence does not depend on `definition`. It
        // moves to `results` when the end of the run is noticed.
        SequenceDefinition runDefinition;
        std::optional<SequenceDefinition> results;
        std::optional<CaptureRecord> immediate;
        std::uint64_t commands = 0;
        // The generation of faults that `matches` was counted for; a difference from the
        // simulator's number makes HandleLine start the counts afresh.
        std::uint64_t faultGeneration = 0;
        // How often a rule has matched on this connection, keyed by fault kind (0 delay, 1
        // silence, 2 reply, 3 cut) and by the rule's index in its list.
        std::map<std::pair<int, std::size_t>, int> matches;
    };

    // Where the sub-commands of a message, or of a sequence block, take effect.
    struct Scope {
        // Chooses between two modes. Outside a sequence the pointers lead to the live tester and
        // to the connection's module; inside one they lead to working copies, and changes are also
        // noted in `definition`.
        bool sequence = false;
        SequenceDefinition* definition = nullptr;
        ModuleSettings* settings = nullptr;
        RouteMap* routes = nullptr;
        std::string* module = nullptr;
        // Limits the held-token warning to one per message, as HandleLine makes a new Scope for
        // each.
        bool warned = false;
    };

    explicit Impl(Options o) : options(std::move(o)) {
        if (options.clock == nullptr) {
            ownClock = std::make_unique<kora::sim::RealSimClock>();
            clock = ownClock.get();
        } else {
            clock = options.clock;
            // A clock handed in that is not a RealSimClock may advance independently of real time,
            // so WaitUntil has to look at it more often.
            manualClock = dynamic_cast<const kora::sim::RealSimClock*>(clock) == nullptr;
        }
        startMs = clock->NowMs();
        faults = options.faults;
        nextToken = options.firstTokenNumber;
        for (const char* file : kUserWaveforms)
            files.insert(file);
        // Has to follow the loop above, since it removes names from the built-in set.
        for (const auto& file : options.missingFiles)
            files.erase(file);
        for (const auto& name : options.storedStrings)
            storedStrings.insert(name);
    }

    // --- time ---------------------------------------------------------------

    std::uint64_t Scaled(double modelledMs) const {
        // Modelled 1500 ms at a scale of 0.1 become 150 ms. The negated test below also sends NaN
        // to 0, and very large values are capped before llround could overflow.
        const double value = modelledMs * options.timeScale;
        if (!(value > 0))
            return 0;
        if (value >= 1e15)
            return kForever / 2;
        return static_cast<std::uint64_t>(std::llround(value));
    }

    std::uint64_t DeadlineAfter(std::uint64_t waitMs) const {
        const std::uint64_t now = clock->NowMs();
        // The comparison is arranged as a subtraction because now + waitMs could overflow before
        // it was tested.
        return waitMs >= kForever - now ? kForever : now + waitMs;
    }

    static bool PeerGone(int fd) {
        // Polls without waiting. POLLRDHUP also reports a peer that has closed only its sending
        // side, so such a station counts as gone during a wait.
        pollfd p{fd, POLLRDHUP, 0};
        return ::poll(&p, 1, 0) == 1 && (p.revents & (POLLRDHUP | POLLHUP | POLLERR | POLLNVAL)) != 0;
    }

    // Waits (the lock held, released while waiting) until `ready`, the
    // deadline, the simulator's stop or the hang-up of the connection's peer.
    WaitEnd WaitUntil(std::unique_lock<std::mutex>& lock, const Connection* connection, std::uint64_t deadline,
                      const std::function<bool()>& ready) {
        for (;;) {
            // Readiness is tested before stop, hang-up and deadline. A token that is free is
            // therefore granted even with a wait of 0, and a null `ready` turns the call into a
            // plain delay.
            if (ready && ready())
                return WaitEnd::Ready;
            if (stopping)
                return WaitEnd::Aborted;
            if (connection != nullptr && PeerGone(connection->fd))
                return WaitEnd::Aborted;
            const std::uint64_t now = clock->NowMs();
            if (now >= deadline)
                return WaitEnd::TimedOut;
            // A hang-up or a passing clock notifies nobody, so the wait is cut into short slices
            // and everything is tested again after each. With a foreign clock the slice is 1 ms of
            // real time, as its own remaining time says nothing about real time.
            const std::uint64_t slice = manualClock ? 1 : std::min<std::uint64_t>(deadline - now, 20);
            cv.wait_for(lock, std::chrono::milliseconds(slice));
        }
    }

    // --- transcript -----------------------------------------------------------

    void Record(int connection, EntryKind kind, std::string text) {
        std::lock_guard<std::mutex> guard(transcriptMutex);
        TranscriptEntry entry;
        // Numbered under the same lock that appends, so the order of the transcript and of the
        // numbers agree.
        entry.sequence = nextSequence++;
        entry.timeMs = clock->NowMs() - startMs;
        entry.connection = connection;
        entry.kind = kind;
        entry.text = std::move(text);
        // The callback runs with `transcriptMutex` held, and often with `mutex` too. It must not
        // call back into the simulator's locking methods, such as Transcript or SetFaults, or it
        // would deadlock.
        if (options.onEntry)
            options.onEntry(entry);
        transcript.push_back(std::move(entry));
    }

    std::vector<TranscriptEntry> EntriesOf(int connection) const {
        // Returns copies, so the caller can work on them without the lock. Connection 0 selects
        // everything, including the simulator's own entries, which are recorded under 0.
        std::lock_guard<std::mutex> guard(transcriptMutex);
        std::vector<TranscriptEntry> entries;
        for (const auto& e : transcript) {
            if (connection == 0 || e.connection == connection)
                entries.push_back(e);
        }
        return entries;
    }

    void WriteTranscript(const std::filesystem::path& file, int connection) const {
        std::string text;
        // EntriesOf has released the lock before the file is written, so a slow disk does not hold
        // up Record.
        for (const auto& e : EntriesOf(connection))
            text += FormatEntry(e) + "\n";
        WriteWhole(file, text);
    }

    // --- errors and warnings -----------------------------------------------------

    void PushError(Connection& c, int code, const char* what, std::string_view header) {
        // Builds entries such as -222,"Data out of range;TOK9:REQ?". The same text goes to the
        // transcript and to the connection's queue, from which the error query reads it.
        std::string entry = std::to_string(code) + ",\"" + what;
        if (!header.empty()) {
            // The header as received may hold anything; the entry must stay one quoted text on one line.
            std::string shown = EscapeText(header);
            std::replace(shown.begin(), shown.end(), '"', '\'');
            entry += ";" + shown;
        }
        entry += "\"";
        Record(c.id, EntryKind::Error, entry);
        // A full queue loses its oldest entry, so the newest error is always kept.
        if (c.errors.size() >= kMaxErrors)
            c.errors.pop_front();
        c.errors.push_back(std::move(entry));
    }

    bool HoldsToken(int connection) const {
        return std::any_of(tokens.begin(), tokens.end(),
                           [&](const auto& t) { return t.second.holder == connection; });
    }

    void WarnIfHeldElsewhere(Connection& c, Scope& scope, const std::string& header) {
        // A connection that holds some token is never warned, whichever token that is. The warning
        // only goes to the transcript; the command is carried out all the same.
        if (scope.warned || HoldsToken(c.id))
            return;
        for (const auto& [number, token] : tokens) {
            // Under the phantom fault a free token counts as held from outside, in line with what
            // RequestToken and TokenHolder report.
            const int holder = faults.phantomHolder && token.holder == 0 ? -1 : token.holder;
            if (holder == 0)
                continue;
            scope.warned = true;
            Record(c.id, EntryKind::Warning,
                   header + " changes the tester while token " + std::to_string(number) + " is held by " +
                       (holder < 0 ? std::string("an outside holder") : "connection " + std::to_string(holder)));
            return;
        }
    }

    // --- runs ---------------------------------------------------------------

    // Waits for the connection's running sequence to end; false when the wait
    // was given up (stop or hang-up).
    bool WaitRunEnd(std::unique_lock<std::mutex>& lock, Connection& c) {
        // No timer ends a run. It stays `running` until a command that calls this method finds the
        // time reached, so the end event may be recorded later than the time it names.
        if (!c.running)
            return true;
        const WaitEnd end = WaitUntil(lock, &c, kForever,
                                      [&] { return !faults.runNeverEnds && clock->NowMs() >= c.runEndMs; });
        // The run is left as it was: nothing is published as results when the connection is going
        // down.
        if (end != WaitEnd::Ready)
            return false;
        c.running = false;
        c.results = std::move(c.runDefinition);
        // A moved-from object has no specified content, so it is put back to empty.
        c.runDefinition = {};
        Record(c.id, EntryKind::Event, "run ended at " + std::to_string(c.runEndMs - startMs) + " ms");
        return true;
    }

    void StartRun(Connection& c) {
        // Needs a definition and no run in progress; the caller checks the one and waits for the
        // other.
        const SequenceDefinition& d = *c.definition;
        // Resets come first and the noted values second, so a value set after a reset within the
        // block survives it. All settings take effect at the start of the run, not step by step.
        for (const auto& module : d.resetModules)
            settings[module].clear();
        for (const auto& [module, values] : d.changed) {
            for (const auto& [header, value] : values)
                settings[module][header] = value;
        }
        for (const auto& [router, list] : d.routes)
            routes[router] = list;
        double totalSeconds = 0;
        for (const double s : d.stepSeconds)
            totalSeconds += s;
        const double modelledMs = options.runMs ? static_cast<double>(*options.runMs) : totalSeconds * 1000.0;
        c.running = true;
        c.runDefinition = d;
        // Three steps of 0.5 s make 1500 modelled ms, which at a time scale of 0.1 ends 150 ms
        // from now. A configured run length replaces the sum before it is scaled.
        c.runEndMs = DeadlineAfter(Scaled(modelledMs));
        Record(c.id, EntryKind::Event,
               "run started: " + std::to_string(d.stepSeconds.size()) + " steps, " +
                   std::to_string(d.captures.size()) + " captured segments, " + FormatFixed(modelledMs, 0) +
                   " ms modelled" + (faults.runNeverEnds ? " (never ends)" : ""));
    }

    // --- tokens ---------------------------------------------------------------

    bool Wedged(int connection) const {
        // -1 covers every connection and 0 none.
        return faults.wedgedHolder == -1 || (faults.wedgedHolder > 0 && faults.wedgedHolder == connection);
    }

    // Returns false when the wait was given up.
    bool RequestToken(std::unique_lock<std::mutex>& lock, Connection& c, int number,
                      std::vector<std::string>& answers) {
        const std::string label = "token " + std::to_string(number);
        // Tested before the number is looked up, so under this fault an unmapped token is refused
        // without an error in the queue.
        if (faults.refuseTokens) {
            Record(c.id, EntryKind::Event, label + " refused (refusing tokens)");
            answers.emplace_back("0");
            return true;
        }
        const auto it = tokens.find(number);
        if (it == tokens.end()) {
            PushError(c, -222, "Data out of range", "TOK" + std::to_string(number) + ":REQ?");
            answers.emplace_back("0");
            return true;
        }
        // The reference stays valid while the lock is released in the wait: std::map does not move
        // its nodes, and nothing erases tokens.
        TokenState& token = it->second;
        // Asking again for a token already held succeeds at once. Without this the connection
        // would queue behind itself.
        if (token.holder == c.id) {
            answers.emplace_back("1");
            return true;
        }
        // Joining the queue before the first test means a newcomer cannot overtake earlier
        // waiters, because `grantable` demands the front place.
        token.waiters.push_back(c.id);
        auto grantable = [&] {
            return !faults.phantomHolder && token.holder == 0 && token.waiters.front() == c.id;
        };
        if (!grantable()) {
            Record(c.id, EntryKind::Event, label + " busy: waiting up to " + FormatFixed(c.tokenWaitSeconds, 3) +
                                               " s (modelled) as number " + std::to_string(token.waiters.size()) +
                                               " in the queue");
        }
        const std::uint64_t deadline = DeadlineAfter(Scaled(c.tokenWaitSeconds * 1000.0));
        const WaitEnd end = WaitUntil(lock, &c, deadline, grantable);
        // Leaves the queue whatever the outcome; an id left at the front would block everyone
        // behind it. The lock is held again here, so taking the holder's place follows the test
        // without a gap.
        token.waiters.erase(std::remove(token.waiters.begin(), token.waiters.end(), c.id), token.waiters.end());
        if (end == WaitEnd::Ready)
            token.holder = c.id;
        // Another waiter may have moved to the front and has to test again.
        cv.notify_all();
        if (end == WaitEnd::Aborted)
            return false;
        if (end == WaitEnd::Ready) {
            Record(c.id, EntryKind::Event, label + " granted");
            answers.emplace_back("1");
        } else {
            Record(c.id, EntryKind::Event, label + " refused after the wait of " +
                                               FormatFixed(c.tokenWaitSeconds, 3) + " s (modelled)");
            answers.emplace_back("0");
        }
        return true;
    }

    void ReleaseToken(Connection& c, int number, const std::string& header) {
        const auto it = tokens.find(number);
        // An unknown token and one held by somebody else give the same error, and the token keeps
        // its state.
        if (it == tokens.end() || it->second.holder != c.id) {
            PushError(c, -221, "Settings conflict", header + " (not held)");
            return;
        }
        // The station gets no error here: under this fault its release is taken without effect,
        // and only the transcript shows it.
        if (Wedged(c.id)) {
            Record(c.id, EntryKind::Event, "token " + std::to_string(number) + " release ignored (wedged holder)");
            return;
        }
        it->second.holder = 0;
        Record(c.id, EntryKind::Event, "token " + std::to_string(number) + " released");
        cv.notify_all();
    }

    // Called with `mutex` held when a connection ends. It also clears the connection from the
    // queues, so a departed id cannot stay at the front.
    void FreeTokensOf(Connection& c) {
        for (auto& [number, token] : tokens) {
            token.waiters.erase(std::remove(token.waiters.begin(), token.waiters.end(), c.id),
                                token.waiters.end());
            if (token.holder != c.id)
                continue;
            if (Wedged(c.id)) {
                // Handed to the outside holder, as the connection's id will soon belong to nobody
                // and ids are not used again.
                token.holder = -1;
                Record(c.id, EntryKind::Event, "token " + std::to_string(number) + " stays held (wedged holder)");
            } else {
                token.holder = 0;
                Record(c.id, EntryKind::Event, "token " + std::to_string(number) + " freed (connection closed)");
            }
        }
        cv.notify_all();
    }

    // --- sub-commands -----------------------------------------------------------

    static bool AllowedInSequence(Op op) {
        // A list of what a block may hold; a new Op is refused there until added. None of these
        // operations waits, which is why DefineSequence can ignore the result of
        // ExecuteSubCommand.
        switch (op) {
            case Op::Setting:
            case Op::Frequency:
            case Op::ModuleReset:
            case Op::Arm:
            case Op::Capture:
            case Op::CaptureMore:
            case Op::CalcPower:
            case Op::CalcSpectrum:
            case Op::CalcQuality:
            case Op::StampSwitch:
            case Op::RouteSet:
            case Op::RouteAdd:
                return true;
            default:
                return false;
        }
    }

    static bool ChangesTester(Op op) {
        // Decides only which commands can raise the held-token warning. Token, fetch and status
        // commands are left out, as are settings kept per connection.
        switch (op) {
            case Op::Setting:
            case Op::Frequency:
            case Op::ModuleReset:
            case Op::StringDelete:
            case Op::TableClear:
            case Op::TableSelect:
            case Op::TableDefine:
            case Op::TableInsert:
            case Op::TableUse:
            case Op::RouteSet:
            case Op::RouteAdd:
            case Op::OscillatorSource:
            case Op::WaveLoad:
            case Op::WaveCw:
            case Op::Arm:
            case Op::Capture:
            case Op::CaptureMore:
            case Op::CalcPower:
            case Op::CalcSpectrum:
            case Op::CalcQuality:
            case Op::SequenceDefine:
            case Op::SequenceStart:
                return true;
            default:
                return false;
        }
    }

    void SetValue(Scope& scope, const std::string& header, std::string value) {
        // In a sequence a value is noted twice: in `changed` for the start of the run, and in the
        // working settings so that later commands of the same block can read it.
        if (scope.sequence)
            scope.definition->changed[*scope.module][header] = value;
        (*scope.settings)[*scope.module][header] = std::move(value);
    }

    CaptureRecord* LatestCapture(Connection& c, Scope& scope) {
        // The pointer leads into the vector of captures and is good only until another capture is
        // added.
        if (scope.sequence)
            return scope.definition->captures.empty() ? nullptr : &scope.definition->captures.back();
        return c.immediate ? &*c.immediate : nullptr;
    }

    void Calculate(Connection& c, Scope& scope, Op op, std::string_view arguments, const std::string& header) {
        CaptureRecord* capture = LatestCapture(c, scope);
        if (capture == nullptr) {
            PushError(c, -221, "Settings conflict", header + " (no capture)");
            return;
        }
        // Kept per calculation, in the flag and count of the group concerned; one capture can have
        // all three calculations.
        const int averages = AverageCount(arguments);
        if (op == Op::CalcPower) {
            capture->power = true;
            capture->powerAverages = averages;
        } else if (op == Op::CalcSpectrum) {
            capture->spectrum = true;
            capture->spectrumAverages = averages;
        } else {
            capture->quality = true;
            capture->qualityAverages = averages;
        }
        // Reads the settings as they are now, so NR settings changed after the calculation do not
        // alter its results. A second calculation on the same capture replaces the analysis for
        // the earlier one too. Indexing creates the module's map if it is absent.
        const auto& nr = (*scope.settings)["5G"];
        Analysis& a = capture->analysis;
        a.carrierHz = SettingNumber(nr, "CONF:CFR:CC1");
        // The centre frequency serves when no carrier of its own was set.
        if (std::isnan(a.carrierHz))
            a.carrierHz = SettingNumber(nr, "CONF:NR:CCAC:CFR:CENT");
        a.bandwidthHz = SettingNumber(nr, "CONF:NR:CBW:CC1");
        const double count = SettingNumber(nr, "CONF:NR:RBC:RBD:CC1");
        const double start = SettingNumber(nr, "CONF:NR:RBC:RBOF:CC1");
        // Values that are missing, negative or too large become 0 before the cast to int could go
        // out of range.
        a.rbCount = std::isnan(count) || count < 0 || count > 1e6 ? 0 : static_cast<int>(count);
        a.rbStart = std::isnan(start) || start < 0 || start > 1e6 ? 0 : static_cast<int>(start);
        const auto mod = nr.find("CONF:NR:PUSC:MOD:CC1");
        a.modulation = mod == nr.end() ? std::string() : ToUpper(mod->second);
        const auto tfpc = nr.find("CONF:NR:DMRS:USER:TFPC:CC1");
        a.transformPrecoding = tfpc != nr.end() && IsOn(tfpc->second);
    }

    void DefineSequence(Connection& c, std::unique_lock<std::mutex>& lock, std::string_view payload) {
        SequenceDefinition definition;
        // Commands of the block work on copies, so the tester stays unchanged until the run
        // starts, while a relative step such as FREQ UP still builds on the current values.
        ModuleSettings working = settings;
        RouteMap workingRoutes = routes;
        std::string module;
        Scope scope;
        scope.sequence = true;
        scope.definition = &definition;
        scope.settings = &working;
        scope.routes = &workingRoutes;
        scope.module = &module;
        scope.warned = true;  // the defining command itself was judged
        std::vector<std::string> ignored;
        // A faulty sub-command only leaves an error in the queue. The rest of the block is read
        // on, and the definition replaces the previous one even then; answers from within the
        // block are thrown away.
        for (const auto part : SplitProgram(payload))
            ExecuteSubCommand(lock, c, scope, part, ignored);
        // Three armings with nothing but module names behind the last one give two steps. If
        // another command follows the last arming, it counts as a step and all three remain.
        if (definition.endsWithArm && !definition.stepSeconds.empty())
            definition.stepSeconds.pop_back();  // the final arming ends the sequence
        Record(c.id, EntryKind::Event,
               "sequence defined: " + std::to_string(definition.stepSeconds.size()) + " steps, " +
                   std::to_string(definition.captures.size()) + " captured segments");
        c.definition = std::move(definition);
    }

    std::string FetchReply(std::string_view query, int segment, const CaptureRecord* capture) const {
        ResultSettings result;
        result.ulPowerDbm = options.ulPowerDbm;
        result.freqErrorHz = options.freqErrorHz;
        std::vector<std::string> values = FetchValues(query, capture, segment, result);
        // Later rules win when several match, and only the status is replaced: the values stay
        // those computed for the capture. A query unknown to FetchValues has no status to replace
        // and yields an empty text.
        for (const auto& rule : faults.statuses) {
            const bool segmentMatches = rule.segment == 0 || rule.segment == segment;
            const bool queryMatches = rule.query.empty() || rule.query == "*" || ToUpper(rule.query) == query;
            if (segmentMatches && queryMatches && !values.empty())
                values[0] = std::to_string(rule.status);
        }
        return Join(values, ',');
    }

    // Carries out one sub-command; false when a wait in it was given up.
    bool ExecuteSubCommand(std::unique_lock<std::mutex>& lock, Connection& c, Scope& scope, std::string_view part,
                           std::vector<std::string>& answers) {
        if (part.empty())
            return true;
        std::string_view headerText, arguments;
        SplitCommand(part, headerText, arguments);
        // A bare module name selects the target of the commands after it. Outside a sequence this
        // lasts into later messages, since the scope points at the connection's own field.
        if (arguments.empty() && IsModuleName(headerText)) {
            *scope.module = ToUpper(headerText);
            return true;
        }
        // Cleared by any sub-command that is not a bare module name, even a faulty one, and set
        // again only by an arming of a generator.
        if (scope.sequence)
            scope.definition->endsWithArm = false;
        const Header h = ParseHeader(headerText);
        if (!h.valid) {
            PushError(c, -102, "Syntax error", headerText);
            return true;
        }
        const CommandInfo* info = FindCommand(h.normalized);
        // Under the combined-module fault the oscillator command is answered like a header that
        // does not exist, and the help query treats it alike.
        if (info == nullptr || (info->op == Op::OscillatorSource && faults.combinedModule)) {
            PushError(c, -113, "Undefined header", h.upper);
            return true;
        }
        const std::string_view family = std::string_view(h.normalized).substr(0, 5);
        // These families work only while 5G is the selected module. The check precedes the one for
        // sequences, so outside 5G this error is the one reported.
        if ((family == "CONF:" || family == "CALC:" || family == "FETC:") && *scope.module != "5G") {
            PushError(c, -221, "Settings conflict", h.upper + " (outside 5G)");
            return true;
        }
        if (scope.sequence && !AllowedInSequence(info->op)) {
            PushError(c, -200, "Execution error", h.upper + " (in a sequence)");
            return true;
        }
        if (!scope.sequence && ChangesTester(info->op))
            WarnIfHeldElsewhere(c, scope, h.upper);

        const std::string& module = *scope.module;
        // The number attached to a header node, or 0 if there is none: node 0 for TOK5:REQ?, node
        // 1 for FETC:SEGM3:POW?. Users have to treat 0 as "not given".
        auto suffix = [&](std::size_t node) -> int {
            return node < h.suffixes.size() && h.suffixes[node] ? static_cast<int>(*h.suffixes[node]) : 0;
        };
        switch (info->op) {
            case Op::Setting:
            case Op::OscillatorSource:
                SetValue(scope, h.upper, std::string(arguments));
                break;
            case Op::Session:
                c.channelSettings[module + " " + h.upper] = std::string(arguments);
                break;
            case Op::Frequency: {
                const std::string direction = ToUpper(arguments);
                // UP and DOWN are turned into an absolute value at once: 3500000000 with a step of
                // 20000000 stores "3520000000". Later reads of FREQ thus find a number and never
                // the word.
                if (direction == "UP" || direction == "DOWN") {
                    const auto& values = (*scope.settings)[module];
                    const double current = SettingNumber(values, "FREQ");
                    const double step = SettingNumber(values, "FREQ:STEP");
                    if (std::isnan(current) || std::isnan(step)) {
                        PushError(c, -221, "Settings conflict", h.upper + " (no frequency or step)");
                        break;
                    }
                    SetValue(scope, "FREQ", FormatFixed(direction == "UP" ? current + step : current - step, 0));
                } else {
                    SetValue(scope, "FREQ", std::string(arguments));
                }
                break;
            }
            case Op::Identity:
                answers.push_back(IdentityOf(options.model));
                break;
            case Op::Wait:
                return WaitRunEnd(lock, c);
            // The answer comes only after the connection's own run has ended; runs of other
            // connections are not waited for.
            case Op::OpcQuery:
                if (!WaitRunEnd(lock, c))
                    return false;
                answers.emplace_back("1");
                break;
            case Op::ClearStatus:
                c.errors.clear();
                break;
            case Op::Options:
                answers.emplace_back(faults.noMimo ? "0310-NR5G,0200-SEQ" : "0417-TROSK,0310-NR5G,0200-SEQ");
                break;
            case Op::Errors: {
                // One query returns the whole queue, oldest first, and empties it.
                std::vector<std::string> entries(c.errors.begin(), c.errors.end());
                c.errors.clear();
                answers.push_back(entries.empty() ? std::string("0,\"No error\"") : Join(entries, ','));
                break;
            }
            case Op::HelpSyntax: {
                const std::string asked = Unquote(arguments);
                const Header about = ParseHeader(asked);
                const CommandInfo* known = about.valid ? FindCommand(about.normalized) : nullptr;
                if (known == nullptr || (known->op == Op::OscillatorSource && faults.combinedModule)) {
                    PushError(c, -113, "Undefined header", asked);
                    break;
                }
                // The oscillator header is answered with its choice of values; other known headers
                // are returned just as they were asked.
                answers.push_back("\"" + (known->op == Op::OscillatorSource ? "FREQ:LOSC:SOUR LO1|LO2" : asked) +
                                  "\"");
                break;
            }
            case Op::ModuleReset:
                (*scope.settings)[module].clear();
                // Values set earlier in the block are dropped along with the reset. Otherwise
                // StartRun would clear the module and then bring them back.
                if (scope.sequence) {
                    scope.definition->resetModules.insert(module);
                    scope.definition->changed[module].clear();
                } else {
                    loadedWaveforms.erase(module);
                }
                break;
            case Op::ChannelReset:
                c.channelSettings.clear();
                break;
            case Op::TokenMap: {
                const std::string name = Unquote(arguments);
                if (name.empty()) {
                    PushError(c, -109, "Missing parameter", h.upper);
                    break;
                }
                // A name keeps its number for the life of the simulator, whichever connection
                // asks, so stations that use the same name share one token. New names count up
                // from the configured first number.
                auto it = tokenNumbers.find(name);
                if (it == tokenNumbers.end()) {
                    it = tokenNumbers.emplace(name, nextToken++).first;
                    tokens[it->second].name = name;
                    Record(c.id, EntryKind::Event, "token " + std::to_string(it->second) + " mapped to " + name);
                }
                answers.push_back(std::to_string(it->second));
                break;
            }
            case Op::TokenTimeout: {
                const auto seconds = ParseNumber(arguments);
                if (!seconds || *seconds < 0) {
                    PushError(c, -224, "Illegal parameter value", h.upper);
                    break;
                }
                // Applies to later requests of this connection only; it starts at 0, so a busy
                // token is refused without waiting until a time is set.
                c.tokenWaitSeconds = *seconds;
                break;
            }
            case Op::TokenRequest:
                return RequestToken(lock, c, suffix(0), answers);
            case Op::TokenRelease:
                ReleaseToken(c, suffix(0), h.upper);
                break;
            case Op::StringList: {
                std::vector<std::string> names;
                for (const auto& name : storedStrings)
                    names.push_back("\"" + name + "\"");
                answers.push_back(names.empty() ? std::string("\"\"") : Join(names, ','));
                break;
            }
            case Op::StringDelete: {
                const std::string name = Unquote(arguments);
                if (storedStrings.erase(name) == 0)
                    PushError(c, -256, "File name not found", name);
                else
                    Record(c.id, EntryKind::Event, "stored string " + name + " deleted");
                break;
            }
            case Op::TableSelect: {
                const std::string name = Unquote(arguments);
                if (name.empty()) {
                    PushError(c, -109, "Missing parameter", h.upper);
                    break;
                }
                c.selectedTable = name;
                // Creates an empty table if there is none and leaves an existing one as it is;
                // emptying takes the clear command.
                tables[name];
                break;
            }
            case Op::TableClear:
            case Op::TableDefine:
            case Op::TableInsert: {
                // Before the first selection the name is empty, and since an empty name cannot be
                // selected the lookup then fails.
                const auto it = tables.find(c.selectedTable);
                if (it == tables.end()) {
                    PushError(c, -221, "Settings conflict", h.upper + " (no table selected)");
                    break;
                }
                if (info->op == Op::TableClear) {
                    it->second = {};
                } else if (info->op == Op::TableDefine) {
                    it->second.columns = Unquote(arguments);
                } else {
                    const auto fields = SplitArguments(arguments);
                    // Points are collected apart and added only when the whole list is readable,
                    // so a bad list adds none. "1e9,0.5,2e9,0.7" gives two pairs of frequency and
                    // loss; an odd number of fields is refused.
                    std::vector<std::pair<double, double>> points;
                    bool good = fields.size() % 2 == 0;
                    for (std::size_t i = 0; good && i + 1 < fields.size(); i += 2) {
                        const auto hz = ParseNumber(fields[i]);
                        const auto db = ParseNumber(fields[i + 1]);
                        good = hz && db;
                        if (good)
                            points.emplace_back(*hz, *db);
                    }
                    if (!good) {
                        PushError(c, -224, "Illegal parameter value", h.upper);
                        break;
                    }
                    it->second.points.insert(it->second.points.end(), points.begin(), points.end());
                }
                break;
            }
            case Op::TableUse: {
                const auto fields = SplitArguments(arguments);
                const std::string name = fields.empty() ? std::string() : Unquote(fields[0]);
                if (fields.size() != 2 || tables.count(name) == 0) {
                    PushError(c, -224, "Illegal parameter value", h.upper);
                    break;
                }
                // Keyed by the selected module and the second argument in upper case; using
                // another table there replaces the first.
                bindings[{module, ToUpper(fields[1])}] = name;
                break;
            }
            case Op::RouteSet:
            case Op::RouteAdd: {
                const auto fields = SplitArguments(arguments);
                if (fields.size() != 2 || fields[0].empty() || fields[1].empty()) {
                    PushError(c, -224, "Illegal parameter value", h.upper);
                    break;
                }
                auto& list = (*scope.routes)[module];
                // Setting starts a new list, adding extends the present one. In a sequence the
                // list is the working copy, so an added route builds on those in force when the
                // block was defined.
                if (info->op == Op::RouteSet)
                    list.clear();
                list.emplace_back(ToUpper(fields[0]), ToUpper(fields[1]));
                if (scope.sequence)
                    scope.definition->routes[module] = list;
                break;
            }
            case Op::WaveLoad: {
                const std::string path = Unquote(arguments);
                SetValue(scope, h.upper, std::string(arguments));
                // The setting is stored even if the file is missing, but the module is then left
                // with no waveform, and WaveQuery answers with an empty name.
                if (files.count(path) == 0) {
                    loadedWaveforms.erase(module);
                    PushError(c, -256, "File name not found", path);
                } else {
                    loadedWaveforms[module] = path;
                }
                break;
            }
            case Op::WaveQuery: {
                const auto it = loadedWaveforms.find(module);
                const std::string path = it == loadedWaveforms.end() ? std::string() : it->second;
                answers.push_back("\"" + (faults.upperCaseWaveform ? ToUpper(path) : path) + "\"");
                break;
            }
            case Op::WaveCw:
                SetValue(scope, h.upper, std::string(arguments));
                loadedWaveforms.erase(module);
                break;
            case Op::Arm:
                SetValue(scope, h.upper, std::string(arguments));
                // Arming an analyzer stores its setting but adds no step. The duration is the
                // TIM1:TIME in force at this point of the block, or 0 when it is missing or
                // negative.
                if (scope.sequence && IsGeneratorModule(module)) {
                    const double seconds = SettingNumber((*scope.settings)[module], "TIM1:TIME");
                    scope.definition->stepSeconds.push_back(std::isnan(seconds) || seconds < 0 ? 0.0 : seconds);
                    scope.definition->endsWithArm = true;
                }
                break;
            case Op::Capture: {
                if (!IsAnalyzerModule(module)) {
                    PushError(c, -221, "Settings conflict", h.upper + " (not an analyzer)");
                    break;
                }
                const auto& values = (*scope.settings)[module];
                // Takes frequency, level and time as they stand now; later changes to the analyzer
                // do not reach back. Its calculations are off until a calculation command follows.
                CaptureRecord capture;
                capture.module = module;
                capture.frequencyHz = SettingNumber(values, "FREQ");
                capture.referenceLevelDbm = SettingNumber(values, "RLEV");
                capture.captureSeconds = SettingNumber(values, "CAPT:TIME");
                if (scope.sequence)
                    scope.definition->captures.push_back(capture);
                else
                    c.immediate = capture;
                break;
            }
            case Op::CaptureMore: {
                CaptureRecord* capture = LatestCapture(c, scope);
                if (capture == nullptr)
                    PushError(c, -221, "Settings conflict", h.upper + " (no capture)");
                else
                    ++capture->extraCaptures;
                break;
            }
            case Op::CalcPower:
            case Op::CalcSpectrum:
            case Op::CalcQuality:
                Calculate(c, scope, info->op, arguments, h.upper);
                break;
            case Op::StampSwitch:
                if (scope.sequence)
                    scope.definition->stamps = IsOn(arguments);
                else
                    SetValue(scope, h.upper, std::string(arguments));
                break;
            case Op::SequenceDefine: {
                // A run in progress ends first, and its results are published before the next
                // block is read.
                if (!WaitRunEnd(lock, c))
                    return false;
                const auto payload = BlockPayload(arguments);
                if (!payload) {
                    PushError(c, -104, "Data type error", h.upper);
                    break;
                }
                DefineSequence(c, lock, *payload);
                break;
            }
            case Op::SequenceStart:
                // Waiting here means two runs of one connection never overlap; a second start
                // simply follows the first.
                if (!WaitRunEnd(lock, c))
                    return false;
                if (!c.definition) {
                    PushError(c, -200, "Execution error", h.upper + " (no sequence)");
                    // A refused start still has to answer, because the command is a query and the
                    // station waits for a line.
                    answers.emplace_back("0");
                    break;
                }
                StartRun(c);
                answers.emplace_back("1");
                break;
            case Op::SequenceStamps: {
                if (!WaitRunEnd(lock, c))
                    return false;
                // "#0" is the answer when there are no results yet or when the sequence did not
                // switch stamps on.
                if (!c.results || !c.results->stamps) {
                    answers.emplace_back("#0");
                    break;
                }
                std::string stamps;
                double at = 0;
                for (std::size_t i = 0; i < c.results->stepSeconds.size(); ++i) {
                    // Each line holds a step's number and its start time, summed before its own
                    // duration is added: steps of 0.5 s and 0.25 s give "1,0.000000" and
                    // "2,0.500000". Times are modelled and not scaled.
                    stamps += std::to_string(i + 1) + "," + FormatFixed(at, 6) + "\n";
                    at += c.results->stepSeconds[i];
                }
                answers.push_back(WrapBlock(stamps));
                break;
            }
            case Op::CaptureStore: {
                if (!WaitRunEnd(lock, c))
                    return false;
                const int n = suffix(1);
                const std::string path = Unquote(arguments);
                // n is tested against 1 before the cast, as a negative number would turn into a
                // huge unsigned one.
                if (!c.results || n < 1 || static_cast<std::size_t>(n) > c.results->captures.size() ||
                    path.empty()) {
                    PushError(c, -200, "Execution error", h.upper + " (no such capture)");
                    break;
                }
                // Also entered among the files, so a stored capture can be loaded as a waveform
                // afterwards.
                files.insert(path);
                captures.insert(path);
                Record(c.id, EntryKind::Event, "capture of segment " + std::to_string(n) + " stored as " + path);
                break;
            }
            case Op::Fetch: {
                const std::string query = h.normalized.substr(std::string_view("FETC:").size());
                // Does not wait for a run, as it reads the immediate capture and not the
                // sequence's. Segment 0 turns the small variations off.
                answers.push_back(FetchReply(query, 0, c.immediate ? &*c.immediate : nullptr));
                break;
            }
            case Op::FetchSegment: {
                if (!WaitRunEnd(lock, c))
                    return false;
                const int n = suffix(1);
                // The normalized header has no segment number, so the prefix has a fixed length
                // and the number comes from the suffix.
                const std::string query = h.normalized.substr(std::string_view("FETC:SEGM:").size());
                // A segment out of range, or no results at all, gives a null capture, which
                // FetchValues answers with status -2.
                const CaptureRecord* capture =
                    c.results && n >= 1 && static_cast<std::size_t>(n) <= c.results->captures.size()
                        ? &c.results->captures[static_cast<std::size_t>(n - 1)]
                        : nullptr;
                answers.push_back(FetchReply(query, n, capture));
                break;
            }
        }
        return true;
    }

    // --- connections --------------------------------------------------------------

    // Counts the line for every rule it matches; true when `rule` applies to it.
    bool Applies(Connection& c, int kind, std::size_t index, const LineRule& rule, std::string_view line) {
        if (!RuleMatches(rule, c.id, line))
            return false;
        // Counted for every match, not only when the rule takes effect, so "#3:" fires on the
        // third matching line of this connection and on no other.
        const int count = ++c.matches[{kind, index}];
        return rule.occurrence == 0 || rule.occurrence == count;
    }

    // The socket's send time-out is short, so a station that stops reading
    // holds the thread only until the simulator stops or the station goes.
    bool SendAll(Connection& c, std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(c.fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent < 0) {
                // Interrupted calls and expired send time-outs are tried again with what is left.
                // Since `send` may take only part of the bytes, each pass drops just what was
                // sent.
                if (errno == EINTR)
                    continue;
                if ((errno == EAGAIN || errno == EWOULDBLOCK) && !stopping && !PeerGone(c.fd))
                    continue;
                return false;
            }
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }

    // Must be called without `mutex`, which it takes itself for the pauses.
    bool SendReply(Connection& c, std::string_view bytes, std::size_t chunk, std::uint64_t gapMs) {
        if (chunk == 0)
            return SendAll(c, bytes);
        while (!bytes.empty()) {
            const std::size_t n = std::min(chunk, bytes.size());
            if (!SendAll(c, bytes.substr(0, n)))
                return false;
            bytes.remove_prefix(n);
            // No pause follows the last piece: 10 bytes in pieces of 4 go out as 4, 4 and 2 with
            // two pauses.
            if (!bytes.empty() && gapMs > 0) {
                std::unique_lock<std::mutex> lock(mutex);
                if (WaitUntil(lock, &c, DeadlineAfter(Scaled(static_cast<double>(gapMs))), nullptr) ==
                    WaitEnd::Aborted)
                    return false;
            }
        }
        return true;
    }

    // Carries out one message and answers it; false closes the connection.
    bool HandleLine(Connection& c, std::string line) {
        Record(c.id, EntryKind::Command, line);
        std::uint64_t delayMs = 0;
        bool silent = false, drop = false;
        std::optional<std::string> replacement;
        std::optional<std::size_t> cut;
        std::size_t chunk = 0;
        std::uint64_t gap = 0;
        const bool query = line.find('?') != std::string::npos;
        std::unique_lock<std::mutex> lock(mutex);
        // Counts messages and not sub-commands, and includes those that get no reply; --drop-after
        // compares with this number.
        ++c.commands;
        // New faults make old counts meaningless, as an index may now belong to another rule.
        if (c.faultGeneration != faultGeneration) {
            c.matches.clear();
            c.faultGeneration = faultGeneration;
        }
        // All rules are evaluated before anything is carried out, so each keeps its count even
        // when another fault decides the outcome. Delays add up, while of several matching replies
        // or cuts the last one wins.
        for (std::size_t i = 0; i < faults.delays.size(); ++i) {
            if (Applies(c, 0, i, faults.delays[i].first, line))
                delayMs += faults.delays[i].second;
        }
        for (std::size_t i = 0; i < faults.silence.size(); ++i) {
            if (Applies(c, 1, i, faults.silence[i], line))
                silent = true;
        }
        for (std::size_t i = 0; i < faults.replies.size(); ++i) {
            if (Applies(c, 2, i, faults.replies[i].first, line))
                replacement = faults.replies[i].second;
        }
        for (std::size_t i = 0; i < faults.cutReplies.size(); ++i) {
            if (Applies(c, 3, i, faults.cutReplies[i].first, line))
                cut = faults.cutReplies[i].second;
        }
        for (const auto& [connection, after] : faults.dropAfter) {
            if ((connection == 0 || connection == c.id) && c.commands == after)
                drop = true;
        }
        // Copied under the lock, because the reply is sent after it is released and SetFaults may
        // change the faults meanwhile.
        chunk = faults.chunkBytes;
        gap = faults.chunkGapMs;
        if (delayMs > 0) {
            Record(c.id, EntryKind::Event, "delayed by " + std::to_string(delayMs) + " ms (modelled)");
            // The lock is released during this wait, so other connections go on and may change the
            // tester before the line is carried out.
            if (WaitUntil(lock, &c, DeadlineAfter(Scaled(static_cast<double>(delayMs))), nullptr) ==
                WaitEnd::Aborted)
                return false;
        }
        std::vector<std::string> answers;
        Scope scope;
        scope.settings = &settings;
        scope.routes = &routes;
        scope.module = &c.module;
        // Sub-commands run in order and share one scope, so a module selected early applies to
        // those behind it. Answers gather in order and are joined with ';' into one line.
        for (const auto part : SplitProgram(line)) {
            if (!ExecuteSubCommand(lock, c, scope, part, answers))
                return false;
        }
        // Released before sending, so that a station reading slowly does not block the others, and
        // because SendReply takes the mutex itself.
        lock.unlock();

        // Only a message with a '?' gets a line, even an empty one when nothing answered. The
        // commands have been carried out by now, so a replaced or withheld reply still leaves
        // their effects.
        if (query) {
            const std::string reply = replacement ? *replacement : Join(answers, ';');
            if (silent) {
                Record(c.id, EntryKind::Event, "reply withheld (silence)");
            } else if (cut) {
                // The line feed counts as a byte: cutting "1" at 1 sends it without its end, and
                // cutting it at 2 or more sends the whole line before closing.
                const std::string bytes = (reply + "\n").substr(0, *cut);
                Record(c.id, EntryKind::Reply, bytes);
                Record(c.id, EntryKind::Event, "reply cut after " + std::to_string(bytes.size()) + " bytes");
                SendReply(c, bytes, chunk, gap);
                return false;
            } else {
                Record(c.id, EntryKind::Reply, reply);
                if (!SendReply(c, reply + "\n", chunk, gap))
                    return false;
            }
        }
        // Comes after the reply, so the station still receives the answer to its last command.
        if (drop) {
            Record(c.id, EntryKind::Event, "dropped after command " + std::to_string(c.commands));
            return false;
        }
        return true;
    }

    void Serve(Connection& c, std::string peer) {
        Record(c.id, EntryKind::Open, "connected from " + peer);
        std::string buffer;
        MessageScanner scanner;
        std::vector<char> chunk(64 * 1024);
        std::string reason = "closed by the simulator";
        bool open = true;
        while (open) {
            if (stopping) {
                reason = "closed at the simulator's stop";
                break;
            }
            pollfd p{c.fd, POLLIN, 0};
            // The short time-out lets the thread notice a stop while its station is silent.
            const int ready = ::poll(&p, 1, 20);
            if (ready < 0 && errno != EINTR) {
                reason = std::string("poll failed: ") + std::strerror(errno);
                break;
            }
            if (ready <= 0)
                continue;
            const ssize_t got = ::recv(c.fd, chunk.data(), chunk.size(), 0);
            if (got == 0) {
                reason = "closed by the station";
                break;
            }
            if (got < 0) {
                if (errno == EINTR || errno == EAGAIN)
                    continue;
                reason = std::string("receive failed: ") + std::strerror(errno);
                break;
            }
            buffer.append(chunk.data(), static_cast<std::size_t>(got));
            std::size_t consumed = 0;
            // One read may hold several messages, or only a part of one. Complete ones are handled
            // in turn, and whatever lies behind the last end waits for more input.
            for (;;) {
                const std::string_view rest = std::string_view(buffer).substr(consumed);
                const std::size_t end = scanner.FindEnd(rest);
                if (end == std::string_view::npos)
                    break;
                // Copied out of the buffer, as `rest` is only a view of it. The line feed at `end`
                // is left out of the message and skipped in the next line.
                std::string line(rest.substr(0, end));
                consumed += end + 1;
                // The scanner is reset for the next message; without an end found it is not, and
                // it is called again with the same text plus what has arrived since.
                scanner.Reset();
                if (!HandleLine(c, std::move(line))) {
                    open = false;
                    break;
                }
            }
            // Done once after the loop and not per message, since erasing would invalidate the
            // views taken from the buffer.
            buffer.erase(0, consumed);
            if (open && buffer.size() > kMaxMessageBytes) {
                Record(c.id, EntryKind::Error,
                       "a message longer than " + std::to_string(kMaxMessageBytes) + " bytes; connection closed");
                open = false;
            }
        }
        {
            // Tokens are freed as soon as the connection ends, so waiting stations go on without
            // this thread having to be joined.
            std::lock_guard<std::mutex> guard(mutex);
            FreeTokensOf(c);
        }
        Record(c.id, EntryKind::Close, reason);
        if (!options.transcriptDir.empty())
            WriteTranscript(options.transcriptDir / ("connection-" + std::to_string(c.id) + ".log"), c.id);
        // The peer sees the end now; the descriptor is closed when the thread is joined.
        ::shutdown(c.fd, SHUT_RDWR);
        // Must stay last: afterwards Reap may join the thread and destroy the connection.
        c.done = true;
    }

    void Reap(bool all) {
        std::list<std::unique_ptr<Connection>> finished;
        {
            // Connections are only taken out of the list under the lock. Joining while holding it
            // could deadlock, as a thread that is ending needs the mutex to free its tokens.
            std::lock_guard<std::mutex> guard(mutex);
            for (auto it = connections.begin(); it != connections.end();) {
                if (all || (*it)->done) {
                    finished.push_back(std::move(*it));
                    it = connections.erase(it);
                } else {
                    ++it;
                }
            }
        }
        for (auto& c : finished) {
            // The descriptor is closed after the join, so its number cannot be reused while the
            // thread still polls or sends on it.
            if (c->thread.joinable())
                c->thread.join();
            ::close(c->fd);
        }
    }

    void Accept() {
        while (!stopping) {
            pollfd p{listener, POLLIN, 0};
            // The time-out serves two ends: noticing a stop, and clearing finished connections
            // when no new one arrives.
            if (::poll(&p, 1, 20) != 1) {
                Reap(false);
                continue;
            }
            sockaddr_in address{};
            socklen_t length = sizeof address;
            const int fd = ::accept4(listener, reinterpret_cast<sockaddr*>(&address), &length, SOCK_CLOEXEC);
            // Finished connections go before the limit is checked, so they take up no place.
            Reap(false);
            if (fd < 0) {
                if (errno != EINTR && errno != EAGAIN && errno != ECONNABORTED)
                    std::this_thread::sleep_for(std::chrono::milliseconds(20));  // out of descriptors, say
                continue;
            }
            // Held until the connection is in the list. Its thread may start at once, but its
            // first command needs this mutex and so waits until then.
            std::lock_guard<std::mutex> guard(mutex);
            if (connections.size() >= options.maxConnections) {
                ::close(fd);
                Record(0, EntryKind::Event, "a connection refused: too many open");
                continue;
            }
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // 200 ms: SendAll gets control back at this interval to look for a stop or a hang-up.
            const timeval sendTimeout{0, 200000};
            ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &sendTimeout, sizeof sendTimeout);
            auto c = std::make_unique<Connection>();
            c->id = nextConnection++;
            c->fd = fd;
            std::array<char, INET_ADDRSTRLEN> text{};
            ::inet_ntop(AF_INET, &address.sin_addr, text.data(), text.size());
            const std::string peer = std::string(text.data()) + ":" + std::to_string(ntohs(address.sin_port));
            Connection* raw = c.get();
            try {
                raw->thread = std::thread([this, raw, peer] { Serve(*raw, peer); });
            } catch (const std::system_error&) {
                ::close(fd);
                Record(raw->id, EntryKind::Error, "no thread for the connection; closed");
                continue;
            }
            connections.push_back(std::move(c));
        }
    }

    Options options;
    std::unique_ptr<kora::sim::RealSimClock> ownClock;
    const kora::sim::SimClock* clock = nullptr;
    bool manualClock = false;
    std::uint64_t startMs = 0;

    mutable std::mutex mutex;
    std::condition_variable cv;
    Faults faults;
    std::uint64_t faultGeneration = 0;
    // Atomic because the accept and connection threads read it without the mutex.
    std::atomic<bool> stopping{false};
    bool started = false;
    bool stopped = false;
    int listener = -1;
    std::uint16_t port = 0;
    std::thread acceptThread;
    std::list<std::unique_ptr<Connection>> connections;
    int nextConnection = 1;

    // Values as received, by module and upper-case header. This and the tables, routes, files and
    // tokens below are shared by all connections.
    ModuleSettings settings;
    std::map<std::string, std::string> loadedWaveforms;
    std::map<std::string, LossTable> tables;
    std::map<std::pair<std::string, std::string>, std::string> bindings;
    RouteMap routes;
    std::set<std::string> storedStrings;
    std::set<std::string> files;
    std::set<std::string> captures;
    std::map<std::string, int> tokenNumbers;
    // Entries are only added, never erased, which RequestToken relies on when it keeps a reference
    // through a wait.
    std::map<int, TokenState> tokens;
    int nextToken = 5;

    mutable std::mutex transcriptMutex;
    std::vector<TranscriptEntry> transcript;
    std::uint64_t nextSequence = 1;
};

FalvoSimulator::FalvoSimulator(Options options) : m_Impl(std::make_unique<Impl>(std::move(options))) {}

FalvoSimulator::~FalvoSimulator() {
    // Stop does nothing if Start never succeeded or if it already ran, so an explicit Stop before
    // destruction does no harm.
    Stop();
}

bool FalvoSimulator::Start(std::string* error) {
    Impl& s = *m_Impl;
    // Leaves the simulator as it was before the call, with the listener closed and `started` still
    // false, so Start can be tried again, say after a busy port.
    auto fail = [&](const std::string& what) {
        if (error != nullptr)
            *error = what + ": " + std::strerror(errno);
        if (s.listener >= 0)
            ::close(s.listener);
        s.listener = -1;
        return false;
    };
    if (s.started) {
        if (error != nullptr)
            *error = "already started";
        return false;
    }
    s.listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (s.listener < 0)
        return fail("socket");
    const int one = 1;
    ::setsockopt(s.listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(s.options.port);
    socklen_t length = sizeof address;
    if (::bind(s.listener, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return fail("bind 127.0.0.1:" + std::to_string(s.options.port));
    if (::listen(s.listener, 16) != 0)
        return fail("listen");
    // With port 0 the system picks one at bind; only this call tells which, and Port returns it.
    if (::getsockname(s.listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return fail("getsockname");
    s.port = ntohs(address.sin_port);
    s.started = true;
    s.Record(0, EntryKind::Event,
             "listening on 127.0.0.1:" + std::to_string(s.port) + " as " + IdentityOf(s.options.model));
    // Started last, when the listener, the port and the first transcript entry are in place.
    // Stations that connect earlier wait in the listen queue.
    s.acceptThread = std::thread([&s] { s.Accept(); });
    return true;
}

void FalvoSimulator::Stop() {
    Impl& s = *m_Impl;
    // `started` stays true afterwards, so a stopped simulator cannot be started again.
    if (!s.started || s.stopped)
        return;
    s.stopped = true;
    // Set before the wake-up, so that threads woken from a wait see it and give up.
    s.stopping = true;
    s.cv.notify_all();
    // The accept thread ends first. Only then is it certain that Reap sees every connection and
    // none is added behind it.
    if (s.acceptThread.joinable())
        s.acceptThread.join();
    s.Reap(true);
    ::close(s.listener);
    s.listener = -1;
    s.Record(0, EntryKind::Event, "stopped");
    // Written after all threads are joined, so the log holds the closing entries of each
    // connection and "stopped" at its end.
    if (!s.options.transcriptDir.empty())
        s.WriteTranscript(s.options.transcriptDir / "tester.log", 0);
}

std::uint16_t FalvoSimulator::Port() const {
    return m_Impl->port;
}

void FalvoSimulator::SetFaults(const Faults& faults) {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    m_Impl->faults = faults;
    // Occurrence counts start again for the new rules, even if they equal the old ones. The count
    // behind --drop-after is not reset.
    ++m_Impl->faultGeneration;
    // Waiting requests and runs test again at once: lifting the phantom holder, for example, can
    // grant a token now.
    m_Impl->cv.notify_all();
}

Faults FalvoSimulator::GetFaults() const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    return m_Impl->faults;
}

std::vector<TranscriptEntry> FalvoSimulator::Transcript() const {
    return m_Impl->EntriesOf(0);
}

std::vector<TranscriptEntry> FalvoSimulator::Transcript(int connection) const {
    // 0 would select every entry in EntriesOf, so it is kept from passing as a connection number.
    if (connection <= 0)
        return {};
    return m_Impl->EntriesOf(connection);
}

int FalvoSimulator::ConnectionsAccepted() const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    // The first id is 1, so the next id less one is the number given out. Connections refused for
    // the limit got none and are not counted.
    return m_Impl->nextConnection - 1;
}

std::map<std::string, LossTable> FalvoSimulator::LossTables() const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    return m_Impl->tables;
}

std::map<std::pair<std::string, std::string>, std::string> FalvoSimulator::TableBindings() const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    return m_Impl->bindings;
}

std::vector<Route> FalvoSimulator::Routes() const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    std::vector<Route> list;
    // Ordered by router name, and within a router in the order the routes were added.
    for (const auto& [router, entries] : m_Impl->routes) {
        for (const auto& [port, module] : entries)
            list.push_back({router, port, module});
    }
    return list;
}

std::vector<std::string> FalvoSimulator::StoredStrings() const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    return {m_Impl->storedStrings.begin(), m_Impl->storedStrings.end()};
}

void FalvoSimulator::AddStoredString(const std::string& name) {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    m_Impl->storedStrings.insert(name);
}

std::vector<std::string> FalvoSimulator::Files() const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    return {m_Impl->files.begin(), m_Impl->files.end()};
}

std::vector<std::string> FalvoSimulator::Captures() const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    return {m_Impl->captures.begin(), m_Impl->captures.end()};
}

void FalvoSimulator::AddFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    m_Impl->files.insert(path);
}

void FalvoSimulator::RemoveFile(const std::string& path) {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    m_Impl->files.erase(path);
    // A stored capture is listed in both sets, so it has to leave both.
    m_Impl->captures.erase(path);
}

std::optional<std::string> FalvoSimulator::Setting(const std::string& module, const std::string& header) const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    // Both names are matched in upper case, as they were stored; the value comes back as it was
    // received, quotes included. A module reset removes it, so an empty result may also mean
    // "reset since".
    const auto m = m_Impl->settings.find(ToUpper(module));
    if (m == m_Impl->settings.end())
        return std::nullopt;
    const auto h = m->second.find(ToUpper(header));
    if (h == m->second.end())
        return std::nullopt;
    return h->second;
}

std::optional<int> FalvoSimulator::TokenNumber(const std::string& name) const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    const auto it = m_Impl->tokenNumbers.find(name);
    if (it == m_Impl->tokenNumbers.end())
        return std::nullopt;
    return it->second;
}

int FalvoSimulator::TokenHolder(int number) const {
    std::lock_guard<std::mutex> guard(m_Impl->mutex);
    const auto it = m_Impl->tokens.find(number);
    // An unknown number looks the same as a free token. Use TokenNumber to find out whether a name
    // has been mapped.
    if (it == m_Impl->tokens.end())
        return 0;
    // The phantom holder is never written into the token, so it is worked out here and disappears
    // when the fault is lifted.
    if (it->second.holder == 0 && m_Impl->faults.phantomHolder)
        return -1;
    return it->second.holder;
}

}  // namespace kora::sim::falvo
