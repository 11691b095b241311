// The bus connection against the simulated server: registration and its
// refusals, an absent server, a server that goes away or hangs mid-call,
// the callback connection and its serve loop, the phone-server processes,
// the device-manager pass-throughs with their traces, the callback server's
// forwarding table, the size limits, and destruction.
#include <gtest/gtest.h>

#include <condition_variable>
#include <filesystem>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include <thrift/TApplicationException.h>
#include <thrift/Thrift.h>
#include <thrift/protocol/TProtocolException.h>
#include <thrift/transport/TTransportException.h>

#include "HandsetLibrary_IDs.h"
#include "bus_fixture.h"
#include "kora/win32_sync.h"
#include "kora/win32_thread.h"
#include "kora/win32_time.h"
#include "kora_test/scoped_env.h"
#include "kora_test/test_files.h"

namespace {

using apache::thrift::TApplicationException;
using apache::thrift::protocol::TProtocolException;
using apache::thrift::transport::TTransportException;
using kora::sim::MethodFault;
using kora::sim::ReplyFault;
using wenk_test::BusTest;
using wenk_test::ElapsedMs;

// Tallies the notifications a wrapper sends. Tests declare it before the wrapper, because locals
// are destroyed in reverse order and on_shutdown arrives while the wrapper is being destroyed; an
// observer declared later would already be gone by then.
class CountingObserver : public IWenkConnectionObserver {
  public:
    void on_connected(CWenk_Intf_Client&) override { ++connected; }
    void on_connection_lost(CWenk_Intf_Client&) override { ++lost; }
    void on_shutdown(CWenk_Intf_Client&) override { ++shutdown; }
    int connected = 0;
    int lost = 0;
    int shutdown = 0;
};

// Adds nothing to BusTest; it gives these tests their own suite name while they use inherited
// members such as m_Sim.
class WenkClientTest : public BusTest {};

TEST_F(WenkClientTest, TheFirstRequestRegistersConnectsAndOpensTheCallbackConnection) {
    // Declared outside the inner block so that the shutdown count can still be read once the
    // wrapper is gone.
    CountingObserver observer;
    {
        CWenk_Intf_Client wrapper;
        wrapper.set_observer(&observer);
        Wenk::Client* client = wrapper.get_client();
        ASSERT_NE(client, nullptr);
        const int port = client->application_port();
        EXPECT_EQ(port, m_Sim.ApplicationPort());
        EXPECT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(2)));
        EXPECT_TRUE(client->is_serving());
        EXPECT_FALSE(client->is_broken());
        EXPECT_EQ(wrapper.get_client(), client);  // made once
        // The second get_client above was answered from the existing connection, so the simulator
        // has seen a single registration.
        EXPECT_EQ(m_Sim.CountTranscript("WENK Service:registerClient(BRIX_WENK_CLIENT)"), 1u);
        EXPECT_EQ(observer.connected, 1);

        const std::string p = std::to_string(port);
        // Registration yields one port P, and the callback side uses P + 1, which is why the two
        // port lines differ by one. The last entry stops before the elapsed time, as that varies
        // from run to run.
        const std::string expected[] = {
            "[WenkClient] Thrift ClientName: BRIX_WENK_CLIENT / Hostname: localhost / Client Port: " + p + "\n\n",
            "[WenkClient] Client Port SetConnection Timeout: 2000\n",
            "[WenkClient] Create deviceManagerProtocol\n",
            "[WenkClient] Register Client Callback Server\n",
            "[WenkClient] Thrift Client Port : " + std::to_string(port + 1) + "\n\n",
            "[WenkClient] Create Simpler Server for callback\n",
            "[WENK_INF_CLIENT] Success: Create Wenk Client Object finished in ",
        };
        std::size_t at = 0;
        const std::string trace = Trace();
        for (const std::string& line : expected) {
            // Each search starts at the previous hit, so the lines have to appear in the listed
            // order, though other lines may stand between them. The leading comma and tab tie the
            // match to the start of a message rather than to text inside one.
            const std::size_t found = trace.find(",\t" + line, at);
            ASSERT_NE(found, std::string::npos) << line << "\n" << trace;
            at = found;
        }
    }
    // From here on the wrapper has been destroyed. Its destructor has told the observer once,
    // traced the teardown and left no detached thread behind, so the serve loop does not outlive
    // the client it works on.
    EXPECT_EQ(observer.shutdown, 1);
    EXPECT_TRUE(Traced("[WenkClient] Destructor called"));
    EXPECT_TRUE(Traced("[WenkClient] Deallocate device manager"));
    EXPECT_TRUE(Traced("[WenkClient] Deallocate callback processor"));
    EXPECT_EQ(kora::win32::PendingDetachedThreads(), 0u);
    // The simulator notices the closed socket in its own time, so this is polled instead of
    // checked once.
    EXPECT_TRUE(Eventually([&] { return !m_Sim.HasCallbackConnection(); }));
}

