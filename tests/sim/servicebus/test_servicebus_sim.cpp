// The service-bus simulator from the wire: registration and its ports,
// channels, the diagnostic service's queues and asynchronous answers with
// their notifications, the device states, the reply faults byte for byte,
// the server going and coming back, and the transcript. Requests are made
// with the generated clients or as raw bytes; nothing of the client under
// test is used.
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <thread>
#include <memory>
#include <string>
#include <vector>

#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "DeviceManager.h"
#include "DiagService.h"
#include "ServiceBusProtocol.h"
#include "WenkService.h"
#include "kora_sim/servicebus_sim.h"
#include "servicebus_test/wire.h"

namespace {

using kora::sim::AsyncDelivery;
using kora::sim::MethodFault;
using kora::sim::PacketClass;
using kora::sim::ReplyFault;
using kora::sim::ServiceBusSim;

// --- raw sockets

int Connect(int port) {
    // A refused connection is an ordinary result here: it comes back as -1, and tests that expect
    // a dead port check for that value.
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(static_cast<std::uint16_t>(port));
    if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Owns one descriptor, or -1 if the connection failed. Copying is ruled out because two
// destructors would close the same number. Receive reads straight from the socket and does not
// look at bytes that Message has kept, so after Message a following message may already be out of
// its reach.
struct Socket {
    explicit Socket(int port) : fd(Connect(port)) {}
    ~Socket() {
        if (fd >= 0) {
            ::close(fd);
        }
    }
    Socket(const Socket&) = delete;
    Socket& operator=(const Socket&) = delete;

    // MSG_NOSIGNAL turns a peer that has gone into an error result, where a signal would end the
    // test process. A failed assertion leaves just this method, and the caller goes on.
    void Send(const std::string& bytes) const { ASSERT_EQ(::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size())); }
    // Whatever arrives within `timeoutMs` of quiet, up to `at least` bytes.
    std::string Receive(int timeoutMs, std::size_t atLeast = 1) const {
        std::string bytes;
        for (;;) {
            pollfd ready{fd, POLLIN, 0};
            // The wait starts again for each chunk, so the timeout bounds the silence and not the
            // whole call. Silence returns what has been gathered, possibly nothing, and leaves
            // closed as it was.
            if (::poll(&ready, 1, timeoutMs) != 1) {
                return bytes;
            }
            char buffer[4096];
            const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
            if (n <= 0) {
                // End of stream or a receive error. This flag is how a test tells a closed
                // connection from one that is open but silent, as both can give no bytes.
                closed = true;
                return bytes;
            }
            bytes.append(buffer, static_cast<std::size_t>(n));
            if (bytes.size() >= atLeast) {
                // Enough has arrived, but more may follow, so reading goes on until 50 ms of
                // quiet. With a timeout of 300 and the default of 1 byte, a silent server costs
                // 300 ms and an answering one about 50 ms after its last chunk.
                timeoutMs = 50;
            }
        }
    }
    // The next whole message (bytes after it are kept for the next call), or
    // nullopt.
    std::optional<sbtest::WireMessage> Message(int timeoutMs) const {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            // Parsing is tried before the socket is read, so a message left over from an earlier
            // call is returned at once. An error is taken to mean that bytes are still missing:
            // nothing is removed from pending, and the next round tries again with more. Bytes
            // that can never form a message thus end as nullopt at the deadline.
            try {
                std::size_t used = 0;
                sbtest::WireMessage message = sbtest::ReadMessage(pending, &used);
                pending.erase(0, used);
                return message;
            } catch (const sbtest::WireError&) {
            }
            // Checked after the parse, so a message that arrived just before the close or the
            // deadline is still delivered.
            if (closed || std::chrono::steady_clock::now() >= end) {
                return std::nullopt;
            }
            pollfd ready{fd, POLLIN, 0};
            // Waits in slices of 20 ms, so that the deadline is overrun by little when nothing
            // comes.
            if (::poll(&ready, 1, 20) == 1) {
                char buffer[4096];
                const ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
                if (n <= 0) {
                    closed = true;
                } else {
                    pending.append(buffer, static_cast<std::size_t>(n));
                }
            }
        }
    }

