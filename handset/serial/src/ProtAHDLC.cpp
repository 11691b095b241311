#include "ProtAHDLC.h"

#include <array>
#include <cstring>

#include "SerialPort.h"
#include "kora/win32_time.h"

namespace {

constexpr std::array<std::uint16_t, 256> MakeFcsTable() {
    std::array<std::uint16_t, 256> table{};
    for (unsigned b = 0; b < 256; ++b) {
        unsigned v = b;
        for (int i = 0; i < 8; ++i)
            v = (v & 1) ? (v >> 1) ^ 0x8408u : v >> 1;
        table[b] = static_cast<std::uint16_t>(v);
    }
    return table;
}
constexpr std::array<std::uint16_t, 256> kFcsTable = MakeFcsTable();

inline bool NeedsEscape(std::uint8_t byte) {
    return byte == kHdlcFlag || byte == kHdlcEscape;
}

}  // namespace

std::uint16_t HdlcFcs16(std::uint16_t fcs, const std::uint8_t* bytes, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i)
        fcs = static_cast<std::uint16_t>((fcs >> 8) ^ kFcsTable[(fcs ^ bytes[i]) & 0xFF]);
    return fcs;
}

std::size_t HdlcEncodeFrame(const std::uint8_t* payload, std::size_t count, bool leadingFlag, std::uint8_t* out,
                            std::size_t capacity) {
    if (count > kHdlcMaxPayload)
        return 0;
    const std::size_t limit = capacity < kHdlcMaxFrame ? capacity : kHdlcMaxFrame;
    std::size_t n = 0;
    if (leadingFlag) {
        if (limit < 1)
            return 0;
        out[n++] = kHdlcFlag;
    }
    const std::uint16_t fcs = static_cast<std::uint16_t>(~HdlcFcs16(kHdlcFcsInit, payload, count));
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
    for (std::size_t i = 0; i < count; ++i) {
        if (!put(payload[i]))
            return 0;
    }
    if (!put(tail[0]) || !put(tail[1]) || n + 1 > limit)
        return 0;
    out[n++] = kHdlcFlag;
    return n;
}

bool HdlcIsAsynchronousCommand(std::uint8_t firstByte) {
    return firstByte == 0x10 || firstByte == 0x1F || firstByte == 0x60 || firstByte == 0x79 || firstByte == 0x92;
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
    for (std::size_t i = 0; i < count; ++i) {
        std::uint8_t byte = bytes[i];
        if (byte == kHdlcEscape) {
            m_Escape = true;
            continue;
        }
        if (byte == kHdlcFlag) {
            if (m_Escape) {
                // 7D 7E: the sender aborted the frame.
                m_Escape = false;
                if (m_Size > 0 && logging) {
                    log->Log(LOG_IO, "ERROR SYNC REC (%d bytes): %s", static_cast<int>(m_Size),
                               Dump(m_Packet, m_Size));
                }
                m_Size = 0;
                continue;
            }
            if (m_Size > 0)
                Complete(deliver);
            m_Size = 0;
            continue;
        }
        if (m_Escape) {
            m_Escape = false;
            byte ^= kHdlcEscapeXor;
        }
        if (m_Size == kHdlcMaxPartial) {
            if (logging) {
                log->Log(LOG_IO, "ERROR THREAD READ---NON-HDLC data (%d bytes), data is discarded",
                           static_cast<int>(m_Size));
            }
            m_Size = 0;
            continue;
        }
        m_Packet[m_Size++] = byte;
    }
}

void CHdlcDeframer::Complete(const Delivery& deliver) {
    DataLogFileHandler* log = m_Log.load();
    const bool logging = log != nullptr && log->IsLevelEnabled(LOG_IO);
    const int size = static_cast<int>(m_Size);
    bool allZero = true;
    for (std::size_t i = 0; i < m_Size && allZero; ++i)
        allZero = m_Packet[i] == 0;
    if (allZero) {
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
    if (HdlcFcs16(kHdlcFcsInit, m_Packet, m_Size) == kHdlcFcsGood) {
        deliver(m_Packet, size);
        if (logging)
            log->Log(LOG_IO, "SYNC REC (%d bytes): %s", size, Dump(m_Packet, m_Size));
    } else if (logging) {
        log->Log(LOG_IO, "ERROR SYNC REC (%d bytes): %s", size, Dump(m_Packet, m_Size));
    }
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

bool CProtAHDLC::Send(const std::uint8_t* bytes, std::uint32_t count, std::uint32_t timeoutMs, bool leadingFlag) {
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
    log->Log(LOG_RET_AHDLC, "CProtAHDLC::Send(_iALen=%d) ... %s", static_cast<int>(length), ok ? "OK" : "FAIL");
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
