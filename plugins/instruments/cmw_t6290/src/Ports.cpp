/*
 * Finds out which RF connectors a device uses and derives from them the names and commands the
 * tester needs. Ports_Fetch reads the port texts, checks them with PortTextsSendable and only then
 * stores them in the state, where Port_Names_Resolve picks one generator connector and derives its
 * group and converters. The usage and connection functions build switch-unit commands from the
 * state, or for a single segment from freshly read ports. Text buffers here are kStateTextSize
 * characters long, and CopyText cuts what does not fit.
 */
#include "Ports.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "AnswerNumbers.h"
#include "Common_IDs.h"
#include "InstrumentText.h"
#include "KORA_RepositoryManager.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "ModelTable.h"

namespace cmw_t6290 {

namespace {

using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;
using kora::instrument::FormatTableText;

// A switch-unit connector: its prefix and a digit in [first, last].
struct ConnectorRange {
    const char* prefix;
    char first;
    char last;
    // The whole name must match, and the length test comes first so that name[n] exists. For
    // {"R2", '5', '8'} "R26" is in; "R24", "R2" and "R261" are not.
    bool In(std::string_view name) const {
        const std::size_t n = std::strlen(prefix);
        return name.size() == n + 1 && name.substr(0, n) == prefix && name[n] >= first && name[n] <= last;
    }
};

struct GroupRow {
    ConnectorRange connectors;
    const char* group;
};
// R2 is split in two, here and in the path ranges below: R21 to R24 belong to R214 and the first
// path, R25 to R28 to R258 and the second. The rows do not overlap, so their order does not
// matter.
constexpr GroupRow kGroups[] = {
    {{"RA", '1', '8'}, "RA18"}, {{"R1", '1', '8'}, "R118"}, {{"R2", '1', '4'}, "R214"},
    {{"R2", '5', '8'}, "R258"}, {{"R3", '1', '8'}, "R318"}, {{"RB", '1', '4'}, "RB14"},
};

// The tester's connectors of the first path; the second path's; the
// switch-unit connectors of each.
constexpr const char* kFirstPathConnectors[] = {"RF1C", "RF1O", "RF2C", "RFAC", "RFAO", "RFBC"};
constexpr const char* kSecondPathConnectors[] = {"RF3C", "RF3O", "RF4C"};
constexpr ConnectorRange kFirstPathRanges[] = {
    {"RA", '1', '8'}, {"R1", '1', '8'}, {"RB", '1', '4'}, {"R2", '1', '4'}};
constexpr ConnectorRange kSecondPathRanges[] = {{"R3", '1', '8'}, {"R2", '5', '8'}};

// A template because the arrays of the two paths differ in length, and passing them by reference
// keeps the length for the loops.
template <class Names, class Ranges>
bool OnPath(std::string_view name, const Names& names, const Ranges& ranges) {
    for (const char* n : names) {
        if (name == n)
            return true;
    }
    for (const ConnectorRange& r : ranges) {
        if (r.In(name))
            return true;
    }
    return false;
}

// 1 or 2 for a connector of the first or second path, 0 otherwise.
int PathOf(std::string_view name) {
    if (OnPath(name, kFirstPathConnectors, kFirstPathRanges))
        return 1;
    if (OnPath(name, kSecondPathConnectors, kSecondPathRanges))
        return 2;
    return 0;
}

// The usage slot 1..8 of a switch-unit connector, 0 for any other name.
int UsageSlot(std::string_view name) {
    // The slot is the connector's last digit, whatever its prefix: "R16" and "R36" both give 6.
    constexpr ConnectorRange kSlotted[] = {
        {"R1", '1', '8'}, {"R2", '1', '8'}, {"R3", '1', '8'}, {"RA", '1', '8'}, {"RB", '1', '4'}};
    for (const ConnectorRange& r : kSlotted) {
        if (r.In(name))
            return name.back() - '0';
    }
    return 0;
}

// `out` must have room for kStateTextSize characters and must not overlap `text`. A longer text is
// cut, and the result always ends in a terminator.
void CopyText(const char* text, char* out) {
    const std::size_t n = std::min(std::strlen(text), kStateTextSize - 1);
    std::memcpy(out, text, n);
    out[n] = '\0';
}

// Whether the switch unit's list connections are set up: a multiplexer
// configuration, a switch unit in use and the switch mode by antenna number.
bool ListConnections(KORA_Device* device, const AlgorithmState& state) {
    KORA_RepositoryManager* repository = KORA_RepositoryManager::getRepositoryObject(device->GetSession());
    std::string multiplexer;
    std::string mode;
    if (repository == nullptr)
        return false;
    repository->get(CommonIDs::MULTIPLEX_MANAGER_CONFIG_FILE, multiplexer, -1);
    repository->get(CommonIDs::MCI_SWITCH_MODE, mode, -1);
    // All three conditions must hold. Both callers send nothing otherwise.
    return !multiplexer.empty() && SwitchUnitInUse(state) && mode == CommonIDs::SWITCH_BY_ANT_NUM;
}

// Takes the command by value because the manager is handed a writable buffer; it gets this copy
// and not the caller's text.
void Write(const AlgorithmState& state, std::string command) {
    Manager::Equipment_WriteTo(state.m_EquipmentHandle, command.data());
}

// A station text as a log line shows it: control characters as \xNN, so that
// the line stays one line.
std::string Shown(std::string_view text) {
    std::string shown;
    for (const char c : text) {
        // A plain char may be signed: without the cast a byte such as 0xE9 would be negative, fall
        // below 0x20 and be escaped as a control character. A line feed becomes \x0A.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F) {
            char escaped[8];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", static_cast<unsigned>(byte));
            shown += escaped;
        } else {
            shown += c;
        }
    }
    return shown;
}

}  // namespace

