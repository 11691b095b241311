/*
 * Judges or corrects signal levels at a tester by adding the path loss to a downlink level or
 * taking it from an uplink power. The level checks hand their rule to Impl::Check as lambdas;
 * under one mutex it records the call and lets an injected exception or a scripted answer replace
 * the rule, then writes the collected log lines after unlocking. GetPathLoss works on the
 * configuration chosen earlier with SetCalConfiguration and reports trouble by throwing.
 * Calibration is parsed completely before it replaces the current tables, and with empty tables a
 * valid frequency has a loss of 0 dB.
 */
#include "KORA_PathLossManager.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <deque>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <mutex>
#include <sstream>
#include <system_error>
#include <utility>

#include "KORA_Session.h"
#include "PathLossTables.h"

using kora::pathloss::PathLossTables;

namespace {

// A calibration file is a few hundred lines; anything this big is a wrong path.
constexpr std::uintmax_t kMaxCalibrationFileBytes = 64u * 1024u * 1024u;

// "%.10g": every call records its numbers, a report's level check among them.
// to_chars writes printf's text of a number without printf's slow
// multi-precision way; printf keeps the texts of non-numbers.
std::string Num(double value) {
    char buffer[64];
    if (std::isfinite(value)) {
        const auto result =
            std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 10);
        // The text is not null-terminated, so the string is built from the range up to result.ptr.
        if (result.ec == std::errc()) {
            return std::string(buffer, result.ptr);
        }
    }
    std::snprintf(buffer, sizeof buffer, "%.10g", value);
    return buffer;
}

// Three decimals for the messages only; the call records use Num, which keeps ten significant
// digits. A text too long for the buffer is cut by snprintf.
std::string Level(double value) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.3f", value);
    return buffer;
}

// A std::string must not be built from a null pointer, so a null label gets a text of its own,
// which also keeps it apart from an empty label in the records.
std::string Text(const char* text) {
    return text != nullptr ? text : "(null)";
}

const char* Bool(bool value) {
    return value ? "true" : "false";
}

bool Finite(std::initializer_list<double> values) {
    return std::all_of(values.begin(), values.end(), [](double v) { return std::isfinite(v); });
}

// True when a is less than b by more than the tolerance, so rounding from adding and subtracting a
// loss does not turn a level on its limit into a failure. Comparisons with NaN are false, hence
// callers test for finite numbers first; otherwise Within would accept a NaN.
bool Below(double a, double b) {
    return a < b - KORA_PathLossManager::LEVEL_TOLERANCE_DB;
}

// lower <= value <= upper with the tolerance.
bool Within(double value, double lower, double upper) {
    return !Below(value, lower) && !Below(upper, value);
}

// Both ends are inclusive and in dBm at the tester, with the loss already accounted for.
struct Window {
    double low;
    double high;
};

// The tester window [lower + margin, upper - margin]; its centre when the
// margin leaves no room.
bool MakeWindow(double lower, double upper, double margin, Window& window, std::string& error) {
    // Must come first: a NaN limit would slip through the comparisons below and end up in the
    // window.
    if (!Finite({lower, upper, margin})) {
        error = "a limit or the margin is not a finite number";
        return false;
    }
    if (lower > upper) {
        error = "the lower limit " + Level(lower) + " dBm is above the upper limit " + Level(upper) + " dBm";
        return false;
    }
    // A negative margin counts as 0, so it can't widen the window past the limits. Limits of -50
    // and -20 dBm with a margin of 3 give -47 to -23 dBm.
    const double m = std::max(margin, 0.0);
    window = {lower + m, upper - m};
    // With limits of -50 and -20 dBm a margin of 20 gives -30 and -40, which have crossed, so the
    // window shrinks to the single level -35 dBm. std::clamp later needs low <= high.
    if (window.low > window.high) {
        const double centre = lower + (upper - lower) / 2.0;
        window = {centre, centre};
    }
    return true;
}

// Unchanged means the level already fitted, Changed that it was moved into the window, and Failed
// that it could not be judged and was left alone. The public checks return true for Unchanged
// only.
enum class Outcome { Unchanged, Changed, Failed };

// One line waiting for the log; the kind decides whether Emit writes it as an error or as a plain
// log line.
struct LogEntry {
    KORA_LogKind kind;
    std::string text;
};

// Hook entries. Internal types, so the containers holding them stay out of the
// library's exported symbols.
struct Scripted {
    KORA_PathLossManager::ScriptedAnswer answer;
};

struct Injected {
    KORA_Exception exception;
};

// An exception bound to one configuration, path and frequency. Unlike the queued hooks it is not
// used up by being thrown and stays until ClearHooks.
struct PointFault {
    std::string configuration;
    int path;
    double freqMHz;
    KORA_Exception exception;
};

}  // namespace

