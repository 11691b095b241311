#pragma once
// The event queue of a handset connection and its dispatcher thread, and the
// bounded packet queues that the packet listener fills.
//
// Producers (the serial receive thread, the phone-server and service-bus
// threads) hand each packet to CXRalEvents::QueueEvent, which copies it and
// returns; one dispatcher thread per queue takes the events out in arrival
// order and hands each to every registered listener whose filter accepts it.
// A payload pointer given to a listener is valid only during its call.
//
// Threads: the dispatcher is a kora::win32::JoinedThread, started by the first
// AddListener and joined by Stop after its ended signal. Stop is refused on
// the dispatcher thread itself (it would wait for itself). The destructor
// stops a dispatcher that is still running, so no thread outlives its queue;
// a subclass whose slot-5 hook must run calls Stop in its own destructor.
// Producers take the queue lock with a message-pumping wait
// (MsgWaitForMultipleObjectsEx), which this platform serves as a plain wait.
//
// Packet queues keep each packet at its own length (not in a fixed 13,314-byte
// slot) and keep the newest `capacity` packets, so a queue nobody drains holds
// what the handset really sent.

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

#include "kora/win32_sync.h"
#include "kora/win32_thread.h"

// One queued event: a payload copy from the C heap and four parameters whose
// meaning belongs to the producer. Copying moves the payload (the source keeps
// the pointer but no longer owns it).
class ZonrEvent {
  public:
    ZonrEvent() = default;
    ZonrEvent(const ZonrEvent& source);
    ZonrEvent& operator=(const ZonrEvent& source);
    virtual ~ZonrEvent();

    // Frees an owned payload and takes a private copy of `size` bytes (a
    // negative size or a null payload give an empty event).
    void Assign(std::int32_t size, const void* payload, std::int32_t first, std::int32_t second,
                std::int32_t third, std::int32_t fourth);

    std::int32_t m_Size = 0;
    std::uint8_t* m_Payload = nullptr;
    std::int32_t m_First = 0;
    std::int32_t m_Second = 0;
    std::uint16_t m_Third = 0;
    std::int32_t m_Fourth = 0;
    mutable bool m_OwnsPayload = true;

  private:
    void Release();
    void TakeFrom(const ZonrEvent& source);
};

class CXRalEvents_Listener {
  public:
    virtual ~CXRalEvents_Listener() = default;
    virtual void HandleEvent(std::int32_t size, const void* payload, std::int32_t first, std::int32_t second,
                             std::int32_t third, std::int32_t fourth) = 0;
};

class CXRalEvents_Filter {
  public:
    virtual ~CXRalEvents_Filter() = default;
    virtual bool Accept(std::int32_t size, const void* payload, std::int32_t first, std::int32_t second,
                        std::int32_t third, std::int32_t fourth) = 0;
};

class CXRalEvents {
  public:
    CXRalEvents();
    virtual ~CXRalEvents();
    CXRalEvents(const CXRalEvents&) = delete;
    CXRalEvents& operator=(const CXRalEvents&) = delete;

    // Registers a listener (with an optional filter); the first call starts the
    // dispatcher and waits until it runs. Any thread; blocks while a delivery
    // is in progress (not on the dispatcher thread, whose lock is re-entrant).
    virtual void AddListener(CXRalEvents_Listener* listener, CXRalEvents_Filter* filter = nullptr);
    // Removes the first registration of the listener.
    virtual void RemoveListener(CXRalEvents_Listener* listener);
    // Ends the dispatcher and joins it; events still queued are not delivered.
    // Returns at once when no dispatcher was started, when it was stopped
    // already, and on the dispatcher thread itself.
    virtual void Stop();
    // Hooks run on the dispatcher thread when it starts (false ends it at once)
    // and when it stops.
    virtual bool notifyListeners();
    virtual bool stopNotifyingListeners();

    // Copies the payload into a new event and returns 0. Any thread.
    std::int32_t QueueEvent(std::int32_t size, const void* payload, std::int32_t first, std::int32_t second,
                            std::int32_t third, std::int32_t fourth);

