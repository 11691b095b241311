// The test "NR5G_CommandExecutionTime": the times of the timed handset commands
// of the active carrier, one data set per command.

#include <cstdio>
#include <string>

#include "AlgorithmIDs.h"
#include "FunctionalIDs.h"
#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "ReportRules.h"

namespace {

using FM = KORA_Utility_Vantor_Frequency_Manager;
using namespace kora::algorithm;

// Writes one result test that holds the timed commands of the active carrier's handset record.
// Report_Command_Execution_Time copies the record, builds one description of the step and, when
// the total time is above zero, walks the command list. For each command Report_Segment_Time
// begins a data set with the step's items, then Report_Command_Time adds the command's own items
// and ends it, so the two must run as a pair in that order. Only the first data set carries the
// step's values and verdict; the later ones hold dashes in their place.
constexpr int kCommandTimeTest = 7107;
// The description holds at most 127 characters.
constexpr std::size_t kDescriptionSize = 128;

// The chain texts of the description, by the measured-chain mask.
const char* const kChainTexts[6] = {"PRIM", "SEC", "DUAL", "Rx2 only", "Rx3 only", "4Rx"};

// The Measure segment has no case and gives the empty text; Report_Segment_Time writes its
// duration as a number and does not ask for a text.
const char* SegmentText(KORA_SEGMENT_TYPE segment) {
    switch (segment) {
        case KORA_SEGMENT_START_CALL:
            return "Start_Call";
        case KORA_SEGMENT_TX_FREQ_ADJUST:
            return "Tx_Freq_Adjust";
        case KORA_SEGMENT_END_CALL:
            return "End_Call";
        default:
            return "";
    }
}

// The command text and type text of a command kind; kinds 7 and 9 have a
// type text of the step (empty here).
struct CommandTexts {
    // Both pointers refer to string literals, so a copy of the struct owns nothing and stays
    // valid.
    const char* command;
    const char* type;
};
// Report_Command_Time fills in the two empty type texts from the inputs. A kind without a case
// still gets its data set, with "unknown" in both texts.
CommandTexts CommandTextsOf(KORA_FTM_RFT_CMD_TYPE kind) {
    switch (kind) {
        case KORA_FTM_RFT_CMD_RRA:
            return {"RRA", "Query"};
        case KORA_FTM_RFT_CMD_RADIO_CONFIGURE:
            return {"Radio_Configure", "Configure"};
        case KORA_FTM_RFT_CMD_TX_ON:
            return {"Tx_Control", "Tx_On"};
        case KORA_FTM_RFT_CMD_TX_OFF:
            return {"Tx_Control", "Tx_Off"};
        case KORA_FTM_RFT_CMD_RX_MEASURE:
            return {"Rx_Measure", ""};
        case KORA_FTM_RFT_CMD_RX_FREQ_ERROR:
            return {"Rx_Measure", "Rx_Freq_Error"};
        case KORA_FTM_RFT_CMD_TX_MEASURE:
            return {"Tx_Measure", ""};
        case KORA_FTM_RFT_CMD_WAIT:
            return {"Wait", "Wait_Time"};
        case KORA_FTM_RFT_CMD_DROP_RADIO:
            return {"Radio_Configure", "Drop_Radio"};
        case KORA_FTM_RFT_CMD_START_TECH:
            return {"Radio_Configure", "Start_Tech"};
        case KORA_FTM_RFT_CMD_STOP_TECH:
            return {"Radio_Configure", "Stop_Tech"};
        default:
            return {"unknown", "unknown"};
    }
}

}  // namespace

