// The handset's transmit frequency error measured in the Init step, for the
// handset side to correct: one measurement outside list mode, or one list
// segment of its own that a later Init step evaluates. The offset goes into
// the session's internals record in Hz and ppb, with the measurement's
// reliability (0 reliable, else the tester's code), which the handset reads
// before it applies the offset.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>

#include "AnswerNumbers.h"
#include "InstrumentPrograms.h"
#include "InstrumentText.h"
#include "ListConfigure.h"
#include "ListTexts.h"
#include "ModelTable.h"
#include "Ports.h"
#include "kora/win32_time.h"

using namespace cmw_t6290;
using kora::instrument::FormatTableText;
using kora::instrument::FormatText;

namespace {

using kora::instrument::AnswerNumbers;

constexpr int kInvalidBand = 87;
constexpr std::uint32_t kSettleMs = 10;
constexpr int kListModulationCount = 5;
// The tester's code for a result it does not have.
constexpr std::uint16_t kNoResultCode = 1;

std::string BandText(const KORA_LogServicesHelper& log, int band) {
    if (band == kInvalidBand) {
        log.Error(0, "Invalid NR Band");
        return "BAND";
    }
    return FormatText("OB%d", band);
}

std::string DuplexOf(const KORA_LogServicesHelper& log, int duplexMode, const char* message) {
    if (duplexMode == 0)
        return "FDD";
    if (duplexMode == 1)
        return "TDD";
    log.Error(0, "%s", message);
    return "";
}

// The numbers of a modulation answer when it holds the `count` the
// evaluation indexes; a short or garbled answer (the empty one of a failed
// fetch too) is a failed read, logged, and gives no number at all.
AnswerNumbers ReadAnswer(const KORA_LogServicesHelper& log, const char* text, std::size_t count,
                         bool& whole) {
    AnswerNumbers numbers(text);
    whole = numbers.Require(log, count, "Frequency error measurement (MOD:AVER answer)");
    return whole ? numbers : AnswerNumbers();
}

// The reliability field of a failed measurement: the tester's code, held at
// the top of the 16-bit field when beyond it (never wrapped to 0, which reads
// as reliable); no result for a read that failed or a code that is none.
std::uint16_t FailedReliability(bool read, int code) {
    if (!read || code <= 0)
        return kNoResultCode;
    return static_cast<std::uint16_t>(std::min(code, 0xFFFF));
}

// A measured error in Hz, truncated; false for a value that is not one.
bool WholeHz(double hz, std::int32_t& out) {
    if (kora::instrument::IsNotAvailable(hz) || !std::isfinite(hz) || std::fabs(hz) > 1e9)
        return false;
    out = static_cast<std::int32_t>(hz);
    return true;
}

// Stores the offset, or keeps the previous one for a zero frequency (logged).
bool StoreOffset(const KORA_LogServicesHelper& log, KORA_Algorithm_Vantor_SUB6_Internals& internals,
                 std::int32_t hz, double ppbNumerator, double frequencyMHz, bool wholeMHz) {
    if (!(frequencyMHz >= 1.0)) {
        log.Error(0, "Frequency offset not computed: the carrier frequency is %0.3f MHz; the previous offset "
                  "(%d Hz : %d ppb) is kept",
                  frequencyMHz, static_cast<int>(internals.m_RxFreqErrorHz), static_cast<int>(internals.m_RxFreqError));
        return false;
    }
    // The whole-MHz form divides whole numbers.
    const double ppb = wholeMHz ? static_cast<double>(static_cast<std::int64_t>(ppbNumerator) /
                                                      static_cast<std::int64_t>(frequencyMHz))
                                : std::trunc(ppbNumerator / frequencyMHz);
    // An offset of more than a 32-bit number of ppb is no measurement.
    if (!(ppb > -2147483649.0 && ppb < 2147483648.0)) {
        log.Error(0, "Frequency offset not computed: %d Hz at %0.3f MHz is out of range; the previous offset "
                  "(%d Hz : %d ppb) is kept",
                  static_cast<int>(hz), frequencyMHz, static_cast<int>(internals.m_RxFreqErrorHz),
                  static_cast<int>(internals.m_RxFreqError));
        return false;
    }
    internals.m_RxFreqErrorHz = hz;
    internals.m_RxFreqError = static_cast<std::int32_t>(ppb);
    log.Log("Equip: bAction_FreqOffset_Compute: [computed value= %d Hz : %d ppb]", static_cast<int>(hz),
            static_cast<int>(internals.m_RxFreqError));
    return true;
}

}  // namespace

// ---- the configure blocks -----------------------------------------------------

