/*
 * Turns the path losses of a device's RF ports into correction tables on the tester.
 * PathLoss_Points_Collect packs its arguments into a request and has the shared collector fill the
 * state's m_PathLossPoints. PathLoss_Table_Create then walks that map and sends up to two tables
 * per port, one for the generator and one for the analyzer, each in one command together with its
 * activation. The points must be collected first: with an empty map it logs an error and sends
 * nothing.
 */
#include "PathLossTables.h"

#include <string>

#include "AlgorithmState.h"
#include "InstrumentPrograms.h"
#include "InstrumentText.h"
#include "ModelTable.h"
#include "Ports.h"

namespace cmw_t6290 {

namespace {

using kora::instrument::FormatTableText;
using kora::instrument::FormatText;

constexpr std::size_t kTableAnswerSize = 64;
constexpr kora::instrument::PathLossPortRules kPortRules{"", &String_Split};

// The H1 option is tested first, so a state with both flags set gets activationCmwH1. The result
// refers into kModel and is not a copy.
const TableActivation& ActivationOf(const AlgorithmState& state) {
    if (state.m_OptionCMW_H1)
        return kModel.activationCmwH1;
    if (state.m_SwitchUnit)
        return kModel.activationSwitchUnit;
    return kModel.activationNoSwitchUnit;
}

// `check` comes from the model table and is printed where the log text announces a line, so it
// identifies the failed check, not a place in this source.
void CheckFailed(const KORA_LogServicesHelper& log, int check, const std::string& answer) {
    log.Error(0, "Error: Function,Line: %s,%d: %s", kModel.tableCreateName, check, answer.c_str());
}

}  // namespace

void PathLoss_Points_Collect(const KORA_LogServicesHelper& log, KORA_PathLossManager* manager,
                             KORA_Device* device, const char* generatorLabel, const char* analyzerLabel,
                             int defaultGeneratorPath, int defaultAnalyzerPath, double generatorFrequencyMHz,
                             double analyzerFrequencyMHz) {
    AlgorithmState& state = *AlgorithmState::State_Get(device);
    const kora::instrument::PathLossRequest request{log,
                                                    manager,
                                                    device,
                                                    generatorLabel,
                                                    analyzerLabel,
                                                    defaultGeneratorPath,
                                                    defaultAnalyzerPath,
                                                    generatorFrequencyMHz,
                                                    analyzerFrequencyMHz};
    kora::instrument::PathLoss_Points_Collect(state.m_PathLossPoints, request, kPortRules);
}

}  // namespace cmw_t6290

using namespace cmw_t6290;

// Works on the state that State_Get gives for the device. It returns nothing: refused ports, cut
// tables and failed checks show up only in the log, and the loop goes on with the next table.
void AlgorithmState::PathLoss_Table_Create(const KORA_LogServicesHelper& log, KORA_Device* device) {
    AlgorithmState& state = *State_Get(device);
    if (state.m_PathLossPoints.empty()) {
        log.Error(0, "No valid path loss data: %s,%d", kModel.tableCreateName, kModel.noPathLossDataNumber);
        return;
    }
    const TableActivation& activation = ActivationOf(state);
    std::string lastAnswer;  // the reply of the previous check
    // One direction's share of a table row, given as a member pointer and column indices, so that
    // a single loop body serves both generator and analyzer.
    struct Direction {
        const char* nameFormat;
        std::int32_t PathLossTable::*count;
        PathLossTable::Column frequency;
        PathLossTable::Column loss;
        const char* activation;
        int check;
    };
    const Direction directions[] = {
        {"KORA_PathLoss_%s_RF_Generator_%s", &PathLossTable::m_GeneratorPointCount,
         PathLossTable::GeneratorFrequencyMHz, PathLossTable::GeneratorLossDb, activation.tx,
         activation.txCheck},
        {"KORA_PathLoss_%s_RF_Analyzer_%s", &PathLossTable::m_AnalyzerPointCount,
         PathLossTable::AnalyzerFrequencyMHz, PathLossTable::AnalyzerLossDb, activation.rx,
         activation.rxCheck},
    };
    for (const auto& [port, table] : state.m_PathLossPoints) {
        // The port names a table in the command: one from the station that
        // would change the command is refused (logged) with its points.
        if (!PortTextsSendable(log, port.c_str(), port.c_str()))
            continue;
        for (const Direction& direction : directions) {
            // A port may have points for one direction only; the other is passed over without a
            // log line.
            const std::int32_t count = table.*direction.count;
            if (count <= 0)
                continue;
            // The model gives no activation for this direction, so nothing is sent. The log line
            // carries the answer to the previous table command, which is empty if none was sent
            // yet.
            if (direction.activation == nullptr) {
                CheckFailed(log, direction.check, lastAnswer);
                continue;
            }
            const std::string name = FormatTableText(direction.nameFormat, "", port.c_str());
            if (name.size() >= kTableNameSize) {
                log.Error(0,
                          "Path loss table of port %s not written: its name %s is longer than %d characters",
                          port.c_str(), name.c_str(), static_cast<int>(kTableNameSize - 1));
                continue;
            }
            // The activation with the text so far empty: its length on top of
            // the points.
            const std::size_t activationLength =
                FormatTableText(direction.activation, "", port.c_str(), name.c_str()).size();
            // The name stands between single quotes, so a quote in the port would end it early;
            // PortTextsSendable has already refused such a port.
            std::string command = FormatText(":CONF:BASE:FDC:CTAB:CRE '%s'", name.c_str());
            std::int32_t written = 0;
            for (; written < count; ++written) {
                // The frequency is in MHz and the fixed exponent scales it to Hz: 3500 MHz with a
                // loss of 1.5 dB becomes ",3500.000e+6,1.50".
                const std::string point =
                    FormatText(",%0.3fe+6,%0.2f", table.m_Rows[written][direction.frequency],
                               table.m_Rows[written][direction.loss]);
                // Only whole points are added. The >= keeps the finished command at
                // kTableCommandSize - 1 characters or fewer: with a size of 100, 60 + 20 + 20
                // already stops.
                if (command.size() + point.size() + activationLength >= kTableCommandSize)
                    break;
                command += point;
            }
            if (written < count) {
                log.Error(0,
                          "Path loss table %s of port %s: %d of its %d points left out, the table command "
                          "holds at most %d characters",
                          name.c_str(), port.c_str(), count - written, count,
                          static_cast<int>(kTableCommandSize - 1));
            }
            // The activation format takes the creation command as its first text, so both go out
            // in one query and share one answer.
            command = FormatTableText(direction.activation, command.c_str(), port.c_str(), name.c_str());
            lastAnswer = InstrumentPrograms::QueryText(state, command.c_str(), kTableAnswerSize);
            if (!InstrumentPrograms::OpcErrPassed(lastAnswer.c_str()))
                CheckFailed(log, direction.check, lastAnswer);
        }
    }
}
