// The connection object's FTM sequencer operations: batch mode, the command
// queue and its packets, waits, markers, clearing, status, both executions and
// the wait, the response entries and the compressed fetch.
#include <algorithm>
#include <cstring>
#include <map>
#include <memory>
#include <set>

#include <zlib.h>

#include "Diag_FTM.h"
#include "FTM_Sequencer.h"
#include "XRalLittleEndian.h"
#include "kora/win32_time.h"

namespace {

constexpr std::uint16_t kSequencerLogId = 17;
constexpr std::uint32_t kSequencerLogInterval = 20;
constexpr std::uint32_t kReportHead = 48;
constexpr std::uint32_t kReportPayload = kSequenceResponseSize - kReportHead;  // 4,048
constexpr std::size_t kMaxFetchIds = 1020;
constexpr std::size_t kFetchAnswerHead = 24;
constexpr std::size_t kPropertySize = 12;
constexpr std::size_t kMaxPropertyBytes = 512 * kPropertySize;
constexpr char kFetchName[] = "FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA";

}  // namespace

// ---------------------------------------------------------------------------
// Response entries

bool XRal_ApplyResponseEntry(const XRal_ResponseEntry& entry, const std::uint8_t* answer,
                             std::size_t length) {
    if (entry.m_Destination == nullptr || (answer == nullptr && length > 0))
        return false;
    const std::uint64_t offset = entry.m_Offset;
    if (entry.m_Kind == XRal_ResponseEntry::Kind::Bytes) {
        if (offset + entry.m_Size > length)
            return false;
        if (entry.m_Size > 0)
            std::memcpy(entry.m_Destination, answer + offset, entry.m_Size);
        return true;
    }
    auto* list = static_cast<std::uint8_t*>(entry.m_Destination);
    const std::uint64_t first = offset + 4;  // the properties follow the count
    if (first > length) {
        XRalPutLe32(list, 0);
        return false;
    }
    std::uint32_t count = XRalGetLe32(answer + offset);
    std::size_t bytes =
        std::min<std::size_t>({static_cast<std::size_t>(length - first), entry.m_Size, kMaxPropertyBytes});
    if (entry.m_Kind == XRal_ResponseEntry::Kind::PropertyListSized) {
        const std::uint16_t field = length >= 10 ? XRalGetLe16(answer + 8) : 0;
        if (field < first) {
            bytes = 0;
            count = 0;
        } else {
            bytes = std::min<std::size_t>(bytes, field - first);
        }
    }
    if (entry.m_Kind == XRal_ResponseEntry::Kind::PropertyListUpTo512 && count > 512)
        count = 0;
    // Only the properties the answer counts are copied.
    bytes = std::min<std::size_t>(bytes, std::size_t{count} * kPropertySize);
    bytes -= bytes % kPropertySize;
    if (bytes > 0)
        std::memcpy(list + 4, answer + first, bytes);
    const auto copied = static_cast<std::uint32_t>(bytes / kPropertySize);
    XRalPutLe32(list, std::min(count, copied));
    // The list holds what fitted; an answer counting more is reported, not
    // passed off as whole.
    return copied >= count;
}

void Diag_FTM::AddResponseEntry(std::uint32_t sequenceId, std::uint16_t offset, void* destination,
                                std::uint32_t size) {
    if (destination == nullptr)
        return;
    m_ResponseEntries.push_back({sequenceId, offset, size, destination, XRal_ResponseEntry::Kind::Bytes});
}

void Diag_FTM::AddResponseEntry16(std::uint32_t sequenceId, std::uint16_t offset, void* destination) {
    AddResponseEntry(sequenceId, offset, destination, 2);
}

void Diag_FTM::AddResponseEntry32(std::uint32_t sequenceId, std::uint16_t offset, void* destination) {
    AddResponseEntry(sequenceId, offset, destination, 4);
}

void Diag_FTM::AddPropertyListEntry(std::uint32_t sequenceId, std::uint16_t countOffset, void* list,
                                    std::uint32_t maxPropertyBytes, XRal_ResponseEntry::Kind kind) {
    if (list == nullptr)
        return;
    m_ResponseEntries.push_back({sequenceId, countOffset, maxPropertyBytes, list, kind});
}

bool Diag_FTM::UpdateSequenceResponseEntries() {
    std::vector<std::uint8_t> record(kSequenceResponseSize);
    bool whole = true;
    for (const XRal_ResponseEntry& entry : m_ResponseEntries) {
        m_TextLog.Log(LOG_IO, "Diag_FTM::UpdateSequenceResponseEntries(Sequence ID=%d, offset=%d, size=%d)",
                      static_cast<int>(entry.m_SequenceId), static_cast<int>(entry.m_Offset),
                      static_cast<int>(entry.m_Size));
        if (!m_PacketListener.GetSequenceResponse(static_cast<std::int32_t>(entry.m_SequenceId),
                                                  record.data())) {
            m_TextLog.Log(LOG_IO,
                          "Diag_FTM::UpdateSequenceResponseEntries -- no response kept for Sequence ID=%d",
                          static_cast<int>(entry.m_SequenceId));
            continue;
        }
        const std::uint32_t length = std::min(XRalGetLe32(record.data() + 44), kReportPayload);
        if (!XRal_ApplyResponseEntry(entry, record.data() + kReportHead, length)) {
            m_TextLog.Log(LOG_IO, "Diag_FTM::UpdateSequenceResponseEntries Error");
            whole = false;
        }
    }
    return whole;
}

