// The generator list and the multi-evaluation (MELM) list: the set-up at the
// start of a sequence and one segment per Measure step.
#include "ListConfigure.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "AnswerNumbers.h"
#include "InstrumentPrograms.h"
#include "InstrumentText.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "KORA_Utility_Vantor_PathLossUtility_SUB6.h"
#include "ListTexts.h"
#include "ModelTable.h"
#include "PathLossTables.h"
#include "Ports.h"

namespace cmw_t6290 {

// An index outside 0 to 9, such as -1 or 10, falls back to block 0, so the array is not read out
// of bounds. The reference points into the inputs and is valid only as long as they are.
const KORA_SUB6_CC_Data& ActiveBlock(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    const int active = inputs.m_ActiveCarrier;
    return inputs.m_CarrierData[active >= 0 && active < 10 ? active : 0];
}

// The writable twin, with the same fallback: a write through it changes the caller's inputs. The
// generator-only configure uses it to keep the CW level.
KORA_SUB6_CC_Data& ActiveBlock(KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    const int active = inputs.m_ActiveCarrier;
    return inputs.m_CarrierData[active >= 0 && active < 10 ? active : 0];
}

// The mode is checked before the option, so an unknown mode logs one error, not two. The caller
// learns of a refusal only by getting its own fallback text back.
std::string DuplexText(const AlgorithmState& state, const KORA_LogServicesHelper& log, int duplexMode,
                       const char* fallback) {
    if (duplexMode != 0 && duplexMode != 1) {
        log.Error(0, "unknown 5GNR Sub6 Duplexing Mode");
        return fallback;
    }
    if (!state.m_OptionKM6000) {
        log.Error(0, "5GNR Sub6 KM6000 Software Option is NOT available");
        return fallback;
    }
    return duplexMode == 0 ? "FDD" : "TDD";
}

const char* Switch(bool on) {
    return on ? "ON" : "OFF";
}

// Uplink power alone switches the modulation measurement on, except in the minimum-power case,
// where the segment power part is switched on instead. The other five measurements need modulation
// results in both cases.
bool ModulationOn(const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    const bool powerViaModulation = in.m_MeasULPower && !MinimumPowerCase(in);
    return powerViaModulation || in.m_MeasTxFreqError || in.m_MeasTxEvm || in.m_MeasTxOrigOffset ||
           in.m_MeasTxIbe || in.m_MeasTxSpecFlatness;
}

// On a model without the ARB generator this is true whatever the waveform switch says, so the "no
// waveform" CW case of ChooseGeneratorEntry arises on ARB models only.
bool WaveformPlayed(const KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    return !kModel.arbGenerator || inputs.m_RFGenEnableWaveform;
}

// To be asked before a path is formatted into a command, where it stands between single quotes: a
// quote in it would end the file name early and the rest would be read as commands.
bool WaveformPathSendable(const std::string& path) {
    return kora::instrument::IsCommandSafeText(path);
}

}  // namespace cmw_t6290

using namespace cmw_t6290;
using kora::instrument::FormatTableText;
using kora::instrument::FormatText;

