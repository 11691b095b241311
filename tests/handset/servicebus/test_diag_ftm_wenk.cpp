// The handset library's mode-2 connection object against the simulated bus.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <thread>

#include "DataLogFileHandler.h"
#include "XRalEvents.h"
#include "kora/win32_time.h"
#include "kora_test/test_files.h"
#include "service_fixture.h"

namespace wenk_test {
namespace {

using kora::sim::AsyncDelivery;
using kora::sim::MethodFault;
using kora::sim::RawAnswer;
using kora::sim::ReplyFault;

// The Windows name under which the library opens a file below the test root.
std::string WindowsName(const std::filesystem::path& path) {
    // The part below the test root goes behind "C:\", so a file x/wenk.txt in the root is opened
    // as C:\x/wenk.txt. The separators inside the relative part stay as the host's path writes
    // them.
    return "C:\\" + std::filesystem::relative(path, kora_test::TestRoot()).string();
}

// Every test starts with a port that is already up, a bus that answers raw requests by rule, and
// the transport's log going to a file the test can search. Requests pass through Send(); what
// reached the bus is read from the simulator's transcript, and what the transport made of it from
// the log.
class Transport : public ServiceTest {
  protected:
    void SetUp() override {
        ServiceTest::SetUp();
        // Delayed requests (0x80) are answered with 80 + their second byte +
        // "late"; request 7B 'L' n gets n bytes; everything else is echoed.
        m_Sim.SetRawResponder([](std::int64_t, const std::string& request) {
            RawAnswer answer;
            // The cast is needed where char is signed: there the byte 0x80 reads as -128 and would
            // not equal 0x80. The test for empty must come first because request[0] is read next.
            if (!request.empty() && static_cast<unsigned char>(request[0]) == 0x80)
                answer.payload = std::string("\x80", 1) + request.substr(1, 1) + "late";
            else if (request.size() == 3 && request.substr(0, 2) == "\x7BL")
                answer.payload = std::string(static_cast<unsigned char>(request[2]), '\x7B');
            else
                answer.payload = request;
            return answer;
        });
        // The pointer stays good if a test starts more transports, since the list holds
        // unique_ptrs and only those move when it grows.
        m_Transport = &StartedTransport();
        ASSERT_TRUE(m_Transport->SetLogFlags(0xFFFF));
        ASSERT_TRUE(m_Transport->StartLogging(WindowsName(m_LogPath).c_str()));
    }

    std::string Log() const { return kora_test::ReadFileBytes(m_LogPath); }
    bool Logged(const std::string& text) const { return Log().find(text) != std::string::npos; }

    struct Reply {
        bool ok;
        Bytes bytes;
    };
    // One request through SendSync_Transport into a buffer of `capacity`
    // bytes (plus guard bytes) filled with `fill`; the guard must stay.
    Reply Send(const Bytes& request, std::uint32_t timeoutMs = 100, std::uint16_t capacity = 64,
               std::uint8_t fill = 0x7B) {
        std::vector<std::uint8_t> buffer(capacity + 16u, fill);
        // Goes in as the room in the buffer and comes back as the length of the answer.
        std::uint16_t length = capacity;
        // The request's first byte is also the one expected at the head of the answer, so a
        // request must not be empty.
        const bool ok = m_Transport->SendSync_Transport(static_cast<std::uint16_t>(request.size()), request.data(),
                                                        length, buffer.data(), request[0], timeoutMs, 0);
        for (std::size_t i = capacity; i < buffer.size(); ++i)
            EXPECT_EQ(buffer[i], fill) << "written past the capacity at " << i;
        // Relies on the reported length alone: a failed call yields empty bytes only if the
        // transport has set the length to 0.
        return {ok, Bytes(buffer.begin(), buffer.begin() + length)};
    }

    // Keeps overwriting, so the newest match wins. With no match the result is empty, and a search
    // in it fails the caller's check.
    std::string LastLineWith(const std::string& part) const {
        std::string found;
        for (const std::string& line : m_Sim.Transcript())
            if (line.find(part) != std::string::npos)
                found = line;
        return found;
    }

