// Serial ports over termios, with poll and a wake-up descriptor.
#include <fcntl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <optional>

#include "handles.h"
#include "kora/win32_serial.h"
#include "kora/win32_sync.h"

namespace kora::win32 {
namespace {

using detail::Fail;
using Clock = std::chrono::steady_clock;

// Longest single poll: bounds how late a PurgeComm abort can be noticed when
// its wake-up was consumed by another operation of the same port.
constexpr int kMaxPollSliceMs = 100;

// Pairs a rate in bits per second with its termios constant. The Bxxx constants are codes and need
// not equal the number in their name, so neither side can be cast to the other.
struct BaudEntry {
    DWORD rate;
    speed_t speed;
};
// The one list behind SpeedOf and RateOf. A rate missing here is refused by SetCommState, and a
// device speed missing here cannot be reported, so a new rate needs just one more row.
constexpr BaudEntry kBauds[] = {
    {110, B110},       {300, B300},       {600, B600},       {1200, B1200},
    {2400, B2400},     {4800, B4800},     {9600, B9600},     {19200, B19200},
    {38400, B38400},   {57600, B57600},   {115200, B115200}, {230400, B230400},
    {460800, B460800}, {500000, B500000}, {576000, B576000}, {921600, B921600},
};

// Exact match only, with no rounding to a near rate: 9600 gives B9600, while 9601 gives an empty
// result.
std::optional<speed_t> SpeedOf(DWORD rate) {
    for (const BaudEntry& entry : kBauds) {
        if (entry.rate == rate)
            return entry.speed;
    }
    return std::nullopt;
}

// The reverse lookup. 0 means that the speed has no row in the table, which GetCommState takes as
// a sign to keep the stored rate.
DWORD RateOf(speed_t speed) {
    for (const BaudEntry& entry : kBauds) {
        if (entry.speed == speed)
            return entry.rate;
    }
    return 0;
}

// Errors that mean the device or its other end has gone, as when an adapter is unplugged. Callers
// turn these into ERROR_DEVICE_NOT_CONNECTED and pass other errors through their own mapping.
bool DeviceGone(int error) {
    return error == EIO || error == ENXIO || error == ENODEV || error == EPIPE;
}

// An open port. It owns the device descriptor and the eventfd that interrupts a blocked poll, and
// it is held by shared_ptr, so a call in progress keeps the object alive while its handle is being
// closed.
class SerialPort : public detail::Object {
  public:
    SerialPort(int fd, int wakeFd, DWORD access)
        : Object(detail::Kind::SerialPort), fd_(fd), wake_(wakeFd), access_(access) {}
    ~SerialPort() override { CloseNow(); }

    // Guards one ReadFile/WriteFile/... against a concurrent CloseHandle.
    class Operation {
      public:
        // The closing test and the count change under one lock, so OnClose either sees this
        // operation in active_ or has already made it fail. Check ok() before touching the
        // descriptor.
        explicit Operation(SerialPort& port) : port_(port) {
            std::lock_guard<std::mutex> guard(port_.lock_);
            ok_ = !port_.closing_;
            if (ok_)
                ++port_.active_;
        }
        // A refused operation was never counted, so it must not be subtracted. The last one out
        // wakes OnClose.
        ~Operation() {
            if (!ok_)
                return;
            std::lock_guard<std::mutex> guard(port_.lock_);
            if (--port_.active_ == 0)
                port_.idle_.notify_all();
        }
        Operation(const Operation&) = delete;
        Operation& operator=(const Operation&) = delete;
        bool ok() const { return ok_; }

      private:
        SerialPort& port_;
        bool ok_ = false;
    };

    // Closes in three steps: refuse new operations, interrupt the running ones, then wait for them
    // to leave. Closing the descriptor earlier would let a running call use a number that the
    // system may already have given to another file.
    void OnClose() override {
        std::unique_lock<std::mutex> lock(lock_);
        // Must be set before Wake: a waiter that is woken first would find nothing changed and go
        // back to poll.
        closing_ = true;
        Wake();
        // The wait releases lock_, which the leaving operations need in order to lower active_.
        idle_.wait(lock, [this] { return active_ == 0; });
        lock.unlock();
        CloseNow();
    }

    int fd() const { return fd_; }
    bool closing() const {
        std::lock_guard<std::mutex> guard(lock_);
        return closing_;
    }
    bool mayRead() const { return (access_ & GENERIC_READ) != 0; }
    bool mayWrite() const { return (access_ & GENERIC_WRITE) != 0; }

