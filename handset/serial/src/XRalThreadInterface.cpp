/*
 * Runs a background thread that reads blocks through m_Framing, splits them into packets with
 * m_Deframer and queues these on the event sink, while callers send through the same framing
 * object. Pause and stop are handshakes: the caller raises an atomic flag and waits for the thread
 * to signal an event. SendSync does not read the port; it waits on the listener's response queue,
 * so it needs a sink and listener set and the thread running. Open starts the thread once and
 * later calls only swap the transport beneath it.
 */
#include "XRalThreadInterface.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>

#include "XRalEventListener.h"
#include "kora/win32_time.h"

// The acknowledge events are manual-reset, so a signal stays up until PauseThread or StopThread
// clears it before its next request. The buffer size matches the capacity that ReceiveThread
// passes to the framing layer.
CXRalThreadInterface::CXRalThreadInterface()
    : m_StopAckEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_PauseAckEvent(CreateEventA(nullptr, TRUE, FALSE, nullptr)),
      m_ReadBuffer(kReadBlock) {}

// The thread is joined first, because it still signals m_StopAckEvent on its way out and uses the
// port until then.
CXRalThreadInterface::~CXRalThreadInterface() {
    StopThread();
    m_Port.Close();
    CloseHandle(m_StopAckEvent);
    CloseHandle(m_PauseAckEvent);
}

void CXRalThreadInterface::SetLog(DataLogFileHandler* log) {
    m_Log = log;
    m_Framing.SetLog(log);
    m_Port.SetLog(log);
    m_Deframer.SetLog(log);
}

// Neither object is deleted here, so both must outlive their use by the receive thread and
// SendSync. Without a listener there is no response queue and SendSync returns false.
void CXRalThreadInterface::SetEventSink(CXRalEvents* events, CXRalEventListener* listener) {
    m_EventSink.store(events);
    m_Listener = listener;
}

CXRalPacketQueue* CXRalThreadInterface::ResponseQueue() const {
    return m_Listener != nullptr ? m_Listener->ResponseQueue() : nullptr;
}

// The request is dropped before the acknowledgement. The other way round, the thread could see the
// request with no acknowledgement and set m_PausedAck again, and a later PauseThread would take a
// running thread for a paused one.
void CXRalThreadInterface::Resume() {
    m_PauseRequest.store(false);
    m_PausedAck.store(false);
}

// Framing mode 0 is the framed one, chosen by hdlc; otherwise mode 1 is used. The result is false
// when a callback is missing, since the port then does not count as open.
bool CXRalThreadInterface::InstallUserTransport(void* userData, std::int32_t userPort,
                                                XRAL_UserWriteFunction write, XRAL_UserReadFunction read,
                                                XRAL_UserFlushFunction flush, bool hdlc) {
    m_Port.SetUserTransport(userData, userPort, write, read, flush);
    m_Framing.BindPort(&m_Port);
    m_Framing.SetMode(hdlc ? 0 : 1);
    m_UserDefined = true;
    return m_Port.IsOpen();
}

// Returns true even when the transport could not be opened; m_Connected and m_PortOpenError tell
// the outcome. In that case the thread exists but is asked to pause, and a later call can connect
// it without starting another.
bool CXRalThreadInterface::Open(std::int32_t portNumber, void* userData, std::int32_t userPort,
                                XRAL_UserWriteFunction write, XRAL_UserReadFunction read,
                                XRAL_UserFlushFunction flush, bool hdlc) {
    // Cleared first because ClosePort, which OpenSerialPort calls, does nothing while a user
    // transport is flagged.
    m_UserDefined = false;
    if (m_ThreadStarted) {
        if (write != nullptr)
            m_Connected.store(InstallUserTransport(userData, userPort, write, read, flush, hdlc));
        else
            OpenSerialPort();
        if (m_Connected.load())
            Resume();
        else
            PauseThread();
        return true;
    }
    if (!m_Connected.load()) {
        m_PortNumber = portNumber;
        m_NullPort = portNumber == kNullPort;
        // Port number 0 selects the user transport even with a null write callback; the install
        // then reports false and the thread is parked.
        if (portNumber == 0 || write != nullptr)
            m_Connected.store(InstallUserTransport(userData, userPort, write, read, flush, hdlc));
        else
            OpenSerialPort();
    }
    // Both flags are reset before the thread exists. A stop request left from an earlier
    // StopThread would end the new thread at its first loop test.
    m_StopRequest.store(false);
    m_PausedAck.store(false);
    m_Thread = kora::win32::JoinedThread([this] { ReceiveThread(); });
    if (m_Connected.load())
        Resume();
    else
        PauseThread();
    m_ThreadStarted = true;
    return true;
}

