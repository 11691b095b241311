// The interface-layer root against the simulated server: port numbers of
// protocol descriptions, the message and packet queues, starting and
// stopping ports, the port and protocol listings, and the destruction of a
// layer with live ports.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "kora/win32_sync.h"
#include "kora/win32_thread.h"
#include "layer_fixture.h"

namespace {

using kora::sim::MethodFault;
using kora::sim::ReplyFault;
using kora::sim::ServiceBusSim;
using wenk_test::LayerTest;

// The description contains no "(COMn)", so it yields no port number of its own: a start accepts
// the device for the port asked for, and a lookup gives it a pseudo port.
Rvo::DeviceInfo TcpDevice(std::int64_t handle, std::int64_t protocol) {
    return ServiceBusSim::MakeDevice(handle, "tcp phone", protocol, "diag over tcp", 1);
}

class WenkIntfTest : public LayerTest {};

TEST_F(WenkIntfTest, PortNumbersOfProtocolDescriptions) {
    // Descriptions without a usable number get pseudo ports in the order
    // they are first seen, and keep them.
    const struct {
        std::string description;
        std::uint16_t port;
    } cases[] = {
        {"diag port (COM12)", 12},
        {"diag port (COM0)", 30001},
        {"no port number here", 30002},
        {"diag port (COM 7)", 7},
        {"diag (COM70000)", 30003},  // not a 16-bit number
        {"diag (COMx)", 30004},
        {"diag (COM5", 30005},  // no closing parenthesis
        {"COM5", 0},
        {"(COM9)", 0},  // six characters
        {"diag port (COM0)", 30001},
    };
    // The order of the rows matters. Pseudo ports count up from 30001 as new unusable texts
    // appear, so a row inserted among them shifts the later numbers, while the repeated "diag port
    // (COM0)" gets its 30001 again and not 30006. The two shortest texts give 0 instead of a
    // pseudo port.
    for (const auto& c : cases) {
        EXPECT_EQ(parse_com_port(c.description), c.port) << c.description;
    }
}

TEST_F(WenkIntfTest, ExcludedPorts) {
    const std::uint16_t list[] = {3, 0, 9};
    const struct {
        std::uint16_t port;
        std::uint16_t count;
        const std::uint16_t* list;
        bool excluded;
    } cases[] = {
        {3, 3, list, true}, {9, 3, list, true}, {9, 2, list, false}, {0, 3, list, false}, {3, 3, nullptr, false},
        {4, 3, list, false},
    };
    // The count limits the search: with 2 only the entries 3 and 0 are looked at, so 9 is not
    // excluded. Port 0 is not excluded even though the list contains it, and a null list excludes
    // nothing whatever its count says.
    for (const auto& c : cases) {
        EXPECT_EQ(is_excluded_port(c.port, c.count, c.list), c.excluded) << c.port << "/" << c.count;
    }
}

class LocalTimeTest : public LayerTest {
  protected:
    // The time is set in the constructor because GoogleTest runs it before SetUp, so the layer is
    // set up with the clock already at the example time.
    LocalTimeTest() { StartAtTheExampleLocalTime(); }
};

TEST_F(LocalTimeTest, LocalTimeTextsUseTheTwelveHourClock) {
    // With true only the time is given, with colons. With false the date comes first and
    // underscores replace the colons. Neither text marks morning or afternoon.
    EXPECT_EQ(local_time_text(true), "02:07:09");
    EXPECT_EQ(local_time_text(false), "2021-03-04_02_07_09");
}

TEST_F(WenkIntfTest, BytesToText) {
    // The length decides and not a terminator, so the zero byte in the middle is kept. The
    // expected string needs its explicit length of 3 for the same reason.
    EXPECT_EQ(bytes_to_text(3, "a\0b"), std::string("a\0b", 3));
    EXPECT_EQ(bytes_to_text(0, "abc"), "");
    EXPECT_EQ(bytes_to_text(4, nullptr), "");
}

TEST_F(WenkIntfTest, MessagesAtOrAboveTheLevelAreQueuedAndPoppedOldestFirst) {
    // A manual-reset event that starts unsignalled. A wait that succeeds does not reset it, and
    // the waits below use a timeout of 0, so they only look at its state.
    kora::win32::HANDLE event = kora::win32::CreateEventA(nullptr, TRUE, FALSE, nullptr);
    // The store is given the address of the local handle, so the entry is taken out again before
    // the handle is closed at the end of the test.
    m_Inf->GetStore()->set_handle(CWenk_Intf_DB::kLayerOwner, CWenk_Intf_DB::kMessageEventId, &event);
    // The level itself is included: with 2 set, a message of level 1 is dropped and does not
    // signal the event, while one of level 2 is queued and does.
    m_Inf->set_log_level(2);
    m_Inf->push_message(1, "too low", 3);
    EXPECT_NE(kora::win32::WaitForSingleObject(event, 0), kora::win32::WAIT_OBJECT_0);
    m_Inf->push_message(2, "0123456789", 3);
    EXPECT_EQ(kora::win32::WaitForSingleObject(event, 0), kora::win32::WAIT_OBJECT_0);
    m_Inf->push_message(4, "second", 5);

    char buffer[16] = {};
    // The size goes in as the capacity. Only four of the ten characters fit, and the rest is lost:
    // the next pop returns "second" and not "456789".
    std::uint32_t size = 4;
    std::int32_t id = -1;
    std::int32_t more = -1;
    EXPECT_EQ(m_Inf->pop_message(size, id, 0, more, buffer), 1);
    EXPECT_EQ(size, 4u);
    EXPECT_EQ(std::string(buffer, 4), "0123");
    // Nothing is written behind the four characters, not even a terminator, so a caller has to go
    // by the returned size.
    EXPECT_EQ(buffer[4], '\0');
    EXPECT_EQ(id, 3);
    EXPECT_EQ(more, 1);

    size = sizeof buffer;
    EXPECT_EQ(m_Inf->pop_message(size, id, 0, more, buffer), 1);
    EXPECT_EQ(std::string(buffer, size), "second");
    EXPECT_EQ(id, 5);
    EXPECT_EQ(more, 0);

    // An empty queue returns 0 and clears the size, the id and the more flag, so nothing of the
    // previous message remains in them.
    size = sizeof buffer;
    EXPECT_EQ(m_Inf->pop_message(size, id, 0, more, buffer), 0);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(id, 0);
    EXPECT_EQ(more, 0);
    // The entry is removed before the handle is closed, so the layer is not left with a closed
    // handle to signal.
    m_Inf->GetStore()->set_handle(CWenk_Intf_DB::kLayerOwner, CWenk_Intf_DB::kMessageEventId, nullptr);
    kora::win32::CloseHandle(event);
}

TEST_F(WenkIntfTest, RecordsBelowTheLevelOrWithoutTextAreDroppedOnTheWay) {
    m_Inf->push_message(0, "", 1);
    m_Inf->push_message(0, "early", 2);
    m_Inf->set_log_level(1);  // the queued level-0 record is now below it
    m_Inf->push_message(1, "kept", 3);
    char buffer[8] = {};
    std::uint32_t size = sizeof buffer;
    std::int32_t id = 0;
    std::int32_t more = 0;
    // One call gets past both unusable records and returns the third. The level applies at popping
    // too, so raising it also silences what was queued earlier, and dropped records do not count
    // as more to come.
    EXPECT_EQ(m_Inf->pop_message(size, id, 0, more, buffer), 1);
    EXPECT_EQ(std::string(buffer, size), "kept");
    EXPECT_EQ(id, 3);
    EXPECT_EQ(more, 0);
}

TEST_F(WenkIntfTest, PacketQueues) {
    std::uint8_t buffer[8] = {};
    std::int32_t first = 0;
    std::int32_t second = 0;
    // The starting value 99 shows that the pop writes the size even when there is no packet.
    std::uint32_t size = 99;
    bool empty = false;
    // Unlike pop_message, this returns 1 on an empty queue. The caller has to recognise the case
    // by size 0, both numbers at -1 and the empty flag.
    EXPECT_EQ(m_Inf->pop_packet(1, first, second, size, buffer, empty), 1);
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(first, -1);
    EXPECT_EQ(second, -1);
    EXPECT_TRUE(empty);

    WenkPacketRecord invalid;
    WenkPacketRecord valid;
    valid.valid = true;
    valid.first = 4;
    valid.second = 5;
    // For an optional field the Thrift setter also records that the field is present, which a
    // plain assignment would not do.
    valid.packet.__set_binaryPayload("abc");
    // A record that is not marked valid is still accepted and takes a place in the queue. It costs
    // the reader one pop that returns 1 but carries no data.
    EXPECT_EQ(m_Inf->push_packet(1, invalid), 1);
    EXPECT_EQ(m_Inf->push_packet(1, valid), 1);
    // There is no queue 3, so the push returns 0, while pushes to queue 1 return 1.
    EXPECT_EQ(m_Inf->push_packet(3, valid), 0);

    EXPECT_EQ(m_Inf->pop_packet(1, first, second, size, buffer, empty), 1);  // the invalid one, dropped
    EXPECT_EQ(size, 0u);
    EXPECT_EQ(first, -1);
    EXPECT_FALSE(empty);
    // The size is still 0 from the previous call and three bytes come back all the same. Here it
    // is only an output and not a capacity, so the buffer has to be large enough beforehand.
    EXPECT_EQ(m_Inf->pop_packet(1, first, second, size, buffer, empty), 1);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer), size), "abc");
    EXPECT_EQ(first, 4);
    EXPECT_EQ(second, 5);
    EXPECT_TRUE(empty);
    EXPECT_EQ(m_Inf->pop_packet(0, first, second, size, buffer, empty), 1);  // other queues stay empty
    EXPECT_TRUE(empty);
}

