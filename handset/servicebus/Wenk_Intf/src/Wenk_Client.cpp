/*
 * Holds one client's connection to the service bus: it registers under a name, receives an
 * application port P, sends calls through P and takes notifications through P + 1. The
 * notification link is dialled out by this side but served like an accepted one:
 * ServerClientSocket hands its already connected socket to a Thrift server running on the serve
 * thread. Calls pass through invoke, which sets the time-out and marks the connection broken after
 * a transport or protocol error. The two links stand or fall together, since the end of the serve
 * loop also makes is_broken true. Calls share one socket and one protocol, so callers must not let
 * them overlap.
 */
#include "Wenk_Client.h"

#include <sys/socket.h>

#include <stdexcept>
#include <utility>

#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TTransportException.h>
#include <thrift/transport/TVirtualTransport.h>

#include "ClientCallback.h"
#include "ServiceBusProtocol.h"
#include "WenkService.h"

namespace Wenk {

using apache::thrift::protocol::TMultiplexedProtocol;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TBufferedTransportFactory;
using apache::thrift::transport::TSocket;
using apache::thrift::transport::TTransport;
using apache::thrift::transport::TTransportException;

namespace {
// Size of the read buffer and of the write buffer. It does not limit messages; longer ones pass
// through in several pieces.
constexpr int kBufferBytes = 512;
}  // namespace

// ---------------------------------------------------------------------------
// The callback connection as the serve loop sees it: reads and writes go to
// the held socket; closing it only ends the connection (ServerClientSocket).

class ServerClientSocket::Channel : public apache::thrift::transport::TVirtualTransport<Channel> {
  public:
    // The owner is held by reference, so a channel must not outlive its ServerClientSocket.
    // Shutdown keeps to this by destroying the server before the callback transport.
    Channel(ServerClientSocket& owner, std::shared_ptr<TSocket> socket)
        : m_Owner(owner), m_Socket(std::move(socket)) {}

    bool isOpen() const override { return m_Owner.isOpen(); }
    // Asks the owner first, so that after close() the serve loop sees the end without touching the
    // socket again.
    bool peek() override { return m_Owner.isOpen() && m_Socket->peek(); }
    void open() override {}
    // When the serve loop closes its finished client, this marks the owner as ended, and the next
    // accept then throws and lets the loop stop instead of handing out the dead socket again.
    void close() override { m_Owner.close(); }
    std::uint32_t read(std::uint8_t* buffer, std::uint32_t length) { return m_Socket->read(buffer, length); }
    void write(const std::uint8_t* buffer, std::uint32_t length) { m_Socket->write(buffer, length); }
    void flush() override { m_Socket->flush(); }

