// The sequence-table segments, the waveform package and the Init step's
// frequency-offset set-up.
#include <algorithm>
#include <cstdio>

#include "AnswerNumbers.h"
#include "InstrumentText.h"
#include "Rv5410Programs.h"
#include "kora/win32_time.h"

namespace rv5410 {

namespace {

// Init_PreSequence gives only modes 2 and 3 work of their own. Values above kInitModeLast are
// logged, and the remaining ones up to 5 end after the ports and cached losses have been
// refreshed.
constexpr int kInitModeFreqOffsetSetup = 2;
constexpr int kInitModeFreqOffsetCompute = 3;
constexpr int kInitModeLast = 5;
// Bounds the load wait in LoadWaveFile: the first poll has no pause, so 7000 polls make 6999
// pauses of 50 ms, about 350 s, plus the time the queries take.
constexpr unsigned kEsr0Polls = 7000;
constexpr unsigned kEsr0PauseMs = 50;

// Keeps the index within 0..9 before it reaches the carrier array; -1 or 10 falls back to carrier
// 0. Ports_Resolve applies the same rule to the port mask, so the two must change together or a
// segment could pair one carrier's frequencies with another's ports.
int ActiveIndex(const Inputs& inputs) {
    return inputs.m_ActiveCarrier >= 0 && inputs.m_ActiveCarrier < 10 ? inputs.m_ActiveCarrier : 0;
}

}  // namespace

// ---- text tables --------------------------------------------------------------

std::string Bandwidth_ToText(int kHz) {
    // Only listed bandwidths give a text: 20000 becomes "20MHZ", while 12000 gives an empty string
    // and so an empty field in the segment command.
    switch (kHz) {
        case 5000:
        case 7000:
        case 10000:
        case 15000:
        case 20000:
        case 25000:
        case 30000:
        case 40000:
        case 50000:
        case 60000:
        case 70000:
        case 75000:
        case 80000:
        case 90000:
        case 100000:
        case 200000:
        case 400000:
            return std::to_string(kHz / 1000) + "MHZ";
        default:
            return {};
    }
}

// Code 1 and every unlisted code fall to the default, so this table, unlike the bandwidth and
// modulation ones, has no empty result.
std::string Scs_ToText(int spacing) {
    switch (spacing) {
        case 0:
            return "15KHZ";
        case 2:
            return "60KHZ";
        case 3:
            return "120KHZ";
        case 4:
            return "240KHZ";
        default:
            return "30KHZ";
    }
}

std::string Modulation_ToText(int modulation) {
    switch (modulation) {
        case 0:
            return "QPSK";
        case 1:
            return "16QAM";
        case 2:
            return "64QAM";
        case 3:
            return "256QAM";
        case 4:
            return "PI2BPSK";
        default:
            return {};
    }
}

// "FDD" anywhere in the text selects the fdd column; anything else, including the empty text
// Segment_Command passes for an unknown duplex mode, selects tdd. For example, 25000 gives PAT41
// with FDD and PAT1 without, and 70000, which has no row, gives PAT9.
std::string TestPattern_ForBandwidth(const std::string& duplex, int kHz) {
    const bool fdd = duplex.find("FDD") != std::string::npos;
    struct Row {
        int kHz;
        const char* fdd;
        const char* tdd;
    };
    static constexpr Row kRows[] = {
        {5000, "PAT45", "PAT1"},   {10000, "PAT25", "PAT25"}, {15000, "PAT29", "PAT29"},
        {20000, "PAT1", "PAT1"},   {25000, "PAT41", "PAT1"},  {30000, "PAT33", "PAT1"},
        {40000, "PAT13", "PAT13"}, {50000, "PAT21", "PAT21"}, {60000, "PAT5", "PAT5"},
        {80000, "PAT17", "PAT17"}, {90000, "PAT37", "PAT1"},  {100000, "PAT9", "PAT9"},
    };
    for (const Row& row : kRows)
        if (row.kHz == kHz)
            return fdd ? row.fdd : row.tdd;
    return "PAT9";
}

// A continuous value of 1 takes the full pattern whatever the kind, 0 lets the kind decide, and
// any other value returns the defaults of TddPattern.
TddPattern DutyCycle_ToTddPattern(int continuous, int kind, int spacing) {
    TddPattern pattern;
    // The slot count is one less than a 10 ms period holds: 9 of 10 at 15 kHz (code 0), 19 of 20
    // at 30 kHz (code 1), and 39 of 40 at 60 kHz, which is also used for the higher codes.
    const auto full = [&] {
        pattern.period = "10";
        pattern.slots = spacing == 0 ? 9 : spacing == 1 ? 19 : 39;
    };
    if (continuous == 1) {
        full();
        return pattern;
    }
    if (continuous != 0)
        return pattern;
    switch (kind) {
        case 0:
            pattern = {"10", 2};
            break;
        case 1:
            pattern = {"2_500", 1};
            break;
        case 2:
            pattern = {"10", 1};
            break;
        case 3:
            pattern = {"2_500", 2};
            break;
        case 10:
            full();
            break;
        default:
            break;
    }
    return pattern;
}

// ---- segments -------------------------------------------------------------------

std::string Segment_Command(State& state, const KORA_LogServicesHelper& log, const Inputs& inputs,
                            unsigned durationMs, unsigned count1, unsigned count2, unsigned count3,
                            bool continuousWave) {
    // The cursor counts from 1 and the tester's segments from 0, so the caller must advance the
    // cursor first: raised from 0 to 1, it yields segment 0. Left at 0 it would yield -1.
    const int n = static_cast<int>(state.m_SegmentCursor) - 1;
    const KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    const KORA_SUB6_CC_Data& active = inputs.m_CarrierData[ActiveIndex(inputs)];

    // Band and duplex mode come from carrier 0 even when another carrier is active; frequencies,
    // levels, bandwidth and resource blocks come from the active one.
    const std::string band = std::to_string(static_cast<int>(first.m_Band));
    std::string duplex;
    if (first.m_DuplexMode == 0)
        duplex = "FDD";
    else if (first.m_DuplexMode == 1)
        duplex = "TDD";
    else
        log.Error(0, "unknown LTE Duplexing Mode");

    // Only the first segment of a modulated sequence waits for a power edge; later ones and
    // continuous-wave ones run free. The retrigger flag then forces the power trigger on any
    // segment.
    std::string trigger = state.m_SegmentCursor == 1 && !continuousWave ? "PWR" : "FREERUN";
    if (inputs.m_ActionMevRetrigger)
        trigger = "PWR";

    const std::string modulation = Modulation_ToText(active.m_ULModulationType);
    const std::string spacing = Scs_ToText(active.m_SubCarrierSpacing);
    const std::string bandwidth = Bandwidth_ToText(active.m_Bandwidth);
    const char* waveform = active.m_OfdmType == 2 ? "CPOFDM" : "DFTOFDM";
    std::string pattern = TestPattern_ForBandwidth(duplex, active.m_Bandwidth);
    const TddPattern tdd = DutyCycle_ToTddPattern(active.m_TxDutyCycleContinuous, active.m_TxDutyCyclePattern,
                                                  active.m_SubCarrierSpacing);

    double generatorMHz = active.m_DLFrequencyMHz;
    // The offset is in kHz and the frequency in MHz, so 2140 MHz with an offset of 100 gives
    // 2140.100. The pattern looked up above is replaced by the unmodulated one.
    if (active.m_MeasEstSen || active.m_MeasRxLevel || continuousWave) {
        generatorMHz = active.m_DLFrequencyMHz + inputs.m_DLCwOffset / 1000.0;
        pattern = "CW";
    }
    // Comes last so that it wins over the retrigger flag. Init_PreSequence raises
    // m_FreqOffsetSetup just for the one segment it sends, and the generator frequency gets no
    // offset from this branch.
    if (inputs.m_ForceLegacyFreqAdjust && state.m_FreqOffsetSetup) {
        trigger = "FREERUN";
        pattern = "CW";
    }
    const auto onOff = [](bool on) { return on ? "ON" : "OFF"; };
    // The five modulation results share one switch in NR_MEAS, so asking for any one of them turns
    // the whole group on.
    const bool modulationOn = inputs.m_MeasTxFreqError || inputs.m_MeasTxEvm || inputs.m_MeasTxOrigOffset ||
                              inputs.m_MeasTxIbe || inputs.m_MeasTxSpecFlatness;

    // Arguments pair with the format by position, and each row below repeats the segment number
    // its sub-command starts with, so a field added to the text needs its argument at the same
    // place. count1 serves power and modulation, count2 serves OBW and SEM, and count3 serves
    // ACLR.
    return kora::instrument::FormatText(
        "SEQTRX %d,%.3f,%.2f,%.3f,%.2f,%s;SEQTRGEXT %d,1,%s,RISE,-20,0,0.1;SEQSGPORT %d,%s;SEQSAPORT %d,%s;"
        "SEQMEAS %d,NR,%d,%d;NR_SETUP "
        "%d,1,%s,%s,%s,%d,%s,%s,%s,%sMS,%d,%d,%d,%s,SINGLE,%d,0,3,TYPE1,OFF,OFF,0,"
        "OFF,ON;NR_MEAS %d,%s,%d,%s,%d,%s,%d,%s,%d,%s,%d;",
        n, active.m_ULFrequencyMHz, active.m_ULPower, generatorMHz, active.m_DLPower, pattern.c_str(),  //
        n, trigger.c_str(),                                                                             //
        n, state.m_GeneratorPort.c_str(),                                                               //
        n, state.m_AnalyzerPort.c_str(),                                                                //
        n, static_cast<int>(durationMs), n,                                                             //
        n, band.c_str(), duplex.c_str(), "PUSCH", 3, waveform, bandwidth.c_str(), spacing.c_str(),
        tdd.period.c_str(), tdd.slots, static_cast<int>(active.m_ULRBNumberOf),
        static_cast<int>(active.m_ULRBStart), modulation.c_str(), 0,  //
        n, onOff(inputs.m_MeasULPower), static_cast<int>(count1), onOff(modulationOn),
        static_cast<int>(count1), onOff(inputs.m_MeasObw), static_cast<int>(count2), onOff(inputs.m_MeasSem),
        static_cast<int>(count2), onOff(inputs.m_MeasAclr), static_cast<int>(count3));
}

// Returns false for a refused port text and for whatever makes Send fail, such as an overlong
// command or a missing equipment handle. It never moves the cursor: callers advance it beforehand,
// and it stays advanced after a failure.
bool Segment_Add(State& state, const KORA_LogServicesHelper& log, const Inputs& inputs, unsigned durationMs,
                 unsigned count1, unsigned count2, unsigned count3, bool continuousWave) {
    // The port texts come from the station's configuration and stand in the
    // command as they are: one that could end the command or start another is
    // refused, and the segment with it.
    for (const std::string* port : {&state.m_GeneratorPort, &state.m_AnalyzerPort}) {
        if (!kora::instrument::IsCommandSafeText(*port)) {
            log.Error(0,
                      "RF port text refused (it holds a quote, ';' or a control character), segment %d not "
                      "written: %s",
                      static_cast<int>(state.m_SegmentCursor) - 1, port->c_str());
            return false;
        }
    }
    const std::string command =
        Segment_Command(state, log, inputs, durationMs, count1, count2, count3, continuousWave);
    return Send(state, log, command, kSegmentCommand);
}

bool Measure_Configure(State& state, const KORA_LogServicesHelper& log, KORA_Device* device, Inputs& inputs,
                       const Cache& cache, KORA_PathLossManager* manager, const MeasureSetup& setup) {
    // Advanced before the segment is built, because Segment_Command derives the segment number
    // from the cursor.
    ++state.m_SegmentCursor;
    ++state.m_SegmentCount;
    // Must run before Segment_Add, which checks and inserts the port texts held in the state.
    Ports_Resolve(state, device, log, inputs);
    const unsigned duration = inputs.m_SegmentDurationMs;
    bool result = true;
    if (setup.triggerType == kTriggerTx) {
        const int active = ActiveIndex(inputs);
        // One segment is enough unless the uplink aggregation type is 1 and the active carrier has
        // no mark; only then is the time shared between carriers 0 and 1.
        if (cache.m_CarrierMarks[active] != 0 || inputs.m_ULCAType != 1) {
            result =
                Segment_Add(state, log, inputs, duration, setup.count1, setup.count2, setup.count3, false);
        } else {
            const bool second = inputs.m_CarrierData[1].m_ULRBNumberOf != 0;
            // Integer halves: 20 ms gives two segments of 10 ms, and 21 ms gives the same,
            // dropping the odd millisecond. Without resource blocks on carrier 1, carrier 0 keeps
            // the full duration.
            const unsigned each = second ? duration / 2 : duration;
            // Segment_Command reads the carrier from the inputs, so the index is switched for each
            // segment and put back afterwards; the inputs belong to the caller.
            const std::int32_t saved = inputs.m_ActiveCarrier;
            inputs.m_ActiveCarrier = 0;
            result = Segment_Add(state, log, inputs, each, setup.count1, setup.count2, setup.count3, false);
            if (second) {
                inputs.m_ActiveCarrier = 1;
                ++state.m_SegmentCursor;
                ++state.m_SegmentCount;
                // The call stands left of && so that the second segment is sent even when the
                // first failed; the other way round, short-circuiting would skip it.
                result =
                    Segment_Add(state, log, inputs, each, setup.count1, setup.count2, setup.count3, false) &&
                    result;
            }
            inputs.m_ActiveCarrier = saved;
        }
    } else if (setup.triggerType == kTriggerRx && setup.rxSelfTestMode != 1) {
        // The last argument selects continuous wave, which also makes the segment run free. Other
        // trigger types, and self-test mode 1, send no segment and leave the result true.
        result = Segment_Add(state, log, inputs, duration, setup.count1, setup.count2, setup.count3, true);
    }
    // Runs after a failed segment too, and uses carrier 0's frequencies whichever carrier was
    // active.
    PathLoss_Cache_Update(log, manager, device, inputs, state, inputs.m_CarrierData[0].m_DLFrequencyMHz,
                          inputs.m_CarrierData[0].m_ULFrequencyMHz);
    return result;
}

// ---- Start step and waveform package ------------------------------------------

bool SUB6_Device_Morgal_RV5410_Algorithms_Start_Configure(State& state, const KORA_LogServicesHelper& log,
                                                          KORA_Device* device, Inputs& inputs) {
    Ports_Resolve(state, device, log, inputs);
    // These limits overwrite whatever the caller's inputs held.
    inputs.m_DLLevelLowerLimit = -130.0;
    inputs.m_DLLevelUpperLimit = 0.0;
    inputs.m_ULLevelLowerLimit = -64.0;
    inputs.m_ULLevelUpperLimit = 35.0;
    inputs.m_ULPeakLevelLimit = 35.0;
    inputs.m_LevelMargin = 5.0;
    const std::string package =
        inputs.m_CarrierData[0].m_DuplexMode == 0 ? "RVW47_NRFDD_0001" : "RVW48_NRTDD_0001";
    // The load alone decides the return value. A wait of 0 means that polling starts right after
    // the load command.
    const bool result = SUB6_Device_Morgal_RV5410_Algorithms_LoadWaveFile(state, log, package, 0);
    if (!result)
        log.Error(1, "LoadWaveFile Error file:%s, %d ", package.c_str(), 1142);
    Send(state, log, "PACKAGE '" + package + "';DLPAT PAT1;LVL OFF;OLVL -120;MOD ON;", kSetupCommand);
    return result;
}

// Asks for the package's status, loads it if the answer calls for that, polls until the load ends
// and asks for the status again. That second answer, not the polling, decides whether a load
// counts as successful.
bool SUB6_Device_Morgal_RV5410_Algorithms_LoadWaveFile(State& state, const KORA_LogServicesHelper& log,
                                                       const std::string& package, unsigned waitMs) {
    const std::string statusQuery = "SOUR:GPRF:GEN:ARB:FILE:LOAD? '" + package + "'";
    const std::string status =
        Query(state, log, "SOUR:GPRF:GEN:MODE NORMAL;" + statusQuery, kSegmentCommand, kShortReply);
    bool result = true;
    std::string load;
    // Only the first character of the reply counts. An empty reply, which is how Query reports a
    // failure, maps to '\0' and so lands in the default branch.
    switch (status.empty() ? '\0' : status[0]) {
        // Nothing to load: the empty load text skips the whole polling block.
        case '0':
            break;
        case '1':
            load = "SOUR:GPRF:GEN:ARB:FILE:LOAD '" + package + "'";
            break;
        case '4':
        // These two states clear all waveforms before loading, so packages loaded earlier are gone
        // afterwards.
        case '5':
            load = "SOUR:GPRF:GEN:ARB:WAV:DEL:ALL;SOUR:GPRF:GEN:ARB:FILE:LOAD '" + package + "'";
            break;
        case '3':
            log.Error(1, "the waveform file:%s not exist!!", package.c_str());
            result = false;
            break;
        default:
            log.Error(1, "Fail to check status of the waveform file:%s, %d ", status.c_str(), 1902);
            result = false;
            break;
    }
    if (!load.empty()) {
        Send(state, log, load, kSegmentCommand);
        kora::win32::Sleep(waitMs);
        std::string reply;
        bool loaded = false;
        for (unsigned poll = 0; poll < kEsr0Polls; ++poll) {
            // The first query follows the caller's own wait directly; the pause only separates
            // later polls.
            if (poll > 0)
                kora::win32::Sleep(kEsr0PauseMs);
            reply = Query(state, log, "ESR0?", kSegmentCommand, kShortReply);
            if (!reply.empty() && reply[0] == '1') {
                loaded = true;
                break;
            }
            // No reply (a read cut by its time-out, a lost connection) is no
            // "still loading": polling on would wait out every poll.
            if (reply.empty())
                break;
        }
        if (!loaded)
            log.Error(1, "Fail to load the waveform file:%s, %d ", reply.c_str(), 1882);
        // Asked without the mode prefix of the first query; only a reply starting with '0' leaves
        // the result true.
        const std::string after = Query(state, log, statusQuery, kSegmentCommand, kShortReply);
        if (after.empty() || after[0] != '0') {
            log.Error(1, "Fail to check status of the waveform file:%s, %d ", after.c_str(), 1891);
            result = false;
        }
    }
    // The version reply is read and dropped; it has no influence on the result.
    Query(state, log, "SOUR:GPRF:GEN:ARB:FILE:VERS? '" + package + "'", kSegmentCommand, kShortReply);
    return result;
}

// ---- Init step ------------------------------------------------------------------

bool Init_PreSequence(State& state, const KORA_LogServicesHelper& log, KORA_Device* device, Inputs& inputs,
                      const BaseInputs& base, const Cache& /*cache*/, Internals& internals,
                      KORA_PathLossManager* manager) {
    // Without the legacy adjustment this step does nothing and counts as successful.
    if (!inputs.m_ForceLegacyFreqAdjust)
        return true;
    Ports_Resolve(state, device, log, inputs);
    const double downlink = inputs.m_CarrierData[0].m_DLFrequencyMHz;
    const double uplink = inputs.m_CarrierData[0].m_ULFrequencyMHz;
    PathLoss_Cache_Update(log, manager, device, inputs, state, downlink, uplink);
    const int mode = inputs.m_InitMode;
    // An unknown mode is logged but does not fail the step.
    if (mode > kInitModeLast) {
        log.Error(0, "unhandled eInitMode");
        return true;
    }
    if (mode != kInitModeFreqOffsetSetup && mode != kInitModeFreqOffsetCompute)
        return true;
    if (base.m_TriggerType != kTriggerTx)
        return true;
    Ports_Resolve(state, device, log, inputs);
    if (mode == kInitModeFreqOffsetSetup) {
        // A configured duration of 0 means 10 ms.
        const unsigned duration =
            base.m_FreqOffsetSequenceDurationMs != 0 ? base.m_FreqOffsetSequenceDurationMs : 10;
        ++state.m_SegmentCursor;
        ++state.m_SegmentCount;
        // These settings stay in the caller's inputs after the segment: carrier 0 active,
        // frequency error on, and OBW, SEM and ACLR off.
        inputs.m_ActiveCarrier = 0;
        inputs.m_MeasTxFreqError = true;
        inputs.m_MeasObw = false;
        inputs.m_MeasSem = false;
        inputs.m_MeasAclr = false;
        // Raised only around this call, so that Segment_Command picks free run and CW here and
        // later segments get their normal trigger and pattern.
        state.m_FreqOffsetSetup = true;
        const bool result = Segment_Add(state, log, inputs, duration, 3, 3, 3, false);
        state.m_FreqOffsetSetup = false;
        return result;
    }
    PathLoss_Cache_Update(log, manager, device, inputs, state, downlink, uplink);
    // The table is built from the cache, so the update has to come first; the losses are sent to
    // the tester before the offset is computed.
    state.PathLoss_Table_Create(log, device);
    return Init_FrequencyOffset_Compute(state, log, device, inputs, internals);
}

}  // namespace rv5410
