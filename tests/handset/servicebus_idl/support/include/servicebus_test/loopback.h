#pragma once
// A listening TCP socket on 127.0.0.1 with a port the system picks, for tests
// that play one end of a service-bus connection.

namespace sbtest {

class LoopbackListener {
  public:
    LoopbackListener();  // throws std::runtime_error when it cannot listen
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    int port() const { return port_; }
    // The next connection's socket, or -1 when none came within `timeoutMs`.
    // The caller closes it.
    int Accept(int timeoutMs) const;

  private:
    int socket_ = -1;
    int port_ = 0;
};

}  // namespace sbtest
