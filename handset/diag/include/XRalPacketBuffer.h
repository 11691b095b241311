#pragma once
// CXRalPacketBuffer: the request and the response of one diagnostic exchange,
// 8,192 bytes each.
//
// Requests are built by appending little-endian values; an append that does
// not fit is dropped silently, by these exact rules: an 8-bit value only while
// the request is shorter than 8,191 bytes, a 16-bit value below 8,190, a
// 32-bit value below 8,188, a block of n bytes below 8,192 - n.
//
// Responses are read from their END backwards, since status words are the last
// fields of an answer: a read cursor of 0 is first set to the response length;
// a read of n bytes needs the cursor to be at least n, moves it back by n and
// takes the value at the new cursor. A read that does not fit fails and leaves
// the output unchanged.
//
// Reset fills the request with 0xAA and the response with 0xBB, empties the
// request and sets the response length to 8,192 and the cursor to 0.

#include <cstddef>
#include <cstdint>

class CXRalPacketBuffer {
  public:
    static constexpr std::uint16_t kSize = 8192;

    CXRalPacketBuffer() { Reset(); }

    void Reset();

    void AppendU8(std::uint8_t value);
    void AppendU16(std::uint16_t value);
    void AppendU32(std::uint32_t value);
    void AppendBytes(const void* bytes, std::size_t count);

    bool ReadU8(std::uint8_t& value);
    bool ReadU16(std::uint16_t& value);
    bool ReadU32(std::uint32_t& value);
    bool ReadBytes(void* bytes, std::size_t count);

    std::uint8_t* Request() { return m_Request; }
    const std::uint8_t* Request() const { return m_Request; }
    std::uint16_t RequestLength() const { return m_RequestLength; }
    // The response area (kSize bytes).
    std::uint8_t* Response() { return m_Response; }
    const std::uint8_t* Response() const { return m_Response; }
    std::uint16_t ResponseLength() const { return m_ResponseLength; }
    // The length of the answer an exchange left in the response area; the next
    // read starts again at its end.
    void SetResponseLength(std::uint16_t length);
    std::uint16_t ReadCursor() const { return m_ReadCursor; }

  private:
    bool TakeFromEnd(void* out, std::size_t count);

    std::uint8_t m_Request[kSize];
    std::uint8_t m_Response[kSize];
    std::uint16_t m_RequestLength;
    std::uint16_t m_ResponseLength;
    std::uint16_t m_ReadCursor;
};