// Closing first also pauses the receive thread, and only a successful open resumes it here, so
// after a failure it stays parked.
bool CXRalThreadInterface::OpenSerialPort() {
    DataLogFileHandler* log = m_Log;
    XRalLog(log, LOG_IO, "Port open request, first close port");
    ClosePort();
    XRalLog(log, LOG_IO, "Port open request, proceed with open");
    m_PortOpenError.store(ERROR_SUCCESS);
    // The null port counts as connected without any device behind it; SendSync skips its transfer
    // for it.
    if (m_NullPort) {
        m_Connected.store(true);
        return true;
    }
    m_Port.SetOpenProbe(m_SendProbe);
    m_Port.SetKeepBuffersOnOpen(m_KeepBuffers);
    m_Connected.store(m_Port.Open(m_PortNumber));
    if (!m_Connected.load()) {
        const DWORD error = m_Port.GetLastWindowsError();
        // Guarantees a nonzero code after a failed open, even if the port recorded none, so that
        // zero can be read as "no open error".
        m_PortOpenError.store(error != ERROR_SUCCESS ? error : ERROR_INVALID_FUNCTION);
    }
    if (m_Connected.load()) {
        m_Framing.BindPort(&m_Port);
        m_Framing.SetLog(log);
        m_Port.SetLog(log);
        Resume();
    } else {
        XRalLog(log, LOG_IO, "Port open failed");
    }
    return m_Connected.load();
}

// Does nothing and reports success when not connected or when the user supplied the transport,
// whose lifetime is not managed here.
bool CXRalThreadInterface::ClosePort() {
    DataLogFileHandler* log = m_Log;
    XRalLog(log, LOG_IO, "Port close request.  Connected = %d, User Defined Transport = %d",
            m_Connected.load() ? 1 : 0, m_UserDefined ? 1 : 0);
    if (!m_Connected.load() || m_UserDefined) {
        XRalLog(log, LOG_IO,
                "Port close was not issued because connected flag not set or user defined transport is being "
                "used");
        return true;
    }
    // The flag drops first, then the receive thread is asked to park so that it is out of its read
    // when the handle is closed.
    m_Connected.store(false);
    PauseThread();
    if (!m_NullPort)
        m_Port.Close();
    return true;
}

// Waits for the receive loop to come round to its pause test, which can take as long as the read
// in progress. On a timeout the result is false but the request stays raised, so the thread still
// parks when it gets there.
bool CXRalThreadInterface::PauseThread() {
    DataLogFileHandler* log = m_Log;
    if (m_PausedAck.load()) {
        XRalLog(log, LOG_IO, "CXRalThreadInterface::PauseThread - thread is already paused");
        return true;
    }
    // Must come before the request is raised: an old signal would end the wait at once, and a
    // reset after the request could wipe out the new acknowledgement.
    ResetEvent(m_PauseAckEvent);
    m_PausedAck.store(false);
    m_PauseRequest.store(true);
    const DWORD result = WaitForSingleObject(m_PauseAckEvent, kHandshakeTimeoutMs);
    if (result == WAIT_OBJECT_0) {
        XRalLog(log, LOG_IO, "CXRalThreadInterface::PauseThread - Thread Pause event ack succeeded");
        return true;
    }
    if (result == WAIT_TIMEOUT) {
        XRalLog(log, LOG_IO,
                "CXRalThreadInterface::PauseThread - Thread Pause event ack failed due to timeout=%d ms",
                static_cast<int>(kHandshakeTimeoutMs));
    } else {
        XRalLog(log, LOG_IO,
                "CXRalThreadInterface::PauseThread - Thread Pause event ack failed.  GetLastError()=%X",
                GetLastError());
    }
    return false;
}

// Returns false if the acknowledgement came late, though the thread has been joined by then. A
// second call, such as the destructor's after an explicit stop, finds m_ThreadStarted cleared and
// returns true.
bool CXRalThreadInterface::StopThread() {
    if (!m_ThreadStarted)
        return true;
    DataLogFileHandler* log = m_Log;
    m_Port.Close();
    m_Connected.store(false);
    ResetEvent(m_StopAckEvent);
    m_StopRequest.store(true);
    XRalLog(log, LOG_IO, "CXRalThreadInterface::StopThread - waiting for thread stop event");
    const DWORD result = WaitForSingleObject(m_StopAckEvent, kHandshakeTimeoutMs);
    m_ThreadStarted = false;
    if (result == WAIT_OBJECT_0)
        XRalLog(log, LOG_IO, "CXRalThreadInterface::StopThread - thread stop event was received");
    else
        XRalLog(log, LOG_IO, "CXRalThreadInterface::StopThread - thread stop event was not received");
    // The thread is gone when this returns, acknowledged in time or not.
    m_Thread.Join();
    return result == WAIT_OBJECT_0;
}