    // Adds one to the eventfd counter, which keeps it readable until somebody drains it. Several
    // wakes before a drain merge into one, so the reason for a wake must be stored elsewhere, in
    // closing_ or an abort counter.
    void Wake() {
        const std::uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wake_, &one, sizeof one);
    }
    // One read resets the whole counter. The descriptor is non-blocking, so when two waiters race
    // to drain it, the loser returns at once instead of hanging.
    void DrainWake() {
        std::uint64_t value;
        [[maybe_unused]] const ssize_t got = ::read(wake_, &value, sizeof value);
    }

    // Abort generations, one for each direction. A transfer notes the value when it starts and
    // stops once it differs, so a purge ends the transfers already running and leaves later ones
    // alone. A flag would need someone to clear it at the right moment.
    std::atomic<std::uint32_t> rxAbort{0};
    std::atomic<std::uint32_t> txAbort{0};

    // Settings, under settingsLock.
    std::mutex settingsLock;
    // All zero at first, which means no deadline: a read waits until the whole request has
    // arrived.
    COMMTIMEOUTS timeouts{};
    // The last accepted settings. GetCommState answers from this copy, since termios has no place
    // for several DCB fields.
    DCB dcb{};
    // Queue sizes are only remembered for GetCommProperties; the driver's own buffers are not
    // resized.
    DWORD inQueue = 4096;
    DWORD outQueue = 4096;
    // Last requested line states, as SerialControlLines reports them.
    bool rts = true;
    bool dtr = true;

    enum class WaitResult { Ready, TimedOut, Aborted, Gone };
    // Waits for the device to become readable or writable, the deadline (none
    // when empty), a close or an abort of the given direction.
    WaitResult WaitFor(short events, std::optional<Clock::time_point> deadline,
                       const std::atomic<std::uint32_t>& abortCounter, std::uint32_t abortSeen) {
        // Both stop conditions are tested again on each pass, before sleeping. That catches an
        // abort whose wake-up was drained by another thread, at the latest after one slice.
        for (;;) {
            if (closing() || abortCounter.load() != abortSeen)
                return WaitResult::Aborted;
            // A long wait is cut into slices. With 250 ms left, the polls last at most 100, 100
            // and then 51 ms; without a deadline they repeat at 100 ms.
            int slice = kMaxPollSliceMs;
            if (deadline) {
                const auto left =
                    std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - Clock::now()).count();
                if (left <= 0)
                    return WaitResult::TimedOut;
                // Round up so that a deadline is never cut short.
                slice = static_cast<int>(std::min<long long>(left + 1, kMaxPollSliceMs));
            }
            pollfd fds[2] = {{fd_, events, 0}, {wake_, POLLIN, 0}};
            const int ready = ::poll(fds, 2, slice);
            if (ready < 0) {
                if (errno == EINTR)
                    continue;
                return WaitResult::Gone;
            }
            // The wake-up is looked at before the device, so an abort wins even when data is ready
            // at the same moment.
            if (fds[1].revents & POLLIN) {
                if (closing() || abortCounter.load() != abortSeen)
                    return WaitResult::Aborted;
                // Left undrained, the counter would stay readable and each following poll would
                // return at once, turning the wait into a busy loop.
                DrainWake();  // an abort of the other direction
            }
            // Tested before hang-up, because poll can report both together and the bytes still
            // queued should be read first.
            if (fds[0].revents & events)
                return WaitResult::Ready;
            if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))
                return WaitResult::Gone;
        }
    }

  private:
    // May run twice, from OnClose and again from the destructor. The -1 values make the second run
    // do nothing, so a reused descriptor number is not closed by mistake.
    void CloseNow() {
        if (fd_ >= 0)
            ::close(fd_);
        if (wake_ >= 0)
            ::close(wake_);
        fd_ = wake_ = -1;
    }

    int fd_;
    int wake_;
    DWORD access_;
    // Guards closing_ and active_ only; settings have their own lock. Mutable so that the const
    // closing() can take it.
    mutable std::mutex lock_;
    std::condition_variable idle_;
    int active_ = 0;
    bool closing_ = false;
};

// Empty when the lookup finds no serial port for the handle. Callers then return FALSE and leave
// the last error as the lookup left it.
std::shared_ptr<SerialPort> PortOf(HANDLE handle) {
    return detail::LookupAs<SerialPort>(handle, detail::Kind::SerialPort);
}

// Completes an operation the way an overlapped one would after it finished.
BOOL Complete(LPOVERLAPPED overlapped, LPDWORD count, DWORD transferred, DWORD error) {
    // The count is stored on failure too, so a caller can learn how many bytes moved before an
    // abort.
    if (count)
        *count = transferred;
    // Results go in before the event is set, since a thread waiting on hEvent may read them as
    // soon as it wakes.
    if (overlapped) {
        overlapped->Internal = error;
        overlapped->InternalHigh = transferred;
        if (overlapped->hEvent)
            SetEvent(overlapped->hEvent);
    }
    if (error != ERROR_SUCCESS)
        return Fail(error);
    SetLastError(ERROR_SUCCESS);
    return TRUE;
}

