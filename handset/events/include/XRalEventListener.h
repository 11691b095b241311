#pragma once
// The packet listener of a handset connection: it sorts every packet the
// transport delivers (on the dispatcher thread) into
//  * the response queue (answers to requests),
//  * the asynchronous packet queue, the text log and the binary log (log
//    packets, wrapped 0x98 packets, debug messages and event reports, while the
//    phone logging state is on),
//  * the sequencer response store (FTM sequencer status logs, one 4096-byte
//    copy per sequence id, with the completed and overrun flags),
//  * the event-record queue (each event of an event report).
//
// Everything read from a packet stays inside the bytes received: a wrapped
// packet under 9 bytes is dropped; an event that runs past the end stops the
// walk and is logged as event 9998; debug-message texts must end inside the
// packet. Device-supplied printf formats are never handed to printf: the
// listener's own expander takes integer conversions only (see
// ParseExtendedMessage).
//
// Threads: HandleEvent runs on the dispatcher thread, the flags and the store
// are also used from the caller's thread: the flags are atomic, the store has
// its own lock, and the listener's hexadecimal dumps use a text area of its
// own.

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <map>
#include <mutex>

#include "DataLogFileHandler.h"
#include "XRalEvents.h"

inline constexpr std::size_t kSequenceResponseSize = 4096;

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
// h, hh and l (long is 32-bit on the handset), each taking the next of the ten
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
    void ClearSequenceResponses();
    std::size_t SequenceResponseCount() const;

    CXRalPacketQueue* AsyncQueue() const { return m_AsyncQueue; }
    CXRalPacketQueue* ResponseQueue() const { return m_ResponseQueue; }
    CXRalPacketQueue* EventRecordQueue() const { return m_EventRecordQueue; }

  protected:
    // Technology log packets (by log code and FTM log identifier) go here;
    // the base class has no technology handler. Dispatcher thread.
    virtual void HandleTechnologyLog(const XRalPacketSlot& packet, std::uint16_t logCode,
                                     std::uint16_t ftmLogId);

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
    mutable std::mutex m_StoreLock;
    std::map<std::int32_t, std::array<std::uint8_t, kSequenceResponseSize>> m_SequenceResponses;
    HexDumpArea m_DumpArea;
};
