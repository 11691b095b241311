/*
 * Carries out the Init, Start, Measure and Stop phases of a test step, mostly by handing the
 * device's state and the step's inputs to InstrumentPrograms. Every phase method returns true at
 * once when SelfTestOn() holds, before it touches the state or the tester. The phases share the
 * state: Start resets the segment list, Measure moves the segment number on, and later programs
 * build their commands from it. The ResetActions methods clear request flags in the inputs once
 * they have been served.
 */
#include <cstring>
#include <string>

#include "Algorithms.h"
#include "InstrumentPrograms.h"
#include "KORA_PathLossManager.h"
#include "ModelTable.h"
#include "PathLossTables.h"
#include "Ports.h"

using namespace cmw_t6290;

namespace {

// With this trigger type PreSequence, Start::Collect and Stop::Configure send nothing and return
// true.
constexpr int kTriggerRx = 1;
constexpr int kRunModeArm = 0;

// "NR_INIT_MODE": FREQ_OFFSET_SETUP, FREQ_OFFSET_COMPUTE and the last value.
constexpr std::int32_t kInitModeFreqOffsetSetup = 2;
constexpr std::int32_t kInitModeFreqOffsetCompute = 3;
// The highest mode PreSequence accepts without an error; 5 passes silently, 6 is logged.
constexpr std::int32_t kInitModeLast = 5;
// "BASE_COMMON_FREQ_OFFSET_MODE_TYPE": NONSEQUENCE, SEQUENCE.
constexpr std::uint16_t kFreqOffsetNonSequence = 0;
constexpr std::uint16_t kFreqOffsetSequence = 1;

}  // namespace

// ---- Init -------------------------------------------------------------------

bool cmw_t6290::Init::Initialize() {
    if (SelfTestOn())
        return true;
    TakeStatePathLossAndSegments();
    return true;
}

// Acts only with m_ForceLegacyFreqAdjust set and in two init modes. Setup runs the list program,
// and only for a sequence. Compute collects the path losses, resets the tester, writes the tables
// and then runs the single or the list program by offset mode. It returns false when the ports are
// refused or the chosen program fails.
bool cmw_t6290::Init::PreSequence() {
    if (SelfTestOn())
        return true;
    KORA_Algorithm_Vantor_SUB6_Inputs& in = *m_pInputs;
    if (!in.m_ForceLegacyFreqAdjust)
        return true;
    const std::int32_t mode = in.m_InitMode;
    // An unknown mode is logged but does not fail the phase. A negative one passes this test and
    // leaves at the next without a log line.
    if (mode > kInitModeLast) {
        m_LogServicesHelper.Error(0, "unhandled eInitMode");
        return true;
    }
    if (mode != kInitModeFreqOffsetSetup && mode != kInitModeFreqOffsetCompute)
        return true;
    if (m_pInputsBase->m_TriggerType == kTriggerRx)
        return true;

    // The ports of the station, resolved as the start configuration does.
    AlgorithmState& state = State();
    // Comes before the first command, because a port text that cannot be sent must stop the phase
    // while the tester is still untouched.
    if (!Ports_Fetch(state, m_pDevice, m_LogServicesHelper))
        return false;

    const std::uint16_t offsetMode = m_pInputsBase->m_FreqOffsetModeType;
    const auto duration = static_cast<std::int32_t>(m_pInputsBase->m_FreqOffsetSequenceDurationMs);
    if (mode == kInitModeFreqOffsetSetup) {
        if (offsetMode != kFreqOffsetSequence)
            return true;
        // The literal 2 here and the 3 in the compute branch equal the init mode being served; the
        // remaining arguments are the same.
        return InstrumentPrograms().KORA_CT_PROGRAM(Algorithms_Init_Presequence_ListMode)(
            state, m_LogServicesHelper, m_pCache, m_pInputs, m_pInternals, 2, duration, RxSelfTestOn());
    }

    // The label is a fixed array that may be full to its last character without a terminator.
    // strnlen stops at the array's end, and the string adds the terminator that c_str() needs
    // below.
    const std::string label(in.m_PathLabel, strnlen(in.m_PathLabel, sizeof in.m_PathLabel));
    // One label serves both directions. The generator takes the FL path and the downlink
    // frequency, the analyzer the RL path and the uplink frequency; swapping a pair would correct
    // each direction with the other's losses.
    PathLoss_Points_Collect(m_LogServicesHelper, m_pPathLossManager, m_pDevice, label.c_str(), label.c_str(),
                            static_cast<int>(in.m_PathNumFL), static_cast<int>(in.m_PathNumRL), in.m_DLFrequencyMHz,
                            in.m_ULFrequencyMHz);
    // The points collected above are only in the state so far. The reset goes out before the
    // tables are created, so that it cannot affect them.
    InstrumentPrograms().SUB6_Reset(state, m_LogServicesHelper, !m_pInputsBase->m_EquipStartupResetInhibit);
    state.PathLoss_Table_Create(m_LogServicesHelper, m_pDevice);
    if (offsetMode == kFreqOffsetNonSequence)
        return InstrumentPrograms().KORA_CT_PROGRAM(Algorithms_Init_Presequence)(
            state, m_LogServicesHelper, m_pDevice, m_pCache, m_pInputs, m_pInternals);
    // An offset mode that is neither of the two falls through to true, with the reset and the
    // tables already sent.
    if (offsetMode == kFreqOffsetSequence)
        return InstrumentPrograms().KORA_CT_PROGRAM(Algorithms_Init_Presequence_ListMode)(
            state, m_LogServicesHelper, m_pCache, m_pInputs, m_pInternals, 3, duration, RxSelfTestOn());
    return true;
}

