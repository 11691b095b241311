// Collecting one segment's results after the list ran: the fetches of the
// enabled measurements, their parsers into the equipment result records, and
// the UE power of a minimum-power segment.
//
// Every answer is a comma-separated list of numbers, a[0] the answer's
// overall reliability and a[1] the segment's. A position an answer does not
// reach (a short or empty answer, the answer of a failed fetch) reads as not
// available (-999), so that no value of an earlier segment or of an earlier
// step is ever left in a record as if it had been measured now.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "InstrumentPrograms.h"
#include "InstrumentText.h"
#include "KORA_StringHelper.h"
#include "ListTexts.h"
#include "ModelTable.h"

using namespace cmw_t6290;
using kora::instrument::FormatTableText;

namespace {

constexpr double kNotAvailable = -999.0;
constexpr std::size_t kPowerMonitorAnswerSize = 4096;
constexpr int kPowerMonitorSamples = 5;
constexpr int kRecordSemAreas = 6;

// The numbers of one answer, at most `capacity` of them.
class Numbers {
  public:
    Numbers(const char* text, int capacity) : m_Values(static_cast<std::size_t>(capacity), kNotAvailable) {
        int count = capacity;
        KORA_StringHelper::StringToArrayDouble(text, m_Values.data(), count);
        // An empty answer holds no number at all.
        m_Count = text == nullptr || text[0] == '\0' ? 0 : count;
    }
    // a[i]; -999 beyond the numbers parsed.
    double operator[](int i) const {
        return i >= 0 && i < m_Count ? m_Values[static_cast<std::size_t>(i)] : kNotAvailable;
    }
    int count() const { return m_Count; }

