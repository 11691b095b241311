#include "ProtAHDLC.h"

#include <array>
#include <cstring>

#include "SerialPort.h"
#include "kora/win32_time.h"

namespace {

// FCS tables: kFcs[0] is the RFC 1662 table; kFcs[k] carries a byte k
// positions further through the register, so sixteen bytes take sixteen
// lookups (one per byte) without a chain of sixteen dependent steps.
constexpr std::size_t kSlices = 16;
using FcsTables = std::array<std::array<std::uint16_t, 256>, kSlices>;

constexpr FcsTables MakeFcsTables() {
    FcsTables tables{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = b;
        for (int i = 0; i < 8; ++i)
            v = (v & 1) ? (v >> 1) ^ 0x8408u : v >> 1;
        tables[0][b] = static_cast<std::uint16_t>(v);
    }
    for (std::size_t k = 1; k < kSlices; ++k) {
        for (unsigned b = 0; b < 256; ++b) {
            const std::uint16_t previous = tables[k - 1][b];
            tables[k][b] = static_cast<std::uint16_t>((previous >> 8) ^ tables[0][previous & 0xFF]);
        }
    }
    return tables;
}
constexpr FcsTables kFcs = MakeFcsTables();

inline bool NeedsEscape(std::uint8_t byte) {
    return byte == kHdlcFlag || byte == kHdlcEscape;
}

// Each byte as it goes on the wire: one byte, or 7D and the byte XOR 0x20.
struct StuffedByte {
    std::uint8_t bytes[2];
    std::uint8_t length;
};
constexpr std::array<StuffedByte, 256> MakeStuffing() {
    std::array<StuffedByte, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        const auto byte = static_cast<std::uint8_t>(b);
        table[b] = byte == kHdlcFlag || byte == kHdlcEscape
                       ? StuffedByte{{kHdlcEscape, static_cast<std::uint8_t>(byte ^ kHdlcEscapeXor)}, 2}
                       : StuffedByte{{byte, 0}, 1};
    }
    return table;
}
constexpr std::array<StuffedByte, 256> kStuffing = MakeStuffing();

inline std::uint64_t Load64(const std::uint8_t* at) {
    std::uint64_t value;
    std::memcpy(&value, at, sizeof value);
    return value;
}

// True when one of the eight bytes is 0x7D or 0x7E.
inline bool HasFlagOrEscape(std::uint64_t v) {
    constexpr std::uint64_t kOnes = 0x0101010101010101ull;
    constexpr std::uint64_t kHighs = 0x8080808080808080ull;
    const std::uint64_t a = v ^ (kOnes * kHdlcFlag);
    const std::uint64_t b = v ^ (kOnes * kHdlcEscape);
    return (((a - kOnes) & ~a) | ((b - kOnes) & ~b)) & kHighs;
}

// The FCS run, inlined into the framer and the de-framer.
inline __attribute__((always_inline)) std::uint16_t FcsRun(std::uint16_t fcs, const std::uint8_t* bytes,
                                                           std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const std::uint8_t* p = bytes + i;
        const unsigned x = unsigned{fcs} ^ (unsigned{p[0]} | (unsigned{p[1]} << 8));
        const unsigned a = kFcs[15][x & 0xFF] ^ kFcs[14][x >> 8] ^ kFcs[13][p[2]] ^ kFcs[12][p[3]] ^
                           kFcs[11][p[4]] ^ kFcs[10][p[5]] ^ kFcs[9][p[6]] ^ kFcs[8][p[7]];
        const unsigned b = kFcs[7][p[8]] ^ kFcs[6][p[9]] ^ kFcs[5][p[10]] ^ kFcs[4][p[11]] ^ kFcs[3][p[12]] ^
                           kFcs[2][p[13]] ^ kFcs[1][p[14]] ^ kFcs[0][p[15]];
        fcs = static_cast<std::uint16_t>(a ^ b);
    }
    for (; i + 8 <= count; i += 8) {
        const std::uint8_t* p = bytes + i;
        const unsigned x = unsigned{fcs} ^ (unsigned{p[0]} | (unsigned{p[1]} << 8));
        fcs = static_cast<std::uint16_t>(kFcs[7][x & 0xFF] ^ kFcs[6][x >> 8] ^ kFcs[5][p[2]] ^ kFcs[4][p[3]] ^
                                         kFcs[3][p[4]] ^ kFcs[2][p[5]] ^ kFcs[1][p[6]] ^ kFcs[0][p[7]]);
    }
    if (i + 4 <= count) {
        const std::uint8_t* p = bytes + i;
        const unsigned x = unsigned{fcs} ^ (unsigned{p[0]} | (unsigned{p[1]} << 8));
        fcs = static_cast<std::uint16_t>(kFcs[3][x & 0xFF] ^ kFcs[2][x >> 8] ^ kFcs[1][p[2]] ^ kFcs[0][p[3]]);
        i += 4;
    }
    if (i + 2 <= count) {
        const unsigned x = unsigned{fcs} ^ (unsigned{bytes[i]} | (unsigned{bytes[i + 1]} << 8));
        fcs = static_cast<std::uint16_t>(kFcs[1][x & 0xFF] ^ kFcs[0][x >> 8]);
        i += 2;
    }
    if (i < count)
        fcs = static_cast<std::uint16_t>((fcs >> 8) ^ kFcs[0][(unsigned{fcs} ^ bytes[i]) & 0xFFu]);
    return fcs;
}

}  // namespace

