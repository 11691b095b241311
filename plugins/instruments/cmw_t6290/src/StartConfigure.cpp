// The start configuration, the waveform file check and the emission-mask
// limit areas.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "InstrumentPrograms.h"
#include "InstrumentText.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "ListConfigure.h"
#include "ListTexts.h"
#include "ModelTable.h"
#include "Ports.h"

using namespace cmw_t6290;
using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;
using kora::instrument::FormatTableText;
using kora::instrument::FormatText;

namespace {

// Paths are cut to one character less than this, which leaves room for a terminating null.
constexpr std::size_t kWaveformPathSize = 1024;
constexpr std::size_t kArbAnswerSize = 1024;
constexpr const char* kCmwH1WaveformFolder = "C:\\ProgramData\\Rohde-Schwarz\\CMW\\data\\waveform\\library1";

// The generator's waveform file: the user's file, else the library file of the
// bandwidth in the model's folder.
std::string WaveformPath(const AlgorithmState& state, const KORA_LogServicesHelper& log,
                         const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    // strnlen stops at the field's size, so a name that fills the array without a terminating null
    // is not read past its end.
    const std::string user(inputs.m_RFGenWaveformFile,
                           strnlen(inputs.m_RFGenWaveformFile, sizeof inputs.m_RFGenWaveformFile));
    // A user's file wins outright: neither the bandwidth nor the model's folder is looked at.
    if (!user.empty())
        return user.substr(0, kWaveformPathSize - 1);
    const char* file = WaveformFileName(inputs.m_Bandwidth);
    if (*file == '\0') {
        log.Error(0, "Unknown bandwidth Type at [%s,%d]",
                  InstrumentPrograms::QualifiedName(kModel.startConfigureName).c_str(),
                  kModel.unknownBandwidthLine);
    }
    // waveformFolderFlag is a pointer to a member, so the model table decides which flag of the
    // state picks between its two folders.
    const char* folder =
        state.*kModel.waveformFolderFlag ? kModel.waveformFolderFlagged : kModel.waveformFolderOther;
    return FormatTableText(folder, file).substr(0, kWaveformPathSize - 1);
}

// The lambda takes unsigned char because std::tolower is undefined for negative values, which a
// plain char above 127 can have.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

}  // namespace

// Keeps each usable upper-side area in the state and switches it on at the tester with one
// command. Area i uses index i - 1 in the state arrays but its own number in the command. A
// skipped area gets neither, so what the state and the tester held for it stays.
void cmw_t6290::SEM_Limit_Areas_Send(AlgorithmState& state, const KORA_NR_SEM_limits_Map& limits,
                                     int firstBandwidthKhz) {
    const int bandwidth = firstBandwidthKhz;
    const char* bandwidthText = SemBandwidthText(bandwidth);
    // This counts the entries of both sides, not the areas sent below, and is capped at 255 to fit
    // the 8-bit field.
    state.m_SemAreaCount = static_cast<std::uint8_t>(std::min<std::size_t>(limits.size(), 255));
    // The upper-side areas the template created, as many as the state keeps.
    const int last = std::min(static_cast<int>(limits.size() / 2), kSemAreas);
    for (int i = 1; i <= last; ++i) {
        const auto found = limits.find(i);
        if (found == limits.end())
            continue;
        const KORA_NR_SEM_limits_Information& area = found->second;
        // -999 in either offset marks an area without limits. It has to be caught before the
        // half-bandwidth shift below, which would turn it into an ordinary-looking number.
        if (area.m_StartOffset == -999.0 || area.m_StopOffset == -999.0)
            continue;
        // Area 1 takes its filter from the carrier bandwidth, the others from their own
        // measurement bandwidth. At 100000 kHz area 1 gets K030, at 40000 kHz PC1.
        const char* rbw = i == 1 ? (bandwidth > 40000 ? "K030" : "PC1")
                                 : (area.m_MeasurementBandwidth >= 1.0 ? "M1" : "K030");
        // Both edges move inward by half the measurement bandwidth, so that a filter centred on
        // them stays inside the area. An area from 1 to 5 with bandwidth 1 becomes 1.5 to 4.5 and
        // is sent as 1.50e+6 and 4.50e+6.
        const double start = area.m_StartOffset + area.m_MeasurementBandwidth / 2.0;
        const double stop = area.m_StopOffset - area.m_MeasurementBandwidth / 2.0;
        state.m_SemAreaStart[i - 1] = start;
        state.m_SemAreaStop[i - 1] = stop;
        state.m_SemAreaLimit[i - 1] = area.m_Limit;
        std::string command =
            FormatText(":CONF:NRS:MEAS:MEV:LIM:SEM:AREA%d:CBAN%s ON,%0.2fe+6,%0.2fe+6,%0.2f,%s;", i,
                       bandwidthText, start, stop, area.m_Limit, rbw);
        Manager::Equipment_WriteTo(state.m_EquipmentHandle, command.data());
    }
}