// State shared by the public methods. The mutex guards everything but the session handle, which is
// set once at construction. Apart from Check, the methods here take no lock and expect the caller
// to hold it; the mutex is not recursive, so locking again inside them would deadlock.
struct KORA_PathLossManager::Impl {
    explicit Impl(void* s) : session(s) {}

    void* session;
    mutable std::mutex mutex;
    PathLossTables tables;
    // Kept apart from the text because an empty label is a selection, while a null label removes
    // it.
    bool hasSelection = false;
    std::string selection;
    // Text of the latest failure. A later success does not clear it, so it can't be used to tell
    // whether the last call worked.
    std::string lastError;
    // One first-in, first-out queue per operation; each answer serves one call.
    std::map<Operation, std::deque<Scripted>> scripts;
    std::map<Operation, std::deque<Injected>> injected;
    std::vector<PointFault> pointFaults;
    bool recordCalls = true;
    std::vector<Call> calls;
    std::vector<LogEntry> pending;  // written once the lock is released

    // Throws the injected exception of the operation, if any, after recording
    // the call.
    void ThrowIfInjected(Operation operation, Call& call) {
        auto it = injected.find(operation);
        if (it == injected.end() || it->second.empty()) {
            return;
        }
        // Copied before pop_front, which destroys the queued element and would leave a reference
        // dangling. One injected exception is used up per call, and a scripted answer waiting for
        // the same operation stays queued.
        KORA_Exception exception = it->second.front().exception;
        it->second.pop_front();
        call.result = std::string("exception: ") + exception.get_ExceptionText();
        // Recorded before the throw, since the caller never gets back to its own Keep.
        Keep(std::move(call));
        throw exception;
    }

    bool TakeScript(Operation operation, ScriptedAnswer& answer) {
        auto it = scripts.find(operation);
        if (it == scripts.end() || it->second.empty()) {
            return false;
        }
        answer = it->second.front().answer;
        it->second.pop_front();
        return true;
    }

    void Error(const std::string& text) {
        // Only queues the line: the lock is held here, and Check passes the queue to Emit after
        // releasing it.
        lastError = text;
        pending.push_back({KORA_LogKind::Error, text});
    }

    void Note(const std::string& text) { pending.push_back({KORA_LogKind::Log, text}); }

    // The limits of a validity check; an error when one is not a number.
    bool LimitsUsable(const char* operation, std::initializer_list<double> limits) {
        if (Finite(limits)) {
            return true;
        }
        Error(std::string(operation) + ": a limit is not a finite number");
        return false;
    }

    // The loss of (label, path, frequency); false with an error text.
    bool Loss(const char* label, int64_t path, double freqMHz, double& loss, std::string& error) const {
        // Built with a fallback because the null test comes only on the next line and a
        // std::string can't be made from null.
        const std::string name = label != nullptr ? label : "";
        if (label == nullptr) {
            error = "no calibration configuration given";
            return false;
        }
        // Tested ahead of the empty tables, so a zero, negative or non-finite frequency is an
        // error even when no calibration is loaded.
        if (!std::isfinite(freqMHz) || !(freqMHz > 0.0)) {
            error = "invalid frequency " + Num(freqMHz) + " MHz for path " +
                    kora::pathloss::FormatInteger(path) + " of configuration '" + name + "'";
            return false;
        }
        // Without calibration the loss is 0 dB whatever the label and path, so levels are compared
        // with the limits as they are.
        if (tables.Empty()) {
            loss = 0.0;
            return true;
        }
        switch (tables.Loss(name, path, freqMHz, loss)) {
            case PathLossTables::Lookup::Ok:
                return true;
            case PathLossTables::Lookup::UnknownConfiguration:
                error = "unknown calibration configuration '" + name + "'";
                return false;
            // Leaves the switch for the message below, which names both the path and the
            // configuration.
            case PathLossTables::Lookup::UnknownPath:
                break;
        }
        error = "no calibration points for path " + kora::pathloss::FormatInteger(path) +
                " of configuration '" + name + "'";
        return false;
    }

    // Validity of one direction: sign +1 for the downlink (level + loss), -1 for
    // the uplink (power - loss). Writes the level at the tester.
    bool AtTester(const char* operation, const char* direction, const char* label, int64_t path,
                  double freqMHz, double level, int sign, double& atTester) {
        std::string error;
        double loss = 0.0;
        if (!std::isfinite(level)) {
            error = "the level " + Num(level) + " is not a finite number";
        } else if (Loss(label, path, freqMHz, loss, error)) {
            // With a loss of 20 dB a downlink level of -60 dBm becomes -40 dBm (sign +1), and an
            // uplink power of 23 dBm becomes 3 dBm (sign -1).
            atTester = level + sign * loss;
            return true;
        }
        Error(std::string(operation) + ": " + direction + " level cannot be judged: " + error);
        return false;
    }