TEST_F(WenkClientTest, ARefusedRegistrationLeavesNothingBehindAndTheNextRequestTriesAgain) {
    // Registration answers with the application port. 65535 is a valid port number by itself, but
    // the callback port one above it would be 65536, which does not fit in 16 bits, so it is
    // refused along with zero, the negative values and 70000.
    for (const std::int32_t answer : {-2, 0, -1, 65535, 70000}) {
        // Without the reset, the refusal traced for one answer would also satisfy the check for
        // the following one.
        CLogger::Instance().ResetForTesting();
        m_Sim.SetRegistrationAnswer(answer);
        CountingObserver observer;
        CWenk_Intf_Client wrapper;
        wrapper.set_observer(&observer);
        EXPECT_EQ(wrapper.get_client(), nullptr) << answer;
        EXPECT_TRUE(Traced("[WenkClient] [CRITICAL] get_client_port invalid port.")) << answer;
        EXPECT_EQ(wrapper.connection(), nullptr);
        EXPECT_EQ(observer.connected, 0);
        // A list request on an unconnected wrapper makes its own attempt to connect. When that is
        // refused too, it returns 0 and does not throw.
        std::vector<Rvo::DeviceInfo> devices;
        EXPECT_EQ(wrapper.get_device_list(devices), 0);
    }
    // Checked over all five answers: a refused port stops the attempt before the application
    // connection or the callback connection is opened.
    EXPECT_EQ(m_Sim.ApplicationConnections(), 0u);
    EXPECT_FALSE(m_Sim.HasCallbackConnection());
    EXPECT_EQ(kora::win32::PendingDetachedThreads(), 0u);

    // With nullopt the simulator goes back to giving its real port, so the same kind of request
    // now succeeds.
    m_Sim.SetRegistrationAnswer(std::nullopt);
    CWenk_Intf_Client wrapper;
    EXPECT_NE(wrapper.get_client(), nullptr);
}

TEST_F(WenkClientTest, WithoutAServerEveryRequestTriesAgainAndEndsThePhoneServerFirst) {
    m_Sim.Stop();
    kora::win32::AddScriptedProcess("ZONRServer.exe");
    kora::win32::AddScriptedProcess("ZONRServer.exe");
    CWenk_Intf_Client wrapper;
    std::vector<Rvo::DeviceInfo> devices;
    // Three requests on one wrapper, each of them a full attempt of its own: a failed connect is
    // not remembered. The call that hands out a client returns null, while the two device calls
    // return 0.
    EXPECT_EQ(wrapper.get_client(), nullptr);
    EXPECT_EQ(wrapper.get_device_list(devices), 0);
    Rvo::DeviceInfo device;
    EXPECT_EQ(wrapper.find_device(7, device), 0);
    EXPECT_EQ(TraceCount("[WenkClient] [CRITICAL] get_client_port failed."), 3u);
    // One process per attempt: both ended by the first two attempts.
    EXPECT_EQ(TraceCount("[WENK_INF_CLIENT] ZONRServer.exe Process killed"), 2u);
    for (const auto& process : kora::win32::ScriptedProcesses()) {
        EXPECT_TRUE(process.terminated);
    }
    // Unlike the device calls, this one reports 1 when no connection can be made.
    EXPECT_EQ(wrapper.restart_tcp_server(1, 80), 1);  // nothing to restart
    EXPECT_EQ(kora::win32::PendingDetachedThreads(), 0u);

    m_Sim.Start();  // the server comes up: the next request connects
    // The settings are built again from the port the simulator reports now, so that the wrapper
    // looks where the server is listening after its new start. The wrapper itself is the one that
    // failed before.
    Wenk::SetConnectionSettingsForTesting(wenk_test::TestSettings(m_Sim.RegistrationPort()));
    EXPECT_EQ(wrapper.get_device_list(devices), 1);
    EXPECT_EQ(devices.size(), 1u);
}

TEST_F(WenkClientTest, OnlyOpenablePhoneServerProcessesOfTheExactNameAreEnded) {
    using kora::win32::AddScriptedProcess;
    // The false makes this process one that cannot be opened. Its name matches, yet it has to
    // survive and must not keep the client from connecting.
    const auto locked = AddScriptedProcess("ZONRConfig.exe", false);
    const auto config = AddScriptedProcess("ZONRConfig.exe");
    const auto server = AddScriptedProcess("ZONRServer.exe");
    const auto other = AddScriptedProcess("other.exe");
    // Differs from a wanted name in letter case alone, which shows that the comparison is
    // case-sensitive.
    const auto lower = AddScriptedProcess("zonrserver.exe");
    CWenk_Intf_Client wrapper;
    EXPECT_NE(wrapper.get_client(), nullptr);  // connects all the same
    // Keyed by process id, because two of the scripted processes share the name ZONRConfig.exe and
    // are expected to end differently.
    std::map<kora::win32::DWORD, bool> ended;
    for (const auto& process : kora::win32::ScriptedProcesses()) {
        ended[process.id] = process.terminated;
        if (process.terminated) {
            EXPECT_EQ(process.exitCode, 0u);
        }
    }
    EXPECT_FALSE(ended[locked]);
    EXPECT_TRUE(ended[config]);
    EXPECT_TRUE(ended[server]);
    EXPECT_FALSE(ended[other]);
    EXPECT_FALSE(ended[lower]);
    EXPECT_TRUE(Traced("[WENK_INF_CLIENT] ZONRConfig.exe Process killed"));
    EXPECT_TRUE(Traced("[WENK_INF_CLIENT] ZONRServer.exe Process killed"));
}

