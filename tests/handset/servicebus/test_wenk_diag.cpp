// The per-port diag object against the simulated server: start, raw and
// asynchronous requests with their failures, the data queues and filters,
// the configuration and logging pass-throughs, and the mask interceptor.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "kora/win32_time.h"
#include "kora_test/planted_files.h"
#include "kora_test/test_files.h"
#include "Wenk_Text.h"
#include "layer_fixture.h"

namespace {

using kora::sim::MethodFault;
using kora::sim::RawAnswer;
using kora::sim::ReplyFault;
using kora::sim::ServiceBusSim;
using wenk_test::Bytes;
using wenk_test::FilterItems;
using wenk_test::LayerTest;

// Arms a fault for one named bus method. The tests pass a count of 1, which makes a single call
// throw and lets the next one through, so failure and recovery can be checked in one test.
MethodFault Fails(int count = -1, ReplyFault kind = ReplyFault::AppException) {
    MethodFault fault;
    fault.kind = kind;
    fault.count = count;
    return fault;
}

// The next queued message of the layer: {id, text}; id -1 when none.
std::pair<std::int32_t, std::string> NextMessage(CWenkInf& inf) {
    // The size argument goes in as the buffer's capacity and comes back as the text's length. The
    // string is therefore built from that length and does not rely on a terminator. A popped
    // message leaves the queue, so repeated calls walk through the messages in order.
    char buffer[256];
    std::uint32_t size = sizeof buffer;
    std::int32_t id = -1;
    std::int32_t more = 0;
    if (inf.pop_message(size, id, 0, more, buffer) == 0) {
        return {-1, ""};
    }
    return {id, std::string(buffer, size)};
}

// Starts one port for the tests below and keeps a plain pointer to its diag object. The layer owns
// that object: stopping the service destroys it, after which the pointer must be fetched anew.
class WenkDiagTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        m_Diag = StartPort();
        ASSERT_NE(m_Diag, nullptr);
        // Starting the port itself makes bus calls and may sleep. Both records are emptied so that
        // the call counts, empty-transcript checks and sleep lists in the tests cover only what
        // the test itself does.
        m_Sim.ClearTranscript();
        m_Clock->ClearSleeps();
    }

    // The starting values are ones the tests can recognise afterwards. A status still at -7 shows
    // that the call did not write a status at all, which differs from reporting 0 or 1.
    struct Raw {
        int result = -1;
        std::int32_t status = -7;
        std::uint32_t length = 0;
        std::string reply;
    };
    Raw Send(const std::string& request, std::uint32_t capacity = 64) {
        Raw raw;
        // Eight guard bytes follow the capacity the callee is told about. With a capacity of 64
        // the buffer holds 72 bytes, and bytes 64 to 71 must still read 0xEE after the call.
        std::vector<std::uint8_t> buffer(capacity + 8, 0xEE);
        raw.length = capacity;
        std::uint32_t elapsed = 0;
        raw.result = m_Diag->send_raw_request(static_cast<std::uint32_t>(request.size()),
                                              reinterpret_cast<const std::uint8_t*>(request.data()), 1000,
                                              raw.length, buffer.data(), raw.status, elapsed);
        // The length has been rewritten by the call, so the reply is what the callee claims to
        // have delivered. A failed request must set it to 0, otherwise the filler bytes would show
        // up here as a reply.
        raw.reply.assign(reinterpret_cast<const char*>(buffer.data()), raw.length);
        // Nothing is written past the caller's capacity.
        for (std::size_t i = capacity; i < buffer.size(); ++i) {
            EXPECT_EQ(buffer[i], 0xEE) << "byte " << i;
        }
        return raw;
    }

    // The simulator files this port's queues, NV items and logging mask under handle 7, not under
    // the port number 3.
    std::vector<ServiceBusSim::QueueState> Queues() { return m_Sim.DataQueues(7); }

    CWenk_Intf_Diag* m_Diag = nullptr;
};

// Starting is idempotent for a running object: it returns true and creates no second service. A
// true result does not prove that a service exists, however. With an empty device it is also true,
// while the service pointer stays null and is_started stays false.
TEST_F(WenkDiagTest, StartingTheSameDeviceAgainChangesNothing) {
    const std::size_t created = m_Sim.CountTranscript("createService");
    EXPECT_TRUE(m_Diag->start_service(3, m_Sim.Devices()[0], 9));
    EXPECT_EQ(m_Sim.CountTranscript("createService"), created);

    CWenk_Intf_Diag fresh;
    fresh.SetOwner(m_Inf);
    Rvo::DeviceInfo none;  // handle 0, as a fresh object holds
    EXPECT_TRUE(fresh.start_service(6, none, 1));
    EXPECT_EQ(fresh.get_diag_service(), nullptr);
    EXPECT_FALSE(fresh.is_started());
}

