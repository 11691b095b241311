#pragma once
// The PC-side FTM sequencer: it takes the FTM sequencer requests (FTM
// sub-command 37) a handset's own sequencer takes, keeps the queue on the PC
// and, once told to execute, sends each queued command to the handset at its
// scheduled time and reports each answer to the connection's packet listener
// as the handset's sequencer would (an FTM sequencer log, log code 0x117C).
//
// C-style functions on a connection handle, each returning a result code
// (FTM_SEQ_RESULT_*, 0 success). The core reaches the rest of the library only
// through the FTM_Sequencer_Adaptation_ functions.
//
// Request (little-endian): 75, 11, u16 37, u16 sequencer command, u16
// request-length field, u16 response-length field, parameters from byte 10;
// a sequencer request is longer than 4 bytes. Every answer starts with the
// request's bytes 0 to 9 and the u16 result at 10.
//
//   0 QUEUE_COMMANDS   u16 count at 10, records {u16 L, u32 id, L bytes}
//                      from 12, each inside the packet (else 8)
//   1 ADD_WAIT         u32 microseconds at 10
//   2 CAPTURE_CONTROL  u8 capture state at 10
//   3 EXECUTE_QUEUE    (16 while executing)
//   4 CLEAR_QUEUE
//   5 STATUS           answer: u32 item count at 12, u8 executing at 16, u32
//                      0xFFFFFFFF at 17, u32 elapsed microseconds at 21 (25
//                      bytes, answered in full also while executing)
//   8 GET_COMMAND_RESPONSE_DATA       u32 id at 10; answer u32 S at 12, S
//                      bytes from 16 (9: unknown id, 5: empty queue)
//   9 GET_MULTIPLE_COMMAND_RESPONSE_DATA  u32 N at 10, N ids from 14; answer
//                      u32 N at 12, then {u32 id, u32 S, S bytes} per id found
//   13                 result 1 (not served here); any other command 14.
// Sequencer requests shorter than their parameters answer 8. Answers of
// commands 8 and 9 stay within 4,096 bytes: an answer that would not fit is
// refused with 10 (command 9 keeps the entries that fit).
//
// Answer areas: the caller's (with its real capacity) or one the sequencer
// allocates, of 8,192 bytes, so that an ordinary packet passed through to the
// handset always has the room the transport is given.
//
// Threads: none of its own, no lock; every function runs on the caller's
// thread.

#include <cstdint>
#include <vector>

#include <zlib.h>

#include "XRalTypes.h"

enum : std::int32_t {
    FTM_SEQ_RESULT_SUCCESS = 0,
    FTM_SEQ_RESULT_FAILURE = 1,  // no state (request processing), no answer, command 13
    FTM_SEQ_RESULT_NO_STATE = 2,
    FTM_SEQ_RESULT_NO_QUEUE = 3,
    FTM_SEQ_RESULT_QUEUE_EXISTS = 4,
    FTM_SEQ_RESULT_QUEUE_NOT_USABLE = 5,
    FTM_SEQ_RESULT_QUEUE_FULL = 6,
    FTM_SEQ_RESULT_NO_ITEM_LEFT = 7,
    FTM_SEQ_RESULT_BAD_QUEUE_PACKET = 8,
    FTM_SEQ_RESULT_UNKNOWN_ID = 9,
    FTM_SEQ_RESULT_MESSAGE_TOO_LARGE = 10,
    FTM_SEQ_RESULT_ANSWER_TOO_LARGE = 11,
    FTM_SEQ_RESULT_OUT_OF_MEMORY = 12,
    FTM_SEQ_RESULT_NULL_COPY = 13,
    FTM_SEQ_RESULT_UNKNOWN_COMMAND = 14,
    FTM_SEQ_RESULT_ALREADY_EXECUTING = 16,
    FTM_SEQ_RESULT_NOT_STARTED = 17,
    FTM_SEQ_RESULT_BUSY = 18,
};

// Sequencer commands (the u16 at bytes 4-5 of a sequencer packet).
enum : std::uint16_t {
    FTM_SEQ_CMD_QUEUE_COMMANDS = 0,
    FTM_SEQ_CMD_ADD_WAIT = 1,
    FTM_SEQ_CMD_CAPTURE_CONTROL = 2,
    FTM_SEQ_CMD_EXECUTE_QUEUE = 3,
    FTM_SEQ_CMD_CLEAR_QUEUE = 4,
    FTM_SEQ_CMD_STATUS = 5,
    FTM_SEQ_CMD_GET_COMMAND_RESPONSE_DATA = 8,
    FTM_SEQ_CMD_GET_MULTIPLE_COMMAND_RESPONSE_DATA = 9,
    FTM_SEQ_CMD_ADD_TIMING_MARKER = 10,
    FTM_SEQ_CMD_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA = 13,
    FTM_SEQ_CMD_SET_COMPRESSED_MULTIPLE_COMMAND_QUEUE = 14,
};

inline constexpr std::uint16_t kFtmSequencerSubCommand = 37;
inline constexpr std::uint32_t kFtmSequencerAnswerArea = 8192;
inline constexpr std::uint32_t kFtmSequencerMaxAnswer = 4096;
inline constexpr std::size_t kFtmSequencerMaxItems = 1000;
inline constexpr std::uint32_t kFtmSequencerNoId = 0xFFFFFFFF;

