// The PC-side FTM sequencer's core: request processing, the queue and the
// scheduler. It touches the library only through the adaptation layer.
#include <algorithm>
#include <cstring>
#include <new>

#include "FTM_Sequencer.h"
#include "XRalLittleEndian.h"

namespace {

constexpr std::uint16_t kAnswerHeader = 12;
// The 12-byte header plus count (4), executing flag (1), id (4) and elapsed time (4) make 25.
constexpr std::uint16_t kStatusAnswer = 25;
constexpr std::uint8_t kFtmCommandCode = 75;
constexpr std::uint8_t kFtmSubsystemId = 11;

// The count is zeroed before the checks, so the status command can put it in its answer even when
// this fails.
std::int32_t CountItems(const FTM_SequencerState& state, std::uint32_t& count) {
    count = 0;
    if (state.m_Queue == nullptr)
        return FTM_SEQ_RESULT_NO_QUEUE;
    if (state.m_Queue->m_Valid == 0)
        return FTM_SEQ_RESULT_QUEUE_NOT_USABLE;
    count = static_cast<std::uint32_t>(state.m_Queue->m_Items.size());
    return FTM_SEQ_RESULT_SUCCESS;
}

// Stores a copy of the packet, so the caller's buffer need not outlive the call. The item is built
// completely before it is appended, and an allocation failure therefore leaves the queue as it
// was.
std::int32_t AddItem(FTM_SequencerState& state, std::uint32_t id, const std::uint8_t* packet,
                     std::size_t size) {
    if (state.m_Queue == nullptr)
        return FTM_SEQ_RESULT_NO_QUEUE;
    if (state.m_Queue->m_Valid == 0)
        return FTM_SEQ_RESULT_QUEUE_NOT_USABLE;
    if (state.m_Queue->m_Items.size() >= kFtmSequencerMaxItems)
        return FTM_SEQ_RESULT_QUEUE_FULL;
    try {
        FTM_SequencerQueueItem item;
        item.m_Id = id;
        item.m_Request.assign(packet, packet + size);
        state.m_Queue->m_Items.push_back(std::move(item));
    } catch (const std::bad_alloc&) {
        return FTM_SEQ_RESULT_OUT_OF_MEMORY;
    }
    return FTM_SEQ_RESULT_SUCCESS;
}

// The cursor indexes m_Items and has to be rewound together with it. Clearing during a run ends
// that run: the next due loop iteration finds no items and resets the executing flag.
void FreeItems(FTM_SequencerState& state) {
    if (state.m_Queue != nullptr) {
        state.m_Queue->m_Items.clear();
        state.m_Queue->m_Cursor = 0;
    }
}

// Finds an item by id: 5 for an empty (or unusable) queue, 9 when absent.
std::int32_t FindItem(FTM_SequencerState& state, std::uint32_t id, FTM_SequencerQueueItem*& found) {
    found = nullptr;
    if (state.m_Queue == nullptr)
        return FTM_SEQ_RESULT_NO_QUEUE;
    if (state.m_Queue->m_Valid == 0 || state.m_Queue->m_Items.empty())
        return FTM_SEQ_RESULT_QUEUE_NOT_USABLE;
    // The first match wins. Waits and captured requests all carry kFtmSequencerNoId, so a lookup
    // by that id reaches only the earliest of them. The pointer refers into the queue and must not
    // be kept across a change to it.
    for (auto& item : state.m_Queue->m_Items) {
        if (item.m_Id == id) {
            found = &item;
            return FTM_SEQ_RESULT_SUCCESS;
        }
    }
    return FTM_SEQ_RESULT_UNKNOWN_ID;
}

std::uint32_t AnswerRoom(const FTM_SequencerAnswer& answer) {
    return std::min(answer.m_Capacity, kFtmSequencerMaxAnswer);
}

// Unpacks the plain packet form: a count at offset 10, then records from offset 12. Records are
// added one by one without rollback, so those ahead of a malformed or refused record stay queued
// although an error is returned. Bytes after the last counted record are ignored.
std::int32_t QueueCommands(XRAL_HANDLE handle, FTM_SequencerState& state, std::uint16_t size,
                           const std::uint8_t* request) {
    if (size < 12)
        return FTM_SEQ_RESULT_BAD_QUEUE_PACKET;
    const std::uint16_t count = XRalGetLe16(request + 10);
    std::size_t at = 12;
    for (std::uint16_t index = 0; index < count; ++index) {
        // The 6-byte record head must lie inside the packet before its size and id are read.
        if (at + 6 > size)
            return FTM_SEQ_RESULT_BAD_QUEUE_PACKET;
        const std::uint16_t length = XRalGetLe16(request + at);
        const std::uint32_t id = XRalGetLe32(request + at + 2);
        // The body is checked separately, now that its length is known. With one 4-byte command,
        // 12 + 6 + 4 = 22, so a 22-byte packet passes and a 21-byte one is rejected.
        if (at + 6 + length > size)
            return FTM_SEQ_RESULT_BAD_QUEUE_PACKET;
        const std::int32_t added = AddItem(state, id, request + at + 6, length);
        if (added != FTM_SEQ_RESULT_SUCCESS)
            return added;
        FTM_Sequencer_Adaptation_Log(handle, "FTM_SEQ_QUEUE_COMMANDS( INDEX = %d, SIZE = %d)", index, length);
        at += 6 + length;
    }
    return FTM_SEQ_RESULT_SUCCESS;
}

// Carries out one sequencer command and builds its answer: up to 10 echoed request bytes, the
// result code at offset 10, then the data of the command. The same code is returned to the caller.
// Failures before the header is written give only the return value.
std::int32_t ProcessSequencerCommand(XRAL_HANDLE handle, std::uint16_t size, const std::uint8_t* request,
                                     FTM_SequencerAnswer& answer) {
    FTM_SequencerState* state = nullptr;
    if (FTM_Sequencer_Adaptation_GetState(handle, state) != FTM_SEQ_RESULT_SUCCESS || state == nullptr)
        return FTM_SEQ_RESULT_NO_STATE;
    // An answer without an area gets one here, and m_Owned then tells the receiver to release it
    // with FTM_Sequencer_Adaptation_Free.
    if (answer.m_Area == nullptr) {
        if (FTM_Sequencer_Adaptation_Malloc(answer.m_Area, kFtmSequencerAnswerArea) != FTM_SEQ_RESULT_SUCCESS)
            return FTM_SEQ_RESULT_OUT_OF_MEMORY;
        answer.m_Owned = 1;
        answer.m_Capacity = kFtmSequencerAnswerArea;
    }
    // Testing for the largest fixed-size answer up front lets the header and status writes below
    // go unchecked. Only the response data commands need their own room tests.
    if (answer.m_Capacity < kStatusAnswer)
        return FTM_SEQ_RESULT_MESSAGE_TOO_LARGE;
    std::uint8_t* out = answer.m_Area;
    // A request shorter than 10 bytes is echoed as far as it goes, and the memset leaves the
    // remaining header bytes zero.
    const std::size_t echoed = std::min<std::size_t>(size, 10);
    std::memset(out, 0, kAnswerHeader);
    std::memcpy(out, request, echoed);
    answer.m_Length = kAnswerHeader;

    const std::uint16_t command = XRalGetLe16(request + 4);
    std::int32_t result = FTM_SEQ_RESULT_SUCCESS;
    // The parameters a command reads must be in the packet.
    auto needs = [&](std::size_t bytes) { return std::size_t{size} >= bytes; };
    switch (command) {
        case FTM_SEQ_CMD_QUEUE_COMMANDS:
            result = QueueCommands(handle, *state, size, request);
            break;
        case FTM_SEQ_CMD_ADD_WAIT:
            if (!needs(14)) {
                result = FTM_SEQ_RESULT_BAD_QUEUE_PACKET;
                break;
            }
            // The whole request is queued as an item and nothing waits here. The wait value at
            // offset 10 is read again when ProcessLoopIteration reaches the item.
            result = AddItem(*state, kFtmSequencerNoId, request, size);
            FTM_Sequencer_Adaptation_Log(handle, "FTM_SEQ_ADD_WAIT( WAIT_TIME = %d)",
                                         static_cast<int>(XRalGetLe32(request + 10)));
            break;
        case FTM_SEQ_CMD_CAPTURE_CONTROL:
            if (!needs(11)) {
                result = FTM_SEQ_RESULT_BAD_QUEUE_PACKET;
                break;
            }
            // While this is nonzero, FTM_Sequencer_ProcessClientRequestPacket also queues the
            // ordinary requests that pass through it.
            state->m_Capture = request[10];
            FTM_Sequencer_Adaptation_Log(handle, "FTM_SEQ_CAPTURE_CONTROL( CAPTURE_STATE = %d)", request[10]);
            break;
        case FTM_SEQ_CMD_EXECUTE_QUEUE:
            if (state->m_Executing != 0) {
                FTM_Sequencer_Adaptation_Log(handle, "FTM_SEQ_EXECUTE_QUEUE() - is already started");
                result = FTM_SEQ_RESULT_ALREADY_EXECUTING;
                break;
            }
            FTM_Sequencer_Adaptation_SetExecuting(handle, 1);
            // Each run starts from scheduled time zero with a fresh clock and the cursor on the
            // first item. Items are not removed as they run, so the same queue can be executed
            // again without reloading it.
            state->m_TimeReference = 0;
            state->m_StartTimeSet = 0;
            state->m_CompletionLogged = 0;
            FTM_Sequencer_Adaptation_SetStartTime(handle);
            if (state->m_Queue != nullptr)
                state->m_Queue->m_Cursor = 0;
            FTM_Sequencer_Adaptation_Log(handle, "FTM_SEQ_EXECUTE_QUEUE() - execute started");
            break;
        case FTM_SEQ_CMD_CLEAR_QUEUE:
            FreeItems(*state);
            FTM_Sequencer_Adaptation_Log(handle, "FTM_SEQ_CLEAR_QUEUE()");
            break;
        case FTM_SEQ_CMD_STATUS: {
            std::uint32_t count = 0;
            // A missing or unusable queue is reported in the result, but the fields are still
            // filled in, with a count of 0. The elapsed time is likewise 0 when no clock has been
            // started.
            result = CountItems(*state, count);
            std::uint32_t elapsed = 0;
            FTM_Sequencer_Adaptation_GetElapsedTime(handle, elapsed);
            XRalPutLe32(out + 12, count);
            out[16] = state->m_Executing;
            XRalPutLe32(out + 17, kFtmSequencerNoId);
            XRalPutLe32(out + 21, elapsed);
            answer.m_Length = kStatusAnswer;
            FTM_Sequencer_Adaptation_Log(handle,
                                         "FTM_SEQ_STATUS() IS_EXECUTING = %d, NEXT_ID = 0x%X, TIME_REFERENCE "
                                         "= %d, QUEUE_ITEM_COUNT = %d",
                                         state->m_Executing, kFtmSequencerNoId, static_cast<int>(elapsed),
                                         static_cast<int>(count));
            break;
        }
        case FTM_SEQ_CMD_GET_COMMAND_RESPONSE_DATA: {
            if (!needs(14)) {
                result = FTM_SEQ_RESULT_BAD_QUEUE_PACKET;
                break;
            }
            FTM_SequencerQueueItem* item = nullptr;
            result = FindItem(*state, XRalGetLe32(request + 10), item);
            // The result already holds the reason, and the answer stays at its bare 12-byte
            // header.
            if (item == nullptr)
                break;
            // An item that has not run yet, or whose exchange failed, has no stored bytes; it is
            // answered with success and a size of 0.
            const std::size_t stored = item->m_Response.size();
            // The size field occupies offsets 12 to 15 and the data begins at 16.
            if (16 + stored > AnswerRoom(answer)) {
                result = FTM_SEQ_RESULT_MESSAGE_TOO_LARGE;
                break;
            }
            XRalPutLe32(out + 12, static_cast<std::uint32_t>(stored));
            if (stored > 0)
                FTM_Sequencer_Adaptation_MemCopy(out + 16, item->m_Response.data(),
                                                 static_cast<std::uint32_t>(stored));
            answer.m_Length = static_cast<std::uint32_t>(16 + stored);
            FTM_Sequencer_Adaptation_Log(handle, "FTM_SEQ_GET_COMMAND_RESPONSE_DATA() ID = %d, SIZE = %d",
                                         static_cast<int>(item->m_Id), static_cast<int>(stored));
            break;
        }
        // Answers with the requested count at offset 12 and then, from offset 16, an id, a size
        // and the data for each item found. Ids that are not found leave no entry, so a reader has
        // to match entries by id and not by position.
        case FTM_SEQ_CMD_GET_MULTIPLE_COMMAND_RESPONSE_DATA: {
            if (!needs(14)) {
                result = FTM_SEQ_RESULT_BAD_QUEUE_PACKET;
                break;
            }
            const std::uint32_t wanted = XRalGetLe32(request + 10);
            // The arithmetic is 64-bit because the count comes from the packet. In 32 bits a count
            // of 0x40000000 times 4 would wrap to 0 and pass the test.
            if (std::uint64_t{14} + std::uint64_t{wanted} * 4 > size) {
                result = FTM_SEQ_RESULT_BAD_QUEUE_PACKET;
                break;
            }
            XRalPutLe32(out + 12, wanted);
            std::size_t at = 16;
            for (std::uint32_t i = 0; i < wanted; ++i) {
                FTM_SequencerQueueItem* item = nullptr;
                result = FindItem(*state, XRalGetLe32(request + 14 + 4 * i), item);
                if (item == nullptr)
                    continue;
                const std::size_t stored = item->m_Response.size();
                // Each entry needs 8 bytes for id and size besides its data: a first entry of 10
                // bytes ends at 16 + 8 + 10 = 34. When one does not fit, the loop stops and the
                // entries already written remain in the answer.
                if (at + 8 + stored > AnswerRoom(answer)) {
                    result = FTM_SEQ_RESULT_MESSAGE_TOO_LARGE;
                    break;
                }
                XRalPutLe32(out + at, item->m_Id);
                XRalPutLe32(out + at + 4, static_cast<std::uint32_t>(stored));
                if (stored > 0)
                    FTM_Sequencer_Adaptation_MemCopy(out + at + 8, item->m_Response.data(),
                                                     static_cast<std::uint32_t>(stored));
                at += 8 + stored;
            }
            answer.m_Length = static_cast<std::uint32_t>(at);
            break;
        }
        case FTM_SEQ_CMD_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA:
            result = FTM_SEQ_RESULT_FAILURE;
            break;
        default:
            result = FTM_SEQ_RESULT_UNKNOWN_COMMAND;
            break;
    }
    // Written last, once the command has settled its result; only the low 16 bits fit the field.
    XRalPutLe16(out + 10, static_cast<std::uint16_t>(result));
    return result;
}

}  // namespace