bool InstrumentPrograms::SUB6_Init_Configure(State& state, KORA_LogServicesHelper log, Cache* /*cache*/,
                                             Inputs* inputs, const std::string& duplex, const std::string& band) {
    const Inputs& in = *inputs;
    const KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    char bandwidth[kMnemonicSize] = {};
    Bandwidth_Enum_to_String(first.m_Bandwidth, bandwidth);
    char modulation[kMnemonicSize] = {};
    Modulation_Enum_to_String(first.m_ULModulationType, modulation);
    std::string block = FormatText(
        ":CONF:NRS:MEAS:MEV:DMOD %s;:CONF:NRS:MEAS:BAND %s;:CONF:NRS:MEAS:MEV:BWC %s,%s;"
        ":CONF:NRS:MEAS:RFS:EATT 0;:CONF:NRS:MEAS:MEV:DFTP %s;:CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;",
        duplex.c_str(), band.c_str(), SpacingText(first.m_SubCarrierSpacing), bandwidth,
        Switch(first.m_OfdmType == 3));
    if (kModel.firmware38PlcMode && state.m_Firmware38)
        block += ":CONF:NRS:MEAS:LIST:PLC:MODE GLOB;";
    block += FormatText(":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:PUSC %s,A,OFF,%d,%d,14,0,T1,SING,0,3;"
                        ":CONF:NRS:MEAS:RFS:UMAR %0.2f;",
                        modulation, static_cast<int>(first.m_ULRBNumberOf), static_cast<int>(first.m_ULRBStart),
                        in.m_ULPowerRefHeadroom);
    block += FormatTableText(kModel.initFrequencyFormat, first.m_ULFrequencyMHz);
    block += FormatText(
        ":CONF:NRS:MEAS:RFS:ENP %0.2f;:ROUT:NRS:MEAS:SCEN:SAL %s, %s;:CONF:NRS:MEAS:MEV:MOEX %s;"
        ":CONF:NRS:MEAS:MEV:REP CONT;:CONF:NRS:MEAS:MEV:SCON NONE;:CONF:NRS:MEAS:MEV:NVF OFF;"
        ":CONF:NRS:MEAS:MEV:SCO:MOD 1;:CONF:NRS:MEAS:MEV:PLC 3;",
        in.m_ULPowerRefLevel, state.m_AnalyzerPort, state.m_RxConverter, kModel.modulationExceptions);
    if (kModel.nsValueAndSlot)
        block += ":CONF:NRS:MEAS:MEV:MSL MS0;";
    // The CMW triggers a partial duty cycle on the handset's power.
    const bool ifPower = kModel.initTriggerFollowsDutyCycle && in.m_CarrierData[0].m_TxDutyCycleContinuous == 0;
    block += FormatText(
        ":TRIG:NRS:MEAS:MEV:SOUR %s;:TRIG:NRS:MEAS:MEV:SLOP REDG;:TRIG:NRS:MEAS:MEV:SMOD ENHanced;"
        ":TRIG:NRS:MEAS:MEV:TOUT %0.2f;:TRIG:NRS:MEAS:MEV:MGAP 500E-6;:TRIG:NRS:MEAS:MEV:DEL 0;"
        ":CONF:NRS:MEAS:MEV:LIST OFF;:CONF:NRS:MEAS:MEV:RES:ALL ON,OFF,ON,OFF,OFF,OFF,OFF,ON,OFF,OFF;"
        ":INIT:NRS:MEAS:MEV;%s*OPC?;:SYST:ERR?;",
        ifPower ? "'IF Power'" : "'Free Run (Fast Sync)'", in.m_RFAnalyzerTriggerTimeout,
        kModel.initGeneratorOff ? ":SOUR:GPRF:GEN:STAT OFF;" : "");
    return OpcErrBlock(state, log, std::move(block), "SUB6_Init_Configure");
}