  private:
    ServerClientSocket& m_Owner;
    std::shared_ptr<TSocket> m_Socket;
};

ServerClientSocket::ServerClientSocket(const std::string& host, int port, int connectTimeoutMs)
    : m_Socket(std::make_shared<TSocket>(host, port)) {
    m_Socket->setConnTimeout(connectTimeoutMs);
    // Connects during construction, so a service that does not answer shows up as an exception
    // here and not later on the serve thread.
    m_Socket->open();
}

ServerClientSocket::~ServerClientSocket() {
    m_Socket->close();
}

bool ServerClientSocket::isOpen() const {
    std::lock_guard lock(m_Lock);
    return !m_Ended && m_Socket->isOpen();
}

// The socket is already connected, so the server's request to listen has nothing to do.
void ServerClientSocket::listen() {}

// The server's stop() comes through here and interruptChildren. With a single connection both mean
// the same, and whichever comes second finds m_Ended set and returns.
void ServerClientSocket::interrupt() {
    close();
}

void ServerClientSocket::interruptChildren() {
    close();
}

// May be called from any thread and more than once. It does not close the descriptor, because the
// serve thread may be blocked reading it and the system could give the freed number to another
// file.
void ServerClientSocket::close() {
    std::lock_guard lock(m_Lock);
    if (m_Ended) {
        return;
    }
    m_Ended = true;
    if (m_Socket->isOpen()) {
        // Wakes a read blocked on the socket; the descriptor itself is
        // released by the destructor.
        ::shutdown(m_Socket->getSocketFD(), SHUT_RDWR);
    }
}

std::shared_ptr<TTransport> ServerClientSocket::acceptImpl() {
    std::lock_guard lock(m_Lock);
    if (m_Ended || !m_Socket->isOpen()) {
        // INTERRUPTED is the type the Thrift server takes as a request to leave its loop; other
        // types would be treated as accept errors.
        throw TTransportException(TTransportException::INTERRUPTED, "");
    }
    return std::make_shared<Channel>(*this, m_Socket);
}

// ---------------------------------------------------------------------------

Client::Client(const std::string& clientName, const std::string& host, int /*servicePort*/)
    : m_Settings(CurrentConnectionSettings()), m_Host(host) {
    // Switched on before the registration, because get_client_port logs its failures through this
    // front.
    m_Front.SetEnabled(true);
    m_Front.SetName("WenkClient");

    // Uses m_Settings, a copy taken at construction, so later changes to the settings do not reach
    // this client. The servicePort argument plays no part.
    m_ApplicationPort = get_client_port(clientName);

    m_Socket = std::make_shared<TSocket>(host, m_ApplicationPort);
    m_Front.Log("Thrift ClientName: " + clientName + " / Hostname: " + host +
                " / Client Port: " + std::to_string(m_ApplicationPort) + "\n");
    m_Socket->setConnTimeout(m_Settings.applicationConnectTimeoutMs);
    m_Front.Log("Client Port SetConnection Timeout: " + std::to_string(m_Settings.applicationConnectTimeoutMs));

    auto buffered = std::make_shared<TBufferedTransport>(m_Socket, kBufferBytes, kBufferBytes);
    m_Protocol = ServiceBus::MakeBinaryProtocol(buffered);
    auto deviceManagerProtocol = std::make_shared<TMultiplexedProtocol>(m_Protocol, kDeviceManagerChannel);
    m_Front.Log("Create deviceManagerProtocol");

    m_Socket->open();
    // Gives the socket a known time-out from the start; invoke replaces it whenever a call needs a
    // different one.
    ApplyTimeout(m_Settings.defaultCallTimeoutMs);
    m_DeviceManager = std::make_shared<Rvo::DeviceManagerClient>(deviceManagerProtocol);

    m_CallbackServer = std::make_shared<WenkThrift::ClientCallbackServer>();
    auto multiplexed = std::make_shared<apache::thrift::TMultiplexedProcessor>();
    m_CallbackProcessor = std::make_shared<Rvo::ClientCallbackProcessor>(m_CallbackServer);
    multiplexed->registerProcessor(kCallbackChannel, m_CallbackProcessor);
    m_Front.Log("Register Client Callback Server");

    // P + 1 is the callback port: with P = 50100 the notifications come through 50101. The connect
    // happens here, before the serve thread exists, so a failure only has to unwind the members.
    m_CallbackTransport =
        std::make_shared<ServerClientSocket>(host, m_ApplicationPort + 1, m_Settings.callbackConnectTimeoutMs);
    auto transportFactory = std::make_shared<TBufferedTransportFactory>();
    m_Front.Log("Thrift Client Port : " + std::to_string(m_ApplicationPort + 1) + "\n");
    auto protocolFactory = std::make_shared<ServiceBus::BinaryProtocolFactory>();
    m_Server = std::make_unique<apache::thrift::server::TSimpleServer>(multiplexed, m_CallbackTransport,
                                                                       transportFactory, protocolFactory);

    // Set before the thread starts. Set afterwards, it could overwrite the false of a loop that
    // ended at once, and until it is true is_broken refuses every call.
    m_Serving = true;
    try {
        m_ServeThread = kora::win32::JoinedThread([this] {
            try {
                m_Server->serve();
            } catch (...) {
                // The serve loop reports its own errors; it only ends here.
            }
            // From here on invoke refuses calls even if the application socket still works,
            // because the client would no longer hear of events.
            m_Serving = false;
            // Only Shutdown sets m_ShuttingDown, so an end brought about by mark_broken is logged
            // here as well, after that method's own line.
            if (!m_ShuttingDown) {
                m_Front.Log("[CRITICAL] Callback connection ended");
            }
        });
        m_Front.Log("Create Simpler Server for callback");
    } catch (...) {
        m_Serving = false;
        // An exception from a constructor skips the destructor, so the sockets and the server have
        // to be taken down by hand before it goes on.
        Shutdown();
        throw;
    }
}

Client::~Client() {
    m_Front.Log("Destructor called");
    if (m_DeviceManager) {
        m_Front.Log("Deallocate device manager");
        m_DeviceManager.reset();
    }
    if (m_CallbackProcessor) {
        m_Front.Log("Deallocate callback processor");
        // Drops only this object's reference. The server's multiplexed processor still holds the
        // callback processor and its handler, so a notification in progress can finish; they go
        // when Shutdown has joined the thread and resets the server.
        m_CallbackProcessor.reset();
    }
    m_CallbackServer.reset();
    Shutdown();
    m_Front.SetName("");
    m_Host.clear();
}

// The order matters: the flag marks the end as intended, closing the callback transport wakes a
// blocked read, stop() ends the loop, and only after the join are the server and the transport it
// uses destroyed. The null checks let it run on a partly built client. As it waits for the serve
// thread, it must not be called from a bus callback.
void Client::Shutdown() {
    m_ShuttingDown = true;
    if (m_CallbackTransport) {
        m_CallbackTransport->close();
    }
    if (m_Server) {
        m_Server->stop();
    }
    if (m_ServeThread.Joinable()) {
        try {
            m_ServeThread.Join();
        } catch (...) {
        }
    }
    if (m_Socket) {
        m_Socket->close();
    }
    m_Server.reset();
    m_CallbackTransport.reset();
}

// Registers over a short-lived connection of its own and returns the application port. It always
// dials kLocalHost, while the later sockets use the host given to the constructor. Throws when the
// service cannot be reached, does not answer in time or gives an unusable port.
int Client::get_client_port(const std::string& clientName) {
    const ServiceRecord record{m_Settings.registrationPort, kRefusedPort, RegistrationServiceRecord().name};
    auto socket = std::make_shared<TSocket>(kLocalHost, record.port);
    socket->setConnTimeout(m_Settings.registrationConnectTimeoutMs);
    socket->setRecvTimeout(m_Settings.registrationReceiveTimeoutMs);
    socket->setSendTimeout(m_Settings.registrationReceiveTimeoutMs);
    auto transport = std::make_shared<TBufferedTransport>(socket, kBufferBytes, kBufferBytes);
    auto protocol = ServiceBus::MakeBinaryProtocol(transport);
    auto multiplexed = std::make_shared<TMultiplexedProtocol>(protocol, record.name);
    Rvo::WenkServiceClient client(multiplexed);

    try {
        transport->open();
    } catch (const TTransportException&) {
        // Only logged: registerClient below then fails on the unopened transport, and that
        // exception is the one the caller gets.
        m_Front.Log("[CRITICAL] get_client_port failed.");
    }
    int port = 0;
    try {
        port = client.registerClient(clientName);
    } catch (...) {
        transport->close();
        throw;
    }
    transport->close();

    // The upper limit is 65534 and not 65535 because the callback link needs the next port: 65535
    // would lead to 65536, which does not exist. The refusal value -2 is below 1 as well.
    if (port == record.invalidPort || port < 1 || port > 65534) {
        m_Front.Log("[CRITICAL] get_client_port invalid port.");
        throw std::runtime_error("the service bus refused the registration (port " + std::to_string(port) + ")");
    }
    return port;
}

// Remembers the last value, so a run of calls with equal time-outs does not set the socket options
// again. Sending gets the same limit as receiving.
void Client::ApplyTimeout(int receiveTimeoutMs) {
    if (receiveTimeoutMs != m_ReceiveTimeoutMs) {
        m_Socket->setRecvTimeout(receiveTimeoutMs);
        m_Socket->setSendTimeout(receiveTimeoutMs);
        m_ReceiveTimeoutMs = receiveTimeoutMs;
    }
}

// Runs one call on the application socket; a broken connection throws NOT_OPEN without touching
// it. The caller must hold the bus lock, since neither the time-out nor the request and its answer
// are guarded here.
void Client::invoke(int receiveTimeoutMs, const std::function<void()>& call) {
    if (is_broken()) {
        throw TTransportException(TTransportException::NOT_OPEN, "the service-bus connection is broken");
    }
    ApplyTimeout(receiveTimeoutMs);
    try {
        call();
    } catch (const TTransportException& error) {
        // After a time-out the late answer could still arrive and be read as the answer to the
        // next call, so the stream cannot be used again. Other exceptions, such as an error the
        // service itself reports, pass through and leave the connection in use.
        mark_broken(error.what());
        throw;
    } catch (const TProtocolException& error) {
        mark_broken(error.what());
        throw;
    }
}

void Client::mark_broken(const std::string& reason) {
    std::lock_guard lock(m_BreakLock);
    // The first caller closes both links, and later ones return without logging again. The lock
    // makes them wait until that closing is done. A broken connection is not reopened; a new
    // client has to replace it.
    if (m_Broken.exchange(true)) {
        return;
    }
    m_Front.Log("[CRITICAL] Connection broken: " + reason);
    if (m_Socket) {
        m_Socket->close();
    }
    if (m_CallbackTransport) {
        // Ends the serve loop but does not wait for it; the join is left to Shutdown.
        m_CallbackTransport->close();
    }
}

bool Client::is_broken() const {
    return m_Broken || !m_Serving;
}

bool Client::is_serving() const {
    return m_Serving;
}

// ---------------------------------------------------------------------------
// Pass-throughs

void Client::set_callback_function(int id, const WenkThrift::CallbackFunction& function) {
    if (!m_CallbackServer) {
        return;
    }
    m_CallbackServer->set_callback(id, function);
    if (std::holds_alternative<std::monostate>(function)) {
        m_Front.Log("remove_callback_function: " + std::to_string(id));
    } else {
        m_Front.Log("set_callback_function: " + std::to_string(id));
    }
}

// True means that the call was made, not that a device was found: an empty list is logged as an
// error and still gives true. If the call throws, the section stays without its end line.
bool Client::get_device_list(std::vector<Rvo::DeviceInfo>& devices) {
    if (!m_DeviceManager) {
        return false;
    }
    m_Front.StartSection(0);
    invoke(m_Settings.defaultCallTimeoutMs, [&] { m_DeviceManager->getDeviceList(devices); });
    m_Front.EndSection(devices.empty() ? "ERR getDeviceList. list size is zero" : "Success: getDeviceList", 0);
    return true;
}

bool Client::get_devices_for_service(std::vector<std::int64_t>& handles, const std::string& serviceName) {
    if (!m_DeviceManager) {
        return false;
    }
    invoke(m_Settings.defaultCallTimeoutMs, [&] { m_DeviceManager->getDevicesForService(handles, serviceName); });
    return true;
}

bool Client::get_services_list(std::vector<std::string>& services) {
    if (!m_DeviceManager) {
        return false;
    }
    invoke(m_Settings.defaultCallTimeoutMs, [&] { m_DeviceManager->getServicesList(services); });
    return true;
}

bool Client::get_device_build_id(std::string& hxmRevision, std::string& mobileModelId,
                                 std::string& mobileSoftwareRevision, std::string& mobileModelName,
                                 std::int64_t deviceHandle) {
    if (!m_DeviceManager) {
        return false;
    }
    Rvo::BuildInfo build;
    invoke(m_Settings.defaultCallTimeoutMs, [&] { m_DeviceManager->getDeviceBuildId(build, deviceHandle); });
    // Copied only after the call has succeeded, so the caller's strings keep their contents when
    // it throws.
    hxmRevision = build.hxmRevision;
    mobileModelId = build.mobileModelId;
    mobileSoftwareRevision = build.mobileSoftwareRevision;
    mobileModelName = build.mobileModelName;
    return true;
}

// The service answers with a channel name, and the returned protocol puts that name before each
// method name so the server can route the call. It wraps the shared m_Protocol, so calls of the
// new service use the same socket as the device manager and need the same lock. Null without a
// device manager.
std::shared_ptr<apache::thrift::protocol::TProtocol> Client::create_service(const std::string& serviceName,
                                                                            std::int64_t deviceHandle) {
    if (!m_DeviceManager) {
        return nullptr;
    }
    if (m_Front.IsEnabled()) {
        m_Front.Log("createService " + serviceName + ", DeviceHandle: " + std::to_string(deviceHandle));
    }
    std::string channel;
    invoke(m_Settings.defaultCallTimeoutMs,
           [&] { m_DeviceManager->createService(channel, serviceName, deviceHandle); });
    return std::make_shared<TMultiplexedProtocol>(m_Protocol, channel);
}

// Returns 1 without a device manager, otherwise the service's own result. Transport failures
// arrive as exceptions, not as a number.
int Client::start_logging() {
    if (!m_DeviceManager) {
        return 1;
    }
    int result = 0;
    invoke(m_Settings.defaultCallTimeoutMs, [&] { result = m_DeviceManager->startLogging(); });
    m_Front.Log("Wenk startLogging");
    return result;
}

int Client::reset_log_files() {
    if (!m_DeviceManager) {
        return 1;
    }
    int result = 0;
    invoke(m_Settings.defaultCallTimeoutMs, [&] { result = m_DeviceManager->resetLogFiles(); });
    m_Front.Log("Wenk resetLogFiles");
    return result;
}

int Client::start_tcp_server(int protocolType, int port) {
    if (!m_DeviceManager) {
        return 1;
    }
    m_Front.Log("startTcpServer");
    int result = 0;
    invoke(m_Settings.defaultCallTimeoutMs, [&] { result = m_DeviceManager->startTcpServer(protocolType, port); });
    return result;
}

int Client::stop_tcp_server(int port) {
    if (!m_DeviceManager) {
        return 1;
    }
    m_Front.Log("stopTcpServer");
    int result = 0;
    invoke(m_Settings.defaultCallTimeoutMs, [&] { result = m_DeviceManager->stopTcpServer(port); });
    return result;
}

int Client::reset_phone(std::int64_t deviceHandle, int resetTimeout) {
    if (!m_DeviceManager) {
        return 1;
    }
    int result = 0;
    // resetTimeout is only passed on to the service. Its unit is not known, so the wait for the
    // answer cannot be worked out from it and the fixed long time-out applies.
    invoke(m_Settings.longCallTimeoutMs, [&] { result = m_DeviceManager->resetPhone(deviceHandle, resetTimeout); });
    m_Front.Log("Wenk resetPhone. DeviceHandle: " + std::to_string(deviceHandle) +
                ", Timeout: " + std::to_string(resetTimeout));
    return result;
}

// The remote call gives no result, so 0 only says that it returned without an exception.
int Client::log_annotation(const std::string& text, std::int64_t messageId, std::int64_t protocolHandle) {
    if (!m_DeviceManager) {
        return 1;
    }
    invoke(m_Settings.defaultCallTimeoutMs,
           [&] { m_DeviceManager->logAnnotation(text, messageId, protocolHandle); });
    m_Front.Log("[Log Annotation][MsgId:" + std::to_string(messageId) + "][ProtocalHandl:" +
                std::to_string(protocolHandle) + "] " + text);
    return 0;
}

// The keys of files are protocol handles and the values are paths; saved receives the names the
// service reports. Saving must finish within the default call time-out, or the connection is
// marked broken.
int Client::save_log_files_with_filenames(std::vector<std::string>& saved,
                                          const std::map<std::int64_t, std::string>& files) {
    if (!m_DeviceManager) {
        return 1;
    }
    invoke(m_Settings.defaultCallTimeoutMs, [&] { m_DeviceManager->saveLogFilesWithFilenames(saved, files); });
    m_Front.Log("saveLogFilesWithFilenames");
    for (const auto& [handle, path] : files) {
        m_Front.Log("[ProtocolHandle: " + std::to_string(handle) + "] Filepath: " + path);
    }
    for (const std::string& name : saved) {
        m_Front.Log("Return: " + name);
    }
    return 0;
}

int Client::save_logs(const std::string& folder) {
    if (!m_DeviceManager) {
        return 1;
    }
    // The call insists on returning the saved names; this variant drops them.
    std::vector<std::string> ignored;
    invoke(m_Settings.defaultCallTimeoutMs, [&] { m_DeviceManager->saveLogFiles(ignored, folder); });
    m_Front.Log("Wenk saveLogs");
    return 0;
}

}  // namespace Wenk
