/*
 * Takes raw handset packets, decodes some of them into log lines and stored reports, and sorts
 * them into queues for other code to read. HandleEvent is the way in: it strips a 0x98 wrapper,
 * passes log packets to the sequencer store or the technology log handlers, expands 0x79 debug
 * texts through ParseExtendedMessage, and splits 0x60 event reports into records. It then picks a
 * queue from the outer first byte: the asynchronous one, gated by the phone logging state, or the
 * response one. The sequencer store is a list in order of age plus a map into it, both guarded by
 * m_StoreLock.
 */
#include "XRalEventListener.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <string>

#include "EventNames.h"

namespace {

// A packet with this log code carries a second identifier at byte 16. The pair 0x117C and 17
// selects the sequencer store; other 0x117C logs go to the technology handlers.
constexpr std::uint16_t kFtmLogCode = 0x117C;
constexpr std::uint16_t kFtmLogSequencer = 17;
// Logged in place of an event id when an event runs past the end of its report. Ids taken from a
// packet are 12 bits wide, at most 4095, so neither this number nor 9999 can clash with one.
constexpr int kUnmatchedPayloadEvent = 9998;
constexpr int kEventExceptionEvent = 9999;

std::uint16_t U16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
std::uint32_t U32(const std::uint8_t* at) {
    // The bytes are widened before they are shifted, since at[3] << 24 on a promoted int could run
    // into the sign bit.
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}

// Length of a NUL-terminated text that starts at `text` and must end before
// `end`; -1 when no NUL comes first.
long TextLength(const std::uint8_t* text, const std::uint8_t* end) {
    const void* nul = std::memchr(text, 0, static_cast<std::size_t>(end - text));
    return nul == nullptr ? -1 : static_cast<const std::uint8_t*>(nul) - text;
}

// One conversion of a device-supplied format, checked: what printf needs and
// how the 32-bit argument is to be narrowed.
struct Conversion {
    std::string spec;  // "%" flags width precision [h|hh] conversion
    int lengthBits = 32;
    bool isSigned = false;
};

// Expands `format` with the ten 32-bit arguments; false for anything that is
// not an integer or character conversion (or %%) and for more conversions than
// arguments;
// false with `tooLong` set when the output grows beyond `limit` characters.
bool ExpandIntegerFormat(const char* format, const std::uint32_t (&arguments)[10], std::string& out,
                         std::size_t limit, bool& tooLong) {
    tooLong = false;
    out.clear();
    std::size_t next = 0;
    for (const char* p = format; *p != '\0';) {
        if (*p != '%') {
            out.push_back(*p++);
            continue;
        }
        ++p;
        if (*p == '%') {
            out.push_back('%');
            ++p;
            continue;
        }
        Conversion c;
        c.spec = "%";
        bool onlyLeftFlag = true;  // what %c takes: C leaves the other flags undefined for it
        // strchr also finds the NUL that ends its list, so the end of the format has to be tested
        // first. Zeros here are taken as flags: in %010d the first 0 is a flag and 10 is the
        // width.
        while (*p != '\0' && std::strchr("-+ #0", *p) != nullptr) {
            onlyLeftFlag = onlyLeftFlag && *p == '-';
            c.spec.push_back(*p++);
        }
        int digits = 0;
        while (*p >= '0' && *p <= '9') {
            // Four digits cap width and precision at 9999. The longest number is then 10001
            // characters, 9999 digits with a 0x prefix, which fits in piece. A * is refused
            // further down, so no width is taken from an argument.
            if (++digits > 4)
                return false;
            c.spec.push_back(*p++);
        }
        const bool precision = *p == '.';
        if (precision) {
            c.spec.push_back(*p++);
            digits = 0;
            while (*p >= '0' && *p <= '9') {
                if (++digits > 4)
                    return false;
                c.spec.push_back(*p++);
            }
        }
        // One character, the low byte of its argument, as the handset's own
        // printf prints it (a zero byte ends the text there, as it would).
        const bool character = *p == 'c';
        if (character && (!onlyLeftFlag || precision))
            return false;
        if (p[0] == 'h' && p[1] == 'h') {
            c.lengthBits = 8;
            c.spec += "hh";
            p += 2;
        } else if (p[0] == 'h') {
            c.lengthBits = 16;
            c.spec += "h";
            ++p;
        } else if (p[0] == 'l' && p[1] != 'l') {
            // The l is left out of the spec because the value is handed over as an int, which a
            // host with a 64-bit long would read wrongly. In %lld neither l is skipped, so the
            // conversion test refuses it.
            ++p;  // long is 32 bits wide on the handset
        }
        // (%hc, %hhc and %lc are no conversions of this list.)
        if (*p == '\0' || std::strchr(character ? "c" : "diuoxX", *p) == nullptr)
            return false;
        c.isSigned = *p == 'd' || *p == 'i';
        c.spec.push_back(*p++);
        if (next >= 10)
            return false;
        const std::uint32_t raw = arguments[next++];
        char piece[16384];
        int n;
        // The conversion was put together above from checked pieces only.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
        if (character) {
            n = std::snprintf(piece, sizeof piece, c.spec.c_str(), static_cast<int>(static_cast<unsigned char>(raw)));
        } else if (c.isSigned) {
            // Narrowing follows the length given in the format: 0x000001FF under %hhd keeps 0xFF
            // and prints -1, under %hd it prints 511, and under %hhu 255.
            const int value = c.lengthBits == 8    ? static_cast<int>(static_cast<signed char>(raw))
                              : c.lengthBits == 16 ? static_cast<int>(static_cast<short>(raw))
                                                   : static_cast<int>(static_cast<std::int32_t>(raw));
            n = std::snprintf(piece, sizeof piece, c.spec.c_str(), value);
        } else {
            const unsigned value = c.lengthBits == 8 ? static_cast<unsigned>(static_cast<unsigned char>(raw))
                                   : c.lengthBits == 16
                                       ? static_cast<unsigned>(static_cast<unsigned short>(raw))
                                       : static_cast<unsigned>(raw);
            n = std::snprintf(piece, sizeof piece, c.spec.c_str(), value);
        }
#pragma GCC diagnostic pop
        if (n < 0)
            return false;
        // snprintf returns the length it wanted, not the length it wrote, so the count is held to
        // what piece can contain. Appending by count keeps a zero byte from %c inside out.
        out.append(piece, std::min<std::size_t>(static_cast<std::size_t>(n), sizeof piece - 1));
        if (out.size() > limit) {
            tooLong = true;
            return false;
        }
    }
    // The test in the loop runs after a conversion, so literal text behind the last one is
    // measured here.
    if (out.size() > limit) {
        tooLong = true;
        return false;
    }
    return true;
}

}  // namespace

