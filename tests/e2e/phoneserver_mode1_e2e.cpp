// Library mode 1 through the handset library's own calls: a connection on a
// port of the fake phone-server tool with the handset simulator behind it,
// identity and FTM mode, the handset's own packets as connection events into
// the library's listener and text log, the download time-out, port 0xFFFF
// taking the tool's first active phone, and teardown that leaves no
// registration, advise, subscription, handle or thread behind. Faults (tool
// absent, server refusing, a phone vanishing mid-run) fail the calls and
// leave nothing running.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>

#include "SoftwareDownload.h"
#include "XRAL_Api.h"
#include "XRal_ResourceManager.h"
#include "ZonrServer.h"
#include "kora/win32_base.h"
#include "kora/winpath.h"
#include "kora_sim/handset_ftm.h"
#include "kora_sim/handset_model.h"
#include "kora_sim/phone_server.h"

namespace {

using kora::sim::HandsetModel;
using kora::sim::phoneserver::FakePhone;
using kora::sim::phoneserver::FakePhoneServer;
using kora::sim::phoneserver::Method;

// Linux lists one entry per live thread under /proc/self/task, so the count covers threads started
// inside libraries as well as the test's own.
std::size_t ThreadCount() {
    std::size_t count = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator("/proc/self/task"))
        ++count;
    return count;
}

// Checks about once a millisecond and gives up after 4000 sleeps, so a failure takes at least four
// seconds. The condition runs on the calling thread and may run 4001 times, so it must be cheap
// and harmless to repeat. The last call catches a change made during the final sleep.
bool WaitFor(const std::function<bool()>& condition) {
    for (int i = 0; i < 4000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return condition();
}

// Each test starts with phones on ports 7 and 9 and library mode 1. TearDown then doubles as a
// leak check: whatever a test opened must be gone once the contexts are released, including in
// tests that exercise failures.
class PhoneServerMode : public ::testing::Test {
  protected:
    void SetUp() override {
        for (std::uint16_t port : {std::uint16_t{7}, std::uint16_t{9}}) {
            // Port 7 gets its own handset model and port 9 another, so a test can tell which phone
            // a request reached.
            tool.AddPort(port);
            tool.SetPhone(port, FakePhone{});
            tool.AttachHandset(port, port == 7 ? seven : nine);
        }
        tool.Start();
        // The mode is set without a handle, for the whole library, so TearDown has to put 0 back
        // before another test runs.
        XRAL_SetLibraryMode(1);
        // Taken after the tool has started, so the handles and threads it holds by then belong to
        // the baseline and don't count as leaks.
        handles = OpenHandleCount();
        threads = ThreadCount();
    }
    void TearDown() override {
        // Must come before the counts below: some tests leave the port-info client or a context to
        // be released here.
        XRal_ResourceManager::ReleaseAllContexts();
        XRAL_SetLibraryMode(0);
        EXPECT_EQ(tool.LiveRegistrations(), 0);
        EXPECT_EQ(tool.ServerEventSinks(), 0u);
        EXPECT_EQ(tool.ConnectionEventSinks(), 0u);
        EXPECT_EQ(tool.LiveAgents(), 0);
        EXPECT_EQ(tool.CallsOutsideCom(), 0u);
        EXPECT_EQ(ServerComThreadManagerCount(), 0);
        EXPECT_EQ(DownloadComThreadManagerCount(), 0);
        // Handles must match exactly and at once. Threads are given time to disappear, and ending
        // with fewer than at the start is accepted.
        EXPECT_EQ(OpenHandleCount(), handles);
        EXPECT_TRUE(WaitFor([this] { return ThreadCount() <= threads; }))
            << ThreadCount() << " threads, " << threads << " at the start";
    }

    // Held by the fixture as well as handed to the tool, so a test can inspect the handset or
    // inject packets behind the library's back.
    std::shared_ptr<HandsetModel> seven = std::make_shared<HandsetModel>();
    std::shared_ptr<HandsetModel> nine = std::make_shared<HandsetModel>();
    // Built from *seven, so it must stay declared after it; members are initialised in declaration
    // order.
    kora::sim::FtmHandset ftm{*seven};
    FakePhoneServer tool;
    std::size_t handles = 0;
    std::size_t threads = 0;
};

TEST_F(PhoneServerMode, ALibraryConnectionRunsThroughTheTool) {
    XRAL_HANDLE handle = XRAL_ConnectServerWithWait(7, 2000);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(XRAL_IsPhoneConnected(handle), 1);
    EXPECT_EQ(tool.RegisteredClientNames().size(), 1u);

    // Sized for the text plus its terminator: "Jan 02 2024" is 11 characters and needs 12,
    // "SIMHS001" is 8 and needs 9.
    char compileDate[12] = {};
    char compileTime[9] = {};
    char releaseDate[12] = {};
    char releaseTime[9] = {};
    char directory[9] = {};
    std::uint8_t mark = 0, cai = 0, model = 0, slot = 0, major = 0, minor = 0;
    std::uint16_t firmware = 0;
    ASSERT_EQ(XRAL_DIAG_VERNO_F(handle, compileDate, compileTime, releaseDate, releaseTime, directory, &mark,
                                &cai, &model, &firmware, &slot, &major, &minor),
              1);
    EXPECT_STREQ(compileDate, "Jan 02 2024");
    EXPECT_STREQ(directory, "SIMHS001");
    EXPECT_EQ(firmware, 0x0123);

    EXPECT_EQ(XRAL_ChangeFTM_ModeRuntime(handle, 1), 1);
    // Read from the simulated handset itself, which shows that the mode change arrived and was not
    // merely reported as done.
    EXPECT_EQ(seven->OperatingMode(), HandsetModel::kModeFtm);

    // The handset's own packets reach the library's listener and text log.
    const std::string name = "C:\\phoneserver_mode1_" + std::to_string(GetCurrentProcessId()) + ".txt";
    ASSERT_EQ(XRAL_SetLogFlags(handle, 0xFFFF), 1);
    ASSERT_EQ(XRAL_StartLogging(handle, name.c_str()), 1);
    // The packet below is sent once only, so the event sink must be in place first; otherwise it
    // could go out with nobody listening.
    ASSERT_TRUE(WaitFor([&] { return tool.ConnectionEventSinks() == 1u; }));
    seven->InjectUnsolicited(kora::sim::OutPacket{HandsetModel::DebugMessage({}, "hello from the phone"), 0});
    const std::string path = kora::win32::WindowsToNativePath(name);
    // Reopens the file on each call, so polling sees text written since the last look. A file that
    // can't be opened reads as empty text, which just keeps the wait going.
    auto logText = [&] {
        std::ifstream in(path);
        std::stringstream text;
        text << in.rdbuf();
        return text.str();
    };
    EXPECT_TRUE(WaitFor([&] { return logText().find("hello from the phone") != std::string::npos; }))
        << logText();

    // Time-out 22 reaches the context's software download.
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle, 22, 1234), 1);
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle, 22, 600000), 1);
    EXPECT_EQ(XRal_GetSoftwareDownload(handle), XRal_GetSoftwareDownload(handle));

    XRAL_StopLogging(handle);
    XRAL_DisconnectServer(handle);
    std::filesystem::remove(path);
}