    int fd;
    // Set once receiving gives nothing or fails, and not reset afterwards. It is mutable, like
    // pending, because the reading methods are const.
    mutable bool closed = false;
    mutable std::string pending;
};

// The bytes a generated client writes for one call.
template <class Client, class Call>
std::string CallBytes(const std::string& channel, Call call) {
    // The client writes into memory, so there is no server to answer. The call passed in should be
    // the send half of a method, such as send_getDeviceList: a full call would go on to read a
    // reply from this same buffer.
    auto buffer = std::make_shared<apache::thrift::transport::TMemoryBuffer>();
    auto protocol = std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(
        ServiceBus::MakeBinaryProtocol(buffer), channel);
    Client client(protocol);
    call(client);
    return buffer->getBufferAsString();
}

// A generated client on a real connection.
template <class Client>
struct Connected {
    // Connects while being constructed, so a refused port shows as an exception from here. A reply
    // that takes longer than 2 seconds makes the call throw.
    Connected(int port, const std::string& channel)
        : socket(std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", port)) {
        socket->setRecvTimeout(2000);
        auto transport = std::make_shared<apache::thrift::transport::TBufferedTransport>(socket);
        transport->open();
        protocol = ServiceBus::MakeBinaryProtocol(transport);
        client = std::make_unique<Client>(std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(protocol, channel));
    }
    // Gives a client for another channel over the same connection. It shares the protocol object,
    // so its calls must not overlap with those of the other clients on it, and it keeps the
    // connection alive by itself.
    template <class Other>
    std::unique_ptr<Other> On(const std::string& channel) {
        return std::make_unique<Other>(std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(protocol, channel));
    }
    std::shared_ptr<apache::thrift::transport::TSocket> socket;
    std::shared_ptr<apache::thrift::protocol::TProtocol> protocol;
    std::unique_ptr<Client> client;
};

// Starts a simulator with two devices for each test. Device 7 has protocol handle 9, the number
// that later turns up in notifications; device 8 is the one listed with a TCP connection.
class SimTest : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Sim.SetDevices({ServiceBusSim::MakeDevice(7, "phone", 9, "diag (COM3)"),
                          ServiceBusSim::MakeDevice(8, "tcp phone", 19, "diag over tcp", 1)});
        m_Sim.Start();
    }

    // Registers over a connection that is closed again on return. The result is passed on
    // unchecked, so it may also be one of the answers that are not ports.
    int Register() {
        Connected<Rvo::WenkServiceClient> registration(m_Sim.RegistrationPort(), "WENK Service");
        return registration.client->registerClient("tester");
    }

    ServiceBusSim m_Sim;

    // A registered client with its callback connection and the diagnostic
    // service of device 7.
    struct DiagSession {
        explicit DiagSession(SimTest& test)
            : port(test.Register()), callback(port + 1), manager(port, "Device Manager") {
            manager.client->createService(channel, "Diag Service", 7);
            diag = manager.On<Rvo::DiagServiceClient>(channel);
        }
        // The order of these members is the order of the steps: registering yields the port, the
        // callback connects to the port above it, and then the manager connects. Moving port below
        // the other two would have them use a value not yet set.
        int port;
        Socket callback;
        Connected<Rvo::DeviceManagerClient> manager;
        std::string channel;
        std::unique_ptr<Rvo::DiagServiceClient> diag;
    };
};

TEST_F(SimTest, RegistrationAnswersAPortPairBoundBeforeTheAnswer) {
    // There is no application port until the first client registers.
    EXPECT_EQ(m_Sim.ApplicationPort(), 0);
    const int port = Register();
    EXPECT_EQ(port, m_Sim.ApplicationPort());
    // Connecting straight after the answer, with no retry, is what shows that both ports were
    // listening by then.
    Socket application(port);
    Socket callback(port + 1);
    EXPECT_GE(application.fd, 0);
    EXPECT_GE(callback.fd, 0);
    EXPECT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(2)));
    EXPECT_EQ(Register(), port);  // the same pair again
    // The simulator hands out the configured number as it is: a negative one, zero, and one too
    // large for a port.
    for (const std::int32_t answer : {-2, 0, 70000}) {
        m_Sim.SetRegistrationAnswer(answer);
        EXPECT_EQ(Register(), answer);
    }
    // Two registrations with the real port and three with configured answers make five.
    EXPECT_EQ(m_Sim.CountTranscript("WENK Service:registerClient(tester)"), 5u);
}

