/*
 * Keeps two logs at once: a text log of levelled lines and a binary log of packets, each behind
 * its own lock. A text line passes from XRalLog or Log through LogV and LineTextOut to WriteLine,
 * which opens the file when the first line needs it. Packets go to WriteRecord, which puts a
 * 12-byte little-endian header (length, code, time stamp) before the payload. StartLog closes both
 * logs before it begins, so StartDLF has to come after it, and WriteDLFHeader after StartDLF,
 * because records are refused while the binary log is closed.
 */
#include "DataLogFileHandler.h"

#include <algorithm>
#include <cstdarg>
#include <cstring>

#include "kora/safe_file.h"
#include "kora/win32_time.h"
#include "kora/winpath.h"

namespace {

// Indexed by the bit number that LevelIndex returns, so the order must follow the bits of the
// level flags; entry 16 serves the bits above 15.
constexpr const char* kLevelNames[17] = {
    "LOG_IO",
    "LOG_FN",
    "LOG_RET",
    "LOG_ASYNC",
    "LOG_ERR",
    "LOG_IO_AHDLC",
    "LOG_FN_AHDLC",
    "LOG_RET_AHDLC",
    "LOG_INF_AHDLC",
    "LOG_C_HIGH_LEVEL_START",
    "LOG_IO_DEV",
    "LOG_FN_DEV",
    "LOG_RET_DEV",
    "LOG_INF_DEV",
    "LOG_C_HIGH_LEVEL_STOP",
    "LOG_NV_MANAGER_DEBUG",
    "INVALID LOG LEVEL",
};

// Picks the lowest set bit when several are set: 0x14 has bits 2 and 4 and gives 2, "LOG_RET".
int LevelIndex(std::uint32_t level) {
    // Zero must be caught before __builtin_ctz, whose result for 0 is undefined. A level with bit
    // 31 set is negative here and also takes entry 0.
    if (static_cast<std::int32_t>(level) <= 0)
        return 0;
    const int bit = __builtin_ctz(level);
    return bit > 15 ? 16 : bit;
}

// Matches whole values, not bits, so a level that combines two flags gets no indentation. LogV
// reserves four characters for the result; a longer indent needs a larger buffer there.
const char* Indentation(std::uint32_t level) {
    switch (level) {
        case LOG_IO_AHDLC:
        case LOG_FN_AHDLC:
        case LOG_RET_AHDLC:
        case LOG_INF_AHDLC:
            return "  ";
        case LOG_IO_DEV:
        case LOG_FN_DEV:
        case LOG_RET_DEV:
        case LOG_INF_DEV:
            return "    ";
        default:
            return "";
    }
}

// Both logs are rewritten from the start at every open; a link, a second
// name or a non-regular file at the name is refused (kora::files says why,
// for the calling thread), so nothing is written through it.
std::FILE* OpenNative(const std::string& windowsName, const char* mode) {
    const std::string native = kora::win32::WindowsToNativePath(windowsName);
    return native.empty() ? nullptr : kora::files::OpenStream(native, mode);
}

// The Put and Get helpers move one byte at a time, so the file layout stays little-endian on any
// host and the address needs no alignment.
void PutU16(std::uint8_t* at, std::uint16_t value) {
    at[0] = static_cast<std::uint8_t>(value);
    at[1] = static_cast<std::uint8_t>(value >> 8);
}
void PutU64(std::uint8_t* at, std::uint64_t value) {
    for (int i = 0; i < 8; ++i)
        at[i] = static_cast<std::uint8_t>(value >> (8 * i));
}
std::uint16_t GetU16(const std::uint8_t* at) {
    return static_cast<std::uint16_t>(at[0] | (at[1] << 8));
}
std::uint32_t GetU32(const std::uint8_t* at) {
    return std::uint32_t{at[0]} | (std::uint32_t{at[1]} << 8) | (std::uint32_t{at[2]} << 16) |
           (std::uint32_t{at[3]} << 24);
}
std::uint64_t GetU64(const std::uint8_t* at) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i)
        value = (value << 8) | at[i];
    return value;
}

