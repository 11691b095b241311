#pragma once
// The command queue of a connection object (m_Command_Queue_Buffer): FTM
// commands gathered on the PC before they go to a sequencer in one queue
// packet (FTM sub-command 37).
//
// The packet bytes always hold the packet of the current kind, little-endian:
//  * plain (sequencer command 0, 12-byte header): command code, subsystem,
//    u16 37, u16 0, u16 packet length, u16 12, u16 command count, records;
//  * compressed (sequencer command 14, 20-byte header): command code,
//    subsystem, u16 37, u16 14, u16 packet length, u16 0, u16 1 (compression
//    type), u32 length of the uncompressed packet (header included), u32
//    command count, records.
// A record is {u16 size, u32 sequence id, the command's bytes}. The packet
// sent in compressed form has everything after its header deflated with zlib
// at the default level, and its length field says 20 + the deflated size.
//
// Capacity: 2,047 bytes at first; a new capacity is taken only while no
// command is queued, from the 20-byte header up to 53,248 bytes (compressed)
// or 13,312 bytes (plain). The kind follows the compressed flag; a change of
// the flag while commands are queued takes effect at the next reset, so a
// packet is always sent in the kind its header was written for.

#include <cstdint>
#include <vector>

class CXRalCommandQueueBuffer {
  public:
    static constexpr std::uint16_t kInitialCapacity = 2047;
    static constexpr std::uint16_t kMaxCompressedCapacity = 0xD000;  // 53,248
    static constexpr std::uint16_t kMaxPlainCapacity = 0x3400;       // 13,312
    static constexpr std::uint16_t kPlainHeader = 12;
    static constexpr std::uint16_t kCompressedHeader = 20;
    static constexpr std::uint16_t kRecordHead = 6;
    static constexpr std::uint16_t kSequencerSubCommand = 37;
    static constexpr std::uint16_t kQueueCommands = 0;
    static constexpr std::uint16_t kCompressedQueue = 14;

    CXRalCommandQueueBuffer();

    // The first two bytes of every queue packet (the FTM command code and
    // subsystem of the connection); the packet is reset.
    void SetPacketHeader(std::uint8_t commandCode, std::uint8_t subsystemId);
    // Writes the header of the current kind and empties the queue (the next
    // sequence id stays).
    void Reset();
    // Stores the flag; the packet takes the new kind now when it is empty,
    // else at its next reset.
    void SetCompressed(bool compressed);
    // The flag as last set (the kind of the next packet).
    bool IsCompressed() const { return m_WantCompressed; }
    // The kind of the packet now being filled.
    bool PacketIsCompressed() const { return m_Compressed; }
    // False while commands are queued, or outside the limits above.
    bool Resize(std::uint16_t newCapacity);

    // True when a command of `size` bytes fits behind what is queued.
    bool HasRoomFor(std::size_t size) const;
    // Appends {size, next id, bytes} and gives the id taken; false (nothing
    // changed) when it does not fit.
    bool Append(const std::uint8_t* command, std::uint16_t size, std::uint32_t& sequenceId);

    std::uint16_t Capacity() const { return m_Capacity; }
    std::uint16_t Length() const { return m_Length; }
    std::uint16_t Count() const { return m_Count; }
    std::uint32_t NextSequenceId() const { return m_NextSequenceId; }
    void SetNextSequenceId(std::uint32_t id) { m_NextSequenceId = id; }
    std::uint16_t HeaderSize() const { return m_Compressed ? kCompressedHeader : kPlainHeader; }
    // The packet as it stands (Length() bytes).
    const std::uint8_t* Packet() const { return m_Packet.data(); }
    // The records (Length() - HeaderSize() bytes).
    const std::uint8_t* Records() const { return m_Packet.data() + HeaderSize(); }
    std::size_t RecordBytes() const { return m_Length - HeaderSize(); }

    // The queue as a plain packet (command 0), whatever its kind.
    std::vector<std::uint8_t> PlainPacket() const;
    // The queue as a compressed packet (command 14): the zlib status of the
    // deflation (Z_OK on success; `packet` is then the packet to send).
    int CompressedPacket(std::vector<std::uint8_t>& packet) const;

  private:
    void WriteLengths();

    std::vector<std::uint8_t> m_Packet;
    bool m_Compressed = false;
    bool m_WantCompressed = false;
    std::uint16_t m_Capacity = kInitialCapacity;
    std::uint16_t m_Length = 0;
    std::uint16_t m_Count = 0;
    std::uint32_t m_NextSequenceId = 0;
    std::uint8_t m_CommandCode = 75;
    std::uint8_t m_SubsystemId = 11;
};
