/*
 * Keeps the per-device tester state and everything that talks to the tester through it: command
 * and reply traffic, RF port selection and path-loss tables. Text goes out through Send, which
 * checks its length, and comes back through Read; Query joins the two and returns an empty string
 * on any failure. Ports_Resolve fills the port texts and the port mask that segment building
 * relies on. Losses take two steps: PathLoss_Cache_Update collects points into the state's cache,
 * and PathLoss_Table_Create later turns that cache into commands, so the update must come first.
 */
#include "Rv5410State.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <system_error>

#include "AnswerNumbers.h"
#include "InstrumentModels.h"
#include "InstrumentSession.h"
#include "InstrumentText.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_Exception.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"

namespace {

using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;
using kora::instrument::PathLossTable;

// The label the collector starts the port texts with, before the device and
// the DUT name the ports.
constexpr char kStartingPort[] = "PORT1";

}  // namespace

// Looks the state up by device and model key. State_Release goes along as the matching release
// function, so the object must be one that plain delete can free.
KORA_Device_Morgal_RV5410_Algorithm_State* KORA_Device_Morgal_RV5410_Algorithm_State::State_Get(
    KORA_Device* device) {
    return kora::instrument::SessionObject<KORA_Device_Morgal_RV5410_Algorithm_State>(
        device, kora::instrument::kRv5410Model.stateKey, &State_Release);
}

// Takes an untyped pointer to fit the session's callback; null is accepted and ignored.
void KORA_Device_Morgal_RV5410_Algorithm_State::State_Release(void* state) {
    auto* self = static_cast<KORA_Device_Morgal_RV5410_Algorithm_State*>(state);
    if (self == nullptr)
        return;
    self->m_LossCache.clear();
    delete self;
}

// An empty cache is logged, yet the opening and closing commands are still sent. Refused ports are
// reported here and left out by LossTable_Commands, so both must apply the same text check.
void KORA_Device_Morgal_RV5410_Algorithm_State::PathLoss_Table_Create(const KORA_LogServicesHelper& log,
                                                                      KORA_Device* /*device*/) {
    if (m_LossCache.empty())
        log.Error(0, "No valid path loss data: %s,%d",
                  "KORA_Device_Morgal_RV5410_Algorithm_State::PathLoss_Table_Create", 220);
    for (const auto& entry : m_LossCache)
        if (!kora::instrument::IsCommandSafeText(entry.first))
            log.Error(0,
                      "RF port text refused (it holds a quote, ';' or a control character), no loss table "
                      "written for it: %s",
                      entry.first.c_str());
    // The order matters: the command with DELLOSSTBL goes out ahead of the lists. A failed send
    // does not stop the ones after it.
    for (const std::string& command : rv5410::LossTable_Commands(m_LossCache))
        rv5410::Send(*this, log, command, rv5410::kLossCommand);
}

