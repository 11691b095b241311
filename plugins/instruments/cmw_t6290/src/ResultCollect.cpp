// Collecting one segment's results after the list ran: the fetches of the
// enabled measurements, their parsers into the equipment result records, and
// the UE power of a minimum-power segment.
//
// Every answer is a comma-separated list of numbers, a[0] the answer's
// overall reliability and a[1] the segment's; -999 marks a value the tester
// has not got. An answer is read whole up to the last position its parser
// takes: a short or garbled one (or the empty answer of a failed fetch) fails
// the collection, logged, and nothing of it reaches a record as measured.
// What the step did not measure stays not available (-999) in the records,
// through every conversion, so that no value is judged that was not measured.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "AnswerNumbers.h"
#include "InstrumentPrograms.h"
#include "InstrumentText.h"
#include "ListConfigure.h"
#include "ListTexts.h"
#include "ModelTable.h"

using namespace cmw_t6290;
using kora::instrument::AnswerNumbers;
using kora::instrument::FormatTableText;
using kora::instrument::FormatText;
using kora::instrument::IsNotAvailable;
using kora::instrument::kNotAvailable;

namespace {

constexpr std::size_t kPowerMonitorAnswerSize = 4096;
constexpr int kPowerMonitorSamples = 5;
constexpr int kRecordSemAreas = 6;
// Each side's mask answer: four numbers and a frequency and a margin for each
// of twelve areas.
constexpr std::size_t kSemAnswerSize = 28;

// A segment's answer to one fetch as its parser takes it.
struct FetchAnswer {
    AnswerNumbers a;
    bool whole;  // the answer held the numbers; else `a` holds none
};

// The answer to the segment's `fetch` ("MOD:AVER", ...) when it holds the
// `count` numbers its parser indexes; otherwise the read fails, logged with
// the segment and the fetch, and no number of it is taken. An answer cut
// short ends in a number cut short ("18727200" sent, "1872" read), which
// reads as well as a whole one: where the answer's form (`formSize` numbers)
// goes on after the last number taken, the number after it must have come
// too, so that the last one taken is known to be whole.
FetchAnswer Read(const KORA_LogServicesHelper& log, const AlgorithmState& state, const char* text,
                 std::size_t count, std::size_t formSize, const char* fetch) {
    AnswerNumbers numbers(text);
    const std::string what = FormatText("SEGM%d:%s answer", static_cast<int>(state.m_SegmentNumber), fetch);
    if (numbers.Require(log, std::max(count, std::min(count + 1, formSize)), what))
        return {std::move(numbers), true};
    return {AnswerNumbers(), false};
}

// A value as a record keeps it: one not-available mark for -999 and NaN.
double Value(double value) {
    return IsNotAvailable(value) ? kNotAvailable : value;
}

std::int32_t Selected(const KORA_LogServicesHelper& log, const AnswerNumbers& a) {
    KORA_EQUIP_MEAS_RELIABILITY_TYPE value = KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN;
    ReliabilityIndicator_Select(log, TesterCode(a[0]), TesterCode(a[1]), value);
    return value;
}

std::int32_t Converted(const KORA_LogServicesHelper& log, double code) {
    KORA_EQUIP_MEAS_RELIABILITY_TYPE value = KORA_EQUIP_MEAS_RELIABILITY_UNKNOWN;
    ReliabilityIndicator_Convert(log, TesterCode(code), value);
    return value;
}

// The record a carrier's results go to: the secondary carrier's (1) when the
// active carrier is not the first and its cache mark is clear; record 0
// otherwise.
int ResultSlot(const KORA_Algorithm_Vantor_SUB6_Cache* cache, const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    const std::int32_t active = in.m_ActiveCarrier;
    if (active <= 0 || active >= 10 || cache == nullptr)
        return 0;
    return cache->m_CarrierMarks[active] == 0 ? 1 : 0;
}

// A frequency error in Hz as ppm of the UL frequency, the mark kept.
double Ppm(double hz, double ulFrequencyMHz) {
    if (IsNotAvailable(hz) || !(ulFrequencyMHz > 0.0))
        return kNotAvailable;
    return hz / ulFrequencyMHz;
}

// Half the channel bandwidth (MHz) of a bandwidth in kHz; 0 for one the
// emission mask does not know.
double HalfBandwidthMHz(int bandwidthKhz) {
    switch (bandwidthKhz) {
        case 5000:
        case 10000:
        case 15000:
        case 20000:
        case 30000:
        case 40000:
        case 50000:
        case 60000:
        case 80000:
        case 90000:
        case 100000:
            return bandwidthKhz / 2000.0;
        default:
            return 0.0;
    }
}

}  // namespace

