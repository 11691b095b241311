/*
 * Binds to port 0 so that the kernel picks a free port, reads that port back with getsockname, and
 * hands out connections after a bounded wait.
 */
#include "servicebus_test/loopback.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace sbtest {

LoopbackListener::LoopbackListener() {
    socket_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (socket_ < 0 || ::bind(socket_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        ::listen(socket_, 4) != 0 || ::getsockname(socket_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        // The destructor does not run when a constructor throws, so the socket is closed here.
        if (socket_ >= 0) {
            ::close(socket_);
        }
        throw std::runtime_error("cannot listen on 127.0.0.1");
    }
    port_ = ntohs(address.sin_port);
}

LoopbackListener::~LoopbackListener() { ::close(socket_); }

int LoopbackListener::Accept(int timeoutMs) const {
    pollfd ready{socket_, POLLIN, 0};
    // A timeout (0) and a poll error (-1) both end as -1; a negative timeoutMs waits without
    // limit.
    if (::poll(&ready, 1, timeoutMs) != 1) {
        return -1;
    }
    return ::accept4(socket_, nullptr, nullptr, SOCK_CLOEXEC);
}

}  // namespace sbtest
