// The shared handset state, the session's FTM RF-test manager and the
// algorithms' response stores.
#include <cstring>
#include <new>

#include "KORA_Device.h"
#include "KORA_Device_Vantor_Mobile_Algorithm_State.h"
#include "KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager.h"
#include "KORA_Session.h"
#include "MobileSessionNames.h"

namespace {

// Yields null for a null device, which lets the lookups below test just the session.
KORA_Session* SessionOf(KORA_Device* device) {
    return device != nullptr ? KORA_Session::FromHandle(device->GetSession()) : nullptr;
}

// The session keeps objects as void pointers, so each release function must cast back to the exact
// type that was registered, or the wrong destructor would run.
void ReleaseState(void* object) {
    delete static_cast<KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE*>(object);
}

void ReleaseManager(void* object) {
    delete static_cast<KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager*>(object);
}

}  // namespace

// Looks up the shared state without creating it, so null also covers a session in which
// GetAlgorithmState has not registered one yet.
KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* FindAlgorithmState(KORA_Device* device) {
    KORA_Session* session = SessionOf(device);
    return session != nullptr ? static_cast<KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE*>(
                                    session->GetObjectA(MobileSessionNames::ALGORITHM_STATE))
                              : nullptr;
}

// Returns the session's one shared state, creating and registering it on first use. Later calls
// find the same object, and callers must not delete it, because ReleaseState is registered for
// that. The result can be null, without a session or when the allocation fails.
KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE* GetAlgorithmState(KORA_Device* device) {
    KORA_Session* session = SessionOf(device);
    if (session == nullptr)
        return nullptr;
    if (void* found = session->GetObjectA(MobileSessionNames::ALGORITHM_STATE))
        return static_cast<KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE*>(found);
    auto* state = new (std::nothrow) KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE();
    session->RegisterObject(MobileSessionNames::ALGORITHM_STATE, state, &ReleaseState);
    return state;
}

// Follows the same find-or-create pattern under its own name, so algorithms on one session share a
// single manager and the carriers and buffers it holds.
KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager* GetFtmRfTestManager(KORA_Device* device) {
    KORA_Session* session = SessionOf(device);
    if (session == nullptr)
        return nullptr;
    if (void* found = session->GetObjectA(MobileSessionNames::FTM_RF_TEST_MANAGER))
        return static_cast<KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager*>(found);
    auto* manager = new (std::nothrow) KORA_Device_Vantor_Mobile_Utility_FtmRfTest_Manager(device->GetSession());
    session->RegisterObject(MobileSessionNames::FTM_RF_TEST_MANAGER, manager, &ReleaseManager);
    return manager;
}

// Resets only the fields listed; channels and allocations, for example, keep their values. The
// chain mask of 1 selects the first receive chain alone.
void ResetMeasureCarrier(KORA_SUB6_CC_Data& carrier) {
    carrier.m_CarrierSpare1 = 9999;  // the FTM band number: matches no band
    carrier.m_Bandwidth = NR5G_BW_20MHZ;
    carrier.m_DuplexMode = KORA_NR_DUPLEX_FDD;
    carrier.m_DLPower = -40.0;
    carrier.m_ULPower = 23.0;
    carrier.m_ULRBStart = 0;
    carrier.m_ULRBNumberOf = 50;
    carrier.m_ULRBSpare = 0;
    carrier.m_SelectedRxChainMask = 1;
    carrier.m_MeasRxLevel = false;
    carrier.m_MeasEstSen = false;
    carrier.m_OverrideLnaState = 0;
    carrier.m_LnaState = 0;
}

// Start rewinds the segment index and Measure resets all carriers. The remaining kinds change
// nothing, so what earlier algorithms left in the shared state stays available to them.
void ApplyInitializeResets(KORA_Device_Vantor_Mobile_Algorithm_State_RFDAX_TYPE& state,
                           KORA_MobileAlgorithmKind kind) {
    switch (kind) {
        case KORA_MobileAlgorithmKind::Start:
            state.m_SegmentIndex = 0;
            break;
        case KORA_MobileAlgorithmKind::Measure:
            for (KORA_SUB6_CC_Data& carrier : state.m_Carrier)
                ResetMeasureCarrier(carrier);
            break;
        case KORA_MobileAlgorithmKind::SequenceControl:
        case KORA_MobileAlgorithmKind::Init:
        case KORA_MobileAlgorithmKind::Stop:
            break;
    }
}

// A count of 0 makes FtmReadableItems report no entries, so a list that no command has filled yet
// reads as empty.
KORA_MobileResponseStore::KORA_MobileResponseStore() {
    for (KORA_MobileResponse& response : m_Commands)
        response.list.count = 0;
    m_EstimatedSensitivity.list.count = 0;
    for (std::uint16_t& value : m_AllocationSummary.values)
        value = 0xFFFF;
}

// The caller owns the store. Unlike the session objects above, a failed allocation here throws
// instead of giving null.
std::unique_ptr<KORA_MobileResponseStore> MakeResponseStore() {
    return std::make_unique<KORA_MobileResponseStore>();
}
