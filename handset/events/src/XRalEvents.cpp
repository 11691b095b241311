/*
 * Carries events from the threads that queue them to registered listeners on one dispatcher
 * thread, and provides the bounded queues that listeners sort packets into. QueueEvent copies the
 * payload into a ZonrEvent, appends it to a FIFO under a mutex and signals; the dispatcher drains
 * the FIFO and calls the listeners whose filter accepts the event, holding the listener lock.
 * Ownership of a payload moves along when a ZonrEvent is copied, so one copy frees it. The
 * dispatcher starts with the first AddListener and ends with Stop, after which it is not started
 * again. CXRalPacketQueue stands apart with its own lock.
 */
#include "XRalEvents.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

// ---------------------------------------------------------------------------
// ZonrEvent

ZonrEvent::ZonrEvent(const ZonrEvent& source) {
    TakeFrom(source);
}

ZonrEvent& ZonrEvent::operator=(const ZonrEvent& source) {
    if (this != &source) {
        Release();
        TakeFrom(source);
    }
    return *this;
}

ZonrEvent::~ZonrEvent() {
    Release();
}

void ZonrEvent::Release() {
    if (m_OwnsPayload && m_Payload != nullptr)
        std::free(m_Payload);
    m_Payload = nullptr;
    m_Size = 0;
}

// Moves ownership although it looks like a copy: the source keeps its pointer and size but no
// longer frees the block. When QueueEvent pushes its local event, the FIFO entry becomes the owner
// and the local's destructor leaves the payload alone. The source's pointer must not be used once
// the new owner has released the block.
void ZonrEvent::TakeFrom(const ZonrEvent& source) {
    m_Size = source.m_Size;
    m_Payload = source.m_Payload;
    m_First = source.m_First;
    m_Second = source.m_Second;
    m_Third = source.m_Third;
    m_Fourth = source.m_Fourth;
    m_OwnsPayload = source.m_OwnsPayload;
    source.m_OwnsPayload = false;
}

void ZonrEvent::Assign(std::int32_t size, const void* payload, std::int32_t first, std::int32_t second,
                       std::int32_t third, std::int32_t fourth) {
    // The old block is freed before the new payload is copied, so payload must not point into this
    // event. A size of 0 or less, or a null payload, leaves size 0 and no payload, but the four
    // numbers are still set.
    Release();
    if (size > 0 && payload != nullptr) {
        m_Payload = static_cast<std::uint8_t*>(std::malloc(static_cast<std::size_t>(size)));
        if (m_Payload == nullptr)
            throw std::bad_alloc();
        std::memcpy(m_Payload, payload, static_cast<std::size_t>(size));
        m_Size = size;
    }
    m_First = first;
    m_Second = second;
    m_Third = static_cast<std::uint16_t>(third);
    m_Fourth = fourth;
    m_OwnsPayload = true;
}

// ---------------------------------------------------------------------------
// CXRalEvents

CXRalEvents::CXRalEvents()
    : m_QueueLock(CreateMutexA(nullptr, FALSE, nullptr)),
      m_QueuedSignal(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_StopSignal(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_StartedSignal(CreateEventA(nullptr, FALSE, FALSE, nullptr)),
      m_EndedSignal(CreateEventA(nullptr, FALSE, FALSE, nullptr)) {
    InitializeCriticalSection(&m_ListenerLock);
}

CXRalEvents::~CXRalEvents() {
    Stop();
    DeleteCriticalSection(&m_ListenerLock);
    for (HANDLE handle : {m_QueueLock, m_QueuedSignal, m_StopSignal, m_StartedSignal, m_EndedSignal}) {
        CloseHandle(handle);
    }
    m_Listeners.clear();
    m_Fifo.clear();
}

bool CXRalEvents::notifyListeners() {
    return true;
}

bool CXRalEvents::stopNotifyingListeners() {
    return true;
}

bool CXRalEvents::WaitPumpingMessages(HANDLE handle) {
    for (;;) {
        const DWORD result =
            MsgWaitForMultipleObjectsEx(1, &handle, INFINITE, QS_ALLINPUT, MWMO_INPUTAVAILABLE);
        // An abandoned mutex counts as acquired: ownership has passed to this thread, and the
        // caller has to release it. WAIT_OBJECT_0 + 1 reports a waiting message; other results are
        // failures.
        if (result == WAIT_OBJECT_0 || result == WAIT_ABANDONED_0)
            return true;
        if (result != WAIT_OBJECT_0 + 1)
            return false;
        MSG message{};
        // The first peek leaves the message in place to learn whether its window is Unicode, and
        // the second removes it through the matching call. The handle is tried after each message,
        // so a steady stream of messages cannot hold back a wait that is already satisfied.
        while (PeekMessageA(&message, nullptr, 0, 0, PM_NOREMOVE)) {
            const bool wide = IsWindowUnicode(message.hwnd) != FALSE;
            const BOOL got = wide ? PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)
                                  : PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE);
            if (got) {
                TranslateMessage(&message);
                if (wide)
                    DispatchMessageW(&message);
                else
                    DispatchMessageA(&message);
            }
            const DWORD now = WaitForSingleObject(handle, 0);
            if (now == WAIT_OBJECT_0 || now == WAIT_ABANDONED)
                return true;
        }
    }
}