// Unpacks a 0x79 packet: a 20-byte header, up to ten 32-bit arguments, then the format and the
// file name, both NUL-terminated. With 2 arguments the format starts at byte 28. The parts are
// checked in that order and the first bad one ends the parse with false, leaving message partly
// filled. log may be null. An exception, such as a failed allocation while expanding, also ends in
// false.
bool ParseExtendedMessage(const std::uint8_t* packet, std::size_t length, XRalDebugMessage& message,
                          DataLogFileHandler* log) {
    // The text copies below write no terminating NUL. They rely on this reset for it, and for
    // zeros in the argument slots that the packet does not fill.
    message = XRalDebugMessage{};
    try {
        if (packet == nullptr || length < 20 || packet[0] != 0x79)
            return false;
        message.m_CommandCode = packet[0];
        message.m_TimeStampType = packet[1];
        message.m_ArgumentCount = packet[2];
        message.m_DroppedCount = packet[3];
        std::memcpy(message.m_TimeStamp, packet + 4, 8);
        message.m_LineNumber = U16(packet + 12);
        message.m_SubsystemId = U16(packet + 14);
        message.m_SubsystemMask = U32(packet + 16);
        const int count = message.m_ArgumentCount;
        if (count > 10) {
            if (log != nullptr) {
                log->Log(
                    LOG_ERR,
                    "Debug Msg: Bad NUM_ARGS (%d) exceeded max num supported arguments (%d) at file - %s; "
                    "line - %d",
                    count, 10, __FILE__, __LINE__);
            }
            return false;
        }
        const std::uint8_t* end = packet + length;
        const std::uint8_t* cursor = packet + 20;
        // Compares sizes before cursor moves, so it cannot step past end. With 3 arguments, 12
        // bytes must follow the header. If they do not, there is no format to measure and the
        // length is logged as -1.
        if (static_cast<std::size_t>(end - cursor) < 4u * static_cast<std::size_t>(count)) {
            if (log != nullptr) {
                log->Log(LOG_ERR, "Debug Msg: Bad FMT_STRING (length = %d) at file - %s; line - %d", -1,
                         __FILE__, __LINE__);
            }
            return false;
        }
        for (int i = 0; i < count; ++i)
            message.m_Arguments[i] = U32(cursor + 4 * i);
        std::memcpy(message.m_FirstArguments, message.m_Arguments, sizeof message.m_FirstArguments);
        cursor += 4 * count;

        const long formatLength = cursor < end ? TextLength(cursor, end) : -1;
        if (formatLength < 0 || formatLength > 199) {
            if (log != nullptr) {
                log->Log(LOG_ERR, "Debug Msg: Bad FMT_STRING (length = %d) at file - %s; line - %d",
                         static_cast<int>(formatLength < 0 ? end - cursor : formatLength), __FILE__,
                         __LINE__);
            }
            return false;
        }
        std::memcpy(message.m_Format, cursor, static_cast<std::size_t>(formatLength));
        cursor += formatLength + 1;
        // A format the expander does not take is refused before anything else.
        std::string expanded;
        bool tooLong = false;
        const bool expandable =
            ExpandIntegerFormat(message.m_Format, message.m_Arguments, expanded, 1999, tooLong);
        // An overlong expansion is not refused yet: the file name is checked first, and the
        // failure is then logged with the subsystem numbers. A conversion that the expander does
        // not take ends here without a log line.
        if (!expandable && !tooLong)
            return false;

        const long fileLength = cursor < end ? TextLength(cursor, end) : -1;
        if (fileLength < 0 || fileLength > 199) {
            if (log != nullptr) {
                log->Log(LOG_ERR, "Debug Msg: Bad FILE_NAME (length = %d) at file - %s; line - %d",
                         static_cast<int>(fileLength < 0 ? std::max<long>(end - cursor, 0) : fileLength),
                         __FILE__, __LINE__);
            }
            return false;
        }
        std::memcpy(message.m_FileName, cursor, static_cast<std::size_t>(fileLength));
        if (std::strchr(message.m_FileName, '%') != nullptr) {
            if (log != nullptr) {
                log->Log(LOG_ERR, "Debug Msg: Bad FILE_NAME (unexpected character ) at file - %s; line - %d",
                         __FILE__, __LINE__);
            }
            return false;
        }
        if (message.m_Format[0] != '\0') {
            if (tooLong) {
                if (log != nullptr) {
                    log->Log(LOG_ERR,
                             "Debug Msg: %d.%d - sprintf returns a bad value (%d) at file - %s; line - %d",
                             message.m_SubsystemId, static_cast<int>(message.m_SubsystemMask),
                             static_cast<int>(expanded.size()), __FILE__, __LINE__);
                }
                return false;
            }
            // Two limits apply: an expansion over 1999 characters has failed the parse by now,
            // while one of 200 to 1999 is cut to its first 199.
            std::memcpy(message.m_Expanded, expanded.data(), std::min<std::size_t>(expanded.size(), 199));
        }
        return true;
    } catch (...) {
        if (log != nullptr) {
            log->Log(LOG_ERR,
                     "Debug Msg: unable to parse extended message: unknown exception occurred at file - %s; "
                     "line - %d",
                     __FILE__, __LINE__);
        }
        return false;
    }
}