TEST_F(WenkClientTest, AServerGoneMidCallFailsTheCallAndTheNextRequestReconnects) {
    CountingObserver observer;
    CWenk_Intf_Client wrapper;
    wrapper.set_observer(&observer);
    ASSERT_NE(wrapper.get_client(), nullptr);
    // The fault holds the kind, a delay in milliseconds and the number of calls it applies to.
    // With a count of 1 it is used up by the first getDeviceList, so the later one is answered
    // normally.
    m_Sim.SetMethodFault("getDeviceList", MethodFault{ReplyFault::ServerGone, 0, 1});
    std::vector<Rvo::DeviceInfo> devices;
    // A call that fails on an established connection lets the transport exception through to the
    // caller. That differs from a failed connect, which the same method reports by returning 0.
    const long long elapsed = ElapsedMs([&] { EXPECT_THROW(wrapper.get_device_list(devices), TTransportException); });
    EXPECT_LT(elapsed, 1000);  // within the call's time-out
    // connection() shows what the wrapper holds without making anything new. The broken client
    // stays there until the next request replaces it, so its state can be examined here;
    // get_client would have reconnected first.
    ASSERT_NE(wrapper.connection(), nullptr);
    EXPECT_TRUE(wrapper.connection()->is_broken());
    EXPECT_TRUE(Traced("[WenkClient] [CRITICAL] Connection broken: "));

    m_Sim.Restart();  // back on the same ports
    EXPECT_EQ(wrapper.get_device_list(devices), 1);
    EXPECT_EQ(devices.size(), 1u);
    // One loss and two connects in total: the initial connection and the one made after the
    // restart.
    EXPECT_EQ(observer.lost, 1);
    EXPECT_EQ(observer.connected, 2);
    EXPECT_EQ(m_Sim.CountTranscript("WENK Service:registerClient"), 2u);  // once more after the restart
    EXPECT_EQ(kora::win32::PendingDetachedThreads(), 0u);
}

TEST_F(WenkClientTest, ALateReplyIsNeverReadAsTheNextCallsReply) {
    CWenk_Intf_Client wrapper;
    ASSERT_NE(wrapper.get_client(), nullptr);
    // The arguments are the device handle, its description, the protocol handle and the protocol's
    // description.
    Rvo::DeviceInfo second = kora::sim::ServiceBusSim::MakeDevice(8, "second", 19, "diag (COM4)");
    // The first answer comes after the call's 1 s: by then the call has failed.
    m_Sim.SetMethodFault("getDeviceList", MethodFault{ReplyFault::None, 1500, 1});
    std::vector<Rvo::DeviceInfo> devices;
    try {
        // The reply is due after 1500 ms and the call gives up after 1000 ms, so about half a
        // second later an answer nobody waits for is sent. Had the client kept the socket, the
        // next call would find that answer first and take it for its own.
        wrapper.get_device_list(devices);
        FAIL() << "a reply after the time-out was taken";
    } catch (const TTransportException& error) {
        EXPECT_EQ(error.getType(), TTransportException::TIMED_OUT);
    }
    // The list grows to two devices before the next call, so a current answer can be told from the
    // one that was held back.
    m_Sim.SetDevices({m_Sim.Devices()[0], second});
    std::vector<std::int64_t> handles;
    ASSERT_NE(wrapper.get_client(), nullptr);  // a new connection
    // A different method is called first on purpose: it would be the one to meet the stale
    // getDeviceList reply if the old connection were still in use. The handles 7 and 8 prove that
    // it got its own answer.
    ASSERT_TRUE(wrapper.get_client()->get_devices_for_service(handles, "Diag Service"));
    EXPECT_EQ(handles, (std::vector<std::int64_t>{7, 8}));
    EXPECT_EQ(wrapper.get_device_list(devices), 1);
    EXPECT_EQ(devices.size(), 2u);
}

TEST_F(WenkClientTest, AHungReplyFailsWithinTheCallsTimeOut) {
    CWenk_Intf_Client wrapper;
    ASSERT_NE(wrapper.get_client(), nullptr);
    m_Sim.SetMethodFault("getDeviceList", MethodFault{ReplyFault::NoReply, 0, 1});
    std::vector<Rvo::DeviceInfo> devices;
    const long long elapsed = ElapsedMs([&] { EXPECT_THROW(wrapper.get_device_list(devices), TTransportException); });
    // The lower bound shows that the call really waited for its time-out of about 1000 ms, with
    // some slack for timer precision. The upper bound leaves room for a slow machine but still
    // rules out an endless wait.
    EXPECT_GE(elapsed, 900);
    EXPECT_LT(elapsed, 4000);
    // The bus lock was released on the way out.
    kora::win32::HANDLE mutex = nullptr;
    GetWenkInfMutex()->get_mutex(0, wrapper.mutex_key(), mutex);
    kora::win32::DWORD taken = 0;
    // The mutex has to be tried from another thread, because a Win32 mutex can be taken again by
    // the thread that already owns it; here that would hide a lock left behind. The zero wait
    // returns at once, and WAIT_OBJECT_0 means the mutex was free.
    std::thread other([&] {
        taken = kora::win32::WaitForSingleObject(mutex, 0);
        // Given back by the same thread that took it, as a mutex belongs to its thread. The
        // get_device_list below needs it again.
        kora::win32::ReleaseMutex(mutex);
    });
    // The join comes before taken is read, so the two threads do not touch it at the same time.
    other.join();
    EXPECT_EQ(taken, kora::win32::WAIT_OBJECT_0);
    EXPECT_EQ(wrapper.get_device_list(devices), 1);
}