TEST_F(WenkDiagTest, RawRequestsAndTheirReplies) {
    // One request and its expected outcome. The result and the status are separate: a result of 1
    // with status 1 is a completed call without a usable reply.
    struct Case {
        const char* name;
        RawAnswer answer;
        std::uint32_t capacity;
        int result;
        std::int32_t status;
        std::string reply;
        std::string message;  // level-0 message for the port, "" for none
    };
    RawAnswer echo;
    echo.payload = Bytes({0x4B, 0x0B, 0x00});
    // A payload of exactly 8192 bytes is treated as a failure even though the 9000-byte buffer
    // could hold it. The result is 0, the length becomes 0 and the status is left unwritten, hence
    // the -7 in the table.
    RawAnswer failedSize;
    failedSize.payload.assign(8192, 'x');
    RawAnswer empty;
    RawAnswer tooLong;
    // The same 65-byte payload is used on both sides of the limit. At capacity 64 nothing is
    // copied, the status is 1 and a message is queued; at capacity 65 it is delivered whole, so a
    // reply may fill the buffer completely.
    tooLong.payload.assign(65, 'y');
    RawAnswer busError;
    busError.errorCode = 5;
    busError.payload = Bytes({0x13});
    const Case cases[] = {
        {"a reply", echo, 64, 1, 0, Bytes({0x4B, 0x0B, 0x00}), ""},
        {"exactly 8192 bytes", failedSize, 9000, 0, -7, "", "Wenk sendRawRequest failed. Size: 8192"},
        {"no payload", empty, 64, 1, 1, "", ""},
        {"longer than the buffer", tooLong, 64, 1, 1, "", "Wenk sendRawRequest failed. Size: 65"},
        {"just fits", tooLong, 65, 1, 0, std::string(65, 'y'), ""},
        // The packet's own error code is traced by the service, not judged.
        {"an error code with a payload", busError, 64, 1, 0, Bytes({0x13}), ""},
    };
    for (const Case& c : cases) {
        // The responder refers to the current case, so it is set again in each round before the
        // request is sent.
        m_Sim.SetRawResponder([&](std::int64_t, const std::string&) { return c.answer; });
        const Raw raw = Send(Bytes({0x4B, 0x0B, 0x00}), c.capacity);
        EXPECT_EQ(raw.result, c.result) << c.name;
        EXPECT_EQ(raw.status, c.status) << c.name;
        EXPECT_EQ(raw.reply, c.reply) << c.name;
        // Reading the message also removes it, so that it cannot be mistaken for one produced by
        // the next case.
        const auto message = NextMessage(*m_Inf);
        if (c.message.empty()) {
            EXPECT_EQ(message.first, -1) << c.name;
        } else {
            EXPECT_EQ(message.first, 3) << c.name;
            EXPECT_EQ(message.second, c.message) << c.name;
        }
    }
}

TEST_F(WenkDiagTest, ABusFailureEndsTheRequestAndReleasesTheLock) {
    // The bus call throws once. The exception must not leave send_raw_request: it becomes result
    // 0, status 1 and length 0. The size in the message is that of the four-byte request here,
    // whereas for an oversized reply it is the reply's size.
    m_Sim.SetMethodFault("Diag Service:sendRawRequest", Fails(1));
    const Raw failed = Send(Bytes({0x4B, 0x0B, 0x00, 0x01}));
    EXPECT_EQ(failed.result, 0);
    EXPECT_EQ(failed.status, 1);
    EXPECT_EQ(failed.length, 0u);
    EXPECT_EQ(NextMessage(*m_Inf).second, "Wenk sendRawRequest failed. Size: 4");

    // A lock still held after the exception would block later bus users. The second request then
    // shows that the object stays usable once the single fault is spent.
    EXPECT_TRUE(BusLockFree());
    EXPECT_EQ(Send(Bytes({0x4B, 0x0B, 0x00})).result, 1);
}

// The calls disagree on what they return without a service, and callers must know it. The
// synchronous request and the queue read return 1, while the asynchronous send and fetch return 0.
// For the requests it is the status of 1, together with a length of 0, that tells the failure.
TEST_F(WenkDiagTest, RequestsWithoutAStartedService) {
    CWenk_Intf_Diag fresh;
    fresh.SetOwner(m_Inf);
    const std::string request = Bytes({0x4B, 0x0B, 0x00});
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(request.data());
    std::uint8_t buffer[8];
    std::uint32_t length = sizeof buffer;
    std::int32_t status = 0;
    std::uint32_t elapsed = 0;
    EXPECT_EQ(fresh.send_raw_request(3, bytes, 1000, length, buffer, status, elapsed), 1);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(status, 1);

    // The arbitrary 77 shows that a refused send leaves the caller's id alone, so an id may be
    // used only after a result of 1.
    std::int64_t id = 77;
    status = 0;
    EXPECT_EQ(fresh.send_request_async(3, bytes, id, status), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(id, 77);

    length = sizeof buffer;
    status = 0;
    EXPECT_EQ(fresh.get_async_response(&id, 1, length, buffer, status, elapsed), 0);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(status, 1);
    Rvo::DiagPacket packet;
    EXPECT_FALSE(fresh.get_response(id, 1, Rvo::DiagReturns(), packet));
    std::vector<Rvo::DiagPacket> packets;
    EXPECT_EQ(fresh.get_data_queue_items("brix_dataqueue", 5, 0, packets), 1);
    EXPECT_TRUE(packets.empty());
    // The three counts cannot be negative, so a sum of 0 means that none of these methods reached
    // the bus.
    EXPECT_EQ(Calls("sendRawRequest") + Calls("sendRawRequestAsync") + Calls("getDataQueueItems"), 0u);
}

TEST_F(WenkDiagTest, AsynchronousRequestAndItsResponse) {
    // Pump 0 would fetch the response on its notification: hold that.
    m_Sim.SetAsyncDelivery(kora::sim::AsyncDelivery::Held);
    m_Sim.SetRawResponder([](std::int64_t, const std::string&) {
        RawAnswer answer;
        answer.payload = Bytes({0x80, 0x01});
        return answer;
    });
    const std::string request = Bytes({0x80, 0x01, 0x02});
    std::int64_t id = 0;
    std::int32_t status = -1;
    ASSERT_EQ(m_Diag->send_request_async(3, reinterpret_cast<const std::uint8_t*>(request.data()), id, status), 1);
    EXPECT_EQ(status, 0);
    EXPECT_GT(id, 0);

    // The rows share one request id and depend on their order, because the first fetch uses up the
    // answer.
    struct Case {
        const char* name;
        std::uint32_t capacity;
        int result;
        std::int32_t status;
        std::string reply;
    };
    // The kept answer is taken by the first fetch; the next one finds none
    // (a packet without payload, whose error code the service only traces).
    const Case cases[] = {
        {"too small a buffer", 1, 1, 1, ""},
        {"taken already", 8, 1, 0, ""},
    };
    for (const Case& c : cases) {
        std::uint8_t buffer[16];
        std::memset(buffer, 0xEE, sizeof buffer);
        std::uint32_t length = c.capacity;
        std::uint32_t elapsed = 0;
        std::int32_t got = -1;
        EXPECT_EQ(m_Diag->get_async_response(&id, 1, length, buffer, got, elapsed), c.result) << c.name;
        EXPECT_EQ(got, c.status) << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), length), c.reply) << c.name;
        // The first byte after the stated capacity must keep its filler value. The real array is
        // larger than either capacity, so looking there is valid.
        EXPECT_EQ(buffer[c.capacity], 0xEE) << c.name;
    }
    EXPECT_EQ(NextMessage(*m_Inf).second, "Wenk sendRawRequest failed. Size: 2");
}