  private:
    std::vector<double> m_Values;
    int m_Count = 0;
};

bool Available(double value) {
    return value != kNotAvailable;
}

std::int32_t Selected(const KORA_LogServicesHelper& log, const Numbers& a) {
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

// A frequency error in Hz as ppm of the UL frequency, the sentinel kept.
double Ppm(double hz, double ulFrequencyMHz) {
    if (!Available(hz) || !(ulFrequencyMHz > 0.0))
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

    // The modulation answers carry the power of a segment above the minimum
    // power, EVM, frequency error and origin offset.
    const bool powerFromModulation = in.m_MeasULPower && !minimumPower;
    if (powerFromModulation || in.m_MeasTxEvm || in.m_MeasTxFreqError || in.m_MeasTxOrigOffset) {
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

bool InstrumentPrograms::SUB6_MELM_Parse_Modulation(State& /*state*/, KORA_LogServicesHelper log, Cache* cache,
                                                    Inputs* inputs, Results* results, const char* average,
                                                    const char* extreme, std::int32_t modulationCount) {
    if (average == nullptr || extreme == nullptr)
        return false;
    const Inputs& in = *inputs;
    const Numbers avg(average, 28);
    const Numbers ext(extreme, 31);
    Results& r = results[ResultSlot(cache, in)];
    const std::int32_t reliability = Selected(log, avg);

    r.m_PowerMeasCount = modulationCount;
    r.m_PowerReliability = reliability;
    r.m_PowerMax = ext[20];
    r.m_PowerAvg = avg[19];
    r.m_PowerMin = avg[19];

    r.m_TxQualityMeasCount = modulationCount;
    r.m_TxQualityReliability = reliability;
    r.m_EvmData = std::max(avg[4], avg[5]);
    r.m_EvmDataMax = std::max(ext[4], ext[5]);
    r.m_EvmDmrs = avg[22];
    r.m_EvmDmrsMax = avg[23];
    const double ulFrequency = in.m_CarrierData[0].m_ULFrequencyMHz;
    const bool frequencyError = Available(ext[17]);
    r.m_FreqErrorAvg = frequencyError ? Ppm(avg[17], ulFrequency) : kNotAvailable;
    r.m_FreqErrorWorst = frequencyError ? Ppm(ext[17], ulFrequency) : kNotAvailable;
    r.m_OriginOffset = avg[16];
    r.m_TxQualitySpare = ext[16];
    return true;
}

bool InstrumentPrograms::SUB6_MELM_Parse_Spec_Flatness(State& /*state*/, KORA_LogServicesHelper /*log*/,
                                                       Cache* cache, Inputs* inputs, Results* results,
                                                       const char* text) {
    if (text == nullptr)
        return false;
    const Numbers a(text, 12);
    Results& r = results[ResultSlot(cache, *inputs)];
    r.m_FlatnessR1 = a[4];
    r.m_FlatnessR12 = a[6];
    r.m_FlatnessR21 = a[7];
    r.m_FlatnessR2 = a[5];
    r.m_MinPeakR1 = a[8];
    r.m_MaxPeakR1 = a[9];
    r.m_MinPeakR2 = a[10];
    r.m_MaxPeakR2 = a[11];
    return true;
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

bool InstrumentPrograms::SUB6_MELM_Parse_IBE_Max(State& /*state*/, KORA_LogServicesHelper /*log*/, Cache* cache,
                                                 Inputs* inputs, Results* results, const char* text) {
    if (text == nullptr)
        return false;
    const Numbers a(text, 5);
    Results& r = results[IbeSlot(cache, *inputs)];
    r.m_IbeWorstMargin = a[4];
    ClearIbeDetails(r);
    inputs->m_MeasTxIbeDetails = false;
    return true;
}

bool InstrumentPrograms::SUB6_MELM_Parse_IBE_WorstRBIndex(State& /*state*/, KORA_LogServicesHelper /*log*/,
                                                          Cache* cache, Inputs* inputs, Results* results,
                                                          const char* text) {
    if (text == nullptr)
        return false;
    const Numbers a(text, 5);
    Results& r = results[IbeSlot(cache, *inputs)];
    // The index as the tester gives it, truncated; the not-available mark
    // keeps its 16-bit form.
    r.m_IbeWorstRB = static_cast<std::uint16_t>(TesterCode(a[4]));
    ClearIbeDetails(r);
    inputs->m_MeasTxIbeDetails = false;
    return true;
}

bool InstrumentPrograms::SUB6_MELM_Parse_OBW(State& /*state*/, KORA_LogServicesHelper log, Inputs* /*inputs*/,
                                             Results* results, const char* text, std::int32_t count) {
    if (text == nullptr)
        return false;
    const Numbers a(text, 6);
    Results& r = results[0];
    r.m_ObwMeasCount = count;
    r.m_ObwReliability = Selected(log, a);
    // Not available stays so: a scaled mark would read as a tiny bandwidth.
    r.m_Obw = Available(a[4]) ? a[4] / 1e6 : kNotAvailable;
    return true;
}

bool InstrumentPrograms::SUB6_MELM_Parse_ACLR(State& /*state*/, KORA_LogServicesHelper log, Inputs* inputs,
                                              Results* results, const char* text, std::int32_t count) {
    if (text == nullptr)
        return false;
    const Inputs& in = *inputs;
    const Numbers a(text, 11);
    Results& r = results[0];
    r.m_AclrMeasCount = count;
    r.m_AclrReliability = Selected(log, a);
    const double values[6] = {a[4], a[5], a[6], a[8], a[9], a[10]};
    const double lowerLimits[6] = {in.m_MeasTxAclrUtraNeg2LowerLimit, in.m_MeasTxAclrUtraNeg1LowerLimit,
                                   in.m_MeasTxAclrNrNegLowerLimit,    in.m_MeasTxAclrNrPosLowerLimit,
                                   in.m_MeasTxAclrUtraPos1LowerLimit, in.m_MeasTxAclrUtraPos2LowerLimit};
    constexpr std::int32_t kOffsets[6] = {-3, -2, -1, 1, 2, 3};
    int worst = 0;
    for (int k = 0; k < 6; ++k) {
        r.m_Aclr[k] = values[k];
        r.m_AclrWorst[k] = values[k];
        // The first of equal margins stays the worst.
        if (values[k] - lowerLimits[k] < values[worst] - lowerLimits[worst])
            worst = k;
    }
    r.m_AclrWorstMargin = values[worst] - lowerLimits[worst];
    r.m_AclrWorstOffset = kOffsets[worst];
    return true;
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
    const Numbers n(negative, 28);
    const Numbers p(positive, 28);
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
    double worstMargin = std::min(n[5], p[5]);
    std::int32_t worstArea = -1;
    // The areas the tester was given, as far as the state keeps them, the
    // record holds them and both answers reach them.
    const int pairsParsed = std::max(0, (std::min(n.count(), p.count()) - 4) / 2);
    const int areas =
        std::min({static_cast<int>(state.m_SemAreaCount) / 2, kSemAreas, kRecordSemAreas, pairsParsed});
    for (int i = 0; i < areas; ++i) {
        const double limit = state.m_SemAreaLimit[i];
        const double nMargin = n[5 + 2 * i];
        const double pMargin = p[5 + 2 * i];
        const double nFrequency = n[4 + 2 * i];
        const double pFrequency = p[4 + 2 * i];
        KORA_SUB6_SEM_Area& below = r.m_SemAreas[i];
        KORA_SUB6_SEM_Area& above = r.m_SemAreas[kRecordSemAreas + i];
        below.m_Power = Available(nMargin) ? limit - nMargin : kNotAvailable;
        below.m_Offset = Available(nFrequency) ? nFrequency / 1e6 + half : kNotAvailable;
        above.m_Power = Available(pMargin) ? limit - pMargin : kNotAvailable;
        above.m_Offset = Available(pFrequency) ? pFrequency / 1e6 - half : kNotAvailable;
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
    return true;
}

// ---- UE power of a minimum-power segment --------------------------------------

namespace {

// One power query of the segment: its numbers, or none (logged) for an answer
// without a number.
bool PowerAnswer(const AlgorithmState& state, const KORA_LogServicesHelper& log, const char* format,
                 std::size_t answerSize, int capacity, const char* program, int line, std::vector<double>& out,
                 int& count) {
    const std::string query = FormatTableText(format, static_cast<int>(state.m_SegmentNumber));
    const std::string text = InstrumentPrograms::QueryText(state, query.c_str(), answerSize);
    const Numbers a(text.c_str(), capacity);
    count = a.count();
    out.assign(static_cast<std::size_t>(capacity), kNotAvailable);
    for (int i = 0; i < capacity; ++i)
        out[static_cast<std::size_t>(i)] = a[i];
    if (count == 0) {
        log.Error(0, "Error got invalid SUB6 UE Power measurement segment[%d],%s, %d ",
                  static_cast<int>(state.m_SegmentNumber), InstrumentPrograms::QualifiedName(program).c_str(), line);
        return false;
    }
    return true;
}

}  // namespace

bool InstrumentPrograms::SUB6_MELM_Collect_Parse_UE_Power(State& state, KORA_LogServicesHelper log,
                                                          Results* results) {
    Results& r = results[0];
    std::vector<double> a;
    int count = 0;
    const char* program = "SUB6_MELM_Collect_Parse_UE_Power";
    if (!PowerAnswer(state, log, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:POW:AVER?;", kAnswerSize, 5, program, __LINE__, a,
                     count)) {
        r.m_PowerAvg = r.m_PowerMin = r.m_PowerMax = kNotAvailable;
        return false;
    }
    r.m_PowerReliability = Converted(log, a[1]);
    r.m_PowerAvg = a[4];
    bool ok = PowerAnswer(state, log, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:POW:MIN?;", kAnswerSize, 5, program,
                          __LINE__, a, count);
    r.m_PowerMin = a[4];
    ok = PowerAnswer(state, log, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:POW:MAX?;", kAnswerSize, 5, program, __LINE__, a,
                     count) &&
         ok;
    r.m_PowerMax = a[4];
    return ok && a[1] == 0.0;
}

bool InstrumentPrograms::SUB6_MELM_Collect_Parse_UE_Power_Monitor(State& state, KORA_LogServicesHelper log,
                                                                  Results* results) {
    Results& r = results[0];
    std::vector<double> a;
    int count = 0;
    if (!PowerAnswer(state, log, ":FETC:NRS:MEAS:MEV:LIST:SEGM%d:PMON:RMS?;", kPowerMonitorAnswerSize, 100,
                     "SUB6_MELM_Collect_Parse_UE_Power_Monitor", __LINE__, a, count)) {
        r.m_PowerAvg = r.m_PowerMin = r.m_PowerMax = kNotAvailable;
        return false;
    }
    r.m_PowerReliability = Converted(log, a[1]);
    // The samples stand between the two reliabilities and the answer's last
    // two numbers (their average and count).
    double sum = 0.0;
    double lowest = 0.0;
    double highest = 0.0;
    int valid = 0;
    for (int i = 2; i <= count - 3 && valid < kPowerMonitorSamples; ++i) {
        const double sample = a[static_cast<std::size_t>(i)];
        if (!Available(sample))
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
                  static_cast<int>(state.m_SegmentNumber),
                  QualifiedName("SUB6_MELM_Collect_Parse_UE_Power_Monitor").c_str(), __LINE__);
        return false;
    }
    r.m_PowerAvg = sum / valid;
    r.m_PowerMin = lowest;
    r.m_PowerMax = highest;
    return a[1] == 0.0;
}
