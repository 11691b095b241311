// Pseudo-terminal pairs that stand in for serial devices in tests.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <stdexcept>
#include <system_error>

#include "kora/win32_pty.h"
#include "kora/win32_serial.h"

namespace kora::win32 {
namespace {

using Clock = std::chrono::steady_clock;

// The result stays between 0 and INT_MAX because poll takes a negative timeout as "wait for ever".
// Part milliseconds are cut off, so 0.9 ms left counts as 0.
int MillisecondsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0)
        return 0;
    return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

}  // namespace

// The object keeps the slave end open too, so the master does not start failing with EIO when the
// code under test closes its port.
PseudoTerminal::PseudoTerminal() {
    char name[PATH_MAX] = {};
    termios raw{};
    cfmakeraw(&raw);
    // CLOCAL ignores the modem lines and CREAD enables receiving; cfmakeraw does not set CLOCAL or
    // CREAD itself.
    raw.c_cflag |= CLOCAL | CREAD;
    if (openpty(&master_, &slave_, name, &raw, nullptr) != 0) {
        throw std::system_error(errno, std::generic_category(), "openpty");
    }
    slavePath_ = name;
    fcntl(master_, F_SETFD, FD_CLOEXEC);
    fcntl(slave_, F_SETFD, FD_CLOEXEC);
    // Write and Read depend on a master that does not block: they try first, and on EAGAIN poll
    // for the time left.
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
}

PseudoTerminal::PseudoTerminal(const std::string& comName) : PseudoTerminal() {
    // The delegated constructor has finished by now, so if this throws the destructor still runs
    // and closes both ends.
    RegisterAs(comName);
}

PseudoTerminal::~PseudoTerminal() {
    // The name is removed only while it still points at this terminal; another one may have taken
    // it over since.
    if (!comName_.empty() && SerialPortDevice(comName_.c_str()) == slavePath_) {
        RemoveSerialPortDevice(comName_.c_str());
    }
    Hangup();
    if (slave_ >= 0)
        ::close(slave_);
}

void PseudoTerminal::RegisterAs(const std::string& comName) {
    if (!SetSerialPortDevice(comName.c_str(), slavePath_)) {
        throw std::invalid_argument("not a serial port name: " + comName);
    }
    comName_ = comName;
}

// False can follow a partial write, as bytes already accepted are not taken back.
bool PseudoTerminal::Write(std::string_view bytes, std::chrono::milliseconds timeout) {
    const auto deadline = Clock::now() + timeout;
    while (!bytes.empty()) {
        if (master_ < 0)
            return false;
        const ssize_t n = ::write(master_, bytes.data(), bytes.size());
        if (n > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(n));
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno != EAGAIN)
            return false;
        pollfd fd{master_, POLLOUT, 0};
        if (::poll(&fd, 1, MillisecondsLeft(deadline)) <= 0)
            return false;
    }
    return true;
}

// Returns the first piece that arrives, which may be shorter than `maxBytes`. Timeout, hangup and
// error all give an empty string.
std::string PseudoTerminal::Read(std::size_t maxBytes, std::chrono::milliseconds timeout) {
    std::string out;
    if (master_ < 0 || maxBytes == 0)
        return out;
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        out.resize(maxBytes);
        const ssize_t n = ::read(master_, out.data(), maxBytes);
        if (n > 0) {
            out.resize(static_cast<std::size_t>(n));
            return out;
        }
        out.clear();
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (n < 0 && errno != EAGAIN))
            return out;
        pollfd fd{master_, POLLIN, 0};
        const int left = MillisecondsLeft(deadline);
        if (left == 0 || ::poll(&fd, 1, left) <= 0)
            return out;
    }
}

std::string PseudoTerminal::ReadExactly(std::size_t count, std::chrono::milliseconds timeout) {
    // One deadline covers all the pieces. If 8 bytes are wanted and 5 arrive, the next Read asks
    // for 3 with only the time that remains. Even with none left, Read tries once and so collects
    // bytes already waiting.
    const auto deadline = Clock::now() + timeout;
    std::string out;
    while (out.size() < count) {
        const int left = MillisecondsLeft(deadline);
        const std::string piece = Read(count - out.size(), std::chrono::milliseconds(left));
        if (piece.empty())
            break;
        out += piece;
    }
    return out;
}

std::size_t PseudoTerminal::Pending() const {
    int pending = 0;
    if (master_ < 0 || ::ioctl(master_, FIONREAD, &pending) != 0 || pending < 0)
        return 0;
    return static_cast<std::size_t>(pending);
}

void PseudoTerminal::Hangup() {
    if (master_ >= 0)
        ::close(master_);
    // Marks the master as closed, so a second call or the destructor does not close a descriptor
    // number that may be in use again.
    master_ = -1;
}

}  // namespace kora::win32
