/*
 * Simulates a service bus on loopback TCP, speaking Thrift's binary protocol. A client registers
 * on one port, and that call binds the application port P and the callback port P + 1. Each
 * accepted connection gets a thread; request threads route by channel name to a handler, record
 * the call, apply a scripted fault and write the reply. Notifications go out over the newest
 * callback connection. The public methods script and inspect one shared State, whose main lock is
 * released before a notification is sent. Start comes first, and Stop must come before another
 * Start.
 */
#include "kora_sim/servicebus_sim.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>

#include <thrift/TApplicationException.h>
#include <thrift/processor/TMultiplexedProcessor.h>
#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "DeviceConfigService.h"
#include "DeviceManager.h"
#include "DiagService.h"
#include "ServiceBusProtocol.h"
#include "WenkService.h"

namespace kora::sim {

using apache::thrift::TApplicationException;
using apache::thrift::TProcessor;
using apache::thrift::protocol::StoredMessageProtocol;
using apache::thrift::protocol::TMessageType;
using apache::thrift::protocol::TMultiplexedProtocol;
using apache::thrift::protocol::TProtocol;
using apache::thrift::transport::TBufferedTransport;
using apache::thrift::transport::TMemoryBuffer;
using apache::thrift::transport::TSocket;

namespace {

// The one channel that the registration port serves; the application port does not know it.
constexpr const char* kRegistrationChannel = "WENK Service";
constexpr const char* kDeviceManagerChannel = "Device Manager";
constexpr const char* kCallbackChannel = "WENK Callback";
// The two service names are also the first part of a channel name: ChannelFor appends '#' and the
// device handle, as in "Diag Service#5".
constexpr const char* kDiagServiceName = "Diag Service";
constexpr const char* kDeviceConfigServiceName = "Device Config Service";
constexpr std::int32_t kNoError = 0;
constexpr std::int32_t kInvalidParameters = 2;
constexpr std::int32_t kInvalidDeviceHandle = 4;
constexpr std::int32_t kTimeout = 13;

// --- arguments as the transcript shows them

template <class T>
std::string Text(const T& value) {
    // Uses the stream operator, so a bool shows as 1 or 0 and an 8-bit integer would show as a
    // character. Callers cast the latter to int first.
    std::ostringstream out;
    out << value;
    return out.str();
}

// Gives two upper-case digits per byte with blanks between: the bytes 73 and 0A become "73 0A".
// The cast to unsigned char keeps bytes from 0x80 up from turning into negative table indexes.
std::string Hex(const std::string& bytes) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const auto byte = static_cast<unsigned char>(bytes[i]);
        if (i != 0) {
            text.push_back(' ');
        }
        text.push_back(kDigits[byte >> 4]);
        text.push_back(kDigits[byte & 0x0F]);
    }
    return text;
}

// The separator is empty for the first argument and ", " from then on, so Join(7, "a") gives "7,
// a" and an empty pack gives an empty string.
template <class... Args>
std::string Join(const Args&... args) {
    std::string text;
    const char* separator = "";
    ((text += separator, text += Text(args), separator = ", "), ...);
    return text;
}

// Points at the argument text of the request this thread is serving, and is null outside a handler
// call. ServeConnection sets and clears it; being thread-local, it keeps parallel connections
// apart without a lock.
thread_local std::string* t_Arguments = nullptr;

// Handlers call this before any work that can throw, so the transcript shows the arguments of
// refused calls too. A handler that does not call it is recorded with empty parentheses.
template <class... Args>
void Arguments(const Args&... args) {
    if (t_Arguments != nullptr) {
        *t_Arguments = Join(args...);
    }
}

// The code is cast without a check, so a scripted fault can put a number on the wire that the enum
// does not name.
Rvo::AppException MakeAppException(std::int32_t code, const std::string& text) {
    Rvo::AppException error;
    error.errorCode = static_cast<Rvo::ErrorCode::type>(code);
    error.errorString = text;
    return error;
}

// --- wire bytes of the replies a fault puts in place of the real one

std::string MessageHeader(const std::string& name, TMessageType type, std::int32_t seqid) {
    auto buffer = std::make_shared<TMemoryBuffer>();
    auto protocol = ServiceBus::MakeBinaryProtocol(buffer);
    // Only the message start is written. The binary protocol has no bytes for a message end, so
    // callers simply append the encoded body.
    protocol->writeMessageBegin(name, type, seqid);
    return buffer->getBufferAsString();
}

// Runs the writer against a memory buffer, which lets reply bodies be put together as plain
// strings before anything touches the socket.
template <class Write>
std::string Encoded(Write write) {
    auto buffer = std::make_shared<TMemoryBuffer>();
    auto protocol = ServiceBus::MakeBinaryProtocol(buffer);
    write(*protocol);
    return buffer->getBufferAsString();
}

std::string ExceptionReply(const std::string& method, std::int32_t seqid, TApplicationException::TApplicationExceptionType type,
                           const std::string& text) {
    return MessageHeader(method, apache::thrift::protocol::T_EXCEPTION, seqid) +
           Encoded([&](TProtocol& p) { TApplicationException(type, text).write(&p); });
}

// Thrift sends a declared exception as an ordinary reply whose result struct carries it in a
// numbered field, here 1. That differs from ExceptionReply, where the message type itself marks
// the failure.
std::string AppExceptionReply(const std::string& method, std::int32_t seqid, std::int32_t code,
                              const std::string& text) {
    return MessageHeader(method, apache::thrift::protocol::T_REPLY, seqid) + Encoded([&](TProtocol& p) {
               p.writeStructBegin("result");
               p.writeFieldBegin("e", apache::thrift::protocol::T_STRUCT, 1);
               MakeAppException(code, text).write(&p);
               p.writeFieldEnd();
               p.writeFieldStop();
               p.writeStructEnd();
           });
}

// The single zero byte is the stop marker of a struct, so the result is well formed but has no
// fields. The length is given because the byte is a zero.
std::string MissingResultReply(const std::string& method, std::int32_t seqid) {
    return MessageHeader(method, apache::thrift::protocol::T_REPLY, seqid) + std::string(1, '\0');
}

// The reply re-sent under another method name.
std::string ForeignNameReply(const std::string& reply, std::int32_t seqid) {
    // Twelve bytes is the least a message start can take: version word, name length, an empty name
    // and sequence number. Anything shorter, such as an empty reply, passes through unchanged.
    if (reply.size() < 12) {
        return reply;
    }
    const auto nameLength = static_cast<std::size_t>((static_cast<unsigned char>(reply[4]) << 24) |
                                                     (static_cast<unsigned char>(reply[5]) << 16) |
                                                     (static_cast<unsigned char>(reply[6]) << 8) |
                                                     static_cast<unsigned char>(reply[7]));
    // The body follows four version bytes, four length bytes, the name and four sequence bytes.
    // With a ten-letter name it starts at offset 22.
    const std::size_t body = 12 + nameLength;
    // A name length that points past the end is not used; the reply goes back as it came.
    if (body > reply.size()) {
        return reply;
    }
    return MessageHeader("foreignMethod", apache::thrift::protocol::T_REPLY, seqid) + reply.substr(body);
}

// The explicit length of 8 is needed, since the literal contains zero bytes and would otherwise
// end at the first one.
std::string OversizedStringReply() {
    // Version word of a reply, then a name announcing 1 GiB.
    return std::string("\x80\x01\x00\x02\x40\x00\x00\x00", 8);
}

// After a valid message start comes a result field of list type whose element count is 0x7FFFFFFF.
// No elements follow, so a reader that believes the count runs out of data.
std::string OversizedListReply(const std::string& method, std::int32_t seqid) {
    return MessageHeader(method, apache::thrift::protocol::T_REPLY, seqid) +
           std::string("\x0F\x00\x00\x0C\x7F\xFF\xFF\xFF", 8);
}

// --- sockets

int Listen(int port) {
    // Port 0 lets the system choose, and PortOf then tells which port it was. The caller owns the
    // descriptor; -1 means that nothing is left open.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        return -1;
    }
    // Address reuse lets a restarted simulator bind its earlier port again while old connections
    // are still winding down.
    const int on = 1;
    ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    // Bound to loopback, so clients must run on the same machine.
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || ::listen(fd, 16) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Returns 0 when the socket's address cannot be read. Otherwise this is the real port, even if
// Listen was asked for port 0.
int PortOf(int fd) {
    sockaddr_in address{};
    socklen_t length = sizeof address;
    if (::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
        return 0;
    }
    return ntohs(address.sin_port);
}

