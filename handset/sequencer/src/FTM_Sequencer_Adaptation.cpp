// The PC-side sequencer's adaptation layer: state lookup, memory, clock, log,
// the exchange with the handset, delivery to the packet listener and zlib;
// and the sequencer state of a context.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "Diag_FTM.h"
#include "FTM_Sequencer.h"
#include "XRal_ResourceManager.h"
#include "kora/win32_time.h"

namespace {

constexpr std::size_t kLogLineSize = 1024;  // 1,023 characters

// The state holds its queue through a raw pointer, so the queue is deleted first. After
// FTM_Sequencer_Destructor that pointer is null and only the state remains to be freed.
void DeleteSequencerState(FTM_SequencerState** state) {
    if (*state != nullptr)
        delete (*state)->m_Queue;
    delete *state;
    *state = nullptr;
}

// The context's connection object when it exists (nothing is built here).
Diag_FTM* FindDiag_FTM(XRAL_HANDLE handle) {
    XRal_ResourceContext* context = XRal_ResourceManager::FindContext(handle);
    Diag_FTM* object = nullptr;
    if (context == nullptr || !context->GetResource(BRIX_RSC_DIAG_FTM_CORE, object))
        return nullptr;
    return object;
}

}  // namespace

// Looks the state up without creating it and returns null when the context or the state is absent.
// The clock, the executing flag and teardown use this form, while request processing goes through
// the creating one below.
FTM_SequencerState* XRal_FindFTM_SequencerState(XRAL_HANDLE handle) {
    XRal_ResourceContext* context = XRal_ResourceManager::FindContext(handle);
    FTM_SequencerState* state = nullptr;
    if (context == nullptr || !context->GetResource(BRIX_RSC_FTM_SEQUENCER_STATE, state))
        return nullptr;
    return state;
}

// Returns the context's state, creating it on first use, and hands over DeleteSequencerState as
// the matching deleter.
FTM_SequencerState* XRal_GetFTM_SequencerState(XRAL_HANDLE handle) {
    static const std::string name = BRIX_RSC_FTM_SEQUENCER_STATE;
    return XRal_GetOrCreateResource<FTM_SequencerState>(
        handle, name, [] { return new FTM_SequencerState; }, &DeleteSequencerState);
}

void XRal_InitFTM_SequencerState(XRAL_HANDLE handle) {
    // The result is dropped here. A failed queue allocation shows up later as
    // FTM_SEQ_RESULT_NO_QUEUE from the commands that need the queue.
    FTM_Sequencer_InitializeState(handle);
}

void XRal_ReleaseFTM_SequencerState(XRAL_HANDLE handle) {
    FTM_Sequencer_Destructor(handle);
}

// Translates an allocation failure into a result code so that the sequencer core sees no exception
// from it. The state pointer is null whenever this fails.
std::int32_t FTM_Sequencer_Adaptation_GetState(XRAL_HANDLE handle, FTM_SequencerState*& state) {
    try {
        state = XRal_GetFTM_SequencerState(handle);
    } catch (const std::bad_alloc&) {
        state = nullptr;
        return FTM_SEQ_RESULT_OUT_OF_MEMORY;
    }
    return state != nullptr ? FTM_SEQ_RESULT_SUCCESS : FTM_SEQ_RESULT_NO_STATE;
}

std::int32_t FTM_Sequencer_Adaptation_Malloc(std::uint8_t*& memory, std::uint32_t size) {
    // malloc(0) may return null, which would look like running out of memory, so at least one byte
    // is requested.
    memory = static_cast<std::uint8_t*>(std::malloc(size > 0 ? size : 1));
    return memory != nullptr ? FTM_SEQ_RESULT_SUCCESS : FTM_SEQ_RESULT_OUT_OF_MEMORY;
}

// Memory must come from FTM_Sequencer_Adaptation_Malloc, as this ends in free().
void FTM_Sequencer_Adaptation_Free(std::uint8_t* memory) {
    std::free(memory);
}

std::int32_t FTM_Sequencer_Adaptation_MemCopy(void* destination, const void* source, std::uint32_t size) {
    // Null pointers are refused even for size 0, which is why callers skip the copy when a
    // response is empty.
    if (destination == nullptr || source == nullptr)
        return FTM_SEQ_RESULT_NULL_COPY;
    std::memcpy(destination, source, size);
    return FTM_SEQ_RESULT_SUCCESS;
}

void FTM_Sequencer_Adaptation_Log(XRAL_HANDLE handle, const char* format, ...) {
    Diag_FTM* object = FindDiag_FTM(handle);
    // The level is checked before formatting, so a disabled log costs no formatting work. Without
    // a connection object the line is dropped.
    if (object == nullptr || format == nullptr || !object->GetTextLog().IsLevelEnabled(LOG_IO))
        return;
    char line[kLogLineSize];
    va_list args;
    va_start(args, format);
    // Longer text is cut to the buffer and stays terminated; only a negative return means that
    // there is nothing usable.
    const int written = std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (written < 0)
        return;
    // The finished line is passed as an argument, so a percent sign in it is not taken as a format
    // again.
    object->GetTextLog().Log(LOG_IO, "%s", line);
}

std::int32_t FTM_Sequencer_Adaptation_SetStartTime(XRAL_HANDLE handle) {
    FTM_SequencerState* state = XRal_FindFTM_SequencerState(handle);
    if (state == nullptr)
        return FTM_SEQ_RESULT_NO_STATE;
    FTM_Sequencer_Adaptation_Log(handle, "FTM_Sequencer_Adaptation_SetStartTime");
    // The tick is stored before the flag that lets GetElapsedTime use it.
    state->m_StartTick = GetTickCount();
    state->m_StartTimeSet = 1;
    return FTM_SEQ_RESULT_SUCCESS;
}