// TIOCMBIS and TIOCMBIC change only the bits in the mask, so setting RTS leaves DTR as it was, and
// the other way round.
void SetModemLine(int fd, int line, bool on) {
    // A pseudo-terminal has no modem lines: the failure is expected there.
    [[maybe_unused]] const int rc = ::ioctl(fd, on ? TIOCMBIS : TIOCMBIC, &line);
}

// Describes the state CreateFileA has just set up: raw mode gives 8 data bits without parity, and
// CSTOPB was cleared, hence one stop bit. BaudRate is 0 if the device runs at a speed outside the
// table.
DCB InitialDcb(const termios& settings) {
    DCB dcb{};
    dcb.DCBlength = sizeof(DCB);
    dcb.BaudRate = RateOf(cfgetospeed(&settings));
    dcb.fBinary = 1;
    dcb.fDtrControl = DTR_CONTROL_ENABLE;
    dcb.fRtsControl = RTS_CONTROL_ENABLE;
    dcb.ByteSize = 8;
    dcb.Parity = NOPARITY;
    dcb.StopBits = ONESTOPBIT;
    dcb.XonChar = 0x11;
    dcb.XoffChar = 0x13;
    return dcb;
}

// What ReadFile and WriteFile check before moving bytes: the handle, the
// buffer, the access the port was opened with and that it is not closing.
// transfer(port, timeouts) then runs as an operation of the port.
template <class Transfer>
BOOL StartTransfer(HANDLE file, const void* buffer, DWORD size, bool writing, LPDWORD count,
                   LPOVERLAPPED overlapped, Transfer&& transfer) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    // A null buffer is accepted for a zero-length transfer. This failure leaves the count and the
    // OVERLAPPED untouched, whereas the later ones go through Complete and signal the event.
    if (buffer == nullptr && size > 0)
        return Fail(ERROR_INVALID_PARAMETER);
    if (!(writing ? port->mayWrite() : port->mayRead()))
        return Complete(overlapped, count, 0, ERROR_ACCESS_DENIED);
    // Lives until this function returns, so it covers the whole transfer and holds back OnClose
    // for that time.
    SerialPort::Operation operation(*port);
    if (!operation.ok())
        return Complete(overlapped, count, 0, ERROR_OPERATION_ABORTED);
    // Copied so that settingsLock is not held during a transfer that may block for long. A change
    // made meanwhile applies from the next transfer on.
    COMMTIMEOUTS timeouts;
    {
        std::lock_guard<std::mutex> guard(port->settingsLock);
        timeouts = port->timeouts;
    }
    return transfer(*port, timeouts);
}

