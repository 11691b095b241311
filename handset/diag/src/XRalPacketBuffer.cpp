/*
 * Builds a request front to back and reads a response back to front, in two fixed arrays with
 * separate lengths. Appends that do not fit leave the request unchanged without telling the
 * caller. Reads share one cursor, so the last field of the response must be asked for first.
 */
#include "XRalPacketBuffer.h"

#include <cstring>

#include "XRalLittleEndian.h"

void CXRalPacketBuffer::Reset() {
    std::memset(m_Request, 0xAA, sizeof m_Request);
    std::memset(m_Response, 0xBB, sizeof m_Response);
    m_RequestLength = 0;
    m_ResponseLength = kSize;
    m_ReadCursor = 0;
}

void CXRalPacketBuffer::AppendU8(std::uint8_t value) {
    // The strict bound keeps the request at kSize - 1 bytes or fewer, as in the other appends.
    if (m_RequestLength < kSize - 1)
        m_Request[m_RequestLength++] = value;
}

void CXRalPacketBuffer::AppendU16(std::uint16_t value) {
    if (m_RequestLength < kSize - 2) {
        XRalPutLe16(m_Request + m_RequestLength, value);
        m_RequestLength = static_cast<std::uint16_t>(m_RequestLength + 2);
    }
}

void CXRalPacketBuffer::AppendU32(std::uint32_t value) {
    if (m_RequestLength < kSize - 4) {
        XRalPutLe32(m_Request + m_RequestLength, value);
        m_RequestLength = static_cast<std::uint16_t>(m_RequestLength + 4);
    }
}

void CXRalPacketBuffer::AppendBytes(const void* bytes, std::size_t count) {
    // Testing count first keeps kSize - count from wrapping below zero.
    if (count > kSize || m_RequestLength >= kSize - count)
        return;
    if (count > 0)
        std::memcpy(m_Request + m_RequestLength, bytes, count);
    m_RequestLength = static_cast<std::uint16_t>(m_RequestLength + count);
}

void CXRalPacketBuffer::SetResponseLength(std::uint16_t length) {
    m_ResponseLength = length > kSize ? kSize : length;
    // Zero makes the next read start from the new end.
    m_ReadCursor = 0;
}

bool CXRalPacketBuffer::TakeFromEnd(void* out, std::size_t count) {
    // With length 10, ReadU16 takes bytes 8 and 9, then ReadU32 takes 4 to 7.
    if (m_ReadCursor == 0)
        m_ReadCursor = m_ResponseLength;
    // A short read leaves the cursor and the output untouched.
    if (m_ReadCursor < count)
        return false;
    m_ReadCursor = static_cast<std::uint16_t>(m_ReadCursor - count);
    if (count > 0)
        std::memcpy(out, m_Response + m_ReadCursor, count);
    return true;
}

bool CXRalPacketBuffer::ReadU8(std::uint8_t& value) {
    return TakeFromEnd(&value, 1);
}

bool CXRalPacketBuffer::ReadU16(std::uint16_t& value) {
    std::uint8_t bytes[2];
    if (!TakeFromEnd(bytes, 2))
        return false;
    value = XRalGetLe16(bytes);
    return true;
}

bool CXRalPacketBuffer::ReadU32(std::uint32_t& value) {
    std::uint8_t bytes[4];
    if (!TakeFromEnd(bytes, 4))
        return false;
    value = XRalGetLe32(bytes);
    return true;
}

bool CXRalPacketBuffer::ReadBytes(void* bytes, std::size_t count) {
    return TakeFromEnd(bytes, count);
}
