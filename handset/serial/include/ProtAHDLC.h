#pragma once
// Asynchronous HDLC framing of diagnostic packets, both directions.
//
// A frame is [0x7E] stuff(payload, FCS low, FCS high) 0x7E:
//  * the leading flag only when the object's setting or the caller asks;
//  * payload 0 to 16,381 bytes; the whole frame at most 16,384 bytes;
//  * FCS-16 of RFC 1662 (reflected polynomial 0x8408, table-driven), initial
//    0xFFFF, complemented at the end, low byte first; a frame is good when the
//    FCS run over payload and FCS ends at 0xF0B8;
//  * only 0x7D and 0x7E are escaped, as 7D 5D and 7D 5E.
// In raw mode (framing mode not 0) the payload is written unchanged.
//
// The de-framer (CHdlcDeframer) runs on the receive thread over each block read
// and keeps a partial packet of at most 13,310 bytes between blocks:
//  * packets starting 0x10, 0x1F, 0x60, 0x79 or 0x92 (asynchronous traffic) are
//    delivered without an FCS check; other packets need a good FCS; every
//    packet is delivered with its two FCS bytes;
//  * a 13,311th byte before a flag discards the partial packet; a complete
//    non-asynchronous packet of 13,310 bytes is dropped;
//  * a flag that follows an escape byte ends an aborted frame: it is dropped
//    (logged as a bad frame) and the escape does not reach the next frame;
//  * a packet that a flag ends and whose bytes are all 0x00 is erased; zero
//    bytes at the end of a block wait for the next block, so a packet that
//    merely starts with zeros (a version answer) survives a block cut;
//  * zeros of line noise that waited that way end up in front of the next
//    frame: a packet that opens with zeros and fails its FCS is delivered
//    without the fewest of them that leave a good FCS (or without all of them
//    when asynchronous traffic follows), logged as noise; a version answer
//    behind noise keeps its own zeros.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>

#include "DataLogFileHandler.h"

class CSerialPort;

inline constexpr std::uint8_t kHdlcFlag = 0x7E;
inline constexpr std::uint8_t kHdlcEscape = 0x7D;
inline constexpr std::uint8_t kHdlcEscapeXor = 0x20;
inline constexpr std::size_t kHdlcMaxPayload = 16381;
inline constexpr std::size_t kHdlcMaxFrame = 16384;
inline constexpr std::size_t kHdlcMaxPartial = 13310;
inline constexpr std::uint16_t kHdlcFcsInit = 0xFFFF;
inline constexpr std::uint16_t kHdlcFcsGood = 0xF0B8;

// Runs the FCS over `count` bytes from `fcs` on (not complemented).
std::uint16_t HdlcFcs16(std::uint16_t fcs, const std::uint8_t* bytes, std::size_t count);

// Builds the frame of `count` payload bytes into `out` (room for `capacity`
// bytes); returns the frame length, or 0 when the payload is longer than
// 16,381 bytes or the frame would not fit in min(capacity, 16,384) bytes.
std::size_t HdlcEncodeFrame(const std::uint8_t* payload, std::size_t count, bool leadingFlag,
                            std::uint8_t* out, std::size_t capacity);

// True for the first bytes whose packets skip the FCS check.
bool HdlcIsAsynchronousCommand(std::uint8_t firstByte);

class CHdlcDeframer {
  public:
    // Receives each complete packet (FCS bytes included).
    using Delivery = std::function<void(const std::uint8_t* packet, int size)>;

    CHdlcDeframer() = default;
    CHdlcDeframer(const CHdlcDeframer&) = delete;
    CHdlcDeframer& operator=(const CHdlcDeframer&) = delete;

    void SetLog(DataLogFileHandler* log) { m_Log.store(log); }
    // Consumes one block read from the port.
    void Consume(const std::uint8_t* bytes, std::size_t count, const Delivery& deliver);
    // Forgets the partial packet and a pending escape.
    void Reset();
    std::size_t PartialSize() const { return m_Size; }
    bool EscapePending() const { return m_Escape; }

  private:
    void Complete(const Delivery& deliver);
    const char* Dump(const std::uint8_t* bytes, std::size_t count);

    std::uint8_t m_Packet[kHdlcMaxPartial] = {};
    std::size_t m_Size = 0;
    bool m_Escape = false;
    std::atomic<DataLogFileHandler*> m_Log{nullptr};
    HexDumpArea m_DumpArea;
};

class CProtAHDLC {
  public:
    CProtAHDLC() = default;
    virtual ~CProtAHDLC() = default;
    CProtAHDLC(const CProtAHDLC&) = delete;
    CProtAHDLC& operator=(const CProtAHDLC&) = delete;

    // Switches a handset from AT-command mode to diagnostic mode: "AT$VNDMG\r"
    // at 19,200 baud (mask bit 0) and then 115,200 baud (bit 2), up to two
    // attempts each, waiting up to 200 ms for a 'K'; true when one came.
    virtual bool Data2DM(std::uint8_t baudRateMask);
    // Writes one 0x7E; false when no port is bound.
    virtual bool FlushPhoneBuffer();
    // Stores the leading-flag setting; returns the previous one.
    virtual bool SetLeadingFlag(bool leadingFlag);
    // 0 = HDLC framing, anything else = raw.
    virtual void SetMode(std::int32_t mode);
    // Frames (or copies, in raw mode) and writes one packet; true when the port
    // took every byte. The time-out is only logged.
    virtual bool Send(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t timeoutMs,
                      bool leadingFlag);
    // Reads what the port holds into `buffer` (filled with 0xFF first); `size`
    // is the room in, the count out; false when nothing came.
    virtual bool Receive(std::uint8_t* buffer, std::uint32_t& size, std::uint32_t timeoutMs);

    bool BindPort(CSerialPort* port);
    void SetLog(DataLogFileHandler* log);
    std::int32_t GetMode() const { return m_Mode; }
    bool GetLeadingFlag() const { return m_LeadingFlag; }

  private:
    bool m_LeadingFlag = false;
    CSerialPort* m_Port = nullptr;
    std::atomic<DataLogFileHandler*> m_Log{nullptr};
    std::int32_t m_Mode = 0;
};
