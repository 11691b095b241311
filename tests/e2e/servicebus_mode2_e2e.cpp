// The handset library in library mode 2, in process, against the simulated
// service-bus server with simulated handsets behind its devices (the handset
// simulator's core answers through its unframed entry): connection by port
// and by the first listed phone, identity, FTM mode, delayed requests, log
// packets from a mask request to the library's logs, teardown leaving
// nothing behind, and the same under faults of the server, the notifications
// and the devices.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "Diag_FTM.h"
#include "Diag_FTM_WENK.h"
#include "Wenk_Intf.h"
#include "Wenk_LibraryMode.h"
#include "Wenk_Logger.h"
#include "Wenk_Service.h"
#include "Wenk_Settings.h"
#include "XRAL_Api.h"
#include "XRal_LibraryModes.h"
#include "XRal_ResourceManager.h"
#include "kora/win32_base.h"
#include "kora/win32_process.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/servicebus_handset.h"
#include "kora_sim/servicebus_sim.h"
#include "kora_test/test_files.h"

namespace {

namespace fs = std::filesystem;
using kora::sim::AsyncDelivery;
using kora::sim::HandsetModel;
using kora::sim::MethodFault;
using kora::sim::ReplyFault;
using kora::sim::ServiceBusHandset;
using kora::sim::ServiceBusSim;
using Bytes = std::vector<std::uint8_t>;

// Maps a path under the test root to the drive path the library expects; only the prefix gets a
// backslash, so root/a/brix.txt becomes C:\a/brix.txt. The file must lie under the root, or the
// relative part would climb out with "..".
std::string WindowsName(const fs::path& path) {
    return "C:\\" + fs::relative(path, kora_test::TestRoot()).string();
}

// Polls every 2 ms. The predicate is tested before the clock, so a condition that turns true
// during the last sleep still counts, and it runs at least once. It may run many times, so its
// side effects must add up correctly, and a predicate that blocks can overrun the timeout.
template <class Predicate>
bool Eventually(Predicate predicate, std::chrono::milliseconds timeout = std::chrono::seconds(5)) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// Counts matches that do not overlap, because the search resumes behind the whole match: "AA" is
// found twice in "AAAA". The part must not be empty, or the position would not advance.
std::size_t CountOf(const std::string& text, const std::string& part) {
    std::size_t count = 0;
    for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++count;
    return count;
}

// One simulated handset behind bus device `handle`, listed as "diag
// (COM<port>)". Requests 80 ... are delayed requests: the handset answers
// them with 80 + "late" + the request's bytes after the first.
struct Phone {
    Phone(ServiceBusHandset& bridge, std::int64_t handle, std::uint16_t port, std::uint32_t esn)
        : device(handle), comPort(port) {
        model.SetEsn(esn);
        // Without a switching delay, a test can check the operating mode right after asking for
        // FTM mode.
        model.SetModeSwitchDelayMs(0);
        model.AddResponder("delayed", [](const Bytes& request, HandsetModel&)
                                          -> std::optional<std::vector<kora::sim::OutPacket>> {
            // The empty check comes first, since the answer below copies from the second byte on.
            // A second byte of 0x0B is declined although the request starts with 80.
            if (request.empty() || request[0] != 0x80 || (request.size() > 1 && request[1] == 0x0B))
                return std::nullopt;
            kora::sim::OutPacket answer;
            answer.payload = {0x80, 'l', 'a', 't', 'e'};
            // Request 80 31 gives 80 6C 61 74 65 31, six bytes. The tag at the end shows which
            // request an answer belongs to.
            answer.payload.insert(answer.payload.end(), request.begin() + 1, request.end());
            return std::vector<kora::sim::OutPacket>{answer};
        });
        bridge.AddHandset(handle, model);
    }
    // Static, so that SetUp can list a device before its Phone exists. Handle 7 on port 3 gives
    // "phone 7", the number 9 and "diag (COM3)"; 9 is also what the delayed-request test looks for
    // in the notification.
    static Rvo::DeviceInfo Device(std::int64_t handle, std::uint16_t port) {
        return ServiceBusSim::MakeDevice(handle, "phone " + std::to_string(handle), handle + 2,
                                         "diag (COM" + std::to_string(port) + ")");
    }