std::int32_t CXRalEvents::QueueEvent(std::int32_t size, const void* payload, std::int32_t first,
                                     std::int32_t second, std::int32_t third, std::int32_t fourth) {
    ZonrEvent event;
    event.Assign(size, payload, first, second, third, fourth);
    // Without the lock the FIFO must not be touched: the event is dropped.
    if (!WaitPumpingMessages(m_QueueLock))
        return 0;
    try {
        m_Fifo.push_back(event);
    } catch (...) {
        ReleaseMutex(m_QueueLock);
        throw;
    }
    ReleaseMutex(m_QueueLock);
    // Set after the append, so a dispatcher woken by it finds the event. Several signals can merge
    // into one on an auto-reset event, which is why the dispatcher drains the FIFO on each wake.
    SetEvent(m_QueuedSignal);
    return 0;
}

std::size_t CXRalEvents::QueuedEventCount() const {
    WaitForSingleObject(m_QueueLock, INFINITE);
    const std::size_t count = m_Fifo.size();
    ReleaseMutex(m_QueueLock);
    return count;
}

void CXRalEvents::AddListener(CXRalEvents_Listener* listener, CXRalEvents_Filter* filter) {
    EnterCriticalSection(&m_ListenerLock);
    if (!m_DispatcherStarted.load()) {
        m_DispatcherStarted.store(true);
        m_Dispatcher = kora::win32::JoinedThread([this] { DispatcherThread(); });
        // Waits with the listener lock held, which works because the dispatcher signals before it
        // first takes that lock. Its thread id is stored by then too, so Stop can compare against
        // it.
        WaitForSingleObject(m_StartedSignal, INFINITE);
    }
    m_Listeners.push_back({listener, filter});
    LeaveCriticalSection(&m_ListenerLock);
}

void CXRalEvents::RemoveListener(CXRalEvents_Listener* listener) {
    EnterCriticalSection(&m_ListenerLock);
    const auto found = std::find_if(m_Listeners.begin(), m_Listeners.end(),
                                    [&](const Registration& entry) { return entry.listener == listener; });
    if (found != m_Listeners.end())
        m_Listeners.erase(found);
    LeaveCriticalSection(&m_ListenerLock);
}

void CXRalEvents::Stop() {
    if (!m_DispatcherStarted.load() || m_Stopped)
        return;
    // The dispatcher cannot wait for its own end, so a call made from a listener returns without
    // stopping anything.
    if (GetCurrentThreadId() == m_DispatcherThreadId.load())
        return;
    EnterCriticalSection(&m_ListenerLock);
    // The stop signal goes first, because the dispatcher looks at it once the queued signal wakes
    // it. Events still in the FIFO at that point may stay undelivered.
    SetEvent(m_StopSignal);
    SetEvent(m_QueuedSignal);
    LeaveCriticalSection(&m_ListenerLock);
    WaitForSingleObject(m_EndedSignal, INFINITE);
    m_Dispatcher.Join();
    m_Stopped = true;
}

