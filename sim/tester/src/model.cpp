/*
 * Runs a simulated tester: a message is split into program units, each unit is looked up in the
 * command table and carried out on the profile's state, and the query answers are joined into one
 * reply. Configured delays and faults are worked in along the way, and messages, replies and notes
 * go to the transcript. One mutex guards all of this, and Handle holds it for the whole message.
 * Members that take no lock, such as QueueError and AddEntry, count on the caller holding it. The
 * mutex is not recursive, so a command handler or transcript sink that calls a locking member
 * would deadlock.
 */
#include "kora_sim/tester/model.h"

#include <algorithm>
#include <cctype>
#include <stdexcept>

#include "kora/win32_time.h"
#include "kora_sim/tester/errors.h"

namespace kora::sim::tester {

namespace {

constexpr std::size_t kErrorQueueSize = 100;

// Swaps the case of letters and turns digits into "~", leaving length and punctuation alone:
// "1,ON" becomes "~,on". A reader still finds the separators but no usable number.
std::string Garbled(std::string_view answer) {
    std::string garbled(answer);
    for (char& c : garbled) {
        // The character functions need an unsigned value; a negative char would be undefined
        // behaviour.
        const auto u = static_cast<unsigned char>(c);
        if (std::isdigit(u))
            c = '~';
        else if (std::isupper(u))
            c = static_cast<char>(std::tolower(u));
        else if (std::islower(u))
            c = static_cast<char>(std::toupper(u));
    }
    return garbled;
}

}  // namespace

// Codes without an entry share the last text. QueueError falls back on this function when it is
// given no text.
std::string StandardErrorText(int code) {
    switch (code) {
        case kNoError:
            return "No error";
        case kSyntaxError:
            return "Syntax error";
        case kInvalidBlockData:
            return "Invalid block data";
        case kParameterNotAllowed:
            return "Parameter not allowed";
        case kMissingParameter:
            return "Missing parameter";
        case kUndefinedHeader:
            return "Undefined header";
        case kSuffixOutOfRange:
            return "Header suffix out of range";
        case kSettingsConflict:
            return "Settings conflict";
        case kDataOutOfRange:
            return "Data out of range";
        case kTooMuchData:
            return "Too much data";
        case kIllegalParameterValue:
            return "Illegal parameter value";
        case kDataStale:
            return "Data corrupt or stale";
        case kHardwareMissing:
            return "Hardware missing";
        case kQueueOverflow:
            return "Queue overflow";
        default:
            return "Device-specific error";
    }
}

// The pattern is tested first, so a unit that does not match leaves the count untouched.
bool TesterModel::CountedRule::Take(std::string_view unitText) {
    return ContainsIgnoringCase(unitText, pattern) && TakeFromCount(remaining);
}

// The parameter has been moved from, so the body works on m_profile throughout. A profile that
// makes no state is refused here because the commands dereference m_state without a test.
TesterModel::TesterModel(TesterProfile profile) : m_profile(std::move(profile)) {
    m_state = m_profile.makeState ? m_profile.makeState() : nullptr;
    if (!m_state)
        throw std::logic_error("tester profile " + m_profile.name + " makes no state");
    AddEngineCommands();
    if (m_profile.addCommands)
        m_profile.addCommands(m_table, m_profile);
}

TesterModel::~TesterModel() = default;

// The handlers capture this, so they are valid only as long as this model lives at its address.
// Handle calls them with the mutex held, which is why they touch m_errors and m_state directly.
void TesterModel::AddEngineCommands() {
    m_table.Add("*IDN?", [this](CommandContext& c) {
        if (c.ParameterCount(0, 0)) {
            const Identity& id = m_profile.identity;
            std::string identity = id.manufacturer + "," + id.model + "," + id.serial + "," + id.firmware;
            // An option answer of "0" adds nothing, so the identity then keeps its four fields.
            if (m_profile.identityListsOptions && m_profile.OptionAnswer() != "0")
                identity += "," + m_profile.OptionAnswer();
            c.Answer(std::move(identity));
        }
    });
    m_table.Add("*OPT?", [this](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer(m_profile.OptionAnswer());
    });
    // Resets only the state; the handler itself leaves the error queue and the configured faults
    // as they are.
    m_table.Add("*RST", [this](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            m_state->Reset();
    });
    m_table.Add("*CLS", [this](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            m_errors.clear();
    });
    // Answers at once without looking at a run in progress. The two commands below only check that
    // they got no parameters.
    m_table.Add("*OPC?", [](CommandContext& c) {
        if (c.ParameterCount(0, 0))
            c.Answer("1");
    });
    m_table.Add("*OPC", [](CommandContext& c) { c.ParameterCount(0, 0); });
    m_table.Add("*WAI", [](CommandContext& c) { c.ParameterCount(0, 0); });
    // With signed numbers 0 is written "+0", while a negative code already carries its sign.
    const auto errorNumber = [this](int code) {
        return (m_profile.dialect.signedErrorNumbers && code >= 0 ? "+" : "") + std::to_string(code);
    };
    // Each read answers with the oldest error and removes it. An empty queue answers with the "No
    // error" entry, so a client can read until it sees that. The number formatter is captured by
    // value because the local one is gone when the handler runs.
    const auto error = [this, errorNumber](CommandContext& c) {
        if (!c.ParameterCount(0, 0))
            return;
        if (m_errors.empty()) {
            c.Answer(errorNumber(kNoError) + "," + QuoteString(StandardErrorText(kNoError)));
            return;
        }
        c.Answer(errorNumber(m_errors.front().first) + "," + QuoteString(m_errors.front().second));
        m_errors.pop_front();
    };
    // Both spellings share one handler and so drain the same queue.
    m_table.Add("SYSTem:ERRor?", error);
    m_table.Add("SYSTem:ERRor:NEXT?", error);
}

// The message is recorded before any of it is carried out, so a sink sees it first and can still
// stop the process ahead of its effects.
Response TesterModel::Handle(std::string_view message, int connection) {
    std::lock_guard<std::mutex> lock(m_mutex);
    AddEntry(TranscriptEntry::Kind::Received, connection, std::string(message));
    m_dropNow = false;
    // A size of 0 means no limit. A message that is too long is refused whole: none of its units
    // run, one error is queued, and the response carries no reply.
    if (m_profile.inputBufferSize > 0 && message.size() > m_profile.inputBufferSize) {
        AddEntry(TranscriptEntry::Kind::Note, connection,
                 "refused: " + std::to_string(message.size()) + " characters, the input buffer holds " +
                     std::to_string(m_profile.inputBufferSize));
        QueueError(kTooMuchData, {});
        return {};
    }

    std::vector<std::string> answers;
    bool silenced = false;
    bool terminated = true;
    std::uint64_t delay = 0;
    std::vector<HeaderNode> path;  // where a relative header continues (relativeHeaders)
    for (const std::string& text : SplitProgramUnits(message)) {
        // Delays add up over the units and over all matching rules: 5 ms per command and two
        // matching rules of 10 and 20 ms make 35 ms for that unit.
        delay += m_commandDelayMs;
        for (const DelayRule& rule : m_delays) {
            if (ContainsIgnoringCase(text, rule.pattern))
                delay += rule.delayMs;
        }
        ProgramUnit unit = ParseProgramUnit(text, m_profile.dialect);
        // A relative header continues from the previous one without its last node: after
        // "SENS:FREQ:CENT 1" the unit "SPAN 2" is looked up as SENS:FREQ:SPAN. Rooted headers
        // start afresh, and common commands neither use nor change the path.
        if (m_profile.dialect.relativeHeaders && unit.syntaxError == 0 && !unit.common) {
            if (!unit.rooted)
                unit.nodes.insert(unit.nodes.begin(), path.begin(), path.end());
            path.assign(unit.nodes.begin(), unit.nodes.end() - 1);
        }
        bool answered = false;
        std::string answer;
        // A bad unit only queues its error; the units behind it still run.
        if (unit.syntaxError != 0) {
            QueueError(unit.syntaxError, {});
        } else {
            std::vector<long> suffixes;
            const CommandHandler* handler = m_table.Find(unit, suffixes);
            if (handler == nullptr) {
                QueueError(kUndefinedHeader, {});
            } else {
                CommandContext context(unit, std::move(suffixes), *m_state, m_profile, *this);
                (*handler)(context);
                // Only a query contributes to the reply, even if the handler of a plain command
                // has set an answer.
                if (unit.query && context.answered()) {
                    answered = true;
                    answer = context.answer();
                }
            }
        }
        // One match silences the reply to the whole message, though all units are still carried
        // out. The break spends the count of a single rule per unit.
        if (answered) {
            for (CountedRule& rule : m_silenceRules) {
                if (rule.Take(text)) {
                    silenced = true;
                    break;
                }
            }
            // Also runs for a silenced message, so a fault's count can be used up by an answer
            // that is not sent.
            ApplyAnswerFaults(text, answer, terminated);
            answers.push_back(std::move(answer));
        }
        // Comes after the unit's own work, so an error query does not see the error its own text
        // triggers. Every matching rule fires, also for units that failed to parse or were not
        // found.
        for (ErrorRule& rule : m_errorRules) {
            if (rule.rule.Take(text))
                QueueError(rule.code, rule.text);
        }
    }

    Response response;
    if (!answers.empty()) {
        if (silenced) {
            AddEntry(TranscriptEntry::Kind::Note, connection, "silenced: no reply");
        } else {
            std::string reply;
            // Several answers make one reply, so "1" and "20" go out as "1;20".
            for (std::size_t i = 0; i < answers.size(); ++i) {
                if (i > 0)
                    reply += ';';
                reply += answers[i];
            }
            response.hasReply = true;
            // Copied, because the text is moved into the transcript a few lines below.
            response.reply = reply;
            response.terminated = terminated;
            // Charged once per reply, however many answers it joins.
            delay += m_answerDelayMs;
            AddEntry(TranscriptEntry::Kind::Answered, connection, std::move(reply));
            if (!terminated)
                AddEntry(TranscriptEntry::Kind::Note, connection, "reply left without its end");
        }
    }
    // Set by SegmentConfigured while the units ran. The reply stays in the response beside the
    // drop request.
    if (m_dropNow) {
        response.dropConnection = true;
        m_dropNow = false;
        AddEntry(TranscriptEntry::Kind::Note, connection, "connection dropped");
    }
    // The sum is kept in 64 bits and capped here, since a plain cast to 32 bits would wrap a huge
    // delay into a short one.
    response.delayMs = static_cast<std::uint32_t>(std::min<std::uint64_t>(delay, 0xFFFFFFF0u));
    return response;
}

// Faults are tried in the order they were added. One whose count is refused is passed over, so two
// faults on the same pattern can take effect one after the other.
void TesterModel::ApplyAnswerFaults(const std::string& unitText, std::string& answer, bool& terminated) {
    for (AnswerFault& fault : m_answerFaults) {
        if (!ContainsIgnoringCase(unitText, fault.pattern) || !TakeFromCount(fault.count))
            continue;
        switch (fault.kind) {
            case AnswerFault::Kind::Garble:
                answer = Garbled(answer);
                break;
            case AnswerFault::Kind::Shorten:
                // The minimum matters: resize with a greater length would pad the answer with null
                // characters.
                answer.resize(std::min(answer.size(), fault.length));
                break;
            case AnswerFault::Kind::Replace:
                answer = fault.text;
                break;
            case AnswerFault::Kind::Unterminated:
                // Applies to the joined reply, so one such answer leaves all of it without an end.
                terminated = false;
                break;
        }
        return;  // the first matching fault only
    }
}

void TesterModel::QueueError(int code, std::string text) {
    if (text.empty())
        text = StandardErrorText(code);
    // A full queue keeps its oldest entries. The 101st error is dropped and the 100th entry is
    // overwritten with the overflow error, so the size stays at 100.
    if (m_errors.size() >= kErrorQueueSize) {
        m_errors.back() = {kQueueOverflow, StandardErrorText(kQueueOverflow)};
        return;
    }
    m_errors.emplace_back(code, std::move(text));
}

// Empties the queue and returns it oldest first. It takes no lock, so the caller must hold it;
// PendingErrors is the locking way to look without removing.
std::vector<std::pair<int, std::string>> TesterModel::TakeErrors() {
    std::vector<std::pair<int, std::string>> errors(m_errors.begin(), m_errors.end());
    m_errors.clear();
    return errors;
}

std::uint64_t TesterModel::NowMs() const {
    return kora::win32::GetTickCount64();
}

// Fires once, since the stored segment is reset to -1; 0 and negative numbers do not match. The
// drop is acted on at the end of Handle, after the remaining units.
void TesterModel::SegmentConfigured(long segment) {
    if (m_dropAfterSegment > 0 && segment == m_dropAfterSegment) {
        m_dropNow = true;
        m_dropAfterSegment = -1;
    }
}

// All matching rules apply in the order they were added, so a later one wins. The value rules run
// after the reliability rules, so an override of index 0 or 1 can replace a reliability code.
void TesterModel::ApplyValueFaults(long segment, std::string_view fetch, std::vector<double>& values,
                                   std::size_t firstValue, std::size_t reliabilityCount) const {
    for (const ReliabilityRule& rule : m_reliabilityRules) {
        if (rule.segment != kEverySegment && rule.segment != segment)
            continue;
        if (reliabilityCount >= 1 && !values.empty())
            values[0] = rule.overall;
        if (reliabilityCount >= 2 && values.size() >= 2)
            values[1] = rule.segmentCode;
    }
    for (const ValueRule& rule : m_valueRules) {
        if (rule.segment != kEverySegment && rule.segment != segment)
            continue;
        // A rule with an empty fetch name applies to every fetch; otherwise the names are compared
        // without regard to case.
        if (!rule.fetch.empty() && ToUpper(rule.fetch) != ToUpper(fetch))
            continue;
        // A rule for every value spares the entries before firstValue: with firstValue 2 and five
        // values it changes indices 2 to 4. A single index counts from the start of the vector,
        // and one outside it is ignored.
        if (rule.index == kEveryValue) {
            for (std::size_t i = firstValue; i < values.size(); ++i)
                values[i] = rule.value;
        } else if (rule.index >= 0 && static_cast<std::size_t>(rule.index) < values.size()) {
            values[static_cast<std::size_t>(rule.index)] = rule.value;
        }
    }
}

// The sink gets the entry before it is moved into the transcript, and also when no transcript is
// kept. It runs under the mutex, so a slow sink holds up the whole model.
void TesterModel::AddEntry(TranscriptEntry::Kind kind, int connection, std::string text) {
    TranscriptEntry entry{kind, NowMs(), connection, std::move(text)};
    if (m_sink)
        m_sink(entry);
    if (m_keepTranscript)
        m_transcript.push_back(std::move(entry));
}

std::vector<TranscriptEntry> TesterModel::Transcript() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_transcript;
}