// Low byte first: 34 12 reads as 0x1234. There is no bounds check, so the caller makes sure that
// at + 1 lies inside the string.
std::uint16_t Le16(const std::string& bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

// A filter takes a packet when its entry for the packet's type lists at least one of the packet's
// ids. A type without an entry takes nothing.
bool FilterTakes(const Rvo::DiagPacketFilter& filter, const PacketClass& kind) {
    const auto entry = filter.idOrNameMask.find(static_cast<Rvo::DiagPacketType::type>(kind.type));
    if (entry == filter.idOrNameMask.end()) {
        return false;
    }
    for (const Rvo::DiagIdFilterItem& item : entry->second) {
        char* end = nullptr;
        // Base 0 reads "0x1375" and "4981" as the same id. An item that is not wholly a number is
        // skipped, so a filter made of names alone matches no packet.
        const long id = std::strtol(item.idOrName.c_str(), &end, 0);
        if (end == item.idOrName.c_str() || *end != '\0') {
            continue;
        }
        if (std::find(kind.ids.begin(), kind.ids.end(), id) != kind.ids.end()) {
            return true;
        }
    }
    return false;
}

}  // namespace

// Reads the packet type and ids from the first byte and fixed offsets. A payload that is empty,
// too short or of another kind comes back as a default PacketClass. ServiceBusHandset uses the
// sign of the type to choose between data queues and async responses.
PacketClass ClassifyPacket(const std::string& payload) {
    PacketClass kind;
    if (payload.empty()) {
        return kind;
    }
    switch (static_cast<unsigned char>(payload[0])) {
        case 0x10:
            // The id occupies bytes 6 and 7, so eight bytes are the least that can be read.
            if (payload.size() >= 8) {
                kind = {0, {Le16(payload, 6)}};
            }
            break;
        case 0x98:
            // Same type as the case above, with the id eight bytes further on, at 14 and 15.
            if (payload.size() >= 16) {
                kind = {0, {Le16(payload, 14)}};
            }
            break;
        case 0x79:
            if (payload.size() >= 16) {
                kind = {3, {Le16(payload, 14)}};
            }
            break;
        case 0x60: {
            // Records start after a three-byte head. One payload may hold several, and the ids of
            // all that are found are collected, so a filter on any one of them takes the whole
            // packet.
            std::size_t at = 3;
            std::vector<std::uint16_t> ids;
            while (at + 4 <= payload.size()) {
                const std::uint16_t header = Le16(payload, at);
                ids.push_back(static_cast<std::uint16_t>(header & 0x0FFF));
                at += 4;
                // Bits 13 and 14 give the data size. Header 0x2123 is id 0x123 with one data byte,
                // five bytes in all; header 0x6123 has size code 3, so a length byte comes next.
                const unsigned size = (header >> 13) & 3U;
                if (size == 3) {
                    // The record ends before its length byte. Its id was already noted and still
                    // counts.
                    if (at >= payload.size()) {
                        break;
                    }
                    // Steps over the length byte and the data it announces. If that leads past the
                    // end, the loop condition stops the scan.
                    at += 1 + static_cast<unsigned char>(payload[at]);
                } else {
                    at += size;
                }
            }
            if (!ids.empty()) {
                kind = {1, ids};
            }
            break;
        }
        default:
            break;
    }
    return kind;
}

// ---------------------------------------------------------------------------

struct ServiceBusSim::State {
    // One accepted socket, shared by the thread that reads it and by others that send on it or end
    // it. lock guards closed and keeps the descriptor from being closed in the middle of a send.
    // Once closed is set, fd must not be used, because the system may give the number to another
    // socket.
    struct Connection {
        int fd = -1;
        std::mutex lock;
        bool closed = false;
    };
    // A named queue with its filters. A packet enters once if at least one filter takes it,
    // however many match.
    struct Queue {
        std::vector<Rvo::DiagPacketFilter> filters;
        Rvo::DiagReturnConfig configuration;
        std::deque<Rvo::DiagPacket> packets;
    };
    // What the diag service remembers for one device. pending maps transaction ids to answers that
    // wait for getResponseAsync; options is empty before initialisation and after destroyService.
    struct DiagDevice {
        std::optional<Rvo::DiagConnectionOptions> options;
        std::map<std::int64_t, Rvo::DiagPacket> pending;
        std::map<std::string, Queue> queues;
        std::string loggingMask;
    };
    // Holds item values as the text they were set with. restored keeps the last restore input as
    // it came and does not feed nv.
    struct ConfigDevice {
        std::optional<Rvo::DeviceConfigConnectionOptions> options;
        std::map<std::string, std::string> nv;
        std::string restored;
    };
    // A note that a response is ready, collected while a handler runs and sent by ServeConnection
    // at the moment the delivery mode asks for.
    struct AsyncNote {
        std::int64_t protocolHandle;
        std::int64_t transactionId;
    };

    explicit State(Options given) : options(given) {}

    Options options;

    // listeners and threads
    std::mutex listenLock;
    // The three descriptors are guarded by listenLock, and -1 means not listening. The accept loop
    // that uses a descriptor also closes it and puts -1 back.
    int registrationFd = -1;
    int applicationFd = -1;
    int callbackFd = -1;
    // Stays set after Stop, so a later Start listens on the same port as before.
    int registrationPort = 0;
    // Atomic because it is read without listenLock. It is 0 until the first successful bind and
    // then keeps its value, so clients find the same P after a restart.
    std::atomic<int> applicationPort{0};
    std::atomic<bool> running{false};
    // Guards both threads and connections. EnsureApplicationPorts and StartRegistration take it
    // through Spawn while they hold listenLock, so code holding threadLock must not ask for
    // listenLock.
    std::mutex threadLock;
    std::vector<std::thread> threads;
    std::vector<std::shared_ptr<Connection>> connections;
    std::atomic<std::size_t> applicationConnections{0};

    // scripted and service state
    mutable std::mutex lock;
    // When set, registerClient answers with this number instead of the real application port.
    std::optional<std::int32_t> registrationAnswer;
    std::vector<Rvo::DeviceInfo> devices;
    RawResponder responder;
    // Keyed from narrow to broad: channel and method, service and method, method alone, or "*".
    // TakeFault does the matching.
    std::map<std::string, MethodFault> faults;
    AsyncDelivery delivery = AsyncDelivery::AfterReply;
    int aheadMs = 50;
    // Filled in Held mode and emptied by ReleaseHeldAsync.
    std::vector<AsyncNote> held;
    Rvo::BuildInfo build;
    std::string backupText = "<NvBackup/>";
    std::int32_t pakrinState = 3;
    // Handlers and injections create an entry on first use, so one can exist for a handle that is
    // not in devices. The inspecting methods use find and create nothing.
    std::map<std::int64_t, DiagDevice> diag;
    std::map<std::int64_t, ConfigDevice> config;
    std::map<std::string, std::shared_ptr<TProcessor>> channels;
    std::shared_ptr<TProcessor> registration;
    // One counter serves all devices, so a transaction id is unique across the bus and not just
    // within a device.
    std::int64_t nextTransaction = 1;

    // callback connection
    mutable std::mutex callbackLock;
    std::condition_variable callbackArrived;
    // The newest callback connection, or null. The thread reading it clears the pointer when the
    // connection ends, unless a newer one has taken its place.
    std::shared_ptr<Connection> callback;

    // transcript
    mutable std::mutex transcriptLock;
    mutable std::condition_variable transcriptGrew;
    std::vector<std::string> transcript;

    void Record(const std::string& line) {
        {
            std::lock_guard guard(transcriptLock);
            transcript.push_back(line);
        }
        // Waiters in WaitForTranscript recount the lines after each wake-up. Notifying after the
        // lock is released lets them start at once.
        transcriptGrew.notify_all();
    }

