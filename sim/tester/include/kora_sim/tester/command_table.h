#pragma once
// A tester model's commands: a table from SCPI headers to handlers, and what a
// handler gets to work with (the parsed unit, the model's state, parameter
// readers that queue the standard errors, and the simulator's services).
//
// Patterns are written in SCPI notation, nodes separated by ':':
//   "CONFigure:NRSub:MEASurement:MEValuation:LIST:SEGMent#:SETup"
//   "FETCh:NRSub:MEASurement:MEValuation:STATe:ALL?"
//   "*IDN?"
// '#' after a node takes a numeric suffix (required: "SEGM" alone is another
// header); a final '?' makes the pattern the query form. A header matches a
// pattern when every node is the pattern node's short or long form.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

#include "kora_sim/tester/scpi.h"

namespace kora::sim::tester {

struct TesterProfile;

// For value faults: every segment, every value position.
inline constexpr long kEverySegment = -1;
inline constexpr int kEveryValue = -1;
// The segment number of the single (non-list) measurement's results.
inline constexpr long kSingleMeasurement = 0;

// The settings and results a model keeps; each model family derives its own.
class ModelState {
  public:
    virtual ~ModelState();
    // "*RST": back to the state after power-on (what survives is the family's
    // choice and is documented there).
    virtual void Reset() = 0;
    // Drops the family's own faults (TesterModel::ClearFaults calls it).
    virtual void ClearFaults() {}
};

// What the simulator offers a handler beyond the unit (implemented by the
// model).
class CommandServices {
  public:
    virtual ~CommandServices();
    virtual void QueueError(int code, std::string text) = 0;
    // Takes every queued error off the queue, oldest first.
    virtual std::vector<std::pair<int, std::string>> TakeErrors() = 0;
    virtual std::uint64_t NowMs() const = 0;
    virtual double DurationFactor() const = 0;
    // True when the run being started is to stay running for ever (the fault
    // serves a number of runs; asking takes one).
    virtual bool TakeNeverCompletes() = 0;
    // A list segment was set up (the dropped-connection fault counts these).
    virtual void SegmentConfigured(long segment) = 0;
    // The value faults of one fetch answer: reliability codes at
    // [0, reliabilityCount), overrides at `firstValue` and beyond.
    virtual void ApplyValueFaults(long segment, std::string_view fetch, std::vector<double>& values,
                                  std::size_t firstValue, std::size_t reliabilityCount) const = 0;
};

class CommandContext {
  public:
    CommandContext(const ProgramUnit& unit, std::vector<long> suffixes, ModelState& state,
                   const TesterProfile& profile, CommandServices& services);

    const ProgramUnit& unit;
    ModelState& state;
    const TesterProfile& profile;
    CommandServices& services;

    template <typename State>
    State& StateAs() {
        return static_cast<State&>(state);
    }

    // The suffix of the pattern's i-th '#' node.
    long Suffix(std::size_t i) const { return i < m_suffixes.size() ? m_suffixes[i] : -1; }
    // The suffix checked against a range; out of range queues -114.
    std::optional<long> SuffixIn(std::size_t i, long min, long max);

    // The answer of a query (one per unit).
    void Answer(std::string text);
    bool answered() const { return m_answered; }
    const std::string& answer() const { return m_answer; }

    // Queues an error (the standard text when `text` is empty); a unit with
    // an error gives no answer.
    void Error(int code, std::string text = {});
    bool failed() const { return m_failed; }

    // Parameter readers: each checks, queues the error and gives nothing on
    // failure (-109 for a missing or empty parameter, -224 for an unknown
    // word, -222 for a number out of range).
    bool ParameterCount(std::size_t min, std::size_t max);
    std::size_t parameters() const { return unit.parameters.size(); }
    const std::string& Raw(std::size_t i) const;
    // The short form of the matching mnemonic ("NORMal" for "NORM" or
    // "normal" gives "NORM").
    std::optional<std::string> Choice(std::size_t i, std::initializer_list<std::string_view> mnemonics);
    std::optional<bool> OnOff(std::size_t i);
    std::optional<double> Number(std::size_t i, double min, double max);
    std::optional<long> Integer(std::size_t i, long min, long max);
    // A quoted string's content; -224 when the parameter is not quoted.
    std::optional<std::string> String(std::size_t i);
    // A string out of a fixed set (exact text, any case).
    std::optional<std::string> StringChoice(std::size_t i, std::initializer_list<std::string_view> texts);

  private:
    const Parameter* Present(std::size_t i);

    std::vector<long> m_suffixes;
    std::string m_answer;
    bool m_answered = false;
    bool m_failed = false;
};

using CommandHandler = std::function<void(CommandContext&)>;

class CommandTable {
  public:
    // Adds a pattern; throws std::logic_error for a pattern already there or a
    // mnemonic whose forms clash with another's.
    void Add(std::string_view pattern, CommandHandler handler);
    // The handler of a unit's header, with the suffixes of its '#' nodes.
    const CommandHandler* Find(const ProgramUnit& unit, std::vector<long>& suffixes) const;
    bool Contains(std::string_view pattern) const;
    std::size_t size() const { return m_handlers.size(); }

  private:
    std::string KeyOfPattern(std::string_view pattern);

    std::unordered_map<std::string, std::string> m_shortForms;  // any written form -> short form
    std::unordered_map<std::string, CommandHandler> m_handlers;
};

}  // namespace kora::sim::tester
