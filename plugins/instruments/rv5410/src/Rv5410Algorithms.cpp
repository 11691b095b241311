/*
 * Drives one RV5410 tester through the host's phases with five thin classes that share one session
 * state. Sequence control opens and resets the tester and rewinds the segment cursor; Init, Start
 * and Measure prepare segments, and Measure's Execute advances the cursor. Stop's Configure starts
 * the run over the segments counted so far, and the collects then walk the same cursor again from
 * zero to fetch results. Each Initialize that needs the state obtains it through FetchState, and
 * later calls use State. The tables at the end tie the classes to the device type and the plug-in
 * entry.
 */
#include "Rv5410Algorithms.h"

#include <array>
#include <string>

#include "InstrumentModels.h"
#include "InstrumentPlugin.h"
#include "KORA_LogServices.h"
#include "KORA_Utility_Vantor_Equipment_Communication_Manager.h"
#include "Rv5410Programs.h"

namespace {

using SequenceControl = KORA_Device_Morgal_RV5410_Algorithms_SUB6_Common_SequenceControl;
using Init = KORA_Device_Morgal_RV5410_Algorithms_RFDAX_SUB6_Init;
using Start = KORA_Device_Morgal_RV5410_Algorithms_RFDAX_SUB6_Start;
using Measure = KORA_Device_Morgal_RV5410_Algorithms_RFDAX_SUB6_Measure;
using Stop = KORA_Device_Morgal_RV5410_Algorithms_RFDAX_SUB6_Stop;
using Manager = KORA_Utility_Vantor_Equipment_Communication_Manager;

constexpr int kIoTimeOutSeconds = 30;

}  // namespace

// ---- sequence control ------------------------------------------------------

bool SequenceControl::Initialize() {
    rv5410::State& state = FetchState();
    state.m_SegmentCursor = 0;
    // An open handle is kept, so a repeated call neither reopens nor resets the tester. A failed
    // open leaves 0 here and still returns true; Configure is where it turns into a failure.
    if (state.m_hEquipment == 0) {
        state.m_hEquipment = Manager::Handle_Get(m_pDevice, &m_LogServicesHelper);
        if (state.m_hEquipment != 0) {
            // The time-out is set before the first query, so the identity read is already bound by
            // it.
            Manager::Equipment_SetTimeOut(state.m_hEquipment, kIoTimeOutSeconds);
            const std::string identity = rv5410::Query(state, m_LogServicesHelper, "SYST:LANG NAT;*IDN?",
                                                       rv5410::kSetupCommand, rv5410::kLongReply);
            // An empty identity finds nothing, which leaves the multi-port option off.
            state.m_MultiPortOption = identity.find("RVK31") != std::string::npos;
            // The reply is not judged, but a tester that does not answer at
            // all is said to be the wrong one, as the other plug-ins say it.
            if (identity.empty())
                m_LogServicesHelper.Error(0, "Equipment Expected Morgal RV5410");
            rv5410::Send(state, m_LogServicesHelper, "SYST:LANG NAT", rv5410::kSetupCommand);
            rv5410::Send(state, m_LogServicesHelper, "RFMODE NORMAL", rv5410::kSetupCommand);
            // The reset comes first in this command because a *RST after the selections would undo
            // them.
            rv5410::Send(state, m_LogServicesHelper, "*RST;*CLS;SYSSEL CELLULAR;STDSEL SEQ;SEQTBL 0",
                         rv5410::kSetupCommand);
            // The answer is read and dropped; left unread, it would be taken as the reply to the
            // next query.
            rv5410::Query(state, m_LogServicesHelper, "SYSERRALL?", rv5410::kSetupCommand,
                          rv5410::kShortReply);
        }
    }
    if (state.m_hEquipment != 0) {
        // The host gets a pointer into the session state, so the state must stay in place for as
        // long as the host uses it.
        if (KORA_LogServices* services = m_LogServicesHelper.GetLogServices())
            services->RegistInstruHandle(&state.m_hEquipment);
    }
    return true;
}

// Both counters are emptied before the handle check, so they are zero even when this fails.
bool SequenceControl::Configure() {
    rv5410::State& state = State();
    state.m_SegmentCursor = 0;
    state.m_SegmentCount = 0;
    if (state.m_hEquipment == 0) {
        m_LogServicesHelper.Error(0, "Invalid GPIB handle");
        return false;
    }
    return true;
}

bool SequenceControl::Execute() {
    State().m_SegmentCursor = 0;
    SequenceModeEnabled(GetHostSession());
    return true;
}

// Measure_Collect adds 1 before it fetches, so a rewind to 0 makes its first fetch address segment
// index 0. The segment count is left alone.
bool SequenceControl::CursorToZero() {
    State().m_SegmentCursor = 0;
    return true;
}

// The release gets the address of the handle field, and Initialize reopens the tester only when
// that field is 0.
bool SequenceControl::Shutdown() {
    rv5410::State& state = State();
    state.m_SegmentCursor = 0;
    if (state.m_hEquipment != 0)
        Manager::Handle_Release(&state.m_hEquipment, m_pDevice, &m_LogServicesHelper);
    return true;
}

// ---- Init ------------------------------------------------------------------

bool Init::Initialize() {
    if (SelfTestOn())
        return true;
    rv5410::State& state = FetchState();
    m_pPathLossManager = GetPathLossManager();
    state.m_SegmentCursor = 0;
    state.m_SegmentCount = 0;
    return true;
}

bool Init::PreSequence() {
    if (SelfTestOn())
        return true;
    // The manager is asked for again, so the pointer taken in Initialize is not relied on here.
    m_pPathLossManager = GetPathLossManager();
    return rv5410::Init_PreSequence(State(), m_LogServicesHelper, m_pDevice, *m_pInputs, *m_pInputsBase,
                                    *m_pCache, *m_pInternals, m_pPathLossManager);
}