// ---------------------------------------------------------------------------
// CXRalEventListener

CXRalEventListener::CXRalEventListener(CXRalPacketQueue* asyncQueue, CXRalPacketQueue* responseQueue,
                                       CXRalPacketQueue* eventRecordQueue)
    : m_AsyncQueue(asyncQueue), m_ResponseQueue(responseQueue), m_EventRecordQueue(eventRecordQueue) {}

CXRalEventListener::~CXRalEventListener() {
    EmptyStore(false);  // the text log may already be gone
}

// With 0, unsolicited packets are still decoded and their reports and event records stored, but
// the packets themselves are no longer queued. Answers for the response queue are not affected.
void CXRalEventListener::SetPhoneLoggingState(std::uint8_t on) {
    m_PhoneLogging.store(on);
}

void CXRalEventListener::Trace(DataLogFileHandler* log, std::uint32_t level, TraceKind kind,
                               const std::uint8_t* bytes, int size) {
    if (log == nullptr || !log->IsLevelEnabled(level))
        return;
    const char* dump = m_DumpArea.Dump(bytes, size);
    switch (kind) {
        case TraceKind::Async:
            log->Log(level, "ASYNC REC (%d bytes): %s", size, dump);
            break;
        case TraceKind::AsyncAnswer:
            log->Log(level, "ASYNC REC--listener--(%d bytes): %s", size, dump);
            break;
        case TraceKind::Answer:
            log->Log(level, "SYNC REC--listener--(%d bytes): %s", size, dump);
            break;
    }
}

