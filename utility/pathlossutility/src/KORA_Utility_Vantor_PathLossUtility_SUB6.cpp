// The path-loss utility: which directions of a step are checked, and with
// which fields of the inputs record.

#include "KORA_Utility_Vantor_PathLossUtility_SUB6.h"

#include <cstring>

#include "KORA_LogServices.h"
#include "KORA_PathLossManager.h"

namespace {

constexpr int kCarrierCount = static_cast<int>(sizeof(KORA_Algorithm_Vantor_SUB6_Inputs::m_CarrierData) /
                                               sizeof(KORA_Algorithm_Vantor_SUB6_Inputs::m_CarrierData[0]));

bool MeasuresUplink(const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
    return in.m_MeasULPower || in.m_MeasTxFreqError || in.m_MeasTxEvm || in.m_MeasTxOrigOffset ||
           in.m_MeasTxSpecFlatness || in.m_MeasTxIbe || in.m_MeasSem || in.m_MeasObw || in.m_MeasAclr;
}

bool MeasuresDownlink(const KORA_SUB6_CC_Data& cc) {
    return cc.m_MeasRxLevel || cc.m_MeasEstSen;
}

// The technology label as a terminated text, even when the record's field was
// filled to its last byte.
struct PathLabel {
    explicit PathLabel(const KORA_Algorithm_Vantor_SUB6_Inputs& in) {
        std::memcpy(text, in.m_PathLabel, sizeof(in.m_PathLabel));
        text[sizeof(in.m_PathLabel)] = '\0';
    }
    char text[sizeof(KORA_Algorithm_Vantor_SUB6_Inputs::m_PathLabel) + 1];
};

// The active carrier's block, or null (logged) when the record or the index is
// unusable.
const KORA_SUB6_CC_Data* ActiveCarrier(KORA_LogServicesHelper* log,
                                       const KORA_Algorithm_Vantor_SUB6_Inputs* in) {
    if (in == nullptr) {
        if (log != nullptr) {
            log->Error(0, "NULL inputs record. Unable to check the test levels.");
        }
        return nullptr;
    }
    if (in->m_ActiveCarrier < 0 || in->m_ActiveCarrier >= kCarrierCount) {
        if (log != nullptr) {
            log->Error(0, "Invalid active carrier (%d). Unable to check the test levels.",
                       static_cast<int>(in->m_ActiveCarrier));
        }
        return nullptr;
    }
    return &in->m_CarrierData[in->m_ActiveCarrier];
}

bool HaveManager(KORA_PathLossManager* manager, KORA_LogServicesHelper* log) {
    if (manager == nullptr && log != nullptr) {
        log->Error(0, "NULL path loss manager handle. Unable to check the test levels.");
    }
    return manager != nullptr;
}

}  // namespace

bool KORA_Utility_Vantor_PathLossUtility_SUB6::IsULDLValidLevels(KORA_PathLossManager* manager,
                                                                 KORA_LogServicesHelper* log,
                                                                 KORA_Algorithm_Vantor_SUB6_Inputs* inputs) {
    const KORA_SUB6_CC_Data* cc = ActiveCarrier(log, inputs);
    if (cc == nullptr) {
        return true;
    }
    const KORA_Algorithm_Vantor_SUB6_Inputs& in = *inputs;
    const bool uplink = MeasuresUplink(in);
    if (!uplink && !MeasuresDownlink(*cc)) {
        return true;
    }
    if (!HaveManager(manager, log)) {
        return true;
    }
    const PathLabel label(in);
    if (uplink) {
        return manager->IsULDLValidLevels(
            label.text, in.m_PathNumFL, cc->m_DLFrequencyMHz, cc->m_DLPower, label.text, in.m_PathNumRL,
            in.m_CarrierData[0].m_ULFrequencyMHz, in.m_ULPower, in.m_DLLevelLowerLimit,
            in.m_DLLevelUpperLimit, in.m_ULLevelLowerLimit, in.m_ULLevelUpperLimit, in.m_ULPeakLevelLimit);
    }
    return manager->IsDLValidLevel(label.text, in.m_PathNumFL, cc->m_DLFrequencyMHz, cc->m_DLPower,
                                   in.m_DLLevelLowerLimit, in.m_DLLevelUpperLimit);
}

void KORA_Utility_Vantor_PathLossUtility_SUB6::ULDL_Limit_Check(KORA_PathLossManager* manager,
                                                                KORA_LogServicesHelper* log,
                                                                KORA_Algorithm_Vantor_SUB6_Inputs* inputs,
                                                                double& dlLevel, double& ulLevel) {
    const KORA_SUB6_CC_Data* cc = ActiveCarrier(log, inputs);
    if (cc == nullptr) {
        return;
    }
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *inputs;
    dlLevel = cc->m_DLPower;
    const bool uplink = MeasuresUplink(in);
    if (!uplink && !MeasuresDownlink(*cc)) {
        return;
    }
    if (!HaveManager(manager, log)) {
        return;
    }
    const PathLabel label(in);
    if (uplink) {
        // The margin goes before the peak limit here (the validity check
        // passes the peak limit and no margin).
        manager->ULDL_Limit_Check(log, label.text, in.m_PathNumFL, cc->m_DLFrequencyMHz, dlLevel, label.text,
                                  in.m_PathNumRL, in.m_CarrierData[0].m_ULFrequencyMHz, ulLevel, in.m_ULPower,
                                  in.m_DLLevelLowerLimit, in.m_DLLevelUpperLimit, in.m_ULLevelLowerLimit,
                                  in.m_ULLevelUpperLimit, in.m_LevelMargin, in.m_ULPeakLevelLimit);
        return;
    }
    manager->DL_Limit_Check(log, label.text, in.m_PathNumFL, cc->m_DLFrequencyMHz, dlLevel,
                            in.m_DLLevelLowerLimit, in.m_DLLevelUpperLimit, in.m_LevelMargin);
}
