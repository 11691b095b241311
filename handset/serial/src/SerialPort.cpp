/*
 * Carries bytes between callers and one of two transports, a Win32 COM port opened for overlapped
 * I/O or three user callbacks, chosen by m_UserTransport. Send and Receive loop over RawWrite and
 * RawRead, which call the callbacks or hand the Win32 request to Overlapped. Open or
 * SetUserTransport has to succeed before data can move. The port handle is loaded again for each
 * transfer, so a closed port shows up as null at the next one. Win32 errors from set-up and
 * transfers end up in m_LastError.
 */
#include "SerialPort.h"

#include <algorithm>
#include <cstdio>

#include "kora/win32_sync.h"
#include "kora/win32_time.h"

namespace {

using namespace kora::win32;

// The framed diagnostic loopback request.
constexpr std::uint8_t kProbe[14] = {0x7B, 0x00, 0x01, 0x02, 0x03, 0x04, 0x05,
                                     0x06, 0x07, 0x08, 0x09, 0x9D, 0x5F, 0x7E};

}  // namespace

CSerialPort::~CSerialPort() {
    Close();
}

// Returns false so that a caller can record the error and leave in one statement.
bool CSerialPort::Fail(DWORD error) {
    m_LastError.store(error);
    return false;
}

bool CSerialPort::Open(std::int32_t portNumber) {
    // Has to run before m_UserTransport is cleared, because Close reads that flag to decide
    // whether it owns a port handle.
    Close();
    m_PortNumber = portNumber;
    m_UserTransport = false;
    // The check follows Close, so a rejected number such as 0 still leaves the earlier port
    // closed.
    if (portNumber < 1 || portNumber > 65535)
        return Fail(ERROR_INVALID_PARAMETER);

    char name[32];
    // The device prefix is required for port numbers above 9; 12 gives \\.\COM12. The longest
    // name, for 65535, is 12 characters plus the terminator.
    std::snprintf(name, sizeof name, "\\\\.\\COM%d", portNumber);
    // A share mode of 0 makes the open exclusive. The overlapped flag is what lets Overlapped
    // start a request and wait on an event.
    HANDLE port = CreateFileA(name, GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
    if (port == INVALID_HANDLE_VALUE || port == nullptr)
        return Fail(GetLastError());
    // One event per direction, so a read and a write pending on different threads do not wake each
    // other's wait. Both are manual-reset and start unsignalled.
    m_ReadEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_WriteEvent = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    m_Port.store(port);
    m_Open.store(true);  // lets Close undo a failed set-up

    auto failAndClose = [this]() {
        // The error is taken before Close, whose own Win32 calls may overwrite it.
        const DWORD error = GetLastError();
        Close();
        return Fail(error);
    };
    if (m_ReadEvent == nullptr || m_WriteEvent == nullptr)
        return failAndClose();
    if (!SetupComm(port, kQueueSize, kQueueSize))
        return failAndClose();

    m_Properties = {};
    m_Properties.wPacketLength = 64;
    GetCommProperties(port, &m_Properties);

    // MAXDWORD with both read totals at zero makes ReadFile return at once with whatever is
    // already queued, even nothing, so waiting for data is left to the caller. Writes get 1 ms per
    // byte plus 50 ms: a 100-byte write may take 150 ms.
    m_Timeouts.ReadIntervalTimeout = MAXDWORD;
    m_Timeouts.ReadTotalTimeoutMultiplier = 0;
    m_Timeouts.ReadTotalTimeoutConstant = 0;
    m_Timeouts.WriteTotalTimeoutMultiplier = 1;
    m_Timeouts.WriteTotalTimeoutConstant = 50;
    SetCommTimeouts(port, &m_Timeouts);

    m_Dcb = {};
    m_Dcb.DCBlength = sizeof m_Dcb;
    // Reads the driver's current state first, so that fields not assigned below keep valid values
    // when SetCommState writes the block back.
    GetCommState(port, &m_Dcb);
    m_Dcb.BaudRate = kDefaultBaudRate;
    m_Dcb.ByteSize = 8;
    m_Dcb.Parity = NOPARITY;
    m_Dcb.StopBits = ONESTOPBIT;
    m_Dcb.XonLim = 0;
    m_Dcb.XoffLim = 0;
    m_Dcb.EofChar = 0;
    m_Dcb.fBinary = 1;
    m_Dcb.fParity = 1;
    m_Dcb.fOutxCtsFlow = 0;
    m_Dcb.fOutxDsrFlow = 0;
    m_Dcb.fDtrControl = DTR_CONTROL_DISABLE;
    m_Dcb.fDsrSensitivity = 0;
    m_Dcb.fTXContinueOnXoff = 1;
    m_Dcb.fOutX = 0;
    m_Dcb.fInX = 0;
    m_Dcb.fErrorChar = 0;
    m_Dcb.fNull = 0;
    m_Dcb.fRtsControl = RTS_CONTROL_ENABLE;
    // With this off, a line error does not block further I/O until ClearCommError is called.
    m_Dcb.fAbortOnError = 0;
    if (!SetCommState(port, &m_Dcb))
        return failAndClose();

    EscapeCommFunction(port, SETRTS);
    EscapeCommFunction(port, CLRDTR);
    // Purging drops bytes queued before the open. With m_KeepBuffers set they stay and are
    // returned by the first reads.
    if (!m_KeepBuffers)
        PurgeComm(port, PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR);
    // Comes after the purge, which would otherwise discard the probe. The written counts are
    // ignored, so a probe that does not go out does not fail Open.
    if (m_SendProbe) {
        RawWrite(kProbe, sizeof kProbe);
        RawWrite(kProbe, sizeof kProbe);
    }
    m_LastError.store(ERROR_SUCCESS);
    m_DeviceLost.store(false);
    return true;
}

// The transport counts as open only when all three callbacks are present. m_UserTransport is set
// even when one is missing, which is why the raw calls and FlushPCBuffer test their callback for
// null.
bool CSerialPort::SetUserTransport(void* userData, std::int32_t userPort, XRAL_UserWriteFunction write,
                                   XRAL_UserReadFunction read, XRAL_UserFlushFunction flush) {
    m_UserData = userData;
    m_UserPort = userPort;
    m_Write = write;
    m_Read = read;
    m_Flush = flush;
    m_UserTransport = true;
    m_Open.store(write != nullptr && read != nullptr && flush != nullptr);
    return m_Open.load();
}

bool CSerialPort::IsOpen() const {
    return m_Open.load();
}

// Can be called repeatedly: a port that is not open counts as closed and gives true. For a user
// transport no port handle is closed.
bool CSerialPort::Close() {
    if (!m_Open.load())
        return true;
    for (HANDLE* event : {&m_ReadEvent, &m_WriteEvent}) {
        if (*event != nullptr) {
            SetEvent(*event);
            CloseHandle(*event);
            *event = nullptr;
        }
    }
    if (!m_UserTransport) {
        // The exchange hands the handle to one caller only, so it cannot be closed twice.
        HANDLE port = m_Port.exchange(nullptr);
        if (port != nullptr)
            CloseHandle(port);
    }
    m_Open.store(false);
    return true;
}

// A rate of -1 means "keep the current one" and succeeds without touching the driver; 0 and other
// negatives are refused. m_Dcb changes only after the driver accepts the new state, so it holds
// the last accepted rate for GetBaudRate to fall back on.
bool CSerialPort::SetBaudRate(std::int32_t baudRate) {
    HANDLE port = m_Port.load();
    if (m_UserTransport || !m_Open.load() || port == nullptr)
        return false;
    if (baudRate == -1)
        return true;
    if (baudRate <= 0)
        return false;
    DCB dcb = m_Dcb;
    if (!GetCommState(port, &dcb))
        return Fail(GetLastError());
    dcb.BaudRate = static_cast<DWORD>(baudRate);
    if (!SetCommState(port, &dcb))
        return Fail(GetLastError());
    m_Dcb = dcb;
    return true;
}

std::uint32_t CSerialPort::GetBaudRate() const {
    if (m_UserTransport)
        return 0;
    HANDLE port = m_Port.load();
    DCB dcb{};
    if (port != nullptr && GetCommState(port, &dcb))
        return dcb.BaudRate;
    return m_Dcb.BaudRate;
}

// Drops received bytes only; pending output stays. With a user transport the result is true
// whatever the callback does.
bool CSerialPort::FlushPCBuffer() {
    if (DataLogFileHandler* log = m_Log.load())
        log->Log(LOG_FN_DEV, "CSerialPort::FlushPCBuffer()");
    if (m_UserTransport) {
        if (m_Flush != nullptr)
            m_Flush(m_UserData, m_UserPort);
        return true;
    }
    HANDLE port = m_Port.load();
    return port != nullptr && PurgeComm(port, PURGE_RXCLEAR);
}

void CSerialPort::SetLog(DataLogFileHandler* log) {
    m_Log.store(log);
}

std::uint32_t CSerialPort::RawWrite(const std::uint8_t* bytes, std::uint32_t count) {
    if (m_UserTransport) {
        if (m_Write == nullptr)
            return 0;
        // Passed in holding the full count, so a callback that returns 0 without setting it is
        // taken to have written everything.
        std::int32_t written = static_cast<std::int32_t>(count);
        if (m_Write(m_UserData, m_UserPort, static_cast<std::int32_t>(count), bytes, &written) != 0)
            return 0;
        // Keeps a callback's count within the request: for 20 bytes, a reported 25 becomes 20 and
        // -1 becomes 0. Send relies on this for its total.
        return static_cast<std::uint32_t>(
            std::clamp<std::int32_t>(written, 0, static_cast<std::int32_t>(count)));
    }
    return Overlapped(m_WriteEvent, count, [&](HANDLE port, DWORD* done, OVERLAPPED* overlapped) {
        return WriteFile(port, bytes, count, done, overlapped);
    });
}

std::uint32_t CSerialPort::RawRead(std::uint8_t* buffer, std::uint32_t size) {
    if (m_UserTransport) {
        if (m_Read == nullptr)
            return 0;
        // Carries the buffer size in and the number of bytes read out; a nonzero return from the
        // callback discards the count.
        std::int32_t got = static_cast<std::int32_t>(size);
        if (m_Read(m_UserData, m_UserPort, &got, buffer) != 0)
            return 0;
        return static_cast<std::uint32_t>(std::clamp<std::int32_t>(got, 0, static_cast<std::int32_t>(size)));
    }
    return Overlapped(m_ReadEvent, size, [&](HANDLE port, DWORD* done, OVERLAPPED* overlapped) {
        return ReadFile(port, buffer, size, done, overlapped);
    });
}

// Runs one read or write to completion and returns the bytes moved, or 0 without a port or event.
// A request that finishes at once returns directly; a pending one is waited for without a limit
// here, since the port timeouts set in Open are what end it. On failure the error is stored for
// GetLastWindowsError-style queries and a partial count is still returned.
template <class Start>
std::uint32_t CSerialPort::Overlapped(HANDLE event, std::uint32_t size, Start&& start) {
    HANDLE port = m_Port.load();
    if (port == nullptr || event == nullptr)
        return 0;
    ResetEvent(event);
    OVERLAPPED overlapped{};
    overlapped.hEvent = event;
    DWORD done = 0;
    if (start(port, &done, &overlapped))
        return done;
    DWORD error = GetLastError();
    if (error == ERROR_IO_PENDING) {
        if (WaitForSingleObject(event, INFINITE) == WAIT_OBJECT_0 &&
            GetOverlappedResult(port, &overlapped, &done, TRUE)) {
            return done;
        }
        error = GetLastError();
        CancelIo(port);
    }
    // What moved before the failure (a device that went away) still moved.
    m_LastError.store(error);
    if (error == ERROR_DEVICE_NOT_CONNECTED)
        m_DeviceLost.store(true);
    return std::min<DWORD>(done, size);
}

// On a port, data goes out in pieces of at most kWriteChunk and the return value may be less than
// count. A short write, the deadline, a full output queue or a vanished port ends the loop. The
// deadline is tested only after a chunk, so a nonzero count gets at least one attempt.
std::uint32_t CSerialPort::Send(const std::uint8_t* bytes, std::uint32_t count) {
    DataLogFileHandler* log = m_Log.load();
    if (log != nullptr)
        log->Log(LOG_FN_DEV, "CSerialPort::Send(nbyte=%d)", static_cast<int>(count));
    std::uint32_t sent = 0;
    try {
        if (m_UserTransport) {
            sent = RawWrite(bytes, count);
        } else {
            const DWORD deadline = GetTickCount() + m_WriteTimeoutMs;
            while (sent < count) {
                const std::uint32_t chunk = std::min(count - sent, kWriteChunk);
                const std::uint32_t written = RawWrite(bytes + sent, chunk);
                sent += written;
                if (written < chunk || sent == count)
                    break;
                // The deadline stops further chunks; what went out is counted.
                if (TickReached(GetTickCount(), deadline))
                    break;
                // ClearCommError is used here for the output queue length as well: nothing more is
                // handed over once kQueueSize bytes are waiting.
                COMSTAT status{};
                DWORD errors = 0;
                HANDLE port = m_Port.load();
                if (port == nullptr || !ClearCommError(port, &errors, &status) ||
                    status.cbOutQue >= kQueueSize)
                    break;
            }
        }
    } catch (...) {
        if (log != nullptr)
            log->Log(LOG_ERR, "CSerialPort::Send(bytes_sent=%d)--exception occurred", static_cast<int>(sent));
        // The caller gets 0 after an exception even if chunks went out; only the log line above
        // holds the real count.
        sent = 0;
    }
    if (log != nullptr)
        log->Log(LOG_RET_DEV, "CSerialPort::Send(bytes_sent=%d) ... OK", static_cast<int>(sent));
    return sent;
}

// Collects what is available now and does not wait to fill the buffer. With 40 bytes queued and
// size 100, the first read returns 40; if the input queue is then empty the result is 40, and if
// 10 more have arrived the loop fetches them too.
std::uint32_t CSerialPort::Receive(std::uint8_t* buffer, std::uint32_t size) {
    std::uint32_t received = 0;
    try {
        if (m_UserTransport) {
            received = RawRead(buffer, size);
        } else {
            while (received < size) {
                const std::uint32_t got = RawRead(buffer + received, size - received);
                if (got == 0)
                    break;
                received += got;
                if (received == size)
                    break;
                COMSTAT status{};
                DWORD errors = 0;
                HANDLE port = m_Port.load();
                if (port == nullptr || !ClearCommError(port, &errors, &status) || status.cbInQue == 0)
                    break;
            }
        }
    } catch (...) {
        if (DataLogFileHandler* log = m_Log.load()) {
            log->Log(LOG_ERR, "CSerialPort::Receive(wRec=%d, nByte=%d)--exception occurred",
                     static_cast<int>(received), static_cast<int>(size));
            log->Log(LOG_ERR, "CSerialPort::Receive() returns=%d", 0);
        }
        // Bytes read before the exception are given up, so the caller must not use the buffer.
        received = 0;
    }
    if (received > 0) {
        if (DataLogFileHandler* log = m_Log.load())
            log->Log(LOG_RET_DEV, "CSerialPort::Receive(wRec=%d) ... OK", static_cast<int>(received));
    }
    return received;
}

// False with a user transport, which has no modem lines to drive; SetRTS follows the same rule.
bool CSerialPort::SetDTR(bool on) {
    HANDLE port = m_Port.load();
    return !m_UserTransport && port != nullptr && EscapeCommFunction(port, on ? SETDTR : CLRDTR);
}

bool CSerialPort::SetRTS(bool on) {
    HANDLE port = m_Port.load();
    return !m_UserTransport && port != nullptr && EscapeCommFunction(port, on ? SETRTS : CLRRTS);
}

void CSerialPort::SetWriteTimeout(std::uint32_t milliseconds) {
    m_WriteTimeoutMs = milliseconds;
}