// Returns true when there is nothing to report: no logger, no active record, no commands or a
// total that is not above zero. False comes only from a Measure segment whose commands leave no
// time over.
bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Command_Execution_Time() {
    // 1. Without a result logger there is no test to write.
    bool result = true;
    int handle = -1;
    KORA_XML_Logger* logger = GetXML_Logger();
    if (logger == nullptr) {
        return true;
    }
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;

    // 2.
    RefreshUplinkRBs(&m_LogServicesHelper, in.m_CarrierData[0]);

    // 3. A copy of the active record: what a report of it writes is fixed here.
    KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* active = ActiveMobileRecord("Report_Command_Execution_Time");
    // The null test must come first, since the second half reads the record.
    if (active == nullptr || active->m_CmdExeTimes.empty()) {
        return true;
    }
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile record = *active;
    // Precondition: m_ActiveCarrier is a valid carrier index. Report_Mobile returns early for any
    // other index before it calls this method.
    const KORA_SUB6_CC_Data& block = in.m_CarrierData[in.m_ActiveCarrier];

    // 4. to 7. The description of the step.
    m_ULModulationName = Formatted(&AlgorithmIDs::ModulationTypeToName, in.m_ULModulationType);
    const std::string waveform = Formatted(&AlgorithmIDs::WaveformTypeToName, block.m_OfdmType);
    // Local copies, so that the sensitivity allocation below changes the description only.
    // Report_Header_Mobile writes the same allocation into the block itself and therefore needs it
    // put back.
    std::uint16_t rbStart = block.m_ULRBStart;
    std::uint16_t rbCount = block.m_ULRBNumberOf;
    if (block.m_MeasEstSen) {
        FM::KORA_UTIL_NR_RBConfig_for_Sensitivity(block.m_Band, block.m_Bandwidth, block.m_SubCarrierSpacing,
                                                  &rbStart, &rbCount);
    }
    // The same flag goes on to Report_Segment_Time, where it picks the label, so "PtAChan" or
    // "DlCenterChan" in the label matches the channel written here.
    const std::uint32_t channel = in.m_ApplyPointAChannel ? block.m_DLPointAChannel : block.m_DLChannel;
    // snprintf cuts a longer text and still ends it with a null. A band value of 78, channel
    // 620000, 30 kHz and 50 RBs from RB 3 begin the text with "n78_620000_30KHz_50@3_".
    char description[kDescriptionSize];
    // The count comes before the start ("<count>@<start>").
    std::snprintf(description, sizeof description, "n%d_%d_%dKHz_%d@%d_%s_PUSCH_%.1f_%0.1f_%s_%s",
                  static_cast<int>(block.m_Band), static_cast<int>(channel),
                  static_cast<int>(FM::KORA_UTIL_NR_SCS_Enum_to_KHz(block.m_SubCarrierSpacing)),
                  static_cast<int>(rbCount), static_cast<int>(rbStart), m_ULModulationName.c_str(),
                  block.m_ULPower, block.m_DLPower, ChainMaskText(block.m_SelectedRxChainMask, kChainTexts),
                  waveform.c_str());

    // 8. One data set per command; only the first can fail.
    if (record.m_TotalCmdExeTime > 0.0) {
        // Opened once, ahead of the loop, so that the commands share one test. A total of zero, or
        // one that is no number, skips this block and leaves no empty test behind.
        logger->BeginTest("NR5G_CommandExecutionTime", kCommandTimeTest, 0);
        logger->SetTestDescription("NR5G Command Execution Time");
        logger->AddDataSet("CommandTestTimes");
        m_LogServicesHelper.Log("RFDAX NR5G Execution Time Segment ID = %d, Totol Test Time= %0.3f ms",
                                static_cast<int>(GetAlgorithmSegmentID()), record.m_TotalCmdExeTime);
        bool first = true;
        for (const KORA_Command_Execution_Time_Type& entry : record.m_CmdExeTimes) {
            // Report_Segment_Time overwrites the handle it is given. Later data sets put theirs
            // into scratch, so handle keeps the value of the first one, which Report_Command_Time
            // receives for every command.
            int scratch = -1;
            const bool segmentOk = Report_Segment_Time(logger, description, first ? handle : scratch, first,
                                                       in.m_ApplyPointAChannel, entry.m_Segment);
            // The call stands on its own line, ahead of the &&, so a failed first data set cannot
            // stop the later ones from being written.
            result = result && segmentOk;
            Report_Command_Time(logger, entry, handle);
            first = false;
        }
    }

    // 9.
    if (!result) {
        // The flag is set here because Report_Mobile does not fold this result into its own
        // verdict.
        SetFailFlag(m_pDevice, m_LogServicesHelper, "Report_Command_Execution_Time");
    }
    return result;
}