    // Changes a service's options under the lock; the service's answer.
    template <class Change>
    Rvo::ErrorCode::type KeepOptions(Change change) {
        std::lock_guard guard(lock);
        // The change runs with lock held, so it must not take the lock itself.
        change();
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    // Reads devices without locking, so the caller must hold lock.
    bool DeviceKnown(std::int64_t handle) const {
        return std::any_of(devices.begin(), devices.end(),
                           [&](const Rvo::DeviceInfo& d) { return d.deviceHandle == handle; });
    }

    // --- threads

    void Spawn(std::function<void()> body) {
        // Accept loops add threads while others run or are being joined, hence the lock around the
        // list.
        std::lock_guard guard(threadLock);
        threads.emplace_back(std::move(body));
    }

    std::shared_ptr<Connection> Track(int fd) {
        auto connection = std::make_shared<Connection>();
        connection->fd = fd;
        std::lock_guard guard(threadLock);
        // The connection is listed before its thread starts, so that Shutdown can find and end it.
        connections.push_back(connection);
        return connection;
    }

    // Only shuts the socket down, which wakes a blocked read. The descriptor itself is closed by
    // the thread that serves the connection.
    static void EndConnection(Connection& connection) {
        std::lock_guard guard(connection.lock);
        if (!connection.closed) {
            ::shutdown(connection.fd, SHUT_RDWR);
        }
    }

    // The accept loop of one listener; it closes the listener when it ends.
    void AcceptLoop(int* listener, const std::function<void(int)>& onConnection) {
        for (;;) {
            int fd = -1;
            {
                std::lock_guard guard(listenLock);
                fd = *listener;
            }
            if (!running || fd < 0) {
                break;
            }
            pollfd ready{fd, POLLIN, 0};
            // The wait is cut into 20 ms steps so that the loop notices a cleared running flag
            // even when no client connects.
            const int polled = ::poll(&ready, 1, 20);
            if (!running) {
                break;
            }
            if (polled == 1 && (ready.revents & POLLIN) != 0) {
                const int accepted = ::accept4(fd, nullptr, nullptr, SOCK_CLOEXEC);
                if (accepted >= 0) {
                    // Runs on the accept thread, so the callback has to hand the connection to
                    // another thread and return, or later clients would wait.
                    onConnection(accepted);
                }
            }
        }
        std::lock_guard guard(listenLock);
        // Back at -1, the listener counts as unbound, and EnsureApplicationPorts can bind it again
        // after a restart.
        if (*listener >= 0) {
            ::close(*listener);
            *listener = -1;
        }
    }

    // Closes every listener and connection without waiting for the threads.
    void Shutdown() {
        // Cleared first, so a thread woken by the shutdowns below finds the flag false and leaves
        // its loop. A connection thread may call this for ServerGone, which is why nothing is
        // joined here.
        running = false;
        {
            std::lock_guard guard(listenLock);
            for (int fd : {registrationFd, applicationFd, callbackFd}) {
                if (fd >= 0) {
                    ::shutdown(fd, SHUT_RDWR);
                }
            }
        }
        std::vector<std::shared_ptr<Connection>> open;
        {
            std::lock_guard guard(threadLock);
            // Works on a copy, so threadLock is not held while each connection's own lock is
            // taken.
            open = connections;
        }
        for (const auto& connection : open) {
            EndConnection(*connection);
        }
    }

    // Joins in rounds, because a thread being joined may have started another one. Call it only
    // after running was cleared, and not from one of these threads, since a thread cannot join
    // itself.
    void JoinAll() {
        for (;;) {
            std::vector<std::thread> joining;
            {
                std::lock_guard guard(threadLock);
                // The list is swapped out so that joining happens without threadLock, which the
                // threads may need in Spawn or Track.
                joining.swap(threads);
            }
            if (joining.empty()) {
                break;
            }
            for (auto& thread : joining) {
                if (thread.joinable()) {
                    thread.join();
                }
            }
        }
        std::lock_guard guard(threadLock);
        connections.clear();
    }

    void StartRegistration() {
        std::lock_guard guard(listenLock);
        // A port bound earlier takes precedence over the configured one; this keeps the number
        // stable over a restart.
        const int fd = Listen(registrationPort != 0 ? registrationPort : options.registrationPort);
        if (fd < 0) {
            throw std::runtime_error("the service-bus simulator cannot listen on its registration port");
        }
        registrationFd = fd;
        registrationPort = PortOf(fd);
        // Must be set before the accept loop starts, which would otherwise end at once and close
        // the listener.
        running = true;
        Spawn([this] { AcceptLoop(&registrationFd, [this](int c) { Serve(c, true); }); });
    }

    // Binds P and P + 1 when they are not bound; false when they cannot be.
    bool EnsureApplicationPorts() {
        std::lock_guard guard(listenLock);
        // Later registrations find both listeners in place and change nothing.
        if (applicationFd >= 0 && callbackFd >= 0) {
            return true;
        }
        // Prefers the port of an earlier bind, then the configured one. Zero means that a free
        // pair has to be searched for.
        int port = applicationPort != 0 ? applicationPort.load() : options.applicationPort;
        int app = -1;
        int cb = -1;
        if (port != 0) {
            app = Listen(port);
            cb = app >= 0 ? Listen(port + 1) : -1;
        } else {
            // The system picks P, but P + 1 may be taken. The pair is then given up and another P
            // tried, up to 64 times. If P is 40000, the callback listener needs 40001.
            for (int attempt = 0; attempt < 64 && cb < 0; ++attempt) {
                app = Listen(0);
                if (app < 0) {
                    break;
                }
                port = PortOf(app);
                // 65535 is the highest port number, so it has no P + 1 and the attempt counts as
                // failed.
                cb = port < 65535 ? Listen(port + 1) : -1;
                if (cb < 0) {
                    ::close(app);
                    app = -1;
                }
            }
        }
        if (app < 0 || cb < 0) {
            // With a given port, the application listener may be open although the callback port
            // failed. It is closed so that a later call starts from nothing.
            if (app >= 0) {
                ::close(app);
            }
            return false;
        }
        applicationFd = app;
        callbackFd = cb;
        applicationPort = port;
        Spawn([this] {
            AcceptLoop(&applicationFd, [this](int c) {
                // Counted when accepted, before a request has been read.
                ++applicationConnections;
                Serve(c, false);
            });
        });
        Spawn([this] { AcceptLoop(&callbackFd, [this](int c) { AcceptCallback(c); }); });
        return true;
    }

    // --- requests

    std::shared_ptr<TProcessor> Lookup(const std::string& channel, bool isRegistration) {
        std::lock_guard guard(lock);
        // Each port knows only its own channels. A null result makes ServeConnection answer with
        // an unknown-service exception; the shared pointer keeps a found processor alive after the
        // lock is released.
        if (isRegistration) {
            return channel == kRegistrationChannel ? registration : nullptr;
        }
        const auto found = channels.find(channel);
        return found == channels.end() ? nullptr : found->second;
    }

    // Picks at most one fault per request. For "Diag Service#5" and sendRawRequest it tries "Diag
    // Service#5:sendRawRequest", "Diag Service:sendRawRequest", "sendRawRequest" and "*", and the
    // first usable entry wins.
    MethodFault TakeFault(const std::string& channel, const std::string& method) {
        std::lock_guard guard(lock);
        // A channel without '#', such as the device manager's, is its own service name, because
        // substr then returns the whole text.
        const std::string service = channel.substr(0, channel.find('#'));
        for (const std::string& key : {channel + ":" + method, service + ":" + method, method, std::string("*")}) {
            const auto found = faults.find(key);
            if (found == faults.end() || found->second.count == 0) {
                continue;
            }
            MethodFault fault = found->second;
            // A positive count is used up: with 2, the first use leaves 1 and the second removes
            // the entry. A negative count never runs out, and an entry set with 0 is passed over.
            if (found->second.count > 0 && --found->second.count == 0) {
                faults.erase(found);
            }
            return fault;
        }
        return {};
    }

    void Serve(int fd, bool isRegistration) {
        // Tracked on the accept thread before the serving thread starts, so there is no moment
        // when a running connection is unlisted.
        auto connection = Track(fd);
        Spawn([this, connection, isRegistration] { ServeConnection(connection, isRegistration); });
    }

    // Serves one connection, one request at a time: read and dispatch, record, delay, early notes,
    // fault, reply, late notes. The handler has done its work before a fault replaces the reply,
    // so state changes stay in force even if the client sees an error or nothing.
    void ServeConnection(const std::shared_ptr<Connection>& connection, bool isRegistration) {
        auto socket = std::make_shared<TSocket>(connection->fd);
        auto transport = std::make_shared<TBufferedTransport>(socket);
        auto protocol = ServiceBus::MakeBinaryProtocol(transport);
        while (running) {
            std::string name;
            TMessageType type{};
            std::int32_t seqid = 0;
            std::string reply;
            std::string arguments;
            std::vector<AsyncNote> notes;
            std::string channel;
            std::string method = name;
            try {
                protocol->readMessageBegin(name, type, seqid);
                // A multiplexed client puts the channel before the method, as in "Device
                // Manager:getDeviceList". Without a colon the channel is empty and the lookup
                // fails.
                const std::size_t colon = name.find(':');
                channel = colon == std::string::npos ? std::string() : name.substr(0, colon);
                method = colon == std::string::npos ? name : name.substr(colon + 1);
                std::shared_ptr<TProcessor> processor = Lookup(channel, isRegistration);
                if (!processor) {
                    // The arguments have to be read off even though nobody uses them, or the next
                    // message would start in the middle of them.
                    protocol->skip(apache::thrift::protocol::T_STRUCT);
                    protocol->readMessageEnd();
                    reply = ExceptionReply(name, seqid, TApplicationException::UNKNOWN_METHOD,
                                           "Unknown service: '" + channel + "'");
                } else {
                    auto out = std::make_shared<TMemoryBuffer>();
                    auto outProtocol = ServiceBus::MakeBinaryProtocol(out);
                    // The message start has already been read from the socket. This wrapper hands
                    // it to the processor again with the channel prefix removed, while the
                    // arguments still come from the connection.
                    auto stored = std::make_shared<StoredMessageProtocol>(protocol, method, type, seqid);
                    t_Arguments = &arguments;
                    t_Notes = &notes;
                    // The generated processor turns exceptions thrown by a handler into replies in
                    // out. What reaches the catch below is mainly a read that failed.
                    processor->process(stored, outProtocol, nullptr);
                    t_Arguments = nullptr;
                    t_Notes = nullptr;
                    reply = out->getBufferAsString();
                }
            } catch (...) {
                // Both pointers refer to locals of this loop pass, so they must be cleared before
                // those go away.
                t_Arguments = nullptr;
                t_Notes = nullptr;
                break;  // unreadable or closed
            }
            // Recorded before the delay and the reply, so a client that has its answer can count
            // on finding the call in the transcript.
            Record(channel + ":" + method + "(" + arguments + ")");

            const MethodFault fault = TakeFault(channel, method);
            if (fault.delayMs > 0) {
                std::this_thread::sleep_for(std::chrono::milliseconds(fault.delayMs));
            }
            AsyncDelivery mode;
            int ahead;
            {
                std::lock_guard guard(lock);
                // Copied once per request, so a change of mode while this request is under way
                // cannot send its notes twice or lose them.
                mode = delivery;
                ahead = aheadMs;
            }
            if (mode == AsyncDelivery::AheadOfReply && !notes.empty()) {
                SendNotes(notes);
                // The pause gives the client time to handle the notification before the reply
                // tells it the transaction id.
                std::this_thread::sleep_for(std::chrono::milliseconds(ahead));
            }

            bool endConnection = false;
            bool serverGone = false;
            switch (fault.kind) {
                case ReplyFault::None:
                    break;
                case ReplyFault::NoReply:
                    // An empty reply means that nothing is written. The connection stays open, so
                    // the client runs into its own timeout.
                    reply.clear();
                    break;
                case ReplyFault::Exception:
                    reply = ExceptionReply(method, seqid, TApplicationException::INTERNAL_ERROR, fault.text);
                    break;
                case ReplyFault::AppException:
                    reply = AppExceptionReply(method, seqid, fault.errorCode, fault.text);
                    break;
                case ReplyFault::MissingResult:
                    reply = MissingResultReply(method, seqid);
                    break;
                case ReplyFault::ForeignName:
                    reply = ForeignNameReply(reply, seqid);
                    break;
                case ReplyFault::OversizedString:
                    reply = OversizedStringReply();
                    break;
                case ReplyFault::OversizedList:
                    reply = OversizedListReply(method, seqid);
                    break;
                case ReplyFault::CloseConnection:
                    reply.clear();
                    endConnection = true;
                    break;
                case ReplyFault::ServerGone:
                    reply.clear();
                    endConnection = true;
                    serverGone = true;
                    break;
            }
            // Empty for the faults that withhold an answer, and when the processor wrote nothing.
            if (!reply.empty()) {
                try {
                    transport->write(reinterpret_cast<const std::uint8_t*>(reply.data()),
                                     static_cast<std::uint32_t>(reply.size()));
                    transport->flush();
                } catch (...) {
                    endConnection = true;
                }
            }
            // Notes go out even when a fault removed the reply or ends the connection, since the
            // response they announce is already stored.
            if (!notes.empty()) {
                switch (mode) {
                    case AsyncDelivery::AfterReply:
                        SendNotes(notes);
                        break;
                    case AsyncDelivery::Duplicated:
                        SendNotes(notes);
                        SendNotes(notes);
                        break;
                    case AsyncDelivery::Held: {
                        std::lock_guard guard(lock);
                        held.insert(held.end(), notes.begin(), notes.end());
                        break;
                    }
                    case AsyncDelivery::AheadOfReply:
                        break;
                }
            }
            if (serverGone) {
                // Comes after the late notes, because it also shuts down the callback connection.
                // This thread cannot join itself; a later Stop or Start collects the threads.
                Shutdown();
            }
            if (endConnection) {
                break;
            }
        }
        {
            // Marked under the lock before the socket closes, so EndConnection and SendBytes no
            // longer touch a descriptor that is about to become invalid.
            std::lock_guard guard(connection->lock);
            connection->closed = true;
        }
        socket->close();
    }

    // Collects the notes of the request this thread is serving, in the same way as t_Arguments.
    // Null outside a handler call.
    static thread_local std::vector<AsyncNote>* t_Notes;

    struct RegistrationHandler;
    struct DeviceManagerHandler;
    struct DiagHandler;
    struct ConfigHandler;
    std::shared_ptr<TProcessor> ChannelFor(const std::string& service, std::int64_t device, std::string& name);

    // --- the callback connection

    void AcceptCallback(int fd) {
        auto connection = Track(fd);
        std::shared_ptr<Connection> previous;
        {
            std::lock_guard guard(callbackLock);
            // The newest connection wins. The earlier one is ended outside callbackLock, and its
            // reading thread then closes it.
            previous = callback;
            callback = connection;
        }
        if (previous) {
            EndConnection(*previous);
        }
        callbackArrived.notify_all();
        Spawn([this, connection] { ReadCallback(connection); });
    }

    // Reads what the client sends back on the callback connection, only to record it with a "<- "
    // prefix. Nobody waits for these replies; the loop also notices when the client hangs up.
    void ReadCallback(const std::shared_ptr<Connection>& connection) {
        auto socket = std::make_shared<TSocket>(connection->fd);
        auto transport = std::make_shared<TBufferedTransport>(socket);
        auto protocol = ServiceBus::MakeBinaryProtocol(transport);
        while (running) {
            try {
                std::string name;
                TMessageType type{};
                std::int32_t seqid = 0;
                protocol->readMessageBegin(name, type, seqid);
                if (type == apache::thrift::protocol::T_EXCEPTION) {
                    TApplicationException error;
                    error.read(protocol.get());
                    Record(std::string("<- ") + kCallbackChannel + ":" + name + " EXCEPTION " + error.what());
                } else {
                    // The result is not examined, but it must be read off for the next message to
                    // line up.
                    protocol->skip(apache::thrift::protocol::T_STRUCT);
                    Record(std::string("<- ") + kCallbackChannel + ":" + name);
                }
                protocol->readMessageEnd();
            } catch (...) {
                break;
            }
        }
        {
            std::lock_guard guard(connection->lock);
            connection->closed = true;
        }
        socket->close();
        std::lock_guard guard(callbackLock);
        // A newer connection may already have replaced this one, and its pointer has to stay.
        if (callback == connection) {
            callback.reset();
        }
    }

    // Returns false without a callback connection, after it has closed, or when a send fails. True
    // means that all bytes were handed to the system, not that the client has read them.
    bool SendBytes(const std::string& bytes) {
        std::shared_ptr<Connection> target;
        {
            std::lock_guard guard(callbackLock);
            target = callback;
        }
        if (!target) {
            return false;
        }
        // Held for the whole message, so notifications from different threads cannot mix their
        // bytes on the wire.
        std::lock_guard guard(target->lock);
        if (target->closed) {
            return false;
        }
        std::size_t sent = 0;
        while (sent < bytes.size()) {
            // A send may take only part of the data, hence the loop. MSG_NOSIGNAL turns a vanished
            // client into an error return instead of a signal that would end the process.
            const ssize_t n = ::send(target->fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                return false;
            }
            sent += static_cast<std::size_t>(n);
        }
        return true;
    }

    // The generated client writes the call into memory, and the finished bytes then go out in one
    // piece through SendBytes. Either way the transcript gets a line, marked "(not sent)" on
    // failure.
    bool Notify(const std::function<void(Rvo::ClientCallbackClient&)>& send, const std::string& arguments) {
        auto buffer = std::make_shared<TMemoryBuffer>();
        auto protocol = std::make_shared<TMultiplexedProtocol>(ServiceBus::MakeBinaryProtocol(buffer), kCallbackChannel);
        Rvo::ClientCallbackClient client(protocol);
        send(client);
        const std::string bytes = buffer->getBufferAsString();
        // The method name of the (first) message, for the transcript.
        std::string method = "?";
        // The name length is in bytes 4 to 7 and the name starts at 8. It includes the channel
        // prefix, so a line reads like "-> WENK Callback:onAsyncResponse(3, 17)". Bytes that do
        // not fit this layout leave the method as "?".
        if (bytes.size() >= 8) {
            const auto length = static_cast<std::size_t>((static_cast<unsigned char>(bytes[4]) << 24) |
                                                         (static_cast<unsigned char>(bytes[5]) << 16) |
                                                         (static_cast<unsigned char>(bytes[6]) << 8) |
                                                         static_cast<unsigned char>(bytes[7]));
            if (8 + length <= bytes.size()) {
                method = bytes.substr(8, length);
            }
        }
        const bool sent = SendBytes(bytes);
        Record(std::string(sent ? "-> " : "-> (not sent) ") + method + "(" + arguments + ")");
        return sent;
    }

    void SendNotes(const std::vector<AsyncNote>& notes) {
        for (const AsyncNote& note : notes) {
            Notify([&](Rvo::ClientCallbackClient& c) { c.onAsyncResponse(note.protocolHandle, note.transactionId); },
                   Join(note.protocolHandle, note.transactionId));
        }
    }

    void NotifyDevice(const Rvo::DeviceInfo& device, bool connected) {
        if (connected) {
            Notify([&](Rvo::ClientCallbackClient& c) { c.onDeviceConnected(device); }, Text(device.deviceHandle));
        } else {
            Notify([&](Rvo::ClientCallbackClient& c) { c.onDeviceDisconnected(device); }, Text(device.deviceHandle));
        }
        // Only diag protocols get a state change of their own; other protocols of the device are
        // covered by the device notification alone.
        for (const Rvo::ProtocolInfo& protocol : device.protocols) {
            if (protocol.protocolType == Rvo::ProtocolType::PROT_DIAG) {
                const auto state = connected ? Rvo::ProtocolState::STATE_AVAILABLE : Rvo::ProtocolState::STATE_DISCONNECTED;
                Notify([&](Rvo::ClientCallbackClient& c) { c.onProtocolStateChange(protocol.protocolHandle, state); },
                       Join(protocol.protocolHandle, static_cast<int>(state)));
            }
        }
    }

    // Updates the stored device and then notifies from a copy, because sending can block and must
    // not happen under lock. A disconnected device stays in the list with its protocols marked; an
    // unknown handle changes and sends nothing.
    void SetDeviceState(std::int64_t handle, bool connected) {
        std::optional<Rvo::DeviceInfo> changed;
        {
            std::lock_guard guard(lock);
            for (Rvo::DeviceInfo& device : devices) {
                if (device.deviceHandle != handle) {
                    continue;
                }
                for (Rvo::ProtocolInfo& protocol : device.protocols) {
                    protocol.protocolState =
                        connected ? Rvo::ProtocolState::STATE_AVAILABLE : Rvo::ProtocolState::STATE_DISCONNECTED;
                }
                changed = device;
            }
        }
        if (changed) {
            NotifyDevice(*changed, connected);
        }
    }
};

thread_local std::vector<ServiceBusSim::State::AsyncNote>* ServiceBusSim::State::t_Notes = nullptr;

// ---------------------------------------------------------------------------
// The service handlers

struct ServiceBusSim::State::RegistrationHandler : Rvo::WenkServiceNull {
    explicit RegistrationHandler(State& state) : m_State(state) {}