    // Validity of one direction: the level at the tester lies within [lower,
    // upper] (and, with a peak limit, not above it). A level that cannot be
    // judged (no loss for its configuration, path or frequency; a value or a
    // limit that is no number) is logged and counts as valid: the reports
    // forgive failed checks of an invalid level, so "invalid" would pass a
    // failure that nobody could judge.
    bool DirectionValid(const char* operation, const char* direction, const char* label, int64_t path,
                        double freqMHz, double level, int sign, double lower, double upper,
                        const double* peak = nullptr) {
        double atTester = 0.0;
        if (!AtTester(operation, direction, label, path, freqMHz, level, sign, atTester)) {
            return true;
        }
        // The limits are looked at only once the level is known, so one direction logs at most one
        // error per call.
        const bool usable = peak != nullptr ? LimitsUsable(operation, {lower, upper, *peak})
                                            : LimitsUsable(operation, {lower, upper});
        if (!usable) {
            return true;
        }
        // A null peak means no peak limit. With a tester level of 3 dBm, limits of -50 and 5 dBm
        // and a peak of 2 dBm, the range test passes but the peak test rejects the level, provided
        // the tolerance is under 1 dB.
        return Within(atTester, lower, upper) && (peak == nullptr || !Below(*peak, atTester));
    }

    // Moves the downlink level by the smallest step that brings it into the window at the tester.
    // dlLevel is written only for Changed; after Unchanged or Failed it still holds the caller's
    // value. The caller holds the lock.
    Outcome AdjustDL(const char* operation, const char* label, int64_t path, double freqMHz, double& dlLevel,
                     double lower, double upper, double margin) {
        std::string error;
        double loss = 0.0;
        Window window{};
        if (!std::isfinite(dlLevel)) {
            error = "the level " + Num(dlLevel) + " is not a finite number";
        } else if (Loss(label, path, freqMHz, loss, error) &&
                   MakeWindow(lower, upper, margin, window, error)) {
            const double atTester = dlLevel + loss;
            // A level outside the window by no more than the tolerance is left as it is, so a
            // level corrected earlier is not reported as changed again because of rounding.
            if (Within(atTester, window.low, window.high)) {
                return Outcome::Unchanged;
            }
            // Clamped at the tester, then the loss is taken off again. A level of -60 dBm with a
            // loss of 20 dB is -40 dBm at the tester; a window of -35 to -10 dBm lifts it to -35,
            // which makes the new level -55 dBm.
            const double newLevel = std::clamp(atTester, window.low, window.high) - loss;
            // Must be built before dlLevel is overwritten, as the text shows the old level too.
            Note(std::string(operation) + ": DL level of '" + label + "' path " +
                 kora::pathloss::FormatInteger(path) + " at " + Num(freqMHz) + " MHz changed from " +
                 Level(dlLevel) + " dBm to " + Level(newLevel) + " dBm (loss " + Level(loss) +
                 " dB, generator window " + Level(window.low) + " to " + Level(window.high) + " dBm)");
            dlLevel = newLevel;
            return Outcome::Changed;
        }
        Error(std::string(operation) + ": DL level " + Num(dlLevel) + " dBm left unchanged: " + error);
        return Outcome::Failed;
    }

    // One level check, under the lock: the call is recorded; an injected
    // exception of the operation is thrown, else a scripted answer is taken
    // (applyScript writes the levels it names), else rule(operation name)
    // judges. arguments() and outputs() give the texts of the record, made only
    // while calls are kept. The lines the check produced are written once the
    // lock is released.
    template <class Arguments, class ApplyScript, class Rule, class Outputs>
    bool Check(Operation op, Arguments&& arguments, KORA_LogServicesHelper* log, ApplyScript&& applyScript,
               Rule&& rule, Outputs&& outputs);

    // Takes over the call and drops it while recording is off, so callers can pass it on without
    // asking and must not use it afterwards.
    void Keep(Call&& call) {
        if (recordCalls)
            calls.push_back(std::move(call));
    }