void CXRalThreadInterface::ReceiveThread() {
    // The sink is loaded for each packet, so a change made by SetEventSink applies from the next
    // one. With no sink the packet is dropped.
    const auto deliver = [this](const std::uint8_t* packet, int size) {
        if (CXRalEvents* sink = m_EventSink.load())
            sink->QueueEvent(size, packet, 0, 0, 0, 0);
    };
    while (!m_StopRequest.load()) {
        // Keeps the loop from spinning while it is paused or when reads return at once.
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
        DataLogFileHandler* log = m_Log;
        if (m_PauseRequest.load()) {
            // Acknowledges once per pause, not on every pass. The flag is set before the event, so
            // PauseThread's caller finds m_PausedAck true when the wait ends.
            if (!m_PausedAck.load()) {
                XRalLog(log, LOG_IO, "THREAD: Pause Detected, Pause ACK event set attempt");
                m_PausedAck.store(true);
                SetEvent(m_PauseAckEvent);
                XRalLog(log, LOG_IO, "THREAD: Pause ACK event set complete");
            }
            continue;
        }
        try {
            // Goes in as the buffer capacity and is afterwards used as the number of bytes
            // received, so it has to be set again on each pass.
            std::uint32_t size = kReadBlock;
            if (!m_Framing.Receive(m_ReadBuffer.data(), size, m_ReadTimeoutMs.load()))
                continue;
            if (log != nullptr && log->IsLevelEnabled(LOG_IO)) {
                log->Log(LOG_IO, "THREAD READ (%d bytes): %s ", static_cast<int>(size),
                         m_ReceiveDump.Dump(m_ReadBuffer.data(), static_cast<int>(size)));
            }
            m_Deframer.Consume(m_ReadBuffer.data(), size, deliver);
        } catch (...) {
            // Out of memory while queueing: the block is lost, the thread reads on.
            XRalLog(log, LOG_ERR, "THREAD: exception while receiving, data is discarded");
        }
    }
    XRalLog(m_Log, LOG_IO, "THREAD: Stop thread request detected, setting stop ACK event");
    SetEvent(m_StopAckEvent);
}

