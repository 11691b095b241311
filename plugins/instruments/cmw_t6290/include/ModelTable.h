#pragma once
// Everything that differs between the CMW and the T6290 plug-in, as one row per
// tester model: names given to the host, texts and numbers of messages, which
// checks run, counts and flags. The code reads kModel, the row of the plug-in
// being built (ModelNames.h); a difference between the testers is a field of
// this table, never a test of the model in the code.
//
// Adding a difference: a field in ModelRow (grouped by the part of the plug-in
// that reads it), a value in both rows, and, for a message format, a
// static_assert on its conversions below.

#include <string_view>

#include "AlgorithmState.h"
#include "InstrumentModels.h"
#include "InstrumentText.h"
#include "ListTexts.h"
#include "ModelNames.h"
#include "TesterIdentity.h"

namespace cmw_t6290 {

// The activation of a correction table on a port, appended to the table's
// creation ("%s" the text so far, then the port and the table name; null: no
// write) and the check number of its message, per direction.
struct TableActivation {
    const char* tx;
    int txCheck;
    const char* rx;
    int rxCheck;
};

struct ModelRow {
    // ---- entry, factory and state: the model's row of the shared frame
    const kora::instrument::InstrumentModel& frame;
    const char* deviceType;  // the factory manager's device type
    const char* factoryKey;  // session key of the factory; null: a new factory per call, anonymous

    // ---- shared state
    const char* stateKey;  // session key of the state object

    // ---- class-qualified names in messages
    const char* sequenceControlClass;
    const char* programsClass;

    // ---- sequence control
    int configureResetCheckNumber;  // the number of "Error [%s],%s, %d " after the status reset
    // The tester check of Initialize, and the one of Configure.
    void (*initializeTesterCheck)(TesterCheck&);
    void (*configureTesterCheck)(TesterCheck&);
    // The start-up reset counts the tester as having the NR sub-6 option (its
    // flag stands for it in the duplex-text and SET steps of the list set-up).
    bool nrSub6OptionAssumed;

    // ---- programs
    const char* errorCheckFailureFormat;  // SUB6_TE_Error_Check: answer, qualified name, line

    // ---- Measure
    int modulationCountFullDuty;     // the modulation statistic count with a full duty cycle
    int modulationCountPartialDuty;  // and with any other

    // ---- RF ports: the switch unit's commands
    const char* usageAllFormat;             // group, the eight usages
    const char* usageOneFormat;             // the text so far, a connector
    const char* connectionModeMeasurement;  // the measurement's connection list
    const char* connectionModeGenerator;    // and the generator's (a second write)
    const char* segmentConnectionFormat;    // segment, analyzer connector
    const char* segmentUsageFormat;         // the text so far, segment, usage list

    // ---- path-loss tables
    const char* tableCreateName;  // the writer's name in its messages
    int noPathLossDataNumber;     // the number of "No valid path loss data: %s,%d"
    TableActivation activationCmwH1;
    TableActivation activationSwitchUnit;
    TableActivation activationNoSwitchUnit;

    // ---- texts
    const char* modulationText4;  // the mnemonic of modulation 4 (null: none)

    // ---- start configuration
    const char* startConfigureName;  // the program's name in its messages
    // The first waveform folder is taken when this flag of the state is set.
    bool AlgorithmState::*waveformFolderFlag;
    const char* waveformFolderFlagged;  // "%s" the file name
    const char* waveformFolderOther;
    int unknownBandwidthLine;
    // The generator plays the waveform file (ARB) when "NR_RF_GEN_ENABLE_WAVEFORM"
    // is on, and its file is checked; otherwise it sends CW (and the set-up
    // ignores the switch).
    bool arbGenerator;
    const char* modulationExceptions;  // "ON" / "OFF" of MOEX
    bool firmware38PlcMode;            // ":CONF:NRS:MEAS:LIST:PLC:MODE GLOB;" with the firmware 3.8 flag
    bool nsValueAndSlot;               // NSV and MSL in the measurement set-up