TEST_F(SimTest, ChannelsAreNamedWithoutAColonAndOnlyForKnownDevicesAndServices) {
    const int port = Register();
    Connected<Rvo::DeviceManagerClient> manager(port, "Device Manager");
    std::string channel;
    manager.client->createService(channel, "Diag Service", 7);
    EXPECT_EQ(channel, "Diag Service#7");
    manager.client->createService(channel, "Device Config Service", 8);
    EXPECT_EQ(channel, "Device Config Service#8");
    // The multiplexed protocol puts a colon between channel and method name, so a colon inside the
    // channel would make the split ambiguous.
    EXPECT_EQ(channel.find(':'), std::string::npos);
    try {
        manager.client->createService(channel, "Diag Service", 99);
        FAIL();
    } catch (const Rvo::AppException& error) {
        // The manager reports its own failures as a declared exception with a code: 4 for the
        // unknown device 99, and 2 below for an unknown service on a known device. FAIL is reached
        // just when nothing was thrown.
        EXPECT_EQ(static_cast<int>(error.errorCode), 4);
    }
    try {
        manager.client->createService(channel, "Other Service", 7);
        FAIL();
    } catch (const Rvo::AppException& error) {
        EXPECT_EQ(static_cast<int>(error.errorCode), 2);
    }
    std::vector<Rvo::DeviceInfo> devices;
    manager.client->getDeviceList(devices);
    ASSERT_EQ(devices.size(), 2u);
    EXPECT_EQ(devices[1].protocols[0].connectionType, Rvo::ConnectionType::CONNECT_TCP);
    // A channel the server never handed out.
    auto unknown = manager.On<Rvo::DiagServiceClient>("Diag Service#8x");
    // An unknown channel fails one level lower than an unknown device: there is no service to
    // declare an exception, so the protocol's general one arrives.
    EXPECT_THROW(unknown->destroyService(), apache::thrift::TApplicationException);
}

// Ids are read low byte first: 75 13 gives 0x1375, and BC 0B gives 0x0BBC, which is 3004. The
// packet starting with 98 carries a log packet after 8 bytes, and that inner packet decides the
// result. For the events, the low 12 bits of 0x8005 and 0xE123 give 5 and 0x123. What is unknown,
// too short or empty gives type -1 and no ids.
TEST(SimPackets, ClassificationByFirstByte) {
    struct Case {
        // Given with explicit lengths where the bytes include zeros, as a plain literal would end
        // at the first one.
        std::string payload;
        std::int32_t type;
        std::vector<std::uint16_t> ids;
    } cases[] = {
        {std::string("\x10\x00\x0C\x00\x0C\x00\x75\x13", 8), 0, {0x1375}},
        {std::string("\x10\x00\x0C\x00\x0C\x00\x75", 7), -1, {}},  // too short
        {std::string("\x98\x01\x00\x00\x00\x00\x00\x00\x10\x00\x0C\x00\x0C\x00\xC0\xB0", 16), 0, {0xB0C0}},
        {std::string("\x79\x00\x00\x00", 4) + std::string(8, '\0') + std::string("\x01\x00\xBC\x0B", 4), 3, {3004}},
        // Two events: 5 without payload, 0x123 with a length byte and 2 bytes.
        {std::string("\x60\x09\x00\x05\x80\x34\x12\x23\xE1\x34\x12\x02\xAA\xBB", 14), 1, {5, 0x123}},
        {std::string("\x60\x00\x00", 3), -1, {}},
        {std::string("\x4B\x0B", 2), -1, {}},
        {"", -1, {}},
    };
    for (const Case& c : cases) {
        const PacketClass kind = kora::sim::ClassifyPacket(c.payload);
        EXPECT_EQ(kind.type, c.type) << sbtest::Hex(c.payload);
        EXPECT_EQ(kind.ids, c.ids) << sbtest::Hex(c.payload);
    }
}

