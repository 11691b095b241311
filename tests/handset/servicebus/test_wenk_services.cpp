// The diagnostic and device-configuration service objects against the
// simulated server: construction and destruction with their traces, every
// pass-through with its trace and result, the per-call receive time-outs,
// and calls on a connection that broke.
#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <vector>

#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

#include "Wenk_Services.h"
#include "bus_fixture.h"
#include "kora/winpath.h"
#include "kora_test/test_files.h"

namespace {

using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TTransportException;
using kora::sim::MethodFault;
using kora::sim::RawAnswer;
using kora::sim::ReplyFault;

// Asks for the binary payload alone. The generated setter is used so that the field is marked as
// set as well as assigned; the simulator's transcript shows the result as flags=128.
Rvo::DiagReturns BinaryOnly() {
    Rvo::DiagReturns returns;
    returns.__set_flags(Rvo::DiagReturnFlags::BINARY_PAYLOAD);
    return returns;
}

// Builds a filter with at most one packet type in its mask. The type is a plain number so that
// tests can also pass values without a name: 0 is a log packet, 1 an event, and 3 is described by
// its number.
Rvo::DiagPacketFilter Filter(std::int32_t type, std::vector<std::string> ids, std::vector<std::int32_t> subscriptions = {}) {
    Rvo::DiagPacketFilter filter;
    std::vector<Rvo::DiagIdFilterItem> items;
    for (const std::string& id : ids) {
        Rvo::DiagIdFilterItem item;
        item.__set_idOrName(id);
        items.push_back(item);
    }
    std::map<Rvo::DiagPacketType::type, std::vector<Rvo::DiagIdFilterItem>> mask;
    // Without ids the mask stays empty instead of holding a type with an empty list, which would
    // be described differently.
    if (!items.empty()) {
        mask[static_cast<Rvo::DiagPacketType::type>(type)] = items;
    }
    filter.__set_idOrNameMask(mask);
    filter.__set_subscriptionId(subscriptions);
    return filter;
}

// Gives each test a connected client on a fresh simulator, and a short way to build the usual diag
// service on it.
class WenkServicesTest : public wenk_test::BusTest {
  protected:
    void SetUp() override {
        BusTest::SetUp();
        // The simulator of the base class must be running by now, because constructing the wrapper
        // already connects.
        m_Wrapper = std::make_unique<CWenk_Intf_Client>();
        ASSERT_NE(m_Wrapper->get_client(), nullptr);
        // The client's connect returns once the system has queued the
        // connection; notifications need the simulator to have accepted it.
        ASSERT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(5)));
    }
    void TearDown() override {
        // The client goes first, while the simulator it is connected to still exists.
        m_Wrapper.reset();
        BusTest::TearDown();
    }
    // The reference is valid only as long as m_Wrapper lives, so services built on it must be
    // destroyed before TearDown.
    Wenk::Client& Connection() { return *m_Wrapper->get_client(); }

    // The usual service: port 3, protocol handle 9, no VSTR port, no default VSTR configuration,
    // HDLC only. Device 7 is one the simulator knows.
    std::unique_ptr<Wenk::DiagService> Diag(std::int64_t device = 7) {
        return std::make_unique<Wenk::DiagService>(3, Connection(), device, 9, false, false, true);
    }

    std::unique_ptr<CWenk_Intf_Client> m_Wrapper;
};