// An empty payload is judged differently on the two paths. Fetched asynchronously it gives status
// 0, while the synchronous request reports status 1 for the same empty answer.
TEST_F(WenkDiagTest, AnEmptyAsynchronousPayloadIsASuccess) {
    m_Sim.SetAsyncDelivery(kora::sim::AsyncDelivery::Held);
    m_Sim.SetRawResponder([](std::int64_t, const std::string&) { return RawAnswer{}; });
    const std::string request = Bytes({0x80, 0x01});
    std::int64_t id = 0;
    std::int32_t status = -1;
    ASSERT_EQ(m_Diag->send_request_async(2, reinterpret_cast<const std::uint8_t*>(request.data()), id, status), 1);
    std::uint8_t buffer[4];
    std::uint32_t length = sizeof buffer;
    std::uint32_t elapsed = 0;
    EXPECT_EQ(m_Diag->get_async_response(&id, 1, length, buffer, status, elapsed), 1);
    EXPECT_EQ(length, 0u);
    EXPECT_EQ(status, 0);
}

TEST_F(WenkDiagTest, AFailingResponseFetchReleasesTheLock) {
    // This fault throws the other exception kind, not the default one, so the fetch has to catch
    // both. The id 41 was not handed out by a send, which does not matter because the call throws.
    m_Sim.SetMethodFault("Diag Service:getResponseAsync", Fails(1, ReplyFault::Exception));
    std::int64_t id = 41;
    std::uint8_t buffer[8];
    std::uint32_t length = sizeof buffer;
    std::uint32_t elapsed = 0;
    std::int32_t status = 0;
    EXPECT_EQ(m_Diag->get_async_response(&id, 1, length, buffer, status, elapsed), 0);
    EXPECT_EQ(status, 1);
    EXPECT_EQ(length, 0u);
    EXPECT_TRUE(BusLockFree());
}

// The id decides under which owner a pointer is stored. Id 2 goes to the layer-wide owner and id 5
// to this port's own owner, 3. A null pointer is refused with 0 and leaves no entry behind.
TEST_F(WenkDiagTest, RegisteredHandles) {
    int target = 0;
    const struct {
        std::int32_t id;
        void* pointer;
        int result;
        std::int32_t owner;
    } cases[] = {
        {2, &target, 1, CWenk_Intf_DB::kLayerOwner},
        {5, &target, 1, 3},
        {6, nullptr, 0, 3},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(m_Diag->register_handle(c.id, c.pointer), c.result) << c.id;
        if (c.pointer != nullptr) {
            EXPECT_EQ(m_Inf->GetStore()->get_handle(c.owner, c.id), c.pointer) << c.id;
        }
    }
    EXPECT_EQ(m_Inf->GetStore()->get_handle(3, 6), nullptr);
    // The layer-wide entry is taken out again because it points to a local variable of this test.
    m_Inf->GetStore()->set_handle(CWenk_Intf_DB::kLayerOwner, 2, nullptr);
}

TEST_F(WenkDiagTest, DeviceJson) {
    char buffer[2048] = {};
    // The capacity goes in and the length of the text comes out, which is why the string below is
    // built with it.
    std::uint32_t size = sizeof buffer;
    std::int32_t error = -1;
    ASSERT_TRUE(m_Diag->get_device_json(size, buffer, error));
    EXPECT_EQ(error, 0);
    const std::string text(buffer, size);
    EXPECT_NE(text.find("\"phone\""), std::string::npos) << text;
    EXPECT_NE(text.find("diag (COM3)"), std::string::npos) << text;
}

class DumpTest : public WenkDiagTest {
  protected:
    // The constructor runs before SetUp, so the clock already shows the example time when any port
    // is started. The expected dump file name contains that local time.
    DumpTest() { StartAtTheExampleLocalTime(); }
};

TEST_F(DumpTest, DumpSettings) {
    m_Sim.SetDevices({ServiceBusSim::MakeDevice(5, "five", 50, "diag (COM5)")});
    ASSERT_EQ(m_Inf->start_diag_service(5), 1);
    CWenk_Intf_Diag* diag = m_Inf->find_diag_by_port(5);
    ASSERT_NE(diag, nullptr);
    // The name joins the port and the time without a separator: COM_5 is followed directly by
    // 2021-03-04_02_07_09, which reads as COM_52021.
    EXPECT_EQ(diag->get_dump_file_name(), "c:\\Vantor\\TARNIK\\Dump\\COM_52021-03-04_02_07_09");
    EXPECT_TRUE(diag->get_dump_flag());
    EXPECT_EQ(diag->get_dump_value(), 60000);
    EXPECT_TRUE(diag->is_dump_collection_enabled());
}

// --- data queues and filters