bool InstrumentPrograms::SUB6_Init_Configure_ListMode(State& state, KORA_LogServicesHelper log, Inputs* inputs,
                                                      const std::string& duplex, const std::string& band,
                                                      const std::string& /*ns*/, double levelDbm,
                                                      double ulFrequencyMHz, double triggerThreshold,
                                                      double triggerTimeout, std::int32_t modulationCount,
                                                      const std::string& modulation,
                                                      std::int32_t segmentDurationMs) {
    const Inputs& in = *inputs;
    const KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    char bandwidth[kMnemonicSize] = {};
    Bandwidth_Enum_to_String(first.m_Bandwidth, bandwidth);
    const char* spacing = SpacingText(first.m_SubCarrierSpacing);
    const char* dftp = Switch(first.m_OfdmType == 3);
    const int segment = state.m_SegmentNumber;
    std::string block = FormatText(
        ":CONF:NRS:MEAS:MEV:DMOD %s;:CONF:NRS:MEAS:BAND %s;:CONF:NRS:MEAS:MEV:BWC %s,%s;"
        ":CONF:NRS:MEAS:RFS:EATT 0;:CONF:NRS:MEAS:RFS:UMAR %0.2f;:ROUT:NRS:MEAS:SCEN:SAL %s, %s;"
        ":CONF:NRS:MEAS:MEV:MOEX %s;:CONF:NRS:MEAS:MEV:REP CONT;:CONF:NRS:MEAS:MEV:SCON NONE;"
        ":CONF:NRS:MEAS:MEV:NVF OFF;:CONF:NRS:MEAS:MEV:DFTP %s;:CONF:NRS:MEAS:MEV:PCOM OFF, 1950E+6;",
        duplex.c_str(), band.c_str(), spacing, bandwidth, in.m_ULPowerRefHeadroom, state.m_AnalyzerPort,
        state.m_RxConverter, kModel.modulationExceptions, dftp);
    if (kModel.firmware38PlcMode)
        block += ":CONF:NRS:MEAS:LIST:PLC:MODE GLOB;";
    block += FormatText(
        ":CONF:NRS:MEAS:MEV:PLC 3;:CONF:NRS:MEAS:MEV:PUSC AUTO,A,OFF,51,0,14,0,T1,SING,0,3;"
        ":CONF:NRS:MEAS:MEV:SCO:MOD 1;:TRIG:NRS:MEAS:MEV:SOUR 'Free Run (Fast Sync)';:TRIG:NRS:MEAS:MEV:SLOP REDG;"
        ":TRIG:NRS:MEAS:MEV:SMOD ENHanced;:TRIG:NRS:MEAS:MEV:THR %0.2f;:TRIG:NRS:MEAS:MEV:TOUT %0.2f;"
        ":TRIG:NRS:MEAS:MEV:MGAP 500E-6;:TRIG:NRS:MEAS:MEV:DEL 0;:CONF:NRS:MEAS:MEV:LIST ON;"
        ":CONF:NRS:MEAS:MEV:LIST:SEGM%d:SET %d,%6.2f,%s,%s,",
        triggerThreshold, triggerTimeout, segment, static_cast<int>(segmentDurationMs), std::max(levelDbm, -40.0),
        duplex.c_str(), band.c_str());
    block += FormatTableText(kModel.initListFrequencyFormat, ulFrequencyMHz);
    block += FormatText(",%s,%s,%s,%s,%s,ON,%s;:CONF:NRS:MEAS:MEV:LIST:SEGM%d:MOD %d,%s,%s,%s,%s,%s,%s,%s;"
                        "*OPC?;:SYST:ERR?;",
                        spacing, bandwidth, "NORM", "PUSCH", dftp, "50", segment, static_cast<int>(modulationCount),
                        "ON", "OFF", "OFF", "OFF", "OFF", "OFF", modulation.c_str());
    return OpcErrBlock(state, log, std::move(block), "SUB6_Init_Configure_ListMode");
}

bool InstrumentPrograms::SUB6_Instantaneous_Collect_Modulation_Avg(State& state, KORA_LogServicesHelper log,
                                                                   char* answer) {
    const std::string text = QueryText(state, ":FETC:NRS:MEAS:MEV:MOD:AVER?;", kAnswerSize);
    std::memset(answer, 0, kAnswerSize);
    std::memcpy(answer, text.data(), std::min(text.size(), kAnswerSize - 1));
    if (text.empty()) {
        log.Error(0, "Error [%s],%s, %d ", answer, QualifiedName("SUB6_Instantaneous_Collect_Modulation_Avg").c_str(),
                  __LINE__);
        return false;
    }
    return true;
}

// ---- the single measurement ---------------------------------------------------