namespace {

// Only logs; the callers turn the refusal into their own false result.
void RefusedPath(const KORA_LogServicesHelper& log, const std::string& path) {
    log.Error(
        0,
        "Waveform file path refused (it holds a quote, ';' or a control character), no generator set-up "
        "sent: %s",
        path.c_str());
}

// The generator's ARB set-up inside the measurement block, with the file.
std::string ArbGeneratorPrefix(const AlgorithmState& state, const std::string& path) {
    // Ends in ';' and asks for no answer, because it is put in front of the measurement block,
    // whose closing query covers both. The list mode and the generator output are left off here.
    return FormatText(
        ":ROUT:GPRF:GEN:SCEN:SAL %s,%s;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM ARB;"
        ":SOUR:GPRF:GEN:ARB:FILE '%s';:SOUR:GPRF:GEN:ARB:REP CONT;:SOUR:GPRF:GEN:ARB:CYCL 1;"
        ":TRIG:GPRF:GEN:ARB:RETR ON;:TRIG:GPRF:GEN:ARB:AUT ON;:TRIG:GPRF:GEN:ARB:SEGM:MODE CSE;"
        ":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST OFF;:SOUR:GPRF:GEN:STAT OFF;",
        state.m_GeneratorConnectorGroup, state.m_TxConverter, path.c_str());
}

// The generator's CW set-up inside the measurement block.
std::string CwGeneratorPrefix(const AlgorithmState& state) {
    // The ARB prefix with CW as baseband mode and no file command; the ARB repetition and trigger
    // settings are still sent.
    return FormatText(
        ":ROUT:GPRF:GEN:SCEN:SAL %s,%s;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM CW;"
        ":SOUR:GPRF:GEN:ARB:REP CONT;:SOUR:GPRF:GEN:ARB:CYCL 1;:TRIG:GPRF:GEN:ARB:RETR ON;"
        ":TRIG:GPRF:GEN:ARB:AUT ON;:TRIG:GPRF:GEN:ARB:SEGM:MODE CSE;:SOUR:GPRF:GEN:LIST:REP SING;"
        ":SOUR:GPRF:GEN:LIST OFF;:SOUR:GPRF:GEN:STAT OFF;",
        state.m_GeneratorConnectorGroup, state.m_TxConverter);
}

// The generator set-up of its own, in CW.
std::string CwGeneratorBlock(const AlgorithmState& state) {
    // Unlike the two prefixes it closes with its own "*OPC?;:SYST:ERR?;", so OpcErrBlock can send
    // it alone, and it leaves the list mode on.
    return FormatText(
        ":ROUT:GPRF:GEN:SCEN:SAL %s,%s;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM CW;"
        ":SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST ON;:SOUR:GPRF:GEN:STAT OFF;"
        "*OPC?;:SYST:ERR?;",
        state.m_GeneratorConnectorGroup, state.m_TxConverter);
}

// The result of ChooseGeneratorEntry. The cw member holds a chosen setting only when cwTaken is
// true, so test the flag before using it.
struct GeneratorEntry {
    double frequencyMHz;
    double levelDbm;
    bool modulated;
    bool cwTaken;  // the CW after the handset's transmitter started
    CwSetting cw;
};

// A segment's generator entry: at the first carrier's DL frequency and the
// active carrier's DL level, modulated, unless a CW is asked for (the
// generator CW switch 1 with the transmitter started, or with the estimated
// sensitivity measured) or the CMW plays no waveform file (a CW offset by
// "NR_DL_CW_OFFSET").
GeneratorEntry ChooseGeneratorEntry(const KORA_Algorithm_Vantor_SUB6_Inputs& in, bool txStarted) {
    const KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    const KORA_SUB6_CC_Data& active = ActiveBlock(in);
    GeneratorEntry entry{first.m_DLFrequencyMHz, active.m_DLPower, true, false, {}};
    const bool cwSwitch = in.m_EquipmentStartMode == 1;
    // This case comes first and so wins when the estimated sensitivity is measured too: the CW's
    // own level then replaces the carrier's.
    if (cwSwitch && txStarted) {
        entry.cw = kModel.txStartedCw(in);
        entry.cwTaken = true;
        entry.modulated = false;
        // The offset is in kHz and the frequency in MHz: a 100 kHz offset on 2140 MHz gives 2140.1
        // MHz.
        entry.frequencyMHz += entry.cw.offsetKhz / 1000.0;
        entry.levelDbm = entry.cw.levelDbm;
    } else if ((cwSwitch && active.m_MeasEstSen) || !WaveformPlayed(in)) {
        // Only the frequency moves here; the active carrier's level stays. As cwTaken stays false,
        // the generator-only configure does not write anything back to the inputs.
        entry.modulated = false;
        entry.frequencyMHz += in.m_DLCwOffset / 1000.0;
    }
    return entry;
}

}  // namespace

