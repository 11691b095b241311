/*
 * Turns command patterns such as "SOURce:LIST:TRIGger" into handlers and gives those handlers
 * checked access to their parameters. Add reduces a pattern to a key of short forms and remembers
 * both spellings of its nodes; Find builds the same kind of key from a received header, so either
 * spelling reaches one handler. A handler then works through a CommandContext, whose readers queue
 * an error and return an empty result when a parameter does not fit. Handlers must therefore
 * return on an empty result, without answering.
 */
#include "kora_sim/tester/command_table.h"

#include <stdexcept>

#include "kora_sim/tester/errors.h"

namespace kora::sim::tester {

ModelState::~ModelState() = default;
CommandServices::~CommandServices() = default;

CommandContext::CommandContext(const ProgramUnit& unitIn, std::vector<long> suffixes, ModelState& stateIn,
                               const TesterProfile& profileIn, CommandServices& servicesIn)
    : unit(unitIn),
      state(stateIn),
      profile(profileIn),
      services(servicesIn),
      m_suffixes(std::move(suffixes)) {}

std::optional<long> CommandContext::SuffixIn(std::size_t i, long min, long max) {
    const long value = Suffix(i);
    if (value < min || value > max) {
        Error(kSuffixOutOfRange);
        return std::nullopt;
    }
    return value;
}

// A later answer replaces an earlier one. Nothing here looks at m_failed, so a handler that has
// called Error must not go on to Answer.
void CommandContext::Answer(std::string text) {
    m_answer = std::move(text);
    m_answered = true;
}

// Drops an answer already given, so a failed unit does not reply as well. Because later errors are
// ignored, the order of a handler's checks decides which code is reported.
void CommandContext::Error(int code, std::string text) {
    if (m_failed)
        return;  // one error per unit: the first reason it failed
    m_failed = true;
    m_answered = false;
    services.QueueError(code, std::move(text));
}

bool CommandContext::ParameterCount(std::size_t min, std::size_t max) {
    if (unit.parameters.size() < min) {
        Error(kMissingParameter);
        return false;
    }
    if (unit.parameters.size() > max) {
        Error(kParameterNotAllowed);
        return false;
    }
    return true;
}

// The static empty string gives the returned reference something lasting to refer to when the
// parameter is absent.
const std::string& CommandContext::Raw(std::size_t i) const {
    static const std::string empty;
    return i < unit.parameters.size() ? unit.parameters[i].raw : empty;
}

const Parameter* CommandContext::Present(std::size_t i) {
    if (i >= unit.parameters.size() || unit.parameters[i].raw.empty()) {
        Error(kMissingParameter);
        return nullptr;
    }
    return &unit.parameters[i];
}

// Returns the short form of the matching mnemonic, whatever spelling was received: for "SWAPped"
// the result is "SWAP", and callers compare with that. Quoted text matches nothing.
std::optional<std::string> CommandContext::Choice(std::size_t i,
                                                  std::initializer_list<std::string_view> mnemonics) {
    const Parameter* parameter = Present(i);
    if (parameter == nullptr)
        return std::nullopt;
    if (!parameter->quoted) {
        for (std::string_view mnemonic : mnemonics) {
            if (MnemonicMatches(mnemonic, parameter->raw))
                return ShortForm(mnemonic);
        }
    }
    Error(kIllegalParameterValue);
    return std::nullopt;
}

// The only numbers taken are 1 and 0; "2" is an illegal value, not ON.
std::optional<bool> CommandContext::OnOff(std::size_t i) {
    const Parameter* parameter = Present(i);
    if (parameter == nullptr)
        return std::nullopt;
    const std::string word = ToUpper(parameter->raw);
    if (word == "ON" || word == "1")
        return true;
    if (word == "OFF" || word == "0")
        return false;
    Error(kIllegalParameterValue);
    return std::nullopt;
}

std::optional<double> CommandContext::Number(std::size_t i, double min, double max) {
    const Parameter* parameter = Present(i);
    if (parameter == nullptr)
        return std::nullopt;
    const std::optional<double> value = parameter->quoted ? std::nullopt : ParseNumber(parameter->raw);
    if (!value) {
        Error(kIllegalParameterValue);
        return std::nullopt;
    }
    if (*value < min || *value > max) {
        Error(kDataOutOfRange);
        return std::nullopt;
    }
    return value;
}

// The range is widened by a half so that a fraction near a limit is reported as illegal, not as
// out of range. With a maximum of 65535, 65535.4 passes Number and fails the whole-number test,
// while 65536 is already out of range. "2.0" is accepted as 2.
std::optional<long> CommandContext::Integer(std::size_t i, long min, long max) {
    const std::optional<double> value =
        Number(i, static_cast<double>(min) - 0.5, static_cast<double>(max) + 0.5);
    if (!value)
        return std::nullopt;
    const long whole = static_cast<long>(*value);
    if (static_cast<double>(whole) != *value) {
        Error(kIllegalParameterValue);
        return std::nullopt;
    }
    return whole;
}

std::optional<std::string> CommandContext::String(std::size_t i) {
    const Parameter* parameter = Present(i);
    if (parameter == nullptr)
        return std::nullopt;
    if (!parameter->quoted) {
        Error(kIllegalParameterValue);
        return std::nullopt;
    }
    return parameter->text;
}

// Compares without regard to case but returns the candidate's own spelling, so callers can pass
// the result on as a fixed name.
std::optional<std::string> CommandContext::StringChoice(std::size_t i,
                                                        std::initializer_list<std::string_view> texts) {
    const std::optional<std::string> text = String(i);
    if (!text)
        return std::nullopt;
    for (std::string_view candidate : texts) {
        if (ToUpper(candidate) == ToUpper(*text))
            return std::string(candidate);
    }
    Error(kIllegalParameterValue);
    return std::nullopt;
}

namespace {

// Splits a pattern into its nodes; sets `query` and `common`.
std::vector<std::string> PatternNodes(std::string_view pattern, bool& query, bool& common) {
    query = !pattern.empty() && pattern.back() == '?';
    if (query)
        pattern.remove_suffix(1);
    common = !pattern.empty() && pattern.front() == '*';
    if (common)
        pattern.remove_prefix(1);
    std::vector<std::string> nodes;
    std::size_t start = 0;
    // Runs one step past the end so that the last node is stored too. An empty pattern gives one
    // empty node, which KeyOfPattern rejects.
    for (std::size_t i = 0; i <= pattern.size(); ++i) {
        if (i == pattern.size() || pattern[i] == ':') {
            nodes.emplace_back(pattern.substr(start, i - start));
            start = i + 1;
        }
    }
    return nodes;
}

// Registration and lookup both build their keys here; a change to the format must serve both, or
// no header will match.
std::string JoinKey(const std::vector<std::string>& parts, bool query, bool common) {
    std::string key = common ? "*" : "";
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (i > 0)
            key += ':';
        key += parts[i];
    }
    if (query)
        key += '?';
    return key;
}

}  // namespace