std::int32_t FTM_Sequencer_Adaptation_GetElapsedTime(XRAL_HANDLE handle, std::uint32_t& elapsedUs) {
    // Zeroed up front because the callers ignore the result code and use the value directly.
    elapsedUs = 0;
    FTM_SequencerState* state = XRal_FindFTM_SequencerState(handle);
    if (state == nullptr)
        return FTM_SEQ_RESULT_NO_STATE;
    if (state->m_StartTimeSet == 0)
        return FTM_SEQ_RESULT_NOT_STARTED;
    // Ticks are milliseconds and the schedule is kept in microseconds: 25 ticks become 25000. The
    // clock therefore cannot resolve anything finer than a millisecond.
    elapsedUs = static_cast<std::uint32_t>(TickDiff(GetTickCount(), state->m_StartTick) * 1000u);
    return FTM_SEQ_RESULT_SUCCESS;
}

std::int32_t FTM_Sequencer_Adaptation_SetExecuting(XRAL_HANDLE handle, std::uint8_t executing) {
    FTM_SequencerState* state = XRal_FindFTM_SequencerState(handle);
    if (state == nullptr)
        return FTM_SEQ_RESULT_NO_STATE;
    state->m_Executing = executing;
    return FTM_SEQ_RESULT_SUCCESS;
}

// Sends one request to the handset and waits for its answer. An area allocated here stays attached
// to the answer even when the exchange fails, so the caller must check m_Owned after every
// outcome.
std::int32_t FTM_Sequencer_Adaptation_SendToPhone(XRAL_HANDLE handle, std::uint16_t requestSize,
                                                  const std::uint8_t* request, FTM_SequencerAnswer& answer) {
    Diag_FTM* object = FindDiag_FTM(handle);
    // An empty request is refused because its first byte is passed to the exchange below.
    if (object == nullptr || request == nullptr || requestSize == 0)
        return FTM_SEQ_RESULT_FAILURE;
    if (answer.m_Area == nullptr) {
        if (FTM_Sequencer_Adaptation_Malloc(answer.m_Area, kFtmSequencerAnswerArea) != FTM_SEQ_RESULT_SUCCESS)
            return FTM_SEQ_RESULT_OUT_OF_MEMORY;
        answer.m_Owned = 1;
        answer.m_Capacity = kFtmSequencerAnswerArea;
    }
    // The exchange writes up to Diag_FTM::kResponseRoom bytes: a smaller area
    // gets the answer through one of that size, and only when it fits.
    std::uint8_t* area = answer.m_Area;
    std::unique_ptr<std::uint8_t[]> room;
    if (answer.m_Capacity < Diag_FTM::kResponseRoom) {
        room.reset(new (std::nothrow) std::uint8_t[Diag_FTM::kResponseRoom]);
        if (!room)
            return FTM_SEQ_RESULT_OUT_OF_MEMORY;
        area = room.get();
    }
    std::uint16_t length = 0;
    const bool answered =
        object->SendSync_Sequencer(requestSize, request, length, area, request[0], object->TimeOutMs(0), 0);
    if (!answered) {
        answer.m_Length = 0;
        return FTM_SEQ_RESULT_FAILURE;
    }
    // Must come before the copy, since the intermediate buffer can hold more than the caller's
    // area.
    if (length > answer.m_Capacity) {
        answer.m_Length = 0;
        return FTM_SEQ_RESULT_ANSWER_TOO_LARGE;
    }
    if (room)
        std::memcpy(answer.m_Area, room.get(), length);
    answer.m_Length = length;
    return FTM_SEQ_RESULT_SUCCESS;
}

std::int32_t FTM_Sequencer_Adaptation_DeliverResponseMessage(XRAL_HANDLE handle, const std::uint8_t* message,
                                                             std::uint16_t length) {
    Diag_FTM* object = FindDiag_FTM(handle);
    if (object == nullptr)
        return FTM_SEQ_RESULT_FAILURE;
    // The two-byte length prefix has to be present, because it is subtracted and skipped below.
    if (message == nullptr || length < 2)
        return FTM_SEQ_RESULT_NULL_COPY;
    auto slot = std::make_unique<XRalPacketSlot>();
    // The size comes from the length argument and not from the prefix: a 60-byte form yields 58
    // message bytes. Anything beyond the slot's data area is cut off.
    const std::size_t bytes = std::min<std::size_t>(length - 2u, sizeof slot->m_Data);
    slot->m_Length = static_cast<std::uint16_t>(bytes);
    std::memcpy(slot->m_Data, message + 2, bytes);
    // The slot is freed when this function returns, so the listener must not keep a reference to
    // it.
    object->GetPacketListener().HandleSequencerLog(*slot, true);
    return FTM_SEQ_RESULT_SUCCESS;
}

// destinationLength must hold the available room on entry and receives the compressed size. The
// return value is zlib's own status, not an FTM_SEQ_RESULT code.
int FTM_Sequencer_Adaptation_Compress(std::uint8_t* destination, uLongf* destinationLength,
                                      const std::uint8_t* source, uLong sourceLength) {
    return compress(destination, destinationLength, source, sourceLength);
}

// The output room has to be known beforehand. The compressed packet header carries the unpacked
// total for this at offset 12, with the header itself included.
int FTM_Sequencer_Adaptation_Uncompress(std::uint8_t* destination, uLongf* destinationLength,
                                        const std::uint8_t* source, uLong sourceLength) {
    return uncompress(destination, destinationLength, source, sourceLength);
}