// Sends one block, or two when an ARB model plays no waveform: then the generator's CW block goes
// first on its own. With the Rx self-test on, no generator command is sent at all. The result is
// true only if each exchange passed and no path was refused.
bool InstrumentPrograms::SUB6_Start_Configure(State& state, KORA_LogServicesHelper log, Cache* /*cache*/,
                                              Inputs* inputs, const std::string& waveformPath,
                                              const std::string& duplex, const std::string& triggerMode,
                                              bool rxSelfTestOn) {
    const Inputs& in = *inputs;
    const KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    bool ok = true;
    std::string prefix;
    if (!rxSelfTestOn) {
        if (!kModel.arbGenerator) {
            prefix = CwGeneratorPrefix(state);
        } else if (in.m_RFGenEnableWaveform) {
            if (WaveformPathSendable(waveformPath)) {
                prefix = ArbGeneratorPrefix(state, waveformPath);
            } else {
                // A refused path does not stop the set-up: the measurement block still goes out,
                // with an empty prefix, and the function returns false at its end.
                RefusedPath(log, waveformPath);
                ok = false;
            }
        } else {
            // No waveform: the segments' generator entries are CW, which needs
            // the generator routed and in CW mode first.
            ok = OpcErrBlock(state, log, CwGeneratorBlock(state), "SUB6_Start_Configure");
        }
    }
    // Zeroed because Bandwidth_Enum_to_String writes nothing for a bandwidth it does not know; the
    // text is then empty instead of undefined.
    char bandwidth[kMnemonicSize] = {};
    Bandwidth_Enum_to_String(first.m_Bandwidth, bandwidth);
    // The list starts from a full allocation: this count goes into the PUSC command with start RB
    // 0. Each measurement segment later sets its own count and start.
    const int fullRbs = KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_FR1_GetMaxRBNumber(
        first.m_Bandwidth, first.m_OfdmType, first.m_SubCarrierSpacing);
    // The prefix stands first, so the generator is routed and switched off before the measurement
    // commands of the same block are read.
    std::string block = FormatText(
        "%s:CONF:NRS:MEAS:MEV:DMOD %s;:ROUT:NRS:MEAS:SCEN:SAL %s,%s;:CONF:NRS:MEAS:BAND OB%d;"
        ":CONF:NRS:MEAS:MEV:BWC %s,%s;:CONF:NRS:MEAS:MEV:DFTP %s;:CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;",
        prefix.c_str(), duplex.c_str(), state.m_AnalyzerPort, state.m_RxConverter,
        static_cast<int>(first.m_Band), SpacingText(first.m_SubCarrierSpacing), bandwidth,
        Switch(first.m_OfdmType == 3));
    if (kModel.firmware38PlcMode && state.m_Firmware38)
        block += ":CONF:NRS:MEAS:LIST:PLC:MODE GLOB;";
    block += FormatText(
        ":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:PUSC AUTO,A,OFF,%d,0,14,0,T1,SING,0,3;"
        ":CONF:NRS:MEAS:RFS:EATT 0.0;:CONF:NRS:MEAS:RFS:UMAR %0.2f;:CONF:NRS:MEAS:MEV:SCON NONE;"
        ":CONF:NRS:MEAS:MEV:NVF OFF;:CONF:NRS:MEAS:MEV:SCO:MOD 5;:CONF:NRS:MEAS:MEV:SCO:SPEC:ACLR 5;"
        ":CONF:NRS:MEAS:MEV:SCO:SPEC:SEM 5;:CONF:NRS:MEAS:MEV:MOEX %s;:CONF:NRS:MEAS:MEV:LIST ON;"
        ":CONF:NRS:MEAS:MEV:TOUT 0;",
        fullRbs, in.m_ULPowerRefHeadroom, kModel.modulationExceptions);
    if (kModel.nsValueAndSlot)
        block += FormatText(":CONF:NRS:MEAS:MEV:NSV NS%02d;:CONF:NRS:MEAS:MEV:MSL MS0;",
                            static_cast<int>(in.m_NSValue));
    // The query must stay last: its one answer then speaks for the whole block. OpcErrPassed wants
    // '1' as the first character and '0' as the third, as in "1;0".
    block += FormatText(
        ":TRIG:NRS:MEAS:MEV:SOUR 'IF Power';:TRIG:NRS:MEAS:MEV:SLOP REDG;:TRIG:NRS:MEAS:MEV:SMOD NORM;"
        ":TRIG:NRS:MEAS:MEV:THR %0.2f;:TRIG:NRS:MEAS:MEV:TOUT %0.2f;:TRIG:NRS:MEAS:MEV:MGAP 500E-6;"
        ":TRIG:NRS:MEAS:MEV:DEL 0;:TRIG:NRS:MEAS:MEV:LIST:MODE %s;*OPC?;:SYST:ERR?;",
        in.m_RFAnalyzerTriggerThreshold, in.m_RFAnalyzerTriggerTimeout, triggerMode.c_str());
    // The exchange stands left of && on purpose: with "ok" first, an earlier failure would keep
    // the measurement block from being sent.
    return OpcErrBlock(state, log, std::move(block), "SUB6_Start_Configure") && ok;
}