void Diag_FTM::UpdateResponsesIfNotBatch() {
    if (m_BatchMode != 0)
        return;
    UpdateSequenceResponseEntries();
    m_ResponseEntries.clear();
}

void Diag_FTM::ClearResponsesIfNotBatch() {
    if (m_BatchMode == 0)
        m_ResponseEntries.clear();
}

bool Diag_FTM::ApplyEntriesOf(std::uint32_t id, const std::uint8_t* answer, std::size_t length) {
    bool whole = true;
    for (const XRal_ResponseEntry& entry : m_ResponseEntries) {
        if (entry.m_SequenceId != id || XRal_ApplyResponseEntry(entry, answer, length))
            continue;
        const bool listed = entry.m_Kind != XRal_ResponseEntry::Kind::Bytes;
        if (!listed || std::uint64_t{entry.m_Offset} + 4 > length) {
            // A field (or a list's count) the answer does not have: nothing
            // of it was answered, so nothing was cut.
            m_TextLog.Log(LOG_ERR,
                          "%s(): Sequence ID=%d, offset=%d, size=%d lies outside its %d-byte response",
                          kFetchName, static_cast<int>(id), static_cast<int>(entry.m_Offset),
                          static_cast<int>(entry.m_Size), static_cast<int>(length));
            continue;
        }
        // A property list short of what its answer counts fails the fetch.
        whole = false;
        m_TextLog.Log(LOG_ERR,
                      "%s(): Sequence ID=%d: the %d-byte response counts more properties at offset %d "
                      "than it carries or its list holds (%d bytes)",
                      kFetchName, static_cast<int>(id), static_cast<int>(length),
                      static_cast<int>(entry.m_Offset), static_cast<int>(entry.m_Size));
    }
    return whole;
}

// ---------------------------------------------------------------------------
// Defaults, the batch branch of SendSync, the PC-side sequencer

void Diag_FTM::ApplyCommandQueueDefaults() {
    m_Command_Queue_Buffer.SetPacketHeader(static_cast<std::uint8_t>(m_FTM_CommandCode), m_FTM_SubsystemId);
    m_Command_Queue_Buffer.SetCompressed(m_CompressedPayload != 0);
}

bool Diag_FTM::SendSync_Batch(std::uint16_t requestSize, const std::uint8_t* request,
                              std::uint16_t& responseSize, std::uint8_t* response, std::uint8_t expected) {
    FTM_SequencerAnswer answer;
    answer.m_Area = response;
    answer.m_Capacity = kResponseRoom;
    const std::int32_t result =
        FTM_Sequencer_ProcessClientRequestPacket(m_ContextHandle, requestSize, request, answer);
    responseSize = static_cast<std::uint16_t>(std::min<std::uint32_t>(answer.m_Length, kResponseRoom));
    if (FTM_Sequencer_IsSequencerRequest(requestSize, request))
        return responseSize >= 12;  // the answer carries the sequencer's result
    if (result == FTM_SEQ_RESULT_BUSY) {
        const FTM_SequencerState* state = XRal_FindFTM_SequencerState(m_ContextHandle);
        if (state != nullptr && state->m_Capture != 0)
            return true;  // captured: it runs with the queue
    }
    if (result != FTM_SEQ_RESULT_SUCCESS) {
        m_TextLog.Log(LOG_ERR,
                      "Diag_FTM::SendSync() -- the FTM sequencer did not pass the request on (result %d)",
                      static_cast<int>(result));
        return false;
    }
    if (responseSize == 0 || response[0] != expected) {
        m_TextLog.Log(LOG_IO, "SEND SYNC Failed: expected %d received %d", expected,
                      responseSize > 0 ? response[0] : 0);
        return false;
    }
    return true;
}

std::int32_t Diag_FTM::HandToPcSequencer(const std::uint8_t* request, std::uint16_t size,
                                         std::vector<std::uint8_t>* answer) {
    FTM_SequencerAnswer out;
    const std::int32_t result = FTM_Sequencer_ProcessClientRequestPacket(m_ContextHandle, size, request, out);
    if (answer != nullptr) {
        if (out.m_Area != nullptr)
            answer->assign(out.m_Area, out.m_Area + std::min(out.m_Length, out.m_Capacity));
        else
            answer->clear();
    }
    if (out.m_Owned != 0)
        FTM_Sequencer_Adaptation_Free(out.m_Area);
    return result;
}