    bool IsDispatcherStarted() const { return m_DispatcherStarted.load(); }
    // The dispatcher thread's id (0 before it ran).
    DWORD DispatcherThreadId() const { return m_DispatcherThreadId.load(); }
    // Events queued and not yet taken by the dispatcher.
    std::size_t QueuedEventCount() const;

  protected:
    // Waits for `handle` while serving the thread's window messages; true when
    // the handle was signalled (for a mutex: acquired).
    static bool WaitPumpingMessages(HANDLE handle);

  private:
    struct Registration {
        CXRalEvents_Listener* listener;
        CXRalEvents_Filter* filter;
    };
    void DispatcherThread();

    HANDLE m_QueueLock;
    HANDLE m_QueuedSignal;
    HANDLE m_StopSignal;
    HANDLE m_StartedSignal;
    HANDLE m_EndedSignal;
    std::atomic<bool> m_DispatcherStarted{false};
    mutable CRITICAL_SECTION m_ListenerLock;
    std::deque<ZonrEvent> m_Fifo;
    std::vector<Registration> m_Listeners;
    kora::win32::JoinedThread m_Dispatcher;
    std::atomic<DWORD> m_DispatcherThreadId{0};
    bool m_Stopped = false;
};

// A received packet: a 16-bit length and up to 13,312 bytes (the packet as
// received, its first byte the command code).
inline constexpr int kPacketDataMax = 13312;
struct XRalPacketSlot {
    std::uint16_t m_Length = 0;
    std::uint8_t m_Data[kPacketDataMax] = {};
};
static_assert(sizeof(XRalPacketSlot) == 13314);

// One decoded event report: time-stamp length (8 or 2), time stamp, 12-bit
// event id, payload length, payload; 268 bytes laid out as in a queue slot.
struct XRalEventRecord {
    std::uint8_t m_Bytes[268] = {};
    std::uint8_t TimeStampLength() const { return m_Bytes[0]; }
    const std::uint8_t* TimeStamp() const { return m_Bytes + 1; }
    std::uint16_t EventId() const { return static_cast<std::uint16_t>(m_Bytes[9] | (m_Bytes[10] << 8)); }
    std::uint8_t PayloadLength() const { return m_Bytes[11]; }
    const std::uint8_t* Payload() const { return m_Bytes + 12; }
};

class CXRalPacketQueue {
  public:
    enum class SlotKind { Packet, EventRecord };

    explicit CXRalPacketQueue(std::int32_t capacity, SlotKind kind = SlotKind::Packet);
    ~CXRalPacketQueue();
    CXRalPacketQueue(const CXRalPacketQueue&) = delete;
    CXRalPacketQueue& operator=(const CXRalPacketQueue&) = delete;

    // Appends a copy (the packet at its own length, at most 13,312 bytes); a
    // full queue drops its oldest entry. Sets the arrival signal. Always true.
    bool Push(const XRalPacketSlot& slot);
    bool Push(const XRalEventRecord& record);
    // Takes the oldest entry; false (length 0) when empty.
    bool PopPacket(XRalPacketSlot& out);
    bool PopEventRecord(XRalEventRecord& out);
    bool IsEmpty() const { return m_Count.load() == 0; }
    std::int32_t GetCount() const { return m_Count.load(); }
    std::int32_t GetCapacity() const { return m_Capacity; }
    // Removes every entry; the arrival signal is left as it is. Always true.
    bool Flush();
    // The auto-reset event set by every push (packet queues; null otherwise).
    HANDLE ArrivalSignal() const { return m_ArrivalSignal; }
    // Bytes held by the entries (memory checks).
    std::size_t StoredBytes() const;

  private:
    bool PushBytes(const std::uint8_t* bytes, std::size_t size);

    SlotKind m_Kind;
    std::deque<std::vector<std::uint8_t>> m_Slots;
    std::atomic<std::int32_t> m_Count{0};
    std::int32_t m_Capacity;
    mutable std::mutex m_Lock;
    HANDLE m_ArrivalSignal = nullptr;
};