TEST_F(WenkDiagTest, LogCodesAreSubscribedOncePerPort) {
    // The first subscription creates the queue with both codes in one filter, filed under key 0,
    // and then waits 1000 ms once.
    const std::uint16_t codes[] = {0x1375, 0xB0C0};
    EXPECT_EQ(m_Diag->subscribe_log_codes(0, 0, codes, 2, 0), 1);
    auto queues = Queues();
    ASSERT_EQ(queues.size(), 1u);
    EXPECT_EQ(queues[0].name, "brix_dataqueue");
    ASSERT_EQ(queues[0].filters.size(), 1u);
    EXPECT_EQ(FilterItems(queues[0].filters[0], 0), (std::vector<std::string>{"0x1375", "0xb0c0"}));
    EXPECT_EQ(queues[0].filters[0].idOrNameMask.size(), 1u);
    EXPECT_FALSE(queues[0].filters[0].__isset.subscriptionId);
    EXPECT_EQ(static_cast<int>(queues[0].configuration.flags), 128);
    EXPECT_EQ(Sleeps(), (std::vector<kora::win32::DWORD>{1000}));

    // Subscribing the same codes again is still a success, but the object remembers them, so
    // neither a bus call nor the wait is repeated.
    m_Clock->ClearSleeps();
    m_Sim.ClearTranscript();
    EXPECT_EQ(m_Diag->subscribe_log_codes(0, 0, codes, 2, 0), 1);
    EXPECT_TRUE(m_Sim.Transcript().empty());
    EXPECT_TRUE(Sleeps().empty());

    EXPECT_EQ(m_Diag->set_log_codes(0, 1, 0, 2, codes, 0), 0);
    // One code is known and one is new. Only 0x0005 ends up in the second filter, and it joins the
    // existing queue instead of creating another.
    const std::uint16_t more[] = {0x1375, 0x0005};
    EXPECT_EQ(m_Diag->set_log_codes(0, 0, 0, 2, more, 0), 1);
    queues = Queues();
    ASSERT_EQ(queues[0].filters.size(), 2u);
    EXPECT_EQ(FilterItems(queues[0].filters[1], 0), (std::vector<std::string>{"0x0005"}));
    EXPECT_EQ(Calls("createDataQueue"), 0u);
}

// Filter items are texts, written with a 0x prefix, lower-case digits and padding to four places:
// 5 becomes 0x0005 and 0xB0C0 becomes 0xb0c0. The form must stay stable because queue filters
// carry these strings.
TEST_F(WenkDiagTest, FilterTexts) {
    const struct {
        std::uint16_t id;
        const char* text;
    } cases[] = {{0x1375, "0x1375"}, {5, "0x0005"}, {0xB0C0, "0xb0c0"}, {0, "0x0000"}, {0xFFFF, "0xffff"}};
    for (const auto& c : cases) {
        EXPECT_EQ(CWenk_Intf_Diag::filter_item_text(c.id), c.text);
    }
}

// With nothing to add, apply_filter returns 0 before it creates a queue or sleeps, so callers need
// not check for an empty list first.
TEST_F(WenkDiagTest, AnEmptyFilterListCostsNothing) {
    EXPECT_EQ(m_Diag->apply_filter(0, 0, {}), 0);
    EXPECT_TRUE(m_Sim.Transcript().empty());
    EXPECT_TRUE(Sleeps().empty());
    EXPECT_TRUE(Queues().empty());
}