std::string CommandTable::KeyOfPattern(std::string_view pattern) {
    bool query = false, common = false;
    std::vector<std::string> parts;
    for (std::string node : PatternNodes(pattern, query, common)) {
        const bool suffix = !node.empty() && node.back() == '#';
        if (suffix)
            node.pop_back();
        if (node.empty())
            throw std::logic_error("empty node in command pattern " + std::string(pattern));
        const std::string shortForm = ShortForm(node);
        // Both spellings lead to the short form. Meeting the same node again in another pattern is
        // normal; a spelling that already stands for a different short form would make headers
        // ambiguous, so it throws.
        for (const std::string& form : {shortForm, LongForm(node)}) {
            const auto [at, added] = m_shortForms.emplace(form, shortForm);
            if (!added && at->second != shortForm)
                throw std::logic_error("mnemonic " + node + " clashes with the short form " + at->second);
        }
        parts.push_back(suffix ? shortForm + "#" : shortForm);
    }
    return JoinKey(parts, query, common);
}

// The '?' is part of the key, so a command and its query are added separately. Adding the same key
// twice throws instead of replacing the first handler.
void CommandTable::Add(std::string_view pattern, CommandHandler handler) {
    const std::string key = KeyOfPattern(pattern);
    if (!m_handlers.emplace(key, std::move(handler)).second)
        throw std::logic_error("command pattern added twice: " + std::string(pattern));
}

// Returns a pointer into the table, or null for an unknown header. Suffixes are collected in
// header order, which is the order of the '#' marks in the pattern. A node without a number has a
// negative suffix and does not match a '#' node: "CORR:CSET:DATA" does not find
// "CORRection:CSET#:DATA".
const CommandHandler* CommandTable::Find(const ProgramUnit& unit, std::vector<long>& suffixes) const {
    suffixes.clear();
    std::vector<std::string> parts;
    for (const HeaderNode& node : unit.nodes) {
        const auto found = m_shortForms.find(node.mnemonic);
        if (found == m_shortForms.end())
            return nullptr;
        if (node.suffix >= 0) {
            parts.push_back(found->second + "#");
            suffixes.push_back(node.suffix);
        } else {
            parts.push_back(found->second);
        }
    }
    const auto handler = m_handlers.find(JoinKey(parts, unit.query, unit.common));
    return handler == m_handlers.end() ? nullptr : &handler->second;
}

// Building a key records spellings, hence the work on a copy. A malformed or clashing pattern
// throws here as it does in Add.
bool CommandTable::Contains(std::string_view pattern) const {
    CommandTable probe = *this;  // keeps this table's forms as they are
    const std::string key = probe.KeyOfPattern(pattern);
    return m_handlers.count(key) != 0;
}

}  // namespace kora::sim::tester
