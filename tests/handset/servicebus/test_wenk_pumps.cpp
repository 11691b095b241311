// The bus callbacks and the two pump threads against the simulated server:
// asynchronous responses and data-queue packets delivered to the port's
// callback, device and protocol notifications, the callback lines, the
// callback table, and stopping the pumps.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "kora/win32_sync.h"
#include "layer_fixture.h"

namespace {

using kora::sim::AsyncDelivery;
using kora::sim::RawAnswer;
using kora::sim::ServiceBusSim;
using wenk_test::Bytes;
using wenk_test::LayerTest;

// A log packet the simulator files under its log code.
std::string LogPacket(std::uint16_t code, char tag) {
    // Six fixed bytes come first, then the code with its low byte leading (0x1375 goes in as 0x75,
    // 0x13), then the tag four times. The tag lets a test tell packets with the same code apart.
    std::string packet = Bytes({0x10, 0x00, 0x0C, 0x00, 0x0C, 0x00});
    packet.push_back(static_cast<char>(code & 0xFF));
    packet.push_back(static_cast<char>(code >> 8));
    packet.append(4, tag);
    return packet;
}

// Each test starts with port 3 running on the simulated device and with both pumps alive. The
// server echoes raw requests, so a delivered payload can be compared directly with the request
// that caused it. m_Diag belongs to the layer: stopping the port destroys the object, and a test
// that does so must take the new pointer from StartPort.
class WenkPumpsTest : public LayerTest {
  protected:
    // The base set-up has to come first, because StartPort needs the layer and the simulator it
    // prepares. A failed ASSERT here makes gtest skip the test body, so the tests can use m_Diag
    // without checking it.
    void SetUp() override {
        LayerTest::SetUp();
        m_Diag = StartPort();
        ASSERT_NE(m_Diag, nullptr);
        m_Wrapper = m_Inf->get_client_wrapper();
        m_Store = m_Inf->GetStore();
        m_Sim.SetRawResponder([](std::int64_t, const std::string& request) {
            RawAnswer answer;
            answer.payload = request;
            return answer;
        });
    }

    // Returns the transaction id that the later response is fetched by. The check is an EXPECT
    // because ASSERT macros cannot be used in a function that returns a value.
    std::int64_t SendAsync(const std::string& request) {
        std::int64_t id = 0;
        std::int32_t status = -1;
        EXPECT_EQ(m_Diag->send_request_async(static_cast<std::uint32_t>(request.size()),
                                             reinterpret_cast<const std::uint8_t*>(request.data()), id, status),
                  1);
        return id;
    }

    void Subscribe(std::uint16_t code) {
        const std::uint16_t codes[] = {code};
        m_Diag->subscribe_log_codes(0, 0, codes, 1, 0);
    }

    // Wakes a pump by hand after a test has put records straight into the store. Index 0 is the
    // pump for asynchronous responses, index 1 the one for data-queue updates. A failed ASSERT
    // leaves only this helper, not the calling test.
    void SignalPump(int index) {
        PumpRecord record;
        ASSERT_TRUE(m_Store->get_pump_record(index, record));
        kora::win32::SetEvent(record.notify);
    }

