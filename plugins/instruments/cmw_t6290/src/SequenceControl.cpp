/*
 * Takes a tester session through its steps: gets the handle, resets the tester, starts the
 * generator list and releases the handle. The steps share one algorithm state, which carries the
 * handle and segment counters between them, so Initialize has to come before the rest. With self
 * test on, each step returns true before touching state or tester.
 */
#include <string>

#include "Algorithms.h"
#include "InstrumentPrograms.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "ModelTable.h"
#include "TesterIdentity.h"

using namespace cmw_t6290;

namespace {

using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

constexpr int kTriggerRx = 1;
// SequenceRun.cpp defines its own copy of this value, so change both together: 0 there arms the
// measurement instead.
constexpr int kRunModeGeneratorList = 1;
constexpr std::size_t kResetAnswerSize = 64;

}  // namespace

bool cmw_t6290::SequenceControl::Initialize() {
    if (SelfTestOn())
        return true;
    AlgorithmState& state = FetchState();
    state.m_SegmentNumber = 0;
    state.m_SegmentTotal = 0;
    // A handle that is already set is kept, so a repeated call does not acquire a second one.
    if (state.m_EquipmentHandle == 0)
        state.m_EquipmentHandle = Manager::Handle_Get(m_pDevice, &m_LogServicesHelper);
    if (state.m_EquipmentHandle != 0) {
        if (KORA_LogServices* services = m_LogServicesHelper.GetLogServices())
            services->RegistInstruHandle(&state.m_EquipmentHandle);
    }
    TesterCheck check{state, m_LogServicesHelper, *m_pInputsBase};
    kModel.initializeTesterCheck(check);
    // A tester lost during its checks read nothing of them: the test stops
    // here, at the line that said so, rather than at a missing option or
    // component its answers would have named.
    return state.m_EquipmentHandle == 0 || !Manager::Equipment_ConnectionLost(state.m_EquipmentHandle);
}

bool cmw_t6290::SequenceControl::Configure() {
    if (SelfTestOn())
        return true;
    AlgorithmState& state = State();
    state.m_SegmentNumber = 0;
    state.m_SegmentTotal = 0;
    bool result = true;
    // Only a zero handle makes the result false; a bad reset answer below is logged and the checks
    // still run.
    if (state.m_EquipmentHandle == 0) {
        result = false;
        m_LogServicesHelper.Error(0, "Invalid GPIB handle");
    }
    // The zero handle sends and reads nothing; the empty answer is then
    // reported as well.
    const std::string answer = InstrumentPrograms::QueryText(
        state, m_pInputsBase->m_EquipStartupResetInhibit ? "*CLS;*OPC?" : "*RST;*CLS;*OPC?",
        kResetAnswerSize);
    // *OPC? answers 1 once the preceding commands have finished, so any other first character
    // means the reset was not confirmed.
    if (answer.empty() || answer[0] != '1') {
        const std::string operation = std::string(kModel.sequenceControlClass) + "::Configure";
        m_LogServicesHelper.Error(0, "Error [%s],%s, %d ", answer.c_str(), operation.c_str(),
                                  kModel.configureResetCheckNumber);
    }
    TesterCheck check{state, m_LogServicesHelper, *m_pInputsBase};
    kModel.configureTesterCheck(check);
    return result;
}

bool cmw_t6290::SequenceControl::Execute() {
    if (SelfTestOn())
        return true;
    AlgorithmState& state = State();
    // m_SegmentTotal is left alone because the generator list start formats its command from it.
    state.m_SegmentNumber = 0;
    if (m_pInputsBase->m_TriggerType == kTriggerRx && SequenceModeEnabled(m_pSession)) {
        // When true, the run still checks the totals and creates the path-loss tables, but returns
        // true without starting the generator list.
        const bool rxSelfTestOn = m_pInputsBase->m_RxSelfTestMode == KORA_RX_SELF_TEST_MODE_ON;
        return InstrumentPrograms().SUB6_Sequence_Run(state, m_LogServicesHelper, m_pDevice,
                                                      kRunModeGeneratorList, rxSelfTestOn);
    }
    return true;
}

bool cmw_t6290::SequenceControl::ClearSegmentNumber() {
    if (SelfTestOn())
        return true;
    State().m_SegmentNumber = 0;
    return true;
}

bool cmw_t6290::SequenceControl::Shutdown() {
    if (SelfTestOn())
        return true;
    AlgorithmState& state = State();
    state.m_SegmentNumber = 0;
    // The handle is passed by address, and a zero one is skipped, so Shutdown also works when
    // Initialize got no handle.
    if (state.m_EquipmentHandle != 0)
        Manager::Handle_Release(&state.m_EquipmentHandle, m_pDevice, &m_LogServicesHelper);
    return true;
}