// Days from 1970-01-01 to a civil date (proleptic Gregorian).
std::int64_t DaysFromCivil(std::int64_t y, unsigned m, unsigned d) {
    // January and February count as months 10 and 11 of the year before, which puts the leap day
    // at the end of the year and keeps it out of the month formula.
    y -= m <= 2;
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = static_cast<unsigned>(y - era * 400);
    const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // An era is 400 years or 146097 days; 719468 is the distance from 0000-03-01 to 1970-01-01.
    // For 1980-01-06: era 4, yoe 379, doy 311, doe 138737, so 584388 + 138737 - 719468 = 3657.
    return era * 146097 + static_cast<std::int64_t>(doe) - 719468;
}

// Record codes by record index. kLogPacketRecord has no entry, since WriteRecord takes its code
// from the packet itself.
constexpr std::uint16_t kRecordCodes[8] = {0x1FFD, 0x1FFC, 0x1FFB, 0x1FF1, 0x1FF0, 0x1FEC, 0x1FEB, 0x1FEA};

// The extended-message payload (the layout of a 0x79 packet) that stands for a
// PKR message (0x92) or a PKR4 message (0x99); empty when the packet is too
// short for the fields it says it has.
std::vector<std::uint8_t> ConvertPkr(const std::uint8_t* packet, std::size_t length) {
    // The caller passes at least one byte, and the first one is 0x92 or 0x99; every value other
    // than 0x92 is handled as 0x99.
    std::vector<std::uint8_t> payload;
    char text[160];
    int textLength = 0;
    if (packet[0] == 0x92) {
        if (length < 24)
            return payload;
        const std::size_t n = packet[2];
        // The arguments are 4 bytes each after a 24-byte header. With n = 2 the packet needs 32
        // bytes, and the result is 28 bytes followed by the text.
        if (length < 24 + 4 * n)
            return payload;
        payload.assign(20 + 4 * n, 0);
        std::memcpy(payload.data(), packet, 20);
        payload[0] = 0x79;
        // The hash at bytes 20-23 has no place in a 0x79 header, so the arguments move up by four
        // bytes and the hash survives only in the text.
        std::memcpy(payload.data() + 20, packet + 24, 4 * n);
        textLength = std::snprintf(text, sizeof text, "PKR MSG: Hash <%lx>",
                                   static_cast<unsigned long>(GetU32(packet + 20)));
    } else {
        if (length < 18)
            return payload;
        // One byte packs both values: 0x24 means four arguments of two bytes, so the packet needs
        // 18 + 8 = 26 bytes. Counts above 10 are cut to 10.
        const std::size_t n = std::min<std::size_t>(packet[2] & 0x0F, 10);
        const std::size_t size = packet[2] >> 4;
        if (length < 18 + n * size)
            return payload;
        payload.assign(20 + 4 * n, 0);
        payload[0] = 0x79;
        payload[1] = packet[1];
        payload[2] = static_cast<std::uint8_t>(n);
        payload[3] = packet[3];
        // Bytes 4-11 hold the time stamp, which WriteRecord later reads from the same place in the
        // converted payload.
        std::memcpy(payload.data() + 4, packet + 4, 8);
        // Shorter arguments are widened to 4 bytes, the upper ones staying zero from the assign.
        // Sizes above 4 would overrun the 4-byte slots, so those arguments stay zero.
        if (size <= 4) {
            for (std::size_t i = 0; i < n; ++i)
                std::memcpy(payload.data() + 20 + 4 * i, packet + 18 + i * size, size);
        }
        textLength =
            std::snprintf(text, sizeof text,
                          "`PKR4 MSG: GUID <00000000-0000-0000-0000-00000000%04x> Hash <%08x> not found.",
                          unsigned{GetU16(packet + 16)}, unsigned{GetU32(packet + 12)});
    }
    // The text is appended without its terminating zero; the record length marks its end.
    payload.insert(payload.end(), text, text + textLength);
    return payload;
}

}  // namespace

const char* LogLevelName(std::uint32_t level) {
    return kLevelNames[LevelIndex(level)];
}