    std::int64_t device;
    std::uint16_t comPort;
    HandsetModel model;
};

// Runs the library and the simulated server in one process. SetUp brings up the simulator first
// and points the library at it; TearDown releases the library first. The tests then judge a call
// both by its result and by the simulator's transcript.
class Mode2 : public ::testing::Test {
  protected:
    // The COM number in the device's text, by which the library finds the phone; it is not a
    // network port.
    static constexpr std::uint16_t kPort = 3;

    void SetUp() override {
        // The logger and the scripted processes are global to the process, so whatever an earlier
        // test left is cleared first.
        CLogger::Instance().ResetForTesting();
        kora::win32::ClearScriptedProcesses();
        // Taken before the simulator and the library start, as the level the teardown test must
        // return to.
        m_Handles = kora::win32::OpenHandleCount();
        m_Sim.SetDevices({Phone::Device(7, kPort)});
        m_Bridge = std::make_unique<ServiceBusHandset>(m_Sim);
        m_Phone = std::make_unique<Phone>(*m_Bridge, 7, kPort, 0x12345678);
        m_Sim.Start();
        // The simulator's own listeners run from here on (the thread count
        // below is taken with them).
        ASSERT_TRUE(m_Sim.BindApplicationPorts());
        // Time-outs of a few seconds at most keep the fault tests short, yet leave room for the
        // 300 ms delays that must still succeed.
        Wenk::ConnectionSettings settings;
        settings.registrationPort = m_Sim.RegistrationPort();
        settings.registrationConnectTimeoutMs = 2000;
        settings.registrationReceiveTimeoutMs = 2000;
        settings.applicationConnectTimeoutMs = 2000;
        settings.callbackConnectTimeoutMs = 2000;
        settings.callMarginMs = 300;
        settings.defaultCallTimeoutMs = 1500;
        settings.longCallTimeoutMs = 2000;
        Wenk::SetConnectionSettingsForTesting(settings);
        // Mode 2 is registered before it is selected; TearDown goes the other way, back to mode 0
        // and then clearing the registration.
        XRal_RegisterWenkLibraryMode();
        XRAL_SetLibraryMode(2);
        m_Threads = ThreadCount();
    }

    // Gives wait channel and name of each thread, so that a failed thread count also tells which
    // threads stayed.
    static std::string ThreadNames() {
        std::string names;
        std::error_code ignored;
        for (auto it = fs::directory_iterator("/proc/self/task", ignored); it != fs::directory_iterator(); ++it)
            names += " " + kora_test::ReadFileBytes(it->path() / "wchan") + "/" +
                     kora_test::ReadFileBytes(it->path() / "comm");
        return names;
    }
    // Each entry of /proc/self/task is one thread of this process, the calling one included. If
    // the folder cannot be opened, the error code keeps the iterator from throwing and the count
    // is 0.
    static std::size_t ThreadCount() {
        std::size_t count = 0;
        std::error_code ignored;
        for (auto it = fs::directory_iterator("/proc/self/task", ignored); it != fs::directory_iterator(); ++it)
            ++count;
        return count;
    }

    void TearDown() override {
        // The library lets go of its contexts and service while the simulator still runs, so its
        // closing calls have a server to reach. This also runs after a failed ASSERT, which is why
        // tests may end with handles still connected.
        XRal_ResourceManager::ReleaseAllContexts();
        Wenk::ReleaseService();
        XRAL_SetLibraryMode(0);
        XRal_RegisterServiceBusMode(nullptr);
        m_Sim.Stop();
        // The bridge was built on the simulator and given the phones' models, so it goes after the
        // simulator has stopped and before the phones.
        m_Bridge.reset();
        m_Phones.clear();
        m_Phone.reset();
        Wenk::ClearConnectionSettingsForTesting();
        CLogger::Instance().ResetForTesting();
    }