TEST_F(WenkIntfTest, StartingAPortOpensBothServicesAndASecondStartReusesIt) {
    // Starting a port looks through the device list for an available diag protocol whose
    // description gives that port, then creates a Diag Service and a Device Config Service for the
    // device and files the new object under the port.
    ASSERT_EQ(m_Inf->start_diag_service(3), 1);
    CWenk_Intf_Diag* diag = m_Inf->find_diag_by_port(3);
    ASSERT_NE(diag, nullptr);
    EXPECT_EQ(diag->get_port(), 3);
    EXPECT_EQ(diag->get_device_handle(), 7);
    EXPECT_EQ(diag->get_diag_protocol_handle(), 9);
    // The port is matched through the diag protocol, 9; the XEPI protocol, 10, comes from the same
    // device.
    EXPECT_EQ(diag->get_xepi_protocol_handle(), 10);
    EXPECT_TRUE(diag->is_started());
    const auto options = m_Sim.DiagOptions(7);
    ASSERT_TRUE(options.has_value());
    EXPECT_EQ(options->protocolHandle, 9);
    EXPECT_FALSE(options->openVstrPort);
    EXPECT_TRUE(options->enableHdlcOnly);
    const auto config = m_Sim.DeviceConfigOptions(7);
    ASSERT_TRUE(config.has_value());
    // The device config service is opened with both protocol handles, whereas the diag service
    // above was given only the diag one.
    EXPECT_EQ(config->diagConnectionOptions.protocolHandle, 9);
    EXPECT_EQ(config->xepiConnectionOptions.protocolHandle, 10);
    // The trace texts are matched down to their numbers and spacing, such as "9Device" without a
    // blank below, so a change of wording in the layer shows up here.
    EXPECT_TRUE(Traced("[WENK_INTF] [StartDiagService]Success (Wenk_Intf\\Wenk_Intf at 294 )\n"));
    EXPECT_TRUE(Traced("[WENK_INTF] [CWenkInf] start_diag_service. ComPort: 3\n"));
    EXPECT_TRUE(Traced("[WENK_INTF] phone\n"));
    EXPECT_TRUE(Traced("[WENK_INTF] diag (COM3)[PROT_DIAG][STATE_AVAILABLE], Protocol Handle: 9, Device Handle: 7\n"));
    EXPECT_TRUE(Traced("[WENK_INTF] [StartDiag][GetDeviceList][PROT_DIAG][STATE_AVAILABLE][COM]: 3\n"));
    EXPECT_TRUE(Traced("[WENK_INTF] Call start_diag_service. COM: 3, ProtocolHandle: 9Device Handle: 7\n"));

    EXPECT_EQ(m_Inf->find_diag_by_protocol(9), diag);
    // The search by protocol compares the diag handle only, so the XEPI handle of the same port
    // finds nothing.
    EXPECT_EQ(m_Inf->find_diag_by_protocol(10), nullptr);

    // An unchanged number of createService calls, together with the same pointer, proves that the
    // second start reused the object and did not build an equal one.
    const std::size_t created = m_Sim.CountTranscript("createService");
    ASSERT_EQ(m_Inf->start_diag_service(3), 1);
    EXPECT_EQ(m_Inf->find_diag_by_port(3), diag);
    EXPECT_EQ(m_Sim.CountTranscript("createService"), created);
    EXPECT_TRUE(Traced("[WENK_INTF] [StartDiagService]Found Data from global DB. Reuse diag data "
                       "(Wenk_Intf\\Wenk_Intf at 274 )\n"));
}