void CXRalEvents::DispatcherThread() {
    m_DispatcherThreadId.store(GetCurrentThreadId());
    SetEvent(m_StartedSignal);
    if (!notifyListeners()) {
        SetEvent(m_EndedSignal);
        return;
    }
    ZonrEvent current;
    for (;;) {
        WaitForSingleObject(m_QueuedSignal, INFINITE);
        if (WaitForSingleObject(m_StopSignal, 0) == WAIT_OBJECT_0)
            break;
        for (;;) {
            WaitForSingleObject(m_QueueLock, INFINITE);
            if (m_Fifo.empty()) {
                ReleaseMutex(m_QueueLock);
                break;
            }
            // current takes over the payload, so popping the entry does not free it. The FIFO lock
            // is released before the listeners run, which lets other threads go on queueing.
            current = m_Fifo.front();
            m_Fifo.pop_front();
            const bool drained = m_Fifo.empty();
            ReleaseMutex(m_QueueLock);

            EnterCriticalSection(&m_ListenerLock);
            for (std::size_t i = 0; i < m_Listeners.size(); ++i) {
                // Indexed and copied because a critical section can be entered again by the thread
                // that holds it: a listener may add or remove registrations during its call, which
                // could invalidate an iterator or reference.
                const Registration entry = m_Listeners[i];
                bool accepted = true;
                try {
                    accepted = entry.filter == nullptr ||
                               entry.filter->Accept(current.m_Size, current.m_Payload, current.m_First,
                                                    current.m_Second, current.m_Third, current.m_Fourth);
                } catch (...) {
                    accepted = false;
                }
                if (!accepted)
                    continue;
                try {
                    entry.listener->HandleEvent(current.m_Size, current.m_Payload, current.m_First,
                                                current.m_Second, current.m_Third, current.m_Fourth);
                } catch (...) {
                    // A listener's failure ends neither the delivery to the others nor the thread.
                }
            }
            LeaveCriticalSection(&m_ListenerLock);
            // An event appended after drained was read brings its own signal, so leaving the loop
            // does not strand it.
            if (drained)
                break;
        }
    }
    stopNotifyingListeners();
    SetEvent(m_EndedSignal);
}

// ---------------------------------------------------------------------------
// CXRalPacketQueue

CXRalPacketQueue::CXRalPacketQueue(std::int32_t capacity, SlotKind kind)
    : m_Kind(kind), m_Capacity(std::max(capacity, 1)) {
    if (m_Kind == SlotKind::Packet)
        m_ArrivalSignal = CreateEventA(nullptr, FALSE, FALSE, nullptr);
}

CXRalPacketQueue::~CXRalPacketQueue() {
    if (m_ArrivalSignal != nullptr)
        CloseHandle(m_ArrivalSignal);
}

bool CXRalPacketQueue::PushBytes(const std::uint8_t* bytes, std::size_t size) {
    {
        std::lock_guard<std::mutex> guard(m_Lock);
        m_Slots.emplace_back(bytes, bytes + size);
        // The oldest slot goes after the new one is in, so a full queue keeps the newest: with
        // capacity 2, pushing A, B and C leaves B and C. The constructor raises the capacity to at
        // least 1, so the new slot itself survives.
        if (static_cast<std::int32_t>(m_Slots.size()) > m_Capacity)
            m_Slots.pop_front();
        m_Count.store(static_cast<std::int32_t>(m_Slots.size()));
    }
    if (m_ArrivalSignal != nullptr)
        SetEvent(m_ArrivalSignal);
    return true;
}

bool CXRalPacketQueue::Push(const XRalPacketSlot& slot) {
    const std::size_t length = std::min<std::size_t>(slot.m_Length, kPacketDataMax);
    return PushBytes(slot.m_Data, length);
}

bool CXRalPacketQueue::Push(const XRalEventRecord& record) {
    return PushBytes(record.m_Bytes, sizeof record.m_Bytes);
}

bool CXRalPacketQueue::PopPacket(XRalPacketSlot& out) {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Slots.empty()) {
        // An empty queue is also visible in the length, whereas PopEventRecord leaves its output
        // untouched in that case.
        out.m_Length = 0;
        return false;
    }
    const std::vector<std::uint8_t>& front = m_Slots.front();
    const std::size_t length = std::min<std::size_t>(front.size(), kPacketDataMax);
    out.m_Length = static_cast<std::uint16_t>(length);
    if (length > 0)
        std::memcpy(out.m_Data, front.data(), length);
    m_Slots.pop_front();
    m_Count.store(static_cast<std::int32_t>(m_Slots.size()));
    return true;
}

bool CXRalPacketQueue::PopEventRecord(XRalEventRecord& out) {
    std::lock_guard<std::mutex> guard(m_Lock);
    if (m_Slots.empty())
        return false;
    const std::vector<std::uint8_t>& front = m_Slots.front();
    // Cleared first, so a slot shorter than a record leaves no bytes of an earlier one behind.
    std::memset(out.m_Bytes, 0, sizeof out.m_Bytes);
    std::memcpy(out.m_Bytes, front.data(), std::min(front.size(), sizeof out.m_Bytes));
    m_Slots.pop_front();
    m_Count.store(static_cast<std::int32_t>(m_Slots.size()));
    return true;
}

bool CXRalPacketQueue::Flush() {
    std::lock_guard<std::mutex> guard(m_Lock);
    m_Slots.clear();
    m_Count.store(0);
    return true;
}

std::size_t CXRalPacketQueue::StoredBytes() const {
    std::lock_guard<std::mutex> guard(m_Lock);
    std::size_t total = 0;
    for (const auto& slot : m_Slots)
        total += slot.size();
    return total;
}