    // Uplink counterpart of AdjustDL, working on the power minus the loss. The incoming ulLevel is
    // not read: it is set to the resulting power for both Unchanged and Changed, and only Failed
    // leaves both values as they were.
    Outcome AdjustUL(const char* operation, const char* label, int64_t path, double freqMHz, double& ulLevel,
                     double& ulPower, double lower, double upper, double peak, double margin) {
        std::string error;
        double loss = 0.0;
        Window window{};
        // The peak has to be tested here because std::min(upper, peak) returns upper when the peak
        // is NaN, and the missing limit would go unnoticed. A NaN upper limit does come through
        // and is caught by MakeWindow.
        if (!Finite({ulPower, peak})) {
            error = "the power or the peak limit is not a finite number";
        } else if (Loss(label, path, freqMHz, loss, error) &&
                   MakeWindow(lower, std::min(upper, peak), margin, window, error)) {
            const double atTester = ulPower - loss;
            if (Within(atTester, window.low, window.high)) {
                ulLevel = ulPower;
                return Outcome::Unchanged;
            }
            // A power of 23 dBm with a loss of 20 dB arrives at 3 dBm; if the window ends at 0 dBm
            // the tester level becomes 0 and the power 20 dBm.
            const double newLevel = std::clamp(atTester, window.low, window.high);
            const double newPower = newLevel + loss;
            Note(std::string(operation) + ": UL power of '" + label + "' path " +
                 kora::pathloss::FormatInteger(path) + " at " + Num(freqMHz) + " MHz changed from " +
                 Level(ulPower) + " dBm to " + Level(newPower) + " dBm (loss " + Level(loss) +
                 " dB, level at the tester " + Level(newLevel) + " dBm, analyzer window " +
                 Level(window.low) + " to " + Level(window.high) + " dBm)");
            ulLevel = newPower;
            ulPower = newPower;
            return Outcome::Changed;
        }
        Error(std::string(operation) + ": UL power " + Num(ulPower) + " dBm left unchanged: " + error);
        return Outcome::Failed;
    }
};

namespace {

// Writes the lines a call produced: to the helper given, else to the log
// services of the session, else nowhere.
void Emit(void* session, KORA_LogServicesHelper* log, std::vector<LogEntry>& lines) {
    if (lines.empty()) {
        return;
    }
    // Declared outside the branch because log may point to it until the loop below has finished.
    KORA_LogServicesHelper sessionLog;
    if (log == nullptr) {
        KORA_Session* s = KORA_Session::FromHandle(session);
        std::shared_ptr<KORA_LogServices> services = s != nullptr ? s->GetLogServices() : nullptr;
        if (!services) {
            // The queue is emptied even when there is nowhere to write, so the caller gets it back
            // empty on every path.
            lines.clear();
            return;
        }
        sessionLog = KORA_LogServicesHelper(services);
        log = &sessionLog;
    }
    for (const LogEntry& line : lines) {
        if (line.kind == KORA_LogKind::Error) {
            // The text goes through "%s" because it holds labels from the caller, in which a
            // percent sign would otherwise be read as a format.
            log->Error(0, "%s", line.text.c_str());
        } else {
            log->Log("%s", line.text.c_str());
        }
    }
    lines.clear();
}

std::vector<std::string> NoOutputs() {
    return {};
}

// For the checks that take their levels by value: a scripted answer can give them only a result.
void NoScriptedLevels(const KORA_PathLossManager::ScriptedAnswer&) {}

}  // namespace

// Defined down here because it calls Emit, which must be declared first. The order of the steps
// matters: arguments() runs before the rule and shows the incoming levels, outputs() runs after it
// and shows the levels the caller gets back.
template <class Arguments, class ApplyScript, class Rule, class Outputs>
bool KORA_PathLossManager::Impl::Check(Operation op, Arguments&& arguments, KORA_LogServicesHelper* log,
                                       ApplyScript&& applyScript, Rule&& rule, Outputs&& outputs) {
    bool result = false;
    std::vector<LogEntry> lines;
    {
        // Held while the rule runs, so the tables can't be replaced halfway through a check and
        // both directions of a combined check see the same calibration. An injected exception
        // releases it through unwinding.
        std::lock_guard<std::mutex> lock(mutex);
        // The argument texts are made only for a call that is kept.
        Call call{OperationName(op), recordCalls ? arguments() : std::vector<std::string>{}, {}, {}};
        ThrowIfInjected(op, call);
        ScriptedAnswer answer;
        // A scripted answer skips the rule altogether, so no loss is looked up, no line is logged
        // and the last error stays as it was.
        if (TakeScript(op, answer)) {
            result = answer.result;
            applyScript(answer);
        } else {
            result = rule(call.operation.c_str());
        }
        if (recordCalls) {
            call.result = Bool(result);
            call.outputs = outputs();
        }
        Keep(std::move(call));
        // The lines move to a local vector while the lock is still held, so another thread's check
        // can't mix its lines with these or write them twice.
        lines.swap(pending);
    }
    // Outside the lock, so a slow log doesn't hold up other threads, and log code that calls back
    // into this manager doesn't deadlock.
    Emit(session, log, lines);
    return result;
}

KORA_PathLossManager::KORA_PathLossManager(void* session) : m_Impl(std::make_unique<Impl>(session)) {}