bool KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Segment_Time(KORA_XML_Logger* logger,
                                                                const char* description, int& handle,
                                                                bool first, bool pointAChannel,
                                                                KORA_SEGMENT_TYPE segment) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const char* label =
        pointAChannel
            ? "Description(Band_PtAChan_SCS_StartRB@NumRB_ModSch_RMC_TxPower_RxPower_Chain_OFDM)"
            : "Description(Band_DlCenterChan_SCS_StartRB@NumRB_ModSch_RMC_TxPower_RxPower_Chain_OFDM)";
    // The total is read from the active record again, not from the caller's copy. Without a record
    // it counts as 0.0, which leaves the whole segment duration as the delta.
    const KORA_Algorithm_Vantor_SUB6_Outputs_Mobile* record = ActiveMobileRecord("Report_Segment_Time");
    const double total = record != nullptr ? record->m_TotalCmdExeTime : 0.0;
    // Only this segment has a duration in milliseconds to hold the total against; for the others
    // the delta is "N/A" and the result stays true.
    const bool measurement = segment == KORA_SEGMENT_MEASURE;

    bool result = true;
    // Without a logger the handle becomes -1, and the direct logger calls below need their own
    // null checks; the result is still worked out.
    handle = logger != nullptr ? logger->BeginDataSet() : -1;
    const ResultLog out(logger);
    if (first) {
        out.IntParameter(FunctionalIDs::SegmentID.displayName, static_cast<int>(GetAlgorithmSegmentID()), "");
        if (logger != nullptr) {
            logger->AddTextParameterNoUnit(label, description != nullptr ? description : "", 0, 10);
        }
        if (measurement) {
            out.IntParameter("SegmentDuration", static_cast<int>(in.m_SegmentDurationMs), "ms");
        } else {
            out.TextParameter("SegmentDuration", SegmentText(segment), "ms");
        }
        out.DoubleResult("Total Execution Time", total, "ms");
        if (measurement) {
            // In double: a total that uses the whole segment, or is no number,
            // leaves no time and fails.
            const double delta = static_cast<double>(in.m_SegmentDurationMs) - total;
            // The test is strict, though the logged low limit is 0.0: a 500 ms segment with 420.5
            // ms of commands leaves 79.5 ms and passes, while a total of exactly 500 ms leaves 0.0
            // and fails.
            result = delta > 0.0;
            out.DoubleResult("Test Time Delta", delta, "ms");
            out.LowLimit(0.0);
            out.PassFail(result);
        } else {
            out.TextResult("Test Time Delta", "N/A", "ms");
            out.TextLowLimit("-");
        }
    } else {
        // The same items in the same order as in the first data set, so an item added to one
        // branch needs its counterpart in the other.
        out.TextParameter(FunctionalIDs::SegmentID.displayName, "-", "");
        if (logger != nullptr) {
            logger->AddTextParameterNoUnit(label, "-", 0, 10);
        }
        out.TextParameter("SegmentDuration", "-", "ms");
        out.TextResult("Total Execution Time", "-", "ms");
        out.TextResult("Test Time Delta", "-", "ms");
        out.TextLowLimit("-");
    }
    out.VerdictWithValidity(result, true);
    return result;
}

void KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Command_Time(KORA_XML_Logger* logger,
                                                                KORA_Command_Execution_Time_Type entry,
                                                                int handle) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    const CommandTexts texts = CommandTextsOf(entry.m_CmdType);
    std::string type = texts.type;
    // The self-test mode matters only when sensitivity is measured; a plain level measurement is
    // "Rx_Level" in either mode.
    if (entry.m_CmdType == KORA_FTM_RFT_CMD_RX_MEASURE) {
        type = "Rx_Level";
        if (in.m_MeasEstSen) {
            type = m_pInputsBase->m_RxSelfTestMode == KORA_RX_SELF_TEST_MODE_OFF ? "Est_Sen"
                                                                                 : "Est_Sen - No Tone";
        }
    } else if (entry.m_CmdType == KORA_FTM_RFT_CMD_TX_MEASURE) {
        // The order of this table is the order of the names in the type text.
        const std::pair<bool, const char*> enabled[] = {{in.m_SelfTestMeasULPower, "POWER"},
                                                        {in.m_SelfTestMeasEvm, "EVM"},
                                                        {in.m_SelfTestMeasAclr, "ACLR"},
                                                        {in.m_SelfTestMeasVswr, "VSWR"},
                                                        {in.m_SelfTestMeasSpecFlat, "SPECTRAL_FLATNESS"},
                                                        {in.m_SelfTestMeasObw, "OBW"},
                                                        {in.m_SelfTestMeasSem, "SEM"}};
        // The type starts empty for this kind, so the comma goes only between names: power and
        // ACLR enabled give "POWER,ACLR", and nothing enabled leaves it empty.
        for (const auto& [on, name] : enabled) {
            if (on) {
                type += type.empty() ? name : std::string(",") + name;
            }
        }
    }
    const ResultLog out(logger);
    out.TextResult("Commands", texts.command, "");
    out.TextResult("Type", type, "");
    out.DoubleResult("Execution Time", entry.m_TimeMs, "ms");
    // Ends the data set that Report_Segment_Time began, so no item of this command may be written
    // after it.
    out.EndDataSet(handle);
}