// Builds a filter for one id of one packet type. Adding and removing a filter both go through
// here, so the two calls carry equal content.
Rvo::DiagPacketFilter Filter(Rvo::DiagPacketType::type type, const std::string& id) {
    Rvo::DiagIdFilterItem item;
    item.__set_idOrName(id);
    Rvo::DiagPacketFilter filter;
    filter.__set_idOrNameMask({{type, {item}}});
    return filter;
}

TEST_F(SimTest, QueuesKeepTheirFiltersAndTheirPacketsAndAnnounceThem) {
    DiagSession session(*this);
    // Notifications travel over the callback connection, so the server must have accepted it
    // before the first packet is injected.
    ASSERT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(2)));
    const Socket& callback = session.callback;
    Rvo::DiagServiceClient* diag = session.diag.get();
    Rvo::DiagReturnConfig binary;
    binary.flags = Rvo::DiagReturnFlags::BINARY_PAYLOAD;
    EXPECT_EQ(diag->createDataQueue("q", Filter(Rvo::DiagPacketType::LOG_PACKET, "0x1375"), binary), 0);
    EXPECT_EQ(diag->addDataQueueFilter("q", Filter(Rvo::DiagPacketType::EVENT, "5")), 0);
    // A filter cannot create a queue: naming one that does not exist is an error.
    EXPECT_THROW(diag->addDataQueueFilter("nope", Filter(Rvo::DiagPacketType::EVENT, "5")), Rvo::AppException);

    const std::string log = std::string("\x10\x00\x0C\x00\x0C\x00\x75\x13", 8);
    m_Sim.InjectPacket(7, log);
    const auto note = callback.Message(2000);
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->name, "WENK Callback:onDataQueueUpdated");
    // The notification is a one-way message, so the test has nothing to send back.
    EXPECT_EQ(note->type, sbtest::kOneway);
    EXPECT_EQ(note->body.Find(1)->value.bytes, "q");
    EXPECT_EQ(note->body.Find(2)->value.integer, 1);
    // These injections give the class directly, so the payload can be any text. Event 5 matches
    // the second filter, event 6 matches none and device 8 has no queue, which leaves two packets
    // queued: the log packet and this event.
    m_Sim.InjectPacket(7, PacketClass{1, {5}}, "event");
    m_Sim.InjectPacket(7, PacketClass{1, {6}}, "not taken");
    m_Sim.InjectPacket(8, log);  // another device's queues
    ASSERT_EQ(m_Sim.DataQueues(7).size(), 1u);
    EXPECT_EQ(m_Sim.DataQueues(7)[0].queued, 2u);
    EXPECT_EQ(m_Sim.DataQueues(7)[0].filters.size(), 2u);

    std::vector<Rvo::DiagPacket> packets;
    // Fetching removes packets, oldest first. The third argument stays 0, and the counts 1, 0 and
    // 5 in turn give the log packet, nothing, and the one packet left: asking for more than there
    // is returns what is there.
    diag->getDataQueueItems(packets, "q", 1, 0);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].binaryPayload, log);
    diag->getDataQueueItems(packets, "q", 0, 0);
    EXPECT_TRUE(packets.empty());
    diag->getDataQueueItems(packets, "q", 5, 0);
    ASSERT_EQ(packets.size(), 1u);
    EXPECT_EQ(packets[0].binaryPayload, "event");

    EXPECT_EQ(diag->removeDataQueueFilter("q", Filter(Rvo::DiagPacketType::EVENT, "5")), 0);
    m_Sim.InjectPacket(7, PacketClass{1, {5}}, "event");
    // The queue still exists, but with its event filter gone the same event no longer enters it.
    EXPECT_EQ(m_Sim.DataQueues(7)[0].queued, 0u);
    EXPECT_EQ(diag->removeDataQueue("q"), 0);
    EXPECT_TRUE(m_Sim.DataQueues(7).empty());
}

