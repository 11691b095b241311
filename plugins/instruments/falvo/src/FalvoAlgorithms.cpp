/*
 * Carries out the phases of a test on the tester, mostly by handing the session's shared object,
 * the inputs and the log helper to the falvo programs. Sequence control opens and identifies the
 * connection, Start clears the segment bookkeeping and sets the tester up, and Measure steps add
 * segments and later fetch their results. The trigger type decides whether Start or Stop runs the
 * finished sequence. Outside self-test, Initialize of each class fetches the shared object that
 * its later steps use. The tables at the end offer the five classes to the host through one
 * factory.
 */
#include "FalvoAlgorithms.h"

#include <array>
#include <string>

#include "FalvoPrograms.h"
#include "FalvoSequence.h"
#include "FalvoTester.h"
#include "FalvoTransport.h"
#include "InstrumentModels.h"
#include "InstrumentPlugin.h"
#include "KORA_LogServices.h"

namespace {

using SequenceControl = KORA_Device_Brenwick_Falvo_Algorithms_SUB6_Common_SequenceControl;
using Init = KORA_Device_Brenwick_Falvo_Algorithms_RFDAX_SUB6_Init;
using Start = KORA_Device_Brenwick_Falvo_Algorithms_RFDAX_SUB6_Start;
using Measure = KORA_Device_Brenwick_Falvo_Algorithms_RFDAX_SUB6_Measure;
using Stop = KORA_Device_Brenwick_Falvo_Algorithms_RFDAX_SUB6_Stop;

constexpr int kInitModeLast = 5;
constexpr int kInitModeFreqOffsetCompute = 3;
constexpr std::uint8_t kTriggerRx = 1;

}  // namespace

// ---- sequence control ------------------------------------------------------

bool SequenceControl::Initialize() {
    if (SelfTestOn())
        return true;
    falvo::Utility& utility = FetchState();
    utility.m_SegmentIndex = 0;
    bool result = true;
    // A connection already open in this session is reused, so a repeated Initialize does not
    // connect again.
    if (utility.m_hSocket == 0)
        utility.m_hSocket = falvo::Utility::Handle_Get(m_pDevice, &m_LogServicesHelper);
    if (utility.m_hSocket != 0) {
        // The address of the field is registered, not the handle's present value.
        if (KORA_LogServices* services = m_LogServicesHelper.GetLogServices())
            services->RegistInstruHandle(&utility.m_hSocket);
    } else {
        m_LogServicesHelper.Error(0, "Invalid TCP/IP handle");
        result = false;
    }
    const bool identityPending = m_pInputsBase->m_EquipIdentityPending;
    // The type stays in the shared object, so a repeated Initialize asks again only while it is
    // unknown or the host wants the identity logged. An unsupported type is remembered too and
    // fails below without a new query.
    if (identityPending || utility.m_TesterType == falvo::kTesterUnknown) {
        std::string reply;
        falvo::Instrument_Send(&m_LogServicesHelper, m_pDevice, falvo::kIdentityQuery, &reply,
                               falvo::kIdentityTimeoutMs);
        if (identityPending) {
            m_pInputsBase->m_EquipIdentityPending = false;
            m_LogServicesHelper.Log("DeviceInfo: Equipment: %s", reply.c_str());
        }
        falvo::Tester_Identify(utility, reply);
    }
    if (utility.m_TesterType != falvo::kTesterSupported) {
        m_LogServicesHelper.Error(0, "Unsupport tester!");
        result = false;
    }
    return result;
}

bool SequenceControl::SegmentIndexToZero() {
    if (SelfTestOn())
        return true;
    State().m_SegmentIndex = 0;
    return true;
}

bool SequenceControl::Shutdown() {
    if (SelfTestOn())
        return true;
    falvo::Utility& utility = State();
    utility.m_SegmentIndex = 0;
    if (utility.m_hSocket != 0) {
        // Giving the token back needs the connection, so it has to come before the close.
        falvo::Tester_Unlock(&m_LogServicesHelper, m_pDevice);
        utility.CloseConnection();
    }
    return true;
}

// ---- Init ------------------------------------------------------------------

bool Init::Initialize() {
    if (SelfTestOn())
        return true;
    FetchState();
    return true;
}

bool Init::PreSequence() {
    if (SelfTestOn())
        return true;
    const int initMode = m_pInputs->m_InitMode;
    // A mode above the last one is only logged: 7 gives an error line, 4 passes silently, and both
    // return true without running the compute.
    if (initMode > kInitModeLast) {
        m_LogServicesHelper.Error(0, "unhandled eInitMode");
        return true;
    }
    // The program's result is dropped here, so a failed compute does not fail this phase.
    if (initMode == kInitModeFreqOffsetCompute)
        falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Init_Presequence(State(), &m_LogServicesHelper,
                                                                      m_pDevice, *m_pInputs, *m_pInternals);
    return true;
}