// Reads the kept transcript, so messages that arrived while keeping was off are not in it.
std::vector<std::string> TesterModel::ReceivedMessages() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::vector<std::string> messages;
    for (const TranscriptEntry& entry : m_transcript) {
        if (entry.kind == TranscriptEntry::Kind::Received)
            messages.push_back(entry.text);
    }
    return messages;
}

// Messages and replies go through RenderBlocks, whereas the text of a note is written as it
// stands.
std::string FormatTranscriptEntry(const TranscriptEntry& entry) {
    switch (entry.kind) {
        case TranscriptEntry::Kind::Received:
            return "> " + RenderBlocks(entry.text) + "\n";
        case TranscriptEntry::Kind::Answered:
            return "< " + RenderBlocks(entry.text) + "\n";
        case TranscriptEntry::Kind::Note:
            break;
    }
    return "# " + entry.text + "\n";
}

std::string TesterModel::TranscriptText(bool withNotes) const {
    std::lock_guard<std::mutex> lock(m_mutex);
    std::string text;
    for (const TranscriptEntry& entry : m_transcript) {
        if (entry.kind != TranscriptEntry::Kind::Note || withNotes)
            text += FormatTranscriptEntry(entry);
    }
    return text;
}

void TesterModel::ClearTranscript() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_transcript.clear();
}