bool InstrumentPrograms::KORA_CT_PROGRAM(Algorithms_Init_Presequence)(State& state, KORA_LogServicesHelper log,
                                                                      KORA_Device* device, Cache* cache,
                                                                      Inputs* inputs, Internals* internals) {
    const Inputs& in = *inputs;
    const KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    if (kModel.initOptionCheck && !state.m_OptionKM6000)
        log.Log("DeviceInfo: Equipment: ***Error*** 5GNR Sub6 KM6000 Software Option is NOT available.");
    const std::string band = BandText(log, static_cast<int>(first.m_Band));
    const std::string duplex = DuplexOf(log, first.m_DuplexMode, "Invalid NR Duplexing Mode");

    const bool reset = InstrumentPrograms().SUB6_Reset(state, log, true);
    if (kModel.initPortUsage)
        Port_Usage_Configure(device);
    const bool configured = InstrumentPrograms().SUB6_Init_Configure(state, log, cache, inputs, duplex, band);
    kora::win32::Sleep(kSettleMs);
    char answer[kAnswerSize] = {};
    const bool fetched = InstrumentPrograms().SUB6_Instantaneous_Collect_Modulation_Avg(state, log, answer);
    // a[0] the reliability, a[15] the frequency error (Hz).
    bool read = false;
    const AnswerNumbers a = ReadAnswer(log, answer, 16, read);

    // A failed measurement leaves the offsets alone; its reliability tells
    // the handset not to apply them.
    const int reliability = TesterCode(a[0]);
    std::int32_t hz = 0;
    bool computed = true;
    if (!read || reliability != 0) {
        if (kModel.initReliabilityMessage && read)
            log.Error(0,
                      "Reliability indicator: %d. Failed to make frequency error measurement for NR. [Band %d: PtA "
                      "Channel %d]",
                      reliability, static_cast<int>(first.m_Band), static_cast<int>(first.m_PointAChannel));
        internals->m_RxFreqErrorReliability = FailedReliability(read, reliability);
    } else if (!WholeHz(a[15], hz)) {
        internals->m_RxFreqErrorReliability = kNoResultCode;
    } else {
        kora::win32::Sleep(kSettleMs);
        internals->m_RxFreqErrorReliability = 0;
        hz = -hz;
        computed = StoreOffset(log, *internals, hz, static_cast<double>(hz) * 1000.0,
                               static_cast<double>(internals->m_ULFrequencyMHz), true);
    }
    return reset && configured && fetched && read && computed;
}

// ---- the list segment ---------------------------------------------------------

bool InstrumentPrograms::KORA_CT_PROGRAM(Algorithms_Init_Presequence_ListMode)(
    State& state, KORA_LogServicesHelper log, Cache* /*cache*/, Inputs* inputs, Internals* internals,
    std::int32_t phase, std::int32_t segmentDurationMs, bool rxSelfTestOn) {
    Inputs& in = *inputs;
    const KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    if (phase == 2) {
        ++state.m_SegmentNumber;
        ++state.m_SegmentTotal;
        const std::string band = BandText(log, static_cast<int>(first.m_Band));
        const std::string ns = FormatText("NS%02d", static_cast<int>(in.m_NSValue));
        const std::string duplex = DuplexOf(log, first.m_DuplexMode, "Invalid LTE Duplexing Mode");
        char modulation[kMnemonicSize] = {};
        Modulation_Enum_to_String(first.m_ULModulationType, modulation);
        const bool reset = InstrumentPrograms().SUB6_Reset(state, log, true);
        const bool configured = InstrumentPrograms().SUB6_Init_Configure_ListMode(
            state, log, inputs, duplex, band, ns, in.m_ULPowerRefLevel, first.m_ULFrequencyMHz,
            in.m_RFAnalyzerTriggerThreshold, in.m_RFAnalyzerTriggerTimeout, kListModulationCount, modulation,
            segmentDurationMs);
        const bool armed = InstrumentPrograms().SUB6_MELM_Arm_Trigger(state, log, rxSelfTestOn);
        return reset && configured && armed;
    }
    if (phase != 3)
        return true;

    char answer[kAnswerSize] = {};
    const bool fetched = InstrumentPrograms().SUB6_MELM_Collect_Modulation_Avg(state, log, answer);
    // a[0] and a[1] the reliabilities, a[17] the frequency error (Hz).
    bool read = false;
    const AnswerNumbers a = ReadAnswer(log, answer, 18, read);
    // Judged as every list result is: the overall code 2 or 6, else the
    // segment's; a missing error is no result.
    KORA_EQUIP_MEAS_RELIABILITY_TYPE judged = KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN;
    ReliabilityIndicator_Select(log, TesterCode(a[0]), TesterCode(a[1]), judged);
    std::int32_t error = 0;
    bool computed = true;
    if (!read || judged != KORA_EQUIP_MEAS_RELIABILITY_OK) {
        const int overall = TesterCode(a[0]);
        const int code = overall == 2 || overall == 6 ? overall : TesterCode(a[1]);
        internals->m_RxFreqErrorReliability = FailedReliability(read, code);
    } else if (!WholeHz(a[17], error)) {
        internals->m_RxFreqErrorReliability = kNoResultCode;
    } else {
        internals->m_RxFreqErrorReliability = 0;
        // ppb follows the measured error, Hz its negation.
        computed = StoreOffset(log, *internals, -error, a[17] * 1000.0,
                               first.m_ULFrequencyMHz, false);
    }
    const bool aborted = InstrumentPrograms().SUB6_MELM_Abort(state, log, inputs);
    return aborted && fetched && read && computed;
}
