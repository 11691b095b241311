// A simulated handset behind a simulated bus device, from the bus's side:
// requests are made with the generated clients; nothing of the client under
// test is used.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include <thrift/protocol/TMultiplexedProtocol.h>
#include <thrift/transport/TBufferTransports.h>
#include <thrift/transport/TSocket.h>

#include "DeviceManager.h"
#include "DiagService.h"
#include "ServiceBusProtocol.h"
#include "WenkService.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/servicebus_handset.h"
#include "kora_sim/servicebus_sim.h"

namespace {

using kora::sim::HandsetModel;
using kora::sim::OutPacket;
using kora::sim::ServiceBusHandset;
using kora::sim::ServiceBusSim;
using Bytes = std::vector<std::uint8_t>;

// Built from a range and not from a C string, so that zero bytes in a request are kept.
std::string TextOf(const Bytes& bytes) {
    return std::string(bytes.begin(), bytes.end());
}

// Polls about every 2 ms until the predicate holds or the bound has passed. The predicate is tried
// before the clock is looked at, so a condition that already holds returns at once, even with a
// bound of zero.
template <class Predicate>
bool Eventually(Predicate predicate, std::chrono::seconds bound = std::chrono::seconds(3)) {
    const auto end = std::chrono::steady_clock::now() + bound;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Two simulated handsets behind one simulated bus, reached as a bus client would reach them:
// register on one port, get the application port in return, then ask the device manager there for
// a diagnostic channel for each device.
class Bridge : public ::testing::Test {
  protected:
    void SetUp() override {
        m_Sim.SetDevices({ServiceBusSim::MakeDevice(7, "one", 9, "diag (COM3)"),
                          ServiceBusSim::MakeDevice(8, "two", 19, "diag (COM4)")});
        m_Bridge.AddHandset(7, m_One);
        m_Bridge.AddHandset(8, m_Two);
        m_Sim.Start();
        auto registration = Open(m_Sim.RegistrationPort());
        const int port =
            Rvo::WenkServiceClient(std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(
                                       registration, "WENK Service"))
                .registerClient("tester");
        // Device manager and both diagnostic clients share this one connection and differ just in
        // the channel name put before the method. Their calls therefore have to be made one after
        // another.
        m_Protocol = Open(port);
        Rvo::DeviceManagerClient manager(
            std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(m_Protocol, "Device Manager"));
        for (const std::int64_t device : {7, 8}) {
            std::string channel;
            // The server chooses the channel name and returns it in the first argument; the client
            // made next has to use exactly that name.
            manager.createService(channel, "Diag Service", device);
            m_Diag[device] = std::make_unique<Rvo::DiagServiceClient>(
                std::make_shared<apache::thrift::protocol::TMultiplexedProtocol>(m_Protocol, channel));
        }
    }

    static std::shared_ptr<apache::thrift::protocol::TProtocol> Open(int port) {
        auto socket = std::make_shared<apache::thrift::transport::TSocket>("127.0.0.1", port);
        // A reply that does not come within 3 seconds makes the call throw, so a stuck simulator
        // fails the test and does not hang it.
        socket->setRecvTimeout(3000);
        auto transport = std::make_shared<apache::thrift::transport::TBufferedTransport>(socket);
        transport->open();
        return ServiceBus::MakeBinaryProtocol(transport);
    }

    // Sends one request and returns the packet as the bus gave it, error code included, so a
    // failed exchange can be examined too. The device must be 7 or 8: for another number the map
    // lookup would insert a null client.
    Rvo::DiagPacket Raw(std::int64_t device, const Bytes& request) {
        Rvo::DiagReturns returns;
        Rvo::DiagPacket packet;
        m_Diag[device]->sendRawRequest(packet, TextOf(request), returns, 5000);
        return packet;
    }

    // The bridge takes a reference to the simulator and is given both handsets, so these stand
    // before it: they are constructed earlier and destroyed later than the bridge.
    ServiceBusSim m_Sim;
    HandsetModel m_One;
    HandsetModel m_Two;
    ServiceBusHandset m_Bridge{m_Sim};
    std::shared_ptr<apache::thrift::protocol::TProtocol> m_Protocol;
    std::map<std::int64_t, std::unique_ptr<Rvo::DiagServiceClient>> m_Diag;
};

TEST_F(Bridge, EachDeviceIsAnsweredByItsOwnHandset) {
    m_One.SetEsn(0x11111111);
    m_Two.SetEsn(0x22222222);
    const Bytes esnRequest = {0x26, 0x00, 0x00, 0, 0, 0, 0, 0, 0};
    const Rvo::DiagPacket one = Raw(7, esnRequest);
    const Rvo::DiagPacket two = Raw(8, esnRequest);
    ASSERT_EQ(one.binaryPayload.size(), esnRequest.size());
    // The number follows the three leading bytes 26 00 00. Its four bytes are equal in each
    // handset, so looking at index 3 tells the two apart whatever the byte order.
    EXPECT_EQ(static_cast<unsigned char>(one.binaryPayload[3]), 0x11);
    EXPECT_EQ(static_cast<unsigned char>(two.binaryPayload[3]), 0x22);
    // One request each shows that the bridge did not pass a request to both handsets, and that
    // opening the channels added none to the count.
    EXPECT_EQ(m_One.RequestCount(), 1u);
    EXPECT_EQ(m_Two.RequestCount(), 1u);
}

TEST_F(Bridge, ASilentHandsetIsABusTimeOut) {
    // The silence covers one request: 7B 01 gets error code 13 and no payload, and 7B 02 is
    // answered again on the same channel.
    m_One.FaultSilence(1);
    const Rvo::DiagPacket packet = Raw(7, {0x7B, 0x01});
    EXPECT_EQ(static_cast<int>(packet.errorCode), 13);
    EXPECT_FALSE(packet.__isset.binaryPayload);
    EXPECT_EQ(Raw(7, {0x7B, 0x02}).binaryPayload, std::string("\x7B\x02", 2));
}

TEST_F(Bridge, FurtherPacketsFollowAsResponsesOfTheirOwnAndLogPacketsThroughQueues) {
    // Delayed request: the first packet now, the second as a response of its own.
    m_One.AddResponder("two packets", [](const Bytes& request, HandsetModel&)
                                          -> std::optional<std::vector<OutPacket>> {
        // The responder takes just requests that begin with 80 and declines others with nullopt.
        // The test for empty comes first because the first byte is read right after it.
        if (request.empty() || request[0] != 0x80)
            return std::nullopt;
        OutPacket first;
        first.payload = {0x80, 0x01};
        OutPacket second;
        second.payload = {0x80, 0x02};
        // The delay separates this packet from the first one, which alone answers the request;
        // this one must turn up as a pending response.
        second.delayMs = 5;
        return std::vector<OutPacket>{first, second};
    });
    const std::int64_t id = m_Diag[7]->sendRawRequestAsync(std::string("\x80\x00", 2));
    Rvo::DiagReturns returns;
    Rvo::DiagPacket packet;
    m_Diag[7]->getResponseAsync(packet, id, returns, 1);
    EXPECT_EQ(packet.binaryPayload, std::string("\x80\x01", 2));
    // The second packet arrives on its own time, so the count is polled. It is left unfetched, and
    // the wait for the log packet further down follows from that.
    ASSERT_TRUE(Eventually([&] { return m_Sim.PendingAsyncResponses(7) == 1; }));

    // A log packet the handset sends reaches the data queue that asks for its code.
    Rvo::DiagPacketFilter filter;
    Rvo::DiagIdFilterItem item;
    item.__set_idOrName("0x1375");
    filter.idOrNameMask[Rvo::DiagPacketType::LOG_PACKET] = {item};
    // Filling the map through the member does not touch the generated flag, so it is set by hand,
    // as a __set_ call would do.
    filter.__isset.idOrNameMask = true;
    Rvo::DiagReturnConfig configuration;
    m_Diag[7]->createDataQueue("q", filter, configuration);
    // The bridge delivers in order and holds the next delivery until the
    // pending response is fetched or its two seconds are up; nobody fetches
    // it here, so the log packet comes after that wait.
    m_One.InjectUnsolicited({HandsetModel::LogPacket(0x1375, {1, 2, 3}), 0});
    // The bound is well above the default 3 seconds because the two-second hold comes first. The
    // test for an empty list guards the access to the first queue.
    ASSERT_TRUE(Eventually(
        [&] {
            const auto queues = m_Sim.DataQueues(7);
            return !queues.empty() && queues[0].queued == 1;
        },
        std::chrono::seconds(15)));
}

TEST_F(Bridge, TheHandsetsLogMaskFollowsItsDevicesQueues) {
    // Code 0x1375 is looked up as item 0x375 in mask 1. Item 0x375 is 885, so its bit is bit 5 of
    // byte 110. A mask that was never set may be empty, which counts as the bit being clear.
    EXPECT_TRUE(m_One.LogMask(1).empty() || m_One.LogMask(1)[0x375 / 8] == 0);
    Rvo::DiagPacketFilter filter;
    Rvo::DiagIdFilterItem item;
    item.__set_idOrName("0x1375");
    filter.idOrNameMask[Rvo::DiagPacketType::LOG_PACKET] = {item};
    filter.__isset.idOrNameMask = true;
    Rvo::DiagReturnConfig configuration;
    m_Diag[7]->createDataQueue("q", filter, configuration);
    // The next request brings the mask along; the other handset's stays.
    Raw(7, {0x7B});
    const Bytes mask = m_One.LogMask(1);
    ASSERT_GT(mask.size(), 0x375u / 8);
    // Comparing the whole byte with 32, which is 1 shifted by 5, also shows that the neighbours
    // 0x1370 to 0x1377 sharing this byte were not switched on.
    EXPECT_EQ(mask[0x375 / 8], 1u << (0x375 % 8));
    EXPECT_TRUE(m_Two.LogMask(1).empty() || m_Two.LogMask(1)[0x375 / 8] == 0);
}

}  // namespace