    CWenk_Intf_Diag* m_Diag = nullptr;
    CWenk_Intf_Client* m_Wrapper = nullptr;
    CWenk_Intf_DB* m_Store = nullptr;
};

// The response takes the whole route: the server announces protocol handle 9 and the transaction
// id, the callback stores them, and the pump fetches the payload with getResponseAsync and hands
// it to port 3. Exactly one fetch for the id shows that an announcement is served once.
TEST_F(WenkPumpsTest, AnAsynchronousResponseReachesThePortCallback) {
    const std::string request = Bytes({0x80, 0x4B, 0x01});
    const std::int64_t id = SendAsync(request);
    ASSERT_TRUE(WaitForDeliveries(1));
    const auto delivered = Deliveries();
    EXPECT_EQ(delivered[0].port, 3);
    EXPECT_EQ(delivered[0].reserved, 0);
    EXPECT_EQ(delivered[0].payload, request);
    EXPECT_TRUE(Traced("[Wenk CB][cbAsyncResponse] Prot Hnd: 9/ TransId: " + std::to_string(id) + "\n"));
    EXPECT_TRUE(Traced("[WENK_INTF] get_AsyncResponse\n"));
    EXPECT_EQ(m_Sim.CountTranscript(":getResponseAsync(" + std::to_string(id) + ", "), 1u);
}

TEST_F(WenkPumpsTest, ResponsesOfUnknownProtocolsAreDroppedWithoutACall) {
    // Held delivery keeps the server from announcing the response itself, so the two records
    // pushed below are the only ones the pump finds.
    m_Sim.SetAsyncDelivery(AsyncDelivery::Held);
    const std::int64_t id = SendAsync(Bytes({0x80, 0x02}));
    // Newest first: the unknown one comes out before the good one.
    m_Store->push_async_response({9, id});
    m_Store->push_async_response({99, 5});
    SignalPump(0);
    ASSERT_TRUE(WaitForDeliveries(1));
    EXPECT_EQ(Calls("getResponseAsync"), 1u);
    AsyncResponseRecord left;
    // The good record is taken last, so once its delivery has been seen the unknown one must be
    // gone too. In the opposite order this check could run before the pump reached it.
    EXPECT_FALSE(m_Store->pop_async_response(left));
}

TEST_F(WenkPumpsTest, APortWithoutItsCallbackLosesTheResponse) {
    // Clears only the callback entry of port 3; the port itself keeps running and can still send.
    m_Store->set_handle(3, CWenk_Intf_DB::kAsyncCallbackId, nullptr);
    SendAsync(Bytes({0x80, 0x03}));
    // The critical line is waited for first, since it shows that the pump has dealt with the
    // response. An empty delivery list would prove nothing before that.
    ASSERT_TRUE(Eventually([] { return Traced("[WENK_INTF] [CRITICAL] ASYNC BRIX CALLBACK not found\n"); }));
    EXPECT_TRUE(Deliveries().empty());
}

TEST_F(WenkPumpsTest, LogPacketsOfADataQueueReachThePortCallback) {
    Subscribe(0x1375);
    m_Sim.InjectPacket(7, LogPacket(0x1375, 'a'));
    m_Sim.InjectPacket(7, LogPacket(0x1376, 'b'));  // not subscribed
    m_Sim.InjectPacket(7, LogPacket(0x1375, 'c'));
    ASSERT_TRUE(WaitForDeliveries(2));
    std::vector<std::string> payloads;
    for (const auto& item : Deliveries()) {
        EXPECT_EQ(item.port, 3);
        payloads.push_back(item.payload);
    }
    EXPECT_EQ(payloads, (std::vector<std::string>{LogPacket(0x1375, 'a'), LogPacket(0x1375, 'c')}));
    // Each injected packet is announced on its own, hence a queue size of 1 in the line.
    EXPECT_TRUE(Traced("[Wenk CB][cbDataQueueUpdated] DataQueue: brix_dataqueue / queueSz: 1\n"));
}

TEST_F(WenkPumpsTest, TwoPortsEachReceiveOnlyTheirOwnPackets) {
    std::vector<Rvo::DeviceInfo> devices = m_Sim.Devices();
    // The new device needs its own device handle (8) and protocol handle (11), because packets and
    // notifications are matched to a port by handle. It has to be in the list before port 4 is
    // started on it.
    devices.push_back(ServiceBusSim::MakeDevice(8, "second", 11, "diag (COM4)"));
    m_Sim.SetDevices(devices);
    CWenk_Intf_Diag* second = StartPort(4);
    ASSERT_NE(second, nullptr);
    const std::uint16_t codes[] = {0x1375};
    m_Diag->subscribe_log_codes(0, 0, codes, 1, 0);
    second->subscribe_log_codes(0, 0, codes, 1, 0);
    m_Sim.InjectPacket(8, LogPacket(0x1375, 'b'));
    m_Sim.InjectPacket(7, LogPacket(0x1375, 'a'));
    ASSERT_TRUE(WaitForDeliveries(2));
    for (const auto& item : Deliveries()) {
        // Port 3 must see only tag a and port 4 only tag b, whatever the order of arrival.
        EXPECT_EQ(item.payload, LogPacket(0x1375, item.port == 3 ? 'a' : 'b')) << item.port;
    }
    std::vector<int> ports;
    for (const auto& item : Deliveries()) {
        ports.push_back(item.port);
    }
    // The packet for port 4 is injected first, but the order between ports is not part of the
    // check, so the numbers are sorted before comparing.
    std::sort(ports.begin(), ports.end());
    EXPECT_EQ(ports, (std::vector<int>{3, 4}));
}

// Three records are queued and the pump is signalled once, so it must empty the store before it
// sleeps again. Each known record has a count of 1 and fetches one packet, which gives two fetches
// and the payloads in the order they were injected.
TEST_F(WenkPumpsTest, EveryPendingQueueUpdateIsServedPerWakeUp) {
    Subscribe(0x1375);
    m_Wrapper->remove_callbacks();  // the updates below are the only ones
    m_Sim.InjectPacket(7, LogPacket(0x1375, 'a'));
    m_Sim.InjectPacket(7, LogPacket(0x1375, 'b'));
    // Cleared after the injections, so that the count at the end covers only fetches made for the
    // records pushed below.
    m_Sim.ClearTranscript();
    m_Store->push_queue_update({"brix_dataqueue", 1});
    m_Store->push_queue_update({"brix_dataqueue", 1});
    m_Store->push_queue_update({"unknown queue", 4});
    SignalPump(1);
    ASSERT_TRUE(WaitForDeliveries(2));
    EXPECT_EQ(Deliveries()[0].payload, LogPacket(0x1375, 'a'));
    EXPECT_EQ(Deliveries()[1].payload, LogPacket(0x1375, 'b'));
    EXPECT_EQ(Calls("getDataQueueItems"), 2u);  // none for the unknown queue
}

TEST_F(WenkPumpsTest, FetchCountsFromTheServer) {
    Subscribe(0x1375);
    // Without this the server's own announcement of the packet would cause an extra fetch and
    // upset the count of one per case.
    m_Wrapper->remove_callbacks();
    m_Sim.InjectPacket(7, LogPacket(0x1375, 'a'));
    // The single packet injected above serves both cases. A count of 0 still makes a call but
    // takes nothing, so the packet is left for the second case. There 250000 is cut to a first
    // piece of 100000, the server has just one packet to give, and no further piece is asked for.
    const struct {
        std::int32_t count;
        std::string call;  // the one fetch made
    } cases[] = {
        {0, ":getDataQueueItems(brix_dataqueue, 0, 0)"},
        // A count above what the protocol accepts in one list is asked for
        // in pieces; a short piece ends the fetch.
        {250000, ":getDataQueueItems(brix_dataqueue, 100000, 0)"},
    };
    for (const auto& c : cases) {
        m_Sim.ClearTranscript();
        m_Store->push_queue_update({"brix_dataqueue", c.count});
        SignalPump(1);
        ASSERT_TRUE(m_Sim.WaitForTranscript(c.call, std::chrono::seconds(5))) << c.count;
        // The case with count 0 delivers nothing, so there is no arrival to wait for.
        ASSERT_TRUE(Eventually([&] { return !Deliveries().empty() || c.count == 0; })) << c.count;
        EXPECT_EQ(Calls("getDataQueueItems"), 1u) << c.count;
    }
    EXPECT_EQ(Deliveries().size(), 1u);
}

TEST_F(WenkPumpsTest, DeviceDisconnectAndReconnect) {
    const std::string event = Bytes({130, 0, 0, 0, 8, 0, 0x01});
    std::vector<std::uint16_t> ids;
    m_Store->register_event_mask(3, 0, reinterpret_cast<const std::uint8_t*>(event.data()), event.size(), ids);
    ASSERT_EQ(ids.size(), 1u);

    // The notification is handled on another thread, so the flags are polled. A disconnect clears
    // both the layer's device flag and the port's started flag, but the port object stays.
    m_Sim.DisconnectDevice(7);
    ASSERT_TRUE(Eventually([&] { return !m_Inf->is_device_connected() && !m_Diag->is_started(); }));
    ASSERT_TRUE(Eventually([] { return Traced("[Wenk CB]cbDeviceDisconnected\n"); }));
    // The port's masks are forgotten: the same mask registers again.
    m_Store->register_event_mask(3, 0, reinterpret_cast<const std::uint8_t*>(event.data()), event.size(), ids);
    EXPECT_EQ(ids.size(), 1u);
    std::uint16_t count = 4;
    std::uint16_t ports[4];
    EXPECT_EQ(get_availablePhonesPortList(&count, ports, 0, nullptr), 0);

    // The same port object comes back to life on the reconnect notification; no new StartPort is
    // needed.
    m_Sim.ReconnectDevice(7);
    ASSERT_TRUE(Eventually([&] { return m_Inf->is_device_connected() && m_Diag->is_started(); }));
}

// Calling the callbacks from the test thread makes their effects visible as soon as they return,
// so nothing has to be polled.
TEST_F(WenkPumpsTest, DeviceAndProtocolNotificationsCalledDirectly) {
    Rvo::DeviceInfo device = m_Sim.Devices()[0];
    m_Diag->set_started(false);
    device.protocols[0].connectionStatus = static_cast<Rvo::OpenProp::type>(1);
    cbDeviceConnected(0, device);  // no diag protocol open read-write: only the flag
    EXPECT_TRUE(m_Inf->is_device_connected());
    EXPECT_FALSE(m_Diag->is_started());

    Rvo::DeviceInfo stranger = ServiceBusSim::MakeDevice(70, "stranger", 71, "diag (COM9)");
    // Empties the trace, so that the search below can only find lines of the next call.
    CLogger::Instance().ResetForTesting();
    cbDeviceDisconnected(0, stranger);
    // The device flag belongs to the layer as a whole: it is cleared even though no port is
    // attached to the stranger.
    EXPECT_FALSE(m_Inf->is_device_connected());
    // Written without a line end: the next line follows on the same line.
    const std::string trace = Trace();
    const std::size_t missing = trace.find(",\tGet_Diag_Object is NULL");
    ASSERT_NE(missing, std::string::npos);
    const std::size_t next = trace.find("[Wenk CB]cbDeviceDisconnected\n", missing);
    ASSERT_NE(next, std::string::npos);
    EXPECT_EQ(trace.substr(missing, next - missing).find('\n'), std::string::npos);
    cbDeviceConnected(0, stranger);

    // The copy still carries the connection status 1 set above. An added protocol starts the port
    // all the same, while cbDeviceConnected with that status did not.
    Rvo::ProtocolInfo added = device.protocols[0];
    cbProtocolAdded(0, device, added);
    EXPECT_TRUE(m_Diag->is_started());
    EXPECT_TRUE(Traced("[Wenk CB]DIAG SetAvailability TRUE\n"));

    // A protocol of this type is only reported: two lines are traced and, with dump collection not
    // configured, no dump request is queued.
    Rvo::ProtocolInfo crash = added;
    crash.protocolType = static_cast<Rvo::ProtocolType::type>(3);
    crash.protocolHandle = 33;
    cbProtocolAdded(0, device, crash);
    EXPECT_TRUE(Traced("[Wenk CB]Protocol LOAMER - Possible Crash Detected\n"));
    EXPECT_TRUE(Traced("[Wenk CB]Dump collection is not configured\n"));
    EXPECT_EQ(m_Store->dump_request_count(), 0u);
}

// Of the states tried, only 0 marks the port as started. The unknown state 7 stops it like state 2
// does, and its text ends after the equals sign because there is no name to print. Each change
// also queues one message under the port number 3, without the prefix and line end that the trace
// adds.
TEST_F(WenkPumpsTest, ProtocolStateChanges) {
    const struct {
        std::int64_t handle;
        std::int32_t state;
        bool started;
        std::string text;
    } cases[] = {
        {9, 2, false, "[ProtocolStateChange] Protocol Handle 9 / To 2 = STATE_UNRESPONSIVE"},
        {9, 0, true, "[ProtocolStateChange] Protocol Handle 9 / To 0 = STATE_AVAILABLE"},
        {9, 7, false, "[ProtocolStateChange] Protocol Handle 9 / To 7 = "},
    };
    for (const auto& c : cases) {
        cbProtocolStateChange(0, c.handle, c.state);
        EXPECT_EQ(m_Diag->is_started(), c.started) << c.state;
        EXPECT_TRUE(Traced("[Wenk CB]" + c.text + "\n")) << c.text;
        char buffer[128];
        // The size goes in as the room in the buffer and comes back as the length of the text, so
        // it has to be set again before every call.
        std::uint32_t size = sizeof buffer;
        std::int32_t id = 0;
        std::int32_t more = 0;
        ASSERT_EQ(m_Inf->pop_message(size, id, 0, more, buffer), 1);
        EXPECT_EQ(id, 3);
        EXPECT_EQ(std::string(buffer, size), c.text);
    }
    // Only the low 32 bits of the handle are printed, as a signed number;
    // a handle no port carries queues nothing.
    cbProtocolStateChange(0, 0x1FFFFFFFFLL, 1);
    EXPECT_TRUE(Traced("[Wenk CB][ProtocolStateChange] Protocol Handle -1 / To 1 = STATE_DISCONNECTED\n"));
    char buffer[8];
    std::uint32_t size = sizeof buffer;
    std::int32_t id = 0;
    std::int32_t more = 0;
    EXPECT_EQ(m_Inf->pop_message(size, id, 0, more, buffer), 0);
}

// The lambdas capture nothing, so they convert to plain function pointers and calls with different
// arguments fit one table. The expected lines include their exact ends: some callbacks finish with
// one line end, others with two.
TEST_F(WenkPumpsTest, CallbackLines) {
    const Rvo::DeviceInfo device = m_Sim.Devices()[0];
    const struct {
        void (*call)(const Rvo::DeviceInfo&);
        std::string line;
    } cases[] = {
        {[](const Rvo::DeviceInfo&) { cbServiceAvailable(0, "Diag Service", 7); },
         "[Service Available] ServiceName: Diag Service. Dev Handle: 7\n\n"},
        {[](const Rvo::DeviceInfo&) { cbServiceEnded(0, "Diag Service", 7); },
         "[Service Ended] ServiceName: Diag Service. Dev Handle: 7\n\n"},
        {[](const Rvo::DeviceInfo&) { cbServiceEvent(0, "Diag Service", 12, "ready"); },
         "[Service EVENT] ServiceName: Diag Service Event: ready. EventId: 12\n"},
        {[](const Rvo::DeviceInfo&) { cbDataViewUpdated(0, "view", 4, true); },
         "[DataViewUpdated] ViewName: view viewSize: 4. Finished: TRUE\n\n"},
        {[](const Rvo::DeviceInfo&) { cbDataViewUpdated(0, "view", 0, false); },
         "[DataViewUpdated] ViewName: view viewSize: 0. Finished: FALSE\n\n"},
        {[](const Rvo::DeviceInfo&) { cbMissingPakrinFile(0, "guid-1"); },
         "[MissingPakrinFile] missingFileGuid: guid-1\n\n"},
        {[](const Rvo::DeviceInfo& d) { cbProtocolRemoved(0, d, d.protocols[0]); },
         " Prot Handle: 9Protocol Del. phone / diag (COM3) / ChangeFrom: 3 = STATE_INITIALIZING\n"},
        {[](const Rvo::DeviceInfo& d) { cbProtocolAdded(0, d, d.protocols[1]); },
         " Prot Handle: 10Protocol Add. PROT_XEPIphone / phone messaging / ChangeTo: 3 = STATE_INITIALIZING\n"},
    };
    for (const auto& c : cases) {
        c.call(device);
        EXPECT_TRUE(Traced("[Wenk CB]" + c.line)) << c.line;
    }
    // This switch silences just the callback lines. The logger is emptied after it is turned off,
    // so any text in the trace would have to come from the call below.
    set_callback_log_enabled(false);
    CLogger::Instance().ResetForTesting();
    cbServiceAvailable(0, "Diag Service", 7);
    EXPECT_TRUE(Trace().empty());
    // The switch is not held by the fixture's objects, so it is turned back on for the tests that
    // follow. The check above is an EXPECT, so this line is reached even when it fails.
    set_callback_log_enabled(true);
}

// A bus message belongs to no port and is queued under the id 0xFFFF instead of a port number. The
// queued text keeps its own line end and the trace adds a second one.
TEST_F(WenkPumpsTest, BusMessagesAreQueuedForTheLayer) {
    cbMessage(0, 2, "here", "title", "text");
    const std::string text = "[MSG CB] Level: 2. Location: here, Title: title, Description: text\n";
    EXPECT_TRUE(Traced("[Wenk CB]" + text + "\n"));
    char buffer[128];
    std::uint32_t size = sizeof buffer;
    std::int32_t id = 0;
    std::int32_t more = 0;
    ASSERT_EQ(m_Inf->pop_message(size, id, 0, more, buffer), 1);
    EXPECT_EQ(id, 0xFFFF);
    EXPECT_EQ(std::string(buffer, size), text);
}

TEST_F(WenkPumpsTest, TheCallbackTableIsFilledAndEmptied) {
    WenkThrift::ClientCallbackServer* server = m_Wrapper->connection()->callback_server();
    ASSERT_NE(server, nullptr);
    for (int id = 0; id < WenkThrift::kCallbackCount; ++id) {
        EXPECT_TRUE(server->has_callback(id)) << id;
    }
    // Forgets earlier sleeps, so the 100 ms found below must come from remove_callbacks.
    m_Clock->ClearSleeps();
    m_Wrapper->remove_callbacks();
    for (int id = 0; id < WenkThrift::kCallbackCount; ++id) {
        EXPECT_FALSE(server->has_callback(id)) << id;
    }
    EXPECT_TRUE(Slept(100));
    // Notifications are still accepted, and ignored.
    server->onAsyncResponse(9, 1);
    server->onDataQueueUpdated("brix_dataqueue", 2);
    server->onDeviceDisconnected(m_Sim.Devices()[0]);
    server->onMessage(Rvo::LogLevel::type{}, "here", "title", "text");
    AsyncResponseRecord async;
    QueueUpdateRecord update;
    EXPECT_FALSE(m_Store->pop_async_response(async));
    EXPECT_FALSE(m_Store->pop_queue_update(update));
    EXPECT_TRUE(m_Inf->is_device_connected());
    EXPECT_FALSE(Traced("[Wenk CB]cbDeviceDisconnected\n"));

    // Filling the table again is enough to restore delivery on the same connection, as the
    // response below shows.
    m_Wrapper->register_callbacks();
    SendAsync(Bytes({0x80, 0x06}));
    ASSERT_TRUE(WaitForDeliveries(1));
    EXPECT_EQ(Deliveries()[0].payload, Bytes({0x80, 0x06}));
}

// Blocks the port's deliveries until released.
struct Gate {
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool open = false;
};
// The port callback is a plain function without a context argument, so the gate has to be reached
// through a global.
Gate* g_Gate = nullptr;

void GatedReceive(int port, int reserved, int length, const std::uint8_t* payload) {
    {
        std::unique_lock guard(g_Gate->lock);
        g_Gate->entered = true;
        g_Gate->changed.notify_all();
        // The wait gives up the mutex while it sleeps, so the test can take it to set open. The
        // condition is checked again on each wake-up and also covers a gate that was opened
        // earlier.
        g_Gate->changed.wait(guard, [] { return g_Gate->open; });
    }
    wenk_test::DeliveryLog::Receive(port, reserved, length, payload);
}

// The pump is caught in the middle of its first delivery, told to stop, and only then released. It
// must finish the response in hand and leave the others in the store: of three queued, one is
// fetched and delivered and two remain.
TEST_F(WenkPumpsTest, StoppingThePumpBetweenResponsesLeavesTheRestQueued) {
    Gate gate;
    g_Gate = &gate;
    // Replaces the port's callback with the gated one, which still records the delivery once it is
    // let through.
    m_Diag->register_handle(CWenk_Intf_DB::kAsyncCallbackId, reinterpret_cast<void*>(&GatedReceive));
    m_Sim.SetAsyncDelivery(AsyncDelivery::Held);
    std::vector<std::int64_t> ids;
    for (int i = 0; i < 3; ++i) {
        ids.push_back(SendAsync(Bytes({0x80, i})));
        m_Store->push_async_response({9, ids.back()});
    }
    SignalPump(0);
    {
        // The stop must not begin before the pump is inside the callback, or the pump might end
        // without having taken any response.
        std::unique_lock guard(gate.lock);
        ASSERT_TRUE(gate.changed.wait_for(guard, std::chrono::seconds(5), [&] { return gate.entered; }));
    }
    // stop_pumps waits for a pump that is itself held at the gate, so calling it on this thread
    // would keep the gate from ever being opened.
    std::thread stopper([&] { m_Wrapper->stop_pumps(); });
    // The cleared stop handle shows that the stop request has been made. Opening the gate sooner
    // could let the pump take a second response first.
    ASSERT_TRUE(Eventually([&] {
        PumpRecord record;
        return m_Store->get_pump_record(0, record) && record.stop == nullptr;
    }));
    {
        std::lock_guard guard(gate.lock);
        gate.open = true;
        gate.changed.notify_all();
    }
    stopper.join();  // always joined
    EXPECT_FALSE(m_Wrapper->pumps_running());
    EXPECT_EQ(Deliveries().size(), 1u);
    EXPECT_EQ(Calls("getResponseAsync"), 1u);
    AsyncResponseRecord left;
    int remaining = 0;
    // Popping both counts the leftovers and empties the store.
    while (m_Store->pop_async_response(left)) {
        ++remaining;
    }
    EXPECT_EQ(remaining, 2);
    g_Gate = nullptr;
}

TEST_F(WenkPumpsTest, PortsComeAndGoWhileThePumpsDeliver) {
    // Every stop destroys the object a pump may be about to use; the pumps
    // look it up and use it under the bus lock, so they either see it whole
    // or not at all.
    for (int round = 0; round < 10; ++round) {
        // Whether a response from inside the loop arrives is left open, because its port may be
        // gone when the pump gets to it. Only the one sent after the last restart has to arrive,
        // and its 0x7F differs from the round numbers 0 to 9.
        SendAsync(Bytes({0x80, round}));
        ASSERT_EQ(m_Inf->stop_diag_service(3), 1);
        // The old object was destroyed by the stop, so the pointer must be replaced before the
        // next round sends through it.
        m_Diag = StartPort();
        ASSERT_NE(m_Diag, nullptr);
    }
    SendAsync(Bytes({0x80, 0x7F}));
    ASSERT_TRUE(Eventually([] {
        const auto items = Deliveries();
        return std::any_of(items.begin(), items.end(),
                           [](const wenk_test::Delivered& item) { return item.payload == Bytes({0x80, 0x7F}); });
    }));
}

TEST_F(WenkPumpsTest, ANewConnectionGetsTheCallbacksAndKeepsThePumps) {
    // Remembers the pump's thread handle from before the restart. The same handle afterwards means
    // that the pump was kept rather than started anew.
    kora::win32::HANDLE pump0 = m_Wrapper->m_PumpRecords[0].thread;
    m_Sim.Restart();
    // The port must have noticed the loss before it is stopped, so that the next start has a
    // broken connection to replace.
    ASSERT_TRUE(Eventually([&] { return m_Diag->connection_broken(); }));
    ASSERT_EQ(m_Inf->stop_diag_service(3), 1);
    m_Diag = StartPort();
    ASSERT_NE(m_Diag, nullptr);
    EXPECT_EQ(m_Wrapper->m_PumpRecords[0].thread, pump0);
    EXPECT_FALSE(m_Diag->connection_broken());
    // A delivery now proves both halves: the new connection has its callbacks, and the old pump
    // fetches through that connection.
    SendAsync(Bytes({0x80, 0x21}));
    ASSERT_TRUE(WaitForDeliveries(1));
    EXPECT_EQ(Deliveries()[0].payload, Bytes({0x80, 0x21}));
}

}  // namespace