TEST_F(WenkClientTest, ReplyFaultsThatKeepOrBreakTheConnection) {
    // The rule behind the breaks column: errors that arrive as a complete reply leave the stream
    // at the start of the next message, so the connection can be kept. A reply under another name,
    // one abandoned halfway through because of its size, or a closed socket leaves nothing the
    // next call could rely on, so the connection has to be replaced.
    struct Case {
        ReplyFault fault;
        const char* what;  // the exception's class
        bool breaks;
    } cases[] = {
        {ReplyFault::AppException, "AppException", false},
        {ReplyFault::Exception, "TApplicationException", false},
        {ReplyFault::MissingResult, "TApplicationException", false},
        {ReplyFault::ForeignName, "TTransportException", true},
        {ReplyFault::OversizedString, "TProtocolException", true},
        {ReplyFault::OversizedList, "TProtocolException", true},
        {ReplyFault::CloseConnection, "TTransportException", true},
    };
    CWenk_Intf_Client wrapper;
    for (const Case& c : cases) {
        ASSERT_NE(wrapper.get_client(), nullptr);
        // Holding a shared_ptr keeps this client alive after the wrapper has dropped it.
        // is_broken() can then still be asked, and the comparison at the end of the round cannot
        // be misled by a new client created at the same address.
        std::shared_ptr<Wenk::Client> connection = wrapper.connection();
        MethodFault fault{c.fault, 0, 1};
        // These two values show up in the AppException round, where they have to reach the caller
        // unchanged.
        fault.errorCode = 13;
        fault.text = "no phone";
        m_Sim.SetMethodFault("getDeviceList", fault);
        std::vector<Rvo::DeviceInfo> devices;
        std::string caught = "nothing";
        try {
            wrapper.get_device_list(devices);
        } catch (const Rvo::AppException& error) {
            caught = "AppException";
            EXPECT_EQ(static_cast<int>(error.errorCode), 13);
            EXPECT_EQ(error.errorString, "no phone");
        } catch (const TApplicationException& error) {
            caught = "TApplicationException";
            // Two cases end in the same exception class, so the message is what tells a reply
            // without a result from an exception sent by the server.
            if (c.fault == ReplyFault::MissingResult) {
                EXPECT_STREQ(error.what(), "getDeviceList failed: unknown result");
            }
        } catch (const TProtocolException& error) {
            caught = "TProtocolException";
            EXPECT_EQ(error.getType(), TProtocolException::SIZE_LIMIT);
        } catch (const TTransportException&) {
            caught = "TTransportException";
        }
        EXPECT_EQ(caught, c.what) << static_cast<int>(c.fault);
        EXPECT_EQ(connection->is_broken(), c.breaks) << static_cast<int>(c.fault);
        // The fault is used up, so this call succeeds in each case: on the same connection if it
        // was kept, otherwise on a new one made by this very request. The pointer comparison below
        // tells which of the two happened.
        EXPECT_EQ(wrapper.get_device_list(devices), 1) << static_cast<int>(c.fault);
        EXPECT_EQ(devices.size(), 1u);
        EXPECT_EQ(wrapper.connection() == connection, !c.breaks) << static_cast<int>(c.fault);
    }
}

TEST_F(WenkClientTest, TheServeLoopEndsWhenTheCallbackConnectionCloses) {
    CWenk_Intf_Client wrapper;
    Wenk::Client* client = wrapper.get_client();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(2)));
    // Only the callback connection is cut, while the application connection is left alone. The
    // client still counts as broken as a whole, since it would no longer receive notifications.
    m_Sim.DropCallbackConnection();
    EXPECT_TRUE(Eventually([&] { return !client->is_serving(); }));
    // Not polled, unlike the line above: the client has to be marked broken, and the reason
    // traced, no later than is_serving() turns false. A caller who sees the loop ended could
    // otherwise go on using a dead connection.
    EXPECT_TRUE(client->is_broken());
    EXPECT_TRUE(Traced("[WenkClient] [CRITICAL] Callback connection ended"));
    Wenk::Client* next = wrapper.get_client();
    ASSERT_NE(next, nullptr);
    EXPECT_TRUE(next->is_serving());
    // The simulator counts a connection on its accept thread, which may run
    // after the client's connect has already returned.
    EXPECT_TRUE(Eventually([&] { return m_Sim.ApplicationConnections() == 2u; }))
        << m_Sim.ApplicationConnections();
}

TEST_F(WenkClientTest, DeviceManagerPassThroughsAndTheirTraces) {
    CWenk_Intf_Client wrapper;
    Wenk::Client* client = wrapper.get_client();
    ASSERT_NE(client, nullptr);

    EXPECT_EQ(client->start_logging(), 0);
    EXPECT_EQ(client->reset_log_files(), 0);
    EXPECT_EQ(client->reset_phone(7, 3000), 0);
    EXPECT_EQ(client->log_annotation("note", 5, 9), 0);
    std::vector<std::string> saved;
    // The files are passed with handle 10 before handle 9, but both the result and the trace lines
    // come in ascending handle order, so a.hdf precedes b.hdf.
    EXPECT_EQ(client->save_log_files_with_filenames(saved, {{10, "C:\\b.hdf"}, {9, "C:\\a.hdf"}}), 0);
    EXPECT_EQ(saved, (std::vector<std::string>{"C:\\a.hdf", "C:\\b.hdf"}));
    EXPECT_EQ(wrapper.save_logs("C:\\logs"), 1);
    // Port 4443 differs from the 4444 of the restart below, so the transcript search for
    // stopTcpServer(4444) finds the stop that belongs to the restart.
    EXPECT_EQ(wrapper.stop_tcp_server(4443), 1);
    EXPECT_EQ(wrapper.restart_tcp_server(99, 4444), 1);
    std::string hxm, model, software, name;
    ASSERT_TRUE(client->get_device_build_id(hxm, model, software, name, 7));
    EXPECT_EQ(hxm, "HXM.SIM.1");
    EXPECT_EQ(model, "4242");
    EXPECT_EQ(software, "SIM.1.0.0");
    EXPECT_EQ(name, "KORA-SIM-PHONE");
    std::vector<std::string> services;
    ASSERT_TRUE(client->get_services_list(services));
    EXPECT_EQ(services, (std::vector<std::string>{"Diag Service", "Device Config Service"}));
    EXPECT_NE(client->create_service("Diag Service", 7), nullptr);
    // The server knows no device 99 and answers with an AppException. That is a complete reply, so
    // the connection remains usable, as the is_broken check below confirms.
    EXPECT_THROW(client->create_service("Diag Service", 99), Rvo::AppException);
    EXPECT_FALSE(client->is_broken());

    for (const char* line : {"[WenkClient] Wenk startLogging\n", "[WenkClient] Wenk resetLogFiles\n",
                             "[WenkClient] Wenk resetPhone. DeviceHandle: 7, Timeout: 3000\n",
                             "[WenkClient] [Log Annotation][MsgId:5][ProtocalHandl:9] note\n",
                             "[WenkClient] saveLogFilesWithFilenames\n",
                             "[WenkClient] [ProtocolHandle: 9] Filepath: C:\\a.hdf\n",
                             "[WenkClient] [ProtocolHandle: 10] Filepath: C:\\b.hdf\n",
                             "[WenkClient] Return: C:\\a.hdf\n", "[WenkClient] Wenk saveLogs\n",
                             "[WenkClient] stopTcpServer\n", "[WenkClient] startTcpServer\n",
                             "[WenkClient] createService Diag Service, DeviceHandle: 7\n"}) {
        EXPECT_TRUE(Traced(line)) << line;
    }
    // The server is asked, never anything done here: no log folder appears.
    EXPECT_FALSE(std::filesystem::exists(kora_test::TestRoot() / "logs"));
    const std::vector<std::string> transcript = m_Sim.Transcript();
    // Gives the index of the first matching transcript line, or the transcript's size if there is
    // none. A result below the size therefore means the line was found.
    auto position = [&](const std::string& line) {
        return std::find(transcript.begin(), transcript.end(), line) - transcript.begin();
    };
    EXPECT_LT(position("Device Manager:saveLogFiles(C:\\logs)"), static_cast<long>(transcript.size()));
    // Restart: stop, then start with protocol type 0 whatever was asked.
    const long stop = position("Device Manager:stopTcpServer(4444)");
    const long start = position("Device Manager:startTcpServer(0, 4444)");
    EXPECT_LT(stop, start);
    // Needed besides the order check: if the start line were absent, its position would be the
    // transcript's size and stop < start would still hold.
    EXPECT_LT(start, static_cast<long>(transcript.size()));
    EXPECT_LT(position("Device Manager:resetPhone(7, 3000)"), static_cast<long>(transcript.size()));
}