TEST_F(SimTest, AsynchronousAnswersAndTheOrderOfTheirNotifications) {
    DiagSession session(*this);
    ASSERT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(2)));
    const int port = session.port;
    const Socket& callback = session.callback;
    const std::string& channel = session.channel;
    Rvo::DiagServiceClient* diag = session.diag.get();
    Rvo::DiagConnectionOptions options;
    // The handle given here comes back as field 1 of each asynchronous notification, so the
    // service is initialised before the first request.
    options.__set_protocolHandle(9);
    diag->initializeServiceWithOptions(options);
    // The answer repeats the request, so a fetched response shows which request it belongs to.
    m_Sim.SetRawResponder([](std::int64_t, const std::string& request) {
        return kora::sim::RawAnswer{0, "answer to " + request, true, std::nullopt};
    });

    // Returns the protocol handle and the response id of the next notification. A missing or
    // different one becomes the pair -1, -1, which fails the comparison without reading fields
    // that are not there.
    auto nextNote = [&]() -> std::pair<std::int64_t, std::int64_t> {
        const auto note = callback.Message(2000);
        if (!note || note->name != "WENK Callback:onAsyncResponse") {
            return {-1, -1};
        }
        return {note->body.Find(1)->value.integer, note->body.Find(2)->value.integer};
    };

    const std::int64_t first = diag->sendRawRequestAsync("a");
    EXPECT_EQ(nextNote(), std::make_pair(std::int64_t{9}, first));
    Rvo::DiagReturns returns;
    Rvo::DiagPacket packet;
    diag->getResponseAsync(packet, first, returns, 1);
    EXPECT_EQ(packet.binaryPayload, "answer to a");

    m_Sim.SetAsyncDelivery(AsyncDelivery::Duplicated);
    const std::int64_t twice = diag->sendRawRequestAsync("b");
    // One request, two notifications with the same id: what is repeated is the announcement, not
    // the request.
    EXPECT_EQ(nextNote(), std::make_pair(std::int64_t{9}, twice));
    EXPECT_EQ(nextNote(), std::make_pair(std::int64_t{9}, twice));

    m_Sim.SetAsyncDelivery(AsyncDelivery::Held);
    const std::int64_t x = diag->sendRawRequestAsync("x");
    const std::int64_t y = diag->sendRawRequestAsync("y");
    // Both requests have returned their ids, yet nothing is announced within 200 ms. After the
    // release, y comes before x, the reverse of the order in which they were sent.
    EXPECT_FALSE(callback.Message(200).has_value());
    EXPECT_EQ(m_Sim.ReleaseHeldAsync(true), 2u);  // out of order
    EXPECT_EQ(nextNote().second, y);
    EXPECT_EQ(nextNote().second, x);

    // Ahead of its reply: the notification is there while the reply is not.
    m_Sim.SetAsyncDelivery(AsyncDelivery::AheadOfReply, 300);
    // A generated client would block until the delayed reply came. Sending just the request bytes
    // on a second connection leaves the test free to watch the callback meanwhile.
    const std::string request = CallBytes<Rvo::DiagServiceClient>(channel, [](auto& c) { c.send_sendRawRequestAsync("z"); });
    Socket application(port);
    application.Send(request);
    // The wait of 250 ms is shorter than the 300 ms by which the reply is held back, so a
    // notification seen here really came first.
    const auto note = callback.Message(250);
    ASSERT_TRUE(note.has_value());
    EXPECT_EQ(note->name, "WENK Callback:onAsyncResponse");
    const auto reply = application.Message(2000);
    ASSERT_TRUE(reply.has_value());
    EXPECT_EQ(reply->name, "sendRawRequestAsync");
    // Field 0 of a reply is the return value. It must be the id already announced, since that is
    // how a client matches the two when they arrive in this order.
    EXPECT_EQ(reply->body.Find(0)->value.integer, note->body.Find(2)->value.integer);

    Rvo::DiagPacket unknown;
    // An id that was never given out is no exception: the call returns a packet with error code 13
    // and without a payload.
    diag->getResponseAsync(unknown, 12345, returns, 1);
    EXPECT_EQ(static_cast<int>(unknown.errorCode), 13);
    EXPECT_FALSE(unknown.__isset.binaryPayload);
}

