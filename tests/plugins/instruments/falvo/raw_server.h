#pragma once
// A tester stand-in for the transport tests: a TCP server on 127.0.0.1 that
// reads command lines and answers each as the test scripts it, in pieces with
// pauses between them, not at all, or by closing the connection.
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace falvo_test {

struct Answer {
    std::vector<std::string> pieces;  // sent one after the other
    int gapMs = 0;                    // pause before each piece
    bool close = false;               // close the connection after the pieces
};

class RawServer {
  public:
    using Handler = std::function<Answer(const std::string& line)>;

    explicit RawServer(Handler handler) : m_Handler(std::move(handler)) {
        m_Listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (m_Listener < 0 || ::bind(m_Listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(m_Listener, 4) != 0 ||
            ::getsockname(m_Listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_Port = ntohs(address.sin_port);
        m_Thread = std::thread([this] { Serve(); });
    }
    ~RawServer() {
        m_Stop = true;
        if (m_Thread.joinable())
            m_Thread.join();
        if (m_Listener >= 0)
            ::close(m_Listener);
    }
    RawServer(const RawServer&) = delete;
    RawServer& operator=(const RawServer&) = delete;

    std::uint16_t Port() const { return m_Port; }
    // The lines received, without their line feed.
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(m_Mutex);
        return m_Lines;
    }

  private:
    static bool Readable(int fd) {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 10) == 1;
    }

    void Serve() {
        while (!m_Stop) {
            if (!Readable(m_Listener))
                continue;
            const int client = ::accept4(m_Listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::string pending;
            char chunk[65536];
            bool open = true;
            while (open && !m_Stop) {
                if (!Readable(client))
                    continue;
                const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                pending.append(chunk, static_cast<std::size_t>(got));
                for (std::size_t end; open && (end = pending.find('\n')) != std::string::npos;) {
                    const std::string line = pending.substr(0, end);
                    pending.erase(0, end + 1);
                    {
                        std::lock_guard<std::mutex> lock(m_Mutex);
                        m_Lines.push_back(line);
                    }
                    const Answer answer = m_Handler(line);
                    for (const std::string& piece : answer.pieces) {
                        if (answer.gapMs > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(answer.gapMs));
                        ::send(client, piece.data(), piece.size(), MSG_NOSIGNAL);
                    }
                    if (answer.close)
                        open = false;
                }
            }
            ::close(client);
        }
    }

    Handler m_Handler;
    int m_Listener = -1;
    std::uint16_t m_Port = 0;
    std::atomic<bool> m_Stop{false};
    mutable std::mutex m_Mutex;
    std::vector<std::string> m_Lines;
    std::thread m_Thread;
};

}  // namespace falvo_test