// Defaulted here rather than in the class, since destroying Impl needs its complete type.
KORA_PathLossManager::~KORA_PathLossManager() = default;

// Returns null when the resource created under this name is not a KORA_PathLossManager, so callers
// have to test the result.
KORA_PathLossManager* KORA_PathLossManager::ForSession(void* session) {
    return dynamic_cast<KORA_PathLossManager*>(
        KORA_ResourceFactoryManager::CreateResource(session, RESOURCE_NAME));
}

// These names go into the call records and at the start of the log messages. A value outside the
// enumeration gives "?".
const char* KORA_PathLossManager::OperationName(Operation operation) {
    switch (operation) {
        case Operation::IsULValidLevel:
            return "IsULValidLevel";
        case Operation::IsDLValidLevel:
            return "IsDLValidLevel";
        case Operation::IsULDLValidLevels:
            return "IsULDLValidLevels";
        case Operation::DL_Limit_Check:
            return "DL_Limit_Check";
        case Operation::ULDL_Limit_Check:
            return "ULDL_Limit_Check";
        case Operation::SetCalConfiguration:
            return "SetCalConfiguration";
        case Operation::GetPathLoss:
            return "GetPathLoss";
    }
    return "?";
}

// --- level checks --------------------------------------------------------------

bool KORA_PathLossManager::IsULValidLevel(const char* technology, unsigned int ulPath, double ulFreqMHz,
                                          double ulPower, double lowerLimit, double upperLimit) {
    // No helper is passed, so Emit writes errors to the log services of the session. The sign -1
    // takes the loss off the power before it is compared with the limits.
    return m_Impl->Check(
        Operation::IsULValidLevel,
        [&] {
            return std::vector<std::string>{Text(technology), kora::pathloss::FormatInteger(ulPath), Num(ulFreqMHz), Num(ulPower),
             Num(lowerLimit), Num(upperLimit)};
        },
        nullptr, NoScriptedLevels,
        [&](const char* operation) {
            return m_Impl->DirectionValid(operation, "UL", technology, ulPath, ulFreqMHz, ulPower, -1,
                                          lowerLimit, upperLimit);
        },
        NoOutputs);
}

// Same path as the uplink check, but the sign +1 adds the loss, so the limits apply to the level
// the tester generates.
bool KORA_PathLossManager::IsDLValidLevel(const char* technology, unsigned int dlPath, double dlFreqMHz,
                                          double dlLevel, double lowerLimit, double upperLimit) {
    return m_Impl->Check(
        Operation::IsDLValidLevel,
        [&] {
            return std::vector<std::string>{Text(technology), kora::pathloss::FormatInteger(dlPath), Num(dlFreqMHz), Num(dlLevel),
             Num(lowerLimit), Num(upperLimit)};
        },
        nullptr, NoScriptedLevels,
        [&](const char* operation) {
            return m_Impl->DirectionValid(operation, "DL", technology, dlPath, dlFreqMHz, dlLevel, +1,
                                          lowerLimit, upperLimit);
        },
        NoOutputs);
}

// Valid only when both directions are. The peak limit applies to the uplink alone, and a direction
// that can't be judged counts as valid, so the result then rests on the other one.
bool KORA_PathLossManager::IsULDLValidLevels(const char* dlTechnology, unsigned int dlPath, double dlFreqMHz,
                                             double dlLevel, const char* ulTechnology, unsigned int ulPath,
                                             double ulFreqMHz, double ulPower, double dlLowerLimit,
                                             double dlUpperLimit, double ulLowerLimit, double ulUpperLimit,
                                             double ulPeakLimit) {
    return m_Impl->Check(
        Operation::IsULDLValidLevels,
        [&] {
            return std::vector<std::string>{Text(dlTechnology), kora::pathloss::FormatInteger(dlPath), Num(dlFreqMHz), Num(dlLevel),
             Text(ulTechnology), kora::pathloss::FormatInteger(ulPath), Num(ulFreqMHz), Num(ulPower),
             Num(dlLowerLimit), Num(dlUpperLimit), Num(ulLowerLimit), Num(ulUpperLimit), Num(ulPeakLimit)};
        },
        nullptr, NoScriptedLevels,
        [&](const char* operation) {
            // Both directions are judged so that each one's error is logged.
            const bool dlValid = m_Impl->DirectionValid(operation, "DL", dlTechnology, dlPath, dlFreqMHz,
                                                        dlLevel, +1, dlLowerLimit, dlUpperLimit);
            const bool ulValid =
                m_Impl->DirectionValid(operation, "UL", ulTechnology, ulPath, ulFreqMHz, ulPower, -1,
                                       ulLowerLimit, ulUpperLimit, &ulPeakLimit);
            return dlValid && ulValid;
        },
        NoOutputs);
}