// The null and size tests come first so that the four bytes compared here are known to exist.
bool FTM_Sequencer_IsSequencerRequest(std::uint16_t requestSize, const std::uint8_t* request) {
    return request != nullptr && requestSize > 4 && request[0] == kFtmCommandCode &&
           request[1] == kFtmSubsystemId && XRalGetLe16(request + 2) == kFtmSequencerSubCommand;
}

// Puts the state back to idle with an empty queue, discarding any queue it already had. If the new
// queue cannot be allocated the pointer stays null, which the queue helpers report as
// FTM_SEQ_RESULT_NO_QUEUE.
std::int32_t FTM_Sequencer_InitializeState(XRAL_HANDLE handle) {
    FTM_SequencerState* state = nullptr;
    const std::int32_t found = FTM_Sequencer_Adaptation_GetState(handle, state);
    if (found != FTM_SEQ_RESULT_SUCCESS || state == nullptr)
        return FTM_SEQ_RESULT_NO_STATE;
    state->m_Executing = 0;
    state->m_Capture = 0;
    state->m_CompletionLogged = 0;
    state->m_StartTick = 0;
    state->m_StartTimeSet = 0;
    state->m_TimeReference = 0;
    delete state->m_Queue;
    state->m_Queue = new (std::nothrow) FTM_SequencerQueue;
    return state->m_Queue != nullptr ? FTM_SEQ_RESULT_SUCCESS : FTM_SEQ_RESULT_OUT_OF_MEMORY;
}