// Reads whatever is there, and waits only when the driver has nothing. It ends when the buffer is
// full, a deadline passes, the port is aborted or the device goes away. A timeout counts as
// success with a short count, possibly 0.
BOOL ReadPort(SerialPort& port, const COMMTIMEOUTS& t, char* bytes, DWORD toRead, LPDWORD numberRead,
              LPOVERLAPPED overlapped) {
    // Taken before the first read, so a purge at any later point in this call is noticed.
    const std::uint32_t abortSeen = port.rxAbort.load();
    const auto start = Clock::now();
    // Interval MAXDWORD with both totals zero: return what is already queued and never wait.
    const bool immediate = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == 0 &&
                           t.ReadTotalTimeoutConstant == 0;
    // Interval and multiplier both MAXDWORD with an ordinary constant: wait up to the constant for
    // data, then return after the first successful read. With a constant of 500, a silent line
    // returns 0 bytes after about 500 ms.
    const bool firstByte = t.ReadIntervalTimeout == MAXDWORD && t.ReadTotalTimeoutMultiplier == MAXDWORD &&
                           t.ReadTotalTimeoutConstant != 0 && t.ReadTotalTimeoutConstant != MAXDWORD;
    std::optional<Clock::time_point> total;
    if (firstByte) {
        total = start + std::chrono::milliseconds(t.ReadTotalTimeoutConstant);
    } else if (t.ReadTotalTimeoutMultiplier != 0 || t.ReadTotalTimeoutConstant != 0) {
        // A multiplier of 10, 100 bytes and a constant of 500 give 10 * 100 + 500 = 1500 ms. The
        // 64-bit product matters: 100000 * 100000 would wrap in 32 bits and give a far shorter
        // limit.
        const std::uint64_t ms =
            std::uint64_t{t.ReadTotalTimeoutMultiplier} * toRead + t.ReadTotalTimeoutConstant;
        total = start + std::chrono::milliseconds(ms);
    }
    // MAXDWORD is a mode marker and not a length, so it must not become a gap between bytes.
    const bool interval = t.ReadIntervalTimeout != 0 && t.ReadIntervalTimeout != MAXDWORD;

    DWORD got = 0;
    Clock::time_point lastByte = start;
    // A request for 0 bytes skips the loop and succeeds without touching the device.
    while (got < toRead) {
        const ssize_t n = ::read(port.fd(), bytes + got, toRead - got);
        if (n > 0) {
            got += static_cast<DWORD>(n);
            lastByte = Clock::now();
            // One read may bring several bytes; all of them are kept, but no more are waited for.
            if (firstByte)
                break;
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        // With VMIN at 1, a result of 0 means hang-up. Bytes already collected are handed over as
        // a success, and the next call that gets nothing reports the lost device.
        if (n == 0 || (n < 0 && DeviceGone(errno))) {
            return Complete(overlapped, numberRead, got,
                            got > 0 ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED);
        }
        if (errno != EAGAIN)
            return Complete(overlapped, numberRead, got, detail::LastErrno());
        if (immediate)
            break;
        std::optional<Clock::time_point> deadline = total;
        // The gap timer starts with the first byte, so an idle line is bound only by the total.
        // With a total ending at 1500 ms, an interval of 20 ms and the last byte at 100 ms, the
        // wait ends at 120 ms.
        if (interval && got > 0) {
            const auto gap = lastByte + std::chrono::milliseconds(t.ReadIntervalTimeout);
            deadline = deadline ? std::min(*deadline, gap) : gap;
        }
        const auto result = port.WaitFor(POLLIN, deadline, port.rxAbort, abortSeen);
        if (result == SerialPort::WaitResult::TimedOut)
            break;
        if (result == SerialPort::WaitResult::Aborted) {
            return Complete(overlapped, numberRead, got, ERROR_OPERATION_ABORTED);
        }
        if (result == SerialPort::WaitResult::Gone) {
            return Complete(overlapped, numberRead, got,
                            got > 0 ? ERROR_SUCCESS : ERROR_DEVICE_NOT_CONNECTED);
        }
    }
    return Complete(overlapped, numberRead, got, ERROR_SUCCESS);
}

// Mirrors ReadPort for output, with no interval rule. A lost device is an error here even after
// part of the data was accepted; the count tells how much that was.
BOOL WritePort(SerialPort& port, const COMMTIMEOUTS& t, const char* bytes, DWORD toWrite,
               LPDWORD numberWritten, LPOVERLAPPED overlapped) {
    const std::uint32_t abortSeen = port.txAbort.load();
    std::optional<Clock::time_point> deadline;
    // Both values zero mean no limit: deadline stays empty and the write waits as long as the
    // driver takes no more bytes.
    if (t.WriteTotalTimeoutMultiplier != 0 || t.WriteTotalTimeoutConstant != 0) {
        const std::uint64_t ms =
            std::uint64_t{t.WriteTotalTimeoutMultiplier} * toWrite + t.WriteTotalTimeoutConstant;
        deadline = Clock::now() + std::chrono::milliseconds(ms);
    }
    DWORD done = 0;
    // The driver may accept only part of the data, so done moves the start forward and the rest is
    // offered again.
    while (done < toWrite) {
        const ssize_t n = ::write(port.fd(), bytes + done, toWrite - done);
        if (n > 0) {
            done += static_cast<DWORD>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && DeviceGone(errno))
            return Complete(overlapped, numberWritten, done, ERROR_DEVICE_NOT_CONNECTED);
        if (n < 0 && errno != EAGAIN)
            return Complete(overlapped, numberWritten, done, detail::LastErrno());
        // Reached when the output buffer is full. The deadline is consulted only here, so bytes
        // that the driver takes at once are not held back by it.
        const auto result = port.WaitFor(POLLOUT, deadline, port.txAbort, abortSeen);
        if (result == SerialPort::WaitResult::TimedOut)
            break;
        if (result == SerialPort::WaitResult::Aborted) {
            return Complete(overlapped, numberWritten, done, ERROR_OPERATION_ABORTED);
        }
        if (result == SerialPort::WaitResult::Gone) {
            return Complete(overlapped, numberWritten, done, ERROR_DEVICE_NOT_CONNECTED);
        }
    }
    return Complete(overlapped, numberWritten, done, ERROR_SUCCESS);
}

}  // namespace