void Diag_FTM::BuildSequencerPacket(std::uint16_t command, std::uint16_t requestLength,
                                    std::uint16_t responseLength) {
    BeginFTM_Packet(m_PacketBuffer, kFtmSequencerSubCommand);
    m_PacketBuffer.AppendU16(command);
    m_PacketBuffer.AppendU16(requestLength);
    m_PacketBuffer.AppendU16(responseLength);
}

// ---------------------------------------------------------------------------
// Batch mode and settings

bool Diag_FTM::FTM_SEQ_ActivateBatchMode() {
    m_BatchMode = 1;
    FTM_Sequencer_InitializeState(m_ContextHandle);
    if (m_SequencerMode == 0) {
        m_BatchMode = 0;
        FTM_LOG_StartFTM_Log(kSequencerLogId, kSequencerLogInterval);
        m_BatchMode = 1;
    }
    return true;
}

bool Diag_FTM::FTM_SEQ_DeactivateBatchMode() {
    m_BatchMode = 0;
    if (m_SequencerMode == 0)
        FTM_LOG_DISABLE(kSequencerLogId);
    FTM_Sequencer_Destructor(m_ContextHandle);
    m_ResponseEntries.clear();
    m_PacketListener.ClearSequenceResponses();
    // Commands queued and never sent belong to this session only.
    m_Command_Queue_Buffer.Reset();
    m_Command_Queue_Buffer.SetNextSequenceId(0);
    return true;
}

bool Diag_FTM::FTM_SEQ_SetSequencerMode(std::uint8_t flag) {
    m_SequencerMode = flag != 0 ? 1 : 0;
    return true;
}

bool Diag_FTM::FTM_SEQ_SetPayloadType(std::uint8_t flag) {
    if (m_BatchMode != 0) {
        m_CompressedPayload = flag != 0 ? 1 : 0;
        m_Command_Queue_Buffer.SetCompressed(m_CompressedPayload != 0);
    }
    return true;
}

bool Diag_FTM::FTM_SEQ_SetResponseType(std::uint16_t type) {
    if (type <= 1)
        m_ResponseType = type;
    return true;
}

bool Diag_FTM::FTM_SEQ_Resize_Command_Buffer(std::uint16_t newSize) {
    const bool resized = m_Command_Queue_Buffer.Resize(newSize);
    m_TextLog.Log(LOG_RET, "FTM_SEQ_Resize_Command_Buffer(iNewSize=%d): %s", newSize,
                  resized ? "success" : "failed");
    return resized;
}

// ---------------------------------------------------------------------------
// The command queue

bool Diag_FTM::SendCommandQueue(bool full) {
    const std::uint16_t count = m_Command_Queue_Buffer.Count();
    bool sent = false;
    try {
        std::vector<std::uint8_t> packet;
        const bool compressed = m_Command_Queue_Buffer.PacketIsCompressed();
        if (m_SequencerMode != 0) {
            // The PC-side sequencer takes the plain packet, whatever the payload type.
            packet = m_Command_Queue_Buffer.PlainPacket();
            if (full)
                m_TextLog.Log(
                    LOG_IO, "m_Command_Queue_Buffer is full, needs to send %d commands to sequencer", count);
            sent = HandToPcSequencer(packet.data(), static_cast<std::uint16_t>(packet.size())) ==
                   FTM_SEQ_RESULT_SUCCESS;
        } else {
            if (compressed) {
                const int status = m_Command_Queue_Buffer.CompressedPacket(packet);
                m_TextLog.Log(LOG_IO, "Compression status =%d", status);
                if (status != Z_OK)
                    return false;
            } else {
                packet.assign(m_Command_Queue_Buffer.Packet(),
                              m_Command_Queue_Buffer.Packet() + m_Command_Queue_Buffer.Length());
            }
            if (full)
                m_TextLog.Log(
                    LOG_IO, "m_Command_Queue_Buffer is full, needs to send %d commands to sequencer", count);
            if (compressed)
                m_TextLog.Log(LOG_IO, "Dispatching FTM_SEQ_SET_COMPRESSED_MULTIPLE_COMMAND_QUEUE()");
            std::vector<std::uint8_t> answer(kResponseRoom);
            std::uint16_t size = 0;
            sent = SendSync_Sequencer(static_cast<std::uint16_t>(packet.size()), packet.data(), size,
                                      answer.data(), packet[0], TimeOutMs(0), 0);
        }
    } catch (const std::bad_alloc&) {
        m_TextLog.Log(LOG_IO, "%s",
                      m_Command_Queue_Buffer.PacketIsCompressed()
                          ? "Failed to allocate memory for the compressed request packet"
                          : "Failed to allocate memory for the request packet");
        return false;
    }
    if (!sent) {
        m_TextLog.Log(LOG_ERR,
                      "m_Command_Queue_Buffer: the %d queued commands could not be sent to the sequencer",
                      count);
        return false;
    }
    m_Command_Queue_Buffer.Reset();
    return true;
}