// ---- the entry and the order of the fetches ---------------------------------

bool InstrumentPrograms::KORA_CT_PROGRAM(Algorithms_Measure_Collect)(
    State& state, KORA_LogServicesHelper log, KORA_Device* device, Cache* cache, Inputs* inputs,
    Results* results, std::int32_t modulationCount, std::int32_t spectrumCount, std::int32_t aclrCount) {
    ++state.m_SegmentNumber;
    // The power is reported beside every result: until a fetch of this step
    // measures it, it is not available (not the 0 dBm of a fresh record).
    for (int slot = 0; slot < 10; ++slot)
        results[slot].m_PowerAvg = results[slot].m_PowerMin = results[slot].m_PowerMax = kNotAvailable;
    if (device != nullptr && device->m_NoDataCollectedFlag != 0) {
        log.Log("*** PRIOR ERROR: NO DATA COLLECTED ***");
        return true;
    }
    const Inputs& in = *inputs;
    // Every switch the segment was configured to measure is fetched: a step
    // of SEM, OBW or ACLR alone has results as much as any other.
    if (!(in.m_MeasULPower || in.m_MeasTxFreqError || in.m_MeasTxEvm || in.m_MeasTxOrigOffset ||
          in.m_MeasTxSpecFlatness || in.m_MeasTxIbe || in.m_MeasSem || in.m_MeasObw || in.m_MeasAclr))
        return true;
    return InstrumentPrograms().SUB6_MELM_Collect(state, log, device, cache, inputs, results, modulationCount,
                                                  spectrumCount, aclrCount);
}

bool InstrumentPrograms::SUB6_MELM_Collect(State& state, KORA_LogServicesHelper log, KORA_Device* /*device*/,
                                           Cache* cache, Inputs* inputs, Results* results,
                                           std::int32_t modulationCount, std::int32_t spectrumCount,
                                           std::int32_t aclrCount) {
    const Inputs& in = *inputs;
    bool ok = true;
    const bool minimumPower = MinimumPowerCase(in);

    // Whenever the segment measured the modulation: its answers carry the
    // reliability every modulation result is judged with (in-band emission
    // and flatness too), the power above the minimum power, EVM, frequency
    // error and origin offset.
    if (ModulationOn(in)) {
        char average[kAnswerSize] = {};
        char extreme[kAnswerSize] = {};
        ok = InstrumentPrograms().SUB6_MELM_Collect_Modulation_Avg(state, log, average) && ok;
        ok = InstrumentPrograms().SUB6_MELM_Collect_Modulation_Max(state, log, extreme) && ok;
        ok = SUB6_MELM_Parse_Modulation(state, log, cache, inputs, results, average, extreme, modulationCount) &&
             ok;
    }
    if (in.m_MeasTxSpecFlatness) {
        char text[kAnswerSize] = {};
        ok = InstrumentPrograms().SUB6_MELM_Collect_Spec_Flatness_Avg(state, log, text) && ok;
        ok = SUB6_MELM_Parse_Spec_Flatness(state, log, cache, inputs, results, text) && ok;
    }
    if (in.m_MeasTxIbe) {
        char margin[kAnswerSize] = {};
        char index[kAnswerSize] = {};
        ok = InstrumentPrograms().SUB6_MELM_Collect_IBE_Max(state, log, margin) && ok;
        ok = SUB6_MELM_Parse_IBE_Max(state, log, cache, inputs, results, margin) && ok;
        ok = InstrumentPrograms().SUB6_MELM_Collect_IBE_WorstRBIndex(state, log, index) && ok;
        ok = SUB6_MELM_Parse_IBE_WorstRBIndex(state, log, cache, inputs, results, index) && ok;
    }
    if (in.m_MeasObw) {
        char text[kAnswerSize] = {};
        ok = InstrumentPrograms().SUB6_MELM_Collect_OBW_Avg(state, log, text) && ok;
        ok = SUB6_MELM_Parse_OBW(state, log, inputs, results, text, spectrumCount) && ok;
    }
    if (in.m_MeasSem) {
        char negative[kAnswerSize] = {};
        char positive[kAnswerSize] = {};
        ok = InstrumentPrograms().SUB6_MELM_Collect_SEM(state, log, negative, positive) && ok;
        ok = SUB6_MELM_Parse_SEM(state, log, inputs, results, negative, positive, spectrumCount) && ok;
    }
    if (in.m_MeasAclr) {
        char text[kAnswerSize] = {};
        ok = InstrumentPrograms().SUB6_MELM_Collect_ACLR_Avg(state, log, text) && ok;
        ok = SUB6_MELM_Parse_ACLR(state, log, inputs, results, text, aclrCount) && ok;
    }
    if (minimumPower) {
        ok = (kModel.uePowerMonitor ? InstrumentPrograms().SUB6_MELM_Collect_Parse_UE_Power_Monitor(state, log, results)
                                    : InstrumentPrograms().SUB6_MELM_Collect_Parse_UE_Power(state, log, results)) &&
             ok;
    }
    return ok;
}