// Opens a serial device, puts it into raw mode and wraps it in a handle. The unnamed parameters
// (sharing, security, flags and template) have no effect. Failures return INVALID_HANDLE_VALUE,
// not null, with the last error set.
HANDLE CreateFileA(LPCSTR fileName, DWORD desiredAccess, DWORD, LPSECURITY_ATTRIBUTES,
                   DWORD creationDisposition, DWORD, HANDLE) {
    if (fileName == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    if (SerialPortNumber(fileName) == 0) {
        // Only serial ports open through this call; files use stdio.
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    // A device cannot be created or truncated, so only opening an existing one makes sense.
    if (creationDisposition != OPEN_EXISTING) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return INVALID_HANDLE_VALUE;
    }
    const std::string device = SerialPortDevice(fileName);
    if (device.empty()) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return INVALID_HANDLE_VALUE;
    }
    const bool read = (desiredAccess & GENERIC_READ) != 0;
    const bool write = (desiredAccess & GENERIC_WRITE) != 0;
    // With neither access bit the device is opened read-only, but the port keeps the original
    // mask: ReadFile is denied while the settings calls still work.
    const int mode = read && write ? O_RDWR : write ? O_WRONLY : O_RDONLY;
    // O_NOCTTY keeps the port from becoming the controlling terminal. O_NONBLOCK stops open from
    // waiting for a carrier and makes the transfers return EAGAIN, on which their timeouts depend.
    const int fd = ::open(device.c_str(), mode | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        const int error = errno;
        SetLastError(error == ENOENT || error == ENXIO || error == ENODEV  ? ERROR_FILE_NOT_FOUND
                     : error == EACCES || error == EPERM || error == EBUSY ? ERROR_ACCESS_DENIED
                                                                           : ErrorFromErrno(error));
        return INVALID_HANDLE_VALUE;
    }
    termios settings{};
    if (!::isatty(fd) || tcgetattr(fd, &settings) != 0) {
        ::close(fd);
        SetLastError(ERROR_NOT_SUPPORTED);
        return INVALID_HANDLE_VALUE;
    }
    // Exclusive, as Windows opens COM ports: one handle in the whole system.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        SetLastError(ERROR_ACCESS_DENIED);
        return INVALID_HANDLE_VALUE;
    }
    // The current speed is kept, so opening a port does not change its rate until SetCommState
    // does.
    const speed_t speed = cfgetospeed(&settings);
    cfmakeraw(&settings);
    // CLOCAL ignores the carrier line, so a cable without it does not count as a hang-up; CREAD
    // turns the receiver on.
    settings.c_cflag |= CLOCAL | CREAD;
    settings.c_cflag &= ~static_cast<tcflag_t>(CRTSCTS | CSTOPB);
    settings.c_cc[VMIN] = 1;  // with O_NONBLOCK: EAGAIN when empty, 0 only at hang-up
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, speed);
    cfsetospeed(&settings, speed);
    if (tcsetattr(fd, TCSANOW, &settings) != 0) {
        ::close(fd);
        SetLastError(ERROR_DEVICE_NOT_CONNECTED);
        return INVALID_HANDLE_VALUE;
    }
    const int wake = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (wake < 0) {
        ::close(fd);
        SetLastError(ERROR_NO_SYSTEM_RESOURCES);
        return INVALID_HANDLE_VALUE;
    }
    // From here the port owns both descriptors. If no handle can be made, dropping this pointer
    // closes them, so the paths below have no close of their own.
    auto port = std::make_shared<SerialPort>(fd, wake, desiredAccess);
    port->dcb = InitialDcb(settings);
    HANDLE handle = detail::InsertHandle(port);
    if (handle == nullptr)
        return INVALID_HANDLE_VALUE;
    SetLastError(ERROR_SUCCESS);
    return handle;
}

BOOL ReadFile(HANDLE file, LPVOID buffer, DWORD toRead, LPDWORD numberRead, LPOVERLAPPED overlapped) {
    // Capturing by reference works because StartTransfer runs the lambda before it returns.
    return StartTransfer(file, buffer, toRead, false, numberRead, overlapped,
                         [&](SerialPort& port, const COMMTIMEOUTS& timeouts) {
                             return ReadPort(port, timeouts, static_cast<char*>(buffer), toRead, numberRead,
                                             overlapped);
                         });
}

BOOL WriteFile(HANDLE file, LPCVOID buffer, DWORD toWrite, LPDWORD numberWritten, LPOVERLAPPED overlapped) {
    return StartTransfer(file, buffer, toWrite, true, numberWritten, overlapped,
                         [&](SerialPort& port, const COMMTIMEOUTS& timeouts) {
                             return WritePort(port, timeouts, static_cast<const char*>(buffer), toWrite,
                                              numberWritten, overlapped);
                         });
}

