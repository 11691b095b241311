#pragma once
// Serial ports: CreateFileA on "\\.\COMn", the comm calls, ReadFile/WriteFile,
// the port registry that maps COMn to a device, and the registry key that lists
// the ports.
//
// Kept from the real platform:
//  * CreateFileA opens "\\.\COMn" or "COMn" (n 1 to 65535, any letter case, an
//    optional ':'), with OPEN_EXISTING, exclusively: a port open in this or
//    another process gives ERROR_ACCESS_DENIED; an unknown port
//    ERROR_FILE_NOT_FOUND. FILE_FLAG_OVERLAPPED is accepted (see below). Any
//    other name fails with ERROR_NOT_SUPPORTED: files are opened through
//    _fsopen and kora::files (kora/safe_file.h), which no name given here
//    can go around.
//  * SetCommState: the baud rates 110 to 921,600 that Linux has (CBR_14400,
//    CBR_56000, CBR_128000 and CBR_256000 fail with ERROR_INVALID_PARAMETER),
//    5 to 8 data bits, no/odd/even/mark/space parity, one or two stop bits,
//    CTS/RTS hardware flow control, XON/XOFF, the DTR and RTS line states.
//    GetCommState returns the last block set (the rate read back from the
//    line). A port opens in raw mode at the device's current rate, 8N1.
//  * COMMTIMEOUTS, for ReadFile: interval MAXDWORD with both read values 0
//    returns at once with what has arrived; interval MAXDWORD, multiplier
//    MAXDWORD and a constant waits up to the constant for the first byte and
//    returns as soon as something is there; otherwise a total time-out of
//    multiplier x bytes + constant (when either is set) and an interval
//    time-out between bytes (when set, counted from the first byte); all zero
//    waits until the buffer is full. A read that times out succeeds with the
//    bytes it got. For WriteFile: multiplier x bytes + constant, or no limit; a
//    write that times out succeeds with the count written.
//  * PurgeComm: RXCLEAR/TXCLEAR discard the driver's queues, RXABORT/TXABORT end
//    pending reads/writes of other threads with ERROR_OPERATION_ABORTED.
//  * ClearCommError fills COMSTAT's cbInQue and cbOutQue from the driver's
//    queues (errors are always 0). EscapeCommFunction raises and drops RTS and
//    DTR, sets and clears break, and stops and restarts output (XOFF/XON).
//  * CloseHandle of a port wakes every ReadFile/WriteFile blocked on it in other
//    threads (they fail with ERROR_OPERATION_ABORTED) and returns once they
//    have left; the device is closed when CloseHandle returns.
//  * A device that went away (a pty whose master closed, an unplugged adapter)
//    makes ReadFile and WriteFile fail with ERROR_DEVICE_NOT_CONNECTED.
//
// Left out:
//  * Overlapped I/O completes at once: ReadFile/WriteFile with an OVERLAPPED run
//    to completion (with the port's time-outs), store the result in it, set its
//    event and return TRUE (or FALSE with the error); GetOverlappedResult then
//    gives the count, CancelIo has nothing to cancel.
//  * SetupComm queue sizes are recorded (GetCommProperties reports them) but
//    Linux drivers keep their own queue sizes.
//  * Modem-line changes that the device does not support (a pseudo-terminal has
//    no RTS/DTR) are accepted and only recorded (SerialControlLines shows them).
//  * Error characters, null stripping, EOF and event characters, line-error
//    reporting, WaitCommEvent.
//
// The port registry maps COMn to a device path. It is filled on first use from
//  1. the file named by KORA_SERIAL_PORTS_FILE, or else
//     ${XDG_CONFIG_HOME:-$HOME/.config}/kora/serial-ports.conf, when it exists:
//     one "COMn=/dev/path" per line, blank lines and lines starting with '#'
//     ignored, blanks around names and paths trimmed;
//  2. then the environment variable KORA_SERIAL_PORTS, entries separated by ','
//     ("COM3=/dev/ttyUSB0,COM7=/dev/pts/5"), which override the file.
// A bad entry (not COMn with n 1 to 65535, a path that is not absolute) is
// skipped with a message on stderr. Tests set entries with SetSerialPortDevice.
//
// The registry key HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM lists the
// ports (win32_registry.h).

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "kora/win32_base.h"
#include "kora/win32_file.h"
#include "kora/win32_registry.h"