bool Diag_FTM::AddToCommandQueue(const std::uint8_t* command, std::uint16_t size, std::uint32_t& sequenceId) {
    if (!m_Command_Queue_Buffer.HasRoomFor(size) && m_Command_Queue_Buffer.Count() > 0 &&
        !SendCommandQueue(true)) {
        m_TextLog.Log(LOG_IO, "Failed to add command to queue");
        return false;
    }
    if (!m_Command_Queue_Buffer.Append(command, size, sequenceId)) {
        m_TextLog.Log(LOG_IO, "Failed to add command to queue");
        return false;
    }
    m_TextLog.Log(LOG_IO,
                  m_Command_Queue_Buffer.PacketIsCompressed() ? "[Compressed]Assigned Sequence ID=%d"
                                                              : "Assigned Sequence ID=%d",
                  static_cast<int>(sequenceId));
    return true;
}

bool Diag_FTM::FTM_SEQ_FlushCommandQueue() {
    if (m_BatchMode == 0)
        return true;
    const std::uint16_t count = m_Command_Queue_Buffer.Count();
    if (m_SequencerMode == 0)
        m_TextLog.Log(LOG_IO, "Flush %d commands to embedded sequencer", count);
    if (count > 0 && !SendCommandQueue(false))
        return false;
    m_Command_Queue_Buffer.Reset();
    m_Command_Queue_Buffer.SetNextSequenceId(0);
    return true;
}

bool Diag_FTM::SendFTM_ThroughSequencer(CXRalPacketBuffer& packet, std::uint32_t& sequenceId) {
    if (m_BatchMode != 0)
        return AddToCommandQueue(packet.Request(), packet.RequestLength(), sequenceId);
    sequenceId = kFtmSequencerNoId;
    m_PacketListener.ClearSequenceResponses();
    const DWORD start = GetTickCount();
    FTM_SequencerAnswer answer;
    answer.m_Area = packet.Response();
    answer.m_Capacity = kResponseRoom;
    const std::int32_t result = FTM_Sequencer_ProcessClientRequestPacket(
        m_ContextHandle, packet.RequestLength(), packet.Request(), answer);
    const auto length = static_cast<std::uint16_t>(std::min<std::uint32_t>(answer.m_Length, kResponseRoom));
    packet.SetResponseLength(length);
    // The answer as the handset's sequencer would have reported it.
    auto report = std::make_unique<XRalPacketSlot>();
    std::uint8_t* r = report->m_Data;
    const std::uint32_t kept = std::min<std::uint32_t>(length, kReportPayload);
    r[0] = 0x10;
    XRalPutLe16(r + 2, static_cast<std::uint16_t>(kReportHead - 4 + kept));
    XRalPutLe16(r + 4, static_cast<std::uint16_t>(kReportHead - 4 + kept));
    XRalPutLe16(r + 6, 0x117C);
    XRalPutLe16(r + 16, kSequencerLogId);
    XRalPutLe32(r + 20, static_cast<std::uint32_t>(result));
    XRalPutLe32(r + 24, kFtmSequencerNoId);
    XRalPutLe32(r + 40, TickDiff(GetTickCount(), start));
    XRalPutLe32(r + 44, kept);
    if (kept > 0)
        std::memcpy(r + kReportHead, packet.Response(), kept);
    report->m_Length = static_cast<std::uint16_t>(kReportHead + kept);
    m_PacketListener.HandleSequencerLog(*report, false);
    return result == FTM_SEQ_RESULT_SUCCESS && length > 0 && packet.Response()[0] == packet.Request()[0];
}

// ---------------------------------------------------------------------------
// Waits, markers, clearing, status

bool Diag_FTM::FTM_SEQ_ADD_WAIT(std::uint32_t waitUs, std::uint16_t& status) {
    BuildSequencerPacket(FTM_SEQ_CMD_ADD_WAIT, 0, 12);
    m_PacketBuffer.AppendU32(waitUs);
    const std::vector<std::uint8_t> wait(m_PacketBuffer.Request(),
                                         m_PacketBuffer.Request() + m_PacketBuffer.RequestLength());
    status = 1;
    if (m_SequencerMode != 0) {
        if (m_BatchMode == 0) {
            m_TextLog.Log(LOG_ERR, "FTM_SEQ_ADD_WAIT() failed: PC sequencer is not active");
            return false;
        }
        // The commands queued so far run before the wait (their ids stay).
        if ((m_Command_Queue_Buffer.Count() > 0 && !SendCommandQueue(false)) ||
            HandToPcSequencer(wait.data(), static_cast<std::uint16_t>(wait.size())) != FTM_SEQ_RESULT_SUCCESS)
            return false;
        status = 0;
        return true;
    }
    if (m_BatchMode == 0) {
        m_TextLog.Log(LOG_ERR,
                      "FTM_SEQ_ADD_WAIT() failed: XRAL_FTM_SEQ_ActivateBatchMode() wasn't called before");
        return false;
    }
    std::uint32_t id = 0;
    if (!AddToCommandQueue(wait.data(), static_cast<std::uint16_t>(wait.size()), id))
        return false;
    status = 0;
    return true;
}