TEST_F(WenkIntfTest, TwoThreadsStartingOnePortMakeOneObject) {
    // The counter is atomic because both threads add to it, possibly at the same moment.
    std::atomic<int> started{0};
    std::thread first([&] { started += m_Inf->start_diag_service(3); });
    std::thread second([&] { started += m_Inf->start_diag_service(3); });
    first.join();
    second.join();
    // Both starts have to report success although only one creates the service; the other must end
    // up with the object that the first one filed. Either thread may come first.
    EXPECT_EQ(started, 2);
    EXPECT_EQ(m_Sim.CountTranscript("createService(Diag Service, 7)"), 1u);
    EXPECT_NE(m_Inf->find_diag_by_port(3), nullptr);
}

TEST_F(WenkIntfTest, PortsThatCannotBeStarted) {
    struct Case {
        const char* name;
        std::vector<Rvo::DeviceInfo> devices;
        std::int32_t port;
        // The pauses of 50 ms or more that a failed start is expected to make, in order.
        std::vector<kora::win32::DWORD> sleeps;
    };
    Rvo::DeviceInfo unavailable = ServiceBusSim::MakeDevice(7, "phone", 9, "diag (COM3)");
    // Only the diag protocol's state is changed. The description still names port 3, so the state
    // is the sole reason for the failure.
    unavailable.protocols[0].protocolState = static_cast<Rvo::ProtocolState::type>(1);
    // Every failed start in this table ends with a pause of 50 ms. A device that matches but is
    // not available adds 100 ms before it, which gives {100, 50}.
    const Case cases[] = {
        {"no devices", {}, 3, {50}},
        {"another port", {ServiceBusSim::MakeDevice(7, "phone", 9, "diag (COM3)")}, 4, {50}},
        {"diag protocol not available", {unavailable}, 3, {100, 50}},
    };
    for (const Case& c : cases) {
        m_Sim.SetDevices(c.devices);
        // The record of sleeps grows over the whole test, so it is cleared to let each row see its
        // own pauses only.
        m_Clock->ClearSleeps();
        EXPECT_EQ(m_Inf->start_diag_service(c.port), 0) << c.name;
        EXPECT_EQ(m_Inf->find_diag_by_port(c.port), nullptr) << c.name;
        std::vector<kora::win32::DWORD> sleeps;
        for (const auto ms : Sleeps()) {
            // Shorter sleeps are left out, so they do not disturb the comparison.
            if (ms >= 50) {
                sleeps.push_back(ms);
            }
        }
        EXPECT_EQ(sleeps, c.sleeps) << c.name;
    }
    m_Sim.SetDevices({ServiceBusSim::MakeDevice(7, "phone", 9, "diag (COM3)")});
    MethodFault fault;
    fault.kind = ReplyFault::Exception;
    // The fault is used up by one call, so only the next listing fails. The device on port 3 is in
    // the list again, which leaves the failed listing as the only reason for the 0.
    fault.count = 1;
    m_Sim.SetMethodFault("Device Manager:getDeviceList", fault);
    EXPECT_EQ(m_Inf->start_diag_service(3), 0);  // a listing that failed lists nothing
    // The transcript is not cleared during the test, so this also covers the three rows above:
    // none of them got as far as creating a service.
    EXPECT_EQ(m_Sim.CountTranscript("createService"), 0u);
}