TEST_F(WenkClientTest, RestartingTheTcpServerPausesBetweenStopAndStart) {
    CWenk_Intf_Client wrapper;
    ASSERT_NE(wrapper.get_client(), nullptr);
    // Created after the connection is up, so the sleeps it records belong to the restart alone.
    kora::win32::ManualClock clock;
    EXPECT_EQ(wrapper.restart_tcp_server(5, 4444), 1);
    // The braces make a list with the single value 100, not one hundred elements: one pause of 100
    // ms is expected.
    EXPECT_EQ(clock.Sleeps(), std::vector<kora::win32::DWORD>{100});
}

TEST_F(WenkClientTest, DeviceListsEmptyOrNotAndFindingADevice) {
    CWenk_Intf_Client wrapper;
    Rvo::DeviceInfo found;
    // A marker that shows whether a failed search writes to the output parameter; it must not.
    found.description = "untouched";
    EXPECT_EQ(wrapper.find_device(99, found), 0);
    EXPECT_EQ(found.description, "untouched");
    EXPECT_EQ(wrapper.find_device(7, found), 1);
    EXPECT_EQ(found.description, "phone");
    ASSERT_EQ(found.protocols.size(), 2u);
    EXPECT_EQ(found.protocols[0].description, "diag (COM3)");
    EXPECT_TRUE(Traced("[WenkClient] Success: getDeviceList finished in "));

    m_Sim.SetDevices({});
    // Starts with one entry so that an empty answer has something to remove. An implementation
    // that merely appended would leave the old device in the list.
    std::vector<Rvo::DeviceInfo> devices{found};
    // An empty list is still a successful call and returns 1, with a trace of its own.
    EXPECT_EQ(wrapper.get_device_list(devices), 1);
    EXPECT_TRUE(devices.empty());
    EXPECT_TRUE(Traced("[WenkClient] ERR getDeviceList. list size is zero finished in "));
}

// --- the forwarding table

struct Recorder {
    // Guards calls, which the client's serve thread fills while the test thread waits and reads.
    std::mutex lock;
    std::condition_variable grew;
    std::vector<std::string> calls;

    void Add(std::string call) {
        {
            std::lock_guard guard(lock);
            calls.push_back(std::move(call));
        }
        // Notified after the inner block has released the lock, so a woken waiter does not run
        // straight into a lock that is still held.
        grew.notify_all();
    }
    // The condition is tested before the first wait, so a call recorded earlier counts as well.
    // The entry is left in the list, and the result is false if it has not appeared after five
    // seconds.
    bool WaitFor(const std::string& call) {
        std::unique_lock guard(lock);
        return grew.wait_for(guard, std::chrono::seconds(5),
                             [&] { return std::find(calls.begin(), calls.end(), call) != calls.end(); });
    }
    // Hands over the recorded calls and leaves the list empty in one locked step, so nothing added
    // in between can be lost or reported twice.
    std::vector<std::string> Take() {
        std::lock_guard guard(lock);
        return std::exchange(calls, {});
    }
};
// Global because the callbacks are plain function pointers and cannot carry a reference to a
// recorder. Tests share it, so they call Take() first to drop what an earlier one left.
Recorder g_Recorder;