// Decoding and routing are separate steps: decoding looks at command, the first byte after
// unwrapping, while routing looks at first, the byte as received. A 0x98 packet that holds a 0x60
// report thus has its events recorded, yet is queued by its wrapper as an asynchronous packet. A
// size below 2 or above kPacketDataMax, or a null payload, is ignored.
void CXRalEventListener::HandleEvent(std::int32_t size, const void* payload, std::int32_t, std::int32_t,
                                     std::int32_t, std::int32_t) {
    if (size < 2 || size > kPacketDataMax || payload == nullptr)
        return;
    const auto* received = static_cast<const std::uint8_t*>(payload);
    const std::uint8_t first = received[0];
    XRalPacketSlot area;
    if (first == 0x98) {
        // The header alone carries nothing to unwrap.
        if (size < 9)
            return;
        area.m_Length = static_cast<std::uint16_t>(size - 8);
        std::memcpy(area.m_Data, received + 8, area.m_Length);
    } else {
        area.m_Length = static_cast<std::uint16_t>(size);
        std::memcpy(area.m_Data, received, area.m_Length);
    }
    const std::uint8_t* packet = area.m_Data;
    const std::uint8_t command = packet[0];
    // Loaded once, so that the steps here agree on one handler even if m_TextLog changes
    // meanwhile. The sequencer and technology handlers load it again for themselves.
    DataLogFileHandler* log = m_TextLog.load();

    if (command == 0x10) {
        const std::uint16_t logCode = U16(packet + 6);
        const std::uint16_t ftmLogId = logCode == kFtmLogCode ? U16(packet + 16) : 0;
        if (logCode == kFtmLogCode && ftmLogId == kFtmLogSequencer)
            HandleSequencerLog(area, true);
        else
            HandleTechnologyLog(area, logCode, ftmLogId);
    }
    // The parse is skipped unless its line would be written, since its result is used for nothing
    // else.
    if (command == 0x79 && log != nullptr && log->IsLevelEnabled(LOG_ASYNC)) {
        XRalDebugMessage message;
        if (ParseExtendedMessage(packet, area.m_Length, message, log)) {
            log->Log(LOG_ASYNC, "Debug Msg: %d.%d - %s-%d\t%s", message.m_SubsystemId,
                     static_cast<int>(message.m_SubsystemMask), message.m_FileName, message.m_LineNumber,
                     message.m_Expanded);
        } else {
            log->Log(LOG_ASYNC,
                     "Debug Msg (cannot display expanded text): ParseExtendedMessage returns fail.");
        }
    }
    bool eventReport = false;
    if (command == 0x60) {
        const std::uint16_t dataLength = U16(packet + 1);
        // A 0x60 packet is an event report only with a data length of 1 to 0x33FF and at least one
        // byte after the 3-byte head. Otherwise, if it came without a wrapper, it counts as an
        // answer and goes to the response queue below.
        if (dataLength != 0 && dataLength < 0x3400 && area.m_Length > 3)
            eventReport = DecodeEventReport(area, log);
    }

    const bool logging = m_PhoneLogging.load() != 0;
    switch (first) {
        case 0x10:
        case 0x98:
        case 0x1F:
        case 0x79:
        case 0x92:
        case 0x99:
        case 0x9C: {
            if (!logging)
                return;
            m_AsyncQueue->Push(area);
            const bool isLog = first == 0x10 || first == 0x98;
            Trace(log, isLog ? LOG_IO : LOG_IO_DEV, TraceKind::Async, received, size);
            if (log != nullptr)
                log->LogAsyncPacket(packet, area.m_Length);
            return;
        }
        case 0x60:
            // The events were recorded during decoding, so with logging off the report loses its
            // place in the asynchronous queue but not its records.
            if (eventReport) {
                if (logging) {
                    m_AsyncQueue->Push(area);
                    Trace(log, LOG_IO, TraceKind::Async, received, size);
                }
            } else {
                Trace(log, LOG_IO, TraceKind::AsyncAnswer, received, size);
                m_ResponseQueue->Push(area);
            }
            return;
        case 0x9D:
            return;
        // A first byte not listed above is taken for the answer to a request. A further
        // unsolicited packet type needs its own case, or it will land among the answers.
        default:
            Trace(log, LOG_IO, TraceKind::Answer, received, size);
            m_ResponseQueue->Push(area);
            return;
    }
}