std::int32_t FTM_Sequencer_Destructor(XRAL_HANDLE handle) {
    // Looked up without creating, so that teardown does not build a state just to empty it. The
    // state object itself survives; only its queue is freed.
    FTM_SequencerState* state = XRal_FindFTM_SequencerState(handle);
    if (state == nullptr)
        return FTM_SEQ_RESULT_NO_STATE;
    delete state->m_Queue;
    // DeleteSequencerState deletes this pointer too, so it must be null once the queue is gone.
    state->m_Queue = nullptr;
    state->m_Executing = 0;
    return FTM_SEQ_RESULT_SUCCESS;
}

// Entry point for client requests. Sequencer commands are handled locally; anything else is queued
// if capture is on and then exchanged with the handset, unless a run is in progress.
std::int32_t FTM_Sequencer_ProcessClientRequestPacket(XRAL_HANDLE handle, std::uint16_t requestSize,
                                                      const std::uint8_t* request,
                                                      FTM_SequencerAnswer& answer) {
    FTM_Sequencer_Adaptation_Log(
        handle, "FTM_Sequencer_ProcessClientRequestPacket( iRequestPacketSize = %d )", requestSize);
    FTM_SequencerState* state = nullptr;
    if (FTM_Sequencer_Adaptation_GetState(handle, state) != FTM_SEQ_RESULT_SUCCESS || state == nullptr)
        return FTM_SEQ_RESULT_FAILURE;
    if (request == nullptr)
        return FTM_SEQ_RESULT_NULL_COPY;
    // Tested before capture and the busy check, so control commands are not captured and still
    // work during a run, for example to read the status or clear the queue.
    if (FTM_Sequencer_IsSequencerRequest(requestSize, request))
        return ProcessSequencerCommand(handle, requestSize, request, answer);
    if (state->m_Capture != 0) {
        // Capture adds to the normal exchange and does not replace it. If queueing fails, the
        // request is not sent either.
        const std::int32_t queued = AddItem(*state, kFtmSequencerNoId, request, requestSize);
        if (queued != FTM_SEQ_RESULT_SUCCESS)
            return queued;
    }
    // Client traffic is held off while queued items are being sent. With capture on, the request
    // has already been added to the queue when this is returned.
    if (state->m_Executing != 0)
        return FTM_SEQ_RESULT_BUSY;
    return FTM_Sequencer_Adaptation_SendToPhone(handle, requestSize, request, answer);
}

