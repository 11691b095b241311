/*
 * Little-endian helpers and the serial framing of the simulated handset: a payload is followed by
 * its 16-bit check sequence, byte-stuffed and closed with 0x7E. Encode builds a frame in one go,
 * while FrameReader takes bytes in pieces of any size and keeps its buffer, escape and overlong
 * state between calls to Feed. The reader also picks out bare AT lines, which come without
 * framing. Frames, lines and errors leave through the handlers.
 */
#include "kora_sim/handset_framing.h"

#include <algorithm>

namespace kora::sim {

void PutLe16(Bytes& bytes, std::uint16_t value) {
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

void PutLe32(Bytes& bytes, std::uint32_t value) {
    for (int i = 0; i < 4; ++i)
        bytes.push_back(static_cast<std::uint8_t>(value >> (8 * i)));
}

// at() makes a read past the end throw std::out_of_range, and GetLe32 gets the same check by
// reading through here.
std::uint16_t GetLe16(const Bytes& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(bytes.at(at) | (bytes.at(at + 1) << 8));
}

std::uint32_t GetLe32(const Bytes& bytes, std::size_t at) {
    return std::uint32_t{GetLe16(bytes, at)} | (std::uint32_t{GetLe16(bytes, at + 2)} << 16);
}

}  // namespace kora::sim

namespace kora::sim::hdlc {
namespace {

// Bit by bit, so the simulator does not share a table with anyone.
std::uint16_t FcsUpdate(std::uint16_t fcs, std::uint8_t byte) {
    fcs ^= byte;
    for (int bit = 0; bit < 8; ++bit)
        fcs = static_cast<std::uint16_t>((fcs & 1) != 0 ? (fcs >> 1) ^ 0x8408 : fcs >> 1);
    return fcs;
}

std::uint16_t FcsRun(const std::uint8_t* bytes, std::size_t count) {
    // Starts at all ones and leaves out the final complement: EndFrame needs this raw value, which
    // comes to 0xF0B8 when a frame's own check bytes are run through as well.
    std::uint16_t fcs = 0xFFFF;
    for (std::size_t i = 0; i < count; ++i)
        fcs = FcsUpdate(fcs, bytes[i]);
    return fcs;
}

void PutStuffed(Bytes& out, std::uint8_t byte) {
    if (byte == 0x7D || byte == 0x7E) {
        out.push_back(0x7D);
        out.push_back(static_cast<std::uint8_t>(byte ^ 0x20));
    } else {
        out.push_back(byte);
    }
}

bool IsAtLine(const Bytes& bytes) {
    if (bytes.size() < 3 || bytes[0] != 'A' || bytes[1] != 'T' || bytes.back() != '\r')
        return false;
    return std::all_of(bytes.begin(), bytes.end() - 1, [](std::uint8_t c) { return c >= 0x20 && c < 0x7F; });
}

}  // namespace

std::uint16_t Fcs(const std::uint8_t* bytes, std::size_t count) {
    return static_cast<std::uint16_t>(~FcsRun(bytes, count));
}

Bytes Encode(const Bytes& payload, bool leadingFlag, bool corruptFcs) {
    Bytes out;
    // Worst case: each payload byte and both check bytes stuffed to two, plus a flag at either
    // end.
    out.reserve(payload.size() * 2 + 6);
    if (leadingFlag)
        out.push_back(0x7E);
    for (std::uint8_t byte : payload)
        PutStuffed(out, byte);
    std::uint16_t fcs = Fcs(payload.data(), payload.size());
    if (corruptFcs)
        fcs = static_cast<std::uint16_t>(fcs ^ 0x5A5A);
    PutStuffed(out, static_cast<std::uint8_t>(fcs));
    PutStuffed(out, static_cast<std::uint8_t>(fcs >> 8));
    out.push_back(0x7E);
    return out;
}

void FrameReader::Reset() {
    m_Buffer.clear();
    m_Escape = false;
    m_Overlong = false;
}

void FrameReader::EndFrame(const Handlers& handlers) {
    if (m_Overlong) {
        if (handlers.error)
            handlers.error("overlong frame", {});
    } else if (m_Buffer.size() < 3) {
        // A frame needs its two check bytes and at least one payload byte.
        if (handlers.error)
            handlers.error("short frame", m_Buffer);
    } else if (FcsRun(m_Buffer.data(), m_Buffer.size()) != 0xF0B8) {
        if (handlers.error)
            handlers.error("bad FCS", m_Buffer);
    } else if (handlers.frame) {
        handlers.frame(Bytes(m_Buffer.begin(), m_Buffer.end() - 2));
    }
    Reset();
}

void FrameReader::Feed(const std::uint8_t* bytes, std::size_t count, const Handlers& handlers) {
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t byte = bytes[i];
        if (byte == 0x7E) {
            // A flag right after an escape aborts the frame. A flag with nothing collected before
            // it is skipped, so leading and repeated flags raise no error.
            if (m_Escape) {
                if (handlers.error)
                    handlers.error("aborted frame", m_Buffer);
                Reset();
            } else if (!m_Buffer.empty() || m_Overlong) {
                EndFrame(handlers);
            }
            continue;
        }
        if (byte == 0x7D) {
            m_Escape = true;
            continue;
        }
        std::uint8_t value = byte;
        if (m_Escape) {
            value = static_cast<std::uint8_t>(byte ^ 0x20);
            m_Escape = false;
        }
        if (m_Overlong)
            continue;
        if (m_Buffer.size() >= kMaxFrameBytes) {
            // Later bytes are dropped until the next flag, where EndFrame reports the frame once.
            m_Overlong = true;
            m_Buffer.clear();
            continue;
        }
        m_Buffer.push_back(value);
        // An AT line has no closing flag, so it is looked for at each carriage return and must
        // fill the buffer from its start.
        if (value == '\r' && IsAtLine(m_Buffer)) {
            if (handlers.atCommand)
                handlers.atCommand(std::string(m_Buffer.begin(), m_Buffer.end()));
            m_Buffer.clear();
        }
    }
}

}  // namespace kora::sim::hdlc