std::uint16_t HdlcFcs16(std::uint16_t fcs, const std::uint8_t* bytes, std::size_t count) {
    return FcsRun(fcs, bytes, count);
}

std::size_t HdlcEncodeFrame(const std::uint8_t* payload, std::size_t count, bool leadingFlag,
                            std::uint8_t* out, std::size_t capacity) {
    if (count > kHdlcMaxPayload)
        return 0;
    const std::size_t limit = capacity < kHdlcMaxFrame ? capacity : kHdlcMaxFrame;
    std::size_t n = 0;
    if (leadingFlag) {
        if (limit < 1)
            return 0;
        out[n++] = kHdlcFlag;
    }
    const std::uint16_t fcs = static_cast<std::uint16_t>(~FcsRun(kHdlcFcsInit, payload, count));
    const std::uint8_t tail[2] = {static_cast<std::uint8_t>(fcs), static_cast<std::uint8_t>(fcs >> 8)};
    auto put = [&](std::uint8_t byte) {
        if (NeedsEscape(byte)) {
            if (n + 2 > limit)
                return false;
            out[n++] = kHdlcEscape;
            out[n++] = static_cast<std::uint8_t>(byte ^ kHdlcEscapeXor);
        } else {
            if (n + 1 > limit)
                return false;
            out[n++] = byte;
        }
        return true;
    };
    std::size_t i = 0;
    // While even a payload of nothing but escapes fits, no byte needs a check.
    const bool roomy = n + 2 * count + 5 <= limit;
    while (i < count) {
        // Eight bytes with nothing to escape go out as they are.
        if (i + 8 <= count && (roomy || n + 8 <= limit)) {
            const std::uint64_t word = Load64(payload + i);
            if (!HasFlagOrEscape(word)) {
                std::memcpy(out + n, &word, 8);
                n += 8;
                i += 8;
                continue;
            }
        }
        const std::size_t stop = count - i < 8 ? count : i + 8;
        if (roomy) {
            // Without branches: write both table bytes, keep what the byte needs.
            for (; i < stop; ++i) {
                const StuffedByte& stuffed = kStuffing[payload[i]];
                std::memcpy(out + n, stuffed.bytes, 2);
                n += stuffed.length;
            }
        } else {
            for (; i < stop; ++i) {
                if (!put(payload[i]))
                    return 0;
            }
        }
    }
    if (!put(tail[0]) || !put(tail[1]) || n + 1 > limit)
        return 0;
    out[n++] = kHdlcFlag;
    return n;
}

bool HdlcIsAsynchronousCommand(std::uint8_t firstByte) {
    return firstByte == 0x10 || firstByte == 0x1F || firstByte == 0x60 || firstByte == 0x79 ||
           firstByte == 0x92;
}

// ---------------------------------------------------------------------------
// CHdlcDeframer

void CHdlcDeframer::Reset() {
    m_Size = 0;
    m_Escape = false;
}