TEST_F(SimTest, ResponsesOfNoRequestAreKeptAndAnnouncedOneByOne) {
    DiagSession session(*this);
    ASSERT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(2)));
    Rvo::DiagConnectionOptions options;
    options.__set_protocolHandle(9);
    session.diag->initializeServiceWithOptions(options);
    const std::int64_t first = m_Sim.InjectAsyncResponse(7, "first");
    const std::int64_t second = m_Sim.InjectAsyncResponse(7, "second");
    EXPECT_NE(first, second);
    // Both responses are kept at the same time; the second does not replace the first.
    EXPECT_EQ(m_Sim.PendingAsyncResponses(7), 2u);
    // Both announcements are read before either response is fetched, so the second one does not
    // depend on the first being collected.
    for (const std::int64_t id : {first, second}) {
        const auto note = session.callback.Message(2000);
        ASSERT_TRUE(note.has_value());
        EXPECT_EQ(note->name, "WENK Callback:onAsyncResponse");
        EXPECT_EQ(note->body.Find(1)->value.integer, 9);
        EXPECT_EQ(note->body.Find(2)->value.integer, id);
    }
    Rvo::DiagReturns returns;
    Rvo::DiagPacket packet;
    // Responses are fetched by id and not by age: taking the second leaves the first pending.
    session.diag->getResponseAsync(packet, second, returns, 1);
    EXPECT_EQ(packet.binaryPayload, "second");
    EXPECT_EQ(m_Sim.PendingAsyncResponses(7), 1u);
}