// Puts the user value into the text so it is checked too: user 0, handle 9 and transaction 1 give
// "async[0]9/1" from OnAsync.
std::string Id(WenkThrift::UserData user, const char* name) {
    return std::string(name) + "[" + std::to_string(user) + "]";
}
void OnProtocolAdded(WenkThrift::UserData u, const Rvo::DeviceInfo& d, const Rvo::ProtocolInfo& p) {
    g_Recorder.Add(Id(u, "added") + std::to_string(d.deviceHandle) + "/" + std::to_string(p.protocolHandle));
}
void OnProtocolRemoved(WenkThrift::UserData u, const Rvo::DeviceInfo& d, const Rvo::ProtocolInfo& p) {
    g_Recorder.Add(Id(u, "removed") + std::to_string(d.deviceHandle) + "/" + std::to_string(p.protocolHandle));
}
// The state arrives as a plain number: STATE_UNRESPONSIVE for handle 9 is recorded as
// "state[0]9/2".
void OnState(WenkThrift::UserData u, std::int64_t handle, std::int32_t state) {
    g_Recorder.Add(Id(u, "state") + std::to_string(handle) + "/" + std::to_string(state));
}
void OnAsync(WenkThrift::UserData u, std::int64_t handle, std::int64_t transaction) {
    g_Recorder.Add(Id(u, "async") + std::to_string(handle) + "/" + std::to_string(transaction));
}
void OnMessage(WenkThrift::UserData u, std::int32_t level, const std::string& a, const std::string& b,
               const std::string& c) {
    g_Recorder.Add(Id(u, "message") + std::to_string(level) + "/" + a + "/" + b + "/" + c);
}
void OnConnected(WenkThrift::UserData u, const Rvo::DeviceInfo& d) {
    g_Recorder.Add(Id(u, "connected") + std::to_string(d.deviceHandle));
}
void OnDisconnected(WenkThrift::UserData u, const Rvo::DeviceInfo& d) {
    g_Recorder.Add(Id(u, "disconnected") + std::to_string(d.deviceHandle));
}
void OnServiceAvailable(WenkThrift::UserData u, const std::string& s, std::int64_t h) {
    g_Recorder.Add(Id(u, "available") + s + "/" + std::to_string(h));
}
// Has the same parameter list as OnServiceAvailable, which the test of the table's shape check
// relies on.
void OnServiceEnded(WenkThrift::UserData u, const std::string& s, std::int64_t h) {
    g_Recorder.Add(Id(u, "ended") + s + "/" + std::to_string(h));
}
void OnServiceEvent(WenkThrift::UserData u, const std::string& s, std::int64_t id, const std::string& e) {
    g_Recorder.Add(Id(u, "event") + s + "/" + std::to_string(id) + "/" + e);
}
void OnQueue(WenkThrift::UserData u, const std::string& name, std::int32_t count) {
    g_Recorder.Add(Id(u, "queue") + name + "/" + std::to_string(count));
}
void OnView(WenkThrift::UserData u, const std::string& name, std::int32_t size, bool finished) {
    g_Recorder.Add(Id(u, "view") + name + "/" + std::to_string(size) + "/" + (finished ? "1" : "0"));
}
void OnMissing(WenkThrift::UserData u, const std::string& file) {
    g_Recorder.Add(Id(u, "missing") + file);
}

// Fills all thirteen entries, ids 0 to 12, each with a function of the parameter list that entry
// expects.
void SetAll(Wenk::Client& client) {
    using namespace WenkThrift;
    client.set_callback_function(kProtocolAdded, &OnProtocolAdded);
    client.set_callback_function(kProtocolRemoved, &OnProtocolRemoved);
    client.set_callback_function(kProtocolStateChange, &OnState);
    client.set_callback_function(kAsyncResponse, &OnAsync);
    client.set_callback_function(kMessage, &OnMessage);
    client.set_callback_function(kDeviceConnected, &OnConnected);
    client.set_callback_function(kDeviceDisconnected, &OnDisconnected);
    client.set_callback_function(kServiceAvailable, &OnServiceAvailable);
    client.set_callback_function(kServiceEnded, &OnServiceEnded);
    client.set_callback_function(kServiceEvent, &OnServiceEvent);
    client.set_callback_function(kDataQueueUpdated, &OnQueue);
    client.set_callback_function(kDataViewUpdated, &OnView);
    client.set_callback_function(kMissingPakrinFile, &OnMissing);
}

// Sends all 18 notifications, then a last onAsyncResponse(0, 999).
void SendAll(kora::sim::ServiceBusSim& sim) {
    Rvo::DeviceInfo device = kora::sim::ServiceBusSim::MakeDevice(7, "phone", 9, "diag (COM3)");
    const Rvo::ProtocolInfo protocol = device.protocols[0];
    Rvo::LockStatus lockStatus;
    sim.Notify([&](Rvo::ClientCallbackClient& c) {
        c.onMessage(Rvo::LogLevel::LOG_ERROR, "here", "title", "text");
        c.onDeviceConnected(device);
        c.onDeviceDisconnected(device);
        c.onDeviceModeChange(7, Rvo::DeviceMode::DEVICE_MODE_LOAMER_CRASH);
        c.onProtocolAdded(device, protocol);
        c.onProtocolRemoved(device, protocol);
        c.onProtocolStateChange(9, Rvo::ProtocolState::STATE_UNRESPONSIVE);
        c.onProtocolFlowControlStatusChange(9, Rvo::Direction::DIR_RX, Rvo::FlowControlStatus::FLOW_CONTROL_ON);
        c.onProtocolLockStatusChange(9, lockStatus);
        c.onMissingPakrinHashFile(9, "guid");
        c.onLogSessionMissingPakrinHashFile("session", 9, "guid");
        c.onAsyncResponse(9, 1);
        c.onDataQueueUpdated("brix_dataqueue", 3);
        c.onDataViewUpdated("view", 4, true);
        c.onServiceAvailable("Diag Service", 7);
        c.onServiceEnded("Diag Service", 7);
        c.onServiceEvent("Diag Service", 12, "ev");
        c.onPakrinStateUpdated(9, Rvo::PakrinState::PKR4_STATE_LOADED);
        // The end marker. Notifications on one connection are handled in the order they were sent,
        // so once this one is recorded the earlier ones have been dealt with too, including those
        // that leave no record.
        c.onAsyncResponse(0, 999);
    });
}