// ---- Start -----------------------------------------------------------------

bool Start::Initialize() {
    if (SelfTestOn())
        return true;
    Place_Carriers();  // refuses settings that cannot be configured, before any command
    // Stop's Configure writes the whole loss cache into the tester, so points left from an earlier
    // test would go out again.
    FetchState().State_ResetTest();
    return true;
}

bool Start::Configure() {
    if (SelfTestOn())
        return true;
    return rv5410::SUB6_Device_Morgal_RV5410_Algorithms_Start_Configure(State(), m_LogServicesHelper,
                                                                        m_pDevice, *m_pInputs);
}

bool Start::Collect() {
    if (SelfTestOn())
        return true;
    // Other trigger types return at once; their segments are polled one by one in Segment_Collect.
    if (m_pInputsBase->m_TriggerType != rv5410::kTriggerTx)
        return true;
    return rv5410::FetchStatus_Wait(State(), m_LogServicesHelper, m_pDevice,
                                    m_pInputsBase->m_EquipSeqTimeoutMs);
}

// ---- Measure ---------------------------------------------------------------

bool Measure::Initialize() {
    if (SelfTestOn())
        return true;
    rv5410::State& state = FetchState();
    m_pPathLossManager = GetPathLossManager();
    state.m_SegmentCursor = 0;
    state.m_SegmentCount = 0;
    // The three counts start from the same model value. The parsers report the first for power and
    // modulation quality, the second for the emission mask and the third for bandwidth and
    // adjacent channels.
    m_Count1 = kora::instrument::kRv5410Model.measureCountValue;
    m_Count2 = kora::instrument::kRv5410Model.measureCountValue;
    m_Count3 = kora::instrument::kRv5410Model.measureCountValue;
    return true;
}

bool Measure::Configure() {
    if (SelfTestOn())
        return true;
    m_pPathLossManager = GetPathLossManager();
    const rv5410::MeasureSetup setup{m_Count1, m_Count2, m_Count3, m_pInputsBase->m_TriggerType,
                                     m_pInputsBase->m_RxSelfTestMode};
    const bool result = rv5410::Measure_Configure(State(), m_LogServicesHelper, m_pDevice, *m_pInputs,
                                                  *m_pCache, m_pPathLossManager, setup);
    // Cleared whether or not the set-up succeeded, so a failed segment does not carry its flag
    // into the next one.
    m_pInputsBase->m_EquipSegmentFlag = false;
    return result;
}

bool Measure::Execute() {
    if (SelfTestOn())
        return true;
    // The cursor ends one past the last segment index: at 3, Stop's Configure runs up to index 2.
    ++State().m_SegmentCursor;
    return true;
}

bool Measure::Collect() {
    if (SelfTestOn())
        return true;
    // The context holds references and a pointer to this object's output records, so it is valid
    // only during this call. The values must follow the member order of CollectContext.
    rv5410::CollectContext context{State(),    m_LogServicesHelper, m_pDevice, *m_pCache,
                                   *m_pInputs, m_OutputsEquipment,  m_Count1,  m_Count2,
                                   m_Count3};
    return rv5410::Measure_Collect(context);
}

bool Measure::Report() {
    if (SelfTestOn())
        return true;
    return Report_Equipment() != 0;
}

bool Measure::ResetActions() {
    if (SelfTestOn())
        return true;
    // The enables must survive until Collect has read them, since they decide which results are
    // fetched.
    kora::instrument::ClearTxMeasurementEnables(*m_pInputs);
    m_pInputs->m_ActionMevRetrigger = false;
    return true;
}

// ---- Stop ------------------------------------------------------------------

bool Stop::Initialize() {
    if (SelfTestOn())
        return true;
    // Called for its effect alone: Configure and Collect reach the state through State.
    FetchState();
    return true;
}

bool Stop::Configure() {
    if (SelfTestOn())
        return true;
    return rv5410::SUB6_Device_Morgal_RV5410_Algorithms_Stop_Configure(
        State(), m_LogServicesHelper, m_pDevice, m_pInputsBase->m_TriggerType);
}

bool Stop::Collect() {
    if (SelfTestOn())
        return true;
    return rv5410::Generator_Stop(State(), m_LogServicesHelper, *m_pInputs);
}

bool Stop::ResetActions() {
    if (SelfTestOn())
        return true;
    // Collect reads this flag to switch the generator off, so it may be cleared only afterwards.
    m_pInputs->m_ActionRFGenOff = false;
    return true;
}

// ---- factory and entry -----------------------------------------------------

namespace {

// The template arguments are positional, so the order of the classes matters.
constexpr const auto& kAlgorithms =
    kora::instrument::kFiveAlgorithms<SequenceControl, Init, Start, Measure, Stop>;

const kora::instrument::FactoryRow kFactory{kora::instrument::kRv5410Model.deviceType, kAlgorithms};

// Hands out a raw pointer from new; the caller takes over ownership.
KORA_AlgorithmFactory* CreateFactory(void* session) {
    return new KORA_Device_Morgal_RV5410_AlgorithmFactory(session);
}

const kora::instrument::PluginRow kPlugin =
    kora::instrument::PluginRowOf(kora::instrument::kRv5410Model, &CreateFactory);

}  // namespace

KORA_Device_Morgal_RV5410_AlgorithmFactory::KORA_Device_Morgal_RV5410_AlgorithmFactory(void* session)
    : InstrumentAlgorithmFactory(session, kFactory) {}

// The row has static lifetime, so the reference stays valid while the plug-in is loaded.
const kora::instrument::PluginRow& kora::instrument::ThisPlugin() {
    return kPlugin;
}
