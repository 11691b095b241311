/*
 * Runs the short SCPI exchanges with the tester through the io functions: reset, preset, error and
 * completion checks, and the alignment. CheckAlignment drives the last of these: it compares the
 * age and temperature from AlignmentStateQuery with limits chosen by model, and calls AlignmentRun
 * only when one is exceeded. The model comes from the current io identity, so that has to be
 * settled before Preset or CheckAlignment runs. Text meant for a command goes through
 * SafeInstrumentText first.
 */
#include "KelpaPrograms.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <vector>

#include "AnswerNumbers.h"
#include "InstIo.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "KelpaState.h"
#include "Stopwatch.h"
#include "kora/win32_time.h"

namespace kelpa {

namespace {

// Slept before each completion query in AlignmentRun, so even an alignment that is done at once
// costs 25 s on that path.
constexpr unsigned kAlignmentPauseMs = 25000;

}  // namespace

bool CheckScpiErrors(KORA_LogServicesHelper& log, const char* caller, int line) {
    const std::vector<std::string> errors = io::SystemErrorList();
    for (const std::string& error : errors)
        log.Error(0, "SCPI Error [%s],%s, %d ", error.c_str(), caller, line);
    return errors.empty();
}

// The error list is read even when the completion query failed, so both causes reach the log;
// folding the two calls into one && would lose the second.
bool CheckOpc(KORA_LogServicesHelper& log, const char* caller, int line) {
    const bool opc = io::OpcQuery(5);
    if (!opc)
        log.Error(0, "OPC Error %s, %d ", caller, line);
    const bool clean = CheckScpiErrors(log, caller, line);
    return opc && clean;
}

bool Reset(KORA_LogServicesHelper& log) {
    io::Write("*RST;*CLS\n");
    io::SetBinaryFormat(false);
    return CheckOpc(log, "KORA_Device_Danvik_Kelpa_Algorithms_Utility_SUB6::Reset", 34);
}

// Accepts a bare name only: empty text, "..", and either slash are refused here, the remaining
// characters are left to IsCommandSafeText. Callers paste the text straight into commands and
// tester paths.
bool SafeInstrumentText(std::string_view text) {
    if (text.empty() || text.find("..") != std::string_view::npos)
        return false;
    if (text.find('/') != std::string_view::npos || text.find('\\') != std::string_view::npos)
        return false;
    return kora::instrument::IsCommandSafeText(text);
}

std::string GetRfPortText(KORA_Device* device, KORA_LogServicesHelper& log) {
    char buffer[64] = "UNKNOWN";
    KORA_Utility_Vantor_Equipment_Communication_Manager::RfPortID_Get(device, &log, buffer, sizeof buffer);
    buffer[sizeof buffer - 1] = '\0';
    return buffer;
}

// With inhibit set only the *RST is skipped; the data format, trigger, correction and
// model-specific settings are still sent. Returns whether the tester reported completion.
bool Preset(bool inhibit) {
    if (Instrument().Handle() != 0)
        KORA_Utility_Vantor_Equipment_Communication_Manager::Equipment_Clear(Instrument().Handle());
    io::Write("*CLS\n");
    if (!inhibit) {
        io::Write("*RST\n");
        io::SetBinaryFormat(false);
    }
    io::Write("FORM REAL,64;FORM:BORD SWAP");
    // Has to change together with the FORM command above, as the flag tells io how to decode the
    // answers that follow.
    io::SetBinaryFormat(true);
    io::Write(":SERV:TRIG:LSEQ:GMAS:TYP LOW;TIM 0.0002;:TRIG:LSEQ:VID:SLOP POS\n");
    io::Write("CORR:CSET:ALL:DEL\n");
    const io::Identity& identity = io::CurrentIdentity();
    if (identity.verloMpad)
        io::Write("LSEQ:MPAD:PORT:INP:MODE LIST\n");
    else if (!identity.tarso)
        io::Write("LSEQ:POW:ATT 6\n");
    return io::OpcQuery(5);
}

AlignmentState AlignmentStateQuery() {
    const std::string answer = io::Query("CAL:TIME:LALL?;:CAL:TEMP:LALL?;:CAL:TEMP:CURR?", 80, 0);
    AlignmentState state;
    // The three answers joined by ';', each read whole in the C locale; one
    // that is no number leaves it and the ones after it as they were.
    std::string_view rest(answer);
    // Cuts the next field off rest and reads it. "3600;25.1;26.3" gives 3600, then 25.1, then
    // 26.3; without a further ';' the whole remainder is taken and rest becomes empty.
    const auto next = [&rest](double& value) {
        const std::size_t end = rest.find(';');
        const bool read = kora::instrument::ReadNumber(rest.substr(0, end), value);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        return read;
    };
    double value = 0.0;
    if (!next(value))
        return state;
    state.secondsSinceAlignment = kora::instrument::SaturatedInt32(value);
    if (rest.empty() || !next(value))
        return state;
    state.temperatureThen = value;
    if (!rest.empty() && next(value))
        state.temperatureNow = value;
    return state;
}

// True only when the single CAL:ALL? query answers 0; both polling branches return false even
// after a normal end. bounded is set when a polling limit ran out before the tester reported that
// it had finished.
bool AlignmentRun(double waitSeconds, bool& bounded) {
    bounded = false;
    if (io::CurrentIdentity().tarso) {
        io::Write("CAL:NPEN");
        for (int poll = 0;; ++poll) {
            if (poll == kMaxCalibrationPolls) {
                bounded = true;
                break;
            }
            if (io::ConnectionLost())
                break;
            // Bit 0 of the SCPI operation condition register means calibrating, so the loop goes
            // on while it is set.
            const int condition = std::atoi(io::Query(":STATus:OPERation:CONDition?", 20, 1).c_str());
            if ((condition & 1) == 0)
                break;
        }
        return false;
    }
    const std::string before = io::Query(":SOUR:POW?", 40, 10);
    io::Write("*IDN?");
    io::Read(128, 10);
    const std::string after = io::Query(":SOUR:POW?", 40, 10);
    // The same power query is sent on both sides of an *IDN? exchange. If the answers differ, the
    // alignment is started without waiting for its result and polled instead; if they agree, one
    // blocking CAL:ALL? does it.
    if (before != after) {
        io::Write("CAL:ALL");
        for (int repeat = 0;; ++repeat) {
            if (repeat == kMaxAlignmentRepeats) {
                bounded = true;
                break;
            }
            if (io::ConnectionLost())
                break;
            kora::win32::Sleep(kAlignmentPauseMs);
            if (std::atoi(io::Query("VANT:SYSTem:OPC?", 20, waitSeconds).c_str()) == 1)
                break;
        }
        return false;
    }
    return std::atoi(io::Query("CAL:ALL?", 20, waitSeconds).c_str()) == 0;
}

// Returns an empty string when no alignment was needed, otherwise the reason and the time taken.
// The limits are 24 h and 5 degrees for tarso, 8 h and 3 degrees for the rest.
std::string CheckAlignment() {
    if (Instrument().AlignmentDone())
        return {};
    const bool tarso = io::CurrentIdentity().tarso;
    const int limitSeconds = tarso ? 86400 : 28800;
    const double limitDegrees = tarso ? 5.0 : 3.0;
    const double waitSeconds = tarso ? 400 : 90;
    const AlignmentState state = AlignmentStateQuery();
    std::string text;
    const int t = state.secondsSinceAlignment;
    if (t > limitSeconds) {
        char line[160];
        // With the 8 h limit, t = 30000 prints "8h20m00s > 8h limit".
        std::snprintf(line, sizeof line, "Time since last alignment = %dh%02dm%02ds > %gh limit", t / 3600,
                      (t / 60) % 60, t % 60, limitSeconds / 3600.0);
        text = line;
    } else if (std::fabs(state.temperatureNow - state.temperatureThen) > limitDegrees) {
        char line[160];
        std::snprintf(line, sizeof line, "Temperature difference since last alignment = %.1fC > %.1fC limit",
                      std::fabs(state.temperatureNow - state.temperatureThen), limitDegrees);
        text = line;
    } else {
        return {};
    }
    kora::instrument::Stopwatch watch;
    watch.Start();
    bool bounded = false;
    AlignmentRun(waitSeconds, bounded);
    watch.Stop();
    char duration[48];
    std::snprintf(duration, sizeof duration, " [%.1fs]", watch.Elapsed());
    text += duration;
    if (bounded)
        text += " (not finished)";
    return text;
}

}  // namespace kelpa