// Advances a run by at most one item and has to be called repeatedly. It returns success without
// doing anything when no run is active or the next item is not due.
std::int32_t FTM_Sequencer_ProcessLoopIteration(XRAL_HANDLE handle) {
    FTM_SequencerState* state = nullptr;
    if (FTM_Sequencer_Adaptation_GetState(handle, state) != FTM_SEQ_RESULT_SUCCESS || state == nullptr)
        return FTM_SEQ_RESULT_NO_STATE;
    if (state->m_Executing == 0)
        return FTM_SEQ_RESULT_SUCCESS;
    std::uint32_t elapsed = 0;
    FTM_Sequencer_Adaptation_GetElapsedTime(handle, elapsed);
    // Both sides are widened to a signed 64-bit type because one is unsigned and the other signed.
    // Compared directly, a time reference of -1 would count as 4294967295 and hold the run back.
    if (std::int64_t{elapsed} < std::int64_t{state->m_TimeReference})
        return FTM_SEQ_RESULT_SUCCESS;

    FTM_SequencerQueue* queue = state->m_Queue;
    const std::size_t size = queue != nullptr ? queue->m_Items.size() : 0;
    std::int32_t result = FTM_SEQ_RESULT_SUCCESS;
    if (size > 0) {
        if (queue->m_Cursor >= size) {
            FTM_Sequencer_Adaptation_Log(
                handle,
                "FTM_Sequencer_ProcessLoopIteration - failure to retrieve queue item when queue size was %d",
                static_cast<int>(size));
            result = FTM_SEQ_RESULT_NO_ITEM_LEFT;
        } else {
            // The cursor moves on before the item is executed, so an item whose exchange fails is
            // not retried.
            FTM_SequencerQueueItem& item = queue->m_Items[queue->m_Cursor++];
            FTM_Sequencer_Adaptation_Log(
                handle,
                "FTM_Sequencer_ProcessLoopIteration - executing item (0x%X) at elapsed time "
                "(%d), which was scheduled at (%d), delta is (%d) microseconds",
                item.m_Id, static_cast<int>(elapsed), state->m_TimeReference,
                static_cast<int>(elapsed - static_cast<std::uint32_t>(state->m_TimeReference)));
            // The exchange takes a 16-bit size, so the length is capped instead of being allowed
            // to wrap.
            const auto requestSize =
                static_cast<std::uint16_t>(std::min<std::size_t>(item.m_Request.size(), 0xFFFF));
            // Queued sequencer commands are consumed here and do not reach the handset. Of these
            // only a wait has an effect.
            if (FTM_Sequencer_IsSequencerRequest(requestSize, item.m_Request.data())) {
                if (XRalGetLe16(item.m_Request.data() + 4) == FTM_SEQ_CMD_ADD_WAIT && requestSize >= 14)
                    state->m_TimeReference +=
                        static_cast<std::int32_t>(XRalGetLe32(item.m_Request.data() + 10));
            } else {
                // Sampled again right before the exchange, so that the reported start and duration
                // leave out the logging above.
                std::uint32_t started = 0;
                FTM_Sequencer_Adaptation_GetElapsedTime(handle, started);
                FTM_SequencerAnswer answer;
                const std::int32_t sent =
                    FTM_Sequencer_Adaptation_SendToPhone(handle, requestSize, item.m_Request.data(), answer);
                std::uint32_t ended = 0;
                FTM_Sequencer_Adaptation_GetElapsedTime(handle, ended);
                // A failed exchange counts as an empty answer: it clears the stored response, and
                // the listener still gets a message, with command status 1.
                const std::uint32_t length = sent == FTM_SEQ_RESULT_SUCCESS ? answer.m_Length : 0;
                // An oversized answer is neither stored nor delivered, and the item keeps whatever
                // response it had before.
                if (length > kFtmSequencerMaxAnswer) {
                    result = FTM_SEQ_RESULT_ANSWER_TOO_LARGE;
                } else {
                    try {
                        item.m_Response.assign(answer.m_Area, answer.m_Area + length);
                    } catch (const std::bad_alloc&) {
                        // Only the stored copy is lost in this case. The message below is built
                        // from the answer area and still goes out.
                        result = FTM_SEQ_RESULT_OUT_OF_MEMORY;
                    }
                    // The executing flag is cleared only further down, so the message for the last
                    // item still reports the sequence as running.
                    FTM_Sequencer_SendAsyncReponseMessage(handle, state->m_Executing,
                                                          sent == FTM_SEQ_RESULT_SUCCESS ? 0 : 1, item.m_Id,
                                                          static_cast<std::uint32_t>(state->m_TimeReference),
                                                          started, 0, ended - started, length, answer.m_Area);
                }
                // Reached after failed exchanges too, since an area may have been allocated before
                // the failure.
                if (answer.m_Owned != 0)
                    FTM_Sequencer_Adaptation_Free(answer.m_Area);
            }
        }
    }
    // The run ends in the same call that consumes the last item, so a wait at the end of the queue
    // delays nothing. A missing or emptied queue ends the run here as well.
    if (queue == nullptr || queue->m_Cursor >= queue->m_Items.size())
        FTM_Sequencer_Adaptation_SetExecuting(handle, 0);
    // SetExecuting changes this same state object, so the flag is read afresh. m_CompletionLogged
    // limits the line to one per run, and the execute command clears it.
    if (state->m_Executing == 0 && state->m_CompletionLogged == 0) {
        FTM_Sequencer_Adaptation_Log(
            handle, "FTM_Sequencer_ProcessLoopIteration - completed execution at ElapsedTime = %d.",
            static_cast<int>(elapsed));
        state->m_CompletionLogged = 1;
    }
    return result;
}