TEST_F(WenkIntfTest, AFailedStartDestroysTheNewObjectAndLooksNoFurther) {
    // Both devices claim COM3, so a second candidate is there if the search were to go on after
    // the first one fails.
    m_Sim.SetDevices({ServiceBusSim::MakeDevice(7, "phone", 9, "diag (COM3)"),
                      ServiceBusSim::MakeDevice(8, "second", 11, "diag (COM3)")});
    MethodFault refuse;
    refuse.kind = ReplyFault::AppException;
    m_Sim.SetMethodFault("Device Manager:createService", refuse);
    EXPECT_EQ(m_Inf->start_diag_service(3), 0);
    EXPECT_EQ(m_Inf->find_diag_by_port(3), nullptr);
    EXPECT_TRUE(Traced("[WENK_INTF] [StartDiagService]Failed in start_diag_service (Wenk_Intf\\Wenk_Intf at 288 )\n"));
    // Device 8 was not tried: a refused createService ends the whole start and does not lead to
    // the next match.
    EXPECT_EQ(m_Sim.CountTranscript("createService(Diag Service, 8)"), 0u);

    m_Sim.ClearFaults();
    EXPECT_EQ(m_Inf->start_diag_service(3), 1);  // nothing of the failed start is left behind
}

TEST_F(WenkIntfTest, ATcpDeviceIsTakenForWhateverPortIsAsked) {
    m_Sim.SetDevices({TcpDevice(21, 31)});
    ASSERT_EQ(m_Inf->start_diag_service(40000), 1);
    // The object is filed under the port that was asked for, 40000, and not under a pseudo port
    // made from the description.
    CWenk_Intf_Diag* diag = m_Inf->find_diag_by_port(40000);
    ASSERT_NE(diag, nullptr);
    EXPECT_EQ(diag->get_device_handle(), 21);
    EXPECT_EQ(diag->get_diag_protocol_handle(), 31);
}

