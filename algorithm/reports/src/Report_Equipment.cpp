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
    const bool levelValid =
        kora::algorithm::UplinkLevelValid(GetPathLossManager(), m_LogServicesHelper, in, "Report_Equipment");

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
    const kora::algorithm::TargetPower expected = kora::algorithm::CappedTargetPower(in, mpr);
    const double target = expected.power;

    // 6. Carrier 0's uplink RBs of its allocation kind.
    kora::algorithm::RefreshUplinkRBs(&m_LogServicesHelper, block);

    // 7. The enabled reports, every one of them run.
    bool ok = true;
    if (in.m_MeasULPower) {
        ok = Report_ULPower(logger, levelValid, -1, expected.capped, target, mpr, false);
    }
    if (in.m_MeasTxFreqError || in.m_MeasTxEvm || in.m_MeasTxOrigOffset || in.m_MeasTxSpecFlatness ||
        in.m_MeasTxIbe || in.m_SelfTestMeasVswr) {
        ok = Report_TxMod(logger, levelValid, -1, target, false) && ok;
    }
    if (in.m_MeasObw) {
        ok = Report_OBW(logger, levelValid, -1, target, false) && ok;
    }
    if (in.m_MeasSem) {
        ok = Report_SEM(logger, levelValid, -1, target, false) && ok;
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