std::vector<std::string> String_Split(const std::string& text, const std::string& separator) {
    return kora::instrument::String_Split(text, separator);
}

// A name containing "RF" is its own group, so "RF1C" gives "RF1C", while "R26" gives "R258". For
// any other name `group` keeps what it held before.
void Port_Connector_Group_Get(const char* connector, char* group) {
    const std::string_view name(connector);
    if (name.find("RF") != std::string_view::npos) {
        CopyText(connector, group);
        return;
    }
    for (const GroupRow& row : kGroups) {
        if (row.connectors.In(name)) {
            CopyText(row.group, group);
            return;
        }
    }
}

void Port_Converter_Names_Get(const char* analyzer, const char* generator, char* rxConverter,
                              char* txConverter) {
    // Indexed by PathOf. Entry 0 is never read, since a path of 0 fails the conditions below and
    // leaves the converter names as they were.
    static constexpr const char* kTx[] = {nullptr, "TX1", "TX2"};
    static constexpr const char* kRx[] = {nullptr, "RX1", "RX2"};
    if (const int path = PathOf(generator)) {
        CopyText(kTx[path], txConverter);
        CopyText(kRx[path], rxConverter);
    }
    // The generator has set both names; an analyzer on another connector then overrides the
    // receive side. Generator "RF1C" with analyzer "RF3C" ends as TX1 and RX2.
    if (std::strcmp(analyzer, generator) != 0) {
        if (const int path = PathOf(analyzer))
            CopyText(kRx[path], rxConverter);
    }
}

// Both texts are tested even if the first fails, so that each bad one is logged. When they are
// equal, as in the call from the path loss tables, one log line is enough.
bool PortTextsSendable(const KORA_LogServicesHelper& log, const char* analyzer, const char* generator) {
    bool sendable = true;
    for (const char* text : {analyzer, generator}) {
        if (kora::instrument::IsCommandSafeText(text))
            continue;
        log.Error(0,
                  "RF port \"%s\" refused: it holds ';', a quote or a control character (fix RF_PORT_ID of "
                  "the device or the DUT's RF port configuration); nothing is sent with it",
                  Shown(text).c_str());
        sendable = false;
        if (std::strcmp(analyzer, generator) == 0)
            break;
    }
    return sendable;
}

bool Ports_Fetch(AlgorithmState& state, KORA_Device* device, KORA_LogServicesHelper& log) {
    // Fetched beside the state, which takes them only once they are known
    // to be sendable; a station without a port item keeps the state's.
    char generator[kStateTextSize] = {};
    char analyzer[kStateTextSize] = {};
    // The local copies start from the state's ports, so a getter that leaves its buffer alone
    // leaves the old port in place.
    CopyText(state.m_GeneratorPort, generator);
    CopyText(state.m_AnalyzerPort, analyzer);
    Manager::RfPortID_Get(device, &log, generator);
    Manager::RfPortID_Get(device, &log, analyzer);
    // Runs last, so a port it sets replaces the one read by RfPortID_Get.
    Manager::GetMciPortConfig(device, analyzer, generator);
    if (!PortTextsSendable(log, analyzer, generator)) {
        // The former ports are overwritten as well: a caller that went on after the refusal would
        // otherwise address connectors that no longer apply.
        for (char* text : {state.m_GeneratorPort, state.m_AnalyzerPort, state.m_GeneratorConnectorGroup,
                           state.m_TxConverter, state.m_RxConverter})
            CopyText("UNKNOWN", text);
        state.m_GeneratorPortList[0] = '\0';
        return false;
    }
    CopyText(generator, state.m_GeneratorPort);
    CopyText(analyzer, state.m_AnalyzerPort);
    Port_Names_Resolve(state);
    return true;
}

