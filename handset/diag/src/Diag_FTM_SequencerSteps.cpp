// The FTM sequencer's steps in the connection object, as they stand while no
// sequencer is built into the library: batch mode cannot be switched on, the
// command queue has no settings to take and a context has no sequencer state.
// The sequencer replaces this file.
#include "Diag_FTM.h"

bool Diag_FTM::SendSync_Batch(std::uint16_t, const std::uint8_t*, std::uint16_t& responseSize,
                              std::uint8_t*) {
    responseSize = 0;
    m_TextLog.Log(LOG_ERR, "Diag_FTM::SendSync() -- batch mode is active but no FTM sequencer is available");
    return false;
}

void Diag_FTM::ApplyCommandQueueDefaults() {}

void XRal_InitFTM_SequencerState(XRAL_HANDLE) {}

void XRal_ReleaseFTM_SequencerState(XRAL_HANDLE) {}
