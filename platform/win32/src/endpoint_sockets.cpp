// The TCP links of the endpoint table: buffered reads (one recv fills the
// buffer; bytes are then taken from memory), real-time waits with the
// socket's receive time-out.
#include <fcntl.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <vector>

#include "endpoint_links.h"

namespace kora::instruments {
namespace detail {

bool ReplyFramer::Feed(char c) {
    switch (m_state) {
        case State::Text:
            break;
        case State::Hash:
            if (c >= '1' && c <= '9') {
                m_digits = c - '0';
                m_remaining = 0;
                m_state = State::Digits;
                return false;
            }
            m_state = State::Text;  // "#0" and a '#' of text
            break;
        case State::Digits:
            if (c >= '0' && c <= '9') {
                if (m_remaining < (std::uint64_t{1} << 40))
                    m_remaining = m_remaining * 10 + static_cast<std::uint64_t>(c - '0');
                if (--m_digits == 0)
                    m_state = m_remaining > 0 ? State::Block : State::Text;
                return false;
            }
            m_state = State::Text;  // a malformed header counts as text
            break;
        case State::Block:
            if (--m_remaining == 0)
                m_state = State::Text;
            return false;
    }
    if (c == '#')
        m_state = State::Hash;
    return c == '\n';
}

namespace {

using Clock = std::chrono::steady_clock;

// A connected socket with an inbound buffer.
class TcpStream {
  public:
    explicit TcpStream(int fd) : m_fd(fd), m_buffer(64 * 1024) {}
    ~TcpStream() {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    TcpStream(const TcpStream&) = delete;
    TcpStream& operator=(const TcpStream&) = delete;

    bool SendAll(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(m_fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent > 0) {
                bytes.remove_prefix(static_cast<std::size_t>(sent));
                continue;
            }
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
                pollfd p{m_fd, POLLOUT, 0};
                if (::poll(&p, 1, -1) < 0 && errno != EINTR)
                    return false;
                continue;
            }
            return false;
        }
        return true;
    }

    std::size_t Buffered() const { return m_tail - m_head; }
    const char* Data() const { return m_buffer.data() + m_head; }
    void Consume(std::size_t n) {
        m_head += n;
        if (m_head == m_tail)
            m_head = m_tail = 0;
    }

    // Receives what is waiting, waiting until the deadline for it (none: do
    // not wait). > 0 bytes came, 0 the deadline passed, < 0 the peer is gone.
    // A wait is one blocking recv with the socket's receive time-out, so a
    // read costs no more system calls than on a plain blocking socket.
    int Fill(const Clock::time_point* deadline, bool wait) {
        if (m_head == m_tail)
            m_head = m_tail = 0;
        if (m_tail == m_buffer.size()) {
            if (m_head > 0) {
                std::memmove(m_buffer.data(), m_buffer.data() + m_head, m_tail - m_head);
                m_tail -= m_head;
                m_head = 0;
            } else {
                m_buffer.resize(m_buffer.size() * 2);
            }
        }
        for (;;) {
            int flags = MSG_DONTWAIT;
            if (wait) {
                long long left = -1;  // no deadline
                if (deadline != nullptr) {
                    left = std::chrono::ceil<std::chrono::milliseconds>(*deadline - Clock::now()).count();
                    left = left < 0 ? 0 : left;
                }
                // A deadline that has passed still takes what is there.
                if (left != 0 && SetReceiveTimeout(left))
                    flags = 0;
            }
            const ssize_t got = ::recv(m_fd, m_buffer.data() + m_tail, m_buffer.size() - m_tail, flags);
            if (got > 0) {
                m_tail += static_cast<std::size_t>(got);
                return 1;
            }
            if (got == 0)
                return -1;
            if (errno == EINTR)
                continue;
            if (errno != EAGAIN && errno != EWOULDBLOCK)
                return -1;
            if (flags == MSG_DONTWAIT)
                return 0;
            // The receive time-out ran out: look at the deadline again.
        }
    }

    // Drops what is buffered and what the socket holds now.
    void Drain() {
        m_head = m_tail = 0;
        while (Fill(nullptr, false) > 0)
            m_head = m_tail = 0;
    }

  private:
    // Sets the receive time-out (milliseconds, -1 for none) unless it is set
    // already; false when it cannot be set.
    bool SetReceiveTimeout(long long milliseconds) {
        if (milliseconds == m_receiveTimeoutMs)
            return true;
        timeval limit{};
        if (milliseconds > 0) {
            limit.tv_sec = static_cast<time_t>(milliseconds / 1000);
            limit.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
        }
        if (::setsockopt(m_fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit) != 0)
            return false;
        m_receiveTimeoutMs = milliseconds;
        return true;
    }