bool Diag_FTM::FTM_SEQ_ADD_TIMING_MARKER(std::uint16_t& status) {
    BuildSequencerPacket(FTM_SEQ_CMD_ADD_TIMING_MARKER, 0, 0);
    const std::vector<std::uint8_t> marker(m_PacketBuffer.Request(),
                                           m_PacketBuffer.Request() + m_PacketBuffer.RequestLength());
    status = 1;
    if (m_SequencerMode != 0) {
        m_TextLog.Log(LOG_ERR,
                      "FTM_SEQ_ADD_TIMING_MARKER() failed: PC sequencer does not support this command");
        return false;
    }
    if (m_BatchMode == 0) {
        m_TextLog.Log(
            LOG_ERR,
            "FTM_SEQ_ADD_TIMING_MARKER() failed: XRAL_FTM_SEQ_ActivateBatchMode() wasn't called before");
        return false;
    }
    std::uint32_t id = 0;
    if (!AddToCommandQueue(marker.data(), static_cast<std::uint16_t>(marker.size()), id))
        return false;
    status = 0;
    return true;
}

bool Diag_FTM::FTM_SEQ_CLEAR_QUEUE(std::uint16_t& status) {
    m_TextLog.Log(LOG_FN, "Diag_FTM::FTM_SEQ_CLEAR_QUEUE()");
    BuildSequencerPacket(FTM_SEQ_CMD_CLEAR_QUEUE, 0, 12);
    status = 1;
    if (m_SequencerMode == 0) {
        std::uint16_t size = 0;
        const bool sent =
            SendSync_Sequencer(m_PacketBuffer.RequestLength(), m_PacketBuffer.Request(), size,
                               m_PacketBuffer.Response(), m_PacketBuffer.Request()[0], TimeOutMs(0), 0);
        m_PacketBuffer.SetResponseLength(size);
        std::uint16_t answered = 0;
        if (!sent || !m_PacketBuffer.ReadU16(answered)) {
            m_TextLog.Log(LOG_ERR,
                          "FTM_SEQ_CLEAR_QUEUE() failed: The command is not supported in your target");
            return false;
        }
        status = answered;
        return true;
    }
    if (m_BatchMode == 0) {
        m_TextLog.Log(LOG_ERR, "FTM_SEQ_CLEAR_QUEUE() Failed: PC Sequencer is not active");
        return false;
    }
    std::vector<std::uint8_t> answer;
    const std::int32_t result =
        HandToPcSequencer(m_PacketBuffer.Request(), m_PacketBuffer.RequestLength(), &answer);
    m_ResponseEntries.clear();
    status = static_cast<std::uint16_t>(result);
    return true;
}

bool Diag_FTM::FTM_SEQ_STATUS(std::uint16_t& errorCode, std::uint32_t& itemCount, std::uint8_t& isExecuting,
                              std::uint32_t& nextId, std::uint32_t& timeReference) {
    BuildSequencerPacket(FTM_SEQ_CMD_STATUS, 0, 25);
    if (m_SequencerMode != 0) {
        if (m_BatchMode == 0) {
            m_TextLog.Log(LOG_ERR, "FTM_&: Not in sequencing mode");
            isExecuting = 0;
            itemCount = 0xFFFFFFFF;
            nextId = 0xFFFF;
            timeReference = 0xFFFF;
            errorCode = 1;
            return false;
        }
        std::vector<std::uint8_t> answer;
        HandToPcSequencer(m_PacketBuffer.Request(), m_PacketBuffer.RequestLength(), &answer);
        const FTM_SequencerState* state = XRal_FindFTM_SequencerState(m_ContextHandle);
        isExecuting = state != nullptr ? state->m_Executing : 0;
        // Only what was answered is read.
        if (answer.size() >= 12)
            errorCode = XRalGetLe16(answer.data() + 10);
        if (answer.size() >= 25) {
            itemCount = XRalGetLe32(answer.data() + 12);
            nextId = XRalGetLe32(answer.data() + 17);
            timeReference = XRalGetLe32(answer.data() + 21);
        }
        return true;
    }
    if (m_BatchMode == 0) {
        m_TextLog.Log(LOG_ERR,
                      "FTM_SEQ_STATUS() failed: XRAL_FTM_SEQ_ActivateBatchMode() wasn't called before");
        return false;
    }
    std::uint16_t size = 0;
    const bool sent =
        SendSync_Sequencer(m_PacketBuffer.RequestLength(), m_PacketBuffer.Request(), size,
                           m_PacketBuffer.Response(), m_PacketBuffer.Request()[0], TimeOutMs(0), 0);
    m_PacketBuffer.SetResponseLength(size);
    if (!sent) {
        m_TextLog.Log(LOG_ERR, "FTM_SEQ_STATUS() failed: Failed to dispatch on HMSW");
        return false;
    }
    if (size < 25) {
        m_TextLog.Log(LOG_ERR, "FTM_SEQ_STATUS() failed: the answer has %d bytes, the status needs 25", size);
        return false;
    }
    std::uint32_t reference = 0;
    std::uint32_t next = 0;
    std::uint8_t executing = 0;
    std::uint32_t count = 0;
    std::uint16_t error = 0;
    m_PacketBuffer.ReadU32(reference);
    m_PacketBuffer.ReadU32(next);
    m_PacketBuffer.ReadU8(executing);
    m_PacketBuffer.ReadU32(count);
    m_PacketBuffer.ReadU16(error);
    timeReference = reference;
    nextId = next;
    isExecuting = executing;
    itemCount = count;
    errorCode = error;
    m_TextLog.Log(LOG_RET,
                  "iTimeRef=%d, iNext_ID_Number=%d, bIsExecuting=%d, iQueue_Item_Count=%d, iTimeRef=%d, "
                  "iFTM_Error_Code=%d",
                  static_cast<int>(reference), static_cast<int>(next), executing, static_cast<int>(count),
                  static_cast<int>(reference), error);
    return true;
}

