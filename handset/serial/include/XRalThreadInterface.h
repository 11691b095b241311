#pragma once
// The serial transport of a handset connection: the port (a COM port or the
// caller's callbacks), the HDLC framing and one receive thread, with the
// synchronous and asynchronous sends of the connection object.
//
// The receive thread reads the port every millisecond (a real-time pace, also
// under a test clock), up to 133,120 bytes at a time, de-frames what came and
// queues each packet on the connection's event queue; the packet listener
// puts the answers into its response queue, where SendSync finds them.
//
// SendSync always frames its request, whatever the framing mode; the mode
// (raw or HDLC, chosen when a user transport is installed) applies to
// SendAsync only. Its answer is the first packet whose first byte is the
// expected one or 0x14, 0x15, 0x18; after 0x13 it waits 16 ms and takes the
// packet after it when there is one (not for requests starting 0x20); other
// packets are logged and skipped. A request that gets no answer in time closes
// the port (the connection object reopens it before its next request). Port
// 0xFFFE is the null port: it opens without hardware and every SendSync fails.
//
// Hand-shakes: each transport has its own pause and stop events (not shared by
// name). StopThread closes the port, signals, waits up to 1,000 ms for the
// acknowledgement (logging what happened) and then joins the thread, so the
// thread is gone when it returns; the destructor stops a running thread.
// The named semaphores of the Windows build guard nothing and are left out, as
// is the timer-resolution call (Linux sleeps are precise enough).

#include <atomic>
#include <cstdint>
#include <vector>

#include "DataLogFileHandler.h"
#include "ProtAHDLC.h"
#include "SerialPort.h"
#include "XRalEvents.h"
#include "kora/win32_thread.h"

class CXRalEventListener;

class CXRalThreadInterface {
  public:
    static constexpr std::int32_t kNullPort = 0xFFFE;
    static constexpr std::uint32_t kReadBlock = 133120;
    static constexpr std::uint32_t kDefaultReadTimeoutMs = 500;
    static constexpr std::uint32_t kHandshakeTimeoutMs = 1000;

    CXRalThreadInterface();
    ~CXRalThreadInterface();
    CXRalThreadInterface(const CXRalThreadInterface&) = delete;
    CXRalThreadInterface& operator=(const CXRalThreadInterface&) = delete;

    // Opens the COM port `portNumber`, or installs the user transport (port 0
    // or a write callback given), and starts the receive thread on the first
    // call. Always true; IsConnected tells whether it worked.
    bool Open(std::int32_t portNumber, void* userData, std::int32_t userPort, XRAL_UserWriteFunction write,
              XRAL_UserReadFunction read, XRAL_UserFlushFunction flush, bool hdlc);
    bool OpenSerialPort();
    bool ClosePort();
    bool PauseThread();
    bool StopThread();

    // One request, one answer (see above). `responseLength`: in, the room in
    // `response`; out, the answer's length without its two FCS bytes (at most
    // the room).
    bool SendSync(std::uint32_t requestLength, const std::uint8_t* request, std::uint16_t& responseLength,
                  std::uint8_t* response, std::uint8_t expectedCommand, std::uint32_t timeoutMs,
                  std::uint32_t delayMs);
    // Frames (or not, in raw mode) and writes without waiting; true when every
    // byte went out.
    bool SendAsync(std::uint32_t requestLength, const std::uint8_t* request, std::uint32_t timeoutMs,
                   bool leadingFlag);
    bool Data2DM(std::uint8_t baudRateMask);

    void SetLog(DataLogFileHandler* log);
    // The event queue fed by the receive thread and the listener whose response
    // queue holds the answers.
    void SetEventSink(CXRalEvents* events, CXRalEventListener* listener);
    void SetWriteTimeout(std::uint32_t milliseconds) { m_Port.SetWriteTimeout(milliseconds); }
    void SetReadTimeout(std::uint32_t milliseconds) { m_ReadTimeoutMs.store(milliseconds); }
    void SetOpenProbe(bool probe) { m_SendProbe = probe; }
    void SetKeepBuffersOnOpen(bool keep) { m_KeepBuffers = keep; }

    bool IsConnected() const { return m_Connected.load(); }
    // The system's error of the last attempt to open the COM port: 0 when it
    // opened (or for the null port and a user transport).
    DWORD PortOpenError() const { return m_PortOpenError.load(); }
    // The COM port's device went away (see CSerialPort::IsDeviceLost).
    bool IsDeviceLost() const { return !m_UserDefined && m_Port.IsDeviceLost(); }
    bool IsThreadStarted() const { return m_ThreadStarted; }
    bool IsPaused() const { return m_PausedAck.load(); }
    bool IsUserDefinedTransport() const { return m_UserDefined; }
    bool IsNullPort() const { return m_NullPort; }
    std::int32_t GetPortNumber() const { return m_PortNumber; }
    std::uint32_t GetReadTimeout() const { return m_ReadTimeoutMs.load(); }
    // The receive thread's id (0 when it does not run).
    DWORD ReceiveThreadId() const { return m_ThreadStarted ? m_Thread.Id() : 0; }
    CSerialPort& Port() { return m_Port; }
    CProtAHDLC& Framing() { return m_Framing; }

  private:
    void ReceiveThread();
    void Resume();
    bool InstallUserTransport(void* userData, std::int32_t userPort, XRAL_UserWriteFunction write,
                              XRAL_UserReadFunction read, XRAL_UserFlushFunction flush, bool hdlc);
    CXRalPacketQueue* ResponseQueue() const;

    std::atomic<bool> m_StopRequest{false};
    std::atomic<bool> m_PauseRequest{false};
    std::atomic<bool> m_PausedAck{false};
    HANDLE m_StopAckEvent;
    HANDLE m_PauseAckEvent;
    kora::win32::JoinedThread m_Thread;
    CProtAHDLC m_Framing;
    CSerialPort m_Port;
    CHdlcDeframer m_Deframer;
    std::atomic<CXRalEvents*> m_EventSink{nullptr};
    CXRalEventListener* m_Listener = nullptr;
    std::atomic<bool> m_Connected{false};
    std::atomic<DWORD> m_PortOpenError{0};
    std::int32_t m_PortNumber = 0;
    bool m_ThreadStarted = false;
    bool m_UserDefined = false;
    bool m_NullPort = false;
    std::atomic<DataLogFileHandler*> m_Log{nullptr};
    std::atomic<std::uint32_t> m_ReadTimeoutMs{kDefaultReadTimeoutMs};
    bool m_SendProbe = false;
    bool m_KeepBuffers = false;
    std::vector<std::uint8_t> m_ReadBuffer;
    HexDumpArea m_ReceiveDump;
    XRalPacketSlot m_Answer;
    XRalPacketSlot m_Extra;
};