// Never waits: ReadFile and WriteFile have finished by the time they return, so the stored result
// is final and the wait argument is ignored. The count is delivered even when the stored result is
// an error.
BOOL GetOverlappedResult(HANDLE file, LPOVERLAPPED overlapped, LPDWORD transferred, BOOL) {
    if (!PortOf(file))
        return FALSE;
    if (overlapped == nullptr || transferred == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    *transferred = static_cast<DWORD>(overlapped->InternalHigh);
    if (overlapped->Internal != ERROR_SUCCESS)
        return Fail(static_cast<DWORD>(overlapped->Internal));
    return TRUE;
}

// Only checks the handle. Transfers run to their end inside the calling thread's own ReadFile or
// WriteFile, so that thread has nothing pending to cancel.
BOOL CancelIo(HANDLE file) {
    return PortOf(file) ? TRUE : FALSE;
}

BOOL FlushFileBuffers(HANDLE file) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    SerialPort::Operation operation(*port);
    if (!operation.ok())
        return Fail(ERROR_OPERATION_ABORTED);
    // Blocks until the queued output has been sent. The port timeouts do not apply to it.
    if (tcdrain(port->fd()) != 0)
        return Fail(DeviceGone(errno) ? ERROR_DEVICE_NOT_CONNECTED : detail::LastErrno());
    return TRUE;
}

BOOL SetupComm(HANDLE file, DWORD inQueue, DWORD outQueue) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    // No Operation is needed below, since only stored values change and the descriptor is not
    // used.
    if (inQueue == 0 || outQueue == 0)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(port->settingsLock);
    port->inQueue = inQueue;
    port->outQueue = outQueue;
    return TRUE;
}

BOOL GetCommState(HANDLE file, LPDCB dcb) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    if (dcb == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    SerialPort::Operation operation(*port);
    if (!operation.ok())
        return Fail(ERROR_OPERATION_ABORTED);
    termios settings{};
    if (tcgetattr(port->fd(), &settings) != 0)
        return Fail(ERROR_DEVICE_NOT_CONNECTED);
    // Starts from the stored DCB and then lets the device's actual speed win, if it is in the
    // table. The other fields come back as they were last set.
    std::lock_guard<std::mutex> guard(port->settingsLock);
    *dcb = port->dcb;
    dcb->DCBlength = sizeof(DCB);
    if (const DWORD rate = RateOf(cfgetospeed(&settings)); rate != 0)
        dcb->BaudRate = rate;
    return TRUE;
}