const char* CHdlcDeframer::Dump(const std::uint8_t* bytes, std::size_t count) {
    return m_DumpArea.Dump(bytes, static_cast<int>(count));
}

void CHdlcDeframer::Consume(const std::uint8_t* bytes, std::size_t count, const Delivery& deliver) {
    DataLogFileHandler* log = m_Log.load();
    const bool logging = log != nullptr && log->IsLevelEnabled(LOG_IO);
    // The state lives in locals while bytes are stored (a byte store could
    // alias the members) and goes back before anything else sees it.
    std::uint8_t* const packet = m_Packet;
    std::size_t size = m_Size;
    bool escape = m_Escape;
    auto append = [&](std::uint8_t byte) {
        if (size == kHdlcMaxPartial) {
            if (logging) {
                log->Log(LOG_IO, "ERROR THREAD READ---NON-HDLC data (%d bytes), data is discarded",
                         static_cast<int>(size));
            }
            size = 0;
            return;
        }
        packet[size++] = byte;
    };
    std::size_t i = 0;
    while (i < count) {
        // Runs of eight ordinary bytes are copied whole.
        if (!escape && i + 8 <= count && size + 8 <= kHdlcMaxPartial) {
            const std::uint64_t word = Load64(bytes + i);
            if (!HasFlagOrEscape(word)) {
                std::memcpy(packet + size, &word, 8);
                size += 8;
                i += 8;
                continue;
            }
        }
        // Byte by byte up to the next word; with room for all of them in the
        // partial packet no byte needs the overflow check.
        const std::size_t stop = count - i < 8 ? count : i + 8;
        const bool room = size + (stop - i) <= kHdlcMaxPartial;
        for (; i < stop; ++i) {
            const std::uint8_t byte = bytes[i];
            if (!NeedsEscape(byte)) {
                const std::uint8_t value = escape ? static_cast<std::uint8_t>(byte ^ kHdlcEscapeXor) : byte;
                escape = false;
                if (room)
                    packet[size++] = value;
                else
                    append(value);
                continue;
            }
            if (byte == kHdlcEscape) {
                // Pairs 7D xx are taken in one loop, as many as follow.
                std::size_t j = i;
                while (j + 1 < count && bytes[j] == kHdlcEscape && !NeedsEscape(bytes[j + 1]) &&
                       size < kHdlcMaxPartial) {
                    packet[size++] = static_cast<std::uint8_t>(bytes[j + 1] ^ kHdlcEscapeXor);
                    j += 2;
                }
                escape = false;
                if (j > i) {
                    i = j - 1;
                } else if (i + 1 < count && !NeedsEscape(bytes[i + 1])) {
                    append(static_cast<std::uint8_t>(bytes[++i] ^
                                                     kHdlcEscapeXor));  // the partial packet is full
                } else {
                    escape = true;
                }
                continue;
            }
            if (escape) {
                // 7D 7E: the sender aborted the frame.
                escape = false;
                if (size > 0 && logging)
                    log->Log(LOG_IO, "ERROR SYNC REC (%d bytes): %s", static_cast<int>(size),
                             Dump(packet, size));
            } else if (size > 0) {
                m_Size = size;
                Complete(deliver);
            }
            size = 0;
        }
    }
    m_Size = size;
    m_Escape = escape;
}

namespace {

// How many of the `zeros` 0x00 bytes that open a packet are line noise: the
// fewest whose removal leaves a packet with a good FCS, else all of them when
// what follows is asynchronous traffic (delivered unchecked), else 0.
//
// The FCS is linear: run from a state s over bytes R it gives
// T^|R|(s) ^ run(0, R), and T^n(s) is the run from s over n zeros. The packet
// that keeps i of its zeros therefore checks good when
// run(init, i + |R| zeros) ^ run(0, R) is the good value, so one walk over
// zeros from the initial value tries every i; the cost is that of the packet,
// not of the packet times its zeros.
std::size_t NoiseZeros(const std::uint8_t* packet, std::size_t size, std::size_t zeros) {
    const std::uint8_t* rest = packet + zeros;
    const std::size_t restSize = size - zeros;
    const std::uint16_t restRun = FcsRun(0, rest, restSize);
    std::uint16_t state = kHdlcFcsInit;
    for (std::size_t n = 0; n < restSize; ++n)
        state = static_cast<std::uint16_t>((state >> 8) ^ kFcs[0][state & 0xFFu]);
    std::size_t drop = 0;
    for (std::size_t kept = 0; kept < zeros; ++kept) {
        if (static_cast<std::uint16_t>(state ^ restRun) == kHdlcFcsGood)
            drop = zeros - kept;  // the last match keeps the most zeros
        state = static_cast<std::uint16_t>((state >> 8) ^ kFcs[0][state & 0xFFu]);
    }
    if (drop == 0 && HdlcIsAsynchronousCommand(rest[0]))
        drop = zeros;
    return drop;
}

}  // namespace