TEST_F(SimTest, ReplyFaultsByteForByte) {
    const int port = Register();
    const std::string request =
        CallBytes<Rvo::DeviceManagerClient>("Device Manager", [](auto& c) { c.send_getDeviceList(); });
    struct Case {
        // The check gets the socket as well as the bytes because NoReply and CloseConnection both
        // deliver nothing and differ just in whether the connection was closed.
        ReplyFault fault;
        std::function<void(const std::string& bytes, const Socket& socket)> check;
    };
    // A well-formed reply is checked field by field, a broken one by its bytes. In the oversized
    // string, 80 01 00 02 is the start of a reply, and 40 00 00 00 announces a method name of
    // 1073741824 bytes of which none follow.
    const std::vector<Case> cases = {
        {ReplyFault::None,
         [](const std::string& bytes, const Socket&) {
             const auto m = sbtest::ReadMessage(bytes);
             EXPECT_EQ(m.name, "getDeviceList");
             EXPECT_EQ(m.type, sbtest::kReply);
             EXPECT_EQ(sbtest::Describe(m.body.Find(0)->value), "list<struct>");
         }},
        {ReplyFault::NoReply, [](const std::string& bytes, const Socket& s) {
             EXPECT_TRUE(bytes.empty());
             EXPECT_FALSE(s.closed);
         }},
        {ReplyFault::Exception,
         [](const std::string& bytes, const Socket&) {
             const auto m = sbtest::ReadMessage(bytes);
             EXPECT_EQ(m.type, sbtest::kException);
             EXPECT_EQ(m.body.Find(1)->value.bytes, "simulated failure");
             EXPECT_EQ(m.body.Find(2)->value.integer, 6);  // INTERNAL_ERROR
         }},
        {ReplyFault::AppException,
         [](const std::string& bytes, const Socket&) {
             const auto m = sbtest::ReadMessage(bytes);
             // A declared exception travels as a normal reply: field 0, the result, is absent and
             // field 1 holds the exception. The Exception case above uses a message type of its
             // own instead.
             EXPECT_EQ(m.type, sbtest::kReply);
             EXPECT_EQ(m.body.Find(0), nullptr);
             const auto* e = m.body.Find(1);
             ASSERT_NE(e, nullptr);
             EXPECT_EQ(e->value.Find(1)->value.integer, 1);
             EXPECT_EQ(e->value.Find(2)->value.bytes, "simulated failure");
         }},
        {ReplyFault::MissingResult,
         [](const std::string& bytes, const Socket&) {
             const auto m = sbtest::ReadMessage(bytes);
             EXPECT_EQ(m.name, "getDeviceList");
             // Neither result nor exception is present, although name and framing are those of a
             // good reply.
             EXPECT_TRUE(m.body.fields.empty());
         }},
        {ReplyFault::ForeignName,
         [](const std::string& bytes, const Socket&) {
             const auto m = sbtest::ReadMessage(bytes);
             EXPECT_EQ(m.name, "foreignMethod");
             EXPECT_NE(m.body.Find(0), nullptr);
         }},
        {ReplyFault::OversizedString,
         [](const std::string& bytes, const Socket&) { EXPECT_EQ(sbtest::Hex(bytes), "80 01 00 02 40 00 00 00"); }},
        {ReplyFault::OversizedList,
         [](const std::string& bytes, const Socket&) {
             // The tail is a field header followed by a list header: 0F for a list, 00 00 for
             // field 0, 0C for struct elements, then a count of 2147483647 with no elements behind
             // it.
             EXPECT_EQ(sbtest::Hex(bytes.substr(bytes.size() - 8)), "0F 00 00 0C 7F FF FF FF");
         }},
        {ReplyFault::CloseConnection, [](const std::string& bytes, const Socket& s) {
             EXPECT_TRUE(bytes.empty());
             EXPECT_TRUE(s.closed);
         }},
    };
    for (const Case& c : cases) {
        // The last number lets the fault act once, so it is used up by the request of this round.
        // Each round has a fresh connection because some faults close it or leave a reply that
        // cannot be finished.
        m_Sim.SetMethodFault("Device Manager:getDeviceList", MethodFault{c.fault, 0, 1});
        Socket application(port);
        application.Send(request);
        const std::string bytes = application.Receive(300);
        // Set before the check, so that a failure inside it names the fault by its number.
        SCOPED_TRACE(static_cast<int>(c.fault));
        c.check(bytes, application);
    }
    // A delay holds the reply back; counted faults run out.
    m_Sim.SetMethodFault("getDeviceList", MethodFault{ReplyFault::None, 400, 1});
    Socket application(port);
    const auto start = std::chrono::steady_clock::now();
    application.Send(request);
    EXPECT_FALSE(application.Message(2000) == std::nullopt);
    // The delay is 400 ms; the limit is 10 ms lower to leave slack for timer rounding.
    EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(390));
    application.Send(request);
    // The same request on the same connection is answered within 300 ms, less than the delay, so
    // the single fault has been spent.
    EXPECT_EQ(application.Receive(300, 1).empty(), false);
}