TEST_F(WenkClientTest, TheForwardingTableSendsEachNotificationToItsEntry) {
    CWenk_Intf_Client wrapper;
    Wenk::Client* client = wrapper.get_client();
    ASSERT_NE(client, nullptr);
    // The notifications travel over the callback connection, so it has to exist before anything is
    // sent.
    ASSERT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(2)));
    g_Recorder.Take();
    SetAll(*client);
    SendAll(m_Sim);
    ASSERT_TRUE(g_Recorder.WaitFor("async[0]0/999"));
    // Twelve of the 18 notifications reach an entry, in sending order, followed by the end marker.
    // The other six, such as the mode change and the two about missing hash files, have no entry
    // and record nothing.
    EXPECT_EQ(g_Recorder.Take(), (std::vector<std::string>{
                                     "message[0]16/here/title/text",
                                     "connected[0]7",
                                     "disconnected[0]7",
                                     "added[0]7/9",
                                     "removed[0]7/9",
                                     "state[0]9/2",
                                     "async[0]9/1",
                                     "queue[0]brix_dataqueue/3",
                                     "view[0]view/4/1",
                                     "available[0]Diag Service/7",
                                     "ended[0]Diag Service/7",
                                     "event[0]Diag Service/12/ev",
                                     "async[0]0/999",
                                 }));
    // The two status changes only name the front and switch it on.
    client->callback_server()->front().Log("x");
    // The lock status change was sent after the flow control change, so its name is the one the
    // front still carries.
    EXPECT_TRUE(Traced("[WenkCallback - onProtocolLockStatusChange] x"));
    // Entry 12 is reached only through onMissingPakrinFile.
    client->callback_server()->onMissingPakrinFile("file-1");
    // No waiting is needed, because the method was called directly on this thread and has recorded
    // its call before returning.
    EXPECT_EQ(g_Recorder.Take(), std::vector<std::string>{"missing[0]file-1"});
    EXPECT_TRUE(Traced("[WenkCallback - onProtocolLockStatusChange] onMissingPakrinFile"));
    // Takes the method name off the front again, so the next line is traced under the plain
    // prefix.
    client->callback_server()->reset_front_name(0, 0);
    client->callback_server()->front().Log("y");
    EXPECT_TRUE(Traced("[WenkCallback] y"));
    EXPECT_TRUE(Traced("[WenkClient] set_callback_function: 12"));

    // Removed entries drop their notifications; the connection goes on.
    for (int id = 0; id < WenkThrift::kCallbackCount; ++id) {
        // The async entry is kept because the end marker arrives through it; without it the test
        // could not tell when the second round has been handled.
        if (id != WenkThrift::kAsyncResponse) {
            // monostate is the empty alternative of the entry's type, and storing it clears the
            // entry.
            client->set_callback_function(id, std::monostate{});
        }
    }
    EXPECT_TRUE(Traced("[WenkClient] remove_callback_function: 4"));
    SendAll(m_Sim);
    // The earlier Take() removed the first round's marker, so this waits for the second one.
    ASSERT_TRUE(g_Recorder.WaitFor("async[0]0/999"));
    EXPECT_EQ(g_Recorder.Take(), (std::vector<std::string>{"async[0]9/1", "async[0]0/999"}));
    EXPECT_TRUE(client->is_serving());
}

TEST_F(WenkClientTest, TheTableRefusesIdsOutOfRangeAndFunctionsOfAnotherShape) {
    // A server without any connection is enough here, as its methods can be called directly.
    WenkThrift::ClientCallbackServer server;
    EXPECT_FALSE(server.set_callback(-1, &OnAsync));
    EXPECT_FALSE(server.set_callback(13, &OnAsync));
    EXPECT_FALSE(server.set_callback(WenkThrift::kMessage, &OnAsync));       // shape of id 3
    // The entry expects a further string after the id, which OnServiceEnded does not take.
    EXPECT_FALSE(server.set_callback(WenkThrift::kServiceEvent, &OnServiceEnded));
    EXPECT_TRUE(server.set_callback(WenkThrift::kServiceEnded, &OnServiceEnded));
    // The check looks at the parameter list and not at the meaning, so a function written for
    // another entry is accepted if its shape fits.
    EXPECT_TRUE(server.set_callback(WenkThrift::kServiceAvailable, &OnServiceEnded));  // same shape
    for (int id = 0; id < WenkThrift::kCallbackCount; ++id) {
        // Ids 7 and 8 are the two accepted above. A refused function leaves its entry empty.
        EXPECT_EQ(server.has_callback(id), id == 7 || id == 8) << id;
    }
    EXPECT_FALSE(server.has_callback(13));
    g_Recorder.Take();
    server.onAsyncResponse(1, 2);  // empty entry: dropped
    server.onServiceAvailable("s", 1);
    // The text says "ended" although onServiceAvailable was called, because OnServiceEnded was
    // stored in that entry. The async call before it left no trace.
    EXPECT_EQ(g_Recorder.Take(), std::vector<std::string>{"ended[0]s/1"});
    EXPECT_TRUE(server.set_callback(WenkThrift::kServiceAvailable, std::monostate{}));
    EXPECT_FALSE(server.has_callback(WenkThrift::kServiceAvailable));
}