// ---- fetches ----------------------------------------------------------------

namespace {

// Writes the segment's query, reads the answer into `answer` (kAnswerSize
// characters) and reports an empty one.
bool FetchInto(const AlgorithmState& state, const KORA_LogServicesHelper& log, const char* format, char* answer,
               const char* program, int line) {
    const std::string query = FormatTableText(format, static_cast<int>(state.m_SegmentNumber));
    const std::string text = InstrumentPrograms::QueryText(state, query.c_str(), InstrumentPrograms::kAnswerSize);
    std::memset(answer, 0, InstrumentPrograms::kAnswerSize);
    std::memcpy(answer, text.data(), std::min(text.size(), InstrumentPrograms::kAnswerSize - 1));
    if (text.empty()) {
        log.Error(0, "Error [%s],%s, %d ", answer, InstrumentPrograms::QualifiedName(program).c_str(), line);
        return false;
    }
    return true;
}

}  // namespace

#define KORA_CT_FETCH(program, query)                                                                       \
    bool InstrumentPrograms::program(State& state, KORA_LogServicesHelper log, char* answer) {             \
        return FetchInto(state, log, query, answer, #program, __LINE__);                                   \
    }

KORA_CT_FETCH(SUB6_MELM_Collect_Modulation_Avg, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:MOD:AVER?;")
KORA_CT_FETCH(SUB6_MELM_Collect_Modulation_Max, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:MOD:EXTR?;")
KORA_CT_FETCH(SUB6_MELM_Collect_Spec_Flatness_Avg, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:ESFL:AVER?;")
KORA_CT_FETCH(SUB6_MELM_Collect_IBE_Max, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:IEM:MARG:CURR?;")
KORA_CT_FETCH(SUB6_MELM_Collect_IBE_WorstRBIndex, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:IEM:MARG:CURR:RBIN?;")
KORA_CT_FETCH(SUB6_MELM_Collect_OBW_Avg, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:SEM:AVER?;")
KORA_CT_FETCH(SUB6_MELM_Collect_ACLR_Avg, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:ACLR:AVER?;")

#undef KORA_CT_FETCH

bool InstrumentPrograms::SUB6_MELM_Collect_SEM(State& state, KORA_LogServicesHelper log, char* negative,
                                               char* positive) {
    // Both sides are asked for before either is checked.
    const bool n = FetchInto(state, log, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:SEM:MARG:MIN:NEG?;", negative,
                             "SUB6_MELM_Collect_SEM", __LINE__);
    const bool p = FetchInto(state, log, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:SEM:MARG:MIN:POS?;", positive,
                             "SUB6_MELM_Collect_SEM", __LINE__);
    return n && p;
}

// ---- parsers ----------------------------------------------------------------

bool InstrumentPrograms::SUB6_MELM_Parse_Modulation(State& state, KORA_LogServicesHelper log, Cache* cache,
                                                    Inputs* inputs, Results* results, const char* average,
                                                    const char* extreme, std::int32_t modulationCount) {
    if (average == nullptr || extreme == nullptr)
        return false;
    const Inputs& in = *inputs;
    // The average up to its second DMRS EVM (a[23]), the extreme up to its
    // highest slot power (a[20]); the two are one measurement: either
    // failing, neither is taken.
    const FetchAnswer averageRead = Read(log, state, average, 24, 28, "MOD:AVER");
    const FetchAnswer extremeRead = Read(log, state, extreme, 21, 31, "MOD:EXTR");
    const bool whole = averageRead.whole && extremeRead.whole;
    const AnswerNumbers none;
    const AnswerNumbers& avg = whole ? averageRead.a : none;
    const AnswerNumbers& ext = whole ? extremeRead.a : none;
    Results& r = results[ResultSlot(cache, in)];
    const std::int32_t reliability = Selected(log, avg);

    r.m_PowerMeasCount = modulationCount;
    r.m_PowerReliability = reliability;
    r.m_PowerMax = Value(ext[20]);
    r.m_PowerAvg = Value(avg[19]);
    r.m_PowerMin = Value(avg[19]);

    r.m_TxQualityMeasCount = modulationCount;
    r.m_TxQualityReliability = reliability;
    r.m_EvmData = std::max(Value(avg[4]), Value(avg[5]));
    r.m_EvmDataMax = std::max(Value(ext[4]), Value(ext[5]));
    r.m_EvmDmrs = Value(avg[22]);
    r.m_EvmDmrsMax = Value(avg[23]);
    const double ulFrequency = in.m_CarrierData[0].m_ULFrequencyMHz;
    const bool frequencyError = !IsNotAvailable(ext[17]);
    r.m_FreqErrorAvg = frequencyError ? Ppm(avg[17], ulFrequency) : kNotAvailable;
    r.m_FreqErrorWorst = frequencyError ? Ppm(ext[17], ulFrequency) : kNotAvailable;
    r.m_OriginOffset = Value(avg[16]);
    r.m_TxQualitySpare = Value(ext[16]);
    return whole;
}

bool InstrumentPrograms::SUB6_MELM_Parse_Spec_Flatness(State& state, KORA_LogServicesHelper log, Cache* cache,
                                                       Inputs* inputs, Results* results, const char* text) {
    if (text == nullptr)
        return false;
    const FetchAnswer got = Read(log, state, text, 12, 12, "ESFL:AVER");
    const AnswerNumbers& a = got.a;
    Results& r = results[ResultSlot(cache, *inputs)];
    r.m_FlatnessR1 = Value(a[4]);
    r.m_FlatnessR12 = Value(a[6]);
    r.m_FlatnessR21 = Value(a[7]);
    r.m_FlatnessR2 = Value(a[5]);
    r.m_MinPeakR1 = Value(a[8]);
    r.m_MaxPeakR1 = Value(a[9]);
    r.m_MinPeakR2 = Value(a[10]);
    r.m_MaxPeakR2 = Value(a[11]);
    return got.whole;
}

namespace {

// The in-band-emission record: the secondary carrier's only with more than
// one uplink carrier.
int IbeSlot(const KORA_Algorithm_Vantor_SUB6_Cache* cache, const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    return in.m_ULCAType != 0 ? ResultSlot(cache, in) : 0;
}

// The IBE details the tester is not asked for.
void ClearIbeDetails(KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& r) {
    r.m_IbeGeneralPower = 0;
    r.m_IbeGeneralMargin = 0;
    r.m_IbeGeneralRB = 0;
    r.m_IbeIqImagePower = 0;
    r.m_IbeIqImageMargin = 0;
    r.m_IbeIqImageRB = 0;
    r.m_IbeCarrierLeakagePower = 0;
    r.m_IbeCarrierLeakageMargin = 0;
}

}  // namespace

bool InstrumentPrograms::SUB6_MELM_Parse_IBE_Max(State& state, KORA_LogServicesHelper log, Cache* cache,
                                                 Inputs* inputs, Results* results, const char* text) {
    if (text == nullptr)
        return false;
    const FetchAnswer got = Read(log, state, text, 5, 5, "IEM:MARG:CURR");
    Results& r = results[IbeSlot(cache, *inputs)];
    r.m_IbeWorstMargin = Value(got.a[4]);
    ClearIbeDetails(r);
    inputs->m_MeasTxIbeDetails = false;
    return got.whole;
}

bool InstrumentPrograms::SUB6_MELM_Parse_IBE_WorstRBIndex(State& state, KORA_LogServicesHelper log,
                                                          Cache* cache, Inputs* inputs, Results* results,
                                                          const char* text) {
    if (text == nullptr)
        return false;
    const FetchAnswer got = Read(log, state, text, 5, 5, "IEM:MARG:CURR:RBIN");
    Results& r = results[IbeSlot(cache, *inputs)];
    // The index as the tester gives it, truncated; the not-available mark
    // keeps its 16-bit form.
    r.m_IbeWorstRB = static_cast<std::uint16_t>(TesterCode(got.a[4]));
    ClearIbeDetails(r);
    inputs->m_MeasTxIbeDetails = false;
    return got.whole;
}

bool InstrumentPrograms::SUB6_MELM_Parse_OBW(State& state, KORA_LogServicesHelper log, Inputs* /*inputs*/,
                                             Results* results, const char* text, std::int32_t count) {
    if (text == nullptr)
        return false;
    const FetchAnswer got = Read(log, state, text, 5, 6, "SEM:AVER");
    const AnswerNumbers& a = got.a;
    Results& r = results[0];
    r.m_ObwMeasCount = count;
    r.m_ObwReliability = Selected(log, a);
    // Not available stays so: a scaled mark would read as a tiny bandwidth.
    r.m_Obw = IsNotAvailable(a[4]) ? kNotAvailable : a[4] / 1e6;
    return got.whole;
}

bool InstrumentPrograms::SUB6_MELM_Parse_ACLR(State& state, KORA_LogServicesHelper log, Inputs* inputs,
                                              Results* results, const char* text, std::int32_t count) {
    if (text == nullptr)
        return false;
    const Inputs& in = *inputs;
    const FetchAnswer got = Read(log, state, text, 11, 11, "ACLR:AVER");
    const AnswerNumbers& a = got.a;
    Results& r = results[0];
    r.m_AclrMeasCount = count;
    r.m_AclrReliability = Selected(log, a);
    const double values[6] = {Value(a[4]), Value(a[5]), Value(a[6]), Value(a[8]), Value(a[9]), Value(a[10])};
    const double lowerLimits[6] = {in.m_MeasTxAclrUtraNeg2LowerLimit, in.m_MeasTxAclrUtraNeg1LowerLimit,
                                   in.m_MeasTxAclrNrNegLowerLimit,    in.m_MeasTxAclrNrPosLowerLimit,
                                   in.m_MeasTxAclrUtraPos1LowerLimit, in.m_MeasTxAclrUtraPos2LowerLimit};
    constexpr std::int32_t kOffsets[6] = {-3, -2, -1, 1, 2, 3};
    // The margin of a value that was not measured is not available either,
    // and the worst: nothing can be said of that offset.
    double margins[6];
    for (int k = 0; k < 6; ++k)
        margins[k] = IsNotAvailable(values[k]) ? kNotAvailable : values[k] - lowerLimits[k];
    int worst = 0;
    for (int k = 0; k < 6; ++k) {
        r.m_Aclr[k] = values[k];
        r.m_AclrWorst[k] = values[k];
        if (IsNotAvailable(margins[worst]))
            continue;
        // The first of equal margins stays the worst.
        if (IsNotAvailable(margins[k]) || margins[k] < margins[worst])
            worst = k;
    }
    r.m_AclrWorstMargin = margins[worst];
    r.m_AclrWorstOffset = kOffsets[worst];
    return got.whole;
}

bool InstrumentPrograms::SUB6_MELM_Parse_SEM(State& state, KORA_LogServicesHelper log, Inputs* inputs,
                                             Results* results, const char* negative, const char* positive,
                                             std::int32_t count) {
    const Inputs& in = *inputs;
    double half = HalfBandwidthMHz(static_cast<int>(in.m_Bandwidth));
    if (half == 0.0) {
        log.Error(0, "Unknown bandwidth Type at [%s,%d]", QualifiedName("SUB6_MELM_Parse_SEM").c_str(), __LINE__);
        half = 10.0;
    }
    if (negative == nullptr || positive == nullptr)
        return false;
    // The areas the tester was given, as far as the state keeps them and the
    // record holds them: each side's answer holds a frequency and a margin
    // for every one of them (and the worst margin of area 1 for none).
    const int areas = std::min({static_cast<int>(state.m_SemAreaCount) / 2, kSemAreas, kRecordSemAreas});
    const auto needed = static_cast<std::size_t>(4 + 2 * std::max(areas, 1));
    // The two sides are one measurement: either failing, neither is taken.
    const FetchAnswer negativeRead = Read(log, state, negative, needed, kSemAnswerSize, "SEM:MARG:MIN:NEG");
    const FetchAnswer positiveRead = Read(log, state, positive, needed, kSemAnswerSize, "SEM:MARG:MIN:POS");
    const bool whole = negativeRead.whole && positiveRead.whole;
    const AnswerNumbers none;
    const AnswerNumbers& n = whole ? negativeRead.a : none;
    const AnswerNumbers& p = whole ? positiveRead.a : none;
    const std::int32_t nReliability = Converted(log, n[0]);
    const std::int32_t pReliability = Converted(log, p[0]);
    if (nReliability != pReliability) {
        log.Log("Negative SEM reliability indicator [%d] did not match positive SEM reliability indicator [%d]. "
                "Using negative reliability indicator.",
                static_cast<int>(nReliability), static_cast<int>(pReliability));
    }

    Results& r = results[0];
    // An area the tester was not given, or that its answers do not reach, was
    // not measured.
    for (KORA_SUB6_SEM_Area& area : r.m_SemAreas)
        area = {kNotAvailable, kNotAvailable};
    double worstMargin = std::min(Value(n[5]), Value(p[5]));
    std::int32_t worstArea = -1;
    for (int i = 0; whole && i < areas; ++i) {
        const double limit = state.m_SemAreaLimit[i];
        const auto at = static_cast<std::size_t>(4 + 2 * i);  // the area's frequency, then its margin
        const double nMargin = Value(n[at + 1]);
        const double pMargin = Value(p[at + 1]);
        const double nFrequency = n[at];
        const double pFrequency = p[at];
        KORA_SUB6_SEM_Area& below = r.m_SemAreas[i];
        KORA_SUB6_SEM_Area& above = r.m_SemAreas[kRecordSemAreas + i];
        below.m_Power = IsNotAvailable(nMargin) ? kNotAvailable : limit - nMargin;
        below.m_Offset = IsNotAvailable(nFrequency) ? kNotAvailable : nFrequency / 1e6 + half;
        above.m_Power = IsNotAvailable(pMargin) ? kNotAvailable : limit - pMargin;
        above.m_Offset = IsNotAvailable(pFrequency) ? kNotAvailable : pFrequency / 1e6 - half;
        const double m = std::min(nMargin, pMargin);
        // Later areas win ties; a tie between the sides counts as below.
        if (m <= worstMargin) {
            worstMargin = m;
            worstArea = pMargin < nMargin ? i + 1 : -(i + 1);
        }
    }
    r.m_SemMeasCount = count;
    r.m_SemReliability = nReliability;
    r.m_SemWorstMargin = worstMargin;
    r.m_SemWorstArea = worstArea;
    return whole;
}

// ---- UE power of a minimum-power segment --------------------------------------

namespace {

// One power query of the segment: its answer, when it holds at least `count`
// numbers (and nothing but numbers with `wholeAnswer`); otherwise the read
// fails, logged, and the answer gives none.
FetchAnswer PowerAnswer(const AlgorithmState& state, const KORA_LogServicesHelper& log, const char* format,
                        std::size_t answerSize, std::size_t count, bool wholeAnswer, const char* fetch,
                        const char* program, int line) {
    const std::string query = FormatTableText(format, static_cast<int>(state.m_SegmentNumber));
    const std::string text = InstrumentPrograms::QueryText(state, query.c_str(), answerSize);
    const std::size_t pieces = wholeAnswer ? AnswerNumbers(text).size() : 0;
    const std::size_t needed = std::max(count, pieces);
    FetchAnswer got = Read(log, state, text.c_str(), needed, needed, fetch);
    if (!got.whole) {
        log.Error(0, "Error got invalid SUB6 UE Power measurement segment[%d],%s, %d ",
                  static_cast<int>(state.m_SegmentNumber), InstrumentPrograms::QualifiedName(program).c_str(),
                  line);
    }
    return got;
}

}  // namespace

bool InstrumentPrograms::SUB6_MELM_Collect_Parse_UE_Power(State& state, KORA_LogServicesHelper log,
                                                          Results* results) {
    Results& r = results[0];
    const char* program = "SUB6_MELM_Collect_Parse_UE_Power";
    // a[1] the segment's reliability, a[4] the power.
    const FetchAnswer average = PowerAnswer(state, log, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:POW:AVER?;",
                                            kAnswerSize, 5, false, "POW:AVER", program, __LINE__);
    if (!average.whole) {
        r.m_PowerAvg = r.m_PowerMin = r.m_PowerMax = kNotAvailable;
        return false;
    }
    r.m_PowerReliability = Converted(log, average.a[1]);
    r.m_PowerAvg = Value(average.a[4]);
    const FetchAnswer minimum = PowerAnswer(state, log, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:POW:MIN?;",
                                            kAnswerSize, 5, false, "POW:MIN", program, __LINE__);
    r.m_PowerMin = Value(minimum.a[4]);
    const FetchAnswer maximum = PowerAnswer(state, log, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:POW:MAX?;",
                                            kAnswerSize, 5, false, "POW:MAX", program, __LINE__);
    r.m_PowerMax = Value(maximum.a[4]);
    return minimum.whole && maximum.whole && maximum.a[1] == 0.0;
}

bool InstrumentPrograms::SUB6_MELM_Collect_Parse_UE_Power_Monitor(State& state, KORA_LogServicesHelper log,
                                                                  Results* results) {
    Results& r = results[0];
    const char* program = "SUB6_MELM_Collect_Parse_UE_Power_Monitor";
    // The two reliabilities, the samples, then the answer's average and
    // count: any number may be taken, so the whole answer is read.
    const FetchAnswer got = PowerAnswer(state, log, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:PMON:RMS?;",
                                        kPowerMonitorAnswerSize, 4, true, "PMON:RMS", program, __LINE__);
    const AnswerNumbers& a = got.a;
    if (!got.whole) {
        r.m_PowerAvg = r.m_PowerMin = r.m_PowerMax = kNotAvailable;
        return false;
    }
    r.m_PowerReliability = Converted(log, a[1]);
    const int count = static_cast<int>(a.size());
    double sum = 0.0;
    double lowest = 0.0;
    double highest = 0.0;
    int valid = 0;
    for (int i = 2; i <= count - 3 && valid < kPowerMonitorSamples; ++i) {
        const double sample = a[static_cast<std::size_t>(i)];
        if (IsNotAvailable(sample))
            continue;
        lowest = valid == 0 ? sample : std::min(lowest, sample);
        highest = valid == 0 ? sample : std::max(highest, sample);
        sum += sample;
        ++valid;
    }
    if (valid == 0) {
        // No sample to average: the power was not measured.
        r.m_PowerAvg = r.m_PowerMin = r.m_PowerMax = kNotAvailable;
        log.Error(0, "Error got invalid SUB6 UE Power measurement segment[%d],%s, %d ",
                  static_cast<int>(state.m_SegmentNumber), QualifiedName(program).c_str(), __LINE__);
        return false;
    }
    r.m_PowerAvg = sum / valid;
    r.m_PowerMin = lowest;
    r.m_PowerMax = highest;
    return a[1] == 0.0;
}