namespace rv5410 {

// ---- tester traffic ---------------------------------------------------------

bool Send(State& state, const KORA_LogServicesHelper& log, const std::string& command, std::size_t buffer) {
    // The extra 1 is the terminator: a 10-character buffer takes 9 characters. An overlong command
    // is dropped whole, since a cut one could end in the middle of a parameter.
    if (command.size() + 1 > buffer) {
        log.Error(1, "Command of %zu characters does not fit its %zu-character buffer, not sent: %.60s...",
                  command.size(), buffer, command.c_str());
        return false;
    }
    if (state.m_hEquipment == 0)
        return false;
    // The manager gets a writable, terminated copy, while the length passed to it leaves the
    // terminator out.
    std::vector<char> text(command.begin(), command.end());
    text.push_back('\0');
    return Manager::Equipment_WriteTo(state.m_hEquipment, text.data(),
                                      static_cast<std::int32_t>(command.size()));
}

// No handle, a failed read and an empty answer all return the same empty string, so callers can't
// tell them apart. The buffer size must be at least 1, because the last character is overwritten.
std::string Read(State& state, std::size_t buffer) {
    if (state.m_hEquipment == 0)
        return {};
    std::vector<char> reply(buffer, '\0');
    if (!Manager::Equipment_ReadFrom(state.m_hEquipment, reply.data(), static_cast<std::int32_t>(buffer)))
        return {};
    // Guarantees an end for the string even if the reply filled the buffer; the last character is
    // lost in that case.
    reply.back() = '\0';
    return std::string(reply.data());
}

std::string Query(State& state, const KORA_LogServicesHelper& log, const std::string& command,
                  std::size_t commandBuffer, std::size_t replyBuffer) {
    // Reading after a failed send would wait for an answer to a command that never went out.
    if (!Send(state, log, command, commandBuffer))
        return {};
    return Read(state, replyBuffer);
}

// ---- ports ------------------------------------------------------------------

std::vector<std::string> Text_Split(const std::string& text, const std::string& delimiter) {
    return kora::instrument::String_Split(text, delimiter);
}

namespace {

// The device's RF port item, then the DUT's port configuration where one is
// set (its analyzer and generator connectors).
void ReadPorts(KORA_Device* device, const KORA_LogServicesHelper& log, std::string& generator,
               std::string& analyzer) {
    // The buffers start zeroed and take at most kPortText - 1 characters, so a long port text is
    // cut but stays terminated.
    char generatorText[kPortText] = {};
    char analyzerText[kPortText] = {};
    generator.copy(generatorText, kPortText - 1);
    analyzer.copy(analyzerText, kPortText - 1);
    KORA_LogServicesHelper helper = log;
    Manager::RfPortID_Get(device, &helper, generatorText);
    Manager::RfPortID_Get(device, &helper, analyzerText);
    Manager::GetMciPortConfig(device, analyzerText, generatorText);
    // Assigned only once all calls have returned, so an exception from one of them leaves both
    // port texts unchanged.
    generator = generatorText;
    analyzer = analyzerText;
}

}  // namespace

void Ports_Resolve(State& state, KORA_Device* device, const KORA_LogServicesHelper& log,
                   const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    try {
        ReadPorts(device, log, state.m_GeneratorPort, state.m_AnalyzerPort);
    } catch (KORA_Exception& exception) {
        // A malformed port configuration is the station's fault: the ports
        // stay as they were and the tester's sequence check finds the rest.
        log.Error(0, "Error getting ports: %s", exception.get_ExceptionText());
    }
    // Same fallback as ActiveIndex in the segment code: outside 0..9 carrier 0 is used.
    const int active =
        inputs.m_ActiveCarrier >= 0 && inputs.m_ActiveCarrier < 10 ? inputs.m_ActiveCarrier : 0;
    // Set before the selection below, which reads the mask from the state.
    state.m_GeneratorPortMask = inputs.m_CarrierData[active].m_SelectedRxChainMask;
    Ports_SelectGenerator(state, log);
}

// Narrows the comma-separated list to the ports whose mask bit is set, with bit 0 standing for the
// first port and at most 16 considered. For "A,B,C" and mask 6, the multi-port option gives "B,C"
// and the single-port case gives "B".
void Ports_SelectGenerator(State& state, const KORA_LogServicesHelper& log) {
    const std::vector<std::string> ports = Text_Split(state.m_GeneratorPort, ",");
    std::string chosen;
    if (state.m_MultiPortOption) {
        for (std::size_t i = 0; i < ports.size() && i < 16; ++i) {
            if ((state.m_GeneratorPortMask >> i) & 1u) {
                if (!chosen.empty())
                    chosen += ",";
                chosen += ports[i];
            }
        }
        // With no selected port in the list, the multi-port case falls back to the first one.
        if (chosen.empty()) {
            if (ports.empty())
                log.Error(0, "No generator port configured to choose port 0 from");
            else
                chosen = ports[0];
        }
    } else {
        for (std::size_t i = 0; i < ports.size() && i < 16; ++i) {
            if ((state.m_GeneratorPortMask >> i) & 1u) {
                chosen = ports[i];
                break;
            }
        }
    }
    state.m_GeneratorPort = chosen;
}

void PathLoss_Cache_Update(const KORA_LogServicesHelper& log, KORA_PathLossManager* manager,
                           KORA_Device* device, const KORA_Algorithm_Vantor_SUB6_Inputs& inputs, State& state,
                           double downlinkMHz, double uplinkMHz) {
    const kora::instrument::PathLossRequest request{log,
                                                    manager,
                                                    device,
                                                    inputs.m_PathLabel,
                                                    inputs.m_PathLabel,
                                                    static_cast<int>(inputs.m_PathNumFL),
                                                    static_cast<int>(inputs.m_PathNumRL),
                                                    downlinkMHz,
                                                    uplinkMHz};
    const kora::instrument::PathLossPortRules rules{kStartingPort, &Text_Split};
    // Works on the cache in the state; nothing is sent to the tester until PathLoss_Table_Create
    // runs.
    kora::instrument::PathLoss_Points_Collect(state.m_LossCache, request, rules);
}

// ---- loss-table commands ----------------------------------------------------

namespace {

// Appends `value` with `decimals` fixed decimals (as "%0.Nf" writes it).
void AppendFixed(std::string& text, double value, int decimals) {
    char digits[64];
    // to_chars ignores the locale, so the decimal separator is always a point: 2140 with 3
    // decimals gives "2140.000". A value too long for the 64 characters appends nothing.
    const auto written =
        std::to_chars(digits, digits + sizeof digits, value, std::chars_format::fixed, decimals);
    text.append(digits, written.ec == std::errc() ? written.ptr : digits);
}

void AppendList(std::vector<std::string>& commands, const std::string& port, const char* direction,
                const PathLossTable& table, int count, PathLossTable::Column frequency,
                PathLossTable::Column loss) {
    if (count <= 0)
        return;
    // One less than the buffer, to match the terminator that Send counts.
    constexpr std::size_t kMost = kLossCommand - 1;
    // Every point repeats this head with its leading ";", so a list can be split between any two
    // points and each piece still names its port and direction.
    const std::string head = ";LOSSTBLVALIND " + port + "," + direction + ",";
    std::string command;
    command.reserve(kLossCommand);
    std::string point;
    for (int i = 0; i < count; ++i) {
        point.assign(head);
        AppendFixed(point, table.m_Rows[i][frequency], 3);
        point += "MHZ,";
        AppendFixed(point, table.m_Rows[i][loss], 2);
        // The closing ";" of a list's last command must still fit behind it.
        const std::size_t reserve = i + 1 == count ? 1 : 0;
        // Starts a new command when the point no longer fits. With a limit of 100, two points of
        // 50 characters would need 101 with the closing ";", so the second moves on. The check for
        // an empty command keeps an oversized first point from pushing an empty text.
        if (!command.empty() && command.size() + point.size() + reserve > kMost) {
            commands.push_back(std::move(command));
            // A moved-from string has no guaranteed content, so it is cleared before reuse.
            command.clear();
            command.reserve(kLossCommand);
        }
        command += point;
    }
    command += ";";
    commands.push_back(std::move(command));
}

}  // namespace

// Yields the opening command, then each port's generator points as OUTPUT and analyzer points as
// INPUT, then the closing switch. A direction without points adds nothing, so an empty cache gives
// just two commands.
std::vector<std::string> LossTable_Commands(const kora::instrument::PathLossPoints& cache) {
    std::vector<std::string> commands;
    commands.emplace_back("LOSSTBL 1;DELLOSSTBL");
    for (const auto& [port, table] : cache) {
        // A port text that could change the command gets no list (the writer
        // logs it).
        if (!kora::instrument::IsCommandSafeText(port))
            continue;
        AppendList(commands, port, "OUTPUT", table, table.m_GeneratorPointCount,
                   PathLossTable::GeneratorFrequencyMHz, PathLossTable::GeneratorLossDb);
        AppendList(commands, port, "INPUT", table, table.m_AnalyzerPointCount,
                   PathLossTable::AnalyzerFrequencyMHz, PathLossTable::AnalyzerLossDb);
    }
    commands.emplace_back("EXTLOSSW COMMON");
    return commands;
}

}  // namespace rv5410