void Port_Names_Resolve(AlgorithmState& state) {
    // The whole list is saved before m_GeneratorPort is narrowed to one connector;
    // Port_Usage_Configure needs all of them.
    CopyText(state.m_GeneratorPort, state.m_GeneratorPortList);
    const std::vector<std::string> connectors = String_Split(state.m_GeneratorPort, ",");
    if (connectors.size() > 1) {
        // The second connector is taken only for the second receive chain without a switch unit.
        // "RF1C,RF3C" then gives "RF3C", in every other case "RF1C". Further connectors remain in
        // the list only.
        const bool second = state.m_SecondRxChain && !SwitchUnitInUse(state);
        CopyText(connectors[second ? 1 : 0].c_str(), state.m_GeneratorPort);
    }
    // Has to follow the choice above, because the converter lookup compares with single connector
    // names and a list would match none.
    Port_Converter_Names_Get(state.m_AnalyzerPort, state.m_GeneratorPort, state.m_RxConverter,
                             state.m_TxConverter);
    Port_Connector_Group_Get(state.m_GeneratorPort, state.m_GeneratorConnectorGroup);
}

// Eight comma-separated switches, slot 1 first: "R11,R13" gives "ON,OFF,ON,OFF,OFF,OFF,OFF,OFF".
// Names without a slot are ignored, and a repeated slot changes nothing.
std::string Port_Usage_List_Build(const std::string& connectors) {
    bool on[8] = {};
    for (const std::string& connector : String_Split(connectors, ",")) {
        if (const int slot = UsageSlot(connector))
            on[slot - 1] = true;
    }
    std::string usage;
    for (int i = 0; i < 8; ++i)
        usage += std::string(i > 0 ? "," : "") + (on[i] ? "ON" : "OFF");
    return usage;
}

void Port_Usage_Configure(KORA_Device* device) {
    const AlgorithmState& state = *AlgorithmState::State_Get(device);
    if (!SwitchUnitInUse(state))
        return;
    // Built as a growing text: the generator list comes from the host's
    // repository and may be long.
    std::string command = FormatTableText(kModel.usageAllFormat, state.m_GeneratorConnectorGroup,
                                          "OFF,OFF,OFF,OFF,OFF,OFF,OFF,OFF");
    // Each pass puts the text so far in front of one more connector, so the all-off usage of the
    // group comes first and everything leaves in a single write.
    for (const std::string& connector : String_Split(state.m_GeneratorPortList, ","))
        command = FormatTableText(kModel.usageOneFormat, command.c_str(), connector.c_str());
    Write(state, std::move(command));
}

void Port_Connection_Mode_List_Set(KORA_Device* device) {
    const AlgorithmState& state = *AlgorithmState::State_Get(device);
    if (!ListConnections(device, state))
        return;
    Write(state, kModel.connectionModeMeasurement);
    Write(state, kModel.connectionModeGenerator);
}

void Segment_Connection_Configure(KORA_Device* device, const KORA_LogServicesHelper& log) {
    const AlgorithmState& state = *AlgorithmState::State_Get(device);
    if (!ListConnections(device, state))
        return;
    char analyzer[kStateTextSize] = {};
    char generator[kStateTextSize] = {};
    // Read anew and not taken from the state, whose m_GeneratorPort holds just one connector after
    // resolving; the usage list below needs every generator connector.
    Manager::RfPortID_Get(device, analyzer);
    Manager::RfPortID_Get(device, generator);
    Manager::GetMciPortConfig(device, analyzer, generator);
    // A refused port leaves this segment without a connection command. The caller is not told; the
    // log line is the only sign.
    if (!PortTextsSendable(log, analyzer, generator))
        return;
    // Uses the segment number as it stands, so this has to run before Measure::Execute moves it
    // on. The usage format then takes this text as its first argument, and both parts go out
    // together.
    std::string command = FormatTableText(kModel.segmentConnectionFormat, state.m_SegmentNumber, analyzer);
    command = FormatTableText(kModel.segmentUsageFormat, command.c_str(), state.m_SegmentNumber,
                              Port_Usage_List_Build(generator).c_str());
    Write(state, std::move(command));
}

}  // namespace cmw_t6290