TEST_F(WenkClientTest, TheCallbackConnectionAnswersForeignNamesAndDropsOversizedOnes) {
    CWenk_Intf_Client wrapper;
    Wenk::Client* client = wrapper.get_client();
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(m_Sim.WaitForCallbackConnection(std::chrono::seconds(2)));
    client->set_callback_function(WenkThrift::kAsyncResponse, &OnAsync);
    g_Recorder.Take();

    // A method the client does not know: an EXCEPTION answer, and the
    // connection stays usable.
    const std::string foreign = std::string("\x80\x01\x00\x01", 4) + std::string("\x00\x00\x00\x13", 4) +
                                "WENK Callback:onFoo" + std::string("\x00\x00\x00\x07\x00", 5);
    // The pieces of the message are built with explicit lengths because they contain zero bytes,
    // at which a string made from the bare literal would end. The answer names 'onFoo' without the
    // channel, so the prefix is taken off before the method is looked up.
    ASSERT_TRUE(m_Sim.SendCallbackBytes(foreign));
    EXPECT_TRUE(m_Sim.WaitForTranscript("<- WENK Callback:onFoo EXCEPTION Invalid method name: 'onFoo'",
                                        std::chrono::seconds(5)));
    // An ordinary notification after the unknown one shows that the unknown call was read to its
    // end, leaving the stream at the next message.
    m_Sim.NotifyAsyncResponse(9, 5);
    EXPECT_TRUE(g_Recorder.WaitFor("async[0]9/5"));

    // A queue name announcing 1 GiB fails that notification's read: the
    // callback connection ends (and with it this connection), nothing more.
    const std::string oversized = std::string("\x80\x01\x00\x04", 4) + std::string("\x00\x00\x00\x20", 4) +
                                  "WENK Callback:onDataQueueUpdated" + std::string("\x00\x00\x00\x00", 4) +
                                  std::string("\x0B\x00\x01\x40\x00\x00\x00", 7);
    // Nothing follows the announced length, so the read has to fail on the number itself, before
    // it reserves memory or waits for that much data.
    ASSERT_TRUE(m_Sim.SendCallbackBytes(oversized));
    EXPECT_TRUE(Eventually([&] { return !client->is_serving(); }));
    EXPECT_TRUE(client->is_broken());
    EXPECT_NE(wrapper.get_client(), nullptr);
}

// --- names and settings

TEST(WenkNames, TheClientsOwnServiceNamesMatchTheLibraryVocabulary) {
    Wenk::ClearConnectionSettingsForTesting();
    // A null value removes the variable for the duration of the test, so a port set on the machine
    // cannot replace the default being compared.
    kora_test::ScopedEnv port("KORA_SERVICEBUS_PORT", nullptr);
    const Wenk::ServiceRecord registration = Wenk::RegistrationServiceRecord();
    EXPECT_EQ(registration.port, HandsetLibraryIDs::RegistrationService.port);
    EXPECT_EQ(registration.invalidPort, HandsetLibraryIDs::RegistrationService.value);
    EXPECT_EQ(registration.name, HandsetLibraryIDs::RegistrationService.name);
    // The client keeps its own copies of these names. They address services and channels on the
    // bus, so both sets have to stay identical in text.
    EXPECT_STREQ(Wenk::kDiagServiceName, HandsetLibraryIDs::DiagServiceName);
    EXPECT_STREQ(Wenk::kDeviceConfigServiceName, HandsetLibraryIDs::DeviceConfigService.name);
    EXPECT_STREQ(Wenk::kCallbackChannel, HandsetLibraryIDs::CallbackServiceName);
    EXPECT_STREQ(Wenk::kDeviceManagerChannel, HandsetLibraryIDs::DeviceManagerName);
}

TEST(WenkNames, TheRegistrationPortIsASetting) {
    Wenk::ClearConnectionSettingsForTesting();
    // A value counts only if the whole text is a number from 1 to 65535. Anything else, including
    // "12x" with its leading digits, falls back to 50089 without an error.
    struct Case {
        const char* value;
        int port;
    } cases[] = {{nullptr, 50089}, {"51000", 51000}, {"1", 1}, {"65535", 65535}, {"0", 50089},
                 {"65536", 50089}, {"x", 50089},     {"12x", 50089}, {"", 50089}};
    for (const Case& c : cases) {
        // Created inside the loop so that each value is undone before the next one is set.
        kora_test::ScopedEnv port("KORA_SERVICEBUS_PORT", c.value);
        EXPECT_EQ(Wenk::CurrentConnectionSettings().registrationPort, c.port) << (c.value ? c.value : "unset");
    }
    kora_test::ScopedEnv port("KORA_SERVICEBUS_PORT", "51000");
    Wenk::ConnectionSettings settings;
    // Both sources are present now, 51000 from the environment and 42 from the test, to show which
    // takes precedence.
    settings.registrationPort = 42;
    Wenk::SetConnectionSettingsForTesting(settings);
    EXPECT_EQ(Wenk::CurrentConnectionSettings().registrationPort, 42);  // a test's setting wins
    Wenk::ClearConnectionSettingsForTesting();
    const Wenk::ConnectionSettings defaults = Wenk::CurrentConnectionSettings();
    EXPECT_EQ(defaults.applicationConnectTimeoutMs, 1000000);
    EXPECT_EQ(defaults.registrationConnectTimeoutMs, 10000);
    EXPECT_EQ(defaults.registrationReceiveTimeoutMs, 10000);
    // The caller's own time is added to a base of 30000 ms: 5000 gives 35000. A negative time
    // counts as zero, and a sum too large for a 32-bit int is capped at its maximum instead of
    // wrapping round to a negative time-out.
    EXPECT_EQ(defaults.ReceiveTimeoutFor(5000), 35000);
    EXPECT_EQ(defaults.ReceiveTimeoutFor(-5), 30000);
    EXPECT_EQ(defaults.ReceiveTimeoutFor(1LL << 40), 2147483647);
}

}  // namespace
