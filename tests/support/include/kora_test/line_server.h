#pragma once
// A TCP server on 127.0.0.1 for tests and benchmarks: it takes connections one
// after the other, reads the lines each client sends (up to and including
// "\n"), keeps them in order without their line feed (unless told not to, for
// a long run), and sends back whatever the handler answers for a line (nothing
// for an empty answer). A scripted handler answers a line in pieces with a
// pause before each, not at all, or by closing the connection, as a slow or
// failing peer does. The port is chosen by the system. The server stops and
// joins its thread when it goes out of scope.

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

namespace kora_test {

class LineServer {
  public:
    using Handler = std::function<std::string(const std::string& line)>;

    // What a scripted handler sends for one line.
    struct Answer {
        std::vector<std::string> pieces;  // sent one after the other
        int gapMs = 0;                    // pause before each piece
        bool close = false;               // close the connection after the pieces
    };
    using ScriptedHandler = std::function<Answer(const std::string& line)>;

    explicit LineServer(Handler handler, bool keepLines = true)
        : LineServer(
              [handler = std::move(handler)](const std::string& line) {
                  std::string answer = handler(line);
                  return answer.empty() ? Answer{} : Answer{{std::move(answer)}};
              },
              keepLines) {}

    explicit LineServer(ScriptedHandler handler, bool keepLines = true)
        : handler_(std::move(handler)), keepLines_(keepLines) {
        listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (listener_ < 0 || ::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            ::listen(listener_, 4) != 0 ||
            ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
            return;
        }
        port_ = ntohs(address.sin_port);
        thread_ = std::thread([this] { Serve(); });
    }
    ~LineServer() {
        stop_ = true;
        if (thread_.joinable())
            thread_.join();
        if (listener_ >= 0)
            ::close(listener_);
    }
    LineServer(const LineServer&) = delete;
    LineServer& operator=(const LineServer&) = delete;

    // 0 when the server could not listen.
    std::uint16_t port() const { return port_; }
    std::vector<std::string> Lines() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return lines_;
    }
    int Connections() const { return connections_; }

  private:
    // Waits up to 20 ms for the descriptor; false when it is not readable.
    bool Readable(int fd) const {
        pollfd p{fd, POLLIN, 0};
        return ::poll(&p, 1, 20) == 1;
    }

    void Serve() {
        while (!stop_) {
            if (!Readable(listener_))
                continue;
            const int client = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
            if (client < 0)
                continue;
            ++connections_;
            const int one = 1;
            ::setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
            std::string pending;
            char chunk[65536];
            bool open = true;
            while (open && !stop_) {
                if (!Readable(client))
                    continue;
                const ssize_t got = ::recv(client, chunk, sizeof chunk, 0);
                if (got <= 0)
                    break;
                pending.append(chunk, static_cast<std::size_t>(got));
                for (std::size_t end; open && (end = pending.find('\n')) != std::string::npos;) {
                    const std::string line = pending.substr(0, end);
                    pending.erase(0, end + 1);
                    if (keepLines_) {
                        std::lock_guard<std::mutex> lock(mutex_);
                        lines_.push_back(line);
                    }
                    const Answer answer = handler_(line);
                    for (const std::string& piece : answer.pieces) {
                        if (answer.gapMs > 0)
                            std::this_thread::sleep_for(std::chrono::milliseconds(answer.gapMs));
                        if (::send(client, piece.data(), piece.size(), MSG_NOSIGNAL) < 0)
                            open = false;
                    }
                    if (answer.close)
                        open = false;
                }
            }
            ::close(client);
        }
    }

    ScriptedHandler handler_;
    bool keepLines_;
    int listener_ = -1;
    std::uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<int> connections_{0};
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;
    std::thread thread_;
};

}  // namespace kora_test