bool InstrumentPrograms::SUB6_Start_Configure_Setup_GPRFGen_Only(State& state, KORA_LogServicesHelper log,
                                                                 Inputs* inputs,
                                                                 const std::string& waveformPath) {
    // The same choice as in SUB6_Start_Configure, but the generator block stands alone here, so
    // both forms carry their own query and switch the list mode on.
    if (!kModel.arbGenerator || !inputs->m_RFGenEnableWaveform)
        return OpcErrBlock(state, log, CwGeneratorBlock(state), "SUB6_Start_Configure_Setup_GPRFGen_Only");
    // Here a refused path ends the call before anything is sent, as there is no measurement part
    // left to set up.
    if (!WaveformPathSendable(waveformPath)) {
        RefusedPath(log, waveformPath);
        return false;
    }
    return OpcErrBlock(
        state, log,
        FormatText(":ROUT:GPRF:GEN:SCEN:SAL %s,%s;:SOUR:GPRF:GEN:RFS:EATT 0.0;:SOUR:GPRF:GEN:BBM ARB;"
                   ":SOUR:GPRF:GEN:ARB:FILE '%s';:SOUR:GPRF:GEN:LIST:REP SING;:SOUR:GPRF:GEN:LIST ON;"
                   ":SOUR:GPRF:GEN:STAT OFF;*OPC?;:SYST:ERR?;",
                   state.m_GeneratorConnectorGroup, state.m_TxConverter, waveformPath.c_str()),
        "SUB6_Start_Configure_Setup_GPRFGen_Only");
}