// Walks the events packed one after another from byte 3. An event starts with a 16-bit header:
// bits 0 to 11 are the id, bits 13 and 14 the payload kind, and bit 15 selects a 2-byte time stamp
// instead of 8 bytes. Kinds 0, 1 and 2 are the payload length itself; kind 3 puts the length in a
// byte before the payload. 0xA123 means id 0x123, a 2-byte stamp and one payload byte, 5 bytes
// together. The result is true even when the walk breaks off, so the caller still treats the
// packet as a report.
bool CXRalEventListener::DecodeEventReport(const XRalPacketSlot& area, DataLogFileHandler* log) {
    const std::uint8_t* packet = area.m_Data;
    // The announced length is bounded by what arrived: a report that announces 100 bytes in a
    // 50-byte packet is read up to byte 50.
    const std::size_t end = std::min<std::size_t>(3u + U16(packet + 1), area.m_Length);
    char name[256];
    // Uses log without a test, so a caller has to check it for null first.
    auto logEvent = [&](int id) {
        XRal_GetEventName(id, name);
        log->Log(LOG_ASYNC, "Event ID: %d, %s", id, name);
    };
    try {
        std::size_t at = 3;
        while (at < end) {
            // When an event does not fit, the start of the next one is unknown, so the walk stops.
            // Events before it are already queued and stay so.
            if (at + 2 > end) {
                if (log != nullptr)
                    logEvent(kUnmatchedPayloadEvent);
                break;
            }
            const std::uint16_t header = U16(packet + at);
            const std::uint16_t id = header & 0x0FFF;
            const int kind = (header >> 13) & 0x03;
            const std::size_t stampLength = (header & 0x8000) ? 2 : 8;
            std::size_t payloadAt = at + 2 + stampLength;
            std::size_t payloadLength = static_cast<std::size_t>(kind);
            if (kind == 3) {
                if (payloadAt >= end) {
                    if (log != nullptr)
                        logEvent(kUnmatchedPayloadEvent);
                    break;
                }
                payloadLength = packet[payloadAt];
                ++payloadAt;
            }
            const std::size_t eventEnd = payloadAt + payloadLength;
            if (eventEnd > end) {
                if (log != nullptr)
                    logEvent(kUnmatchedPayloadEvent);
                break;
            }
            XRalEventRecord record;
            // Record layout: stamp length in byte 0, stamp from 1, id in 9 and 10 with the low
            // byte first, payload length in 11, payload from 12. The id's place is fixed, so a
            // reader needs byte 0 to know whether 2 or 8 stamp bytes count.
            record.m_Bytes[0] = static_cast<std::uint8_t>(stampLength);
            std::memcpy(record.m_Bytes + 1, packet + at + 2, stampLength);
            record.m_Bytes[9] = static_cast<std::uint8_t>(id);
            record.m_Bytes[10] = static_cast<std::uint8_t>(id >> 8);
            record.m_Bytes[11] = static_cast<std::uint8_t>(payloadLength);
            std::memcpy(record.m_Bytes + 12, packet + payloadAt, payloadLength);
            m_EventRecordQueue->Push(record);
            if (log != nullptr) {
                logEvent(id);
                log->Log(LOG_ASYNC, " Event payload data: %s",
                         m_DumpArea.Dump(packet + payloadAt, static_cast<int>(payloadLength)));
                const std::size_t eventLength = eventEnd - at;
                // Room for the largest event: 2 bytes of length prefix, 2 of header, 8 of stamp, 1
                // length byte and 255 of payload, 268 together. The prefix does not count itself.
                std::uint8_t entry[2 + 2 + 8 + 1 + 255];
                entry[0] = static_cast<std::uint8_t>(eventLength);
                entry[1] = static_cast<std::uint8_t>(eventLength >> 8);
                std::memcpy(entry + 2, packet + at, eventLength);
                log->LogEventRecord(entry, static_cast<int>(eventLength + 2));
            }
            at = eventEnd;
        }
    } catch (...) {
        if (log != nullptr)
            logEvent(kEventExceptionEvent);
    }
    return true;
}