// Each byte takes three characters, so `text` needs room for three times the bytes shown plus the
// terminator. At most kHexDumpMaxBytes bytes are shown; a null pointer or a count of 0 or less
// gives an empty string.
char* BytesToHexText(char* text, const void* bytes, int count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const auto* in = static_cast<const std::uint8_t*>(bytes);
    const int n = count <= 0 || bytes == nullptr ? 0 : std::min(count, kHexDumpMaxBytes);
    char* out = text;
    for (int i = 0; i < n; ++i) {
        *out++ = kDigits[in[i] >> 4];
        *out++ = kDigits[in[i] & 0x0F];
        *out++ = ' ';
    }
    *out = '\0';
    return text;
}

// ---------------------------------------------------------------------------
// DLF_LogFileHandler

DLF_LogFileHandler::DLF_LogFileHandler() = default;

DLF_LogFileHandler::~DLF_LogFileHandler() {
    Close();
}

// Closes the current file before opening, so a failed open or an empty name leaves the log closed
// instead of continuing in the old file.
bool DLF_LogFileHandler::Reopen() {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_File != nullptr)
        std::fclose(m_File);
    m_File = m_FileName.empty() ? nullptr : OpenNative(m_FileName, "wb");
    m_Open = m_File != nullptr;
    return m_Open;
}

void DLF_LogFileHandler::Close() {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_File != nullptr)
        std::fclose(m_File);
    m_File = nullptr;
    m_Open = false;
}

bool DLF_LogFileHandler::IsOpen() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_Open;
}

// Only stores the name; an open file is kept until the next Reopen. A null or overlong name clears
// the stored one, so a later Reopen fails rather than rewriting the previous file.
bool DLF_LogFileHandler::SetFileName(const char* name) {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (name == nullptr || std::strlen(name) > kLogFileNameMax) {
        m_FileName.clear();
        return false;
    }
    m_FileName = name;
    return true;
}

std::string DLF_LogFileHandler::GetFileName() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    return m_FileName;
}

// UTC time since 1980-01-06 in units of 1/800 second, held in the upper 48 bits with the low 16
// zero. Only whole seconds are counted: two seconds after that date gives 1600 << 16. Earlier
// clocks give 0.
std::uint64_t DLF_LogFileHandler::PcTimeStamp() {
    kora::win32::SYSTEMTIME now{};
    kora::win32::GetSystemTime(&now);
    const std::int64_t seconds = DaysFromCivil(now.wYear, now.wMonth, now.wDay) * 86400 +
                                 std::int64_t{now.wHour} * 3600 + std::int64_t{now.wMinute} * 60 +
                                 now.wSecond;
    const std::int64_t since1980 = std::max<std::int64_t>(seconds - 315964800, 0);
    return static_cast<std::uint64_t>(since1980 * 800) << 16;
}

bool DLF_LogFileHandler::WriteRecord(int recordIndex, const void* data, std::size_t length) {
    if (recordIndex < 0 || recordIndex > kLogPacketRecord || (data == nullptr && length > 0))
        return false;
    const auto* bytes = static_cast<const std::uint8_t*>(data);
    std::uint16_t code;
    std::uint64_t stamp;
    const std::uint8_t* payload;
    std::size_t payloadLength;
    if (recordIndex == kLogPacketRecord) {
        // The log item: its length at bytes 2-3 counts the 12 header bytes of
        // the record it becomes, and its payload starts at packet byte 16.
        if (length < 16)
            return false;
        const std::size_t itemLength = GetU16(bytes + 2);
        // The subtraction is unsigned, so lengths below 12 must be refused first. A 20-byte packet
        // with item length 16 has a 4-byte payload and passes; item length 17 would read past its
        // end. Bytes after the item are left out.
        if (itemLength < 12 || itemLength - 12 > kDlfPayloadMax || 16 + (itemLength - 12) > length)
            return false;
        code = GetU16(bytes + 6);
        stamp = GetU64(bytes + 8);
        payload = bytes + 16;
        payloadLength = itemLength - 12;
    } else {
        code = kRecordCodes[recordIndex];
        payload = bytes;
        // Oversized payloads are cut here, whereas an oversized log item is refused above.
        payloadLength = std::min(length, kDlfPayloadMax);
        if (recordIndex == kExtendedMessageRecord) {
            // The stamp comes from the handset's bytes 4-11, so the message must reach at least
            // byte 11. The other records in this branch are stamped with the PC clock.
            if (length < 12)
                return false;
            stamp = GetU64(bytes + 4);
        } else {
            stamp = PcTimeStamp();
        }
    }
    std::vector<std::uint8_t> record(12 + payloadLength);
    // The length counts the header too and has 16 bits, so kDlfPayloadMax may not exceed 65523.
    PutU16(record.data(), static_cast<std::uint16_t>(record.size()));
    PutU16(record.data() + 2, code);
    PutU64(record.data() + 4, stamp);
    if (payloadLength > 0)
        std::memcpy(record.data() + 12, payload, payloadLength);

    // The record is built before the lock is taken, so other threads wait only for the write. One
    // fwrite under the lock keeps records from mixing.
    std::lock_guard<std::mutex> guard(m_Lock);
    if (!m_Open || m_File == nullptr)
        return false;
    const bool written = std::fwrite(record.data(), 1, record.size(), m_File) == record.size();
    std::fflush(m_File);
    return written;
}