// Returns true only if the level needed no change. False covers both a corrected level and one
// that could not be judged; the two differ in the log line and in whether dlLevel moved. Checking
// a corrected level again with the same limits returns true.
bool KORA_PathLossManager::DL_Limit_Check(KORA_LogServicesHelper* log, const char* technology,
                                          unsigned int dlPath, double dlFreqMHz, double& dlLevel,
                                          double dlLowerLimit, double dlUpperLimit, double margin) {
    return m_Impl->Check(
        Operation::DL_Limit_Check,
        [&] {
            return std::vector<std::string>{log != nullptr ? "log" : "null", Text(technology), kora::pathloss::FormatInteger(dlPath),
             Num(dlFreqMHz), Num(dlLevel), Num(dlLowerLimit), Num(dlUpperLimit), Num(margin)};
        },
        log,
        [&](const ScriptedAnswer& answer) {
            // Without its flag a level keeps the caller's value, so a script can return false and
            // leave the level alone.
            if (answer.setDLLevel) {
                dlLevel = answer.dlLevel;
            }
        },
        [&](const char* operation) {
            return m_Impl->AdjustDL(operation, technology, dlPath, dlFreqMHz, dlLevel, dlLowerLimit,
                                    dlUpperLimit, margin) == Outcome::Unchanged;
        },
        [&] { return std::vector<std::string>{Num(dlLevel)}; });
}

// Corrects both directions in one call, each with its own limits but the same margin. The
// corrections are independent: a downlink level already changed stays changed when the uplink
// fails.
bool KORA_PathLossManager::ULDL_Limit_Check(KORA_LogServicesHelper* log, const char* dlTechnology,
                                            unsigned int dlPath, double dlFreqMHz, double& dlLevel,
                                            const char* ulTechnology, unsigned int ulPath, double ulFreqMHz,
                                            double& ulLevel, double& ulPower, double dlLowerLimit,
                                            double dlUpperLimit, double ulLowerLimit, double ulUpperLimit,
                                            double margin, double ulPeakLimit) {
    return m_Impl->Check(
        Operation::ULDL_Limit_Check,
        [&] {
            return std::vector<std::string>{log != nullptr ? "log" : "null", Text(dlTechnology), kora::pathloss::FormatInteger(dlPath),
             Num(dlFreqMHz), Num(dlLevel), Text(ulTechnology), kora::pathloss::FormatInteger(ulPath),
             Num(ulFreqMHz), Num(ulLevel), Num(ulPower), Num(dlLowerLimit), Num(dlUpperLimit), Num(ulLowerLimit),
             Num(ulUpperLimit), Num(margin), Num(ulPeakLimit)};
        },
        log,
        [&](const ScriptedAnswer& answer) {
            if (answer.setDLLevel) {
                dlLevel = answer.dlLevel;
            }
            // Level and power have separate flags, so a script can set them to different values,
            // while the rule makes them equal.
            if (answer.setULLevel) {
                ulLevel = answer.ulLevel;
            }
            if (answer.setULPower) {
                ulPower = answer.ulPower;
            }
        },
        [&](const char* operation) {
            // Both outcomes are computed before they are combined; calling the two inside the &&
            // would skip the uplink correction whenever the downlink was changed.
            const Outcome dl = m_Impl->AdjustDL(operation, dlTechnology, dlPath, dlFreqMHz, dlLevel,
                                                dlLowerLimit, dlUpperLimit, margin);
            const Outcome ul = m_Impl->AdjustUL(operation, ulTechnology, ulPath, ulFreqMHz, ulLevel, ulPower,
                                                ulLowerLimit, ulUpperLimit, ulPeakLimit, margin);
            return dl == Outcome::Unchanged && ul == Outcome::Unchanged;
        },
        [&] {
            return std::vector<std::string>{Num(dlLevel), Num(ulLevel), Num(ulPower)};
        });
}

// --- loss tables ---------------------------------------------------------------

bool KORA_PathLossManager::SetCalConfiguration(const char* label) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    Call call{OperationName(Operation::SetCalConfiguration), {Text(label)}, {}, {}};
    // Comes before the selection is touched, so an injected exception leaves the earlier selection
    // in force.
    m_Impl->ThrowIfInjected(Operation::SetCalConfiguration, call);
    // The label is not looked up in the tables here. An unknown name is accepted and shows up only
    // as an exception from a later GetPathLoss, which also allows selecting before the calibration
    // is loaded.
    m_Impl->hasSelection = label != nullptr;
    m_Impl->selection = label != nullptr ? label : "";
    call.result = Bool(m_Impl->hasSelection);
    m_Impl->Keep(std::move(call));
    return label != nullptr;
}

