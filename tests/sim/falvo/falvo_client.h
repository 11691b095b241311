#pragma once
// A station's side of the Falvo wire for the simulator's tests: it sends
// commands and reads reply lines (a line feed outside a definite-length block
// ends one), never waiting longer than it is told, so a test never hangs.

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "kora_sim/falvo_simulator.h"
#include "kora_sim/falvo_wire.h"

namespace falvo_test {

using namespace std::chrono_literals;

class Client {
  public:
    explicit Client(std::uint16_t port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        if (fd_ >= 0 && ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
            ::close(fd_);
            fd_ = -1;
        }
        const int one = 1;
        if (fd_ >= 0)
            ::setsockopt(fd_, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
    }
    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    bool connected() const { return fd_ >= 0; }
    int fd() const { return fd_; }

    // Sends the bytes as they are.
    bool SendRaw(std::string_view bytes) {
        while (!bytes.empty()) {
            const ssize_t sent = ::send(fd_, bytes.data(), bytes.size(), MSG_NOSIGNAL);
            if (sent <= 0)
                return false;
            bytes.remove_prefix(static_cast<std::size_t>(sent));
        }
        return true;
    }
    // Sends a command, with a line feed added unless it ends with one.
    bool Send(std::string command) {
        if (command.empty() || command.back() != '\n')
            command += '\n';
        return SendRaw(command);
    }

    // The next reply line without its line feed, or nullopt when none came in time.
    std::optional<std::string> Reply(std::chrono::milliseconds wait = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const std::size_t end = scanner_.FindEnd(pending_);
            if (end != std::string::npos) {
                std::string line = pending_.substr(0, end);
                pending_.erase(0, end + 1);
                scanner_.Reset();
                return line;
            }
            if (!ReadSome(deadline))
                return std::nullopt;
        }
    }
    std::string Query(const std::string& command, std::chrono::milliseconds wait = 5s) {
        if (!Send(command))
            return "<send failed>";
        return Reply(wait).value_or("<no reply>");
    }
    // True when no byte arrives for the time given.
    bool NothingWithin(std::chrono::milliseconds wait) {
        if (!pending_.empty())
            return false;
        return !ReadSome(std::chrono::steady_clock::now() + wait) && !closed_ && pending_.empty();
    }
    // Reads until the simulator closes the connection; false when it stays open.
    bool ClosedWithin(std::chrono::milliseconds wait = 5s) {
        const auto deadline = std::chrono::steady_clock::now() + wait;
        while (!closed_) {
            if (!ReadSome(deadline) && !closed_)
                return false;
        }
        return true;
    }
    // Bytes received and not yet taken as a reply.
    const std::string& pending() const { return pending_; }
    // One recv of whatever has arrived (waits up to `wait` for the first byte).
    std::string ReceiveOnce(std::chrono::milliseconds wait = 5s) {
        const std::size_t before = pending_.size();
        ReadSome(std::chrono::steady_clock::now() + wait);
        std::string got = pending_.substr(before);
        pending_.resize(before);
        return got;
    }
    void Close() {
        if (fd_ >= 0)
            ::close(fd_);
        fd_ = -1;
    }

  private:
    bool ReadSome(std::chrono::steady_clock::time_point deadline) {
        if (closed_ || fd_ < 0)
            return false;
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                               std::chrono::steady_clock::now());
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, static_cast<int>(std::max<long long>(0, left.count()))) != 1)
            return false;
        char chunk[65536];
        const ssize_t got = ::recv(fd_, chunk, sizeof chunk, 0);
        if (got <= 0) {
            closed_ = true;
            return false;
        }
        pending_.append(chunk, static_cast<std::size_t>(got));
        return true;
    }

    int fd_ = -1;
    bool closed_ = false;
    std::string pending_;
    kora::sim::falvo::MessageScanner scanner_;
};

// Polls until the condition holds (true) or the time is up (false).
inline bool Eventually(const std::function<bool()>& condition, std::chrono::milliseconds wait = 5s) {
    const auto deadline = std::chrono::steady_clock::now() + wait;
    while (std::chrono::steady_clock::now() < deadline) {
        if (condition())
            return true;
        std::this_thread::sleep_for(2ms);
    }
    return condition();
}

// True when the simulator's transcript holds an entry of that kind and
// connection (0: any) whose text holds `text`.
inline bool Logged(const kora::sim::falvo::FalvoSimulator& simulator, kora::sim::falvo::EntryKind kind,
                   std::string_view text, int connection = 0) {
    for (const auto& e : simulator.Transcript()) {
        if (e.kind == kind && (connection == 0 || e.connection == connection) &&
            e.text.find(text) != std::string::npos)
            return true;
    }
    return false;
}

// Waits until such an entry is in the transcript.
inline bool AwaitLogged(const kora::sim::falvo::FalvoSimulator& simulator, kora::sim::falvo::EntryKind kind,
                        std::string_view text, int connection = 0) {
    return Eventually([&] { return Logged(simulator, kind, text, connection); });
}

// The values of a reply line split at ','.
inline std::vector<std::string> Values(const std::string& reply) {
    return kora::sim::falvo::SplitArguments(reply);
}

}  // namespace falvo_test