    kora_test::ScratchFolder m_Folder;
    // Must stay below m_Folder: members are initialised in the order of their declaration.
    std::filesystem::path m_LogPath = m_Folder / "wenk.txt";
    // Not owned: the object lives in the base fixture's m_Transports and is gone once TearDown has
    // cleared that list.
    Diag_FTM_WENK_V2* m_Transport = nullptr;
};

TEST_F(Transport, StartingSetsUpThePortOnce) {
    EXPECT_TRUE(m_Transport->IsPortOpen());
    EXPECT_TRUE(m_Transport->IsTransportReady());
    EXPECT_EQ(m_Transport->GetTimeOut(1), 1000);
    EXPECT_EQ(m_Transport->GetEventFilter().GetPort(), kPort);
    EXPECT_EQ(Wenk::GetService()->GetCurrentPort(), kPort);
    EXPECT_TRUE(m_Transport->AreEventsRegistered());

    // A second start registers the listener no second time: one payload
    // reaches the response queue once.
    ASSERT_TRUE(m_Transport->StartDiagService());
    const std::uint8_t packet[] = {0x4B, 0x0F, 0x00};
    WenkAsyncCallback(kPort, 0, 3, packet);
    ASSERT_TRUE(Eventually([&] { return m_Transport->GetResponseQueue().GetCount() >= 1; }));
    // A second copy would arrive after the first, so the count is checked again only after a
    // pause.
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    EXPECT_EQ(m_Transport->GetResponseQueue().GetCount(), 1);
    // Events of another port pass the filter by.
    WenkAsyncCallback(kPort + 1, 0, 3, packet);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    // The first packet was never taken out, so the count stays 1 rather than falling to 0.
    EXPECT_EQ(m_Transport->GetResponseQueue().GetCount(), 1);
}

TEST_F(Transport, EveryRequestWaitsAtLeastFiveSeconds) {
    struct Case {
        std::uint32_t asked;
        const char* sent;
    };
    // Both sides of the floor: 0, 100 and 4999 are raised to 5000, 5000 stays as it is, and 8000
    // passes through unchanged.
    for (const Case& c : {Case{100, ", 5000)"}, Case{0, ", 5000)"}, Case{4999, ", 5000)"}, Case{5000, ", 5000)"},
                          Case{8000, ", 8000)"}}) {
        const Reply reply = Send({0x7B, 0x01}, c.asked);
        ASSERT_TRUE(reply.ok);
        EXPECT_EQ(reply.bytes, Bytes({0x7B, 0x01}));
        const std::string line = LastLineWith(":sendRawRequest(7B 01");
        EXPECT_NE(line.find(c.sent), std::string::npos) << c.asked << ": " << line;
        // Without this, a request that left no line would be judged by the line of the case
        // before.
        m_Sim.ClearTranscript();
    }
    EXPECT_TRUE(Logged("SEND (2): 7B 01"));
    EXPECT_TRUE(Logged("REC (2): 7B 01"));
    EXPECT_TRUE(Logged("STACK TIME (ms):"));
}

TEST_F(Transport, TheLibrarysOwnExchangesUseTheirFullResponseArea) {
    // Diag_FTM's exchanges pass a response length of 0 with their 8,192-byte
    // area.
    std::uint8_t response[Diag_FTM::kResponseRoom];
    // Taken literally, a room of 0 would refuse the 200-byte answer; here it has to stand for the
    // whole area.
    std::uint16_t length = 0;
    const std::uint8_t request[] = {0x7B, 'L', 200};
    ASSERT_TRUE(m_Transport->SendSync(3, request, length, response, 0x7B, 100, 0));
    EXPECT_EQ(length, 200);
}

TEST_F(Transport, FailuresLeaveNoStaleAnswer) {
    // The buffer holds the expected first byte before each failing call.
    struct Case {
        const char* name;
        const char* faultKey;
        ReplyFault fault;
        Bytes request;
        std::uint16_t capacity;
    };
    const Case cases[] = {
        {"bus exception", "sendRawRequest", ReplyFault::AppException, {0x7B, 0x02}, 64},
        {"protocol exception", "sendRawRequest", ReplyFault::Exception, {0x7B, 0x02}, 64},
        {"reply longer than the buffer", "", ReplyFault::None, {0x7B, 'L', 20}, 10},
        {"delayed send refused", "sendRawRequestAsync", ReplyFault::AppException, {0x80, 0x02}, 64},
    };
    for (const Case& c : cases) {
        m_Sim.ClearFaults();
        // An empty key injects no fault: that case fails by size alone, 20 bytes of answer for a
        // buffer of 10.
        if (*c.faultKey != '\0') {
            MethodFault fault;
            fault.kind = c.fault;
            fault.count = 1;
            m_Sim.SetMethodFault(c.faultKey, fault);
        }
        // Filling with the request's first byte makes the untouched buffer look like a matching
        // answer, so only the result and the zeroed length can tell the caller otherwise.
        const Reply reply = Send(c.request, 100, c.capacity, c.request[0]);
        EXPECT_FALSE(reply.ok) << c.name;
        EXPECT_TRUE(reply.bytes.empty()) << c.name;
    }
    EXPECT_TRUE(Logged("Error happened. WENK Error code:\t"));
    // The port works again afterwards.
    m_Sim.ClearFaults();
    EXPECT_TRUE(Send({0x7B, 0x03}).ok);
}

TEST_F(Transport, DelayedAnswersArriveWhateverTheNotificationOrder) {
    for (const AsyncDelivery delivery : {AsyncDelivery::AfterReply, AsyncDelivery::AheadOfReply,
                                         AsyncDelivery::Duplicated}) {
        m_Sim.SetAsyncDelivery(delivery, 20);
        const Reply reply = Send({0x80, 0x21}, 100);
        ASSERT_TRUE(reply.ok) << static_cast<int>(delivery);
        EXPECT_EQ(TextOf(reply.bytes), std::string("\x80\x21late", 6));
    }
    // The bracket in the pattern keeps sendRawRequestAsync out of this count. Requests starting
    // with 80 must go out by the asynchronous method only, once for each of the three deliveries.
    EXPECT_EQ(Count(":sendRawRequest("), 0u);
    EXPECT_EQ(Count(":sendRawRequestAsync(80 21)"), 3u);
}

TEST_F(Transport, OtherPacketsAreDroppedWhileADelayedAnswerIsAwaited) {
    m_Sim.SetAsyncDelivery(AsyncDelivery::Held);
    // Send() blocks the test's own thread until the answer comes, so the other packet and the
    // release need a second thread. Waiting for the transcript line ensures the request is out
    // before the other packet arrives.
    std::thread server([&] {
        ASSERT_TRUE(m_Sim.WaitForTranscript("sendRawRequestAsync(80 22)", std::chrono::seconds(5)));
        const std::uint8_t other[] = {0x4B, 0x0F};
        WenkAsyncCallback(kPort, 0, 2, other);
        // The notification is held just after the reply: release it once it is.
        ASSERT_TRUE(Eventually([&] { return m_Sim.ReleaseHeldAsync(false) == 1; }));
    });
    const Reply reply = Send({0x80, 0x22}, 100);
    // Join before any ASSERT: a failing one returns from the test, and destroying a thread that is
    // still joinable ends the whole program.
    server.join();
    ASSERT_TRUE(reply.ok);
    EXPECT_EQ(TextOf(reply.bytes), std::string("\x80\x22late", 6));
    EXPECT_TRUE(m_Transport->GetResponseQueue().IsEmpty());
}

TEST_F(Transport, ADelayedAnswerThatNeverComesEndsAtItsTimeOut) {
    m_Sim.SetAsyncDelivery(AsyncDelivery::Held);
    // Under this clock the layer's sleeps advance virtual time and are recorded, so the five
    // seconds do not pass for real.
    kora::win32::ManualClock clock(1000);
    const Reply reply = Send({0x80, 0x23}, 100, 64, 0x80);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.bytes.empty());
    // 1-ms polls up to the five-second floor.
    const std::vector<DWORD> sleeps = clock.Sleeps();
    // 5000 ms in steps of 1 ms makes about 5000 sleeps; the bound leaves room for one fewer.
    EXPECT_GE(std::count(sleeps.begin(), sleeps.end(), 1u), 4999);
    EXPECT_TRUE(Logged("Error happened. WENK Error code:\t1"));
}

TEST_F(Transport, ADelayedAnswerLongerThanTheBufferIsRefused) {
    // The answer is 80 24 plus "late", six bytes for a room of four.
    const Reply reply = Send({0x80, 0x24}, 100, 4, 0x80);
    EXPECT_FALSE(reply.ok);
    EXPECT_TRUE(reply.bytes.empty());
    EXPECT_TRUE(Logged("Received Response size (6) is more than buffer :\t4"));
}

TEST_F(Transport, AsynchronousSendsReportTheBusOutcome) {
    const std::uint8_t request[] = {0x4B, 0x12};
    EXPECT_TRUE(m_Transport->SendASync(2, request, 77, 0));
    MethodFault fault;
    fault.kind = ReplyFault::AppException;
    fault.count = 1;
    m_Sim.SetMethodFault("sendRawRequestAsync", fault);
    // The timeouts 77 and 78 tell the two sends apart in the log. Since the refused one also logs
    // OK, only the return value carries the outcome.
    EXPECT_FALSE(m_Transport->SendASync(2, request, 78, 0));
    // The same lines either way.
    EXPECT_TRUE(Logged("SEND_ASYNC (2 bytes):4B 12"));
    EXPECT_TRUE(Logged("OK\t Timeout=77"));
    EXPECT_TRUE(Logged("OK\t Timeout=78"));
    EXPECT_TRUE(Logged("WRITE STACK TIME (ms):\t"));
}

TEST_F(Transport, TheSequencerSlotComparesWithTheCallersByte) {
    std::uint8_t response[64];
    std::uint16_t length = sizeof response;
    const std::uint8_t request[] = {0x7B, 0x09};
    EXPECT_FALSE(m_Transport->SendSync_SequencerTransport(2, request, length, response, 0x4B, 100, 0));
    // A mismatch still reports the length received, unlike the failures of SendSync_Transport,
    // which leave 0. The log gives both bytes in decimal: 4B is 75 and 7B is 123.
    EXPECT_EQ(length, 2);
    EXPECT_TRUE(Logged("SEND SYNC Failed: expected 75 received 123"));
    // The first call left 2 here, so the room has to be set again.
    length = sizeof response;
    EXPECT_TRUE(m_Transport->SendSync_SequencerTransport(2, request, length, response, 0x7B, 100, 0));
}

TEST_F(Transport, ClosingStopsTheDiagObjectAndTheNextStartMakesANewOne) {
    ASSERT_NE(GetWenkStore()->get_diag(kPort), nullptr);
    EXPECT_TRUE(m_Transport->ClosePort());
    EXPECT_EQ(GetWenkStore()->get_diag(kPort), nullptr);
    EXPECT_EQ(Count("Diag Service#7:destroyService"), 1u);
    ASSERT_TRUE(m_Transport->StartDiagService());
    // Two in all: one from the start in SetUp and one from the start after closing.
    EXPECT_EQ(Count("createService(Diag Service, 7)"), 2u);
    EXPECT_TRUE(Send({0x7B, 0x04}).ok);
}

TEST_F(Transport, ThePassThroughsNeedAndReachTheService) {
    char json[2048] = {};
    std::uint32_t size = sizeof json;
    std::int32_t error = -1;
    EXPECT_TRUE(m_Transport->GetDeviceListJson(size, json, error));
    EXPECT_NE(std::string(json).find("\"deviceHandle\""), std::string::npos);
    // Starts at -1 so that the 0 checked below must have been written by the call.
    std::int32_t code = -1;
    EXPECT_TRUE(m_Transport->StartLogging(kPort, code));
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(m_Transport->ResetPhone(kPort, 100, code));
    // Callers name port 3, while the bus sees the handle of the device behind it, 7.
    EXPECT_EQ(Count("Device Manager:resetPhone(7, 100)"), 1u);
    EXPECT_TRUE(m_Transport->AnnotateLog(kPort, 5, 0, "note", code));
    EXPECT_TRUE(m_Transport->RestoreNvFromXnvk("<nv/>", "0000", false, false, 10, ""));
    EXPECT_EQ(m_Sim.RestoredText(7), "<nv/>");
    // A port without a phone cannot be started: false.
    EXPECT_FALSE(m_Transport->StartLogging(44, code));
}

}  // namespace
}  // namespace wenk_test