TEST_F(WenkDiagTest, RemovingFiltersAndQueues) {
    const std::uint16_t codes[] = {0x1375};
    m_Diag->subscribe_log_codes(0, 0, codes, 1, 0);
    // The filter to remove is rebuilt from the same code, which gives the simulator a filter equal
    // to the subscribed one.
    Rvo::DiagPacketFilter filter;
    m_Diag->build_filter(filter, 0, {0x1375}, 0);
    std::int32_t code = -1;
    EXPECT_TRUE(m_Diag->remove_data_queue_filter(0, filter, code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Queues()[0].filters.empty());

    // The codes are forgotten with their filter: subscribed again, into the
    // same queue.
    m_Diag->subscribe_log_codes(0, 0, codes, 1, 0);
    // The first filter travels with the creation of the queue, and only later ones use
    // addDataQueueFilter. The two subscriptions therefore count as one call of each method.
    EXPECT_EQ(Calls("createDataQueue"), 1u);
    EXPECT_EQ(Calls("addDataQueueFilter"), 1u);
    ASSERT_EQ(Queues()[0].filters.size(), 1u);

    // Removing the queue must also clear the object's note that it exists. Otherwise the next
    // filter would be added to a queue that is gone instead of creating it again.
    EXPECT_TRUE(m_Diag->remove_data_queue(0, code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(Queues().empty());
    EXPECT_EQ(m_Diag->apply_filter(0, 1, {2}), 1);  // created again
    EXPECT_EQ(Calls("createDataQueue"), 2u);
    ASSERT_EQ(Queues().size(), 1u);
    EXPECT_EQ(FilterItems(Queues()[0].filters[0], 1), (std::vector<std::string>{"0x0002"}));
}

// A failed creation must not mark the queue as existing. The second filter therefore goes through
// createDataQueue again and not through addDataQueueFilter. The queue then holds 0x1376 alone, and
// apply_filter returns 1 both times, so its result does not reveal the failed call.
TEST_F(WenkDiagTest, AQueueWhoseCreationFailedIsCreatedByTheNextFilter) {
    m_Sim.SetMethodFault("Diag Service:createDataQueue", Fails(1));
    EXPECT_EQ(m_Diag->apply_filter(0, 0, {0x1375}), 1);
    EXPECT_EQ(m_Diag->apply_filter(0, 0, {0x1376}), 1);
    EXPECT_EQ(Calls("createDataQueue"), 2u);
    EXPECT_EQ(Calls("addDataQueueFilter"), 0u);
    ASSERT_EQ(Queues().size(), 1u);
    EXPECT_EQ(FilterItems(Queues()[0].filters[0], 0), (std::vector<std::string>{"0x1376"}));
}

TEST_F(WenkDiagTest, QueueOperationsWithoutAServiceReportFailure) {
    CWenk_Intf_Diag fresh;
    fresh.SetOwner(m_Inf);
    Rvo::DiagPacketFilter filter;
    std::int32_t code = 0;
    EXPECT_FALSE(fresh.create_data_queue("q", filter, code));
    EXPECT_EQ(code, 1);
    // The code is set back to 0 before each call, so that the 1 checked afterwards must come from
    // that call and not from the one before.
    code = 0;
    EXPECT_FALSE(fresh.add_data_queue_filter("q", filter, code));
    EXPECT_EQ(code, 1);
    code = 0;
    EXPECT_FALSE(fresh.remove_data_queue_filter(0, filter, code));
    EXPECT_EQ(code, 1);
    code = 0;
    EXPECT_FALSE(fresh.remove_data_queue(0, code));
    EXPECT_EQ(code, 1);
    EXPECT_TRUE(m_Sim.Transcript().empty());
}

// --- configuration and logging pass-throughs

TEST_F(WenkDiagTest, NvOperationsWithoutADeviceConfigurationServiceFail) {
    // Without the service these calls return 0 and leave their output arguments as they were. For
    // the backup this includes the path, which a successful backup empties.
    CWenk_Intf_Diag fresh;
    fresh.SetOwner(m_Inf);
    Rvo::NvData data;
    data.parsedJson = "untouched";
    std::string definition = "untouched";
    std::vector<Rvo::NvItem> items;
    std::string path = "C:\\nv.xnvk";
    EXPECT_EQ(fresh.nv_read_item(data, "item", 0, 0, Rvo::NvReturns()), 0);
    EXPECT_EQ(data.parsedJson, "untouched");
    EXPECT_EQ(fresh.nv_get_item_definition(definition, "item"), 0);
    EXPECT_EQ(definition, "untouched");
    EXPECT_EQ(fresh.nv_set_item("item", "1", 0), 0);
    EXPECT_EQ(fresh.nv_is_item_supported("item", 0), 0);
    EXPECT_EQ(fresh.nv_get_all_items(items), 0);
    EXPECT_EQ(fresh.restore_nv_backup("<nv/>", "000000", false, false, 0, ""), 0);
    EXPECT_EQ(fresh.backup_nv_to_file(path, "000000", false, 0, ""), 0);
    EXPECT_EQ(path, "C:\\nv.xnvk");
    EXPECT_TRUE(m_Sim.Transcript().empty());
}

// The result is 1 for success. For nv_is_item_supported a 0 can also be a plain answer, as for the
// missing item here, so it does not by itself mean that the call failed.
TEST_F(WenkDiagTest, NvOperationsPassThrough) {
    m_Sim.SetNvItem(7, "band", "{\"value\":3}");
    Rvo::NvData data;
    EXPECT_EQ(m_Diag->nv_read_item(data, "band", 0, 0, Rvo::NvReturns()), 1);
    EXPECT_EQ(data.parsedJson, "{\"value\":3}");
    EXPECT_EQ(m_Diag->nv_set_item("band", "[4]", 0), 1);
    EXPECT_EQ(m_Sim.NvItem(7, "band"), "[4]");
    EXPECT_EQ(m_Diag->nv_is_item_supported("band", 0), 1);
    EXPECT_EQ(m_Diag->nv_is_item_supported("missing", 0), 0);
    std::string definition;
    EXPECT_EQ(m_Diag->nv_get_item_definition(definition, "band"), 1);
    EXPECT_EQ(definition, "definition of band");
    EXPECT_EQ(m_Diag->restore_nv_backup("<nv/>", "000000", false, false, 0, ""), 1);
    EXPECT_EQ(m_Sim.RestoredText(7), "<nv/>");

    // An exception from the bus is turned into a result of 0 and does not reach the caller.
    m_Sim.SetMethodFault("Device Config Service:nvSetItem", Fails(1));
    EXPECT_EQ(m_Diag->nv_set_item("band", "[5]", 0), 0);
}

TEST_F(WenkDiagTest, BackupToAFile) {
    m_Sim.SetBackupText("<NvBackup/>");
    kora_test::ScratchFolder folder;
    const std::string name = folder.Root().filename().string();

    // The output file is opened before the backup is requested. An unusable path therefore costs
    // no bus call, and the caller gets the path back unchanged along with a queued message.
    std::string missing = "C:\\" + name + "\\no such folder\\backup.xnvk";
    EXPECT_EQ(m_Diag->backup_nv_to_file(missing, "000000", false, 0, ""), 0);
    EXPECT_EQ(missing, "C:\\" + name + "\\no such folder\\backup.xnvk");
    EXPECT_EQ(NextMessage(*m_Inf), std::make_pair(3, "Failed to open the file: " + missing));
    EXPECT_EQ(Calls("backupToXnvk"), 0u);

    // The path serves as input and output: after a successful backup it is empty, and a caller who
    // still needs the name must keep a copy.
    std::string good = "C:\\" + name + "\\backup.xnvk";
    EXPECT_EQ(m_Diag->backup_nv_to_file(good, "000000", false, 0, ""), 1);
    EXPECT_TRUE(good.empty());
    EXPECT_EQ(kora_test::ReadFileBytes(folder / "backup.xnvk"), "<NvBackup/>");
}

// A link, a FIFO or a folder at the backup name: the file is refused before
// the handset is asked, with the reason after the usual message.
TEST_F(WenkDiagTest, BackupRefusesWhatIsPlantedAtItsName) {
    m_Sim.SetBackupText("<NvBackup/>");
    kora_test::ScratchFolder folder;
    for (const kora_test::Planted planted : kora_test::AllPlanted()) {
        SCOPED_TRACE(kora_test::PlantedName(planted));
        const kora_test::PlantedFile plant(planted, folder / "backup.xnvk");
        std::string path = "C:\\" + folder.Root().filename().string() + "\\backup.xnvk";
        // The call takes the path by reference and may change it, so the expected message is built
        // from a copy.
        const std::string given = path;
        {
            // Opening a FIFO can block until another process opens the other end. The guard keeps
            // such a hang from stalling the run, and the inner block ends it right after the call.
            const kora_test::HangGuard guard(5);
            EXPECT_EQ(m_Diag->backup_nv_to_file(path, "000000", false, 0, ""), 0);
        }
        EXPECT_TRUE(plant.Untouched());
        EXPECT_EQ(NextMessage(*m_Inf), std::make_pair(3, "Failed to open the file: " + given));
        // A second message follows the usual one. It names the file by its path on disk, not by
        // the Windows path that was passed in, and gives the reason for the refusal.
        const std::string reason = NextMessage(*m_Inf).second;
        EXPECT_NE(reason.find((folder / "backup.xnvk").string()), std::string::npos) << reason;
        EXPECT_NE(reason.find(kora_test::PlantedReason(planted)), std::string::npos) << reason;
        // The name is freed for the next planted kind. For a link this removes the link itself and
        // not its target.
        std::filesystem::remove(folder / "backup.xnvk");
    }
    EXPECT_EQ(Calls("backupToXnvk"), 0u);
}

TEST_F(WenkDiagTest, LoggingPassThroughs) {
    // An empty annotation or file name counts as success with code 0 and is not sent to the bus.
    std::int32_t code = -1;
    EXPECT_TRUE(m_Diag->annotate_log(1, 0, "", code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(m_Diag->save_log_files("", code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(m_Sim.Transcript().empty());

    EXPECT_TRUE(m_Diag->annotate_log(2, 1, "note", code));
    // The two numbers are joined into one 64-bit value, the second forming the upper half: 2 + 1 *
    // 4294967296 = 4294967298.
    EXPECT_EQ(m_Sim.CountTranscript("Device Manager:logAnnotation(note, 4294967298, 9)"), 1u);
    EXPECT_TRUE(m_Diag->save_log_files("C:\\logs\\run.hdf", code));
    EXPECT_EQ(m_Sim.CountTranscript("Device Manager:saveLogFilesWithFilenames({9: C:\\logs\\run.hdf})"), 1u);
    EXPECT_TRUE(m_Diag->start_logging(code));
    EXPECT_TRUE(m_Diag->reset_log_files(code));
    EXPECT_TRUE(m_Diag->reset_phone(20, code));
    EXPECT_EQ(m_Sim.CountTranscript("Device Manager:resetPhone(7, 20)"), 1u);

    EXPECT_EQ(m_Diag->get_pakrin_state(0, code), 1);
    EXPECT_EQ(code, 0);
    // As with the other empty texts, an empty file name is a success without a bus call.
    EXPECT_EQ(m_Diag->load_pakrin_file("", code), 1);
    EXPECT_EQ(Calls("loadPakrinFile"), 0u);
    EXPECT_EQ(m_Diag->load_pakrin_file("C:\\p.bin", code), 1);
    EXPECT_EQ(Calls("loadPakrinFile"), 1u);
}

TEST_F(WenkDiagTest, LoggingCallsThatThrowReportFailure) {
    // The two methods share a signature and can be called through a member pointer. Those with
    // further arguments are tested one by one below.
    const struct {
        const char* method;
        bool (CWenk_Intf_Diag::*call)(std::int32_t&);
    } cases[] = {
        {"Device Manager:startLogging", &CWenk_Intf_Diag::start_logging},
        {"Device Manager:resetLogFiles", &CWenk_Intf_Diag::reset_log_files},
    };
    for (const auto& c : cases) {
        m_Sim.SetMethodFault(c.method, Fails(1));
        std::int32_t code = 0;
        EXPECT_FALSE((m_Diag->*c.call)(code)) << c.method;
        EXPECT_EQ(code, 1) << c.method;
    }
    m_Sim.SetMethodFault("Device Manager:resetPhone", Fails(1));
    std::int32_t code = 0;
    EXPECT_FALSE(m_Diag->reset_phone(5, code));
    EXPECT_EQ(code, 1);

    m_Sim.SetMethodFault("Diag Service:setLoggingMask", Fails(1));
    kora_test::ScratchFolder folder;
    // The mask file has to exist, so that the failure comes from the faulted bus call and not from
    // reading the file.
    folder.Write("mask.dmc", "mask\n");
    const std::string path = "C:\\" + folder.Root().filename().string() + "\\mask.dmc";
    EXPECT_FALSE(m_Diag->set_logging_mask_file(static_cast<std::uint32_t>(path.size()), path.data(), code));
    EXPECT_EQ(code, 1);
}

// The codes tell the outcomes apart: 0 for a mask that was set, 2 for a file that cannot be found
// and 1 for a missing service. The file's text reaches the service unchanged, line ends included.
TEST_F(WenkDiagTest, LoggingMaskFiles) {
    kora_test::ScratchFolder folder;
    folder.Write("mask.dmc", "line one\nline two\n");
    const std::string path = "C:\\" + folder.Root().filename().string() + "\\mask.dmc";
    std::int32_t code = -1;
    // Exactly the given bytes make the path: what follows is not read.
    const std::string longer = path + "trailing";
    EXPECT_TRUE(m_Diag->set_logging_mask_file(static_cast<std::uint32_t>(path.size()), longer.data(), code));
    EXPECT_EQ(code, 0);
    EXPECT_EQ(m_Sim.LoggingMask(7), "line one\nline two\n");

    const std::string missing = path + ".gone";
    EXPECT_FALSE(m_Diag->set_logging_mask_file(static_cast<std::uint32_t>(missing.size()), missing.data(), code));
    EXPECT_EQ(code, 2);

    CWenk_Intf_Diag fresh;
    fresh.SetOwner(m_Inf);
    EXPECT_FALSE(fresh.set_logging_mask_file(static_cast<std::uint32_t>(path.size()), path.data(), code));
    EXPECT_EQ(code, 1);
}

// --- the mask interceptor

class InterceptorTest : public WenkDiagTest {
  protected:
    // Builds a log mask request: command 115 and three numbers, four bytes each with the lowest
    // byte first, then the mask bits. For 11 the loop appends 0B 00 00 00. The header is thus 16
    // bytes long, and two mask bytes make a request of 18.
    std::string LogRequest(std::uint32_t operation, std::uint32_t equipment, std::uint32_t last,
                           const std::string& mask) {
        std::string request = Bytes({115, 0, 0, 0});
        for (const std::uint32_t value : {operation, equipment, last}) {
            for (int i = 0; i < 4; ++i) {
                request.push_back(static_cast<char>(value >> (8 * i)));
            }
        }
        return request + mask;
    }
};

TEST_F(InterceptorTest, LogMaskRequestsAreAnsweredAndSubscribed) {
    // The equipment number forms the top four bits of a code and the bit position the rest,
    // counted from the lowest bit of the first byte. 11 gives 0xb000; mask bytes 01 80 set bits 0
    // and 15, hence 0xb000 and 0xb00f.
    const std::string request = LogRequest(3, 11, 16, Bytes({0x01, 0x80}));
    ASSERT_EQ(request.size(), 18u);
    std::uint8_t reply[64];
    std::uint32_t length = sizeof reply;
    EXPECT_TRUE(m_Diag->interceptor().intercept(true, 3, 0, 18,
                                                reinterpret_cast<const std::uint8_t*>(request.data()), length, reply));
    // The reply is four bytes longer than the request. A zero status is inserted after the first
    // eight bytes, and the equipment number, the last value and the mask follow it: 16 + 4 + 2 =
    // 22.
    ASSERT_EQ(length, 22u);
    const std::string answer(reinterpret_cast<char*>(reply), length);
    EXPECT_EQ(answer.substr(0, 8), request.substr(0, 8));
    EXPECT_EQ(answer.substr(8, 4), Bytes({0, 0, 0, 0}));
    EXPECT_EQ(answer.substr(12, 4), Bytes({11, 0, 0, 0}));
    EXPECT_EQ(answer.substr(16, 4), Bytes({16, 0, 0, 0}));
    EXPECT_EQ(answer.substr(20), Bytes({0x01, 0x80}));
    ASSERT_EQ(Queues().size(), 1u);
    EXPECT_EQ(FilterItems(Queues()[0].filters[0], 0), (std::vector<std::string>{"0xb000", "0xb00f"}));
    EXPECT_EQ(Sleeps(), (std::vector<kora::win32::DWORD>{1000}));

    // The same request is answered again, since the client expects a reply, but its codes are
    // already subscribed and nothing goes to the bus.
    m_Sim.ClearTranscript();
    length = sizeof reply;
    EXPECT_TRUE(m_Diag->interceptor().intercept(true, 3, 0, 18,
                                                reinterpret_cast<const std::uint8_t*>(request.data()), length, reply));
    EXPECT_TRUE(m_Sim.Transcript().empty());
}

TEST_F(InterceptorTest, RequestsThatAreNotAnswered) {
    struct Case {
        const char* name;
        std::string request;
        std::uint32_t capacity;
        bool allowed;
    };
    const Case cases[] = {
        {"nine bytes", Bytes({115, 0, 0, 0, 3, 0, 0, 0, 1}), 64, true},
        {"get mask", LogRequest(4, 11, 16, Bytes({0x01, 0x80})), 64, true},
        {"too small a buffer", LogRequest(3, 11, 16, Bytes({0x01, 0x80})), 21, true},
        {"replying not allowed", LogRequest(3, 11, 16, Bytes({0x01, 0x80})), 64, false},
        {"a log request shorter than its header", Bytes({115, 0, 0, 0, 3, 0, 0, 0, 11, 0, 0, 0}), 64, true},
        {"another command", Bytes({0x4B, 11, 0, 0, 0, 0, 0, 0, 0, 0}), 64, true},
    };
    for (const Case& c : cases) {
        std::uint8_t reply[64];
        std::memset(reply, 0xEE, sizeof reply);
        std::uint32_t length = c.capacity;
        EXPECT_FALSE(m_Diag->interceptor().intercept(c.allowed, 3, 0, static_cast<std::uint32_t>(c.request.size()),
                                                     reinterpret_cast<const std::uint8_t*>(c.request.data()), length,
                                                     reply))
            << c.name;
        // A false result promises that the length and the buffer are untouched, so the caller can
        // pass both on to the real request.
        EXPECT_EQ(length, c.capacity) << c.name;
        EXPECT_EQ(reply[0], 0xEE) << c.name;
    }
    // A log request that cannot be answered subscribes nothing either. Event requests behave
    // differently, as a later test shows.
    EXPECT_TRUE(Queues().empty());
    EXPECT_TRUE(m_Sim.Transcript().empty());
}

// The interceptor remembers the command, port and key of the last request it looked at. Ten bytes
// are enough for that and nine are not, so the values of the first call survive the second,
// although that one names port 4 and key 2.
TEST_F(InterceptorTest, ANineByteRequestRecordsNothing) {
    const std::string event = Bytes({130, 0, 0, 0, 32, 0, 0x05, 0, 0, 0});
    std::uint8_t reply[16];
    std::uint32_t length = sizeof reply;
    m_Diag->interceptor().intercept(true, 3, 0, 10, reinterpret_cast<const std::uint8_t*>(event.data()), length,
                                    reply);
    // The first request was answered and replaced the capacity with its reply's length, so the
    // capacity is restored.
    length = sizeof reply;
    const std::string shorter = Bytes({125, 0, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_FALSE(m_Diag->interceptor().intercept(true, 4, 2, 9, reinterpret_cast<const std::uint8_t*>(shorter.data()),
                                                 length, reply));
    EXPECT_EQ(m_Diag->interceptor().command(), 130);
    EXPECT_EQ(m_Diag->interceptor().port(), 3);
    EXPECT_EQ(m_Diag->interceptor().key(), 0);
}

TEST_F(InterceptorTest, MessageAndEventRequests) {
    struct Case {
        const char* name;
        std::string request;
        bool allowed;
        bool answered;
        std::string reply;
        std::int32_t type;
        std::vector<std::string> items;
    };
    // first 5000 (0x1388), last 5002
    const std::string message = Bytes({125, 0, 0x88, 0x13, 0x8A, 0x13, 0, 0, 0, 0});
    std::string messageReply = message;
    // The reply to a message request is the request itself with byte 6 set to 1. Both ends of the
    // range count, so 0x1388 to 0x138A gives three items.
    messageReply[6] = 1;
    // The bit count 32 is followed by four mask bytes. The value 05 sets bits 0 and 2, which
    // become the items 0x0000 and 0x0002. The reply equals the request.
    const std::string event = Bytes({130, 0, 0, 0, 32, 0, 0x05, 0, 0, 0});
    const Case cases[] = {
        {"message range", message, true, true, messageReply, 3, {"0x1388", "0x1389", "0x138a"}},
        {"event mask", event, true, true, event, 1, {"0x0000", "0x0002"}},
    };
    for (const Case& c : cases) {
        std::uint8_t reply[64];
        std::uint32_t length = sizeof reply;
        EXPECT_EQ(m_Diag->interceptor().intercept(c.allowed, 3, 0, static_cast<std::uint32_t>(c.request.size()),
                                                  reinterpret_cast<const std::uint8_t*>(c.request.data()), length,
                                                  reply),
                  c.answered)
            << c.name;
        EXPECT_EQ(std::string(reinterpret_cast<char*>(reply), length), c.reply) << c.name;
    }
    const auto queues = Queues();
    ASSERT_EQ(queues.size(), 1u);
    ASSERT_EQ(queues[0].filters.size(), 2u);
    // Both requests feed the same queue with a filter of their own. Messages are filed under key 3
    // and events under key 1, in the order in which the cases ran.
    EXPECT_EQ(FilterItems(queues[0].filters[0], 3), cases[0].items);
    EXPECT_EQ(FilterItems(queues[0].filters[1], 1), cases[1].items);
}

TEST_F(InterceptorTest, AnEventRequestThatCannotBeAnsweredStillSubscribes) {
    const std::string event = Bytes({130, 0, 0, 0, 32, 0, 0x05, 0, 0, 0});
    std::uint8_t reply[64];
    std::uint32_t length = sizeof reply;
    // Replying is not allowed here, so the result is false and the request would still go to the
    // handset. The event subscription is made regardless, unlike that of a log request.
    EXPECT_FALSE(m_Diag->interceptor().intercept(false, 3, 0, 10, reinterpret_cast<const std::uint8_t*>(event.data()),
                                                 length, reply));
    ASSERT_EQ(Queues().size(), 1u);
    EXPECT_EQ(FilterItems(Queues()[0].filters[0], 1), (std::vector<std::string>{"0x0000", "0x0002"}));
}

TEST_F(InterceptorTest, ARawRequestAnsweredLocallyMakesNoBusCall) {
    const std::string request = LogRequest(3, 1, 32, Bytes({0x01, 0, 0, 0}));
    ASSERT_EQ(request.size(), 20u);
    // The 20-byte request needs a 24-byte reply, which just fits. The interceptor fills the buffer
    // and the length but not the status, so callers cannot rely on the status after a locally
    // answered request.
    const Raw raw = Send(request, 24);
    EXPECT_EQ(raw.result, 1);
    EXPECT_EQ(raw.length, 24u);
    EXPECT_EQ(raw.status, -7);  // untouched
    EXPECT_EQ(Calls("sendRawRequest"), 0u);
    EXPECT_TRUE(Traced("[WENK_INTF_DIAG] BRIX_WENK intercept\n"));
    EXPECT_TRUE(Traced("[WENK_INTF_DIAG] SEND ( 20 ): " + Wenk::hex_text(request) + "\n"));
    EXPECT_TRUE(Traced("[WENK_INTF_DIAG] REC ( 24 ): " + Wenk::hex_text(raw.reply) + "\n"));

    // A log request under its 16-byte header goes to the bus as it is.
    const std::string shorter = Bytes({115, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0});
    const Raw sent = Send(shorter, 24);
    EXPECT_EQ(sent.result, 1);
    EXPECT_EQ(sent.status, 0);
    EXPECT_EQ(sent.reply, shorter);  // the simulator echoes
    EXPECT_EQ(Calls("sendRawRequest"), 1u);
}

TEST_F(InterceptorTest, DestroyingTheObjectForgetsItsMasks) {
    const std::string event = Bytes({130, 0, 0, 0, 32, 0, 0x05, 0, 0, 0});
    std::uint8_t reply[64];
    std::uint32_t length = sizeof reply;
    m_Diag->interceptor().intercept(true, 3, 0, 10, reinterpret_cast<const std::uint8_t*>(event.data()), length, reply);
    // Stopping the service destroys the diag object with its interceptor, so the old pointer is
    // invalid until StartPort supplies a new one.
    ASSERT_EQ(m_Inf->stop_diag_service(3), 1);
    m_Diag = StartPort();
    ASSERT_NE(m_Diag, nullptr);
    // Restarting makes bus calls of its own, which must not enter the count below.
    m_Sim.ClearTranscript();
    length = sizeof reply;
    m_Diag->interceptor().intercept(true, 3, 0, 10, reinterpret_cast<const std::uint8_t*>(event.data()), length, reply);
    // The new object knows neither the masks nor the queue, so the same event request creates the
    // queue instead of being skipped as already subscribed.
    EXPECT_EQ(Calls("createDataQueue"), 1u);  // subscribed again
}

}  // namespace