// ---------------------------------------------------------------------------
// DataLogFileHandler

DataLogFileHandler::DataLogFileHandler(const char* fileName) {
    // The lock must exist before any other method runs. No file is opened here; WriteLine does
    // that later.
    InitializeCriticalSection(&m_Lock);
    if (fileName != nullptr && std::strlen(fileName) <= kLogFileNameMax)
        m_FileName = fileName;
}

// Takes no lock, so no other thread may still be using the object. Unlike CloseLogs, it writes no
// "Stop Log" line.
DataLogFileHandler::~DataLogFileHandler() {
    if (m_File != nullptr)
        std::fclose(m_File);
    m_File = nullptr;
    m_Binary.Close();
    m_Categories.clear();
    DeleteCriticalSection(&m_Lock);
}

// An open text file stays in use under its old name; the new name counts when WriteLine next finds
// no open file. A refused name clears the stored one.
bool DataLogFileHandler::SetFileName(const char* name) {
    EnterCriticalSection(&m_Lock);
    const bool ok = name != nullptr && std::strlen(name) <= kLogFileNameMax;
    if (ok)
        m_FileName = name;
    else
        m_FileName.clear();
    LeaveCriticalSection(&m_Lock);
    return ok;
}

std::string DataLogFileHandler::GetFileName() const {
    EnterCriticalSection(&m_Lock);
    std::string name = m_FileName;
    LeaveCriticalSection(&m_Lock);
    return name;
}

// One shared bit is enough, so a combined level passes if any of its flags is enabled, and level 0
// never passes.
bool DataLogFileHandler::IsLevelEnabled(std::uint32_t level) const {
    return (level & m_LevelMask.load()) != 0;
}

void XRalLog(DataLogFileHandler* log, std::uint32_t level, const char* format, ...) {
    // Checked before the arguments are touched, so a disabled level costs no formatting, and
    // callers may pass a null log.
    if (log == nullptr || !log->IsLevelEnabled(level))
        return;
    va_list args;
    va_start(args, format);
    log->LogV(level, format, args);
    va_end(args);
}

void DataLogFileHandler::Log(std::uint32_t level, const char* format, ...) {
    va_list args;
    va_start(args, format);
    LogV(level, format, args);
    va_end(args);
}

void DataLogFileHandler::LogV(std::uint32_t level, const char* format, va_list args) {
    if (!IsLevelEnabled(level) || format == nullptr)
        return;
    const char* indent = Indentation(level);
    const std::size_t indentLength = std::strlen(indent);
    // Room for the widest indentation, the message and the terminator; longer messages are cut by
    // vsnprintf.
    char line[4 + kLogMessageMax + 1];
    std::memcpy(line, indent, indentLength);
    const int written = std::vsnprintf(line + indentLength, kLogMessageMax + 1, format, args);
    // After a formatting error the buffer contents can't be relied on, so the line is ended right
    // after the indentation.
    if (written < 0)
        line[indentLength] = '\0';
    LineTextOut(line, level);
}