// The constructor creates and initialises the service on the server and the destructor destroys
// it, so the inner block marks the service's whole life.
TEST_F(WenkServicesTest, TheDiagServiceOpensItsChannelAndInitialisesWithTheFlagsInOrder) {
    {
        // The first two flags differ, so exchanging the VSTR port with the default VSTR
        // configuration would show in the options below.
        Wenk::DiagService diag(3, Connection(), 7, 9, true, false, true);
        ASSERT_TRUE(diag.has_client());
        EXPECT_EQ(diag.port(), 3);
        const auto options = m_Sim.DiagOptions(7);
        ASSERT_TRUE(options.has_value());
        EXPECT_EQ(options->protocolHandle, 9);
        EXPECT_TRUE(options->openVstrPort);
        EXPECT_FALSE(options->enableDefaultVstrConfiguration);
        EXPECT_TRUE(options->enableHdlcOnly);
        // The text stops before the duration, which changes from run to run.
        EXPECT_TRUE(Traced("[WENK Diag] Create Rvo::DiagServiceClient object: Name Diag Service, DeviceHandle: 7, "
                           "Protocol Handle: 9 finished in "));
        // The trace names the default configuration before the port, the reverse of the
        // constructor's order, hence false and then true.
        EXPECT_TRUE(Traced("[WENK Diag] initializeServiceWithOptions COM: 3, ProtocolHandle: 9, enableVstrConf: "
                           "false, openVstrPort: true, enableHDLCOnly: true\n"));
        EXPECT_TRUE(Traced("[WENK Diag] initializeServiceWithOptions finished in "));
        EXPECT_EQ(m_Sim.CountTranscript("Device Manager:createService(Diag Service, 7)"), 1u);
    }
    EXPECT_FALSE(m_Sim.DiagOptions(7).has_value());  // destroyed
    EXPECT_TRUE(Traced("[WENK Diag] destroyService COM: 3\n"));
    EXPECT_TRUE(Traced("[WENK Diag] destroyService done finished in "));
}

// A failed creation does not throw. It leaves an object without a client, whose calls return 0 or
// an empty list and send nothing.
TEST_F(WenkServicesTest, ADiagServiceThatCouldNotBeCreatedDoesNothing) {
    {
        Wenk::DiagService diag(4, Connection(), 99, 1, false, false, true);  // no device 99
        EXPECT_FALSE(diag.has_client());
        EXPECT_TRUE(Traced("[WENK Diag] [Critical] Exception happened during Diag Service constructor 4\n"));
        Rvo::DiagPacket packet;
        // Cleared after the constructor, so that the empty transcript at the end covers the calls
        // and the destructor but not the failed creation.
        m_Sim.ClearTranscript();
        EXPECT_EQ(diag.send_raw_request("\x4B", 1000, BinaryOnly(), packet), 0);
        EXPECT_EQ(diag.send_raw_request_async("\x4B"), 0);
        // The result is 0 although the file does not exist, so the missing client is noticed
        // before the file is opened. With a client a missing file gives 2.
        EXPECT_EQ(diag.set_logging_mask("C:\\missing.dmc"), 0);
        std::vector<Rvo::DiagPacket> packets;
        diag.get_data_queue_items("q", 1, 0, packets);
        EXPECT_TRUE(packets.empty());
    }
    EXPECT_TRUE(m_Sim.Transcript().empty());  // not even destroyService
    // The server refused the request over a working connection, so other services can go on using
    // it.
    EXPECT_FALSE(Connection().is_broken());
}

