// The instrument side's report entry.

#include "KORA_Algorithm_Vantor_RFDAX_SUB6_Base.h"
#include "KORA_Algorithm_Vantor_SUB6_PowerLimits.h"
#include "KORA_PathLossManager.h"
#include "KORA_Utility_Vantor_Frequency_Manager.h"
#include "ReportRules.h"
#include "SelectiveSamples.h"

unsigned char KORA_Algorithm_Vantor_RFDAX_SUB6_Base::Report_Equipment() {
    // 1. The result logger, when the host gives one.
    KORA_XML_Logger* logger = GetXML_Logger();
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    KORA_SUB6_CC_Data& block = in.m_CarrierData[0];

    // 2. Whether the uplink level reaches the tester within its range. Without
    // a path-loss manager nobody can judge it: it counts as valid, so that no
    // failed check is excused.
    bool levelValid = true;
    if (KORA_PathLossManager* pathLoss = GetPathLossManager()) {
        levelValid = pathLoss->IsULValidLevel(in.m_PathLabel, in.m_PathNumRL, block.m_ULFrequencyMHz,
                                              in.m_ULPower, in.m_ULLevelLowerLimit, in.m_ULLevelUpperLimit);
    } else {
        m_LogServicesHelper.Error(
            0, "Report_Equipment: no path-loss manager to check the uplink level; it is counted valid");
    }

    // 3. Selective samples: only the last sample goes on, with the kept results.
    if (in.m_SelectiveSampleCount != 0) {
        KORA_Algorithm_Vantor_RFDAX_SUB6_Base* region = this;
        if (!kora::algorithm::SelectiveSample_Equipment(&m_LogServicesHelper, m_pInputs, &region, m_pCache,
                                                        true)) {
            return 1;
        }
        if (region != this) {
            for (int i = 0; i < 10; ++i) {
                m_OutputsMobile[i] = region->m_OutputsMobile[i];
                m_OutputsEquipment[i] = region->m_OutputsEquipment[i];
            }
        }
    }

    // 4. The power reduction; its exceptions leave the entry here.
    const double mpr = GetMPR_From_Inputs(&m_LogServicesHelper, m_pInputs);

    // 5. The expected power, capped at the maximum less the reduction.
    double target = in.m_ULPower;
    const double maxPower = in.m_QueryUnifiedTxInfo ? in.m_MeasULPowerLevelLimitMax : in.m_ULPowerMax;
    bool capped = false;
    if (target >= maxPower - mpr) {
        target = maxPower - mpr;
        capped = true;
    }

    // 6. Carrier 0's uplink RBs of its allocation kind.
    KORA_Utility_Vantor_Frequency_Manager::KORA_UTIL_NR_FR1_GetUlRbAllocation(
        &m_LogServicesHelper, block.m_RBAllocation, block.m_Bandwidth, block.m_SubCarrierSpacing,
        block.m_OfdmType, &block.m_ULRBStart, &block.m_ULRBNumberOf);

    // 7. The enabled reports, every one of them run.
    bool ok = true;
    if (in.m_MeasULPower) {
        ok = Report_ULPower(logger, levelValid, -1, capped, target, mpr, false);
    }
    if (in.m_MeasObw) {
        ok = Report_OBW(logger, levelValid, -1, target, false) && ok;
    }
    if (in.m_MeasAclr) {
        ok = Report_ACLR(logger, levelValid, -1, target, false) && ok;
    }

    // 8. A failure sets the device's fail flag; nothing here clears it.
    if (!ok) {
        kora::algorithm::SetFailFlag(m_pDevice, m_LogServicesHelper, "Report_Equipment");
    }
    return 1;
}