// Checks everything first, applies the line settings in one tcsetattr call, then moves the modem
// lines and stores the DCB. If tcsetattr fails, the stored DCB and the lines stay as they were.
BOOL SetCommState(HANDLE file, LPDCB dcb) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    if (dcb == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    const std::optional<speed_t> speed = SpeedOf(dcb->BaudRate);
    // One and a half stop bits are accepted only with 5 data bits; 8 data bits with ONE5STOPBITS
    // is refused.
    if (!speed || dcb->ByteSize < 5 || dcb->ByteSize > 8 || dcb->Parity > SPACEPARITY ||
        (dcb->StopBits != ONESTOPBIT && dcb->StopBits != TWOSTOPBITS &&
         !(dcb->StopBits == ONE5STOPBITS && dcb->ByteSize == 5))) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    SerialPort::Operation operation(*port);
    if (!operation.ok())
        return Fail(ERROR_OPERATION_ABORTED);
    termios settings{};
    if (tcgetattr(port->fd(), &settings) != 0)
        return Fail(ERROR_DEVICE_NOT_CONNECTED);
    cfmakeraw(&settings);
    settings.c_cflag |= CLOCAL | CREAD;
    // Clears each bit that is chosen again below. cfmakeraw does not reset the stop bit, CMSPAR or
    // CRTSCTS, so an earlier setting would otherwise survive.
    settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CRTSCTS);
    static constexpr tcflag_t kSizes[] = {CS5, CS6, CS7, CS8};
    // ByteSize was checked to be 5 to 8, so the index runs from 0 to 3: 7 data bits pick
    // kSizes[2], which is CS7.
    settings.c_cflag |= kSizes[dcb->ByteSize - 5];
    switch (dcb->Parity) {
        case ODDPARITY:
            settings.c_cflag |= PARENB | PARODD;
            break;
        case EVENPARITY:
            settings.c_cflag |= PARENB;
            break;
        // CMSPAR makes the parity bit constant: with PARODD it is always 1 (mark), without it
        // always 0 (space).
        case MARKPARITY:
            settings.c_cflag |= PARENB | PARODD | CMSPAR;
            break;
        case SPACEPARITY:
            settings.c_cflag |= PARENB | CMSPAR;
            break;
        default:
            break;
    }
    // CSTOPB also serves ONE5STOPBITS, since termios has no separate flag for one and a half.
    if (dcb->StopBits != ONESTOPBIT)
        settings.c_cflag |= CSTOPB;
    // termios has a single switch for RTS/CTS, so asking for either half turns on both.
    if (dcb->fOutxCtsFlow || dcb->fRtsControl == RTS_CONTROL_HANDSHAKE)
        settings.c_cflag |= CRTSCTS;
    // IXON obeys XOFF and XON from the other side, which is fOutX; IXOFF sends them when input
    // fills up, which is fInX.
    settings.c_iflag &= ~static_cast<tcflag_t>(IXON | IXOFF | IXANY | INPCK);
    if (dcb->fOutX)
        settings.c_iflag |= IXON;
    if (dcb->fInX)
        settings.c_iflag |= IXOFF;
    if (dcb->fParity && dcb->Parity != NOPARITY)
        settings.c_iflag |= INPCK;
    // A zero character falls back to the usual XON (0x11) and XOFF (0x13).
    settings.c_cc[VSTART] = static_cast<cc_t>(dcb->XonChar ? dcb->XonChar : 0x11);
    settings.c_cc[VSTOP] = static_cast<cc_t>(dcb->XoffChar ? dcb->XoffChar : 0x13);
    settings.c_cc[VMIN] = 1;  // with O_NONBLOCK: EAGAIN when empty, 0 only at hang-up
    settings.c_cc[VTIME] = 0;
    cfsetispeed(&settings, *speed);
    cfsetospeed(&settings, *speed);
    if (tcsetattr(port->fd(), TCSANOW, &settings) != 0) {
        return Fail(DeviceGone(errno) ? ERROR_DEVICE_NOT_CONNECTED : ERROR_INVALID_PARAMETER);
    }
    std::lock_guard<std::mutex> guard(port->settingsLock);
    // Only plain on and off move the line. With a handshake mode, the line and its remembered
    // state stay as they are.
    if (dcb->fDtrControl == DTR_CONTROL_DISABLE || dcb->fDtrControl == DTR_CONTROL_ENABLE) {
        port->dtr = dcb->fDtrControl == DTR_CONTROL_ENABLE;
        SetModemLine(port->fd(), TIOCM_DTR, port->dtr);
    }
    if (dcb->fRtsControl == RTS_CONTROL_DISABLE || dcb->fRtsControl == RTS_CONTROL_ENABLE) {
        port->rts = dcb->fRtsControl == RTS_CONTROL_ENABLE;
        SetModemLine(port->fd(), TIOCM_RTS, port->rts);
    }
    port->dcb = *dcb;
    // The caller's length field is not trusted; the stored copy carries the real size.
    port->dcb.DCBlength = sizeof(DCB);
    return TRUE;
}

BOOL GetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    if (timeouts == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(port->settingsLock);
    *timeouts = port->timeouts;
    return TRUE;
}

BOOL SetCommTimeouts(HANDLE file, LPCOMMTIMEOUTS timeouts) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    if (timeouts == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    // Windows refuses a read that would both return at once and wait forever.
    if (timeouts->ReadIntervalTimeout == MAXDWORD && timeouts->ReadTotalTimeoutMultiplier == MAXDWORD &&
        timeouts->ReadTotalTimeoutConstant == MAXDWORD) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    std::lock_guard<std::mutex> guard(port->settingsLock);
    port->timeouts = *timeouts;
    return TRUE;
}

BOOL GetCommProperties(HANDLE file, LPCOMMPROP properties) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    if (properties == nullptr)
        return Fail(ERROR_INVALID_PARAMETER);
    std::lock_guard<std::mutex> guard(port->settingsLock);
    // Cleared first, so each field not assigned below reads as zero.
    std::memset(properties, 0, sizeof *properties);
    properties->wPacketLength = sizeof(COMMPROP);
    properties->wPacketVersion = 2;
    properties->dwServiceMask = 0x00000001;       // SP_SERIALCOMM
    properties->dwMaxBaud = 0x10000000;           // BAUD_USER
    properties->dwProvSubType = 0x00000001;       // PST_RS232
    properties->dwProvCapabilities = 0x000000FF;  // DTR/DSR, RTS/CTS, RLSD, parity check, XON/XOFF, ...
    properties->dwSettableParams = 0x0000007F;
    properties->dwSettableBaud = 0x1006FFFF;
    properties->wSettableData = 0x000F;        // 5 to 8 data bits
    properties->wSettableStopParity = 0x1F05;  // 1 and 2 stop bits, every parity
    properties->dwCurrentTxQueue = port->outQueue;
    properties->dwCurrentRxQueue = port->inQueue;
    return TRUE;
}