// One Measure step: it counts the segment, settles levels, band and duplex text, sends the
// segment's commands, then adds up durations and collects the path loss points. A failed exchange
// does not cut the step short; it is only returned at the end, so the totals stay in step with the
// segment numbers.
bool InstrumentPrograms::KORA_CT_PROGRAM(Algorithms_Measure_Configure)(
    State& state, KORA_LogServicesHelper log, KORA_Device* device, Cache* cache, Inputs* inputs,
    Internals* internals, KORA_PathLossManager* pathLossManager, std::int32_t modulationCount,
    std::int32_t spectrumCount, std::int32_t aclrCount, std::int32_t triggerType, bool rxSelfTestOn,
    bool txStarted) {
    // The segment counts first, so that the lists stay numbered in step with
    // the Measure steps whatever follows.
    ++state.m_SegmentNumber;
    ++state.m_SegmentTotal;
    Segment_Connection_Configure(device, log);

    Inputs& in = *inputs;
    KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    std::string band = FormatText("OB%d", static_cast<int>(first.m_Band));
    const std::string ns = FormatText("NS%02d", static_cast<int>(in.m_NSValue));
    char modulation[kMnemonicSize] = {};
    // As with the bandwidth text, a modulation that is not known leaves the zeroed buffer empty.
    Modulation_Enum_to_String(first.m_ULModulationType, modulation);
    std::string duplex = DuplexText(state, log, first.m_DuplexMode, "?");
    // The count in the inputs replaces the one passed in, so the caller's spectrumCount has no
    // effect.
    spectrumCount = in.m_MeasSemNumAverage;
    const std::string retrigger = Switch(kModel.retriggerFromInputs && in.m_ActionMevRetrigger);

    double downlinkLevel = 0.0;
    double expectedLevel = in.m_ULPowerRefLevel;
    KORA_Utility_Vantor_PathLossUtility_SUB6::ULDL_Limit_Check(pathLossManager, &log, inputs, downlinkLevel,
                                                               expectedLevel);
    // Must come before the configure calls below, which read the generator level from the carrier
    // blocks. Only the first block is written, so with another active carrier the measurement
    // segment's generator level is that carrier's own.
    first.m_DLPower = downlinkLevel;

    // Comes after the limit check and before the command texts, which take band, duplex and uplink
    // frequency from here. The frequency is written into the inputs, so the path loss points below
    // are collected at 3550 MHz as well; the downlink frequency is left alone.
    if (internals != nullptr && internals->m_ForceBand78 == 1) {
        first.m_ULFrequencyMHz = 3550.0;
        band = "OB78";
        duplex = "TDD";
    }

    bool ok = true;
    // Type 0 configures a measurement segment with its generator entry, type 1 the generator
    // alone. With another type, or type 1 during the Rx self-test, nothing is sent and the result
    // stays true, though the segment has been counted.
    if (triggerType == 0) {
        ok = InstrumentPrograms().SUB6_Measurement_Configure(
            state, log, cache, inputs, in.m_TddTxMode, static_cast<std::int32_t>(in.m_SegmentDurationMs),
            duplex, band, ns, expectedLevel, retrigger, modulationCount, modulation, spectrumCount, aclrCount,
            rxSelfTestOn, txStarted);
    } else if (triggerType == 1 && !rxSelfTestOn) {
        // Active carrier's frequency in MHz plus the offset in kHz: 3500 MHz and 500 kHz give
        // 3500.5 MHz. On models with generatorOnlyModulation the callee replaces it by its own
        // choice, based on the first carrier.
        const double frequency = ActiveBlock(in).m_DLFrequencyMHz + in.m_DLCwOffset / 1000.0;
        ok = InstrumentPrograms().SUB6_Measurement_Configure_Setup_GPRFGen_Only(state, log, inputs, frequency,
                                                                                txStarted);
    }

    // The same cast to whole milliseconds as for the segment command, so the totals add up exactly
    // what the tester was told.
    const auto duration = static_cast<std::int32_t>(in.m_SegmentDurationMs);
    state.m_SegmentDurationTotalMs += duration;
    // Only segments with at least one transmitter measurement count as measurement time: a 10 ms
    // segment without one adds 10 to the duration total and nothing here.
    if (in.m_MeasULPower || in.m_MeasTxFreqError || in.m_MeasTxEvm || in.m_MeasTxOrigOffset ||
        in.m_MeasTxSpecFlatness || in.m_MeasTxIbe || in.m_MeasSem || in.m_MeasObw || in.m_MeasAclr)
        state.m_MeasurementTimeTotalMs += duration;
    // An NR subframe lasts 1 ms, so the duration in milliseconds is also the number of subframes.
    if (kModel.countsSubframes)
        state.m_SubframeTotal += duration;

    // strnlen stops at the end of the array, so a label that fills it without a closing null is
    // still read within bounds.
    const std::string label(in.m_PathLabel, strnlen(in.m_PathLabel, sizeof in.m_PathLabel));
    PathLoss_Points_Collect(log, pathLossManager, device, label.c_str(), label.c_str(),
                            static_cast<int>(in.m_PathNumFL), static_cast<int>(in.m_PathNumRL),
                            first.m_DLFrequencyMHz, first.m_ULFrequencyMHz);
    return ok;
}

