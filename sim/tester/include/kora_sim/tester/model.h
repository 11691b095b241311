#pragma once
// The tester simulator's engine: one message in, the reply out, for any
// profile. It splits the message into units, finds each header in the
// profile's command table, runs the handler, keeps the error queue, answers
// the common commands itself, applies the latency model and the faults, and
// keeps the transcript. The front ends (front_ends.h) put it on the endpoint
// table in process or on a TCP port; both use Handle, so they answer alike.
// kora_sim/tester.h documents the protocol and the reply formats.
//
// Thread safety: every member may be called from any thread; one message is
// handled at a time.

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kora_sim/tester/command_table.h"
#include "kora_sim/tester/profile.h"

namespace kora::sim::tester {

struct TranscriptEntry {
    enum class Kind {
        Received,  // a message as written, without its line feed
        Answered,  // the reply, without its line feed
        Note,      // a front end's or a fault's event ("connection 1 opened", "silenced")
    };
    Kind kind;
    std::uint64_t timeMs;
    int connection;  // 0 in process; 1, 2, ... for TCP connections
    std::string text;
};

// What a front end does with one message.
struct Response {
    bool hasReply = false;
    std::string reply;            // without the line feed
    bool terminated = true;       // false: the reply's end never comes
    std::uint32_t delayMs = 0;    // wait this long before the reply (or before the next message)
    bool dropConnection = false;  // close the connection after the reply
};

// For the counts of the fault rules: every matching unit from now on.
inline constexpr int kEveryTime = -1;

// Takes one from a fault's count (kEveryTime never runs out); true when the
// fault serves.
inline bool TakeFromCount(int& remaining) {
    if (remaining == 0)
        return false;
    if (remaining > 0)
        --remaining;
    return true;
}

struct AnswerFault {
    enum class Kind {
        Garble,        // digits become '~', letters change case; the length stays
        Shorten,       // the first `length` characters only
        Replace,       // `text` instead
        Unterminated,  // the answer without its end: the read waits until its time-out
    };
    Kind kind = Kind::Garble;
    std::string pattern;  // matched against the query unit (see TesterModel)
    int count = 1;
    std::string text;
    std::size_t length = 0;
};

class TesterModel : private CommandServices {
  public:
    explicit TesterModel(TesterProfile profile);
    ~TesterModel() override;
    TesterModel(const TesterModel&) = delete;
    TesterModel& operator=(const TesterModel&) = delete;

    // One whole message (without its final line feed) from `connection`.
    Response Handle(std::string_view message, int connection = 0);

    const TesterProfile& Profile() const { return m_profile; }

    // --- transcript
    std::vector<TranscriptEntry> Transcript() const;
    std::vector<std::string> ReceivedMessages() const;
    // "> message" and "< reply" lines (and "# note" lines when asked), each
    // ended by '\n'.
    std::string TranscriptText(bool withNotes = false) const;
    void ClearTranscript();
    // Called for every new entry (the program writes its transcript file
    // with it); called with the model's lock held.
    void SetTranscriptSink(std::function<void(const TranscriptEntry&)> sink);
    // Whether entries are kept in memory as well (they are by default); a
    // long-running program that has a sink need not keep them.
    void KeepTranscript(bool keep);
    void Note(int connection, std::string text);

    // --- error queue (oldest first; at most 100 entries, the last becomes
    // -350 "Queue overflow" when more come)
    std::vector<std::pair<int, std::string>> PendingErrors() const;
    void PushError(int code, std::string text = {});

    // --- timing: the clock is the platform's tick counter, so a ManualClock
    // of kora/win32_time.h drives the simulator in process.
    // The modelled run of a list lasts the sum of its segment durations times
    // this factor (1 by default; 0 ends it at once).
    void SetDurationFactor(double factor);
    // Latency: a delay for every unit, for every answer, and for units that
    // match a pattern (on top); all 0 by default.
    void SetCommandDelayMs(std::uint32_t delayMs);
    void SetAnswerDelayMs(std::uint32_t delayMs);
    void AddCommandDelay(std::string pattern, std::uint32_t delayMs);