    // ---- list configuration
    const char* generatorEntryFormat;  // segment, level, segment, frequency (MHz), segment, modulation
    const char* generatorOnlyFormat;   // segment, level, segment, frequency (MHz), segment, duration (ms)
    bool generatorOnlyModulation;      // the Rx generator entry computes its CW and adds its MOD
    bool retriggerFromInputs;          // "NR_ACTION_MEV_RETRIGGER" (else "OFF")
    bool countsSubframes;              // keeps the subframe total
    double (*levelFloor)(int bandwidthKhz);
    CwSetting (*txStartedCw)(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs);
    std::string (*segmentSetPart)(const SegmentSet& set);
    std::string (*segmentPowerPart)(int segment, int count, bool minimumPower);

    // ---- running the lists
    bool logsListCounts;                   // the subframe total and segment number beside the totals
    int segmentNumberLimit;                // the most segments a list takes (0: no check)
    const char* generatorListStartFormat;  // the segment total
    const char* generatorListSecondBlock;
    const char* abortShortBlock;            // without "NR_ACTION_RF_GEN_OFF"
    const char* fetchStatusCompleteFormat;  // queries, milliseconds
    const char* fetchStatusTimeoutFormat;   // the time limit (ms)
    const char* fetchStatusNoAnswerFormat;  // the query that got no answer

    // ---- results
    bool uePowerMonitor;  // the UE power from the power monitor (else three power queries)