TEST_F(PhoneServerMode, PortFFFFTakesTheToolsFirstActivePhone) {
    // With 7 unlisted, the first active phone is the one on port 9.
    tool.SetListed(7, false);
    XRAL_HANDLE handle = XRAL_ConnectServerWithWait(0xFFFF, 2000);
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(XRAL_IsPhoneConnected(handle), 1);
    // A successful connect doesn't say which phone was chosen; the requests each port received do.
    EXPECT_TRUE(tool.LastRequest(7).empty());
    EXPECT_FALSE(tool.LastRequest(9).empty());
    XRAL_DisconnectServer(handle);
}

TEST_F(PhoneServerMode, ThePortListingAsksThePortInfoClient) {
    std::uint16_t ports[8] = {};
    // In and out: the array's room goes in as 8 and the number of ports found comes back, here 2.
    // It is set to 8 again before the second listing for that reason.
    std::uint16_t count = 8;
    ASSERT_TRUE(XRal_GetAvailablePhonesPortList(count, ports, 0, nullptr));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(ports[0], 7);
    EXPECT_EQ(ports[1], 9);
    ZonrServer* portInfo = XRal_GetPortInfoZonrServer();
    ASSERT_NE(portInfo, nullptr);
    EXPECT_EQ(portInfo->Name(), "XRAL-PortInfo");
    EXPECT_EQ(XRal_GetPortInfoZonrServer(), portInfo);
    // The second listing must follow the tool's present state: 9 moves up to the first slot and
    // the count drops to 1.
    tool.SetListed(7, false);
    count = 8;
    ASSERT_TRUE(XRal_GetAvailablePhonesPortList(count, ports, 0, nullptr));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(ports[0], 9);
    // Released with the contexts (the teardown checks that its COM thread went).
}