void DataLogFileHandler::LineTextOut(const char* message, std::uint32_t level) {
    // Goes on when either log is active. The level is not checked here, so direct callers such as
    // CloseLogs bypass the mask.
    if (!m_TextLogging.load() && !m_Binary.IsOpen())
        return;
    EnterCriticalSection(&m_Lock);
    WriteLine(message, level);
    LeaveCriticalSection(&m_Lock);
}

// Must be called with m_Lock held. While no file is open and a name is set, each call tries to
// open it again.
void DataLogFileHandler::WriteLine(const char* message, std::uint32_t level) {
    if (m_File == nullptr && !m_FileName.empty()) {
        m_File = OpenNative(m_FileName, "w");
        // A refusal, not a missing folder or a full disk (those leave the log
        // silent, as they always did).
        m_OpenRefused = m_File == nullptr && kora::files::IsRefusal(errno);
    }
    // With text logging off and the binary log open, the text file may have been opened above, yet
    // no line is written to it.
    if (m_File == nullptr || !m_TextLogging.load())
        return;
    kora::win32::SYSTEMTIME now{};
    kora::win32::GetLocalTime(&now);
    // Minutes, seconds and milliseconds of local time, without the hour: 14:05:09.042 appears as
    // 05:09:042.
    std::fprintf(m_File, "%02d:%02d:%03d\t", now.wMinute, now.wSecond, now.wMilliseconds);
    if (message != nullptr)
        std::fprintf(m_File, ",%s,%s\n", LogLevelName(level), message);
    std::fflush(m_File);
}

void DataLogFileHandler::CloseLogs() {
    EnterCriticalSection(&m_Lock);
    if (m_File != nullptr) {
        // The "Stop Log" line goes where the current name points, which may be
        // the next log's file.
        std::FILE* previous = m_File;
        // Clearing m_File makes WriteLine open the current name for the next line. LineTextOut
        // enters m_Lock again on this thread, so the lock has to stay re-entrant.
        m_File = nullptr;
        LineTextOut("Stop Log", LOG_IO);
        std::fclose(previous);
    }
    LeaveCriticalSection(&m_Lock);
    // The binary log has its own lock and never takes m_Lock, so the two can only nest in one
    // order, m_Lock first.
    m_Binary.Close();
    m_StartTick.store(kora::win32::GetTickCount());
}

bool DataLogFileHandler::StartLog() {
    CloseLogs();
    EnterCriticalSection(&m_Lock);
    // Cleared after CloseLogs, whose "Stop Log" line may itself have tried an open and set the
    // flag. From here on it reflects the attempts made for this start.
    m_OpenRefused = false;
    LeaveCriticalSection(&m_Lock);
    // This line is what opens the file. If the mask leaves out LOG_FN, nothing is opened, no
    // refusal is seen and the start still returns true.
    Log(LOG_FN, "Start Log");
    EnterCriticalSection(&m_Lock);
    const bool fileOpen = m_File != nullptr;
    // The first line tried to open the file here, on the caller's thread.
    const bool refused = !fileOpen && m_OpenRefused;
    // Copied under the lock, because another thread may change the name before the line that
    // prints it.
    const std::string name = m_FileName;
    LeaveCriticalSection(&m_Lock);
    if (refused)
        return false;
    if (fileOpen) {
        char date[16];
        char time[16];
        Log(LOG_FN, "%s, %s", kora::win32::_strdate(date), kora::win32::_strtime(time));
    }
    const std::uint32_t mask = m_LevelMask.load();
    Log(LOG_FN, "Enabled Log Flag Mask: %d (0x%X)", static_cast<int>(mask), mask);
    Log(LOG_FN, "Log file: %s", name.c_str());
    return true;
}

// Ends the binary log as well, since CloseLogs closes both.
bool DataLogFileHandler::StopLog() {
    CloseLogs();
    return true;
}

// A name that is refused also ends a binary log already running. No header record is written here;
// the caller adds it with WriteDLFHeader.
bool DataLogFileHandler::StartDLF(const char* fileName) {
    if (!m_Binary.SetFileName(fileName)) {
        m_Binary.Close();
        return false;
    }
    return m_Binary.Reopen();
}

void DataLogFileHandler::StopDLF() {
    m_Binary.Close();
}

