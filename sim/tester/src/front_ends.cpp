#include "kora_sim/tester/front_ends.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>

#include "kora/win32_time.h"

namespace kora::sim::tester {

namespace {

std::string WithEnd(const Response& response) {
    return response.terminated ? response.reply + "\n" : response.reply;
}

}  // namespace

// --- in process ---------------------------------------------------------------

class InProcessTester::Responder final : public kora::instruments::InstrumentResponder {
  public:
    explicit Responder(std::shared_ptr<TesterModel> model) : m_model(std::move(model)) {}

    void OnMessage(std::string_view message, kora::instruments::ReplyQueue& replies) override {
        if (m_dropped.load()) {
            m_model->Note(0, "ignored, the connection was dropped: " + std::string(message));
            return;
        }
        // The link takes a final line feed for the message's end; when the
        // message then ends one byte inside a block, that line feed was the
        // block's last byte.
        std::string restored;
        if (MissingBlockBytes(message) == 1) {
            restored.assign(message);
            restored.push_back('\n');
            message = restored;
        }
        const Response response = m_model->Handle(message, 0);
        if (response.delayMs > 0)
            kora::win32::Sleep(response.delayMs);
        if (response.hasReply)
            replies.Push(WithEnd(response), response.terminated);
        if (response.dropConnection)
            m_dropped.store(true);
    }
    void OnDeviceClear() override { m_model->Note(0, "device clear"); }

    std::atomic<bool> m_dropped{false};

  private:
    std::shared_ptr<TesterModel> m_model;
};

InProcessTester::InProcessTester(std::shared_ptr<TesterModel> model, std::string_view endpointName)
    : m_model(std::move(model)), m_responder(std::make_shared<Responder>(m_model)) {
    m_registration = kora::instruments::RegisterEndpoint(endpointName, m_responder);
}

InProcessTester::~InProcessTester() = default;

bool InProcessTester::Dropped() const {
    return m_responder->m_dropped.load();
}

void InProcessTester::Reconnect() {
    m_responder->m_dropped.store(false);
    m_model->Note(0, "reconnected");
}

// --- TCP ----------------------------------------------------------------------

namespace {

// Finds the ends of messages in received bytes: a line feed outside IEEE
// 488.2 definite-length blocks ("#<d><d digits of length><bytes>"). A block
// whose last byte is a line feed may itself end the message (a client that
// writes a text ending in CR LF as a block and asserts END with it): the byte
// after it decides, a line feed, ';' or white space continuing the message as
// usual and anything else starting the next one; the server ends such a
// message too when nothing follows for a while (Idle).
class MessageFramer {
  public:
    enum class Step {
        Byte,        // `c` belongs to the message
        End,         // `c` ends the message (and is not part of it)
        EndsBefore,  // the message ended before `c`, which begins the next one
    };

    Step Feed(char c) {
        if (m_state == State::AfterBlock) {
            m_state = State::Text;
            if (c != '\n' && c != ';' && c != '\r' && c != ' ' && c != '\t') {
                Feed(c);  // the state of the next message after its first byte
                return Step::EndsBefore;
            }
        }
        switch (m_state) {
            case State::Text:
                if (c == '#')
                    m_state = State::Hash;
                return c == '\n' ? Step::End : Step::Byte;
            case State::Hash:
                if (c >= '1' && c <= '9') {
                    m_digits = c - '0';
                    m_length = 0;
                    m_state = State::Digits;
                    return Step::Byte;
                }
                m_state = c == '#' ? State::Hash : State::Text;  // "#0..." and a lone '#' are text
                return c == '\n' ? Step::End : Step::Byte;
            case State::Digits:
                if (!std::isdigit(static_cast<unsigned char>(c))) {
                    m_state = c == '#' ? State::Hash : State::Text;
                    return c == '\n' ? Step::End : Step::Byte;
                }
                m_length = m_length * 10 + static_cast<std::uint64_t>(c - '0');
                if (--m_digits == 0)
                    m_state = m_length > 0 ? State::Block : State::Text;
                return Step::Byte;
            case State::Block:
                if (--m_length == 0)
                    m_state = c == '\n' ? State::AfterBlock : State::Text;
                return Step::Byte;
            case State::AfterBlock:
                break;
        }
        return Step::Byte;
    }

