/*
 * Reaches the state through the device's session under the model's key, passing along the function
 * that deletes it.
 */
#include "AlgorithmState.h"

#include "InstrumentSession.h"
#include "ModelTable.h"

using namespace cmw_t6290;

AlgorithmState* AlgorithmState::State_Get(KORA_Device* device) {
    return kora::instrument::SessionObject<AlgorithmState>(device, cmw_t6290::kModel.stateKey,
                                                           &State_Release);
}

void AlgorithmState::State_Release(void* object) {
    delete static_cast<AlgorithmState*>(object);
}

// Clears the path-loss points and three running totals; m_SegmentNumber and m_SegmentTotal keep
// their values here.
void AlgorithmState::SegmentList_Reset(KORA_Device* device) {
    AlgorithmState& state = *State_Get(device);
    state.m_PathLossPoints.clear();
    state.m_SegmentDurationTotalMs = 0;
    state.m_MeasurementTimeTotalMs = 0;
    state.m_SubframeTotal = 0;
}