// Returns true or throws, and writes loss only on success. It bypasses Check, so its failures
// reach the last error and the call record but not the log.
bool KORA_PathLossManager::GetPathLoss(int path, double freqMHz, double& loss) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    Call call{OperationName(Operation::GetPathLoss),
              m_Impl->recordCalls ? std::vector<std::string>{kora::pathloss::FormatInteger(path), Num(freqMHz)}
                                  : std::vector<std::string>{},
              {},
              {}};
    m_Impl->ThrowIfInjected(Operation::GetPathLoss, call);

    // Common exit for failures after the injection test: it notes the error, records the call and
    // throws. It moves the call away, so nothing may use the call after it.
    const auto fail = [&](const KORA_Exception& exception) {
        m_Impl->lastError = exception.get_ExceptionText();
        call.result = std::string("exception: ") + exception.get_ExceptionText();
        m_Impl->Keep(std::move(call));
        throw exception;
    };
    // Point faults are tested before the tables, so they also work with no calibration loaded.
    // They need a selection with the same label, and of several matches the one added first is
    // thrown.
    if (m_Impl->hasSelection) {
        for (const PointFault& fault : m_Impl->pointFaults) {
            if (fault.configuration == m_Impl->selection && fault.path == path &&
                std::fabs(fault.freqMHz - freqMHz) <= FREQUENCY_MATCH_MHZ) {
                fail(fault.exception);
            }
        }
    }
    double value = 0.0;
    std::string error;
    // With tables loaded a selection is required. Without tables none is needed, and the lookup
    // below gives 0 dB for a valid frequency.
    if (!m_Impl->hasSelection && !m_Impl->tables.Empty()) {
        fail(KORA_Exception(
            "no calibration configuration selected for path " + kora::pathloss::FormatInteger(path), 0));
    }
    if (!m_Impl->Loss(m_Impl->selection.c_str(), path, freqMHz, value, error)) {
        fail(KORA_Exception(error, 0));
    }
    loss = value;
    if (m_Impl->recordCalls) {
        call.result = "true";
        call.outputs = {Num(value)};
    }
    m_Impl->Keep(std::move(call));
    return true;
}

// --- set-up ----------------------------------------------------------------------

bool KORA_PathLossManager::Configure(const std::string& key, const std::string& value, std::string& error) {
    // Keys are matched exactly. A failed load also sets the last error, while an unknown key or a
    // bad recording value is reported through error alone.
    if (key == CONFIG_CALIBRATION_FILE) {
        return LoadCalibrationFile(value, error);
    }
    if (key == CONFIG_CALL_RECORDING) {
        if (value != "on" && value != "off") {
            error = std::string(CONFIG_CALL_RECORDING) + " is \"on\" or \"off\", not '" + value + "'";
            return false;
        }
        SetCallRecording(value == "on");
        return true;
    }
    error = "unknown setting '" + key + "' of " + RESOURCE_NAME + " (known: " + CONFIG_CALIBRATION_FILE + ", " +
            CONFIG_CALL_RECORDING + ")";
    return false;
}

bool KORA_PathLossManager::LoadCalibrationFile(const std::string& nativePath, std::string& error) {
    namespace fs = std::filesystem;
    // Takes the lock itself, so it must not be called with the lock held. The file is examined and
    // read without the lock, which keeps level checks running meanwhile.
    const auto refuse = [&](const std::string& what) {
        error = nativePath + ": " + what;
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        m_Impl->lastError = error;
        return false;
    };
    // Handled without refuse, which would start the message with an empty path; the name of the
    // setting says more.
    if (nativePath.empty()) {
        error = std::string(CONFIG_CALIBRATION_FILE) + " needs the path of a calibration file";
        std::lock_guard<std::mutex> lock(m_Impl->mutex);
        m_Impl->lastError = error;
        return false;
    }
    std::error_code ec;
    // Follows symbolic links, so a link to a regular file is accepted.
    const fs::file_status status = fs::status(nativePath, ec);
    if (ec || !fs::exists(status)) {
        return refuse(
            "cannot open the calibration file: " +
            (ec ? ec.message() : std::make_error_code(std::errc::no_such_file_or_directory).message()));
    }
    // Only a regular file: a FIFO or a device would block or never end.
    if (!fs::is_regular_file(status)) {
        return refuse("not a regular file");
    }
    const std::uintmax_t size = fs::file_size(nativePath, ec);
    if (ec) {
        return refuse("cannot read the calibration file: " + ec.message());
    }
    // Tested before reading because the whole content is then held in memory. A file of exactly
    // the maximum size is still accepted.
    if (size > kMaxCalibrationFileBytes) {
        return refuse("the calibration file is too large (" +
                      kora::pathloss::FormatInteger(static_cast<int64_t>(size)) + " bytes)");
    }
    std::ifstream in(nativePath, std::ios::binary);
    if (!in) {
        return refuse("cannot open the calibration file");
    }
    std::ostringstream content;
    // An empty file sets the fail bit of content and not of in, so it reaches the parser as empty
    // text.
    content << in.rdbuf();
    if (in.bad()) {
        return refuse("cannot read the calibration file");
    }
    return LoadCalibrationText(content.str(), nativePath, error);
}