// Sends a framed request and waits for the packet that answers it. On entry responseLength is the
// capacity of response; it is rewritten only when an answer arrives. The result is false for the
// null port, a failed send, a timeout or an exception, and a failed send or timeout also calls
// ClosePort.
bool CXRalThreadInterface::SendSync(std::uint32_t requestLength, const std::uint8_t* request,
                                    std::uint16_t& responseLength, std::uint8_t* response,
                                    std::uint8_t expectedCommand, std::uint32_t timeoutMs,
                                    std::uint32_t delayMs) {
    CXRalPacketQueue* queue = ResponseQueue();
    if (queue == nullptr)
        return false;
    DataLogFileHandler* log = m_Log;
    bool result = false;
    try {
        if (log != nullptr && log->IsLevelEnabled(LOG_IO)) {
            log->Log(LOG_IO, "SEND (%d bytes):%s", static_cast<int>(requestLength),
                     BytesToHexText(log->TextArea(), request, static_cast<int>(requestLength)));
        }
        // Empties the queue before sending, so that a late answer to an earlier request is not
        // taken for this one; the signal is then cleared to match.
        queue->Flush();
        ResetEvent(queue->ArrivalSignal());
        const DWORD start = GetTickCount();
        if (m_NullPort) {
            XRalLog(log, LOG_IO, "Send Sync skipped for NULL port");
        } else {
            XRalLog(log, LOG_IO, "RAW_DATA_FLAG = %s", "OFF");
            // Synchronous requests are always framed; the mode stays for SendAsync.
            const std::int32_t mode = m_Framing.GetMode();
            m_Framing.SetMode(0);
            const bool sent = m_Framing.Send(request, requestLength, timeoutMs, false);
            m_Framing.SetMode(mode);
            if (!sent) {
                XRalLog(log, LOG_ERR, "Error. Send data failed.");
                ClosePort();
            } else {
                XRalLog(log, LOG_IO, "OK\t Timeout=%d", static_cast<int>(timeoutMs));
                XRalLog(log, LOG_IO, "WRITE STACK TIME (ms):\t%d",
                        static_cast<int>(TickDiff(GetTickCount(), start)));
                const DWORD written = GetTickCount();
                Sleep(delayMs);
                // The clock starts after the delay, so the two add up: a delay of 50 ms and a
                // timeout of 200 ms allow about 250 ms after the write.
                const DWORD deadline = GetTickCount() + timeoutMs;
                const std::uint8_t requested = requestLength > 0 ? request[0] : 0;
                int ordinal = 0;
                bool answered = false;
                for (;;) {
                    const DWORD now = GetTickCount();
                    // Waits only for the time left: 300 ms when now is 1000 and the deadline 1300.
                    // Past the deadline it is 0, because the unsigned difference would wrap to a
                    // huge wait. The queue is still looked at once more before the timeout is
                    // declared.
                    WaitForSingleObject(queue->ArrivalSignal(),
                                        TickReached(now, deadline) ? 0 : deadline - now);
                    while (!answered && queue->PopPacket(m_Answer)) {
                        ++ordinal;
                        const std::uint8_t first = m_Answer.m_Data[0];
                        // Besides the expected command byte, 0x14, 0x15 and 0x18 also end the wait
                        // and are returned as the answer, so a true result does not prove that the
                        // expected command came back.
                        if (first == expectedCommand || first == 0x14 || first == 0x15 || first == 0x18) {
                            answered = true;
                        } else if (first == 0x13) {
                            // After a 0x13 packet a second one may follow. For a request of, say,
                            // 0x26 the code waits 16 ms and, if another packet is queued, returns
                            // that one without checking its first byte; otherwise the 0x13 packet
                            // is the answer. A 0x20 request takes the 0x13 packet directly.
                            if (requested != 0x20) {
                                Sleep(16);
                                if (queue->PopPacket(m_Extra))
                                    m_Answer = m_Extra;
                            }
                            answered = true;
                        } else {
                            // A packet that matches nothing is logged and dropped, and the wait
                            // goes on under the same deadline.
                            XRalLog(
                                log, LOG_IO,
                                "Queue Item ID:(%d) in Sync Queue: Received different response command byte "
                                "(0x%X)than was requested (0x%X)",
                                ordinal, first, requested);
                        }
                        Sleep(1);
                    }
                    if (answered)
                        break;
                    if (TickReached(GetTickCount(), deadline)) {
                        XRalLog(log, LOG_ERR, "Request timed out");
                        ClosePort();
                        XRalLog(log, LOG_ERR, "Error. Send Sync Read failed.");
                        break;
                    }
                }
                if (answered) {
                    // Saved first because responseLength is overwritten below and the copy must
                    // stay within the caller's buffer.
                    const std::uint16_t capacity = responseLength;
                    const std::uint16_t n = m_Answer.m_Length;
                    if (response != nullptr)
                        std::memcpy(response, m_Answer.m_Data, std::min(n, capacity));
                    // The reported length leaves out the packet's last two bytes, although the
                    // copy includes them if they fit. With n = 12 and capacity 100, 12 bytes are
                    // copied and 10 reported; with capacity 8, both are 8. Packets shorter than 2
                    // bytes report 0.
                    responseLength =
                        n < 2 ? 0 : std::min<std::uint16_t>(static_cast<std::uint16_t>(n - 2), capacity);
                    XRalLog(log, LOG_IO, "READ STACK TIME (ms):\t%d",
                            static_cast<int>(TickDiff(GetTickCount(), written)));
                    result = true;
                }
            }
        }
    } catch (...) {
        XRalLog(log, LOG_ERR, "Exception caught in CXRalThreadInterface::SendSync");
        result = false;
    }
    XRalLog(log, LOG_IO, "CXRalThreadInterface::SendSync = result = %d", result ? 1 : 0);
    return result;
}

// Returns once the data is written; any reply reaches the event sink through the receive thread.
// It uses the framing mode currently set, and unlike SendSync it leaves the port open when the
// send fails.
bool CXRalThreadInterface::SendAsync(std::uint32_t requestLength, const std::uint8_t* request,
                                     std::uint32_t timeoutMs, bool leadingFlag) {
    DataLogFileHandler* log = m_Log;
    if (log != nullptr && log->IsLevelEnabled(LOG_IO)) {
        log->Log(LOG_IO, "SEND_ASYNC (%d bytes):%s", static_cast<int>(requestLength),
                 BytesToHexText(log->TextArea(), request, static_cast<int>(requestLength)));
    }
    const DWORD start = GetTickCount();
    const bool sent = m_Framing.Send(request, requestLength, timeoutMs, leadingFlag);
    if (sent) {
        XRalLog(log, LOG_IO, "OK\t Timeout=%d", static_cast<int>(timeoutMs));
        XRalLog(log, LOG_IO, "WRITE STACK TIME (ms):\t%d", static_cast<int>(TickDiff(GetTickCount(), start)));
    }
    return sent;
}

bool CXRalThreadInterface::Data2DM(std::uint8_t baudRateMask) {
    // The answer to the AT command is read on this thread: the receive thread
    // must not take it.
    const bool running = m_ThreadStarted && !m_PausedAck.load();
    if (running)
        PauseThread();
    const bool switched = m_Framing.Data2DM(baudRateMask);
    // Resumes only what was paused here: a thread that was already parked stays so, and so does
    // one whose connection was lost meanwhile.
    if (running && m_Connected.load())
        Resume();
    return switched;
}