// ---- Start -----------------------------------------------------------------

bool Start::Initialize() {
    if (SelfTestOn())
        return true;
    Place_Carriers();  // refuses settings that cannot be configured, before any command
    // Empties the segments and loss points of the previous test, which would otherwise stay in
    // front of those the Measure steps add.
    FetchState().Segments_Reset();
    return true;
}

bool Start::Configure() {
    if (SelfTestOn())
        return true;
    return falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Start_Configure(
        State(), &m_LogServicesHelper, m_pDevice, *m_pInputs, m_pInputs->m_EquipmentStartMode,
        m_pInputsBase->m_TriggerType == kTriggerRx);
}

bool Start::Execute() {
    if (SelfTestOn())
        return true;
    // Stop::Configure tests the same condition the other way round. The two must stay opposite, or
    // a sequence would run twice or not at all.
    if (m_pInputsBase->m_TriggerType == kTriggerRx)
        return falvo::Sequence_Run(&m_LogServicesHelper, m_pDevice);
    return true;
}

// ---- Measure ---------------------------------------------------------------

bool Measure::Initialize() {
    if (SelfTestOn())
        return true;
    FetchState();
    m_pPathLossManager = GetPathLossManager();
    m_Averages = kora::instrument::kFalvoModel.measureCountValue;
    m_SecondCount = kora::instrument::kFalvoModel.measureCountValue;
    m_ThirdCount = kora::instrument::kFalvoModel.measureCountValue;
    return true;
}

bool Measure::Configure() {
    if (SelfTestOn())
        return true;
    const bool result = falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Measure_Configure(
        State(), &m_LogServicesHelper, m_pDevice, *m_pInputs, m_pPathLossManager, m_Averages,
        m_pInputsBase->m_TriggerType == kTriggerRx, m_pInputsBase->m_EquipSegmentFlag);
    // Cleared only after the program has received its value, so one set flag reaches a single
    // Measure step; later steps see false until it is set again.
    m_pInputsBase->m_EquipSegmentFlag = false;
    return result;
}

bool Measure::Collect() {
    if (SelfTestOn())
        return true;
    // The results land in element 0, the one EquipmentOutputs() hands out.
    return falvo::SUB6_Device_Brenwick_Falvo_Algorithms_Measure_Collect(
        State(), &m_LogServicesHelper, m_pDevice, *m_pInputs, m_OutputsEquipment[0]);
}

bool Measure::Report() {
    if (SelfTestOn())
        return true;
    return Report_Equipment() != 0;
}

bool Measure::ResetActions() {
    if (SelfTestOn())
        return true;
    // The enables live in the inputs, so without this a later Measure step would inherit them.
    kora::instrument::ClearTxMeasurementEnables(*m_pInputs);
    return true;
}

// ---- Stop ------------------------------------------------------------------

bool Stop::Initialize() {
    if (SelfTestOn())
        return true;
    FetchState();
    return true;
}

bool Stop::Configure() {
    if (SelfTestOn())
        return true;
    // A receive-triggered sequence belongs to Start::Execute, so nothing is left to run here.
    if (m_pInputsBase->m_TriggerType == kTriggerRx)
        return true;
    return falvo::Sequence_Run(&m_LogServicesHelper, m_pDevice);
}

bool Stop::ResetActions() {
    if (SelfTestOn())
        return true;
    m_pInputs->m_ActionRFGenOff = false;
    return true;
}

// ---- factory and entry -----------------------------------------------------

namespace {

constexpr const auto& kAlgorithms =
    kora::instrument::kFiveAlgorithms<SequenceControl, Init, Start, Measure, Stop>;

const kora::instrument::FactoryRow kFactory{kora::instrument::kFalvoModel.deviceType, kAlgorithms};

KORA_AlgorithmFactory* CreateFactory(void* session) {
    // Ownership of the new factory passes to the caller; nothing here keeps or deletes it.
    return new KORA_SUB6_Device_Brenwick_Falvo_AlgorithmFactory(session);
}

const kora::instrument::PluginRow kPlugin =
    kora::instrument::PluginRowOf(kora::instrument::kFalvoModel, &CreateFactory);

}  // namespace

KORA_SUB6_Device_Brenwick_Falvo_AlgorithmFactory::KORA_SUB6_Device_Brenwick_Falvo_AlgorithmFactory(
    void* session)
    : InstrumentAlgorithmFactory(session, kFactory) {}

// The row has static storage, so the reference outlives the call.
const kora::instrument::PluginRow& kora::instrument::ThisPlugin() {
    return kPlugin;
}