TEST_F(SimTest, TheServerGoesAwayAndComesBackOnTheSamePorts) {
    // Both ports are noted while the server runs, to be compared with those after the restart.
    const int registration = m_Sim.RegistrationPort();
    const int port = Register();
    m_Sim.SetMethodFault("getDeviceList", MethodFault{ReplyFault::ServerGone, 0, 1});
    {
        Socket application(port);
        application.Send(CallBytes<Rvo::DeviceManagerClient>("Device Manager", [](auto& c) { c.send_getDeviceList(); }));
        // The client sees the connection end without a single byte of a reply.
        EXPECT_TRUE(application.Receive(1000).empty());
        EXPECT_TRUE(application.closed);
    }
    // Gone: nothing answers on any port.
    const auto refused = [](int p) {
        // The listening sockets may take a moment to go, so connecting is retried up to 100 times
        // with 10 ms between, about one second. A connection that still succeeds is closed at the
        // end of its round.
        for (int i = 0; i < 100; ++i) {
            Socket s(p);
            if (s.fd < 0) {
                return true;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return false;
    };
    EXPECT_TRUE(refused(registration));
    EXPECT_TRUE(refused(port));
    m_Sim.Restart();
    EXPECT_EQ(m_Sim.RegistrationPort(), registration);
    EXPECT_EQ(Register(), port);
    Connected<Rvo::DeviceManagerClient> manager(port, "Device Manager");
    std::vector<Rvo::DeviceInfo> devices;
    manager.client->getDeviceList(devices);
    // The devices were set before the first start and not again, so the list must outlast the
    // restart.
    EXPECT_EQ(devices.size(), 2u);
}

TEST_F(SimTest, DevicesDisconnectAndReconnect) {
    const int port = Register();
    Socket callback(port + 1);
    ASSERT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(2)));
    m_Sim.DisconnectDevice(7);
    // The order is part of what is tested: the device is reported gone first, then the state of
    // its protocol.
    auto first = callback.Message(2000);
    ASSERT_TRUE(first.has_value());
    EXPECT_EQ(first->name, "WENK Callback:onDeviceDisconnected");
    auto state = callback.Message(2000);
    ASSERT_TRUE(state.has_value());
    EXPECT_EQ(state->name, "WENK Callback:onProtocolStateChange");
    // Field 1 is the protocol handle 9 and not the device handle 7; field 2 is the new state.
    EXPECT_EQ(state->body.Find(1)->value.integer, 9);
    EXPECT_EQ(state->body.Find(2)->value.integer, 1);
    EXPECT_EQ(m_Sim.Devices()[0].protocols[0].protocolState, Rvo::ProtocolState::STATE_DISCONNECTED);
    m_Sim.ReconnectDevice(7);
    auto back = callback.Message(2000);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->name, "WENK Callback:onDeviceConnected");
    // Coming back restores the protocol state in the device list too, with the same device entry
    // still at index 0.
    EXPECT_EQ(m_Sim.Devices()[0].protocols[0].protocolState, Rvo::ProtocolState::STATE_AVAILABLE);
}

TEST_F(SimTest, RequestsNamingFilesOrPortsAreRecordedNeverActedOn) {
    const int port = Register();
    Connected<Rvo::DeviceManagerClient> manager(port, "Device Manager");
    std::vector<std::string> saved;
    manager.client->saveLogFiles(saved, "/tmp/kora-sim-should-not-exist");
    // The two calls answer differently: the one given a folder returns no names, and the one given
    // names returns them as if the files had been saved. The checks further down show that no file
    // was made in either case.
    EXPECT_TRUE(saved.empty());
    manager.client->saveLogFilesWithFilenames(saved, {{9, "/tmp/kora-sim-a.hdf"}});
    EXPECT_EQ(saved, std::vector<std::string>{"/tmp/kora-sim-a.hdf"});
    EXPECT_EQ(manager.client->startTcpServer(0, 1), 0);
    EXPECT_EQ(manager.client->stopTcpServer(1), 0);
    EXPECT_FALSE(std::filesystem::exists("/tmp/kora-sim-should-not-exist"));
    EXPECT_FALSE(std::filesystem::exists("/tmp/kora-sim-a.hdf"));
    // Port 1 was named in the start request, which reported success with 0. The temporary socket
    // lasts until the end of this statement, long enough for its descriptor to be read.
    EXPECT_LT(Socket(1).fd, 0);  // nothing listens on port 1
    const std::vector<std::string> transcript = m_Sim.Transcript();
    for (const char* line : {"Device Manager:saveLogFiles(/tmp/kora-sim-should-not-exist)",
                             "Device Manager:saveLogFilesWithFilenames({9: /tmp/kora-sim-a.hdf})",
                             "Device Manager:startTcpServer(0, 1)", "Device Manager:stopTcpServer(1)"}) {
        // Each line is compared as a whole, so the arguments must be recorded exactly as given,
        // with the map written as handle, colon and path in braces.
        EXPECT_NE(std::find(transcript.begin(), transcript.end(), line), transcript.end()) << line;
    }
}

}  // namespace