bool DataLogFileHandler::WriteDLFHeader(std::uint16_t major, std::uint16_t minor, const char* build,
                                        const char* product, const char* date) {
    // Fixed layout, zeroed first so that short texts are padded. Each limit leaves at least one
    // zero before the next field: build takes bytes 4-10, byte 11 stays zero and product starts at
    // 12.
    std::uint8_t payload[152] = {};
    PutU16(payload, major);
    PutU16(payload + 2, minor);
    auto copyText = [&](std::size_t offset, std::size_t maxChars, const char* text) {
        if (text != nullptr)
            std::memcpy(payload + offset, text, std::min(std::strlen(text), maxChars));
    };
    copyText(4, 7, build);
    copyText(12, 16, product);
    copyText(29, 10, "72-V7862-1");
    copyText(53, 18, date);
    return m_Binary.WriteRecord(DLF_LogFileHandler::kHeaderRecord, payload, sizeof payload);
}

bool DataLogFileHandler::LogRequestPacket(const void* bytes, int length) {
    // A negative length would turn into a huge size_t in the cast below, so it is refused first.
    if (length < 0)
        return false;
    return m_Binary.WriteRecord(DLF_LogFileHandler::kRequestRecord, bytes, static_cast<std::size_t>(length));
}

bool DataLogFileHandler::LogResponsePacket(const void* bytes, int length) {
    if (length < 0)
        return false;
    return m_Binary.WriteRecord(DLF_LogFileHandler::kResponseRecord, bytes, static_cast<std::size_t>(length));
}

bool DataLogFileHandler::LogAsyncPacket(const void* bytes, int length) {
    // The open check spares the conversion work when nothing is recorded. WriteRecord checks again
    // under its lock, as the log may close in between.
    if (bytes == nullptr || length < 1 || !m_Binary.IsOpen())
        return false;
    const auto* packet = static_cast<const std::uint8_t*>(bytes);
    const auto size = static_cast<std::size_t>(length);
    // The first byte selects the record kind, and unknown kinds are dropped with false. The whole
    // packet is passed on, first byte included.
    switch (packet[0]) {
        case 0x10:
            return m_Binary.WriteRecord(DLF_LogFileHandler::kLogPacketRecord, packet, size);
        case 0x1F:
            return m_Binary.WriteRecord(DLF_LogFileHandler::kMessageRecord, packet, size);
        case 0x79:
            return m_Binary.WriteRecord(DLF_LogFileHandler::kExtendedMessageRecord, packet, size);
        case 0x92:
        case 0x99: {
            const std::vector<std::uint8_t> payload = ConvertPkr(packet, size);
            // An empty result means the packet was too short for its own counts, and nothing is
            // written.
            return !payload.empty() && m_Binary.WriteRecord(DLF_LogFileHandler::kExtendedMessageRecord,
                                                            payload.data(), payload.size());
        }
        default:
            return false;
    }
}

bool DataLogFileHandler::LogEventRecord(const void* record, int length) {
    if (length < 0)
        return false;
    return m_Binary.WriteRecord(DLF_LogFileHandler::kEventRecord, record, static_cast<std::size_t>(length));
}

// A category is known by its position, so the order of the calls fixes the indexes used by
// IsLogCategoryEnabled. Names are cut to 30 characters, null becomes an empty name, and duplicates
// get entries of their own.
void DataLogFileHandler::AddLogCategory(const char* name, bool enabled) {
    std::string text = name != nullptr ? name : "";
    if (text.size() > 30)
        text.resize(30);
    EnterCriticalSection(&m_Lock);
    m_Categories.push_back({text, enabled});
    LeaveCriticalSection(&m_Lock);
}

bool DataLogFileHandler::IsLogCategoryEnabled(int index) const {
    EnterCriticalSection(&m_Lock);
    // An index outside the list, negative ones included, counts as disabled. The sign is tested
    // before the cast, which would make a negative index huge.
    const bool enabled =
        index >= 0 && static_cast<std::size_t>(index) < m_Categories.size() &&
        m_Categories[static_cast<std::size_t>(index)].enabled;
    LeaveCriticalSection(&m_Lock);
    return enabled;
}