// ---------------------------------------------------------------------------
// Executions

bool Diag_FTM::StartEmbeddedExecution(const char* line) {
    if (m_SequencerMode == 0 && !FTM_SEQ_FlushCommandQueue()) {
        m_TextLog.Log(LOG_ERR,
                      "FTM_SEQ_EXECUTE_QUEUE() failed: the queued commands did not reach the sequencer");
        return false;
    }
    m_PacketListener.ClearSequenceCompleted();
    m_PacketListener.ClearOverrun();
    // Sequence ids start again at 0: reports of an earlier execution must not
    // answer for this one.
    m_PacketListener.ClearSequenceResponses();
    m_TextLog.Log(LOG_IO, "%s", line);
    BuildSequencerPacket(FTM_SEQ_CMD_EXECUTE_QUEUE, 0, 12);
    std::uint16_t size = 0;
    const bool sent =
        SendSync_Sequencer(m_PacketBuffer.RequestLength(), m_PacketBuffer.Request(), size,
                           m_PacketBuffer.Response(), m_PacketBuffer.Request()[0], TimeOutMs(0), 0);
    m_ExecutionStartTick = GetTickCount();
    m_PacketBuffer.SetResponseLength(size);
    std::uint16_t error = 0;
    m_ExecutionErrorCode = sent && m_PacketBuffer.ReadU16(error) ? error : 0;
    return sent;
}

void Diag_FTM::LogExecutionResult(bool completed, std::uint32_t elapsedMs, std::uint16_t errorCode) {
    if (completed) {
        m_TextLog.Log(LOG_RET,
                      "FTM_SEQ_EXECUTE_QUEUE() passed: Embedded FTM command sequence completed in %d ms, "
                      "iFTM_Error_Code=%d, iSequenceCompleted=%d",
                      static_cast<int>(elapsedMs), errorCode, 1);
    } else {
        m_TextLog.Log(
            LOG_ERR,
            "FTM_SEQ_EXECUTE_QUEUE() failed: Embedded FTM command did not complete. Timeout after %d ms, "
            "iFTM_Error_Code=%d, iSequenceCompleted=%d",
            static_cast<int>(elapsedMs), errorCode, 0);
    }
}

bool Diag_FTM::FTM_SEQ_EXECUTE_QUEUE(std::uint16_t& errorCode, std::uint8_t& completed) {
    completed = 1;
    BuildSequencerPacket(FTM_SEQ_CMD_EXECUTE_QUEUE, 0, 12);
    const std::vector<std::uint8_t> execute(m_PacketBuffer.Request(),
                                            m_PacketBuffer.Request() + m_PacketBuffer.RequestLength());
    if (m_SequencerMode != 0) {
        if (m_BatchMode == 0) {
            m_TextLog.Log(LOG_ERR, "FTM_SEQ_EXECUTE_QUEUE(): PC Sequencer has not been activated");
            return false;
        }
        // What the command queue holds runs too.
        if (!FTM_SEQ_FlushCommandQueue())
            return false;
        std::uint16_t error = 0;
        std::uint32_t count = 0;
        std::uint32_t next = 0;
        std::uint32_t reference = 0;
        std::uint8_t executing = 0;
        FTM_SEQ_STATUS(error, count, executing, next, reference);
        if (count == 0) {
            m_TextLog.Log(LOG_ERR, "FTM_SEQ_EXECUTE_QUEUE(): PC Sequencer queue is empty");
            return false;
        }
        std::vector<std::uint8_t> answer;
        const std::int32_t result =
            HandToPcSequencer(execute.data(), static_cast<std::uint16_t>(execute.size()), &answer);
        errorCode = static_cast<std::uint16_t>(result);
        if (result != FTM_SEQ_RESULT_SUCCESS)
            return false;
        return FTM_SEQ_Execute_Sequence();
    }
    if (m_BatchMode == 0) {
        m_TextLog.Log(
            LOG_ERR, "FTM_SEQ_EXECUTE_QUEUE() failed: XRAL_FTM_SEQ_ActivateBatchMode() wasn't called before");
        return false;
    }
    if (!StartEmbeddedExecution("Send SEQ_EXECUTE_COMMAND")) {
        completed = 2;
        m_TextLog.Log(
            LOG_ERR,
            "FTM_SEQ_EXECUTE_QUEUE() failed: The command is not supported in your target or the modem "
            "crashed");
        return false;
    }
    errorCode = m_ExecutionErrorCode;
    const std::uint32_t timeout = static_cast<std::uint32_t>(std::max(GetTimeOut(21), 0));
    const DWORD start = m_ExecutionStartTick;
    completed = 0;
    DWORD polled = start;
    for (;;) {
        polled = GetTickCount();
        if (TickDiff(polled, start) >= timeout)
            break;
        if (m_PacketListener.IsSequenceCompleted()) {
            completed = 1;
            break;
        }
        if (IsConnectionLost()) {
            m_TextLog.Log(LOG_ERR, "FTM_SEQ_EXECUTE_QUEUE(): the connection to the handset was lost");
            break;
        }
        DIAG_FLUSH_BUFFER();
        Sleep(10);
    }
    LogExecutionResult(completed == 1, TickDiff(polled, start), errorCode);
    if (m_ResponseType == 1) {
        m_TextLog.Log(LOG_RET, "Sequence Response will be updated using the sync response bytes");
    } else {
        UpdateSequenceResponseEntries();
        m_ResponseEntries.clear();
    }
    return completed == 1;
}

