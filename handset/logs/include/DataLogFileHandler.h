#pragma once
// The text log and the binary packet log (DLF) of one handset connection.
//
// Text log. One line per message: "%02d:%02d:%03d\t" (minute, second and
// millisecond of the local time of day, no hour), then ",%s,%s" (level name,
// message) and the line end. The line end is LF: the file is a text file and
// Linux text files end their lines with LF alone. Local time comes from
// GetLocalTime, so a test clock (kora::win32::ManualClock) fixes every byte.
// A message's level is one bit of a 32-bit mask; the name printed is that of
// the lowest set bit ("INVALID LOG LEVEL" from bit 16 on, LOG_IO for 0 and
// below); the *_AHDLC levels are indented by two blanks, the *_DEV levels by
// four (chosen by the exact level value). Messages are cut at 39,999
// characters. Every line is flushed.
//
// Binary log. Records {u16 length with the 12 header bytes, u16 code, u64 time
// stamp, payload}, little-endian, each written with one write call. Time
// stamps count 1.25-ms units since 1980-01-06 00:00:00 UTC in their upper 48
// bits; records of the PC take whole seconds of GetSystemTime (so the test
// clock fixes them too), records made from handset packets keep the handset's.
// Payloads are cut at 13,312 bytes. Conversions of handset packets (PKR
// messages, log items) read only inside the packet they are given: a packet
// too short for its own fields is not written.
//
// File names arrive in Windows form and are opened through
// kora::win32::WindowsToNativePath. A name longer than 499 characters is refused
// and leaves that log closed.
//
// Threads: lines come from the caller's thread, the receive thread and the
// dispatcher thread; a text line is written as a unit under the log's lock,
// and binary records never interleave. TextArea() is the caller's thread's
// scratch area for hexadecimal dumps; other threads keep a HexDumpArea of
// their own.

#include <atomic>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "kora/win32_sync.h"

// Text-log levels, one bit each.
inline constexpr std::uint32_t LOG_IO = 0x0001;
inline constexpr std::uint32_t LOG_FN = 0x0002;
inline constexpr std::uint32_t LOG_RET = 0x0004;
inline constexpr std::uint32_t LOG_ASYNC = 0x0008;
inline constexpr std::uint32_t LOG_ERR = 0x0010;
inline constexpr std::uint32_t LOG_IO_AHDLC = 0x0020;
inline constexpr std::uint32_t LOG_FN_AHDLC = 0x0040;
inline constexpr std::uint32_t LOG_RET_AHDLC = 0x0080;
inline constexpr std::uint32_t LOG_INF_AHDLC = 0x0100;
inline constexpr std::uint32_t LOG_C_HIGH_LEVEL_START = 0x0200;
inline constexpr std::uint32_t LOG_IO_DEV = 0x0400;
inline constexpr std::uint32_t LOG_FN_DEV = 0x0800;
inline constexpr std::uint32_t LOG_RET_DEV = 0x1000;
inline constexpr std::uint32_t LOG_INF_DEV = 0x2000;
inline constexpr std::uint32_t LOG_C_HIGH_LEVEL_STOP = 0x4000;
inline constexpr std::uint32_t LOG_NV_MANAGER_DEBUG = 0x8000;

// The longest name a log file may have.
inline constexpr std::size_t kLogFileNameMax = 499;
// Longest message of one text line (without indentation).
inline constexpr std::size_t kLogMessageMax = 39999;
// Bytes a hexadecimal dump shows at most, and the text area it needs.
inline constexpr int kHexDumpMaxBytes = 13312;
inline constexpr std::size_t kHexDumpTextSize = 39937;
// Largest payload of a binary-log record.
inline constexpr std::size_t kDlfPayloadMax = 13312;

// The name printed for a level ("LOG_FN_AHDLC", "INVALID LOG LEVEL", ...).
const char* LogLevelName(std::uint32_t level);

// Each byte as two upper-case hexadecimal digits and a blank, at most 13,312
// bytes, then a NUL; a count of 0 or less gives the empty text. `text` must
// hold kHexDumpTextSize characters. Returns `text`.
char* BytesToHexText(char* text, const void* bytes, int count);

// A dump area of its own, for a thread other than the caller's.
class HexDumpArea {
  public:
    const char* Dump(const void* bytes, int count) { return BytesToHexText(m_Text, bytes, count); }

  private:
    char m_Text[kHexDumpTextSize] = {};
};

class DataLogFileHandler;
// Log(level, format, ...) on `log` when there is one.
void XRalLog(DataLogFileHandler* log, std::uint32_t level, const char* format, ...)
    __attribute__((format(printf, 3, 4)));