// Trigger type 0 sets up the whole tester. Type 1 sets up only the generator, and only without the
// Rx self-test. Other types get just the reset and the port settings. A failed step makes the
// result false but does not stop the later ones.
bool InstrumentPrograms::KORA_CT_PROGRAM(Algorithms_Start_Configure)(State& state, KORA_LogServicesHelper log,
                                                                     KORA_Device* device, Cache* cache,
                                                                     Inputs* inputs, std::int16_t triggerType,
                                                                     std::int32_t /*unused*/,
                                                                     bool rxSelfTestOn) {
    Inputs& in = *inputs;
    // The ports; a malformed RF port configuration throws out of here.
    state.m_SecondRxChain = (ActiveBlock(in).m_SelectedRxChainMask & 2) != 0;
    // The result is held back until the limits below are written, so the inputs carry them even
    // when the ports are refused.
    const bool ports = Ports_Fetch(state, device, log);

    // The tester's level limits, for the path-loss manager's checks.
    in.m_DLLevelLowerLimit = -145.0;
    in.m_DLLevelUpperLimit = 0.0;
    in.m_ULLevelLowerLimit = -64.0;
    in.m_ULLevelUpperLimit = 35.0;
    in.m_ULPeakLevelLimit = 35.0;
    in.m_LevelMargin = 5.0;
    // Refused ports (logged): the tester is neither routed nor set up.
    if (!ports)
        return false;

    const bool waveform = WaveformPlayed(in);
    const std::string path = waveform ? WaveformPath(state, log, in) : std::string();
    const KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    const std::string duplex = DuplexText(state, log, first.m_DuplexMode, "");
    const std::string triggerMode = first.m_DuplexMode == 1 ? "SEGM" : "ONCE";

    bool ok = InstrumentPrograms().SUB6_Reset(state, log, true);
    Port_Connection_Mode_List_Set(device);
    if (triggerType == 0) {
        // The call stands to the left of "&& ok" so that it runs even after a failed reset; the
        // other way round, short-circuiting would skip it. The steps below follow the same
        // pattern.
        ok = InstrumentPrograms().SUB6_Start_Configure(state, log, cache, inputs, path, duplex, triggerMode,
                                                       rxSelfTestOn) &&
             ok;
        // The file is checked only when a waveform is played and its path can go into a command.
        if (!rxSelfTestOn && waveform && WaveformPathSendable(path))
            ok = InstrumentPrograms().ARB_Waveform_File_Check(state, log, device, path) && ok;
        ok = InstrumentPrograms().SEM_Limit_Areas_Configure(state, log, cache, inputs) && ok;
    } else if (triggerType == 1 && !rxSelfTestOn) {
        ok = InstrumentPrograms().SUB6_Start_Configure_Setup_GPRFGen_Only(state, log, inputs, path) && ok;
        if (kModel.arbGenerator && in.m_RFGenEnableWaveform && WaveformPathSendable(path))
            ok = InstrumentPrograms().ARB_Waveform_File_Check(state, log, device, path) && ok;
    }
    if (!rxSelfTestOn)
        Port_Usage_Configure(device);
    return ok;
}

// Asks the tester which waveform file its generator holds and compares it with the expected path,
// ignoring letter case. Models without the generator pass without a query.
bool InstrumentPrograms::ARB_Waveform_File_Check(State& state, KORA_LogServicesHelper log,
                                                 KORA_Device* /*device*/, std::string expectedPath) {
    if (!kModel.arbGenerator)
        return true;
    const std::string answer = Lower(QueryText(state, ":SOUR:GPRF:GEN:ARB:FILE?;", kArbAnswerSize));
    expectedPath = Lower(std::move(expectedPath));
    kora::instrument::TextPieces pieces(answer);
    // Splitting at line ends and double quotes frees the path from the quotes around it. The whole
    // piece must match, so a longer path that merely contains the expected one does not count.
    while (const auto piece = pieces.Next("\n\"")) {
        if (*piece == expectedPath)
            return true;
    }
    // Only the message differs here. The last backslash stays with the file name, so d:\x\a.wv is
    // shown as the library folder followed by \a.wv; a path without a backslash is appended whole.
    if (state.m_OptionCMW_H1) {
        const std::size_t slash = expectedPath.rfind('\\');
        const std::string shown = std::string(kCmwH1WaveformFolder) +
                                  (slash != std::string::npos ? expectedPath.substr(slash) : expectedPath);
        log.Error(0, "Error: ARB Waveform File [%s] not found. ", shown.c_str());
    } else {
        log.Error(0, "Error: ARB Waveform File [%s] not found.", expectedPath.c_str());
    }
    return false;
}

bool InstrumentPrograms::SEM_Limit_Areas_Configure(State& state, KORA_LogServicesHelper log, Cache* /*cache*/,
                                                   Inputs* inputs) {
    const Inputs& in = *inputs;
    const NR5G_Bandwidth bandwidth = in.m_CarrierData[0].m_Bandwidth;
    KORA_NR_SEM_limits_Map limits;
    // Negative keys are the lower side, positive ones the upper, and 0 is not used. With these
    // eight entries SEM_Limit_Areas_Send takes half the size, 4, as its highest key.
    for (const int key : {-4, -3, -2, -1, 1, 2, 3, 4})
        limits.insert(
            KORA_NR_SEM_limits_Map::value_type(key, KORA_NR_SEM_limits_Information{0.0, 0.0, 0.0, 0.0}));
    // The session's records hold one aggregation type, the inputs' downlink one.
    KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_SEM_LIMITS_MAP(
        &log, &limits, in.m_MeasSemDeltaLimit, in.m_DLCAType, bandwidth, in.m_CarrierData[1].m_Bandwidth,
        in.m_ULCAType, static_cast<KORA_NR_CARRIER>(in.m_ActiveCarrier), in.m_NSValue,
        in.m_SubCarrierSpacing);
    // The bandwidth enum converts to int here and is compared with 40000 there, so its values have
    // to be kHz numbers.
    SEM_Limit_Areas_Send(state, limits, bandwidth);
    return true;
}
