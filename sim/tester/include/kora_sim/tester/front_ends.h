#pragma once
// The tester simulator's two front ends over one TesterModel:
//  * InProcessTester registers the model in the platform's endpoint table
//    (kora/instrument_endpoints.h) under a resource name, so the VISA and
//    GPIB stand-ins of this process talk to it without a socket;
//  * TcpTesterServer listens on 127.0.0.1 for the line protocol of the
//    endpoint table's process endpoints and of VISA "TCPIP::...::SOCKET"
//    resources: one message a line, one reply a line.
// Both hand every message to TesterModel::Handle and act on its Response:
// wait its delay (kora::win32::Sleep, so a ManualClock moves on instead of
// blocking), send the reply, drop the connection.
//
// A dropped connection: the TCP server closes the socket (and takes new
// connections); in process, where a link cannot be closed from the
// instrument's side, the endpoint answers nothing more (every read times out)
// until Reconnect.

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "kora/instrument_endpoints.h"
#include "kora_sim/tester/model.h"

namespace kora::sim::tester {

class InProcessTester {
  public:
    InProcessTester(std::shared_ptr<TesterModel> model, std::string_view endpointName);
    ~InProcessTester();
    InProcessTester(const InProcessTester&) = delete;
    InProcessTester& operator=(const InProcessTester&) = delete;

    // False when the name was taken (or empty).
    bool registered() const { return static_cast<bool>(m_registration); }
    TesterModel& Model() const { return *m_model; }
    bool Dropped() const;
    void Reconnect();

  private:
    class Responder;
    std::shared_ptr<TesterModel> m_model;
    std::shared_ptr<Responder> m_responder;
    kora::instruments::EndpointRegistration m_registration;
};

class TcpTesterServer {
  public:
    explicit TcpTesterServer(std::shared_ptr<TesterModel> model);
    ~TcpTesterServer();
    TcpTesterServer(const TcpTesterServer&) = delete;
    TcpTesterServer& operator=(const TcpTesterServer&) = delete;

    // Listens on 127.0.0.1:port (0: a free port); false with `error` filled
    // when it cannot.
    bool Listen(std::uint16_t port, std::string* error = nullptr);
    std::uint16_t Port() const { return m_port; }
    // Closes every connection and the listener; joins the threads.
    void Stop();
    // Connections taken so far.
    int Connections() const { return m_connections.load(); }
    TesterModel& Model() const { return *m_model; }

  private:
    void Accept();
    void Serve(int fd, int connection);

    std::shared_ptr<TesterModel> m_model;
    int m_listener = -1;
    std::uint16_t m_port = 0;
    std::atomic<bool> m_stop{false};
    std::atomic<int> m_connections{0};
    std::thread m_acceptThread;
    std::mutex m_mutex;
    std::vector<std::thread> m_threads;
    std::vector<int> m_open;  // descriptors of live connections
};

}  // namespace kora::sim::tester
