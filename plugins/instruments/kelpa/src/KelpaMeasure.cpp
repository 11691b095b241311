// One test in list mode: the Start step's standard and waveform, each Measure
// step's acquisitions, analyses and source step, and the Measure step's
// results picked out of the fetched list.
//
// The list files take frequencies in Hz; the inputs hold MHz.
//
// Acquisition numbering: one numbering for the acquisitions and the analyses
// that address them, a0 = c + 1 for an acquisition counter c, in configure
// and collect alike.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <stdexcept>

#include "AnswerNumbers.h"
#include "InstIo.h"
#include "KORA_Algorithm_Vantor_SUB6_Inputs.h"
#include "KORA_Algorithm_Vantor_SUB6_Records.h"
#include "KORA_Device.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_PathLossUtility_SUB6.h"
#include "KelpaPrograms.h"

namespace kelpa {

namespace {

using kora::instrument::BlockIndex;
using kora::instrument::kNotAvailable;
using kora::instrument::Negated;
using kora::instrument::Scaled;

constexpr double kHzPerMHz = 1000000.0;
constexpr double kSemAclrFirstMs = 25.0;
// Has to match the entries of kIntegration, and is also the step by which Measure_Collect moves
// its counter.
constexpr int kSemAclrAcquisitions = 6;

// These results share one modulation analysis, so a single request among them is enough to switch
// it on.
bool ModulationAsked(const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    return in.m_MeasTxFreqError || in.m_MeasTxEvm || in.m_MeasTxOrigOffset || in.m_MeasTxIbe ||
           in.m_MeasTxSpecFlatness;
}

// Decides between six acquisitions and one, in configure and collect. The inputs must give the
// same answer both times, or the numbers of all later steps shift.
bool MaskAsked(const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    return in.m_MeasSem || in.m_MeasAclr;
}

// The field is a fixed array that may be filled to its last byte without a terminator, so the
// length is bounded by its size.
std::string TextOf(const char* field, std::size_t size) {
    return std::string(field, strnlen(field, size));
}

}  // namespace

void AddAcquisition(bool measure, std::uint32_t number, double durationMs, const std::string& standard,
                    const std::string& band, double frequencyMHz, double peakPower, double triggerLevel,
                    double triggerDelay, const std::string& integrationType) {
    AcquisitionRequest request;
    // An acquisition without a measurement is still entered, with 0 here, so it keeps its number
    // and its time in the list.
    request.split = measure ? 1 : 0;
    request.number = number;
    request.totalTime = durationMs;
    request.radioStandard = standard;
    request.radioBand = band;
    request.frequency = frequencyMHz * kHzPerMHz;
    request.peakPower = peakPower;
    request.triggerLevel = triggerLevel;
    request.triggerDelay = triggerDelay;
    // Only the KX3517C sets verloMpad and takes the routed port; every other model uses the fixed
    // name.
    request.multiportInputPath = io::CurrentIdentity().verloMpad ? RfPortText() : std::string("RFIO0");
    request.integrationType = integrationType;
    AnalyzerList().ConfigureAcquisition(request);
}

// Notes the radio standard for the log lines of Collect, picks a waveform name by bandwidth and
// selects the waveform. A missing option or an unknown mode or bandwidth is only logged; the
// result is that of SelectStartWaveform.
bool Start_Configure(State& state, KORA_LogServicesHelper& log, KORA_Algorithm_Vantor_SUB6_Inputs& inputs) {
    const KORA_SUB6_CC_Data& first = inputs.m_CarrierData[0];
    const bool option = Prepared().optionPresent;
    std::string table;
    // Uses the name stored in State, or the built-in table when the stored list is too short for
    // the index.
    const auto name = [&](std::size_t key) {
        return key < state.m_WaveformNames.size() ? state.m_WaveformNames[key]
                                                  : std::string(WaveformTable()[key]);
    };
    if (first.m_DuplexMode == 0) {
        if (!option)
            log.Error(0, "NR5G FDD Software Option is NOT available");
        state.m_StandardText = "NR5G-FDD";
        table = name(0);
    } else if (first.m_DuplexMode == 1) {
        if (!option)
            log.Error(0, "NR5G TDD Software Option is NOT available");
        state.m_StandardText = "NR5G-TDD";
        table = name(0);
    } else {
        log.Error(0, "unknown NR5G Duplexing Mode");
    }
    // Replaces the name set by the duplex branch above, so 40000 ends with name(1) whichever mode
    // was chosen.
    switch (static_cast<int>(first.m_Bandwidth)) {
        case 20000:
            table = name(0);
            break;
        case 40000:
            table = name(1);
            break;
        case 50000:
            table = name(2);
            break;
        case 60000:
            table = name(3);
            break;
        case 80000:
            table = name(4);
            break;
        case 90000:
            table = name(5);
            break;
        case 100000:
            table = name(6);
            break;
        // Keeps the name(0) set by the duplex branch. With an unknown duplex mode the name stays
        // empty.
        case 30000:
            break;
        default:
            log.Error(0, "unknown NR5G BANDWIDTH");
            break;
    }
    const bool result = SelectStartWaveform(
        log, TextOf(inputs.m_RFGenWaveformFile, sizeof inputs.m_RFGenWaveformFile), table);
    // Runs after the selection, so that errors the tester raised over the waveform are reported
    // under this step.
    CheckScpiErrors(log, "KORA_Device_Danvik_Kelpa_Algorithms_Utility_SUB6::Start_Configure", 529);
    return result;
}

// Adds one Measure step to the lists: it reserves acquisition numbers, works out which results are
// asked for, enters acquisitions and their analyses, then adds the matching source step, the time
// totals and the path loss points.
bool Measure_Configure(State& state, KORA_LogServicesHelper& log, KORA_Device* device,
                       KORA_Algorithm_Vantor_SUB6_Inputs* inputs, KORA_PathLossManager* manager,
                       std::uint32_t powerCount, std::uint32_t modulationCount, std::uint32_t maskCount,
                       std::uint32_t analysisCount) {
    (void)device;
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *inputs;
    const KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
    // Taken before the increments below. With c = 3 a plain step uses number 4 and leaves the
    // counter at 4; a SEM or ACLR step uses 4 to 9 and leaves it at 9, so the next step begins at
    // 10.
    const auto c = static_cast<std::uint32_t>(state.m_AcquisitionCounter);
    const std::uint32_t a0 = c + 1;
    // Counts steps, not acquisitions, and becomes the number of the source step further down.
    ++state.m_ConfiguredMeasureCounter;
    ++state.m_AcquisitionCounter;
    const bool tdd = first.m_DuplexMode == 1;

    double downlinkLevel = 0.0;
    double uplinkLevel = in.m_ULPowerRefLevel;
    KORA_Utility_Vantor_PathLossUtility_SUB6::ULDL_Limit_Check(manager, &log, inputs, downlinkLevel,
                                                               uplinkLevel);
    // Writes the downlink level left by the limit check back into the inputs; it is 0 if the check
    // does not set it.
    in.m_DLPower = downlinkLevel;

    const bool mod = ModulationAsked(in);
    std::uint32_t bitmap = 0;
    bool tddPower = false;
    // Modulation brings power along. For TDD the power request is held in tddPower instead of the
    // bitmap, which later decides the number of analyses and the expected level.
    if (in.m_MeasULPower || mod) {
        tddPower = tdd;
        if (!tdd)
            bitmap = kBitPower;
    }
    if (mod)
        bitmap |= kBitModulation;
    if (in.m_MeasSem)
        bitmap |= kBitSem;
    if (in.m_MeasAclr)
        bitmap |= kBitAclr;
    if (in.m_MeasObw)
        bitmap |= kBitObw;
    // A TDD step asking only for uplink power has a bitmap of 0 but must still measure.
    const bool measure = bitmap != 0 || tddPower;

    // In TDD uplink and downlink share one carrier frequency, so the downlink value serves for
    // both.
    const double frequency = tdd ? first.m_DLFrequencyMHz : first.m_ULFrequencyMHz;
    const double reference = in.m_ULPowerRefLevel;
    // For a reference of 23 the peak is 28, and the trigger level is 3 in TDD or -7 in FDD.
    const double peak = reference + 5;
    const double trigger = reference - (tdd ? 20 : 30);
    const double segment = in.m_SegmentDurationMs;
    if (MaskAsked(in)) {
        // The order matters: the first entry carries power, modulation and bandwidth results, and
        // the second carries SEM and ACLR, which is why both the analyses and the collect step use
        // a0 + 1 for those two.
        static constexpr const char* kIntegration[kSemAclrAcquisitions] = {"NORMal", "Primary", "Lower",
                                                                           "Lower",  "Upper",   "Upper"};
        // The five later acquisitions share what the first leaves over. A segment of 100 ms gives
        // (100 - 25) / 5 = 15 ms each, so the six add up to 100. This needs a segment longer than
        // 25 ms.
        const double rest = (segment - kSemAclrFirstMs) / 5;
        for (int i = 0; i < kSemAclrAcquisitions; ++i) {
            AddAcquisition(measure, c + 1 + static_cast<std::uint32_t>(i), i == 0 ? kSemAclrFirstMs : rest,
                           "NR5G", "NONE", frequency, peak, trigger, 0, kIntegration[i]);
            // The counter already moved by one at the top, so five more steps here make six.
            if (i < kSemAclrAcquisitions - 1)
                ++state.m_AcquisitionCounter;
        }
    } else {
        AddAcquisition(measure, c + 1, segment, "NR5G", "NONE", frequency, peak, trigger, 0, "NORMal");
    }

    if (measure) {
        const double expected = reference - (tddPower ? 10 : 8);
        // A step with nothing but TDD power needs a single analysis.
        const std::uint32_t k = bitmap != 0 ? analysisCount : 1;
        // Analyses are numbered from 1 and spaced by 5.0, so the first three are placed at 0, 5
        // and 10.
        for (std::uint32_t i = 0; i < k; ++i) {
            std::uint32_t first22 = 0;
            // Each kind of result stops at its own count. With a power count of 1 and a modulation
            // count of 3, the first analysis carries both and the next two only modulation. In FDD
            // a modulation request also brings in power.
            if (i < powerCount && (in.m_MeasULPower || (!tdd && mod)))
                first22 |= kBitPower;
            if (mod && i < modulationCount)
                first22 |= kBitModulation;
            if (in.m_MeasObw && i < maskCount)
                first22 |= kBitObw;
            // Entered for a0 even when no bit was set, as happens when only SEM or ACLR is asked
            // for.
            AnalyzerList().SetAnalysis(a0, i + 1, 5.0 * i, 22, first22, expected);
            std::uint32_t mask = 0;
            if (in.m_MeasSem && i < maskCount)
                mask |= kBitSem;
            if (in.m_MeasAclr && i < maskCount)
                mask |= kBitAclr;
            // Skipped when neither is asked for, because a0 + 1 then belongs to the next step.
            if (mask != 0)
                AnalyzerList().SetAnalysis(a0 + 1, i + 1, 5.0 * i, 1, mask, expected);
        }
    }

    const int active = in.m_ActiveCarrier;
    // The test keeps the index inside the carriers used here; any other active carrier gives a
    // step power of 0.
    const double stepPower = active >= 0 && active <= 2 ? in.m_CarrierData[active].m_DLPower : 0.0;
    const bool sensitivity = in.m_MeasEstSen;
    StepRequest step;
    // A sensitivity step plays no waveform file, and its frequency is shifted further down.
    step.waveform =
        sensitivity ? std::string("OFF") : TextOf(in.m_RFGenWaveformFile, sizeof in.m_RFGenWaveformFile);
    std::string fallback;
    // The same bandwidth order as in Start_Configure, with 20000 and 30000 sharing entry 0. A
    // stored list that is too short gives an empty name here, not one from the built-in table.
    switch (static_cast<int>(first.m_Bandwidth)) {
        case 20000:
        case 30000:
            fallback = state.m_WaveformNames.empty() ? "" : state.m_WaveformNames[0];
            break;
        case 40000:
            fallback = state.m_WaveformNames.size() > 1 ? state.m_WaveformNames[1] : "";
            break;
        case 50000:
            fallback = state.m_WaveformNames.size() > 2 ? state.m_WaveformNames[2] : "";
            break;
        case 60000:
            fallback = state.m_WaveformNames.size() > 3 ? state.m_WaveformNames[3] : "";
            break;
        case 80000:
            fallback = state.m_WaveformNames.size() > 4 ? state.m_WaveformNames[4] : "";
            break;
        case 90000:
            fallback = state.m_WaveformNames.size() > 5 ? state.m_WaveformNames[5] : "";
            break;
        case 100000:
            fallback = state.m_WaveformNames.size() > 6 ? state.m_WaveformNames[6] : "";
            break;
        default:
            break;
    }
    step.fallbackWaveform = fallback;
    step.number = static_cast<std::uint32_t>(state.m_ConfiguredMeasureCounter);
    // The offset is divided by 1000 to reach MHz, so it is held in kHz. A carrier at 2000 MHz with
    // an offset of 15 gives 2000.015 MHz, or 2,000,015,000 Hz.
    const double sourceMHz = first.m_DLFrequencyMHz + (sensitivity ? in.m_DLCwOffset / 1000.0 : 0.0);
    step.frequency = sourceMHz * kHzPerMHz;
    step.power = stepPower;
    step.stepTime = segment;
    // A dummy segment is still entered as a step, marked to be skipped, so the step numbers stay
    // in line.
    step.skip = in.m_DummySegment;
    SourceList().ConfigureStep(step);

    // The cast drops fractions, so 10.7 ms adds 10. Stop::Configure logs these totals.
    state.m_SegmentDurationTotalMs += static_cast<int>(in.m_SegmentDurationMs);
    // A step that measures only TDD power has a bitmap of 0 and adds nothing to this total.
    if (bitmap != 0)
        state.m_MeasurementTimeTotalMs += static_cast<int>(in.m_SegmentDurationMs);

    // Uses the shifted source frequency, so path loss is taken where the source really plays.
    // Stop::Configure builds the table from State afterwards.
    AddPathLossPoints(state, manager, in.m_PathLabel, in.m_PathLabel, in.m_PathNumFL, in.m_PathNumRL,
                      sourceMHz, first.m_ULFrequencyMHz);
    return true;
}

// ---- results -------------------------------------------------------------------

namespace {

// A value of an extra result set as the record takes it: the tester's
// not-a-number is a value not measured, the one mark the records carry.
double Measured(double value) {
    return std::isnan(value) ? kNotAvailable : value;
}

}  // namespace

// The first matching test wins, so lower bits take priority: flags 3 give 6, not 2. 12 covers bits
// 4 and 8, and 1984 covers 64 to 1024, so flags 64 give 5. Flags holding only other bits, such as
// 16, give 0 and are logged. The result is true in every case.
bool ReliabilityToKora(KORA_LogServicesHelper& log, std::int32_t flags, std::int32_t& reliability) {
    if (flags == 0)
        reliability = 1;
    else if ((flags & 1) != 0)
        reliability = 6;
    else if ((flags & 2) != 0)
        reliability = 2;
    else if ((flags & 12) != 0)
        reliability = 4;
    else if ((flags & 1984) != 0)
        reliability = 5;
    else {
        reliability = 0;
        log.Log("ReliabilityIndicator_Kelpa_to_KORA(0x%x)", static_cast<unsigned>(flags));
    }
    return true;
}

// Asks the tester directly instead of the fetched list. With too few numbers it logs an error and
// returns the summary with its default values.
UlBwpSummary QueryUlBwpSummary(KORA_LogServicesHelper& log, std::uint32_t acquisition) {
    std::vector<double> r;
    // QueryDoubles pads the vector to 13 entries, so each index below exists; the count tells
    // whether it was really answered.
    const std::size_t count = io::QueryDoubles(
        "FETC:LSEQ:ACQ" + std::to_string(acquisition) + ":AST:MEAS? RHO,\"ULBWPSummary\"", 13, r);
    UlBwpSummary summary;
    // The values read end at r11: an answer without them is no measurement.
    if (count < kUlBwpSummaryValues) {
        log.Error(0,
                  "ULBWPSummary of acquisition %u holds %u numbers, %u needed: in-band emission not measured",
                  static_cast<unsigned>(acquisition), static_cast<unsigned>(count),
                  static_cast<unsigned>(kUlBwpSummaryValues));
        return summary;
    }
    // The fields do not follow the order of the answer: c comes from index 6 and d from index 5, e
    // from 9 and f from 8.
    summary.a = Measured(r[1]);
    summary.b = Measured(r[2]);
    summary.d = Measured(r[5]);
    summary.c = Measured(r[6]);
    summary.f = Measured(r[8]);
    summary.e = Measured(r[9]);
    summary.g = Measured(r[11]);
    return summary;
}

// Returns the average and the maximum as a pair. Only the first number of the answer is used, so
// the two are equal.
std::pair<double, double> QueryDmrsEvm(KORA_LogServicesHelper& log, std::uint32_t acquisition) {
    std::vector<double> r;
    if (io::QueryDoubles("FETC:LSEQ:ACQ" + std::to_string(acquisition) + ":AST:MEAS? RHO,\"PuschDmrsEvm\"", 2,
                         r) == 0) {
        log.Error(0, "PuschDmrsEvm of acquisition %u holds no number: DMRS EVM not measured",
                  static_cast<unsigned>(acquisition));
        return {kNotAvailable, kNotAvailable};
    }
    return {Measured(r[0]), Measured(r[0])};
}

// Picks this step's results out of the fetched list by acquisition number and copies them into the
// record. A result that is not found leaves its fields as they were, and the step still returns
// true.
bool Measure_Collect(State& state, KORA_LogServicesHelper& log, KORA_Device* device,
                     KORA_Algorithm_Vantor_SUB6_Inputs& inputs,
                     KORA_Algorithm_Vantor_SUB6_Outputs_Equipment& out, std::uint32_t powerCount,
                     std::uint32_t modulationCount, std::uint32_t maskCount) {
    KORA_Algorithm_Vantor_SUB6_Inputs& in = inputs;
    const auto c = static_cast<std::uint32_t>(state.m_AcquisitionCounter);
    const std::uint32_t a0 = c + 1;
    // Moved on before the early return and before anything that can throw, so the following steps
    // keep their numbers. From c = 3 a SEM or ACLR step goes to 9, as in configure.
    state.m_AcquisitionCounter += MaskAsked(in) ? kSemAclrAcquisitions : 1;
    // Sequence control has already logged the failed fetch as an error, so this step only notes it
    // and does not fail again.
    if (device != nullptr && device->m_NoDataCollectedFlag != 0) {
        log.Log("*** PRIOR ERROR: NO DATA COLLECTED ***");
        return true;
    }
    const AnalyzerResults& results = AnalyzerList().m_Results;
    // Power is also reported alongside these transmit quality results, even when it was not
    // requested itself.
    const bool powerAsked =
        in.m_MeasULPower || in.m_MeasTxFreqError || in.m_MeasTxEvm || in.m_MeasTxOrigOffset;
    // One variable serves all getters, so it must be turned into a reliability before the next
    // getter overwrites it.
    std::int32_t flags = 0;
    if (powerAsked) {
        double average = 0, minimum = 0, maximum = 0;
        if (results.GetPowerStatistics(a0, flags, average, minimum, maximum)) {
            out.m_PowerMeasCount = static_cast<std::int32_t>(powerCount);
            ReliabilityToKora(log, flags, out.m_PowerReliability);
            out.m_PowerMax = maximum;
            out.m_PowerAvg = average;
            out.m_PowerMin = minimum;
        }
    }
    if (in.m_MeasTxFreqError || in.m_MeasTxEvm || in.m_MeasTxOrigOffset || in.m_MeasTxSpecFlatness) {
        std::array<double, 15> s{};
        if (results.GetModulationStatistics(a0, flags, s)) {
            const double f = in.m_CarrierData[0].m_ULFrequencyMHz;
            out.m_TxQualityMeasCount = static_cast<std::int32_t>(modulationCount);
            ReliabilityToKora(log, flags, out.m_TxQualityReliability);
            out.m_EvmData = s[0];
            out.m_EvmDataMax = s[1];
            // Hz per MHz of the carrier is ppm; without a carrier there is no
            // ppm to give, and the fields keep what they held.
            if (f != 0) {
                // For 350 Hz at a carrier of 3500 MHz this gives 0.1 ppm.
                out.m_FreqErrorAvg = Scaled(s[3], 1.0 / f);
                out.m_FreqErrorWorst = Scaled(s[4], 1.0 / f);
            } else {
                log.Error(0, "Uplink frequency 0 MHz: frequency error in ppm left out");
            }
            out.m_OriginOffset = s[5];
            out.m_TxQualitySpare = s[6];
            out.m_FlatnessR1 = s[7];
            out.m_FlatnessR2 = s[8];
            out.m_FlatnessR12 = s[9];
            out.m_FlatnessR21 = s[10];
            out.m_MinPeakR1 = s[11];
            out.m_MaxPeakR1 = s[12];
            out.m_MinPeakR2 = s[13];
            out.m_MaxPeakR2 = s[14];
            // Sends a new query, unlike the statistics above. If it throws, the fields already
            // filled keep their new values and Measure::Collect fails the step.
            const auto [dmrs, dmrsMax] = QueryDmrsEvm(log, a0);
            out.m_EvmDmrs = dmrs;
            out.m_EvmDmrsMax = dmrsMax;
        }
    }
    if (in.m_MeasTxIbe) {
        const KORA_SUB6_CC_Data& first = in.m_CarrierData[0];
        // This allocation gets fixed zeros without a query; the block index fields and the carrier
        // leakage margin are left unchanged.
        if (first.m_ULRBStart == 0 && first.m_ULRBNumberOf == 50) {
            out.m_IbeWorstMargin = 0;
            out.m_IbeGeneralPower = 0;
            out.m_IbeGeneralMargin = 0;
            out.m_IbeIqImagePower = 0;
            out.m_IbeIqImageMargin = 0;
            out.m_IbeCarrierLeakagePower = 0;
        } else {
            const UlBwpSummary summary = QueryUlBwpSummary(log, a0);
            // The worst and general margins change sign on the way into the record, while the IQ
            // image and carrier leakage margins are taken as they come.
            out.m_IbeWorstMargin = Negated(summary.a);
            out.m_IbeWorstRB = BlockIndex(summary.b);
            out.m_IbeGeneralMargin = Negated(summary.d);
            out.m_IbeGeneralRB = BlockIndex(summary.c);
            out.m_IbeIqImageMargin = summary.f;
            out.m_IbeIqImageRB = BlockIndex(summary.e);
            out.m_IbeCarrierLeakageMargin = summary.g;
            // This changes the inputs, not the outputs, so later code sees the details request
            // switched off.
            in.m_MeasTxIbeDetails = false;
        }
    }
    if (in.m_MeasSem) {
        std::vector<double> v;
        if (results.GetSemValues(a0 + 1, v, flags)) {
            // The loop below reads up to v[61], so kMinSemValues must be at least 62. A shorter
            // result is logged and left out.
            if (v.size() < kMinSemValues) {
                log.Log("SEM result of %u values, %u needed: not reported", static_cast<unsigned>(v.size()),
                        static_cast<unsigned>(kMinSemValues));
            } else {
                out.m_SemMeasCount = static_cast<std::int32_t>(maskCount);
                ReliabilityToKora(log, flags, out.m_SemReliability);
                // Each round reads two values ten places further on: i = 0 puts v[6] in area 0 and
                // v[11] in area 6, and i = 5 puts v[56] in area 5 and v[61] in area 11.
                for (std::size_t i = 0; i < 6; ++i) {
                    out.m_SemAreas[i].m_Power = v[6 + 10 * i];
                    out.m_SemAreas[6 + i].m_Power = v[11 + 10 * i];
                }
            }
        }
    }
    if (in.m_MeasAclr) {
        // Checked first because three lower and three upper channels are indexed below. A count of
        // 0 is not logged; GetAclr then decides.
        const std::size_t count = results.RecordValueCount(a0 + 1, kBitAclr);
        if (count != 0 && count < kMinAclrValues) {
            log.Log("ACLR result of %u values, %u needed: not reported", static_cast<unsigned>(count),
                    static_cast<unsigned>(kMinAclrValues));
        } else {
            double reference = 0;
            std::vector<double> lower, upper;
            if (results.GetAclr(a0 + 1, reference, lower, upper, flags)) {
                out.m_AclrMeasCount = static_cast<std::int32_t>(maskCount);
                ReliabilityToKora(log, flags, out.m_AclrReliability);
                // The tester gives the channels in dBc, below the carrier.
                const double values[6] = {Negated(lower[2]), Negated(lower[1]), Negated(lower[0]),
                                          Negated(upper[0]), Negated(upper[1]), Negated(upper[2])};
                // The lower channels run backwards and the upper ones forwards. Lower values of
                // -40, -45 and -50 fill the first three places as 50, 45 and 40. Average and worst
                // get the same number.
                for (std::size_t i = 0; i < 6; ++i)
                    out.m_Aclr[i] = out.m_AclrWorst[i] = values[i];
            }
        }
    }
    if (in.m_MeasObw) {
        double value = 0;
        // Bandwidth was requested on the first acquisition, so it is read from a0, not from a0 + 1
        // like the masks.
        if (results.GetObw(a0, value, flags)) {
            out.m_ObwMeasCount = static_cast<std::int32_t>(maskCount);
            ReliabilityToKora(log, flags, out.m_ObwReliability);
            // The value arrives in Hz and is stored in MHz: 18,000,000 becomes 18.
            out.m_Obw = Scaled(value, 1.0 / kHzPerMHz);
        }
    }
    return true;
}

}  // namespace kelpa