void CHdlcDeframer::Complete(const Delivery& deliver) {
    DataLogFileHandler* log = m_Log.load();
    const bool logging = log != nullptr && log->IsLevelEnabled(LOG_IO);
    const int size = static_cast<int>(m_Size);
    std::size_t zeros = 0;
    while (zeros < m_Size && m_Packet[zeros] == 0)
        ++zeros;
    if (zeros == m_Size) {
        if (logging)
            log->Log(LOG_IO, "Packet is being erased because it is all zeros");
        return;
    }
    if (HdlcIsAsynchronousCommand(m_Packet[0])) {
        deliver(m_Packet, size);
        return;
    }
    if (m_Size == kHdlcMaxPartial) {
        if (logging) {
            log->Log(LOG_IO, "Maximum Packet Size reached, %d bytes, suspected invalid packet is skipped",
                     static_cast<int>(kHdlcMaxPartial));
        }
        return;
    }
    if (FcsRun(kHdlcFcsInit, m_Packet, m_Size) == kHdlcFcsGood) {
        deliver(m_Packet, size);
        if (logging)
            log->Log(LOG_IO, "SYNC REC (%d bytes): %s", size, Dump(m_Packet, m_Size));
        return;
    }
    // Zeros of line noise wait for the next block like the first zeros of a
    // version answer would, and so end up glued in front of the frame that
    // follows them: a frame that fails its check with them is tried without.
    const std::size_t noise = zeros > 0 ? NoiseZeros(m_Packet, m_Size, zeros) : 0;
    if (noise > 0) {
        const std::uint8_t* frame = m_Packet + noise;
        const std::size_t frameSize = m_Size - noise;
        if (logging)
            log->Log(LOG_IO, "%d zero bytes of line noise ahead of a frame are dropped", static_cast<int>(noise));
        deliver(frame, static_cast<int>(frameSize));
        if (logging && !HdlcIsAsynchronousCommand(frame[0]))
            log->Log(LOG_IO, "SYNC REC (%d bytes): %s", static_cast<int>(frameSize), Dump(frame, frameSize));
        return;
    }
    if (logging)
        log->Log(LOG_IO, "ERROR SYNC REC (%d bytes): %s", size, Dump(m_Packet, m_Size));
}

// ---------------------------------------------------------------------------
// CProtAHDLC

bool CProtAHDLC::BindPort(CSerialPort* port) {
    if (port == nullptr)
        return false;
    m_Port = port;
    return true;
}

void CProtAHDLC::SetLog(DataLogFileHandler* log) {
    m_Log.store(log);
    if (m_Port != nullptr)
        m_Port->SetLog(log);
}

bool CProtAHDLC::SetLeadingFlag(bool leadingFlag) {
    const bool previous = m_LeadingFlag;
    m_LeadingFlag = leadingFlag;
    return previous;
}

void CProtAHDLC::SetMode(std::int32_t mode) {
    m_Mode = mode;
}

