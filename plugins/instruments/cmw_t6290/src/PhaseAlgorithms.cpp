#include "Algorithms.h"
#include "InstrumentPrograms.h"
#include "KORA_PathLossManager.h"
#include "ModelTable.h"

using namespace cmw_t6290;

// ---- Init -------------------------------------------------------------------

bool cmw_t6290::Init::Initialize() {
    if (SelfTestOn())
        return true;
    TakeStatePathLossAndSegments();
    return true;
}

// ---- Start ------------------------------------------------------------------

bool cmw_t6290::Start::Initialize() {
    if (SelfTestOn())
        return true;
    FetchState();
    AlgorithmState::SegmentList_Reset(m_pDevice);
    return true;
}

bool cmw_t6290::Start::Configure() {
    if (SelfTestOn())
        return true;
    return InstrumentPrograms().KORA_CT_PROGRAM(Algorithms_Start_Configure)(
        State(), m_LogServicesHelper, m_pDevice, m_pCache, m_pInputs,
        static_cast<std::int16_t>(m_pInputsBase->m_TriggerType), m_pInputs->m_EquipmentStartMode,
        RxSelfTestOn());
}

// ---- Measure ----------------------------------------------------------------

bool cmw_t6290::Measure::Initialize() {
    if (SelfTestOn())
        return true;
    TakeStatePathLossAndSegments();
    // "NR_TX_DUTY_CYCLE" "100" is the full duty cycle.
    const bool fullDutyCycle = m_pInputs->m_TxDutyCycleContinuous != 0;
    m_ModulationCount = fullDutyCycle ? kModel.modulationCountFullDuty : kModel.modulationCountPartialDuty;
    m_SpectrumCount = 1;
    m_AclrCount = 1;
    return true;
}

bool cmw_t6290::Measure::Configure() {
    if (SelfTestOn())
        return true;
    const bool txStarted = m_pInputsBase->m_EquipSegmentFlag;
    bool ok = false;
    try {
        ok = InstrumentPrograms().KORA_CT_PROGRAM(Algorithms_Measure_Configure)(
            State(), m_LogServicesHelper, m_pDevice, m_pCache, m_pInputs, m_pInternals, m_pPathLossManager,
            m_ModulationCount, m_SpectrumCount, m_AclrCount, m_pInputsBase->m_TriggerType, RxSelfTestOn(),
            txStarted);
    } catch (...) {
        m_pInputsBase->m_EquipSegmentFlag = false;
        throw;
    }
    m_pInputsBase->m_EquipSegmentFlag = false;
    return ok;
}

bool cmw_t6290::Measure::Execute() {
    if (SelfTestOn())
        return true;
    ++State().m_SegmentNumber;
    return true;
}

bool cmw_t6290::Measure::ResetActions() {
    if (SelfTestOn())
        return true;
    kora::instrument::ClearTxMeasurementEnables(*m_pInputs);
    m_pInputs->m_ActionMevRetrigger = false;
    return true;
}

// ---- Stop -------------------------------------------------------------------

bool cmw_t6290::Stop::Initialize() {
    if (SelfTestOn())
        return true;
    FetchState();
    return true;
}

bool cmw_t6290::Stop::ResetActions() {
    if (SelfTestOn())
        return true;
    m_pInputs->m_ActionRFGenOff = false;
    return true;
}