// Reports one executed item to the packet listener as a 48-byte message head followed by the
// answer bytes. The head carries the statuses, the id and the timing; a null answer is accepted
// only with length 0.
std::int32_t FTM_Sequencer_SendAsyncReponseMessage(XRAL_HANDLE handle, std::uint16_t sequenceStatus,
                                                   std::uint32_t commandStatus, std::uint32_t id,
                                                   std::uint32_t scheduledUs, std::uint32_t startUs,
                                                   std::uint32_t overrun, std::uint32_t durationUs,
                                                   std::uint32_t answerLength, const std::uint8_t* answer) {
    if (answerLength > kFtmSequencerMaxAnswer) {
        FTM_Sequencer_Adaptation_Log(
            handle, "FTM_Sequencer_SendAsyncReponseMessage() -- response message is too large");
        return FTM_SEQ_RESULT_MESSAGE_TOO_LARGE;
    }
    if (answer == nullptr && answerLength > 0)
        return FTM_SEQ_RESULT_NULL_COPY;
    FTM_Sequencer_Adaptation_Log(
        handle,
        "FTM Sequencer Response Message {SeqStatus = %d, CmdStatus = %d, ID = %d, Start = %d, "
        "duration = %d, Overrun = %d}",
        sequenceStatus, static_cast<int>(commandStatus), static_cast<int>(id), static_cast<int>(startUs),
        static_cast<int>(durationUs), static_cast<int>(overrun));
    // Received-packet form: u16 length, then the message.
    std::vector<std::uint8_t> form(2 + 48 + answerLength, 0);
    // Offsets from here on are relative to the message, behind the length prefix. Bytes 8 to 15
    // are not written and keep the zero fill of the vector.
    std::uint8_t* m = form.data() + 2;
    // The prefix does not count its own two bytes: a 10-byte answer gives 58 in a buffer of 60.
    XRalPutLe16(form.data(), static_cast<std::uint16_t>(48 + answerLength));
    XRalPutLe16(m, 17);
    XRalPutLe16(m + 2, static_cast<std::uint16_t>(answerLength + 30));
    XRalPutLe16(m + 4, static_cast<std::uint16_t>(answerLength + 30));
    XRalPutLe16(m + 6, 0x117C);
    XRalPutLe16(m + 16, 12);
    XRalPutLe16(m + 18, sequenceStatus);
    XRalPutLe32(m + 20, commandStatus);
    XRalPutLe32(m + 24, id);
    XRalPutLe32(m + 28, scheduledUs);
    XRalPutLe32(m + 32, startUs);
    XRalPutLe32(m + 36, overrun);
    XRalPutLe32(m + 40, durationUs);
    XRalPutLe32(m + 44, answerLength);
    if (answerLength > 0)
        std::memcpy(m + 48, answer, answerLength);
    return FTM_Sequencer_Adaptation_DeliverResponseMessage(handle, form.data(),
                                                           static_cast<std::uint16_t>(form.size()));
}