    int m_fd;
    long long m_receiveTimeoutMs = -1;  // a new socket has none
    std::vector<char> m_buffer;
    std::size_t m_head = 0;
    std::size_t m_tail = 0;
};

int ConnectTo(const std::string& host, std::uint16_t port, DWORD timeoutMs, std::string* error) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    const std::string service = std::to_string(port);
    if (const int rc = ::getaddrinfo(host.c_str(), service.c_str(), &hints, &found); rc != 0) {
        if (error != nullptr)
            *error = "cannot resolve " + host + ": " + ::gai_strerror(rc);
        return -1;
    }
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    std::string lastError = "no address";
    int connected = -1;
    for (addrinfo* a = found; a != nullptr && connected < 0; a = a->ai_next) {
        const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            lastError = std::strerror(errno);
            continue;
        }
        int rc = ::connect(fd, a->ai_addr, a->ai_addrlen);
        if (rc != 0 && errno == EINPROGRESS) {
            int timeout = -1;
            if (timeoutMs != WAIT_FOREVER) {
                const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
                timeout = left < 0 ? 0 : static_cast<int>(left);
            }
            pollfd p{fd, POLLOUT, 0};
            int soError = ETIMEDOUT;
            if (::poll(&p, 1, timeout) == 1) {
                socklen_t length = sizeof soError;
                ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &soError, &length);
            }
            rc = soError == 0 ? 0 : -1;
            errno = soError;
        }
        if (rc == 0) {
            const int one = 1;
            ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            // Blocking from now on: reads wait with the receive time-out.
            ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
            connected = fd;
        } else {
            lastError = std::strerror(errno);
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (connected < 0 && error != nullptr)
        *error = "cannot connect to " + host + ":" + service + ": " + lastError;
    return connected;
}

// A TCP connection: to a simulator process (`framed`: the line protocol of
// instrument_endpoints.h, whose replies end with END) or a plain socket (a VISA
// SOCKET resource, whose reads without a term char end once what has come is
// taken).
class SocketLink final : public InstrumentLink {
  public:
    SocketLink(int fd, bool framed) : m_stream(fd), m_framed(framed) {}

    bool Write(std::string_view bytes, bool end) override {
        if (!m_framed)
            return m_stream.SendAll(bytes);
        if (!bytes.empty())
            m_lastSent = bytes.back();
        if (!end || m_lastSent == '\n')
            return m_stream.SendAll(bytes);
        m_scratch.assign(bytes);
        m_scratch += '\n';
        m_lastSent = '\n';
        return m_stream.SendAll(m_scratch);
    }

    ReadResult Read(char* buffer, std::size_t size, int termChar, DWORD timeoutMs) override {
        ReadResult result;
        Clock::time_point storage;
        const Clock::time_point* deadline = nullptr;
        if (timeoutMs != WAIT_FOREVER) {
            storage = Clock::now() + std::chrono::milliseconds(timeoutMs);
            deadline = &storage;
        }
        while (result.count < size) {
            if (m_stream.Buffered() == 0) {
                const bool wait = m_framed || termChar >= 0 || result.count == 0;
                const int got = m_stream.Fill(deadline, wait);
                if (got == 0 && !wait) {
                    result.end = ReadEnd::End;
                    return result;
                }
                if (got <= 0) {
                    result.end = got == 0 ? ReadEnd::Timeout : ReadEnd::Closed;
                    return result;
                }
            }
            const char* data = m_stream.Data();
            const std::size_t n = std::min(m_stream.Buffered(), size - result.count);
            for (std::size_t i = 0; i < n; ++i) {
                const char c = data[i];
                buffer[result.count++] = c;
                const bool end = m_framed && m_framer.Feed(c);
                const bool term = termChar >= 0 && static_cast<unsigned char>(c) == termChar;
                if (term || end) {
                    m_stream.Consume(i + 1);
                    result.end = term ? ReadEnd::TermChar : ReadEnd::End;
                    return result;
                }
            }
            m_stream.Consume(n);
        }
        result.end = ReadEnd::Count;
        return result;
    }

    void Clear() override {
        m_stream.Drain();
        m_framer.Reset();
    }
    std::uint8_t SerialPoll() override { return 0; }

  private:
    TcpStream m_stream;
    bool m_framed;
    ReplyFramer m_framer;
    char m_lastSent = '\n';
    std::string m_scratch;
};

}  // namespace

std::unique_ptr<InstrumentLink> OpenMessageSocket(std::uint16_t port, DWORD timeoutMs, std::string* error) {
    const int fd = ConnectTo("127.0.0.1", port, timeoutMs, error);
    if (fd < 0)
        return nullptr;
    return std::make_unique<SocketLink>(fd, true);
}

}  // namespace detail

std::unique_ptr<InstrumentLink> OpenSocketLink(const std::string& host, std::uint16_t port, DWORD timeoutMs,
                                               std::string* error) {
    const int fd = detail::ConnectTo(host, port, timeoutMs, error);
    if (fd < 0)
        return nullptr;
    return std::make_unique<detail::SocketLink>(fd, false);
}

}  // namespace kora::instruments