namespace kora::win32 {

inline constexpr DWORD GENERIC_READ = 0x80000000u;
inline constexpr DWORD GENERIC_WRITE = 0x40000000u;
inline constexpr DWORD FILE_SHARE_READ = 0x00000001;
inline constexpr DWORD FILE_SHARE_WRITE = 0x00000002;
inline constexpr DWORD CREATE_NEW = 1;
inline constexpr DWORD CREATE_ALWAYS = 2;
inline constexpr DWORD OPEN_EXISTING = 3;
inline constexpr DWORD OPEN_ALWAYS = 4;
inline constexpr DWORD TRUNCATE_EXISTING = 5;
inline constexpr DWORD FILE_FLAG_OVERLAPPED = 0x40000000u;

inline constexpr DWORD CBR_110 = 110;
inline constexpr DWORD CBR_300 = 300;
inline constexpr DWORD CBR_600 = 600;
inline constexpr DWORD CBR_1200 = 1200;
inline constexpr DWORD CBR_2400 = 2400;
inline constexpr DWORD CBR_4800 = 4800;
inline constexpr DWORD CBR_9600 = 9600;
inline constexpr DWORD CBR_14400 = 14400;
inline constexpr DWORD CBR_19200 = 19200;
inline constexpr DWORD CBR_38400 = 38400;
inline constexpr DWORD CBR_56000 = 56000;
inline constexpr DWORD CBR_57600 = 57600;
inline constexpr DWORD CBR_115200 = 115200;
inline constexpr DWORD CBR_128000 = 128000;
inline constexpr DWORD CBR_256000 = 256000;

inline constexpr BYTE NOPARITY = 0;
inline constexpr BYTE ODDPARITY = 1;
inline constexpr BYTE EVENPARITY = 2;
inline constexpr BYTE MARKPARITY = 3;
inline constexpr BYTE SPACEPARITY = 4;
inline constexpr BYTE ONESTOPBIT = 0;
inline constexpr BYTE ONE5STOPBITS = 1;
inline constexpr BYTE TWOSTOPBITS = 2;
inline constexpr DWORD DTR_CONTROL_DISABLE = 0;
inline constexpr DWORD DTR_CONTROL_ENABLE = 1;
inline constexpr DWORD DTR_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_DISABLE = 0;
inline constexpr DWORD RTS_CONTROL_ENABLE = 1;
inline constexpr DWORD RTS_CONTROL_HANDSHAKE = 2;
inline constexpr DWORD RTS_CONTROL_TOGGLE = 3;

inline constexpr DWORD SETXOFF = 1;
inline constexpr DWORD SETXON = 2;
inline constexpr DWORD SETRTS = 3;
inline constexpr DWORD CLRRTS = 4;
inline constexpr DWORD SETDTR = 5;
inline constexpr DWORD CLRDTR = 6;
inline constexpr DWORD SETBREAK = 8;
inline constexpr DWORD CLRBREAK = 9;

inline constexpr DWORD PURGE_TXABORT = 0x0001;
inline constexpr DWORD PURGE_RXABORT = 0x0002;
inline constexpr DWORD PURGE_TXCLEAR = 0x0004;
inline constexpr DWORD PURGE_RXCLEAR = 0x0008;

struct DCB {
    DWORD DCBlength;
    DWORD BaudRate;
    DWORD fBinary : 1;
    DWORD fParity : 1;
    DWORD fOutxCtsFlow : 1;
    DWORD fOutxDsrFlow : 1;
    DWORD fDtrControl : 2;
    DWORD fDsrSensitivity : 1;
    DWORD fTXContinueOnXoff : 1;
    DWORD fOutX : 1;
    DWORD fInX : 1;
    DWORD fErrorChar : 1;
    DWORD fNull : 1;
    DWORD fRtsControl : 2;
    DWORD fAbortOnError : 1;
    DWORD fDummy2 : 17;
    WORD wReserved;
    WORD XonLim;
    WORD XoffLim;
    BYTE ByteSize;
    BYTE Parity;
    BYTE StopBits;
    char XonChar;
    char XoffChar;
    char ErrorChar;
    char EofChar;
    char EvtChar;
    WORD wReserved1;
};
using LPDCB = DCB*;

struct COMMTIMEOUTS {
    DWORD ReadIntervalTimeout;
    DWORD ReadTotalTimeoutMultiplier;
    DWORD ReadTotalTimeoutConstant;
    DWORD WriteTotalTimeoutMultiplier;
    DWORD WriteTotalTimeoutConstant;
};
using LPCOMMTIMEOUTS = COMMTIMEOUTS*;

struct COMSTAT {
    DWORD fCtsHold : 1;
    DWORD fDsrHold : 1;
    DWORD fRlsdHold : 1;
    DWORD fXoffHold : 1;
    DWORD fXoffSent : 1;
    DWORD fEof : 1;
    DWORD fTxim : 1;
    DWORD fReserved : 25;
    DWORD cbInQue;
    DWORD cbOutQue;
};
using LPCOMSTAT = COMSTAT*;

struct COMMPROP {
    WORD wPacketLength;
    WORD wPacketVersion;
    DWORD dwServiceMask;
    DWORD dwReserved1;
    DWORD dwMaxTxQueue;
    DWORD dwMaxRxQueue;
    DWORD dwMaxBaud;
    DWORD dwProvSubType;
    DWORD dwProvCapabilities;
    DWORD dwSettableParams;
    DWORD dwSettableBaud;
    WORD wSettableData;
    WORD wSettableStopParity;
    DWORD dwCurrentTxQueue;
    DWORD dwCurrentRxQueue;
    DWORD dwProvSpec1;
    DWORD dwProvSpec2;
    WCHAR wcProvChar[1];
};
using LPCOMMPROP = COMMPROP*;

struct OVERLAPPED {
    ULONG_PTR Internal;      // the Win32 error of the operation (0: success)
    ULONG_PTR InternalHigh;  // the byte count
    DWORD Offset;
    DWORD OffsetHigh;
    HANDLE hEvent;
};
using LPOVERLAPPED = OVERLAPPED*;

KORA_EXPORT HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD shareMode,
                               LPSECURITY_ATTRIBUTES attributes, DWORD creationDisposition,
                               DWORD flagsAndAttributes, HANDLE templateFile);
