/*
 * Turns the text and loss points gathered while segments are configured into tester commands, and
 * runs the sequence. Loss points are cached per port in the device's utility, written out as one
 * table per port and direction, and loaded only when path loss is enabled and the token is held. A
 * run loads the tables first, then sends the gathered sequence text as one length-prefixed block,
 * waits for it, and releases the tester. The text is emptied on each way out, so a new sequence
 * starts from nothing.
 */
#include "FalvoSequence.h"

#include <cstdio>

#include "FalvoTester.h"
#include "FalvoText.h"
#include "FalvoTransport.h"
#include "FalvoUtility.h"
#include "InstrumentText.h"
#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "PathLossPoints.h"

namespace falvo {

namespace {

std::vector<std::string> SplitList(const std::string& text, const std::string& separator) {
    return kora::instrument::String_Split(text, separator);
}

std::string FixedText(double value, int decimals) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%.*f", decimals, value);
    return buffer;
}

// One table of a port: the define, the points and the binding.
void AppendTable(std::string& text, const std::string& name, const std::string& portName,
                 const kora::instrument::PathLossTable& table, int count, int frequencyColumn, int lossColumn,
                 const std::string& module) {
    // The table is deleted before it is defined again, so a repeated load replaces the points
    // instead of adding to them.
    text += "TABL \"" + name + "\";MEM:DEL;TABL \"" + name + "\";TABL:DEF \"FREQ, LOSS\";TABL:INS:POIN ";
    for (int i = 0; i < count; ++i) {
        if (i != 0)
            text += ", ";
        // Frequencies are stored in MHz and sent as whole Hz: 3500.5 becomes 3500500000. Losses
        // keep four decimals, 1.25 becoming 1.2500.
        text += FixedText(table.m_Rows[i][frequencyColumn] * 1e6, 0);
        text += ", ";
        text += FixedText(table.m_Rows[i][lossColumn], 4);
    }
    text += ";" + module + ";RFC:USE \"" + name + "\", " + portName + ";";
}

}  // namespace

// Prefixes the text with its length and the number of digits in that length: 1234 characters give
// "#41234" and then the text. With one digit for the count, the length can have at most nine
// digits.
std::string Block_Wrap(std::string_view text) {
    const std::string length = std::to_string(text.size());
    std::string block = "#" + std::to_string(length.size()) + length;
    block.append(text);
    return block;
}

void PathLoss_Cache_Update(KORA_LogServicesHelper* log, KORA_PathLossManager* manager, KORA_Device* device,
                           const KORA_Algorithm_Vantor_SUB6_Inputs& inputs, int defaultGeneratorPath,
                           int defaultAnalyzerPath, double generatorFrequencyMHz,
                           double analyzerFrequencyMHz) {
    Utility& utility = *Utility::Utility_Get(device);
    KORA_LogServicesHelper none;
    // The request needs a log object to refer to; this local one stands in when log is null and
    // lives until the collection below is done.
    const KORA_LogServicesHelper& sink = log != nullptr ? *log : none;
    // The calibration configuration is the inputs' path label, the one text
    // the records keep for it.
    const kora::instrument::PathLossRequest request{sink,
                                                    manager,
                                                    device,
                                                    inputs.m_PathLabel,
                                                    inputs.m_PathLabel,
                                                    defaultGeneratorPath,
                                                    defaultAnalyzerPath,
                                                    generatorFrequencyMHz,
                                                    analyzerFrequencyMHz};
    const kora::instrument::PathLossPortRules rules{"", &SplitList};
    kora::instrument::PathLoss_Points_Collect(utility.m_PathLossPoints, request, rules);
}

std::string PathLoss_Tables_Text(const Utility& utility) {
    using Table = kora::instrument::PathLossTable;
    const bool combinedMultiplex = utility.m_PortsFromMultiplex && utility.m_ModuleCombine;
    std::string text;
    for (const auto& [port, table] : utility.m_PathLossPoints) {
        const std::string portName =
            Port_ToInstrumentName(port, utility.m_TesterType, utility.m_ModuleCombine);
        const bool second = portName.find('B') != std::string::npos;
        // A port without points for a direction gets no table, and no binding, for that direction.
        if (table.m_AnalyzerPointCount > 0) {
            const std::string module = combinedMultiplex ? (second ? "VSA12" : "VSA11") : "VSA1;";
            AppendTable(text, "kora_ul_Sub6_" + portName + "_" + utility.m_TcpPortText, portName, table,
                        table.m_AnalyzerPointCount, Table::AnalyzerFrequencyMHz, Table::AnalyzerLossDb,
                        module);
        }
        if (table.m_GeneratorPointCount > 0) {
            const std::string module = combinedMultiplex ? (second ? "VSG12;" : "VSG11;") : "VSG1;";
            AppendTable(text, "kora_dl_Sub6_" + portName + "_" + utility.m_TcpPortText, portName, table,
                        table.m_GeneratorPointCount, Table::GeneratorFrequencyMHz, Table::GeneratorLossDb,
                        module);
        }
    }
    // With no points at all the text is just the query. Its answer tells the loader that the
    // tables before it have been processed.
    return text + "*OPC?\n";
}

void PathLoss_Tables_Load(KORA_LogServicesHelper* log, KORA_Device* device) {
    Utility& utility = *Utility::Utility_Get(device);
    if (!utility.m_EnablePathLoss) {
        if (log != nullptr)
            log->Log("Skipping path loss configuration.");
        return;
    }
    if (!TokenHeld(log, utility, "the loss tables"))
        return;
    std::string reply;
    Instrument_Send(log, device, PathLoss_Tables_Text(utility), &reply, kCommandTimeoutMs);
}

bool Sequence_Run(KORA_LogServicesHelper* log, KORA_Device* device) {
    Utility& utility = *Utility::Utility_Get(device);
    if (log != nullptr) {
        log->Log("Segment Duration Total     = %d ms", utility.m_SegmentDurationTotalMs);
        log->Log("MELM Measurement Time Total= %d ms", utility.m_MeasurementTimeTotalMs);
    }
    // Loaded once more ahead of the run, so the tables hold the points of all segments configured
    // so far.
    PathLoss_Tables_Load(log, device);
    return Sequence_Execute(log, device);
}

bool Sequence_Execute(KORA_LogServicesHelper* log, KORA_Device* device) {
    Utility& utility = *Utility::Utility_Get(device);
    if (!TokenHeld(log, utility, "the sequence")) {
        // The unsent text is dropped, otherwise the next sequence would be appended to it. The
        // flag makes the collect skip its fetches.
        utility.m_SequenceText.str(std::string());
        device->m_NoDataCollectedFlag = 1;
        return false;
    }
    // Has to be added before the wrapping, because the block's length must cover it.
    utility.m_SequenceText << ";" << utility.m_GeneratorModule << ";QWA:ARM;";
    Instrument_Send(log, device, "SYS; SEQ1:DEF:INP " + Block_Wrap(utility.m_SequenceText.str()), nullptr,
                    kCommandTimeoutMs);
    utility.m_SequenceText.str(std::string());
    std::string reply;
    Instrument_Send(log, device, "*WAI;ERR:ALL?", &reply, kCommandTimeoutMs);
    Instrument_Send(log, device, "SEQ:EXEC:HSN?", &reply, kCommandTimeoutMs);
    // Comes last, after the sequence commands and both queries, since the token is what allows
    // them.
    Tester_Unlock(log, device);
    return true;
}

}  // namespace falvo
