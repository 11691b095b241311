/*
 * Finds out which tester is connected and what it is equipped with, and keeps the result as flags
 * in the algorithm state. For the CMW, the option check runs on every call, while the longer
 * identity check runs only as long as m_EquipIdentityPending is set, and clears it. The T6290 has
 * a separate reset and identity logging instead. Answers come in through Query and are mostly
 * split into pieces that are compared with known names or read as numbers. What does not fit is
 * logged, and the checks carry on.
 */
#include "TesterIdentity.h"

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "InstrumentPrograms.h"
#include "InstrumentText.h"
#include "KORA_StringHelper.h"
#include "ModelTable.h"

namespace cmw_t6290 {

namespace {

using kora::instrument::TextPieces;

constexpr std::size_t kShortAnswer = 64;
constexpr std::size_t kOptionAnswer = 256;  // "*OPT?" and the T6290 reset
// An option name beyond the cut would go unnoticed, so the lists get far more room than the other
// answers.
constexpr std::size_t kListAnswer = 5120;   // option lists and component versions

// The lists of installed options are split at these.
constexpr std::string_view kListDelimiters = " ,\n\"";
// The sub-instrument count is reported with this number.
constexpr int kSubInstrumentCheckNumber = 185;
// Firmware from 2.1.25 on reports the versions of its components.
constexpr std::int64_t kFirstRecentFirmware = 2001025;

// A command and its answer as a text cut to its buffer.
constexpr auto Query = &InstrumentPrograms::QueryText;

// A firmware number of the identity: the piece's leading digits, -1 when the
// piece is missing.
std::int32_t VersionNumber(const std::optional<std::string_view>& piece) {
    return piece ? kora::instrument::LeadingDigits(*piece) : -1;
}

// Pairs an option's name with a pointer to its flag in the state, so that one loop can set
// different flags.
struct OptionFlag {
    const char* name;
    bool AlgorithmState::*flag;
};

// Sets the flag of every piece of an option list that names one; a set flag
// stays set.
void SetListedOptions(AlgorithmState& state, const std::string& list,
                      std::initializer_list<OptionFlag> options) {
    TextPieces pieces(list);
    while (const auto piece = pieces.Next(kListDelimiters)) {
        for (const OptionFlag& option : options) {
            // Whole pieces are compared, not substrings: a list "KM012,KV110A" sets the flags of
            // KM012 and KV110A but not that of KV110.
            if (*piece == option.name)
                state.*option.flag = true;
        }
    }
}

void CmwOptionCheck(TesterCheck& check) {
    AlgorithmState& state = check.state;
    // Both flags are cleared first, so a repeated check does not keep the result of an earlier
    // one.
    state.m_OptionCMW_H1 = false;
    state.m_SwitchUnit = false;
    if (Query(state, "*OPT?", kOptionAnswer).find("CMW-H1") != std::string::npos)
        state.m_OptionCMW_H1 = true;
    // The switch unit is asked about only without CMW-H1; with it, m_SwitchUnit stays false.
    if (!state.m_OptionCMW_H1) {
        // An answer "ON" or "OFF" says the switch unit is there.
        const std::string usage =
            Query(state, ":CONF:GPRF:GEN:CMWS:USAG:TX:ALL? RA18;:SYST:ERR?;", kShortAnswer);
        // Only the letter O is tested, which ON and OFF share. An answer that starts with the
        // digit 0 does not match.
        if (!usage.empty() && usage[0] == 'O')
            state.m_SwitchUnit = true;
    }
}

// Reads identity, firmware and option lists and logs what is absent. The pending mark is cleared
// before the first query, so errors found here do not cause another run.
void CmwIdentityCheck(TesterCheck& check) {
    AlgorithmState& state = check.state;
    const KORA_LogServicesHelper& log = check.log;
    check.baseInputs.m_EquipIdentityPending = false;
    // SetListedOptions can only set flags, so they must start as false. m_OptionCMW_H1 is left out
    // because CmwOptionCheck has just determined it and it is needed below.
    for (bool AlgorithmState::*flag :
         {&AlgorithmState::m_OptionKM012, &AlgorithmState::m_OptionKV110, &AlgorithmState::m_OptionKM6000,
          &AlgorithmState::m_OptionKV110A, &AlgorithmState::m_OptionH110A, &AlgorithmState::m_OptionH110D,
          &AlgorithmState::m_OptionH100H, &AlgorithmState::m_PackageCMW_BASE}) {
        state.*flag = false;
    }

    // Identity: manufacturer, model, serial number, firmware major.minor.patch.
    const std::string identity = Query(state, "*IDN?", kShortAnswer);
    log.Log("DeviceInfo: Equipment: %s", identity.c_str());
    TextPieces pieces(identity);
    const std::optional<std::string_view> manufacturer = pieces.Next(",");
    const std::optional<std::string_view> model = pieces.Next(",");
    // The serial number is read and dropped, so that the next piece is the firmware's major
    // number.
    pieces.Next(",");
    const std::int64_t major = VersionNumber(pieces.Next(" ."));
    const std::int64_t minor = VersionNumber(pieces.Next(" ."));
    const std::int64_t patch = VersionNumber(pieces.Next(" ."));
    // A true result of StrCmp is taken as a match, the reverse of C's strcmp. A missing piece is
    // tested first, because an empty optional must not be dereferenced.
    if (!manufacturer || !model || !KORA_StringHelper::StrCmp(std::string(*manufacturer), "Rohde&Schwarz") ||
        !KORA_StringHelper::StrCmp(std::string(*model), "CMW")) {
        log.Error(0, "Equipment Expected Rohde&Schwarz CMW");
    }
    // Packs the version into one number: 2.1.25 gives 2001025 and 3.8.0 gives 3008000. The order
    // holds while minor and patch stay below 1000. Missing parts are -1 and give a negative
    // number, which counts as old firmware. The 64-bit type keeps large parts from overflowing.
    const bool recentFirmware = (major * 1000 + minor) * 1000 + patch >= kFirstRecentFirmware;

    // Sub-instruments: a tester that reports two uses both.
    const IntegerPair subInstruments =
        ReadIntegerPair(Query(state, "SYST:BASE:DEV:SUB?", kShortAnswer).c_str());
    if (subInstruments.second == 2) {
        const std::string answer = Query(state, ":SYST:BASE:DEV:COUN 2;*OPC?", kShortAnswer);
        // *OPC? answers 1 once the command is done; anything else, an empty answer included, is
        // logged.
        if (answer.empty() || answer[0] != '1') {
            const std::string operation = std::string(kModel.sequenceControlClass) + "::Initialize";
            log.Error(0, "Error [%s],%s, %d ", answer.c_str(), operation.c_str(), kSubInstrumentCheckNumber);
        }
    }

    const std::string software = Query(state, "*CLS;:SYST:BASE:OPT:LIST? SWOP,VAL", kListAnswer);
    // The temporary reader is gone after this initialisation, so the piece must point into
    // `software`, which lives on.
    if (const auto first = TextPieces(software).Next(kListDelimiters); first && *first == "0")
        log.Error(0,
                  "Failed to load software options from the CMW, please check setup and installed software.");
    SetListedOptions(state, software,
                     {{"KM012", &AlgorithmState::m_OptionKM012},
                      {"KV110", &AlgorithmState::m_OptionKV110},
                      {"KV110A", &AlgorithmState::m_OptionKV110A},
                      {"KM6000", &AlgorithmState::m_OptionKM6000}});

    if (recentFirmware) {
        // Without KM6000 this placeholder is what gets logged and parsed. It contains no dot, so
        // Firmware38OrLater finds a single number and answers false. The software list must
        // therefore be read before this point.
        std::string measurement = "<system option not present>";
        if (state.m_OptionKM6000)
            measurement = Query(state, "*CLS;:SYST:OPT:VERS? 'CMW_NRSub6G_Meas'", kListAnswer);
        log.Log("DeviceInfo: Equipment: KM600_5GNR_Sub6: %s", measurement.c_str());
        state.m_Firmware38 = Firmware38OrLater(measurement.c_str());

        const std::string generator = Query(state, "*CLS;:SYST:OPT:VERS? 'CMW_GPRF_Gen'", kListAnswer);
        log.Log("DeviceInfo: Equipment: CMW_GPRF_Gen: %s", generator.c_str());
        if (state.m_OptionCMW_H1) {
            const std::string base = Query(state, "*CLS;:SYST:OPT:VERS? 'CMW1xx_BASE'", kListAnswer);
            log.Log("DeviceInfo: Equipment: CMW1xx_BASE: %s", base.c_str());
        } else {
            const std::string base = Query(state, "*CLS;:SYST:OPT:VERS? 'CMW_BASE'", kListAnswer);
            log.Log("DeviceInfo: Equipment: CMW_BASE: %s", base.c_str());
        }
    }

    SetListedOptions(state, Query(state, "*CLS;:SYST:BASE:OPT:LIST? HWOP", kListAnswer),
                     {{"H110A", &AlgorithmState::m_OptionH110A},
                      {"H110D", &AlgorithmState::m_OptionH110D},
                      {"H100H", &AlgorithmState::m_OptionH100H}});
    SetListedOptions(state, Query(state, "*CLS;:SYST:BASE:OPT:LIST? SWP", kListAnswer),
                     {{"CMW_BASE", &AlgorithmState::m_PackageCMW_BASE}});

    if (!state.m_OptionKV110A)
        log.Log("DeviceInfo: Equipment: 5GNR Sub6: ***WARNING*** KV110A(WaveformLib) is not available.");

    std::string missing;
    if (!state.m_OptionKM012)
        missing += " KM012(MELM)";
    // Any one of the three generator options is enough, and a CMW-H1 needs none of them. Each text
    // starts with a blank, which separates it from what stands before it.
    if (!state.m_OptionCMW_H1 && !state.m_OptionH110A && !state.m_OptionH110D && !state.m_OptionH100H)
        missing += " H110A , H110D or H100H (BBGenerator)";
    if (!missing.empty())
        log.Error(0, "%s", ("CMW500 Required Components are missing:" + missing).c_str());

    // *OPC? holds the answer back until earlier commands are finished; the answer itself is not
    // used.
    Query(state, "*CLS;*OPC?;:SYST:ERR?;", kShortAnswer);
}

}  // namespace

// The order matters: the identity check reads the m_OptionCMW_H1 flag that the option check sets.
void CmwOptionAndIdentityCheck(TesterCheck& check) {
    CmwOptionCheck(check);
    if (check.baseInputs.m_EquipIdentityPending)
        CmwIdentityCheck(check);
}

// Nothing is asked about equipment here: the switch unit is taken as present, and KM6000 is too
// when the model table says so.
void T6290StartupReset(TesterCheck& check) {
    Query(check.state, "*RST;*CLS;*OPC?;:SYST:ERR?;", kOptionAnswer);
    check.state.m_SwitchUnit = true;
    if (kModel.nrSub6OptionAssumed)
        check.state.m_OptionKM6000 = true;
}

void T6290IdentityLogging(TesterCheck& check) {
    if (!check.baseInputs.m_EquipIdentityPending)
        return;
    check.baseInputs.m_EquipIdentityPending = false;
    const std::string identity = Query(check.state, "*IDN?", kShortAnswer);
    check.log.Log("DeviceInfo: Equipment: %s", identity.c_str());
    // The maker and model are not compared, but a tester that does not answer
    // at all is said to be the wrong one, in the CMW's words.
    if (identity.empty())
        check.log.Error(0, "Equipment Expected Welzek T6290");
    Query(check.state, "*CLS;*OPC?;:SYST:ERR?;", kShortAnswer);
}

// Has the same signature as the checks above, so it can take their place where nothing is to be
// checked.
void NoTesterCheck(TesterCheck& /*check*/) {}

// A number that cannot be read leaves its field as IntegerPair initialises it. "1, 2" gives both
// numbers, while "5;6" gives only the first.
IntegerPair ReadIntegerPair(const char* text) {
    // As "%d,%d" reads: blanks, a sign and digits; then ',' and the second.
    IntegerPair pair;
    std::string_view rest(text != nullptr ? text : "");
    // The lambda holds `rest` by reference and consumes what it reads, so the second call goes on
    // where the first stopped.
    auto readInteger = [&rest](std::int32_t& out) {
        const std::size_t start = rest.find_first_not_of(" \t\r\n\f\v");
        if (start == std::string_view::npos)
            return false;
        rest.remove_prefix(start);
        bool negative = false;
        if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
            negative = rest[0] == '-';
            rest.remove_prefix(1);
        }
        // A digit must follow the sign directly, so "- 5" fails and leaves `out` untouched.
        if (rest.empty() || rest[0] < '0' || rest[0] > '9')
            return false;
        const std::int32_t magnitude = kora::instrument::LeadingDigits(rest);
        out = negative ? -magnitude : magnitude;
        // When only digits are left the search gives npos; the minimum turns that into the
        // remaining length, because remove_prefix must not go past the end.
        rest.remove_prefix(std::min(rest.find_first_not_of("0123456789"), rest.size()));
        return true;
    };
    if (!readInteger(pair.first))
        return pair;
    // Blanks are not skipped before the comma, so "1 ,2" ends here with the first number alone.
    if (rest.empty() || rest[0] != ',')
        return pair;
    rest.remove_prefix(1);
    readInteger(pair.second);
    return pair;
}

// Drops the first two characters, splits the rest at dots and compares the first two numbers. From
// "xx3.10.2" remain 3, 10 and 2, which is true because 10 is compared as a number; "xx3.7" is
// false and "xx4.0" true.
bool Firmware38OrLater(const char* versionText) {
    const std::string_view text(versionText != nullptr ? versionText : "");
    const std::string_view rest = text.size() > 2 ? text.substr(2) : std::string_view();
    std::vector<std::int32_t> numbers;
    std::size_t start = 0;
    // After a trailing dot `start` equals the size, a position substr still accepts, and an empty
    // last piece is read. Empty text never enters the loop.
    while (start <= rest.size() && !rest.empty()) {
        const std::size_t dot = rest.find('.', start);
        const std::size_t end = dot == std::string_view::npos ? rest.size() : dot;
        numbers.push_back(kora::instrument::LeadingDigits(rest.substr(start, end - start)));
        if (dot == std::string_view::npos)
            break;
        start = dot + 1;
    }
    // Null, empty or dotless text ends here, so the two indexes below always exist.
    if (numbers.size() < 2)
        return false;
    return numbers[0] > 3 || (numbers[0] == 3 && numbers[1] >= 8);
}

}  // namespace cmw_t6290
