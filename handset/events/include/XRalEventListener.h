#pragma once
// The packet listener of a handset connection: it sorts every packet the
// transport delivers (on the dispatcher thread) into
//  * the response queue (answers to requests),
//  * the asynchronous packet queue, the text log and the binary log (log
//    packets, wrapped 0x98 packets, debug messages and event reports, while the
//    phone logging state is on),
//  * the sequencer response store (FTM sequencer status logs, one 4096-byte
//    copy per sequence id, the newest 1,020 ids at most, with the completed
//    and overrun flags),
//  * the event-record queue (each event of an event report).
//
// Everything read from a packet stays inside the bytes received: a wrapped
// packet under 9 bytes is dropped; an event that runs past the end stops the
// walk and is logged as event 9998; debug-message texts must end inside the
// packet. Device-supplied printf formats are never handed to printf: the
// listener's own expander takes integer and character conversions only (see
// ParseExtendedMessage).
//
// Technology logs (XRalTechnologyLog.cpp): the 1xEV-DO and CDMA2000 searcher
// and statistics logs, the GSM/EGPRS, WCDMA/HSDPA and TD-SCDMA FTM2 message
// logs and the WCDMA AGC log give lines in the text log; the ANT (255
// entries), NFC (1,000) and WCNSS audio (4,096) logs are copied into capture
// buffers that stay full once full. They are handled whatever the phone
// logging state; without a text log only the counters and flags change. A log
// shorter than the fields its handler reads (or an ANT or NFC log whose
// length field is below 14 or 12, or that claims more bytes than arrived) is
// ignored. The capture buffers are allocated on their first log.
//
// Threads: HandleEvent runs on the dispatcher thread, the flags and the store
// are also used from the caller's thread: the flags are atomic, the store has
// its own lock, and the listener's hexadecimal dumps use a text area of its
// own.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <mutex>
#include <unordered_map>

#include "DataLogFileHandler.h"
#include "XRalEvents.h"

inline constexpr std::size_t kSequenceResponseSize = 4096;
// The sequencer reports kept: as many as one sequence's answers can be fetched
// for (the handset's limit on the ids of one fetch). A handset that reports
// more distinct ids than that is faulty; its newest reports are kept, as the
// packet queues keep their newest packets, and what was dropped is logged.
inline constexpr std::size_t kMaxSequenceResponses = 1020;

// Capture buffers of the technology logs.
inline constexpr std::size_t kAntLogEntries = 255;
inline constexpr std::size_t kNfcLogEntries = 1000;
inline constexpr std::size_t kCapturePayloadMax = 258;
inline constexpr std::size_t kWcnssAudioLogEntries = 4096;
inline constexpr std::size_t kWcnssAudioPayloadMax = 960;
inline constexpr std::uint32_t kWcnssDesiredAudioSource = 0x1003;
inline constexpr std::size_t kEvdoEventCount = 14;
inline constexpr std::size_t kCdma2000EventCount = 7;

// One captured ANT or NFC log: its time stamp and payload.
struct XRalCaptureEntry {
    std::uint8_t m_TimeStamp[8] = {};
    std::uint8_t m_Payload[kCapturePayloadMax] = {};
    std::uint16_t m_PayloadLength = 0;
};

// One captured WCNSS audio log: time stamp, the word at offset 16, the audio
// source, the five words at offsets 24 to 40 (the last the payload size) and
// the payload.
struct XRalAudioCaptureEntry {
    std::uint8_t m_TimeStamp[8] = {};
    std::uint32_t m_Word16 = 0;
    std::uint32_t m_AudioSource = 0;
    std::uint32_t m_Words[5] = {};
    std::uint8_t m_Payload[kWcnssAudioPayloadMax] = {};
};