    // A connected handle with its text log (every level) and packet log.
    XRAL_HANDLE Connect(std::uint16_t port, const std::string& name = "brix") {
        // A failed connection returns null before any log is started, and the caller asserts on
        // it. The name keeps the log files of two handles, or of a second connection, apart.
        XRAL_HANDLE handle = XRAL_ConnectServerWithWait(port, 3000);
        if (handle == nullptr)
            return nullptr;
        EXPECT_EQ(XRAL_SetLogFlags(handle, 0xFFFF), 1);
        EXPECT_EQ(XRAL_StartLogging(handle, WindowsName(m_Folder / (name + ".txt")).c_str()), 1);
        EXPECT_EQ(XRAL_StartDLF_Logging(handle, WindowsName(m_Folder / (name + ".dlf")).c_str()), 1);
        return handle;
    }
    std::string Log(const std::string& name = "brix") const {
        return kora_test::ReadFileBytes(m_Folder / (name + ".txt"));
    }
    std::string PacketLog(const std::string& name = "brix") const {
        return kora_test::ReadFileBytes(m_Folder / (name + ".dlf"));
    }

    // True only when the send succeeds and the answer has three bytes and repeats the tag. Callers
    // use a new tag for each request, so an answer left from an earlier one does not pass.
    static bool Loopback(XRAL_HANDLE handle, std::uint8_t tag) {
        Diag_FTM* diag = XRal_GetDiag_FTM(handle, 1);
        if (diag == nullptr)
            return false;
        const std::uint8_t request[] = {0x7B, tag, 0x55};
        std::uint8_t response[Diag_FTM::kResponseRoom];
        std::uint16_t length = 0;
        return diag->SendSync(3, request, length, response, 0x7B, 1000, 0) && length == 3 && response[1] == tag;
    }

    // A delayed request through the library's SendSync: its answer, or empty.
    static Bytes Delayed(XRAL_HANDLE handle, std::uint8_t tag) {
        // A missing object and a failed send both give an empty result, which is how the fault
        // tests recognise failure.
        Diag_FTM* diag = XRal_GetDiag_FTM(handle, 1);
        if (diag == nullptr)
            return {};
        const std::uint8_t request[] = {0x80, tag};
        std::uint8_t response[Diag_FTM::kResponseRoom];
        std::uint16_t length = 0;
        if (!diag->SendSync(2, request, length, response, 0x80, 1000, 0))
            return {};
        return Bytes(response, response + length);
    }

    // Subscribes log code 0x1375 with a mask request; the data-queue filter
    // item it gave the bus.
    std::string SubscribeLogs(XRAL_HANDLE handle, std::int64_t device) {
        // Logging is switched on before the mask is sent. The simulator's data queues for the
        // device are then searched for the first filter item of type 0; an empty string means that
        // the bus was given none.
        EXPECT_EQ(XRAL_DIAG_SetPhoneLoggingState(handle, 1), 1);
        Diag_FTM* diag = XRal_GetDiag_FTM(handle, 1);
        const std::uint16_t codes[] = {0x1375};
        EXPECT_TRUE(diag->DIAG_ModifyExtendedLogCodes(1, codes, 1, 1));
        for (const auto& queue : m_Sim.DataQueues(device))
            for (const auto& filter : queue.filters)
                for (const auto& [type, items] : filter.idOrNameMask)
                    for (const auto& item : items)
                        if (type == 0)
                            return item.idOrName;
        return "";
    }