// The sink is called under the same mutex, so once this returns the old one is no longer running
// and what it refers to may be destroyed. An empty function turns it off.
void TesterModel::SetTranscriptSink(std::function<void(const TranscriptEntry&)> sink) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sink = std::move(sink);
}

// Turning it off keeps the entries already stored; ClearTranscript removes those.
void TesterModel::KeepTranscript(bool keep) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_keepTranscript = keep;
}

// The locking form of AddEntry, for callers outside a message; a command handler that used it
// would deadlock.
void TesterModel::Note(int connection, std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    AddEntry(TranscriptEntry::Kind::Note, connection, std::move(text));
}

std::vector<std::pair<int, std::string>> TesterModel::PendingErrors() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return {m_errors.begin(), m_errors.end()};
}

// The locking form of QueueError, with the same default text and overflow rule.
void TesterModel::PushError(int code, std::string text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    QueueError(code, std::move(text));
}

// Negative factors count as 0.
void TesterModel::SetDurationFactor(double factor) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_durationFactor = factor < 0 ? 0 : factor;
}

// Counted per program unit: 10 ms delays a message of three units by 30 ms.
void TesterModel::SetCommandDelayMs(std::uint32_t delayMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_commandDelayMs = delayMs;
}

void TesterModel::SetAnswerDelayMs(std::uint32_t delayMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerDelayMs = delayMs;
}