KORA_EXPORT BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD numberOfBytesToRead, LPDWORD numberOfBytesRead,
                          LPOVERLAPPED overlapped);
KORA_EXPORT BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD numberOfBytesToWrite,
                           LPDWORD numberOfBytesWritten, LPOVERLAPPED overlapped);
KORA_EXPORT BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD numberOfBytesTransferred,
                                     BOOL wait);
KORA_EXPORT BOOL CancelIo(HANDLE file);
// Waits until everything written has left the driver (tcdrain).
KORA_EXPORT BOOL FlushFileBuffers(HANDLE file);

KORA_EXPORT BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue);
KORA_EXPORT BOOL GetCommState(HANDLE file, LPDCB dcb);
KORA_EXPORT BOOL SetCommState(HANDLE file, LPDCB dcb);
KORA_EXPORT BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
KORA_EXPORT BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts);
KORA_EXPORT BOOL GetCommProperties(HANDLE file, LPCOMMPROP properties);
KORA_EXPORT BOOL PurgeComm(HANDLE file, DWORD flags);
KORA_EXPORT BOOL EscapeCommFunction(HANDLE file, DWORD function);
KORA_EXPORT BOOL ClearCommError(HANDLE file, LPDWORD errors, LPCOMSTAT status);

// What RTS and DTR were last set to through this layer (tests; a
// pseudo-terminal has no such lines to read back).
KORA_EXPORT BOOL SerialControlLines(HANDLE file, bool* rts, bool* dtr);

// The port registry. Names are "COMn" (or "\\.\COMn"), in any letter case.
KORA_EXPORT BOOL SetSerialPortDevice(LPCSTR comName, const std::string& devicePath);
KORA_EXPORT BOOL RemoveSerialPortDevice(LPCSTR comName);
KORA_EXPORT void ClearSerialPortDevices();
// Empties the registry and fills it again from the file and the environment.
KORA_EXPORT void ReloadSerialPortDevices();
// The device path of a port, empty when the port is not mapped.
KORA_EXPORT std::string SerialPortDevice(LPCSTR comName);
// What COMn is mapped to, as a message names it: "COM9 is mapped to
// /dev/ttyUSB0", or "COM9 has no mapping in KORA_SERIAL_PORTS or FILE" (FILE
// the serial-ports file the registry reads, "a serial-ports file" when none
// is set). Not a port name: "X is no port name COM1 to COM65535".
KORA_EXPORT std::string SerialPortMappingText(LPCSTR comName);
// ("COMn", device path) pairs in port-number order.
KORA_EXPORT std::vector<std::pair<std::string, std::string>> SerialPortDevices();
// Adds the entries of a list ("COMn=/dev/path" separated by `separator` or line
// breaks, '#' starting a comment line); returns how many it took and appends a
// message per bad entry to `errors` (when given).
KORA_EXPORT std::size_t AddSerialPortDevices(std::string_view list, char separator,
                                             std::vector<std::string>* errors);
// The port number of "COMn" / "\\.\COMn" (1 to 65535), or 0 when the name is no
// port name.
KORA_EXPORT DWORD SerialPortNumber(LPCSTR name);


}  // namespace kora::win32