    kora_test::ScratchFolder m_Folder;
    ServiceBusSim m_Sim;
    std::unique_ptr<ServiceBusHandset> m_Bridge;
    std::unique_ptr<Phone> m_Phone;
    // Further phones are held by pointer, so that growing the vector does not move a model already
    // handed to the bridge.
    std::vector<std::unique_ptr<Phone>> m_Phones;
    std::size_t m_Handles = 0;
    std::size_t m_Threads = 0;
};

TEST_F(Mode2, ConnectsByPortAndByTheFirstListedPhone) {
    XRAL_HANDLE handle = Connect(kPort);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(XRAL_IsPhoneConnected(handle), 1);
    Diag_FTM* diag = XRal_GetDiag_FTM(handle, 1);
    // The cast checks the class really created for mode 2, apart from the mode number it reports.
    ASSERT_NE(dynamic_cast<Diag_FTM_WENK_V2*>(diag), nullptr);
    EXPECT_EQ(diag->GetLibraryMode(), 2);
    XRAL_DisconnectServer(handle);

    // 0xFFFF asks for the first listed phone instead of a fixed port. The first handle is
    // disconnected by now, and the port reported back must be the listed one.
    XRAL_HANDLE any = XRAL_ConnectServerWithWait(0xFFFF, 3000);
    ASSERT_NE(any, nullptr);
    EXPECT_EQ(XRal_GetDiag_FTM(any, 1)->GetComPort(), kPort);
    EXPECT_TRUE(Loopback(any, 0x11));
}

TEST_F(Mode2, IdentityAndFtmMode) {
    XRAL_HANDLE handle = Connect(kPort);
    ASSERT_NE(handle, nullptr);
    // Each buffer has room for its text and the closing zero: "SIMHS001" has eight characters and
    // needs nine bytes.
    char date[12] = {}, time[9] = {}, releaseDate[12] = {}, releaseTime[9] = {}, directory[9] = {};
    std::uint8_t stationClass = 0, cai = 0, model = 0, slot = 0, major = 0, minor = 0;
    std::uint16_t firmware = 0;
    ASSERT_EQ(XRAL_DIAG_VERNO_F(handle, date, time, releaseDate, releaseTime, directory, &stationClass, &cai, &model,
                                &firmware, &slot, &major, &minor),
              1);
    EXPECT_STREQ(directory, "SIMHS001");
    EXPECT_EQ(firmware, 0x0123);
    std::uint32_t esn = 0;
    ASSERT_EQ(XRAL_DIAG_READ_ESN_F(handle, &esn), 1);
    EXPECT_EQ(esn, 0x12345678u);
    ASSERT_EQ(XRAL_ChangeFTM_ModeRuntime(handle, 1), 1);
    std::uint8_t ftm = 0;
    ASSERT_TRUE(XRal_GetDiag_FTM(handle, 1)->IsFTM_Mode(ftm));
    EXPECT_EQ(ftm, 1);
    // The library's answer above and the model's own state are checked separately, so a mode the
    // library merely assumed would show.
    EXPECT_EQ(m_Phone->model.OperatingMode(), HandsetModel::kModeFtm);
}

TEST_F(Mode2, DelayedRequestsComeBackThroughTheAsynchronousPath) {
    XRAL_HANDLE handle = Connect(kPort);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(Delayed(handle, 0x31), Bytes({0x80, 'l', 'a', 't', 'e', 0x31}));
    // One request must leave exactly one asynchronous send, one notification and one fetch of the
    // answer. The last check rules out that it also went the synchronous way.
    EXPECT_EQ(m_Sim.CountTranscript(":sendRawRequestAsync(80 31)"), 1u);
    EXPECT_EQ(m_Sim.CountTranscript("-> WENK Callback:onAsyncResponse(9, "), 1u);
    EXPECT_EQ(m_Sim.CountTranscript(":getResponseAsync("), 1u);
    EXPECT_EQ(m_Sim.CountTranscript(":sendRawRequest(80"), 0u);
}

TEST_F(Mode2, LogPacketsReachTheLibrarysLogs) {
    XRAL_HANDLE handle = Connect(kPort);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(SubscribeLogs(handle, 7), "0x1375");
    // The mask itself was answered by the interceptor, not the handset; the
    // range and the current mask come from the handset.
    EXPECT_EQ(m_Sim.CountTranscript(":sendRawRequest(73 00 00 00 03"), 0u);
    EXPECT_EQ(m_Sim.CountTranscript(":sendRawRequest(73 00 00 00 01"), 1u);
    EXPECT_EQ(m_Sim.CountTranscript(":createDataQueue(brix_dataqueue"), 1u);

    const Bytes payload = {0xDE, 0xAD, 0xBE, 0xEF};
    m_Phone->model.InjectUnsolicited({HandsetModel::LogPacket(0x1375, payload), 0});
    m_Phone->model.InjectUnsolicited({HandsetModel::LogPacket(0x1376, payload), 0});  // not subscribed
    ASSERT_TRUE(Eventually([&] { return m_Sim.CountTranscript(":getDataQueueItems(brix_dataqueue") >= 1; }));
    ASSERT_TRUE(Eventually([&] { return Log().find("DE AD BE EF") != std::string::npos; }));
    // The code 0x1375 is logged low byte first, as 75 13. A packet of the unsubscribed code 0x1376
    // would add a payload without that pair and make the counts differ.
    EXPECT_EQ(CountOf(Log(), "75 13"), CountOf(Log(), "DE AD BE EF"));
    // The packet log is stopped before it is read. It holds the raw bytes, whereas the text log
    // shows them as hex digits.
    XRAL_StopDLF_Logging(handle);
    EXPECT_NE(PacketLog().find("\xDE\xAD\xBE\xEF"), std::string::npos);
}

TEST_F(Mode2, TeardownLeavesNoThreadHandleOrService) {
    XRAL_HANDLE handle = Connect(kPort);
    ASSERT_NE(handle, nullptr);
    // A delayed request first puts the callback path to use, so the teardown has more to clean up
    // than an idle connection.
    EXPECT_EQ(Delayed(handle, 0x32).size(), 6u);
    XRAL_DisconnectServer(handle);
    // The service of device 7 must be destroyed by the disconnect itself, before the contexts are
    // released.
    EXPECT_TRUE(m_Sim.WaitForTranscript("Diag Service#7:destroyService", std::chrono::seconds(2)));
    XRal_ResourceManager::ReleaseAllContexts();
    EXPECT_EQ(Wenk::PeekService(), nullptr);
    EXPECT_EQ(PeekWenkInf(), nullptr);
    EXPECT_EQ(kora::win32::OpenHandleCount(), m_Handles);
    EXPECT_TRUE(Eventually([&] { return !m_Sim.HasCallbackConnection(); }, std::chrono::seconds(2)));
    // The pumps, the callback server's thread and the dispatcher are gone
    // (the simulator's own threads for the closed connections end too).
    EXPECT_TRUE(Eventually([&] { return ThreadCount() <= m_Threads; }, std::chrono::seconds(3)))
        << ThreadCount() << " threads, " << m_Threads << " before" << ThreadNames();
}

TEST_F(Mode2, TheServerGoneMidRunAndBack) {
    XRAL_HANDLE handle = Connect(kPort);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(Loopback(handle, 0x01));
    m_Sim.Stop();
    // With the server stopped, both the synchronous and the asynchronous way must fail and return.
    EXPECT_FALSE(Loopback(handle, 0x02));
    EXPECT_TRUE(Delayed(handle, 0x33).empty());
    // The settings from SetUp are not renewed, so the library has to find the server again by the
    // port it was given there. The same handle must recover without being reconnected.
    m_Sim.Start();
    // The port starts again on a new connection.
    EXPECT_TRUE(Eventually([&] { return Loopback(handle, 0x03); }, std::chrono::seconds(10)));
    EXPECT_EQ(Delayed(handle, 0x34).size(), 6u);
    XRAL_DisconnectServer(handle);
    EXPECT_NE(Connect(kPort, "again"), nullptr);
}

TEST_F(Mode2, SlowAndMissingReplies) {
    XRAL_HANDLE handle = Connect(kPort);
    ASSERT_NE(handle, nullptr);
    // The same 300 ms delay is tried in two places, first in the handset and then in the server's
    // method. Each fault applies once, so later requests are not affected.
    m_Phone->model.FaultSlowReply(300, 1);
    EXPECT_TRUE(Loopback(handle, 0x04));
    MethodFault slow;
    slow.delayMs = 300;
    slow.count = 1;
    m_Sim.SetMethodFault("sendRawRequest", slow);
    EXPECT_TRUE(Loopback(handle, 0x05));
    // A handset that stays silent: the bus reports a time-out, the request fails.
    m_Phone->model.FaultSilence(1);
    EXPECT_FALSE(Loopback(handle, 0x06));
    EXPECT_NE(Log().find("Error happened. WENK Error code:\t"), std::string::npos);
    // A delayed answer that is never announced fails at its time-out.
    m_Sim.SetAsyncDelivery(AsyncDelivery::Held);
    EXPECT_TRUE(Delayed(handle, 0x35).empty());
    // Its late answer, when it comes, is gone before the next request waits.
    m_Sim.ReleaseHeldAsync(false);
    Diag_FTM* diag = XRal_GetDiag_FTM(handle, 1);
    // Waiting until the late answer for tag 35 sits in the queue makes the next check meaningful:
    // the request with tag 36 must get its own answer and not the older one.
    ASSERT_TRUE(Eventually([&] { return diag->GetResponseQueue().GetCount() == 1; }));
    m_Sim.SetAsyncDelivery(AsyncDelivery::AfterReply);
    EXPECT_EQ(Delayed(handle, 0x36), Bytes({0x80, 'l', 'a', 't', 'e', 0x36}));
    EXPECT_TRUE(Loopback(handle, 0x07));
}

TEST_F(Mode2, ABusThatNeverRepliesBreaksTheConnectionAndTheNextRequestWorks) {
    XRAL_HANDLE handle = Connect(kPort);
    ASSERT_NE(handle, nullptr);
    MethodFault silent;
    silent.kind = ReplyFault::NoReply;
    // Only one request goes unanswered, so the next one can show the recovery.
    silent.count = 1;
    m_Sim.SetMethodFault("sendRawRequest", silent);
    // The request waits its receive time-out (its own 5 s plus the margin),
    // fails, and leaves the connection broken.
    EXPECT_FALSE(Loopback(handle, 0x0B));
    // Counted after the failure and before the next request, so that a higher number afterwards
    // proves a new connection was opened for it.
    const std::size_t connections = m_Sim.ApplicationConnections();
    EXPECT_TRUE(Loopback(handle, 0x0C));
    EXPECT_GT(m_Sim.ApplicationConnections(), connections);
}

TEST_F(Mode2, NotificationsOutOfOrderDuplicatedOrAheadOfTheirReply) {
    XRAL_HANDLE handle = Connect(kPort);
    ASSERT_NE(handle, nullptr);
    Diag_FTM* diag = XRal_GetDiag_FTM(handle, 1);
    // Two answers announced in reverse order both arrive.
    m_Sim.SetAsyncDelivery(AsyncDelivery::Held);
    const std::uint8_t first[] = {0x4B, 0x21};
    const std::uint8_t second[] = {0x4B, 0x22};
    // Nobody waits for these two answers, so they stay in the response queue, where they can be
    // counted.
    ASSERT_TRUE(diag->SendASync(2, first, 100, 0));
    ASSERT_TRUE(diag->SendASync(2, second, 100, 0));
    // The simulator holds a notification just after its reply: the second
    // may be held a moment after the call returned.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::size_t released = 0;
    ASSERT_TRUE(Eventually([&] {
        // The numbers released are summed over the polls, as the notifications may become
        // available one at a time: 1 and 1 serve as well as 2 at once.
        released += m_Sim.ReleaseHeldAsync(true);
        return released == 2;
    }));
    ASSERT_TRUE(Eventually([&] { return diag->GetResponseQueue().GetCount() == 2; }));
    // The two unread answers are removed so that they cannot be taken for answers to the requests
    // below.
    diag->GetResponseQueue().Flush();
    for (const AsyncDelivery delivery : {AsyncDelivery::Duplicated, AsyncDelivery::AheadOfReply}) {
        m_Sim.SetAsyncDelivery(delivery, 20);
        EXPECT_EQ(Delayed(handle, 0x37), Bytes({0x80, 'l', 'a', 't', 'e', 0x37})) << static_cast<int>(delivery);
    }
    m_Sim.SetAsyncDelivery(AsyncDelivery::AfterReply);
    EXPECT_TRUE(Loopback(handle, 0x08));
}

TEST_F(Mode2, ADeviceDisconnectAndReconnect) {
    XRAL_HANDLE handle = Connect(kPort);
    ASSERT_NE(handle, nullptr);
    ASSERT_TRUE(Loopback(handle, 0x09));
    m_Sim.DisconnectDevice(7);
    // The notification is awaited first, so that the port list is not asked for before the
    // disconnect was announced.
    ASSERT_TRUE(m_Sim.WaitForTranscript("-> WENK Callback:onDeviceDisconnected", std::chrono::seconds(2)));
    std::uint16_t ports[2] = {};
    std::uint16_t count = 2;
    // The count goes in as the room in the array and comes back as the number found. Either a
    // failed call or a count of zero shows that no phone is available.
    EXPECT_FALSE(XRal_GetAvailablePhonesPortList(count, ports, 0, nullptr) && count != 0);
    m_Sim.ReconnectDevice(7);
    ASSERT_TRUE(m_Sim.WaitForTranscript("-> WENK Callback:onDeviceConnected", std::chrono::seconds(2)));
    XRAL_DisconnectServer(handle);
    XRAL_HANDLE again = Connect(kPort, "again");
    ASSERT_NE(again, nullptr);
    EXPECT_TRUE(Loopback(again, 0x0A));
}

TEST_F(Mode2, TwoHandsetsOnTwoPortsEachGetTheirOwnPackets) {
    // The new list names device 7 again beside device 8, and is set before either handle connects.
    m_Sim.SetDevices({Phone::Device(7, kPort), Phone::Device(8, 4)});
    m_Phones.push_back(std::make_unique<Phone>(*m_Bridge, 8, 4, 0x0BADF00D));
    XRAL_HANDLE one = Connect(kPort, "one");
    XRAL_HANDLE two = Connect(4, "two");
    ASSERT_NE(one, nullptr);
    ASSERT_NE(two, nullptr);
    std::uint32_t esn = 0;
    // The second phone is read first and then the first one, so a mix-up of the two connections
    // shows as the wrong ESN.
    ASSERT_EQ(XRAL_DIAG_READ_ESN_F(two, &esn), 1);
    EXPECT_EQ(esn, 0x0BADF00Du);
    ASSERT_EQ(XRAL_DIAG_READ_ESN_F(one, &esn), 1);
    EXPECT_EQ(esn, 0x12345678u);
    EXPECT_FALSE(SubscribeLogs(one, 7).empty());
    EXPECT_FALSE(SubscribeLogs(two, 8).empty());
    m_Phone->model.InjectUnsolicited({HandsetModel::LogPacket(0x1375, {0x01, 0x11, 0x11, 0x01}), 0});
    m_Phones[0]->model.InjectUnsolicited({HandsetModel::LogPacket(0x1375, {0x02, 0x22, 0x22, 0x02}), 0});
    ASSERT_TRUE(Eventually([&] { return Log("one").find("01 11 11 01") != std::string::npos; }));
    ASSERT_TRUE(Eventually([&] { return Log("two").find("02 22 22 02") != std::string::npos; }));
    // Checked only after each log has received its own packet, since two logs that were still
    // empty would pass without proving anything.
    EXPECT_EQ(Log("one").find("02 22 22 02"), std::string::npos);
    EXPECT_EQ(Log("two").find("01 11 11 01"), std::string::npos);
}

}  // namespace