bool Diag_FTM::FTM_SEQ_EXECUTE_QUEUE_No_Wait() {
    BuildSequencerPacket(FTM_SEQ_CMD_EXECUTE_QUEUE, 0, 12);
    if (m_BatchMode == 0)
        return true;
    return StartEmbeddedExecution("Send SEQ_EXECUTE_COMMAND_WithNoWait");
}

bool Diag_FTM::FTM_SEQ_WaitForQueueCompletion(std::uint16_t& errorCode, std::uint8_t& completed) {
    completed = 1;
    if (m_BatchMode == 0)
        return true;
    errorCode = m_ExecutionErrorCode;
    const std::uint32_t timeout = static_cast<std::uint32_t>(std::max(GetTimeOut(21), 0));
    const DWORD start = m_ExecutionStartTick;
    completed = 0;
    DWORD polled = GetTickCount();
    for (;;) {
        polled = GetTickCount();
        if (m_PacketListener.IsSequenceCompleted()) {
            completed = 1;
            break;
        }
        if (TickDiff(polled, start) >= timeout)
            break;
        if (IsConnectionLost()) {
            m_TextLog.Log(LOG_ERR, "FTM_SEQ_WaitForQueueCompletion(): the connection to the handset was lost");
            break;
        }
        Sleep(100);
    }
    UpdateSequenceResponseEntries();
    if (m_ResponseType == 0)
        m_ResponseEntries.clear();
    LogExecutionResult(completed == 1, TickDiff(polled, start), errorCode);
    return completed == 1;
}

bool Diag_FTM::FTM_SEQ_Execute_Sequence() {
    m_TextLog.Log(LOG_FN, "FTM_SEQ_Execute_Sequence()");
    if (m_SequencerMode == 0 || m_BatchMode == 0)
        return false;
    std::uint8_t executing = 1;
    std::uint32_t lastElapsed = 0xFFFFFFFF;
    do {
        std::uint32_t elapsed = 0;
        FTM_Sequencer_Adaptation_GetElapsedTime(m_ContextHandle, elapsed);
        if (elapsed != lastElapsed) {
            std::uint16_t error = 0;
            std::uint32_t count = 0;
            std::uint32_t next = 0;
            std::uint32_t reference = 0;
            FTM_SEQ_STATUS(error, count, executing, next, reference);
            lastElapsed = elapsed;
        }
        FTM_Sequencer_ProcessLoopIteration(m_ContextHandle);
        Sleep(1);
    } while (executing == 1);
    UpdateSequenceResponseEntries();
    m_ResponseEntries.clear();
    return true;
}

// ---------------------------------------------------------------------------
// The compressed fetch