TEST_F(WenkIntfTest, AnotherDeviceOnAStartedPortReplacesItsObject) {
    ASSERT_EQ(m_Inf->start_diag_service(3), 1);
    // The port stays COM3 but the device handle changes from 7 to 8. An object is reused only
    // while it belongs to the device now listed for its port; here the old one has to give way.
    m_Sim.SetDevices({ServiceBusSim::MakeDevice(8, "replacement", 12, "diag (COM3)")});
    ASSERT_EQ(m_Inf->start_diag_service(3), 1);
    CWenk_Intf_Diag* diag = m_Inf->find_diag_by_port(3);
    ASSERT_NE(diag, nullptr);
    EXPECT_EQ(diag->get_device_handle(), 8);
    EXPECT_FALSE(m_Sim.DiagOptions(7).has_value());  // the old service was destroyed
}

TEST_F(WenkIntfTest, StoppingPorts) {
    m_Sim.SetDevices({ServiceBusSim::MakeDevice(7, "phone", 9, "diag (COM3)"),
                      ServiceBusSim::MakeDevice(8, "second", 11, "diag (COM4)")});
    ASSERT_EQ(m_Inf->start_diag_service(3), 1);
    ASSERT_EQ(m_Inf->start_diag_service(4), 1);
    // Port 5 was never started, so stopping it returns 0 and leaves the other two running.
    EXPECT_EQ(m_Inf->stop_diag_service(5), 0);
    EXPECT_EQ(m_Inf->stop_diag_service(3), 1);
    EXPECT_FALSE(m_Sim.DiagOptions(7).has_value());
    {
        // The block releases the tables before the next call into the layer, which changes the
        // same table.
        auto tables = m_Inf->GetStore()->lock_tables();
        // Stopping a single port removes its entry altogether, unlike stop_all_diag_services
        // below, which leaves the key with a null pointer. Code that walks the table therefore has
        // to expect null entries.
        EXPECT_EQ(m_Inf->GetStore()->diag_table().count(3), 0u);
    }
    EXPECT_EQ(m_Inf->stop_all_diag_services(), 1);
    EXPECT_FALSE(m_Sim.DiagOptions(8).has_value());
    auto tables = m_Inf->GetStore()->lock_tables();
    ASSERT_EQ(m_Inf->GetStore()->diag_table().count(4), 1u);  // the entry stays, empty
    EXPECT_EQ(m_Inf->GetStore()->diag_table().at(4), nullptr);
}

TEST_F(WenkIntfTest, ReleasingTheLayerStopsAndDestroysItsPorts) {
    CWenk_Intf_Diag* diag = StartPort();
    ASSERT_NE(diag, nullptr);
    const std::uint16_t codes[] = {0x1375};
    // The subscription opens a data queue, so the layer is released while a port still has one in
    // use and not merely an idle service.
    diag->subscribe_log_codes(0, 0, codes, 1, 0);
    ASSERT_EQ(m_Sim.DataQueues(7).size(), 1u);
    // From here on the test uses only the simulator and free functions, since the layer and the
    // port object behind diag are gone.
    ReleaseWenkInf();
    EXPECT_FALSE(m_Sim.DiagOptions(7).has_value());
    EXPECT_FALSE(m_Sim.DeviceConfigOptions(7).has_value());
    EXPECT_EQ(PeekWenkInf(), nullptr);
    // Releasing has to finish the background work too: no detached thread may remain that could
    // still use the destroyed objects.
    EXPECT_EQ(kora::win32::PendingDetachedThreads(), 0u);
}