    std::int32_t registerClient(const std::string& clientName) override {
        Arguments(clientName);
        // The first registration opens the application and callback ports, so a client that has
        // its answer can connect right away.
        if (!m_State.EnsureApplicationPorts()) {
            // The generated processor reports this to the client as a Thrift application
            // exception.
            throw std::runtime_error("the application ports cannot be bound");
        }
        std::lock_guard guard(m_State.lock);
        return m_State.registrationAnswer.value_or(m_State.applicationPort.load());
    }

    // Gives the real port even when registerClient is scripted to answer with another, and 0
    // before the first bind.
    std::int32_t getWenkApplicationPort() override { return m_State.applicationPort; }

    State& m_State;
};

// Answers the device-wide calls. Methods not overridden here fall back to the empty defaults of
// the generated Null class and leave no arguments in the transcript.
struct ServiceBusSim::State::DeviceManagerHandler : Rvo::DeviceManagerNull {
    explicit DeviceManagerHandler(State& state) : m_State(state) {}

    void getServicesList(std::vector<std::string>& services) override {
        services = {kDiagServiceName, kDeviceConfigServiceName};
    }

    void getDevicesForService(std::vector<std::int64_t>& handles, const std::string& serviceName) override {
        Arguments(serviceName);
        std::lock_guard guard(m_State.lock);
        handles.clear();
        // The service name is recorded but does not narrow the result: all devices are listed,
        // since each one offers both services.
        for (const Rvo::DeviceInfo& device : m_State.devices) {
            handles.push_back(device.deviceHandle);
        }
    }