    // --- faults. A pattern is matched, without regard to case, as a part of
    // a unit's text as written ("SEGM3:SET" matches
    // ":CONF:NRS:MEAS:MEV:LIST:SEGM3:SET 10,..."); an empty pattern matches
    // every unit. A count is the number of matching units the rule serves
    // (kEveryTime for all).
    // Queues the error after a matching unit ran.
    void AddErrorAfter(std::string pattern, int code, std::string text = {}, int count = 1);
    // A message with a matching query gets no reply at all.
    void SilenceQueries(std::string pattern, int count = 1);
    void AddAnswerFault(AnswerFault fault);
    // After the message that sets up list segment k (its measurement SETup,
    // or its generator entry's level), the connection is dropped; once.
    void DropAfterSegment(long segment);
    // The next `count` runs started by INIT stay "RUN" for ever.
    void NeverCompleteRuns(int count = 1);
    // A value of a fetch answer: the fetch by its query's tail ("MOD:AVER",
    // "ACLR:AVER", "PMON:RMS", ... ; empty for every fetch), the position
    // in the answer (kEveryValue for every value after the fixed fields).
    // -999 makes a value "not available"; later overrides win.
    void OverrideValue(long segment, std::string fetch, int index, double value);
    // The reliability codes of every fetch answer of a segment.
    void SetReliability(long segment, int overall, int segmentCode);
    // Drops every fault rule, the engine's and the family's own.
    void ClearFaults();

    // --- state, for tests: calls f with the model's state under its lock.
    template <typename State, typename F>
    auto Inspect(F&& f) const {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(static_cast<const State&>(*m_state));
    }
    // The same with the state to change (a family's own settings and faults).
    template <typename State, typename F>
    auto Modify(F&& f) {
        std::lock_guard<std::mutex> lock(m_mutex);
        return f(static_cast<State&>(*m_state));
    }

  private:
    struct CountedRule {
        std::string pattern;
        int remaining;
        bool Take(std::string_view unitText);
    };
    struct ErrorRule {
        CountedRule rule;
        int code;
        std::string text;
    };
    struct DelayRule {
        std::string pattern;
        std::uint32_t delayMs;
    };
    struct ValueRule {
        long segment;
        std::string fetch;
        int index;
        double value;
    };
    struct ReliabilityRule {
        long segment;
        int overall;
        int segmentCode;
    };

    // CommandServices
    void QueueError(int code, std::string text) override;
    std::vector<std::pair<int, std::string>> TakeErrors() override;
    std::uint64_t NowMs() const override;
    double DurationFactor() const override { return m_durationFactor; }
    bool TakeNeverCompletes() override;
    void SegmentConfigured(long segment) override;
    void ApplyValueFaults(long segment, std::string_view fetch, std::vector<double>& values,
                          std::size_t firstValue, std::size_t reliabilityCount) const override;

    void AddEntry(TranscriptEntry::Kind kind, int connection, std::string text);
    void AddEngineCommands();
    void ApplyAnswerFaults(const std::string& unitText, std::string& answer, bool& terminated);

    TesterProfile m_profile;
    CommandTable m_table;
    std::unique_ptr<ModelState> m_state;

    mutable std::mutex m_mutex;
    std::deque<std::pair<int, std::string>> m_errors;
    std::vector<TranscriptEntry> m_transcript;
    std::function<void(const TranscriptEntry&)> m_sink;
    bool m_keepTranscript = true;

    double m_durationFactor = 1.0;
    std::uint32_t m_commandDelayMs = 0;
    std::uint32_t m_answerDelayMs = 0;
    std::vector<DelayRule> m_delays;

    std::vector<ErrorRule> m_errorRules;
    std::vector<CountedRule> m_silenceRules;
    std::vector<AnswerFault> m_answerFaults;
    long m_dropAfterSegment = -1;
    bool m_dropNow = false;
    int m_neverCompleteRuns = 0;
    std::vector<ValueRule> m_valueRules;
    std::vector<ReliabilityRule> m_reliabilityRules;
};

// One transcript entry as a TranscriptText line.
std::string FormatTranscriptEntry(const TranscriptEntry& entry);

// A model of the named profile ("cmw", "cmw-h1", "t6290"); null for an
// unknown name.
std::shared_ptr<TesterModel> MakeTester(std::string_view model);

}  // namespace kora::sim::tester