bool Diag_FTM::FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(std::uint8_t compressionControl) {
    std::set<std::uint32_t> distinct;
    for (const XRal_ResponseEntry& entry : m_ResponseEntries)
        distinct.insert(entry.m_SequenceId);
    if (distinct.size() > kMaxFetchIds) {
        m_TextLog.Log(
            LOG_ERR,
            "FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA(): Number of items requested (%d) is "
            "greater thanallowable (%d)",
            static_cast<int>(distinct.size()), static_cast<int>(kMaxFetchIds));
        return false;
    }
    const auto count = static_cast<std::uint32_t>(distinct.size());
    BuildSequencerPacket(FTM_SEQ_CMD_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA,
                         static_cast<std::uint16_t>(16 + 4 * count), 0);
    m_PacketBuffer.AppendU16(compressionControl);
    m_PacketBuffer.AppendU32(count);
    for (std::uint32_t id : distinct)
        m_PacketBuffer.AppendU32(id);
    m_TextLog.Log(LOG_IO, "FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA: Compression control = %d",
                  compressionControl);
    if (m_BatchMode == 0)
        return false;
    const std::vector<std::uint8_t> request(m_PacketBuffer.Request(),
                                            m_PacketBuffer.Request() + m_PacketBuffer.RequestLength());

    // The answers' data, up to the total the first one announces (what a
    // deflated total can take when compressed).
    std::vector<std::uint8_t> data;
    std::vector<std::uint8_t> answer(kResponseRoom);
    std::uint32_t total = 0;
    std::size_t bound = 0;
    bool first = true;
    const DWORD start = GetTickCount();
    for (;;) {
        std::uint16_t size = 0;
        if (!SendSync_Sequencer(static_cast<std::uint16_t>(request.size()), request.data(), size,
                                answer.data(), request[0], TimeOutMs(0), 0)) {
            m_TextLog.Log(LOG_ERR, "%s(): the request got no answer", kFetchName);
            return false;
        }
        if (size < kFetchAnswerHead) {
            m_TextLog.Log(LOG_ERR, "%s(): an answer of %d bytes is shorter than its 24-byte header",
                          kFetchName, size);
            return false;
        }
        if (first) {
            first = false;
            total = XRalGetLe32(answer.data() + 14);
            // Every item is one command's answer: an id, a length and at most
            // one response area.
            const std::uint64_t most = std::uint64_t{count} * (8 + kResponseRoom);
            if (total > most) {
                m_TextLog.Log(LOG_ERR, "%s(): a total of %u bytes is more than %u items can hold", kFetchName,
                              total, count);
                return false;
            }
            bound = compressionControl != 0 ? compressBound(total) : total;
        }
        const std::size_t piece = size - kFetchAnswerHead;
        const std::uint16_t last = XRalGetLe16(answer.data() + 22);
        m_TextLog.Log(LOG_IO,
                      "FTM_SEQ_GET_COMPRESSED_MULTIPLE_COMMAND_RESPONSE_DATA: Pkt size = %d, Total len = %d "
                      "isLastPacket = %d",
                      static_cast<int>(piece), static_cast<int>(total), last);
        if (data.size() + piece > bound) {
            m_TextLog.Log(LOG_ERR, "%s(): the answers bring more than the %d bytes announced", kFetchName,
                          static_cast<int>(total));
            return false;
        }
        data.insert(data.end(), answer.begin() + kFetchAnswerHead, answer.begin() + size);
        if (last != 0)
            break;
        if (piece == 0) {
            m_TextLog.Log(LOG_ERR, "%s(): an answer brought no data and was not the last", kFetchName);
            return false;
        }
        if (TickDiff(GetTickCount(), start) >= TimeOutMs(0)) {
            m_TextLog.Log(LOG_ERR, "%s(): the last packet did not come within %d ms", kFetchName,
                          static_cast<int>(TimeOutMs(0)));
            return false;
        }
    }

    std::vector<std::uint8_t> items;
    if (compressionControl != 0 && total > 0) {
        items.resize(total);
        uLongf inflated = total;
        const int status = FTM_Sequencer_Adaptation_Uncompress(items.data(), &inflated, data.data(),
                                                               static_cast<uLong>(data.size()));
        if (status != Z_OK) {
            m_TextLog.Log(LOG_ERR, "%s(): the data do not inflate (zlib status %d)", kFetchName, status);
            return false;
        }
        items.resize(inflated);
        m_TextLog.Log(LOG_IO, "Total Uncompressed data length: %d", static_cast<int>(inflated));
    } else if (compressionControl == 0) {
        items = std::move(data);
    }

    // The items, each inside the data.
    std::map<std::uint32_t, std::pair<std::size_t, std::size_t>> found;
    for (std::size_t at = 0; at < items.size();) {
        if (items.size() - at < 8) {
            m_TextLog.Log(LOG_ERR, "%s(): %d bytes at the end are no item", kFetchName,
                          static_cast<int>(items.size() - at));
            break;
        }
        const std::uint32_t id = XRalGetLe32(items.data() + at);
        const std::uint32_t length = XRalGetLe32(items.data() + at + 4);
        if (length > items.size() - at - 8) {
            m_TextLog.Log(LOG_ERR, "%s(): item %d of %u bytes runs past the data", kFetchName,
                          static_cast<int>(id), length);
            break;
        }
        found.emplace(id, std::make_pair(at + 8, std::size_t{length}));
        at += 8 + length;
    }
    bool whole = true;
    for (std::uint32_t id : distinct) {
        const auto item = found.find(id);
        if (item == found.end() || item->second.second == 0) {
            // A command whose answer the handset left out (or that did not
            // run: an empty item) has nothing to fill its outputs with: the
            // fetch is not whole.
            m_TextLog.Log(LOG_ERR, "%s(): no %sitem for Sequence ID=%d", kFetchName,
                          item == found.end() ? "" : "non-empty ", static_cast<int>(id));
            whole = false;
            continue;
        }
        if (!ApplyEntriesOf(id, items.data() + item->second.first, item->second.second))
            whole = false;
    }
    const bool any = !m_ResponseEntries.empty();
    m_ResponseEntries.clear();
    return any && whole;
}