// Fixture with three available diag ports on two devices, listed in the order 3, 5, 8. The first
// device has two of them, so the tests can tell a listing by protocol from one by device.
class PortListTest : public LayerTest {
  protected:
    void SetUp() override {
        LayerTest::SetUp();
        Rvo::DeviceInfo two = ServiceBusSim::MakeDevice(7, "phone", 9, "diag (COM3)");
        // A copy of the existing diag protocol keeps its type and state, so only the handle and
        // the port in the description differ. Handle 20 stays clear of 10, which is the device's
        // XEPI protocol.
        Rvo::ProtocolInfo second = two.protocols[0];
        second.protocolHandle = 20;
        second.description = "second diag (COM5)";
        two.protocols.push_back(second);
        m_Sim.SetDevices({two, ServiceBusSim::MakeDevice(8, "other", 11, "diag (COM8)")});
    }
};

TEST_F(PortListTest, PortsUpToTheLimitSkippingExcludedOnes) {
    const std::uint16_t excluded[] = {5};
    const struct {
        std::uint16_t limit;
        // How many entries of the exclusion list count. With 0 nothing is excluded, although the
        // list is still passed.
        std::uint16_t exclusions;
        std::vector<std::uint16_t> ports;
    } cases[] = {
        {2, 0, {3, 5}},
        {2, 1, {3, 8}},
        {8, 0, {3, 5, 8}},
        {1, 0, {3}},
        {0, 0, {}},
    };
    // An excluded port does not use up a place: with a limit of 2 and port 5 excluded, the result
    // is 3 and 8, not 3 alone.
    for (const auto& c : cases) {
        // The filler is none of the ports, so a value stored behind the returned count would be
        // noticed. Eight places leave room to look behind the longest result, which has three.
        std::uint16_t list[8] = {0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA, 0xAAAA};
        std::uint16_t count = c.limit;
        EXPECT_EQ(get_availablePhonesPortList(&count, list, c.exclusions, excluded), 1) << c.limit;
        // This check is fatal because the count bounds the reads that follow.
        ASSERT_EQ(count, c.ports.size()) << c.limit;
        EXPECT_EQ(std::vector<std::uint16_t>(list, list + count), c.ports) << c.limit;
        EXPECT_EQ(list[count], 0xAAAA) << "stored past the count for limit " << c.limit;
    }
    // None of the rows causes the pause, not even the one with limit 0 that returns no ports. The
    // pause belongs to an empty device list, as the next test shows.
    EXPECT_FALSE(Slept(200));
    EXPECT_TRUE(Traced("[WENK Helper][GetDeviceList][PROT_DIAG][STATE_AVAILABLE][COM]: 5( Xral_Helper\\Xral_Helper "
                       "at 153)\n"));
}

TEST_F(PortListTest, NoPortsPaceTheCaller) {
    m_Sim.SetDevices({});
    std::uint16_t list[2] = {};
    std::uint16_t count = 2;
    // Finding no ports is a success with a count of 0, not an error. The 200 ms pause slows down a
    // caller that asks again and again.
    EXPECT_EQ(get_availablePhonesPortList(&count, list, 0, nullptr), 1);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Slept(200));
}

TEST_F(PortListTest, ListingFailures) {
    std::uint16_t list[2] = {};
    std::uint16_t count = 2;
    EXPECT_EQ(get_availablePhonesPortList(nullptr, list, 0, nullptr), 0);
    EXPECT_EQ(get_availablePhonesPortList(&count, nullptr, 0, nullptr), 0);

    m_Inf->set_device_connected(false);
    // The count is both limit and result, and a failed call sets it to 0, so it has to be given
    // anew before each call.
    count = 2;
    EXPECT_EQ(get_availablePhonesPortList(&count, list, 0, nullptr), 0);
    EXPECT_EQ(count, 0);
    EXPECT_TRUE(Traced("[WENK Helper]get_availablePhonesPortList: Device status false\n"));
    // The status is restored first; otherwise the calls below would fail on it and never reach the
    // listing.
    m_Inf->set_device_connected(true);

    MethodFault fault;
    fault.kind = ReplyFault::Exception;
    fault.count = 1;
    m_Sim.SetMethodFault("Device Manager:getDeviceList", fault);
    count = 2;
    EXPECT_EQ(get_availablePhonesPortList(&count, list, 0, nullptr), 0);
    EXPECT_EQ(count, 0);
    count = 2;
    EXPECT_EQ(get_availablePhonesPortList(&count, list, 0, nullptr), 1);  // the connection stays usable
    EXPECT_EQ(count, 2);
}

