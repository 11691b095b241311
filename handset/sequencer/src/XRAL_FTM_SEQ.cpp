// The XRAL_FTM_SEQ_ functions: name line, then the connection object's
// operation. Null outputs are allowed (nothing is written to them).
#include "Diag_FTM.h"
#include "XRAL_Api.h"
#include "XRal_ApiSupport.h"
#include "XRal_ResourceManager.h"

extern "C" {

// Each exported function here turns a handle into its Diag_FTM object, forwards one sequencer
// operation to it and hands back that operation's success. The work sits in a lambda run by
// XRal_Guarded, and the null test comes first in the &&, so a handle that resolves to no object
// yields false without touching the operation. Functions with outputs collect them in locals and
// copy them out afterwards through XRal_Put. No state is kept here between calls; the queue
// operations act on whatever the resolved object holds.
std::uint8_t XRAL_FTM_SEQ_ActivateBatchMode(XRAL_HANDLE handle) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_ActivateBatchMode");
        return object != nullptr && object->FTM_SEQ_ActivateBatchMode();
    });
}

std::uint8_t XRAL_FTM_SEQ_DeactivateBatchMode(XRAL_HANDLE handle) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_DeactivateBatchMode");
        return object != nullptr && object->FTM_SEQ_DeactivateBatchMode();
    });
}

// The flag is handed on without a range check here, so a limit on its values can only come from
// the object's operation.
std::uint8_t XRAL_FTM_SEQ_SetSequencerMode(XRAL_HANDLE handle, std::uint8_t flag) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_SetSequencerMode");
        return object != nullptr && object->FTM_SEQ_SetSequencerMode(flag);
    });
}

std::uint8_t XRAL_FTM_SEQ_SetPayloadType(XRAL_HANDLE handle, std::uint8_t flag) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_SetPayloadType");
        return object != nullptr && object->FTM_SEQ_SetPayloadType(flag);
    });
}

std::uint8_t XRAL_FTM_SEQ_SetResponseType(XRAL_HANDLE handle, std::uint16_t type) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_SetResponseType");
        return object != nullptr && object->FTM_SEQ_SetResponseType(type);
    });
}

std::uint8_t XRAL_FTM_SEQ_Resize_Command_Buffer(XRAL_HANDLE handle, std::uint16_t size) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_Resize_Command_Buffer");
        return object != nullptr && object->FTM_SEQ_Resize_Command_Buffer(size);
    });
}

std::uint8_t XRAL_FTM_SEQ_CLEAR_QUEUE(XRAL_HANDLE handle, std::uint16_t* status) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_CLEAR_QUEUE");
        // Preset to 1 because the call below is skipped when no object is found; the caller then
        // reads status 1, not 0.
        std::uint16_t answered = 1;
        const bool cleared = object != nullptr && object->FTM_SEQ_CLEAR_QUEUE(answered);
        // Runs whatever the result was, so a failed clear also reports its status. It must follow
        // the call, which fills the local by reference.
        XRal_Put(status, answered);
        return cleared;
    });
}

std::uint8_t XRAL_FTM_SEQ_ADD_WAIT(XRAL_HANDLE handle, std::int32_t waitUs, std::uint16_t* status) {
    return XRal_Guarded([&] {
        // This line carries the wait time, so it replaces the plain name line and the handle is
        // resolved separately. It is issued before the lookup and does not depend on its outcome.
        XRal_LogApiText(handle, "XRAL_FTM_SEQ_ADD_WAIT( iWaitTimeInus = %d )", waitUs);
        Diag_FTM* object = XRal_GetDiag_FTM(handle, 1);
        std::uint16_t answered = 1;
        // The conversion to unsigned keeps 1500 as 1500, while -1 would arrive as 4294967295.
        const bool added =
            object != nullptr && object->FTM_SEQ_ADD_WAIT(static_cast<std::uint32_t>(waitUs), answered);
        XRal_Put(status, answered);
        return added;
    });
}

std::uint8_t XRAL_FTM_SEQ_ADD_TIMING_MARKER(XRAL_HANDLE handle, std::uint16_t* status) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_ADD_TIMING_MARKER");
        std::uint16_t answered = 1;
        const bool added = object != nullptr && object->FTM_SEQ_ADD_TIMING_MARKER(answered);
        XRal_Put(status, answered);
        return added;
    });
}

std::uint8_t XRAL_FTM_SEQ_EXECUTE_QUEUE(XRAL_HANDLE handle, std::uint16_t* ftmErrorCode,
                                        std::uint8_t* completed) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_EXECUTE_QUEUE");
        // With no object both outputs stay 0, so an error code of 0 alone does not prove that the
        // queue ran; check the return value and the completed flag too.
        std::uint16_t error = 0;
        std::uint8_t done = 0;
        const bool executed = object != nullptr && object->FTM_SEQ_EXECUTE_QUEUE(error, done);
        XRal_Put(ftmErrorCode, error);
        XRal_Put(completed, done);
        return executed;
    });
}

// Has no outputs for the error code or the completed flag; XRAL_FTM_SEQ_WaitForQueueCompletion
// offers both.
std::uint8_t XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait(XRAL_HANDLE handle) {
    return XRal_Guarded([&] {
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_EXECUTE_QUEUE_No_Wait");
        return object != nullptr && object->FTM_SEQ_EXECUTE_QUEUE_No_Wait();
    });
}

// Because of the shared name, the name line alone cannot tell this call from
// XRAL_FTM_SEQ_EXECUTE_QUEUE.
std::uint8_t XRAL_FTM_SEQ_WaitForQueueCompletion(XRAL_HANDLE handle, std::uint16_t* ftmErrorCode,
                                                 std::uint8_t* completed) {
    return XRal_Guarded([&] {
        // The same name as the waiting execution.
        Diag_FTM* object = XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_EXECUTE_QUEUE");
        std::uint16_t error = 0;
        std::uint8_t done = 0;
        const bool waited = object != nullptr && object->FTM_SEQ_WaitForQueueCompletion(error, done);
        // Both outputs are written even when the wait fails, and each may be null independently of
        // the other.
        XRal_Put(ftmErrorCode, error);
        XRal_Put(completed, done);
        return waited;
    });
}

// Only compressionControl is forwarded; the unnamed pointer may have any value, null included, and
// nothing is written through it.
std::uint8_t XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(XRAL_HANDLE handle, void*,
                                                                        std::uint8_t compressionControl) {
    return XRal_Guarded([&] {
        Diag_FTM* object =
            XRal_ResolveWithNameLine(handle, "XRAL_FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA");
        return object != nullptr &&
               object->FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(compressionControl);
    });
}

}  // extern "C"