// Sends the same three bytes for each prepared answer. The return value is 0 throughout; an error
// of the phone is reported only in the packet's errorCode, and then the trace has an error line in
// place of the received bytes.
TEST_F(WenkServicesTest, RawRequestsAndTheirTraces) {
    struct Case {
        RawAnswer answer;
        std::string trace;
    } cases[] = {
        {RawAnswer{0, std::string("\x4B\x0B\x00\x01", 4), true, std::nullopt}, "[WENK Diag] REC ( 4 ): 4B 0B 00 01 \n"},
        {RawAnswer{5, std::string("\x13\x4B", 2), true, std::nullopt}, "[WENK Diag] Error : 5\n"},
        {RawAnswer{0, "", false, std::nullopt}, "[WENK Diag] REC ( 0 ): \n"},
        {RawAnswer{0, std::string(8192, '\x7E'), true, std::nullopt}, "[WENK Diag] REC ( 8192 ): 7E 7E "},
    };
    auto diag = Diag();
    for (const Case& c : cases) {
        // The SEND line is the same in each round, so without the reset the line of an earlier
        // round would satisfy the check.
        CLogger::Instance().ResetForTesting();
        m_Sim.SetRawResponder([&](std::int64_t device, const std::string& request) {
            EXPECT_EQ(device, 7);
            // The explicit length is needed for the last byte: a string made from the literal
            // alone would end before the zero.
            EXPECT_EQ(request, std::string("\x4B\x0B\x00", 3));
            return c.answer;
        });
        Rvo::DiagPacket packet;
        // Filled beforehand to show that the answer replaces the payload. The case with an empty
        // answer would otherwise keep these bytes.
        packet.__set_binaryPayload("stale");
        EXPECT_EQ(diag->send_raw_request(std::string("\x4B\x0B\x00", 3), 1000, BinaryOnly(), packet), 0);
        EXPECT_EQ(static_cast<int>(packet.errorCode), c.answer.errorCode);
        EXPECT_EQ(packet.binaryPayload, c.answer.payload);  // as received, the stale bytes gone
        EXPECT_TRUE(Traced("[WENK Diag] SEND ( 3 ): 4B 0B 00 \n"));
        EXPECT_TRUE(Traced(c.trace)) << c.trace;
        EXPECT_TRUE(Traced("[WENK Diag] sendRawReq finished in "));
    }
    // The transcript is not cleared between rounds, so the four cases add up to at least four
    // lines.
    EXPECT_GE(m_Sim.CountTranscript("sendRawRequest(4B 0B 00, DiagReturns(flags=128, queries=<null>), 1000)"), 4u);

    // An AppException of the server reaches the caller; the connection stays.
    m_Sim.SetRawResponder([](std::int64_t, const std::string&) {
        RawAnswer answer;
        Rvo::AppException error;
        error.errorCode = Rvo::ErrorCode::DEVICE_TIMEOUT;
        error.errorString = "phone did not answer";
        answer.exception = error;
        return answer;
    });
    Rvo::DiagPacket packet;
    // An error the server reports as an exception is passed on, unlike error code 5 above, which
    // came back as an ordinary result.
    EXPECT_THROW(diag->send_raw_request("\x4B", 1000, BinaryOnly(), packet), Rvo::AppException);
    EXPECT_FALSE(Connection().is_broken());
}

// An asynchronous request returns a transaction number at once. The server announces the response
// through the callback, and the caller then fetches it with that number.
TEST_F(WenkServicesTest, AsynchronousRequestsAndTheirResponses) {
    m_Sim.SetRawResponder([](std::int64_t, const std::string& request) {
        // The answer is 80 followed by the request without its first byte. As the request starts
        // with 80 too, 80 01 02 comes back unchanged.
        return RawAnswer{0, std::string("\x80") + request.substr(1), true, std::nullopt};
    });
    auto diag = Diag();
    const std::int64_t transaction = diag->send_raw_request_async(std::string("\x80\x01\x02", 3));
    EXPECT_GT(transaction, 0);
    EXPECT_TRUE(Traced("[WENK Diag] ASYNC SEND ( 3 ): 80 01 02 \n"));
    // The 9 is the protocol handle the service was opened with. Waiting for the notification makes
    // sure the response is there before it is fetched.
    EXPECT_TRUE(m_Sim.WaitForTranscript("-> WENK Callback:onAsyncResponse(9, " + std::to_string(transaction) + ")",
                                        std::chrono::seconds(2)));
    Rvo::DiagPacket packet;
    EXPECT_EQ(diag->get_response_async(transaction, 1, BinaryOnly(), packet), 0);
    EXPECT_EQ(packet.binaryPayload, std::string("\x80\x01\x02", 3));
    EXPECT_TRUE(Traced("[WENK Diag] [getResponseAsync] ASYNC REC ( 3 ): 80 01 02 \n"));
    Rvo::DiagPacket again;
    // The second fetch is not a failed call: it returns 0, and only the packet tells that nothing
    // is left for this transaction.
    EXPECT_EQ(diag->get_response_async(transaction, 1, BinaryOnly(), again), 0);
    EXPECT_EQ(static_cast<int>(again.errorCode), 13);  // taken already
    EXPECT_TRUE(again.binaryPayload.empty());
}