TEST_F(PortListTest, ProtocolListKeepsWhatFits) {
    // The caller provides one text buffer for each protocol, and all of them have the same
    // capacity, which is passed as a single number.
    char storage[3][24];
    char* descriptions[3] = {storage[0], storage[1], storage[2]};
    std::int64_t devices[3] = {};
    std::int64_t protocols[3] = {};

    std::uint32_t count = 3;
    EXPECT_TRUE(get_protocol_list(0, &count, devices, protocols, 24, descriptions));
    ASSERT_EQ(count, 3u);
    // There is one entry for each protocol and not for each device, so handle 7 appears twice.
    EXPECT_EQ(std::vector<std::int64_t>(devices, devices + 3), (std::vector<std::int64_t>{7, 7, 8}));
    EXPECT_EQ(std::vector<std::int64_t>(protocols, protocols + 3), (std::vector<std::int64_t>{9, 20, 11}));
    EXPECT_EQ(std::string(storage[1]), "second diag (COM5)");

    count = 2;  // one protocol too many
    EXPECT_FALSE(get_protocol_list(0, &count, devices, protocols, 24, descriptions));
    EXPECT_EQ(count, 2u);

    // "second diag (COM5)" does not fit 12 bytes; its handles are still
    // listed, the others' descriptions too.
    count = 3;
    // With 12 bytes for each text, "diag (COM3)" just fits with its 11 characters and the
    // terminator, while "second diag (COM5)" would need 19. The filler shows that the buffer of
    // the text that does not fit is left alone.
    std::memset(storage, 'x', sizeof storage);
    EXPECT_FALSE(get_protocol_list(0, &count, devices, protocols, 12, descriptions));
    EXPECT_EQ(count, 3u);
    EXPECT_EQ(std::string(storage[0]), "diag (COM3)");
    EXPECT_EQ(storage[1][0], 'x');
    EXPECT_EQ(protocols[1], 20);
    EXPECT_EQ(std::string(storage[2]), "diag (COM8)");

    count = 3;  // the XEPI protocols are of the other type asked for
    EXPECT_TRUE(get_protocol_list(1, &count, devices, protocols, 24, descriptions));
    // Each device has one XEPI protocol, so the count goes down from 3 to 2; the diag protocol
    // added in the fixture brought none with it.
    EXPECT_EQ(count, 2u);
    EXPECT_EQ(std::vector<std::int64_t>(protocols, protocols + 2), (std::vector<std::int64_t>{10, 12}));
}

TEST_F(PortListTest, PortOfAProtocol) {
    m_Sim.SetDevices({ServiceBusSim::MakeDevice(7, "phone", 9, "diag (COM3)"), TcpDevice(21, 31)});
    std::uint16_t port = 0;
    EXPECT_TRUE(get_port_of_protocol(0, 7, 9, &port));
    EXPECT_EQ(port, 3);
    EXPECT_TRUE(get_port_of_protocol(0, 21, 31, &port));
    // The TCP description has no number and is the first such text here, so it gets the first
    // pseudo port.
    EXPECT_EQ(port, 30001);
    EXPECT_TRUE(Traced("[WENK Helper][GetDeviceList][ConnectionType: CONNECT_TCP][COM]: 30001( "
                       "Xral_Helper\\Xral_Helper at 345)\n"));
    // The value 99 is a marker: a failed search must leave the caller's port as it was.
    port = 99;
    EXPECT_FALSE(get_port_of_protocol(0, 7, 10, &port));  // handle 10 is the XEPI protocol
    // Protocol 9 exists, but under device 7. Both handles have to match.
    EXPECT_FALSE(get_port_of_protocol(0, 8, 9, &port));
    EXPECT_EQ(port, 99);
}

}  // namespace