BOOL PurgeComm(HANDLE file, DWORD flags) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    // An unknown flag refuses the whole call before anything is aborted or cleared. Zero flags
    // pass and do nothing.
    if ((flags & ~(PURGE_TXABORT | PURGE_RXABORT | PURGE_TXCLEAR | PURGE_RXCLEAR)) != 0) {
        return Fail(ERROR_INVALID_PARAMETER);
    }
    SerialPort::Operation operation(*port);
    if (!operation.ok())
        return Fail(ERROR_OPERATION_ABORTED);
    // The counters must change before Wake, because a woken waiter compares them at once. One wake
    // serves both directions, and a waiter whose counter is unchanged drains it and goes on.
    if (flags & (PURGE_TXABORT | PURGE_RXABORT)) {
        if (flags & PURGE_RXABORT)
            ++port->rxAbort;
        if (flags & PURGE_TXABORT)
            ++port->txAbort;
        port->Wake();
    }
    // Discards bytes that were received but not yet read; TCOFLUSH below does the same for output
    // not yet sent.
    if (flags & PURGE_RXCLEAR)
        tcflush(port->fd(), TCIFLUSH);
    if (flags & PURGE_TXCLEAR)
        tcflush(port->fd(), TCOFLUSH);
    return TRUE;
}

BOOL EscapeCommFunction(HANDLE file, DWORD function) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    SerialPort::Operation operation(*port);
    if (!operation.ok())
        return Fail(ERROR_OPERATION_ABORTED);
    // Held across the ioctl as well, so the remembered state and the line change together when two
    // threads set the same line.
    std::lock_guard<std::mutex> guard(port->settingsLock);
    switch (function) {
        case SETRTS:
        case CLRRTS:
            port->rts = function == SETRTS;
            SetModemLine(port->fd(), TIOCM_RTS, port->rts);
            return TRUE;
        case SETDTR:
        case CLRDTR:
            port->dtr = function == SETDTR;
            SetModemLine(port->fd(), TIOCM_DTR, port->dtr);
            return TRUE;
        case SETBREAK:
        case CLRBREAK: {
            [[maybe_unused]] const int rc = ::ioctl(port->fd(), function == SETBREAK ? TIOCSBRK : TIOCCBRK);
            return TRUE;
        }
        // These act on local output only: TCOOFF suspends sending and TCOON resumes it, and no
        // XOFF or XON character goes to the other side.
        case SETXOFF:
        case SETXON: {
            [[maybe_unused]] const int rc = tcflow(port->fd(), function == SETXOFF ? TCOOFF : TCOON);
            return TRUE;
        }
        default:
            return Fail(ERROR_INVALID_PARAMETER);
    }
}

BOOL ClearCommError(HANDLE file, LPDWORD errors, LPCOMSTAT status) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    SerialPort::Operation operation(*port);
    if (!operation.ok())
        return Fail(ERROR_OPERATION_ABORTED);
    int in = 0;
    // Failures other than a lost device count as an empty queue, so a driver that lacks the query
    // still gets a usable answer.
    if (::ioctl(port->fd(), FIONREAD, &in) != 0) {
        if (DeviceGone(errno))
            return Fail(ERROR_DEVICE_NOT_CONNECTED);
        in = 0;
    }
    int out = 0;
    if (::ioctl(port->fd(), TIOCOUTQ, &out) != 0)
        out = 0;
    // Line errors are not collected, so the mask is 0. Both output pointers are optional.
    if (errors)
        *errors = 0;
    if (status) {
        std::memset(status, 0, sizeof *status);
        status->cbInQue = static_cast<DWORD>(std::max(in, 0));
        status->cbOutQue = static_cast<DWORD>(std::max(out, 0));
    }
    return TRUE;
}

// Reports the states last requested through SetCommState or EscapeCommFunction, not the electrical
// level. That gives an answer even on a pseudo-terminal, which has no such lines. Either pointer
// may be null.
BOOL SerialControlLines(HANDLE file, bool* rts, bool* dtr) {
    auto port = PortOf(file);
    if (!port)
        return FALSE;
    std::lock_guard<std::mutex> guard(port->settingsLock);
    if (rts)
        *rts = port->rts;
    if (dtr)
        *dtr = port->dtr;
    return TRUE;
}

}  // namespace kora::win32