// A decoded extended debug message (command 0x79).
struct XRalDebugMessage {
    std::uint8_t m_CommandCode = 0;
    std::uint8_t m_TimeStampType = 0;
    std::uint8_t m_ArgumentCount = 0;
    std::uint8_t m_DroppedCount = 0;
    std::uint8_t m_TimeStamp[8] = {};
    std::uint16_t m_LineNumber = 0;
    std::uint16_t m_SubsystemId = 0;
    std::uint32_t m_SubsystemMask = 0;
    std::uint32_t m_FirstArguments[3] = {};
    std::uint32_t m_Arguments[10] = {};
    char m_Format[200] = {};
    char m_FileName[200] = {};
    char m_Expanded[200] = {};
};

// Decodes an extended debug message of `length` bytes. The format text is
// expanded by an expander of integer conversions only: %d %i %u %o %x %X with
// the flags "-+ #0", a width and a precision of digits, the length modifiers
// h, hh and l (long is 32-bit on the handset), and %c (the low byte of its
// argument; a width and the flag '-' only), each taking the next of the ten
// 32-bit arguments, and %%. Anything else fails the decode. The messages of a
// failed decode go to `log` at LOG_ERR when a log is given.
bool ParseExtendedMessage(const std::uint8_t* packet, std::size_t length, XRalDebugMessage& message,
                          DataLogFileHandler* log);

class CXRalEventListener : public CXRalEvents_Listener {
  public:
    CXRalEventListener(CXRalPacketQueue* asyncQueue, CXRalPacketQueue* responseQueue,
                       CXRalPacketQueue* eventRecordQueue);
    ~CXRalEventListener() override;
    CXRalEventListener(const CXRalEventListener&) = delete;
    CXRalEventListener& operator=(const CXRalEventListener&) = delete;

    void HandleEvent(std::int32_t size, const void* payload, std::int32_t first, std::int32_t second,
                     std::int32_t third, std::int32_t fourth) override;
    virtual void SetPhoneLoggingState(std::uint8_t on);

    void SetTextLog(DataLogFileHandler* log) { m_TextLog.store(log); }
    DataLogFileHandler* GetTextLog() const { return m_TextLog.load(); }
    bool GetPhoneLoggingState() const { return m_PhoneLogging.load() != 0; }

    bool IsSequenceCompleted() const { return m_SequenceCompleted.load() != 0; }
    void ClearSequenceCompleted() { m_SequenceCompleted.store(0); }
    bool IsOverrun() const { return m_Overrun.load() != 0; }
    void ClearOverrun() { m_Overrun.store(0); }

    // Records one FTM sequencer status log (received-packet form); logs it when
    // `logFlag` is set. Any thread.
    void HandleSequencerLog(const XRalPacketSlot& packet, bool logFlag);
    // Copies the kept log of a sequence id into a 4096-byte area.
    bool GetSequenceResponse(std::int32_t sequenceId, std::uint8_t* out) const;
    // Empties the store; logs how many reports were dropped since the last
    // clear, if any.
    void ClearSequenceResponses();
    std::size_t SequenceResponseCount() const;

    // Technology-log state (read on the dispatcher thread, or once it has
    // stopped).
    bool IsEvdoEventSeen(std::size_t index) const { return index < kEvdoEventCount && m_EvdoEventSeen[index]; }
    bool IsCdma2000EventSeen(std::size_t index) const {
        return index < kCdma2000EventCount && m_Cdma2000EventSeen[index];
    }
    std::uint16_t AntLogCount() const { return m_AntLogCount; }
    bool IsAntLogFull() const { return m_AntLogFull; }
    std::uint16_t NfcLogCount() const { return m_NfcLogCount; }
    bool IsNfcLogFull() const { return m_NfcLogFull; }
    std::uint32_t WcnssAudioLogIndex() const { return m_WcnssAudioIndex; }
    std::uint32_t WcnssAudioPayloadTotal() const { return m_WcnssAudioTotal; }
    bool IsWcnssAudioLogFull() const { return m_WcnssAudioFull; }
    // A copy of a captured entry; false beyond the count.
    bool GetAntLogEntry(std::size_t index, XRalCaptureEntry& entry) const;
    bool GetNfcLogEntry(std::size_t index, XRalCaptureEntry& entry) const;
    // Any index below 4,096 (an entry not yet written, or cleared, is zero).
    bool GetWcnssAudioLogEntry(std::size_t index, XRalAudioCaptureEntry& entry) const;