// Stores the latest report under its sequence id, then raises the completion and overrun flags.
// The front of the list is the report that has gone longest without an update: after ids 1, 2, 3
// and 1 again the order is 2, 3, 1, and 2 would be dropped first. logFlag governs the summary line
// alone.
void CXRalEventListener::HandleSequencerLog(const XRalPacketSlot& packet, bool logFlag) {
    const std::uint8_t* data = packet.m_Data;
    const auto id = static_cast<std::int32_t>(U32(data + 24));
    const std::uint16_t status = U16(data + 18);
    const auto est = static_cast<std::int32_t>(U32(data + 28));
    const auto ast = static_cast<std::int32_t>(U32(data + 32));
    const std::uint32_t overrun = U32(data + 36);
    const auto duration = static_cast<std::int32_t>(U32(data + 40));
    DataLogFileHandler* log = m_TextLog.load();
    if (log != nullptr && logFlag) {
        // DELTA_T is subtracted as unsigned, because the signed difference of two arbitrary 32-bit
        // values could overflow. EST 130 with AST 100 gives -30.
        log->Log(
            LOG_ASYNC,
            "FTM_LOG_SEQUENCER SEQ_STATUS=%d, ID=%d, EST=%d, AST=%d, DELTA_T=%d, DUR=%d, OVERRUN FLAG=%d",
            status, id, est, ast,
            static_cast<std::int32_t>(static_cast<std::uint32_t>(ast) - static_cast<std::uint32_t>(est)),
            duration, static_cast<int>(overrun));
    }
    bool firstDrop = false;
    std::int32_t droppedId = 0;
    {
        std::lock_guard<std::mutex> guard(m_StoreLock);
        auto found = m_SequenceResponses.find(id);
        if (found != m_SequenceResponses.end()) {
            // splice relinks the node without copying it, so the iterators held in the map stay
            // valid.
            m_Reports.splice(m_Reports.end(), m_Reports, found->second);
        } else if (m_Reports.size() >= kMaxSequenceResponses) {
            // The oldest report makes room (its node is reused).
            droppedId = m_Reports.front().m_Id;
            // The old id must leave the map before its node is refilled, or a lookup of that id
            // would find another sequence's report.
            m_SequenceResponses.erase(droppedId);
            m_Reports.splice(m_Reports.end(), m_Reports, m_Reports.begin());
            // Every loss is counted but only the first is logged; ClearSequenceResponses writes
            // the total.
            firstDrop = m_DroppedReports++ == 0;
            found = m_SequenceResponses.emplace(id, std::prev(m_Reports.end())).first;
        } else {
            m_Reports.emplace_back();
            found = m_SequenceResponses.emplace(id, std::prev(m_Reports.end())).first;
        }
        found->second->m_Id = id;
        std::memcpy(found->second->m_Bytes.data(), data, kSequenceResponseSize);
    }
    // Logged after the lock is released, so that output does not hold up readers of the store.
    if (firstDrop && log != nullptr) {
        log->Log(LOG_ERR,
                 "FTM_LOG_SEQUENCER: more than %d sequence ids reported; the report of the oldest, ID=%d, is "
                 "dropped (and so on for each further id)",
                 static_cast<int>(kMaxSequenceResponses), droppedId);
    }
    // The flag is raised after the report is in the store, so code that sees it can already fetch
    // the response.
    if (status == 1) {
        m_SequenceCompleted.store(1);
        if (log != nullptr)
            log->Log(LOG_ASYNC, "Sequence Completed ID=%d", id);
    }
    if (overrun == 1)
        m_Overrun.store(1);
}