TEST_F(PhoneServerMode, TimeOutTwentyTwoCreatesTheDownloadOnlyInModeOne) {
    XRAL_HANDLE handle = XRAL_ConnectServerWithWait(7, 2000);
    ASSERT_NE(handle, nullptr);
    // The mode changes while the connection stays open. In mode 0 the call returns 0 and creates
    // no download object, which the null lookup confirms; the same call succeeds once mode 1 is
    // back.
    XRAL_SetLibraryMode(0);
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle, 22, 1000), 0);
    EXPECT_EQ(XRal_GetSoftwareDownload(handle), nullptr);
    XRAL_SetLibraryMode(1);
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle, 22, 1000), 1);
    SoftwareDownload* download = XRal_GetSoftwareDownload(handle);
    ASSERT_NE(download, nullptr);
    // The port text comes from the context's port, 7.
    EXPECT_EQ(download->PortText(), "COM7");
    EXPECT_EQ(download->DownloadTimeOut(), 1000);
    EXPECT_EQ(XRAL_ConfigureTimeOut(handle, 22, 2000), 1);
    EXPECT_EQ(XRal_GetSoftwareDownload(handle), download) << "the second call reuses the object";
    EXPECT_EQ(download->DownloadTimeOut(), 2000);
    XRAL_DisconnectServer(handle);
}

TEST_F(PhoneServerMode, FaultsFailTheCallsAndLeaveNothingRunning) {
    // Each row breaks a different stage: loading the tool, starting its server, or registering the
    // client. The loop then expects the same outcome from all three.
    struct Case {
        const char* name;
        std::function<void()> arrange;
    };
    const Case cases[] = {
        {"tool absent", [&] { tool.Stop(); }},
        {"server refusing", [&] { tool.FailNext(Method::Startup, kora::com::E_FAIL, -1); }},
        {"registration refused",
         [&] { tool.FailNext(Method::RegisterClient, kora::com::E_ACCESSDENIED, -1); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        EXPECT_EQ(XRAL_ConnectServerWithWait(7, 100), nullptr);
        // Released inside the loop so that the counts below belong to this case and the next one
        // starts without leftovers.
        XRal_ResourceManager::ReleaseAllContexts();
        EXPECT_EQ(tool.LiveRegistrations(), 0);
        EXPECT_EQ(tool.ServerEventSinks(), 0u);
        // Undoes either kind of fault, a stopped tool or a failing method, so the next case and
        // TearDown find the tool working.
        tool.ClearFaults();
        tool.Start();
    }
}

TEST_F(PhoneServerMode, AClientWhoseFirstConnectRaisedLeavesNoRegistrationInTheContext) {
    // Creates the context without connecting, so the first XRal_GetZonrServer call below is the
    // one that meets the stopped tool.
    XRAL_HANDLE handle = XRal_ResourceManager::CreateContext(7);
    ASSERT_NE(handle, nullptr);
    tool.Stop();
    EXPECT_EQ(XRal_GetZonrServer(handle), nullptr);
    // A failed client must not remain listed in the context, where it could stand in the way of
    // the retry below.
    const auto& names = XRal_ResourceManager::FindContext(handle)->GetResourceNames();
    EXPECT_TRUE(std::find(names.begin(), names.end(), "BRIX_RSC_ZONR_SERVER") == names.end());
    tool.Start();
    ZonrServer* server = XRal_GetZonrServer(handle);
    ASSERT_NE(server, nullptr);
    EXPECT_TRUE(server->IsConnected()) << "the first connect found the phone on COM7";
    EXPECT_EQ(XRal_GetZonrServer(handle), server);
    // Releasing this one context must already drop the registration, before TearDown releases the
    // rest.
    XRal_ResourceManager::ReleaseContext(handle, 1);
    EXPECT_EQ(tool.LiveRegistrations(), 0);
}

TEST_F(PhoneServerMode, APhoneVanishingMidRunFailsItsRequests) {
    XRAL_HANDLE handle = XRAL_ConnectServerWithWait(7, 2000);
    ASSERT_NE(handle, nullptr);
    // Only the phone goes; the tool keeps running and the handle stays open. The failure therefore
    // shows up in the next request, and the handle must still be disconnected afterwards.
    tool.RemovePhone(7);
    std::uint32_t hardware = 0;
    std::uint32_t model = 0;
    char software[128];
    char text[128];
    EXPECT_EQ(XRAL_DIAG_EXT_BUILD_ID_F(handle, &hardware, &model, software, text), 0);
    EXPECT_EQ(XRAL_IsPhoneConnected(handle), 0);
    XRAL_DisconnectServer(handle);
}

}  // namespace
