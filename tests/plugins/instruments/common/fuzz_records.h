#pragma once
// The equipment results record as the fuzz targets look at it: every value
// it holds, to hold them all to one rule (one not-measured mark, never an
// IEEE not-a-number), and a fill that shows which ones a parser wrote.

#include <vector>

#include "KORA_Algorithm_Vantor_SUB6_Records.h"

namespace instrument_fuzz {

using EquipmentRecord = KORA_Algorithm_Vantor_SUB6_Outputs_Equipment;

// A value no parser writes, and an integer no parser writes.
inline constexpr double kUnwritten = 123456.789;
inline constexpr std::int32_t kUnwrittenInt = 7777;

inline std::vector<double*> RecordValues(EquipmentRecord& r) {
    std::vector<double*> values = {&r.m_PowerMax,
                                   &r.m_PowerAvg,
                                   &r.m_PowerMin,
                                   &r.m_PowerSpareA,
                                   &r.m_PowerTotal,
                                   &r.m_PowerSpareB,
                                   &r.m_EvmData,
                                   &r.m_EvmDataMax,
                                   &r.m_EvmDmrs,
                                   &r.m_EvmDmrsMax,
                                   &r.m_FreqErrorAvg,
                                   &r.m_FreqErrorWorst,
                                   &r.m_OriginOffset,
                                   &r.m_TxQualitySpare,
                                   &r.m_FlatnessR1,
                                   &r.m_FlatnessR12,
                                   &r.m_FlatnessR21,
                                   &r.m_FlatnessR2,
                                   &r.m_MinPeakR1,
                                   &r.m_MaxPeakR1,
                                   &r.m_MinPeakR2,
                                   &r.m_MaxPeakR2,
                                   &r.m_IbeWorstMargin,
                                   &r.m_IbeGeneralPower,
                                   &r.m_IbeGeneralMargin,
                                   &r.m_IbeIqImagePower,
                                   &r.m_IbeIqImageMargin,
                                   &r.m_IbeCarrierLeakagePower,
                                   &r.m_IbeCarrierLeakageMargin,
                                   &r.m_Obw,
                                   &r.m_SemWorstMargin,
                                   &r.m_AclrWorstMargin};
    for (KORA_SUB6_SEM_Area& area : r.m_SemAreas) {
        values.push_back(&area.m_Power);
        values.push_back(&area.m_Offset);
    }
    for (double& v : r.m_Aclr)
        values.push_back(&v);
    for (double& v : r.m_AclrWorst)
        values.push_back(&v);
    return values;
}

inline std::vector<std::int32_t*> RecordReliabilities(EquipmentRecord& r) {
    return {&r.m_PowerReliability, &r.m_TxQualityReliability, &r.m_ObwReliability, &r.m_SemReliability,
            &r.m_AclrReliability};
}

// Every value and reliability unwritten.
inline void FillUnwritten(EquipmentRecord& r) {
    r = EquipmentRecord{};
    for (double* v : RecordValues(r))
        *v = kUnwritten;
    for (std::int32_t* v : RecordReliabilities(r))
        *v = kUnwrittenInt;
}

}  // namespace instrument_fuzz
