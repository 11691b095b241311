/*
 * Builds the packet that loads commands into the sequencer's queue, in a plain and a
 * zlib-compressed form. Records collect behind a header in one fixed-capacity buffer, each a
 * little-endian 16-bit size, a 32-bit id and the command bytes. The header is rewritten after each
 * append, so the buffer is a complete plain packet in plain mode. Header codes, mode and capacity
 * belong before the first append, since changing them afterwards drops the records, is deferred or
 * is refused.
 */
#include "FTM_CommandQueue.h"

#include <cstring>

#include <zlib.h>

#include "FTM_Sequencer.h"
#include "XRalLittleEndian.h"

CXRalCommandQueueBuffer::CXRalCommandQueueBuffer() : m_Packet(kInitialCapacity, 0) {
    Reset();
}

void CXRalCommandQueueBuffer::SetPacketHeader(std::uint8_t commandCode, std::uint8_t subsystemId) {
    m_CommandCode = commandCode;
    m_SubsystemId = subsystemId;
    Reset();
}

// Ids are not rewound here, so records appended after a reset continue the numbering. The wanted
// mode becomes the actual one only at this point, which keeps the header size fixed while records
// sit behind it.
void CXRalCommandQueueBuffer::Reset() {
    m_Compressed = m_WantCompressed;
    m_Count = 0;
    m_Length = HeaderSize();
    std::uint8_t* p = m_Packet.data();
    std::memset(p, 0, m_Length);
    p[0] = m_CommandCode;
    p[1] = m_SubsystemId;
    XRalPutLe16(p + 2, kSequencerSubCommand);
    if (m_Compressed) {
        XRalPutLe16(p + 4, kCompressedQueue);
        XRalPutLe16(p + 8, 0);
        XRalPutLe16(p + 10, 1);
    } else {
        XRalPutLe16(p + 4, kQueueCommands);
        XRalPutLe16(p + 8, kPlainHeader);
    }
    WriteLengths();
}

void CXRalCommandQueueBuffer::WriteLengths() {
    std::uint8_t* p = m_Packet.data();
    XRalPutLe16(p + 6, m_Length);
    if (m_Compressed) {
        // The compressed header keeps the unpacked total and the count in 32-bit fields of their
        // own.
        XRalPutLe32(p + 12, m_Length);
        XRalPutLe32(p + 16, m_Count);
    } else {
        XRalPutLe16(p + 10, m_Count);
    }
}

void CXRalCommandQueueBuffer::SetCompressed(bool compressed) {
    m_WantCompressed = compressed;
    // With records present only the wish is stored, and the next Reset applies it.
    if (m_Count == 0)
        Reset();
}

bool CXRalCommandQueueBuffer::Resize(std::uint16_t newCapacity) {
    const std::uint16_t limit = m_WantCompressed ? kMaxCompressedCapacity : kMaxPlainCapacity;
    // The lower bound is the compressed header even in plain mode, so a later switch of mode still
    // has room for its header.
    if (m_Count != 0 || newCapacity > limit || newCapacity < kCompressedHeader)
        return false;
    m_Packet.assign(newCapacity, 0);
    m_Capacity = newCapacity;
    Reset();
    return true;
}

bool CXRalCommandQueueBuffer::HasRoomFor(std::size_t size) const {
    return std::size_t{m_Capacity} - m_Length >= size + kRecordHead;
}

bool CXRalCommandQueueBuffer::Append(const std::uint8_t* command, std::uint16_t size,
                                     std::uint32_t& sequenceId) {
    // A refused command changes nothing and leaves sequenceId unwritten. An empty command is a
    // valid record, and the count must stay within its 16-bit field.
    if ((command == nullptr && size > 0) || !HasRoomFor(size) || m_Count == 0xFFFF)
        return false;
    std::uint8_t* at = m_Packet.data() + m_Length;
    XRalPutLe16(at, size);
    XRalPutLe32(at + 2, m_NextSequenceId);
    if (size > 0)
        std::memcpy(at + kRecordHead, command, size);
    sequenceId = m_NextSequenceId++;
    m_Length = static_cast<std::uint16_t>(m_Length + kRecordHead + size);
    ++m_Count;
    WriteLengths();
    return true;
}

std::vector<std::uint8_t> CXRalCommandQueueBuffer::PlainPacket() const {
    if (!m_Compressed)
        return std::vector<std::uint8_t>(m_Packet.begin(), m_Packet.begin() + m_Length);
    // Records are identical in both forms, so only the header is rebuilt.
    const std::size_t records = RecordBytes();
    std::vector<std::uint8_t> packet(kPlainHeader + records);
    std::uint8_t* p = packet.data();
    p[0] = m_CommandCode;
    p[1] = m_SubsystemId;
    XRalPutLe16(p + 2, kSequencerSubCommand);
    XRalPutLe16(p + 4, kQueueCommands);
    XRalPutLe16(p + 6, static_cast<std::uint16_t>(packet.size()));
    XRalPutLe16(p + 8, kPlainHeader);
    XRalPutLe16(p + 10, m_Count);
    if (records > 0)
        std::memcpy(p + kPlainHeader, Records(), records);
    return packet;
}

int CXRalCommandQueueBuffer::CompressedPacket(std::vector<std::uint8_t>& packet) const {
    const std::size_t records = RecordBytes();
    // On entry this is the room zlib may fill, on return the size it produced.
    uLongf deflated = compressBound(static_cast<uLong>(records));
    packet.assign(kCompressedHeader + deflated, 0);
    std::uint8_t* p = packet.data();
    p[0] = m_CommandCode;
    p[1] = m_SubsystemId;
    XRalPutLe16(p + 2, kSequencerSubCommand);
    XRalPutLe16(p + 4, kCompressedQueue);
    XRalPutLe16(p + 8, 0);
    XRalPutLe16(p + 10, 1);
    XRalPutLe32(p + 12, static_cast<std::uint32_t>(kCompressedHeader + records));
    XRalPutLe32(p + 16, m_Count);
    const int status = FTM_Sequencer_Adaptation_Compress(p + kCompressedHeader, &deflated, Records(),
                                                         static_cast<uLong>(records));
    if (status != Z_OK) {
        packet.clear();
        return status;
    }
    const std::size_t length = kCompressedHeader + deflated;
    // The packet's size field is 16 bits wide.
    if (length > 0xFFFF) {
        packet.clear();
        return Z_BUF_ERROR;
    }
    packet.resize(length);
    XRalPutLe16(packet.data() + 6, static_cast<std::uint16_t>(length));
    return Z_OK;
}