    CXRalPacketQueue* AsyncQueue() const { return m_AsyncQueue; }
    CXRalPacketQueue* ResponseQueue() const { return m_ResponseQueue; }
    CXRalPacketQueue* EventRecordQueue() const { return m_EventRecordQueue; }

  protected:
    // Technology log packets (by log code and FTM log identifier) go here:
    // the handler of the table, if any. Dispatcher thread.
    virtual void HandleTechnologyLog(const XRalPacketSlot& packet, std::uint16_t logCode,
                                     std::uint16_t ftmLogId);

    // The handlers of the table.
    void HandleEvdoFingerInfo(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleEvdoPer(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleEvdoForwardStatistics(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleEvdoPowerSummary(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleEvdoRevASuForwardStatistics(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleEvdoMcAirlinkSummary(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleEvdoMcSuForwardStatistics(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleEvdoMcPowerSummary(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleCdma2000Rda(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleCdma2000Rda2(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleCdma2000FingerInfo(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleWcdmaAgc(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleGsmFtm2(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleWcdmaFtm2(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleTdscdmaFtm2(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleAntCapture(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleNfcCapture(const XRalPacketSlot& packet, DataLogFileHandler* log);
    void HandleWcnssAudioCapture(const XRalPacketSlot& packet, DataLogFileHandler* log);

  private:
    // Walks the events of an event report; false when it is no event report.
    bool DecodeEventReport(const XRalPacketSlot& packet, DataLogFileHandler* log);
    enum class TraceKind { Async, AsyncAnswer, Answer };
    void Trace(DataLogFileHandler* log, std::uint32_t level, TraceKind kind, const std::uint8_t* bytes,
               int size);

    std::atomic<std::uint8_t> m_SequenceCompleted{0};
    std::atomic<std::uint8_t> m_Overrun{0};
    CXRalPacketQueue* m_AsyncQueue;
    CXRalPacketQueue* m_ResponseQueue;
    CXRalPacketQueue* m_EventRecordQueue;
    std::atomic<std::uint8_t> m_PhoneLogging{0};
    std::atomic<DataLogFileHandler*> m_TextLog{nullptr};
    // The store: reports oldest first, found by id.
    struct KeptReport {
        std::int32_t m_Id = 0;
        std::array<std::uint8_t, kSequenceResponseSize> m_Bytes{};
    };
    void EmptyStore(bool logDropped);
    mutable std::mutex m_StoreLock;
    std::list<KeptReport> m_Reports;
    std::unordered_map<std::int32_t, std::list<KeptReport>::iterator> m_SequenceResponses;
    std::size_t m_DroppedReports = 0;
    HexDumpArea m_DumpArea;

    // Event reports: the line, and again at LOG_RET the first time.
    void ReportEvdoEvent(std::size_t index, DataLogFileHandler* log);
    void ReportCdma2000Event(std::size_t index, DataLogFileHandler* log);

    bool m_EvdoEventSeen[kEvdoEventCount] = {};
    bool m_Cdma2000EventSeen[kCdma2000EventCount] = {};
    std::unique_ptr<XRalCaptureEntry[]> m_AntLog;
    std::uint16_t m_AntLogCount = 0;
    bool m_AntLogFull = false;
    std::unique_ptr<XRalCaptureEntry[]> m_NfcLog;
    std::uint16_t m_NfcLogCount = 0;
    bool m_NfcLogFull = false;
    std::unique_ptr<XRalAudioCaptureEntry[]> m_WcnssAudioLog;
    std::uint32_t m_WcnssAudioIndex = 0;
    std::uint32_t m_WcnssAudioTotal = 0;
    bool m_WcnssAudioFull = false;
    const std::uint32_t m_WcnssDesiredSource = kWcnssDesiredAudioSource;
};
