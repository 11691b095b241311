/*
 * Reduces the repeated samples of one measurement step to a single result region. An
 * instrument-side and a handset-side entry point are each called once per sample; they log the
 * sample's values and pass them through KeepOrMerge, which either keeps the sample or merges it
 * into the one already kept. The cache holds one kept pointer per side between calls, and it
 * points at a sample's own object, not a copy, so that object must stay alive until the series
 * ends. Sample indexes count down, and at index 1 the caller's region pointer is switched to the
 * kept object and true is returned.
 */
#include "SelectiveSamples.h"

#include <cstdarg>
#include <cstdio>

#include "KORA_LogServices.h"
#include "ReportRules.h"
#include "kora_export.h"

namespace kora::algorithm {

namespace {

using Equipment = KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;
using Object = KORA_Algorithm_Vantor_RFDAX_SUB6_Base;

// Length of the equipment and mobile arrays as walked here, and also the upper bound for the
// active carrier index. Raising it beyond the real array size would read and write past the end.
constexpr int kElements = 10;

// Gives a pointer into the object's own results, so writing through it changes the kept region in
// place.
Equipment* EquipmentOf(Object* object) {
    return KORA_SUB6_ResultRegion::Of(*object).equipment;
}

// One log line of a sample, when the sample is logged.
void LogLine(KORA_LogServicesHelper* log, bool writeLog, const char* format, ...) KORA_PRINTF_FORMAT(3, 4);
void LogLine(KORA_LogServicesHelper* log, bool writeLog, const char* format, ...) {
    // The helper may be null, and this check lets the per-kind steps log without testing for that
    // themselves.
    if (!writeLog || log == nullptr) {
        return;
    }
    char text[512];
    va_list args;
    va_start(args, format);
    // Text beyond 511 characters is cut off rather than overrunning the buffer. The finished text
    // is then logged through "%s" so that a percent sign in it is not read as a format again.
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    log->Log("%s", text);
}

// The larger of kept and sample; equal keeps the sample's.
double Larger(double kept, double sample) {
    // A comparison with NaN is false, so the sample's value is also taken when either side is NaN.
    return kept > sample ? kept : sample;
}

// ---- Blocks of an instrument record -------------------------------------------

void CopyPowerBlock(Equipment& to, const Equipment& from) {
    // Count and reliability travel with the values, so a kept block that was unreliable becomes
    // reliable once a reliable sample replaces it.
    to.m_PowerMeasCount = from.m_PowerMeasCount;
    to.m_PowerReliability = from.m_PowerReliability;
    to.m_PowerMax = from.m_PowerMax;
    to.m_PowerAvg = from.m_PowerAvg;
    to.m_PowerMin = from.m_PowerMin;
    to.m_PowerSpareA = from.m_PowerSpareA;
    to.m_PowerTotal = from.m_PowerTotal;
    to.m_PowerSpareB = from.m_PowerSpareB;
}

// Each field takes its own maximum, the minimum power included, so the result can mix samples.
// Kept max 23.1 and avg 22.0 merged with max 22.8 and avg 22.4 give 23.1 and 22.4. Count and
// reliability stay those of the kept block.
void MergePowerValues(Equipment& to, const Equipment& from) {
    to.m_PowerMax = Larger(to.m_PowerMax, from.m_PowerMax);
    to.m_PowerAvg = Larger(to.m_PowerAvg, from.m_PowerAvg);
    to.m_PowerMin = Larger(to.m_PowerMin, from.m_PowerMin);
    to.m_PowerSpareA = Larger(to.m_PowerSpareA, from.m_PowerSpareA);
    to.m_PowerTotal = Larger(to.m_PowerTotal, from.m_PowerTotal);
    to.m_PowerSpareB = Larger(to.m_PowerSpareB, from.m_PowerSpareB);
}

// The block is copied as a whole so that margins, resource blocks and flatness values belong to
// the same sample as the EVM they are reported with. A new field of the block must be added here,
// or the kept region would show the older sample's value for it.
void CopyTxQualityBlock(Equipment& to, const Equipment& from) {
    to.m_TxQualityMeasCount = from.m_TxQualityMeasCount;
    to.m_TxQualityReliability = from.m_TxQualityReliability;
    to.m_EvmData = from.m_EvmData;
    to.m_EvmDataMax = from.m_EvmDataMax;
    to.m_EvmDmrs = from.m_EvmDmrs;
    to.m_EvmDmrsMax = from.m_EvmDmrsMax;
    to.m_FreqErrorAvg = from.m_FreqErrorAvg;
    to.m_FreqErrorWorst = from.m_FreqErrorWorst;
    to.m_OriginOffset = from.m_OriginOffset;
    to.m_TxQualitySpare = from.m_TxQualitySpare;
    to.m_FlatnessR1 = from.m_FlatnessR1;
    to.m_FlatnessR12 = from.m_FlatnessR12;
    to.m_FlatnessR21 = from.m_FlatnessR21;
    to.m_FlatnessR2 = from.m_FlatnessR2;
    to.m_MinPeakR1 = from.m_MinPeakR1;
    to.m_MaxPeakR1 = from.m_MaxPeakR1;
    to.m_MinPeakR2 = from.m_MinPeakR2;
    to.m_MaxPeakR2 = from.m_MaxPeakR2;
    to.m_IbeWorstMargin = from.m_IbeWorstMargin;
    to.m_IbeWorstRB = from.m_IbeWorstRB;
    to.m_IbeGeneralPower = from.m_IbeGeneralPower;
    to.m_IbeGeneralMargin = from.m_IbeGeneralMargin;
    to.m_IbeGeneralRB = from.m_IbeGeneralRB;
    to.m_IbeIqImagePower = from.m_IbeIqImagePower;
    to.m_IbeIqImageMargin = from.m_IbeIqImageMargin;
    to.m_IbeIqImageRB = from.m_IbeIqImageRB;
    to.m_IbeCarrierLeakagePower = from.m_IbeCarrierLeakagePower;
    to.m_IbeCarrierLeakageMargin = from.m_IbeCarrierLeakageMargin;
}

void CopyObwBlock(Equipment& to, const Equipment& from) {
    to.m_ObwMeasCount = from.m_ObwMeasCount;
    to.m_ObwReliability = from.m_ObwReliability;
    to.m_Obw = from.m_Obw;
}

void CopySemBlock(Equipment& to, const Equipment& from) {
    to.m_SemMeasCount = from.m_SemMeasCount;
    to.m_SemReliability = from.m_SemReliability;
    to.m_SemWorstMargin = from.m_SemWorstMargin;
    to.m_SemWorstArea = from.m_SemWorstArea;
    // All twelve areas are replaced together, so the worst margin and worst area copied above
    // still describe them.
    for (int i = 0; i < 12; ++i) {
        to.m_SemAreas[i] = from.m_SemAreas[i];
    }
}

void CopyAclrBlock(Equipment& to, const Equipment& from) {
    to.m_AclrMeasCount = from.m_AclrMeasCount;
    to.m_AclrReliability = from.m_AclrReliability;
    to.m_AclrWorstMargin = from.m_AclrWorstMargin;
    to.m_AclrWorstOffset = from.m_AclrWorstOffset;
    // The limit of 6 covers both arrays, m_Aclr and m_AclrWorst, which are indexed in step.
    for (int i = 0; i < 6; ++i) {
        to.m_Aclr[i] = from.m_Aclr[i];
        to.m_AclrWorst[i] = from.m_AclrWorst[i];
    }
}

// Applies the copy or merge function to all ten elements, used or not. The callers decide on the
// reliability of element 0 alone; the other elements follow that decision.
template <class Copy>
void CopyAll(Object* kept, Object* sample, Copy copy) {
    Equipment* to = EquipmentOf(kept);
    const Equipment* from = EquipmentOf(sample);
    for (int e = 0; e < kElements; ++e) {
        copy(to[e], from[e]);
    }
}

// What every per-kind step does after its log lines: sample 0 (or a sample
// that finds nothing kept, or an index beyond the count) becomes the kept
// region; a later reliable sample is merged into it; an unreliable one is
// logged as discarded.
template <class Discard, class Merge>
void KeepOrMerge(Object** kept, Object* sample, int k, bool reliable, Discard discard, Merge merge) {
    // Restarting at k <= 0 drops whatever object an earlier series left in the cache. The sample
    // is kept here even if it is unreliable, which is why the merge functions for power and
    // modulation quality look at the kept block's reliability first.
    if (k <= 0 || *kept == nullptr) {
        *kept = sample;
        return;
    }
    if (!reliable) {
        discard();
        return;
    }
    // All kinds of one side share the same kept pointer. If the first kind has just stored this
    // sample, the next kind finds kept equal to sample, and there is nothing to merge.
    if (*kept != sample) {
        merge(*kept);
    }
}

bool IsLastSample(const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    // The index runs down to 1. With a count of 3 the samples arrive as index 3, 2, 1.
    return in.m_SelectiveSampleIndex == 1;
}

int SampleNumber(const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    // Turns the falling index into a rising number from 0: count 3 with index 3, 2, 1 gives 0, 1,
    // 2. The subtraction is done in long long so that an index above the count gives a negative
    // number, which KeepOrMerge treats like sample 0.
    return static_cast<int>(static_cast<long long>(in.m_SelectiveSampleCount) - in.m_SelectiveSampleIndex);
}

// Uplink carrier aggregation of a sample: the active carrier's mark is 0 and
// there is at least one additional uplink carrier.
bool UplinkAggregation(const KORA_Algorithm_Vantor_SUB6_Inputs& in,
                       const KORA_Algorithm_Vantor_SUB6_Cache& cache) {
    const std::int32_t active = in.m_ActiveCarrier;
    // The range tests must come before the array access, because the carrier index is taken from
    // the inputs unchecked.
    return active >= 0 && active < kElements && cache.m_CarrierMarks[active] == 0 && in.m_ULCAType >= 1;
}

// The end of both sides' steps.
bool Finish(const KORA_Algorithm_Vantor_SUB6_Inputs& in, Object* kept, Object** region) {
    // Until the last sample the caller's region stays as it is. The kept pointer is not cleared at
    // the end; the next series replaces it at its sample 0.
    if (!IsLastSample(in)) {
        return false;
    }
    if (kept != nullptr) {
        *region = kept;
    }
    return true;
}

}  // namespace

// ---- The per-kind steps -------------------------------------------------------------

void SelectiveSample_Power(KORA_LogServicesHelper* log, Object** kept, Object* sample, int k, bool ulca,
                           bool writeLog) {
    const Equipment* s = EquipmentOf(sample);
    // With logging off, ReliabilityOf is given a null helper. The texts serve only the log lines;
    // the keep-or-discard decision uses the raw reliability value.
    const ReliabilityTexts rel = ReliabilityOf(writeLog ? log : nullptr, s[0].m_PowerReliability);
    if (ulca) {
        LogLine(log, writeLog, "Selective NR5G Measure EQP: Total UL_Power_Sample_%d (avg)= %s,%0.2f", k,
                rel.name, s[0].m_PowerTotal);
        LogLine(log, writeLog, "Selective NR5G Measure EQP: PCC UL_Power_Sample_%d (avg)= %s,%0.2f", k,
                rel.name, s[0].m_PowerAvg);
        // The second carrier's average comes from element 1 but is shown with the reliability text
        // of element 0.
        LogLine(log, writeLog, "Selective NR5G Measure EQP: SCC1 UL_Power_SCC1_Sample_%d (avg)= %s,%0.2f", k,
                rel.name, s[1].m_PowerAvg);
    } else {
        LogLine(log, writeLog, "Selective NR5G Measure EQP: PCC UL_Power_Sample_%d(avg)= %s,%0.2f", k,
                rel.name, s[0].m_PowerAvg);
    }
    KeepOrMerge(
        kept, sample, k, s[0].m_PowerReliability == kReliable,
        [&] {
            LogLine(
                log, writeLog,
                "Selective NR5G Measure EQP: Discard the incorrect Power measurement items: SampleIdx = _%d, "
                "Reliability = %s",
                k, rel.name);
        },
        [&](Object* into) {
            // Taking maxima makes sense only against a reliable kept block. Otherwise a large
            // value from an unreliable first sample could survive, so the whole block is replaced
            // instead.
            if (EquipmentOf(into)[0].m_PowerReliability == kReliable) {
                CopyAll(into, sample, MergePowerValues);
            } else {
                CopyAll(into, sample, CopyPowerBlock);
            }
        });
}

void SelectiveSample_Aclr(KORA_LogServicesHelper* log, Object** kept, Object* sample, int k, int bandwidthKHz,
                          bool writeLog) {
    const Equipment* s = EquipmentOf(sample);
    const ReliabilityTexts rel = ReliabilityOf(writeLog ? log : nullptr, s[0].m_AclrReliability);
    const double* a = s[0].m_Aclr;
    // The narrow case logs only the four inner values, a[1] to a[4]. This affects the log line
    // alone; a merge copies all six.
    if (bandwidthKHz < 2) {
        LogLine(log, writeLog, "Selective NR5G Measure EQP: ACLR_Sample_%d (dB) = %s,%0.2f,%0.2f,%0.2f,%0.2f",
                k, rel.name, a[1], a[2], a[3], a[4]);
    } else {
        LogLine(log, writeLog,
                "Selective NR5G Measure EQP: ACLR_Sample_%d (dB) = %s,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f", k,
                rel.name, a[0], a[1], a[2], a[3], a[4], a[5]);
    }
    // No values are compared for this kind: each later reliable sample overwrites the kept block,
    // so the last reliable one wins.
    KeepOrMerge(
        kept, sample, k, s[0].m_AclrReliability == kReliable,
        [&] {
            LogLine(
                log, writeLog,
                "Selective NR5G Measure EQP: Discard the incorrect ACLR measurement items: SampleIdx = _%d, "
                "Reliability = %s",
                k, rel.name);
        },
        [&](Object* into) { CopyAll(into, sample, CopyAclrBlock); });
}

void SelectiveSample_TxQuality(KORA_LogServicesHelper* log, Object** kept, Object* sample, int k, bool ulca,
                               bool writeLog) {
    const Equipment* s = EquipmentOf(sample);
    const ReliabilityTexts rel = ReliabilityOf(writeLog ? log : nullptr, s[0].m_TxQualityReliability);
    LogLine(log, writeLog, "Selective NR5G Measure EQP: EVM_Sample_%d = %s,%0.2f,%0.2f", k, rel.name,
            s[0].m_EvmData, s[0].m_EvmDataMax);
    LogLine(log, writeLog, "Selective NR5G Measure EQP: EVM(DMRS)_Sample_%d = %s,%0.2f,%0.2f", k, rel.name,
            s[0].m_EvmDmrs, s[0].m_EvmDmrsMax);
    if (ulca) {
        // The second carrier has its own reliability text here, yet only element 0 decides whether
        // the sample is merged.
        const ReliabilityTexts rel1 = ReliabilityOf(writeLog ? log : nullptr, s[1].m_TxQualityReliability);
        LogLine(log, writeLog, "Selective NR5G Measure EQP: EVM[SCC1]_Sample_%d = %s,%0.2f,%0.2f", k,
                rel1.name, s[1].m_EvmData, s[1].m_EvmDataMax);
        LogLine(log, writeLog, "Selective NR5G Measure EQP: EVM(DMRS)[SCC1]_Sample_%d = %s,%0.2f,%0.2f", k,
                rel1.name, s[1].m_EvmDmrs, s[1].m_EvmDmrsMax);
    }
    KeepOrMerge(
        kept, sample, k, s[0].m_TxQualityReliability == kReliable,
        [&] {
            LogLine(
                log, writeLog,
                "Selective NR5G Measure EQP: Discard the incorrect TxQuality measurement items: SampleIdx = "
                "_%d, Reliability = %s",
                k, rel.name);
        },
        [&](Object* into) {
            Equipment* to = EquipmentOf(into);
            // An unreliable kept block must not take part in the EVM comparison, since a low but
            // meaningless value would block every later sample.
            if (to[0].m_TxQualityReliability != kReliable) {
                CopyAll(into, sample, CopyTxQualityBlock);
                return;
            }
            // Per element, the block of the lower data EVM.
            for (int e = 0; e < kElements; ++e) {
                // Each carrier is decided separately, so the kept elements may come from different
                // samples. A kept EVM of 3.2 against 2.9 takes the sample's block; on a tie the
                // kept block stays.
                if (to[e].m_EvmData > s[e].m_EvmData) {
                    CopyTxQualityBlock(to[e], s[e]);
                }
            }
        });
}

void SelectiveSample_Sem(KORA_LogServicesHelper* log, Object** kept, Object* sample, int k, bool writeLog) {
    const Equipment* s = EquipmentOf(sample);
    const ReliabilityTexts rel = ReliabilityOf(writeLog ? log : nullptr, s[0].m_SemReliability);
    // Below the carrier from the sixth area to the first, then above it from
    // the first to the sixth.
    const KORA_SUB6_SEM_Area* m = s[0].m_SemAreas;
    // The array holds the areas below the carrier at 0 to 5 and those above at 6 to 11, so indexes
    // 5 down to 0 and then 6 up to 11 give a line in frequency order.
    LogLine(
        log, writeLog,
        "Selective NR5G Measure EQP: SEM_Sample_%d (dB) = %s,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f,%0.2f,"
        "%0.2f,%0.2f,%0.2f,%0.2f",
        k, rel.name, m[5].m_Power, m[4].m_Power, m[3].m_Power, m[2].m_Power, m[1].m_Power, m[0].m_Power,
        m[6].m_Power, m[7].m_Power, m[8].m_Power, m[9].m_Power, m[10].m_Power, m[11].m_Power);
    // As with ACLR, the newest reliable sample replaces the kept mask results without comparing
    // margins.
    KeepOrMerge(
        kept, sample, k, s[0].m_SemReliability == kReliable,
        [&] {
            LogLine(
                log, writeLog,
                "Selective NR5G Measure EQP: Discard the incorrect SEM measurement items: SampleIdx = _%d, "
                "Reliability = %s",
                k, rel.name);
        },
        [&](Object* into) { CopyAll(into, sample, CopySemBlock); });
}

void SelectiveSample_Obw(KORA_LogServicesHelper* log, Object** kept, Object* sample, int k, bool writeLog) {
    const Equipment* s = EquipmentOf(sample);
    const ReliabilityTexts rel = ReliabilityOf(writeLog ? log : nullptr, s[0].m_ObwReliability);
    LogLine(log, writeLog, "Selective NR5G Measure EQP: OBW_Sample_%d (dB) = %s,%0.2f", k, rel.name,
            s[0].m_Obw);
    // The bandwidth is not compared either; a reliable later sample simply takes the place of the
    // kept one.
    KeepOrMerge(
        kept, sample, k, s[0].m_ObwReliability == kReliable,
        [&] {
            LogLine(
                log, writeLog,
                "Selective NR5G Measure EQP: Discard the incorrect OBW measurement items: SampleIdx = %d, "
                "Reliability = %s",
                k, rel.name);
        },
        [&](Object* into) { CopyAll(into, sample, CopyObwBlock); });
}

void SelectiveSample_EstSensitivity(KORA_LogServicesHelper* log, Object** kept, Object* sample, int k,
                                    int activeCarrier, bool writeLog) {
    // The index is checked before it addresses the mobile array. The error is reported even when
    // writeLog is false, and the kept pointer is left untouched.
    if (activeCarrier < 0 || activeCarrier >= kElements) {
        if (log != nullptr) {
            log->Error(0,
                       "Selective NR5G Measure MOB: invalid NR active carrier (%d); the sample is not merged",
                       activeCarrier);
        }
        return;
    }
    // Points at the four chain values of the active carrier. Only these are merged; everything
    // else in the kept mobile results stays as the first kept sample had it.
    const double* s = KORA_SUB6_ResultRegion::Of(*sample).mobile[activeCarrier].m_RxResults.m_EstSensitivity;
    for (int chain = 0; chain < 4; ++chain) {
        LogLine(log, writeLog,
                "Selective NR5G Measure MOB: Rx Estimated Sensitivity_Chain_%d_Sample_%d = %0.2f", chain, k,
                s[chain]);
    }
    // No reliability on this side: every later sample merges.
    KeepOrMerge(
        kept, sample, k, true, [] {},
        [&](Object* into) {
            double* to = KORA_SUB6_ResultRegion::Of(*into).mobile[activeCarrier].m_RxResults.m_EstSensitivity;
            for (int chain = 0; chain < 4; ++chain) {
                // The smaller value wins per chain. Kept -98.5 and -97.0 merged with -98.0 and
                // -97.6 give -98.5 and -97.6, so the chains can come from different samples.
                to[chain] = to[chain] < s[chain] ? to[chain] : s[chain];  // equal keeps the sample's
            }
        });
}

// ---- The two sides --------------------------------------------------------------------

bool SelectiveSample_Equipment(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_SUB6_Inputs* inputs,
                               Object** region, KORA_Algorithm_Vantor_SUB6_Cache* cache, bool writeLog) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *inputs;
    const bool power = in.m_MeasULPower;
    const bool modulation = in.m_MeasTxFreqError || in.m_MeasTxEvm || in.m_MeasTxOrigOffset ||
                            in.m_MeasTxSpecFlatness || in.m_MeasTxIbe;
    const bool mask = in.m_MeasSem;
    const bool aclr = in.m_MeasAclr;
    const bool obw = in.m_MeasObw;
    // With no mergeable measurement requested, neither the region nor the cache is touched, but
    // the end of the series is still reported.
    if (!power && !modulation && !mask && !aclr && !obw) {
        return IsLastSample(in);
    }
    // The pointer is read before Finish may redirect *region. kept is the address of the cache
    // field, so what the first kind stores is seen by the following kinds and by later calls.
    Object* const sample = *region;
    Object** const kept = &cache->m_SelectiveSampleKept;
    const int k = SampleNumber(in);
    const bool ulca = UplinkAggregation(in, *cache);
    // Each requested kind merges its own block into the shared kept object, so an unreliable ACLR
    // result, for example, does not stop the power of the same sample from being merged.
    if (power) {
        SelectiveSample_Power(log, kept, sample, k, ulca, writeLog);
    }
    if (aclr) {
        SelectiveSample_Aclr(log, kept, sample, k, static_cast<int>(in.m_Bandwidth), writeLog);
    }
    // Frequency error, origin offset, flatness or in-band emission alone do not merge.
    if (modulation && in.m_MeasTxEvm) {
        SelectiveSample_TxQuality(log, kept, sample, k, ulca, writeLog);
    }
    if (mask) {
        SelectiveSample_Sem(log, kept, sample, k, writeLog);
    }
    if (obw) {
        SelectiveSample_Obw(log, kept, sample, k, writeLog);
    }
    return Finish(in, *kept, region);
}

bool SelectiveSample_Mobile(KORA_LogServicesHelper* log, KORA_Algorithm_Vantor_SUB6_Inputs* inputs,
                            Object** region, KORA_Algorithm_Vantor_SUB6_Cache* cache, bool writeLog) {
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *inputs;
    const std::int32_t active = in.m_ActiveCarrier;
    const bool activeValid = active >= 0 && active < kElements;
    // The validity test must stand before the m_CarrierData access, as it guards that index. Any
    // of the three conditions skips the merge and leaves the region as it was.
    if (in.m_EquipmentStartMode != 1 || !activeValid || !in.m_CarrierData[active].m_MeasEstSen) {
        return IsLastSample(in);
    }
    // This side has its own kept pointer, so the handset results are kept and merged independently
    // of the instrument's.
    Object** const kept = &cache->m_SelectiveSampleKeptMobile;
    SelectiveSample_EstSensitivity(log, kept, *region, SampleNumber(in), active, writeLog);
    return Finish(in, *kept, region);
}

}  // namespace kora::algorithm