// The binary packet log.
class DLF_LogFileHandler {
  public:
    // Record indexes of WriteRecord, in the order of their codes.
    enum RecordIndex : int {
        kHeaderRecord = 0,           // 0x1FFD
        kReservedRecord = 1,         // 0x1FFC (not produced by this library)
        kEventRecord = 2,            // 0x1FFB
        kReservedRecord2 = 3,        // 0x1FF1 (not produced by this library)
        kResponseRecord = 4,         // 0x1FF0
        kMessageRecord = 5,          // 0x1FEC
        kExtendedMessageRecord = 6,  // 0x1FEB, time stamp from payload bytes 4-11
        kRequestRecord = 7,          // 0x1FEA
        kLogPacketRecord = 8,        // a log packet (0x10) written as the log item it carries
    };

    DLF_LogFileHandler();
    virtual ~DLF_LogFileHandler();
    DLF_LogFileHandler(const DLF_LogFileHandler&) = delete;
    DLF_LogFileHandler& operator=(const DLF_LogFileHandler&) = delete;

    // Closes an open file and opens the named one for binary writing with
    // truncation; true when it is open.
    virtual bool Reopen();
    void Close();
    bool IsOpen() const;

    // Stores the file name; false (and no name) when it is longer than 499
    // characters or null.
    bool SetFileName(const char* name);
    std::string GetFileName() const;

    // Builds one record from `data` as the index says and writes it with one
    // write call; false when the log is closed or the data cannot make a
    // record (a log item whose length is below 12, or beyond the bytes given).
    bool WriteRecord(int recordIndex, const void* data, std::size_t length);

    // The PC clock's time stamp: whole seconds since 1980-01-06 times 800,
    // shifted up by 16 bits.
    static std::uint64_t PcTimeStamp();

  private:
    mutable std::mutex m_Lock;
    std::string m_FileName;
    std::FILE* m_File = nullptr;
    bool m_Open = false;
};

class DataLogFileHandler {
  public:
    explicit DataLogFileHandler(const char* fileName = nullptr);
    virtual ~DataLogFileHandler();
    DataLogFileHandler(const DataLogFileHandler&) = delete;
    DataLogFileHandler& operator=(const DataLogFileHandler&) = delete;

    // Starts the text log under the file name set beforehand (a file open
    // before gets a "Stop Log" line, written where the current name points);
    // closes the binary log. False when the first line's open of the named
    // file was refused (a link, a second name or a non-regular file at the
    // name; kora::files::LastOpenError says why), else true.
    virtual bool StartLog();
    // Closes the text log and the binary log; returns true.
    bool StopLog();

    // One line when the level intersects the mask (printf-style format).
    void Log(std::uint32_t level, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void LogV(std::uint32_t level, const char* format, va_list args) __attribute__((format(printf, 3, 0)));
    // One line without mask test or indentation.
    void LineTextOut(const char* message, std::uint32_t level);
    bool IsLevelEnabled(std::uint32_t level) const;

    // Settings the API makes before StartLog.
    bool SetFileName(const char* name);
    std::string GetFileName() const;
    void SetLevelMask(std::uint32_t mask) { m_LevelMask.store(mask); }
    std::uint32_t GetLevelMask() const { return m_LevelMask.load(); }
    void SetTextLogging(bool on) { m_TextLogging.store(on); }
    bool IsTextLogging() const { return m_TextLogging.load(); }
    // The tick count of the last start or stop.
    std::uint32_t GetStartTick() const { return m_StartTick.load(); }

    // The binary log.
    bool StartDLF(const char* fileName);
    void StopDLF();
    bool IsDLFOpen() const { return m_Binary.IsOpen(); }
    bool WriteDLFHeader(std::uint16_t major, std::uint16_t minor, const char* build, const char* product,
                        const char* date);
    bool LogRequestPacket(const void* bytes, int length);
    bool LogResponsePacket(const void* bytes, int length);
    // 0x1F, 0x79, 0x92, 0x99 and 0x10 packets; others are not written.
    bool LogAsyncPacket(const void* bytes, int length);
    // {u16 event length, event bytes}, `length` bytes in all.
    bool LogEventRecord(const void* record, int length);
    DLF_LogFileHandler& BinaryLog() { return m_Binary; }

    // Extended log categories (names cut to 30 characters).
    void AddLogCategory(const char* name, bool enabled);
    bool IsLogCategoryEnabled(int index) const;

    // The caller's thread's scratch area of 40,000 characters.
    char* TextArea() { return m_TextArea; }

  private:
    struct Category {
        std::string name;
        bool enabled;
    };
    void WriteLine(const char* message, std::uint32_t level);
    // Steps shared by StartLog and StopLog: the "Stop Log" line for an open
    // file, closing both logs, the start tick.
    void CloseLogs();

    char m_TextArea[40000] = {};
    std::string m_FileName;
    std::FILE* m_File = nullptr;
    bool m_OpenRefused = false;  // the last open of m_FileName was refused
    std::atomic<bool> m_TextLogging{false};
    std::atomic<std::uint32_t> m_LevelMask{0};
    std::atomic<std::uint32_t> m_StartTick{0};
    std::vector<Category> m_Categories;
    DLF_LogFileHandler m_Binary;
    mutable CRITICAL_SECTION m_Lock;
};
