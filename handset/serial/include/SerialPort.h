#pragma once
// The COM port of a serial handset connection, or the caller-supplied write,
// read and flush callbacks of a user-defined transport.
//
// The COM port goes through the platform's Win32 serial calls in this order:
// CreateFileA("\\.\COMn", read/write, exclusive, OPEN_EXISTING, overlapped),
// two manual-reset events, SetupComm(4096, 4096), GetCommProperties,
// SetCommTimeouts (reads return at once; writes 1 ms per byte + 50 ms),
// GetCommState/SetCommState (115,200 baud 8N1, binary, RTS on, DTR off, no
// flow control), RTS raised and DTR dropped, PurgeComm unless the buffers are
// kept, and the optional probe (the framed loopback request, twice).
//
// A device that went away makes reads and writes fail: a read then counts 0
// bytes (the receive thread reads again at its pace), a write counts the bytes
// that went out before the failure.
//
// Writes go out in chunks of at most 13,315 bytes. The write deadline (now +
// the write time-out) only stops further chunks: bytes already written are
// counted, so a send whose last chunk ended after the deadline still succeeds.
//
// Callbacks: their user data is pointer-sized (it carries the connection
// handle); the user port is the port number given to the connect call. They
// return 0 on success. The read callback must return at once with what it has.

#include <atomic>
#include <cstdint>

#include "DataLogFileHandler.h"
#include "kora/win32_serial.h"

extern "C" {
// (user data, user port, byte count, bytes, count written - preset to the byte count)
using XRAL_UserWriteFunction = std::int32_t (*)(void* userData, std::int32_t userPort, std::int32_t count,
                                                const std::uint8_t* bytes, std::int32_t* written);
// (user data, user port, count - in: room, out: bytes read, buffer)
using XRAL_UserReadFunction = std::int32_t (*)(void* userData, std::int32_t userPort, std::int32_t* count,
                                               std::uint8_t* buffer);
// (user data, user port); the result is ignored.
using XRAL_UserFlushFunction = std::int32_t (*)(void* userData, std::int32_t userPort);
}

class CSerialPort {
  public:
    static constexpr std::uint32_t kDefaultBaudRate = 115200;
    static constexpr std::uint32_t kQueueSize = 4096;
    static constexpr std::uint32_t kWriteChunk = 13315;
    static constexpr std::uint32_t kDefaultWriteTimeoutMs = 300;

    CSerialPort() = default;
    virtual ~CSerialPort();
    CSerialPort(const CSerialPort&) = delete;
    CSerialPort& operator=(const CSerialPort&) = delete;

    // Opens COM1 to COM65535 at 115,200 baud; false when any step fails.
    virtual bool Open(std::int32_t portNumber);
    // Installs the callbacks; the port counts as open only with all three.
    virtual bool SetUserTransport(void* userData, std::int32_t userPort, XRAL_UserWriteFunction write,
                                  XRAL_UserReadFunction read, XRAL_UserFlushFunction flush);
    virtual bool IsOpen() const;
    virtual bool Close();
    // -1 keeps the rate; false with a user transport.
    virtual bool SetBaudRate(std::int32_t baudRate);
    // 0 with a user transport.
    virtual std::uint32_t GetBaudRate() const;
    virtual bool FlushPCBuffer();
    virtual void SetLog(DataLogFileHandler* log);
    virtual std::uint32_t Send(const std::uint8_t* bytes, std::uint32_t count);
    virtual std::uint32_t Receive(std::uint8_t* buffer, std::uint32_t size);
    virtual bool SetDTR(bool on);
    virtual bool SetRTS(bool on);
    virtual void SetWriteTimeout(std::uint32_t milliseconds);

    void SetOpenProbe(bool probe) { m_SendProbe = probe; }
    void SetKeepBuffersOnOpen(bool keep) { m_KeepBuffers = keep; }
    bool IsUserTransport() const { return m_UserTransport; }
    std::int32_t GetPortNumber() const { return m_PortNumber; }
    DWORD GetLastWindowsError() const { return m_LastError.load(); }
    // True once a read or write found the device gone (the system's "device
    // not connected": an unplugged adapter, a handset that hung up) since the
    // port last opened.
    bool IsDeviceLost() const { return m_DeviceLost.load(); }
    std::uint32_t GetWriteTimeout() const { return m_WriteTimeoutMs; }

  private:
    std::uint32_t RawWrite(const std::uint8_t* bytes, std::uint32_t count);
    std::uint32_t RawRead(std::uint8_t* buffer, std::uint32_t size);
    // One overlapped ReadFile or WriteFile (`start`) on the port and `event`,
    // waited for when it is pending; the count that moved.
    template <class Start>
    std::uint32_t Overlapped(HANDLE event, std::uint32_t size, Start&& start);
    bool Fail(DWORD error);

    std::atomic<HANDLE> m_Port{nullptr};
    HANDLE m_ReadEvent = nullptr;
    HANDLE m_WriteEvent = nullptr;
    kora::win32::DCB m_Dcb{};
    kora::win32::COMMTIMEOUTS m_Timeouts{};
    kora::win32::COMMPROP m_Properties{};
    std::int32_t m_PortNumber = 0;
    std::atomic<bool> m_Open{false};
    std::atomic<DWORD> m_LastError{0};
    std::atomic<bool> m_DeviceLost{false};
    bool m_SendProbe = false;
    bool m_KeepBuffers = false;
    bool m_UserTransport = false;
    void* m_UserData = nullptr;
    std::int32_t m_UserPort = 0;
    XRAL_UserWriteFunction m_Write = nullptr;
    XRAL_UserReadFunction m_Read = nullptr;
    XRAL_UserFlushFunction m_Flush = nullptr;
    std::uint32_t m_WriteTimeoutMs = kDefaultWriteTimeoutMs;
    std::atomic<DataLogFileHandler*> m_Log{nullptr};
};