    // ---- frequency offset of the Init step
    bool initOptionCheck;                // the NR sub-6 option reported before a single measurement
    bool initPortUsage;                  // the switch unit's usage set after the single measurement's reset
    bool initReliabilityMessage;         // a failed single measurement is logged
    bool initTriggerFollowsDutyCycle;    // 'IF Power' for a partial duty cycle
    bool initGeneratorOff;               // the single measurement's block turns the generator off
    const char* initFrequencyFormat;     // the single measurement's RF frequency (MHz)
    const char* initListFrequencyFormat;  // the list segment's UL frequency (MHz)
};

inline constexpr ModelRow kRohdeSchwarzCmw{
    .frame = kora::instrument::kCmwModel,
    .deviceType = kora::instrument::kCmwModel.deviceType,
    .factoryKey = kora::instrument::kCmwModel.factoryKey,
    .stateKey = kora::instrument::kCmwModel.stateKey,
    .sequenceControlClass = "KORA_Device_RohdeSchwarz_CMW_Algorithms_SUB6_Common_SequenceControl",
    .programsClass = "KORA_Device_RohdeSchwarz_CMW_Algorithms_Utility_SUB6",
    .configureResetCheckNumber = 359,
    .initializeTesterCheck = &CmwOptionAndIdentityCheck,
    .configureTesterCheck = &NoTesterCheck,
    .nrSub6OptionAssumed = false,
    .errorCheckFailureFormat = "CMW Error [%s], %s %d",
    .modulationCountFullDuty = 3,
    .modulationCountPartialDuty = 1,
    .usageAllFormat = "CONFigure:GPRF:GEN:CMWS:USAGe:TX:ALL %s,%s;",
    .usageOneFormat = "%s:CONFigure:GPRF:GEN:CMWS:USAGe:TX %s, ON;",
    .connectionModeMeasurement = "CONF:NRS:MEAS:MEV:LIST:CMWS:CMOD LIST;",
    .connectionModeGenerator = "SOUR:GPRF:GEN:LIST:CMWS:CSET LIST;",
    .segmentConnectionFormat = ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:CMWS:CONN %s;",
    .segmentUsageFormat = "%s:SOUR:GPRF:GEN:LIST:CMWS:USAG:TX %d,%s;",
    .tableCreateName = "KORA_Device_RohdeSchwarz_CMW_Algorithm_State::PathLoss_Table_Create",
    .noPathLossDataNumber = 223,
    .activationCmwH1 = {"%s;:CONF:CMWS:FDC:ACT:TX %s,'%s';*OPC?;:SYST:ERR?;", 248,
                        "%s;:CONF:CMWS:FDC:ACT:RX %s,'%s';*OPC?;:SYST:ERR?;", 282},
    .activationSwitchUnit = {"%s;:CONF:CMWS:FDC:ACT:TX %s,'%s';*OPC?;:SYST:ERR?;", 255,
                             "%s;:CONF:CMWS:FDC:ACT:RX %s,'%s';*OPC?;:SYST:ERR?;", 289},
    .activationNoSwitchUnit = {"%s;:CONF:FDC:ACT %s,'%s', TX;*OPC?;:SYST:ERR?;", 262,
                               "%s;:CONF:FDC:ACT %s,'%s', RX;*OPC?;:SYST:ERR?;", 296},
    .modulationText4 = "BPSK",
    .startConfigureName = "SUB6_Device_RohdeSchwarz_CMW_Algorithms_Start_Configure",
    .waveformFolderFlag = &AlgorithmState::m_OptionCMW_H1,
    .waveformFolderFlagged = "C:\\ProgramData\\Rohde-Schwarz\\CMW\\data\\waveform\\library1\\%s",
    .waveformFolderOther = "D:\\Rohde-Schwarz\\CMW\\data\\waveform\\library1\\%s",
    .unknownBandwidthLine = 2279,
    .arbGenerator = true,
    .modulationExceptions = "OFF",
    .firmware38PlcMode = true,
    .nsValueAndSlot = true,
    .generatorEntryFormat =
        ":SOUR:GPRF:GEN:LIST:RFL %d,%0.3f;:SOUR:GPRF:GEN:LIST:FREQ %d,%0.3fe6;:SOUR:GPRF:GEN:LIST:MOD %d,%s;",
    .generatorOnlyFormat =
        ":SOUR:GPRF:GEN:LIST:RFL %d,%0.3f;:SOUR:GPRF:GEN:LIST:FREQ %d,%0.3fe6;:SOUR:GPRF:GEN:LIST:DTime "
        "%d,%de-3;",
    .generatorOnlyModulation = true,
    .retriggerFromInputs = true,
    .countsSubframes = true,
    .levelFloor = &Bandwidth_Enum_to_Level_Floor,
    .txStartedCw = &CmwTxStartedCw,
    .segmentSetPart = &CmwSegmentSetPart,
    .segmentPowerPart = &CmwSegmentPowerPart,
    .logsListCounts = true,
    .segmentNumberLimit = 2000,
    .generatorListStartFormat =
        ":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST:INCR 'Dwell Time';:SOUR:GPRF:GEN:LIST:STAR 1;"
        ":SOUR:GPRF:GEN:LIST:STOP %d;:SOUR:GPRF:GEN:STAT OFF;*OPC?;:SYST:ERR?;",
    .generatorListSecondBlock = ":SOUR:GPRF:GEN:STAT ON;:SOUR:GPRF:GEN:LIST:ESIN;*OPC?;:SYST:ERR?;",
    .abortShortBlock = "*OPC?;:SYST:ERR?;",
    .fetchStatusCompleteFormat = "CMW FETCH:STATUS queries=%d [%d msec]",
    .fetchStatusTimeoutFormat = "CMW FETCH:STATUS ***DID NOT COMPLETE*** (tMax=%d ms)",
    .fetchStatusNoAnswerFormat = "CMW FETCH:STATUS ***DID NOT COMPLETE*** (no answer to status query %d)",
    .uePowerMonitor = false,
    .initOptionCheck = true,
    .initPortUsage = true,
    .initReliabilityMessage = false,
    .initTriggerFollowsDutyCycle = true,
    .initGeneratorOff = true,
    .initFrequencyFormat = ":CONF:NRS:MEAS:RFS:FREQ %0.3fe6;",
    .initListFrequencyFormat = "%6.3fe+6",
};

// The T6290 counts as having the NR sub-6 option: without its flag every start
// and segment configuration would log the missing option and send an empty
// duplex text and "?" in the segment set-up, which no tester takes.
inline constexpr ModelRow kWelzekT6290{
    .frame = kora::instrument::kT6290Model,
    .deviceType = kora::instrument::kT6290Model.deviceType,
    .factoryKey = kora::instrument::kT6290Model.factoryKey,
    .stateKey = kora::instrument::kT6290Model.stateKey,
    .sequenceControlClass = "KORA_Device_Welzek_T6290_Algorithms_SUB6_Common_SequenceControl",
    .programsClass = "KORA_Device_Welzek_T6290_Algorithms_Utility_SUB6",
    .configureResetCheckNumber = 86,
    .initializeTesterCheck = &T6290StartupReset,
    .configureTesterCheck = &T6290IdentityLogging,
    .nrSub6OptionAssumed = true,
    .errorCheckFailureFormat = "T6290D Error [%s], %s %d",
    .modulationCountFullDuty = 3,
    .modulationCountPartialDuty = 3,
    .usageAllFormat = "CONFigure:GPRF:GEN:USAGe:TX:ALL %s,%s;",
    .usageOneFormat = "%s:CONFigure:GPRF:GEN:USAGe:TX %s, ON;",
    .connectionModeMeasurement = "CONF:NRS:MEAS:MEV:LIST:CMOD LIST;",
    .connectionModeGenerator = "SOUR:GPRF:GEN:LIST:CSET LIST;",
    .segmentConnectionFormat = ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:CONN %s;",
    .segmentUsageFormat = "%s:SOUR:GPRF:GEN:LIST:USAG:TX %d,%s;",
    .tableCreateName = "KORA_Device_Welzek_T6290_Algorithm_State::PathLoss_Table_Create",
    .noPathLossDataNumber = 222,
    // The T6290 state never has the CMW-H1 flag; its row is the switch unit's.
    .activationCmwH1 = {"%s;:CONF:FDC:ACT:TX %s,'%s';*OPC?;:SYST:ERR?;", 249,
                        "%s;:CONF:FDC:ACT:RX %s,'%s';*OPC?;:SYST:ERR?;", 277},
    .activationSwitchUnit = {"%s;:CONF:FDC:ACT:TX %s,'%s';*OPC?;:SYST:ERR?;", 249,
                             "%s;:CONF:FDC:ACT:RX %s,'%s';*OPC?;:SYST:ERR?;", 277},
    .activationNoSwitchUnit = {nullptr, 255, nullptr, 282},
    .modulationText4 = nullptr,
    .startConfigureName = "SUB6_Device_Welzek_T6290_Algorithms_Start_Configure",
    .waveformFolderFlag = &AlgorithmState::m_SwitchUnit,
    .waveformFolderFlagged = "C:\\ProgramData\\welzek\\t6290\\data\\waveform\\library1A\\%s",
    .waveformFolderOther = "D:\\welzek\\t6290\\data\\waveform\\library1A\\%s",
    .unknownBandwidthLine = 2030,
    .arbGenerator = false,
    .modulationExceptions = "ON",
    .firmware38PlcMode = false,
    .nsValueAndSlot = false,
    .generatorEntryFormat =
        ":SOUR:GPRF:GEN:LIST:RFL %d,%0.2f;:SOUR:GPRF:GEN:LIST:FREQ %d,%0.2fe6;:SOUR:GPRF:GEN:LIST:MOD %d,%s;",
    .generatorOnlyFormat =
        ":SOUR:GPRF:GEN:LIST:RFL %d,%0.2f;:SOUR:GPRF:GEN:LIST:FREQ %d,%0.2fe6;:SOUR:GPRF:GEN:LIST:DTime "
        "%d,%de-3;",
    .generatorOnlyModulation = false,
    .retriggerFromInputs = false,
    .countsSubframes = false,
    .levelFloor = &T6290LevelFloor,
    .txStartedCw = &T6290TxStartedCw,
    .segmentSetPart = &T6290SegmentSetPart,
    .segmentPowerPart = &T6290SegmentPowerPart,
    .logsListCounts = false,
    .segmentNumberLimit = 0,
    .generatorListStartFormat =
        ":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST:INCR 'Dwell Time';:SOUR:GPRF:GEN:LIST:STAR 1;"
        ":SOUR:GPRF:GEN:LIST:STOP %d;:SOUR:GPRF:GEN:STAT ON;*OPC?;:SYST:ERR?;",
    .generatorListSecondBlock = ":SOUR:GPRF:GEN:LIST:ESIN;*OPC?;:SYST:ERR?;",
    .abortShortBlock = ":ABORT:NRS:MEAS:MEV;*OPC?;:SYST:ERR?;",
    .fetchStatusCompleteFormat = "T6290 FETCH:STATUS queries=%d [%d msec]",
    .fetchStatusTimeoutFormat = "T6290 FETCH:STATUS ***DID NOT COMPLETE*** (tMax=%d ms)",
    .fetchStatusNoAnswerFormat = "T6290 FETCH:STATUS ***DID NOT COMPLETE*** (no answer to status query %d)",
    .uePowerMonitor = true,
    .initOptionCheck = false,
    .initPortUsage = false,
    .initReliabilityMessage = true,
    .initTriggerFollowsDutyCycle = false,
    .initGeneratorOff = false,
    .initFrequencyFormat = ":CONF:NRS:MEAS:RFS:FREQ %0.2fe6;",
    .initListFrequencyFormat = "%6.2fe+6",
};

#if defined(KORA_CMW_T6290_MODEL_CMW)
inline constexpr const ModelRow& kModel = kRohdeSchwarzCmw;
#else
inline constexpr const ModelRow& kModel = kWelzekT6290;
#endif

// The row's class names are the ones this build gives its classes.
static_assert(std::string_view(kModel.frame.factoryClass) == KORA_CT_TEXT(KORA_CT_CLASS(AlgorithmFactory)));
static_assert(std::string_view(kModel.frame.stateClass) == KORA_CT_TEXT(KORA_CT_CLASS(Algorithm_State)));
static_assert(std::string_view(kModel.programsClass) == KORA_CT_TEXT(KORA_CT_CLASS(Algorithms_Utility_SUB6)));
static_assert(std::string_view(kModel.sequenceControlClass) ==
              KORA_CT_TEXT(KORA_CT_CLASS(Algorithms_SUB6_Common_SequenceControl)));

// The formats of both rows take the arguments their callers pass.
static_assert(kora::instrument::FormatConversions(kRohdeSchwarzCmw.errorCheckFailureFormat) == "ssd");
static_assert(kora::instrument::FormatConversions(kWelzekT6290.errorCheckFailureFormat) == "ssd");
static_assert(kora::instrument::FormatConversions(kModel.usageAllFormat) == "ss");
static_assert(kora::instrument::FormatConversions(kModel.usageOneFormat) == "ss");
static_assert(kora::instrument::FormatConversions(kModel.segmentConnectionFormat) == "ds");
static_assert(kora::instrument::FormatConversions(kModel.segmentUsageFormat) == "sds");
static_assert(kora::instrument::FormatConversions(kModel.waveformFolderFlagged) == "s");
static_assert(kora::instrument::FormatConversions(kModel.waveformFolderOther) == "s");
static_assert(kora::instrument::FormatConversions(kModel.generatorEntryFormat) == "dfdfds");
static_assert(kora::instrument::FormatConversions(kModel.generatorOnlyFormat) == "dfdfdd");
static_assert(kora::instrument::FormatConversions(kModel.generatorListStartFormat) == "d");
static_assert(kora::instrument::FormatConversions(kModel.generatorListSecondBlock).empty());
static_assert(kora::instrument::FormatConversions(kModel.fetchStatusCompleteFormat) == "dd");
static_assert(kora::instrument::FormatConversions(kModel.fetchStatusTimeoutFormat) == "d");
static_assert(kora::instrument::FormatConversions(kModel.fetchStatusNoAnswerFormat) == "d");
static_assert(kora::instrument::FormatConversions(kModel.initFrequencyFormat) == "f");
static_assert(kora::instrument::FormatConversions(kModel.initListFrequencyFormat) == "f");
// An activation takes the text so far, the port and the table name (or is none).
constexpr bool ActivationFormatFits(const char* format) {
    return format == nullptr || kora::instrument::FormatConversions(std::string_view(
                                    format, std::char_traits<char>::length(format))) == "sss";
}
static_assert(ActivationFormatFits(kModel.activationCmwH1.tx) &&
              ActivationFormatFits(kModel.activationCmwH1.rx));
static_assert(ActivationFormatFits(kModel.activationSwitchUnit.tx) &&
              ActivationFormatFits(kModel.activationSwitchUnit.rx));
static_assert(ActivationFormatFits(kModel.activationNoSwitchUnit.tx) &&
              ActivationFormatFits(kModel.activationNoSwitchUnit.rx));

}  // namespace cmw_t6290