// One queued item: a command with its sequence id, or a wait or captured
// packet (id 0xFFFFFFFF), and the handset's answer once it ran.
struct FTM_SequencerQueueItem {
    std::uint32_t m_Id = kFtmSequencerNoId;
    std::vector<std::uint8_t> m_Request;
    std::vector<std::uint8_t> m_Response;
};

// At most 1,000 items; the cursor is the next item to execute.
struct FTM_SequencerQueue {
    std::vector<FTM_SequencerQueueItem> m_Items;
    std::size_t m_Cursor = 0;
    std::uint8_t m_Valid = 1;
};

// The PC-side sequencer of one connection context (resource
// "BRIX_RSC_FTM_SEQUENCER_STATE").
struct FTM_SequencerState {
    std::uint8_t m_Executing = 0;
    std::uint8_t m_Capture = 0;
    std::uint8_t m_CompletionLogged = 0;
    std::uint32_t m_StartTick = 0;
    std::uint8_t m_StartTimeSet = 0;
    FTM_SequencerQueue* m_Queue = nullptr;  // owned
    std::int32_t m_TimeReference = 0;       // microseconds since the execute
};

// The answer of one request: its length, the area and whether the sequencer
// allocated it (the record's owner then frees it with
// FTM_Sequencer_Adaptation_Free), and the bytes the area holds.
struct FTM_SequencerAnswer {
    std::uint32_t m_Length = 0;
    std::uint8_t* m_Area = nullptr;
    std::uint8_t m_Owned = 0;
    std::uint32_t m_Capacity = 0;
};

// --- the core
std::int32_t FTM_Sequencer_InitializeState(XRAL_HANDLE handle);
std::int32_t FTM_Sequencer_Destructor(XRAL_HANDLE handle);
std::int32_t FTM_Sequencer_ProcessClientRequestPacket(XRAL_HANDLE handle, std::uint16_t requestSize,
                                                      const std::uint8_t* request,
                                                      FTM_SequencerAnswer& answer);
std::int32_t FTM_Sequencer_ProcessLoopIteration(XRAL_HANDLE handle);
std::int32_t FTM_Sequencer_SendAsyncReponseMessage(XRAL_HANDLE handle, std::uint16_t sequenceStatus,
                                                   std::uint32_t commandStatus, std::uint32_t id,
                                                   std::uint32_t scheduledUs, std::uint32_t startUs,
                                                   std::uint32_t overrun, std::uint32_t durationUs,
                                                   std::uint32_t answerLength, const std::uint8_t* answer);
// True for a packet the sequencer takes as its own request (75, 11, u16 37,
// longer than 4 bytes).
bool FTM_Sequencer_IsSequencerRequest(std::uint16_t requestSize, const std::uint8_t* request);

// --- the adaptation layer
std::int32_t FTM_Sequencer_Adaptation_GetState(XRAL_HANDLE handle, FTM_SequencerState*& state);
std::int32_t FTM_Sequencer_Adaptation_Malloc(std::uint8_t*& memory, std::uint32_t size);
void FTM_Sequencer_Adaptation_Free(std::uint8_t* memory);
std::int32_t FTM_Sequencer_Adaptation_MemCopy(void* destination, const void* source, std::uint32_t size);
void FTM_Sequencer_Adaptation_Log(XRAL_HANDLE handle, const char* format, ...)
    __attribute__((format(printf, 2, 3)));
std::int32_t FTM_Sequencer_Adaptation_SetStartTime(XRAL_HANDLE handle);
std::int32_t FTM_Sequencer_Adaptation_GetElapsedTime(XRAL_HANDLE handle, std::uint32_t& elapsedUs);
std::int32_t FTM_Sequencer_Adaptation_SetExecuting(XRAL_HANDLE handle, std::uint8_t executing);
// Sends an ordinary packet through Diag_FTM::SendSync_Sequencer (time-out id
// 0) expecting the request's first byte; the answer goes into the record's
// area (allocated, 8,192 bytes, when it has none). 0 with the answer, 1
// without one, 11 when the answer is longer than the area.
std::int32_t FTM_Sequencer_Adaptation_SendToPhone(XRAL_HANDLE handle, std::uint16_t requestSize,
                                                  const std::uint8_t* request, FTM_SequencerAnswer& answer);
// Hands a response message (received-packet form: u16 length, message) to the
// connection's packet listener with its log flag set; 1 without a connection
// object.
std::int32_t FTM_Sequencer_Adaptation_DeliverResponseMessage(XRAL_HANDLE handle, const std::uint8_t* message,
                                                             std::uint16_t length);
// zlib compress (default level) and uncompress; the zlib status.
int FTM_Sequencer_Adaptation_Compress(std::uint8_t* destination, uLongf* destinationLength,
                                      const std::uint8_t* source, uLong sourceLength);
int FTM_Sequencer_Adaptation_Uncompress(std::uint8_t* destination, uLongf* destinationLength,
                                        const std::uint8_t* source, uLong sourceLength);

// --- the state of a context
// The context's state, created on first use; null for an unknown handle.
FTM_SequencerState* XRal_GetFTM_SequencerState(XRAL_HANDLE handle);
// The context's state when it has one (nothing is created).
FTM_SequencerState* XRal_FindFTM_SequencerState(XRAL_HANDLE handle);