// Takes one queue through its whole life: created with a log filter, widened by an event filter,
// filled, emptied, narrowed and removed.
TEST_F(WenkServicesTest, DataQueuesTheirFiltersAndItems) {
    auto diag = Diag();
    Rvo::DiagReturnConfig binary;
    binary.flags = Rvo::DiagReturnFlags::BINARY_PAYLOAD;
    EXPECT_EQ(diag->create_data_queue("brix_dataqueue", Filter(0, {"0x1375"}), binary), 0);
    EXPECT_TRUE(Traced("[WENK Diag] [createDataQueue][QueueName: brix_dataqueue][ DiagPacketFilter: idOrNameMask "
                       "[ DIAG_LOG_PACKET: Size: 1, 0x1375]/ subscriptionId: ][DiagReturnConfig: flags: 128 = "
                       "BINARY]\n"));
    // The new filter is added to the first one and does not replace it, so both the log and the
    // event are queued below.
    EXPECT_EQ(diag->add_data_queue_filter("brix_dataqueue", Filter(1, {"0x0005"})), 0);
    EXPECT_TRUE(Traced("[WENK Diag] [addDataQueueFilter][QueueName: brix_dataqueue][ DiagPacketFilter: "
                       "idOrNameMask [ DIAG_EVENT: Size: 1, 0x0005]/ subscriptionId: ]\n"));
    EXPECT_TRUE(Traced("[WENK Diag] addDataQueueFilter finished in "));

    // The last two of these eight bytes are the log code in little-endian order, 75 13 for 0x1375.
    // The explicit length keeps the zero bytes.
    const std::string log = std::string("\x10\x00\x18\x00\x18\x00\x75\x13", 8) + std::string(12, '\0');
    const std::string other = std::string("\x10\x00\x18\x00\x18\x00\x76\x13", 8) + std::string(12, '\0');
    // The bytes 05 80 read as 0x8005; the event number 5 that the filter names sits in the low
    // bits, below the set top bit.
    const std::string event = std::string("\x60\x06\x00\x05\x80\x34\x12\x00\x00", 9);
    m_Sim.InjectPacket(7, log);
    m_Sim.InjectPacket(7, other);  // no filter takes 0x1376
    m_Sim.InjectPacket(7, event);
    ASSERT_EQ(m_Sim.DataQueues(7).size(), 1u);
    // Three packets went in and two were kept, one for each filter.
    EXPECT_EQ(m_Sim.DataQueues(7)[0].queued, 2u);

    std::vector<Rvo::DiagPacket> packets;
    // Ten is an upper limit: the two packets come back at once, in the order they arrived, and
    // leave the queue.
    diag->get_data_queue_items("brix_dataqueue", 10, 0, packets);
    ASSERT_EQ(packets.size(), 2u);
    EXPECT_EQ(packets[0].binaryPayload, log);
    EXPECT_EQ(packets[1].binaryPayload, event);
    // The count in the trace is the number asked for, not the number received.
    EXPECT_TRUE(Traced("[WENK Diag] getDataQueueItems. brix_dataqueue- Count: 10 finished in "));
    EXPECT_TRUE(Traced("[WENK Diag] ASYNC REC ( 9 ): 60 06 00 05 80 34 12 00 00 \n"));
    // The vector still holds the two earlier packets, so an empty result shows that the call
    // replaces its content.
    diag->get_data_queue_items("brix_dataqueue", 10, 0, packets);
    EXPECT_TRUE(packets.empty());

    EXPECT_EQ(diag->remove_data_queue_filter("brix_dataqueue", Filter(1, {"0x0005"})), 0);
    EXPECT_TRUE(Traced("[WENK Diag] removeDataQueueFilter\n"));
    EXPECT_EQ(m_Sim.DataQueues(7)[0].filters.size(), 1u);
    EXPECT_EQ(diag->remove_data_queue("brix_dataqueue"), 0);
    EXPECT_TRUE(Traced("[WENK Diag] [removeDataQueue]brix_dataqueue\n"));
    EXPECT_TRUE(m_Sim.DataQueues(7).empty());
    // An unknown queue is an error of the server, whereas an empty queue is just an empty list.
    // The connection survives it.
    EXPECT_THROW(diag->get_data_queue_items("brix_dataqueue", 1, 0, packets), Rvo::AppException);
    EXPECT_FALSE(Connection().is_broken());
}