    // Nothing more came: true when the message ends here (after a block that
    // ended in a line feed).
    bool Idle() {
        if (m_state != State::AfterBlock)
            return false;
        m_state = State::Text;
        return true;
    }

  private:
    enum class State { Text, Hash, Digits, Block, AfterBlock };
    State m_state = State::Text;
    int m_digits = 0;
    std::uint64_t m_length = 0;
};

bool SendAll(int fd, const std::string& bytes) {
    std::size_t sent = 0;
    while (sent < bytes.size()) {
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        sent += static_cast<std::size_t>(n);
    }
    return true;
}

}  // namespace

TcpTesterServer::TcpTesterServer(std::shared_ptr<TesterModel> model) : m_model(std::move(model)) {}

TcpTesterServer::~TcpTesterServer() {
    Stop();
}

bool TcpTesterServer::Listen(std::uint16_t port, std::string* error) {
    const auto fail = [&](const char* what) {
        if (error != nullptr)
            *error = std::string(what) + ": " + std::strerror(errno);
        if (m_listener >= 0)
            ::close(m_listener);
        m_listener = -1;
        return false;
    };
    if (m_listener >= 0)
        Stop();
    m_stop = false;
    m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (m_listener < 0)
        return fail("socket");
    const int one = 1;
    ::setsockopt(m_listener, SOL_SOCKET, SO_REUSEADDR, &one, sizeof one);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof address;
    if (::bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0)
        return fail("bind");
    if (::listen(m_listener, 8) != 0)
        return fail("listen");
    if (::getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        return fail("getsockname");
    m_port = ntohs(address.sin_port);
    m_acceptThread = std::thread([this] { Accept(); });
    return true;
}

void TcpTesterServer::Accept() {
    while (!m_stop.load()) {
        pollfd p{m_listener, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1)
            continue;
        const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0)
            continue;
        const int one = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
        const int connection = ++m_connections;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_open.push_back(fd);
        m_threads.emplace_back([this, fd, connection] { Serve(fd, connection); });
    }
}

void TcpTesterServer::Serve(int fd, int connection) {
    m_model->Note(connection, "connection " + std::to_string(connection) + " opened");
    MessageFramer framer;
    std::string message;
    char chunk[4096];
    bool open = true;
    const auto handle = [&] {
        if (!message.empty() && message.back() == '\r')
            message.pop_back();
        const Response response = m_model->Handle(message, connection);
        message.clear();
        if (response.delayMs > 0)
            kora::win32::Sleep(response.delayMs);
        if (response.hasReply && !SendAll(fd, WithEnd(response)))
            open = false;
        if (response.dropConnection)
            open = false;
    };
    while (open && !m_stop.load()) {
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, 50) != 1) {
            if (framer.Idle())
                handle();
            continue;
        }
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0) {
            m_model->Note(connection, "connection " + std::to_string(connection) + " closed by the client");
            break;
        }
        for (ssize_t i = 0; i < got && open; ++i) {
            const char c = chunk[i];
            switch (framer.Feed(c)) {
                case MessageFramer::Step::Byte:
                    message.push_back(c);
                    break;
                case MessageFramer::Step::End:
                    handle();
                    break;
                case MessageFramer::Step::EndsBefore:
                    handle();
                    message.push_back(c);
                    break;
            }
        }
    }
    std::lock_guard<std::mutex> lock(m_mutex);
    m_open.erase(std::remove(m_open.begin(), m_open.end(), fd), m_open.end());
    ::shutdown(fd, SHUT_RDWR);
    ::close(fd);
}

void TcpTesterServer::Stop() {
    m_stop = true;
    if (m_acceptThread.joinable())
        m_acceptThread.join();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        for (int fd : m_open)
            ::shutdown(fd, SHUT_RDWR);
        threads.swap(m_threads);
    }
    for (std::thread& thread : threads)
        thread.join();
    if (m_listener >= 0) {
        ::close(m_listener);
        m_listener = -1;
    }
}

}  // namespace kora::sim::tester