    void createService(std::string& channel, const std::string& serviceName, const std::int64_t deviceHandle) override {
        Arguments(serviceName, deviceHandle);
        // ChannelFor takes lock itself, so the lock below is taken only after it has returned. Its
        // null result covers two cases, which the device check then tells apart.
        if (!m_State.ChannelFor(serviceName, deviceHandle, channel)) {
            std::lock_guard guard(m_State.lock);
            if (!m_State.DeviceKnown(deviceHandle)) {
                throw MakeAppException(kInvalidDeviceHandle, "no device " + std::to_string(deviceHandle));
            }
            throw MakeAppException(kInvalidParameters, "no service '" + serviceName + "'");
        }
    }

    void getDeviceList(std::vector<Rvo::DeviceInfo>& devices) override {
        std::lock_guard guard(m_State.lock);
        devices = m_State.devices;
    }

    void getDeviceBuildId(Rvo::BuildInfo& build, const std::int64_t deviceHandle) override {
        Arguments(deviceHandle);
        std::lock_guard guard(m_State.lock);
        // The same build information is given for whichever handle is asked.
        build = m_State.build;
    }

    Rvo::ErrorCode::type startTcpServer(const std::int32_t protocolType, const std::int32_t port) override {
        Arguments(protocolType, port);
        // Nothing is started; the call is recorded and accepted.
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    Rvo::ErrorCode::type stopTcpServer(const std::int32_t port) override {
        Arguments(port);
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    Rvo::ErrorCode::type startLogging() override { return Rvo::ErrorCode::DEVICE_NO_ERROR; }
    Rvo::ErrorCode::type resetLogFiles() override { return Rvo::ErrorCode::DEVICE_NO_ERROR; }

    void saveLogFiles(std::vector<std::string>& saved, const std::string& saveFolder) override {
        Arguments(saveFolder);
        saved.clear();
    }

    void saveLogFilesWithFilenames(std::vector<std::string>& saved,
                                   const std::map<std::int64_t, std::string>& logNameConfig) override {
        std::string entries;
        for (const auto& [handle, path] : logNameConfig) {
            entries += (entries.empty() ? "{" : ", ") + std::to_string(handle) + ": " + path;
        }
        // Builds the map in readable form: handles 5 and 6 with paths a and b become "{5: a, 6:
        // b}", and an empty map becomes "{}".
        Arguments(entries.empty() ? std::string("{}") : entries + "}");
        saved.clear();
        for (const auto& [handle, path] : logNameConfig) {
            // The requested paths are reported as saved, but no file is written.
            saved.push_back(path);
        }
    }

    Rvo::ErrorCode::type logAnnotation(const std::string& annotation, const std::int64_t messageId,
                                       const std::int64_t protocolHandle) override {
        Arguments(annotation, messageId, protocolHandle);
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    Rvo::ErrorCode::type resetPhone(const std::int64_t deviceHandle, const std::int32_t resetTimeout) override {
        Arguments(deviceHandle, resetTimeout);
        // The device keeps its state and no notification is sent. A test that wants a reset to
        // show calls DisconnectDevice and ReconnectDevice.
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    State& m_State;
};

// Serves the diag channel of one device. The data lives in State and not here, so the simulator's
// inspecting methods see it too.
struct ServiceBusSim::State::DiagHandler : Rvo::DiagServiceNull {
    DiagHandler(State& state, std::int64_t device) : m_State(state), m_Device(device) {}

    // Creates the entry on first use. The caller must hold lock.
    DiagDevice& Device() { return m_State.diag[m_Device]; }

    // Needs lock held. The reference stays valid until the queue is removed; an unknown name ends
    // the call with an application exception.
    Queue& QueueOf(const std::string& name) {
        auto& queues = Device().queues;
        const auto found = queues.find(name);
        if (found == queues.end()) {
            throw MakeAppException(kInvalidParameters, "no data queue '" + name + "'");
        }
        return found->second;
    }

    Rvo::ErrorCode::type initializeServiceWithOptions(const Rvo::DiagConnectionOptions& options) override {
        Arguments(options);
        return m_State.KeepOptions([&] { Device().options = options; });
    }

    Rvo::ErrorCode::type destroyService() override {
        // Only the options go. Queues and pending responses stay as they are.
        return m_State.KeepOptions([&] { Device().options.reset(); });
    }

    RawAnswer Answer(const std::string& request) {
        RawResponder responder;
        {
            std::lock_guard guard(m_State.lock);
            // The responder is copied and called without the lock, because it may call back into
            // the bus: the handset asks for DataQueues and may call DisconnectDevice, and both
            // take this lock.
            responder = m_State.responder;
        }
        if (!responder) {
            // Without a responder the request comes back as its own answer.
            return RawAnswer{kNoError, request, true, std::nullopt};
        }
        return responder(m_Device, request);
    }

    static Rvo::DiagPacket PacketOf(const RawAnswer& answer) {
        Rvo::DiagPacket packet;
        packet.__set_errorCode(static_cast<Rvo::ErrorCode::type>(answer.errorCode));
        // With withPayload false the payload field is left unset, which is not the same as an
        // empty payload.
        if (answer.withPayload) {
            packet.__set_binaryPayload(answer.payload);
        }
        return packet;
    }

    void sendRawRequest(Rvo::DiagPacket& packet, const std::string& request, const Rvo::DiagReturns& returnConfig,
                        const std::int32_t timeout) override {
        // The return settings and the timeout are recorded but not applied. How long the call
        // takes depends on the responder and on scripted delays.
        Arguments(Hex(request), returnConfig, timeout);
        const RawAnswer answer = Answer(request);
        if (answer.exception) {
            throw *answer.exception;
        }
        packet = PacketOf(answer);
    }

    // The answer is worked out at once and stored under a new transaction id. The client learns of
    // it through the note, which ServeConnection sends according to the delivery mode, and fetches
    // it with getResponseAsync.
    std::int64_t sendRawRequestAsync(const std::string& request) override {
        Arguments(Hex(request));
        const RawAnswer answer = Answer(request);
        if (answer.exception) {
            throw *answer.exception;
        }
        std::lock_guard guard(m_State.lock);
        const std::int64_t transaction = m_State.nextTransaction++;
        DiagDevice& device = Device();
        device.pending[transaction] = PacketOf(answer);
        // Before initialisation, or after destroyService, there are no options and the note
        // carries protocol handle 0.
        const std::int64_t protocol = device.options ? device.options->protocolHandle : 0;
        if (t_Notes != nullptr) {
            t_Notes->push_back(AsyncNote{protocol, transaction});
        }
        return transaction;
    }

    void getResponseAsync(Rvo::DiagPacket& packet, const std::int64_t transactionId,
                          const Rvo::DiagReturns& returnConfig, const std::int32_t timeout) override {
        Arguments(transactionId, returnConfig, timeout);
        std::lock_guard guard(m_State.lock);
        auto& pending = Device().pending;
        const auto found = pending.find(transactionId);
        // An unknown or already fetched transaction gets the timeout code immediately; the timeout
        // argument is not waited out.
        if (found == pending.end()) {
            packet = Rvo::DiagPacket();
            packet.__set_errorCode(static_cast<Rvo::ErrorCode::type>(kTimeout));
            return;
        }
        packet = found->second;
        // A response can be fetched once. Its removal is also what PendingAsyncResponses, and
        // through it the handset's worker, watches for.
        pending.erase(found);
    }

    Rvo::ErrorCode::type createDataQueue(const std::string& queueName, const Rvo::DiagPacketFilter& filter,
                                         const Rvo::DiagReturnConfig& returnConfig) override {
        Arguments(queueName, filter, returnConfig);
        std::lock_guard guard(m_State.lock);
        Queue queue;
        queue.filters.push_back(filter);
        queue.configuration = returnConfig;
        // Creating a queue under a name in use replaces it, and its filters and waiting packets
        // are gone.
        Device().queues[queueName] = std::move(queue);
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    Rvo::ErrorCode::type removeDataQueue(const std::string& queueName) override {
        Arguments(queueName);
        std::lock_guard guard(m_State.lock);
        // Called for its exception: an unknown name must be refused, whereas erase would silently
        // do nothing.
        QueueOf(queueName);
        Device().queues.erase(queueName);
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    void getDataQueueItems(std::vector<Rvo::DiagPacket>& packets, const std::string& queueName,
                           const std::int32_t count, const std::int32_t timeout) override {
        Arguments(queueName, count, timeout);
        std::lock_guard guard(m_State.lock);
        Queue& queue = QueueOf(queueName);
        packets.clear();
        // Hands out the oldest packets first and does not wait for more. With five queued and a
        // count of 3, one call gets three and the next gets two; a count of zero or less gets
        // none.
        while (static_cast<std::int32_t>(packets.size()) < count && !queue.packets.empty()) {
            packets.push_back(queue.packets.front());
            queue.packets.pop_front();
        }
    }

    Rvo::ErrorCode::type addDataQueueFilter(const std::string& queueName,
                                            const Rvo::DiagPacketFilter& filter) override {
        Arguments(queueName, filter);
        std::lock_guard guard(m_State.lock);
        QueueOf(queueName).filters.push_back(filter);
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    Rvo::ErrorCode::type removeDataQueueFilter(const std::string& queueName,
                                               const Rvo::DiagPacketFilter& filter) override {
        Arguments(queueName, filter);
        std::lock_guard guard(m_State.lock);
        auto& filters = QueueOf(queueName).filters;
        // Removes the first equal filter only, so one that was added twice stays in force once. A
        // filter that is not there is no error.
        const auto found = std::find(filters.begin(), filters.end(), filter);
        if (found != filters.end()) {
            filters.erase(found);
        }
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    Rvo::ErrorCode::type setLoggingMask(const std::string& maskFileContent, const std::int32_t format) override {
        // The transcript shows the size only; LoggingMask returns the content.
        Arguments(maskFileContent.size(), format);
        std::lock_guard guard(m_State.lock);
        Device().loggingMask = maskFileContent;
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    Rvo::PakrinState::type getPakrinState() override {
        std::lock_guard guard(m_State.lock);
        return static_cast<Rvo::PakrinState::type>(m_State.pakrinState);
    }

    void loadPakrinFile(const std::string& pathName) override { Arguments(pathName); }

    State& m_State;
    std::int64_t m_Device;
};

// Serves the configuration channel of one device, with its data kept in State in the same way as
// the diag handler's.
struct ServiceBusSim::State::ConfigHandler : Rvo::DeviceConfigServiceNull {
    ConfigHandler(State& state, std::int64_t device) : m_State(state), m_Device(device) {}

    // Same rule as in the diag handler: lock must be held, and the entry is created on first use.
    ConfigDevice& Device() { return m_State.config[m_Device]; }

    Rvo::ErrorCode::type initializeServiceWithOptions(const Rvo::DeviceConfigConnectionOptions& options) override {
        Arguments(options);
        return m_State.KeepOptions([&] { Device().options = options; });
    }

    Rvo::ErrorCode::type destroyService() override {
        return m_State.KeepOptions([&] { Device().options.reset(); });
    }

    void getLastError(Rvo::ErrorType& error) override {
        error.errorCode = Rvo::ErrorCode::DEVICE_NO_ERROR;
        error.errorString.clear();
    }

    void backupToXnvk(std::string& backup, const std::string& /*serviceProgrammingCode*/,
                      const bool resetUponCompletion, const std::int32_t resetTimeout,
                      const std::string& filterFileContents) override {
        // The code parameter is shown as "***" to keep it out of the transcript, and file contents
        // appear as a size.
        Arguments("***", resetUponCompletion, resetTimeout, filterFileContents.size());
        std::lock_guard guard(m_State.lock);
        backup = m_State.backupText;
    }

    Rvo::ErrorCode::type restoreFromXnvk(const std::string& xnvkFileContents,
                                         const std::string& /*serviceProgrammingCode*/, const bool allowEsnMismatch,
                                         const bool resetUponCompletion, const std::int32_t resetTimeout,
                                         const std::string& filterFileContents) override {
        Arguments(xnvkFileContents.size(), "***", allowEsnMismatch, resetUponCompletion, resetTimeout,
                  filterFileContents.size());
        std::lock_guard guard(m_State.lock);
        // Stored for RestoredText and not parsed; item values stay unchanged.
        Device().restored = xnvkFileContents;
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    bool nvIsItemSupported(const std::string& item, const std::int32_t subscriptionId) override {
        Arguments(item, subscriptionId);
        std::lock_guard guard(m_State.lock);
        return Device().nv.count(item) != 0;
    }

    void nvReadItem(Rvo::NvData& data, const std::string& item, const std::int32_t subscriptionId,
                    const std::int8_t index, const Rvo::NvReturns& returnConfig) override {
        // The index is an 8-bit integer and would print as a character without the cast. Index and
        // subscription are recorded but do not affect which value is read.
        Arguments(item, subscriptionId, static_cast<int>(index), returnConfig);
        std::lock_guard guard(m_State.lock);
        const auto& nv = Device().nv;
        const auto found = nv.find(item);
        data = Rvo::NvData();
        if (found == nv.end()) {
            // An unknown item is reported inside the result and not as an exception, so the call
            // itself succeeds.
            data.errorCode = static_cast<Rvo::ErrorCode::type>(kInvalidParameters);
            return;
        }
        data.errorCode = Rvo::ErrorCode::DEVICE_NO_ERROR;
        data.__set_parsedJson(found->second);
    }

    Rvo::ErrorCode::type nvSetItem(const std::string& item, const std::string& valueList,
                                   const std::int32_t subscriptionId) override {
        Arguments(item, valueList, subscriptionId);
        std::lock_guard guard(m_State.lock);
        // Creates the item or overwrites it. The text is kept as given, and nvReadItem later
        // returns it as parsed JSON.
        Device().nv[item] = valueList;
        return Rvo::ErrorCode::DEVICE_NO_ERROR;
    }

    void nvGetAllItems(std::vector<Rvo::NvItem>& items) override {
        std::lock_guard guard(m_State.lock);
        items.clear();
        for (const auto& [name, json] : Device().nv) {
            Rvo::NvItem item;
            // Only names are listed; a client reads the values one by one.
            item.__set_name(name);
            items.push_back(item);
        }
    }

    void nvGetItemDefinition(std::string& definition, const std::string& item) override {
        Arguments(item);
        definition = "definition of " + item;
    }

    State& m_State;
    std::int64_t m_Device;
};

std::shared_ptr<TProcessor> ServiceBusSim::State::ChannelFor(const std::string& service, std::int64_t device,
                                                             std::string& name) {
    std::lock_guard guard(lock);
    // Returns null and leaves name untouched for an unknown device or service.
    if (!DeviceKnown(device) || (service != kDiagServiceName && service != kDeviceConfigServiceName)) {
        return nullptr;
    }
    name = service + "#" + std::to_string(device);
    // The first request for a device and service creates the processor and later ones get the
    // same. It stays registered when the device list changes.
    auto& processor = channels[name];
    if (!processor) {
        if (service == kDiagServiceName) {
            processor = std::make_shared<Rvo::DiagServiceProcessor>(std::make_shared<DiagHandler>(*this, device));
        } else {
            processor = std::make_shared<Rvo::DeviceConfigServiceProcessor>(
                std::make_shared<ConfigHandler>(*this, device));
        }
    }
    return processor;
}

// ---------------------------------------------------------------------------

ServiceBusSim::ServiceBusSim() : ServiceBusSim(Options{}) {}

// Sets up the handlers and default build information but opens no socket; that waits for Start.
// The registration processor is kept outside channels so that it cannot be reached through the
// application port.
ServiceBusSim::ServiceBusSim(Options options) : m_State(std::make_shared<State>(options)) {
    m_State->registration =
        std::make_shared<Rvo::WenkServiceProcessor>(std::make_shared<State::RegistrationHandler>(*m_State));
    m_State->channels[kDeviceManagerChannel] =
        std::make_shared<Rvo::DeviceManagerProcessor>(std::make_shared<State::DeviceManagerHandler>(*m_State));
    Rvo::BuildInfo build;
    build.__set_hxmRevision("HXM.SIM.1");
    build.__set_mobileModelId("4242");
    build.__set_mobileSoftwareRevision("SIM.1.0.0");
    build.__set_mobileModelName("KORA-SIM-PHONE");
    m_State->build = build;
}

ServiceBusSim::~ServiceBusSim() {
    Stop();
}

void ServiceBusSim::Start() {
    // Collects threads left over when a ServerGone fault shut the simulator down from within. On a
    // simulator that is still running this would wait for accept loops that do not end, so Stop
    // must come first.
    m_State->JoinAll();
    m_State->StartRegistration();
}

// May be called repeatedly. It ends connections and threads, but devices, queues, faults and the
// transcript stay. It joins threads, so it must not be called from a raw responder or another
// simulator thread.
void ServiceBusSim::Stop() {
    m_State->Shutdown();
    m_State->JoinAll();
    std::lock_guard guard(m_State->callbackLock);
    m_State->callback.reset();
}

// Only the registration port listens again afterwards. The application and callback ports return,
// with the same numbers, at the next registration or BindApplicationPorts.
void ServiceBusSim::Restart() {
    Stop();
    Start();
}

int ServiceBusSim::RegistrationPort() const {
    std::lock_guard guard(m_State->listenLock);
    return m_State->registrationPort;
}

int ServiceBusSim::ApplicationPort() const {
    return m_State->applicationPort;
}

bool ServiceBusSim::BindApplicationPorts() {
    // Useful before a client has registered, but only after Start: while running is false, the
    // accept loops end at once and close the listeners again.
    return m_State->EnsureApplicationPorts();
}

void ServiceBusSim::SetRegistrationAnswer(std::optional<std::int32_t> answer) {
    std::lock_guard guard(m_State->lock);
    m_State->registrationAnswer = answer;
}

void ServiceBusSim::SetDevices(std::vector<Rvo::DeviceInfo> devices) {
    std::lock_guard guard(m_State->lock);
    // Replaces the list without notifying the client. Channels and stored data of earlier devices
    // are kept.
    m_State->devices = std::move(devices);
}

std::vector<Rvo::DeviceInfo> ServiceBusSim::Devices() const {
    std::lock_guard guard(m_State->lock);
    return m_State->devices;
}

// Builds a device but does not add it; SetDevices does that. Handle 5 with diag protocol 10 gives
// the serial number "SIM5", a diag protocol 10 and a second protocol 11, so the caller should
// leave the next handle free.
Rvo::DeviceInfo ServiceBusSim::MakeDevice(std::int64_t deviceHandle, const std::string& description,
                                          std::int64_t diagProtocolHandle, const std::string& diagDescription,
                                          std::int32_t connectionType) {
    Rvo::DeviceInfo device;
    device.deviceHandle = deviceHandle;
    device.description = description;
    device.serialNumber = "SIM" + std::to_string(deviceHandle);
    for (const bool diag : {true, false}) {
        Rvo::ProtocolInfo protocol;
        protocol.protocolHandle = diag ? diagProtocolHandle : diagProtocolHandle + 1;
        protocol.deviceHandle = deviceHandle;
        protocol.description = diag ? diagDescription : description + " messaging";
        protocol.protocolType = diag ? Rvo::ProtocolType::PROT_DIAG : Rvo::ProtocolType::PROT_XEPI;
        protocol.connectionType = static_cast<Rvo::ConnectionType::type>(connectionType);
        protocol.connectionStatus = Rvo::OpenProp::OPEN_READ_WRITE;
        protocol.shareStatus = Rvo::OpenProp::OPEN_READ_WRITE;
        protocol.protocolState = Rvo::ProtocolState::STATE_AVAILABLE;
        device.protocols.push_back(protocol);
    }
    device.services = {kDiagServiceName, kDeviceConfigServiceName};
    return device;
}

void ServiceBusSim::DisconnectDevice(std::int64_t deviceHandle) {
    m_State->SetDeviceState(deviceHandle, false);
}

void ServiceBusSim::ReconnectDevice(std::int64_t deviceHandle) {
    m_State->SetDeviceState(deviceHandle, true);
}

void ServiceBusSim::SetRawResponder(RawResponder responder) {
    std::lock_guard guard(m_State->lock);
    // An empty responder brings back the echo. A request already being answered goes on with the
    // copy it took.
    m_State->responder = std::move(responder);
}

void ServiceBusSim::SetMethodFault(const std::string& key, MethodFault fault) {
    std::lock_guard guard(m_State->lock);
    // Replaces an earlier fault under the same key together with what was left of its count.
    m_State->faults[key] = std::move(fault);
}

void ServiceBusSim::ClearFaults() {
    std::lock_guard guard(m_State->lock);
    m_State->faults.clear();
}

void ServiceBusSim::SetAsyncDelivery(AsyncDelivery delivery, int aheadMs) {
    std::lock_guard guard(m_State->lock);
    m_State->delivery = delivery;
    // The waiting time matters in AheadOfReply mode only.
    m_State->aheadMs = aheadMs;
}

std::size_t ServiceBusSim::ReleaseHeldAsync(bool reverse) {
    std::vector<State::AsyncNote> notes;
    {
        std::lock_guard guard(m_State->lock);
        // Swapped out under the lock and sent without it, so requests can add new held notes
        // meanwhile and each note is released once.
        notes.swap(m_State->held);
    }
    if (reverse) {
        std::reverse(notes.begin(), notes.end());
    }
    m_State->SendNotes(notes);
    // Counts the notes released, whether or not a callback connection took them.
    return notes.size();
}

void ServiceBusSim::InjectPacket(std::int64_t deviceHandle, const std::string& payload) {
    InjectPacket(deviceHandle, ClassifyPacket(payload), payload);
}

// Puts the packet into each queue of the device with a matching filter, then notifies once per
// queue. A packet no filter takes is dropped. Passing kind directly allows payloads that
// ClassifyPacket does not recognise.
void ServiceBusSim::InjectPacket(std::int64_t deviceHandle, const PacketClass& kind, const std::string& payload) {
    std::vector<std::pair<std::string, std::int32_t>> updated;
    {
        std::lock_guard guard(m_State->lock);
        auto& device = m_State->diag[deviceHandle];
        for (auto& [name, queue] : device.queues) {
            const bool takes = std::any_of(queue.filters.begin(), queue.filters.end(),
                                           [&](const Rvo::DiagPacketFilter& f) { return FilterTakes(f, kind); });
            if (!takes) {
                continue;
            }
            Rvo::DiagPacket packet;
            packet.__set_errorCode(Rvo::ErrorCode::DEVICE_NO_ERROR);
            packet.__set_binaryPayload(payload);
            queue.packets.push_back(packet);
            // The size is taken after the push, so the first packet in a queue is announced with
            // 1.
            updated.emplace_back(name, static_cast<std::int32_t>(queue.packets.size()));
        }
    }
    // Notifications go out after the lock is released, since the client may answer them by
    // fetching items, which needs that lock.
    for (const auto& [name, size] : updated) {
        NotifyDataQueueUpdated(name, size);
    }
}

std::vector<ServiceBusSim::QueueState> ServiceBusSim::DataQueues(std::int64_t deviceHandle) const {
    std::lock_guard guard(m_State->lock);
    std::vector<QueueState> out;
    const auto found = m_State->diag.find(deviceHandle);
    if (found == m_State->diag.end()) {
        return out;
    }
    for (const auto& [name, queue] : found->second.queues) {
        // Filters and settings are copied, so the caller holds a snapshot that later calls do not
        // change.
        out.push_back(QueueState{name, queue.filters, queue.configuration, queue.packets.size()});
    }
    return out;
}

std::optional<Rvo::DiagConnectionOptions> ServiceBusSim::DiagOptions(std::int64_t deviceHandle) const {
    std::lock_guard guard(m_State->lock);
    const auto found = m_State->diag.find(deviceHandle);
    return found == m_State->diag.end() ? std::nullopt : found->second.options;
}

std::optional<Rvo::DeviceConfigConnectionOptions> ServiceBusSim::DeviceConfigOptions(
    std::int64_t deviceHandle) const {
    std::lock_guard guard(m_State->lock);
    const auto found = m_State->config.find(deviceHandle);
    return found == m_State->config.end() ? std::nullopt : found->second.options;
}

void ServiceBusSim::SetNvItem(std::int64_t deviceHandle, const std::string& item, const std::string& json) {
    std::lock_guard guard(m_State->lock);
    // Works for a handle that SetDevices has not listed; the entry is created on first use.
    m_State->config[deviceHandle].nv[item] = json;
}

// Gives nullopt for an unknown device and for an unknown item alike.
std::optional<std::string> ServiceBusSim::NvItem(std::int64_t deviceHandle, const std::string& item) const {
    std::lock_guard guard(m_State->lock);
    const auto device = m_State->config.find(deviceHandle);
    if (device == m_State->config.end()) {
        return std::nullopt;
    }
    const auto found = device->second.nv.find(item);
    return found == device->second.nv.end() ? std::nullopt : std::optional<std::string>(found->second);
}

void ServiceBusSim::SetBackupText(const std::string& text) {
    std::lock_guard guard(m_State->lock);
    m_State->backupText = text;
}

std::string ServiceBusSim::RestoredText(std::int64_t deviceHandle) const {
    std::lock_guard guard(m_State->lock);
    const auto found = m_State->config.find(deviceHandle);
    // An empty string can mean an unknown device, no restore yet, or a restore with empty content.
    return found == m_State->config.end() ? std::string() : found->second.restored;
}

std::string ServiceBusSim::LoggingMask(std::int64_t deviceHandle) const {
    std::lock_guard guard(m_State->lock);
    const auto found = m_State->diag.find(deviceHandle);
    return found == m_State->diag.end() ? std::string() : found->second.loggingMask;
}

void ServiceBusSim::SetPakrinState(std::int32_t state) {
    std::lock_guard guard(m_State->lock);
    m_State->pakrinState = state;
}

void ServiceBusSim::SetBuildInfo(const Rvo::BuildInfo& build) {
    std::lock_guard guard(m_State->lock);
    m_State->build = build;
}

bool ServiceBusSim::WaitForCallbackConnection(std::chrono::milliseconds timeout) {
    std::unique_lock guard(m_State->callbackLock);
    // Returns at once when a connection is already there, and false when the time runs out. The
    // condition looks at the pointer, so a connection that has come and gone does not count.
    return m_State->callbackArrived.wait_for(guard, timeout, [&] { return m_State->callback != nullptr; });
}

bool ServiceBusSim::HasCallbackConnection() const {
    std::lock_guard guard(m_State->callbackLock);
    return m_State->callback != nullptr;
}

void ServiceBusSim::DropCallbackConnection() {
    std::shared_ptr<State::Connection> connection;
    {
        std::lock_guard guard(m_State->callbackLock);
        connection = m_State->callback;
    }
    if (connection) {
        // Only shuts the socket down. The reading thread clears the pointer a little later, so
        // HasCallbackConnection can still be true right after this call.
        State::EndConnection(*connection);
    }
}

bool ServiceBusSim::Notify(const std::function<void(Rvo::ClientCallbackClient&)>& send,
                           const std::string& arguments) {
    return m_State->Notify(send, arguments);
}

// Sends the ids as given and stores no response, so a test can announce a transaction that does
// not exist.
bool ServiceBusSim::NotifyAsyncResponse(std::int64_t protocolHandle, std::int64_t transactionId) {
    return m_State->Notify([&](Rvo::ClientCallbackClient& c) { c.onAsyncResponse(protocolHandle, transactionId); },
                           Join(protocolHandle, transactionId));
}

std::int64_t ServiceBusSim::InjectAsyncResponse(std::int64_t deviceHandle, const std::string& payload) {
    std::int64_t transaction = 0;
    std::int64_t protocol = 0;
    {
        std::lock_guard guard(m_State->lock);
        transaction = m_State->nextTransaction++;
        auto& device = m_State->diag[deviceHandle];
        Rvo::DiagPacket packet;
        packet.__set_errorCode(static_cast<Rvo::ErrorCode::type>(kNoError));
        packet.__set_binaryPayload(payload);
        // Stored before the notification goes out, because the client may come to fetch the
        // response as soon as it hears of it.
        device.pending[transaction] = packet;
        protocol = device.options ? device.options->protocolHandle : 0;
    }
    NotifyAsyncResponse(protocol, transaction);
    // The id is returned even if no callback connection took the notification; the response then
    // stays pending.
    return transaction;
}

std::size_t ServiceBusSim::PendingAsyncResponses(std::int64_t deviceHandle) const {
    std::lock_guard guard(m_State->lock);
    const auto found = m_State->diag.find(deviceHandle);
    return found != m_State->diag.end() ? found->second.pending.size() : 0;
}

// The size is sent as given and is not compared with the queue, so a test may announce an update
// that did not happen.
bool ServiceBusSim::NotifyDataQueueUpdated(const std::string& queueName, std::int32_t size) {
    return m_State->Notify([&](Rvo::ClientCallbackClient& c) { c.onDataQueueUpdated(queueName, size); },
                           Join(queueName, size));
}

bool ServiceBusSim::SendCallbackBytes(const std::string& bytes) {
    // The bytes go out unchecked, so a test can send malformed messages. The transcript shows only
    // how many there were.
    const bool sent = m_State->SendBytes(bytes);
    m_State->Record(std::string(sent ? "-> " : "-> (not sent) ") + "raw " + std::to_string(bytes.size()) + " bytes");
    return sent;
}

std::vector<std::string> ServiceBusSim::Transcript() const {
    std::lock_guard guard(m_State->transcriptLock);
    return m_State->transcript;
}

void ServiceBusSim::ClearTranscript() {
    std::lock_guard guard(m_State->transcriptLock);
    m_State->transcript.clear();
}

// Counts lines that contain the text, each once however often it occurs there. An empty text
// matches every line.
std::size_t ServiceBusSim::CountTranscript(const std::string& part) const {
    std::lock_guard guard(m_State->transcriptLock);
    return static_cast<std::size_t>(std::count_if(m_State->transcript.begin(), m_State->transcript.end(),
                                                  [&](const std::string& line) { return line.find(part) != std::string::npos; }));
}

// Lines recorded before the call count too, so the result can be true at once. To wait for
// something new, clear the transcript before setting it off or raise count.
bool ServiceBusSim::WaitForTranscript(const std::string& part, std::chrono::milliseconds timeout,
                                      std::size_t count) const {
    std::unique_lock guard(m_State->transcriptLock);
    return m_State->transcriptGrew.wait_for(guard, timeout, [&] {
        return static_cast<std::size_t>(std::count_if(m_State->transcript.begin(), m_State->transcript.end(),
                                                      [&](const std::string& line) {
                                                          return line.find(part) != std::string::npos;
                                                      })) >= count;
    });
}

std::size_t ServiceBusSim::ApplicationConnections() const {
    // The total of connections accepted so far, not of those open now; a restart does not reset
    // it.
    return m_State->applicationConnections;
}

}  // namespace kora::sim