// Builds one block in a fixed order: segment set-up, MOD/SEM/ACLR switches, power part, generator
// entry, query. The model table supplies the parts that differ between testers. One answer
// therefore tells whether measurement and generator took the segment.
bool InstrumentPrograms::SUB6_Measurement_Configure(
    State& state, KORA_LogServicesHelper log, Cache* /*cache*/, Inputs* inputs, std::int32_t /*tddTxMode*/,
    std::int32_t segmentDurationMs, const std::string& duplex, const std::string& band, const std::string& ns,
    double expectedLevelDbm, const std::string& retrigger, std::int32_t modulationCount,
    const std::string& modulation, std::int32_t spectrumCount, std::int32_t aclrCount, bool rxSelfTestOn,
    bool txStarted) {
    const Inputs& in = *inputs;
    const KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    const KORA_SUB6_CC_Data& active = ActiveBlock(in);
    const int segment = state.m_SegmentNumber;

    std::string entry;
    if (!rxSelfTestOn) {
        const GeneratorEntry e = ChooseGeneratorEntry(in, txStarted);
        // The format comes from the model table, so its conversions must fit these arguments in
        // order and type: segment and level, segment and frequency, segment and ON/OFF text.
        entry = FormatTableText(kModel.generatorEntryFormat, segment, e.levelDbm, segment, e.frequencyMHz,
                                segment, Switch(e.modulated));
    }

    char bandwidth[kMnemonicSize] = {};
    Bandwidth_Enum_to_String(active.m_Bandwidth, bandwidth);
    // Filled by position, so the order here must follow the members of SegmentSet. The expected
    // level is raised to the model's floor: -50 dBm with a floor of -37 becomes -37, while -20
    // stays.
    const SegmentSet set{segment,
                         segmentDurationMs,
                         std::max(expectedLevelDbm, kModel.levelFloor(first.m_Bandwidth)),
                         duplex,
                         band,
                         ns,
                         SpacingText(first.m_SubCarrierSpacing),
                         bandwidth,
                         Switch(first.m_OfdmType == 3),
                         retrigger,
                         modulation,
                         first.m_ULFrequencyMHz,
                         first.m_ULRBNumberOf,
                         first.m_ULRBStart,
                         active.m_ULRBNumberOf,
                         state.m_Firmware38};

    // Drives two switches that belong together: it keeps uplink power from turning modulation on,
    // and it turns the segment's power part on.
    const bool minimumPower = MinimumPowerCase(in);
    const bool modulationOn = ModulationOn(in);
    std::string block = kModel.segmentSetPart(set);
    // SEM is switched on as a whole when either of its results is wanted: with only the occupied
    // bandwidth measured, the command ends in "ON,ON,OFF".
    block += FormatText(
        ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:MOD %d,%s,%s,%s,%s,%s,%s;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:SEM %d,%s,%s,%s;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:ACLR %d,%s,%s,%s,%s;",
        segment, modulationCount, Switch(modulationOn), Switch(in.m_MeasTxEvm), "OFF", "OFF",
        Switch(in.m_MeasTxIbe), Switch(in.m_MeasTxSpecFlatness), segment, spectrumCount,
        Switch(in.m_MeasObw || in.m_MeasSem), Switch(in.m_MeasObw), Switch(in.m_MeasSem), segment, aclrCount,
        Switch(in.m_MeasAclr), Switch(in.m_MeasAclr), Switch(in.m_MeasAclr), Switch(in.m_MeasAclr));
    // The power part gets the modulation count as its own count; there is no separate one for
    // power.
    block += kModel.segmentPowerPart(segment, modulationCount, minimumPower);
    block += entry + "*OPC?;:SYST:ERR?;";
    return OpcErrBlock(state, log, std::move(block), "SUB6_Measurement_Configure");
}

// Sets up a segment on the generator list only. It may also change the inputs: a CW taken for the
// started transmitter is stored there.
bool InstrumentPrograms::SUB6_Measurement_Configure_Setup_GPRFGen_Only(
    State& state, KORA_LogServicesHelper log, Inputs* inputs, double generatorFrequencyMHz, bool txStarted) {
    Inputs& in = *inputs;
    const int segment = state.m_SegmentNumber;
    double frequency = generatorFrequencyMHz;
    // The first carrier's level, even when another carrier is active; only a CW taken below
    // replaces it. The level that ChooseGeneratorEntry returns is otherwise not used here.
    double level = in.m_CarrierData[0].m_DLPower;
    std::string modulation;
    if (kModel.generatorOnlyModulation) {
        const GeneratorEntry e = ChooseGeneratorEntry(in, txStarted);
        // From here the frequency passed in no longer counts: the entry brings its own, with any
        // offset already added.
        frequency = e.frequencyMHz;
        if (e.cwTaken) {
            // The CW's offset and level stay in the inputs for the later steps.
            in.m_DLCwOffset = e.cw.offsetKhz;
            // Written to the active block and to the general level, so that both readings of the
            // inputs give the CW level.
            ActiveBlock(in).m_DLPower = e.cw.levelDbm;
            in.m_DLPower = e.cw.levelDbm;
            level = e.cw.levelDbm;
        }
        // Stays empty on models without generatorOnlyModulation, and the block then has no MOD
        // command.
        modulation = FormatText(":SOUR:GPRF:GEN:LIST:MOD %d,%s;", segment, Switch(e.modulated));
    }
    // As with the other table format, the conversions must match: segment and level, segment and
    // frequency, segment and whole milliseconds.
    std::string block = FormatTableText(kModel.generatorOnlyFormat, segment, level, segment, frequency,
                                        segment, static_cast<int>(in.m_SegmentDurationMs));
    block += modulation + "*OPC?;:SYST:ERR?;";
    return OpcErrBlock(state, log, std::move(block), "SUB6_Measurement_Configure_Setup_GPRFGen_Only");
}