bool KORA_PathLossManager::LoadCalibrationText(const std::string& text, const std::string& sourceName,
                                               std::string& error) {
    // Parsed into a local object without the lock; the tables in use are replaced only after
    // success. A faulty text therefore leaves the earlier calibration working.
    PathLossTables parsed;
    std::string parseError;
    const bool ok = PathLossTables::Parse(text, sourceName, parsed, parseError);
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    if (!ok) {
        error = parseError;
        m_Impl->lastError = parseError;
        return false;
    }
    // Replaces all earlier tables instead of adding to them. The selected label is kept and is
    // looked up in the new tables from now on.
    m_Impl->tables = std::move(parsed);
    return true;
}

// Returns to the state without calibration, in which valid lookups give 0 dB. The selection, the
// hooks and the recorded calls stay.
void KORA_PathLossManager::ClearCalibration() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->tables = PathLossTables();
}

bool KORA_PathLossManager::HasCalibration() const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return !m_Impl->tables.Empty();
}

std::vector<std::string> KORA_PathLossManager::GetCalibrationConfigurations() const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->tables.Configurations();
}

std::string KORA_PathLossManager::GetLastError() const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->lastError;
}

// --- test hooks ------------------------------------------------------------------

bool KORA_PathLossManager::ScriptAnswer(Operation operation, const ScriptedAnswer& answer) {
    // These two operations never take a scripted answer, as they don't go through Check. An answer
    // queued for them would wait forever, so it is refused.
    if (operation == Operation::SetCalConfiguration || operation == Operation::GetPathLoss) {
        return false;
    }
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->scripts[operation].push_back({answer});
    return true;
}

// Works for every operation, unlike ScriptAnswer. Several exceptions queue up and are thrown one
// per call, in the order given.
void KORA_PathLossManager::InjectException(Operation operation, const KORA_Exception& exception) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->injected[operation].push_back({exception});
}

// Only GetPathLoss looks at these; the level checks ignore them. The frequency matches within
// FREQUENCY_MATCH_MHZ, so it need not be bit-identical.
void KORA_PathLossManager::InjectPathLossException(const std::string& configuration, int path, double freqMHz,
                                                   const KORA_Exception& exception) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->pointFaults.push_back({configuration, path, freqMHz, exception});
}

// Drops unused hooks of all three kinds, which would otherwise affect later calls; the calibration
// and the recorded calls are not touched.
void KORA_PathLossManager::ClearHooks() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->scripts.clear();
    m_Impl->injected.clear();
    m_Impl->pointFaults.clear();
}

// Counts scripted answers only, not injected exceptions. A result above 0 after a test means that
// fewer calls were made than scripted, and looking does not create an empty queue.
size_t KORA_PathLossManager::PendingAnswers(Operation operation) const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    const auto it = m_Impl->scripts.find(operation);
    return it == m_Impl->scripts.end() ? 0 : it->second.size();
}

// Returns a copy made under the lock, so the caller can go through it while other threads go on
// recording.
std::vector<KORA_PathLossManager::Call> KORA_PathLossManager::GetCalls() const {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    return m_Impl->calls;
}

std::vector<std::string> KORA_PathLossManager::GetCallStrings() const {
    std::vector<std::string> lines;
    // GetCalls takes and releases the lock itself, so this method must not hold it; the texts are
    // made from the copy.
    for (const Call& call : GetCalls()) {
        lines.push_back(call.ToString());
    }
    return lines;
}

// Switching off keeps the calls recorded so far; only ClearCalls removes them. Hooks work the same
// in both states.
void KORA_PathLossManager::SetCallRecording(bool on) {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->recordCalls = on;
}

void KORA_PathLossManager::ClearCalls() {
    std::lock_guard<std::mutex> lock(m_Impl->mutex);
    m_Impl->calls.clear();
}

// Gives texts such as "GetPathLoss(1,1950) -> true". The outputs are left out, so a changed level
// has to be read from the call itself.
std::string KORA_PathLossManager::Call::ToString() const {
    std::string text = operation + "(";
    for (size_t i = 0; i < args.size(); ++i) {
        text += (i == 0 ? "" : ",") + args[i];
    }
    text += ")";
    if (!result.empty()) {
        text += " -> " + result;
    }
    return text;
}
