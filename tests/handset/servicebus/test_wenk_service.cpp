// The service object and its entry points against the simulated bus.
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <filesystem>
#include <optional>
#include <mutex>
#include <thread>

#include "Wenk_Intf_DB.h"
#include "Wenk_Intf_Diag.h"
#include "Wenk_Pumps.h"
#include "XRalEvents.h"
#include "kora/win32_base.h"
#include "kora_test/test_files.h"
#include "service_fixture.h"

namespace wenk_test {
namespace {

// Keeps what the dispatcher hands over.
class RecordingListener : public CXRalEvents_Listener {
  public:
    // One delivery as the listener saw it: a copy of the payload bytes and the third of the three
    // trailing integers, which the callback test expects to hold the port.
    struct Event {
        Bytes payload;
        std::int32_t third;
    };
    void HandleEvent(std::int32_t size, const void* payload, std::int32_t, std::int32_t, std::int32_t third,
                     std::int32_t) override {
        // Deliveries can arrive on another thread while the test polls Events(), so both sides
        // take the same lock.
        std::lock_guard<std::mutex> guard(m_Lock);
        const auto* bytes = static_cast<const std::uint8_t*>(payload);
        // The bytes are copied, so the record stays valid once the caller reuses or frees its
        // buffer. A size of 0 gives an empty payload.
        m_Events.push_back({Bytes(bytes, bytes + size), third});
    }
    // Returns a copy made under the lock, which the test can then inspect while further deliveries
    // go on.
    std::vector<Event> Events() {
        std::lock_guard<std::mutex> guard(m_Lock);
        return m_Events;
    }

  private:
    // Guards m_Events, the only state the delivering thread and the test share.
    std::mutex m_Lock;
    std::vector<Event> m_Events;
};

class Service : public ServiceTest {
  protected:
    // The layer's trace file (the layer names it below C:, the test root).
    static std::string LayerTrace() {
        // Joins the contents of all files in the folder into one string. The iteration order is
        // unspecified, so callers should search for single lines and not rely on the order of text
        // from different files.
        std::string text;
        const std::filesystem::path folder = kora_test::TestRoot() / "Vantor" / "TARNIK" / "Temp";
        // With an error code the iterator does not throw when the folder is missing; the loop then
        // runs zero times and the text stays empty.
        std::error_code ignored;
        for (const auto& entry : std::filesystem::directory_iterator(folder, ignored))
            text += kora_test::ReadFileBytes(entry.path());
        return text;
    }

    // Asks for the service on each use instead of keeping a pointer, because ReleaseService ends
    // the object and a later GetService makes a new one.
    Wenk::CService& service() { return *Wenk::GetService(); }