// Pins the exact text of the descriptions, which also appears in the traces of the queue calls.
// Only the log and event types used here have a name; type 3 is printed as a number together with
// its size and ids.
TEST_F(WenkServicesTest, FilterAndQueueDescriptions) {
    auto diag = Diag();
    struct Case {
        Rvo::DiagPacketFilter filter;
        std::string text;
    } cases[] = {
        {Filter(0, {}), "[QueueName: q][ DiagPacketFilter: idOrNameMask / subscriptionId: ]"},
        {Filter(3, {"a", "b"}, {0, 1}),
         "[QueueName: q][ DiagPacketFilter: idOrNameMask [ TypeID (3) Size: 2, a, b]/ subscriptionId: 0, 1]"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(diag->describe_filter("q", c.filter), c.text);
    }
    Rvo::DiagPacketFilter two = Filter(1, {"0x0005"});
    // Adds the log entry after the event entry. The mask is an ordered map, so the description
    // still lists the log packet first.
    two.idOrNameMask[Rvo::DiagPacketType::LOG_PACKET] = Filter(0, {"0x1375"}).idOrNameMask.begin()->second;
    EXPECT_EQ(diag->describe_filter("q", two),
              "[QueueName: q][ DiagPacketFilter: idOrNameMask [ DIAG_LOG_PACKET: Size: 1, 0x1375][ DIAG_EVENT: Size: "
              "1, 0x0005]/ subscriptionId: ]");
    Rvo::DiagReturnConfig configuration;
    // The value 1 is printed bare, while 128 is followed by its name, as the queue test shows.
    configuration.flags = static_cast<Rvo::DiagReturnFlags::type>(1);
    EXPECT_EQ(diag->describe_queue("q", Filter(0, {}), configuration),
              "[QueueName: q][ DiagPacketFilter: idOrNameMask / subscriptionId: ][DiagReturnConfig: flags: 1]");
}

// The mask file is read on this side and sent as text, so a file that cannot be opened is reported
// without any call to the server.
TEST_F(WenkServicesTest, TheLoggingMaskFileAndTheLogCompressionCalls) {
    auto diag = Diag();
    EXPECT_EQ(diag->set_logging_mask("C:\\no\\such.dmc"), 2);
    EXPECT_TRUE(Traced("[WENK Diag] Dmc file open failed ( Path: C:\\no\\such.dmc) Check the filepath or read "
                       "permission\n"));
    EXPECT_EQ(m_Sim.CountTranscript("setLoggingMask"), 0u);

    kora_test::ScratchFolder folder;
    // One CRLF, one plain LF and one missing line end, to cover the three ways a line can finish.
    folder.Write("mask.dmc", "a\r\nb\nc");  // the last line has no line end
    const std::string path = kora::win32::NativeToWindowsPath((folder / "mask.dmc").string());
    EXPECT_EQ(diag->set_logging_mask(path), 0);
    EXPECT_TRUE(Traced("[WENK Diag] setLoggingMask\n"));
    // Each line ends in a single LF, the last one included. That makes six characters, which
    // agrees with the first number in the transcript line below.
    EXPECT_EQ(m_Sim.LoggingMask(7), "a\nb\nc\n");
    EXPECT_EQ(m_Sim.CountTranscript("setLoggingMask(6, 2)"), 1u);

    m_Sim.SetPakrinState(2);
    // A value the simulator does not return, so the 2 below must have been written by the call.
    int state = -1;
    EXPECT_EQ(diag->get_pakrin_state(state), 0);
    EXPECT_EQ(state, 2);
    EXPECT_TRUE(Traced("[WENK Diag] getPakrinState: 2\n"));
    EXPECT_EQ(diag->load_pakrin_file("C:\\x.pkr"), 0);
    EXPECT_TRUE(Traced("[WENK Diag] loadPakrinFile: C:\\x.pkr\n"));
    EXPECT_EQ(m_Sim.CountTranscript("loadPakrinFile(C:\\x.pkr)"), 1u);
}

// The wait for an answer is the call's own time-out plus a margin. Once it runs out the connection
// is marked broken, and later calls on it fail without waiting.
TEST_F(WenkServicesTest, EachCallWaitsItsOwnTimeOutAndABrokenConnectionFailsAtOnce) {
    auto diag = Diag();
    // Keeps the connection the service was built on, so that its state can be checked after the
    // failures.
    const std::shared_ptr<Wenk::Client> connection = m_Wrapper->connection();
    Rvo::DiagPacket packet;
    // Time-out 200 ms + 300 ms margin: 350 ms is in time, 900 ms is not.
    m_Sim.SetMethodFault("Diag Service:sendRawRequest", MethodFault{ReplyFault::None, 350, 1});
    // The answer comes after 350 ms, later than the 200 ms asked for but within the total of 500
    // ms, so the call succeeds.
    EXPECT_EQ(diag->send_raw_request("\x4B", 200, BinaryOnly(), packet), 0);
    m_Sim.SetMethodFault("Diag Service:sendRawRequest", MethodFault{ReplyFault::None, 900, 1});
    const long long elapsed =
        wenk_test::ElapsedMs([&] { EXPECT_THROW(diag->send_raw_request("\x4B", 200, BinaryOnly(), packet), TTransportException); });
    // The call should give up after about 500 ms. The lower bound leaves some room for timer
    // differences, and the upper one proves that it did not wait for the answer at 900 ms.
    EXPECT_GE(elapsed, 450);
    EXPECT_LT(elapsed, 900);
    EXPECT_TRUE(connection->is_broken());
    // Objects built on the broken connection fail at once, without waiting.
    const long long quick = wenk_test::ElapsedMs([&] {
        try {
            // The long time-out is deliberate: if the broken state were not checked first, the
            // call could take seconds and miss the limit of 100 ms below.
            diag->send_raw_request("\x4B", 5000, BinaryOnly(), packet);
            ADD_FAILURE() << "a call on a broken connection went through";
        } catch (const TTransportException& error) {
            EXPECT_EQ(error.getType(), TTransportException::NOT_OPEN);
        }
    });
    EXPECT_LT(quick, 100);
    // The destructor must not let the transport error escape. It traces the failure and still
    // writes its closing line.
    diag.reset();  // its destroyService fails at once and is traced
    EXPECT_TRUE(Traced("[WENK Diag] the service-bus connection is broken\n"));
    EXPECT_TRUE(Traced("[WENK Diag] destroyService done finished in "));
}

// A reply may announce more records than it carries. The size limit has to stop the read before
// memory is reserved for them.
TEST_F(WenkServicesTest, OversizedListsFailTheCallWithinTheSizeLimits) {
    auto diag = Diag();
    Rvo::DiagReturnConfig binary;
    binary.flags = Rvo::DiagReturnFlags::BINARY_PAYLOAD;
    diag->create_data_queue("q", Filter(0, {"0x1375"}), binary);
    m_Sim.SetMethodFault("getDataQueueItems", MethodFault{ReplyFault::OversizedList, 0, 1});
    std::vector<Rvo::DiagPacket> packets;
    // Written with try and catch because the kind of protocol error is checked too, not just its
    // class.
    try {
        diag->get_data_queue_items("q", 5, 0, packets);
        FAIL() << "an announced list of 2^31 - 1 records was read";
    } catch (const TProtocolException& error) {
        EXPECT_EQ(error.getType(), TProtocolException::SIZE_LIMIT);
    }
    // A reply that cannot be decoded breaks the connection, unlike an exception the server sends
    // in a well-formed reply.
    EXPECT_TRUE(m_Wrapper->connection()->is_broken());
}

// Destroying a service after the server has stopped must not throw. The failed call is traced
// between the opening and the closing line.
TEST_F(WenkServicesTest, DestructionWhenTheServerIsGoneTracesTheTransportError) {
    auto diag = Diag();
    m_Sim.Stop();
    diag.reset();
    EXPECT_TRUE(Traced("[WENK Diag] destroyService COM: 3\n"));
    EXPECT_TRUE(Traced("[WENK Diag] destroyService done finished in "));
    // The transport error has its own handler; this text would mean that it had ended up in the
    // general one.
    EXPECT_FALSE(Traced("[WENK Diag] destroyService failed with unknown exception"));
    // The line between them is the transport error's text.
    const std::string trace = Trace();
    const std::size_t start = trace.find("destroyService COM: 3\n");
    const std::size_t done = trace.find("destroyService done");
    ASSERT_LT(start, done);
    EXPECT_NE(trace.substr(start, done - start).find("[WENK Diag] "), std::string::npos);
}

// Runs the calls on one service in an order that matters: the item has to be set before it can be
// supported, read, listed or described.
TEST_F(WenkServicesTest, TheDeviceConfigServiceAndItsNvCalls) {
    Rvo::DeviceConfigConnectionOptions options;
    Rvo::DiagConnectionOptions diagOptions;
    diagOptions.__set_protocolHandle(9);
    diagOptions.__set_openVstrPort(false);
    diagOptions.__set_enableDefaultVstrConfiguration(false);
    diagOptions.__set_enableHdlcOnly(true);
    options.__set_diagConnectionOptions(diagOptions);
    Rvo::XepiConnectionOptions xepi;
    // Differs from the diag handle 9, so exchanged handles would show in the options and in the
    // trace.
    xepi.__set_protocolHandle(10);
    options.__set_xepiConnectionOptions(xepi);
    m_Sim.SetBackupText("<NvBackup items=\"2\"/>");
    {
        Wenk::DeviceConfigService_V2 config(Connection(), 7, options);
        ASSERT_TRUE(config.has_client());
        ASSERT_TRUE(m_Sim.DeviceConfigOptions(7).has_value());
        // Compares the complete structure, so an option lost or altered on the way to the server
        // is noticed.
        EXPECT_EQ(*m_Sim.DeviceConfigOptions(7), options);
        EXPECT_TRUE(Traced("[WENK DeviceConfigService] Create Rvo::DeviceConfigServiceClient object finished in "));
        EXPECT_TRUE(Traced("[WENK DeviceConfigService] DeviceConfigServiceClient initializeServiceWithOptions "
                           "DeviceConfig: DiagProtHandle: 9/EnableHDLCOnly: true/openVstrPort: false/DefVSTRConfig: "
                           "false/xepiProtHandle: 10\n"));

        std::string backup;
        config.backup_to_xnvk(backup, "123456", false, 30000, "filter");
        EXPECT_EQ(backup, "<NvBackup items=\"2\"/>");
        EXPECT_TRUE(Traced("[WENK DeviceConfigService] Backup xnvk finished in "));
        EXPECT_EQ(config.restore_from_xnvk("<NvBackup/>", "123456", true, false, 30000, ""), 0);
        EXPECT_EQ(m_Sim.RestoredText(7), "<NvBackup/>");
        EXPECT_TRUE(Traced("[WENK DeviceConfigService] Restore xnvk finished in "));
        EXPECT_EQ(config.get_last_error(), 0);
        EXPECT_TRUE(Traced("[WENK DeviceConfigService] Last Error:\n"));

        std::vector<Rvo::NvItem> items;
        config.nv_get_all_items(items);
        EXPECT_TRUE(items.empty());
        EXPECT_TRUE(Traced("[WENK DeviceConfigService] nvGetAllItems: num of NVs 0\n"));
        // No item exists yet. The same question is answered with true once the item has been set.
        EXPECT_FALSE(config.nv_is_item_supported("10", 0));
        EXPECT_TRUE(Traced("[WENK DeviceConfigService] nvIsItemSupported: false\n"));
        EXPECT_EQ(config.nv_set_item("10", "{\"value\":[1,2]}", 0), 0);
        EXPECT_TRUE(Traced("[WENK DeviceConfigService] nvSetItem: 10\n"));
        EXPECT_TRUE(config.nv_is_item_supported("10", 0));
        Rvo::NvReturns json;
        json.flags = Rvo::NvReturnFlags::JSON_TEXT;
        Rvo::NvData data;
        // The text comes back exactly as it was set, in the JSON field that the return flags ask
        // for.
        config.nv_read_item(data, "10", 0, 0, json);
        EXPECT_EQ(data.parsedJson, "{\"value\":[1,2]}");
        EXPECT_TRUE(Traced("[WENK DeviceConfigService] nvReadItem: 10\n"));
        // The same vector as before: the list is empty before the set call and holds one item
        // after it.
        config.nv_get_all_items(items);
        ASSERT_EQ(items.size(), 1u);
        EXPECT_EQ(items[0].name, "10");
        std::string definition;
        config.nv_get_item_definition(definition, "10");
        EXPECT_EQ(definition, "definition of 10");
        EXPECT_TRUE(Traced("[WENK DeviceConfigService] nvGetItemDefintion: [10] definition of 10\n"));
    }
    EXPECT_FALSE(m_Sim.DeviceConfigOptions(7).has_value());
    EXPECT_TRUE(Traced("[WENK DeviceConfigService] destroyService DeviceConfig\n"));
    // The service programming code is never written anywhere.
    EXPECT_EQ(Trace().find("123456"), std::string::npos);
    // The simulator's own record is searched as well as the trace. The service is already
    // destroyed here, so all its calls are covered.
    for (const std::string& line : m_Sim.Transcript()) {
        EXPECT_EQ(line.find("123456"), std::string::npos) << line;
    }
}

// Without a client the calls with a status answer 1, the opposite of the diag service, which
// answers 0 in the same state. A caller can therefore tell here that nothing was done.
TEST_F(WenkServicesTest, ADeviceConfigServiceThatCouldNotBeCreatedAnswersItsDefaults) {
    m_Sim.ClearTranscript();
    CLogger::Instance().ResetForTesting();
    Wenk::DeviceConfigService_V2 config(Connection(), 99, Rvo::DeviceConfigConnectionOptions());
    EXPECT_FALSE(config.has_client());
    // Another difference from the diag service, whose failed constructor writes a critical line.
    EXPECT_FALSE(Traced("[Critical]"));  // silent
    EXPECT_EQ(config.nv_set_item("1", "", 0), 1);
    EXPECT_FALSE(config.nv_is_item_supported("1", 0));
    EXPECT_EQ(config.restore_from_xnvk("", "", false, false, 0, ""), 1);
    EXPECT_EQ(config.get_last_error(), 1);
    std::string backup = "kept";
    config.backup_to_xnvk(backup, "", false, 0, "");
    // An output parameter keeps its old content when nothing was fetched, so callers must not take
    // a filled string as a sign of success.
    EXPECT_EQ(backup, "kept");
    // The refused creation is the only line, which shows that none of the calls above reached the
    // server.
    EXPECT_EQ(m_Sim.Transcript(), (std::vector<std::string>{"Device Manager:createService(Device Config Service, 99)"}));
}

}  // namespace