bool CProtAHDLC::Send(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t timeoutMs,
                      bool leadingFlag) {
    DataLogFileHandler* log = m_Log.load();
    if (m_Port == nullptr || log == nullptr)
        return false;
    log->Log(LOG_FN_AHDLC, "CProtAHDLC::Send(iSize=%d, iTimeout=%d)", static_cast<int>(count),
             static_cast<int>(timeoutMs));
    if (count >= kHdlcMaxPayload + 1 || (bytes == nullptr && count > 0)) {
        log->Log(LOG_INF_AHDLC, "Error. String size exceeds maximum buffer size.");
        return false;
    }
    std::uint8_t frame[kHdlcMaxFrame];
    std::size_t length;
    if (m_Mode == 0) {
        length = HdlcEncodeFrame(bytes, count, m_LeadingFlag || leadingFlag, frame, sizeof frame);
        if (length == 0) {
            log->Log(LOG_INF_AHDLC, "Error. String size exceeds maximum buffer size.");
            return false;
        }
    } else {
        length = count;
        if (count > 0)
            std::memcpy(frame, bytes, count);
    }
    const std::uint32_t written = m_Port->Send(frame, static_cast<std::uint32_t>(length));
    const bool ok = written == length;
    log->Log(LOG_RET_AHDLC, "CProtAHDLC::Send(_iALen=%d) ... %s", static_cast<int>(length),
             ok ? "OK" : "FAIL");
    return ok;
}

bool CProtAHDLC::Receive(std::uint8_t* buffer, std::uint32_t& size, std::uint32_t timeoutMs) {
    DataLogFileHandler* log = m_Log.load();
    if (m_Port == nullptr || buffer == nullptr) {
        size = 0;
        return false;
    }
    std::memset(buffer, 0xFF, size);
    const DWORD start = GetTickCount();
    size = m_Port->Receive(buffer, size);
    if (size == 0) {
        if (log != nullptr)
            log->Log(LOG_INF_AHDLC, "Device received 0 bytes");
        return false;
    }
    if (timeoutMs != 0 && TickDiff(GetTickCount(), start) > timeoutMs && log != nullptr)
        log->Log(LOG_INF_AHDLC, "Timeout = %d ms", static_cast<int>(timeoutMs));
    return true;
}

bool CProtAHDLC::FlushPhoneBuffer() {
    DataLogFileHandler* log = m_Log.load();
    if (m_Port == nullptr)
        return false;
    if (log != nullptr)
        log->Log(LOG_FN_AHDLC, "CProtAHDLC::FlushPhoneBuffer()");
    const std::uint8_t flag = kHdlcFlag;
    m_Port->Send(&flag, 1);
    return true;
}

bool CProtAHDLC::Data2DM(std::uint8_t baudRateMask) {
    DataLogFileHandler* log = m_Log.load();
    if (log != nullptr)
        log->Log(LOG_FN_AHDLC, "CProtAHDLC::Data2DM(baudrate_mask=%d)", baudRateMask);
    if (m_Port == nullptr)
        return false;
    std::int32_t rates[2];
    int rateCount = 0;
    if (baudRateMask & 0x01)
        rates[rateCount++] = 19200;
    if (baudRateMask & 0x04)
        rates[rateCount++] = 115200;
    if (rateCount == 0)
        return false;

    const std::uint32_t previousRate = m_Mode == 0 ? m_Port->GetBaudRate() : 0;
    static constexpr std::uint8_t kCommand[9] = {'A', 'T', '$', 'V', 'N', 'D', 'M', 'G', '\r'};
    bool seen = false;
    for (int r = 0; r < rateCount && !seen; ++r) {
        m_Port->SetBaudRate(rates[r]);
        m_Port->FlushPCBuffer();
        FlushPhoneBuffer();
        for (int attempt = 0; attempt < 2 && !seen; ++attempt) {
            m_Port->Send(kCommand, sizeof kCommand);
            const DWORD written = GetTickCount();
            std::uint8_t answer[20];
            std::uint32_t filled = 0;
            while (!seen && filled < sizeof answer && TickDiff(GetTickCount(), written) < 200) {
                const std::uint32_t got = m_Port->Receive(answer + filled, sizeof answer - filled);
                for (std::uint32_t i = 0; i < got && !seen; ++i)
                    seen = answer[filled + i] == 'K';
                filled += got;
                if (got == 0 && !seen)
                    Sleep(1);
            }
        }
    }
    if (m_Mode == 0 && previousRate != 0)
        m_Port->SetBaudRate(static_cast<std::int32_t>(previousRate));
    m_Port->FlushPCBuffer();
    FlushPhoneBuffer();
    m_Port->FlushPCBuffer();
    if (!seen)
        return false;
    Sleep(50);
    return true;
}