// ---- Start ------------------------------------------------------------------

bool cmw_t6290::Start::Initialize() {
    if (SelfTestOn())
        return true;
    Place_Carriers();  // refuses settings that cannot be configured, before any command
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

bool cmw_t6290::Start::Collect() {
    if (SelfTestOn())
        return true;
    if (m_pInputsBase->m_TriggerType == kTriggerRx)
        return true;
    return InstrumentPrograms().SUB6_MELM_Wait_Fetch_Status(State(), m_LogServicesHelper, m_pDevice, m_pInputs,
                                                            m_pInputsBase->m_EquipSeqTimeoutMs);
}

// ---- Measure ----------------------------------------------------------------

bool cmw_t6290::Measure::Initialize() {
    if (SelfTestOn())
        return true;
    TakeStatePathLossAndSegments();
    // "NR_TX_DUTY_CYCLE" "100" is the full duty cycle.
    const bool fullDutyCycle = m_pInputs->m_TxDutyCycleContinuous != 0;
    // Configure and Collect both pass these three counts on, so they have to be set here first and
    // left alone in between; otherwise the records would report a different count than was
    // configured.
    m_ModulationCount = fullDutyCycle ? kModel.modulationCountFullDuty : kModel.modulationCountPartialDuty;
    m_SpectrumCount = 1;
    m_AclrCount = 1;
    return true;
}

bool cmw_t6290::Measure::Configure() {
    if (SelfTestOn())
        return true;
    // The flag is good for one Configure: it is read before the call and cleared afterwards,
    // whether the program returns or throws, so the next segment does not see it again.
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
    // Sends nothing. The collect program raises this same counter before it builds its fetches, so
    // a change to either increment shifts the segment that is asked for.
    ++State().m_SegmentNumber;
    return true;
}

bool cmw_t6290::Measure::Collect() {
    if (SelfTestOn())
        return true;
    // The program marks the power of ten records as not available before it fetches, so
    // m_OutputsEquipment must hold at least ten.
    return InstrumentPrograms().KORA_CT_PROGRAM(Algorithms_Measure_Collect)(
        State(), m_LogServicesHelper, m_pDevice, m_pCache, m_pInputs, m_OutputsEquipment, m_ModulationCount,
        m_SpectrumCount, m_AclrCount);
}

bool cmw_t6290::Measure::Report() {
    if (SelfTestOn())
        return true;
    // Reached only when SelfTestOn() is false. The values have to be set before Report_Equipment,
    // which reports what is there at that moment.
    if (m_pInputsBase->m_TxSelfTestMode == KORA_TX_SELF_TEST_MODE_DUAL)
        SetSelfTestMeasurements();
    return Report_Equipment() != 0;
}

bool cmw_t6290::Measure::ResetActions() {
    if (SelfTestOn())
        return true;
    // Collect picks its fetches by the measurement switches in these inputs, so the reset belongs
    // after it.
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

bool cmw_t6290::Stop::Configure() {
    if (SelfTestOn())
        return true;
    if (m_pInputsBase->m_TriggerType == kTriggerRx)
        return true;
    return InstrumentPrograms().SUB6_Sequence_Run(State(), m_LogServicesHelper, m_pDevice, kRunModeArm,
                                                  RxSelfTestOn());
}

bool cmw_t6290::Stop::Collect() {
    if (SelfTestOn())
        return true;
    // Unlike Configure, this does not look at the trigger type: the abort also goes out for
    // kTriggerRx.
    return InstrumentPrograms().SUB6_MELM_Abort(State(), m_LogServicesHelper, m_pInputs);
}

bool cmw_t6290::Stop::ResetActions() {
    if (SelfTestOn())
        return true;
    m_pInputs->m_ActionRFGenOff = false;
    return true;
}