// Copies under the lock, since a later report may refill the node. out needs room for
// kSequenceResponseSize bytes and is left untouched on false.
bool CXRalEventListener::GetSequenceResponse(std::int32_t sequenceId, std::uint8_t* out) const {
    std::lock_guard<std::mutex> guard(m_StoreLock);
    const auto found = m_SequenceResponses.find(sequenceId);
    if (found == m_SequenceResponses.end() || out == nullptr)
        return false;
    std::memcpy(out, found->second->m_Bytes.data(), kSequenceResponseSize);
    return true;
}

void CXRalEventListener::ClearSequenceResponses() {
    EmptyStore(true);
}

// Map and list are emptied under one lock, because the map holds iterators into the list. The drop
// count is taken and reset with them, so the next first drop is logged again. The completion and
// overrun flags stay as they are.
void CXRalEventListener::EmptyStore(bool logDropped) {
    std::size_t dropped = 0;
    {
        std::lock_guard<std::mutex> guard(m_StoreLock);
        m_SequenceResponses.clear();
        m_Reports.clear();
        dropped = m_DroppedReports;
        m_DroppedReports = 0;
    }
    DataLogFileHandler* log = m_TextLog.load();
    if (logDropped && dropped > 0 && log != nullptr) {
        log->Log(LOG_ERR, "FTM_LOG_SEQUENCER: %d reports were dropped, only the newest %d were kept",
                 static_cast<int>(std::min<std::size_t>(dropped, 0x7FFFFFFF)),
                 static_cast<int>(kMaxSequenceResponses));
    }
}

std::size_t CXRalEventListener::SequenceResponseCount() const {
    std::lock_guard<std::mutex> guard(m_StoreLock);
    return m_SequenceResponses.size();
}
