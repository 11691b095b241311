#pragma once
// The one connection of the handset library to the local service-bus server.
//
// Wenk::Client registers the process under its client name on the
// registration port and is given an application port P; it opens the
// application socket to P (the "Device Manager" channel and every per-device
// channel share it and its protocol), opens the callback socket to P + 1
// itself and serves the server's notifications on it under "WENK Callback",
// on a thread of its own. The client listens on nothing, and reaches no
// address but localhost on the registration port, P and P + 1.
//
// Calls. Every call on the application socket goes through invoke(), which
// gives it a receive (and send) time-out of its own (Wenk_Settings.h). A
// call that times out or fails in transport or protocol breaks the
// connection: the application socket is closed at once (replies are matched
// to calls by order alone, so a late reply must never be read as the next
// call's), the callback socket is shut down, and is_broken() turns true; the
// wrapper (CWenk_Intf_Client) then builds a new connection for the next
// request. Calls on a broken connection fail at once with a transport
// exception. Replies that carry an application exception (EXCEPTION
// messages, missing results, AppException) leave the connection usable.
// The connection is also broken when the callback connection ends on its own
// (server gone). Callers serialise every call with the bus lock (key 1 of
// CWenkInf_Mutex); the client holds no lock of its own for calls.
//
// Every read is bounded by the service bus's protocol size limits
// (ServiceBus::MakeBinaryProtocol, the callback server's protocol factory
// too).
//
// Destruction shuts the callback socket down, stops the server, joins the
// serve thread, closes the application socket and then deletes the server.
//
// A Client is always held by a std::shared_ptr (CWenk_Intf_Client makes it
// so): the service objects built on it keep it alive (shared_from_this).

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include <thrift/protocol/TProtocol.h>
#include <thrift/server/TSimpleServer.h>
#include <thrift/transport/TServerTransport.h>
#include <thrift/transport/TSocket.h>

#include "DeviceManager.h"
#include "ServiceBusIdl.h"
#include "Wenk_Callback.h"
#include "Wenk_Logger.h"
#include "Wenk_Settings.h"
#include "kora/win32_thread.h"

namespace Wenk {

// A server transport that hands out the one callback connection the client
// opened itself: listen does nothing; accept returns that connection while it
// is open and otherwise fails with INTERRUPTED, which ends the serve loop;
// close (and interrupt, interrupt children) shuts it down. The descriptor is
// released only when the transport is destroyed, after the serve thread has
// ended, so no thread ever reads a descriptor that another thread closed.
class ServerClientSocket : public apache::thrift::transport::TServerTransport {
  public:
    // Connects to host:port at once (TTransportException on failure).
    ServerClientSocket(const std::string& host, int port, int connectTimeoutMs);
    ~ServerClientSocket() override;

    bool isOpen() const override;
    void listen() override;
    void interrupt() override;
    void interruptChildren() override;
    void close() override;

  protected:
    std::shared_ptr<apache::thrift::transport::TTransport> acceptImpl() override;

  private:
    class Channel;

    mutable std::mutex m_Lock;
    std::shared_ptr<apache::thrift::transport::TSocket> m_Socket;
    bool m_Ended = false;
};

class Client : public std::enable_shared_from_this<Client> {
  public:
    // Registers and connects (see above); every failure leaves as an
    // exception, with everything built so far released.
    Client(const std::string& clientName, const std::string& host, int servicePort);
    virtual ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    virtual void set_callback_function(int id, const WenkThrift::CallbackFunction& function);
    virtual bool get_device_list(std::vector<Rvo::DeviceInfo>& devices);
    virtual bool get_devices_for_service(std::vector<std::int64_t>& handles, const std::string& serviceName);
    virtual bool get_services_list(std::vector<std::string>& services);
    virtual bool get_device_build_id(std::string& hxmRevision, std::string& mobileModelId,
                                     std::string& mobileSoftwareRevision, std::string& mobileModelName,
                                     std::int64_t deviceHandle);
    // A multiplexed protocol on the shared protocol for the channel the server
    // names for that service and device; null without a device manager.
    virtual std::shared_ptr<apache::thrift::protocol::TProtocol> create_service(const std::string& serviceName,
                                                                                std::int64_t deviceHandle);
    // Registers on the registration port; the application port. A refusal
    // (-2) or a port outside 1 to 65534 is logged and thrown.
    virtual int get_client_port(const std::string& clientName);

    int start_logging();
    int reset_log_files();
    int start_tcp_server(int protocolType, int port);
    int stop_tcp_server(int port);
    int reset_phone(std::int64_t deviceHandle, int resetTimeout);
    int log_annotation(const std::string& text, std::int64_t messageId, std::int64_t protocolHandle);
    int save_log_files_with_filenames(std::vector<std::string>& saved,
                                      const std::map<std::int64_t, std::string>& files);
    int save_logs(const std::string& folder);

    // Runs one call on the application socket with that receive time-out;
    // rethrows what it throws, breaking the connection on transport and
    // protocol failures.
    void invoke(int receiveTimeoutMs, const std::function<void()>& call);
    // Breaks the connection (see above).
    void mark_broken(const std::string& reason);
    bool is_broken() const;
    // Whether the serve thread still serves the callback connection.
    bool is_serving() const;
    int application_port() const { return m_ApplicationPort; }
    const ConnectionSettings& settings() const { return m_Settings; }
    WenkThrift::ClientCallbackServer* callback_server() { return m_CallbackServer.get(); }

  private:
    void Shutdown();
    void ApplyTimeout(int receiveTimeoutMs);

    ConnectionSettings m_Settings;
    int m_ApplicationPort = 0;
    std::shared_ptr<Rvo::DeviceManagerClient> m_DeviceManager;
    std::shared_ptr<apache::thrift::protocol::TProtocol> m_Protocol;
    std::shared_ptr<apache::thrift::transport::TSocket> m_Socket;
    std::shared_ptr<WenkThrift::ClientCallbackServer> m_CallbackServer;
    std::shared_ptr<apache::thrift::TProcessor> m_CallbackProcessor;
    std::shared_ptr<ServerClientSocket> m_CallbackTransport;
    std::unique_ptr<apache::thrift::server::TSimpleServer> m_Server;
    std::string m_Host;
    kora::win32::JoinedThread m_ServeThread;
    CLoggerHelper m_Front;

    int m_ReceiveTimeoutMs = -1;
    std::atomic<bool> m_Broken{false};
    std::atomic<bool> m_Serving{false};
    std::atomic<bool> m_ShuttingDown{false};
    std::mutex m_BreakLock;
};

}  // namespace Wenk