    // One raw request through the service; the reply, or nullopt.
    std::optional<std::string> Raw(std::uint16_t port, const std::string& request) {
        std::uint8_t reply[256] = {};
        // Goes in as the capacity of the reply buffer, 256, and comes back as the number of bytes
        // received.
        std::uint32_t length = sizeof reply;
        // Starts at a failing value, so a call that reports success without writing the status
        // still yields nullopt.
        std::int32_t status = -1;
        std::uint32_t elapsed = 0;
        const auto* bytes = reinterpret_cast<const std::uint8_t*>(request.data());
        if (service().SendRawRequest(port, static_cast<std::uint32_t>(request.size()), bytes, 5000, length, reply,
                                     status, elapsed) == 0 ||
            status != 0)
            return std::nullopt;
        // Built with the length and not as a C string, so zero bytes inside a reply are kept.
        return std::string(reinterpret_cast<const char*>(reply), length);
    }
};

// The service keeps the level exactly as given, while the layer receives it only from 1 to 4.
// After SetLogLevel(7) the service answers 7 and the layer 0; after 3 both answer 3.
TEST_F(Service, LogLevelsOutsideOneToFourReachTheLayerAsZero) {
    struct Case {
        std::int32_t level;
        std::int32_t layerLevel;
    };
    // The step from 4 to 0 matters: it shows that a level out of range resets the layer instead of
    // leaving the previous level in place.
    for (const Case& c : {Case{7, 0}, Case{3, 3}, Case{1, 1}, Case{4, 4}, Case{0, 0}, Case{-1, 0}, Case{5, 0}}) {
        service().SetLogLevel(c.level);
        EXPECT_EQ(service().GetLogLevel(), c.level);
        EXPECT_EQ(GetWenkInf()->get_log_level(), c.layerLevel) << c.level;
    }
}

// GetPortEvents inserts an empty entry for a port it does not know, so the count rises to 1
// although the result is null. FindPortDiag only looks, and its count stays 0.
TEST_F(Service, LookingAPortUpAddsAnEventEntryButNoTransportEntry) {
    EXPECT_EQ(service().GetPortEvents(12), nullptr);
    EXPECT_EQ(service().PortEventCount(), 1u);
    EXPECT_EQ(service().FindPortDiag(12), nullptr);
    EXPECT_EQ(service().PortDiagCount(), 0u);
    // The reserved value is kept and read by nothing else.
    service().SetReserved(99);
    EXPECT_EQ(service().GetReserved(), 99);
}

// A raw request on a port that was never started creates and initialises the diag service first
// and then sends the bytes, all inside the one call.
TEST_F(Service, APortOperationStartsThePortFirst) {
    EXPECT_EQ(Raw(kPort, "\x7B\x01\x02"), std::string("\x7B\x01\x02"));
    const std::vector<std::string> lines = m_Sim.Transcript();
    // Gives the index of the first transcript line that contains the text, or -1 when there is
    // none, so that two calls can be compared by position.
    const auto at = [&](const std::string& part) {
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(part) != std::string::npos)
                return static_cast<long>(i);
        return -1L;
    };
    // Presence is asserted before order, because a missing line gives -1 and would pass as being
    // earlier than the request.
    ASSERT_GE(at("createService(Diag Service, 7)"), 0);
    ASSERT_GE(at("initializeServiceWithOptions"), 0);
    EXPECT_LT(at("initializeServiceWithOptions"), at(":sendRawRequest(7B 01 02"));
    // Once started, the port is not started again.
    EXPECT_EQ(Raw(kPort, "\x7B\x05"), std::string("\x7B\x05"));
    EXPECT_EQ(Count("createService(Diag Service"), 1u);
}

// When the implicit start fails, each port operation returns 0 and no request reaches the
// simulator. Port 44 stands for such a port.
TEST_F(Service, APortThatCannotBeStartedDoesNothing) {
    std::uint8_t reply[16];
    std::memset(reply, 0xAB, sizeof reply);
    std::uint32_t length = sizeof reply;
    std::int32_t status = 0;
    std::uint32_t elapsed = 0;
    const std::uint8_t request[] = {0x7B};
    EXPECT_EQ(service().SendRawRequest(44, 1, request, 5000, length, reply, status, elapsed), 0);
    EXPECT_EQ(Count("sendRawRequest"), 0u);
    EXPECT_EQ(service().StartDiag(44), 0);
    std::int64_t id = 0;
    EXPECT_EQ(service().SendRequestAsync(44, 1, request, id, status), 0);
    EXPECT_EQ(service().RegisterHandle(44, 4, &reply), 0);
    EXPECT_EQ(Count("sendRawRequestAsync"), 0u);
}

// Follows one port from start to stop: the callback is registered and the diag object stored, then
// the stop removes the object and destroys the service on the server once.
TEST_F(Service, StartDiagRegistersTheAsynchronousCallbackOfThePort) {
    ASSERT_EQ(service().StartDiag(kPort), 1);
    // The inner cast fixes the callback's exact function type, so a changed signature fails to
    // compile before the pointer is turned into void*.
    EXPECT_EQ(GetWenkStore()->get_handle(kPort, CWenk_Intf_DB::kAsyncCallbackId),
              reinterpret_cast<void*>(static_cast<WenkAsyncCallbackFunction>(&WenkAsyncCallback)));
    EXPECT_NE(GetWenkStore()->get_diag(kPort), nullptr);
    EXPECT_TRUE(service().StopDiag(kPort));
    EXPECT_EQ(GetWenkStore()->get_diag(kPort), nullptr);
    EXPECT_EQ(Count("Diag Service#7:destroyService"), 1u);
    // A port stopped already has nothing to stop.
    EXPECT_FALSE(service().StopDiag(kPort));
}

// Calls the callback directly with three inputs of which only one may reach the listener, then
// checks that the dropped ones were still logged.
TEST_F(Service, TheAsynchronousCallbackQueuesPayloadsOfPortsWithAQueue) {
    // Logging is switched on before the callbacks run, since the checks on the trace below depend
    // on lines written during them.
    CLogger::Instance().SetEnabled(true);
    GetWenkInf()->set_log_level(4);
    CXRalEvents events;
    RecordingListener listener;
    service().SetPortEvents(kPort, &events);
    service().AddPortListener(kPort, &listener, nullptr);

    const std::uint8_t payload[] = {0x10, 0x00, 0x20};
    WenkAsyncCallback(kPort, 0, 0, payload);   // length 0: the log line only
    WenkAsyncCallback(kPort, 0, 3, payload);   // queued, with the port
    WenkAsyncCallback(9, 0, 3, payload);       // no queue: dropped
    ASSERT_TRUE(Eventually([&] { return listener.Events().size() == 1; }));
    // The first match ends the wait above, so this pause gives a wrongly queued second payload
    // time to arrive before the count is taken.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const auto received = listener.Events();
    ASSERT_EQ(received.size(), 1u);
    EXPECT_EQ(received[0].payload, Bytes({0x10, 0x00, 0x20}));
    EXPECT_EQ(received[0].third, kPort);
    const std::string trace = LayerTrace();
    EXPECT_NE(trace.find("[BRIX] Received Async Callback DiagId: 3 packete size: 0"), std::string::npos);
    EXPECT_NE(trace.find("[BRIX] Received Async Callback DiagId: 9 packete size: 3"), std::string::npos);
    // The queue and the listener are locals of this test, so the service must let go of both
    // before they are destroyed.
    service().RemovePortListener(kPort, &listener);
    service().RemovePort(kPort, nullptr, &events);
}

// Entries belong to whichever object registered last. An object's destruction clears a port's
// entries only while they still point to that object.
TEST_F(Service, ATransportObjectRemovesOnlyItsOwnPortEntries) {
    Diag_FTM_WENK_V2& first = StartedTransport();
    ASSERT_EQ(service().FindPortDiag(kPort), &first);
    CXRalEvents* firstQueue = first.GetEventQueue();
    ASSERT_EQ(service().GetPortEvents(kPort), firstQueue);

    // ClosePort stops the diag object but keeps the entries (the object may
    // start its port again).
    first.ClosePort();
    EXPECT_EQ(GetWenkStore()->get_diag(kPort), nullptr);
    EXPECT_EQ(service().FindPortDiag(kPort), &first);
    EXPECT_EQ(service().GetPortEvents(kPort), firstQueue);

    // A newer object of the port takes both entries; the older one, when it
    // goes, leaves them alone.
    auto second = std::make_unique<Diag_FTM_WENK_V2>(kPort);
    ASSERT_TRUE(second->StartDiagService());
    EXPECT_EQ(service().FindPortDiag(kPort), second.get());
    EXPECT_EQ(service().GetPortEvents(kPort), second->GetEventQueue());
    // Destroys the first transport, which m_Transports owns, so the reference to it must not be
    // used from here on.
    m_Transports.clear();
    EXPECT_EQ(service().FindPortDiag(kPort), second.get());
    EXPECT_EQ(service().GetPortEvents(kPort), second->GetEventQueue());
    second.reset();
    EXPECT_EQ(service().FindPortDiag(kPort), nullptr);
    EXPECT_EQ(service().PortEventCount(), 0u);
}

// One thread delivers payloads without pause while the port's transport is created and destroyed
// ten times. A queue used after its destruction would typically show as a crash or a sanitizer
// report, not as a failed expectation.
TEST_F(Service, PayloadsDeliveredWhileTransportObjectsComeAndGoReachOnlyLiveQueues) {
    std::atomic<bool> stop{false};
    const std::uint8_t payload[] = {0x4B, 0x01};
    std::thread pump([&] {
        while (!stop.load())
            WenkAsyncCallback(kPort, 0, 2, payload);
    });
    for (int round = 0; round < 10; ++round) {
        auto transport = std::make_unique<Diag_FTM_WENK_V2>(kPort);
        ASSERT_TRUE(transport->StartDiagService());
        EXPECT_EQ(service().GetPortEvents(kPort), transport->GetEventQueue());
        transport.reset();
    }
    // The thread uses the flag and the payload by reference, so it has to be joined before these
    // locals go away.
    stop = true;
    pump.join();
    EXPECT_EQ(service().GetPortEvents(kPort), nullptr);
}

// A diag object whose connection broke is not reused: the next request replaces it through a new
// connection, without any call by the user to restart it.
TEST_F(Service, ADiagObjectOnABrokenConnectionIsStartedAgainOnANewOne) {
    ASSERT_EQ(Raw(kPort, "\x7B\x01"), std::string("\x7B\x01"));
    CWenk_Intf_Diag* before = GetWenkStore()->get_diag(kPort);
    ASSERT_NE(before, nullptr);
    const std::size_t connections = m_Sim.ApplicationConnections();

    m_Sim.Restart();  // the server goes away and comes back on the same ports
    // The loss is noticed asynchronously. Without this wait the next request could still go out on
    // the old connection.
    ASSERT_TRUE(Eventually([&] { return GetWenkStore()->get_diag(kPort)->connection_broken(); }));
    EXPECT_EQ(Raw(kPort, "\x7B\x02"), std::string("\x7B\x02"));
    EXPECT_GT(m_Sim.ApplicationConnections(), connections);
    // One creation comes from the first request and one from the restart.
    EXPECT_EQ(Count("createService(Diag Service, 7)"), 2u);
    EXPECT_FALSE(GetWenkStore()->get_diag(kPort)->connection_broken());
}

// Everything the layer opened must be gone after the release, which is measured by comparing the
// process's open handles before and after.
TEST_F(Service, ReleasingTheServiceEndsTheLayerWithItsThreadsAndHandles) {
    // Counted before the transport starts, so the handles of the layer's start are part of what
    // must be given back.
    const std::size_t handles = kora::win32::OpenHandleCount();
    Diag_FTM_WENK_V2& transport = StartedTransport();
    ASSERT_TRUE(GetWenkInf()->get_client_wrapper()->pumps_running());
    transport.ClosePort();
    m_Transports.clear();
    Wenk::ReleaseService();
    // The peek functions report without creating. GetService would make a new service here and
    // hide the result.
    EXPECT_EQ(Wenk::PeekService(), nullptr);
    EXPECT_EQ(PeekWenkInf(), nullptr);
    EXPECT_EQ(kora::win32::OpenHandleCount(), handles);
    EXPECT_TRUE(m_Sim.WaitForTranscript("Diag Service#7:destroyService", std::chrono::seconds(2)));
    // A second release does nothing; a new service starts from scratch.
    Wenk::ReleaseService();
    ASSERT_NE(Wenk::GetService(), nullptr);
    EXPECT_EQ(Wenk::GetService()->GetLogLevel(), Wenk::CService::kDefaultLogLevel);
}

// Checks one successful call per function, with the effect looked up on the simulator, in the file
// system or in the store.
TEST_F(Service, ThePassThroughsReachThePort) {
    m_Sim.SetBackupText("<nv/>");
    // The library names files by their Windows names (C: is the test root).
    const std::filesystem::path path = kora_test::TestRoot() / "wenk_service_backup.xml";
    EXPECT_EQ(service().BackupNvToFile(kPort, "C:\\wenk_service_backup.xml", 4, "0000", false, 10, 0, nullptr), 1);
    EXPECT_EQ(kora_test::ReadFileBytes(path), "<nv/>");
    std::filesystem::remove(path);
    // The 5 is the length of the backup text and the 4 that of the code after it.
    EXPECT_EQ(service().RestoreNvBackup(kPort, 5, "<nv/>", 4, "0000", true, false, 10, 0, nullptr), 1);
    EXPECT_EQ(m_Sim.RestoredText(7), "<nv/>");
    char json[2048] = {};
    std::uint32_t size = sizeof json;
    std::int32_t error = -1;
    EXPECT_EQ(service().GetDeviceListJson(kPort, size, json, error), 1);
    EXPECT_EQ(error, 0);
    EXPECT_NE(std::string(json).find("diag (COM3)"), std::string::npos);
    std::uint16_t ports[4] = {};
    // In: room for four ports. Out: the number found, checked before the first element is read.
    std::uint16_t count = 4;
    EXPECT_EQ(service().GetAvailablePhonesPortList(count, ports, 0, nullptr), 1);
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ports[0], kPort);
    EXPECT_TRUE(service().SetPseudoPort(30007, 3, "tcp"));
    EXPECT_EQ(GetWenkStore()->get_pseudo_port("tcp"), 30007);
}

}  // namespace
}  // namespace wenk_test