void TesterModel::AddCommandDelay(std::string pattern, std::uint32_t delayMs) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delays.push_back({std::move(pattern), delayMs});
}

void TesterModel::AddErrorAfter(std::string pattern, int code, std::string text, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errorRules.push_back({{std::move(pattern), count}, code, std::move(text)});
}

void TesterModel::SilenceQueries(std::string pattern, int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_silenceRules.push_back({std::move(pattern), count});
}

void TesterModel::AddAnswerFault(AnswerFault fault) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_answerFaults.push_back(std::move(fault));
}

void TesterModel::DropAfterSegment(long segment) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_dropAfterSegment = segment;
}

void TesterModel::NeverCompleteRuns(int count) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_neverCompleteRuns = count;
}

// Takes no lock, unlike NeverCompleteRuns, so it belongs in code that already runs under the
// mutex. Each call may use up one of the configured runs.
bool TesterModel::TakeNeverCompletes() {
    return TakeFromCount(m_neverCompleteRuns);
}

// Rules are appended and do not replace earlier ones; for the same value the last one added
// decides.
void TesterModel::OverrideValue(long segment, std::string fetch, int index, double value) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_valueRules.push_back({segment, std::move(fetch), index, value});
}

void TesterModel::SetReliability(long segment, int overall, int segmentCode) {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_reliabilityRules.push_back({segment, overall, segmentCode});
}

// Delays, the duration factor and errors already queued stay as they are. The state's own faults
// are cleared along with the model's.
void TesterModel::ClearFaults() {
    std::lock_guard<std::mutex> lock(m_mutex);
    m_errorRules.clear();
    m_silenceRules.clear();
    m_answerFaults.clear();
    m_dropAfterSegment = -1;
    m_neverCompleteRuns = 0;
    m_valueRules.clear();
    m_reliabilityRules.clear();
    m_state->ClearFaults();
}

// An unknown model name gives a null pointer, which the caller must test for; a profile that makes
// no state throws from the constructor instead.
std::shared_ptr<TesterModel> MakeTester(std::string_view model) {
    std::optional<TesterProfile> profile = ProfileForModel(model);
    if (!profile)
        return nullptr;
    return std::make_shared<TesterModel>(std::move(*profile));
}

}  // namespace kora::sim::tester
